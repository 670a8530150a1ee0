// The nearest sites of a port table by code, and a port's name, services,
// other data, external files and service data.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>

#include "vendorkit/bp_extras.h"
#include "vendorkit/bp_ports.h"

using namespace vendor_kit;

namespace {

// The unit's sphere: x = R × longitude (radians), y = R × ln tan(pi/4 + lat/2).
constexpr double kRadius = 6378388.0;
// A turn of the sphere, 2 pi times kRadius, is about 40076594 metres; both constants use the
// figure rounded to 40076600, so that half of it is a whole number.
constexpr S64 kFullTurn = 40076600;
constexpr S64 kHalfTurn = 20038300;
constexpr SINT kMaxTokenBytes = 127;

// The rhumb-line distance between two points in radians of the sphere.
double rhumb(SLONG x0, SLONG y0, SLONG x1, SLONG y1) {
  // The difference is taken in 64 bits because two 32-bit values can differ by more than 32 bits
  // hold. The steps below then choose the shorter way round: from 20000000 to -20000000 dx is
  // -40000000, which becomes 76600 across the 180th meridian.
  S64 dx = S64{x1} - x0;
  if (dx > kHalfTurn) dx -= kFullTurn;
  if (dx < -kHalfTurn) dx += kFullTurn;
  const double psi0 = y0 / kRadius;
  const double psi1 = y1 / kRadius;
  // Inverse of the Mercator formula above: psi 0 gives atan(1) = pi/4, thus latitude 0.
  const double lat0 = 2.0 * std::atan(std::exp(psi0)) - std::numbers::pi / 2.0;
  const double lat1 = 2.0 * std::atan(std::exp(psi1)) - std::numbers::pi / 2.0;
  // The ratio dlat / dpsi scales the longitude difference along the course. For two points on one
  // parallel it would be 0 / 0, hence the threshold below.
  const double dpsi = psi1 - psi0;
  const double dlat = lat1 - lat0;
  // Along a parallel the stretch is the cosine of the latitude.
  const double q = std::fabs(dpsi) > 1e-12 ? dlat / dpsi : std::cos(lat0);
  const double dlon = static_cast<double>(dx) / kRadius;
  return std::sqrt(dlat * dlat + q * q * dlon * dlon);
}

// Copies n bytes of the file at address into a text of iSize bytes.
void read_text(const BPTABLE* pTable, UINT32 address, SINT n, char* pText, SINT iSize) {
  // One byte is kept for the terminator, so iSize must be at least 1. With n 50 and iSize 32, 31
  // bytes are read; with iSize 1 nothing is read and the text is empty.
  const SINT take = std::min(n, iSize - 1);
  if (take > 0) read(pTable->iChartId, address, pText, take);
  pText[take > 0 ? take : 0] = '\0';
}

}  // namespace

// Measures each site of the walk, sorts them all and only then cuts to iMax, since the nearest
// site may stand last in the walk. It works from the points already loaded in the table and reads
// nothing from the chart.
ERRORCODE bp_GetClosestPortCodes(const BPTABLE* pTable, SLONG slX, SLONG slY, SINT* piList, SINT iMax) {
  if (pTable == nullptr || piList == nullptr || iMax < 1 || iMax > BP_MAX_SITES) return VENDOR_ERR_ARGUMENT;
  if (pTable->iChartId < 0) return VENDOR_ERR_NOT_FOUND;
  struct NEAR {
    double distance;
    SINT code;
  };
  NEAR found[BP_MAX_SITES];
  const SINT walk = std::clamp(pTable->iWalkSites, 0, BP_MAX_SITES);
  SINT n = 0;
  for (SINT j = 0; j < walk; ++j) {
    const SINT code = pTable->aiWalk[j];
    // A code indexes aSites, so it must lie below both the loaded count and the array's size;
    // others are passed over.
    if (code < 0 || code >= pTable->iNoOfSites || code >= BP_MAX_SITES) continue;
    const BPSITE& s = pTable->aSites[code];
    found[n++] = NEAR{rhumb(slX, slY, s.slX, s.slY), code};
  }
  // The sort must be stable: sites at equal distance keep the order of the walk.
  std::stable_sort(found, found + n, [](const NEAR& a, const NEAR& b) { return a.distance < b.distance; });
  const SINT count = std::min(n, iMax);
  piList[0] = count;
  for (SINT i = 0; i < count; ++i) piList[i + 1] = found[i].code;
  return VENDOR_OK;
}

ERRORCODE bp_GetPortName(const BPTABLE* pTable, SINT iCode, char* pName, SINT iSize) {
  if (!site_code_ok(pTable, iCode) || pName == nullptr || iSize < 1) return VENDOR_ERR_ARGUMENT;
  const char* name = pTable->aSites[iCode].acName;
  // The length is bounded by the field, so a name that fills all 28 bytes without a zero is still
  // taken correctly.
  const SINT n = static_cast<SINT>(strnlen(name, BP_NAME_BYTES));
  const SINT take = std::min(n, iSize - 1);
  std::memcpy(pName, name, static_cast<size_t>(take));
  pName[take] = '\0';
  return VENDOR_OK;
}

// Decodes the site's services into a local tree and copies it out only once the whole item has
// passed. After a format error the caller's tree therefore has a count of 0.
ERRORCODE bp_GetPortBPServices(const BPTABLE* pTable, SINT iCode, BPSERVICETREE* pTree, SINT iMax) {
  if (pTree == nullptr || iMax < 1 || iMax > BP_MAX_SERVICES) return VENDOR_ERR_ARGUMENT;
  pTree->iNoOfServices = 0;
  BPSERVICETREE tree{};
  bool bad = false;
  const ERRORCODE code = visit_items(pTable, iCode, [&](U8 kind, UINT32 address, U16 length) {
    if (kind != BP_ITEM_SERVICES) return false;
    // Each service takes four bytes, its code and then its parent's, so a length of 12 holds
    // three. The check must precede the read, because b has room for BP_MAX_SERVICES entries only.
    const SINT n = length / 4;
    if (length % 4 != 0 || n < 1 || n > BP_MAX_SERVICES) {
      bad = true;
      return true;
    }
    UCHAR b[4 * BP_MAX_SERVICES];
    read(pTable->iChartId, address, b, length);
    for (SINT i = 0; i < n && !bad; ++i) {
      const SINT service = u16at(b + 4 * i);
      const SINT parent = u16at(b + 4 * i + 2);
      // A sub-service follows its principal service.
      bool known = parent == 0;
      // Only an earlier entry that is itself principal counts as a parent, which limits the tree
      // to two levels. The pairs (5,0), (7,5) pass; (9,7) after them fails, because 7 has parent
      // 5.
      for (SINT k = 0; k < i && !known; ++k) known = tree.asService[k].iService == parent && tree.asService[k].iParent == 0;
      bad = service == 0 || !known;
      tree.asService[i] = BPSERVICE{service, parent};
    }
    tree.iNoOfServices = n;
    return true;
  });
  // This is tested first because the visitor returns true for a broken item just as for a good
  // one.
  if (bad) return VENDOR_ERR_FORMAT;
  if (code != VENDOR_OK) return code;
  // Since parents precede their sub-services, cutting the end off never leaves a sub-service
  // without its principal one.
  pTree->iNoOfServices = std::min(tree.iNoOfServices, iMax);
  std::copy(tree.asService, tree.asService + pTree->iNoOfServices, pTree->asService);
  return VENDOR_OK;
}

namespace {

ERRORCODE services_of(const BPSERVICETREE* pTree, SINT iParent, BPSERVICELIST* pList, SINT iMax) {
  if (pTree == nullptr || pList == nullptr || iMax < 1 || iMax > BP_MAX_SERVICES) return VENDOR_ERR_ARGUMENT;
  pList->iNoOfServices = 0;
  const SINT n = std::clamp(pTree->iNoOfServices, 0, BP_MAX_SERVICES);
  for (SINT i = 0; i < n && pList->iNoOfServices < iMax; ++i) {
    if (pTree->asService[i].iParent == iParent) pList->aiService[pList->iNoOfServices++] = pTree->asService[i].iService;
  }
  return VENDOR_OK;
}

}  // namespace

ERRORCODE bp_GetPortPrincipalServices(const BPSERVICETREE* pTree, BPSERVICELIST* pList, SINT iMax) {
  return services_of(pTree, 0, pList, iMax);
}

ERRORCODE bp_GetPortSubServices(const BPSERVICETREE* pTree, SINT iService, BPSERVICELIST* pList, SINT iMax) {
  // Parent 0 marks principal services, so a code of 0 would list those instead of sub-services.
  if (iService <= 0) return VENDOR_ERR_ARGUMENT;
  return services_of(pTree, iService, pList, iMax);
}

// Steps through the token entries one by one: service code, language byte, length byte, then the
// text. A broken entry before the match fails the call; entries after it are not looked at.
ERRORCODE bp_GetToken(const BPTABLE* pTable, SINT iService, char* pText, SINT iSize) {
  if (pTable == nullptr || pText == nullptr || iSize < 1 || iService <= 0 || iService > 0xFFFF) {
    return VENDOR_ERR_ARGUMENT;
  }
  pText[0] = '\0';
  if (pTable->iChartId < 0) return VENDOR_ERR_NOT_FOUND;
  if (pTable->ulExtrasSize == 0) return BP_NO_TEXT;
  UCHAR h[12];
  read(pTable->iChartId, pTable->ulExtrasAddress, h, sizeof h);
  const U16 tokens = u16at(h + 6);
  UINT32 at = u32at(h + 8);
  const UINT32 size = pTable->ulExtrasSize;
  for (U16 i = 0; i < tokens; ++i) {
    UCHAR e[4];
    // The order of the tests matters: size - at is unsigned and would wrap if at were beyond size.
    // With size 100 and at 98, only 2 bytes remain and the entry is refused.
    if (at > size || size - at < 4) return VENDOR_ERR_FORMAT;
    read(pTable->iChartId, pTable->ulExtrasAddress + at, e, sizeof e);
    const SINT length = e[3];
    if (length > kMaxTokenBytes || size - at - 4 < static_cast<UINT32>(length) || e[2] < 1 || e[2] > BP_MAX_LANGUAGE) {
      return VENDOR_ERR_FORMAT;
    }
    if (u16at(e) == iService && e[2] == pTable->iLanguage) {
      read_text(pTable, pTable->ulExtrasAddress + at + 4, length, pText, iSize);
      return VENDOR_OK;
    }
    // Moves past the four-byte head and the text: an entry at 40 with 10 bytes of text is followed
    // by one at 54.
    at += 4u + static_cast<UINT32>(length);
  }
  return BP_NO_TEXT;
}

ERRORCODE bp_GetOtherDataByName(const BPTABLE* pTable, SINT iCode, const char* pName, BPOTHERDATA* pData) {
  if (pName == nullptr || pData == nullptr) return VENDOR_ERR_ARGUMENT;
  bool bad = false;
  BPOTHERDATA found{};
  const ERRORCODE code = visit_items(pTable, iCode, [&](U8 kind, UINT32 address, U16 length) {
    if (kind != BP_ITEM_OTHER_DATA) return false;
    UCHAR n = 0;
    if (length >= 1) read(pTable->iChartId, address, &n, 1);
    // The item is a length byte, the name, then the value in the remaining bytes: length 15 with n
    // 4 leaves 10 for the value. Both limits leave room for a terminator, so read_text cuts
    // neither.
    if (length < 1 || n < 1 || n >= BP_OTHER_NAME_BYTES || length - 1 - n < 0 || length - 1 - n >= BP_OTHER_VALUE_BYTES) {
      bad = true;
      return true;
    }
    char name[BP_OTHER_NAME_BYTES];
    read_text(pTable, address + 1, n, name, BP_OTHER_NAME_BYTES);
    // A name with a zero inside it is passed over, as strcmp would compare only the part before
    // the zero.
    if (std::strlen(name) != n || std::strcmp(name, pName) != 0) return false;
    std::memcpy(found.AttribName, name, sizeof name);
    read_text(pTable, address + 1 + n, length - 1 - n, found.AttribValue, BP_OTHER_VALUE_BYTES);
    return true;
  });
  if (bad) return VENDOR_ERR_FORMAT;
  if (code == VENDOR_OK) *pData = found;
  return code;
}

ERRORCODE bp_GetExternFileName(const BPTABLE* pTable, SINT iCode, SINT iType, BPEXTFILEINFO* pInfo) {
  if (pInfo == nullptr) return VENDOR_ERR_ARGUMENT;
  bool bad = false;
  BPEXTFILEINFO found{};
  const ERRORCODE code = visit_items(pTable, iCode, [&](U8 kind, UINT32 address, U16 length) {
    if (kind != BP_ITEM_EXTERN_FILE) return false;
    // Two bytes of type come before the name, so the name has 1 to 127 bytes.
    if (length < 3 || length - 2 >= BP_EXTFILE_NAME_BYTES) {
      bad = true;
      return true;
    }
    UCHAR t[2];
    read(pTable->iChartId, address, t, sizeof t);
    if (u16at(t) != iType) return false;
    found.iType = iType;
    read_text(pTable, address + 2, length - 2, found.ExtFileName, BP_EXTFILE_NAME_BYTES);
    return true;
  });
  if (bad) return VENDOR_ERR_FORMAT;
  if (code == VENDOR_OK) *pInfo = found;
  return code;
}

ERRORCODE bp_GetXF2ServiceData(const BPTABLE* pTable, SINT iCode, SINT iService, SINT iIndex, BPXF2DATA* pData) {
  if (pData == nullptr || iIndex < 1) return VENDOR_ERR_ARGUMENT;
  bool bad = false;
  SINT seen = 0;
  BPXF2DATA found{};
  const ERRORCODE code = visit_items(pTable, iCode, [&](U8 kind, UINT32 address, U16 length) {
    if (kind != BP_ITEM_SERVICE_DATA) return false;
    // The length is checked before the kind is known, so a misshapen service data item of another
    // kind also fails the call.
    if (length != 12) {
      bad = true;
      return true;
    }
    UCHAR b[12];
    read(pTable->iChartId, address, b, sizeof b);
    // The count rises only for items of the wanted kind, because the first test short-circuits.
    // With iIndex 2 the first match makes seen 1 and is passed over; the second is taken.
    if (u16at(b) != iService || ++seen < iIndex) return false;
    found.ulUniqueID = u32at(b + 4);
    found.ulValue = u32at(b + 8);
    return true;
  });
  if (bad) return VENDOR_ERR_FORMAT;
  if (code == VENDOR_OK) *pData = found;
  return code;
}
