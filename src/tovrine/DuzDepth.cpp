#include "tovrine/DuzDepth.h"

#include "tovrine/WebMercator.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace DuzLib {

namespace {

constexpr Int32 kInvalid = std::numeric_limits<Int32>::min();
constexpr Int32 kMax = std::numeric_limits<Int32>::max();

// A double rounded half away from zero to a count. NaN is the invalid count;
// what lies beyond the 32-bit range saturates at +-2147483647 (never the
// invalid count); inside it, the rounding may land on the invalid count.
Int32 roundCount(double v) {
  if (std::isnan(v)) return kInvalid;
  if (v >= 2147483647.5) return kMax;
  if (v <= -2147483648.5) return -kMax;
  return static_cast<Int32>(std::lround(v));
}

// Wrapping 32-bit integer arithmetic.
Int32 wrapAdd(Int32 a, Int32 b) { return static_cast<Int32>(static_cast<UInt32>(a) + static_cast<UInt32>(b)); }
Int32 wrapSub(Int32 a, Int32 b) { return static_cast<Int32>(static_cast<UInt32>(a) - static_cast<UInt32>(b)); }
Int32 wrapMul(Int32 a, Int32 b) { return static_cast<Int32>(static_cast<UInt32>(a) * static_cast<UInt32>(b)); }
// Truncating; by zero the invalid count; the one overflow (MIN / -1) wraps.
Int32 wrapDiv(Int32 a, Int32 b) {
  if (b == 0) return kInvalid;
  return static_cast<Int32>(static_cast<UInt32>(static_cast<Int64>(a) / b));
}
Int32 wrapRem(Int32 a, Int32 b) {
  if (b == 0) return kInvalid;
  return static_cast<Int32>(static_cast<Int64>(a) % b);
}

// The saturating sum of two depth counts.
Int32 saturatingSum(Int32 left, Int32 right) {
  if (left == kInvalid || right == kInvalid) return kInvalid;
  const Int32 s = wrapAdd(left, right);
  if (right > 0 && s < left) return kMax;
  if (right < 0 && s > left) return -kMax;
  return right == 0 ? left : s;
}

Int32 unitsOf(DuzDepthUnits units) {
  switch (units) {
    case DuzDepthUnits_Feet: return DuzDepth::UnitsPerFoot;
    case DuzDepthUnits_Meters: return DuzDepth::UnitsPerMeter;
    case DuzDepthUnits_Fathoms: return DuzDepth::UnitsPerFathom;
  }
  return 0;
}

}  // namespace

// ---- Counts in units ---------------------------------------------------------------

double DuzCount::Read(Int32 count, double perUnit) {
  if (count == kInvalid) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(count) * perUnit;
}

Int32 DuzCount::Write(double v, Int32 unitsPerUnit) {
  if (std::isnan(v)) return kInvalid;
  return roundCount(v * static_cast<double>(unitsPerUnit));
}

// ---- DuzDepth -------------------------------------------------------------------

DuzDepth::DuzDepth(double count) noexcept : DuzLengthCount(roundCount(count)) {}

double DuzDepth::ToUnit(DuzDepthUnits units) const {
  if (units == DuzDepthUnits_Meters) return Meters();
  if (units == DuzDepthUnits_Fathoms) return Fathoms();
  return Feet();
}

DuzDepth DuzDepth::operator+(const DuzDepth& other) const { return DuzDepth(saturatingSum(m_value, other.m_value)); }
DuzDepth DuzDepth::operator+(int count) const { return DuzDepth(saturatingSum(m_value, count)); }

DuzDepth DuzDepth::operator+(double count) const {
  if (std::isnan(count) || m_value == kInvalid) return DuzDepth();
  // The invalid count given as a double keeps the sum invalid.
  if (roundCount(count) == kInvalid) return DuzDepth();
  // The fraction of the addend takes part in the rounding; sums beyond 32
  // bits saturate like the integer sum.
  return DuzDepth(roundCount(count + static_cast<double>(m_value)));
}

DuzDepth& DuzDepth::operator+=(const DuzDepth& other) {
  m_value = saturatingSum(m_value, other.m_value);
  return *this;
}

DuzDepth DuzDepth::operator-(const DuzDepth& other) const { return DuzDepth(wrapSub(m_value, other.m_value)); }
DuzDepth DuzDepth::operator-(int count) const { return DuzDepth(wrapSub(m_value, count)); }
DuzDepth DuzDepth::operator-(double count) const { return DuzDepth(roundCount(static_cast<double>(m_value) - count)); }
DuzDepth DuzDepth::operator*(const DuzDepth& other) const { return DuzDepth(wrapMul(m_value, other.m_value)); }
DuzDepth DuzDepth::operator*(int count) const { return DuzDepth(wrapMul(m_value, count)); }
DuzDepth DuzDepth::operator*(double factor) const { return DuzDepth(roundCount(factor * static_cast<double>(m_value))); }
DuzDepth DuzDepth::operator/(const DuzDepth& other) const { return DuzDepth(wrapDiv(m_value, other.m_value)); }
DuzDepth DuzDepth::operator/(int count) const { return DuzDepth(wrapDiv(m_value, count)); }
DuzDepth DuzDepth::operator/(double divisor) const {
  if (divisor == 0.0) return DuzDepth();
  return DuzDepth(roundCount(static_cast<double>(m_value) / divisor));
}
DuzDepth DuzDepth::operator%(const DuzDepth& other) const { return DuzDepth(wrapRem(m_value, other.m_value)); }
DuzDepth DuzDepth::operator%(int count) const { return DuzDepth(wrapRem(m_value, count)); }

QString DuzDepth::ToString(DuzDepthUnits units, int precision) const {
  switch (units) {
    case DuzDepthUnits_Feet: return QStringLiteral("%1 ft").arg(QString::number(Feet(), 'f', precision));
    case DuzDepthUnits_Meters: return QStringLiteral("%1 m").arg(QString::number(Meters(), 'f', precision));
    case DuzDepthUnits_Fathoms: return QStringLiteral("%1 fa").arg(QString::number(Fathoms(), 'f', precision));
  }
  return QString();
}

int DuzDepth::whole(DuzDepthUnits units) const {
  const Int32 u = unitsOf(units);
  return u == 0 ? 0 : m_value / u;
}

int DuzDepth::rounded(DuzDepthUnits units) const {
  const Int64 u = unitsOf(units);
  if (u == 0) return 0;
  const Int64 v = m_value;
  return static_cast<int>(v >= 0 ? (v + u / 2) / u : -((-v + u / 2) / u));
}

int DuzDepth::fractional(DuzDepthUnits units, int precision) const {
  const Int32 u = unitsOf(units);
  if (u == 0) return 0;
  if (precision <= 5) {
    // (U - 1) * 10^5 still fits 32 bits.
    int scale = static_cast<int>(std::pow(10.0, precision));
    if (m_value < 0) scale = -scale;
    return ((m_value % u) * scale) / u;
  }
  // More decimals: 64 bits, the scale capped where it still fits them; a
  // result past 32 bits saturates.
  Int64 scale = 1;
  for (int i = 0; i < precision && i < 18; ++i) scale *= 10;
  if (m_value < 0) scale = -scale;
  const Int64 rem = m_value % u;
  // |rem| < 18288 < 2^15: |rem| * scale < 2^15 * 10^18 would overflow, so
  // divide first where needed.
  const Int64 q = (rem * (scale / u)) + ((rem * (scale % u)) / u);
  return q > kMax ? kMax : static_cast<int>(q);
}

QString DuzDepth::ToStringWhole(DuzDepthUnits units) const {
  if (IsInvalid()) return QString();
  return QStringLiteral("%1").arg(static_cast<qlonglong>(whole(units)), 0, 10);
}

QString DuzDepth::ToStringRounded(DuzDepthUnits units) const {
  if (IsInvalid()) return QString();
  return QStringLiteral("%1").arg(static_cast<qlonglong>(rounded(units)), 0, 10);
}

QString DuzDepth::ToStringFractional(DuzDepthUnits units, int precision) const {
  if (IsInvalid() || unitsOf(units) == 0) return QString();
  const int f = fractional(units, precision);
  if (f == 0) return QString();
  return QStringLiteral("%1").arg(static_cast<qlonglong>(f), 0, 10);
}

// ---- DuzHeight ------------------------------------------------------------------

DuzHeight::DuzHeight(double count) noexcept : DuzLengthCount(roundCount(count)) {}
DuzHeight::DuzHeight(const DuzDepth& depth) noexcept
    : DuzLengthCount(depth.IsInvalid() ? kInvalid : wrapSub(0, depth.ToInt())) {}

DuzHeight DuzHeight::operator+(const DuzHeight& other) const { return DuzHeight(wrapAdd(m_value, other.m_value)); }
DuzHeight DuzHeight::operator+(int count) const { return DuzHeight(wrapAdd(m_value, count)); }
DuzHeight DuzHeight::operator+(double count) const { return DuzHeight(roundCount(static_cast<double>(m_value) + count)); }
DuzHeight DuzHeight::operator-(const DuzHeight& other) const { return DuzHeight(wrapSub(m_value, other.m_value)); }
DuzHeight DuzHeight::operator-(int count) const { return DuzHeight(wrapSub(m_value, count)); }
DuzHeight DuzHeight::operator-(double count) const { return DuzHeight(roundCount(static_cast<double>(m_value) - count)); }
DuzHeight DuzHeight::operator*(const DuzHeight& other) const { return DuzHeight(wrapMul(m_value, other.m_value)); }
DuzHeight DuzHeight::operator*(int count) const { return DuzHeight(wrapMul(m_value, count)); }
DuzHeight DuzHeight::operator*(double factor) const { return DuzHeight(roundCount(static_cast<double>(m_value) * factor)); }
DuzHeight DuzHeight::operator/(const DuzHeight& other) const { return DuzHeight(wrapDiv(m_value, other.m_value)); }
DuzHeight DuzHeight::operator/(int count) const { return DuzHeight(wrapDiv(m_value, count)); }
DuzHeight DuzHeight::operator/(double divisor) const {
  if (divisor == 0.0) return DuzHeight();
  return DuzHeight(roundCount(static_cast<double>(m_value) / divisor));
}
DuzHeight DuzHeight::operator%(const DuzHeight& other) const { return DuzHeight(wrapRem(m_value, other.m_value)); }
DuzHeight DuzHeight::operator%(int count) const { return DuzHeight(wrapRem(m_value, count)); }

// ---- Ranges, shadings, speeds, times, positions -----------------------------------

bool DuzDepthRange::contains(const DuzDepth& depth) const {
  return m_shallow.ToInt() <= depth.ToInt() && depth.ToInt() <= m_deep.ToInt();
}

bool DuzDepthRangeShadings::operator==(const DuzDepthRangeShadings& other) const {
  if (m_shadings.size() != other.m_shadings.size()) return false;
  for (std::size_t i = 0; i < m_shadings.size(); ++i) {
    const DuzDepthRangeShading& a = m_shadings[i];
    const DuzDepthRangeShading& b = other.m_shadings[i];
    if (a.m_range.m_deep != b.m_range.m_deep || a.m_range.m_shallow != b.m_range.m_shallow) return false;
    // Every band holds a brush; a band without one only equals another without.
    if (a.m_brush.isNull() || b.m_brush.isNull()) {
      if (a.m_brush.isNull() != b.m_brush.isNull()) return false;
    } else if (!(*a.m_brush == *b.m_brush)) {
      return false;
    }
  }
  return true;
}

float DuzSpeed::Convert(unsigned char fromUnits, unsigned char toUnits, float value) {
  if (fromUnits == toUnits) return value;
  // Divisors by [from][to]; the diagonal is never used.
  static constexpr float kDivisor[3][3] = {
      {1.0f, 0.621371f, 1.15078f},
      {1.60934f, 1.0f, 1.852f},
      {0.868976f, 0.539957f, 1.0f},
  };
  if (fromUnits > 2 || toUnits > 2) return value / 1.0f;
  return value / kDivisor[fromUnits][toUnits];
}

namespace {
Int64 wrapAdd64(Int64 a, Int64 b) { return static_cast<Int64>(static_cast<UInt64>(a) + static_cast<UInt64>(b)); }
Int64 wrapSub64(Int64 a, Int64 b) { return static_cast<Int64>(static_cast<UInt64>(a) - static_cast<UInt64>(b)); }
}  // namespace

DuzTimeSpan DuzTimeSpan::operator+(const DuzTimeSpan& other) const { return DuzTimeSpan(wrapAdd64(m_milliseconds, other.m_milliseconds)); }
DuzTimeSpan DuzTimeSpan::operator+(Int64 milliseconds) const { return DuzTimeSpan(wrapAdd64(m_milliseconds, milliseconds)); }
DuzTimeSpan DuzTimeSpan::operator-(const DuzTimeSpan& other) const { return DuzTimeSpan(wrapSub64(m_milliseconds, other.m_milliseconds)); }
DuzTimeSpan DuzTimeSpan::operator-(Int64 milliseconds) const { return DuzTimeSpan(wrapSub64(m_milliseconds, milliseconds)); }

QDateTime DuzDateTime::toQDateTime() const {
  return QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0, 0), Qt::UTC).addMSecs(m_msecSinceEpoch);
}

QString DuzDateTime::toString() const { return toQDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

DuzDateTime DuzDateTime::operator+(const DuzTimeSpan& span) const { return DuzDateTime(wrapAdd64(m_msecSinceEpoch, span.m_milliseconds)); }
DuzDateTime DuzDateTime::operator+(Int64 milliseconds) const { return DuzDateTime(wrapAdd64(m_msecSinceEpoch, milliseconds)); }
DuzDateTime DuzDateTime::operator-(const DuzTimeSpan& span) const { return DuzDateTime(wrapSub64(m_msecSinceEpoch, span.m_milliseconds)); }
DuzDateTime DuzDateTime::operator-(Int64 milliseconds) const { return DuzDateTime(wrapSub64(m_msecSinceEpoch, milliseconds)); }
DuzTimeSpan DuzDateTime::operator-(const DuzDateTime& other) const { return DuzTimeSpan(wrapSub64(m_msecSinceEpoch, other.m_msecSinceEpoch)); }
DuzDateTime DuzDateTime::operator/(Int64 divisor) const {
  if (divisor == 0) return DuzDateTime(invalidValue);
  if (divisor == -1) return DuzDateTime(wrapSub64(0, m_msecSinceEpoch));
  return DuzDateTime(m_msecSinceEpoch / divisor);
}

QPointF DuzLocation_tag::ToRoot() const {
  constexpr double kCircumference = 40075016.68557849;  // 2 pi 6378137
  const double x = WebMercator::LonToX(lon, true);
  const double y = WebMercator::LatToY(lat);
  return QPointF(x / kCircumference + 0.5, 0.5 - y / kCircumference);
}

}  // namespace DuzLib
