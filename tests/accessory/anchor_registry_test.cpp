// The anchor protocol's pending requests, handlers and senders, with the
// tests playing the owner of the link.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "accessory/u_authentication.h"
#include "anchor_env.h"
#include "oracle.h"

namespace {

using namespace anchor_test;

// What the callbacks were called with.
struct Call {
  U32 id;
  braskMsgType type;
  braskMethod method;
  braskResultCode result;
  // Arguments that differ between callback kinds, widened to long long so that one vector
  // comparison checks enums, depths, text lengths and 64-bit data alike. A plain result callback
  // leaves it empty.
  std::vector<long long> values;
  // The caller's pointer as it came back; the tests compare only its identity and never read
  // through it.
  void* param;
};

// The callbacks are free functions that cannot see the fixture, so they and the tests share this
// one list. An append may move the elements, so keep no reference to an entry across a call that
// can run a callback.
std::vector<Call>& calls() {
  static std::vector<Call> list;
  return list;
}

// The callbacks return different numbers, 5 to 14, and receive() hands the number back. An
// expected 7 therefore proves both that on_state ran and that its return value was passed through.
int on_result(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, void* p) {
  calls().push_back({id, t, m, r, {}, p});
  return 5;
}
int on_mode(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, braskModeType v, void* p) {
  calls().push_back({id, t, m, r, {v}, p});
  return 6;
}
int on_state(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, braskStateType a,
             braskStateType b, void* p) {
  calls().push_back({id, t, m, r, {a, b}, p});
  return 7;
}
int on_depth(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, S32 a, S32 b, void* p) {
  calls().push_back({id, t, m, r, {a, b}, p});
  return 8;
}
int on_speed(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, braskSpeedType v, void* p) {
  calls().push_back({id, t, m, r, {v}, p});
  return 9;
}
// Takes strlen of name and serial unchecked, so both must point to a terminated text even when
// there is no device to describe, as on a time-out. Only the MAC may be null, recorded as -1.
int on_info(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, BD_ADDR_t* mac,
            braskPeerType peer, char* name, char* serial, S32 version, S32 battery, BOOLEAN connected,
            braskDesignationType designation, void* p) {
  // Order of the values: one MAC byte, peer type, name length, serial length, version, battery,
  // connected, designation. BD_ADDR5 holds the byte written first in the text, so
  // "A1:B2:C3:D4:E5:F6" is recorded as 0xA1.
  calls().push_back({id, t, m, r,
                     {mac != nullptr ? mac->BD_ADDR5 : -1, peer, static_cast<long long>(std::strlen(name)),
                      static_cast<long long>(std::strlen(serial)), version, battery, connected, designation},
                     p});
  return 10;
}
// Records whether a MAC pointer came, the first data byte and the length. A non-null data pointer
// must have at least one readable byte, because data[0] is read without looking at n.
int on_log(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, BD_ADDR_t* mac, U8* data, S32 n,
           void* p) {
  calls().push_back({id, t, m, r, {mac != nullptr ? 1 : 0, data != nullptr ? data[0] : -1, n}, p});
  return 11;
}
int on_update(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, S32 n, void* p) {
  calls().push_back({id, t, m, r, {n}, p});
  return 14;
}
int on_fcid(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, FOURCHARID f, U32 v, void* p) {
  calls().push_back({id, t, m, r, {f, v}, p});
  return 12;
}
int on_auth(braskAddress*, U32 id, braskMsgType t, braskMethod m, braskResultCode r, U64 data, void* p) {
  calls().push_back({id, t, m, r, {static_cast<long long>(data)}, p});
  return 13;
}

// Adds an empty call list and one fixed anchor address to the shared environment. Tests that need
// outgoing messages accepted call own_link() or install owner_transmit themselves; without either,
// a sender returns -1.
class AnchorRegistry : public AnchorFixture {
 protected:
  // The base is set up before the list is cleared, and TearDown goes in the opposite order, so a
  // call made while the environment is being set up is not counted by the test.
  void SetUp() override {
    AnchorFixture::SetUp();
    calls().clear();
  }
  void TearDown() override {
    calls().clear();
    AnchorFixture::TearDown();
  }
  // Time-outs are counted in calls of the timer routine and not in clock time, so 60 iterations
  // run out a fresh request at once, without waiting.
  void tick(int n) {
    for (int i = 0; i < n; ++i) U_BLUETOOTH_ANCHOR_vTimerTick();
  }
  // The peer of nearly all requests and answers here. Entries are matched by address too, so tests
  // that want a miss use another one, such as 0xA2 or 0xB0.
  braskAddress anchor_ = address(0xA1);
};

// Joins the text without escaping anything. The rest must be empty or start with its own comma:
// type braskMsgNak, id 1001, method setAnchorSpeed and an empty rest give
// {"apiver":2,"id":1001,"type":"braskMsgNak","method":"setAnchorSpeed"}.
std::string answer(const char* type, U32 id, const char* method, const std::string& rest) {
  return "{\"apiver\":2,\"id\":" + std::to_string(id) + ",\"type\":\"" + type + "\",\"method\":\"" + method + "\"" +
         rest + "}";
}
// The output is inserted as raw JSON, so the caller passes a whole object with its braces.
std::string response(U32 id, const char* method, const char* result, const std::string& output) {
  return answer("braskMsgRsp", id, method, std::string(",\"result\":\"") + result + "\",\"output\":" + output);
}

// The registry stores callbacks as untyped pointers, which removes the compiler's check of the
// signature. The callback type passed next to it has to match the function whenever the entry can
// really be called.
void* cb(auto f) { return reinterpret_cast<void*>(f); }

// Ids 100 to 163 take all 64 slots. Id 999 equals none of them and needs a free slot, so it gets
// -1, while a repeat of id 110 reuses its own slot and succeeds although the registry is full.
TEST_F(AnchorRegistry, SixtyFifthRequestIsRefusedAnEqualOneRefreshes) {
  for (U32 i = 0; i < 64; ++i) {
    ASSERT_EQ(U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, 100 + i, braskMethodGetBraskMode, braskCallbackTypeMode,
                                              cb(on_mode), nullptr, 0, TRUE),
              0);
  }
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, 999, braskMethodGetBraskMode, braskCallbackTypeMode, cb(on_mode),
                                            nullptr, 0, TRUE),
            -1);
  // Brings all entries down from 60 to 30 ticks, so that a refreshed entry at 60 can be told from
  // an untouched one at 30.
  tick(30);
  int param = 0;
  // Address, id and type equal the stored entry while the item code differs from its 0, so the
  // item code does not keep the two apart. Function, parameter, time-out, item and one-time flag
  // are all replaced. on_result lacks the mode argument, but no tick or message comes before the
  // entries are cleared, so it is never run.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, 110, braskMethodGetBraskMode, braskCallbackTypeMode,
                                            cb(on_result), &param, FOURCC("ABCD"), FALSE),
            0);
  // Slots are filled from index 0 upwards, which puts id 100 + 10 at index 10 and leaves its
  // neighbour, id 111, at index 11.
  const braskCallbackEntry* e = U_BLUETOOTH_ANCHOR_pEntryForTests(10);
  EXPECT_EQ(e->pfCallback, cb(on_result));
  EXPECT_EQ(e->pParam, &param);
  EXPECT_EQ(e->u32TimeoutTicks, 60u);
  EXPECT_EQ(e->fcid, FOURCC("ABCD"));
  EXPECT_EQ(e->bOneTimeCallback, FALSE);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_pEntryForTests(11)->u32TimeoutTicks, 30u);
  EXPECT_EQ(count_entries(), 64);
  // A request to no address is not stored.
  braskAddress none{};
  // Emptied first, so that the refusal below can only come from the address and not from a full
  // registry.
  U_BLUETOOTH_ANCHOR_nClearAllCallbacks(&anchor_);
  EXPECT_EQ(count_entries(), 0);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nAddCallback(&none, 1, braskMethodGetBraskMode, braskCallbackTypeMode, cb(on_mode),
                                            nullptr, 0, TRUE),
            -1);
}

TEST_F(AnchorRegistry, TimeOutCallsBackWithStatedValues) {
  ASSERT_EQ(U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, 5, braskMethodGetBraskMode, braskCallbackTypeMode, cb(on_mode),
                                            nullptr, 0, TRUE),
            0);
  // Stored as not one-time, yet the time-out frees it like the others: the entry count is 0
  // afterwards.
  ASSERT_EQ(U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, 6, braskMethodGetDeviceInfo, braskCallbackTypeDeviceInfo,
                                            cb(on_info), nullptr, 0, FALSE),
            0);
  ASSERT_EQ(U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, 7, braskMethodGetDatabaseItem, braskCallbackTypeFcid,
                                            cb(on_fcid), nullptr, FOURCC("SATL"), TRUE),
            0);
  ASSERT_EQ(U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, 8, braskMethodGetBraskDepth, braskCallbackTypeDepth, cb(on_depth),
                                            nullptr, 0, TRUE),
            0);
  // A fresh entry starts at 60, so 59 ticks leave 1 and call nobody; the 60th tick takes it to 0
  // and calls back.
  tick(59);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_pEntryForTests(0)->u32TimeoutTicks, 1u);
  tick(1);
  ASSERT_EQ(calls().size(), 4u);
  EXPECT_EQ(calls()[0].result, braskResultTimeout);
  EXPECT_EQ(calls()[0].type, braskMsgRsp);
  EXPECT_EQ(calls()[0].method, braskMethodGetBraskMode);
  // Kinds differ in their filler: mode, peer type and designation are reported as -1, depths and
  // texts as 0 or empty. A callback has to look at the result before it uses the values.
  EXPECT_EQ(calls()[0].values, (std::vector<long long>{-1}));
  EXPECT_EQ(calls()[1].values, (std::vector<long long>{-1, -1, 0, 0, 0, 0, FALSE, -1}));  // no MAC
  // The item code comes from the stored request, so the callback can tell which item went
  // unanswered; the value is 0.
  EXPECT_EQ(calls()[2].values, (std::vector<long long>{FOURCC("SATL"), 0}));
  EXPECT_EQ(calls()[3].values, (std::vector<long long>{0, 0}));
  EXPECT_EQ(count_entries(), 0);
  // The entries were freed as they ran out, so more ticks cannot report the same request twice.
  tick(100);
  EXPECT_EQ(calls().size(), 4u);
}

TEST_F(AnchorRegistry, TimeOutZeroNeverFires) {
  // A subscription also starts with the 60-tick limit. Only its first answer takes the limit away,
  // so a subscription that is never answered still ends in a time-out.
  ASSERT_EQ(U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, 5, braskMethodNotifyBraskMode, braskCallbackTypeMode, cb(on_mode),
                                            nullptr, 0, FALSE),
            0);
  // The first answer of a subscription leaves it with no time-out.
  EXPECT_EQ(receive(response(5, "notifyBraskMode", "braskResultSuccess", "{\"mode\":\"braskModeCheck\"}"), anchor_), 6);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_pEntryForTests(0)->u32TimeoutTicks, 0u);
  // Far more than 60 ticks: a counter of 0 means no limit and must not be read as run out, or be
  // decremented below 0.
  tick(500);
  EXPECT_EQ(calls().size(), 1u);
  EXPECT_EQ(count_entries(), 1);
  // Later notifications with the same id arrive with Success.
  EXPECT_EQ(receive(answer("braskMsgNotify", 5, "notifyBraskMode", ",\"notify\":{\"mode\":\"braskModeStandard\"}"),
                    anchor_),
            6);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[1].result, braskResultSuccess);
  EXPECT_EQ(calls()[1].values, (std::vector<long long>{braskModeStandard}));
}

// Mended: an entry without a callback is freed when its time-out runs out,
// so unanswered requests cannot fill the registry for good.
TEST_F(AnchorRegistry, EntryWithoutCallbackIsFreedAtItsTimeOut) {
  // Requests may be stored without a callback. They take slots like any other, and here they fill
  // the registry completely.
  for (U32 i = 0; i < 64; ++i) {
    ASSERT_EQ(U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, 100 + i, braskMethodEraseLogs, braskCallbackTypeResult, nullptr,
                                              nullptr, 0, TRUE),
              0);
  }
  // Nobody can be called, so the freed slots are the only visible effect of the time-out.
  tick(60);
  EXPECT_EQ(count_entries(), 0);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, 1, braskMethodEraseLogs, braskCallbackTypeResult, cb(on_result),
                                            nullptr, 0, TRUE),
            0);
}

// Mended: a message from the all-zero address matches no free slot, whose
// old callback and parameter would otherwise be called.
TEST_F(AnchorRegistry, FreeSlotsNeverMatch) {
  own_link();
  int param = 0;
  U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, 0, braskMethodGetBraskMode, braskCallbackTypeMode, cb(on_mode), &param, 0,
                                  TRUE);
  U_BLUETOOTH_ANCHOR_nClearAllCallbacks(&anchor_);  // the slot keeps its callback, id 0, kind Mode
  braskAddress zero{};
  // Address, id and type all equal what the free slot still holds, so the -1 depends on free slots
  // being left out of the search. Removal and lookup below need the same rule.
  EXPECT_EQ(receive(response(0, "getBraskMode", "braskResultSuccess", "{\"mode\":\"braskModeCheck\"}"), zero), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nRemoveCallback(&zero, 0, braskCallbackTypeMode, 0), -1);
  void* pf = nullptr;
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nLookupCallback(&zero, 0, braskCallbackTypeMode, &pf, nullptr, nullptr), -1);
  EXPECT_TRUE(calls().empty());
}

// The two mismatches, a wrong id and a wrong address, come before the right answer. This shows
// that they do not use up the request, which is then answered once and freed.
TEST_F(AnchorRegistry, ResponsesReachTheirRequestOnce) {
  own_link();
  int param = 3;
  // Sender ids start at 1001 for each test, which is why the answers can be written with fixed
  // ids.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nGetBraskState(&anchor_, on_state, &param), 0);
  const std::string text = response(1001, "getBraskState", "braskResultSuccess",
                                    "{\"leftState\":\"braskStateDeployed\",\"rightState\":\"braskStateHome\"}");
  EXPECT_EQ(receive(response(1002, "getBraskState", "braskResultSuccess",
                             "{\"leftState\":\"braskStateDeployed\",\"rightState\":\"braskStateHome\"}"),
                    anchor_),
            -1);
  EXPECT_EQ(receive(text, address(0xA2)), -1);  // another anchor
  EXPECT_EQ(receive(text, anchor_), 7);
  // The same text again finds nothing, so a duplicate answer does not reach the callback twice.
  EXPECT_EQ(receive(text, anchor_), -1);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].values, (std::vector<long long>{braskStateDeployed, braskStateHome}));
  EXPECT_EQ(calls()[0].param, &param);
  EXPECT_EQ(calls()[0].id, 1001u);
}

// One request gets an answer per device. Success keeps the entry and sets its time-out back to 60,
// and NoMoreDevices is delivered as well but ends the series, so the next Success with that id
// gets -1.
TEST_F(AnchorRegistry, DeviceInfoSeriesEndsWithNoMoreDevices) {
  own_link();
  U_BLUETOOTH_ANCHOR_nGetDeviceInfo(&anchor_, on_info, nullptr);
  const std::string out =
      "{\"designation\":\"braskDesignationLeft\",\"macAddress\":\"A1:B2:C3:D4:E5:F6\",\"peerType\":"
      "\"braskPeerTypeBrask\",\"deviceName\":\"Left\",\"version\":2100,\"connected\":true,\"battery\":80,"
      "\"serialNumber\":\"S1\"}";
  EXPECT_EQ(receive(response(1001, "getDeviceInfo", "braskResultSuccess", out), anchor_), 10);
  // Leaves a single tick, so the 60 read after the next answer can only come from re-arming.
  tick(59);
  EXPECT_EQ(receive(response(1001, "getDeviceInfo", "braskResultSuccess", out), anchor_), 10);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_pEntryForTests(0)->u32TimeoutTicks, 60u);
  EXPECT_EQ(receive(response(1001, "getDeviceInfo", "braskResultNoMoreDevices", out), anchor_), 10);
  EXPECT_EQ(receive(response(1001, "getDeviceInfo", "braskResultSuccess", out), anchor_), -1);
  ASSERT_EQ(calls().size(), 3u);
  EXPECT_EQ(calls()[2].result, braskResultNoMoreDevices);
  // Traced from the text: first MAC byte A1, name "Left" of 4 characters, serial "S1" of 2,
  // version 2100, battery 80, connected, and the left designation, whose value is 0.
  EXPECT_EQ(calls()[2].values, (std::vector<long long>{0xA1, braskPeerTypeBrask, 4, 2, 2100, 80, TRUE, 0}));
}

TEST_F(AnchorRegistry, ReadLogRearmsUntilAnotherResult) {
  own_link();
  U_BLUETOOTH_ANCHOR_nReadLog(&anchor_, 4, on_log, nullptr);
  // The transfer data is Base64: "QUJD" decodes to the three bytes "ABC", which the callback
  // records as first byte 'A' and length 3.
  const std::string piece = "{\"macAddress\":null,\"transferData\":[\"QUJD\"]}";
  // Takes the counter from 60 to 10, so that the 60 after the first piece proves that each Success
  // starts the wait anew.
  tick(50);
  EXPECT_EQ(receive(response(1001, "readLog", "braskResultSuccess", piece), anchor_), 11);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_pEntryForTests(0)->u32TimeoutTicks, 60u);
  EXPECT_EQ(receive(response(1001, "readLog", "braskResultSuccess", piece), anchor_), 11);
  // A result other than Success is still handed to the callback, but it frees the entry, and the
  // piece after it matches nothing.
  EXPECT_EQ(receive(response(1001, "readLog", "braskResultTransferComplete", piece), anchor_), 11);
  EXPECT_EQ(receive(response(1001, "readLog", "braskResultSuccess", piece), anchor_), -1);
  ASSERT_EQ(calls().size(), 3u);
  // The leading 1 says that the callback got a MAC pointer although the JSON has null there, so a
  // log callback cannot detect a missing address by a null pointer.
  EXPECT_EQ(calls()[0].values, (std::vector<long long>{1, 'A', 3}));
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nOutstandingTransferPackets(), 0);
}

// Progress reports carry Success and a byte count, here 512 of 1000, and leave the request
// pending. UpdateComplete is passed on with its count and then frees it.
TEST_F(AnchorRegistry, SoftwareUpdateSeries) {
  own_link();
  U_BLUETOOTH_ANCHOR_nStartSwUpdate(&anchor_, on_update, 1000, nullptr);
  EXPECT_EQ(count_entries(), 1);
  receive(response(1001, "startSwUpdate", "braskResultSuccess", "{\"numBytes\":512}"), anchor_);
  EXPECT_EQ(count_entries(), 1);
  receive(response(1001, "startSwUpdate", "braskResultUpdateComplete", "{\"numBytes\":1000}"), anchor_);
  EXPECT_EQ(count_entries(), 0);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].values, (std::vector<long long>{512}));
  EXPECT_EQ(calls()[1].result, braskResultUpdateComplete);
}

// What a Nak does depends on the request. For a set command with a plain result callback it is
// ignored and the request runs into its time-out; for a state query it is delivered at once as
// InvalidHeader and the entry is freed.
TEST_F(AnchorRegistry, NakRule) {
  own_link();
  U_BLUETOOTH_ANCHOR_nSetAnchorSpeed(&anchor_, braskSpeedHigh, on_result, nullptr);
  EXPECT_EQ(receive(answer("braskMsgNak", 1001, "setAnchorSpeed", ""), anchor_), 0);
  EXPECT_TRUE(calls().empty());
  // The Nak neither ended nor restarted the wait: nothing happens for 59 ticks, and the 60th
  // reports the time-out.
  tick(59);
  EXPECT_TRUE(calls().empty());
  tick(1);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].result, braskResultTimeout);

  U_BLUETOOTH_ANCHOR_nGetBraskState(&anchor_, on_state, nullptr);
  // A Nak carries no output, so the callback still runs, but with zeroed states. The result has to
  // be checked, because 0 alone does not show that the states are missing.
  EXPECT_EQ(receive(answer("braskMsgNak", 1002, "getBraskState", ""), anchor_), 7);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[1].result, braskResultInvalidHeader);
  EXPECT_EQ(calls()[1].type, braskMsgNak);
  EXPECT_EQ(calls()[1].values, (std::vector<long long>{0, 0}));  // a cleared message
  EXPECT_EQ(count_entries(), 0);
  // A Nak that matches nothing returns 0.
  EXPECT_EQ(receive(answer("braskMsgNak", 1002, "getBraskState", ""), anchor_), 0);
  // A software update's Nak calls nobody but keeps the request.
  U_BLUETOOTH_ANCHOR_nStartSwUpdate(&anchor_, nullptr, 5, nullptr);
  EXPECT_EQ(receive(answer("braskMsgNak", 1003, "startSwUpdate", ""), anchor_), 0);
  EXPECT_EQ(count_entries(), 1);
}

// The answer holds only a value and not the item it belongs to. The callback gets the code kept
// with the request, so an entry stored with the wrong code would label the value wrongly.
TEST_F(AnchorRegistry, DatabaseItemResponseCarriesTheRegisteredItem) {
  own_link();
  U_BLUETOOTH_ANCHOR_nGetDatabaseItem(&anchor_, FOURCC("SATL"), on_fcid, nullptr);
  EXPECT_EQ(receive(response(1001, "getDatabaseItem", "braskResultSuccess", "{\"value\":-2}"), anchor_), 12);
  ASSERT_EQ(calls().size(), 1u);
  // Values travel as signed numbers and are handed over as unsigned 32-bit: -2 becomes 2^32 - 2 =
  // 0xFFFFFFFE.
  EXPECT_EQ(calls()[0].values, (std::vector<long long>{FOURCC("SATL"), 0xFFFFFFFEu}));
}

// Here the peer asks and this side answers through the transmit callback. Before any description
// is set, the answer still goes out, with a default peer type, an empty name and an all-zero MAC.
TEST_F(AnchorRegistry, DeviceInfoCommandBeforeAnyDescription) {
  own_link();
  EXPECT_EQ(receive(answer("braskMsgCmd", 77, "getDeviceInfo", ",\"input\":null"), anchor_), 0);
  ASSERT_EQ(sent().size(), 1u);
  const braskMessage& m = sent()[0].msg;
  EXPECT_EQ(m.eBraskResult, braskResultNoMoreDevices);
  EXPECT_EQ(m.sBraskParams.eBraskParamMask, 3916032u);
  // The answer repeats the id of the command, 77, since the asking side matches answers by id; it
  // does not take a number from the sender's own counter.
  EXPECT_EQ(m.u32MsgId, 77u);
  EXPECT_TRUE(braskAddressEqual(m.sBraskAddress, anchor_));
  // Parsing the sent text checks what the peer would read, and not just the structure it was
  // written from.
  braskMessage back;
  ASSERT_EQ(parse(sent()[0].text, &back), 0);
  EXPECT_EQ(back.sBraskParams.ePeerType, braskPeerTypeDruve);
  EXPECT_EQ(back.sBraskParams.bConnected, TRUE);
  EXPECT_STREQ(back.sBraskParams.cDeviceName, "");
  EXPECT_EQ(back.sBraskParams.eDesignation, braskDesignationPeripheral);
  EXPECT_NE(sent()[0].text.find("\"macAddress\" : \"00:00:00:00:00:00\""), std::string::npos);

  // A description: texts cut at 32 and 16 characters.
  BD_ADDR_t mac{1, 2, 3, 4, 5, 6};
  // Both texts are longer than their limits: 40 characters are cut to 32 and 20 to 16. The cut
  // texts compare equal as C strings, so each field also has room for its terminator.
  U_BLUETOOTH_ANCHOR_nSetDeviceInfo(&mac, braskPeerTypeIhelmo, std::string(40, 'n').c_str(),
                                    std::string(20, 's').c_str(), 2500);
  EXPECT_EQ(receive(answer("braskMsgCmd", 78, "getDeviceInfo", ",\"input\":null"), anchor_), 0);
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(std::string(sent()[1].msg.sBraskParams.cDeviceName), std::string(32, 'n'));
  EXPECT_EQ(std::string(sent()[1].msg.sBraskParams.cSerialNumber), std::string(16, 's'));
  EXPECT_EQ(sent()[1].msg.sBraskParams.nVersion, 2500);
  // Without a transmit callback the handler still returns 0.
  U_BLUETOOTH_ANCHOR_nSetBraskControlMsgCallback(nullptr, nullptr);
  EXPECT_EQ(receive(answer("braskMsgCmd", 79, "getDeviceInfo", ",\"input\":null"), anchor_), 0);
}

// The peer sends a number and a key index, and the reply has to be that number raised to the
// private exponent modulo n. Python computes the same power as an independent check.
TEST_F(AnchorRegistry, AuthChallengeAnswersWithPythonsPower) {
  own_link();
  const RSA_PrivateKey& key = s_PrivateKeys[3];
  // The challenge has to lie below the modulus, as the result of a power modulo n always does; n -
  // 12345 is a large value within that range.
  const U64 c = key.n - 12345;
  EXPECT_EQ(receive(answer("braskMsgCmd", 31, "authChallenge",
                           ",\"input\":{\"encryptionKey\":3,\"data\":" + std::to_string(c) + "}"),
                    anchor_),
            0);
  ASSERT_EQ(sent().size(), 1u);
  const accessory_test::Run py = accessory_test::python_pow(c, key.d, key.n);
  ASSERT_EQ(py.status, 0);
  braskMessage back;
  ASSERT_EQ(parse(sent()[0].text, &back), 0);
  EXPECT_EQ(back.u32MsgId, 31u);
  EXPECT_EQ(back.eBraskResult, braskResultSuccess);
  EXPECT_EQ(back.sBraskParams.eBraskParamMask, braskParamMaskData);
  // Python's print ends its output with a newline, which is added here before the two texts are
  // compared.
  EXPECT_EQ(std::to_string(back.sBraskParams.u64AuthData) + "\n", py.out);
  // Without a transmit callback: -1.
  U_BLUETOOTH_ANCHOR_nSetBraskControlMsgCallback(nullptr, nullptr);
  // Differs from the device info handler, which returns 0 when nothing can be sent: a challenge
  // left unanswered is reported to the caller as -1.
  EXPECT_EQ(receive(answer("braskMsgCmd", 32, "authChallenge", ",\"input\":{\"encryptionKey\":3,\"data\":5}"), anchor_),
            -1);
}

// Mended: a key number outside 0 to 9 gives no deciphered block; nothing is
// sent and the handler returns -1.
TEST_F(AnchorRegistry, AuthChallengeWithUnknownKeySendsNothing) {
  own_link();
  // -1 and 10 are the nearest numbers on either side of the valid range, and 1000 lies far outside
  // it.
  for (int key : {-1, 10, 1000}) {
    EXPECT_EQ(receive(answer("braskMsgCmd", 31, "authChallenge",
                             ",\"input\":{\"encryptionKey\":" + std::to_string(key) + ",\"data\":5}"),
                      anchor_),
              -1);
  }
  EXPECT_TRUE(sent().empty());
}

// Only some methods are served when they arrive as commands. These two carry input of their own,
// yet they get -1, with no reply sent and no request stored.
TEST_F(AnchorRegistry, OtherCommandsAreRefused) {
  own_link();
  EXPECT_EQ(receive(answer("braskMsgCmd", 3, "setDatabaseItem", ",\"input\":{\"fcid\":\"SATL\",\"value\":1}"), anchor_),
            -1);
  EXPECT_EQ(receive(answer("braskMsgCmd", 3, "deployBrask",
                           ",\"input\":{\"target\":\"braskTargetAll\",\"held\":false}"),
                    anchor_),
            -1);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(count_entries(), 0);
}

TEST_F(AnchorRegistry, AuthenticationAndSpeedAnswersReachTheirCallbacks) {
  own_link();
  U_BLUETOOTH_ANCHOR_nSendAuthenticationCommand(&anchor_, on_auth, 3, 123456789ull, nullptr);
  // Compares the exact layout of the written JSON, with spaces around the colon and six spaces of
  // indentation, so a change to the writer's formatting breaks this line even if the content stays
  // the same.
  EXPECT_NE(sent()[0].text.find("\"encryptionKey\" : 3,\n      \"data\" : 123456789"), std::string::npos);
  // 9000000000 does not fit in 32 bits, so this fails if the data is narrowed anywhere on its way
  // to the callback.
  EXPECT_EQ(receive(response(1001, "authChallenge", "braskResultSuccess", "{\"data\":9000000000}"), anchor_), 13);
  U_BLUETOOTH_ANCHOR_nNotifyAnchorSpeed(&anchor_, TRUE, on_speed, nullptr);
  // A notification carries the id of the request that subscribed, 1002, and may come before any
  // response to it. It has no result field, and the callback is given Success.
  EXPECT_EQ(receive(answer("braskMsgNotify", 1002, "notifyAnchorSpeed", ",\"notify\":{\"speed\":\"braskSpeedHigh\"}"),
                    anchor_),
            9);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].values, (std::vector<long long>{9000000000ll}));
  EXPECT_EQ(calls()[1].values, (std::vector<long long>{braskSpeedHigh}));
  EXPECT_EQ(calls()[1].result, braskResultSuccess);
}

// ---- Senders ----
TEST_F(AnchorRegistry, IdsAndMasksOfCommands) {
  // owner_transmit returns the number its parameter points to, so the 4 expected from each sender
  // shows that the transmit result reaches the caller unchanged.
  int status = 4;
  U_BLUETOOTH_ANCHOR_nSetBraskControlMsgCallback(owner_transmit, &status);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nDeployBrask(&anchor_, braskTargetRight, TRUE, on_result, nullptr), 4);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSetLowSpeed(&anchor_, 12, on_result, nullptr), 4);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSetDeploySensitivityRight(&anchor_, 3, on_result, nullptr), 4);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSetStowSensitivity(&anchor_, 3, on_result, nullptr), 4);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSetDatabaseItem(&anchor_, FOURCC("SATL"), 4294967295u, on_result, nullptr), 4);
  ASSERT_EQ(sent().size(), 5u);
  EXPECT_EQ(sent()[0].msg.u32MsgId, 1001u);
  EXPECT_EQ(sent()[1].msg.u32MsgId, 1002u);
  // Each bit of the mask stands for one parameter the message carries: bit 7 for the target and
  // bit 34 for held. The single-value commands below set just one bit each.
  EXPECT_EQ(sent()[0].msg.sBraskParams.eBraskParamMask, (1ull << 7) | (1ull << 34));
  EXPECT_NE(sent()[0].text.find("\"target\" : \"braskTargetRight\""), std::string::npos);
  EXPECT_NE(sent()[0].text.find("\"held\" : true"), std::string::npos);
  EXPECT_EQ(sent()[1].msg.sBraskParams.eBraskParamMask, 1ull << 35);
  EXPECT_EQ(sent()[2].msg.sBraskParams.eBraskParamMask, 1ull << 39);
  EXPECT_EQ(sent()[3].msg.sBraskParams.eBraskParamMask, 1ull << 38);
  // The unsigned 4294967295 is written as a signed 32-bit number, hence -1. This is the
  // counterpart of the -2 that is received as 0xFFFFFFFE.
  EXPECT_NE(sent()[4].text.find("\"value\" : -1"), std::string::npos);
  EXPECT_NE(sent()[4].text.find("\"fcid\" : \"SATL\""), std::string::npos);
  for (const Sent& s : sent()) {
    braskMessage back;
    ASSERT_EQ(parse(s.text, &back), 0) << s.text;  // exactly the Cmd parameters
    EXPECT_EQ(back.u32ApiVer, 2u);
    EXPECT_EQ(s.msg.eBraskPeerType, braskPeerTypeBrask);
  }
  EXPECT_EQ(count_entries(), 5);
  // The fifth command went into slot 4 and keeps its item code for the later answer; requests that
  // concern no item keep 0.
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_pEntryForTests(4)->fcid, FOURCC("SATL"));
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_pEntryForTests(0)->fcid, 0u);
}

// Id and entry are taken before the transmission is tried. A -1 from the sender therefore does not
// end the matter: the callback still comes 60 ticks later with Timeout, so its parameter has to
// stay valid until then.
TEST_F(AnchorRegistry, WithoutTransmitCallbackTheIdIsUsedAndTheRequestWaits) {
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nGetBraskMode(&anchor_, on_mode, nullptr), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_u32NextMsgIdForTests(), 1002u);
  EXPECT_EQ(count_entries(), 1);
  tick(60);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].result, braskResultTimeout);
}

// Turning a notification off drops all pending mode requests to that anchor, the plain query
// included. Of 1001, 1002 and 1003 the first two go, 1003 belongs to another address and stays,
// and the disabling request 1004 is added, which makes 2.
TEST_F(AnchorRegistry, DisablingModeNotificationsReleasesSubscriptionAndPendingGet) {
  own_link();
  U_BLUETOOTH_ANCHOR_nNotifyBraskMode(&anchor_, TRUE, on_mode, nullptr);  // 1001
  U_BLUETOOTH_ANCHOR_nGetBraskMode(&anchor_, on_mode, nullptr);          // 1002
  braskAddress other = address(0xB0);
  U_BLUETOOTH_ANCHOR_nGetBraskMode(&other, on_mode, nullptr);  // 1003, another anchor
  EXPECT_EQ(count_entries(), 3);
  U_BLUETOOTH_ANCHOR_nNotifyBraskMode(&anchor_, FALSE, on_mode, nullptr);  // 1004
  EXPECT_EQ(count_entries(), 2);
  const char* mode = "{\"mode\":\"braskModeCheck\"}";
  EXPECT_EQ(receive(response(1001, "notifyBraskMode", "braskResultSuccess", mode), anchor_), -1);
  EXPECT_EQ(receive(response(1002, "getBraskMode", "braskResultSuccess", mode), anchor_), -1);
  // The disabling request has to survive the clean-up it causes, so that its own answer is
  // delivered. It is one-time: the repeat gets -1.
  EXPECT_EQ(receive(response(1004, "notifyBraskMode", "braskResultSuccess", mode), anchor_), 6);
  EXPECT_EQ(receive(response(1004, "notifyBraskMode", "braskResultSuccess", mode), anchor_), -1);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].id, 1004u);
  EXPECT_EQ(count_entries(), 1);  // the other anchor's request
}

// For database items the item code decides as well. Turning SATL off removes 1001, while 1002 for
// SABC keeps receiving its notifications.
TEST_F(AnchorRegistry, DisablingOneItemLeavesTheOthers) {
  own_link();
  U_BLUETOOTH_ANCHOR_nNotifyDatabaseItem(&anchor_, FOURCC("SATL"), TRUE, on_fcid, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyDatabaseItem(&anchor_, FOURCC("SABC"), TRUE, on_fcid, nullptr);
  U_BLUETOOTH_ANCHOR_nNotifyDatabaseItem(&anchor_, FOURCC("SATL"), FALSE, on_fcid, nullptr);
  EXPECT_EQ(count_entries(), 2);  // SABC's subscription and the disabling request
  EXPECT_EQ(receive(answer("braskMsgNotify", 1002, "notifyDatabaseItem", ",\"notify\":{\"value\":4}"), anchor_), 12);
  EXPECT_EQ(receive(answer("braskMsgNotify", 1001, "notifyDatabaseItem", ",\"notify\":{\"value\":4}"), anchor_), -1);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].values, (std::vector<long long>{FOURCC("SABC"), 4}));
  EXPECT_EQ(sent()[2].msg.sBraskParams.eBraskParamMask, braskParamMaskEnable | braskParamMaskFcid);
}

// When no slot is free, the message is sent all the same and the transmit result, 21, is returned.
// The caller gets no sign that its callback was not stored, and the answer to id 1001 then finds
// no entry.
TEST_F(AnchorRegistry, FullRegistryStillSends) {
  int status = 21;
  U_BLUETOOTH_ANCHOR_nSetBraskControlMsgCallback(owner_transmit, &status);
  // Ids 1 to 64 stay clear of 1001, the id the sender will use, so its request cannot refresh one
  // of these entries.
  for (U32 i = 0; i < 64; ++i) {
    U_BLUETOOTH_ANCHOR_nAddCallback(&anchor_, i + 1, braskMethodEraseLogs, braskCallbackTypeResult, nullptr, nullptr,
                                    0, TRUE);
  }
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nGetBraskDepth(&anchor_, on_depth, nullptr), 21);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].msg.eBraskMethod, braskMethodGetBraskDepth);
  EXPECT_EQ(receive(response(1001, "getBraskDepth", "braskResultSuccess", "{\"leftDepth\":1,\"rightDepth\":2}"),
                    anchor_),
            -1);
  EXPECT_TRUE(calls().empty());
}

// The link is set up first, so the -1 results do not come from a missing transmit callback. These
// calls send nothing and use up no id, as the counter still at 1001 shows.
TEST_F(AnchorRegistry, NotificationSendersSendNothing) {
  own_link();
  braskNotifyCallbackSet set{};
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nNotify(&anchor_, &set, nullptr), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendBraskModeNotification(&anchor_, braskModeCheck), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendBraskStateNotification(&anchor_, braskStateHome, braskStateHome), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendBraskDepthNotification(&anchor_, 1, 2), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendBraskLedsNotification(&anchor_, braskLedOff, braskIntensityOff, braskIntensityOff),
            -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendAccessoryPowerNotification(&anchor_, braskPowerOn, braskPowerOn), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendAnchorSpeedNotification(&anchor_, braskSpeedLow), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendMediumSpeedNotification(&anchor_, 1), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendLowSpeedNotification(&anchor_, 1), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendHighSpeedNotification(&anchor_, 1), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendDeploySensitivityNotification(&anchor_, 1), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendDeploySensitivityRightNotification(&anchor_, 1), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendStowSensitivityNotification(&anchor_, 1), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendStowSensitivityRightNotification(&anchor_, 1), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendActiveAnchoringNotification(&anchor_, braskActiveAnchoringOn), -1);
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_nSendDatabaseItemNotification(&anchor_, FOURCC("SATL"), 1), -1);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(U_BLUETOOTH_ANCHOR_u32NextMsgIdForTests(), 1001u);
}

}  // namespace
