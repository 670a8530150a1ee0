// The drawing log of the screen (testing aid) and the layout checker that
// reads it: what the drawing calls record for a display page, the file a
// shown page's log becomes, and the checker's rules at their bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/images.h"
#include "board/draw_log.h"
#include "canvas.h"
#include "graphics/g_box.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_line.h"
#include "graphics/g_truetype.h"
#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"
#include "support/layout_check.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "text_env.h"

namespace {

using test_support::DrawLog;
using test_support::DrawRecord;

constexpr COLOR kLogWhite = 0xFFFF;

// A file that doesn't exist reads as an empty string, which the test with the log switched off
// uses to see that nothing was written.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs drawing calls on a full-size page with the log switched on. A test begins the page, draws,
// and calls shown() to end it and get its log back through the file, so both the writer and the
// parser take part.
class DrawLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TRUE, text_test::start_engine(text_test::kInternationalModel, LANGUAGE_ENGLISH));
    // Giving a path switches the log on, and the null path in TearDown switches it off again, so
    // tests outside this fixture don't log.
    DRAW_LOG_vSetPathForTests(path_.c_str());
  }
  void TearDown() override {
    DRAW_LOG_vSetPathForTests(nullptr);
    text_test::set_language(LANGUAGE_ENGLISH);
  }
  // Ends the page's frame and reads back the log the panel would write.
  DrawLog shown() {
    // The frame must be ended before it is written: the end fixes the records and the checksum
    // that the file then carries.
    DRAW_LOG_vEndPage(page_.bmp.pBuffer);
    EXPECT_EQ(TRUE, DRAW_LOG_bWriteShown(reinterpret_cast<const COLOR*>(page_.bmp.pBuffer)));
    DrawLog log;
    std::string error;
    // A log that can't be parsed is reported here, but the test goes on with whatever was read.
    EXPECT_TRUE(test_support::parse_draw_log(slurp(path_), &log, &error)) << error;
    return log;
  }
  // Keeps the order of the log, so index 0 is the first record of that kind drawn.
  std::vector<DrawRecord> of_kind(const DrawLog& log, DrawRecord::Kind k) {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : log.records) {
      if (r.kind == k) out.push_back(r);
    }
    return out;
  }
  // The box, in screen rows, of the page's pixels not of the marker colour.
  std::vector<int> painted_box() const {
    // Starts inside out, so the first painted pixel replaces all four values. A page with nothing
    // painted gives 800, 480, -1, -1.
    std::vector<int> b{800, 480, -1, -1};
    for (const auto& [x, y] : page_.painted(DRAW_LOG_MARKER)) {
      // Logical y counts up from the bottom and the log's rows count down from the top: y 200 is
      // row 279.
      const int row = 479 - y;
      b = {std::min(b[0], x), std::min(b[1], row), std::max(b[2], x), std::max(b[3], row)};
    }
    return b;
  }

  // Must stay above path_, which is built from it when the fixture is made.
  test_support::TempRoot dir_{test_support::kFolderOnly};
  std::string path_ = dir_.path() + "/draw.log";
  Canvas page_{800, 480};
};

// Compares the logged box with one found by looking at the pixels, so a record made from font
// metrics instead of painted pixels would fail.
TEST_F(DrawLogTest, ATextsRecordIsTheBoxOfThePixelsItPaintedCutToTheClip) {
  struct Case {
    const char* text;
    PIXEL x, y;
    S32 clipRight;  // 799: no cut
  };
  const Case cases[] = {
      {"Est Pos Error", 30, 200, 799},
      {"gyp", 400, 10, 799},           // descenders near the bottom
      {"Average CNO", 600, 300, 650},  // cut by the clip's right edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case begins the page anew, which sets all pixels to the marker and drops the earlier
    // records. Without this the painted box would take in the previous text as well.
    DRAW_LOG_vBeginPage(page_.bmp.pBuffer);
    page_.bmp.s32ClipRight = c.clipRight;
    POINT at{c.x, c.y};
    G_TRUETYPE_M_vPut(&page_.bmp, c.text, &at, kLogWhite, myriad_pro_size17_font_def_ptr);
    // Put back at once, as the page and its clip are shared by all the cases.
    page_.bmp.s32ClipRight = 799;
    const DrawLog log = shown();
    const auto texts = of_kind(log, DrawRecord::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, c.text);
    EXPECT_EQ((std::vector<int>{texts[0].left, texts[0].top, texts[0].right, texts[0].bottom}), painted_box());
    EXPECT_LE(texts[0].right, c.clipRight);
  }
}

TEST_F(DrawLogTest, APageBeginsAllMarkerAndItsLogCarriesTheChecksumOfItsPixels) {
  DRAW_LOG_vBeginPage(page_.bmp.pBuffer);
  EXPECT_TRUE(page_.painted(DRAW_LOG_MARKER).empty());
  POINT at{10, 10};
  G_BOX_vDrawFilled(&page_.bmp, 0x1234, &at, 5, 5);
  const DrawLog log = shown();
  EXPECT_EQ(log.marker, DRAW_LOG_MARKER);
  EXPECT_EQ(log.checksum, DRAW_LOG_u64Checksum(reinterpret_cast<const COLOR*>(page_.bmp.pBuffer), 800));
  // A drawing after the end changes the pixels, not the log: the reader sees
  // the log no longer belongs to the picture.
  G_BOX_vDrawFilled(&page_.bmp, 0x4321, &at, 5, 5);
  EXPECT_NE(log.checksum, DRAW_LOG_u64Checksum(reinterpret_cast<const COLOR*>(page_.bmp.pBuffer), 800));
  // The page is ended and written a second time, yet the late box is still missing from the
  // records.
  EXPECT_EQ(shown().records.size(), 1u);
}

TEST_F(DrawLogTest, ALogCarriesWhenItsFrameWasDrawnOnTheLogsClock) {
  // 5000 seconds given in nanoseconds; the product needs 64 bits, hence the suffixes.
  svc_clock::use_virtual(5000ull * 1000000000ull);
  const S32 begin = lm_gettime(nullptr);
  DRAW_LOG_vBeginPage(page_.bmp.pBuffer);
  // The clock moves only between the beginning and the end of the page, so the two logged times
  // must lie exactly 2345 ms apart.
  svc_clock::advance_ms(2345);
  const DrawLog log = shown();
  const S32 end = lm_gettime(nullptr);
  // Ended before the first ASSERT, so a failure can't leave the virtual clock running for later
  // tests.
  test_support::end_virtual_clock();
  ASSERT_TRUE(log.drawn);
  EXPECT_EQ(log.drawn_from_ms, begin);
  EXPECT_EQ(log.drawn_to_ms, end);
  EXPECT_EQ(end - begin, 2345);
}

// Draws one shape of each sort and then counts the records. The clip set for the first box stays
// on, and the other shapes all lie inside it.
TEST_F(DrawLogTest, FillsAreOneRecordCutToTheClipAndOnlyStraightLinesAreEdges) {
  DRAW_LOG_vBeginPage(page_.bmp.pBuffer);
  page_.bmp.s32ClipLeft = 100;
  page_.bmp.s32ClipBottom = 50;
  POINT a{90, 40};
  G_BOX_vDrawFilled(&page_.bmp, 0x1111, &a, 20, 30);  // cut to x 100..109, y 50..69
  POINT o{200, 100};
  G_BOX_vDraw(&page_.bmp, 0x2222, &o, 10, 6);  // four edges
  POINT s{300, 300}, e{340, 320};
  G_LINE_vDraw(&page_.bmp, 0x3333, &s, &e);  // slanted: no edge
  POINT t{400, 100};
  G_BOX_vDrawFilledAlpha(&page_.bmp, 0x4444, &t, 10, 10, 128);  // see-through: not a fill
  POINT r{500, 200};
  // Logged as a single fill of the whole 40 by 20 box, rounded corners included.
  G_BOX_vDrawRoundedFilled(&page_.bmp, 0x5555, &r, 40, 20, 5);
  const DrawLog log = shown();
  const auto fills = of_kind(log, DrawRecord::kFill);
  ASSERT_EQ(fills.size(), 2u);
  // The rows are turned over, so the higher y gives the top: y 50..69 becomes rows 410..429.
  EXPECT_EQ((std::vector<int>{fills[0].left, fills[0].top, fills[0].right, fills[0].bottom}),
            (std::vector<int>{100, 479 - 69, 109, 479 - 50}));
  EXPECT_EQ((std::vector<int>{fills[1].left, fills[1].top, fills[1].right, fills[1].bottom}),
            (std::vector<int>{500, 479 - 219, 539, 479 - 200}));
  const auto edges = of_kind(log, DrawRecord::kEdge);
  // Exactly four, so neither the slanted line nor any of the filled shapes added an edge.
  ASSERT_EQ(edges.size(), 4u);
  for (const DrawRecord& d : edges) {
    // An edge is a box one pixel thick in at least one direction. The outline covers x 200..209
    // and y 100..105, which are rows 374..379.
    EXPECT_TRUE(d.left == d.right || d.top == d.bottom);
    EXPECT_GE(d.left, 200);
    EXPECT_LE(d.right, 209);
    EXPECT_GE(d.top, 479 - 105);
    EXPECT_LE(d.bottom, 479 - 100);
  }
}

// The boxes are 5, 6 and 7 pixels wide so that a record tells which call it came from.
TEST_F(DrawLogTest, OnlyAPageBetweenBeginAndEndIsRecorded) {
  Canvas other{800, 480, 0x0101};
  POINT at{10, 10};
  G_BOX_vDrawFilled(&page_.bmp, 0x1234, &at, 5, 5);  // not begun
  DRAW_LOG_vBeginPage(page_.bmp.pBuffer);
  G_BOX_vDrawFilled(&other.bmp, 0x1234, &at, 5, 5);  // another buffer
  EXPECT_TRUE(other.painted(0x0101).size() == 25u);  // drawn, marker-free
  G_BOX_vDrawFilled(&page_.bmp, 0x1234, &at, 6, 6);
  const DrawLog log = shown();
  ASSERT_EQ(log.records.size(), 1u);
  // Both bounds are inclusive, so a difference of 5 means 6 pixels: the box drawn between begin
  // and end.
  EXPECT_EQ(log.records[0].right - log.records[0].left, 5);
  G_BOX_vDrawFilled(&page_.bmp, 0x1234, &at, 7, 7);  // ended
  EXPECT_EQ(shown().records.size(), 1u);
}

TEST_F(DrawLogTest, OffTheLogTouchesNoPixelAndWritesNoFile) {
  // Undoes what SetUp switched on.
  DRAW_LOG_vSetPathForTests(nullptr);
  Canvas c{800, 480, 0x0101};
  DRAW_LOG_vBeginPage(c.bmp.pBuffer);
  // With the log on, beginning a page would have covered the background with the marker.
  EXPECT_TRUE(c.painted(0x0101).empty());
  DRAW_LOG_vEndPage(c.bmp.pBuffer);
  EXPECT_EQ(FALSE, DRAW_LOG_bWriteShown(reinterpret_cast<const COLOR*>(c.bmp.pBuffer)));
  EXPECT_TRUE(slurp(path_).empty());
}

TEST_F(DrawLogTest, APaletteIconsRecordIsTheBoxOfItsPixelsInTheClip) {
  // 479 leaves the icon whole, while 210 cuts off its upper part, so no painted pixel may lie
  // above row 479 - 210 = 269.
  for (const S32 clipTop : {479, 210}) {
    SCOPED_TRACE(clipTop);
    DRAW_LOG_vBeginPage(page_.bmp.pBuffer);
    page_.bmp.s32ClipTop = clipTop;
    const POINT at{300, 200};
    G_ICON_vPut(&page_.bmp, &wpt_large_buoy_icon, &at);  // 24 x 24, transparent round its shape
    page_.bmp.s32ClipTop = 479;
    const DrawLog log = shown();
    ASSERT_EQ(log.records.size(), 1u);
    const DrawRecord& p = log.records[0];
    EXPECT_EQ(p.kind, DrawRecord::kPaint);
    // The icon's transparent margin keeps the marker colour, so the record must hug the visible
    // shape rather than the full 24 by 24 square.
    EXPECT_EQ((std::vector<int>{p.left, p.top, p.right, p.bottom}), painted_box());
    EXPECT_GE(p.top, 479 - clipTop);
  }
}

// Both calls may draw more than once to make up one text. The log must still show one record for
// each, or the checker would see the parts as texts touching one another.
TEST_F(DrawLogTest, AnOutlinedTextAndAPrefixedTextAreOneTextEach) {
  DRAW_LOG_vBeginPage(page_.bmp.pBuffer);
  POINT at{100, 200};
  G_STRING_vPutWithOutline(&page_.bmp, kLogWhite, &at, myriad_pro_bold_size17_font_def_ptr,
                           reinterpret_cast<const BYTE*>("12.5 ft"), 0x0000);
  POINT fixed{300, 200};
  G_TRUETYPE_vPutNumWidthFixed(&page_.bmp, "34.7", &fixed, kLogWhite, 40, 0);
  const DrawLog log = shown();
  const auto texts = of_kind(log, DrawRecord::kText);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "12.5 ft");
  EXPECT_EQ(texts[1].text, "34.7");
  EXPECT_TRUE(test_support::layout_faults(log, test_support::DecodedPng{}).empty());
}

// ---- The checker's rules, on logs made by hand ----

DrawRecord text(int layer, int l, int t, int r, int b, const char* words = "T") {
  // The order is kind, layer, left, top, right, bottom and words. Rows count from the top and all
  // four bounds are inclusive.
  return {DrawRecord::kText, layer, l, t, r, b, words};
}
DrawRecord fill(int layer, int l, int t, int r, int b) { return {DrawRecord::kFill, layer, l, t, r, b, ""}; }
DrawRecord edge(int layer, int l, int t, int r, int b) { return {DrawRecord::kEdge, layer, l, t, r, b, ""}; }
DrawRecord paint(int layer, int l, int t, int r, int b) { return {DrawRecord::kPaint, layer, l, t, r, b, ""}; }

// A black screen has no pixel of the marker colour, so the rule on unpainted pixels stays quiet
// and only the records decide.
test_support::DecodedPng blank() {
  test_support::DecodedPng img;
  img.width = 800;
  img.height = 480;
  img.rgb.assign(800 * 480 * 3, 0);
  return img;
}

// The order of `records` is the order of drawing, which several rules depend on.
struct RuleCase {
  const char* what;
  std::vector<DrawRecord> records;
  const char* fault;  // a part of the one fault expected; nullptr: none
};

// Cases come in pairs on either side of a limit. The free columns between two texts are the next
// left minus the last right minus 1: 50 and 53 leave 2 and pass, 50 and 52 leave 1 and fail, 50
// and 50 give -1. Layers matter too: a fill of layer 343 may cover a text of layer 21, while one
// of layer 345 may not cover a text of layer 258.
TEST(LayoutCheck, EachRuleAtItsBounds) {
  const RuleCase cases[] = {
      {"texts sharing two columns overlap", {text(21, 10, 10, 50, 20, "A"), text(21, 49, 12, 80, 22, "B")}, "overlap"},
      {"texts sharing one column touch", {text(21, 10, 10, 50, 20, "A"), text(21, 50, 12, 80, 22, "B")}, "-1 columns"},
      {"texts sharing two columns and a row", {text(21, 10, 10, 50, 20), text(21, 49, 20, 80, 30)}, nullptr},
      {"no column between", {text(21, 10, 10, 50, 20), text(21, 51, 10, 80, 20)}, "0 columns between"},
      {"one column between", {text(21, 10, 10, 50, 20), text(21, 52, 10, 80, 20)}, "1 columns between"},
      {"two columns between", {text(21, 10, 10, 50, 20), text(21, 53, 10, 80, 20)}, nullptr},
      {"a number's unit at once", {text(259, 10, 10, 50, 40, "21"), text(259, 51, 10, 60, 30, "ft")}, nullptr},
      {"a number's decimals at once", {text(259, 10, 10, 50, 40, "41"), text(259, 51, 25, 70, 40, ".5")}, nullptr},
      {"a label and its value at once", {text(152, 10, 10, 50, 40, "CNO"), text(152, 51, 10, 70, 40, "38")}, "touch"},
      {"touching rows above each other", {text(21, 10, 10, 50, 20), text(21, 51, 21, 80, 30)}, nullptr},
      {"a shadow two pixels off", {text(21, 10, 10, 50, 20, "S"), text(21, 12, 12, 52, 22, "S")}, nullptr},
      {"a fill of the same layer after the text", {text(21, 10, 10, 50, 20), fill(21, 50, 0, 60, 40)}, "cut by"},
      {"a fill of the same layer beside the text", {text(21, 10, 10, 50, 20), fill(21, 51, 0, 60, 40)}, nullptr},
      {"a fill of the same layer over all of it", {text(283, 10, 10, 50, 20), fill(283, 10, 10, 50, 20)}, nullptr},
      {"a fill of the same layer a row short", {text(283, 10, 10, 50, 20), fill(283, 10, 11, 50, 20)}, "cut by"},
      {"a bar of another layer over all of it", {text(258, 10, 10, 50, 20), fill(345, 0, 0, 799, 40)}, "cut by"},
      {"a bar of another layer after the text", {text(236, 10, 10, 50, 20), fill(345, 0, 15, 799, 40)}, "cut by"},
      {"a menu over the view's text", {text(21, 10, 10, 50, 20), fill(343, 0, 0, 420, 479)}, nullptr},
      {"a cut text a menu covers later",
       {text(152, 10, 10, 50, 20), fill(152, 40, 0, 90, 30), fill(284, 0, 0, 420, 479), text(284, 20, 12, 60, 22)},
       "cut by"},
      {"a menu's text over a covered view text",
       {text(151, 10, 10, 50, 20), fill(284, 0, 0, 420, 479), text(284, 20, 12, 60, 22)},
       nullptr},
      {"a line through the text", {text(21, 10, 10, 50, 20), edge(21, 0, 20, 799, 20)}, "crossed"},
      {"a line of the same layer drawn before", {edge(152, 0, 20, 799, 20), text(152, 10, 10, 50, 20)}, "crossed"},
      {"another layer's line under the text", {edge(69, 0, 15, 799, 15), text(210, 10, 10, 50, 20)}, nullptr},
      {"another layer's line over the text", {text(210, 10, 10, 50, 20), edge(69, 0, 15, 799, 15)}, "crossed"},
      {"a line one row below", {text(21, 10, 10, 50, 20), edge(21, 0, 21, 799, 21)}, nullptr},
      {"a line painted over before the text",
       {edge(21, 0, 15, 799, 15), fill(21, 0, 0, 799, 30), text(21, 10, 10, 50, 20)},
       nullptr},
      {"a menu's frame over a view text", {text(21, 10, 10, 50, 20), edge(284, 30, 0, 30, 479)}, nullptr},
      {"a menu's picture within its box", {fill(343, 347, 0, 612, 230), paint(343, 347, 0, 612, 230)}, nullptr},
      {"a menu's picture a column beyond its box",
       {paint(343, 346, 0, 612, 230), fill(343, 347, 0, 612, 230)},
       "beyond its own drawing"},
      {"a menu's picture alone", {paint(283, 0, 0, 419, 479)}, "(none)"},
      {"a view's picture", {paint(21, 0, 0, 419, 479)}, nullptr},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    DrawLog log;
    log.marker = DRAW_LOG_MARKER;
    log.records = c.records;
    const auto faults = test_support::layout_faults(log, blank());
    if (c.fault == nullptr) {
      // The message is built only when the check fails, so faults[0] is never read from an empty
      // list.
      EXPECT_TRUE(faults.empty()) << faults[0];
    } else {
      // Exactly one fault is wanted, so a rule that reports the same trouble twice fails as well.
      // ASSERT also protects the index below and ends the whole test, leaving the remaining cases
      // unrun.
      ASSERT_EQ(faults.size(), 1u);
      EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
  }
}

// With no records at all, the picture alone must produce the fault.
TEST(LayoutCheck, PixelsLeftWithTheMarkerAreCountedWithTheirBox) {
  DrawLog log;
  log.marker = DRAW_LOG_MARKER;
  test_support::DecodedPng img = blank();
  EXPECT_TRUE(test_support::layout_faults(log, img).empty());
  const std::uint32_t m = test_support::rgb565_to_rgb888(DRAW_LOG_MARKER);
  // The box comes from different pixels: the first gives the left and top, the second the right
  // and bottom. The third lies inside and only adds to the count.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{3, 400}, {120, 479}, {40, 410}}) {
    // Three bytes per pixel, row by row: (3, 400) starts at byte (400 * 800 + 3) * 3 = 960009.
    const size_t i = (static_cast<size_t>(y) * 800 + x) * 3;
    // The colour is packed with red in bits 16 to 23, green below it and blue lowest; each cast
    // keeps just the low eight bits.
    img.rgb[i] = static_cast<std::uint8_t>(m >> 16);
    img.rgb[i + 1] = static_cast<std::uint8_t>(m >> 8);
    img.rgb[i + 2] = static_cast<std::uint8_t>(m);
  }
  const auto faults = test_support::layout_faults(log, img);
  ASSERT_EQ(faults.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests how the message
  // begins.
  EXPECT_EQ(faults[0].rfind("3 pixels were not painted", 0), 0u) << faults[0];
  EXPECT_NE(faults[0].find("(3,400)-(120,479)"), std::string::npos) << faults[0];
}

// The log is plain text: a frame line first, then one line for each record with its kind, layer
// and four bounds. A text's words run to the end of the line, spaces included.
TEST(LayoutCheck, ALogIsReadBackAsWrittenAndABrokenOneIsRefused) {
  DrawLog log;
  std::string error;
  ASSERT_TRUE(
      test_support::parse_draw_log("frame 00000000000000ff marker f81f view 151\ntext 343 1 2 3 4 Sonar Control\nfill "
                                   "21 0 0 799 479\nedge 5 6 7 6 9\n",
                                   &log, &error))
      << error;
  // The checksum and the marker are read as hexadecimal, the view and the bounds as decimal.
  EXPECT_EQ(log.checksum, 0xFFu);
  EXPECT_EQ(log.marker, 0xF81F);
  EXPECT_EQ(log.view, 151);
  // The line with the drawing times is optional, and a log without it is still valid.
  EXPECT_FALSE(log.drawn);
  ASSERT_EQ(log.records.size(), 3u);
  EXPECT_EQ(log.records[0].text, "Sonar Control");
  EXPECT_EQ(log.records[0].layer, 343);
  EXPECT_EQ(log.records[2].kind, DrawRecord::kEdge);
  // The numbers 5 6 7 6 9 are layer 5, left 6, top 7, right 6 and bottom 9: an upright edge.
  EXPECT_EQ(log.records[2].bottom, 9);
  EXPECT_FALSE(test_support::parse_draw_log("text 1 2 3 4 5 x\n", &log, &error));  // no frame line
  EXPECT_FALSE(
      test_support::parse_draw_log("frame 00000000000000ff marker f81f view 1\nbox 1 2 3 4 5\n", &log, &error));
  // A fill needs five numbers, and a line with only three makes the whole log invalid.
  EXPECT_FALSE(test_support::parse_draw_log("frame 00000000000000ff marker f81f view 1\nfill 1 2 3\n", &log, &error));
  // Reuses the log that held the earlier results, so the times checked below must come from this
  // line.
  ASSERT_TRUE(test_support::parse_draw_log("frame 00000000000000ff marker f81f view 1\ndrawn 1200 1450\n", &log, &error))
      << error;
  EXPECT_TRUE(log.drawn);
  EXPECT_EQ(log.drawn_from_ms, 1200);
  EXPECT_EQ(log.drawn_to_ms, 1450);
  // Both times, the end not before the beginning.
  EXPECT_FALSE(test_support::parse_draw_log("frame 00000000000000ff marker f81f view 1\ndrawn 1200\n", &log, &error));
  EXPECT_FALSE(
      test_support::parse_draw_log("frame 00000000000000ff marker f81f view 1\ndrawn 1450 1200\n", &log, &error));
}

}  // namespace
