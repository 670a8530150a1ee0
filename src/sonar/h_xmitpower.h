// Automatic transmit power from the depth to ping.
#pragma once

#include "runtime/types.h"
#include "sonar/s_coproc.h"

// Outside ice mode: below 15 m low, above 55 m high, medium between; in ice
// mode the same at 3.048 m and 18.288 m.
TXPOWER H_XMITPOWER_eSelectTransmitPower(float fDepthInMetres, BOOLEAN bIceMode);
