// The drawing side of one render: the context a render hands to its label
// pass, the call that places a text at a grid position of the turned
// target, and the display unit of depth labels.
#pragma once

#include <atomic>

#include "lakechart/chartlib.h"
#include "lakechart/cl_bitmap.h"

struct ClInstance;

// Built on the stack of one render; the texts drawn go into `target`.
struct ClRenderContext {
  ClInstance* pInstance;
  BmBitmap target;        // the caller's pixels with a copy of the buffer's palette
  int iCenterEasting;     // view centre, UTM metres
  int iCenterNorthing;
  int iRotation;          // degrees, as the view was turned
  char szSymbolName[128]; // symbol bitmap now loaded; empty at start
  BmBitmap symbol;
  ClError textError;      // from the last font-size change
  ClError bitmapError;    // from the last symbol load
};

// Display unit of depth labels: 1 metres, 2 fathoms, anything else feet. Set
// by the navigation task while the chart task draws: atomic.
extern std::atomic<int> g_eUnitType;
void ClSetUnitType(int type);

// Target pixel (y from the top) of a grid position under the context's
// rotation, at the instance's last scale.
void GridToTarget(const ClRenderContext* ctx, int easting, int northing, int* x, int* y);

// The whole degrees a text of `angle10` tenths is drawn at in a view turned
// by `rotation`: turned along, kept upright, the last tenth rounded half up.
int TextDegrees(int angle10, int rotation);

// Draws `len` characters centred on a grid position; `angle10` in tenths of
// a degree (0: level whatever the rotation), colours red in the low byte.
// 0 when the fonts are not set up; the error of a font-size change.
ClError QVDisplayTextChar(ClRenderContext* ctx, const char* text, int len, int easting, int northing, int angle10,
                          int fontSize, int color, int haloColor);

// Draws the symbol bitmap of file `path` centred on a grid position at
// `sizePercent` of its size, white transparent. The file is loaded only when
// it differs from the one loaded last; a load error goes to the context's
// bitmap error and nothing is drawn.
void QVDisplayBitmap(ClRenderContext* ctx, const char* path, int sizePercent, int easting, int northing);
