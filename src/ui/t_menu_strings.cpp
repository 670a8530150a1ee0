// Value texts of menu lines (units, limits, precision, the texts at the ends
// of a range) and the widths of the open menu. Callers hold RES_MENU.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/g_fonts.h"
#include "runtime/h_database.h"
#include "runtime/u_wstring.h"
#include "runtime/l_utils.h"
#include "runtime/svc_log.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"
#include "assets/images.h"
#include "graphics/g_icon.h"

namespace {

// The measures of a selection icon (0 for a missing one).
U32 icon_width(const ICON* icon) { return icon != nullptr ? G_ICON_u32GetWidth(icon) : 0; }
// A missing icon counts as 0 high, like its width above.
U32 icon_height(const ICON* icon) { return icon != nullptr ? G_ICON_u32GetHeight(icon) : 0; }

constexpr S32 kScreenWidth = 800;
U32 s_u32ArrowSize;  // arrow of the selector measured last (guarded by RES_MENU)

bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

const FONT_DEF* regular17() { return wide() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr; }
// In the wide-text languages regular and bold share one font, so both measure alike there.
const FONT_DEF* bold17() { return wide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }
const FONT_DEF* bold14() { return wide() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr; }

U32 width(const FONT_DEF* font, const char* text) {
  return G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text));
}

// Length in bytes of a text in the current form (wide: up to the zero unit).
U32 text_length(const char* text, U32 limit) {
  U32 n = 0;
  // Wide text is read in units of two bytes, because a single zero byte is a normal half of a
  // Latin character. The bytes 0, 'A', 0, 0 have length 2. The limit stops the count in a text
  // without an end.
  if (wide()) {
    while (n + 1 < limit && (text[n] != 0 || text[n + 1] != 0)) n += 2;
  } else {
    while (n < limit && text[n] != 0) ++n;
  }
  return n;
}

// Copies a text of the current form into dst (size bytes), ending it.
void copy_text(char* dst, U32 size, const char* src) {
  // Two zero bytes end the text in both forms, so a smaller buffer is left untouched.
  if (size < 2) return;
  // Longer texts are cut: a 10-byte buffer takes at most 8 bytes of text and the two zeros.
  const U32 n = std::min(text_length(src, size), size - 2);
  std::memcpy(dst, src, n);
  dst[n] = 0;
  dst[n + 1] = 0;
}

// Appends after the present end, cutting what does not fit. dst must already hold an ended text in
// the current form.
void append_text(char* dst, U32 size, const char* src) {
  const U32 at = text_length(dst, size);
  // Without room for the two ending zeros nothing is added, which also keeps size - at from
  // wrapping around.
  if (at + 2 <= size) copy_text(dst + at, size - at, src);
}

// A title in the current language into dst: the English text, widened in
// the wide-text languages, when it has none.
void copy_title(char* dst, U32 size, MENU_TITLE title) {
  // dst is ended first, so the early returns below leave an empty text in either form.
  dst[0] = 0;
  if (size > 1) dst[1] = 0;
  if (title == nullptr) return;
  U32 language = nCurrentLanguage();
  // An unknown language number falls back to entry 0, English, instead of reading past the table.
  if (language >= LANGUAGE_COUNT) language = 0;
  const char* text = (*title)[language];
  // A table's own text is taken to be in the current form already and is copied without widening.
  if (text != nullptr) {
    copy_text(dst, size, text);
    return;
  }
  const char* english = (*title)[0];
  if (english == nullptr) return;
  // English is narrow, so it is widened after copying; in narrow languages T_MENU_vWidenInPlace
  // does nothing.
  std::snprintf(dst, size, "%s", english);
  T_MENU_vWidenInPlace(dst, size);
}

// A narrow number text in the current form.
void number_text(char* dst, U32 size, const char* narrow) {
  std::snprintf(dst, size, "%s", narrow);
  T_MENU_vWidenInPlace(dst, size);
}

U32 title_width(const FONT_DEF* font, MENU_TITLE title) {
  // The text is measured as cut to this buffer, so a longer title counts only with the part that
  // fits.
  char text[MENU_VALUE_STRING_SIZE];
  copy_title(text, sizeof text, title);
  return width(font, text);
}

// The format selects which member of the value is read. A double holds every 32-bit integer and
// float exactly, so comparisons and conversions lose nothing here.
double as_double(DB_DATA_TYPE v, DATA_FORMAT format) {
  switch (format) {
    case DF_FLOAT:
      return v.fVal;
    case DF_SIGNED32:
      return v.s32Val;
    default:
      return v.u32Val;
  }
}

// Integers lose their fraction towards zero, so 2.9 becomes 2. For unsigned formats a negative
// number becomes 0, because converting it directly would be undefined.
DB_DATA_TYPE from_double(double d, DATA_FORMAT format) {
  switch (format) {
    case DF_FLOAT:
      return DB_FLOAT(static_cast<float>(d));
    case DF_SIGNED32:
      return DB_S32(static_cast<S32>(d));
    default:
      return DB_U32(d <= 0.0 ? 0u : static_cast<U32>(d));
  }
}

// A limits table's row for the units, or the ending row.
const MENU_LIMITS* find_limits(const MENU_LIMITS* table, UNIT_TYPE units, U32* pIndex) {
  // Static, because its address is returned when an item has no table.
  static const MENU_LIMITS kNone{U_NONE, 0.0f, 0.0f, 0.0f};
  *pIndex = 0;
  // Without a table all limits are 0 and the index is 0.
  if (table == nullptr) return &kNone;
  U32 i = 0;
  while (table[i].Units != U_NONE && table[i].Units != units) ++i;
  *pIndex = i;
  // The ending row is returned when the units are not listed, so the caller still gets limits. The
  // index names the same row for the tables that run parallel to this one.
  return &table[i];
}

// The formatted limit: precision for floats, "%d" for integers.
void limit_text(char* dst, U32 size, DB_DATA_TYPE v, DATA_FORMAT format, U8 precision) {
  if (format == DF_FLOAT) {
    U_MENU_vPrecisionFormat(dst, v.fVal, precision);
    return;
  }
  // Large enough for any 32-bit number with its sign; number_text then widens it if needed.
  char narrow[32];
  if (format == DF_SIGNED32) {
    std::snprintf(narrow, sizeof narrow, "%d", static_cast<int>(v.s32Val));
  } else {
    std::snprintf(narrow, sizeof narrow, "%u", static_cast<unsigned>(v.u32Val));
  }
  number_text(dst, size, narrow);
}

bool above(DB_DATA_TYPE a, DB_DATA_TYPE b, DATA_FORMAT f) { return as_double(a, f) > as_double(b, f); }

// The numeric controls share these fields; the records differ in order.
struct NumericView {
  // Fields that update_numeric writes are held as pointers into the item's record, the ones it
  // only reads as plain values.
  FOURCHARID id;
  DB_DATA_TYPE* minValue;
  DB_DATA_TYPE* maxValue;
  DB_DATA_TYPE* stepValue;
  MENU_TITLE suffix;
  MENU_TITLE left;
  MENU_TITLE right;
  char* maxString;
  char* minString;
  const MENU_LIMITS* limits;
  U8* precision;
};

// The values in each return must follow the field order of NumericView, as they are matched by
// position. The three slider kinds share the default branch.
NumericView numeric_view(MENU_ITEM* item) {
  CONTROL_PARAMETERS& r = item->parameters;
  switch (item->control) {
    case M_PROGRESS_BAR:
      return {r.progress.FourCharId,     &r.progress.minValue,     &r.progress.maxValue,      &r.progress.stepValue,
              r.progress.valueStrSuffix, r.progress.pCtrlTextLeft, r.progress.pCtrlTextRight, r.progress.maxString,
              r.progress.minString,      r.progress.pLimits,       &r.progress.u8precision};
    case M_NUMERIC_ENTRY:
      return {r.numEntry.FourCharId,     &r.numEntry.minValue,     &r.numEntry.maxValue,      &r.numEntry.stepValue,
              r.numEntry.valueStrSuffix, r.numEntry.pCtrlTextLeft, r.numEntry.pCtrlTextRight, r.numEntry.maxString,
              r.numEntry.minString,      r.numEntry.pLimits,       &r.numEntry.u8precision};
    default:
      return {r.slider.FourCharId,     &r.slider.minValue,     &r.slider.maxValue,      &r.slider.stepValue,
              r.slider.valueStrSuffix, r.slider.pCtrlTextLeft, r.slider.pCtrlTextRight, r.slider.maxString,
              r.slider.minString,      r.slider.pLimits,       &r.slider.u8precision};
  }
}

// The value text of a slider, progress bar or numeric entry.
void update_numeric(MENU_ITEM* item, BOOLEAN bForce) {
  // Sliders differ from the other two controls in how they fetch, in the Hidden suffix and in the
  // distance fallback below.
  const bool isSlider =
      item->control == M_SLIDER || item->control == M_SLIDER_VARIABLE_STEP || item->control == M_SLIDER_IMMEDIATE;
  NumericView v = numeric_view(item);

  // Suffix (sliders: the Hidden table hides the value).
  char suffix[MENU_VALUE_STRING_SIZE] = {};
  bool hidden = false;
  // Recognised by the address of the table, not by its text.
  if (isSlider && v.suffix == &Hidden) {
    hidden = true;
  } else {
    copy_title(suffix, sizeof suffix, v.suffix);
  }

  if (isSlider) {
    // While repeatActive is set, an unforced update keeps the value held in the item instead of
    // replacing it from the database. A failed fetch keeps it as well.
    if (bForce || !g_menu.repeatActive) {
      DB_DATA_TYPE value{};
      if (H_DATABASE_bFetch(v.id, &value, nullptr, nullptr)) item->value = value;
    }
  } else {
    DB_DATA_TYPE value{};
    BOOLEAN valid = FALSE;
    // Progress bars and numeric entries stop here without a valid value, so their earlier texts
    // and limits stay.
    if (!H_DATABASE_bFetch(v.id, &value, &valid, nullptr) || !valid) return;
    item->value = value;
  }

  // Units and the limits row.
  const UNIT_TYPE current = H_DATABASE_CurrentUnits(item->DataType);
  U32 row = 0;
  const MENU_LIMITS* limits = find_limits(v.limits, current, &row);
  item->units = current;
  // A distance slider whose table has no row for the current units falls back to the small unit:
  // metres for kilometres or U_NAUT_MILES_M, feet for the rest. The second search also renews row,
  // which the step tables use below.
  if (isSlider && item->DataType == D_DISTANCE && limits->Units == U_NONE && v.limits != nullptr) {
    item->units = current == U_KM || current == U_NAUT_MILES_M ? U_METRES : U_FEET;
    limits = find_limits(v.limits, item->units, &row);
  }

  const DATA_FORMAT format = item->dataFormat;
  // The stored value is in internal units while the limits are in shown units, so it is converted
  // before the two are compared.
  item->unitsValue =
      from_double(UI_hooks().dConvertFromInternal(as_double(item->value, format), item->DataType, item->units), format);
  *v.minValue = from_double(limits->fMinimum, format);
  *v.maxValue = from_double(limits->fMaximum, format);
  *v.stepValue = from_double(limits->fIncrement, format);
  // The decimals follow from the step: a step of 0.5 gives one decimal. Integer formats keep the
  // precision already stored.
  if (format == DF_FLOAT) *v.precision = T_MENU_u8FindPrecision(limits->fIncrement);
  // The step tables are indexed by the row found in the limits table, so they need an entry for
  // each of its rows, including the ending one when that can be chosen.
  if (item->control == M_SLIDER_VARIABLE_STEP) {
    M_SLIDER_PARAMETERS& s = item->parameters.slider;
    if (s.pLevels != nullptr) {
      s.accelStep1 = from_double(s.pLevels[row].fStep1, format);
      s.accelStep2 = from_double(s.pLevels[row].fStep2, format);
      s.accelStep3 = from_double(s.pLevels[row].fStep3, format);
    }
    if (s.pMultipliers != nullptr) s.multipliers = s.pMultipliers[row];
  }
  // The width measurement reads these texts for each end that has no title of its own.
  limit_text(v.maxString, MENU_LIMIT_STRING_SIZE, *v.maxValue, format, *v.precision);
  limit_text(v.minString, MENU_LIMIT_STRING_SIZE, *v.minValue, format, *v.precision);

  // The number, or the text of the end it stands at.
  char* out = item->value_string;
  // Two zero bytes make the text empty in both forms.
  out[0] = out[1] = 0;
  bool endText = false;
  // A value at or below the minimum is set to the minimum. With a left title that title replaces
  // the number; otherwise the minimum itself is shown.
  if (!above(item->unitsValue, *v.minValue, format)) {
    item->unitsValue = *v.minValue;
    if (v.left != nullptr) {
      copy_title(out, MENU_VALUE_STRING_SIZE, v.left);
      endText = true;
    }
  } else if (!above(*v.maxValue, item->unitsValue, format)) {
    // The same at the other end, for a value at or above the maximum.
    item->unitsValue = *v.maxValue;
    if (v.right != nullptr) {
      copy_title(out, MENU_VALUE_STRING_SIZE, v.right);
      endText = true;
    }
  }
  if (!endText) {
    char narrow[MENU_VALUE_STRING_SIZE];
    if (item->DataType == D_FREQUENCY_MHZ && format == DF_FLOAT) {
      // Three decimals and a space before the unit, so 0.2 reads "0.200 MHz".
      std::snprintf(narrow, sizeof narrow, "%.3f ", static_cast<double>(item->unitsValue.fVal));
      number_text(out, MENU_VALUE_STRING_SIZE, narrow);
      char unit[MENU_VALUE_STRING_SIZE];
      copy_title(unit, sizeof unit, &Freq_MHz);
      append_text(out, MENU_VALUE_STRING_SIZE, unit);
    } else if (item->DataType == D_FREQUENCY && format == DF_UNSIGNED32) {
      std::snprintf(narrow, sizeof narrow, "%d ", static_cast<int>(item->unitsValue.u32Val));
      number_text(out, MENU_VALUE_STRING_SIZE, narrow);
      char unit[MENU_VALUE_STRING_SIZE];
      copy_title(unit, sizeof unit, &Freq_kHz);
      append_text(out, MENU_VALUE_STRING_SIZE, unit);
    } else if (item->DataType == D_TIME && format != DF_FLOAT) {
      const S32 t = format == DF_SIGNED32 ? item->unitsValue.s32Val : static_cast<S32>(item->unitsValue.u32Val);
      // The remainder is padded to two digits: 125 gives 2:05.
      std::snprintf(narrow, sizeof narrow, "%d:%02d", static_cast<int>(t / 60), static_cast<int>(t % 60));
      number_text(out, MENU_VALUE_STRING_SIZE, narrow);
    } else {
      // Uses the same formatting as the limits, so the value and the ends of the range look alike.
      limit_text(out, MENU_VALUE_STRING_SIZE, item->unitsValue, format, *v.precision);
    }
    // The suffix, or the units text when there is no suffix.
    if (text_length(suffix, sizeof suffix) > 0) {
      // A suffix takes the place of the units text, so the two are not shown together.
      append_text(out, MENU_VALUE_STRING_SIZE, suffix);
    } else {
      char unit[MENU_VALUE_STRING_SIZE];
      number_text(unit, sizeof unit, T_MENU_pcUnitsText(item->units, nCurrentLanguage()));
      append_text(out, MENU_VALUE_STRING_SIZE, unit);
    }
  }
  // Blanked only at the end, so the value, limits and steps of a hidden slider are still brought
  // up to date.
  if (hidden) out[0] = out[1] = 0;
}

// Turns the stored value into an index and shows the title at that index. The index is kept in the
// record as CurSelection.
void update_selector(MENU_ITEM* item) {
  M_SELECTION_BOX_PARAMETERS& s = item->parameters.selector;
  DB_DATA_TYPE value{};
  BOOLEAN valid = FALSE;
  // Without a valid value the previous selection and text stay.
  if (!H_DATABASE_bFetch(s.FourCharId, &value, &valid, nullptr) || !valid) return;
  item->value = value;
  // The first choice stands when the value is not in the array or there is no array.
  s.CurSelection = 0;
  for (U32 i = 0; i < s.numberSelections && s.pSelectionValueArray != nullptr; ++i) {
    // The first match wins if a value is listed twice.
    if (s.pSelectionValueArray[i] == value.u32Val) {
      s.CurSelection = static_cast<U8>(i);
      break;
    }
  }
  item->value_string[0] = item->value_string[1] = 0;
  // The range test keeps an empty list from being read, as CurSelection is 0 there too.
  if (s.pSelectionList != nullptr && s.CurSelection < s.numberSelections) {
    copy_title(item->value_string, MENU_VALUE_STRING_SIZE, s.pSelectionList[s.CurSelection]);
  }
}

// The name an action list is bound to: the route or waypoint at the index
// held by its item. An id that names no such record is logged and the line
// shows no name.
U32 bound_name_width(MENU_ITEM* item) {
  const FOURCHARID id = item->parameters.actionList.FourCharId;
  // An id of 0 means the list is bound to nothing, so it adds no width.
  if (id == 0) return 0;
  MENU_NAV_SLOT slot = MENU_NAV_CURSORED_ROUTE_0;
  bool route = true;
  if (id == FOURCC("IRT0") || id == FOURCC("IRT1") || id == FOURCC("IRT2") || id == FOURCC("IRT3") ||
      id == FOURCC("IRT4")) {
    // The first character of an id is in its lowest byte, so the top byte is the fourth: "IRT3"
    // gives '3' - '0' = 3. The cast relies on the cursored route slots being numbered from 0 in
    // that order.
    slot = static_cast<MENU_NAV_SLOT>(((id >> 24) & 0xFF) - '0');
  } else if (id == FOURCC("CLRT")) {
    slot = MENU_NAV_LAST_SAVED_ROUTE;
  } else if (id == FOURCC("CLWC")) {
    slot = MENU_NAV_LAST_CREATED_WAYPOINT;
    route = false;
  } else if (id == FOURCC("ICWP")) {
    slot = MENU_NAV_CURSOR_WAYPOINT;
    route = false;
  } else {
    svc_log("FCID Not in menu list: %c%c%c%c", static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
            static_cast<char>((id >> 16) & 0xFF), static_cast<char>((id >> 24) & 0xFF));
    return 0;
  }
  U32 index = 0;
  H_DATABASE_bFetchU32(id, &index, nullptr, nullptr);
  // The waypoint call also gets the address of the item's icon, so it can change the icon while a
  // width is being measured.
  const char* name = route ? UI_hooks().T_NAV_pcCopyRoute(index, slot)
                           : UI_hooks().T_NAV_pcCopyWaypoint(index, slot, &item->pMenuIcon);
  char dash[8];
  number_text(dash, sizeof dash, "-");
  // The width covers a dash and the name; a null name counts as empty and leaves just the dash.
  return width(regular17(), dash) + width(regular17(), name != nullptr ? name : "");
}

}  // namespace

// Four types are fixed as unsigned, and so is each type numbered after D_DISTANCE_SHORT; the
// database decides the rest. The result depends on the order of the DATA_TYPE values.
DATA_FORMAT T_MENU_eDataFormat(DATA_TYPE type) {
  switch (type) {
    case D_POSITION:
    case D_WAYPOINT:
    case D_UNSIGNED32:
    case D_FIXED_POINT:
      return DF_UNSIGNED32;
    default:
      return type > D_DISTANCE_SHORT ? DF_UNSIGNED32 : H_DATABASE_DataType(type);
  }
}

const char* T_MENU_pcUnitsText(UNIT_TYPE units, U32 language) {
  // Minutes and units numbered after U_KPA have no text, and the database is not asked for them.
  if (units == U_MINUTES || units > U_KPA) return "";
  return H_DATABASE_pcUnitsString(units, language);
}

// Turns narrow text into two-byte units with the high byte first: "AB" becomes 0, 'A', 0, 'B', 0,
// 0. It must not run twice on one text, because the first zero high byte would then look like the
// end.
void T_MENU_vWidenInPlace(char* pText, U32 size) {
  if (!wide() || size < 2) return;
  U32 n = static_cast<U32>(strnlen(pText, size));
  // Leaves room for the ending unit: a buffer of 8 bytes keeps at most 3 characters.
  n = std::min(n, size / 2 - 1);
  // Works from the last character back, because each one moves to a higher place and would
  // otherwise overwrite characters not yet read.
  for (U32 i = n; i-- > 0;) {
    // Copied before the high byte is cleared, since for the first character both lines touch
    // pText[0].
    pText[2 * i + 1] = pText[i];
    pText[2 * i] = 0;
  }
  pText[2 * n] = 0;
  pText[2 * n + 1] = 0;
}

// Counts the decimals a step needs, up to three, by testing its thousandths: 0.5 gives 500 and one
// decimal, 0.25 gives 250 and two, and 2 gives 2000 and none.
U8 T_MENU_u8FindPrecision(float stepValue) {
  const S32 n = static_cast<S32>(stepValue * 1000.0f);
  if (n % 1000 == 0) return 0;
  if (n % 100 == 0) return 1;
  if (n % 10 == 0) return 2;
  return 3;
}

// Refreshes the texts in the item itself; the measuring code below reads them. The force flag has
// an effect only for the slider kinds.
void T_MENU_vUpdateDisplayStrings(MENU_ITEM* currentItem, BOOLEAN bForceUpdate) {
  if (currentItem == nullptr) return;
  switch (currentItem->control) {
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE:
    case M_PROGRESS_BAR:
    case M_NUMERIC_ENTRY:
      update_numeric(currentItem, bForceUpdate);
      break;
    case M_SELECTION_BOX:
      update_selector(currentItem);
      break;
    case M_ACTION:
    case M_SUB_MENU:
    case M_ACTION_HOT:
    case M_SUB_MENU_HOT:
    case M_ACTION_EXT:
    case M_TABBED_MENU:
      // These controls show no value, so a text left from before is cleared and adds no width.
      currentItem->value_string[0] = currentItem->value_string[1] = 0;
      break;
    case M_CHECK_LIST:
    case M_CHECK_BOX: {
      const M_CHECK_LIST_PARAMETERS& c = currentItem->parameters.checkList;
      // The check state is kept as a number in unitsValue; a line without a callback counts as
      // unchecked.
      currentItem->unitsValue = DB_U32(c.getCheck != nullptr ? c.getCheck(c.context) : 0u);
      break;
    }
    default:
      break;
  }
}

// Sizes the box by the longest number the limits allow, written as zeros in the bold font, so the
// width does not change while a value is typed. The limits must have been refreshed by
// update_numeric first.
U32 T_MENU_u32FindNumericEntryBoxWidth(const M_NUMERIC_ENTRY_PARAMETERS* parameters, DATA_FORMAT dataFormat) {
  auto digits = [](double v, S32 extra) -> S32 {
    // The logarithm gives the digit count: 150 gives floor(2.17) + 1 = 3. For 0 or a negative
    // number it is not finite, and the count is 0.
    const double l = std::log10(v);
    return std::isfinite(l) ? static_cast<S32>(std::floor(l)) + extra : 0;
  };
  S32 count = 0;
  if (dataFormat == DF_FLOAT) {
    // Only the whole part goes into the digit count, with negative limits taken as 0; the decimals
    // are added through the precision.
    const U32 maxV = static_cast<U32>(std::max(0.0f, parameters->maxValue.fVal));
    const U32 minV = static_cast<U32>(std::max(0.0f, parameters->minValue.fVal));
    count = parameters->u8precision + std::max(digits(maxV, 1), digits(minV, 1));
  } else if (dataFormat == DF_UNSIGNED32) {
    count = std::max(digits(parameters->maxValue.u32Val, 1), digits(parameters->minValue.u32Val, 1));
  } else {
    // Signed numbers get one place more, for the sign: 150 counts as 4.
    count = std::max(digits(parameters->maxValue.s32Val, 2), digits(parameters->minValue.s32Val, 2));
  }
  // At least one digit is measured. At most 30 fit the buffer even when widened: 60 bytes and the
  // two ending zeros, of 64.
  count = std::clamp<S32>(count, 1, 30);
  char zeros[64] = {};
  for (S32 i = 0; i < count; ++i) zeros[i] = '0';
  T_MENU_vWidenInPlace(zeros, sizeof zeros);
  return width(bold14(), zeros) + 6;
}

// Centres the menu in the space right of the x origin if it fits there, otherwise on the whole
// screen. With x = 200 and width 300 the result is 199 + 150 = 349; with x = 600 it is 250 - 1 =
// 249.
S32 T_MENU_s32FindLeftMenuAnchor() {
  const U32 x = UI_hooks().T_INFO_u32XOrigin();
  // This is the width stored by the last measurement, so the anchor is only as current as that.
  const U32 w = g_menu.minMenuWidth;
  // Unsigned on purpose: a menu wider than the screen takes the first form.
  if (x < static_cast<U32>(kScreenWidth) - w) {
    return static_cast<S32>(x) - 1 + (kScreenWidth - static_cast<S32>(x) - static_cast<S32>(w)) / 2;
  }
  return (kScreenWidth - static_cast<S32>(w)) / 2 - 1;
}

// Returns the width of the widest choice and, as a second result, leaves the arrow size in
// s_u32ArrowSize. Titles are used before icons if both are present.
U32 T_MENU_u32FindMinSelBoxWidth(const M_SELECTION_BOX_PARAMETERS* parameters) {
  U32 widest = 0;
  U32 height = 0;
  // Cleared before the early return, so a selector without choices does not report the arrow of
  // the one before.
  s_u32ArrowSize = 0;
  if (parameters == nullptr || parameters->numberSelections == 0) return 0;
  if (parameters->pSelectionList != nullptr) {
    for (U32 i = 0; i < parameters->numberSelections; ++i) {
      U32 w = title_width(bold14(), parameters->pSelectionList[i]) + 4;
      // Rounds odd widths up to even: 35 becomes 36.
      w += w & 1u;
      widest = std::max(widest, w);
    }
    height = G_FONTS_u32GetHeight(bold14());
  } else if (parameters->pSelectionIcons != nullptr) {
    for (U32 i = 0; i < parameters->numberSelections; ++i) {
      widest = std::max(widest, icon_width(parameters->pSelectionIcons[i]) + 2);
      height = icon_height(parameters->pSelectionIcons[i]);
    }
  }
  // Half the height, made odd first, plus one: a height of 20 gives 19 / 2 + 1 = 10, and 21 gives
  // 11.
  s_u32ArrowSize = ((height % 2 == 0 && height > 0) ? height - 1 : height) / 2 + 1;
  return widest;
}

// Has meaning only right after T_MENU_u32FindMinSelBoxWidth, for the selector measured there.
U32 T_MENU_u32SelectorArrowSize() { return s_u32ArrowSize; }

// Finds the narrowest width that fits every line of the open menu and stores it in
// g_menu.minMenuWidth. Each line gives two widths, t for the title with its value and c for the
// control, and the larger one counts.
U32 T_MENU_u32FindMinMenuWidths(S16 numMenuItems) {
  // Stays 0 unless a highlighted selection box is met below.
  g_menu.minSelectorWidth = 0;
  if (numMenuItems < 0) {
    g_menu.minMenuWidth = 0;
    return 0;
  }
  U32 w = 0;
  if (numMenuItems == 0) w = title_width(regular17(), &No_Menus_Available) + 12;
  // The caller's count is limited to the entries really in the open list, so the loop does not
  // read past it.
  const S32 count = std::min<S32>(numMenuItems, g_menu.numActiveMenuItems);
  for (S32 i = 0; i < count; ++i) {
    MENU_ITEM* item = g_menu.activeMenuList[i];
    // Must come before measuring, as the cases below read the value, limit and unit texts. It is
    // not forced, so a slider being repeated keeps its value.
    T_MENU_vUpdateDisplayStrings(item, FALSE);
    const U32 title = title_width(regular17(), item->pMenuTitle);
    U32 t = title + 20;
    U32 c = 0;
    switch (item->control) {
      case M_SLIDER:
      case M_SLIDER_VARIABLE_STEP:
      case M_SLIDER_IMMEDIATE: {
        const M_SLIDER_PARAMETERS& s = item->parameters.slider;
        // Every byte of the value becomes "4", the widest digit.
        char fours[MENU_VALUE_STRING_SIZE];
        // Works on a copy, so the item's own text stays unchanged. "12.5" is measured as "4444",
        // which keeps the width steady while the digits change.
        std::memcpy(fours, item->value_string, sizeof fours);
        for (U32 k = 0; k < sizeof fours && fours[k] != 0; ++k) fours[k] = '4';
        t += width(bold17(), fours);
        if (s.valueStrSuffix != nullptr) t += title_width(bold17(), s.valueStrSuffix);
        // Each end counts with its title if it has one, otherwise with the limit text made by
        // update_numeric.
        const U32 left =
            s.pCtrlTextLeft != nullptr ? title_width(bold17(), s.pCtrlTextLeft) + 4 : width(bold17(), s.minString);
        const U32 right =
            s.pCtrlTextRight != nullptr ? title_width(bold17(), s.pCtrlTextRight) : width(bold17(), s.maxString);
        c = left + right + 162;
        break;
      }
      case M_PROGRESS_BAR: {
        const M_PROGRESS_BAR_PARAMETERS& p = item->parameters.progress;
        auto end = [&](const FONT_DEF* f, MENU_TITLE text, const char* number) {
          return text != nullptr ? title_width(f, text) : width(f, number);
        };
        char unit[MENU_VALUE_STRING_SIZE];
        number_text(unit, sizeof unit, T_MENU_pcUnitsText(item->units, nCurrentLanguage()));
        // Replaces the default title width. The wider of the two ends stands in for the value, so
        // the menu does not change its width as the value moves.
        t = title + 30 +
            std::max(end(regular17(), p.pCtrlTextLeft, p.minString), end(regular17(), p.pCtrlTextRight, p.maxString)) +
            width(regular17(), unit) + (p.valueStrSuffix != nullptr ? title_width(regular17(), p.valueStrSuffix) : 0);
        c = end(bold17(), p.pCtrlTextLeft, p.minString) + end(bold17(), p.pCtrlTextRight, p.maxString) + 164;
        break;
      }
      case M_NUMERIC_ENTRY: {
        const M_NUMERIC_ENTRY_PARAMETERS& p = item->parameters.numEntry;
        auto end = [&](MENU_TITLE text, const char* number) {
          return text != nullptr ? title_width(bold17(), text) : width(bold17(), number);
        };
        char unit[MENU_VALUE_STRING_SIZE];
        number_text(unit, sizeof unit, T_MENU_pcUnitsText(item->units, nCurrentLanguage()));
        const U32 left = end(p.pCtrlTextLeft, p.minString);
        const U32 right = end(p.pCtrlTextRight, p.maxString);
        t = title + width(bold17(), unit) + std::max(left, right) + 36 +
            (p.valueStrSuffix != nullptr ? title_width(bold17(), p.valueStrSuffix) : 0);
        // The control needs room for both end texts and for the entry box between them.
        c = left + right + T_MENU_u32FindNumericEntryBoxWidth(&p, item->dataFormat) + 64;
        break;
      }
      case M_SELECTION_BOX:
        // Only the highlighted selector, while the item is active, is measured with its full box
        // and arrows; the others need just their current text.
        if (g_menu.bMenuItemActive && i == g_menu.activeMenuItemIndex) {
          // Limited by the left edge of the previous measurement.
          const S32 left = std::max<S32>(0, T_MENU_s32FindLeftMenuAnchor());
          // The box is at least 148 wide but may not reach beyond 750: with a left edge of 349 the
          // most it gets is 401.
          g_menu.minSelectorWidth = std::max<U32>(148, T_MENU_u32FindMinSelBoxWidth(&item->parameters.selector));
          g_menu.minSelectorWidth =
              std::min<U32>(g_menu.minSelectorWidth, static_cast<U32>(std::max<S32>(0, 750 - left)));
          // The arrow size comes from the box measured just above, so that call must stay ahead of
          // this line.
          c = g_menu.minSelectorWidth + 2 * T_MENU_u32SelectorArrowSize() + 28;
        } else {
          c = width(regular17(), item->value_string) + 20;
        }
        break;
      case M_ACTION_LIST:
        // Besides measuring, this calls the hook that copies the bound name into its slot.
        t += bound_name_width(item);
        break;
      case M_LEFT_RIGHT_ACTION: {
        const M_LEFT_RIGHT_ACTION_PARAMETERS& lr = item->parameters.leftRightAction;
        // The spacing of 20 stays even without a left text.
        c = (lr.left.pText != nullptr ? title_width(regular17(), lr.left.pText) + 20 : 20) +
            (lr.right.pText != nullptr ? title_width(regular17(), lr.right.pText) : 0) +
            G_ICON_u32GetWidth(&QV_Druve_Action_Arrow) + G_ICON_u32GetWidth(&QV_Druve_Action_Arrow_Left);
        break;
      }
      case M_CHECK_LIST:
      case M_CHECK_BOX:
        t = title + G_ICON_u32GetWidth(&Druve_9_10_Radio_Off) + 22;
        break;
      case M_ACTION_EXT:
        if (item->parameters.actionExt.bDispIconOnly) {
          // With only the icon displayed the title is left out of the width.
          t = width(bold17(), item->value_string);
          break;
        }
        t += width(bold17(), item->value_string);
        break;
      default:
        if (item->control == M_ACTION && item->priority == MENU_CURRENT_ACTIVE_ROUTE) {
          // Starts at -1, so a fetch that writes nothing counts as no route.
          S32 route = -1;
          if (H_DATABASE_bFetchS32(FOURCC("CCRT"), &route, nullptr, nullptr) && route >= 0) {
            // Called for its effect on the slot; the name it returns is not used for the width
            // here.
            UI_hooks().T_NAV_pcCopyRoute(static_cast<U32>(route), MENU_NAV_CURRENT_TRAVELING_ROUTE);
          }
        }
        t += width(bold17(), item->value_string);
        break;
    }
    w = std::max(w, std::max(t, c));
  }

  // Stored before the anchor is computed, because T_MENU_s32FindLeftMenuAnchor reads it.
  g_menu.minMenuWidth = w;
  const S32 left = std::max<S32>(0, T_MENU_s32FindLeftMenuAnchor());
  if (kScreenWidth - left < static_cast<S32>(w) + 2) {
    // Cuts a menu that would pass the right edge. With x = 200 and width 900 the anchor is 49, so
    // the width becomes 748, and the stored width is corrected to match.
    w = static_cast<U32>(797 - left);
    g_menu.minMenuWidth = w;
  }
  return w;
}
