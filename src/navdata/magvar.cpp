#include "navdata/magvar.h"

#include <cmath>

namespace {

constexpr int kMaxOrder = 12;
constexpr int kSize = kMaxOrder + 1;

// WGS-84 semi-axes in km and their powers, as the standard code holds them.
constexpr double kA2 = 40680631.59076899;
constexpr double kB2 = 40408299.98408706;
constexpr double kC2 = 272331.6066819355;  // a² − b²
constexpr double kA4 = 1654913786623872.3;
constexpr double kC4 = 22083079019902.25;  // a⁴ − b⁴
constexpr double kReferenceRadius = 6371.2;
constexpr double kDegToRad = 0.017453292519944444;  // π taken as 3.14159265359
constexpr double kRadToDeg = 57.29577951307855;
// Seconds to years of 365.2422 days; the epoch is 50 years after 1970.
constexpr double kYearsPerSecond = 3.168876464081849e-8;
constexpr double kEpochYears = 50.0;
constexpr double kModelYears = 5.0;

// (n−1)² − m² over (2n−1)(2n−3): the Legendre recursion's factor.
struct RECURSION {
  double k[kSize][kSize] = {};
  constexpr RECURSION() {
    for (int n = 2; n <= kMaxOrder; ++n) {
      for (int m = 0; m <= n; ++m) {
        k[m][n] = static_cast<double>((n - 1) * (n - 1) - m * m) / static_cast<double>((2 * n - 1) * (2 * n - 3));
      }
    }
  }
};
constexpr RECURSION kRecursion;

}  // namespace

double dMagneticVariation(double altitudeKm, double latitude, double longitude, U32 time) {
  double dt = static_cast<double>(time) * kYearsPerSecond - kEpochYears;
  if (dt < 0.0) dt = 0.0;
  if (dt > kModelYears) dt = kModelYears;
  const auto& k = kRecursion.k;
  const auto& c = wmm2020.c;
  const auto& cd = wmm2020.cd;

  const double rlon = longitude * kDegToRad;
  const double rlat = latitude * kDegToRad;
  const double srlon = std::sin(rlon);
  const double srlat = std::sin(rlat);
  const double crlon = std::cos(rlon);
  const double crlat = std::cos(rlat);
  const double srlat2 = srlat * srlat;
  const double crlat2 = crlat * crlat;

  // Geodetic to geocentric: ct and st are the cosine and sine of the
  // geocentric colatitude, ca and sa rotate the field back.
  const double alt = altitudeKm;
  const double q = std::sqrt(kA2 - kC2 * srlat2);
  const double q1 = alt * q;
  const double q2 = ((q1 + kA2) / (q1 + kB2)) * ((q1 + kA2) / (q1 + kB2));
  const double ct = srlat / std::sqrt(q2 * crlat2 + srlat2);
  const double st = std::sqrt(1.0 - ct * ct);
  const double r2 = alt * alt + 2.0 * q1 + (kA4 - kC4 * srlat2) / (q * q);
  const double r = std::sqrt(r2);
  const double d = std::sqrt(kA2 * crlat2 + kB2 * srlat2);
  const double ca = (alt + d) / r;
  const double sa = kC2 * crlat * srlat / (r * d);

  double sp[kSize] = {};
  double cp[kSize] = {};
  cp[0] = 1.0;
  sp[1] = srlon;
  cp[1] = crlon;
  for (int m = 2; m <= kMaxOrder; ++m) {
    sp[m] = sp[1] * cp[m - 1] + cp[1] * sp[m - 1];
    cp[m] = cp[1] * cp[m - 1] - sp[1] * sp[m - 1];
  }

  double p[kSize][kSize] = {};  // p[m][n]: Legendre functions
  double dp[kSize][kSize] = {};  // and their derivatives
  double pp[kSize] = {};         // the pole sum's functions
  p[0][0] = 1.0;
  pp[0] = 1.0;

  const double aor = kReferenceRadius / r;
  double ar = aor * aor;
  double br = 0.0;
  double bt = 0.0;
  double bp = 0.0;
  double bpp = 0.0;
  for (int n = 1; n <= kMaxOrder; ++n) {
    ar *= aor;
    for (int m = 0; m <= n; ++m) {
      if (n == m) {
        p[m][n] = st * p[m - 1][n - 1];
        dp[m][n] = st * dp[m - 1][n - 1] + ct * p[m - 1][n - 1];
      } else if (n == 1 && m == 0) {
        p[m][n] = ct * p[m][n - 1];
        dp[m][n] = ct * dp[m][n - 1] - st * p[m][n - 1];
      } else {
        if (m > n - 2) {
          p[m][n - 2] = 0.0;
          dp[m][n - 2] = 0.0;
        }
        p[m][n] = ct * p[m][n - 1] - k[m][n] * p[m][n - 2];
        dp[m][n] = ct * dp[m][n - 1] - st * p[m][n - 1] - k[m][n] * dp[m][n - 2];
      }
      // The coefficients at the time.
      const double g = c[m][n] + dt * cd[m][n];
      const double h = m != 0 ? c[n][m - 1] + dt * cd[n][m - 1] : 0.0;
      const double par = ar * p[m][n];
      double temp1;
      double temp2;
      if (m == 0) {
        temp1 = g * cp[m];
        temp2 = g * sp[m];
      } else {
        temp1 = g * cp[m] + h * sp[m];
        temp2 = g * sp[m] - h * cp[m];
      }
      bt -= ar * temp1 * dp[m][n];
      bp += m * temp2 * par;
      br += (n + 1) * temp1 * par;
      // At a geographic pole the east component comes from its own sum.
      if (st == 0.0 && m == 1) {
        pp[n] = n == 1 ? pp[n - 1] : ct * pp[n - 1] - k[m][n] * pp[n - 2];
        bpp += m * temp2 * ar * pp[n];
      }
    }
  }
  bp = st == 0.0 ? bpp : bp / st;

  const double bx = -bt * ca - br * sa;
  const double by = bp;
  return std::atan2(by, bx) * kRadToDeg;
}
