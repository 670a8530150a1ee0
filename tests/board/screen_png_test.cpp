// The screen PNG of the simulated panel, checked with a decoder that shares
// nothing with the writer (Python's zlib and struct).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>
#include <thread>

#include "board/dd_lcd.h"
#include "board/fb_device.h"
#include "board/h_display.h"
#include "board/png_write.h"
#include "board/sim_fb.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

namespace {

using test_support::DecodedPng;
using test_support::rgb565_to_rgb888;

// Paints page k: a diagonal pattern of every red, green and blue level, so
// that each channel value passes through the file.
void paint(U32* page, COLOR base) {
  COLOR* px = reinterpret_cast<COLOR*>(page);
  for (U32 row = 0; row < 480; ++row) {
    for (U32 col = 0; col < 800; ++col) {
      px[row * 800 + col] =
          static_cast<COLOR>(base ^ (((col & 0x1F) << 11) | ((row & 0x3F) << 5) | ((col + row) & 0x1F)));
    }
  }
}

void expect_png_matches(const std::string& path, const U32* page) {
  DecodedPng png;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(path, &png, &error)) << error;
  ASSERT_EQ(png.width, 800);
  ASSERT_EQ(png.height, 480);
  const COLOR* px = reinterpret_cast<const COLOR*>(page);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 800; ++x) {
      ASSERT_EQ(png.at(x, y), rgb565_to_rgb888(px[y * 800 + x])) << x << "," << y;
    }
  }
}

// A folder that the parent and the child of a death test share: the child
// re-runs the test from its start, so it finds the parent's folder in the
// environment instead of making one of its own.
class SharedDir {
 public:
  SharedDir() {
    if (const char* d = std::getenv("TORVEX_TEST_SHARED_DIR")) {
      m_path = d;
      return;
    }
    m_owned = std::make_unique<test_support::TempRoot>(test_support::kFolderOnly);
    m_path = m_owned->path();
    setenv("TORVEX_TEST_SHARED_DIR", m_path.c_str(), 1);
  }
  ~SharedDir() {
    if (m_owned) unsetenv("TORVEX_TEST_SHARED_DIR");
  }
  const std::string& path() const { return m_path; }

 private:
  std::unique_ptr<test_support::TempRoot> m_owned;
  std::string m_path;
};

void open_display() {
  setenv("TORVEX_HEADLESS", "1", 1);
  FB_DEVICE_vUse(&g_fbDeviceSimulated);
  SIM_FB_vResetForTests();
  DD_LCD_vInit();
}

TEST(ScreenPng, WidensEachChannelByRepeatingItsTopBits) {
  EXPECT_EQ(rgb565_to_rgb888(0xFFFF), 0xFFFFFFu);
  EXPECT_EQ(rgb565_to_rgb888(0x8410), 0x848284u);
  EXPECT_EQ(rgb565_to_rgb888(0x0000), 0x000000u);
}

TEST(ScreenPng, WritesThePageOnThePanelAtAnyTime) {
  unsetenv("TORVEX_SCREEN_PNG");
  open_display();
  test_support::TempRoot dir{test_support::kFolderOnly};
  U32* a = DD_LCD_pu32GetDisplayBuffer();
  U32* b = DD_LCD_pu32GetDisplayBuffer();
  paint(a, 0x0000);
  paint(b, 0xFFFF);
  DD_LCD_vDisplayScreen(b);
  const std::string path = dir.path() + "/shown.png";
  ASSERT_EQ(SIM_FB_bWritePng(path.c_str()), TRUE);
  expect_png_matches(path, b);
  // No half-written file is left beside it.
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  DD_LCD_vDisplayScreen(a);
  ASSERT_EQ(SIM_FB_bWritePng(path.c_str()), TRUE);
  expect_png_matches(path, a);

  EXPECT_EQ(SIM_FB_bWritePng((dir.path() + "/no/such/folder/x.png").c_str()), FALSE);
}

// With TORVEX_SCREEN_PNG the panel keeps the file current while the process
// runs, so a process that ends at once (_Exit, as the unit's exits do) leaves
// the picture it showed.
TEST(ScreenPngDeathTest, FileIsKeptCurrentWhileRunning) {
  SharedDir dir;
  const std::string path = dir.path() + "/screen.png";
  EXPECT_EXIT(
      {
        setenv("TORVEX_SCREEN_PNG", path.c_str(), 1);
        open_display();
        U32* p = DD_LCD_pu32GetDisplayBuffer();
        p = DD_LCD_pu32GetDisplayBuffer();  // page 1
        paint(p, 0x0F0F);
        DD_LCD_vDisplayScreen(p);
        SIM_FB_STATE shown{};
        SIM_FB_vGetState(&shown);
        // Until a PNG taken after this show is on disk (the panel may have
        // written the black page just before).
        for (int i = 0; i < 400; ++i) {
          SIM_FB_STATE s{};
          SIM_FB_vGetState(&s);
          if (s.u32PngWrites > 0 && s.u32PngPans == shown.u32Pans) std::_Exit(3);
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(3), "");
  std::vector<U32> expected(192000);
  paint(expected.data(), 0x0F0F);
  expect_png_matches(path, expected.data());
}

// The file follows every change of the screen, not only the first: five
// pictures shown one after the other, each waited for in the file and kept
// (the writer keeps its compressor from one picture to the next; each must be
// a whole PNG of its own).
TEST(ScreenPngDeathTest, FileFollowsEachChangeOfTheScreen) {
  SharedDir dir;
  const std::string path = dir.path() + "/screen.png";
  constexpr COLOR kBases[] = {0x0F0F, 0xF0F0, 0x0000, 0xFFFF, 0x5A5A};
  EXPECT_EXIT(
      {
        setenv("TORVEX_SCREEN_PNG", path.c_str(), 1);
        open_display();
        // Pages 1 and 2 in turn: each is painted while the other one shows
        // (page 0, shown first, is left alone).
        DD_LCD_pu32GetDisplayBuffer();
        U32* pages[2];
        pages[0] = DD_LCD_pu32GetDisplayBuffer();
        pages[1] = DD_LCD_pu32GetDisplayBuffer();
        for (int k = 0; k < 5; ++k) {
          U32* p = pages[k % 2];
          paint(p, kBases[k]);
          DD_LCD_vDisplayScreen(p);
          SIM_FB_STATE shown{};
          SIM_FB_vGetState(&shown);
          bool written = false;
          for (int i = 0; i < 400 && !written; ++i) {
            SIM_FB_STATE st{};
            SIM_FB_vGetState(&st);
            written = st.u32PngWrites > 0 && st.u32PngPans == shown.u32Pans;
            if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          if (!written) std::_Exit(10 + k);
          std::error_code e;
          std::filesystem::copy_file(path, path + std::to_string(k), e);
          if (e) std::_Exit(20 + k);
        }
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  for (int k = 0; k < 5; ++k) {
    std::vector<U32> expected(192000);
    paint(expected.data(), kBases[k]);
    SCOPED_TRACE(k);
    expect_png_matches(path + std::to_string(k), expected.data());
  }
}

// Pictures of other sizes and row strides one after the other through the
// same writer: each file holds its own picture whole.
TEST(ScreenPng, PicturesOfOtherSizesFollowOneAnother) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  struct Case {
    U32 w, h, strideBytes;
  };
  const Case cases[] = {{3, 2, 8}, {800, 480, 1600}, {1, 1, 2}, {17, 5, 40}, {800, 480, 1664}};
  for (const Case& c : cases) {
    std::vector<COLOR> px(static_cast<size_t>(c.strideBytes / 2) * c.h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<COLOR>(i * 2654435761u >> 7);
    const std::string path = dir.path() + "/p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
    ASSERT_EQ(PNG_bWriteRgb565(path.c_str(), px.data(), c.w, c.h, c.strideBytes), TRUE);
    DecodedPng png;
    std::string error;
    ASSERT_TRUE(test_support::decode_png(path, &png, &error)) << error;
    ASSERT_EQ(png.width, static_cast<int>(c.w));
    ASSERT_EQ(png.height, static_cast<int>(c.h));
    for (U32 y = 0; y < c.h; ++y) {
      for (U32 x = 0; x < c.w; ++x) {
        ASSERT_EQ(png.at(static_cast<int>(x), static_cast<int>(y)), rgb565_to_rgb888(px[y * (c.strideBytes / 2) + x]))
            << c.w << "x" << c.h << " at " << x << "," << y;
      }
    }
  }
  // A stride shorter than a row is refused.
  std::vector<COLOR> px(4);
  EXPECT_EQ(PNG_bWriteRgb565((dir.path() + "/short.png").c_str(), px.data(), 4, 1, 6), FALSE);
}

// Writers of one file at once (the tests write their pictures beside the
// build, and CI runs a test alone and in its whole program side by side):
// each write succeeds, the file is always one picture whole, and no part
// file is left.
TEST(ScreenPng, WritersOfOneFileAtOnceEachSucceed) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string path = dir.path() + "/shared.png";
  constexpr int kWriters = 4;
  constexpr int kWrites = 60;
  std::vector<std::vector<COLOR>> pictures(kWriters, std::vector<COLOR>(64 * 48));
  for (int w = 0; w < kWriters; ++w) {
    for (size_t i = 0; i < pictures[w].size(); ++i) pictures[w][i] = static_cast<COLOR>((i + 1) * (w * 977 + 31));
  }
  std::vector<int> failures(kWriters, 0);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int k = 0; k < kWrites; ++k) {
        failures[w] += PNG_bWriteRgb565(path.c_str(), pictures[w].data(), 64, 48, 128) == TRUE ? 0 : 1;
      }
    });
  }
  for (std::thread& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], 0) << "writer " << w;
  DecodedPng png;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(path, &png, &error)) << error;
  ASSERT_EQ(png.width, 64);
  int whole = 0;
  for (int w = 0; w < kWriters; ++w) {
    bool same = true;
    for (int i = 0; i < 64 * 48 && same; ++i) same = png.at(i % 64, i / 64) == rgb565_to_rgb888(pictures[w][i]);
    whole += same ? 1 : 0;
  }
  EXPECT_EQ(whole, 1);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

// An ordinary exit writes the picture once more, with the last change in it.
TEST(ScreenPngDeathTest, ExitWritesTheLastPicture) {
  SharedDir dir;
  const std::string path = dir.path() + "/screen.png";
  EXPECT_EXIT(
      {
        setenv("TORVEX_SCREEN_PNG", path.c_str(), 1);
        open_display();
        U32* p = DD_LCD_pu32GetDisplayBuffer();
        paint(p, 0x0000);
        DD_LCD_vDisplayScreen(p);
        paint(p, 0x5A5A);  // drawn into the shown page just before the end
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::vector<U32> expected(192000);
  paint(expected.data(), 0x5A5A);
  expect_png_matches(path, expected.data());
}

// Powering the panel down blacks its pages; the file keeps the last lit
// picture, the one the user saw before the panel went dark.
TEST(ScreenPngDeathTest, PowerDownKeepsTheLastLitPicture) {
  SharedDir dir;
  const std::string path = dir.path() + "/screen.png";
  EXPECT_EXIT(
      {
        setenv("TORVEX_SCREEN_PNG", path.c_str(), 1);
        open_display();
        U32* p = DD_LCD_pu32GetDisplayBuffer();
        paint(p, 0x5A5A);
        DD_LCD_vDisplayScreen(p);
        H_DISPLAY_vPowerDown();
        // The panel itself shows black.
        std::exit(SIM_FB_pcolShown()[0] == 0 && SIM_FB_pcolShown()[800 * 479] == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::vector<U32> expected(192000);
  paint(expected.data(), 0x5A5A);
  expect_png_matches(path, expected.data());
}

}  // namespace
