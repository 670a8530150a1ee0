// The walk over the current map's layers, their features and the features'
// vectors, reading each feature through a small window of its bytes.
#include <algorithm>

#include "vendorkit/ch2_read.h"

namespace {

using namespace vendor_kit;

constexpr UINT32 kFeatureHeader = 24;
constexpr UINT32 kVectorHeader = 12;

// Makes n bytes at the cursor available in the window; false when the feature
// ends before them.
bool need(MAPCONTEXT2* m, UINT32 n, const UCHAR** out) {
  LAYERCONTEXT2& l = m->sLayer;
  if (n > l.ulRecordEnd - l.ulCursor) return false;
  if (l.ulCursor < l.ulWindowAddress || l.ulCursor + n > l.ulWindowAddress + l.usWindowBytes) {
    const UINT32 take = std::min<UINT32>(sizeof l.window, l.ulRecordEnd - l.ulCursor);
    read(m->sMapHeader.iChartId, l.ulCursor, l.window, static_cast<SINT>(take));
    l.ulWindowAddress = l.ulCursor;
    l.usWindowBytes = static_cast<U16>(take);
  }
  *out = l.window + (l.ulCursor - l.ulWindowAddress);
  l.ulCursor += n;
  return true;
}

bool inside(const MAPHEADER2& h, S64 x, S64 y) {
  return x >= 0 && x <= h.slResolutionX && y >= 0 && y <= h.slResolutionY;
}

// Reads the next vector's header; its first point becomes the last point.
ERRORCODE begin_vector(MAPCONTEXT2* m, bool first) {
  LAYERCONTEXT2& l = m->sLayer;
  const UCHAR* p = nullptr;
  if (!need(m, kVectorHeader, &p)) return VENDOR_ERR_FORMAT;
  const UCHAR flags = p[0];
  const U16 points = u16at(p + 2);
  const S32 x = s32at(p + 4), y = s32at(p + 8);
  const SINT kind = l.usLayerCode & 3;
  if ((flags & ~3u) != 0 || (first && (flags & 2u) == 0) || points < 1 || (kind != 0 && points < 2) ||
      (kind == 0 && (flags & 1u) != 0) || !inside(m->sMapHeader, x, y)) {
    return VENDOR_ERR_FORMAT;
  }
  l.ucVectorFlags = flags;
  l.usPointsLeft = static_cast<U16>(points - 1);
  l.sLast = POINT{x, y};
  l.bHaveLast = FALSE;  // the first point is still to deliver
  if (kind == 2) {
    l.ulRecordPoints += points;
    if (l.ulRecordPoints > CH2_MAX_AREA_POINTS) return VENDOR_ERR_FORMAT;
  }
  return VENDOR_OK;
}

// Reads the next step of the vector into the last point.
ERRORCODE step(MAPCONTEXT2* m) {
  LAYERCONTEXT2& l = m->sLayer;
  const UCHAR* p = nullptr;
  if (!need(m, 4, &p)) return VENDOR_ERR_FORMAT;
  S64 dx = s16at(p), dy = s16at(p + 2);
  if (dx == -32768) {
    l.ulCursor -= 2;  // the long step's dx and dy follow the marker
    if (!need(m, 8, &p)) return VENDOR_ERR_FORMAT;
    dx = s32at(p);
    dy = s32at(p + 4);
  }
  const S64 x = S64{l.sLast.x} + dx, y = S64{l.sLast.y} + dy;
  if (!inside(m->sMapHeader, x, y)) return VENDOR_ERR_FORMAT;
  l.sLast = POINT{static_cast<PIXEL>(x), static_cast<PIXEL>(y)};
  --l.usPointsLeft;
  return VENDOR_OK;
}

// After a vector's last point: the next vector, or the end of the feature.
ERRORCODE after_vector(MAPCONTEXT2* m) {
  LAYERCONTEXT2& l = m->sLayer;
  if (l.usVectorsLeft > 0) {
    --l.usVectorsLeft;
    return begin_vector(m, false);
  }
  if (l.ulCursor != l.ulRecordEnd) return VENDOR_ERR_FORMAT;
  l.iState = LAYERSTATE_ENDOF_RECORD2;
  return VENDOR_OK;
}

// The next point of a point layer's record as the current feature.
ERRORCODE next_point(MAPCONTEXT2* m) {
  LAYERCONTEXT2& l = m->sLayer;
  ERRORCODE code = VENDOR_OK;
  if (l.bHaveLast == FALSE) {
    l.bHaveLast = TRUE;
  } else {
    code = step(m);
    if (code != VENDOR_OK) return code;
  }
  l.sViewPoint = to_view(*m, l.sLast.x, l.sLast.y);
  l.iState = LAYERSTATE_INRECORD2;
  if (l.usPointsLeft == 0) {
    code = after_vector(m);
    if (code != VENDOR_OK) return code;
    // Points still to come in this record keep it open.
    if (l.iState == LAYERSTATE_ENDOF_RECORD2) {
      l.bPointLayerRecord = FALSE;
    } else {
      l.iState = LAYERSTATE_INRECORD2;
    }
  }
  return VENDOR_OK;
}

bool reaches_view(const MAPCONTEXT2& m, S32 minX, S32 minY, S32 maxX, S32 maxY) {
  const CHARTVIEW2& v = m.sChartView;
  return maxX >= v.sLeftBottom.x && minX <= v.sRightTop.x && maxY >= v.sLeftBottom.y && minY <= v.sRightTop.y;
}

}  // namespace

ERRORCODE ch2_GetLayer(MAPCONTEXT2* pMap, BOOL bFirst) {
  if (pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  if (pMap->bHeaderSet == FALSE) return VENDOR_ERR_NO_MAP;
  if (pMap->iNoOfLayers == 0) {
    const ERRORCODE code = ch2_CountLayers(pMap);
    if (code != VENDOR_OK) return code;
  }
  LAYERCONTEXT2& l = pMap->sLayer;
  const SINT next = bFirst != FALSE ? 0 : l.iLayer + 1;
  if (next >= pMap->iNoOfLayers) {
    l.iLayer = pMap->iNoOfLayers;
    l.iState = LAYERSTATE_ENDOF_LAYER2;
    return VENDOR_END;
  }
  const LAYERINFO2& info = pMap->sLayers[next];
  l.iLayer = next;
  l.usLayerCode = info.usLayerCode;
  l.usColor = info.usColor;
  l.ulFeature = 0;
  l.ulNextFeature = info.ulFeaturesOffset;
  l.ulLayerEnd = info.ulFeaturesOffset + info.ulFeaturesSize;
  l.ulRecordEnd = l.ulCursor = l.ulNextFeature;
  l.bPointLayerRecord = FALSE;
  l.usWindowBytes = 0;
  l.ulWindowAddress = 0;
  l.iState = LAYERSTATE_LAYERSPECIFIED2;
  return VENDOR_OK;
}

ERRORCODE ch2_GetFeature(MAPCONTEXT2* pMap, SINT iFilter) {
  if (pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  LAYERCONTEXT2& l = pMap->sLayer;
  if (l.iState == LAYERSTATE_NONE2 || l.iLayer < 0 || l.iLayer >= pMap->iNoOfLayers) return VENDOR_ERR_NO_MAP;
  if (l.iState == LAYERSTATE_ENDOF_LAYER2) return VENDOR_END;
  // Further points of a point layer's record come first.
  if (l.bPointLayerRecord != FALSE) return next_point(pMap);
  // A layer of the kind that draws nothing has no features to walk (the
  // object table keeps records of its own there).
  if ((l.usLayerCode & 3) == 3) {
    l.iState = LAYERSTATE_ENDOF_LAYER2;
    return VENDOR_END;
  }
  const LAYERINFO2& info = pMap->sLayers[l.iLayer];
  for (;;) {
    if (l.ulFeature == info.ulNoOfFeatures) {
      if (l.ulNextFeature != l.ulLayerEnd) return VENDOR_ERR_FORMAT;
      l.iState = LAYERSTATE_ENDOF_LAYER2;
      return VENDOR_END;
    }
    if (l.ulLayerEnd - l.ulNextFeature < kFeatureHeader + kVectorHeader) return VENDOR_ERR_FORMAT;
    UCHAR b[kFeatureHeader];
    read(pMap->sMapHeader.iChartId, l.ulNextFeature, b, sizeof b);
    const UINT32 size = u32at(b);
    const U16 vectors = u16at(b + 4);
    const S32 minX = s32at(b + 8), minY = s32at(b + 12), maxX = s32at(b + 16), maxY = s32at(b + 20);
    if (size < kFeatureHeader + kVectorHeader || size > l.ulLayerEnd - l.ulNextFeature || vectors < 1 ||
        minX > maxX || minY > maxY) {
      return VENDOR_ERR_FORMAT;
    }
    const UINT32 at = l.ulNextFeature;
    l.ulNextFeature += size;
    ++l.ulFeature;
    if (iFilter == 1 && !reaches_view(*pMap, minX, minY, maxX, maxY)) continue;
    l.ulCursor = at + kFeatureHeader;
    l.ulRecordEnd = at + size;
    l.usVectorsLeft = static_cast<U16>(vectors - 1);
    l.ulRecordPoints = 0;
    l.usObjectWord = u16at(b + 6);
    const ERRORCODE code = begin_vector(pMap, true);
    if (code != VENDOR_OK) return code;
    l.iState = LAYERSTATE_INRECORD2;
    if ((l.usLayerCode & 3) == 0) {
      l.bPointLayerRecord = TRUE;
      return next_point(pMap);
    }
    return VENDOR_OK;
  }
}

ERRORCODE ch2_GetVector(MAPCONTEXT2* pMap, MAPDATA2* pData) {
  if (pMap == nullptr || pData == nullptr) return VENDOR_ERR_ARGUMENT;
  LAYERCONTEXT2& l = pMap->sLayer;
  if (l.iState != LAYERSTATE_INRECORD2 || l.bPointLayerRecord != FALSE) return VENDOR_ERR_NO_MAP;
  pData->iNoOfValues = 0;
  pData->bIsHiddenLine = (l.ucVectorFlags & 1u) != 0 ? TRUE : FALSE;
  // A fresh vector starts with its own first point; a continued one with the
  // previous piece's last point.
  pData->bStartsPart = (l.bHaveLast == FALSE && (l.ucVectorFlags & 2u) != 0) ? TRUE : FALSE;
  l.bHaveLast = TRUE;
  POINT v = to_view(*pMap, l.sLast.x, l.sLast.y);
  pData->aiValues[pData->iNoOfValues++] = v.x;
  pData->aiValues[pData->iNoOfValues++] = v.y;
  while (l.usPointsLeft > 0 && pData->iNoOfValues < CH2_MAPDATA_VALUES) {
    const ERRORCODE code = step(pMap);
    if (code != VENDOR_OK) return code;
    v = to_view(*pMap, l.sLast.x, l.sLast.y);
    pData->aiValues[pData->iNoOfValues++] = v.x;
    pData->aiValues[pData->iNoOfValues++] = v.y;
  }
  if (l.usPointsLeft == 0) return after_vector(pMap);
  return VENDOR_OK;
}
