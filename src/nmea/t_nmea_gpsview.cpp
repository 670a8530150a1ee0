#include "nmea/t_nmea_gpsview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "graphics/g_box.h"
#include "graphics/g_circle.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav.h"
#include "navdata/u_nav_geometry.h"
#include "nmea/gps_label_limits.h"
#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_parse.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_wstring.h"

#define GPSVIEW_PHRASE(name, english)                                                                                 \
  const ARRAY_OF_STRING_PTRS name = {english, english, english, english, english, english, english, english, english, \
                                     english, english, english, english, english, english, english, english, english, \
                                     english, english, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

GPSVIEW_PHRASE(txtTitle, "GPS Diagnostic View")
GPSVIEW_PHRASE(txtTime, "Time")
GPSVIEW_PHRASE(txtDate, "Date")
GPSVIEW_PHRASE(txtSource, "Source")
GPSVIEW_PHRASE(txtFixType, "Fix Type")
GPSVIEW_PHRASE(txtCog, "COG")
GPSVIEW_PHRASE(txtSpeed, "Speed")
GPSVIEW_PHRASE(txtTop4, "Top 4")
GPSVIEW_PHRASE(txtAverage, "Average CNO")
GPSVIEW_PHRASE(txtEpe, "Est Pos Error")
GPSVIEW_PHRASE(txtHdop, "HDOP")
GPSVIEW_PHRASE(txtExternal, "External GPS")
GPSVIEW_PHRASE(txtInternal, "Internal GPS")
GPSVIEW_PHRASE(txtAuto, "Auto")
GPSVIEW_PHRASE(txtNoFix, "No Fix")
GPSVIEW_PHRASE(txtFix, "Fix")
GPSVIEW_PHRASE(txtEnhanced, "Enhanced")
GPSVIEW_PHRASE(txt2D, "2D Fix")
GPSVIEW_PHRASE(txt3D, "3D Fix")
GPSVIEW_PHRASE(txtUnknown, "Unknown")
GPSVIEW_PHRASE(txtEast, "EAST")
GPSVIEW_PHRASE(txtWest, "WEST")
GPSVIEW_PHRASE(txtNorth, "NORTH")
GPSVIEW_PHRASE(txtSouth, "SOUTH")
GPSVIEW_PHRASE(txtSdCard, "SD Card")
GPSVIEW_PHRASE(txtMmcCard, "MMC Card")
GPSVIEW_PHRASE(txtHcsdCard, "HCSD Card")
GPSVIEW_PHRASE(txtChartCard, "Chart Card")

namespace {

constexpr U32 kSatelliteTimeout = 4;  // seconds
constexpr int kSatsInUse = 24;

// The test table is written by the NMEA task and read by the test task.
std::mutex s_testLock;
GPS_TEST_DATA s_satelliteTestData[NMEA_VIEW_SATELLITES] = {};

// ---- Fields ----

// One integer field at the cursor (empty or not a number: 0); the cursor
// moves past the field's comma, or stays at the end of the text.
long next_integer(char** pp) {
  char* p = *pp;
  char* start = p;
  while (*p != '\0' && *p != '*' && *p != ',') ++p;
  long v = 0;
  if (p > start) {
    char buf[16] = {};
    const size_t n = std::min<size_t>(static_cast<size_t>(p - start), sizeof buf - 1);
    std::memcpy(buf, start, n);
    char* end = nullptr;
    v = std::strtol(buf, &end, 10);
    if (end == buf) v = 0;
  }
  if (*p == ',') ++p;
  *pp = p;
  return v;
}

bool used_in_fix(const NMEA_PORT_INFO* port, long number) {
  if (port == nullptr || port->pnSatsInUse == nullptr || number <= 0) return false;
  for (int i = 0; i < kSatsInUse; ++i) {
    const int s = port->pnSatsInUse[i];
    if (s == 0) break;
    if (s == number) return true;
  }
  return false;
}

// ---- Texts ----

const char* phrase(const ARRAY_OF_STRING_PTRS& p, U32 lang) {
  const char* t = lang < LANGUAGE_COUNT ? p[lang] : nullptr;
  return t != nullptr ? t : p[0];
}

bool exists(const char (&id)[5], U32* v, BOOLEAN* valid) {
  return H_DATABASE_bFetchU32(FOURCC(id), v, valid, nullptr) != FALSE;
}

// ---- Drawing ----

constexpr S32 kTitleBand = 38;
// The sky-plot box, at the view's left edge.
constexpr S32 kSkyBoxY = 153;
constexpr S32 kSkyBoxW = 421;
constexpr S32 kSkyBoxH = 286;
// The direction letters' boxes (19 x 21) stand on the outer ring, 90 pixels
// from the centre; a satellite's label box is 87 x 25 about its anchor.
constexpr S32 kLetterRadius = 90;
constexpr S32 kLetterHalfWidth = 9;
constexpr S32 kLetterHalfHeight = 10;
constexpr S32 kLabelHalfWidth = 43;
constexpr S32 kLabelHalfHeight = 12;
constexpr S32 kLeftValueRight = 412;
constexpr S32 kRightLabel = 436;
// The left column's rows under the sky-plot box, baselines bottom to top.
// The two position rows keep their places and form one block; the others
// pair up (time and date, source and fix type) so that the 25-pixel ink of
// the 19-point faces clears its neighbours and the lines between blocks.
constexpr S32 kTimeRow = 6;
constexpr S32 kDateRow = 29;
constexpr S32 kSourceRow = 105;
constexpr S32 kFixTypeRow = 132;
constexpr S32 kLeftRules[] = {53, 102};
// The right column: seven rows of 63 pixels from the bottom, the label on
// the upper line and the value right-aligned on the lower one, so that
// neither runs into the other however narrow the column is.
constexpr S32 kRightRow = 63;
constexpr S32 kRightValueLine = 9;
constexpr S32 kRightLabelLine = 37;

COLOR entry(U32 n) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[n & 0xFF] : 0; }
bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

const FONT_DEF* font(U32 size, bool bold) {
  if (wide()) {
    switch (size) {
      case 14:
        return arialuni_size14_font_def_ptr;
      case 16:
        return arialuni_size16_font_def_ptr;
      default:
        return arialuni_size19_font_def_ptr;
    }
  }
  switch (size) {
    case 14:
      return bold ? myriad_pro_bold_size14_font_def_ptr : myriad_pro_size14_font_def_ptr;
    case 16:
      return bold ? myriad_pro_bold_size16_font_def_ptr : myriad_pro_size16_font_def_ptr;
    default:
      return bold ? myriad_pro_bold_size19_font_def_ptr : myriad_pro_size19_font_def_ptr;
  }
}

// An ASCII text in the language's form; a text already wide (the clock's,
// a position's) is copied as it is, unit by unit.
struct Text {
  char s[2 * 64 + 2];
  explicit Text(const char* ascii) {
    if (!wide()) {
      std::snprintf(s, sizeof s, "%s", ascii);
    } else if (U_WSTRING_bIsWideText(ascii) == FALSE) {
      U_WSTRING_vAscii2Unicode(s, ascii, 64, TRUE);
    } else {
      const size_t n = std::min<size_t>(U_WSTRING_u32w_strlen(ascii, TRUE), sizeof s - 2) & ~size_t{1};
      std::memcpy(s, ascii, n);
      s[n] = 0;
      s[n + 1] = 0;
    }
  }
  const BYTE* bytes() const { return reinterpret_cast<const BYTE*>(s); }
};

// No text: null, or empty (a wide text begins with a zero byte).
bool blank(const char* text) {
  return text == nullptr || (text[0] == 0 && (!wide() || text[1] == 0 || U_WSTRING_bIsWideText(text) == FALSE));
}

U32 width_of(const Text& t, const FONT_DEF* f) { return f != nullptr ? G_STRING_u32GetWidth(f, t.bytes()) : 0; }

void put(BITMAP* b, const char* ascii, S32 x, S32 y, U32 colorEntry, const FONT_DEF* f) {
  if (blank(ascii) || f == nullptr) return;
  const Text t(ascii);
  POINT at{x, y};
  G_STRING_vPut(b, entry(colorEntry), &at, f, t.bytes());
}
void put_right(BITMAP* b, const char* ascii, S32 right, S32 y, U32 colorEntry, const FONT_DEF* f) {
  if (blank(ascii) || f == nullptr) return;
  const Text t(ascii);
  POINT at{right - static_cast<S32>(width_of(t, f)), y};
  G_STRING_vPut(b, entry(colorEntry), &at, f, t.bytes());
}
void put_centred(BITMAP* b, const char* ascii, S32 centre, S32 y, U32 colorEntry, const FONT_DEF* f) {
  if (blank(ascii) || f == nullptr) return;
  const Text t(ascii);
  POINT at{centre - static_cast<S32>(width_of(t, f)) / 2, y};
  G_STRING_vPut(b, entry(colorEntry), &at, f, t.bytes());
}

void fill(BITMAP* b, U32 colorEntry, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT at{x, y};
  G_BOX_vDrawFilled(b, entry(colorEntry), &at, static_cast<U32>(w), static_cast<U32>(h));
}
void frame(BITMAP* b, U32 colorEntry, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT at{x, y};
  G_BOX_vDraw(b, entry(colorEntry), &at, static_cast<U32>(w), static_cast<U32>(h));
}
// The double line between two rows.
void rule(BITMAP* b, S32 x0, S32 x1, S32 y) {
  fill(b, 236, x0, y, x1 - x0, 1);
  fill(b, 32, x0, y - 1, x1 - x0, 1);
}

// A formatted position without its first character, the hemisphere letter:
// one byte, or one 16-bit unit in a wide text.
const char* without_hemisphere(const char* text) {
  if (U_WSTRING_bIsWideText(text) != FALSE) return text[0] != 0 || text[1] != 0 ? text + 2 : text;
  return text[0] != 0 ? text + 1 : text;
}

S32 view_left() {
  const U32 x = NMEA_hooks().xOrigin();
  return x > 0 ? static_cast<S32>(x) - 1 : 0;
}

S32 rounded(double v) { return static_cast<S32>(std::lround(v)); }

void draw_sky(BITMAP* b, const NMEA_SKY& sky, S32 left) {
  const POINT c = T_NMEA_ptSkyCentre();
  POINT centre{c.x + left, c.y};
  // Rings at 60, 30 and 0 degrees of elevation, four pixels thick.
  for (U32 d0 : {58u, 118u, 178u}) {
    for (U32 d = d0; d < d0 + 4; ++d) G_CIRCLE_vDraw(b, entry(236), &centre, d);
  }
  const FONT_DEF* numFont = font(wide() ? 16 : 14, true);
  POINT anchors[NMEA_VIEW_SATELLITES];
  const int n = std::min(sky.nCount, NMEA_VIEW_SATELLITES);
  for (int i = 0; i < n; ++i) anchors[i] = T_NMEA_ptLabelAnchor(sky.aSat[i].nAngle, left);
  // The lines from the dots first, so that none crosses a label.
  for (int i = 0; i < n; ++i) {
    POINT dot = T_NMEA_ptSatellite(sky.aSat[i]);
    dot.x += left;
    const POINT anchor = anchors[i];
    // Two lines, the second one pixel across the main direction.
    POINT a = dot, z = anchor;
    G_LINE_vDraw(b, entry(35), &a, &z);
    const bool steep = std::abs(anchor.y - dot.y) > std::abs(anchor.x - dot.x);
    POINT a2{dot.x + (steep ? 1 : 0), dot.y + (steep ? 0 : 1)};
    POINT z2{anchor.x + (steep ? 1 : 0), anchor.y + (steep ? 0 : 1)};
    G_LINE_vDraw(b, entry(35), &a2, &z2);
  }
  // The direction letters over the lines (a line to a label due east or
  // west runs under its letter); the labels keep clear of them.
  const FONT_DEF* dir = font(19, true);
  struct Letter {
    const char* s;
    S32 dx, dy;
  };
  const Letter letters[] = {{"N", 0, kLetterRadius},
                            {"E", kLetterRadius, 0},
                            {"S", 0, -kLetterRadius},
                            {"W", -kLetterRadius, 0}};
  for (const Letter& l : letters) {
    fill(b, 237, centre.x + l.dx - kLetterHalfWidth, centre.y + l.dy - kLetterHalfHeight, 2 * kLetterHalfWidth + 1,
         2 * kLetterHalfHeight + 1);
    put_centred(b, l.s, centre.x + l.dx, centre.y + l.dy - 6, 35, dir);
  }
  // The labels' boxes and signal bars. Near the top of the ring two
  // neighbours' boxes may overlap a little.
  for (int i = 0; i < n; ++i) {
    const SAT_INFO& s = sky.aSat[i];
    const S32 x = anchors[i].x - kLabelHalfWidth, y = anchors[i].y - kLabelHalfHeight;
    fill(b, 32, x, y, 87, 25);
    fill(b, 239, x + 2, y + 2, 83, 21);
    const S32 bar = static_cast<S32>(T_NMEA_u32SignalBarWidth(s.nSNR));
    const bool used = s.bUsed != FALSE;
    fill(b, used ? 241 : 236, x + 39, y + 2, bar, 21);
    fill(b, used ? 240 : 243, x + 39, y + 21, bar, 2);
    fill(b, used ? 242 : 238, x + 39, y + 2, bar, 2);
  }
  // The number cells over every box, so that no neighbour hides a number.
  for (int i = 0; i < n; ++i) {
    const S32 x = anchors[i].x - kLabelHalfWidth, y = anchors[i].y - kLabelHalfHeight;
    fill(b, 237, x + 2, y + 2, 35, 21);
    frame(b, 236, x + 2, y + 2, 35, 21);
    char num[8];
    std::snprintf(num, sizeof num, "%d", sky.aSat[i].nSatNum);
    put_centred(b, num, x + 2 + 17, y + 7, 35, numFont);
  }
  // The dots last, over any label box.
  for (int i = 0; i < sky.nCount; ++i) {
    POINT dot = T_NMEA_ptSatellite(sky.aSat[i]);
    dot.x += left;
    G_CIRCLE_vDrawFilled(b, entry(35), &dot, 10);
  }
}

void draw_card_row(BITMAP* b, S32 left, S32 right, S32 y, U32 lang) {
  const NMEA_HOOKS& h = NMEA_hooks();
  const U32 slot = h.findMMCSlot(0);
  const char* type = phrase(txtSdCard, lang);
  char value[64] = "---";
  BOOLEAN present = FALSE, valid = FALSE;
  if (H_DATABASE_bFetchBoolean(slot == 1 ? FOURCC("CSD1") : FOURCC("CSD0"), &present, &valid, nullptr) != FALSE &&
      present != FALSE && valid != FALSE) {
    void* name = nullptr;
    if (H_DATABASE_bFetchVoidPointer(slot == 1 ? FOURCC("CCH1") : FOURCC("CCHA"), &name, nullptr, nullptr) != FALSE &&
        name != nullptr && static_cast<const char*>(name)[0] != 0) {
      type = phrase(txtChartCard, lang);
      std::snprintf(value, sizeof value, "%.40s", static_cast<const char*>(name));
    } else {
      const CARD_PRESENT card = h.readMMCCardType(slot);
      if (card == MMC_CARD_PRESENT || card == SD_CARD_PRESENT || card == HCSD_CARD_PRESENT) {
        U32 total = 0, free = 0;
        if (h.getVolumeInfoFromDeviceIndex(slot, &total, &free) != FALSE) {
          T_NMEA_vFormatCardSize(free, total, value, sizeof value);
        }
      }
      switch (card) {
        case MMC_CARD_PRESENT:
          type = phrase(txtMmcCard, lang);
          break;
        case HCSD_CARD_PRESENT:
          type = phrase(txtHcsdCard, lang);
          break;
        case CHART_CARD_PRESENT:
          type = phrase(txtChartCard, lang);
          break;
        default:
          break;
      }
    }
  }
  put(b, type, left + kRightLabel, y + kRightLabelLine, 35, font(19, false));
  // Bold unless too wide for the row, then regular; a name too wide even so
  // loses its end rather than run into the sky plot.
  const S32 room = right - 10 - (left + kRightLabel);
  const FONT_DEF* bold = font(19, true);
  const FONT_DEF* regular = font(19, false);
  const FONT_DEF* f = static_cast<S32>(width_of(Text(value), bold)) <= room ? bold : regular;
  for (size_t n = std::strlen(value); n > 0 && static_cast<S32>(width_of(Text(value), f)) > room; --n) value[n - 1] = 0;
  put_right(b, value, right - 10, y + kRightValueLine, 241, f);
}

}  // namespace

// ---- Satellite items ----

void T_NMEA_vParseSatelliteDetails(char** ppSentence, int nChannel, NMEA_PORT_INFO* pNMEAPortInfo, BOOLEAN bGlonass) {
  if (ppSentence == nullptr || *ppSentence == nullptr) return;
  long number = next_integer(ppSentence);
  const long elevation = next_integer(ppSentence);
  const long azimuth = next_integer(ppSentence);
  const long cno = next_integer(ppSentence);
  if (number < 0 || number >= 100 || elevation < 0 || elevation > 90 || azimuth < 0 || azimuth >= 360 || cno < 0 ||
      cno >= 100) {
    number = 0;
  }
  const bool used = used_in_fix(pNMEAPortInfo, number);
  const U32 value =
      number == 0 ? 0u
                  : (static_cast<U32>(used) << 31 | static_cast<U32>(cno) << 24 | static_cast<U32>(azimuth) << 15 |
                     static_cast<U32>(elevation) << 8 | static_cast<U32>(number));
  if (nChannel < 1 || nChannel > NMEA_VIEW_SATELLITES || pNMEAPortInfo == nullptr) return;
  H_DATABASE_bUpdateEverythingU32(T_NMEA_fcidSatelliteItem(bGlonass, nChannel), value, pNMEAPortInfo->GPSWritePriority,
                                  D_SAT_DATA, nullptr, kSatelliteTimeout);
  if (bGlonass != FALSE || pNMEAPortInfo->GPSWritePriority != P_INTERNAL_GPS ||
      T_NMEA_u32SystemState() != STATE_INLINE_TEST) {
    return;
  }
  bool full = false;
  {
    std::lock_guard<std::mutex> lock(s_testLock);
    GPS_TEST_DATA& t = s_satelliteTestData[nChannel - 1];
    t.satNum = static_cast<U8>(number);
    t.satData[t.nextSatIndex % NMEA_TEST_SAMPLES] = static_cast<U8>(number == 0 ? 0 : cno);
    t.nextSatIndex = static_cast<U8>(t.nextSatIndex + 1);
    if (t.nextSatIndex >= NMEA_TEST_SAMPLES) {
      t.nextSatIndex = 0;
      full = true;
    }
  }
  if (full) L_SEMA_Signal(SEMA_USER_TEST);
}

U32 T_NMEA_u32GetAvgCnoValues(U8 satNum) {
  U32 count = 0, last = 0;
  {
    std::lock_guard<std::mutex> lock(s_testLock);
    for (const GPS_TEST_DATA& t : s_satelliteTestData) {
      if (satNum != 0 && t.satNum == satNum) {
        U32 sum = 0;
        for (U8 v : t.satData) sum += v;
        return sum / NMEA_TEST_SAMPLES;
      }
      if (t.satNum != 0) {
        ++count;
        last = t.satNum;
      }
    }
  }
  const NMEA_PORT_INFO* port = T_NMEA_psPortInfo(PORT_INDEX_INTERNAL_GPS);
  if (port == nullptr || port->bDataReceived == FALSE) return 998;
  if (port->bSentenceReceived == FALSE) return 997;
  if (count == 0) return 996;
  return 1000 + 100 * count + last;
}

// ---- Texts ----

GPSFixType T_NMEA_pFixTypeEnum() {
  U32 gsm = 0, pfi = 0;
  BOOLEAN gsmValid = FALSE, pfiValid = FALSE;
  if (!exists("IGSM", &gsm, &gsmValid) || gsmValid == FALSE) return GPS_FIXTYPE_NONE;
  if (gsm == 1 || !exists("IPFI", &pfi, &pfiValid) || pfiValid == FALSE || pfi == 0) return GPS_FIXTYPE_NONE;
  if (pfi > 1) return GPS_FIXTYPE_ENHANCED;
  if (gsm == 2) return GPS_FIXTYPE_2D;
  if (gsm == 3) return GPS_FIXTYPE_3D;
  return GPS_FIXTYPE_UNKNOWN;
}

const ARRAY_OF_STRING_PTRS* T_NMEA_pFixTypeFromEnum(GPSFixType fixEnum) {
  if (fixEnum == 0) return &txtNoFix;
  if (fixEnum == 1) return &txtFix;
  return &txtEnhanced;
}

const ARRAY_OF_STRING_PTRS* T_NMEA_pFixType() {
  U32 gsm = 0, pfi = 0, gpsc = 0;
  BOOLEAN gsmValid = FALSE, pfiValid = FALSE, gpscValid = FALSE;
  const bool gsmThere = exists("IGSM", &gsm, &gsmValid);
  const bool pfiThere = exists("IPFI", &pfi, &pfiValid);
  bool ok;
  if (gsmThere && pfiThere && gsmValid != FALSE) {
    ok = pfiValid != FALSE;
  } else {
    ok = pfiThere && exists("GPSC", &gpsc, &gpscValid) && pfiValid != FALSE && gpscValid != FALSE;
  }
  if (!ok || pfi == 0) return &txtNoFix;
  if (pfi > 1) return &txtEnhanced;
  if (gsm == 2) return &txt2D;
  if (gsm == 3) return &txt3D;
  return &txtUnknown;
}

const char* T_NMEA_pGPSSource() {
  U32 source = 0;
  if (H_DATABASE_bFetchU32(FOURCC("CGPS"), &source, nullptr, nullptr) == FALSE) return nullptr;
  const U32 lang = nCurrentLanguage();
  switch (source) {
    case ID_EXTERNAL_GPS:
    case ID_EXTERNAL_AIS:
    case ID_EXTERNAL_AIS2:
      return phrase(txtExternal, lang);
    case ID_INTERNAL_GPS:
      return phrase(txtInternal, lang);
    default:
      return phrase(txtAuto, lang);
  }
}

// ---- The working list and the labels ----

void T_NMEA_vBuildSky(NMEA_SKY* pSky) {
  if (pSky == nullptr) return;
  *pSky = NMEA_SKY{};
  int cnos[NMEA_VIEW_SATELLITES] = {};
  int nCnos = 0;
  int sum = 0, count = 0;
  for (int system = 0; system < 2; ++system) {
    for (int channel = 1; channel <= NMEA_VIEW_SATELLITES; ++channel) {
      U32 v = 0;
      BOOLEAN valid = FALSE;
      if (H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteItem(system == 1 ? TRUE : FALSE, channel), &v, &valid, nullptr) ==
              FALSE ||
          valid == FALSE || v == 0) {
        continue;
      }
      SAT_INFO s{};
      s.nSatNum = static_cast<U8>(v & 0x7F);
      s.nElevation = static_cast<U8>((v >> 8) & 0x7F);
      s.nAzimuth = static_cast<U16>((v >> 15) & 0x1FF);
      s.nSNR = static_cast<U8>((v >> 24) & 0x7F);
      s.bUsed = (v >> 31) != 0 ? TRUE : FALSE;
      // Items written by another build of the packing are kept in range.
      if (s.nElevation > 90) s.nElevation = 90;
      if (s.nAzimuth >= 360) s.nAzimuth = 0;
      if (s.nSNR > 0) {
        sum += s.nSNR;
        ++count;
        if (nCnos < NMEA_VIEW_SATELLITES) cnos[nCnos++] = s.nSNR;
      }
      int at = -1;
      for (int i = 0; i < pSky->nCount; ++i) {
        if (pSky->aSat[i].nSatNum == s.nSatNum) at = i;
      }
      if (at >= 0) {
        // The same number seen again (GPS then GLONASS): the later data.
        // The list stays sorted by azimuth.
        for (int i = at; i + 1 < pSky->nCount; ++i) pSky->aSat[i] = pSky->aSat[i + 1];
        --pSky->nCount;
      } else if (pSky->nCount >= NMEA_VIEW_SATELLITES) {
        // Full: the satellites read first (GPS before GLONASS, lower
        // channels first) keep their places.
        continue;
      }
      int pos = 0;
      while (pos < pSky->nCount && pSky->aSat[pos].nAzimuth < s.nAzimuth) ++pos;
      for (int i = pSky->nCount; i > pos; --i) pSky->aSat[i] = pSky->aSat[i - 1];
      pSky->aSat[pos] = s;
      ++pSky->nCount;
    }
  }
  pSky->nAvgCno = count > 0 ? (sum * 10 / count + 5) / 10 : 0;
  if (nCnos >= 4) {
    std::sort(cnos, cnos + nCnos, [](int a, int b) { return a > b; });
    pSky->nTop4Cno = ((cnos[0] + cnos[1] + cnos[2] + cnos[3]) * 5 / 2 + 5) / 10;
  }
  T_NMEA_vPlaceLabels(pSky->aSat, pSky->nCount);
}

U16 T_NMEA_u16LowerLimit(U16 nAngle) { return s_nLowerLimit[nAngle % 360]; }
U16 T_NMEA_u16UpperLimit(U16 nAngle) { return s_nUpperLimit[nAngle % 360]; }

void T_NMEA_vPlaceLabels(SAT_INFO* pSat, int n) {
  if (pSat == nullptr || n <= 0) return;
  n = std::min(n, NMEA_VIEW_SATELLITES);
  for (int i = 0; i < n; ++i) pSat[i].nAngle = static_cast<U16>(360 * i / n);
  if (n <= 4) return;
  const auto next = [n](int i) { return (i + 1) % n; };
  const auto prev = [n](int i) { return (i + n - 1) % n; };
  const auto diff = [](U16 a, U16 b) { return static_cast<int>(U_NAV_nHeadingDiff(a, b)); };
  const auto add = [](U16 a, int d) { return U_NAV_nHeadingSum(a, static_cast<S16>(d)); };
  const auto move = [&](int i) {
    SAT_INFO& s = pSat[i];
    const int want = diff(s.nAzimuth, s.nAngle);
    if (want > 0) {
      s.nAngle = add(s.nAngle, std::min(want, diff(s_nLowerLimit[pSat[next(i)].nAngle], s.nAngle)));
    } else if (want < 0) {
      s.nAngle = add(s.nAngle, std::max(want, diff(s_nUpperLimit[pSat[prev(i)].nAngle], s.nAngle)));
    }
  };
  for (int i = n - 1; i >= 0; --i) move(i);  // A
  for (int i = 0; i < n; ++i) move(i);       // B
  for (int i = n - 1; i >= 0; --i) {         // C
    SAT_INFO& s = pSat[i];
    SAT_INFO& nx = pSat[next(i)];
    if (s.nAngle != s_nLowerLimit[nx.nAngle]) continue;
    const int want = diff(s.nAzimuth, s.nAngle);
    const int back = diff(nx.nAngle, nx.nAzimuth);
    if (want < 0 || back < 0) continue;
    if (back + 1 < want) {
      const SAT_INFO& after = pSat[next(next(i))];
      nx.nAngle = add(nx.nAngle, std::min((want - back) / 2, diff(s_nLowerLimit[after.nAngle], nx.nAngle)));
      s.nAngle = s_nLowerLimit[nx.nAngle];
    } else if (want + 1 < back) {
      const SAT_INFO& before = pSat[prev(i)];
      s.nAngle = add(s.nAngle, std::max((want - back) / 2, diff(s_nUpperLimit[before.nAngle], s.nAngle)));
      nx.nAngle = s_nUpperLimit[s.nAngle];
    }
  }
  for (int i = n - 1; i >= 0; --i) move(i);  // D
}

U32 T_NMEA_u32SignalBarWidth(U8 nSNR) { return std::min<U32>(46, static_cast<U32>(nSNR) * 46 / 50); }

void T_NMEA_vFormatCardSize(U32 u32FreeKB, U32 u32TotalKB, char* pText, size_t nSize) {
  if (pText == nullptr || nSize == 0) return;
  if (u32TotalKB < 1025) {
    std::snprintf(pText, nSize, "%d/%dKB", static_cast<int>(u32FreeKB), static_cast<int>(u32TotalKB));
  } else if (u32TotalKB <= 102399) {
    std::snprintf(pText, nSize, "%.1f/%.1fMB", u32FreeKB / 1024.0, u32TotalKB / 1024.0);
  } else if (u32TotalKB <= 1048575) {
    std::snprintf(pText, nSize, "%.0f/%.0fMB", u32FreeKB / 1024.0, u32TotalKB / 1024.0);
  } else {
    std::snprintf(pText, nSize, "%.2f/%.1fGB", u32FreeKB / 1048576.0, u32TotalKB / 1048576.0);
  }
}

POINT T_NMEA_ptSkyCentre() { return POINT{211, 297}; }

POINT T_NMEA_ptLabelAnchor(U16 nAngle, S32 left) {
  const POINT c = T_NMEA_ptSkyCentre();
  // The label ring is 131 pixels out across but 128 up and down: at 131
  // the label at the top would reach 3 pixels past the sky box's frame.
  S32 dx = rounded(64.0 * U_NAV_nIntSin(nAngle) / 65536.0) * 41 / 20;
  const S32 dy = rounded(64.0 * U_NAV_nIntCos(nAngle) / 65536.0) * 2;
  // Beside "E" or "W" (within a few degrees of due east or west) the box
  // would lie over the letter: it moves out sideways until a pixel clears
  // them. Its neighbours there stand above and below it, so none meets it.
  if (std::abs(dy) <= kLetterHalfHeight + kLabelHalfHeight + 1) {
    const S32 clear = kLetterRadius + kLetterHalfWidth + 2 + kLabelHalfWidth;
    if (std::abs(dx) < clear) dx = dx < 0 ? -clear : clear;
  }
  return POINT{c.x + left + dx, c.y + dy};
}

POINT T_NMEA_ptSatellite(const SAT_INFO& sat) {
  const POINT c = T_NMEA_ptSkyCentre();
  const double r = 90.0 - sat.nElevation;
  return POINT{c.x + 2 * rounded(r * U_NAV_nIntSin(sat.nAzimuth) / 65536.0 / 2.0),
               c.y + 2 * rounded(r * U_NAV_nIntCos(sat.nAzimuth) / 65536.0 / 2.0)};
}

// ---- The view ----

void T_NMEA_vDrawDiagnosticLatLon(BITMAP* pBitmap, POINT pt, BOOLEAN bBlinkStateOn, U32 nLang) {
  if (pBitmap == nullptr) return;
  float lat = 0.f, lon = 0.f;
  BOOLEAN latValid = FALSE, lonValid = FALSE;
  const bool latThere = H_DATABASE_bFetchFloat(FOURCC("ILTD"), &lat, &latValid, nullptr) != FALSE;
  if (!(latThere && latValid != FALSE) && bBlinkStateOn == FALSE) return;
  const bool lonThere = H_DATABASE_bFetchFloat(FOURCC("ILND"), &lon, &lonValid, nullptr) != FALSE;
  if (!(lonThere && lonValid != FALSE) && bBlinkStateOn == FALSE) return;
  U32 format = 6;
  if (H_DATABASE_bFetchU32(FOURCC("SIPF"), &format, nullptr, nullptr) == FALSE) format = 6;
  const FONT_DEF* label = font(19, false);
  const FONT_DEF* value = font(19, true);
  char text[U_NAV_POSITION_TEXT_BYTES] = {};
  U_NAV_vFormatPosition(D_POSITION_LON, lon, text, static_cast<NAV_FORMAT_ENUM>(format), nLang, IPS_SPACE);
  put(pBitmap, phrase(lon < 0 ? txtWest : txtEast, nLang), pt.x, 59, 35, label);
  put_right(pBitmap, without_hemisphere(text), pt.y, 59, 241, value);
  U_NAV_vFormatPosition(D_POSITION_LAT, lat, text, static_cast<NAV_FORMAT_ENUM>(format), nLang, IPS_SPACE);
  put(pBitmap, phrase(lat < 0 ? txtSouth : txtNorth, nLang), pt.x, 80, 35, label);
  put_right(pBitmap, without_hemisphere(text), pt.y, 80, 241, value);
}

void T_NMEA_vDrawDiagnosticView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER /*psWindowSpec*/) {
  if (pBitmap == nullptr) return;
  NMEA_SKY sky;
  T_NMEA_vBuildSky(&sky);
  const U32 lang = nCurrentLanguage();
  const S32 left = view_left();
  const S32 right = SCREEN_PIXELS_WIDE;
  const S32 top = pBitmap->pixels_high_full_screen > 0 ? pBitmap->pixels_high_full_screen : 480;
  const FONT_DEF* label = font(19, false);
  const FONT_DEF* value = font(19, true);

  // The whole page is painted, so that nothing of the view shown before
  // stays: the readout column left of the view in its own ground (its boxes
  // are see-through), the view's panels, and the title band.
  fill(pBitmap, 238, 0, 0, left, top);
  fill(pBitmap, 239, left, 0, right - left, top);
  fill(pBitmap, 237, left, top - kTitleBand, right - left, kTitleBand);
  rule(pBitmap, left, right, top - kTitleBand);
  put_centred(pBitmap, phrase(txtTitle, lang), (left + right) / 2, top - kTitleBand + 11, 196, font(19, true));
  fill(pBitmap, 32, left + 421, 0, 2, top - kTitleBand);

  // Left column, bottom to top.
  U32 now = 0;
  BOOLEAN nowValid = FALSE;
  H_DATABASE_bFetchU32(FOURCC("IDTM"), &now, &nowValid, nullptr);
  char sTime[48] = {}, sDate[48] = {};
  BOOLEAN blink = FALSE;
  NMEA_hooks().formatTime(static_cast<time_t>(now), TRUE, TRUE, sTime, sDate, &blink);
  const S32 vx = left + kLeftValueRight;
  for (S32 y : kLeftRules) rule(pBitmap, left, left + 421, y);
  put(pBitmap, phrase(txtTime, lang), left + 8, kTimeRow, 35, label);
  put(pBitmap, phrase(txtDate, lang), left + 8, kDateRow, 35, label);
  if (nowValid != FALSE || blink != FALSE) {
    put_right(pBitmap, sTime, vx, kTimeRow, 241, value);
    put_right(pBitmap, sDate, vx, kDateRow, 241, value);
  }
  T_NMEA_vDrawDiagnosticLatLon(pBitmap, POINT{left + 8, vx}, blink, lang);
  put(pBitmap, phrase(txtSource, lang), left + 8, kSourceRow, 35, label);
  U32 source = 0;
  BOOLEAN sourceValid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("CGPS"), &source, &sourceValid, nullptr) != FALSE &&
      (sourceValid != FALSE || blink != FALSE)) {
    put_right(pBitmap, T_NMEA_pGPSSource(), vx, kSourceRow, 241, value);
  }
  put(pBitmap, phrase(txtFixType, lang), left + 8, kFixTypeRow, 35, label);
  put_right(pBitmap, phrase(*T_NMEA_pFixType(), lang), vx, kFixTypeRow, 241, value);
  frame(pBitmap, 236, left, kSkyBoxY, kSkyBoxW, kSkyBoxH);
  draw_sky(pBitmap, sky, left);

  // Right column, bottom to top: the card row, then one row per value, each
  // under a double line. A value that cannot be read leaves its row empty.
  draw_card_row(pBitmap, left, right, 0, lang);
  const S32 lx = left + kRightLabel, rx = right - 10;
  int row = 1;
  const auto next_row = [&](const ARRAY_OF_STRING_PTRS& name, const char* text) {
    const S32 y = kRightRow * row++;
    rule(pBitmap, left + 423, right, y);
    put(pBitmap, phrase(name, lang), lx, y + kRightLabelLine, 35, label);
    if (text != nullptr) put_right(pBitmap, text, rx, y + kRightValueLine, 241, value);
  };
  char text[64];
  float heading = 0.f;
  BOOLEAN headingValid = FALSE;
  const char* cog = nullptr;
  if (H_DATABASE_bFetchFloat(FOURCC("IHDG"), &heading, &headingValid, nullptr) != FALSE && headingValid != FALSE) {
    const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_HEADING);
    const char* u = H_DATABASE_pcUnitsString(unit, lang);
    float variation = 0.f;
    if (unit != U_DEG_MAGNETIC) {
      std::snprintf(text, sizeof text, "%03.0f%s", static_cast<double>(heading), u != nullptr ? u : "");
    } else if (H_DATABASE_bFetchFloat(FOURCC("IMGV"), &variation, nullptr, nullptr) != FALSE) {
      std::snprintf(text, sizeof text, "%03.0f%s", std::fmod(heading + 360.0 - variation, 360.0),
                    u != nullptr ? u : "");
    } else {
      std::snprintf(text, sizeof text, "---");
    }
    cog = text;
  }
  next_row(txtCog, cog);
  float speed = 0.f;
  BOOLEAN speedValid = FALSE;
  const char* spd = nullptr;
  if (H_DATABASE_bFetchFloat(FOURCC("ISPD"), &speed, &speedValid, nullptr) != FALSE && speedValid != FALSE) {
    const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_SPEED);
    const char* u = H_DATABASE_pcUnitsString(unit, lang);
    std::snprintf(text, sizeof text, "%6.1f %s", dConvertFromInternal(speed, D_SPEED, unit), u != nullptr ? u : "");
    spd = text;
  }
  next_row(txtSpeed, spd);
  std::snprintf(text, sizeof text, "%d", sky.nTop4Cno);
  next_row(txtTop4, text);
  std::snprintf(text, sizeof text, "%d", sky.nAvgCno);
  next_row(txtAverage, text);
  float epe = 0.f;
  BOOLEAN epeValid = FALSE;
  const char* error = nullptr;
  if (H_DATABASE_bFetchFloat(FOURCC("IEPE"), &epe, &epeValid, nullptr) != FALSE && epeValid != FALSE) {
    UNIT_TYPE unit = U_METRES;
    char distance[48] = {};
    NMEA_hooks().formatDistance(epe, &unit, distance);
    // The distance comes in the language's form: wide in a wide-text one.
    char number[48] = {};
    U_WSTRING_vUnicode2Ascii(number, distance, sizeof number, TRUE);
    const char* u = H_DATABASE_pcUnitsString(unit, lang);
    std::snprintf(text, sizeof text, "%.40s %s", number, u != nullptr ? u : "");
    if (number[0] != 0) error = text;
  }
  next_row(txtEpe, error);
  float hdop = 0.f;
  BOOLEAN hdopValid = FALSE;
  const char* dop = nullptr;
  if (H_DATABASE_bFetchFloat(FOURCC("IHDP"), &hdop, &hdopValid, nullptr) != FALSE && hdopValid != FALSE) {
    std::snprintf(text, sizeof text, "%6.2f", static_cast<double>(hdop));
    dop = text;
  }
  next_row(txtHdop, dop);
}

DRAW_FUNCTION* T_NMEA_pDiagnosticViewDraw() { return T_NMEA_vDrawDiagnosticView; }

void T_NMEA_vResetGpsViewForTest() {
  std::lock_guard<std::mutex> lock(s_testLock);
  for (GPS_TEST_DATA& t : s_satelliteTestData) t = GPS_TEST_DATA{};
}
