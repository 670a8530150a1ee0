// The wireless remote's two full-screen layers: the data page (four large
// readouts and the remote's battery gauge) and the sync dialog. Both run in
// the view task and read the remote task's atomic state.
#include "accessory/t_btremote.h"
#include "accessory/t_btremote_state.h"
#include "assets/images.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_dialog.h"
#include "unit/t_info.h"

using namespace btremote;

namespace {

// The data-box selection item of each slot, by page and slot.
const FOURCHARID fcidSelection[2][4] = {{FOURCC("BDEP"), FOURCC("BSPD"), FOURCC("BHDG"), FOURCC("BVLT")},
                                        {FOURCC("BXTE"), FOURCC("BSPD"), FOURCC("BHDG"), FOURCC("BBRG")}};
// Uses the same page and slot indices as fcidSelection, so a change to one table needs the same
// change in the other or a readout appears under the wrong title.
const ARRAY_OF_STRING_PTRS* const fcidTitle[2][4] = {{&BTR_Depth, &BTR_Speed, &BTR_Course, &BTR_Voltage},
                                                     {&BTR_XTE, &BTR_Speed, &BTR_Course, &BTR_Bearing}};

// The three points are not alike: label is used as given, while value and units are right edges
// from which draw_slot subtracts the measured text width.
struct SLOT_PLACE {
  POINT label;
  POINT value;
  POINT units;
};
// Slot 1's units end left of the battery gauge.
const SLOT_PLACE kSlots[4] = {{{13, 430}, {388, 252}, {388, 430}},
                              {{412, 430}, {787, 252}, {737, 430}},
                              {{412, 191}, {787, 13}, {787, 191}},
                              {{13, 191}, {388, 13}, {388, 191}}};

struct BAR {
  U8 entry;
  S32 x, y;
  U32 w, h;
};
// Entries are painted in table order and some overlap, so the order shows. Pixel (2, 1) is first
// covered by the 236 bar and then by the 239 bar.
const BAR kBorder[] = {{236, 1, 1, 2, 478},   {236, 1, 477, 798, 2}, {239, 2, 1, 797, 1},
                       {239, 3, 2, 796, 1},   {236, 797, 477, 1, 474}, {236, 798, 477, 1, 475},
                       {239, 797, 1, 1, 476}, {239, 798, 1, 1, 477}, {239, 799, 1, 1, 477}};
const BAR kDividers[] = {{236, 398, 13, 4, 225}, {236, 398, 252, 4, 225}, {236, 13, 238, 774, 4}};
// The last entry fills the inside, x 751 to 792 and y 414 to 476. The strips of draw_gauge have to
// stay within it.
const BAR kGaugeFrame[] = {{236, 747, 410, 3, 70}, {236, 747, 410, 53, 3}, {236, 747, 477, 53, 3},
                           {238, 750, 413, 1, 64}, {243, 751, 413, 43, 1}, {32, 747, 479, 53, 1},
                           {243, 793, 413, 1, 64}, {236, 794, 410, 3, 67}, {239, 797, 410, 1, 67},
                           {239, 798, 410, 1, 68}, {32, 799, 410, 1, 70},  {239, 751, 414, 42, 63}};

// The corner is copied to a local because the box call takes a pointer to a POINT and the tables
// are const.
void bars(BITMAP* b, const BAR* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    POINT at = {p[i].x, p[i].y};
    G_BOX_vDrawFilled(b, gCOLOR_pcolColorTable[p[i].entry], &at, p[i].w, p[i].h);
  }
}

// Sizes other than 17 and 38 get the 100 face. The language is asked on each call, so a language
// change takes effect at the next draw.
const FONT_DEF* face(U32 size) {
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  switch (size) {
    case 17: return wide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
    case 38: return wide ? arialuni_size38_font_def_ptr : myriad_pro_bold_size38_font_def_ptr;
    default: return wide ? arialuni_size100_font_def_ptr : myriad_pro_bold_size100_font_def_ptr;
  }
}

const BYTE* bytes(const char* p) { return reinterpret_cast<const BYTE*>(p); }

// Works in two steps: the selection item yields either a drawing function or the ID of the item to
// show, and T_INFO_vGetData turns that ID into text. An early return leaves the slot as the
// background painted it.
void draw_slot(BITMAP* b, U32 page, U32 slot, BOOLEAN bFlashOn) {
  const FOURCHARID sel = fcidSelection[page][slot];
  DB_DATA_TYPE v{};
  DB_ATTRIBUTES attr{};
  if (sel == 0 || H_DATABASE_bFetch(sel, &v, nullptr, &attr) == FALSE) return;
  const U32 lang = nCurrentLanguage();
  // A pointer item is a rendering function that draws the box itself, so none of the title, value
  // and units code below runs for it.
  if (attr.DataType == D_POINTER) {
    if (v.vpPointer == nullptr) return;
    POINT anchor = {13, 252};
    reinterpret_cast<INFO_BOX_RENDERING_FUNCTION>(v.vpPointer)(b, &anchor, VIBD_DOWN, lang);
    return;
  }
  if (attr.DataType != D_FCID) return;
  BOOLEAN valid = FALSE;
  char value[T_INFO_VALUE_TEXT_BYTES] = {};
  char units[42] = {};
  T_INFO_vGetData(static_cast<FOURCHARID>(v.u32Val), &valid, value, units, face(17), face(17), lang);
  // Without value text the title and units are left out as well.
  if (value[0] == '\0') return;
  // An invalid reading is drawn only on flash-on frames, so the whole slot blinks, title included.
  // A valid one ignores the flag.
  if (valid == FALSE && bFlashOn == FALSE) return;
  const COLOR ink = gCOLOR_pcolColorTable[35];
  const SLOT_PLACE& p = kSlots[slot];
  const char* title = (*fcidTitle[page][slot])[lang];
  // A title with no text in the current language falls back to the string at index 0.
  if (title == nullptr) title = (*fcidTitle[page][slot])[0];
  POINT at = p.label;
  G_STRING_vPut(b, ink, &at, face(38), bytes(title));
  // Right-aligns the value: in slot 0, a text 120 pixels wide starts at 388 - 120 = 268.
  at = {p.value.x - static_cast<S32>(G_STRING_u32GetWidth(face(100), bytes(value))), p.value.y};
  G_STRING_vPut(b, ink, &at, face(100), bytes(value));
  const S32 unitsLeft = p.units.x - static_cast<S32>(G_STRING_u32GetWidth(face(38), bytes(units)));
  at = {unitsLeft, p.units.y};
  G_STRING_vPut(b, ink, &at, face(38), bytes(units));
  // The separator moves with the width of the units. In slot 1, units 40 pixels wide start at 697,
  // so the bar covers x 683 to 686 and leaves 10 pixels before the text.
  POINT bar = {unitsLeft - 14, p.units.y - 20};
  G_BOX_vDrawFilled(b, gCOLOR_pcolColorTable[236], &bar, 4, 67);
}

// Needs a nonzero battery value: 0 would give level 0, and level * 6 - 1 would wrap to a huge
// unsigned height. The caller returns early in that case.
void draw_gauge(BITMAP* b, U32 u32Battery) {
  bars(b, kGaugeFrame, sizeof kGaugeFrame / sizeof kGaugeFrame[0]);
  // Rounds up to steps of ten: 1 to 10 give level 1, 20 gives 2 and 21 gives 3. Level 3 is 17
  // pixels high and level 10 is 59.
  const U32 level = (u32Battery + 9) / 10;
  const U32 h = level * 6 - 1;
  static const COLOR red[3] = {0xFC10, 0xF800, 0x7800};
  static const COLOR green[3] = {0x9ED4, 0x3DA9, 0x1AC4};
  // Values up to 20 use the red shades, and 21 is the first to use the green ones.
  const COLOR* shades = level <= 2 ? red : green;
  // The strips add up to 40 pixels, x 752 to 791, which leaves one pixel of the frame's inside
  // free on either side.
  const U32 widths[3] = {3, 34, 3};
  S32 x = 752;
  for (int i = 0; i < 3; ++i) {
    POINT at = {x, 416};
    G_BOX_vDrawFilled(b, shades[i], &at, widths[i], h);
    x += static_cast<S32>(widths[i]);
  }
  POINT icon = {755, 421};
  G_ICON_vPut(b, &Remote_Battery_Symbol, &icon);
}

}  // namespace

void T_BTREMOTE_vDrawRemoteInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  TASK_STATE& s = state();
  // The flag flips once per draw, so the blink rate of invalid readouts follows the redraw rate.
  // The new value is also what this frame uses.
  const BOOLEAN flash = s.s_bDataFlashOn.load() == FALSE ? TRUE : FALSE;
  s.s_bDataFlashOn.store(flash);
  // Clears the previous frame, so it has to come before the other drawing.
  G_BMP_vSet(pBitmap, gCOLOR_pcolColorTable[238]);
  bars(pBitmap, kBorder, sizeof kBorder / sizeof kBorder[0]);
  POINT origin = {0, 0};
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[32], &origin, 800, 480);
  bars(pBitmap, kDividers, sizeof kDividers / sizeof kDividers[0]);
  // Page 1 selects table row 0 and any other number row 1, which keeps the index within the two
  // rows.
  const U32 page = s.s_u32DataBarPage.load() == 1 ? 0 : 1;
  for (U32 slot = 0; slot < 4; ++slot) draw_slot(pBitmap, page, slot, flash);
  const U32 battery = s.s_u32BatteryStatus.load();
  // At 0 the gauge is left out altogether, frame included.
  if (battery == 0) return;
  draw_gauge(pBitmap, battery);
}

void T_BTREMOTE_vRenderSyncMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  const auto t = [](const ARRAY_OF_STRING_PTRS& p) {
    const char* x = p[nCurrentLanguage()];
    return x != nullptr ? x : p[0];
  };
  // Uses the regular 17 face, where face(17) would return the bold one.
  const FONT_DEF* font = U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr
                                                                  : myriad_pro_size17_font_def_ptr;
  U_DIALOG_vDrawTwoInstructionDialogWithIconAndConfirm(pBitmap, t(BTR_Sync_New_Remote), &Remote_Sync_Graphic,
                                                       t(BTR_Sync_Step_1), t(BTR_Sync_Step_2), font, nullptr,
                                                       t(BTR_Cancel), JUSTIFICATION_LEFT, JUSTIFICATION_CENTER, FALSE,
                                                       TRUE, 620, 400);
}
