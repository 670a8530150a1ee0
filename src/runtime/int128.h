// 128-bit integers for the exact products of 64-bit coordinates, sizes and
// scales: the compiler's __int128 where it has one (a 64-bit host), otherwise
// (the unit's 32-bit processor) Int128, two 64-bit halves in two's complement
// with the same results: wrap-around modulo 2^128, division truncating toward
// zero, an arithmetic right shift, conversions keeping the low bits.
#pragma once

#include <cstdint>
#include <type_traits>

namespace int128_detail {

class Int128 {
 public:
  constexpr Int128() = default;
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  constexpr Int128(T v)  // NOLINT: converts as the built-in type does
      : hi_(std::is_signed_v<T> && v < 0 ? ~std::uint64_t{0} : 0),
        lo_(std::is_signed_v<T> ? static_cast<std::uint64_t>(static_cast<std::int64_t>(v))
                                : static_cast<std::uint64_t>(v)) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  constexpr explicit operator T() const {
    return static_cast<T>(lo_);
  }

  friend constexpr bool operator==(Int128 a, Int128 b) { return a.hi_ == b.hi_ && a.lo_ == b.lo_; }
  friend constexpr bool operator<(Int128 a, Int128 b) {
    const auto ah = static_cast<std::int64_t>(a.hi_);
    const auto bh = static_cast<std::int64_t>(b.hi_);
    return ah != bh ? ah < bh : a.lo_ < b.lo_;
  }
  friend constexpr bool operator!=(Int128 a, Int128 b) { return !(a == b); }
  friend constexpr bool operator>(Int128 a, Int128 b) { return b < a; }
  friend constexpr bool operator<=(Int128 a, Int128 b) { return !(b < a); }
  friend constexpr bool operator>=(Int128 a, Int128 b) { return !(a < b); }

  friend constexpr Int128 operator+(Int128 a, Int128 b) {
    const std::uint64_t lo = a.lo_ + b.lo_;
    return from(a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo);
  }
  friend constexpr Int128 operator-(Int128 a) { return Int128{} - a; }
  friend constexpr Int128 operator-(Int128 a, Int128 b) {
    return from(a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_);
  }
  friend constexpr Int128 operator*(Int128 a, Int128 b) {
    // The full product of the low halves, the cross terms modulo 2^64.
    const std::uint64_t a0 = a.lo_ & 0xFFFFFFFFu, a1 = a.lo_ >> 32;
    const std::uint64_t b0 = b.lo_ & 0xFFFFFFFFu, b1 = b.lo_ >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    const std::uint64_t lo = (mid << 32) | (p00 & 0xFFFFFFFFu);
    const std::uint64_t hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32) + a.hi_ * b.lo_ + a.lo_ * b.hi_;
    return from(hi, lo);
  }
  friend constexpr Int128 operator/(Int128 a, Int128 b) {
    const bool negative = (a < 0) != (b < 0);
    const Int128 q = divide(a < 0 ? -a : a, b < 0 ? -b : b);
    return negative ? -q : q;
  }
  friend constexpr Int128 operator%(Int128 a, Int128 b) { return a - (a / b) * b; }
  friend constexpr Int128 operator<<(Int128 a, int n) {
    if (n <= 0) return a;
    if (n >= 64) return from(a.lo_ << (n - 64), 0);
    return from((a.hi_ << n) | (a.lo_ >> (64 - n)), a.lo_ << n);
  }
  friend constexpr Int128 operator>>(Int128 a, int n) {
    const auto hi = static_cast<std::int64_t>(a.hi_);
    if (n <= 0) return a;
    if (n >= 64) return from(static_cast<std::uint64_t>(hi < 0 ? -1 : 0), static_cast<std::uint64_t>(hi >> (n - 64)));
    return from(static_cast<std::uint64_t>(hi >> n), (a.lo_ >> n) | (a.hi_ << (64 - n)));
  }
  constexpr Int128& operator+=(Int128 b) { return *this = *this + b; }
  constexpr Int128& operator-=(Int128 b) { return *this = *this - b; }
  constexpr Int128& operator*=(Int128 b) { return *this = *this * b; }
  constexpr Int128& operator/=(Int128 b) { return *this = *this / b; }
  constexpr Int128& operator<<=(int n) { return *this = *this << n; }
  constexpr Int128& operator>>=(int n) { return *this = *this >> n; }

 private:
  static constexpr Int128 from(std::uint64_t hi, std::uint64_t lo) {
    Int128 v;
    v.hi_ = hi;
    v.lo_ = lo;
    return v;
  }
  // Quotient of two magnitudes (each below 2^127, or the most negative
  // value's own bits), by 64-bit division when both fit, else bit by bit.
  static constexpr Int128 divide(Int128 n, Int128 d) {
    if (n.hi_ == 0 && d.hi_ == 0) return from(0, n.lo_ / d.lo_);
    Int128 q;
    Int128 r;
    for (int i = 127; i >= 0; --i) {
      r = r << 1;
      r.lo_ |= (i >= 64 ? n.hi_ >> (i - 64) : n.lo_ >> i) & 1u;
      if (!unsigned_less(r, d)) {
        r = r - d;
        if (i >= 64) {
          q.hi_ |= std::uint64_t{1} << (i - 64);
        } else {
          q.lo_ |= std::uint64_t{1} << i;
        }
      }
    }
    return q;
  }
  static constexpr bool unsigned_less(Int128 a, Int128 b) { return a.hi_ != b.hi_ ? a.hi_ < b.hi_ : a.lo_ < b.lo_; }

  std::uint64_t hi_ = 0;
  std::uint64_t lo_ = 0;
};

}  // namespace int128_detail

#if defined(__SIZEOF_INT128__)
__extension__ typedef __int128 S128;
#else
using S128 = int128_detail::Int128;
#endif
