// The manager's edit windows: stepping a value under every mask character,
// the keys of every row kind (cursor over a position mask, the text growing
// by a blank, the character editor, save, cancel, "Save Changes?" with its
// relay under RES_NAV_DATA, MARK, the default-name counters), and the
// drawing at the view origins 0 and 160, written as PNG files.
#include <sys/stat.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assets/images.h"
#include "board/png_write.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_truetype.h"
#include "keys_env.h"
#include "navmanager/t_nav_edit_text.h"
#include "runtime/l_mutex.h"
#include "support/language_env.h"
#include "support/test_paths.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "ui/u_dialog.h"
#include "unit/t_info.h"

namespace edit_window_test {
namespace {

namespace g = t_nav_group;
using keys_env::KeysTest;

// A phrase table with one text in every language.
struct Table {
  // Labels and titles are handed over as the address of this member, so a table has to outlive the
  // window that shows it. The constants below have static storage and do.
  ARRAY_OF_STRING_PTRS t;
};
// Spells the same text out once per language slot. With fewer entries than the array has, the
// remaining slots would be zero, and a lookup in one of those languages would find no text.
#define EW_TABLE(name, text)                                                                               \
  const Table name = {{text, text, text, text, text, text, text, text, text, text, text, text, text, text, \
                       text, text, text, text, text, text, text, text, text, text, text, text, text}}
EW_TABLE(kName, "Name");
EW_TABLE(kLatitude, "Latitude");
EW_TABLE(kIcon, "Icon");
EW_TABLE(kShare, "Shared");
EW_TABLE(kSave, "Save");
EW_TABLE(kStyle, "Style");
EW_TABLE(kColor, "Color");
EW_TABLE(kList, "Kind");
// A label the character editor has no title for; the last drawing test expects "Unknown" above it.
EW_TABLE(kOdd, "Depth Tag");
EW_TABLE(kCreateWaypoint, "Create New Waypoint");
// The title matters to the drawing and not just as text: under this one a hidden colour row makes
// the window a row shorter, under "Edit Waypoint" it does not.
EW_TABLE(kEditTrack, "Edit Track");
EW_TABLE(kEditWaypoint, "Edit Waypoint");
#undef EW_TABLE

// What the window's callbacks saw.
struct Calls {
  int update = 0, save = 0, cancel = 0, destroy = 0;
  // Whether RES_NAV_DATA had an owner during the latest call of that callback. A later call
  // overwrites the value, so a test reads it before provoking another one.
  bool lockedUpdate = false, lockedSave = false, lockedDestroy = false;
  // What on_update() returns. FALSE plays a refused validation, after which the window has to stay
  // open and unsaved.
  BOOLEAN answer = TRUE;
};
// The callbacks are plain functions that are given no fixture, so they record here. SetUp() resets
// the record before each test.
Calls g_calls;

// An owner id of 0 means that nobody holds the mutex. The result tells that some task holds it,
// not which one.
bool nav_data_held() { return L_MUTEX_GetOwnerTaskID(RES_NAV_DATA) != 0; }
BOOLEAN on_update(POPUP_EDIT_WINDOW*) {
  ++g_calls.update;
  g_calls.lockedUpdate = nav_data_held();
  return g_calls.answer;
}
// Counting here and in on_update() separately lets a test tell "validated but not saved" from
// "saved".
void on_save(void*, U32) {
  ++g_calls.save;
  g_calls.lockedSave = nav_data_held();
}
void on_cancel(U32) { ++g_calls.cancel; }
void on_destroy(POPUP_WINDOW*) {
  ++g_calls.destroy;
  g_calls.lockedDestroy = nav_data_held();
}

// Fixture that builds an edit window by hand and sends keys and draw calls straight to its
// handlers. The rows, their value buffers and the window belong to the fixture; the window holds
// bare pointers into them.
class EditWindow : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    g_calls = Calls{};
    // The zeros behind a short text matter: when a row grows by a blank at the old terminator, the
    // next byte must already be zero for the text to end there.
    std::memset(name_, 0, sizeof name_);
    std::memset(pos_, 0, sizeof pos_);
  }
  void TearDown() override {
    // The global points into this fixture, so it is cleared before the fixture is destroyed and
    // the pointer dangles.
    g::s_pPopupWindow = nullptr;
    // Some tests switch the language, which is state outside the fixture; it is put back here so
    // that the next test does not inherit it.
    language_env::set_language(0);
    L_UTILS_vSetLanguageReader(nullptr);
    U_WSTRING_vUpdateCurrentLanguage();
    KeysTest::TearDown();
  }
  // Builds one row. The value buffer and the mask are borrowed, not copied by this helper, and
  // must live as long as the row. The mask has one letter per character, so len equals its length,
  // as with "CCC" and 3.
  static EDIT_FIELD field(const Table& name, GROUP_MGR_EDIT_TYPE type, char* value, const char* mask, U16 len) {
    EDIT_FIELD f{};
    f.name = &name.t;
    // -1 means the row has no focus, 0 that it is focused but not being edited, and n from 1 up
    // that the cursor is on character n - 1.
    f.highlight = -1;
    f.type = type;
    f.string_len = len;
    f.value_string = value;
    f.candidate_mask = mask;
    return f;
  }
  // Opens the window over the fields (the first focused), as a dialog does.
  void open(std::vector<EDIT_FIELD> fields, const Table& title = kEditWaypoint) {
    fields_ = std::move(fields);
    // A zeroed row ends the list, since the window is given no row count. It is appended before
    // data() is taken below, because growing the vector may move its storage.
    fields_.push_back(EDIT_FIELD{});
    fields_[0].highlight = 0;
    // Starting from an empty window clears bDirty and bActive left by an earlier open() in the
    // same test.
    win_ = POPUP_EDIT_WINDOW{};
    win_.parent.strTitle = &title.t;
    win_.parent.bActive = TRUE;
    // Centred on an 800 pixel screen: (800 - 410) / 2 = 195. The drawing test with a shifted
    // origin sets its own anchor afterwards.
    win_.parent.ptAnchor = {195, 10};
    win_.parent.nWidth = 410;
    win_.parent.nHeight = 457;
    win_.parent.pDrawFunc = T_NAV_GROUP_vEditWindowDraw;
    win_.parent.pKeyHandleFunc = T_NAV_GROUP_bEditWindowHandleKeys;
    win_.parent.pDestoryFunc = on_destroy;
    win_.pEditFields = fields_.data();
    win_.pUpdateDataFunc = on_update;
    win_.pSaveFunc = on_save;
    win_.pCancelFunc = on_cancel;
    // The index of no item, the same value the New Group dialog carries before its group is
    // stored.
    win_.u32Index = 0xFFFF;
    // The step function for list rows and the two answers to "Save Changes?" take no window
    // argument; they find the window through this global, so it has to be set before they are
    // called.
    g::s_pPopupWindow = &win_.parent;
  }
  // One key straight to the window: what it clicked.
  keys_env::Pressed press(U32 bit, CURSOR_POSITION cursor = CURSOR_UP) {
    // Clicks left over from an earlier key would be counted for this one.
    clear_signals();
    MSG_KEY_CHANGE m{};
    m.key = bit;
    m.state = KEY_DOWN;
    m.cursor = cursor;
    // The handler runs in the test's own thread, so its effects on the rows are complete when
    // press() returns.
    const BOOLEAN used = T_NAV_GROUP_bEditWindowHandleKeys(&win_.parent, &m);
    return {used, test_support::took_signal(SEMA_KEYCLICK_GOOD), test_support::took_signal(SEMA_KEYCLICK_BAD), false};
  }
  keys_env::Pressed r() { return press(KEY_BIT_CURSOR, CURSOR_EAST); }
  keys_env::Pressed l() { return press(KEY_BIT_CURSOR, CURSOR_WEST); }
  keys_env::Pressed u() { return press(KEY_BIT_CURSOR, CURSOR_NORTH); }
  keys_env::Pressed d() { return press(KEY_BIT_CURSOR, CURSOR_SOUTH); }
  // These three predicates all require the key to be consumed. The good and bad ones also require
  // the other click to be absent, so a handler that gives both clicks fails either check.
  static bool is_good(const keys_env::Pressed& p) { return p.used != FALSE && p.good && !p.bad; }
  static bool is_bad(const keys_env::Pressed& p) { return p.used != FALSE && p.bad && !p.good; }
  // Consumed without a click, which differs from a key the window does not use at all.
  static bool silent(const keys_env::Pressed& p) { return p.used != FALSE && !p.bad && !p.good; }
  // The character editor is shown once the window is drawn with the cursor on a text row.
  void draw_once() {
    // The pixels are thrown away on return. What the callers need is the side effect on
    // s_bEditMenuChange, which the key handler depends on.
    std::vector<COLOR> px(800 * 480, 0);
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(800, 480, &b, reinterpret_cast<const U32*>(px.data()));
    // A failed assertion leaves this helper but not the calling test, so a test that relies on the
    // editor checks s_bEditMenuChange itself.
    ASSERT_TRUE(G_TRUETYPE_bInit());
    T_NAV_GROUP_vEditWindowDraw(&win_.parent, &b);
  }

  std::vector<EDIT_FIELD> fields_;
  POPUP_EDIT_WINDOW win_{};
  // Longer than the eleven characters of the longest name mask used here, which leaves room for
  // the terminator when a name grows to full length.
  char name_[40];
  char pos_[40];
};

// ---- Stepping ----

struct StepCase {
  // The edit types have the mask letters as their values, so a letter can be cast straight to
  // GROUP_MGR_EDIT_TYPE.
  char mask;
  U16 old;
  bool forward;
  // 255 is the answer for a mask that has no ring of values, such as the blank of a separator.
  U16 want;
};

// A digit mask names its highest digit: under '7' the ring is 0 to 7, so '7' forward gives '0' and
// '0' backward gives '7'. Mask '0' has a blank between '9' and '0'. Under 'C' a character outside
// the alphabet becomes 'A' in both directions, while 'S' leaves one alone. The index masks wrap at
// their last value, 71 for 'I', 15 for 'O' and 3 for 'T'.
TEST_F(EditWindow, SteppingAsATable) {
  const StepCase cases[] = {
      {'7', '7', true, '0'}, {'7', '0', false, '7'}, {'7', '3', true, '4'},  {'1', '1', true, '0'},
      {'3', '3', true, '0'}, {'5', '0', false, '5'}, {'9', '9', true, '0'},  {'0', '9', true, ' '},
      {'0', ' ', true, '0'}, {'9', 'x', true, '0'},  {'C', 'A', false, '+'}, {'C', '+', true, 'A'},
      {'C', 'Z', true, 'a'}, {'C', '#', true, 'A'},  {'C', '#', false, 'A'}, {'C', 0, true, '-'},
      {'S', 'N', true, 'S'}, {'S', 'S', false, 'N'}, {'S', 'x', true, 'x'},  {'W', 'E', true, 'W'},
      {'W', 'W', true, 'E'}, {'B', 2, true, 0},      {'B', 0, true, 1},      {'B', 1, false, 0},
      {'I', 71, true, 0},    {'I', 0, false, 71},    {'I', 5, true, 6},      {'O', 15, true, 0},
      {'O', 0, false, 15},   {'T', 3, true, 0},      {'T', 0, false, 3},     {'X', 1, true, 255},
      {' ', 1, true, 255},   {10, 1, true, 255},     {0, 1, true, 255},
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(
        T_NAV_GROUP_cEditWindowStepValue(c.old, static_cast<GROUP_MGR_EDIT_TYPE>(c.mask), c.forward ? TRUE : FALSE),
        c.want)
        << "mask '" << c.mask << "' from " << c.old << (c.forward ? " forward" : " backward");
  }
}

TEST_F(EditWindow, FixedWordCodesRingWithoutTheSkippedOne) {
  language_env::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  std::vector<U16> seen;
  U16 v = 0xFDFF;
  // 0xFDD0 to 0xFDED are 30 codes, 29 without the skipped 0xFDD2. With 0xFDFF and the return to
  // 0xFDD0 that makes 31 steps, one full turn and the first code again.
  for (int i = 0; i < 31; ++i) {
    v = T_NAV_GROUP_cEditWindowStepValue(v, EDIT_TYPE_MIXED_CHAR, TRUE);
    seen.push_back(v);
  }
  std::vector<U16> want;
  for (U16 c = 0xFDD0; c <= 0xFDED; ++c)
    if (c != 0xFDD2) want.push_back(c);
  want.push_back(0xFDFF);
  want.push_back(0xFDD0);
  EXPECT_EQ(seen, want);
  // Going backward skips 0xFDD2 as well.
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(0xFDD3, EDIT_TYPE_MIXED_CHAR, FALSE), 0xFDD1);
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(0xFDD0, EDIT_TYPE_MIXED_CHAR, FALSE), 0xFDFF);
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(0xFDFF, EDIT_TYPE_MIXED_CHAR, FALSE), 0xFDED);
  // A unit outside the ring is handled like its edge: backward it lands on the last code, as from
  // 0xFDFF, and forward from 0xFDEE it lands on 0xFDFF, as from 0xFDED.
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(0x0041, EDIT_TYPE_MIXED_CHAR, FALSE), 0xFDED);
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(0xFDEE, EDIT_TYPE_MIXED_CHAR, TRUE), 0xFDFF);
  // Wide languages compare the hemisphere letters as units; anything else becomes 0.
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue('N', EDIT_TYPE_NS, TRUE), 'S');
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue('x', EDIT_TYPE_NS, TRUE), 0);
  // A blank unit steps through the wide alphabet; 'C' looks up the low byte.
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(0, EDIT_TYPE_CHAR_U, TRUE), '-');
  // 0x0141 has the low byte 0x41, 'A', so one step forward gives 'B' and the high byte is dropped.
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(0x0141, EDIT_TYPE_CHAR, TRUE), 'B');
}

TEST_F(EditWindow, ListStepsSkipTheManOverboardIcon) {
  // For an icon row the list is an array of 16-bit icon numbers, passed through the generic
  // pointer type by a cast. The row's value is an index into this list, not an icon number.
  static const U16 icons[] = {1, MOB_ICON, 5};
  char v[2] = {0, 0};
  EDIT_FIELD f = field(kIcon, EDIT_TYPE_ICON_ARRAY, v, "A", 1);
  f.pDisplayList = reinterpret_cast<const void* const*>(icons);
  f.nDisplayList = 3;
  // The step function is given no list, so the row has to be open and focused before the calls
  // below; it reads the list and its length from there.
  open({f});
  // Index 1 holds MOB_ICON, so 0 forward gives 2 and 2 backward gives 0. From 2 forward the index
  // would be 3, the list length, and wraps to 0.
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(0, EDIT_TYPE_ICON_ARRAY, TRUE), 2);
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(2, EDIT_TYPE_ICON_ARRAY, FALSE), 0);
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(2, EDIT_TYPE_ICON_ARRAY, TRUE), 0);
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(2, EDIT_TYPE_STRING_LIST, TRUE), 0);
  EXPECT_EQ(T_NAV_GROUP_cEditWindowStepValue(0, EDIT_TYPE_ICON_VAR, FALSE), 2);
  // Right on the row steps backward, left forward, with a good click.
  EXPECT_TRUE(is_good(l()));
  EXPECT_EQ(v[0], 2);
  EXPECT_TRUE(is_good(r()));
  EXPECT_EQ(v[0], 0);
  // Stepping alone marks the window as changed, although the value is back at 0 by now.
  EXPECT_TRUE(win_.bDirty != FALSE);
}

// ---- Keys ----

TEST_F(EditWindow, RightOverAPositionSkipsTheSeparators) {
  // Character 0 is the letter, characters 1, 4, 7 and 11 are blanks, and the digits are at 2, 3,
  // 5, 6, 8, 9 and 10.
  std::strcpy(pos_, "N 45 30 123 ");
  open({field(kLatitude, EDIT_TYPE_CHAR, pos_, "S 79 59 999 ", 12)});
  fields_[0].highlight = 1;  // on the hemisphere letter
  // The digit positions plus one, since the highlight counts from 1. The values 2, 5 and 8 are
  // missing because they would put the cursor on a blank.
  const S16 want[] = {3, 4, 6, 7, 9, 10, 11};
  for (S16 w : want) {
    EXPECT_TRUE(is_good(r()));
    EXPECT_EQ(fields_[0].highlight, w);
  }
  EXPECT_STREQ(pos_, "N 45 30 123 ");
  // Past the end with the editor closed: back to the letter, which swaps, with a bad click.
  EXPECT_TRUE(is_bad(r()));
  EXPECT_EQ(fields_[0].highlight, 1);
  EXPECT_STREQ(pos_, "S 45 30 123 ");
}

// Left on a position row with the editor closed goes to its last digit
// (never onto the closing separator) and steps it forward; on the unedited
// row it is refused.
TEST_F(EditWindow, LeftOnAPositionStepsItsLastDigitNotTheSeparator) {
  std::strcpy(pos_, "N 45 30 123 ");
  open({field(kLatitude, EDIT_TYPE_CHAR, pos_, "S 79 59 999 ", 12)});
  EXPECT_TRUE(is_bad(l()));
  EXPECT_EQ(fields_[0].highlight, 0);
  fields_[0].highlight = 3;
  // From 3, the first degree digit, the cursor goes to 11, the last digit, and steps it: 123
  // becomes 124.
  EXPECT_TRUE(is_good(l()));
  EXPECT_EQ(fields_[0].highlight, 11);
  EXPECT_STREQ(pos_, "N 45 30 124 ");
}

TEST_F(EditWindow, TextEndingBeforeTheCursorGrowsByABlank) {
  std::strcpy(name_, "AB");
  open({field(kName, EDIT_TYPE_CHAR, name_, "CCCCCCCCCCC", 11)});
  fields_[0].highlight = 2;
  // The cursor moves from 'B' to highlight 3, which is character 2, where the text had its
  // terminator. A blank is written there so that the cursor stands on a real character.
  EXPECT_TRUE(is_good(r()));
  EXPECT_EQ(fields_[0].highlight, 3);
  EXPECT_STREQ(name_, "AB ");
  EXPECT_TRUE(is_good(r()));
  EXPECT_STREQ(name_, "AB  ");
  // Left from an unedited text row gives the bad click.
  fields_[0].highlight = 0;
  EXPECT_TRUE(is_bad(l()));
  EXPECT_EQ(fields_[0].highlight, 0);
}

TEST_F(EditWindow, EditorUpDownWithoutClickLeftClosesWithoutValidation) {
  std::strcpy(name_, "AB");
  open({field(kName, EDIT_TYPE_CHAR, name_, "CCCCCCCCCCC", 11)}, kCreateWaypoint);
  fields_[0].highlight = 1;
  // Up and down act on the character editor, which opens by being drawn and not by a key.
  draw_once();
  ASSERT_TRUE(g::s_bEditMenuChange != FALSE);
  // From 'A' up gives 'B'; two steps down go back to 'A' and on to '+', its predecessor in the
  // ring of mask 'C'.
  EXPECT_TRUE(silent(u()));
  EXPECT_STREQ(name_, "BB");
  EXPECT_TRUE(silent(d()));
  EXPECT_TRUE(silent(d()));
  EXPECT_STREQ(name_, "+B");
  EXPECT_TRUE(win_.bDirty != FALSE);
  fields_[0].highlight = 2;
  EXPECT_TRUE(is_good(l()));
  EXPECT_EQ(fields_[0].highlight, 1);
  // Left from the first character leaves the text, and on_update() has still not run at the end of
  // the test.
  EXPECT_TRUE(is_good(l()));
  EXPECT_EQ(fields_[0].highlight, 0);
  EXPECT_EQ(g_calls.update, 0);
}

TEST_F(EditWindow, AfterLeavingTheEditorTheNextExitOnlyValidates) {
  std::strcpy(name_, "AB");
  open({field(kName, EDIT_TYPE_CHAR, name_, "CCCCCCCCCCC", 11)}, kCreateWaypoint);
  fields_[0].highlight = 1;
  draw_once();
  // Leaves the editor to the left, which does not call on_update(); the validation is still due
  // when EXIT comes.
  EXPECT_TRUE(is_good(l()));
  EXPECT_EQ(fields_[0].highlight, 0);
  // This EXIT runs the update, clears s_bEditMenuChange and leaves the window open. With the flag
  // clear and nothing changed, the second EXIT cancels and closes without a question.
  EXPECT_TRUE(is_good(press(KEY_BIT_EXIT)));
  EXPECT_EQ(g_calls.update, 1);
  EXPECT_TRUE(g_calls.lockedUpdate);
  EXPECT_TRUE(win_.parent.bActive != FALSE);
  EXPECT_TRUE(g::s_bEditMenuChange == FALSE);
  EXPECT_TRUE(is_good(press(KEY_BIT_EXIT)));
  EXPECT_TRUE(win_.parent.bActive == FALSE);
  EXPECT_EQ(g_calls.cancel, 1);
  EXPECT_EQ(g_calls.destroy, 1);
  // The destroy callback runs with RES_NAV_DATA held, so code called from it must cope with that.
  EXPECT_TRUE(g_calls.lockedDestroy);
}

TEST_F(EditWindow, RunningPastTheEndInTheEditorValidatesAndCloses) {
  std::strcpy(name_, "ABC");
  open({field(kName, EDIT_TYPE_CHAR, name_, "CCC", 3)});
  // On the last of three characters, so the next step to the right runs past the end. With the
  // editor open this validates, whereas a row with the editor closed goes round to its first
  // character.
  fields_[0].highlight = 3;
  draw_once();
  g_calls.answer = FALSE;
  EXPECT_TRUE(is_bad(r()));
  EXPECT_EQ(fields_[0].highlight, 3) << "a refused validation changes nothing";
  g_calls.answer = TRUE;
  // The click is the bad one whether the update refuses or accepts; the highlight going from 3 to
  // 0 is what shows that the text was left.
  EXPECT_TRUE(is_bad(r()));
  EXPECT_EQ(fields_[0].highlight, 0);
  EXPECT_EQ(g_calls.update, 2);
}

TEST_F(EditWindow, ChangedWindowAsksAndYesRunsUnderTheLockFromAnotherTask) {
  char yes[2] = {0, 0};
  open({field(kShare, EDIT_TYPE_YESNO, yes, "B", 1)});
  // Sets up what the New Waypoint dialog leaves behind: a name was taken, the counter moved from 4
  // to 5, and the old value is kept in case the dialog is given up.
  g::s_bNewWaypointCreated = TRUE;
  g::s_s32OldWaypointCount2Name = 4;
  H_DATABASE_bUpdateEverythingS32(FOURCC("SWID"), 5, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // The first right puts the cursor on the single character; the value does not change until the
  // second one.
  EXPECT_TRUE(is_good(r()));
  EXPECT_TRUE(is_bad(r()));  // past the end: the value steps
  EXPECT_EQ(yes[0], 1);
  EXPECT_TRUE(is_good(press(KEY_BIT_EXIT)));
  EXPECT_TRUE(win_.parent.bActive != FALSE);
  // The two pointers decide what an answer to the question runs, so EXIT has to set them before
  // anyone can answer.
  EXPECT_EQ(g::s_FuncPtr_NavConf_Yes, &T_NAV_GROUP_vEditWindowSaveAndExit);
  EXPECT_EQ(g::s_FuncPtr_NavConf_No, &T_NAV_GROUP_vEditWindowCancelAndExit);
  // An update answering FALSE keeps the window, with the bad click.
  g_calls.answer = FALSE;
  // Nothing in this test locks RES_NAV_DATA, so the lock the callbacks see was taken on the way
  // through the answer. The join makes the results visible before they are checked.
  std::thread([] { T_NAV_GROUP_vNavConfYes(); }).join();
  EXPECT_TRUE(win_.parent.bActive != FALSE);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(g_calls.save, 0);
  g_calls.answer = TRUE;
  // Set again so that the second answer does not depend on what the first one left in the pointer.
  g::s_FuncPtr_NavConf_Yes = T_NAV_GROUP_vEditWindowSaveAndExit;
  std::thread([] { T_NAV_GROUP_vNavConfYes(); }).join();
  EXPECT_TRUE(win_.parent.bActive == FALSE);
  EXPECT_EQ(g_calls.save, 1);
  EXPECT_TRUE(g_calls.lockedUpdate);
  EXPECT_TRUE(g_calls.lockedSave);
  EXPECT_TRUE(g_calls.lockedDestroy);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  // The new waypoint was stored: its name keeps the counter.
  EXPECT_EQ(s32("SWID"), 5);
  // The answers were given by direct calls and not through the message box, so the question is
  // taken down by hand.
  T_MESSAGEBOX_vRemoveAllMatching(g::pcPhrase(&Save_Changes));
}

TEST_F(EditWindow, NoToSaveChangesCancelsAndPutsTheCounterBack) {
  char yes[2] = {0, 0};
  open({field(kShare, EDIT_TYPE_YESNO, yes, "B", 1)});
  g::s_bNewGroupCreated = TRUE;
  g::s_s32OldGroupCount2Name = 7;
  H_DATABASE_bUpdateEverythingS32(FOURCC("SGID"), 8, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Marks the window as changed without a key, which is enough to make EXIT ask.
  win_.bDirty = TRUE;
  EXPECT_TRUE(is_good(press(KEY_BIT_EXIT)));
  // Asking alone must not touch the counter, since the answer may still be Yes. It returns from 8
  // to 7 once No has run.
  EXPECT_EQ(s32("SGID"), 8);
  std::thread([] { T_NAV_GROUP_vNavConfNo(); }).join();
  EXPECT_TRUE(win_.parent.bActive == FALSE);
  EXPECT_EQ(g_calls.cancel, 1);
  EXPECT_EQ(g_calls.save, 0);
  EXPECT_EQ(s32("SGID"), 7);
  EXPECT_TRUE(g::s_bNewGroupCreated == FALSE);
  T_MESSAGEBOX_vRemoveAllMatching(g::pcPhrase(&Save_Changes));
}

TEST_F(EditWindow, ExitOnAnUnchangedNewItemPutsTheCounterBack) {
  // Pointers to the flag and to the old counter let one loop cover both kinds of item with the
  // same steps.
  struct Case {
    BOOLEAN* flag;
    S32* old;
    FOURCHARID item;
  };
  for (const Case& c : {Case{&g::s_bNewWaypointCreated, &g::s_s32OldWaypointCount2Name, FOURCC("SWID")},
                        Case{&g::s_bNewGroupCreated, &g::s_s32OldGroupCount2Name, FOURCC("SGID")}}) {
    std::strcpy(name_, "WP 003");
    open({field(kName, EDIT_TYPE_CHAR, name_, "CCCCCCCCCCC", 11)});
    *c.flag = TRUE;
    *c.old = 2;
    // The counter stands at 3 with 2 remembered, as if a name had just been handed out.
    H_DATABASE_bUpdateEverythingS32(c.item, 3, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    EXPECT_TRUE(is_good(press(KEY_BIT_EXIT)));
    EXPECT_TRUE(win_.parent.bActive == FALSE);
    // Starts at a value the counter cannot have here, so a failed fetch does not pass for a
    // restored 2.
    S32 v = -1;
    H_DATABASE_bFetchS32(c.item, &v, nullptr, nullptr);
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(*c.flag == FALSE);
  }
}

TEST_F(EditWindow, MarkSavesOnlyInAWindowOpenedByMark) {
  char icon[2] = {3, 0};
  open({field(kIcon, EDIT_TYPE_ICON, icon, "I", 1)});
  // Without s_bMarkFlag the key is consumed silently, and neither saves nor closes.
  EXPECT_TRUE(silent(press(KEY_BIT_MARK)));
  EXPECT_TRUE(win_.parent.bActive != FALSE);
  EXPECT_EQ(g_calls.save, 0);
  g::s_bMarkFlag = TRUE;
  EXPECT_TRUE(is_good(press(KEY_BIT_MARK)));
  EXPECT_TRUE(win_.parent.bActive == FALSE);
  EXPECT_EQ(g_calls.save, 1);
  EXPECT_TRUE(g_calls.lockedSave);
  // The flag is used up by the save, so MARK does not act as a save key in a window opened later
  // by other means.
  EXPECT_TRUE(g::s_bMarkFlag == FALSE);
}

TEST_F(EditWindow, RowFocusSkipsWhatCannotBeFocused) {
  // Rows 1 to 3 cannot take the focus, each for another reason: a static row, a disabled one and
  // an inactive one. The focus has to jump from row 0 to row 4.
  char a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {0, 0}, e[2] = {0, 0};
  EDIT_FIELD disabled = field(kShare, EDIT_TYPE_YESNO, b, "B", 1);
  disabled.bDisabled = TRUE;
  EDIT_FIELD hidden = field(kShare, EDIT_TYPE_YESNO, c, "B", 1);
  hidden.bInactive = TRUE;
  open({field(kShare, EDIT_TYPE_YESNO, a, "B", 1), field(kShare, EDIT_TYPE_STATIC, e, " ", 1), disabled, hidden,
        field(kSave, EDIT_TYPE_SAVE, nullptr, "", 0)});
  // The focus does not wrap: up on the first row and down on the last are refused and leave it
  // where it is.
  EXPECT_TRUE(is_bad(u()));
  EXPECT_EQ(fields_[0].highlight, 0);
  EXPECT_TRUE(is_good(d()));
  EXPECT_EQ(fields_[0].highlight, -1);
  EXPECT_EQ(fields_[4].highlight, 0);
  EXPECT_TRUE(is_bad(d()));
  EXPECT_TRUE(is_bad(l())) << "left on the action row";
  EXPECT_TRUE(is_good(u()));
  EXPECT_EQ(fields_[0].highlight, 0);
  EXPECT_TRUE(is_bad(press(KEY_BIT_ZOOM_IN)));
  EXPECT_TRUE(silent(press(KEY_BIT_CURSOR, static_cast<CURSOR_POSITION>(2))));
  EXPECT_TRUE(silent(press(KEY_BIT_INFO)));
}

TEST_F(EditWindow, SaveRowValidatesSavesAndCloses) {
  open({field(kSave, EDIT_TYPE_SAVE, nullptr, "", 0)});
  g_calls.answer = FALSE;
  // The update is asked before anything is stored; its refusal leaves the window open and
  // on_save() uncalled.
  EXPECT_TRUE(is_bad(r()));
  EXPECT_TRUE(win_.parent.bActive != FALSE);
  EXPECT_EQ(g_calls.save, 0);
  g_calls.answer = TRUE;
  EXPECT_TRUE(is_good(r()));
  EXPECT_TRUE(win_.parent.bActive == FALSE);
  EXPECT_EQ(g_calls.save, 1);
  EXPECT_TRUE(g_calls.lockedSave);
}

// Open point settled: without a focused row, or without rows, every key is refused.
TEST_F(EditWindow, NoFocusedRowRefusesEveryKey) {
  char a[2] = {0, 0};
  open({field(kShare, EDIT_TYPE_YESNO, a, "B", 1)});
  fields_[0].highlight = -1;
  // MARK and INFO are among the keys on purpose: with a focused row both are consumed without a
  // click, without one they give the bad click.
  for (U32 key : {KEY_BIT_EXIT, KEY_BIT_MARK, KEY_BIT_INFO, KEY_BIT_CURSOR}) {
    EXPECT_TRUE(is_bad(press(key, CURSOR_EAST)));
  }
  EXPECT_TRUE(win_.parent.bActive != FALSE);
  EXPECT_EQ(a[0], 0);
  // The list now consists of nothing but its end marker. The pointer is taken again because the
  // vector has been rewritten.
  fields_.assign(1, EDIT_FIELD{});
  win_.pEditFields = fields_.data();
  EXPECT_TRUE(is_bad(press(KEY_BIT_EXIT)));
  EXPECT_TRUE(win_.parent.bActive != FALSE);
  EXPECT_EQ(g_calls.cancel + g_calls.destroy, 0);
}

TEST_F(EditWindow, BreadcrumbStyleHidesTheColourRow) {
  char n[4] = "T1";
  // A filler row that brings Style to index 2 and Color to index 3, their places in the real Edit
  // Track dialog.
  char x[2] = {0, 0};
  char style[2] = {1, 0};
  char colour[2] = {3, 0};
  open({field(kName, EDIT_TYPE_CHAR, n, "CCC", 3), field(kShare, EDIT_TYPE_YESNO, x, "B", 1),
        field(kStyle, EDIT_TYPE_TRACKSTYLE, style, "T", 1), field(kColor, EDIT_TYPE_COLOR, colour, "O", 1)},
       kEditTrack);
  fields_[0].highlight = -1;
  fields_[2].highlight = 0;
  // Right steps backward from 1 to 0, the breadcrumb style, and that hides the colour row. Left
  // steps forward to 1 and shows it again.
  EXPECT_TRUE(is_good(r()));
  EXPECT_EQ(style[0], 0);
  EXPECT_TRUE(fields_[3].bInactive != FALSE);
  EXPECT_TRUE(is_good(l()));
  EXPECT_EQ(style[0], 1);
  EXPECT_TRUE(fields_[3].bInactive == FALSE);
}

TEST_F(EditWindow, OneCharacterRowStepsOnRightAndLeft) {
  char icon[2] = {0, 0};
  open({field(kIcon, EDIT_TYPE_ICON, icon, "I", 1)});
  // Entering the row does not change it. The next right goes backward from 0 and wraps to 71, and
  // left goes forward from 71 to 0.
  EXPECT_TRUE(is_good(r()));
  EXPECT_EQ(fields_[0].highlight, 1);
  EXPECT_EQ(icon[0], 0);
  EXPECT_TRUE(is_bad(r()));
  EXPECT_EQ(icon[0], 71);
  EXPECT_TRUE(is_good(l()));
  EXPECT_EQ(icon[0], 0);
  // While searching by icon category the selection follows, within 0 to 8.
  g::s_SearchbyFlag = SEARCHBY_ICON_CATEGORY;
  g::s_s16SearchByIconCategorySelection = 8;
  // 8 is the upper end, so right leaves the selection there and left lowers it to 7.
  EXPECT_TRUE(is_bad(r()));
  EXPECT_EQ(g::s_s16SearchByIconCategorySelection, 8);
  EXPECT_TRUE(is_good(l()));
  EXPECT_EQ(g::s_s16SearchByIconCategorySelection, 7);
}

// ---- Drawing ----

class EditDraw : public EditWindow {
 protected:
  void SetUp() override {
    EditWindow::SetUp();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    // The colour table is global, so it is saved here and restored in TearDown().
    saved_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + 256);
    // Each entry gets a colour made of its own index, so a pixel read back tells which entry drew
    // it: entry 238 becomes 0x80EE.
    for (U32 i = 0; i < 256; ++i) gCOLOR_pcolColorTable[i] = entry(i);
    pixels_.assign(800 * 480, kBlank);
    G_BUFFERS_pCreateBitmap(800, 480, &bitmap_, reinterpret_cast<const U32*>(pixels_.data()));
  }
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable);
    EditWindow::TearDown();
  }
  static COLOR entry(U32 i) { return static_cast<COLOR>(0x8000 | i); }
  COLOR at(S32 x, S32 y) const { return pixels_[static_cast<size_t>((479 - y) * 800 + x)]; }
  void draw(const std::string& png) {
    // The size does not change, so the vector keeps its storage and bitmap_ still points at the
    // right pixels.
    pixels_.assign(800 * 480, kBlank);
    T_NAV_GROUP_vEditWindowDraw(&win_.parent, &bitmap_);
    // Beside the build, to be looked at.
    const std::string dir = std::string(TORVEX_BINARY_DIR) + "/edit_window_png";
    ::mkdir(dir.c_str(), 0755);
    // 1600 is the length of a line in bytes, 800 pixels of two bytes.
    EXPECT_TRUE(PNG_bWriteRgb565((dir + "/" + png).c_str(), pixels_.data(), 800, 480, 1600) != FALSE);
  }
  // Brings the database into a state that gives the wanted left edge of the view. Only 0 and 160
  // make sense as arguments, since anything but 0 takes the branch that turns the data boxes on.
  static void origin(S32 x0) {
    if (x0 == 0) {
      H_DATABASE_bUpdateValueU32(FOURCC("SDBO"), 0, P_NORMAL);
    } else {
      H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FOURCC("SDBO"), DATA_BOXES_ON, P_NORMAL);
      H_DATABASE_bUpdateValueFloat(FOURCC("IDEP"), 5.0f, P_NORMAL);
      H_DATABASE_bUpdateEverythingU32(FOURCC("SIS1"), FOURCC("IDEP"), P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
    }
    // Every expected coordinate of the callers is derived from this origin, so it is checked here
    // first.
    ASSERT_EQ(T_INFO_u32XOrigin(), static_cast<U32>(x0));
  }
  // The top band of the editor (its title) is what the dialog helper draws
  // with that title and width.
  // How many inked pixels of the dialog frame drawn alone with `title` the
  // screen matches: {matching, inked}.
  std::pair<int, int> dialog_title_match(const char* title, S32 D, S32 left, S32 bottom) const {
    // The reference goes into a buffer of its own, with the same colour table in force, so equal
    // drawing gives equal pixels.
    std::vector<COLOR> dlg(800 * 480, kBlank);
    BITMAP d{};
    G_BUFFERS_pCreateBitmap(800, 480, &d, reinterpret_cast<const U32*>(dlg.data()));
    U_DIALOG_vDrawDialogWithConfirm(&d, title, nullptr, myriad_pro_bold_size19_font_def_ptr, nullptr, nullptr,
                                    JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, FALSE, FALSE, TRUE,
                                    static_cast<U32>(D));
    int same = 0, inked = 0;
    // The dialog is 174 pixels high, and this is its top band of 39 lines. Further down the editor
    // draws its cells, which the helper alone does not.
    for (S32 yy = bottom + 135; yy < bottom + 174; ++yy) {
      for (S32 xx = left; xx < left + D; ++xx) {
        const COLOR want = dlg[static_cast<size_t>((479 - yy) * 800 + xx)];
        // Pixels the reference did not draw may hold the window behind the editor and are not
        // compared.
        if (want == kBlank) continue;
        ++inked;
        same += at(xx, yy) == want ? 1 : 0;
      }
    }
    return {same, inked};
  }
  // Bit 15 is clear here and set in all colours from entry(), so an untouched pixel cannot be
  // mistaken for a drawn one.
  static constexpr COLOR kBlank = 0x1234;
  std::vector<COLOR> pixels_;
  std::vector<COLOR> saved_;
  BITMAP bitmap_{};
};

TEST_F(EditDraw, WindowFrameRowsFocusAndValueColumn) {
  for (S32 x0 : {0, 160}) {
    origin(x0);
    char share[2] = {1, 0};
    std::strcpy(name_, "Dock");
    EDIT_FIELD yn = field(kShare, EDIT_TYPE_YESNO, share, "B", 1);
    yn.left_part_percent = 50;
    open({field(kName, EDIT_TYPE_CHAR, name_, "CCCCCCCCCCC", 11), yn, field(kSave, EDIT_TYPE_SAVE, nullptr, "", 0)});
    const S32 W = 410, H = 457;
    // Centred in what the origin leaves free: 195 for origin 0, and 160 + (640 - 410) / 2 = 275
    // for origin 160.
    const S32 x = x0 + (800 - x0 - W) / 2, y = 10;
    win_.parent.ptAnchor = {x, y};
    // Moves the focus to the middle row, so that the rows on both sides can be checked for the
    // absence of a focus frame.
    fields_[0].highlight = -1;
    fields_[1].highlight = 0;
    draw("edit_window_" + std::to_string(x0) + ".png");
    SCOPED_TRACE(x0);
    // Title bar and body.
    EXPECT_EQ(at(x, y + H - 39), entry(32));
    EXPECT_EQ(at(x + W - 1, y + H), entry(32));
    EXPECT_EQ(at(x + 1, y + H - 20), entry(236));
    EXPECT_EQ(at(x + W - 2, y + H - 20), entry(239));
    EXPECT_EQ(at(x, y), entry(32));
    // One pixel outside the frame must still be blank, which pins the left edge exactly.
    EXPECT_EQ(at(x - 1, y), kBlank);
    EXPECT_EQ(at(x + 5, y + 5), entry(238));
    // Rows 54 px apart from y + H - 93: separators under rows 0 and 1, the focus frames of row 1.
    const S32 row0 = y + H - 93, row1 = row0 - 54, row2 = row1 - 54;
    EXPECT_EQ(at(x + 11, row0), entry(236));
    EXPECT_EQ(at(x + 10, row0), entry(238));
    // The focus is drawn as three nested one-pixel frames, 1 to 3 pixels inside the edge; at 4 the
    // body colour starts.
    for (S32 k = 1; k <= 3; ++k) {
      EXPECT_EQ(at(x + k, row1 + 20), entry(241)) << k;
      EXPECT_EQ(at(x + W - 1 - k, row1 + 20), entry(241)) << k;
    }
    EXPECT_EQ(at(x + 4, row1 + 20), entry(238));
    EXPECT_NE(at(x + 2, row0 + 20), entry(241));
    EXPECT_NE(at(x + 2, row2 + 20), entry(241));
    // The yes/no box at x + W * 50 / 100, 48 px steps from y + H - 39.
    const S32 xv = x + W * 50 / 100;
    const S32 by = y + H - 39 - 48 * 2;
    EXPECT_EQ(at(xv, by), entry(130));
    EXPECT_EQ(at(xv + 1, by + 1), entry(129));
    EXPECT_NE(at(xv - 1, by + 1), entry(129));
  }
}

TEST_F(EditDraw, EditTrackWithoutItsColourRowIsOneRowShorter) {
  char n[4] = "T1", style[2] = {0, 0}, colour[2] = {3, 0}, x1[2] = {0, 0};
  std::vector<EDIT_FIELD> rows = {field(kName, EDIT_TYPE_CHAR, n, "CCC", 3), field(kShare, EDIT_TYPE_YESNO, x1, "B", 1),
                                  field(kStyle, EDIT_TYPE_TRACKSTYLE, style, "T", 1),
                                  field(kColor, EDIT_TYPE_COLOR, colour, "O", 1)};
  open(rows, kEditTrack);
  const S32 x = 195, y = 10;
  draw("edit_track_full.png");
  // The full window has its lower border at y = 10. One row less lifts it by the row height of 54,
  // to y = 64.
  EXPECT_EQ(at(x + 5, y), entry(32));
  EXPECT_EQ(at(x + 5, y + 54), entry(238));
  fields_[3].bInactive = TRUE;
  draw("edit_track_short.png");
  EXPECT_EQ(at(x + 5, y), kBlank);
  EXPECT_EQ(at(x + 5, y + 54), entry(32));
  EXPECT_EQ(at(x + 5, y + 55), entry(238));
  // The same rows under another title keep the whole body.
  open(rows, kEditWaypoint);
  // open() copied the rows with the colour row still visible, so it has to be hidden again for
  // this window.
  fields_[3].bInactive = TRUE;
  draw("edit_waypoint_short.png");
  EXPECT_EQ(at(x + 5, y), entry(32));
}

TEST_F(EditDraw, CharacterEditorOfAnElevenCharacterName) {
  for (S32 x0 : {0, 160}) {
    origin(x0);
    std::strcpy(name_, "WP 0123");
    open({field(kName, EDIT_TYPE_CHAR, name_, "CCCCCCCCCCC", 11)}, kCreateWaypoint);
    // Highlight 3 is character 2 of "WP 0123", the blank, so the cell shows the cursor image
    // without a character over it.
    fields_[0].highlight = 3;
    g::s_bEditMenuChange = FALSE;
    draw("char_editor_" + std::to_string(x0) + ".png");
    EXPECT_TRUE(g::s_bEditMenuChange != FALSE);
    // 32 pixels for each of the eleven cells and 32 for the two margins of 16.
    const S32 D = 384;
    const S32 left = x0 + (800 - x0 - D) / 2;
    const S32 bottom = (480 - 174) / 2;
    // The cursor's cell image on character 2 (cells 32 px from left + 16).
    const S32 cell = left + 16 + 32 * 2;
    // The icon is drawn alone to learn the expected colour, so the test does not repeat the
    // image's content.
    std::vector<COLOR> ref(800 * 480, kBlank);
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(800, 480, &b, reinterpret_cast<const U32*>(ref.data()));
    const POINT ia{cell, bottom + 47};
    G_ICON_vPut(&b, &QV_Druve_Text_Editor_Highlight, &ia);
    const COLOR ink = ref[static_cast<size_t>((479 - (bottom + 47 + 5)) * 800 + cell + 2)];
    EXPECT_EQ(at(cell + 2, bottom + 47 + 5), ink);
    // Its character, the blank at index 2, draws nothing; the 'P' of cell 1 is drawn in entry 35.
    bool white = false;
    for (S32 yy = bottom + 80; yy < bottom + 95; ++yy)
      for (S32 xx = left + 16 + 32; xx < left + 16 + 64; ++xx) white = white || at(xx, yy) == entry(35);
    EXPECT_TRUE(white);
    // The dialog: "Edit Waypoint Name", 384 wide, drawn as the dialog helper draws it.
    const auto [same, inked] = dialog_title_match("Edit Waypoint Name", D, left, bottom);
    // Without a minimum of inked pixels an empty reference would match an empty screen, 0 of 0.
    EXPECT_GT(inked, 500);
    EXPECT_EQ(same, inked);
  }
}

TEST_F(EditDraw, CharacterEditorOfAnUnknownLabelIsTitledUnknown) {
  std::strcpy(name_, "AB");
  open({field(kOdd, EDIT_TYPE_CHAR, name_, "CCC", 3)}, kCreateWaypoint);
  fields_[0].highlight = 1;
  draw("char_editor_unknown.png");
  // The three cells need 32 * 4 = 128 pixels, but the hint at the bottom may be wider; the editor
  // takes the larger of the two widths.
  const S32 D =
      std::max<S32>(32 * 4, static_cast<S32>(G_STRING_u32GetWidth(myriad_pro_bold_size17_font_def_ptr,
                                                                  reinterpret_cast<const BYTE*>("Press"))) +
                                static_cast<S32>(G_STRING_u32GetWidth(myriad_pro_bold_size17_font_def_ptr,
                                                                      reinterpret_cast<const BYTE*>("to save"))) +
                                115);
  const auto [same, inked] = dialog_title_match("Unknown", D, (800 - D) / 2, (480 - 174) / 2);
  EXPECT_GT(inked, 500);
  EXPECT_EQ(same, inked);
}

}  // namespace
}  // namespace edit_window_test
