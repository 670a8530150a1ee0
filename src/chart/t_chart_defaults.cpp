// The chart defaults, the layer-code callbacks, the port symbols, the map
// source selector, the layer-choice reset and the pane-state recorders.
#include "chart/t_chart_defaults.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "chart/chart_hooks.h"
#include "chart/nav_view_info.h"
#include "chart/t_chart_cards.h"
#include "chart/t_chart_decor.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_readb.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic_layers.h"
#include "graphics/g_color.h"
#include "nav/t_nav_alarm.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/t_nvram.h"
#include "runtime/model.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "vendorkit/bp_ports.h"
#include "vendorkit/gr_polyfill.h"
#include "vendorkit/iit_image.h"

// The chart task's shared statics.
using namespace t_chart;

namespace {

// ---- Chart images and their photo buffers ----
constexpr U32 kImageWidth = 1024;
constexpr U32 kImageHeight = 768;
constexpr U32 kRotateSide = 1280;
constexpr SLONG kHalfTurn = 20038300;
constexpr SLONG kFullTurn = 40076600;

// Receives the photos (the size of every chart image), and the photos of a
// rotated view before they are turned. Used only by the photo callback.
COLOR s_aPhotoFinalBuffer[kImageWidth * kImageHeight];
COLOR s_aPhotoRotateBuffer[kRotateSide * kRotateSide];
AP_TOPDOWN_INFO_PHOTOS s_ApTopDownInfo;

// ---- Pane state recorded here ----
U32 s_u32SatelliteMapOption = 0;
U32 s_u32SatelliteMapOptionR = 0;
BOOLEAN s_bTransparencyRegistered = FALSE;
BOOLEAN s_bTransparencyRegisteredR = FALSE;

// ---- The map-source selector's lists ----
const ARRAY_OF_STRING_PTRS* MapPickerList[T_CHART_MAP_PICKER_MAX] = {};
U32 MapPickerValues[T_CHART_MAP_PICKER_MAX] = {};
U8 u8MapPickerList = 0;

// Layer codes and the layer type the chain acts on.
constexpr UCHAR kCodeDryingLine = 38;
constexpr UCHAR kCodeShoreline = 61;
constexpr UCHAR kCodeLand = 62;
constexpr SINT kTypeArea = 2;

// Photo query results that end a query well.
bool photo_final(ERRORCODE code) { return code == VENDOR_OK || code == AP_NO_MORE_PHOTOS; }
bool photo_ok(ERRORCODE code) { return photo_final(code) || code == AP_MORE_PHOTOS; }

SLONG wrap_x(S64 dx) {
  if (dx > kHalfTurn) dx -= kFullTurn;
  if (dx < -kHalfTurn) dx += kFullTurn;
  return static_cast<SLONG>(dx);
}

BOOLEAN fetch_bool(const char (&id)[5], BOOLEAN* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchBoolean(FOURCC(id), value, &valid, nullptr) != FALSE && valid != FALSE ? TRUE : FALSE;
}

BOOLEAN fetch_u32(const char (&id)[5], U32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FOURCC(id), value, &valid, nullptr) != FALSE && valid != FALSE ? TRUE : FALSE;
}

BOOLEAN fetch_s32(const char (&id)[5], S32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchS32(FOURCC(id), value, &valid, nullptr) != FALSE && valid != FALSE ? TRUE : FALSE;
}

PLTK_WINDOWINFO* window_of(void* pChartWinInfo) { return static_cast<PLTK_WINDOWINFO*>(pChartWinInfo); }

// Moves the chain on: stores the next link and calls it with the same code.
void chain_to(void* pChartWinInfo, PLT_LAYERCODE_CALLBACK next, UCHAR ucLayerCode) {
  window_of(pChartWinInfo)->LayerCodeCallback = next;
  next(pChartWinInfo, ucLayerCode);
}

// ---- Aerial photos ----

struct PHOTO_PASS {
  bool rotated;
  S32 apChartId;
  AP_POINT lowerLeft;   // the query area
  AP_POINT upperRight;
  U32 photosFound;
};

// Draws photo k of the batch into the final buffer (north up) or the rotation
// buffer (rotated).
void draw_photo(const PHOTO_PASS& pass, const AP_TOPDOWN_INFO& photo) {
  const S64 x0 = photo.sAreaCovered.sLowerLeft.ilongitude, y0 = photo.sAreaCovered.sLowerLeft.ilatitude;
  const S64 x1 = photo.sAreaCovered.sUpperRight.ilongitude, y1 = photo.sAreaCovered.sUpperRight.ilatitude;
  // A photo with no width or height has no pixel to map.
  if (x1 <= x0 || y1 <= y0) return;
  const S64 x0c = std::max<S64>(x0, pass.lowerLeft.ilongitude), y0c = std::max<S64>(y0, pass.lowerLeft.ilatitude);
  const S64 x1c = std::min<S64>(x1, pass.upperRight.ilongitude), y1c = std::min<S64>(y1, pass.upperRight.ilatitude);
  // Nothing of the photo inside the query area (an area across ±180° meets
  // it on the far side): no rectangle to read.
  if (x1c <= x0c || y1c <= y0c) return;
  const U64 w = photo.usXResolution, h = photo.usYResolution;
  // Source rectangle in photo pixels, in unsigned arithmetic.
  const IIT_RECT source{static_cast<S32>(static_cast<U64>(x0c - x0) * w / static_cast<U64>(x1 - x0)),
                        static_cast<S32>(static_cast<U64>(y1 - y1c) * h / static_cast<U64>(y1 - y0)),
                        static_cast<S32>(static_cast<U64>(x1c - x0c) * w / static_cast<U64>(x1 - x0)),
                        static_cast<S32>(static_cast<U64>(y1c - y0c) * h / static_cast<U64>(y1 - y0))};
  // Destination: both clipped corners relative to the view's centre, in pixels.
  const NAV_VIEW_INFO& view = *s_pNVI;
  const POINT centre = pass.rotated ? POINT{static_cast<PIXEL>(kRotateSide / 2), static_cast<PIXEL>(kRotateSide / 2)}
                                    : view.CenterOffset;
  POINT lowerLeft{wrap_x(x0c - view.ptOffsetCenterMM.x), static_cast<SLONG>(y0c - view.ptOffsetCenterMM.y)};
  POINT upperRight{wrap_x(x1c - view.ptOffsetCenterMM.x), static_cast<SLONG>(y1c - view.ptOffsetCenterMM.y)};
  U_NAV_vConvertMMToPixelNoRotation(&lowerLeft, centre, view.nPixelsPerMMM);
  U_NAV_vConvertMMToPixelNoRotation(&upperRight, centre, view.nPixelsPerMMM);
  const S32 bufferHeight = pass.rotated ? static_cast<S32>(kRotateSide) : static_cast<S32>(kImageHeight);
  const IIT_RECT destination{lowerLeft.x, bufferHeight - upperRight.y, upperRight.x - lowerLeft.x,
                             upperRight.y - lowerLeft.y};
  IIT_IMAGE image = pass.rotated ? IIT_IMAGE{s_aPhotoRotateBuffer, kRotateSide, kRotateSide, 2,
                                             static_cast<U32>(sizeof s_aPhotoRotateBuffer)}
                                 : IIT_IMAGE{s_aPhotoFinalBuffer, kImageWidth, kImageHeight, 2,
                                             static_cast<U32>(sizeof s_aPhotoFinalBuffer)};
  MutexGuard iit(RES_IIT);
  char* name = U_CHART_CACHE_pComposeAerialPhotoName(pass.apChartId, reinterpret_cast<const char*>(photo.ucFilePath));
  if (name == nullptr) return;
  iitReadImage(name, &image, &source, &destination);
  H_MEMORY_vFree(name);
}

// Draws every photo of the answer in hand.
void draw_batch(PHOTO_PASS& pass) {
  const U16 count = std::min<U16>(s_ApTopDownInfo.iNoOfPhotos, static_cast<U16>(AP_BATCH));
  for (U16 k = 0; k < count; ++k) draw_photo(pass, s_ApTopDownInfo.sAp_TopDown_Info[k]);
  pass.photosFound += count;
}

// The query with its retries at other ranges, drawing each batch found.
void query_photos(PHOTO_PASS& pass, float fViewRange) {
  static constexpr float kRangeFactors[] = {1.0f, 0.5f, 2.0f, 0.25f, 4.0f, 0.125f, 8.0f};
  for (const float factor : kRangeFactors) {
    const float range = fViewRange * factor;
    ERRORCODE code = ap_GetBestTopdownPhotosInfoInViewInDevice(pass.apChartId, TRUE, &pass.lowerLeft,
                                                              &pass.upperRight, range, &s_ApTopDownInfo);
    if (!photo_ok(code)) return;
    if (s_ApTopDownInfo.iNoOfPhotos == 0 && photo_final(code)) continue;  // nothing at this range
    for (;;) {
      draw_batch(pass);
      if (code != AP_MORE_PHOTOS) return;
      code = ap_GetBestTopdownPhotosInfoInViewInDevice(pass.apChartId, FALSE, &pass.lowerLeft, &pass.upperRight,
                                                       range, &s_ApTopDownInfo);
      if (!photo_ok(code)) return;
    }
  }
}

// The photo transparency: SPOT percent as alpha, 60 % when it cannot be read.
U32 photo_alpha() {
  U32 spot = 0;
  if (fetch_u32("SPOT", &spot) == FALSE) return 153;
  return spot * 255 / 100;
}

void lay_photos() {
  const CHART_IMAGE& image = *s_pChartImage;
  const NAV_VIEW_INFO& view = *s_pNVI;
  PHOTO_PASS pass{};
  pass.apChartId = U_CHART_CACHE_s32GetAPChartId(image.MapContext.sMapHeader.iChartDeviceId);
  if (pass.apChartId == -1) return;
  U32 orientation = 0;
  if (fetch_u32("SCOR", &orientation) == FALSE) orientation = 0;
  pass.rotated = orientation != 0;
  const POINT lb = image.MapContext.sMapView.sLeftBottomInMM, rt = image.MapContext.sMapView.sRightTopInMM;
  COLOR* chart = reinterpret_cast<COLOR*>(view.pBitmap->pBuffer);
  if (!pass.rotated) {
    pass.lowerLeft = AP_POINT{lb.x, lb.y};
    pass.upperRight = AP_POINT{rt.x, rt.y};
    // Where no photo lands the chart's pixels stay as they are.
    std::memcpy(s_aPhotoFinalBuffer, chart, sizeof s_aPhotoFinalBuffer);
  } else {
    POINT middle{0, 0};
    nv_MiddleMMPosition(&lb, &rt, &middle);
    const double dx = wrap_x(S64{rt.x} - lb.x), dy = static_cast<double>(S64{rt.y} - lb.y);
    const S32 half = static_cast<S32>(0.5 * std::sqrt(dx * dx + dy * dy) + 0.5);
    pass.lowerLeft = AP_POINT{wrap_x(S64{middle.x} - half), middle.y - half};
    pass.upperRight = AP_POINT{wrap_x(S64{middle.x} + half), middle.y + half};
    const COLOR fill = gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[151] : 0;
    std::fill(std::begin(s_aPhotoFinalBuffer), std::end(s_aPhotoFinalBuffer), fill);
    std::fill(std::begin(s_aPhotoRotateBuffer), std::end(s_aPhotoRotateBuffer), fill);
  }
  query_photos(pass, image.MapContext.sMapView.fRange);
  if (pass.photosFound == 0) return;
  if (pass.rotated) {
    const IIT_IMAGE source{s_aPhotoRotateBuffer, kRotateSide, kRotateSide, 2,
                           static_cast<U32>(sizeof s_aPhotoRotateBuffer)};
    IIT_IMAGE destination{s_aPhotoFinalBuffer, kImageWidth, kImageHeight, 2,
                          static_cast<U32>(sizeof s_aPhotoFinalBuffer)};
    MutexGuard iit(RES_IIT);
    itlRotateImage(&source, &destination, POINT{640, 640}, POINT{512, 384}, static_cast<float>(view.nChartRotation),
                   0);
  }
  T_CHART_vBlendPhotos(chart, s_aPhotoFinalBuffer, kImageWidth * kImageHeight, photo_alpha());
}

// ---- Defaults ----

enum DEFAULT_KIND : U8 { DK_U32, DK_S32, DK_BOOL, DK_DEPTH, DK_BASE_INDEX, DK_OVERLAY_INDEX, DK_LAYER_SWITCHES };

struct DEFAULT_ROW {
  FOURCHARID id;
  DEFAULT_KIND kind;
  DATA_TYPE type;
  S32 value;        // U32, S32 and Boolean rows
  float feet;       // depth rows: the default on a domestic model
  float metres;     //   and on the others
  bool alwaysNormal;  // written with P_NORMAL whatever is asked
};

constexpr DEFAULT_ROW row(const char (&id)[5], DEFAULT_KIND kind, S32 value, DATA_TYPE type = D_UNKNOWN) {
  return DEFAULT_ROW{FOURCC(id), kind, type, value, 0.0f, 0.0f, false};
}
constexpr DEFAULT_ROW depth(const char (&id)[5], float feet, float metres) {
  return DEFAULT_ROW{FOURCC(id), DK_DEPTH, D_DEPTH, 0, feet, metres, false};
}
constexpr DEFAULT_ROW normal(const char (&id)[5], S32 value) {
  return DEFAULT_ROW{FOURCC(id), DK_BOOL, D_UNKNOWN, value, 0.0f, 0.0f, true};
}

// The chart settings in the order they are written.
constexpr DEFAULT_ROW kDefaults[] = {
    row("SCMB", DK_U32, 1),                       // map borders: charts on cards
    row("SCOE", DK_BOOL, FALSE),                  // easy-view text
    row("SCLG", DK_BOOL, FALSE),                  // latitude/longitude grid
    row("SCSS", DK_BOOL, TRUE),                   // spot soundings
    row("SCDL", DK_U32, 3),                       // chart detail level
    depth("SCSD", 15.0f, 5.0f),                   // shaded depth
    row("SCOT", DK_U32, 0),                       // map offset, y
    row("SCON", DK_U32, 0),                       // map offset, x
    row("SCSN", DK_U32, 1),                       // navigation aids on the bird's-eye view
    depth("SM10", 20.0f, 6.0f),                   // in-house depth highlight 1, minimum
    depth("SX10", 30.0f, 9.0f),                   //   and maximum
    depth("SCRD", 20.0f, 6.0f),                   // highlight depth, minimum
    depth("SCRQ", 30.0f, 9.0f),                   //   and maximum
    row("SCHD", DK_BOOL, TRUE, D_DEPTH),          // highlight depth on
    depth("SCHZ", 10.0f, 3.0f),                   // safety depth
    depth("SCOZ", 10.0f, 3.0f),                   // safety depth of the overlay settings
    row("SCRZ", DK_BOOL, TRUE, D_DEPTH),          // safety depth on
    depth("SCLO", 0.0f, 0.0f),                    // lake level offset
    row("SCCL", DK_U32, 1),                       // contour lines: base layer
    row("SCOL", DK_U32, 1),                       //   overlay layer
    row("SCRL", DK_U32, 1),                       //   right-pane overlay
    row("SCDC", DK_U32, 4),                       // depth colours: base layer
    row("SCOC", DK_S32, 4, D_SIGNED32),           //   overlay layer
    row("SCRC", DK_S32, 4, D_SIGNED32),           //   right-pane overlay
    row("IPCG", DK_U32, 0),                       // point-of-sale chart mode off
    row("CART", DK_U32, 0),                       // overlay transparency, right pane
    row("CLMB", DK_BASE_INDEX, 0),                // chosen base layer
    row("CLMO", DK_OVERLAY_INDEX, 0, D_SIGNED32), // chosen overlay layer
    row("CALT", DK_U32, 0),                       // overlay transparency, main pane
    row("JL00", DK_LAYER_SWITCHES, 0),            // the custom layer switches
    row("SCSL", DK_U32, 0),                       // map source: automatic
    normal("CLMR", FALSE),                        // chart layer list ready
    normal("SCDT", TRUE),                         // dynamic tides
    row("SCTS", DK_BOOL, FALSE),                  // large chart text
    row("SCYS", DK_BOOL, FALSE),                  // large chart symbols
    row("SCSY", DK_U32, 0),                       // chart symbol
};

// CHART_SELECT_FILE_TYPE values the map-source check and list use.
constexpr U32 kSelectAuto = 0;
constexpr U32 kSelectInternal = 1;
constexpr U32 kSelectQvVx = 4;
constexpr U32 kSelectQvLegacy = 5;
constexpr U32 kSelectVendor = 6;
constexpr U32 kSelectTovrineBasemap = 7;

// Kinds of a lake-chart card: edge marks to shoalcraft plus.
bool legacy_kind(S32 kind) { return kind >= 2 && kind <= 6; }

// In-house map data on either card: the card query of the chart loading.
BOOLEAN has_tovrine_map() { return T_CHART_bQVVectorCardAvailable(); }

BOOLEAN slot0_vendor() {
  return T_CHART_READB_bIsChartCard(0) != FALSE || T_CHART_READB_bIsFishingChipCard(0) != FALSE ? TRUE : FALSE;
}

void add_choice(const ARRAY_OF_STRING_PTRS* text, U32 value) {
  if (u8MapPickerList >= T_CHART_MAP_PICKER_MAX) return;
  MapPickerList[u8MapPickerList] = text;
  MapPickerValues[u8MapPickerList] = value;
  ++u8MapPickerList;
}

// Reads one port table's sites and draws the symbols in reach.
void draw_sites(BPTABLE* table, NAV_VIEW_INFO& view, S64 limit) {
  struct SYMBOL {
    SINT qualifier;
    S32 maxScale;
    U32 bitmap;
    SINT hotSpot;
  };
  static constexpr SYMBOL kSymbols[] = {
      {PORT, 15, 10, 13},
      {TIDE_STATION, 18, 11, 10},
      {CURRENT_STATION, 18, 12, 10},
  };
  if (bp_SetSiteFilters(table, GENERIC_SITE, ALL_SITES, nullptr) != VENDOR_OK) return;
  const SINT sites = bp_GetNumberOfSites(table);
  for (SINT j = 0; j < sites; ++j) {
    SINT qualifier = 0;
    if (bp_GetSiteQualifier(table, j, &qualifier) != VENDOR_OK) continue;
    const SYMBOL* symbol = std::find_if(std::begin(kSymbols), std::end(kSymbols),
                                        [qualifier](const SYMBOL& s) { return s.qualifier == qualifier; });
    if (symbol == std::end(kSymbols) || view.nChartScale > symbol->maxScale) continue;
    POINT site{0, 0};
    if (bp_GetPortCoord(table, j, &site) != VENDOR_OK) continue;
    POINT pt{wrap_x(S64{site.x} - view.ptOffsetCenterMM.x), static_cast<SLONG>(S64{site.y} - view.ptOffsetCenterMM.y)};
    if (pt.x <= -limit || pt.x >= limit || pt.y <= -limit || pt.y >= limit) continue;
    U_NAV_vConvertMMToPixel(&pt, &view.RotContext, view.CenterOffset, view.nPixelsPerMMM);
    gr_SetAbsPenPos(&view.GrContext, pt.x - symbol->hotSpot, pt.y - symbol->hotSpot);
    gr_PrintBitmapWithType(&view.GrContext, symbol->bitmap, 0);
  }
}

}  // namespace

// ---- Defaults ----

void T_CHART_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
  const U32 priority = bForceFactoryDefaults != FALSE ? P_NORMAL : P_DEFAULT_SETTING;
  const bool domestic = MODEL_bDomesticModel() != FALSE;
  for (const DEFAULT_ROW& r : kDefaults) {
    // An item the testing aid gave at start (the map source of a ready card,
    // say) outlives the first boot's reset, which comes while the quick
    // set-up is pending.
    if (r.kind != DK_LAYER_SWITCHES && T_NVRAM_bGivenItemHolds(r.id, bForceFactoryDefaults) != FALSE) continue;
    const U32 p = r.alwaysNormal ? static_cast<U32>(P_NORMAL) : priority;
    switch (r.kind) {
      case DK_U32:
        H_DATABASE_bUpdateEverythingU32(r.id, static_cast<U32>(r.value), p, r.type, nullptr, DB_NEVER_EXPIRES);
        break;
      case DK_S32:
        H_DATABASE_bUpdateEverythingS32(r.id, r.value, p, r.type, nullptr, DB_NEVER_EXPIRES);
        break;
      case DK_BOOL:
        H_DATABASE_bUpdateEverythingBoolean(r.id, r.value != 0 ? TRUE : FALSE, p, r.type, nullptr,
                                            DB_NEVER_EXPIRES);
        break;
      case DK_DEPTH: {
        const double internal = domestic ? dConvertToInternal(r.feet, D_DISTANCE, U_FEET)
                                         : dConvertToInternal(r.metres, D_DISTANCE, U_METRES);
        H_DATABASE_bUpdateEverythingFloat(r.id, static_cast<float>(internal), p, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
        break;
      }
      case DK_BASE_INDEX:
        H_DATABASE_bUpdateEverythingU32(r.id, s_u32BaseLayerIndex, p, r.type, nullptr, DB_NEVER_EXPIRES);
        break;
      case DK_OVERLAY_INDEX:
        H_DATABASE_bUpdateEverythingS32(r.id, s_s32OverlayLayerIndex, p, r.type, nullptr, DB_NEVER_EXPIRES);
        break;
      case DK_LAYER_SWITCHES:
        T_CHART_LAYER_vSetupDatabaseItems(bForceFactoryDefaults);
        break;
    }
  }
}

// ---- The callback chain ----

void T_CHART_vLayerCodeCallbackDrawAerialPhotos(void* pChartWinInfo, UCHAR ucLayerCode) {
  if (pChartWinInfo == nullptr || s_pChartImage == nullptr || s_pNVI == nullptr) return;
  switch (s_eOverlayStyle) {
    case DIRAROVA_OVERLAY_LAND:
      if (ucLayerCode == kCodeLand) return;
      break;
    case DIRAROVA_OVERLAY_LAND_AND_WATER:
      if (ch2_GetLayerTypeFromLayerCode(ucLayerCode) == kTypeArea) return;
      break;
    default:
      return;  // hidden: the chain is not installed then
  }
  lay_photos();
  chain_to(pChartWinInfo,
           s_eOverlayStyle == DIRAROVA_OVERLAY_LAND ? T_CHART_vLayerCodeCallbackFillUnfilledAreas
                                                    : T_CHART_vLayerCodeCallbackLatLonLines,
           ucLayerCode);
}

void T_CHART_vLayerCodeCallbackFillUnfilledAreas(void* pChartWinInfo, UCHAR ucLayerCode) {
  if (pChartWinInfo == nullptr || s_pNVI == nullptr) return;
  if (ucLayerCode == kCodeDryingLine || ucLayerCode == kCodeLand) return;
  gr_PolyFillDrawInverseMask(&s_PolyFill_Chart, &s_pNVI->GrContext, 15, nullptr);
  s_PolyFill_Chart.inversefillmask = nullptr;
  chain_to(pChartWinInfo, T_CHART_vLayerCodeCallbackLatLonLines, ucLayerCode);
}

void T_CHART_vLayerCodeCallbackLatLonLines(void* pChartWinInfo, UCHAR ucLayerCode) {
  if (pChartWinInfo == nullptr || s_pNVI == nullptr) return;
  if (ch2_GetLayerTypeFromLayerCode(ucLayerCode) == kTypeArea) return;
  BOOLEAN grid = FALSE;
  if (fetch_bool("SCLG", &grid) != FALSE && grid != FALSE) T_CHART_vRenderLatLonLines(s_pNVI, TRUE);
  chain_to(pChartWinInfo, T_CHART_vLayerCodeCallbackHidden, ucLayerCode);
}

void T_CHART_vLayerCodeCallbackHidden(void* pChartWinInfo, UCHAR ucLayerCode) {
  if (pChartWinInfo == nullptr || s_pChartImage == nullptr || s_pNVI == nullptr) return;
  if (ch2_GetLayerTypeFromLayerCode(ucLayerCode) == kTypeArea || ucLayerCode == kCodeShoreline) return;
  {
    // From here on the view thread's choice may show the partly drawn image.
    MutexGuard images(RES_CHART_IMAGES);
    s_pChartImage->nChartScale = s_pNVI->nChartScale;
  }
  if (s_pChartImage->bChartView != FALSE) {
    s_stateMain.bBitmapUpdateAvailable = TRUE;
    s_stateLeft.bBitmapUpdateAvailable = TRUE;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  window_of(pChartWinInfo)->LayerCodeCallback = nullptr;
}

void T_CHART_vBlendPhotos(COLOR* pChart, const COLOR* pPhoto, U32 u32Pixels, U32 u32Alpha) {
  if (u32Alpha == 0) {
    std::memcpy(pChart, pPhoto, static_cast<size_t>(u32Pixels) * sizeof(COLOR));
    return;
  }
  const U32 a = u32Alpha, b = 256 - u32Alpha;
  for (U32 i = 0; i < u32Pixels; ++i) {
    const U32 p = pPhoto[i], c = pChart[i];
    const U32 r = (((p >> 11) & 0x1F) * b + ((c >> 11) & 0x1F) * a) >> 8;
    const U32 g = (((p >> 5) & 0x3F) * b + ((c >> 5) & 0x3F) * a) >> 8;
    const U32 bl = ((p & 0x1F) * b + (c & 0x1F) * a) >> 8;
    pChart[i] = static_cast<COLOR>((r << 11) | (g << 5) | bl);
  }
}

// ---- Port symbols ----

ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return VENDOR_ERR_ARGUMENT;
  // The walk sets the tables' site filters, which the chart information task
  // sets too: under the port tables' mutex, taken before the jump point so
  // that a failed read, which jumps back here, lets it go.
  MutexGuard ports(RES_CHART_MMC);
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return 0x8100;
  if (pNVI->nChartScale > 18 || pNVI->nPixelsPerMMM <= 0) return VENDOR_OK;
  const S64 limit = 0x40000000 / pNVI->nPixelsPerMMM;
  const S32 charts = std::min<S32>(s_nNumCharts, static_cast<S32>(U_CHART_CACHE_MAX_FILES));
  for (S32 i = 0; i < charts; ++i) {
    if (g_pBluePagesTable[i] != nullptr) draw_sites(g_pBluePagesTable[i], *pNVI, limit);
  }
  return VENDOR_OK;
}

// ---- Map source ----

void T_CHART_vRegisterMapPickerMenuItem() {
  U32 choice = s_MapPicker;
  if (fetch_u32("SCSL", &choice) != FALSE) s_MapPicker = choice;
  const S32 slot0 = static_cast<S32>(s_eSlotType[0]);
  bool gone = false;
  switch (s_MapPicker) {
    case kSelectQvVx:
      gone = has_tovrine_map() == FALSE;
      break;
    case kSelectQvLegacy:
      gone = !legacy_kind(slot0);
      break;
    case kSelectVendor:
      gone = slot0_vendor() == FALSE;
      break;
    default:
      break;
  }
  if (gone) {
    H_DATABASE_bUpdateEverythingU32(FOURCC("SCSL"), kSelectAuto, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    s_MapPicker = kSelectAuto;
    T_NAV_vSetNavUINote(&Map_Source_Reset, nullptr, FALSE);
  }
  u8MapPickerList = 0;
  add_choice(&Map_Source_Auto, kSelectAuto);
  add_choice(T_CHART_sGetInternalMapString(), kSelectInternal);
  const BOOLEAN tovrine = has_tovrine_map();
  if (tovrine != FALSE) add_choice(&Map_Source_Quorvellin_VX, kSelectQvVx);
  if (legacy_kind(slot0)) add_choice(&Map_Source_Quorvellin_Legacy, kSelectQvLegacy);
  if (slot0_vendor() != FALSE) add_choice(&Map_Source_Vendor, kSelectVendor);
  if (tovrine == FALSE) add_choice(&Map_Source_Quorvellin_Basemap, kSelectTovrineBasemap);
  U_MENU_bUnregisterMainMenuItem(&Map_Source, &Chart);
  U_MENU_bRegisterMainSelectorMenu(&Map_Source, &Chart, MENU_CHART_SELECT, FOURCC("SCSL"), u8MapPickerList,
                                   MapPickerList, MapPickerValues, M_BASIC);
}

T_CHART_MAP_PICKER_LIST T_CHART_MapPickerList() {
  T_CHART_MAP_PICKER_LIST out{};
  std::copy(std::begin(MapPickerList), std::end(MapPickerList), out.texts.begin());
  std::copy(std::begin(MapPickerValues), std::end(MapPickerValues), out.values.begin());
  out.count = u8MapPickerList;
  return out;
}

// ---- Layer choice and pane state ----

void T_CHART_vResetLayerIndices() {
  s_u32BaseLayerIndex = 0;
  s_s32OverlayLayerIndex = -1;
  s_u8MapWeaverUserDataAlpha = 255;
  H_DATABASE_bUpdateValueU32(FOURCC("CALT"), 0, P_NORMAL);
  log_me("[%d]%s: update CLMB to %d, CLMO to %d", __LINE__, "T_CHART_vResetLayerIndices",
         static_cast<int>(s_u32BaseLayerIndex), static_cast<int>(s_s32OverlayLayerIndex));
  H_DATABASE_bUpdateValueU32(FOURCC("CLMB"), s_u32BaseLayerIndex, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("CLMO"), s_s32OverlayLayerIndex, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("CLGB"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("CLGO"), -1, P_NORMAL);
  s_u32BaseLayerIndexR = s_u32BaseLayerIndex;
  s_s32OverlayLayerIndexR = s_s32OverlayLayerIndex;
  s_u8MapWeaverUserDataAlphaR = s_u8MapWeaverUserDataAlpha;
  s_pBaseCacheID = nullptr;
  s_pOverlayCacheID = nullptr;
  s_pBaseCacheIDR = nullptr;
  s_pOverlayCacheIDR = nullptr;
  H_DATABASE_bUpdateValueS32(FOURCC("CLRO"), s_s32OverlayLayerIndexR, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("CLGR"), -1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("CART"), 0, P_NORMAL);
}

void T_CHART_vSetSatelliteLayer(U32 u32Base, S32 s32Overlay, BOOLEAN bRight) {
  U32 option = 0;
  if (U_CHART_GENERIC_pGetLayerID(u32Base) != nullptr &&
      U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(u32Base) == 2 && s32Overlay != -1) {
    const char* type = U_CHART_GENERIC_pGetLayerID(static_cast<U32>(s32Overlay));
    if (type != nullptr && std::strcmp(type, "2D") == 0) {
      S32 colours = 0;
      const BOOLEAN read = bRight != FALSE ? fetch_s32("SCRC", &colours) : fetch_s32("SCOC", &colours);
      option = read != FALSE && colours == -1 ? 2 : 1;
    }
  }
  (bRight != FALSE ? s_u32SatelliteMapOptionR : s_u32SatelliteMapOption) = option;
}

BOOLEAN T_CHART_bSetTransparencyRegister(BOOLEAN bRegister, BOOLEAN bRight) {
  (bRight != FALSE ? s_bTransparencyRegisteredR : s_bTransparencyRegistered) = bRegister;
  return bRegister;
}

U32 T_CHART_u32SatelliteMapOption(BOOLEAN bRight) {
  return bRight != FALSE ? s_u32SatelliteMapOptionR : s_u32SatelliteMapOption;
}

BOOLEAN T_CHART_bTransparencyRegistered(BOOLEAN bRight) {
  return bRight != FALSE ? s_bTransparencyRegisteredR : s_bTransparencyRegistered;
}
