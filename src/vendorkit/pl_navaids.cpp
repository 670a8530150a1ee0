// The kit's navigation aids: attributes of our charts' aid records, their
// grouping and their symbols.
#include "vendorkit/pl_navaids.h"

#include <algorithm>

#include "vendorkit/gr_raster.h"

namespace {

// Pixel values of the symbols: kit colour indexes; 1 is left out under the
// transparency (1, 7) the caller sets.
constexpr U8 kPlClear = 1;
constexpr U8 kPlInk = 0;
constexpr U8 kPlRed = 3;
constexpr U8 kPlGreen = 4;
constexpr U8 kPlYellow = 6;
constexpr U8 kPlMagenta = 5;
constexpr U8 kPlWhite = 2;

constexpr U32 kPlSide = 12;

U32 pl_row_bytes(U32 width) { return (width * 4 + 7) / 8; }

void pl_put(vendor_kit::KIT_BITMAP* b, U32 x, U32 y, U8 v) {
  U8& byte = b->data[y * pl_row_bytes(b->width) + x / 2];
  byte = (x % 2 == 0) ? static_cast<U8>((byte & 0x0F) | (v << 4)) : static_cast<U8>((byte & 0xF0) | v);
}

// Row 0 is the top row. A buoy: a body (can or cone) with an outline of ink.
void pl_draw_buoy(vendor_kit::KIT_BITMAP* b, U8 fill, U8 band, bool cone) {
  for (U32 y = 0; y < kPlSide; ++y) {
    for (U32 x = 0; x < kPlSide; ++x) pl_put(b, x, y, kPlClear);
  }
  for (U32 y = 2; y < kPlSide; ++y) {
    // A cone narrows to the top; a can stays square.
    const U32 half = cone ? std::min<U32>(1 + (y - 2) / 2, 5) : 4;
    const U32 x0 = 6 - half;
    const U32 x1 = 5 + half;
    for (U32 x = x0; x <= x1; ++x) {
      const bool edge = x == x0 || x == x1 || y == 2 || y == kPlSide - 1;
      const U8 v = edge ? kPlInk : (y >= 6 && y <= 7 ? band : fill);
      pl_put(b, x, y, v);
    }
  }
}

void pl_draw_beacon(vendor_kit::KIT_BITMAP* b) {
  for (U32 y = 0; y < kPlSide; ++y) {
    for (U32 x = 0; x < kPlSide; ++x) pl_put(b, x, y, kPlClear);
  }
  for (U32 y = 1; y < kPlSide; ++y) {
    pl_put(b, 5, y, kPlInk);
    pl_put(b, 6, y, kPlInk);
  }
  for (U32 x = 2; x < 10; ++x) pl_put(b, x, 1, kPlInk);
}

// A light: a flare (a tear pointing up and right) in the light's colour.
void pl_draw_light(vendor_kit::KIT_BITMAP* b, U8 colour) {
  for (U32 y = 0; y < kPlSide; ++y) {
    for (U32 x = 0; x < kPlSide; ++x) pl_put(b, x, y, kPlClear);
  }
  for (U32 k = 0; k < 9; ++k) {
    const U32 x = 1 + k;
    const U32 y = kPlSide - 2 - k;
    for (U32 w = 0; w < 3 && x + w < kPlSide; ++w) pl_put(b, x + w, y, k == 0 ? kPlInk : colour);
  }
}

SINT pl_colour_byte(const MAPCONTEXT2* pMap) { return (pMap->sLayer.usObjectWord >> 8) & 0xFF; }

}  // namespace

SINT ch2_GetLayerIDFromLayerCode(SINT iLayerCode) { return iLayerCode; }

namespace {
// A feature is taken (a point feature's record may already be at its end).
bool pl_in_feature(const MAPCONTEXT2* pMap) {
  return pMap->sLayer.iState == LAYERSTATE_INRECORD2 || pMap->sLayer.iState == LAYERSTATE_ENDOF_RECORD2;
}
}  // namespace

SINT ch2_GetObjectType(const MAPCONTEXT2* pMap) {
  if (pMap == nullptr || !pl_in_feature(pMap)) return 0;
  return pMap->sLayer.usObjectWord & 0xFF;
}

ERRORCODE ch2_GetAttribute(const MAPCONTEXT2* pMap, U16 usCode, UCHAR* pucValues, SINT iLength, SINT* piCount) {
  if (pMap == nullptr || piCount == nullptr || (pucValues == nullptr && iLength > 0)) return VENDOR_ERR_ARGUMENT;
  *piCount = 0;
  if (!pl_in_feature(pMap)) return VENDOR_ERR_NO_MAP;
  // Our records carry one attribute: the colour.
  const SINT colour = pl_colour_byte(pMap);
  if (usCode != CH2_ATTR_COLOUR || colour == 0) return VENDOR_ERR_NOT_FOUND;
  if (iLength > 0) pucValues[0] = static_cast<UCHAR>(colour);
  *piCount = 1;
  return VENDOR_OK;
}

void pl_ClearNavaidGroupData(NAVAID_GROUPDATA* pGroup) {
  if (pGroup != nullptr) *pGroup = NAVAID_GROUPDATA{};
}

void pl_ClearLightGroupData(LIGHT_GROUPDATA* pGroup) {
  if (pGroup != nullptr) *pGroup = LIGHT_GROUPDATA{};
}

ERRORCODE pl_DrawNavaids(const MAPCONTEXT2* pMap, GR_CONTEXT* pGc, NAVAID_GROUPDATA* pNavaids, LIGHT_GROUPDATA* pLights,
                         const POINT* pView) {
  if (pMap == nullptr || pGc == nullptr || pNavaids == nullptr || pLights == nullptr || pView == nullptr) {
    return VENDOR_ERR_ARGUMENT;
  }
  const bool light = ch2_GetObjectType(pMap) == CH2_OBJ_LIGHT;
  auto note = [pView](auto* g) {
    if (g->iNoOfGroups > 0 && g->ptPlace.x == pView->x && g->ptPlace.y == pView->y) {
      g->iNoInGroup = std::min(g->iNoInGroup + 1, PL_GROUP_MAX);
    } else {
      g->ptPlace = *pView;
      g->iNoInGroup = 1;
      ++g->iNoOfGroups;
    }
  };
  if (light) {
    note(pLights);
    // A light on an aid drawn just before at the same place is a group.
    if (pNavaids->iNoOfGroups > 0 && pNavaids->ptPlace.x == pView->x && pNavaids->ptPlace.y == pView->y) {
      pLights->iNoInGroup = std::min(pLights->iNoInGroup + 1, PL_GROUP_MAX);
    }
  } else {
    note(pNavaids);
  }
  return VENDOR_OK;
}

ERRORCODE pl_ProcessLightBitmaps(const LIGHT_DATA* pLight, const LIGHT_GROUPDATA* pGroup, PL_BITMAP_ID* pId) {
  if (pLight == nullptr || pGroup == nullptr || pId == nullptr) return VENDOR_ERR_ARGUMENT;
  const bool white = pLight->ulColour == CH2_COLOUR_WHITE || pLight->ulColour == PL_NONE;
  pId->type = white ? PL_BMP_LIGHT_WHITE : PL_BMP_LIGHT;
  pId->ndx = 0;
  pId->zx = pId->zy = 1;
  // The flare starts at the aid; a light on a buoy starts beside it.
  pId->ptPivot = POINT{pGroup->iNoInGroup > 1 ? -4 : 1, 1};
  return VENDOR_OK;
}

ERRORCODE pl_ProcessNavaidBitmaps(const NAVAID_DATA* pNavaid, const NAVAID_GROUPDATA* pGroup, PL_BITMAP_ID* pId) {
  if (pNavaid == nullptr || pGroup == nullptr || pId == nullptr) return VENDOR_ERR_ARGUMENT;
  const U32 first = pNavaid->iNoInList > 0 ? pNavaid->ulColour[0] : PL_NONE;
  U32 type = PL_NONE;
  switch (pNavaid->iObjectType) {
    case CH2_OBJ_BEACON:
      type = PL_BMP_BEACON;
      break;
    case CH2_OBJ_BUOY_CARDINAL:
      type = PL_BMP_BUOY_CARDINAL;
      break;
    case CH2_OBJ_BUOY_LATERAL:
      type = first == CH2_COLOUR_RED ? PL_BMP_BUOY_RED : first == CH2_COLOUR_GREEN ? PL_BMP_BUOY_GREEN : PL_BMP_BUOY_OTHER;
      break;
    case 0:
      break;
    default:
      type = PL_BMP_BUOY_OTHER;
      break;
  }
  pId->type = type;
  pId->ndx = type == PL_NONE ? PL_NONE : 0;
  pId->zx = pId->zy = 1;
  pId->ptPivot = POINT{static_cast<S32>(kPlSide / 2), 0};
  return VENDOR_OK;
}

namespace vendor_kit {

void install_navaid_bitmaps() {
  struct PL_OWN {
    U32 id;
    void (*draw)(KIT_BITMAP*);
  };
  static const PL_OWN kPlOwn[] = {
      {PL_BMP_BUOY_RED, [](KIT_BITMAP* b) { pl_draw_buoy(b, kPlRed, kPlRed, false); }},
      {PL_BMP_BUOY_GREEN, [](KIT_BITMAP* b) { pl_draw_buoy(b, kPlGreen, kPlGreen, true); }},
      {PL_BMP_BUOY_CARDINAL, [](KIT_BITMAP* b) { pl_draw_buoy(b, kPlYellow, kPlInk, true); }},
      {PL_BMP_BUOY_OTHER, [](KIT_BITMAP* b) { pl_draw_buoy(b, kPlYellow, kPlYellow, false); }},
      {PL_BMP_BEACON, pl_draw_beacon},
      {PL_BMP_LIGHT, [](KIT_BITMAP* b) { pl_draw_light(b, kPlMagenta); }},
      {PL_BMP_LIGHT_WHITE, [](KIT_BITMAP* b) { pl_draw_light(b, kPlWhite); }},
  };
  for (const PL_OWN& own : kPlOwn) {
    KIT_BITMAP b;
    b.width = kPlSide;
    b.height = kPlSide;
    own.draw(&b);
    store_bitmap(own.id, kPlSide, kPlSide, b.data);
  }
}

}  // namespace vendor_kit
