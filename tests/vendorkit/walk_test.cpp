// The kit's walk over a map's layers, features and vectors: pieces of long
// vectors, hidden edges, point layers, the view filter, the states, the
// checks of every feature, and the texts of the chart.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "chart_view.h"
#include "memory_charts.h"
#include "vc2_writer.h"

namespace {

using memory_charts::guarded;
using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Shared state of a walk: `open` writes a chart, loads its map header into `header_` and sets
// `map_` to view it. The tests then call ch2_GetLayer, ch2_GetFeature and ch2_GetVector in that
// order, each moving the position kept in `map_.sLayer`, whose state tells what may come next.
class Walk : public ::testing::Test {
 protected:
  // A map of 4096 x 2048 native pixels with the given layers, viewed whole
  // at its native size (zoom 0) from its left-bottom corner.
  void open(std::vector<vc2::Layer> layers, int* id_out = nullptr) {
    vc2::Chart c;
    // Best step 16 and the default maxOvz of 2 make a native pixel 4 metres, the factor a test
    // needs to turn pixels into Mercator metres.
    c.maps.push_back(vc2::map_at(1000000, 6000000, 4096, 2048, 16));
    c.maps[0].layers = std::move(layers);
    // Two texts make 1 the highest valid layer name; the layers of these tests use it.
    c.languages = {{"EN", {"Chart", "Land"}}};
    const int id = files_.add(vc2::write(c));
    if (id_out != nullptr) *id_out = id;
    MAPDIRECTORY2 dir{0, 1, &header_};
    // Must come before the view is set: the corner below is read from the header filled here.
    ASSERT_TRUE(guarded([&] { ASSERT_EQ(ch2_LoadMapDirectory(id, &dir, 0), VENDOR_OK); }));
    const POINT corner{header_.slLeftInMercatorMeters, header_.slBottomInMercatorMeters};
    ASSERT_TRUE(guarded([&] { ASSERT_EQ(chart_view::on(&map_, header_, 0, corner, 4096, 2048), VENDOR_OK); }));
  }
  ERRORCODE guarded_call(const std::function<ERRORCODE()>& f) {
    ERRORCODE code = 0;
    // EXPECT, not ASSERT, because a fatal assertion needs a function returning void. The code is
    // handed back so that the test body can assert on it and stop there.
    EXPECT_TRUE(guarded([&] { code = f(); }));
    return code;
  }

  memory_charts::Scope files_;
  MAPHEADER2 header_{};
  MAPCONTEXT2 map_{};
};

// Point i is (x0 + i·dx, y0 + i·dy), so `run(150, 10, 10, 1, 1)` ends at (159, 159).
Points run(int n, int x0, int y0, int dx, int dy) {
  Points p;
  for (int i = 0; i < n; ++i) p.emplace_back(x0 + i * dx, y0 + i * dy);
  return p;
}

TEST_F(Walk, ALongVectorComesInPiecesOf64PointsEachGoingOnFromTheLast) {
  Points pts = run(150, 10, 10, 1, 1);
  // Index 70 lies in the second piece, which holds points 63 to 126, so the jump is met after a
  // piece boundary.
  pts[70] = {4000, 2000};  // two long steps: out and back
  vc2::Layer l{61, 27, 1, {}};
  l.features.push_back(vc2::Feature{{vc2::Vector{2, pts}}});
  open({l});
  ASSERT_EQ(guarded_call([&] { return ch2_GetLayer(&map_, TRUE); }), VENDOR_OK);
  EXPECT_EQ(map_.sLayer.iState, LAYERSTATE_LAYERSPECIFIED2);
  ASSERT_EQ(guarded_call([&] { return ch2_GetFeature(&map_, 1); }), VENDOR_OK);
  EXPECT_EQ(map_.sLayer.iState, LAYERSTATE_INRECORD2);
  Points got;
  std::vector<int> sizes;
  MAPDATA2 d{};
  // The last piece itself sets the end-of-record state, so the state is tested before each call.
  // The bound of ten turns a walk that never ends into a failure.
  for (int piece = 0; map_.sLayer.iState != LAYERSTATE_ENDOF_RECORD2; ++piece) {
    ASSERT_LT(piece, 10);
    ASSERT_EQ(guarded_call([&] { return ch2_GetVector(&map_, &d); }), VENDOR_OK);
    // iNoOfValues counts coordinates, two for each point.
    sizes.push_back(d.iNoOfValues / 2);
    EXPECT_EQ(d.bStartsPart, piece == 0 ? TRUE : FALSE);
    EXPECT_EQ(d.bIsHiddenLine, FALSE);
    for (int i = 0; i < d.iNoOfValues; i += 2) {
      // A piece after the first starts on the previous piece's last point.
      if (piece > 0 && i == 0) {
        // The repeated point is checked but not stored again; otherwise `got` would hold 152
        // points and could not equal `pts`.
        EXPECT_EQ(Points::value_type(d.aiValues[0], d.aiValues[1]), got.back());
        continue;
      }
      got.emplace_back(d.aiValues[i], d.aiValues[i + 1]);
    }
  }
  EXPECT_EQ(sizes, (std::vector<int>{64, 64, 24})) << "64 points, then 1 + 63, then 1 + 23";
  EXPECT_EQ(got, pts);
  // With the only feature used up, the next request ends the layer, and asking for a further layer
  // ends the map.
  EXPECT_EQ(guarded_call([&] { return ch2_GetFeature(&map_, 1); }), VENDOR_END);
  EXPECT_EQ(map_.sLayer.iState, LAYERSTATE_ENDOF_LAYER2);
  EXPECT_EQ(guarded_call([&] { return ch2_GetLayer(&map_, FALSE); }), VENDOR_END);
}

TEST_F(Walk, EachVectorKeepsItsHiddenFlagAndPartStart) {
  vc2::Layer l{62, 26, 1, {}};
  // One area: a ring of a hidden cut and a drawn edge, then a hole of one vector.
  l.features.push_back(vc2::Feature{{vc2::Vector{3, {{0, 0}, {100, 0}, {100, 100}}},
                                     vc2::Vector{0, {{100, 100}, {0, 100}, {0, 0}}},
                                     vc2::Vector{2, {{40, 40}, {40, 60}, {60, 60}, {40, 40}}}}});
  open({l});
  ASSERT_EQ(guarded_call([&] { return ch2_GetLayer(&map_, TRUE); }), VENDOR_OK);
  ASSERT_EQ(guarded_call([&] { return ch2_GetFeature(&map_, 0); }), VENDOR_OK);
  struct Want {
    BOOLEAN hidden, starts;
    int points;
    SINT state;
  } const wants[] = {{TRUE, TRUE, 3, LAYERSTATE_INRECORD2},
                     {FALSE, FALSE, 3, LAYERSTATE_INRECORD2},
                     {FALSE, TRUE, 4, LAYERSTATE_ENDOF_RECORD2}};
  // The state stays in the record after the first two vectors and reaches its end along with the
  // third, not on a call after it.
  for (const Want& w : wants) {
    MAPDATA2 d{};
    ASSERT_EQ(guarded_call([&] { return ch2_GetVector(&map_, &d); }), VENDOR_OK);
    EXPECT_EQ(d.bIsHiddenLine, w.hidden);
    EXPECT_EQ(d.bStartsPart, w.starts);
    EXPECT_EQ(d.iNoOfValues, 2 * w.points);
    EXPECT_EQ(map_.sLayer.iState, w.state);
  }
  MAPDATA2 d{};
  EXPECT_EQ(guarded_call([&] { return ch2_GetVector(&map_, &d); }), VENDOR_ERR_NO_MAP) << "past the feature's end";
}

// On a point layer each ch2_GetFeature gives one point and no ch2_GetVector is needed. The walk
// passes over vector and feature borders alike: 3 + 1 points of the first feature and 1 of the
// second make five.
TEST_F(Walk, EveryPointOfAPointLayerIsAFeatureOfItsOwn) {
  vc2::Layer l{60, 26, 1, {}};
  l.features.push_back(vc2::Feature{{vc2::Vector{2, {{5, 6}, {7, 8}, {40000 / 10, 9}}}, vc2::Vector{0, {{11, 12}}}}});
  l.features.push_back(vc2::Feature{{vc2::Vector{2, {{13, 14}}}}});
  open({l});
  ASSERT_EQ(guarded_call([&] { return ch2_GetLayer(&map_, TRUE); }), VENDOR_OK);
  Points got;
  for (;;) {
    const ERRORCODE code = guarded_call([&] { return ch2_GetFeature(&map_, 0); });
    if (code == VENDOR_END) break;
    ASSERT_EQ(code, VENDOR_OK);
    ASSERT_LT(got.size(), 10u);
    // At zoom 0 from the map's corner view coordinates equal native pixels, so the points compare
    // directly with those written.
    got.emplace_back(map_.sLayer.sViewPoint.x, map_.sLayer.sViewPoint.y);
  }
  EXPECT_EQ(got, (Points{{5, 6}, {7, 8}, {4000, 9}, {11, 12}, {13, 14}}));
  EXPECT_EQ(map_.sLayer.iState, LAYERSTATE_ENDOF_LAYER2);
}

TEST_F(Walk, TheViewFilterSkipsFeaturesWhollyOutsideTheChartView) {
  vc2::Layer l{61, 27, 1, {}};
  l.features.push_back(vc2::Feature{{vc2::Vector{2, {{0, 0}, {10, 10}}}}});
  l.features.push_back(vc2::Feature{{vc2::Vector{2, {{3000, 1500}, {3100, 1600}}}}});
  // Its box begins at 1023, the last column of the narrower view, so it must be kept; a filter
  // that left out the edge would drop it.
  l.features.push_back(vc2::Feature{{vc2::Vector{2, {{1023, 0}, {2000, 10}}}}});
  open({l});
  // A view of 1024 x 768 native pixels at the corner: x 0..1023, y 0..767.
  const POINT corner{header_.slLeftInMercatorMeters, header_.slBottomInMercatorMeters};
  ASSERT_TRUE(guarded([&] { ASSERT_EQ(chart_view::on(&map_, header_, 0, corner, 1024, 768), VENDOR_OK); }));
  for (SINT filter : {1, 0}) {
    SCOPED_TRACE(filter);
    // TRUE starts again at the first layer, so the second pass does not depend on where the first
    // one stopped.
    ASSERT_EQ(guarded_call([&] { return ch2_GetLayer(&map_, TRUE); }), VENDOR_OK);
    std::vector<int> firstX;
    while (guarded_call([&] { return ch2_GetFeature(&map_, filter); }) == VENDOR_OK) {
      MAPDATA2 d{};
      ASSERT_EQ(guarded_call([&] { return ch2_GetVector(&map_, &d); }), VENDOR_OK);
      firstX.push_back(d.aiValues[0]);
    }
    // Without the filter all three features come in file order, the one at x 3000 included.
    const std::vector<int> want = filter == 1 ? std::vector<int>{0, 1023} : std::vector<int>{0, 3000, 1023};
    EXPECT_EQ(firstX, want);
  }
}

TEST_F(Walk, ViewCoordinatesAreNativePixelsOverTheZoomFromTheViewsCorner) {
  vc2::Layer l{61, 27, 1, {}};
  l.features.push_back(vc2::Feature{{vc2::Vector{2, {{2048, 1024}, {2049, 1025}, {2052, 1030}, {2000, 900}}}}});
  open({l});
  // Zoom 2 puts four native pixels in a view pixel, so a view 200 by 100 reaches 400 and 200
  // native pixels left of and below this point. The factor 4 in this line is another one: metres a
  // native pixel.
  const POINT centre{header_.slLeftInMercatorMeters + 2048 * 4, header_.slBottomInMercatorMeters + 1024 * 4};
  ASSERT_TRUE(guarded([&] { ASSERT_EQ(chart_view::on(&map_, header_, 2, centre, 200, 100), VENDOR_OK); }));
  const POINT lb = map_.sMapView.sPointLeftBottom;
  ASSERT_EQ(lb.x, 2048 - 400);
  ASSERT_EQ(lb.y, 1024 - 200);
  ASSERT_EQ(guarded_call([&] { return ch2_GetLayer(&map_, TRUE); }), VENDOR_OK);
  ASSERT_EQ(guarded_call([&] { return ch2_GetFeature(&map_, 1); }), VENDOR_OK);
  MAPDATA2 d{};
  ASSERT_EQ(guarded_call([&] { return ch2_GetVector(&map_, &d); }), VENDOR_OK);
  // (native - corner) / 4, halves up.
  const std::vector<int> want{100, 50, 100, 50, 101, 52, 88, 19};
  EXPECT_EQ(std::vector<int>(d.aiValues, d.aiValues + d.iNoOfValues), want);
}

// Each case starts from a well-formed chart and breaks one rule of its first feature. The error
// may come from any of the three walk calls; the test asks only that the walk ends with it.
TEST_F(Walk, FeaturesThatBreakTheFormatEndTheWalkWithAFormatError) {
  struct Case {
    const char* what;
    vc2::Layer layer;
    std::function<void(std::vector<std::uint8_t>&, std::uint32_t)> patch;  // at the layer's features
  };
  const auto area = [](Points p) {
    vc2::Layer l{62, 26, 1, {}};
    l.features.push_back(vc2::Feature{{vc2::Vector{2, std::move(p)}}});
    return l;
  };
  // Written as one vector this takes 48 bytes, with a box of 0 to 10 both ways; the patches below
  // rely on both.
  const Points square{{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  Points huge;
  // Two vectors of 3001 points make 6002, just over the 6000 an area may have, though all
  // coordinates stay small and inside the grid.
  for (int i = 0; i < 3001; ++i) huge.emplace_back(i % 100, i / 100);
  vc2::Layer big{62, 26, 1, {}};
  big.features.push_back(vc2::Feature{{vc2::Vector{2, huge}, vc2::Vector{2, huge}}});
  // Offsets within the feature: size at 0, vector count at 4, box from 8, then the first vector's
  // flags at 24, point count at 26, first point at 28 and first step at 36. So 35 is one less than
  // 24 + 12, a left edge of 11 passes the right edge of 10, and a step of 0xFFFF goes from x 0 to
  // -1.
  const std::vector<Case> cases = {
      {"size below a header and a vector", area(square), [](auto& b, auto at) { vc2::put32(b, at, 35); }},
      {"no vectors", area(square), [](auto& b, auto at) { vc2::put16(b, at + 4, 0); }},
      {"box upside down", area(square), [](auto& b, auto at) { vc2::put32(b, at + 8, 11); }},
      {"a flag bit beyond the two", area(square), [](auto& b, auto at) { b[at + 24] = 6; }},
      {"first vector not starting a part", area(square), [](auto& b, auto at) { b[at + 24] = 0; }},
      {"one point in an area", area(square), [](auto& b, auto at) { vc2::put16(b, at + 26, 1); }},
      {"vectors short of the feature", area(square), [](auto& b, auto at) { vc2::put16(b, at + 26, 3); }},
      {"first point beyond the grid", area(square), [](auto& b, auto at) { vc2::put32(b, at + 28, 4097); }},
      {"a step beyond the grid", area(square), [](auto& b, auto at) { vc2::put16(b, at + 36, 0xFFFF); }},
      {"more points than an area holds", big, [](auto&, auto) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vc2::Chart chart;
    chart.maps.push_back(vc2::map_at(1000000, 6000000, 4096, 2048, 16));
    chart.maps[0].layers = {c.layer};
    chart.languages = {{"EN", {"Chart", "Land"}}};
    std::vector<std::uint8_t> b = vc2::write(chart);
    c.patch(b, 32 + 4 + 40);  // the first layer's features follow the directory
    const int id = files_.add(b);
    MAPHEADER2 h{};
    MAPDIRECTORY2 dir{0, 1, &h};
    // The directory must still load, since the damage is in a feature and has to be found by the
    // walk.
    ASSERT_TRUE(guarded([&] { ASSERT_EQ(ch2_LoadMapDirectory(id, &dir, 0), VENDOR_OK); }));
    const POINT corner{h.slLeftInMercatorMeters, h.slBottomInMercatorMeters};
    ASSERT_TRUE(guarded([&] { ASSERT_EQ(chart_view::on(&map_, h, 0, corner, 4096, 2048), VENDOR_OK); }));
    ERRORCODE code = VENDOR_OK;
    ASSERT_TRUE(guarded([&] {
      code = ch2_GetLayer(&map_, TRUE);
      if (code == VENDOR_OK) code = ch2_GetFeature(&map_, 0);
      MAPDATA2 d{};
      // The bound leaves room for the largest case: 3001 points are 48 pieces, so both vectors
      // would take 96 calls.
      for (int i = 0; i < 200 && code == VENDOR_OK && map_.sLayer.iState != LAYERSTATE_ENDOF_RECORD2; ++i) {
        code = ch2_GetVector(&map_, &d);
      }
    }));
    EXPECT_EQ(code, VENDOR_ERR_FORMAT);
  }
}

// The accepted side of the limit that the 6002-point case above exceeds.
TEST_F(Walk, AnAreaOfExactly6000PointsIsWalkedWhole) {
  Points half;
  for (int i = 0; i < 3000; ++i) half.emplace_back(i % 100, i / 100);
  vc2::Layer l{62, 26, 1, {}};
  l.features.push_back(vc2::Feature{{vc2::Vector{2, half}, vc2::Vector{0, half}}});
  open({l});
  int points = 0;
  ERRORCODE code = VENDOR_OK;
  ASSERT_TRUE(guarded([&] {
    code = ch2_GetLayer(&map_, TRUE);
    if (code == VENDOR_OK) code = ch2_GetFeature(&map_, 0);
    MAPDATA2 d{};
    while (code == VENDOR_OK && map_.sLayer.iState != LAYERSTATE_ENDOF_RECORD2) {
      code = ch2_GetVector(&map_, &d);
      points += d.iNoOfValues / 2;
    }
  }));
  EXPECT_EQ(code, VENDOR_OK);
  // Each vector: 64 points, then pieces of one repeated and 63 new points.
  EXPECT_EQ(points, 2 * (3000 + (3000 - 64 + 62) / 63));
}

// The layers have no features, so only the table can be at fault. The directory loads all the
// same, and both counting the layers and getting the first one report the error.
TEST_F(Walk, ALayerTableThatBreaksTheFormatIsRefused) {
  struct Case {
    const char* what;
    std::vector<vc2::Layer> layers;
  } const cases[] = {
      {"code 0", {vc2::Layer{0, 26, 1, {}}}},
      {"code 1024", {vc2::Layer{1024, 26, 1, {}}}},
      {"a code twice", {vc2::Layer{62, 26, 1, {}}, vc2::Layer{62, 25, 1, {}}}},
      {"colour 256", {vc2::Layer{62, 256, 1, {}}}},
      {"name beyond the texts", {vc2::Layer{62, 26, 2, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vc2::Chart chart;
    chart.maps.push_back(vc2::map_at(1000000, 6000000, 4096, 2048, 16));
    chart.maps[0].layers = c.layers;
    chart.languages = {{"EN", {"Chart", "Land"}}};
    const int id = files_.add(vc2::write(chart));
    MAPHEADER2 h{};
    MAPDIRECTORY2 dir{0, 1, &h};
    ASSERT_TRUE(guarded([&] { ASSERT_EQ(ch2_LoadMapDirectory(id, &dir, 0), VENDOR_OK); }));
    MAPCONTEXT2 m{};
    // Counting and getting layers need only the map header here, so no view is set.
    ASSERT_EQ(ch2_SetMapHeader(&m, &h), VENDOR_OK);
    EXPECT_EQ(guarded_call([&] { return ch2_CountLayers(&m); }), VENDOR_ERR_FORMAT);
    EXPECT_EQ(guarded_call([&] { return ch2_GetLayer(&m, TRUE); }), VENDOR_ERR_FORMAT);
  }
}

TEST_F(Walk, LayerSwitchesCoverEveryCodeAndTheKindIsTheCodesLowBits) {
  MAPCONTEXT2 m{};
  ASSERT_EQ(ch2_SetAllLayersOff(&m), VENDOR_OK);
  for (SINT code : {0, 1, 61, 1023}) EXPECT_EQ(ch2_IsLayerOn(&m, code), FALSE) << code;
  // The neighbours 60 and 62 are read back as off, which shows that a switch touches its own code
  // alone.
  ASSERT_EQ(ch2_SetLayerOn(&m, 61), VENDOR_OK);
  ASSERT_EQ(ch2_SetLayerOn(&m, 1023), VENDOR_OK);
  EXPECT_EQ(ch2_IsLayerOn(&m, 61), TRUE);
  EXPECT_EQ(ch2_IsLayerOn(&m, 60), FALSE);
  EXPECT_EQ(ch2_IsLayerOn(&m, 62), FALSE);
  EXPECT_EQ(ch2_IsLayerOn(&m, 1023), TRUE);
  // 1024 is one past the last switch: setting it is an error, while asking for it just answers
  // FALSE.
  EXPECT_EQ(ch2_SetLayerOn(&m, 1024), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(ch2_IsLayerOn(&m, 1024), FALSE);
  ASSERT_EQ(ch2_SetLayerOff(&m, 61), VENDOR_OK);
  EXPECT_EQ(ch2_IsLayerOn(&m, 61), FALSE);
  ASSERT_EQ(ch2_SetAllLayersOn(&m), VENDOR_OK);
  EXPECT_EQ(ch2_IsLayerOn(&m, 0), TRUE);
  EXPECT_EQ(ch2_IsLayerOn(&m, 1023), TRUE);
  // The kind is the code modulo 4: 157 = 4 × 39 + 1 gives 1 and 88 = 4 × 22 gives 0.
  const SINT kinds[][2] = {{60, 0}, {61, 1}, {62, 2}, {63, 3}, {88, 0}, {157, 1}};
  for (const auto& k : kinds) EXPECT_EQ(ch2_GetLayerTypeFromLayerCode(k[0]), k[1]) << k[0];
}

// Texts need three steps in order: load the language directory, choose a language, load its text
// table. The chart has three texts in each language, so the valid numbers are 0 to 2.
TEST_F(Walk, TextsComeInTheChosenLanguageCutToTheBuffer) {
  vc2::Chart c;
  c.maps.push_back(vc2::map_at(1000000, 6000000, 4096, 2048, 16));
  c.maps[0].layers = {vc2::Layer{62, 26, 1, {}}};
  c.languages = {{"EN", {"Chart", "Land", ""}}, {"DE", {"Karte", "Festland", "x"}}};
  const int id = files_.add(vc2::write(c));
  RESOURCECONTEXT2 res{};
  ASSERT_EQ(guarded_call([&] { return ch2_LoadLanguageDirectory(id, &res, nullptr); }), VENDOR_OK);
  EXPECT_EQ(res.iNoOfLanguages, 2);
  EXPECT_EQ(res.iNoOfTexts, 3);
  char text[16];
  EXPECT_EQ(guarded_call([&] { return ch2_GetResourceText(0, &res, text, sizeof text); }), VENDOR_ERR_NOT_FOUND)
      << "no language chosen yet";
  // Neither code is in the chart; a language that is missing is reported, not replaced by another.
  EXPECT_EQ(ch2_SetLanguage(&res, "LL"), VENDOR_ERR_NOT_FOUND);
  EXPECT_EQ(ch2_SetLanguage(&res, "FR"), VENDOR_ERR_NOT_FOUND);
  ASSERT_EQ(ch2_SetLanguage(&res, "DE"), VENDOR_OK);
  ASSERT_EQ(guarded_call([&] { return ch2_LoadTextResourceTable(&res); }), VENDOR_OK);
  // The length includes the terminator: 5 leaves room for "Fest" of "Festland", and 1 gives an
  // empty string, still with VENDOR_OK.
  struct Case {
    SINT id;
    SINT length;
    ERRORCODE code;
    const char* text;
  } const cases[] = {{0, 16, VENDOR_OK, "Karte"}, {1, 16, VENDOR_OK, "Festland"}, {1, 5, VENDOR_OK, "Fest"},
                     {1, 1, VENDOR_OK, ""},       {2, 16, VENDOR_OK, "x"},        {3, 16, VENDOR_ERR_NOT_FOUND, ""},
                     {-1, 16, VENDOR_ERR_NOT_FOUND, ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    // Cleared each time, so that a text left by the case before cannot pass for this one's result.
    std::strcpy(text, "");
    EXPECT_EQ(guarded_call([&] { return ch2_GetResourceText(k.id, &res, text, k.length); }), k.code);
    if (k.code == VENDOR_OK) {
      EXPECT_STREQ(text, k.text);
    }
  }
  ASSERT_EQ(ch2_SetLanguage(&res, "EN"), VENDOR_OK);
  // The table is loaded again after the switch, and the same number 1 now gives the English text.
  ASSERT_EQ(guarded_call([&] { return ch2_LoadTextResourceTable(&res); }), VENDOR_OK);
  ASSERT_EQ(guarded_call([&] { return ch2_GetResourceText(1, &res, text, sizeof text); }), VENDOR_OK);
  EXPECT_STREQ(text, "Land");
  // An empty text that exists is a success, unlike a number beyond the table.
  ASSERT_EQ(guarded_call([&] { return ch2_GetResourceText(2, &res, text, sizeof text); }), VENDOR_OK);
  EXPECT_STREQ(text, "");
}

}  // namespace
