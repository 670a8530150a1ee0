// The downrigger protocol's message layer: building and sending, the
// registry of commands waiting for their answer, framing, parsing,
// executing and composing.
#include "accessory/u_bluetooth_json.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "accessory/u_json_decoder.h"
#include "accessory/u_json_encoder.h"
#include "runtime/l_utils.h"

// An entry is taken when a command has been sent and is emptied by its answer, by its time-out or
// by a reset. The sender, the response matching, the removal and the timer tick all walk this one
// table, and an all-zero address is the only mark of a free slot.
jsonCallbackEntry s_jsonMessageCallbackTable[JSON_CALLBACK_ENTRIES];
// Used up by each message populated with id 0, which includes a nak to a text whose id could not
// be read.
U32 s_u32NextMsgId = JSON_FIRST_MSG_ID;

namespace {

// Never null: the setter and the reset put the "not set" function here instead, so the sender
// calls it without a test.
jsonTxMessageCallback s_pfJsonTxMessageCallback = U_BLUETOOTH_JSON_nTxMessageCallbackNotSet;
void* s_pJsonTxMessageCallbackParam = nullptr;

// At most 16 characters and the zero.
void copy_text(char* dst, const char* src) {
  // The whole field is cleared first, so the text is terminated and no old bytes remain behind a
  // shorter one. Because of that order src must not lie inside dst. A text of 20 characters is cut
  // to its first 16.
  std::memset(dst, 0, JSON_TEXT_BYTES);
  if (src != nullptr) std::memcpy(dst, src, strnlen(src, JSON_TEXT_BYTES - 1));
}

BOOLEAN is_single_known_bit(U32 bit) {
  // bit & (bit - 1) removes the lowest set bit, so it is 0 only for a single bit: 0x08 & 0x07 is
  // 0, while 0x0C & 0x0B leaves 0x08.
  return (bit != 0 && (bit & (bit - 1)) == 0 && bit <= jsonParamMaskDepthPreset) ? TRUE : FALSE;
}

// Stores one (bit, value) pair; FALSE when the value's form does not fit the bit.
BOOLEAN store_param(jsonParams* p, const jsonParamValue& v) {
  const bool number = v.eForm == jsonParamValue::Number || v.eForm == jsonParamValue::Number64;
  if (!is_single_known_bit(v.u32Bit)) {
    // A bit that names no parameter is kept as it is.
    p->eParamMask |= v.u32Bit;
    return TRUE;
  }
  // The form is checked before anything is written, so a refused pair leaves both the record and
  // the mask as they were. A new parameter needs a case in this switch and in the next one, and
  // also in encode_params and parse_param.
  switch (v.u32Bit) {
    case jsonParamMaskEnable:
    case jsonParamMaskConnected:
    case jsonParamMaskVersion:
    case jsonParamMaskValue:
    case jsonParamMaskAuthKey:
    case jsonParamMaskNumBytes:
    case jsonParamMaskFcid:
    case jsonParamMaskDeviceId:
    case jsonParamMaskDepthPreset:
    case jsonParamMaskAuthData:
      if (!number) return FALSE;
      break;
    case jsonParamMaskAddress:
      if (v.eForm != jsonParamValue::Address) return FALSE;
      break;
    case jsonParamMaskName:
    case jsonParamMaskSerial:
      if (v.eForm != jsonParamValue::Text) return FALSE;
      break;
    case jsonParamMaskDbItemArray:
      if (v.eForm != jsonParamValue::DbItemArray || v.pDbItemArray == nullptr) return FALSE;
      break;
    default: break;
  }
  // Numbers arrive as signed 64-bit values and are narrowed to the field; for the two switches any
  // value other than 0 becomes TRUE.
  switch (v.u32Bit) {
    case jsonParamMaskEnable: p->bEnable = v.s64Number != 0 ? TRUE : FALSE; break;
    case jsonParamMaskConnected: p->bConnected = v.s64Number != 0 ? TRUE : FALSE; break;
    case jsonParamMaskVersion: p->nVersion = static_cast<S32>(v.s64Number); break;
    case jsonParamMaskValue: p->u32Value = static_cast<U32>(v.s64Number); break;
    case jsonParamMaskAuthKey: p->nAuthKey = static_cast<S32>(v.s64Number); break;
    case jsonParamMaskNumBytes: p->nNumBytes = static_cast<S32>(v.s64Number); break;
    case jsonParamMaskFcid: p->fcid = static_cast<FOURCHARID>(v.s64Number); break;
    case jsonParamMaskDeviceId: p->eDeviceId = static_cast<jsonDeviceId>(v.s64Number); break;
    case jsonParamMaskDepthPreset: p->eDepthPreset = static_cast<jsonDepthPreset>(v.s64Number); break;
    case jsonParamMaskAuthData: p->u64AuthData = static_cast<U64>(v.s64Number); break;
    case jsonParamMaskAddress: p->bdAddress = v.bdAddress; break;
    case jsonParamMaskName: copy_text(p->cName, v.pcText); break;
    case jsonParamMaskSerial: copy_text(p->cSerial, v.pcText); break;
    case jsonParamMaskDbItemArray: {
      p->sDbItemArray = *v.pDbItemArray;
      // The record holds 8 items; a size outside 0 to 8 is never believed.
      if (p->sDbItemArray.nSize < 0) p->sDbItemArray.nSize = 0;
      // Code that walks aDbItems up to nSize relies on this limit.
      if (p->sDbItemArray.nSize > JSON_DB_ITEMS) p->sDbItemArray.nSize = JSON_DB_ITEMS;
      break;
    }
    default: break;
  }
  // The bit is set last, so a known bit in the mask means that its field has been filled.
  p->eParamMask |= v.u32Bit;
  return TRUE;
}

// Calls an entry's callback with the data of its method; `data` null gives
// the empty forms (no record, no array, 0 bytes, version 0 and data 0).
S32 run_callback(jsonCallbackUnion cb, void* pParam, const BD_ADDR_t* addr, U32 id, jsonMsgType type,
                 jsonMethod method, jsonResultCode result, const jsonMessage* data) {
  // The method alone decides which member of the union is called. The pointer stored with a
  // request must therefore have the signature that belongs to its method; methods without a case
  // of their own use the plain result signature. The callers test for a null callback before they
  // come here.
  switch (method) {
    case jsonMethodNotifyDeviceInfo: {
      if (data == nullptr) return cb.pfDeviceInfoCallback(addr, id, type, method, result, nullptr, pParam);
      // The record lives on this stack frame, so a callback has to copy what it wants to keep
      // after it returns.
      jsonDeviceInfo info{};
      info.bdAddress = data->sParams.bdAddress;
      info.eDeviceId = data->sParams.eDeviceId;
      copy_text(info.cName, data->sParams.cName);
      copy_text(info.cSerial, data->sParams.cSerial);
      info.nVersion = data->sParams.nVersion;
      info.bConnected = data->sParams.bConnected;
      return cb.pfDeviceInfoCallback(addr, id, type, method, result, &info, pParam);
    }
    case jsonMethodNotifyDbItems:
      // The array handed over is the one inside the message, and is valid only as long as the
      // message is.
      return cb.pfDbItemArrayCallback(addr, id, type, method, result,
                                      data != nullptr ? &data->sParams.sDbItemArray : nullptr, pParam);
    case jsonMethodSoftwareUpdate:
      return cb.pfSoftwareUpdateCallback(addr, id, type, method, result,
                                         data != nullptr ? data->sParams.nNumBytes : 0, pParam);
    case jsonMethodAuthChallenge:
      return cb.pfAuthChallengeCallback(addr, id, type, method, result, data != nullptr ? data->sParams.nVersion : 0,
                                        data != nullptr ? data->sParams.u64AuthData : 0, pParam);
    default: return cb.pfResultCallback(addr, id, type, method, result, pParam);
  }
}

// ---- Composing ----

void encode(JSON_encoder jc, JSON_type_t type, const char* name, const void* value, FILE* fp) {
  // A failed element is logged and not reported to the caller: composing goes on with the next
  // one.
  const int rc = JSON_encode(jc, type, name, value, fp);
  if (rc != 0) log_me("JSON encoded error: %d", rc);
}

// The value's name; "unknown" for -1, and after a line for a value in no row.
const char* name_or_unknown(const char* name, int value, const char* what) {
  if (value == -1) return "unknown";
  if (name == nullptr) {
    log_me("Composed unknown %s: %d", what, value);
    return "unknown";
  }
  return name;
}

void encode_fcid(JSON_encoder jc, const char* key, FOURCHARID fcid, FILE* fp) {
  char text[5];
  // The lowest byte is the first character: 0x44434241 gives 0x41, 0x42, 0x43, 0x44, which is
  // "ABCD". A zero byte ends the text early.
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((fcid >> (8 * i)) & 0xFF);
  text[4] = '\0';
  encode(jc, JSON_TYPE_STRING, key, text, fp);
}

void encode_device_id(JSON_encoder jc, jsonDeviceId id, FILE* fp) {
  encode(jc, JSON_TYPE_STRING, "deviceId",
         name_or_unknown(U_BLUETOOTH_JSON_pcComposeDeviceId(id), id, "device id"), fp);
}

void encode_params(JSON_encoder jc, const jsonParams& p, FILE* fp) {
  // Only fields whose bit is set are written, in the fixed order of the tests below and not in the
  // order they were stored. A bit without a test here produces no output.
  const U32 m = p.eParamMask;
  if (m & jsonParamMaskDeviceId) encode_device_id(jc, p.eDeviceId, fp);
  if (m & jsonParamMaskAddress) {
    // Six pairs of digits, five colons and the terminating zero make 18 bytes. BD_ADDR5 goes
    // first, in the order parse_address reads.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", p.bdAddress.BD_ADDR5, p.bdAddress.BD_ADDR4,
                  p.bdAddress.BD_ADDR3, p.bdAddress.BD_ADDR2, p.bdAddress.BD_ADDR1, p.bdAddress.BD_ADDR0);
    encode(jc, JSON_TYPE_STRING, "address", text, fp);
  }
  if (m & jsonParamMaskName) {
    // The local copy guarantees a terminated text even when the field in the record is filled to
    // its last byte.
    char text[JSON_TEXT_BYTES];
    copy_text(text, p.cName);
    encode(jc, JSON_TYPE_STRING, "name", text, fp);
  }
  if (m & jsonParamMaskSerial) {
    char text[JSON_TEXT_BYTES];
    copy_text(text, p.cSerial);
    encode(jc, JSON_TYPE_STRING, "serial", text, fp);
  }
  if (m & jsonParamMaskVersion) encode(jc, JSON_TYPE_INT, "version", &p.nVersion, fp);
  if (m & jsonParamMaskConnected) {
    // A boolean's value is carried by its JSON type, so there is no value to point at.
    encode(jc, p.bConnected ? JSON_TYPE_BOOLEAN_TRUE : JSON_TYPE_BOOLEAN_FALSE, "connected", nullptr, fp);
  }
  if (m & jsonParamMaskFcid) encode_fcid(jc, "fcid", p.fcid, fp);
  if (m & jsonParamMaskValue) {
    // The encoder takes a signed int, so a value above 0x7FFFFFFF is written as a negative number;
    // the cast to U32 in the parser restores the same bits.
    const int value = static_cast<int>(p.u32Value);
    encode(jc, JSON_TYPE_INT, "value", &value, fp);
  }
  if (m & jsonParamMaskNumBytes) encode(jc, JSON_TYPE_INT, "numBytes", &p.nNumBytes, fp);
  if (m & jsonParamMaskAuthKey) encode(jc, JSON_TYPE_INT, "authKey", &p.nAuthKey, fp);
  if (m & jsonParamMaskAuthData) {
    // The same goes for 64 bits: the upper half of the range is written as negative numbers and
    // cast back when parsed.
    const S64 data = static_cast<S64>(p.u64AuthData);
    encode(jc, JSON_TYPE_INT64, "authData", &data, fp);
  }
  if (m & jsonParamMaskEnable) {
    encode(jc, p.bEnable ? JSON_TYPE_BOOLEAN_TRUE : JSON_TYPE_BOOLEAN_FALSE, "enable", nullptr, fp);
  }
  if (m & jsonParamMaskDbItemArray) {
    encode(jc, JSON_TYPE_ARRAY, "dbItemArray", nullptr, fp);
    int n = p.sDbItemArray.nSize;
    // The size is limited again because a message may have been filled without store_param.
    if (n < 0) n = 0;
    if (n > JSON_DB_ITEMS) n = JSON_DB_ITEMS;
    for (int i = 0; i < n; ++i) {
      const jsonDbItem& item = p.sDbItemArray.aDbItems[i];
      // Elements of an array carry no key, hence the null name. Each object opened here has to be
      // closed before the next one starts.
      encode(jc, JSON_TYPE_OBJECT, nullptr, nullptr, fp);
      encode_device_id(jc, item.eDeviceId, fp);
      encode_fcid(jc, "fcid", item.fcid, fp);
      const int value = static_cast<int>(item.u32Value);
      encode(jc, JSON_TYPE_INT, "value", &value, fp);
      encode(jc, JSON_TYPE_OBJECT_END, nullptr, nullptr, fp);
    }
    encode(jc, JSON_TYPE_ARRAY_END, nullptr, nullptr, fp);
  }
  if (m & jsonParamMaskDepthPreset) {
    encode(jc, JSON_TYPE_STRING, "depthPreset",
           name_or_unknown(U_BLUETOOTH_JSON_pcComposeDepthPreset(p.eDepthPreset), p.eDepthPreset, "depth preset"),
           fp);
  }
}

// ---- Parsing ----

enum class Step { Ok, Refused };

BOOLEAN is_int(JSON_decoder node) { return JSON_util_get_type(node) == JSON_TYPE_INT ? TRUE : FALSE; }
BOOLEAN is_string(JSON_decoder node) { return JSON_util_get_type(node) == JSON_TYPE_STRING ? TRUE : FALSE; }

// A device-id name other than "unknown"; logs a name in no row.
BOOLEAN parse_device_id(JSON_decoder node, jsonDeviceId* out) {
  if (!is_string(node)) return FALSE;
  const char* text = JSON_util_get_string(node);
  jsonDeviceId id = jsonDeviceIdUnknown;
  if (!U_BLUETOOTH_JSON_bParseDeviceId(text, &id)) {
    log_me("Parsed unknown device id: %s", text);
    return FALSE;
  }
  // The name "unknown" has a row and is found, but it is no usable device, so it is refused like a
  // name without a row. The output is written only after this test.
  if (id == jsonDeviceIdUnknown) return FALSE;
  *out = id;
  return TRUE;
}

// Exactly four characters, through the item-id maker character by character.
BOOLEAN parse_fcid(JSON_decoder node, FOURCHARID* out) {
  if (!is_string(node)) return FALSE;
  const char* text = JSON_util_get_string(node);
  // The length is tested before the four characters are indexed; it counts bytes, so a character
  // encoded in several bytes counts more than once.
  if (std::strlen(text) != 4) return FALSE;
  *out = MAKE_FOURCHARID(text[0], text[1], text[2], text[3]);
  return TRUE;
}

// The terminating zero gives -1 like any other non-digit, which is what stops the digit loop of
// parse_address at the end of the text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Six hexadecimal numbers, each followed by one separator of any kind; the
// first is BD_ADDR5. A number without digits or above FF is refused as well:
// it would be stored as another byte than the peer meant.
BOOLEAN parse_address(const char* text, BD_ADDR_t* out) {
  // The bytes are collected here first, so the caller's address is untouched when the text is
  // refused.
  U8 bytes[6] = {};
  const char* p = text;
  for (int i = 0; i < 6; ++i) {
    if (*p == '\0') return FALSE;
    unsigned value = 0;
    int digits = 0;
    int d;
    // One digit is enough and leading zeros are allowed. "1A" gives 1, then 1 * 16 + 10 = 26.
    // "100" gives 1, 16, 256 and is refused; testing inside the loop also keeps a long run of
    // digits from overflowing the value.
    while ((d = hex_digit(*p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(d);
      if (value > 0xFF) return FALSE;
      ++digits;
      ++p;
    }
    if (digits == 0) return FALSE;
    bytes[i] = static_cast<U8>(value);
    // One character is skipped after each of the first five numbers without being compared to a
    // colon. Two separators in a row fail, because the next number then has no digits.
    if (i < 5) {
      if (*p == '\0') return FALSE;
      ++p;
    }
  }
  out->BD_ADDR5 = bytes[0];
  out->BD_ADDR4 = bytes[1];
  out->BD_ADDR3 = bytes[2];
  out->BD_ADDR2 = bytes[3];
  out->BD_ADDR1 = bytes[4];
  out->BD_ADDR0 = bytes[5];
  return TRUE;
}

// One element of "dbItemArray": an object with deviceId, fcid and value.
BOOLEAN parse_db_item(JSON_decoder element, jsonDbItem* item) {
  if (JSON_util_get_type(element) != JSON_TYPE_OBJECT) return FALSE;
  U32 mask = 0;
  for (int k = 0; k < JSON_util_get_child_count(element); ++k) {
    JSON_decoder member = JSON_util_get_child(element, k);
    const char* key = JSON_util_get_key(member);
    // The items use the same key names and bits as "params", so a key can be known and still not
    // belong in an item; the switch refuses it in its default case.
    U32 bit = 0;
    if (!U_BLUETOOTH_JSON_bParseParam(key, &bit)) {
      log_me("Parsed unknown param: %s", key != nullptr ? key : "null");
      return FALSE;
    }
    switch (bit) {
      case jsonParamMaskDeviceId:
        if (!parse_device_id(member, &item->eDeviceId)) return FALSE;
        break;
      case jsonParamMaskFcid:
        if (!parse_fcid(member, &item->fcid)) return FALSE;
        break;
      case jsonParamMaskValue:
        if (!is_int(member)) return FALSE;
        item->u32Value = static_cast<U32>(JSON_util_get_int(member));
        break;
      default: return FALSE;
    }
    mask |= bit;
  }
  // Equality demands that every bit of the element mask was seen, so an item lacking one of its
  // members is refused. A repeated key sets the same bit again and its last value stays.
  return mask == static_cast<U32>(jsonParamMaskDbItemArrayElement) ? TRUE : FALSE;
}

BOOLEAN parse_db_item_array(JSON_decoder node, jsonDbItemArray* out) {
  if (JSON_util_get_type(node) != JSON_TYPE_ARRAY) return FALSE;
  const int count = JSON_util_get_child_count(node);
  // This test is what keeps the index in the loop below inside the fixed array. An empty array
  // passes and gives size 0.
  if (count > JSON_DB_ITEMS) {
    log_me("Parsed dbItemArray of %d items (at most %d)", count, JSON_DB_ITEMS);
    return FALSE;
  }
  // Built in a local record, so one bad item refuses the whole array without leaving a half-filled
  // one in the message.
  jsonDbItemArray array{};
  for (int i = 0; i < count; ++i) {
    jsonDbItem item{};
    if (!parse_db_item(JSON_util_get_child(node, i), &item)) return FALSE;
    array.aDbItems[array.nSize++] = item;
  }
  *out = array;
  return TRUE;
}

// One member of "params"; FALSE refuses the message.
BOOLEAN parse_param(JSON_decoder member, S32 expected, jsonParams* p) {
  const char* key = JSON_util_get_key(member);
  U32 bit = 0;
  if (!U_BLUETOOTH_JSON_bParseParam(key, &bit)) {
    log_me("Parsed unknown param: %s", key != nullptr ? key : "null");
    return FALSE;
  }
  // A known parameter that this method and message type do not expect refuses the message; it is
  // not skipped.
  if (bit == 0 || (static_cast<U32>(expected) & bit) == 0) return FALSE;
  const JSON_type_t type = JSON_util_get_type(member);
  switch (bit) {
    case jsonParamMaskEnable:
    case jsonParamMaskConnected: {
      // True and false are two separate JSON types, so the type is the value; a number such as 1
      // is not accepted in its place.
      if (type != JSON_TYPE_BOOLEAN_TRUE && type != JSON_TYPE_BOOLEAN_FALSE) return FALSE;
      const BOOLEAN value = type == JSON_TYPE_BOOLEAN_TRUE ? TRUE : FALSE;
      (bit == jsonParamMaskEnable ? p->bEnable : p->bConnected) = value;
      break;
    }
    case jsonParamMaskVersion:
      if (!is_int(member)) return FALSE;
      p->nVersion = JSON_util_get_int(member);
      break;
    case jsonParamMaskValue:
      if (!is_int(member)) return FALSE;
      p->u32Value = static_cast<U32>(JSON_util_get_int(member));
      break;
    case jsonParamMaskAuthKey:
      if (!is_int(member)) return FALSE;
      p->nAuthKey = JSON_util_get_int(member);
      break;
    case jsonParamMaskNumBytes:
      if (!is_int(member)) return FALSE;
      p->nNumBytes = JSON_util_get_int(member);
      break;
    case jsonParamMaskAuthData:
      // The type test is the one used for 32-bit numbers, and only the reader differs. A negative
      // number becomes the U64 with the same bits.
      if (!is_int(member)) return FALSE;
      p->u64AuthData = static_cast<U64>(JSON_util_get_int64(member));
      break;
    case jsonParamMaskFcid:
      if (!parse_fcid(member, &p->fcid)) return FALSE;
      break;
    case jsonParamMaskDeviceId:
      if (!parse_device_id(member, &p->eDeviceId)) return FALSE;
      break;
    case jsonParamMaskDepthPreset: {
      if (!is_string(member)) return FALSE;
      const char* text = JSON_util_get_string(member);
      jsonDepthPreset preset = jsonDepthPresetUnknown;
      if (!U_BLUETOOTH_JSON_bParseDepthPreset(text, &preset)) {
        log_me("Parsed unknown depth preset: %s", text);
        return FALSE;
      }
      if (preset == jsonDepthPresetUnknown) return FALSE;
      p->eDepthPreset = preset;
      break;
    }
    case jsonParamMaskName:
    case jsonParamMaskSerial: {
      if (!is_string(member)) return FALSE;
      const char* text = JSON_util_get_string(member);
      // A received text that is too long is refused, while store_param cuts one: 16 characters
      // pass here and 17 do not.
      if (std::strlen(text) > JSON_TEXT_BYTES - 1) return FALSE;
      copy_text(bit == jsonParamMaskName ? p->cName : p->cSerial, text);
      break;
    }
    case jsonParamMaskAddress: {
      // A value that is not a string is replaced by an empty text, which parse_address refuses, so
      // both errors take the same path below.
      const char* text = is_string(member) ? JSON_util_get_string(member) : "";
      if (!parse_address(text, &p->bdAddress)) {
        // parse_address leaves its output alone on failure, so an address stored by an earlier
        // member with the same key is cleared here.
        p->bdAddress = BD_ADDR_t{};
        log_me("Parsed invalid MAC address: %s", text);
        return FALSE;
      }
      break;
    }
    case jsonParamMaskDbItemArray:
      if (!parse_db_item_array(member, &p->sDbItemArray)) return FALSE;
      break;
    default: return FALSE;
  }
  // Set only after the value was accepted. The final comparison in nParseMessage depends on it to
  // notice parameters that did not come.
  p->eParamMask |= bit;
  return TRUE;
}

// One member of the root; FALSE refuses the message. `params` keeps a
// parameters object for later.
BOOLEAN parse_header(JSON_decoder member, jsonMessage* m, JSON_decoder* params) {
  const char* key = JSON_util_get_key(member);
  U32 bit = 0;
  if (!U_BLUETOOTH_JSON_bParseHeader(key, &bit)) {
    log_me("Parsed unknown header: %s", key != nullptr ? key : "null");
    log_me("Failed to Parse Header");
    return FALSE;
  }
  const JSON_type_t type = JSON_util_get_type(member);
  // Each case returns TRUE when its member is good; a break means refusal and leads to the shared
  // log line at the end. Header bits are set only on the good path.
  switch (bit) {
    case jsonHeaderMaskApiVer:
      if (type != JSON_TYPE_INT) break;
      m->u32ApiVer = static_cast<U32>(JSON_util_get_int(member));
      // The comparison uses the 64-bit value, so a number that matches the version only in its
      // lower 32 bits is refused.
      if (JSON_util_get_int64(member) != static_cast<S64>(JSON_API_VERSION)) break;
      m->eHeaderMask |= bit;
      return TRUE;
    case jsonHeaderMaskId:
      if (type != JSON_TYPE_INT) break;
      m->u32MsgId = static_cast<U32>(JSON_util_get_int(member));
      m->eHeaderMask |= bit;
      return TRUE;
    case jsonHeaderMaskType: {
      if (type != JSON_TYPE_STRING) break;
      const char* text = JSON_util_get_string(member);
      jsonMsgType value = jsonMsgUnknown;
      if (!U_BLUETOOTH_JSON_bParseMsgType(text, &value)) {
        log_me("Parsed unknown msg type: %s", text);
        break;
      }
      if (value == jsonMsgUnknown) break;
      m->eMsgType = value;
      m->eHeaderMask |= bit;
      return TRUE;
    }
    case jsonHeaderMaskMethod: {
      if (type != JSON_TYPE_STRING) break;
      const char* text = JSON_util_get_string(member);
      jsonMethod value = jsonMethodUnknown;
      if (!U_BLUETOOTH_JSON_bParseMethod(text, &value)) log_me("Parsed unknown method: %s", text);
      m->eMethod = value;
      // A nak may name a method that is not known here, since there is nothing to execute for it.
      // The test looks at the type read so far, so in such a nak "type" has to stand before
      // "method".
      if (value == jsonMethodUnknown && m->eMsgType != jsonMsgNak) break;
      m->eHeaderMask |= bit;
      return TRUE;
    }
    case jsonHeaderMaskResult: {
      if (type != JSON_TYPE_STRING) break;
      const char* text = JSON_util_get_string(member);
      jsonResultCode value = jsonResultUnknown;
      if (!U_BLUETOOTH_JSON_bParseResultCode(text, &value)) {
        log_me("Parsed unknown result code: %s", text);
        break;
      }
      if (value == jsonResultUnknown) break;
      m->eResult = value;
      m->eHeaderMask |= bit;
      return TRUE;
    }
    case jsonHeaderMaskParams:
      // The object is only remembered here, because checking it needs the type and the method,
      // which may follow later in the text. A null value counts as present but empty, so the
      // header bit is set for it too.
      if (type == JSON_TYPE_OBJECT) {
        *params = member;
      } else if (type == JSON_TYPE_NULL) {
        *params = nullptr;
      } else {
        break;
      }
      m->eHeaderMask |= bit;
      return TRUE;
    default: break;
  }
  log_me("Failed to Parse Header");
  return FALSE;
}

// The refusal path: the tree released, the text logged, a nak to the source.
S32 refuse(JSON_decoder tree, const char* text, const BD_ADDR_t* src, const jsonMessage* m) {
  // The tree can go first: the text logged next is the received buffer, not part of the tree.
  if (tree != nullptr) JSON_decoder_done(tree);
  log_me("Received = %s", text != nullptr ? text : "");
  // The nak repeats the peer's id only if it was read. Otherwise 0 makes nPopulateMessage's
  // counter supply a fresh one.
  const U32 id = (m->eHeaderMask & jsonHeaderMaskId) ? m->u32MsgId : 0;
  jsonMessage* nak =
      U_BLUETOOTH_JSON_pPopulateMessage(src, id, jsonMsgNak, m->eMethod, jsonResultOk, jsonNoCallback(), nullptr, {});
  // The sender frees the nak and also copes with null, should there have been no memory for it. A
  // nak is no command, so it takes no registry entry.
  U_BLUETOOTH_JSON_nSendMessage(nak, "U_BLUETOOTH_JSON_nParseMessage");
  return -1;
}

}  // namespace

void U_BLUETOOTH_JSON_vInitJsonMessage(jsonMessage* pMessage) {
  if (pMessage == nullptr) return;
  // Zeroing is not enough for the three enumerations: 0 is a valid index for the type and the
  // method, so they are set to their unknown values explicitly.
  std::memset(static_cast<void*>(pMessage), 0, sizeof *pMessage);
  pMessage->pfCallback.pfGenericCallback = nullptr;
  pMessage->pParam = nullptr;
  pMessage->eMsgType = jsonMsgUnknown;
  pMessage->eMethod = jsonMethodUnknown;
  pMessage->eResult = jsonResultUnknown;
}

jsonMessage* U_BLUETOOTH_JSON_pPopulateMessage(const BD_ADDR_t* pBdAddress, U32 u32MsgId, jsonMsgType eMsgType,
                                               jsonMethod eMethod, jsonResultCode eResult,
                                               jsonCallbackUnion pfCallback, void* pParam,
                                               std::initializer_list<jsonParamValue> params) {
  // The message belongs to the caller until it is handed to U_BLUETOOTH_JSON_nSendMessage, which
  // frees it.
  auto* m = static_cast<jsonMessage*>(std::malloc(sizeof(jsonMessage)));
  if (m == nullptr) {
    log_me("U_BLUETOOTH_JSON_pPopulateMessage: no memory for a message");
    return nullptr;
  }
  U_BLUETOOTH_JSON_vInitJsonMessage(m);
  if (pBdAddress != nullptr) m->bdAddress = *pBdAddress;
  m->u32ApiVer = JSON_API_VERSION;
  // The expected header bits of the type decide later whether "result" and "params" are composed.
  // A type outside the table gets no bits, and the range test keeps the index valid.
  m->eHeaderMask = (eMsgType >= 0 && eMsgType < jsonMsgCount) ? s_jsonExpectedHeaderMask[eMsgType] : 0;
  // Id 0 asks for a new number; an answer passes the id of the message it answers instead.
  m->u32MsgId = u32MsgId != 0 ? u32MsgId : s_u32NextMsgId++;
  m->eMsgType = eMsgType;
  m->eMethod = eMethod;
  m->eResult = eResult;
  m->pfCallback = pfCallback;
  m->pParam = pParam;
  for (const jsonParamValue& v : params) {
    // A pair with bit 0 ends the list early, and later pairs are ignored.
    if (v.u32Bit == 0) break;
    if (!store_param(&m->sParams, v)) {
      log_me("U_BLUETOOTH_JSON_pPopulateMessage: parameter 0x%08X given in the wrong form: left out", v.u32Bit);
    }
  }
  const S32 expected = eMethod == jsonMethodUnknown ? 0 : U_BLUETOOTH_JSON_nExpectedParamMask(eMethod, eMsgType);
  // A mismatch is only logged and the message is still returned, so a caller cannot tell from the
  // pointer that parameters are absent or surplus.
  if (static_cast<U32>(expected) != m->sParams.eParamMask) {
    log_me("%s: Expected parameter mismatch, expected = 0x%08X, populated = 0x%08X.",
           "U_BLUETOOTH_JSON_pPopulateMessage", static_cast<U32>(expected), m->sParams.eParamMask);
  }
  return m;
}

S32 U_BLUETOOTH_JSON_nSendMessage(jsonMessage* pMessage, const char* pcCaller) {
  // From here on the message belongs to this function: every path below frees it, so the caller
  // must not touch it after the call.
  if (pMessage == nullptr) {
    log_me("%s: Tried to send NULL message", pcCaller != nullptr ? pcCaller : "");
    return -1;
  }
  const bool command = pMessage->eMsgType == jsonMsgCommand;
  if (command && U_BLUETOOTH_JSON_bIsZeroAddress(&pMessage->bdAddress)) {
    // Its answer could never be matched: free slots carry the zero address.
    log_me("%s: a command without a destination address: not sent", pcCaller != nullptr ? pcCaller : "");
    std::free(pMessage);
    return -1;
  }
  // The transmit callback only borrows the message. It has to compose or copy it before returning
  // and must not free it.
  const S32 result = s_pfJsonTxMessageCallback(pMessage, s_pJsonTxMessageCallbackParam);
  // Only a command waits for an answer, and only when the transmit callback returned 0; after a
  // failure its result is passed on and no slot is taken.
  if (result == 0 && command) {
    jsonCallbackEntry* slot = nullptr;
    for (jsonCallbackEntry& e : s_jsonMessageCallbackTable) {
      if (U_BLUETOOTH_JSON_bIsZeroAddress(&e.bdAddress)) {
        slot = &e;
        break;
      }
    }
    // The message has already gone to the transmit callback at this point. The -1 tells the caller
    // that the answer will find no entry, so its callback will not run.
    if (slot == nullptr) {
      log_me("%s: no room to wait for the answer to msg id %u", pcCaller != nullptr ? pcCaller : "",
             pMessage->u32MsgId);
      std::free(pMessage);
      return -1;
    }
    // Storing the address, which was checked above to be non-zero, is what marks the slot as
    // taken.
    slot->bdAddress = pMessage->bdAddress;
    slot->u32MsgId = pMessage->u32MsgId;
    slot->eMethod = pMessage->eMethod;
    slot->pfCallback = pMessage->pfCallback;
    slot->pParam = pMessage->pParam;
    slot->u32TimeoutTicks = JSON_TIMEOUT_TICKS;
  }
  std::free(pMessage);
  return result;
}

S32 U_BLUETOOTH_JSON_nSetTxMessageCallback(jsonTxMessageCallback pfCallback, void* pParam) {
  s_pfJsonTxMessageCallback = pfCallback != nullptr ? pfCallback : U_BLUETOOTH_JSON_nTxMessageCallbackNotSet;
  s_pJsonTxMessageCallbackParam = pParam;
  return 0;
}

S32 U_BLUETOOTH_JSON_nTxMessageCallbackNotSet(jsonMessage*, void*) {
  log_me("Tx Message Callback Not Set");
  // Returning 0 counts as sent, so a command still takes a slot here, and its callback later
  // receives the time-out result.
  return 0;
}

BOOLEAN U_BLUETOOTH_JSON_bCompleteMessage(const U8* pu8Data, S32 nDataSize, S32* pnStartIndex, S32* pnMessageSize) {
  S32 start = 0;
  S32 size = 0;
  BOOLEAN complete = FALSE;
  if (pu8Data != nullptr && nDataSize > 0) {
    S32 first = -1;
    for (S32 i = 0; i < nDataSize; ++i) {
      if (pu8Data[i] == '{') {
        first = i;
        break;
      }
    }
    // The depth is 1 after the first brace, and the brace that closes it ends the object. In
    // xx{"a":{}}yy the object starts at index 2, the depth reaches 2 at index 7, and the closing
    // brace at index 9 gives size 9 - 2 + 1 = 8.
    if (first >= 0) {
      start = first;
      int depth = 0;
      for (S32 i = first; i < nDataSize; ++i) {
        if (pu8Data[i] == '{') {
          ++depth;
        } else if (pu8Data[i] == '}') {
          if (depth == 1) {
            size = i - first + 1;
            complete = TRUE;
            break;
          }
          --depth;
        }
      }
    }
  }
  // Without an opening brace both numbers are 0. When an object has begun but not ended, the start
  // is already its index while the size stays 0, so a caller can tell the two cases apart when the
  // brace is not the very first byte.
  if (pnStartIndex != nullptr) *pnStartIndex = start;
  if (pnMessageSize != nullptr) *pnMessageSize = size;
  return complete;
}

S32 U_BLUETOOTH_JSON_nParseMessage(const BD_ADDR_t* pSrcAddress, const U8* pu8Data, S32, jsonMessage* pMessage) {
  if (pMessage == nullptr) return -1;
  // Cleared before anything can fail, because refuse reads the header mask, the id and the method
  // of this message.
  U_BLUETOOTH_JSON_vInitJsonMessage(pMessage);
  if (pSrcAddress != nullptr) pMessage->bdAddress = *pSrcAddress;
  const char* text = reinterpret_cast<const char*>(pu8Data);
  // The decoder gets no length, and the size parameter is not used: the bytes must end with a
  // zero.
  JSON_decoder tree = text != nullptr ? new_JSON_decoder(text) : nullptr;
  if (tree == nullptr) {
    log_me("Failed to get decoder");
    return refuse(nullptr, text, pSrcAddress, pMessage);
  }
  if (JSON_util_get_type(tree) != JSON_TYPE_OBJECT) {
    log_me("Not JSON object");
    return refuse(tree, text, pSrcAddress, pMessage);
  }
  const int members = JSON_util_get_child_count(tree);
  // The composer writes at least apiver, id, type and method, so a shorter object cannot be a
  // message.
  if (members < 4) {
    log_me("Child count not at least 4");
    return refuse(tree, text, pSrcAddress, pMessage);
  }
  // This will point into the tree, so it may be used only until the tree is released.
  JSON_decoder params = nullptr;
  for (int i = 0; i < members; ++i) {
    if (!parse_header(JSON_util_get_child(tree, i), pMessage, &params)) {
      return refuse(tree, text, pSrcAddress, pMessage);
    }
  }
  const jsonMsgType type = pMessage->eMsgType;
  // The range is tested before the type indexes the table. The masks must be equal: a missing
  // member refuses the message, and so does one that this type does not carry, such as a result
  // where none is expected.
  if (type < 0 || type >= jsonMsgCount || pMessage->eHeaderMask != s_jsonExpectedHeaderMask[type]) {
    log_me("Failed to Parse Header");
    return refuse(tree, text, pSrcAddress, pMessage);
  }
  // Reached when the type has no "params" or when they were null. The message is accepted with an
  // empty parameter mask and is not compared with the expected one.
  if (params == nullptr) {
    JSON_decoder_done(tree);
    return 0;
  }
  const S32 expected = U_BLUETOOTH_JSON_nExpectedParamMask(pMessage->eMethod, type);
  if (expected == jsonParamMaskError) {
    log_me("Failed to Parse Params");
    return refuse(tree, text, pSrcAddress, pMessage);
  }
  for (int i = 0; i < JSON_util_get_child_count(params); ++i) {
    if (!parse_param(JSON_util_get_child(params, i), expected, &pMessage->sParams)) {
      log_me("Failed to Parse Params");
      return refuse(tree, text, pSrcAddress, pMessage);
    }
  }
  // Unexpected parameters were refused above, so a difference here means that some are missing.
  // That is logged but accepted, so code using the message must look at eParamMask before it
  // relies on a field.
  if (pMessage->sParams.eParamMask != static_cast<U32>(expected)) {
    log_me("Expected parameter mismatch: parsed = 0x%08X, expected = 0x%08X", pMessage->sParams.eParamMask,
           static_cast<U32>(expected));
  }
  JSON_decoder_done(tree);
  return 0;
}

S32 U_BLUETOOTH_JSON_nExecuteMessage(jsonMessage* pMessage) {
  if (pMessage == nullptr) return -1;
  // Tested before the range check below, so a nak with an unknown method ends here with 0 and is
  // not reported as an error.
  if (pMessage->eMethod == jsonMethodUnknown || pMessage->eMsgType == jsonMsgNak) {
    log_me("%s: msg id = %u", "U_BLUETOOTH_JSON_nHandleNak", pMessage->u32MsgId);
    return 0;
  }
  // The two values index the handler table directly, so each must lie inside its dimension.
  if (pMessage->eMethod < 0 || pMessage->eMethod >= jsonMethodCount || pMessage->eMsgType < 0 ||
      pMessage->eMsgType >= jsonMsgCount) {
    return -1;
  }
  return s_jsonExecuteMethod[pMessage->eMethod][pMessage->eMsgType](pMessage);
}

S32 U_BLUETOOTH_JSON_nComposeMessage(const jsonMessage* pMessage, U8* pu8Buffer, S32 nBufferSize) {
  if (pMessage == nullptr || pu8Buffer == nullptr || nBufferSize <= 0) return -1;
  char* text = nullptr;
  size_t length = 0;
  // The stream grows a heap buffer as needed. That buffer is released with free on each path after
  // this point, separately from closing the stream.
  FILE* fp = open_memstream(&text, &length);
  if (fp == nullptr) return -1;
  JSON_encoder jc = new_JSON_encoder(fp, JSON_TYPE_OBJECT);
  if (jc == nullptr) {
    std::fclose(fp);
    std::free(text);
    return 0;
  }
  const int apiver = static_cast<int>(pMessage->u32ApiVer);
  const int id = static_cast<int>(pMessage->u32MsgId);
  encode(jc, JSON_TYPE_INT, "apiver", &apiver, fp);
  encode(jc, JSON_TYPE_INT, "id", &id, fp);
  encode(jc, JSON_TYPE_STRING, "type",
         name_or_unknown(U_BLUETOOTH_JSON_pcComposeMsgType(pMessage->eMsgType), pMessage->eMsgType, "msg type"), fp);
  encode(jc, JSON_TYPE_STRING, "method",
         name_or_unknown(U_BLUETOOTH_JSON_pcComposeMethod(pMessage->eMethod), pMessage->eMethod, "method"), fp);
  if (pMessage->eHeaderMask & jsonHeaderMaskResult) {
    encode(jc, JSON_TYPE_STRING, "result",
           name_or_unknown(U_BLUETOOTH_JSON_pcComposeResultCode(pMessage->eResult), pMessage->eResult,
                           "result code"),
           fp);
  }
  if (pMessage->eHeaderMask & jsonHeaderMaskParams) {
    // An empty set is written as null, which parse_header accepts as present; the header bit thus
    // survives the trip.
    if (pMessage->sParams.eParamMask == 0) {
      encode(jc, JSON_TYPE_NULL, "params", nullptr, fp);
    } else {
      encode(jc, JSON_TYPE_OBJECT, "params", nullptr, fp);
      encode_params(jc, pMessage->sParams, fp);
      encode(jc, JSON_TYPE_OBJECT_END, nullptr, nullptr, fp);
    }
  }
  JSON_encoder_done(jc, fp, JSON_TYPE_OBJECT);
  // The text and its length are final only once the stream is closed, so this has to come before
  // they are read.
  std::fclose(fp);
  S32 result;
  // The extra byte is for the terminating zero: a buffer of 100 bytes takes a text of at most 99.
  // The length returned below does not count that zero.
  if (text == nullptr || length + 1 > static_cast<size_t>(nBufferSize)) {
    // A cut text would go out as a broken message: nothing is written.
    log_me("Composed text of %zu bytes does not fit %d bytes: not written", length, nBufferSize);
    result = -1;
  } else {
    std::memcpy(pu8Buffer, text, length);
    pu8Buffer[length] = 0;
    result = static_cast<S32>(length);
  }
  std::free(text);
  return result;
}

S32 U_BLUETOOTH_JSON_nRemoveMessageCallback(const BD_ADDR_t* pBdAddress, U32 u32MsgId, jsonMethod eMethod) {
  // A zero address, id 0 and the unknown method each match everything. All three together empty
  // the registry, while an address alone frees all requests waiting for that peer. The result is
  // the number of entries freed, so 0 means that nothing matched.
  const bool any_address = U_BLUETOOTH_JSON_bIsZeroAddress(pBdAddress);
  S32 freed = 0;
  for (jsonCallbackEntry& e : s_jsonMessageCallbackTable) {
    if (U_BLUETOOTH_JSON_bIsZeroAddress(&e.bdAddress)) continue;
    if (!any_address && !U_BLUETOOTH_JSON_bSameAddress(e.bdAddress, *pBdAddress)) continue;
    if (u32MsgId != 0 && e.u32MsgId != u32MsgId) continue;
    if (eMethod != jsonMethodUnknown && e.eMethod != eMethod) continue;
    e = jsonCallbackEntry{};
    ++freed;
  }
  return freed;
}

S32 T_BLUETOOTH_JSON_nExecuteCallback(jsonMessage* pResponse) {
  if (pResponse == nullptr) return -1;
  // A request may be made without a callback; its answer is then handled successfully with nothing
  // to call.
  if (pResponse->pfCallback.pfGenericCallback == nullptr) return 0;
  return run_callback(pResponse->pfCallback, pResponse->pParam, &pResponse->bdAddress, pResponse->u32MsgId,
                      pResponse->eMsgType, pResponse->eMethod, pResponse->eResult, pResponse);
}

S32 U_BLUETOOTH_JSON_nMatchResponse(jsonMessage* pResponse, const char* pcHandler, int nLine) {
  for (int i = 0; i < JSON_CALLBACK_ENTRIES; ++i) {
    jsonCallbackEntry& e = s_jsonMessageCallbackTable[i];
    // A free slot never matches, whatever it held before.
    if (U_BLUETOOTH_JSON_bIsZeroAddress(&e.bdAddress)) continue;
    if (!U_BLUETOOTH_JSON_bSameAddress(e.bdAddress, pResponse->bdAddress)) continue;
    if (e.u32MsgId != pResponse->u32MsgId || e.eMethod != pResponse->eMethod) continue;
    // The callback is copied into the response and the entry stays in place, so it is the calling
    // handler that decides when to free it.
    pResponse->pfCallback = e.pfCallback;
    pResponse->pParam = e.pParam;
    // Zero ticks stop the clock, as the timer tick passes over such an entry. A software update
    // answered with Ok gets the full time again, because further answers to the same id are to
    // come.
    e.u32TimeoutTicks =
        (pResponse->eMethod == jsonMethodSoftwareUpdate && pResponse->eResult == jsonResultOk) ? JSON_TIMEOUT_TICKS : 0;
    return i;
  }
  log_me("[%d]%s: Failed to set response callback (not found) : id = %u, method = %d, type = %d", nLine, pcHandler,
         pResponse->u32MsgId, static_cast<int>(pResponse->eMethod), static_cast<int>(pResponse->eMsgType));
  return -1;
}

S32 U_BLUETOOTH_JSON_nHandleResponse(jsonMessage* pResponse) {
  if (pResponse == nullptr) return 0;
  if (U_BLUETOOTH_JSON_nMatchResponse(pResponse, "U_BLUETOOTH_JSON_nHandleResponse", __LINE__) < 0) return 0;
  // The entry is still taken while the callback runs, so a command sent from inside it gets a
  // different slot. The removal then searches by address, id and method and not by the slot index.
  T_BLUETOOTH_JSON_nExecuteCallback(pResponse);
  U_BLUETOOTH_JSON_nRemoveMessageCallback(&pResponse->bdAddress, pResponse->u32MsgId, pResponse->eMethod);
  return 0;
}

S32 U_BLUETOOTH_JSON_nHandleSoftwareUpdateResponse(jsonMessage* pResponse) {
  if (pResponse == nullptr) return 0;
  if (U_BLUETOOTH_JSON_nMatchResponse(pResponse, "U_BLUETOOTH_JSON_nHandleSoftwareUpdateResponse", __LINE__) < 0) {
    return 0;
  }
  T_BLUETOOTH_JSON_nExecuteCallback(pResponse);
  // An update is answered several times under one id, so the entry outlives the earlier answers
  // and is freed only by the Complete result.
  if (pResponse->eResult == jsonResultComplete) {
    U_BLUETOOTH_JSON_nRemoveMessageCallback(&pResponse->bdAddress, pResponse->u32MsgId, pResponse->eMethod);
  }
  return 0;
}

S32 U_BLUETOOTH_JSON_nHandleError(jsonMessage* pMessage) {
  log_me("%s: msg id = %u", "U_BLUETOOTH_JSON_nHandleError", pMessage != nullptr ? pMessage->u32MsgId : 0u);
  return 0;
}

S32 U_BLUETOOTH_JSON_nHandleNak(jsonMessage* pMessage) {
  // The waiting command is not looked up here: a nak runs no callback, and the entry stays until
  // its ticks run out.
  log_me("%s: msg id = %u", "U_BLUETOOTH_JSON_nHandleNak", pMessage != nullptr ? pMessage->u32MsgId : 0u);
  return 0;
}

void U_BLUETOOTH_JSON_vTimerTick() {
  U_BLUETOOTH_JSON_vSendPendingDeviceInfo();
  bool error = false;
  for (jsonCallbackEntry& e : s_jsonMessageCallbackTable) {
    if (U_BLUETOOTH_JSON_bIsZeroAddress(&e.bdAddress) || e.u32TimeoutTicks == 0) continue;
    // The count is lowered before the test, so an entry set to n ticks expires on the nth call.
    // Entries already at 0 were skipped above, which keeps the unsigned count from wrapping round.
    if (--e.u32TimeoutTicks != 0) continue;
    // The callback may change the registry: work on a copy.
    const jsonCallbackEntry entry = e;
    if (entry.pfCallback.pfGenericCallback != nullptr) {
      // A time-out is delivered like a response with the time-out result and no data, so callbacks
      // must accept a null record or array.
      if (run_callback(entry.pfCallback, entry.pParam, &entry.bdAddress, entry.u32MsgId, jsonMsgResponse,
                       entry.eMethod, jsonResultTimeout, nullptr) != 0) {
        error = true;
      }
    }
    // The entry is removed after its callback has run. If the callback already removed it, nothing
    // is found here and the tick logs an error.
    if (U_BLUETOOTH_JSON_nRemoveMessageCallback(&entry.bdAddress, entry.u32MsgId, entry.eMethod) == 0) {
      log_me("Failed to remove callback");
      error = true;
    }
  }
  if (error) log_me("Message timeout handling error.");
}

void U_BLUETOOTH_JSON_vReset() {
  // Waiting requests are dropped without calling their callbacks, so their owners get neither an
  // answer nor a time-out.
  for (jsonCallbackEntry& e : s_jsonMessageCallbackTable) e = jsonCallbackEntry{};
  s_u32NextMsgId = JSON_FIRST_MSG_ID;
  s_pfJsonTxMessageCallback = U_BLUETOOTH_JSON_nTxMessageCallbackNotSet;
  s_pJsonTxMessageCallbackParam = nullptr;
  U_BLUETOOTH_JSON_vResetDevices();
}
