// The panel in a window, with SDL's dummy video driver standing in for a
// desktop: the window opens, keys reach the key hook, closing the window
// calls the close hook once (the unit powers off; no signal is raised), and a
// still screen is not presented again.
#include <gtest/gtest.h>
#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <thread>

#include "board/dd_lcd.h"
#include "board/fb_device.h"
#include "board/sim_fb.h"
#include "support/svc_fixture.h"
#include "support/log_capture.h"

namespace {

std::atomic<U32> s_key{0};
std::atomic<int> s_downs{0};
void on_key(U32 key, BOOLEAN down) {
  s_key.store(key);
  if (down == TRUE) s_downs.fetch_add(1);
}

void open_in_window() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  unsetenv("TORVEX_HEADLESS");
  unsetenv("TORVEX_SCREEN_PNG");
  FB_DEVICE_vUse(&g_fbDeviceSimulated);
  DD_LCD_vInit();
  DD_LCD_vDisplayScreen(DD_LCD_pu32GetDisplayBuffer());
}

bool wait_for(const std::function<bool()>& done) { return test_support::eventually(done, 3000); }

TEST(WindowDeathTest, KeysOfTheWindowReachTheKeyHook) {
  EXPECT_EXIT(
      {
        SIM_FB_vSetKeyHook(on_key);
        open_in_window();
        SIM_FB_STATE s{};
        SIM_FB_vGetState(&s);
        if (s.bWindow != TRUE) std::_Exit(6);
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = SDLK_UP;
        SDL_PushEvent(&ev);
        ev.type = SDL_KEYUP;
        SDL_PushEvent(&ev);
        const bool seen = wait_for([] { return s_downs.load() == 1 && s_key.load() == SDLK_UP; });
        std::_Exit(seen ? 5 : 7);
      },
      ::testing::ExitedWithCode(5), "");
}

std::atomic<int> s_closes{0};
void on_close() { s_closes.fetch_add(1); }

TEST(WindowDeathTest, ClosingTheWindowCallsTheCloseHookOnceAndRaisesNoSignal) {
  EXPECT_EXIT(
      {
        SIM_FB_vSetCloseHook(on_close);
        open_in_window();
        // The quit event, the window's own close and a second quit: the unit
        // is told once. SIGTERM would end the process with status 2.
        SDL_Event ev{};
        ev.type = SDL_QUIT;
        SDL_PushEvent(&ev);
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&close);
        SDL_PushEvent(&ev);
        const bool told = wait_for([] { return s_closes.load() == 1; });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::_Exit(told && s_closes.load() == 1 ? 5 : 7);
      },
      ::testing::ExitedWithCode(5), "");
}

// The panel presents only a changed page or on the window's request.
TEST(WindowDeathTest, StillScreenIsNotPresentedAgain) {
  EXPECT_EXIT(
      {
        open_in_window();
        auto presents = [] {
          SIM_FB_STATE s{};
          SIM_FB_vGetState(&s);
          return s.u32Presents;
        };
        if (!wait_for([&] { return presents() >= 1; })) std::_Exit(6);
        // Twenty frames of a still screen: nothing presented.
        const U32 first = presents();
        std::this_thread::sleep_for(std::chrono::milliseconds(340));
        if (presents() != first) std::_Exit(7);
        // One pixel changed: presented once.
        COLOR* shown = const_cast<COLOR*>(SIM_FB_pcolShown());
        shown[479 * (SIM_FB_LINE_BYTES / sizeof(COLOR)) + 799] ^= 0xFFFF;
        if (!wait_for([&] { return presents() == first + 1; })) std::_Exit(8);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (presents() != first + 1) std::_Exit(9);
        // The window exposed again: presented once more, unchanged.
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = SDL_WINDOWEVENT_EXPOSED;
        SDL_PushEvent(&ev);
        if (!wait_for([&] { return presents() == first + 2; })) std::_Exit(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::_Exit(presents() == first + 2 ? 5 : 11);
      },
      ::testing::ExitedWithCode(5), "");
}

TEST(WindowDeathTest, InvalidScaleIsReportedInOneLine) {
  EXPECT_EXIT(
      {
        test_support::LogCapture log;
        setenv("TORVEX_SCALE", "9", 1);
        open_in_window();
        SIM_FB_STATE s{};
        SIM_FB_vGetState(&s);
        const int lines =
            log.count("display: TORVEX_SCALE \"9\" is not a scale of 1 to 8: the largest that fits is used");
        std::_Exit(s.bWindow == TRUE && lines == 1 ? 5 : 7);
      },
      ::testing::ExitedWithCode(5), "");
}

TEST(WindowScale, OnlyOneDigitOneToEightIsAScale) {
  struct Case {
    const char* text;
    BOOLEAN ok;
    U32 scale;
  };
  const Case cases[] = {
      {"0", FALSE, 0}, {"1", TRUE, 1},   {"2", TRUE, 2},   {"7", TRUE, 7},   {"8", TRUE, 8},   {"9", FALSE, 0},
      {"", FALSE, 0},  {"10", FALSE, 0}, {"1x", FALSE, 0}, {" 1", FALSE, 0}, {"-1", FALSE, 0}, {nullptr, FALSE, 0},
  };
  for (const Case& c : cases) {
    U32 scale = 0;
    EXPECT_EQ(c.ok, SIM_FB_bReadScale(c.text, &scale)) << (c.text != nullptr ? c.text : "null");
    EXPECT_EQ(c.scale, scale) << (c.text != nullptr ? c.text : "null");
  }
}

}  // namespace
