/*
 * Draws depth labels, symbols, texts and names upright over the picture that has already been
 * turned. SCFPostRotationProcessing first sets the view globals, then runs the passes in order.
 * Depth labels and symbols are drawn at once, while texts, lake and city names and shields are
 * only offered for a place. What found one waits in NamesOnScreenBuffer until draw_names draws it
 * last, on top of the symbols. One AbortCheck goes through the passes by reference, so a stop in
 * one keeps the later ones from starting.
 */
#include "lakechart/cl_postrot.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_ctext.h"
#include "lakechart/cl_enum.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_grid.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_records.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_tilecell.h"
#include "lakechart/cl_tiles.h"

namespace {

constexpr int kMaxTextChars = 1023;
constexpr int kDebugFontSize = 16;

// The abort callback of one pass: once it has answered TRUE the pass only
// cleans up.
struct AbortCheck {
  ClRenderContext* ctx;
  ClAbortCallback abort;
  void* pData;
  bool stopped = false;

  // The first TRUE is remembered and the callback is not asked again; a null callback never stops.
  // Each call is one poll, and ClRenderChart counts them for its kept picture, so code that only
  // needs the state reads `stopped` instead of calling this.
  bool operator()() {
    if (!stopped && abort != nullptr && abort(ctx->pInstance, pData) != FALSE) stopped = true;
    return stopped;
  }
};

// The style a text or name is offered with.
struct TextStyle {
  int fontSize;
  int color;
  int shield;
  int priority;
};

// Offers a text of n characters at (x, y) for a place on the screen.
void offer(const char* text, int n, int x, int y, double scale, const TextStyle& st) {
  // Half the box's width and height in grid metres, allowing half the font size for each
  // character. With fontSize 16, n = 5 and scale 2, w is 2 * 0.5 * 16 * 3 = 48 and h is 17 * 2 =
  // 34. The sums below are clamped, so a box at the edge of the int range does not wrap.
  const double w = scale * 0.5 * st.fontSize * (n / 2 + 1);
  const double h = (st.fontSize + 1) * scale;
  const MNMXCORL b{cl_clamp_int(static_cast<std::int64_t>(x - w)), cl_clamp_int(static_cast<std::int64_t>(y - h)),
                   cl_clamp_int(static_cast<std::int64_t>(x + w)), cl_clamp_int(static_cast<std::int64_t>(y + h))};
  RoomForNameOnScreen(text, n, st.shield, st.priority, st.fontSize, st.color, WHITE, &b);
}

// Stage 1: the contour depth labels of every sub-file whose label bounds
// meet the view.
void contour_labels(ClRenderContext* ctx, int width, int height, int centerX, int centerY, double scale,
                    AbortCheck& aborted) {
  for (int letter = 'A'; letter <= MaxSubFileID && !aborted.stopped; ++letter) {
    // The bounds test takes a pointer, so it is given a copy and the loop's own letter stays out
    // of its reach.
    char sub = static_cast<char>(letter);
    if (ImageBoundsInFileBounds(-2, &sub, &QVImageBounds) == 0) continue;
    CL_POINT tp{0, 0};
    GetSCFCTextInit(width, height, centerX, centerY, scale, &tp, static_cast<char>(letter));
    if (FidIndexCT != nullptr && nGridCol != 0) {
      while (CTextTile* tile = GetSCFCTextTile(&tp)) {
        // A label of a new size loads its font through the file layer: read
        // plainly, not as bytes of the label file that is current.
        const int current = CurrentOpenFile;
        CurrentOpenFile = -1;
        FormCTextLabels(ctx, tile, DisplayTextChar);
        // This must come before the next GetSCFCTextTile, which goes on reading the label file.
        CurrentOpenFile = current;
        // The tile belongs to this loop and is freed before the poll, so a stop leaks nothing.
        cl_free(tile);
        if (aborted()) break;
      }
    }
    // Reached after a stop or without an index as well, so that each GetSCFCTextInit has its
    // terminate.
    GetSCFCTextTerminate();
  }
}

// Stage 2: every symbol object around the centre as its bitmap.
void symbols(ClRenderContext* ctx, int centerX, int centerY, double radius, double scale, AbortCheck& aborted) {
  SCFObjectEnum* en = nullptr;
  if (SCFBeginEnumObjects(centerX, centerY, radius, scale, -KIND_SYMBOL, &en) != 0) {
    SCFObjectRecord* rec = nullptr;
    while (SCFEnumNextObject(en, &rec) != 0) {
      int x = 0;
      int y = 0;
      int symbol = 0;
      if (SCFGetNavaidData(rec, &x, &y, &symbol) != 0) {
        char path[300];
        // Symbol 12 gives the card folder, the map prefix and "12.bmp".
        std::snprintf(path, sizeof path, "%s%s%i.bmp", SCFPath, MapPrefix, symbol);
        QVDisplayBitmap(ctx, path, 100, x, y);
      }
      // Freed whether or not the record gave a symbol, and before the poll that may leave the
      // loop.
      cl_free(rec);
      if (aborted()) break;
    }
    SCFEndEnumObjects(en);
  }
  GetObjectText(nullptr, nullptr);
}

using NextObject = int (*)(SCFObjectEnum*, SCFObjectRecord**);

// Stages 4 to 7: every object of `kind` with a text, offered; names take
// their population as priority, shields their number.
void offer_texts(int kind, NextObject next, int centerX, int centerY, double radius, double scale,
                 const TextStyle& style, AbortCheck& aborted) {
  SCFObjectEnum* en = nullptr;
  if (SCFBeginEnumObjects(centerX, centerY, radius, scale, kind, &en) == 0) return;
  SCFObjectRecord* rec = nullptr;
  // One buffer serves each record in turn, since a placed name is later read from its own
  // NAMEONSCREEN entry. Being static, it rules out two calls at once.
  static char text[kMaxTextChars + 1];
  while (next(en, &rec) != 0) {
    int x = 0;
    int y = 0;
    const int n = SCFGetChartText(rec, kind, &x, &y, text, kMaxTextChars);
    if (n > 0) {
      // A fresh copy for each object keeps one record's shield number or population from carrying
      // over to the next.
      TextStyle st = style;
      if (kind == KIND_SHIELD) st.shield = rec->type;
      // The enumerator passed in tells names from other texts; chart texts and shields keep the
      // priority of their style.
      if (next == SCFEnumNextName) st.priority = rec->population;
      offer(text, n, x, y, scale, st);
    }
    cl_free(rec);
    if (aborted()) break;
  }
  SCFEndEnumObjects(en);
}

// Stages 5 and 6: the lake or city names, as many a cell and as populous as
// the scale asks.
void place_names(int kind, int divisor, int centerX, int centerY, double radius, double scale, int width, int height,
                 const TextStyle& style, AbortCheck& aborted) {
  // Both limits are globals and must be set before the enumeration starts. Lakes and cities use
  // different divisors, so they are worked out again for each kind.
  MaxNamesPerTile = NamesPerTileFor(GridWidth, GridHeight, scale, width, height);
  MinPopulation = MinPopulationFor(scale, divisor);
  offer_texts(kind, SCFEnumNextName, centerX, centerY, radius, scale, style, aborted);
}

bool plain_shield_text(int shield) {
  return std::find(std::begin(SHIELD_PLAIN_TEXTS), std::end(SHIELD_PLAIN_TEXTS), shield) !=
         std::end(SHIELD_PLAIN_TEXTS);
}

// Step 8: every placed name, its shield first.
void draw_names(ClRenderContext* ctx) {
  for (int i = 0; i < nNamesOnScreen; ++i) {
    const NAMEONSCREEN& e = NamesOnScreenBuffer[i];
    // The middle of the box is the drawing position. The difference is taken in 64 bits because
    // bounds clamped to opposite ends of the int range would overflow an int.
    const int x = static_cast<int>(e.bounds.xmn + (static_cast<std::int64_t>(e.bounds.xmx) - e.bounds.xmn) / 2);
    const int y = static_cast<int>(e.bounds.ymn + (static_cast<std::int64_t>(e.bounds.ymx) - e.bounds.ymn) / 2);
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    const int len = static_cast<int>(strnlen(e.name, sizeof e.name));
    int color = e.color;
    int halo = e.haloColor;
    if (e.shield != 0) {
      char path[300];
      // Texts of one or two characters take the 'a' picture, longer ones the 'b': shield 2 with
      // "94" is sh2a.bmp, with "280" sh2b.bmp. It is drawn before the text, which would otherwise
      // be covered.
      std::snprintf(path, sizeof path, "%ssh%i%c.bmp", SCFPath, e.shield, len < 3 ? 'a' : 'b');
      QVDisplayBitmap(ctx, path, 100, x, y);
      if (e.shield == SHIELD_WHITE_TEXT) {
        color = WHITE;
        halo = 0;
      } else if (plain_shield_text(e.shield)) {
        halo = 0;
      }
    }
    QVDisplayTextChar(ctx, e.name, len, x, y, 0, e.fontSize, color, halo);
  }
}

// The timing and input-output counters of the render, eight lines.
void draw_debug_block(ClRenderContext* ctx, int centerX, int centerY, double scale) {
  SortFileTimes();
  char slowest[200] = "";
  for (int i = 0; i < 5 && i < SLOWEST_FILES; ++i) {
    const int slot = ord[i];
    if (slot < 0 || slot > MAX_OPENED_FILES || OpenedFiles[slot][0] == '\0') continue;
    const size_t used = std::strlen(slowest);
    // Appends at the current end. The text stays terminated within its 200 bytes, so the room left
    // is at least one byte and a long list is cut short.
    std::snprintf(slowest + used, sizeof slowest - used, "%s%s %lld", used != 0 ? ", " : "", OpenedFiles[slot],
                  filetim[slot]);
  }
  char block[1024];
  const int n = std::snprintf(block, sizeof block,
                              "Scale %.2f Level %d\n"
                              "Image passes %d in %lld ms tiles %d in %lld ms\n"
                              "Opens %lld files %d max %d ms\n"
                              "Seeks %lld max %d ms\n"
                              "Reads %lld bytes %lld in %lld ms\n"
                              "Card bytes %lld cache hits %d%%\n"
                              "Slowest %s\n"
                              "Aborts %d",
                              scale, LevUsed, nImagePasses, nImagePassTime, nTilesStretched, nTileStretchTime, numopen,
                              nOpenFiles, maxopentime, numseek, maxseektime, numreads, totread, totreadtime, actualRead,
                              BufferedRead(nullptr, -2, 0, nullptr), slowest, nRenderAborts);
  // snprintf returns the length the whole text would have had, so it is held to what the block can
  // contain.
  QVDisplayTextChar(ctx, block, std::min(n, static_cast<int>(sizeof block) - 1), centerX, centerY, 0, kDebugFontSize,
                    PackedTextColor(ChartTextColor), WHITE);
}

}  // namespace

// The product is formed in double, so large sizes do not overflow. The result is truncated and can
// be 0 for a tiny view, in which case no name buffer is allocated.
int NamesOnScreenFor(int width, int height) {
  return static_cast<int>(static_cast<double>(width) * height * NAMES_PER_PIXEL);
}

// The grid cell's area over the view's area, times 2048, plus one so that the answer is at least
// 1. A 1000 by 1000 cell at scale 20 in a 512 by 512 view gives 19.53, hence 20. An area that is
// zero or not a number gives 1, and a huge quotient is held to the largest int.
int NamesPerTileFor(int gridWidth, int gridHeight, double scale, int width, int height) {
  const double area = scale * scale * width * height;
  if (!(area > 0.0)) return 1;
  const double n = static_cast<double>(gridHeight) * gridWidth / area * 2048.0;
  return n >= 2147483646.0 ? 2147483647 : static_cast<int>(n) + 1;
}

// The square of the scale's excess over 50, divided by the divisor. At scale 120 that is 4900, so
// lakes (7) need 700 and cities (50) need 98; at 50 or below the result is 0. The excess stops at
// 46340, the largest whole number whose square fits an int.
int MinPopulationFor(double scale, int divisor) {
  const double over = scale - 50.0;
  const std::int64_t m = over > 0.0 ? static_cast<std::int64_t>(std::min(over, 46340.0)) : 0;
  return static_cast<int>(m * m / divisor);
}

// Red goes in the low byte, the packing the palette functions take: {255, 128, 0} becomes
// 0x0080FF.
int PackedTextColor(const unsigned char* rgb) { return rgb[0] | rgb[1] << 8 | rgb[2] << 16; }

// The unnamed parameters are not read; of the display settings passed in, only contourLines
// decides anything here.
int SCFPostRotationProcessing(ClRenderContext* ctx, int width, int height, int centerX, int centerY, double scale,
                              int, int, int, int contourLines, int, int, int, int, ClAbortCallback abort, void* pData) {
  MetersPerPixel = scale;
  QVImageCenterWorld = CL_POINT{centerX, centerY};
  // Widened before the multiplication, so hundredths of a metre fit for any int centre.
  QVImageCenterWorld_100[0] = static_cast<std::int64_t>(centerX) * 100;
  QVImageCenterWorld_100[1] = static_cast<std::int64_t>(centerY) * 100;
  WantExtendedText = 0;
  const auto xh = static_cast<std::int64_t>(scale * (width / 2));
  const auto yh = static_cast<std::int64_t>(scale * (height / 2));
  // Half the view in metres plus one metre on each side, which makes up for the truncation. Centre
  // 500000, scale 2.5 and width 801 give xh = 1000 and bounds 498999 to 501001.
  QVImageBounds = MNMXCORL{cl_clamp_int(centerX - 1 - xh), cl_clamp_int(centerY - 1 - yh),
                           cl_clamp_int(centerX + 1 + xh), cl_clamp_int(centerY + 1 + yh)};
  QVImageCenter = CL_POINT{width / 2, height / 2};
  ImageWidth = width;
  ImageHeight = height;
  MinDistBetweenShields = cl_clamp_int(static_cast<std::int64_t>(scale * 100));
  // Half the longer side in metres: 800 by 600 pixels at scale 2 gives 800.
  const double radius = scale * 0.5 * std::max(width, height);

  AbortCheck aborted{ctx, abort, pData};
  if (contourLines != 0 && DisplayContourText != 0 && scale < MAX_CONTOURTEXT_SCALE) {
    contour_labels(ctx, width, height, centerX, centerY, scale, aborted);
  }
  if (!aborted.stopped && scale < MAX_CHARTOBJECT_SCALE) symbols(ctx, centerX, centerY, radius, scale, aborted);

  MaxNamesOnScreen = NamesOnScreenFor(width, height);
  nNamesOnScreen = 0;
  // Stays null when there is no room for a single name or the allocation fails, and that null is
  // what keeps draw_names from running.
  NamesOnScreenBuffer = nullptr;
  if (MaxNamesOnScreen > 0) {
    const std::int64_t bytes = static_cast<std::int64_t>(MaxNamesOnScreen) * static_cast<std::int64_t>(sizeof(NAMEONSCREEN));
    if (bytes <= UINT32_MAX) NamesOnScreenBuffer = static_cast<NAMEONSCREEN*>(cl_malloc(static_cast<unsigned>(bytes)));
  }
  const TextStyle chartStyle{ChartTextSize, PackedTextColor(ChartTextColor), 0, 0};
  if (!aborted.stopped && scale < MAX_CHARTTEXT_SCALE) {
    offer_texts(KIND_TEXT, SCFEnumNextObject, centerX, centerY, radius, scale, chartStyle, aborted);
  }
  if (!aborted.stopped && scale > MIN_LAKENAME_TEXT_SCALE) {
    place_names(KIND_LAKE, 7, centerX, centerY, radius, scale, width, height,
                TextStyle{LakeTextSize, PackedTextColor(LakeTextColor), 0, 0}, aborted);
  }
  if (!aborted.stopped && scale > MIN_CITY_TEXT_SCALE) {
    place_names(KIND_CITY, 50, centerX, centerY, radius, scale, width, height,
                TextStyle{CityTextSize, PackedTextColor(CityTextColor), 0, 0}, aborted);
  }
  // Shields have no scale limit and are offered last, after the names have had their chance at the
  // space.
  if (!aborted.stopped) offer_texts(KIND_SHIELD, SCFEnumNextObject, centerX, centerY, radius, scale, chartStyle, aborted);
  if (!aborted.stopped && NamesOnScreenBuffer != nullptr) draw_names(ctx);

  if (NamesOnScreenBuffer != nullptr) cl_free(NamesOnScreenBuffer);
  // Cleared with the count so that the globals do not point at freed memory between renders.
  NamesOnScreenBuffer = nullptr;
  nNamesOnScreen = 0;
  if (Dbug != 0) draw_debug_block(ctx, centerX, centerY, scale);

  if (aborted.stopped) {
    // A stop can leave reads half way, so the read state and the image tiles are dropped for the
    // next render to start afresh. ClRenderChart turns the 0 into clError_ChartRenderAbort.
    ResetReadBufferState();
    ClearImageTileBuffer();
    return 0;
  }
  return 1;
}
