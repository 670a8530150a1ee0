#include "chartoverlay/t_nav_ais_draw.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "assets/images.h"
#include "chartoverlay/t_nav_route_draw.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_image32.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_geometry.h"
#include "nmea/ais/t_nmea_ais.h"
#include "runtime/h_database.h"
#include "runtime/h_tick.h"
#include "runtime/u_wstring.h"
#include "vendorkit/gr_graphics.h"

namespace {

// Knots to metres per second.
constexpr double kAisKnotsToMetresPerSecond = 0.5144444444444445;
// Knots times minutes to metres (1852 / 60).
constexpr double kAisKnotMinutesToMetres = 30.866666666666667;
// Below this own speed (knots) the own boat's closest-approach line is not drawn.
constexpr double kAisOwnMinimumSpeedKnots = 0.25;
constexpr double kAisPi = 3.14159265358979323846;
// The course vector is clipped to -800..800 pixels, the closest-approach
// lines to 0..1600.
constexpr S32 kAisVectorClip = 800;
constexpr S32 kAisCpaClipLow = 0;
constexpr S32 kAisCpaClipHigh = 1600;
// The label's text: a call sign, or up to 20 digits of an MMSI, widened.
constexpr size_t kAisLabelBytes = 64;

// One row of the family list: a ship type range (inclusive) and its family.
struct AIS_SHIP_TYPE_RANGE {
  U8 u8First;
  U8 u8Last;
  AIS_SHIP_FAMILY eFamily;
};

// The family list; the first match wins, anything unlisted is unknown.
constexpr std::array<AIS_SHIP_TYPE_RANGE, 15> s_AisShipTypeRanges = {{
    {20, 29, AIS_FAMILY_DREDGE},
    {33, 34, AIS_FAMILY_DREDGE},
    {38, 39, AIS_FAMILY_DREDGE},
    {54, 59, AIS_FAMILY_DREDGE},
    {40, 49, AIS_FAMILY_CARGO},
    {53, 53, AIS_FAMILY_CARGO},
    {70, 89, AIS_FAMILY_CARGO},
    {30, 30, AIS_FAMILY_PASSENGER},
    {37, 37, AIS_FAMILY_PASSENGER},
    {60, 69, AIS_FAMILY_PASSENGER},
    {50, 50, AIS_FAMILY_TUG},
    {52, 52, AIS_FAMILY_TUG},
    {35, 35, AIS_FAMILY_LAW},
    {31, 32, AIS_FAMILY_TOW},
    {36, 36, AIS_FAMILY_SAIL},
}};

// The icons by family and variant (normal, grey, red).
const std::array<std::array<const ICON*, AIS_VARIANT_COUNT>, AIS_FAMILY_COUNT> s_AisIcons = {{
    {&dredge_boat_0, &dredge_boat_grey0, &dredge_boat_red0},
    {&cargo_boat_0, &cargo_boat_grey0, &cargo_boat_red0},
    {&passenger_boat_0, &passenger_boat_grey0, &passenger_boat_red0},
    {&tug_boat_0, &tug_boat_grey0, &tug_boat_red0},
    {&law_boat_0, &law_boat_grey0, &law_boat_red0},
    {&tow_boat_0, &tow_boat_grey0, &tow_boat_red0},
    {&sail_boat_0, &sail_boat_grey0, &sail_boat_red0},
    {&unknown_boat_0, &unknown_boat_grey0, &unknown_boat_red0},
}};

// Degrees turned against the chart's rotation, modulo 360.
double ais_relative_to_chart(double degrees, S32 nChartRotation) {
  if (nChartRotation == 0) return degrees;
  return std::fmod(degrees + 360.0 - nChartRotation, 360.0);
}

// lrintf of an angle that is a finite number; 0 (north) otherwise.
S32 ais_whole_degrees(double degrees) {
  if (!std::isfinite(degrees) || std::fabs(degrees) > 1.0e6) return 0;
  return static_cast<S32>(std::lrintf(static_cast<float>(degrees)));
}

// The end of a line of `length` pixels from `from` along the whole-degree
// bearing a (y up).
POINT ais_end_along(POINT from, S32 length, S32 a) {
  return POINT{from.x + static_cast<S32>((S64{length} * U_NAV_nIntSin(a) + 0x8000) >> 16),
               from.y + static_cast<S32>((S64{length} * U_NAV_nIntCos(a) + 0x8000) >> 16)};
}

// A kit line of tool 0 in a kit colour index, clipped to [lower, upper].
void ais_kit_line(NAV_VIEW_INFO* pNVI, U32 u32Color, POINT from, POINT to, S32 lower, S32 upper) {
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetDrawingTool(gc, 0);
  gr_SetColor(gc, u32Color);
  U_NAV_vClipLineToBox(&from, &to, lower, upper);
  gr_SetAbsPenPos(gc, from.x, from.y);
  gr_DrawAbsLine(gc, to.x, to.y);
}

// An icon drawn upright with its centre on the point.
void ais_put_centred(BITMAP* pBitmap, const ICON* pIcon, POINT centre) {
  const POINT at{centre.x - static_cast<S32>(G_ICON_u32GetWidth(pIcon)) / 2,
                 centre.y - static_cast<S32>(G_ICON_u32GetHeight(pIcon)) / 2};
  G_ICON_vPut(pBitmap, pIcon, &at);
}

const FONT_DEF* ais_label_font() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

// The own speed over ground in knots; 0 when it cannot be read.
double ais_own_sog_knots() {
  float fSog = 0.0f;
  if (H_DATABASE_bFetchFloat(FOURCC("ISOG"), &fSog, nullptr, nullptr) == FALSE) return 0.0;
  return dConvertFromInternal(fSog, D_SPEED, U_KNOTS);
}

// The label: the call sign when it has one, else the MMSI, widened in a
// Unicode language.
void ais_label_text(const aisTargetINFO& info, char (&sMMSI)[kAisLabelBytes]) {
  std::memset(sMMSI, 0, sizeof sMMSI);
  if (info.CallSign[0] != 0) {
    // A call sign fills its 8 bytes without a terminator when it is 8 long.
    for (size_t i = 0; i < sizeof info.CallSign && info.CallSign[i] != 0; ++i) {
      sMMSI[i] = static_cast<char>(info.CallSign[i]);
    }
  } else {
    std::snprintf(sMMSI, sizeof sMMSI, "%ld", static_cast<long>(info.MMSI));
  }
  U_WSTRING_vReplaceNarrowWithWide(sMMSI);
}

}  // namespace

AIS_SHIP_FAMILY T_NAV_eAisShipFamily(U32 u32ShipType) {
  for (const AIS_SHIP_TYPE_RANGE& r : s_AisShipTypeRanges) {
    if (u32ShipType >= r.u8First && u32ShipType <= r.u8Last) return r.eFamily;
  }
  return AIS_FAMILY_UNKNOWN;
}

AIS_ICON_VARIANT T_NAV_eAisIconVariant(const ais_DeviceInfo* pTarget) {
  if (pTarget == nullptr) return AIS_VARIANT_NORMAL;
  if (pTarget->bAisAlarmActive != FALSE) return AIS_VARIANT_RED;
  U32 u32Now = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("IDTM"), &u32Now, &bValid, nullptr) != FALSE && bValid != FALSE &&
      H_TICK_u32ElapsedTime(static_cast<U32>(pTarget->ReceiveLastTime), u32Now) > AIS_GREY_AFTER_S) {
    return AIS_VARIANT_GREY;
  }
  return AIS_VARIANT_NORMAL;
}

const ICON* T_NAV_pAisIcon(AIS_SHIP_FAMILY eFamily, AIS_ICON_VARIANT eVariant) {
  if (eFamily >= AIS_FAMILY_COUNT || eVariant >= AIS_VARIANT_COUNT) return nullptr;
  return s_AisIcons[eFamily][eVariant];
}

S32 T_NAV_s32AisPixelLength(const NAV_VIEW_INFO* pNVI, double dMetres, S32 nCap) {
  // A distance that is not a number or does not fit the unit's int is too
  // long for any pane.
  if (pNVI == nullptr || !(dMetres > static_cast<double>(INT_MIN) && dMetres < static_cast<double>(INT_MAX))) {
    return nCap;
  }
  const S64 m = static_cast<S32>(dMetres);
  const S64 k = U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y);
  const S64 length = ((((S64{pNVI->nPixelsPerMMM} * m + 512) >> 10) * k) + 0x80000) >> 20;
  if (length < 0 || length > nCap) return nCap;
  return static_cast<S32>(length);
}

void T_NAV_vRenderAisTargets(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  BITMAP* pBitmap = pNVI->pBitmap;
  const S32 L = T_NAV_s32ClipExtentMM(pNVI);
  const S32 G = 2 * L;
  const double dOwnSog = ais_own_sog_knots();

  S32 nStcl = 0;
  const bool bStcl = H_DATABASE_bFetchS32(FOURCC("STCL"), &nStcl, nullptr, nullptr) != FALSE;
  BOOLEAN bLabels = FALSE;
  const bool bLabelsRead = H_DATABASE_bFetchBoolean(FOURCC("SLBL"), &bLabels, nullptr, nullptr) != FALSE;
  const bool bShowLabels = bLabelsRead && bLabels != FALSE && pNVI->nChartScale <= T_NAV_AIS_LABEL_SCALE;

  ais_DeviceInfo* pTarget = nullptr;
  for (S32 n = 0; T_NMEA_bScanAisPoints(n, &pTarget) != FALSE; ++n) {
    if (pTarget == nullptr) continue;
    const aisTargetINFO& info = pTarget->aisInfo;
    const AIS_ICON_VARIANT eVariant = T_NAV_eAisIconVariant(pTarget);
    const ICON* pIcon = T_NAV_pAisIcon(T_NAV_eAisShipFamily(info.ShipType), eVariant);
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(pIcon));
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(pIcon));

    const POSITION pos{info.Latitude, info.Longitude};
    POINT mm{};
    if (NV_bSucceeded(nv_DegrToMeter(&pos, &mm)) == FALSE) continue;
    POINT p = T_NAV_ptOffsetFromCentre(mm, pNVI);
    if (p.x <= -L || p.x >= L || p.y <= -L || p.y >= L) continue;
    U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM);

    // A course that is not a number is no course.
    if (info.validityFlag[COG_FLAG_INDEX] != FALSE && std::isfinite(info.Cog)) {
      const double c = ais_relative_to_chart(info.Cog, pNVI->nChartRotation);
      const S32 step = static_cast<S32>(std::fmod(c + 365.0, 360.0) * 0.1);
      const POINT centre{w / 2, h / 2};
      G_IMAGE32_vPutRotatedOld(pBitmap, pIcon, &p, &centre, (36 - step) * 10 * kAisPi / 180.0);

      const S32 a = ais_whole_degrees(c);
      const S32 nVector =
          bStcl && nStcl != 0 ? T_NAV_s32AisPixelLength(pNVI, info.Sog * kAisKnotsToMetresPerSecond * nStcl, G) : 0;
      const POINT V = ais_end_along(p, nVector, a);
      ais_kit_line(pNVI, T_NAV_AIS_VECTOR_COLOR, p, V, -kAisVectorClip, kAisVectorClip);
      ais_put_centred(pBitmap, &AIS_circle, V);

      if (pTarget->bAisAlarmActive != FALSE) {
        const S32 nCpa =
            info.TCPA > 0 ? T_NAV_s32AisPixelLength(pNVI, info.TCPA * info.Sog * kAisKnotMinutesToMetres, G) : 0;
        const POINT R = ais_end_along(p, nCpa, a);
        ais_kit_line(pNVI, T_NAV_AIS_CPA_COLOR, p, R, kAisCpaClipLow, kAisCpaClipHigh);
        ais_put_centred(pBitmap, &red_x_icon, R);
      }
    } else {
      const POINT at{p.x - w / 2 - 1, p.y - h / 2};
      G_ICON_vPut(pBitmap, pIcon, &at);
    }

    // The own boat at the closest approach.
    if (pTarget->bAisAlarmActive != FALSE) {
      POINT boat = T_NAV_ptOffsetFromCentre(pNVI->ptBoatMM, pNVI);
      if (boat.x > -L && boat.x < L && boat.y > -L && boat.y < L) {
        U_NAV_vConvertMMToPixel(&boat, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM);
        const S32 b = ais_whole_degrees(ais_relative_to_chart(pNVI->fBoatHeading, pNVI->nChartRotation));
        S32 nOwn = 0;
        if (dOwnSog >= kAisOwnMinimumSpeedKnots && info.TCPA > 0) {
          nOwn = T_NAV_s32AisPixelLength(pNVI, info.TCPA * kAisKnotMinutesToMetres * dOwnSog, G);
        }
        const POINT E = ais_end_along(boat, nOwn, b);
        ais_kit_line(pNVI, T_NAV_AIS_CPA_COLOR, boat, E, kAisCpaClipLow, kAisCpaClipHigh);
        ais_put_centred(pBitmap, &red_x_icon, E);
      }
    }

    if (bShowLabels) {
      char sMMSI[kAisLabelBytes];
      ais_label_text(info, sMMSI);
      POINT at{p.x + w / 2 + 1, p.y - 9};
      const COLOR colour = gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[T_NAV_AIS_LABEL_ENTRY] : 0;
      G_STRING_vPut(pBitmap, colour, &at, ais_label_font(), reinterpret_cast<const BYTE*>(sMMSI));
    }
  }
}
