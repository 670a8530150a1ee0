// The 2D views that show more than the plain history: the zoom view (the
// zoom window beside a narrower unzoomed picture marked with the zoomed band
// or the bottom-lock bracket), the 2D pane of the chart-plus-2D splits and
// the 2D and zoom panes beside the ice flasher.
//
// All run in the view task's thread; RES_S_INFO is held only while the
// windows and their settings are copied.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "runtime/h_database.h"
#include "runtime/language.h"
#include "runtime/l_utils.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "sonar/s_fishhistory.h"
#include "sonar/s_transducer_phrases.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_view.h"
#include "sonarview/t_n_history_zoomview.h"
#include "ui/t_view.h"
#include "ui/ui_hooks.h"

namespace {

// The zoom factors by "SSZL".
const char* const kZoomLevelList[] = {"2x", "4x", "6x", "8x", "10x", "12x"};

// Until the colour table is set, each entry reads as colour 0, so the helpers below can draw
// without testing for it.
COLOR entry(U32 i) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[i] : 0; }
bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
// The three font pickers ask wide() just as Text does. Font and text must be chosen under the same
// language, or wide bytes would meet a narrow font.
const FONT_DEF* bold14() { return wide() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr; }
const FONT_DEF* bold17() { return wide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }
const FONT_DEF* bold21() { return wide() ? arialuni_size21_font_def_ptr : myriad_pro_bold_size21_font_def_ptr; }
U8 label_alpha() { return UI_hooks().T_INFO_u8ConvertAlphaVector(VIEW_LABEL_ALPHA_VECTOR); }

// The narrow text of a phrase in the current language (English in the
// Unicode languages: the text is widened when drawn).
const char* narrow(const ARRAY_OF_STRING_PTRS& phrase) {
  // A language index outside the phrase table, or a phrase with no text in that language, falls
  // back to entry 0. If that is null too, the result is an empty string, so the caller gets a
  // usable pointer.
  const U32 language = nCurrentLanguage();
  const char* t = (!wide() && language < LANGUAGE_COUNT) ? phrase[language] : nullptr;
  if (t == nullptr) t = phrase[0];
  return t != nullptr ? t : "";
}

// Holds a label in the form the current language draws: narrow bytes, or the same text widened in
// place. It is built for one drawing, so a language change takes effect at the next one.
struct Text {
  char bytes[128] = {};
  explicit Text(const char* narrow) {
    // The text is cut to 59 characters and its terminator. That leaves more than half of the 128
    // bytes free, which the widening in place needs when each character doubles in size.
    std::snprintf(bytes, 60, "%s", narrow);
    if (wide()) U_WSTRING_vReplaceNarrowWithWide(bytes);
  }
  const BYTE* b() const { return reinterpret_cast<const BYTE*>(bytes); }
  S32 width(const FONT_DEF* f) const { return static_cast<S32>(G_STRING_u32GetWidth(f, b())); }
};

void put(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const Text& t) {
  POINT at{x, y};
  G_STRING_vPut(b, c, &at, f, t.b());
}
void filled(BITMAP* b, COLOR c, S32 x, S32 y, S32 w, S32 h) {
  // Sizes are tested while still signed, because a negative one cast to U32 would become a huge
  // box. Callers rely on this and pass differences that can reach zero or less, such as the core
  // of a very short bracket.
  if (w <= 0 || h <= 0) return;
  const POINT at{x, y};
  G_BOX_vDrawFilled(b, c, &at, static_cast<U32>(w), static_cast<U32>(h));
}
void outline(BITMAP* b, COLOR c, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  const POINT at{x, y};
  G_BOX_vDraw(b, c, &at, static_cast<U32>(w), static_cast<U32>(h));
}
void translucent(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  const POINT at{x, y};
  G_BOX_vDrawFilledAlpha(b, VIEW_LABEL_BOX_COLOR, &at, static_cast<U32>(w), static_cast<U32>(h), label_alpha());
}
// A full-height line of three columns ending at x (entries outer, middle, outer).
void divider(BITMAP* b, S32 x, U32 outer, U32 middle) {
  // The three columns are x - 2, x - 1 and x, so a picture to the right of the line may start at x
  // + 1.
  filled(b, entry(outer), x - 2, 0, 1, 480);
  filled(b, entry(middle), x - 1, 0, 1, 480);
  filled(b, entry(outer), x, 0, 1, 480);
}

// The text box of the zoom factor and of "Bottom Lock": at the left edge, or
// right of the data-box column when the data boxes are on.
void corner_label(BITMAP* b, const FONT_DEF* f, const Text& t) {
  // The box hangs from the top of the screen, since y grows upwards. With h = 20 it starts at row
  // 458 and its text at row 461.
  const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(f)) - static_cast<S32>(G_FONTS_u32GetAscenderHeight(f));
  S32 x = 0;
  // Asks for the data-box width over just the rows this label covers. The 3 columns taken off
  // could make a zero width negative, hence the floor at 0.
  if (s_eDataBoxOption == 2) x = std::max(UI_hooks().T_INFO_nBoxWidth_SonarView(478 - h, 479) - 3, 0);
  translucent(b, x, 478 - h, t.width(f) + 5, h + 4);
  put(b, entry(VIEW_ENTRY_WHITE), x + 5, 478 - h + 3, f, t);
}

// ---- The zoom factor icons of the flasher's zoom pane, drawn here ----
constexpr S32 kZoomIconWidth = 40;
constexpr S32 kZoomIconHeight = 22;
struct RGBA {
  U8 r, g, b, a;
};
// The pixel arrays are handed to ICON as a 32-bit image, so padding in RGBA would shift the pixels
// after the first.
static_assert(sizeof(RGBA) == 4);
// Transparent pixels keep red 0 (alpha 0 with red 0x5A would read as a run).
constexpr RGBA kClear{0, 0, 0, 0};
constexpr RGBA kGround{0x20, 0x20, 0x20, 0xC0};
constexpr RGBA kInk{0xFF, 0xFF, 0xFF, 0xFF};
// The icons keep pointers into these arrays, so they need static storage. They are written once in
// make_zoom_icons and just read afterwards.
RGBA s_zoomIconPixels[4][kZoomIconWidth * kZoomIconHeight];
ICON s_zoomIcons[4];
std::once_flag s_zoomIconsMade;

// A white frame on a dark ground with one rising bar per zoom step: 2x one
// bar, 4x two, 6x three, 8x four. Rows from the bottom up.
void make_zoom_icons() {
  // Both the zoom pane and T_N_HISTORY_pZoomIcon call this before using an icon. The once flag
  // makes repeated calls cheap and keeps the pixels from being rewritten under a caller that holds
  // a pointer.
  std::call_once(s_zoomIconsMade, [] {
    for (S32 k = 0; k < 4; ++k) {
      RGBA* px = s_zoomIconPixels[k];
      for (S32 y = 0; y < kZoomIconHeight; ++y) {
        for (S32 x = 0; x < kZoomIconWidth; ++x) {
          const bool xEdge = x == 0 || x == kZoomIconWidth - 1;
          const bool yEdge = y == 0 || y == kZoomIconHeight - 1;
          RGBA c = kGround;
          if (xEdge && yEdge) {
            // The four corner pixels are left clear, which rounds the frame slightly.
            c = kClear;
          } else if (xEdge || yEdge) {
            c = kInk;
          } else {
            // Bars are 5 pixels wide with a pitch of 8 and start at x = 5. For k = 3 the last bar
            // covers x 29..33 and y 3..18, inside the frame.
            const S32 bar = (x - 5) / 8;
            // The test x >= 5 is needed because division truncates towards zero: for x = 1..4 the
            // bar index is also 0 and the remainder negative, so the first bar would spread to the
            // frame.
            if (x >= 5 && (x - 5) % 8 < 5 && bar <= k && y >= 3 && y < 3 + 4 * (bar + 1)) c = kInk;
          }
          px[y * kZoomIconWidth + x] = c;
        }
      }
      s_zoomIcons[k] = ICON{px, nullptr, kZoomIconWidth, kZoomIconHeight, ICON_PNG_IMAGE32};
    }
  });
}

// One drawing's snapshot of the shared sonar settings. It is filled under RES_S_INFO and used
// after the lock is released, so both pictures, their labels and the strips agree even if the
// settings change meanwhile.
struct ZOOM_COPY {
  SONAR_WINDOW main{};
  // With bottomLock on, this window's upper and lower samples are distances above and below the
  // bottom, not depths from the surface.
  SONAR_WINDOW zoom{};
  BEAM rtsBeam = 255;
  U32 depthLines = 0;
  U32 zoomLevel = 0;
  POST_PROCESS_MODE bottomView{};
  UNIT_TYPE units = U_FEET;
  BOOLEAN fishID = FALSE;
  BOOLEAN bottomLock = FALSE;
  U32 style = 0;
  U32 w = 0;
};

// The newest column's smoothed bottom of a store (the column after the
// next-free one in reverse scroll).
U32 newest_bottom(const FULL_SCREEN_TSU* store) {
  // A beam without a store gives bottom 0. RES_TSU is taken here on its own, after the drawing has
  // let go of RES_S_INFO.
  if (store == nullptr) return 0;
  MutexGuard lock(RES_TSU);
  const U32 next = store->u32NextFreeColumn % SONAR_HISTORY_COLUMNS;
  // The ring wraps both ways. In forward scroll a next-free column of 0 means the newest is the
  // last column; in reverse scroll a next-free column of 5 means it is column 6.
  const U32 k = s_bReverseScroll.load() ? (next + 1) % SONAR_HISTORY_COLUMNS
                                        : (next == 0 ? SONAR_HISTORY_COLUMNS - 1 : next - 1);
  return store->aTsuStore[k].u32SmoothedDepthInSamples;
}

const FULL_SCREEN_TSU* zoom_store(BEAM beam) {
  // The composite picture borrows the bottom track of the 200 kHz beam, so this test comes before
  // the general lookup. The bottom-lock fish below make the same choice and must stay in step with
  // it.
  if (beam == BEAM_COMPOSITE_2D) return s_sBeamInfo[BEAM_200KHZ].pTSUStore;
  return beam < NUMBER_OF_BEAM_SLOTS ? s_sBeamInfo[beam].pTSUStore : nullptr;
}

}  // namespace

// Maps a sample to a row by (lower - sample) * 480 / S, with row 0 at the deepest sample. For a
// main window of 0..960, bottom 600, 100 above and 50 below, the ends are rows 155 and 230 and the
// bottom is row 180.
ZOOM_BRACKET T_N_HISTORY_sZoomBracket(U32 u32MainUpperSample, U32 u32MainLowerSample, U32 u32Bottom, U32 u32Above,
                                      U32 u32Below) {
  ZOOM_BRACKET r{};
  // The work is done in signed 64 bits because the bottom may lie below the window, which makes
  // the differences negative, and the product with 480 could overflow 32 bits.
  const S64 S = static_cast<S64>(u32MainLowerSample) - static_cast<S64>(u32MainUpperSample);
  if (S <= 0) return r;
  const S64 lower = static_cast<S64>(u32MainLowerSample);
  const S64 m = static_cast<S64>(u32Bottom);
  // A bottom far outside a narrow window gives very large rows. The clamp keeps them within S32
  // and still well off the screen, so the visibility test stays right.
  r.s32Yb = static_cast<S32>(std::clamp<S64>((lower - m - static_cast<S64>(u32Below)) * 480 / S, -1000000, 1000000));
  r.s32Yt = static_cast<S32>(std::clamp<S64>((lower - m) * 480 / S + static_cast<S64>(u32Above) * 480 / S, -1000000,
                                             1000000));
  r.s32Ym = static_cast<S32>(std::clamp<S64>((lower - m) * 480 / S, -1000000, 1000000));
  // Visible means that some part overlaps rows 0..479. Either end may still be off the screen, and
  // the caller tests each before drawing its tick.
  r.bVisible = (r.s32Yt >= 0 && r.s32Yb <= 479) ? TRUE : FALSE;
  return r;
}

// Works like the bracket but in depth digits, the unit of the labels. A main window of 0..100 with
// a zoom of 40..60 gives a box 96 rows high starting at row 192.
ZOOM_BOX T_N_HISTORY_sZoomBox(U32 u32MainUpperDigits, U32 u32MainLowerDigits, U32 u32ZoomUpperDigits,
                              U32 u32ZoomLowerDigits) {
  ZOOM_BOX r{};
  const S64 D = static_cast<S64>(u32MainLowerDigits) - static_cast<S64>(u32MainUpperDigits);
  // A zoom window that begins at or below the main window's lower limit has no overlap, and an
  // empty main range would divide by zero. Both return a box that is not shown.
  if (D <= 0 || u32ZoomUpperDigits >= u32MainLowerDigits) return r;
  S64 H = (static_cast<S64>(u32ZoomLowerDigits) - static_cast<S64>(u32ZoomUpperDigits)) * 480 / D;
  S64 y = (static_cast<S64>(u32MainLowerDigits) - static_cast<S64>(u32ZoomLowerDigits)) * 480 / D;
  // The part below the main window is cut off. With main 0..100 and zoom 80..120, y is -96 and H
  // is 192, which becomes y = 0 and H = 96.
  if (y < 0) {
    H = std::max<S64>(H + y, 0);
    y = 0;
  }
  // Cuts the part above the screen. The inner minimum keeps the remaining height from going
  // negative when the box starts above row 480.
  H = std::min<S64>(H, 480 - std::min<S64>(y, 480));
  r.s32Y = static_cast<S32>(y);
  r.s32Height = static_cast<S32>(H);
  r.bShown = H > 0 ? TRUE : FALSE;
  return r;
}

// Sets the columns from right to left: main strip, unzoomed picture, divider, zoom strip, zoom
// picture. For an unzoomed width of 200 and strips of 60, U is 257, the unzoomed picture takes
// 543..739 and the zoom picture ends at 479.
ZOOM_LAYOUT T_N_HISTORY_sZoomLayout(LAYER_ID layer, U32 u32UnZoomedWidth, U32 u32StripWidth) {
  ZOOM_LAYOUT l{};
  const S32 w = static_cast<S32>(u32StripWidth);
  l.s32Strip = w;
  // The pane beside the flasher has no unzoomed picture. The zero width set here is what switches
  // off the main picture, its band and its strip in the drawing.
  if (layer == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY) {
    l.s32Unzoomed = 0;
    l.s32U = 0;
  } else {
    l.s32Unzoomed = static_cast<S32>(u32UnZoomedWidth);
    // Without a strip U is just the unzoomed width. With 200, the zoom picture ends at 596 and the
    // unzoomed one fills 600..799.
    l.s32U = w != 0 ? l.s32Unzoomed + w - 3 : l.s32Unzoomed;
  }
  l.s32ZoomRight = 796 - l.s32U - w;
  l.s32UnzoomedLeft = 800 - l.s32U;
  l.s32UnzoomedRight = 799 - w;
  l.s32LabelRight = 799 - l.s32U - (w != 0 ? w + 1 : 0);
  return l;
}

// Copies the settings under the lock, then paints back to front: pictures, fish, zoomed band,
// labels, depth lines, strips. Later steps cover earlier ones, so changing the order changes what
// stays visible.
void T_N_HISTORY_vDrawZoomSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  const LAYER_ID layer = psWindowSpec->currentLayer;
  const BOOLEAN expedited = psWindowSpec->bExpedited;
  const WINDOW_LOCATION& pane = psWindowSpec->drawWindow;
  const bool pane67 = layer == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY;
  ZOOM_COPY z{};
  {
    MutexGuard lock(RES_S_INFO);
    // Must precede the copies, so that they are taken after the settings have been checked for
    // this layer.
    vVerifyAndUpdateWindowSettings(layer);
    z.main = SonarViewInfo.Window[0];
    z.zoom = SonarViewInfo.Window[1];
    if (z.main.ScreenHistory.pBmp == nullptr || z.zoom.ScreenHistory.pBmp == nullptr) return;
    z.rtsBeam = SonarViewInfo.RTSBeam;
    z.depthLines = SonarViewInfo.u32DepthLines;
    z.zoomLevel = SonarViewInfo.u32ZoomLevel;
    z.bottomView = SonarViewInfo.BottomView;
    z.units = SonarViewInfo.unitsDepth;
    z.fishID = SonarViewInfo.bFishID;
    z.bottomLock = SonarViewInfo.bBottomLockZoom;
    // The request is cleared in the shared windows while the copies keep it, and the update itself
    // runs later without the lock. An expedited drawing does no update, so it leaves the request
    // standing for a normal one.
    if (!expedited) {
      SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
      SonarViewInfo.Window[1].bTriggerTotalScreenUpdate = FALSE;
    }
    if (pane67) {
      U32 sfrw = 0;
      H_DATABASE_bFetchU32(FOURCC("SFRW"), &sfrw, nullptr, nullptr);
      // The raw setting is kept as the style, because T_N_HISTORY_vDrawRtsStyle selects by that
      // value, while the width in columns is the setting times the view's multiplier.
      z.style = sfrw;
      z.w = static_cast<U32>(static_cast<float>(sfrw) * s_fFlasherZoomViewRtsWidthMultiplier);
    } else {
      z.style = s_u32SonarZoomRtsWidth;
      z.w = static_cast<U32>(static_cast<float>(s_u32SonarZoomRtsWidth) * s_fZoomViewRtsWidthMultiplier);
    }
  }
  z.w = std::min<U32>(z.w, 300);
  const ZOOM_LAYOUT l = T_N_HISTORY_sZoomLayout(layer, s_u32UnZoomedWidth, z.w);
  const S32 w = l.s32Strip;
  const S32 c = l.s32Unzoomed;
  const S32 U = l.s32U;
  CursorWindow = pane;
  // The cursor's area ends where the strip at the right edge begins: column 740 for a strip of 60.
  // It is set before the range test below, so it is up to date even when nothing is drawn.
  CursorWindow.s32ClipRight = 800 - w;
  T_N_HISTORY_vCursorWindowDrawn(psWindowSpec->currentLayer);

  // An empty range has no scale to draw with, and a bottom-lock window needs some distance above
  // the bottom.
  if (z.main.u32UpperDigits == z.main.u32LowerDigits || z.main.u32UpperSample == z.main.u32LowerSample ||
      (z.bottomLock && z.zoom.u32UpperSample == 0)) {
    return;
  }
  // Pending updates run before the pictures are copied from the history. The zoom window's width
  // here still includes its strip: with U = 257 that is 540 columns for a picture of 480.
  if (!expedited) {
    if (z.main.bTriggerTotalScreenUpdate && c != 0) {
      vTotalScreenUpdate(&z.main, 480, static_cast<U32>(c), z.bottomView, FALSE);
    }
    if (z.zoom.bTriggerTotalScreenUpdate && 797 - U > 0) {
      vTotalScreenUpdate(&z.zoom, 480, static_cast<U32>(797 - U), z.bottomView, z.bottomLock);
    }
  }

  // Pictures.
  const S32 zoomLeft = pane67 ? std::max<S32>(pane.s32ClipLeft, 0) : 0;
  const S32 zoomRight = pane67 ? pane.s32ClipRight - w : l.s32ZoomRight;
  // Depth lines and scale are left out here. The main window's scale follows once the zoom box is
  // drawn, so that its labels lie on top and can keep clear of the box.
  if (!pane67 && c != 0) {
    vDrawSonarWindow(pBitmap, &z.main, static_cast<U32>(l.s32UnzoomedLeft), static_cast<U32>(l.s32UnzoomedRight), 480,
                     z.units, 0, z.fishID, FALSE);
  }
  // An inverted range would give a width of 0, which is fatal in vCopyHistoryToBitmap, or a
  // negative one that wraps to a huge U32.
  if (zoomRight >= zoomLeft) {
    vCopyHistoryToBitmap(pBitmap, &z.zoom.ScreenHistory, static_cast<U32>(zoomRight - zoomLeft + 1),
                         static_cast<U32>(zoomRight));
  }

  // Fish of the zoom window.
  if (z.fishID) {
    // Outside the flasher pane the fish may reach into the zoom strip's columns; the strip is
    // painted later and covers them.
    const S32 fishRight = pane67 ? pane.s32ClipRight - w - 3 : 796 - U;
    const FULL_SCREEN_TSU* store = zoom_store(z.zoom.Beam);
    if (!z.bottomLock) {
      const auto fish = [&](BEAM beam) {
        S_FISHID_vDrawStandardFishHistory(pBitmap, &s_sBeamInfo[beam].FishHistory, zoomLeft, fishRight, 0, 479,
                                          z.zoom.u32UpperSample, z.zoom.u32LowerSample, z.units,
                                          entry(VIEW_ENTRY_WHITE), FALSE);
      };
      // The composite picture shows two beams, so the fish of both are drawn over it.
      if (z.zoom.Beam == BEAM_COMPOSITE_2D) {
        fish(BEAM_LOW_FREQUENCY);
        fish(BEAM_200KHZ);
      } else if (z.zoom.Beam < NUMBER_OF_BEAM_SLOTS) {
        fish(z.zoom.Beam);
      }
    } else if (z.zoom.Beam < NUMBER_OF_BEAM_SLOTS && store != nullptr) {
      const BEAM fishBeam = z.zoom.Beam == BEAM_COMPOSITE_2D ? BEAM_200KHZ : z.zoom.Beam;
      S_FISHID_vDrawBottomLockFishHistory(pBitmap, &s_sBeamInfo[fishBeam].FishHistory, store, zoomLeft, 796 - U, 480,
                                          z.zoom.u32UpperSample, z.zoom.u32LowerSample, z.units,
                                          entry(VIEW_ENTRY_WHITE));
    }
  }

  // The zoomed band on the unzoomed picture.
  U32 zoomRtsUpper = z.zoom.u32UpperSample;
  U32 zoomRtsLower = z.zoom.u32LowerSample;
  if (z.bottomLock) {
    const U32 a = z.zoom.u32UpperSample;
    const U32 b = z.zoom.u32LowerSample;
    const U32 m = newest_bottom(zoom_store(z.zoom.Beam));
    // With bottom 600, 100 above and 50 below, the strip shows samples 500..650. If the bottom is
    // shallower than the distance above, the range starts at 0 and keeps its full length: bottom
    // 60 gives 0..150.
    zoomRtsUpper = m > a ? m - a : 0;
    zoomRtsLower = zoomRtsUpper + a + b;
    if (c != 0) {
      const ZOOM_BRACKET br = T_N_HISTORY_sZoomBracket(z.main.u32UpperSample, z.main.u32LowerSample, m, a, b);
      if (br.bVisible) {
        const S32 tx = 786 - w;
        // A tick is drawn just when its end of the bracket is on the screen, so a missing tick
        // shows that the band continues beyond the edge.
        if (br.s32Yb > 2) {
          filled(pBitmap, entry(VIEW_ENTRY_WHITE), tx, br.s32Yb - 3, 14, 4);
          filled(pBitmap, entry(VIEW_ENTRY_DIVIDER), tx + 1, br.s32Yb - 2, 12, 2);
        }
        if (br.s32Yt < 479) {
          filled(pBitmap, entry(VIEW_ENTRY_WHITE), tx, br.s32Yt, 14, 4);
          filled(pBitmap, entry(VIEW_ENTRY_DIVIDER), tx + 1, br.s32Yt + 1, 12, 2);
        }
        // The upright is cut to the screen. For ends at rows 155 and 230 it fills 155..230 and
        // joins both ticks.
        const S32 y0 = std::max(br.s32Yb, 0);
        const S32 y1 = std::min(br.s32Yt + 1, 479);
        filled(pBitmap, entry(VIEW_ENTRY_WHITE), 794 - w, y0, 5, y1 - y0);
        filled(pBitmap, entry(VIEW_ENTRY_DIVIDER), 795 - w, y0 + 1, 3, y1 - y0 - 2);
      }
      // Marks the bottom itself with "0". Rows too close to the lower edge or off the screen get
      // no label.
      if (br.s32Ym >= 10 && br.s32Ym < 479) {
        const FONT_DEF* f = bold14();
        const Text zero("0");
        const S32 asc = static_cast<S32>(G_FONTS_u32GetAscenderHeight(f));
        const S32 tw = zero.width(f);
        const S32 bx = 790 - w - tw;
        const S32 by = br.s32Ym - 1 - (19 - asc) / 2;
        translucent(pBitmap, bx, by, tw + 5, 23 - asc);
        put(pBitmap, entry(VIEW_ENTRY_WHITE), bx + 3, by + 3, f, zero);
      }
    }
  } else if (c != 0) {
    const ZOOM_BOX box = T_N_HISTORY_sZoomBox(z.main.u32UpperDigits, z.main.u32LowerDigits, z.zoom.u32UpperDigits,
                                              z.zoom.u32LowerDigits);
    if (box.bShown) {
      const S32 x = 799 - U;
      // The box must stop short of the strip. For a width of 200 it covers columns 542..737 with a
      // strip of 60, and 599..799 with none.
      const S32 W = w != 0 ? c - 4 : c + 1;
      // Four nested one-pixel outlines, white, black, black, white, stay visible on any palette.
      // In a box 5 rows high the innermost would have height -1 and is dropped by outline.
      for (S32 k = 0; k < 4; ++k) {
        const U32 e = (k == 0 || k == 3) ? VIEW_ENTRY_WHITE : VIEW_ENTRY_BLACK;
        outline(pBitmap, entry(e), x + k, box.s32Y + k, W - 2 * k, box.s32Height - 2 * k);
      }
      // The main window's labels keep clear of the box's four-pixel edges.
      s_labelFrame = {TRUE, x, box.s32Y, x + W - 1, box.s32Y + box.s32Height - 1, 4, 4, 4, 4};
    }
  }
  if (!pane67) {
    // Has to run while s_labelFrame describes the zoom box, that is, between setting it above and
    // clearing it below.
    vDrawDepthScale(pBitmap, static_cast<U32>(std::max<S32>(pane.s32ClipLeft, 0)), static_cast<U32>(799 - w),
                    z.main.u32UpperDigits, z.main.u32LowerDigits, 480, z.main.bManualDepthRange, FALSE, FALSE, 0);
  }
  // The zoom window's labels must not dodge a box on the other picture, so the frame is cleared
  // first. The flasher pane has c = 0 and keeps the highlight frame that FramedLabels set for it.
  if (c != 0) s_labelFrame = LABEL_FRAME{};

  // Labels of the zoom window.
  const S32 R = l.s32LabelRight;
  const BOOLEAN onLeft = pane67 ? TRUE : FALSE;
  const S32 left = std::max<S32>(pane.s32ClipLeft, 0);
  if (!z.bottomLock) {
    vDrawDepthScale(pBitmap, static_cast<U32>(left), static_cast<U32>(std::max(R, 0)), z.zoom.u32UpperDigits,
                    z.zoom.u32LowerDigits, 480, FALSE, onLeft, FALSE, 0);
    // The limit keeps the index inside the six entries of kZoomLevelList.
    const U32 level = std::min<U32>(z.zoomLevel, 5);
    if (pane67) {
      make_zoom_icons();
      // The icon stands ten pixels right of the upper depth label and ends at the top row,
      // starting at 480 - 22 = 458.
      const POINT at{static_cast<S32>(s_u32Flasher2DZoomIconX.load()) + 10, 480 - kZoomIconHeight};
      G_ICON_vPut(pBitmap, &s_zoomIcons[std::min<U32>(level, 3)], &at);
    } else {
      corner_label(pBitmap, bold21(), Text(kZoomLevelList[level]));
    }
  } else {
    divider(pBitmap, R, VIEW_ENTRY_WHITE, VIEW_ENTRY_DIVIDER);
    const FONT_DEF* f = bold21();
    const S32 g = 28 - static_cast<S32>(G_FONTS_u32GetAscenderHeight(f));
    char digits[16];
    // In bottom lock the upper label gives the distance above the bottom, and the second label,
    // "0", stands at the bottom's own row.
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(z.zoom.u32UpperDigits));
    const Text upper(digits);
    const Text zero("0");
    S32 ux = onLeft ? left : R - upper.width(f) - 7;
    S32 uy = 478 - g;
    T_N_HISTORY_vKeepLabelInsideFrame(&ux, &uy, upper.width(f) + 5, g + 4);
    translucent(pBitmap, ux, uy, upper.width(f) + 5, g + 4);
    put(pBitmap, entry(VIEW_ENTRY_WHITE), ux + 3, uy + 3, f, upper);
    const U32 ab = z.zoom.u32UpperSample + z.zoom.u32LowerSample;
    // The bottom lies at a fixed row, in proportion to the two distances: 100 above and 50 below
    // put it at row 160. The product is taken in 64 bits so that a large sample count cannot
    // overflow.
    const S32 yB = ab != 0 ? static_cast<S32>(static_cast<U64>(z.zoom.u32LowerSample) * 480 / ab) : 0;
    S32 zx = onLeft ? left : R - zero.width(f) - 7;
    S32 zy = yB - (g + 2) / 2;
    T_N_HISTORY_vKeepLabelInsideFrame(&zx, &zy, zero.width(f) + 5, g + 4);
    translucent(pBitmap, zx, zy, zero.width(f) + 5, g + 4);
    put(pBitmap, entry(VIEW_ENTRY_WHITE), zx + 3, zy + 3, f, zero);
    if (!pane67) corner_label(pBitmap, bold17(), Text(narrow(sonar_text::Bottom_Lock)));
  }

  // Depth lines of the zoom window.
  if (pane67) {
    vDrawDepthLines(pBitmap, z.depthLines, static_cast<U32>(left), static_cast<U32>(799 - w), 480,
                    z.zoom.u32UpperDigits, z.zoom.u32LowerDigits, TRUE, 0);
  } else {
    // The lines stop left of the zoom strip, at column 478 for U = 257 and a strip of 60. The
    // floor at 0 keeps a very wide unzoomed picture from wrapping the unsigned column.
    vDrawDepthLines(pBitmap, z.depthLines, 0, static_cast<U32>(std::max(796 - U - (w != 0 ? w + 1 : 0), 0)), 480,
                    z.zoom.u32UpperDigits, z.zoom.u32LowerDigits, FALSE, 0);
  }

  // Real-time strips and their divider.
  if (w != 0 && z.rtsBeam <= BEAM_DOWN_IMAGING) {
    U8 mainSamples[RTS_SAMPLES];
    U8 zoomSamples[RTS_SAMPLES];
    // Both strips show the same beam over different ranges, so each window's samples are fetched
    // separately and line up row by row with its own picture.
    T_N_HISTORY_vFetchRtsSamples(z.rtsBeam, z.main.u32UpperSample, z.main.u32LowerSample, mainSamples, RTS_SAMPLES);
    T_N_HISTORY_vFetchRtsSamples(z.rtsBeam, zoomRtsUpper, zoomRtsLower, zoomSamples, RTS_SAMPLES);
    if (c != 0) T_N_HISTORY_vDrawRtsStyle(pBitmap, z.style, mainSamples, 800, static_cast<U32>(w), z.rtsBeam);
    // With U = 257 and a strip of 60 this fills columns 481..540. The divider then covers
    // 540..542, just left of the unzoomed picture.
    T_N_HISTORY_vDrawRtsStyle(pBitmap, z.style, zoomSamples, static_cast<U32>(798 - U), static_cast<U32>(w),
                              z.rtsBeam);
    divider(pBitmap, 799 - U, VIEW_ENTRY_WHITE, VIEW_ENTRY_BLACK);
  }
  if (!pane67) {
    // Comes after the depth scales, because the label must end left of the box edge recorded in
    // s_u32ScaleBoxLeft.
    T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, UI_hooks().T_INFO_u32XOrigin(), static_cast<U32>(pane.s32ClipBottom),
                                     s_u32ScaleBoxLeft.load(), s_ChirpInfo.u32ChirpType);
  }
}

// Gives the database item of a split view's weight-marker setting, or of its probe setting when
// bWeight is FALSE. A result of 0 means the view has no downrigger settings, and the caller then
// skips the scan.
FOURCHARID T_N_HISTORY_u32SplitDromelItem(LAYER_ID view, BOOLEAN bWeight) {
  switch (static_cast<S32>(view)) {
    case 26:
      return bWeight ? FOURCC("SCW2") : FOURCC("SCH2");
    case 29:
      return bWeight ? FOURCC("SCW3") : FOURCC("SCH3");
    case 31:
      return bWeight ? FOURCC("SCW4") : FOURCC("SCH4");
    case 52:
      return bWeight ? FOURCC("SCW5") : FOURCC("SCH5");
    default:
      return 0;
  }
}

// Draws one history window into its pane with the strip at the pane's right edge. Downrigger marks
// share that strip and, when active, decide its width and style.
void T_N_HISTORY_vDrawSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  // The current view picks the downrigger settings, while the window settings are checked for the
  // layer being drawn.
  const LAYER_ID view = U_VIEW_eCurrentView();
  const BOOLEAN expedited = psWindowSpec->bExpedited;
  const WINDOW_LOCATION& pane = psWindowSpec->drawWindow;
  SONAR_WINDOW main{};
  U32 rtsSetting = 0;
  UNIT_TYPE units = U_FEET;
  U32 depthLines = 0;
  POST_PROCESS_MODE bottomView{};
  BOOLEAN fishID = FALSE;
  BEAM rtsBeam = 255;
  {
    MutexGuard lock(RES_S_INFO);
    vVerifyAndUpdateWindowSettings(psWindowSpec->currentLayer);
    main = SonarViewInfo.Window[0];
    if (main.ScreenHistory.pBmp == nullptr) return;
    rtsSetting = SonarViewInfo.u32RTSWidth;
    units = SonarViewInfo.unitsDepth;
    depthLines = SonarViewInfo.u32DepthLines;
    bottomView = SonarViewInfo.BottomView;
    fishID = SonarViewInfo.bFishID;
    rtsBeam = SonarViewInfo.RTSBeam;
    if (!expedited) SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
  }
  DROMEL_DISPLAY dromels{};
  bool dromelMode = false;
  U32 w = static_cast<U32>(static_cast<float>(rtsSetting) * s_fRtsWidthMultiplier);
  const FOURCHARID cw = T_N_HISTORY_u32SplitDromelItem(view, TRUE);
  if (cw != 0) {
    T_N_HISTORY_vScanDromels(&dromels, cw, T_N_HISTORY_u32SplitDromelItem(view, FALSE));
    // Needs both a connected downrigger and the weight-marker setting. The first condition also
    // keeps the table index below from wrapping, as it subtracts 1 from the count.
    dromelMode = dromels.u32Number != 0 && dromels.bCwEnable;
    if (dromelMode) w = s_u32DromelRtsWidth[std::min<U32>(dromels.u32Number, DROMEL_DEVICES) - 1];
  }
  w = std::min<U32>(w, 300);
  const SPLIT_WINDOW_TYPE active = psWindowSpec->activeWindow;
  // In a split, just the active pane may claim the cursor window. The pane's side is told by its
  // left edge: 0 is the left pane, anything else the right one.
  if (psWindowSpec->drawWindowType == SPLIT_FULL_WINDOW || (active == SPLIT_RIGHT_WINDOW && pane.s32ClipLeft != 0) ||
      (active == SPLIT_LEFT_WINDOW && pane.s32ClipLeft == 0)) {
    CursorWindow = pane;
    T_N_HISTORY_vCursorWindowDrawn(psWindowSpec->currentLayer);
  }
  const S32 left = std::max<S32>(pane.s32ClipLeft, 0);
  // Three columns stay free between picture and strip. A pane of 400..799 with a strip of 60 has
  // its picture end at 736 and its strip fill 740..799.
  const S32 R = w != 0 ? pane.s32ClipRight - static_cast<S32>(w) - 3 : pane.s32ClipRight;
  // A pane too narrow for the strip has no room for a picture, and the widths below would wrap as
  // unsigned values.
  if (R < left) return;
  if (!expedited && main.bTriggerTotalScreenUpdate) {
    vTotalScreenUpdate(&main, 480, static_cast<U32>(R - left + 1), bottomView, FALSE);
  }
  vDrawSonarWindow(pBitmap, &main, static_cast<U32>(left), static_cast<U32>(R), 480, units, depthLines, fishID, TRUE);
  const bool strip = w != 0 && rtsBeam <= BEAM_DOWN_IMAGING;
  if (strip || dromelMode) {
    // Starts as zeros so that, in downrigger mode without a usable beam, the strip is still drawn,
    // with empty samples.
    U8 samples[RTS_SAMPLES] = {};
    if (rtsBeam <= BEAM_DOWN_IMAGING) {
      T_N_HISTORY_vFetchRtsSamples(rtsBeam, main.u32UpperSample, main.u32LowerSample, samples, RTS_SAMPLES);
    }
    // Downrigger mode uses style 66 whatever the user's strip setting is.
    T_N_HISTORY_vDrawRtsStyle(pBitmap, dromelMode ? 66u : rtsSetting, samples,
                              static_cast<U32>(pane.s32ClipRight + 1), w, rtsBeam <= BEAM_DOWN_IMAGING ? rtsBeam : 0);
    if (strip) {
      // Drawn after the strip so that the marks lie over it. The displayed limits in metres place
      // each depth on the same scale as the picture.
      vDrawDromelWeight(pBitmap, &dromels, static_cast<U32>(R) + w, main.fUpperDisplayedMetres,
                        main.fLowerDisplayedMetres);
    }
  }
  T_N_HISTORY_vDrawSonar2DFreqency(pBitmap, UI_hooks().T_INFO_u32XOrigin(), static_cast<U32>(pane.s32ClipBottom),
                                   s_u32ScaleBoxLeft.load(), s_ChirpInfo.u32ChirpType);
}

namespace {

// Labels on the left of the pane keep inside the highlight frame while the
// view task frames the pane, for one drawing.
class FramedLabels {
 public:
  explicit FramedLabels(const WINDOW_SPECIFICATION* ws) {
    // Without a highlight the frame stays off and the labels keep their normal places. A null
    // specification is let through because the drawing functions test for it themselves.
    if (ws == nullptr || T_VIEW_bPaneGetsHighlight(ws) == FALSE) return;
    const WINDOW_LOCATION& p = ws->drawWindow;
    s_labelFrame = {TRUE,
                    p.s32ClipLeft,
                    p.s32ClipBottom,
                    p.s32ClipRight,
                    p.s32ClipTop,
                    T_VIEW_HIGHLIGHT_LEFT,
                    T_VIEW_HIGHLIGHT_BOTTOM,
                    T_VIEW_HIGHLIGHT_RIGHT,
                    T_VIEW_HIGHLIGHT_TOP};
  }
  // Clears the frame on every way out, including the early returns of the drawing, so that it
  // cannot move the labels of the next window.
  ~FramedLabels() { s_labelFrame = LABEL_FRAME{}; }
  // A copy would clear the shared frame when destroyed, while the original's drawing still needs
  // it.
  FramedLabels(const FramedLabels&) = delete;
  FramedLabels& operator=(const FramedLabels&) = delete;
};

}  // namespace

void T_N_HISTORY_vDrawSonarFlasherSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  {
    const FramedLabels framed(psWindowSpec);
    // Runs inside the block so that the frame is gone again before anything else is drawn.
    T_N_HISTORY_vDrawFullScreenSonar(pBitmap, psWindowSpec);
  }
  if (pBitmap == nullptr) return;
  // The black line on column 0 separates the pane from its neighbour. It is drawn last, or the
  // picture would cover it.
  POINT a{0, 0};
  POINT b{0, 480};
  G_LINE_vDraw(pBitmap, entry(VIEW_ENTRY_BLACK), &a, &b);
}

void T_N_HISTORY_vDrawZoomSonarFlasherSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  {
    const FramedLabels framed(psWindowSpec);
    // The zoom drawing leaves the frame set here in place, because it clears the frame just when
    // it has an unzoomed picture.
    T_N_HISTORY_vDrawZoomSonar(pBitmap, psWindowSpec);
  }
  if (pBitmap == nullptr) return;
  POINT a{0, 0};
  POINT b{0, 480};
  G_LINE_vDraw(pBitmap, entry(VIEW_ENTRY_BLACK), &a, &b);
}

// Makes the icons on first use. The pointer refers to static storage, so it stays valid and must
// not be freed; levels above 3 get the last icon.
const ICON* T_N_HISTORY_pZoomIcon(U32 u32ZoomLevel) {
  make_zoom_icons();
  return &s_zoomIcons[std::min<U32>(u32ZoomLevel, 3)];
}
