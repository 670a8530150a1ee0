/*
 * Empty power switch: each H_ call forwards to its DD_ counterpart, which does nothing.
 */
#include "board/h_accpower.h"

void H_ACCPOWER_vPowerOn(void) { DD_ACCPOWER_vPowerOn(); }
void H_ACCPOWER_vPowerOff(void) { DD_ACCPOWER_vPowerOff(); }
void DD_ACCPOWER_vPowerOn(void) {}
void DD_ACCPOWER_vPowerOff(void) {}
