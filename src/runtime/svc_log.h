// How the service layer's core writes its lines (the debug dump, refused
// scheduling) without depending on the process log, which is built above it.
//
// The process log installs its writer with SVC_vSetLogSink at start; until
// then nothing is written. Lines are formatted here (below 256 characters)
// and passed without a line end.
#pragma once

using SVC_LOG_SINK = void (*)(const char* text);

void SVC_vSetLogSink(SVC_LOG_SINK sink);
void svc_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
