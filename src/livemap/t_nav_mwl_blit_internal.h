// Pieces the palette blits share (and their tests reach).
#pragma once

#include <cstring>
#include <vector>

#include "livemap/u_mapgenerator_render.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"

namespace mwl_blit {

// A destination box, upper bounds exclusive.
struct BOX {
  S32 x0, x1, y0, y1;
};

// A box corner as a pixel: NaN becomes 0, huge values are held at ±1e9.
S32 s32ToPixel(double d);
// Blend of premultiplied 8-bit channel values onto an RGB565 pixel, the old
// pixel weighted k / 256.
COLOR colorBlend(COLOR D, U32 u32Red, U32 u32Green, U32 u32Blue, U32 k);

// A run of a destination row ready for its blend: per pixel the bytes added
// (at most 255 each) and the weight k (at most 256) of the old pixel. A
// pixel of k 256 and no bytes is left as it is; k 0 writes the bytes' colour.
inline constexpr S32 kRowRun = 128;
struct ROW_RUN {
  alignas(32) U16 r[kRowRun];
  alignas(32) U16 g[kRowRun];
  alignas(32) U16 b[kRowRun];
  alignas(32) U16 k[kRowRun];
};
// What one palette entry puts on a pixel, as the run holds it.
struct RUN_ENTRY {
  U16 r, g, b, k;
};
inline constexpr RUN_ENTRY kKeepPixel{0, 0, 0, 256};
inline void vSetRun(ROW_RUN* pRun, S32 j, const RUN_ENTRY& e) {
  pRun->r[j] = e.r;
  pRun->g[j] = e.g;
  pRun->b[j] = e.b;
  pRun->k[j] = e.k;
}
// colorBlend of each of the first n pixels of pRow with its entry of the run.
void vBlendRun(COLOR* pRow, const ROW_RUN& run, S32 n);

// [min, max) clipped to the pane and the bitmap; false when empty.
bool bClipBox(const BITMAP* pDest, S32 s32MinX, S32 s32MaxX, S32 s32MinY, S32 s32MaxY, int s32ClipXLeft,
              int s32ClipYBottom, int s32ClipWidth, int s32ClipHeight, BOX* pBox);

// The box of four corners (u, v) (every pair of us and vs) turned by the
// cosine c and sine s about the pane centre (cx, cy), each rounded as
// trunc(value + 0.5), then clipped as above; false when empty.
bool bTurnedBox(const BITMAP* pDest, S32 cx, S32 cy, double c, double s, const double us[2], const double vs[2],
                int s32ClipXLeft, int s32ClipYBottom, int s32ClipWidth, int s32ClipHeight, BOX* pBox);

// The inputs a blit's samples were taken from, as bytes: two keys are equal
// exactly when every input is. A key past its room equals none.
class SAMPLE_KEY {
 public:
  template <typename V>
  SAMPLE_KEY& add(const V& v) {
    return add_bytes(&v, sizeof v);
  }
  SAMPLE_KEY& add_bytes(const void* p, size_t n) {
    if (n > sizeof bytes_ - used_) {
      over_ = true;
      return *this;
    }
    std::memcpy(bytes_ + used_, p, n);
    used_ += n;
    return *this;
  }
  bool operator==(const SAMPLE_KEY& o) const {
    return !over_ && !o.over_ && used_ == o.used_ && std::memcmp(bytes_, o.bytes_, used_) == 0;
  }

 private:
  U8 bytes_[512] = {};
  size_t used_ = 0;
  bool over_ = false;
};

// The runs of one blit as it sampled them, in its walk's order, and whether
// each reached the picture.
struct KEPT_RUNS {
  std::vector<ROW_RUN> runs;
  std::vector<U8> any;
  void size_for(size_t n) {
    runs.resize(n);
    any.assign(n, 0);
  }
};

}  // namespace mwl_blit

// A blit's samples kept between frames with the inputs they came from and
// the generation of the picture they were sampled from.
struct MWL_BLIT_MEMO {
  bool bValid = false;
  U32 u32Generation = 0;
  mwl_blit::SAMPLE_KEY key;
  mwl_blit::KEPT_RUNS kept;
};

namespace mwl_blit {

// How a blit with a memo treats its runs.
enum class KEPT_USE {
  kNone,    // no memo, or nothing kept fits: every run sampled
  kAll,     // the same picture: every kept run blended again
  kChanged  // the picture changed in a known rectangle: the runs that read it sampled again
};
// What the memo's kept runs are good for, given the key of this blit's other
// inputs and the picture's stamp; a memo that fits none is sized for `runs`
// and takes the key. The memo's generation becomes the stamp's.
KEPT_USE eUseKept(MWL_BLIT_MEMO* pMemo, SAMPLE_KEY&& key, const MWL_PICTURE_STAMP& stamp, size_t runs);
// Whether a run of n pixels from the 16.16 source point (sx, sy) in steps
// (ax, ay) reads a byte of the stamp's changed rectangle; `reach` is 1 when
// the sample reads the next column and row as well.
bool bRunReadsChange(const MWL_PICTURE_STAMP& stamp, S64 sx, S64 sy, S64 ax, S64 ay, S32 n, S32 reach);

}  // namespace mwl_blit

