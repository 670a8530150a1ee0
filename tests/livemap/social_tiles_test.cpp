// Shared-tile files: the tile range of a box and its edges, tile corners
// (against PROJ's spherical Mercator), tiles enciphered by "openssl enc" read
// back point for point, depth and shoreline points, versions and empty files,
// a full load buffer, the point count across chunks, and the quadkey lookup.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "social_env.h"
#include "support/social_tile_writer.h"

namespace {

using namespace social_test;
using test_support::SocialTileRecord;
using test_support::SocialTileDesc;

constexpr S32 kSize = 4096;

// With the default count the tiles below are read back with all their records. Passing a count
// makes the tile announce a number that differs from the records it really holds.
SocialTileDesc tile_desc(float scale, std::vector<SocialTileRecord> records, S32 version = 20, long count = -1) {
  SocialTileDesc desc;
  desc.scale = scale;
  desc.records = std::move(records);
  desc.version = version;
  desc.count = count;
  return desc;
}

class SocialTiles : public SocialTest {
 protected:
  // The key has to be set up before the first tile is read, because the payloads are enciphered.
  // Doing it here covers every test of the fixture.
  void SetUp() override {
    SocialTest::SetUp();
    U_SOCIALDATAMNG_vSetupTileKey();
  }
  // The tile file (x, y) of the shared-tile folder.
  std::string tile_path(int x, int y) const {
    char name[32];
    // Column first, then row, each as four upper-case hex digits: tile (16384, 16383) is
    // 40003FFF.mws.
    std::snprintf(name, sizeof name, "/%04X%04X.mws", static_cast<unsigned>(x), static_cast<unsigned>(y));
    return base() + name;
  }
  void put_tile(int x, int y, const SocialTileDesc& desc) {
    const std::vector<unsigned char> bytes = test_support::social_tile_bytes(desc);
    fs::create_directories(base());
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // is complete before a test lets the loader open it.
    std::ofstream(tile_path(x, y), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A load box covering tile (x, y) whole and a little more, enumerated.
  S32 enumerate_tile(int x, int y) {
    double north = 0, west = 0, south = 0, east = 0;
    // Rows count southwards, so the corner (x, y) is the north-west one and (x + 1, y + 1) gives
    // south and east. Widening by 1e-9 degrees pushes the box over all four edges, which brings in
    // the neighbours: 3 x 3 = 9 tiles.
    U_SOCIALDATAMNG_XY2LatLong(&north, &west, 15, x, y);
    U_SOCIALDATAMNG_XY2LatLong(&south, &east, 15, x + 1, y + 1);
    return U_SOCIALDATAMNG_s32EnumerateTiles(south - 1e-9, north + 1e-9, west - 1e-9, east + 1e-9);
  }
  // Reads the tiles around tile (x, y) as the loader does (only (x, y) has a
  // file); returns the number of points taken.
  S32 read_tile(int x, int y, BOOLEAN bGetSL, S32 size = kSize) {
    const S32 tiles = enumerate_tile(x, y);
    EXPECT_EQ(tiles, 9);
    // Points are appended at index_, which the loader advances. The difference from the start
    // gives the number taken, even when a test begins with a partly filled buffer.
    const S32 before = index_;
    // Each call handles one tile and returns TRUE while more remain. The call for the last tile
    // returns FALSE after adding its points, so nothing is lost when the loop ends; missing
    // neighbour files simply add nothing.
    while (U_SOCIALDATAMNG_bLoadNextTileFile(lat_, lon_, dpt_, bt_, &index_, size, bGetSL) != FALSE) {
    }
    EXPECT_EQ(SocialDataMng.s32NextTile, tiles);
    EXPECT_EQ(SocialDataMng.fpLoadTileFile, nullptr);
    return index_ - before;
  }

  // Four parallel arrays, one slot per point, with index_ as the next free slot. The test
  // framework builds a new fixture for each test, so index_ starts at 0 every time.
  double lat_[kSize] = {};
  double lon_[kSize] = {};
  float dpt_[kSize] = {};
  float bt_[kSize] = {};
  S32 index_ = 0;
};

TEST_F(SocialTiles, RangeOfABoxAndItsEdges) {
  const struct {
    const char* name;
    double latMin, latMax, longMin, longMax;
    S32 columns, rows;
  } cases[] = {
      {"one point inside a tile", 0.002, 0.002, 0.002, 0.002, 1, 1},
      {"east side on a tile edge", 0.002, 0.002, -0.005, 0.0, 2, 1},
      {"west side on a tile edge", 0.002, 0.002, 0.0, 0.005, 1, 1},
      {"south side on a tile edge", 0.0, 0.005, 0.002, 0.002, 1, 2},
      {"north side on a tile edge", -0.005, 0.0, 0.002, 0.002, 1, 1},
      {"inverted box", 0.002, 0.002, 0.005, -0.005, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const S32 n = U_SOCIALDATAMNG_s32EnumerateTiles(c.latMin, c.latMax, c.longMin, c.longMax);
    EXPECT_EQ(SocialDataMng.s32SplitX, c.columns);
    EXPECT_EQ(SocialDataMng.s32SplitY, c.rows);
    EXPECT_EQ(n, c.columns * c.rows);
    EXPECT_EQ(SocialDataMng.s32TilesThisArea, n);
    // Enumerating also restarts the reading at the first tile and stores the box, because points
    // are later kept or dropped against these stored bounds.
    EXPECT_EQ(SocialDataMng.s32NextTile, 0);
    EXPECT_EQ(SocialDataMng.dLoadLatMin, c.latMin);
    EXPECT_EQ(SocialDataMng.dLoadLongMax, c.longMax);
  }
  U_SOCIALDATAMNG_s32EnumerateTiles(0.002, 0.002, 0.002, 0.002);
  // Longitude 0.002 lies just east of column edge 16384, and latitude 0.002 just north of the
  // equator, which is the top edge of row 16384; hence row 16383. The logged ranges end one past
  // the last tile.
  EXPECT_EQ(SocialDataMng.s32TileX_UL, 16384);
  EXPECT_EQ(SocialDataMng.s32TileY_UL, 16383);
  EXPECT_TRUE(log_.contains("num social tiles: 1, x=16384-16385, y=16383-16384"));
  // At the poles the range stays a finite count of tiles outside the tiling.
  EXPECT_GE(U_SOCIALDATAMNG_s32EnumerateTiles(89.0, 90.0, 0.0, 0.001), 1);
  // Row 0 begins at about 85.05 degrees north, so a box at 89 to 90 degrees lies above it and its
  // rows are negative.
  EXPECT_LT(SocialDataMng.s32TileY_UL, 0);
}

TEST_F(SocialTiles, TileCorners) {
  double lat = 0, lon = 0;
  U_SOCIALDATAMNG_XY2LatLong(&lat, &lon, 15, 0, 0);
  // Longitudes are compared exactly: x / 32768 is a division by a power of two and has no rounding
  // here. Latitudes pass through transcendental functions and need a tolerance.
  EXPECT_EQ(lon, -180.0);
  EXPECT_NEAR(lat, 85.0511287798066, 1e-12);
  U_SOCIALDATAMNG_XY2LatLong(&lat, &lon, 15, 1, 1);
  EXPECT_EQ(lon, -179.989013671875);
  U_SOCIALDATAMNG_XY2LatLong(&lat, &lon, 15, 16384, 16384);
  EXPECT_EQ(lon, 0.0);
  EXPECT_NEAR(lat, 0.0, 1e-12);
}

// PROJ's inverse spherical Mercator (radius 6378137 m) of the tile corners'
// metres gives the same degrees.
TEST_F(SocialTiles, CornersAgreeWithProj) {
  // Half the width of the projected world in metres. Both axes run from -half to +half, so tile
  // (0, 0) has its corner at (-half, +half).
  const double half = M_PI * 6378137.0;
  const struct {
    int zoom, x, y;
  } tiles[] = {{15, 0, 0}, {15, 17294, 11802}, {15, 32767, 32767}, {15, 5000, 20000}, {12, 2161, 1475}, {13, 0, 8191}};
  std::string input;
  for (const auto& t : tiles) {
    const double n = std::ldexp(1.0, t.zoom);
    char line[128];
    // The row term is turned round because rows count southwards while the projected y grows
    // northwards. Six decimals of a metre are about 1e-11 degrees, far finer than the 1e-9 asked
    // for below.
    std::snprintf(line, sizeof line, "%.6f %.6f\n", (2.0 * t.x / n - 1.0) * half, (1.0 - 2.0 * t.y / n) * half);
    input += line;
  }
  const std::string in = root_.path() + "/corners.txt";
  write_text(in, input);
  std::string output;
  ASSERT_EQ(test_support::command_output("invproj -f %.12f +proj=merc +R=6378137 " + in + " 2>&1", &output), 0)
      << output;
  std::istringstream lines(output);
  for (const auto& t : tiles) {
    SCOPED_TRACE(testing::Message() << t.zoom << "/" << t.x << "/" << t.y);
    double projLon = 0, projLat = 0;
    // invproj prints longitude before latitude, the reverse of the argument order of
    // U_SOCIALDATAMNG_XY2LatLong.
    ASSERT_TRUE(lines >> projLon >> projLat);
    double lat = 0, lon = 0;
    U_SOCIALDATAMNG_XY2LatLong(&lat, &lon, t.zoom, t.x, t.y);
    EXPECT_NEAR(lat, projLat, 1e-9);
    EXPECT_NEAR(lon, projLon, 1e-9);
  }
}

// A tile written by the tool (enciphered by "openssl enc") is read back point
// for point, across three chunks.
TEST_F(SocialTiles, OpensslTileReadsBackPointForPoint) {
  const int x = 17294, y = 11802;
  std::string records;
  for (int i = 0; i < 450; ++i) {
    // The multipliers spread the points over the whole tile, and the code 1 + i numbers them, so a
    // swapped, skipped or repeated record shows up. Record 1, for example, is u = 977, v = 4106, c
    // = 2. The checking loop repeats the same formulas.
    const int u = (i * 977) % 65536, v = (i * 4099 + 7) % 65536, c = 1 + i;
    records += (i ? "," : "") + std::string("[") + std::to_string(u) + "," + std::to_string(v) + "," +
               std::to_string(c) + "]";
  }
  writer("tile", "{\"header\": 77, \"scale\": 0.25, \"records\": [" + records + "]}", tile_path(x, y));
  ASSERT_EQ(read_tile(x, y, FALSE), 450);
  // The expected corners come from the test support helper and not from the conversion function
  // that the loader's own unit provides.
  const auto [north, west] = test_support::social_tile_corner(x, y);
  const auto [south, east] = test_support::social_tile_corner(x + 1, y + 1);
  for (int i = 0; i < 450; ++i) {
    SCOPED_TRACE(i);
    const int u = (i * 977) % 65536, v = (i * 4099 + 7) % 65536;
    // u runs from the south edge (0) to the north edge (65535), v from west to east. The divisor
    // is 65535, so the highest value lands on the far edge itself.
    EXPECT_NEAR(lat_[i], south + (north - south) * u / 65535.0, 1e-9);
    EXPECT_NEAR(lon_[i], west + (east - west) * v / 65535.0, 1e-9);
    // Exact comparison works because a scale of 0.25 times a small whole number has no rounding in
    // a float.
    EXPECT_EQ(dpt_[i], 0.25F * static_cast<float>(1 + i));
    EXPECT_EQ(bt_[i], -1.0F);
  }
  EXPECT_TRUE(log_.contains("...read header( 77)"));
  EXPECT_TRUE(log_.contains("...read sub header( 77, 450) +scale (0.250000)"));
  EXPECT_TRUE(log_.contains("...read payload, 450 / 0, 3"));
}

TEST_F(SocialTiles, CornersOfTheRecordFractions) {
  const int x = 100, y = 200;
  put_tile(x, y, tile_desc(1.0F, {{0, 0, 5}, {65535, 65535, 6}}));
  ASSERT_EQ(read_tile(x, y, FALSE), 2);
  double north = 0, west = 0, south = 0, east = 0;
  U_SOCIALDATAMNG_XY2LatLong(&north, &west, 15, x, y);
  U_SOCIALDATAMNG_XY2LatLong(&south, &east, 15, x + 1, y + 1);
  // A fraction of 0 adds nothing to the corner, so south and west must match exactly. The fraction
  // 65535 / 65535 is reached by adding the tile's extent, which may round in the last digits.
  EXPECT_EQ(lat_[0], south);
  EXPECT_EQ(lon_[0], west);
  EXPECT_NEAR(lat_[1], north, 1e-12);
  EXPECT_NEAR(lon_[1], east, 1e-12);
}

TEST_F(SocialTiles, DepthAndShorelinePointsAsATable) {
  const struct {
    float scale;
    S16 code;
    bool depth, shoreline;
  } cases[] = {{0.5F, 1, true, false}, {0.5F, 0, false, true}, {0.5F, -2, false, false},
               {0.5F, -1, false, true}, {0.1F, 1, true, false}, {0.05F, 2, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " * " << c.code);
    put_tile(3, 4, tile_desc(c.scale, {{100, 100, c.code}}));
    index_ = 0;
    SocialDataMng.nSLcnt = 0;
    EXPECT_EQ(read_tile(3, 4, FALSE), c.depth ? 1 : 0);
    // The shoreline counter must not move in a depth pass, not even when the tile holds a
    // shoreline point that is being skipped.
    EXPECT_EQ(SocialDataMng.nSLcnt, 0);
    if (c.depth) {
      EXPECT_EQ(dpt_[0], c.scale * static_cast<float>(c.code));
    }
    index_ = 0;
    EXPECT_EQ(read_tile(3, 4, TRUE), c.shoreline ? 1 : 0);
    EXPECT_EQ(SocialDataMng.nSLcnt, c.shoreline ? 1 : 0);
    if (c.shoreline) {
      EXPECT_EQ(dpt_[0], c.scale * static_cast<float>(c.code));
    }
  }
}

TEST_F(SocialTiles, PointsOutsideTheLoadBoxAreLeft) {
  // The points lie on the diagonal from south-west to north-east. 32767 / 65535 is just under one
  // half and 32768 / 65535 just over it, so the second and third fall on either side of the box's
  // north-east corner.
  put_tile(3, 4, tile_desc(1.0F, {{0, 0, 5}, {32767, 32767, 6}, {32768, 32768, 7}, {65535, 65535, 8}}));
  double north = 0, west = 0, south = 0, east = 0;
  U_SOCIALDATAMNG_XY2LatLong(&north, &west, 15, 3, 4);
  U_SOCIALDATAMNG_XY2LatLong(&south, &east, 15, 4, 5);
  // The box's south-west corner is the tile's: the corner point is inside
  // (bounds inclusive); the box ends just short of the tile's middle.
  U_SOCIALDATAMNG_s32EnumerateTiles(south, (south + north) / 2, west, (west + east) / 2);
  while (U_SOCIALDATAMNG_bLoadNextTileFile(lat_, lon_, dpt_, bt_, &index_, kSize, FALSE) != FALSE) {
  }
  ASSERT_EQ(index_, 2);
  EXPECT_EQ(dpt_[0], 5.0F);
  EXPECT_EQ(dpt_[1], 6.0F);
}

TEST_F(SocialTiles, VersionsMissingAndEmptyFilesAddNothing) {
  // The box is 0.011 degrees wide, just over one tile, and crosses one column edge, which gives
  // two tiles in one row. The first gets a file of version 21, the second a file of zero bytes.
  U_SOCIALDATAMNG_s32EnumerateTiles(0.002, 0.005, 0.002, 0.013);
  ASSERT_EQ(SocialDataMng.s32TilesThisArea, 2);
  const int x = SocialDataMng.s32TileX_UL, y = SocialDataMng.s32TileY_UL;
  put_tile(x, y, tile_desc(1.0F, {{5, 5, 5}}, 21));
  std::ofstream(tile_path(x + 1, y)).close();
  // TRUE says only that another tile follows. The rejected version is no error to the caller; it
  // shows in the unchanged index_ and in the log, where the "version 20 ok" line is missing.
  EXPECT_EQ(U_SOCIALDATAMNG_bLoadNextTileFile(lat_, lon_, dpt_, bt_, &index_, kSize, FALSE), TRUE);
  EXPECT_EQ(index_, 0);
  EXPECT_TRUE(log_.contains("...read version"));
  EXPECT_FALSE(log_.contains("...version 20 ok"));
  // FALSE here means that this was the last tile, not that the empty file failed.
  EXPECT_EQ(U_SOCIALDATAMNG_bLoadNextTileFile(lat_, lon_, dpt_, bt_, &index_, kSize, FALSE), FALSE);
  EXPECT_EQ(index_, 0);
  EXPECT_TRUE(log_.contains("file opened, got no data"));
  // The enumeration is over: nothing more is read.
  EXPECT_EQ(U_SOCIALDATAMNG_bLoadNextTileFile(lat_, lon_, dpt_, bt_, &index_, kSize, FALSE), FALSE);
  EXPECT_EQ(SocialDataMng.s32NextTile, 2);
  // A missing file.
  fs::remove_all(base());
  fs::create_directories(base());
  U_SOCIALDATAMNG_s32EnumerateTiles(0.002, 0.002, 0.002, 0.002);
  EXPECT_EQ(U_SOCIALDATAMNG_bLoadNextTileFile(lat_, lon_, dpt_, bt_, &index_, kSize, TRUE), FALSE);
  EXPECT_TRUE(log_.contains("SL cLoadTilePath /mnt/mmc0/mwsocial/40003FFF.mws, 16384, 16383"));
  EXPECT_TRUE(log_.contains("file does not exist"));
}

TEST_F(SocialTiles, AFullBufferTakesWhatFitsThenTellsEachChunk) {
  SocialTileDesc desc = tile_desc(1.0F, {});
  // The codes 1 to 300 double as record numbers, so the depth stored shows which record was taken.
  for (int i = 0; i < 300; ++i) desc.records.push_back({100, 100, static_cast<S16>(i + 1)});
  put_tile(7, 8, desc);
  // The size passed to the loader is the end of the buffer, not the room left: from index 10 with
  // size 11 exactly one point fits.
  index_ = 10;
  // One place free: one point, then the message at the next record of the chunk.
  EXPECT_EQ(read_tile(7, 8, FALSE, 11), 1);
  EXPECT_EQ(index_, 11);
  EXPECT_EQ(dpt_[10], 1.0F);
  // The message appears once per chunk and not once for each of the 299 records that do not fit,
  // so a full buffer does not flood the log.
  EXPECT_EQ(log_.count("loading social data, buffer ran out of space, addindex = 11"), 2);  // both chunks
  // Full already: nothing.
  EXPECT_EQ(read_tile(7, 8, FALSE, 11), 0);
  EXPECT_EQ(index_, 11);
}

TEST_F(SocialTiles, CountBelowTheRecordsTakesThatManyAcrossChunks) {
  SocialTileDesc desc = tile_desc(1.0F, {}, 20, 300);
  for (int i = 0; i < 500; ++i) desc.records.push_back({100, 100, static_cast<S16>(i + 1)});
  put_tile(7, 8, desc);
  ASSERT_EQ(read_tile(7, 8, FALSE), 300);
  // Comparing every depth catches a record lost or read twice where one chunk ends and the next
  // begins.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(dpt_[i], static_cast<float>(i + 1)) << i;
  EXPECT_TRUE(log_.contains("...read payload, 300 / 0, 3"));
  // More announced than present: reading ends with the file.
  desc.count = 1000;
  put_tile(7, 8, desc);
  index_ = 0;
  ASSERT_EQ(read_tile(7, 8, FALSE), 500);
  // The second number is what was announced but not found: 1000 - 500 = 500. In the case above,
  // 300 announced records were all there and it is 0.
  EXPECT_TRUE(log_.contains("...read payload, 500 / 500, 3"));
}

TEST_F(SocialTiles, ShortAndCutPayloads) {
  // The payload cut inside its head, and inside a block: no record is read
  // beyond the bytes there.
  std::vector<unsigned char> whole = test_support::social_tile_bytes(tile_desc(1.0F, {{1, 1, 3}}));
  // The bytes go straight to the reader without a file, so keep is the only limit it has. The full
  // size comes last as a control: it yields the record, so the zeros before it are due to the cut.
  for (size_t keep : {size_t{0}, size_t{8}, size_t{8 + 16}, size_t{8 + 30}, whole.size()}) {
    SCOPED_TRACE(keep);
    index_ = 0;
    enumerate_tile(0, 16383);
    const S32 n = U_SOCIALDATAMNG_s32ReadTileBytes(whole.data(), keep, 0, 16383, lat_, lon_, dpt_, bt_, &index_,
                                                   kSize, FALSE);
    EXPECT_EQ(n, keep == whole.size() ? 1 : 0);
    EXPECT_EQ(index_, n);
  }
}

TEST_F(SocialTiles, HasSocialDataWhenTheFolderOpens) {
  EXPECT_EQ(U_SOCIALDATAMNG_bHasMWSocialData(), FALSE);
  EXPECT_TRUE(log_.contains("no social data"));
  fs::create_directories(base());
  // An empty folder is enough here. This check looks at the folder alone, unlike
  // U_SOCIALDATAMNG_bHasSocialData, which depends on the scanned inventory.
  EXPECT_EQ(U_SOCIALDATAMNG_bHasMWSocialData(), TRUE);
  EXPECT_TRUE(log_.contains("has social data"));
}

TEST_F(SocialTiles, QuadkeyLookupAtEachZoom) {
  const U32 keys[] = {U_SOCIALDATAMNG_u32QuadKey(0x1234, 0x5678), U_SOCIALDATAMNG_u32QuadKey(0x1240, 0x5678),
                      U_SOCIALDATAMNG_u32QuadKey(0x7FFF, 0x7FFF)};
  std::vector<U32> sorted(std::begin(keys), std::end(keys));
  // The keys are placed by hand in ascending order, as a scan would leave them, and the entry
  // count is set to match.
  std::sort(sorted.begin(), sorted.end());
  std::copy(sorted.begin(), sorted.end(), SocialDataMng.u32InventoryQK);
  SocialDataMng.u32InventoryEntries = 3;
  // The shift is the number of zoom levels above 15. With shift 3, column 0x1234 falls into 0x246
  // and 0x1240 into 0x248, so 0x247 between them is absent. Shift 15 leaves a single tile (0, 0)
  // for the whole world, and (1, 1) lies outside it.
  const struct {
    U32 kx, ky, shift;
    bool present;
  } cases[] = {
      {0x1234, 0x5678, 0, true},       {0x1235, 0x5678, 0, false},      {0x1234, 0x5679, 0, false},
      {0x1234 >> 3, 0x5678 >> 3, 3, true}, {(0x1234 >> 3) + 1, 0x5678 >> 3, 3, false},
      {0x1240 >> 3, 0x5678 >> 3, 3, true}, {0x7FFF >> 1, 0x7FFF >> 1, 1, true},
      {0, 0, 1, false},                {0, 0, 15, true},                {1, 1, 15, false},
      {5, 5, 32, true},  // a shift of 32 or more matches every entry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kx << "," << c.ky << " >> " << c.shift);
    EXPECT_EQ(U_SOCIALDATAMNG_bInventoryLookUpQK(c.kx, c.ky, c.shift), c.present ? TRUE : FALSE);
  }
  // Zoom 12: any one of the 64 zoom-15 tiles inside makes the tile present.
  for (U32 dx = 0; dx < 8; ++dx) {
    for (U32 dy = 0; dy < 8; ++dy) {
      // 0x1000 >> 3 is 0x200 and 0x2000 >> 3 is 0x400, and adding up to 7 changes neither. The
      // neighbour 0x201 starts at column 0x1008 and must stay absent.
      SocialDataMng.u32InventoryQK[0] = U_SOCIALDATAMNG_u32QuadKey(0x1000 + dx, 0x2000 + dy);
      SocialDataMng.u32InventoryEntries = 1;
      EXPECT_EQ(U_SOCIALDATAMNG_bInventoryLookUpQK(0x200, 0x400, 3), TRUE) << dx << "," << dy;
      EXPECT_EQ(U_SOCIALDATAMNG_bInventoryLookUpQK(0x201, 0x400, 3), FALSE) << dx << "," << dy;
    }
  }
  // The old keys are still in the array, but with a count of 0 not even the tile covering the
  // whole world is present.
  SocialDataMng.u32InventoryEntries = 0;
  EXPECT_EQ(U_SOCIALDATAMNG_bInventoryLookUpQK(0, 0, 15), FALSE);
}

}  // namespace
