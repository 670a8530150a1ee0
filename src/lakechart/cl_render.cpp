#include "lakechart/cl_render.h"

#include <cstdint>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_fixed.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_text.h"

std::atomic<int> g_eUnitType{0};

void ClSetUnitType(int type) { g_eUnitType = type; }

void GridToTarget(const ClRenderContext* ctx, int easting, int northing, int* x, int* y) {
  const std::int64_t w = ctx->target.iWidth;
  const std::int64_t h = ctx->target.iHeight;
  std::int64_t m = static_cast<std::int64_t>(ctx->pInstance->dblLastScale * 256.0);
  if (m <= 0) m = 1;  // no scale yet: one metre a pixel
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
