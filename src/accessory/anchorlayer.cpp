// The anchor protocols' message layer, driven by a version's table set: the
// parser with its checks, the executor and the composer.
#include "accessory/anchorlayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "accessory/u_json_decoder.h"
#include "accessory/u_json_encoder.h"
#include "runtime/base64.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"

#include "accessory/u_bluetooth_anchor.h"

namespace anchor_layer {

namespace {

// The pieces of "transferData" joined before decoding.
char s_cTempBuffer[BRASK_TRANSFER_TEXT_MAX + 1];
// Goes up when read_transfer stores a decoded block and down when release_transfer frees one, so a
// value that stays above 0 means a block is still held. It is a plain integer: parsing and
// releasing must not run on several threads at once.
S32 s_nOutstandingTransferPackets = 0;

// ---- Parser ----

// The header key's bit, 0 for a key outside the eight.
braskHeaderMask header_bit(const Tables& t, const char* key) {
  // A null key matches no row and gives the unknown value, which the default case of parse_header
  // turns into a refusal.
  for (int i = 0; i < 8; ++i) {
    if (key != nullptr && std::strcmp(t.header[i].pHeaderName, key) == 0) return t.header[i].eBraskHeaderMask;
  }
  return braskHeaderMaskUnknown;
}

bool is_string(JSON_decoder v) { return JSON_util_get_type(v) == JSON_TYPE_STRING; }
bool is_int(JSON_decoder v) { return JSON_util_get_type(v) == JSON_TYPE_INT; }

// A value-table name: the value, or false for a wrong kind, no row or the
// table's "Unknown" row.
template <typename T>
bool read_name(JSON_decoder v, NameSpan<T> table, T* out) {
  if (!is_string(v)) return false;
  const T value = lookup_name(table, JSON_util_get_string(v));
  // Leaves before *out is written, so a refused name does not disturb the value the field had.
  if (static_cast<int>(value) == -1) return false;
  *out = value;
  return true;
}

bool read_bool(JSON_decoder v, BOOLEAN* out) {
  // True and false are two types of the decoder and the type itself is the value, so the number 1
  // or the text "true" is refused.
  const JSON_type_t type = JSON_util_get_type(v);
  if (type != JSON_TYPE_BOOLEAN_TRUE && type != JSON_TYPE_BOOLEAN_FALSE) return false;
  *out = type == JSON_TYPE_BOOLEAN_TRUE ? TRUE : FALSE;
  return true;
}

bool read_int(JSON_decoder v, S32* out) {
  // Only the kind is tested. No range is applied, so code that uses the field has to bound it.
  if (!is_int(v)) return false;
  *out = JSON_util_get_int(v);
  return true;
}

// A text that must fit `chars` characters (a longer one refuses the message).
bool read_text(JSON_decoder v, char* out, size_t chars) {
  if (!is_string(v)) return false;
  const char* text = JSON_util_get_string(v);
  const size_t length = std::strlen(text);
  // The length leaves out the ending zero, which the copy below takes along, so out needs chars +
  // 1 bytes: with chars at 8, a text of 8 is copied as 9 bytes and one of 9 is refused.
  if (length > chars) {
    log_me("anchor: a text of %zu characters does not fit %zu: message refused", length, chars);
    return false;
  }
  std::memcpy(out, text, length + 1);
  return true;
}

void release_transfer(braskParams* p) {
  // This test and the clearing below make a second call do nothing, so the count goes down once
  // for each block.
  if (p->pu8TransferData == nullptr) return;
  --s_nOutstandingTransferPackets;
  H_MEMORY_vFree(p->pu8TransferData);
  p->pu8TransferData = nullptr;
  p->nTransferSize = 0;
}

// Joins the string pieces (at most 1024 characters; a piece that would pass
// that is skipped) and decodes them.
bool read_transfer(JSON_decoder v, braskParams* p) {
  if (JSON_util_get_type(v) != JSON_TYPE_ARRAY) return false;
  size_t joined = 0;
  s_cTempBuffer[0] = '\0';
  const int count = JSON_util_get_child_count(v);
  for (int i = 0; i < count; ++i) {
    JSON_decoder piece = JSON_util_get_child(v, i);
    if (piece == nullptr || !is_string(piece)) continue;
    const char* text = JSON_util_get_string(piece);
    const size_t length = std::strlen(text);
    // A skipped piece does not end the loop: with 1000 characters joined, a piece of 30 is passed
    // over and a later one of 24 still fills the text to 1024. The buffer's extra byte holds the
    // ending zero.
    if (joined + length > static_cast<size_t>(BRASK_TRANSFER_TEXT_MAX)) continue;
    std::memcpy(s_cTempBuffer + joined, text, length + 1);
    joined += length;
  }
  // A repeated "transferData" replaces the earlier block rather than lose it.
  release_transfer(p);
  // An array with no usable characters is accepted and means no block: the pointer is null and the
  // size 0.
  if (joined == 0) return true;
  int size = 0;
  U8* data = BASE64_pu8Decode(s_cTempBuffer, &size);
  // The count goes up only past this test, so it never includes a text that could not be decoded.
  // The earlier block is already freed by then.
  if (data == nullptr) return false;
  p->pu8TransferData = data;
  p->nTransferSize = size;
  ++s_nOutstandingTransferPackets;
  return true;
}

bool read_fcid(JSON_decoder v, FOURCHARID* out) {
  if (!is_string(v)) return false;
  const char* text = JSON_util_get_string(v);
  // All four characters are read below, so a text of two would be read past its ending zero
  // without this test.
  if (std::strlen(text) != 4) return false;
  *out = MAKE_FOURCHARID(text[0], text[1], text[2], text[3]);
  return true;
}

bool read_mac(const Tables& t, JSON_decoder v, BD_ADDR_t* out, const braskAddress* src) {
  if (JSON_util_get_type(v) == JSON_TYPE_NULL) {
    // Null stands for the sender's own address, but only in versions whose tables say so and when
    // the source is known.
    if (!t.macNullIsSource || src == nullptr) return false;
    *out = src->addr;
    return true;
  }
  if (!is_string(v)) return false;
  // The address parser is given the source only if t.zeroMacIsSource is set, otherwise null. It
  // returns 0 for success.
  return U_BLUETOOTH_ANCHOR_nParseMacAddress(JSON_util_get_string(v), out, t.zeroMacIsSource ? src : nullptr) == 0;
}

// One parameter by its bit; false when the value is refused.
bool read_param(const Tables& t, braskParamMask bit, JSON_decoder v, braskParams* p, const braskAddress* src) {
  // Each value is stored at once, before the message as a whole is accepted, so after a refusal
  // the fields may be partly filled and must not be used. A bit added to a version's parameter
  // table needs a case here too, or messages that carry it end in the default and are refused.
  switch (bit) {
    case braskParamMaskEnable: return read_bool(v, &p->bEnable);
    case braskParamMaskConnected: return read_bool(v, &p->bConnected);
    case braskParamMaskHeld: return read_bool(v, &p->bHeld);
    case braskParamMaskLeftDepth: return read_int(v, &p->nLeftDepth);
    case braskParamMaskRightDepth: return read_int(v, &p->nRightDepth);
    case braskParamMaskVersion: return read_int(v, &p->nVersion);
    case braskParamMaskNumBytes: return read_int(v, &p->nNumBytes);
    case braskParamMaskBattery: return read_int(v, &p->nBattery);
    case braskParamMaskPort: return read_int(v, &p->nPort);
    case braskParamMaskEncryptionKey: return read_int(v, &p->nKey);
    case braskParamMaskMediumSpeed: return read_int(v, &p->nMediumSpeed);
    case braskParamMaskLogCount: return read_int(v, &p->nLogCount);
    case braskParamMaskLogIndex: return read_int(v, &p->nLogIndex);
    case braskParamMaskValue: return read_int(v, &p->nValue);
    case braskParamMaskLowSpeed: return read_int(v, &p->nLowSpeed);
    case braskParamMaskHighSpeed: return read_int(v, &p->nHighSpeed);
    case braskParamMaskDeploySensitivity: return read_int(v, &p->nDeploySensitivity);
    case braskParamMaskDeploySensitivityRight: return read_int(v, &p->nDeploySensitivityRight);
    case braskParamMaskStowSensitivity: return read_int(v, &p->nStowSensitivity);
    case braskParamMaskStowSensitivityRight: return read_int(v, &p->nStowSensitivityRight);
    case braskParamMaskData:
      if (!is_int(v)) return false;
      // Read at 64 bits because read_int keeps only an S32. The bits are kept as they are: -1
      // becomes 0xFFFFFFFFFFFFFFFF here, and write_params casts it back and writes -1.
      p->u64AuthData = static_cast<U64>(JSON_util_get_int64(v));
      return true;
    case braskParamMaskAccessoryPower: return read_name(v, t.power, &p->eAccessoryPower);
    case braskParamMaskLeftAccessoryPower: return read_name(v, t.power, &p->eLeftAccessoryPower);
    case braskParamMaskRightAccessoryPower: return read_name(v, t.power, &p->eRightAccessoryPower);
    case braskParamMaskMode: return read_name(v, t.mode, &p->eMode);
    case braskParamMaskTarget: return read_name(v, t.target, &p->eTarget);
    case braskParamMaskDesignation: return read_name(v, t.designation, &p->eDesignation);
    case braskParamMaskLeftState: return read_name(v, t.state, &p->eLeftState);
    case braskParamMaskRightState: return read_name(v, t.state, &p->eRightState);
    case braskParamMaskLedType: return read_name(v, t.led, &p->eLedType);
    case braskParamMaskLedIntensity: return read_name(v, t.intensity, &p->eLedIntensity);
    case braskParamMaskPanelIntensity: return read_name(v, t.intensity, &p->ePanelIntensity);
    case braskParamMaskPeerType: return read_name(v, t.peer, &p->ePeerType);
    case braskParamMaskPairingEvent: return read_name(v, t.pairing, &p->ePairingEvent);
    case braskParamMaskSpeed: return read_name(v, t.speed, &p->eSpeed);
    case braskParamMaskActiveAnchoring: return read_name(v, t.activeAnchoring, &p->eActiveAnchoring);
    case braskParamMaskDeviceName: return read_text(v, p->cDeviceName, BRASK_DEVICE_NAME_CHARS);
    case braskParamMaskSerialNumber: return read_text(v, p->cSerialNumber, BRASK_SERIAL_NUMBER_CHARS);
    case braskParamMaskFcid: return read_fcid(v, &p->fcid);
    case braskParamMaskMacAddress: return read_mac(t, v, &p->tBdMacAddress, src);
    case braskParamMaskTransferData: return read_transfer(v, p);
    default: return false;
  }
}

// ---- Composer ----

struct Writer {
  // Binds the tables, the encoder and its file for one text, so the writers below need just a key
  // and a value. It owns none of them: compose opens and ends them.
  const Tables& t;
  JSON_encoder jc;
  FILE* fp;
  void check(int status) const {
    // An encoding error is logged and not returned, so the fields after it are still written.
    if (status != 0) log_me("JSON encoded error: %d", status);
  }
  void integer(const char* key, int value) const { check(JSON_encode(jc, JSON_TYPE_INT, key, &value, fp)); }
  void integer64(const char* key, S64 value) const { check(JSON_encode(jc, JSON_TYPE_INT64, key, &value, fp)); }
  void text(const char* key, const char* value) const { check(JSON_encode(jc, JSON_TYPE_STRING, key, value, fp)); }
  void boolean(const char* key, BOOLEAN value) const {
    check(JSON_encode(jc, value ? JSON_TYPE_BOOLEAN_TRUE : JSON_TYPE_BOOLEAN_FALSE, key, nullptr, fp));
  }
  void plain(JSON_type_t type, const char* key) const { check(JSON_encode(jc, type, key, nullptr, fp)); }
  // A value-table field by its name; a value with no row as the row-0 name.
  template <typename T>
  void name(const char* key, NameSpan<T> table, T value) const {
    // The fallback reads rows[0], so each table written from needs at least one row.
    const char* text = lookup_value(table, value);
    if (text == nullptr) {
      log_me("%s: %s value %d has no name: written as %s", t.logName, key, static_cast<int>(value), table.rows[0].name);
      text = table.rows[0].name;
    }
    this->text(key, text);
  }
};

void write_transfer(const Writer& w, const braskParams& p) {
  // The array is opened and closed in both cases: a message without data carries an array of one
  // empty text, which read_transfer takes as no block.
  w.plain(JSON_TYPE_ARRAY, "transferData");
  char* encoded = nullptr;
  if (p.pu8TransferData != nullptr && p.nTransferSize > 0) encoded = BASE64_pcEncode(p.pu8TransferData, p.nTransferSize);
  if (encoded == nullptr) {
    w.text(nullptr, "");
  } else {
    const size_t length = std::strlen(encoded);
    char piece[BRASK_TRANSFER_PIECE + 1];
    // The last piece takes what remains: with a piece size of P, a text of 2P + 5 characters goes
    // out as P, P and 5. On the receiving side read_transfer joins at most 1024 characters, which
    // is 768 bytes before the base64 encoding.
    for (size_t at = 0; at < length; at += BRASK_TRANSFER_PIECE) {
      const size_t n = length - at < static_cast<size_t>(BRASK_TRANSFER_PIECE) ? length - at : BRASK_TRANSFER_PIECE;
      std::memcpy(piece, encoded + at, n);
      piece[n] = '\0';
      w.text(nullptr, piece);
    }
    // Only the encoded copy is freed here. The block itself stays with the message until
    // release_message.
    H_MEMORY_vFree(encoded);
  }
  w.plain(JSON_TYPE_ARRAY_END, nullptr);
}

void write_params(const Writer& w, const braskParams& p) {
  const Tables& t = w.t;
  // Bits outside t.written are dropped silently, so one struct can serve versions that write
  // different fields. The order of the lines below is the order in the text, whatever the mask.
  // The keys are literals here while the parser matches those in t.params, so a renamed key has to
  // change in both places.
  const braskParamMask m = p.eBraskParamMask & t.written;
  auto has = [m](braskParamMask bit) { return (m & bit) != 0; };
  if (has(braskParamMaskEnable)) w.boolean("enable", p.bEnable);
  if (has(braskParamMaskLeftDepth)) w.integer("leftDepth", p.nLeftDepth);
  if (has(braskParamMaskRightDepth)) w.integer("rightDepth", p.nRightDepth);
  if (has(braskParamMaskAccessoryPower)) w.name("accessoryPower", t.power, p.eAccessoryPower);
  if (has(braskParamMaskLeftAccessoryPower)) w.name("leftAccessoryPower", t.power, p.eLeftAccessoryPower);
  if (has(braskParamMaskRightAccessoryPower)) {
    w.name("rightAccessoryPower", t.power, p.eRightAccessoryPower);
  }
  if (has(braskParamMaskMode)) w.name("mode", t.mode, p.eMode);
  if (has(braskParamMaskTarget)) w.name("target", t.target, p.eTarget);
  if (has(braskParamMaskDesignation)) w.name("designation", t.designation, p.eDesignation);
  if (has(braskParamMaskLeftState)) w.name("leftState", t.state, p.eLeftState);
  if (has(braskParamMaskRightState)) w.name("rightState", t.state, p.eRightState);
  if (has(braskParamMaskLedType)) w.name("ledType", t.led, p.eLedType);
  if (has(braskParamMaskLedIntensity)) w.name("ledIntensity", t.intensity, p.eLedIntensity);
  if (has(braskParamMaskPanelIntensity)) w.name("panelIntensity", t.intensity, p.ePanelIntensity);
  if (has(braskParamMaskMacAddress)) w.text("macAddress", compose_mac(t, &p.tBdMacAddress));
  if (has(braskParamMaskPeerType)) w.name("peerType", t.peer, p.ePeerType);
  if (has(braskParamMaskDeviceName)) {
    // The field is copied whole and its last byte forced to zero, so a name that fills the array
    // without an ending zero loses one character instead of being read past its end.
    char text[sizeof p.cDeviceName];
    std::memcpy(text, p.cDeviceName, sizeof text);
    text[sizeof text - 1] = '\0';
    w.text("deviceName", text);
  }
  if (has(braskParamMaskVersion)) w.integer("version", p.nVersion);
  if (has(braskParamMaskNumBytes)) w.integer("numBytes", p.nNumBytes);
  if (has(braskParamMaskEncryptionKey)) w.integer("encryptionKey", p.nKey);
  if (has(braskParamMaskData)) w.integer64("data", static_cast<S64>(p.u64AuthData));
  if (has(braskParamMaskConnected)) w.boolean("connected", p.bConnected);
  if (has(braskParamMaskBattery)) w.integer("battery", p.nBattery);
  if (has(braskParamMaskSerialNumber)) {
    char text[sizeof p.cSerialNumber];
    std::memcpy(text, p.cSerialNumber, sizeof text);
    text[sizeof text - 1] = '\0';
    w.text("serialNumber", text);
  }
  if (has(braskParamMaskPairingEvent)) w.name("pairingEvent", t.pairing, p.ePairingEvent);
  if (has(braskParamMaskPort)) w.integer("port", p.nPort);
  if (has(braskParamMaskSpeed)) w.name("speed", t.speed, p.eSpeed);
  if (has(braskParamMaskMediumSpeed)) w.integer("mediumSpeed", p.nMediumSpeed);
  if (has(braskParamMaskLowSpeed)) w.integer("lowSpeed", p.nLowSpeed);
  if (has(braskParamMaskHighSpeed)) w.integer("highSpeed", p.nHighSpeed);
  if (has(braskParamMaskDeploySensitivity)) w.integer("deploySensitivity", p.nDeploySensitivity);
  if (has(braskParamMaskDeploySensitivityRight)) w.integer("deploySensitivityRight", p.nDeploySensitivityRight);
  if (has(braskParamMaskStowSensitivity)) w.integer("stowSensitivity", p.nStowSensitivity);
  if (has(braskParamMaskStowSensitivityRight)) w.integer("stowSensitivityRight", p.nStowSensitivityRight);
  if (has(braskParamMaskActiveAnchoring)) w.name("activeAnchoring", t.activeAnchoring, p.eActiveAnchoring);
  if (has(braskParamMaskLogCount)) w.integer("logCount", p.nLogCount);
  if (has(braskParamMaskLogIndex)) w.integer("logIndex", p.nLogIndex);
  if (has(braskParamMaskTransferData)) write_transfer(w, p);
  if (has(braskParamMaskFcid)) {
    // The lowest byte is the first character: 0x44434241 gives the bytes 41, 42, 43 and 44 in hex,
    // the text "ABCD".
    const char text[5] = {static_cast<char>(p.fcid & 0xFF), static_cast<char>((p.fcid >> 8) & 0xFF),
                          static_cast<char>((p.fcid >> 16) & 0xFF), static_cast<char>((p.fcid >> 24) & 0xFF), '\0'};
    w.text("fcid", text);
  }
  if (has(braskParamMaskValue)) w.integer("value", p.nValue);
  if (has(braskParamMaskHeld)) w.boolean("held", p.bHeld);
}

}  // namespace


braskParamMask param_bit(const Tables& t, const char* name) {
  // 0 doubles as the answer for an unknown name, so no row may have an empty mask. parse_params
  // refuses the message on it.
  if (name == nullptr) return 0;
  for (int i = 0; i < t.paramCount; ++i) {
    if (std::strcmp(t.params[i].pParamName, name) == 0) return t.params[i].eBraskParamMask;
  }
  return 0;
}

// The mask is compared as a whole, so several bits together give null unless a row holds that very
// combination.
const char* param_name(const Tables& t, braskParamMask bit) {
  for (int i = 0; i < t.paramCount; ++i) {
    if (t.params[i].eBraskParamMask == bit) return t.params[i].pParamName;
  }
  return nullptr;
}

// Writes into the buffer named by t.macText, so the next call with the same tables overwrites the
// text: use it or copy it before then. Six pairs and five colons make 17 characters, 18 with the
// ending zero, within the 20 allowed. BD_ADDR5 comes first: 0x0A there and 0x30 in BD_ADDR0 give a
// text that starts with 0A and ends with 30.
const char* compose_mac(const Tables& t, const BD_ADDR_t* a) {
  std::snprintf(t.macText, 20, "%02X:%02X:%02X:%02X:%02X:%02X", a->BD_ADDR5, a->BD_ADDR4, a->BD_ADDR3, a->BD_ADDR2,
                a->BD_ADDR1, a->BD_ADDR0);
  return t.macText;
}

// Takes the keys in whatever order they come and gathers a bit for each accepted one, for parse to
// compare with the set its type needs. The fields are reset first and filled as they are read, so
// after a refusal those already read remain. *params points into the tree of jo and is valid only
// until that tree is released.
int parse_header(const Tables& t, JSON_decoder jo, braskMessage* m, JSON_decoder* params) {
  m->eBraskHeaderMask = braskHeaderMaskUnknown;
  m->u32ApiVer = 0;
  m->u32MsgId = 0;
  m->eMsgType = braskMsgUnknown;
  m->eBraskMethod = braskMethodUnknown;
  m->eBraskResult = braskResultInvalidHeader;
  *params = nullptr;
  U32 mask = 0;
  const int count = JSON_util_get_child_count(jo);
  for (int i = 0; i < count; ++i) {
    JSON_decoder v = JSON_util_get_child(jo, i);
    if (v == nullptr) continue;
    const braskHeaderMask bit = header_bit(t, JSON_util_get_key(v));
    switch (bit) {
      case braskHeaderMaskApiVer: {
        if (!is_int(v)) return -1;
        const S64 version = JSON_util_get_int64(v);
        m->u32ApiVer = static_cast<U32>(version);
        // The range is tested on the 64-bit number, since 4294967297 would become 1 as a U32 and
        // could pass. The field is stored before the test, so it is filled even when the version
        // is refused.
        if (version < t.apiVerMin || version > t.apiVerMax) return -1;
        break;
      }
      case braskHeaderMaskMsgId:
        if (!is_int(v)) return -1;
        m->u32MsgId = static_cast<U32>(JSON_util_get_int(v));
        break;
      case braskHeaderMaskMsgType:
        if (!is_string(v)) return -1;
        m->eMsgType = lookup_name(t.msg, JSON_util_get_string(v));
        if (m->eMsgType == braskMsgUnknown) return -1;
        break;
      case braskHeaderMaskMethod:
        if (!is_string(v)) return -1;
        m->eBraskMethod = lookup_name(t.method, JSON_util_get_string(v));
        if (m->eBraskMethod == braskMethodUnknown) return -1;
        break;
      case braskHeaderMaskResult:
        if (!is_string(v)) return -1;
        m->eBraskResult = lookup_name(t.result, JSON_util_get_string(v));
        if (m->eBraskResult == braskResultUnknown) return -1;
        break;
      case braskHeaderMaskInput:
      case braskHeaderMaskOutput:
      case braskHeaderMaskNotify: {
        const JSON_type_t type = JSON_util_get_type(v);
        // The three body keys share one pointer, and an explicit null means no parameters. Two
        // body keys in one message set two bits, which parse then compares with the set for the
        // message type.
        if (type == JSON_TYPE_OBJECT) {
          *params = v;
        } else if (type == JSON_TYPE_NULL) {
          *params = nullptr;
        } else {
          return -1;
        }
        break;
      }
      default:
        return -1;
    }
    // Reached only once the value was accepted, so a set bit stands for a valid field. A repeated
    // key sets the same bit again and its last value stands.
    mask |= bit;
    m->eBraskHeaderMask = static_cast<braskHeaderMask>(mask);
  }
  return 0;
}

// Resets the struct, reads the members one by one and then requires that the parameters present
// are exactly those listed for the method and type. The reset matters because read_param writes
// only the fields that came: without it, values of an earlier message would show through.
int parse_params(const Tables& t, JSON_decoder params, braskMethod eMethod, braskMsgType eType, braskParams* p,
                 const braskAddress* src) {
  p->eBraskParamMask = 0;
  p->eAccessoryPower = p->eLeftAccessoryPower = p->eRightAccessoryPower = braskPowerUnknown;
  p->eMode = braskModeUnknown;
  p->eTarget = braskTargetUnknown;
  p->eDesignation = braskDesignationUnknown;
  p->eLeftState = p->eRightState = braskStateUnknown;
  p->eLedType = braskLedUnknown;
  p->eLedIntensity = p->ePanelIntensity = braskIntensityUnknown;
  p->eSpeed = braskSpeedUnknown;
  p->eActiveAnchoring = braskActiveAnchoringUnknown;
  p->ePeerType = braskPeerTypeUnknown;
  p->ePairingEvent = braskPairingEventUnknown;
  p->nLeftDepth = p->nRightDepth = p->nNumBytes = p->nVersion = p->nBattery = p->nPort = p->nKey = 0;
  p->nMediumSpeed = p->nLowSpeed = p->nHighSpeed = 0;
  p->nDeploySensitivity = p->nDeploySensitivityRight = p->nStowSensitivity = p->nStowSensitivityRight = 0;
  p->nLogCount = p->nLogIndex = p->nValue = 0;
  p->u64AuthData = 0;
  p->eNotificationMask = braskNotificationMaskNone;
  p->fcid = 0;
  p->nTransferSize = 0;
  // The pointer is overwritten, not freed: a message that is used again must go through
  // release_message first, or its block is lost and the count of held blocks stays up.
  p->pu8TransferData = nullptr;
  p->bEnable = p->bConnected = p->bHeld = FALSE;
  p->cDeviceName[0] = '\0';
  p->cSerialNumber[0] = '\0';
  p->tBdMacAddress = BD_ADDR_t{};

  const int count = JSON_util_get_child_count(params);
  for (int i = 0; i < count; ++i) {
    JSON_decoder v = JSON_util_get_child(params, i);
    if (v == nullptr) continue;
    const braskParamMask bit = param_bit(t, JSON_util_get_key(v));
    if (bit == 0) return -1;
    if (!read_param(t, bit, v, p, src)) return -1;
    // Set as soon as the value is read, so an accepted transferData has its bit even if a later
    // parameter is refused. Neither this function nor parse frees the block then; release_message
    // finds it by that bit.
    p->eBraskParamMask |= bit;
  }
  // Both values index t.expected, so one outside the table has to be refused before the lookup.
  if (eMethod < 0 || eMethod >= braskMethodCount || eType < 0 || eType >= braskMsgCount) return -1;
  // The match is exact. Where enable and leftDepth are expected, a message with enable alone lacks
  // a bit and one that adds version has one too many, and both are refused. A pair marked as not
  // used takes no parameter object, not even an empty one.
  const braskParamMask expected = t.expected[eMethod][eType];
  if (expected == braskParamMaskNotUsed || p->eBraskParamMask != expected) return -1;
  return 0;
}

namespace {

U32 header_set_of(braskMsgType type) {
  switch (type) {
    case braskMsgCmd: return braskHeaderMaskCmd;
    case braskMsgRsp: return braskHeaderMaskRsp;
    case braskMsgNotify: return braskHeaderMaskNotification;
    case braskMsgNak: return braskHeaderMaskNak;
    // With all 32 bits set this equals no mask that the eight header keys can build, so a message
    // without a known type is refused.
    default: return ~0u;
  }
}

}  // namespace

// Takes one zero-ended text through the decoder, the header, the header set and the parameters,
// and returns 0 only if each step holds. The source is copied into the message first, so it is
// there even when the text is refused.
int parse(const Tables& t, braskAddress* src, const U8* text, braskMessage* m) {
  if (src == nullptr || text == nullptr || m == nullptr) return -1;
  m->sBraskAddress = *src;
  m->eBraskPeerType = braskPeerTypeBrask;
  JSON_decoder jo = new_JSON_decoder(reinterpret_cast<const char*>(text));
  if (jo == nullptr) return -1;
  int result = -1;
  JSON_decoder params = nullptr;
  // The order of the conditions matters: the mask and the type are complete only after
  // parse_header has returned 0.
  if (JSON_util_get_type(jo) == JSON_TYPE_OBJECT && JSON_util_get_child_count(jo) >= 4 &&
      parse_header(t, jo, m, &params) == 0 && static_cast<U32>(m->eBraskHeaderMask) == header_set_of(m->eMsgType)) {
    // A null body is accepted on the header alone; t.expected is consulted only for an object.
    result = params == nullptr ? 0 : parse_params(t, params, m->eBraskMethod, m->eMsgType, &m->sBraskParams, src);
  }
  // params points into this tree, so the tree is released only after parse_params has copied what
  // it needs.
  JSON_decoder_done(jo);
  return result;
}

int execute(const Tables& t, braskMessage* m) {
  if (m == nullptr) return -1;
  const int method = m->eBraskMethod;
  const int type = m->eMsgType;
  // The row limit belongs to the version's table set, the column limit is common to them. A cell
  // is called without a null test, so each one inside these limits must hold a handler, even for a
  // pair the version does not use. The handler's result is returned unchanged.
  if (method < 0 || method >= t.executeRows || type < 0 || type >= braskMsgCount) return -1;
  return t.execute[method][type](m);
}

// The encoder writes to a FILE, so the text is built in a file, read back into the caller's buffer
// and its length returned, or -1 on failure. The path is the same for each call, so two calls must
// not overlap.
int compose(const Tables& t, braskMessage* pBraskMsg, U8* pu8Buffer, int nBufferSize) {
  if (pBraskMsg == nullptr) return -1;
  const std::string path = path_map::map(BRASK_JSON_FILE);
  FILE* fp = std::fopen(path.c_str(), "w+");
  if (fp == nullptr) {
    log_me("%s: cannot open %s for writing", t.logName, path.c_str());
    return -1;
  }
  JSON_encoder jc = new_JSON_encoder(fp, JSON_TYPE_OBJECT);
  if (jc != nullptr) {
    const Writer w{t, jc, fp};
    const braskMessage& m = *pBraskMsg;
    w.integer("apiver", static_cast<int>(m.u32ApiVer));
    // The id is unsigned: written as its own value, never as a negative number.
    w.integer64("id", static_cast<S64>(m.u32MsgId));
    w.name("type", t.msg, m.eMsgType);
    w.name("method", t.method, m.eBraskMethod);
    const U32 header = m.eBraskHeaderMask;
    if ((header & braskHeaderMaskResult) != 0) w.name("result", t.result, m.eBraskResult);
    // At most one body is written: if several bits are set, input goes before output and output
    // before notify.
    if ((header & (braskHeaderMaskInput | braskHeaderMaskOutput | braskHeaderMaskNotify)) != 0) {
      const char* key = (header & braskHeaderMaskInput) != 0    ? "input"
                        : (header & braskHeaderMaskOutput) != 0 ? "output"
                                                                : "notify";
      // Tests the whole mask, before write_params applies t.written. If it holds only bits this
      // version does not write, the body is an empty object and not null.
      if (m.sBraskParams.eBraskParamMask == 0) {
        w.plain(JSON_TYPE_NULL, key);
      } else {
        w.plain(JSON_TYPE_OBJECT, key);
        write_params(w, m.sBraskParams);
        w.plain(JSON_TYPE_OBJECT_END, nullptr);
      }
    }
    JSON_encoder_done(jc, fp, JSON_TYPE_OBJECT);
  }
  // Closing pushes the buffered text out to the file; without it the length measured below could
  // fall short.
  std::fclose(fp);
  fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) {
    log_me("%s: cannot read back %s", t.logName, path.c_str());
    return -1;
  }
  std::fseek(fp, 0, SEEK_END);
  const long length = std::ftell(fp);
  std::fseek(fp, 0, SEEK_SET);
  int result = -1;
  // ftell gives -1 on failure, so this comes before the cast to size_t, where -1 would become a
  // huge count. A text of exactly nBufferSize bytes still fits, because no ending zero is added:
  // the caller must go by the returned length.
  if (length < 0) {
    log_me("%s: cannot size %s", t.logName, path.c_str());
  } else if (length > nBufferSize || (length > 0 && pu8Buffer == nullptr)) {
    log_me("%s: a text of %ld bytes does not fit the buffer of %d", t.logName, length, nBufferSize);
  } else if (length == 0 || std::fread(pu8Buffer, 1, static_cast<size_t>(length), fp) == static_cast<size_t>(length)) {
    result = static_cast<int>(length);
    if (t.reportSize) {
      std::printf("Wrote the file size: %d\n", result);
      std::fflush(stdout);
    }
  }
  std::fclose(fp);
  return result;
}

void release_message(braskMessage* m) {
  if (m == nullptr) return;
  braskParams* p = &m->sBraskParams;
  // The bit is tested before the pointer, so a message with an empty mask may have the pointer
  // unset. Clearing the bit before this call would leave the block held. The bit stays set
  // afterwards, but the pointer is null by then and another call does nothing.
  if ((p->eBraskParamMask & braskParamMaskTransferData) != 0) release_transfer(p);
}

S32 outstanding_transfers() { return s_nOutstandingTransferPackets; }

}  // namespace anchor_layer
