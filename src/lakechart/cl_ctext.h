// The contour label files of a lake-chart card and the labels formed from
// them.
//
// Label file "%s%sctext%c.bin" (card folder, map prefix, sub-file letter):
// index blocks and data runs as in the tile files, keyed by cell id of one
// grid level, and a 20-byte header of five S32 as its last bytes (grid id,
// entries a block, index levels, first block, record count). A record of
// Length bytes holds Length / 12 entries of three little-endian words:
//   word 0: bits 0-15 zero when the entry begins a new label; bits 16-23 the
//           character ('!' exempts the label from the declutter);
//   word 1: x (bits 0-15) and y (bits 16-31) in ten-thousandths of the cell
//           from its west and north edges;
//   word 2: font size (bits 0-15) and angle in tenths of a degree (16-31).
// Which letters meet a view comes from "ctextX.bin" (bounds by letter).
#pragma once

#include <cstdint>
#include <cstdio>

#include "lakechart/cl_grid.h"
#include "lakechart/cl_types.h"

struct ClRenderContext;

// The five words that end a label file or an object file.
inline constexpr int INDEX_TRAILER_BYTES = 20;
struct CTextFileHeader {
  std::int32_t GridID;          // once matched: the index of its grid level
  std::int32_t NumPerIndexRec;  // at most 64
  std::int32_t NumIndexLevs;
  std::int32_t FirstIndexLoc;
  std::int32_t NumRecs;         // not used
};
// Reads the five words; FALSE for an index the walk cannot follow (more
// than 64 entries a block or 32 levels, negative counts or offset).
CL_BOOL ParseIndexTrailer(const unsigned char* bytes, CTextFileHeader* h);
// Reads the trailer at the end of an open file (through the file layer when
// `buffered`).
CL_BOOL ReadIndexTrailer(FILE* f, CL_BOOL buffered, CTextFileHeader* h);
// The grid level whose GridID is `gridId`, −1 when the card has none.
int GridLevelOfId(std::int32_t gridId);

inline constexpr int CTEXT_ENTRY_BYTES = 12;
struct CTextEntry {
  std::uint32_t word[3];
};
// The label character and marks of an entry.
inline int CTextStartsLabel(const CTextEntry& e) { return static_cast<std::int16_t>(e.word[0] & 0xFFFF) == 0 ? 1 : 0; }
inline char CTextChar(const CTextEntry& e) { return static_cast<char>((e.word[0] >> 16) & 0xFF); }
inline int CTextX(const CTextEntry& e) { return static_cast<std::int16_t>(e.word[1] & 0xFFFF); }
inline int CTextY(const CTextEntry& e) { return static_cast<std::int16_t>(e.word[1] >> 16); }
inline int CTextFontSize(const CTextEntry& e) { return static_cast<std::int16_t>(e.word[2] & 0xFFFF); }
inline int CTextAngle(const CTextEntry& e) { return static_cast<std::int16_t>(e.word[2] >> 16); }

// One label tile: one heap block of this record and its entries.
struct CTextTile {
  std::int32_t cellId;
  std::int32_t subFileId;  // the letter
  std::int32_t count;      // entries
  CL_POINT tilePoint;
  MNMXCORL bounds;         // the cell, UTM metres
};
static_assert(sizeof(CTextTile) == 36, "a label tile's head is 36 bytes");
inline CTextEntry* CTextEntries(CTextTile* t) { return reinterpret_cast<CTextEntry*>(t + 1); }
inline const CTextEntry* CTextEntries(const CTextTile* t) { return reinterpret_cast<const CTextEntry*>(t + 1); }

// ---- Reader state ----
extern FILE* FidIndexCT;             // the open label file, null when none
extern CTextFileHeader CTextHeader;  // its trailer, the level index in the first word
extern char CTextSubFileID;          // the letter of the open label file

// Opens the label file of `subFile` for a view of width × height pixels
// centred on (centerX, centerY) at `scale` metres a pixel, sets the image
// frame and the declutter table up and puts the tile point before the
// view's first cell. Success shows as an open FidIndexCT and nGridCol ≠ 0.
void GetSCFCTextInit(int width, int height, int centerX, int centerY, double scale, CL_POINT* tilePoint,
                     char subFile);
// The next label tile meeting the view, or null; the caller frees it
// (cl_free). A failed read ends the walk.
CTextTile* GetSCFCTextTile(CL_POINT* tilePoint);
// Closes the label file and frees the declutter table.
void GetSCFCTextTerminate();

// What a formed label is handed to: the characters, their count, the UTM
// position, the angle in tenths, the font size and the exempt mark.
using CTextLabelSink = void (*)(ClRenderContext* ctx, const char* chars, std::int32_t count, std::int32_t x,
                                std::int32_t y, std::int32_t angle, std::int32_t fontSize, std::int32_t exempt);
// Forms the labels of a tile and hands each to `sink` (DisplayTextChar in
// the label pass). A label holds at most four characters: a fifth is
// dropped and starts the label again.
void FormCTextLabels(ClRenderContext* ctx, const CTextTile* tile, CTextLabelSink sink);
