/*
 * Forwards the sonar's logging, fatal errors, database access and model query to the runtime
 * layer. Database calls go through a table of function pointers held in an atomic pointer, loaded
 * anew for each call, so an installed table serves the next operation. The table knows only 32-bit
 * words; the typed wrappers convert signed, float and boolean values on the way in and out.
 */
#include "sonar/sonar_services.h"

#include <atomic>
#include <cstdarg>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/model.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"

namespace sonar_svc {
namespace {

// ---- The product's database table: the system database ----
BOOLEAN db_fetch(FOURCHARID id, U32* value, BOOLEAN* valid) { return H_DATABASE_bFetchU32(id, value, valid, nullptr); }
BOOLEAN db_update(FOURCHARID id, U32 value, U32 priority) { return H_DATABASE_bUpdateValueU32(id, value, priority); }
BOOLEAN db_update_everything(FOURCHARID id, U32 value, U32 priority, U32 type, const char* const* texts, U32 timeout) {
  return H_DATABASE_bUpdateEverythingU32(id, value, priority, static_cast<DATA_TYPE>(type), texts, timeout);
}
// value works both ways: it goes in as the default and comes back as what the database holds in v
// after the call.
void db_read_or_set_default(FOURCHARID id, U32* value, U32 priority, U32 type) {
  DB_DATA_TYPE v = DB_U32(*value);
  DB_ATTRIBUTES extra{static_cast<DATA_TYPE>(type), nullptr, DB_NEVER_EXPIRES};
  H_DATABASE_vReadOrSetDefault(id, &v, priority, &extra);
  *value = v.u32Val;
}
BOOLEAN db_subscribe(FOURCHARID id, U32 mailbox, BOOLEAN changed, BOOLEAN invalid, BOOLEAN updated) {
  return H_DATABASE_bRegisterForDataWithConditions(id, static_cast<MBOX>(mailbox), changed, invalid, updated);
}
void db_send_all(U32 mailbox) { H_DATABASE_vSendMailboxAllRegisteredItems(static_cast<MBOX>(mailbox)); }
void db_remove(FOURCHARID id) { H_DATABASE_vDeleteEntry(id); }

// Filled by position, so the order must follow the members of SONAR_DB_OPS.
const SONAR_DB_OPS kProductDb = {db_fetch,    db_update, db_update_everything, db_read_or_set_default, db_subscribe,
                                 db_send_all, db_remove};

std::atomic<const SONAR_DB_OPS*> s_db{&kProductDb};

}  // namespace

void log(const char* fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  // Text beyond 255 characters is cut off; the terminator always fits.
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  // The sonar's texts end with their own newline; the log adds one.
  std::size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
  // Passed as an argument, not as the format, so a percent sign in the finished text is not
  // interpreted again.
  log_me("%s", line);
}

void fatal(const char* file, int line, const char* text) {
  // The error must be written first, because the reset does not come back.
  ERROR_error(file, static_cast<U32>(line), text);
  U_RESET_vReset(FALSE, FALSE);
}

// Only the pointer is kept, so the table must outlive its use.
void set_db_ops(const SONAR_DB_OPS* ops) { s_db.store(ops != nullptr ? ops : &kProductDb); }
const SONAR_DB_OPS& db() { return *s_db.load(); }

// Copies the bit pattern without converting the number: 1.0f becomes 0x3F800000, not 1.
U32 float_bits(float f) { return std::bit_cast<U32>(f); }
float bits_float(U32 u) { return std::bit_cast<float>(u); }

BOOLEAN fetch_u32(FOURCHARID id, U32* value, BOOLEAN* valid) { return db().fetch(id, value, valid); }

BOOLEAN fetch_s32(FOURCHARID id, S32* value, BOOLEAN* valid) {
  // Fetched into a local, so that the caller's value stays untouched when the item does not exist.
  // The float and boolean versions do the same.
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

// Only the low byte counts: a stored 0x100 reads as FALSE.
BOOLEAN fetch_bool(FOURCHARID id, BOOLEAN* value, BOOLEAN* valid) {
  U32 u = 0;
  if (!db().fetch(id, &u, valid)) return FALSE;
  *value = static_cast<BOOLEAN>(u & 0xFFu);
  return TRUE;
}

BOOLEAN update_u32(FOURCHARID id, U32 value, U32 priority) { return db().update(id, value, priority); }

// The database sees only the bit pattern, so readers must use fetch_float to get the number back.
BOOLEAN update_float(FOURCHARID id, float value, U32 priority) { return db().update(id, float_bits(value), priority); }

BOOLEAN update_everything_u32(FOURCHARID id, U32 value, U32 priority, U32 dataType, const char* const* texts,
                              U32 timeoutSeconds) {
  return db().updateEverything(id, value, priority, dataType, texts, timeoutSeconds);
}

BOOLEAN update_everything_float(FOURCHARID id, float value, U32 priority, U32 dataType, const char* const* texts,
                                U32 timeoutSeconds) {
  return db().updateEverything(id, float_bits(value), priority, dataType, texts, timeoutSeconds);
}

void read_or_set_default(FOURCHARID id, U32* value, U32 priority, U32 dataType) {
  db().readOrSetDefault(id, value, priority, dataType);
}

// Asks for messages on a changed value only, not on invalidation or on an update that leaves the
// value as it was.
BOOLEAN subscribe(FOURCHARID id, U32 mailbox) { return db().subscribe(id, mailbox, TRUE, FALSE, FALSE); }

void send_all_registered(U32 mailbox) { db().sendAllRegistered(mailbox); }

void remove_item(FOURCHARID id) {
  // A table may leave remove null, and the call then does nothing; the other entries are called
  // unchecked and must be set.
  if (db().remove != nullptr) db().remove(id);
}

BOOLEAN model_is_ice() { return MODEL_bIceModel(); }

}  // namespace sonar_svc
