#include "graphics/tsmatrix.h"

#include <cmath>
#include <cstring>

void tsMatrix_Identity(tsMatrix* m) {
  std::memset(m, 0, sizeof(*m));
  for (int i = 0; i < 4; ++i) m->m[i][i] = 0x10000;
}

void tsMatrix_Multiply(tsMatrix* m0, tsMatrix* m1, tsMatrix* m2) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      i64 sum = 0;
      for (int k = 0; k < 4; ++k) sum = ts_addw(sum, ts_mulw(m2->m[i][k], m1->m[k][j]));
      m0->m[i][j] = sum >> 16;
    }
  }
}

void tsMatrix_Translatex(tsMatrix* m, i32 x, i32 y, i32 z) {
  m->m[3][0] = ts_addw(m->m[3][0], x);
  m->m[3][1] = ts_addw(m->m[3][1], y);
  m->m[3][2] = ts_addw(m->m[3][2], z);
}

namespace {

// The sine of an angle (low 18 bits), as the table value.
i32 quarter_wave(i32 angle) {
  const i32 s = angle & 0x3FFFF;
  switch (s >> 16) {
    case 0:
      return SinTab[s >> 6];
    case 1:
      return SinTab[(0x20000 - s) >> 6];
    case 2:
      return -SinTab[(s - 0x20000) >> 6];
    default:
      return -SinTab[(0x40000 - s) >> 6];
  }
}

}  // namespace

void tsMatrix_Trig(i32 angle, TrigRec* t) {
  // Shifted as unsigned: a negative table value moves into the high bits
  // without overflow.
  t->sin = static_cast<i32>(static_cast<u32>(quarter_wave(angle)) << 16);
  const i32 c = static_cast<i32>((static_cast<u32>(angle) + 0x10000u) & 0x3FFFFu);
  t->cos = static_cast<i32>(static_cast<u32>(quarter_wave(c)) << 16);
}

void tsMatrix_Set(tsMatrix* mat, i32 yaw, i32 pitch, i32 /*roll*/, i32* center) {
  TrigRec y{};
  TrigRec p{};
  tsMatrix_Trig(yaw, &y);
  tsMatrix_Trig(pitch, &p);
  const i64 sy = y.sin >> 14;
  const i64 cy = y.cos >> 14;
  const i64 sp = p.sin >> 14;
  const i64 cp = p.cos >> 14;
  const auto mul = [](i64 a, i64 b) { return ts_mulw(a, b) >> 16; };
  auto& m = mat->m;
  m[0][0] = cy;
  m[0][1] = mul(sy, sp);
  m[0][2] = mul(sy, cp);
  m[0][3] = 0;
  m[1][0] = 0;
  m[1][1] = cp;
  m[1][2] = -sp;
  m[1][3] = 0;
  m[2][0] = -sy;
  m[2][1] = mul(cy, sp);
  m[2][2] = mul(cy, cp);
  m[2][3] = 0;
  const i64 X = center[0];
  const i64 Y = center[1];
  const i64 Z = center[2];
  const i64 T = mul(Z, cy) + mul(X, sy);
  m[3][0] = mul(X, cy) - mul(Z, sy);
  m[3][1] = mul(Y, cp) + mul(T, sp);
  m[3][2] = mul(T, cp) - mul(Y, sp);
  m[3][3] = 0x10000;
}

namespace {

// A float scaled value as a 64-bit element, truncated toward zero; FALSE
// when it is not finite or does not fit.
bool to_element(float v, i64* out) {
  if (!std::isfinite(v)) return false;
  // 2^63 is exact in float; anything at or beyond it does not fit.
  if (v >= 9.2233720368547758e18f || v <= -9.2233720368547758e18f) return false;
  *out = static_cast<i64>(v);
  return true;
}

}  // namespace

BOOLEAN tsMatrix_SetFOV(tsMatrix* m, float fov, float aspect, float zn, float zf) {
  // The tangent and its reciprocal in double precision, f kept as a float.
  const double tangent = std::tan(static_cast<double>(fov) * 0.008726647);
  const float f = static_cast<float>(1.0 / tangent);
  const float q = zf / (zf - zn);
  i64 e00 = 0;
  i64 e11 = 0;
  i64 e22 = 0;
  i64 e32 = 0;
  if (!to_element(f / aspect * 65536.0f, &e00) || !to_element(f * 65536.0f, &e11) || !to_element(q * 65536.0f, &e22) ||
      !to_element(-(zn * 65536.0f * q), &e32)) {
    return FALSE;
  }
  std::memset(m, 0, sizeof(*m));
  m->m[0][0] = e00;
  m->m[1][1] = e11;
  m->m[2][2] = e22;
  m->m[3][2] = e32;
  m->m[2][3] = 0x10000;
  return TRUE;
}

void tsMatrix_ToFloat(float* dst, tsMatrix* m) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) dst[i * 4 + j] = static_cast<float>(m->m[i][j]) * (1.0f / 65536.0f);
  }
}

void tsMatrix_ToFix(i32* dst, tsMatrix* m) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) dst[i * 4 + j] = static_cast<i32>(m->m[i][j]);
  }
}
