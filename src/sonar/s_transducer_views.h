// The sonar views that exist while a transducer is enabled: each handler
// registers (TRUE) or removes (FALSE) a view's layers with the view task. The
// layers are drawn by the sonar history and the readouts, reached through
// the sonar's hooks; a view whose draw callback is not there is not
// registered (logged once).
#pragma once

#include "runtime/types.h"

void vView2D(BOOLEAN bEnable);
void vView2DZoom(BOOLEAN bEnable);
void vViewVexaDigits(BOOLEAN bEnable);
void vViewDualBeamScreen(BOOLEAN bEnable);
void vViewCircularFlasher(BOOLEAN bEnable);
void vHandlResetBottomAndShowCursorMenu(BOOLEAN bEnable);
