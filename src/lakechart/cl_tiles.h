// The tile files of a lake-chart card and their reader.
//
// Tile file "%i%c.bin" (level GridID, sub-file letter) after folder and
// prefix: index blocks and data runs, and its 24-byte header as the file's
// last bytes. An index block holds NumPerIndexRec + 1 entries (cell id,
// offset) ascending by cell id; an entry with a negative offset ends it. At
// each index level but the last an offset names a block of the next level;
// at the last one a data run: records of (cell id, length) and that many
// bytes of LZO1X over a byte run-length code over an 8-bit BMP of the tile
// (54 header bytes, 256 quads, TileWidth × TileHeight pixels from the south
// row up). A record of negative length ends the run.
//
// Sub-file bounds "%iX.bin": MNMXCORL records, the k-th for letter 'A' + k,
// at most 32 of them (512 bytes).
#pragma once

#include <cstdint>
#include <cstdio>

#include "lakechart/cl_card.h"
#include "lakechart/cl_grid.h"

// The header that ends a tile file's data.
inline constexpr int GRIDFILEHEADER_BYTES = 24;
struct GRIDFILEHEADER {
  std::int32_t TileWidth;
  std::int32_t TileHeight;
  std::int32_t NumPerIndexRec;  // entries searched in a block, at most 64
  std::int32_t NumIndexLevs;
  std::int32_t FirstIndexLoc;   // offset of the top block
  std::int32_t NumRecs;         // not used
};
inline constexpr int MAX_INDEX_PER_BLOCK = 64;
// Index levels followed; deeper indexes are refused (64 entries a block
// reach any grid in far fewer).
inline constexpr int MAX_INDEX_LEVELS = 32;

struct GRIDINDEXREC {
  std::int32_t GridCellID;
  std::int32_t loc;
};
inline constexpr int GRIDINDEXREC_BYTES = 8;

struct IDLength {
  std::int32_t ID;
  std::int32_t Length;
};
inline constexpr int IDLENGTH_BYTES = 8;

// Bytes of the decoded BMP before its pixels: header and colour table.
inline constexpr int BMP_HEADER_BYTES = 54;
inline constexpr int BMP_PIXELS_AT = 1078;
inline constexpr int MAX_TILE_SIDE = 256;  // the image tile buffer's entries hold 256 × 256

// A decoded tile: one heap allocation of the record followed by its decoded
// BMP (1078 + TileWidth × TileHeight bytes).
struct ImageTile {
  std::int32_t TileWidth;
  std::int32_t TileHeight;
  std::int32_t srcX, srcY, srcWidth, srcHeight;  // source rectangle
  std::int32_t scrX, scrY, scrWidth, scrHeight;  // place in the render buffer
  std::int32_t cellId;
  std::int32_t level;       // grid index; 0 marks an invalid buffer entry
  char subFileId;
  std::uint32_t lastUse;    // stamp of the contour-track tile buffer
  MNMXCORL bounds;
  MNMXCORL bounds64;        // the bounds × 64
  CL_POINT tilePoint;       // where the search found it
  std::int32_t colorCount;  // palette entries in use
  std::int32_t spareIndex[2];
  CL_RGBQUAD palette[256];
  unsigned char* pPixels;   // inside the decoded image
};
// The bounds × 64 of a tile (held to the 32-bit range).
MNMXCORL Bounds64(const MNMXCORL& b);
// The decoded image that follows the record.
inline unsigned char* TileData(ImageTile* t) { return reinterpret_cast<unsigned char*>(t + 1); }
// Bytes of one tile of W × H pixels with its record (the unit's 67,756 for
// 256 × 256 counts a 32-bit record).
inline constexpr std::int64_t ImageTileBytes(std::int64_t w, std::int64_t h) {
  return static_cast<std::int64_t>(sizeof(ImageTile)) + BMP_PIXELS_AT + w * h;
}
// An entry of the image tile buffer: a 256 × 256 tile, kept 8-byte aligned.
inline constexpr std::int64_t IMAGE_TILE_ENTRY_BYTES = (ImageTileBytes(256, 256) + 7) / 8 * 8;

// ---- Reader state ----
extern FILE* FidIndex;
extern GRIDFILEHEADER FileHeader;
extern int LevUsed;
extern int LastLevelOpened;
extern char currentSubFileID;
extern MNMXCORL SubFileBounds[32];
extern int nSubFiles;
extern int CurSubFileLev;

// Opens the tile file of `level` (< 0: chosen from the scale) and letter
// for the view; 1 when it is open with its header read.
int GetSCFImageInit(int width, int height, int centerX, int centerY, double scale, int level, char subFile,
                    int rotation, int depthColors, int contourLines, int highlightDepth, int highlightRange,
                    CL_POINT* tilePoint);
// The next tile meeting the view, or null when none is left; a tile that
// fails to decode sets *dbError to 1 and ends the file's tiles. The caller
// frees the tile (cl_free).
struct IHELMOCONTOUR;
ImageTile* GetSCFImageTile(CL_POINT* tilePoint, int level, IHELMOCONTOUR* record, int* dbError);
void GetSCFImageTerminate();
// The tiles GetSCFImageTile decoded are kept (bounded, outside the library's
// heap) and handed out again as copies; this frees them. Done
// when the card or the tiles' use changes (the image tile buffer's
// invalidations).
void EmptyDecodedTiles();
// Counts the drops: what was drawn from the card's tiles before a change of
// it is older than the generation.
std::uint32_t DecodedTilesGeneration();
// Non-zero (as at start): the tiles handed out carry their image. Zero: a
// kept tile comes as its record alone, pixels null (for passes that paint
// nothing).
void SetTileImagesWanted(int wanted);
// A render's passes begin: the tiles they use are not replaced before its end.
void BeginDecodedTilePass();
// How many decoded tiles are kept (at most 64).
int DecodedTilesKept();
// 1 when `bounds` meet sub-file *subFile of `level` (−2: the contour label
// files). A letter past the last sub-file becomes MaxSubFileID (0).
int ImageBoundsInFileBounds(int level, char* subFile, const MNMXCORL* bounds);

// LZO1X, then the run-length code: 1 when at least one byte was written.
int DecompressTile(unsigned char* dst, int dstSize, const unsigned char* src, int srcLen);
// The same, giving the bytes written (0 on failure).
int DecompressTileLength(unsigned char* dst, int dstSize, const unsigned char* src, int srcLen);
// The run-length code: bytes written, 0 on failure (output past dstSize, or a
// run past the end of the input).
int DeCompressByteArray(const unsigned char* src, int srcLen, unsigned char* dst, int dstSize);
// LZO1X alone: bytes written, 0 on failure.
int DecompressBinaryRecord(unsigned char* dst, int dstSize, const unsigned char* src, int srcLen);
// 1 once the LZO library has initialised.
int InitLZO();

// ---- Shared by the readers of this file and of tiles by cell ----
// Reads a header from its 24 bytes; FALSE for one the readers cannot follow
// (a tile side outside 1 … 256, more than 64 entries a block, more than
// 32 index levels, a negative index offset).
CL_BOOL ParseGridFileHeader(const unsigned char* bytes, GRIDFILEHEADER* h);
// Reads and checks the header at the end of an open tile file.
CL_BOOL ReadGridFileHeader(FILE* f, GRIDFILEHEADER* h);

// How an index search through one file ended.
enum IndexSearch { kIndexFound, kIndexJump, kIndexMiss, kIndexFail };
// Looks for cell `id`: kIndexFound with the record's length, the file placed
// after its (id, length) head; kIndexJump when no tile exists before cell
// *next; kIndexMiss when the run ended without it and nothing later is
// known; kIndexFail on a read or seek failure. Reads through the file
// layer when `buffered`.
IndexSearch SearchTileIndex(FILE* f, const GRIDFILEHEADER* h, int id, CL_BOOL buffered, std::int32_t* length,
                            std::int32_t* next);
// Decodes a record of `length` bytes into a new tile with the record fields
// of the header filled (size, source rectangle, palette, pixels, colour
// count). Null when memory is short or the record does not decode to a whole
// image (*decodeFailed then TRUE).
ImageTile* DecodeTileRecord(const unsigned char* record, int length, const GRIDFILEHEADER* h, CL_BOOL* decodeFailed);
// Empties the file layer's read buffer: buffered bytes, reads and names.
void ResetReadBufferState();
// Moves the tile point to the next cell of the current level that meets the
// view (QVImageBounds), east along its row and then up a row; FALSE when the
// view has no further cell.
CL_BOOL NextViewCell(CL_POINT* tilePoint, int* id);
// Places the tile point so that NextViewCell lands on `cell` (or on the first
// cell of the view on its row).
void JumpToViewCell(CL_POINT* tilePoint, int cell);
