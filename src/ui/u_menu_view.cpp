// The menu lines of the view task's split views; the texts are the
// 27-language tables that name menu lines.
#include "ui/u_menu_view.h"

#include <array>
#include <cstddef>

#include "ui/t_menu.h"
#include "ui/u_menu.h"
#include "text/phrases.h"

namespace {

const MENU_TITLE kSideChoices[2] = {&UI_Left, &UI_Right};
const MENU_TITLE kStackChoices[2] = {&UI_Upper, &UI_Lower};
const U32 kPaneValues[2] = {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW};
const MENU_LIMITS kSplitLimits[] = {{U_NONE, 20.0f, 80.0f, 10.0f}};

// The two pictures of the split controls, a menu line's icon size, as RGBA
// records (rows from the bottom up) behind ICON_PNG_IMAGE32 icons. A clear
// pixel has red 0: red 0x5A with alpha 0 would read as a run.
constexpr S32 kIconSize = 24;
struct Rgba {
  U8 r, g, b, a;
};
static_assert(sizeof(Rgba) == 4);
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kInk{0xF0, 0xF0, 0xF0, 0xFF};
constexpr Rgba kActive{0xFF, 0xC0, 0x20, 0xFF};

// Two panes side by side in a frame; the divider in the middle.
bool frame_or_divider(S32 x, S32 y) {
  const bool inside = x >= 1 && x <= 22 && y >= 3 && y <= 20;
  const bool edge = x == 1 || x == 22 || y == 3 || y == 20;
  return inside && (edge || x == 11 || x == 12);
}

// "Active Pane": the right pane filled, as the one the keys now serve.
Rgba active_side(S32 x, S32 y) {
  if (frame_or_divider(x, y)) return kInk;
  if (x >= 14 && x <= 20 && y >= 5 && y <= 18) return kActive;
  return kClear;
}

// "Split Position": arrows out of the divider, both ways.
Rgba screen_size(S32 x, S32 y) {
  if (frame_or_divider(x, y)) return kInk;
  const S32 dy = y > 11 ? y - 12 : 11 - y;  // rows 11 and 12 are the shafts
  const bool left = (dy == 0 && x >= 3 && x <= 9) || (dy >= 1 && dy <= 3 && x == 3 + dy);
  const bool right = (dy == 0 && x >= 14 && x <= 20) || (dy >= 1 && dy <= 3 && x == 20 - dy);
  return left || right ? kActive : kClear;
}

struct SPLIT_ICONS {
  std::array<Rgba, kIconSize * kIconSize> side{};
  std::array<Rgba, kIconSize * kIconSize> size{};
  ICON select_active_side{};
  ICON adjust_screen_size{};

  SPLIT_ICONS() {
    for (S32 y = 0; y < kIconSize; ++y) {
      for (S32 x = 0; x < kIconSize; ++x) {
        side[static_cast<std::size_t>(y * kIconSize + x)] = active_side(x, y);
        size[static_cast<std::size_t>(y * kIconSize + x)] = screen_size(x, y);
      }
    }
    select_active_side = {side.data(), nullptr, kIconSize, kIconSize, ICON_PNG_IMAGE32};
    adjust_screen_size = {size.data(), nullptr, kIconSize, kIconSize, ICON_PNG_IMAGE32};
  }
};

const SPLIT_ICONS& icons() {
  static const SPLIT_ICONS s;  // thread-safe first use
  return s;
}

}  // namespace

BOOLEAN U_MENU_bRegisterActivePaneSelector(LAYER_ID view, SPLIT_WINDOW_TYPE pane, BOOLEAN bHorizontal) {
  return U_MENU_bRegisterHotSelectorMenu(&UI_Active_Pane, U_MENU_pSelectActiveSideIcon(), MENU_SELECT_ACTIVE_SIDE,
                                         FOURCC("CVAS"), 2, bHorizontal ? kStackChoices : kSideChoices, kPaneValues,
                                         M_BASIC, view, pane);
}

BOOLEAN U_MENU_bRegisterSplitSlider(LAYER_ID view, SPLIT_WINDOW_TYPE pane, FOURCHARID fcidSplitControl,
                                    BOOLEAN bHorizontal) {
  const MENU_TITLE* ends = bHorizontal ? kStackChoices : kSideChoices;
  return U_MENU_bRegisterHotSliderMenu(&UI_Split_Position, U_MENU_pAdjustScreenSizeIcon(), MENU_SET_SPLIT_LOCATION,
                                       fcidSplitControl, kSplitLimits, ends[0], ends[1], nullptr, M_BASIC, view, pane);
}

const ICON* U_MENU_pSelectActiveSideIcon() { return &icons().select_active_side; }
const ICON* U_MENU_pAdjustScreenSizeIcon() { return &icons().adjust_screen_size; }

U32 U_MENU_u32GetHotMenuView() { return T_MENU_u32GetHotMenuView(); }
