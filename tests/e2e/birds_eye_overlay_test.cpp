// End to end: the navigation overlay's heading compass over the bird's-eye
// view. The unit started in its simulator steps on to the bird's-eye view;
// on the square course's first leg, a steady heading near north, the screen
// shows the compass labels around the heading, the multiple of 15 nearest to
// it nearest the middle, and the boat arrow below the lowest label's post.
// Then a go-to to a cursor put east of the boat in the chart view turns the
// boat by about 90 degrees: back in the bird's-eye view the labels have moved
// by six places.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/images.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "support/key_pad.h"
#include "support/heading_watch.h"
#include "support/png_decode.h"
#include "support/solid_pixels.h"
#include "support/temp_root.h"
#include "support/text_screen_test.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The label of a bearing on the compass, as the unit writes it in English.
std::string compass_label(int bearing) {
  switch (bearing) {
    case 0: return "N";
    case 90: return "E";
    case 180: return "S";
    case 270: return "W";
    default: {
      char text[8];
      std::snprintf(text, sizeof text, "%03d", bearing);
      return text;
    }
  }
}

// The pane's middle column, and the RIGHT presses that move the chart
// view's cursor (at chart scale 19) some 2.5 km east of the boat: the boat
// travels on north while the keys go in, and the bearing to the cursor
// stays within a few degrees of east.
constexpr int kMiddleX = 400;
constexpr int kCursorPresses = 20;
// The boat arrow's fill (#ffb000) on the RGB565 screen.
constexpr std::uint16_t kArrowFill = 0xFD80;

struct Label {
  int bearing;
  int x, y;  // the text's middle column, and its anchor row (y up)
};

struct LabelText {
  test_support::SolidPixels solid;
  int width;
  int boxW, boxH;                            // the box of its pixels
  std::vector<std::pair<int, int>> holes;    // box places the text leaves free
};

LabelText label_text(const std::string& label) {
  const auto* bytes = reinterpret_cast<const BYTE*>(label.c_str());
  LabelText t{test_support::SolidPixels::of(
                  [bytes](BITMAP* b, const POINT& at) {
                    POINT p = at;
                    G_STRING_vPut(b, gCOLOR_pcolColorTable[35], &p, myriad_pro_bold_size14_font_def_ptr, bytes);
                  },
                  40, 20),
              static_cast<int>(G_STRING_u32GetWidth(myriad_pro_bold_size14_font_def_ptr, bytes)), 0, 0, {}};
  for (const auto& p : t.solid.px) {
    t.boxW = std::max(t.boxW, p.dx + 1);
    t.boxH = std::max(t.boxH, p.dy + 1);
  }
  std::vector<bool> ink(static_cast<size_t>(t.boxW * t.boxH), false);
  for (const auto& p : t.solid.px) ink[static_cast<size_t>(p.dy * t.boxW + p.dx)] = true;
  for (int dy = 0; dy < t.boxH; ++dy) {
    for (int dx = 0; dx < t.boxW; ++dx) {
      if (!ink[static_cast<size_t>(dy * t.boxW + dx)]) t.holes.emplace_back(dx, dy);
    }
  }
  return t;
}

// Whether the text stands with its anchor at (x, y): its pixels in place,
// and most of the rest of its box in another colour (white text on the
// white ground would match anywhere). The box's free places are looked at
// first, a few of them: most places of the screen fail there at once.
bool text_at(const LabelText& t, const test_support::DecodedPng& img, int x, int y) {
  const test_support::SolidPixels& s = t.solid;
  if (s.px.empty() || t.holes.empty() || x + t.boxW > img.width || y + t.boxH > 480) return false;
  const std::uint32_t ink = s.px.front().rgb;
  const auto free_at = [&](size_t i) {
    const auto& h = t.holes[i];
    return img.at(x + h.first, 479 - (y + h.second)) != ink;
  };
  const size_t n = t.holes.size();
  for (size_t k = 0; k < 4; ++k) {
    if (!free_at(k * (n - 1) / 3)) return false;
  }
  if (!s.found_in(img, x, x, y, y)) return false;
  size_t other = 0;
  for (size_t i = 0; i < n; ++i) other += free_at(i) ? 1 : 0;
  return other * 2 > n;
}

// Where each of the 24 labels stands on the screen, left to right.
std::vector<Label> find_labels(const std::vector<LabelText>& texts, const test_support::DecodedPng& img) {
  std::vector<Label> out;
  for (int i = 0; i < 24; ++i) {
    const LabelText& t = texts[static_cast<size_t>(i)];
    const int half = t.width / 2;
    bool found = false;
    for (int y = 0; y + t.boxH <= 480 && !found; ++y) {
      for (int x = 0; x + t.boxW <= 800 && !found; ++x) {
        if (text_at(t, img, x, y)) {
          out.push_back(Label{i * 15, x + half, y});
          found = true;
        }
      }
    }
  }
  std::sort(out.begin(), out.end(), [](const Label& a, const Label& b) { return a.x < b.x; });
  return out;
}

// The highest row (y up) of the boat arrow's fill near the middle column,
// -1 when the arrow is not there.
int arrow_top(const test_support::DecodedPng& img) {
  const std::uint32_t fill = test_support::rgb565_to_rgb888(kArrowFill);
  for (int row = 0; row < img.height; ++row) {
    for (int x = kMiddleX - 60; x <= kMiddleX + 60; ++x) {
      if (img.at(x, row) == fill) return 479 - row;
    }
  }
  return -1;
}

int nearest_label(double heading) { return static_cast<int>(std::lround(heading / 15.0)) % 24 * 15; }

// The label nearest the middle of the pane.
const Label& middle_label(const std::vector<Label>& labels) {
  return *std::min_element(labels.begin(), labels.end(), [](const Label& a, const Label& b) {
    return std::abs(a.x - kMiddleX) < std::abs(b.x - kMiddleX);
  });
}

// Labels side by side run 15 degrees apart, left to right, and the one
// nearest the middle is the multiple of 15 nearest the heading.
void expect_compass(double heading, const std::vector<Label>& labels) {
  for (size_t i = 1; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].bearing, (labels[i - 1].bearing + 15) % 360) << i << " at heading " << heading;
  }
  ASSERT_FALSE(labels.empty()) << heading;
  EXPECT_EQ(middle_label(labels).bearing, nearest_label(heading)) << heading;
}

class BirdsEyeOverlay : public test_support::TextScreenTest {};

TEST_F(BirdsEyeOverlay, CompassLabelsFollowTheHeadingAndTheBoatArrowStandsBelowThem) {
  std::vector<LabelText> texts;
  for (int i = 0; i < 24; ++i) texts.push_back(label_text(compass_label(i * 15)));
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "600"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0,SVEW=32,SNCS=19,SCOR=0,SNBS=22"},
                      {"TORVEX_WATCH", "IHDG,INIP"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();

  // VIEW, one press at a time, until `view` is current again.
  const auto view_to = [&](int view) {
    const std::string line = "update CVEW to " + std::to_string(view);
    const size_t from = unit.out().size();
    for (int press = 0; press < 16 && unit.out().find(line, from) == std::string::npos; ++press) {
      if (!wait.press_handled(pad, "view", "M_VIEWKEY")) return false;
    }
    return unit.out().find(line, from) != std::string::npos;
  };
  // A screen of the bird's-eye view on a steady heading: the heading and the
  // labels on it.
  const auto steady_screen = [&](double* heading, std::vector<Label>* labels) {
    const size_t from = unit.out().size();
    return wait.until([&](const std::string& out, const test_support::DecodedPng& img) {
      const std::optional<double> h = torvex_test::steady_heading(out, from, 6, 1.5);
      if (!h || img.width != 800) return false;
      *labels = find_labels(texts, img);
      *heading = *h;
      return labels->size() >= 3;
    }, 180s);
  };

  ASSERT_TRUE(view_to(44)) << unit.out();
  double first = 0;
  std::vector<Label> before;
  ASSERT_TRUE(steady_screen(&first, &before)) << unit.out();
  const test_support::DecodedPng firstScreen = wait.screen();
  expect_compass(first, before);
  // The arrow stands below the lowest label's post.
  const int arrow = arrow_top(firstScreen);
  ASSERT_GE(arrow, 0);
  const int post = static_cast<int>(G_ICON_u32GetHeight(&PostLrg_icon));
  for (const Label& l : before) EXPECT_LT(arrow, l.y - 4 - post) << l.bearing;

  // Due east of the boat in the chart view: the cursor, then GO-TO twice
  // (the "Go To" menu, then the go-to to the cursor's position).
  ASSERT_TRUE(view_to(40)) << unit.out();
  for (int press = 0; press < kCursorPresses; ++press) {
    ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
  }
  const size_t beforeMenu = unit.out().size();
  ASSERT_TRUE(wait.press_taken(pad, "goto")) << unit.out();
  // The navigation task asks the menu task for the menu: the second GO-TO
  // once the menu holds the keys.
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_MENU claims cursor", beforeMenu) != std::string::npos;
  })) << unit.out();
  const size_t menuOpen = unit.out().size();
  ASSERT_TRUE(wait.press_taken(pad, "goto")) << unit.out();
  ASSERT_TRUE(wait.output("watch INIP = 1 (valid)")) << unit.out();
  // The go-to's note ("Waypoint ... Added") holds the keys: VIEW
  // acknowledges it, then steps the views.
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    return out.find("M_ALARM claims", menuOpen) != std::string::npos;
  })) << unit.out();
  ASSERT_TRUE(wait.press_taken(pad, "view")) << unit.out();
  ASSERT_TRUE(wait.output("alarm 13 acknowledged")) << unit.out();
  ASSERT_TRUE(view_to(44)) << unit.out();
  double second = 0;
  std::vector<Label> after;
  ASSERT_TRUE(steady_screen(&second, &after)) << unit.out();
  expect_compass(second, after);
  double turn = std::fmod(second - first + 720.0, 360.0);
  EXPECT_NEAR(turn, 90.0, 7.0) << first << " to " << second;
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  const int places = (middle_label(after).bearing - middle_label(before).bearing + 360) % 360 / 15;
  EXPECT_EQ(places, 6) << first << " to " << second;
}

}  // namespace
