// The graphics context's settings, single pixels and the rotation context.
#include <algorithm>
#include <cmath>

#include "vendorkit/gr_graphics.h"
#include "vendorkit/gr_pen_record.h"
#include "vendorkit/gr_raster.h"

// Checks and stores the settings that the drawing calls later read from the context. This call
// comes first: it resets every setting to its default and opens the clip area to the whole bitmap.
// The setters refuse bad arguments before they change anything, and many also note the call in the
// pen record. The rotation calls at the end work on a context of their own.
ERRORCODE gr_InitGC(GR_CONTEXT* gc, SINT width, SINT height, COLOR* pixels) {
  if (gc == nullptr || pixels == nullptr || width <= 0 || height <= 0) return VENDOR_ERR_ARGUMENT;
  *gc = GR_CONTEXT{};
  gc->pixels = pixels;
  gc->width = width;
  gc->height = height;
  gc->clipRight = width - 1;
  gc->clipTop = height - 1;
  return VENDOR_OK;
}

ERRORCODE gr_SetClipArea(GR_CONTEXT* gc, SINT left, SINT bottom, SINT width, SINT height) {
  if (gc == nullptr || width < 0 || height < 0) return VENDOR_ERR_ARGUMENT;
  gc->clipLeft = std::max(0, left);
  gc->clipBottom = std::max(0, bottom);
  // Summed in 64 bits so that a large left plus width cannot overflow. The edge is inclusive: left
  // -5 and width 10 give 0 to 4. Width 0 puts the right edge before the left, which leaves nothing
  // to draw.
  gc->clipRight = static_cast<SINT>(std::min<S64>(gc->width - 1, S64{left} + width - 1));
  gc->clipTop = static_cast<SINT>(std::min<S64>(gc->height - 1, S64{bottom} + height - 1));
  return VENDOR_OK;
}

ERRORCODE gr_ResolveColor(U32 color, COLOR* rgb) {
  if (rgb == nullptr) return VENDOR_ERR_ARGUMENT;
  // Tested before the palette, so direct colours work without one: 0x8000F800 gives 0xF800.
  if ((color & GR_DIRECT_COLOR) != 0) {
    *rgb = static_cast<COLOR>(color & 0xFFFFu);
    return VENDOR_OK;
  }
  const COLOR* palette = vendor_kit::palette();
  if (palette == nullptr || color >= GR_PALETTE_ENTRIES) return VENDOR_ERR_ARGUMENT;
  *rgb = palette[color];
  return VENDOR_OK;
}

ERRORCODE gr_SetColor(GR_CONTEXT* gc, U32 color) {
  if (gc == nullptr) return VENDOR_ERR_ARGUMENT;
  COLOR rgb = 0;
  const ERRORCODE code = gr_ResolveColor(color, &rgb);
  if (code != VENDOR_OK) return code;
  gc->color = color;
  // The resolved value is kept, so a later palette change does not reach lines until the colour is
  // set again. Bitmaps resolve their own pixels when printed.
  gc->rgb = rgb;
  GR_PEN_RECORD::note(GR_PEN_OP::SET_COLOR, gc, color);
  return VENDOR_OK;
}

ERRORCODE gr_SetPixel(GR_CONTEXT* gc, SINT x, SINT y) {
  if (gc == nullptr || gc->pixels == nullptr) return VENDOR_ERR_ARGUMENT;
  vendor_kit::plot(*gc, x, y, gc->rgb);
  return VENDOR_OK;
}

ERRORCODE gr_SetDrawingTool(GR_CONTEXT* gc, SINT tool) {
  if (gc == nullptr || tool < 0 || tool > 1) return VENDOR_ERR_ARGUMENT;
  // The line code uses the pixel size only with tool 1; tool 0 draws one pixel wide whatever size
  // is set.
  gc->tool = tool;
  GR_PEN_RECORD::note(GR_PEN_OP::DRAWING_TOOL, gc, tool);
  return VENDOR_OK;
}

ERRORCODE gr_SetPixelSize(GR_CONTEXT* gc, SINT size) {
  if (gc == nullptr || size < 1 || size > GR_MAX_PIXEL_SIZE) return VENDOR_ERR_ARGUMENT;
  gc->pixelSize = size;
  GR_PEN_RECORD::note(GR_PEN_OP::PIXEL_SIZE, gc, size);
  return VENDOR_OK;
}

ERRORCODE gr_SetPatternType(GR_CONTEXT* gc, U32 type) {
  if (gc == nullptr) return VENDOR_ERR_ARGUMENT;
  // Accepted unchecked: lines are dashed only for GR_PATTERN_DASHED and solid for other types.
  gc->patternType = type;
  GR_PEN_RECORD::note(GR_PEN_OP::PATTERN_TYPE, gc, type);
  return VENDOR_OK;
}

ERRORCODE gr_SetPatternIndex(GR_CONTEXT* gc, U32 index) {
  if (gc == nullptr) return VENDOR_ERR_ARGUMENT;
  // The line code takes the index modulo its three masks, so 4 selects the second.
  gc->patternIndex = index;
  GR_PEN_RECORD::note(GR_PEN_OP::PATTERN_INDEX, gc, index);
  return VENDOR_OK;
}

ERRORCODE gr_ResetPattern(GR_CONTEXT* gc) {
  if (gc == nullptr) return VENDOR_ERR_ARGUMENT;
  // Lines carry the phase on, so dashes run unbroken round corners. A line of 10 steps leaves the
  // next one starting at step 2 of the 8-step mask.
  gc->patternPhase = 0;
  GR_PEN_RECORD::note(GR_PEN_OP::RESET_PATTERN, gc);
  return VENDOR_OK;
}

ERRORCODE gr_SetPatternStatus(GR_CONTEXT* gc, U32 on) {
  if (gc == nullptr) return VENDOR_ERR_ARGUMENT;
  gc->patternOn = on != 0 ? TRUE : FALSE;
  GR_PEN_RECORD::note(GR_PEN_OP::PATTERN_STATUS, gc, on);
  return VENDOR_OK;
}

ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* gc, SINT x, SINT y) {
  if (gc == nullptr) return VENDOR_ERR_ARGUMENT;
  gc->penX = x;
  gc->penY = y;
  GR_PEN_RECORD::note(GR_PEN_OP::PEN_POS, gc, x, y);
  return VENDOR_OK;
}

ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* gc, SINT zoomX, SINT zoomY) {
  if (gc == nullptr || zoomX < 1 || zoomY < 1 || zoomX > 8 || zoomY > 8) return VENDOR_ERR_ARGUMENT;
  gc->zoomX = zoomX;
  gc->zoomY = zoomY;
  return VENDOR_OK;
}

ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* gc, SINT direction) {
  if (gc == nullptr) return VENDOR_ERR_ARGUMENT;
  gc->direction = direction;
  return VENDOR_OK;
}

ERRORCODE gr_SetTranspAttr(GR_CONTEXT* gc, U32 value, U32 mask) {
  if (gc == nullptr) return VENDOR_ERR_ARGUMENT;
  // A value with bits outside the mask matches no pixel, so the whole bitmap is printed.
  gc->transpValue = value;
  gc->transpMask = mask;
  return VENDOR_OK;
}

ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* rc) {
  if (rc == nullptr) return VENDOR_ERR_ARGUMENT;
  rc->IntAngle = 0;
  // Cosine 1 in units of 1/1024: no rotation.
  rc->IntCosAngle = 1024;
  rc->IntSinAngle = 0;
  rc->AngleRad = 0.0;
  return VENDOR_OK;
}

ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* rc, double degrees) {
  if (rc == nullptr || !std::isfinite(degrees)) return VENDOR_ERR_ARGUMENT;
  const double radians = degrees * (M_PI / 180.0);
  // Only this field is rounded to whole degrees; the cosine and sine use the exact angle. 30
  // degrees gives 887 and 512. The angle is not wrapped, so 370 stays 370.
  rc->IntAngle = static_cast<SLONG>(std::lround(degrees));
  rc->IntCosAngle = static_cast<SLONG>(std::lround(std::cos(radians) * 1024.0));
  rc->IntSinAngle = static_cast<SLONG>(std::lround(std::sin(radians) * 1024.0));
  rc->AngleRad = radians;
  return VENDOR_OK;
}
