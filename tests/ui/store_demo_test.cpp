// The store demo: the fixed sequence, the customer's key and the three
// minutes, the tutorial's EXIT, the card scripts, the ice-mode check, the
// script language as a table of lines, the balloon's drawing, and damaged
// scripts that must neither hang nor over-run.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include "board/png_write.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"
#include "runtime/u_file.h"
#include "ui/t_keyboard.h"
#include "ui/t_keyboard_pos.h"
#include "ui/t_view.h"
#include "ui_env.h"
#include "support/test_paths.h"

namespace {

// Fixture for the demo tests. Its helpers reach the demo by three routes: enter_pos() hands it a
// data message, script() installs text directly, and card_script() leaves a file on a card for the
// demo to find. The tests then step by hand, with T_POS_vHandleTimer for the whole demo or
// T_KEYBOARD_vProcessPOSScript for one script step, and read the outcome from T_POS_sState().
class StoreDemo : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The demo's state is not part of the fixture object, so it is reset before each test as well
    // as after it.
    T_POS_vResetForTests();
    // A failed ASSERT in SetUp keeps the test body from running, so no test draws text without the
    // fonts.
    ASSERT_EQ(TRUE, G_TRUETYPE_bInit());
    // FALSE alone does not hold the tutorial back; it takes an ice model as well, as
    // AnIceModelWithIceModeOffPlaysNothing shows.
    H_DATABASE_bUpdateValueBoolean(FOURCC("SICE"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FOURCC("SDBV"), TRUE, P_NORMAL);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the demo is reset while the base environment still
    // stands.
    T_POS_vResetForTests();
    UiTest::TearDown();
  }
  // Reads the view number back from the database, so the tests see what the demo published. It
  // stays 0 when the fetch writes nothing, and 0 is none of the view numbers the tests expect.
  static S32 view() {
    S32 v = 0;
    H_DATABASE_bFetchS32(FOURCC("CVEW"), &v, nullptr, nullptr);
    return v;
  }
  // The parameter type admits a literal of exactly four characters plus its terminator; another
  // length does not compile. A result of 0 means either a stored zero or no value fetched.
  static U32 u32(const char (&id)[5]) {
    U32 v = 0;
    H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
    return v;
  }
  // Puts the state in the database and then passes the matching message to the demo by hand,
  // because no task loop runs here to deliver it. Nothing plays yet: the first T_POS_vHandleTimer
  // call after this starts the tutorial.
  static void enter_pos() {
    H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
    MESSAGE_NEW_DATA msg{};
    msg.FourCharId = FOURCC("CCST");
    msg.dbValue.u32Val = STATE_POINT_OF_SALE;
    msg.bValid = TRUE;
    T_POS_bHandleNewData(&msg);
  }
  // The length comes from the string and not from a terminator, so a script with a zero byte
  // inside is handed over at its full size.
  static void script(const std::string& text) {
    T_POS_vSetScriptForTests(text.data(), static_cast<U32>(text.size()));
  }
  // Writes POSDemo.txt into the folder of one card slot under the test's mapped root. The mkdir
  // results are ignored because the folders may exist from an earlier call. A failed ASSERT here
  // leaves this helper but not the calling test.
  static void card_script(int slot, const std::string& text) {
    const std::string dir = path_map::map("/mnt/mmc" + std::to_string(slot));
    ::mkdir(path_map::map("/mnt").c_str(), 0755);
    ::mkdir(dir.c_str(), 0755);
    // Mode "wb" empties an existing file, so a second call for the same slot replaces the script
    // instead of adding to it.
    FILE* f = std::fopen((dir + "/POSDemo.txt").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
};

// ---- Control ----

TEST_F(StoreDemo, WithoutAScriptTheFixedSequencePlaysAround) {
  H_DATABASE_bUpdateValueU32(FOURCC("SLNG"), 1, P_NORMAL);  // a language without a script
  // Guards the premise: in English the built-in script would start and the fixed sequence would
  // not be seen.
  ASSERT_NE(LANGUAGE_ENGLISH, nCurrentLanguage());
  enter_pos();
  T_POS_vHandleTimer();  // the tutorial starts: no script
  EXPECT_EQ(TRUE, T_POS_sState().bUseDefaultPOS);
  // Four steps that repeat: view 52 for 5 s, 52 for 25 s, 47 for 15 s and 21 for 15 s, one minute
  // in all. Entries 4 and 5 equal entries 0 and 1, which proves that the sequence wraps round.
  const S32 views[] = {52, 52, 47, 21, 52, 52};
  const TICKS delays[] = {5000, 25000, 15000, 15000, 5000, 25000};
  for (int i = 0; i < 6; ++i) {
    T_POS_vHandleTimer();
    EXPECT_EQ(views[i], view()) << i;
    // The delay is read from the recorded state, so the test waits for no real time; each timer
    // call stands for one delay having run out.
    EXPECT_EQ(delays[i], T_POS_sState().lastDelayMs) << i;
  }
}

TEST_F(StoreDemo, ACustomersKeyHidesTheLayerAndTheDemoRestartsThreeMinutesLater) {
  H_DATABASE_bUpdateValueU32(FOURCC("SLNG"), 1, P_NORMAL);
  enter_pos();
  // The first call starts the tutorial and the next two play 52 for 5 s and 52 for 25 s. The key
  // therefore comes in mid-sequence, where the next step would be view 47 for 15 s; the 52 and
  // 5000 at the end can only come from a restart.
  T_POS_vHandleTimer();
  T_POS_vHandleTimer();
  T_POS_vHandleTimer();
  EXPECT_EQ(TRUE, T_POS_sState().bLayerRegistered);
  T_POS_vUserActivity();
  EXPECT_EQ(FALSE, T_POS_sState().bLayerRegistered);
  // Three minutes in milliseconds: 3 x 60 x 1000.
  EXPECT_EQ(180000, T_POS_sState().lastDelayMs);
  // The mask keeps the low byte of the fetched word, so the other three bytes cannot affect the
  // comparison.
  EXPECT_EQ(TRUE, static_cast<BOOLEAN>(u32("CKCK") & 0xFF));
  EXPECT_EQ(0u, u32("SCPP"));
  // The three minutes over: step 0 again, all tasks reset, the layer back.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TNAV"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  T_POS_vHandleTimer();
  EXPECT_EQ(0u, T_POS_sState().u32POSScriptIndex);
  EXPECT_EQ(TRUE, T_POS_sState().bLayerRegistered);
  // M_NVRAM was published under "TNAV" just before, so a command sent to that task lands in this
  // box. Comparing whole vectors also fails on a second command.
  EXPECT_EQ(std::vector<U32>{CMD_ID_RESET_POS}, ui_test::drain_commands(M_NVRAM));
  // The restarting call only sets things up; it takes one more timer call to play step 0.
  T_POS_vHandleTimer();
  EXPECT_EQ(52, view());
  EXPECT_EQ(5000, T_POS_sState().lastDelayMs);
}

TEST_F(StoreDemo, ExitEndsTheTutorial) {
  enter_pos();
  T_POS_vHandleTimer();  // English: the built-in script
  // Both asserts fix the starting point: the tutorial runs, and from a script rather than the
  // fixed sequence.
  ASSERT_EQ(TRUE, T_POS_sState().bInTutorial);
  ASSERT_EQ(FALSE, T_POS_sState().bUseDefaultPOS);
  MSG_KEY_CHANGE exitKey{};
  exitKey.key = KEY_BIT_EXIT;
  exitKey.state = KEY_DOWN;
  EXPECT_EQ(TRUE, T_POS_bHandleKey(&exitKey));
  EXPECT_EQ(FALSE, T_POS_sState().bInTutorial);
  // With this flag down the next timer call starts the tutorial afresh instead of going on with
  // the old one, after the same three minutes as for a customer's key.
  EXPECT_EQ(FALSE, T_POS_sState().bTutorialStarted);
  EXPECT_EQ(180000, T_POS_sState().lastDelayMs);
  EXPECT_TRUE(ui_test::signalled(SEMA_KEYCLICK_GOOD));
}

TEST_F(StoreDemo, ASlotZeroScriptBeatsTheBuiltInOneSlotOneOnlyRestarts) {
  // Slot 1 has its script before the demo starts, so the first start had the chance to pick it up.
  card_script(1, "WAIT 7\n");
  enter_pos();
  T_POS_vHandleTimer();
  EXPECT_EQ(FALSE, T_POS_sState().bUsingExtScript);  // slot 1 is not read
  card_script(0, "WAIT 3\n");
  // The file alone changes nothing in a running tutorial; this message announces the card.
  MESSAGE_NEW_DATA card{};
  card.FourCharId = FOURCC("CSD0");
  card.dbValue.u32Val = 1;
  card.bValid = TRUE;
  T_POS_bHandleNewData(&card);  // the card restarts the tutorial
  EXPECT_EQ(FALSE, T_POS_sState().bTutorialStarted);
  T_POS_vHandleTimer();
  EXPECT_EQ(TRUE, T_POS_sState().bUsingExtScript);
  // "WAIT 3" and its newline make 7 bytes. Slot 1's script is just as long, so the size shows that
  // a card script is in use, while the FALSE seen before slot 0 had a file shows which slot
  // counts.
  EXPECT_EQ(7u, T_POS_sState().u32ScriptSize);
}

TEST_F(StoreDemo, ACardScriptWithoutACommandLineOrTooLargePlaysTheBuiltInOne) {
  // Two ways to be unusable: text that holds nothing but a comment and blank lines, and a file one
  // byte over the limit, the smallest size that is too large.
  for (const std::string& text : {std::string("// only a comment\n\n   \n"), std::string(POS_SCRIPT_MAX_BYTES + 1, 'x')}) {
    card_script(0, text);
    // Without the reset the second text would meet a tutorial that has already started and would
    // not be looked at.
    T_POS_vResetForTests();
    enter_pos();
    T_POS_vHandleTimer();
    EXPECT_EQ(FALSE, T_POS_sState().bUsingExtScript);
    U32 builtIn = 0;
    ASSERT_NE(nullptr, T_POS_pcInternalScript(LANGUAGE_ENGLISH, &builtIn));
    // The size identifies the script: it must be that of the built-in text, not that of the card
    // file.
    EXPECT_EQ(builtIn, T_POS_sState().u32ScriptSize);
  }
}

TEST_F(StoreDemo, AnIceModelWithIceModeOffPlaysNothing) {
  H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 651, P_NORMAL);  // an ice model
  H_DATABASE_bUpdateValueBoolean(FOURCC("SICE"), FALSE, P_NORMAL);
  enter_pos();
  T_POS_vHandleTimer();
  EXPECT_EQ(FALSE, T_POS_sState().bTutorialStarted);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SICE"), TRUE, P_NORMAL);
  // Neither a reset nor a second enter_pos() comes between the two timer calls, so ice mode is
  // looked at on each attempt to start, and switching it on is enough.
  T_POS_vHandleTimer();
  EXPECT_EQ(TRUE, T_POS_sState().bTutorialStarted);
}

// ---- The script language ----

struct LineCase {
  const char* script;
  // Number of T_KEYBOARD_vProcessPOSScript calls. Delay and error are read after the last of them,
  // so this count picks the line a row is about.
  U32 steps;
  TICKS delay;      // the timer after the last step (0: not checked)
  ERROR_CODE error;  // after the last step
};

TEST_F(StoreDemo, ScriptLinesAsATable) {
  // WAIT reads whole seconds and one decimal: 2.55 becomes 2500 ms, cut and not rounded, and
  // keywords work in lower case. In the script of two WAIT lines the third step is WAIT 1 again,
  // hence 1000. In the MAIN chapter the steps are CHAPTER, WAIT 1, WAIT 2, ENDCHAPTER and WAIT 1
  // again, which makes five. A line of unknown words takes a step but raises no error.
  const LineCase cases[] = {
      {"wait 2.55\n", 1, 2500, NO_ERROR},
      {"WAIT 0.1\n", 1, 100, NO_ERROR},
      {"WAIT 2.9\n", 1, 2900, NO_ERROR},
      {"WAIT\n", 1, 0, ERR_NO_WAIT},
      {"SET SSPL 0x12\n", 1, 300, NO_ERROR},
      {"SET SSPL\n", 1, 0, ERR_NO_FCID_DATA},
      {"SET\n", 1, 0, ERR_NO_FCID},
      {"KEY SHIFT\n", 1, 100, ERR_BAD_KEY},
      {"KEY\n", 1, 100, ERR_NO_KEY},
      {"PHOTO NOWHERE.PNG\n", 1, 100, ERR_NO_PHOTO},
      {"PHOTO\n", 1, 100, ERR_NO_NAME},
      {"PHOTO OFF\n", 1, 100, NO_ERROR},
      {"VIEW\n", 1, 100, ERR_NO_VIEW},
      {"VIEW NO SUCH VIEW\n", 1, 100, ERR_BAD_VIEW},
      {"CHAPTER\n", 1, 100, ERR_NO_CHAPTER},
      {"BALLOON\n", 1, 100, ERR_NO_BALLOON},
      {"BALLOON 1 2 3\n", 1, 100, ERR_BALLOON_PARAMETERS},
      {"BALLOON 1 2 3 4 no quotes\n", 1, 100, ERR_BALLOON_PARAMETERS},
      {"SELECTCHAPTER DEFAULT\n", 1, 100, ERR_NO_CHAPTER},
      // Comments and blank lines take no step.
      {"// a comment\n\n   \r\nWAIT 1\n", 1, 1000, NO_ERROR},
      // Without ENDCHAPTER the script starts over.
      {"WAIT 1\nWAIT 2\n", 3, 1000, NO_ERROR},
      {"CHAPTER MAIN\nWAIT 1\nWAIT 2\nENDCHAPTER\n", 5, 1000, NO_ERROR},
      {"unknown words\nWAIT 4\n", 2, 4000, NO_ERROR},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.script);
    // An error stops the script for good, so without a reset one failing row would spoil the rows
    // after it.
    T_POS_vResetForTests();
    script(c.script);
    for (U32 i = 0; i < c.steps; ++i) T_KEYBOARD_vProcessPOSScript();
    EXPECT_EQ(c.error, T_POS_sState().eScriptError);
    if (c.delay != 0) {
      EXPECT_EQ(c.delay, T_POS_sState().lastDelayMs);
    }
  }
}

// The built-in English script over one pass, with the views it names
// registered and the flash folder holding the build's photos: it plays to its
// ENDCHAPTER without an error, showing four full-screen photos of 8 s each.
// Without the photos it stops at its first PHOTO line.
class BuiltInStoreDemo : public StoreDemo {
 protected:
  // Registers the three views that the built-in script names, so that its VIEW lines find them.
  // The name tables are static because their addresses go to the database; in each the first entry
  // is filled and the others are null.
  void SetUp() override {
    StoreDemo::SetUp();
    static const char* const k2D[LANGUAGE_COUNT] = {"2D View"};
    static const char* const kZoom[LANGUAGE_COUNT] = {"2D Zoom View"};
    static const char* const kSaved[LANGUAGE_COUNT] = {"Snapshot and Recording View"};
    register_view(21, "SVSO", k2D);
    register_view(32, "SVSZ", kZoom);
    register_view(CAPTURE_REVIEW_VIEW_PRIORITY, "SVCR", kSaved);
  }
  static void register_view(S32 layer, const char (&id)[5], const char* const* names) {
    // The entry and the layer are tied by the same id: the entry carries the view's names, and the
    // layer refers to it as its display flag.
    H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), TRUE, P_NORMAL, D_UNKNOWN, names, DB_NEVER_EXPIRES);
    MSG_REGISTER_LAYER msg{};
    msg.layer = static_cast<LAYER_ID>(layer);
    msg.where_used = USED_BY_NONE;
    // Drawing is not under test, so the layer gets a function that draws nothing.
    msg.pDrawFunction = [](BITMAP*, WINDOW_SPECIFICATION*) {};
    msg.fcidDisplayFlag = FOURCC(id);
    msg.bDisplay = TRUE;
    msg.eLocation = SPLIT_FULL_WINDOW;
    ASSERT_EQ(TRUE, T_VIEW_bInsertLayer(&msg));
  }
  // The build's photos ("PHOTO<n>.PNG") copied into this root's flash
  // folder; their names.
  static std::vector<std::string> install_photos() {
    // The source is the build's own output folder, the target the same folder under this test's
    // root. If the build made no photos folder, the iterator below throws and the test fails.
    const std::filesystem::path from = std::filesystem::path(TORVEX_BINARY_DIR) / "root/usr/torvex/posphoto/480_800";
    const std::filesystem::path to = path_map::map("/usr/torvex/posphoto/480_800");
    std::filesystem::create_directories(to);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(from)) {
      const std::string name = e.path().filename().string();
      // The shortest accepted name has 10 characters: PHOTO, one more, and .PNG. PHOTO.PNG has 9
      // and is passed over. The comparison is case-sensitive.
      if (name.size() < 10 || name.compare(0, 5, "PHOTO") != 0 || name.compare(name.size() - 4, 4, ".PNG") != 0) continue;
      // Without options copy_file refuses to overwrite, so this helper can run once for each root.
      std::filesystem::copy_file(e.path(), to / name);
      names.push_back(name);
    }
    // A directory is listed in no set order; sorting makes the comparison with the expected list
    // dependable.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Installs the built-in text directly, without the tutorial's start, so the tests can walk it
  // one step at a time.
  static void play_built_in() {
    U32 size = 0;
    const char* text = T_POS_pcInternalScript(LANGUAGE_ENGLISH, &size);
    ASSERT_NE(nullptr, text);
    T_POS_vSetScriptForTests(text, size);
  }
};

TEST_F(BuiltInStoreDemo, ShowsTheBuildsPhotosAsEightSecondSlides) {
  const std::vector<std::string> photos = install_photos();
  EXPECT_EQ((std::vector<std::string>{"PHOTO1.PNG", "PHOTO2.PNG", "PHOTO3.PNG", "PHOTO4.PNG"}), photos);
  play_built_in();
  T_KEYBOARD_vProcessPOSScript();  // CHAPTER MAIN
  ASSERT_EQ(0, T_POS_sState().s8ActiveChapter);
  // ENDCHAPTER sets the offset back to this point, which is how the loop below recognises the end
  // of one pass.
  const U32 start = T_POS_psChapter(0)->chapterStart;
  std::vector<S32> viewsShown;
  U32 slides = 0;
  U32 step = 1;
  // Starts at 1 because CHAPTER MAIN is already played. The bound of 500 ends the loop for a
  // script that never comes back, and the EXPECT_LT after it reports that.
  for (; step < 500; ++step) {
    const BOOLEAN before = T_POS_sState().bShowImage;
    T_KEYBOARD_vProcessPOSScript();
    const POS_STATE now = T_POS_sState();
    ASSERT_EQ(NO_ERROR, now.eScriptError) << "step " << step;
    if (now.u32CurOffset == start) break;  // ENDCHAPTER: the chapter repeats
    // Counts the change from hidden to shown, so a photo that stays up over several steps is one
    // slide.
    if (before == FALSE && now.bShowImage != FALSE) {
      ++slides;
      // The slide stays up for 8 s, then PHOTO OFF takes it down.
      T_KEYBOARD_vProcessPOSScript();
      EXPECT_EQ(TRUE, T_POS_sState().bShowImage);
      EXPECT_EQ(8000, T_POS_sState().lastDelayMs);
      T_KEYBOARD_vProcessPOSScript();
      EXPECT_EQ(FALSE, T_POS_sState().bShowImage);
      // Two more steps were played inside this turn, the wait and PHOTO OFF, and they count
      // towards the bound.
      step += 2;
    }
    // Notes a view when it differs from the last one noted, so the list holds the order of changes
    // and not one entry per step.
    if (viewsShown.empty() || viewsShown.back() != view()) viewsShown.push_back(view());
  }
  EXPECT_LT(step, 500u);
  EXPECT_EQ(photos.size(), slides);
  // Between the slides: the splash and the three views.
  for (S32 v : {1, 21, 32, static_cast<S32>(CAPTURE_REVIEW_VIEW_PRIORITY)}) {
    EXPECT_NE(viewsShown.end(), std::find(viewsShown.begin(), viewsShown.end(), v)) << v;
  }
}

TEST_F(BuiltInStoreDemo, StopsAtItsFirstPhotoWhenTheFlashFolderLacksIt) {
  play_built_in();
  U32 step = 0;
  // No photos were installed, so the loop should end on the error; 100 steps are the limit if it
  // does not.
  while (T_POS_sState().eScriptError == NO_ERROR && step < 100) {
    T_KEYBOARD_vProcessPOSScript();
    ++step;
  }
  EXPECT_EQ(ERR_NO_PHOTO, T_POS_sState().eScriptError);
  EXPECT_EQ(FALSE, T_POS_sState().bShowImage);
}

// A photo is asked for by its full path, which the request carries in
// U_FILE_NAME_SIZE characters: a path that does not fit is refused as not
// found rather than loaded under a cut name. Bound: with ".PNG" and its end
// exactly U_FILE_NAME_SIZE characters, and one more.
TEST_F(StoreDemo, APhotoWhosePathDoesNotFitTheRequestIsNotFound) {
  // A root deep enough for a script line to reach the bound; the test's own
  // root is given back at the end.
  struct DeepRoot {
    // The variable has to be set by now, since a string cannot be built from a null pointer.
    std::string saved = std::getenv("TORVEX_ROOT");
    DeepRoot() {
      // Sixty extra characters in the folder leave fewer for the name, so the longest name needed
      // still goes into one script line.
      const std::string deep = saved + "/" + std::string(60, 'r');
      ::mkdir(deep.c_str(), 0755);
      ::setenv("TORVEX_ROOT", deep.c_str(), 1);
      // The mapping is reset after the variable changes, so that paths are worked out from the new
      // root.
      path_map::reset_for_tests();
    }
    // A destructor does this so that the old root also comes back when an ASSERT leaves the test
    // early.
    ~DeepRoot() {
      ::setenv("TORVEX_ROOT", saved.c_str(), 1);
      path_map::reset_for_tests();
    }
  } deep;
  const std::string folder = path_map::map("/mnt/mmc0/");
  ::mkdir(path_map::map("/mnt").c_str(), 0755);
  ::mkdir(folder.c_str(), 0755);
  // Takes off one character for the terminator, the folder and the 4 of ".PNG". With a size of 128
  // and a folder of 100 characters, for instance, 23 would be left.
  const size_t fits = U_FILE_NAME_SIZE - 1 - folder.size() - 4;  // name without ".PNG"
  // The 6 are the characters of "PHOTO " before the name. Were the longest name cut by the line
  // buffer, the test would measure that limit instead of the path's.
  ASSERT_LT(fits + 1 + 4, POS_LINE_CHARS - 6u);
  const std::pair<size_t, ERROR_CODE> cases[] = {{fits - 1, NO_ERROR}, {fits, NO_ERROR}, {fits + 1, ERR_NO_PHOTO}};
  for (const auto& [length, expected] : cases) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length, 'P') + ".PNG";
    // An empty file is enough for the PHOTO line to be accepted. The file exists in all three
    // cases, so the last one's error comes from the length and not from a missing file.
    FILE* f = std::fopen((folder + name).c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    T_POS_vResetForTests();
    script("PHOTO " + name + "\n");
    T_KEYBOARD_vProcessPOSScript();
    EXPECT_EQ(expected, T_POS_sState().eScriptError);
    EXPECT_EQ(expected == NO_ERROR ? TRUE : FALSE, T_POS_sState().bShowImage);
  }
}

TEST_F(StoreDemo, AnErrorStopsTheScript) {
  script("WAIT\nWAIT 5\n");
  T_KEYBOARD_vProcessPOSScript();
  ASSERT_EQ(ERR_NO_WAIT, T_POS_sState().eScriptError);
  EXPECT_STREQ("No wait time in POS script", T_KEYBOARD_pcScriptErrorText(ERR_NO_WAIT));
  // The offset must stay where the failed line left it; WAIT 5 would otherwise move it and set a
  // delay of 5000.
  const U32 offset = T_POS_sState().u32CurOffset;
  T_KEYBOARD_vProcessPOSScript();
  EXPECT_EQ(offset, T_POS_sState().u32CurOffset);
  EXPECT_NE(5000, T_POS_sState().lastDelayMs);
}

TEST_F(StoreDemo, SetWritesItsNumberInAnyBase) {
  // Three spellings of one number: 0x12 is 16 + 2, and 022 with its leading zero is octal, 2 x 8 +
  // 2.
  const std::pair<const char*, U32> cases[] = {{"SET SSPL 0x12\n", 18}, {"SET SSPL 18\n", 18}, {"SET SSPL 022\n", 18}};
  for (const auto& [text, value] : cases) {
    T_POS_vResetForTests();
    script(text);
    T_KEYBOARD_vProcessPOSScript();
    EXPECT_EQ(value, u32("SSPL")) << text;
  }
}

TEST_F(StoreDemo, KeyPlusSendsZoomInDownThenUpToItsOwner) {
  // The keyboard box is published before the key is registered, so the registration has somewhere
  // to go; the T_KEYBOARD_vHandle call then takes it in, as the task would.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  U_KEYBOARD_bRegisterKeys(M_NVRAM, KEY_BIT_ZOOM_IN, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_VIEW);
  T_KEYBOARD_vHandle(SEMA_MBOX_KEYB);
  script("KEY +\n");
  T_KEYBOARD_vProcessPOSScript();
  KEY_STATE states[2] = {};
  for (KEY_STATE& s : states) {
    MSGHEADER* msg = ui_test::take(M_NVRAM);
    ASSERT_NE(nullptr, msg);
    const auto* key = reinterpret_cast<MSG_KEY_CHANGE*>(msg);
    EXPECT_EQ(KEY_BIT_ZOOM_IN, key->key);
    EXPECT_EQ(1u, key->count);
    EXPECT_EQ(CURSOR_ILLEGAL, key->cursor);
    // The state is copied out before the mail is freed, because key points into it.
    s = key->state;
    H_MEMORY_vDumpMail(msg);
  }
  EXPECT_EQ(KEY_DOWN, states[0]);
  EXPECT_EQ(KEY_UP, states[1]);
  EXPECT_EQ(NO_ERROR, T_POS_sState().eScriptError);
}

TEST_F(StoreDemo, MoreInfoOfferedAndLeftWithoutTheKey) {
  script(
      "CHAPTER MAIN\n"           // 0
      "MOREINFO FISH\n"          // offer
      "BALLOON 10 10 200 1 \"Fish\"\n"
      "Fish arcs\n"
      "ENDBALLOON\n"
      "WAIT 1\n"
      "ENDMOREINFO\n"
      "WAIT 2\n"
      "ENDCHAPTER\n"
      "CHAPTER FISH\n"
      "WAIT 8\n"                 // passed over: the chapter starts a line later
      "WAIT 3\n"
      "ENDCHAPTER\n");
  T_KEYBOARD_vProcessPOSScript();  // CHAPTER MAIN
  T_KEYBOARD_vProcessPOSScript();  // MOREINFO FISH
  // The offer already puts an entry on the stack while MAIN stays the active chapter; entering
  // FISH would take the key.
  EXPECT_EQ(1, T_POS_sState().s8StackTop);
  EXPECT_EQ(0, T_POS_sState().s8ActiveChapter);
  EXPECT_EQ(TRUE, T_POS_psBalloon()->bMoreInfo);
  T_KEYBOARD_vProcessPOSScript();  // the balloon
  // The text lines up to ENDBALLOON are read in a single step, and each line end is stored as a
  // carriage return.
  EXPECT_STREQ("Fish arcs\r", T_POS_psBalloon()->text);
  EXPECT_EQ(TRUE, T_POS_psBalloon()->bActive);
  T_KEYBOARD_vProcessPOSScript();  // WAIT 1
  // Without the key, ENDMOREINFO pops the entry and clears the offer.
  T_KEYBOARD_vProcessPOSScript();
  EXPECT_EQ(0, T_POS_sState().s8StackTop);
  EXPECT_EQ(FALSE, T_POS_psBalloon()->bMoreInfo);
  T_KEYBOARD_vProcessPOSScript();
  EXPECT_EQ(2000, T_POS_sState().lastDelayMs);
}

TEST_F(StoreDemo, MoreInfoChapterIsEnteredAndLeftThroughItsEndChapter) {
  const std::string text =
      "CHAPTER MAIN\n"
      "MOREINFO FISH\n"
      "WAIT 1\n"
      "ENDMOREINFO\n"
      "WAIT 2\n"
      "ENDCHAPTER\n"
      "CHAPTER FISH\n"
      "WAIT 8\n"
      "WAIT 3\n"
      "ENDCHAPTER\n";
  script(text);
  T_KEYBOARD_vProcessPOSScript();  // CHAPTER MAIN
  T_KEYBOARD_vProcessPOSScript();  // MOREINFO FISH
  ASSERT_EQ(1, T_POS_sState().s8StackTop);
  MSG_KEY_CHANGE right{};
  right.key = KEY_BIT_CURSOR;
  right.state = KEY_DOWN;
  right.cursor = CURSOR_EAST;
  EXPECT_EQ(TRUE, T_POS_bHandleKey(&right));
  // FISH is the second CHAPTER in the text, hence index 1.
  EXPECT_EQ(1, T_POS_sState().s8ActiveChapter);
  T_KEYBOARD_vProcessPOSScript();
  EXPECT_EQ(3000, T_POS_sState().lastDelayMs);  // the second line after CHAPTER FISH
  T_KEYBOARD_vProcessPOSScript();  // its ENDCHAPTER: back after ENDMOREINFO
  // WAIT 1, which stood inside the offer, is never played: the return goes past ENDMOREINFO, so
  // the next delay is that of WAIT 2.
  EXPECT_EQ(0, T_POS_sState().s8ActiveChapter);
  T_KEYBOARD_vProcessPOSScript();
  EXPECT_EQ(2000, T_POS_sState().lastDelayMs);
  // The offer taken, cursor right is bad.
  L_SEMA_Wait(SEMA_KEYCLICK_GOOD);
  T_POS_bHandleKey(&right);
  EXPECT_TRUE(ui_test::signalled(SEMA_KEYCLICK_BAD));
}

TEST_F(StoreDemo, BalloonDrawing) {
  script("BALLOON 100 120 300 3 \"Title\"\n[BU]one\n[HS 10]two\nENDBALLOON\n");
  T_KEYBOARD_vProcessPOSScript();
  ASSERT_EQ(NO_ERROR, T_POS_sState().eScriptError);
  BITMAP* page = G_BUFFERS_pCreateFullScreenBitmap();
  // Fills the page with one known colour, so that each pixel of another colour can be counted as
  // part of the balloon.
  G_BMP_vSet(page, 0x0841);
  T_KEYBOARD_vDrawBalloon(page);
  // Writes the page as a picture when the variable names a folder; the checks do not depend on it.
  // The last argument is the row length in bytes, two for each pixel.
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR"); dir != nullptr) {
    PNG_bWriteRgb565((std::string(dir) + "/balloon.png").c_str(), reinterpret_cast<const COLOR*>(page->pBuffer), 800,
                     480, page->__u32PixelWidthOfBuffer * 2);
  }
  // The frame: width + 36, height lines x 34 + 75, from the anchor.
  S32 minX = 800, maxX = -1, minY = 480, maxY = -1;
  for (S32 y = 0; y < 480; ++y)
    for (S32 x = 0; x < 800; ++x)
      if (G_PIXEL_pcolRow(page, G_PIXEL_s32Row(page, y))[x] != 0x0841) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  EXPECT_EQ(100, minX);
  // 100 + 300 + 36 - 1 = 435, the last column; the last row works out as 120 + 102 + 75 - 1 = 296.
  EXPECT_EQ(100 + 300 + 36 - 1, maxX);
  EXPECT_EQ(120, minY);
  EXPECT_EQ(120 + 3 * 34 + 75 - 1, maxY);
  // The bullet: a filled circle of radius 5 at (x + 5, y + 9) of the first line.
  const S32 bx = 100 + 18 + 5;
  // The row is 120 + 102 - 5 + 9 = 226 and the column 123. The first text line sits at the foot of
  // the frame's height, so rows here count upwards from the anchor.
  const S32 by = 120 + 34 * 3 - 5 + 9;
  const COLOR ink = G_PIXEL_pcolRow(page, G_PIXEL_s32Row(page, by))[bx];
  // Four pixels right of the centre and four rows off it lie inside the radius of 5; seven to the
  // right lies outside.
  EXPECT_EQ(ink, G_PIXEL_pcolRow(page, G_PIXEL_s32Row(page, by))[bx + 4]);
  EXPECT_EQ(ink, G_PIXEL_pcolRow(page, G_PIXEL_s32Row(page, by + 4))[bx]);
  EXPECT_NE(ink, G_PIXEL_pcolRow(page, G_PIXEL_s32Row(page, by))[bx + 7]);
  G_BUFFERS_vFreeFullScreenBitmap(page);
}

TEST_F(StoreDemo, ABadAnnotationIsAnError) {
  script("BALLOON 100 120 300 1 \"T\"\n[XX]\nENDBALLOON\n");
  T_KEYBOARD_vProcessPOSScript();
  BITMAP* page = G_BUFFERS_pCreateFullScreenBitmap();
  T_KEYBOARD_vDrawBalloon(page);
  EXPECT_EQ(ERR_BAD_ANNOTATION, T_POS_sState().eScriptError);
  G_BUFFERS_vFreeFullScreenBitmap(page);
}

// ---- Damaged scripts ----

TEST_F(StoreDemo, DamagedScriptsNeverHangNorOverrun) {
  // Six offers followed by six chapters of their names, which together with MAIN make seven
  // chapters.
  std::string six;
  for (int i = 0; i < 6; ++i) six += "MOREINFO C" + std::to_string(i) + "\nENDMOREINFO\n";
  for (int i = 0; i < 6; ++i) six += "CHAPTER C" + std::to_string(i) + "\nWAIT 1\nWAIT 1\nENDCHAPTER\n";
  const std::string cases[] = {
      "// only comments\n// and more\n",
      "",
      "\n\n\r\n   \t\n",
      "CHAPTER MAIN\n" + six,
      "SELECTCHAPTER DEFAULT 7\nSUBCHAPTER 3\n",
      "SELECTCHAPTER DEFAULT 7\nSUBCHAPTER\nSUBCHAPTER 7\nWAIT 1\n",
      "MOREINFO NOWHERE\nENDMOREINFO\n",
      "MOREINFO NOEND\n",
      "CHAPTER " + std::string(300, 'N') + "\nMOREINFO " + std::string(300, 'M') + "\nENDMOREINFO\n",
      "BALLOON 99999999999 -99999999999 999999 255 \"" + std::string(200, 'T') + "\" 1 2\n" +
          std::string(2000, 'x') + "\n" + std::string(2000, 'y') + "\n",
      "WAIT 99999999999999999999.9\n",
      "SET ABCD 99999999999999999999\n",
      "VIEW " + std::string(500, 'V') + "\n",
      "KEY " + std::string(500, 'K') + "\n",
      "PHOTO " + std::string(500, 'P') + "\n",
      std::string("WAIT 1\0WAIT 2\n", 14),
      "[[[[[[[[\n",
  };
  // Each text is stepped 40 times and then drawn. A loop that never ends would show as a test that
  // never returns.
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    T_POS_vResetForTests();
    script(text);
    for (int i = 0; i < 40; ++i) T_KEYBOARD_vProcessPOSScript();
    const POS_STATE st = T_POS_sState();
    EXPECT_LE(st.s8StackTop, static_cast<S32>(POS_CHAPTER_STACK) - 1);
    EXPECT_LT(std::strlen(T_POS_psBalloon()->title), static_cast<size_t>(POS_BALLOON_TITLE_CHARS));
    EXPECT_LT(std::strlen(T_POS_psBalloon()->text), static_cast<size_t>(POS_BALLOON_TEXT_CHARS));
    // However large the number in the script, the wait is capped at POS_WAIT_MAX_TENTHS tenths of
    // a second, 100 ms each.
    EXPECT_LE(st.lastDelayMs, static_cast<TICKS>(POS_WAIT_MAX_TENTHS) * 100);
    BITMAP* page = G_BUFFERS_pCreateFullScreenBitmap();
    T_KEYBOARD_vDrawBalloon(page);
    G_BUFFERS_vFreeFullScreenBitmap(page);
  }
}

TEST_F(StoreDemo, ASixthChapterEntryIsRefused) {
  std::string text = "CHAPTER MAIN\n";
  // The offers are never closed by ENDMOREINFO, so the entries pile up on the stack.
  for (int i = 0; i < 6; ++i) text += "MOREINFO C" + std::to_string(i) + "\nWAIT 1\n";
  text += "ENDMOREINFO\n";
  for (int i = 0; i < 6; ++i) text += "CHAPTER C" + std::to_string(i) + "\nWAIT 1\nWAIT 1\nENDCHAPTER\n";
  script(text);
  // CHAPTER MAIN takes one step and each offer with its WAIT two, so the twelfth step is the sixth
  // MOREINFO. The loop stops earlier if an error comes first.
  for (int i = 0; i < 12 && T_POS_sState().eScriptError == NO_ERROR; ++i) T_KEYBOARD_vProcessPOSScript();
  EXPECT_EQ(ERR_NO_CHAPTER, T_POS_sState().eScriptError);
  // The refused entry leaves the top at the last valid index.
  EXPECT_EQ(static_cast<S32>(POS_CHAPTER_STACK) - 1, T_POS_sState().s8StackTop);
}

TEST_F(StoreDemo, SelectChapterFindsItsSubchapterOnceOrStops) {
  script("SELECTCHAPTER DEFAULT 7 ICE 9\nWAIT 1\nSUBCHAPTER 7\nWAIT 6\n");
  T_KEYBOARD_vProcessPOSScript();
  EXPECT_EQ(NO_ERROR, T_POS_sState().eScriptError);
  // DEFAULT chooses 7, and the search passes over WAIT 1 to the line after SUBCHAPTER 7, so the
  // very next step is WAIT 6.
  T_KEYBOARD_vProcessPOSScript();
  EXPECT_EQ(6000, T_POS_sState().lastDelayMs);
  T_POS_vResetForTests();
  // No subchapter 8 exists, so the search has to end with an error instead of going round the
  // text.
  script("SELECTCHAPTER DEFAULT 8\nSUBCHAPTER 7\n");
  T_KEYBOARD_vProcessPOSScript();
  EXPECT_EQ(ERR_NO_CHAPTER, T_POS_sState().eScriptError);
}

}  // namespace
