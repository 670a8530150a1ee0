// Accessory power switch: the board has none to switch, so the accessory
// task's calls do nothing.
#pragma once

void H_ACCPOWER_vPowerOn(void);
void H_ACCPOWER_vPowerOff(void);
void DD_ACCPOWER_vPowerOn(void);
void DD_ACCPOWER_vPowerOff(void);
