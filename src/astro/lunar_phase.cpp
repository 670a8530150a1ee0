#include "astro/lunar_phase.h"

#include <cmath>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kSynodicMonthDays = 29.530588861;
// The mean new moon of lunation 0, in Terrestrial Time.
constexpr double kLunationEpochJde = 2451550.09766;
// Lunations per Julian century.
constexpr double kLunationsPerCentury = 1236.85;

double sind(double degrees) { return std::sin(std::fmod(degrees, 360.0) * kRadiansPerDegree); }
double cosd(double degrees) { return std::cos(std::fmod(degrees, 360.0) * kRadiansPerDegree); }

// Terrestrial Time less Universal Time in days: the observed and predicted
// difference of these decades, a parabola in the year.
double delta_t_days(double jd) {
  const double year = 2000.0 + (jd - 2451544.5) / 365.25;
  const double t = year - 2000.0;
  double seconds = 62.92 + 0.32217 * t + 0.005589 * t * t;
  if (year < 1986 || year > 2150) seconds = -20 + 32 * ((year - 1820) / 100) * ((year - 1820) / 100);
  return seconds / 86400.0;
}

// One periodic term: its coefficient, the powers of E it carries and the
// multiples of M, M' and F (and of the node for the last of each table).
struct Term {
  double coefficient;
  int e;   // power of E
  int m;   // of the Sun's mean anomaly
  int mp;  // of the Moon's
  int f;   // of its argument of latitude
};

constexpr Term kNewMoon[] = {
    {-0.40720, 0, 0, 1, 0}, {0.17241, 1, 1, 0, 0},    {0.01608, 0, 0, 2, 0},  {0.01039, 0, 0, 0, 2},
    {0.00739, 1, -1, 1, 0}, {-0.00514, 1, 1, 1, 0},   {0.00208, 2, 2, 0, 0},  {-0.00111, 0, 0, 1, -2},
    {-0.00057, 0, 0, 1, 2}, {0.00056, 1, 1, 2, 0},    {-0.00042, 0, 0, 3, 0}, {0.00042, 1, 1, 0, 2},
    {0.00038, 1, 1, 0, -2}, {-0.00024, 1, -1, 2, 0},  {-0.00007, 0, 2, 1, 0}, {0.00004, 0, 0, 2, -2},
    {0.00004, 0, 3, 0, 0},  {0.00003, 0, 1, 1, -2},   {0.00003, 0, 0, 2, 2},  {-0.00003, 0, 1, 1, 2},
    {0.00003, 0, -1, 1, 2}, {-0.00002, 0, -1, 1, -2}, {-0.00002, 0, 1, 3, 0}, {0.00002, 0, 0, 4, 0},
};
constexpr Term kFullMoon[] = {
    {-0.40614, 0, 0, 1, 0}, {0.17302, 1, 1, 0, 0},    {0.01614, 0, 0, 2, 0},  {0.01043, 0, 0, 0, 2},
    {0.00734, 1, -1, 1, 0}, {-0.00515, 1, 1, 1, 0},   {0.00209, 2, 2, 0, 0},  {-0.00111, 0, 0, 1, -2},
    {-0.00057, 0, 0, 1, 2}, {0.00056, 1, 1, 2, 0},    {-0.00042, 0, 0, 3, 0}, {0.00042, 1, 1, 0, 2},
    {0.00038, 1, 1, 0, -2}, {-0.00024, 1, -1, 2, 0},  {-0.00007, 0, 2, 1, 0}, {0.00004, 0, 0, 2, -2},
    {0.00004, 0, 3, 0, 0},  {0.00003, 0, 1, 1, -2},   {0.00003, 0, 0, 2, 2},  {-0.00003, 0, 1, 1, 2},
    {0.00003, 0, -1, 1, 2}, {-0.00002, 0, -1, 1, -2}, {-0.00002, 0, 1, 3, 0}, {0.00002, 0, 0, 4, 0},
};
constexpr Term kQuarter[] = {
    {-0.62801, 0, 0, 1, 0}, {0.17172, 1, 1, 0, 0},  {-0.01183, 1, 1, 1, 0},  {0.00862, 0, 0, 2, 0},
    {0.00804, 0, 0, 0, 2},  {0.00454, 1, -1, 1, 0}, {0.00204, 2, 2, 0, 0},   {-0.00180, 0, 0, 1, -2},
    {-0.00070, 0, 0, 1, 2}, {-0.00040, 0, 0, 3, 0}, {-0.00034, 1, -1, 2, 0}, {0.00032, 1, 1, 0, 2},
    {0.00032, 1, 1, 0, -2}, {-0.00028, 2, 2, 1, 0}, {0.00027, 1, 1, 2, 0},   {-0.00005, 0, -1, 1, -2},
    {0.00004, 0, 0, 2, 2},  {-0.00004, 0, 1, 1, 2}, {0.00004, 0, -2, 1, 0},  {0.00003, 0, 1, 1, -2},
    {0.00003, 0, 3, 0, 0},  {0.00002, 0, 0, 2, -2}, {0.00002, 0, -1, 1, 2},  {-0.00002, 0, 1, 3, 0},
};

// The planetary arguments' constant, rate per lunation and coefficient.
struct Planetary {
  double a0, rate, coefficient;
};
constexpr Planetary kPlanetary[] = {
    {299.77, 0.107408, 0.000325},  {251.88, 0.016321, 0.000165}, {251.83, 26.651886, 0.000164},
    {349.42, 36.412478, 0.000126}, {84.66, 18.206239, 0.000110}, {141.74, 53.303771, 0.000062},
    {207.14, 2.453732, 0.000060},  {154.84, 7.306860, 0.000056}, {34.52, 27.261239, 0.000047},
    {207.19, 0.121824, 0.000042},  {291.34, 1.844379, 0.000040}, {161.72, 24.198154, 0.000037},
    {239.56, 25.513099, 0.000035}, {331.55, 3.592518, 0.000023},
};

template <std::size_t N>
double sum_terms(const Term (&terms)[N], double e, double m, double mp, double f) {
  double sum = 0;
  for (const Term& t : terms) {
    double factor = t.coefficient;
    for (int i = 0; i < t.e; ++i) factor *= e;
    sum += factor * sind(t.m * m + t.mp * mp + t.f * f);
  }
  return sum;
}

}  // namespace

double LUNAR_dPhaseJd(S64 s64Lunation, LUNAR_PHASE ePhase) {
  const double k = static_cast<double>(s64Lunation) + 0.25 * static_cast<double>(ePhase);
  const double t = k / kLunationsPerCentury;
  const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
  double jde = kLunationEpochJde + kSynodicMonthDays * k + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;
  const double e = 1 - 0.002516 * t - 0.0000074 * t2;
  const double m = 2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3;
  const double mp = 201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4;
  const double f = 160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4;
  const double node = 124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3;

  switch (ePhase) {
    case LUNAR_PHASE_NEW:
      jde += sum_terms(kNewMoon, e, m, mp, f);
      break;
    case LUNAR_PHASE_FULL:
      jde += sum_terms(kFullMoon, e, m, mp, f);
      break;
    default: {
      jde += sum_terms(kQuarter, e, m, mp, f);
      // The quarters' own correction, added at the first and taken at the last.
      const double w = 0.00306 - 0.00038 * e * cosd(m) + 0.00026 * cosd(mp) - 0.00002 * cosd(mp - m) +
                       0.00002 * cosd(mp + m) + 0.00002 * cosd(2 * f);
      jde += ePhase == LUNAR_PHASE_FIRST_QUARTER ? w : -w;
      break;
    }
  }
  jde += -0.00017 * sind(node);
  for (const Planetary& p : kPlanetary) {
    const double a = p.a0 + p.rate * k - (&p == &kPlanetary[0] ? 0.009173 * t2 : 0.0);
    jde += p.coefficient * sind(a);
  }
  return jde - delta_t_days(jde);
}

double LUNAR_dNextPhaseJd(double dJd, LUNAR_PHASE ePhase) {
  // A lunation early, then forward: the true phase lies within about 15
  // hours of the mean one.
  S64 k = static_cast<S64>(std::floor((dJd - kLunationEpochJde) / kSynodicMonthDays)) - 1;
  double at = LUNAR_dPhaseJd(k, ePhase);
  for (int i = 0; i < 4 && at < dJd; ++i) at = LUNAR_dPhaseJd(++k, ePhase);
  return at;
}

void LUNAR_vPhaseAround(double dJd, LUNAR_PHASE* pePhase, double* pdFromJd, double* pdToJd) {
  // Quarter steps from a lunation early until the next one passes the day.
  S64 q = 4 * (static_cast<S64>(std::floor((dJd - kLunationEpochJde) / kSynodicMonthDays)) - 1);
  const auto at = [](S64 quarter) {
    const S64 k = quarter >= 0 ? quarter / 4 : -((-quarter + 3) / 4);
    return LUNAR_dPhaseJd(k, static_cast<LUNAR_PHASE>(quarter - 4 * k));
  };
  double from = at(q);
  double to = at(q + 1);
  for (int i = 0; i < 16 && to <= dJd; ++i) {
    from = to;
    to = at(++q + 1);
  }
  const S64 k = q >= 0 ? q / 4 : -((-q + 3) / 4);
  *pePhase = static_cast<LUNAR_PHASE>(q - 4 * k);
  *pdFromJd = from;
  *pdToJd = to;
}
