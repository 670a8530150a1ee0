// Data boxes and the readout column: bar placement and styles, the digits
// box's font step, units and placeholders, measuring, the X origin right of
// the column and the column's width by height band.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/g_fonts.h"
#include "info_env.h"
#include "text/phrases.h"

namespace {

using info_test::id;

// The three colours differ, so a pixel tells what painted it. The background is 1 and not 0, so
// that even something drawn in colour 0 counts as painted.
constexpr COLOR kBoxBack = 0x0001;
constexpr COLOR kBar = 0xF800;
constexpr COLOR kText = 0xFFFF;

// The boxes are drawn on small canvases and judged by their pixels and by the widths the drawing
// and measuring functions return. Row 0 is the bottom row.
class InfoBox : public info_test::InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    // The entries the boxes draw with, distinct from the background.
    gCOLOR_pcolColorTable[131] = kBar;
    // Entry 35 colours the values and units, entry 131 the black bar and the right-aligned text,
    // so the tests can count them separately.
    gCOLOR_pcolColorTable[35] = kText;
    gCOLOR_pcolColorTable[236] = 0x07E0;
  }
  // The expected width is measured with the real font, after the text is converted to the encoding
  // of the language in use, so no pixel widths are written into the tests.
  static U32 text_width(U32 size, const char* ascii) {
    char text[T_INFO_VALUE_TEXT_BYTES] = {};
    U_WSTRING_vAscii2Unicode(text, ascii, 0, U_WSTRING_bIsUnicodeLanguage());
    return G_STRING_u32GetWidth(T_INFO_pFont(size), reinterpret_cast<const BYTE*>(text));
  }
  // The rows of a column that hold the colour.
  static std::vector<int> rows_of(const Canvas& c, int x, COLOR colour) {
    // Filled from the bottom row upwards, so front() is the lowest row of the colour and back()
    // the highest.
    std::vector<int> rows;
    for (int y = 0; y < c.bmp.pixels_high; ++y) {
      if (c.at(x, y) == colour) rows.push_back(y);
    }
    return rows;
  }
  // Both corners belong to the area.
  static int count(const Canvas& c, int x0, int y0, int x1, int y1, COLOR colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += c.at(x, y) == colour ? 1 : 0;
    return n;
  }
};

TEST_F(InfoBox, BarAtTheBottomKeepsItsHeightAndAboveItGrowsByOneEachWay) {
  struct Case {
    S32 y;
    int first;
    int last;
  };
  // At y 0 the 10 rows are 0 to 9. Above the bottom a row is added at each end, so y 1 covers 0 to
  // 11 and y 2 covers 1 to 12. In a canvas 50 high, y -20 means 50 - 20 = 30, which gives 29 to
  // 40.
  const Case cases[] = {{0, 0, 9}, {1, 0, 11}, {2, 1, 12}, {-20, 29, 40}};  // -20: 20 below the top of 50
  for (const Case& c : cases) {
    Canvas canvas(40, 50, kBoxBack);
    T_INFO_vDrawInfoBar(&canvas.bmp, 10, 10, 5, c.y, IBS_BLACK_BAR);
    const std::vector<int> rows = rows_of(canvas, 7, kBar);
    ASSERT_FALSE(rows.empty()) << c.y;
    EXPECT_EQ(rows.front(), c.first) << c.y;
    EXPECT_EQ(rows.back(), c.last) << c.y;
    // First and last row alone would not reveal a gap inside the bar; the number of rows does.
    EXPECT_EQ(static_cast<int>(rows.size()), c.last - c.first + 1) << c.y;
    // Width 10 from x 5.
    EXPECT_EQ(canvas.at(4, c.first), kBoxBack);
    EXPECT_EQ(canvas.at(5, c.first), kBar);
    EXPECT_EQ(canvas.at(14, c.first), kBar);
    EXPECT_EQ(canvas.at(15, c.first), kBoxBack);
  }
  // A negative x counts from the right edge.
  Canvas canvas(40, 50, kBoxBack);
  // In a canvas 40 wide, x -10 means 40 - 10 = 30, so the bar of width 10 fills 30 to 39.
  T_INFO_vDrawInfoBar(&canvas.bmp, 10, 10, -10, 0, IBS_BLACK_BAR);
  EXPECT_EQ(canvas.at(29, 0), kBoxBack);
  EXPECT_EQ(canvas.at(30, 0), kBar);
  EXPECT_EQ(canvas.at(39, 0), kBar);
}

TEST_F(InfoBox, EveryStyleFillsWithItsEntryOrNothing) {
  struct Case {
    INFO_BOX_STYLE style;
    U32 entry;  // 0: nothing drawn
  };
  const Case cases[] = {
      {IBS_NONE, 0},
      {IBS_GRAY_ROUNDED_BORDER, 128},
      {IBS_GRAY_ROUNDED_BORDER_SANS_BACKGROUND, 0},
      {IBS_ALWAYS_BLACK_ROUNDED_BAR, 32},
      {IBS_DK_GRAY_ROUNDED_BAR, 130},
      {IBS_LT_GRAY_ROUNDED_BAR, 129},
      {IBS_WHITE_ROUNDED_BAR, 128},
      {IBS_BLACK_BAR, 131},
      {IBS_RED_BAR, 132},
      {IBS_WHITE_BAR, 128},
      {IBS_ALWAYS_WHITE_BAR, 35},
      {IBS_DRUVE_LIGHT_GRAY_BAR, 236},
      {IBS_DRUVE_DARK_GRAY_BAR, 238},
      {IBS_DRUVE_QUORVELLIN_YELLOW_BAR, 241},
      {static_cast<INFO_BOX_STYLE>(17), 0},
  };
  // The last case is a number cast to the style type; it has to be accepted and draw nothing.
  for (const Case& c : cases) {
    // Each style's entry gets a colour derived from its own index, so a bar filled from a
    // neighbouring entry would not match.
    if (c.entry != 0) gCOLOR_pcolColorTable[c.entry] = static_cast<COLOR>(0x1234 + c.entry);
    Canvas canvas(60, 60, kBoxBack);
    T_INFO_vDrawInfoBar(&canvas.bmp, 40, 40, 10, 0, c.style);
    if (c.entry == 0) {
      EXPECT_TRUE(canvas.painted(kBoxBack).empty()) << c.style;
    } else {
      // The bar covers x 10 to 49 and y 0 to 39, so this pixel lies in the middle, clear of
      // rounded corners and outlines.
      EXPECT_EQ(canvas.at(30, 20), gCOLOR_pcolColorTable[c.entry]) << c.style;
    }
  }
  // The rounded border: its outline in entry 130, the fill inside.
  gCOLOR_pcolColorTable[130] = 0x0F0F;
  gCOLOR_pcolColorTable[128] = 0x7777;
  Canvas canvas(60, 60, kBoxBack);
  T_INFO_vDrawInfoBar(&canvas.bmp, 40, 40, 10, 0, IBS_GRAY_ROUNDED_BORDER);
  // The outline is three pixels wide: x 10 to 12 carry its colour and the fill begins at 13.
  EXPECT_EQ(canvas.at(10, 20), 0x0F0F);
  EXPECT_EQ(canvas.at(12, 20), 0x0F0F);
  EXPECT_EQ(canvas.at(13, 20), 0x7777);
  // Semi-transparent: blended with the layer's alpha (its low byte).
  gCOLOR_pcolColorTable[238] = 0xFFFF;
  // Only the low byte 0x80 is kept as alpha; the higher bytes are there to show that they are
  // ignored.
  T_INFO_vSetAlpha(0xABCD0080u);
  EXPECT_EQ(T_INFO_u8Alpha(), 0x80);
  Canvas blended(60, 60, 0x0000);
  T_INFO_vDrawInfoBar(&blended.bmp, 40, 40, 10, 0, IBS_SEMITRANSPARENT_DRUVE_DARK_GRAY_BAR);
  // White over black at alpha 0x80 must give something between the two, so neither the old
  // background nor the plain entry may remain.
  EXPECT_NE(blended.at(30, 20), 0x0000);
  EXPECT_NE(blended.at(30, 20), 0xFFFF);
}

TEST_F(InfoBox, FiveCharacterValueStepsTheFontDown) {
  put_float("IVLT", 123.4f, D_VOLTAGE);
  Canvas canvas(400, 120, kBoxBack);
  // Large tenths: the tenths follow the value font, so the width is the text's.
  const S32 w = T_INFO_nDrawDigitsInfoBox(&canvas.bmp, 0, 100, 0, 0, FOURCC("IVLT"), T_INFO_pFont(71), T_INFO_pFont(14),
                                          T_INFO_pFont(71), LARGE_TENTHS, IBS_NONE, INSTRUMENTATION_JUSTIFY_RIGHT, 0);
  EXPECT_EQ(w, static_cast<S32>(text_width(44, "123.4")));
  // Without a real difference between the two fonts the width check above would prove nothing.
  EXPECT_LT(text_width(44, "123.4"), text_width(71, "123.4"));
  // Three characters narrower than 158 stay in the font given; wider ones
  // step down.
  ASSERT_LE(text_width(71, "1.4"), 158u);
  // Confirms that the two sample texts lie on either side of the 158 limit with the fonts in use;
  // otherwise the cases below would not test the step.
  ASSERT_GT(text_width(71, "12.4"), 158u);
  put_float("IVLT", 1.4f, D_VOLTAGE);
  const S32 w4 =
      T_INFO_nDrawDigitsInfoBox(&canvas.bmp, 0, 100, 0, 0, FOURCC("IVLT"), T_INFO_pFont(71), T_INFO_pFont(14),
                                T_INFO_pFont(71), LARGE_TENTHS, IBS_NONE, INSTRUMENTATION_JUSTIFY_RIGHT, 0);
  EXPECT_EQ(w4, static_cast<S32>(text_width(71, "1.4")));
  put_float("IVLT", 12.4f, D_VOLTAGE);
  EXPECT_EQ(T_INFO_nDrawDigitsInfoBox(&canvas.bmp, 0, 100, 0, 0, FOURCC("IVLT"), T_INFO_pFont(71), T_INFO_pFont(14),
                                      T_INFO_pFont(71), LARGE_TENTHS, IBS_NONE, INSTRUMENTATION_JUSTIFY_RIGHT, 0),
            static_cast<S32>(text_width(44, "12.4")));
  // The steps.
  const U32 steps[][2] = {{71, 44}, {62, 44}, {44, 38}, {38, 32}, {32, 26}, {26, 21}, {21, 21}, {14, 14}};
  // Both 71 and 62 go to 44, and from there one size down at a time. 21 and 14 return themselves,
  // so asking for a smaller font always yields a usable one.
  for (const auto& s : steps) EXPECT_EQ(T_INFO_pSmallerFont(T_INFO_pFont(s[0]))->u32Height, s[1]) << s[0];
}

TEST_F(InfoBox, AbsentItemShowsThePlaceholder) {
  Canvas canvas(300, 100, kBoxBack);
  const S32 w =
      T_INFO_nDrawDigitsInfoBox(&canvas.bmp, 0, 80, 0, 0, FOURCC("INON"), T_INFO_pFont(44), T_INFO_pFont(14),
                                T_INFO_pFont(44), SMALL_TENTHS, IBS_NONE, INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK, 0);
  // With a minimum width of 0 the function returns the width of the text itself.
  EXPECT_EQ(w, static_cast<S32>(text_width(44, "---")));
  EXPECT_GT(count(canvas, 0, 0, w, 79, kText), 20);  // the dashes are drawn
  // At least the minimum width.
  EXPECT_EQ(
      T_INFO_nDrawDigitsInfoBox(&canvas.bmp, 150, 80, 0, 0, FOURCC("INON"), T_INFO_pFont(44), T_INFO_pFont(14),
                                T_INFO_pFont(44), SMALL_TENTHS, IBS_NONE, INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK, 0),
      150);
  // Measuring treats an absent item differently from drawing: it returns 0 and ignores the minimum
  // of 10, while the drawn box above keeps its 150.
  EXPECT_EQ(T_INFO_nMeasureInfoBox(10, FOURCC("INON"), T_INFO_pFont(44), T_INFO_pFont(14), IBS_NONE, 0), 0);
}

TEST_F(InfoBox, PropSpeedBoxesShowNoUnits) {
  put_u32("SUSP", U_MPS);
  // Units after the value (left justification): they fall between the
  // value's end and the title at x 98.
  for (const char* item : {"ISPD", "IPPT"}) {
    put_float(item, 5.0f, D_SPEED);
    Canvas canvas(300, 60, kBoxBack);
    T_INFO_nDrawDigitsInfoBox(&canvas.bmp, 0, 50, 0, 0, id(item), T_INFO_pFont(26), T_INFO_pFont(14), T_INFO_pFont(26),
                              NO_TENTHS, IBS_NONE, JUSTIFY_LEFT, 0);
    // The window starts just past the digit, which is drawn from x 4, and ends at 96, before the
    // title. Pixels in the text colour there can only be units.
    const int from = 4 + static_cast<int>(text_width(26, "5")) + 1;
    const int units = count(canvas, from, 0, 96, 59, kText);
    if (std::string(item) == "IPPT") {
      EXPECT_EQ(units, 0);
    } else {
      // ISPD is the counterpart that does have units; it proves that the window lies where they
      // are drawn.
      EXPECT_GT(units, 5);
    }
  }
}

TEST_F(InfoBox, MeasuringAddsTheBorderAndKeepsTheMinimum) {
  put_u32("SUDP", U_METRES);
  put_float("IDEP", 12.3f, D_DEPTH);
  // With large tenths the whole value is measured in one font, so the expected width is "12.3" in
  // size 44 plus "m" in size 14.
  put_u32("SFMT", LARGE_TENTHS);
  const S32 text = static_cast<S32>(text_width(44, "12.3")) +
                   static_cast<S32>(G_STRING_u32GetWidth(T_INFO_pFont(14), reinterpret_cast<const BYTE*>("m")));
  // A rounded border adds 13 to the text and a plain bar only 1. The minimum replaces the sum when
  // it is larger, as the 500 below shows.
  EXPECT_EQ(T_INFO_nMeasureInfoBox(0, FOURCC("IDEP"), T_INFO_pFont(44), T_INFO_pFont(14), IBS_GRAY_ROUNDED_BORDER, 0),
            text + 13);
  EXPECT_EQ(T_INFO_nMeasureInfoBox(0, FOURCC("IDEP"), T_INFO_pFont(44), T_INFO_pFont(14),
                                   IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER, 0),
            text + 13);
  EXPECT_EQ(T_INFO_nMeasureInfoBox(0, FOURCC("IDEP"), T_INFO_pFont(44), T_INFO_pFont(14), IBS_BLACK_BAR, 0), text + 1);
  EXPECT_EQ(T_INFO_nMeasureInfoBox(500, FOURCC("IDEP"), T_INFO_pFont(44), T_INFO_pFont(14), IBS_BLACK_BAR, 0), 500);
  // Small tenths with a smaller tenths font measures the integer, one digit and 8.
  const S32 small = T_INFO_nMeasureDigitsInfoBox(0, FOURCC("IDEP"), T_INFO_pFont(44), T_INFO_pFont(14),
                                                 T_INFO_pFont(21), SMALL_TENTHS, IBS_BLACK_BAR, 0);
  // The tenths digit is measured as a "4" although the value is 12.3, so the width does not depend
  // on which digit is shown.
  EXPECT_EQ(small, static_cast<S32>(text_width(44, "12") + G_FONTS_u32GetWidth(T_INFO_pFont(21), '4') + 8) +
                       static_cast<S32>(G_STRING_u32GetWidth(T_INFO_pFont(14), reinterpret_cast<const BYTE*>("m"))) +
                       1);
}

TEST_F(InfoBox, TitlesByTheItemShown) {
  EXPECT_STREQ((*T_INFO_pBoxTitle(FOURCC("IDEP")))[0], "Depth");
  EXPECT_STREQ((*T_INFO_pBoxTitle(FOURCC("ITMT")))[0], "Temp");
  EXPECT_STREQ((*T_INFO_pBoxTitle(FOURCC("IHDG")))[0], "COG");
  EXPECT_STREQ((*T_INFO_pBoxTitle(FOURCC("IETF")))[0], "ETA");
  EXPECT_STREQ((*T_INFO_pBoxTitle(FOURCC("IPPT")))[0], "Prop Speed");
  // An item without a title gives null, and the drawing function below has to accept such an item
  // and paint nothing.
  EXPECT_EQ(T_INFO_pBoxTitle(FOURCC("IXYZ")), nullptr);
  Canvas canvas(200, 40, kBoxBack);
  POINT at{0, 0};
  T_INFO_vDrawInfoBoxTitle(&canvas.bmp, &at, FOURCC("IXYZ"), T_INFO_pFont(14), 0);
  EXPECT_TRUE(canvas.painted(kBoxBack).empty());
  T_INFO_vDrawInfoBoxTitle(&canvas.bmp, &at, FOURCC("IDEP"), T_INFO_pFont(14), 0);
  EXPECT_FALSE(canvas.painted(kBoxBack).empty());
}

TEST_F(InfoBox, TextRightEndsAtTheGivenXAndNeverStartsLeftOfZero) {
  Canvas canvas(200, 40, kBoxBack);
  // Text "Depth" has to end at x 150, so the area from 151 on stays free of its colour.
  T_INFO_vDrawTextRight(&canvas.bmp, 150, 10, &Info_Depth, T_INFO_pFont(14), 0);
  const U32 w = text_width(14, "Depth");
  EXPECT_EQ(count(canvas, 151, 0, 199, 39, kBar), 0);
  EXPECT_GT(count(canvas, 150 - static_cast<int>(w), 0, 150, 39, kBar), 10);
  Canvas narrow(200, 40, kBoxBack);
  // The text is wider than 5 pixels, so ending at x 5 would put its start left of the canvas. It
  // starts at 0 instead and its end moves to about its own width, which is where the pixels are
  // looked for.
  T_INFO_vDrawTextRight(&narrow.bmp, 5, 10, &Info_Depth, T_INFO_pFont(14), 0);
  EXPECT_GT(count(narrow, static_cast<int>(w) - 3, 0, static_cast<int>(w) + 2, 39, kBar), 0);
}

// A slot holds the id of a descriptor such as BDEP, and the descriptor holds the id of the live
// item, here IDEP. The column takes up space only if that chain leads to something that can be
// shown.
class InfoGeometry : public info_test::InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    put_u32("BDEP", FOURCC("IDEP"), D_FCID);
    put_float("IDEP", 3.0f, D_DEPTH);
    // Both sets start switched off, the SIS slots and the SC5 slots used while navigating, so each
    // test fills just the ones it needs.
    for (const char* slot : {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SC50", "SC51", "SC52", "SC53", "SC54"}) {
      put_u32(slot, 0, D_FCID);
    }
  }
  static void view(S32 v) { put_s32("CVEW", v, D_SIGNED32); }
  static void boxes(U32 option) { put_u32("SDBO", option, D_FCID); }
};

TEST_F(InfoGeometry, XOriginByViewModeAndSlots) {
  // One displayable slot is enough for the column; without it the views below that give 160 for
  // boxes switched on would have nothing to make room for.
  put_u32("SIS1", FOURCC("BDEP"), D_FCID);
  struct Case {
    S32 view;
    U32 option;
    U32 origin;
  };
  // Views 22 and 71 start at 300 with the boxes off, and view 22 keeps 300 with them on, so the
  // column is not added on top. Views 151 to 153 give 160 even with the boxes off, while 154 does
  // so only with them on. Overlaid boxes move nothing.
  const Case cases[] = {
      {10, DATA_BOXES_OFF, 0},    {10, DATA_BOXES_OVERLAY, 0}, {10, DATA_BOXES_ON, 160},   {22, DATA_BOXES_OFF, 300},
      {71, DATA_BOXES_OFF, 300},  {22, DATA_BOXES_ON, 300},    {151, DATA_BOXES_OFF, 160}, {152, DATA_BOXES_OFF, 160},
      {153, DATA_BOXES_OFF, 160}, {154, DATA_BOXES_OFF, 0},    {150, DATA_BOXES_OFF, 0},   {0, DATA_BOXES_ON, 0},
      {4, DATA_BOXES_ON, 0},      {8, DATA_BOXES_ON, 0},       {74, DATA_BOXES_ON, 0},     {154, DATA_BOXES_ON, 160},
      {155, DATA_BOXES_ON, 0},    {159, DATA_BOXES_ON, 0},     {160, DATA_BOXES_ON, 160},  {3, DATA_BOXES_ON, 160},
  };
  for (const Case& c : cases) {
    view(c.view);
    boxes(c.option);
    EXPECT_EQ(T_INFO_u32XOrigin(), c.origin) << "view " << c.view << " option " << c.option;
  }
}

TEST_F(InfoGeometry, XOriginNeedsASlotNamingAnExistingItem) {
  view(10);
  boxes(DATA_BOXES_ON);
  EXPECT_EQ(T_INFO_u32XOrigin(), 0u);  // every slot "Off"
  put_u32("SIS3", FOURCC("BNON"), D_FCID);
  EXPECT_EQ(T_INFO_u32XOrigin(), 0u);  // names no item
  put_u32("SIS3", FOURCC("BDEP"));     // not an id slot
  EXPECT_EQ(T_INFO_u32XOrigin(), 0u);
  put_u32("SIS3", FOURCC("BDEP"), D_FCID);
  EXPECT_EQ(T_INFO_u32XOrigin(), 160u);
  // While navigating the navigating set counts.
  put_u32("INIP", 1);
  // SIS3 still names a valid box, but it no longer counts once INIP is set, and the navigating
  // slots are all off.
  EXPECT_EQ(T_INFO_u32XOrigin(), 0u);
  put_u32("SC54", FOURCC("BDEP"), D_FCID);
  EXPECT_EQ(T_INFO_u32XOrigin(), 160u);
}

TEST_F(InfoGeometry, ColumnWidthByHeightBand) {
  struct Case {
    int slot;
    S32 minY;
    S32 maxY;
    S32 width;
  };
  // A slot counts when the band touches its rows, both ends included. The limits give rows -2 to
  // 98 for slot 4, 94 to 194 for slot 3, 190 to 290 for slot 2, 286 to 386 for slot 1 and 382 to
  // 482 for slot 0. Neighbours are 96 apart and share five rows.
  const Case cases[] = {
      // Slot 4 only: the column exists for bands starting at y 98 or lower.
      {4, 97, 480, 162},
      {4, 98, 480, 162},
      {4, 99, 480, 0},
      {4, 0, -2, 162},
      {4, 0, -3, 0},
      // Slot 0: the band must reach above 381.
      {0, 0, 381, 0},
      {0, 0, 382, 162},
      {0, 482, 500, 162},
      {0, 483, 500, 0},
      // Slot 1: 386 and above 285.
      {1, 386, 480, 162},
      {1, 387, 480, 0},
      {1, 0, 285, 0},
      {1, 0, 286, 162},
      // Slot 2: 290 and 190 or more.
      {2, 290, 480, 162},
      {2, 291, 480, 0},
      {2, 0, 189, 0},
      {2, 0, 190, 162},
      // Slot 3: 194 and above 93.
      {3, 194, 480, 162},
      {3, 195, 480, 0},
      {3, 0, 93, 0},
      {3, 0, 94, 162},
  };
  const char* slots[] = {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5"};
  for (const Case& c : cases) {
    // Clears what the case before set, so that a single slot decides the width.
    for (const char* s : slots) put_u32(s, 0, D_FCID);
    put_u32(slots[c.slot], FOURCC("BDEP"), D_FCID);
    EXPECT_EQ(T_INFO_nBoxWidth_SonarView(c.minY, c.maxY), c.width)
        << "slot " << c.slot << " band " << c.minY << ".." << c.maxY;
  }
}

TEST_F(InfoGeometry, ColumnNeedsADisplayableDescriptor) {
  put_u32("SIS5", FOURCC("BTLX"), D_FCID);
  EXPECT_EQ(T_INFO_nBoxWidth_SonarView(0, 480), 0);  // no such descriptor
  // The descriptor exists from here on, but the item it names does not, so there is still nothing
  // to show.
  put_u32("BTLX", FOURCC("ITLX"), D_FCID);
  EXPECT_EQ(T_INFO_nBoxWidth_SonarView(0, 480), 0);  // its live item is missing
  // Static, so that the address stored in an item that never expires stays valid after the test
  // returns.
  static int renderer = 0;                           // only its address is stored
  // Replacing the id by a pointer turns the same descriptor into one with a renderer, which needs
  // no live item.
  H_DATABASE_bUpdateEverythingVoidPointer(FOURCC("BTLX"), &renderer, P_NORMAL, D_POINTER, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(T_INFO_nBoxWidth_SonarView(0, 480), 162);  // a renderer
  // The track-chart view: the navigating set only while navigating.
  EXPECT_EQ(T_INFO_nBoxWidth_TrackChartView(0, 480), 162);
  // An INIP of 0 must behave like the missing INIP of the check before.
  put_u32("INIP", 0);
  EXPECT_EQ(T_INFO_nBoxWidth_TrackChartView(0, 480), 162);
  put_u32("INIP", 1);
  // The ordinary slot is still filled, but while navigating only the second set is looked at, and
  // it is empty. The sonar view switches sets in the same way.
  EXPECT_EQ(T_INFO_nBoxWidth_TrackChartView(0, 480), 0);
  EXPECT_EQ(T_INFO_nBoxWidth_SonarView(0, 480), 0);
  put_u32("SC52", FOURCC("BDEP"), D_FCID);
  EXPECT_EQ(T_INFO_nBoxWidth_TrackChartView(0, 480), 162);
}

}  // namespace
