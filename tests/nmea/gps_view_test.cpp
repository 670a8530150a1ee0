// The GPS diagnostic view: satellite items from GSV blocks, the in-line test
// ring and its averages, the fix-type and source texts, the working list,
// the label-spacing limits and the label passes, the card sizes, and the
// drawn view (written as PNG into the binary folder) and its layout: every
// pixel of the page painted, texts apart and clear of the lines, labels
// inside the sky box, in a wide-text language too.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/png_write.h"
#include "graphics/canvas.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "runtime/language.h"
#include "support/language_env.h"
#include "navdata/u_nav.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_gpsview.h"
#include "nmea/t_nmea_parse.h"
#include "nmea_env.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_wstring.h"
#include "support/test_paths.h"

namespace {

U32 pack(U32 num, U32 el, U32 az, U32 cno, bool used) {
  return (used ? 1u : 0u) << 31 | cno << 24 | az << 15 | el << 8 | num;
}

void put_u32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_sat(bool glonass, int channel, U32 value) {
  H_DATABASE_bUpdateEverythingU32(T_NMEA_fcidSatelliteItem(glonass ? TRUE : FALSE, channel), value, P_NORMAL,
                                  D_SAT_DATA, nullptr, DB_NEVER_EXPIRES);
}

class GpsView : public nmea_test::NmeaFixture {
 protected:
  void SetUp() override {
    NmeaFixture::SetUp();
    ext_ = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    in_ = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
    ASSERT_NE(ext_, nullptr);
    ASSERT_NE(in_, nullptr);
  }
  void TearDown() override {
    T_NMEA_vSetSystemStateForTest(STATE_STARTUP);
    L_SEMA_SetPending(SEMA_USER_TEST);
    NmeaFixture::TearDown();
  }
  // One satellite block through the parser's seam; the rest of the text.
  std::string parse(const std::string& block, int channel, NMEA_PORT_INFO* port, bool glonass = false) {
    text_.assign(block.begin(), block.end());
    text_.push_back('\0');
    char* cur = text_.data();
    T_NMEA_vParseSatelliteDetails(&cur, channel, port, glonass ? TRUE : FALSE);
    return cur;
  }
  static U32 item(bool glonass, int channel, bool* there = nullptr) {
    U32 v = 0xDEADBEEF;
    const bool ok =
        H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteItem(glonass ? TRUE : FALSE, channel), &v, nullptr, nullptr) != FALSE;
    if (there != nullptr) *there = ok;
    return v;
  }
  std::vector<char> text_;
  NMEA_PORT_INFO* ext_ = nullptr;
  NMEA_PORT_INFO* in_ = nullptr;
};

TEST_F(GpsView, SatelliteBlocksArePackedOrPublishedAsZero) {
  ext_->pnSatsInUse = static_cast<int*>(H_MEMORY_pvCalloc(NMEA_SATS_IN_USE_SLOTS, sizeof(int)));
  ext_->pnSatsInUse[0] = 12;
  ext_->pnSatsInUse[1] = 5;
  ext_->pnSatsInUse[3] = 7;  // after the ending 0: not in use
  struct Case {
    const char* block;
    U32 want;
    const char* rest;
  };
  const Case cases[] = {
      {"05,45,120,40,12,1,2,3", pack(5, 45, 120, 40, true), "12,1,2,3"},
      {"07,10,20,30*4A", pack(7, 10, 20, 30, false), "*4A"},
      {"99,90,359,99", pack(99, 90, 359, 99, false), ""},
      {"00,45,120,40", 0, ""},
      {"100,45,120,40", 0, ""},
      {"12,91,120,40", 0, ""},
      {"12,-1,120,40", 0, ""},
      {"12,45,360,40", 0, ""},
      {"12,45,120,100", 0, ""},
      {"12,45,120,-1", 0, ""},
      {"12,45,120,", pack(12, 45, 120, 0, true), ""},
      {"12,,,", pack(12, 0, 0, 0, true), ""},
      {"-3,45,120,40", 0, ""},
      {"x,45,120,40", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.block, 3, ext_), c.rest) << c.block;
    EXPECT_EQ(item(false, 3), c.want) << c.block;
  }
  // GLONASS items and the channel bounds.
  parse("70,30,200,35", 20, ext_, true);
  EXPECT_EQ(item(true, 20), pack(70, 30, 200, 35, false));
  parse("70,30,200,35", 1, ext_, true);
  EXPECT_EQ(item(true, 1), pack(70, 30, 200, 35, false));
  for (int channel : {0, 21}) {
    EXPECT_EQ(parse("70,30,200,35,1", channel, ext_), "1") << "the cursor still moves";
    bool there = true;
    item(false, channel, &there);
    EXPECT_FALSE(there && channel != 0) << channel;
  }
}

TEST_F(GpsView, TheInLineTestRingSignalsAfterTenValues) {
  in_->GPSWritePriority = P_INTERNAL_GPS;
  L_SEMA_SetPending(SEMA_USER_TEST);
  // Outside the in-line test nothing is kept.
  parse("17,40,100,30", 2, in_);
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(17), 998u) << "no data received yet";
  T_NMEA_vSetSystemStateForTest(STATE_INLINE_TEST);
  // GLONASS and other ports are not kept either.
  parse("17,40,100,30", 2, in_, true);
  parse("17,40,100,30", 2, ext_);
  in_->bDataReceived = TRUE;
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(17), 997u);
  in_->bSentenceReceived = TRUE;
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(17), 996u);
  for (int i = 0; i < 9; ++i) {
    parse("17,40,100," + std::to_string(30 + i), 2, in_);
    EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_USER_TEST), -4) << "not yet after " << i + 1;
  }
  parse("17,40,100,49", 2, in_);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_USER_TEST), -5) << "signalled at the tenth";
  // (30 + ... + 38 + 49) / 10
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(17), (30u + 31 + 32 + 33 + 34 + 35 + 36 + 37 + 38 + 49) / 10);
  parse("05,40,100,20", 1, in_);
  // Not in the table: two entries, the last with a satellite being 17.
  EXPECT_EQ(T_NMEA_u32GetAvgCnoValues(23), 1217u);
  L_SEMA_SetPending(SEMA_USER_TEST);
}

TEST_F(GpsView, FixTypeAndSourceTexts) {
  struct Case {
    int gsm, pfi, gpsc;  // -1: missing
    const char* text;
    GPSFixType fix;
  };
  const Case cases[] = {
      {3, 1, -1, "3D Fix", GPS_FIXTYPE_3D},     {2, 1, -1, "2D Fix", GPS_FIXTYPE_2D},
      {1, 1, -1, "Unknown", GPS_FIXTYPE_NONE},  {3, 2, -1, "Enhanced", GPS_FIXTYPE_ENHANCED},
      {3, 0, -1, "No Fix", GPS_FIXTYPE_NONE},   {-1, 1, 1, "Unknown", GPS_FIXTYPE_NONE},
      {-1, 1, -1, "No Fix", GPS_FIXTYPE_NONE},  {3, -1, -1, "No Fix", GPS_FIXTYPE_NONE},
      {-1, 2, 1, "Enhanced", GPS_FIXTYPE_NONE},
  };
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    if (c.gsm >= 0) put_u32("IGSM", static_cast<U32>(c.gsm));
    if (c.pfi >= 0) put_u32("IPFI", static_cast<U32>(c.pfi));
    if (c.gpsc >= 0) put_u32("GPSC", static_cast<U32>(c.gpsc));
    EXPECT_STREQ((*T_NMEA_pFixType())[0], c.text) << c.gsm << " " << c.pfi;
    EXPECT_EQ(T_NMEA_pFixTypeEnum(), c.fix) << c.gsm << " " << c.pfi;
  }
  EXPECT_STREQ((*T_NMEA_pFixTypeFromEnum(GPS_FIXTYPE_UNKNOWN))[0], "No Fix");
  EXPECT_STREQ((*T_NMEA_pFixTypeFromEnum(GPS_FIXTYPE_NONE))[0], "Fix");
  EXPECT_STREQ((*T_NMEA_pFixTypeFromEnum(GPS_FIXTYPE_2D))[0], "Enhanced");
  EXPECT_STREQ((*T_NMEA_pFixTypeFromEnum(GPS_FIXTYPE_FIX))[0], "Enhanced");

  H_DATABASE_vInit();
  EXPECT_EQ(T_NMEA_pGPSSource(), nullptr);
  const std::pair<U32, const char*> sources[] = {{6, "External GPS"}, {12, "External GPS"}, {13, "External GPS"},
                                                 {7, "Internal GPS"}, {0, "Auto"},          {8, "Auto"}};
  for (const auto& [id, text] : sources) {
    put_u32("CGPS", id);
    EXPECT_STREQ(T_NMEA_pGPSSource(), text) << id;
  }
}

TEST_F(GpsView, WorkingListAveragesAndEvenLabels) {
  put_sat(false, 1, pack(3, 40, 30, 40, true));
  put_sat(false, 2, pack(1, 40, 10, 41, false));
  put_sat(false, 3, pack(2, 40, 20, 44, false));
  put_sat(false, 4, 0);
  NMEA_SKY sky;
  T_NMEA_vBuildSky(&sky);
  ASSERT_EQ(sky.nCount, 3);
  EXPECT_EQ(sky.aSat[0].nSatNum, 1);
  EXPECT_EQ(sky.aSat[1].nSatNum, 2);
  EXPECT_EQ(sky.aSat[2].nSatNum, 3);
  EXPECT_EQ(sky.aSat[2].bUsed, TRUE);
  EXPECT_EQ(sky.aSat[0].nAngle, 0);
  EXPECT_EQ(sky.aSat[1].nAngle, 120);
  EXPECT_EQ(sky.aSat[2].nAngle, 240);
  EXPECT_EQ(sky.nAvgCno, 42);
  EXPECT_EQ(sky.nTop4Cno, 0) << "fewer than four signals";
  // A fourth signal; the same number as a GLONASS item: once, the later data.
  put_sat(false, 5, pack(9, 10, 200, 30, false));
  put_sat(true, 1, pack(2, 50, 300, 45, true));
  T_NMEA_vBuildSky(&sky);
  ASSERT_EQ(sky.nCount, 4);
  EXPECT_EQ(sky.aSat[3].nSatNum, 2);
  EXPECT_EQ(sky.aSat[3].nAzimuth, 300);
  EXPECT_EQ(sky.aSat[3].nElevation, 50);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sky.aSat[i].nAngle, 90 * i);
  // C/N0 40 41 44 30 45: (200 x 10 / 5 + 5) / 10 = 40; strongest four 45 44 41 40.
  EXPECT_EQ(sky.nAvgCno, 40);
  EXPECT_EQ(sky.nTop4Cno, (170 * 5 / 2 + 5) / 10);
}

TEST_F(GpsView, AtMostTwentySatellitesTheFirstReadKept) {
  for (int c = 1; c <= 20; ++c) put_sat(false, c, pack(static_cast<U32>(c), 20, static_cast<U32>(c * 17), 30, false));
  for (int c = 1; c <= 20; ++c)
    put_sat(true, c, pack(static_cast<U32>(64 + c), 20, static_cast<U32>(c * 13), 30, false));
  put_sat(true, 5, pack(7, 80, 1, 31, false));  // a number already listed: its later data
  NMEA_SKY sky;
  T_NMEA_vBuildSky(&sky);
  ASSERT_EQ(sky.nCount, 20);
  bool sawSeven = false;
  for (int i = 0; i < 20; ++i) {
    EXPECT_LT(sky.aSat[i].nSatNum, 21) << "GPS satellites keep their places";
    if (i > 0) {
      EXPECT_LE(sky.aSat[i - 1].nAzimuth, sky.aSat[i].nAzimuth);
    }
    if (sky.aSat[i].nSatNum == 7) {
      sawSeven = true;
      EXPECT_EQ(sky.aSat[i].nElevation, 80);
    }
  }
  EXPECT_TRUE(sawSeven);
}

TEST(GpsViewTables, LabelLimitsKeepTheirGapsAndSymmetries) {
  const auto lower_gap = [](int a) { return (a - T_NMEA_u16LowerLimit(static_cast<U16>(a)) + 360) % 360; };
  const auto upper_gap = [](int a) { return (T_NMEA_u16UpperLimit(static_cast<U16>(a)) - a + 360) % 360; };
  EXPECT_EQ(lower_gap(105), 11);
  EXPECT_EQ(upper_gap(105), 13);
  const int rows[][3] = {{0, 33, 33},  {5, 32, 32},  {10, 32, 28}, {15, 31, 25}, {20, 32, 23},
                         {25, 32, 20}, {30, 33, 19}, {35, 33, 17}, {40, 24, 16}, {45, 19, 15},
                         {50, 17, 14}, {55, 16, 13}, {60, 15, 13}, {65, 14, 12}, {70, 13, 12},
                         {75, 13, 11}, {80, 12, 12}, {85, 12, 11}, {90, 12, 12}};
  for (const auto& r : rows) {
    EXPECT_EQ(lower_gap(r[0]), r[1]) << r[0];
    EXPECT_EQ(upper_gap(r[0]), r[2]) << r[0];
  }
  for (int a = 0; a < 360; ++a) {
    EXPECT_GE(lower_gap(a), 11) << a;
    EXPECT_LE(lower_gap(a), 33) << a;
    EXPECT_GE(upper_gap(a), 11) << a;
    EXPECT_LE(upper_gap(a), 33) << a;
    EXPECT_EQ(lower_gap(a), lower_gap((a + 180) % 360)) << a;
    EXPECT_EQ(lower_gap(a), upper_gap((540 - a) % 360)) << a;
    EXPECT_EQ(lower_gap(a), upper_gap((360 - a) % 360)) << a;
  }
}

TEST(GpsViewTables, LabelPassesKeepEachLabelWithinItsNeighboursLimits) {
  const std::vector<std::vector<U16>> skies = {
      {10, 12, 14, 16, 18},
      {0, 5, 90, 95, 100, 180, 350},
      {40, 41, 42, 43, 44, 45, 46, 47, 200, 201, 202, 203},
      {0, 18, 36, 54, 72, 90, 108, 126, 144, 162, 180, 198, 216, 234, 252, 270, 288, 306, 324, 342},
  };
  for (const std::vector<U16>& az : skies) {
    std::vector<SAT_INFO> sats(az.size());
    for (size_t i = 0; i < az.size(); ++i) {
      sats[i] = SAT_INFO{static_cast<U8>(i + 1), 30, az[i], 30, FALSE, 0};
    }
    const int n = static_cast<int>(sats.size());
    T_NMEA_vPlaceLabels(sats.data(), n);
    if (n < 20) {
      // Clockwise room between neighbours, at least the gap the limits ask
      // (a degree's slack: the two tables are rounded separately).
      for (int i = 0; i < n; ++i) {
        const SAT_INFO& s = sats[i];
        const SAT_INFO& nx = sats[(i + 1) % n];
        const int room = (nx.nAngle - s.nAngle + 360) % 360;
        const int lowerGap = (nx.nAngle - T_NMEA_u16LowerLimit(nx.nAngle) + 360) % 360;
        const int upperGap = (T_NMEA_u16UpperLimit(s.nAngle) - s.nAngle + 360) % 360;
        EXPECT_GE(room + 1, std::max(lowerGap, upperGap)) << n << " label " << i << " at " << s.nAngle;
      }
    }
    if (n == 20) {
      // Evenly spread satellites take their own azimuths.
      for (int i = 0; i < n; ++i) EXPECT_EQ(sats[i].nAngle, az[i]) << i;
    }
  }
  // Five labels where four would be left evenly spread: the passes move them
  // toward their satellites.
  std::vector<SAT_INFO> five(5);
  for (int i = 0; i < 5; ++i)
    five[i] = SAT_INFO{static_cast<U8>(i + 1), 30, static_cast<U16>(100 + 2 * i), 30, FALSE, 0};
  T_NMEA_vPlaceLabels(five.data(), 5);
  int near = 0;
  for (const SAT_INFO& s : five) near += std::abs(U_NAV_nHeadingDiff(s.nAzimuth, s.nAngle)) < 72 ? 1 : 0;
  EXPECT_GE(near, 3);
}

// The boxes of the sky plot, logical coordinates: a label's box about its
// anchor and a direction letter's box on the outer ring.
struct PlotBox {
  int x0, y0, x1, y1;
};
PlotBox label_box(U16 angle, int left) {
  const POINT a = T_NMEA_ptLabelAnchor(angle, left);
  return {a.x - 43, a.y - 12, a.x + 43, a.y + 12};
}
struct DirectionLetter {
  const char* name;
  int dx, dy;
};
constexpr DirectionLetter kLetters[] = {{"N", 0, 90}, {"E", 90, 0}, {"S", 0, -90}, {"W", -90, 0}};
PlotBox letter_box(const DirectionLetter& l, int left) {
  const POINT c = T_NMEA_ptSkyCentre();
  return {c.x + left + l.dx - 9, c.y + l.dy - 10, c.x + left + l.dx + 9, c.y + l.dy + 10};
}
// At least one clear pixel between two boxes, across or up and down.
bool apart(const PlotBox& a, const PlotBox& b) {
  return std::max(a.x0, b.x0) - std::min(a.x1, b.x1) >= 2 || std::max(a.y0, b.y0) - std::min(a.y1, b.y1) >= 2;
}

// A label at any angle keeps clear of the four direction letters and stays
// inside the sky box's frame; beside "E" and "W" it moves out sideways.
TEST(GpsViewTables, LabelsAtEveryAngleClearTheDirectionLettersInsideTheSkyBox) {
  for (int left : {0, 159}) {
    int moved = 0;
    for (int a = 0; a < 360; ++a) {
      const PlotBox box = label_box(static_cast<U16>(a), left);
      for (const DirectionLetter& l : kLetters) {
        EXPECT_TRUE(apart(box, letter_box(l, left))) << "label at " << a << " over \"" << l.name << "\"";
      }
      EXPECT_GE(box.x0, left + 1) << a;
      EXPECT_LE(box.x1, left + 419) << a;
      EXPECT_GE(box.y0, 154) << a;
      EXPECT_LE(box.y1, 437) << a;
      const int dy = T_NMEA_ptLabelAnchor(static_cast<U16>(a), left).y - T_NMEA_ptSkyCentre().y;
      moved += std::abs(dy) <= 23 ? 1 : 0;
    }
    // About ten degrees either side of due east and of due west.
    EXPECT_GE(moved, 30) << left;
    EXPECT_LE(moved, 50) << left;
  }
  // On the band's bound: 24 pixels up the box clears "E" by a row and stays
  // on the ring; 22 up it moves out to clear the letter's side by a column.
  for (int a = 0; a < 360; ++a) {
    const POINT p = T_NMEA_ptLabelAnchor(static_cast<U16>(a), 0);
    const int dx = p.x - T_NMEA_ptSkyCentre().x, dy = p.y - T_NMEA_ptSkyCentre().y;
    if (std::abs(dy) == 22) {
      EXPECT_EQ(std::abs(dx), 144) << a;
    }
    if (std::abs(dy) == 24) {
      EXPECT_LT(std::abs(dx), 144) << a;
    }
  }
}

TEST(GpsViewTables, SignalBarsAndCardSizes) {
  const std::pair<U8, U32> bars[] = {{0, 0}, {30, 27}, {49, 45}, {50, 46}, {51, 46}, {99, 46}};
  for (const auto& [cno, w] : bars) EXPECT_EQ(T_NMEA_u32SignalBarWidth(cno), w) << int(cno);
  struct Case {
    U32 freeKB, totalKB;
    const char* text;
  };
  const Case cases[] = {
      {512, 1024, "512/1024KB"},        {512, 1025, "0.5/1.0MB"},        {51200, 102399, "50.0/100.0MB"},
      {51200, 102400, "50/100MB"},      {524288, 1048575, "512/1024MB"}, {524288, 1048576, "0.50/1.0GB"},
      {2621440, 8388608, "2.50/8.0GB"},
  };
  for (const Case& c : cases) {
    char text[48];
    T_NMEA_vFormatCardSize(c.freeKB, c.totalKB, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.totalKB;
  }
}

// ---- The drawn view ----

class GpsViewDrawing : public GpsView {
 protected:
  void SetUp() override {
    GpsView::SetUp();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);  // an international model: every face
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    for (U32 i = 0; i < COLOR_TABLE_ENTRIES; ++i) saved_[i] = gCOLOR_pcolColorTable[i];
    const std::pair<U32, COLOR> entries[] = {{32, 0x0000},  {35, 0xFFFF},  {196, 0xFD20}, {236, 0x07E0},
                                             {237, 0x2104}, {238, 0x001F}, {239, 0x8410}, {240, 0x07FF},
                                             {241, 0xFFE0}, {242, 0xF800}, {243, 0x4208}};
    for (const auto& [n, c] : entries) gCOLOR_pcolColorTable[n] = c;
  }
  void TearDown() override {
    for (U32 i = 0; i < COLOR_TABLE_ENTRIES; ++i) gCOLOR_pcolColorTable[i] = saved_[i];
    G_TRUETYPE_vResetForTests();
    GpsView::TearDown();
  }
  static void save(const Canvas& c, const char* name) {
    const std::string path = std::string(TORVEX_BINARY_DIR) + "/" + name;
    std::vector<COLOR> pixels;
    for (int y = c.bmp.pixels_high - 1; y >= 0; --y)
      for (int x = 0; x < c.bmp.pixels_wide; ++x) pixels.push_back(c.at(x, y));
    ASSERT_TRUE(
        PNG_bWriteRgb565(path.c_str(), pixels.data(), c.bmp.pixels_wide, c.bmp.pixels_high, c.bmp.pixels_wide * 2));
    // With TORVEX_UI_PNG_DIR set, there too, to be looked at.
    if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR"); dir != nullptr) {
      const std::string kept = std::string(dir) + "/" + name;
      EXPECT_TRUE(
          PNG_bWriteRgb565(kept.c_str(), pixels.data(), c.bmp.pixels_wide, c.bmp.pixels_high, c.bmp.pixels_wide * 2));
    }
  }
  COLOR saved_[COLOR_TABLE_ENTRIES] = {};
};

TEST_F(GpsViewDrawing, SkyPlotTitleAndRows) {
  const U32 sats[][4] = {{5, 45, 120, 40}, {12, 10, 300, 25}, {17, 80, 30, 50}, {22, 0, 200, 0}, {30, 60, 90, 35}};
  int c = 1;
  for (const auto& s : sats) {
    put_sat(false, c, pack(s[0], s[1], s[2], s[3], c % 2 == 0));
    ++c;
  }
  put_u32("IPFI", 1);
  put_u32("IGSM", 3);
  put_u32("CGPS", 7);
  Canvas canvas(800, 480, 0x1234);
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = static_cast<LAYER_ID>(152);
  T_NMEA_vDrawDiagnosticView(&canvas.bmp, &ws);
  save(canvas, "gps_diagnostic_view.png");
  // Every satellite's dot, in palette entry 35, at its computed place.
  NMEA_SKY sky;
  T_NMEA_vBuildSky(&sky);
  ASSERT_EQ(sky.nCount, 5);
  for (int i = 0; i < sky.nCount; ++i) {
    const POINT p = T_NMEA_ptSatellite(sky.aSat[i]);
    EXPECT_EQ(canvas.at(p.x, p.y), gCOLOR_pcolColorTable[35]) << int(sky.aSat[i].nSatNum);
  }
  const POINT zenith = T_NMEA_ptSatellite(SAT_INFO{1, 90, 0, 0, FALSE, 0});
  EXPECT_EQ(zenith.x, 211);
  EXPECT_EQ(zenith.y, 297);
  const POINT east = T_NMEA_ptSatellite(SAT_INFO{1, 0, 90, 0, FALSE, 0});
  EXPECT_EQ(east.x, 211 + 90);
  EXPECT_EQ(east.y, 297);
  // The title band: its background and the title's colour in it.
  EXPECT_EQ(canvas.at(3, 478), gCOLOR_pcolColorTable[237]);
  int title = 0;
  for (int y = 442; y < 480; ++y) {
    for (int x = 0; x < 800; ++x) title += canvas.at(x, y) == gCOLOR_pcolColorTable[196] ? 1 : 0;
  }
  EXPECT_GT(title, 50);
  // A signal bar of a used satellite (palette 241) in the plot's box.
  int bars = 0;
  for (int y = 153; y < 439; ++y) {
    for (int x = 0; x < 421; ++x) bars += canvas.at(x, y) == gCOLOR_pcolColorTable[243] ? 1 : 0;
  }
  EXPECT_GT(bars, 0);
}

TEST_F(GpsViewDrawing, DrawingTwentySatellitesAgainstAPageCopy) {
  for (int c = 1; c <= 20; ++c) {
    put_sat(false, c,
            pack(static_cast<U32>(c), static_cast<U32>(c * 4), static_cast<U32>(c * 17 % 360), 20 + c, c % 3 == 0));
  }
  Canvas canvas(800, 480, 0);
  WINDOW_SPECIFICATION ws{};
  constexpr int kRuns = 20;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) T_NMEA_vDrawDiagnosticView(&canvas.bmp, &ws);
  const auto t1 = std::chrono::steady_clock::now();
  std::vector<char> from(768000, 1), to(768000, 0);
  for (int i = 0; i < kRuns; ++i) {
    from[static_cast<size_t>(i)] = static_cast<char>(i);
    std::memcpy(to.data(), from.data(), from.size());
  }
  const auto t2 = std::chrono::steady_clock::now();
  const double draw = std::chrono::duration<double>(t1 - t0).count() / kRuns;
  const double copy = std::chrono::duration<double>(t2 - t1).count() / kRuns;
  EXPECT_EQ(to[5], 5);
  RecordProperty("draw_over_page_copy", std::to_string(draw / copy));
  std::printf("GPS view drawing, 20 satellites: %.1f us; page copy %.1f us; ratio %.1f\n", draw * 1e6, copy * 1e6,
              draw / copy);
}

// ---- The layout: every text clear of the others, of the lines and of
// the readout column; every pixel of the page painted ----

U32 g_origin = 0;
U32 x_origin() { return g_origin; }
// Texts in the language's form, as the unit's formatters give them: wide in
// a wide-text language.
void language_text(char* out, const char* ascii) {
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
    U_WSTRING_vAscii2Unicode(out, ascii, 0, TRUE);
  } else {
    std::strcpy(out, ascii);
  }
}
void clock_texts(time_t, BOOLEAN, BOOLEAN, char* sTime, char* sDate, BOOLEAN* pbBlink) {
  if (sTime != nullptr) language_text(sTime, "12:59:58 PM");
  if (sDate != nullptr) language_text(sDate, "12/13/26");
  if (pbBlink != nullptr) *pbBlink = FALSE;
}
void in_metres(double d, UNIT_TYPE* pUnit, char* sValue) {
  *pUnit = U_METRES;
  char ascii[16];
  std::snprintf(ascii, sizeof ascii, "%.2f", d);
  language_text(sValue, ascii);
}

constexpr COLOR kMarker = 0xF81F;      // in no entry the view uses
constexpr COLOR kBackground = 0x8410;  // entry 239, the panels

// A box of pixels, empty while x0 > x1.
struct Box {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  bool empty() const { return x0 > x1; }
  void add(int x, int y) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
};
// Pixels between two boxes along x and along y (negative: they overlap).
int gap_x(const Box& a, const Box& b) { return std::max(a.x0, b.x0) - std::min(a.x1, b.x1) - 1; }
int gap_y(const Box& a, const Box& b) { return std::max(a.y0, b.y0) - std::min(a.y1, b.y1) - 1; }

class GpsViewLayout : public GpsViewDrawing {
 protected:
  void SetUp() override {
    GpsViewDrawing::SetUp();
    hooks_.table.xOrigin = x_origin;
    hooks_.table.formatTime = clock_texts;
    hooks_.table.formatDistance = in_metres;
    g_origin = 160;
    // Twelve satellites around the sky, 31 among them, and every row's value.
    const U32 sats[][4] = {{31, 12, 2, 38},   {5, 45, 120, 40}, {12, 10, 300, 25}, {17, 80, 30, 50},
                           {22, 5, 200, 33},  {30, 60, 90, 35}, {2, 20, 178, 41},  {9, 30, 250, 28},
                           {14, 50, 330, 44}, {25, 15, 60, 36}, {29, 35, 150, 39}, {3, 70, 270, 30}};
    int c = 1;
    for (const auto& s : sats) {
      put_sat(false, c, pack(s[0], s[1], s[2], s[3], c % 3 != 0));
      ++c;
    }
    put_u32("IPFI", 1);
    put_u32("IGSM", 3);
    put_u32("CGPS", 6);
    put_u32("IDTM", 1765630798);
    put_float("IEPE", 4.77f);
    put_float("IHDP", 0.9f);
    put_float("ISPD", 3.1f);
    put_float("IHDG", 84.4f);
    put_float("ILTD", 49.274f);
    put_float("ILND", -123.185f);
  }
  void TearDown() override {
    g_origin = 0;
    GpsViewDrawing::TearDown();
  }
  static void put_float(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The page drawn over the marker colour; the entries listed are drawn in
  // the panels' colour, which hides what is drawn in them.
  Canvas draw(std::initializer_list<U32> hidden) {
    COLOR keep[COLOR_TABLE_ENTRIES];
    for (U32 i = 0; i < COLOR_TABLE_ENTRIES; ++i) keep[i] = gCOLOR_pcolColorTable[i];
    for (U32 n : hidden) gCOLOR_pcolColorTable[n] = kBackground;
    Canvas canvas(800, 480, kMarker);
    WINDOW_SPECIFICATION ws{};
    ws.currentLayer = static_cast<LAYER_ID>(152);
    T_NMEA_vDrawDiagnosticView(&canvas.bmp, &ws);
    for (U32 i = 0; i < COLOR_TABLE_ENTRIES; ++i) gCOLOR_pcolColorTable[i] = keep[i];
    return canvas;
  }
  // The texts of one colour entry: the pixels that change when they show.
  static PointSet ink(const Canvas& shown, const Canvas& hidden, int x0, int x1, int y0, int y1) {
    PointSet out;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (shown.at(x, y) != hidden.at(x, y)) out.insert({x, y});
      }
    }
    return out;
  }
  // Rows of a column where a separating line runs (entries 236 or 32 in
  // the text-free page), as bands between them: [bottom, top] pairs.
  static std::vector<std::pair<int, int>> bands(const Canvas& base, int x, int y0, int y1) {
    std::vector<std::pair<int, int>> out;
    int start = y0;
    for (int y = y0; y <= y1 + 1; ++y) {
      const bool line =
          y > y1 || base.at(x, y) == gCOLOR_pcolColorTable[236] || base.at(x, y) == gCOLOR_pcolColorTable[32];
      if (!line) continue;
      if (y > start) out.push_back({start, y - 1});
      start = y + 1;
    }
    return out;
  }
  // Checks one column: in each band, the labels (entry 35) and values
  // (entry 241) keep apart, they form two lines with a clear pixel row
  // between, and no text pixel touches a line of the page. Returns how many
  // bands it checked (0 when a band lacks its label or value).
  int check_column(const char* name, int x0, int x1, int y0, int y1, int lineX) {
    const Canvas base = draw({35, 241});
    const Canvas labels = draw({241});
    const Canvas values = draw({35});
    const auto rows = bands(base, lineX, y0, y1);
    for (const auto& [bottom, top] : rows) {
      const PointSet l = ink(labels, base, x0, x1, bottom, top);
      const PointSet v = ink(values, base, x0, x1, bottom, top);
      if (l.empty() || v.empty()) {
        ADD_FAILURE() << name << " band " << bottom << ".." << top << ": no label or no value";
        return 0;
      }
      Box lb, vb;
      std::vector<bool> used(static_cast<size_t>(top - bottom + 1), false);
      for (const auto& [x, y] : l) {
        lb.add(x, y);
        used[static_cast<size_t>(y - bottom)] = true;
      }
      for (const auto& [x, y] : v) {
        vb.add(x, y);
        used[static_cast<size_t>(y - bottom)] = true;
      }
      EXPECT_TRUE(gap_x(lb, vb) >= 6 || gap_y(lb, vb) >= 1)
          << name << " band " << bottom << ".." << top << ": label " << lb.x0 << ".." << lb.x1 << " x " << lb.y0 << ".."
          << lb.y1 << ", value " << vb.x0 << ".." << vb.x1 << " x " << vb.y0 << ".." << vb.y1;
      int lines = 0;
      for (size_t i = 0; i < used.size(); ++i) lines += used[i] && (i == 0 || !used[i - 1]) ? 1 : 0;
      EXPECT_EQ(lines, 2) << name << " band " << bottom << ".." << top;
      EXPECT_FALSE(used.front()) << name << ": text on the line under band " << bottom << ".." << top;
      EXPECT_FALSE(used.back()) << name << ": text on the line over band " << bottom << ".." << top;
    }
    // No text pixel on, or next to, a line of the text-free page.
    const COLOR lineColours[] = {gCOLOR_pcolColorTable[236], gCOLOR_pcolColorTable[32]};
    int touching = 0;
    for (const Canvas* shown : {&labels, &values}) {
      for (const auto& [x, y] : ink(*shown, base, x0, x1, y0, y1)) {
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const COLOR c = base.at(x + dx, y + dy);
            touching += c == lineColours[0] || c == lineColours[1] ? 1 : 0;
          }
        }
      }
    }
    EXPECT_EQ(touching, 0) << name;
    return static_cast<int>(rows.size());
  }
};

TEST_F(GpsViewLayout, EveryPixelOfThePageIsPaintedWithOrWithoutTheReadoutColumn) {
  for (U32 origin : {0u, 1u, 160u}) {
    g_origin = origin;
    const Canvas c = draw({});
    int left = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 800; ++x) left += c.at(x, y) == kMarker ? 1 : 0;
    }
    EXPECT_EQ(left, 0) << "marker pixels left with the view's left edge at " << origin;
  }
  // The readout column keeps its own ground; the view starts at its edge.
  EXPECT_EQ(draw({}).at(100, 240), gCOLOR_pcolColorTable[238]);
  EXPECT_EQ(draw({}).at(159, 200), gCOLOR_pcolColorTable[236]) << "the sky box's left side";
}

TEST_F(GpsViewLayout, RightColumnLabelsAndValuesKeepApartAndClearTheLines) {
  for (U32 origin : {0u, 160u}) {
    g_origin = origin;
    const int left = origin > 0 ? static_cast<int>(origin) - 1 : 0;
    EXPECT_GE(check_column(origin == 0 ? "right column" : "right column beside readouts", left + 425, 799, 0, 440, 795),
              3);
  }
}

TEST_F(GpsViewLayout, LeftColumnRowsClearEachOtherAndTheLines) {
  for (U32 origin : {0u, 160u}) {
    g_origin = origin;
    const int left = origin > 0 ? static_cast<int>(origin) - 1 : 0;
    EXPECT_GE(
        check_column(origin == 0 ? "left column" : "left column beside readouts", left + 1, left + 419, 0, 152, left + 200),
        3);
  }
}

// In a wide-text language the texts come from the Unicode face, whose
// glyphs stand otherwise: the rows still keep apart.
TEST_F(GpsViewLayout, RowsKeepApartInAWideTextLanguage) {
  struct English {
    ~English() {
      language_env::set_language(LANGUAGE_ENGLISH);
      G_TRUETYPE_vResetForTests();
      G_TRUETYPE_bInit();
    }
  } restore;
  language_env::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  G_TRUETYPE_vResetForTests();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  ASSERT_NE(U_WSTRING_bIsUnicodeLanguage(), FALSE);
  g_origin = 160;
  EXPECT_GE(check_column("wide right column", 159 + 425, 799, 0, 440, 795), 3);
  EXPECT_GE(check_column("wide left column", 160, 159 + 419, 0, 152, 159 + 200), 3);
  save(draw({}), "gps_view_layout_wide.png");
}

TEST_F(GpsViewLayout, SatelliteLabelsStayInsideTheSkyBox) {
  // Satellite 31 is nearly due north: its label sits at the top of the ring.
  NMEA_SKY sky;
  T_NMEA_vBuildSky(&sky);
  ASSERT_EQ(sky.nCount, 12);
  bool north = false;
  for (int i = 0; i < sky.nCount; ++i)
    north = north || (sky.aSat[i].nSatNum == 31 && std::abs(U_NAV_nHeadingDiff(sky.aSat[i].nAngle, 0)) <= 3);
  ASSERT_TRUE(north);
  for (U32 origin : {0u, 160u}) {
    g_origin = origin;
    const int left = origin > 0 ? static_cast<int>(origin) - 1 : 0;
    const Canvas c = draw({});
    save(c, origin == 0 ? "gps_view_layout.png" : "gps_view_layout_readouts.png");
    // The box's frame runs whole: no label lies across it.
    const COLOR edge = gCOLOR_pcolColorTable[236];
    int broken = 0;
    for (int x = left; x <= left + 420; ++x) broken += (c.at(x, 153) != edge) + (c.at(x, 438) != edge);
    for (int y = 153; y <= 438; ++y) broken += (c.at(left, y) != edge) + (c.at(left + 420, y) != edge);
    EXPECT_EQ(broken, 0) << "frame pixels covered, left edge " << left;
    // Between the frame and the title band's line nothing is drawn.
    int over = 0;
    for (int x = left; x <= left + 420; ++x) {
      for (int y = 439; y <= 440; ++y) over += c.at(x, y) != gCOLOR_pcolColorTable[239] ? 1 : 0;
    }
    EXPECT_EQ(over, 0) << "left edge " << left;
    // Every label's box (entry 32) is found whole inside the frame: the
    // number cell of 31 sits at the top, below the frame.
    int labelTop = -1;
    for (int y = 437; y > 153 && labelTop < 0; --y) {
      for (int x = left + 1; x < left + 420; ++x) {
        if (c.at(x, y) == gCOLOR_pcolColorTable[32]) {
          labelTop = y;
          break;
        }
      }
    }
    EXPECT_GE(labelTop, 430) << "the top label is near the top";
    EXPECT_LE(labelTop, 437);
  }
}

// Drawn, each direction letter stands whole on its own box: the box's
// pixels are those of the view without satellites, whatever the labels and
// lines beside it. Four satellites put their labels due east and west
// whatever their azimuths; crowds around east and west push labels along
// the ring past the letters.
TEST_F(GpsViewLayout, DirectionLettersStandWholeBesideTheLabels) {
  const std::vector<std::vector<U32>> skies = {
      {2, 120, 300, 30, 200, 90, 178, 250, 330, 60, 150, 270},
      {10, 100, 190, 280},
      {70, 76, 82, 88, 94, 100, 106, 112},
      {250, 258, 266, 272, 278, 286, 200, 20},
  };
  const auto set_sky = [](const std::vector<U32>& azimuths) {
    for (int c = 1; c <= NMEA_VIEW_SATELLITES; ++c) put_sat(false, c, 0);
    for (size_t i = 0; i < azimuths.size(); ++i) {
      put_sat(false, static_cast<int>(i) + 1, pack(static_cast<U32>(i) + 4, 20, azimuths[i], 35, i % 2 == 0));
    }
  };
  const U32 origins[] = {0u, 160u};
  std::vector<Canvas> bare;
  set_sky({});
  for (U32 origin : origins) {
    g_origin = origin;
    bare.push_back(draw({}));
  }
  for (size_t k = 0; k < skies.size(); ++k) {
    set_sky(skies[k]);
    NMEA_SKY sky;
    T_NMEA_vBuildSky(&sky);
    int eastOrWest = 0;
    for (int i = 0; i < sky.nCount; ++i) {
      const int off = std::abs(U_NAV_nHeadingDiff(sky.aSat[i].nAngle, 90));
      eastOrWest += off <= 10 || off >= 170 ? 1 : 0;
    }
    ASSERT_GT(eastOrWest, 0) << "sky " << k << " has no label beside \"E\" or \"W\"";
    for (size_t o = 0; o < 2; ++o) {
      g_origin = origins[o];
      const int left = origins[o] > 0 ? static_cast<int>(origins[o]) - 1 : 0;
      const Canvas c = draw({});
      if (k == 1) save(c, o == 0 ? "gps_view_letters.png" : "gps_view_letters_readouts.png");
      for (const DirectionLetter& l : kLetters) {
        const PlotBox b = letter_box(l, left);
        int changed = 0;
        for (int y = b.y0; y <= b.y1; ++y) {
          for (int x = b.x0; x <= b.x1; ++x) changed += c.at(x, y) != bare[o].at(x, y) ? 1 : 0;
        }
        EXPECT_EQ(changed, 0) << "sky " << k << ", left " << left << ": \"" << l.name << "\" covered";
      }
    }
  }
}

// Satellites crowded around north: their labels' boxes overlap near the
// top of the ring, yet every number cell stands whole over its neighbours.
TEST_F(GpsViewLayout, CrowdedLabelsKeepEveryNumberCellWhole) {
  const U32 crowd[][2] = {{31, 340}, {7, 347}, {11, 353}, {19, 0}, {23, 6}, {26, 13}, {28, 20}, {1, 180}};
  for (int c = 1; c <= NMEA_VIEW_SATELLITES; ++c) put_sat(false, c, 0);
  int c = 1;
  for (const auto& s : crowd) {
    put_sat(false, c, pack(s[0], 40, s[1], 30 + static_cast<U32>(c), c % 2 == 0));
    ++c;
  }
  NMEA_SKY sky;
  T_NMEA_vBuildSky(&sky);
  ASSERT_EQ(sky.nCount, 8);
  for (U32 origin : {0u, 160u}) {
    g_origin = origin;
    const int left = origin > 0 ? static_cast<int>(origin) - 1 : 0;
    const Canvas canvas = draw({});
    save(canvas, origin == 0 ? "gps_view_crowded.png" : "gps_view_crowded_readouts.png");
    const COLOR edge = gCOLOR_pcolColorTable[236];
    int overlapping = 0;
    for (int i = 0; i < sky.nCount; ++i) {
      const POINT a = T_NMEA_ptLabelAnchor(sky.aSat[i].nAngle, left);
      const int x = a.x - 43 + 2, y = a.y - 12 + 2;
      int broken = 0;
      for (int dx = 0; dx < 35; ++dx) broken += (canvas.at(x + dx, y) != edge) + (canvas.at(x + dx, y + 20) != edge);
      for (int dy = 0; dy < 21; ++dy) broken += (canvas.at(x, y + dy) != edge) + (canvas.at(x + 34, y + dy) != edge);
      EXPECT_EQ(broken, 0) << "number cell of " << int(sky.aSat[i].nSatNum) << " at " << sky.aSat[i].nAngle;
      for (int j = 0; j < sky.nCount; ++j) {
        const POINT b = T_NMEA_ptLabelAnchor(sky.aSat[j].nAngle, left);
        overlapping += j != i && std::abs(a.x - b.x) < 87 && std::abs(a.y - b.y) < 25 ? 1 : 0;
      }
    }
    EXPECT_GT(overlapping, 0) << "the crowd makes some boxes overlap";
  }
}

}  // namespace

namespace {

DRAW_FUNCTION* view_draw() { return T_NMEA_pDiagnosticViewDraw(); }
void track_chart(BITMAP*, WINDOW_SPECIFICATION*) {}
DRAW_FUNCTION* track_chart_draw() { return track_chart; }

// The first detection registers the view (a view of its own, shown by
// "SVGD", off by default) and the readout layer inside it; later ones do not.
TEST_F(GpsView, TheFirstDetectionRegistersTheViewAndItsReadoutLayer) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  hooks_.table.gpsDetected = T_NMEA_vGPSDetected;
  hooks_.table.diagnosticViewDraw = view_draw;
  hooks_.table.infoTrackChartDraw = track_chart_draw;
  hooks_.install();
  const auto registrations = [] {
    std::vector<std::vector<U32>> out;
    while (MSGHEADER* m = L_MBOX_Receive(M_VIEW)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(m);
      if (g->Cmd == CMD_ID_REGISTER_LAYER) {
        const auto* r = reinterpret_cast<const MSG_REGISTER_LAYER*>(m);
        const U32 which = r->pDrawFunction == T_NMEA_vDrawDiagnosticView ? 1u
                          : r->pDrawFunction == track_chart              ? 2u
                                                                         : 0u;
        out.push_back(
            {static_cast<U32>(r->layer), static_cast<U32>(r->where_used), r->fcidDisplayFlag, r->bDisplay, which});
      }
      H_MEMORY_vDumpMail(m);
    }
    return out;
  };
  T_NMEA_vGPSDetected(ext_);
  const std::vector<std::vector<U32>> want = {{152, static_cast<U32>(USED_BY_NONE), FOURCC("SVGD"), FALSE, 1},
                                              {257, 152, 0, TRUE, 2}};
  EXPECT_EQ(registrations(), want);
  T_NMEA_vGPSDetected(ext_);
  EXPECT_TRUE(registrations().empty());
  H_DATABASE_vDeleteEntry(FOURCC("TVUE"));
}

}  // namespace
