// The fishing-spot search's lake package on the card and on the unit: the
// folder and file names, the package header of "data.cg", the 16-byte cell
// record of the cell file with its skip record, the lake summary
// "lakeinfo.txt", and the value vocabularies of the cell fields.
//
// Every reader is pure (bytes in, record out) and reads field by field,
// little-endian, nibbles and 2-bit fields by shifts and masks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>

#include "fishspot/CReadGridFile.h"
#include "fishspot/cfs_fish_info.h"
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
// Unit paths of a lake's files are built in buffers of this size.
inline constexpr std::size_t CFS_PATH_BYTES = 256;
// The inflate's input and output chunks.
inline constexpr std::size_t CFS_INFLATE_CHUNK = 16384;
// The loading time a lake loaded from the unit alone reports.
inline constexpr int CFS_INTERNAL_LOAD_MS = 101;
inline constexpr U16 CFS_SKIP_DELTA = 0xFFFF;
// A stored maximum depth of 0 reads as this.
inline constexpr S32 CFS_UNKNOWN_MAX_DEPTH = 999;

// The result bitmap: column x, height position y (counted from the southern
// edge) is bit 7 - (x mod 8) of CfsResult[x / 8][y].
inline constexpr int CFS_RESULT_COLUMNS = 8192;
inline constexpr int CFS_RESULT_POSITIONS = 10240;
// A package file larger than this is not copied (the size of CfsResult).
inline constexpr long CFS_COPY_MAX_BYTES = long{CFS_RESULT_COLUMNS / 8} * CFS_RESULT_POSITIONS;
// The preview picture: padded width times height at most this many pixels.
inline constexpr S32 CFS_PREVIEW_MAX_PIXELS = 262144;
inline constexpr int CFS_TEST_CONDITIONS = 7;

// The advanced-search criteria (32 signed 32-bit fields).
struct CAdvancedSearchData {
  S32 bEntireLake;
  S32 bInlets;
  S32 bMainLakeChannel;
  S32 bCovesBaysWithInlets;
  S32 bCovesBaysSideChannel;
  S32 s32DepthEnum;  // CS_Depth_Lgb_Type
  S32 s32DepthLower;   // feet
  S32 s32DepthHigher;  // feet
  S32 bFlat;
  S32 bGradual;
  S32 bModerate;
  S32 bSharp;
  S32 bVerySharp;
  S32 bNorth;
  S32 bNortheast;
  S32 bNorthwest;
  S32 bSouth;
  S32 bSoutheast;
  S32 bSouthwest;
  S32 bEast;
  S32 bWest;
  S32 s32SunExposure;  // 0 to 3
  S32 s32Season;       // 0 none, 1 spring, 2 summer, 3 autumn
  S32 s32TimeOfDay;    // 1 morning, 2 midday, 3 afternoon
  S32 s32ProximityEnum;  // 1 within, 2 beyond, other: any distance
  S32 s32ProximityDistance;
  S32 s32ProximitySearchType;  // CS_Proximity_Type
  S32 bPointsHumps;
  S32 bInsideBends;
  S32 bLedgesLips;
  S32 bBasesOfDropoffs;
  S32 bSpotsOnSpots;
};
static_assert(sizeof(CAdvancedSearchData) == 128);

// The preview file's two headers, read field by field.
struct CFS_BITMAPFILEHEADER {
  U16 bfType;
  U32 bfSize;
  U16 bfReserved1;
  U16 bfReserved2;
  U32 bfOffBits;
};
struct CFS_BITMAPINFOHEADER {
  U32 biSize;
  S32 biWidth;
  S32 biHeight;
  U16 biPlanes;
  U16 biBitCount;
  U32 biCompression;
  U32 biSizeImage;
  S32 biXPelsPerMeter;
  S32 biYPelsPerMeter;
  U32 biClrUsed;
  U32 biClrImportant;
};
struct CFS_BITMAPINFO {
  CFS_BITMAPINFOHEADER bmiHeader;
};

// The fishing-spot search engine: the one loaded lake, the species and
// advanced searches over its cell file, and the result bitmap.
//
// Searches run in the caller's thread without a lock. Fields that other
// threads poll while a search or a load runs are atomics; the bitmap is read by
// others only after s32GetSequenceNo / bCheckSequenceNo show a finished search
// (the finished flag is stored after the last mark, so its load orders the
// marks before the reader's look at the bitmap).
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

  static CFishSearch* instance();

  // Species search with the caller's condition list; FALSE when no lake is
  // loaded or the cell file cannot be read.
  bool bSearchSpieces(FISH_INFO_SPECIES_SEARCH_INFO* pSpeciesSearchInfo);
  // The same with the seven conditions of possibleValuesXML.
  bool bSearchSpieces();
  // Advanced search: the match count; 0 when no lake or no cell file.
  int s32AdvancedSearch(CAdvancedSearchData* critieria);
  void vSetupAdvancedSearch(CAdvancedSearchData* pCriteria);
  bool bCheckDepth(CAdvancedSearchData* pCriteria, CCfsData* pCell);
  bool bCheckSunExposure(CAdvancedSearchData* pCriteria, CCfsData* pCell);
  bool bCheckProximity(CAdvancedSearchData* pCriteria, CCfsData* pCell);
  bool bChekPlanProof(CAdvancedSearchData* pCriteria, CCfsData* pCell);

  // 1 when the bit of (posX, posY) was clear and is now set; 0 when it was set
  // or lies outside the bitmap.
  int s32WriteMatchPixel(int posX, int posY);
  void vClearSearchResult();
  void vClearSearchStatusKeepResult();
  bool bHasSearchResult();
  bool bCheckSequenceNo(int s32SequenceNo);

  bool bGetLakeBoundary(double* pdLeftLon, double* pdBottomLat, double* pdRightLon, double* pdTopLat);
  bool bGetLakeBoundaryinUTM(double* pdLeftUtm, double* pdBottomUtm, double* pdRightUtm, double* pdTopUtm);
  // The first marked cell of a UTM box, as degrees of the tested position.
  bool bHasFishInBoundary(double dLeftUtm, double dBottomUtm, double dRightUtm, double dTopUtm, double* pdFindLon,
                          double* pdFindLat);
  void vGetUtmPosition(double dLat, double dLong, double* pdUtmX, double* pdUtmY);

  bool bIsLakeLoaded() const { return m_bLakeLoaded.load(); }
  S32 s32GetMaxDepth() const { return m_s32MaxDepth; }
  U32 u32GetTotalPoints() const { return m_u32TotalPoints.load(); }
  S32 s32GetMatchingCount() const { return m_s32MatchCount.load(); }
  S32 s32GetCellSize() const { return m_s32CellSize; }
  S32 s32GetUtmZone() const { return m_s32UtmZone; }
  int s32GetSequenceNo() const { return m_s32CfsSearchSeqNo.load(); }

  // The preview picture "preview.bmp" (8, 24 or 4 bits a pixel; a unit path,
  // opened through the path mapping) into the RGBA buffer; FALSE, the picture
  // before kept, for a file it refuses.
  bool bLoadBmpFile(char* pBitmapFile);
  // The same on a file's bytes.
  bool bLoadBmpBytes(const U8* pu8Bytes, std::size_t len);
  // Width, height and RGBA pixels (rows from the bottom up); always TRUE.
  bool bGetPreViewIcon(int* s32Width, int* s32Height, unsigned char** pData);

  // ---- Installing and loading a lake ----
  // Installs the package of folder `lake` in the card's lakes folder `path`
  // (unit paths) under the display name `pLakeName`, replacing the lake
  // installed before, then loads it. TRUE only when the lake ends loaded.
  bool bLoadLake(char* path, char* lake, char* pLakeName);
  // Loads the lake installed in the lake root (nothing when none is there or
  // one of its files is missing or damaged).
  void vLoadLakeFromInternal();
  // Inflates the zlib stream of `source` into `dest`: 0 at the stream's end;
  // -1 a read or write error, -3 a damaged or truncated stream, -4 no memory,
  // or the error of the inflate set-up. With `ps32MaxDepth`, also the greatest
  // depth of the cell records written (meaningful when 0 is answered).
  int s32DecodeLakeFile(std::FILE* source, std::FILE* dest, S32* ps32MaxDepth = nullptr);
  // Copies `pFileName` of the current lake folder from `pSourcePath` to
  // `pTargetPath`; files over CFS_COPY_MAX_BYTES are not copied.
  void vCopyFile(const char* pSourcePath, const char* pTargetPath, const char* pFileName);
  // Removes every lake folder of the lake root.
  void vDeleteOldLakeDirectory();
  // Creates the lake root and the current lake folder when missing.
  void vCreateLakeDirectory();
  // "lakeinfo.txt" of the current lake folder.
  void vWriteLakeInfo();
  bool bReadLakeInfo();
  // TRUE when the unit path exists.
  bool bIfFileExist(char* pFilePath);
  // Resets the lake fields: no lake, nothing searched, the result cleared.
  void vInitLakeData();

  // ---- Lake ----
  S32 m_s32MaxDepth;
  std::atomic<U32> m_u32TotalPoints;  // during an install: the compressed size
  std::atomic<S32> m_s32MatchCount;
  std::atomic<int> m_s32CfsSearchSeqNo;
  double m_dUtmLeftBottomX;
  double m_dUtmLeftBottomY;
  double m_dUtmRightTopX;
  double m_dUtmRightTopY;
  double m_dLeftBottomLat;
  double m_dLeftBottomLong;
  double m_dRightTopLat;
  double m_dRightTopLong;
  S32 m_s32CellSize;
  bool m_bUtmProjection;
  S32 m_s32UtmZone;
  CReadGridFile::DATUM_PLANE m_eDatum;
  U32 m_u32Width;
  U32 m_u32Height;
  std::atomic<bool> m_bLakeLoaded;
  std::atomic<bool> m_bLakeSearchFinished;
  // Classes the advanced search accepts, by the cell's 4-bit value.
  bool m_bAspect[16];
  bool m_bSlope[16];
  bool m_bProximity[16];
  bool m_bRegion[16];
  bool m_bPlan[16];
  bool m_bProof[16];
  CFS_FISH_SEARCH_INFO m_sFishSearchInfo;
  char m_pcCurrentLakePathName[CFS_LAKE_NAME_BYTES];
  char m_pcCurrentLakeName[CFS_LAKE_NAME_BYTES];
  std::atomic<int> m_LoadingTimeinMs;
  int m_LoadingTimeStartinMs;
  std::atomic<int> m_SearchTimeinMs;
  std::atomic<int> m_LoadingPercentage;
  std::atomic<int> m_SearchPercentage;
  singleLakeInfo m_singleLakeInfo;

  // ---- Preview picture ----
  CFS_BITMAPFILEHEADER m_bmpFileHeader;
  CFS_BITMAPINFO m_bmpFileInfo;
  unsigned char* m_pData;  // bitmapBuffer32
  int m_bitmapWidth;
  int m_bitmapHeight;
  int m_bitPerPixel;
  int m_bytePerPixel;
  unsigned char m_cPalette[256][4];  // blue, green, red, reserved
  bool m_bPreviewBitmapLoaded;

 private:
  CFishSearch();
  CFishSearch(const CFishSearch&) = delete;
  CFishSearch& operator=(const CFishSearch&) = delete;

  // The common scan: `prepare` once the first record is read, `test` decides
  // each placed cell. FALSE when nothing was scanned.
  template <typename Prepare, typename Test>
  bool bScan(Prepare&& prepare, Test&& test, U32* pu32Records);
  bool bSpeciesCellMatches(const FISH_INFO_SPECIES_SEARCH_INFO& info, const CCfsData& cell) const;
  bool bAdvancedCellMatches(CAdvancedSearchData* pCriteria, CCfsData* pCell);
  void vMarkCell(U32 u32Column, U32 u32Row);
};

// The result bitmap (also scratch while "fish.xml" is read and while package
// files are copied, both before a load clears it).
extern unsigned char CfsResult[CFS_RESULT_COLUMNS / 8][CFS_RESULT_POSITIONS];
// The record the running scan looked at last.
extern CFishSearch::CCfsData bitmapinfo;
// The condition list of the test search (min depth, max depth, min plan, max
// plan, min profile, max profile, min slope, max slope, proximity type, max
// class, min region, max region).
extern int possibleValuesXML[CFS_TEST_CONDITIONS][CFS_CONDITION_FIELDS];
// The preview's raw pixel bytes and its RGBA picture.
inline constexpr std::size_t CFS_PREVIEW_RAW_BYTES = 786432;
inline constexpr std::size_t CFS_PREVIEW_RGBA_BYTES = 1048576;
extern unsigned char bitmapBuffer24[CFS_PREVIEW_RAW_BYTES];
extern unsigned char bitmapBuffer32[CFS_PREVIEW_RGBA_BYTES];

// The distance class of `cell` for a proximity type 0 to 12; -1 for others.
int CFS_s32ProximityClass(const CFishSearch::CCfsData& cell, S32 s32Type);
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
// The record as the file's CFS_LAKE_INFO_BYTES (the name as stored).
void CFS_vWriteLakeInfo(const S_SingleLakeInfo& info, U8 (&pu8Bytes)[CFS_LAKE_INFO_BYTES]);
// The share of `u64Done` in `u64Total` in whole percent, at most 100; 0 for a
// total of 0.
int CFS_s32Percentage(U64 u64Done, U64 u64Total);
// The same from a file (a host path); FALSE when it cannot be read whole.
BOOLEAN CFS_bReadLakeInfoFile(const std::string& hostPath, S_SingleLakeInfo* pInfo);
