// What the edit layer's tests share: the store and the keyboard and view
// mailboxes of the manager's tests, the edit layer closed and its records
// cleared, keys pressed into the dispatcher with the clicks and redraw they
// gave, and the editors' operations recorded through the hook double.
#pragma once

#include <cstring>
#include <vector>

#include "manager_env.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_edit_priv.h"
#include "runtime/l_mutex.h"
#include "support/svc_fixture.h"
#include "ui/t_messagebox.h"

namespace nav_edit_env {

// What one key gave.
struct Pressed {
  BOOLEAN used;
  bool good;
  bool bad;
  bool redraw;
};

inline std::vector<NAV_EDIT_EDITOR_OP> g_ops;
// What the editors' operations answer (the waypoint steps, the longitude).
inline BOOLEAN g_opResult = TRUE;
inline std::vector<U32> g_rendered;

inline const ARRAY_OF_STRING_PTRS kTitle = {"Edit Title"};

class NavEditTest : public manager_env::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    clear_records();
    T_MESSAGEBOX_vResetForTests();
    g_ops.clear();
    g_rendered.clear();
    g_opResult = TRUE;
    chart_.table.editorOperation = [](NAV_EDIT_EDITOR_OP eOp) -> BOOLEAN {
      g_ops.push_back(eOp);
      return g_opResult;
    };
    chart_.table.editorRender = [](U32 u32State, BITMAP*) { g_rendered.push_back(u32State); };
    clear_signals();
  }
  void TearDown() override {
    T_NAV_EDIT_vResetState();
    clear_records();
    T_MESSAGEBOX_vResetForTests();
    clear_signals();
    ManagerTest::TearDown();
  }

 public:
  static void clear_records() {
    s_eNavEditStateSaved = NAV_EDIT_NONE;
    s_pNavEditTitle = nullptr;
    s_TrkSel = {};
    s_TrkEdit = {};
    s_WptSel = {};
    s_WptEdit = {};
    s_RteSel = {};
    s_RteEdit = {};
    s_RteInfo = {};
    s_AisEdit = {};
    s_AisList = {};
    s_TwrPointSel = {};
    s_bLakeListMode = FALSE;
    s_bCGLakeListMode = FALSE;
  }
  static void clear_signals() {
    test_support::took_signal(SEMA_KEYCLICK_GOOD);
    test_support::took_signal(SEMA_KEYCLICK_BAD);
    test_support::took_signal(SEMA_VIEW_UPDATE);
  }
  // A dialog opened as its setup does, the registrations read away.
  static void open(NAV_EDIT_STATE eState) {
    {
      MutexGuard lock(RES_NAV_EDIT);
      T_NAV_EDIT_vOpen(eState, &kTitle, T_NAV_EDIT_vRender);
    }
    drain(M_KEYB);
    drain(M_VIEW);
    clear_signals();
  }
  static Pressed key(U32 bit, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
    clear_signals();
    MSG_KEY_CHANGE m{};
    m.key = bit;
    m.state = KEY_DOWN;
    m.count = count;
    m.cursor = cursor;
    const BOOLEAN used = T_NAV_EDIT_bHandleKeys(&m);
    return Pressed{used, test_support::took_signal(SEMA_KEYCLICK_GOOD), test_support::took_signal(SEMA_KEYCLICK_BAD),
                   test_support::took_signal(SEMA_VIEW_UPDATE)};
  }
  static Pressed up(U32 count = 1) { return key(KEY_BIT_CURSOR, CURSOR_NORTH, count); }
  static Pressed down(U32 count = 1) { return key(KEY_BIT_CURSOR, CURSOR_SOUTH, count); }
  static Pressed left(U32 count = 1) { return key(KEY_BIT_CURSOR, CURSOR_WEST, count); }
  static Pressed right(U32 count = 1) { return key(KEY_BIT_CURSOR, CURSOR_EAST, count); }
  static Pressed exit_key() { return key(KEY_BIT_EXIT); }
  // Taken with a good click only / a bad click only / no click; all redraw.
  static bool good(const Pressed& p) { return p.used != FALSE && p.good && !p.bad && p.redraw; }
  static bool bad(const Pressed& p) { return p.used != FALSE && p.bad && !p.good && p.redraw; }
  static bool silent(const Pressed& p) { return p.used != FALSE && !p.bad && !p.good && p.redraw; }
  static NAV_EDIT_STATE state() { return T_NAV_EDIT_eState(); }
  static std::string head_question() {
    char text[128] = {};
    T_MESSAGEBOX_vCopyHeadStatement(text, sizeof text);
    return text;
  }
};

}  // namespace nav_edit_env
