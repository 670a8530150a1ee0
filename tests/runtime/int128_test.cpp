// The 128-bit integer of processors without the compiler's own: the same
// results as __int128 (wrap-around, truncating division, arithmetic right
// shift, low bits on conversion), checked against it where the host has it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "runtime/int128.h"

namespace {

using int128_detail::Int128;

// The halves of a value, high first.
struct Halves {
  std::uint64_t hi, lo;
};
Halves halves(Int128 v) { return {static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)}; }

TEST(Int128, ExactCasesAtTheHalvesAndTheEnds) {
  const Int128 one = 1;
  const Int128 min = one << 127;
  const Int128 max = min - 1;
  EXPECT_EQ(halves(min).hi, 0x8000000000000000ull);
  EXPECT_EQ(halves(max).hi, 0x7FFFFFFFFFFFFFFFull);
  EXPECT_EQ(halves(max).lo, ~0ull);
  EXPECT_TRUE(min < max);
  EXPECT_TRUE(min < 0);
  EXPECT_EQ(max + 1, min);  // wraps
  // A carry and a borrow across the halves.
  EXPECT_EQ(halves(Int128{~0ull} + 1).hi, 1u);
  EXPECT_EQ(halves(Int128{~0ull} + 1).lo, 0u);
  EXPECT_EQ(Int128{0} - 1, Int128{-1});
  EXPECT_EQ(halves(Int128{-1}).hi, ~0ull);
  // Products beyond 64 bits: 2^32 × 2^32, (2^64 − 1)².
  EXPECT_EQ(halves(Int128{1ull << 32} * Int128{1ull << 32}).hi, 1u);
  const Halves sq = halves(Int128{~0ull} * Int128{~0ull});
  EXPECT_EQ(sq.hi, ~0ull - 1);
  EXPECT_EQ(sq.lo, 1u);
  EXPECT_EQ(Int128{-3} * 5, -15);
  // Division truncates toward zero; the remainder takes the dividend's sign.
  EXPECT_EQ(Int128{-7} / 2, -3);
  EXPECT_EQ(Int128{7} / -2, -3);
  EXPECT_EQ(Int128{-7} % 2, -1);
  EXPECT_EQ((Int128{1} << 100) / (Int128{1} << 37), Int128{1} << 63);
  // Right shifts keep the sign at every distance across the halves.
  for (int n : {0, 1, 63, 64, 65, 127}) {
    EXPECT_EQ(Int128{-1} >> n, -1) << n;
    EXPECT_EQ(min >> n, -(Int128{1} << (127 - n))) << n;
    EXPECT_EQ((Int128{1} << n) >> n, n == 127 ? -1 : 1) << n;  // 2^127 is the most negative value
  }
  EXPECT_EQ(static_cast<std::int32_t>(Int128{0x1234567890ll}), 0x34567890);
  EXPECT_EQ(static_cast<std::uint32_t>(Int128{-1}), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<std::int64_t>(min >> 64), INT64_MIN);
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef __int128 Native;

Native native(Int128 v) {
  const Halves h = halves(v);
  return static_cast<Native>((static_cast<unsigned __int128>(h.hi) << 64) | h.lo);
}
Int128 portable(Native v) {
  const auto u = static_cast<unsigned __int128>(v);
  return (Int128{static_cast<std::uint64_t>(u >> 64)} << 64) + Int128{static_cast<std::uint64_t>(u)};
}

// Random values of every size, each operation as the built-in type does it.
TEST(Int128, AgreesWithTheBuiltInType) {
  std::mt19937_64 rng(128);
  auto value = [&rng] {
    const int bits = static_cast<int>(rng() % 128) + 1;
    const auto u = (static_cast<unsigned __int128>(rng()) << 64) | rng();
    auto v = bits == 128 ? u : u >> (128 - bits);
    if (rng() & 1) v = -v;  // unsigned: the most negative value stays itself
    return static_cast<Native>(v);
  };
  for (int i = 0; i < 20000; ++i) {
    const Native a = value();
    const Native b = value();
    const Int128 pa = portable(a);
    const Int128 pb = portable(b);
    const auto ua = static_cast<unsigned __int128>(a);
    const auto ub = static_cast<unsigned __int128>(b);
    ASSERT_EQ(native(pa + pb), static_cast<Native>(ua + ub));
    ASSERT_EQ(native(pa - pb), static_cast<Native>(ua - ub));
    ASSERT_EQ(native(pa * pb), static_cast<Native>(ua * ub));
    ASSERT_EQ(pa < pb, a < b);
    ASSERT_EQ(pa == pb, a == b);
    if (b != 0 && !(a == (static_cast<Native>(1) << 127) && b == -1)) {
      ASSERT_EQ(native(pa / pb), a / b);
      ASSERT_EQ(native(pa % pb), a % b);
    }
    const int n = static_cast<int>(rng() % 128);
    ASSERT_EQ(native(pa >> n), a >> n);
    ASSERT_EQ(native(pa << n), static_cast<Native>(ua << n));
    ASSERT_EQ(static_cast<std::int64_t>(pa), static_cast<std::int64_t>(a));
  }
}
#endif

}  // namespace
