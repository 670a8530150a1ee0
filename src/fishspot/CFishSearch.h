// The fishing-spot search's lake package on the card and on the unit: the
// folder and file names, the package header of "data.cg", the 16-byte cell
// record of the cell file with its skip record, the lake summary
// "lakeinfo.txt", and the value vocabularies of the cell fields.
//
// Every reader is pure (bytes in, record out) and reads field by field,
// little-endian, nibbles and 2-bit fields by shifts and masks.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/types.h"

// ---- Folders and files ----
// The lake root on the unit: at most one installed lake folder.
extern const char* const pcLakePathOnUnit;     // "/usr/torvex/cgresult"
// The test packages, laid out as a card's lakes folder.
extern const char* const pcLakeTestPathOnUnit;  // "/usr/torvex/cgtest"
extern const char* const pcLakeInfoFileName;   // "lakeinfo.txt"
extern const char* const pcLakeGridFileName;   // "grid.txt"
extern const char* const pcLakeXmlFileName;    // "fish.xml"
extern const char* const pcLakeBmpFileName;    // "preview.bmp"
extern const char* const pcLakePngFileName;    // "preview.png"

// The cell file: root, lake folder, lake folder again (".dec").
inline constexpr const char* CFS_CELL_FILE_FORMAT = "%s/%s/%s.dec";
// The compressed package: card lakes folder, lake folder.
inline constexpr const char* CFS_PACKAGE_FILE_FORMAT = "%s/%s/data.cg";
// Any other file of a lake: folder, lake folder, file name.
inline constexpr const char* CFS_LAKE_FILE_FORMAT = "%s/%s/%s";

// The host paths (through path_map) of a lake's files, from unit paths.
std::string CFS_sCellFilePath(const char* pcRoot, const char* pcLakeFolder);
std::string CFS_sPackageFilePath(const char* pcLakesFolder, const char* pcLakeFolder);
std::string CFS_sLakeFilePath(const char* pcFolder, const char* pcLakeFolder, const char* pcFileName);

// ---- Value vocabularies of the cell fields ----
enum CS_Aspect_Type { CS_ASPECT_NS = 0, CS_N = 1, CS_NE = 2, CS_E = 3, CS_SE = 4, CS_S = 5, CS_SW = 6, CS_W = 7, CS_NW = 8 };
enum CS_Slope_Type { CS_SLOPE_NS = 0, CS_FLAT = 1, CS_GRADUAL = 2, CS_MODERATE = 3, CS_SHARP = 4, CS_VERY_SHARP = 5 };
enum CS_Lake_Region_Type {
  CS_LAKE_ENTIRE_LAKE = 0,
  CS_LAKE_MAIN_LAKE_CHANNEL = 1,
  CS_LAKE_INLETS = 2,
  CS_LAKE_COVES_BAYS_WITH_INLETS = 3,
  CS_LAKE_COVES_BAYS_SIDE_CHANNEL = 4,
};
// The distance field a search reads.
enum CS_Proximity_Type {
  CS_SHORELINE = 0,          // shorelineDist
  CS_BOAT_RAMPS = 1,         // boatrampDist
  CS_VEGETATION = 2,         // vegetationDist
  CS_SHALLOW_WATER = 3,      // shallowDist
  CS_DEEP_WATER = 4,         // deepDist
  CS_BASE_OF_DROP_OFFS = 5,  // dropoffDist
  CS_POINTS = 6,             // pointsDist
  CS_INSIDE_BENDS = 7,       // insidebendsDist
  CS_LEDGES = 8,             // ledgesDist
  CS_INLETS = 9,             // inletsDist
  CS_COVES_BAYS = 10,        // covesDist
  CS_MAIN_LAKE = 11,         // mainlakeDist
  CS_DROP_OFFS = 12,         // sharpslopeDist
  CS_PROXIMITY_TYPE_NS = 99  // no distance test
};
enum CS_Depth_Lgb_Type { CS_DEPTH_LGB_NS = 0, CS_DEPTH_LGB_LESS = 1, CS_DEPTH_LGB_GREATER = 2, CS_DEPTH_LGB_BETWEEN = 3 };

inline constexpr std::size_t CFS_OUTPUT_HEADER_BYTES = 12;
inline constexpr std::size_t CFS_CELL_RECORD_BYTES = 16;
inline constexpr std::size_t CFS_LAKE_INFO_BYTES = 144;
inline constexpr std::size_t CFS_LAKE_NAME_BYTES = 128;
inline constexpr U16 CFS_SKIP_DELTA = 0xFFFF;
// A stored maximum depth of 0 reads as this.
inline constexpr S32 CFS_UNKNOWN_MAX_DEPTH = 999;

class CFishSearch {
 public:
  // The header of "data.cg"; a zlib stream that inflates to the cell file follows.
  struct COutputHeader {
    U32 compress_filesize;    // bytes of the compressed stream
    U32 uncompress_filesize;  // bytes of the cell file
    S16 width;                // grid columns
    S16 height;               // grid rows
  };

  // One record of the cell file.
  struct CCfsData {
    U16 delta;  // raster distance from the previous cell; CFS_SKIP_DELTA: a skip record
    U16 depth;  // whole feet
    U8 plan;    // planform curvature class 0-15
    U8 prof;    // profile curvature class 0-15
    U8 aspect;  // CS_Aspect_Type
    U8 slope;   // CS_Slope_Type
    U8 dropoffDist;
    U8 shorelineDist;
    U8 boatrampDist;
    U8 vegetationDist;
    U8 shallowDist;
    U8 deepDist;
    U8 pointsDist;
    U8 insidebendsDist;
    U8 ledgesDist;
    U8 sharpslopeDist;
    U8 inletsDist;
    U8 covesDist;
    U8 mainlakeDist;
    U8 region;  // CS_Lake_Region_Type
    // Sun exposure 0-3.
    U8 springMorning;
    U8 springMidday;
    U8 springAfternoon;
    U8 summerMorning;
    U8 summerMidday;
    U8 summerAfternoon;
    U8 autumnMorning;
    U8 autumnMidday;
    U8 autumnAfternoon;
  };

  // "lakeinfo.txt".
  struct singleLakeInfo {
    S32 s32Width;
    S32 s32Height;
    S32 s32TotalPoints;  // 16-byte records of the cell file, skip records included
    char cLakeName[CFS_LAKE_NAME_BYTES];
    S32 s32MaxDepth;  // feet
  };
};
using S_SingleLakeInfo = CFishSearch::singleLakeInfo;
// The record in memory has the file's layout too (read field by field all the same).
static_assert(sizeof(S_SingleLakeInfo) == CFS_LAKE_INFO_BYTES);

// The package header from the first CFS_OUTPUT_HEADER_BYTES of `len`; FALSE
// when fewer are given.
BOOLEAN CFS_bReadOutputHeader(const U8* pu8Bytes, std::size_t len, CFishSearch::COutputHeader* pHeader);

// One 16-byte record, every field (byte 15's upper six bits are not used).
CFishSearch::CCfsData CFS_sDecodeCell(const U8* pu8Record);
// A skip record's distance: bytes 2 to 5.
U32 CFS_u32SkipDistance(const U8* pu8Record);

// A walk over a cell file's records, placing each cell on the grid's raster
// (linear index row × width + column). Start it zeroed.
struct CFS_CELL_CURSOR {
  std::size_t offset;  // byte offset of the next record
  U64 position;        // the last placed cell's linear index
  BOOLEAN bPlaced;     // a cell has been placed
};
// The next cell of the file in `pCell` and its linear index in
// `pCursor->position`. A skip record's distance places the record after it,
// whose own delta is ignored. FALSE at the end: no whole record left (a
// trailing part record is ignored), or a skip record with nothing after it.
BOOLEAN CFS_bNextCell(const U8* pu8File, std::size_t len, CFS_CELL_CURSOR* pCursor, CFishSearch::CCfsData* pCell);

// "lakeinfo.txt" from its CFS_LAKE_INFO_BYTES; FALSE when fewer are given.
// The name is always terminated; a stored maximum depth of 0 reads 999.
BOOLEAN CFS_bReadLakeInfo(const U8* pu8Bytes, std::size_t len, S_SingleLakeInfo* pInfo);
// The same from a file (a host path); FALSE when it cannot be read whole.
BOOLEAN CFS_bReadLakeInfoFile(const std::string& hostPath, S_SingleLakeInfo* pInfo);
