// The display record, its matrix stacks and the vertex pipeline.
#include "graphics/tsdisplay.h"

#include <climits>
#include <cstring>

#include "graphics/tsclip.h"
#include "runtime/h_memory.h"

// Keeps a display's state and turns vertex arrays and single points into screen positions. The
// matrix calls edit the top of the stack that tsDisplay_MatrixMode selects;
// tsDisplay_CombineMatrices then multiplies the two tops into Combine. tsDisplay_ProcessVertices
// and the point functions take their matrix from Combine alone, so a matrix change reaches them
// only after another tsDisplay_CombineMatrices. ProcessVertices fills TVerts with clip coordinates
// and SVerts with viewport positions, replacing buffers that are too small.
tsDisplay* g_CurDisplay = nullptr;

namespace {

bool size_acceptable(i32 width, i32 height) {
  // A viewport scale (half the size) of 0 would be divided by.
  return width >= 2 && height >= 2 && width <= TS_MAX_WIDTH && height <= TS_MAX_HEIGHT;
}

// Derives the viewport from the size, so both change together. A 640 x 480 display gets scales 320
// and 240 and the centre 320.0, 240.0 (20971520, 15728640); an odd size has its half rounded down.
void set_size(tsDisplay* m, i32 width, i32 height) {
  m->Width = width;
  m->Height = height;
  m->DispSize = width * height;
  m->RenderPitch = width * 2;
  m->ViewScaleX = width >> 1;
  m->ViewScaleY = height >> 1;
  m->ViewTransX = (width >> 1) << 16;
  m->ViewTransY = (height >> 1) << 16;
}

// Null in any mode but model-view and projection, TS_TEXTURE included; the callers then change
// nothing.
tsMatrix* top(tsDisplay* m) {
  switch (m->MatrixMode) {
    case TS_MODELVIEW:
      return &m->ModelView[m->MVStackPtr];
    case TS_PROJECTION:
      return &m->Projection[m->ProjStackPtr];
    default:
      return nullptr;
  }
}

// top = factor x top.
void premultiply(tsMatrix* t, tsMatrix* factor) {
  // The product is built in a temporary because t is also an operand. Vectors are rows here, so
  // the factor acts on a point before the matrix that was already on top.
  tsMatrix r;
  tsMatrix_Multiply(&r, t, factor);
  *t = r;
}

// One clip coordinate of the model vector (a, b, c): column j of Combine.
i64 transform(const tsMatrix& c, i64 a, i64 b, i64 cc, int j) {
  // The three products are summed before the one shift, so the fraction is cut only once. Row 3 is
  // already 16.16 and is added unshifted: a = 65536 (1.0) with a factor of 1.0 and an offset of
  // 2.0 gives 65536 + 131072, which is 3.0.
  const i64 sum = ts_addw(ts_addw(ts_mulw(a, c.m[0][j]), ts_mulw(b, c.m[1][j])), ts_mulw(cc, c.m[2][j]));
  return ts_addw(sum >> 16, c.m[3][j]);
}

// (a x b) >> 16 in 16.16.
i64 fx(i64 a, i64 b) { return ts_mulw(a, b) >> 16; }

}  // namespace

// ---- Set-up and state ----

void tsDisplay_Init(tsDisplay* m, i32 width, i32 height, void* front, void* back, void* /*param*/) {
  // This also zeroes the vertex buffer pointers and their owned flags without freeing anything, so
  // a display that has allocated buffers must release them first. Both stack tops become zero
  // matrices; load an identity or a matrix before multiplying onto them.
  std::memset(m, 0, sizeof(*m));
  if (!size_acceptable(width, height)) {
    m->Error = TS_ERR;
    return;
  }
  set_size(m, width, height);
  m->RenderMode = 1;
  m->FrontBuffer = static_cast<u32*>(front);
  m->BackBuffer = static_cast<u32*>(back);
  m->RenderSurface = m->BackBuffer;
}

void tsDisplay_Resize(tsDisplay* m, i32 width, i32 height) {
  if (!size_acceptable(width, height)) {
    m->Error = TS_ERR;
    return;
  }
  // The pixel buffers stay as they are, so they must already have room for the new DispSize at two
  // bytes a pixel.
  set_size(m, width, height);
}

void tsDisplay_SwapBuffers(tsDisplay* m) {
  std::memset(m->Scans, 0, sizeof(m->Scans));
  u32* old = m->BackBuffer;
  m->BackBuffer = m->FrontBuffer;
  m->FrontBuffer = old;
  // tsDisplay_ClearColorx writes through RenderSurface and tsDisplay_DrawLine through BackBuffer,
  // so the two must name the same buffer after the exchange.
  m->RenderSurface = m->BackBuffer;
}

void tsDisplay_ClearColorx(tsDisplay* m, i32 color, i32 alpha) {
  if (m->RenderSurface == nullptr || m->DispSize <= 0) return;
  const u32 low = static_cast<u32>(color) & 0xFFFFu;
  // Mode 1: the colour in both halves; other modes: colour and alpha halves.
  // Either way a word per pixel pair over the DispSize pixels of the buffer.
  const u32 word =
      m->RenderMode == 1 ? (low | (low << 16)) : (static_cast<u32>(color) | (static_cast<u32>(alpha) << 16));
  // One word covers two 16-bit pixels. A 5 x 3 display has 15 pixels: 7 words fill 14 of them and
  // the last is written alone, so nothing past the buffer is touched.
  const i32 pairs = m->DispSize / 2;
  u32* p = m->RenderSurface;
  for (i32 i = 0; i < pairs; ++i) p[i] = word;
  if (m->DispSize & 1) {
    // The last pixel of an odd count: the word's first half.
    u16* last = reinterpret_cast<u16*>(m->RenderSurface) + (m->DispSize - 1);
    *last = static_cast<u16>(word & 0xFFFFu);
  }
}

void tsDisplay_SetColor(tsDisplay* m, u32 color) { m->CurColor = color; }
void tsDisplay_Enable(tsDisplay* m, u32 state) { m->GeneralState |= state; }
void tsDisplay_Disable(tsDisplay* m, u32 state) { m->GeneralState &= ~state; }

void tsDisplay_VertexPointer(tsDisplay* m, i32 size, i32 type, i32 stride, void* ptr) {
  m->VertexSize = size;
  m->VertexType = type;
  m->VertexStride = stride;
  m->VertexArray = static_cast<i32*>(ptr);
}

void tsDisplay_ColorPointer(tsDisplay* m, i32 size, i32 type, i32 stride, void* ptr) {
  m->ColorSize = size;
  m->ColorType = type;
  m->ColorStride = stride;
  m->ColorArray = static_cast<i32*>(ptr);
}

void tsDisplay_TexCoordPointer(tsDisplay* m, i32 size, i32 type, i32 stride, void* ptr) {
  m->TexCoordSize = size;
  m->TexCoordType = type;
  m->TexCoordStride = stride;
  m->TexCoordArray = static_cast<i32*>(ptr);
}

void tsDisplay_ReleaseVertexBuffers(tsDisplay* m) {
  // The flags are separate because reserve can replace one buffer and keep the other. Caller-owned
  // memory is only forgotten.
  if (m->TVertsOwned) H_MEMORY_vFree(m->TVerts);
  if (m->SVertsOwned) H_MEMORY_vFree(m->SVerts);
  m->TVerts = nullptr;
  m->SVerts = nullptr;
  m->TVertCount = 0;
  m->SVertCount = 0;
  m->TVertsOwned = FALSE;
  m->SVertsOwned = FALSE;
}

void tsDisplay_SetVertexBuffers(tsDisplay* m, tsTVertex* trans, tsVertex* screen, i32 count) {
  // The old buffers go before the arguments are checked, so a refused call leaves the display with
  // none, and the next tsDisplay_ProcessVertices allocates its own.
  tsDisplay_ReleaseVertexBuffers(m);
  if (trans == nullptr || screen == nullptr || count < 0) return;
  m->TVerts = trans;
  m->SVerts = screen;
  m->TVertCount = count;
  m->SVertCount = count;
}

void tsDisplay_Reserve(tsDisplay* /*m*/, tsTileCache* /*tcptr*/) {}
void tsDisplay_UnReserve(tsDisplay* /*m*/, tsTileCache* /*tcptr*/) {}

// ---- Matrices ----

void tsDisplay_MatrixMode(tsDisplay* m, i32 mode) { m->MatrixMode = mode; }

void tsDisplay_LoadIdentity(tsDisplay* m) {
  if (tsMatrix* t = top(m)) tsMatrix_Identity(t);
}

void tsDisplay_LoadMatrixx(tsDisplay* m, tsMatrix* matrix) {
  tsMatrix* t = top(m);
  if (t != nullptr && matrix != nullptr) *t = *matrix;
}

void tsDisplay_Translatex(tsDisplay* m, i32 x, i32 y, i32 z) {
  tsMatrix* t = top(m);
  if (t == nullptr) return;
  tsMatrix shift;
  tsMatrix_Identity(&shift);
  shift.m[3][0] = x;
  shift.m[3][1] = y;
  shift.m[3][2] = z;
  premultiply(t, &shift);
}

void tsDisplay_Perspective(tsDisplay* m, float fov, float aspect, float znear, float zfar) {
  tsMatrix* t = top(m);
  if (t == nullptr) return;
  tsMatrix p;
  if (!tsMatrix_SetFOV(&p, fov, aspect, znear, zfar)) {
    m->Error = TS_ERR;
    return;
  }
  premultiply(t, &p);
}

void tsDisplay_Rotatex(tsDisplay* /*m*/, i32 /*amount*/, i32 /*x*/, i32 /*y*/, i32 /*z*/) {}

void tsDisplay_PushMatrix(tsDisplay* m) {
  i32* index = nullptr;
  tsMatrix* stack = nullptr;
  i32 overflow = TS_ERR;
  if (m->MatrixMode == TS_MODELVIEW) {
    index = &m->MVStackPtr;
    stack = m->ModelView;
    overflow = TS_ERR_MVStackOverflow;
  } else if (m->MatrixMode == TS_PROJECTION) {
    index = &m->ProjStackPtr;
    stack = m->Projection;
    overflow = TS_ERR_ProjStackOverflow;
  } else {
    return;
  }
  // Tested before the index moves, so a refused push leaves the stack as it was. A pop meant to
  // pair with that push would then drop an earlier level.
  if (*index >= TS_STACK_DEPTH - 2) {
    m->Error = overflow;
    return;
  }
  ++*index;
  // The new top starts as a copy. Later matrix calls change only this copy, and a pop brings back
  // the older matrix just by lowering the index.
  stack[*index] = stack[*index - 1];
}

void tsDisplay_PopMatrix(tsDisplay* m) {
  i32* index = nullptr;
  i32 underflow = TS_ERR;
  if (m->MatrixMode == TS_MODELVIEW) {
    index = &m->MVStackPtr;
    underflow = TS_ERR_MVStackUnderflow;
  } else if (m->MatrixMode == TS_PROJECTION) {
    index = &m->ProjStackPtr;
    underflow = TS_ERR_ProjStackUnderflow;
  } else {
    return;
  }
  if (*index <= 0) {
    m->Error = underflow;
    return;
  }
  --*index;
}

void tsDisplay_CombineMatrices(tsDisplay* m) {
  // The projection is passed first although it acts last, the same operand order as in
  // premultiply.
  tsMatrix_Multiply(&m->Combine, &m->Projection[m->ProjStackPtr], &m->ModelView[m->MVStackPtr]);
}

// ---- Vertices ----

namespace {

// Room for n vertices in both buffers: the display's own message memory
// when the buffers in hand are too small (caller-owned ones are left alone).
bool reserve(tsDisplay* m, i32 n) {
  // The limit is taken from tsTVertex, at 32 bytes the larger of the two entries, so a count that
  // passes also fits the 28-byte tsVertex. The test comes before any free, so a refusal keeps the
  // present buffers.
  constexpr i32 kMaxVerts = static_cast<i32>(H_MEMORY_MAX_REQUEST / sizeof(tsTVertex));
  if (n > kMaxVerts) return false;
  if (n > m->TVertCount) {
    // Old contents are not carried over; tsDisplay_ProcessVertices rewrites the entries from index
    // 0. Once a caller's buffer is replaced here, results are found only through TVerts and
    // SVerts.
    if (m->TVertsOwned) H_MEMORY_vFree(m->TVerts);
    m->TVerts = static_cast<tsTVertex*>(H_MEMORY_pvMalloc(static_cast<U32>(n) * sizeof(tsTVertex)));
    m->TVertsOwned = TRUE;
    m->TVertCount = n;
  }
  if (n > m->SVertCount) {
    if (m->SVertsOwned) H_MEMORY_vFree(m->SVerts);
    m->SVerts = static_cast<tsVertex*>(H_MEMORY_pvMalloc(static_cast<U32>(n) * sizeof(tsVertex)));
    m->SVertsOwned = TRUE;
    m->SVertCount = n;
  }
  return true;
}

}  // namespace

i32 tsDisplay_ProcessVertices(tsDisplay* m, i32 startVertex, i32 endVertex) {
  // Taken in 64 bits, since the difference of two i32 may not fit one. Once a negative startVertex
  // is refused below, the count fits an i32 again.
  const i64 count = static_cast<i64>(endVertex) - startVertex;
  if (count <= 0) return TRUE;  // an empty (or reversed) range
  if (m->VertexArray == nullptr || startVertex < 0) return FALSE;
  const i32 n = static_cast<i32>(count);
  if (!reserve(m, n)) {
    m->Error = TS_ERR;
    return FALSE;
  }
  const tsMatrix& c = m->Combine;
  const bool ground = m->RenderMode == 1;
  // Starts with all seven clip bits and keeps those shared by every vertex. Codes 4 and 20 leave
  // 4, so all lie beyond the left plane and the result is FALSE; codes 4 and 8 leave 0, as the
  // shape may still cross the screen.
  i32 all = 127;
  for (i32 k = 0; k < n; ++k) {
    const i32* p = m->VertexArray + 3 * (static_cast<i64>(startVertex) + k);
    // Array units become 16.16 by the factor 32: the entry (2048, 4096, 1024) gives a = 1.0, d =
    // 2.0 and b = -0.5. In render mode 1 the height is dropped and b is 0.
    const i64 a = static_cast<i64>(p[0]) * 32;
    const i64 b = ground ? 0 : -static_cast<i64>(p[2]) * 32;
    const i64 d = static_cast<i64>(p[1]) * 32;
    tsTVertex& t = m->TVerts[k];
    t.x = static_cast<i32>(transform(c, a, b, d, 0));
    t.y = static_cast<i32>(transform(c, a, b, d, 1));
    t.z = static_cast<i32>(transform(c, a, b, d, 2));
    t.w = static_cast<i32>(transform(c, a, b, d, 3));
    t.color = 0;
    tsVertex& s = m->SVerts[k];
    s.color = 0;
    if (t.w == 0) {
      t.clip = TS_CLIP_W0;
      s.x = 0;
      s.y = 0;
      s.w = 0;
      s.iw = 0;
    } else {
      t.clip = tsClip_Code(t.x, t.y, t.z, t.w);
      s.w = t.w;
      // Code 0 needs z between 0 and w, so w is positive here. Other vertices get no position;
      // tsClip_Project computes one after clipping.
      if (t.clip == 0) {
        const i64 iw = ts_divw(i64{1} << 32, t.w);
        s.iw = tsClip_StoredReciprocal(iw);
        // With w = 2.0, iw is 32768; x = 1.0 then becomes 0.5, and on a 640-wide display 32768 x
        // 320 + 20971520 is column 480.0.
        s.x = static_cast<i32>(ts_addw(ts_mulw(tsClip_Ndc(t.x, t.w, iw), m->ViewScaleX), m->ViewTransX));
        s.y = static_cast<i32>(ts_addw(ts_mulw(tsClip_Ndc(t.y, t.w, iw), m->ViewScaleY), m->ViewTransY));
      } else {
        s.x = 0;
        s.y = 0;
        s.iw = 0;
      }
    }
    // Texture coordinates from the array's start; v turned over.
    const i32* uv = m->TexCoordArray != nullptr ? m->TexCoordArray + 2 * k : nullptr;
    t.u = uv != nullptr ? uv[0] : 0;
    t.v = static_cast<i32>(ts_subw(65535, uv != nullptr ? uv[1] : 0));
    s.u = t.u;
    s.v = t.v;
    all &= t.clip;
  }
  return all == 0 ? TRUE : FALSE;
}

// ---- Points ----

i32 tsDisplay_ClipCheck(tsDisplay* m, i32 x, i32 y, i32 z, u32 clipCheck) {
  const tsMatrix& c = m->Combine;
  const i64 a = x;
  const i64 b = -static_cast<i64>(z);
  const i64 d = y;
  const i64 W = transform(c, a, b, d, 3);
  if (W == 0) return FALSE;
  // The point is taken in 16.16 without the factor 32, and its height z counts in every render
  // mode. A mask of 12 asks only about left and right, so a point in front of the near plane can
  // still pass.
  const i32 code = tsClip_Code(transform(c, a, b, d, 0), transform(c, a, b, d, 1), transform(c, a, b, d, 2), W);
  return (static_cast<u32>(code) & clipCheck) == 0 ? TRUE : FALSE;
}

i32 tsDisplay_ProjectPoint(tsDisplay* m, i32 x, i32 y, i32 z, i32* sx, i32* sy) {
  const tsMatrix& c = m->Combine;
  const i64 a = x;
  const i64 b = -static_cast<i64>(z);
  const i64 d = y;
  const i64 W = transform(c, a, b, d, 3);
  if (W == 0) return FALSE;
  i64 X = transform(c, a, b, d, 0);
  i64 Y = transform(c, a, b, d, 1);
  const i64 negW = ts_subw(0, W);
  // A point outside the view is moved to the nearest edge instead of being refused. With a
  // negative W one of the two tests always holds, so such a point ends on an edge too.
  if (X < negW) {
    X = negW;
  } else if (X >= W) {
    X = W;
  }
  if (Y < negW) {
    Y = negW;
  } else if (Y >= W) {
    Y = W;
  }
  // The sums below add half a pixel before the shift, to round to the nearest. A point on the
  // right edge of a 640-wide display therefore gives 640, one past the last column.
  const i64 iw = ts_divw(i64{1} << 32, W);
  const i64 nx = ts_mulw(X, iw) >> 16;
  const i64 ny = ts_mulw(Y, iw) >> 16;
  *sx = static_cast<i32>(ts_addw(ts_addw(ts_mulw(nx, m->ViewScaleX), m->ViewTransX), 0x8000) >> 16);
  *sy = static_cast<i32>(ts_addw(ts_addw(ts_mulw(ny, m->ViewScaleY), m->ViewTransY), 0x8000) >> 16);
  return TRUE;
}

namespace {

// (numerator << 16) / denominator; with a zero denominator 1 for a negative
// numerator, else -1.
i32 solve(i64 numerator, i64 denominator) {
  if (denominator == 0) return numerator < 0 ? 1 : -1;
  // Shifting before the division keeps 16 fraction bits: 65536 over 131072 gives 32768, which is
  // 0.5.
  return static_cast<i32>(ts_divw(ts_shlw(numerator, 16), denominator));
}

}  // namespace

void tsDisplay_CalcZ(tsDisplay* display, i32 screenY, i32 x, i32 y, i32* z) {
  if (display->ViewScaleY == 0) return;
  const tsMatrix& c = display->Combine;
  // Inverts the viewport: row 360 of 480 lies 120 rows below the centre, and 7864320 / 240 gives n
  // = 32768 (0.5). Adding the scale less 1 rounds up from the centre row downward.
  const i64 n = (static_cast<i64>(display->ViewScaleY) + static_cast<i64>(screenY) * 65536 - display->ViewTransY - 1) /
                display->ViewScaleY;
  const auto C = [&c](int r, int col) { return c.m[r][col]; };
  // Solves Y = n x W for the depth, with the model vector (x, -y, z): the terms without z gather
  // in num, those with z in den. The height is y here, while tsDisplay_ProjectPoint takes the
  // height as z and the depth as y.
  i64 num = C(3, 1);
  num = ts_subw(num, fx(y, C(1, 1)));
  num = ts_addw(num, fx(x, C(0, 1)));
  num = ts_subw(num, fx(n, C(3, 3)));
  num = ts_subw(num, fx(fx(n, x), C(0, 3)));
  num = ts_addw(num, fx(fx(n, y), C(1, 3)));
  const i64 den = ts_subw(fx(n, C(2, 3)), C(2, 1));
  *z = solve(num, den);
}

void tsDisplay_CalcX(tsDisplay* display, i32 screenX, i32* x, i32 y, i32 z) {
  if (display->ViewScaleX == 0) return;
  const tsMatrix& c = display->Combine;
  const i64 n = (static_cast<i64>(display->ViewScaleX) + static_cast<i64>(screenX) * 65536 - display->ViewTransX - 1) /
                display->ViewScaleX;
  const auto C = [&c](int r, int col) { return c.m[r][col]; };
  // The same scheme as in tsDisplay_CalcZ, from X = n x W: here the unknown is x, so column 0
  // replaces column 1 and den holds the factors of x.
  i64 num = C(3, 0);
  num = ts_addw(num, fx(z, C(2, 0)));
  num = ts_subw(num, fx(y, C(1, 0)));
  num = ts_subw(num, fx(n, C(3, 3)));
  num = ts_addw(num, fx(fx(n, y), C(1, 3)));
  num = ts_subw(num, fx(fx(n, z), C(2, 3)));
  const i64 den = ts_subw(fx(n, C(0, 3)), C(0, 0));
  *x = solve(num, den);
}
