/*
 * Turns drawing calls into drawing log records, with logical coordinates (y upwards) converted to
 * screen rows (counted from the top). Fills, icons and straight lines are recorded at once, after
 * a check that the bitmap is page-sized. Texts are recorded at once too, unless a
 * G_DRAWLOG_TEXT_GROUP is alive on the thread; then they collect in the thread-local group state,
 * and the end of the outermost group writes one record.
 */
#include "graphics/g_drawlog.h"

#include <algorithm>
#include <string>

namespace {

// The group state belongs to the thread, not to the group object, so nested groups share it and
// tasks drawing at the same time do not mix their texts.
thread_local int t_groupDepth = 0;
thread_local const BITMAP* t_groupBitmap = nullptr;
thread_local G_DRAWLOG_BOX t_groupInk;
thread_local std::string t_groupText;
thread_local bool t_groupWide = false;
thread_local bool t_groupRepeated = false;
thread_local int t_groupPieces = 0;
thread_local int t_filling = 0;

// Screen row of a logical y of b.
S32 row_of(const BITMAP* b, S32 y) { return b->pixels_high_full_screen - 1 - y; }

bool a_page(const BITMAP* b) {
  return b != nullptr && b->pBuffer != nullptr && b->pixels_wide_full_screen == 800 &&
         b->pixels_high_full_screen == 480;
}

void record(const BITMAP* b, DRAW_LOG_KIND kind, const G_DRAWLOG_BOX& box, const char* text, bool wide) {
  DRAW_LOG_vRecord(b->pBuffer, kind, box.left, box.top, box.right, box.bottom, text, wide ? TRUE : FALSE);
}

// A wide text's length in bytes, without its end.
size_t wide_bytes(const char* t) {
  size_t n = 0;
  while (t[n] != 0 || t[n + 1] != 0) n += 2;
  return n;
}

}  // namespace

// The starting bounds of an empty box are extreme the wrong way round, so the first add replaces
// all four.
void G_DRAWLOG_BOX::add(S32 l, S32 t, S32 r, S32 b) {
  left = std::min(left, l);
  top = std::min(top, t);
  right = std::max(right, r);
  bottom = std::max(bottom, b);
}

void G_DRAWLOG_vText(const BITMAP* pBmp, const G_DRAWLOG_BOX& ink, const char* pcText, BOOLEAN bWide) {
  if (DRAW_LOG_bOn() == FALSE || !a_page(pBmp) || pcText == nullptr) return;
  if (t_groupDepth > 0) {
    if (t_groupBitmap == nullptr) t_groupBitmap = pBmp;
    // Pieces may come through different headers as long as these share one pixel buffer; a piece
    // for another page is left out.
    if (t_groupBitmap != pBmp && t_groupBitmap->pBuffer != pBmp->pBuffer) return;
    if (!ink.empty()) t_groupInk.add(ink.left, ink.top, ink.right, ink.bottom);
    t_groupWide = bWide != FALSE;
    // In a repeated group each copy still widens the ink box above, but only the first piece adds
    // its text.
    if (t_groupRepeated && t_groupPieces++ > 0) return;
    if (t_groupWide) {
      // Wide text holds zero bytes inside its characters, so it needs an explicit length; a plain
      // append would stop at the first one.
      t_groupText.append(pcText, wide_bytes(pcText));
    } else {
      t_groupText += pcText;
    }
    return;
  }
  if (ink.empty()) return;
  record(pBmp, DRAW_LOG_TEXT, ink, pcText, bWide != FALSE);
}

void G_DRAWLOG_vFill(const BITMAP* pBmp, S32 s32X0, S32 s32Y0, S32 s32X1, S32 s32Y1) {
  if (DRAW_LOG_bOn() == FALSE || !a_page(pBmp)) return;
  const S32 l = std::max({std::min(s32X0, s32X1), pBmp->s32ClipLeft, 0});
  const S32 r = std::min({std::max(s32X0, s32X1), pBmp->s32ClipRight, pBmp->pixels_wide - 1});
  const S32 lo = std::max({std::min(s32Y0, s32Y1), pBmp->s32ClipBottom, 0});
  const S32 hi = std::min({std::max(s32Y0, s32Y1), pBmp->s32ClipTop, pBmp->pixels_high - 1});
  if (l > r || lo > hi) return;
  G_DRAWLOG_BOX box;
  // The flip swaps the ends: on a 480-row page logical y 10 to 20 becomes rows 459 to 469, so hi
  // supplies the top.
  box.add(l, row_of(pBmp, hi), r, row_of(pBmp, lo));
  record(pBmp, DRAW_LOG_FILL, box, nullptr, false);
}

void G_DRAWLOG_vPaint(const BITMAP* pBmp, const G_DRAWLOG_BOX& box) {
  if (DRAW_LOG_bOn() == FALSE || !a_page(pBmp) || box.empty()) return;
  record(pBmp, DRAW_LOG_PAINT, box, nullptr, false);
}

void G_DRAWLOG_vLine(const BITMAP* pBmp, const POINT* pStart, const POINT* pEnd) {
  if (DRAW_LOG_bOn() == FALSE || t_filling > 0 || !a_page(pBmp)) return;
  // A line of a single point passes this test, as both its coordinates agree.
  if (pStart->x != pEnd->x && pStart->y != pEnd->y) return;
  const S32 l = std::max({std::min(pStart->x, pEnd->x), pBmp->s32ClipLeft, 0});
  const S32 r = std::min({std::max(pStart->x, pEnd->x), pBmp->s32ClipRight, pBmp->pixels_wide - 1});
  const S32 lo = std::max({std::min(pStart->y, pEnd->y), pBmp->s32ClipBottom, 0});
  const S32 hi = std::min({std::max(pStart->y, pEnd->y), pBmp->s32ClipTop, pBmp->pixels_high - 1});
  if (l > r || lo > hi) return;
  G_DRAWLOG_BOX box;
  box.add(l, row_of(pBmp, hi), r, row_of(pBmp, lo));
  record(pBmp, DRAW_LOG_EDGE, box, nullptr, false);
}

G_DRAWLOG_TEXT_GROUP::G_DRAWLOG_TEXT_GROUP(bool bRepeated) {
  if (DRAW_LOG_bOn() == FALSE) return;
  // Only the outermost group resets the state, and its bRepeated holds for the groups nested in
  // it.
  if (t_groupDepth++ > 0) return;
  t_groupRepeated = bRepeated;
  t_groupPieces = 0;
  t_groupBitmap = nullptr;
  t_groupInk = G_DRAWLOG_BOX{};
  t_groupText.clear();
  t_groupWide = false;
}

G_DRAWLOG_TEXT_GROUP::~G_DRAWLOG_TEXT_GROUP() {
  // Depth 0 here means the constructor found the log off and counted nothing.
  if (t_groupDepth == 0 || --t_groupDepth > 0) return;
  if (t_groupBitmap == nullptr || t_groupInk.empty()) return;
  // c_str() ends the text with one zero byte, but a wide text needs a zero pair.
  if (t_groupWide) t_groupText.append(2, '\0');
  record(t_groupBitmap, DRAW_LOG_TEXT, t_groupInk, t_groupText.c_str(), t_groupWide);
}

// A counter rather than a flag, so that an inner fill ending does not bring back edge records for
// the outer one.
G_DRAWLOG_FILLING::G_DRAWLOG_FILLING() { ++t_filling; }
G_DRAWLOG_FILLING::~G_DRAWLOG_FILLING() { --t_filling; }
