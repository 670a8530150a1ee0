// The sonar's one doorway to the services of the layers it builds on: the log,
// the fatal-error path, the system database, and the few sonar-history and
// model queries the link and the ping settings ask.
//
// Everything the sonar modules need from outside goes through here, so that
// the modules read as the system's own code and the wiring to each service
// lives in one file (sonar_services.cpp). The database is reached through an
// operations table: the product's table forwards to the system database;
// tests install their own (tests/support/fake_sonar_db.h).
#pragma once

#include <cstdarg>

#include "runtime/types.h"

// Owner priorities of database writes used by the sonar (a smaller number is stronger).
inline constexpr U32 SONAR_P_FORCED = 2;    // restore defaults, measured values
inline constexpr U32 SONAR_P_DEFAULT = 15;  // weak default: a persisted value wins
inline constexpr U32 SONAR_P_UNOWNED = 16;

// Data types of the items the sonar creates.
inline constexpr U32 SONAR_D_UNKNOWN = 0;
inline constexpr U32 SONAR_D_UNITS = 1;
inline constexpr U32 SONAR_D_DEPTH = 7;
inline constexpr U32 SONAR_D_MAILBOX = 17;
inline constexpr U32 SONAR_D_UNSIGNED32 = 30;
inline constexpr U32 SONAR_D_FREQUENCY = 34;
inline constexpr U32 SONAR_D_FREQUENCY_MHZ = 35;

// The ping task's mailbox.
inline constexpr U32 M_PING = 8;

// Depth units (UNIT_TYPE values).
inline constexpr U32 U_METRES = 10;
inline constexpr U32 U_FEET = 11;
inline constexpr U32 U_FATHOMS = 12;

// Database operations. Values are the items' 32-bit words (a float item
// travels as its bit pattern).
struct SONAR_DB_OPS {
  // FALSE when the item does not exist (value and valid untouched). valid may be null.
  BOOLEAN (*fetch)(FOURCHARID id, U32* value, BOOLEAN* valid);
  // TRUE when the stored value differs from the one given (the write was refused).
  BOOLEAN (*update)(FOURCHARID id, U32 value, U32 priority);
  BOOLEAN (*updateEverything)(FOURCHARID id, U32 value, U32 priority, U32 dataType, const char* text,
                              S32 timeoutSeconds);
  // Existing item: returns its value in *value. Missing: creates it with *value.
  void (*readOrSetDefault)(FOURCHARID id, U32* value, U32 priority, U32 dataType);
  BOOLEAN (*subscribe)(FOURCHARID id, U32 mailbox, BOOLEAN onChanged, BOOLEAN onInvalid, BOOLEAN onUpdated);
  void (*sendAllRegistered)(U32 mailbox);
};

namespace sonar_svc {

// One log line (the service layer's log_me).
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A broken invariant: writes the text to the error log and resets the unit
// (the process ends with status 10).
[[noreturn]] void fatal(const char* file, int line, const char* text);

// ---- Database ----
// Installs a table (null restores the product's own).
void set_db_ops(const SONAR_DB_OPS* ops);
const SONAR_DB_OPS& db();

BOOLEAN fetch_u32(FOURCHARID id, U32* value, BOOLEAN* valid = nullptr);
BOOLEAN fetch_s32(FOURCHARID id, S32* value, BOOLEAN* valid = nullptr);
BOOLEAN fetch_float(FOURCHARID id, float* value, BOOLEAN* valid = nullptr);
BOOLEAN fetch_bool(FOURCHARID id, BOOLEAN* value, BOOLEAN* valid = nullptr);
BOOLEAN update_u32(FOURCHARID id, U32 value, U32 priority);
BOOLEAN update_float(FOURCHARID id, float value, U32 priority);
BOOLEAN update_everything_u32(FOURCHARID id, U32 value, U32 priority, U32 dataType, const char* text,
                              S32 timeoutSeconds);
BOOLEAN update_everything_float(FOURCHARID id, float value, U32 priority, U32 dataType, const char* text,
                                S32 timeoutSeconds);
void read_or_set_default(FOURCHARID id, U32* value, U32 priority, U32 dataType);
BOOLEAN subscribe(FOURCHARID id, U32 mailbox);
void send_all_registered(U32 mailbox);

U32 float_bits(float f);
float bits_float(U32 u);

// ---- Sonar history (its own module is not part of this area yet) ----
// Each call goes through a hook the history installs; until then the hook
// answers from the display's lower depth item "CSLD" (metres), which is what
// the history shows when automatic ranging is off, and composite DI mode off.
struct HISTORY_HOOKS {
  U32 (*displayedLowerRangeInFeet)();
  float (*lowerRangeForDisplay)();
  BOOLEAN (*compositeDIMode)();
};
void set_history_hooks(const HISTORY_HOOKS* hooks);  // null restores the default
U32 history_displayed_lower_range_feet();
float history_lower_range_for_display();
BOOLEAN history_composite_di_mode();

// ---- RES_SONAR_SHARE ----
// Held around the changes of the shared ping state that other threads read
// together (selected beam, deep-water mode, depth-known count, current view).
// Recursive, like every numbered mutex of the service layer.
class SonarShareLock {
 public:
  SonarShareLock();
  ~SonarShareLock();
  SonarShareLock(const SonarShareLock&) = delete;
  SonarShareLock& operator=(const SonarShareLock&) = delete;
};

// ---- Model and units ----
// TRUE when the unit's model is an ice-fishing model.
BOOLEAN model_is_ice();
// A depth in metres in the given depth unit (feet, fathoms, metres).
double depth_from_metres(double metres, U32 unit);

}  // namespace sonar_svc
