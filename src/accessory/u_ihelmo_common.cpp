/*
 * Holds one empty function that ignores its argument, so calling it has no effect.
 */
#include "accessory/u_ihelmo_common.h"

void U_IHELMO_COMMON_vGenerateIwakerUID(void* /*pIwaker*/) {}
