// What the manager window's end-to-end tests share: texts as the text engine
// draws them, the accent frame, the watched items and main-menu lines of the
// log, the seeded store ("Home" with "Lakes", two routes, a track and twenty
// waypoints) and the way to the manager from the main menu's "Nav" tab.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "runtime/version.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/screen_pattern.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

namespace nav_manager_env {

namespace fs = std::filesystem;

// A text as the text engine draws it: the pixels it always sets (the same on
// a black and a white background) and the pixels of its box it never
// touches, both relative to the anchor (right and up).
struct NavWinText {
  using Px = test_support::PatternPx;
  std::vector<Px> ink;
  std::vector<Px> clear;
  int width = 0;

  static NavWinText of(const char* text, bool bold, U32 entry, const FONT_DEF* font = nullptr) {
    const FONT_DEF* f =
        font != nullptr ? font : bold ? myriad_pro_bold_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
    const BYTE* s = reinterpret_cast<const BYTE*>(text);
    NavWinText t;
    t.width = static_cast<int>(G_STRING_u32GetWidth(f, s));
    Canvas a{static_cast<U32>(t.width + 60), 80, 0x0000};
    Canvas b{static_cast<U32>(t.width + 60), 80, 0xFFFF};
    for (Canvas* c : {&a, &b}) {
      POINT at{20, 20};
      G_STRING_vPut(&c->bmp, gCOLOR_pcolColorTable[entry], &at, f, s);
    }
    for (int y = -4; y < 22; ++y) {
      for (int x = 0; x < t.width; ++x) {
        const COLOR ca = a.at(20 + x, 20 + y);
        const COLOR cb = b.at(20 + x, 20 + y);
        if (ca == cb) {
          t.ink.push_back({x, y, test_support::rgb565_to_rgb888(ca)});
        } else if (ca == 0x0000 && cb == 0xFFFF) {
          t.clear.push_back({x, y, test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[entry])});
        }
      }
    }
    return t;
  }

  // Whether the text stands with its anchor at (ax, ay), bottom-up: every
  // ink pixel as drawn and no untouched pixel of its box in the text's
  // colour (a white text on a white area would match anywhere).
  bool at(const test_support::DecodedPng& img, int ax, int ay) const {
    return test_support::pattern_at(img, ink, clear, ax, ay);
  }
  // Whether it stands with its anchor within `slack` pixels of (ax, ay).
  bool near(const test_support::DecodedPng& img, int ax, int ay, int slack) const {
    int x = 0, y = 0;
    return test_support::find_pattern(img, ink, clear, ax - slack, ay - slack, ax + slack, ay + slack, &x, &y);
  }
  // The lowest anchor height (bottom-up) of columns 0..779 and heights 0..459
  // at which it stands anywhere on the screen, or -1.
  int lowest(const test_support::DecodedPng& img) const {
    int x = 0, y = 0;
    return test_support::find_pattern(img, ink, clear, 0, 0, 779, 459, &x, &y) ? y : -1;
  }
};

// Whether the three nested one-pixel frames of palette entry 241 stand with
// their outer corner at (x, y), bottom-up, w by h.
inline bool navwin_accent_frame(const test_support::DecodedPng& img, int x, int y, int w, int h) {
  const std::uint32_t c = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[241]);
  auto is = [&](int px, int py) { return img.at(px, 479 - py) == c; };
  for (int k = 0; k < 3; ++k) {
    const int x0 = x + k, y0 = y + k, x1 = x + w - 1 - k, y1 = y + h - 1 - k;
    for (int px = x0; px <= x1; ++px)
      if (!is(px, y0) || !is(px, y1)) return false;
    for (int py = y0; py <= y1; ++py)
      if (!is(x0, py) || !is(x1, py)) return false;
  }
  // Inside the frames the list's background, not the accent.
  return !is(x + 3, y + 3) && !is(x + w - 4, y + h - 4);
}

// The list panel's geometry at the view origin x0 (0, or 160 beside data boxes).
struct MgrKeysLayout {
  int x0, W, H2, off, L, w;
  static MgrKeysLayout at(int x0) {
    const int W = 800 - x0, H2 = W / 2, off = x0 < 1 ? 2 : 0;
    return {x0, W, H2, off, x0 + off, H2 - 7};
  }
};

// Whether the rows' names stand at their anchors and the frame on the row.
inline bool mgrkeys_rows(const test_support::DecodedPng& img, const MgrKeysLayout& g, const std::vector<NavWinText>& rows,
                  int framed) {
  if (img.width != 800) return false;
  for (size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].near(img, g.L + 64, 304 - 41 * static_cast<int>(i), 1)) return false;
  return framed < 0 || navwin_accent_frame(img, g.L, 290 - 41 * framed, g.w - g.off, 41);
}

inline std::vector<NavWinText> mgrkeys_texts(std::initializer_list<const char*> names) {
  std::vector<NavWinText> out;
  for (const char* n : names) out.push_back(NavWinText::of(n, false, 35));
  return out;
}

// The value of the last "watch ITEM = v" line, or -1.
inline long long navwin_watched(const std::string& out, const std::string& item) {
  const size_t at = out.rfind("watch " + item + " = ");
  return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + item.size() + 9);
}

// The tab the main menu named last, and the lines it listed for a tab.
inline std::string navwin_last_tab(const std::string& out) {
  const std::string mark = "main menu: tab \"";
  const size_t at = out.rfind(mark);
  if (at == std::string::npos) return "";
  const size_t from = at + mark.size();
  return out.substr(from, out.find('"', from) - from);
}
inline std::vector<std::string> navwin_tab_lines(const std::string& out, const std::string& tab) {
  const std::string head = "main menu: tab \"" + tab + "\" lists ";
  const size_t at = out.rfind(head);
  std::vector<std::string> lines;
  if (at == std::string::npos) return lines;
  const int count = std::atoi(out.c_str() + at + head.size());
  for (int i = 1; i <= count; ++i) {
    const std::string line = "main menu: tab \"" + tab + "\" line " + std::to_string(i) + " \"";
    const size_t l = out.find(line, at);
    if (l == std::string::npos) break;
    lines.push_back(out.substr(l + line.size(), out.find('"', l + line.size()) - l - line.size()));
  }
  return lines;
}

// One item file of the list for the writer.
inline std::string navwin_item(const fs::path& file, int index, const std::string& record) {
  std::ostringstream o;
  o << R"({"kind": "item", "version": 3, "index": )" << index << R"(, "path": ")" << file.string()
    << R"(", "record": )" << record << "}";
  return o.str();
}
inline std::string navwin_ids(const std::vector<int>& ids) {
  std::string s = "[";
  for (size_t i = 0; i < ids.size(); ++i) s += (i ? ", " : "") + std::to_string(ids[i]);
  return s + "]";
}

inline constexpr int kNavWinUnitId = 64;  // unit number 1: its tracks' ids carry 0x40
inline constexpr int kNavWinRoot = 100, kNavWinLakes = 103;

// Writes the store: waypoints in slots 0-19 ("MARINA01"-"MARINA16" in
// "Home", "LAKE01"-"LAKE04" in "Lakes"), routes "Bay Route" and "Cove
// Route", the track "Creek Track", and the group slots.
inline void navwin_seed(const std::string& root) {
  const fs::path data = fs::path(root) / "usr/torvex";
  for (const char* d : {"wpts", "routes", "tracks"}) fs::create_directories(data / d);
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, i < 16 ? "MARINA%02d" : "LAKE%02d", i < 16 ? i + 1 : i - 15);
    std::ostringstream r;
    r << R"({"type": "waypoint", "status": 1, "icon": )" << (i % 7) << R"(, "date": )" << 1565800000 + i
      << R"(, "x": )" << -8930670 + 300 * i << R"(, "y": )" << 2944465 + 200 * i << R"(, "name": ")" << name
      << R"("})";
    files.push_back(navwin_item(data / "wpts" / std::to_string(i), i, r.str()));
  }
  files.push_back(navwin_item(data / "routes/0", 0,
                              R"({"type": "route", "date": 1565800100, "name": "Bay Route", "points": [0, 1, 2]})"));
  files.push_back(navwin_item(data / "routes/1", 1,
                              R"({"type": "route", "date": 1565800101, "name": "Cove Route", "points": [3, 4, 5, 6]})"));
  files.push_back(navwin_item(data / "tracks/0", 0,
                              R"({"type": "track", "count": 1, "date": 1565800200, "first_pt": [-8930670, 2944465],)"
                              R"( "last_pt": [-8930670, 2944465], "name": "Creek Track"})"));
  const int group = 0xC000;
  std::vector<int> home = {group | kNavWinLakes, 0x8800, 0x8801, 0x8000 | kNavWinUnitId};
  for (int i = 0; i < 16; ++i) home.push_back(i);
  const std::vector<int> first(home.begin(), home.begin() + 12), second(home.begin() + 12, home.end());
  auto slot = [&](int index, const std::string& record) {
    files.push_back(navwin_item(data / "wpts" / std::to_string(index), index, record));
  };
  // "Home": its shared side (two bodies) then the locked side's body.
  slot(kNavWinRoot, R"({"type": "waypoint", "status": 16, "icon": 1, "parent": 65535, "first_body": )" +
                        std::to_string(group | (kNavWinRoot + 1)) + R"(, "date": 1565799000, "name": "Home"})");
  slot(kNavWinRoot + 1, R"({"type": "waypoint", "status": 17, "next": )" + std::to_string(group | (kNavWinRoot + 2)) +
                            R"(, "items": )" + navwin_ids(first) + "}");
  slot(kNavWinRoot + 2, R"({"type": "waypoint", "status": 17, "next": 53247, "items": )" + navwin_ids(second) + "}");
  slot(2999, R"({"type": "waypoint", "status": 17, "byte0": 145, "next": 65535, "items": []})");
  // "Lakes" in "Home".
  slot(kNavWinLakes, R"({"type": "waypoint", "status": 16, "parent": )" + std::to_string(group | kNavWinRoot) +
                         R"(, "first_body": )" + std::to_string(group | (kNavWinLakes + 1)) +
                         R"(, "date": 1565799100, "name": "Lakes"})");
  slot(kNavWinLakes + 1,
       R"({"type": "waypoint", "status": 17, "next": 65535, "items": [16, 17, 18, 19]})");

  const std::string list = root + "/navfiles.json";
  {
    std::ofstream out(list);
    out << "[";
    for (size_t i = 0; i < files.size(); ++i) out << (i ? ",\n" : "") << files[i];
    out << "]";
  }
  ASSERT_EQ(std::system(("/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) +
                         "/tools/navfiles/make_navfiles.py " + list)
                            .c_str()),
            0);
}

// The settings of a unit that has run this software with its group tree
// (else the start-up takes the files for an older store and rebuilds the
// tree from the items alone), and the unit id of the track's id.
inline std::string navwin_settings() {
  return "SENU=12345,SQCD=0,SVEW=32,SFVR=" + std::to_string(VERSION_NUMBER) +
         ",SAGS=1000,SAGE=1000,SUID=" + std::to_string(kNavWinUnitId);
}

// The environment of a headless unit on the seeded store, its screen in png.
inline std::vector<torvex_test::TorvexProcess::EnvChange> navwin_env(const std::string& png) {
  return {{"TORVEX_HEADLESS", "1"},
          {"TORVEX_SCREEN_PNG", png},
          {"TORVEX_NVR_SET", navwin_settings()},
          {"TORVEX_WATCH", "CMNU"}};
}

// A headless unit started on the seeded root with `env` (a fresh boot that
// quits by itself after 400 s at the latest).
inline std::unique_ptr<torvex_test::TorvexProcess> navwin_launch(
    const std::string& root, const std::vector<torvex_test::TorvexProcess::EnvChange>& env) {
  return std::make_unique<torvex_test::TorvexProcess>(root, std::vector<std::string>{"nodisclaimer", "quit_sec", "400"},
                                                      env, std::string{}, torvex_test::TorvexProcess::Boot::kFresh);
}

// The seeded root's first rows as the manager opens on it, row 0 highlighted.
inline std::vector<NavWinText> navwin_first_rows() {
  return mgrkeys_texts({"Bay Route", "Cove Route", "Creek Track", "Lakes", "MARINA01", "MARINA02"});
}

// True once the waypoint name's character editor shows, with the cursor
// (palette entry 32) on `letter`: its title in white (entry 0) over the
// title bar and its "Press" line.
inline bool navwin_editor_on(torvex_test::UnitWait& wait, const char* letter) {
  const NavWinText title = NavWinText::of("Edit Waypoint Name", true, 0, myriad_pro_bold_size19_font_def_ptr);
  const NavWinText press_to_save = NavWinText::of("Press", true, 35);
  const NavWinText cursor = NavWinText::of(letter, false, 32);
  return wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    return img.width == 800 && title.near(img, 400, 240, 240) && press_to_save.near(img, 400, 240, 240) &&
           cursor.near(img, 400, 240, 240);
  });
}

// The view origin (0, or 160 beside data boxes) at which the rows stand with
// row 0 framed; -1 when they never do.
inline int navwin_origin(torvex_test::UnitWait& wait, const std::vector<NavWinText>& rows) {
  int origin = -1;
  wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    for (const int x0 : {0, 160})
      if (mgrkeys_rows(img, MgrKeysLayout::at(x0), rows, 0)) origin = x0;
    return origin >= 0;
  });
  return origin;
}

// From the running simulator to the manager: MENU opens the view's X-Press
// menu (2) and MENU again the main menu (3), or the main menu at once when
// the view's menu has no lines; RIGHT steps the tabs to "Nav", UP to
// "Waypoints, Routes, Tracks", RIGHT opens it (menu 14). Needs CMNU watched.
inline void navwin_open(torvex_test::UnitWait& wait, torvex_test::KeyPad& pad, torvex_test::TorvexProcess& unit) {
  ASSERT_TRUE(wait.press_taken(pad, "menu")) << unit.out();
  ASSERT_TRUE(wait.until([](const std::string& out, const test_support::DecodedPng&) {
    return navwin_watched(out, "CMNU") > 0;
  })) << unit.out();
  if (navwin_watched(unit.out(), "CMNU") != 3) {
    ASSERT_TRUE(wait.press_taken(pad, "menu")) << unit.out();
  }
  ASSERT_TRUE(wait.until([](const std::string& out, const test_support::DecodedPng&) {
    return navwin_watched(out, "CMNU") == 3 && !navwin_last_tab(out).empty();
  })) << unit.out();
  for (int i = 0; i < 10 && navwin_last_tab(unit.out()) != "Nav"; ++i) {
    const size_t seen = unit.out().size();
    ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
    ASSERT_TRUE(wait.until([seen](const std::string& out, const test_support::DecodedPng&) {
      return out.find("main menu: tab \"", seen) != std::string::npos;
    })) << unit.out();
  }
  ASSERT_EQ(navwin_last_tab(unit.out()), "Nav") << unit.out();
  const std::vector<std::string> lines = navwin_tab_lines(unit.out(), "Nav");
  size_t index = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "Waypoints, Routes, Tracks") index = i;
  ASSERT_LT(index, lines.size()) << unit.out();
  // UP on the tab row highlights the last line, each UP more the one above.
  for (size_t n = lines.size() - index; n > 0; --n) {
    ASSERT_TRUE(wait.press_handled(pad, "up", "M_MENU")) << unit.out();
  }
  const size_t from = unit.out().size();
  ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
  ASSERT_TRUE(wait.until([from](const std::string& out, const test_support::DecodedPng&) {
    return out.find("watch CMNU = 14", from) != std::string::npos;
  })) << unit.out();
}

// A freshly booted unit started in its simulator, then the manager opened.
inline void navwin_start_and_open(torvex_test::UnitWait& wait, torvex_test::KeyPad& pad,
                                  torvex_test::TorvexProcess& unit) {
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();
  ASSERT_TRUE(wait.output("keyboard: M_MENU claims menu")) << unit.out();
  navwin_open(wait, pad, unit);
}

}  // namespace nav_manager_env
