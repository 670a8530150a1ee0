#include "nmea/ais/t_nmea_ais.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_geometry.h"
#include "nmea/ais/ais_exe.h"
#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea_position.h"
#include "runtime/h_database.h"
#include "runtime/h_tick.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"

// The Unicode languages have no text of their own: the English one is shown, widened.
#define AIS_PHRASE(name, english)                                                                                     \
  const ARRAY_OF_STRING_PTRS name = {english, english, english, english, english, english, english, english, english, \
                                     english, english, english, english, english, english, english, english, english, \
                                     english, english, english, english, nullptr, nullptr, nullptr, nullptr, nullptr}

AIS_PHRASE(Wing_In_Ground, "Wing in ground");
AIS_PHRASE(Fishing, "Fishing");
AIS_PHRASE(Towing, "Towing");
AIS_PHRASE(Dredger, "Dredger");
AIS_PHRASE(Dive_Vessel, "Dive vessel");
AIS_PHRASE(Millitary, "Millitary");
AIS_PHRASE(Sailing, "Sailing");
AIS_PHRASE(Passenger, "Passenger");
AIS_PHRASE(Reserved, "Reserved");
AIS_PHRASE(High_Speed_Craft, "High speed craft");
AIS_PHRASE(Pilot_Vessel, "Pilot Vessel");
AIS_PHRASE(Tugs, "Tugs");
AIS_PHRASE(Port_Tenders, "Port tenders");
AIS_PHRASE(Vessel_With_Antipollution, "Vessel with antipollution");
AIS_PHRASE(Law_Enforcement, "Law enforcement");
AIS_PHRASE(Spare_For_Assignment, "Spare for assignment");
AIS_PHRASE(Medical_Transport, "Medical transport");
AIS_PHRASE(RR_Resolution_N18, "RR resolution N18");
AIS_PHRASE(Cargo, "Cargo");
AIS_PHRASE(Tanker, "Tanker");
AIS_PHRASE(Unknown, "Unknown");

namespace {

// Guarded by RES_AIS_DATA.
AISPOOL s_aAisDB;

// Metres per minute per knot over the 1024 of the Mercator scale factor,
// and metres per minute per knot.
constexpr double kVelocityPerKnot = 0.030143229166666667;
constexpr double kMetresPerMinutePerKnot = 30.866666666666667;
constexpr double kMetresPerNm = 1852.0;
constexpr double kTanFiveDegrees = 0.08748866352592401;
constexpr double kParallelPart = 0.006683;

bool fetch_float(const char (&id)[5], float* value) {
  return H_DATABASE_bFetchFloat(FOURCC(id), value, nullptr, nullptr) != FALSE;
}

// The own heading: 'IHDC' when present, else 'IHDG'.
bool own_heading(float* heading) {
  float corrected = 0.f;
  if (fetch_float("IHDC", &corrected)) {
    *heading = corrected;
    return true;
  }
  return fetch_float("IHDG", heading);
}

// A point the inverse Mercator conversion accepts.
bool on_plane(const POINT& p) {
  return std::abs(static_cast<S64>(p.y)) <= NV_Y_LIMIT && std::abs(static_cast<S64>(p.x)) <= NV_X_LIMIT;
}

// The Mercator scale factor × 1024 at Mercator y, interpolated between the
// rows of the scale table (a row every 65536 m): within 0.1 % of the exact
// factor up to the plane's edge, where the table's own rounding is 0.05 %.
double scaling_at(S64 y) {
  const S64 a = y < 0 ? -y : y;
  const S64 row = a >> 16;
  if (row >= 255) return au16ScalingMMPerKm[255];
  const double low = au16ScalingMMPerKm[static_cast<size_t>(row)];
  const double high = au16ScalingMMPerKm[static_cast<size_t>(row + 1)];
  return low + (high - low) * static_cast<double>(a & 0xFFFF) * (1.0 / 65536.0);
}

// The rhumb-line distance in nautical miles between two Mercator points: the
// straight Mercator distance (x across the date line the short way) in true
// metres at the scale of the rows it crosses, with no conversion to latitude and
// longitude (within 0.05 % of the conversions' value); 0 for coincident
// points. False when a point lies beyond the plane.
bool distance_nm(const POINT& own, const POINT& target, double* nm) {
  *nm = 0.0;
  if (!on_plane(own) || !on_plane(target)) return false;
  S64 dx = static_cast<S64>(target.x) - own.x;
  if (dx > NV_X_LIMIT) dx -= NV_X_WRAP;
  if (dx < -NV_X_LIMIT) dx += NV_X_WRAP;
  const S64 dy = static_cast<S64>(target.y) - own.y;
  if (dx == 0 && dy == 0) return true;
  const double merc = std::sqrt(static_cast<double>(dx * dx + dy * dy));
  // The mean of 1 / scale over the rows the line crosses (Simpson's rule:
  // long northward lines stay within the table's tolerance too).
  const double scaling = scaling_at((static_cast<S64>(own.y) + target.y) / 2);
  const double mean = (1.0 / scaling_at(own.y) + 4.0 / scaling + 1.0 / scaling_at(target.y)) / 6.0;
  double perMerc = (1024.0 / kMetresPerNm) * mean;
  // Within 5 degrees of east or west a rhumb line is measured along the
  // parallel (minutes of longitude times the cosine of the latitude), which
  // parts from the meridian's scale of the table by 1 + 0.006683 x cos^2 of
  // the latitude, the cosine being 1024 / scaling (within 0.05 %).
  const double across = 1024.0 / scaling;
  if (static_cast<double>(dy < 0 ? -dy : dy) <= static_cast<double>(dx < 0 ? -dx : dx) * kTanFiveDegrees)
    perMerc /= 1.0 + kParallelPart * across * across;
  *nm = merc * perMerc;
  return true;
}

// The last collision values of each pool slot and the inputs they came
// from: a target whose inputs and the own ship's are those of the last
// computation gets the same values again without computing them (after an
// AIS sentence only one target has changed). Guarded by RES_AIS_DATA.
struct MEMO {
  bool valid = false;
  double lat = 0.0, lon = 0.0, sog = 0.0, cog = 0.0;
  S32 ownX = 0, ownY = 0, hO = 0;
  float s = 0.f;
  bool written = false;  // false: the values were left as they were
  double cpa = 0.0, tcpa = 0.0;
  POINT target{};  // the target's Mercator point, kept while lat and lon stay
  bool targetOk = false;
};
MEMO s_memo[AIS_MAX_TARGETS];

void forget_memo() {
  for (MEMO& m : s_memo) m = MEMO{};
}

// A point moved `minutes` along `heading` (whole degrees) at `knots`, the
// distance scaled by the Mercator factor at the point; 64-bit throughout,
// the result held within the S32 range.
POINT advance(const POINT& from, double minutes, double knots, S32 heading, U16 scaling) {
  const auto clamp = [](std::int64_t v) {
    return static_cast<S32>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  };
  const double metres = std::trunc(minutes * knots * kMetresPerMinutePerKnot);
  const double limit = 4.0e12;  // far beyond any Mercator plane; keeps the products within 64 bits
  const std::int64_t d64 = static_cast<std::int64_t>(metres > limit ? limit : metres < -limit ? -limit : metres);
  const std::int64_t d = d64 * scaling / 1024;
  const std::int64_t x = from.x + ((static_cast<std::int64_t>(U_NAV_nIntSin(heading)) * d) >> 16);
  const std::int64_t y = from.y + ((static_cast<std::int64_t>(U_NAV_nIntCos(heading)) * d) >> 16);
  return POINT{clamp(x), clamp(y)};
}

S32 whole_degrees(double degrees) { return static_cast<S32>(std::lround(std::fmod(degrees, 360.0))); }

// trunc(velocity × sine) >> 16 of the single-precision product.
std::int64_t component(float velocity, S32 sine) {
  return static_cast<std::int64_t>(std::trunc(velocity * static_cast<float>(sine))) >> 16;
}

}  // namespace

void T_NMEA_vAisInit() {
  MutexGuard guard(RES_AIS_DATA);
  ais_InitStruct(&s_aAisDB);
  forget_memo();
}

void T_NMEA_vAisResetForTest() {
  MutexGuard guard(RES_AIS_DATA);
  ais_InitStruct(&s_aAisDB);
  forget_memo();
  ais_manager::AISManager& manager = ais_Manager();
  std::memset(manager.partialSentence, 0, sizeof manager.partialSentence);
  manager.partialLength = 0;
}

AISPOOL* T_NMEA_pAisPool() { return &s_aAisDB; }

U32 T_NMEA_u32AisDecodeVDM(U32* pTotal, U32* pNumber, char* pSentence, U32* pNow) {
  return ais_DecodeVDM(&s_aAisDB, pTotal, pNumber, pSentence, pNow);
}

void T_NMEA_vAisCalculateCollisionValue() {
  float sog = 0.f, heading = 0.f;
  S32 ownY = 0, ownX = 0;
  if (!fetch_float("ISOG", &sog) || !fetch_float("IHDG", &heading) ||
      H_DATABASE_bFetchS32(FOURCC("ILAT"), &ownY, nullptr, nullptr) == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("ILON"), &ownX, nullptr, nullptr) == FALSE) {
    return;
  }
  own_heading(&heading);
  const POINT own{ownX, ownY};
  const float s = static_cast<float>(dConvertFromInternal(sog, D_SPEED, U_KNOTS));
  // The own speed and heading come from outside: one that is no number, or a
  // speed no boat makes, counts as a missing one (and keeps the products of
  // the velocities below within 64 bits).
  if (!std::isfinite(heading) || !std::isfinite(s) || std::fabs(s) > AIS_OWN_SPEED_LIMIT_KNOTS) return;
  const U16 ownScaling = U_NAV_u16ScalingMMPerKm(ownY);
  const float vO = s > 0.25f ? static_cast<float>(s * kVelocityPerKnot * ownScaling) : 0.f;
  const S32 hO = whole_degrees(heading);

  const UINT count = s_aAisDB.NumOfTargets < AIS_MAX_TARGETS ? s_aAisDB.NumOfTargets : AIS_MAX_TARGETS;
  for (UINT i = 0; i < count && s_aAisDB.TargetStruct[i].aisInfo.validTarget != FALSE; ++i) {
    aisTargetINFO& t = s_aAisDB.TargetStruct[i].aisInfo;
    MEMO& m = s_memo[i];
    const bool sameTarget = m.valid && m.lat == t.Latitude && m.lon == t.Longitude;
    if (sameTarget && m.sog == t.Sog && m.cog == t.Cog && m.ownX == ownX && m.ownY == ownY && m.s == s &&
        m.hO == hO) {
      if (m.written) {
        t.CPA = m.cpa;
        t.TCPA = m.tcpa;
      }
      continue;
    }
    if (!sameTarget) {
      const POSITION where{t.Latitude, t.Longitude};
      m.targetOk = NV_bSucceeded(nv_DegrToMeter(&where, &m.target));
    }
    m = MEMO{true, t.Latitude, t.Longitude, t.Sog, t.Cog, ownX, ownY, hO, s, false, 0.0, 0.0, m.target, m.targetOk};
    if (!m.targetOk) continue;  // beyond the Mercator plane
    const POINT target = m.target;
    double present = 0.0;
    if (!distance_nm(own, target, &present)) continue;
    m.written = true;
    const U16 targetScaling = U_NAV_u16ScalingMMPerKm(target.y);
    const float vT = static_cast<float>(t.Sog * kVelocityPerKnot * targetScaling);
    const S32 hT = whole_degrees(t.Cog);
    const std::int64_t dvx = component(vT, U_NAV_nIntSin(hT)) - component(vO, U_NAV_nIntSin(hO));
    const std::int64_t dvy = component(vT, U_NAV_nIntCos(hT)) - component(vO, U_NAV_nIntCos(hO));
    const double a = static_cast<double>(dvx * dvx + dvy * dvy);
    const std::int64_t dot = (static_cast<std::int64_t>(own.x) - target.x) * dvx +
                             (static_cast<std::int64_t>(own.y) - target.y) * dvy;
    const double tcpa = (a <= 0.0001 || vO == 0.f) ? 0.0 : static_cast<double>(dot) / a;
    if (tcpa <= 0.0) {
      m.tcpa = 0.0;
      m.cpa = present;
    } else {
      const POINT ownThen = advance(own, tcpa, s, hO, ownScaling);
      const POINT targetThen = advance(target, tcpa, t.Sog, hT, targetScaling);
      double cpa = 0.0;
      m.tcpa = tcpa;
      // A meeting point beyond the Mercator plane: the present distance stands for it.
      m.cpa = distance_nm(ownThen, targetThen, &cpa) ? cpa : present;
    }
    t.CPA = m.cpa;
    t.TCPA = m.tcpa;
  }
}

BOOLEAN T_NMEA_bAisHasAlarm(ais_DeviceInfo* pAisInfo) {
  if (pAisInfo == nullptr || pAisInfo->aisInfo.validTarget == FALSE) return FALSE;
  const aisTargetINFO& t = pAisInfo->aisInfo;
  const POSITION where{t.Latitude, t.Longitude};
  POINT target{};
  if (!NV_bSucceeded(nv_DegrToMeter(&where, &target))) return FALSE;
  float limit = 0.f;
  U32 seconds = 0;
  // Limits the user never set raise no alarm.
  if (!fetch_float("SCPA", &limit) || H_DATABASE_bFetchU32(FOURCC("STCP"), &seconds, nullptr, nullptr) == FALSE) {
    return FALSE;
  }
  S32 ownY = 0, ownX = 0;
  BOOLEAN validY = FALSE, validX = FALSE;
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &ownY, &validY, nullptr) == FALSE || validY == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("ILON"), &ownX, &validX, nullptr) == FALSE || validX == FALSE) {
    return FALSE;
  }
  const POINT own{ownX, ownY};
  double d = 0.0;
  if (distance_nm(own, target, &d) && d > 0.0 && d <= limit) return TRUE;
  if (t.CPA > limit) return FALSE;
  if (t.TCPA <= 0.0) return FALSE;
  const double minutes = static_cast<double>(seconds) / 60.0;
  if (t.TCPA <= minutes) return TRUE;
  // The closest approach lies beyond the time limit: where both stand then.
  float sog = 0.f, heading = 0.f;
  if (!fetch_float("ISOG", &sog) || !own_heading(&heading)) return FALSE;
  const double s = dConvertFromInternal(sog, D_SPEED, U_KNOTS);
  POINT ownThen{}, targetThen{};
  T_NMEA_vCalFuturePos(&own, s, heading, minutes, &ownThen);
  T_NMEA_vCalFuturePos(&target, t.Sog, t.Cog, minutes, &targetThen);
  return (distance_nm(ownThen, targetThen, &d) && d > 0.0 && d <= limit) ? TRUE : FALSE;
}

BOOLEAN T_NMEA_bAisCheckTimeout(ais_DeviceInfo* pAisInfo, UINT index) {
  if (pAisInfo == nullptr || index >= s_aAisDB.NumOfTargets) return FALSE;
  U32 now = 0;
  if (H_DATABASE_bFetchU32(FOURCC("IDTM"), &now, nullptr, nullptr) == FALSE) return FALSE;
  if (H_TICK_u32ElapsedTime(static_cast<U32>(pAisInfo->ReceiveLastTime), now) < AIS_TARGET_TIMEOUT_S) return FALSE;
  const ULONG mmsi = pAisInfo->aisInfo.MMSI;
  ais_RemoveTarget(&s_aAisDB, index);
  NMEA_hooks().deleteTargetListIndex(mmsi, static_cast<int>(index));
  return TRUE;
}

BOOLEAN T_NMEA_bScanAisPoints(S32 nIndex, ais_DeviceInfo** ppAisInfo) {
  if (nIndex < 0 || static_cast<U32>(nIndex) >= s_aAisDB.NumOfTargets || ppAisInfo == nullptr) return FALSE;
  *ppAisInfo = &s_aAisDB.TargetStruct[nIndex];
  return TRUE;
}

U32 T_NMEA_u32GetAisNumOfTargets() { return s_aAisDB.NumOfTargets; }

int T_NMEA_s32GetAisIndex(ULONG nMMSI) {
  MutexGuard guard(RES_AIS_DATA);
  for (UINT i = 0; i < s_aAisDB.NumOfTargets; ++i) {
    if (s_aAisDB.TargetStruct[i].aisInfo.MMSI == nMMSI) return static_cast<int>(i);
  }
  return -1;
}

BOOLEAN T_NMEA_bAisTargetPosition(const ais_DeviceInfo* pInfo, double* pdLatitude, double* pdLongitude) {
  if (pInfo == nullptr || pInfo->aisInfo.validTarget == FALSE ||
      pInfo->aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] == FALSE) {
    return FALSE;
  }
  if (pdLatitude != nullptr) *pdLatitude = pInfo->aisInfo.Latitude;
  if (pdLongitude != nullptr) *pdLongitude = pInfo->aisInfo.Longitude;
  return TRUE;
}

void T_NMEA_vGetShipTypeStr(U32 nShipType, U32 nLang, char* pShipTypeStr) {
  if (pShipTypeStr == nullptr) return;
  const ARRAY_OF_STRING_PTRS* phrase = nullptr;
  if (nShipType >= 20 && nShipType <= 29) phrase = &Wing_In_Ground;
  else if (nShipType == 30) phrase = &Fishing;
  else if (nShipType == 31 || nShipType == 32) phrase = &Towing;
  else if (nShipType == 33) phrase = &Dredger;
  else if (nShipType == 34) phrase = &Dive_Vessel;
  else if (nShipType == 35) phrase = &Millitary;
  else if (nShipType == 36) phrase = &Sailing;
  else if (nShipType == 37 || (nShipType >= 60 && nShipType <= 69)) phrase = &Passenger;
  else if (nShipType == 38 || nShipType == 39) phrase = &Reserved;
  else if (nShipType >= 40 && nShipType <= 49) phrase = &High_Speed_Craft;
  else if (nShipType == 50) phrase = &Pilot_Vessel;
  else if (nShipType == 52) phrase = &Tugs;
  else if (nShipType == 53) phrase = &Port_Tenders;
  else if (nShipType == 54) phrase = &Vessel_With_Antipollution;
  else if (nShipType == 55) phrase = &Law_Enforcement;
  else if (nShipType == 56 || nShipType == 57) phrase = &Spare_For_Assignment;
  else if (nShipType == 58) phrase = &Medical_Transport;
  else if (nShipType == 59) phrase = &RR_Resolution_N18;
  else if (nShipType >= 70 && nShipType <= 79) phrase = &Cargo;
  else if (nShipType >= 80 && nShipType <= 89) phrase = &Tanker;
  else if (nShipType >= 90 && nShipType <= 99) phrase = &Unknown;
  const U32 lang = nLang < LANGUAGE_COUNT ? nLang : LANGUAGE_ENGLISH;
  const char* text = phrase != nullptr ? (*phrase)[lang] : " ";
  if (text == nullptr) {
    // A wide-text language: the English text widened.
    const char* english = (*phrase)[LANGUAGE_ENGLISH];
    U_WSTRING_vAscii2Unicode(pShipTypeStr, english, static_cast<U32>(2 * (std::strlen(english) + 1)), TRUE);
    return;
  }
  U_WSTRING_vw_strncpy(pShipTypeStr, text, 0, FALSE);
}
