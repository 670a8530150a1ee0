// The extras of a port section, as the kit's port, service and station calls
// read them: a site's details are items (kind, length, payload) in a row that
// an item of kind 0 ends (tools/charts/README.md, "Port section extras").
#pragma once

#include "vendorkit/bp_ports.h"
#include "vendorkit/ch2_read.h"

namespace vendor_kit {

// Kinds of a site's detail items.
enum BP_ITEM : U8 {
  BP_ITEM_END = 0,
  BP_ITEM_SERVICES = 1,
  BP_ITEM_OTHER_DATA = 2,
  BP_ITEM_EXTERN_FILE = 3,
  BP_ITEM_SERVICE_DATA = 4,
  BP_ITEM_TIDE = 5,
  BP_ITEM_CURRENT = 6,
};
// Items a site holds at most (its end item not counted).
inline constexpr SINT kMaxSiteItems = 64;

// True when iCode names a site of a table that was read.
inline bool site_code_ok(const BPTABLE* pTable, SINT iCode) {
  return pTable != nullptr && pTable->iChartId >= 0 && iCode >= 0 && iCode < pTable->iNoOfSites &&
         iCode < BP_MAX_SITES;
}

// Calls visit(kind, address, length) for each detail item of site iCode until
// it returns true: VENDOR_OK then; BP_NOT_PRESENT when the items end first
// (or the site has none); VENDOR_ERR_ARGUMENT for no such site;
// VENDOR_ERR_FORMAT when an item leaves the extras or the row is too long.
template <class F>
ERRORCODE visit_items(const BPTABLE* pTable, SINT iCode, F&& visit) {
  if (!site_code_ok(pTable, iCode)) return VENDOR_ERR_ARGUMENT;
  if (pTable->ulExtrasSize == 0) return BP_NOT_PRESENT;
  UCHAR b[4];
  read(pTable->iChartId, pTable->ulExtrasAddress + 12u + 4u * static_cast<UINT32>(iCode), b, sizeof b);
  UINT32 at = u32at(b);
  if (at == 0) return BP_NOT_PRESENT;
  const UINT32 size = pTable->ulExtrasSize;
  for (SINT n = 0; n <= kMaxSiteItems; ++n) {
    if (at > size || size - at < 4) return VENDOR_ERR_FORMAT;
    read(pTable->iChartId, pTable->ulExtrasAddress + at, b, sizeof b);
    const U8 kind = b[0];
    const U16 length = u16at(b + 2);
    if (kind == BP_ITEM_END) return BP_NOT_PRESENT;
    if (size - at - 4 < length) return VENDOR_ERR_FORMAT;
    if (visit(kind, pTable->ulExtrasAddress + at + 4, length)) return VENDOR_OK;
    at += 4u + length;
  }
  return VENDOR_ERR_FORMAT;
}

}  // namespace vendor_kit
