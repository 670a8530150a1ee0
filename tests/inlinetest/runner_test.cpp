// The factory tests, their timer work and keys, the screen, the keypad check
// and the test-parameter record.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "board/bt_link.h"
#include "board/i2c_port.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "graphics/g_pixel.h"
#include "inline_env.h"
#include "support/log_capture.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_gpsview.h"
#include "runtime/h_nvram.h"
#include "runtime/t_nvram.h"
#include "sonar/h_coproc.h"
#include "sonar/sonar_types.h"

using namespace inline_env;
namespace fs = std::filesystem;

namespace {

// The first line of the answer to an accepted frame. Output set off by a key or a timer tick comes
// without it, so those checks compare the bare text.
const std::string kRx = "Command received--processing\r\n";

class InlineRunner : public InlineTest {
 protected:
};

// An 800 by 480 drawing surface in the test's own memory. Two 16-bit pixels share a U32, so 800 *
// 480 / 2 = 192000 words are needed, and two more are spare. The words are the bitmap's pixel
// memory and have to live as long as bmp does.
struct Screen {
  BITMAP bmp{};
  std::vector<U32> words = std::vector<U32>(800 * 480 / 2 + 2, 0);
  Screen() { G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data()); }
  // G_PIXEL_s32Row turns the drawing row into the physical one first, so callers give y in the
  // same coordinates the drawing code uses.
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); }
  // Samples a grid of 69 rows by 160 columns instead of all 384000 pixels. The steps of 7 and 5
  // end at row 476 and column 795, so the far corner (799, 479) is looked at separately.
  bool all(COLOR c) const {
    for (S32 y = 0; y < 480; y += 7) {
      for (S32 x = 0; x < 800; x += 5) {
        if (at(x, y) != c) return false;
      }
    }
    return at(799, 479) == c && at(0, 0) == c;
  }
};

// ---- Measurements ----

TEST_F(InlineRunner, BatteryVoltageAtItsBounds) {
  // The reading is rounded to the nearest whole volt before it is compared with the limits, and
  // the rounded value is what the reply shows. With maximum 13 and minimum 10, 13.49 becomes 13
  // and passes, while 13.5 becomes 14 and fails; 9.5 becomes 10 and passes, 9.49 becomes 9 and
  // fails.
  struct Case {
    float volts;
    std::string reply;
  } cases[] = {
      {12.4f, "Battery Test Pass , 12"}, {13.49f, "Battery Test Pass , 13"}, {13.5f, "Battery Test Fail , 14"},
      {9.5f, "Battery Test Pass , 10"},  {9.49f, "Battery Test Fail , 9"},
  };
  for (const Case& c : cases) {
    set_float("IVLT", c.volts);
    EXPECT_EQ(frame("#t12,13,10,0\r"), kRx + c.reply + "\r\n") << c.volts;
  }
  // The frame gives the maximum before the minimum, and both are kept in the parameter record.
  EXPECT_EQ(T_INLINETEST_pTestParams()->s16MaxVoltage, 13);
  EXPECT_EQ(T_INLINETEST_pTestParams()->s16MinVoltage, 10);
  // A pass clears the current test, a failure leaves it.
  EXPECT_EQ(T_INLINETEST_sState().eCurrentTest, TESTING_BATTERY_VOLTAGE);
  // The last case above failed at 9.49 and left its test current, so this pass is what has to
  // clear it.
  set_float("IVLT", 12.0f);
  frame("#t12,13,10,0\r");
  EXPECT_EQ(T_INLINETEST_sState().eCurrentTest, WAITING_FOR_TEST);
}

// With no ISTW reading the command waits out its fourth number, 2000 ms of virtual time, before it
// gives up. Once a reading is there a limit of 0 is enough. A reading of 0.4 rounds to 0 and fails
// against the minimum of 20, but it still counts as a reading and does not give the "No speed
// detected" line.
TEST_F(InlineRunner, SpeedWithoutReadingAfterItsTimeLimit) {
  const U64 start = svc_clock::mono_ms();
  EXPECT_EQ(frame("#t8,30,20,2000\r"), kRx + "Paddle Wheel Test --No speed detected\r\n");
  EXPECT_GE(svc_clock::mono_ms() - start, 2000u);
  set_float("ISTW", 25.4f);
  EXPECT_EQ(frame("#t8,30,20,0\r"), kRx + "Paddle Wheel Test Pass , 25\r\n");
  set_float("ISTW", 0.4f);
  EXPECT_EQ(frame("#t8,30,20,0\r"), kRx + "Paddle Wheel Test Fail , 0\r\n");
}

// Unlike the speed test, a missing temperature is refused with #NAK rather than reported as a
// failure. With a reading, 21.6 rounds to 22 and lies between 10 and 30.
TEST_F(InlineRunner, WaterTemperatureWithoutReadingIsRefused) {
  EXPECT_EQ(frame("#t10,30,10,0\r"), kRx + "#NAK\r\n");
  set_float("ITMT", 21.6f);
  EXPECT_EQ(frame("#t9,30,10,0\r"), kRx + "Transducer Water Test Pass , 22\r\n");
  EXPECT_EQ(T_INLINETEST_pTestParams()->s16MaxTransducerTemp, 30);
  EXPECT_EQ(T_INLINETEST_pTestParams()->s16MinTransducerTemp, 10);
}

TEST_F(InlineRunner, GpsCodesFailAndShow) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  ASSERT_NE(port, nullptr);
  // The port information outlives this test, so both flags are saved here and put back after the
  // last frame.
  const BOOLEAN data = port->bDataReceived, sentence = port->bSentenceReceived;
  port->bDataReceived = FALSE;
  // Here the number after "Fail ," is a code and not a measurement: 998 while no data has been
  // received, 996 when both data and a sentence are marked as received.
  EXPECT_EQ(frame("#t15,5,20,50\r"), kRx + "GPS Test Fail , 998\r\n");
  port->bDataReceived = TRUE;
  port->bSentenceReceived = TRUE;
  EXPECT_EQ(frame("#t15,5,20,50\r"), kRx + "GPS Test Fail , 996\r\n");
  port->bDataReceived = data;
  port->bSentenceReceived = sentence;
  EXPECT_EQ(T_INLINETEST_pTestParams()->s16SatelliteNo, 5);
}

TEST_F(InlineRunner, NandFilesCount) {
  const std::string a = root_->host("/usr/torvex/nand_a");
  fs::create_directories(fs::path(a).parent_path());
  std::ofstream(a) << "x";
  EXPECT_EQ(frame("#t13,/usr/torvex/nand_a,/usr/torvex/none,1\r"), kRx + "NAND Map Test Fail \r\n");
  EXPECT_EQ(frame("#t14,/usr/torvex/nand_a,/usr/torvex/none,0\r"), kRx + "NAND Simulator Test Pass \r\n");
  EXPECT_EQ(frame("#t13,/usr/torvex/none\r"), kRx + "NAND Map Test Fail \r\n");
  fs::remove(a);
}

TEST_F(InlineRunner, CardCheckWithoutCard) {
  fs::remove_all(root_->host("/cards/sd0"));
  EXPECT_EQ(frame("#t16,0\r"), kRx + "MMC Test Fail Card not Found in Left slot\r\n");
  // The mount folder may exist, but it must be empty: a failed card check leaves nothing behind in
  // it.
  EXPECT_FALSE(fs::exists(root_->host("/mnt/mmc0")) && !fs::is_empty(root_->host("/mnt/mmc0")));
  // A slot number the unit has not: refused.
  EXPECT_EQ(frame("#t16,2\r"), kRx + "#NAK\r\n");
  // The slot's sign is read as well, so -1 is refused just like 2; only 0, the left slot, and 1,
  // the right one, are taken.
  EXPECT_EQ(frame("#t17,-1\r"), kRx + "#NAK\r\n");
  EXPECT_EQ(frame("#t17,1\r"), kRx + "MMC Test Pass in Right slot\r\n");
}

// ---- Timer work and keys ----

TEST_F(InlineRunner, BuzzerSoundsUntilMenuOrExit) {
  for (U32 k : {KEY_BIT_MENU, KEY_BIT_EXIT}) {
    // Clears a signal left from before, such as one from the loop's first round, so the checks
    // below see only what this round's buzzer gives.
    L_SEMA_SetPending(SEMA_FISH_ALARM_LARGE);
    EXPECT_EQ(frame("#t6\r"), kRx + "6\r\n");
    // The first sound is due at 500 ms: none after 490, one within the next 20, and another in the
    // 500 after that. Each check takes the signal it finds, so a later one needs a new sound.
    run_timer(490);
    EXPECT_FALSE(signalled(SEMA_FISH_ALARM_LARGE));
    run_timer(20);
    EXPECT_TRUE(signalled(SEMA_FISH_ALARM_LARGE));
    run_timer(500);
    EXPECT_TRUE(signalled(SEMA_FISH_ALARM_LARGE));
    // A key other than MENU or EXIT gives the bad click and does not end the test; the MENU or
    // EXIT press after it is still judged.
    key(KEY_BIT_VIEW, KEY_DOWN);
    EXPECT_TRUE(signalled(SEMA_KEYCLICK_BAD));
    EXPECT_EQ(key(k, KEY_DOWN), k == KEY_BIT_MENU ? "Pass\r\n" : "Fail\r\n");
    EXPECT_TRUE(signalled(SEMA_KEYCLICK_GOOD));
    EXPECT_EQ(T_INLINETEST_sState().eCurrentTest, WAITING_FOR_TEST);
    // Two more periods without a sound show that ending the test also stopped its timer work.
    run_timer(1000);
    EXPECT_FALSE(signalled(SEMA_FISH_ALARM_LARGE));
  }
}

// A limit of 0 stands for the default of 2000 ms. Nothing comes in the first 1990 ms, and the next
// 20 cross the limit.
TEST_F(InlineRunner, KeypadTimesOutAtTwoSeconds) {
  EXPECT_EQ(frame("#t1,0\r"), kRx + "\r\n");
  EXPECT_EQ(run_timer(1990), "");
  EXPECT_EQ(run_timer(20), "Fail--Timeout occured\r\n");
}

TEST_F(InlineRunner, BacklightStepsCycle) {
  EXPECT_EQ(frame("#t5,4\r"), kRx + "\r\n");
  std::vector<U32> levels;
  // Reads the level after each 500 ms step. The fifth round has no step left and must find the
  // fourth level, 3, unchanged.
  for (int i = 0; i < 5; ++i) {
    run_timer(500);
    levels.push_back(get("SBAK"));
  }
  EXPECT_EQ(levels, (std::vector<U32>{3, 6, 10, 3, 3}));  // four steps, then none
  EXPECT_EQ(key(KEY_BIT_MENU, KEY_DOWN), "Pass\r\n");
  // With 0 as the first number the second one sets the level at once, with no stepping and no key
  // to wait for. The reply text brings its own newline before the usual CR LF.
  EXPECT_EQ(frame("#t5,0,4\r"), kRx + "Backlight is now level 4\n\r\n");
}

TEST_F(InlineRunner, DisplayInTheFixedColourUntilMenu) {
  Screen screen;
  EXPECT_EQ(frame("#t2,2,255,0,0\r"), kRx + "\r\n");
  // The layer is drawn by a direct call. That works because frame() returns only after the
  // handler's thread has been joined, so the colour it set is already in the state.
  T_INLINETEST_vDrawTestLayer(&screen.bmp, nullptr);
  EXPECT_TRUE(screen.all(0xF800));
  EXPECT_EQ(key(KEY_BIT_MENU, KEY_DOWN), "Pass\r\n");
  // The value -1 means that no fixed colour is set. The end of the test has to restore it, or the
  // cycling display below would keep showing red.
  EXPECT_EQ(T_INLINETEST_sState().s32DisplayColor, -1);
  // The cycle: counter 5 shows green, each 500 ms the next colour.
  EXPECT_EQ(frame("#t2,0\r"), kRx + "\r\n");
  T_INLINETEST_vDrawTestLayer(&screen.bmp, nullptr);
  EXPECT_TRUE(screen.all(0x07E0));
  run_timer(500);
  T_INLINETEST_vDrawTestLayer(&screen.bmp, nullptr);
  EXPECT_TRUE(screen.all(0xF800));
  EXPECT_EQ(key(KEY_BIT_EXIT, KEY_DOWN), "Fail\r\n");
}

// ---- Keypad check ----

struct Press {
  U32 key;
  KEY_STATE state;
  CURSOR_POSITION cursor;
};
// The 26 events that pass the whole check, each at the index of the step it satisfies: even steps
// expect a press, odd ones a release. Index 8 is GOTO's press and 18 the cursor's press to the
// north. The releases carry CURSOR_UP, since a release is accepted without a direction.
constexpr Press kAllSteps[] = {
    {KEY_BIT_VIEW, KEY_DOWN, CURSOR_UP},      {KEY_BIT_VIEW, KEY_UP, CURSOR_UP},
    {KEY_BIT_MENU, KEY_DOWN, CURSOR_UP},      {KEY_BIT_MENU, KEY_UP, CURSOR_UP},
    {KEY_BIT_EXIT, KEY_DOWN, CURSOR_UP},      {KEY_BIT_EXIT, KEY_UP, CURSOR_UP},
    {KEY_BIT_POWER, KEY_DOWN, CURSOR_UP},     {KEY_BIT_POWER, KEY_UP, CURSOR_UP},
    {KEY_BIT_GOTO, KEY_DOWN, CURSOR_UP},      {KEY_BIT_GOTO, KEY_UP, CURSOR_UP},
    {KEY_BIT_MARK, KEY_DOWN, CURSOR_UP},      {KEY_BIT_MARK, KEY_UP, CURSOR_UP},
    {KEY_BIT_INFO, KEY_DOWN, CURSOR_UP},      {KEY_BIT_INFO, KEY_UP, CURSOR_UP},
    {KEY_BIT_ZOOM_OUT, KEY_DOWN, CURSOR_UP},  {KEY_BIT_ZOOM_OUT, KEY_UP, CURSOR_UP},
    {KEY_BIT_ZOOM_IN, KEY_DOWN, CURSOR_UP},   {KEY_BIT_ZOOM_IN, KEY_UP, CURSOR_UP},
    {KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH}, {KEY_BIT_CURSOR, KEY_UP, CURSOR_UP},
    {KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH}, {KEY_BIT_CURSOR, KEY_UP, CURSOR_UP},
    {KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST},  {KEY_BIT_CURSOR, KEY_UP, CURSOR_UP},
    {KEY_BIT_CURSOR, KEY_DOWN, CURSOR_WEST},  {KEY_BIT_CURSOR, KEY_UP, CURSOR_UP},
};

// Every key event shifts the texts, last moving to previous, while the step moves only forward on
// the expected key or back on a wrong press. So a repeated MENU press leaves step 3 alone, yet
// both texts read "Menu Key--Pressed".
TEST(InlineKeypad, StepsAndTexts) {
  struct Case {
    std::vector<Press> keys;
    U32 step;
    std::string last, previous;
  } cases[] = {
      // MENU twice: the second press changes nothing.
      {{{KEY_BIT_VIEW, KEY_DOWN, CURSOR_UP},
        {KEY_BIT_VIEW, KEY_UP, CURSOR_UP},
        {KEY_BIT_MENU, KEY_DOWN, CURSOR_UP},
        {KEY_BIT_MENU, KEY_DOWN, CURSOR_UP}},
       3,
       "Menu Key--Pressed",
       "Menu Key--Pressed"},
      // POWER while VIEW's release is expected: back to VIEW's press.
      {{{KEY_BIT_VIEW, KEY_DOWN, CURSOR_UP}, {KEY_BIT_POWER, KEY_DOWN, CURSOR_UP}},
       0,
       "Power Key--Pressed",
       "View Key--Pressed"},
      // A release while the press is expected changes nothing.
      {{{KEY_BIT_VIEW, KEY_UP, CURSOR_UP}}, 0, "View Key--Released", ""},
      // The cursor's press must carry the expected direction; any release ends it.
      {std::vector<Press>(kAllSteps, kAllSteps + 18), 18, "Zoom in Key--Released", "Zoom in Key--Pressed"},
      {{}, 0, "", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The function under test keeps nothing itself: the step and both texts live with the caller,
    // so each case starts again from VIEW's press with empty texts.
    TESTING_KEY step = TESTING_KEY_VIEW_DOWN;
    char last[200] = "", previous[200] = "";
    for (const Press& p : cases[i].keys) {
      MSG_KEY_CHANGE m{};
      m.key = p.key;
      m.state = p.state;
      m.cursor = p.cursor;
      H_INLINETEST_vHandleKeypadTest(&m, &step, last, previous);
    }
    EXPECT_EQ(static_cast<U32>(step), cases[i].step) << i;
    EXPECT_EQ(std::string(last), cases[i].last) << i;
    EXPECT_EQ(std::string(previous), cases[i].previous) << i;
  }
  // The cursor at its north step: east pressed goes back, north passes.
  TESTING_KEY step = static_cast<TESTING_KEY>(19);
  char last[200] = "", previous[200] = "";
  MSG_KEY_CHANGE m{};
  m.key = KEY_BIT_CURSOR;
  m.state = KEY_DOWN;
  m.cursor = CURSOR_EAST;
  H_INLINETEST_vHandleKeypadTest(&m, &step, last, previous);
  // Step 19 waits for the north release. A press to the east there steps back to 18, the north
  // press, which then has to be done again before a release leads on to 20.
  EXPECT_EQ(static_cast<U32>(step), 18u);
  EXPECT_STREQ(last, "Cursor East Key--Pressed");
  m.cursor = CURSOR_NORTH;
  H_INLINETEST_vHandleKeypadTest(&m, &step, last, previous);
  EXPECT_EQ(static_cast<U32>(step), 19u);
  m.state = KEY_UP;
  m.cursor = CURSOR_UP;
  H_INLINETEST_vHandleKeypadTest(&m, &step, last, previous);
  EXPECT_EQ(static_cast<U32>(step), 20u);
  EXPECT_STREQ(last, "Cursor Key--Released");
}

// Even steps ask for a press and odd ones for a release: 8 is GOTO's press, 25 the release of
// cursor west. 26 lies just past the last step and gives an empty text instead of reading beyond
// the table.
TEST(InlineKeypad, PromptsOfTheSteps) {
  EXPECT_STREQ(U_INLINETEST_pcKeyPrompt(0), "Press VIEW Key.");
  EXPECT_STREQ(U_INLINETEST_pcKeyPrompt(13), "Release INFO To Key.");
  EXPECT_STREQ(U_INLINETEST_pcKeyPrompt(8), "Press GO TO Key.");
  EXPECT_STREQ(U_INLINETEST_pcKeyPrompt(25), "Release Cursor West Key.");
  EXPECT_STREQ(U_INLINETEST_pcKeyPrompt(26), "");
}

TEST_F(InlineRunner, KeypadClicksAndPasses) {
  // The limit is a full minute so that the check cannot time out while the keys below are sent.
  EXPECT_EQ(frame("#t1,60000\r"), kRx + "\r\n");
  L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  EXPECT_EQ(key(KEY_BIT_VIEW, KEY_DOWN), "View Key--Pressed\r\n");
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_GOOD));
  key(KEY_BIT_VIEW, KEY_UP);
  key(KEY_BIT_MENU, KEY_DOWN);
  // Takes the good click left by the events before it, so the two checks after the repeated MENU
  // press prove that the repeat makes neither sound.
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(key(KEY_BIT_MENU, KEY_DOWN), "Menu Key--Pressed\r\n");
  EXPECT_FALSE(signalled(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(signalled(SEMA_KEYCLICK_BAD));
  // The step was 3, MENU's release. A wrong press steps back to 2, so MENU has to be pressed
  // again.
  key(KEY_BIT_POWER, KEY_DOWN);
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(T_INLINETEST_sState().eCurrentKey, 2u);  // MENU's press again
  // Starting the check again resets the step to 0; otherwise the full sequence below would begin
  // in the middle and not pass.
  EXPECT_EQ(frame("#t1,60000\r"), kRx + "\r\n");
  std::string all;
  for (const Press& p : kAllSteps) all += key(p.key, p.state, p.cursor);
  const std::string end = "Cursor Key--Released\r\nPass\r\n";
  ASSERT_GE(all.size(), end.size());
  // Only the tail is compared: the last key's text has to come before the verdict, and nothing may
  // follow "Pass".
  EXPECT_EQ(all.substr(all.size() - end.size()), end);
  EXPECT_EQ(T_INLINETEST_sState().eCurrentTest, WAITING_FOR_TEST);
  EXPECT_STREQ(T_INLINETEST_sState().acLastKeyAction, "");
}

// The log says when the keypad check began and each key the task handled,
// before the check, in it and after it: a station that presses keys as the
// unit takes them waits for these lines.
TEST_F(InlineRunner, KeypadCheckLogsItsStartAndEachKeyHandled) {
  // The capture starts before the first key, and the counts add up over the whole test: the second
  // "view pressed" line is expected as a total of 2.
  test_support::LogCapture log;
  key(KEY_BIT_VIEW, KEY_DOWN);
  EXPECT_EQ(log.count(" M_INLINETEST: view pressed, handled\r\n"), 1) << log.text();
  EXPECT_EQ(log.count("in-line test: keypad check started"), 0) << log.text();
  EXPECT_EQ(frame("#t1,60000\r"), kRx + "\r\n");
  EXPECT_EQ(log.count("in-line test: keypad check started, 60000 ms to pass\r\n"), 1) << log.text();
  // The log gives the limit in force and not the number sent, so 0 shows up as 2000 ms.
  EXPECT_EQ(frame("#t1,0\r"), kRx + "\r\n");
  EXPECT_EQ(log.count("in-line test: keypad check started, 2000 ms to pass\r\n"), 1) << log.text();
  EXPECT_EQ(key(KEY_BIT_VIEW, KEY_DOWN), "View Key--Pressed\r\n");
  EXPECT_EQ(log.count(" M_INLINETEST: view pressed, handled\r\n"), 2) << log.text();
  // The log names the cursor by its direction on the pad: west is "left". The press is logged as
  // handled although the check was waiting for VIEW's release.
  key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_WEST);
  EXPECT_EQ(log.count(" M_INLINETEST: left pressed, handled\r\n"), 1) << log.text();
  key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(log.count(" M_INLINETEST: view released, handled\r\n"), 1) << log.text();
}

// ---- Sonar on the simulated coprocessor ----

class InlineSonar : public InlineRunner {
 protected:
  // The simulated port is installed and given a known state before H_COPROC_vInitialize, so the
  // driver starts against it and not against what an earlier test left. Pacing is turned off and
  // the fish list emptied.
  void SetUp() override {
    InlineRunner::SetUp();
    board::set_sonar_port(&board::sim_dsp());
    board::sim_dsp().reset(2);
    board::sim_dsp().set_pacing(false);
    board::sim_dsp().set_fish({});
    board::sim_dsp().set_speed_of_sound(SPEED_OF_SOUND_FRESH);
    H_COPROC_vResetForTests();
    H_COPROC_vInitialize();
  }
  // Undoes SetUp in reverse: the coprocessor driver is reset while its port is still installed,
  // then the port is removed, and the base comes last.
  void TearDown() override {
    H_COPROC_vResetForTests();
    board::set_sonar_port(nullptr);
    InlineRunner::TearDown();
  }
};

// The frame only starts the test, hence its empty reply; the verdict comes from the timer. The
// first tick is due at 15 ms, so 20 ms are enough for a pass. The beam number, 1, is also the
// index in aBeamData under which the limits are stored.
TEST_F(InlineSonar, BottomWithinTheLimitsPasses) {
  board::sim_dsp().set_bottom(8.5f);
  EXPECT_EQ(frame("#t7,1,200,0,0,0,255,25,30,100,0,3,500\r"), kRx + "\r\n");
  const std::string out = run_timer(20);
  int signal = -1, depth = -1, noise = -1;
  ASSERT_EQ(std::sscanf(out.c_str(), "Sonar Test Pass,%d,%d,%d\r\n", &signal, &depth, &noise), 3) << out;
  // Rounding may give either value; both lie inside the frame's depth limits of 25 to 30.
  EXPECT_TRUE(depth == 27 || depth == 28) << depth;
  EXPECT_EQ(T_INLINETEST_pTestParams()->u8NumberSonarBeams, 1);
  EXPECT_EQ(T_INLINETEST_pTestParams()->aBeamData[1].s16MinDepth, 25);
}

// Ticks fall at 15, 515, 1015 and 1515 ms. The first two runs end at 20 and 1020 ms, after one and
// three ticks, and must stay silent; the third ends at 1520 ms and brings the failure.
TEST_F(InlineSonar, SignalOutOfRangeFailsAtTheFourthTick) {
  board::sim_dsp().set_bottom(8.5f);
  // The signal must be above 255: never.
  EXPECT_EQ(frame("#t7,1,200,0,0,300,400,25,30,100,2000,3,500\r"), kRx + "\r\n");
  EXPECT_EQ(run_timer(20), "");            // tick 1 at 15 ms
  EXPECT_EQ(run_timer(1000), "");          // ticks 2 and 3
  const std::string out = run_timer(500);  // tick 4
  EXPECT_EQ(out.rfind("Sonar Test Fail,", 0), 0u) << out;
  EXPECT_EQ(frame("#S\r"), kRx + "\r\n");
  // Two tick periods pass without output, so after #S no timer work of the sonar test is left.
  EXPECT_EQ(run_timer(1000), "");
}

TEST_F(InlineSonar, BeamsOutsideTheTableAreRefused) {
  // A copy of the whole record: a refused beam number must be caught before any of the frame's
  // values is stored, not after some of them.
  const V3_TEST_PARAMETERS before = *T_INLINETEST_pTestParams();
  for (const char* f :
       {"#t7,5,200\r", "#t7,6,200\r", "#t7,-1,200\r", "#t7,99999,200\r", "#t21,5,200\r", "#t21,-3,200\r"}) {
    EXPECT_EQ(frame(f), kRx + "#NAK\r\n") << f;
  }
  EXPECT_EQ(std::memcmp(&before, T_INLINETEST_pTestParams(), sizeof before), 0);
  // A refused frame must not have started the timer either, or a first verdict would appear within
  // these 100 ms.
  EXPECT_EQ(run_timer(100), "");
}

TEST_F(InlineSonar, TuningListsTheSamplesAroundTheDepth) {
  board::sim_dsp().set_bottom(8.5f);
  // A last number of 0 asks for a single value, the strongest signal, while 100 asks for a listing
  // in which ">> " marks a sample.
  const std::string strongest = frame("#t21,1,200,0,0,28,0\r");
  int v = -1;
  EXPECT_EQ(std::sscanf(strongest.c_str() + kRx.size(), "%d", &v), 1) << strongest;
  EXPECT_GT(v, 0);
  const std::string listing = frame("#t21,1,200,0,0,28,100\r");
  EXPECT_NE(listing.find(">> "), std::string::npos) << listing;
  // Near the start of the buffer, only the samples that exist.
  const std::string first = frame("#t21,1,200,0,0,0,100\r");
  // The marker comes directly after the first line: at depth 0 no sample lies before the marked
  // one, so none may be listed ahead of it.
  EXPECT_EQ(first.rfind(kRx + ">> ", 0), 0u) << first;
}

// ---- Chip, Bluetooth ----

TEST_F(InlineRunner, AuthenticationChipAnswers) {
  const std::string bus = root_->host("/dev/i2c-1");
  fs::create_directories(fs::path(bus).parent_path());
  struct Case {
    std::string bytes;
    std::string reply;
  } cases[] = {
      {"05 01 02 00 00 00 02 00", "MFI Chip--PASS"},
      {"04 01 02 00 00 00 02 01", "FAIL--error code 0x11"},
      {"05 00 03 01 00 00 02 00", "FAIL--error code 0x0e"},
      {"", "MFI Chip--FAIL--cant read MFI chip"},
  };
  for (const Case& c : cases) {
    std::ofstream(bus) << c.bytes;
    EXPECT_EQ(frame("#t46\r"), kRx + c.reply + "\r\n") << c.bytes;
    EXPECT_EQ(T_INLINETEST_sState().eCurrentTest, WAITING_FOR_TEST);
  }
  // A bus that is missing gives a different line from one that opens but yields no bytes, which
  // was the last case above.
  fs::remove(bus);
  EXPECT_EQ(frame("#t46\r"), kRx + "MFI Chip--FAIL--cant open i2c bus\r\n");
}

TEST_F(InlineRunner, BluetoothPeers) {
  const std::string peers = root_->host("/sys/class/bluetooth/peers");
  fs::create_directories(peers);
  // Each simulated peer is a file named by its address, holding the RSSI and optional words. The
  // first two differ only in "echo" and have the same -42, so the signal strength alone does not
  // make a pass.
  std::ofstream(peers + "/00:11:22:33:44:66") << "-42 echo\n";
  std::ofstream(peers + "/00:11:22:33:44:77") << "-42\n";
  std::ofstream(peers + "/00:11:22:33:44:88") << "-42 echo nohci\n";
  std::string out = frame("#t47,00:11:22:33:44:66\r");
  EXPECT_NE(out.find("Connection established"), std::string::npos) << out;
  const std::string pass = "\r\nBluetooth Test--Pass--RSSI value: -42\r\n";
  ASSERT_GE(out.size(), pass.size());
  EXPECT_EQ(out.substr(out.size() - pass.size()), pass) << out;
  out = frame("#t47,00:11:22:33:44:77\r");
  EXPECT_NE(out.find("Bluetooth Test--Fail--RSSI value: -42\r\n"), std::string::npos) << out;
  out = frame("#t47,00:11:22:33:44:99\r");
  EXPECT_NE(out.find("Error connecting 00:11:22:33:44:99"), std::string::npos) << out;
  // With no connection there is no RSSI to report, and 9999 takes its place.
  EXPECT_NE(out.find("Bluetooth Test--Fail--RSSI value: 9999\r\n"), std::string::npos) << out;
  // The adapter cannot tell the RSSI: the error line, a failure, and the
  // unit stays in the test.
  out = frame("#t47,00:11:22:33:44:88\r");
  EXPECT_NE(out.find("Read RSSI failed"), std::string::npos) << out;
  EXPECT_NE(out.find("Bluetooth Test--Fail--"), std::string::npos) << out;
  EXPECT_EQ(frame("#p\r").rfind(kRx, 0), 0u);
  fs::remove_all(peers);
}

// ---- Record ----

// A version 1 record by its settled offsets (the test's own writer).
std::vector<U8> v1_block() {
  std::vector<U8> b(SONAR_BLOCK_BYTES, 0);
  auto put32 = [&](size_t at, U32 v) {
    // Writes the low byte first, so the block has the record's little-endian layout whatever the
    // host's byte order.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<U8>(v >> (8 * i));
  };
  auto putf = [&](size_t at, float f) {
    U32 v;
    std::memcpy(&v, &f, 4);
    put32(at, v);
  };
  put32(0, 3);  // three beams
  put32(4, 6);
  put32(8, 3);
  for (int beam = 0; beam < 5; ++beam) {
    // Six arrays of five 32-bit values start at offset 12, and each value tells its own place:
    // array a, beam b holds 100 * (a + 1) + b. Beam 2 of the second array lies at 12 + 20 + 8 = 40
    // and holds 202, so a mix-up of arrays or beams shows in the number.
    for (int a = 0; a < 6; ++a) put32(12 + a * 20 + beam * 4, static_cast<U32>(100 * (a + 1) + beam));
  }
  // Mostly fractions, to show that the conversion cuts instead of rounding: 1.9 becomes 1 and
  // 10.99 becomes 10. These eight floats fill offsets 252 to 283, so the block's last non-zero
  // byte stays below 300, which marks it as version 1.
  const float limits[8] = {1.9f, 30.7f, 5.5f, 40.2f, 0, 60, 10.99f, 15.01f};
  for (int i = 0; i < 8; ++i) putf(252 + 4 * i, limits[i]);
  // The unit type's text ends the record's data at offset 250 or so.
  b[250] = 0x7F;
  b[0] = 3;
  return b;
}

TEST(InlineRecord, VersionOneIsConverted) {
  std::vector<U8> b = v1_block();
  V3_TEST_PARAMETERS p{};
  // TRUE tells the caller that the block was in an older form and had to be converted; a block
  // already in version 3 gives FALSE, as the end of the test checks.
  EXPECT_TRUE(U_INLINETEST_bRecordFromBlock(b.data(), &p));
  EXPECT_EQ(p.u32Version_X10, 30u);
  struct Row {
    const char* what;
    int got, want;
  } rows[] = {
      {"min speed", p.s16MinSpeed, 1},
      {"max speed", p.s16MaxSpeed, 30},
      {"min transducer", p.s16MinTransducerTemp, 5},
      {"max transducer", p.s16MaxTransducerTemp, 40},
      {"min voltage", p.s16MinVoltage, 10},
      {"max voltage", p.s16MaxVoltage, 15},
      {"beams", p.u8NumberSonarBeams, 3},
      {"slots", p.u8NumberMMC_Slots, 1},
      {"beam 0 frequency", p.aBeamData[0].s16TransmitFrequency, 100},
      {"beam 4 frequency", p.aBeamData[4].s16TransmitFrequency, 104},
      {"beam 2 min depth", p.aBeamData[2].s16MinDepth, 202},
      {"beam 2 max depth", p.aBeamData[2].s16MaxDepth, 302},
      {"beam 1 min signal", p.aBeamData[1].s16MinSignalLevel, 401},
      {"beam 1 max signal", p.aBeamData[1].s16MaxSignalLevel, 501},
      {"beam 3 noise", p.aBeamData[3].s16NoiseFloor, 603},
      {"beam 5 frequency", p.aBeamData[5].s16TransmitFrequency, 0},
      {"CNO limits", p.s16MaxCNOvalue, 0},
  };
  // Beam 5 and the CNO limit do not exist in a version 1 record and must come out as 0.
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
  // The last non-zero byte above 300: version 2 (eight beams).
  b[301] = 1;
  b[444] = 45;
  b[446] = 7;
  EXPECT_TRUE(U_INLINETEST_bRecordFromBlock(b.data(), &p));
  EXPECT_EQ(p.s16MaxCNOvalue, 45);
  EXPECT_EQ(p.s16SatelliteNo, 7);
  // A version 3 record is taken as it is.
  V3_TEST_PARAMETERS v3{};
  v3.u32Version_X10 = 30;
  v3.s16MaxSpeed = 77;
  // A negative value in the last beam shows that the sign and the far end of the record survive
  // being packed and read back.
  v3.aBeamData[7].s16NoiseFloor = -5;
  U8 packed[SONAR_BLOCK_BYTES] = {};
  U_INLINETEST_vPackV3(&v3, packed);
  EXPECT_FALSE(U_INLINETEST_bRecordFromBlock(packed, &p));
  EXPECT_EQ(std::memcmp(&p, &v3, sizeof p), 0);
}

// The NVRAM task's side of the sonar block, for the record's store.
class InlineStore : public InlineRunner {
 protected:
  void SetUp() override {
    InlineRunner::SetUp();
    L_MBOX_DefineSema(M_NVRAM, SEMA_MBOX_NVRAM);
    set("TNVR", M_NVRAM);
    // Answers as the NVRAM task would, from a block in memory. bSuccess and the data are written
    // before the message is released, because the release lets the waiting sender go on and read
    // them.
    nvr_ = std::thread([this] {
      while (!stop_nvr_.load()) {
        while (MSGHEADER* h = L_MBOX_Receive(M_NVRAM)) {
          // The cast to the sonar message is good enough to read Cmd, which every message has at
          // the same place; the personal-data command is then cast again to its own type.
          auto* m = reinterpret_cast<MSG_WRITE_SONAR_DATA*>(h);
          if (m->msg.Cmd == CMD_ID_WRITE_SONAR_DATA) {
            std::lock_guard<std::mutex> lock(block_mutex_);
            std::memcpy(block_, m->pSonarData->au16Words, sizeof block_);
            ++writes_;
            m->bSuccess = TRUE;
          } else if (m->msg.Cmd == CMD_ID_WRITE_PERSONALIZED) {
            auto* w = reinterpret_cast<MSG_WRITE_PERSONALIZED*>(h);
            std::lock_guard<std::mutex> lock(block_mutex_);
            personal_.assign(reinterpret_cast<const U8*>(w->pPersonData->au16Words),
                             reinterpret_cast<const U8*>(w->pPersonData->au16Words) + 252);
            w->bSuccess = TRUE;
          } else if (m->msg.Cmd == CMD_ID_READ_SONAR_DATA) {
            std::lock_guard<std::mutex> lock(block_mutex_);
            std::memcpy(m->pSonarData->au16Words, block_, sizeof block_);
            m->bSuccess = TRUE;
          }
          H_MEMORY_vDumpMail(h);
        }
        test_clock::real_pause_ms(1);
      }
    });
  }
  void TearDown() override {
    stop_nvr_ = true;
    // The thread has to be joined before the base TearDown, which empties the mailboxes itself.
    nvr_.join();
    InlineRunner::TearDown();
  }
  std::thread nvr_;
  std::atomic<bool> stop_nvr_{false};
  std::mutex block_mutex_;
  U8 block_[SONAR_BLOCK_BYTES] = {};  // guarded by block_mutex_
  int writes_ = 0;                    // guarded by block_mutex_
  std::vector<U8> personal_;          // guarded by block_mutex_
};

TEST_F(InlineStore, OwnerTextCleared) {
  EXPECT_EQ(frame("#c\r"), kRx + "#ACK\r\n");
  std::lock_guard<std::mutex> lock(block_mutex_);
  // personal_ starts empty, so 252 zeros prove that a write arrived and that it held nothing but
  // zeros.
  EXPECT_EQ(personal_, std::vector<U8>(252, 0));
}

TEST_F(InlineRunner, ExternalNmeaLoop) {
  // One round sends the unit's line back and one does not. frame() cannot be used here: the echo
  // has to go in while the handler is still waiting for it, so the handler gets a thread of its
  // own.
  for (bool echo : {true, false}) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      for (char c : std::string("#t18\r")) {
        const U16 b = static_cast<U8>(c);
        L_QUEUE_Put(Q_RECEIVE_UART2, &b);
      }
      T_INLINETEST_vHandle(SEMA_QUEUE_RX2);
      done = true;
    });
    std::string got;
    // Watches out_ without taking from it, for up to about three seconds of real time. The virtual
    // clock stands still meanwhile, so the handler cannot time out before the echo is put in.
    for (int i = 0; i < 3000 && got.find("%TEST PASSED\n") == std::string::npos; ++i) {
      test_clock::real_pause_ms(1);
      std::lock_guard<std::mutex> lock(mutex_);
      got = out_;
    }
    if (echo) {
      for (char c : std::string("%TEST PASSED\n")) {
        const U16 b = static_cast<U8>(c);
        L_QUEUE_Put(Q_RECEIVE_UART2, &b);
      }
    }
    // Without the echo the handler returns only when its deadline passes, and that takes a moving
    // virtual clock.
    EXPECT_TRUE(test_clock::advance_through_deadlines(done, 5000));
    t.join();
    const std::string out = sent();
    EXPECT_NE(out.find(echo ? "External NMEA Test Pass %TEST PASSED\n\r\n" : "External NMEA Test Fail\r\n"),
              std::string::npos)
        << out;
  }
}

TEST_F(InlineStore, PassedTestsStoreTheRecord) {
  // Outside a driven test only the current test changes.
  EXPECT_EQ(frame("#t31\r"), kRx + "31\r\n");
  EXPECT_EQ(T_INLINETEST_sState().eCurrentTest, TESTING_FINISHED_PASS);
  {
    std::lock_guard<std::mutex> lock(block_mutex_);
    EXPECT_EQ(writes_, 0);
  }
  // Sets the taken-over state directly, without the whole take-over sequence. Only in this state
  // does #t31 store the record.
  T_INLINETEST_vSetTakenOverForTests();
  set("STTP", 5);
  set_float("IVLT", 12.4f);
  frame("#t12,13,10,0\r");
  L_SEMA_SetPending(SEMA_NVRAM_UPDATE);
  EXPECT_EQ(frame("#t31\r"), kRx + "#ACK\r\n");
  // The pass is added as a single high bit and the lower part keeps its value: 5 becomes
  // 0x40000005.
  EXPECT_EQ(get("STTP"), 0x40000005u);
  EXPECT_TRUE(signalled(SEMA_NVRAM_UPDATE));
  // The stored block, read back by an independent reader.
  const std::string file = root_->host("/tmp/sonar_block.bin");
  fs::create_directories(fs::path(file).parent_path());
  {
    std::lock_guard<std::mutex> lock(block_mutex_);
    EXPECT_EQ(writes_, 1);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Python opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(block_), sizeof block_);
  }
  // Python reads the packed little-endian layout on its own, so an error shared by the product's
  // pack and unpack code would still show. It prints the block's size, the version times ten, the
  // voltage limits 13 and 10 from the frame above, and the largest byte from offset 264 on, which
  // must be 0.
  const std::string cmd =
      "/usr/bin/python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
      "h=struct.unpack_from('<I11h2B6h', d); print(len(d), h[0], h[7], h[8], max(d[264:]))\" " +
      file;
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  ::pclose(p);
  EXPECT_STREQ(line, "508 30 13 10 0\n");
  EXPECT_EQ(frame("#t32\r"), kRx + "#NAK\r\n");
  std::lock_guard<std::mutex> lock(block_mutex_);
  // A failed result is answered with #NAK, yet it stores the record too, hence the second write.
  EXPECT_EQ(writes_, 2);
}

TEST_F(InlineStore, OlderRecordIsConvertedAndWrittenBack) {
  {
    // The lock is held only while the old block is put in place; kept during the load, it would
    // stop the NVRAM thread from answering.
    std::lock_guard<std::mutex> lock(block_mutex_);
    const std::vector<U8> b = v1_block();
    std::memcpy(block_, b.data(), sizeof block_);
  }
  V3_TEST_PARAMETERS p{};
  // The load waits for the NVRAM thread's answers, so it runs under drive(), which moves the
  // virtual clock only while it waits.
  drive([&] { U_INLINETEST_vLoadTestParametersUserTest(&p); });
  EXPECT_EQ(p.s16MaxSpeed, 30);
  EXPECT_EQ(get("STTP"), 0x4002CBF7u);
  std::lock_guard<std::mutex> lock(block_mutex_);
  EXPECT_EQ(writes_, 1);
  // The version's low byte is now 30: the store holds the converted record, not just the caller's
  // copy.
  EXPECT_EQ(block_[0], 30);
}

TEST_F(InlineStore, WipeLeavesTheUnitInTheTest) {
  // Not taken over: nothing wiped.
  EXPECT_EQ(frame("#e\r"), kRx + "\r\n");
  // The reply is the same empty line whether or not anything was wiped; only the status line tells
  // the two apart.
  EXPECT_STREQ(T_INLINETEST_sState().acStartingTest, "Waiting for Test Command");
  T_INLINETEST_vSetTakenOverForTests();
  set("TTST", M_INLINETEST);
  EXPECT_EQ(frame("#e\r"), kRx + "\r\n");
  EXPECT_STREQ(T_INLINETEST_sState().acStartingTest, "NVR Erased");
  EXPECT_TRUE(T_INLINETEST_sState().bInInlineTest);
  // The unit still answers a frame after the wipe, so the command neither ended the task nor gave
  // the channel back.
  EXPECT_EQ(frame("#p\r").rfind(kRx, 0), 0u);
}

// This test has no fixture, so it sets up the root, the service tables and the database itself;
// without a new database an earlier pass could already be recorded under SNMV.
TEST(InlineRecord, MapChecksumRunsOnce) {
  test_support::TempRoot& root = test_support::shared_root();
  root.activate();
  test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
  H_DATABASE_vInit();
  {
    // No checksum list: the check fails with its own line, and md5sum, not
    // run, says nothing on the error stream.
    test_support::LogCapture log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(H_INLINETEST_bVerifyMapChecksums("/usr/torvex/VENDOR/CHARTS/none.md5"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(log.contains("chart checksums: no list " + root.host("/usr/torvex/VENDOR/CHARTS/none.md5")));
  }
  // A list whose file does not match fails; one that matches passes once.
  const std::string charts = root.host("/usr/torvex/VENDOR/CHARTS");
  ASSERT_EQ(0, std::system(("mkdir -p " + charts).c_str()));
  {
    std::ofstream(charts + "/map.bin") << "chart";
    // md5 of "chart".
    std::ofstream(charts + "/bad.md5") << "00000000000000000000000000000000  " << charts << "/map.bin\n";
    std::ofstream(charts + "/good.md5") << "b50951613bcd649dc2f9fe580866fe38  " << charts << "/map.bin\n";
  }
  EXPECT_FALSE(H_INLINETEST_bVerifyMapChecksums("/usr/torvex/VENDOR/CHARTS/bad.md5"));
  BOOLEAN done = FALSE;
  // After a failure the flag may be missing or FALSE, but not TRUE; otherwise a later call would
  // skip the check.
  EXPECT_FALSE(H_DATABASE_bFetchBoolean(FOURCC("SNMV"), &done, nullptr, nullptr) != FALSE && done != FALSE);
  EXPECT_TRUE(H_INLINETEST_bVerifyMapChecksums("/usr/torvex/VENDOR/CHARTS/good.md5"));
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FOURCC("SNMV"), &done, nullptr, nullptr));
  EXPECT_EQ(done, TRUE);
  // Passed once, the check never runs again: even a missing list passes.
  EXPECT_TRUE(H_INLINETEST_bVerifyMapChecksums("/usr/torvex/VENDOR/CHARTS/none.md5"));
  // The root is shared with the other tests, so the chart folder is removed again.
  std::filesystem::remove_all(charts);
  test_support::end_virtual_clock();
}

}  // namespace

namespace {

// The sonar screen's four lines are all on the screen: the frequency line
// at the top holds dark text pixels.
TEST_F(InlineSonar, ScreenShowsTheFrequencyLine) {
  board::sim_dsp().set_bottom(8.5f);
  // The sonar test has to deliver a result first, so that the depth line has something to show
  // when the layer is drawn.
  frame("#t7,1,200,0,0,0,255,25,30,100,0,3,500\r");
  run_timer(20);
  COLOR saved[4];
  // The colour table is shared, so its four entries from 32 on are saved and put back right after
  // drawing. In between they are three blacks and a white, which makes the text stand out from the
  // background.
  COLOR_vFetchColorTableSection(32, 4, saved);
  const COLOR mine[4] = {0x0000, 0x0000, 0x0000, 0xFFFF};
  COLOR_vSetColorTableSection(32, 4, mine);
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  Screen screen;
  T_INLINETEST_vDrawTestLayer(&screen.bmp, nullptr);
  COLOR_vSetColorTableSection(32, 4, saved);
  // Text pixels inside the boxes (their outlines left aside): the first
  // line's in the top box (rows 446 to 474, between its outlines), the depth
  // line's in the middle.
  int top = 0, depth = 0;
  // The background is read from the right edge, well outside the columns 6 to 149 counted below,
  // so the test does not depend on a fixed colour.
  const COLOR background = screen.at(799, 100);
  for (S32 y = 0; y < 480; ++y) {
    for (S32 x = 6; x < 150; ++x) {
      if (screen.at(x, y) == background) continue;
      // Rows count upwards from the bottom of the screen, so the high numbers are the top box.
      if (y >= 446 && y <= 474) ++top;
      if (y >= 222 && y <= 238) ++depth;
    }
  }
  EXPECT_GT(top, 100);
  EXPECT_GT(depth, 100);
}

}  // namespace
