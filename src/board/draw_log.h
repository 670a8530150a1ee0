// Testing aid: the drawing log of the screen (TORVEX_DRAW_LOG=<file>).
//
// With the variable set, the view task's frames are recorded as they are
// composed into a display page: the box of ink of every text, every opaque
// filled box and every straight horizontal or vertical line (the edges of
// boxes and tables), each with the layer that drew it, in drawing order.
// Before a frame is drawn its page is filled with a marker colour that no
// drawing puts there, so a pixel that nothing painted shows it instead of
// the picture the page held before. When the panel writes the screen PNG
// (TORVEX_SCREEN_PNG) it writes the log of the page it shows beside it, with
// a checksum of the frame's pixels: a reader pairs a log with its picture.
//
// File (text, one record a line, rows counted from the top, bounds inclusive):
//   frame <checksum, 16 hex digits> marker <RGB565, 4 hex digits> view <the view's layer>
//   drawn <begin> <end>   when the frame's drawing began and ended, in ms of the
//                         clock the unit's log lines carry (lm_gettime): what
//                         the frame shows of live values is what they were then
//   text <layer> <left> <top> <right> <bottom> <the text>
//   fill <layer> <left> <top> <right> <bottom>
//   edge <layer> <left> <top> <right> <bottom>
//   paint <layer> <left> <top> <right> <bottom>   (the pixels a palette icon put)
//
// Unset, every entry returns at its first test of DRAW_LOG_bOn().
#pragma once

#include <atomic>

#include "runtime/types.h"

inline constexpr COLOR DRAW_LOG_MARKER = 0xF81F;   // the unpainted pixel
inline constexpr U32 DRAW_LOG_MAX_RECORDS = 8000;  // a frame's records kept; the rest dropped (counted)

namespace draw_log_detail {
extern std::atomic<bool> g_bOn;
}

// TRUE while the log is on: the variable was set at start (or a test set a path).
inline BOOLEAN DRAW_LOG_bOn() { return draw_log_detail::g_bOn.load(std::memory_order_relaxed) ? TRUE : FALSE; }

// Reads TORVEX_DRAW_LOG (the simulated panel calls it once, when it writes a
// screen PNG); an empty value is logged and leaves the log off.
void DRAW_LOG_vInit();

// A page (a 800 x 480 buffer) begins a frame: its records are cleared and its
// pixels set to DRAW_LOG_MARKER. Records are taken only for a page between
// begin and end.
void DRAW_LOG_vBeginPage(U32* pu32Page);
// The frame of the page is whole (shown or dropped): no more records for it,
// and the checksum of its pixels is kept with its log.
void DRAW_LOG_vEndPage(const U32* pu32Page);
// The layer drawing from now on (the view task sets it before each layer).
void DRAW_LOG_vSetLayer(S32 s32Layer);
// The view of the frame being drawn (the view task sets it once it knows it).
void DRAW_LOG_vSetView(const U32* pu32Page, S32 s32View);

enum DRAW_LOG_KIND : U32 { DRAW_LOG_TEXT = 0, DRAW_LOG_FILL = 1, DRAW_LOG_EDGE = 2, DRAW_LOG_PAINT = 3 };

// One record for the page whose pixels start at pu32Page (ignored when no frame
// of that page is open). Left/right are columns, top/bottom rows from the top
// of the screen (top <= bottom); pcText only for a text (engine form, wide in
// a Unicode language: bWide).
void DRAW_LOG_vRecord(const U32* pu32Page, DRAW_LOG_KIND eKind, S32 s32Left, S32 s32Top, S32 s32Right, S32 s32Bottom,
                      const char* pcText = nullptr, BOOLEAN bWide = FALSE);

// Writes the log of the frame whose page starts at pcolShown to the log's file
// (beside it, then renamed over it). FALSE when the log is off, the page has
// no whole frame, or the file cannot be written.
BOOLEAN DRAW_LOG_bWriteShown(const COLOR* pcolShown);

// The checksum a frame's log carries: FNV-1a over the 800 x 480 RGB565 values,
// rows top first, each value as two bytes low first.
U64 DRAW_LOG_u64Checksum(const COLOR* pcolPixels, U32 u32StridePixels);

// Tests: the log on with the file pcPath (nullptr: off), every record cleared.
void DRAW_LOG_vSetPathForTests(const char* pcPath);
