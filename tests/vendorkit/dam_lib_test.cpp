// The kit's terrain dataset library: opening datasets and their link files,
// tile queries (absolute, relative, across the date line), loading tiles and
// reading their maps, the block cache's slots, the memory it is given, and
// the refusal of broken files with one log line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dam_writer.h"
#include "support/log_capture.h"
#include "support/temp_root.h"
#include "vendorkit/dam_format.h"
#include "vendorkit/dam_lib.h"

namespace {

namespace fs = std::filesystem;
using dam_writer::Dataset;

// A cache slot has room for both maps of a tile, height and shade, even when the tile has only one
// of them.
constexpr U32 kSlot = 2 * DAM_MAP_BYTES;

// Tile k's height map: value (row + column + k) & 255; its shade map: (row *
// 3 + k) & 255, so every tile and row differs.
std::vector<std::uint8_t> height_of(int k) {
  return dam_writer::map_of(
      [k](std::uint32_t r, std::uint32_t c) { return (r + c + static_cast<std::uint32_t>(k)) & 255; });
}
std::vector<std::uint8_t> shade_of(int k) {
  return dam_writer::map_of(
      [k](std::uint32_t r, std::uint32_t) { return (r * 3 + static_cast<std::uint32_t>(k)) & 255; });
}

// 3 x 2 tiles of 4096 m at (1000000, 2000000), each with its own maps; tile 0
// has a primary link, tile 1 a secondary one.
Dataset sample() {
  // The grid numbers its tiles row by row from the south-west, so tile 4 is the middle one of the
  // upper row. The whole dataset reaches to (1012288, 2008192).
  Dataset d = dam_writer::grid(1000000, 2000000, 3, 2, 4096);
  for (std::size_t k = 0; k < d.tiles.size(); ++k) {
    d.tiles[k].height = height_of(static_cast<int>(k));
    d.tiles[k].shade = shade_of(static_cast<int>(k));
  }
  // Each link gives tile, type, photo size and name. Type 2 is found as DAM_LINK_PRIMARY and type
  // 1 as DAM_LINK_SECONDARY.
  d.links = {{0, 2, 512, "photoA"}, {1, 1, 256, "photo_B-1"}};
  return d;
}

// The library's functions take no handle, so its state is shared by the whole process. Starting it
// before each test and shutting it down afterwards keeps open datasets and loaded tiles out of the
// next test.
class DamLib : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(start(4), VENDOR_OK); }
  // gtest calls this before it destroys the members, so the library stops while buffer_ and cache_
  // still exist.
  void TearDown() override { ShutDownDamLib(); }

  // Gives the library its two memories: buffer_ for the tile and link tables, cache_ for the
  // slots. The default limits need 4096 * 32 + 4096 * 40 = 294912 bytes, which fit the 1 MiB of
  // buffer_.
  ERRORCODE start(U32 slots, U32 maxTiles = 4096, U32 maxLinks = 4096) {
    // Resizing can move the cache, so a test that wants another slot count shuts the library down
    // first and then starts it on the new memory.
    cache_.assign(static_cast<std::size_t>(slots) * kSlot, 0);
    return InitDamLib(buffer_.data(), static_cast<U32>(buffer_.size() * sizeof(U64)), maxTiles, maxLinks, cache_.data(),
                      static_cast<U32>(cache_.size()));
  }
  std::string folder() const { return root_.path() + "/card/VENDOR/CHARTS"; }
  std::string dds(const std::string& name = "AREA") const { return folder() + "/" + name + ".DDS"; }
  std::string d2t(const std::string& name = "AREA") const { return folder() + "/" + name + ".D2T"; }
  // Writes and opens the dataset with its links, data path on "3D/".
  void open(const Dataset& d) {
    ASSERT_TRUE(dam_writer::write(folder(), "AREA", d));
    // The dataset has to be opened before its link file, which is refused with VENDOR_ERR_ARGUMENT
    // while no dataset is open.
    ASSERT_EQ(OpenDataset(dds().c_str()), VENDOR_OK);
    ASSERT_EQ(OpenTextureLinkFile(d2t().c_str()), VENDOR_OK);
    // Opening leaves the data path on the dataset's folder with a slash at its end, so adding
    // "3D/" gives the folder of the tile files. LoadTile needs this, as the tiles are not beside
    // the dataset file.
    ASSERT_EQ(SetDataPath((std::string(GetDataPath()) + "3D/").c_str()), VENDOR_OK);
  }
  std::vector<U32> query(DAM_RECT r, S32 mode, S32 max = 128) {
    // One element more than asked for holds a mark that no query may overwrite. It also keeps the
    // pointer valid when max is 0.
    std::vector<U32> tiles(static_cast<std::size_t>(max) + 1, 0xDEADu);
    const S32 n = GetTilesInRect(&r, mode, tiles.data(), max);
    EXPECT_GE(n, 0);
    EXPECT_EQ(tiles[static_cast<std::size_t>(max)], 0xDEADu) << "written beyond the count asked";
    // A negative count has already been reported above; taking it as 0 keeps the cast from turning
    // it into a huge size.
    tiles.resize(static_cast<std::size_t>(std::max(n, 0)));
    return tiles;
  }

  test_support::TempRoot root_{test_support::kFolderOnly};
  // Elements of 64 bits give the table memory an 8-byte alignment, which a plain byte vector does
  // not promise.
  std::vector<U64> buffer_ = std::vector<U64>((1u << 20) / sizeof(U64));
  std::vector<U8> cache_;
};

// A dataset header holds 1 to 65535 tiles, the file exactly their records.
TEST(DamFormat, TheHeaderTakesOneTo65535Tiles) {
  using namespace dam_format;
  const auto header = [](U32 tiles) {
    // The bytes not set below stay zero, among them the origin at 8 and 12, which is a valid one.
    std::vector<U8> b(DATASET_HEADER_BYTES, 0);
    std::memcpy(b.data(), "TVDS", 4);
    const auto put = [&b](std::size_t at, U32 v) {
      for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<U8>(v >> (8 * i));
    };
    put(4, 1);
    put(16, static_cast<U32>(-100));  // west, south, east, north about the origin
    put(20, static_cast<U32>(-100));
    put(24, 100);
    put(28, 100);
    put(32, tiles);
    return b;
  };
  for (const U32 tiles : {0u, 1u, 65535u, 65536u}) {
    const std::vector<U8> b = header(tiles);
    DATASET_HEADER h{};
    // The parser gets the header bytes and, apart from them, the size of the whole file, so no
    // records need to exist here. The size always matches the count, so 0 and 65536 are refused
    // for the count alone. The 64-bit product keeps the size from wrapping.
    const ERRORCODE code =
        parseDatasetHeader(b.data(), b.size(), DATASET_HEADER_BYTES + U64{tiles} * TILE_RECORD_BYTES, &h);
    EXPECT_EQ(code, tiles >= 1 && tiles <= 65535 ? VENDOR_OK : VENDOR_ERR_FORMAT) << tiles;
    if (code == VENDOR_OK) {
      EXPECT_EQ(h.u32Tiles, tiles);
    }
  }
}

TEST_F(DamLib, OpensADatasetAndServesItsTilesMapsAndLinks) {
  open(sample());
  double x = 0, y = 0;
  ASSERT_EQ(GetDatasetOrigin(&x, &y), VENDOR_OK);
  EXPECT_EQ(x, 1000000.0);
  EXPECT_EQ(y, 2000000.0);
  EXPECT_EQ(std::string(GetDataPath()), folder() + "/3D/");

  EXPECT_EQ(query({1000000, 2000000, 1012288, 2008192}, DAM_RECT_ABSOLUTE), (std::vector<U32>{0, 1, 2, 3, 4, 5}));
  DAM_RECT e{};
  // Extents are metres from the dataset's origin, not absolute ones. Tile 4 is column 1 of row 1,
  // so it runs from 4096 to 8192 both ways.
  ASSERT_EQ(GetTileExtents(4, &e), VENDOR_OK);
  EXPECT_EQ(e.dWest, 4096.0);
  EXPECT_EQ(e.dSouth, 4096.0);
  EXPECT_EQ(e.dEast, 8192.0);
  EXPECT_EQ(e.dNorth, 8192.0);
  // Six tiles are numbered 0 to 5, so 6 is the first number not found.
  EXPECT_EQ(GetTileExtents(6, &e), VENDOR_ERR_NOT_FOUND);

  ASSERT_EQ(LoadTile(4), VENDOR_OK);
  DAM_TEXTURE_INFO info{};
  ASSERT_EQ(GetTextureInfo(4, DAM_TEXTURE_SHADE, &info), VENDOR_OK);
  EXPECT_EQ(info.u32Width, 512u);
  EXPECT_EQ(info.u32Height, 512u);
  EXPECT_EQ(info.u32Bytes, DAM_MAP_BYTES);
  // The extra byte of 0xEE stands behind the map and shows whether ReadTexture writes past the
  // size it was given.
  std::vector<U8> map(DAM_MAP_BYTES + 1, 0xEE);
  ASSERT_EQ(ReadTexture(4, DAM_TEXTURE_SHADE, map.data(), DAM_MAP_BYTES), VENDOR_OK);
  // The comparison leaves out the guard byte. The temporary vector of shade_of lives until the end
  // of the full expression, so its iterator is good for the whole comparison.
  EXPECT_TRUE(std::equal(map.begin(), map.end() - 1, shade_of(4).begin()));
  EXPECT_EQ(map.back(), 0xEE);
  ASSERT_EQ(ReadTexture(4, DAM_TEXTURE_HEIGHT, map.data(), DAM_MAP_BYTES), VENDOR_OK);
  EXPECT_TRUE(std::equal(map.begin(), map.end() - 1, height_of(4).begin()));
  // A buffer one byte too small is refused rather than filled in part.
  EXPECT_EQ(ReadTexture(4, DAM_TEXTURE_HEIGHT, map.data(), DAM_MAP_BYTES - 1), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(ReadTexture(3, DAM_TEXTURE_HEIGHT, map.data(), DAM_MAP_BYTES), VENDOR_ERR_ARGUMENT) << "not loaded";
  EXPECT_EQ(ReadTexture(4, 3, map.data(), DAM_MAP_BYTES), VENDOR_ERR_ARGUMENT);

  DAM_TEXTURE_LINK link{};
  ASSERT_EQ(GetTextureLink(0, DAM_LINK_PRIMARY, &link), VENDOR_OK);
  EXPECT_STREQ(link.cName, "photoA");
  EXPECT_EQ(link.u32Size, 512u);
  // Tile 0 has a link, but of the other type: a link is looked up by tile and type together.
  EXPECT_EQ(GetTextureLink(0, DAM_LINK_SECONDARY, &link), VENDOR_ERR_NOT_FOUND);
  ASSERT_EQ(GetTextureLink(1, DAM_LINK_SECONDARY, &link), VENDOR_OK);
  EXPECT_STREQ(link.cName, "photo_B-1");
  EXPECT_EQ(link.u32Size, 256u);
  EXPECT_EQ(GetTextureLink(2, DAM_LINK_PRIMARY, &link), VENDOR_ERR_NOT_FOUND);

  EXPECT_EQ(dam_lib::loaded_tiles(), 1u);
  ReleaseTile(4);
  EXPECT_EQ(dam_lib::loaded_tiles(), 0u);
  // Once released, a tile answers as one that was never loaded, although it is still in the
  // dataset.
  EXPECT_EQ(GetTextureInfo(4, DAM_TEXTURE_SHADE, &info), VENDOR_ERR_ARGUMENT);

  // The links go first and on their own; closing the dataset afterwards also empties queries, the
  // origin and the data path.
  CloseTextureLinkFile();
  EXPECT_EQ(GetTextureLink(0, DAM_LINK_PRIMARY, &link), VENDOR_ERR_NOT_FOUND);
  CloseDataset();
  EXPECT_EQ(query({1000000, 2000000, 1012288, 2008192}, DAM_RECT_ABSOLUTE).size(), 0u);
  EXPECT_EQ(GetDatasetOrigin(&x, &y), VENDOR_ERR_ARGUMENT);
  EXPECT_STREQ(GetDataPath(), "");
}

TEST_F(DamLib, ReadsADatasetsExtentsWithoutStarting) {
  Dataset d = sample();
  // Only the header's extents change. West greater than east is how a dataset that spans the date
  // line is written, and the values have to come back as they are, without being sorted or
  // unwrapped.
  d.west = 19000000;  // spans the date line
  d.east = -19000000;
  ASSERT_TRUE(dam_writer::write(folder(), "AREA", d));
  // Shutting down first shows that reading the extents needs neither the tables nor the cache,
  // whereas OpenDataset does.
  ShutDownDamLib();
  DAM_RECT r{};
  ASSERT_EQ(ReadDatasetExtents(dds().c_str(), &r), VENDOR_OK);
  EXPECT_EQ(r.dWest, 19000000.0);
  EXPECT_EQ(r.dSouth, 2000000.0);
  EXPECT_EQ(r.dEast, -19000000.0);
  EXPECT_EQ(r.dNorth, 2008192.0);
  EXPECT_EQ(ReadDatasetExtents((folder() + "/NONE.DDS").c_str(), &r), VENDOR_ERR_NOT_FOUND);
  EXPECT_EQ(OpenDataset(dds().c_str()), VENDOR_ERR_ARGUMENT) << "the library is shut down";
}

// Rectangles touch a tile on its edge; one metre beyond it they miss it.
TEST_F(DamLib, QueriesTilesOnTheirEdgesInBothModes) {
  open(sample());
  struct Case {
    DAM_RECT rect;
    S32 mode;
    std::vector<U32> tiles;
  };
  // Edges belong to the tiles on both sides, so a point on a shared corner finds four tiles and
  // one metre decides between them. Absolute cases are the relative ones plus the origin: 1004096
  // - 1000000 = 4096. A query on 2000000 touches only the south edge of the lower row, hence tiles
  // 0, 1 and 2.
  const Case cases[] = {
      // Relative to the origin: the point (4096, 4096) is a corner of tiles 0, 1, 3, 4.
      {{4096, 4096, 4096, 4096}, DAM_RECT_RELATIVE_TO_ORIGIN, {0, 1, 3, 4}},
      {{4097, 4097, 4097, 4097}, DAM_RECT_RELATIVE_TO_ORIGIN, {4}},
      {{4095, 4095, 4095, 4095}, DAM_RECT_RELATIVE_TO_ORIGIN, {0}},
      {{-1, -1, -1, -1}, DAM_RECT_RELATIVE_TO_ORIGIN, {}},
      {{0, 0, 0, 0}, DAM_RECT_RELATIVE_TO_ORIGIN, {0}},
      {{12288, 8192, 12288, 8192}, DAM_RECT_RELATIVE_TO_ORIGIN, {5}},
      {{12289, 8192, 12300, 8193}, DAM_RECT_RELATIVE_TO_ORIGIN, {}},
      // The same places given absolute.
      {{1004096, 2004096, 1004096, 2004096}, DAM_RECT_ABSOLUTE, {0, 1, 3, 4}},
      {{1004097, 2004097, 1004097, 2004097}, DAM_RECT_ABSOLUTE, {4}},
      {{999999, 1999999, 999999, 1999999}, DAM_RECT_ABSOLUTE, {}},
      // A rectangle whose west lies east of its east spans the date line
      // and so the whole world but two metres: every tile of its row.
      {{1004097, 2000000, 1004095, 2000000}, DAM_RECT_ABSOLUTE, {0, 1, 2}},
      // Wider than the world.
      {{-30000000, 2000000, 30000000, 2000000}, DAM_RECT_ABSOLUTE, {0, 1, 2}},
      // Refused: unknown mode, not finite.
      {{0, 0, 1, 1}, 2, {}},
      {{0, 0, std::nan(""), 1}, DAM_RECT_RELATIVE_TO_ORIGIN, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(query(c.rect, c.mode), c.tiles) << c.rect.dWest << " " << c.rect.dSouth << " mode " << c.mode;
  }
  // At most the count asked, in table order.
  EXPECT_EQ(query({0, 0, 12288, 8192}, DAM_RECT_RELATIVE_TO_ORIGIN, 4), (std::vector<U32>{0, 1, 2, 3}));
  EXPECT_EQ(query({0, 0, 12288, 8192}, DAM_RECT_RELATIVE_TO_ORIGIN, 0).size(), 0u);
}

// A dataset astride the date line: its tiles east of the line lie west of
// its origin in wrapped absolute metres, and queries find them either side.
TEST_F(DamLib, QueriesTilesAcrossTheDateLine) {
  Dataset d = dam_writer::grid(20030000, 0, 4, 1, 4096);
  d.west = 20030000;
  // The east end is 20030000 + 16384 = 20046384, which wraps to -20030216, so west is greater than
  // east in the header.
  d.east = 20030000 + 4 * 4096 - 40076600;
  // The helper still opens the link file, so this also covers one without any links.
  d.links.clear();
  open(d);
  // Tiles 0 and 1 lie in 20030000 .. 20038192; tile 2 spans the line at
  // 20038300 (= -20038300) up to -20034312; tile 3 lies wholly beyond it.
  EXPECT_EQ(query({20038000, 0, 20038100, 10}, DAM_RECT_ABSOLUTE), (std::vector<U32>{1}));
  // Here -20038300 is 20038300 seen from the other side, 8300 m from the origin. Tile 2 covers
  // 8192 to 12288, so it is found although the query's number is negative.
  EXPECT_EQ(query({-20038300, 0, -20038200, 10}, DAM_RECT_ABSOLUTE), (std::vector<U32>{2}));
  EXPECT_EQ(query({-20032000, 0, -20032000, 10}, DAM_RECT_ABSOLUTE), (std::vector<U32>{3}));
  // From 8000 m to 14600 m east of the origin once the east side is unwrapped, which touches tiles
  // 1, 2 and 3.
  EXPECT_EQ(query({20038000, 0, -20032000, 10}, DAM_RECT_ABSOLUTE), (std::vector<U32>{1, 2, 3}));
  // Tile 3 ends at -20030216.
  EXPECT_EQ(query({-20030215, 0, -20030000, 10}, DAM_RECT_ABSOLUTE), (std::vector<U32>{})) << "one metre past tile 3";
  EXPECT_EQ(query({-20030216, 0, -20030000, 10}, DAM_RECT_ABSOLUTE), (std::vector<U32>{3}));
  // Relative to the origin the same tiles need no wrapping.
  EXPECT_EQ(query({12288, 0, 12288, 0}, DAM_RECT_RELATIVE_TO_ORIGIN), (std::vector<U32>{2, 3}));
}

TEST_F(DamLib, LoadsIntoFreeSlotsUntilTheCacheIsFull) {
  ShutDownDamLib();
  ASSERT_EQ(start(2), VENDOR_OK);
  open(sample());
  EXPECT_EQ(LoadTile(0), VENDOR_OK);
  EXPECT_EQ(LoadTile(1), VENDOR_OK);
  EXPECT_EQ(LoadTile(1), VENDOR_OK) << "loaded already: no new slot";
  // A full cache refuses the tile; it does not push out one that is loaded. The caller has to
  // release a tile to make room.
  EXPECT_EQ(LoadTile(2), VENDOR_ERR_OVERFLOW);
  EXPECT_EQ(dam_lib::loaded_tiles(), 2u);
  ReleaseTile(0);
  ReleaseTile(5);  // not loaded: ignored
  EXPECT_EQ(LoadTile(2), VENDOR_OK);
  std::vector<U8> map(DAM_MAP_BYTES);
  ASSERT_EQ(ReadTexture(2, DAM_TEXTURE_HEIGHT, map.data(), DAM_MAP_BYTES), VENDOR_OK);
  EXPECT_EQ(map, height_of(2)) << "the slot tile 0 left holds tile 2's maps";
  // Filling the slot that tile 0 left must not touch the neighbouring slot, so tile 1's map is
  // read again.
  ASSERT_EQ(ReadTexture(1, DAM_TEXTURE_SHADE, map.data(), DAM_MAP_BYTES), VENDOR_OK);
  EXPECT_EQ(map, shade_of(1));
  // Both slots are taken again here, yet a tile that is not in the dataset is reported as not
  // found, not as a lack of room.
  EXPECT_EQ(LoadTile(6), VENDOR_ERR_NOT_FOUND);
  // Opening a dataset again gives every slot back.
  open(sample());
  EXPECT_EQ(dam_lib::loaded_tiles(), 0u);
}

TEST_F(DamLib, ATileWithoutAMapSaysSo) {
  Dataset d = sample();
  // Each of the two tiles lacks a different map, so both places in the file are tried. A loaded
  // tile without the map gives VENDOR_ERR_NOT_FOUND, which a caller can tell from the
  // VENDOR_ERR_ARGUMENT of a tile that is not loaded.
  d.tiles[1].shade.clear();
  d.tiles[2].height.clear();
  open(d);
  DAM_TEXTURE_INFO info{};
  ASSERT_EQ(LoadTile(1), VENDOR_OK);
  ASSERT_EQ(LoadTile(2), VENDOR_OK);
  EXPECT_EQ(GetTextureInfo(1, DAM_TEXTURE_SHADE, &info), VENDOR_ERR_NOT_FOUND);
  EXPECT_EQ(GetTextureInfo(1, DAM_TEXTURE_HEIGHT, &info), VENDOR_OK);
  EXPECT_EQ(GetTextureInfo(2, DAM_TEXTURE_HEIGHT, &info), VENDOR_ERR_NOT_FOUND);
  std::vector<U8> map(DAM_MAP_BYTES);
  ASSERT_EQ(ReadTexture(2, DAM_TEXTURE_SHADE, map.data(), DAM_MAP_BYTES), VENDOR_OK);
  EXPECT_EQ(map, shade_of(2)) << "the shade map follows the header when the height map is missing";
}

// The memory given: exactly enough for the tables and one slot starts, one
// byte less is refused.
TEST_F(DamLib, StartsOnExactlyTheMemoryItNeeds) {
  ShutDownDamLib();
  // 64 elements are 512 bytes, more than the 176 needed. The limit under test is therefore the
  // size passed to InitDamLib, not the size of the vector.
  std::vector<U64> buffer(64);
  std::vector<U8> cache(kSlot);
  // 96 bytes of tile records and 80 of link records make 176.
  const U32 need = 3 * 32 + 2 * 40;  // three tile records, two link records
  EXPECT_EQ(InitDamLib(buffer.data(), need, 3, 2, cache.data(), kSlot), VENDOR_OK);
  EXPECT_EQ(InitDamLib(buffer.data(), need - 1, 3, 2, cache.data(), kSlot), VENDOR_ERR_OVERFLOW);
  EXPECT_EQ(InitDamLib(buffer.data(), need, 3, 2, cache.data(), kSlot - 1), VENDOR_ERR_OVERFLOW);
  // Null memory or a table of no tiles is a bad argument, while memory that is merely too small is
  // an overflow.
  EXPECT_EQ(InitDamLib(nullptr, need, 3, 2, cache.data(), kSlot), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(InitDamLib(buffer.data(), need, 0, 2, cache.data(), kSlot), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(InitDamLib(buffer.data(), need, 3, 2, nullptr, kSlot), VENDOR_ERR_ARGUMENT);

  // Tables of exactly the dataset's tiles and links open it; one fewer does not.
  Dataset d = dam_writer::grid(0, 0, 3, 1, 4096);
  d.links = {{0, 2, 512, "a"}, {1, 2, 512, "b"}};
  ASSERT_TRUE(dam_writer::write(folder(), "AREA", d));
  ASSERT_EQ(InitDamLib(buffer.data(), need, 3, 2, cache.data(), kSlot), VENDOR_OK);
  EXPECT_EQ(OpenDataset(dds().c_str()), VENDOR_OK);
  EXPECT_EQ(OpenTextureLinkFile(d2t().c_str()), VENDOR_OK);
  // The same memory with a limit of two tiles: three tiles would fit the bytes, but the limit
  // given at the start decides.
  ASSERT_EQ(InitDamLib(buffer.data(), need, 2, 2, cache.data(), kSlot), VENDOR_OK);
  EXPECT_EQ(OpenDataset(dds().c_str()), VENDOR_ERR_OVERFLOW);
  // One link fewer than the file holds. The dataset still opens, and only the link file is
  // refused.
  ASSERT_EQ(InitDamLib(buffer.data(), need, 3, 1, cache.data(), kSlot), VENDOR_OK);
  ASSERT_EQ(OpenDataset(dds().c_str()), VENDOR_OK);
  EXPECT_EQ(OpenTextureLinkFile(d2t().c_str()), VENDOR_ERR_OVERFLOW);
}

TEST_F(DamLib, KeepsTheCameraItIsGiven) {
  // Called twice so that the count shows each call is counted, not just noted.
  BeginNewRefinement();
  BeginNewRefinement();
  SetVerticalExageration(3);
  SetScreenError(10.0);
  SetFieldOfViewParams(160.0, 150.0, 800);
  SetCameraPos(1.5, -2.5, 350.0);
  SetCameraViewDirection(0.0, 0.0, -1.0);
  // This is a copy, so the checks see the values as they were at this moment.
  const dam_lib::CAMERA c = dam_lib::camera();
  EXPECT_EQ(c.u32Refinements, 2u);
  EXPECT_EQ(c.u32VerticalExaggeration, 3u);
  EXPECT_EQ(c.dScreenError, 10.0);
  EXPECT_EQ(c.dFovHorizontal, 160.0);
  EXPECT_EQ(c.dFovVertical, 150.0);
  EXPECT_EQ(c.nScreenWidth, 800);
  EXPECT_EQ(c.dPosX, 1.5);
  EXPECT_EQ(c.dPosY, -2.5);
  EXPECT_EQ(c.dPosZ, 350.0);
  EXPECT_EQ(c.dDirZ, -1.0);
  ShutDownDamLib();
  // After shutdown the setters are ignored and the earlier values are gone: the position reads 0,
  // neither 9 nor 1.5, and the refinement count is back at 0.
  SetCameraPos(9, 9, 9);
  BeginNewRefinement();
  EXPECT_EQ(dam_lib::camera().dPosX, 0.0);
  EXPECT_EQ(dam_lib::camera().u32Refinements, 0u);
}

// Patches one little-endian u32 of a byte string.
void patch32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  // The lowest byte goes first whatever the host's byte order. Negative values are passed as their
  // unsigned bit pattern.
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // ASSERT ends only this helper; the failure is still recorded for the test that called it.
  ASSERT_TRUE(dam_writer::write_file(path, bytes));
}

TEST_F(DamLib, RefusesABrokenDatasetWithOneLogLine) {
  // The spoilers capture nothing, so they fit plain function pointers. Cases marked ok lie exactly
  // on a limit and stand beside one just past it: origin 20038300 and 20038301, a name of 15 and
  // one of 16, which leaves no room for the ending zero in its 16 bytes.
  struct Case {
    const char* what;
    void (*spoil)(std::vector<std::uint8_t>&);
    bool ok;
  };
  // Record 0 starts at 36: west 36, south 40, east 44, north 48, name 52.
  const Case cases[] = {
      {"as written", [](std::vector<std::uint8_t>&) {}, true},
      {"magic", [](std::vector<std::uint8_t>& b) { b[3] = 'X'; }, false},
      {"version", [](std::vector<std::uint8_t>& b) { patch32(b, 4, 2); }, false},
      {"one byte short", [](std::vector<std::uint8_t>& b) { b.pop_back(); }, false},
      {"one byte long", [](std::vector<std::uint8_t>& b) { b.push_back(0); }, false},
      {"tile count above the records", [](std::vector<std::uint8_t>& b) { patch32(b, 32, 7); }, false},
      {"no tiles",
       [](std::vector<std::uint8_t>& b) {
         b.resize(36);
         patch32(b, 32, 0);
       },
       false},
      {"origin x on the bound", [](std::vector<std::uint8_t>& b) { patch32(b, 8, 20038300); }, true},
      {"origin x beyond", [](std::vector<std::uint8_t>& b) { patch32(b, 8, 20038301); }, false},
      {"south on north", [](std::vector<std::uint8_t>& b) { patch32(b, 20, 2008192); }, false},
      {"west on east", [](std::vector<std::uint8_t>& b) { patch32(b, 16, 1012288); }, false},
      {"tile west at 2^22",
       [](std::vector<std::uint8_t>& b) { patch32(b, 36, static_cast<std::uint32_t>(-(1 << 22))); }, true},
      {"tile west beyond 2^22",
       [](std::vector<std::uint8_t>& b) { patch32(b, 36, static_cast<std::uint32_t>(-(1 << 22) - 1)); }, false},
      {"tile west on its east", [](std::vector<std::uint8_t>& b) { patch32(b, 36, 4096); }, false},
      {"tile south above its north", [](std::vector<std::uint8_t>& b) { patch32(b, 40, 4097); }, false},
      {"empty tile name", [](std::vector<std::uint8_t>& b) { std::memset(b.data() + 52, 0, 16); }, false},
      {"tile name of 15", [](std::vector<std::uint8_t>& b) { std::memcpy(b.data() + 52, "ABCDEFGHIJKLMNO", 16); },
       true},
      {"tile name of 16", [](std::vector<std::uint8_t>& b) { std::memcpy(b.data() + 52, "ABCDEFGHIJKLMNOP", 16); },
       false},
      {"folder in a tile name", [](std::vector<std::uint8_t>& b) { std::memcpy(b.data() + 52, "a/b", 3); }, false},
      {"tile name up a folder", [](std::vector<std::uint8_t>& b) { std::memcpy(b.data() + 52, "..", 3); }, false},
      {"bytes after a name's end", [](std::vector<std::uint8_t>& b) { b[67] = 'x'; }, false},
  };
  for (const Case& c : cases) {
    // The bytes are made afresh, so each case carries one break only.
    std::vector<std::uint8_t> bytes = dam_writer::dataset_bytes(sample());
    c.spoil(bytes);
    // write_bytes writes a file and the folder may not exist yet, as this test does not go through
    // the open helper.
    fs::create_directories(folder());
    write_bytes(dds(), bytes);
    // A new capture in each pass counts the lines of this case alone.
    test_support::LogCapture log;
    const ERRORCODE code = OpenDataset(dds().c_str());
    EXPECT_EQ(code, c.ok ? VENDOR_OK : VENDOR_ERR_FORMAT) << c.what;
    EXPECT_EQ(log.count("dataset library:"), c.ok ? 0 : 1) << c.what;
    // Asking for one tile is enough to tell whether a dataset is open. A refused file must leave
    // none open, not even the one an earlier good case opened.
    U32 tile = 0;
    const DAM_RECT all{-30000000, -30000000, 30000000, 30000000};
    EXPECT_EQ(GetTilesInRect(&all, DAM_RECT_ABSOLUTE, &tile, 1), c.ok ? 1 : 0) << c.what;
  }
  EXPECT_EQ(OpenDataset((folder() + "/NONE.DDS").c_str()), VENDOR_ERR_NOT_FOUND);
}

TEST_F(DamLib, RefusesABrokenLinkFileWithOneLogLine) {
  // Links follow a header of 12 bytes and take 40 each, the name filling the last 28. Of those, 27
  // can be letters, as the last byte must be zero. Tile numbers are checked against the open
  // dataset: with six tiles 5 is taken and 6 refused.
  struct Case {
    const char* what;
    void (*spoil)(std::vector<std::uint8_t>&);
    bool ok;
  };
  // Link 0 starts at 12: tile 12, type 16, size 20, name 24.
  const Case cases[] = {
      {"as written", [](std::vector<std::uint8_t>&) {}, true},
      {"magic", [](std::vector<std::uint8_t>& b) { b[0] = 'X'; }, false},
      {"version", [](std::vector<std::uint8_t>& b) { patch32(b, 4, 0); }, false},
      {"count above the records", [](std::vector<std::uint8_t>& b) { patch32(b, 8, 3); }, false},
      {"one byte short", [](std::vector<std::uint8_t>& b) { b.pop_back(); }, false},
      {"last tile", [](std::vector<std::uint8_t>& b) { patch32(b, 12, 5); }, true},
      {"tile beyond the last", [](std::vector<std::uint8_t>& b) { patch32(b, 12, 6); }, false},
      {"type 0", [](std::vector<std::uint8_t>& b) { patch32(b, 16, 0); }, false},
      {"type 3", [](std::vector<std::uint8_t>& b) { patch32(b, 16, 3); }, false},
      {"size 255", [](std::vector<std::uint8_t>& b) { patch32(b, 20, 255); }, false},
      {"size 257", [](std::vector<std::uint8_t>& b) { patch32(b, 20, 257); }, false},
      {"size 511", [](std::vector<std::uint8_t>& b) { patch32(b, 20, 511); }, false},
      {"dot in a photo name", [](std::vector<std::uint8_t>& b) { b[25] = '.'; }, false},
      {"empty photo name", [](std::vector<std::uint8_t>& b) { std::memset(b.data() + 24, 0, 28); }, false},
      {"photo name of 28", [](std::vector<std::uint8_t>& b) { std::memset(b.data() + 24, 'a', 28); }, false},
      {"photo name of 27", [](std::vector<std::uint8_t>& b) { std::memset(b.data() + 24, 'a', 27); }, true},
  };
  // Opened once for all cases, since only the link file changes between them.
  open(sample());
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = dam_writer::links_bytes(sample());
    c.spoil(bytes);
    write_bytes(d2t(), bytes);
    test_support::LogCapture log;
    EXPECT_EQ(OpenTextureLinkFile(d2t().c_str()), c.ok ? VENDOR_OK : VENDOR_ERR_FORMAT) << c.what;
    EXPECT_EQ(log.count("dataset library:"), c.ok ? 0 : 1) << c.what;
    DAM_TEXTURE_LINK link{};
    // The cases that patch a link change link 0, while this asks for the other one. It is missing
    // after a refusal, so one bad record discards the whole file, along with links loaded by an
    // earlier case.
    EXPECT_EQ(GetTextureLink(1, DAM_LINK_SECONDARY, &link), c.ok ? VENDOR_OK : VENDOR_ERR_NOT_FOUND) << c.what;
  }
  // The dataset stays open whatever its link file is.
  double x = 0, y = 0;
  EXPECT_EQ(GetDatasetOrigin(&x, &y), VENDOR_OK);
  CloseDataset();
  EXPECT_EQ(OpenTextureLinkFile(d2t().c_str()), VENDOR_ERR_ARGUMENT) << "no dataset open";
}

TEST_F(DamLib, RefusesABrokenTileWithOneLogLineAndKeepsItsSlot) {
  // The tile file starts with a 12-byte header: magic, version at 4 and at 8 the bits of the maps
  // that follow. 1 names one map, so the second one is too much; 7 sets a bit beyond the two known
  // maps; 0 names none.
  struct Case {
    const char* what;
    void (*spoil)(std::vector<std::uint8_t>&);
    ERRORCODE code;
  };
  const Case cases[] = {
      {"as written", [](std::vector<std::uint8_t>&) {}, VENDOR_OK},
      {"magic", [](std::vector<std::uint8_t>& b) { b[2] = 'X'; }, VENDOR_ERR_FORMAT},
      {"version", [](std::vector<std::uint8_t>& b) { patch32(b, 4, 2); }, VENDOR_ERR_FORMAT},
      {"no maps", [](std::vector<std::uint8_t>& b) { patch32(b, 8, 0); }, VENDOR_ERR_FORMAT},
      {"an unknown map", [](std::vector<std::uint8_t>& b) { patch32(b, 8, 7); }, VENDOR_ERR_FORMAT},
      {"one map said, two given", [](std::vector<std::uint8_t>& b) { patch32(b, 8, 1); }, VENDOR_ERR_FORMAT},
      {"one byte short", [](std::vector<std::uint8_t>& b) { b.pop_back(); }, VENDOR_ERR_FORMAT},
      {"header only", [](std::vector<std::uint8_t>& b) { b.resize(12); }, VENDOR_ERR_FORMAT},
  };
  open(sample());
  // The copy outlives the temporary dataset it is taken from. Its file name leads to the tile file
  // that open wrote, which each case then overwrites.
  const dam_writer::Tile tile = sample().tiles[3];
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = dam_writer::tile_bytes(tile);
    c.spoil(bytes);
    write_bytes(folder() + "/3D/" + tile.file, bytes);
    test_support::LogCapture log;
    EXPECT_EQ(LoadTile(3), c.code) << c.what;
    EXPECT_EQ(log.count("dataset library:"), c.code == VENDOR_OK ? 0 : 1) << c.what;
    // A refused tile must not hold a slot, or repeated failures would fill the cache.
    EXPECT_EQ(dam_lib::loaded_tiles(), c.code == VENDOR_OK ? 1u : 0u) << c.what;
    // Without this the tile from the good case would stay loaded, and the next case would not
    // start from an empty cache. After a refused load it does nothing.
    ReleaseTile(3);
  }
  // A tile that the dataset lists but whose file is gone is reported as not found, unlike a broken
  // file, and takes no slot either.
  fs::remove(folder() + "/3D/" + tile.file);
  EXPECT_EQ(LoadTile(3), VENDOR_ERR_NOT_FOUND);
  EXPECT_EQ(dam_lib::loaded_tiles(), 0u);
}

}  // namespace
