#include "lakechart/cl_fixed.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// sin x for 0 ≤ x ≤ π/2 by its series, far beyond a 1/256 step.
constexpr long double series_sin(long double x) {
  long double term = x;
  long double sum = x;
  for (int k = 1; k < 30; ++k) {
    term *= -x * x / static_cast<long double>((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

// sin(2π i / 512) by quarter turns, each quarter from the series.
constexpr long double table_sin(int i) {
  const int quarter = (i / 128) % 4;
  const int r = i % 128;
  const long double up = series_sin(2 * kPi * r / SIN_TABLE_SIZE);
  const long double down = series_sin(2 * kPi * (128 - r) / SIN_TABLE_SIZE);
  switch (quarter) {
    case 0:
      return up;
    case 1:
      return down;
    case 2:
      return -up;
    default:
      return -down;
  }
}

// trunc(256 × sin): the series' last bits must not take 1.0 down to 255, so a
// value within 1e-12 of a whole number counts as that number.
constexpr int table_entry(int i) {
  const long double v = 256 * table_sin(i);
  const long double nearest = static_cast<long double>(static_cast<long long>(v + (v < 0 ? -0.5L : 0.5L)));
  const long double gap = v - nearest;
  if (gap < 1e-12L && gap > -1e-12L) return static_cast<int>(nearest);
  return static_cast<int>(v);  // toward zero
}

constexpr std::array<int, SIN_TABLE_SIZE> make_sin_table() {
  std::array<int, SIN_TABLE_SIZE> t{};
  for (int i = 0; i < SIN_TABLE_SIZE; ++i) t[static_cast<std::size_t>(i)] = table_entry(i);
  return t;
}

constexpr std::array<int, SIN_TABLE_SIZE> kSinTable = make_sin_table();
static_assert(kSinTable[0] == 0 && kSinTable[128] == 256 && kSinTable[256] == 0 && kSinTable[384] == -256);
static_assert(kSinTable[64] == 181 && kSinTable[32] == 97 && kSinTable[1] == 3 && kSinTable[511] == -3);
static_assert(kSinTable[448] == -181 && kSinTable[127] == 255);

// The table index of a fixed-point angle: (a << 16) / 804 truncated toward
// zero, then its high bits, turned modulo 512. The angle is its low 16 bits,
// signed.
int sin_index(int a) {
  const auto angle = static_cast<std::int16_t>(static_cast<std::uint16_t>(a));
  const std::int32_t scaled = static_cast<std::int32_t>(angle) * 65536;
  return ((scaled / 804) >> 8) & (SIN_TABLE_SIZE - 1);
}

}  // namespace

const std::array<int, SIN_TABLE_SIZE> m_sinTable = kSinTable;

int FxSin(int a) { return m_sinTable[static_cast<std::size_t>(sin_index(a))]; }

int FxCos(int a) { return m_sinTable[static_cast<std::size_t>((sin_index(a) + 128) & (SIN_TABLE_SIZE - 1))]; }

int FxSqrt(unsigned x) {
  // Bit by bit: each step decides one bit of the root from the top.
  std::uint32_t rem = x;
  std::uint32_t root = 0;
  std::uint32_t bit = 1u << 30;
  while (bit > rem) bit >>= 2;
  while (bit != 0) {
    if (rem >= root + bit) {
      rem -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<int>(root << 4);
}
