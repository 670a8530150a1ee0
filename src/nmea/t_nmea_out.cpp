/*
 * Turns database items into checksummed sentences and hands them to the serial port one by one.
 * T_NMEA_vHandleTransmit takes one snapshot with T_NMEA_vFetchData and passes it to the transmit
 * functions, so position, time and the validity flags agree across a round; GGA also reads some
 * items itself and HDG takes the deviation from the parser. A transmit function first checks its
 * enable flag, then calls send, which chooses the filled or the empty form from a validity flag.
 * s_nState carries over between rounds and selects the sentences that follow DPT, HDG and HDT.
 */
#include "nmea/t_nmea_out.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "navdata/nv_math.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_convert.h"
#include "nmea/nmea_types.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_parse.h"
#include "nmea/u_uart.h"
#include "runtime/h_database.h"
#include "runtime/u_wstring.h"

namespace {

constexpr U8 kChannel = 2;
// The position in this table is the stored talker setting, so the order must not change.
const char* const s_aNmeaTalkerId[] = {"IN", "GP"};

// The rotating group of the next round; only the NMEA task runs rounds.
int s_nState = 0;

// A stored id outside the table falls back to a fixed entry instead of indexing past the end.
const char* talker() {
  const U32 t = T_NMEA_eTalkerId();
  return t < 2 ? s_aNmeaTalkerId[t] : s_aNmeaTalkerId[NMEA_TALKER_ID_IN];
}

// The readable_ helpers only need the fetch to succeed; the valid_ helpers also ask for the item's
// validity flag and need it set. Which one an item uses decides whether a present but invalid
// value may still go out.
bool readable_u32(const char (&id)[5], U32* v) {
  return H_DATABASE_bFetchU32(FOURCC(id), v, nullptr, nullptr) != FALSE;
}
bool valid_u32(const char (&id)[5], U32* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FOURCC(id), v, &valid, nullptr) != FALSE && valid != FALSE;
}
bool valid_s32(const char (&id)[5], S32* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchS32(FOURCC(id), v, &valid, nullptr) != FALSE && valid != FALSE;
}
bool readable_float(const char (&id)[5], float* v) {
  return H_DATABASE_bFetchFloat(FOURCC(id), v, nullptr, nullptr) != FALSE;
}
bool valid_float(const char (&id)[5], float* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(FOURCC(id), v, &valid, nullptr) != FALSE && valid != FALSE;
}

double convert(float v, DATA_TYPE type, UNIT_TYPE unit) { return dConvertFromInternal(v, type, unit); }

// "ddmm.mmmm,N,dddmm.mmmm,E," into a 26-byte field; FALSE when the
// position does not make such a text (not a number, out of range).
bool format_position(const POSITION& pos, char (&out)[26]) {
  // The finite test comes first because a NaN would slip through the range comparisons. Exactly 90
  // and 180 degrees are accepted.
  if (!std::isfinite(pos.lat) || !std::isfinite(pos.lon) || std::fabs(pos.lat) > 90.0 || std::fabs(pos.lon) > 180.0) {
    return false;
  }
  const double alat = std::fabs(pos.lat);
  const double alon = std::fabs(pos.lon);
  // Truncation keeps whole degrees and leaves the fraction for the minutes: 48.5125 gives 48 and
  // 0.5125 x 60 = 30.75, written as "4830.7500,N,".
  int dlat = static_cast<int>(alat);
  int dlon = static_cast<int>(alon);
  double mlat = (alat - dlat) * 60.0;
  double mlon = (alon - dlon) * 60.0;
  // Minutes that round up to 60.0000 carry into the degrees.
  if (mlat >= 59.99995) {
    mlat = 0.0;
    ++dlat;
  }
  if (mlon >= 59.99995) {
    mlon = 0.0;
    ++dlon;
  }
  // Zero padding keeps the widths fixed: latitude takes 12 characters and longitude 13, which with
  // the terminator fills the 26 bytes exactly.
  const int n = std::snprintf(out, sizeof out, "%02d%07.4f,%c,%03d%07.4f,%c,", dlat, mlat, pos.lat < 0 ? 'S' : 'N',
                              dlon, mlon, pos.lon < 0 ? 'W' : 'E');
  if (n < 0 || static_cast<size_t>(n) >= sizeof out) {
    out[0] = 0;
    return false;
  }
  return true;
}

// x carries the longitude and y the latitude, both in the metre grid of nv_MeterToDegr. When that
// conversion fails, out is left as it was.
bool point_to_text(S32 x, S32 y, char (&out)[26]) {
  const POINT pt{x, y};
  POSITION pos{};
  if (NV_bSucceeded(nv_MeterToDegr(&pt, &pos)) == FALSE) return false;
  return format_position(pos, out);
}

// A waypoint name as a field: a byte that would break the fields or the
// checksum (',', '*', '$', '!', anything outside 0x20..0x7E) becomes a space.
void copy_name(U32 nIndex, char (&out)[12]) {
  // One byte larger than the field and zeroed, then cut at the field's last byte, so at most 11
  // characters of a name survive.
  char name[sizeof out + 1] = {};
  T_NAV_vCopyWaypointName(nIndex, name, sizeof out);
  name[sizeof out - 1] = 0;
  for (size_t i = 0; i < sizeof out; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == 0) {
      out[i] = 0;
      return;
    }
    out[i] = (c < 0x20 || c > 0x7E || c == ',' || c == '*' || c == '$' || c == '!') ? ' ' : static_cast<char>(c);
  }
  out[sizeof out - 1] = 0;
}

// Zero variation counts as east. Callers print the magnitude separately, so the sign is carried by
// this letter alone.
char east_west(float variation) { return variation < 0 ? 'W' : 'E'; }
char active(BOOLEAN b) { return b != FALSE ? 'A' : 'V'; }

void send_text(const char* sentence) {
  // An empty string is how T_NMEA_vAppendChecksum reports a rejected sentence, so nothing is
  // transmitted for it.
  const size_t n = std::strlen(sentence);
  if (n > 0) U_UART_bTransmitData(kChannel, sentence, static_cast<int>(n));
}

// Formats the valid form (when `valid`) into the sentence buffer; when the
// data is not valid or the sentence does not fit, the empty form goes out.
__attribute__((format(printf, 3, 4))) void send(bool valid, const char* emptyForm, const char* fmt, ...) {
  char buf[NMEA_OUT_SENTENCE_BYTES];
  bool made = false;
  if (valid) {
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length it needed, so a result of 100 or more means the text was cut.
    // The checksum step needs 5 bytes more, so a body longer than 95 characters is emptied there
    // and the empty form replaces it.
    if (n > 0 && static_cast<size_t>(n) < sizeof buf) {
      T_NMEA_vAppendChecksum(buf, sizeof buf);
      made = buf[0] != 0;
    }
  }
  if (!made) {
    const int n = std::snprintf(buf, sizeof buf, emptyForm, talker());
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return;
    T_NMEA_vAppendChecksum(buf, sizeof buf);
  }
  send_text(buf);
}

// In a Unicode language fixed ASCII words stand in for the waypoint names, since copy_name turns
// each byte outside printable ASCII into a space.
const char* orig_name(const NMEA_OUT_DATA* d) {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? "PREV_WPT" : d->sOrigName;
}
const char* dest_name(const NMEA_OUT_DATA* d) {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? "NEXT_WPT" : d->sDestName;
}

}  // namespace

void T_NMEA_vAppendChecksum(char* pSentence, size_t nSize) {
  if (pSentence == nullptr || nSize == 0) return;
  // The bounded scan makes a text without a terminator come out as len == nSize, which the next
  // test rejects.
  const size_t len = strnlen(pSentence, nSize);
  // The 5 extra bytes are two hex digits, CR, LF and the terminator.
  if (len < 2 || len >= nSize || pSentence[0] != '$' || pSentence[len - 1] != '*' || len + 5 > nSize) {
    pSentence[0] = 0;
    return;
  }
  unsigned sum = 0;
  // Starts after '$' and stops before '*'. For "$A*" only 'A' (0x41) is summed, giving "$A*41".
  for (size_t i = 1; i + 1 < len; ++i) sum ^= static_cast<unsigned char>(pSentence[i]);
  static const char kHex[] = "0123456789ABCDEF";
  pSentence[len] = kHex[(sum >> 4) & 0xF];
  pSentence[len + 1] = kHex[sum & 0xF];
  pSentence[len + 2] = '\r';
  pSentence[len + 3] = '\n';
  pSentence[len + 4] = 0;
}

// Clears the snapshot first, so whatever is not reached stays FALSE or zero. The position block
// must run before the navigation block, which depends on bGPSOutEnabled and bGPSValid; depth and
// temperature depend on neither.
void T_NMEA_vFetchData(NMEA_OUT_DATA* pData) {
  if (pData == nullptr) return;
  *pData = NMEA_OUT_DATA{};
  NMEA_OUT_DATA& d = *pData;
  BOOLEAN on = FALSE;
  // With the main switch off the snapshot stays zeroed, and each transmit function then returns on
  // its enable flag.
  if (H_DATABASE_bFetchBoolean(FOURCC("SNOE"), &on, nullptr, nullptr) == FALSE || on == FALSE) return;
  d.bNMEAOutEnabled = TRUE;
  BOOLEAN positions = FALSE;
  d.bGPSOutEnabled =
      H_DATABASE_bFetchBoolean(FOURCC("SNGE"), &positions, nullptr, nullptr) != FALSE && positions != FALSE ? TRUE
                                                                                                            : FALSE;
  // The results are ignored on purpose of validity: HDG and HDT go by bGPSValid, not by whether
  // these three items could be read.
  readable_float("IMGV", &d.fMagneticVariation);
  readable_float("IHDC", &d.fHeadingTrue);
  readable_float("IHDM", &d.fMagneticSensorHeading);

  if (d.bGPSOutEnabled != FALSE) {
    U32 dst = 0;
    S32 zone = 0;
    S32 lat = 0, lon = 0;
    U32 utc = 0;
    POSITION pos{};
    // The chain stops at the first item that fails, and one failure makes the whole position group
    // invalid. A fix indicator of 0 counts as a failure too, so the sentences go out in their
    // empty form.
    bool ok = readable_u32("SDST", &dst) && H_DATABASE_bFetchS32(FOURCC("SLTZ"), &zone, nullptr, nullptr) != FALSE &&
              valid_u32("IPFI", &d.nFixIndicator) && d.nFixIndicator != 0 && valid_s32("ILAT", &lat) &&
              valid_s32("ILON", &lon);
    if (ok) {
      const POINT at{lon, lat};
      ok = NV_bSucceeded(nv_MeterToDegr(&at, &pos)) != FALSE;
    }
    ok = ok && valid_u32("IDTM", &utc) && valid_float("IHDG", &d.fHeading) && valid_float("ISPD", &d.fSpeed);
    if (ok) {
      // UTC whatever the host's zone: the sentences carry UTC times.
      const time_t t = static_cast<time_t>(utc);
      struct tm tm {};
      // Dates carry two year digits and ZDA prints a literal "20" before them, so only 2000 to
      // 2099 can be represented.
      ok = gmtime_r(&t, &tm) != nullptr && tm.tm_year + 1900 >= 2000 && tm.tm_year + 1900 <= 2099;
      // Kept in minutes: a zone of 60 with daylight saving becomes 120, which ZDA writes as 02,00.
      d.nLocalTimeZone = zone + (dst != 0 ? 60 : 0);
      if (ok) {
        // The trailing comma is part of the stored text, as it is in sPosition and sDate, so the
        // formats place these strings side by side without a separator. Six digits and the comma
        // make the 7 checked below.
        const int nt = std::snprintf(d.sTime, sizeof d.sTime, "%02d%02d%02d,", tm.tm_hour, tm.tm_min, tm.tm_sec);
        const int nd = std::snprintf(d.sDate, sizeof d.sDate, "%02d%02d%02d,", tm.tm_mday, tm.tm_mon + 1,
                                     tm.tm_year + 1900 - 2000);
        ok = nt == 7 && nd == 7 && format_position(pos, d.sPosition);
      }
    }
    d.bGPSValid = ok ? TRUE : FALSE;
  }

  // The navigation sentences carry the position's time and go out with the
  // position sentences only.
  BOOLEAN nav = FALSE;
  U32 inip = 0;
  // Besides its own switch, navigation output needs a nonzero INIP; otherwise bNavOutEnabled stays
  // FALSE and APB, BWR and RMB send nothing, not even empty forms.
  if (d.bGPSOutEnabled != FALSE && H_DATABASE_bFetchBoolean(FOURCC("SNNE"), &nav, nullptr, nullptr) != FALSE &&
      nav != FALSE && readable_u32("INIP", &inip) && inip != 0) {
    d.bNavOutEnabled = TRUE;
    U32 orig = 0, dest = 0;
    BOOLEAN ace = FALSE, ppd = FALSE;
    // Without a valid position there is no time for these sentences, so bGPSValid is tested first.
    // The items themselves need only be readable.
    bool ok = d.bGPSValid != FALSE && readable_u32("IOWP", &orig) && readable_u32("IDWP", &dest) &&
              readable_float("ITRK", &d.fTRK) && readable_float("IXTE", &d.fXTE) && readable_float("IBRG", &d.fBRG) &&
              readable_float("IDTG", &d.fDTG) && readable_float("IDCV", &d.fDCV) &&
              H_DATABASE_bFetchBoolean(FOURCC("IACE"), &ace, nullptr, nullptr) != FALSE &&
              H_DATABASE_bFetchBoolean(FOURCC("IPPD"), &ppd, nullptr, nullptr) != FALSE;
    if (ok) {
      d.bACE = ace != FALSE ? TRUE : FALSE;
      d.bPPD = ppd != FALSE ? TRUE : FALSE;
      copy_name(orig, d.sOrigName);
      copy_name(dest, d.sDestName);
      POINT wpt{0, 0};
      T_NAV_vCopyWaypointPoint(dest, &wpt);
      // A destination whose point cannot be written as text makes the navigation data invalid,
      // although the names are already copied.
      ok = point_to_text(wpt.x, wpt.y, d.sDestPosition);
    }
    d.bNavValid = ok ? TRUE : FALSE;
  }

  // The depth must be flagged valid, while the offset need only be readable.
  d.bDepthValid = valid_float("IDEP", &d.fDepth) && readable_float("SDPO", &d.fDepthOffset) ? TRUE : FALSE;
  d.bTempValid = valid_float("ITMP", &d.fTemp) ? TRUE : FALSE;
}

// Sends the depth less the offset, then the offset, so adding the two fields gives the stored
// depth: 10.0 m with an offset of 0.5 m goes out as 9.5,0.5. Like MTW it needs only the main
// switch, not the position switch.
void T_NMEA_vTransmitDPT(NMEA_OUT_DATA* d) {
  if (d->bNMEAOutEnabled == FALSE) return;
  const double offset = convert(d->fDepthOffset, D_DEPTH, U_METRES);
  const double depth = convert(d->fDepth, D_DEPTH, U_METRES) - offset;
  send(d->bDepthValid != FALSE, "$%sDPT,,*", "$%sDPT,%3.1f,%3.1f*", talker(), depth, offset);
}

void T_NMEA_vTransmitHDG(NMEA_OUT_DATA* d) {
  if (d->bGPSOutEnabled == FALSE) return;
  // The letter is passed as a string because %c with a zero byte would end the text early; the
  // checksum step would then find no final '*' and empty the sentence.
  const char dir = T_NMEA_cMagDevDirection();
  // No deviation direction received yet: the field stays empty.
  char dirField[2] = {dir == 'E' || dir == 'W' ? dir : '\0', '\0'};
  send(d->bGPSValid != FALSE, "$%sHDG,,,V,,V*", "$%sHDG,%3.1f,%3.1f,%s,%3.1f,%c*", talker(),
       static_cast<double>(d->fMagneticSensorHeading), static_cast<double>(T_NMEA_fMagDeviation()), dirField,
       std::fabs(static_cast<double>(d->fMagneticVariation)), east_west(d->fMagneticVariation));
}

void T_NMEA_vTransmitHDT(NMEA_OUT_DATA* d) {
  if (d->bGPSOutEnabled == FALSE) return;
  send(d->bGPSValid != FALSE, "$%sHDT,,T*", "$%sHDT,%3.1f,T*", talker(), static_cast<double>(d->fHeadingTrue));
}

void T_NMEA_vTransmitGLL(NMEA_OUT_DATA* d) {
  if (d->bGPSOutEnabled == FALSE) return;
  send(d->bGPSValid != FALSE, "$%sGLL,,,,,,V*", "$%sGLL,%s%sA*", talker(), d->sPosition, d->sTime);
}

void T_NMEA_vTransmitVTG(NMEA_OUT_DATA* d) {
  if (d->bGPSOutEnabled == FALSE) return;
  // Magnetic is true minus variation, east being positive. Adding 360 before fmod keeps small
  // headings from going negative: 5 - 10 + 360 gives 355.
  const double magnetic =
      std::fmod(static_cast<double>(d->fHeading) - static_cast<double>(d->fMagneticVariation) + 360.0, 360.0);
  send(d->bGPSValid != FALSE, "$%sVTG,,T,,M,,N,,K*", "$%sVTG,%3.1f,T,%3.1f,M,%3.1f,N,%3.1f,K*", talker(),
       static_cast<double>(d->fHeading), magnetic, convert(d->fSpeed, D_SPEED, U_KNOTS),
       convert(d->fSpeed, D_SPEED, U_KPH));
}

void T_NMEA_vTransmitMTW(NMEA_OUT_DATA* d) {
  if (d->bNMEAOutEnabled == FALSE) return;
  send(d->bTempValid != FALSE, "$%sMTW,,*", "$%sMTW,%3.1f,C*", talker(), convert(d->fTemp, D_TEMPERATURE, U_CELSIUS));
}

void T_NMEA_vTransmitRMC(NMEA_OUT_DATA* d) {
  if (d->bGPSOutEnabled == FALSE) return;
  send(d->bGPSValid != FALSE, "$%sRMC,,V,,,,,,,,,*", "$%sRMC,%sA,%s%3.1f,%3.1f,%s%3.1f,%c*", talker(), d->sTime,
       d->sPosition, convert(d->fSpeed, D_SPEED, U_KNOTS), static_cast<double>(d->fHeading), d->sDate,
       std::fabs(static_cast<double>(d->fMagneticVariation)), east_west(d->fMagneticVariation));
}

void T_NMEA_vTransmitGGA(NMEA_OUT_DATA* d) {
  if (d->bGPSOutEnabled == FALSE) return;
  // Each optional field starts as an empty string, so a missing item leaves a blank between its
  // commas without spoiling the rest of the sentence.
  char sats[16] = "", hdop[24] = "", alt[24] = "", age[24] = "", station[16] = "";
  U32 n = 0, id = 0;
  float f = 0.f, a = 0.f;
  // The remainder keeps the field at two digits.
  if (valid_u32("ISAN", &n)) std::snprintf(sats, sizeof sats, "%02d", static_cast<int>(n % 100));
  // The magnitude test bounds the text length and also rejects NaN, for which the comparison is
  // false.
  if (valid_float("IHDP", &f) && std::fabs(f) < 1e6f) std::snprintf(hdop, sizeof hdop, "%3.1f", static_cast<double>(f));
  if (valid_float("IALT", &f) && std::isfinite(f)) {
    // Altitude is stored as a depth quantity by the GGA parser, so it is converted back with the
    // same type.
    const double m = convert(f, D_DEPTH, U_METRES);
    if (std::fabs(m) < 1e9) std::snprintf(alt, sizeof alt, "%3.1f", m);
  }
  // The differential fields belong to a differential fix only.
  if (d->nFixIndicator == 2 && valid_float("IDGA", &a) && valid_u32("IDGS", &id) && std::fabs(a) < 1e6f) {
    std::snprintf(age, sizeof age, "%3.1f", static_cast<double>(a));
    std::snprintf(station, sizeof station, "%04d", static_cast<int>(id % 10000));
  }
  // The lone "," argument expands into the blank geoid separation and its blank unit: after the
  // altitude the text reads ",M,,," and then the age.
  send(d->bGPSValid != FALSE, "$%sGGA,,,,,,0,,,,,,,,*", "$%sGGA,%s%s%d,%s,%s,%s,M,%s,%s,%s*", talker(), d->sTime,
       d->sPosition, static_cast<int>(d->nFixIndicator), sats, hdop, alt, ",", age, station);
}

void T_NMEA_vTransmitZDA(NMEA_OUT_DATA* d) {
  if (d->bGPSOutEnabled == FALSE) return;
  const S32 zone = d->nLocalTimeZone;
  // Widening to 64 bits before negating avoids overflow for the lowest S32. A zone of -210 gives
  // 210, printed as -03,30; the sign is separate so that -30 still shows as -00,30.
  const int az = static_cast<int>(zone < 0 ? -static_cast<S64>(zone) % 1440 : zone % 1440);
  send(d->bGPSValid != FALSE, "$%sZDA,,,,,,*", "$%sZDA,%s%c%c,%c%c,20%c%c,%s%02d,%02d*", talker(), d->sTime,
       d->sDate[0], d->sDate[1], d->sDate[2], d->sDate[3], d->sDate[4], d->sDate[5], zone < 0 ? "-" : "", az / 60,
       az % 60);
}

// Position here is the destination's, while the time is that of the unit's own fix. The magnetic
// bearing is derived as in VTG.
void T_NMEA_vTransmitBWR(NMEA_OUT_DATA* d) {
  if (d->bNavOutEnabled == FALSE) return;
  const double magnetic =
      std::fmod(static_cast<double>(d->fBRG) - static_cast<double>(d->fMagneticVariation) + 360.0, 360.0);
  send(d->bNavValid != FALSE, "$%sBWR,,,,,,,,,,,,*", "$%sBWR,%s%s%3.1f,T,%3.1f,M,%5.3f,N,%s*", talker(), d->sTime,
       d->sDestPosition, static_cast<double>(d->fBRG), magnetic, convert(d->fDTG, D_DISTANCE, U_NAUT_MILES),
       dest_name(d));
}

void T_NMEA_vTransmitAPB(NMEA_OUT_DATA* d) {
  if (d->bNavOutEnabled == FALSE) return;
  // Cross-track error goes out as a magnitude with a letter: negative gives R, otherwise L. bACE
  // and bPPD fill separate status fields, and fBRG fills both bearing fields after the destination
  // name.
  send(d->bNavValid != FALSE, "$%sAPB,A,V,,,,V,V,,,,,,,*", "$%sAPB,A,A,%5.3f,%c,N,%c,%c,%3.1f,T,%s,%3.1f,T,%3.1f,T*",
       talker(), std::fabs(convert(d->fXTE, D_DISTANCE, U_NAUT_MILES)), d->fXTE < 0 ? 'R' : 'L', active(d->bACE),
       active(d->bPPD), static_cast<double>(d->fTRK), dest_name(d), static_cast<double>(d->fBRG),
       static_cast<double>(d->fBRG));
}

void T_NMEA_vTransmitRMB(NMEA_OUT_DATA* d) {
  if (d->bNavOutEnabled == FALSE) return;
  // The field widths of RMB hold at most 9.99 nm across and 999.9 nm to go.
  const double xte = std::fmin(std::fabs(convert(d->fXTE, D_DISTANCE, U_NAUT_MILES)), 9.99);
  const double dtg = std::fmin(convert(d->fDTG, D_DISTANCE, U_NAUT_MILES), 999.9);
  // Uses the same R and L rule as APB, but joins bACE and bPPD into one final status that is A
  // when either is set.
  send(d->bNavValid != FALSE, "$%sRMB,V,,,,,,,,,,,,V*", "$%sRMB,A,%5.3f,%c,%s,%s,%s%5.3f,%3.1f,%3.1f,%c*", talker(),
       xte, d->fXTE < 0 ? 'R' : 'L', orig_name(d), dest_name(d), d->sDestPosition, dtg, static_cast<double>(d->fBRG),
       convert(d->fDCV, D_SPEED, U_KNOTS), d->bACE != FALSE || d->bPPD != FALSE ? 'A' : 'V');
}

void T_NMEA_vHandleTransmit() {
  NMEA_OUT_DATA data;
  T_NMEA_vFetchData(&data);
  const int state = s_nState;
  // The group advances on every round, whatever it sends.
  s_nState = (s_nState + 1) % 4;
  if (data.bNMEAOutEnabled == FALSE) return;
  T_NMEA_vTransmitDPT(&data);
  T_NMEA_vTransmitHDG(&data);
  T_NMEA_vTransmitHDT(&data);
  // The four states give a cycle of APB, BWR, GLL, VTG, MTW; then RMB, RMC; then APB, BWR, GGA,
  // ZDA, MTW; then RMB, RMC. APB, BWR, MTW, RMB and RMC therefore come every second round, the
  // other four every fourth.
  switch (state) {
    case 0:
    case 2:
      T_NMEA_vTransmitAPB(&data);
      T_NMEA_vTransmitBWR(&data);
      if (state == 0) {
        T_NMEA_vTransmitGLL(&data);
        T_NMEA_vTransmitVTG(&data);
      } else {
        T_NMEA_vTransmitGGA(&data);
        T_NMEA_vTransmitZDA(&data);
      }
      T_NMEA_vTransmitMTW(&data);
      break;
    default:
      T_NMEA_vTransmitRMB(&data);
      T_NMEA_vTransmitRMC(&data);
      break;
  }
}

int T_NMEA_nOutputState() { return s_nState; }
void T_NMEA_vResetOutputForTest() { s_nState = 0; }
