// The object and name enumeration over the builder's card and over files
// written here, the text query of the information pop-up, and the type names
// of "objlst.txt".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lakecard_env.h"
#include "lakecard_objects_env.h"
#include "lakecard_tiles_env.h"
#include "lakechart/cl_enum.h"
#include "lakechart/cl_records.h"
#include "lakechart/cl_utm.h"
#include "support/temp_root.h"

namespace cl_enum_test {

using lakecard_test::put32;

using lakecard_objects::Placed;
using lakecard_objects::placed_objects;

// The fields of one record, copied so that the record can be freed at once and the results
// compared after the walk.
struct Found {
  int kind;
  int type;
  int population;
  int code;
  int x;
  int y;
  std::string text;
};

// Every object of `kind` within radius of (x, y); names through the name walk.
std::vector<Found> enumerate(int x, int y, double radius, double scale, int kind, bool names, int* began) {
  std::vector<Found> out;
  SCFObjectEnum* e = nullptr;
  *began = SCFBeginEnumObjects(x, y, radius, scale, kind, &e);
  // A refused start must leave the handle null, so there is nothing to end and the function
  // returns early.
  if (*began == 0) {
    EXPECT_EQ(nullptr, e);
    return out;
  }
  SCFObjectRecord* r = nullptr;
  // Both walks hand out one record at a time and return 0 at the end. The caller owns each record:
  // its fields are copied into the result, then it is freed.
  while ((names ? SCFEnumNextName(e, &r) : SCFEnumNextObject(e, &r)) != 0) {
    EXPECT_EQ(r->textLength, static_cast<int>(std::strlen(r->text)));
    out.push_back({r->kind, r->type, r->population, r->code, r->x, r->y, r->text});
    cl_free(r);
    EXPECT_LT(out.size(), 100u) << "the walk ends";
    // A failed EXPECT does not leave the loop, so the break is what stops a walk that never ends.
    if (out.size() >= 100) break;
  }
  EXPECT_EQ(nullptr, r);
  SCFEndEnumObjects(e);
  return out;
}

// Keeps the globals that steer the enumeration and puts them back after each test, so a test may
// set them freely. Tests over files of their own build on it through ClEnumFiles.
class ClEnumCard : public lakecard_tiles_test::BuiltCard {
 protected:
  void SetUp() override {
    BuiltCard::SetUp();
    // The queries by latitude and longitude are refused while the instance's zone is 0.
    inst_->iZone = zone_;
    // Counted after the card is set up and compared in TearDown before the card is taken down, so
    // the card's own blocks cancel out. A record or handle that a test forgets to free shows up as
    // a difference.
    before_ = ClFreeMemorySize();
  }
  void TearDown() override {
    GetObjectText(nullptr, nullptr);
    EXPECT_EQ(before_, ClFreeMemorySize()) << "every block given back";
    MinPopulation = minPopulation_;
    MaxNamesPerTile = maxNames_;
    WantExtendedText = want_;
    QVImageBounds = bounds_;
    BuiltCard::TearDown();
  }
  // The whole card is within 4 km of the lake's centre.
  std::vector<Found> all(int kind, bool names = false, double scale = 16.0) {
    // The box reaches 10 km from the centre to each side, well past the 4 km radius, so the view
    // does not cut the search.
    QVImageBounds = MNMXCORL{490000, 4990000, 510000, 5010000};
    int began = 0;
    auto got = enumerate(500000, 5000000, 4000.0, scale, kind, names, &began);
    EXPECT_EQ(1, began) << kind;
    return got;
  }
  std::vector<Placed> oracle(int kind) {
    std::vector<Placed> out;
    for (const auto& p : placed_objects()) {
      if (p.kind == kind) out.push_back(p);
    }
    return out;
  }
  // Each placed object of `kind` found once at its place with its text.
  void expect_same(const std::vector<Found>& got, int kind, bool texts) {
    const auto want = oracle(kind);
    ASSERT_FALSE(want.empty());
    // With equal counts, finding each expected object below also shows that no extra one was
    // returned. The match is by place alone, so two objects of one kind must not share a position.
    ASSERT_EQ(want.size(), got.size()) << "kind " << kind;
    for (const auto& w : want) {
      const auto it = std::find_if(got.begin(), got.end(), [&](const Found& f) { return f.x == w.x && f.y == w.y; });
      ASSERT_NE(got.end(), it) << "kind " << kind << " at " << w.x << " " << w.y;
      EXPECT_EQ(kind, it->kind);
      // The list has one value column with two meanings: the type for symbols, texts and shields,
      // and the population for cities and lakes.
      if (kind != KIND_CITY && kind != KIND_LAKE) {
        EXPECT_EQ(w.value, it->type);
        EXPECT_EQ(16, it->population);
      } else {
        EXPECT_EQ(w.value, it->population);
      }
      EXPECT_EQ(texts ? w.text : std::string(), it->text);
    }
  }

  int before_ = 0;
  // These initializers run when the fixture is constructed, before SetUp and the test body, so
  // they hold the values from before the test.
  int minPopulation_ = MinPopulation;
  int maxNames_ = MaxNamesPerTile;
  int want_ = WantExtendedText;
  MNMXCORL bounds_ = QVImageBounds;
};

TEST_F(ClEnumCard, PointObjectsComeByKindWithTheirPlacesAndTexts) {
  WantExtendedText = 1;
  expect_same(all(KIND_SYMBOL), KIND_SYMBOL, true);
  expect_same(all(KIND_TEXT), KIND_TEXT, true);
  expect_same(all(KIND_SHIELD), KIND_SHIELD, true);
  for (const auto& f : all(KIND_SYMBOL)) EXPECT_EQ(1, f.code);
  // a negative kind asks for no texts
  expect_same(all(-KIND_TEXT), KIND_TEXT, false);
  WantExtendedText = 0;
  // With extended texts off, a text object is still returned. Its text is then either the name
  // held in the record itself or empty.
  const auto texts = all(KIND_TEXT);
  ASSERT_EQ(2u, texts.size());
  for (const auto& f : texts) {
    EXPECT_EQ(f.text == "Rock pile" || f.text.empty(), true) << "only inline names without text.bin: " << f.text;
  }
}

TEST_F(ClEnumCard, AShieldOfStoredValueMinusSevenIsKindThirteenSymbolSeven) {
  const auto shields = all(KIND_SHIELD);
  const auto it = std::find_if(shields.begin(), shields.end(), [](const Found& f) { return f.text == "61"; });
  ASSERT_NE(shields.end(), it);
  EXPECT_EQ(KIND_SHIELD, it->kind);
  EXPECT_EQ(7, it->type);
}

TEST_F(ClEnumCard, OnlyObjectsInsideTheSearchBoxAreReturned) {
  // The marker at (499488, 4999488) and nothing else within 200 m.
  QVImageBounds = MNMXCORL{499200, 4999200, 499800, 4999800};
  int began = 0;
  auto got = enumerate(499488, 4999488, 200.0, 4.0, KIND_SYMBOL, false, &began);
  ASSERT_EQ(1, began);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(7, got[0].type);
  // The box reaches exactly the radius (rounded): 1 m short misses it.
  got = enumerate(499488 + 300, 4999488, 300.0, 4.0, KIND_SYMBOL, false, &began);
  EXPECT_EQ(1u, got.size());
  // The query point is 300 m east of the marker. A radius of 299.4 rounds to 299, which puts the
  // edge of the box 1 m short of it, while 300 in the query before touches it.
  got = enumerate(499488 + 300, 4999488, 299.4, 4.0, KIND_SYMBOL, false, &began);
  EXPECT_EQ(0u, got.size());
}

TEST_F(ClEnumCard, NamesComeMostPopulousFirstAboveTheMinimumAndCappedPerCell) {
  MinPopulation = 0;
  MaxNamesPerTile = 1000;
  auto lakes = all(KIND_LAKE, true);
  expect_same(lakes, KIND_LAKE, true);
  for (const auto& f : lakes) {
    EXPECT_EQ(2, f.type);
    if (f.text == "Test Lake") {
      EXPECT_EQ(7, f.code) << "the code as a decimal number";
    }
    if (f.text == "Mill Pond") {
      EXPECT_EQ(3, f.code);
    }
  }
  auto cities = all(KIND_CITY, true);
  expect_same(cities, KIND_CITY, true);
  for (const auto& f : cities) EXPECT_EQ(1, f.code);
  // The minimum is inclusive: at 120 Mill Pond is still given, at 121 Test Lake is left alone.
  MinPopulation = 120;
  lakes = all(KIND_LAKE, true);
  ASSERT_EQ(2u, lakes.size()) << "Test Lake and Mill Pond (120, on the bound)";
  MinPopulation = 121;
  EXPECT_EQ(1u, all(KIND_LAKE, true).size());
  MinPopulation = 0;
  // With one name a cell, the more populous Test Lake uses up the place in its cell and Bay Arm is
  // left out. The other lakes lie in cells of their own and stay.
  MaxNamesPerTile = 1;
  lakes = all(KIND_LAKE, true);
  EXPECT_EQ(3u, lakes.size()) << "Bay Arm shares Test Lake's cell";
  EXPECT_TRUE(std::none_of(lakes.begin(), lakes.end(), [](const Found& f) { return f.text == "Bay Arm"; }));
}

TEST_F(ClEnumCard, TheShieldFileFollowsTheScale) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string folder = dir.path() + "/";
  for (int id = 20; id <= 27; ++id) {
    // Leaving out two levels makes the choice of file visible in the return value: a start that
    // fails picked a missing file. At 8.0 and 8.1 that is level 6, while 7.9 goes on to level 7;
    // likewise 512 asks for level 0 and 511.9 for level 1.
    if (id == 20 || id == 26) continue;  // the files of levels 0 and 6 are missing
    const std::string name = "mn" + std::to_string(id) + "S.bin";
    lakecard_test::write_bytes(folder + name, lakecard_test::read_bytes(lakecard_tiles_test::card_folder() + name));
  }
  std::snprintf(SCFPath, sizeof SCFPath, "%s", folder.c_str());
  InitReadBuffer(1);
  struct Case {
    double scale;
    bool found;
  } cases[] = {
      {100000.0, false}, {801.0, false}, {800.0, false}, {512.0, false}, {511.9, true}, {8.0, false},
      {8.1, false},      {7.9, true},    {4.0, true},    {1.0, true},
  };
  for (const auto& c : cases) {
    SCFObjectEnum* e = nullptr;
    EXPECT_EQ(c.found ? 1 : 0, SCFBeginEnumObjects(500000, 5000000, 100.0, c.scale, KIND_SHIELD, &e)) << c.scale;
    // After a refused start the handle is null, and ending it must be harmless.
    SCFEndEnumObjects(e);
  }
}

TEST_F(ClEnumCard, ALakeQueryGivesTheMostPopulousNameOnceThenFalse) {
  ClEnumTextHandle h = nullptr;
  double lat = 0;
  double lon = 0;
  // UTMtoLL takes the northing before the easting. An easting of 500000 is the central meridian,
  // which for zone 15 is 93 degrees west.
  UTMtoLL(WGS84, 5000000.0, 500000.0, 15, 1, &lat, &lon);
  MaxNamesPerTile = 1000;
  // At 16 m a pixel the query looks for lake names and not for depths. Several lakes lie within
  // 3000 m, yet the handle gives the most populous one and then ends.
  ASSERT_TRUE(ClBeginEnumObjectsText(inst_, lat, lon, 3000.0, 16.0, &h));
  ASSERT_NE(nullptr, h);
  // Starting a query switches the extended texts on globally; TearDown restores the setting.
  EXPECT_EQ(1, WantExtendedText);
  char buf[64];
  ASSERT_TRUE(ClEnumNextObjectText(h, buf, sizeof buf));
  EXPECT_STREQ("Test Lake", buf);
  EXPECT_FALSE(ClEnumNextObjectText(h, buf, sizeof buf));
  ClEndEnumObjectsText(h);
  // A short buffer takes bufLen − 1 characters.
  ASSERT_TRUE(ClBeginEnumObjectsText(inst_, lat, lon, 3000.0, 16.0, &h));
  // The length counts the NUL here, so 5 leaves room for four characters.
  ASSERT_TRUE(ClEnumNextObjectText(h, buf, 5));
  EXPECT_STREQ("Test", buf);
  ClEndEnumObjectsText(h);
  // Only Little Pond lies within 300 m of its own place.
  ASSERT_EQ(1, SCFBeginEnumObjectsText(500768, 4999360, 300.0, 16.0, &h));
  // The SCF call is given 63 for a buffer of 64, which leaves a byte for the NUL.
  ASSERT_EQ(1, SCFEnumNextObjectText(h, buf, 63));
  EXPECT_STREQ("Little Pond", buf);
  EXPECT_EQ(0, SCFEnumNextObjectText(h, buf, 63));
  SCFEndEnumObjectsText(h);
}

TEST_F(ClEnumCard, ADetailedQueryGivesTheNearestContourThenTheSymbols) {
  // The 30-foot contour crosses the west axis near 499010; the marker lies
  // at (499488, 4999488).
  struct Case {
    int x;
    int y;
    double radius;
    const char* first;
  } cases[] = {
      {499030, 5000000, 200.0, "30 feet"},   // 20 m (5 px) off; rings reach 25 px
      {499010, 5000000, 200.0, "30 feet"},   // on it
  };
  for (const auto& c : cases) {
    SCFTextEnum* h = nullptr;
    ASSERT_EQ(1, SCFBeginEnumObjectsText(c.x, c.y, c.radius, 4.0, &h));
    char buf[64];
    ASSERT_EQ(1, SCFEnumNextObjectText(h, buf, 63));
    EXPECT_EQ(std::string(c.first), std::string(buf).substr(0, std::strlen(c.first))) << buf;
    // textState tells where the depth came from: 1 for a contour close by, 2 for the band around
    // the point, and 0 when no depth was found.
    EXPECT_EQ(1, h->textState);
    // The marker is 458 m east and 512 m south of the first point, outside the 200 m, so the query
    // ends after the contour.
    EXPECT_EQ(0, SCFEnumNextObjectText(h, buf, 63)) << "no symbol within the radius: " << buf;
    SCFEndEnumObjectsText(h);
  }
  SCFTextEnum* h = nullptr;
  // At the marker itself the query has two answers, in a fixed order: the depth comes first and
  // the symbol second.
  ASSERT_EQ(1, SCFBeginEnumObjectsText(499488, 4999488, 100.0, 4.0, &h));
  char buf[64];
  ASSERT_EQ(1, SCFEnumNextObjectText(h, buf, 63));
  EXPECT_NE(std::string::npos, std::string(buf).find("feet")) << buf;
  ASSERT_EQ(1, SCFEnumNextObjectText(h, buf, 63));
  EXPECT_STREQ("Marker", buf) << "a symbol without a text is named by its type";
  EXPECT_EQ(0, SCFEnumNextObjectText(h, buf, 63));
  SCFEndEnumObjectsText(h);
}

TEST_F(ClEnumCard, TheDepthLookupStartsAtTheDeepestLayer) {
  // MaxDepthLayer is level 7 (4 m a pixel); level 6 is 8 m a pixel.
  ASSERT_EQ(7, MaxDepthLayer);
  // The limit lies at 8 m a pixel. Below it, as at 7.9, the query answers with a depth and goes on
  // to symbols; from 8.0 up it skips the depth and looks for lake names, of which there is none
  // within 400 m here.
  struct Case {
    double scale;
    int first;
    const char* text;
  } cases[] = {{7.9, 1, "30 feet"}, {4.0, 1, "30 feet"}, {8.0, 0, ""}, {16.0, 0, ""}};
  for (const auto& c : cases) {
    SCFTextEnum* h = nullptr;
    ASSERT_EQ(1, SCFBeginEnumObjectsText(499010, 5000000, 400.0, c.scale, &h));
    char buf[64] = "junk";
    EXPECT_EQ(c.first, SCFEnumNextObjectText(h, buf, 63)) << c.scale;
    EXPECT_EQ(std::string(c.text), std::string(buf).substr(0, std::strlen(c.text))) << c.scale;
    // The first step opens the inner enumeration even when it returns 0, so its kind can be
    // checked in both cases.
    ASSERT_NE(nullptr, h->sub) << c.scale;
    EXPECT_EQ(c.first == 1 ? KIND_SYMBOL : KIND_LAKE, h->sub->kind) << "the enumeration that follows";
    SCFEndEnumObjectsText(h);
  }
}

// The radius is turned into pixels and halved. 36 m at 4 m a pixel are 9 pixels, so the rings stop
// at 4 and miss the contour 5 pixels away, and the band is given instead. 200 m are 50 pixels, and
// rings up to 25 reach it.
TEST_F(ClEnumCard, ContoursAreSoughtWithinHalfTheRadius) {
  // About 20 m (5 px) east of the 30-foot contour, in the 30 to 40 band.
  struct Case {
    double radius;
    int state;
    const char* text;
  } cases[] = {{36.0, 2, "30 to 40 feet"}, {200.0, 1, "30 feet"}};  // rings of 4 and 25 px
  for (const auto& c : cases) {
    SCFTextEnum* h = nullptr;
    ASSERT_EQ(1, SCFBeginEnumObjectsText(499030, 5000000, c.radius, 4.0, &h));
    char buf[64];
    ASSERT_EQ(1, SCFEnumNextObjectText(h, buf, 63));
    EXPECT_EQ(std::string(c.text), std::string(buf).substr(0, std::strlen(c.text))) << c.radius;
    EXPECT_EQ(c.state, h->textState) << c.radius;
    SCFEndEnumObjectsText(h);
  }
}

TEST_F(ClEnumCard, AwayFromContoursTheBandAtThePointIsGiven) {
  const auto points = lakecard_tiles_test::oracle_points();
  int tried = 0;
  for (const auto& p : points) {
    // Takes the first five points at least 100 m west of the centre line.
    if (p.e >= 500000 - 100 || tried >= 5) continue;  // the finest level holds the west half
    ++tried;
    SCFTextEnum* h = nullptr;
    // 40 m (10 px) of radius: rings of 5 px (20 m) miss every contour.
    ASSERT_EQ(1, SCFBeginEnumObjectsText(p.e, p.n, 40.0, 4.0, &h));
    char buf[64];
    ASSERT_EQ(1, SCFEnumNextObjectText(h, buf, 63));
    const std::string want = std::to_string(p.a) + " to " + std::to_string(p.b) + " feet";
    EXPECT_EQ(want, std::string(buf).substr(0, want.size())) << p.e << " " << p.n;
    EXPECT_EQ(2, h->textState);
    SCFEndEnumObjectsText(h);
  }
  // Without this count the test would pass on an empty list of points.
  EXPECT_EQ(5, tried);
}

TEST_F(ClEnumCard, TypeNamesComeFromObjlst) {
  char buf[32];
  EXPECT_EQ(1, SCFGetObjectNameFromID(7, buf, sizeof buf));
  EXPECT_STREQ("Marker", buf);
  EXPECT_EQ(1, SCFGetObjectNameFromID(23, buf, sizeof buf));
  EXPECT_STREQ("Fuel dock", buf) << "the last line";
  // An unknown type returns 0 and leaves an empty string, so the caller never sees the previous
  // name.
  EXPECT_EQ(0, SCFGetObjectNameFromID(1, buf, sizeof buf));
  EXPECT_STREQ("", buf);
  // The size includes the NUL: 5 gives four characters, and the cut name still counts as found.
  EXPECT_EQ(1, SCFGetObjectNameFromID(17, buf, 5));
  EXPECT_STREQ("Boat", buf) << "cut to the destination";
}

TEST_F(ClEnumCard, RecordsGiveTheirTextsAndSymbols) {
  WantExtendedText = 1;
  auto texts = all(KIND_TEXT);
  ASSERT_FALSE(texts.empty());
  SCFObjectEnum* e = nullptr;
  QVImageBounds = MNMXCORL{490000, 4990000, 510000, 5010000};
  ASSERT_EQ(1, SCFBeginEnumObjects(500000, 5000000, 4000.0, 16.0, KIND_TEXT, &e));
  SCFObjectRecord* r = nullptr;
  ASSERT_EQ(1, SCFEnumNextObject(e, &r));
  const std::string whole = r->text;
  char dst[64];
  int x = 0, y = 0, s = 0;
  // Returns the number of characters copied. A kind of 0 accepts this text record, as does
  // KIND_TEXT below, whereas KIND_SYMBOL does not match it and gives 0.
  EXPECT_EQ(static_cast<int>(whole.size()), SCFGetChartText(r, 0, &x, &y, dst, 63));
  EXPECT_EQ(whole, dst);
  EXPECT_EQ(r->x, x);
  EXPECT_EQ(r->y, y);
  // The limit is in characters without the NUL, unlike the size taken by SCFGetObjectNameFromID: 4
  // yields four characters and the NUL goes into the fifth byte.
  EXPECT_EQ(4, SCFGetChartText(r, KIND_TEXT, &x, &y, dst, 4));
  EXPECT_EQ(whole.substr(0, 4), dst);
  EXPECT_EQ(0, SCFGetChartText(r, KIND_SYMBOL, &x, &y, dst, 63));
  EXPECT_EQ(0, SCFGetNavaidData(r, &x, &y, &s));
  // The record is freed before r is used again for the symbol, since the next step overwrites the
  // pointer.
  cl_free(r);
  SCFEndEnumObjects(e);
  ASSERT_EQ(1, SCFBeginEnumObjects(499488, 4999488, 10.0, 16.0, KIND_SYMBOL, &e));
  ASSERT_EQ(1, SCFEnumNextObject(e, &r));
  EXPECT_EQ(1, SCFGetNavaidData(r, &x, &y, &s));
  EXPECT_EQ(499488, x);
  EXPECT_EQ(4999488, y);
  EXPECT_EQ(7, s);
  cl_free(r);
  SCFEndEnumObjects(e);
  EXPECT_EQ(1, SCFGetHighwayShieldData());
}

TEST_F(ClEnumCard, QueriesWithoutAUsableInstanceOrBufferAreRefused) {
  // The handle starts out as a pointer that is not null, so the check below proves that a refused
  // start clears it.
  ClEnumTextHandle h = reinterpret_cast<ClEnumTextHandle>(&h);
  EXPECT_FALSE(ClBeginEnumObjectsText(nullptr, 45.0, -93.0, 100.0, 4.0, &h));
  EXPECT_EQ(nullptr, h);
  inst_->iZone = 0;
  EXPECT_FALSE(ClBeginEnumObjectsText(inst_, 45.0, -93.0, 100.0, 4.0, &h));
  inst_->iZone = zone_;
  ClEndEnumObjectsText(nullptr);
  ASSERT_TRUE(ClBeginEnumObjectsText(inst_, 45.0, -93.0, 100.0, 4.0, &h));
  char buf[4] = "xyz";
  EXPECT_FALSE(ClEnumNextObjectText(h, buf, 0));
  EXPECT_FALSE(ClEnumNextObjectText(nullptr, buf, sizeof buf));
  ClEndEnumObjectsText(h);
}

// ---- Files written here: one cell block of grid 25 (level 5) ----

void put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Fills a field of fixed width: a shorter text is padded with NULs and a longer one is cut. A text
// as long as the field leaves no NUL in it, which the test of long names relies on.
void put_text(std::vector<std::uint8_t>& out, const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
}

// An object file of one cell block: the run, one index block, the trailer.
std::vector<std::uint8_t> object_file(int cell, const std::vector<std::uint8_t>& records, int perBlock = 1) {
  // The file begins with the cell number and the length of the records, each 32 bits, then the
  // records and two values of -1. The index block and the 20-byte trailer follow. Tests that
  // damage a file count on these places.
  std::vector<std::uint8_t> f;
  put32(f, cell);
  put32(f, static_cast<std::int64_t>(records.size()));
  f.insert(f.end(), records.begin(), records.end());
  put32(f, -1);
  put32(f, -1);
  // The place of the index block depends on the length of the records, so it is taken before the
  // block is written and then stored in the trailer.
  const auto index = static_cast<std::int64_t>(f.size());
  put32(f, cell);
  put32(f, 0);
  // The block holds the used pair, cell and position 0 where the run starts, and then perBlock
  // pairs of -1. With perBlock 1 that makes 16 bytes.
  for (int i = 0; i < perBlock; ++i) {
    put32(f, -1);
    put32(f, -1);
  }
  for (const std::int64_t v : {std::int64_t{25}, std::int64_t{perBlock}, std::int64_t{1}, index, std::int64_t{1}}) put32(f, v);
  return f;
}

// A point record has 76 bytes: 4 of zero, four 16-bit fields and a name of 64. The position is
// given in ten-thousandths of the cell.
std::vector<std::uint8_t> point_rec(int value, int flag, int x, int y, const std::string& name) {
  std::vector<std::uint8_t> r;
  put32(r, 0);
  put16(r, value);
  put16(r, flag);
  put16(r, x);
  put16(r, y);
  put_text(r, name, 64);
  return r;
}

// A name record has 84 bytes. The length is stored apart from the name, so a test can make the two
// disagree; the four bytes before the name hold the code as decimal text.
std::vector<std::uint8_t> name_rec(int pop, int kind, int length, int x, int y, const std::string& name) {
  std::vector<std::uint8_t> r;
  put32(r, pop);
  put16(r, kind);
  put16(r, length);
  put16(r, x);
  put16(r, y);
  put_text(r, "12", 4);
  put_text(r, name, 68);
  return r;
}

// Points the reader at an empty folder, so a file exists there if the test writes it and is
// missing otherwise. The checks and restored globals of ClEnumCard still apply.
class ClEnumFiles : public ClEnumCard {
 protected:
  void SetUp() override {
    ClEnumCard::SetUp();
    folder_ = dir_.path() + "/";
    // This has to come after the base SetUp, because it replaces the folder of the built card.
    std::snprintf(SCFPath, sizeof SCFPath, "%s", folder_.c_str());
    InitReadBuffer(1);
    // Level 5: cells of 1024 m from (497952, 4998464), 4 columns; cell 5 is
    // (498976, 4999488)–(500000, 5000512).
    QVImageBounds = MNMXCORL{490000, 4990000, 510000, 5010000};
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    lakecard_test::write_bytes(folder_ + "mn" + name, bytes);
  }
  test_support::TempRoot dir_{test_support::kFolderOnly};
  std::string folder_;
};

// The sign, the flag and the name decide the kind: -7 is a shield of type 7, flag 1 makes a text
// even of an empty name, and flags 0 and 2 without a name are symbols.
TEST_F(ClEnumFiles, StoredValuesAndFlagsGiveTheKind) {
  std::vector<std::uint8_t> recs;
  for (const auto& r : {point_rec(-7, 0, 5000, 5000, "61"), point_rec(12, 1, 2500, 2500, ""),
                        point_rec(12, 0, 7500, 7500, ""), point_rec(12, 2, 1000, 1000, "")}) {
    recs.insert(recs.end(), r.begin(), r.end());
  }
  write("pnts.bin", object_file(5, recs));
  // Shields are read from the file of the scale's level and the other kinds from pnts.bin, so the
  // same records are written to both.
  write("25S.bin", object_file(5, recs));  // the shields of 16 m a pixel
  int began = 0;
  auto got = enumerate(499488, 5000000, 2000.0, 16.0, KIND_SHIELD, false, &began);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(7, got[0].type);
  // Cell 5 starts at 498976 and is 1024 m wide, so 5000 ten-thousandths are 512 m and 2500 are 256
  // m.
  EXPECT_EQ(498976 + 512, got[0].x) << "x of 5000 ten-thousandths";
  EXPECT_EQ(4999488 + 512, got[0].y);
  got = enumerate(499488, 5000000, 2000.0, 16.0, KIND_TEXT, false, &began);
  ASSERT_EQ(1u, got.size()) << "an empty name with text flag 1";
  EXPECT_EQ(498976 + 256, got[0].x);
  got = enumerate(499488, 5000000, 2000.0, 16.0, KIND_SYMBOL, false, &began);
  EXPECT_EQ(2u, got.size()) << "flag 0 and flag 2 without a name are symbols";
}

// Three limits apply and the smallest wins. The first name fills its 68 bytes without a NUL and
// claims 60000, so it is cut to 67; "Pondwater" stops at its stored length of 3; "Short" claims
// 200 but ends at its NUL.
TEST_F(ClEnumFiles, ANameTakesAtMostSixtySevenCharactersUpToItsNul) {
  const std::string long68(68, 'N');
  std::vector<std::uint8_t> recs;
  for (const auto& r : {name_rec(90, 2, 60000, 1000, 1000, long68), name_rec(80, 2, 3, 2000, 2000, "Pondwater"),
                        name_rec(70, 2, 200, 3000, 3000, "Short")}) {
    recs.insert(recs.end(), r.begin(), r.end());
  }
  write("lnames.bin", object_file(5, recs));
  MinPopulation = 0;
  MaxNamesPerTile = 100;
  int began = 0;
  const auto got = enumerate(499488, 5000000, 2000.0, 16.0, KIND_LAKE, true, &began);
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ(std::string(67, 'N'), got[0].text);
  EXPECT_EQ("Pon", got[1].text) << "the stored length";
  EXPECT_EQ("Short", got[2].text) << "up to the NUL";
  EXPECT_EQ(12, got[0].code);
}

// The records of a cell are expected in falling order of population, so the walk stops at the
// first one below the minimum. Here B with 10 comes before C with 80, and C is not given although
// it is above 50.
TEST_F(ClEnumFiles, ANameBelowTheMinimumEndsItsCell) {
  std::vector<std::uint8_t> recs;
  for (const auto& r : {name_rec(90, 2, 1, 1000, 1000, "A"), name_rec(10, 2, 1, 2000, 2000, "B"),
                        name_rec(80, 2, 1, 3000, 3000, "C")}) {
    recs.insert(recs.end(), r.begin(), r.end());
  }
  write("lnames.bin", object_file(5, recs));
  MinPopulation = 50;
  MaxNamesPerTile = 100;
  int began = 0;
  const auto got = enumerate(499488, 5000000, 2000.0, 16.0, KIND_LAKE, true, &began);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("A", got[0].text);
}

TEST_F(ClEnumFiles, IndexesOfMoreThanSixtyFourEntriesABlockAreUnreadable) {
  const auto recs = point_rec(3, 0, 5000, 5000, "");
  struct Case {
    int perBlock;
    int began;
  } cases[] = {{64, 1}, {65, 0}, {1, 1}};
  for (const auto& c : cases) {
    write("pnts.bin", object_file(5, recs, c.perBlock));
    // The same file name is written anew in each round, so the read buffer is set up again before
    // the file is opened.
    InitReadBuffer(1);
    int began = -1;
    const auto got = enumerate(499488, 5000000, 2000.0, 16.0, KIND_SYMBOL, false, &began);
    EXPECT_EQ(c.began, began) << c.perBlock;
    EXPECT_EQ(static_cast<size_t>(c.began), got.size()) << c.perBlock;
  }
}

TEST_F(ClEnumFiles, MissingFilesAndUnknownGridsEndAtOnce) {
  int began = -1;
  EXPECT_TRUE(enumerate(499488, 5000000, 2000.0, 16.0, KIND_CITY, true, &began).empty());
  EXPECT_EQ(0, began);
  auto f = object_file(5, point_rec(3, 0, 5000, 5000, ""));
  // The trailer is the last 20 bytes and starts with the grid id, whose low byte changes here from
  // 25 to 99.
  f[f.size() - 20] = 99;  // a grid id the card does not define
  write("pnts.bin", f);
  EXPECT_TRUE(enumerate(499488, 5000000, 2000.0, 16.0, KIND_SYMBOL, false, &began).empty());
  EXPECT_EQ(0, began);
  // A block claiming more bytes than the file holds ends the walk.
  f = object_file(5, point_rec(3, 0, 5000, 5000, ""));
  // Bytes 4 and 5 are the low half of the length behind the cell number. They now claim 0x0FFF, or
  // 4095 bytes, where the record has 76. The index and trailer are intact, so the start succeeds
  // and the walk ends without an object.
  f[4] = 0xFF;
  f[5] = 0x0F;
  write("pnts.bin", f);
  InitReadBuffer(1);
  EXPECT_TRUE(enumerate(499488, 5000000, 2000.0, 16.0, KIND_SYMBOL, false, &began).empty());
  EXPECT_EQ(1, began);
}

// The key is the bar, the whole number and the comma. Thus 1 does not match "|17," or "|1234,",
// and 7 does not match the end of 17. A name ends at the line break or, as with "Tail", at the end
// of the text.
TEST(ClObjlst, TheIdMustBeFollowedByAComma) {
  const std::string text = "|17,Boat ramp\r\n|1234,Long name\r\n|5,Tail";
  struct Case {
    int id;
    int found;
    const char* name;
  } cases[] = {{17, 1, "Boat ramp"}, {1, 0, ""}, {7, 0, ""}, {123, 0, ""}, {1234, 1, "Long name"}, {5, 1, "Tail"}};
  for (const auto& c : cases) {
    // The buffer starts with other text, so the comparison shows that a miss empties it.
    char dst[32] = "junk";
    EXPECT_EQ(c.found, FindObjectName(text.data(), static_cast<int>(text.size()), c.id, dst, sizeof dst)) << c.id;
    EXPECT_STREQ(c.name, dst) << c.id;
  }
  // A line longer than the destination, and text without any terminator.
  const std::string big = "|9," + std::string(2000, 'x');
  char dst[16];
  EXPECT_EQ(1, FindObjectName(big.data(), 1024, 9, dst, sizeof dst));
  EXPECT_EQ(std::string(15, 'x'), dst);
  // With a length of 2 the text is "|9", while the key needs three characters. The comma behind it
  // in memory must not be read.
  EXPECT_EQ(0, FindObjectName(big.data(), 2, 9, dst, sizeof dst)) << "the key reaches past the text";
}

}  // namespace cl_enum_test

namespace cl_enum_test {

TEST_F(ClEnumFiles, WithoutADepthTheQueryGoesOnToTheSymbols) {
  // No tile files here: the lookup at the deepest layer finds no depth.
  std::vector<std::uint8_t> recs;
  // The three records share one place and differ in type and name. Type 17 is named by objlst.txt,
  // 99 has no line there, and the third carries its own name, which makes it a text that the
  // symbol walk passes over.
  for (const auto& r : {point_rec(17, 0, 5000, 5000, ""), point_rec(99, 0, 5000, 5000, ""),
                        point_rec(17, 0, 5000, 5000, "Ramp north")}) {
    recs.insert(recs.end(), r.begin(), r.end());
  }
  write("pnts.bin", object_file(5, recs));
  const std::string objlst = "|17,Boat ramp\r\n|18,Dock\r\n";
  write("objlst.txt", std::vector<std::uint8_t>(objlst.begin(), objlst.end()));
  CurSubFileLev = -1;
  SCFTextEnum* h = nullptr;
  ASSERT_EQ(1, SCFBeginEnumObjectsText(498976 + 512, 4999488 + 512, 100.0, 4.0, &h));
  char buf[64];
  const char* want[] = {"Boat ramp", ""};
  for (const char* w : want) {
    // An unknown type still counts as a result: the step returns 1 with an empty string, so
    // callers must not take an empty text for the end.
    ASSERT_EQ(1, SCFEnumNextObjectText(h, buf, 63));
    EXPECT_STREQ(w, buf) << "a symbol's type name, none for an unknown type";
  }
  EXPECT_EQ(0, h->textState);
  EXPECT_EQ(0, SCFEnumNextObjectText(h, buf, 63)) << "the named symbol is a text, not a symbol";
  SCFEndEnumObjectsText(h);
}

}  // namespace cl_enum_test
