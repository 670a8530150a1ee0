// The accessory task: the inventory's built-in rows and 'X' items in name
// order without duplicates, the connection rules, the bus unit of an 'X'
// item (an id that is not a unit number stays off the unit table), the
// "Accessory Test" view's rows, the System Status hand-over of "SVAC", and
// the ADC task.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/language.h"
#include "runtime/system_states.h"
#include "runtime/u_wstring.h"
#include "support/language_env.h"
#include "unit/t_acc.h"
#include "sensor_env.h"

namespace {

// One line of the view as the probe saw it. The texts are copied into plain strings, so tests can
// compare them after the canvas is gone.
struct Row {
  std::string name;
  std::string state;
  S32 y;
  COLOR color;
};
// Kept at file scope because the probe is a plain function and has no fixture to write to. SetUp
// and draw() empty it.
std::vector<Row> g_rows;

// Turns a text of the current language into plain characters. A wide text has two bytes per
// character, high byte first, and the low byte is kept: 00 47 00 50 00 00 gives "GP". That is
// enough for the Latin names used here, but a character above 255 would lose its high byte.
std::string narrow(const char* text) {
  if (text == nullptr) return "(null)";
  if (!U_WSTRING_bIsUnicodeLanguage()) return text;
  std::string out;
  // Only a pair of zero bytes ends the text; a single zero is just the high byte of a Latin
  // character.
  for (U32 i = 0; text[i] != 0 || text[i + 1] != 0; i += 2) out.push_back(text[i + 1]);
  return out;
}
void probe(const char* name, const char* state, S32 y, COLOR color) {
  g_rows.push_back({narrow(name), narrow(state), y, color});
}

// A name text in every language.
struct Name {
  const char* texts[LANGUAGE_COUNT];
  // Every language slot points at the same single-byte literal, so items with these names belong
  // in tests that run in a single-byte language; narrow() would read them in pairs under a wide
  // one.
  explicit Name(const char* t) {
    for (const char*& p : texts) p = t;
  }
};
const Name kZeta("Zeta Gauge");
const Name kAlpha("alpha Sensor");  // the first letter is compared upper-cased
const Name kSpeedAgain("Speed");

class Accessory : public sensor_test::Sensors {
 protected:
  void SetUp() override {
    sensor_test::Sensors::SetUp();
    T_ACC_vResetForTests();
    COLOR_vResetForTests();
    sensor_test::set_u32(FOURCC("SMDL"), 622);  // every face
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    // A fatal failure here makes gtest skip the test body, though TearDown still runs.
    ASSERT_TRUE(G_TRUETYPE_bInit());
    g_rows.clear();
    T_ACC_vSetRowProbeForTests(probe);
    // The default state for all tests of the fixture. The connection rules depend on it: an
    // offline unit shows as connected at the point of sale but not in a normal run.
    sensor_test::set_u32(FOURCC("CCST"), STATE_NORMAL_RUN);
  }
  void TearDown() override {
    T_ACC_vResetForTests();
    // Drains messages a test left unhandled, so they cannot reach the next one.
    unit_test::take_all(M_ACCESSORY);
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    COLOR_vResetForTests();
    sensor_test::Sensors::TearDown();
  }
  // Walks the linked inventory itself, without drawing, so the result shows the order of the list
  // and also entries the view may hide.
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (SUPPORTED_ACCESSORY* n = T_ACC_pGetAccoryList(); n != nullptr; n = n->next.load())
      out.push_back(narrow((*n->pAccessoryName.load())[nCurrentLanguage()]));
    return out;
  }
  // The rows the view draws now.
  std::vector<Row> draw() {
    // The probe appends, so rows of an earlier drawing must go first.
    g_rows.clear();
    Canvas c(800, 480);
    T_ACC_vDrawInventoryView(&c.bmp, nullptr);
    return g_rows;
  }
  // Draws anew on each call, so a database or clock change made just before is seen. A missing row
  // gives its own text and cannot be mistaken for "UNCONNECTED".
  std::string state_of(const std::string& name) {
    for (const Row& r : draw()) {
      if (r.name == name) return r.state;
    }
    return "(not listed)";
  }
  // The array reference accepts only four characters plus the terminator, so an id of another
  // length does not compile. The item never expires, so moving the clock leaves it valid.
  static void item(const char (&id)[5], const Name& n, U32 value = 1) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(id), value, P_NORMAL, D_UNKNOWN, n.texts, DB_NEVER_EXPIRES);
  }
  // Posts the command and handles it on the test's own thread, so its effects can be checked as
  // soon as this returns.
  void command(CMD_ID cmd) {
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(cmd);
    H_MEMORY_eSendMail(M_ACCESSORY, &msg->msghdr, NORMAL_PRIORITY);
    T_ACC_vHandle();
  }
};

TEST_F(Accessory, BuiltInRowsInNameOrderAndNoDuplicates) {
  T_ACC_vInitSupportedAccessories();
  const std::vector<std::string> want = {"GPS", "Remote", "Remote Dongle", "Speed", "Temperature"};
  EXPECT_EQ(names(), want);
  T_ACC_vInitSupportedAccessories();
  T_ACC_vFindAllSupportedAccessories();
  EXPECT_EQ(names(), want);
}

TEST_F(Accessory, AWideLanguageListsOnlyTheFirstThreeBuiltIns) {
  language_env::set_language(LANGUAGE_JAPANESE);
  T_ACC_vInitSupportedAccessories();
  EXPECT_EQ(names(), (std::vector<std::string>{"GPS", "Speed", "Temperature"}));
}

TEST_F(Accessory, XItemsJoinByTheirTextsInNameOrder) {
  T_ACC_vInitSupportedAccessories();
  item("XA07", kZeta);
  item("XB12", kAlpha);
  item("XC01", kSpeedAgain);  // a name already listed: dropped
  H_DATABASE_bUpdateEverythingU32(FOURCC("XD02"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);  // no text
  T_ACC_vFindAllSupportedAccessories();
  // Plain byte order would put 'a' (97) after 'Z' (90). Upper-cased it is 65, before the 'G' (71)
  // of "GPS".
  const std::vector<std::string> want = {"alpha Sensor", "GPS",         "Remote",    "Remote Dongle",
                                         "Speed",        "Temperature", "Zeta Gauge"};
  EXPECT_EQ(names(), want);
  T_ACC_vFindAllSupportedAccessories();  // a second run adds nothing
  EXPECT_EQ(names(), want);
  EXPECT_TRUE(unit_test::signalled(SEMA_VIEW_UPDATE));
}

TEST_F(Accessory, UnitIdOfAnXItemIsATwoDigitNumberBelowThirtyOne) {
  // 30 is the last unit accepted and 0 means no unit, so "XA00" gives the same answer as a
  // malformed id. '/' and ':' are the characters just before '0' and just after '9', which pins
  // both ends of the digit check.
  const struct {
    const char* id;
    U8 unit;
  } cases[] = {{"XA05", 5}, {"XA30", 30}, {"XA31", 0}, {"XA99", 0}, {"XA00", 0},
               {"XAB1", 0}, {"XA1B", 0},  {"XA/0", 0}, {"XA:0", 0}, {"XA 1", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(T_ACC_u8UnitOfItem(MAKE_FOURCHARID(c.id[0], c.id[1], c.id[2], c.id[3])), c.unit) << c.id;
}

TEST_F(Accessory, AnItemThatNamesNoUnitIsDecidedByItsOwnItem) {
  T_ACC_vInitSupportedAccessories();
  item("XA99", kZeta);   // would index past the 31 units
  item("XB05", kAlpha);  // unit 5
  T_ACC_vFindAllSupportedAccessories();
  EXPECT_EQ(state_of("Zeta Gauge"), "CONNECTED");  // its item exists and is valid
  // Deleting the item leaves the row in the list; only its state changes.
  H_DATABASE_vDeleteEntry(FOURCC("XA99"));
  EXPECT_EQ(state_of("Zeta Gauge"), "UNCONNECTED");
  // Unit 5 by the unit table, whatever its item says.
  EXPECT_EQ(state_of("alpha Sensor"), "UNCONNECTED");
  // The third and last cases have the same offline status and differ only in system state, so the
  // state alone turns the answer.
  const struct {
    UNIT_CONNECT status;
    U32 state;
    const char* shown;
  } cases[] = {{CONNECT_ONLINE, STATE_NORMAL_RUN, "CONNECTED"},
               {CONNECT_GATEWAY, STATE_NORMAL_RUN, "CONNECTED"},
               {CONNECT_OFFLINE, STATE_NORMAL_RUN, "UNCONNECTED"},
               {CONNECT_NO_DRIVER, STATE_NORMAL_RUN, "UNCONNECTED"},
               {CONNECT_OFFLINE, STATE_POINT_OF_SALE, "CONNECTED"}};
  for (const auto& c : cases) {
    T_ACC_psUnitStatus(5)->unitStatus = c.status;
    sensor_test::set_u32(FOURCC("CCST"), c.state);
    EXPECT_EQ(state_of("alpha Sensor"), c.shown) << c.status;
  }
}

TEST_F(Accessory, SpeedSensorIsConnectedByANonZeroSpeed) {
  T_ACC_vInitSupportedAccessories();
  EXPECT_EQ(state_of("Speed"), "UNCONNECTED");  // no item
  const struct {
    float speed;
    const char* shown;
  } cases[] = {{0.0f, "UNCONNECTED"}, {0.1f, "CONNECTED"}, {-0.1f, "CONNECTED"}, {0.0f, "UNCONNECTED"}};
  // The sign does not matter, only being different from zero. The closing zero shows that the row
  // also goes back.
  for (const auto& c : cases) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC("ISTW"), c.speed, P_NORMAL, D_SPEED, nullptr, 4);
    EXPECT_EQ(state_of("Speed"), c.shown) << c.speed;
  }
  svc_clock::advance_ms(5000);  // the speed expired
  // A speed of 3.0 would count as connected, so only its age can make the row unconnected: it is
  // valid for 4 seconds and the clock moves 4001 ms.
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ISTW"), 3.0f, P_NORMAL, D_SPEED, nullptr, 4);
  svc_clock::advance_ms(4001);
  EXPECT_EQ(state_of("Speed"), "UNCONNECTED");
}

TEST_F(Accessory, GpsWithAHeadingSensorAndBack) {
  T_ACC_vInitSupportedAccessories();
  EXPECT_EQ(state_of("GPS"), "UNCONNECTED");
  sensor_test::set_u32(FOURCC("IPFI"), 1);
  EXPECT_EQ(state_of("GPS"), "CONNECTED");
  sensor_test::set_u32(FOURCC("GPSC"), 5);
  EXPECT_EQ(state_of("GPS + Heading Sensor"), "CONNECTED");
  EXPECT_EQ(state_of("GPS"), "(not listed)");
  // IPFI is still 1 from above, so the row returns to its short name and stays connected.
  sensor_test::set_u32(FOURCC("GPSC"), 0);  // the heading sensor gone, a fix there
  EXPECT_EQ(state_of("GPS"), "CONNECTED");
  sensor_test::set_u32(FOURCC("IPFI"), 0);
  EXPECT_EQ(state_of("GPS"), "UNCONNECTED");
}

TEST_F(Accessory, RemotesAreConnectedByANonZeroValueAndHiddenInIceMode) {
  T_ACC_vInitSupportedAccessories();
  sensor_test::set_u32(FOURCC("IBTR"), 1);
  // An item that exists with value 0 does not connect its row.
  sensor_test::set_u32(FOURCC("IBTD"), 0);
  EXPECT_EQ(state_of("Remote"), "CONNECTED");
  EXPECT_EQ(state_of("Remote Dongle"), "UNCONNECTED");
  sensor_test::set_u32(FOURCC("SICE"), 1);
  std::vector<std::string> shown;
  for (const Row& r : draw()) shown.push_back(r.name);
  EXPECT_EQ(shown, (std::vector<std::string>{"GPS", "Speed", "Temperature"}));
}

TEST_F(Accessory, ViewRowsPositionsAndColours) {
  T_ACC_vInitSupportedAccessories();
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ITMP"), 24.95f, P_NORMAL, D_TEMPERATURE, nullptr, DB_NEVER_EXPIRES);
  const std::vector<Row> rows = draw();
  // Fatal, because rows[4] is read below.
  ASSERT_EQ(rows.size(), 5u);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Each row lies 38 below the previous one in y value: the first is at 411, the fifth at 411 -
    // 152 = 259.
    EXPECT_EQ(rows[i].y, 411 - 38 * static_cast<S32>(i)) << rows[i].name;
    const bool on = rows[i].state == "CONNECTED";
    EXPECT_EQ(rows[i].color, gCOLOR_pcolColorTable[on ? 241 : 35]) << rows[i].name;
  }
  EXPECT_EQ(rows[4].name, "Temperature");
  EXPECT_EQ(rows[4].state, "CONNECTED");
}

TEST_F(Accessory, StartRegistersTheViewAndSystemStatusMakesItAvailable) {
  T_ACC_vStart();
  EXPECT_EQ(unit_test::get("TAUX"), static_cast<U32>(M_ACCESSORY));
  const auto regs = sensor_test::layers();
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[0].layer, DIAGNOSTIC_ACCESSORY_CATALOG);
  EXPECT_EQ(regs[0].where_used, USED_BY_NONE);
  EXPECT_EQ(regs[0].fcidDisplayFlag, FOURCC("SVAC"));
  EXPECT_EQ(regs[0].bDisplay, FALSE);
  EXPECT_EQ(regs[1].layer, INFO_ACCESSORY_LAYER);
  EXPECT_EQ(regs[1].where_used, DIAGNOSTIC_ACCESSORY_CATALOG);
  EXPECT_EQ(regs[1].bDisplay, TRUE);
  EXPECT_EQ(names().size(), 5u);
  sensor_test::set_u32(FOURCC("CCST"), STATE_DIAGNOSTIC);
  // Added after the start, so the sixth name can only come from a new search run by the command.
  item("XA07", kZeta);
  command(CMD_ID_RUN_SYSTEM);
  EXPECT_EQ(unit_test::get("SVAC"), static_cast<U32>(TRUE));
  EXPECT_EQ(names().size(), 6u);
  command(CMD_ID_SHUTDOWN);
  EXPECT_EQ(unit_test::get("SVAC"), static_cast<U32>(FALSE));  // the value before System Status
  // A name not yet listed: a search would make the count 7, so staying at 6 shows the command had
  // no effect.
  item("XB12", kAlpha);
  command(CMD_ID_RESET_POS);  // ignored after the shutdown
  EXPECT_EQ(names().size(), 6u);
}

TEST_F(Accessory, FactoryResetFindsNewItems) {
  T_ACC_vStart();
  item("XB12", kAlpha);
  command(CMD_ID_RESET_POS);
  EXPECT_EQ(names().front(), "alpha Sensor");
}

// Uses no fixture, because the ADC task runs here on a real thread of its own.
TEST(AdcTask, KeepsItsMailboxEmpty) {
  test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
  T_ACC_vResetForTests();
  std::thread adc(T_ADC_vMain);
  // Each message carries an acknowledge semaphore: the task's release
  // signals it and leaves the block to the sender.
  for (int i = 0; i < 3; ++i) {
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM);
    // Must come before the send, as the other thread may release the message at once.
    L_SEMA_SetPending(SEMA_ACC_REPLY);
    ASSERT_EQ(L_MBOX_Send(M_ADC, &msg->msghdr, NORMAL_PRIORITY, SEMA_ACC_REPLY), 0);
    EXPECT_TRUE(test_support::eventually([] { return unit_test::signalled(SEMA_ACC_REPLY); })) << i;
    // Takes the signal, so the next round cannot pass on this one's.
    L_SEMA_Wait(SEMA_ACC_REPLY);
    H_MEMORY_vFree(msg);
  }
  // The stop request has to precede the join, which blocks until T_ADC_vMain returns.
  T_ADC_vRequestStop();
  adc.join();
  T_ACC_vResetForTests();
  test_support::end_virtual_clock();
}

}  // namespace
