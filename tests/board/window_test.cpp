// The panel in a window, with SDL's dummy video driver standing in for a
// desktop: the window opens, keys reach the key hook, and closing the
// window stops the process as SIGTERM does (status 2).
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

TEST(WindowDeathTest, ClosingTheWindowStopsTheProcessLikeSigterm) {
  EXPECT_EXIT(
      {
        open_in_window();
        SDL_Event ev{};
        ev.type = SDL_QUIT;
        SDL_PushEvent(&ev);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(2), "");  // the unit's status for SIGTERM
}

}  // namespace
