// Receiver selector: the board connects its transducer elements to the
// receiver without help, so the call does nothing.
#pragma once

#include "runtime/types.h"

// `Beam` is the sonar beam slot (BEAM, 0 to 4).
void H_RECSELECT_vConnectElementToReceiver(int Beam, U32 u32Frequency);
