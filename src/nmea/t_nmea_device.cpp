/*
 * Decodes proprietary sentences by name and works on two separate paths. Dongle sentences have
 * their field layout checked, then become CMD_ID_BLUETOOTH_REMOTE_RX messages handed to the
 * postRemote hook, and two kinds are first acknowledged on the external port. Device sentences
 * update the port record they came in on, such as receiver type and new baud rate, and store
 * measured values in the database with that port's write priority. The first accepted heading
 * sensor sentence also sets up menus and settings, guarded by a flag shared through the NMEA task.
 */
#include "nmea/t_nmea_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea_frames.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/u_uart.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

const ARRAY_OF_STRING_PTRS txtHdgFrequency = {
    "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)",
    "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)",
    "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)",
    "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)", "/HDG Frequency (Hz)",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

constexpr U32 kLiveTimeout = 4;  // seconds
constexpr size_t kCopyBytes = 15;

// Guards every use of pSerialInfo here: a port of another type, or a serial one without its
// record, must not be dereferenced.
bool serial(const NMEA_PORT_INFO* p) {
  return p != nullptr && p->ePortType == NMEA_PORT_TYPE_SERIAL && p->pSerialInfo != nullptr;
}

// Tests that two characters are present before the end or the '*', not that they are hex digits.
// The order matters: p[1] is read only once p[0] is known not to be the terminator.
bool is_hex_pair(const char* p) { return p[0] != '\0' && p[0] != '*' && p[1] != '\0' && p[1] != '*'; }

// Falls back to channel 2 while the external port has no serial record.
U8 external_channel() {
  NMEA_PORT_INFO* ext = T_NMEA_psPortInfo(PORT_INDEX_EXTERNAL_GPS);
  return serial(ext) ? ext->pSerialInfo->u8Port : 2;
}

void post_remote(MsgHeader* m) { NMEA_hooks().postRemote(m); }

void post_generic(REMOTE_MSG_TYPE type, U8 value) {
  auto* m = H_MEMORY_pNewMessage<MSG_BLUETOOTH_REMOTE_GENERIC>(CMD_ID_BLUETOOTH_REMOTE_RX);
  m->eMsgtype = type;
  m->u8Value = value;
  post_remote(&m->header.msghdr);
}

// Answers the dongle with the checksum characters of its sentence, as received.
void acknowledge(const char* star) {
  char s[24];
  // The text is 12 characters long, for example "$PTSI125,4B*", so the buffer keeps room behind
  // the '*' for the checksum that T_NMEA_vSendSentence fills in.
  std::snprintf(s, sizeof s - 6, "$PTSI125,%c%c*", star[1], star[2]);
  T_NMEA_vSendSentence(external_channel(), s);
}

// The '*' of a sentence followed by its two checksum characters, or null.
const char* checksum_star(const char* s) {
  const char* star = std::strchr(s, '*');
  // Both characters must exist because acknowledge() reads star[1] and star[2] unchecked.
  if (star == nullptr || star[1] == '\0' || star[2] == '\0') return nullptr;
  return star;
}

// The next field of a text cut at commas: the field starts at *pp; the
// cursor moves past its comma. FALSE when no closing comma follows.
bool next_closed_field(char** pp, char** pField) {
  // The comma is overwritten, so the caller's text is changed. On failure text and cursor stay as
  // they were: "5,12,-3*" yields 5 and 12, but not -3.
  char* comma = std::strchr(*pp, ',');
  if (comma == nullptr) return false;
  *comma = '\0';
  *pField = *pp;
  *pp = comma + 1;
  return true;
}

// A field up to its comma or '*' or end.
int field_int(const char* p) { return static_cast<int>(std::strtol(p, nullptr, 10)); }

void put_item(const char (&id)[5], DB_DATA_TYPE v, const NMEA_PORT_INFO* port, DATA_TYPE type, U32 timeout) {
  H_DATABASE_bUpdateEverything(FOURCC(id), v, port->GPSWritePriority, type, nullptr, timeout);
}

// The first field selects the layout of the rest. Each value is stored as soon as it is read, so a
// sentence that breaks off updates the items before the break and leaves the later ones alone.
void compass_results(char* fields, const NMEA_PORT_INFO* port) {
  char* cur = fields;
  char* first = nullptr;
  if (!next_closed_field(&cur, &first)) return;
  const int test = field_int(first);
  DB_ATTRIBUTES attrs{};
  // Writing an item also sets its time-out, so the one already stored is fetched and passed back.
  // An item that can't be fetched gets DB_NEVER_EXPIRES.
  const auto keep_timeout = [&](const char (&id)[5]) {
    BOOLEAN valid = FALSE;
    DB_DATA_TYPE old{};
    if (H_DATABASE_bFetch(FOURCC(id), &old, &valid, &attrs) != FALSE) return attrs.u32TimeOut;
    return DB_NEVER_EXPIRES;
  };
  const auto s32 = [&](const char (&id)[5]) {
    char* f = nullptr;
    if (!next_closed_field(&cur, &f)) return false;
    DB_DATA_TYPE v{};
    v.s32Val = field_int(f);
    put_item(id, v, port, D_UNKNOWN, keep_timeout(id));
    return true;
  };
  const auto f32 = [&](const char (&id)[5]) {
    char* f = nullptr;
    if (!next_closed_field(&cur, &f)) return false;
    DB_DATA_TYPE v{};
    v.fVal = std::strtof(f, nullptr);
    put_item(id, v, port, D_UNKNOWN, keep_timeout(id));
    return true;
  };
  if (test == 1) {
    // The order of the ids is the order of the fields, as each call moves the shared cursor on by
    // one; || stops at the first missing field.
    if (!s32("JCSV") || !s32("JCHV")) return;
    char* f = nullptr;
    if (!next_closed_field(&cur, &f)) return;
    DB_DATA_TYPE v{};
    v.u32Val = static_cast<U32>(std::strtoul(f, nullptr, 10));
    put_item("JCCB", v, port, D_UNKNOWN, keep_timeout("JCCB"));
  } else if (test == 5) {
    if (!s32("JCZX") || !s32("JCZY") || !s32("JCZZ") || !s32("JCHX") || !s32("JCHY")) return;
    if (!f32("JCSX")) return;
    f32("JCSY");
  }
}

// Needs no cutting, since number conversion stops at the comma or '*': "-3,12*" stores -3 in IPTH
// and 12 in IROL. Without a comma only the pitch is stored.
void attitude(char* fields, const NMEA_PORT_INFO* port) {
  const char* pitch = fields;
  const char* comma = std::strchr(fields, ',');
  DB_DATA_TYPE v{};
  v.s32Val = field_int(pitch);
  put_item("IPTH", v, port, D_ELEVATION_ANGLE, kLiveTimeout);
  if (comma == nullptr) return;
  v.s32Val = field_int(comma + 1);
  put_item("IROL", v, port, D_ELEVATION_ANGLE, kLiveTimeout);
}

// Does its work once for as long as the shared flag stays set; other code can reach that flag
// through T_NMEA_pbCompassIdentified.
void first_sight_of_compass() {
  BOOLEAN* identified = T_NMEA_pbCompassIdentified();
  if (*identified != FALSE) return;
  *identified = TRUE;
  T_NMEA_vUpdateNavCompassMenus();
  // A writable array, not a literal, because the XX is replaced in place by the checksum.
  char s[32] = "$PTSI153,5*XX\r\n";
  T_NMEA_vSendSentence(external_channel(), s);
  BOOLEAN super = FALSE;
  // The rate setting, its slider and the calibration entry are offered only when SMSU can be read
  // and is true.
  if (H_DATABASE_bFetchBoolean(FOURCC("SMSU"), &super, nullptr, nullptr) == FALSE || super == FALSE) return;
  // The value is stored before the task registers for the item and before the slider that edits it
  // exists.
  H_DATABASE_bUpdateEverythingS32(FOURCC("CHDR"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("CHDR"), M_NMEA, TRUE, FALSE, FALSE);
  static const MENU_LIMITS kRateLimits[1] = {{U_NONE, 1.0f, 10.0f, 1.0f}};
  U_MENU_bRegisterMainSliderMenu(&txtHdgFrequency, &UI_Setup, NO_PRIORITY, FOURCC("CHDR"), kRateLimits, nullptr,
                                 nullptr, nullptr, M_BASIC);
  T_NMEA_vRegisterCalibrationStart();
}

BOOLEAN heading_sensor(const char* name, char* fields, NMEA_PORT_INFO* port) {
  // Skips the four letters, so "PTSI151" gives 151. Other numbers return before the port record is
  // touched.
  const int number = field_int(name + 4);
  if (number != 151 && number != 160) return FALSE;
  port->eGPSType = GPS_TYPE_COMPASS;
  if (serial(port)) {
    if (PORT_SCAN_STATUS* s = T_NMEA_psPortScanStatus(port->pSerialInfo->u8Port)) s->bLocked = TRUE;
  }
  if (number == 151) {
    compass_results(fields, port);
  } else {
    attitude(fields, port);
  }
  first_sight_of_compass();
  return TRUE;
}

void sirf(const char* name, char* fields, NMEA_PORT_INFO* port) {
  // An online port already known as a heading sensor keeps that type, so a PSRF sentence there
  // doesn't relabel it.
  if (!(port->eState == NMEA_STATE_ONLINE && port->eGPSType == GPS_TYPE_COMPASS)) port->eGPSType = GPS_TYPE_NAVMAN;
  if (serial(port) && (port->eSourceID == ID_INTERNAL_GPS || port->eSourceID == ID_EXTERNAL_GPS)) {
    port->pSerialInfo->nNewBaudRate = 38400;
  }
  if (std::strcmp(name, "PSRFEPE") != 0) return;
  // Fields: time, status, dilution of precision, EHPE, ...
  const char* f[4] = {};
  const char* cur = fields;
  // Records where the first four fields start without cutting the text. The fourth may be the last
  // one, so only a comma missing before it rejects the sentence.
  for (int i = 0; i < 4; ++i) {
    f[i] = cur;
    const char* comma = std::strchr(cur, ',');
    if (comma == nullptr) {
      if (i < 3) return;
      break;
    }
    cur = comma + 1;
  }
  if (f[1][0] != 'A') return;
  char* end = nullptr;
  const float ehpe = std::strtof(f[3], &end);
  // No characters converted means an empty or non-numeric field; returning here keeps a false
  // error of 0 out of the database.
  if (end == f[3]) return;
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IEPE"), ehpe, port->GPSWritePriority, D_DISTANCE, nullptr, kLiveTimeout);
  port->fPositionError = ehpe;
}

}  // namespace

int T_NMEA_nDongleHex(const char* p) {
  // 55 is 'A' minus 10, so letters must be upper case: "4B" gives 4 * 16 + 11 = 75.
  const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 55; };
  return digit(p[0]) * 16 + digit(p[1]);
}

// Only the short copy is cut, to isolate the name; fields and star point into the untouched
// sentence. The copy is terminated by hand because strncpy adds no terminator when the source
// fills it.
void T_NMEA_vParseDongleSentence(char* pSentence, NMEA_PORT_INFO*) {
  if (pSentence == nullptr) return;
  char copy[kCopyBytes + 1];
  std::strncpy(copy, pSentence, kCopyBytes);
  copy[kCopyBytes] = '\0';
  copy[std::strcspn(copy, ",*")] = '\0';
  if (std::strncmp(copy, "PTSI", 4) != 0) return;
  const int number = field_int(copy + 4);
  const char* comma = std::strchr(pSentence, ',');
  const char* fields = comma != nullptr ? comma + 1 : nullptr;
  const char* star = checksum_star(pSentence);
  switch (number) {
    case 100: {
      // Accepts exactly two pairs, as in "41,01*". The checks run left to right, so no character
      // beyond the terminator is read.
      if (fields == nullptr || !is_hex_pair(fields) || fields[2] != ',' || !is_hex_pair(fields + 3) ||
          fields[5] != '*') {
        return;
      }
      auto* m = H_MEMORY_pNewMessage<MSG_BLUETOOTH_REMOTE_BUTTON>(CMD_ID_BLUETOOTH_REMOTE_RX);
      m->eMsgtype = BLUETOOTH_TYPE_BUTTON;
      // The key code is offset by 58: "41" is 65 and becomes 7. The U8 cast wraps codes below 58,
      // so 57 becomes 255.
      m->eRemoteKey = static_cast<REMOTE_KEY>(static_cast<U8>(T_NMEA_nDongleHex(fields) - 58));
      m->eRemoteKeyState = static_cast<REMOTE_KEY_STATE>(T_NMEA_nDongleHex(fields + 3));
      m->u32Timestamp = static_cast<U32>(svc_clock::mono_ms());
      post_remote(&m->header.msghdr);
      break;
    }
    case 101: {
      if (fields == nullptr || star == nullptr || !is_hex_pair(fields) || fields[2] != ',') return;
      acknowledge(star);
      auto* m = H_MEMORY_pNewMessage<MSG_BLUETOOTH_REMOTE_STATUS>(CMD_ID_BLUETOOTH_REMOTE_RX);
      m->eMsgtype = BLUETOOTH_TYPE_STATUS;
      m->eStatusType = static_cast<REMOTE_STATUS_TYPE>(T_NMEA_nDongleHex(fields));
      const char* text = fields + 3;
      // Copies the text up to the '*', and cuts it when it is longer than au8Status.
      for (size_t i = 0; i < sizeof m->au8Status && text + i < star; ++i) m->au8Status[i] = static_cast<U8>(text[i]);
      post_remote(&m->header.msghdr);
      break;
    }
    case 102:
      if (star == nullptr) return;
      acknowledge(star);
      post_generic(BLUETOOTH_TYPE_HELLO, 0);
      break;
    case 103:
    // 125 is also the number acknowledge() sends; when received it is passed on as an
    // acknowledgement and not answered.
    case 125:
      if (fields == nullptr || !is_hex_pair(fields)) return;
      post_generic(number == 103 ? BLUETOOTH_TYPE_QV : BLUETOOTH_TYPE_ACK, static_cast<U8>(T_NMEA_nDongleHex(fields)));
      break;
    default:
      break;
  }
}

// TRUE means no further handling is reported as needed, and unknown names get it too. FALSE comes
// only from a null argument or a PTSI number that heading_sensor() doesn't take.
BOOLEAN T_NMEA_bParseDeviceSentence(const char* pName, char* pFields, NMEA_PORT_INFO* port) {
  if (pName == nullptr || pFields == nullptr || port == nullptr) return FALSE;
  // Matches TXT after any two-character talker, such as "GPTXT".
  const bool txt = std::strlen(pName) == 5 && std::strcmp(pName + 2, "TXT") == 0;
  if (txt || std::strcmp(pName, "PEMT") == 0) {
    // Repeated sentences can't restart the receiver continuously, because T_NMEA_vInitializeGPS
    // accepts at most one request a second.
    if (serial(port)) T_NMEA_vInitializeGPS(NMEA_RESET_HOT, port);
    return TRUE;
  }
  if (std::strncmp(pName, "PUBX", 4) == 0) {
    port->eGPSType = GPS_TYPE_UBLOX;
    if (serial(port) && port->eSourceID == ID_INTERNAL_GPS) port->pSerialInfo->nNewBaudRate = 38400;
    return TRUE;
  }
  if (std::strncmp(pName, "PSRF", 4) == 0) {
    sirf(pName, pFields, port);
    return TRUE;
  }
  if (std::strncmp(pName, "PTSI", 4) == 0) return heading_sensor(pName, pFields, port);
  return TRUE;
}
