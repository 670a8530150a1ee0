// The system database: the process-wide blackboard of four-character items.
//
// Every item is named by a FOURCHARID and holds one value with the priority
// of its owner, the time of the last accepted write, a time-out, a data type
// and an optional 27-language text table. Live data, the system state, the
// current view, each task's mailbox id ('T' items) and all settings ('S'
// items, persisted by the NVRAM task) are items.
//
// A write carries an owner priority (smaller is stronger): a weaker writer
// cannot replace a stronger owner's value while that value has not expired.
// Subscribed mailboxes receive a MESSAGE_NEW_DATA when an item changes, is
// written, or becomes invalid.
//
// Every call takes RES_DATABASE for the whole operation. Item ages and
// time-outs run on the monotonic clock (svc_clock), so setting the date
// (a GPS fix, the user) neither expires every timed item at once nor keeps
// them valid for ever.
//
// Change notices are allocated without waiting on message memory under the
// lock: when message memory is exhausted a notice waits at most
// DB_NOTICE_WAIT_MS for a block (once per operation) and is then dropped
// with a log line, so a subscriber that stopped releasing its messages can
// never hold the whole process behind the database lock.
#pragma once

#include "runtime/l_mbox.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"

// The 32-bit value of an item, read in the form its data type says. On the
// host a pointer needs 64 bits: u64Bits is the whole pattern, compared and
// copied as one; the typed members alias its low bytes. Build values with
// the DB_… helpers below (or start from DB_DATA_TYPE{}), so that the unused
// high half is zero.
union DB_DATA_TYPE {
  U64 u64Bits;
  U32 RawData;
  U32 u32Val;
  S32 s32Val;
  float fVal;
  void* vpPointer;
};
static_assert(sizeof(DB_DATA_TYPE) == 8);

DB_DATA_TYPE DB_U32(U32 value);
DB_DATA_TYPE DB_S32(S32 value);
DB_DATA_TYPE DB_FLOAT(float value);
DB_DATA_TYPE DB_POINTER(void* value);

// Owner priorities: smaller is stronger.
enum ITEM_PRIORITY : U32 {
  P_HIGHEST = 0,
  P_TESTMODE = 1,
  P_NORMAL = 2,
  P_SELECTED_GPS_OVERRIDE = 3,
  P_NETWORK_GPS = 4,
  P_GATEWAY_ATTACHED_GPS = 5,
  P_EXTERNAL_GPS = 6,
  P_INTERNAL_GPS = 7,
  P_REMOTE_EXTERNAL_GPS = 8,
  P_REMOTE_INTERNAL_GPS = 9,
  P_IHELMO_GPS = 10,
  P_NMEA2K_GPS = 11,
  P_EXTERNAL_AIS = 12,
  P_EXTERNAL_AIS2 = 13,
  P_NVR = 14,
  P_DEFAULT_SETTING = 15,
  P_UNOWNED = 16,
};

// What the value means.
enum DATA_TYPE : U32 {
  D_UNKNOWN = 0,
  D_UNITS = 1,
  D_POINTER = 2,
  D_TEMPERATURE = 3,
  D_SPEED = 4,
  D_DISTANCE = 5,
  D_HEADING = 6,
  D_DEPTH = 7,
  D_DATETIME = 8,
  D_TIME = 9,
  D_LONG_TIME = 10,
  D_PRESSURE = 11,
  D_VOLUME = 12,
  D_PH = 13,
  D_CONCENTRATION = 14,
  D_VOLTAGE = 15,
  D_CURRENT = 16,
  D_MAILBOX = 17,
  D_POSITION = 18,
  D_POSITION_LAT = 19,
  D_POSITION_LON = 20,
  D_POSITION_LAT_MM = 21,
  D_POSITION_LON_MM = 22,
  D_FCID = 23,
  D_PERCENT = 24,
  D_SAT_DATA = 25,
  D_WAYPOINT = 26,
  D_ALTITUDE = 27,
  D_FLOAT = 28,
  D_SIGNED32 = 29,
  D_UNSIGNED32 = 30,
  D_FIXED_POINT = 31,
  D_ELEVATION_ANGLE = 32,
  D_TEMPERATURE_OFFSET = 33,
  D_FREQUENCY = 34,
  D_FREQUENCY_MHZ = 35,
  D_FUEL_RATE = 36,
  D_FUEL_ECON = 37,
  D_DISTANCE_SHORT = 38,
  D_RPM = 39,
  D_ENGINE_PRESSURE = 40,
  D_WIND_SPEED = 41,
};

// How the 32 bits are read.
enum DATA_FORMAT : U32 {
  DF_ERROR = 0,
  DF_FLOAT = 1,
  DF_UNSIGNED32 = 2,
  DF_SIGNED32 = 3,
  DF_VOID_POINTER = 4,
  DF_ENUMERATED = 5,
};

enum UNIT_TYPE : U32 {
  U_NONE = 0,
  U_MPS = 1,
  U_STAT_MILES = 2,
  U_NAUT_MILES = 3,
  U_KM = 4,
  U_KNOTS = 5,
  U_MPH = 6,
  U_KPH = 7,
  U_LATLON = 8,
  U_INCH = 9,
  U_METRES = 10,
  U_FEET = 11,
  U_FATHOMS = 12,
  U_SECONDS = 13,
  U_MINUTES = 14,
  U_INCHESHG = 15,
  U_MMHG = 16,
  U_MILLIBAR = 17,
  U_HECTOPASCALS = 18,
  U_USGALLONS = 19,
  U_UKGALLONS = 20,
  U_LITRES = 21,
  U_M3 = 22,
  U_PPMO2 = 23,
  U_MOLPERM3 = 24,
  U_VOLTS = 25,
  U_AMPERES = 26,
  U_MILLIAMPERES = 27,
  U_CELSIUS = 28,
  U_FAHRENHEIT = 29,
  U_DEG_TRUE = 30,
  U_DEG_MAGNETIC = 31,
  U_NAUT_MILES_FT = 32,
  U_NAUT_MILES_M = 33,
  U_DEG_GEOMETRIC = 34,
  U_PSI = 35,
  U_KPA = 36,
  U_USGAL_PER_HR = 37,
  U_UKGAL_PER_HR = 38,
  U_LITERS_PER_HR = 39,
  U_US_MPG = 40,
  U_UK_MPG = 41,
  U_KM_PER_LITER = 42,
};

// Every user-visible text is a table of one text per language.
inline constexpr U32 NUM_LANGUAGES = 27;

// A time-out that never expires.
inline constexpr U32 DB_NEVER_EXPIRES = 0xFFFFFFFFu;

struct DB_ATTRIBUTES {
  DATA_TYPE DataType;
  const char* const* ppcText;  // NUM_LANGUAGES texts, or null
  U32 u32TimeOut;              // seconds; DB_NEVER_EXPIRES
};

struct DB_CONDITION_FLAGS {
  BOOLEAN bChanged;
  BOOLEAN bUpdated;
  BOOLEAN bInvalid;
};

struct REGISTERED_MBOX {
  DB_CONDITION_FLAGS Condition;  // which conditions the subscriber wants
  MBOX Mailbox;
};

struct MAILBOX_LIST_NODE {
  REGISTERED_MBOX RegisteredMbox;
  MAILBOX_LIST_NODE* pNext;
};

// One item. TimeStamp is milliseconds of the monotonic clock (svc_clock) at
// the last accepted write.
struct DATABASE_ELEMENT {
  FOURCHARID Id;
  DB_DATA_TYPE dbValue;
  DB_ATTRIBUTES ExtraData;
  U64 TimeStamp;
  U32 u32Priority;
  MBOX mboxOwner;
  MAILBOX_LIST_NODE* pMboxList;  // newest subscription first
  DB_CONDITION_FLAGS Condition;
  BOOLEAN bCreated;
};

struct DATABASE_LIST_NODE {
  DATABASE_ELEMENT Element;
  DATABASE_LIST_NODE* pNext;
};

inline constexpr U32 DB_BUCKETS = 512;

// The change notice (CMD_ID_NEW_DATA), sent at DATABASE_PRIORITY without an
// acknowledge semaphore; the receiver releases it with H_MEMORY_vDumpMail.
struct MESSAGE_NEW_DATA {
  GENERIC_MESSAGE Header;
  FOURCHARID FourCharId;
  DB_DATA_TYPE dbValue;  // the value now stored
  BOOLEAN bValid;        // FALSE while the item is flagged invalid
};

// The caller's record of a walk over the items with one first letter. Zero
// it and set cMatch before the first call.
struct MULTI_FETCH_CONTROL_STRUCTURE {
  FOURCHARID id;
  DB_DATA_TYPE data;
  DB_ATTRIBUTES extras;
  BOOLEAN bValid;
  char cMatch;
  // Iteration state.
  BOOLEAN __bNotFirst;
  U32 __index;
  DATABASE_LIST_NODE* __pItem;
  char __cMatch;
};

// The longest a change notice waits for message memory under the lock.
inline constexpr U32 DB_NOTICE_WAIT_MS = 100;

// ---- Writes: TRUE when the value stored afterwards differs from the one
// requested (the write was refused). ----
BOOLEAN H_DATABASE_bUpdateValue(FOURCHARID id, DB_DATA_TYPE value, U32 priority);
BOOLEAN H_DATABASE_bUpdateValueU32(FOURCHARID id, U32 value, U32 priority);
BOOLEAN H_DATABASE_bUpdateValueS32(FOURCHARID id, S32 value, U32 priority);
BOOLEAN H_DATABASE_bUpdateValueFloat(FOURCHARID id, float value, U32 priority);
BOOLEAN H_DATABASE_bUpdateValueVoidPointer(FOURCHARID id, void* value, U32 priority);
BOOLEAN H_DATABASE_bUpdateValueBoolean(FOURCHARID id, BOOLEAN value, U32 priority);
// The writer's own mailbox gets no notice.
BOOLEAN H_DATABASE_bUpdateValueU32Except(FOURCHARID id, U32 value, U32 priority, MBOX exceptThisOne);
// A write that also sets the attributes (a time-out of 0 keeps the old one).
BOOLEAN H_DATABASE_bUpdateEverything(FOURCHARID id, DB_DATA_TYPE value, U32 priority, DATA_TYPE type,
                                     const char* const* texts, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingU32(FOURCHARID id, U32 value, U32 priority, DATA_TYPE type,
                                        const char* const* texts, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingS32(FOURCHARID id, S32 value, U32 priority, DATA_TYPE type,
                                        const char* const* texts, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingFloat(FOURCHARID id, float value, U32 priority, DATA_TYPE type,
                                          const char* const* texts, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingVoidPointer(FOURCHARID id, void* value, U32 priority, DATA_TYPE type,
                                                const char* const* texts, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingBoolean(FOURCHARID id, BOOLEAN value, U32 priority, DATA_TYPE type,
                                            const char* const* texts, U32 u32TimeOut);

// ---- Reads: FALSE (valid FALSE, outputs otherwise untouched) when the item
// does not exist or is not created. Any output may be null. ----
BOOLEAN H_DATABASE_bFetch(FOURCHARID id, DB_DATA_TYPE* value, BOOLEAN* valid, DB_ATTRIBUTES* extra);
BOOLEAN H_DATABASE_bFetchU32(FOURCHARID id, U32* value, BOOLEAN* valid, DB_ATTRIBUTES* extra);
// The mailbox a task publishes in its 'T' item; FALSE while the item is
// missing or not valid (the task is not up).
BOOLEAN H_DATABASE_bFetchMailbox(FOURCHARID id, MBOX* mbox);
BOOLEAN H_DATABASE_bFetchS32(FOURCHARID id, S32* value, BOOLEAN* valid, DB_ATTRIBUTES* extra);
BOOLEAN H_DATABASE_bFetchFloat(FOURCHARID id, float* value, BOOLEAN* valid, DB_ATTRIBUTES* extra);
BOOLEAN H_DATABASE_bFetchVoidPointer(FOURCHARID id, void** value, BOOLEAN* valid, DB_ATTRIBUTES* extra);
BOOLEAN H_DATABASE_bFetchBoolean(FOURCHARID id, BOOLEAN* value, BOOLEAN* valid, DB_ATTRIBUTES* extra);
// The next created item whose first letter is cMatch (an upper-case letter),
// in bucket and chain order; FALSE at the end.
BOOLEAN H_DATABASE_bFetchNextBeginningWith(MULTI_FETCH_CONTROL_STRUCTURE* control);

// ---- Subscriptions ----
BOOLEAN H_DATABASE_bRegisterForDataWithConditions(FOURCHARID id, MBOX mbox, BOOLEAN bChanged, BOOLEAN bInvalid,
                                                  BOOLEAN bUpdated);
void H_DATABASE_vUnregisterMailbox(FOURCHARID id, MBOX mbox);
void H_DATABASE_vSendMailboxAllRegisteredItems(MBOX mbox);
// cMatch 0: every created item.
void H_DATABASE_vSendMailboxAllItemsBeginningWith(char cMatch, MBOX mbox);
// The expiry sweep: flags and announces once each item that has expired.
void H_DATABASE_vSendAllInvalidData();

// ---- Others ----
// Empties the 512 buckets (start of the process; tests).
void H_DATABASE_vInit();
void H_DATABASE_vReadOrSetDefault(FOURCHARID id, DB_DATA_TYPE* value, U32 priority, DB_ATTRIBUTES* extra);
// Fatal for an item that does not exist or is not created.
void H_DATABASE_vRelinquishOwnership(FOURCHARID id);
void H_DATABASE_vDeleteEntry(FOURCHARID id);
DATA_FORMAT H_DATABASE_DataType(DATA_TYPE type);
UNIT_TYPE H_DATABASE_CurrentUnits(DATA_TYPE type);
const char* H_DATABASE_pcUnitsString(UNIT_TYPE unit, U32 language);
void H_DATABASE_vCheckForValidUnits(FOURCHARID id, const U32* validUnits, U8 count, UNIT_TYPE defaultUnit);

// The bucket of an id.
U32 H_DATABASE_u32Bucket(FOURCHARID id);
// Change notices dropped because message memory stayed exhausted.
U32 H_DATABASE_u32DroppedNotices();
