// The sonar menu pictures, drawn here in code: each icon is an RGBA record
// picture (IMAGE32 records behind an ICON_PNG_IMAGE32 icon), rows from the
// bottom up, filled once on first use.
#include "sonar/s_transducer_icons.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "sonar/s_palettes.h"

namespace {

struct RGBA {
  U8 r, g, b, a;
};
static_assert(sizeof(RGBA) == 4);

constexpr RGBA kClear{0, 0, 0, 0};
// Alpha 0 with red 0x5A would read as a run: transparent pixels use red 0.
constexpr RGBA kInk{0xF0, 0xF0, 0xF0, 0xFF};
constexpr RGBA kAccent{0xFF, 0xC0, 0x20, 0xFF};
constexpr RGBA kFishLarge{0xE0, 0x30, 0x30, 0xFF};
constexpr RGBA kFishMedium{0x30, 0xC0, 0x30, 0xFF};
constexpr RGBA kFishSmall{0x30, 0x80, 0xE0, 0xFF};

RGBA from565(COLOR c) {
  const U8 r = static_cast<U8>(((c >> 11) & 0x1F) * 255 / 31);
  const U8 g = static_cast<U8>(((c >> 5) & 0x3F) * 255 / 63);
  const U8 b = static_cast<U8>((c & 0x1F) * 255 / 31);
  return {r, g, b, 0xFF};
}

constexpr S32 N = SONAR_LINE_ICON_SIZE;
using LINE_PIXELS = std::array<RGBA, N * N>;

// y grows upwards, as on the screen.
void put(LINE_PIXELS& px, S32 x, S32 y, RGBA c) {
  if (x >= 0 && x < N && y >= 0 && y < N) px[y * N + x] = c;
}
void fill(LINE_PIXELS& px, S32 x0, S32 y0, S32 x1, S32 y1, RGBA c) {
  for (S32 y = y0; y <= y1; ++y) {
    for (S32 x = x0; x <= x1; ++x) put(px, x, y, c);
  }
}
// A fish: an ellipse body with a tail, centred at (cx, cy), half length r.
void fish(LINE_PIXELS& px, S32 cx, S32 cy, S32 r, RGBA c) {
  const S32 h = r / 2 + 1;
  for (S32 y = -h; y <= h; ++y) {
    for (S32 x = -r; x <= r; ++x) {
      if (x * x * h * h + y * y * r * r <= r * r * h * h) put(px, cx + x, cy + y, c);
    }
  }
  for (S32 t = 0; t <= h; ++t) {
    for (S32 y = -t; y <= t; ++y) put(px, cx - r - h + t, cy + y, c);
  }
}

void draw(SONAR_MENU_ICON e, LINE_PIXELS& px) {
  px.fill(kClear);
  switch (e) {
    case SONAR_ICON_SENSITIVITY:  // rising bars
      for (S32 i = 0; i < 5; ++i) fill(px, 2 + i * 4, 2, 4 + i * 4, 4 + i * 4, i < 3 ? kInk : kAccent);
      break;
    case SONAR_ICON_CHART_SPEED:  // arrows to the left
      for (S32 k = 0; k < 2; ++k) {
        for (S32 i = 0; i < 7; ++i) {
          put(px, 4 + k * 9 + i, 12 + i, kInk);
          put(px, 4 + k * 9 + i, 12 - i, kInk);
        }
      }
      break;
    case SONAR_ICON_BOTTOM_LOCK:  // a bottom line under a padlock
      fill(px, 1, 2, 22, 4, kAccent);
      fill(px, 7, 8, 16, 15, kInk);
      for (S32 y = 15; y <= 20; ++y) {
        put(px, 8, y, kInk);
        put(px, 15, y, kInk);
      }
      fill(px, 8, 20, 15, 21, kInk);
      break;
    case SONAR_ICON_PALETTE: {  // colour bands
      const COLOR* pal = S_PALETTE_sSonarPalette(SONAR_2D_PALETTE_1).pcolPalette;
      for (S32 x = 2; x < 22; ++x) fill(px, x, 3, x, 20, from565(pal[1 + (x - 2) * 30 / 19]));
      break;
    }
    case SONAR_ICON_UPPER_RANGE:  // a bar at the top with an arrow up
    case SONAR_ICON_LOWER_RANGE: {
      const bool up = e == SONAR_ICON_UPPER_RANGE;
      fill(px, 2, up ? 20 : 2, 21, up ? 21 : 3, kAccent);
      fill(px, 11, 5, 12, 18, kInk);
      for (S32 i = 0; i < 5; ++i) {
        const S32 y = up ? 18 - i : 5 + i;
        fill(px, 11 - i, y, 12 + i, y, kInk);
      }
      break;
    }
    case SONAR_ICON_FISH_OFF:  // a fish crossed out
      fish(px, 13, 12, 7, kInk);
      for (S32 i = 0; i < 20; ++i) {
        put(px, 2 + i, 2 + i, kFishLarge);
        put(px, 3 + i, 2 + i, kFishLarge);
      }
      break;
    case SONAR_ICON_FISH_LRMS:
      fish(px, 6, 4, 2, kFishSmall);
      [[fallthrough]];
    case SONAR_ICON_FISH_LRM:
      fish(px, 17, 9, 4, kFishMedium);
      [[fallthrough]];
    case SONAR_ICON_FISH_LR:
      fish(px, 11, 17, 6, kFishLarge);
      break;
    case SONAR_ICON_BOTTOM_RANGE:  // a bottom line with a double arrow spanning the band above it
      fill(px, 1, 2, 22, 4, kAccent);
      fill(px, 11, 8, 12, 19, kInk);
      for (S32 i = 0; i < 4; ++i) {
        fill(px, 11 - i, 8 + i, 12 + i, 8 + i, kInk);
        fill(px, 11 - i, 19 - i, 12 + i, 19 - i, kInk);
      }
      break;
    default:
      break;
  }
}

struct ICON_STORE {
  std::array<LINE_PIXELS, SONAR_ICON_COUNT> lines{};
  std::array<ICON, SONAR_ICON_COUNT> lineIcons{};
  std::array<std::array<RGBA, SONAR_THUMBNAIL_WIDTH * SONAR_THUMBNAIL_HEIGHT>, SONAR_PALETTE_COUNT> thumbs{};
  std::array<ICON, SONAR_PALETTE_COUNT> thumbIcons{};

  ICON_STORE() {
    for (U32 i = 0; i < SONAR_ICON_COUNT; ++i) {
      draw(static_cast<SONAR_MENU_ICON>(i), lines[i]);
      lineIcons[i] = {lines[i].data(), nullptr, N, N, ICON_PNG_IMAGE32};
    }
    // A thumbnail: the background at the edges, the echo colours from the
    // weakest (left) to the strongest (right) between them.
    for (U32 p = 0; p < SONAR_PALETTE_COUNT; ++p) {
      const SONAR_PALETTE_INFO& info = s_asSonarPalettes[p];
      for (S32 y = 0; y < SONAR_THUMBNAIL_HEIGHT; ++y) {
        for (S32 x = 0; x < SONAR_THUMBNAIL_WIDTH; ++x) {
          const bool edge = y < 2 || y >= SONAR_THUMBNAIL_HEIGHT - 2 || x < 2 || x >= SONAR_THUMBNAIL_WIDTH - 2;
          const U32 entry = 1 + static_cast<U32>((x - 2) * 31 / (SONAR_THUMBNAIL_WIDTH - 4));
          thumbs[p][y * SONAR_THUMBNAIL_WIDTH + x] =
              from565(edge ? info.colorBackground : info.pcolPalette[entry < 32 ? entry : 31]);
        }
      }
      thumbIcons[p] = {thumbs[p].data(), nullptr, SONAR_THUMBNAIL_WIDTH, SONAR_THUMBNAIL_HEIGHT, ICON_PNG_IMAGE32};
    }
  }
};

const ICON_STORE& store() {
  static const ICON_STORE s;  // thread-safe first use
  return s;
}

}  // namespace

const ICON* S_TRANSDUCER_pIcon(SONAR_MENU_ICON eIcon) {
  if (eIcon >= SONAR_ICON_COUNT) return nullptr;
  return &store().lineIcons[eIcon];
}

const ICON* S_TRANSDUCER_pPaletteThumbnail(U32 u32Palette) {
  if (u32Palette < 1 || u32Palette > SONAR_PALETTE_COUNT) return nullptr;
  return &store().thumbIcons[u32Palette - 1];
}
