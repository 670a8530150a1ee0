/*
 * Places texts and symbol bitmaps given in UTM metres on the pixels of a render target. Both
 * drawing calls get their pixel from GridToTarget, which depends on the context's centre and
 * rotation and on the instance's last scale, so these must be set beforehand. Texts turn with the
 * view through TextDegrees, while symbols move to their turned place but stay upright. The context
 * keeps the last symbol loaded and the last errors of both calls.
 */
#include "lakechart/cl_render.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_fixed.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_palette.h"
#include "lakechart/cl_stretch.h"
#include "lakechart/cl_text.h"

std::atomic<int> g_eUnitType{0};

void ClSetUnitType(int type) { g_eUnitType = type; }

void GridToTarget(const ClRenderContext* ctx, int easting, int northing, int* x, int* y) {
  const std::int64_t w = ctx->target.iWidth;
  const std::int64_t h = ctx->target.iHeight;
  // The scale in 8.8 fixed point: 2.5 gives 640, and 100 m then make 25600 / 640 = 40 pixels. A
  // scale below 1/256 truncates to 0, which must not reach the divisions.
  std::int64_t m = static_cast<std::int64_t>(ctx->pInstance->dblLastScale * 256.0);
  if (m <= 0) m = 1;  // no scale yet: one metre a pixel
  // `dx` is positive west of the centre and `dy` south of it, hence the opposite signs below with
  // y running down.
  const std::int64_t dx = ((static_cast<std::int64_t>(ctx->iCenterEasting) - easting) * 256) / m;
  const std::int64_t dy = ((static_cast<std::int64_t>(ctx->iCenterNorthing) - northing) * 256) / m;
  std::int64_t rx = 0;
  std::int64_t ry = 0;
  if (ctx->iRotation == 0) {
    rx = w / 2 - dx;
    ry = h / 2 + dy;
  } else {
    // radians in 8.8 fixed point: 804 is π
    const int t = static_cast<int>(((static_cast<std::int64_t>(-ctx->iRotation) * 256) / 180 * 804) >> 8);
    const std::int64_t co = FxCos(t);
    const std::int64_t si = FxSin(t);
    // The 128 rounds to the nearest pixel. A rotation of 90 gives t = -402, and a point due north
    // lands left of the centre.
    rx = (w / 2 * 256 + 128 + ((-256 * dx * co) >> 8) - ((256 * dy * si) >> 8)) >> 8;
    ry = (h / 2 * 256 + 128 + ((-256 * dx * si) >> 8) + ((256 * dy * co) >> 8)) >> 8;
  }
  *x = cl_clamp_int(rx);
  *y = cl_clamp_int(ry);
}

// The whole degrees a text is drawn at: turned with the view, upright, the
// last tenth rounded half up.
int TextDegrees(int angle10, int rotation) {
  if (angle10 == 0) return 0;
  // 1200 tenths in a view turned by 15 give 1350, flipped to 3150, so 315 degrees. The remainder
  // of a negative sum is negative, hence the 3600 added. The flip is not wrapped again: 2000 gives
  // 380 degrees.
  int o = static_cast<int>((static_cast<std::int64_t>(angle10) + static_cast<std::int64_t>(rotation) * 10) % 3600);
  if (o < 0) o += 3600;
  if (o >= 901 && o <= 2699) o += 1800;
  if (o % 10 > 4) o += 10;
  return o / 10;
}

ClError QVDisplayTextChar(ClRenderContext* ctx, const char* text, int len, int easting, int northing, int angle10,
                          int fontSize, int color, int haloColor) {
  ClInstance* inst = ctx->pInstance;
  if (TextImagesAreValid(&inst->textImages) == FALSE) return clError_Success;
  // The size must be set before TextRender draws. On failure the text is skipped and the error
  // stays in the context.
  const ClError e = TextChangeFontSize(&inst->textImages, inst->szPath, fontSize);
  if (e != clError_Success) {
    ctx->textError = e;
    return e;
  }
  int x = 0;
  int y = 0;
  GridToTarget(ctx, easting, northing, &x, &y);
  TextRender(&inst->textImages, &ctx->target, text, len, TRUE, x, y, TextDegrees(angle10, ctx->iRotation), fontSize,
             color, haloColor);
  return clError_Success;
}

void QVDisplayBitmap(ClRenderContext* ctx, const char* path, int sizePercent, int easting, int northing) {
  if (path == nullptr) return;
  // A path of 128 characters or more is stored cut short, never matches and is loaded at each
  // call.
  if (std::strncmp(path, ctx->szSymbolName, sizeof ctx->szSymbolName) != 0) {
    BmDestroy(&ctx->symbol);
    // Forgotten first: a failed load leaves no symbol under the old name.
    ctx->szSymbolName[0] = '\0';
    const ClError e = BmLoad(&ctx->symbol, path);
    if (e != clError_Success) {
      ctx->bitmapError = e;
      return;
    }
    std::snprintf(ctx->szSymbolName, sizeof ctx->szSymbolName, "%s", path);
  }
  if (BmIsValid(&ctx->symbol) == FALSE) return;
  unsigned char quads[4 * CL_PALETTE_SIZE] = {};
  PaletteCopyToRgbQuad(quads, CL_PALETTE_SIZE, &ctx->symbol.palette);
  static constexpr unsigned char kWhite[3] = {255, 255, 255};
  // Percent as a fraction of 256, with the sizes rounded: a width of 33 at 50 percent gives p =
  // 128, then 16.5, so 17.
  const std::int64_t p = static_cast<std::int64_t>(sizePercent) * 256 / 100;
  const int w = static_cast<int>((((static_cast<std::int64_t>(ctx->symbol.iWidth) * 256 * p) >> 8) + 128) >> 8);
  const int h = static_cast<int>((((static_cast<std::int64_t>(ctx->symbol.iHeight) * 256 * p) >> 8) + 128) >> 8);
  if (w <= 0 || h <= 0) return;
  int x = 0;
  int y = 0;
  GridToTarget(ctx, easting, northing, &x, &y);
  // The position is the centre, so half the size is taken off. The source size goes in height
  // first.
  TransparentStretchQVBits(&ctx->target, x - w / 2, y - h / 2, w, h, 0, 0, ctx->symbol.iWidth, ctx->symbol.iHeight,
                           ctx->symbol.pData, ctx->symbol.iHeight, ctx->symbol.iWidth, ctx->symbol.palette.nColorCount,
                           quads, TRUE, kWhite);
}
