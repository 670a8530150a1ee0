// Tide and current predictions of the stations of a port table: sums of
// harmonic constituents, their extremes and turns within a local day, and
// their series.
#include "vendorkit/tc_tides.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>

#include "vendorkit/bp_extras.h"

using namespace vendor_kit;

namespace {

constexpr SINT kMaxConstituents = 16;
constexpr double kMaxValue = 100.0;  // metres or knots, either way
constexpr double kMaxPhase = 360000.0;
constexpr S64 kDay = 86400;
// The daily tables look for turns between points this far apart: two
// extremes of one station closer than this are out of a tide's nature.
constexpr S64 kScanStep = 600;
constexpr double kDegree = std::numbers::pi / 180.0;

struct CONSTITUENT {
  double amplitude;
  double speed;  // degrees an hour
  double phase;  // degrees
};

struct STATION {
  double base;  // datum (metres) or mean stream (knots)
  double flood = -1.0;
  double ebb = -1.0;
  SINT n = 0;
  CONSTITUENT c[kMaxConstituents];

  double value(double t) const {
    double v = base;
    for (SINT i = 0; i < n; ++i) v += c[i].amplitude * std::cos((c[i].speed * t / 3600.0 - c[i].phase) * kDegree);
    return v;
  }
  // The change a second.
  double slope(double t) const {
    double v = 0.0;
    for (SINT i = 0; i < n; ++i) {
      v -= c[i].amplitude * c[i].speed * kDegree / 3600.0 * std::sin((c[i].speed * t / 3600.0 - c[i].phase) * kDegree);
    }
    return v;
  }
};

double f64at(const UCHAR* p) {
  const U64 bits = U64{u32at(p)} | (U64{u32at(p + 4)} << 32);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

bool value_ok(double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

// Reads the station of site iCode: a tide (kind 5) or current (kind 6) item.
ERRORCODE read_station(const BPTABLE* pTable, SINT iCode, bool tide, STATION* pStation) {
  if (!site_code_ok(pTable, iCode)) return VENDOR_ERR_ARGUMENT;
  if (pTable->aSites[iCode].iQualifier != (tide ? TIDE_STATION : CURRENT_STATION)) return BP_NOT_PRESENT;
  bool bad = false;
  const U8 want = tide ? BP_ITEM_TIDE : BP_ITEM_CURRENT;
  const ERRORCODE code = visit_items(pTable, iCode, [&](U8 kind, UINT32 address, U16 length) {
    if (kind != want) return false;
    UCHAR b[16 + 24 * kMaxConstituents];
    if (length < 16 || length > sizeof b) {
      bad = true;
      return true;
    }
    read(pTable->iChartId, address, b, length);
    STATION s{};
    s.base = f64at(b);
    if (tide) {
      s.n = u16at(b + 8);
    } else {
      const S16 flood = s16at(b + 8);
      const S16 ebb = s16at(b + 10);
      bad = flood < -1 || flood > 359 || ebb < -1 || ebb > 359;
      s.flood = flood;
      s.ebb = ebb;
      s.n = u16at(b + 12);
    }
    bad = bad || s.n < 1 || s.n > kMaxConstituents || length != 16 + 24 * s.n || !value_ok(s.base, kMaxValue);
    for (SINT i = 0; i < s.n && !bad; ++i) {
      const UCHAR* p = b + 16 + 24 * i;
      s.c[i] = CONSTITUENT{f64at(p), f64at(p + 8), f64at(p + 16)};
      bad = !value_ok(s.c[i].amplitude, kMaxValue) || !value_ok(s.c[i].speed, 360.0) || !(s.c[i].speed > 0.0) ||
            !value_ok(s.c[i].phase, kMaxPhase);
    }
    *pStation = s;
    return true;
  });
  if (bad) return VENDOR_ERR_FORMAT;
  return code;
}

// The UTC second of a local date and time of the table.
bool utc_of(const BPTABLE* pTable, const UT_DATETIME& dt, S64* pUtc) {
  const SLONG offset = pTable->HarmonicInfoTable.LocalTimeOffset;
  S64 local = 0;
  if (offset > UT_MAX_OFFSET || offset < -UT_MAX_OFFSET || !datetime_seconds(dt, &local)) return false;
  *pUtc = local - offset;
  return true;
}

// HHMMSS of a second of the local day.
SLONG packed(S64 second) {
  second = ((second % kDay) + kDay) % kDay;
  return static_cast<SLONG>(second / 3600 * 10000 + second / 60 % 60 * 100 + second % 60);
}

// The point within (a, b] where f changes sign, f(a) and f(b) on either side.
template <class F>
double root(F f, double a, double b) {
  const bool rising = f(a) < 0.0;
  for (int i = 0; i < 40; ++i) {
    const double m = 0.5 * (a + b);
    if ((f(m) < 0.0) == rising) {
      a = m;
    } else {
      b = m;
    }
  }
  return b;
}

// An event of a day: its UTC second and kind (+1 the function turns up
// through zero, -1 down).
struct TURN {
  double t;
  int direction;
};

// The turns of f within the local day from t0, in time order; at most max.
template <class F>
int turns(F f, double t0, TURN* out, int max) {
  int n = 0;
  double before = f(t0);
  for (S64 k = 1; k <= kDay / kScanStep && n < max; ++k) {
    const double a = t0 + static_cast<double>((k - 1) * kScanStep);
    const double b = t0 + static_cast<double>(k * kScanStep);
    const double after = f(b);
    if ((before < 0.0 && after >= 0.0) || (before > 0.0 && after <= 0.0)) {
      const double t = root(f, a, b);
      if (t < t0 + static_cast<double>(kDay)) out[n++] = TURN{t, before < 0.0 ? 1 : -1};
    }
    before = after;
  }
  return n;
}

// The local time of an event to the nearest minute, kept within its day.
SLONG minute_of(double t, double t0) {
  const auto minute = static_cast<S64>(std::llround((t - t0) / 60.0));
  return packed(std::clamp<S64>(minute, 0, kDay / 60 - 1) * 60);
}

ERRORCODE day_start(const BPTABLE* pTable, SLONG slDate, double* pStart) {
  S64 utc = 0;
  if (!utc_of(pTable, UT_DATETIME{slDate, 0}, &utc)) return VENDOR_ERR_ARGUMENT;
  *pStart = static_cast<double>(utc);
  return VENDOR_OK;
}

// The series' first UTC second and step, or an argument error.
ERRORCODE series(const BPTABLE* pTable, const UT_DATETIME& dt, SINT iHours, SINT iPointsPerHour, S64* pStart,
                 S64* pStep, SINT* pCount) {
  if (iHours < 2 || iPointsPerHour < 2 || 3600 % (iPointsPerHour - 1) != 0) return VENDOR_ERR_ARGUMENT;
  const S64 count = S64{iHours - 1} * (iPointsPerHour - 1) + 1;
  if (count > TC_MAX_SAMPLES || !utc_of(pTable, dt, pStart)) return VENDOR_ERR_ARGUMENT;
  *pStep = 3600 / (iPointsPerHour - 1);
  *pCount = static_cast<SINT>(count);
  return VENDOR_OK;
}

}  // namespace

ERRORCODE tc_DailyTidesByPortCode(const BPTABLE* pTable, SINT iCode, SLONG slDate, DAILY_TIDES* pDaily) {
  if (pTable == nullptr || pDaily == nullptr) return VENDOR_ERR_ARGUMENT;
  double t0 = 0.0;
  if (day_start(pTable, slDate, &t0) != VENDOR_OK) return VENDOR_ERR_ARGUMENT;
  STATION s{};
  const ERRORCODE code = read_station(pTable, iCode, true, &s);
  if (code != VENDOR_OK) return code;
  TURN found[TC_DAILY_TIDES];
  const int n = turns([&s](double t) { return s.slope(t); }, t0, found, TC_DAILY_TIDES);
  for (int i = 0; i < TC_DAILY_TIDES; ++i) {
    if (i < n) {
      // The slope turning down is a high water.
      pDaily->Tide[i] = TIDE{found[i].direction < 0 ? TC_HIGH_TIDE : TC_LOW_TIDE, minute_of(found[i].t, t0),
                             s.value(found[i].t)};
    } else {
      pDaily->Tide[i] = TIDE{TC_NO_TIDE, 0, 0.0};
    }
  }
  return VENDOR_OK;
}

ERRORCODE tc_DailyCurrentsByPortCode(const BPTABLE* pTable, SINT iCode, SLONG slDate, DAILY_CURRENTS* pDaily) {
  if (pTable == nullptr || pDaily == nullptr) return VENDOR_ERR_ARGUMENT;
  double t0 = 0.0;
  if (day_start(pTable, slDate, &t0) != VENDOR_OK) return VENDOR_ERR_ARGUMENT;
  STATION s{};
  const ERRORCODE code = read_station(pTable, iCode, false, &s);
  if (code != VENDOR_OK) return code;
  // Slacks (the stream through zero) and the strongest streams (its slope
  // through zero while it floods or ebbs), merged in time order.
  constexpr int kMax = 2 * kDay / kScanStep;
  static_assert(kMax >= TC_DAILY_CURRENTS);
  TURN slack[kMax];
  TURN peak[kMax];
  const int ns = turns([&s](double t) { return s.value(t); }, t0, slack, kMax);
  const int np = turns([&s](double t) { return s.slope(t); }, t0, peak, kMax);
  int i = 0, j = 0, out = 0;
  while (out < TC_DAILY_CURRENTS && (i < ns || j < np)) {
    if (j >= np || (i < ns && slack[i].t <= peak[j].t)) {
      const TURN& e = slack[i++];
      pDaily->Curr[out++] = CURRENT{e.direction > 0 ? TC_SLACK_BEFORE_FLOOD : TC_SLACK_BEFORE_EBB,
                                    minute_of(e.t, t0), -1.0, 0.0};
      continue;
    }
    const TURN& e = peak[j++];
    const double v = s.value(e.t);
    if (e.direction < 0 && v > 0.0) {
      pDaily->Curr[out++] = CURRENT{TC_MAX_FLOOD, minute_of(e.t, t0), s.flood, v};
    } else if (e.direction > 0 && v < 0.0) {
      pDaily->Curr[out++] = CURRENT{TC_MAX_EBB, minute_of(e.t, t0), s.ebb, -v};
    }
  }
  for (; out < TC_DAILY_CURRENTS; ++out) pDaily->Curr[out] = CURRENT{TC_NO_CURRENT, 0, -1.0, 0.0};
  return VENDOR_OK;
}

ERRORCODE tc_GetTidesByPortCode(const BPTABLE* pTable, SINT iCode, UT_DATETIME dtStart, SINT iHours,
                                SINT iPointsPerHour, TIDE* pBuffer) {
  if (pTable == nullptr || pBuffer == nullptr) return VENDOR_ERR_ARGUMENT;
  S64 start = 0, step = 0;
  SINT count = 0;
  if (series(pTable, dtStart, iHours, iPointsPerHour, &start, &step, &count) != VENDOR_OK) return VENDOR_ERR_ARGUMENT;
  STATION s{};
  const ERRORCODE code = read_station(pTable, iCode, true, &s);
  if (code != VENDOR_OK) return code;
  const S64 local = start + pTable->HarmonicInfoTable.LocalTimeOffset;
  for (SINT i = 0; i < count; ++i) {
    const auto t = static_cast<double>(start + i * step);
    pBuffer[i] = TIDE{s.slope(t) >= 0.0 ? TC_RISING_TIDE : TC_FALLING_TIDE, packed(local + i * step), s.value(t)};
  }
  return VENDOR_OK;
}

ERRORCODE tc_GetCurrentsByPortCode(const BPTABLE* pTable, SINT iCode, UT_DATETIME dtStart, SINT iHours,
                                   SINT iPointsPerHour, CURRENT* pBuffer) {
  if (pTable == nullptr || pBuffer == nullptr) return VENDOR_ERR_ARGUMENT;
  S64 start = 0, step = 0;
  SINT count = 0;
  if (series(pTable, dtStart, iHours, iPointsPerHour, &start, &step, &count) != VENDOR_OK) return VENDOR_ERR_ARGUMENT;
  STATION s{};
  const ERRORCODE code = read_station(pTable, iCode, false, &s);
  if (code != VENDOR_OK) return code;
  const S64 local = start + pTable->HarmonicInfoTable.LocalTimeOffset;
  for (SINT i = 0; i < count; ++i) {
    const double v = s.value(static_cast<double>(start + i * step));
    const SLONG time = packed(local + i * step);
    if (v > 0.0) {
      pBuffer[i] = CURRENT{TC_FLOOD_CURRENT, time, s.flood, v};
    } else if (v < 0.0) {
      pBuffer[i] = CURRENT{TC_EBB_CURRENT, time, s.ebb, -v};
    } else {
      pBuffer[i] = CURRENT{TC_SLACK, time, -1.0, 0.0};
    }
  }
  return VENDOR_OK;
}
