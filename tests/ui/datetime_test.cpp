// The date and time dialog: its claims of the layer and the keys, the focus
// walk and the wrapping fields, the "Save Changes?" confirmation, the clock
// it sets (checked against python3's calendar.timegm, in two time zones),
// and its drawing read back from the page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "board/png_write.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/png_decode.h"
#include "support/scoped_zone.h"
#include "support/temp_root.h"
#include "graphics/g_fonts.h"
#include "text/phrases.h"
#include "ui/t_menu_draw.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_datetime.h"
#include "dialog_env.h"

namespace {

using dialog_test::Screen;
using dialog_test::table;

enum class Click { None, Good, Bad };

// Runs python3's calendar.timegm on a (year, month, day, hour, minute,
// second) tuple; -1 when python3 cannot be run.
long long python_timegm(int y, int mo, int d, int h, int mi, int s) {
  char cmd[256];
  std::snprintf(cmd, sizeof cmd,
                "/usr/bin/python3 -c 'import calendar; print(calendar.timegm((%d, %d, %d, %d, %d, %d, 0, 0, 0)))'", y,
                mo, d, h, mi, s);
  FILE* p = ::popen(cmd, "r");
  if (p == nullptr) return -1;
  long long v = -1;
  if (std::fscanf(p, "%lld", &v) != 1) v = -1;
  ::pclose(p);
  return v;
}

using test_support::ScopedZone;

class DateTime : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog_test::start(LANGUAGE_ENGLISH));
    last_sys_date_ = L_UTILS_u32LastSysDateForTests();
    U_DATETIME_vResetForTests();
    // The view and keyboard tasks' mailboxes, where the dialog's claims go.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    clicks();
  }
  void TearDown() override {
    drain(M_VIEW);
    drain(M_KEYB);
    clicks();
    U_DATETIME_vResetForTests();
    L_UTILS_vSetLastSysDateForTests(last_sys_date_);
    dialog_test::stop();
  }

  static std::vector<std::vector<U32>> drain(MBOX mbox) {
    // Each message as its command followed by the words that tell it apart.
    std::vector<std::vector<U32>> out;
    while (MSGHEADER* m = L_MBOX_Receive(mbox)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(m);
      std::vector<U32> words{static_cast<U32>(g->Cmd)};
      if (g->Cmd == CMD_ID_REGISTER_LAYER) {
        const auto* r = reinterpret_cast<const MSG_REGISTER_LAYER*>(m);
        words.insert(words.end(), {static_cast<U32>(r->layer), static_cast<U32>(r->where_used), r->user,
                                   r->fcidDisplayFlag, r->bDisplay, static_cast<U32>(r->eLocation),
                                   r->pDrawFunction == U_DATETIME_vDrawDateTimeMenu ? 1u : 0u});
      } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
        words.push_back(static_cast<U32>(reinterpret_cast<const MSG_UNREGISTER_LAYER*>(m)->layer));
      } else if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        const auto* k = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(m);
        words.insert(words.end(),
                     {static_cast<U32>(k->mailbox), k->keys, static_cast<U32>(k->state), static_cast<U32>(k->repeat),
                      static_cast<U32>(k->accelerate), static_cast<U32>(k->cursor_mode), static_cast<U32>(k->usage)});
      } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        const auto* k = reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(m);
        words.insert(words.end(), {static_cast<U32>(k->mailbox), k->keys});
      }
      out.push_back(words);
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
  static Click clicks() {
    const bool good = dialog_test::took_signal(SEMA_KEYCLICK_GOOD);
    const bool bad = dialog_test::took_signal(SEMA_KEYCLICK_BAD);
    EXPECT_FALSE(good && bad);
    return good ? Click::Good : bad ? Click::Bad : Click::None;
  }
  static Click key(U32 k, CURSOR_POSITION c = CURSOR_UP) {
    MSG_KEY_CHANGE m{};
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = k;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = c;
    EXPECT_EQ(TRUE, U_DATETIME_bHandleKeys(&m));
    return clicks();
  }
  static Click cursor(CURSOR_POSITION c) { return key(KEY_BIT_CURSOR, c); }
  static DATE_TIME_MENU_STATE focus() { return U_DATETIME_sGetCtrl().eMenuState; }
  static void open() {
    U_DATETIME_vDateTimeSetup();
    drain(M_VIEW);
    drain(M_KEYB);
    clicks();
  }
  // Focuses a field from the Time row (EAST steps) and presses NORTH n times.
  static void raise_field(int east_steps, int n) {
    for (int i = 0; i < east_steps; ++i) cursor(CURSOR_EAST);
    for (int i = 0; i < n; ++i) cursor(CURSOR_NORTH);
    while (focus() != EDIT_TIME && focus() != EDIT_DATE) cursor(CURSOR_WEST);
    if (focus() == EDIT_DATE) cursor(CURSOR_NORTH);
  }
  // Sets every field from a freshly opened dialog (time fields from the
  // Time row, date fields from the Date row).
  static void enter(U32 h, U32 mi, U32 s, U32 mo, U32 d, U32 y) {
    raise_field(1, static_cast<int>(h));
    raise_field(2, static_cast<int>(mi));
    raise_field(3, static_cast<int>(s));
    cursor(CURSOR_SOUTH);  // the Date row
    for (auto [steps, n] : {std::pair{1, mo}, std::pair{2, d}, std::pair{3, y}}) {
      for (int i = 0; i < steps; ++i) cursor(CURSOR_EAST);
      for (U32 i = 0; i < n; ++i) cursor(CURSOR_NORTH);
      while (focus() != EDIT_DATE) cursor(CURSOR_WEST);
    }
    clicks();
  }
  static void to_save() {
    while (focus() > EDIT_TIME) cursor(CURSOR_WEST);
    while (focus() != EDIT_SAVE) cursor(CURSOR_SOUTH);
    clicks();
  }

  U32 last_sys_date_ = 0;
};

TEST_F(DateTime, OpeningClaimsTheLayerAndKeysAndExitAtOnceClosesWithoutTouchingTheClock) {
  L_UTILS_vSetLastSysDateForTests(0);
  U_DATETIME_vDateTimeSetup();
  EXPECT_EQ(TRUE, U_DATETIME_bIsOpen());
  const DATE_TIME_MENU_CTRL c = U_DATETIME_sGetCtrl();
  EXPECT_EQ(EDIT_TIME, c.eMenuState);
  EXPECT_EQ(FALSE, c.bConfirm);
  const DATE_TIME_VALUES v = U_DATETIME_sGetValues();
  for (U32 f : {v.u32Hours, v.u32Minutes, v.u32Seconds, v.u32Month, v.u32Day, v.u32Year}) EXPECT_EQ(0u, f);
  // Layer 351 over every view, shown, user 0, no control item.
  EXPECT_EQ(drain(M_VIEW), (std::vector<std::vector<U32>>{{CMD_ID_REGISTER_LAYER, 351, static_cast<U32>(USED_BY_ALL), 0,
                                                           0, TRUE, static_cast<U32>(SPLIT_FULL_WINDOW), 1}}));
  // Every key but the cursor pad plain, then the cursor pad with repeat and
  // acceleration in four directions, both at dialog level, for mailbox 62.
  EXPECT_EQ(drain(M_KEYB),
            (std::vector<std::vector<U32>>{
                {CMD_ID_REGISTER_FOR_KEYS, 62, 0x1FFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX},
                {CMD_ID_REGISTER_FOR_KEYS, 62, 16, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX}}));
  EXPECT_EQ(Click::None, clicks());

  const S64 before = svc_clock::wall_seconds();
  EXPECT_EQ(Click::None, key(KEY_BIT_EXIT));
  EXPECT_EQ(FALSE, U_DATETIME_bIsOpen());
  EXPECT_EQ(before, svc_clock::wall_seconds());
  EXPECT_EQ(0u, L_UTILS_u32LastSysDateForTests());
  EXPECT_EQ(drain(M_VIEW), (std::vector<std::vector<U32>>{{CMD_ID_UNREGISTER_LAYER, 351}}));
  EXPECT_EQ(drain(M_KEYB), (std::vector<std::vector<U32>>{{CMD_ID_UNREGISTER_FOR_KEYS, 62, 0x1FFEF},
                                                          {CMD_ID_UNREGISTER_FOR_KEYS, 62, 16}}));
}

TEST_F(DateTime, FocusWalksRowsAndFieldsWithGoodAndBadClicks) {
  open();
  struct Step {
    U32 key;
    CURSOR_POSITION cursor;
    DATE_TIME_MENU_STATE after;
    Click click;
  };
  const Step steps[] = {
      {KEY_BIT_CURSOR, CURSOR_NORTH, EDIT_TIME, Click::Bad},  // nothing above the Time row
      {KEY_BIT_CURSOR, CURSOR_WEST, EDIT_TIME, Click::Bad},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_HOURS, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_MINUTES, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_WEST, EDIT_HOURS, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_MINUTES, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_SECONDS, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_DATE, Click::Good},  // from the seconds to the Date row
      {KEY_BIT_CURSOR, CURSOR_WEST, EDIT_DATE, Click::Bad},
      {KEY_BIT_CURSOR, CURSOR_NORTH, EDIT_TIME, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_SOUTH, EDIT_DATE, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_MONTH, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_WEST, EDIT_DATE, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_MONTH, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_DAY, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_WEST, EDIT_MONTH, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_DAY, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_YEAR, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_WEST, EDIT_DAY, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_YEAR, Click::Good},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_SAVE, Click::Good},  // from the year to the Save row
      {KEY_BIT_CURSOR, CURSOR_SOUTH, EDIT_SAVE, Click::Bad},  // nothing below the Save row
      {KEY_BIT_CURSOR, CURSOR_WEST, EDIT_SAVE, Click::Bad},
      {KEY_BIT_CURSOR, CURSOR_EAST, EDIT_SAVE, Click::Bad},  // nothing changed: no save
      {KEY_BIT_CURSOR, CURSOR_NORTH, EDIT_DATE, Click::Good},
      // The diagonals and no direction are bad clicks and move nothing.
      {KEY_BIT_CURSOR, CURSOR_NORTH_EAST, EDIT_DATE, Click::Bad},
      {KEY_BIT_CURSOR, CURSOR_SOUTH_EAST, EDIT_DATE, Click::Bad},
      {KEY_BIT_CURSOR, CURSOR_SOUTH_WEST, EDIT_DATE, Click::Bad},
      {KEY_BIT_CURSOR, CURSOR_NORTH_WEST, EDIT_DATE, Click::Bad},
      {KEY_BIT_CURSOR, CURSOR_UP, EDIT_DATE, Click::Bad},
      // Keys other than EXIT and the cursor pad.
      {KEY_BIT_MENU, CURSOR_UP, EDIT_DATE, Click::Bad},
      {KEY_BIT_VIEW, CURSOR_UP, EDIT_DATE, Click::Bad},
  };
  int n = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(s.click, key(s.key, s.cursor)) << "step " << n;
    EXPECT_EQ(s.after, focus()) << "step " << n;
    ++n;
  }
  EXPECT_EQ(TRUE, U_DATETIME_bIsOpen()) << "EAST on Save with nothing changed keeps the dialog";
  EXPECT_EQ(FALSE, U_DATETIME_sGetCtrl().bDateTimeChanged);
}

TEST_F(DateTime, FieldsWrapAtTheirEnds) {
  struct Case {
    const char* name;
    int east_steps;  // from the row to the field
    bool date_row;
    int preset;  // NORTH presses first
    CURSOR_POSITION press;
    U32 DATE_TIME_VALUES::*field;
    U32 expected;
  };
  const Case cases[] = {
      {"hours 23 up", 1, false, 23, CURSOR_NORTH, &DATE_TIME_VALUES::u32Hours, 0},
      {"hours 0 down", 1, false, 0, CURSOR_SOUTH, &DATE_TIME_VALUES::u32Hours, 23},
      {"hours 22 up", 1, false, 22, CURSOR_NORTH, &DATE_TIME_VALUES::u32Hours, 23},
      {"minutes 59 up", 2, false, 59, CURSOR_NORTH, &DATE_TIME_VALUES::u32Minutes, 0},
      {"minutes 0 down", 2, false, 0, CURSOR_SOUTH, &DATE_TIME_VALUES::u32Minutes, 59},
      {"seconds 59 up", 3, false, 59, CURSOR_NORTH, &DATE_TIME_VALUES::u32Seconds, 0},
      {"seconds 1 down", 3, false, 1, CURSOR_SOUTH, &DATE_TIME_VALUES::u32Seconds, 0},
      {"month 12 up", 1, true, 12, CURSOR_NORTH, &DATE_TIME_VALUES::u32Month, 1},
      {"month 0 down", 1, true, 0, CURSOR_SOUTH, &DATE_TIME_VALUES::u32Month, 12},
      {"month 1 down", 1, true, 1, CURSOR_SOUTH, &DATE_TIME_VALUES::u32Month, 12},
      {"month 2 down", 1, true, 2, CURSOR_SOUTH, &DATE_TIME_VALUES::u32Month, 1},
      {"day 31 up", 2, true, 31, CURSOR_NORTH, &DATE_TIME_VALUES::u32Day, 1},
      {"day 0 down", 2, true, 0, CURSOR_SOUTH, &DATE_TIME_VALUES::u32Day, 31},
      {"day 1 down", 2, true, 1, CURSOR_SOUTH, &DATE_TIME_VALUES::u32Day, 31},
      {"year 38 up", 3, true, 38, CURSOR_NORTH, &DATE_TIME_VALUES::u32Year, 0},
      {"year 37 up", 3, true, 37, CURSOR_NORTH, &DATE_TIME_VALUES::u32Year, 38},
      {"year 0 down", 3, true, 0, CURSOR_SOUTH, &DATE_TIME_VALUES::u32Year, 38},
  };
  for (const Case& c : cases) {
    U_DATETIME_vResetForTests();
    open();
    if (c.date_row) cursor(CURSOR_SOUTH);
    for (int i = 0; i < c.east_steps; ++i) cursor(CURSOR_EAST);
    for (int i = 0; i < c.preset; ++i) cursor(CURSOR_NORTH);
    clicks();
    EXPECT_EQ(Click::Good, cursor(c.press)) << c.name;
    EXPECT_EQ(c.expected, U_DATETIME_sGetValues().*(c.field)) << c.name;
    EXPECT_EQ(TRUE, U_DATETIME_sGetCtrl().bDateTimeChanged) << c.name;
  }
  // The day wraps to 31 whatever the month (February here).
  U_DATETIME_vResetForTests();
  open();
  cursor(CURSOR_SOUTH);
  cursor(CURSOR_EAST);
  cursor(CURSOR_NORTH);
  cursor(CURSOR_NORTH);  // month 2
  cursor(CURSOR_EAST);
  cursor(CURSOR_NORTH);  // day 1
  cursor(CURSOR_SOUTH);
  EXPECT_EQ(2u, U_DATETIME_sGetValues().u32Month);
  EXPECT_EQ(31u, U_DATETIME_sGetValues().u32Day);
}

TEST_F(DateTime, ConfirmationExitClicksByFocusAndWestDiscards) {
  L_UTILS_vSetLastSysDateForTests(0);
  const S64 before = svc_clock::wall_seconds();
  open();
  raise_field(1, 5);  // hours 5
  // EXIT with a change: the confirmation box, a good click.
  EXPECT_EQ(Click::Good, key(KEY_BIT_EXIT));
  EXPECT_EQ(TRUE, U_DATETIME_sGetCtrl().bConfirm);
  EXPECT_EQ(EDIT_TIME, focus());
  // EXIT again with the focus away from Save: still shown, a good click.
  EXPECT_EQ(Click::Good, key(KEY_BIT_EXIT));
  EXPECT_EQ(TRUE, U_DATETIME_sGetCtrl().bConfirm);
  // On Save: a bad click, still shown.
  to_save();
  EXPECT_EQ(TRUE, U_DATETIME_sGetCtrl().bConfirm);
  EXPECT_EQ(Click::Bad, key(KEY_BIT_EXIT));
  EXPECT_EQ(TRUE, U_DATETIME_sGetCtrl().bConfirm);
  EXPECT_EQ(TRUE, U_DATETIME_bIsOpen());
  // WEST declines: closed, flags down, the clock untouched.
  drain(M_VIEW);
  EXPECT_EQ(Click::Good, cursor(CURSOR_WEST));
  EXPECT_EQ(FALSE, U_DATETIME_bIsOpen());
  EXPECT_EQ(FALSE, U_DATETIME_sGetCtrl().bConfirm);
  EXPECT_EQ(FALSE, U_DATETIME_sGetCtrl().bDateTimeChanged);
  EXPECT_EQ(before, svc_clock::wall_seconds());
  EXPECT_EQ(0u, L_UTILS_u32LastSysDateForTests());
  EXPECT_EQ(drain(M_VIEW), (std::vector<std::vector<U32>>{{CMD_ID_UNREGISTER_LAYER, 351}}));
}

TEST_F(DateTime, SavingSetsTheApplicationClockInUtcWhateverTheHostZone) {
  const long long expected = python_timegm(2024, 6, 15, 10, 20, 30);
  ASSERT_GT(expected, 0) << "python3 calendar.timegm";
  for (const char* zone : {"UTC", "America/St_Johns"}) {
    ScopedZone tz(zone);
    L_UTILS_vSetLastSysDateForTests(0);
    timespec host_before{};
    ::clock_gettime(CLOCK_REALTIME, &host_before);
    U_DATETIME_vResetForTests();
    open();
    enter(10, 20, 30, 6, 15, 24);
    const DATE_TIME_VALUES v = U_DATETIME_sGetValues();
    EXPECT_EQ(10u, v.u32Hours);
    EXPECT_EQ(20u, v.u32Minutes);
    EXPECT_EQ(30u, v.u32Seconds);
    EXPECT_EQ(6u, v.u32Month);
    EXPECT_EQ(15u, v.u32Day);
    EXPECT_EQ(24u, v.u32Year);
    // Save through the confirmation: EXIT, then EAST.
    EXPECT_EQ(Click::Good, key(KEY_BIT_EXIT));
    EXPECT_EQ(Click::Good, cursor(CURSOR_EAST));
    EXPECT_EQ(FALSE, U_DATETIME_bIsOpen()) << zone;
    EXPECT_EQ(expected, svc_clock::wall_seconds()) << zone;
    const DATE_TIME_MENU_CTRL c = U_DATETIME_sGetCtrl();
    EXPECT_EQ(EDIT_TIME, c.eMenuState);
    EXPECT_EQ(FALSE, c.bConfirm);
    EXPECT_EQ(FALSE, c.bDateTimeChanged);
    // The host's clock went on as before (no jump of an hour or more).
    timespec host_after{};
    ::clock_gettime(CLOCK_REALTIME, &host_after);
    EXPECT_GE(host_after.tv_sec, host_before.tv_sec) << zone;
    EXPECT_LT(host_after.tv_sec - host_before.tv_sec, 60) << zone;
    // The same fields from the Save row directly.
    L_UTILS_vSetLastSysDateForTests(0);
    U_DATETIME_vResetForTests();
    open();
    enter(10, 20, 30, 6, 15, 24);
    to_save();
    EXPECT_EQ(Click::Good, cursor(CURSOR_EAST));
    EXPECT_EQ(expected, svc_clock::wall_seconds()) << zone;
  }
}

TEST_F(DateTime, OnlyTheHoursChangedHandsOverMonthZeroAndDayZero) {
  // Month 0 and day 0 of year 0 normalise to 30 November 1999.
  const long long expected = python_timegm(1999, 11, 30, 7, 0, 0);
  ASSERT_GT(expected, 0);
  L_UTILS_vSetLastSysDateForTests(0);
  open();
  raise_field(1, 7);
  to_save();
  EXPECT_EQ(Click::Good, cursor(CURSOR_EAST));
  EXPECT_EQ(expected, svc_clock::wall_seconds());
  std::tm t{};
  const time_t now = static_cast<time_t>(svc_clock::wall_seconds());
  ::gmtime_r(&now, &t);
  EXPECT_EQ(1999, t.tm_year + 1900);
  EXPECT_EQ(10, t.tm_mon);
  EXPECT_EQ(30, t.tm_mday);
}

TEST_F(DateTime, SaveWithinAnHourOfTheLastAcceptedValueLeavesTheClockAndCloses) {
  const long long target = python_timegm(2024, 6, 15, 10, 20, 30);
  ASSERT_GT(target, 0);
  struct Case {
    long long last;  // the value the clock service accepted last
    bool applied;
  };
  const Case cases[] = {
      {target - 3599, false},
      {target - 3600, true},
      {target + 3599, false},
      {target + 3600, true},
  };
  // The clock stands a day away from the fields before each save.
  const S64 before = target - 86400;
  for (const Case& c : cases) {
    L_UTILS_vSetLastSysDateForTests(static_cast<U32>(c.last));
    svc_clock::set_wall_seconds(before);
    U_DATETIME_vResetForTests();
    open();
    enter(10, 20, 30, 6, 15, 24);
    to_save();
    EXPECT_EQ(Click::Good, cursor(CURSOR_EAST)) << c.last - target;
    EXPECT_EQ(FALSE, U_DATETIME_bIsOpen()) << c.last - target;
    EXPECT_EQ(c.applied ? target : before, svc_clock::wall_seconds()) << c.last - target;
    drain(M_VIEW);
    drain(M_KEYB);
  }
}

// ---- Drawing ----

constexpr S32 X = 288;
constexpr S32 Y = 105;

// Leaves the page as PNG in the test's folder (decoded back) and, with
// TORVEX_UI_PNG_DIR set, there too.
void keep_png(const Screen& s, const std::string& dir, const char* name) {
  const std::string path = dir + "/" + name;
  ASSERT_EQ(TRUE, PNG_bWriteRgb565(path.c_str(), reinterpret_cast<const COLOR*>(s.words.data()), 800, 480, 1600));
  if (const char* keep = std::getenv("TORVEX_UI_PNG_DIR"); keep != nullptr) {
    const std::string kept = std::string(keep) + "/" + name;
    PNG_bWriteRgb565(kept.c_str(), reinterpret_cast<const COLOR*>(s.words.data()), 800, 480, 1600);
  }
  test_support::DecodedPng png;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(path, &png, &error)) << error;
  EXPECT_EQ(800, png.width);
  EXPECT_EQ(480, png.height);
}

// Columns of the band [y0, y0 + h) that hold a pixel of colour c, first and last.
std::pair<S32, S32> ink_span(const Screen& s, COLOR c, S32 x0, S32 x1, S32 y0, S32 h) {
  S32 first = -1;
  S32 last = -1;
  for (S32 x = x0; x < x1; ++x) {
    if (s.count(c, x, y0, 1, h) > 0) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

TEST_F(DateTime, DrawsBodyTitleBarAndTheFocusedRowAndField) {
  test_support::TempRoot root{test_support::kFolderOnly};
  open();
  Screen s(0x001F);
  U_DATETIME_vDrawDateTimeMenu(&s.bmp, nullptr);
  keep_png(s, root.path(), "datetime.png");
  // Body at least 384 wide, centred where a 384-wide body at 288 is, 269
  // high from y 105, in entry 129, outlined in 67.
  const DATE_TIME_LAYOUT l = U_DATETIME_sLayout();
  const S32 X = l.s32X;
  const S32 W = l.s32Width;
  EXPECT_GE(W, 384);
  EXPECT_NEAR(X + W / 2.0, 288 + 192, 1.0);
  EXPECT_EQ(table(129), s.at(X + 10, Y + 150));
  EXPECT_EQ(table(129), s.at(X + W - 1 - 10, Y + 5));
  EXPECT_EQ(table(67), s.at(X, Y + 150));
  EXPECT_EQ(table(67), s.at(X + W - 1, Y + 150));
  EXPECT_EQ(table(67), s.at(X + 150, Y));
  EXPECT_EQ(0x001F, s.at(X - 1, Y + 150));
  EXPECT_EQ(0x001F, s.at(X + W, Y + 150));
  EXPECT_EQ(0x001F, s.at(X + 150, Y - 1));
  // The title bar from y 372 (69 high) in entry 64 with its outline.
  EXPECT_EQ(table(67), s.at(X + 30, 372));
  EXPECT_EQ(table(64), s.at(X + 5, 375));
  EXPECT_EQ(table(129), s.at(X + 30, 371));
  EXPECT_EQ(table(67), s.at(X + 30, 372 + 68));
  EXPECT_EQ(0x001F, s.at(X + 30, 372 + 69));
  // "Enter Time and Date" in entry 68 on its baseline, centred in the width.
  const auto [first, last] = ink_span(s, table(68), X + 3, X + W - 3, Y + 268 + 23, 14);
  ASSERT_GT(first, X);
  EXPECT_NEAR((first + last) / 2.0, X + W / 2.0, 3.0);
  EXPECT_EQ(0, s.count(table(68), X + 3, Y + 268 + 23 - 4, W - 6, 3)) << "nothing below the baseline's descent";
  // The focused Time row filled in 64; the Date and Save rows are not.
  EXPECT_EQ(table(64), s.at(X + 20 + 3, Y + 178 + 3));
  EXPECT_EQ(table(67), s.at(X + 20, Y + 178 + 17));
  EXPECT_EQ(table(129), s.at(X + 20 + 3, Y + 71 + 3));
  EXPECT_EQ(table(129), s.at(X + 20 + 3, Y + 15 + 3));
  // The row's right arrow in entry 131.
  EXPECT_GT(s.count(table(131), X + 20, Y + 178, l.s32LabelWidth, 35), 20);
  // Digit boxes outlined, not filled while the focus is on a row.
  for (S32 c : l.s32Column) {
    EXPECT_EQ(table(67), s.at(X + c, Y + 164 + 30)) << c;
    EXPECT_EQ(table(129), s.at(X + c + 2, Y + 164 + 2)) << c;
    EXPECT_EQ(table(67), s.at(X + c, Y + 59 + 30)) << c;
    EXPECT_GT(s.count(table(68), X + c, Y + 164, l.s32DigitWidth, 65), 50) << "digits " << c;
  }

  // The focus on the minutes: that box filled in 64, the row not.
  cursor(CURSOR_EAST);
  cursor(CURSOR_EAST);
  Screen t(0x001F);
  U_DATETIME_vDrawDateTimeMenu(&t.bmp, nullptr);
  EXPECT_EQ(table(64), t.at(X + l.s32Column[1] + 3, Y + 164 + 3));
  EXPECT_EQ(table(129), t.at(X + l.s32Column[0] + 3, Y + 164 + 3));
  EXPECT_EQ(table(129), t.at(X + 20 + 3, Y + 178 + 3));
}

// In every face the boxes, the separators and the headings keep apart: each
// digit box's outline stays whole (no ":" or "/" over it), each separator
// lies in the gap between its two boxes, and the headings' text boxes,
// measured with the face, neither overlap nor leave the body. The dialog's
// text uses the bold faces of its sizes (the Unicode face in the wide
// languages).
TEST_F(DateTime, BoxesSeparatorsAndHeadingsKeepApartInEveryFace) {
  test_support::TempRoot root{test_support::kFolderOnly};
  for (U32 language : {static_cast<U32>(LANGUAGE_ENGLISH), static_cast<U32>(LANGUAGE_GERMAN),
                       static_cast<U32>(LANGUAGE_JAPANESE)}) {
    SCOPED_TRACE(language);
    dialog_test::set_language(language);
    open();
    raise_field(1, 8);  // hours 08
    Screen s(0x001F);
    U_DATETIME_vDrawDateTimeMenu(&s.bmp, nullptr);
    if (language == LANGUAGE_ENGLISH) keep_png(s, root.path(), "datetime_fit.png");
    if (language == LANGUAGE_JAPANESE) keep_png(s, root.path(), "datetime_fit_wide.png");
    const DATE_TIME_LAYOUT l = U_DATETIME_sLayout();
    const S32 X = l.s32X;
    const S32 W = l.s32Width;
    const S32 D = l.s32DigitWidth;
    // The boxes lie right of the row labels and inside the body.
    EXPECT_GT(l.s32Column[0], 20 + l.s32LabelWidth);
    EXPECT_LE(l.s32Column[2] + D, W - 8);
    for (S32 row : {Y + 164, Y + 59}) {
      for (int c = 0; c < 3; ++c) {
        const S32 left = X + l.s32Column[c];
        const S32 right = left + D - 1;
        // The outlines' straight sides (the corners are rounded).
        for (S32 y = row + 3; y < row + 62; ++y) {
          ASSERT_EQ(table(67), s.at(left, y)) << "column " << c << " left side at y " << y;
          ASSERT_EQ(table(67), s.at(right, y)) << "column " << c << " right side at y " << y;
        }
        if (c == 0) continue;
        // The separator: ink in the gap, clear of both boxes.
        const S32 gap0 = X + l.s32Column[c - 1] + D;
        const S32 gap1 = left - 1;
        ASSERT_LT(gap0, gap1);
        EXPECT_GT(s.count(table(68), gap0, row, gap1 - gap0 + 1, 65), 10) << "separator " << c;
        EXPECT_EQ(s.count(table(68), gap0, row, 1, 65), 0) << "separator " << c << " touches the left box";
        EXPECT_EQ(s.count(table(68), gap1, row, 1, 65), 0) << "separator " << c << " touches the right box";
      }
    }
    // Headings: their text boxes in the face.
    const FONT_DEF* f14 = menu_draw::bold14();
    ASSERT_EQ(f14, U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr);
    const MENU_TITLE rows[2][3] = {{&Hours, &Minutes, &Seconds_}, {&Month, &Day, &Year}};
    for (const auto& headings : rows) {
      S32 previousRight = X;
      for (int c = 0; c < 3; ++c) {
        char buffer[menu_draw::TITLE_BUFFER];
        const char* text = menu_draw::title(headings[c], buffer);
        const S32 w = menu_draw::text_width(f14, text);
        const S32 left = X + l.s32Column[c] + D / 2 - w / 2;
        EXPECT_GT(left, previousRight) << "heading " << c << " overlaps the one before";
        previousRight = left + w - 1;
      }
      EXPECT_LT(previousRight, X + W - 2) << "the last heading leaves the body";
    }
    // No ink of the dialog outside its body and title bar.
    EXPECT_EQ(s.count_not(0x001F, 0, 0, X, 480), 0);
    EXPECT_EQ(s.count_not(0x001F, X + W, 0, 800 - X - W, 480), 0);
    U_DATETIME_vResetForTests();
  }
  dialog_test::set_language(LANGUAGE_ENGLISH);
}

TEST_F(DateTime, DrawsTheConfirmationBoxCentredRightOfTheReadouts) {
  test_support::TempRoot root{test_support::kFolderOnly};
  open();
  raise_field(1, 3);
  key(KEY_BIT_EXIT);
  ASSERT_EQ(TRUE, U_DATETIME_sGetCtrl().bConfirm);
  Screen s(0x001F);
  U_DATETIME_vDrawDateTimeMenu(&s.bmp, nullptr);
  keep_png(s, root.path(), "datetime_confirm.png");
  // The box is 138 high from y 171; find its outline on a row through it.
  constexpr S32 by = (480 - 138) / 2;
  ASSERT_EQ(171, by);
  S32 left = -1;
  for (S32 x = 160; x < 800 && left < 0; ++x)
    if (s.at(x, by + 70) == table(71)) left = x - 2;
  ASSERT_GT(left, 160);
  S32 right = -1;
  for (S32 x = 799; x > left && right < 0; --x)
    if (s.at(x, by + 70) == table(71)) right = x + 2;
  const S32 W = right - left + 1;
  EXPECT_EQ(left, (800 - W - 160) / 2 + 160);
  EXPECT_EQ(table(67), s.at(left, by + 70));
  EXPECT_EQ(table(67), s.at(right, by + 70));
  // Filled in 71 from two pixels in, 138 high.
  EXPECT_EQ(table(71), s.at(left + 10, by + 3));
  EXPECT_EQ(table(71), s.at(left + 10, by + 134));
  EXPECT_EQ(table(67), s.at(left + W / 2, by));
  EXPECT_EQ(table(67), s.at(left + W / 2, by + 137));
  EXPECT_NE(table(71), s.at(left + W / 2, by - 1));
  EXPECT_NE(table(71), s.at(left + W / 2, by + 138));
  // The dividing line at by + 92 across the box.
  EXPECT_EQ(table(67), s.at(left + 3, by + 92));
  EXPECT_EQ(table(67), s.at(right - 3, by + 92));
  // Text and icon above the line, "Save Changes?" below it, the answers at
  // the bottom: ink in each band.
  EXPECT_GT(s.count_not(table(71), left + 4, by + 104, W - 8, 20), 40);
  EXPECT_GT(s.count(table(68), left + 4, by + 57, W - 8, 13), 40);
  EXPECT_GT(s.count(table(68), left + 4, by + 5, 60, 23), 40) << "left arrow and No";
  EXPECT_GT(s.count(table(68), right - 60, by + 5, 56, 23), 40) << "Yes and right arrow";
}

}  // namespace
