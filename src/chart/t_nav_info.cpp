// The chart-object information window: set-up, lines and their wrapping, the
// duplicate test, the fill, the AIS target's lines, keys, closing and the
// hidden state. The drawing is in t_nav_info_draw.cpp.
#include "chart/t_nav_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "chart/chart_hooks.h"
#include "chart/chart_types.h"
#include "chart/t_nav_info_state.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/u_chart_generic_tovrine.h"
#include "graphics/g_buffers.h"
#include "navdata/t_nav_wpt.h"
#include "nmea/ais/ais_exe.h"
#include "nmea/ais/t_nmea_ais.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "unit/t_info.h"

namespace t_nav_info {

// The line window and the in-house window. Both are changed under NavInfoGuard, which is taken
// again by nested calls on the same thread, so its lock must allow that.
NAV_INFO_LINE_WINDOW s_Info{};
NAV_INFO_TOVRINE_WINDOW s_TovrineInfo{};
U32 s_u32MaxLineWidth = NAV_INFO_LINE_WIDTH;
int s32MaxTovrineInfoLines = 8;
int s_PHOTO_POS_X = 0;
int s_PHOTO_POS_Y = 0;
int s_PHOTO_SIZE_X = 0;
int s_PHOTO_SIZE_Y = 0;
// Static pixel memory under the graph bitmap. Bitmap headers built over it must go back through
// release_shared_bitmap, never with their pixels.
U32 s_aSharedBitmapBuffer[NAV_INFO_SHARED_BUFFER_WORDS];
// Lets release_keys_and_layer run twice, for a hide and then a reset, while the keys are given
// back once.
BOOLEAN s_bKeysRegistered = FALSE;

}  // namespace t_nav_info

using namespace t_nav_info;

namespace {

// Every key but the cursor, and the cursor; the give-back mask.
constexpr U32 kKeysButCursor = 0x1FFEF;
constexpr U32 kKeysGiveBack = 0x1FFFE;
// The AIS target looked for around a point.
constexpr FLOAT kAisRangeNM = 10.0;
// A lake-chart object text's block.
constexpr U32 kLakeTextBytes = 88;
// 43 characters take 86 bytes, which leaves the last two bytes of the 88 for the zero unit.
constexpr U32 kLakeTextWideChars = 43;
// Room for one built line text or label.
constexpr U32 kTextBytes = 256;
// Pixels of indent a wrapped segment's budget starts at, per level.
constexpr U32 kIndentPixels = 20;

bool wide() { return T_NAV_INFO_bWideText() != FALSE; }

void good_click() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad_click() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// The byte length of a display text (a wide text's bytes before its zero
// unit).
U32 text_bytes(const char* s) { return s == nullptr ? 0 : U_WSTRING_u32w_strlen(s, FALSE); }

U32 text_width(const char* s) {
  if (s == nullptr) return 0;
  return G_STRING_u32GetWidth(T_NAV_INFO_pFont17(), reinterpret_cast<const BYTE*>(s));
}

// A heap block holding bytes [s, s + n) and a terminator (two zero bytes for
// wide text).
char* copy_segment(const char* s, U32 n) {
  // n counts bytes, not characters, so a wide text needs an even n to end on a whole unit.
  const U32 end = wide() ? 2 : 1;
  auto* block = static_cast<char*>(H_MEMORY_pvMalloc(n + end));
  if (n != 0) std::memcpy(block, s, n);
  std::memset(block + n, 0, end);
  return block;
}

// Takes the slot by reference and nulls it, so a later clearing pass cannot free the same block
// twice.
void release(const char*& block) {
  H_MEMORY_vFree(const_cast<char*>(block));
  block = nullptr;
}

// A bitmap whose header came from G_BUFFERS_pCreateBitmap over the shared
// pixel memory: only the header is given back.
void release_shared_bitmap(BITMAP*& pBitmap) {
  if (pBitmap == nullptr) return;
  // The pixels are not a heap block of the bitmap's own, so they are detached before the header is
  // freed.
  pBitmap->pBuffer = nullptr;
  G_BUFFERS_vFreeBitmap(pBitmap);
  pBitmap = nullptr;
}

// Display text from a narrow text (widened in the wide-text languages; a
// text that is wide already is kept).
void display_text(char* pOut, const char* pNarrow, U32 u32Bytes) {
  // The buffer must hold at least two bytes: the last two are overwritten with zeros, which ends a
  // narrow and a wide text alike.
  U_WSTRING_vAscii2Unicode(pOut, pNarrow, u32Bytes, FALSE);
  pOut[u32Bytes - 1] = '\0';
  pOut[u32Bytes - 2] = '\0';
}

// prefix + the phrase + suffix, as display text.
void make_label(char* pOut, const char* pcPrefix, const ARRAY_OF_STRING_PTRS& table, U32 nLang,
                const char* pcSuffix) {
  // The output must be a buffer of kTextBytes. It is zeroed first because each part is appended
  // after what is already there.
  std::memset(pOut, 0, kTextBytes);
  if (pcPrefix != nullptr) U_WSTRING_vAscii2UnicodeCat(pOut, pcPrefix, 0);
  U_WSTRING_vw_strncat(pOut, T_NAV_INFO_pcPhrase(table, nLang), 0, FALSE);
  if (pcSuffix != nullptr) U_WSTRING_vAscii2UnicodeCat(pOut, pcSuffix, 0);
}

U32 fetch_u32(FOURCHARID id, U32 fallback, bool* pbRead = nullptr) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  // A value counts only when the fetch succeeds and the entry is marked valid. pbRead lets a
  // caller tell a stored value from a fallback that happens to be equal.
  const bool ok = H_DATABASE_bFetchU32(id, &value, &valid, nullptr) != FALSE && valid != FALSE;
  if (pbRead != nullptr) *pbRead = ok;
  return ok ? value : fallback;
}

bool cursor_active() { return fetch_u32(FOURCC("ICAC"), FALSE) != FALSE; }

NAV_FORMAT_ENUM position_format() { return static_cast<NAV_FORMAT_ENUM>(fetch_u32(FOURCC("SIPF"), F_DD_MM_MMM)); }

// ---- Lines ----

// Empties every slot of the line window, giving back the blocks of the lines
// that own them.
void clear_lines() {
  // Walks all slots and not just nCount, so no pointer is left behind whatever the count says.
  // Only slots marked as malloced are freed; the others just lose their pointers.
  for (U32 i = 0; i < NAV_INFO_MAX_LINES; ++i) {
    if (s_Info.bMallocedLine[i] != FALSE) {
      if (s_Info.sLineLeft[i] != nullptr) release(s_Info.sLineLeft[i]);
      if (s_Info.sLine[i] != nullptr) release(s_Info.sLine[i]);
    }
    s_Info.sLineLeft[i] = nullptr;
    s_Info.sLine[i] = nullptr;
    s_Info.bMallocedLine[i] = FALSE;
    s_Info.nIndent[i] = 0;
  }
  s_Info.nCount = 0;
  s_Info.nTop = 0;
}

void release_line_window_pictures() {
  release_shared_bitmap(s_Info.pGraphBitmap);
  release_shared_bitmap(s_Info.pPhotoBitmap);
  // The photo name is a heap block of the window's own, unlike the bitmaps' pixels.
  if (s_Info.pPhotoName != nullptr) {
    H_MEMORY_vFree(s_Info.pPhotoName);
    s_Info.pPhotoName = nullptr;
  }
  s_Info.bGraphPresent = FALSE;
  s_Info.bHasBluePagesTable = FALSE;
  s_Info.bPhotoPresent = FALSE;
}

void clear_entries() {
  for (U32 i = 0; i < NAV_INFO_MAX_TOVRINE_ENTRIES; ++i) {
    if (s_TovrineInfo.sData[i] != nullptr) release(s_TovrineInfo.sData[i]);
    // Icons are borrowed pointers and are dropped without a free; only the text blocks belong to
    // the entries.
    s_TovrineInfo.pIcon[i] = nullptr;
    s_TovrineInfo.bPosition[i] = FALSE;
  }
  s_TovrineInfo.nCount = 0;
  s_TovrineInfo.nLines = 0;
  s_TovrineInfo.nTop = 0;
}

// The end of the next segment of a narrow text and where the one after it
// starts. A word fits while x + the width used so far + its width stays
// below the line width; a word that is the first of its segment and does not
// fit takes the row alone, cut to what fits.
void narrow_segment(const char* s, U32 x, U32 maxWidth, U32* pEnd, U32* pNext) {
  // With a 100-pixel line, x = 20, a 5-pixel space and words of 30 pixels, the first word ends at
  // 50 and the second at 85. The third would reach 120, so the segment ends before it.
  const FONT_DEF* font = T_NAV_INFO_pFont17();
  const U32 space = G_FONTS_u32GetWidth(font, ' ');
  U32 used = 0;
  U32 p = 0;
  bool placed = false;
  while (s[p] != '\0') {
    if (s[p] == ' ') {
      // Leading and repeated spaces use up width too, so they narrow the room for the next word.
      used += space;
      ++p;
      continue;
    }
    U32 q = p;
    U32 w = 0;
    while (s[q] != '\0' && s[q] != ' ') w += G_FONTS_u32GetWidth(font, static_cast<BYTE>(s[q++]));
    if (x + used + w < maxWidth) {
      used += w + space;
      p = q;
      // The space after a word stays in this segment, so the next one starts with a word and the
      // segments joined together give the original text. T_NAV_INFO_bLineExists relies on that.
      if (s[p] == ' ') ++p;
      placed = true;
      continue;
    }
    // The part of the word that does not fit is dropped: pNext goes past the whole word, not to
    // the cut.
    if (!placed) {
      // A word wider than the line: a row of its own, clipped.
      U32 r = p;
      U32 cut = used;
      while (r < q) {
        const U32 g = G_FONTS_u32GetWidth(font, static_cast<BYTE>(s[r]));
        if (x + cut + g >= maxWidth) break;
        cut += g;
        ++r;
      }
      // At least one character is kept, even when the indent leaves no room for it.
      if (r == p) ++r;
      *pEnd = r;
      *pNext = s[q] == ' ' ? q + 1 : q;
      return;
    }
    break;
  }
  *pEnd = p;
  *pNext = p;
}

// The same for a wide text: characters are placed one by one while they fit.
void wide_segment(const char* s, U32 length, U32 x, U32 maxWidth, U32* pEnd, U32* pNext) {
  const FONT_DEF* font = T_NAV_INFO_pFont17();
  U32 used = 0;
  U32 p = 0;
  // A lone last byte is not a whole two-byte unit and is not placed.
  while (p + 1 < length) {
    const char unit[4] = {s[p], s[p + 1], '\0', '\0'};
    const U32 w = G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(unit));
    // The first unit is placed whatever its width; otherwise the caller would get no progress and
    // would stop wrapping.
    if (x + used + w >= maxWidth && p != 0) break;
    used += w;
    p += 2;
  }
  *pEnd = p;
  *pNext = p;
}

// "  ", the label of the wrapped lines of a labelled text: a 4-byte block
// ending in two zero bytes (6 bytes of wide text in the wide languages).
const char* wrap_label() {
  // Each call returns a block of its own because clear_lines frees the label of every malloced
  // row; one static text could not be shared between rows.
  if (wide()) {
    static const char kWide[6] = {'\0', ' ', '\0', ' ', '\0', '\0'};
    auto* block = static_cast<char*>(H_MEMORY_pvMalloc(sizeof kWide));
    std::memcpy(block, kWide, sizeof kWide);
    return block;
  }
  auto* block = static_cast<char*>(H_MEMORY_pvMalloc(4));
  std::memcpy(block, "  \0\0", 4);
  return block;
}

// Stores copies of both texts, as one row when they fit and as several when they do not. FALSE
// means that the window is inactive or that there was no free slot at the start. The caller must
// hold the guard.
BOOLEAN add_line(const char* sLineLeft, const char* sLine, S32 nIndent) {
  if (s_Info.bActive == FALSE || s_Info.nCount >= NAV_INFO_MAX_LINES) return FALSE;
  const U32 indent = nIndent < 0 ? 0u : static_cast<U32>(nIndent);
  U32 i = s_Info.nCount;
  U32 labelWidth = 0;
  s_Info.sLineLeft[i] = nullptr;
  if (sLineLeft != nullptr) {
    s_Info.sLineLeft[i] = T_NAV_INFO_pCopyLineText(sLineLeft);
    // Measured on the stored copy, so a label that was cut counts with its cut width.
    labelWidth = text_width(s_Info.sLineLeft[i]);
  }
  // Exactly the line width still fits here, while the wrapping below needs each segment to stay
  // under it. A null text has width 0 and is stored as null.
  if (labelWidth + text_width(sLine) <= s_u32MaxLineWidth) {
    s_Info.sLine[i] = T_NAV_INFO_pCopyLineText(sLine);
    s_Info.bMallocedLine[i] = TRUE;
    s_Info.nIndent[i] = indent;
    ++s_Info.nCount;
    return TRUE;
  }
  // Wrapped: a label keeps a line of its own.
  const bool labelled = sLineLeft != nullptr;
  if (labelled) {
    // The label's row has no text, which also ends a run of matching rows in
    // T_NAV_INFO_bLineExists.
    s_Info.sLine[i] = nullptr;
    s_Info.bMallocedLine[i] = TRUE;
    s_Info.nIndent[i] = indent;
    ++s_Info.nCount;
  }
  const bool isWide = wide();
  U32 level = indent;
  U32 length = text_bytes(sLine);
  const char* rest = sLine;
  // When the slots run out, the rest of the text is dropped and the result is still TRUE, because
  // part of the line was stored.
  while (length != 0 && s_Info.nCount < NAV_INFO_MAX_LINES) {
    U32 end = 0;
    U32 next = 0;
    if (isWide) {
      wide_segment(rest, length, level * kIndentPixels, s_u32MaxLineWidth, &end, &next);
    } else {
      narrow_segment(rest, level * kIndentPixels, s_u32MaxLineWidth, &end, &next);
    }
    if (next == 0) break;  // nothing placed (cannot happen with a non-empty rest)
    i = s_Info.nCount;
    s_Info.sLine[i] = copy_segment(rest, end);
    s_Info.sLineLeft[i] = labelled ? wrap_label() : nullptr;
    s_Info.bMallocedLine[i] = TRUE;
    s_Info.nIndent[i] = level;
    ++s_Info.nCount;
    // The level rises once only: a text at indent 0 gives rows at levels 0, 1, 1, whose width
    // budgets start at 0, 20 and 20 pixels.
    if (level == indent) ++level;
    rest += next;
    // Stops at zero, since an unsigned length would wrap round and keep the loop going.
    length = length > next ? length - next : 0;
  }
  return TRUE;
}

// ---- The fill ----

// A lake-chart object text as an 88-byte block: at most 87 bytes and a zero;
// in the wide-text languages at most 43 characters widened and a zero unit.
char* lake_text(const char* pcText) {
  auto* block = static_cast<char*>(H_MEMORY_pvMalloc(kLakeTextBytes));
  // The zero fill supplies the terminator: strncpy writes at most 87 bytes, and the wide loop
  // below at most 86.
  std::memset(block, 0, kLakeTextBytes);
  if (!wide()) {
    std::strncpy(block, pcText, kLakeTextBytes - 1);
    return block;
  }
  const U32 n = static_cast<U32>(strnlen(pcText, kLakeTextWideChars));
  // The character goes into the second byte of its unit, so wide text here has the high byte
  // first, as in wrap_label.
  for (U32 k = 0; k < n; ++k) block[2 * k + 1] = pcText[k];
  return block;
}

// Adds latitude, then longitude, in the language and format kept at set-up. A refused latitude
// stops it, so longitude is not added without it.
bool add_position_lines(const POSITION* ppos, const char* pcPrefix) {
  char label[kTextBytes];
  char value[U_NAV_POSITION_TEXT_BYTES];
  const U32 lang = s_Info.nLang;
  U_NAV_vFormatPosition(D_POSITION_LAT, ppos->lat, value, s_Info.ePosFormat, lang, IPS_SPACE);
  make_label(label, pcPrefix, Latitude, lang, ": ");
  if (T_NAV_INFO_bAddChartInfoLine(label, value, FALSE, 0) == FALSE) return false;
  U_NAV_vFormatPosition(D_POSITION_LON, ppos->lon, value, s_Info.ePosFormat, lang, IPS_SPACE);
  make_label(label, pcPrefix, Longitude, lang, ": ");
  return T_NAV_INFO_bAddChartInfoLine(label, value, FALSE, 0) != FALSE;
}

void fill_waypoint(U32 u32Index, const POSITION* ppos) {
  // Held to the end of the function, because w points into the waypoint data and is read between
  // the added lines. The line window's lock is taken inside this one.
  MutexGuard navData(RES_NAV_DATA);
  const WAYPOINT* w = T_NAV_pGetWaypoint(u32Index);
  if (w == nullptr) return;
  const U32 lang = s_Info.nLang;
  char label[kTextBytes];
  char text[kTextBytes];
  make_label(label, nullptr, Waypoint, lang, ": ");
  if (T_NAV_INFO_bAddChartInfoLine(label, w->sName, FALSE, 0) == FALSE) return;
  if (!add_position_lines(ppos, nullptr)) return;
  const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
  char depth[kTextBytes] = {};
  // The stored depth is in hundredths: 1234 is formatted from 12.34.
  T_INFO_vFormatDepth(w->u16Depth * 0.01, unit, depth, FALSE);
  std::memset(text, 0, sizeof text);
  // The depth is appended as display text and the unit as narrow text to be widened, hence the two
  // different calls.
  U_WSTRING_vw_strncat(text, depth, 0, FALSE);
  U_WSTRING_vAscii2UnicodeCat(text, " ", 0);
  U_WSTRING_vAscii2UnicodeCat(text, H_DATABASE_pcUnitsString(unit, lang), 0);
  make_label(label, nullptr, Depth, lang, ": ");
  if (T_NAV_INFO_bAddChartInfoLine(label, text, FALSE, 1) == FALSE) return;
  char time[kTextBytes] = {};
  char date[kTextBytes] = {};
  T_INFO_vFormatTime(static_cast<time_t>(w->u32DateTime), TRUE, TRUE, time, date, nullptr);
  make_label(label, nullptr, Time, lang, ": ");
  if (T_NAV_INFO_bAddChartInfoLine(label, time, FALSE, 1) == FALSE) return;
  make_label(label, nullptr, Date, lang, ": ");
  T_NAV_INFO_bAddChartInfoLine(label, date, FALSE, 1);
}

// The lake-chart object texts at the point; false when a line was refused.
bool fill_lake_texts(const POINT* pptMM) {
  bool read = false;
  const U32 source = fetch_u32(FOURCC("SCSL"), CHART_SELECT_AUTO, &read);
  // Another chosen source means no lake texts, which is not a refusal, so the fill goes on. A
  // setting that cannot be read counts as automatic.
  if (read && source != CHART_SELECT_AUTO) return true;
  S32 offsetX = 0;
  S32 offsetY = 0;
  BOOLEAN vx = FALSE;
  BOOLEAN vy = FALSE;
  // Both offsets are used or neither; one alone would move the point along a single axis.
  if (H_DATABASE_bFetchS32(FOURCC("SCON"), &offsetX, &vx, nullptr) == FALSE || vx == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("SCOT"), &offsetY, &vy, nullptr) == FALSE || vy == FALSE) {
    offsetX = 0;
    offsetY = 0;
  }
  // The offset is added in the metric system, so this must come before the conversion to degrees.
  const POINT pt{pptMM->x + offsetX, pptMM->y + offsetY};
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  if (U_CHART_GENERIC_bEnumChartInfoBegin(pos.lat, pos.lon) == FALSE) return true;
  bool accepted = true;
  for (const char* text = U_CHART_GENERIC_pcEnumChartInfoNext(); text != nullptr;
       text = U_CHART_GENERIC_pcEnumChartInfoNext()) {
    // The lock is taken for each line and not for the whole enumeration, so other users of the
    // window can get in between.
    NavInfoGuard guard;
    // The block from lake_text is handed over and is freed there whether or not the line is
    // accepted, so nothing is left to free here.
    if (T_NAV_INFO_bAddChartInfoLine(nullptr, lake_text(text), TRUE, 0) == FALSE) {
      // Leaves by break and not by return, because the enumeration that was begun has to be ended
      // below.
      accepted = false;
      break;
    }
  }
  U_CHART_GENERIC_pcEnumChartInfoEnd();
  return accepted;
}

// The line window's part of the fill; false when the fill ends at once.
bool fill_lines(const POINT* pptMM, const POSITION* ppos) {
  {
    NavInfoGuard guard;
    // TRUE although nothing was filled: T_NAV_INFO_vFill must still go on to the in-house window,
    // which is open while this one is inactive.
    if (s_Info.bActive == FALSE) return true;
  }
  const bool cursor = cursor_active();
  // 0xFFFF stands for no waypoint, and it is also the fallback when the entry cannot be read.
  const U32 waypoint = fetch_u32(FOURCC("ICWP"), 0xFFFF);
  if (cursor && waypoint != 0xFFFF) {
    fill_waypoint(waypoint, ppos);
  } else {
    {
      // Held over both lines, so latitude and longitude stay next to each other in the list.
      NavInfoGuard guard;
      if (!add_position_lines(ppos, nullptr)) return false;
    }
    if (!fill_lake_texts(pptMM)) return false;
  }
  if (cursor) {
    POINT pt{};
    nv_DegrToMeter(ppos, &pt);
    // target points into the AIS data, so this lock has to last until T_NAV_INFO_vFillVessel has
    // read it. The window's lock is taken inside it; keep that order elsewhere.
    MutexGuard ais(RES_AIS_DATA);
    ais_DeviceInfo* target = nullptr;
    if (T_NAV_bFindNearbyAisTarget(&pt, kAisRangeNM, &target) != FALSE) T_NAV_INFO_vFillVessel(target);
  }
  if (U_CHART_GENERIC_bIsChartVendor() != FALSE) T_NAV_INFO_vAddChartInfo(*pptMM);
  NavInfoGuard guard;
  // Cleared last, once every source has added its lines.
  s_Info.bRetrievingData = FALSE;
  return true;
}

// ---- The in-house window's entries ----

// The boat symbol of the in-house window.
ICON s_BoatIcon{};

void build_boat_icon() {
  // Entries keep a pointer to this icon, so it has to be static and not a local of the fill.
  s_BoatIcon.pBitmap = boat_icon_0_medium.data;
  s_BoatIcon.pMask = nullptr;
  s_BoatIcon.nWidth = boat_icon_0_medium.s32Width;
  s_BoatIcon.nHeight = boat_icon_0_medium.s32Height;
  s_BoatIcon.eCompression = ICON_PNG_IMAGE32;
}

}  // namespace

void T_NAV_INFO_vAddTovrinePosition(const ICON* pIcon, double lat, double lon) {
  NavInfoGuard guard;
  // A full table drops the entry silently, as the text variant does.
  if (s_TovrineInfo.bActive == FALSE || s_TovrineInfo.nCount >= NAV_INFO_MAX_TOVRINE_ENTRIES) return;
  const U32 i = s_TovrineInfo.nCount++;
  // Tells the two kinds of entry apart: a position entry has no text, and a text entry leaves
  // pPosition as it was.
  s_TovrineInfo.bPosition[i] = TRUE;
  s_TovrineInfo.pPosition[i] = POSITION{lat, lon};
  s_TovrineInfo.pIcon[i] = pIcon;
  s_TovrineInfo.sData[i] = nullptr;
}

void T_NAV_INFO_vAddTovrineText(const char* pcText, U32 u32Length) {
  // An absent or empty text makes no entry, so the fill can pass on every field of an item without
  // testing it.
  if (pcText == nullptr || u32Length == 0) return;
  NavInfoGuard guard;
  if (s_TovrineInfo.bActive == FALSE || s_TovrineInfo.nCount >= NAV_INFO_MAX_TOVRINE_ENTRIES) return;
  // The text comes with a length and needs no terminator. Two zero bytes are added so that the
  // copy ends properly as narrow or wide text.
  auto* block = static_cast<char*>(H_MEMORY_pvMalloc(u32Length + 2));
  std::memcpy(block, pcText, u32Length);
  block[u32Length] = '\0';
  block[u32Length + 1] = '\0';
  const U32 i = s_TovrineInfo.nCount++;
  s_TovrineInfo.bPosition[i] = FALSE;
  s_TovrineInfo.sData[i] = block;
  s_TovrineInfo.pIcon[i] = nullptr;
}

namespace {

void add_text_entry(const char* pcText, U32 u32Length) { T_NAV_INFO_vAddTovrineText(pcText, u32Length); }

void add_position_entry(const ICON* pIcon, double lat, double lon) { T_NAV_INFO_vAddTovrinePosition(pIcon, lat, lon); }

void add_text_entry(const TOVRINEINFO& info) {
  // The length is forced into the array's range: a negative one becomes 0, which adds no entry,
  // and one too large becomes the array's size.
  const int n = std::clamp(info.s32InfoLength, 0, static_cast<int>(sizeof info.cTemp));
  add_text_entry(info.cTemp, static_cast<U32>(n));
}

// Adds the position asked about first, then for each chart item its position followed by its
// texts, so an item's texts belong to the position entry before them. The chart calls run without
// the window's lock, and each add takes it for itself.
void fill_entries(const POSITION* ppos) {
  build_boat_icon();
  // The first entry shows the cursor's symbol when the cursor is active and the boat's otherwise.
  add_position_entry(cursor_active() ? &WhiteCursor_icon : &s_BoatIcon, ppos->lat, ppos->lon);
  if (U_CHART_GENERIC_bTovrineInfo(ppos->lat, ppos->lon) != FALSE) {
    const U32 total = U_CHART_GENERIC_u32GetTotalTovrineItem();
    for (U32 i = 0; i < total; ++i) {
      U32 attributes = 0;
      double lat = 0.0;
      double lon = 0.0;
      const ICON* icon = U_CHART_GENERIC_pGetTovrineInfo(i, &attributes, &lat, &lon);
      add_position_entry(icon, lat, lon);
      U32 length = 0;
      const char* text = U_CHART_GENERIC_pcTovrineInfoFeatureType(i, &length);
      add_text_entry(text, length);
      text = U_CHART_GENERIC_pcTovrineInfoName(i, &length);
      add_text_entry(text, length);
      text = U_CHART_GENERIC_pcTovrineInfoDescription(i, &length);
      add_text_entry(text, length);
      for (U32 a = 0; a < attributes; ++a) {
        text = U_CHART_GENERIC_pcTovrineInfoAttrib(i, a, &length);
        add_text_entry(text, length);
      }
      text = U_CHART_GENERIC_pcTovrineInfoCredit(i, &length);
      add_text_entry(text, length);
      TOVRINEINFO now{};
      TOVRINEINFO list[8]{};
      U32 n = 0;
      if (U_CHART_GENERIC_bTovrineInfoTide(i, &now, list, &n) != FALSE) {
        add_text_entry(now);
        // list has room for 8, so a larger count is cut to that.
        for (U32 k = 0; k < std::min<U32>(n, 8); ++k) add_text_entry(list[k]);
      }
      TOVRINEINFO slack{};
      // The count is reset, as the tide call before may have left its own value in it.
      n = 0;
      if (U_CHART_GENERIC_bTovrineInfoCurrent(i, &now, &slack, list, &n) != FALSE) {
        add_text_entry(now);
        add_text_entry(slack);
        for (U32 k = 0; k < std::min<U32>(n, 8); ++k) add_text_entry(list[k]);
      }
    }
  }
  BOOLEAN tide = FALSE;
  const BOOLEAN station = U_CHART_GENERIC_bTovrineInfoFindTideStation(&tide);
  NavInfoGuard guard;
  // Tested again because the lock was not held during the chart queries and the window may have
  // been closed meanwhile. A bitmap made after that would belong to an inactive window.
  if (s_TovrineInfo.bActive == FALSE) return;
  if (station != FALSE) {
    s_TovrineInfo.bGraphIsTideStation = tide;
    s_TovrineInfo.nGraphDate = static_cast<S32>(fetch_u32(FOURCC("IDTM"), 0));
    // The old header goes first; the new one is then laid over the same shared pixels.
    release_shared_bitmap(s_TovrineInfo.pGraphBitmap);
    s_TovrineInfo.pGraphBitmap =
        G_BUFFERS_pCreateBitmap(NAV_INFO_GRAPH_WIDTH, NAV_INFO_GRAPH_HEIGHT, nullptr, s_aSharedBitmapBuffer);
    // The station and the date must be set before this, since the draw decides whether there is a
    // graph to show.
    s_TovrineInfo.bGraphPresent = T_NAV_INFO_bDrawTovrineGraph();
  } else {
    s_TovrineInfo.bGraphPresent = FALSE;
  }
  s_TovrineInfo.bRetrievingData = FALSE;
}

// ---- Set-up ----

void place_photo() {
  const U32 x = T_INFO_u32XOrigin();
  // True from x = 159 on, when fewer than about 641 columns are left. With x = 200 the photo is
  // 600 by 450 at (200, 15). With x = 100 it stays 640 by 480 and is centred in the free width, at
  // 100 + 30 = 130.
  if (2400u - 3u * x < 1924u) {
    s_PHOTO_SIZE_X = static_cast<int>(800u - x);
    s_PHOTO_SIZE_Y = s_PHOTO_SIZE_X * 3 / 4;
    s_PHOTO_POS_X = static_cast<int>(x);
    s_PHOTO_POS_Y = (480 - s_PHOTO_SIZE_Y) / 2;
  } else {
    s_PHOTO_SIZE_X = 640;
    s_PHOTO_SIZE_Y = 480;
    s_PHOTO_POS_X = static_cast<int>(x + (160u - x) / 2u);
    s_PHOTO_POS_Y = 0;
  }
}

// Whether an AIS target lies near the cursor, for the in-house set-up.
bool ais_target_near_cursor() {
  // Without AIS there is no search, and the set-up takes the in-house window.
  if (CHART_hooks().T_NAV_bIsAISAvailable() == FALSE) return false;
  float lat = 0.0f;
  float lon = 0.0f;
  H_DATABASE_bFetchFloat(FOURCC("ICTD"), &lat, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FOURCC("ICND"), &lon, nullptr, nullptr);
  const POSITION pos{lat, lon};
  POINT pt{};
  nv_DegrToMeter(&pos, &pt);
  // Only the fact that a target was found leaves this function; the pointer would not be protected
  // once the lock is gone.
  MutexGuard ais(RES_AIS_DATA);
  ais_DeviceInfo* target = nullptr;
  return T_NAV_bFindNearbyAisTarget(&pt, kAisRangeNM, &target) != FALSE;
}

// The caller holds the guard. Old lines and pictures are released before the state is set, so
// reopening the window does not leak them.
void open_line_window(BOOLEAN bIsPhoto) {
  clear_lines();
  release_line_window_pictures();
  s_Info.bActive = TRUE;
  // The remainder keeps the index inside the phrase tables. The language is fixed here for the
  // whole fill, so the lines do not mix languages if the setting changes.
  s_Info.nLang = nCurrentLanguage() % LANGUAGE_COUNT;
  s_Info.ePosFormat = position_format();
  s_Info.bGraphPresent = FALSE;
  s_Info.bPhotoActive = bIsPhoto;
  s_Info.bPhotoPresent = FALSE;
  s_Info.psTitle = &Chart_Info;
  // Stays set until the fill has added its last line.
  s_Info.bRetrievingData = TRUE;
  place_photo();
}

void open_tovrine_window() {
  // A hidden line window ends here: the new window starts afresh.
  clear_lines();
  release_line_window_pictures();
  // An inactive line window makes fill_lines return at once, so only the in-house part of the fill
  // runs.
  s_Info.bActive = FALSE;
  clear_entries();
  release_shared_bitmap(s_TovrineInfo.pGraphBitmap);
  s_TovrineInfo.nTop = 0;
  s_TovrineInfo.bActive = TRUE;
  s_TovrineInfo.nLang = nCurrentLanguage() % LANGUAGE_COUNT;
  s_TovrineInfo.ePosFormat = position_format();
  s_TovrineInfo.bRetrievingData = TRUE;
  s_TovrineInfo.bGraphPresent = FALSE;
}

void register_keys_and_layer() {
  // The cursor is registered apart from the other keys because it needs other flags and the
  // four-way cursor mode.
  U_KEYBOARD_bRegisterKeys(M_NAV, kKeysButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_NAV, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  U_VIEW_bRegisterLayer(T_NAV_INFO_vRender, NAV_INFO_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  s_bKeysRegistered = TRUE;
}

void release_keys_and_layer() {
  // After a hide the keys have already been given back, and a second call must not take them from
  // another owner.
  if (s_bKeysRegistered != FALSE) {
    U_KEYBOARD_bUnregisterKeys(M_NAV, kKeysGiveBack);
    s_bKeysRegistered = FALSE;
  }
  U_VIEW_bUnRegisterLayer(NAV_INFO_LAYER);
}

// ---- Keys ----

// A day step of the shown graph; false without a graph.
template <typename Window>
bool step_graph(Window& w, S32 s32Seconds, BOOLEAN (*draw)(), const MSG_KEY_CHANGE* pMsg) {
  // With no graph on show the key has nothing to step, and the caller answers with the bad click.
  if (w.bGraphPresent == FALSE) return false;
  // Only the first event of a held key clicks; the repeats still step but stay silent.
  if (pMsg->count == 1) good_click();
  w.bRetrievingData = TRUE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // The date is in seconds, so the 86400 passed by the cursor keys is one day. It must change
  // before the draw, which works from it.
  w.nGraphDate += s32Seconds;
  // A failed draw takes the graph away, so the next step to either side is refused.
  w.bGraphPresent = draw();
  w.bRetrievingData = FALSE;
  return true;
}

template <typename Window>
void cursor_key(Window& w, const MSG_KEY_CHANGE* pMsg, bool bCanGoDown, BOOLEAN (*draw)()) {
  // Scrolls by rows with north and south and by days with east and west. The caller works out
  // bCanGoDown because the two windows count their rows differently.
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      // Tested before the decrement, which keeps the top row from falling below 0.
      if (w.nTop > 0) {
        --w.nTop;
        if (pMsg->count == 1) good_click();
      } else {
        bad_click();
      }
      break;
    case CURSOR_SOUTH:
      if (bCanGoDown) {
        ++w.nTop;
        if (pMsg->count == 1) good_click();
      } else {
        bad_click();
      }
      break;
    case CURSOR_EAST:
      if (!step_graph(w, 86400, draw, pMsg)) bad_click();
      break;
    case CURSOR_WEST:
      if (!step_graph(w, -86400, draw, pMsg)) bad_click();
      break;
    default:
      bad_click();
      break;
  }
}

}  // namespace

// ---- Shared helpers ----

BOOLEAN T_NAV_INFO_bWideText() { return U_WSTRING_bIsUnicodeLanguage(); }

const FONT_DEF* T_NAV_INFO_pFont17() {
  // Wrapping measures with this font, so the rows fit only if they are drawn with the same one.
  return T_NAV_INFO_bWideText() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
}

const FONT_DEF* T_NAV_INFO_pFont14() {
  return T_NAV_INFO_bWideText() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_size14_font_def_ptr;
}

char* T_NAV_INFO_pCopyLineText(const char* sText) {
  if (sText == nullptr) return nullptr;
  auto* block = static_cast<char*>(H_MEMORY_pvMalloc(NAV_INFO_LINE_BLOCK_BYTES));
  std::memset(block, 0, NAV_INFO_LINE_BLOCK_BYTES);
  // Longer text is cut at the block's limit, and the two zero bytes below end it whether it is
  // narrow or wide. The caller owns the block.
  U_WSTRING_vw_strncpy(block, sText, 88, FALSE);
  block[NAV_INFO_LINE_TEXT_BYTES] = '\0';
  block[NAV_INFO_LINE_TEXT_BYTES + 1] = '\0';
  return block;
}

const char* T_NAV_INFO_pcPhrase(const ARRAY_OF_STRING_PTRS& table, U32 nLang) {
  const char* text = table[nLang % LANGUAGE_COUNT];
  // A phrase with no translation falls back to English, so callers need no null test as long as
  // the English entry exists.
  return text != nullptr ? text : table[LANGUAGE_ENGLISH];
}

// ---- The window ----

void T_NAV_INFO_vSetup(BOOLEAN bIsPhoto, BOOLEAN /*bIsChart*/) {
  // On an in-house chart an AIS target near the cursor still opens the line window, the one that
  // can show its details. The search runs before the guard is taken: it locks the AIS data, and
  // the fill takes that lock before the window's, so the reverse order here could deadlock.
  if (U_CHART_GENERIC_bIsChartTovrine() != FALSE && !ais_target_near_cursor()) {
    NavInfoGuard guard;
    open_tovrine_window();
    register_keys_and_layer();
    return;
  }
  NavInfoGuard guard;
  open_line_window(bIsPhoto);
  register_keys_and_layer();
}

void T_NAV_INFO_vFill(const POINT* pptMM, const POSITION* ppos) {
  if (pptMM == nullptr || ppos == nullptr) return;
  // The line window goes first. A refused line ends the whole fill, while an inactive line window
  // does not.
  if (!fill_lines(pptMM, ppos)) return;
  if (U_CHART_GENERIC_bIsChartTovrine() == FALSE) return;
  {
    NavInfoGuard guard;
    if (s_TovrineInfo.bActive == FALSE) return;
  }
  fill_entries(ppos);
}

BOOLEAN T_NAV_INFO_bAddChartInfoLine(const char* sLineLeft, const char* sLine, BOOLEAN bMalloced, S32 nIndent) {
  NavInfoGuard guard;
  const BOOLEAN added = add_line(sLineLeft, sLine, nIndent);
  if (bMalloced != FALSE) {
    // With bMalloced set, the block handed over is the label if there is one and the text
    // otherwise. It is freed even when the line was refused, so the caller must not use it again;
    // add_line has kept its own copy.
    const char* handed = sLineLeft != nullptr ? sLineLeft : sLine;
    H_MEMORY_vFree(const_cast<char*>(handed));
  }
  return added;
}

// Finds a text even when it was wrapped: from each unindented row it matches the following rows
// one after another against what is left of the text. "ROCK AWASH" stored as "ROCK " and "AWASH"
// uses up 5 bytes, then 5, and is found.
BOOLEAN T_NAV_INFO_bLineExists(const char* sLine, S32 /*nIndent*/) {
  if (sLine == nullptr) return FALSE;
  NavInfoGuard guard;
  if (s_Info.bActive == FALSE || s_Info.nCount == 0) return FALSE;
  const U32 count = std::min(s_Info.nCount, NAV_INFO_MAX_LINES);
  for (U32 i = 0; i < count; ++i) {
    // Continuation rows are indented, so a match cannot begin in the middle of a wrapped text.
    if (s_Info.nIndent[i] != 0 || s_Info.sLine[i] == nullptr) continue;
    const char* rest = sLine;
    U32 restBytes = text_bytes(rest);
    for (U32 j = i; j < count && s_Info.sLine[j] != nullptr; ++j) {
      const U32 n = text_bytes(s_Info.sLine[j]);
      // A row longer than the rest is a mismatch, and testing that first keeps memcmp inside the
      // text.
      if (n > restBytes || std::memcmp(s_Info.sLine[j], rest, n) != 0) break;
      rest += n;
      restBytes -= n;
      if (restBytes == 0) return TRUE;
    }
  }
  return FALSE;
}

// Adds one line for each field in a fixed order and stops at the first refusal, since a full
// window would refuse the rest too. The caller must hold RES_AIS_DATA, because the record is read
// throughout.
void T_NAV_INFO_vFillVessel(ais_DeviceInfo* pAisInfo) {
  if (pAisInfo == nullptr) return;
  NavInfoGuard guard;
  if (s_Info.bActive == FALSE) return;
  s_Info.psTitle = &NI_Target_Information;
  const aisTargetINFO& a = pAisInfo->aisInfo;
  const U32 lang = s_Info.nLang;
  // Each field has its own validity flag; one that is not valid is shown as "---" and not with a
  // stale number.
  const auto valid = [&](int flag) { return a.validityFlag[flag] != FALSE; };
  char label[kTextBytes];
  char text[kTextBytes];
  char narrow[kTextBytes];
  const auto line = [&](const char* pLabel, const char* pText) {
    return T_NAV_INFO_bAddChartInfoLine(pLabel, pText, FALSE, 0) != FALSE;
  };
  // A labelled line whose narrow value is shown when its flag is valid.
  const auto value_line = [&](const ARRAY_OF_STRING_PTRS& table, bool bValid, const char* pcNarrow) {
    make_label(label, nullptr, table, lang, ": ");
    display_text(text, bValid ? pcNarrow : "---", sizeof text);
    return line(label, text);
  };
  const auto phrase_line = [&](const ARRAY_OF_STRING_PTRS& table, bool bValid, const ARRAY_OF_STRING_PTRS& value) {
    make_label(label, nullptr, table, lang, ": ");
    // The phrase may already be wide and is then kept as it is, while the "---" is widened where
    // needed.
    display_text(text, bValid ? T_NAV_INFO_pcPhrase(value, lang) : "---", sizeof text);
    return line(label, text);
  };

  make_label(text, nullptr, NI_Target_Information, lang, ": ");
  if (!line(nullptr, text)) return;
  // The precision bounds the read, so the name field needs no terminator.
  std::snprintf(narrow, sizeof narrow, "%.*s", AIS_NAME_BYTES, reinterpret_cast<const char*>(a.Name));
  // A name that is valid but empty is shown as "---" too.
  if (!value_line(NI_Name, valid(NAME_FLAG_INDEX) && narrow[0] != '\0', narrow)) return;
  char shipType[kTextBytes] = {};
  if (valid(SHIPTYPE_FLAG_INDEX)) T_NMEA_vGetShipTypeStr(a.ShipType, lang, shipType);
  if (!value_line(NI_Ship_Type, valid(SHIPTYPE_FLAG_INDEX), shipType)) return;
  const bool dimensions = valid(SHIPDIM_FLAG_INDEX);
  // Without valid dimensions the "---" is part of the heading and the four rows below are left
  // out.
  make_label(text, nullptr, NI_Ship_Dimension, lang, dimensions ? ": " : ": ---");
  if (!line(nullptr, text)) return;
  if (dimensions) {
    const struct {
      const ARRAY_OF_STRING_PTRS* table;
      UINT value;
    } kDims[] = {{&NI_Bow, a.ShipDimension.DimBow_A},
                 {&NI_Stern, a.ShipDimension.DimStern_B},
                 {&NI_Port, a.ShipDimension.DimPort_C},
                 {&NI_Starboard, a.ShipDimension.DimStarboard_D}};
    for (const auto& d : kDims) {
      // The leading space sets the four measures off under their heading, while their indent level
      // stays 0.
      make_label(label, " ", *d.table, lang, nullptr);
      std::snprintf(narrow, sizeof narrow, "%d", static_cast<int>(d.value));
      display_text(text, narrow, sizeof text);
      if (!line(label, text)) return;
    }
  }
  std::snprintf(narrow, sizeof narrow, "%f", a.Sog);
  if (!value_line(NI_Speed, valid(SOG_FLAG_INDEX), narrow)) return;
  std::snprintf(narrow, sizeof narrow, "%f", a.Cog);
  if (!value_line(NI_Course, valid(COG_FLAG_INDEX), narrow)) return;
  make_label(text, nullptr, NI_Position, lang, ": ");
  if (!line(nullptr, text)) return;
  const POSITION where{a.Latitude, a.Longitude};
  if (!add_position_lines(&where, " ")) return;
  std::snprintf(narrow, sizeof narrow, "%ld", static_cast<long>(a.MMSI));
  if (!value_line(NI_MMSI, true, narrow)) return;
  if (!phrase_line(NI_Position_Accuracy, valid(POSACC_FLAG_INDEX),
                   a.PosAccuracy == LOWER_TEN_METERS ? NI_Lower_Ten_Meters : NI_Greater_Ten_Meters)) {
    return;
  }
  std::snprintf(narrow, sizeof narrow, "%6.2f%c%s", a.Rot.Value, NAV_DEGREE_MARK, a.Rot.Right ? " Right" : " Left");
  if (!value_line(NI_Rotation, valid(ROT_FLAG_INDEX), narrow)) return;
  std::snprintf(narrow, sizeof narrow, "%d", static_cast<int>(a.TrueHeading));
  if (!value_line(NI_Heading_True, valid(TRUEHEAD_FLAG_INDEX), narrow)) return;
  static const ARRAY_OF_STRING_PTRS* const kNavStatus[8] = {
      &NI_Underway_Using_Engine, &NI_At_Anchor, &NI_Not_Under_Command, &NI_Restricted_Man,
      &NI_Constrained_By_Draught, &NI_Moored,   &NI_Aground,           &NI_Engaged_In_Fishing};
  const int status = static_cast<int>(a.NavStatus);
  make_label(label, nullptr, NI_Navigation_Status, lang, ": ");
  // The status indexes an eight-entry table, so a value outside 0 to 7 is shown as "---" even when
  // its flag is valid. The table's order must follow the status numbers.
  if (valid(NAVSTATUS_FLAG_INDEX) && status >= 0 && status < 8) {
    display_text(text, T_NAV_INFO_pcPhrase(*kNavStatus[status], lang), sizeof text);
  } else {
    display_text(text, "---", sizeof text);
  }
  if (!line(label, text)) return;
  std::snprintf(narrow, sizeof narrow, "%f", a.TCPA);
  if (!value_line(NI_TCPA, true, narrow)) return;
  std::snprintf(narrow, sizeof narrow, "%ld", static_cast<long>(a.IMO));
  if (!value_line(NI_IMO, valid(IMO_FLAG_INDEX), narrow)) return;
  const char* country = GetRegInfoFromMMSI(a.MMSI);
  if (!value_line(NI_Registration, true, country != nullptr ? country : "")) return;
  std::snprintf(narrow, sizeof narrow, "%.*s", AIS_CALLSIGN_BYTES, reinterpret_cast<const char*>(a.CallSign));
  if (!value_line(NI_Call_Sign, valid(CALLSIGN_FLAG_INDEX), narrow)) return;
  std::snprintf(narrow, sizeof narrow, "%.*s", AIS_DESTINATION_BYTES, reinterpret_cast<const char*>(a.Destination));
  if (!value_line(NI_Destination, valid(DEST_FLAG_INDEX), narrow)) return;
  std::snprintf(narrow, sizeof narrow, "%f", a.Draught);
  if (!value_line(NI_Draught, valid(DRAUGHT_FLAG_INDEX), narrow)) return;
  std::snprintf(narrow, sizeof narrow, "%d", static_cast<int>(a.LastMsg));
  if (!value_line(NI_Last_Message, valid(LASTMSG_FLAG_INDEX), narrow)) return;
  // Takes the minute from the receive time and the second from the target's own stamp: 1000 is cut
  // to 960, and a stamp of 25 gives 985.
  const S64 stamp = S64{pAisInfo->ReceiveLastTime} - S64{pAisInfo->ReceiveLastTime} % 60 + a.TimeStamp_UTCsec;
  char time[kTextBytes] = {};
  T_INFO_vFormatTime(static_cast<time_t>(stamp), TRUE, TRUE, time, nullptr, nullptr);
  make_label(label, nullptr, NI_Time_Stamp, lang, ": ");
  line(label, time);
}

BOOLEAN T_NAV_INFO_bHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  NavInfoGuard guard;
  // If both windows are marked active, the in-house one gets the keys.
  const bool tovrine = s_TovrineInfo.bActive != FALSE;
  if (!tovrine && s_Info.bActive == FALSE) return FALSE;
  if (pMsg->key == KEY_BIT_EXIT || pMsg->key == KEY_BIT_INFO) {
    // Called with the guard already held, as T_NAV_INFO_vResetState takes no lock itself.
    T_NAV_INFO_vResetState();
    good_click();
  } else if (pMsg->key == KEY_BIT_CURSOR) {
    if (tovrine) {
      // Signed 64-bit values avoid mixing signed and unsigned in the test. With 12 lines and 8
      // rows the top stops at 4.
      const bool down = S64{s_TovrineInfo.nTop} + s32MaxTovrineInfoLines < S64{s_TovrineInfo.nLines};
      cursor_key(s_TovrineInfo, pMsg, down, T_NAV_INFO_bDrawTovrineGraph);
    } else {
      // The line window scrolls by a page of 6: with 10 lines the top goes up to 4.
      cursor_key(s_Info, pMsg, s_Info.nTop + 6 < s_Info.nCount, T_NAV_INFO_bDrawGraph);
    }
  } else {
    // Other keys are reported as not handled, and no redraw is asked for.
    return FALSE;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// Frees what the active window holds and gives back the keys and the layer. The caller must hold
// the guard.
void T_NAV_INFO_vResetState() {
  if (s_TovrineInfo.bActive != FALSE) {
    s_TovrineInfo.bActive = FALSE;
    clear_entries();
    U_CHART_GENERIC_vFreeTovrineInfo();
    release_shared_bitmap(s_TovrineInfo.pGraphBitmap);
    s_TovrineInfo.bGraphPresent = FALSE;
    // Lines left in the inactive line window are freed along with the in-house window, so nothing
    // of them reaches the next opening.
    clear_lines();
    release_shared_bitmap(s_Info.pGraphBitmap);
    s_Info.bGraphPresent = FALSE;
  } else if (s_Info.bActive != FALSE) {
    s_Info.bActive = FALSE;
    clear_lines();
    release_line_window_pictures();
    s_Info.bPhotoActive = FALSE;
  }
  // Runs even when neither window is active, so keys that are still registered are given back in
  // any case.
  release_keys_and_layer();
}

void T_NAV_INFO_vReset(U32 /*u32Priority*/) {
  NavInfoGuard guard;
  T_NAV_INFO_vResetState();
}

void T_NAV_INFO_vHide() {
  NavInfoGuard guard;
  // bActive and the lines are left alone, so the contents outlive the hiding until a reset or the
  // next set-up clears them.
  release_keys_and_layer();
  s_Info.bRetrievingData = FALSE;
}
