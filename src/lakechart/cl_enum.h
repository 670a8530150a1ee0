// The point objects, names and texts of a lake-chart card by position: the
// enumeration of a kind inside a search box, cell by cell of the grid level
// its file names, and the text query of the chart's information pop-up (the
// depth at the point, the lake's name, the objects nearby).
//
// Object files (map prefix first): "pnts.bin" (76-byte point records),
// "cities.bin" and "lnames.bin" (84-byte name records), and per grid level
// the shield files "%s%s%iS.bin" (folder, prefix, GridID). Each is an index
// over cell blocks as the tile files are and ends in the five-word trailer of
// the label files (its first word the GridID of the cells). "objlst.txt"
// names object types: lines of "|", the id, ",", the name, CR LF.
#pragma once

#include <cstdint>
#include <cstdio>

#include "lakechart/chartlib.h"
#include "lakechart/cl_ctext.h"
#include "lakechart/cl_grid.h"

// Kinds of the enumeration: KIND_SYMBOL 3, KIND_TEXT 4 and KIND_SHIELD 13 of
// the point records; the names report their stored kind + 10.
inline constexpr int KIND_CITY = 11;
inline constexpr int KIND_LAKE = 12;
// Bytes of "objlst.txt" searched for a type name.
inline constexpr int OBJLST_BYTES = 1024;

// One enumerated object, one heap block with its text behind it (cl_free).
struct SCFObjectRecord {
  int kind;
  int type;        // symbol or shield number; the name's stored kind
  int population;  // names; 16 for points
  int code;        // the lake's two-digit code; 1 otherwise
  int x;           // UTM metres
  int y;
  int unused[2];
  int textLength;
  char* text;      // textLength characters and a NUL, inside the block
};

// The state of an object or name enumeration.
struct SCFObjectEnum {
  int centerX;
  int centerY;
  FILE* fid;
  int slot;                 // its place in the file layer while current
  char key[16];
  MNMXCORL box;             // the search box
  CL_POINT scan;            // the scan position
  int cell;
  int level;                // grid level of the file's cells
  int kind;                 // asked for, sign kept
  CTextFileHeader trailer;
  // The loaded cell block.
  int count;
  int next;
  int returned;             // names returned from it
  MNMXCORL cellBounds;
  unsigned char* records;
};

// The state of a text query (behind ClEnumTextHandle).
struct ClEnumText {
  int centerX;
  int centerY;
  double radius;      // metres
  double scale;       // metres a pixel
  int radiusPixels;
  int level;
  CL_POINT depthWorld;  // where the depth text was found
  CL_POINT depthPixel;  // its tile pixel
  int depthCell;        // and its tile's cell id
  unsigned char code[4];
  int textState;        // 1 a depth text given, 2 a fallback text given
  int firstCall;
  SCFObjectEnum* sub;
};
using SCFTextEnum = ClEnumText;

// Names below it end a cell (0 for the text query).
extern int MinPopulation;
// Names returned from one cell (set by the label pass).
extern int MaxNamesPerTile;

// ---- Public calls ----
// Starts a text query around (lat, lon) in the instance's zone; FALSE when
// no state could be made.
CL_BOOL ClBeginEnumObjectsText(ClInstanceHandle h, double lat, double lon, double radius, double scale,
                               ClEnumTextHandle* out);
// The next text, at most bufLen − 1 characters and a NUL; FALSE at the end.
CL_BOOL ClEnumNextObjectText(ClEnumTextHandle e, char* buf, int bufLen);
void ClEndEnumObjectsText(ClEnumTextHandle e);

// ---- The query in UTM metres ----
int SCFBeginEnumObjectsText(int x, int y, double radius, double scale, SCFTextEnum** out);
// At most maxLen characters and a NUL into buf (maxLen + 1 bytes).
int SCFEnumNextObjectText(SCFTextEnum* e, char* buf, int maxLen);
void SCFEndEnumObjectsText(SCFTextEnum* e);

// ---- Objects and names inside radius of (x, y) ----
// kind: 11 cities, 12 lakes, 13 shields, any other the point objects; a
// negative kind asks for the objects without their texts.
int SCFBeginEnumObjects(int x, int y, double radius, double scale, int kind, SCFObjectEnum** out);
int SCFEnumNextObject(SCFObjectEnum* e, SCFObjectRecord** out);
int SCFEnumNextName(SCFObjectEnum* e, SCFObjectRecord** out);
void SCFEndEnumObjects(SCFObjectEnum* e);

// For a symbol (kind 3): its position and number, 1; else 0.
int SCFGetNavaidData(const SCFObjectRecord* rec, int* x, int* y, int* symbol);
// 0 when `kind` is non-zero and not the record's; else the position and up
// to min(len, text length) characters and a NUL into dst (len + 1 bytes),
// returning that count.
int SCFGetChartText(const SCFObjectRecord* rec, int kind, int* x, int* y, char* dst, int len);
// No highway shields on these cards: always 1.
int SCFGetHighwayShieldData();
// The type name of `id` from "objlst.txt": at most dstSize − 1 characters
// and a NUL, 1; 0 (dst empty) without the file or the entry.
int SCFGetObjectNameFromID(int id, char* dst, int dstSize);
// The type name of `id` in the first `len` bytes of an "objlst.txt" (not
// terminated), as SCFGetObjectNameFromID.
int FindObjectName(const char* text, int len, int id, char* dst, int dstSize);
