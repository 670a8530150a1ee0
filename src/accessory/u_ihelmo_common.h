// Shared helpers of the steering-system link.
#pragma once

// Reserved: does nothing.
void U_IHELMO_COMMON_vGenerateIwakerUID(void* pIwaker);
