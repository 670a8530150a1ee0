// End to end: the fishing mode switched from the "Sonar" tab. The sonar
// history writes the ice defaults, the unit restarts (status 25), and the
// next start runs in ice mode with the ice palette.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "support/key_pad.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

TEST(FishingMode, IceFishingFromTheSonarTabRestartsTheUnitInIceMode) {
  test_support::TempRoot root{test_support::kFolderOnly};
  {
    // Over the 2D view (shown about 2 s after the start, later on a loaded
    // machine) MENU opens its X-Press menu, MENU again the main menu on
    // "Setup"; LEFT goes to the "Sonar" tab, UP from the tab row to its last
    // line, "Ice Fishing"; RIGHT chooses it and RIGHT answers "Yes" in the
    // confirmation box. Each key once the menu task has handled the one
    // before it and the screen has changed.
    const std::string png = root.path() + "/screen.png";
    torvex_test::KeyPad pad(root.path());
    ASSERT_TRUE(pad.ok()) << pad.error();
    TorvexProcess unit(root.path(), {"quit_sec", "400"}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}});
    torvex_test::UnitWait wait(unit, png);
    EXPECT_TRUE(wait.output("eCurrentView 21")) << unit.out();
    for (const char* key : {"menu", "menu", "left", "up", "right"}) {
      EXPECT_TRUE(wait.press_handled(pad, key, "M_MENU")) << key << "\n" << unit.out();
    }
    // "Yes" once the confirmation box holds the cursor keys: the screen shows
    // the box a moment before its claim is in force.
    EXPECT_TRUE(wait.output("keyboard: M_MESSAGEBOX claims cursor")) << unit.out();
    EXPECT_TRUE(pad.press("right")) << pad.error();
    const int status = unit.wait_exit(60s);
    EXPECT_EQ(status, 25) << unit.out() << unit.err();
    const std::string out = unit.out();
    EXPECT_NE(out.find("T_N_HISTORY_vMain: ice mode change done"), std::string::npos) << out;
    EXPECT_NE(out.find("T_N_PING_vMain: ice mode changed; restarting"), std::string::npos) << out;
  }
  {
    TorvexProcess unit(root.path(), {}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_NVR_SHOW", "SSPL,SICE,SSS2,SBAK"}});
    ASSERT_TRUE(unit.wait_for_output("NVRAM test: SBAK", 60s)) << unit.out() << unit.err();
    const std::string out = unit.out();
    EXPECT_NE(out.find("NVRAM test: SICE = 1"), std::string::npos) << out;
    EXPECT_NE(out.find("NVRAM test: SSPL = 10"), std::string::npos) << out;
    EXPECT_NE(out.find("NVRAM test: SSS2 = 12"), std::string::npos) << out;
    EXPECT_NE(out.find("NVRAM test: SBAK = 7"), std::string::npos) << out;
    unit.send_signal(SIGTERM);
    EXPECT_EQ(unit.wait_exit(30s), 2);
  }
}

}  // namespace
