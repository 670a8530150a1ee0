// The transducer event table and the enable dispatcher: which sonar menus and
// views exist follows the selected transducer. On a change the old
// transducer's groups (and the common ones) are removed, then the new one's
// are registered; the sonar tab and the express menus of the 2D panes come
// and go with sonar itself.
#pragma once

#include "runtime/types.h"

using PVFUNC = void (*)(BOOLEAN bEnable);

inline constexpr U8 ALL_TRANSDUCERS = 255;

struct TRANSDUCER_EVENT {
  U8 u8TransducerId;  // a transducer id, or ALL_TRANSDUCERS
  PVFUNC pvfEnableDisable;
};

inline constexpr U32 NUMBER_OF_TRANSDUCER_EVENTS = 138;
extern const TRANSDUCER_EVENT TransducerDataBase[NUMBER_OF_TRANSDUCER_EVENTS];

// Switches the registered menus and views to the requested transducer; 0
// switches the sonar menus off. Runs in the calling task (history or ping
// task); the calls are serialised on the sonar share (RES_SONAR_SHARE).
void S_TRANSDUCER_vEnable(U8 u8RequestedTransducer);
// Entry points kept for the callers of the other sonar sources; they change
// nothing.
void S_TRANSDUCER_vCompositeEnable(U8 u8Transducer);
void S_TRANSDUCER_v2DEnable(U8 u8Transducer);
void S_TRANSDUCER_v360ImagingEnable(U8 u8Transducer);
void S_TRANSDUCER_vImagingEnable(U8 u8Transducer);
// The "Connected Transducer" selector (FALSE does nothing: it goes with the tab).
void vTransducerSelectMenu(BOOLEAN bEnable);
// TRUE while the sonar tab is registered.
BOOLEAN S_TRANSDUCER_bSonarTabOn();
