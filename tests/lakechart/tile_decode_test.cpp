// The lake card's tile files: the run-length code and LZO1X under it, the
// header checks, the sub-file bounds, and the reader's walk of a view
// through the index with its jumps over empty stretches; every decoded tile
// of the builder's card is compared with its source image by Pillow.
#include <gtest/gtest.h>

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lakecard_env.h"
#include "lakechart/cl_byteorder.h"
#include "lakecard_tiles_env.h"
#include "support/temp_root.h"

namespace {

using lakecard_tiles_test::BuiltCard;
using lakecard_tiles_test::OracleTile;
using Bytes = std::vector<unsigned char>;

// The control byte is read as signed: n above 0 copies the next n bytes, n below 0 repeats the
// next byte −n times. The return value is the count written, and any failure gives 0 even after
// good output. With room for 4, {2, a, b, 0xFE, c} writes 2 + 2 bytes and returns 4, while 0xFD
// needs 2 + 3 = 5 and returns 0, not 2.
TEST(ClRunLength, RunsLiteralsAndSkips) {
  const struct {
    Bytes in;
    int dstSize;
    Bytes out;  // empty: the decode fails
  } cases[] = {
      {{3, 'a', 'b', 'c'}, 16, {'a', 'b', 'c'}},
      {{0xFD, 'x'}, 16, {'x', 'x', 'x'}},                           // −3: three times
      {{0, 99, 2, 'a', 'b'}, 16, {'a', 'b'}},                       // 0 skips itself and the next
      {{0x80, 7}, 128, Bytes(128, 7)},                              // −128
      {{0x7F}, 300, {}},                                            // a literal run past the input
      {{2, 'a'}, 16, {}},
      {{0xFE}, 16, {}},                                             // a repeat without its byte
      {{2, 'a', 'b', 0xFE, 'c'}, 4, {'a', 'b', 'c', 'c'}},          // ends exactly at the size
      {{2, 'a', 'b', 0xFD, 'c'}, 4, {}},                            // one byte more
      {{5, 1, 2, 3, 4, 5}, 4, {}},
      {{0, 0}, 4, {}},                                              // nothing written
  };
  for (const auto& c : cases) {
    // The 0xEE fill matches no expected byte in the table, so a position the decoder counted but
    // did not write shows up as a mismatch.
    Bytes dst(static_cast<size_t>(c.dstSize), 0xEE);
    const int n = DeCompressByteArray(c.in.data(), static_cast<int>(c.in.size()), dst.data(), c.dstSize);
    EXPECT_EQ(n, static_cast<int>(c.out.size())) << "input of " << c.in.size() << " bytes, room " << c.dstSize;
    if (n > 0) {
      EXPECT_TRUE(std::equal(c.out.begin(), c.out.end(), dst.begin()));
    }
  }
}

// Makes the outer layer of a tile record. LZO needs lzo_init before any other call, and its output
// can be larger than its input on data that does not compress, hence the extra sixteenth plus 67
// bytes. The checks are EXPECT because a fatal ASSERT cannot be used in a function that returns a
// value.
Bytes lzo_pack(const Bytes& in) {
  EXPECT_EQ(lzo_init(), LZO_E_OK);
  Bytes out(in.size() + in.size() / 16 + 64 + 3);
  std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint n = out.size();
  EXPECT_EQ(lzo1x_1_compress(in.data(), in.size(), out.data(), &n, work.data()), LZO_E_OK);
  // n now holds the compressed length; without the cut the decoder would be handed the unused tail
  // as part of the stream.
  out.resize(n);
  return out;
}

// Run-length bytes that decode to `n` bytes of 5.
Bytes rle_of(int n) {
  // A signed control byte reaches down to −128, so the longest repeat is 128. For 1000 bytes the
  // loop writes seven pairs of 128 (896 bytes) and one of 104, whose control byte is 256 − 104 =
  // 152, or −104 signed: 16 bytes in all.
  Bytes b;
  while (n > 0) {
    const int k = std::min(n, 128);
    b.push_back(static_cast<unsigned char>(256 - k));
    b.push_back(5);
    n -= k;
  }
  return b;
}

// Gives each test its own 2 MiB heap, since a decoded tile is a heap block that the test must
// return with cl_free. A heap that did not install ends the test in SetUp.
class TileDecoding : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(heap_.installed()); }
  lakechart_test::InstalledHeap heap_{2u << 20};
};

TEST_F(TileDecoding, LzoThenRunLengthToTheExactSize) {
  EXPECT_EQ(InitLZO(), 1);
  const Bytes packed = lzo_pack(rle_of(1000));
  Bytes dst(1000);
  // DecompressTileLength reports the byte count where DecompressTile reports 1 for success, so the
  // two results must not be compared with each other.
  EXPECT_EQ(DecompressTileLength(dst.data(), 1000, packed.data(), static_cast<int>(packed.size())), 1000);
  EXPECT_EQ(DecompressTile(dst.data(), 1000, packed.data(), static_cast<int>(packed.size())), 1);
  EXPECT_EQ(std::count(dst.begin(), dst.end(), 5), 1000);
  // With 999 bytes of room the first seven repeats fill 896 and leave 103, one short of the last
  // repeat of 104, so the whole decode fails.
  EXPECT_EQ(DecompressTile(dst.data(), 999, packed.data(), static_cast<int>(packed.size())), 0);
  // This call undoes the LZO layer alone: the result is the 16 run-length bytes, not the 1000 they
  // stand for.
  Bytes raw(2000);
  const int unpacked = DecompressBinaryRecord(raw.data(), 2000, packed.data(), static_cast<int>(packed.size()));
  EXPECT_EQ(unpacked, static_cast<int>(rle_of(1000).size()));
  // Junk, a cut stream and no room.
  const Bytes junk(64, 0xFF);
  EXPECT_EQ(DecompressBinaryRecord(raw.data(), 2000, junk.data(), 64), 0);
  // An LZO1X stream closes with a three-byte end marker. Cutting exactly those bytes leaves all
  // the data in place but no end, and that must still count as a failure.
  EXPECT_EQ(DecompressTile(dst.data(), 1000, packed.data(), static_cast<int>(packed.size()) - 3), 0);
  // The unpacked record is 16 bytes, so room for 4 is refused rather than filled with a partial
  // result.
  EXPECT_EQ(DecompressBinaryRecord(raw.data(), 4, packed.data(), static_cast<int>(packed.size())), 0);
  EXPECT_EQ(DecompressTile(nullptr, 1000, packed.data(), static_cast<int>(packed.size())), 0);
  EXPECT_EQ(DecompressTile(dst.data(), 0, packed.data(), static_cast<int>(packed.size())), 0);
}

TEST_F(TileDecoding, ATileDecodedShortOfItsPixelsFails) {
  // A tile of 16 by 16 has 256 one-byte pixels behind the bitmap headers and palette, so
  // BMP_PIXELS_AT + 256 is the smallest complete image. The loop tries one byte less and then the
  // exact size.
  const GRIDFILEHEADER h{16, 16, 4, 1, 0, 1};
  for (const int n : {BMP_PIXELS_AT + 256 - 1, BMP_PIXELS_AT + 256}) {
    const Bytes packed = lzo_pack(rle_of(n));
    // Starts FALSE so that the short tile proves the flag is set by the decoder, while the full
    // tile proves it is left or put at FALSE.
    CL_BOOL failed = FALSE;
    ImageTile* t = DecodeTileRecord(packed.data(), static_cast<int>(packed.size()), &h, &failed);
    if (n < BMP_PIXELS_AT + 256) {
      EXPECT_EQ(t, nullptr);
      EXPECT_EQ(failed, TRUE);
    } else {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(failed, FALSE);
      // pPixels points into the tile's own data and is not a separate block, so it must not be
      // freed or used after cl_free(t).
      EXPECT_EQ(t->pPixels, TileData(t) + BMP_PIXELS_AT);
      EXPECT_EQ(t->pPixels[255], 5);
      EXPECT_EQ(t->srcWidth, 16);
      EXPECT_EQ(t->colorCount, 8) << "pixels of value 5 only";
      // The palette comes out of the same decoded bytes as the pixels, and each of those bytes is
      // 5, so the first colour has 5 in its blue part.
      EXPECT_EQ(t->palette[0].rgbBlue, 5);
      cl_free(t);
    }
  }
}

// The limits are tried at their edges: 256 passes and 257 fails for each side, 64 and 65 for the
// index record, 32 and 33 for the levels. Sides are checked one by one, not by area: 128 by 512
// has as many pixels as 256 by 256, yet fails. An index record count of 0 passes, a side of 0 does
// not.
TEST(ClTileHeader, CountsTheReaderCanFollow) {
  const struct {
    int w, h, perBlock, levels, first;
    bool ok;
  } cases[] = {
      {256, 256, 64, 3, 0, true},  {256, 256, 65, 3, 0, false}, {64, 64, 0, 1, 10, true},
      {64, 64, -1, 1, 10, false},  {257, 1, 4, 1, 0, false},    {256, 257, 4, 1, 0, false},
      {0, 64, 4, 1, 0, false},     {64, -64, 4, 1, 0, false},   {128, 512, 4, 1, 0, false},
      {64, 64, 4, 32, 0, true},    {64, 64, 4, 33, 0, false},   {64, 64, 4, -1, 0, false},
      {64, 64, 4, 1, -8, false},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> b;
    // The six 32-bit values follow the header's order in the file. DamagedCard::header counts its
    // field numbers in the same order: 0 is the width, 2 the index record count, 3 the index
    // levels.
    for (const int v : {c.w, c.h, c.perBlock, c.levels, c.first, 9}) lakecard_test::put32(b, v);
    GRIDFILEHEADER h{};
    EXPECT_EQ(ParseGridFileHeader(b.data(), &h) == TRUE, c.ok) << c.w << "x" << c.h << " " << c.perBlock << " "
                                                              << c.levels << " " << c.first;
  }
}

// The cells of the oracle's tiles of one level and letter meeting `view`,
// in the order a view is walked: rows from the south, columns from the west.
std::vector<int> expected_walk(const std::vector<OracleTile>& all, int level, char letter, const MNMXCORL& view) {
  // GetGridBounds takes a cell but no level, so the level's grid has to be set before the loop;
  // otherwise the bounds would be those of whichever level was used last.
  SetGridVals(level);
  std::vector<int> out;
  for (const OracleTile& t : all) {
    MNMXCORL b{};
    if (t.level != level || t.letter != letter || GetGridBounds(t.cell, &b) == 0) continue;
    if (BoundsInBound(&b, &view, 1) == TRUE) out.push_back(t.cell);
  }
  // Ascending cell ids are the walking order, so sorting frees the comparison from the order in
  // which the oracle lists its tiles.
  std::sort(out.begin(), out.end());
  return out;
}

// Runs the reader through its full cycle: the view goes into the global QVImageBounds, Init opens
// the sub-file and sets the start point, tiles are pulled until null, and Terminate closes. An
// empty result can mean that Init refused or that no tile was met.
std::vector<int> walk(int level, char letter, const MNMXCORL& view, int* dbError) {
  QVImageBounds = view;
  CL_POINT tp{};
  std::vector<int> cells;
  const double scale = GridDefs[level].MetersPerPixel;
  if (GetSCFImageInit(400, 400, (view.xmn + view.xmx) / 2, (view.ymn + view.ymx) / 2, scale, level, letter, 0, 1, 0, 0,
                      5, &tp) == 0) {
    return cells;
  }
  // Null ends the loop both at the end of the view and at a record that will not decode; dbError
  // tells the two apart. Each tile belongs to the caller and is freed here.
  while (ImageTile* t = GetSCFImageTile(&tp, level, nullptr, dbError)) {
    cells.push_back(t->cellId);
    EXPECT_EQ(t->level, level);
    EXPECT_EQ(t->TileWidth, 64);
    cl_free(t);
  }
  GetSCFImageTerminate();
  return cells;
}

using CardTiles = BuiltCard;

TEST_F(CardTiles, ViewsWalkEveryTileTheyMeetInOrderJumpingEmptyStretches) {
  const auto all = lakecard_tiles_test::oracle_tiles();
  // Guards the comparisons below: with an empty oracle, two empty lists would agree and the test
  // would prove nothing.
  ASSERT_GT(all.size(), 60u);
  const int e0 = 500000;
  const int n0 = 5000000;
  struct View {
    const char* what;
    MNMXCORL b;
  };
  // The grid runs from −2048, −1536 to +2048, +1536 around the centre. The third view starts well
  // outside its corner on both axes, and the last lies wholly in land, so its expected list is
  // empty.
  const View views[] = {
      {"the whole grid", {e0 - 2048, n0 - 1536, e0 + 2048, n0 + 1536}},
      {"south-west corner in land", {e0 - 1900, n0 - 1400, e0 - 300, n0 + 200}},
      {"reaching far west and south of the levels", {e0 - 9000, n0 - 9000, e0 - 500, n0 + 300}},
      {"a single cell", {e0 - 600, n0 + 10, e0 - 590, n0 + 20}},
      {"inside a land cell", {e0 - 2040, n0 - 1530, e0 - 2000, n0 - 1500}},
  };
  for (const int level : {7, 6, 5}) {
    for (const char letter : {'A', 'B'}) {
      for (const View& v : views) {
        int dbError = 0;
        const auto got = walk(level, letter, v.b, &dbError);
        EXPECT_EQ(got, expected_walk(all, level, letter, v.b)) << v.what << " level " << level << letter;
        EXPECT_EQ(dbError, 0);
      }
    }
  }
  // Random views of the finest level.
  std::mt19937 rng(127);
  for (int i = 0; i < 40; ++i) {
    const int x = e0 - 2500 + static_cast<int>(rng() % 4000);
    const int y = n0 - 2000 + static_cast<int>(rng() % 3500);
    // Adding 1 keeps each side between 1 and 1500, so no view is empty or inverted. Braced
    // initializers are evaluated left to right, which fixes which draw is the width and which the
    // height.
    const MNMXCORL v{x, y, x + 1 + static_cast<int>(rng() % 1500), y + 1 + static_cast<int>(rng() % 1500)};
    int dbError = 0;
    EXPECT_EQ(walk(7, 'A', v, &dbError), expected_walk(all, 7, 'A', v)) << x << " " << y;
  }
}

TEST_F(CardTiles, ViewsWestOrSouthOfTheLevelYieldNothing) {
  const struct {
    MNMXCORL view;
  } cases[] = {
      {{400000, 4999000, 497900, 5001000}},   // west
      {{499000, 4000000, 501000, 4998400}},   // south
      {{400000, 4000000, 497000, 4998000}},   // both
      {{502000, 5001000, 503000, 5002000}},   // east of the finest level
  };
  for (const auto& c : cases) {
    int dbError = 0;
    EXPECT_TRUE(walk(7, 'A', c.view, &dbError).empty());
    EXPECT_TRUE(walk(7, 'B', c.view, &dbError).empty());
  }
  // The first tile of a view starting in an empty stretch is the first inside it.
  const auto all = lakecard_tiles_test::oracle_tiles();
  // This view begins in land cells that have no tile, so the reader must jump ahead through the
  // index before it can return anything.
  const MNMXCORL fromLand{500000 - 2040, 5000000 - 1530, 500000 - 1, 5000000 + 1530};
  int dbError = 0;
  const auto got = walk(7, 'A', fromLand, &dbError);
  const auto want = expected_walk(all, 7, 'A', fromLand);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), want.front());
  EXPECT_GT(got.front(), 8 * 2) << "the first rows are land only";
  // Tiles are placed in the view as the scale says.
  QVImageBounds = fromLand;
  CL_POINT tp{};
  // The centre 500000, 5000000 falls on pixel 200, 200 of the 400 by 400 image, at 4 map units to
  // a pixel.
  ASSERT_EQ(GetSCFImageInit(400, 400, 500000, 5000000, 4.0, 7, 'A', 0, 1, 0, 0, 5, &tp), 1);
  ImageTile* t = GetSCFImageTile(&tp, 7, nullptr, &dbError);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->scrWidth, 64);
  EXPECT_EQ(t->scrHeight, 64);
  // A tile whose west edge is 512 units west of the centre lands at 200 − 512 / 4 = 72. Screen y
  // grows downward, so a top edge 256 units north of the centre gives 200 − 64 = 136.
  EXPECT_EQ(t->scrX, 200 - (500000 - t->bounds.xmn) / 4);
  EXPECT_EQ(t->scrY, 200 + (5000000 - t->bounds.ymx) / 4);
  EXPECT_EQ(t->bounds64.xmn, t->bounds.xmn * 64);
  cl_free(t);
  GetSCFImageTerminate();
}

TEST_F(CardTiles, EveryDecodedTileIsItsSourceImage) {
  LAKECARD_REQUIRE_PILLOW();
  const auto all = lakecard_tiles_test::oracle_tiles();
  test_support::TempRoot dir{test_support::kFolderOnly};
  std::string args;
  for (const OracleTile& o : all) {
    int status = -1;
    // No Init comes first: the reader is given a level and a cell and has to find the sub-file
    // itself, which the letter check below confirms.
    ImageTile* t = GetSCFImageTileFromScaleAndID(o.level, o.cell, nullptr, &status, 0);
    ASSERT_NE(t, nullptr) << o.png;
    EXPECT_EQ(status, TILE_FOUND);
    EXPECT_EQ(t->subFileId, o.letter);
    const std::string decoded = dir.path() + "/" + o.png + ".bmp";
    // The decoded data is a complete bitmap file, headers and palette included, so it can be
    // written out as it stands for Pillow to open.
    lakecard_test::write_bytes(decoded, std::vector<std::uint8_t>(TileData(t), TileData(t) + BMP_PIXELS_AT + 64 * 64));
    cl_free(t);
    // Paths are collected in pairs, decoded then source, so that one run of the helper compares
    // all tiles.
    args += " '" + decoded + "' '" + lakecard_tiles_test::oracle_dir() + o.png + "'";
  }
  EXPECT_TRUE(lakecard_test::lakecard("same" + args));
}

TEST_F(CardTiles, TheIndexNamesTheNextTileOfACellWithout) {
  // The finest level's west file holds cells 27, 34, 35, 42, 43, 50, 51, 58, 59 and 67.
  FILE* f = std::fopen((lakecard_tiles_test::card_folder() + "mn27A.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  GRIDFILEHEADER h{};
  ASSERT_EQ(ReadGridFileHeader(f, &h), TRUE);
  EXPECT_EQ(h.NumIndexLevs, 2);
  // The search has three outcomes: found, a jump that names the next stored cell, or a miss when
  // none follows. So 28 jumps to 34 and 60 to 67, while 68 lies past the last stored cell and
  // misses. The −1 entries are not compared.
  const struct {
    int id;
    IndexSearch result;
    int next;
  } cases[] = {
      {0, kIndexJump, 27},  {26, kIndexJump, 27}, {27, kIndexFound, -1}, {28, kIndexJump, 34},
      {35, kIndexFound, -1}, {36, kIndexJump, 42}, {44, kIndexJump, 50},  {59, kIndexFound, -1},
      {60, kIndexJump, 67}, {67, kIndexFound, -1}, {68, kIndexMiss, -1},  {95, kIndexMiss, -1},
  };
  for (const auto& c : cases) {
    std::int32_t length = 0;
    std::int32_t next = -5;
    EXPECT_EQ(SearchTileIndex(f, &h, c.id, FALSE, &length, &next), c.result) << c.id;
    if (c.result == kIndexJump) {
      EXPECT_EQ(next, c.next) << c.id;
    }
    if (c.result == kIndexFound) {
      EXPECT_GT(length, 0);
      // A found cell leaves the file placed at its data, so the caller can read the record without
      // a seek. One open file serves all cases with no rewind between them.
      unsigned char first = 0;
      EXPECT_EQ(std::fread(&first, 1, 1, f), 1u) << "placed at the record's bytes";
    }
  }
  std::fclose(f);
}

// The letter is both input and output, so it is set again before calls that depend on it. A letter
// past the level's last sub-file is replaced by an end mark, while a view that merely misses an
// existing sub-file returns 0 and leaves the letter alone; westOfB shows the second kind with B.
TEST_F(CardTiles, SubFileBoundsEndTheLetters) {
  const MNMXCORL everywhere{0, 0, 2000000000, 2000000000};
  char letter = 'A';
  EXPECT_EQ(ImageBoundsInFileBounds(7, &letter, &everywhere), 1);
  letter = 'B';
  EXPECT_EQ(ImageBoundsInFileBounds(7, &letter, &everywhere), 1);
  letter = 'C';
  EXPECT_EQ(ImageBoundsInFileBounds(7, &letter, &everywhere), 0);
  EXPECT_EQ(letter, MaxSubFileID);
  letter = 'B';
  EXPECT_EQ(ImageBoundsInFileBounds(0, &letter, &everywhere), 0) << "the coarsest level has one sub-file";
  EXPECT_EQ(letter, 'D');
  const MNMXCORL westOfB{500000 - 2048, 5000000, 500000 - 1025, 5000001};
  letter = 'B';
  EXPECT_EQ(ImageBoundsInFileBounds(7, &letter, &westOfB), 0);
  EXPECT_EQ(letter, 'B');
  letter = 'A';
  EXPECT_EQ(ImageBoundsInFileBounds(-2, &letter, &everywhere), 1) << "the contour label files' bounds";
  letter = 'C';
  EXPECT_EQ(ImageBoundsInFileBounds(-2, &letter, &everywhere), 0) << "two contour label files";
  EXPECT_EQ(letter, MaxSubFileID);
  letter = 'A';
  EXPECT_EQ(ImageBoundsInFileBounds(40, &letter, &everywhere), 0);
}

// The builder's card copied into the test's folder, to be damaged.
class DamagedCard : public ::testing::Test {
 protected:
  // The damage is done to a private copy, as the built card is shared with other tests. folder_
  // relies on the copied folder being named ScMaster. GoogleTest runs TearDown even when an ASSERT
  // here stops early, so inst_ starts as null.
  void SetUp() override {
    ASSERT_TRUE(heap_.installed());
    const std::string cmd = "cp -r '" + lakecard_tiles_test::card_folder() + "' '" + dir_.path() + "/'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    folder_ = dir_.path() + "/ScMaster/";
    inst_ = lakecard_tiles_test::make_instance(folder_, 0);
    ASSERT_NE(inst_, nullptr);
  }
  void TearDown() override { lakecard_tiles_test::drop_instance(inst_); }
  // Overwrites the bytes of the first record of a tile file with junk.
  void spoil_first_record(const std::string& name) {
    auto bytes = lakecard_test::read_bytes(folder_ + name);
    ASSERT_GT(bytes.size(), 64u);
    // The first record's length is at byte 4 and its data at byte 8. The length is left intact, so
    // the reader still finds and reads the record and fails in decoding it.
    const std::int32_t length = static_cast<std::int32_t>(cl_le32(bytes.data() + 4));
    std::mt19937 rng(7);
    for (int i = 0; i < length; ++i) bytes[8 + i] = static_cast<std::uint8_t>(rng());
    lakecard_test::write_bytes(folder_ + name, bytes);
  }
  void header(const std::string& name, int field, std::int32_t value) {
    auto bytes = lakecard_test::read_bytes(folder_ + name);
    std::vector<std::uint8_t> v;
    lakecard_test::put32(v, value);
    // The header is the last 24 bytes of the file, six values of 4 bytes. Field 2, for example,
    // starts 16 bytes before the end; field must be 0 to 5.
    std::copy(v.begin(), v.end(), bytes.end() - 24 + 4 * field);
    lakecard_test::write_bytes(folder_ + name, bytes);
  }

  // Members are destroyed in reverse order, so the heap, declared first, outlasts the others.
  lakechart_test::InstalledHeap heap_{12u << 20};
  lakechart_test::FileLayerState files_;
  lakecard_tiles_test::CardGlobals globals_;
  test_support::TempRoot dir_{test_support::kFolderOnly};
  std::string folder_;
  ClInstance* inst_ = nullptr;
};

TEST_F(DamagedCard, ACorruptRecordSetsTheErrorFlagAndEndsTheFile) {
  spoil_first_record("mn27A.bin");
  ASSERT_EQ(SCFToQVInit(inst_, nullptr), 15);
  const MNMXCORL all{500000 - 2048, 5000000 - 1536, 500000 + 2048, 5000000 + 1536};
  int dbError = 0;
  EXPECT_TRUE(walk(7, 'A', all, &dbError).empty());
  EXPECT_EQ(dbError, 1);
  // Cleared by hand, so that a 0 after the second walk shows that the intact B file raised no
  // error of its own.
  dbError = 0;
  EXPECT_FALSE(walk(7, 'B', all, &dbError).empty());
  EXPECT_EQ(dbError, 0);
}

// Each value breaks one limit of the header check: 65 index entries against 64, a width of 300
// against 256, a million index levels against 32.
TEST_F(DamagedCard, HeadersTheReaderCannotFollowOpenNothing) {
  header("mn27A.bin", 2, 65);  // NumPerIndexRec
  header("mn27B.bin", 0, 300);  // TileWidth
  header("mn26A.bin", 3, 1000000);  // NumIndexLevs
  ASSERT_EQ(SCFToQVInit(inst_, nullptr), 15);
  CL_POINT tp{};
  QVImageBounds = MNMXCORL{0, 0, 2000000000, 2000000000};
  EXPECT_EQ(GetSCFImageInit(100, 100, 500000, 5000000, 4.0, 7, 'A', 0, 1, 0, 0, 5, &tp), 0);
  // A refused open must leave no index file and no grid behind, so that asking for a tile
  // afterwards yields null. The later success with level 6, letter B, shows that refusals do not
  // block the next open.
  EXPECT_EQ(FidIndex, nullptr);
  EXPECT_EQ(nGridCol, 0);
  EXPECT_EQ(GetSCFImageTile(&tp, 7, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetSCFImageInit(100, 100, 500000, 5000000, 4.0, 7, 'B', 0, 1, 0, 0, 5, &tp), 0);
  EXPECT_EQ(GetSCFImageInit(100, 100, 500000, 5000000, 8.0, 6, 'A', 0, 1, 0, 0, 5, &tp), 0);
  EXPECT_EQ(GetSCFImageInit(100, 100, 500000, 5000000, 8.0, 6, 'B', 0, 1, 0, 0, 5, &tp), 1);
  GetSCFImageTerminate();
  // A bounds file shorter than one record: no sub-files.
  lakecard_test::write_bytes(folder_ + "mn25X.bin", std::vector<std::uint8_t>(15, 0));
  // The bounds file has just been replaced on disk; resetting the current level makes the next
  // call read it again instead of relying on bounds already loaded.
  CurSubFileLev = -1;
  char letter = 'A';
  const MNMXCORL everywhere{0, 0, 2000000000, 2000000000};
  EXPECT_EQ(ImageBoundsInFileBounds(5, &letter, &everywhere), 0);
  EXPECT_EQ(nSubFiles, 0);
}

// A scale of 256 takes level 1 and 255 already level 2; anything finer than 4 stays at level 7. A
// given level of 6 overrides the scale, and a given 0 becomes 1.
TEST_F(DamagedCard, LevelsAreChosenFromTheScaleWhenNotGiven) {
  ASSERT_EQ(SCFToQVInit(inst_, nullptr), 15);
  const struct {
    double scale;
    int given;
    int level;
  } cases[] = {{1000, -1, 1}, {256, -1, 1}, {255, -1, 2}, {4, -1, 7}, {1, -1, 7}, {8, 0, 1}, {8, 6, 6}};
  for (const auto& c : cases) {
    CL_POINT tp{};
    QVImageBounds = MNMXCORL{499000, 4999000, 501000, 5001000};
    EXPECT_EQ(GetSCFImageInit(100, 100, 500000, 5000000, c.scale, c.given, 'A', 0, 1, 0, 0, 5, &tp), 1);
    EXPECT_EQ(LastLevelOpened, c.level) << c.scale << " " << c.given;
    EXPECT_EQ(LevUsed, 20 + c.level);
    // The start point lies one grid width west of the view's edge before the first tile is asked
    // for.
    EXPECT_EQ(tp.x, 499000 - GridDefs[c.level].GridWidth);
    EXPECT_EQ(SameDepthFilter, static_cast<int>(c.scale * 300));
    GetSCFImageTerminate();
  }
}

}  // namespace
