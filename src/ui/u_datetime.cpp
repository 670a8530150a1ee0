#include "ui/u_datetime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

#include "assets/images.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/t_menu_draw.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu_draw.h"

using namespace menu_draw;

namespace {

// The dialog's keys: everything but the cursor pad, and the cursor pad.
constexpr U32 kOtherKeys = 0x1FFEF;
constexpr U32 kCursorKeys = KEY_BIT_CURSOR;

// Written by the thread that serves mailbox 62, read by the view task's
// drawing: each field on its own is atomic.
std::atomic<U32> s_eMenuState{EDIT_TIME};
std::atomic<BOOLEAN> s_bConfirm{FALSE};
std::atomic<BOOLEAN> s_bDateTimeChanged{FALSE};
std::atomic<BOOLEAN> s_bOpen{FALSE};
std::atomic<U32> s_u32Hours{0};
std::atomic<U32> s_u32Minutes{0};
std::atomic<U32> s_u32Seconds{0};
std::atomic<U32> s_u32Month{0};
std::atomic<U32> s_u32Day{0};
std::atomic<U32> s_u32Year{0};

DATE_TIME_MENU_STATE state() { return static_cast<DATE_TIME_MENU_STATE>(s_eMenuState.load()); }
void focus(DATE_TIME_MENU_STATE e) { s_eMenuState.store(e); }

void good() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
// The cursor branches click only on the press.
void click(const MSG_KEY_CHANGE* m, bool ok) {
  if (m->state == KEY_DOWN) ok ? good() : bad();
}

void close_dialog() {
  U_VIEW_bUnRegisterLayer(DATETIME_MENU_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_SYSTIME_EDIT, kOtherKeys);
  U_KEYBOARD_bUnregisterKeys(M_SYSTIME_EDIT, kCursorKeys);
  s_bOpen.store(FALSE);
}

// The field of a focus state with its range; null for the rows.
struct FIELD {
  std::atomic<U32>* value;
  U32 low;   // the smallest value stepped to
  U32 high;  // the largest
};
FIELD field_of(DATE_TIME_MENU_STATE e) {
  switch (e) {
    case EDIT_HOURS:
      return {&s_u32Hours, 0, 23};
    case EDIT_MINUTES:
      return {&s_u32Minutes, 0, 59};
    case EDIT_SECONDS:
      return {&s_u32Seconds, 0, 59};
    case EDIT_MONTH:
      return {&s_u32Month, 1, 12};
    case EDIT_DAY:
      return {&s_u32Day, 1, 31};
    case EDIT_YEAR:
      return {&s_u32Year, 0, 38};
    default:
      return {nullptr, 0, 0};
  }
}

// Up by one, wrapping from the top to the bottom of the range.
void step_up(const FIELD& f) {
  const U32 v = f.value->load();
  f.value->store(v >= f.high ? f.low : v + 1);
}
// Down by one, wrapping from the bottom (or below it: month and day start
// at 0) to the top.
void step_down(const FIELD& f) {
  const U32 v = f.value->load();
  f.value->store(v <= f.low ? f.high : v - 1);
}

void save_and_close() {
  s_bConfirm.store(FALSE);
  s_bDateTimeChanged.store(FALSE);
  focus(EDIT_TIME);
  const S64 utc = U_DATETIME_s64FieldsToUtc(U_DATETIME_sGetValues());
  // The fields span 1999-11-30 to 2039-01-31: always inside the U32 range.
  L_UTILS_vSetSysDate(static_cast<U32>(utc));
  close_dialog();
}

void on_exit() {
  const DATE_TIME_MENU_STATE e = state();
  if (e > EDIT_YEAR) return;
  if (e == EDIT_SAVE && s_bConfirm.load() != FALSE) {
    bad();
  } else if (s_bDateTimeChanged.load() != FALSE) {
    s_bConfirm.store(TRUE);
    good();
  } else {
    close_dialog();
  }
}

void on_north(const MSG_KEY_CHANGE* m) {
  const DATE_TIME_MENU_STATE e = state();
  if (e == EDIT_SAVE || e == EDIT_DATE) {
    focus(e == EDIT_SAVE ? EDIT_DATE : EDIT_TIME);
    click(m, true);
  } else if (const FIELD f = field_of(e); f.value != nullptr) {
    step_up(f);
    s_bDateTimeChanged.store(TRUE);
    click(m, true);
  } else {
    click(m, false);
  }
}

void on_south(const MSG_KEY_CHANGE* m) {
  const DATE_TIME_MENU_STATE e = state();
  if (e == EDIT_TIME || e == EDIT_DATE) {
    focus(e == EDIT_TIME ? EDIT_DATE : EDIT_SAVE);
    click(m, true);
  } else if (const FIELD f = field_of(e); f.value != nullptr) {
    step_down(f);
    s_bDateTimeChanged.store(TRUE);
    click(m, true);
  } else {
    click(m, false);
  }
}

void on_east(const MSG_KEY_CHANGE* m) {
  const DATE_TIME_MENU_STATE e = state();
  if (s_bConfirm.load() != FALSE || e == EDIT_SAVE) {
    if (s_bDateTimeChanged.load() != FALSE) {
      save_and_close();
      click(m, true);
    } else {
      click(m, false);
    }
    return;
  }
  static constexpr DATE_TIME_MENU_STATE kNext[] = {
      EDIT_SAVE,     // EDIT_SAVE (handled above)
      EDIT_MONTH,    // EDIT_DATE
      EDIT_HOURS,    // EDIT_TIME
      EDIT_MINUTES,  // EDIT_HOURS
      EDIT_SECONDS,  // EDIT_MINUTES
      EDIT_DATE,     // EDIT_SECONDS
      EDIT_DAY,      // EDIT_MONTH
      EDIT_YEAR,     // EDIT_DAY
      EDIT_SAVE,     // EDIT_YEAR
  };
  if (e > EDIT_YEAR) return;
  focus(kNext[e]);
  click(m, true);
}

void on_west(const MSG_KEY_CHANGE* m) {
  if (s_bConfirm.load() != FALSE) {
    s_bConfirm.store(FALSE);
    s_bDateTimeChanged.store(FALSE);
    close_dialog();
    click(m, true);
    return;
  }
  switch (state()) {
    case EDIT_HOURS:
      focus(EDIT_TIME);
      break;
    case EDIT_MINUTES:
      focus(EDIT_HOURS);
      break;
    case EDIT_SECONDS:
      focus(EDIT_MINUTES);
      break;
    case EDIT_MONTH:
      focus(EDIT_DATE);
      break;
    case EDIT_DAY:
      focus(EDIT_MONTH);
      break;
    case EDIT_YEAR:
      focus(EDIT_DAY);
      break;
    default:  // the three rows
      click(m, false);
      return;
  }
  click(m, true);
}

// ---- Drawing ----

constexpr S32 kX = 288;
constexpr S32 kY = 105;
constexpr S32 kWidth = 384;
constexpr S32 kBodyHeight = 269;
constexpr S32 kTitleHeight = 69;
constexpr S32 kFirstColumn = 128;  // the digits' left edge at the narrowest
constexpr S32 kMargin = 20;        // left of the row labels, right of the last column
constexpr S32 kSeparatorRoom = 4;  // each side of ":" and "/"
constexpr S32 kHeadingRoom = 8;    // between two column headings
constexpr U32 kArrowHeight = 23;

const FONT_DEF* bold38() { return font(38, true); }

void rounded(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 r) {
  const POINT at{x, y};
  G_BOX_vDrawRounded(b, col(entry), &at, static_cast<U32>(w), static_cast<U32>(h), r);
}
void rounded_fill(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 r) {
  const POINT at{x, y};
  G_BOX_vDrawRoundedFilled(b, col(entry), &at, static_cast<U32>(w), static_cast<U32>(h), r);
}

// A title's text and its width in a face.
struct TEXT {
  char buffer[TITLE_BUFFER];
  const char* s;
  TEXT(MENU_TITLE t) : buffer{}, s(title(t, buffer)) {}
  S32 width(const FONT_DEF* f) const { return text_width(f, s); }
};

const MENU_TITLE kTimeHeadings[3] = {&Hours, &Minutes, &Seconds_};
const MENU_TITLE kDateHeadings[3] = {&Month, &Day, &Year};

S32 literal_width(const FONT_DEF* f, const char* narrow) {
  char buffer[TITLE_BUFFER];
  return text_width(f, widened(narrow, buffer));
}

// The dialog's geometry from the widths of its texts in the faces in use:
// the columns are as far apart as a digit box, the separator between two
// boxes and the wider of the two headings above them need; the dialog
// grows about its centre when the labels, columns and headings need more
// than its usual width.
DATE_TIME_LAYOUT layout() {
  DATE_TIME_LAYOUT l{};
  l.s32DigitWidth = literal_width(bold38(), "00") + 10;
  l.s32LabelWidth = std::max({TEXT(&Time).width(bold17()), TEXT(&Date).width(bold17()), TEXT(&Save).width(bold17())}) + 35;
  const S32 separator = std::max(literal_width(bold38(), ":"), literal_width(bold38(), "/"));
  S32 heading[3] = {};
  for (int c = 0; c < 3; ++c) {
    heading[c] = std::max(TEXT(kTimeHeadings[c]).width(bold14()), TEXT(kDateHeadings[c]).width(bold14()));
  }
  S32 pitch = l.s32DigitWidth + separator + 2 * kSeparatorRoom;
  for (int c = 1; c < 3; ++c) pitch = std::max(pitch, (heading[c - 1] + heading[c]) / 2 + 1 + kHeadingRoom);
  // The first column clears the row labels, and its heading the dialog's
  // left margin.
  const S32 first = std::max({kFirstColumn, kMargin + l.s32LabelWidth + kMargin,
                              kMargin + (heading[0] - l.s32DigitWidth) / 2 + 1});
  const S32 lastRight = first + 2 * pitch + std::max(l.s32DigitWidth, (l.s32DigitWidth + heading[2]) / 2 + 1);
  l.s32Width = std::max(kWidth, lastRight + kMargin);
  l.s32X = kX - (l.s32Width - kWidth) / 2;
  for (int c = 0; c < 3; ++c) l.s32Column[c] = first + c * pitch;
  return l;
}

// A frame of the dialog: filled, outlined, and outlined one pixel in.
void frame(BITMAP* b, U32 fill_entry, S32 x, S32 y, S32 w, S32 h) {
  rounded_fill(b, fill_entry, x, y, w, h, 2);
  rounded(b, 67, x, y, w, h, 2);
  rounded(b, 67, x + 1, y + 1, w - 2, h - 2, 2);
}

void draw_row_label(BITMAP* b, MENU_TITLE t, S32 x, S32 y, S32 L, bool focused) {
  if (focused) {
    rounded_fill(b, 64, x, y, L, 35, 2);
    U_MENU_vDrawArrowRight(b, POINT{x + L - 23, y + 6}, kArrowHeight, col(131));
  }
  rounded(b, 67, x, y, L, 35, 2);
  const TEXT label(t);
  text(b, 68, x + 6, y + 6, bold17(), label.s);
}

void draw_digits(BITMAP* b, U32 value, S32 x, S32 y, S32 D, bool focused) {
  if (focused) rounded_fill(b, 64, x, y, D, 65, 2);
  rounded(b, 67, x, y, D, 65, 2);
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "%02u", static_cast<unsigned>(value % 100));
  char wide_buffer[TITLE_BUFFER];
  text(b, 68, x + 5, y + 7, bold38(), widened(narrow, wide_buffer));
}

void draw_headings(BITMAP* b, const MENU_TITLE (&titles)[3], S32 y, const DATE_TIME_LAYOUT& l) {
  for (int c = 0; c < 3; ++c) {
    const TEXT t(titles[c]);
    const S32 centre = l.s32X + l.s32Column[c] + l.s32DigitWidth / 2;
    text(b, 68, centre - t.width(bold14()) / 2, y, bold14(), t.s);
  }
}

void draw_confirmation(BITMAP* b) {
  const FONT_DEF* f = bold17();
  const TEXT yes(&Yes);
  const TEXT no(&No);
  const TEXT question(&Save_Changes);
  const TEXT confirm(&Confirm);
  char blank_buffer[TITLE_BUFFER];
  const S32 blank = text_width(f, widened(" ", blank_buffer));
  const S32 icon_w = iw(&confirm_icon);
  const S32 W = std::max({yes.width(f) + no.width(f) + 92, question.width(f), 3 * icon_w + confirm.width(f)}) + 23;
  constexpr S32 H = 138;
  const S32 bx = (b->pixels_wide - W - 160) / 2 + 160;
  const S32 by = (b->pixels_high - H) / 2;

  rounded(b, 67, bx, by, W, H, 5);
  rounded(b, 67, bx + 1, by + 1, W - 2, H - 2, 3);
  rounded_fill(b, 71, bx + 2, by + 2, W - 4, H - 4, 3);
  line(b, 67, bx, by + 92, bx + W - 1, by + 92);

  const S32 ix = bx + (W - 2 * icon_w - confirm.width(f) - blank) / 2;
  icon(b, &confirm_icon, ix, by + 104);
  text(b, 68, ix + icon_w, by + 104, f, confirm.s);

  text(b, 68, bx + (W - question.width(f)) / 2, by + 57, f, question.s);

  U_MENU_vDrawArrowLeft(b, POINT{bx + 22, by + 5}, kArrowHeight, col(68));
  text(b, 68, bx + 30, by + 5, f, no.s);
  U_MENU_vDrawArrowRight(b, POINT{bx + W - 23, by + 5}, kArrowHeight, col(68));
  text(b, 68, bx + W - 23 - 4 - yes.width(f), by + 5, f, yes.s);
}

}  // namespace

void U_DATETIME_vDateTimeSetup() {
  s_bConfirm.store(FALSE);
  focus(EDIT_TIME);
  s_u32Hours.store(0);
  s_u32Minutes.store(0);
  s_u32Seconds.store(0);
  s_u32Month.store(0);
  s_u32Day.store(0);
  s_u32Year.store(0);
  s_bOpen.store(TRUE);
  U_VIEW_bRegisterLayer(U_DATETIME_vDrawDateTimeMenu, DATETIME_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  U_KEYBOARD_bRegisterKeys(M_SYSTIME_EDIT, kOtherKeys, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_SYSTIME_EDIT, kCursorKeys, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}

BOOLEAN U_DATETIME_bHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  if (pMsg->key == KEY_BIT_EXIT) {
    on_exit();
    return TRUE;
  }
  if (pMsg->key != KEY_BIT_CURSOR) {
    bad();
    return TRUE;
  }
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      on_north(pMsg);
      break;
    case CURSOR_SOUTH:
      on_south(pMsg);
      break;
    case CURSOR_EAST:
      on_east(pMsg);
      break;
    case CURSOR_WEST:
      on_west(pMsg);
      break;
    default:  // the diagonals, and no direction at all
      click(pMsg, false);
      break;
  }
  return TRUE;
}

void U_DATETIME_vDrawDateTimeMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  BITMAP* b = pBitmap;
  const DATE_TIME_MENU_STATE e = state();

  const DATE_TIME_LAYOUT l = layout();
  const S32 X = l.s32X;
  const S32 W = l.s32Width;

  // Body, then the title bar over its top two rows.
  frame(b, 129, X, kY, W, kBodyHeight);
  frame(b, 64, X, kY + 267, W, kTitleHeight);
  const TEXT heading(&Enter_Time_and_Date);
  text(b, 68, X + (W - heading.width(bold17())) / 2, kY + 268 + 23, bold17(), heading.s);

  const S32 D = l.s32DigitWidth;
  draw_headings(b, kTimeHeadings, kY + 238, l);
  draw_headings(b, kDateHeadings, kY + 133, l);

  draw_row_label(b, &Time, X + kMargin, kY + 178, l.s32LabelWidth, e == EDIT_TIME);
  draw_row_label(b, &Date, X + kMargin, kY + 71, l.s32LabelWidth, e == EDIT_DATE);
  draw_row_label(b, &Save, X + kMargin, kY + 15, l.s32LabelWidth, e == EDIT_SAVE);

  const U32 time_values[3] = {s_u32Hours.load(), s_u32Minutes.load(), s_u32Seconds.load()};
  const U32 date_values[3] = {s_u32Month.load(), s_u32Day.load(), s_u32Year.load()};
  for (int c = 0; c < 3; ++c) {
    draw_digits(b, time_values[c], X + l.s32Column[c], kY + 164, D, e == EDIT_HOURS + static_cast<U32>(c));
    draw_digits(b, date_values[c], X + l.s32Column[c], kY + 59, D, e == EDIT_MONTH + static_cast<U32>(c));
  }
  // The separators centred in the gaps between the boxes.
  char sep[TITLE_BUFFER];
  const S32 colon = text_width(bold38(), widened(":", sep));
  const S32 slash = text_width(bold38(), widened("/", sep));
  for (int c = 1; c < 3; ++c) {
    const S32 gap_centre = X + (l.s32Column[c - 1] + D + l.s32Column[c]) / 2;
    text(b, 68, gap_centre - colon / 2, kY + 164 + 7 + 18, bold38(), widened(":", sep));
    text(b, 68, gap_centre - slash / 2, kY + 59 + 7, bold38(), widened("/", sep));
  }

  if (s_bConfirm.load() != FALSE) draw_confirmation(b);
}

DATE_TIME_MENU_CTRL U_DATETIME_sGetCtrl() { return {state(), s_bConfirm.load(), s_bDateTimeChanged.load()}; }

DATE_TIME_VALUES U_DATETIME_sGetValues() {
  return {s_u32Hours.load(), s_u32Minutes.load(), s_u32Seconds.load(),
          s_u32Month.load(), s_u32Day.load(),     s_u32Year.load()};
}

BOOLEAN U_DATETIME_bIsOpen() { return s_bOpen.load(); }

DATE_TIME_LAYOUT U_DATETIME_sLayout() { return layout(); }

S64 U_DATETIME_s64FieldsToUtc(const DATE_TIME_VALUES& v) {
  // The fields are the unit's own zone, UTC: timegm, not mktime, so that the
  // host's zone never shifts the clock.
  std::tm t{};
  t.tm_sec = static_cast<int>(v.u32Seconds);
  t.tm_min = static_cast<int>(v.u32Minutes);
  t.tm_hour = static_cast<int>(v.u32Hours);
  t.tm_mday = static_cast<int>(v.u32Day);
  t.tm_mon = static_cast<int>(v.u32Month) - 1;
  t.tm_year = static_cast<int>(v.u32Year) + 100;
  t.tm_isdst = 0;
  return static_cast<S64>(timegm(&t));
}

void U_DATETIME_vResetForTests() {
  s_bOpen.store(FALSE);
  s_bConfirm.store(FALSE);
  s_bDateTimeChanged.store(FALSE);
  focus(EDIT_TIME);
  s_u32Hours.store(0);
  s_u32Minutes.store(0);
  s_u32Seconds.store(0);
  s_u32Month.store(0);
  s_u32Day.store(0);
  s_u32Year.store(0);
}
