// The port state machine: the baud scan of silent ports, identification and
// initialisation of a receiver that answers, the watch over one that falls
// silent, the release of an idle external channel, the end of the scan
// period, the SiRF binary road and the receiver's own rate changes.
#include <algorithm>
#include <string>
#include <vector>

#include "gps_env.h"
#include "nmea/t_nmea_parse.h"
#include "runtime/system_states.h"
#include "support/log_capture.h"
#include "support/virtual_drive.h"

namespace {

using namespace gps_test;

// Works the state machine by hand: a test calls tick() in place of the task's timer and talk() in
// place of a receiver, then looks at the port records and at what was sent. Counts of ticks in the
// tests stand for half seconds.
class GpsPorts : public GpsFixture {
 protected:
  void SetUp() override {
    GpsFixture::SetUp();
    // Mirrors the wait list that the timer handler is given and may shorten. Unused places hold 0,
    // and the list must have its full size because the handler gets only a pointer.
    list_ = {SEMA_MBOX_NMEA, SEMA_QUEUE_RX1, SEMA_QUEUE_RX2};
    list_.resize(NMEA_WAIT_LIST_SIZE, 0);
  }
  // One tick, its sends recorded on both channels.
  void tick() {
    // sent1_ is replaced on each tick, while ext_sent_ is only appended to; a test that wants one
    // tick's output on channel 2 must clear it first.
    sent1_ = joined(recorded(Q_TRANSMIT_UART1, [&] { T_NMEA_vHandleTimer(list_.data()); }, &ext_sent_));
    // Added on top of any time the handler itself slept, so a tick lasts at least 500 ms.
    svc_clock::advance_ms(500);
  }
  // A receiver talking on a port: what the framing does with a sentence.
  static void talk(NMEA_PORT_INFO* p, const std::string& body) {
    // Drops '$', CR and LF but keeps the checksum, which the parser expects: "GPGGA,1" is passed
    // as "GPGGA,1*" and two hex digits.
    std::string s = nmea(body).substr(1);
    s.resize(s.size() - 2);
    std::vector<char> text(s.begin(), s.end());
    text.push_back('\0');
    T_NMEA_vParseSentence(text.data(), p);
  }
  // Kept between ticks, so that a semaphore taken out by one tick is still gone in the next.
  std::vector<SEMA> list_;
  std::string sent1_;     // sent on channel 1 during the last tick
  std::string ext_sent_;  // everything sent on channel 2
};

TEST_F(GpsPorts, ASilentInternalChannelStepsThroughTheRatesAndIsBegunAfresh) {
  std::vector<int> rates;
  for (int i = 1; i <= 7; ++i) {
    tick();
    rates.push_back(in_->pSerialInfo->nBaudRate);
    EXPECT_EQ(in_->eState, NMEA_STATE_SCAN) << i;
  }
  // One step per tick, with 38400 first; the cycle of three rates runs twice and begins a third
  // time.
  EXPECT_EQ(rates, (std::vector<int>{38400, 9600, 4800, 38400, 9600, 4800, 38400}));
  tick();
  EXPECT_EQ(in_->eState, NMEA_STATE_OFFLINE) << "eighth tick: record begun afresh";
  // Going on with the cycle would give 9600 after the seventh tick's 38400. Being at 38400 with
  // index 0 shows that the record was set up anew.
  EXPECT_EQ(in_->pSerialInfo->nBaudRate, 38400);
  EXPECT_EQ(in_->pSerialInfo->u8BaudRateIndex, 0);
}

TEST_F(GpsPorts, AnExternalDeviceAnsweringOnlyAt4800IsFoundWithinOneCycleAndLocked) {
  int ticks = 0;
  // The loop may run for 41 ticks, more than the 38 allowed below, so a device found slightly late
  // fails on the count and not merely on the state.
  while (ext_->eState != NMEA_STATE_IDENT && ticks < 3 * 13 + 2) {
    tick();
    ++ticks;
    // The device is heard only while the port stands at 4800, and talks only until the port has
    // noted a sentence; at the other rates it stays silent.
    if (ext_->pSerialInfo->nBaudRate == 4800 && ext_->bSentenceReceived == FALSE) talk(ext_, "GPGGA,1,2");
  }
  EXPECT_EQ(ext_->eState, NMEA_STATE_IDENT);
  EXPECT_LE(ticks, 3 * 12 + 2);
  EXPECT_EQ(ext_->pSerialInfo->nBaudRate, 4800);
  EXPECT_EQ(T_NMEA_psPortScanStatus(2)->bLocked, TRUE);
  EXPECT_NE(ext_sent_.find(nmea("PSMT,0,0,0,2,appver,0")), std::string::npos) << "probed while scanning";
  EXPECT_NE(ext_sent_.find(nmea("PUBX,04")), std::string::npos) << "identified";
  // The scan of a locked channel holds.
  T_NMEA_vHandleScanBaudRate(ext_, 1, 1);
  EXPECT_EQ(ext_->pSerialInfo->nBaudRate, 4800);
}

TEST_F(GpsPorts, AUbloxIsIdentifiedInitialisedAndWatched) {
  in_->bReceivedVELNED = TRUE;
  // One sentence of any family moves the port from scanning to IDENT on the next tick. The PUBX
  // answer then names the family, which lets the following tick initialise the receiver and go
  // ONLINE.
  talk(in_, "GPRMC,1,A");
  tick();
  EXPECT_EQ(in_->eState, NMEA_STATE_IDENT);
  talk(in_, "PUBX,04,1");
  EXPECT_EQ(in_->eGPSType, GPS_TYPE_UBLOX);
  tick();
  EXPECT_EQ(in_->eState, NMEA_STATE_ONLINE);
  EXPECT_NE(sent1_.find(bytes(kUBX_SBAS_Initialization)), std::string::npos) << "initialised";
  // Silent from now: a restart on the 11th tick, the record afresh on the 13th.
  in_->nDataTimeout = 0;
  // The restart on tick 11 sends the initialisation again without leaving ONLINE; two further
  // silent ticks drop the port to OFFLINE. Checking each tick also proves that the restart happens
  // just once.
  for (int i = 1; i <= 13; ++i) {
    tick();
    const bool restart = sent1_.find(bytes(kUBX_SBAS_Initialization)) != std::string::npos;
    EXPECT_EQ(restart, i == 11) << i;
    EXPECT_EQ(in_->eState, i < 13 ? NMEA_STATE_ONLINE : NMEA_STATE_OFFLINE) << i;
  }
}

TEST_F(GpsPorts, TheAisChannelKeepsAScanStatusOfItsOwn) {
  ASSERT_NE(ais_, nullptr);
  ASSERT_EQ(ais_->pSerialInfo->u8Port, 3);
  ais_->pSerialInfo->nBaudRate = 4800;
  T_NMEA_psPortScanStatus(3)->bLocked = TRUE;
  // The same call is made with and without the lock: locked, 4800 stays; unlocked, the scan moves
  // to 38400. That ties entry 3 to this channel.
  T_NMEA_vHandleScanBaudRate(ais_, 1, 1);
  EXPECT_EQ(ais_->pSerialInfo->nBaudRate, 4800) << "entry 3 locks channel 3";
  T_NMEA_psPortScanStatus(3)->bLocked = FALSE;
  T_NMEA_vHandleScanBaudRate(ais_, 1, 1);
  EXPECT_EQ(ais_->pSerialInfo->nBaudRate, 38400);
  // The end of the scan period locks channels 0 to 2 only.
  *T_NMEA_ps8AcquisitionPeriod() = 1;
  // With the period at 1, a single tick is enough to end it.
  tick();
  for (U8 ch = 0; ch < 3; ++ch) EXPECT_EQ(T_NMEA_psPortScanStatus(ch)->bLocked, TRUE) << int(ch);
  EXPECT_EQ(T_NMEA_psPortScanStatus(3)->bLocked, FALSE);
}

TEST_F(GpsPorts, NothingOnTheExternalPortFor20sReleasesIt) {
  const char* const kReleased = "nmea: no receiver on the external port, channel 2 released";
  test_support::LogCapture log;
  // 39 ticks make 19.5 s, just short of the limit; the tick after the checks reaches 20 s.
  for (int i = 1; i <= 39; ++i) tick();
  EXPECT_NE(std::find(list_.begin(), list_.end(), SEMA_QUEUE_RX2), list_.end());
  EXPECT_EQ(log.count(kReleased), 0);
  tick();
  EXPECT_EQ(std::find(list_.begin(), list_.end(), SEMA_QUEUE_RX2), list_.end()) << "released on the 40th tick";
  EXPECT_EQ(log.count(kReleased), 1);
  tick();
  EXPECT_EQ(log.count(kReleased), 1) << "released once";
  // The remaining semaphores keep their places and the freed one reads 0, like the unused places
  // behind it.
  EXPECT_EQ(list_[0], SEMA_MBOX_NMEA);
  EXPECT_EQ(list_[1], SEMA_QUEUE_RX1);
  EXPECT_EQ(list_[2], 0);
}

TEST_F(GpsPorts, AnExternalPortThatTalksIsNotReleased) {
  test_support::LogCapture log;
  // A single sentence before the first tick is enough to keep the channel, although nothing more
  // arrives in the 41 ticks that follow, one beyond the release tick.
  talk(ext_, "GPGGA,1");
  for (int i = 1; i <= 41; ++i) tick();
  EXPECT_NE(std::find(list_.begin(), list_.end(), SEMA_QUEUE_RX2), list_.end());
  EXPECT_FALSE(log.contains("channel 2 released"));
}

TEST_F(GpsPorts, WithNmeaOutputTheExternalPortGoesTo4800WhenTheScanPeriodEnds) {
  // Turns the NMEA output on as a change of the setting would; recorded() lets the clock run if
  // the handling sleeps.
  recorded(Q_TRANSMIT_UART2, [] { notice("SNOE", TRUE); });
  *T_NMEA_ps8AcquisitionPeriod() = 40;
  int locked_at = 0;
  for (int i = 1; i <= 42 && locked_at == 0; ++i) {
    tick();
    // The scan itself passes through 4800, so the rate alone would prove nothing; only together
    // with the lock and the OFFLINE state does it mark the end of the scan.
    if (ext_->pSerialInfo->nBaudRate == 4800 && T_NMEA_psPortScanStatus(2)->bLocked != FALSE &&
        ext_->eState == NMEA_STATE_OFFLINE) {
      locked_at = i;
    }
  }
  EXPECT_EQ(locked_at, 41) << "the tick after the period reached 0 (20 s)";
  EXPECT_EQ(*T_NMEA_pbPortScanTimeOut(), TRUE);
  BOOLEAN snoe = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FOURCC("SNOE"), &snoe, nullptr, nullptr));
  // Ending the scan period must leave the output setting as it was.
  EXPECT_EQ(snoe, TRUE);
}

TEST_F(GpsPorts, TheOutputRoundRunsEverySecondTickAfterTheScanPeriod) {
  // Static because the hook below is a lambda without captures and can reach no local variable; it
  // is reset so that a repeated run starts from 0.
  static int rounds = 0;
  rounds = 0;
  hooks_.table.handleTransmit = [] { ++rounds; };
  hooks_.install();
  *T_NMEA_ps8AcquisitionPeriod() = 2;
  std::vector<int> seen;
  for (int i = 1; i <= 8; ++i) {
    tick();
    seen.push_back(rounds);
  }
  // Ticks 1 and 2 end the period, 3 takes it below zero; rounds on 5 and 7.
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 0, 1, 1, 2, 2}));
}

TEST_F(GpsPorts, InBurnInAndPointOfSaleEveryRateChangeGoesTo4800) {
  ext_->eGPSType = GPS_TYPE_UBLOX;
  // The normal state comes last on purpose: it shows that 38400 is honoured there, and it stays in
  // force for the 9600 change after the loop.
  for (U32 state : {STATE_BURN_IN, STATE_POINT_OF_SALE, STATE_NORMAL_RUN}) {
    notice_state(state);
    const std::string sent =
        joined(recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vChangeBaudRate(ext_, 38400); }));
    // 38400 is asked for in all three states, so a 4800 in the command can only come from the
    // state.
    const std::string rate = state == STATE_NORMAL_RUN ? "38400" : "4800";
    const std::string cmd = nmea("PUBX,41,1,0007,0003," + rate + ",0");
    EXPECT_EQ(sent, cmd + cmd + cmd) << state;
  }
  // A family not known gets both commands.
  ext_->eGPSType = GPS_TYPE_LEGACY;
  const std::string both = joined(recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vChangeBaudRate(ext_, 9600); }));
  const std::string u = nmea("PUBX,41,1,0007,0003,9600,0"), s = nmea("PSRF100,1,9600,8,1,0");
  // The u-blox command goes out three times before the SiRF one does, so the order of the two
  // families is checked as well.
  EXPECT_EQ(both, u + u + u + s + s + s);
}

TEST_F(GpsPorts, ARateChangeWithoutASerialPortTaskDoesNotWait) {
  // "TURT" not published: nothing is posted, so nothing can hang.
  ext_->eGPSType = GPS_TYPE_NAVMAN;
  const std::vector<Sent> sent = recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vChangeBaudRate(ext_, 38400); });
  EXPECT_EQ(joined(sent), nmea("PSRF100,1,38400,8,1,0") + nmea("PSRF100,1,38400,8,1,0") +
                              nmea("PSRF100,1,38400,8,1,0"));
  // Bounds the time of the last send: with no mailbox to post to, the change has no
  // acknowledgement to wait for.
  EXPECT_LT(sent.back().at_ms, 1000u);
  // Published but never answering: each change waits its bounded time.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  std::atomic<bool> done{false};
  const U64 start = svc_clock::mono_ms();
  std::thread worker([&] {
    T_NMEA_vChangeBaudRate(ext_, 38400);
    done.store(true);
  });
  // Empties the transmit queue in real time while the main thread moves the clock, so the commands
  // do not pile up there.
  std::thread drainer([&] {
    while (!done.load()) {
      drain_tx(Q_TRANSMIT_UART2);
      test_support::settle(1);
    }
  });
  // A generous limit: the worker must end before it is joined.
  ASSERT_TRUE(test_clock::advance_through_deadlines(done, 60000)) << "still waiting after a virtual minute";
  worker.join();
  drainer.join();
  // Four rate changes are posted and each waits out its full limit, so at least four limits must
  // have passed.
  EXPECT_GE(svc_clock::mono_ms() - start, 4 * NMEA_RATE_ACK_WAIT_MS);
  int posted = 0;
  // The requests are still in the mailbox because nobody took them; they are counted and released
  // here.
  while (MsgHeader* h = L_MBOX_Receive(M_COM1A)) {
    auto* m = reinterpret_cast<MSG_CHANGE_BAUD_RATE*>(h);
    EXPECT_EQ(m->header.Cmd, CMD_ID_CHANGE_BAUD_RATE);
    ++posted;
    H_MEMORY_vDumpMail(h);
  }
  EXPECT_EQ(posted, 4) << "4800, 9600, 38400, then the new rate";
}

TEST_F(GpsPorts, ASirfAnswerAt9600MovesTheInternalReceiverTo38400) {
  // Current and new rate start out equal, so no change is pending. The SiRF answer then sets only
  // the new rate to 38400, and that difference sends the next tick to BAUDRATE.
  in_->pSerialInfo->nBaudRate = in_->pSerialInfo->nNewBaudRate = 9600;
  in_->eState = NMEA_STATE_ONLINE;
  in_->eGPSType = GPS_TYPE_UBLOX;
  talk(in_, "PSRFTXT,VERSION");
  EXPECT_EQ(in_->eGPSType, GPS_TYPE_NAVMAN);
  EXPECT_EQ(in_->pSerialInfo->nNewBaudRate, 38400);
  tick();
  EXPECT_EQ(in_->eState, NMEA_STATE_BAUDRATE);
  const std::string cmd = nmea("PSRF100,1,38400,8,1,0");
  EXPECT_EQ(sent1_, cmd + cmd + cmd);
  // A sentence heard after the change confirms the new rate and lets the next tick return the port
  // to ONLINE.
  talk(in_, "GPGGA,1");
  tick();
  EXPECT_EQ(in_->eState, NMEA_STATE_ONLINE);
  EXPECT_EQ(in_->pSerialInfo->nBaudRate, 38400);
  // Input must not stay ignored once the change is complete.
  EXPECT_EQ(T_NMEA_bIgnoreInput(), FALSE);
}

TEST_F(GpsPorts, SirfBinaryOnTheExternalChannelIsTurnedToNmeaAndConfigured) {
  // Stands for binary data noticed on the port. Each tick then advances one state: the first names
  // the family, the second sends the DGPS source, the third the switch to NMEA.
  ext_->bBinaryMsgReceived = TRUE;
  tick();
  EXPECT_EQ(ext_->eState, NMEA_STATE_NAVMAN_SBAS_1);
  EXPECT_EQ(ext_->eGPSType, GPS_TYPE_NAVMAN);
  tick();
  EXPECT_EQ(ext_->eState, NMEA_STATE_NAVMAN_SBAS_2);
  EXPECT_EQ(ext_sent_, bytes(kNMEA_SirfDgpsSource));
  ext_sent_.clear();
  tick();
  EXPECT_EQ(ext_->eState, NMEA_STATE_NAVMAN_SBAS_3);
  EXPECT_EQ(ext_sent_, bytes(kNMEA_SirfSwitchToNmea));
  ext_sent_.clear();
  // The receiver now talks NMEA, so the switch has worked and the set-up can go on.
  talk(ext_, "GPGGA,1");
  ext_->eSentenceRate = NMEA_SENTENCE_RATE_CHART;
  // Calls the handler without tick(), which would join the sends; the separate entries are needed
  // to filter and count them.
  std::vector<Sent> setup = recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vHandleTimer(list_.data()); });
  for (auto it = setup.begin(); it != setup.end();) {
    // rfind() with position 0 tests only the beginning of the text. erase() returns the next
    // entry, so the iterator is advanced only when an entry is kept.
    it = it->data.rfind("$PSRF103", 0) == 0 ? it + 1 : setup.erase(it);  // the probe of other ports aside
  }
  EXPECT_EQ(ext_->eState, NMEA_STATE_ONLINE);
  EXPECT_EQ(ext_->bConfiguredNavmanSBAS, TRUE);
  // Fatal, as setup[0] is read next and the filter may have left the list empty.
  ASSERT_EQ(setup.size(), 7u);
  EXPECT_EQ(setup[0].data, nmea("PSRF103,04,00,01,01"));
}

TEST_F(GpsPorts, TheInternalReceiverGetsHighSensitivityAfter40TicksWithAFix) {
  in_->eState = NMEA_STATE_ONLINE;
  in_->eGPSType = GPS_TYPE_UBLOX;
  fix(true);
  std::string sent;
  int at = 0;
  for (int i = 1; i <= 41; ++i) {
    // Keeps the silence watch from stepping in; without it the restart on the 11th tick would
    // disturb the count.
    in_->nDataTimeout = 0;
    tick();
    // Compares the whole output of the tick, so nothing else may be sent with it, and keeps only
    // the first match. It is due on tick 40, after about 20 s with a fix.
    if (at == 0 && sent1_ == bytes(NMEA_aReceiverMode(2))) at = i;
  }
  EXPECT_EQ(at, 40);
}

}  // namespace
