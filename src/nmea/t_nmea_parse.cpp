/*
 * Cuts one received sentence into fields in place and writes the values to the database under the
 * port's priority. T_NMEA_vParseSentence sorts out dongle, AIS, playback and simulation cases,
 * then dispatch picks a parser by sentence name. The text is modified on the way, so it must be
 * writable and is parsed once. Averaging rings, satellite table owners and the GNGSA mark are
 * shared by the ports and live from one sentence to the next, so arrival order matters: GGA or RMC
 * must precede the satellite lists of a fix.
 */
#include "nmea/t_nmea_parse.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "navdata/u_convert.h"
#include "nmea/ais/t_nmea_ais.h"
#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_position.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "ui/u_view.h"

namespace {

constexpr U32 kLiveTimeout = 4;  // seconds
constexpr U32 kDecoded = 0x80000000u;
constexpr size_t kCopyBytes = 150;
constexpr int kSpeedSamples = 10;
constexpr int kHeadingSamples = 5;
constexpr U64 kSatelliteHoldMs = 3000;
// Numbers beyond this magnitude are held to it (no infinities in the rings).
constexpr double kNumberLimit = 1.0e9;

// Speed averaging of one source family (internal, external, network).
struct SPEED_FAMILY {
  // Ring written at u32Count modulo kSpeedSamples.
  float afSpeed[kSpeedSamples];
  // Counts samples without being reset in normal running; its parity also decides in speed_written
  // which samples are published.
  U32 u32Count;
  // Course of the previous sample, reused while the position does not change.
  float fPrevCourse;
};
// The source holding a satellite table and when it last wrote it.
struct SAT_TABLE_OWNER {
  U32 u32Priority;
  U64 u64LastMs;
};

// Indexed by family_of: internal, external, network.
SPEED_FAMILY s_aSpeed[3] = {};
// Holds unwrapped headings, which may lie outside 0 to 360 so that an average across north works;
// 2 degrees can be stored as 362.
float s_afHeading[kHeadingSamples] = {};
U32 s_u32HeadingCount = 0;
float s_fPrevHeading = 0.f;
// Entry 1 belongs to the GLONASS table, entry 0 to the other one.
SAT_TABLE_OWNER s_aSatOwner[2] = {{P_DEFAULT_SETTING, 0}, {P_DEFAULT_SETTING, 0}};
// Marks the next GNGSA as the first of a fix: set at start and again by
// every GGA and RMC, since a receiver sends the position of a fix before its
// satellite lists (one GNGSA per satellite system).
BOOLEAN s_bFirstGNGSA = TRUE;
// The time last handed to the wall clock. Zero at start makes the first valid RMC set the clock.
S64 s_s64ClockGiven = 0;
float s_fMagDeviation = 0.f;
char s_cMagDevDirection = '\0';
BOOLEAN s_bAisMenusSetUp = FALSE;

// ---- Fields ----

// Cuts the field at *pp at its comma and steps past it; null when no comma
// follows (the field is missing).
char* take_field(char** pp) {
  // An empty field comes back as an empty string, not null, which lets parse_rmc tell a blank
  // course from a missing one. On null the cursor has not moved.
  char* start = *pp;
  char* comma = std::strchr(start, ',');
  if (comma == nullptr) return nullptr;
  *comma = '\0';
  *pp = comma + 1;
  return start;
}
// The last field: up to a comma, '*' or the end of the text, cut there.
char* take_last_field(char** pp) {
  // Never returns null: at the end of the text the result is an empty string, so callers may look
  // at its first character directly.
  char* start = *pp;
  char* end = start + std::strcspn(start, ",*");
  if (*end != '\0') {
    *end = '\0';
    *pp = end + 1;
  } else {
    *pp = end;
  }
  return start;
}

// Text that is not a number, an empty field included, reads as 0, as do "nan" and "inf".
double number(const char* s) {
  const double v = std::strtod(s, nullptr);
  if (!std::isfinite(v)) return 0.0;
  if (v > kNumberLimit) return kNumberLimit;
  if (v < -kNumberLimit) return -kNumberLimit;
  return v;
}
int integer(const char* s) {
  const long v = std::strtol(s, nullptr, 10);
  if (v > 1000000000L) return 1000000000;
  if (v < -1000000000L) return -1000000000;
  return static_cast<int>(v);
}
// A count or id: negative reads as 0.
int count(const char* s) {
  const int v = integer(s);
  return v < 0 ? 0 : v;
}
// The terminator is not a digit, so a text shorter than n ends the loop in time.
bool digits(const char* s, int n) {
  for (int i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}
int two_digits(const char* s) { return (s[0] - '0') * 10 + (s[1] - '0'); }

float into_circle(double degrees) {
  // fmod keeps the sign of its argument, hence the correction: -10 becomes 350, and 725 becomes 5.
  double d = std::fmod(degrees, 360.0);
  if (d < 0.0) d += 360.0;
  const float f = static_cast<float>(d);
  // Just below 360 rounds up to 360 in single precision: that is north.
  return f >= 360.f ? 0.f : f;
}

// ---- Writes ----

void put_float(const char (&id)[5], float v, const NMEA_PORT_INFO* port, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, port->GPSWritePriority, type, nullptr, kLiveTimeout);
}
void put_u32(const char (&id)[5], U32 v, const NMEA_PORT_INFO* port, DATA_TYPE type = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, port->GPSWritePriority, type, nullptr, kLiveTimeout);
}

// Allocated on first use and kept in the port. The result can be null when the allocation fails,
// and a zero entry means a free slot to parse_gsa.
int* sats_in_use(NMEA_PORT_INFO* port) {
  if (port->pnSatsInUse == nullptr) {
    port->pnSatsInUse = static_cast<int*>(H_MEMORY_pvCalloc(NMEA_SATS_IN_USE_SLOTS, sizeof(int)));
  }
  return port->pnSatsInUse;
}

// ---- GGA ----

void fall_back_to_saved(NMEA_PORT_INFO* port) {
  // Puts ILAT and ILON back to SLAT and SLON when GGA brought no usable position. Nothing is
  // written when SLAT cannot be read or when both live items already hold the saved values.
  S32 slat = 0, slon = 0, ilat = 0, ilon = 0;
  if (H_DATABASE_bFetchS32(FOURCC("SLAT"), &slat, nullptr, nullptr) == FALSE) return;
  H_DATABASE_bFetchS32(FOURCC("SLON"), &slon, nullptr, nullptr);
  const bool live = H_DATABASE_bFetchS32(FOURCC("ILAT"), &ilat, nullptr, nullptr) != FALSE &&
                    H_DATABASE_bFetchS32(FOURCC("ILON"), &ilon, nullptr, nullptr) != FALSE;
  if (live && ilat == slat && ilon == slon) return;
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), slat, port->GPSWritePriority, D_POSITION_LAT_MM, nullptr,
                                  kLiveTimeout);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), slon, port->GPSWritePriority, D_POSITION_LON_MM, nullptr,
                                  kLiveTimeout);
}

// Each value is published as soon as its field is read, so a sentence that ends early still
// updates the items before the gap and leaves the later ones alone.
void parse_gga(char* cur, NMEA_PORT_INFO* port) {
  if (take_field(&cur) == nullptr) return;
  if (T_NMEA_bParseLatLon(&cur, port->GPSWritePriority, nullptr, nullptr) == FALSE) {
    // Resetting the remembered quality makes the next nonzero one count as a change, which writes
    // UGPS again.
    port->u32PFI = 0;
    put_u32("IPFI", 0, port);
    fall_back_to_saved(port);
    return;
  }
  const char* f = take_field(&cur);
  if (f == nullptr) return;
  const int q = count(f);
  // UGPS is written on a change of quality only, while IPFI is renewed by each sentence that gets
  // this far.
  if (static_cast<U32>(q) != port->u32PFI) {
    port->u32PFI = static_cast<U32>(q);
    H_DATABASE_bUpdateEverythingU32(FOURCC("UGPS"), 1, P_NORMAL, D_UNKNOWN, nullptr, 0);
  }
  put_u32("IPFI", static_cast<U32>(q), port);
  if ((f = take_field(&cur)) == nullptr) return;
  int n = count(f);
  // A fix that reports zero satellites is published as 12, so ISAN does not contradict a nonzero
  // quality.
  if (q != 0 && n == 0) n = 12;
  put_u32("ISAN", static_cast<U32>(n), port);
  if ((f = take_field(&cur)) == nullptr) return;
  const float hdop = static_cast<float>(number(f));
  put_float("IHDP", hdop, port, D_FLOAT);
  if (port->eGPSType == GPS_TYPE_LEGACY || port->eSourceID == ID_NMEA2K_GPS) {
    // The position error is derived from HDOP alone: 2.0 gives 10.6.
    port->fPositionError = hdop * 5.3f;
    put_float("IEPE", port->fPositionError, port, D_DISTANCE);
  }
  if ((f = take_field(&cur)) == nullptr) return;
  // Altitude is stored as a depth quantity, converted from metres; readers must convert it back
  // with the same type.
  put_float("IALT", static_cast<float>(dConvertToInternal(number(f), D_DEPTH, U_METRES)), port, D_DEPTH);
  // Skips the altitude unit, the geoid separation and its unit.
  for (int skip = 0; skip < 3; ++skip) {
    if (take_field(&cur) == nullptr) return;
  }
  if ((f = take_field(&cur)) == nullptr) return;
  put_float("IDGA", static_cast<float>(number(f)), port, D_FLOAT);
  // The station id is the last field and ends at '*' rather than at a comma. Without a '*' the id
  // is published as 0.
  char* star = std::strchr(cur, '*');
  U32 station = 0;
  if (star != nullptr) {
    *star = '\0';
    station = static_cast<U32>(count(cur));
  }
  put_u32("IDGS", station, port);
}

// ---- RMC ----

int family_of(U32 source) {
  switch (source) {
    case ID_INTERNAL_GPS: return 0;
    case ID_EXTERNAL_GPS: return 1;
    case ID_NETWORK_GPS: return 2;
    // Other sources have no averaging ring, and callers must test for -1 before indexing s_aSpeed.
    default: return -1;
  }
}

// The heading to publish: the course while it is valid and the boat moves,
// otherwise the heading as it stands (a boat at rest keeps its last one).
float heading_rule(const NMEA_PORT_INFO* port, bool valid, float sog, float cog) {
  // A speed of 0.10 counts as moving for the external source but as standing still for the others.
  const float threshold = port->eSourceID == ID_EXTERNAL_GPS ? 0.09f : 0.12f;
  if (valid && sog >= threshold) return cog;
  float present = 0.f;
  if (H_DATABASE_bFetchFloat(FOURCC("IHDG"), &present, nullptr, nullptr) != FALSE) return present;
  // With no heading in the database yet, the course is better than nothing, even below the
  // threshold.
  return cog;
}

// Whether this RMC's speed is written: sources that average (and are not
// u-blox) give every second sample, unless the internal receiver is current
// while the user chose another source.
bool speed_written(const NMEA_PORT_INFO* port) {
  U32 current = 0;
  if (H_DATABASE_bFetchU32(FOURCC("CGPS"), &current, nullptr, nullptr) == FALSE) return true;
  // The family is that of the current source, not of the port that sent the sentence.
  const int fam = family_of(current);
  if (fam < 0 || port->eGPSType == GPS_TYPE_UBLOX) return true;
  U32 choice = T_NMEA_u32SGPP();
  H_DATABASE_bFetchU32(FOURCC("SGPP"), &choice, nullptr, nullptr);
  if (choice != ID_AUTO_SELECT && port->GPSWritePriority > P_SELECTED_GPS_OVERRIDE && current == ID_INTERNAL_GPS) {
    return true;
  }
  // parse_rmc has already advanced the count, so the second, fourth and later even samples are the
  // ones written.
  return s_aSpeed[fam].u32Count % 2 == 0;
}

void set_time(const char* hms, const char* date, NMEA_PORT_INFO* port) {
  std::tm tm{};
  tm.tm_hour = two_digits(hms);
  tm.tm_min = two_digits(hms + 2);
  tm.tm_sec = two_digits(hms + 4);
  tm.tm_mday = two_digits(date);
  tm.tm_mon = two_digits(date + 2) - 1;
  // tm_year counts from 1900, so two digits are taken as 20yy: "24" gives 124, the year 2024.
  // Months count from 0.
  tm.tm_year = 100 + two_digits(date + 4);
  // A second of 60 is let through for leap seconds. An impossible date or time leaves both the
  // items and the clock untouched.
  if (tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_mon < 0 ||
      tm.tm_mon > 11) {
    return;
  }
  // UTC on the wire: converted as UTC, whatever the host's zone.
  const S64 t = static_cast<S64>(timegm(&tm));
  put_u32("ITME", static_cast<U32>(t), port, D_DATETIME);
  put_u32("IDTM", static_cast<U32>(t), port, D_DATETIME);
  // Compares with the time last given, not with the running clock, so a steady receiver sets the
  // clock about once an hour and a jump of an hour or more sets it at once.
  if (std::llabs(t - s_s64ClockGiven) >= 3600) {
    svc_clock::set_wall_seconds(t);
    s_s64ClockGiven = t;
  }
  if (NMEA_hooks().isMyChartView(UNKNOWN_VIEW) != FALSE || NMEA_hooks().isMyBirdsEyeView(UNKNOWN_VIEW) != FALSE) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

// Position, speed and heading are handled before the date is checked, so a bad date costs only the
// time update. hms stays usable until the end because fields are cut in place, not copied.
void parse_rmc(char* cur, NMEA_PORT_INFO* port) {
  const char* hms = take_field(&cur);
  if (hms == nullptr || std::strlen(hms) < 6 || !digits(hms, 6)) return;
  const char* status = take_field(&cur);
  // Any status but A drops the sentence before anything is written.
  if (status == nullptr || status[0] != 'A') return;
  if (T_NMEA_bParseLatLon(&cur, port->GPSWritePriority, &port->RMC_Lat, &port->RMC_Lon) == FALSE) return;
  const char* speed = take_field(&cur);
  if (speed == nullptr) return;
  const char* course = take_field(&cur);
  if (course == nullptr) return;
  float sog = static_cast<float>(dConvertToInternal(number(speed), D_SPEED, U_KNOTS));
  float cog = static_cast<float>(number(course));
  bool valid = true;
  const int fam = family_of(port->eSourceID);
  // A blank course still gives a speed. With valid false, heading_rule then keeps the present
  // heading whatever the speed is.
  if (course[0] == '\0') {
    valid = false;
    put_float("ISOG", sog, port, D_SPEED);
    // The internal receiver moves without giving a course, so bCalculateCOG is set, which takes
    // part in the velocity test below.
    if (port->eSourceID == ID_INTERNAL_GPS && sog > 0.25f) {
      port->bCalculateCOG = TRUE;
      H_DATABASE_bUpdateValueBoolean(FOURCC("SCCG"), TRUE, P_NORMAL);
    }
  } else if (fam >= 0 && port->eGPSType != GPS_TYPE_UBLOX) {
    SPEED_FAMILY& f = s_aSpeed[fam];
    // An unchanged position means the course carries no information, so the previous one is kept,
    // and a speed of 0.09 or less enters the ring as 0.
    if (port->RMC_Lat == port->RMC_pre_Lat && port->RMC_Lon == port->RMC_pre_Lon) {
      cog = f.fPrevCourse;
      if (sog <= 0.09f) sog = 0.f;
    }
    f.afSpeed[f.u32Count % kSpeedSamples] = sog;
    ++f.u32Count;
    float sum = 0.f;
    for (float s : f.afSpeed) sum += s;
    // The factor is one over kSpeedSamples; change the two together.
    sog = sum * 0.1f;
    port->RMC_pre_Lat = port->RMC_Lat;
    port->RMC_pre_Lon = port->RMC_Lon;
    f.fPrevCourse = cog;
  } else {
    put_float("ISOG", sog, port, D_SPEED);
    cog = heading_rule(port, true, sog, cog);
    put_float("IHDG", cog, port, D_HEADING);
  }
  // With both flags set on the internal port the closing writes of ISOG and IHDG are skipped, so
  // they do not compete with the velocity data. The ring and the previous position are kept up
  // regardless.
  const bool velocity_publishes =
      port->eSourceID == ID_INTERNAL_GPS && port->bCalculateCOG != FALSE && port->bReceivedVELNED != FALSE;
  if (!velocity_publishes) {
    if (speed_written(port)) put_float("ISOG", sog, port, D_SPEED);
    put_float("IHDG", heading_rule(port, valid, sog, cog), port, D_HEADING);
  }
  // The date may be followed by a comma or directly by '*', and take_last_field accepts either.
  const char* date = take_last_field(&cur);
  if (std::strlen(date) < 6 || !digits(date, 6)) return;
  set_time(hms, date, port);
}

// ---- Heading sensor ----

void smooth_heading(float t, const NMEA_PORT_INFO* port) {
  // k is the oldest slot, about to be overwritten, and p the one written last. Adding
  // kHeadingSamples - 1 instead of subtracting 1 keeps the unsigned count from wrapping at 0.
  const U32 k = s_u32HeadingCount % kHeadingSamples;
  const U32 p = (s_u32HeadingCount + kHeadingSamples - 1) % kHeadingSamples;
  float out = t;
  // The first five samples only fill the ring and are passed on unsmoothed.
  if (s_u32HeadingCount < kHeadingSamples) {
    s_afHeading[s_u32HeadingCount] = t;
  } else {
    // Unwrap across north against the slot written last time; when the
    // slots themselves have drifted a full turn away, bring them back.
    if (s_afHeading[p] - t > 180.f) {
      out = t + 360.f;
      // After a further full turn the last slot may be 718 for a raw 358. Lowering all slots by
      // 360 makes it 358, which fits the 362 now stored for t = 2.
      if (s_fPrevHeading > 270.f && t < 90.f && s_afHeading[p] > 360.f) {
        for (float& s : s_afHeading) s -= 360.f;
      }
    }
    // The same in the other direction: a last slot of 2 and t = 358 store -2.
    if (s_afHeading[p] - t < -180.f) {
      out = t - 360.f;
      if (s_fPrevHeading < 90.f && t > 270.f && s_afHeading[p] < -270.f) {
        for (float& s : s_afHeading) s += 360.f;
      }
    }
    s_afHeading[k] = out;
    float sum = 0.f;
    for (float s : s_afHeading) sum += s;
    // The factor is one over kHeadingSamples.
    out = sum * 0.2f;
  }
  ++s_u32HeadingCount;
  s_fPrevHeading = t;
  // The mean may lie outside the circle, so it is brought back before it is published.
  out = into_circle(out);
  // The count is already advanced here, so the first, third, fifth and later odd samples are
  // written.
  if (s_u32HeadingCount % 2 == 1) put_float("IHDC", out, port, D_HEADING);
}

void parse_hdg(char* cur, NMEA_PORT_INFO* port) {
  const char* f = take_field(&cur);
  if (f == nullptr) return;
  double heading = number(f);
  S32 offset = 0;
  // The offset is applied before IHDM is written, so the variation below is added to a corrected
  // heading.
  if (H_DATABASE_bFetchS32(FOURCC("SCHO"), &offset, nullptr, nullptr) != FALSE) heading = into_circle(heading + offset);
  put_float("IHDM", static_cast<float>(heading), port, D_HEADING);
  if ((f = take_field(&cur)) == nullptr) return;
  // Kept for the HDG output and not applied to the heading here.
  s_fMagDeviation = static_cast<float>(number(f));
  // Without W or E as the deviation direction parsing ends, with IHDM already written but IHDC not
  // renewed.
  if ((f = take_field(&cur)) == nullptr || (f[0] != 'W' && f[0] != 'E')) return;
  s_cMagDevDirection = f[0];
  if ((f = take_field(&cur)) == nullptr) return;
  double variation = number(f);
  f = take_last_field(&cur);
  // West counts as negative: a heading of 100 with 5 W gives 95 true. Any letter but W or E leaves
  // IHDC alone.
  if (f[0] == 'W') {
    variation = -variation;
  } else if (f[0] != 'E') {
    return;
  }
  smooth_heading(into_circle(heading + variation), port);
}

void parse_first_field(char* cur, NMEA_PORT_INFO* port, const char (&id)[5]) {
  const char* f = take_field(&cur);
  if (f != nullptr) put_float(id, static_cast<float>(number(f)), port, D_HEADING);
}

void parse_rot(char* cur, NMEA_PORT_INFO* port) {
  const char* f = take_field(&cur);
  if (f == nullptr) return;
  const float rate = static_cast<float>(number(f));
  // The rate is published only when the status field that follows it says A.
  if (take_last_field(&cur)[0] == 'A') put_float("IROT", rate, port, D_FLOAT);
}

// ---- Satellites ----

void parse_gsa(char* cur, NMEA_PORT_INFO* port, bool gngsa) {
  if (take_field(&cur) == nullptr) return;
  const char* mode = take_field(&cur);
  if (mode == nullptr) return;
  int* sats = sats_in_use(port);
  if (sats == nullptr) return;
  int start = 0;
  // A later GNGSA of the same fix appends after the ids already stored: if the first list filled 7
  // slots, the second starts at index 7. A full table ignores the rest.
  if (gngsa && s_bFirstGNGSA == FALSE) {
    while (start < 12 && sats[start] != 0) ++start;
    if (start == 12) return;
  } else {
    put_u32("IGSM", static_cast<U32>(integer(mode)), port);
  }
  if (gngsa) s_bFirstGNGSA = FALSE;
  for (int i = 0; i < 12; ++i) {
    const char* id = take_field(&cur);
    if (id == nullptr) return;
    // The first list overwrites all twelve slots when complete, since a blank id reads as 0 and
    // clears its slot. Appended ids beyond the twelfth are dropped.
    if (start + i < 12) sats[start + i] = integer(id);
  }
}

void parse_gsv(char* cur, NMEA_PORT_INFO* port, bool glonass) {
  SAT_TABLE_OWNER& owner = s_aSatOwner[glonass ? 1 : 0];
  const U64 now = svc_clock::mono_ms();
  // A larger priority number is the weaker one here: such a port is ignored until the last writer
  // has been silent for more than 3 seconds. An equal or smaller number takes the table over at
  // once.
  if (now - owner.u64LastMs <= kSatelliteHoldMs && port->GPSWritePriority > owner.u32Priority) return;
  owner.u32Priority = port->GPSWritePriority;
  owner.u64LastMs = now;
  const char* f = take_field(&cur);
  if (f == nullptr) return;
  const int total = integer(f);
  if ((f = take_field(&cur)) == nullptr) return;
  const int n = integer(f);
  if (n < 1) return;
  // In a sentence without satellites this count is directly followed by '*', so it is read as a
  // last field.
  take_last_field(&cur);  // satellites in view
  // Five sentences of four satellites cover channels 1 to 20; the second satellite of sentence 3
  // is channel 10.
  if (n <= 5) {
    sats_in_use(port);
    for (int j = 1; j <= 4; ++j) {
      if (*cur == '\0' || *cur == '*') break;
      NMEA_hooks().parseSatelliteDetails(&cur, (n - 1) * 4 + j, port, glonass ? TRUE : FALSE);
    }
  }
  // The last sentence clears the channels the group did not use: with a total of 3 the clearing
  // starts at 13. The 64-bit slot keeps a huge total from overflowing when multiplied by 4.
  if (n == total) {
    for (S64 slot = static_cast<S64>(total) * 4 + 1; slot <= NMEA_SAT_CHANNELS; ++slot) {
      H_DATABASE_bUpdateEverythingU32(T_NMEA_fcidSatelliteItem(glonass ? TRUE : FALSE, static_cast<int>(slot)), 0,
                                      port->GPSWritePriority, D_SAT_DATA, nullptr, kLiveTimeout);
    }
  }
}

// ---- Dispatch ----

bool is_dongle(const char* pSentence) {
  // Works on a copy because the name is cut at its comma, while the sentence must stay whole for
  // the parser that follows.
  char copy[kCopyBytes + 1];
  std::strncpy(copy, pSentence, kCopyBytes);
  copy[kCopyBytes] = '\0';
  copy[std::strcspn(copy, ",")] = '\0';
  if (std::strncmp(copy, "PTSI", 4) != 0) return false;
  const int number = integer(copy + 4);
  return (number >= 100 && number <= 103) || number == 125;
}

// The length test comes first, since the comparison skips the two talker characters.
bool kind_is(const char* s, const char* three) { return std::strlen(s) >= 5 && std::strncmp(s + 2, three, 3) == 0; }

void decode_vdm(char* pSentence) {
  U32 now = 0;
  H_DATABASE_bFetchU32(FOURCC("IDTM"), &now, nullptr, nullptr);
  // Held over both the decoding and the collision calculation, so other users of this lock do not
  // see one without the other.
  MutexGuard guard(RES_AIS_DATA);
  U32 total = 0, number = 0;
  if (T_NMEA_u32AisDecodeVDM(&total, &number, pSentence, &now) == kDecoded) T_NMEA_vAisCalculateCollisionValue();
}

// Returns FALSE when the sentence does not count as data from the port.
BOOLEAN dispatch(const char* name, char* fields, NMEA_PORT_INFO* port) {
  // The two talker letters are ignored for the standard names, except that GNGSA and GLGSV are
  // told apart from their kin.
  const bool standard = std::strlen(name) == 5;
  const char* kind = name + 2;
  if (standard && std::strcmp(kind, "GGA") == 0) {
    s_bFirstGNGSA = TRUE;
    parse_gga(fields, port);
  } else if (standard && std::strcmp(kind, "RMC") == 0) {
    s_bFirstGNGSA = TRUE;
    parse_rmc(fields, port);
  } else if (standard && std::strcmp(kind, "HDG") == 0) {
    parse_hdg(fields, port);
  } else if (standard && std::strcmp(kind, "HDT") == 0) {
    parse_first_field(fields, port, "IHDT");
  } else if (standard && std::strcmp(kind, "HDM") == 0) {
    parse_first_field(fields, port, "IHDM");
  } else if (standard && std::strcmp(kind, "ROT") == 0) {
    parse_rot(fields, port);
  } else if (standard && std::strcmp(kind, "GSA") == 0) {
    parse_gsa(fields, port, std::strcmp(name, "GNGSA") == 0);
  } else if (standard && std::strcmp(kind, "GSV") == 0) {
    parse_gsv(fields, port, std::strcmp(name, "GLGSV") == 0);
  } else if ((standard && std::strcmp(kind, "TXT") == 0) || std::strcmp(name, "PEMT") == 0 ||
             std::strncmp(name, "PUBX", 4) == 0 || std::strncmp(name, "PSRF", 4) == 0 ||
             std::strncmp(name, "PTSI", 4) == 0) {
    // Here the hook decides whether the sentence counts as data from the port.
    return NMEA_hooks().parseDeviceSentence(name, fields, port);
  }
  // Unknown names and sentences a parser gave up on still count as data.
  return TRUE;
}

}  // namespace

FOURCHARID T_NMEA_fcidSatelliteItem(BOOLEAN bGlonass, int nChannel) {
  // One character per channel: 9 gives '9', 10 gives 'A' and 20 gives 'K'.
  const char slot = static_cast<char>(nChannel <= 9 ? '0' + nChannel : 'A' + (nChannel - 10));
  return MAKE_FOURCHARID('I', 'S', bGlonass != FALSE ? 'B' : 'A', slot);
}

void T_NMEA_vParseSentence(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo) {
  if (pSentence == nullptr || pNMEAPortInfo == nullptr) return;
  NMEA_PORT_INFO* port = pNMEAPortInfo;
  // Tested before the system state, so dongle sentences are handled in playback as well.
  if (is_dongle(pSentence)) {
    NMEA_hooks().parseDongleSentence(pSentence, port);
    return;
  }
  const U32 state = T_NMEA_u32SystemState();
  if (state == STATE_PLAYBACK) return;
  port->bSentenceReceived = TRUE;
  const bool ais = kind_is(pSentence, "VDM") || kind_is(pSentence, "VDO") || kind_is(pSentence, "BBM") ||
                   kind_is(pSentence, "ABM") || std::strncmp(pSentence, "PSMT", 4) == 0;
  if (ais) {
    const bool vdm = kind_is(pSentence, "VDM");
    // Runs once, on the first AIS sentence. Unless that sentence is a VDM, nothing more is done
    // with it.
    if (s_bAisMenusSetUp == FALSE) {
      NMEA_hooks().setupAISMenuItems();
      port->bChannelIsAIS = TRUE;
      s_bAisMenusSetUp = TRUE;
      if (!vdm) return;
    }
    BOOLEAN tracking = FALSE;
    // With tracking off or unreadable, a VDM is not decoded and goes on to the checks below.
    if (vdm && H_DATABASE_bFetchBoolean(FOURCC("SAIS"), &tracking, nullptr, nullptr) != FALSE && tracking != FALSE) {
      decode_vdm(pSentence);
      return;
    }
  } else if (state == STATE_SIMULATION) {
    // Simulation drops the other sentences, so received positions do not disturb the simulated
    // ones, while AIS has been dealt with above.
    return;
  }
  // Once a port is marked as AIS, its ordinary sentences are no longer parsed.
  if (port->bChannelIsAIS != FALSE) return;
  char* comma = std::strchr(pSentence, ',');
  if (comma == nullptr) return;
  *comma = '\0';
  // The name now ends at the cut comma, and the fields start right behind it.
  if (dispatch(pSentence, comma + 1, port) != FALSE) NMEA_hooks().gpsDetected(port);
}

float T_NMEA_fMagDeviation() { return s_fMagDeviation; }
char T_NMEA_cMagDevDirection() { return s_cMagDevDirection; }

void T_NMEA_vResetParserForTest() {
  for (SPEED_FAMILY& f : s_aSpeed) f = SPEED_FAMILY{};
  for (float& h : s_afHeading) h = 0.f;
  s_u32HeadingCount = 0;
  s_fPrevHeading = 0.f;
  for (SAT_TABLE_OWNER& o : s_aSatOwner) o = SAT_TABLE_OWNER{P_DEFAULT_SETTING, 0};
  s_bFirstGNGSA = TRUE;
  s_s64ClockGiven = 0;
  s_fMagDeviation = 0.f;
  s_cMagDevDirection = '\0';
  s_bAisMenusSetUp = FALSE;
  T_NMEA_vResetPositionForTest();
}
