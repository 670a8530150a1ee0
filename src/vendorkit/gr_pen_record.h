// The record of pen calls (a testing aid): while a GR_PEN_RECORD lives, every
// pen call that the kit's contexts receive on the record's thread is kept, in
// order, with its arguments and, for the drawing calls, the pen's state.
//
// With no record alive the kit only checks one thread-local pointer per call.
#pragma once

#include <vector>

#include "runtime/types.h"
#include "vendorkit/gr_graphics.h"

enum class GR_PEN_OP : U8 {
  SET_COLOR,       // arg0: the colour as given
  DRAWING_TOOL,    // arg0: the tool
  PIXEL_SIZE,      // arg0: the size
  PATTERN_TYPE,    // arg0: the type
  PATTERN_INDEX,   // arg0: the index
  RESET_PATTERN,
  PATTERN_STATUS,  // arg0: on (the argument as given)
  PEN_POS,         // arg0, arg1: x, y
  DRAW_LINE,       // fromX, fromY -> arg0, arg1; the pen state
  PRINT_BITMAP,    // arg0: the bitmap type, arg1: flags; fromX, fromY: the pen
};

struct GR_PEN_CALL {
  GR_PEN_OP op;
  const GR_CONTEXT* gc;  // the context the call was made on
  S64 arg0 = 0;
  S64 arg1 = 0;
  // DRAW_LINE and PRINT_BITMAP: where the pen stood and what it draws with.
  SINT fromX = 0;
  SINT fromY = 0;
  U32 color = 0;      // the colour as set (index, or RGB565 with bit 31)
  SINT width = 1;     // the pen's width in pixels (1 unless tool 1)
  BOOLEAN dashed = FALSE;  // the short-dash pattern is on
  U32 patternIndex = 0;
};

class GR_PEN_RECORD {
 public:
  GR_PEN_RECORD();
  ~GR_PEN_RECORD();
  GR_PEN_RECORD(const GR_PEN_RECORD&) = delete;
  GR_PEN_RECORD& operator=(const GR_PEN_RECORD&) = delete;

  const std::vector<GR_PEN_CALL>& calls() const { return calls_; }
  // Only the lines drawn (DRAW_LINE entries).
  std::vector<GR_PEN_CALL> lines() const;
  void clear() { calls_.clear(); }

  // Called by the kit: adds a call when a record lives on this thread.
  static void note(GR_PEN_OP op, const GR_CONTEXT* gc, S64 arg0 = 0, S64 arg1 = 0);

 private:
  std::vector<GR_PEN_CALL> calls_;
  GR_PEN_RECORD* previous_;
};
