// 64-bit modular arithmetic.
#include "accessory/u_modularmath.h"

namespace {

// No reduction by a modulus of 0.
U64 reduce(U64 x, U64 m) { return m != 0 ? x % m : x; }

}  // namespace

U64 U_MODULARMATH_ullFastModularExponentiate(U64 b, U64 e, U64 m) {
  if (e == 0) return 1;
  U64 r = 1;
  for (;;) {
    if ((e & 1u) != 0) r = reduce(r * b, m);
    e >>= 1;
    if (e == 0) return r;
    b = reduce(b * b, m);
  }
}

U64 U_MODULARMATH_ullModularExponentiate(U64 b, U64 e, U64 m) {
  if (e == 0) return 1;
  U64 u = reduce(b, m);
  for (U64 i = 1; i < e; ++i) u = reduce(b * u, m);
  return u;
}

U64 U_MODULARMATH_ullModuloInverse(S64 e, S64 n) {
  if (e == 0 || n <= 0) return 0;
  // Remainders r and the coefficients t of e: r = s x n + t x e.
  S64 r0 = n;
  S64 r1 = e % n;
  if (r1 < 0) r1 += n;
  S64 t0 = 0;
  S64 t1 = 1;
  while (r1 != 0) {
    const S64 q = r0 / r1;
    const S64 r2 = r0 - q * r1;
    const S64 t2 = t0 - q * t1;
    r0 = r1;
    r1 = r2;
    t0 = t1;
    t1 = t2;
  }
  // t0 belongs to the last non-zero remainder r0.
  if (t0 < 0) t0 += n;
  return static_cast<U64>(t0);
}

U64 U_MODULARMATH_ullGCD(U64 a, U64 b) {
  if (a == 0) return b;
  if (b == 0) return a;
  U64 big = a > b ? a : b;
  U64 small = a > b ? b : a;
  while (small != 0) {
    const U64 rest = big % small;
    big = small;
    small = rest;
  }
  return big;
}

U64 U_MODULARMATH_ullLCM(U64 a, U64 b) {
  if (a == 0 || b == 0) return 0;
  return (a * b) / U_MODULARMATH_ullGCD(a, b);
}
