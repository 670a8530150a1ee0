// The kit's layer-by-layer drawing of a coastal view into 1024 x 768: one
// layer a call with the layer-code callback first, the checkpoint between
// steps, areas filled with their hidden cuts, hidden lines not drawn, the
// layer switches and the placement through the window's centre and rotation.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "chart_view.h"
#include "memory_charts.h"
#include "vc2_writer.h"
#include "vendorkit/pltr_draw.h"

namespace {

using memory_charts::guarded;
using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The bitmap has kW x kH pixels and starts out filled with kWater. SetUp() gives the palette
// colours from 0x100 up, so a pixel still holding 0x0010 is one that no layer has touched.
constexpr SINT kW = 1024, kH = 768;
constexpr COLOR kWater = 0x0010;

// One feature of one vector. The tests hand areas in as closed rings, with the first point
// repeated at the end. The default flags 2 make a visible vector; 3 makes the same vector hidden.
vc2::Feature area(Points ring, std::uint8_t flags = 2) { return vc2::Feature{{vc2::Vector{flags, std::move(ring)}}}; }
vc2::Feature drawn_line(Points pts, std::uint8_t flags = 2) { return vc2::Feature{{vc2::Vector{flags, std::move(pts)}}}; }

// A coast running north-south at x 2000 on a map of 4096 x 2048 native
// pixels: land to the west (its map-border edges hidden), a lake in it, the
// shoreline, and islets in the water.
std::vector<vc2::Layer> coast() {
  // The first number is the layer code and the second its palette index. The code's low two bits
  // follow the geometry: 62 and 58 give 2 and are filled, 61 gives 1 and is drawn as a line, 60
  // gives 0 and is drawn as points.
  vc2::Layer land{62, 26, 1, {}};
  // The ring comes in two vectors: the hidden one runs from the coast's top round the map border
  // to its bottom, and the visible one goes back up the coast. The fill needs both, or the area
  // would not close.
  land.features.push_back(vc2::Feature{{vc2::Vector{3, {{2000, 2048}, {0, 2048}, {0, 0}, {2000, 0}}},
                                        vc2::Vector{0, {{2000, 0}, {2000, 2048}}}}});
  vc2::Layer lake{58, 25, 1, {area({{1700, 900}, {1800, 900}, {1800, 1000}, {1700, 1000}, {1700, 900}})}};
  vc2::Layer shore{61, 27, 1, {drawn_line({{2000, 0}, {2000, 2048}})}};
  vc2::Layer islets{60, 26, 1, {vc2::Feature{{vc2::Vector{2, {{2200, 1000}, {2300, 1100}}}}}}};
  return {land, lake, shore, islets};
}

// Each test builds a chart in memory with view(), draws it with step() or draw_all(), and reads
// the bitmap back with at() and count(). view() loads the chart, sets the zoom, switches the
// layers on and then ties the window to gc_ and rot_, so switches, callbacks and checkpoints
// particular to a test are set after it.
class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    vendor_kit::reset();
    for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) palette_[i] = static_cast<COLOR>(0x100 + i);
    ASSERT_EQ(gr_SetColorPalette(palette_.data()), VENDOR_OK);
    // gc_ is given the address of this buffer just below. Tests that clear the picture again
    // assign the same number of pixels, which does not reallocate, so the address stays good; a
    // larger size could leave gc_ pointing at freed memory.
    pixels_.assign(static_cast<size_t>(kW * kH), kWater);
    ASSERT_EQ(gr_InitGC(&gc_, kW, kH, pixels_.data()), VENDOR_OK);
    gr_ResetRotationContext(&rot_);
  }
  void TearDown() override {
    vendor_kit::reset();
    // These two switches take no window or map, so they belong to the whole process. A test that
    // turns one off would change what later tests draw if they were not put back on here.
    pl_CreekBedsOn(TRUE);
    pl_NatureOfSeabedOn(TRUE);
  }

  // The map with these layers, viewed at zoom z around native (cx, cy), all
  // layers on, and the window centred on the view's middle.
  void view(std::vector<vc2::Layer> layers, SINT zoom = 1, PIXEL cx = 2000, PIXEL cy = 1024) {
    vc2::Chart c;
    c.maps.push_back(vc2::map_at(1000000, 6000000, 4096, 2048, 16));
    c.maps[0].layers = std::move(layers);
    c.languages = {{"EN", {"Chart", "Layer"}}};
    const int id = files_.add(vc2::write(c));
    MAPDIRECTORY2 dir{0, 1, &header_};
    // An ASSERT inside the lambda leaves only the lambda, and one in view() leaves only view(),
    // not the calling test. The outer ASSERT_TRUE fails when a read jumped out of the lambda
    // instead of returning.
    ASSERT_TRUE(guarded([&] { ASSERT_EQ(ch2_LoadMapDirectory(id, &dir, 0), VENDOR_OK); }));
    // A native pixel is 4 metres here, so cx 2000 lies 8000 metres east of the map's left edge.
    const POINT centre{header_.slLeftInMercatorMeters + cx * 4, header_.slBottomInMercatorMeters + cy * 4};
    ASSERT_TRUE(guarded([&] { ASSERT_EQ(chart_view::on(&map_, header_, zoom, centre, kW, kH), VENDOR_OK); }));
    ASSERT_EQ(plt_SetLayerOnOff(&win_, &map_, 2, nullptr, nullptr), VENDOR_OK);
    POINT native{cx, cy};
    // The window's centre is wanted in relative pixels, which depend on the zoom and view that
    // chart_view::on() has just set in map_. The conversion therefore has to come after that call.
    ASSERT_EQ(ch2_RelativePixels(&map_, &native, &centreRel_), VENDOR_OK);
    const POINT offset{kW / 2, kH / 2};
    ASSERT_EQ(pltr_InitWL(&win_, &gc_, &rot_, &centreRel_, &offset), VENDOR_OK);
  }
  // TRUE starts again at the first layer that is on, FALSE goes on to the next one. flags_ then
  // describes this step alone.
  ERRORCODE step(BOOL first) {
    ERRORCODE code = 0;
    EXPECT_TRUE(guarded([&] { code = pltr_DrawLayer(&win_, &map_, nullptr, nullptr, first, &flags_); }));
    return code;
  }
  // VENDOR_OK means that more layers follow. The last layer is drawn by the very call that returns
  // VENDOR_END, so four layers give four results. The limit of 10 keeps a walk that never ends
  // from hanging the test.
  std::vector<ERRORCODE> draw_all() {
    std::vector<ERRORCODE> results{step(TRUE)};
    while (results.back() == VENDOR_OK && results.size() < 10) results.push_back(step(FALSE));
    return results;
  }

 public:
  // y counts upward from the bottom, as the chart's does, while the buffer holds the top row
  // first: y 0 is row 767 and y 767 is row 0.
  COLOR at(int x, int y) const { return pixels_[static_cast<size_t>((kH - 1 - y) * kW + x)]; }
  // Public because the callback reaches it through a plain Draw*, which protected access would
  // refuse even inside a derived test.
  int count(COLOR c) const {
    int n = 0;
    for (COLOR p : pixels_) n += p == c ? 1 : 0;
    return n;
  }
  static COLOR colour(U32 index) { return static_cast<COLOR>(0x100 + index); }

 protected:
  memory_charts::Scope files_;
  std::array<COLOR, GR_PALETTE_ENTRIES> palette_{};
  std::vector<COLOR> pixels_;
  GR_CONTEXT gc_{};
  GP_ROTCONTEXT rot_{};
  MAPHEADER2 header_{};
  MAPCONTEXT2 map_{};
  PLTK_WINDOWINFO win_{};
  POINT centreRel_{};
  PL_DRAW_FLAGS flags_{};
};

// What the layer-code callback saw: each code with the pixels of its layer's
// colour already drawn at that moment.
struct Seen {
  std::vector<int> codes;
  std::vector<int> before;
};
// The callback lambda captures nothing, so what it records and the fixture it counts with have to
// be reached through these statics.
Seen* s_seen = nullptr;
Draw* s_draw = nullptr;
const std::map<int, U32> kColourOf{{62, 26}, {58, 25}, {61, 27}, {60, 26}};

TEST_F(Draw, OneLayerACallEachAfterItsCodeWentToTheCallbackUntilTheLast) {
  view(coast());
  Seen seen;
  s_seen = &seen;
  s_draw = this;
  win_.LayerCodeCallback = [](void* w, UCHAR code) {
    EXPECT_NE(w, nullptr);
    s_seen->codes.push_back(code);
    // Lakes and shorelines have colours of their own: none drawn before them.
    s_seen->before.push_back(code == 58 || code == 61 ? s_draw->count(Draw::colour(kColourOf.at(code))) : -1);
  };
  const auto results = draw_all();
  // seen is complete here. The callback stays installed, so the step after the last layer must not
  // announce a layer, or it would write through this null pointer.
  s_seen = nullptr;
  EXPECT_EQ(results, (std::vector<ERRORCODE>{VENDOR_OK, VENDOR_OK, VENDOR_OK, VENDOR_END}));
  EXPECT_EQ(seen.codes, (std::vector<int>{62, 58, 61, 60}));
  EXPECT_EQ(seen.before, (std::vector<int>{-1, 0, 0, -1}));
  EXPECT_EQ(flags_.ucLayerType, 0) << "the last step drew points";
  EXPECT_EQ(flags_.bRequiredRedraw, TRUE);
  // The view's middle is native (2000, 1024) at the bitmap's middle; a view
  // pixel is 2 native pixels: the coast runs down x 512.
  EXPECT_EQ(at(100, 384), colour(26)) << "land";
  EXPECT_EQ(at(900, 384), kWater) << "water";
  EXPECT_EQ(at(512, 100), colour(27)) << "shoreline";
  EXPECT_EQ(at(512 - 125, 384 - 50), colour(25)) << "lake: native (1750, 924)";
  EXPECT_EQ(at(512 + 100, 384 - 12), colour(26)) << "islet: native (2200, 1000)";
  EXPECT_EQ(at(512 + 150, 384 + 38), colour(26)) << "islet: native (2300, 1100)";
  // Land fills view columns 0..512 (the hidden cuts close it along the map's
  // edges), under the lake (51 x 50) and the shoreline (column 512).
  EXPECT_EQ(count(colour(25)), 51 * 50);
  EXPECT_EQ(count(colour(27)), 768);
  // The land has 513 columns of 768 rows, 393984 pixels; the shoreline takes 768 of them and the
  // lake 2550, which leaves 390666. The islets share the land's colour but lie in the water, so
  // their 2 pixels are taken off the count first.
  EXPECT_EQ(count(colour(26)) - 2, 513 * 768 - 768 - 51 * 50);
  EXPECT_EQ(step(FALSE), VENDOR_END) << "nothing after the last";
}

int s_checks = 0;
int s_stopAt = 0;
// Answers TRUE from call number s_stopAt on, not only at that call. With s_stopAt 3, calls 1 and 2
// let a step through and the third stops the drawing.
BOOL checkpoint() { return ++s_checks >= s_stopAt ? TRUE : FALSE; }

TEST_F(Draw, ACheckpointAnsweringTrueStopsAtTheNextStep) {
  vc2::Layer land{62, 26, 1, {}};
  for (int i = 0; i < 5; ++i) {
    // The squares start 100 native pixels apart and are 40 wide, so they never touch and the pixel
    // count divides evenly into squares.
    const int x = 1600 + 100 * i;
    land.features.push_back(area({{x, 1000}, {x + 40, 1000}, {x + 40, 1040}, {x, 1040}, {x, 1000}}));
  }
  vc2::Layer shore{61, 27, 1, {drawn_line({{1000, 500}, {3000, 1500}})}};
  for (int stopAt : {1, 3, 6}) {
    SCOPED_TRACE(stopAt);
    pixels_.assign(pixels_.size(), kWater);
    view({land, shore});
    // Zeroed only after view(), so that just the checks made while drawing are counted.
    s_checks = 0;
    s_stopAt = stopAt;
    win_.pCheckpointFunction = checkpoint;
    const ERRORCODE first = step(TRUE);
    // Each square is 20 x 20 view pixels, and 21 x 20 filled.
    const int squares = count(colour(26)) / (21 * 20);
    // There is one check before each of the five squares. Stopping at 3 leaves two squares and
    // three checks; stopping at 6 lets the whole land layer through, and the sixth check falls in
    // the next layer.
    if (stopAt <= 5) {
      EXPECT_EQ(first, VENDOR_STOPPED);
      EXPECT_EQ(squares, stopAt - 1) << "the step the checkpoint came before is not drawn";
      EXPECT_EQ(s_checks, stopAt);
    } else {
      EXPECT_EQ(first, VENDOR_OK) << "the fifth square and the layer's end passed";
      EXPECT_EQ(squares, 5);
      EXPECT_EQ(step(FALSE), VENDOR_STOPPED) << "the next layer stops before its first line";
      EXPECT_EQ(count(colour(27)), 0);
    }
  }
}

TEST_F(Draw, HiddenVectorsDrawNothingAndTheirTwinsDo) {
  for (std::uint8_t flags : {3, 2}) {
    SCOPED_TRACE(static_cast<int>(flags));
    pixels_.assign(pixels_.size(), kWater);
    vc2::Layer shore{61, 27, 1, {drawn_line({{1800, 900}, {2200, 1100}, {2200, 1200}}, flags)}};
    view({shore});
    EXPECT_EQ(draw_all(), std::vector<ERRORCODE>{VENDOR_END});
    // The first leg is 200 view pixels across and 100 up, giving 201 pixels with both ends. The
    // second goes up 50 more and shares the corner, so the visible line has 251.
    EXPECT_EQ(count(colour(27)), flags == 3 ? 0 : 201 + 50);
  }
}

TEST_F(Draw, LayerListsChooseTheLayersAndGroups) {
  view(coast());
  // A group list ends at 0xFF and a layer list at 0, while the outer arrays of lists end at a null
  // pointer.
  static const UCHAR groups[] = {3, 7, 0xFF};
  static const UCHAR layers[] = {61, 0};
  static const UCHAR more[] = {60, 0};
  const UCHAR* const groupLists[] = {groups, nullptr};
  const UCHAR* const layerLists[] = {layers, more, nullptr};
  // Mode 3 takes the lists and replaces the earlier choice, so layers 62 and 58, on since view(),
  // go off.
  ASSERT_EQ(plt_SetLayerOnOff(&win_, &map_, 3, groupLists, layerLists), VENDOR_OK);
  EXPECT_EQ(ch2_IsLayerOn(&map_, 62), FALSE);
  EXPECT_EQ(ch2_IsLayerOn(&map_, 61), TRUE);
  EXPECT_EQ(ch2_IsLayerOn(&map_, 60), TRUE);
  EXPECT_EQ(win_.pltGroupOn[3], 1);
  EXPECT_EQ(win_.pltGroupOn[7], 1);
  EXPECT_EQ(win_.pltGroupOn[0], 0);
  // Group numbers from 32 (the Outdoor POI group) to 254 have their switches
  // too; only 0xFF ends a list.
  {
    static const UCHAR high[] = {31, 32, 33, 254, 0xFF};
    const UCHAR* const highLists[] = {high, nullptr};
    ASSERT_EQ(plt_SetLayerOnOff(&win_, &map_, 3, highLists, layerLists), VENDOR_OK);
    for (const int g : {31, 32, 33, 254}) EXPECT_EQ(win_.pltGroupOn[g], 1) << g;
    EXPECT_EQ(win_.pltGroupOn[3], 0) << "the earlier lists' switches are off";
    EXPECT_EQ(win_.pltGroupOn[34], 0);
    ASSERT_EQ(plt_SetLayerOnOff(&win_, &map_, 3, groupLists, layerLists), VENDOR_OK);
  }
  std::vector<int> codes;
  static std::vector<int>* s_codes;
  s_codes = &codes;
  win_.LayerCodeCallback = [](void*, UCHAR code) { s_codes->push_back(code); };
  // A layer that is off takes no step of its own: two layers on give two results, and the callback
  // hears only their codes.
  EXPECT_EQ(draw_all(), (std::vector<ERRORCODE>{VENDOR_OK, VENDOR_END}));
  EXPECT_EQ(codes, (std::vector<int>{61, 60}));
  EXPECT_EQ(count(colour(25)), 0);
  ASSERT_EQ(plt_SetLayerOnOff(&win_, &map_, 0, nullptr, nullptr), VENDOR_OK);
  EXPECT_EQ(draw_all(), std::vector<ERRORCODE>{VENDOR_END}) << "no layer on: nothing to draw";
  EXPECT_EQ(plt_SetLayerOnOff(&win_, &map_, 1, nullptr, nullptr), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(plt_SetLayerOnOff(&win_, &map_, 4, nullptr, nullptr), VENDOR_ERR_ARGUMENT);
}

TEST_F(Draw, CreekBedsAndNatureOfSeabedDrawOnlyWhileSwitchedOn) {
  std::vector<vc2::Layer> layers{
      vc2::Layer{PL_LAYER_CREEK_BEDS, 30, 1, {drawn_line({{1900, 1000}, {2100, 1000}})}},
      vc2::Layer{PL_LAYER_NATURE_OF_SEABED, 31, 1, {area({{2100, 800}, {2200, 800}, {2200, 900}, {2100, 800}})}}};
  for (BOOL on : {FALSE, TRUE}) {
    SCOPED_TRACE(on);
    pixels_.assign(pixels_.size(), kWater);
    pl_CreekBedsOn(on);
    pl_NatureOfSeabedOn(on);
    EXPECT_EQ(pl_bCreekBedsOn(), on);
    EXPECT_EQ(pl_bNatureOfSeabedOn(), on);
    view(layers);
    draw_all();
    EXPECT_EQ(count(colour(30)) > 0, on == TRUE);
    EXPECT_EQ(count(colour(31)) > 0, on == TRUE);
  }
  // The loop moved both switches together. Setting them apart shows that each governs its own
  // layer.
  pl_CreekBedsOn(FALSE);
  pl_NatureOfSeabedOn(TRUE);
  pixels_.assign(pixels_.size(), kWater);
  view(layers);
  EXPECT_EQ(draw_all(), std::vector<ERRORCODE>{VENDOR_END}) << "the seabed layer alone";
  EXPECT_EQ(count(colour(30)), 0);
  EXPECT_GT(count(colour(31)), 0);
}

TEST_F(Draw, FeaturesLandThroughTheWindowsCentreRotationAndOldEyes) {
  vc2::Layer islets{60, 26, 1, {vc2::Feature{{vc2::Vector{2, {{2020, 1024}}}}}}};
  struct Case {
    double degrees;
    // The point lies 20 native pixels east of the centre, 10 in the view: x 522. A turn of 90
    // degrees carries it to 10 above the centre, y 394. Old eyes double the distance to 20, giving
    // x 532, or 492 when turned by 180.
    SINT oldEyes;
    int x, y;
  } const cases[] = {{0, PL_TOGGLE_OFF, 522, 384}, {90, PL_TOGGLE_OFF, 512, 394}, {0, PL_TOGGLE_ON, 532, 384},
                     {180, PL_TOGGLE_ON, 492, 384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    pixels_.assign(pixels_.size(), kWater);
    gr_SetRotationAngle(&rot_, c.degrees);
    view({islets});
    PLT_CONSTDBASE constant{};
    constant.OldEyesOn = c.oldEyes;
    ERRORCODE code = 0;
    ASSERT_TRUE(guarded([&] { code = pltr_DrawLayer(&win_, &map_, nullptr, &constant, TRUE, &flags_); }));
    EXPECT_EQ(code, VENDOR_END);
    EXPECT_EQ(count(colour(26)), 1);
    EXPECT_EQ(at(c.x, c.y), colour(26));
  }
}

TEST_F(Draw, AreasGoThroughTheCallersFillerWithItsInverseMask) {
  view({vc2::Layer{62, 26, 1, {area({{1900, 1000}, {2100, 1000}, {2100, 1100}, {1900, 1000}})}}});
  GL_POLYFILL fill;
  static std::array<SINT, GL_VSMEM_SINTS> vsmem, mask;
  ASSERT_EQ(gr_PolyFillInit(&fill, kW, kH, vsmem.data()), VENDOR_OK);
  // Set between the two calls: the filler has to be initialised first, and clearing works on the
  // mask that this names.
  fill.inversefillmask = mask.data();
  ASSERT_EQ(gr_PolyFillClearInverseMask(&fill), VENDOR_OK);
  PLT_CONSTDBASE constant{};
  constant.pPolyFillDescr = &fill;
  ERRORCODE code = 0;
  ASSERT_TRUE(guarded([&] { code = pltr_DrawLayer(&win_, &map_, nullptr, &constant, TRUE, &flags_); }));
  EXPECT_EQ(code, VENDOR_END);
  EXPECT_EQ(count(colour(26)), 0) << "marked in the mask, not drawn";
  ASSERT_EQ(gr_SetColor(&gc_, 24), VENDOR_OK);
  ASSERT_EQ(gr_PolyFillInverse(&fill, &gc_), VENDOR_OK);
  const int outside = count(colour(24));
  // The triangle's legs are 100 and 50 view pixels, about 2500 pixels in all. The bounds allow
  // between 1600 and 3600 left out, so the test does not depend on how the edges are rounded.
  EXPECT_GT(outside, kW * kH - 60 * 60);
  EXPECT_LT(outside, kW * kH - 40 * 40);
  EXPECT_EQ(at(512 + 40, 384 + 10), kWater) << "inside the triangle";
}

TEST_F(Draw, DrawingNeedsAMapAndAZoom) {
  MAPCONTEXT2 empty{};
  ch2_ClearMapHeader(&empty);
  const POINT o{0, 0};
  ASSERT_EQ(pltr_InitWL(&win_, &gc_, &rot_, &o, &o), VENDOR_OK);
  EXPECT_EQ(pltr_DrawLayer(&win_, &empty, nullptr, nullptr, TRUE, &flags_), VENDOR_ERR_NO_MAP);
  // The map is empty here as well, so this also shows that the arguments are checked before the
  // map.
  EXPECT_EQ(pltr_DrawLayer(nullptr, &empty, nullptr, nullptr, TRUE, &flags_), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(pltr_InitWL(&win_, nullptr, &rot_, &o, &o), VENDOR_ERR_ARGUMENT);
}

}  // namespace
