// The kit's chart list record and its port services: the table of ports,
// tide and current stations that a chart file (or its ".BP2" companion)
// carries.
//
// A chart file's port section starts at the 32-bit field at offset 28 of its
// header (0: the chart has none); a ".BP2" file is a port section from its
// first byte. The section's layout is in tools/charts/README.md ("Port
// sections"). A caller loads a table in four steps: bp_ResetBPTable, the
// status with the section's address (bp_SetBluePagesStatus), the read
// (bp_ReadBPTableAddr) and the page language (bp_SetLanguage). A caller then
// walks the sites: it chooses the kinds of site (bp_SetSiteFilters) and asks
// for the number of sites in the walk and, by their place in it, each site's
// kind and point. Reads go through the porting hooks: a read the unit cannot
// serve jumps back to the caller's jump buffer, so nothing here holds a
// resource across a read.
#pragma once

#include "vendorkit/ch2_chart.h"

// The kit's address block of a chart in the chart list: two 32-bit words.
struct ADDRESSBLOCK2 {
  SLONG slFirst;
  SLONG slSecond;
};

// One entry of the chart list that a scan of the cards and the flash fills.
struct CHARTCONFIG2 {
  SINT iChartId;            // the open-file table's id, -1 when none
  BOOL bDeviceIsRemovable;  // 1 for a chart found on a card
  UCHAR ucMapPickerFileType;
  ADDRESSBLOCK2 sAddressBlock;
};

// Sites a port section holds at most.
inline constexpr SINT BP_MAX_SITES = 200;
// Bytes of a site's name (with its terminating zero).
inline constexpr SINT BP_NAME_BYTES = 28;
// Port-page languages 1 (English) to 5.
inline constexpr SINT BP_MAX_LANGUAGE = 5;

// Where a table's section lies (bp_SetBluePagesStatus).
enum BP_STATUS : SINT {
  BP_STATUS_NONE = 0,
  BP_STATUS_IN_CHART = 2,  // in a chart file, at the given address
  BP_STATUS_BP2 = 3,       // a ".BP2" file, from its first byte
};

// The kind of a site. A section holds kinds 1 to 6; the others name sites
// of other vendors' data, and GENERIC_SITE stands for every kind in a filter.
enum SITE_QUALIFIER : SINT {
  VOID_QUALIFIER = 0,
  PORT = 1,
  POINT_OF_INTEREST = 2,
  LAKE_POND = 3,
  TOWN = 4,
  TIDE_STATION = 5,
  CURRENT_STATION = 6,
  HUT = 7,
  STARTING_POINT = 8,
  RESORT = 9,
  PARK = 10,
  GENERIC_SITE = 11,
};

// The sources of the sites a filter takes: the unit takes them all.
enum SITE_TYPE : SINT {
  ALL_SITES = 3,
};

struct BPSITE {
  SLONG slX;  // Mercator metres
  SLONG slY;
  SINT iCode;
  SINT iQualifier;  // BP_SITE_QUALIFIER
  char acName[BP_NAME_BYTES];
};

// A chart's port services table.
struct BPTABLE {
  UINT32 ulStatus;     // BP_STATUS
  SLONG slSiteFilter;  // the site filters of the last bp_SetSiteFilters; a read keeps them
  SLONG slSubFilter;
  UINT32 ulAddress;    // the section's address in its file
  SINT iChartId;       // the file read, -1 before a read
  SINT iLanguage;      // port-page language, 1 to 5
  UINT32 ulLanguages;  // bit n: the section has pages in language n
  SINT iNoOfSites;
  BPSITE aSites[BP_MAX_SITES];
  // The walk the filters chose: the places in aSites of its sites, in the
  // section's order.
  SINT iWalkSites;
  SINT aiWalk[BP_MAX_SITES];
};

// Where a chart file keeps its port section.
struct BPDIRECTORY2 {
  SINT iChartId;
  UINT32 ulPortsOffset;  // 0: the chart has no port section
};

// An empty table: no status, no sites, language 1, chart -1, filters 0.
ERRORCODE bp_ResetBPTable(BPTABLE* pTable);
// Status 2 with the section's address in a chart file, or 3 (address 0) for
// a ".BP2" file; any other status is refused.
ERRORCODE bp_SetBluePagesStatus(BPTABLE* pTable, SINT iStatus, UINT32 ulAddress);
// Reads the section at the table's address of chart iChartId; a section that
// breaks its format leaves the table without sites (VENDOR_ERR_FORMAT).
ERRORCODE bp_ReadBPTableAddr(BPTABLE* pTable, SINT iChartId);
// Chooses the port-page language; refused (the language kept) when the
// section has no pages in it.
ERRORCODE bp_SetLanguage(BPTABLE* pTable, SINT iLanguage);

// Reads where chart iChartId keeps its port section; VENDOR_ERR_NOT_FOUND
// when it has none.
ERRORCODE ch2_LoadBluePagesDirectory(SINT iChartId, BPDIRECTORY2* pDirectory);
// The address of port section iIndex (1, the only one a chart has).
ERRORCODE ch2_GetBluePagesAddress(const BPDIRECTORY2* pDirectory, UINT32* pulAddress, SINT iIndex);

// Chooses the sites the table walks: those of kind iSiteFilter (GENERIC_SITE:
// every kind) from the sources iSubFilter (ALL_SITES); pReserved is not used.
// Refused (VENDOR_ERR_ARGUMENT, the walk emptied) for another kind or source;
// VENDOR_ERR_NOT_FOUND when the table was never read from a section.
ERRORCODE bp_SetSiteFilters(BPTABLE* pTable, SINT iSiteFilter, SINT iSubFilter, const void* pReserved);
// The number of sites in the walk (0 before any filter is set).
SINT bp_GetNumberOfSites(const BPTABLE* pTable);
// The kind of the walk's site iSite (0 first), read from its record in the
// chart (the card may have gone since the load: the read then jumps back).
// VENDOR_ERR_ARGUMENT when iSite lies outside the walk (nothing written);
// VENDOR_ERR_FORMAT when the record no longer passes its checks.
ERRORCODE bp_GetSiteQualifier(const BPTABLE* pTable, SINT iSite, SINT* piQualifier);
// The point of the walk's site iSite in Mercator metres, read as the kind.
ERRORCODE bp_GetPortCoord(const BPTABLE* pTable, SINT iSite, POINT* pptMM);
