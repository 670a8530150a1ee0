// The AIS limits editor: the CPA and TCPA texts shown for stored values
// (values the fields cannot hold shown as 99.99 and 99:59 and written only
// when edited), the digit moves in narrow and wide text, the check key
// committing one value, the save prompt, the save and cancel answers, the
// key map, and the drawing of the focused row and of the edited digit.
#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "assets/images.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "ais_dialogs_env.h"
#include "manager_env.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_edit_priv.h"
#include "runtime/l_utils.h"
#include "support/svc_fixture.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "unit/t_info.h"

namespace ais_edit_test {
namespace {

using manager_env::ManagerTest;
using namespace ais_dialogs_env;

// Opens the limits editor on chosen database values and hands keys straight to its own handler, so
// a returned FALSE is the editor's answer and not the dispatcher's. The tests read and write
// s_AisEdit directly; it outlives a test, as do the message boxes and the click signals, so both
// ends of the fixture put them back.
class AisLimits : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    T_MESSAGEBOX_vResetForTests();
    // Takes the clicks that are still pending; they stay set until somebody looks, and the first
    // clicks() of a test would report them.
    clicks();
  }
  void TearDown() override {
    // The dialog is closed and its questions dropped while the base fixture is still up.
    T_NAV_EDIT_vResetState();
    T_MESSAGEBOX_vResetForTests();
    ManagerTest::TearDown();
  }
  // Writes the raw values the editor works from: the CPA as a float, the TCPA in whole seconds, so
  // "05:03" is 303.
  static void stored(float cpa, U32 tcpa) {
    H_DATABASE_bUpdateValueFloat(FOURCC("SCPA"), cpa, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("STCP"), tcpa, P_NORMAL);
  }
  // The values go in before the set-up because the set-up builds the texts from them. The clicks
  // are taken afterwards, so a test hears its own keys only.
  static void open(float cpa, U32 tcpa) {
    stored(cpa, tcpa);
    T_NAV_EDIT_vAisLimitsSetUp();
    clicks();
  }
  // Starts from -1, which no test expects, so a fetch that leaves v alone shows up as a failed
  // comparison.
  static float scpa() {
    float v = -1.0f;
    H_DATABASE_bFetchFloat(FOURCC("SCPA"), &v, nullptr, nullptr);
    return v;
  }
  // A count above 1 stands for the repeats of a held key.
  static BOOLEAN press(U32 bit, CURSOR_POSITION c = CURSOR_UP, U32 count = 1) {
    MSG_KEY_CHANGE m = key(bit, c, count);
    return T_NAV_EDIT_bEditAisCPALimitsHandleKeys(&m);
  }
  static BOOLEAN cursor(CURSOR_POSITION c, U32 count = 1) { return press(KEY_BIT_CURSOR, c, count); }
  // Usable for narrow text only: the string ends at the first zero byte, and wide text begins with
  // one. The wide test compares bytes instead.
  static std::string cpa_text() { return s_AisEdit.sCPA; }
  static std::string tcpa_text() { return s_AisEdit.sTCPA; }
  // Jumps without pressing keys; texts and dirty flags stay as they are. In a value state the
  // position has to be a digit's index in the text: 0, 1, 3 or 4 when narrow, 0, 2, 6 or 8 when
  // wide.
  static void focus(AIS_EDIT_STATE s, S32 position = 0) {
    s_AisEdit.eState = s;
    s_AisEdit.nPosition = position;
  }
};

// A stored pair and the two texts the editor must show for it.
struct TextCase {
  float cpa;
  U32 tcpa;
  const char* cpaText;
  const char* tcpaText;
};

// The clamping touches the text alone. The stored number, the dirty flags, the focus and the title
// are checked for each pair, whether it fits or not.
TEST_F(AisLimits, OpeningShowsTheStoredValuesAsFixedWidthTexts) {
  // NaN compares false with every bound, so a plain "too large" test would let it through; it has
  // to end up as 99.99 like the infinity.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 303 is 5 * 60 + 3, hence "05:03". The largest time that fits is 99 * 60 + 59 = 5999; 6000
  // would need a hundred minutes. 99.994 still rounds down to 99.99, and a negative CPA counts as
  // not fitting.
  const TextCase cases[] = {
      {2.5f, 600, "02.50NM", "10:00"},    {0.5f, 303, "00.50NM", "05:03"},
      {0.0f, 0, "00.00NM", "00:00"},       {9.99f, 59, "09.99NM", "00:59"},
      {99.99f, 5999, "99.99NM", "99:59"},  {99.994f, 5940, "99.99NM", "99:00"},
      // From here the values do not fit: 99.996 rounds to 100.00.
      {99.996f, 6000, "99.99NM", "99:59"}, {100.0f, 6001, "99.99NM", "99:59"},
      {1.0e30f, 0xFFFFFFFFu, "99.99NM", "99:59"}, {-0.5f, 60, "99.99NM", "01:00"},
      {nan, 61, "99.99NM", "01:01"},       {inf, 3600, "99.99NM", "60:00"},
  };
  for (const TextCase& c : cases) {
    open(c.cpa, c.tcpa);
    EXPECT_EQ(cpa_text(), c.cpaText) << c.cpa;
    EXPECT_EQ(tcpa_text(), c.tcpaText) << c.tcpa;
    // The seconds are kept as stored: 6000 stays 6000 behind the text "99:59".
    EXPECT_EQ(s_AisEdit.nTCPA, c.tcpa);
    EXPECT_EQ(s_AisEdit.eState, AIS_EDIT_CPA);
    EXPECT_EQ(s_AisEdit.nPosition, 0);
    // Clear even where the text was clamped. A set flag here would let a save replace a stored
    // 100.0 by 99.99 without any edit.
    EXPECT_FALSE(s_AisEdit.bCPADirty);
    EXPECT_FALSE(s_AisEdit.bTCPADirty);
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_AIS_CPA_LIMIT);
    EXPECT_EQ(s_pNavEditTitle, &CPA_Limits);
  }
}

TEST_F(AisLimits, OpeningClaimsTheKeysAndTheLayer) {
  // Messages posted during the set-up are removed first, so the counts below belong to this
  // opening.
  drain(M_KEYB);
  drain(M_VIEW);
  open(1.0f, 60);
  const std::vector<manager_env::Posted> keys = drain(M_KEYB);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].keys, 0x1FFEFu);
  // The order counts too: the wide mask is posted first, the cursor bit alone second.
  EXPECT_EQ(keys[1].keys, static_cast<U32>(KEY_BIT_CURSOR));
  const std::vector<manager_env::Posted> layers = drain(M_VIEW);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].layer, static_cast<U32>(NAV_EDIT_LAYER));
}

// Walks the focus from the CPA row through both values to Save with the right key alone. Index 2
// is missing from the positions because it holds the '.' or the ':'.
TEST_F(AisLimits, RightVisitsTheDigitsAndLeavesForTheNextRow) {
  open(0.5f, 303);
  ASSERT_EQ(cursor(CURSOR_EAST), TRUE);
  ASSERT_EQ(s_AisEdit.eState, AIS_EDIT_CPA_VALUE);
  std::vector<S32> seen;
  // The limit of ten ends the loop if the key stops moving the focus; the comparison then fails
  // instead of the test hanging.
  while (s_AisEdit.eState == AIS_EDIT_CPA_VALUE && seen.size() < 10) {
    // Noted before the key, so the list begins with the digit on which the value is entered.
    seen.push_back(s_AisEdit.nPosition);
    cursor(CURSOR_EAST);
  }
  EXPECT_EQ(seen, (std::vector<S32>{0, 1, 3, 4}));
  EXPECT_EQ(s_AisEdit.eState, AIS_EDIT_TCPA);
  EXPECT_EQ(s_AisEdit.nPosition, 0);
  // Leaving this way commits nothing and changes nothing.
  EXPECT_EQ(cpa_text(), "00.50NM");
  EXPECT_FALSE(s_AisEdit.bCPADirty);

  // Goes on from the TCPA row where the first walk ended, without reopening.
  cursor(CURSOR_EAST);
  ASSERT_EQ(s_AisEdit.eState, AIS_EDIT_TCPA_VALUE);
  seen.clear();
  while (s_AisEdit.eState == AIS_EDIT_TCPA_VALUE && seen.size() < 10) {
    seen.push_back(s_AisEdit.nPosition);
    cursor(CURSOR_EAST);
  }
  EXPECT_EQ(seen, (std::vector<S32>{0, 1, 3, 4}));
  EXPECT_EQ(s_AisEdit.eState, AIS_EDIT_SAVE);
}

// Here the position is noted after each key: 4 goes to 3, 3 to 1 over the separator, 1 to 0, and
// the fourth press leaves the value with the position still 0. That is why 0 appears twice.
TEST_F(AisLimits, LeftStepsBackToTheFirstDigitThenLeavesTheEditor) {
  open(0.5f, 303);
  focus(AIS_EDIT_CPA_VALUE, 4);
  std::vector<S32> seen;
  while (s_AisEdit.eState == AIS_EDIT_CPA_VALUE && seen.size() < 10) {
    cursor(CURSOR_WEST);
    seen.push_back(s_AisEdit.nPosition);
  }
  EXPECT_EQ(seen, (std::vector<S32>{3, 1, 0, 0}));
  EXPECT_EQ(s_AisEdit.eState, AIS_EDIT_CPA);
  focus(AIS_EDIT_TCPA_VALUE, 0);
  cursor(CURSOR_WEST);
  EXPECT_EQ(s_AisEdit.eState, AIS_EDIT_TCPA);
}

// Each digit turns on its own, without a carry: 9 up gives 0 and leaves the tens digit alone, so
// "09.00NM" becomes "00.00NM" and not "10.00NM".
TEST_F(AisLimits, DigitsWrapAndMarkOnlyTheirOwnValue) {
  open(9.0f, 0);
  focus(AIS_EDIT_CPA_VALUE, 1);  // '9' of "09.00NM"
  cursor(CURSOR_NORTH);
  EXPECT_EQ(cpa_text(), "00.00NM");
  EXPECT_EQ(clicks(), "G");
  cursor(CURSOR_SOUTH);
  EXPECT_EQ(cpa_text(), "09.00NM");
  EXPECT_TRUE(s_AisEdit.bCPADirty);
  // The flags are separate because each decides whether its own value gets written.
  EXPECT_FALSE(s_AisEdit.bTCPADirty);
  focus(AIS_EDIT_TCPA_VALUE, 4);
  cursor(CURSOR_SOUTH);  // '0' down gives '9'
  EXPECT_EQ(tcpa_text(), "00:09");
  EXPECT_TRUE(s_AisEdit.bTCPADirty);
  // Held: the repeats step silently.
  cursor(CURSOR_NORTH, 2);
  cursor(CURSOR_NORTH, 3);
  // Two repeats from '9': the first wraps to '0', the second gives '1'.
  EXPECT_EQ(tcpa_text(), "00:01");
  EXPECT_EQ(clicks(), "G");
}

// Wide text takes two bytes a character, high byte first, so positions are byte offsets and a step
// is two bytes.
TEST_F(AisLimits, WideTextStepsByUnitsAndKnowsFullWidthDigits) {
  // Set before opening, since the editor picks narrow or wide text from the language at that
  // moment.
  H_DATABASE_bUpdateValueU32(FOURCC("SLNG"), LANGUAGE_CHINESE_SIMPLIFIED, P_NORMAL);
  ASSERT_EQ(nCurrentLanguage(), static_cast<U32>(LANGUAGE_CHINESE_SIMPLIFIED));
  open(0.5f, 303);
  // Switched back while the editor is open. nLang keeps the language of the opening, and the texts
  // and steps below stay wide.
  H_DATABASE_bUpdateValueU32(FOURCC("SLNG"), LANGUAGE_ENGLISH, P_NORMAL);
  EXPECT_EQ(s_AisEdit.nLang, static_cast<U32>(LANGUAGE_CHINESE_SIMPLIFIED));
  // Seven characters and a terminator make eight units, 16 bytes; the time has five and a
  // terminator, 12 bytes. Comparing the whole arrays checks the two-byte terminator as well.
  const char wideCpa[16] = {0, '0', 0, '0', 0, '.', 0, '5', 0, '0', 0, 'N', 0, 'M', 0, 0};
  EXPECT_EQ(std::memcmp(s_AisEdit.sCPA, wideCpa, sizeof wideCpa), 0);
  const char wideTcpa[12] = {0, '0', 0, '5', 0, ':', 0, '0', 0, '3', 0, 0};
  EXPECT_EQ(std::memcmp(s_AisEdit.sTCPA, wideTcpa, sizeof wideTcpa), 0);
  cursor(CURSOR_EAST);
  std::vector<S32> seen;
  while (s_AisEdit.eState == AIS_EDIT_CPA_VALUE && seen.size() < 10) {
    seen.push_back(s_AisEdit.nPosition);
    cursor(CURSOR_EAST);
  }
  // The narrow positions 0, 1, 3, 4 doubled; offset 4 is the point and is stepped over.
  EXPECT_EQ(seen, (std::vector<S32>{0, 2, 6, 8}));
  // A full-width digit steps within the full-width digits.
  focus(AIS_EDIT_CPA_VALUE, 6);
  // FF 19 is U+FF19, the full-width nine, put in place of the first decimal. Up must wrap it to FF
  // 10, the full-width zero: the high byte stays and only the low byte turns.
  s_AisEdit.sCPA[6] = static_cast<char>(0xFF);
  s_AisEdit.sCPA[7] = 0x19;
  cursor(CURSOR_NORTH);
  EXPECT_EQ(static_cast<U8>(s_AisEdit.sCPA[6]), 0xFF);
  EXPECT_EQ(static_cast<U8>(s_AisEdit.sCPA[7]), 0x10);
  cursor(CURSOR_SOUTH);
  EXPECT_EQ(static_cast<U8>(s_AisEdit.sCPA[7]), 0x19);
  // The check key reads it as its digit: 00.90 NM.
  press(KEY_BIT_INFO);
  EXPECT_FLOAT_EQ(scpa(), 0.9f);
}

// A stored value too large for its field survives as long as that field is not edited, even when
// the other one is committed.
TEST_F(AisLimits, CheckKeyCommitsOnlyTheChangedValue) {
  // 123 NM and 7000 s do not fit their fields: a commit of the unchanged
  // field would write 99.99 or 5999.
  open(123.0f, 7000);
  EXPECT_EQ(cpa_text(), "99.99NM");
  EXPECT_EQ(tcpa_text(), "99:59");
  focus(AIS_EDIT_TCPA_VALUE, 0);
  cursor(CURSOR_SOUTH);  // '9' down: "89:59"
  clicks();
  ASSERT_EQ(press(KEY_BIT_INFO), TRUE);
  // "89:59" is 5399 seconds. The number comes from the text, so the stored 7000 is replaced and
  // not lowered by ten minutes.
  EXPECT_EQ(u32("STCP"), 89u * 60 + 59);
  EXPECT_FLOAT_EQ(scpa(), 123.0f);
  // A commit moves on to the next row: from the TCPA to Save, and from the CPA to the TCPA further
  // down.
  EXPECT_EQ(s_AisEdit.eState, AIS_EDIT_SAVE);
  EXPECT_EQ(clicks(), "G");
  EXPECT_TRUE(s_AisEdit.bTCPADirty);  // stays set after the commit

  // Opening again clears the TCPA flag left set above, so the second half begins with nothing
  // changed.
  open(123.0f, 7000);
  focus(AIS_EDIT_CPA_VALUE, 4);
  cursor(CURSOR_SOUTH);  // "99.98NM"
  press(KEY_BIT_INFO);
  EXPECT_FLOAT_EQ(scpa(), 99.98f);
  EXPECT_EQ(u32("STCP"), 7000u);
  EXPECT_EQ(s_AisEdit.eState, AIS_EDIT_TCPA);
}

// The check key commits from inside a value only. On a row it is still taken, with TRUE and no
// click, so the dispatcher does not refuse it with a bad click.
TEST_F(AisLimits, CheckKeyOnARowDoesNothing) {
  open(1.0f, 60);
  for (AIS_EDIT_STATE s : {AIS_EDIT_CPA, AIS_EDIT_TCPA, AIS_EDIT_SAVE}) {
    focus(s);
    // Set by hand so that the key is ignored because of the focus, not because nothing has
    // changed.
    s_AisEdit.bCPADirty = TRUE;
    EXPECT_EQ(press(KEY_BIT_INFO), TRUE);
    EXPECT_EQ(s_AisEdit.eState, s);
    EXPECT_EQ(clicks(), "");
  }
  EXPECT_FLOAT_EQ(scpa(), 1.0f);
}

// One key pressed from one focus, with the focus and the click that must follow; an empty click
// means silence.
struct KeyCase {
  AIS_EDIT_STATE from;
  U32 key;
  CURSOR_POSITION dir;
  AIS_EDIT_STATE to;
  const char* click;
};

TEST_F(AisLimits, RowKeysMoveTheFocus) {
  // The ends differ: up or left on the first row stays put with a good click, down on Save stays
  // with a bad one. A diagonal is taken without a sound.
  const KeyCase cases[] = {
      {AIS_EDIT_CPA, KEY_BIT_CURSOR, CURSOR_NORTH, AIS_EDIT_CPA, "G"},
      {AIS_EDIT_CPA, KEY_BIT_CURSOR, CURSOR_EAST, AIS_EDIT_CPA_VALUE, "G"},
      {AIS_EDIT_CPA, KEY_BIT_CURSOR, CURSOR_SOUTH, AIS_EDIT_TCPA, "G"},
      {AIS_EDIT_CPA, KEY_BIT_CURSOR, CURSOR_WEST, AIS_EDIT_CPA, "G"},
      {AIS_EDIT_CPA, KEY_BIT_CURSOR, CURSOR_NORTH_EAST, AIS_EDIT_CPA, ""},
      {AIS_EDIT_TCPA, KEY_BIT_CURSOR, CURSOR_NORTH, AIS_EDIT_CPA, "G"},
      {AIS_EDIT_TCPA, KEY_BIT_CURSOR, CURSOR_WEST, AIS_EDIT_CPA, "G"},
      {AIS_EDIT_TCPA, KEY_BIT_CURSOR, CURSOR_EAST, AIS_EDIT_TCPA_VALUE, "G"},
      {AIS_EDIT_TCPA, KEY_BIT_CURSOR, CURSOR_SOUTH, AIS_EDIT_SAVE, "G"},
      {AIS_EDIT_SAVE, KEY_BIT_CURSOR, CURSOR_NORTH, AIS_EDIT_TCPA, "G"},
      {AIS_EDIT_SAVE, KEY_BIT_CURSOR, CURSOR_WEST, AIS_EDIT_TCPA, "G"},
      {AIS_EDIT_SAVE, KEY_BIT_CURSOR, CURSOR_SOUTH, AIS_EDIT_SAVE, "B"},
      {AIS_EDIT_CPA_VALUE, KEY_BIT_EXIT, CURSOR_UP, AIS_EDIT_CPA, "G"},
      {AIS_EDIT_TCPA_VALUE, KEY_BIT_EXIT, CURSOR_UP, AIS_EDIT_TCPA, "G"},
  };
  for (const KeyCase& c : cases) {
    open(1.0f, 60);
    // A value is entered at position 3 and not 0, so that the reset of the position on leaving can
    // be seen.
    focus(c.from, c.from == AIS_EDIT_CPA_VALUE || c.from == AIS_EDIT_TCPA_VALUE ? 3 : 0);
    EXPECT_EQ(press(c.key, c.dir), TRUE) << c.from << " " << c.dir;
    EXPECT_EQ(s_AisEdit.eState, c.to) << c.from << " " << c.dir;
    if (c.to != c.from) {
      EXPECT_EQ(s_AisEdit.nPosition, 0) << c.from << " " << c.dir;
    }
    EXPECT_EQ(clicks(), c.click) << c.from << " " << c.dir;
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_AIS_CPA_LIMIT);
    EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  }
}

// FALSE hands the key back. The dispatcher then decides: it refuses GOTO with a bad click and
// TRUE, but passes MENU on to its own caller with FALSE, leaving the dialog open.
TEST_F(AisLimits, OtherKeysAreLeftToTheDispatcher) {
  open(1.0f, 60);
  for (U32 bit : {KEY_BIT_MENU, KEY_BIT_VIEW, KEY_BIT_POWER, KEY_BIT_ZOOM_IN, KEY_BIT_ZOOM_OUT, KEY_BIT_MARK,
                  KEY_BIT_GOTO}) {
    EXPECT_EQ(press(bit), FALSE) << bit;
  }
  EXPECT_EQ(clicks(), "");
  // Through the dispatcher: INFO on a row is the editor's (no click), GOTO
  // a refused key.
  MSG_KEY_CHANGE info = key(KEY_BIT_INFO);
  EXPECT_EQ(T_NAV_EDIT_bHandleKeys(&info), TRUE);
  EXPECT_EQ(clicks(), "");
  MSG_KEY_CHANGE go = key(KEY_BIT_GOTO);
  EXPECT_EQ(T_NAV_EDIT_bHandleKeys(&go), TRUE);
  EXPECT_EQ(clicks(), "B");
  MSG_KEY_CHANGE menu = key(KEY_BIT_MENU);
  EXPECT_EQ(T_NAV_EDIT_bHandleKeys(&menu), FALSE);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_AIS_CPA_LIMIT);
}

// The text of the question at the head of the queue. The buffer starts zeroed, so it reads as
// empty if nothing is copied.
std::string head_statement() {
  char s[128] = {};
  T_MESSAGEBOX_vCopyHeadStatement(s, sizeof s);
  return s;
}

TEST_F(AisLimits, ExitOnAnUnchangedRowCloses) {
  for (AIS_EDIT_STATE s : {AIS_EDIT_CPA, AIS_EDIT_TCPA, AIS_EDIT_SAVE}) {
    // Opened in each round because the exit key closes the editor.
    open(1.0f, 60);
    focus(s);
    EXPECT_EQ(press(KEY_BIT_EXIT), TRUE);
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
    EXPECT_EQ(clicks(), "G");
    EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  }
}

TEST_F(AisLimits, ExitOnAChangedRowAndRightOnSaveAsk) {
  open(1.0f, 60);
  focus(AIS_EDIT_SAVE);
  // Right on Save asks even without a change.
  EXPECT_EQ(cursor(CURSOR_EAST), TRUE);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  EXPECT_EQ(head_statement(), "Save Changes?");
  EXPECT_EQ(clicks(), "G");
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_AIS_CPA_LIMIT);
  // Drops the question so that the next round counts from none; otherwise the expected 1 would be
  // 2.
  T_MESSAGEBOX_vResetForTests();
  for (AIS_EDIT_STATE s : {AIS_EDIT_CPA, AIS_EDIT_TCPA, AIS_EDIT_SAVE}) {
    // Round 0 marks the CPA, round 1 the TCPA. With the three rows that makes six cases: a change
    // in either value asks, whichever row has the focus.
    for (int which = 0; which < 2; ++which) {
      open(1.0f, 60);
      focus(s);
      (which == 0 ? s_AisEdit.bCPADirty : s_AisEdit.bTCPADirty) = TRUE;
      EXPECT_EQ(press(KEY_BIT_EXIT), TRUE);
      EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
      EXPECT_EQ(head_statement(), "Save Changes?");
      EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_AIS_CPA_LIMIT);  // open under the question
      EXPECT_EQ(clicks(), "G");
      T_MESSAGEBOX_vResetForTests();
    }
  }
}

// Calls the save answer directly, without going through the message box. It writes by the dirty
// flags and not by the focus, so digits that were turned but not committed with the check key are
// saved too.
TEST_F(AisLimits, SaveWritesTheChangedValuesAndCloses) {
  open(123.0f, 7000);
  focus(AIS_EDIT_CPA_VALUE, 0);
  cursor(CURSOR_SOUTH);  // "89.99NM"
  clicks();
  T_NAV_vAisLimitsSave();
  // The edit began from the clamped "99.99NM", so the stored 123 becomes 89.99, while the unedited
  // 7000 stays.
  EXPECT_FLOAT_EQ(scpa(), 89.99f);
  EXPECT_EQ(u32("STCP"), 7000u);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(clicks(), "G");

  open(1.0f, 60);
  focus(AIS_EDIT_TCPA_VALUE, 1);
  cursor(CURSOR_NORTH);  // "02:00"
  // Both values are now changed and the focus is on the CPA; the save must write the TCPA as well,
  // "02:00" being 120 seconds.
  focus(AIS_EDIT_CPA_VALUE, 0);
  cursor(CURSOR_NORTH);  // "11.00NM"
  T_NAV_vAisLimitsSave();
  EXPECT_FLOAT_EQ(scpa(), 11.0f);
  EXPECT_EQ(u32("STCP"), 120u);
}

TEST_F(AisLimits, CancelWritesNothing) {
  open(1.0f, 60);
  focus(AIS_EDIT_CPA_VALUE, 0);
  cursor(CURSOR_NORTH);
  focus(AIS_EDIT_TCPA_VALUE, 0);
  cursor(CURSOR_NORTH);
  clicks();
  T_NAV_vAisLimitsCancel();
  EXPECT_FLOAT_EQ(scpa(), 1.0f);
  EXPECT_EQ(u32("STCP"), 60u);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(clicks(), "G");
}

// The answers arrive later than the question and may find another dialog open. They close the
// limits editor only, so the state has to be checked before closing.
TEST_F(AisLimits, AnswersLeaveAnotherDialogOpen) {
  open(1.0f, 60);
  // Another dialog replaced the editor while the question was up.
  T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_TRACK, &CPA_Limits, T_NAV_EDIT_vRender);
  T_NAV_vAisLimitsCancel();
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_TRACK);
  T_NAV_vAisLimitsSave();
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_TRACK);
}

// Adds fonts and a palette in which each entry has its own colour, so a pixel tells which entry
// drew it.
class AisLimitsDrawing : public AisLimits {
 protected:
  void SetUp() override {
    AisLimits::SetUp();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    // The expected columns are worked out for an origin of 0; any other would shift the panel.
    ASSERT_EQ(T_INFO_u32XOrigin(), 0u);
    palette_ = std::make_unique<ais_dialogs_env::NamedPalette>();
  }
  void TearDown() override {
    // The real palette returns before the base fixture goes. If the set-up stopped early the
    // pointer is null and the reset does nothing.
    palette_.reset();
    AisLimits::TearDown();
  }
  // The dialog drawn on a fresh page.
  std::vector<COLOR> draw() {
    // 0x1234 is none of the named colours, which all have the top bit set, so a pixel nobody drew
    // can be told apart.
    std::vector<COLOR> px(static_cast<size_t>(kW * kH), 0x1234);
    BITMAP b{};
    // The bitmap draws into px itself, so px has to outlive b.
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(px.data()));
    T_NAV_EDIT_vRender(&b, nullptr);
    return px;
  }
  std::unique_ptr<ais_dialogs_env::NamedPalette> palette_;
};

// The rows are 54 lines apart, with lines at 185, 131 and 77 counted from the bottom. Entry 241
// marks the frame of the focused row, entry 236 a plain separator.
TEST_F(AisLimitsDrawing, PanelAndFocusedRow) {
  open(0.0f, 0);
  constexpr S32 x0 = 195;  // (390 - 0) / 2
  const std::vector<COLOR> cpa = draw();
  EXPECT_EQ(at(cpa, x0, 250), entry(32));        // header outline
  EXPECT_EQ(at(cpa, x0 + 1, 250), entry(236));   // its bevel
  EXPECT_EQ(at(cpa, x0 + 5, 245), entry(239));   // its face
  EXPECT_EQ(at(cpa, x0, 100), entry(32));        // body outline
  EXPECT_EQ(at(cpa, x0 + 5, 150), entry(238));   // body
  EXPECT_EQ(at(cpa, x0 + 300, 185), entry(241));  // the CPA row framed
  EXPECT_EQ(at(cpa, x0 + 300, 131), entry(236));  // the TCPA separator
  EXPECT_EQ(at(cpa, x0 - 1, 150), 0x1234);        // nothing left of the panel
  focus(AIS_EDIT_TCPA);
  const std::vector<COLOR> tcpa = draw();
  EXPECT_EQ(at(tcpa, x0 + 300, 185), entry(236));
  EXPECT_EQ(at(tcpa, x0 + 300, 131), entry(241));
  // The frame's upper edge, one line under the CPA row's own line at 185, which is a separator
  // again.
  EXPECT_EQ(at(tcpa, x0 + 300, 184), entry(241));
  focus(AIS_EDIT_SAVE);
  const std::vector<COLOR> save = draw();
  EXPECT_EQ(at(save, x0 + 300, 131), entry(236));
  EXPECT_EQ(at(save, x0 + 300, 77), entry(241));
  EXPECT_EQ(at(save, x0 + 300, 130), entry(241));
}

// The same '0' stands in the first two cells, so any difference between the pages comes from the
// highlight and not from the glyph.
TEST_F(AisLimitsDrawing, EditorHighlightsTheEditedDigit) {
  open(0.0f, 0);  // "00.00NM": the first two cells hold the same digit
  focus(AIS_EDIT_CPA_VALUE, 0);
  const std::vector<COLOR> first = draw();
  focus(AIS_EDIT_CPA_VALUE, 1);
  const std::vector<COLOR> second = draw();
  // Seven cells of 32 centred in the 350-pixel editor centred in 800.
  constexpr S32 cells = 225 + (350 - 7 * 32) / 2;
  // 153 + 47 = 200. The cells begin at 225 + 63 = 288, where 225 is (800 - 350) / 2.
  constexpr S32 bottom = (480 - 174) / 2 + 47;
  const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(&QV_Druve_Text_Editor_Highlight));
  // The highlight moves by exactly one cell: the first cell of one page equals the second cell of
  // the other.
  EXPECT_EQ(region(first, cells, bottom, 32, ih), region(second, cells + 32, bottom, 32, ih));
  EXPECT_NE(region(first, cells, bottom, 32, ih), region(second, cells, bottom, 32, ih));
  // The third cell, the point, is not edited in either page and must not change.
  EXPECT_EQ(region(first, cells + 64, bottom, 32, ih), region(second, cells + 64, bottom, 32, ih));
}

}  // namespace
}  // namespace ais_edit_test
