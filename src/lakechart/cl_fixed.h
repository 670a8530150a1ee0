// Integer sine, cosine and square root of the lake-chart renderer's per-pixel
// rotation. Angles are radians × 256 in the low 16 bits of an int (804 is π);
// values are 1/256 steps.
#pragma once

#include <array>

inline constexpr int SIN_TABLE_SIZE = 512;
// Entry i is trunc(256 × sin(2π i / 512)).
extern const std::array<int, SIN_TABLE_SIZE> m_sinTable;

// The sine of a fixed-point angle, −256 … 256.
int FxSin(int a);
// The cosine: the sine's entry a quarter turn on.
int FxCos(int a);
// ⌊√x⌋ × 16: the root of an 8.8 value, again in 8.8.
int FxSqrt(unsigned x);
