// What the pick lists' tests share: the manager's store fixture with the
// keyboard and view mailboxes published, keys pressed into the edit layer's
// dispatch with the clicks and redraw they gave, a callback that records what
// it was handed and whether the list was still open then, and an 800 x 480
// bitmap over a colour table whose entries are told apart.
#pragma once

#include <algorithm>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "keys_env.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_edit_lists_priv.h"
#include "ui/t_messagebox.h"

namespace pick_lists_env {

// What a selection callback saw.
struct Chosen {
  std::vector<U32> indexes;
  std::vector<BOOLEAN> reverse;
  // Each callback below adds to this one, so its size counts the calls whichever list made them;
  // the other vectors fill only for callbacks that are handed that value.
  std::vector<NAV_EDIT_STATE> stateAtCall;
  std::vector<ST_POINT_TYPE_INDEX> points;
  void clear() {
    indexes.clear();
    reverse.clear();
    stateAtCall.clear();
    points.clear();
  }
};
// The lists take plain function pointers, which cannot carry a test's own data, so the callbacks
// record here. SetUp and TearDown both clear it.
inline Chosen g_chosen;

inline void chose_index(U32 nIndex) {
  g_chosen.indexes.push_back(nIndex);
  g_chosen.stateAtCall.push_back(T_NAV_EDIT_eState());
}
inline void chose_route(U32 nIndex, BOOLEAN bReverse) {
  g_chosen.indexes.push_back(nIndex);
  g_chosen.reverse.push_back(bReverse);
  g_chosen.stateAtCall.push_back(T_NAV_EDIT_eState());
}
inline void chose_point(ST_POINT_TYPE_INDEX* p) {
  // The entry is copied during the call, so the record does not depend on how long the storage
  // behind p keeps its value.
  g_chosen.points.push_back(*p);
  g_chosen.stateAtCall.push_back(T_NAV_EDIT_eState());
}

constexpr S32 kW = 800;
constexpr S32 kH = 480;
// Bit 15 is clear here and set in every value entry() gives, so an untouched pixel never matches a
// table colour.
constexpr COLOR kBlank = 0x1234;

class PickListTest : public keys_env::KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    T_NAV_EDIT_vResetState();
    t_nav_edit_lists::vResetForTests();
    T_MESSAGEBOX_vResetForTests();
    g_chosen.clear();
    saved_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + 256);
    for (U32 i = 0; i < 256; ++i) gCOLOR_pcolColorTable[i] = entry(i);
    pixels_.assign(static_cast<size_t>(kW * kH), kBlank);
    // bitmap_ draws straight into this vector's storage, so pixels_ must keep its size and place
    // for as long as a test draws.
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap_, reinterpret_cast<const U32*>(pixels_.data()));
    H_DATABASE_vDeleteEntry(FOURCC("SNWS"));
    // Drained last, so that a test counts only the messages its own calls post.
    drain(M_KEYB);
    drain(M_VIEW);
  }
  void TearDown() override {
    T_NAV_EDIT_vResetState();
    t_nav_edit_lists::vResetForTests();
    T_MESSAGEBOX_vResetForTests();
    H_DATABASE_vDeleteEntry(FOURCC("SNWS"));
    // A failed font check leaves SetUp early with saved_ still empty; this copy then writes
    // nothing and the table stays as it was.
    std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable);
    g_chosen.clear();
    KeysTest::TearDown();
  }
  static COLOR entry(U32 i) { return static_cast<COLOR>(0x8000 | i); }
  // y counts up from the bottom while the buffer starts with the top row: at(0, 479) is element 0
  // and at(0, 0) is element 383200.
  COLOR at(S32 x, S32 y) const { return pixels_[static_cast<size_t>((kH - 1 - y) * kW + x)]; }
  void blank() { std::fill(pixels_.begin(), pixels_.end(), kBlank); }
  // The edit layer drawn afresh.
  void render() {
    blank();
    T_NAV_EDIT_vRender(&bitmap_, nullptr);
  }

  static keys_env::Pressed edit_key(U32 bit, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
    // Signals left by earlier steps are dropped first, and the key is handled before the
    // semaphores are read, so the result describes this one press.
    clear_signals();
    MSG_KEY_CHANGE m{};
    m.key = bit;
    m.state = KEY_DOWN;
    m.cursor = cursor;
    m.count = count;
    const BOOLEAN used = T_NAV_EDIT_bHandleKeys(&m);
    return keys_env::Pressed{used, test_support::took_signal(SEMA_KEYCLICK_GOOD),
                             test_support::took_signal(SEMA_KEYCLICK_BAD), test_support::took_signal(SEMA_VIEW_UPDATE)};
  }
  static keys_env::Pressed n(U32 count = 1) { return edit_key(KEY_BIT_CURSOR, CURSOR_NORTH, count); }
  static keys_env::Pressed s(U32 count = 1) { return edit_key(KEY_BIT_CURSOR, CURSOR_SOUTH, count); }
  static keys_env::Pressed e() { return edit_key(KEY_BIT_CURSOR, CURSOR_EAST); }
  static keys_env::Pressed w() { return edit_key(KEY_BIT_CURSOR, CURSOR_WEST); }

  static void set_order(U32 order) { H_DATABASE_bUpdateValueU32(FOURCC("SNWS"), order, P_NORMAL); }
  // A waypoint straight into the table.
  static void put_waypoint(U16 slot, const char* name, U32 date = nav_tables::kNow, S32 x = 0, S32 y = 0, U8 icon = 0) {
    WAYPOINT wp = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, x, y, date, name);
    wp.u8Icon = icon;
    T_NAV_pWaypointTable()[slot] = wp;
  }
  static void put_route(U16 slot, const char* name, std::initializer_list<U16> points, U32 date = nav_tables::kNow) {
    T_NAV_pRouteTable()[slot] = nav_tables::make_route(false, date, name, points);
  }
  static void put_track(U16 slot, const char* name, U16 count, U32 date = nav_tables::kNow) {
    TRACK_HEADER& h = T_NAV_pTrackHeaderTable()[slot];
    h = TRACK_HEADER{};
    h.u16Count = count;
    h.u32DateTime = date;
    std::strncpy(h.sName, name, sizeof h.sName);
  }

  std::vector<COLOR> saved_;
  std::vector<COLOR> pixels_;
  BITMAP bitmap_{};
};

}  // namespace pick_lists_env
