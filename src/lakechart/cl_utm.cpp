/*
 * Projects latitude and longitude to transverse Mercator eastings and northings and back, and can
 * shift a planar point by an affine cell read from a file. LLtoUTM holds the forward series;
 * UTMtoLL takes a first estimate from the inverse series and corrects it by calling LLtoUTM, so a
 * change to the forward formulas changes the inverse too. The point-array functions wrap these two
 * for WGS-84. The grid shift is separate: ConvertUTMtoLatLon_grid parses the header, finds and
 * parses the record, then applies it, keeping the last cell in file-level state until
 * ClearLLTranCell empties it.
 */
#include "lakechart/cl_utm.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"

// Looked up by position, so each row must stay at the index equal to its id; the constant WGS84
// relies on this with 23.
const ELLIPSOID lakechart::ellipsoid[ELLIPSOID_COUNT] = {
    {-1, "Placeholder", 0, 0},
    {1, "Airy", 6377563, 0.00667054},
    {2, "Australian National", 6378160, 0.006694542},
    {3, "Bessel 1841", 6377397, 0.006674372},
    {4, "Bessel 1841 (Nambia) ", 6377484, 0.006674372},
    {5, "Clarke 1866", 6378206, 0.006768658},
    {6, "Clarke 1880", 6378249, 0.006803511},
    {7, "Everest", 6377276, 0.006637847},
    {8, "Fischer 1960 (Mercury) ", 6378166, 0.006693422},
    {9, "Fischer 1968", 6378150, 0.006693422},
    {10, "GRS 1967", 6378160, 0.006694605},
    {11, "GRS 1980", 6378137, 0.00669438},
    {12, "Helmert 1906", 6378200, 0.006693422},
    {13, "Hough", 6378270, 0.00672267},
    {14, "International", 6378388, 0.00672267},
    {15, "Krassovsky", 6378245, 0.006693422},
    {16, "Modified Airy", 6377340, 0.00667054},
    {17, "Modified Everest", 6377304, 0.006637847},
    {18, "Modified Fischer 1960", 6378155, 0.006693422},
    {19, "South American 1969", 6378160, 0.006694542},
    {20, "WGS 60", 6378165, 0.006693422},
    {21, "WGS 66", 6378145, 0.006694542},
    {22, "WGS-72", 6378135, 0.006694318},
    {23, "WGS-84", 6378137, 0.00669438},
};

namespace {

constexpr double kDeg2Rad = 0.017453292519943295;
constexpr double kRad2Deg = 57.29577951308232;
constexpr double k0 = 0.9996;
constexpr double kFalseNorthing = 10000000.0;
constexpr double kFalseEasting = 500000.0;

// The placeholder row has no radius: an index without an ellipsoid is WGS-84.
const ELLIPSOID& ellipsoid_at(int index) { return index >= 1 && index < ELLIPSOID_COUNT ? ellipsoid[index] : ellipsoid[WGS84]; }

// int(v) truncated, with the ends of int standing for what lies beyond them.
int trunc_int(double v) {
  // Casting a double outside int's range is undefined, hence the tests first. The limit lies one
  // below INT_MIN because -2147483648.9 still truncates to a valid int. The negated comparison
  // also catches NaN, which becomes 0.
  if (!(v > static_cast<double>(INT_MIN) - 1.0)) return v != v ? 0 : INT_MIN;
  if (!(v < static_cast<double>(INT_MAX) + 1.0)) return INT_MAX;
  return static_cast<int>(v);
}

// Zones are 6° wide and zone 1 is centred on -177, so zone 32 gives 32 * 6 - 183 = 9° east.
double central_meridian(int zone) { return static_cast<double>(zone) * 6.0 - 183.0; }

int natural_zone(double lat, double lon) {
  int zone = trunc_int((lon + 180) / 6) + 1;
  // Southwest Norway belongs to a widened zone 32: at 60° N, 5° E the plain rule gives 30 + 1 =
  // 31, and this turns it into 32.
  if (lat >= 56.0 && lat < 64.0 && lon >= 3.0 && lon < 12.0) zone = 32;
  // Around Svalbard zones 32, 34 and 36 are not used and their neighbours are widened: 75° N, 10°
  // E would be 32 by the plain rule and becomes 33.
  if (lat >= 72.0 && lat < 84.0) {
    if (lon >= 0.0 && lon < 9.0) {
      zone = 31;
    } else if (lon >= 9.0 && lon < 21.0) {
      zone = 33;
    } else if (lon >= 21.0 && lon < 33.0) {
      zone = 35;
    } else if (lon >= 33.0 && lon < 42.0) {
      zone = 37;
    }
  }
  return zone;
}

bool hemisphere_south(int hemisphere) { return hemisphere < 1; }

}  // namespace

char UTMLetterDesignator(double lat) {
  if (lat > 84 || lat < -80 || lat != lat) return 'Z';
  // Band X is 12° tall and must be taken before the table lookup: from 72° on, the formula below
  // would index past the last letter, W at 18. Latitude 0 gives 80 / 8 = 10, the letter N.
  if (lat >= 72) return 'X';
  static constexpr char kBands[] = "CDEFGHJKLMNPQRSTUVW";
  return kBands[static_cast<int>(std::floor((lat + 80) / 8))];
}

int LLtoUTM(int ellipsoidIndex, double lat, double lon, double* northing, double* easting, int zone, char* zoneText,
            int hemisphere) {
  const ELLIPSOID& ell = ellipsoid_at(ellipsoidIndex);
  const double a = ell.EquatorialRadius;
  const double e2 = ell.eccSquared;
  // Whole turns are taken off eastward longitudes: 190 becomes -170, and 180 becomes -180, which
  // falls in zone 1 instead of a zone 61.
  const double lonTemp = lon - std::trunc((lon + 180) / 360) * 360;
  const double latRad = lat * kDeg2Rad;
  const double lonRad = lonTemp * kDeg2Rad;

  if (zoneText != nullptr) {
    // The zone text's room is 8 bytes: formatted apart, then cut to it.
    char text[16];
    std::snprintf(text, sizeof text, "%d%c", natural_zone(lat, lonTemp), UTMLetterDesignator(lat));
    const size_t n = strnlen(text, 7);
    std::memcpy(zoneText, text, n);
    zoneText[n] = '\0';
  }
  // The meridian comes from the caller's zone, not from the natural zone written to the text, so
  // neighbouring points share one grid even across a zone boundary.
  const double lonOriginRad = central_meridian(zone) * kDeg2Rad;

  const double ep2 = e2 / (1 - e2);
  const double sinLat = std::sin(latRad);
  const double cosLat = std::cos(latRad);
  const double tanLat = std::tan(latRad);
  const double N = a / std::sqrt(1 - e2 * sinLat * sinLat);
  const double T = tanLat * tanLat;
  const double C = ep2 * cosLat * cosLat;
  // Angle from the central meridian, shrunk by the latitude: at 60° N and 1° off the meridian it
  // is 0.5 * 0.01745 = 0.0087. The series below are in powers of this value, so they lose accuracy
  // as it grows.
  const double A = cosLat * (lonRad - lonOriginRad);
  const double e4 = e2 * e2;
  const double e6 = e4 * e2;
  // Distance along the meridian from the equator to this latitude; it is negative for southern
  // latitudes.
  const double M = a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * latRad -
                        (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * latRad) +
                        (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * latRad) - (35 * e6 / 3072) * std::sin(6 * latRad));

  *easting = k0 * N * (A + (1 - T + C) * A * A * A / 6 + (5 - 18 * T + T * T + 72 * C - 58 * ep2) * A * A * A * A * A / 120) +
             kFalseEasting;
  *northing = k0 * (M + N * tanLat *
                            (A * A / 2 + (5 - T + 9 * C + 4 * C * C) * A * A * A * A / 24 +
                             (61 - 58 * T + T * T + 600 * C - 330 * ep2) * A * A * A * A * A * A / 720));
  // Decided by the argument, not by the sign of the latitude, so a southern grid runs on without a
  // jump past 10000000 for points just north of the equator.
  if (hemisphere_south(hemisphere)) *northing += kFalseNorthing;
  return 0;
}

void UTMtoLL(int ellipsoidIndex, double northing, double easting, int zone, int hemisphere, double* lat, double* lon) {
  const ELLIPSOID& ell = ellipsoid_at(ellipsoidIndex);
  const double a = ell.EquatorialRadius;
  const double e2 = ell.eccSquared;
  const double e1 = (1 - std::sqrt(1 - e2)) / (1 + std::sqrt(1 - e2));
  const double x = easting - kFalseEasting;
  const double y = hemisphere_south(hemisphere) ? northing - kFalseNorthing : northing;
  const double lonOrigin = central_meridian(zone);
  const double ep2 = e2 / (1 - e2);

  const double M = y / k0;
  const double mu = M / (a * (1 - e2 / 4 - 3 * e2 * e2 / 64 - 5 * e2 * e2 * e2 / 256));
  // Footpoint latitude: the latitude on the central meridian whose meridian distance is M. The
  // terms below correct it for the distance D from that meridian.
  const double phi1 = mu + (3 * e1 / 2 - 27 * e1 * e1 * e1 / 32) * std::sin(2 * mu) +
                      (21 * e1 * e1 / 16 - 55 * e1 * e1 * e1 * e1 / 32) * std::sin(4 * mu) +
                      (151 * e1 * e1 * e1 / 96) * std::sin(6 * mu);
  const double sinPhi = std::sin(phi1);
  const double cosPhi = std::cos(phi1);
  const double tanPhi = std::tan(phi1);
  const double N1 = a / std::sqrt(1 - e2 * sinPhi * sinPhi);
  const double T1 = tanPhi * tanPhi;
  const double C1 = ep2 * cosPhi * cosPhi;
  const double R1 = a * (1 - e2) / std::pow(1 - e2 * sinPhi * sinPhi, 1.5);
  const double D = x / (N1 * k0);

  double latDeg = (phi1 - (N1 * tanPhi / R1) *
                              (D * D / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * D * D * D * D / 24 +
                               (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) * D * D * D * D * D * D /
                                   720)) *
                  kRad2Deg;
  const double offset = (D - (1 + 2 * T1 + C1) * D * D * D / 6 +
                         (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * D * D * D * D * D / 120) /
                        cosPhi * kRad2Deg;
  double lonDeg = lonOrigin + offset;

  // Far from the central meridian the series is no start for the refinement.
  if (offset > 70 || offset < -70) {
    latDeg = hemisphere != 0 ? 60 : -60;
    lonDeg = lonOrigin;
  } else if ((hemisphere != 0 && latDeg < -45) || (hemisphere == 0 && latDeg > 45) || latDeg > 90) {
    *lat = latDeg;
    *lon = lonDeg;
    return;
  }

  // A NaN or out-of-range estimate goes back unrefined. In zone 60, centred on 177, a point 4° to
  // the east gives 181; LLtoUTM would wrap that to -179, 356° from the meridian, and the
  // correction would be meaningless.
  if (!(latDeg >= -90 && lonDeg >= -180 && lonDeg <= 180)) {
    *lat = latDeg;
    *lon = lonDeg;
    return;
  }

  constexpr double kStep = 0.001;
  char text[8];
  // Newton's method in two variables: project the estimate, measure the miss in metres, and step
  // by the local slopes. After eight rounds the last estimate is returned even if it still misses
  // by more than 0.05 m.
  for (int round = 0; round < 8; ++round) {
    double n0 = 0;
    double e0 = 0;
    LLtoUTM(ellipsoidIndex, latDeg, lonDeg, &n0, &e0, zone, text, hemisphere);
    const double dE = easting - e0;
    const double dN = northing - n0;
    if (std::sqrt(dE * dE + dN * dN) < 0.05) break;
    double nLat = 0;
    double eLat = 0;
    double nLon = 0;
    double eLon = 0;
    // The slopes are taken numerically, by projecting again 0.001° further north and 0.001°
    // further east.
    LLtoUTM(ellipsoidIndex, latDeg + kStep, lonDeg, &nLat, &eLat, zone, text, hemisphere);
    LLtoUTM(ellipsoidIndex, latDeg, lonDeg + kStep, &nLon, &eLon, zone, text, hemisphere);
    const double dELat = eLat - e0;
    const double dNLat = nLat - n0;
    const double dELon = eLon - e0;
    const double dNLon = nLon - n0;
    // Cramer's rule for the two steps that cancel dE and dN together. The differences are per
    // kStep, not per degree, so the results are multiplied by kStep.
    const double det = dELon * dNLat - dNLon * dELat;
    const double stepLat = kStep * (dN * dELon - dE * dNLon) / det;
    const double stepLon = kStep * (dE * dNLat - dN * dELat) / det;
    // A flat spot of the projection gives no direction: keep the last estimate.
    if (!std::isfinite(stepLat) || !std::isfinite(stepLon)) break;
    // Clamping keeps an overshooting step within the poles and within 90° of the central meridian.
    latDeg = std::fmin(90.0, std::fmax(-90.0, latDeg + stepLat));
    lonDeg = std::fmin(lonOrigin + 90, std::fmax(lonOrigin - 90, lonDeg + stepLon));
  }
  *lat = latDeg;
  *lon = lonDeg;
}

int ConvertLatLontoUTM(double point[2], int zone, char* zoneText, int hemisphere) {
  double northing = 0;
  double easting = 0;
  // The array holds x before y, that is longitude before latitude, while LLtoUTM takes latitude
  // first; hence the swapped indexes.
  LLtoUTM(WGS84, point[1], point[0], &northing, &easting, zone, zoneText, hemisphere);
  point[0] = easting;
  point[1] = northing;
  return 0;
}

void ConvertUTMtoLatLon(double point[2], int zone, int hemisphere) {
  double lat = 0;
  double lon = 0;
  UTMtoLL(WGS84, point[1], point[0], zone, hemisphere, &lat, &lon);
  point[0] = lon;
  point[1] = lat;
}

int Convert_Geodetic_To_UTM(double lat, double lon, int zone, int* naturalZone, char* zoneText, double* easting,
                            double* northing, int hemisphere) {
  char text[8] = {};
  LLtoUTM(WGS84, lat, lon, northing, easting, zone, text, hemisphere);
  // atoi stops at the band letter, so "32V" yields 32.
  if (naturalZone != nullptr) *naturalZone = std::atoi(text);
  // All 8 bytes are copied, not just the text, so the caller's buffer must have that much room.
  if (zoneText != nullptr) std::memcpy(zoneText, text, sizeof text);
  return 0;
}

// ---- The grid shift ----

namespace {

// Reads one number of the text at *p (leading white space skipped); false
// when none starts there.
bool read_int(const char** p, int* out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a good
  // number. Base 0 accepts decimal, hexadecimal and octal as "%i" does: "010" reads as 8.
  errno = 0;
  const long v = std::strtol(*p, &end, 0);
  if (end == *p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  *p = end;
  return true;
}

bool read_double(const char** p, double* out) {
  char* end = nullptr;
  // strtod also accepts "inf" and "nan", so callers must check for finite values where they
  // matter.
  const double v = std::strtod(*p, &end);
  if (end == *p) return false;
  *out = v;
  *p = end;
  return true;
}

// Meaningful only while s_bCellLoaded is true.
LLTRANCELL s_cell = {};
bool s_bCellLoaded = false;

}  // namespace

int LLTranParseHeader(const char* bytes, std::size_t len, LLTRANHEADER* out) {
  char text[LLTRAN_HEADER_BYTES + 1];
  const std::size_t n = bytes == nullptr ? 0 : (len < LLTRAN_HEADER_BYTES ? len : LLTRAN_HEADER_BYTES);
  if (n > 0) std::memcpy(text, bytes, n);
  text[n] = '\0';
  const char* p = text;
  LLTRANHEADER h{};
  if (!read_int(&p, &h.n) || !read_int(&p, &h.L) || !read_double(&p, &h.cellWidth) ||
      !read_double(&p, &h.cellHeight) || !read_double(&p, &h.xOrigin) || !read_double(&p, &h.yOrigin)) {
    return 0;
  }
  // The limit on L also protects the caller's fixed record buffer, which is filled with L bytes.
  if (h.n < 1 || h.L < 1 || h.L > LLTRAN_RECORD_MAX) return 0;
  // A cell size that is not positive (or not a number) divides by nothing.
  if (!(h.cellWidth > 0) || !(h.cellHeight > 0) || !std::isfinite(h.cellWidth) || !std::isfinite(h.cellHeight)) {
    return 0;
  }
  *out = h;
  return 1;
}

int LLTranRecordOffset(const LLTRANHEADER* h, double x, double y, long* offset) {
  const double rowAt = (y - h->yOrigin) / h->cellHeight;
  const double columnAt = (x - h->xOrigin) / h->cellWidth;
  // Truncated toward zero, as an int would be; beyond n is off the grid.
  if (!(rowAt > -1.0 && rowAt < h->n + 1.0) || !(columnAt > -1.0 && columnAt < h->n + 1.0)) return 0;
  // A value such as -0.4 becomes 0, so a point just short of the origin still selects the first
  // row or column; the bounds inside the record then decide whether it is shifted.
  const long long row = static_cast<long long>(rowAt);
  const long long column = static_cast<long long>(columnAt);
  if (row < 0 || column < 0 || row > h->n || column > h->n) return 0;
  const long long index = column + row * h->n;  // below 2^63: both factors are ints
  // Divides instead of multiplying, so the test itself cannot overflow; it matters where long has
  // 32 bits. With n = 10 and L = 120, row 2, column 3 is index 23, at offset 100 + 23 * 120 =
  // 2860.
  if (index > (LONG_MAX - LLTRAN_HEADER_BYTES) / h->L) return 0;
  *offset = static_cast<long>(LLTRAN_HEADER_BYTES + index * h->L);
  return 1;
}

int LLTranParseRecord(const char* bytes, std::size_t len, LLTRANCELL* out) {
  char text[LLTRAN_RECORD_MAX + 1];
  if (bytes == nullptr || len < 3 || len > LLTRAN_RECORD_MAX) return 0;
  std::memcpy(text, bytes, len);
  text[len] = '\0';
  const char* p = text + 2;
  // Values reach LLTRANCELL by position, so the struct's member order must match the order of the
  // numbers in the file.
  double v[13];
  for (double& value : v) {
    if (!read_double(&p, &value)) return 0;
  }
  *out = LLTRANCELL{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]};
  return 1;
}

int LLTranApply(const LLTRANCELL* c, double point[2]) {
  // Both inputs are saved first, because the second row still needs the old x after point[0] is
  // overwritten.
  const double x = point[0];
  const double y = point[1];
  if (!(c->xMin <= x && x <= c->xMax && c->yMin <= y && y <= c->yMax)) return 0;
  // The base point lands on (A1, A2). In both rows B scales the offset along the same axis and C
  // the offset along the other.
  point[0] = (y - c->BASY) * c->C1 + (x - c->BASX) * c->B1 + c->A1;
  point[1] = (x - c->BASX) * c->C2 + (y - c->BASY) * c->B2 + c->A2;
  return 1;
}

void ConvertUTMtoLatLon_grid(double point[2], int reload) {
  if (reload == 0 && !s_bCellLoaded) return;
  if (s_bCellLoaded && LLTranApply(&s_cell, point)) return;

  char name[sizeof SCFPath + 16];
  std::snprintf(name, sizeof name, "%sLLTRAN.txt", SCFPath);
  // Binary mode, because the records are found by byte offsets that newline translation would
  // upset.
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return;
  char head[LLTRAN_HEADER_BYTES];
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  LLTRANHEADER h{};
  long offset = 0;
  char record[LLTRAN_RECORD_MAX];
  LLTRANCELL cell{};
  // Each step depends on the one before, and the chain stops at the first failure, so the single
  // close below serves all outcomes.
  const bool read = LLTranParseHeader(head, got, &h) != 0 && LLTranRecordOffset(&h, point[0], point[1], &offset) != 0 &&
                    std::fseek(f, offset, SEEK_SET) == 0 &&
                    std::fread(record, 1, static_cast<std::size_t>(h.L), f) == static_cast<std::size_t>(h.L) &&
                    LLTranParseRecord(record, static_cast<std::size_t>(h.L), &cell) != 0;
  db_fclose(f);
  if (!read) return;
  // Replaced only after a complete read, so a failed lookup keeps the earlier cell usable for
  // points inside it.
  s_cell = cell;
  s_bCellLoaded = true;
  // A cell whose bounds miss the point that chose it is damage: no shift.
  LLTranApply(&s_cell, point);
}

void ClearLLTranCell() {
  s_cell = LLTRANCELL{};
  s_bCellLoaded = false;
}
