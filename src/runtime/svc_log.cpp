/*
 * Formats a line on the caller's stack and hands it to the installed sink; without a sink nothing
 * is formatted.
 */
#include "runtime/svc_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<SVC_LOG_SINK> s_sink{nullptr};
}

void SVC_vSetLogSink(SVC_LOG_SINK sink) { s_sink.store(sink); }

void svc_log(const char* fmt, ...) {
  SVC_LOG_SINK sink = s_sink.load();
  if (sink == nullptr) return;
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  sink(text);
}
