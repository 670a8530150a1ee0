// Tiles by level and cell for the contour-track code: one read from the
// card, the five-slot buffer, the step into a neighbour, the edge
// recolouring, the depth text of a pixel and the pixel and palette tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lakecard_tiles_env.h"

namespace {

using CellTiles = lakecard_tiles_test::BuiltCard;

// Cells of level 7 the builder wrote (west file): a row of three and the
// tile north of the middle one.
constexpr int kLevel = 7;

// Filters the builder's own tile list, so the cells come out in the builder's order. The buffer
// test relies on that order being fixed, because it names tiles by their index in this list.
std::vector<int> level7_cells() {
  std::vector<int> out;
  for (const auto& t : lakecard_tiles_test::oracle_tiles()) {
    if (t.level == kLevel) out.push_back(t.cell);
  }
  return out;
}

// Reads with the last argument 0, which bypasses the buffer, and checks the status reported
// through the pointer for a hit, for gaps in the coverage and for levels that do not exist.
TEST_F(CellTiles, ATileByCellAndItsStatus) {
  int status = -1;
  ImageTile* t = GetSCFImageTileFromScaleAndID(kLevel, 27, nullptr, &status, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(status, TILE_FOUND);
  EXPECT_EQ(t->cellId, 27);
  EXPECT_EQ(t->level, kLevel);
  EXPECT_EQ(t->subFileId, 'A');
  // Level 7 has eight cells to a row, numbered from the south-west, so cell 27 = 3 × 8 + 3 is
  // column 3, row 3. Its west edge is 3 × 256 from the grid's origin and its north edge (3 + 1) ×
  // 256.
  EXPECT_EQ(t->bounds.xmn, GridMinX + 3 * 256);
  EXPECT_EQ(t->bounds.ymx, GridMinY + 4 * 256);
  // A tile fetched without the buffer belongs to the caller and has to be given back with cl_free.
  // Tiles fetched with the last argument 1 stay with the buffer and are not freed by these tests.
  cl_free(t);
  EXPECT_EQ(GetSCFImageTileFromScaleAndID(kLevel, 0, nullptr, &status, 0), nullptr) << "a cell of land";
  EXPECT_EQ(status, TILE_NOT_FOUND);
  EXPECT_EQ(GetSCFImageTileFromScaleAndID(kLevel, 32, nullptr, &status, 0), nullptr) << "between tiles of A";
  EXPECT_EQ(status, TILE_NOT_FOUND);
  EXPECT_EQ(GetSCFImageTileFromScaleAndID(kLevel, 20, nullptr, &status, 0), nullptr) << "before the first of B";
  EXPECT_EQ(status, TILE_NOT_FOUND);
  t = GetSCFImageTileFromScaleAndID(kLevel, 37, nullptr, &status, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->subFileId, 'B');
  cl_free(t);
  // A level that is absent, whether too high or negative, gets its own status, so a caller can
  // tell it from a cell that merely has no tile.
  EXPECT_EQ(GetSCFImageTileFromScaleAndID(9, 0, nullptr, &status, 0), nullptr);
  EXPECT_EQ(status, TILE_NO_LEVEL);
  EXPECT_EQ(GetSCFImageTileFromScaleAndID(-1, 0, nullptr, &status, 0), nullptr);
  EXPECT_EQ(status, TILE_NO_LEVEL);
}

TEST_F(CellTiles, TheSameTileTwiceWithTheBufferIsOneCardRead) {
  int status = 0;
  // numopen is compared with earlier readings instead of with fixed values, since opening the card
  // may already have raised it.
  const int opens = numopen;
  ImageTile* first = GetSCFImageTileFromScaleAndID(kLevel, 42, nullptr, &status, 1);
  ASSERT_NE(first, nullptr);
  const int afterFirst = numopen;
  // The count must rise on the first fetch. Without this check the equality after the second fetch
  // would also hold if numopen never moved.
  EXPECT_GT(afterFirst, opens);
  ImageTile* again = GetSCFImageTileFromScaleAndID(kLevel, 42, nullptr, &status, 1);
  EXPECT_EQ(again, first);
  EXPECT_EQ(numopen, afterFirst);
  EXPECT_EQ(pSCFTileBuffer[0], first);
}

TEST_F(CellTiles, ASixthTileReplacesTheLeastRecentlyUsedButNeverTheFirst) {
  const auto cells = level7_cells();
  ASSERT_GE(cells.size(), 6u);
  int status = 0;
  ImageTile* held[5];
  // Fills the five slots in order, so index i holds cells[i] and a lower index means an older use.
  for (int i = 0; i < 5; ++i) {
    held[i] = GetSCFImageTileFromScaleAndID(kLevel, cells[i], nullptr, &status, 1);
    ASSERT_NE(held[i], nullptr);
    EXPECT_EQ(pSCFTileBuffer[i], held[i]);
  }
  // Slot 2 used again: slot 3 is now the least recently used of slots 2 to 5.
  EXPECT_EQ(GetTileFromBuffer(kLevel, cells[1]), held[1]);
  // The lookup just before counted as a use of index 1. Index 2 is therefore the oldest among
  // indexes 1 to 4 and gives way, while index 0, older still, is exempt.
  ImageTile* sixth = GetSCFImageTileFromScaleAndID(kLevel, cells[5], nullptr, &status, 1);
  ASSERT_NE(sixth, nullptr);
  EXPECT_EQ(pSCFTileBuffer[0], held[0]) << "the first slot stays although it is the oldest";
  EXPECT_EQ(pSCFTileBuffer[1], held[1]);
  EXPECT_EQ(pSCFTileBuffer[2], sixth);
  EXPECT_EQ(pSCFTileBuffer[3], held[3]);
  // A lookup of the replaced tile returns null; it does not go to the card.
  EXPECT_EQ(GetTileFromBuffer(kLevel, cells[2]), nullptr);
  // Ties go to the earlier slot: stamp slots 4 and 5 newest, then 2 and 3 are older.
  GetTileFromBuffer(kLevel, cells[3]);
  // With these lookups the tiles at indexes 3, 4 and 2 have been used after index 1, whose last
  // use was the hit on cells[1]. The seventh tile therefore lands at index 1.
  GetTileFromBuffer(kLevel, cells[4]);
  GetTileFromBuffer(kLevel, cells[5]);
  ImageTile* seventh = GetSCFImageTileFromScaleAndID(kLevel, cells[6], nullptr, &status, 1);
  ASSERT_NE(seventh, nullptr);
  EXPECT_EQ(pSCFTileBuffer[1], seventh);
}

// GetAdjoiningTile takes the position and the tile by address and updates both. Each step below
// starts from the tile the previous one left in t, so the order of the steps matters.
TEST_F(CellTiles, StepsIntoTheNeighbouringTiles) {
  int status = 0;
  ImageTile* t = GetSCFImageTileFromScaleAndID(kLevel, 43, nullptr, &status, 1);
  ASSERT_NE(t, nullptr);
  int x = -1;
  int y = 10;
  // Tiles are 64 pixels wide, so x = -1 leaves tile 43 to the west and becomes -1 + 64 = 63 in
  // tile 42.
  EXPECT_EQ(GetAdjoiningTile(&x, &y, &t, nullptr), 1);
  EXPECT_EQ(t->cellId, 42);
  EXPECT_EQ(x, 63);
  EXPECT_EQ(y, 10);
  // Both coordinates are past the end, so one call makes a diagonal step: one cell east and one
  // row of eight north, from 42 to 51.
  x = 64;
  y = 64;
  EXPECT_EQ(GetAdjoiningTile(&x, &y, &t, nullptr), 1);
  EXPECT_EQ(t->cellId, 42 + 1 + 8);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // One row south of 51 is 51 - 8 = 43, and y wraps from -1 to 63.
  x = 5;
  y = -1;
  EXPECT_EQ(GetAdjoiningTile(&x, &y, &t, nullptr), 1);
  EXPECT_EQ(t->cellId, 43);
  EXPECT_EQ(y, 63);
  x = 5;
  y = 6;
  EXPECT_EQ(GetAdjoiningTile(&x, &y, &t, nullptr), 0) << "inside the tile";
  EXPECT_EQ(t->cellId, 43);
  // Into a cell without a tile: the position moves all the same.
  ImageTile* edge = GetSCFImageTileFromScaleAndID(kLevel, 27, nullptr, &status, 1);
  ASSERT_NE(edge, nullptr);
  x = -3;
  y = 0;
  // A return of 0 does not mean that nothing was written: x is already -3 + 64 = 61 while the tile
  // pointer still names cell 27. A caller that goes on after a 0 has to restore its own position.
  EXPECT_EQ(GetAdjoiningTile(&x, &y, &edge, nullptr), 0);
  EXPECT_EQ(edge->cellId, 27);
  EXPECT_EQ(x, 61);
}

TEST_F(CellTiles, EdgesAreRecolouredOnlyWhereTheNeighbourHoldsTheSelection) {
  int status = 0;
  // Tile 34 lies on the shore: land along the south of its northern
  // neighbour's edge and along the west of its eastern one.
  ImageTile* t = GetSCFImageTileFromScaleAndID(kLevel, 34, nullptr, &status, 0);
  ASSERT_NE(t, nullptr);
  const int w = t->TileWidth;
  const int h = t->TileHeight;
  // Rows are stored from the south upwards, so the northern edge is the last row in memory, at (h
  // - 1) × w.
  unsigned char* top = t->pPixels + static_cast<size_t>(h - 1) * w;
  // The top row and the right column are filled with 200, the index passed below as the one to
  // replace, so each edge pixel is a candidate and the neighbour alone decides.
  for (int j = 0; j < w; ++j) top[j] = 200;
  for (int r = 0; r < h; ++r) t->pPixels[static_cast<size_t>(r) * w + w - 1] = 200;
  const std::vector<unsigned char> before(t->pPixels, t->pPixels + w * h);
  // A colour no neighbour holds: nothing changes.
  FixTopAndRightEdgeColor(t, CL_RGBQUAD{1, 2, 3, 0}, 200, 201);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), t->pPixels));
  // Land, which the northern and eastern neighbours hold along part of their edges.
  ImageTile* north = GetSCFImageTileFromScaleAndID(kLevel, 34 + 8, nullptr, &status, 0);
  ImageTile* east = GetSCFImageTileFromScaleAndID(kLevel, 35, nullptr, &status, 0);
  ASSERT_NE(north, nullptr);
  ASSERT_NE(east, nullptr);
  const CL_RGBQUAD land{60, 140, 90, 0};
  // Each tile has its own palette, so the same land colour is looked up separately in each
  // neighbour and may have a different index there.
  const int kn = GetPaletteIndexForColor(land, north);
  const int ke = GetPaletteIndexForColor(land, east);
  ASSERT_GE(kn, 0);
  FixTopAndRightEdgeColor(t, land, 200, 201);
  int changed = 0;
  int changedTop = 0;
  // Scans the whole tile, not just its edges, so a change to an inner pixel fails the column check
  // in the else branch.
  for (int i = 0; i < w * h; ++i) {
    if (t->pPixels[i] == before[i]) continue;
    ++changed;
    EXPECT_EQ(t->pPixels[i], 201);
    const int row = i / w;
    const int col = i % w;
    if (row == h - 1) {
      // The pixel facing the top edge is in the northern tile's row 0, hence the plain index col.
      // For the right edge it is column 0 of the same row in the eastern tile.
      EXPECT_EQ(north->pPixels[col], kn) << "top row, column " << col;
      // The top right corner belongs to both edges and must keep its 200.
      EXPECT_LT(col, w - 1);
      ++changedTop;
    } else {
      EXPECT_EQ(col, w - 1);
      EXPECT_EQ(east->pPixels[static_cast<size_t>(row) * east->TileWidth], ke) << "row " << row;
    }
  }
  EXPECT_GT(changedTop, 0);
  EXPECT_GT(changed, changedTop) << "the right edge too";
  cl_free(north);
  cl_free(east);
  cl_free(t);
  // Without a contour-track record in mode 1 or 3 nothing is recoloured.
  ImageTile* u = GetSCFImageTileFromScaleAndID(kLevel, 43, nullptr, &status, 0);
  ASSERT_NE(u, nullptr);
  const std::vector<unsigned char> kept(u->pPixels, u->pPixels + w * h);
  // The index to replace is taken from the tile's own top right pixel, so at least one edge pixel
  // matches it and the unchanged result is not due to a lack of candidates.
  FixTopAndRightEdge(u, nullptr, u->pPixels[w * h - 1], 201);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), u->pPixels));
  cl_free(u);
}

// A 2 × 2 tile of four palette entries, for the depth texts and pixel tests.
struct SmallTile {
  ImageTile tile{};
  unsigned char pixels[4] = {0, 1, 2, 3};
  SmallTile() {
    tile.TileWidth = 2;
    tile.TileHeight = 2;
    // The tile points into this same object, so a SmallTile must outlive each use of its tile,
    // must not be copied, and its pixels must not go to cl_free. Pixel (x, y) is at y × 2 + x and
    // holds its own palette index: (1, 0) is entry 1, (0, 1) is entry 2.
    tile.pPixels = pixels;
    tile.colorCount = 4;
    tile.bounds = MNMXCORL{1000, 2000, 1100, 2100};
  }
};

TEST_F(CellTiles, DepthTextOfAPixel) {
  // Symbols are valid from 0 to 10 here. A palette entry with blue 255 or 254 and green 128
  // carries its symbol number in red, which selects the SymDep row holding the depths.
  minsym = 0;
  maxsym = 10;
  SymDep[4][0] = 12;
  SymDep[4][1] = 0;
  SymDep[5][0] = 10;
  SymDep[5][1] = 20;
  SymDep[6][0] = 8;
  SymDep[6][1] = 8;
  SmallTile s;
  s.tile.palette[0] = CL_RGBQUAD{255, 128, 4, 0};
  s.tile.palette[1] = CL_RGBQUAD{254, 128, 5, 0};
  s.tile.palette[2] = CL_RGBQUAD{10, 20, 30, 0};
  s.tile.palette[3] = HiDefColorIn;
  char text[ELEV_TEXT_SIZE];
  unsigned char color[4];
  DepthOffset = 0;
  Dbug = 0;
  EXPECT_EQ(GetTileElevAtPoint(0, 0, &s.tile, color, text), 2);
  EXPECT_STREQ(text, "12 feet ");
  // The colour is handed back in the palette's byte order: blue first, the symbol number in red at
  // index 2.
  EXPECT_EQ(color[0], 255);
  EXPECT_EQ(color[2], 4);
  EXPECT_EQ(GetTileElevAtPoint(1, 0, &s.tile, color, text), 1);
  EXPECT_STREQ(text, "10 to 20 feet ");
  // Turns entry 1 into symbol 6, whose two depths are both 8. Equal ends are written as one depth,
  // not as "8 to 8".
  s.tile.palette[1].rgbRed = 6;
  EXPECT_EQ(GetTileElevAtPoint(1, 0, &s.tile, color, text), 1);
  EXPECT_STREQ(text, "8 feet ");
  Dbug = 1;
  EXPECT_EQ(GetTileElevAtPoint(1, 0, &s.tile, color, text), 1);
  EXPECT_STREQ(text, "8 feet (SR)");
  EXPECT_EQ(GetTileElevAtPoint(0, 0, &s.tile, color, text), 2);
  EXPECT_STREQ(text, "12 feet (PM)");
  Dbug = 0;
  // The offset is added before the text is made: 12 - 15 = -3 is shown as 0, and the band 10 to 20
  // becomes -5 to 5, shown as "0 to 5".
  DepthOffset = -15;
  EXPECT_EQ(GetTileElevAtPoint(0, 0, &s.tile, color, text), 2);
  EXPECT_STREQ(text, "0 feet ") << "a depth below 0 shows 0";
  s.tile.palette[1].rgbRed = 5;
  EXPECT_EQ(GetTileElevAtPoint(1, 0, &s.tile, color, text), 1);
  EXPECT_STREQ(text, "0 to 5 feet ");
  DepthOffset = 0;
  EXPECT_EQ(GetTileElevAtPoint(0, 1, &s.tile, color, text), 1) << "a plain colour";
  EXPECT_STREQ(text, "");
  EXPECT_EQ(GetTileElevAtPoint(1, 1, &s.tile, color, text), 0) << "high-definition coverage";
  // The same pixel that returned 1 as a plain colour returns 0 once its entry is the coverage
  // marker.
  s.tile.palette[2] = StandardResColor;
  EXPECT_EQ(GetTileElevAtPoint(0, 1, &s.tile, color, text), 0);
  s.tile.palette[0].rgbRed = 11;
  EXPECT_EQ(GetTileElevAtPoint(0, 0, &s.tile, color, text), 0) << "a symbol past maxsym";
  // One position past each of the four sides; each must be refused before the pixel array is read.
  for (const auto& p : {CL_POINT{-1, 0}, CL_POINT{2, 0}, CL_POINT{0, 2}, CL_POINT{0, -1}}) {
    EXPECT_EQ(GetTileElevAtPoint(p.x, p.y, &s.tile, color, text), 0);
  }
}

TEST_F(CellTiles, PixelPaletteAndOnScreenTests) {
  SmallTile s;
  s.tile.palette[2] = CL_RGBQUAD{7, 8, 9, 0};
  s.tile.palette[3] = CL_RGBQUAD{7, 8, 9, 5};
  EXPECT_EQ(IsPixelValue(1, 1, 3, &s.tile), TRUE);
  EXPECT_EQ(IsPixelValue(0, 1, 3, &s.tile), FALSE);
  // Entries 2 and 3 differ in the reserved byte alone and neither has the value 1 asked for, so
  // the search ignores that byte and returns the first match.
  EXPECT_EQ(GetPaletteIndexForColor(CL_RGBQUAD{7, 8, 9, 1}, &s.tile), 2) << "reserved not compared";
  EXPECT_EQ(GetPaletteIndexForColor(CL_RGBQUAD{9, 8, 7, 0}, &s.tile), -1);
  s.tile.colorCount = 2;
  EXPECT_EQ(GetPaletteIndexForColor(CL_RGBQUAD{7, 8, 9, 0}, &s.tile), -1) << "past the colour count";
  // The tile spans 100 units over two pixels, so pixel 1 starts at 1050, exactly on the screen's
  // limit, which still counts as on screen. Pixel 2 would start at 1100.
  QVImageBounds = MNMXCORL{1000, 2000, 1050, 2050};
  EXPECT_EQ(TilePointOnScreen(0, 0, &s.tile), TRUE);
  EXPECT_EQ(TilePointOnScreen(1, 1, &s.tile), TRUE);
  EXPECT_EQ(TilePointOnScreen(2, 1, &s.tile), FALSE);
  EXPECT_EQ(TilePointOnScreen(1, 2, &s.tile), FALSE);
}

TEST_F(CellTiles, TheImageAndLabelBuffersKeepNothing) {
  SmallTile s;
  // The tile is zero-initialised, so its level and cell are both 0 and the lookups of (0, 0) would
  // find it if the buffers kept it.
  AddImageTileToBuffer(&s.tile);
  AddCTextTileToBuffer(&s.tile);
  EXPECT_EQ(GetImageTileFromBuffer(0, 0), nullptr);
  EXPECT_EQ(GetCTextTileFromBuffer(0, 0), nullptr);
}

}  // namespace
