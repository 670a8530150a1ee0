// The selected items on the chart pop-up: the boat alone for an empty list,
// each listed waypoint, route and saved track of this unit drawn over the
// boat in list order, every id decoded by the store's own tests and indexes,
// and ids the store does not hold skipped without stopping the list.
#include "chartoverlay/t_nav_popup_selected.h"

#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_waypoint_draw.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "route_draw_env.h"
#include "runtime/l_mutex.h"

namespace route_draw_test {
namespace {

class PopupSelected : public RouteDrawTest {
 protected:
  void SetUp() override {
    RouteDrawTest::SetUp();
    expectedPixels_.assign(pixels_.size(), kBackground);
    G_BUFFERS_pCreateBitmap(kW, kH, &expectedBitmap_, reinterpret_cast<const U32*>(expectedPixels_.data()));
    set_u32("SPAL", 2);
    // A boat lying still at the centre.
    H_DATABASE_bUpdateEverythingFloat(FOURCC("ISOG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    put_waypoint(5, 0, 0, "FIVE");
    put_waypoint(6, -40, 30, "SIX");
    put_waypoint(7, 40, 30, "SEVEN");
    put_waypoint(2000, 30, -50, "LATE");
    store_route(3, route_of({6, 5, 7}));
    unit_ = T_NAV_GROUP_DATA_u16Getu7UnitID();
  }
  // The pane's view drawing into the expected picture (its kit context too).
  NAV_VIEW_INFO expected_view() {
    NAV_VIEW_INFO v = view_;
    v.pBitmap = &expectedBitmap_;
    EXPECT_EQ(gr_InitGC(&v.GrContext, kW, kH, expectedPixels_.data()), VENDOR_OK);
    return v;
  }
  // A saved track in the store: a level line at y offset dy.
  U16 saved_track(S32 dy, U32 colour) {
    auto t = std::make_unique<TRACK>();
    U_NAV_vAddTrackPoint(t.get(), at(-60, dy), 0, FALSE);
    U_NAV_vAddTrackPoint(t.get(), at(60, dy), 0, FALSE);
    const U16 slot = T_NAV_nAddTrack(t.get(), 1750000000u, nullptr, FALSE);
    EXPECT_NE(slot, 0xFFFF);
    EXPECT_TRUE(T_NAV_bSetTrackStyle(slot, TRACK_STYLE_WIDE_LINE));
    EXPECT_TRUE(T_NAV_bSetTrackColor(slot, colour));
    return slot;
  }
  void draw(std::vector<U16> list) {
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    list.push_back(0xFFFF);
    T_NAV_vDrawChartTwrSelected(&view_, list.data());
  }
  int differences() const {
    int n = 0;
    for (size_t i = 0; i < pixels_.size(); ++i) n += pixels_[i] != expectedPixels_[i] ? 1 : 0;
    return n;
  }
  // The expected picture: the boat, then each item as the pop-up draws it.
  enum class KIND { WAYPOINT, ROUTE, TRACK };
  struct ITEM {
    KIND kind;
    U16 index;
    S32 declutter;
  };
  void expect(const std::vector<ITEM>& items) {
    std::fill(expectedPixels_.begin(), expectedPixels_.end(), kBackground);
    NAV_VIEW_INFO v = expected_view();
    T_NAV_vRenderBoat(&v);
    for (const ITEM& it : items) {
      switch (it.kind) {
        case KIND::WAYPOINT:
          T_NAV_vRenderWaypoint(it.index, T_NAV_pGetWaypoint(it.index), &v, it.declutter, FALSE);
          break;
        case KIND::ROUTE:
          T_NAV_vRenderRouteForPopupWindow(T_NAV_pGetRoute(it.index), &v);
          break;
        case KIND::TRACK: {
          TRACK* t = T_NAV_NVRAM_pLoadTrack(it.index);
          T_NAV_vRenderTrack(t, &v, FALSE, T_NAV_nGetTrackStyle(it.index), T_NAV_nGetTrackColor(it.index));
          T_NAV_NVRAM_vReleaseTrack();
          break;
        }
      }
    }
  }

  std::vector<COLOR> expectedPixels_;
  BITMAP expectedBitmap_{};
  U16 unit_ = 0;
};

// An empty list draws the boat only; so does no list.
TEST_F(PopupSelected, EmptyListDrawsTheBoatOnly) {
  expect({});
  draw({});
  EXPECT_EQ(differences(), 0);
  EXPECT_LT(count_colour(kBackground), kW * kH) << "the boat is drawn";
  std::fill(pixels_.begin(), pixels_.end(), kBackground);
  T_NAV_vDrawChartTwrSelected(&view_, nullptr);
  EXPECT_EQ(differences(), 0);
  EXPECT_TRUE(g_names.empty());
}

// Items are drawn in list order, each over the earlier ones and all over the
// boat: the two orders give two different pictures where they overlap. A
// pop-up waypoint's room for its name is its item id. RES_NAV_DATA and the
// saved-track buffer are released.
TEST_F(PopupSelected, ItemsInListOrderAboveTheBoat) {
  const U16 track = saved_track(0, 9);
  const U16 trackId = static_cast<U16>(NAV_ITEM_TRACK_BASE | unit_ | track);
  const U16 routeId = NAV_ITEM_uidRoute(3);
  const std::vector<ITEM> forward = {{KIND::WAYPOINT, 5, 5}, {KIND::ROUTE, 3, 0}, {KIND::TRACK, track, 0}};
  const std::vector<ITEM> backward = {{KIND::TRACK, track, 0}, {KIND::ROUTE, 3, 0}, {KIND::WAYPOINT, 5, 5}};
  draw({5, routeId, trackId});
  expect(forward);
  EXPECT_EQ(differences(), 0);
  const std::vector<COLOR> first = pixels_;
  draw({trackId, routeId, 5});
  expect(backward);
  EXPECT_EQ(differences(), 0);
  EXPECT_NE(first, pixels_) << "the order shows where the items overlap";
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), 0);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_STATIC_TRACK), 0);
}

// Every id is decoded by the store's tests and indexes: a waypoint id with
// bits 12 or 13 names the slot of its low 12 bits, a route id the route of
// its low 11 bits; another unit's track, an out-of-range route, a group and
// a deleted waypoint are skipped and the list goes on.
TEST_F(PopupSelected, IdsDecodedByTheStore) {
  const U16 track = saved_track(-20, 9);
  const U16 other = static_cast<U16>(unit_ == 64 ? 128 : 64);
  const struct {
    std::vector<U16> list;
    std::vector<ITEM> drawn;
  } cases[] = {
      {{5}, {{KIND::WAYPOINT, 5, 5}}},
      {{0x1005}, {{KIND::WAYPOINT, 5, 0x1005}}},
      {{0x2006}, {{KIND::WAYPOINT, 6, 0x2006}}},
      {{0x8803}, {{KIND::ROUTE, 3, 0}}},
      {{0xA803}, {{KIND::ROUTE, 3, 0}}},
      {{0x8800 | 50}, {}},
      {{static_cast<U16>(0x8000 | unit_ | track)}, {{KIND::TRACK, track, 0}}},
      {{static_cast<U16>(0x8000 | other | track)}, {}},
      {{0xC005}, {}},
      {{9, 7}, {{KIND::WAYPOINT, 7, 7}}},  // slot 9 holds no waypoint
      {{3000, 6}, {{KIND::WAYPOINT, 6, 6}}},
  };
  for (const auto& c : cases) {
    g_names.clear();
    draw(c.list);
    const std::vector<NAME_CALL> names = g_names;
    g_names.clear();
    expect(c.drawn);
    EXPECT_EQ(differences(), 0) << "list starting 0x" << std::hex << c.list[0];
    ASSERT_EQ(names.size(), g_names.size()) << "list starting 0x" << std::hex << c.list[0];
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i].text, g_names[i].text);
  }
}

// With waypoint decluttering on, the id is the room for the name in Mercator
// metres: 5 leaves no room at one pixel per metre, 2000 the whole name.
TEST_F(PopupSelected, WaypointIdIsTheNamesRoom) {
  set_u32("SNWD", 1);
  g_names.clear();
  draw({5});
  EXPECT_TRUE(g_names.empty()) << "no room for the name of waypoint 5";
  draw({2000});
  ASSERT_EQ(g_names.size(), 5u) << "four outline copies and the name";
  EXPECT_EQ(g_names.back().text, "LATE");
}

}  // namespace
}  // namespace route_draw_test
