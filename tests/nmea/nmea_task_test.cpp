// The NMEA task: port table, settings notices, mailbox commands and the
// programming command with its time limit.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "nmea/t_nmea_rx.h"
#include "nmea_env.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "support/database_env.h"
#include "support/virtual_drive.h"

namespace {

using nmea_test::g_seen;

// Unlike the helper of the output tests this one ends with CR LF, because its result is compared
// with the raw bytes taken from a transmit queue.
std::string with_sum(const std::string& body) {
  unsigned s = 0;
  for (unsigned char c : body) s ^= c;
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X", s);
  return "$" + body + "*" + hex + "\r\n";
}

// Calls the message handler directly on the test's thread, so the effects are in place when this
// returns. It does not store the value in the database, and nothing here frees the message after
// the handler has had it.
void notice(const char (&item)[5], U32 value) {
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FOURCC(item);
  m->dbValue.u32Val = value;
  m->bValid = TRUE;
  T_NMEA_vHandleMessage(&m->Header);
}

// Serves message types whose header member is called header. Without a fill function the other
// fields stay as the allocation left them.
template <class T>
void command(CMD_ID cmd, void (*fill)(T*) = nullptr) {
  T* m = H_MEMORY_pNewMessage<T>(cmd);
  if (fill != nullptr) fill(m);
  T_NMEA_vHandleMessage(&m->header);
}

// Does not go through command(), because fill is a plain function pointer and a lambda that
// captures the value cannot become one.
void compass(CMD_ID cmd, S32 value) {
  auto* m = H_MEMORY_pNewMessage<COMPASS_MSG>(cmd);
  m->s32CompassCmd = value;
  T_NMEA_vHandleMessage(&m->header);
}

// Messages the task posted to its own mailbox: their views.
std::vector<S32> rate_requests() {
  std::vector<S32> views;
  // Empties the mailbox completely. Messages of other kinds are not reported but are freed all the
  // same, and the view is copied before its message is given back.
  while (MsgHeader* h = L_MBOX_Receive(M_NMEA)) {
    auto* m = reinterpret_cast<GPS_RATE_MSG*>(h);
    if (m->header.Cmd == CMD_ID_NMEA_GPS_RATE) views.push_back(m->eView);
    H_MEMORY_vDumpMail(h);
  }
  return views;
}

// No task runs here: T_NMEA_vStart sets up the ports, and the tests call the handlers on their own
// thread. ext_ and in_ point into the product's port table and are not owned; setting a port up
// again keeps the same record, so they stay usable.
class NmeaTask : public nmea_test::NmeaFixture {
 protected:
  void SetUp() override {
    NmeaFixture::SetUp();
    T_NMEA_vStart();
    ext_ = T_NMEA_psPortInfo(PORT_INDEX_EXTERNAL_GPS);
    in_ = T_NMEA_psPortInfo(PORT_INDEX_INTERNAL_GPS);
    ASSERT_NE(ext_, nullptr);
    ASSERT_NE(in_, nullptr);
  }
  NMEA_PORT_INFO* ext_ = nullptr;
  NMEA_PORT_INFO* in_ = nullptr;
};

TEST_F(NmeaTask, PortRecordsExistOnlyForSourcesWithARow) {
  // For sources 4 to 9 the write priority equals the source number. Source 12 has a serial channel
  // but priority 0 and no status item. The serial channels do not follow the source order: 6 uses
  // channel 2, 7 uses channel 1 and 12 uses channel 3.
  struct Case {
    U32 source;
    bool exists;
    NMEA_PORT_TYPE type;
    U32 priority;
    int channel;  // -1: no serial record
    FOURCHARID status;
  } cases[] = {
      {3, false, {}, 0, -1, 0},
      {4, true, NMEA_PORT_TYPE_NETWORK, 4, -1, 0},
      {5, true, NMEA_PORT_TYPE_GATEWAY, 5, -1, FOURCC("GPSG")},
      {6, true, NMEA_PORT_TYPE_SERIAL, 6, 2, FOURCC("GPSE")},
      {7, true, NMEA_PORT_TYPE_SERIAL, 7, 1, FOURCC("GPSI")},
      {8, true, NMEA_PORT_TYPE_GATEWAY, 8, -1, FOURCC("GPSX")},
      {9, true, NMEA_PORT_TYPE_GATEWAY, 9, -1, FOURCC("GPSR")},
      {10, false, {}, 0, -1, 0},
      {11, false, {}, 0, -1, 0},
      {12, true, NMEA_PORT_TYPE_SERIAL, 0, 3, 0},
      {13, false, {}, 0, -1, 0},
      {14, false, {}, 0, -1, 0},
  };
  for (const Case& c : cases) {
    NMEA_PORT_INFO* p = T_NMEA_pInitPortInfo(static_cast<GPS_SOURCE_ID>(c.source));
    ASSERT_EQ(p != nullptr, c.exists) << c.source;
    // A source without a row has no record, so its other columns are not looked at.
    if (p == nullptr) continue;
    EXPECT_EQ(p->ePortType, c.type) << c.source;
    EXPECT_EQ(p->GPSWritePriority, c.priority) << c.source;
    EXPECT_EQ(p->fcidGPSStatus, c.status) << c.source;
    EXPECT_EQ(p->eState, NMEA_STATE_OFFLINE) << c.source;
    EXPECT_EQ(p->pSerialInfo != nullptr, c.channel >= 0) << c.source;
    if (p->pSerialInfo != nullptr) {
      EXPECT_EQ(p->pSerialInfo->u8Port, c.channel) << c.source;
    }
  }
}

TEST_F(NmeaTask, ResettingAPortKeepsItsRecordsAndClearsItsFields) {
  NMEA_PORT_INFO* p = in_;
  // An unfinished sentence leaves the framing in the middle of its work, so the check for
  // WAITING_DOLLAR further down shows a real change.
  queue_bytes(Q_RECEIVE_UART1, "$GPGG");
  T_NMEA_vHandleReceive(FALSE, p);
  ASSERT_NE(p->pRxParseInfo, nullptr);
  NMEA_SERIAL_INFO* serial = p->pSerialInfo;
  RX_PARSE_INFO* parse = p->pRxParseInfo;
  // This and the lines below move each field off its reset value; otherwise the checks after the
  // reset would pass even if nothing had been cleared.
  p->eState = NMEA_STATE_ONLINE;
  p->bSentenceReceived = TRUE;
  p->nWarmStarts = 3;
  serial->u8BaudRateIndex = 2;
  serial->nBaudRate = 4800;
  // The scan status is looked up by serial channel, and the internal receiver is on channel 1. The
  // reset has to reach this entry too, although it is not part of the port record.
  T_NMEA_psPortScanStatus(1)->bLocked = TRUE;
  // The same address must come back, and the serial and parse records must survive: the reset
  // works in place, so pointers held elsewhere stay good.
  ASSERT_EQ(T_NMEA_pInitPortInfo(ID_INTERNAL_GPS), p);
  EXPECT_EQ(p->pSerialInfo, serial);
  EXPECT_EQ(p->pRxParseInfo, parse);
  EXPECT_EQ(parse->eReceiveState, WAITING_DOLLAR);
  EXPECT_EQ(p->eState, NMEA_STATE_OFFLINE);
  EXPECT_EQ(p->bSentenceReceived, FALSE);
  EXPECT_EQ(p->nWarmStarts, 0);
  EXPECT_EQ(serial->u8BaudRateIndex, 0);
  EXPECT_EQ(serial->nBaudRate, 38400);
  EXPECT_EQ(T_NMEA_psPortScanStatus(1)->bLocked, FALSE);
}

TEST_F(NmeaTask, TheUsersSourceChoiceSetsTheWritePriorities) {
  // The chosen source gets the override priority and the other keeps its own. Choosing automatic
  // selection afterwards must take the override away again.
  notice("SGPP", ID_EXTERNAL_GPS);
  EXPECT_EQ(ext_->GPSWritePriority, static_cast<U32>(P_SELECTED_GPS_OVERRIDE));
  EXPECT_EQ(in_->GPSWritePriority, static_cast<U32>(P_INTERNAL_GPS));
  U32 cgps = 0;
  DB_ATTRIBUTES a{};
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("CGPS"), &cgps, nullptr, &a));
  EXPECT_EQ(cgps, static_cast<U32>(ID_EXTERNAL_GPS));
  // The time limit differs by state: CGPS is written with a time-out of 4 here, and with
  // DB_NEVER_EXPIRES once CCST says simulation.
  EXPECT_EQ(a.u32TimeOut, 4u);
  notice("SGPP", ID_AUTO_SELECT);
  EXPECT_EQ(ext_->GPSWritePriority, static_cast<U32>(P_EXTERNAL_GPS));
  EXPECT_EQ(in_->GPSWritePriority, static_cast<U32>(P_INTERNAL_GPS));
  EXPECT_EQ(T_NMEA_u32SGPP(), static_cast<U32>(ID_AUTO_SELECT));
  // In simulation the choice never expires.
  H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), STATE_SIMULATION, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  notice("SGPP", ID_INTERNAL_GPS);
  EXPECT_EQ(in_->GPSWritePriority, static_cast<U32>(P_SELECTED_GPS_OVERRIDE));
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("CGPS"), &cgps, nullptr, &a));
  EXPECT_EQ(cgps, static_cast<U32>(ID_INTERNAL_GPS));
  EXPECT_EQ(a.u32TimeOut, DB_NEVER_EXPIRES);
}

TEST_F(NmeaTask, NmeaOutputSwitchesTheExternalPortUnlessAHeadingSensorOrTheInlineTest) {
  struct Case {
    const char* what;
    GPS_TYPE type;
    U32 state;
    bool acts;
  } cases[] = {
      {"receiver", GPS_TYPE_UBLOX, STATE_NORMAL_RUN, true},
      {"heading sensor", GPS_TYPE_COMPASS, STATE_NORMAL_RUN, false},
      {"in-line test", GPS_TYPE_UBLOX, STATE_INLINE_TEST, false},
  };
  for (const Case& c : cases) {
    // The cases share one recorder, so the rates of the case before are cleared first.
    g_seen.rates.clear();
    ext_->eGPSType = c.type;
    // Starts from unknown, so that the chart rate found afterwards can only come from the switch.
    ext_->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
    // The state has to be announced before the output is switched, because the switch is what
    // looks at it.
    notice("CCST", c.state);
    notice("SNOE", TRUE);
    // The setting itself is followed in all three cases; a heading sensor or the in-line test only
    // holds back the work on the port.
    EXPECT_EQ(T_NMEA_bNmeaOutOn(), TRUE) << c.what;
    notice("SNOE", FALSE);
    EXPECT_EQ(T_NMEA_bNmeaOutOn(), FALSE) << c.what;
    const std::vector<S32> views = rate_requests();
    if (c.acts) {
      // Switching the output on sets the port to 4800 baud and switching it off sets 38400. Each
      // switch also posts one rate request to the task's own mailbox.
      EXPECT_EQ(g_seen.rates, (std::vector<int>{4800, 38400})) << c.what;
      EXPECT_EQ(views, (std::vector<S32>{UNKNOWN_VIEW, UNKNOWN_VIEW})) << c.what;
      EXPECT_EQ(ext_->eSentenceRate, NMEA_SENTENCE_RATE_CHART) << c.what;
    } else {
      EXPECT_TRUE(g_seen.rates.empty()) << c.what;
      EXPECT_TRUE(views.empty()) << c.what;
      EXPECT_EQ(ext_->eSentenceRate, NMEA_SENTENCE_RATE_UNKNOWN) << c.what;
    }
  }
}

TEST_F(NmeaTask, HeadingSensorCommandsInRangeAreSentOnTheExternalChannel) {
  // Out-of-range values send nothing: the heading rate goes from 1 to 10, test command 6 and mode
  // 5 are refused, and of the two baud rates only 9600 passes. Only the low byte of the heading
  // rate counts, so 0x105 is sent as 5.
  struct Case {
    CMD_ID cmd;
    S32 value;
    std::string sent;
  } cases[] = {
      {CMD_ID_COMPASS_HDG_RATE, 5, with_sum("PTSI153,5")},
      {CMD_ID_COMPASS_HDG_RATE, 0, ""},
      {CMD_ID_COMPASS_HDG_RATE, 10, with_sum("PTSI153,10")},
      {CMD_ID_COMPASS_HDG_RATE, 11, ""},
      {CMD_ID_COMPASS_HDG_RATE, 0x105, with_sum("PTSI153,5")},  // the low byte
      {CMD_ID_COMPASS_PNR_RATE, 1, with_sum("PTSI154,1")},
      {CMD_ID_COMPASS_TEST_CMD, 5, with_sum("PTSI151,5")},
      {CMD_ID_COMPASS_TEST_CMD, 6, ""},
      {CMD_ID_COMPASS_MODE_CMD, 1, with_sum("PTSI150,1")},
      {CMD_ID_COMPASS_MODE_CMD, 5, ""},
      {CMD_ID_COMPASS_BAUD_RATE, 19200, ""},
      {CMD_ID_COMPASS_BAUD_RATE, 9600, with_sum("PTSI152,9600")},
  };
  for (const Case& c : cases) {
    compass(c.cmd, c.value);
    // Reading the queue empties it, so each command starts with nothing left over from the one
    // before.
    EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), c.sent) << c.cmd << " " << c.value;
  }
  // The accepted 9600 is also stored as the port's present and next rate, so that both ends of the
  // line agree.
  EXPECT_EQ(ext_->pSerialInfo->nBaudRate, 9600);
  EXPECT_EQ(ext_->pSerialInfo->nNewBaudRate, 9600);
  // A mode other than 1 takes the sensor's one-byte answer off the queue.
  queue_bytes(Q_RECEIVE_UART2, "k");
  compass(CMD_ID_COMPASS_MODE_CMD, 2);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), with_sum("PTSI150,2"));
  EXPECT_EQ(L_QUEUE_Inquire(Q_RECEIVE_UART2), 0);
  // The heading rate setting sends the same sentence.
  notice("CHDR", 7);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), with_sum("PTSI153,7"));
}

TEST_F(NmeaTask, RemoteRelayFormatsTheSentenceAndAnswersItsChecksum) {
  // The hook is a plain function pointer, so its lambda cannot capture; static counters are
  // reachable without a capture. They outlive the test, hence the reset below.
  static int posted = 0;
  static U8 value = 0;
  posted = 0;
  hooks_.table.postRemote = [](MsgHeader* h) {
    auto* m = reinterpret_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(h);
    ++posted;
    value = m->u8Value;
    EXPECT_EQ(m->header.Cmd, CMD_ID_BLUETOOTH_REMOTE_RX);
    EXPECT_EQ(m->eMsgtype, BLUETOOTH_TYPE_CHECKSUM);
    // The hook receives the message in place of the remote's task and so has to free it.
    H_MEMORY_vFree(h);
  };
  // The table was changed after the fixture had installed it, so it is installed once more.
  hooks_.install();
  auto* m = H_MEMORY_pNewMessage<MSG_BLUETOOTH_REMOTE_GENERIC>(CMD_ID_BLUETOOTH_REMOTE_TX);
  m->eMsgtype = BLUETOOTH_TYPE_BAUDRATE;
  m->u8Value = 0x2a;
  T_NMEA_vHandleMessage(&m->header);
  // The value 0x2a is sent as two lower-case hex digits, while the checksum uses upper case.
  const std::string expect = with_sum("PTSI128,2a");
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), expect);
  EXPECT_EQ(posted, 1);
  // The last four characters are the two checksum digits, CR and LF. The digits are read as hex
  // and must equal the byte handed to the remote.
  EXPECT_EQ(value, std::stoi(expect.substr(expect.size() - 4, 2), nullptr, 16));
  m = H_MEMORY_pNewMessage<MSG_BLUETOOTH_REMOTE_GENERIC>(CMD_ID_BLUETOOTH_REMOTE_TX);
  m->eMsgtype = BLUETOOTH_TYPE_CHECKSUM;
  T_NMEA_vHandleMessage(&m->header);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), "");
  EXPECT_EQ(posted, 1);
}

TEST_F(NmeaTask, DefaultsAreWeakUnlessFactoryDefaultsAreForced) {
  // Stored with the priority of a saved setting. The first call, without force, must leave it
  // alone; the reset command below replaces it with the default.
  H_DATABASE_bUpdateEverythingU32(FOURCC("SGPP"), ID_INTERNAL_GPS, P_NVR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_NMEA_vSetDefaultSettings(FALSE);
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("SGPP"), &v, nullptr, nullptr));
  EXPECT_EQ(v, static_cast<U32>(ID_INTERNAL_GPS));
  auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RESET_POS);
  T_NMEA_vHandleMessage(m);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("SGPP"), &v, nullptr, nullptr));
  EXPECT_EQ(v, static_cast<U32>(ID_AUTO_SELECT));
  struct Item {
    const char* name;
    U32 value;
  } items[] = {{"SNOE", 0}, {"SNGE", 1}, {"SNNE", 1}, {"SNTP", 0},  {"SVGD", 0}, {"SNAM", 3}, {"SLBL", 1},
               {"SAIS", 0}, {"STCL", 300}, {"SCHO", 0}, {"SNHL", 0}, {"GPSC", 6}, {"SGPO", 0}, {"SGSC", 0}};
  for (const Item& i : items) {
    DB_DATA_TYPE d{};
    ASSERT_TRUE(H_DATABASE_bFetch(MAKE_FOURCHARID(i.name[0], i.name[1], i.name[2], i.name[3]), &d, nullptr, nullptr))
        << i.name;
    // For SNOE, SNGE, SNNE and SNHL only the low byte is compared. The condition picks them by
    // their second and third letters and leaves out SNAM and SNTP, which are compared whole.
    EXPECT_EQ(i.name[1] == 'N' && i.name[2] != 'A' && i.name[2] != 'T' ? (d.u32Val & 0xFF) : d.u32Val, i.value)
        << i.name;
  }
}

// Runs `fn` on a thread of its own while the virtual clock moves (the task's
// pauses run on it).
template <class F>
void run_driven(F fn) {
  // The handler's pauses end only when the virtual clock moves, so calling it on the test's own
  // thread would block for good. It runs on a second thread while this one moves the clock.
  std::atomic<bool> done{false};
  std::thread t([&] {
    fn();
    done.store(true);
  });
  // EXPECT and not ASSERT, because the thread must be joined in either case: destroying a joinable
  // std::thread ends the program.
  EXPECT_TRUE(test_clock::advance_through_deadlines(done, 5000));
  t.join();
}

TEST_F(NmeaTask, GlonassChoiceConfiguresEveryUbloxReceiver) {
  ext_->eGPSType = GPS_TYPE_UBLOX;
  in_->eGPSType = GPS_TYPE_NAVMAN;
  run_driven([] { notice("SGSC", TRUE); });
  const std::string ext = drain_tx(Q_TRANSMIT_UART2);
  ASSERT_EQ(ext.size(), 52u);
  // A UBX frame ends with two sum bytes computed over its content, so comparing them at offset 50
  // of 52 covers the frame without listing it. The two choices differ in content and therefore in
  // their sums.
  EXPECT_EQ(ext.substr(50), "\x1C\x75");
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART1), "") << "not a u-blox receiver";
  in_->eGPSType = GPS_TYPE_UBLOX;
  run_driven([] { notice("SGSC", FALSE); });
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART1).substr(50), "\x1A\x6F");
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2).substr(50), "\x1A\x6F");
}

TEST_F(NmeaTask, OutputRateChangeReinitialisesTheInternalReceiver) {
  static int inits = 0, setups = 0;
  inits = setups = 0;
  hooks_.table.transmitUBloxInitialization = [](NMEA_RESET r, NMEA_PORT_INFO* p) {
    EXPECT_EQ(r, NMEA_RESET_HOT);
    EXPECT_EQ(p->eSourceID, ID_INTERNAL_GPS);
    ++inits;
  };
  hooks_.table.setupUBloxSentences = [](NMEA_PORT_INFO*) { ++setups; };
  hooks_.install();
  // Needs the driven clock because the handler pauses. The change must lead to one hot
  // initialisation and one sentence set-up, both through the hooks, besides the sentence sent
  // directly on channel 1.
  run_driven([] { notice("SGPO", UBLOX_INTERNAL_GPS_10HZ); });
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART1), "$PUBX,04*37\r\n");
}

TEST_F(NmeaTask, DetectionRateAndResetCommandsFindTheirPorts) {
  static int ublox = 0, navman = 0, sentences = 0;
  ublox = navman = sentences = 0;
  hooks_.table.transmitUBloxInitialization = [](NMEA_RESET, NMEA_PORT_INFO*) { ++ublox; };
  hooks_.table.transmitNavmanInitialization = [](NMEA_RESET, NMEA_PORT_INFO*) { ++navman; };
  hooks_.table.setupSentences = [](NMEA_PORT_INFO*, LAYER_ID v) {
    EXPECT_EQ(v, UNKNOWN_VIEW);
    ++sentences;
  };
  hooks_.install();
  // This source has no port record at this point, so the command must pass without a detection.
  command<GPS_DETECT_MSG>(CMD_ID_NMEA_GPS_DETECT, [](GPS_DETECT_MSG* m) { m->eSourceID = ID_NMEA2K_GPS; });
  EXPECT_EQ(g_seen.detected, 0);
  command<GPS_DETECT_MSG>(CMD_ID_NMEA_GPS_DETECT, [](GPS_DETECT_MSG* m) { m->eSourceID = ID_EXTERNAL_GPS; });
  EXPECT_EQ(g_seen.detected, 1);
  EXPECT_EQ(ext_->bSentenceReceived, TRUE);
  // Only serial ports whose device is known get the sentence set-up.
  in_->eGPSType = GPS_TYPE_UBLOX;
  command<GPS_RATE_MSG>(CMD_ID_NMEA_GPS_RATE, [](GPS_RATE_MSG* m) { m->eView = UNKNOWN_VIEW; });
  // The external port is serial too, but its device type is still unknown, so only the internal
  // one is set up.
  EXPECT_EQ(sentences, 1);
  // One initialisation request a second, across the ports.
  command<GPS_RESET_MSG>(CMD_ID_NMEA_GPS_RESET, [](GPS_RESET_MSG* m) {
    m->eSourceID = ID_INTERNAL_GPS;
    m->eNMEAReset = NMEA_RESET_COLD;
  });
  EXPECT_EQ(ublox, 1);
  svc_clock::advance_ms(999);
  ext_->eGPSType = GPS_TYPE_NAVMAN;
  command<GPS_RESET_MSG>(CMD_ID_NMEA_GPS_RESET, [](GPS_RESET_MSG* m) { m->eSourceID = ID_EXTERNAL_GPS; });
  EXPECT_EQ(navman, 0) << "within 1000 ms of the last request";
  // 999 + 1 = 1000 ms after the accepted request. That this is enough shows that the refused
  // request in between did not start the second anew.
  svc_clock::advance_ms(1);
  command<GPS_RESET_MSG>(CMD_ID_NMEA_GPS_RESET, [](GPS_RESET_MSG* m) { m->eSourceID = ID_EXTERNAL_GPS; });
  EXPECT_EQ(navman, 1);
  // A full second passes first, so the next request is turned down for its missing record and not
  // for the time limit.
  svc_clock::advance_ms(1000);
  command<GPS_RESET_MSG>(CMD_ID_NMEA_GPS_RESET, [](GPS_RESET_MSG* m) { m->eSourceID = ID_NETWORK_GPS; });
  EXPECT_EQ(ublox + navman, 2) << "no record of that source";
}

// The programming command over the running task's mailbox: the sender waits
// for the acknowledgement and reads the answer from the command word.
class NmeaProgram : public nmea_test::NmeaFixture {
 protected:
  // Does not call the base SetUp: the service tables must be built with the row of the NMEA task
  // already in them. For the same reason the hook table is installed without the recorders.
  void SetUp() override {
    // Task numbers start at 1 and the table at 0.
    table_[NMEATASK - 1] = TASK_PARAM{4096, 70, T_NMEA_vMain};
    test_support::init_service_tables(table_.data());
    H_DATABASE_vInit();
    T_NMEA_vResetForTest();
    g_seen = nmea_test::Seen{};
    hooks_.install();
    L_MBOX_DefineSema(M_NMEA, SEMA_MBOX_NMEA);
    ASSERT_EQ(L_TASK_Start(NMEATASK), 0);
    // The test goes on only when the task reports that it runs, so no command is sent to a task
    // still starting.
    ASSERT_TRUE(test_support::eventually([] { return T_NMEA_bRunning(); }));
  }
  void TearDown() override {
    // The order matters: the task is stopped and seen to end before its table is taken away,
    // because table_ is a member of this object and is destroyed with it.
    T_NMEA_vRequestStop();
    EXPECT_TRUE(test_support::task_ended(NMEATASK));
    TASK_vSetTable(nullptr);
    NmeaFixture::TearDown();
  }
  // Sends the command and drives the clock until the answer; the answer and
  // the virtual milliseconds it took.
  std::pair<U32, U64> program() {
    auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_PROGRAM_EFUSE);
    std::atomic<bool> done{false};
    const U64 start = svc_clock::mono_ms();
    // L_MBOX_SendWait blocks until the task answers, so it needs a thread of its own while this
    // one plays the serial port and moves the clock.
    std::thread sender([&] {
      L_MBOX_SendWait(M_NMEA, &m->msghdr, NORMAL_PRIORITY, SEMA_USER_TEST);
      done.store(true);
    });
    // The test stands for the serial-port task: it takes what is sent. The
    // clock moves only to the end of a wait of the task's (its pauses last
    // 100 ms at most), so however slowly the machine runs the task and the
    // sender, the milliseconds counted are the ones the task waited.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done.load() && std::chrono::steady_clock::now() < end) {
      sent_ += drain_tx(Q_TRANSMIT_UART1);
      test_clock::advance_to_next_deadline(done, 100, 100);
    }
    EXPECT_TRUE(done.load());
    sender.join();
    // Picks up the bytes that were queued after the last pass of the loop.
    sent_ += drain_tx(Q_TRANSMIT_UART1);
    // The message still belongs to the sender, since the task writes its answer into the command
    // word. It is read before the message is freed.
    const U32 answer = m->Cmd;
    H_MEMORY_vFree(m);
    return {answer, svc_clock::mono_ms() - start};
  }
  std::array<TASK_PARAM, ntasks> table_ = test_support::make_task_table();
  std::string sent_;
};

TEST_F(NmeaProgram, AReceiverNotOnlineAnswersZeroAtOnce) {
  const auto [answer, ms] = program();
  EXPECT_EQ(answer, 0u);
  // Only the 10 ms pause after the frame, with the slack of a driven clock.
  EXPECT_LE(ms, 10 + test_clock::kLateSlackMs);
  const std::string& sent = sent_;
  // The length is given because these are bytes and not text. The whole programming frame has 20
  // bytes, which the tests below rely on as an offset.
  EXPECT_EQ(sent.substr(0, 4), std::string("\xB5\x62\x06\x41", 4));
  EXPECT_EQ(sent.size(), 20u);
}

TEST_F(NmeaProgram, ASilentReceiverIsGivenUpBeforeTheSenderDoes) {
  // Only an online receiver is waited for. The answers seen in these tests are 0 when it is not
  // online, 1 when no acknowledgement comes and 2 when it has been programmed.
  T_NMEA_psPortInfo(PORT_INDEX_INTERNAL_GPS)->eState = NMEA_STATE_ONLINE;
  const auto [answer, ms] = program();
  EXPECT_EQ(answer, 1u);
  // The answer may not come before the full wait has passed, and must come before the 5000 ms
  // allowed here.
  EXPECT_GE(ms, NMEA_PROGRAM_WAIT_MS);
  EXPECT_LT(ms, 5000u);
}

TEST_F(NmeaProgram, AnAcknowledgementProgramsAndResetsTheReceiver) {
  NMEA_PORT_INFO* in = T_NMEA_psPortInfo(PORT_INDEX_INTERNAL_GPS);
  in->eState = NMEA_STATE_ONLINE;
  in->bSentenceReceived = TRUE;
  // UBX ACK-ACK for class 06 id 41, its sum computed from the rule.
  std::string ack = std::string("\xB5\x62\x05\x01\x02\x00\x06\x41", 8);
  // Two running sums over the bytes from the class on, without the two sync bytes. For 05 01 02 00
  // 06 41 the first goes 05, 06, 08, 08, 0E, 4F and the second 05, 0B, 13, 1B, 29, 78, so the
  // frame ends with 4F 78.
  U8 a = 0, b = 0;
  for (size_t i = 2; i < ack.size(); ++i) {
    a = static_cast<U8>(a + static_cast<U8>(ack[i]));
    b = static_cast<U8>(b + a);
  }
  ack.push_back(static_cast<char>(a));
  ack.push_back(static_cast<char>(b));
  // The two leading letters show that bytes which belong to no frame are skipped. The reply is
  // queued before the command is sent, so it is there as soon as the task looks.
  queue_bytes(Q_RECEIVE_UART1, "xx" + ack);
  const auto [answer, ms] = program();
  EXPECT_EQ(answer, 2u);
  const std::string& sent = sent_;
  // The 20 bytes of the programming frame and a second frame of 12, sent only after the
  // acknowledgement.
  ASSERT_EQ(sent.size(), 32u);
  EXPECT_EQ(sent.substr(20), std::string("\xB5\x62\x06\x04\x04\x00\x00\x00\x00\x00\x0E\x64", 12));
  // After the reset the port counts as not yet detected, so its state and its sentence flag are
  // both cleared.
  EXPECT_EQ(in->eState, NMEA_STATE_OFFLINE);
  EXPECT_EQ(in->bSentenceReceived, FALSE);
}

TEST(NmeaDeathTest, AMailboxItemHeldByAStrongerWriterIsFatal) {
  db_test::DeathDir dir;
  // The block runs in a child process. EXPECT_EXIT matches only the error stream, so standard
  // output is sent there first. The item is taken at the highest priority, which keeps
  // T_NMEA_vStart from registering; if it returned all the same, the child would not exit with
  // code 10 and the test would fail.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        test_support::init_service_tables();
        H_DATABASE_vInit();
        H_DATABASE_bUpdateEverythingU32(FOURCC("TNME"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        T_NMEA_vStart();
        std::fprintf(stderr, "still running\n");
      },
      ::testing::ExitedWithCode(10), "Somebody else registered the NMEA Task Mailbox");
  // The message must also reach the fatal log, which the parent process reads after the child has
  // ended.
  EXPECT_NE(dir.fatal_log().find("Somebody else registered the NMEA Task Mailbox"), std::string::npos);
}

}  // namespace
