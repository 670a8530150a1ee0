// Shared set-up of the cursor, key, mark and simulator tests: the navigation
// task's environment with the unit conversion tables, a boat with a valid
// position and heading in the full-screen chart view at one pixel per
// Mercator metre, and helpers that post key changes and read the clicks.
#pragma once

#include <string>

#include "nav/t_nav_keys.h"
#include "nav/t_nav_marks.h"
#include "nav/t_nav_sim.h"
#include "nav_env.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_convert.h"
#include "runtime/h_tick.h"
#include "ui/u_active_menu.h"

namespace nav_test {

// The simulator's default start: 34.325 N, 83.958333 W.
inline constexpr POINT kBoat{-9346567, 4048494};
inline constexpr S32 kOnePixelPerMetre = 1048576;

inline void remove(const char (&item)[5]) { H_DATABASE_vDeleteEntry(FOURCC(item)); }
inline POINT cursor_point() { return POINT{get_s32("ICLN"), get_s32("ICLT")}; }

class CursorTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    // The task's start: the store's tables and the root group.
    T_NAV_vInit();
    set_view(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    set_boat(kBoat, 0.0f);
    set_s32("ICPM", kOnePixelPerMetre);
    clear_all();
    clicks();
  }

  static void set_view(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
    set_s32("CVEW", view);
    set_s32("CVAS", split);
  }
  static void set_boat(POINT pt, float heading) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), pt.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), pt.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
    set_float("IHDG", heading, D_HEADING);
  }
  // An active cursor at `pt` with `heading`.
  static void set_cursor(POINT pt, float heading = 0.0f) {
    set_bool("ICAC", TRUE);
    set_s32("ICLT", pt.y);
    set_s32("ICLN", pt.x);
    set_float("ICHD", heading, D_HEADING);
  }

  static MSG_KEY_CHANGE key(U32 bit, KEY_STATE state, U32 count = 1, CURSOR_POSITION cursor = CURSOR_UP) {
    MSG_KEY_CHANGE k{};
    k.key = bit;
    k.state = state;
    k.count = count;
    k.cursor = cursor;
    return k;
  }
  static void press(U32 bit, KEY_STATE state, U32 count = 1, CURSOR_POSITION cursor = CURSOR_UP) {
    const MSG_KEY_CHANGE k = key(bit, state, count, cursor);
    T_NAV_vHandleKeyChange(&k);
  }

  // The clicks since the last look: "g" good, "b" bad, "gb" both.
  static std::string clicks() {
    std::string s;
    if (took_signal(SEMA_KEYCLICK_GOOD)) s += "g";
    if (took_signal(SEMA_KEYCLICK_BAD)) s += "b";
    return s;
  }

  // A waypoint of kind 1 at `pt` named `name`, added by the store.
  static U16 add_waypoint(POINT pt, const char* name = "SPOT") {
    WAYPOINT w{};
    WAYPOINT_vSetStatus(w, NAV_SLOT_WAYPOINT);
    w.pt = pt;
    std::strncpy(w.sName, name, NAV_WAYPOINT_NAME_BYTES - 1);
    return T_NAV_nAddWaypoint(&w, FALSE);
  }

  // The menu task's traffic since the last look, released: "+hot Waypoint
  // 40/1 [Edit,Delete] confirm 01 ICWP", "-hot Waypoint 40/1", "+main Set Map
  // Offset @Chart", "-main Set Map Offset @Chart", "float Mark", "+float
  // Mark/Waypoint", "-float Mark/Waypoint", "-float Mark", "open Mark",
  // "info Chart Info: Nearest Port, ...", "clear".
  static std::string en(MENU_TITLE t) { return t == nullptr ? "-" : (*t)[LANGUAGE_ENGLISH]; }
  static std::vector<std::string> menu_trace() {
    std::vector<std::string> out;
    while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      std::string line;
      switch (g->Cmd) {
        case CMD_ID_REGISTER_MENU_ITEM: {
          const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(msg);
          if (m->pTabName != nullptr) {
            line = "+main " + en(m->descriptor.pMenuName) + " @" + en(m->pTabName);
          } else if (m->pInfoMenuName != nullptr) {
            line = "+info " + en(m->descriptor.pMenuName) + " @" + en(m->pInfoMenuName);
          } else {
            line = "+hot " + en(m->descriptor.pMenuName) + " " + std::to_string(m->view) + "/" +
                   std::to_string(m->splitType);
            if (m->descriptor.control == M_ACTION_LIST) {
              const M_ACTION_LIST_PARAMETERS& a = m->descriptor.parameters.actionList;
              line += " [";
              std::string confirm;
              for (U32 i = 0; i < a.numberChoices; ++i) {
                line += (i > 0 ? "," : "") + en(a.pActionListChoices[i]);
                confirm += a.bConfirm != nullptr && a.bConfirm[i] != FALSE ? "1" : "0";
              }
              const FOURCHARID id = a.FourCharId;
              line += "] confirm " + confirm + " " + std::string(reinterpret_cast<const char*>(&id), 4);
            }
          }
          break;
        }
        case CMD_ID_REGISTER_FLOATING_MENU_ITEM: {
          const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(msg);
          line = "+float " + en(m->pTabName) + "/" + en(m->descriptor.pMenuName);
          break;
        }
        case CMD_ID_REGISTER_FLOATING_MENU:
          line = "float " + en(reinterpret_cast<const MSG_ADD_FLOATING_MENU*>(msg)->pFloatingMenuName);
          break;
        case CMD_ID_UNREGISTER_FLOATING_MENU:
          line = "-float " + en(reinterpret_cast<const MSG_REMOVE_FLOATING_MENU*>(msg)->pFloatingMenuName);
          break;
        case CMD_ID_ACTIVATE_FLOATING_MENU:
          line = "open " + en(reinterpret_cast<const MSG_REMOVE_FLOATING_MENU*>(msg)->pFloatingMenuName);
          break;
        case CMD_ID_UNREGISTER_MENU_ITEM: {
          const auto* m = reinterpret_cast<const MSG_REMOVE_MENU*>(msg);
          line = m->pTabName != nullptr ? "-main " + en(m->pMenuName) + " @" + en(m->pTabName)
                                        : "-hot " + en(m->pMenuName) + " " + std::to_string(m->view) + "/" +
                                              std::to_string(m->splitType);
          break;
        }
        case CMD_ID_UNREGISTER_FLOATING_MENU_ITEM: {
          const auto* m = reinterpret_cast<const MSG_REMOVE_MENU*>(msg);
          line = "-float " + en(m->pTabName) + "/" + en(m->pMenuName);
          break;
        }
        case CMD_ID_ACTIVATE_INFO_MENU: {
          const auto* m = reinterpret_cast<const MSG_ACTIVATE_INFO_MENU*>(msg);
          line = "info " + en(m->pInfoMenuName) + ":";
          for (U8 i = 0; i < m->u8numActiveMenus; ++i) line += (i > 0 ? ", " : " ") + en(m->pActiveMenus[i]);
          break;
        }
        case CMD_ID_CLEAR_MENU:
          line = "clear";
          break;
        default:
          line = "cmd " + std::to_string(g->Cmd);
          break;
      }
      out.push_back(line);
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }
  // Only the lines that start with `prefix`.
  static std::vector<std::string> menu_lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : menu_trace()) {
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }

  // The key registrations since the last look: "+8" claimed, "-8" given back.
  static std::string key_claims() {
    std::string s;
    while (MSGHEADER* msg = L_MBOX_Receive(M_KEYB)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        s += "+" + std::to_string(reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(msg)->keys);
      } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        s += "-" + std::to_string(reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(msg)->keys);
      }
      H_MEMORY_vDumpMail(msg);
    }
    return s;
  }

  // The note or error text the alarm task was last sent.
  static std::string last_note() {
    std::string text;
    for (const Alarm& a : alarms()) {
      if (a.cmd == CMD_ID_SET_ALARM) text = a.text;
    }
    return text;
  }
};

}  // namespace nav_test
