// Shared set-up of the instrument-layer tests: the readout environment with
// the info task started (so that the readout mode follows "SDBO"), a
// recorder of every text the layers draw, doubles of the unit's and the ui's
// hook tables, and a full screen to draw on. Everything is put back on
// teardown.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "info_env.h"
#include "navdata/u_convert.h"
#include "support/hook_double.h"
#include "unit/t_info_layers.h"

namespace layers_test {

using info_test::id;
using UnitHookDouble = test_support::HookDouble<UNIT_HOOKS, UNIT_defaultHooks, UNIT_vSetHooks>;

// One text the layers drew.
struct Drawn {
  std::string text;  // narrowed
  U32 size;
  S32 x;
  S32 y;
  COLOR color;
};

inline std::vector<Drawn>& drawn() {
  static std::vector<Drawn> texts;
  return texts;
}

inline void record(const char* text, U32 size, S32 x, S32 y, COLOR color) {
  std::string narrow;
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
    for (const char* p = text; p[0] != '\0' || p[1] != '\0'; p += 2) narrow.push_back(p[1]);
  } else {
    narrow = text;
  }
  drawn().push_back({narrow, size, x, y, color});
}

constexpr COLOR kBack = 0x0841;

class LayersTest : public info_test::InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    publish_menu_task();
    T_INFO_vStart();
    send(CMD_ID_RUN_SYSTEM);
    T_INFO_vHandle(SEMA_MBOX_INFO);  // the notices of the task's own writes
    info_test::drain_menus();
    // Distinct colours for the entries the layers draw with.
    const std::pair<U32, COLOR> entries[] = {{32, 0x0000},  {35, 0xFFFF},  {36, 0x39E7},  {131, 0x2104},
                                             {236, 0x07E0}, {238, 0x001F}, {239, 0xF81F}, {241, 0xFFE0}};
    for (const auto& [n, c] : entries) gCOLOR_pcolColorTable[n] = c;
    for (const char* slot : {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SC50", "SC51", "SC52", "SC53", "SC54"}) {
      put_u32(slot, 0, D_FCID);
    }
    put_u32("SUDP", U_METRES);
    put_u32("SUSP", U_KNOTS);
    put_u32("SUTE", U_CELSIUS);
    put_u32("SFMT", SMALL_TENTHS);
    drawn().clear();
    T_INFO_vSetTextProbeForTests(record);
    T_INFO_vResetLayersForTests();
  }
  void TearDown() override {
    T_INFO_vSetTextProbeForTests(nullptr);
    T_INFO_vResetLayersForTests();
    unit.uninstall();
    ui.uninstall();
    drawn().clear();
    InfoTest::TearDown();
  }
  void mode(DATA_BOX_OPTION option) {
    put_u32("SDBO", option, D_FCID);
    T_INFO_vHandle(SEMA_MBOX_INFO);
    ASSERT_EQ(T_INFO_eDataBoxOption(), option);
  }
  static void view(S32 v) { put_s32("CVEW", v, D_UNKNOWN); }
  // A live value given in a user unit, stored in the internal one.
  static void live(const char* name, double v, DATA_TYPE type, UNIT_TYPE unit) {
    put_float(name, static_cast<float>(dConvertToInternal(v, type, unit)), type);
  }
  // The descriptors of the stacks, naming their live items.
  static void descriptors() {
    put_u32("BDEP", FOURCC("IDEP"), D_FCID);
    put_u32("BTMP", FOURCC("ITMP"), D_FCID);
    put_u32("BSPD", FOURCC("ISPD"), D_FCID);
    put_u32("BHDG", FOURCC("IHDG"), D_FCID);
    put_u32("BBAT", FOURCC("IBAT"), D_FCID);
  }
  // The texts drawn, as "text@size".
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const Drawn& d : drawn()) out.push_back(d.text + "@" + std::to_string(d.size));
    return out;
  }
  static const Drawn* find(const std::string& text) {
    for (const Drawn& d : drawn()) {
      if (d.text == text) return &d;
    }
    return nullptr;
  }
  static int count(const Canvas& c, int x0, int y0, int x1, int y1, COLOR colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += c.at(x, y) == colour ? 1 : 0;
    return n;
  }
  static COLOR entry(U32 n) { return gCOLOR_pcolColorTable[n]; }

  UnitHookDouble unit;
  test_support::UiHookDouble ui;
};

}  // namespace layers_test
