// The downrigger control profile: its state machine (accepted and refused
// pairs), the start with a stored master, the receive buffer, authorization,
// the subscriptions, the commands with their preconditions and routes, the
// held manual up and down, and the software update.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "zenlith_env.h"

namespace {

using zenlith_test::answer;
using zenlith_test::challenge;
using zenlith_test::device_info;
using zenlith_test::kMaster;

// Drives the control profile as its owner would, either by handing events straight to vHandleEvent
// or by calling the public commands and feeding the events they raise back in through drain().
// Raised events pile up in raised() and do nothing until they are handed over, so a test that
// checks state() after a command drains first. Texts sent to the master collect in texts(), and
// log lines are read through a LogCapture opened just before the step under test. Tables of
// states, commands and modes are walked in loops, with the module reset between rounds wherever
// one case could colour the next.
class Zenlith : public zenlith_test::Owner {};

// Sets the module's state by the shortest road of events from the start.
void reach(ZenlithControlState s) {
  const auto ev = [](ZenlithEvent e) { U_ZENLITH_CONTROL_PROFILE_vHandleEvent(e, ZenlithNoParams()); };
  // States are compared by number: PairedDisconnected is 6 and the states after it, up to 12, all
  // imply a master. They start with InitPaired, while 0 to 5 start with InitUnpaired.
  const bool paired = s >= ZenlithControlStatePairedDisconnected;
  ev(paired ? ZenlithEventInitPaired : ZenlithEventInitUnpaired);
  switch (s) {
    case ZenlithControlStateUninitialized:
      // The init event above has already moved the module to Unpaired, so a reset is what brings
      // it back to Uninitialized.
      U_ZENLITH_CONTROL_PROFILE_vReset();
      break;
    case ZenlithControlStateClient:
      ev(ZenlithEventConnectAsClient);
      break;
    case ZenlithControlStatePairingScanning:
    case ZenlithControlStatePairingFound:
    case ZenlithControlStatePairingConnecting: {
      // The three pairing states lie on one line, scanning, found, connecting, so each further
      // state adds one event to the same road and the breaks stop at the wanted one.
      ev(ZenlithEventStartScan);
      if (s == ZenlithControlStatePairingScanning) break;
      // The found address is a local that the params only point to, so it has to stay alive until
      // vHandleEvent returns.
      ZenlithEventScanFoundParams f{kMaster};
      ZenlithEventParams p;
      p.pScanFoundParams = &f;
      U_ZENLITH_CONTROL_PROFILE_vHandleEvent(ZenlithEventScanFound, p);
      if (s == ZenlithControlStatePairingConnecting) ev(ZenlithEventConnectToMaster);
      break;
    }
    default:
      // The road is cumulative. For SoftwareUpdateSuccess (11) all four >= tests hold, giving 6,
      // 7, 8, 9, 10, and the success event then leads to 11. The last two tests use == because
      // success and failure are separate ends of state 10, and 12 is not reached through 11.
      // Unpaired and PairedDisconnected match none of the tests and stay where the init event put
      // them.
      if (s >= ZenlithControlStateConnecting) ev(ZenlithEventConnectToMaster);
      if (s >= ZenlithControlStateConnected) ev(ZenlithEventConnected);
      if (s >= ZenlithControlStateAuthorized) ev(ZenlithEventAuthorized);
      if (s >= ZenlithControlStateSoftwareUpdate) ev(ZenlithEventSoftwareUpdate);
      if (s == ZenlithControlStateSoftwareUpdateSuccess) ev(ZenlithEventSoftwareUpdateSuccess);
      if (s == ZenlithControlStateSoftwareUpdateFailure) ev(ZenlithEventSoftwareUpdateFailure);
      break;
  }
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetControlState(), s);
}

// One row of the transition table: handing event over in state must lead to next. Where next
// equals state the event is handled in place, which differs from a refusal by the missing
// bad-event log line.
struct Pair {
  ZenlithControlState state;
  ZenlithEvent event;
  ZenlithControlState next;
};

// The single list of legal transitions, read both ways: rows must work, and pairs without a row
// must be refused. A failed first connection falls back to Unpaired, whereas a failed reconnect
// falls back to PairedDisconnected. Forgotten is taken only in PairedDisconnected and Connecting.
// Each pair may appear once, since the refusal test derives its expected count from the number of
// rows.
const Pair kAccepted[] = {
    {ZenlithControlStateUninitialized, ZenlithEventInitUnpaired, ZenlithControlStateUnpaired},
    {ZenlithControlStateUninitialized, ZenlithEventInitPaired, ZenlithControlStatePairedDisconnected},
    {ZenlithControlStateUnpaired, ZenlithEventConnectAsClient, ZenlithControlStateClient},
    {ZenlithControlStateUnpaired, ZenlithEventStartScan, ZenlithControlStatePairingScanning},
    {ZenlithControlStateClient, ZenlithEventOpMode, ZenlithControlStateClient},
    {ZenlithControlStateClient, ZenlithEventLabelChanged, ZenlithControlStateClient},
    {ZenlithControlStateClient, ZenlithEventDisconnectAsClient, ZenlithControlStateUnpaired},
    {ZenlithControlStatePairingScanning, ZenlithEventScanError, ZenlithControlStateUnpaired},
    {ZenlithControlStatePairingScanning, ZenlithEventScanStopped, ZenlithControlStateUnpaired},
    {ZenlithControlStatePairingScanning, ZenlithEventScanFound, ZenlithControlStatePairingFound},
    {ZenlithControlStatePairingFound, ZenlithEventConnectToMaster, ZenlithControlStatePairingConnecting},
    {ZenlithControlStatePairingConnecting, ZenlithEventConnectionFailed, ZenlithControlStateUnpaired},
    {ZenlithControlStatePairingConnecting, ZenlithEventConnected, ZenlithControlStateConnected},
    {ZenlithControlStatePairedDisconnected, ZenlithEventConnectToMaster, ZenlithControlStateConnecting},
    {ZenlithControlStatePairedDisconnected, ZenlithEventForgotten, ZenlithControlStateUnpaired},
    {ZenlithControlStateConnecting, ZenlithEventConnected, ZenlithControlStateConnected},
    {ZenlithControlStateConnecting, ZenlithEventConnectionFailed, ZenlithControlStatePairedDisconnected},
    {ZenlithControlStateConnecting, ZenlithEventForgotten, ZenlithControlStateUnpaired},
    {ZenlithControlStateConnected, ZenlithEventData, ZenlithControlStateConnected},
    {ZenlithControlStateConnected, ZenlithEventAuthorized, ZenlithControlStateAuthorized},
    {ZenlithControlStateConnected, ZenlithEventDisconnected, ZenlithControlStatePairedDisconnected},
    {ZenlithControlStateAuthorized, ZenlithEventData, ZenlithControlStateAuthorized},
    {ZenlithControlStateAuthorized, ZenlithEventDisconnected, ZenlithControlStatePairedDisconnected},
    {ZenlithControlStateAuthorized, ZenlithEventManualUpDown, ZenlithControlStateAuthorized},
    {ZenlithControlStateAuthorized, ZenlithEventCycleMode, ZenlithControlStateAuthorized},
    {ZenlithControlStateAuthorized, ZenlithEventBottomTracking, ZenlithControlStateAuthorized},
    {ZenlithControlStateAuthorized, ZenlithEventOpMode, ZenlithControlStateAuthorized},
    {ZenlithControlStateAuthorized, ZenlithEventDeviceInfo, ZenlithControlStateAuthorized},
    {ZenlithControlStateAuthorized, ZenlithEventLabelChanged, ZenlithControlStateAuthorized},
    {ZenlithControlStateAuthorized, ZenlithEventSoftwareUpdate, ZenlithControlStateSoftwareUpdate},
    {ZenlithControlStateSoftwareUpdate, ZenlithEventData, ZenlithControlStateSoftwareUpdate},
    {ZenlithControlStateSoftwareUpdate, ZenlithEventDisconnected, ZenlithControlStatePairedDisconnected},
    {ZenlithControlStateSoftwareUpdate, ZenlithEventSoftwareUpdateSuccess, ZenlithControlStateSoftwareUpdateSuccess},
    {ZenlithControlStateSoftwareUpdate, ZenlithEventSoftwareUpdateFailure, ZenlithControlStateSoftwareUpdateFailure},
    {ZenlithControlStateSoftwareUpdateSuccess, ZenlithEventData, ZenlithControlStateSoftwareUpdateSuccess},
    {ZenlithControlStateSoftwareUpdateSuccess, ZenlithEventDisconnected, ZenlithControlStatePairedDisconnected},
    {ZenlithControlStateSoftwareUpdateFailure, ZenlithEventData, ZenlithControlStateSoftwareUpdateFailure},
    {ZenlithControlStateSoftwareUpdateFailure, ZenlithEventDisconnected, ZenlithControlStatePairedDisconnected},
};

// Linear search by state and event; next plays no part, so this says whether a pair is legal and
// not where it leads.
bool accepted(ZenlithControlState s, ZenlithEvent e) {
  for (const Pair& p : kAccepted)
    if (p.state == s && p.event == e) return true;
  return false;
}

// Each row gets a fresh module, is brought to its state with reach(), and receives its one event.
// Checking the state alone would not be enough for rows that stay in place, so the absence of the
// bad-event line is checked as well.
TEST_F(Zenlith, EveryAcceptedPairMovesToItsNextState) {
  const std::string bytes = "x";
  for (const Pair& p : kAccepted) {
    SCOPED_TRACE(testing::Message() << "state " << p.state << " event " << p.event);
    U_ZENLITH_CONTROL_PROFILE_vReset();
    reach(p.state);
    // Opened after reach(), so that the lines checked belong to the row's own event and not to the
    // road leading there.
    test_support::LogCapture log;
    ZenlithEventScanFoundParams f{kMaster};
    ZenlithEventDataParams d{reinterpret_cast<const U8*>(bytes.data()), 1};
    ZenlithEventParams params;
    // ScanFound needs an address and Data needs at least one byte, otherwise the profile ignores
    // them and the row would not test the transition. The other events get the data params too.
    params.pVoidParams = p.event == ZenlithEventScanFound ? static_cast<const void*>(&f)
                                                          : static_cast<const void*>(&d);
    U_ZENLITH_CONTROL_PROFILE_vHandleEvent(p.event, params);
    EXPECT_EQ(state(), p.next);
    EXPECT_FALSE(log.contains("U_ZENLITH_CONTROL_PROFILE_vBadEventInState"));
  }
}

// Covers the complement of kAccepted over 13 states and 26 events. A refusal must leave both the
// state and the master's address as they were, and must write one log line naming the pair by its
// numbers.
TEST_F(Zenlith, EveryOtherPairIsLoggedAndChangesNothing) {
  int refused = 0;
  // The bounds are the highest state and event numbers written out. A new enumerator needs them
  // raised, together with the 13 * 26 below, or its pairs go untested.
  for (int s = 0; s <= 12; ++s) {
    for (int e = 0; e <= 25; ++e) {
      const auto st = static_cast<ZenlithControlState>(s);
      const auto ev = static_cast<ZenlithEvent>(e);
      if (accepted(st, ev)) continue;
      SCOPED_TRACE(testing::Message() << "state " << s << " event " << e);
      U_ZENLITH_CONTROL_PROFILE_vReset();
      reach(st);
      // The address is read before the event as well as after, because some of the states reached
      // already hold a master and some do not.
      BD_ADDR_t before{};
      U_ZENLITH_CONTROL_PROFILE_nGetBdAddress(&before);
      test_support::LogCapture log;
      U_ZENLITH_CONTROL_PROFILE_vHandleEvent(ev, ZenlithNoParams());
      EXPECT_EQ(state(), st);
      BD_ADDR_t after{};
      U_ZENLITH_CONTROL_PROFILE_nGetBdAddress(&after);
      EXPECT_TRUE(U_BLUETOOTH_JSON_bSameAddress(before, after));
      // The closing newline matters: without it the text for event 2 would also be found in a line
      // for event 25.
      EXPECT_TRUE(log.contains("]U_ZENLITH_CONTROL_PROFILE_vBadEventInState: state = " + std::to_string(s) +
                               ", event = " + std::to_string(e) + "\n"));
      ++refused;
    }
  }
  // Guards the loop itself: 338 pairs less 38 rows gives 300 refusals. A row listed twice would
  // lower the expected number without lowering the counted one, and the test would fail.
  EXPECT_EQ(refused, 13 * 26 - static_cast<int>(sizeof kAccepted / sizeof kAccepted[0]));
}

// The event carries a good address, so it is the state that causes the refusal. The address must
// still read 0 afterwards, which shows that a refused ScanFound does not store what it brought.
TEST_F(Zenlith, ScanFoundInUnpairedIsABadEvent) {
  start();
  ASSERT_EQ(state(), ZenlithControlStateUnpaired);
  test_support::LogCapture log;
  found(kMaster);
  EXPECT_EQ(state(), ZenlithControlStateUnpaired);
  EXPECT_TRUE(log.contains("U_ZENLITH_CONTROL_PROFILE_vBadEventInState: state = 1, event = 9"));
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_u64GetAdress(), 0u);
}

// Whether a second nInit is refused depends on the state and not on an earlier call. start() has
// already delivered the init event, so the module is in Unpaired and nInit returns -1. After the
// reset the init event is raised but not drained, the state stays Uninitialized, and nInit returns
// 0 twice.
TEST_F(Zenlith, InitAgainAfterLeavingUninitializedIsRefused) {
  start();
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nInit(nullptr, "x", "y", 1, on_event), -1);
  // Still Uninitialized while the owner has not handed the event back: a
  // second start is accepted.
  U_ZENLITH_CONTROL_PROFILE_vReset();
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nInit(nullptr, "x", "y", 1, on_event), 0);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nInit(nullptr, "x", "y", 1, on_event), 0);
}

TEST_F(Zenlith, StartWithAStoredMasterIsPairedAndPairingWritesTheSameValues) {
  // The master's 48-bit address is kept as two database words: SBO1 holds the upper 16 bits and
  // SBO2 the lower 32. Here 1541 is 0x0605 and 67305985 is 0x04030201, which join to the
  // 0x060504030201 expected below. Both must be written before start(), where the choice between
  // InitPaired and InitUnpaired is made.
  H_DATABASE_bUpdateValueU32(FOURCC("SBO1"), 1541, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SBO2"), 67305985, P_NORMAL);
  start();
  ASSERT_EQ(raised().size(), 1u);
  EXPECT_EQ(raised()[0], ZenlithEventInitPaired);
  EXPECT_EQ(state(), ZenlithControlStatePairedDisconnected);
  BD_ADDR_t a{};
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nGetBdAddress(&a), 0);
  EXPECT_TRUE(U_BLUETOOTH_JSON_bSameAddress(a, kMaster));
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nGetBdAddress(nullptr), -1);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_u64GetAdress(), 0x060504030201ull);

  // Forgetting writes zeros; pairing to the same master writes the values.
  U_ZENLITH_CONTROL_PROFILE_vForgetMaster();
  drain();
  EXPECT_EQ(state(), ZenlithControlStateUnpaired);
  // Started at 9 so that a fetch that leaves its output untouched cannot pass for a stored zero.
  U32 v1 = 9, v2 = 9;
  H_DATABASE_bFetchU32(FOURCC("SBO1"), &v1, nullptr, nullptr);
  H_DATABASE_bFetchU32(FOURCC("SBO2"), &v2, nullptr, nullptr);
  EXPECT_EQ(v1, 0u);
  EXPECT_EQ(v2, 0u);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_u64GetAdress(), 0u);
  test_support::LogCapture log;
  // The full pairing road through the public calls, with a drain after each call that raises an
  // event, since the next call depends on the state that event brings. The two words are read
  // again after Connected and must equal those set by hand at the top.
  U_ZENLITH_CONTROL_PROFILE_vScan();
  drain();
  found(kMaster);
  U_ZENLITH_CONTROL_PROFILE_vConnect();
  drain();
  event(ZenlithEventConnected);
  EXPECT_EQ(state(), ZenlithControlStateConnected);
  EXPECT_TRUE(log.contains("U_ZENLITH_CONTROL_PROFILE_vUpdateMacAddress ["));
  H_DATABASE_bFetchU32(FOURCC("SBO1"), &v1, nullptr, nullptr);
  H_DATABASE_bFetchU32(FOURCC("SBO2"), &v2, nullptr, nullptr);
  EXPECT_EQ(v1, 1541u);
  EXPECT_EQ(v2, 67305985u);
}

// Neither SBO1 nor SBO2 is set here, so the one event raised by the start is InitUnpaired. The
// head unit's own entry must exist and count as connected even though no master is known.
TEST_F(Zenlith, WithoutAStoredMasterTheStartIsUnpaired) {
  start();
  ASSERT_EQ(raised().size(), 1u);
  EXPECT_EQ(raised()[0], ZenlithEventInitUnpaired);
  EXPECT_EQ(state(), ZenlithControlStateUnpaired);
  // The head unit's own description is slot 10.
  jsonDeviceInfo head{};
  ASSERT_EQ(U_BLUETOOTH_JSON_nGetDeviceInfoByDeviceId(jsonDeviceIdControlHead, &head), 0);
  EXPECT_STREQ(head.cName, "head unit");
  EXPECT_TRUE(head.bConnected);
}

// Losing the link is not forgetting: the address survives, and vConnect leads from
// PairedDisconnected to Connecting without a scan. The connection that follows also sets the
// connected flag in the master's device entry, Downrigger1.
TEST_F(Zenlith, ALostLinkKeepsTheMasterAndReconnectsStraightAway) {
  pair();
  ASSERT_EQ(state(), ZenlithControlStateConnected);
  event(ZenlithEventDisconnected);
  EXPECT_EQ(state(), ZenlithControlStatePairedDisconnected);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_u64GetAdress(), 0x060504030201ull);
  U_ZENLITH_CONTROL_PROFILE_vConnect();
  drain();
  EXPECT_EQ(state(), ZenlithControlStateConnecting);
  // The reconnect marks the master connected.
  event(ZenlithEventConnected);
  jsonDeviceInfo m{};
  ASSERT_EQ(U_BLUETOOTH_JSON_nGetDeviceInfoByDeviceId(jsonDeviceIdDownrigger1, &m), 0);
  EXPECT_TRUE(m.bConnected);
}

// A link call made in the wrong state answers with its failure event where it has one, and
// otherwise raises nothing. The failure events raised here in Unpaired are not legal there either,
// so draining them gives two bad-event lines and no change of state.
TEST_F(Zenlith, LinkControlRaisesTheFailureEventsOutsideItsStates) {
  start();
  // The start's own init event is still listed although it has been handled, so the list is
  // emptied before its exact content is compared.
  raised().clear();
  U_ZENLITH_CONTROL_PROFILE_vConnect();              // Unpaired: failed
  U_ZENLITH_CONTROL_PROFILE_vDisconnectNetworkClient();  // not Client: failed
  U_ZENLITH_CONTROL_PROFILE_vForgetMaster();         // not paired: nothing
  U_ZENLITH_CONTROL_PROFILE_vDisconnect();           // nothing
  const std::vector<ZenlithEvent> want = {ZenlithEventConnectionFailed, ZenlithEventDisconnectAsClientFailed};
  EXPECT_EQ(raised(), want);
  test_support::LogCapture log;
  drain();
  EXPECT_EQ(state(), ZenlithControlStateUnpaired);
  EXPECT_EQ(log.count("U_ZENLITH_CONTROL_PROFILE_vBadEventInState"), 2);
  U_ZENLITH_CONTROL_PROFILE_vScan();
  drain();
  raised().clear();
  // The module is now scanning: a second vScan raises ScanError, and a client connection cannot
  // begin from here. These two events are compared but not drained; ScanError would otherwise take
  // the module back to Unpaired.
  U_ZENLITH_CONTROL_PROFILE_vScan();
  U_ZENLITH_CONTROL_PROFILE_vConnectNetworkClient();
  const std::vector<ZenlithEvent> want2 = {ZenlithEventScanError, ZenlithEventConnectAsClientFailed};
  EXPECT_EQ(raised(), want2);
}

// State words outside 0 to 12 are dropped without a log line, unlike a refused pair. The -1 shows
// that the range test has to cover negative words too: a signed comparison with 13 alone would let
// it through as a valid state.
TEST_F(Zenlith, AStateOf13OrMoreIgnoresEverything) {
  start();
  for (S32 word : {13, 14, 200, -1}) {
    SCOPED_TRACE(word);
    U_ZENLITH_CONTROL_PROFILE_vForceStateForTests(word);
    test_support::LogCapture log;
    for (int e = 0; e <= 25; ++e) U_ZENLITH_CONTROL_PROFILE_vHandleEvent(static_cast<ZenlithEvent>(e), ZenlithNoParams());
    EXPECT_EQ(static_cast<S32>(state()), word);
    EXPECT_FALSE(log.contains("U_ZENLITH_CONTROL_PROFILE_vBadEventInState"));
  }
}

// ---- Receive ----

class ZenlithReceive : public Zenlith {
 protected:
  // The base fixture has to be set up before pair() can run. Pairing ends in Connected, the first
  // state in which Data events are accepted, so the receive tests start from there.
  void SetUp() override {
    Zenlith::SetUp();
    pair();
  }
};

// One Data event may hold several messages. The leading junk and the blanks between the messages
// are passed over, both challenges are answered in order, and nothing is left in the buffer.
TEST_F(ZenlithReceive, TwoMessagesInOneChunkAreBothExecuted) {
  data("junk" + challenge(1, 50) + "  " + challenge(1, 51));
  ASSERT_EQ(texts().size(), 2u);
  EXPECT_TRUE(sent_contains(0, "\"id\" : 50"));
  EXPECT_TRUE(sent_contains(1, "\"id\" : 51"));
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nRxBufferFill(), 0);
}

// The first 30 bytes hold no complete message and are kept. The second chunk completes it and also
// brings the 10 characters of a new opening, so running a message must remove just that message
// and keep the rest.
TEST_F(ZenlithReceive, AMessageSplitOverTwoChunksRunsWhenTheSecondArrives) {
  const std::string m = challenge(1, 60);
  data(m.substr(0, 30));
  EXPECT_TRUE(texts().empty());
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nRxBufferFill(), 30);
  data(m.substr(30) + "{\"apiver\":");
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_TRUE(sent_contains(0, "\"id\" : 60"));
  // The start of the next message stays.
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nRxBufferFill(), 10);
}

// The rule turns on 4096. If the held bytes plus the chunk stay below it the chunk is appended:
// 4000 + 95 = 4095. At 4096 or more the held bytes are dropped and the chunk starts the buffer
// anew, so 4000 + 96 leaves 96. A chunk that is itself 4096 or longer is not kept at all and
// leaves 0.
TEST_F(ZenlithReceive, TheBufferAppendsBelow4096RestartsAtItAndEmptiesForAWholeBuffer) {
  const struct {
    int held;
    int chunk;
    int fill;
  } cases[] = {
      {4000, 95, 4095},  // reaching 4095: appended
      {4000, 96, 96},    // reaching 4096: restarted with the new chunk
      {4000, 97, 97},
      {0, 4095, 4095},
      {0, 4096, 0},  // a chunk of 4096: emptied
      {10, 4097, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " + " << c.chunk);
    U_ZENLITH_CONTROL_PROFILE_vHandleData(reinterpret_cast<const U8*>(""), 0);
    // Empty the buffer with an overlong chunk, then fill it.
    const std::string big(4096, 'a');
    U_ZENLITH_CONTROL_PROFILE_vHandleData(reinterpret_cast<const U8*>(big.data()), 4096);
    ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nRxBufferFill(), 0);
    // The filler contains no braces, so no message is taken out of it and the fill level shows the
    // buffer rule alone.
    const std::string held(static_cast<size_t>(c.held), 'h');
    if (c.held > 0) data(held);
    const std::string chunk(static_cast<size_t>(c.chunk), 'c');
    data(chunk);
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nRxBufferFill(), c.fill);
  }
  // A message after a restart is still found.
  data(challenge(1, 70));
  ASSERT_FALSE(texts().empty());
  EXPECT_TRUE(sent_contains(texts().size() - 1, "\"id\" : 70"));
}

// A null pointer, a zero size, a negative size and missing params are all ignored with a log line.
// The 10 bytes already held must survive each of them, since they may be the start of a real
// message.
TEST_F(ZenlithReceive, ADataEventWithoutBytesOrWithANegativeSizeChangesNothing) {
  data("{\"apiver\":");
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nRxBufferFill(), 10);
  const U8 bytes[4] = {'{', '}', 0, 0};
  // The negative sizes are the delicate ones: 10 + (-4096) is below 4096, so a test of the sum
  // alone would take the append path. The size has to be checked before any arithmetic on the fill
  // level.
  const ZenlithEventDataParams cases[] = {{nullptr, 5}, {bytes, -1}, {bytes, -4096}, {bytes, 0}};
  for (const auto& d : cases) {
    test_support::LogCapture log;
    ZenlithEventParams p;
    p.pDataParams = &d;
    U_ZENLITH_CONTROL_PROFILE_vHandleEvent(ZenlithEventData, p);
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nRxBufferFill(), 10);
    EXPECT_TRUE(log.contains("data event without bytes ignored"));
  }
  test_support::LogCapture log;
  U_ZENLITH_CONTROL_PROFILE_vHandleEvent(ZenlithEventData, ZenlithNoParams());
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nRxBufferFill(), 10);
  EXPECT_TRUE(log.contains("data event without bytes ignored"));
  EXPECT_EQ(state(), ZenlithControlStateConnected);
}

// Both missing params and an all-zero address count as no address, hence two log lines. The module
// stays in PairingScanning, so a later ScanFound with a real address can still be taken.
TEST_F(Zenlith, ScanFoundWithoutAnAddressChangesNothing) {
  start();
  U_ZENLITH_CONTROL_PROFILE_vScan();
  drain();
  ASSERT_EQ(state(), ZenlithControlStatePairingScanning);
  test_support::LogCapture log;
  U_ZENLITH_CONTROL_PROFILE_vHandleEvent(ZenlithEventScanFound, ZenlithNoParams());
  found(BD_ADDR_t{});
  EXPECT_EQ(state(), ZenlithControlStatePairingScanning);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_u64GetAdress(), 0u);
  EXPECT_EQ(log.count("scan found without an address ignored"), 2);
}

// ---- Authorization ----

TEST_F(ZenlithReceive, AChallengeAnsweredOkAuthorizesAndFailureDoesNot) {
  data(challenge(10, 80));  // a key outside the table: answered "failure"
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_TRUE(sent_contains(0, "\"result\" : \"failure\""));
  EXPECT_EQ(state(), ZenlithControlStateConnected);
  U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications();
  EXPECT_EQ(texts().size(), 1u);  // below Authorized nothing is sent
  // A failed challenge does not close the door: the link stayed in Connected, and a second
  // challenge with a known key is answered ok and authorizes.
  data(challenge(1, 81));
  EXPECT_TRUE(sent_contains(1, "\"result\" : \"ok\""));
  EXPECT_EQ(state(), ZenlithControlStateAuthorized);
  U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications();
  // The four texts are the failure answer, the ok answer, and the two subscriptions, database
  // items first and device info second. The earlier registration attempt added nothing.
  ASSERT_EQ(texts().size(), 4u);
  EXPECT_TRUE(sent_contains(2, "\"method\" : \"notifyDbItems\""));
  EXPECT_TRUE(sent_contains(3, "\"method\" : \"notifyDeviceInfo\""));
  // A challenge in Authorized is answered, nothing more.
  raised().clear();
  // Authorized is not a legal event in the Authorized state, so raising it again for a repeated
  // challenge would end as a bad event. The raised list must therefore stay empty.
  data(challenge(1, 82));
  EXPECT_TRUE(raised().empty());
}

TEST_F(Zenlith, TheDeviceInfoCallbackLogsRaisesAndHandsOn) {
  // Static because the networking callback is a plain function pointer, and a lambda with captures
  // would not convert to one. It outlives the test, so it is cleared before use.
  static std::vector<jsonDeviceId> handed;
  handed.clear();
  authorize();
  U_ZENLITH_CONTROL_PROFILE_vSetNetworkingCallbacks(nullptr, [](const jsonDeviceInfo* d) { handed.push_back(d->eDeviceId); });
  U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications();
  raised().clear();
  test_support::LogCapture log;
  // The id 1002 ties this message to the device info subscription: after authorize() the first
  // message takes 1001, here the database items, and the second 1002.
  data(device_info(1002, "downrigger3", "10:00:00:00:00:03", true));
  EXPECT_TRUE(log.contains("3,           rigger,               SN, 10:00:00:00:00:03, 7, 1"));
  EXPECT_TRUE(log.contains("device info callback"));
  ASSERT_EQ(raised().size(), 1u);
  EXPECT_EQ(raised()[0], ZenlithEventDeviceInfo);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], jsonDeviceIdDownrigger3);
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(jsonDeviceIdDownrigger3));
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(jsonDeviceIdDownrigger2));
  // Without a description only the last line.
  test_support::LogCapture log2;
  // Called directly with no description. The handed-on count must stay at 1, which shows that the
  // networking callback is not run with a null pointer.
  U_ZENLITH_CONTROL_PROFILE_nDeviceInfoCallback(nullptr, 1, jsonMsgNotify, jsonMethodNotifyDeviceInfo, jsonResultOk,
                                                nullptr, nullptr);
  EXPECT_TRUE(log2.contains("device info callback"));
  EXPECT_EQ(handed.size(), 1u);
}

// ---- Queries ----

TEST_F(Zenlith, DeviceConnectedNeedsAReadyProfileAnIdOf1To4AndTheTable) {
  // Before the start the profile is not ready for commands, so the answer is false whatever the
  // id, including -1 and 5 just outside the range.
  for (int id = -1; id <= 5; ++id) EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(static_cast<jsonDeviceId>(id)));
  client();
  const BD_ADDR_t two = {0x02, 0, 0, 0, 0, 0x10};
  jsonDeviceInfo d{};
  d.bdAddress = two;
  d.eDeviceId = jsonDeviceIdDownrigger2;
  d.bConnected = TRUE;
  // In Client mode the table is filled by hand and not by a master. The same entry is then written
  // again with the flag off, so the answer must follow the table and not a remembered connection.
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nSetDeviceInfo(&d), 0);
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(jsonDeviceIdDownrigger2));
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(jsonDeviceIdDownrigger1));
  d.bConnected = FALSE;
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nSetDeviceInfo(&d), 0);
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(jsonDeviceIdDownrigger2));
}

// The profile's state queries are ranges over the state number, listed here as lo to hi and
// checked against all 13 states. Reordering the states would break them: bPaired, for example,
// covers 6 to 12 and must leave out PairingConnecting at 5.
TEST_F(Zenlith, StateTestsFollowTheirRanges) {
  using F = BOOLEAN (*)();
  const struct {
    F f;
    int lo, hi;
  } tests[] = {
      {U_ZENLITH_CONTROL_PROFILE_bUninitialized, 0, 0},      {U_ZENLITH_CONTROL_PROFILE_bUnpaired, 1, 1},
      {U_ZENLITH_CONTROL_PROFILE_bClientMode, 2, 2},         {U_ZENLITH_CONTROL_PROFILE_bPairingScanning, 3, 3},
      {U_ZENLITH_CONTROL_PROFILE_bPairingFound, 4, 4},       {U_ZENLITH_CONTROL_PROFILE_bPairingConnecting, 5, 5},
      {U_ZENLITH_CONTROL_PROFILE_bPairing, 3, 5},            {U_ZENLITH_CONTROL_PROFILE_bPaired, 6, 12},
      {U_ZENLITH_CONTROL_PROFILE_bConnecting, 7, 7},         {U_ZENLITH_CONTROL_PROFILE_bConnected, 8, 12},
      {U_ZENLITH_CONTROL_PROFILE_bAuthorized, 9, 12},        {U_ZENLITH_CONTROL_PROFILE_bUpdatingSoftware, 10, 10},
      {U_ZENLITH_CONTROL_PROFILE_bSoftwareUpdateSuccess, 11, 11},
      {U_ZENLITH_CONTROL_PROFILE_bSoftwareUpdateFailure, 12, 12},
      {U_ZENLITH_CONTROL_PROFILE_bSoftwareUpdateComplete, 11, 12},
  };
  for (int s = 0; s <= 12; ++s) {
    U_ZENLITH_CONTROL_PROFILE_vReset();
    reach(static_cast<ZenlithControlState>(s));
    for (const auto& t : tests) EXPECT_EQ(t.f() != FALSE, s >= t.lo && s <= t.hi) << "state " << s;
    // Readiness is not one range: commands may run in Client (2), where they go to the networking
    // callback, and from Authorized (9) up, but not in Connected (8).
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_bReadyForCommand() != FALSE, s == 2 || s > 8) << "state " << s;
  }
}

// ---- Commands ----

struct ClientCall {
  jsonMethod method;
  jsonDeviceId id;
  jsonDepthPreset preset;
  BOOLEAN flag;
};
// The callbacks are plain functions without a context argument, so they record into this shared
// list. It lives as long as the program, and tests clear it before counting.
std::vector<ClientCall>& client_calls() {
  static std::vector<ClientCall> c;
  return c;
}
S32 on_client_command(jsonMethod m, jsonDeviceId id, jsonDepthPreset p, BOOLEAN f) {
  client_calls().push_back({m, id, p, f});
  return 0;
}

// Describes a command for three tests: lo and hi bound the device ids it takes, while preset and
// flag are what the networking callback must receive. call brings commands with extra arguments to
// one signature.
struct Command {
  const char* name;
  jsonMethod method;
  int lo, hi;
  S32 (*call)(jsonDeviceId);
  jsonDepthPreset preset;
  BOOLEAN flag;
};

// Commands with an on/off argument are called with TRUE, since switching off is refused when
// nothing is on. Commands without a preset or flag are expected to pass jsonDepthPresetRecall and
// FALSE. The first row is also used by its index in the Client test.
const Command kCommands[] = {
    {"setWaterZero", jsonMethodSetWaterZero, 0, 4, U_ZENLITH_CONTROL_PROFILE_nSetWaterZeroCommand,
     jsonDepthPresetRecall, FALSE},
    {"autoUp", jsonMethodAutoUp, 0, 4, U_ZENLITH_CONTROL_PROFILE_nAutoUpCommand, jsonDepthPresetRecall, FALSE},
    {"manualUp", jsonMethodManualUp, 1, 4,
     [](jsonDeviceId id) { return U_ZENLITH_CONTROL_PROFILE_nManualUpCommand(id, TRUE); }, jsonDepthPresetRecall,
     TRUE},
    {"manualDown", jsonMethodManualDown, 1, 4,
     [](jsonDeviceId id) { return U_ZENLITH_CONTROL_PROFILE_nManualDownCommand(id, TRUE); }, jsonDepthPresetRecall,
     TRUE},
    {"cycleMode", jsonMethodCycleMode, 1, 4,
     [](jsonDeviceId id) { return U_ZENLITH_CONTROL_PROFILE_nCycleModeCommand(id, TRUE); }, jsonDepthPresetRecall,
     TRUE},
    {"bottomTracking", jsonMethodBottomTracking, 1, 4,
     [](jsonDeviceId id) { return U_ZENLITH_CONTROL_PROFILE_nBottomTrackingCommand(id, TRUE); },
     jsonDepthPresetRecall, TRUE},
    {"powerOff", jsonMethodPowerOff, 0, 4, U_ZENLITH_CONTROL_PROFILE_nPowerOffCommand, jsonDepthPresetRecall, FALSE},
    {"restoreDefaults", jsonMethodRestoreDefaults, 0, 4, U_ZENLITH_CONTROL_PROFILE_nRestoreDefaultsCommand,
     jsonDepthPresetRecall, FALSE},
    {"goToDepthPreset", jsonMethodGoToDepthPreset, 1, 4,
     [](jsonDeviceId id) { return U_ZENLITH_CONTROL_PROFILE_nGoToDepthPresetCommand(id, jsonDepthPreset3); },
     jsonDepthPreset3, FALSE},
    {"identifyDownrigger", jsonMethodIdentifyDownrigger, 0, 4, U_ZENLITH_CONTROL_PROFILE_nIdentifyDownriggerCommand,
     jsonDepthPresetRecall, FALSE},
};

// pair() stops in Connected, one state short of Authorized. The two commands checked after the
// loop are listed apart because their arguments or id rules do not fit the table.
TEST_F(Zenlith, BelowAuthorizedEveryCommandIsRefusedAndNothingSent) {
  pair();
  texts().clear();
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(jsonDeviceIdDownrigger1), -1);
  }
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nForgetPairingCommand(jsonDeviceIdControlHead), -1);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nSoftwareUpdateCommand(1, 100, nullptr), -1);
  EXPECT_TRUE(texts().empty());
}

TEST_F(Zenlith, InAuthorizedCommandsGoToTheMasterForTheirIdsOnly) {
  authorize();
  for (const Command& c : kCommands) {
    // Runs one id past each end of the range. For manualUp, 1 to 4, that means ids 0 to 5: 0 and 5
    // must return -1 and send nothing, and 1 to 4 must each send one text.
    for (int id = c.lo - 1; id <= c.hi + 1; ++id) {
      SCOPED_TRACE(testing::Message() << c.name << " id " << id);
      // Both modules are reset so that neither a hold nor an open request from the previous id
      // affects this one.
      U_ZENLITH_CONTROL_PROFILE_vReset();
      U_BLUETOOTH_JSON_vReset();
      authorize();
      const S32 rc = c.call(static_cast<jsonDeviceId>(id));
      if (id < c.lo || id > c.hi) {
        EXPECT_EQ(rc, -1);
        EXPECT_TRUE(texts().empty());
        continue;
      }
      EXPECT_EQ(rc, 0);
      ASSERT_EQ(texts().size(), 1u);
      EXPECT_TRUE(sent_contains(0, std::string("\"method\" : \"") + c.name + "\""));
      EXPECT_TRUE(sent_contains(0, "\"type\" : \"command\""));
    }
  }
}

// In Client mode there is no master link, so commands go to the networking callback with the
// method, id, preset and flag, and no text is sent. Without a callback they fail with -1.
TEST_F(Zenlith, InClientCommandsGoToTheNetworkingCallback) {
  client();
  EXPECT_EQ(kCommands[0].call(jsonDeviceIdDownrigger1), -1);  // no callback yet
  U_ZENLITH_CONTROL_PROFILE_vSetNetworkingCallbacks(on_client_command, nullptr);
  client_calls().clear();
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    client_calls().clear();
    ASSERT_EQ(c.call(jsonDeviceIdDownrigger2), 0);
    ASSERT_EQ(client_calls().size(), 1u);
    EXPECT_EQ(client_calls()[0].method, c.method);
    EXPECT_EQ(client_calls()[0].id, jsonDeviceIdDownrigger2);
    EXPECT_EQ(client_calls()[0].preset, c.preset);
    EXPECT_EQ(client_calls()[0].flag, c.flag);
  }
  EXPECT_TRUE(texts().empty());
  // The software update has no client route.
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nSoftwareUpdateCommand(1, 100, nullptr), -1);
  U_ZENLITH_CONTROL_PROFILE_vSetNetworkingCallbacks(nullptr, nullptr);
}

// The message carries an address and not an id, so the slot must have a description to take it
// from. Ids without one are refused before anything is sent.
TEST_F(Zenlith, ForgetPairingSendsTheSlotsAddressAndRefusesAnUnusedSlot) {
  authorize();
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nForgetPairingCommand(jsonDeviceIdPhone), -1);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nForgetPairingCommand(static_cast<jsonDeviceId>(9)), -1);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nForgetPairingCommand(static_cast<jsonDeviceId>(-1)), -1);
  EXPECT_TRUE(texts().empty());
  // Addresses are stored lowest byte first and printed highest first, so 0x08 in front and 0x20 at
  // the end become 20:00:00:00:00:08.
  const BD_ADDR_t phone = {0x08, 0, 0, 0, 0, 0x20};
  ASSERT_EQ(U_BLUETOOTH_JSON_nSetDeviceInfo(&phone, jsonDeviceIdAndroid, "p", "s", 1, TRUE, jsonDeviceIdUnknown,
                                            jsonDeviceIdControlHead),
            0);
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nForgetPairingCommand(jsonDeviceIdAndroid), 0);
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_TRUE(sent_contains(0, "\"address\" : \"20:00:00:00:00:08\""));
}

// A held button is kept alive by repetition: the press sends one command and each timer tick sends
// it again, so three ticks make four texts. The hold ends here without a release, because the
// master reports a mode other than manual up. From then on a tick sends nothing.
TEST_F(Zenlith, AHeldManualUpRepeatsOnEveryTickUntilAnotherModeArrives) {
  authorize();
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nManualUpCommand(jsonDeviceIdDownrigger2, FALSE), -1);  // not held
  EXPECT_TRUE(texts().empty());
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nManualUpCommand(jsonDeviceIdDownrigger2, TRUE), 0);
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bManualUpHeld(jsonDeviceIdDownrigger2));
  // For jsonDeviceIdDownriggerAll the query means that some downrigger is held, so one held unit
  // is enough.
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bManualUpHeld(jsonDeviceIdDownriggerAll));
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bManualUpHeld(jsonDeviceIdDownrigger1));
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bManualUpHeld(jsonDeviceIdVelmaro));
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bManualDownHeld(jsonDeviceIdDownriggerAll));
  for (int tick = 1; tick <= 3; ++tick) {
    U_ZENLITH_CONTROL_PROFILE_vHandleTimer();
    ASSERT_EQ(texts().size(), static_cast<size_t>(1 + tick));
    EXPECT_TRUE(sent_contains(texts().size() - 1, "\"method\" : \"manualUp\""));
    EXPECT_TRUE(sent_contains(texts().size() - 1, "\"deviceId\" : \"downrigger2\""));
  }
  // The master reports a mode other than ManualUp: the hold ends.
  U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications();  // notifyDbItems is id 1005
  const size_t before = texts().size();
  test_support::LogCapture log;
  // The press and three ticks used ids 1001 to 1004, which is why the subscription answered here
  // is 1005. Changing the number of ticks shifts this id.
  data(zenlith_test::db_items(1005, zenlith_test::item("downrigger2", "RDRM", 2)));
  EXPECT_TRUE(log.contains("Downrigger #2: mode = 2"));
  EXPECT_TRUE(log.contains("Manual Up Stopped"));
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bManualUpHeld(jsonDeviceIdDownrigger2));
  U_ZENLITH_CONTROL_PROFILE_vHandleTimer();
  EXPECT_EQ(texts().size(), before);
}

// A release is accepted only for a held unit and clears the hold. vStopManualUpDown then sends one
// message with enable false per remaining hold, up before down: two texts for units 3 and 4, and
// none for unit 1, which was already released.
TEST_F(Zenlith, AReleaseOfAHeldDownClearsItAndStopStopsEveryHold) {
  authorize();
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nManualDownCommand(jsonDeviceIdDownrigger1, TRUE), 0);
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nManualDownCommand(jsonDeviceIdDownrigger1, FALSE), 0);
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bManualDownHeld(jsonDeviceIdDownrigger1));
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nManualUpCommand(jsonDeviceIdDownrigger3, TRUE), 0);
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nManualDownCommand(jsonDeviceIdDownrigger4, TRUE), 0);
  texts().clear();
  U_ZENLITH_CONTROL_PROFILE_vStopManualUpDown();
  ASSERT_EQ(texts().size(), 2u);
  EXPECT_TRUE(sent_contains(0, "\"method\" : \"manualUp\""));
  EXPECT_TRUE(sent_contains(0, "\"enable\" : false"));
  EXPECT_TRUE(sent_contains(1, "\"method\" : \"manualDown\""));
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bManualUpHeld(jsonDeviceIdDownriggerAll));
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bManualDownHeld(jsonDeviceIdDownriggerAll));
}

// The reported mode decides which switch is allowed. In mode 8 cycling is on, so switching it on
// again and switching bottom tracking off are both refused, while the opposite requests are sent.
TEST_F(Zenlith, CycleAndBottomTrackingFollowTheReceivedMode) {
  authorize();
  U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications();  // notifyDbItems is 1001
  data(zenlith_test::db_items(1001, zenlith_test::item("downrigger1", "RDRM", 8)));
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bCycleMode(jsonDeviceIdDownrigger1));
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bActive(jsonDeviceIdDownrigger1));
  texts().clear();
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nCycleModeCommand(jsonDeviceIdDownrigger1, TRUE), -1);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nBottomTrackingCommand(jsonDeviceIdDownrigger1, FALSE), -1);
  EXPECT_TRUE(texts().empty());
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nCycleModeCommand(jsonDeviceIdDownrigger1, FALSE), 0);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nBottomTrackingCommand(jsonDeviceIdDownrigger1, TRUE), 0);
  EXPECT_EQ(texts().size(), 2u);
  // The mode tests at their bounds.
  const struct {
    U32 mode;
    bool up, down, active, cycle, bottom;
  } modes[] = {
      {3, false, false, false, false, false}, {4, true, false, true, false, false},
      {5, false, true, true, false, false},   {6, false, false, true, false, false},
      {7, false, false, true, true, false},    {9, false, false, true, true, false},
      {10, false, false, true, false, true},  {12, false, false, true, false, true},
      {13, false, false, true, false, false}, {14, false, false, true, false, false},
      {15, false, false, false, false, false},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    U_ZENLITH_CONTROL_PROFILE_vSetOpMode(jsonDeviceIdDownrigger3, m.mode);
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_bManualUp(jsonDeviceIdDownrigger3) != 0, m.up);
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_bManualDown(jsonDeviceIdDownrigger3) != 0, m.down);
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_bActive(jsonDeviceIdDownrigger3) != 0, m.active);
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_bCycleMode(jsonDeviceIdDownrigger3) != 0, m.cycle);
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_bBottomTracking(jsonDeviceIdDownrigger3) != 0, m.bottom);
  }
  // Unlike the held queries, bActive does not combine the units: the id for all of them gives
  // false even though unit 1 was last reported in mode 8.
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bActive(jsonDeviceIdDownriggerAll));
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bActive(jsonDeviceIdVelmaro));
}

// The two answers are matched to their requests by id and arrive in one chunk. The manual up
// answer raises ManualUpDown; the auto up answer raises nothing, so the list holds a single event.
TEST_F(Zenlith, ACommandsAnswerRaisesItsEvent) {
  authorize();
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nManualUpCommand(jsonDeviceIdDownrigger1, TRUE), 0);  // id 1001
  ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nAutoUpCommand(jsonDeviceIdDownrigger1), 0);          // id 1002
  raised().clear();
  data(answer(1001, "manualUp", "ok") + answer(1002, "autoUp", "ok"));
  const std::vector<ZenlithEvent> want = {ZenlithEventManualUpDown};
  EXPECT_EQ(raised(), want);
}

// Reuses ClientCall to record the update callback: id holds the size, preset the byte count and
// flag the result code. Those fields are plain numbers here, not a device or a preset.
BOOLEAN on_update_buffer(U8*, S32 size, S32 n, jsonResultCode r) {
  client_calls().push_back({jsonMethodSoftwareUpdate, static_cast<jsonDeviceId>(size), static_cast<jsonDepthPreset>(n),
                            static_cast<BOOLEAN>(r)});
  return TRUE;
}

// Both answers carry id 1001, so the request has to stay open after the first: ok asks for more
// bytes and keeps the state, while complete or failure ends the update. The callback runs for the
// closing answer too, which makes two calls per round.
TEST_F(Zenlith, ASoftwareUpdateEndsInSuccessOrFailure) {
  for (const char* end : {"complete", "failure"}) {
    SCOPED_TRACE(end);
    U_ZENLITH_CONTROL_PROFILE_vReset();
    U_BLUETOOTH_JSON_vReset();
    client_calls().clear();
    authorize();
    ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nSoftwareUpdateCommand(4, 2048, on_update_buffer), 0);  // id 1001
    // The command only raises the SoftwareUpdate event; the state changes once that event is
    // handed back.
    drain();
    EXPECT_EQ(state(), ZenlithControlStateSoftwareUpdate);
    data("{\"apiver\":3,\"id\":1001,\"type\":\"response\",\"method\":\"softwareUpdate\",\"result\":\"ok\","
         "\"params\":{\"numBytes\":512}}");
    EXPECT_EQ(state(), ZenlithControlStateSoftwareUpdate);
    data(std::string("{\"apiver\":3,\"id\":1001,\"type\":\"response\",\"method\":\"softwareUpdate\",\"result\":\"") +
         end + "\",\"params\":{\"numBytes\":0}}");
    EXPECT_EQ(state(), std::string(end) == "complete" ? ZenlithControlStateSoftwareUpdateSuccess
                                                      : ZenlithControlStateSoftwareUpdateFailure);
    ASSERT_EQ(client_calls().size(), 2u);
    EXPECT_EQ(client_calls()[0].id, 512);       // the buffer's size
    EXPECT_EQ(client_calls()[0].preset, 512);   // the bytes asked for
  }
}

// A known master is not enough: the version stays 0 until the table shows it as connected. The
// device info message, whose address is the master's, sets that flag and brings version 7.
TEST_F(Zenlith, TheControllerVersionIsThatOfAConnectedMaster) {
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_u32GetControllerVersion(), 0u);
  authorize();
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_u32GetControllerVersion(), 0u);  // the pairing path leaves it unconnected
  U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications();
  data(device_info(1002, "downrigger1", "06:05:04:03:02:01", true));
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_u32GetControllerVersion(), 7u);
  jsonDeviceInfoArray a{};
  // The master and the head unit.
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nGetDeviceInfoArray(&a), 2);
  EXPECT_EQ(a.nSize, 2);
}

// The callback returns 0 even with nothing to compose, so a caller cannot tell this from a sent
// message; the log line is the one trace.
TEST_F(Zenlith, AMessageThatCannotBeComposedIsLoggedAndCountsAsSent) {
  jsonMessage m;
  U_BLUETOOTH_JSON_vInitJsonMessage(&m);
  test_support::LogCapture log;
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_nTxMessageCallback(nullptr, nullptr), 0);
  EXPECT_TRUE(log.contains("Failed to compose JSON message."));
}

}  // namespace

// ---- The sonar view's queries from another thread ----

namespace {

// The view thread keeps asking for labels, connections and mapped items while this thread takes
// the profile through pairing, authorization, link loss and forgetting. How often the view meets a
// connected unit depends on scheduling, so that count has no expected value.
TEST_F(Zenlith, TheViewsQueriesRunBesideTheOwner) {
  start();
  std::atomic<bool> stop{false};
  std::atomic<int> connected_seen{0};
  std::thread view([&] {
    while (!stop.load()) {
      // Labels are character codes, '1' to '4', and not the numbers 1 to 4. The id that comes back
      // is passed on unchecked, so both queries must cope with a label that no unit carries at
      // that moment.
      for (S32 label = '1'; label <= '4'; ++label) {
        const jsonDeviceId id = U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel(label);
        if (U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(id)) connected_seen.fetch_add(1);
        (void)U_ZENLITH_CONTROL_PROFILE_fcidGetMappedControlHeadDbItem(FOURCC("RDLC"), id);
      }
    }
  });
  // Every round ends in Unpaired, which the next vScan needs. The module is not reset in between,
  // so message ids go on counting.
  for (int round = 0; round < 20; ++round) {
    U_ZENLITH_CONTROL_PROFILE_vScan();
    drain();
    found(kMaster);
    U_ZENLITH_CONTROL_PROFILE_vConnect();
    drain();
    event(ZenlithEventConnected);
    data(challenge(1));
    U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications();
    // Each round's registration uses two ids, database items first and device info second: 1001
    // and 1002 in round 0, 1003 and 1004 in round 1. Another message sent within a round would put
    // this sum out of step.
    const U32 base = 1001 + static_cast<U32>(round) * 2;
    // Gives downrigger2 the label '1', so the lookup below must follow the received label and not
    // the unit's number.
    data(zenlith_test::db_items(base, zenlith_test::item("downrigger2", "SBL2", '1')));
    data(device_info(base + 1, "downrigger2", "10:00:00:00:00:02", true));
    ASSERT_TRUE(U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel('1')));
    U_ZENLITH_CONTROL_PROFILE_vHandleTimer();
    event(ZenlithEventDisconnected);
    EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bDeviceConnected(jsonDeviceIdDownrigger2));
    U_ZENLITH_CONTROL_PROFILE_vForgetMaster();
    drain();
  }
  // The flag has to be set before join(), because the view thread leaves its loop only when it
  // sees it.
  stop.store(true);
  view.join();
  EXPECT_EQ(state(), ZenlithControlStateUnpaired);
}

}  // namespace
