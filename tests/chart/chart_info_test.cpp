// The chart information task and the vendor content of the information
// window, on charts of the kit's format written into the test's card slot:
// the task's messages and menus, the nearest-object searches, the port-info
// menu and its entries, and what the window lists at a point (sites, port
// services, tide and current tables, the pilot-book page).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cards_env.h"
#include "chart/t_chart_info.h"
#include "chart/t_html.h"
#include "chart/t_nav_info.h"
#include "chart/t_nav_info_state.h"
#include "chart/t_nav_info_vendor.h"
#include "chart/u_chart_generic.h"
#include "menu_capture.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_setup.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "navdata/navdata_hooks.h"
#include "runtime/l_mutex.h"
#include "support/command_output.h"
#include "support/hook_double.h"
#include "support/photo_writer.h"
#include "support/port_extras.h"
#include "support/svc_fixture.h"
#include "text/phrases.h"
#include "ui/u_alarm_msg.h"
#include "ui/u_menu_msg.h"
#include "vendorkit/xp_objects.h"
#include "vc2_writer.h"

namespace chart_info_test {

using namespace cards_test;
using test_support::PortItem;
using test_support::PortToken;

// ---- The chart of the tests ----

// One map 1000 x 1000 native pixels of 4 m from the origin (4000 m square),
// best step 16, with the given port section of its own and a companion
// ".BP2" of the same sites (the port at a point is read from it).
constexpr int kBestStep = 16;

// The chart content a test asks for. The entry at one index of items belongs to the site at the
// same index of sites, so both lists need the same length; tokens hold the texts that service
// items refer to by number.
struct Place {
  std::vector<Site> sites;
  std::vector<std::vector<PortItem>> items;
  std::vector<PortToken> tokens;
};

// Builds the bytes of a one-map chart and joins the port section to its end. The header is patched
// last, because its words at 8 and 28 depend on the length of the written chart: the new total
// size and the offset where the section starts.
std::vector<std::uint8_t> chart_with(const std::vector<std::uint8_t>& ports) {
  vc2::Chart chart;
  chart.maps.push_back(vc2::map_at(0, 0, 1000, 1000, kBestStep));
  vc2::Layer shore;
  shore.code = 61;
  shore.colour = 27;
  vc2::Vector line;
  line.points = {{0, 0}, {1, 1}};
  shore.features.push_back(vc2::Feature{{line}});
  chart.maps.back().layers.push_back(shore);
  std::vector<std::uint8_t> b = vc2::write(chart);
  // Taken before the insert: the old end of the chart is where the port section begins.
  const auto at = static_cast<std::uint32_t>(b.size());
  b.insert(b.end(), ports.begin(), ports.end());
  // Taken after the insert, so the size in the header covers the port section too.
  vc2::put32(b, 8, static_cast<std::uint32_t>(b.size()));
  vc2::put32(b, 28, at);
  return b;
}

// Empties a mailbox in the order of posting and hands the messages to the caller, who must give
// them to dump once their fields have been read. An empty mailbox gives an empty list.
std::vector<MSGHEADER*> take_all(MBOX box) {
  std::vector<MSGHEADER*> out;
  while (MSGHEADER* m = L_MBOX_Receive(box)) out.push_back(m);
  return out;
}

// Frees the messages and clears the list, so that no freed pointer stays in it. Pointers taken
// into a message are dead after this call.
void dump(std::vector<MSGHEADER*>& messages) {
  for (MSGHEADER* m : messages) H_MEMORY_vDumpMail(m);
  messages.clear();
}

// Reads the command through the generic layout, which relies on the message kinds sharing the same
// leading header.
CMD_ID command_of(const MSGHEADER* m) { return reinterpret_cast<const GENERIC_MESSAGE*>(m)->Cmd; }

// One line of the window as narrow texts.
struct LINE {
  std::string label;
  std::string text;
  U32 indent;
};

// Copies the window's lines while its guard is held, so that callers can compare them after the
// lock is gone. A null label or text becomes an empty string, and the walk stops at the array's
// end even if the count were larger.
std::vector<LINE> window_lines() {
  NavInfoGuard guard;
  std::vector<LINE> out;
  for (U32 i = 0; i < t_nav_info::s_Info.nCount && i < NAV_INFO_MAX_LINES; ++i) {
    out.push_back(LINE{t_nav_info::s_Info.sLineLeft[i] != nullptr ? t_nav_info::s_Info.sLineLeft[i] : "",
                       t_nav_info::s_Info.sLine[i] != nullptr ? t_nav_info::s_Info.sLine[i] : "",
                       t_nav_info::s_Info.nIndent[i]});
  }
  return out;
}

// Text for failure messages: a line labelled "PORT: " with the text "Harbour" and indent 0 prints
// as "[PORT: |Harbour|0]".
std::string lines_text(const std::vector<LINE>& lines) {
  std::ostringstream s;
  for (const LINE& l : lines) s << "[" << l.label << "|" << l.text << "|" << l.indent << "]\n";
  return s.str();
}

// Plays the chart information task without its own loop. Tests set database items and post
// messages, run_mail handles what waits in the mailbox, and the mailboxes of the menu, alarm, page
// and view tasks are then read to see what was sent to them.
class ChartInfoTest : public CardsTest {
 protected:
  // The base comes up first, as the items below go into its database. The mailboxes are published
  // before any test code posts to them, and units, clock and chart source get fixed values because
  // the texts of the window depend on them.
  void SetUp() override {
    CardsTest::SetUp();
    chart_test::publish_menu_mailbox();
    publish(FOURCC("TALR"), M_ALARM);
    publish(FOURCC("THTM"), M_HTML);
    publish(FOURCC("TVUE"), M_VIEW);
    T_NAV_ALARM_vResetForTests();
    put_s32("SITF", 4);  // the 24-hour clock
    put_u32("SUDP", U_METRES);
    put_u32("SUSP", U_KNOTS);
    put_u32("SUHD", U_DEG_TRUE);
    // Read before the next line changes the mode, so TearDown can put the old one back.
    savedMode_ = U_CHART_GENERIC_eGetChartSourceMode();
    U_CHART_GENERIC_vSetChartSourceVendor();
    close_window();
    // The result is dropped on purpose: this empties the view mailbox, so that a test sees just
    // the layer messages it caused itself.
    view_messages();
  }
  // Closes the window and then empties the mailboxes, so that neither an open window nor unread
  // mail reaches the next test. The base goes last, after the alarm state and the chart source
  // have been reset.
  void TearDown() override {
    close_window();
    for (MBOX box : {M_CHART_INFO, M_MENU, M_ALARM, M_HTML, M_VIEW}) {
      std::vector<MSGHEADER*> left = take_all(box);
      dump(left);
    }
    T_NAV_ALARM_vResetForTests();
    U_CHART_GENERIC_vSetChartSourceMode(savedMode_);
    CardsTest::TearDown();
  }
  // Stores the mailbox number as a database item under the task's four-letter name, the same form
  // in which the chart information task publishes its own box under "TCIN".
  static void publish(FOURCHARID id, MBOX box) {
    H_DATABASE_bUpdateEverythingU32(id, static_cast<U32>(box), P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  }
  // The parameter type takes a literal of exactly four characters and its terminator, so a name of
  // another length does not compile. The item never expires, so a slow test does not lose it.
  static void put_s32(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void put_bool(const char (&id)[5], BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void put_u32(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // Puts the window's shared state back under its guard. Tests that fill the window more than once
  // call it between passes, so that lines of one pass are not counted in the next.
  static void close_window() {
    NavInfoGuard guard;
    T_NAV_INFO_vResetState();
  }
  static bool window_active() {
    NavInfoGuard guard;
    return t_nav_info::s_Info.bActive != FALSE;
  }
  // The boat at a chart point (its Mercator items valid).
  static void boat_at(POINT pt) {
    // The y of a chart point goes to the latitude item and x to the longitude item; swapped, the
    // boat would stand at the mirrored place.
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), pt.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), pt.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  }
  // Writes the chart and its companion into slot 0 and loads them; the view
  // at the best step.
  void load_place(const Place& place) {
    // The same section bytes go into the chart and into its companion, so both tables hold the
    // same sites. A failed ASSERT in here returns from this helper and not from the test that
    // called it.
    const std::vector<std::uint8_t> ports =
        test_support::port_section_with(place.sites, place.items, place.tokens);
    card_present(0);
    write_file(card("VENDOR/CHARTS/A.VC2"), chart_with(ports));
    write_file(card("VENDOR/CHARTS/A.BP2"), ports);
    // The files must be on the card by now; a chart written after this call is not in the list.
    in_chart_task([] { T_CHART_vLoadCharts(0); });
    U_CHART_GENERIC_vSetChartSourceVendor();
    // The chart and its companion count as two files. The bound is a lower one because some tests
    // put more charts on the card first.
    ASSERT_GE(s_nNumCharts, 2);
    put_s32("SNCS", kBestStep);
    // The chart's own table and its companion sit at the chart's place in
    // the list, which is its chart id: the port at a point looks there by
    // the id of its map.
    const CHARTCONFIG2* list = T_CHART_pGetChartList();
    // Looks the chart up by file name, since its place in the list depends on what else is on the
    // card. Entries with a negative id are passed over before the name is asked for.
    for (S32 i = 0; i < s_nNumCharts; ++i) {
      char file[255] = {};
      if (list[i].iChartId >= 0 && U_CHART_CACHE_bGetChartFilename(list[i].iChartId, file) != FALSE &&
          std::string(file) == "A.VC2") {
        chart_ = i;
      }
    }
    // Still -1 if the name was not found; the table lookups below would then index out of range.
    ASSERT_GE(chart_, 0);
    ASSERT_NE(g_pBluePagesTable[static_cast<size_t>(chart_)], nullptr);
    ASSERT_NE(g_pBluePagesTable2[static_cast<size_t>(chart_)], nullptr);
    ASSERT_EQ(list[chart_].iChartId, chart_);
  }
  // The search radius at a point.
  double radius_at(POINT pt) {
    // Stays -1 when no map covers the point, so callers check for a value above 0 before they
    // compute with it. The radius is in nautical miles.
    double r = -1;
    in_info_task([&] {
      MAPCONTEXT2 map{};
      RESOURCECONTEXT2* res = nullptr;
      if (T_CHART_bGetCurrentMapContext(CHART_FILETYPE_VC2, &pt, &map, &res) != FALSE) {
        r = T_NAV_INFO_dMaxDistanceNM(map);
      }
    });
    return r;
  }
  // Runs the body under the identity of the chart information task, which shows where a mutex is
  // asked for its owner. The body has finished on return, so lambdas may capture the caller's
  // locals by reference.
  void in_info_task(const std::function<void()>& body) { run_in(CHARTINFOTASK, body); }
  // Handles the messages the task's mailbox holds (as the task does), the
  // ones they post in turn too; the handled commands in order.
  std::vector<CMD_ID> run_mail() {
    // The mailbox is asked again after each message, so a request posted by a handler is handled
    // in the same run: the nearest-port entry gives the menu command and then the information
    // request. The command is noted before the handler runs, and the message is freed after it.
    std::vector<CMD_ID> handled;
    in_info_task([&] {
      while (MSGHEADER* m = L_MBOX_Receive(M_CHART_INFO)) {
        handled.push_back(command_of(m));
        T_CHART_INFO_vHandleMessage(m);
        H_MEMORY_vDumpMail(m);
      }
    });
    return handled;
  }
  // The texts of the alarm messages posted (errors and notes).
  static std::vector<std::string> alarm_texts() {
    // Takes everything out of the alarm mailbox, so a second call finds only what came later.
    // Messages of another command are skipped but still freed.
    std::vector<std::string> out;
    std::vector<MSGHEADER*> messages = take_all(M_ALARM);
    for (MSGHEADER* m : messages) {
      if (command_of(m) != CMD_ID_SET_ALARM) continue;
      const auto* set = reinterpret_cast<const ALARM_SET_MESSAGE*>(m);
      // Copied into a string of its own before the message is dumped; a null text counts as empty.
      out.emplace_back(set->pMessageString != nullptr ? set->pMessageString : "");
    }
    dump(messages);
    return out;
  }
  // The commands the view task was sent (layer registrations).
  static std::vector<CMD_ID> view_messages() {
    std::vector<CMD_ID> out;
    std::vector<MSGHEADER*> messages = take_all(M_VIEW);
    for (MSGHEADER* m : messages) out.push_back(command_of(m));
    dump(messages);
    return out;
  }
  // Place of A.VC2 in the chart list, set by load_place; -1 until then.
  S32 chart_ = -1;
  // Chart source found by SetUp and given back by TearDown.
  U_CHART_GENERIC_CHART_SOURCE_MODE savedMode_ = CSM_NORMAL;
};

// ---- Messages ----

TEST_F(ChartInfoTest, MenuActionsAndRequestsPostTheirMessages) {
  // One menu action with the command and the selection it has to post.
  struct CASE {
    void (*action)();
    CMD_ID cmd;
    S32 selection;
  };
  const CASE cases[] = {
      {T_CHART_INFO_vChartInfoNearestPort, CMD_ID_CHART_INFO_MENU, INFO_MENU_NEAREST_PORT},
      {T_CHART_INFO_vChartInfoNearestTide, CMD_ID_CHART_INFO_MENU, INFO_MENU_NEAREST_TIDE},
      {T_CHART_INFO_vChartInfoNearestCurrent, CMD_ID_CHART_INFO_MENU, INFO_MENU_NEAREST_CURRENT},
      {T_CHART_INFO_vChartInfoNearestTargetVessel, CMD_ID_CHART_INFO_MENU, INFO_MENU_NEAREST_VESSEL},
      {T_CHART_INFO_vPortInfoInfo, CMD_ID_PORT_INFO_MENU, PORT_INFO_MENU_INFO},
      {T_CHART_INFO_vPortInfoPilotBook, CMD_ID_PORT_INFO_MENU, PORT_INFO_MENU_PILOT_BOOK},
      {T_CHART_INFO_vPortInfoPanoramicPhoto, CMD_ID_PORT_INFO_MENU, PORT_INFO_MENU_PANORAMIC_PHOTO},
  };
  for (const CASE& c : cases) {
    c.action();
    // Emptied for each action, so the count of one also shows that the action posted nothing
    // besides its message.
    std::vector<MSGHEADER*> posted = take_all(M_CHART_INFO);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(command_of(posted[0]), c.cmd);
    EXPECT_EQ(posted[0]->MsgPriority, NORMAL_PRIORITY);
    EXPECT_EQ(posted[0]->sema, 0);
    // The two menu messages have structures of their own, so the command decides through which one
    // the selection is read.
    const S32 selection = c.cmd == CMD_ID_CHART_INFO_MENU
                              ? static_cast<S32>(reinterpret_cast<MSG_CHART_INFO_MENU*>(posted[0])->selection)
                              : static_cast<S32>(reinterpret_cast<MSG_PORT_INFO_MENU*>(posted[0])->selection);
    EXPECT_EQ(selection, c.selection);
    dump(posted);
  }
  // The payloads are the unit's fields: 32-bit selections and types, a
  // point and a position.
  EXPECT_EQ(sizeof(MSG_CHART_INFO_MENU::selection), 4u);
  EXPECT_EQ(sizeof(MSG_PORT_INFO_MENU::selection), 4u);
  EXPECT_EQ(sizeof(MSG_CHART_INFO_REQUEST::request_type), 4u);
  EXPECT_EQ(sizeof(MSG_CHART_INFO_REQUEST::ptMM), 8u);
  EXPECT_EQ(sizeof(MSG_CHART_INFO_REQUEST::pos), 16u);

  // Four different values with mixed signs, so that a swapped x and y or lat and lon cannot pass
  // unnoticed.
  const POINT pt{123, -456};
  const POSITION pos{1.5, -2.25};
  struct REQUEST {
    INFO_REQUEST_TYPE type;
    BOOLEAN port;
  };
  T_CHART_INFO_vRequest(&pt, &pos);
  T_CHART_INFO_vRequestPilotBook(&pt, &pos);
  T_CHART_INFO_vRequestPanoramicPhoto(&pt, &pos, TRUE);
  // In the order of the three calls above, as the mailbox gives messages back in the order of
  // posting. The port flag is an argument of the photo request alone; the other two must carry
  // FALSE.
  const REQUEST expected[] = {{INFO_REQUEST_INFO, FALSE}, {INFO_REQUEST_PILOT_BOOK, FALSE},
                              {INFO_REQUEST_PANORAMIC_PHOTO, TRUE}};
  std::vector<MSGHEADER*> posted = take_all(M_CHART_INFO);
  ASSERT_EQ(posted.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto* r = reinterpret_cast<const MSG_CHART_INFO_REQUEST*>(posted[i]);
    EXPECT_EQ(r->header.Cmd, CMD_ID_CHART_INFO_REQUEST);
    EXPECT_EQ(r->ptMM.x, 123);
    EXPECT_EQ(r->ptMM.y, -456);
    EXPECT_EQ(r->pos.lat, 1.5);
    EXPECT_EQ(r->pos.lon, -2.25);
    EXPECT_EQ(r->request_type, expected[i].type);
    EXPECT_EQ(r->bIsPortPos, expected[i].port);
  }
  dump(posted);
}

TEST_F(ChartInfoTest, RunSystemRegistersTheTwoInfoMenusAndTheirEntries) {
  // The message belongs to the mailbox once it is sent; run_mail takes it out, has it handled and
  // frees it.
  auto* run = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM);
  H_MEMORY_eSendMail(M_CHART_INFO, &run->msghdr, NORMAL_PRIORITY);
  run_mail();
  // One registration, either of a menu or of an entry. Titles are compared as addresses of phrase
  // tables, so the check does not depend on the language shown.
  struct SEEN {
    CMD_ID cmd;
    MENU_TITLE title;
    MENU_TITLE menu;
    S32 priority;
  };
  std::vector<SEEN> seen;
  std::vector<MSGHEADER*> messages = take_all(M_MENU);
  for (MSGHEADER* m : messages) {
    if (command_of(m) == CMD_ID_REGISTER_INFO_MENU) {
      // A menu has no parent and no priority in its message, so the row gets null and 0 for them.
      seen.push_back({CMD_ID_REGISTER_INFO_MENU, reinterpret_cast<MSG_ADD_INFO_MENU*>(m)->pInfoMenuName, nullptr, 0});
    } else if (command_of(m) == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* item = reinterpret_cast<MSG_ADD_MENU_ITEM*>(m);
      seen.push_back({CMD_ID_REGISTER_MENU_ITEM, item->descriptor.pMenuName, item->pInfoMenuName,
                      item->descriptor.menuPriority});
      EXPECT_EQ(item->descriptor.menuUserLevel, M_BASIC);
    }
  }
  dump(messages);
  // The order counts: a menu is registered before the entries that name it. The priorities jump
  // from 859 to 861 because 860 belongs to the target-vessel entry, which is added separately.
  const SEEN expected[] = {
      {CMD_ID_REGISTER_INFO_MENU, &Chart_Info, nullptr, 0},
      {CMD_ID_REGISTER_MENU_ITEM, &Nearest_Port, &Chart_Info, 857},
      {CMD_ID_REGISTER_MENU_ITEM, &Nearest_Tide_Station, &Chart_Info, 858},
      {CMD_ID_REGISTER_MENU_ITEM, &Nearest_Current_Station, &Chart_Info, 859},
      {CMD_ID_REGISTER_MENU_ITEM, &CatchSignal, &Chart_Info, 351},
      {CMD_ID_REGISTER_INFO_MENU, &CI_Port_Info, nullptr, 0},
      {CMD_ID_REGISTER_MENU_ITEM, &CI_Port_Information, &CI_Port_Info, 861},
      {CMD_ID_REGISTER_MENU_ITEM, &Pilot_Book, &CI_Port_Info, 862},
      {CMD_ID_REGISTER_MENU_ITEM, &CI_Panoramic_Photo, &CI_Port_Info, 863},
  };
  // Must stop the test on a mismatch, because the loop indexes both lists by the same number.
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].cmd, expected[i].cmd) << i;
    EXPECT_EQ(seen[i].title, expected[i].title) << i;
    EXPECT_EQ(seen[i].menu, expected[i].menu) << i;
    EXPECT_EQ(seen[i].priority, expected[i].priority) << i;
  }
  // Checks the wording at index 0, which the comparison by address above does not cover.
  EXPECT_STREQ(CI_Port_Info[0], "Port Info");
  EXPECT_STREQ(CI_Panoramic_Photo[0], "Panoramic Photo");

  // The target-vessel entry comes when the navigation task asks for it.
  T_CHART_INFO_vAddNearestTargetVessel();
  messages = take_all(M_MENU);
  ASSERT_EQ(messages.size(), 1u);
  const auto* vessel = reinterpret_cast<MSG_ADD_MENU_ITEM*>(messages[0]);
  EXPECT_EQ(vessel->descriptor.pMenuName, &Nearest_Target_Vessel);
  EXPECT_EQ(vessel->pInfoMenuName, &Chart_Info);
  EXPECT_EQ(vessel->descriptor.menuPriority, 860);
  dump(messages);
}

TEST_F(ChartInfoTest, TaskPublishesItsMailboxAndFollowsThePalette) {
  // Publishes the mailbox and subscribes to the palette item; without this call the writes to
  // "SPAL" below would have no reader here.
  in_info_task([] { T_CHART_INFO_vStart(); });
  U32 box = 0;
  BOOLEAN valid = FALSE;
  ASSERT_NE(H_DATABASE_bFetchU32(FOURCC("TCIN"), &box, &valid, nullptr), FALSE);
  EXPECT_EQ(box, static_cast<U32>(M_CHART_INFO));
  EXPECT_EQ(valid, TRUE);
  // A palette change reaches the mailbox.
  put_u32("SPAL", 1);
  // Two different values are written, so at least one of them differs from whatever the item held
  // before.
  put_u32("SPAL", 2);
  std::vector<MSGHEADER*> notices = take_all(M_CHART_INFO);
  ASSERT_FALSE(notices.empty());
  // The last notice is looked at and the number of notices is left open, as starting up or the
  // first write may have posted some too.
  EXPECT_EQ(command_of(notices.back()), CMD_ID_NEW_DATA);
  EXPECT_EQ(reinterpret_cast<MESSAGE_NEW_DATA*>(notices.back())->FourCharId, FOURCC("SPAL"));
  dump(notices);
}

// ---- Nearest-object searches ----

const std::vector<Site> kHarbourSites = {
    {2000, 2000, 1, PORT, "Harbour"},
    {3000, 2000, 2, TIDE_STATION, "Gauge"},
};

// The place most tests load: a port with services and a telephone number, and a tide station 1000
// m east of it. With withPage the port also names a pilot-book page, which decides whether a
// nearest-port search opens the menu or the window.
Place harbour_place(bool withPage) {
  using namespace test_support;
  // Each service pair gives a token number and the number of its parent, 0 for none: 11 lies under
  // 10, so "Diesel" is shown one step deeper than "Fuel".
  std::vector<PortItem> harbour = {services_item({{10, 0}, {11, 10}, {20, 0}}), other_data_item("Tel.", "555 0100")};
  if (withPage) harbour.push_back(extern_file_item(1, "a\\b.htm"));
  // The constituents of the tide station are repeated in the Python script of the tide-time test;
  // a change here has to be made there as well.
  return Place{kHarbourSites,
               {harbour, {tide_item(1.0, {{0.8, 28.9841042, 0.0}, {0.2, 30.0, 40.0}})}},
               {{10, 1, "Fuel"}, {11, 1, "Diesel"}, {20, 1, "Bait & Tackle"}}};
}

TEST_F(ChartInfoTest, NearestTideStationWithoutAFixGivesTheErrorAndNoWindow) {
  // No boat position is stored in this test, so the request fails before any search.
  T_CHART_INFO_vChartInfoNearestTide();
  run_mail();
  EXPECT_FALSE(window_active());
  EXPECT_EQ(alarm_texts(), std::vector<std::string>{"GPS Fix required for this operation"});
  // The bad click without the good one tells a refused request from a search that ran and found
  // nothing, which gives both.
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_TRUE(view_messages().empty()) << "no window was set up";
}

TEST_F(ChartInfoTest, NearestCurrentStationWithNoneOpensClosesAndGivesItsNote) {
  // This place has a port and a tide station but no current station, so the search runs over
  // loaded tables and ends without a result.
  load_place(harbour_place(false));
  boat_at(POINT{2100, 2100});
  T_CHART_INFO_vChartInfoNearestCurrent();
  run_mail();
  // The window was set up before the search (its layer registered) and is
  // closed again (its layer removed).
  EXPECT_EQ(view_messages(), (std::vector<CMD_ID>{CMD_ID_REGISTER_LAYER, CMD_ID_UNREGISTER_LAYER}));
  EXPECT_FALSE(window_active());
  // The note is read from the alarm unit's note text, unlike the missing-fix error, which arrives
  // as an alarm message.
  EXPECT_EQ(std::string(T_NAV_ALARM_pcNoteText()), "No Current Station information is available in this chart");
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  // The good click answers the accepted request, the bad one the empty result.
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
}

TEST_F(ChartInfoTest, NearestPortMovesTheCursorAndOffersPortInfoWithAPage) {
  load_place(harbour_place(true));
  // The gauge is nearer than the port: about 412 m (400 across, 100 up) against 608 m (600 across,
  // 100 up). The cursor must still land on the port, so the search has to go by the kind of site.
  boat_at(POINT{2600, 2100});
  T_CHART_INFO_vChartInfoNearestPort();
  run_mail();
  S32 y = 0;
  S32 x = 0;
  ASSERT_NE(H_DATABASE_bFetchS32(FOURCC("ICLT"), &y, nullptr, nullptr), FALSE);
  ASSERT_NE(H_DATABASE_bFetchS32(FOURCC("ICLN"), &x, nullptr, nullptr), FALSE);
  EXPECT_EQ(x, 2000);
  EXPECT_EQ(y, 2000);
  BOOLEAN active = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("ICAC"), &active, nullptr, nullptr);
  EXPECT_EQ(active, TRUE);
  float lat = 0.0f;
  ASSERT_NE(H_DATABASE_bFetchFloat(FOURCC("ICTD"), &lat, nullptr, nullptr), FALSE);
  POSITION port{};
  const POINT harbour{2000, 2000};
  // The expected latitude comes from the same chart point. The item is a float, hence the
  // comparison within a tolerance.
  nv_MeterToDegr(&harbour, &port);
  EXPECT_NEAR(lat, port.lat, 1e-6);
  // The page makes the "Port Info" menu open with its first two entries.
  std::vector<MSGHEADER*> menus = take_all(M_MENU);
  // Points into one of the messages, so the menus must not be dumped before the last check on it.
  const MSG_ACTIVATE_INFO_MENU* opened = nullptr;
  for (MSGHEADER* m : menus) {
    if (command_of(m) == CMD_ID_ACTIVATE_INFO_MENU) opened = reinterpret_cast<MSG_ACTIVATE_INFO_MENU*>(m);
  }
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->pInfoMenuName, &CI_Port_Info);
  // Two entries and not three: the card holds no photo here, so the panoramic-photo entry is not
  // offered.
  ASSERT_EQ(opened->u8numActiveMenus, 2);
  EXPECT_EQ(opened->pActiveMenus[0], &CI_Port_Information);
  EXPECT_EQ(opened->pActiveMenus[1], &Pilot_Book);
  dump(menus);
  EXPECT_FALSE(window_active()) << "the menu opens, not the window";
}

// Each chart's port table gives its nearest port; the nearest of them all
// wins, whichever table holds it: here the second chart's, before the first
// chart's harbour and the third chart's far port.
TEST_F(ChartInfoTest, NearestPortIsTheNearestOverEveryChartsTable) {
  // Distances from the boat at (2600, 2100): B about 141 m, the harbour of chart A about 608 m, C
  // about 2220 m. The winner is thus neither in the first chart's table nor in the last one's.
  const struct {
    const char* name;
    POINT port;
  } others[] = {{"B", {2700, 2200}}, {"C", {3900, 3900}}};
  for (const auto& o : others) {
    // Each extra chart has a single port without any items; the search needs its position alone.
    const std::vector<std::uint8_t> ports =
        test_support::port_section_with({{o.port.x, o.port.y, 1, PORT, o.name}}, {{}}, {});
    write_file(card(std::string("VENDOR/CHARTS/") + o.name + ".VC2"), chart_with(ports));
    write_file(card(std::string("VENDOR/CHARTS/") + o.name + ".BP2"), ports);
  }
  // Comes after the writes above because it loads the card: B and C have to be there by then.
  load_place(harbour_place(false));
  S32 tables = 0;
  // Counts the loaded tables first; with fewer than three the result would not show that the
  // search goes over several of them.
  for (const BPTABLE* t : g_pBluePagesTable) tables += t != nullptr ? 1 : 0;
  ASSERT_GE(tables, 3);
  boat_at(POINT{2600, 2100});
  T_CHART_INFO_vChartInfoNearestPort();
  run_mail();
  S32 x = 0;
  S32 y = 0;
  ASSERT_NE(H_DATABASE_bFetchS32(FOURCC("ICLN"), &x, nullptr, nullptr), FALSE);
  ASSERT_NE(H_DATABASE_bFetchS32(FOURCC("ICLT"), &y, nullptr, nullptr), FALSE);
  EXPECT_EQ(x, 2700);
  EXPECT_EQ(y, 2200);
}

TEST_F(ChartInfoTest, NearestPortWithoutPageOrPhotoOpensTheWindowWithItsLines) {
  load_place(harbour_place(false));
  boat_at(POINT{2600, 2100});
  T_CHART_INFO_vChartInfoNearestPort();
  const std::vector<CMD_ID> handled = run_mail();
  // The search, then the information request it posted.
  ASSERT_EQ(handled, (std::vector<CMD_ID>{CMD_ID_CHART_INFO_MENU, CMD_ID_CHART_INFO_REQUEST}));
  EXPECT_TRUE(window_active());
  const std::vector<LINE> lines = window_lines();
  // Flags instead of a fixed list, so lines that other parts of the window add do not upset the
  // test.
  bool port = false, tel = false, fuel = false, diesel = false, bait = false;
  for (const LINE& l : lines) {
    port = port || (l.label == "PORT: " && l.text == "Harbour");
    // The item was written as "Tel." and the window shows its own label for it.
    tel = tel || (l.label == "TEL: " && l.text == "555 0100");
    fuel = fuel || (l.text == "Fuel" && l.indent == 1);
    diesel = diesel || (l.text == "Diesel" && l.indent == 2);
    // Port services keep their ampersand; it is the guide's business lines that turn it into a
    // word.
    bait = bait || (l.text == "Bait & Tackle" && l.indent == 1);
  }
  EXPECT_TRUE(port && tel && fuel && diesel && bait) << lines_text(lines);
}

TEST_F(ChartInfoTest, NearestTargetVesselWithTrackingOffGivesItsNote) {
  // A fix is given, so the note below comes from tracking being off and not from a missing
  // position.
  boat_at(POINT{2000, 2000});
  put_bool("SAIS", FALSE);
  T_CHART_INFO_vChartInfoNearestTargetVessel();
  run_mail();
  EXPECT_EQ(std::string(T_NAV_ALARM_pcNoteText()), "No target vessel information is available in this chart");
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(window_active());
}

namespace vessel {
// One target, 0.5 nautical miles north of the boat's chart point.
ais_DeviceInfo* const kTarget = reinterpret_cast<ais_DeviceInfo*>(0x1000);
// What cursor_to saw, kept in globals because the hooks are plain functions and cannot capture
// anything from the test.
ais_DeviceInfo* s_moved = nullptr;
bool s_heldWhenMoved = false;
// Yields the target at index 0 and FALSE from index 1 on, which ends the caller's scan.
BOOLEAN scan(S32 nIndex, ais_DeviceInfo** pp) {
  if (nIndex != 0) return FALSE;
  *pp = kTarget;
  return TRUE;
}
// The position is in degrees: half a minute of latitude, 0.5 / 60, is half a nautical mile.
BOOLEAN position(const ais_DeviceInfo*, double* lat, double* lon) {
  *lat = 0.5 / 60.0;
  *lon = 0.0;
  return TRUE;
}
// An owner of 0 means that no task holds the pool of targets.
bool mutex_free_elsewhere() { return L_MUTEX_GetOwnerTaskID(RES_AIS_DATA) == 0; }
// Takes the place of the cursor move. It notes whether the chart information task holds the pool
// at that moment, since the target pointer is valid just as long as the pool is held, and then
// unlocks it, as the pool is handed over locked.
void cursor_to(ais_DeviceInfo* p) {
  s_moved = p;
  s_heldWhenMoved = L_MUTEX_GetOwnerTaskID(RES_AIS_DATA) == CHARTINFOTASK;
  L_MUTEX_Unlock(RES_AIS_DATA);
}
}  // namespace vessel

TEST_F(ChartInfoTest, NearestTargetVesselMovesTheCursorToItWithThePoolHeld) {
  test_support::HookDouble<NAVDATA_HOOKS, NAVDATA_defaultHooks, NAVDATA_vSetHooks> navdata;
  navdata.table.scanAisPoints = vessel::scan;
  navdata.table.aisTargetPosition = vessel::position;
  navdata.install();
  hooks_.table.T_NAV_vCursorToAisPoint = vessel::cursor_to;
  hooks_.install();
  // Cleared because the global outlives a test run; an old value would let the check pass without
  // a call.
  vessel::s_moved = nullptr;
  // The boat at the origin makes the target's latitude its whole distance, half a mile due north.
  boat_at(POINT{0, 0});
  put_bool("SAIS", TRUE);
  T_CHART_INFO_vChartInfoNearestTargetVessel();
  run_mail();
  EXPECT_EQ(vessel::s_moved, vessel::kTarget);
  EXPECT_TRUE(vessel::s_heldWhenMoved);
  EXPECT_TRUE(vessel::mutex_free_elsewhere()) << "the pool is let go";
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_TRUE(alarm_texts().empty());
}

TEST_F(ChartInfoTest, PilotBookAfterTheCursorLeftThePortDoesNothingAfterTheGoodClick) {
  load_place(harbour_place(true));
  const double r = radius_at(POINT{2000, 2000});
  ASSERT_GT(r, 0.0);
  // The cursor well beyond the search radius of the port (1852 m a mile).
  const S32 away = 2000 + static_cast<S32>(r * 1852.0 * 3.0) + 200;
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICLT"), 2000, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICLN"), away, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  T_CHART_INFO_vPortInfoPilotBook();
  // The menu command alone: no information request follows, as there is no port at the cursor any
  // more.
  EXPECT_EQ(run_mail(), std::vector<CMD_ID>{CMD_ID_PORT_INFO_MENU});
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_TRUE(take_all(M_HTML).empty());
  EXPECT_FALSE(window_active());
  // On the port the same entry asks for the page.
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICLN"), 2000, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  T_CHART_INFO_vPortInfoPilotBook();
  // Back on the port the same entry posts a pilot-book request, and handling that one sends the
  // page message counted below.
  EXPECT_EQ(run_mail(), (std::vector<CMD_ID>{CMD_ID_PORT_INFO_MENU, CMD_ID_CHART_INFO_REQUEST}));
  std::vector<MSGHEADER*> html = take_all(M_HTML);
  ASSERT_EQ(html.size(), 1u);
  dump(html);
}

TEST_F(ChartInfoTest, InfoFarFromAPortButNearAPhotoOpensAPhotoWindow) {
  // A photo chart beside the chart: one photo object (number 42, folder
  // text 1 "Photos\\Bay") at (3900, 3900); its image on the card.
  vc2::Chart photos;
  photos.maps.push_back(vc2::map_at(0, 0, 1000, 1000, kBestStep));
  vc2::Object photo;
  photo.type = 215;
  photo.layer = 184;
  photo.uid = 7;
  photo.points = {{3900, 3900}};
  photo.attributes = {vc2::unsigned_attribute(213, 42), vc2::resource_attribute(214, 1)};
  // The object goes into the chart's one map; its folder attribute holds a number, which is looked
  // up in the texts below.
  photos.maps.back().objects.push_back(photo);
  // Text numbers count from 0, so the folder attribute's 1 picks the second text.
  photos.languages = {{"EN", {"photos", "Photos\\Bay"}}};
  card_present(0);
  write_file(card("VENDOR/CHARTS/A.PP"), vc2::write(photos));
  // 48 pixels of one colour, so the first value of the bitmap is known however the image is
  // scaled.
  std::vector<std::uint16_t> pixels(8 * 6, 0xF800);
  write_file(card("Photos/Bay/042.txt"), {'x'});  // another number, same start
  // Found by the object's number at the start of the name; the backslash of the folder text has
  // become a slash in the path.
  write_file(card("Photos/Bay/42_bay.img"), photo_writer::image(8, 6, pixels));
  load_place(harbour_place(false));
  // The chart, its companion and the photo chart.
  ASSERT_EQ(s_nNumCharts, 3);
  const double r = radius_at(POINT{3900, 3900});
  ASSERT_GT(r, 0.0);
  // The harbour is 1900 m away along each axis, about 2687 m in all, so a radius below 1900 m
  // surely leaves it out.
  ASSERT_LT(r * 1852.0, 1900.0) << "the harbour lies beyond the radius";
  const POINT cursor{3900, 3900};
  const POSITION pos{};
  in_info_task([&] { T_CHART_INFO_vHandlePortInfoMenu(&cursor, &pos); });
  {
    // The guard covers these two reads and is let go at the end of the block, before the task's
    // code runs again.
    NavInfoGuard guard;
    EXPECT_EQ(t_nav_info::s_Info.bActive, TRUE);
    EXPECT_EQ(t_nav_info::s_Info.bPhotoActive, TRUE);
  }
  std::vector<MSGHEADER*> posted = take_all(M_CHART_INFO);
  ASSERT_EQ(posted.size(), 1u);
  const auto* request = reinterpret_cast<const MSG_CHART_INFO_REQUEST*>(posted[0]);
  EXPECT_EQ(request->request_type, INFO_REQUEST_PANORAMIC_PHOTO);
  // FALSE because the point is that of the cursor and not of a port.
  EXPECT_EQ(request->bIsPortPos, FALSE);
  EXPECT_EQ(request->ptMM.x, 3900);
  // The request reads the photo into the window.
  const MSG_CHART_INFO_REQUEST copy = *request;
  dump(posted);
  in_info_task([&] { T_NAV_INFO_vOpenPanoramicPhoto(&copy.ptMM, &copy.pos, copy.bIsPortPos); });
  NavInfoGuard guard;
  EXPECT_EQ(t_nav_info::s_Info.bPhotoPresent, TRUE);
  // The flag goes off once the photo is in, so the window no longer shows that it is waiting for
  // data.
  EXPECT_EQ(t_nav_info::s_Info.bRetrievingData, FALSE);
  ASSERT_NE(t_nav_info::s_Info.pPhotoName, nullptr);
  EXPECT_NE(std::string(t_nav_info::s_Info.pPhotoName).find("Photos/Bay/42_bay.img"), std::string::npos)
      << t_nav_info::s_Info.pPhotoName;
  // Red at the top left: the image read over the whole bitmap.
  EXPECT_EQ(reinterpret_cast<const U16*>(t_nav_info::s_aSharedBitmapBuffer)[0], 0xF800);
}

TEST_F(ChartInfoTest, PortInformationEntryOpensTheWindowForTheCursorWithoutTheOffset) {
  // An offset that would show if it were used: added to the cursor it gives (2000, 1950),
  // subtracted (1800, 2050). The request has to carry the plain (1900, 2000).
  put_s32("SCON", 100);
  put_s32("SCOT", -50);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICLT"), 2000, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICLN"), 1900, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  // Without the cursor's degrees only the good click is given.
  T_CHART_INFO_vPortInfoInfo();
  EXPECT_EQ(run_mail(), std::vector<CMD_ID>{CMD_ID_PORT_INFO_MENU});
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(window_active());
  // 0.5 and -0.25 have exact binary forms, so they pass from float to double unchanged and can be
  // compared for equality below.
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ICTD"), 0.5f, P_NORMAL, D_POSITION_LAT, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ICND"), -0.25f, P_NORMAL, D_POSITION_LON, nullptr, DB_NEVER_EXPIRES);
  T_CHART_INFO_vPortInfoInfo();
  // Handles one message and stops. run_mail would go on to handle the posted request as well, and
  // nothing would be left to look at.
  in_info_task([] {
    MSGHEADER* m = L_MBOX_Receive(M_CHART_INFO);
    T_CHART_INFO_vHandleMessage(m);
    H_MEMORY_vDumpMail(m);
  });
  EXPECT_TRUE(window_active());
  std::vector<MSGHEADER*> posted = take_all(M_CHART_INFO);
  ASSERT_EQ(posted.size(), 1u);
  const auto* r = reinterpret_cast<const MSG_CHART_INFO_REQUEST*>(posted[0]);
  EXPECT_EQ(r->request_type, INFO_REQUEST_INFO);
  EXPECT_EQ(r->ptMM.x, 1900);
  EXPECT_EQ(r->ptMM.y, 2000);
  EXPECT_EQ(r->pos.lat, 0.5);
  EXPECT_EQ(r->pos.lon, -0.25);
  dump(posted);
}

// ---- Content ----

TEST_F(ChartInfoTest, PilotBookPageIsAskedForUnderTheCardsPilotBookFolder) {
  load_place(harbour_place(true));
  const POINT harbour{2000, 2000};
  const POSITION pos{};
  in_info_task([&] { T_NAV_INFO_vOpenPilotBook(&harbour, &pos); });
  // Opening the page shows nothing by itself; it asks the page task, whose mailbox is read here in
  // its place.
  std::vector<MSGHEADER*> html = take_all(M_HTML);
  ASSERT_EQ(html.size(), 1u);
  const auto* load = reinterpret_cast<const MSG_HTML_LOAD_URL*>(html[0]);
  ASSERT_NE(load->pURL, nullptr);
  // The page task takes the ".htm" page as its own ".pbp" page file.
  EXPECT_EQ(std::string(load->pURL), "file:///mnt/mmc0/vendor/charts/pba/b.pbp");
  EXPECT_EQ(load->eDevice, HTML_DEVICE_MMC0);
  ASSERT_NE(load->pSearchComment, nullptr);
  // The name of the port travels with the page request as the comment to search for.
  EXPECT_STREQ(load->pSearchComment, "Harbour");
  // The two strings are separate allocations that the receiver has to free. That is done before
  // the message goes, because the pointers to them are read from it.
  H_MEMORY_vFree(load->pURL);
  H_MEMORY_vFree(load->pSearchComment);
  dump(html);
}

TEST_F(ChartInfoTest, GuideBusinessIsListedLineByLineWithAmpersandsInWords) {
  // A guide chart with one shop, 10 m east of the point asked for below.
  vc2::Chart guide;
  guide.maps.push_back(vc2::map_at(0, 0, 1000, 1000, kBestStep));
  vc2::Object shop;
  shop.type = 214;
  shop.layer = 188;
  shop.uid = 9;
  shop.points = {{2010, 2000}};
  // The telephone number is given second but listed last: the order of the lines follows the
  // format table and not the object.
  shop.attributes = {vc2::string_attribute(109, "Bait & Tackle"), vc2::string_attribute(221, "555 0199"),
                     vc2::string_attribute(224, "Portsmouth"), vc2::string_attribute(226, "NH"),
                     vc2::string_attribute(202, "03801")};
  guide.maps.back().objects.push_back(shop);
  card_present(0);
  write_file(card("VENDOR/CHARTS/A.PSG"), vc2::write(guide));
  // The only site becomes a far town, so no port lines mix with those of the shop.
  Place place = harbour_place(false);
  place.sites = {{3900, 3900, 1, TOWN, "Far"}};
  place.items = {{}};
  load_place(place);
  // Fills a fresh window at the port's point and returns the texts without labels or indents.
  const auto fill = [this] {
    close_window();
    in_info_task([] {
      T_NAV_INFO_vSetup(FALSE, TRUE);
      T_NAV_INFO_vAddChartInfo(POINT{2000, 2000});
    });
    std::vector<std::string> texts;
    for (const LINE& l : window_lines()) texts.push_back(l.text);
    return texts;
  };
  // Town, state and postal code share one line: "Portsmouth" with ", " after it, "NH" with a
  // blank, then "03801". An empty line stands before the business.
  const std::vector<std::string> expected = {"", "Bait and Tackle", "Portsmouth, NH 03801", "tel: 555 0199"};
  EXPECT_EQ(fill(), expected);
}

TEST_F(ChartInfoTest, ALoadedPilotBookSwitchesToTheChartAndPilotBookViewOnce) {
  load_place(harbour_place(true));
  const POINT harbour{2000, 2000};
  const POSITION pos{};
  // Marks the pilot book as loaded, the condition for the switch of view.
  put_bool("IPPB", TRUE);
  struct CASE {
    S32 view;
    bool switches;
  };
  // The first case starts in another view and must switch; the second is in the combined view
  // already and must leave the items alone.
  for (const CASE c : {CASE{1, true}, CASE{CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, false}}) {
    // The items and the open flag are set anew in every pass, since the first pass leaves the
    // split at 3 and both flags on.
    put_s32("CVEW", c.view);
    put_s32("CVAS", 0);
    put_bool("SVCH", FALSE);
    T_NAV_vSetOpenPilotBook(FALSE);
    in_info_task([&] {
      T_NAV_INFO_vSetup(FALSE, TRUE);
      T_NAV_INFO_vOpenPilotBook(&harbour, &pos);
    });
    S32 view = 0;
    S32 split = 0;
    H_DATABASE_bFetchS32(FOURCC("CVEW"), &view, nullptr, nullptr);
    H_DATABASE_bFetchS32(FOURCC("CVAS"), &split, nullptr, nullptr);
    EXPECT_EQ(view, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY) << c.view;
    // The split is 3 after a switch and keeps the 0 set above when there was none.
    EXPECT_EQ(split, c.switches ? 3 : 0) << c.view;
    EXPECT_EQ(T_NAV_bOpenPilotBook() != FALSE, c.switches) << c.view;
    BOOLEAN change = FALSE;
    H_DATABASE_bFetchBoolean(FOURCC("SVCH"), &change, nullptr, nullptr);
    EXPECT_EQ(change != FALSE, c.switches) << c.view;
    NavInfoGuard guard;
    EXPECT_EQ(t_nav_info::s_Info.bActive, TRUE) << "the window stays, hidden or shown";
    EXPECT_EQ(t_nav_info::s_Info.bRetrievingData, FALSE);
    // The window's keys are registered when the view stays and are not when it switches.
    EXPECT_EQ(t_nav_info::s_bKeysRegistered != FALSE, !c.switches) << c.view;
  }
  // The flag is not one of the database items set here, so it is cleared by hand for the tests
  // that follow.
  T_NAV_vSetOpenPilotBook(FALSE);
}

TEST_F(ChartInfoTest, PortAtAPointCountsExactlyThereAndBelowTheRadius) {
  load_place(harbour_place(false));
  const double r = radius_at(POINT{2000, 2000});
  ASSERT_GT(r, 0.0);
  // Metres along the equator: the rhumb distance is their count over 1852
  // times the Mercator scale (1 at the equator, very near it here).
  const S32 inside = static_cast<S32>(std::floor(r * 1852.0 * 0.98));
  const S32 outside = static_cast<S32>(std::ceil(r * 1852.0 * 1.02));
  struct CASE {
    POINT at;
    bool found;
  };
  const CASE cases[] = {
      {{2000, 2000}, true},
      {{2000 - inside, 2000}, true},
      {{2000 - outside, 2000}, false},
  };
  for (const CASE& c : cases) {
    BOOLEAN found = FALSE;
    POINT port{};
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int code = -1;
    in_info_task([&] { found = T_NAV_INFO_bGetPortAtCursor(&c.at, &port, &code); });
    EXPECT_EQ(found != FALSE, c.found) << c.at.x;
    // Point and code are checked just when a port was found; without one they carry no promise.
    if (c.found) {
      EXPECT_EQ(port.x, 2000);
      EXPECT_EQ(port.y, 2000);
      EXPECT_EQ(code, 0);
    }
  }
}

// The window's walk of the port tables sets their site filters, which the
// chart task's port symbols set too: it waits while another thread holds
// the port tables' mutex, adding no line, and fills the window once it is
// free.
TEST_F(ChartInfoTest, TheWalkOfThePortTablesWaitsForTheirMutex) {
  load_place(harbour_place(false));
  // Atomic because the other thread sets it while this one polls it.
  std::atomic<bool> done{false};
  // Declared outside the block so that the join comes after the mutex is free. Joined inside, the
  // two threads would wait for each other for ever.
  std::thread info;
  {
    // Held until the end of the block, whose closing brace is what lets the walk go on.
    const MutexGuard held(RES_CHART_MMC);
    info = std::thread([&] {
      in_info_task([] {
        T_NAV_INFO_vSetup(FALSE, TRUE);
        T_NAV_INFO_vAddChartInfo(POINT{2000, 2000});
      });
      done = true;
    });
    // Waits until the thread stands in line for the mutex or has finished. The second condition
    // ends the wait early if the walk did not take the mutex, and the next check then reports it.
    EXPECT_TRUE(test_support::eventually([&] { return MUTEX_u32Waiters(RES_CHART_MMC) == 1 || done.load(); }));
    EXPECT_FALSE(done.load()) << "walked while the mutex was held";
  }
  // The window is read after the join, when the walk is surely complete.
  info.join();
  bool harbour = false;
  for (const LINE& l : window_lines()) harbour = harbour || l.text == "Harbour";
  EXPECT_TRUE(harbour) << lines_text(window_lines());
}

TEST_F(ChartInfoTest, ANameShownAlreadyEndsThatTablesWalk) {
  // The gauge and a second port share a name: the second ends the walk
  // before its position lines and before the farther port.
  Place place = harbour_place(false);
  // Three ports 40 m apart: the second repeats the name of the first, and the third would be
  // listed if the walk went on.
  place.sites = {{2000, 2000, 1, PORT, "Harbour"}, {2040, 2000, 2, PORT, "Harbour"}, {2080, 2000, 3, PORT, "Quay"}};
  place.items = {{}, {}, {}};
  load_place(place);
  // Within the radius: the farther port would be listed were the walk not
  // ended.
  ASSERT_GT(radius_at(POINT{2000, 2000}), 100.0 / 1852.0);
  in_info_task([] {
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vAddChartInfo(POINT{2000, 2000});
  });
  int harbours = 0;
  bool quay = false;
  for (const LINE& l : window_lines()) {
    harbours += l.text == "Harbour" ? 1 : 0;
    quay = quay || l.text == "Quay";
  }
  // One line for the name: the repeated port ends the walk and does not add itself.
  EXPECT_EQ(harbours, 1);
  EXPECT_FALSE(quay);
}

// A current station whose flood has no direction, at its slacks speed 0.
TEST_F(ChartInfoTest, CurrentEntriesShowSpeedOnlyWhenMovingAndDirectionOnlyWhenGiven) {
  using namespace test_support;
  Place place;
  place.sites = {{2000, 2000, 1, CURRENT_STATION, "Narrows"}};
  // No mean speed, -1 for a flood without a direction, an ebb towards 200, and one constituent of
  // 1.5 that takes about 12.4 hours a turn. The day therefore has floods, ebbs and slacks, and the
  // speed does not go above 1.5.
  place.items = {{current_item(0.0, -1, 200, {{1.5, 28.9841042, 0.0}})}};
  load_place(place);
  // Zone 0 without summer time makes the local day start at the very moment stored in "IDTM".
  put_s32("SLTZ", 0);
  put_bool("SDST", FALSE);
  put_u32("IDTM", 1773619200);  // 2026-03-16 00:00:00 UTC
  in_info_task([] {
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vAddChartInfo(POINT{2000, 2000});
  });
  int floods = 0, ebbs = 0, slacks = 0;
  // Counts the blanks of a line to tell its parts: one for time and speed, two when a direction
  // follows. The unit stands right behind the speed.
  const auto spaces = [](const std::string& t) { return std::count(t.begin(), t.end(), ' '); };
  for (const LINE& l : window_lines()) {
    if (l.label == "Max Flood:") {
      ++floods;
      // The time, then the speed and its unit; no direction (the flood has
      // none).
      EXPECT_EQ(spaces(l.text), 1) << l.text;
      // The time takes five characters, so the blank and the first digit of the speed follow at
      // position 5; a peak of 1.5 begins with 1.
      EXPECT_EQ(l.text.substr(5, 2), " 1") << l.text;
      EXPECT_EQ(l.indent, 2u);
    } else if (l.label == "Max Ebb:") {
      ++ebbs;
      EXPECT_EQ(spaces(l.text), 2) << l.text;
      EXPECT_NE(l.text.find(" 200"), std::string::npos) << l.text;
    } else if (l.label.rfind("Slack", 0) == 0) {
      // The label is matched by its beginning only, so slack lines are counted whatever follows
      // the word.
      ++slacks;
      EXPECT_EQ(l.text.size(), 5u) << "time only: " << l.text;
    }
  }
  EXPECT_GT(floods, 0) << lines_text(window_lines());
  EXPECT_GT(ebbs, 0);
  EXPECT_GT(slacks, 0);
}

// The tide table's times, checked against Python's datetime: each entry's
// local time, taken back to UTC on the local day of 'IDTM', gives the height
// shown (the station's own sum of constituents) and lies in that day.
TEST_F(ChartInfoTest, TideTimesAgreeWithPythonDatetimeInEveryZone) {
  load_place(harbour_place(false));
  const U32 now = 1773662400;  // 2026-03-16 12:00:00 UTC
  put_u32("IDTM", now);
  struct ZONE {
    S32 minutes;
    BOOLEAN dst;
  };
  // Whole, half and three-quarter hour zones, each with and without summer time. At 765 minutes
  // noon UTC is 00:45 of the next local day, so the table must take the day from the local time
  // and not from UTC.
  const ZONE zones[] = {{-300, FALSE}, {-300, TRUE}, {330, FALSE}, {330, TRUE}, {765, FALSE}, {765, TRUE}};
  for (const ZONE& z : zones) {
    close_window();
    put_s32("SLTZ", z.minutes);
    put_bool("SDST", z.dst);
    in_info_task([] {
      T_NAV_INFO_vSetup(FALSE, TRUE);
      T_NAV_INFO_vAddChartInfo(POINT{3000, 2000});
    });
    std::ostringstream args;
    // Counted so that a window without tide lines fails instead of passing with nothing to check.
    int entries = 0;
    for (const LINE& l : window_lines()) {
      if (l.label != "High Tide: " && l.label != "Low Tide: ") continue;
      ++entries;
      // Cuts time and height out of the line by position: "05:10 1.83" would become the argument
      // "05:10=1.83".
      args << " " << l.text.substr(0, 5) << "=" << l.text.substr(6, 4);
    }
    ASSERT_GT(entries, 0) << lines_text(window_lines());
    // Seconds to add to UTC for local time: 330 minutes with summer time give 19800 + 3600 =
    // 23400.
    const int offset = z.minutes * 60 + (z.dst != FALSE ? 3600 : 0);
    // The script stands between double quotes on the shell's command line, so it may hold no
    // double quote, dollar sign or backquote. Its tolerance of 0.011 leaves room for times cut to
    // minutes and heights cut to two decimals.
    const std::string script =
        "import sys, math, datetime as d\n"
        "now, off = int(sys.argv[1]), int(sys.argv[2])\n"
        "day = (d.datetime(1970,1,1) + d.timedelta(seconds=now + off)).date()\n"
        "start = (d.datetime.combine(day, d.time()) - d.timedelta(seconds=off) - d.datetime(1970,1,1)).total_seconds()\n"
        "bad = 0\n"
        "for a in sys.argv[3:]:\n"
        "  hm, h = a.split('=')\n"
        "  t = d.datetime.combine(day, d.time(int(hm[:2]), int(hm[3:]))) - d.timedelta(seconds=off)\n"
        "  s = (t - d.datetime(1970,1,1)).total_seconds()\n"
        "  v = 1.0 + 0.8*math.cos(math.radians(28.9841042*s/3600)) + 0.2*math.cos(math.radians(30.0*s/3600 - 40.0))\n"
        "  if not (start <= s < start + 86400) or abs(v - float(h)) > 0.011: bad += 1; print(a, v)\n"
        "print('bad', bad)\n";
    std::string out;
    const std::string command =
        "/usr/bin/python3 -c \"" + script + "\" " + std::to_string(now) + " " + std::to_string(offset) + args.str();
    // A failing interpreter stops the test here, apart from a wrong tide time, which the next line
    // reports with its zone.
    ASSERT_EQ(test_support::command_output(command, &out), 0) << out;
    EXPECT_NE(out.find("bad 0"), std::string::npos) << "zone " << z.minutes << " dst " << z.dst << ": " << out;
  }
}

// A description of a kind named by its OBJNAM, with the code letter given.
XP_OBJ_DESCR description(char letter, UCHAR type, const char* name) {
  // Zeroed first, so that the fields not set below are 0 and the code is ended after its one
  // letter.
  XP_OBJ_DESCR d{};
  d.uiObjCode[0] = static_cast<UCHAR>(letter);
  d.ucS57Type = type;
  d.ucGeometry = CH2_GEOMETRY_POINT;
  d.ucDepthUnit = 1;
  d.iNoOfAttributes = 1;
  d.asAttributes[0].usAttribute = CH2_ATTR_OBJNAM;
  d.asAttributes[0].ucAttributeType = CH2_ATTR_STRING;
  // A name longer than the field is cut and still ended.
  std::snprintf(d.asAttributes[0].acString, sizeof d.asAttributes[0].acString, "%s", name);
  return d;
}

// The expected texts are made by the vendor library itself, so the test checks which objects are
// listed and in what order, not the wording.
std::string sentence_of(const XP_OBJ_DESCR& d) {
  char text[XP_TEXT_BYTES] = {};
  EXPECT_EQ(xp_GetNaturalLanguageString(&d, text, nullptr), VENDOR_OK);
  return text;
}

TEST_F(ChartInfoTest, ObjectListBecomesLinesWithTheLightReplacingItsAid) {
  // Static storage lets the lambdas below use the list although they capture nothing.
  static XP_OBJSLIST_CONTEXT list;
  ASSERT_EQ(xp_reset_objectinfo_list(&list), VENDOR_OK);
  // Five objects, three lines: the light takes over the line of the first buoy, the wreck and the
  // second buoy get lines of their own, and the repeated wreck is dropped.
  const XP_OBJ_DESCR d[] = {
      description('J', CH2_TYPE_LATERAL_BUOY, "Alpha"),  description('F', CH2_TYPE_LIGHT, "Alpha light"),
      description('W', CH2_TYPE_WRECK, "Bravo"),         description('J', CH2_TYPE_LATERAL_BUOY, "Charlie"),
      description('W', CH2_TYPE_WRECK, "Bravo"),
  };
  for (size_t i = 0; i < std::size(d); ++i) list.sObjsInfo.sObjDescr[i] = d[i];
  // The walk goes by this number, so it must match the slots filled above.
  list.sObjsInfo.iMaxLines = static_cast<SINT>(std::size(d));
  in_info_task([] {
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vConvertObjectList(&list);
  });
  std::vector<std::string> texts;
  for (const LINE& l : window_lines()) texts.push_back(l.text);
  // The aid's line takes its light's text; a later aid is listed; a text
  // shown already is not listed again.
  EXPECT_EQ(texts, (std::vector<std::string>{sentence_of(d[1]), sentence_of(d[2]), sentence_of(d[3])}));
  // The buoy and its light must read differently, otherwise the replacement could not be seen.
  EXPECT_NE(sentence_of(d[0]), sentence_of(d[1]));

  // A light before any aid is listed as it is.
  close_window();
  // Only slot 0 is rewritten; the count of 1 keeps the older objects behind it out of the walk.
  list.sObjsInfo.sObjDescr[0] = d[1];
  list.sObjsInfo.iMaxLines = 1;
  in_info_task([] {
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vConvertObjectList(&list);
  });
  ASSERT_EQ(window_lines().size(), 1u);
  EXPECT_EQ(window_lines()[0].text, sentence_of(d[1]));

  // A closed window takes nothing.
  close_window();
  list.sObjsInfo.iMaxLines = 1;
  // Called without the setup before it, so the window is not active and the conversion must leave
  // it empty.
  in_info_task([] { T_NAV_INFO_vConvertObjectList(&list); });
  EXPECT_TRUE(window_lines().empty());
}

// ---- Helpers ----

TEST(ChartInfoHelpers, OffsetPointWrapsXAndHoldsYAtTheirBounds) {
  // An offset, a cursor point and the chart point expected from them.
  struct CASE {
    S32 dx, dy;
    POINT cursor;
    POINT chart;
  };
  // x runs round the globe and wraps by a whole turn of 40076600 once it is past 20038300:
  // 20038301 becomes -20038299. y has no way round and is held at 15433198 on either side.
  const CASE cases[] = {
      {10, -20, {100, 100}, {110, 80}},
      {0, 0, {20038300, 0}, {20038300, 0}},              // on the bound: stays
      {1, 0, {20038300, 0}, {20038301 - 40076600, 0}},  // one beyond: a turn less
      {0, 0, {-20038300, 0}, {-20038300, 0}},            // the lower bound stays
      {-1, 0, {-20038300, 0}, {-20038301 + 40076600, 0}},
      {0, 1, {0, 15433198}, {0, 15433198}},
      {0, 1, {0, 15433197}, {0, 15433198}},
      {0, 2, {0, 15433197}, {0, 15433198}},  // held
      {0, -2, {0, -15433197}, {0, -15433198}},
  };
  // These tests do without the fixture, so they bring up the database themselves.
  H_DATABASE_vInit();
  for (const CASE& c : cases) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("SCON"), c.dx, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("SCOT"), c.dy, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    const POINT p = T_NAV_INFO_ptOffsetPoint(c.cursor);
    EXPECT_EQ(p.x, c.chart.x) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(p.y, c.chart.y) << c.cursor.x << "," << c.cursor.y;
  }
  // Back: the offset subtracted, x into range.
  H_DATABASE_bUpdateEverythingS32(FOURCC("SCON"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("SCOT"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // x becomes -20038303, which is below the lower bound, so a turn is added and 20038297 results;
  // y is 100 - 7 = 93.
  const POINT back = T_NAV_INFO_ptCursorPoint(POINT{-20038298, 100});
  EXPECT_EQ(back.x, -20038303 + 40076600);
  EXPECT_EQ(back.y, 93);
  // Without the offset items the point is left alone.
  H_DATABASE_vInit();
  // Both coordinates lie beyond their bounds, which shows that wrapping and holding are left out
  // too when there is no offset.
  const POINT same = T_NAV_INFO_ptOffsetPoint(POINT{30000000, 20000000});
  EXPECT_EQ(same.x, 30000000);
  EXPECT_EQ(same.y, 20000000);
  EXPECT_EQ(T_NAV_INFO_s32WrapX(20038301), 20038301 - 40076600);
  EXPECT_EQ(T_NAV_INFO_s32WrapX(20038300), 20038300);
  EXPECT_EQ(T_NAV_INFO_s32WrapX(-20038301), -20038301 + 40076600);
  EXPECT_EQ(T_NAV_INFO_s32WrapX(-20038300), -20038300);
  // Leaves no offset items behind for later tests.
  H_DATABASE_vInit();
}

TEST(ChartInfoHelpers, LanguageAndDepthUnitCodes) {
  // The place in the table is the language number and the value is the code expected for it; 0 is
  // given where a language has no code of its own.
  const UCHAR expected[] = {0, 5, 6, 8, 1, 3, 10, 0, 4, 7, 0, 0, 2, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (U32 lang = 0; lang < std::size(expected); ++lang) {
    EXPECT_EQ(T_NAV_INFO_ucLanguageCode(lang), expected[lang]) << lang;
  }
  // A number far beyond the table must give 0 and not read past its end.
  EXPECT_EQ(T_NAV_INFO_ucLanguageCode(1000), 0);
  EXPECT_EQ(T_NAV_INFO_ucDepthUnitCode(U_FEET), 2);
  EXPECT_EQ(T_NAV_INFO_ucDepthUnitCode(U_FATHOMS), 3);
  EXPECT_EQ(T_NAV_INFO_ucDepthUnitCode(U_METRES), 1);
  // No unit at all falls back to the code for metres.
  EXPECT_EQ(T_NAV_INFO_ucDepthUnitCode(U_NONE), 1);
}

TEST(ChartInfoHelpers, GuideFormatsInTheirOrder) {
  // One row of the guide's format: the text before, the attribute, the separator for lists, the
  // text after and the line it goes to.
  struct ROW {
    const char* prefix;
    U16 attribute;
    const char* sep;
    const char* postfix;
    PSG_LINE_TYPE line;
  };
  // The order of the rows is the order of the parts in the window. Neighbouring rows of the same
  // line type are joined, which is why town and state carry the ", " and " " that follow them.
  const ROW rows[] = {
      {"-", 204, "", "-", PSG_LINE_CATSER},          {"--", 205, ", ", "--", PSG_LINE_CATSUB},
      {"", 109, "", "", PSG_LINE_OBJNAM},            {"", 223, "", "", PSG_LINE_STRNAM},
      {"", 224, "", ", ", PSG_LINE_CITY_STATE_ZIP},  {"", 226, "", " ", PSG_LINE_CITY_STATE_ZIP},
      {"", 202, "", "", PSG_LINE_CITY_STATE_ZIP},    {"", 106, "", "", PSG_LINE_NATION},
      {"tel: ", 221, "", "", PSG_LINE_TELNUM},       {"toll-free: ", 212, "", "", PSG_LINE_FRENUM},
      {"fax: ", 211, "", "", PSG_LINE_FAXNUM},       {"email: ", 210, "", "", PSG_LINE_E_MAIL},
      {"http://", 222, "", "", PSG_LINE_WEBSIT},
  };
  // Stops the test when the sizes differ, because the loop reads both tables by the same index.
  ASSERT_EQ(std::size(rows), PSG_INFO_FORMAT_ROWS);
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_STREQ(s_PsgInfoFormat[i].sPrefix, rows[i].prefix) << i;
    EXPECT_EQ(s_PsgInfoFormat[i].u16Attribute, rows[i].attribute) << i;
    EXPECT_STREQ(s_PsgInfoFormat[i].sListSep, rows[i].sep) << i;
    EXPECT_STREQ(s_PsgInfoFormat[i].sPostfix, rows[i].postfix) << i;
    EXPECT_EQ(s_PsgInfoFormat[i].eLineType, rows[i].line) << i;
  }
  EXPECT_EQ(std::strlen(s_PsgInfoFormat[12].sPrefix), 7u);
}

TEST(ChartInfoHelpers, AmpersandBecomesAndAndTheBufferIsCutAtItsEnd) {
  // Eight bytes more than the line may use; filled with a known pattern, they show any write past
  // the end.
  char buf[PSG_LINE_BYTES + 8];
  std::memset(buf, 0x55, sizeof buf);
  buf[0] = '\0';
  U32 used = 0;
  // Thirteen characters become fifteen, as one ampersand turns into three letters. The count of
  // 100 is larger than the text, so the reading ends at the terminator.
  T_NAV_INFO_vTranslateAmpersand(buf, &used, "Bait & Tackle", 100);
  EXPECT_STREQ(buf, "Bait and Tackle");
  EXPECT_EQ(used, 15u);
  // The text's byte count limits the read.
  used = 0;
  // Starting again at 0 overwrites the old line; the terminator must land right behind the fourth
  // character to hide what is left of it.
  T_NAV_INFO_vTranslateAmpersand(buf, &used, "Bait & Tackle", 4);
  EXPECT_STREQ(buf, "Bait");
  // 255 characters and the terminator fill the buffer; the 256th is cut.
  const std::string long_text(300, 'x');
  // An empty line and one with 250 characters already in it: text is added at the used count, so
  // the second start has room for five more.
  for (const U32 start : {0u, 250u}) {
    used = start;
    std::memset(buf, 'y', start);
    buf[start] = '\0';
    T_NAV_INFO_vTranslateAmpersand(buf, &used, long_text.c_str(), 300);
    EXPECT_EQ(used, PSG_LINE_BYTES - 1) << start;
    EXPECT_EQ(buf[PSG_LINE_BYTES - 1], '\0');
    EXPECT_EQ(static_cast<unsigned char>(buf[PSG_LINE_BYTES]), 0x55u) << "nothing written beyond";
  }
  // An "and" that does not fit whole is cut too, and nothing follows it.
  used = PSG_LINE_BYTES - 3;
  std::memset(buf, 'y', used);
  buf[used] = '\0';
  T_NAV_INFO_vTranslateAmpersand(buf, &used, "&z", 2);
  // The count stops at the last place a character may take and does not include what was cut, so a
  // further call would add nothing.
  EXPECT_EQ(used, PSG_LINE_BYTES - 1);
  EXPECT_EQ(std::string(buf + PSG_LINE_BYTES - 3), "an");
}

}  // namespace chart_info_test
