// Test helper: the layout checker of a screen. It reads the unit's drawing
// log (TORVEX_DRAW_LOG, board/draw_log.h) of the frame in a screen PNG and
// reports what a user would see drawn wrong:
//  - a text whose box of ink overlaps another text's (by two columns and two
//    rows at least), or that stands on the same line as another with no gap
//    between them (less than two columns) unless it is a number's unit or
//    decimals (the text before it ends in a digit, or it starts with '.' or
//    ',');
//  - a text that a straight line (a box's edge, a table's rule) of its own
//    layer runs through, or a line that another layer (not a menu's) drew
//    over it, where the line is still on the screen;
//  - a text that a later opaque fill cuts ("a bar that hides another"),
//    unless the fill belongs to a menu or dialog layer drawn over another
//    layer's picture (a menu covers the view under it by design) or the
//    fill is of the text's own layer and holds all of it (the layer paints
//    that part again, as the line under a menu's cursor does);
//  - a menu or dialog layer that puts a picture beyond the box of its own
//    fills, lines and texts (it hides the view where it shows no menu);
//  - pixels of the screen that nothing painted in the frame: they still
//    hold the log's marker colour where the page held the picture of an
//    earlier frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/png_decode.h"

namespace test_support {

struct DrawRecord {
  enum Kind { kText, kFill, kEdge, kPaint } kind = kText;
  int layer = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // screen columns and rows from the top, inclusive
  std::string text;
};

struct DrawLog {
  std::uint64_t checksum = 0;
  std::uint16_t marker = 0;
  int view = 0;  // the view of the frame
  // When the frame's drawing began and ended, in ms of the unit's log clock
  // (drawn is false in a log without them).
  bool drawn = false;
  long long drawn_from_ms = 0, drawn_to_ms = 0;
  unsigned dropped = 0;
  std::vector<DrawRecord> records;
};

// Parses a log file's text; false with the reason in *error.
bool parse_draw_log(const std::string& body, DrawLog* out, std::string* error);

// The log's checksum of a decoded screen (board/draw_log.h: FNV-1a over the
// RGB565 values).
std::uint64_t screen_checksum(const DecodedPng& img);

// The faults of one frame, one line each (empty: none).
std::vector<std::string> layout_faults(const DrawLog& log, const DecodedPng& img);

// Layers drawn over others by design: menus, dialogs, notes and the power-key menu.
bool covering_layer(int layer);

// Reads the screen PNG and the log until both are of one frame and `ready`
// (when given) accepts its log, or the limit passes; `pump` runs between
// tries (keeps the unit's output drained, or lets a unit on simulated time
// run). The limit counts on `now` (the unit's clock, TorvexProcess::now),
// else on the real clock. A try whose two files have not changed since the
// last is not decoded again. False on time-out.
bool grab_logged_screen(const std::string& png, const std::string& log, DecodedPng* img, DrawLog* out,
                        std::chrono::milliseconds limit, const std::function<void()>& pump,
                        const std::function<bool(const DrawLog&)>& ready = {},
                        const std::function<std::chrono::steady_clock::time_point()>& now = {});

}  // namespace test_support
