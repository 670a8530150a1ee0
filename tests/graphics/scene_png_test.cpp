// A small scene drawn into a display page, shown, written as PNG by the
// simulated panel and read back with an independent decoder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/fb_device.h"
#include "board/h_display.h"
#include "board/sim_fb.h"
#include "graphics/g_arc.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_circle.h"
#include "graphics/g_color.h"
#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

namespace {

using test_support::rgb565_to_rgb888;

// The page behind the display is drawn on directly through a bitmap header, then shown, and the
// panel's picture is checked twice: first at chosen points with known colours, then pixel by pixel
// against the page. The points catch wrong drawing, the full pass catches a wrong copy.
TEST(ScenePng, DrawnPageComesBackFromThePngUpright) {
  setenv("TORVEX_HEADLESS", "1", 1);
  FB_DEVICE_vUse(&g_fbDeviceSimulated);
  SIM_FB_vResetForTests();
  H_DISPLAY_vInitScreen(0);
  U32* page = H_DISPLAY_pu32GetDisplayBuffer();
  ASSERT_NE(page, nullptr);
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmapHeader();
  // The header takes the display page as its storage, so each draw call below writes into the
  // memory that the last loop reads through px.
  screen->pBuffer = page;

  const COLOR background = gCOLOR_pcolColorTable[237];
  const COLOR red = 0xF800, green = 0x07E0, blue = 0x001F, white = 0xFFFF;
  G_BMP_vSet(screen, background);
  const POINT boxAt{100, 50};
  G_BOX_vDrawFilled(screen, red, &boxAt, 200, 100);  // columns 100..299, rows 50..149
  const POINT panelAt{400, 300};
  // Lies over plain background, clear of the other shapes, so the expected blend below has just
  // one old colour to allow for.
  G_BOX_vDrawRoundedFilledAlpha(screen, white, &panelAt, 300, 120, 3, 128);
  POINT centre{600, 150};
  // The last argument is a diameter: 100 puts the ring 50 from the centre, at (650, 150) and (600,
  // 200). The arc below takes a radius, so its 30 starts at (630, 150).
  G_CIRCLE_vDraw(screen, green, &centre, 100);
  POINT a{0, 479};
  POINT b{799, 479};
  G_LINE_vDraw(screen, blue, &a, &b);  // the top row of the screen
  G_ARC_vDraw(screen, white, &centre, 30, 0.0f, 90.0f);
  H_DISPLAY_vDisplayBitmap(screen);

  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string path = dir.path() + "/scene.png";
  ASSERT_EQ(SIM_FB_bWritePng(path.c_str()), TRUE);
  test_support::DecodedPng png;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(path, &png, &error)) << error;
  ASSERT_EQ(png.width, 800);
  ASSERT_EQ(png.height, 480);

  // Logical (x, y), y up, is PNG row 479 - y.
  auto at = [&png](int x, int y) { return png.at(x, 479 - y); };
  // Two opposite corners inside the box and two pixels just outside it, so a shift or a size wrong
  // by one fails.
  EXPECT_EQ(at(100, 50), rgb565_to_rgb888(red));
  EXPECT_EQ(at(299, 149), rgb565_to_rgb888(red));
  EXPECT_EQ(at(99, 50), rgb565_to_rgb888(background));
  EXPECT_EQ(at(100, 150), rgb565_to_rgb888(background));
  // An upside-down picture would have this line in PNG row 479 instead.
  EXPECT_EQ(png.at(0, 0), rgb565_to_rgb888(blue));
  EXPECT_EQ(png.at(799, 0), rgb565_to_rgb888(blue));
  EXPECT_EQ(at(650, 150), rgb565_to_rgb888(green));
  EXPECT_EQ(at(600, 200), rgb565_to_rgb888(green));
  EXPECT_EQ(at(630, 150), rgb565_to_rgb888(white));  // the arc's start point
  const COLOR panel = G_PIXEL_colorBlend(white, background, 128);
  EXPECT_EQ(at(550, 360), rgb565_to_rgb888(panel));
  EXPECT_EQ(at(400, 300), rgb565_to_rgb888(background));  // a rounded corner
  EXPECT_EQ(at(403, 300), rgb565_to_rgb888(panel));

  // And every pixel is the page's.
  const COLOR* px = reinterpret_cast<const COLOR*>(page);
  // The page holds its top row first, 800 pixels to a row without padding, so page row and PNG row
  // match with no flip.
  for (int row = 0; row < 480; ++row) {
    for (int x = 0; x < 800; ++x) {
      ASSERT_EQ(png.at(x, row), rgb565_to_rgb888(px[row * 800 + x])) << x << "," << row;
    }
  }
  G_BUFFERS_vFreeFullScreenBitmapHeader(screen);
  FB_DEVICE_vUse(nullptr);
}

}  // namespace
