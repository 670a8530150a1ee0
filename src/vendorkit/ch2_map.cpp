// The map context: header, zoom, view and chart view, the layer table and
// switches, and the conversions between metres, native pixels and the view.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vendorkit/ch2_read.h"

namespace {

using namespace vendor_kit;

// Holds the state of one map in a MAPCONTEXT2 and converts positions between Mercator metres,
// native pixels and view pixels. A header comes first, through ch2_SetMapHeader; ch2_CountLayers,
// ch2_CalcMapZoom and the metre conversions refuse to work without it. The zoom then gives the
// size of the view in native pixels, and ch2_CalcChartView combines header, zoom and view into the
// chart view. The layer switches are a bitmap of their own, which loading or clearing a header
// leaves as it was.
constexpr S64 kFullTurn = 40076600;
constexpr S64 kHalfTurn = 20038300;

// num / den rounded to the nearest integer (halves up), den > 0.
S64 div_round(S64 num, S64 den) {
  // This is floor((2 * num + den) / (2 * den)). C++ division truncates towards zero, so the
  // negative branch rounds the magnitude up instead: 3/2 gives 2, and -3/2 gives -1.
  const S64 twice = 2 * num + den;
  const S64 d = 2 * den;
  return twice >= 0 ? twice / d : -((-twice + d - 1) / d);
}

S64 map_width(const MAPHEADER2& m) {
  // A negative width means that the map crosses the 180 degree meridian: left 20000000 and right
  // -20000000 give -40000000, and adding a full turn makes it 76600.
  S64 w = S64{m.slRightInMercatorMeters} - m.slLeftInMercatorMeters;
  return w < 0 ? w + kFullTurn : w;
}

}  // namespace

ERRORCODE ch2_ClearMapHeader(MAPCONTEXT2* pMap) {
  if (pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  pMap->sMapHeader = MAPHEADER2{};
  pMap->bHeaderSet = FALSE;
  // The layer table belongs to the old header, so its count and the current layer go with it.
  pMap->iNoOfLayers = 0;
  pMap->sLayer.iState = LAYERSTATE_NONE2;
  pMap->sLayer.iLayer = -1;
  return VENDOR_OK;
}

ERRORCODE ch2_ClearMapZoom(MAPCONTEXT2* pMap) {
  if (pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  pMap->sMapZoom = MAPZOOM2{};
  // With the flag down, ch2_CalcChartView and both view conversions return VENDOR_ERR_NO_MAP until
  // ch2_CalcMapZoom has run again.
  pMap->bZoomSet = FALSE;
  pMap->slGCSizeX = pMap->slGCSizeY = 0;
  pMap->fEle = 0.0f;
  return VENDOR_OK;
}

ERRORCODE ch2_ClearMapView(MAPCONTEXT2* pMap) {
  if (pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  pMap->sMapView = MAPVIEW2{};
  return VENDOR_OK;
}

ERRORCODE ch2_ClearChartView(MAPCONTEXT2* pMap) {
  if (pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  pMap->sChartView = CHARTVIEW2{};
  return VENDOR_OK;
}

ERRORCODE ch2_SetMapHeader(MAPCONTEXT2* pMap, const MAPHEADER2* pHeader) {
  // The resolutions must be positive because ch2_PixelToMeter divides by them.
  if (pMap == nullptr || pHeader == nullptr || pHeader->slResolutionX <= 0 || pHeader->slResolutionY <= 0) {
    return VENDOR_ERR_ARGUMENT;
  }
  pMap->sMapHeader = *pHeader;
  pMap->bHeaderSet = TRUE;
  // The new header's layers are not read here; the count stays 0 until ch2_CountLayers succeeds.
  // Zoom and view are kept, so a caller changing maps clears or recalculates them itself.
  pMap->iNoOfLayers = 0;
  pMap->sLayer.iState = LAYERSTATE_NONE2;
  pMap->sLayer.iLayer = -1;
  return VENDOR_OK;
}

ERRORCODE ch2_CalcMapZoom(MAPCONTEXT2* pMap, SINT iZoom, SINT iWidth, SINT iHeight) {
  if (pMap == nullptr || iWidth <= 0 || iHeight <= 0 || iZoom < CH2_MIN_ZOOM || iZoom > CH2_MAX_ZOOM) {
    return VENDOR_ERR_ARGUMENT;
  }
  if (pMap->bHeaderSet == FALSE) return VENDOR_ERR_NO_MAP;
  // A positive zoom covers 2^zoom native pixels per view pixel, a negative one magnifies. A width
  // of 320 becomes 1280 at zoom 2 and 80 at zoom -2; the floor of 1 keeps a small size such as 3
  // >> 2 from becoming 0.
  const auto size = [iZoom](S64 v) { return iZoom >= 0 ? v << iZoom : std::max<S64>(1, v >> -iZoom); };
  const S64 gx = size(iWidth), gy = size(iHeight);
  // Checked in 64 bits before anything is stored, so a refused zoom leaves the previous one
  // intact.
  if (gx > INT32_MAX || gy > INT32_MAX) return VENDOR_ERR_OVERFLOW;
  pMap->sMapZoom.iScaling = iZoom;
  pMap->bZoomSet = TRUE;
  pMap->sVideoSize = VIDEOSIZE2{iWidth, iHeight};
  pMap->slGCSizeX = static_cast<SLONG>(gx);
  pMap->slGCSizeY = static_cast<SLONG>(gy);
  pMap->fEle = std::ldexp(1.0f, iZoom);
  return VENDOR_OK;
}

ERRORCODE ch2_CalcChartView(MAPCONTEXT2* pMap) {
  if (pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  if (pMap->bHeaderSet == FALSE || pMap->bZoomSet == FALSE) return VENDOR_ERR_NO_MAP;
  // The results are copies, so call this again after a change of header, zoom or view.
  pMap->sChartView.iScaling = pMap->sMapZoom.iScaling - pMap->sMapHeader.sEnvLim.iMaxOvz;
  pMap->sChartView.sLeftBottom = pMap->sMapView.sPointLeftBottom;
  // The corner is inclusive, hence the -1: a left edge of 100 and a size of 1280 end at 1379.
  pMap->sChartView.sRightTop = POINT{pMap->sMapView.sPointLeftBottom.x + pMap->slGCSizeX - 1,
                                     pMap->sMapView.sPointLeftBottom.y + pMap->slGCSizeY - 1};
  return VENDOR_OK;
}

ERRORCODE ch2_CountLayers(MAPCONTEXT2* pMap) {
  if (pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  if (pMap->bHeaderSet == FALSE) return VENDOR_ERR_NO_MAP;
  const MAPHEADER2& m = pMap->sMapHeader;
  // This bound also keeps the read below within the buffer.
  if (m.usNoOfLayers < 1 || m.usNoOfLayers > CH2_MAX_LAYERS) return VENDOR_ERR_FORMAT;
  UCHAR b[20 * CH2_MAX_LAYERS];
  read(m.iChartId, m.ulLayersOffset, b, 20 * m.usNoOfLayers);
  // Zeroed before the entries are checked, so a format error leaves no layers, even though some
  // entries of sLayers may already be overwritten.
  pMap->iNoOfLayers = 0;
  // One bit per layer code, to refuse duplicates: code 37 is bit 5 of word 1.
  U32 seen[CH2_LAYER_CODES / 32] = {};
  for (SINT i = 0; i < m.usNoOfLayers; ++i) {
    const UCHAR* p = b + 20 * i;
    LAYERINFO2 l{u16at(p), u16at(p + 2), u16at(p + 4), u32at(p + 8), u32at(p + 12), u32at(p + 16)};
    // The code's range is tested first because the code indexes the bitmap. Offset and size are
    // added in 64 bits so that the sum cannot wrap past the file size check. Codes whose low two
    // bits are 3 are exempt from the minimum of 36 bytes per feature, and a layer has no features
    // exactly when it has no bytes.
    if (l.usLayerCode < 1 || l.usLayerCode >= CH2_LAYER_CODES || l.usColor > 255 || l.usNameText >= m.usNoOfTexts ||
        (seen[l.usLayerCode / 32] >> (l.usLayerCode % 32) & 1u) != 0 ||
        l.ulFeaturesOffset < kHeaderSize || U64{l.ulFeaturesOffset} + l.ulFeaturesSize > m.ulFileSize ||
        ((l.usLayerCode & 3) != 3 && U64{l.ulNoOfFeatures} * 36 > l.ulFeaturesSize) ||
        (l.ulNoOfFeatures == 0) != (l.ulFeaturesSize == 0)) {
      return VENDOR_ERR_FORMAT;
    }
    seen[l.usLayerCode / 32] |= 1u << (l.usLayerCode % 32);
    pMap->sLayers[i] = l;
  }
  pMap->iNoOfLayers = m.usNoOfLayers;
  return VENDOR_OK;
}

ERRORCODE ch2_MeterToPixel(const MAPCONTEXT2* pMap, const POINT* pMM, POINT* pPixel) {
  if (pMap == nullptr || pMM == nullptr || pPixel == nullptr) return VENDOR_ERR_ARGUMENT;
  if (pMap->bHeaderSet == FALSE) return VENDOR_ERR_NO_MAP;
  const MAPHEADER2& m = pMap->sMapHeader;
  S64 dx = S64{pMM->x} - m.slLeftInMercatorMeters;
  // Brings points beyond the 180 degree meridian to the right of the left edge: with left at
  // 20000000, x = -20000000 gives 76600. A point just west of the map therefore gets a large x,
  // not a negative one, while y is not wrapped and can be negative.
  if (dx < 0) dx += kFullTurn;
  const S64 dy = S64{pMM->y} - m.slBottomInMercatorMeters;
  const S64 h = S64{m.slTopInMercatorMeters} - m.slBottomInMercatorMeters;
  pPixel->x = static_cast<PIXEL>(div_round(dx * m.slResolutionX, map_width(m)));
  pPixel->y = static_cast<PIXEL>(div_round(dy * m.slResolutionY, h));
  return VENDOR_OK;
}

ERRORCODE ch2_PixelToMeter(const MAPCONTEXT2* pMap, const POINT* pPixel, POINT* pMM) {
  if (pMap == nullptr || pMM == nullptr || pPixel == nullptr) return VENDOR_ERR_ARGUMENT;
  if (pMap->bHeaderSet == FALSE) return VENDOR_ERR_NO_MAP;
  const MAPHEADER2& m = pMap->sMapHeader;
  const S64 h = S64{m.slTopInMercatorMeters} - m.slBottomInMercatorMeters;
  // On a map across the 180 degree meridian the sum can pass half a turn; the loops bring it back,
  // for example 20076600 to -20000000.
  S64 x = m.slLeftInMercatorMeters + div_round(S64{pPixel->x} * map_width(m), m.slResolutionX);
  while (x > kHalfTurn) x -= kFullTurn;
  while (x < -kHalfTurn) x += kFullTurn;
  pMM->x = static_cast<PIXEL>(x);
  pMM->y = static_cast<PIXEL>(m.slBottomInMercatorMeters + div_round(S64{pPixel->y} * h, m.slResolutionY));
  return VENDOR_OK;
}

ERRORCODE ch2_AbsolutePixels(const MAPCONTEXT2* pMap, const POINT* pView, POINT* pPixel) {
  if (pMap == nullptr || pView == nullptr || pPixel == nullptr) return VENDOR_ERR_ARGUMENT;
  if (pMap->bZoomSet == FALSE) return VENDOR_ERR_NO_MAP;
  const SINT s = pMap->sMapZoom.iScaling;
  // Multiplies for positive zooms because a view coordinate may be negative, which a left shift
  // does not suit. With the left edge at 100, view x 10 is native 140 at zoom 2 and 102 at zoom
  // -2, where the shift drops the fraction.
  const auto up = [s](S64 v) { return s >= 0 ? v * (S64{1} << s) : v >> -s; };
  pPixel->x = static_cast<PIXEL>(pMap->sMapView.sPointLeftBottom.x + up(pView->x));
  pPixel->y = static_cast<PIXEL>(pMap->sMapView.sPointLeftBottom.y + up(pView->y));
  return VENDOR_OK;
}

namespace vendor_kit {

// Native pixels to view coordinates: (v - left-bottom) / 2^s, rounded (halves up).
POINT to_view(const MAPCONTEXT2& m, S64 x, S64 y) {
  // Checks nothing, so the caller must have made sure that a zoom is set.
  const SINT s = m.sMapZoom.iScaling;
  const auto down = [s](S64 v) -> S64 {
    // Adding half a step before the shift does the rounding: at zoom 2 an offset of 43 gives (43 +
    // 2) >> 2 = 11. Zoom 0 takes the other branch and multiplies by 1.
    if (s > 0) return (v + (S64{1} << (s - 1))) >> s;
    return v * (S64{1} << -s);
  };
  return POINT{static_cast<PIXEL>(down(x - m.sMapView.sPointLeftBottom.x)),
               static_cast<PIXEL>(down(y - m.sMapView.sPointLeftBottom.y))};
}

}  // namespace vendor_kit

// Makes the checks that to_view leaves out. The result is built before it is stored, so pView may
// be the same point as pPixel.
ERRORCODE ch2_RelativePixels(const MAPCONTEXT2* pMap, const POINT* pPixel, POINT* pView) {
  if (pMap == nullptr || pView == nullptr || pPixel == nullptr) return VENDOR_ERR_ARGUMENT;
  if (pMap->bZoomSet == FALSE) return VENDOR_ERR_NO_MAP;
  *pView = to_view(*pMap, pPixel->x, pPixel->y);
  return VENDOR_OK;
}

ERRORCODE ch2_SetAllLayersOff(MAPCONTEXT2* pMap) {
  if (pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  std::memset(pMap->aulLayerOn, 0, sizeof pMap->aulLayerOn);
  return VENDOR_OK;
}

ERRORCODE ch2_SetAllLayersOn(MAPCONTEXT2* pMap) {
  if (pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  std::memset(pMap->aulLayerOn, 0xFF, sizeof pMap->aulLayerOn);
  return VENDOR_OK;
}

ERRORCODE ch2_SetLayerOn(MAPCONTEXT2* pMap, SINT iLayerCode) {
  if (pMap == nullptr || iLayerCode < 0 || iLayerCode >= CH2_LAYER_CODES) return VENDOR_ERR_ARGUMENT;
  // Word and bit are found as in ch2_CountLayers. The code need not be in the loaded map's layer
  // table.
  pMap->aulLayerOn[iLayerCode / 32] |= 1u << (iLayerCode % 32);
  return VENDOR_OK;
}

ERRORCODE ch2_SetLayerOff(MAPCONTEXT2* pMap, SINT iLayerCode) {
  if (pMap == nullptr || iLayerCode < 0 || iLayerCode >= CH2_LAYER_CODES) return VENDOR_ERR_ARGUMENT;
  pMap->aulLayerOn[iLayerCode / 32] &= ~(1u << (iLayerCode % 32));
  return VENDOR_OK;
}

BOOL ch2_IsLayerOn(const MAPCONTEXT2* pMap, SINT iLayerCode) {
  // Bad arguments read as off, since a BOOL has no room for an error code.
  if (pMap == nullptr || iLayerCode < 0 || iLayerCode >= CH2_LAYER_CODES) return FALSE;
  return ((pMap->aulLayerOn[iLayerCode / 32] >> (iLayerCode % 32)) & 1u) != 0 ? TRUE : FALSE;
}

// The low two bits of a layer code are its kind; the object table's code 1023 gives 3.
SINT ch2_GetLayerTypeFromLayerCode(SINT iLayerCode) { return iLayerCode & 3; }
