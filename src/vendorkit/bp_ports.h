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
// for the number of sites the filters take and for the codes of the nearest
// of them. A site's code is its place in the section (0 first): with every
// kind chosen (GENERIC_SITE) the codes run from 0 to the number of sites less
// one. By its code a caller asks for a site's kind, point and name, a port's
// services (a tree of principal services and their sub-services, whose texts
// are the section's tokens in the page language), its other data ("Tel."),
// its external files (the pilot-book page) and its service data (the photo),
// and a station's tides and currents (tc_tides.h). Reads go through the
// porting hooks: a read the unit cannot serve jumps back to the caller's jump
// buffer, so nothing here holds a resource across a read.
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

// Results beside the kit's common ones: the thing asked for is not present
// (not an error: the top four bits are not 0).
inline constexpr ERRORCODE BP_NOT_PRESENT = 0x10010001u;
// A service without a text in the page language (bp_GetToken).
inline constexpr ERRORCODE BP_NO_TEXT = 0x10010004u;

// The tide and current predictions' part of a table: the offset of local time
// from UTC in seconds that the daily tables and day series use. The caller
// sets it (from the unit's time-zone settings) before it asks; 0 after a reset.
struct HARMONICINFOTABLE {
  SLONG LocalTimeOffset;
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
  // The section's extras (services, other data, files, stations): their
  // address in the file and size, 0 when the section has none.
  UINT32 ulExtrasAddress;
  UINT32 ulExtrasSize;
  HARMONICINFOTABLE HarmonicInfoTable;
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
// The kind of site iCode, one the filters take, read from its record in the
// chart (the card may have gone since the load: the read then jumps back).
// VENDOR_ERR_ARGUMENT when the filters do not take the site (or there is no
// such site; nothing written); VENDOR_ERR_FORMAT when the record no longer
// passes its checks.
ERRORCODE bp_GetSiteQualifier(const BPTABLE* pTable, SINT iCode, SINT* piQualifier);
// The point of site iCode in Mercator metres, read as the kind.
ERRORCODE bp_GetPortCoord(const BPTABLE* pTable, SINT iCode, POINT* pptMM);

// The iMax (1 to BP_MAX_SITES) sites the filters take that lie nearest the
// point (slX, slY) (Mercator metres), nearest first by the rhumb-line
// distance on the unit's sphere, sites at one distance in the section's
// order: piList[0] = their number, piList[1 ...] their codes (room for iMax + 1
// entries). Success with a count of 0 when the filters take no site;
// VENDOR_ERR_NOT_FOUND when the table was never read.
ERRORCODE bp_GetClosestPortCodes(const BPTABLE* pTable, SLONG slX, SLONG slY, SINT* piList, SINT iMax);
// The name of site iCode (whatever the filters), cut to iSize − 1 bytes and
// terminated. VENDOR_ERR_ARGUMENT for no such site or no room.
ERRORCODE bp_GetPortName(const BPTABLE* pTable, SINT iCode, char* pName, SINT iSize);

// A port's services: codes 1 to 65535; a principal service has parent 0, a
// sub-service the code of its principal service.
inline constexpr SINT BP_MAX_SERVICES = 100;
struct BPSERVICE {
  SINT iService;
  SINT iParent;
};
// The services of a port in the section's order (principal ones before their
// sub-services).
struct BPSERVICETREE {
  SINT iNoOfServices;
  BPSERVICE asService[BP_MAX_SERVICES];
};
// A list of service codes.
struct BPSERVICELIST {
  SINT iNoOfServices;
  SINT aiService[BP_MAX_SERVICES];
};
// The services of site iCode, at most iMax (1 to BP_MAX_SERVICES) of them
// (the first ones). BP_NOT_PRESENT when the site has none.
ERRORCODE bp_GetPortBPServices(const BPTABLE* pTable, SINT iCode, BPSERVICETREE* pTree, SINT iMax);
// The principal services of a tree, at most iMax, in the tree's order.
ERRORCODE bp_GetPortPrincipalServices(const BPSERVICETREE* pTree, BPSERVICELIST* pList, SINT iMax);
// The sub-services of principal service iService in a tree, at most iMax.
ERRORCODE bp_GetPortSubServices(const BPSERVICETREE* pTree, SINT iService, BPSERVICELIST* pList, SINT iMax);
// The text of service iService in the table's page language into pText (cut
// to iSize − 1 bytes, terminated); BP_NO_TEXT (pText empty) when the section
// has none in that language.
ERRORCODE bp_GetToken(const BPTABLE* pTable, SINT iService, char* pText, SINT iSize);

// One of a port's other data: a name ("Tel.") and its value.
inline constexpr SINT BP_OTHER_NAME_BYTES = 32;
inline constexpr SINT BP_OTHER_VALUE_BYTES = 128;
struct BPOTHERDATA {
  char AttribName[BP_OTHER_NAME_BYTES];
  char AttribValue[BP_OTHER_VALUE_BYTES];
};
// The other data of site iCode named pName (exact, case counts);
// BP_NOT_PRESENT when the site has none of that name.
ERRORCODE bp_GetOtherDataByName(const BPTABLE* pTable, SINT iCode, const char* pName, BPOTHERDATA* pData);

// A port's external file: its kind (1 the pilot-book page) and its file name,
// relative to the card's pilot-book folder, '\' separating folders.
inline constexpr SINT BP_EXTFILE_PILOT_BOOK = 1;
inline constexpr SINT BP_EXTFILE_NAME_BYTES = 128;
struct BPEXTFILEINFO {
  SINT iType;
  char ExtFileName[BP_EXTFILE_NAME_BYTES];
};
// The first external file of kind iType of site iCode; BP_NOT_PRESENT when it
// has none.
ERRORCODE bp_GetExternFileName(const BPTABLE* pTable, SINT iCode, SINT iType, BPEXTFILEINFO* pInfo);

// A port's service data of a kind (215: its panoramic photo, whose first
// field is the UniqueID of the photo object in the photo chart).
inline constexpr SINT BP_XF2_PHOTO = 215;
struct BPXF2DATA {
  UINT32 ulUniqueID;
  UINT32 ulValue;  // a second field of the kind's own
};
// Service data number iIndex (1 the first) of kind iService of site iCode;
// BP_NOT_PRESENT when there are fewer.
ERRORCODE bp_GetXF2ServiceData(const BPTABLE* pTable, SINT iCode, SINT iService, SINT iIndex, BPXF2DATA* pData);
