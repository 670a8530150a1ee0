// The track editor and the two track appearance dialogs: what they read at
// opening, their value steps through the real key map, the saves (what is
// written and what is left), the cancel, the panels and the style sample
// that the vendor kit draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ais_dialogs_env.h"
#include "assets/images.h"
#include "graphics/g_buffers.h"
#include "graphics/g_truetype.h"
#include "nav_edit_env.h"
#include "navdata/t_nav_twr.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_edit_text.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/lsvc_gen.h"
#include "support/language_env.h"
#include "text/phrases.h"
#include "unit/t_info.h"
#include "vendorkit/gr_pen_record.h"
#include "vendorkit/vendor_kit.h"

namespace track_edit_test {
namespace {

using ais_dialogs_env::at;
using ais_dialogs_env::entry;
using ais_dialogs_env::kH;
using ais_dialogs_env::kW;
using nav_edit_env::NavEditTest;
using nav_edit_env::Pressed;

// The order matters: readable_items() reports in this order, so the expected lists of the save
// tests follow it, as in SNDS, SNRC, SNDC.
constexpr const char* kItems[] = {"SCTV", "SNCP", "SNCC", "SNDV", "SNDS", "SNRC", "SNDC"};

// Reads exactly four characters with no length check, so an id must be at least that long.
FOURCHARID item(const char* id) { return MAKE_FOURCHARID(id[0], id[1], id[2], id[3]); }

// The fetched value is dropped; success alone counts. The test that saves a hidden current track
// relies on this U32 fetch also succeeding for SCTV, which is stored as a boolean.
bool readable(const char* id) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(item(id), &v, nullptr, nullptr) != FALSE;
}
// The fetch result is ignored. Starting from 0xDEAD keeps an item that the fetch leaves unread
// from passing as a stored 0.
U32 item_u32(const char* id) {
  U32 v = 0xDEADu;
  H_DATABASE_bFetchU32(item(id), &v, nullptr, nullptr);
  return v;
}
void set_u32(const char* id, U32 v) { H_DATABASE_bUpdateValueU32(item(id), v, 2); }
// Used at setup for a known start, and again in the middle of save tests: once the items are gone,
// whatever is readable afterwards was written by the save.
void forget_items() {
  for (const char* id : kItems) H_DATABASE_vDeleteEntry(item(id));
}
std::vector<std::string> readable_items() {
  std::vector<std::string> r;
  for (const char* id : kItems) {
    if (readable(id)) r.emplace_back(id);
  }
  return r;
}

// The callbacks in open_editor() capture nothing, so the slots they are given are collected here.
// SetUp() empties both lists, which lets a test compare the whole list and so notice a second call
// as well.
std::vector<U32> g_saved;
std::vector<U32> g_cancelled;

// The dialogs with their operations and drawing as the unit wires them.
class TrackEdit : public NavEditTest {
 protected:
  // The base fixture comes first, then two entries of its chart table are pointed at the track
  // editor's functions. The items are deleted so that a test which sets none opens the dialogs on
  // their start values.
  void SetUp() override {
    NavEditTest::SetUp();
    chart_.table.editorOperation = T_NAV_EDIT_bTrackOperation;
    chart_.table.editorRender = T_NAV_EDIT_vTrackRender;
    forget_items();
    g_saved.clear();
    g_cancelled.clear();
  }
  // Some tests end in Korean or German and leave it to this function to go back to English, so
  // that the next test stores and edits names in the one-byte form.
  void TearDown() override {
    forget_items();
    language_env::set_language(LANGUAGE_ENGLISH);
    NavEditTest::TearDown();
  }

 public:
  static U32 saved_track(const char* name) { return stored_track(name); }
  // The buffer is zeroed and two bytes longer than the name field, so the result still ends in a
  // zero when the copied name fills all NAV_TRACK_NAME_BYTES.
  static std::string stored_name(U32 slot) {
    char name[NAV_TRACK_NAME_BYTES + 2] = {};
    T_NAV_vCopyTrackInfo(slot, name, NAV_TRACK_NAME_BYTES, nullptr, nullptr);
    return name;
  }
  // Opens the editor on a stored slot with callbacks that record the slot they get. The queues are
  // drained and the signals cleared at the end, so a later clicks() shows what the test's own
  // steps caused and nothing from the opening.
  static void open_editor(U32 slot) {
    T_NAV_EDIT_vEditTrackSetup(
        slot, [](U32 i) { g_saved.push_back(i); }, [](U32 i) { g_cancelled.push_back(i); }, &Current_Track);
    drain(M_KEYB);
    drain(M_VIEW);
    clear_signals();
  }
  static void open_current() {
    T_NAV_EDIT_vCurrentTrackAppearanceSetup();
    drain(M_KEYB);
    drain(M_VIEW);
    clear_signals();
  }
  static void open_defaults() {
    T_NAV_EDIT_vTrackDefaultsSetup();
    drain(M_KEYB);
    drain(M_VIEW);
    clear_signals();
  }
  // In the expectations "G" is one good click and "B" one refusal. Comparing the whole string also
  // catches a missing or doubled click.
  static std::string clicks() { return ais_dialogs_env::clicks(); }
};

// ---- Opening ----

TEST_F(TrackEdit, AppearanceDialogsReadTheirItems) {
  // SCTV is the one item here written as a boolean; the others are U32 values.
  H_DATABASE_bUpdateValueBoolean(FOURCC("SCTV"), FALSE, 2);
  set_u32("SNCP", 1);
  set_u32("SNCC", 4);
  open_current();
  EXPECT_EQ(state(), NAV_EDIT_CURRENT_TRACK_APPEARANCE);
  EXPECT_EQ(s_pNavEditTitle, &Current_Track);
  EXPECT_EQ(s_TrkEdit.eState, TRK_EDIT_VISIBILITY);
  EXPECT_EQ(s_TrkEdit.bVisible, FALSE);
  EXPECT_EQ(s_TrkEdit.u32Style, 1u);
  EXPECT_EQ(s_TrkEdit.u32ActualColor, 4u);
  // The two appearance dialogs save to fixed items and not to a track slot, so they carry no
  // callbacks.
  EXPECT_EQ(s_TrkEdit.pSave, nullptr);
  EXPECT_EQ(s_TrkEdit.pCancel, nullptr);

  set_u32("SNDV", 0);
  set_u32("SNDS", 2);
  // 16 is the Random setting, one past the last colour. The dialog keeps it apart from the colour
  // in use: the setting stays 16 while the actual colour is the 7 read from SNDC.
  set_u32("SNRC", 16);
  set_u32("SNDC", 7);
  open_defaults();
  EXPECT_EQ(state(), NAV_EDIT_TRACK_DEFAULT);
  EXPECT_EQ(s_pNavEditTitle, &Default_Track);
  EXPECT_EQ(s_TrkEdit.eState, TRK_EDIT_VISIBILITY);
  EXPECT_EQ(s_TrkEdit.bVisible, FALSE);
  EXPECT_EQ(s_TrkEdit.u32Style, 2u);
  EXPECT_EQ(s_TrkEdit.u32ColorSetting, 16u);
  EXPECT_EQ(s_TrkEdit.bUseRandomColor, TRUE);
  EXPECT_EQ(s_TrkEdit.u32ActualColor, 7u);
  // Any value but 0 is visible.
  set_u32("SNDV", 1);
  // A new opening is needed, since the dialog works on the copy it read before.
  open_defaults();
  EXPECT_EQ(s_TrkEdit.bVisible, TRUE);
}

// An item that cannot be read takes its start value; a style beyond 3 or a
// colour beyond 15 shows as 0.
TEST_F(TrackEdit, UnreadableOrOutOfRangeItemsShowTheirStartOrFirstValue) {
  // SetUp() deleted the items, so these are the start values. They differ by dialog: the current
  // track starts with style 3 and colour 9, the defaults with style 0 and colour 0.
  open_current();
  EXPECT_EQ(s_TrkEdit.bVisible, TRUE);
  EXPECT_EQ(s_TrkEdit.u32Style, 3u);
  EXPECT_EQ(s_TrkEdit.u32ActualColor, 9u);
  open_defaults();
  EXPECT_EQ(s_TrkEdit.bVisible, TRUE);
  EXPECT_EQ(s_TrkEdit.u32Style, 0u);
  EXPECT_EQ(s_TrkEdit.u32ColorSetting, 0u);
  EXPECT_EQ(s_TrkEdit.bUseRandomColor, FALSE);
  EXPECT_EQ(s_TrkEdit.u32ActualColor, 0u);
  // Nothing is written by opening.
  EXPECT_TRUE(readable_items().empty());

  // 4 and 16 are the first values out of range, 3 and 15 below the last ones in range. For the
  // current track 16 does not mean Random, so it falls back to 0 like other values beyond 15.
  set_u32("SNCP", 4);
  set_u32("SNCC", 16);
  open_current();
  EXPECT_EQ(s_TrkEdit.u32Style, 0u);
  EXPECT_EQ(s_TrkEdit.u32ActualColor, 0u);
  set_u32("SNCP", 3);
  set_u32("SNCC", 15);
  open_current();
  EXPECT_EQ(s_TrkEdit.u32Style, 3u);
  EXPECT_EQ(s_TrkEdit.u32ActualColor, 15u);
  // The defaults accept one value more than the current track: 16 is Random, so 17 is the first to
  // fall back to 0.
  set_u32("SNRC", 17);
  open_defaults();
  EXPECT_EQ(s_TrkEdit.u32ColorSetting, 0u);
  EXPECT_EQ(s_TrkEdit.bUseRandomColor, FALSE);
}

TEST_F(TrackEdit, EditorReadsTheStoredTrackAndKeepsAMissingStyleUnwritten) {
  const U32 slot = saved_track("SHORE");
  // A track whose style and colour items are gone.
  H_DATABASE_vDeleteEntry(T_NAV_idTrackStyleItem(slot));
  // With the item gone the getter returns the MISSING marker, which is a different answer from a
  // stored 0.
  H_DATABASE_vDeleteEntry(T_NAV_idTrackColorItem(slot));
  ASSERT_EQ(T_NAV_nGetTrackStyle(slot), NAV_TRACK_STYLE_MISSING);
  ASSERT_EQ(T_NAV_nGetTrackColor(slot), NAV_TRACK_COLOR_MISSING);
  T_NAV_vSetTrackVisibility(slot, FALSE);
  open_editor(slot);
  EXPECT_EQ(state(), NAV_EDIT_TRACK);
  EXPECT_EQ(s_TrkEdit.eState, TRK_EDIT_NAME);
  EXPECT_EQ(s_TrkEdit.nIndex, slot);
  EXPECT_STREQ(s_TrkEdit.sName, "SHORE");
  EXPECT_EQ(s_TrkEdit.u16Count, 3u);
  EXPECT_EQ(s_TrkEdit.u32DateTime, nav_tables::kNow);
  EXPECT_EQ(s_TrkEdit.bVisible, FALSE);
  // The dialog has to show something, so a missing style or colour appears as 0. That 0 must stay
  // in the dialog.
  EXPECT_EQ(s_TrkEdit.u32Style, 0u);
  EXPECT_EQ(s_TrkEdit.u32ActualColor, 0u);
  // Saved unchanged: the store keeps "no setting".
  T_NAV_vETSave();
  // If the save wrote every value shown, the getters would now give 0. The markers survive because
  // neither value was changed in the dialog.
  EXPECT_EQ(T_NAV_nGetTrackStyle(slot), NAV_TRACK_STYLE_MISSING);
  EXPECT_EQ(T_NAV_nGetTrackColor(slot), NAV_TRACK_COLOR_MISSING);
  EXPECT_EQ(T_NAV_bGetTrackVisibility(slot), FALSE);
}

// ---- Value steps ----

struct StepCase {
  // One step called directly, with the dialog's values before it, the values expected after it,
  // and whether it is refused at a bound.
  void (*op)();
  BOOLEAN visible;
  U32 style;
  U32 colour;
  U32 setting;
  BOOLEAN random;
  // After the step.
  BOOLEAN visibleAfter;
  U32 styleAfter;
  U32 colourAfter;
  U32 settingAfter;
  BOOLEAN randomAfter;
  bool refused;
};

// Up lowers a value and Down raises it: style runs 0 to 3, colour 0 to 15, the default colour
// setting 0 to 16. In the defaults the actual colour follows the setting and not its own old
// value: colour 9 with setting 1 steps up to setting 0 and colour 0. Leaving 16 upward gives 15
// and clears the random flag. The step from 15 to 16 is missing here because it picks a colour by
// chance; the next test covers it.
TEST_F(TrackEdit, ValueStepsAndTheirBounds) {
  const StepCase cases[] = {
      {T_NAV_vETVisibilityUp, TRUE, 1, 1, 1, FALSE, FALSE, 1, 1, 1, FALSE, false},
      {T_NAV_vETVisibilityUp, FALSE, 1, 1, 1, FALSE, FALSE, 1, 1, 1, FALSE, true},
      {T_NAV_vETVisibilityDown, FALSE, 1, 1, 1, FALSE, TRUE, 1, 1, 1, FALSE, false},
      {T_NAV_vETVisibilityDown, TRUE, 1, 1, 1, FALSE, TRUE, 1, 1, 1, FALSE, true},
      {T_NAV_vEDTVisibilityUp, TRUE, 1, 1, 1, FALSE, FALSE, 1, 1, 1, FALSE, false},
      {T_NAV_vEDTVisibilityUp, FALSE, 1, 1, 1, FALSE, FALSE, 1, 1, 1, FALSE, true},
      {T_NAV_vEDTVisibilityDown, FALSE, 1, 1, 1, FALSE, TRUE, 1, 1, 1, FALSE, false},
      {T_NAV_vEDTVisibilityDown, TRUE, 1, 1, 1, FALSE, TRUE, 1, 1, 1, FALSE, true},
      {T_NAV_vETStyleUp, TRUE, 1, 1, 1, FALSE, TRUE, 0, 1, 1, FALSE, false},
      {T_NAV_vETStyleUp, TRUE, 0, 1, 1, FALSE, TRUE, 0, 1, 1, FALSE, true},
      {T_NAV_vETStyleDown, TRUE, 2, 1, 1, FALSE, TRUE, 3, 1, 1, FALSE, false},
      {T_NAV_vETStyleDown, TRUE, 3, 1, 1, FALSE, TRUE, 3, 1, 1, FALSE, true},
      {T_NAV_vETColorUp, TRUE, 1, 1, 1, TRUE, TRUE, 1, 0, 1, FALSE, false},
      {T_NAV_vETColorUp, TRUE, 1, 0, 1, FALSE, TRUE, 1, 0, 1, FALSE, true},
      {T_NAV_vETColorDown, TRUE, 1, 14, 1, FALSE, TRUE, 1, 15, 1, FALSE, false},
      {T_NAV_vETColorDown, TRUE, 1, 15, 1, FALSE, TRUE, 1, 15, 1, FALSE, true},
      {T_NAV_vEDTColorUp, TRUE, 1, 9, 1, FALSE, TRUE, 1, 0, 0, FALSE, false},
      {T_NAV_vEDTColorUp, TRUE, 1, 3, 16, TRUE, TRUE, 1, 15, 15, FALSE, false},
      {T_NAV_vEDTColorUp, TRUE, 1, 0, 0, FALSE, TRUE, 1, 0, 0, FALSE, true},
      {T_NAV_vEDTColorDown, TRUE, 1, 0, 0, FALSE, TRUE, 1, 1, 1, FALSE, false},
      {T_NAV_vEDTColorDown, TRUE, 1, 14, 14, FALSE, TRUE, 1, 15, 15, FALSE, false},
      {T_NAV_vEDTColorDown, TRUE, 1, 3, 16, TRUE, TRUE, 1, 3, 16, TRUE, true},
  };
  for (const StepCase& c : cases) {
    const std::string where = "case " + std::to_string(&c - cases);
    // A fresh struct for each case clears the dirty flags; otherwise the count of flags below
    // would include those of earlier cases.
    s_TrkEdit = NAV_EDIT_TRK_EDIT{};
    s_TrkEdit.bVisible = c.visible;
    s_TrkEdit.u32Style = c.style;
    s_TrkEdit.u32ActualColor = c.colour;
    s_TrkEdit.u32ColorSetting = c.setting;
    s_TrkEdit.bUseRandomColor = c.random;
    clear_signals();
    c.op();
    EXPECT_EQ(clicks(), c.refused ? "B" : "G") << where;
    EXPECT_EQ(s_TrkEdit.bVisible, c.visibleAfter) << where;
    EXPECT_EQ(s_TrkEdit.u32Style, c.styleAfter) << where;
    EXPECT_EQ(s_TrkEdit.u32ActualColor, c.colourAfter) << where;
    EXPECT_EQ(s_TrkEdit.u32ColorSetting, c.settingAfter) << where;
    EXPECT_EQ(s_TrkEdit.bUseRandomColor, c.randomAfter) << where;
    // A taken step marks the dialog and only its own value changed.
    EXPECT_EQ(s_TrkEdit.bDirty, c.refused ? FALSE : TRUE) << where;
    // The sum shows that exactly one of the three flags is set by a taken step and none by a
    // refused one. The saves depend on this to leave unchanged items alone.
    const int flags = s_TrkEdit.bVisibleDirty + s_TrkEdit.bStyleDirty + s_TrkEdit.bColorDirty;
    EXPECT_EQ(flags, c.refused ? 0 : 1) << where;
  }
}

// White, then Random with a colour below White; a further step on is refused;
// a step back gives White again.
TEST_F(TrackEdit, DefaultColourReachesRandomAndComesBack) {
  // The setting starts at 15, the last fixed colour, so a single step reaches Random.
  set_u32("SNDS", 1);
  set_u32("SNRC", 15);
  set_u32("SNDC", 15);
  // The colour is drawn by chance, so one seed could miss a draw of 15 by luck. Forty seeds make a
  // wrong upper bound likely to show.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::srand(seed);
    open_defaults();
    s_TrkEdit.eState = TRK_EDIT_COLOR;
    // On the colour row left gives the next value, so this goes from 15 to 16.
    EXPECT_TRUE(good(left())) << seed;
    EXPECT_EQ(s_TrkEdit.u32ColorSetting, 16u);
    EXPECT_EQ(s_TrkEdit.bUseRandomColor, TRUE);
    EXPECT_LE(s_TrkEdit.u32ActualColor, 14u) << seed;
    const U32 picked = s_TrkEdit.u32ActualColor;
    // Refused: the step's bad click beside the key map's good one.
    const Pressed again = left();
    EXPECT_TRUE(again.bad);
    EXPECT_EQ(s_TrkEdit.u32ColorSetting, 16u);
    // A refused step must not draw again, or the colour would change while the setting stays the
    // same.
    EXPECT_EQ(s_TrkEdit.u32ActualColor, picked);
    EXPECT_TRUE(good(right()));
    EXPECT_EQ(s_TrkEdit.u32ColorSetting, 15u);
    EXPECT_EQ(s_TrkEdit.u32ActualColor, 15u);
    EXPECT_EQ(s_TrkEdit.bUseRandomColor, FALSE);
    // Closes the dialog without saving, so SNRC is still 15 when the next round opens it.
    T_NAV_EDIT_vResetState();
  }
  // Seed 1 is what rand() uses when srand() was never called, so later tests find the usual
  // sequence.
  std::srand(1);
}

// On the current track's Color row E gives the previous colour and W the
// next; on Style and Visibility E steps on and shows the track.
TEST_F(TrackEdit, CurrentTrackStepsThroughTheKeys) {
  H_DATABASE_bUpdateValueBoolean(FOURCC("SCTV"), FALSE, 2);
  set_u32("SNCP", 1);
  set_u32("SNCC", 9);
  open_current();
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(s_TrkEdit.bVisible, TRUE);
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(s_TrkEdit.eState, TRK_EDIT_STYLE);
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(s_TrkEdit.u32Style, 2u);
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(s_TrkEdit.eState, TRK_EDIT_COLOR);
  // The colour row runs against the other two: right goes from 9 down to 8, then two lefts go up
  // to 10.
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(s_TrkEdit.u32ActualColor, 8u);
  EXPECT_TRUE(good(left()));
  EXPECT_TRUE(good(left()));
  EXPECT_EQ(s_TrkEdit.u32ActualColor, 10u);
  EXPECT_EQ(state(), NAV_EDIT_CURRENT_TRACK_APPEARANCE);
}

// ---- The name ----

TEST_F(TrackEdit, NameGrowsByABlankAndLosesATrailingOne) {
  const U32 slot = saved_track("AB");
  open_editor(slot);
  s_TrkEdit.eState = TRK_EDIT_NAME_VALUE;
  T_NAV_vETNameRight();
  // The first Right moves from A to B. The second finds B at the end of the name, appends a blank
  // and moves onto it, which gives position 2.
  T_NAV_vETNameRight();
  EXPECT_EQ(s_TrkEdit.nPosition, 2);
  EXPECT_STREQ(s_TrkEdit.sName, "AB ");
  T_NAV_vETNameUp();
  const char next = T_NAV_cNextCharInAlphabet(LANGUAGE_ENGLISH, ' ');
  EXPECT_EQ(s_TrkEdit.sName[2], next);
  T_NAV_vETNameDown();
  EXPECT_EQ(s_TrkEdit.sName[2], T_NAV_cPrevCharInAlphabet(LANGUAGE_ENGLISH, next));
  EXPECT_EQ(s_TrkEdit.bDirty, TRUE);
  // Put back by hand, because the alphabet steps above need not end on a blank, and Left drops the
  // last character only when it is one.
  s_TrkEdit.sName[2] = ' ';
  T_NAV_vETNameLeft();
  EXPECT_STREQ(s_TrkEdit.sName, "AB");
  EXPECT_EQ(s_TrkEdit.nPosition, 1);
  // A blank inside the name stays.
  std::strcpy(s_TrkEdit.sName, "A B");
  // Position 1 is the blank between the letters. Left moves off it without removing it, since text
  // follows; removing it would join A and B.
  s_TrkEdit.nPosition = 1;
  T_NAV_vETNameLeft();
  EXPECT_STREQ(s_TrkEdit.sName, "A B");
  // Left on the first character has nowhere to go in the name and returns to the name row.
  T_NAV_vETNameLeft();
  EXPECT_EQ(s_TrkEdit.eState, TRK_EDIT_NAME);
  EXPECT_EQ(s_TrkEdit.nPosition, 0);
}

// The longest name cannot grow: Right on its last character leaves for the
// Visibility row. Nine units in the wide languages, 19 bytes in the others.
TEST_F(TrackEdit, FullNameCannotGrow) {
  struct Case {
    U32 lang;
    // The byte offset at which the last character starts: nine two-byte units start at 0 to 16,
    // nineteen single bytes at 0 to 18.
    S32 last;
  };
  for (const Case c : {Case{LANGUAGE_JAPANESE, 16}, Case{LANGUAGE_ENGLISH, 18}, Case{LANGUAGE_GERMAN, 18}}) {
    // Stored in English; the editor opens in the language.
    language_env::set_language(LANGUAGE_ENGLISH);
    const U32 slot = saved_track("X");
    language_env::set_language(c.lang);
    open_editor(slot);
    ASSERT_EQ(s_TrkEdit.nLang, c.lang);
    std::memset(s_TrkEdit.sName, 0, sizeof s_TrkEdit.sName);
    for (S32 p = 0; p <= c.last; ++p) s_TrkEdit.sName[p] = (c.lang == LANGUAGE_JAPANESE && p % 2 == 0) ? 0 : 'K';
    // The whole buffer is kept and compared, not just the string, so a blank written past the
    // longest name would be noticed too.
    const std::vector<char> full(s_TrkEdit.sName, s_TrkEdit.sName + sizeof s_TrkEdit.sName);
    s_TrkEdit.eState = TRK_EDIT_NAME_VALUE;
    s_TrkEdit.nPosition = c.last;
    EXPECT_TRUE(silent(right(2))) << c.lang;
    EXPECT_EQ(s_TrkEdit.eState, TRK_EDIT_VISIBILITY) << c.lang;
    EXPECT_EQ(s_TrkEdit.nPosition, 0) << c.lang;
    EXPECT_EQ(std::vector<char>(s_TrkEdit.sName, s_TrkEdit.sName + sizeof s_TrkEdit.sName), full) << c.lang;
    // One short of the end still grows.
    const bool w = c.lang == LANGUAGE_JAPANESE;
    const S32 low = w ? c.last + 1 : c.last;  // the low byte of the last unit
    s_TrkEdit.eState = TRK_EDIT_NAME_VALUE;
    s_TrkEdit.sName[low] = 0;
    // Starts one character before the end: offset 14 for Japanese, 17 for the others. Right then
    // appends a blank at the last place, and the byte behind it must still be 0.
    s_TrkEdit.nPosition = c.last - (w ? 2 : 1);
    T_NAV_vETNameRight();
    EXPECT_EQ(s_TrkEdit.eState, TRK_EDIT_NAME_VALUE) << c.lang;
    EXPECT_EQ(s_TrkEdit.nPosition, c.last) << c.lang;
    EXPECT_EQ(s_TrkEdit.sName[low], ' ') << c.lang;
    EXPECT_EQ(s_TrkEdit.sName[low + 1], 0) << c.lang;
    // The dialog is closed before its track is deleted, so it never stays open on a slot that is
    // gone.
    T_NAV_EDIT_vResetState();
    T_NAV_vDeleteTrack(slot, FALSE);
  }
}

TEST_F(TrackEdit, WideNameStepsByTheWideAlphabet) {
  const U32 slot = saved_track("Q");
  language_env::set_language(LANGUAGE_KOREAN);
  open_editor(slot);
  s_TrkEdit.eState = TRK_EDIT_NAME_VALUE;
  // The name was stored as the single byte Q. Opening in Korean turned it into a two-byte unit,
  // high byte first: 0 and then Q.
  ASSERT_EQ(s_TrkEdit.sName[0], 0);
  ASSERT_EQ(s_TrkEdit.sName[1], 'Q');
  T_NAV_vETNameUp();
  const U16 next = T_NAV_u16NextWCharInAlphabet(LANGUAGE_KOREAN, 'Q');
  // The cast is needed because char may be signed; a high byte of 0x80 or more would otherwise
  // compare as negative.
  EXPECT_EQ(static_cast<U8>(s_TrkEdit.sName[0]), next >> 8);
  EXPECT_EQ(static_cast<U8>(s_TrkEdit.sName[1]), next & 0xFF);
  // In a wide language the position moves by two bytes, and the appended blank is the unit 0, ' '.
  // Left takes the whole unit away again.
  T_NAV_vETNameRight();
  EXPECT_EQ(s_TrkEdit.nPosition, 2);
  EXPECT_EQ(s_TrkEdit.sName[2], 0);
  EXPECT_EQ(s_TrkEdit.sName[3], ' ');
  T_NAV_vETNameLeft();
  EXPECT_EQ(s_TrkEdit.nPosition, 0);
  EXPECT_EQ(s_TrkEdit.sName[3], 0);
}

// ---- Saving and cancelling ----

TEST_F(TrackEdit, EditorWritesTheNameEvenWhenOnlyTheColourChanged) {
  const U32 slot = saved_track("REEF");
  // With no stored style, a save that wrote the style without a change would show up as a 0 in
  // place of the marker.
  H_DATABASE_vDeleteEntry(T_NAV_idTrackStyleItem(slot));
  T_NAV_bSetTrackColor(slot, 4);
  open_editor(slot);
  EXPECT_EQ(s_TrkEdit.u32ActualColor, 4u);
  // The name in the store changes behind the editor's back: the save
  // writes the editor's copy back.
  T_NAV_vRenameTrack(slot, "OTHER");
  s_TrkEdit.eState = TRK_EDIT_COLOR_VALUE;
  // With the value itself selected, down raises it: 4 becomes 5. Right then goes on to the Save
  // row, and the next right runs the save.
  EXPECT_TRUE(good(down()));
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(s_TrkEdit.eState, TRK_EDIT_SAVE);
  const Pressed saved = right();
  EXPECT_TRUE(good(saved));
  EXPECT_EQ(stored_name(slot), "REEF");
  EXPECT_EQ(T_NAV_nGetTrackColor(slot), 5u);
  EXPECT_EQ(T_NAV_nGetTrackStyle(slot), NAV_TRACK_STYLE_MISSING);
  EXPECT_EQ(T_NAV_bGetTrackVisibility(slot), TRUE);
  EXPECT_EQ(state(), NAV_EDIT_NONE);
  // The callback gets the edited slot exactly once, and the cancel callback is not called.
  EXPECT_EQ(g_saved, std::vector<U32>{slot});
  EXPECT_TRUE(g_cancelled.empty());
}

TEST_F(TrackEdit, EditorSavesEachChangedValue) {
  const U32 slot = saved_track("BAY");
  T_NAV_bSetTrackStyle(slot, 1);
  T_NAV_bSetTrackColor(slot, 2);
  open_editor(slot);
  // The state is set by hand to reach the value directly. Up on visibility hides the track, and
  // down on style goes from 1 to 2; the untouched colour must still be 2 after the save.
  s_TrkEdit.eState = TRK_EDIT_VISIBILITY_VALUE;
  EXPECT_TRUE(good(up()));
  s_TrkEdit.eState = TRK_EDIT_STYLE_VALUE;
  EXPECT_TRUE(good(down()));
  T_NAV_vETSave();
  EXPECT_EQ(T_NAV_bGetTrackVisibility(slot), FALSE);
  EXPECT_EQ(T_NAV_nGetTrackStyle(slot), 2u);
  EXPECT_EQ(T_NAV_nGetTrackColor(slot), 2u);
}

TEST_F(TrackEdit, DefaultTrackWithOnlyTheVisibilityChangedWritesSndvAlone) {
  struct Case {
    void (*step)();
    U32 from;
    U32 written;
  };
  // Visible is written as all bits set, not as 1, although the dialog takes any value but 0 as
  // visible when it reads.
  for (const Case c : {Case{T_NAV_vEDTVisibilityUp, 0xFFFFFFFFu, 0u}, Case{T_NAV_vEDTVisibilityDown, 0u, 0xFFFFFFFFu}}) {
    forget_items();
    set_u32("SNDV", c.from);
    open_defaults();
    // Deleted after the opening has read it, so finding it readable later proves that the save
    // wrote it.
    H_DATABASE_vDeleteEntry(FOURCC("SNDV"));
    c.step();
    clear_signals();
    T_NAV_vEDTSave();
    EXPECT_EQ(readable_items(), std::vector<std::string>{"SNDV"});
    EXPECT_EQ(item_u32("SNDV"), c.written);
    EXPECT_EQ(state(), NAV_EDIT_NONE);
    EXPECT_EQ(clicks(), "G");
  }
}

TEST_F(TrackEdit, DefaultTrackWritesStyleAndBothColourItems) {
  // From 15 one step down gives Random, so the save has to write the setting 16 and also the
  // colour that was drawn.
  set_u32("SNRC", 15);
  open_defaults();
  T_NAV_vETStyleDown();
  T_NAV_vEDTColorDown();
  forget_items();
  T_NAV_vEDTSave();
  EXPECT_EQ(readable_items(), (std::vector<std::string>{"SNDS", "SNRC", "SNDC"}));
  EXPECT_EQ(item_u32("SNDS"), 1u);
  EXPECT_EQ(item_u32("SNRC"), 16u);
  // The drawn colour is not known in advance, so the item is compared with the dialog's own copy,
  // which is still there after the save.
  EXPECT_EQ(item_u32("SNDC"), s_TrkEdit.u32ActualColor);
  EXPECT_LE(item_u32("SNDC"), 14u);
}

TEST_F(TrackEdit, CurrentTrackHiddenAndSavedWritesSctvFalseAlone) {
  open_current();
  EXPECT_TRUE(good(left()));
  ASSERT_EQ(s_TrkEdit.bVisible, FALSE);
  // While the current track is hidden its style and colour rows are skipped, so down goes from
  // Visibility straight to Save.
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(s_TrkEdit.eState, TRK_EDIT_SAVE);
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(readable_items(), std::vector<std::string>{"SCTV"});
  // Starts as TRUE so that the FALSE below can come only from the fetch.
  BOOLEAN visible = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FOURCC("SCTV"), &visible, nullptr, nullptr));
  EXPECT_EQ(visible, FALSE);
  EXPECT_EQ(state(), NAV_EDIT_NONE);
}

TEST_F(TrackEdit, CurrentTrackWritesStyleAndColour) {
  // Nothing is stored, so the dialog opens with style 3 and colour 9; the steps make them 2 and
  // 10. The visibility was not touched, so SCTV must not appear.
  open_current();
  T_NAV_vETStyleUp();
  T_NAV_vETColorDown();
  T_NAV_vECTSave();
  EXPECT_EQ(readable_items(), (std::vector<std::string>{"SNCP", "SNCC"}));
  EXPECT_EQ(item_u32("SNCP"), 2u);
  EXPECT_EQ(item_u32("SNCC"), 10u);
}

TEST_F(TrackEdit, CancelWritesNothing) {
  const U32 slot = saved_track("LAKE");
  open_editor(slot);
  T_NAV_vETVisibilityUp();
  T_NAV_vETNameUp();
  clear_signals();
  T_NAV_vETCancel();
  EXPECT_EQ(clicks(), "G");
  EXPECT_EQ(state(), NAV_EDIT_NONE);
  EXPECT_EQ(g_cancelled, std::vector<U32>{slot});
  EXPECT_TRUE(g_saved.empty());
  EXPECT_EQ(stored_name(slot), "LAKE");
  EXPECT_EQ(T_NAV_bGetTrackVisibility(slot), TRUE);

  open_defaults();
  T_NAV_vEDTVisibilityUp();
  T_NAV_vETCancel();
  open_current();
  T_NAV_vETStyleUp();
  T_NAV_vETCancel();
  EXPECT_TRUE(readable_items().empty());
  EXPECT_EQ(state(), NAV_EDIT_NONE);
  // The three dialogs share one cancel. The appearance dialogs have no callback, so the count
  // stays at the one call from the track editor.
  EXPECT_EQ(g_cancelled.size(), 1u);
}

// The answers of the question leave a dialog that replaced this one open.
TEST_F(TrackEdit, AnswersLeaveAnotherDialogOpen) {
  open_current();
  // Another dialog takes over while the track data of the first is still in place. Each answer
  // must look at the current state before closing, or it would shut the wrong dialog.
  open(NAV_EDIT_SELECT_TRACK);
  T_NAV_vECTSave();
  EXPECT_EQ(state(), NAV_EDIT_SELECT_TRACK);
  T_NAV_vEDTSave();
  EXPECT_EQ(state(), NAV_EDIT_SELECT_TRACK);
  T_NAV_vETCancel();
  EXPECT_EQ(state(), NAV_EDIT_SELECT_TRACK);
}

// ---- Drawing ----

class TrackDrawing : public TrackEdit {
 protected:
  void SetUp() override {
    TrackEdit::SetUp();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    // The drawing tests use absolute pixel positions, which hold only with the page at x origin 0.
    ASSERT_EQ(T_INFO_u32XOrigin(), 0u);
    palette_ = std::make_unique<ais_dialogs_env::NamedPalette>();
    vendor_kit::reset();
    // Each kit entry gets its own value, so a pixel tells which kit colour was drawn and cannot be
    // taken for the background 0x1234.
    for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) kit_[i] = static_cast<COLOR>(0x4000 + i);
    ASSERT_EQ(gr_SetColorPalette(kit_.data()), VENDOR_OK);
    ASSERT_EQ(plt_InstallPatternsAndBitmaps(), VENDOR_OK);
  }
  void TearDown() override {
    vendor_kit::reset();
    palette_.reset();
    TrackEdit::TearDown();
  }
  // Renders the open dialog into a page filled with 0x1234; a pixel that still has this value
  // afterwards was not drawn.
  static std::vector<COLOR> draw() {
    std::vector<COLOR> px(static_cast<size_t>(kW * kH), 0x1234);
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(px.data()));
    T_NAV_EDIT_vRender(&b, nullptr);
    return px;
  }
  static COLOR kit(U32 i) { return static_cast<COLOR>(0x4000 + i); }

  std::unique_ptr<ais_dialogs_env::NamedPalette> palette_;
  std::array<COLOR, GR_PALETTE_ENTRIES> kit_{};
};

// The body's bottom edge: 238 with Visibility and Save, 184 with Style too,
// 130 with Color too.
TEST_F(TrackDrawing, AppearancePanelsShrinkFromBelow) {
  struct Case {
    bool defaults;
    BOOLEAN visible;
    U32 style;
    S32 bottom;
  };
  // The current track drops Style and Color when hidden, whatever its style: hidden with style 2
  // still ends at 238. The defaults keep Style even when hidden, so their panel ends at 184 or
  // lower. Color needs a style other than 0 in both. Each row more lowers the edge by 54.
  const Case cases[] = {
      {false, FALSE, 2, 238}, {false, TRUE, 0, 184}, {false, TRUE, 3, 130},
      {true, FALSE, 0, 184},  {true, FALSE, 1, 130}, {true, TRUE, 2, 130},
  };
  constexpr S32 x0 = 195;
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.defaults) + "/" + std::to_string(c.visible) + "/" +
                              std::to_string(c.style);
    if (c.defaults) {
      open_defaults();
    } else {
      open_current();
    }
    s_TrkEdit.bVisible = c.visible;
    s_TrkEdit.u32Style = c.style;
    s_TrkEdit.eState = TRK_EDIT_VISIBILITY;
    const std::vector<COLOR> px = draw();
    // y grows upwards: the edge row has the outline colour, the row above it the panel's face, and
    // the row below it is untouched.
    EXPECT_EQ(at(px, x0 + 200, c.bottom), entry(32)) << where;
    EXPECT_EQ(at(px, x0 + 200, c.bottom + 1), entry(238)) << where;
    EXPECT_EQ(at(px, x0 + 200, c.bottom - 1), 0x1234) << where;
    // The Save row lies on the bottom; its label's row box starts at B + 2.
    s_TrkEdit.eState = TRK_EDIT_SAVE;
    const std::vector<COLOR> save = draw();
    // The two checks are the lower and upper line of the selected row's frame, 54 pixel rows in
    // all: for a bottom of 238 they are at 240 and 293.
    EXPECT_EQ(at(save, x0 + 300, c.bottom + 2), entry(241)) << where;
    EXPECT_EQ(at(save, x0 + 300, c.bottom + 2 + 53), entry(241)) << where;
    T_NAV_EDIT_vResetState();
  }
}

TEST_F(TrackDrawing, AppearanceTitleAndRows) {
  // With nothing stored this opens visible with style 3, so all four rows are shown and the bottom
  // edge is 130.
  open_current();
  constexpr S32 x0 = 195;
  const std::vector<COLOR> px = draw();
  EXPECT_EQ(at(px, x0, 360), entry(32));       // title bar outline
  EXPECT_EQ(at(px, x0 + 1, 370), entry(236));  // its light bevel
  EXPECT_EQ(at(px, x0 + 5, 352), entry(239));  // its face
  EXPECT_EQ(at(px, x0 + 300, 294), entry(241));  // Visibility framed
  EXPECT_EQ(at(px, x0 + 100, 240), entry(236));  // Style's separator
  EXPECT_EQ(at(px, x0 + 100, 130 + 56), entry(236));  // Color's separator
  EXPECT_EQ(at(px, x0 + 100, 132), entry(238));  // none under Save
}

TEST_F(TrackDrawing, EditorShowsTheColourSwatchOnlyWithAColour) {
  const U32 slot = saved_track("SWATCH");
  T_NAV_bSetTrackStyle(slot, 2);
  T_NAV_bSetTrackColor(slot, 6);
  open_editor(slot);
  const std::vector<COLOR> colourful = draw();
  // The swatch takes its palette entry from the colour number, counted from 148; colour 6 gives
  // 154.
  EXPECT_EQ(at(colourful, 500, 185), entry(148 + 6));
  EXPECT_EQ(at(colourful, 436, 190), entry(130));
  EXPECT_EQ(at(colourful, 289 + 100, 17 + 2), entry(131));  // footer frame
  // Style 0 has no colour of its own, so the same two pixels must now show neither the swatch nor
  // its frame.
  s_TrkEdit.u32Style = 0;
  const std::vector<COLOR> dots = draw();
  EXPECT_EQ(at(dots, 500, 185), entry(129));
  EXPECT_EQ(at(dots, 436, 190), entry(129));
}

// The kit's calls per style, on one context made for the frame.
TEST_F(TrackDrawing, StyleSampleCallsTheKit) {
  std::vector<COLOR> px(static_cast<size_t>(kW * kH), 0x1234);
  BITMAP b{};
  G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(px.data()));

  {
    // Each recorder lives in its own block, so it holds the calls of one sample and none from the
    // sample before.
    GR_PEN_RECORD r;
    T_NAV_EDIT_vDrawTrackStyleSample(&b, 0);
    std::vector<S64> xs;
    for (const GR_PEN_CALL& c : r.calls()) {
      if (c.op == GR_PEN_OP::PRINT_BITMAP) {
        EXPECT_EQ(c.arg0, 4);
        EXPECT_EQ(c.fromY, 247);
        xs.push_back(c.fromX);
      }
    }
    // Nineteen prints make eighteen dots: the first two both fall on 436, then each is 13 further,
    // up to 436 + 13 * 17 = 657.
    ASSERT_EQ(xs.size(), 19u);
    EXPECT_EQ(xs[0], 436);
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i], 436 + 13 * static_cast<S64>(i - 1));
    EXPECT_EQ(xs.back(), 657);
    ASSERT_FALSE(r.calls().empty());
    EXPECT_EQ(r.calls()[0].op, GR_PEN_OP::PATTERN_STATUS);
    EXPECT_EQ(r.calls()[0].arg0, 0);
  }
  // The kit's track point: three by three pixels above the pen, in its own
  // colour; the gap between two dots stays.
  for (S32 k = 0; k < 18; ++k) {
    // A dot covers x from its start to start + 2 and y from 247 to 249. Start + 4 lies in the gap
    // before the next dot, 13 further on.
    EXPECT_EQ(at(px, 436 + 13 * k, 247), kit(1)) << k;
    EXPECT_EQ(at(px, 438 + 13 * k, 249), kit(1)) << k;
    EXPECT_EQ(at(px, 440 + 13 * k, 248), 0x1234) << k;
  }

  {
    GR_PEN_RECORD r;
    T_NAV_EDIT_vDrawTrackStyleSample(&b, 1);
    std::vector<GR_PEN_OP> ops;
    for (const GR_PEN_CALL& c : r.calls()) ops.push_back(c.op);
    const std::vector<GR_PEN_OP> expected = {
        GR_PEN_OP::DRAWING_TOOL,  GR_PEN_OP::PIXEL_SIZE,     GR_PEN_OP::SET_COLOR,      GR_PEN_OP::PATTERN_TYPE,
        GR_PEN_OP::PATTERN_INDEX, GR_PEN_OP::RESET_PATTERN,  GR_PEN_OP::PATTERN_STATUS, GR_PEN_OP::PEN_POS,
        GR_PEN_OP::DRAW_LINE,     GR_PEN_OP::PATTERN_STATUS,
    };
    // The order counts: the pattern is chosen, reset and its status set before the line is drawn,
    // and the status is set once more after it, so the dashes do not carry over into later
    // drawing.
    EXPECT_EQ(ops, expected);
    const std::vector<GR_PEN_CALL> lines = r.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].fromX, 436);
    EXPECT_EQ(lines[0].arg0, 660);
    EXPECT_EQ(lines[0].dashed, TRUE);
    EXPECT_EQ(lines[0].color, 0u);
    // Index 3 is the PATTERN_TYPE call, fourth in the expected order above.
    EXPECT_EQ(r.calls()[3].arg0, 0x31);
  }

  struct Line {
    U32 style;
    SINT width;
  };
  for (const Line l : {Line{2, 1}, Line{3, 2}}) {
    // The page still holds the previous sample; without the refill its pixels could satisfy the
    // checks below.
    std::fill(px.begin(), px.end(), 0x1234);
    GR_PEN_RECORD r;
    T_NAV_EDIT_vDrawTrackStyleSample(&b, l.style);
    const std::vector<GR_PEN_CALL> lines = r.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].width, l.width);
    EXPECT_EQ(lines[0].dashed, FALSE);
    std::vector<std::pair<GR_PEN_OP, S64>> settings;
    for (const GR_PEN_CALL& c : r.calls()) {
      if (c.op == GR_PEN_OP::DRAWING_TOOL || c.op == GR_PEN_OP::PIXEL_SIZE) settings.emplace_back(c.op, c.arg0);
    }
    // The thick style changes tool and pixel size and afterwards puts both back to 0 and 1.
    // Without that, whatever is drawn next on the context would come out thick.
    if (l.style == 3) {
      const std::vector<std::pair<GR_PEN_OP, S64>> thick = {
          {GR_PEN_OP::DRAWING_TOOL, 1}, {GR_PEN_OP::PIXEL_SIZE, 2}, {GR_PEN_OP::DRAWING_TOOL, 0},
          {GR_PEN_OP::PIXEL_SIZE, 1}};
      EXPECT_EQ(settings, thick);
    } else {
      const std::vector<std::pair<GR_PEN_OP, S64>> thin = {{GR_PEN_OP::DRAWING_TOOL, 0}, {GR_PEN_OP::PIXEL_SIZE, 1}};
      EXPECT_EQ(settings, thin);
    }
    // The line in the kit's colour 0 from 436 to 660; two rows when thick.
    EXPECT_EQ(at(px, 436, 247), kit(0));
    EXPECT_EQ(at(px, 548, 247), kit(0));
    EXPECT_EQ(at(px, 660, 247), kit(0));
    EXPECT_EQ(at(px, 436 - l.width, 247), 0x1234);
    EXPECT_EQ(at(px, 661, 247), 0x1234);
    // The second row of the thick line lies below the first, at 246; the row above, 248, stays
    // free in both styles.
    EXPECT_EQ(at(px, 548, 246), l.width == 2 ? kit(0) : 0x1234);
    EXPECT_EQ(at(px, 548, 248), 0x1234);
  }
}

// Drawing the editor draws the sample of its style into the page.
TEST_F(TrackDrawing, EditorDrawsItsStyleSample) {
  const U32 slot = saved_track("DOTS");
  T_NAV_bSetTrackStyle(slot, 3);
  open_editor(slot);
  // Made before draw(), so that it is listening when the editor draws its sample.
  GR_PEN_RECORD r;
  const std::vector<COLOR> px = draw();
  ASSERT_EQ(r.lines().size(), 1u);
  EXPECT_EQ(at(px, 548, 247), kit(0));
  EXPECT_EQ(at(px, 548, 246), kit(0));
}

}  // namespace
}  // namespace track_edit_test
