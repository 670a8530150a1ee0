// Automatic transmit cycles: the number of carrier cycles of a down-looking
// pulse from the depth to ping (longer pulses for deeper water).
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_types.h"

// fSpeedInMPH is not used (callers pass 0). Beams other than 0 and 1 have no
// rule of their own: they get the 200 kHz beam's count (see the .cpp).
U8 S_TXCYCLES_u8CalculateTxCycles(BEAM Beam, float fDepthInMetres, U32 fSpeedInMPH, U32 u32Transducer);
