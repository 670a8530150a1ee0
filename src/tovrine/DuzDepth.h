// The engine's value types: depths and heights in tenths of a millimetre,
// depth ranges and their shading bands, speed conversion, time spans and
// instants in milliseconds, geographic positions and their root coordinates.
//
// Results of the scaled and double forms that fall outside 32 bits saturate
// at 2147483647 or -2147483647 (never the invalid value); a division or
// remainder by zero gives the invalid depth or height.
#pragma once

#include "tovrine/DuzTypes.h"

#include <QBrush>
#include <QDateTime>
#include <QPointF>
#include <QSharedPointer>
#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

namespace DuzLib {

enum DuzDepthUnits : byte {
  DuzDepthUnits_Feet = 0,
  DuzDepthUnits_Meters = 1,
  DuzDepthUnits_Fathoms = 2,
};

enum DuzSpeedUnits : byte {
  DuzSpeedUnits_MilesPerHour = 0,
  DuzSpeedUnits_KilometersPerHour = 1,
  DuzSpeedUnits_Knots = 2,
};

// What depths and heights share: a count of tenths of a millimetre with its
// unit constants, reads and writes in units (a read of the invalid count is
// NaN; a write of NaN stores it), per-unit factories and multiple tests.
namespace DuzCount {
double Read(Int32 count, double perUnit);
Int32 Write(double v, Int32 unitsPerUnit);
}  // namespace DuzCount

template <typename Derived>
class DuzLengthCount {
 public:
  static constexpr Int32 UnitsPerInch = 254;
  static constexpr Int32 UnitsPerFoot = 3048;
  static constexpr Int32 UnitsPerYard = 9144;
  static constexpr Int32 UnitsPerFathom = 18288;
  static constexpr Int32 UnitsPerMillimeter = 10;
  static constexpr Int32 UnitsPerCentimeter = 100;
  static constexpr Int32 UnitsPerMeter = 10000;
  static constexpr Int32 invalidValue = std::numeric_limits<Int32>::min();

  // Reads multiply by the double nearest to 1 / count per unit.
  double Inches() const { return DuzCount::Read(m_value, 0.003937007874015748); }
  double Feet() const { return DuzCount::Read(m_value, 0.00032808398950131233); }
  double Yards() const { return DuzCount::Read(m_value, 0.00010936132983377078); }
  double Fathoms() const { return DuzCount::Read(m_value, 5.468066491688539e-05); }
  double Millimeters() const { return DuzCount::Read(m_value, 0.1); }
  double Centimeters() const { return DuzCount::Read(m_value, 0.01); }
  double Meters() const { return DuzCount::Read(m_value, 0.0001); }
  void setInches(double v) { m_value = DuzCount::Write(v, UnitsPerInch); }
  void setFeet(double v) { m_value = DuzCount::Write(v, UnitsPerFoot); }
  void setYards(double v) { m_value = DuzCount::Write(v, UnitsPerYard); }
  void setFathoms(double v) { m_value = DuzCount::Write(v, UnitsPerFathom); }
  void setMillimeters(double v) { m_value = DuzCount::Write(v, UnitsPerMillimeter); }
  void setCentimeters(double v) { m_value = DuzCount::Write(v, UnitsPerCentimeter); }
  void setMeters(double v) { m_value = DuzCount::Write(v, UnitsPerMeter); }
  static Derived FromInches(double v) { return Derived(DuzCount::Write(v, UnitsPerInch)); }
  static Derived FromFeet(double v) { return Derived(DuzCount::Write(v, UnitsPerFoot)); }
  static Derived FromYards(double v) { return Derived(DuzCount::Write(v, UnitsPerYard)); }
  static Derived FromFathoms(double v) { return Derived(DuzCount::Write(v, UnitsPerFathom)); }
  static Derived FromMillimeters(double v) { return Derived(DuzCount::Write(v, UnitsPerMillimeter)); }
  static Derived FromCentimeters(double v) { return Derived(DuzCount::Write(v, UnitsPerCentimeter)); }
  static Derived FromMeters(double v) { return Derived(DuzCount::Write(v, UnitsPerMeter)); }

  bool IsInches() const { return m_value % UnitsPerInch == 0; }
  bool IsFeet() const { return m_value % UnitsPerFoot == 0; }
  bool IsYards() const { return m_value % UnitsPerYard == 0; }
  bool IsFathoms() const { return m_value % UnitsPerFathom == 0; }
  bool IsMillimeters() const { return m_value % UnitsPerMillimeter == 0; }
  bool IsCentimeters() const { return m_value % UnitsPerCentimeter == 0; }
  bool IsMeters() const { return m_value % UnitsPerMeter == 0; }
  constexpr bool IsValid() const { return m_value != invalidValue; }
  constexpr bool IsInvalid() const { return m_value == invalidValue; }
  constexpr int ToInt() const { return m_value; }

 protected:
  constexpr explicit DuzLengthCount(Int32 count) noexcept : m_value(count) {}

  Int32 m_value;
};

// A depth as a count of tenths of a millimetre; larger is deeper.
class DuzDepth : public DuzLengthCount<DuzDepth> {
 public:
  static constexpr Int32 maxDepthValue = std::numeric_limits<Int32>::max();

  constexpr DuzDepth() noexcept : DuzLengthCount(invalidValue) {}
  constexpr explicit DuzDepth(int count) noexcept : DuzLengthCount(count) {}
  explicit DuzDepth(double count) noexcept;
  constexpr DuzDepth(const DuzDepth&) noexcept = default;
  constexpr DuzDepth& operator=(const DuzDepth&) noexcept = default;

  // Meters() for code 1, Fathoms() for 2, Feet() for every other code.
  double ToUnit(DuzDepthUnits units) const;

  constexpr bool IsMaxDepth() const { return m_value == maxDepthValue; }
  static constexpr DuzDepth InvalidDepth() { return DuzDepth(); }
  static constexpr DuzDepth MaxDepth() { return DuzDepth(maxDepthValue); }

  // Sums saturate and keep the invalid depth invalid.
  DuzDepth operator+(const DuzDepth& other) const;
  DuzDepth operator+(int count) const;
  DuzDepth operator+(double count) const;
  DuzDepth& operator+=(const DuzDepth& other);
  // The rest work on the raw counts (wrapping 32-bit integers, or double
  // precision rounded to a count).
  DuzDepth operator-(const DuzDepth& other) const;
  DuzDepth operator-(int count) const;
  DuzDepth operator-(double count) const;
  DuzDepth operator*(const DuzDepth& other) const;
  DuzDepth operator*(int count) const;
  DuzDepth operator*(double factor) const;
  DuzDepth operator/(const DuzDepth& other) const;
  DuzDepth operator/(int count) const;
  DuzDepth operator/(double divisor) const;
  DuzDepth operator%(const DuzDepth& other) const;
  DuzDepth operator%(int count) const;

  // == and != compare raw counts (two invalid depths are equal); the order
  // comparisons are false when either side is invalid.
  bool operator==(const DuzDepth& other) const { return m_value == other.m_value; }
  bool operator==(int count) const { return m_value == count; }
  bool operator!=(const DuzDepth& other) const { return m_value != other.m_value; }
  bool operator!=(int count) const { return m_value != count; }
  bool operator<(const DuzDepth& other) const { return ordered(other.m_value) && m_value < other.m_value; }
  bool operator<(int count) const { return ordered(count) && m_value < count; }
  bool operator>(const DuzDepth& other) const { return ordered(other.m_value) && m_value > other.m_value; }
  bool operator>(int count) const { return ordered(count) && m_value > count; }
  bool operator<=(const DuzDepth& other) const { return ordered(other.m_value) && m_value <= other.m_value; }
  bool operator<=(int count) const { return ordered(count) && m_value <= count; }
  bool operator>=(const DuzDepth& other) const { return ordered(other.m_value) && m_value >= other.m_value; }
  bool operator>=(int count) const { return ordered(count) && m_value >= count; }

  // "%1 ft", "%1 m" or "%1 fa" with the value to `precision` decimals; empty
  // for any other code.
  QString ToString(DuzDepthUnits units, int precision) const;
  QString ToStringWhole(DuzDepthUnits units) const;
  QString ToStringFractional(DuzDepthUnits units, int precision) const;
  // The whole units, truncated toward zero.
  int whole(DuzDepthUnits units) const;
  // The nearest whole unit, halves away from zero: a chart in feet stores
  // its depths as decimetres (6 ft as 1.8 m, 5.9 ft), which truncated would
  // read a foot short.
  int rounded(DuzDepthUnits units) const;
  QString ToStringRounded(DuzDepthUnits units) const;
  // The first `precision` decimals of the fraction as a positive number,
  // truncated (0.05 ft to 2 decimals is 4: 152 / 3048 = 0.0498...).
  int fractional(DuzDepthUnits units, int precision) const;

 private:
  bool ordered(Int32 other) const { return m_value != invalidValue && other != invalidValue; }
};
static_assert(sizeof(DuzDepth) == 4);

// A height as a count of tenths of a millimetre; larger is higher. Its
// arithmetic and comparisons are all on the raw counts.
class DuzHeight : public DuzLengthCount<DuzHeight> {
 public:
  static constexpr Int32 maxHeightValue = std::numeric_limits<Int32>::max();

  constexpr DuzHeight() noexcept : DuzLengthCount(invalidValue) {}
  constexpr explicit DuzHeight(int count) noexcept : DuzLengthCount(count) {}
  explicit DuzHeight(double count) noexcept;
  // The negated count of the depth: a depth of 3 m is a height of -3 m.
  explicit DuzHeight(const DuzDepth& depth) noexcept;
  constexpr DuzHeight(const DuzHeight&) noexcept = default;
  constexpr DuzHeight& operator=(const DuzHeight&) noexcept = default;

  constexpr bool IsMaxHeight() const { return m_value == maxHeightValue; }
  static constexpr DuzHeight InvalidHeight() { return DuzHeight(); }
  static constexpr DuzHeight MaxHeight() { return DuzHeight(maxHeightValue); }

  DuzHeight operator+(const DuzHeight& other) const;
  DuzHeight operator+(int count) const;
  DuzHeight operator+(double count) const;
  DuzHeight operator-(const DuzHeight& other) const;
  DuzHeight operator-(int count) const;
  DuzHeight operator-(double count) const;
  DuzHeight operator*(const DuzHeight& other) const;
  DuzHeight operator*(int count) const;
  DuzHeight operator*(double factor) const;
  DuzHeight operator/(const DuzHeight& other) const;
  DuzHeight operator/(int count) const;
  DuzHeight operator/(double divisor) const;
  DuzHeight operator%(const DuzHeight& other) const;
  DuzHeight operator%(int count) const;

  bool operator==(const DuzHeight& other) const { return m_value == other.m_value; }
  bool operator<(const DuzHeight& other) const { return m_value < other.m_value; }
  bool operator<(int count) const { return m_value < count; }
  bool operator<(double v) const { return static_cast<double>(m_value) < v; }
  bool operator>(const DuzHeight& other) const { return m_value > other.m_value; }
  bool operator>(int count) const { return m_value > count; }
  bool operator>(double v) const { return static_cast<double>(m_value) > v; }
};
static_assert(sizeof(DuzHeight) == 4);

// A closed interval of depths, compared on the raw counts.
class DuzDepthRange {
 public:
  DuzDepthRange() = default;
  DuzDepthRange(const DuzDepth& shallow, const DuzDepth& deep) : m_shallow(shallow), m_deep(deep) {}
  bool contains(const DuzDepth& depth) const;

  DuzDepth m_shallow;
  DuzDepth m_deep;
};

using QBrushPtr = QSharedPointer<QBrush>;

// One depth-area colour band.
class DuzDepthRangeShading {
 public:
  DuzDepthRangeShading() = default;
  DuzDepthRangeShading(const DuzDepthRange& range, const QBrushPtr& brush) : m_range(range), m_brush(brush) {}
  bool contains(DuzDepth depth) const { return m_range.contains(depth); }

  DuzDepthRange m_range;
  QBrushPtr m_brush;
};

// The bands of a depth-area colouring, in order.
class DuzDepthRangeShadings {
 public:
  // Same count and, band by band in order, the same limits and equal brushes.
  bool operator==(const DuzDepthRangeShadings& other) const;
  bool operator!=(const DuzDepthRangeShadings& other) const { return !(*this == other); }

  std::vector<DuzDepthRangeShading> m_shadings;
};

class DuzSpeed {
 public:
  // The value divided, in single precision, by the divisor of the pair of
  // units; equal codes return it unchanged, codes outside 0..2 divide by 1.
  static float Convert(unsigned char fromUnits, unsigned char toUnits, float value);
};

// A duration in milliseconds; sums and differences wrap at 64 bits.
class DuzTimeSpan {
 public:
  static constexpr Int64 invalidValue = std::numeric_limits<Int64>::min();

  constexpr DuzTimeSpan() noexcept : m_milliseconds(0) {}
  constexpr explicit DuzTimeSpan(Int64 milliseconds) noexcept : m_milliseconds(milliseconds) {}

  DuzTimeSpan operator+(const DuzTimeSpan& other) const;
  DuzTimeSpan operator+(Int64 milliseconds) const;
  DuzTimeSpan operator-(const DuzTimeSpan& other) const;
  DuzTimeSpan operator-(Int64 milliseconds) const;
  bool operator==(const DuzTimeSpan& other) const { return m_milliseconds == other.m_milliseconds; }
  bool operator<(const DuzTimeSpan& other) const { return m_milliseconds < other.m_milliseconds; }
  bool operator<(Int64 milliseconds) const { return m_milliseconds < milliseconds; }
  constexpr Int64 Milliseconds() const { return m_milliseconds; }

  Int64 m_milliseconds;
};

// An instant, milliseconds since 1970-01-01 00:00:00.000 UTC. Arithmetic is
// plain 64-bit on the counts (wrapping, no test for the invalid value).
class DuzDateTime {
 public:
  static constexpr Int64 invalidValue = -1;

  constexpr DuzDateTime() noexcept : m_msecSinceEpoch(0) {}
  constexpr explicit DuzDateTime(Int64 msecSinceEpoch) noexcept : m_msecSinceEpoch(msecSinceEpoch) {}

  QDateTime toQDateTime() const;
  // "yyyy-MM-dd hh:mm:ss" in UTC, whatever the process's zone.
  QString toString() const;

  DuzDateTime operator+(const DuzTimeSpan& span) const;
  DuzDateTime operator+(Int64 milliseconds) const;
  DuzDateTime operator-(const DuzTimeSpan& span) const;
  DuzDateTime operator-(Int64 milliseconds) const;
  DuzTimeSpan operator-(const DuzDateTime& other) const;
  // Truncated toward zero; a divisor of 0 gives the invalid instant.
  DuzDateTime operator/(Int64 divisor) const;
  bool operator==(const DuzDateTime& other) const { return m_msecSinceEpoch == other.m_msecSinceEpoch; }
  bool operator!=(const DuzDateTime& other) const { return m_msecSinceEpoch != other.m_msecSinceEpoch; }
  bool operator<(const DuzDateTime& other) const { return m_msecSinceEpoch < other.m_msecSinceEpoch; }
  bool operator>(const DuzDateTime& other) const { return m_msecSinceEpoch > other.m_msecSinceEpoch; }
  bool operator<=(const DuzDateTime& other) const { return m_msecSinceEpoch <= other.m_msecSinceEpoch; }
  bool operator>=(const DuzDateTime& other) const { return m_msecSinceEpoch >= other.m_msecSinceEpoch; }
  bool operator==(Int64 ms) const { return m_msecSinceEpoch == ms; }
  bool operator<(Int64 ms) const { return m_msecSinceEpoch < ms; }
  bool operator>(Int64 ms) const { return m_msecSinceEpoch > ms; }
  constexpr Int64 MSecsSinceEpoch() const { return m_msecSinceEpoch; }

  Int64 m_msecSinceEpoch;
};

// A geographic position in degrees.
struct DuzLocation_tag {
  double lat;
  double lon;
  // Root coordinates: the unit square of the whole Web Mercator plane, x
  // growing east from 0 at 180 W, y growing south; (0, 0) is (0.5, 0.5).
  // Nothing is clamped.
  QPointF ToRoot() const;
};
using DuzLocation = DuzLocation_tag;

// The on-disk forms that records embed, copied unchanged by the conversions.
struct DuzDepthStruct {
  Int32 Value;
  DuzDepth ToDuzDepth() const { return DuzDepth(static_cast<int>(Value)); }
};
struct DuzHeightStruct {
  Int32 Value;
  DuzHeight ToDuzHeight() const { return DuzHeight(static_cast<int>(Value)); }
};
struct DuzTimeSpanStruct {
  Int64 Milliseconds;
  DuzTimeSpan ToDuzTimeSpan() const { return DuzTimeSpan(Milliseconds); }
};
struct DuzDateTimeStruct {
  Int64 MSecsSinceEpoch;
  DuzDateTime ToDuzDateTime() const { return DuzDateTime(MSecsSinceEpoch); }
};
static_assert(sizeof(DuzDepthStruct) == 4 && sizeof(DuzHeightStruct) == 4);
static_assert(sizeof(DuzTimeSpanStruct) == 8 && sizeof(DuzDateTimeStruct) == 8);

}  // namespace DuzLib
