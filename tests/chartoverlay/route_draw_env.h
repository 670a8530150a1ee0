// Shared set-up of the route and track drawing tests: a 200 x 160 pane at one
// pixel per Mercator metre, whose bitmap the kit's context draws into as
// well; a palette and a colour table of distinct colours; the navigation
// store's waypoints and routes written directly; the navigation task's route
// built through its own operations; the kit's record of pen calls; and a
// double of the name drawing that records what it is asked to draw.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chartoverlay/chartoverlay_hooks.h"
#include "chartoverlay/t_nav_route_draw.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav_track.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "support/chartoverlay_hook_double.h"
#include "support/language_env.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "vendorkit/gr_graphics.h"
#include "vendorkit/gr_pen_record.h"
#include "vendorkit/vendor_kit.h"

namespace route_draw_test {

// One name the label asked to be drawn.
struct NAME_CALL {
  COLOR colour;
  POINT anchor;
  const FONT_DEF* font;
  std::string text;
};
inline std::vector<NAME_CALL> g_names;
inline U32 g_nameWidth = 40;

inline void record_name(BITMAP*, COLOR colour, POINT* pAnchor, const FONT_DEF* pFont, BYTE* pString) {
  g_names.push_back(NAME_CALL{colour, *pAnchor, pFont, reinterpret_cast<const char*>(pString)});
}
inline U32 fixed_width(const FONT_DEF*, const BYTE*) { return g_nameWidth; }

// Binds the mailboxes the navigation task's operations post to (the menu,
// alarm and view tasks') to their semaphores and database items.
inline void bind_nav_mailboxes() {
  const struct {
    MBOX m;
    SEMA s;
    const char* id;
  } bindings[] = {{M_MENU, SEMA_MBOX_MENU, "TMNU"}, {M_ALARM, SEMA_MBOX_ALARM, "TALR"}, {M_VIEW, SEMA_MBOX_VIEW, "TVUE"}};
  for (const auto& b : bindings) {
    L_MBOX_DefineSema(b.m, b.s);
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(b.id[0], b.id[1], b.id[2], b.id[3]), b.m, P_NORMAL, D_MAILBOX,
                                    nullptr, DB_NEVER_EXPIRES);
  }
}

class RouteDrawTest : public ::testing::Test {
 protected:
  static constexpr S32 kW = 200;
  static constexpr S32 kH = 160;
  static constexpr POINT kCentreMM{1000000, 5000000};
  static constexpr POINT kCentrePx{100, 80};
  static constexpr COLOR kBackground = 0x0000;

  void SetUp() override {
    root_.activate();
    test_support::init_service_tables();
    H_DATABASE_vInit();
    language_env::set_language(LANGUAGE_ENGLISH);
    bind_nav_mailboxes();
    set_u32("CCST", STATE_NORMAL_RUN);
    clear_store();
    T_NAV_vResetActiveForTests();
    *T_NAV_pGetCurrentRoute() = ROUTE{};
    T_NAV_vSetMOBWaypoint(0xFFFF);
    ASSERT_TRUE(G_TRUETYPE_bInit());

    saved_colours_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + 256);
    for (U32 i = 0; i < 256; ++i) gCOLOR_pcolColorTable[i] = entry_colour(i);
    vendor_kit::reset();
    for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) palette_[i] = kit_colour(i);
    ASSERT_EQ(gr_SetColorPalette(palette_.data()), VENDOR_OK);
    ASSERT_EQ(plt_InstallPatternsAndBitmaps(), VENDOR_OK);

    pixels_.assign(static_cast<size_t>(kW * kH), kBackground);
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap_, reinterpret_cast<const U32*>(pixels_.data()));
    view_ = NAV_VIEW_INFO{};
    view_.pBitmap = &bitmap_;
    ASSERT_EQ(gr_InitGC(&view_.GrContext, kW, kH, pixels_.data()), VENDOR_OK);
    gr_ResetRotationContext(&view_.RotContext);
    view_.ptCenterMM = kCentreMM;
    view_.CenterOffset = kCentrePx;
    view_.nWindowWidth = kW;
    view_.nWindowHeight = kH;
    view_.nChartScale = 12;
    view_.nPixelsPerMMM = 1 << 20;
    view_.ptBoatMM = at(0, 0);

    g_names.clear();
    g_nameWidth = 40;
    hooks_.table.T_NAV_EDIT_vRenderWyptRteTrkName = record_name;
    hooks_.table.T_NAV_EDIT_u32GetWidthWaypointName = fixed_width;
    hooks_.install();
    drain();
  }
  void TearDown() override {
    hooks_.uninstall();
    T_NAV_vResetActiveForTests();
    *T_NAV_pGetCurrentRoute() = ROUTE{};
    T_NAV_vSetMOBWaypoint(0xFFFF);
    clear_store();
    drain();
    std::copy(saved_colours_.begin(), saved_colours_.end(), gCOLOR_pcolColorTable);
    vendor_kit::reset();
    H_DATABASE_vInit();
    test_support::end_virtual_clock();
  }

  // Distinct colours: colour-table entry i, and kit palette index i.
  static COLOR entry_colour(U32 i) { return static_cast<COLOR>(0x8000 | i); }
  static COLOR kit_colour(U32 i) { return static_cast<COLOR>(0x4000 | i); }
  static U32 direct(U32 entry) { return GR_DIRECT_COLOR | entry_colour(entry); }

  static void set_u32(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void set_s32(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void set_bool(const char (&id)[5], BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }

  // The absolute point at an offset from the pane centre, and its pixel.
  static POINT at(S32 dx, S32 dy) { return POINT{kCentreMM.x + dx, kCentreMM.y + dy}; }
  static POINT px(S32 dx, S32 dy) { return POINT{kCentrePx.x + dx, kCentrePx.y + dy}; }

  // A waypoint in the store at an offset from the centre.
  static void put_waypoint(U16 index, S32 dx, S32 dy, const char* name = "WP") {
    WAYPOINT& w = T_NAV_pWaypointTable()[index];
    w = WAYPOINT{};
    w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
    w.pt = at(dx, dy);
    // A name of the field's whole length has no terminator (the store's form).
    std::memcpy(w.sName, name, std::min<size_t>(std::strlen(name), NAV_WAYPOINT_NAME_BYTES));
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  }
  static ROUTE route_of(const std::vector<U16>& ids, const char* name = "RTE") {
    ROUTE r{};
    for (size_t i = 0; i < ids.size() && i < NAV_ROUTE_POINTS; ++i) r.anWaypoint[i] = ids[i];
    ROUTE_vSetCount(r, static_cast<U32>(ids.size()));
    std::memcpy(r.sName, name, std::min<size_t>(std::strlen(name), NAV_ROUTE_NAME_BYTES));
    r.u32DateTime = 1750000000u;
    return r;
  }
  // A route of the store (its slot written directly).
  static ROUTE* store_route(U32 slot, const ROUTE& r) {
    ROUTE* p = T_NAV_pGetRoute(slot);
    *p = r;
    return p;
  }
  // The navigation task's route: from the waypoint `origin` to each of
  // `to` in turn, built by its go-to and append.
  static void navigate(U16 origin, const std::vector<U16>& to) {
    const POINT from = T_NAV_pWaypointTable()[origin].pt;
    ASSERT_TRUE(T_NAV_bStartRouteWithWayptOrigin(to.at(0), &from));
    for (size_t i = 1; i < to.size(); ++i) ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(to[i]));
    drain();
  }
  static void clear_store() {
    std::memset(T_NAV_pWaypointTable(), 0, sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS);
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
    for (U32 i = 0; i < NAV_ROUTES; ++i) *T_NAV_pGetRoute(i) = ROUTE{};
  }
  static void drain() {
    for (MBOX m : {M_MENU, M_ALARM, M_VIEW}) {
      while (MSGHEADER* msg = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(msg);
    }
  }

  // The pixel at pane (x, y), y up.
  COLOR pixel(S32 x, S32 y) const { return pixels_[static_cast<size_t>((kH - 1 - y) * kW + x)]; }
  int count_colour(COLOR c) const {
    int n = 0;
    for (COLOR p : pixels_) n += p == c ? 1 : 0;
    return n;
  }

  test_support::TempRoot root_;
  test_support::ChartoverlayHookDouble hooks_;
  std::vector<COLOR> saved_colours_;
  std::array<COLOR, GR_PALETTE_ENTRIES> palette_{};
  std::vector<COLOR> pixels_;
  BITMAP bitmap_{};
  NAV_VIEW_INFO view_{};
};

// A line as the pen record keeps it.
struct LINE {
  POINT from, to;
  U32 colour;
  SINT width;
  bool dashed;
  bool operator==(const LINE& o) const {
    return from.x == o.from.x && from.y == o.from.y && to.x == o.to.x && to.y == o.to.y && colour == o.colour &&
           width == o.width && dashed == o.dashed;
  }
};
inline std::ostream& operator<<(std::ostream& os, const LINE& l) {
  return os << "(" << l.from.x << "," << l.from.y << ")->(" << l.to.x << "," << l.to.y << ") colour 0x" << std::hex
            << l.colour << std::dec << " width " << l.width << (l.dashed ? " dashed" : "");
}
inline LINE line(POINT from, POINT to, U32 colour, SINT width = 1, bool dashed = false) {
  return LINE{from, to, colour, width, dashed};
}
inline std::vector<LINE> lines_of(const GR_PEN_RECORD& record) {
  std::vector<LINE> out;
  for (const GR_PEN_CALL& c : record.lines()) {
    out.push_back(LINE{POINT{c.fromX, c.fromY}, POINT{static_cast<S32>(c.arg0), static_cast<S32>(c.arg1)}, c.color,
                       c.width, c.dashed != FALSE});
  }
  return out;
}

}  // namespace route_draw_test
