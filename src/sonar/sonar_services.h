// The sonar's one doorway to the services of the layers it builds on: the log,
// the fatal-error path, the system database, and the few sonar-history and
// model queries the link and the ping settings ask.
//
// Everything the sonar modules need from outside goes through here, so that
// the modules read as the system's own code and the wiring to each service
// lives in one file (sonar_services.cpp). The database is reached through an
// operations table: the product's table forwards to the system database
// (H_DATABASE_…); tests may install a recording double instead
// (tests/support/fake_sonar_db.h) to see every write and its priority.
#pragma once

#include "runtime/types.h"

#include "runtime/h_database.h"
#include "runtime/lsvc_gen.h"

// Owner priorities of the sonar's database writes are those of
// runtime/h_database.h: P_NORMAL for restored defaults and measured values,
// P_DEFAULT_SETTING for a weak default that a persisted value beats.

// Database operations. Values are the items' 32-bit words (a float item
// travels as its bit pattern). Texts are 27-language tables (or null).
struct SONAR_DB_OPS {
  // FALSE when the item does not exist (value and valid untouched). valid may be null.
  BOOLEAN (*fetch)(FOURCHARID id, U32* value, BOOLEAN* valid);
  // TRUE when the stored value differs from the one given (the write was refused).
  BOOLEAN (*update)(FOURCHARID id, U32 value, U32 priority);
  BOOLEAN (*updateEverything)
  (FOURCHARID id, U32 value, U32 priority, U32 dataType, const char* const* texts, U32 timeoutSeconds);
  // Existing item: returns its value in *value. Missing: creates it with *value.
  void (*readOrSetDefault)(FOURCHARID id, U32* value, U32 priority, U32 dataType);
  BOOLEAN (*subscribe)(FOURCHARID id, U32 mailbox, BOOLEAN onChanged, BOOLEAN onInvalid, BOOLEAN onUpdated);
  void (*sendAllRegistered)(U32 mailbox);
  // Deletes the item (nothing when it does not exist).
  void (*remove)(FOURCHARID id);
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
BOOLEAN update_everything_u32(FOURCHARID id, U32 value, U32 priority, U32 dataType, const char* const* texts,
                              U32 timeoutSeconds);
BOOLEAN update_everything_float(FOURCHARID id, float value, U32 priority, U32 dataType, const char* const* texts,
                                U32 timeoutSeconds);
void read_or_set_default(FOURCHARID id, U32* value, U32 priority, U32 dataType);
BOOLEAN subscribe(FOURCHARID id, U32 mailbox);
void send_all_registered(U32 mailbox);
void remove_item(FOURCHARID id);

U32 float_bits(float f);
float bits_float(U32 u);

// ---- Model ----
// TRUE when the unit's model is an ice-fishing model (MODEL_bIceModel).
BOOLEAN model_is_ice();

}  // namespace sonar_svc
