// The card's object records, the object texts of "text.bin", the depth-label
// texts in every unit, the declutter and the drawing of a label.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font_env.h"
#include "lakecard_env.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_grid.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_records.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_text.h"
#include "lakechart_env.h"
#include "support/temp_root.h"

namespace {

using lakecard_test::put32;

// Low byte first, in two's complement: -7 goes out as F9 FF and 60000 as 60 EA. Bits above the
// sixteenth are dropped.
void put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Zeros fill the field up to `width`, and a longer text is cut there. A text of exactly `width`
// characters gets no NUL, which the tests of full-length names depend on.
void put_text(std::vector<std::uint8_t>& out, const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
}

// The fields follow one another without gaps: 4 + 2 + 2 + 2 + 2 + 64 = 76 bytes. The order here
// has to match what DecodePointRec reads, so a change to one needs the other.
std::vector<std::uint8_t> point_rec(std::uint32_t id, int value, int textFlag, int x, int y, const std::string& name) {
  std::vector<std::uint8_t> r;
  put32(r, id);
  put16(r, value);
  put16(r, textFlag);
  put16(r, x);
  put16(r, y);
  put_text(r, name, 64);
  return r;
}

// The library globals these tests change, put back at the end.
class ClRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.installed());
    std::memcpy(prefix_, MapPrefix, sizeof prefix_);
    bounds_ = QVImageBounds;
    // Wide enough for the positions the declutter tests use; the cases meant to fall outside step
    // just over the edge, at -1 and 100001.
    QVImageBounds = {0, 0, 100000, 100000};
    // Distances within which a label is dropped: 300 from a label of the same depth, 48 from one
    // of another depth. The numbers in the declutter cases are built around these two.
    SameDepthFilter = 300;
    DiffDepthFilter = 48;
    DoFilter = 1;
    DepthOffset = 0;
    isMetricEncoded = 0;
    g_eUnitType = 0;
    nTextInImage = 0;
    // The table comes from the library's heap, so the heap must already be installed, which the
    // first assertion of SetUp checks.
    TextInImageBuffer = static_cast<TextInImageEntry*>(cl_malloc(sizeof(TextInImageEntry) * MAX_TEXT_IN_IMAGE));
  }
  void TearDown() override {
    GetObjectText(nullptr, nullptr);
    // Members are destroyed after TearDown returns, so heap_ is still there to take the table
    // back. The pointer is then cleared so that the next test does not find one into a heap that
    // is gone.
    if (TextInImageBuffer != nullptr) cl_free(TextInImageBuffer);
    TextInImageBuffer = nullptr;
    nTextInImage = 0;
    std::memcpy(MapPrefix, prefix_, sizeof prefix_);
    QVImageBounds = bounds_;
    SameDepthFilter = same_;
    DiffDepthFilter = diff_;
    DoFilter = doFilter_;
    DepthOffset = offset_;
    isMetricEncoded = metric_;
    g_eUnitType = unit_;
    WantExtendedText = want_;
    ShowHazardAreas = hazard_;
  }

  lakechart_test::InstalledHeap heap_{1u << 20};
  lakechart_test::FileLayerState files_;
  char prefix_[4]{};
  MNMXCORL bounds_{};
  // These initialisers run when the fixture is constructed, before SetUp assigns its own values,
  // so they hold what the globals were beforehand. prefix_ and bounds_ are saved inside SetUp
  // instead, ahead of the assignments there.
  int same_ = SameDepthFilter, diff_ = DiffDepthFilter, doFilter_ = DoFilter, offset_ = DepthOffset;
  int metric_ = isMetricEncoded, unit_ = g_eUnitType.load(), want_ = WantExtendedText, hazard_ = ShowHazardAreas;
};

// A negative value makes a shield whatever the flag or name says, and its sign is dropped: -7
// gives 7. Otherwise flag 1 or a non-empty name makes a text, and the rest are symbols; flag 2
// without a name does not count as a text.
TEST_F(ClRecords, PointRecordsDecodeToTheirKind) {
  struct Case {
    int value;
    int textFlag;
    std::string name;
    int kind;
    int decodedValue;
  } cases[] = {
      {12, 0, "", KIND_SYMBOL, 12},  {12, 1, "", KIND_TEXT, 12},   {3, 0, "Dock", KIND_TEXT, 3},
      {-7, 0, "", KIND_SHIELD, 7},   {-7, 1, "I-94", KIND_SHIELD, 7}, {0, 2, "", KIND_SYMBOL, 0},
  };
  for (const auto& c : cases) {
    // The four bytes of the id differ from each other, so reading them in the wrong order would
    // show.
    const auto rec = point_rec(0x01020304, c.value, c.textFlag, 2500, 9999, c.name);
    ASSERT_EQ(static_cast<size_t>(POINT_RECORD_BYTES), rec.size());
    PointObject o{};
    DecodePointRec(&o, rec.data());
    EXPECT_EQ(0x01020304u, o.objectId);
    EXPECT_EQ(c.kind, o.kind) << c.value << " " << c.name;
    EXPECT_EQ(c.decodedValue, o.value) << c.value;
    EXPECT_EQ(2500, o.x);
    EXPECT_EQ(9999, o.y);
    EXPECT_EQ(c.name, o.name);
  }
}

// Sixty-four characters fill the record's name field and leave no NUL in it, so the end has to
// come from the decoder or from GetObjectText. The returned buffer belongs to the caller, who
// gives it back with cl_free.
TEST_F(ClRecords, AnInlineNameOfSixtyFourCharactersIsReturnedWholeAndTerminated) {
  const std::string name(64, 'w');
  PointObject o{};
  // The record is a temporary that is gone after this statement, so the object must hold its own
  // copy of the name by the time GetObjectText runs.
  DecodePointRec(&o, point_rec(1, 1, 0, 0, 0, name).data());
  char* text = nullptr;
  ASSERT_EQ(64, GetObjectText(&o, &text));
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(name, std::string(text));
  cl_free(text);
}

TEST_F(ClRecords, ANameTakesAtMostSixtyEightCharactersUpToItsFirstNul) {
  // The explicit length of 5 keeps the inner NUL in the string; built from the bare literal it
  // would already end at "Ab" and the case would prove nothing.
  for (const auto& [name, want] : std::vector<std::pair<std::string, std::string>>{
           {std::string(68, 'L'), std::string(68, 'L')},
           {"Lake Minnetonka", "Lake Minnetonka"},
           {std::string("Ab\0cd", 5), "Ab"}}) {
    std::vector<std::uint8_t> r;
    put32(r, 5000);
    put16(r, 2);
    put16(r, 60000);  // a length far beyond the field
    put16(r, 10);
    put16(r, 20);
    put_text(r, "17", 2);
    // These two bytes are the characters "ww" directly behind the two-character code, which has no
    // NUL of its own in the record. A code read too far would come out as "17ww" and not as "17".
    put16(r, 0x7777);
    put_text(r, name, 68);
    ASSERT_EQ(static_cast<size_t>(NAME_RECORD_BYTES), r.size());
    NameObject n{};
    DecodeNameRec(&n, r.data());
    EXPECT_EQ(5000u, n.population);
    EXPECT_EQ(2, n.kind);
    EXPECT_EQ(60000, n.nameLength);
    EXPECT_EQ(10, n.x);
    EXPECT_EQ(20, n.y);
    EXPECT_STREQ("17", n.code);
    EXPECT_EQ(want, std::string(n.name));
  }
}

// The output is filled with 0xEE beforehand so that a byte the decoder skips can be told from one
// it copies. Index 3 must still hold 0xEE, where a plain copy would have put 4.
TEST_F(ClRecords, ATextRecordCopyKeepsItsFourthByte) {
  unsigned char in[TEXT_RECORD_BYTES];
  for (int i = 0; i < TEXT_RECORD_BYTES; ++i) in[i] = static_cast<unsigned char>(i + 1);
  unsigned char out[TEXT_RECORD_BYTES];
  std::memset(out, 0xEE, sizeof out);
  DecodeTextRec(out, in);
  for (int i = 0; i < TEXT_RECORD_BYTES; ++i) EXPECT_EQ(i == 3 ? 0xEE : i + 1, out[i]) << i;
}

// "mmtext.bin" in a test folder: one data run from offset 0 and one index
// level of `perBlock` entries.
class ClObjectTexts : public ClRecords {
 protected:
  // Each text is its id, its length and its bytes, closed by a record with id 0x7FFFFFFF. The
  // index follows, and the last 20 bytes give the entries a block, the index's offset and the
  // number of texts. For one text "Ramp" the record takes 12 bytes and the end record 8, so the
  // index starts at 20. The list must not be empty, since front() supplies the first id of the
  // block.
  void write(const std::vector<std::pair<int, std::string>>& texts, int perBlock = 2, int endLength = -1) {
    std::vector<std::uint8_t> f;
    for (const auto& [id, s] : texts) {
      put32(f, id);
      put32(f, static_cast<std::int64_t>(s.size()));
      put_text(f, s, s.size());
    }
    put32(f, 0x7FFFFFFF);
    put32(f, endLength);
    const auto index = static_cast<std::int64_t>(f.size());
    put32(f, texts.front().first);
    put32(f, 0);
    for (int k = 0; k < perBlock; ++k) {
      put32(f, 0);
      put32(f, -1);
    }
    put32(f, 0);
    put32(f, perBlock);
    put32(f, 1);
    put32(f, index);
    put32(f, static_cast<std::int64_t>(texts.size()));
    std::snprintf(SCFPath, sizeof SCFPath, "%s/", dir_.path().c_str());
    // Three bytes, so the terminator is copied along with "mm". The prefix and "text.bin" together
    // give the name of the file written below.
    std::memcpy(MapPrefix, "mm", 3);
    lakecard_test::write_bytes(dir_.path() + "/mmtext.bin", f);
  }
  // Flag 1 with an empty name makes a text object that carries no text itself, so whatever comes
  // back was found in the file by id. `out` is left as it was when there is no text; the return
  // value is the length.
  int text_of(std::uint32_t id, std::string* out) {
    PointObject o{};
    DecodePointRec(&o, point_rec(id, 1, 1, 0, 0, "").data());
    char* text = nullptr;
    const int n = GetObjectText(&o, &text);
    if (text != nullptr) {
      *out = text;
      cl_free(text);
    }
    return n;
  }
  test_support::TempRoot dir_{test_support::kFolderOnly};
};

// The first lookup asks for an id the file does hold, so its 0 can be due to nothing but the
// switch. Later misses check that the search wants an exact id: 18 lies between 17 and 30 and must
// not give a neighbour's text.
TEST_F(ClObjectTexts, TextsAreFoundByObjectIdOnlyWhileExtendedTextIsWanted) {
  write({{10, "Public access"}, {17, "Boat ramp"}, {30, "Fuel"}});
  std::string s;
  WantExtendedText = 0;
  EXPECT_EQ(0, text_of(17, &s));
  WantExtendedText = 1;
  EXPECT_EQ(9, text_of(17, &s));
  EXPECT_EQ("Boat ramp", s);
  EXPECT_EQ(4, text_of(30, &s));
  EXPECT_EQ("Fuel", s);
  EXPECT_EQ(0, text_of(9, &s)) << "below the block's first id";
  EXPECT_EQ(0, text_of(18, &s)) << "between two texts";
  EXPECT_EQ(0, text_of(0xFFFFFFF0u, &s)) << "beyond the id range";
}

// The file changes between the lookups and each lookup must see its present state: a failed one
// must not be remembered once the file exists, and a good one must not hide the refused file that
// replaces it.
TEST_F(ClObjectTexts, UnreadableFilesGiveNoText) {
  WantExtendedText = 1;
  std::string s;
  // Set by hand because write(), which normally does this, has not run yet.
  std::snprintf(SCFPath, sizeof SCFPath, "%s/", dir_.path().c_str());
  std::memcpy(MapPrefix, "mm", 3);
  EXPECT_EQ(0, text_of(10, &s)) << "no file";
  write({{10, "Ramp"}}, 64);
  EXPECT_EQ(4, text_of(10, &s)) << "64 entries a block is the most";
  write({{10, "Ramp"}}, 65);
  EXPECT_EQ(0, text_of(10, &s)) << "65 entries a block is refused";
  lakecard_test::write_bytes(dir_.path() + "/mmtext.bin", {1, 2, 3});
  EXPECT_EQ(0, text_of(10, &s)) << "shorter than its header";
}

TEST_F(ClObjectTexts, ALengthBeyondTheHeapIsRefused) {
  WantExtendedText = 1;
  write({{10, "Ramp"}});
  // Make the record claim 0x7FFFFFF0 bytes.
  std::vector<std::uint8_t> f;
  put32(f, 10);
  put32(f, 0x7FFFFFF0);
  // Taken before the lookup and compared after it: a refused text must leave nothing allocated.
  // The claimed length, 2147483632 bytes, is far beyond the 1048576 of the fixture's heap.
  const int free_before = ClFreeMemorySize();
  // "r+b" overwrites the first eight bytes in place and keeps the rest, so the end record and the
  // index stay as write() made them. Opening with "wb" would empty the file.
  std::FILE* fp = std::fopen((dir_.path() + "/mmtext.bin").c_str(), "r+b");
  ASSERT_NE(nullptr, fp);
  ASSERT_EQ(8u, std::fwrite(f.data(), 1, 8, fp));
  std::fclose(fp);
  std::string s;
  EXPECT_EQ(0, text_of(10, &s));
  EXPECT_EQ(free_before, ClFreeMemorySize());
}

// Without the metric flag depths are in feet: 12 gives 3.6576 m, shown as "3.7" in unit 1, and 2
// fathoms in unit 2. With it they are quarter metres: 40 is 10 m, hence "32.8" feet or "5.5"
// fathoms. Unit 1 then keeps the quarters exactly, as in "2.25", and a whole number is written
// without decimals. The unknown unit 7 is shown like unit 0.
TEST_F(ClRecords, DepthTextsInEveryUnit) {
  struct Case {
    int metric;
    int unit;
    int depth;
    const char* text;
  } cases[] = {
      {0, 0, 12, "12"},   {0, 1, 12, "3.7"},  {0, 2, 12, "2"},   {0, 7, 12, "12"},
      {1, 1, 10, "2.5"},  {1, 1, 9, "2.25"},  {1, 1, 8, "2"},    {1, 1, 11, "2.75"},
      {1, 0, 40, "32.8"}, {1, 2, 40, "5.5"},  {0, 1, 100, "30.5"}, {1, 1, 400, "100"},
  };
  for (const auto& c : cases) {
    isMetricEncoded = c.metric;
    g_eUnitType = c.unit;
    char text[32];
    FormatDepthText(c.depth, text, sizeof text);
    EXPECT_STREQ(c.text, text) << c.metric << " " << c.unit << " " << c.depth;
  }
}

// The distance is |dx| + |dy| and a label exactly at the limit is kept: 150 + 149 = 299 is
// dropped, 150 + 150 = 300 stays. Measured in a straight line the latter would be about 212 and
// would be dropped. For another depth the limit is 48, so 47 goes and 24 + 24 stays.
TEST_F(ClRecords, TheSameDepthKeepsItsDistanceAndOthersTheirs) {
  ASSERT_EQ(0, FilterNearbyText(12, 1000, 1000));
  struct Case {
    int value;
    int dx;
    int dy;
    int dropped;
  } cases[] = {
      {12, 200, 0, 1}, {12, 150, 149, 1}, {12, 150, 150, 0}, {13, 60, 0, 0}, {13, 47, 0, 1}, {13, 24, 24, 0},
  };
  for (const auto& c : cases) {
    // Cuts the table back to the first label at (1000, 1000), so that one case's kept label cannot
    // affect the next.
    nTextInImage = 1;
    EXPECT_EQ(c.dropped, FilterNearbyText(c.value, 1000 + c.dx, 1000 + c.dy)) << c.value << " " << c.dx << " " << c.dy;
    EXPECT_EQ(c.dropped != 0 ? 1 : 2, nTextInImage);
  }
  EXPECT_EQ(1, FilterNearbyText(12, -1, 50000)) << "outside the view";
  EXPECT_EQ(1, FilterNearbyText(12, 50000, 100001)) << "outside the view";
  DoFilter = 0;
  nTextInImage = 1;
  EXPECT_EQ(0, FilterNearbyText(12, 1000, 1000));
  EXPECT_EQ(1, nTextInImage) << "nothing is recorded with the filter off";
}

// Neighbours are 2 apart against a limit of 1, so none blocks another while the table fills. The
// positions reach about twice MAX_TEXT_IN_IMAGE and must stay inside the view's 100000, or labels
// would be dropped for that reason.
TEST_F(ClRecords, TheTableStopsRecordingWhenFull) {
  SameDepthFilter = 1;
  DiffDepthFilter = 1;
  for (int i = 0; i < MAX_TEXT_IN_IMAGE; ++i) ASSERT_EQ(0, FilterNearbyText(i, i * 2, 0));
  EXPECT_EQ(MAX_TEXT_IN_IMAGE, nTextInImage);
  EXPECT_EQ(0, FilterNearbyText(5, 90000, 90000));
  EXPECT_EQ(MAX_TEXT_IN_IMAGE, nTextInImage);
  EXPECT_EQ(0, FilterNearbyText(5, 90000, 90000)) << "the unrecorded label blocks nothing";
}

// The label's value plus the offset must be above zero: with -12, "12" gives 0 and is dropped
// while "13" gives 1 and is kept. The length must be 1 to 7 characters, so "10000000" goes
// although its value is large. Leading zeros do not matter to the value.
TEST_F(ClRecords, LabelsAtOrAboveTheOffsetAreDroppedAndCountsOutsideOneToSevenToo) {
  DepthOffset = -12;
  SameDepthFilter = 0;
  DiffDepthFilter = 0;
  ClInstance inst{};
  ClRenderContext ctx{};
  ctx.pInstance = &inst;
  struct Case {
    const char* chars;
    int count;
    bool placed;
  } cases[] = {
      {"5", 1, false}, {"12", 2, false}, {"13", 2, true}, {"0", 1, false}, {"", 0, false},
      {"1000000", 7, true}, {"10000000", 8, false}, {"00013", 5, true},
  };
  // The instance has no fonts and the target no pixels, so the test does not look at the drawing:
  // an entry in the table is the sign that a label got past the checks.
  for (const auto& c : cases) {
    nTextInImage = 0;
    DisplayTextChar(&ctx, c.chars, c.count, 500, 500, 0, 14, 0);
    EXPECT_EQ(c.placed ? 1 : 0, nTextInImage) << c.chars;
  }
  DepthOffset = 0;
  nTextInImage = 0;
  DisplayTextChar(&ctx, "0", 1, 500, 500, 0, 14, 0);
  EXPECT_EQ(0, nTextInImage) << "a single 0 is never drawn";
  DisplayTextChar(&ctx, "7", 1, 500, 500, 0, 14, 1);
  EXPECT_EQ(0, nTextInImage) << "an exempt label skips the table";
}

TEST_F(ClRecords, HazardDepthsTakeTheHazardColourRedInTheLowByte) {
  ShowHazardAreas = 1;
  const int hazard = HazardDepth;
  // DepthLabelColor puts red in the low byte, while DepthColor's result has its outer bytes the
  // other way round. That is why the comparisons with a band colour below cross bits 0 to 7 with
  // bits 16 to 23.
  const int c = DepthLabelColor(hazard);
  EXPECT_EQ(HazardDepthColor.rgbRed, c & 0xFF);
  EXPECT_EQ(HazardDepthColor.rgbGreen, (c >> 8) & 0xFF);
  EXPECT_EQ(HazardDepthColor.rgbBlue, (c >> 16) & 0xFF);
  const int deeper = DepthLabelColor(hazard + 1);
  const int band = DepthColor(hazard + 1, hazard + 1, HighlightDepth, HighlightDepthRange, ShowDepthColors);
  EXPECT_EQ(band & 0xFF, (deeper >> 16) & 0xFF);
  EXPECT_EQ((band >> 16) & 0xFF, deeper & 0xFF);
  // With hazard areas off, the hazard depth itself must fall back to its band colour.
  ShowHazardAreas = 0;
  EXPECT_EQ(DepthLabelColor(hazard), DepthLabelColor(hazard)) << "stable";
  const int shallow = DepthColor(hazard, hazard, HighlightDepth, HighlightDepthRange, ShowDepthColors);
  EXPECT_EQ((shallow >> 16) & 0xFF, DepthLabelColor(hazard) & 0xFF);
}

// Angles are in tenths of a degree and the view's rotation in whole degrees. Between 900 and 2700,
// both ends excluded, the text would be upside down and gets 180 more: 901 rounds to 90 and gives
// 270, 905 gives 91 + 180 = 271. A flipped result is not brought under 360, so 2699 gives 450. A
// negative sum gets 360 added, as 30 - 90 becomes 300, and an angle of 0 ignores the rotation.
TEST(ClTextAngle, TextsTurnWithTheViewAndStayUpright) {
  struct Case {
    int angle10;
    int rotation;
    int degrees;
  } cases[] = {
      {1800, 0, 360}, {900, 0, 90},   {901, 0, 270},  {2699, 0, 450},  {2700, 0, 270}, {0, 45, 0},
      {100, 10, 20},  {904, 0, 270},  {905, 0, 271},  {-100, 0, 350}, {3599, 0, 360}, {300, -90, 300},
  };
  for (const auto& c : cases) EXPECT_EQ(c.degrees, TextDegrees(c.angle10, c.rotation)) << c.angle10 << " " << c.rotation;
}

// The centre of the view lands at half the target's size, (100, 50). At 2 metres a pixel, 20 m
// east adds 10 to x and 10 m north takes 5 from y, since y grows downwards here.
TEST(ClGridToTarget, PositionsFollowTheScaleAndTheRotation) {
  ClInstance inst{};
  inst.dblLastScale = 2.0;
  ClRenderContext ctx{};
  ctx.pInstance = &inst;
  ctx.target.iWidth = 200;
  ctx.target.iHeight = 100;
  ctx.iCenterEasting = 5000;
  ctx.iCenterNorthing = 7000;
  int x = 0, y = 0;
  GridToTarget(&ctx, 5000, 7000, &x, &y);
  EXPECT_EQ(100, x);
  EXPECT_EQ(50, y);
  GridToTarget(&ctx, 5020, 7010, &x, &y);  // 10 px east, 5 px north
  EXPECT_EQ(110, x);
  EXPECT_EQ(45, y);
  ctx.iRotation = 90;
  GridToTarget(&ctx, 5020, 7000, &x, &y);  // east turns to the top at a quarter turn
  EXPECT_NEAR(100, x, 1);
  EXPECT_NEAR(40, y, 1);
}

TEST_F(ClRecords, ADepthLabelIsDrawnIntoTheTarget) {
  ClInstance inst{};
  inst.dblLastScale = 1.0;
  test_support::TempRoot dir{test_support::kFolderOnly};
  // The trailing slash is needed because file names are appended to the path directly.
  std::snprintf(inst.szPath, sizeof inst.szPath, "%s/", dir.path().c_str());
  std::vector<lakefont_test::TxGlyph> glyphs;
  for (const char ch : std::string("0123456789.")) glyphs.push_back(lakefont_test::tx_solid(ch, 4, 6));
  lakecard_test::write_bytes(std::string(inst.szPath) + "fonts.txt", {'1', '4', ',', 'f', '.', 'b', 'i', 'n', '\n'});
  lakecard_test::write_bytes(std::string(inst.szPath) + "f.bin", lakefont_test::tx_font(glyphs));
  ASSERT_EQ(clError_Success, TextImagesInit(&inst.textImages, inst.szPath, 14));
  ClRenderContext ctx{};
  ctx.pInstance = &inst;
  ASSERT_TRUE(BmCreate(&ctx.target, 64, 64, nullptr));
  ctx.iCenterEasting = 500;
  ctx.iCenterNorthing = 500;
  // Pixels other than the fill, and whether all lie near the centre.
  auto drawn = [&](bool* nearCentre) {
    int n = 0;
    *nearCentre = true;
    for (int i = 0; i < 64 * 64; ++i) {
      if (ctx.target.pData[i] == 0xFF) continue;
      ++n;
      // The target is 64 pixels square and the label sits on the view's centre, so its middle is
      // pixel (32, 32). The box is symmetrical, so the check holds whichever end of the memory is
      // the top row.
      if (std::abs(i % 64 - 32) > 12 || std::abs(i / 64 - 32) > 12) *nearCentre = false;
    }
    return n;
  };
  std::memset(ctx.target.pData, 0xFF, 64 * 64);
  DisplayTextChar(&ctx, "15", 2, 500, 500, 0, 14, 0);
  bool near = false;
  EXPECT_GE(drawn(&near), 2 * 4 * 6) << "two glyphs drawn";
  EXPECT_TRUE(near) << "centred on the position";
  std::memset(ctx.target.pData, 0xFF, 64 * 64);
  // The table still holds the entry of the first call, so this label is at distance 0 from one of
  // its own depth, below the limit of 300.
  DisplayTextChar(&ctx, "15", 2, 500, 500, 0, 14, 0);
  EXPECT_EQ(0, drawn(&near)) << "the same depth at the same place is dropped";
  EXPECT_EQ(clError_Success, ctx.textError);
  // Called directly, since DisplayTextChar would drop a "1" this close to the "15" before it came
  // to look for a font. The list names no font of size 99.
  EXPECT_EQ(clError_FontFileMissing, QVDisplayTextChar(&ctx, "1", 1, 500, 500, 0, 99, 0, 0));
  EXPECT_EQ(clError_FontFileMissing, ctx.textError);
  BmDestroy(&ctx.target);
  TextImagesDestroy(&inst.textImages);
}

}  // namespace
