// 64-bit modular arithmetic of the accessory challenge answer.
//
// Products are 64-bit unsigned products that wrap modulo 2^64, and no
// reduction is made when the modulus is 0: the results are exact for moduli
// below 2^32.
#pragma once

#include "runtime/types.h"

// b^e mod m by square and multiply; e = 0 gives 1. The base is not reduced
// before its first multiplication.
U64 U_MODULARMATH_ullFastModularExponentiate(U64 b, U64 e, U64 m);
// b^e mod m by e - 1 multiplications with the unreduced base; e = 0 gives 1.
U64 U_MODULARMATH_ullModularExponentiate(U64 b, U64 e, U64 m);
// The inverse of e modulo n (extended Euclid on n and e, a negative
// coefficient lifted by n): the inverse when e and n are coprime. 0 for
// e = 0 or n <= 0.
U64 U_MODULARMATH_ullModuloInverse(S64 e, S64 n);
// Euclid by remainders; gcd(a, 0) = gcd(0, a) = a.
U64 U_MODULARMATH_ullGCD(U64 a, U64 b);
// a x b / gcd(a, b) with the wrapped product; 0 when either is 0.
U64 U_MODULARMATH_ullLCM(U64 a, U64 b);
