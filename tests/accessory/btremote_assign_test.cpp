// The wireless remote's assignments: factory values, the check boxes and
// their settings, the conditions applied to the set-up menus, and stored
// values outside a setting's choices.
#include "btremote_env.h"
#include "sonar/s_transducer_phrases.h"
#include "text/phrases.h"

using namespace btr_env;
using btremote::s_RemoteMenuMap;
using btremote::state;

namespace {

using RemoteAssign = RemoteTest;

// Words are indexed by key, and the held word lies seven above the short one: 0 and 7 for MARK, 3
// and 10 for MENU. Words 1 and 2 belong to PLUS and MINUS and share one setting.
U32 word(REMOTE_KEY_VIEW v, U32 w) { return state().s_u32ViewKeyDefs[v][w]; }

// Hands the reset message straight to the handler, then pumps so that whatever the reset sets off
// is worked through before the caller checks anything.
void factory_reset(RemoteTest* t) {
  T_BTREMOTE_vHandleMessage(H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RESET_POS));
  t->pump();
}

// The groups must tile the map without a gap: each first row equals the sum of the counts before
// it, so SK14 starts at 5 + 7 = 12. The other tests use bare row numbers that depend on this
// layout.
TEST_F(RemoteAssign, MapRowsFollowTheirSettingsInOrder) {
  start();
  struct Group {
    const char* id;
    U32 first;
    U32 count;
  } groups[] = {{"SK12", 0, 5},  {"SK13", 5, 7},   {"SK14", 12, 7},  {"SK52", 19, 5}, {"SK53", 24, 5}, {"SK54", 29, 5},
                {"SK62", 34, 3}, {"SK63", 37, 7},  {"SK64", 44, 7},  {"SK01", 51, 3}, {"SK82", 54, 5}, {"SK83", 59, 7},
                {"SK84", 66, 7}, {"SK92", 73, 5},  {"SK93", 78, 10}, {"SK94", 88, 10}, {"SK02", 98, 2}, {"SK03", 100, 3}};
  U32 next = 0;
  for (const Group& g : groups) {
    EXPECT_EQ(g.first, next) << g.id;
    for (U32 i = 0; i < g.count; ++i) {
      EXPECT_EQ(s_RemoteMenuMap[g.first + i].fcid, MAKE_FOURCHARID(g.id[0], g.id[1], g.id[2], g.id[3])) << g.id;
      // A row's position within its group is the value its setting stores. Row 9 is SK13's row 5 +
      // 4 and therefore stands for the value 4.
      EXPECT_EQ(s_RemoteMenuMap[g.first + i].u32MenuPosition, i) << g.id;
    }
    next = g.first + g.count;
  }
  // The last group ends at 100 + 3 = 103, which must be the size of the whole map, so a row added
  // without a group here fails.
  EXPECT_EQ(next, REMOTE_MENU_MAP_ROWS);
}

TEST_F(RemoteAssign, FactoryResetInNormalMode) {
  start();
  // Rows 52 and 3 are value 1 of SK01 and value 3 of SK12. Both differ from the factory value 0,
  // so the reset has something to undo.
  T_BTREMOTE_bSelect(52);
  T_BTREMOTE_bSelect(3);
  factory_reset(this);
  EXPECT_EQ(btremote::s_KeyAction_MarkHold[word(REMOTE_VIEW_SONAR_2D, 7)].pString, &BTR_Power_Off);
  // Straight after the reset the word still holds 0. It moves to 1 only when the menus are built
  // by hello() below, because row 5 is not offered.
  EXPECT_EQ(word(REMOTE_VIEW_SONAR_2D, 3), 0u);
  EXPECT_EQ(btremote::s_KeyActionSonar2D_PlusMinus[word(REMOTE_VIEW_SONAR_2D, 2)].pString, &BTR_Sensitivity);
  EXPECT_EQ(btremote::s_KeyActionICE_Flasher_PlusMinus[word(REMOTE_VIEW_FLASHER, 2)].pString, &sonar_text::Gain);
  EXPECT_EQ(get("SK01"), 0u);
  EXPECT_EQ(get("SK12"), 0u);
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(51));
  EXPECT_FALSE(T_BTREMOTE_bIsSelected(52));
  // The 2D display frequency is not offered on the MENU key: once the menus
  // exist the key records Sonar Recording.
  hello();
  EXPECT_EQ(get("SK13"), 1u);
  EXPECT_EQ(btremote::s_KeyActionSonar2D_Menu[word(REMOTE_VIEW_SONAR_2D, 3)].pString, &BTR_Sonar_Recording);
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(6));
  // The held MENU setting moves in the same way: its row 12 is not offered either, so the value
  // becomes 1, which is row 13.
  EXPECT_EQ(get("SK14"), 1u);
}

// In ice mode MARK takes its actions from the ICE tables. Rows 99 and 100 are SK02 value 1 and
// SK03 value 0, both away from the defaults 0 and 2 that the reset must restore.
TEST_F(RemoteAssign, FactoryResetInIceMode) {
  start(true);
  T_BTREMOTE_bSelect(99);
  T_BTREMOTE_bSelect(100);
  factory_reset(this);
  EXPECT_EQ(btremote::s_KeyActionICE_Mark[word(REMOTE_VIEW_SONAR_2D, 0)].pString, &BTR_Waypoint);
  EXPECT_EQ(btremote::s_KeyActionICE_MarkHold[word(REMOTE_VIEW_SONAR_2D, 7)].pString, &BTR_MapWeaver_Live);
  EXPECT_EQ(word(REMOTE_VIEW_SONAR_2D, 3), 1u);
  EXPECT_EQ(word(REMOTE_VIEW_SONAR_2D, 10), 2u);
  EXPECT_EQ(word(REMOTE_VIEW_FLASHER, 3), 1u);
}

TEST_F(RemoteAssign, PersistedChoicesWinOverTheDefaultsAtStart) {
  set("SK12", 3, P_NORMAL);
  set("SK63", 5, P_NORMAL);
  // The stored values have to be in the database before the start, since this is where they are
  // taken over into the assignment table.
  start();
  EXPECT_EQ(word(REMOTE_VIEW_SONAR_2D, 1), 3u);
  // SK12 covers PLUS and MINUS together, so the one stored 3 shows up in word 2 as well as in word
  // 1.
  EXPECT_EQ(word(REMOTE_VIEW_SONAR_2D, 2), 3u);
  EXPECT_EQ(word(REMOTE_VIEW_CHART_NAV, 3), 5u);
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(3));
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(42));
}

// The boxes of one setting behave like radio buttons, while those of other settings keep their
// ticks. Rows 6 and 13 are the ticked MENU boxes once the menus are up.
TEST_F(RemoteAssign, ABoxUnticksOnlyTheBoxesOfItsOwnSetting) {
  start();
  hello();
  ASSERT_TRUE(T_BTREMOTE_bIsSelected(6));
  ASSERT_TRUE(T_BTREMOTE_bIsSelected(13));
  EXPECT_EQ(T_BTREMOTE_bSelect(9), TRUE);
  // Runs over all seven rows of SK13, so both a tick left on row 6 and a second new tick would be
  // caught.
  for (U32 row = 5; row <= 11; ++row) EXPECT_EQ(T_BTREMOTE_bIsSelected(row), row == 9 ? TRUE : FALSE) << row;
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(13));
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(0));
  EXPECT_EQ(get("SK13"), 4u);
  EXPECT_EQ(word(REMOTE_VIEW_SONAR_2D, 3), 4u);
  // Held MENU is a setting of its own, SK14, and must keep its value 1 while the short press
  // changes to 4.
  EXPECT_EQ(word(REMOTE_VIEW_SONAR_2D, 10), 1u);
}

// Each setting writes one view's column only, and the words it fills depend on the key: {1, 2} for
// PLUS and MINUS, {3} for MENU, {10} for MENU held.
TEST_F(RemoteAssign, SettingsFillTheirWordsOfTheAssignmentTable) {
  start();
  struct Case {
    const char* id;
    U32 value;
    REMOTE_KEY_VIEW view;
    std::vector<U32> words;
  } cases[] = {{"SK52", 4, REMOTE_VIEW_CHART_QOR, {1, 2}}, {"SK53", 2, REMOTE_VIEW_CHART_QOR, {3}},
               {"SK54", 3, REMOTE_VIEW_CHART_QOR, {10}},   {"SK62", 2, REMOTE_VIEW_CHART_NAV, {1, 2}},
               {"SK64", 6, REMOTE_VIEW_CHART_NAV, {10}},   {"SK82", 4, REMOTE_VIEW_FLASHER, {1, 2}},
               {"SK92", 3, REMOTE_VIEW_SONAR_2D, {1, 2}}};
  for (const Case& c : cases) {
    T_BTREMOTE_vSetSelected(MAKE_FOURCHARID(c.id[0], c.id[1], c.id[2], c.id[3]), c.value);
    for (U32 w : c.words) EXPECT_EQ(word(c.view, w), c.value) << c.id << " word " << w;
  }
  T_BTREMOTE_vSetSelected(FOURCC("SK01"), 1);
  T_BTREMOTE_vSetSelected(FOURCC("SK02"), 1);
  // MARK has no setting per view. SK01 fills word 7 and SK02 word 0 of all views, so the loop
  // covers the whole enumeration.
  for (int v = 0; v < REMOTE_VIEW_COUNT; ++v) {
    EXPECT_EQ(word(static_cast<REMOTE_KEY_VIEW>(v), 7), 1u) << v;
    EXPECT_EQ(word(static_cast<REMOTE_KEY_VIEW>(v), 0), 1u) << v;
  }
  // Other items are not assignments.
  T_BTREMOTE_vSetSelected(FOURCC("SSS2"), 2);
  // The value 2 differs from the 1 written above, so an item wrongly taken for an assignment would
  // show in the word checked next.
  T_BTREMOTE_vSetSelected(FOURCC("SK05"), 2);
  EXPECT_EQ(word(REMOTE_VIEW_SONAR_2D, 7), 1u);
}

// A value beyond a setting's choices (settings file, PC link) would select
// another setting's box and read past the action table: the default is used
// and written back.
TEST_F(RemoteAssign, StoredValueBeyondTheChoicesFallsBackToTheDefault) {
  // The limit is the number of rows in the group. SK12 has five, so 4 stays and 5 becomes the
  // default 0. The expected row is the group's first row plus the value used: SK83 with 7 stored
  // falls back to 1, row 59 + 1 = 60.
  struct Case {
    const char* id;
    U32 stored;
    U32 used;
    U32 row;
  } cases[] = {{"SK12", 4, 4, 4},     {"SK12", 5, 0, 0},   {"SK12", 0xFFFFFFFF, 0, 0}, {"SK83", 6, 6, 65},
               {"SK83", 7, 1, 60},    {"SK01", 3, 0, 51},  {"SK03", 3, 2, 102},        {"SK64", 7, 0, 44},
               {"SK94", 10, 2, 90},   {"SK94", 9, 9, 97}};
  for (const Case& c : cases) {
    // Each case needs a fresh start, as the stored value is examined then. The framework also runs
    // SetUp before and TearDown after the body, so both must bear being called twice in a row.
    SetUp();
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(c.id[0], c.id[1], c.id[2], c.id[3]), c.stored, P_NORMAL,
                                    D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // Only the SK03 case runs in ice mode. SK83 and SK94 are offered in the ice menus but are
    // checked here in normal mode, so their range check must not depend on the mode.
    start(std::string(c.id) == "SK03");
    // get() takes a reference to a five-character array, as a literal of four letters is. The ids
    // are such literals behind a pointer, hence the cast.
    EXPECT_EQ(get(*reinterpret_cast<const char(*)[5]>(c.id)), c.used) << c.id << " " << c.stored;
    EXPECT_TRUE(T_BTREMOTE_bIsSelected(c.row)) << c.id << " " << c.stored;
    TearDown();
  }
}

// The same range check must hold for a change while running. SK53 has the values 0 to 4, so 4 is
// accepted and 5 is replaced by 0 in the database, the table and the boxes.
TEST_F(RemoteAssign, NoticeOfAnUnknownValueIsWrittenBackAsTheDefault) {
  start();
  set("SK53", 4);
  pump();
  EXPECT_EQ(word(REMOTE_VIEW_CHART_QOR, 3), 4u);
  set("SK53", 5);
  pump();
  EXPECT_EQ(get("SK53"), 0u);
  EXPECT_EQ(word(REMOTE_VIEW_CHART_QOR, 3), 0u);
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(24));
  // Row 28 is 24 + 4, the box of the value held before. It must lose its tick when the default
  // takes over.
  EXPECT_FALSE(T_BTREMOTE_bIsSelected(28));
}

// ---- Set-up menus ----

TEST_F(RemoteAssign, NormalMenusOfferTheirRows) {
  start();
  hello();
  const std::vector<U32> rows = boxes();
  std::vector<U32> want;
  for (U32 r = 0; r <= 4; ++r) want.push_back(r);
  // Rows 5 and 12, the first choices of MENU short and held, are left out because the 2D display
  // frequency is not offered there.
  for (U32 r = 6; r <= 11; ++r) want.push_back(r);
  for (U32 r = 13; r <= 18; ++r) want.push_back(r);
  // Without the vendor card no Chart Aerial Overlay (rows 40 and 47).
  for (U32 r = 19; r <= 53; ++r) {
    // Both are position 3 of their settings: 37 + 3 for MENU short and 44 + 3 for MENU held. This
    // leaves 5 + 6 + 6 + 33 = 50 boxes.
    if (r != 40 && r != 47) want.push_back(r);
  }
  EXPECT_EQ(rows, want);
  EXPECT_TRUE(has_line(&BTR_Sonar_2D_Menu, &BTR_Wireless_Remote));
  EXPECT_TRUE(has_line(&BTR_Chart_Qor_Menu, &BTR_Wireless_Remote));
  EXPECT_TRUE(has_line(&BTR_Chart_Vendor_Menu, &BTR_Wireless_Remote));
  EXPECT_TRUE(has_line(&BTR_Options, &BTR_Wireless_Remote));
  EXPECT_TRUE(has_line(&BTR_Sync_New_Remote, &BTR_Options));
  EXPECT_FALSE(has_line(&BTR_Flasher_Menu, &BTR_Wireless_Remote));
  for (const MenuLine& l : lines) {
    if (l.control == M_CHECK_BOX) {
      // A check box carries its map row as the context, and its place in the menu is the row's
      // position plus 2. Row 9, at position 4, gets priority 6.
      EXPECT_EQ(l.priority, static_cast<S32>(s_RemoteMenuMap[l.context].u32MenuPosition + 2));
    }
  }
}

TEST_F(RemoteAssign, IceMenusOfferTheirRows) {
  set("YST1", 27);
  start(true);
  hello();
  const std::vector<U32> rows = boxes();
  std::vector<U32> want;
  for (U32 r = 54; r <= 72; ++r) want.push_back(r);
  for (U32 r = 73; r <= 97; ++r) want.push_back(r);
  // The chart rows stop at 50 here. Rows 51 to 53, the normal mode's held MARK, give way to the
  // ice MARK rows 98 to 102.
  for (U32 r = 19; r <= 50; ++r) {
    if (r != 40 && r != 47) want.push_back(r);
  }
  for (U32 r = 98; r <= 102; ++r) want.push_back(r);
  EXPECT_EQ(rows, want);
  EXPECT_TRUE(has_line(&BTR_Flasher_Menu, &BTR_Wireless_Remote));
  EXPECT_TRUE(has_line(&BTR_Mark, &BTR_Options));
}

// The first rows of the two ice MENU tables are rewritten to suit the transducer and the CHIRP
// setting. With transducer 27 row 0 has no item and rows 1 and 2 carry SICR and SICA; with 5 only
// row 0 has one.
TEST_F(RemoteAssign, IceTransducerAndChirpChooseTheFirstRowsOfThe2DMenus) {
  struct Case {
    U32 transducer;
    U32 chirp;
    FOURCHARID row0;
    MENU_TITLE label0;
    FOURCHARID row1;
  } cases[] = {{27, 0, 0, &sonar_text::Display_Frequency_2D, FOURCC("SICR")},
               {5, 0, FOURCC("SSSV"), &sonar_text::Display_Frequency_2D, 0},
               {5, 1, FOURCC("YCFT"), &sonar_text::CHIRP_Display_Frequency_2D, 0}};
  for (const Case& c : cases) {
    SetUp();
    set("YST1", c.transducer);
    set("YCFE", c.chirp);
    start(true);
    hello();
    for (const REMOTE_KEY_ACTION* t : {btremote::s_KeyActionICE_Flasher_Menu, btremote::s_KeyActionICE_Sonar2D_Menu}) {
      EXPECT_EQ(t[0].fcid, c.row0) << c.transducer << c.chirp;
      EXPECT_EQ(t[0].pString, c.label0) << c.transducer << c.chirp;
      EXPECT_EQ(t[1].fcid, c.row1) << c.transducer << c.chirp;
      EXPECT_EQ(t[2].fcid, c.row1 != 0 ? FOURCC("SICA") : 0u) << c.transducer << c.chirp;
    }
    bool label = false;
    drain();
    // Row 59 is the first choice of the flasher's MENU key. Its box must show the rewritten label,
    // which proves that the table was changed before the menu was built from it.
    for (const MenuLine& l : lines) label |= l.control == M_CHECK_BOX && l.context == 59 && l.title == c.label0;
    EXPECT_TRUE(label);
    TearDown();
  }
}

TEST_F(RemoteAssign, ChirpChangeRebuildsTheNormal2DMenu) {
  start();
  hello();
  EXPECT_EQ(btremote::s_KeyActionSonar2D_Menu[0].fcid, FOURCC("SSSV"));
  clear();
  notice("YCFE", 1);
  EXPECT_EQ(btremote::s_KeyActionSonar2D_Menu[0].fcid, FOURCC("YCFT"));
  EXPECT_TRUE(has_line(&BTR_Sonar_2D_Menu, &BTR_Wireless_Remote));
  int removed = 0;
  for (CMD_ID cmd : other) removed += cmd == CMD_ID_UNREGISTER_MENU_ITEM ? 1 : 0;
  // The 17 are the check boxes of the 2D menu: 5 for PLUS and MINUS and 6 each for MENU short and
  // held. The old entries must go before the rebuilt ones can replace them.
  EXPECT_EQ(removed, 17 + 3 + 1);
  clear();
  // A notice that repeats the current value must not rebuild the menu.
  notice("YCFE", 1);
  EXPECT_TRUE(lines.empty());
}

TEST_F(RemoteAssign, AerialOverlayWithoutTheVendorCardBecomesDetailLevelAtTheRebuild) {
  start();
  notice("IPEN", 1);
  hello();
  // With the card in, rows 40 and 47 are offered too, which makes 50 + 2 boxes.
  EXPECT_EQ(boxes().size(), 52u);
  T_BTREMOTE_bSelect(40);
  T_BTREMOTE_bSelect(47);
  pump();
  EXPECT_EQ(word(REMOTE_VIEW_CHART_NAV, 3), 3u);
  clear();
  // Taking the card out rebuilds the chart menu. Both MENU settings still hold 3, a choice no
  // longer offered, so each falls back to 0 in the database and in the table.
  notice("IPEN", 0);
  EXPECT_EQ(get("SK63"), 0u);
  EXPECT_EQ(get("SK64"), 0u);
  EXPECT_EQ(word(REMOTE_VIEW_CHART_NAV, 3), 0u);
  EXPECT_EQ(word(REMOTE_VIEW_CHART_NAV, 10), 0u);
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(37));
  const std::vector<U32> rows = boxes();
  // Only the one menu is rebuilt: 3 + 7 + 7 rows less the two overlay rows gives 15.
  EXPECT_EQ(rows.size(), 15u);
  for (U32 r : rows) {
    EXPECT_NE(r, 40u);
    EXPECT_NE(r, 47u);
  }
}

TEST_F(RemoteAssign, DepthHighlightsOnlyOffOfTheInHouseVectorChart) {
  // Static so that the lambda can read it without a capture, since only a lambda without captures
  // converts to a plain function pointer.
  static BOOLEAN tovrine = TRUE;
  ACCESSORY_HOOKS hooks = ACCESSORY_defaultHooks();
  hooks.isChartTovrine = [] { return tovrine; };
  ACCESSORY_vSetHooks(&hooks);
  start();
  // Row 23 is SK52 value 4, one of the choices missing with this chart. Building the menus in
  // hello() must put the setting back to 0.
  T_BTREMOTE_bSelect(23);
  pump();
  hello();
  EXPECT_EQ(get("SK52"), 0u);
  std::vector<U32> qor;
  for (U32 r : boxes()) {
    if (r >= 19 && r <= 23) qor.push_back(r);
  }
  EXPECT_EQ(qor, (std::vector<U32>{19, 20}));
  // A lake card among the sources brings them back.
  hooks.isChartShoalcraft = [] { return TRUE; };
  clear();
  notice("SCPI", 1);
  qor.clear();
  for (U32 r : boxes()) {
    if (r >= 19 && r <= 23) qor.push_back(r);
  }
  EXPECT_EQ(qor, (std::vector<U32>{19, 20, 21, 22, 23}));
  // The hooks are a local of this test, so they are taken out again before the body ends and the
  // object goes away.
  ACCESSORY_vSetHooks(nullptr);
}

}  // namespace
