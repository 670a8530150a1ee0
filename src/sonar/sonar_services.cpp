#include "sonar/sonar_services.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace sonar_svc {
namespace {

// ---- The product's database table ----
// The system database is not part of the build yet: until it is, items do
// not exist (fetches fail) and writes are dropped, which the sonar's callers
// already handle as "item missing". Tests install their own table.
BOOLEAN no_db_fetch(FOURCHARID, U32*, BOOLEAN* valid) {
  if (valid != nullptr) *valid = FALSE;
  return FALSE;
}
BOOLEAN no_db_update(FOURCHARID, U32, U32) { return TRUE; }
BOOLEAN no_db_update_everything(FOURCHARID, U32, U32, U32, const char*, S32) { return TRUE; }
void no_db_read_or_set_default(FOURCHARID, U32*, U32, U32) {}
BOOLEAN no_db_subscribe(FOURCHARID, U32, BOOLEAN, BOOLEAN, BOOLEAN) { return TRUE; }
void no_db_send_all(U32) {}

const SONAR_DB_OPS kProductDb = {no_db_fetch,   no_db_update,    no_db_update_everything,
                                 no_db_read_or_set_default, no_db_subscribe, no_db_send_all};

std::atomic<const SONAR_DB_OPS*> s_db{&kProductDb};

// ---- Default history answers ----
float default_lower_range_for_display() {
  float f = 0.0f;
  if (!fetch_float(FOURCC("CSLD"), &f)) return 0.0f;
  return f;
}
U32 default_displayed_lower_range_feet() {
  const float m = default_lower_range_for_display();
  if (!(m > 0.0f)) return 0;
  return static_cast<U32>(std::lround(depth_from_metres(m, U_FEET)));
}
BOOLEAN default_composite_di_mode() { return FALSE; }

const HISTORY_HOOKS kDefaultHistory = {default_displayed_lower_range_feet, default_lower_range_for_display,
                                       default_composite_di_mode};
std::atomic<const HISTORY_HOOKS*> s_history{&kDefaultHistory};

}  // namespace

void log(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::fflush(stdout);
}

void fatal(const char* file, int line, const char* text) {
  std::fprintf(stderr, "error: %s in %s at %d\n", text, file, line);
  std::fflush(stderr);
  std::exit(10);
}

void set_db_ops(const SONAR_DB_OPS* ops) { s_db.store(ops != nullptr ? ops : &kProductDb); }
const SONAR_DB_OPS& db() { return *s_db.load(); }

U32 float_bits(float f) { return std::bit_cast<U32>(f); }
float bits_float(U32 u) { return std::bit_cast<float>(u); }

BOOLEAN fetch_u32(FOURCHARID id, U32* value, BOOLEAN* valid) { return db().fetch(id, value, valid); }

BOOLEAN fetch_s32(FOURCHARID id, S32* value, BOOLEAN* valid) {
  U32 u = 0;
  if (!db().fetch(id, &u, valid)) return FALSE;
  *value = static_cast<S32>(u);
  return TRUE;
}

BOOLEAN fetch_float(FOURCHARID id, float* value, BOOLEAN* valid) {
  U32 u = 0;
  if (!db().fetch(id, &u, valid)) return FALSE;
  *value = bits_float(u);
  return TRUE;
}

BOOLEAN fetch_bool(FOURCHARID id, BOOLEAN* value, BOOLEAN* valid) {
  U32 u = 0;
  if (!db().fetch(id, &u, valid)) return FALSE;
  *value = static_cast<BOOLEAN>(u & 0xFFu);
  return TRUE;
}

BOOLEAN update_u32(FOURCHARID id, U32 value, U32 priority) { return db().update(id, value, priority); }

BOOLEAN update_float(FOURCHARID id, float value, U32 priority) {
  return db().update(id, float_bits(value), priority);
}

BOOLEAN update_everything_u32(FOURCHARID id, U32 value, U32 priority, U32 dataType, const char* text,
                              S32 timeoutSeconds) {
  return db().updateEverything(id, value, priority, dataType, text, timeoutSeconds);
}

BOOLEAN update_everything_float(FOURCHARID id, float value, U32 priority, U32 dataType, const char* text,
                                S32 timeoutSeconds) {
  return db().updateEverything(id, float_bits(value), priority, dataType, text, timeoutSeconds);
}

void read_or_set_default(FOURCHARID id, U32* value, U32 priority, U32 dataType) {
  db().readOrSetDefault(id, value, priority, dataType);
}

BOOLEAN subscribe(FOURCHARID id, U32 mailbox) { return db().subscribe(id, mailbox, TRUE, FALSE, FALSE); }

void send_all_registered(U32 mailbox) { db().sendAllRegistered(mailbox); }

void set_history_hooks(const HISTORY_HOOKS* hooks) {
  s_history.store(hooks != nullptr ? hooks : &kDefaultHistory);
}
U32 history_displayed_lower_range_feet() { return s_history.load()->displayedLowerRangeInFeet(); }
float history_lower_range_for_display() { return s_history.load()->lowerRangeForDisplay(); }
BOOLEAN history_composite_di_mode() { return s_history.load()->compositeDIMode(); }

namespace {
std::recursive_mutex s_sonar_share;
}
SonarShareLock::SonarShareLock() { s_sonar_share.lock(); }
SonarShareLock::~SonarShareLock() { s_sonar_share.unlock(); }

BOOLEAN model_is_ice() {
  // The model table is not part of the build yet; a unit without one is not
  // an ice-fishing model (the default model 594 is not).
  return FALSE;
}

double depth_from_metres(double metres, U32 unit) {
  switch (unit) {
    case U_FEET:
      return metres / 0.3048;
    case U_FATHOMS:
      return metres / 1.8288;
    default:
      return metres;
  }
}

}  // namespace sonar_svc
