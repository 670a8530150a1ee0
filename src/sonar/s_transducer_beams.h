// Beam selection of the 2D sonar ("2D Display Frequency" or, with 2D CHIRP
// on, "2D CHIRP Display Frequency") and the per-beam sensitivity offsets.
#pragma once

#include "runtime/types.h"

// Rebuilds the beam choice after a transducer switch or a change of the CHIRP
// mode, correcting the displayed CHIRP band "SCFT" first.
void S_TRANSDUCER_vUpdateBeamSelect(U8 u8Transducer);
void vMenuBeam83kHzSelect(BOOLEAN bEnable);
void vMenuBeam50kHzSelect(BOOLEAN bEnable);
void vMenuBeam200kHzSelect(BOOLEAN bEnable);
void vSetLFBeam83kHz(BOOLEAN bEnable);
void vSetLFBeam50kHz(BOOLEAN bEnable);
void vSetLFBeamNone(BOOLEAN bEnable);
void vMenu83kHzSensitivity(BOOLEAN bEnable);
void vMenu50kHzSensitivity(BOOLEAN bEnable);
