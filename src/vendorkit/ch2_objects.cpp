// Chart objects: the object table of a map, the searches over it and the
// attributes of an object found.
#include "vendorkit/ch2_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vendorkit/ch2_read.h"

namespace {

using namespace vendor_kit;

// Finds chart objects by walking a map's object table in the file and reads the attributes of
// those found. The table is located through the map's layer table, and its records vary in length,
// so a walk starts at the first record and checks each one before stepping over it. A search keeps
// no result list: each call scans the table again and picks the nearest object after the one
// recorded in SEARCHCONTEXT2. A found object carries file addresses rather than data, and its
// attributes are read from those addresses later.
constexpr UINT32 kLayerEntry = 20;
constexpr UINT32 kRecordHeader = 16;
constexpr UINT32 kAttributeHeader = 4;
constexpr S64 kFullTurn = 40076600;
constexpr S64 kHalfTurn = 20038300;
constexpr S64 kMaxY = 15433198;
constexpr double kEarthRadius = 6378388.0;
constexpr double kMetresPerMile = 1852.0;
constexpr double kHalfPi = 1.5707963267948966;

// A map's object table: where its records lie.
struct TABLE {
  // An address in the file, not an offset within the layer table.
  UINT32 offset;
  UINT32 size;
  UINT32 count;
};

// One record's header, its points and attributes as addresses.
struct OBJECT_RECORD {
  UINT32 address;
  // The length of the whole record, header included, which is the step to the next one.
  UINT32 size;
  UCHAR type;
  UCHAR geometry;
  U16 layer;
  UINT32 uid;
  U16 points;
  U16 attributes;
  // Not in the header; read_record fills it from the first point.
  POINT first;
};

bool inside_file(const MAPHEADER2& m, U64 offset, U64 size) {
  // The 64-bit sum keeps a large offset and size from wrapping round to a small number and
  // passing.
  return offset >= kHeaderSize && offset + size <= m.ulFileSize;
}

// The object table of the map; CH2_NO_MORE_OBJECTS when the map has none.
ERRORCODE find_table(const MAPHEADER2& m, TABLE* t) {
  // The layer count is limited before the read, which fills a buffer of CH2_MAX_LAYERS entries.
  // The layer table is read directly here, so ch2_CountLayers need not have run.
  if (m.usNoOfLayers < 1 || m.usNoOfLayers > CH2_MAX_LAYERS || !inside_file(m, m.ulLayersOffset, U64{kLayerEntry} * m.usNoOfLayers)) {
    return VENDOR_ERR_FORMAT;
  }
  UCHAR b[kLayerEntry * CH2_MAX_LAYERS];
  read(m.iChartId, m.ulLayersOffset, b, static_cast<SINT>(kLayerEntry * m.usNoOfLayers));
  for (U16 i = 0; i < m.usNoOfLayers; ++i) {
    const UCHAR* e = b + kLayerEntry * i;
    if (u16at(e) != CH2_OBJECT_LAYER) continue;
    *t = TABLE{u32at(e + 12), u32at(e + 16), u32at(e + 8)};
    if (!inside_file(m, t->offset, t->size)) return VENDOR_ERR_FORMAT;
    return VENDOR_OK;
  }
  return CH2_NO_MORE_OBJECTS;
}

// Both limits are inclusive. Two x values in this range differ by at most a full turn, so one
// correction in wrapped_dx is enough.
bool position_ok(S64 x, S64 y) { return x >= -kHalfTurn && x <= kHalfTurn && y >= -kMaxY && y <= kMaxY; }

// Checks an attribute's type against its length; false when they disagree.
bool attribute_ok(UCHAR type, UCHAR length) {
  // read_attribute decodes a value by its type alone, so a length accepted here must suit that
  // type's field in ATTRIBUTE2.
  switch (type) {
    case CH2_ATTR_ENUM: return length == 1;
    case CH2_ATTR_LIST: return length >= 1 && length <= CH2_MAX_LIST_VALUES;
    case CH2_ATTR_UNSIGNED:
    case CH2_ATTR_FLOAT: return length == 4;
    // Length 0 is allowed, and a one-byte length cannot exceed the 255 characters of
    // CH2_MAX_STRING.
    case CH2_ATTR_STRING: return true;
    case CH2_ATTR_RESOURCE: return length == 2;
    default: return false;
  }
}

// Reads and checks the record at `address` (`left` bytes of the table from
// there): its header, every point and every attribute's header and size.
ERRORCODE read_record(const MAPHEADER2& m, UINT32 address, UINT32 left, OBJECT_RECORD* r) {
  // Also catches a table whose count promises more records than its bytes hold, since `left` is
  // then 0.
  if (left < kRecordHeader) return VENDOR_ERR_FORMAT;
  UCHAR h[kRecordHeader];
  read(m.iChartId, address, h, sizeof h);
  *r = OBJECT_RECORD{address, u32at(h), h[4], h[5], u16at(h + 6), u32at(h + 8), u16at(h + 12), u16at(h + 14), POINT{0, 0}};
  const U64 pointBytes = U64{8} * r->points;
  // The lower limit on the size makes a walk over the table move forward, and the upper one keeps
  // it inside the table. The attribute limit protects the codes array below.
  if (r->size < kRecordHeader + pointBytes || r->size > left || r->type == 0 || r->uid == 0 ||
      r->layer >= CH2_OBJECT_LAYER || r->attributes > CH2_MAX_OBJECT_ATTRIBUTES) {
    return VENDOR_ERR_FORMAT;
  }
  switch (r->geometry) {
    case CH2_GEOMETRY_POINT:
      if (r->points != 1) return VENDOR_ERR_FORMAT;
      break;
    case CH2_GEOMETRY_LINE:
      if (r->points < 2 || r->points > CH2_MAX_OBJECT_POINTS) return VENDOR_ERR_FORMAT;
      break;
    case CH2_GEOMETRY_AREA:
      // Four points are the smallest closed ring: three corners and the first one repeated.
      if (r->points < 4 || r->points > CH2_MAX_OBJECT_POINTS) return VENDOR_ERR_FORMAT;
      break;
    default: return VENDOR_ERR_FORMAT;
  }
  // Points, a chunk at a time: each within the world; an area ends where it began.
  UCHAR p[512];
  POINT last{0, 0};
  for (U32 done = 0; done < r->points;) {
    // At most 64 points fit the buffer, so 100 points take two reads, of 64 and 36.
    const U32 n = std::min<U32>(r->points - done, sizeof p / 8);
    read(m.iChartId, address + kRecordHeader + 8 * done, p, static_cast<SINT>(8 * n));
    for (U32 k = 0; k < n; ++k) {
      const S32 x = s32at(p + 8 * k), y = s32at(p + 8 * k + 4);
      if (!position_ok(x, y)) return VENDOR_ERR_FORMAT;
      last = POINT{x, y};
      if (done + k == 0) r->first = last;
    }
    done += n;
  }
  if (r->geometry == CH2_GEOMETRY_AREA && (last.x != r->first.x || last.y != r->first.y)) return VENDOR_ERR_FORMAT;
  // Attributes fill the rest exactly, each code once.
  UINT32 at = address + kRecordHeader + static_cast<UINT32>(pointBytes);
  const UINT32 end = address + r->size;
  U16 codes[CH2_MAX_OBJECT_ATTRIBUTES];
  for (U16 i = 0; i < r->attributes; ++i) {
    // `at` never passes `end`, because each step is checked before it is taken; the unsigned
    // subtraction therefore cannot wrap.
    if (end - at < kAttributeHeader) return VENDOR_ERR_FORMAT;
    UCHAR a[kAttributeHeader];
    read(m.iChartId, at, a, sizeof a);
    codes[i] = u16at(a);
    if (codes[i] == 0 || !attribute_ok(a[2], a[3]) || end - at - kAttributeHeader < a[3]) return VENDOR_ERR_FORMAT;
    // With each code present once, the first match in ch2_GetSpecificAttribute is the only one.
    // The nested loop stays short because the attribute count is limited.
    for (U16 j = 0; j < i; ++j) {
      if (codes[j] == codes[i]) return VENDOR_ERR_FORMAT;
    }
    at += kAttributeHeader + a[3];
  }
  // Bytes left over after the last attribute mean that the size and the contents disagree.
  if (at != end) return VENDOR_ERR_FORMAT;
  return VENDOR_OK;
}

// x of b less x of a, the shorter way round the world.
S64 wrapped_dx(S64 a, S64 b) {
  // From 20000000 to -20000000 the plain difference is -40000000; adding a full turn gives 76600,
  // a short step east across the 180 degree meridian.
  S64 d = b - a;
  if (d > kHalfTurn) d -= kFullTurn;
  if (d < -kHalfTurn) d += kFullTurn;
  return d;
}

// Distance of the origin from the segment a-b.
double segment_distance(double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // t is the place on the segment nearest the origin, 0 at a and 1 at b, clamped so that it stays
  // between the ends. From (3, 4) to (3, -4) it is 32 / 64 = 0.5 and the distance is 3. Two equal
  // points have no direction, so t is 0 and the distance is that to the point itself.
  double t = len2 > 0.0 ? -(ax * dx + ay * dy) / len2 : 0.0;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  return std::hypot(ax + t * dx, ay + t * dy);
}

// The record's distance from the point in Mercator metres (0 inside an area).
double metres_from(const MAPHEADER2& m, const OBJECT_RECORD& r, SLONG px, SLONG py) {
  // A point needs no further read, as read_record has already kept it in `first`.
  if (r.geometry == CH2_GEOMETRY_POINT) {
    return std::hypot(static_cast<double>(wrapped_dx(px, r.first.x)), static_cast<double>(S64{r.first.y} - py));
  }
  double best = HUGE_VAL;
  bool in = false;
  // The previous vertex, relative to the search point. It lives outside the chunk loop so that the
  // edge between the last point of one read and the first of the next is not lost.
  double lx = 0.0, ly = 0.0;
  UCHAR p[512];
  for (U32 done = 0; done < r.points;) {
    const U32 n = std::min<U32>(r.points - done, sizeof p / 8);
    read(m.iChartId, r.address + kRecordHeader + 8 * done, p, static_cast<SINT>(8 * n));
    for (U32 k = 0; k < n; ++k) {
      const double x = static_cast<double>(wrapped_dx(px, s32at(p + 8 * k)));
      const double y = static_cast<double>(S64{s32at(p + 8 * k + 4)} - py);
      // The first vertex has no edge behind it. In the crossing test below, a vertex at y = 0
      // counts as not above, so a ray through a shared vertex is not counted twice, and the two
      // ends differ in y whenever the division is reached.
      if (done + k > 0) {
        best = std::min(best, segment_distance(lx, ly, x, y));
        // Even-odd: the edge crosses the ray from the origin towards +x.
        if ((ly > 0.0) != (y > 0.0) && lx + (0.0 - ly) * (x - lx) / (y - ly) > 0.0) in = !in;
      }
      lx = x;
      ly = y;
    }
    done += n;
  }
  // Outside an area the result is the distance to its nearest edge, as for a line.
  return r.geometry == CH2_GEOMETRY_AREA && in ? 0.0 : best;
}

// The true metres a Mercator metre is worth at the latitude of y.
double true_per_mercator(SLONG y) {
  // The inverse of the spherical Mercator projection. At y = 0 the latitude is 0 and the factor 1;
  // at 60 degrees the factor is 0.5.
  const double latitude = 2.0 * std::atan(std::exp(static_cast<double>(y) / kEarthRadius)) - kHalfPi;
  return std::cos(latitude);
}

// Expects a record that read_record has accepted. The chart id goes along because later attribute
// reads need it as well as the address.
void fill_feature(const MAPHEADER2& m, const OBJECT_RECORD& r, UINT32 index, double distance, FEATURECONTEXT2* f) {
  f->iChartId = m.iChartId;
  f->iMapIndex = m.iMapIndex;
  f->ulObjectIndex = index;
  f->ulRecordAddress = r.address;
  f->usNoOfPoints = r.points;
  f->usNoOfAttributes = r.attributes;
  // Attributes follow the points: a record at 1000 with 3 points has them at 1000 + 16 + 24 =
  // 1040.
  f->ulAttributesAddress = r.address + kRecordHeader + 8u * r.points;
  f->sFeatureRecordInfo = FEATURERECORDINFO2{r.type, r.geometry, r.layer, r.uid, r.first};
  f->dDistance = distance;
}

ERRORCODE find(MAPCONTEXT2* pMap, SINT iLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch, BOOL bFirst,
               SINT iByDistance, SINT iNearestFirst, SINT iReserved, UCHAR geometry) {
  if (pMap == nullptr || pFeature == nullptr || pSearch == nullptr || iByDistance != 1 || iNearestFirst != 1 ||
      iReserved != 0) {
    return VENDOR_ERR_ARGUMENT;
  }
  if (pMap->bHeaderSet == FALSE) return VENDOR_ERR_NO_MAP;
  const MAPHEADER2& m = pMap->sMapHeader;
  SEARCHCONTEXT2& s = *pSearch;
  if (bFirst != FALSE) {
    const float limit = s.sCriteria.fMaxDistance;
    // Written as a negation so that a NaN distance is refused too.
    if (s.sCriteria.usVALFLAG != 2 || !(limit >= 0.0f)) return VENDOR_ERR_ARGUMENT;
    s.iChartId = m.iChartId;
    s.iMapIndex = m.iMapIndex;
    s.iLayerCode = iLayerCode;
    s.ucGeometry = geometry;
    s.bStarted = TRUE;
    // Below any real distance, so the first call passes over nothing.
    s.dLastDistance = -1.0;
    s.ulLastIndex = 0;
  } else if (s.bStarted == FALSE || s.ucGeometry != geometry || s.iChartId != m.iChartId ||
             s.iMapIndex != m.iMapIndex) {
    // A continuation must keep the geometry and the map it began with; the layer code passed to it
    // is ignored in favour of the stored one.
    return VENDOR_ERR_ARGUMENT;
  }
  TABLE t{};
  const ERRORCODE code = find_table(m, &t);
  // A map without an object table ends the search here with CH2_NO_MORE_OBJECTS.
  if (code != VENDOR_OK) return code;
  // Point, type, id and limit are taken from the context on continuations as well, so the caller
  // must leave sCriteria unchanged between calls or the stored position no longer fits.
  const SEARCHCRITERIA2& c = s.sCriteria;
  const double scale = true_per_mercator(c.lLatitudeCoordinates);
  const double limit = static_cast<double>(c.fMaxDistance);
  bool found = false;
  OBJECT_RECORD best{};
  UINT32 bestIndex = 0;
  double bestDistance = 0.0;
  UINT32 at = t.offset;
  // Records are not taken to be in order of distance, so the scan goes on to the end even after a
  // match.
  for (UINT32 i = 0; i < t.count; ++i) {
    OBJECT_RECORD r{};
    const ERRORCODE rc = read_record(m, at, t.offset + t.size - at, &r);
    if (rc != VENDOR_OK) return rc;
    // Moved on before the filters, so that `continue` lands on the next record.
    at += r.size;
    if (r.geometry != geometry || (s.iLayerCode != 0 && r.layer != s.iLayerCode) ||
        (c.ucS57Type != 0 && r.type != c.ucS57Type) || (c.ulUNIQID != 0 && r.uid != c.ulUNIQID)) {
      continue;
    }
    // One scale, taken at the search point, serves all objects: 3704 Mercator metres at latitude
    // 60 degrees are 3704 * 0.5 / 1852 = 1 nautical mile.
    const double d = metres_from(m, r, c.lLongitudeCoordinates, c.lLatitudeCoordinates) * scale / kMetresPerMile;
    // The limit is inclusive, and the negated form also drops a NaN.
    if (!(d <= limit)) continue;
    // After the last one given, in the order (distance, index).
    if (d < s.dLastDistance || (d == s.dLastDistance && i <= s.ulLastIndex)) continue;
    // The strict comparison keeps the lowest index among equal distances. For distances 2, 1, 1
    // successive calls give indexes 1, 2 and 0.
    if (!found || d < bestDistance) {
      found = true;
      best = r;
      bestIndex = i;
      bestDistance = d;
    }
  }
  // The records must fill the table exactly; otherwise the call fails even if an object was found.
  if (at != t.offset + t.size) return VENDOR_ERR_FORMAT;
  if (!found) return CH2_NO_MORE_OBJECTS;
  // The position moves only on success, so a finished search keeps answering CH2_NO_MORE_OBJECTS.
  s.dLastDistance = bestDistance;
  s.ulLastIndex = bestIndex;
  fill_feature(m, best, bestIndex, bestDistance, pFeature);
  return VENDOR_OK;
}

struct ENUM_TEXT {
  U16 attribute;
  UCHAR value;
  const char* text;
};

// Looked up by attribute and value together, which is why the colour words appear under both
// CH2_ATTR_COLOUR and CH2_ATTR_LITCOL; a new colour needs an entry in each.
constexpr ENUM_TEXT kEnumTexts[] = {
    {CH2_ATTR_CATWRK, 1, "non-dangerous"},
    {CH2_ATTR_CATWRK, 2, "dangerous"},
    {CH2_ATTR_CATWRK, 3, "distributed remains"},
    {CH2_ATTR_CATWRK, 4, "mast showing"},
    {CH2_ATTR_CATWRK, 5, "hull showing"},
    {CH2_ATTR_WATLEV, 1, "partly submerged at high water"},
    {CH2_ATTR_WATLEV, 2, "always dry"},
    {CH2_ATTR_WATLEV, 3, "always under water"},
    {CH2_ATTR_WATLEV, 4, "covers and uncovers"},
    {CH2_ATTR_WATLEV, 5, "awash"},
    {CH2_ATTR_COLOUR, 1, "white"},
    {CH2_ATTR_COLOUR, 2, "black"},
    {CH2_ATTR_COLOUR, 3, "red"},
    {CH2_ATTR_COLOUR, 4, "green"},
    {CH2_ATTR_COLOUR, 5, "blue"},
    {CH2_ATTR_COLOUR, 6, "yellow"},
    {CH2_ATTR_LITCOL, 1, "white"},
    {CH2_ATTR_LITCOL, 2, "black"},
    {CH2_ATTR_LITCOL, 3, "red"},
    {CH2_ATTR_LITCOL, 4, "green"},
    {CH2_ATTR_LITCOL, 5, "blue"},
    {CH2_ATTR_LITCOL, 6, "yellow"},
    {CH2_ATTR_CATLAM, 1, "port-hand"},
    {CH2_ATTR_CATLAM, 2, "starboard-hand"},
    {CH2_ATTR_CATCAM, 1, "north"},
    {CH2_ATTR_CATCAM, 2, "east"},
    {CH2_ATTR_CATCAM, 3, "south"},
    {CH2_ATTR_CATCAM, 4, "west"},
    {CH2_ATTR_LITCHR, 1, "F"},
    {CH2_ATTR_LITCHR, 2, "Fl"},
    {CH2_ATTR_LITCHR, 3, "LFl"},
    {CH2_ATTR_LITCHR, 4, "Q"},
    {CH2_ATTR_LITCHR, 5, "VQ"},
    {CH2_ATTR_LITCHR, 6, "Iso"},
    {CH2_ATTR_LITCHR, 7, "Oc"},
    {CH2_ATTR_LITCHR, 8, "Mo"},
    {CH2_ATTR_CATSER, 1, "Marina"},
    {CH2_ATTR_CATSER, 2, "Fuel Dock"},
    {CH2_ATTR_CATSER, 3, "Bait & Tackle"},
    {CH2_ATTR_CATSER, 4, "Boat Ramp"},
    {CH2_ATTR_CATSER, 5, "Restaurant"},
    {CH2_ATTR_CATSER, 6, "Boat Repair"},
    {CH2_ATTR_CATSER, 7, "Lodging"},
    {CH2_ATTR_CATSER, 8, "Marine Supplies"},
    {CH2_ATTR_CATSUB, 1, "Live Bait"},
    {CH2_ATTR_CATSUB, 2, "Frozen Bait"},
    {CH2_ATTR_CATSUB, 3, "Tackle"},
    {CH2_ATTR_CATSUB, 4, "Licences"},
    {CH2_ATTR_CATSUB, 5, "Ice"},
    {CH2_ATTR_CATSUB, 6, "Gasoline"},
    {CH2_ATTR_CATSUB, 7, "Diesel"},
    {CH2_ATTR_CATSUB, 8, "Pump-out"},
};

}  // namespace

ERRORCODE ch2_FindPoint(MAPCONTEXT2* pMap, SINT iLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                        BOOL bFirst, SINT iByDistance, SINT iNearestFirst) {
  // This form has no reserved argument, so it passes the 0 that find requires.
  return find(pMap, iLayerCode, pFeature, pSearch, bFirst, iByDistance, iNearestFirst, 0, CH2_GEOMETRY_POINT);
}

ERRORCODE ch2_FindArea(MAPCONTEXT2* pMap, SINT iLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                       BOOL bFirst, SINT iByDistance, SINT iNearestFirst, SINT iReserved) {
  return find(pMap, iLayerCode, pFeature, pSearch, bFirst, iByDistance, iNearestFirst, iReserved, CH2_GEOMETRY_AREA);
}

ERRORCODE ch2_FindLine(MAPCONTEXT2* pMap, SINT iLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                       BOOL bFirst, SINT iByDistance, SINT iNearestFirst, SINT iReserved) {
  return find(pMap, iLayerCode, pFeature, pSearch, bFirst, iByDistance, iNearestFirst, iReserved, CH2_GEOMETRY_LINE);
}

ERRORCODE ch2_FindPointByID(SINT iChartId, const MAPDIRECTORY2* pDir, UINT32 ulUniqueId, MAPCONTEXT2* pMap,
                            FEATURECONTEXT2* pFeature) {
  if (pDir == nullptr || pMap == nullptr || pFeature == nullptr || ulUniqueId == 0 ||
      (pDir->iNumOfMaps > 0 && pDir->sMapHeader == nullptr)) {
    return VENDOR_ERR_ARGUMENT;
  }
  for (SINT j = 0; j < pDir->iNumOfMaps; ++j) {
    const MAPHEADER2& m = pDir->sMapHeader[j];
    if (m.iChartId != iChartId) continue;
    TABLE t{};
    const ERRORCODE code = find_table(m, &t);
    // A map without objects is passed over, but a format error ends the whole search, even if a
    // later map holds the id.
    if (code == CH2_NO_MORE_OBJECTS) continue;
    if (code != VENDOR_OK) return code;
    UINT32 at = t.offset;
    for (UINT32 i = 0; i < t.count; ++i) {
      OBJECT_RECORD r{};
      const ERRORCODE rc = read_record(m, at, t.offset + t.size - at, &r);
      if (rc != VENDOR_OK) return rc;
      at += r.size;
      if (r.geometry != CH2_GEOMETRY_POINT || r.uid != ulUniqueId) continue;
      // pMap is untouched until the object is found. The directory's headers must not lie inside
      // pMap, because `m` still refers to one of them after this clearing. Pixel conversions to or
      // from the view need a new ch2_CalcMapZoom afterwards.
      ch2_ClearMapHeader(pMap);
      ch2_ClearMapZoom(pMap);
      ch2_ClearMapView(pMap);
      ch2_ClearChartView(pMap);
      const ERRORCODE set = ch2_SetMapHeader(pMap, &m);
      if (set != VENDOR_OK) return set;
      fill_feature(m, r, i, 0.0, pFeature);
      return VENDOR_OK;
    }
  }
  return CH2_NO_MORE_OBJECTS;
}

ERRORCODE ch2_GetSpecificAttribute(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature, ATTRIBUTE2* pAttribute,
                                   U16 usAttribute) {
  if (pMap == nullptr || pFeature == nullptr || pAttribute == nullptr) return VENDOR_ERR_ARGUMENT;
  // Each read_attribute call walks from the first attribute again, which stays cheap with at most
  // 32 of them. pAttribute is written only on a match.
  for (U16 i = 0; i < pFeature->usNoOfAttributes && i < CH2_MAX_OBJECT_ATTRIBUTES; ++i) {
    ATTRIBUTE2 a{};
    const ERRORCODE code = vendor_kit::read_attribute(*pFeature, i, &a);
    if (code != VENDOR_OK) return code;
    if (a.usAttribute == usAttribute) {
      *pAttribute = a;
      return VENDOR_OK;
    }
  }
  return CH2_NO_ATTRIBUTE;
}

// The text is a string literal, so it stays valid and the caller must not free it.
const char* ch2_GetAttributeEnumText(U16 usAttribute, UCHAR ucEnum) {
  for (const ENUM_TEXT& e : kEnumTexts) {
    if (e.attribute == usAttribute && e.value == ucEnum) return e.text;
  }
  return "";
}

namespace vendor_kit {

ERRORCODE read_attribute(const FEATURECONTEXT2& f, U16 index, ATTRIBUTE2* out) {
  // Also what ends the loop below, which has no condition of its own and stops at `index`.
  if (index >= f.usNoOfAttributes) return CH2_NO_ATTRIBUTE;
  UINT32 at = f.ulAttributesAddress;
  UCHAR a[kAttributeHeader];
  for (U16 i = 0;; ++i) {
    read(f.iChartId, at, a, sizeof a);
    // Checked again because the address comes from the caller's feature, and both the step and the
    // decoding rely on the length.
    if (u16at(a) == 0 || !attribute_ok(a[2], a[3])) return VENDOR_ERR_FORMAT;
    if (i == index) break;
    at += kAttributeHeader + a[3];
  }
  // Holds any value, since the one-byte length is at most 255.
  UCHAR v[CH2_MAX_STRING];
  const UCHAR length = a[3];
  read(f.iChartId, at + kAttributeHeader, v, length);
  ATTRIBUTE2& r = *out;
  // Fields that the attribute's type does not use read as zero. An error further down leaves `out`
  // partly filled, so callers must look at the result first.
  r = ATTRIBUTE2{};
  r.usAttribute = u16at(a);
  r.ucAttributeType = a[2];
  switch (r.ucAttributeType) {
    case CH2_ATTR_ENUM:
      r.ucEnum = v[0];
      // An enumeration is also given as a list of one, so code that reads lists can take either.
      r.ucNoOfValues = 1;
      r.aucValues[0] = v[0];
      break;
    case CH2_ATTR_LIST:
      r.ucNoOfValues = length;
      std::memcpy(r.aucValues, v, length);
      break;
    case CH2_ATTR_UNSIGNED: r.ulValue = u32at(v); break;
    case CH2_ATTR_FLOAT:
      r.fValue = f32at(v);
      // read_record does not look at values, so infinities and NaN are caught only here.
      if (!std::isfinite(r.fValue)) return VENDOR_ERR_FORMAT;
      break;
    case CH2_ATTR_STRING:
      // A zero inside the text would make the terminated string shorter than iNoOfCharsInString
      // says.
      if (std::memchr(v, 0, length) != nullptr) return VENDOR_ERR_FORMAT;
      r.iNoOfCharsInString = length;
      std::memcpy(r.acString, v, length);
      // acString has one byte more than the longest text, so 255 characters still leave index 255
      // for the terminator.
      r.acString[length] = 0;
      break;
    case CH2_ATTR_RESOURCE: r.usResourceId = u16at(v); break;
    default: return VENDOR_ERR_FORMAT;
  }
  return VENDOR_OK;
}

}  // namespace vendor_kit
