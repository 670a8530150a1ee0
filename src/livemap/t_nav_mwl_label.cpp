// The depth numbers of the live map's contour labels on a chart pane, and
// the colour bar (the legend of the depth or bottom-type overlay) in the
// pane's lower-right corner.
#include <cmath>
#include <cstdio>

#include "assets/images.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_truetype.h"
#include "livemap/t_nav_mwl_blit.h"
#include "nav/t_nav.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/u_wstring.h"
#include "ui/u_view.h"

// Puts two things on a chart pane: the rotated depth numbers along the contours and the palette
// image with its range ends. For the numbers, a grid of label cells is walked, each usable label
// is moved from latitude and longitude to Mercator units and then to a pixel, and it is drawn if
// that pixel lies in the pane. For the bar, the settings decide whether it shows, which image it
// uses and where it stands. Both turn metres into text through the same helper, so unit and
// rounding agree.
const ICON* const g_MWL_Hardness_Palette[6] = {
    &MapWeaver_Hardness_Palette_1, &MapWeaver_Hardness_Palette_2, &MapWeaver_Hardness_Palette_3,
    &MapWeaver_Hardness_Palette_4, &MapWeaver_Hardness_Palette_5, &MapWeaver_Hardness_Palette_6,
};
const ICON* const g_MWL_Vegetaion_Palette[7] = {
    &MapWeaver_Vegetation_Palette_1, &MapWeaver_Vegetation_Palette_2, &MapWeaver_Vegetation_Palette_3,
    &MapWeaver_Vegetation_Palette_4, &MapWeaver_Vegetation_Palette_5, &MapWeaver_Vegetation_Palette_6,
    &MapWeaver_Vegetation_Palette_7,
};

namespace {

// Half and whole width of the Mercator world, in the units of the label and centre coordinates.
// The second must stay twice the first, or the fold across the 180° meridian lands off the map.
constexpr S32 kHalfWorldMM = 20038300;
constexpr S32 kWorldMM = 40076600;

// Gives 0 while there is no colour table; the mask keeps the index within 256 entries.
COLOR table_colour(U32 entry) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry & 0xFF] : 0; }

const FONT_DEF* font14() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

U32 depth_unit() {
  U32 unit = 0;
  H_DATABASE_bFetchU32(FOURCC("SUDP"), &unit, nullptr, nullptr);
  return unit;
}

// A depth in metres as the user's whole number: feet and fathoms converted,
// rounded, never below 0.
void depth_text(double dMetres, U32 u32Unit, char* pText, std::size_t size) {
  double v = dMetres;
  // Units other than feet and fathoms leave the value in metres.
  if (u32Unit == U_FEET || u32Unit == U_FATHOMS) v = dConvertFromInternal(v, D_DEPTH, static_cast<UNIT_TYPE>(u32Unit));
  // The clamp comes before the rounding so that the result fits the int cast below; NaN and
  // infinities become 0. For example, 2.5 gives 3 and -0.4 gives 0.
  long n = std::isfinite(v) ? std::lround(std::fmin(std::fmax(v, 0.0), 1.0e9)) : 0;
  // At most 10 digits and a terminator are written here. The next call rewrites the text in place
  // without being told the size, so callers need a buffer with room to spare, as their 32 bytes
  // have.
  std::snprintf(pText, size, "%d", static_cast<int>(n));
  U_WSTRING_vReplaceNarrowWithWide(pText);
}

// The array reference accepts only four-character literals, so an id of another length does not
// compile.
U32 setting_u32(const char (&id)[5], U32 fallback) {
  DB_DATA_TYPE v{};
  return T_NAV_bLiveMapSetting(FOURCC(id), &v) != FALSE ? v.u32Val : fallback;
}

}  // namespace

// ---- Depth labels ----

void T_NAV_vRenderMWLLabel(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, MWL_OVERLAY* pMwlOverlay, int ChartRelativeCenterX,
                           int ChartRelativeCenterY, int s32ScreenClipXLeft, int s32ScreenClipYBottom,
                           int s32ScreenClipWidth, int s32ScreenClipHeight, double dScale) {
  if (pNVI == nullptr || pBitmap == nullptr || pMwlOverlay == nullptr || pMwlOverlay->MapLabels.bValid == FALSE) return;
  // The smaller the scale, the wider the step taken after a drawn label. At 0.3 the step is 3: a
  // label drawn in column 4 makes column 7 the next one looked at.
  const int r = dScale >= 0.9 ? 1 : dScale >= 0.5 ? 2 : dScale >= 0.25 ? 3 : 5;
  const U32 unit = depth_unit();
  const FONT_DEF* font = font14();
  const COLOR colour = table_colour(32);
  const double chartDeg = pNVI->RotContext.AngleRad * 57.29577951308232;
  for (int e = 0; e < MWL_LABEL_CELLS;) {
    bool rowDrawn = false;
    for (int f = 0; f < MWL_LABEL_CELLS;) {
      MWL_DEPTH_LABEL& L = pMwlOverlay->MapLabels.eDepthLabels[e][f];
      bool drawn = false;
      if (L.bIsValid != FALSE && L.bNeedUpdate == FALSE) {
        // The conversion is done once and kept in the overlay's label. Code that changes a label's
        // latitude or longitude must clear this flag, or the number stays at its old place.
        if (L.bConvertedIntoMM == FALSE) {
          const POSITION pos{L.dLabelLat, L.dLabelLong};
          POINT mm{0, 0};
          nv_DegrToMeter(&pos, &mm);
          L.s32LabelLatMM = mm.y;
          L.s32LabelLongMM = mm.x;
          L.bConvertedIntoMM = TRUE;
        }
        S64 x = static_cast<S64>(L.s32LabelLongMM) - ChartRelativeCenterX;
        // Takes the short way round the world: a label at 20000000 seen from a centre at -20000000
        // differs by 40000000, which folds to -76600, just across the meridian.
        if (x > kHalfWorldMM) x -= kWorldMM;
        if (x < -kHalfWorldMM) x += kWorldMM;
        POINT pt{static_cast<S32>(x), static_cast<S32>(static_cast<S64>(L.s32LabelLatMM) - ChartRelativeCenterY)};
        U_NAV_vConvertMMToPixelMWLRotation(&pt, &pNVI->RotContext, pNVI->nPixelsPerMMM, pBitmap->pixels_wide / 2,
                                           pBitmap->pixels_high / 2);
        // Only the label's anchor point is tested, not the extent of its text, and a point exactly
        // on an edge is left out.
        if (s32ScreenClipXLeft < pt.x && pt.x < s32ScreenClipXLeft + s32ScreenClipWidth &&
            s32ScreenClipYBottom < pt.y && pt.y < s32ScreenClipYBottom + s32ScreenClipHeight) {
          char text[32];
          depth_text(L.dDepth, unit, text, sizeof text);
          // Keep the text upright whichever way the contour runs.
          double deg = chartDeg - L.dRotation;
          if (std::isfinite(deg)) {
            // Reducing to less than a full turn first limits the loops to two steps: 350 becomes
            // 170, then -10.
            deg = std::fmod(deg, 360.0);
            while (deg > 90.0) deg -= 180.0;
            while (deg < -90.0) deg += 180.0;
          } else {
            deg = 0.0;
          }
          // Half the text's width as the pivot keeps the number centred on its point at any angle.
          const POINT centre{static_cast<S32>(G_TRUETYPE_M_u32GetWidth(text, font) / 2), 6};
          G_TRUETYPE_M_vPutRotated(pBitmap, text, &pt, colour, font, &centre, deg * 0.017453292519943295);
          drawn = true;
          rowDrawn = true;
        }
      }
      // A cell that draws nothing advances by one, so skipped labels do not thin out their
      // neighbours. Rows follow the same rule below.
      f += drawn ? r : 1;
    }
    e += rowDrawn ? r : 1;
  }
}

// ---- Colour bar ----

const ICON* T_NAV_pMWLColorBarImage(U32 u32Mode, U32 u32DepthPalette, U32 u32BTType, U32 u32BHPalette,
                                    U32 u32VegPalette) {
  // The depth palette numbers have gaps (6 is the fourth image, 31 the ninth), hence a switch
  // instead of an index; an unknown number gets the range bar.
  if (u32Mode == 1) {
    switch (u32DepthPalette) {
      case 1: return &MapWeaver_Generic_Palette_1;
      case 2: return &MapWeaver_Generic_Palette_2;
      case 3: return &MapWeaver_Generic_Palette_3;
      case 6: return &MapWeaver_Generic_Palette_4;
      case 8: return &MapWeaver_Generic_Palette_5;
      case 9: return &MapWeaver_Generic_Palette_6;
      case 10: return &MapWeaver_Generic_Palette_7;
      case 11: return &MapWeaver_Generic_Palette_8;
      case 31: return &MapWeaver_Generic_Palette_9;
      case 32: return &MapWeaver_Generic_Palette_10;
      case 33: return &MapWeaver_Generic_Palette_11;
      case 34: return &MapWeaver_Generic_Palette_12;
      default: return &MapWeaver_Range_ColorBar;
    }
  }
  if (u32Mode != 2) return nullptr;
  // The palette values are persisted settings: one from another version may
  // lie outside the tables.
  if (u32BTType == 1) return u32BHPalette >= 1 && u32BHPalette <= 6 ? g_MWL_Hardness_Palette[u32BHPalette - 1] : nullptr;
  // Every kind other than 1 is looked up as vegetation. Palettes count from 1, so 7 reads index 6;
  // null tells the caller to draw no bar.
  return u32VegPalette >= 1 && u32VegPalette <= 7 ? g_MWL_Vegetaion_Palette[u32VegPalette - 1] : nullptr;
}

MWL_COLORBAR_PLACE T_NAV_sMWLColorBarPlace(U32 u32ViewPriority, BOOLEAN bRightPane, BOOLEAN bNorthUp) {
  const bool twoCharts =
      u32ViewPriority == CHART_PLUS_CHART_VIEW_PRIORITY || u32ViewPriority == CHART_PLUS_CHART_ICE_VIEW_PRIORITY;
  // Must come before the north-up test, since this pane keeps its place whatever the orientation.
  if (twoCharts && bRightPane == FALSE) return {10, 0};  // the main pane has no north-up indicator there
  const bool instrument = u32ViewPriority == CHART_INSTRUMENT_VIEW_PRIORITY ||
                          u32ViewPriority == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY;
  if (bNorthUp == FALSE) return {instrument ? 96 : 10, 0};
  return instrument ? MWL_COLORBAR_PLACE{96, 113} : MWL_COLORBAR_PLACE{73, 0};
}

void T_NAV_vRenderMWLColorBar(NAV_VIEW_INFO* pNVI, BOOLEAN bRightPane) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  BITMAP* b = pNVI->pBitmap;
  BOOLEAN northUp = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC("SNUP"), &northUp, nullptr, nullptr) == FALSE) northUp = FALSE;
  const bool right = bRightPane != FALSE;
  const U32 mode = setting_u32(right ? "SARA" : "SACB", 0);
  const U32 kind = setting_u32("SABT", 0);
  if (mode == 1) {
    // The bar goes away with its overlay: zero opacity or a cleared flag for this pane is enough
    // to leave it out.
    if (setting_u32(right ? "SART" : "SACT", 0) == 0 || setting_u32(right ? "SARO" : "SACH", FALSE) == FALSE) return;
  } else if (mode == 2) {
    if (setting_u32(right ? "SABR" : "SABL", FALSE) == FALSE) return;
    const U32 opacity = kind == 1 ? setting_u32(right ? "SARH" : "SAHL", 0) : setting_u32(right ? "SARV" : "SAVL", 0);
    if (opacity == 0) return;
  } else {
    return;
  }
  const ICON* icon = T_NAV_pMWLColorBarImage(mode, setting_u32("SAC1", 0), kind, setting_u32("SABC", 0),
                                             setting_u32("SAVC", 0));
  if (icon == nullptr) return;
  S32 view = -2;
  if (H_DATABASE_bFetchS32(FOURCC("CVEW"), &view, nullptr, nullptr) == FALSE) view = -2;
  // A stored -3 means the view has to be asked for; a failed fetch keeps -2 and skips this.
  if (view == -3) view = static_cast<S32>(U_VIEW_eCurrentView());
  const MWL_COLORBAR_PLACE place = T_NAV_sMWLColorBarPlace(static_cast<U32>(view), bRightPane, northUp);
  // Measured back from the right clip edge: with the edge at 800, an image 100 wide and a shift of
  // 73, the bar starts at 617.
  const S32 x0 = b->s32ClipRight - icon->nWidth - 10 - place.s32ShiftLeft;
  const S32 y0 = place.s32BaseY;
  if (mode != 1) {
    const POINT at{x0, y0};
    G_ICON_vPut(b, icon, &at);
    return;
  }
  // The depth bar is raised by 21 to leave room beneath it for the number boxes, which are 18
  // high.
  const POINT at{x0, y0 + 21};
  G_ICON_vPut(b, icon, &at);
  // The range ends in the user's unit; an end missing from the settings is left out.
  const U32 unit = depth_unit();
  const FONT_DEF* font = font14();
  float minimum = 0.0f, maximum = 0.0f;
  const bool haveMin = H_DATABASE_bFetchFloat(FOURCC("SACN"), &minimum, nullptr, nullptr) != FALSE;
  const bool haveMax = H_DATABASE_bFetchFloat(FOURCC("SACX"), &maximum, nullptr, nullptr) != FALSE;
  char text[32];
  if (haveMax) {
    depth_text(maximum, unit, text, sizeof text);
    const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text)));
    // Right-aligned: with an image 100 wide and text 20 wide, the text starts at x0 + 76 and its
    // box spans x0 + 74 to x0 + 98. The box is filled first because it would otherwise cover the
    // number.
    POINT t{x0 + icon->nWidth - 4 - tw, y0 + 3};
    const POINT box{t.x - 2, y0};
    G_BOX_vDrawFilled(b, table_colour(237), &box, static_cast<U32>(tw + 4), 18);
    G_STRING_vPut(b, table_colour(35), &t, font, reinterpret_cast<const BYTE*>(text));
  }
  if (haveMin) {
    depth_text(minimum, unit, text, sizeof text);
    const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text)));
    POINT t{x0 + 2, y0 + 3};
    const POINT box{x0, y0};
    G_BOX_vDrawFilled(b, table_colour(237), &box, static_cast<U32>(tw + 4), 18);
    G_STRING_vPut(b, table_colour(35), &t, font, reinterpret_cast<const BYTE*>(text));
  }
}
