// AIS targets on a chart pane: the icon of every ship type, grey after 659 s
// of silence and red in alarm, turned to the course in 10-degree steps, the
// course vector's length, the closest-approach lines and crosses of the
// target and of the own boat, the label, and which targets lie in the pane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "assets/images.h"
#include "chartoverlay/t_nav_ais_draw.h"
#include "chartoverlay/t_nav_route_draw.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32.h"
#include "navdata/u_convert.h"
#include "nmea/ais/t_nmea_ais.h"
#include "overlay_pane.h"
#include "runtime/svc_clock.h"
#include "vendorkit/gr_pen_record.h"

namespace ais_draw_cases {

using overlay_test::kBack;
using overlay_test::kH;
using overlay_test::kW;

constexpr double kPi = 3.14159265358979323846;
constexpr COLOR kLabel = 0x051F;
// Where the test targets lie.
constexpr double kLat = 30.0;
constexpr double kLon = 20.0;
constexpr U32 kNow = 1767225600u;

// One drawn line of the pen record.
struct KIT_LINE {
  POINT from, to;
  U32 colour;
};

class AisDrawTest : public overlay_test::OverlayPane {
 protected:
  void SetUp() override {
    OverlayPane::SetUp();
    T_NMEA_vAisResetForTest();
    gCOLOR_pcolColorTable[T_NAV_AIS_LABEL_ENTRY] = kLabel;
    set_bool("SLBL", FALSE);
    set_s32("STCL", 0);
    set_float("ISOG", 0.0f);
    set_u32("IDTM", kNow);
    // The boat far outside the pane unless a test places it.
    view_.ptBoatMM = overlay_test::mercator(-60.0, -120.0);
  }
  void TearDown() override {
    T_NMEA_vAisResetForTest();
    OverlayPane::TearDown();
  }

  // A target heard now, course not valid, appended to the pool.
  static ais_DeviceInfo& add_target(double lat = kLat, double lon = kLon, U8 shipType = 70) {
    AISPOOL* pool = T_NMEA_pAisPool();
    ais_DeviceInfo& t = pool->TargetStruct[pool->NumOfTargets++];
    t = ais_DeviceInfo{};
    t.aisInfo.validTarget = TRUE;
    t.aisInfo.MMSI = 366000000u + pool->NumOfTargets;
    t.aisInfo.Latitude = lat;
    t.aisInfo.Longitude = lon;
    t.aisInfo.ShipType = shipType;
    t.aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
    t.ReceiveLastTime = static_cast<UT_TIMEOFS>(kNow);
    return t;
  }
  static void set_course(ais_DeviceInfo& t, double cog, double sog) {
    t.aisInfo.Cog = cog;
    t.aisInfo.Sog = sog;
    t.aisInfo.validityFlag[COG_FLAG_INDEX] = TRUE;
  }

  S32 mm_per_pixel() const { return (1 << 20) / view_.nPixelsPerMMM; }
  // Centres the pane so that the Mercator point shows at pixel (px, py).
  void show_at(POINT mm, S32 px, S32 py) {
    view_.ptCenterMM = POINT{mm.x - (px - kW / 2) * mm_per_pixel(), mm.y - (py - kH / 2) * mm_per_pixel()};
  }
  static POINT target_mm() { return overlay_test::mercator(kLat, kLon); }

  // Draws the pool, keeping the kit's lines.
  std::vector<KIT_LINE> draw() {
    GR_PEN_RECORD record;
    T_NAV_vRenderAisTargets(&view_);
    std::vector<KIT_LINE> out;
    for (const GR_PEN_CALL& c : record.lines()) {
      out.push_back(KIT_LINE{POINT{c.fromX, c.fromY}, POINT{static_cast<S32>(c.arg0), static_cast<S32>(c.arg1)},
                             c.color});
    }
    return out;
  }

  // The pixel length the unit gives a distance of whole metres: its
  // fixed-point formula, checked against the double-precision scale.
  S32 pixels_of_metres(S64 metres) const {
    const S64 k = U_NAV_u16ScalingMMPerKm(view_.ptCenterMM.y);
    const S64 exact = ((((S64{view_.nPixelsPerMMM} * metres + 512) >> 10) * k) + 0x80000) >> 20;
    const double lat = std::atan(std::sinh(view_.ptCenterMM.y / 6378388.0));
    const double approx = metres / std::cos(lat) * view_.nPixelsPerMMM / 1048576.0;
    EXPECT_NEAR(static_cast<double>(exact), approx, 1.0 + approx / 100) << metres << " m";
    return static_cast<S32>(exact);
  }

  // The pixels of an upright icon whose alpha is full, compared with the pane
  // (the blend of a full-alpha pixel does not depend on what lies below).
  // Returns the mismatches; `opaque` gets the number compared.
  S32 opaque_mismatches(const ICON& icon, POINT lowerLeft, S32* opaque = nullptr) {
    expected_.clear();
    G_ICON_vPut(&expected_.bitmap, &icon, &lowerLeft);
    const U8* rgba = static_cast<const U8*>(icon.pBitmap);
    S32 n = 0, bad = 0;
    for (S32 y = 0; y < icon.nHeight; ++y) {
      for (S32 x = 0; x < icon.nWidth; ++x) {
        if (rgba[static_cast<size_t>((y * icon.nWidth + x) * 4 + 3)] != 0xFF) continue;
        const S32 px = lowerLeft.x + x, py = lowerLeft.y + y;
        if (px < 0 || px >= kW || py < 0 || py >= kH) continue;
        ++n;
        bad += pane_.at(px, py) != expected_.at(px, py) ? 1 : 0;
      }
    }
    if (opaque != nullptr) *opaque = n;
    return bad;
  }
  // The end of a line of len pixels along a whole-degree bearing, with the
  // unit's integer sine and cosine (x 65536, rounded half up).
  static POINT along(POINT from, S32 len, S32 deg) {
    return POINT{from.x + static_cast<S32>((S64{len} * U_NAV_nIntSin(deg) + 0x8000) >> 16),
                 from.y + static_cast<S32>((S64{len} * U_NAV_nIntCos(deg) + 0x8000) >> 16)};
  }
  static POINT centred(const ICON& icon, POINT c) { return POINT{c.x - icon.nWidth / 2, c.y - icon.nHeight / 2}; }
  // The upright target icon's lower-left corner for a target at p.
  static POINT upright_at(const ICON& icon, POINT p) { return POINT{p.x - icon.nWidth / 2 - 1, p.y - icon.nHeight / 2}; }
};

enum Family { D, C, P, T, LW, TW, S, U };

// The family list as the unit documents it, one type at a time.
Family family_of(int t) {
  if ((t >= 20 && t <= 29) || t == 33 || t == 34 || t == 38 || t == 39 || (t >= 54 && t <= 59)) return D;
  if ((t >= 40 && t <= 49) || t == 53 || (t >= 70 && t <= 89)) return C;
  if (t == 30 || t == 37 || (t >= 60 && t <= 69)) return P;
  if (t == 50 || t == 52) return T;
  if (t == 35) return LW;
  if (t == 31 || t == 32) return TW;
  if (t == 36) return S;
  return U;
}

const ICON* const kNormal[] = {&dredge_boat_0, &cargo_boat_0, &passenger_boat_0, &tug_boat_0,
                               &law_boat_0,    &tow_boat_0,   &sail_boat_0,      &unknown_boat_0};

// Every ship type from 0 to 255 gets the family of the list, and each
// family's picture is its own.
TEST_F(AisDrawTest, EveryShipTypeGetsTheFamilyOfTheList) {
  for (int t = 0; t <= 255; ++t) {
    EXPECT_EQ(T_NAV_eAisShipFamily(static_cast<U32>(t)), static_cast<AIS_SHIP_FAMILY>(family_of(t))) << "type " << t;
  }
  EXPECT_EQ(T_NAV_eAisShipFamily(36), AIS_FAMILY_SAIL);
  EXPECT_EQ(T_NAV_eAisShipFamily(51), AIS_FAMILY_UNKNOWN);
  EXPECT_EQ(T_NAV_eAisShipFamily(90), AIS_FAMILY_UNKNOWN);
  for (U32 f = 0; f < AIS_FAMILY_COUNT; ++f) {
    for (U32 v = 0; v < AIS_VARIANT_COUNT; ++v) {
      const ICON* a = T_NAV_pAisIcon(static_cast<AIS_SHIP_FAMILY>(f), static_cast<AIS_ICON_VARIANT>(v));
      ASSERT_NE(a, nullptr);
      for (U32 g = 0; g < U32{AIS_FAMILY_COUNT} * U32{AIS_VARIANT_COUNT}; ++g) {
        const ICON* b = T_NAV_pAisIcon(static_cast<AIS_SHIP_FAMILY>(g / 3), static_cast<AIS_ICON_VARIANT>(g % 3));
        if (b == a) continue;
        EXPECT_NE(std::memcmp(a->pBitmap, b->pBitmap, static_cast<size_t>(a->nWidth * a->nHeight * 4)), 0)
            << "family " << f << " variant " << v << " looks like " << g;
      }
    }
  }
  EXPECT_EQ(T_NAV_pAisIcon(AIS_FAMILY_COUNT, AIS_VARIANT_NORMAL), nullptr);
}

// The drawn picture is the family's normal icon, upright at
// (x - w/2 - 1, y - h/2) while the course is not valid, with no line.
TEST_F(AisDrawTest, ATargetWithoutCourseIsItsFamilysIconUpright) {
  const struct {
    U8 type;
    Family family;
  } cases[] = {{36, S}, {51, U}, {90, U}, {0, U}, {20, D}, {59, D}, {53, C}, {89, C}, {30, P}, {52, T}, {35, LW}, {32, TW}};
  const POINT p{300, 200};
  show_at(target_mm(), p.x, p.y);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    T_NMEA_vAisResetForTest();
    pane_.clear();
    add_target(kLat, kLon, c.type);
    EXPECT_TRUE(draw().empty());
    expected_.clear();
    const ICON& icon = *kNormal[c.family];
    const POINT at = upright_at(icon, p);
    G_ICON_vPut(&expected_.bitmap, &icon, &at);
    EXPECT_EQ(differences(), 0);
    EXPECT_FALSE(pane_.blank());
  }
}

// Grey after more than 659 s without a message by IDTM, never grey while
// IDTM is invalid or missing, red in alarm whatever the age.
TEST_F(AisDrawTest, GreyAfter659SecondsRedInAlarm) {
  enum Idtm { VALID, INVALID, MISSING };
  const struct {
    U32 age;
    Idtm idtm;
    BOOL alarm;
    const ICON* icon;
  } cases[] = {
      {0, VALID, FALSE, &cargo_boat_0},         {658, VALID, FALSE, &cargo_boat_0},
      {659, VALID, FALSE, &cargo_boat_0},       {660, VALID, FALSE, &cargo_boat_grey0},
      {661, VALID, FALSE, &cargo_boat_grey0},   {5000, INVALID, FALSE, &cargo_boat_0},
      {5000, MISSING, FALSE, &cargo_boat_0},    {0, VALID, TRUE, &cargo_boat_red0},
      {5000, VALID, TRUE, &cargo_boat_red0},    {5000, INVALID, TRUE, &cargo_boat_red0},
  };
  const POINT p{500, 300};
  show_at(target_mm(), p.x, p.y);
  svc_clock::use_virtual();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "age " << c.age << " idtm " << c.idtm << " alarm " << c.alarm);
    H_DATABASE_vInit();
    if (c.idtm == VALID) set_u32("IDTM", kNow);
    if (c.idtm == INVALID) {
      // A time of one second's life, outlived.
      H_DATABASE_bUpdateEverythingU32(FOURCC("IDTM"), kNow, P_NORMAL, D_DATETIME, nullptr, 1);
      svc_clock::advance_ms(2000);
      BOOLEAN valid = TRUE;
      U32 v = 0;
      ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("IDTM"), &v, &valid, nullptr));
      ASSERT_FALSE(valid);
    }
    T_NMEA_vAisResetForTest();
    pane_.clear();
    ais_DeviceInfo& t = add_target();
    t.ReceiveLastTime = static_cast<UT_TIMEOFS>(kNow - c.age);
    t.bAisAlarmActive = c.alarm;
    EXPECT_EQ(T_NAV_pAisIcon(AIS_FAMILY_CARGO, T_NAV_eAisIconVariant(&t)), c.icon);
    draw();
    expected_.clear();
    const POINT at = upright_at(*c.icon, p);
    G_ICON_vPut(&expected_.bitmap, c.icon, &at);
    EXPECT_EQ(differences(), 0);
  }
}

// A valid course turns the icon about its centre by (36 - step) x 10
// degrees, step = int(((c + 365) mod 360) / 10) with c the course less the
// chart's rotation; with STCL 0 the vector has no length and the ring sits
// on the target.
TEST_F(AisDrawTest, TheCourseTurnsTheIconInTenDegreeSteps) {
  const struct {
    double cog;
    S32 rotation;
    S32 step;
  } cases[] = {{0, 0, 0},    {4.9, 0, 0},   {5, 0, 1},      {94, 0, 9},    {95, 0, 10},
               {354, 0, 35}, {355, 0, 0},   {125, 30, 10},  {10, 30, 34},  {200, 350, 21}};
  const POINT p{400, 240};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cog " << c.cog << " rotation " << c.rotation);
    T_NMEA_vAisResetForTest();
    pane_.clear();
    view_.nChartRotation = c.rotation;
    gr_ResetRotationContext(&view_.RotContext);
    view_.ptCenterMM = target_mm();
    set_course(add_target(), c.cog, 12.0);
    const std::vector<KIT_LINE> lines = draw();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].from.x, p.x);
    EXPECT_EQ(lines[0].from.y, p.y);
    EXPECT_EQ(lines[0].to.x, p.x);
    EXPECT_EQ(lines[0].to.y, p.y);
    EXPECT_EQ(lines[0].colour, T_NAV_AIS_VECTOR_COLOR);

    expected_.clear();
    GR_CONTEXT gc{};
    ASSERT_EQ(gr_InitGC(&gc, kW, kH, expected_.pixels.data()), VENDOR_OK);
    const POINT centre{cargo_boat_0.nWidth / 2, cargo_boat_0.nHeight / 2};
    G_IMAGE32_vPutRotatedOld(&expected_.bitmap, &cargo_boat_0, &p, &centre, (36 - c.step) * 10 * kPi / 180.0);
    gr_SetDrawingTool(&gc, 0);
    gr_SetColor(&gc, 0);
    gr_SetAbsPenPos(&gc, p.x, p.y);
    gr_DrawAbsLine(&gc, p.x, p.y);
    const POINT ring = centred(AIS_circle, p);
    G_ICON_vPut(&expected_.bitmap, &AIS_circle, &ring);
    EXPECT_EQ(differences(), 0);
  }
}

// The vector is the distance covered in STCL seconds: 10 kn for 300 s is
// int(1543.3) = 1543 m, drawn along the course in kit colour 0, clipped to
// -800..800 pixels, with the ring at its (unclipped) end; a length beyond
// 2L pixels, or below 0, is 2L.
TEST_F(AisDrawTest, TheCourseVectorCoversSTCLSeconds) {
  const struct {
    S32 scale;
    double sog;
    S32 stcl;
    double cog;
    S64 metres;  // -1: the cap
    POINT at;    // the target's pixel
    double lat;
  } cases[] = {
      {13, 10.0, 300, 90, 1543, {-390, 240}, 45.0}, {13, 10.0, 300, 270, 1543, {1180, 240}, 45.0},
      {13, 10.0, 300, 90, 1543, {-390, 240}, 30.0}, {13, 5.0, 60, 0, 154, {400, 240}, kLat},
      {13, 5.0, 60, 180, 154, {400, 240}, kLat},    {13, 10.0, 0, 90, 0, {400, 240}, kLat},
      {8, 10.0, 300, 90, -1, {400, 240}, kLat},     {8, -1.0, 300, 90, -1, {400, 240}, kLat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " sog " << c.sog << " stcl " << c.stcl << " cog "
                                    << c.cog << " lat " << c.lat);
    T_NMEA_vAisResetForTest();
    pane_.clear();
    scale(c.scale);
    set_s32("STCL", c.stcl);
    show_at(overlay_test::mercator(c.lat, kLon), c.at.x, c.at.y);
    set_course(add_target(c.lat, kLon), c.cog, c.sog);
    const S32 L = T_NAV_s32ClipExtentMM(&view_);
    const S32 len = c.metres < 0 ? 2 * L : pixels_of_metres(c.metres);
    if (c.metres == 1543 && c.lat == 45.0) {
      EXPECT_NE(len, pixels_of_metres(1544)) << "the case must tell 1543 from 1544";
      EXPECT_NE(len, pixels_of_metres(1542)) << "the case must tell 1543 from 1542";
    }
    const POINT p = c.at;
    const POINT V = along(p, len, static_cast<S32>(c.cog));
    POINT from = p, to = V;
    U_NAV_vClipLineToBox(&from, &to, -800, 800);
    const std::vector<KIT_LINE> lines = draw();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].colour, T_NAV_AIS_VECTOR_COLOR);
    EXPECT_EQ(lines[0].from.x, from.x);
    EXPECT_EQ(lines[0].from.y, from.y);
    EXPECT_EQ(lines[0].to.x, to.x);
    EXPECT_EQ(lines[0].to.y, to.y);
    S32 opaque = 0;
    EXPECT_EQ(opaque_mismatches(AIS_circle, centred(AIS_circle, V), &opaque), 0);
    EXPECT_GT(opaque, 0);
  }
}

// In alarm with TCPA 0 (or below) both closest-approach lines have no length:
// one red cross on the target, one on the boat.
TEST_F(AisDrawTest, InAlarmWithoutTimeToGoBothCrossesSitOnTheirBoats) {
  for (double tcpa : {0.0, -3.0}) {
    SCOPED_TRACE(tcpa);
    T_NMEA_vAisResetForTest();
    pane_.clear();
    set_float("ISOG", static_cast<float>(U_CONVERT_dKnotsToInternalSpeed(6.0)));
    const POINT p{250, 300};
    show_at(target_mm(), p.x, p.y);
    view_.ptBoatMM = view_.ptCenterMM;
    view_.fBoatHeading = 45.0f;
    ais_DeviceInfo& t = add_target();
    set_course(t, 135, 10);
    t.bAisAlarmActive = TRUE;
    t.aisInfo.TCPA = tcpa;
    const std::vector<KIT_LINE> lines = draw();
    ASSERT_EQ(lines.size(), 3u);
    const POINT boat{400, 240};
    EXPECT_EQ(lines[1].colour, T_NAV_AIS_CPA_COLOR);
    EXPECT_EQ(lines[1].from.x, p.x);
    EXPECT_EQ(lines[1].to.x, p.x);
    EXPECT_EQ(lines[1].to.y, p.y);
    EXPECT_EQ(lines[2].colour, T_NAV_AIS_CPA_COLOR);
    EXPECT_EQ(lines[2].from.x, boat.x);
    EXPECT_EQ(lines[2].to.x, boat.x);
    EXPECT_EQ(lines[2].to.y, boat.y);
    S32 opaque = 0;
    EXPECT_EQ(opaque_mismatches(red_x_icon, centred(red_x_icon, p), &opaque), 0);
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(opaque_mismatches(red_x_icon, centred(red_x_icon, boat)), 0);
  }
}

// With time to go the target's cross lies TCPA x SOG ahead along its course,
// the boat's TCPA x own SOG along its heading less the chart's rotation;
// below 0.25 kn of own speed the boat's cross stays on the boat. A target
// without a valid course has no line of its own, yet the boat's is drawn.
TEST_F(AisDrawTest, TheClosestApproachLinesFollowTimeToGoAndSpeeds) {
  const struct {
    double ownKnots;
    bool courseValid;
    S32 rotation;
    S64 ownMetres;  // int(10 x 30.8666 x own knots)
  } cases[] = {
      {5.0, true, 0, 1543},  {5.0, true, 30, 1543}, {0.2, true, 0, 0}, {0.24, true, 0, 0},
      {0.26, true, 0, 80},   {5.0, false, 0, 1543},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "own " << c.ownKnots << " course " << c.courseValid << " rot " << c.rotation);
    T_NMEA_vAisResetForTest();
    pane_.clear();
    view_.nChartRotation = c.rotation;
    set_float("ISOG", static_cast<float>(U_CONVERT_dKnotsToInternalSpeed(c.ownKnots)));
    const POINT p{300, 300};
    show_at(target_mm(), p.x, p.y);
    view_.ptBoatMM = view_.ptCenterMM;
    view_.fBoatHeading = 120.0f;
    ais_DeviceInfo& t = add_target();
    if (c.courseValid) {
      set_course(t, 210, 4.0);
    }
    t.aisInfo.Sog = 4.0;
    t.bAisAlarmActive = TRUE;
    t.aisInfo.TCPA = 10.0;
    const std::vector<KIT_LINE> lines = draw();
    std::vector<KIT_LINE> cpa;
    for (const KIT_LINE& l : lines) {
      if (l.colour == T_NAV_AIS_CPA_COLOR) cpa.push_back(l);
    }
    ASSERT_EQ(cpa.size(), c.courseValid ? 2u : 1u);
    if (c.courseValid) {
      // int(10 x 4 x 30.8666) = 1234 m along 210 less the rotation.
      const POINT R = along(p, pixels_of_metres(1234), 210 - c.rotation);
      EXPECT_EQ(cpa[0].from.x, p.x);
      EXPECT_EQ(cpa[0].to.x, R.x);
      EXPECT_EQ(cpa[0].to.y, R.y);
      EXPECT_EQ(opaque_mismatches(red_x_icon, centred(red_x_icon, R)), 0);
    }
    const POINT boat{400, 240};
    const POINT E = along(boat, c.ownMetres == 0 ? 0 : pixels_of_metres(c.ownMetres), 120 - c.rotation);
    const KIT_LINE& own = cpa.back();
    EXPECT_EQ(own.from.x, boat.x);
    EXPECT_EQ(own.from.y, boat.y);
    EXPECT_EQ(own.to.x, E.x);
    EXPECT_EQ(own.to.y, E.y);
    S32 opaque = 0;
    EXPECT_EQ(opaque_mismatches(red_x_icon, centred(red_x_icon, E), &opaque), 0);
    EXPECT_GT(opaque, 0);
  }
}

// The label: the call sign, else the MMSI, in colour entry 101 at
// (x + w/2 + 1, y - 9), at scale 17 and finer, only while SLBL is TRUE.
TEST_F(AisDrawTest, TheLabelShowsTheCallSignOrTheMMSIUpToScale17) {
  enum Slbl { ON, OFF, MISSING };
  const struct {
    S32 scale;
    Slbl slbl;
    const char* callSign;  // 8 bytes taken as they are
    const char* shown;     // null: no label
  } cases[] = {
      {17, ON, "WDC1234", "WDC1234"},  {16, ON, "WDC1234", "WDC1234"}, {18, ON, "WDC1234", nullptr},
      {17, ON, "", "366123456"},       {17, ON, "ABCDEFGH", "ABCDEFGH"}, {17, OFF, "WDC1234", nullptr},
      {17, MISSING, "WDC1234", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " slbl " << c.slbl << " " << c.callSign);
    T_NMEA_vAisResetForTest();
    pane_.clear();
    H_DATABASE_vInit();
    if (c.slbl != MISSING) set_bool("SLBL", c.slbl == ON ? TRUE : FALSE);
    scale(c.scale);
    const POINT p{300, 200};
    show_at(target_mm(), p.x, p.y);
    ais_DeviceInfo& t = add_target();
    t.aisInfo.MMSI = 366123456u;
    std::memcpy(t.aisInfo.CallSign, c.callSign, std::min<size_t>(std::strlen(c.callSign) + 1, 8));
    // The bytes after an 8-byte call sign are not part of it.
    std::memset(&t.aisInfo.Eta, 'Z', sizeof t.aisInfo.Eta);
    draw();
    expected_.clear();
    const S32 w = cargo_boat_0.nWidth;
    if (c.shown != nullptr) {
      POINT at{p.x + w / 2 + 1, p.y - 9};
      G_STRING_vPut(&expected_.bitmap, kLabel, &at, myriad_pro_bold_size14_font_def_ptr,
                    reinterpret_cast<const BYTE*>(c.shown));
    }
    // Right of the icon only the label is drawn.
    S32 diff = 0, label = 0;
    for (S32 y = p.y - 40; y < p.y + 40; ++y) {
      for (S32 x = p.x + w / 2; x < kW; ++x) {
        diff += pane_.at(x, y) != expected_.at(x, y) ? 1 : 0;
        label += pane_.at(x, y) != kBack ? 1 : 0;
      }
    }
    EXPECT_EQ(diff, 0);
    EXPECT_EQ(label > 0, c.shown != nullptr);
  }
}

// In a Unicode language the label is widened (16-bit units, high byte
// first) and drawn with the Unicode face.
TEST_F(AisDrawTest, InAUnicodeLanguageTheLabelIsWideInTheUnicodeFace) {
  language_env::set_language(LANGUAGE_JAPANESE);
  set_bool("SLBL", TRUE);
  scale(15);
  const POINT p{200, 300};
  show_at(target_mm(), p.x, p.y);
  for (const char* callSign : {"", "JA7XYZ"}) {
    SCOPED_TRACE(callSign);
    T_NMEA_vAisResetForTest();
    pane_.clear();
    ais_DeviceInfo& t = add_target();
    t.aisInfo.MMSI = 431000123u;
    std::memcpy(t.aisInfo.CallSign, callSign, std::strlen(callSign) + 1);
    draw();
    const std::string narrow = callSign[0] != 0 ? callSign : "431000123";
    std::string wide;
    for (char ch : narrow) wide += std::string{'\0', ch};
    wide += std::string(2, '\0');
    expected_.clear();
    POINT at{p.x + cargo_boat_0.nWidth / 2 + 1, p.y - 9};
    G_STRING_vPut(&expected_.bitmap, kLabel, &at, arialuni_size14_font_def_ptr,
                  reinterpret_cast<const BYTE*>(wide.data()));
    S32 diff = 0, ink = 0;
    for (S32 y = p.y - 40; y < p.y + 40; ++y) {
      for (S32 x = p.x + cargo_boat_0.nWidth / 2; x < kW; ++x) {
        diff += pane_.at(x, y) != expected_.at(x, y) ? 1 : 0;
        ink += expected_.at(x, y) != kBack ? 1 : 0;
      }
    }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(diff, 0);
  }
}

// On a chart turned to a course (heading up), the target's place turns with
// the chart: with the chart turned by 90 degrees a target east of the centre
// is drawn above it, and its vector along 90 points up.
TEST_F(AisDrawTest, OnATurnedChartTheTargetTurnsWithIt) {
  const struct {
    S32 rotation;
    POINT offsetPx;  // east, north of the centre
    POINT drawn;
  } cases[] = {
      {0, {100, 0}, {500, 240}},  {90, {100, 0}, {400, 340}}, {180, {100, 0}, {300, 240}},
      {270, {100, 0}, {400, 140}}, {90, {0, 100}, {300, 240}},
  };
  set_s32("STCL", 60);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " offset " << c.offsetPx.x << "," << c.offsetPx.y);
    T_NMEA_vAisResetForTest();
    view_.nChartRotation = c.rotation;
    gr_ResetRotationContext(&view_.RotContext);
    gr_SetRotationAngle(&view_.RotContext, c.rotation);
    const POINT mm = target_mm();
    view_.ptCenterMM = POINT{mm.x - c.offsetPx.x * mm_per_pixel(), mm.y - c.offsetPx.y * mm_per_pixel()};
    set_course(add_target(), 90, 20.0);
    const std::vector<KIT_LINE> lines = draw();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].from.x, c.drawn.x, 1);
    EXPECT_NEAR(lines[0].from.y, c.drawn.y, 1);
    // 20 kn for 60 s: int(617.3) = 617 m along the course less the rotation.
    const POINT V = along(POINT{lines[0].from.x, lines[0].from.y}, pixels_of_metres(617), 90 - c.rotation);
    EXPECT_EQ(lines[0].to.x, V.x);
    EXPECT_EQ(lines[0].to.y, V.y);
  }
}

// A target is drawn only when both offsets from the centre lie strictly
// within +-L (x taken the short way round the world); a position the
// Mercator conversion refuses is skipped.
TEST_F(AisDrawTest, OnlyTargetsStrictlyWithinTheClipExtentAreDrawn) {
  const S32 L = T_NAV_s32ClipExtentMM(&view_);
  const struct {
    S32 dx, dy;
    bool drawn;
  } cases[] = {
      {L - 1, 0, true}, {L, 0, false}, {-(L - 1), 0, true}, {-L, 0, false},
      {0, L - 1, true}, {0, L, false}, {0, -(L - 1), true}, {0, -L, false},
  };
  const POINT mm = target_mm();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    T_NMEA_vAisResetForTest();
    view_.ptCenterMM = POINT{mm.x - c.dx, mm.y - c.dy};
    set_course(add_target(), 0, 0);
    EXPECT_EQ(draw().size(), c.drawn ? 1u : 0u);
  }

  // The own boat's closest-approach line likewise, the target in the centre.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "boat " << c.dx << "," << c.dy);
    T_NMEA_vAisResetForTest();
    view_.ptCenterMM = mm;
    view_.ptBoatMM = POINT{mm.x + c.dx, mm.y + c.dy};
    ais_DeviceInfo& t = add_target();
    set_course(t, 0, 0);
    t.bAisAlarmActive = TRUE;
    t.aisInfo.TCPA = 0;
    EXPECT_EQ(draw().size(), c.drawn ? 3u : 2u);
  }

  // Across the date line: a target just east of 180 beside a centre just west.
  T_NMEA_vAisResetForTest();
  view_.ptCenterMM = overlay_test::mercator(10.0, 179.99);
  set_course(add_target(10.0, -179.99), 0, 0);
  const std::vector<KIT_LINE> wrapped = draw();
  ASSERT_EQ(wrapped.size(), 1u);
  const POINT east = T_NAV_ptOffsetFromCentre(overlay_test::mercator(10.0, -179.99), &view_);
  EXPECT_GT(east.x, 0);
  EXPECT_NEAR(wrapped[0].from.x, 400 + east.x / mm_per_pixel(), 1);

  // Beyond 80 degrees, or a longitude past 180, and not a number: skipped;
  // the next target is still drawn.
  T_NMEA_vAisResetForTest();
  view_.ptCenterMM = target_mm();
  set_course(add_target(80.5, kLon), 0, 0);
  set_course(add_target(kLat, 181.0), 0, 0);
  set_course(add_target(std::nan(""), kLon), 0, 0);
  set_course(add_target(), 0, 0);
  EXPECT_EQ(draw().size(), 1u);
}

}  // namespace ais_draw_cases
