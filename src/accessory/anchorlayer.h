// The machinery both anchor protocol versions run on. A version is a table
// set (its name tables, parameters, expected masks, handlers and the few
// rules in which the versions differ) and a link (its registry of pending
// requests, transmit callback, id counter and device description). The
// parser, composer, executor, registry, handlers and senders here work on
// whichever set and link they are given; each version's module holds its
// own and keeps its own names for the operations.
#pragma once

#include "accessory/anchortypes.h"
#include "accessory/u_json_decoder.h"

namespace anchor_layer {

template <typename T>
struct NameRow {
  T value;
  const char* name;
};

struct braskHeaderEntry {
  braskHeaderMask eBraskHeaderMask;
  const char* pHeaderName;
};

struct braskParamEntry {
  braskParamMask eBraskParamMask;
  const char* pParamName;
};

// A name table of any length; empty for a table a version does not have.
template <typename T>
struct NameSpan {
  const NameRow<T>* rows = nullptr;
  int count = 0;
  constexpr NameSpan() = default;
  template <int N>
  constexpr NameSpan(const NameRow<T> (&table)[N]) : rows(table), count(N) {}  // NOLINT: a table is a span
  const NameRow<T>* begin() const { return rows; }
  const NameRow<T>* end() const { return rows + count; }
};

// Name to value: the value of the row with exactly that name, else -1.
template <typename T>
T lookup_name(NameSpan<T> table, const char* name) {
  if (name != nullptr) {
    for (const NameRow<T>& row : table) {
      const char* a = row.name;
      const char* b = name;
      while (*a != 0 && *a == *b) ++a, ++b;
      if (*a == *b) return row.value;
    }
  }
  return static_cast<T>(-1);
}
template <typename T, int N>
T lookup_name(const NameRow<T> (&table)[N], const char* name) {
  return lookup_name(NameSpan<T>(table), name);
}

// Value to name: the name of the row with that value (-1: row 0), else null.
template <typename T>
const char* lookup_value(NameSpan<T> table, T value) {
  for (const NameRow<T>& row : table) {
    if (row.value == value) return row.name;
  }
  return nullptr;
}
template <typename T, int N>
const char* lookup_value(const NameRow<T> (&table)[N], T value) {
  return lookup_value(NameSpan<T>(table), value);
}

// ---- A version's tables and rules ----
struct Tables {
  const char* logName;  // what its log lines start with
  U32 apiVerMin;        // the "apiver" values the parser accepts
  U32 apiVerMax;
  const braskHeaderEntry* header;  // 8 rows
  NameSpan<braskMsgType> msg;
  NameSpan<braskResultCode> result;
  NameSpan<braskMethod> method;
  const braskParamEntry* params;
  int paramCount;
  NameSpan<braskModeType> mode;
  NameSpan<braskTargetType> target;
  NameSpan<braskDesignationType> designation;
  NameSpan<braskStateType> state;
  NameSpan<braskLedType> led;
  NameSpan<braskIntensityType> intensity;
  NameSpan<braskPowerType> power;
  NameSpan<braskSpeedType> speed;
  NameSpan<braskActiveAnchoringType> activeAnchoring;
  NameSpan<braskPairingEvent> pairing;
  NameSpan<braskPeerType> peer;
  const braskParamMask (*expected)[braskMsgCount];  // braskMethodCount rows
  const braskMethodFunc (*execute)[braskMsgCount];  // executeRows rows
  int executeRows;
  bool macNullIsSource;    // "macAddress" null: the source's address (else refused)
  bool zeroMacIsSource;    // the all-zero address text: the source's address (else kept zero)
  braskParamMask written;  // the parameters the composer writes
  bool reportSize;         // the composer prints the length it read back
  char* macText;           // the version's 20-byte address text buffer
};

int parse(const Tables& t, braskAddress* src, const U8* text, braskMessage* m);
int parse_header(const Tables& t, JSON_decoder jo, braskMessage* m, JSON_decoder* params);
int parse_params(const Tables& t, JSON_decoder params, braskMethod method, braskMsgType type, braskParams* p,
                 const braskAddress* src);
const char* compose_mac(const Tables& t, const BD_ADDR_t* addr);
int execute(const Tables& t, braskMessage* m);
int compose(const Tables& t, braskMessage* m, U8* buffer, int bufferSize);
braskParamMask param_bit(const Tables& t, const char* name);
// Releases a parsed message's decoded transfer data.
void release_message(braskMessage* m);
// Decoded transfer-data blocks attached to messages and not yet released.
S32 outstanding_transfers();
const char* param_name(const Tables& t, braskParamMask bit);

// ---- A version's link: pending requests, transmit callback, ids ----
struct Link {
  const char* logName;
  braskCallbackEntry* entries;
  int entryCount;
  U32 timeoutTicks;                // of a new or re-armed request
  braskCallbackType lastTimedOut;  // the tick calls back kinds 0 to this one
  bool clearConsultsAddress;       // clear-all frees only the given address's entries
  bool errorMask64;                // the error line prints all 64 bits of the parameter mask
  U32 apiVer;
  braskControlMsgCallback pfBraskControlMsgCallback;
  void* pvBraskControlMsgParam;
  U32 u32NextMsgId;
  braskDeviceInfo DeviceInfo;
};

inline constexpr braskDeviceInfo kFirstDeviceInfo = {BD_ADDR_t{}, braskPeerTypeDruve,        "", "", 0, 0,
                                                     TRUE,        braskDesignationPeripheral};

// A link at start: no request, no transmit callback, ids from 1001, the
// first description.
constexpr Link make_link(const char* logName, braskCallbackEntry* entries, int entryCount, U32 timeoutTicks,
                         braskCallbackType lastTimedOut, bool clearConsultsAddress, bool errorMask64, U32 apiVer) {
  return Link{logName,     entries, entryCount, timeoutTicks, lastTimedOut, clearConsultsAddress,
              errorMask64, apiVer,  nullptr,    nullptr,      1001,         kFirstDeviceInfo};
}

void reset(Link& l);
int add(Link& l, braskAddress* a, U32 id, braskMethod method, braskCallbackType kind, void* pf, void* par,
        FOURCHARID fcid, BOOLEAN oneTime);
int lookup(Link& l, braskAddress* a, U32 id, braskCallbackType kind, void** ppf, void** ppar, FOURCHARID* pfcid);
int remove(Link& l, braskAddress* a, U32 id, braskCallbackType kind, FOURCHARID fcid);
int clear_all(Link& l, braskAddress* a);
void tick(Link& l);
int transmit(Link& l, braskMessage* m);
int set_device_info(Link& l, BD_ADDR_t* mac, braskPeerType peer, const char* name, const char* serial,
                    int versionX1000);
int device_info_rsp(Link& l, braskAddress* dest, U32 id, braskResultCode result, BD_ADDR_t* mac, braskPeerType peer,
                    const char* name, const char* serial, int version, int battery, BOOLEAN connected,
                    braskDesignationType designation);

// Calls a callback of the kind with the message's values and the result given.
int deliver_message(void* pf, braskCallbackType kind, braskMessage* m, braskResultCode result, FOURCHARID fcid,
                    void* par);
// Handlers shared by both versions.
int respond(Link& l, braskMessage* m, braskCallbackType kind, bool notify);
int respond_series(Link& l, braskMessage* m, braskCallbackType kind, braskResultCode last);
int handle_nak(Link& l, braskMessage* m);
int handle_error(const Link& l, const char* name, braskMessage* m);
int answer_device_info(Link& l, braskMessage* command);
int answer_challenge(Link& l, braskMessage* command);

// ---- Senders ----
inline constexpr BOOLEAN kOneTime = TRUE;
inline constexpr BOOLEAN kPersistent = FALSE;

// Fills the header of a command to `dest` with the link's next id.
void start_command(Link& l, braskMessage& m, braskAddress* dest, braskMethod method, braskParamMask mask);
// Registers the caller and transmits. A full registry still sends.
int finish_command(Link& l, braskMessage& m, braskCallbackType kind, void* pf, void* par, FOURCHARID fcid,
                   BOOLEAN oneTime);
// A command with no parameter.
int send_simple(Link& l, braskAddress* dest, braskMethod method, braskCallbackType kind, void* pf, void* par,
                BOOLEAN oneTime);
// A subscription: disabling first releases every entry of its kind (and
// item) for the address and registers itself one-time.
int send_subscribe(Link& l, braskAddress* dest, braskMethod method, braskCallbackType kind, BOOLEAN enable, void* pf,
                   void* par, FOURCHARID fcid, braskParamMask extra);

template <typename Fill>
int send_with(Link& l, braskAddress* dest, braskMethod method, braskParamMask mask, braskCallbackType kind, void* pf,
              void* par, FOURCHARID fcid, BOOLEAN oneTime, Fill fill) {
  if (dest == nullptr) return -1;
  braskMessage m{};
  start_command(l, m, dest, method, mask);
  fill(m.sBraskParams);
  return finish_command(l, m, kind, pf, par, fcid, oneTime);
}

inline void* fn(auto callback) { return reinterpret_cast<void*>(callback); }

}  // namespace anchor_layer
