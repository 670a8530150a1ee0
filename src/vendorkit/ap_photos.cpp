// The aerial-photo index of a chart's companion file.
#include "vendorkit/ap_photos.h"

#include <cstring>

#include "vendorkit/ch2_read.h"

namespace {

using namespace vendor_kit;

constexpr UINT32 kIndexHeader = 16;
constexpr UINT32 kPhotoRecord = 48;

// The query a continuation goes on with. The chart task is the only caller
// that queries photos, so one query is kept.
struct QUERY {
  bool open = false;
  SINT chartId = -1;
  AP_POINT lowerLeft{};
  AP_POINT upperRight{};
  float range = 0.0f;
  SINT next = 0;   // the next record to look at
  SINT count = 0;  // records in the index
};
QUERY s_query;

// True when [a0, a1] meets [b0, b1] on a line.
bool meets(S64 a0, S64 a1, S64 b0, S64 b1) { return a0 <= b1 && b0 <= a1; }

bool area_meets(const AP_VIEW_CORNERS& photo, const QUERY& q) {
  if (!meets(photo.sLowerLeft.ilatitude, photo.sUpperRight.ilatitude, q.lowerLeft.ilatitude,
             q.upperRight.ilatitude)) {
    return false;
  }
  const S64 px0 = photo.sLowerLeft.ilongitude, px1 = photo.sUpperRight.ilongitude;
  if (q.lowerLeft.ilongitude <= q.upperRight.ilongitude) {
    return meets(px0, px1, q.lowerLeft.ilongitude, q.upperRight.ilongitude);
  }
  // Across ±180°: east of the left edge or west of the right one.
  return px1 >= q.lowerLeft.ilongitude || px0 <= q.upperRight.ilongitude;
}

// Reads and checks record i; false when it breaks the format.
bool read_record(SINT chartId, SINT i, AP_TOPDOWN_INFO* out) {
  UCHAR b[kPhotoRecord];
  read(chartId, kIndexHeader + kPhotoRecord * static_cast<UINT32>(i), b, sizeof b);
  AP_TOPDOWN_INFO r{};
  r.sAreaCovered.sLowerLeft = AP_POINT{s32at(b), s32at(b + 4)};
  r.sAreaCovered.sUpperRight = AP_POINT{s32at(b + 8), s32at(b + 12)};
  r.usXResolution = u16at(b + 16);
  r.usYResolution = u16at(b + 18);
  r.usLowerRange = u16at(b + 20);
  r.usUpperRange = u16at(b + 22);
  const UCHAR* name = b + 24;
  if (std::memchr(name, 0, AP_NAME_BYTES) == nullptr) return false;
  std::memcpy(r.ucFilePath, name, AP_NAME_BYTES);
  if (r.sAreaCovered.sLowerLeft.ilongitude > r.sAreaCovered.sUpperRight.ilongitude ||
      r.sAreaCovered.sLowerLeft.ilatitude > r.sAreaCovered.sUpperRight.ilatitude ||
      r.usLowerRange > r.usUpperRange) {
    return false;
  }
  *out = r;
  return true;
}

// Reads and checks the index header; the number of records, or -1.
SINT read_index(SINT chartId) {
  UCHAR b[kIndexHeader];
  read(chartId, 0, b, sizeof b);
  if (b[0] != 'T' || b[1] != 'V' || b[2] != 'K' || b[3] != 'A' || u16at(b + 4) != 1) return -1;
  const SINT count = u16at(b + 6);
  if (count > AP_MAX_PHOTOS) return -1;
  if (u32at(b + 8) != kIndexHeader + kPhotoRecord * static_cast<UINT32>(count)) return -1;
  return count;
}

}  // namespace

ERRORCODE ap_GetBestTopdownPhotosInfoInViewInDevice(SINT iChartId, BOOL bFirst, const AP_POINT* pLowerLeft,
                                                    const AP_POINT* pUpperRight, float fRange,
                                                    AP_TOPDOWN_INFO_PHOTOS* pInfo) {
  if (pInfo == nullptr) return VENDOR_ERR_ARGUMENT;
  pInfo->iNoOfPhotos = 0;
  if (bFirst != FALSE) {
    if (pLowerLeft == nullptr || pUpperRight == nullptr) return VENDOR_ERR_ARGUMENT;
    s_query.open = false;
    const SINT count = read_index(iChartId);
    if (count < 0) return VENDOR_ERR_FORMAT;
    s_query = QUERY{true, iChartId, *pLowerLeft, *pUpperRight, fRange, 0, count};
  } else if (!s_query.open) {
    return VENDOR_ERR_ARGUMENT;
  }
  QUERY& q = s_query;
  AP_TOPDOWN_INFO record{};
  while (q.next < q.count) {
    if (!read_record(q.chartId, q.next, &record)) {
      q.open = false;
      return VENDOR_ERR_FORMAT;
    }
    if (area_meets(record.sAreaCovered, q) && q.range >= record.usLowerRange && q.range <= record.usUpperRange) {
      if (pInfo->iNoOfPhotos == AP_BATCH) return AP_MORE_PHOTOS;  // this record opens the next batch
      pInfo->sAp_TopDown_Info[pInfo->iNoOfPhotos++] = record;
    }
    ++q.next;
  }
  q.open = false;
  return bFirst != FALSE ? VENDOR_OK : AP_NO_MORE_PHOTOS;
}
