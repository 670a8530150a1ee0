// CHIRP configuration and the imaging display-frequency menus of the sonar.
#pragma once

#include "runtime/types.h"

// The interference-rejection setting of the ice transducer ("SICR").
enum INTERFERENCE_REJECTION : U32 {
  IR_Setting_Off = 0,
  IR_Setting1 = 1,
  IR_Setting2 = 2,
  IR_Setting3 = 3,
  IR_Setting4 = 4,
  IR_Setting5 = 5,
};
// The module's value: IR_Setting1 at start, then what the history reports.
INTERFERENCE_REJECTION S_TRANSDUCER_eInterferenceRejection();
// Ice-related settings changed (called by the sonar history): item 0 the cone
// angle, 1 the interference rejection (u32Param its new value); any item with
// bOn then rebuilds the 2D CHIRP frequency sub-menu.
void S_TRANSDUCER_vUpdateICEMenus(U32 u32Item, BOOLEAN bOn, U32 u32Param);

// The factory bands of the selected transducer (action of "Local CHIRP
// Configuration Reset").
void S_TRANSDUCER_vChirpConfigReset();
void vMenuChirpConfig(BOOLEAN bEnable);
void S_TRANSDUCER_vUpdateChirpConfigMenu();
void vMenuChirpSelect(BOOLEAN bEnable);
void vMenuImagingChirpSelect(BOOLEAN bEnable);
void S_TRANSDUCER_vUpdateChirpFreqMenu();
void S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(U32 u32Transducer);
void S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(U32 u32Transducer);
void S_TRANSDUCER_vUpdateChirpImaging360FreqMenu(U32 u32Module);
void vMenuDIFrequency(U32 u32Transducer);
void vMenuSIFrequency(U32 u32Transducer);
void vMenu360Frequency(U32 u32Module);
void vMenuVexa360Mode(BOOLEAN bEnable);  // registers nothing
