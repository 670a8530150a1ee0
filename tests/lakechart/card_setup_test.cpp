// The lake-chart card set-up: "setup.bin" and its tails, the grid
// definitions with their flag words and probe files, the refusals of counts
// the tables cannot hold, "QVParm.txt" keys, the symbol lists and the card
// name; then the builder's card read whole.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lakecard_env.h"
#include "lakecard_tiles_env.h"
#include "support/temp_root.h"

namespace {

using lakecard_test::put32;
using lakecard_test::write_bytes;
using lakecard_tiles_test::CardGlobals;

// Low byte first, and negative values go out in two's complement: -5 becomes FB FF, and 4090
// becomes FA 0F.
void put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Builds the 24-byte head: zone at byte 0, a second word at 4, the prefix letters at 8 and 9, the
// last sub-file letter at 10, a zero, then the name at 12 to 23. Twelve characters are read from
// name12 whatever they are, so a shorter name must be padded with NULs in the literal.
std::vector<std::uint8_t> setup_head(int zone, char maxLetter, const char* name12) {
  std::vector<std::uint8_t> b;
  put32(b, zone);
  put32(b, 7);
  b.push_back('m');
  b.push_back('n');
  b.push_back(static_cast<std::uint8_t>(maxLetter));
  b.push_back(0);
  for (int i = 0; i < 12; ++i) b.push_back(static_cast<std::uint8_t>(name12[i]));
  return b;
}

GRIDDEF grid(int id) { return GRIDDEF{id, 1000, 2000, 3000, 4000, 500, 500, 4, 4, 2.0}; }

// The layout is a four-byte count, 44 bytes for each grid (nine words and a double) and two flag
// words, so two grids make 4 + 88 + 8 = 100 bytes. The truncation test below counts on these
// sizes.
std::vector<std::uint8_t> grddef(const std::vector<GRIDDEF>& grids, std::int64_t w1, std::int64_t w2) {
  std::vector<std::uint8_t> b;
  put32(b, static_cast<std::int64_t>(grids.size()));
  for (const GRIDDEF& g : grids) {
    for (std::int32_t v : {g.GridID, g.GridMinX, g.GridMinY, g.GridMaxX, g.GridMaxY, g.GridWidth, g.GridHeight,
                           g.nGridCol, g.nGridRow}) {
      put32(b, v);
    }
    // The double goes out as its bit pattern, low byte first whatever the host's byte order, so
    // infinities and NaNs reach the file unchanged.
    const auto bits = std::bit_cast<std::uint64_t>(g.MetersPerPixel);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  put32(b, w1);
  put32(b, w2);
  return b;
}

// A card folder of the test's own: set-up bytes, grids and probe files as given.
class CardSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.installed());
    folder_ = dir_.path() + "/ScMaster/";
    ASSERT_EQ(std::system(("mkdir -p '" + folder_ + "'").c_str()), 0);
    inst_ = lakecard_tiles_test::make_instance(folder_, 0);
    ASSERT_NE(inst_, nullptr);
  }
  // GoogleTest calls this even when an ASSERT in SetUp has failed, so inst_ may still be null
  // here.
  void TearDown() override { lakecard_tiles_test::drop_instance(inst_); }

  void file(const std::string& name, const std::vector<std::uint8_t>& bytes) { write_bytes(folder_ + name, bytes); }
  void text(const std::string& name, const std::string& t) {
    file(name, std::vector<std::uint8_t>(t.begin(), t.end()));
  }
  // A usable card: zone 15, grids 20 and 21 with both probe files.
  void usable(std::vector<std::uint8_t> setup = setup_head(15, 'D', "LAKE\0\0\0\0\0\0\0\0")) {
    file("setup.bin", setup);
    file("mngrddef.bin", grddef({grid(20), grid(21)}, 0, 0));
    file("mn20A.bin", {1});
    file("mn21A.bin", {1});
  }
  // Gives the zone of "setup.bin" on success and 0 on failure, which is why the tests compare with
  // 15. With a name buffer given, the card name is copied there too.
  int init(char* name = nullptr) { return SCFToQVInit(inst_, name); }

  // Declared first, so it is constructed before the other members and destroyed after them. The
  // image tile test below repeats the size of 4 MiB as its limit.
  lakechart_test::InstalledHeap heap_{4u << 20};
  lakechart_test::FileLayerState files_;
  CardGlobals globals_;
  test_support::TempRoot dir_{test_support::kFolderOnly};
  std::string folder_;
  ClInstance* inst_ = nullptr;
};

TEST_F(CardSetup, SetupTailChoosesTheHemisphere) {
  const struct {
    std::vector<std::uint8_t> tail;
    int hemisphere;
  } cases[] = {
      {{}, 1},                            // 24 bytes: northern
      {{9}, 1},                           // 25: one ignored byte
      {{0, 0, 0, 0}, 0},                  // 28 with tail 0: southern
      {{1, 0, 0, 0}, 1},                  // 28 with tail 1
      {{0xFF, 0, 0, 0, 0}, 0},            // 29: byte 25 skipped, bytes 26-29 the word
      {{0, 1, 0, 0, 0}, 1},
      {{0, 0, 0, 0, 0, 7, 7}, 0},         // longer: the same place
      {{5, 5, 5}, 1},                     // 27: no tail
  };
  // The tails tell the possible readings apart. FF 0 0 0 0 would give 1 if the word were read from
  // the first tail byte, and 0 0 0 0 0 7 7 would give 1 if it were taken from the end of the file;
  // both must give 0.
  for (const auto& c : cases) {
    auto setup = setup_head(15, 'D', "LAKE\0\0\0\0\0\0\0\0");
    setup.insert(setup.end(), c.tail.begin(), c.tail.end());
    usable(setup);
    // 99 is neither answer, so a set-up that does not write the hemisphere cannot pass on the
    // value the case before it left.
    s_lUTMZoneHemisphere = 99;
    EXPECT_EQ(init(), 15) << c.tail.size();
    EXPECT_EQ(ScfQv_lGetUtmZoneHemisphere(), c.hemisphere) << "setup.bin of " << 24 + c.tail.size() << " bytes";
  }
}

TEST_F(CardSetup, ZoneZeroShortSetupOrNoGridsFail) {
  // The zone is also the return value, so a card of zone 0 cannot be told from a failed set-up.
  usable(setup_head(0, 'D', "LAKE\0\0\0\0\0\0\0\0"));
  EXPECT_EQ(init(), 0);
  usable();
  // One byte short of the head. Filled with ones, it would give a zone other than 0, so only the
  // length can make this fail.
  file("setup.bin", std::vector<std::uint8_t>(23, 1));
  EXPECT_EQ(init(), 0);
  usable();
  std::remove((folder_ + "mngrddef.bin").c_str());
  EXPECT_EQ(init(), 0);
  std::remove((folder_ + "setup.bin").c_str());
  EXPECT_EQ(init(), 0);
  // With the files back in place the same instance sets up again: the failures above leave nothing
  // behind that blocks it.
  usable();
  EXPECT_EQ(init(), 15);
  EXPECT_EQ(NumGrids, 2);
  EXPECT_STREQ(MapPrefix, "mn");
  EXPECT_EQ(ImageLibraryIndex, folder_ + "mn");
}

// Each word is recognised by its exact value and not by its place. The fifth case has both words
// off by one, and neither flag is set.
TEST_F(CardSetup, FlagWordsInEitherOrderSetBothFlags) {
  const struct {
    std::int64_t w1, w2;
    int ftc, metric;
  } cases[] = {
      {2138301635, 9182012, 1, 1}, {9182012, 2138301635, 1, 1}, {9182012, 0, 1, 0},
      {0, 2138301635, 0, 1},       {9182011, 2138301636, 0, 0}, {1, 2, 0, 0},
  };
  for (const auto& c : cases) {
    usable();
    file("mngrddef.bin", grddef({grid(20), grid(21)}, c.w1, c.w2));
    // Starting from 5 shows that set-up also writes the 0 of a flag whose word is absent, and does
    // not only raise flags.
    isFTCChip = 5;
    isMetricEncoded = 5;
    ASSERT_EQ(init(), 15);
    EXPECT_EQ(isFTCChip, c.ftc) << c.w1 << " " << c.w2;
    EXPECT_EQ(isMetricEncoded, c.metric) << c.w1 << " " << c.w2;
  }
}

TEST_F(CardSetup, AMissingProbeMakesLaterExistingGridsValid) {
  file("setup.bin", setup_head(15, 'D', "LAKE\0\0\0\0\0\0\0\0"));
  file("mngrddef.bin", grddef({grid(20), grid(21), grid(22), grid(23)}, 0, 0));
  file("mn21A.bin", {1});
  file("mn23A.bin", {1});
  // Each entry starts as the opposite of what is expected, so all four must be written: grids 20
  // and 22 have no probe and fall from 7 to 0, 21 and 23 have one and rise from 0 to 1.
  const int before[] = {7, 0, 7, 0};
  std::memcpy(GridDefsValid, before, sizeof before);
  ASSERT_EQ(init(), 15);
  EXPECT_EQ(GridDefsValid[0], 0);
  EXPECT_EQ(GridDefsValid[1], 1);
  EXPECT_EQ(GridDefsValid[2], 0);
  EXPECT_EQ(GridDefsValid[3], 1);

  // Every probe present: the flags stay as they were.
  file("mn20A.bin", {1});
  file("mn22A.bin", {1});
  // Grids 20, 22 and 23 have probes but start at 0. Were the flags worked out afresh when nothing
  // is missing, those entries would turn to 1.
  const int kept[] = {0, 1, 0, 0};
  std::memcpy(GridDefsValid, kept, sizeof kept);
  ASSERT_EQ(init(), 15);
  EXPECT_EQ(std::memcmp(GridDefsValid, kept, sizeof kept), 0);
}

TEST_F(CardSetup, GridCountsAndGridsTheTablesCannotHoldAreRefused) {
  usable();
  std::vector<GRIDDEF> grids;
  // Ids 20 to 37, of which only 20 and 21 have probe files. The set-up still succeeds, so a
  // missing probe marks a grid and does not refuse the card.
  for (int i = 0; i < 18; ++i) grids.push_back(grid(20 + i));
  file("mngrddef.bin", grddef(grids, 0, 0));
  EXPECT_EQ(init(), 15);
  EXPECT_EQ(NumGrids, 18);
  grids.push_back(grid(40));
  file("mngrddef.bin", grddef(grids, 0, 0));
  EXPECT_EQ(init(), 0) << "19 grids";
  EXPECT_EQ(NumGrids, 18) << "a refused file leaves the grids";
  const std::int64_t negative = -1;
  file("mngrddef.bin", grddef({}, 0, 0));
  {
    auto b = grddef({}, 0, 0);
    // Four FF bytes make the count -1. A check against the upper limit alone would let it through.
    b[0] = b[1] = b[2] = b[3] = static_cast<std::uint8_t>(negative);
    file("mngrddef.bin", b);
    EXPECT_EQ(init(), 0) << "a negative count";
  }
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each entry spoils one field of a good grid: width, height, columns, rows, then metres a pixel
  // four ways. Infinity is greater than zero and NaN compares false with everything, so a plain
  // test for "zero or less" would accept both.
  const GRIDDEF bad[] = {
      {20, 1000, 2000, 3000, 4000, 0, 500, 4, 4, 2.0},  {20, 1000, 2000, 3000, 4000, 500, -5, 4, 4, 2.0},
      {20, 1000, 2000, 3000, 4000, 500, 500, 0, 4, 2.0}, {20, 1000, 2000, 3000, 4000, 500, 500, 4, -1, 2.0},
      {20, 1000, 2000, 3000, 4000, 500, 500, 4, 4, 0.0}, {20, 1000, 2000, 3000, 4000, 500, 500, 4, 4, -2.0},
      {20, 1000, 2000, 3000, 4000, 500, 500, 4, 4, inf}, {20, 1000, 2000, 3000, 4000, 500, 500, 4, 4, nan},
  };
  for (const GRIDDEF& g : bad) {
    // The bad grid comes second, so checking the first record alone is not enough.
    file("mngrddef.bin", grddef({grid(20), g}, 0, 0));
    EXPECT_EQ(init(), 0) << g.GridWidth << " " << g.GridHeight << " " << g.nGridCol << " " << g.nGridRow << " "
                         << g.MetersPerPixel;
  }
  // A truncated grid record.
  auto cut = grddef({grid(20), grid(21)}, 0, 0);
  // Keeps the count, the whole first grid and 20 of the second grid's 44 bytes: 68 of the 100.
  cut.resize(4 + 44 + 20);
  file("mngrddef.bin", cut);
  EXPECT_EQ(init(), 0);
}

// A letter past the limit is lowered to it and the card is still accepted. 'A' + 31 is 96 and
// passes as it is; 'a', which is 97, and 'z', which is 122, both become 96.
TEST_F(CardSetup, SubFileLettersStopAtTheThirtyTwoTheBoundsFileLists) {
  const struct {
    int letter;
    char expected;
  } cases[] = {{'D', 'D'}, {'A' + 31, 'A' + 31}, {'A' + 32, 'A' + 31}, {'z', 'A' + 31}, {127, 'A' + 31}};
  for (const auto& c : cases) {
    usable(setup_head(15, static_cast<char>(c.letter), "LAKE\0\0\0\0\0\0\0\0"));
    ASSERT_EQ(init(), 15);
    EXPECT_EQ(MaxSubFileID, c.expected) << c.letter;
  }
}

TEST_F(CardSetup, CardNameIsCopiedAtMostTwelveCharacters) {
  usable(setup_head(15, 'D', "ABCDEFGHIJKL"));  // no NUL in the field
  char name[32];
  // The buffer is filled with x, so a copy without its terminating NUL would show as a longer
  // string.
  std::memset(name, 'x', sizeof name);
  // No size is passed here. The caller's buffer must have room for 13 bytes, twelve characters and
  // the NUL.
  ASSERT_EQ(init(name), 15);
  EXPECT_STREQ(name, "ABCDEFGHIJKL");
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(SCFGetCardName(folder_.c_str(), name, sizeof name), 1);
  EXPECT_STREQ(name, "ABCDEFGHIJKL");
  // The size counts the NUL: 5 leaves room for four characters, and the 13 below is the smallest
  // that holds a full name.
  EXPECT_EQ(SCFGetCardName(folder_.c_str(), name, 5), 1);
  EXPECT_STREQ(name, "ABCD");
  EXPECT_EQ(SCFGetCardName(folder_.c_str(), name, 13), 1);
  EXPECT_STREQ(name, "ABCDEFGHIJKL");
  usable(setup_head(15, 'D', "LAKE\0\0\0\0\0\0\0\0"));
  EXPECT_EQ(SCFGetCardName(folder_.c_str(), name, sizeof name), 1);
  EXPECT_STREQ(name, "LAKE");
  const std::string nowhere = dir_.path() + "/none/";
  EXPECT_EQ(SCFGetCardName(nowhere.c_str(), name, sizeof name), 0);
  // A failure empties the buffer, so the "LAKE" of the call before is not taken for this folder's
  // name.
  EXPECT_STREQ(name, "");
}

TEST_F(CardSetup, ParameterKeysOfTheText) {
  // Keys may be parted by line ends or by spaces, and a colour is three numbers in the order red,
  // green, blue. MXCTTS and MXCTS differ by one letter and must not be taken for each other.
  text("QVParm.txt", "CITYTS=12\nCHARTTC=10 20 30\nHDC=10 20 30\nMXCTTS=7 MXCTS=33\nSRC=1 2 3\nDBUG=1\n");
  ASSERT_EQ(LoadQVParms(folder_.c_str()), 1);
  EXPECT_EQ(CityTextSize, 12);
  EXPECT_EQ(ChartTextColor[0], 10);
  EXPECT_EQ(ChartTextColor[1], 20);
  EXPECT_EQ(ChartTextColor[2], 30);
  EXPECT_EQ(ChartTextColor[3], 0);
  EXPECT_EQ(HazardDepthColor.rgbBlue, 30);
  EXPECT_EQ(HazardDepthColor.rgbGreen, 20);
  EXPECT_EQ(HazardDepthColor.rgbRed, 10);
  EXPECT_EQ(HazardDepthColor.rgbReserved, 0);
  EXPECT_EQ(MAX_CONTOURTEXT_SCALE, 7);
  EXPECT_EQ(MAX_CHARTTEXT_SCALE, 33);
  EXPECT_EQ(StandardResColor.rgbBlue, 3);
  EXPECT_EQ(AllowDbug, 1);
  EXPECT_EQ(LakeTextSize, 14) << "a key not in the text keeps its value";

  // Every key of the table, and a file that is missing.
  text("QVParm.txt",
       "DBUG=2 READBUF=4096 IMAGEBUF=3 SDF=301 DDF=49 CHARTTS=15 CITYTS=17 LAKETS=18 CHARTTC=1 2 3 "
       "CITYTC=4 5 6 LAKETC=7 8 9 HDC=11 12 13 DOC=14 15 16 SRC=17 18 19 PMC=20 21 22 MXCOS=23 MXCTS=24 "
       "MNLTS=25 MNCTYTS=26 MXCTLS=27 MXCTTS=28");
  ASSERT_EQ(LoadQVParms(folder_.c_str()), 1);
  // The values are copied when the array is built, so it has to follow the load. Entries pair with
  // want by position; a new key needs a place in both and a higher loop bound.
  const int ints[] = {AllowDbug,          READ_BUFFER_SIZE,       MAXBUFFEREDIMAGETILES, SameDepthFilterBase,
                      DiffDepthFilterBase, ChartTextSize,         CityTextSize,          LakeTextSize,
                      MAX_CHARTOBJECT_SCALE, MAX_CHARTTEXT_SCALE, MIN_LAKENAME_TEXT_SCALE, MIN_CITY_TEXT_SCALE,
                      MAX_CONTOURLINE_SCALE, MAX_CONTOURTEXT_SCALE};
  const int want[] = {2, 4096, 3, 301, 49, 15, 17, 18, 23, 24, 25, 26, 27, 28};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(ints[i], want[i]) << "key " << i;
  const unsigned char* texts[] = {ChartTextColor, CityTextColor, LakeTextColor};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(texts[i][0], 3 * i + 1);
    EXPECT_EQ(texts[i][2], 3 * i + 3);
  }
  const CL_RGBQUAD* quads[] = {&HazardDepthColor, &DepthOffsetColor, &StandardResColor, &HiDefColor};
  for (int i = 0; i < 4; ++i) {
    // The colours run on by three from 11, so i = 2, the SRC key, expects 17, 18 and 19.
    EXPECT_EQ(quads[i]->rgbRed, 11 + 3 * i);
    EXPECT_EQ(quads[i]->rgbGreen, 12 + 3 * i);
    EXPECT_EQ(quads[i]->rgbBlue, 13 + 3 * i);
  }
  std::remove((folder_ + "QVParm.txt").c_str());
  EXPECT_EQ(LoadQVParms(folder_.c_str()), 0);
  // The 17 of the text before: a missing file reports 0 and does not put defaults back.
  EXPECT_EQ(CityTextSize, 17);
}

TEST_F(CardSetup, SymbolListsWithinTheirTablesAreReadOthersRefused) {
  // Writes the first and last symbol numbers, then the entries, each a pair of 16-bit numbers or a
  // pair of bytes. The number of entries is given apart from lo and hi, so that a file can hold
  // fewer than its range promises.
  auto list = [](int lo, int hi, int entryBytes, int entries) {
    std::vector<std::uint8_t> b;
    put16(b, lo);
    put16(b, hi);
    for (int i = 0; i < entries; ++i) {
      if (entryBytes == 4) {
        put16(b, i % 1000);
        put16(b, (i + 3) % 1000);
      } else {
        b.push_back(static_cast<std::uint8_t>(i));
        b.push_back(static_cast<std::uint8_t>(i + 3));
      }
    }
    return b;
  };
  // The range includes both ends: -5 to 4090 is 4096 entries, the most the first kind may have,
  // and 0 to 2499 is 2500, the most for the second. One more is refused, as is a range whose end
  // lies before its start.
  const struct {
    const char* name;
    int lo, hi, entryBytes, entries;
    int ok;
  } cases[] = {
      {"mnsymls2.bin", -5, 4090, 4, 4096, 1},  {"mnsymls2.bin", -5, 4091, 4, 4097, 0},
      {"mnsymls2.bin", 10, 9, 4, 0, 0},        {"mnsymls2.bin", 10, 10, 4, 1, 1},
      {"mnsymls2.bin", 0, 99, 4, 50, 0},        // shorter than it says
      {"mnsymlst.bin", 0, 2499, 2, 2500, 1},   {"mnsymlst.bin", 0, 2500, 2, 2501, 0},
      {"mnsymlst.bin", 3, 1, 2, 0, 0},
  };
  for (const auto& c : cases) {
    // Either file can supply the list, so both go before the case writes its own.
    std::remove((folder_ + "mnsymls2.bin").c_str());
    std::remove((folder_ + "mnsymlst.bin").c_str());
    InitReadBuffer(1);
    file(c.name, list(c.lo, c.hi, c.entryBytes, c.entries));
    // Marks that no accepted case would leave: a good list overwrites all three, a refused one
    // must touch none.
    minsym = 111;
    maxsym = 112;
    SymDep[0][0] = 77;
    EXPECT_EQ(LoadQVSymList(folder_.c_str()), c.ok) << c.name << " " << c.lo << " " << c.hi;
    if (c.ok == 1) {
      EXPECT_EQ(minsym, c.lo);
      EXPECT_EQ(maxsym, c.hi);
      // The table is indexed from the list's first symbol, so entry 0 belongs to minsym even when
      // that is -5 or 10.
      EXPECT_EQ(SymDep[0][0], 0);
      EXPECT_EQ(SymDep[0][1], 3);
      // The last entry shows that the whole list was read: 4095 % 1000 is 95 for the wide entries,
      // 2499 % 256 is 195 for the byte ones.
      EXPECT_EQ(SymDep[c.entries - 1][0], (c.entries - 1) % (c.entryBytes == 4 ? 1000 : 256));
    } else {
      EXPECT_EQ(minsym, 111) << "a refused list leaves the table";
      EXPECT_EQ(SymDep[0][0], 77);
    }
  }
  std::remove((folder_ + "mnsymlst.bin").c_str());
  InitReadBuffer(1);
  EXPECT_EQ(LoadQVSymList(folder_.c_str()), 0);
}

TEST_F(CardSetup, MapPrefixTakesAtMostThreeCharacters) {
  SCFSelectMap("ab");
  EXPECT_STREQ(MapPrefix, "ab");
  SCFSelectMap("wxyz");
  EXPECT_STREQ(MapPrefix, "wxy");
  // The selection it holds, passed again, stays.
  SCFSelectMap(MapPrefix);
  EXPECT_STREQ(MapPrefix, "wxy");
}

TEST_F(CardSetup, ImageTileCountsAreSizedInSixtyFourBits) {
  // The count whose product wraps to a few bytes in 32 bits.
  const std::int64_t wraps = ((std::int64_t{1} << 32) / IMAGE_TILE_ENTRY_BYTES) + 1;
  // The wrapped size must fit the fixture's heap. Otherwise a 32-bit product would fail to
  // allocate as well, and the test could not tell the two apart.
  ASSERT_LT((wraps * IMAGE_TILE_ENTRY_BYTES) % (std::int64_t{1} << 32), 4u << 20);
  for (std::int64_t n : {std::int64_t{67756}, wraps}) {
    AllocateImageTileBuffer(static_cast<int>(n));
    EXPECT_EQ(ImageTileBuffer, nullptr) << n;
    EXPECT_EQ(MAXBUFFEREDIMAGETILES, 0) << n;
  }
  AllocateImageTileBuffer(3);
  ASSERT_NE(ImageTileBuffer, nullptr);
  EXPECT_EQ(MAXBUFFEREDIMAGETILES, 3);
  // The last of the three entries, so the clear below has to reach the end of the buffer, even
  // after the request for one entry.
  auto* entry = reinterpret_cast<ImageTile*>(ImageTileBuffer + 2 * IMAGE_TILE_ENTRY_BYTES);
  entry->level = 4;
  AllocateImageTileBuffer(1);
  EXPECT_EQ(MAXBUFFEREDIMAGETILES, 3) << "an existing buffer stays";
  ClearImageTileBuffer();
  EXPECT_EQ(entry->level, 0);
  // An existing buffer outlasts a new request, so it is freed before the set-ups below are to size
  // their own.
  FreeImageTileBuffer();

  // Through the text: IMAGEBUF of the first set-up takes effect at the next.
  usable();
  text("QVParm.txt", "IMAGEBUF=67756\n");
  ASSERT_EQ(init(), 15);
  ASSERT_EQ(init(), 15);
  // Going without the buffer does not fail the card: both set-ups returned 15.
  EXPECT_EQ(ImageTileBuffer, nullptr);
  EXPECT_EQ(InitialImageTileSize, 0);
}

using BuilderCard = lakecard_tiles_test::BuiltCard;

TEST_F(BuilderCard, TheBuildersCardSetsUpWhole) {
  EXPECT_EQ(cardName_, "TESTLAKE");
  EXPECT_EQ(NumGrids, 8);
  EXPECT_EQ(isFTCChip, 1);
  EXPECT_EQ(isMetricEncoded, 1);
  EXPECT_EQ(ScfQv_lGetUtmZoneHemisphere(), 1);
  EXPECT_EQ(MaxSubFileID, 'D');
  EXPECT_EQ(minsym, 0);
  EXPECT_EQ(maxsym, 199);
  // The list starts at symbol 0, so here the index is the symbol number itself.
  EXPECT_EQ(SymDep[3][0], 30);
  EXPECT_EQ(SymDep[3][1], 40);
  EXPECT_EQ(SymDep[120][0], 20);
  EXPECT_EQ(SymDep[120][1], 0);
  // Starts at 1 because each level is compared with the one before it. Metres a pixel halve at
  // each step, from 512 at level 0 to 4 at level 7, whose grid id is 27.
  for (int i = 1; i < NumGrids; ++i) {
    EXPECT_DOUBLE_EQ(GridDefs[i].MetersPerPixel * 2, GridDefs[i - 1].MetersPerPixel);
    EXPECT_EQ(GridDefs[i].GridID, 20 + i);
  }
}

}  // namespace
