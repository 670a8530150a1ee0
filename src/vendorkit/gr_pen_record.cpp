/*
 * Living records on a thread form a stack through previous_, and with nested records only the
 * innermost receives calls, so they must end in reverse order on the thread that made them.
 */
#include "vendorkit/gr_pen_record.h"

namespace {

thread_local GR_PEN_RECORD* t_record = nullptr;

}  // namespace

GR_PEN_RECORD::GR_PEN_RECORD() : previous_(t_record) { t_record = this; }

GR_PEN_RECORD::~GR_PEN_RECORD() { t_record = previous_; }

std::vector<GR_PEN_CALL> GR_PEN_RECORD::lines() const {
  std::vector<GR_PEN_CALL> out;
  for (const GR_PEN_CALL& c : calls_) {
    if (c.op == GR_PEN_OP::DRAW_LINE) out.push_back(c);
  }
  return out;
}

void GR_PEN_RECORD::note(GR_PEN_OP op, const GR_CONTEXT* gc, S64 arg0, S64 arg1) {
  GR_PEN_RECORD* r = t_record;
  if (r == nullptr) return;
  GR_PEN_CALL c{op, gc, arg0, arg1};
  // The pen state is copied here because the context may change before the record is read.
  if (gc != nullptr && (op == GR_PEN_OP::DRAW_LINE || op == GR_PEN_OP::PRINT_BITMAP)) {
    c.fromX = gc->penX;
    c.fromY = gc->penY;
    c.color = gc->color;
    c.width = gc->tool == 1 ? gc->pixelSize : 1;
    c.dashed = (gc->patternOn != FALSE && gc->patternType == GR_PATTERN_DASHED) ? TRUE : FALSE;
    c.patternIndex = gc->patternIndex;
  }
  r->calls_.push_back(c);
}
