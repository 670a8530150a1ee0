// The kit's aerial photos: the photo index that a chart's ".AP" companion
// file carries, queried for the photos that cover a view at a range, in
// batches of ten.
//
// The index's layout is in tools/charts/README.md ("Aerial photos"). Reads go
// through the porting hooks: a read the unit cannot serve jumps back to the
// caller's jump buffer, so nothing here holds a resource across a read. The
// photos themselves are image files beside the charts, read with the image
// toolkit (iit_image.h).
#pragma once

#include "vendorkit/ch2_chart.h"

// Photos one query answer holds at most.
inline constexpr SINT AP_BATCH = 10;
// Photos an index holds at most.
inline constexpr SINT AP_MAX_PHOTOS = 4096;
// Bytes of a photo's file name in the index (with its terminating zero).
inline constexpr SINT AP_NAME_BYTES = 24;

// Results beside VENDOR_OK (the last or only batch of a first call).
inline constexpr ERRORCODE AP_MORE_PHOTOS = 0x1004000Du;     // more photos follow: ask again, not first
inline constexpr ERRORCODE AP_NO_MORE_PHOTOS = 0x1004000Eu;  // the last batch of a continued query

struct AP_POINT {
  SLONG ilongitude;  // Mercator metres, x
  SLONG ilatitude;   // Mercator metres, y
};

struct AP_VIEW_CORNERS {
  AP_POINT sLowerLeft;
  AP_POINT sUpperRight;
};

// One photo of an answer.
struct AP_TOPDOWN_INFO {
  UCHAR ucFilePath[256];  // the photo's file name, NUL-terminated
  AP_VIEW_CORNERS sAreaCovered;
  U16 usXResolution;  // width in pixels
  U16 usYResolution;  // height in pixels
  U16 usLowerRange;   // the view ranges the photo is meant for
  U16 usUpperRange;
};

struct AP_TOPDOWN_INFO_PHOTOS {
  AP_TOPDOWN_INFO sAp_TopDown_Info[AP_BATCH];
  U16 iNoOfPhotos;
};

// The photos of companion iChartId whose area meets the rectangle
// (pLowerLeft, pUpperRight; an x of the lower left above that of the upper
// right: the rectangle crosses ±180°) and whose range interval holds fRange,
// in the index's order. bFirst starts a query; a call with bFirst FALSE
// continues the last query (its rectangle and range; the arguments are not
// read again). VENDOR_OK: the whole answer of a first call (possibly no
// photo); AP_MORE_PHOTOS: ten photos and more follow; AP_NO_MORE_PHOTOS: the
// rest of a continued query. VENDOR_ERR_FORMAT for an index that breaks its
// format, VENDOR_ERR_ARGUMENT for a null pointer or a continuation without a
// query.
ERRORCODE ap_GetBestTopdownPhotosInfoInViewInDevice(SINT iChartId, BOOL bFirst, const AP_POINT* pLowerLeft,
                                                    const AP_POINT* pUpperRight, float fRange,
                                                    AP_TOPDOWN_INFO_PHOTOS* pInfo);
