// The waypoint editor: opened on stored waypoints through its setup, driven
// by keys through the edit layer's dispatcher, its saves read back from the
// store, and its pages drawn (and written as PNG beside the build).
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/png_write.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_truetype.h"
#include "nav/t_nav_alarm.h"
#include "nav_edit_env.h"
#include "navdata/datum.h"
#include "navdata/nav_icons.h"
#include "navdata/nv_math.h"
#include "navmanager/t_nav_edit_text.h"
#include "support/language_env.h"
#include "support/test_paths.h"
#include "text/phrases.h"
#include "ui/u_alarm_msg.h"

namespace {

using nav_edit_env::NavEditTest;
using nav_edit_env::Pressed;

// The editor's callbacks are passed as plain functions, so the slot numbers they report are
// collected in these two globals. SetUp empties them, but within one test they keep growing: a
// test that saves or cancels in a loop has to clear them between its rounds.
std::vector<U32> g_saved;
std::vector<U32> g_cancelled;

// The fixture adds to the base test a known position format and datum, a mailbox for alarm texts,
// and helpers that move the editor by keys. The helpers use ASSERT, which returns from the helper
// alone; after such a failure the test body itself still runs on.
class WaypointEdit : public NavEditTest {
 protected:
  void SetUp() override {
    NavEditTest::SetUp();
    // Registers the mailbox M_ALARM under 'TALR', so that alarms the editor raises can be received
    // by alarms() below.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    // With these two entries absent the editor works in WGS-84 and in degrees with decimal
    // minutes, which is what the expected texts of most tests assume. A test that sets either
    // entry therefore does not affect the next one.
    H_DATABASE_vDeleteEntry(FOURCC("SDTM"));
    H_DATABASE_vDeleteEntry(FOURCC("SIPF"));
    language_env::set_language(LANGUAGE_ENGLISH);
    // Called for its side effect: it empties the mailbox, so an alarm left from earlier is not
    // counted against this test.
    alarms();
    g_saved.clear();
    g_cancelled.clear();
  }
  void TearDown() override {
    T_NAV_EDIT_vResetState();
    T_NAV_vClearNavUIError();
    alarms();
    language_env::set_language(LANGUAGE_ENGLISH);
    L_UTILS_vSetLanguageReader(nullptr);
    U_WSTRING_vUpdateCurrentLanguage();
    NavEditTest::TearDown();
  }

 public:
  // The texts posted to the alarm task since the last look.
  static std::vector<std::string> alarms() {
    // Runs until the mailbox gives null, so a second call in a row returns an empty list. Messages
    // with another command are taken out and dropped too, and a set message with no text counts as
    // an empty string, which keeps the number of entries equal to the number of alarms set.
    std::vector<std::string> out;
    while (MSGHEADER* m = L_MBOX_Receive(M_ALARM)) {
      const auto* gm = reinterpret_cast<const GENERIC_MESSAGE*>(m);
      if (gm->Cmd == CMD_ID_SET_ALARM) {
        const auto* a = reinterpret_cast<const ALARM_SET_MESSAGE*>(m);
        out.emplace_back(a->pMessageString != nullptr ? a->pMessageString : "");
      }
      // The text is copied into the string before the mail is released, as the message must not be
      // read after this.
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
  // True for exactly one alarm with this text. Looking empties the mailbox, so it is asked once
  // after each refused key; asked twice for the same key it would be false the second time.
  static bool invalid_longitude_shown() {
    const std::vector<std::string> seen = alarms();
    return seen.size() == 1 && seen[0] == "Invalid Longitude";
  }
  static POINT metres(double lat, double lon) {
    const POSITION pos{lat, lon};
    POINT pt{};
    EXPECT_EQ(nv_DegrToMeter(&pos, &pt), NV_OK);
    return pt;
  }
  // A waypoint stored at a point in Mercator metres.
  static U16 stored(const char* name, POINT pt, U8 kind = NAV_SLOT_WAYPOINT, U8 icon = 0, U16 depth = 0) {
    // The result is the slot in the waypoint table, with 0xFFFF standing for a waypoint that was
    // not added. Tests that want a wide name switch to the Unicode language before they call this.
    WAYPOINT w = nav_tables::make_waypoint(kind, false, pt.x, pt.y, nav_tables::kNow, name);
    w.u8Icon = icon;
    w.u16Depth = depth;
    const U16 i = T_NAV_nAddWaypoint(&w, TRUE);
    EXPECT_NE(i, 0xFFFF);
    return i;
  }
  static void on_save(U32 nIndex) { g_saved.push_back(nIndex); }
  static void on_cancel(U32 nIndex) { g_cancelled.push_back(nIndex); }
  // Opens the editor and then throws away what opening itself posted to the key and view
  // mailboxes, along with any pending click signals. What a test reads next then comes from its
  // own keys.
  static void open_editor(U16 slot) {
    T_NAV_EDIT_vEditWaypointSetup(slot, on_save, on_cancel, &Edit_Waypoint);
    drain(M_KEYB);
    drain(M_VIEW);
    clear_signals();
  }
  // A reference into the live table and not a copy, so it shows the slot as it is when read,
  // including what a later save writes there.
  static const WAYPOINT& in_store(U16 slot) { return T_NAV_pWaypointTable()[slot]; }
  static std::string lat() { return s_WptEdit.sLat; }
  static std::string lon() { return s_WptEdit.sLon; }
  // The narrow name of the editor's copy.
  static std::string name() { return std::string(s_WptEdit.Waypoint.sName, strnlen(s_WptEdit.Waypoint.sName, 12)); }
  // The wide name lies in the same 12 bytes as 16-bit units, high byte first, and ends at a zero
  // unit. The bytes 0xFD 0xD0 give 0xFDD0; without the casts to U8 a char above 0x7F could be
  // sign-extended and spoil the upper half.
  static std::vector<U16> wide_name() {
    std::vector<U16> out;
    const char* n = s_WptEdit.Waypoint.sName;
    for (int p = 0; p + 1 < 12; p += 2) {
      const U16 u = static_cast<U16>((static_cast<U8>(n[p]) << 8) | static_cast<U8>(n[p + 1]));
      if (u == 0) break;
      out.push_back(u);
    }
    return out;
  }
  // Along the rows from Name to the row's value state.
  static void enter(WPT_EDIT_STATE eValue) {
    ASSERT_EQ(s_WptEdit.eState, WPT_EDIT_NAME);
    for (U32 i = WPT_EDIT_NAME; i + 1 < eValue; i += 2) ASSERT_TRUE(good(down()));
    ASSERT_TRUE(good(right()));
    ASSERT_EQ(s_WptEdit.eState, eValue);
  }
  // Right until the position is p (a digit of the text).
  static void to_position(S32 p) {
    for (int i = 0; i < 40 && s_WptEdit.nPosition != p; ++i) ASSERT_TRUE(good(right()));
    ASSERT_EQ(s_WptEdit.nPosition, p);
  }
  // The row Save through the cursor, from any row.
  static void save_by_row() {
    for (int i = 0; i < 6 && s_WptEdit.eState != WPT_EDIT_SAVE; ++i) ASSERT_TRUE(good(down()));
    ASSERT_EQ(s_WptEdit.eState, WPT_EDIT_SAVE);
    ASSERT_TRUE(good(right()));
  }
};

// Joined to the strings as a char of its own: written inside a literal, as in "\xBA30", the hex
// escape would swallow the digits that follow.
constexpr char kDeg = '\xBA';

// ---- Opening ----

TEST_F(WaypointEdit, OpensOnTheNameRowWithTheStoredWaypointInThePositionFormat) {
  const POINT pt = metres(45.5, -122.25);
  const U16 slot = stored("DOCK", pt, NAV_SLOT_WAYPOINT, 12);
  // Setup is called directly here, since open_editor would drain the very messages that are
  // checked next.
  T_NAV_EDIT_vEditWaypointSetup(slot, on_save, on_cancel, &Edit_Waypoint);
  // Keys claimed twice and the layer registered over every view.
  const std::vector<manager_env::Posted> keys = drain(M_KEYB);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].keys, 0x1FFEFu);
  EXPECT_EQ(keys[1].keys, static_cast<U32>(KEY_BIT_CURSOR));
  const std::vector<manager_env::Posted> view = drain(M_VIEW);
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].layer, static_cast<U32>(NAV_EDIT_LAYER));
  EXPECT_EQ(state(), NAV_EDIT_WAYPOINT);
  EXPECT_EQ(s_pNavEditTitle, &Edit_Waypoint);
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_NAME);
  EXPECT_EQ(s_WptEdit.nPosition, 0);
  EXPECT_EQ(s_WptEdit.nIndex, slot);
  EXPECT_EQ(s_WptEdit.ePosFormat, F_DD_MM_MMM);  // no 'SIPF'
  EXPECT_EQ(name(), "DOCK");
  EXPECT_EQ(s_WptEdit.Waypoint.u8Icon, 12);
  // Half a degree is 30 minutes and a quarter is 15, and the sign of the longitude has become the
  // letter W.
  EXPECT_EQ(lat(), std::string("N 45") + kDeg + "30.000'");
  EXPECT_EQ(lon(), std::string("W 122") + kDeg + "15.000'");
  // Filling in the texts must not count as a change, or EXIT would ask about saving a waypoint
  // nobody touched.
  EXPECT_EQ(s_WptEdit.bDirty, FALSE);
  EXPECT_EQ(s_WptEdit.bLatDirty, FALSE);
  EXPECT_EQ(s_WptEdit.bLonDirty, FALSE);

  struct Format {
    NAV_FORMAT_ENUM format;
    std::string lat;
    std::string lon;
  };
  const Format formats[] = {
      {F_DD_DDDDD, std::string("N 45.50000") + kDeg, std::string("W 122.25000") + kDeg},
      {F_DD_MM_SS, std::string("N 45") + kDeg + "30'00\"", std::string("W 122") + kDeg + "15'00\""},
  };
  // The format is read when the editor opens, so each round stores the new one first and opens
  // again. The same 0.25 degrees shows as .25000 or as 15'00".
  for (const Format& f : formats) {
    H_DATABASE_bUpdateValueU32(FOURCC("SIPF"), f.format, P_NORMAL);
    open_editor(slot);
    EXPECT_EQ(s_WptEdit.ePosFormat, f.format);
    EXPECT_EQ(lat(), f.lat);
    EXPECT_EQ(lon(), f.lon);
  }
}

TEST_F(WaypointEdit, ThePositionIsShownInTheUsersDatumAndSavedBackFromIt) {
  const POINT pt = metres(51.25, 1.5);
  const U16 slot = stored("D", pt);
  H_DATABASE_bUpdateValueU32(FOURCC("SDTM"), DATUM_European_1950_mean, P_NORMAL);
  open_editor(slot);
  POSITION wgs{};
  nv_MeterToDegr(&pt, &wgs);
  POSITION local{};
  // The expected text is built by the same conversion and formatter the position should pass
  // through: metres to WGS-84 degrees, then to the user's datum, then to text.
  WGS84_2_Datum(wgs.lat, wgs.lon, &local.lat, &local.lon, DATUM_European_1950_mean);
  char want[U_NAV_POSITION_TEXT_BYTES] = {};
  U_NAV_vFormatPosition(D_POSITION_LAT, local.lat, want, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
  EXPECT_EQ(lat(), want);
  EXPECT_NE(lat(), std::string("N 51") + kDeg + "15.000'");  // the shift shows
  U_NAV_vFormatPosition(D_POSITION_LON, local.lon, want, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
  EXPECT_EQ(lon(), want);

  // One latitude digit up, saved: the text read back through the datum.
  enter(WPT_EDIT_LAT_VALUE);
  // Position 2 is the tens digit of the degrees, after the letter and the blank, so Up turns 5
  // into 6 and moves the latitude ten degrees north.
  to_position(2);
  ASSERT_TRUE(good(up()));
  double typed = 0.0;
  double typedLon = 0.0;
  ASSERT_TRUE(U_NAV_bParsePosition(D_POSITION_LAT, s_WptEdit.sLat, &typed, F_DD_MM_MMM, LANGUAGE_ENGLISH));
  ASSERT_TRUE(U_NAV_bParsePosition(D_POSITION_LON, s_WptEdit.sLon, &typedLon, F_DD_MM_MMM, LANGUAGE_ENGLISH));
  POSITION back{};
  // The conversion between datums takes both coordinates together, so the longitude text is read
  // as well although only the latitude was edited.
  Datum_2_WGS84(DATUM_European_1950_mean, typed, typedLon, &back.lat, &back.lon);
  POINT expected{};
  nv_DegrToMeter(&back, &expected);
  ASSERT_TRUE(good(exit_key()));
  save_by_row();
  EXPECT_EQ(in_store(slot).pt.y, expected.y);
  // The longitude was not changed by a key, so its metres stay the stored ones and are not
  // replaced by what the datum round trip gives for it.
  EXPECT_EQ(in_store(slot).pt.x, pt.x);
}

// ---- Rows ----

struct RowCase {
  WPT_EDIT_STATE from;
  bool mob;
  CURSOR_POSITION dir;
  WPT_EDIT_STATE to;
};

TEST_F(WaypointEdit, RowsFollowTheNextStateTableForTheWaypointsKind) {
  const CURSOR_POSITION N = CURSOR_NORTH, E = CURSOR_EAST, S = CURSOR_SOUTH, W = CURSOR_WEST;
  // East on Save is left out because it saves, and so are the name and position values, where the
  // keys move through the text or change it. Left and Right on the icon value do move between
  // rows, so they are in the table.
  const RowCase cases[] = {
      {WPT_EDIT_NAME, false, N, WPT_EDIT_NAME},       {WPT_EDIT_NAME, false, E, WPT_EDIT_NAME_VALUE},
      {WPT_EDIT_NAME, false, S, WPT_EDIT_LAT},        {WPT_EDIT_NAME, false, W, WPT_EDIT_NAME},
      {WPT_EDIT_LAT, false, N, WPT_EDIT_NAME},        {WPT_EDIT_LAT, false, E, WPT_EDIT_LAT_VALUE},
      {WPT_EDIT_LAT, false, S, WPT_EDIT_LON},         {WPT_EDIT_LAT, false, W, WPT_EDIT_NAME},
      {WPT_EDIT_LON, false, N, WPT_EDIT_LAT},         {WPT_EDIT_LON, false, E, WPT_EDIT_LON_VALUE},
      {WPT_EDIT_LON, false, S, WPT_EDIT_ICON},        {WPT_EDIT_LON, false, W, WPT_EDIT_LAT},
      {WPT_EDIT_ICON, false, N, WPT_EDIT_LON},        {WPT_EDIT_ICON, false, E, WPT_EDIT_ICON_VALUE},
      {WPT_EDIT_ICON, false, S, WPT_EDIT_SAVE},       {WPT_EDIT_ICON, false, W, WPT_EDIT_LON},
      {WPT_EDIT_ICON_VALUE, false, E, WPT_EDIT_SAVE}, {WPT_EDIT_ICON_VALUE, false, W, WPT_EDIT_ICON},
      {WPT_EDIT_SAVE, false, N, WPT_EDIT_ICON},       {WPT_EDIT_SAVE, false, S, WPT_EDIT_SAVE},
      {WPT_EDIT_SAVE, false, W, WPT_EDIT_ICON},
      // A man-overboard waypoint walks Name and Save only.
      {WPT_EDIT_NAME, true, S, WPT_EDIT_SAVE},        {WPT_EDIT_SAVE, true, N, WPT_EDIT_NAME},
      {WPT_EDIT_SAVE, true, W, WPT_EDIT_NAME},        {WPT_EDIT_SAVE, true, S, WPT_EDIT_SAVE},
  };
  const U16 normal = stored("N", metres(10, 10));
  const U16 mob = stored("M", metres(11, 11), NAV_SLOT_MOB_WAYPOINT);
  for (const RowCase& c : cases) {
    open_editor(c.mob ? mob : normal);
    // The state is set by hand so that each entry is tested without walking to it. The position
    // starts at 3, so finding 0 afterwards shows that the key reset it.
    s_WptEdit.eState = c.from;
    s_WptEdit.nPosition = 3;
    const Pressed p = key(KEY_BIT_CURSOR, c.dir);
    const std::string where = std::to_string(c.from) + "/" + std::to_string(c.mob) + "/" + std::to_string(c.dir);
    EXPECT_TRUE(good(p)) << where;
    EXPECT_EQ(s_WptEdit.eState, c.to) << where;
    EXPECT_EQ(s_WptEdit.nPosition, 0) << where;
    EXPECT_EQ(state(), NAV_EDIT_WAYPOINT) << where;
  }
  EXPECT_TRUE(g_saved.empty());
  // The kind-dependent entries were rewritten for the waypoint of the last key.
  EXPECT_EQ(s_aeNextState[WPT_EDIT_NAME][2], WPT_EDIT_SAVE);
  open_editor(normal);
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(s_aeNextState[WPT_EDIT_NAME][2], WPT_EDIT_LAT);
  EXPECT_EQ(s_aeNextState[WPT_EDIT_SAVE][0], WPT_EDIT_ICON);
  EXPECT_EQ(s_aeNextState[WPT_EDIT_SAVE][3], WPT_EDIT_ICON);
}

TEST_F(WaypointEdit, AHeldStepClicksOnceAndOtherKeysAreRefused) {
  open_editor(stored("AB", metres(10, 10)));
  enter(WPT_EDIT_NAME_VALUE);
  // The three Ups are one held key with a rising count: each steps the letter, from A through B
  // and C to D, but just the first gives a click.
  EXPECT_TRUE(good(up(1)));
  EXPECT_TRUE(silent(up(2)));
  EXPECT_TRUE(silent(up(3)));
  EXPECT_EQ(s_WptEdit.Waypoint.sName[0], 'D');
  // Zoom is taken and answered with the refusing sound, while Menu is reported as not used.
  // Neither closes the editor.
  EXPECT_TRUE(bad(key(KEY_BIT_ZOOM_IN)));
  EXPECT_EQ(key(KEY_BIT_MENU).used, FALSE);
  EXPECT_EQ(state(), NAV_EDIT_WAYPOINT);
}

// ---- Positions ----

// Every digit of both texts in every format: Up steps it through its own
// range and wraps to 0, Down from 0 gives the top; nothing else changes.
TEST_F(WaypointEdit, EachDigitStepsWithinItsRangeWithoutCarrying) {
  // The tops list the highest value of each digit from left to right, with blanks, points and
  // signs left out. The tens of minutes and seconds end at 5, the first latitude digit at 7 and
  // the first longitude digit at 1.
  struct Format {
    NAV_FORMAT_ENUM format;
    std::vector<int> latTops;
    std::vector<int> lonTops;
  };
  const Format formats[] = {
      {F_DD_MM_MMM, {7, 9, 5, 9, 9, 9, 9}, {1, 9, 9, 5, 9, 9, 9, 9}},
      {F_DD_DDDDD, {7, 9, 9, 9, 9, 9, 9}, {1, 9, 9, 9, 9, 9, 9, 9}},
      {F_DD_MM_SS, {7, 9, 5, 9, 5, 9}, {1, 9, 9, 5, 9, 5, 9}},
  };
  const U16 slot = stored("W", metres(45.5, 10.0));
  for (const Format& f : formats) {
    H_DATABASE_bUpdateValueU32(FOURCC("SIPF"), f.format, P_NORMAL);
    for (const bool latitude : {true, false}) {
      open_editor(slot);
      enter(latitude ? WPT_EDIT_LAT_VALUE : WPT_EDIT_LON_VALUE);
      // Points into the editor's own buffer, so it follows each key; the copy in before is what
      // the text is compared with once the digit has been brought back.
      const char* text = latitude ? s_WptEdit.sLat : s_WptEdit.sLon;
      const std::vector<int>& tops = latitude ? f.latTops : f.lonTops;
      for (size_t k = 0; k < tops.size(); ++k) {
        const std::string where = std::to_string(f.format) + (latitude ? " lat " : " lon ") + std::to_string(k);
        ASSERT_TRUE(good(right())) << where;
        const S32 p = s_WptEdit.nPosition;
        ASSERT_GE(text[p], '0') << where;
        ASSERT_LE(text[p], '9') << where;
        const std::string before = text;
        const int start = text[p] - '0';
        // Up from the start to the top, then one more wraps to 0.
        for (int d = start + 1; d <= tops[k]; ++d) {
          ASSERT_TRUE(good(up())) << where;
          ASSERT_EQ(text[p], '0' + d) << where;
        }
        ASSERT_TRUE(good(up())) << where;
        EXPECT_EQ(text[p], '0') << where;
        ASSERT_TRUE(good(down())) << where;
        EXPECT_EQ(text[p], '0' + tops[k]) << where;
        // Back to the start: the rest of the text never changed.
        while (text[p] != before[p]) ASSERT_TRUE(good(down())) << where;
        EXPECT_EQ(std::string(text), before) << where;
      }
      // Past the last digit the value is left (an unchanged longitude passes).
      ASSERT_TRUE(good(right()));
      EXPECT_EQ(s_WptEdit.eState, latitude ? WPT_EDIT_LON : WPT_EDIT_ICON);
      EXPECT_EQ(s_WptEdit.nPosition, 0);
      T_NAV_EDIT_vResetState();
    }
  }
}

TEST_F(WaypointEdit, TheFirstLatitudeDigitNeverReachesEight) {
  open_editor(stored("W", metres(45.5, 10.0)));
  enter(WPT_EDIT_LAT_VALUE);
  to_position(2);
  std::string seen;
  // From 4 the presses give 5, 6, 7 and then 0. The units digit keeps its 5 throughout, as a wrap
  // does not carry into its neighbour.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(good(up()));
    seen += s_WptEdit.sLat[2];
  }
  EXPECT_EQ(seen, "5670");
  EXPECT_EQ(s_WptEdit.sLat[3], '5');
  ASSERT_TRUE(good(down()));
  EXPECT_EQ(s_WptEdit.sLat[2], '7');
  // Each coordinate has its own mark besides the common one. Saving depends on this, because a
  // coordinate that is not marked keeps its stored metres.
  EXPECT_EQ(s_WptEdit.bLatDirty, TRUE);
  EXPECT_EQ(s_WptEdit.bLonDirty, FALSE);
  EXPECT_EQ(s_WptEdit.bDirty, TRUE);
}

// In a Unicode language the text is 16-bit units and a digit may be full
// width: one that steps keeps its width, one that wraps is written plain.
TEST_F(WaypointEdit, AFullWidthDigitThatWrapsIsWrittenPlain) {
  language_env::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  open_editor(stored("W", metres(45.5, 10.0)));
  enter(WPT_EDIT_LAT_VALUE);
  // Reads and writes one 16-bit unit with the high byte first, at a byte offset, so neighbouring
  // characters are two apart.
  const auto unit = [](S32 p) {
    return static_cast<U16>(static_cast<U8>(s_WptEdit.sLat[p]) << 8 | static_cast<U8>(s_WptEdit.sLat[p + 1]));
  };
  const auto put = [](S32 p, U16 u) {
    s_WptEdit.sLat[p] = static_cast<char>(u >> 8);
    s_WptEdit.sLat[p + 1] = static_cast<char>(u & 0xFF);
  };
  const struct {
    S32 p;  // bytes: the first degree digit at 4, the first minute digit at 10
    U16 from;
    bool up;
    U16 to;
  } cases[] = {
      {4, 0xFF13, true, 0xFF14},  {4, 0xFF17, true, '0'},    {4, 0xFF10, false, '7'},
      {4, 0xFF15, false, 0xFF14}, {6, 0xFF19, true, '0'},    {6, 0xFF18, true, 0xFF19},
      {10, 0xFF15, true, '0'},    {10, 0xFF10, false, '5'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p << " " << std::hex << c.from << (c.up ? " up" : " down"));
    to_position(c.p);
    put(c.p, c.from);
    ASSERT_TRUE(good(c.up ? up() : down()));
    EXPECT_EQ(unit(c.p), c.to);
  }
}

TEST_F(WaypointEdit, TheHemisphereLetterIsExchangedInTheDialogsLanguage) {
  struct Case {
    U32 lang;
    bool latitude;
    const char* letters;  // shown, after Up, after Down
  };
  // The letter O is East in German but West in French, so the exchange has to follow the language
  // and not the letter. With two letters to choose from, Up and Down both simply swap them.
  const Case cases[] = {
      {LANGUAGE_ENGLISH, true, "NSN"},
      {LANGUAGE_ENGLISH, false, "EWE"},
      {LANGUAGE_GERMAN, false, "OWO"},
      {LANGUAGE_FRENCH, false, "EOE"},
  };
  const U16 slot = stored("W", metres(10.0, 20.0));
  for (const Case& c : cases) {
    language_env::set_language(c.lang);
    open_editor(slot);
    enter(c.latitude ? WPT_EDIT_LAT_VALUE : WPT_EDIT_LON_VALUE);
    const char* text = c.latitude ? s_WptEdit.sLat : s_WptEdit.sLon;
    EXPECT_EQ(text[0], c.letters[0]) << c.lang;
    ASSERT_TRUE(good(up()));
    EXPECT_EQ(text[0], c.letters[1]) << c.lang;
    ASSERT_TRUE(good(down()));
    EXPECT_EQ(text[0], c.letters[2]) << c.lang;
    EXPECT_EQ(c.latitude ? s_WptEdit.bLatDirty : s_WptEdit.bLonDirty, TRUE);
  }
}

TEST_F(WaypointEdit, LeftWalksBackToTheLetterAndLeavesTheValue) {
  open_editor(stored("W", metres(45.5, 10.0)));
  enter(WPT_EDIT_LAT_VALUE);
  to_position(6);  // "N 45º30.000'": the second minute digit
  // From 6 the cursor goes to 5, passes the degree sign to 3, then 2, and passes the blank to the
  // letter at 0. One more Left leaves the value for its row.
  const S32 expected[] = {5, 3, 2, 0};
  for (S32 p : expected) {
    ASSERT_TRUE(good(left()));
    EXPECT_EQ(s_WptEdit.nPosition, p);
  }
  ASSERT_TRUE(good(left()));
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LAT);
}

// A longitude typed as 190 cannot leave its value by Right at its end, Left
// at its letter or EXIT; 180 and -180 leave, 180 and a bit does not.
TEST_F(WaypointEdit, ALongitudeBeyond180IsRefusedWhereverItWouldLeave) {
  const U16 slot = stored("W", metres(10.0, 170.0));
  open_editor(slot);
  enter(WPT_EDIT_LON_VALUE);
  ASSERT_EQ(lon(), std::string("E 170") + kDeg + "00.000'");
  // Position 3 is the tens digit of the degrees, so two Ups make 170 into 190. The text may hold
  // this while it is being edited; the check comes when the cursor tries to leave, which is why no
  // alarm is expected yet.
  to_position(3);
  ASSERT_TRUE(good(up()));
  ASSERT_TRUE(good(up()));
  ASSERT_EQ(lon(), std::string("E 190") + kDeg + "00.000'");
  EXPECT_TRUE(alarms().empty());
  // Right at the last digit.
  to_position(11);
  EXPECT_TRUE(bad(right()));
  EXPECT_TRUE(invalid_longitude_shown());
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LON_VALUE);
  EXPECT_EQ(s_WptEdit.nPosition, 11);
  // Left at the letter.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(good(left()));
  ASSERT_EQ(s_WptEdit.nPosition, 0);
  EXPECT_TRUE(bad(left()));
  EXPECT_TRUE(invalid_longitude_shown());
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LON_VALUE);
  EXPECT_EQ(s_WptEdit.nPosition, 0);
  // EXIT.
  EXPECT_TRUE(bad(exit_key()));
  EXPECT_TRUE(invalid_longitude_shown());
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LON_VALUE);
  EXPECT_EQ(lon(), std::string("E 190") + kDeg + "00.000'");

  // 180 exactly leaves by each way; so does -180.
  s_WptEdit.sLon[3] = '8';
  EXPECT_TRUE(good(exit_key()));
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LON);
  EXPECT_TRUE(good(right()));
  ASSERT_TRUE(good(left()));  // back at the letter: Left leaves
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LON);
  EXPECT_TRUE(good(right()));
  ASSERT_TRUE(good(up()));  // W 180
  to_position(11);
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_ICON);
  // Covers the three departures above with one look: none of them may have raised an alarm.
  EXPECT_TRUE(alarms().empty());
  // One thousandth of a minute beyond.
  ASSERT_TRUE(good(up()));
  ASSERT_TRUE(good(right()));
  ASSERT_EQ(s_WptEdit.eState, WPT_EDIT_LON_VALUE);
  to_position(11);
  ASSERT_TRUE(good(up()));
  ASSERT_EQ(lon(), std::string("W 180") + kDeg + "00.001'");
  EXPECT_TRUE(bad(right()));
  EXPECT_TRUE(invalid_longitude_shown());
}

TEST_F(WaypointEdit, AnUnchangedLongitudeIsNotChecked) {
  open_editor(stored("W", metres(10.0, 20.0)));
  enter(WPT_EDIT_LON_VALUE);
  // A text that does not read, never changed by a key, leaves.
  s_WptEdit.sLon[1] = 'x';
  EXPECT_TRUE(good(left()));
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LON);
  EXPECT_TRUE(alarms().empty());
}

// ---- Saving ----

TEST_F(WaypointEdit, AnUntouchedCoordinateKeepsItsStoredMetresExactly) {
  // Metres no text round trip gives back.
  const POINT pt{1234567, 5432109};
  // Tells which value is edited and which stored coordinate must survive it: editing the latitude
  // changes y alone, the longitude x alone, and the name neither.
  struct Case {
    WPT_EDIT_STATE value;
    bool xKept;
    bool yKept;
  };
  for (const Case& c : {Case{WPT_EDIT_LAT_VALUE, true, false}, Case{WPT_EDIT_LON_VALUE, false, true},
                        Case{WPT_EDIT_NAME_VALUE, true, true}}) {
    const U16 slot = stored("KEEP", pt);
    open_editor(slot);
    enter(c.value);
    // Moves off the first character, so that the Up after it changes a digit and not the
    // hemisphere letter. In the name it changes the second letter.
    ASSERT_TRUE(good(right()));
    ASSERT_TRUE(good(up()));
    ASSERT_TRUE(good(exit_key()));
    save_by_row();
    const WAYPOINT& w = in_store(slot);
    EXPECT_EQ(w.pt.x == pt.x, c.xKept) << c.value;
    EXPECT_EQ(w.pt.y == pt.y, c.yKept) << c.value;
    EXPECT_EQ(state(), NAV_EDIT_NONE);
    EXPECT_EQ(g_saved, std::vector<U32>{slot});
    g_saved.clear();
    if (!c.yKept) {
      // The new latitude is the text's.
      double typed = 0.0;
      ASSERT_TRUE(U_NAV_bParsePosition(D_POSITION_LAT, s_WptEdit.sLat, &typed, F_DD_MM_MMM, LANGUAGE_ENGLISH));
      POSITION now{};
      nv_MeterToDegr(&w.pt, &now);
      // One metre north is at most about 0.9e-5 of a degree, so the tolerance leaves room for
      // rounding to metres while it still catches a wrong digit of the text.
      EXPECT_NEAR(now.lat, typed, 1e-5);
    }
  }
}

// A latitude just below 80 degrees in the user's datum can lie beyond 80 in
// WGS-84, where the chart has no metres for it: the stored latitude is kept,
// not moved to the equator.
TEST_F(WaypointEdit, ALatitudeBeyondTheChartAfterTheDatumKeepsTheStoredOne) {
  // 79 degrees 59.999 minutes is the highest latitude below 80 that this text format can show.
  const double typed = 79.0 + 59.999 / 60.0;
  S32 found = -1;
  // Looks for a datum whose shift carries that latitude past the chart's limit, so the test is not
  // tied to one datum's numbers. If there were none, the assertion after the loop would fail
  // instead of letting the test pass without checking anything.
  for (S32 d = 1; d < GEODETIC_DATUM_ROWS - 1 && found < 0; ++d) {
    POSITION wgs{};
    Datum_2_WGS84(static_cast<DATUM_PLANE>(d), typed, 5.0, &wgs.lat, &wgs.lon);
    if (wgs.lat > NV_MAX_LATITUDE) found = d;
  }
  ASSERT_GE(found, 0);
  H_DATABASE_bUpdateValueU32(FOURCC("SDTM"), static_cast<U32>(found), P_NORMAL);
  const POINT pt = metres(79.5, 5.0);
  const U16 slot = stored("POLE", pt);
  open_editor(slot);
  {
    // The texts and marks are shared editor state, so they are written under its lock. The block
    // ends before save_by_row, so the lock is no longer held while the keys are handled.
    MutexGuard lock(RES_NAV_EDIT);
    U_NAV_vFormatPosition(D_POSITION_LAT, typed, s_WptEdit.sLat, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
    ASSERT_EQ(lat(), std::string("N 79") + kDeg + "59.999'");
    s_WptEdit.bLatDirty = TRUE;
    s_WptEdit.bDirty = TRUE;
  }
  save_by_row();
  EXPECT_EQ(in_store(slot).pt.y, pt.y);
  EXPECT_EQ(in_store(slot).pt.x, pt.x);
  // On WGS-84 exactly 80 degrees (an imported waypoint's) is on the chart.
  H_DATABASE_vDeleteEntry(FOURCC("SDTM"));
  // Opened again so that the editor works without the deleted datum. 80 degrees cannot be reached
  // by keys, as the first latitude digit stops at 7, so the text is written by hand once more.
  open_editor(slot);
  {
    MutexGuard lock(RES_NAV_EDIT);
    U_NAV_vFormatPosition(D_POSITION_LAT, 80.0, s_WptEdit.sLat, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
    ASSERT_EQ(lat(), std::string("N 80") + kDeg + "00.000'");
    s_WptEdit.bLatDirty = TRUE;
    s_WptEdit.bDirty = TRUE;
  }
  save_by_row();
  // The limit itself counts as on the chart: y moves from the metres of 79.5 degrees to those of
  // 80.
  EXPECT_EQ(in_store(slot).pt.y, metres(80.0, 5.0).y);
}

TEST_F(WaypointEdit, APositionTextThatDoesNotReadLeavesThePositionAndSavesTheRest) {
  const POINT pt{700000, 800000};
  const U16 slot = stored("OLD", pt);
  open_editor(slot);
  {
    MutexGuard lock(RES_NAV_EDIT);
    s_WptEdit.sLat[1] = 'x';
    s_WptEdit.bLatDirty = TRUE;
    // The name and the icon change along with the unreadable latitude. The save must still go
    // through with both, and x and y must stay as stored.
    s_WptEdit.Waypoint.sName[0] = 'N';
    s_WptEdit.Waypoint.u8Icon = 5;
    s_WptEdit.bDirty = TRUE;
  }
  // The save handler runs on a thread of its own, and join makes sure it has finished before the
  // store is read.
  std::thread(T_NAV_vEWSave).join();
  EXPECT_EQ(in_store(slot).pt.x, pt.x);
  EXPECT_EQ(in_store(slot).pt.y, pt.y);
  EXPECT_EQ(std::string(in_store(slot).sName), "NLD");
  EXPECT_EQ(in_store(slot).u8Icon, 5);
  EXPECT_EQ(g_saved, std::vector<U32>{slot});
}

TEST_F(WaypointEdit, AManOverboardWaypointWalksNameAndSaveAndKeepsItsPosition) {
  const POINT pt{-3456789, 2345678};
  const U16 slot = stored("MOB", pt, NAV_SLOT_MOB_WAYPOINT, MOB_ICON);
  open_editor(slot);
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_SAVE);
  EXPECT_TRUE(good(up()));
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_NAME);
  ASSERT_TRUE(good(right()));
  ASSERT_TRUE(good(down()));  // 'M' down to 'L'
  // Right through the name ends it on the Save row.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(good(right()));
  ASSERT_EQ(s_WptEdit.nPosition, 10);
  ASSERT_TRUE(good(right()));
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_SAVE);
  EXPECT_EQ(name(), "LOB");
  ASSERT_TRUE(good(right()));
  const WAYPOINT& w = in_store(slot);
  EXPECT_EQ(w.pt.x, pt.x);
  EXPECT_EQ(w.pt.y, pt.y);
  EXPECT_EQ(WAYPOINT_u8Status(w), NAV_SLOT_MOB_WAYPOINT);
  EXPECT_EQ(w.u8Icon, MOB_ICON);
  EXPECT_EQ(std::string(w.sName), "LOB");
}

TEST_F(WaypointEdit, ExitAsksWhenChangedAndItsAnswersSaveOrCancel) {
  const U16 slot = stored("ASK", metres(10, 10));
  // Unchanged: EXIT cancels at once.
  open_editor(slot);
  EXPECT_TRUE(good(exit_key()));
  EXPECT_EQ(state(), NAV_EDIT_NONE);
  EXPECT_EQ(g_cancelled, std::vector<U32>{slot});
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);

  // The refusing answer comes first on purpose of the numbers: it must leave icon 0 in the store,
  // and the second round then starts from 0 and saves 1.
  for (const bool yes : {false, true}) {
    g_saved.clear();
    g_cancelled.clear();
    T_MESSAGEBOX_vResetForTests();
    open_editor(slot);
    enter(WPT_EDIT_ICON_VALUE);
    ASSERT_TRUE(good(down()));
    // The first EXIT leaves the icon value for its row. The second, on the row, finds the changes
    // and puts the question instead of closing.
    ASSERT_TRUE(good(exit_key()));
    EXPECT_TRUE(good(exit_key()));
    EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
    EXPECT_EQ(head_question(), "Save Changes?");
    EXPECT_EQ(state(), NAV_EDIT_WAYPOINT);  // open under the question
    clear_signals();
    std::thread(yes ? T_NAV_vEWSave : T_NAV_vEWCancel).join();
    EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
    EXPECT_EQ(state(), NAV_EDIT_NONE);
    EXPECT_EQ(in_store(slot).u8Icon, yes ? 1 : 0);
    EXPECT_EQ(g_saved, yes ? std::vector<U32>{slot} : std::vector<U32>{});
    EXPECT_EQ(g_cancelled, yes ? std::vector<U32>{} : std::vector<U32>{slot});
  }
}

TEST_F(WaypointEdit, AnAnswerAfterAnotherDialogOpenedLeavesThatDialogOpen) {
  const U16 slot = stored("ASK", metres(10, 10));
  open_editor(slot);
  // The other dialog takes over the shared state while the waypoint editor has not been closed.
  // Either answer then has to leave that state alone, or it would close a dialog it does not
  // belong to.
  open(NAV_EDIT_SELECT_ROUTE);
  std::thread(T_NAV_vEWCancel).join();
  EXPECT_EQ(state(), NAV_EDIT_SELECT_ROUTE);
  std::thread(T_NAV_vEWSave).join();
  EXPECT_EQ(state(), NAV_EDIT_SELECT_ROUTE);
}

// ---- Names ----

TEST_F(WaypointEdit, BlanksGrownByRightAreTrimmedWhenTheNameEnds) {
  for (const U32 lang : {LANGUAGE_ENGLISH, LANGUAGE_ENGLISH_UNICODE}) {
    language_env::set_language(lang);
    const U16 slot = stored("AB", metres(10, 10));
    open_editor(slot);
    enter(WPT_EDIT_NAME_VALUE);
    // A character takes one byte in the narrow language and two in the Unicode one, and nPosition
    // counts bytes.
    const S32 step = lang == LANGUAGE_ENGLISH ? 1 : 2;
    // From A the first Right goes to B; the second and third each add a blank and stand on it,
    // which gives "AB" with two blanks behind.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(good(right()));
    EXPECT_EQ(s_WptEdit.nPosition, 3 * step);
    if (step == 1) {
      EXPECT_EQ(name(), "AB  ");
    } else {
      EXPECT_EQ(wide_name(), (std::vector<U16>{'A', 'B', ' ', ' '}));
    }
    ASSERT_TRUE(good(exit_key()));
    EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_NAME);
    save_by_row();
    const char* n = in_store(slot).sName;
    if (step == 1) {
      // Compared with the zero included, since the zero right behind the B is what shows that the
      // blanks are gone from the stored name.
      EXPECT_EQ(std::memcmp(n, "AB\0", 3), 0) << lang;
    } else {
      EXPECT_EQ(std::memcmp(n, "\0A\0B\0\0", 6), 0) << lang;
    }
  }
}

TEST_F(WaypointEdit, LeftTakesATrailingBlankAndLeavesBeforeTheFirstCharacter) {
  open_editor(stored("AB", metres(10, 10)));
  enter(WPT_EDIT_NAME_VALUE);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(good(right()));
  ASSERT_EQ(name(), "AB  ");
  // Left from a blank at the end removes it, here at positions 3 and 2. On the letters it just
  // moves, so the name is still "AB" when the cursor leaves it.
  ASSERT_TRUE(good(left()));
  EXPECT_EQ(name(), "AB ");
  ASSERT_TRUE(good(left()));
  EXPECT_EQ(name(), "AB");
  EXPECT_EQ(s_WptEdit.nPosition, 1);
  ASSERT_TRUE(good(left()));
  EXPECT_EQ(s_WptEdit.nPosition, 0);
  ASSERT_TRUE(good(left()));
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_NAME);
  EXPECT_EQ(name(), "AB");
}

TEST_F(WaypointEdit, AnEmptyNameGrowsBlanksFromItsStartAndEndsEmpty) {
  const U16 slot = stored("", metres(10, 10));
  open_editor(slot);
  enter(WPT_EDIT_NAME_VALUE);
  // Nothing stands at position 0 yet, so Right fills in a blank there as well as the one it moves
  // to. Ending the name trims both.
  ASSERT_TRUE(good(right()));
  EXPECT_EQ(s_WptEdit.nPosition, 1);
  EXPECT_EQ(name(), "  ");
  ASSERT_TRUE(good(exit_key()));
  EXPECT_EQ(name(), "");
}

// The wide name holds five characters: Right on the fifth ends the name.
TEST_F(WaypointEdit, AWideNameStopsGrowingAtFiveCharacters) {
  language_env::set_language(LANGUAGE_ENGLISH_UNICODE);
  const U16 slot = stored("A", metres(10, 10));
  open_editor(slot);
  enter(WPT_EDIT_NAME_VALUE);
  // Five units take bytes 0 to 9, and four Rights from position 0 reach the fifth at byte 8. The
  // last two bytes stay zero as the end of the name, which is why a sixth character is not
  // offered.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(good(right()));
    ASSERT_TRUE(good(up()));  // the blank steps to the alphabet's next: '-'
  }
  EXPECT_EQ(s_WptEdit.nPosition, 8);
  EXPECT_EQ(wide_name(), (std::vector<U16>{'A', '-', '-', '-', '-'}));
  ASSERT_TRUE(good(right()));
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LAT);
  EXPECT_EQ(wide_name().size(), 5u);
  EXPECT_EQ(s_WptEdit.Waypoint.sName[10], 0);
  EXPECT_EQ(s_WptEdit.Waypoint.sName[11], 0);
}

// A narrow name has room for eleven characters, bytes 0 to 10, with byte 11 left for the zero. All
// eleven are stepped here, so the stored result also shows that stepping the last one does not
// touch the end.
TEST_F(WaypointEdit, AGermanNameIsEditedAndStoredAsBytes) {
  language_env::set_language(LANGUAGE_GERMAN);
  const U16 slot = stored("ABCDEFGHIJK", metres(10, 10));
  open_editor(slot);
  enter(WPT_EDIT_NAME_VALUE);
  std::string want = "ABCDEFGHIJK";
  for (int p = 0; p < 11; ++p) {
    ASSERT_TRUE(good(up()));
    // The expected letter comes from the alphabet function itself; the comparison with the
    // alphabet table after the loop ties the first step to a fixed entry.
    want[p] = T_NAV_cNextCharInAlphabet(LANGUAGE_GERMAN, want[p]);
    EXPECT_EQ(name(), want) << p;
    if (p < 10) {
      ASSERT_TRUE(good(right()));
      EXPECT_EQ(s_WptEdit.nPosition, p + 1);
    }
  }
  EXPECT_EQ(want[0], Alphabet[LANGUAGE_GERMAN][1]);  // A steps to the German A umlaut
  // Right at the eleventh ends the name.
  ASSERT_TRUE(good(right()));
  EXPECT_EQ(s_WptEdit.eState, WPT_EDIT_LAT);
  save_by_row();
  const char* n = in_store(slot).sName;
  EXPECT_EQ(std::string(n, 11), want);
  EXPECT_EQ(n[11], 0);
}

TEST_F(WaypointEdit, AByteNameStepsBackwardsThroughTheAlphabet) {
  language_env::set_language(LANGUAGE_GERMAN);
  open_editor(stored("", metres(10, 10)));
  enter(WPT_EDIT_NAME_VALUE);
  // An empty name: Down offers the alphabet's last character, with a zero end.
  ASSERT_TRUE(good(down()));
  EXPECT_EQ(name(), "+");
  ASSERT_TRUE(good(down()));
  EXPECT_EQ(name(), "/");
}

TEST_F(WaypointEdit, KoreanUpCyclesTheFixedNamesAtTheFirstCharacter) {
  language_env::set_language(LANGUAGE_KOREAN);
  open_editor(stored("AB", metres(10, 10)));
  enter(WPT_EDIT_NAME_VALUE);
  ASSERT_EQ(wide_name(), (std::vector<U16>{'A', 'B'}));
  std::vector<U16> seen;
  // The A is no fixed name, so the first Up starts at 0xFDD0. Thirty presses run to 0xFDED, the
  // thirty-first gives 0xFDFF and the thirty-second wraps to 0xFDD0.
  for (int i = 0; i < 32; ++i) {
    ASSERT_TRUE(good(up()));
    seen.push_back(wide_name()[0]);
  }
  std::vector<U16> want;
  for (U16 c = 0xFDD0; c <= 0xFDED; ++c) want.push_back(c);
  want.push_back(0xFDFF);
  want.push_back(0xFDD0);
  EXPECT_EQ(seen, want);
  ASSERT_TRUE(good(down()));
  EXPECT_EQ(wide_name()[0], 0xFDFF);
  ASSERT_TRUE(good(down()));
  EXPECT_EQ(wide_name()[0], 0xFDED);
  // Only the first character: the second steps through the alphabet.
  ASSERT_TRUE(good(right()));
  ASSERT_TRUE(good(up()));
  EXPECT_EQ(wide_name()[1], 'C');
  // Down on a first unit that is no fixed name gives the last one.
  open_editor(stored("Z", metres(10, 10)));
  enter(WPT_EDIT_NAME_VALUE);
  ASSERT_TRUE(good(down()));
  // This is the end of the run, 0xFDED, and not 0xFDFF, which Down gives from 0xFDD0.
  EXPECT_EQ(wide_name()[0], 0xFDED);
}

// ---- Icons ----

TEST_F(WaypointEdit, IconStepsSkipTheManOverboardAndPositionHoldIcons) {
  struct Case {
    U8 from;
    bool up;
    U8 to;
  };
  // Down raises the icon number and Up lowers it, over a ring from 0 to 70 that leaves out
  // MOB_ICON. Up from 31 therefore gives 29, and Up from 0 gives 70. A stored number above 70
  // enters the ring at an end: Up gives 70 and Down gives 0.
  const Case cases[] = {
      {WAYPOINT1_ICON, true, BRIDGE_ICON_ICON},
      {1, true, 0},
      {BAD_ICE_HOLE_ICON, true, WAYPOINT_SNAPSHOT_ICON},
      {BRIDGE_ICON_ICON, true, 69},
      {WAYPOINT_ICE_ICON, true, BRIDGE_ICON_ICON},
      {72, true, BRIDGE_ICON_ICON},
      {200, true, BRIDGE_ICON_ICON},
      {WAYPOINT_SNAPSHOT_ICON, false, BAD_ICE_HOLE_ICON},
      {BRIDGE_ICON_ICON, false, WAYPOINT1_ICON},
      {69, false, BRIDGE_ICON_ICON},
      {WAYPOINT_ICE_ICON, false, WAYPOINT1_ICON},
      {255, false, WAYPOINT1_ICON},
      {0, false, 1},
  };
  for (const Case& c : cases) {
    open_editor(stored("I", metres(10, 10), NAV_SLOT_WAYPOINT, c.from));
    enter(WPT_EDIT_ICON_VALUE);
    EXPECT_TRUE(good(c.up ? up() : down())) << int{c.from};
    EXPECT_EQ(s_WptEdit.Waypoint.u8Icon, c.to) << int{c.from} << " " << c.up;
    EXPECT_EQ(s_WptEdit.bDirty, TRUE);
  }
  // A walk down from 0 round to 0 offers every icon of 0 to 70 but 30 once.
  open_editor(stored("I", metres(10, 10)));
  enter(WPT_EDIT_ICON_VALUE);
  std::vector<int> offered;
  // Ends when the walk is back at 0; the limit of 100 stops it if the ring does not close.
  do {
    ASSERT_TRUE(good(down()));
    offered.push_back(s_WptEdit.Waypoint.u8Icon);
  } while (s_WptEdit.Waypoint.u8Icon != 0 && offered.size() < 100);
  std::vector<int> want;
  for (int i = 1; i <= 70; ++i)
    if (i != MOB_ICON) want.push_back(i);
  want.push_back(0);
  EXPECT_EQ(offered, want);
}

// ---- Drawing ----

class WaypointDraw : public WaypointEdit {
 protected:
  void SetUp() override {
    WaypointEdit::SetUp();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    // The table is global, so it is kept here and put back in TearDown. If the font setup above
    // fails, saved_ is still empty and the copy back changes nothing.
    saved_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + 256);
    for (U32 i = 0; i < 256; ++i) gCOLOR_pcolColorTable[i] = entry(i);
    // The blank value 0x1234 lacks the top bit that each palette entry has here, so an untouched
    // pixel cannot be taken for a drawn one.
    pixels_.assign(800 * 480, kBlank);
    // The bitmap keeps the address of the pixel data. The vector must therefore keep its size:
    // draw() refills it with the same count, which leaves the storage where it is.
    G_BUFFERS_pCreateBitmap(800, 480, &bitmap_, reinterpret_cast<const U32*>(pixels_.data()));
  }
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable);
    WaypointEdit::TearDown();
  }
  static COLOR entry(U32 i) { return static_cast<COLOR>(0x8000 | i); }
  // Coordinates count upwards from the bottom, while the buffer starts with the top row. The point
  // (0, 0) is therefore at index 479 * 800 = 383200.
  COLOR at(S32 x, S32 y) const { return pixels_[static_cast<size_t>((479 - y) * 800 + x)]; }
  // Pixels of the entry inside [x0, x1] x [y0, y1].
  int count(U32 e, S32 x0, S32 x1, S32 y0, S32 y1) const {
    int n = 0;
    for (S32 y = y0; y <= y1; ++y)
      for (S32 x = x0; x <= x1; ++x) n += at(x, y) == entry(e) ? 1 : 0;
    return n;
  }
  // Drawn through the edit layer's draw function, written beside the build.
  void draw(const std::string& png) {
    // Wiped before drawing, so a second picture in the same test holds nothing of the first.
    pixels_.assign(800 * 480, kBlank);
    T_NAV_EDIT_vRender(&bitmap_, nullptr);
    // The result of mkdir is ignored, since the directory usually exists from an earlier test. A
    // directory that could not be made shows up as a failed write. The 1600 passed to the writer
    // is the length of a row in bytes, 800 pixels of two.
    const std::string dir = std::string(TORVEX_BINARY_DIR) + "/waypoint_edit_png";
    ::mkdir(dir.c_str(), 0755);
    EXPECT_TRUE(PNG_bWriteRgb565((dir + "/" + png).c_str(), pixels_.data(), 800, 480, 1600) != FALSE);
  }
  static constexpr COLOR kBlank = 0x1234;
  std::vector<COLOR> pixels_;
  std::vector<COLOR> saved_;
  BITMAP bitmap_{};
};

TEST_F(WaypointDraw, PanelRowsAndTheSelectedRow) {
  open_editor(stored("DOCK", metres(45.5, -122.25), NAV_SLOT_WAYPOINT, 12, 1234));
  draw("waypoint_name_row.png");
  // Panel, body frame and its fill.
  EXPECT_EQ(at(289, 200), entry(128));
  EXPECT_EQ(at(290, 200), entry(131));
  EXPECT_EQ(at(291, 200), entry(131));
  EXPECT_EQ(at(293, 200), entry(129));
  // The columns just left and right of the panel, which must stay untouched.
  EXPECT_EQ(at(288, 200), kBlank);
  EXPECT_EQ(at(671, 200), kBlank);
  // The title box above it (a short title: 384 wide).
  EXPECT_EQ(at(288, 410), entry(32));
  EXPECT_EQ(at(300, 430), entry(238));
  // The Name row selected: its frame around the label, filled behind it.
  const S32 nameW = static_cast<S32>(G_STRING_u32GetWidth(myriad_pro_bold_size17_font_def_ptr,
                                                          reinterpret_cast<const BYTE*>("Name")));
  // The selected row's frame runs from x 295 to the label's width plus 8 and is filled with entry
  // 128, whereas rows not selected show the body's entry 129.
  EXPECT_EQ(at(295, 350), entry(130));
  EXPECT_EQ(at(295 + nameW + 8, 350), entry(130));
  EXPECT_EQ(at(296, 350), entry(128));
  EXPECT_EQ(at(295, 297), entry(129));  // Latitude is not selected
  // Value boxes of name, latitude and longitude, the icon box.
  for (S32 y : {340, 287, 234}) {
    EXPECT_EQ(at(432, y + 10), entry(130)) << y;
    EXPECT_EQ(at(663, y + 10), entry(130)) << y;
    EXPECT_EQ(at(600, y + 10), entry(129)) << y;  // not edited: not filled
    EXPECT_GT(count(131, 440, 600, y, y + 20), 20) << y;  // the value's text
  }
  EXPECT_EQ(at(432, 190), entry(130));
  EXPECT_EQ(at(467, 190), entry(130));
  // The icon, centred in its square as drawn alone over the body's fill.
  const ICON* icon = g_NAV_Icons_Large[12];
  const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
  const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(icon));
  std::vector<COLOR> alone(800 * 480, entry(129));
  BITMAP b{};
  G_BUFFERS_pCreateBitmap(800, 480, &b, reinterpret_cast<const U32*>(alone.data()));
  // Scaled integers for half of the space left in a 35-pixel square: (175 - 5 * 30) / 10 is 2, so
  // an icon 30 pixels wide starts at x 435, where the comparison below begins.
  const POINT anchor{433 + (175 - 5 * iw) / 10, 177 + (175 - 5 * ih) / 10};
  G_ICON_vPut(&b, icon, &anchor);
  // Counts the pixels that differ from the fill, because two empty pictures would also match each
  // other.
  int inked = 0;
  for (S32 y = 179; y <= 208; ++y) {
    for (S32 x = 435; x <= 464; ++x) {
      const COLOR want = alone[static_cast<size_t>((479 - y) * 800 + x)];
      inked += want != entry(129) ? 1 : 0;
      ASSERT_EQ(at(x, y), want) << x << "," << y;
    }
  }
  EXPECT_GT(inked, 100);
  // The Save box, not selected; the footer with its two lines.
  EXPECT_EQ(at(295, 140), entry(130));
  EXPECT_EQ(at(296, 140), entry(129));
  EXPECT_EQ(at(290, 60), entry(131));
  EXPECT_EQ(at(291, 60), entry(131));
  EXPECT_GT(count(131, 306, 500, 38, 55), 50);   // creation line
  EXPECT_GT(count(131, 306, 500, 68, 85), 50);   // depth line
  EXPECT_GT(count(131, 560, 654, 38, 55), 20);   // the date, right-aligned
  // Nothing may be drawn right of the date, which shows that its text ends at the margin.
  EXPECT_EQ(count(131, 656, 666, 38, 55), 0);
}

// With the unit's colours as they start: a white panel, a grey body, black
// text.
TEST_F(WaypointDraw, ThePageInTheUnitsColours) {
  // Puts the real colours back over the numbered ones from SetUp. The pixels probed are among
  // those of the test before, so entry 128 is seen to be white, 131 black and 129 grey.
  std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable);
  open_editor(stored("DOCK", metres(45.5, -122.25), NAV_SLOT_WAYPOINT, 12, 1234));
  enter(WPT_EDIT_LAT_VALUE);
  to_position(3);
  draw("waypoint_unit_colours.png");
  EXPECT_EQ(at(289, 200), 0xFFFF);
  EXPECT_EQ(at(290, 200), 0x0000);
  EXPECT_EQ(at(293, 200), 0xA510);
  EXPECT_EQ(at(600, 290), 0xFFFF);  // the edited value's box
}

TEST_F(WaypointDraw, NoDepthNoDepthLine) {
  open_editor(stored("DOCK", metres(45.5, -122.25)));
  draw("waypoint_no_depth.png");
  EXPECT_GT(count(131, 306, 500, 38, 55), 50);
  // The creation line is still there, and the strip where the depth would stand holds no text at
  // all.
  EXPECT_EQ(count(131, 306, 660, 66, 90), 0);
}

TEST_F(WaypointDraw, TheEditedCharacterIsFramed) {
  open_editor(stored("DOCK", metres(45.5, -122.25)));
  enter(WPT_EDIT_LAT_VALUE);
  to_position(2);
  draw("waypoint_lat_value.png");
  const FONT_DEF* f = myriad_pro_bold_size17_font_def_ptr;
  // The value's text starts at x 440, and the digit at position 2 comes after the letter and a
  // blank, so their widths give its left edge.
  const S32 pen = 440 + static_cast<S32>(G_FONTS_u32GetWidth(f, 'N') + G_FONTS_u32GetWidth(f, ' '));
  const S32 w4 = static_cast<S32>(G_FONTS_u32GetWidth(f, '4'));
  // The value box is filled while edited.
  EXPECT_EQ(at(600, 290), entry(128));
  // A one-pixel frame of the digit's width + 5 by 29 from (pen, y - 3).
  EXPECT_EQ(at(pen, 284), entry(130));
  EXPECT_EQ(at(pen + w4 + 4, 284), entry(130));
  EXPECT_EQ(at(pen, 284 + 28), entry(130));
  EXPECT_EQ(at(pen + w4 + 4, 284 + 28), entry(130));
  // One pixel beyond the frame on either side the box's fill shows again, which fixes the frame's
  // width.
  EXPECT_EQ(at(pen + w4 + 5, 284 + 14), entry(128));
  EXPECT_EQ(at(pen - 1, 284 + 14), entry(128));
  // The digit itself, 3 pixels further right.
  EXPECT_GT(count(131, pen + 3, pen + 3 + w4 - 1, 287, 305), 5);
  // The Latitude row is no longer selected.
  EXPECT_EQ(at(295, 297), entry(129));
}

TEST_F(WaypointDraw, SaveSelectedAndIconEdited) {
  open_editor(stored("DOCK", metres(45.5, -122.25), NAV_SLOT_WAYPOINT, 3));
  enter(WPT_EDIT_ICON_VALUE);
  draw("waypoint_icon_value.png");
  // This pixel lies inside the icon's box but left of the icon, so it shows the box's own fill:
  // entry 100 while the icon is being edited, and the body's entry 129 afterwards.
  EXPECT_EQ(at(434, 194), entry(100));
  ASSERT_TRUE(good(right()));
  ASSERT_EQ(s_WptEdit.eState, WPT_EDIT_SAVE);
  draw("waypoint_save_row.png");
  const S32 sw = static_cast<S32>(G_STRING_u32GetWidth(myriad_pro_bold_size17_font_def_ptr,
                                                        reinterpret_cast<const BYTE*>("Save")));
  EXPECT_EQ(at(296, 130), entry(128));
  EXPECT_EQ(at(295 + sw + 20, 130), entry(128));
  EXPECT_EQ(at(434, 194), entry(129));  // the icon no longer edited
  // The arrow right of the label.
  EXPECT_GT(count(131, sw + 301, sw + 301 + 23, 120, 155), 20);
}

TEST_F(WaypointDraw, AManOverboardWaypointHasNoPositionOrIconBoxes) {
  open_editor(stored("MOB", metres(45.5, -122.25), NAV_SLOT_MOB_WAYPOINT, MOB_ICON));
  draw("waypoint_mob.png");
  EXPECT_EQ(at(432, 350), entry(130));  // the name's box stays
  // The places where the frames of latitude, longitude and icon would be show the plain body fill,
  // as these values cannot be edited for this kind.
  EXPECT_EQ(at(432, 297), entry(129));
  EXPECT_EQ(at(432, 244), entry(129));
  EXPECT_EQ(at(432, 190), entry(129));
  EXPECT_GT(count(131, 440, 600, 287, 307), 20);  // the position is shown
}

TEST_F(WaypointDraw, AnIconBeyondTheTableIsNotDrawn) {
  open_editor(stored("ODD", metres(10, 10), NAV_SLOT_WAYPOINT, 200));
  draw("waypoint_odd_icon.png");
  // The whole square an icon would fill, 900 pixels, keeps the body's colour.
  EXPECT_EQ(count(129, 435, 464, 179, 208), 30 * 30);
}

TEST_F(WaypointDraw, AKoreanNameBeingEdited) {
  language_env::set_language(LANGUAGE_KOREAN);
  open_editor(stored("AB", metres(45.5, -122.25)));
  enter(WPT_EDIT_NAME_VALUE);
  // Replaces the A with the first of the fixed names, so the page has to draw one of those
  // characters inside the frame.
  ASSERT_TRUE(good(up()));
  draw("waypoint_korean_name.png");
  EXPECT_EQ(at(600, 350), entry(128));
  EXPECT_EQ(at(440, 337), entry(130));  // the first character's frame
  EXPECT_GT(count(131, 440, 660, 337, 366), 20);
}

}  // namespace
