// Lines of text of the three faces, with icons and a turned picture, drawn
// into one bitmap and written as PNG (build/<tree>/text_sample.png) so that a
// person can look at them; the PNG is read back with the independent decoder
// and compared with the bitmap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <cmath>
#include <string>

#include "assets/images.h"
#include "board/png_write.h"
#include "canvas.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32.h"
#include "graphics/g_truetype.h"
#include "support/png_decode.h"
#include "text/phrases.h"
#include "text_env.h"
#include "support/test_paths.h"

namespace {

using text_test::wide;

TEST(TextPng, SampleLinesRoundTripThroughThePng) {
  // The international model is needed for its Unicode face, which the Japanese and Korean lines
  // below are drawn with.
  ASSERT_EQ(TRUE, text_test::start_engine(text_test::kInternationalModel, LANGUAGE_ENGLISH));
  const COLOR paper = 0xFFFF, ink = 0x0000, blue = 0x0210, red = 0xF800;
  Canvas c(800, 300, paper);
  POINT at{8, 270};
  // The literal is split after the degree sign because a hex escape takes in every hex digit that
  // follows, and the C would be one.
  G_STRING_vPut(&c.bmp, ink, &at, myriad_pro_bold_size17_font_def_ptr,
                reinterpret_cast<const BYTE*>("Depth 12.5 ft  AVATAR  Wave  Temp 18\xB0"
                                              "C"));
  at = {8, 240};
  G_STRING_vPut(&c.bmp, blue, &at, myriad_pro_size26_font_def_ptr,
                reinterpret_cast<const BYTE*>("R\xE9glage de la sensibilit\xE9"));
  // The selected set stays in force for later calls, so it is put back to 0 after the Russian and
  // Croatian words.
  G_TRUETYPE_vSelectFontSet(1);
  at = {8, 205};
  G_STRING_vPut(&c.bmp, ink, &at, myriad_pro_bold_size21_font_def_ptr,
                reinterpret_cast<const BYTE*>(Wypt_Airport[LANGUAGE_RUSSIAN]));
  // The put call has moved the point on to the end of its text, so this only adds a gap before the
  // next word.
  at.x += 12;
  G_STRING_vPut(&c.bmp, ink, &at, myriad_pro_bold_size21_font_def_ptr,
                reinterpret_cast<const BYTE*>(Wypt_Airport[LANGUAGE_CROATIAN]));
  G_TRUETYPE_vSelectFontSet(0);

  // The language must be set before the text is put: under Japanese and Korean the bytes are
  // two-byte units, under English single bytes. It goes back to English before the next plain
  // string.
  text_test::set_language(LANGUAGE_JAPANESE);
  at = {8, 168};
  // Spaces and digits have a zero high byte in this form, so the text ends at a zero unit and not
  // at the first zero byte.
  const std::string jp = wide(u"\uFDDC \u6C34\u6DF1 12.5m \u30BD\u30CA\u30FC");
  G_STRING_vPut(&c.bmp, ink, &at, arialuni_size21_font_def_ptr, reinterpret_cast<const BYTE*>(jp.c_str()));
  text_test::set_language(LANGUAGE_KOREAN);
  at.x += 12;
  const std::string ko = wide(u"\uD55C\uAD6D\uC5B4 \uC218\uC2EC");
  G_STRING_vPut(&c.bmp, ink, &at, arialuni_size21_font_def_ptr, reinterpret_cast<const BYTE*>(ko.c_str()));
  text_test::set_language(LANGUAGE_ENGLISH);

  at = {8, 120};
  G_STRING_vPutWithOutline(&c.bmp, 0xFFE0, &at, myriad_pro_bold_size38_font_def_ptr,
                           reinterpret_cast<const BYTE*>("Outlined 42"), ink);
  POINT num{330, 120};
  G_TRUETYPE_vPutNumWidthFixed(&c.bmp, "-12.5", &num, red, 38, 0);
  POINT big{610, 160};  // a readout beyond the small-bitmap cache's sizes
  G_STRING_vPut(&c.bmp, 0x001F, &big, myriad_pro_bold_size100_font_def_ptr, reinterpret_cast<const BYTE*>("42"));
  const POINT centre{0, 0};
  POINT rot{470, 20};
  vDrawRotateText(&c.bmp, "Rotated", &rot, ink, myriad_pro_bold_size21_font_def_ptr, &centre, 0.5, 1, 0xFFFF, TRUE,
                  0x07E0);
  const POINT i1{10, 20}, i2{50, 20}, i3{84, 20};
  G_ICON_vPut(&c.bmp, &wpt_large_fish_icon, &i1);
  G_ICON_vPut(&c.bmp, &wpt_large_buoy_icon, &i2);
  G_ICON_vPut(&c.bmp, &wpt_large_anchor_icon, &i3);
  const POINT arrow_at{180, 50}, arrow_centre{32, 32};
  G_ICON_vPutRotatedAngle(&c.bmp, &north_arrow_icon, &arrow_at, &arrow_centre, 0.6);
  // The temporary point lives until the end of this statement, so its address is good for the call
  // but must not be kept.
  G_IMAGE32_vPut(&c.bmp, &north_arrow_image, &(const POINT&)POINT{240, 18});

  // Written under a name of this process, then renamed: a whole-program run
  // beside the single test never reads the other's half-written file.
  const std::string path = std::string(TORVEX_BINARY_DIR) + "/text_sample.png";
  const std::string own = path + "." + std::to_string(::getpid());
  // The last argument is the row length in bytes, at two bytes per pixel.
  ASSERT_EQ(TRUE, PNG_bWriteRgb565(own.c_str(), reinterpret_cast<const COLOR*>(c.bmp.pBuffer), 800, 300,
                                   c.bmp.__u32PixelWidthOfBuffer * 2));
  test_support::DecodedPng png;
  std::string error;
  // The result is kept and asserted only after the rename. A failed ASSERT leaves the test at
  // once, and the picture would then stay under its per-process name just when someone wants to
  // look at it.
  const bool decoded = test_support::decode_png(own, &png, &error);
  ASSERT_EQ(0, std::rename(own.c_str(), path.c_str()));
  ASSERT_TRUE(decoded) << error;
  ASSERT_EQ(800, png.width);
  ASSERT_EQ(300, png.height);
  int inked = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 800; ++x) {
      // Bitmap rows count upwards and PNG rows downwards: PNG row 0 is bitmap row 299.
      ASSERT_EQ(test_support::rgb565_to_rgb888(c.at(x, 299 - y)), png.at(x, y)) << x << "," << y;
      inked += c.at(x, 299 - y) != paper;
    }
  // A blank sheet would pass the comparison above, so a minimum of pixels that differ from the
  // paper is required.
  EXPECT_GT(inked, 5000);
}

}  // namespace
