// The lake-chart card's set-up: the description files of a card folder
// ("setup.bin", the grid definitions, "QVParm.txt" and the depth-symbol list)
// read into the library's card globals, and the conversion of a decoded
// tile's palette from stored colour codes into display colours.
//
// Every card file but "setup.bin" and "QVParm.txt" is named by the card
// folder, the two-letter map prefix and its own name ("mngrddef.bin").
// All multi-byte card fields are little-endian.
#pragma once

#include <cstdint>

#include "lakechart/chartlib.h"

// The head of "setup.bin" as the card stores it (24 bytes).
inline constexpr int SETUPDATA_BYTES = 24;
struct SETUPDATA {
  std::int32_t iUTMZone;
  std::int32_t iMaxDepthLayer;
  char cMapPrefix[4];  // two prefix letters, the highest sub-file letter, reserved
  char cCardName[12];  // NUL-padded, not always terminated
};

// One grid level. The card's fields are 32-bit values; the host's long is
// wider, so they are held as 32-bit integers.
inline constexpr int GRIDDEF_BYTES = 44;  // 36 bytes of integers, then the double
struct GRIDDEF {
  std::int32_t GridID;
  std::int32_t GridMinX;
  std::int32_t GridMinY;
  std::int32_t GridMaxX;
  std::int32_t GridMaxY;
  std::int32_t GridWidth;  // metres of one cell
  std::int32_t GridHeight;
  std::int32_t nGridCol;
  std::int32_t nGridRow;
  double MetersPerPixel;
};

// A colour of a tile palette, in the order the card stores it.
struct CL_RGBQUAD {
  unsigned char rgbBlue;
  unsigned char rgbGreen;
  unsigned char rgbRed;
  unsigned char rgbReserved;
};
static_assert(sizeof(CL_RGBQUAD) == 4, "a palette entry is 4 bytes");

// The 32-bit value of an entry: blue in the low byte.
inline std::uint32_t QuadValue(const CL_RGBQUAD& q) {
  return static_cast<std::uint32_t>(q.rgbBlue) | static_cast<std::uint32_t>(q.rgbGreen) << 8 |
         static_cast<std::uint32_t>(q.rgbRed) << 16 | static_cast<std::uint32_t>(q.rgbReserved) << 24;
}
// A 24-bit colour (red in bits 16–23, blue in the low byte) as an entry.
inline CL_RGBQUAD QuadOfColor(int color) {
  return CL_RGBQUAD{static_cast<unsigned char>(color & 0xFF), static_cast<unsigned char>((color >> 8) & 0xFF),
                    static_cast<unsigned char>((color >> 16) & 0xFF), 0};
}

inline constexpr int MAX_GRIDS = 18;
inline constexpr int MAX_SYMBOLS = 4096;      // "symls2.bin"
inline constexpr int MAX_SYMBOLS_BYTE = 2500;  // "symlst.bin"
// The highest sub-file letter the readers follow (the bounds file knows 32).
inline constexpr char LAST_SUBFILE_ID = 'A' + 31;

// Flag words of the grid definitions.
inline constexpr std::int32_t FTC_CHIP_FLAG = 9182012;            // contour-track compatible
inline constexpr std::int32_t METRIC_ENCODED_FLAG = 2138301635;   // depths in quarter metres

// Colour codes of the tile palettes.
inline constexpr std::uint32_t STANDARD_RES_CODE = 0x0000F0F0;  // area of standard resolution
inline constexpr std::uint32_t HI_DEF_CODE = 0x000080FB;        // area of high definition
inline constexpr CL_RGBQUAD TRANSPARENT_KEY = {255, 0, 255, 0};
inline constexpr CL_RGBQUAD UNCHANGED_PLAIN_COLOR = {82, 124, 255, 0};

// ---- Card globals (one card at a time) ----
extern char MapPrefix[4];
extern char ImageLibraryIndex[128];  // folder and prefix: the stem of the tile files
extern int UTMZone;
extern int s_lUTMZoneHemisphere;     // 1 northern; below 1 southern
extern char MaxSubFileID;
extern int MaxDepthLayer;
extern int NumGrids;
extern GRIDDEF GridDefs[MAX_GRIDS];
extern int GridDefsValid[MAX_GRIDS];
extern int isFTCChip;
extern int isMetricEncoded;
extern int bSCFInitialised;

// ---- Renderer parameters ("QVParm.txt") ----
extern int AllowDbug;
extern int MAXBUFFEREDIMAGETILES;
extern int SameDepthFilterBase;
extern int DiffDepthFilterBase;
extern int ChartTextSize;
extern int CityTextSize;
extern int LakeTextSize;
extern unsigned char ChartTextColor[4];  // red, green, blue, 0
extern unsigned char CityTextColor[4];
extern unsigned char LakeTextColor[4];
extern CL_RGBQUAD HazardDepthColor;
extern CL_RGBQUAD DepthOffsetColor;
extern CL_RGBQUAD StandardResColor;
extern CL_RGBQUAD HiDefColor;
extern int MAX_CHARTOBJECT_SCALE;
extern int MAX_CHARTTEXT_SCALE;
extern int MIN_LAKENAME_TEXT_SCALE;
extern int MIN_CITY_TEXT_SCALE;
extern int MAX_CONTOURLINE_SCALE;
extern int MAX_CONTOURTEXT_SCALE;

// ---- Depth symbols: SymDep[s − minsym] = (first depth, second depth; 0: a contour) ----
extern std::int16_t minsym;
extern std::int16_t maxsym;
extern std::int16_t SymDep[MAX_SYMBOLS][2];

struct ClInstance;

// Sets up the card in the instance's folder: the UTM zone, 0 on failure (no
// or short "setup.bin", zone 0, no or unusable grid definitions).
// `cardName` (13 bytes, or null) receives the card name.
int SCFToQVInit(ClInstance* instance, char* cardName);
// 1 and the card name of `folder` ("setup.bin") in dst (at most len − 1
// characters); 0 with dst empty.
int SCFGetCardName(const char* folder, char* dst, int len);
// The renderer parameters of the folder's "QVParm.txt": 1, or 0 (nothing
// changes) when it is missing or unreadable.
int LoadQVParms(const char* folder);
// The depth-symbol table from "symls2.bin", else "symlst.bin": 1, or 0 when
// neither gives a usable list (the table keeps its contents).
int LoadQVSymList(const char* folder);
// Converts `count` palette entries of a decoded tile in place. Always 1.
int ConvertQVlinColors(int count, CL_RGBQUAD* colors);
// Replaces the map prefix (at most three characters).
void SCFSelectMap(const char* prefix);
int ScfQv_lGetUtmZoneHemisphere();

// The pure parts of the set-up, for the card files' bytes.
// The hemisphere of a "setup.bin" of `length` bytes (1 without a tail word).
int SetupHemisphere(const unsigned char* bytes, long length);
// The flags that two flag words name.
void SetCardFlags(std::int32_t word1, std::int32_t word2);
// TRUE when a grid record can be used: cells and counts positive, metres a
// pixel finite and positive.
CL_BOOL GridDefUsable(const GRIDDEF& g);
// Applies the keys of a QVParm text (NUL-terminated).
void ApplyQVParms(const char* text);
