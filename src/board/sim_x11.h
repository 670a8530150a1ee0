// The X server under the simulated panel's window. Xlib ends the process
// through exit() when its connection breaks; exit() would run the static
// destructors while every task still runs. Kept apart so that Xlib's names
// stay out of the rest of the board.
#pragma once

// Installs a handler of a broken connection to the X server: it calls
// pfnLost once, on the thread that found the break (the panel thread), and
// then holds that thread for good instead of returning to Xlib, so the
// process ends only through the unit's own exits.
void SIM_X11_vCatchLostDisplay(void (*pfnLost)());
