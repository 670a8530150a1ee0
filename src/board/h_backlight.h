// Backlight facade: the user's brightness ("SBAK", a level 0..10) turned into
// the PWM value the panel's backlight wants, the PWM switched on and off for
// standby, and the steps, save and restore of the power-key menu.
//
// The sysfs files go through the path mapping (runtime/path_map.h); under a
// root other than "/" the simulated board provides them
// (H_BACKLIGHT_vProvideSimulated) so that what the unit writes can be read
// back. A file that cannot be opened is skipped.
//
// Threads: the set-up runs in the NVRAM task, the rest in the display task
// (an intensity change also in other tasks); the two statics are used by
// the display task's thread only after the set-up.
#pragma once

#include "runtime/lsvc.h"
#include "runtime/types.h"

enum DISPLAY_BACKLIGHT : S32 {
  DISPLAY_BACKLIGHT_OFF = 0,
  DISPLAY_BACKLIGHT_1 = 1,
  DISPLAY_BACKLIGHT_2 = 2,
  DISPLAY_BACKLIGHT_LOW = 3,
  DISPLAY_BACKLIGHT_4 = 4,
  DISPLAY_BACKLIGHT_5 = 5,
  DISPLAY_BACKLIGHT_MEDIUM = 6,
  DISPLAY_BACKLIGHT_7 = 7,
  DISPLAY_BACKLIGHT_8 = 8,
  DISPLAY_BACKLIGHT_HIGH = 9,
  DISPLAY_BACKLIGHT_MAX = 10,
  DISPLAY_BACKLIGHT_DEFAULT = 10,
};

struct BACKLIGHT_LEVELS {
  int analog;
  int digital;  // the value written to the hardware
};

inline constexpr const char* BRIGHTNESS_DIGITAL = "/sys/class/backlight/pwm-backlight/brightness";
inline constexpr const char* BACKLIGHT_PWM_RUN = "/sys/class/pwm/ehrpwm.2:0/run";
inline constexpr const char* REVISION_BITS = "/sys/module/board_am335x_talvoro/parameters/system_id";

// The PWM value of a level 0..10 (the table's digital column); -1 outside.
int H_BACKLIGHT_nPwmValue(S32 level);

// Reads the revision, sets the default of "SBAK" (7 in ice mode, else 10),
// subscribes the mailbox to "SBAK" and applies the stored level (a level of
// 4 or less is raised to 5).
void H_BACKLIGHT_vSetup(MBOX mailbox);
// Writes the level's PWM value; levels outside 0..10 are ignored.
void H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT intensityIndex);
// Writes "1" (on) or "0" (off) to the PWM run file.
void H_BACKLIGHT_vEnableDisableBacklight(BOOLEAN bOn);
// Steps "SBAK" by the amount, clamped to 0..10; FALSE when nothing changed.
BOOLEAN H_BACKLIGHT_bChange(S32 s32Amount);
// Remembers the current "SBAK"; restore writes it back (0 when never saved).
void H_BACKLIGHT_vSave();
void H_BACKLIGHT_vRestore();
// Nothing to do on this board.
void H_BACKLIGHT_vProcessRevisionBits(U32 RevisionBits);
// The revision read at the last set-up (0 when the file was missing).
int H_BACKLIGHT_nRevisionBits();

// The simulated board: under a root other than "/", creates the brightness,
// PWM-run and revision files in the mapped /sys when they are missing
// (brightness "250", run "1", revision "0"). Nothing on the unit's own root.
void H_BACKLIGHT_vProvideSimulated();
