// What the downrigger control profile's tests share: a fixture that plays
// the profile's owner (its event queue handed back in order, the timer, the
// link writer keeping every text, the settings notices of M_BTNC handed to
// the profile) and a scripted master whose texts are written by hand.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "accessory/u_bluetooth_json.h"
#include "accessory/u_zenlith_control_profile.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "support/svc_fixture.h"

namespace zenlith_test {

inline const BD_ADDR_t kMaster = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
inline const BD_ADDR_t kHead = {0x0A, 0x00, 0x00, 0x00, 0x00, 0x30};

// The master's challenge with a key the head unit holds (answered "ok") or
// one outside its table (answered "failure").
inline std::string challenge(int key, U32 id = 42) {
  return "{\"apiver\":3,\"id\":" + std::to_string(id) +
         ",\"type\":\"command\",\"method\":\"authChallenge\",\"params\":{\"version\":3,\"authKey\":" +
         std::to_string(key) + ",\"deviceId\":\"downrigger1\",\"authData\":5}}";
}

// One item of a dbItemArray.
inline std::string item(const char* device, const char* fcid, long long value) {
  return std::string("{\"deviceId\":\"") + device + "\",\"fcid\":\"" + fcid + "\",\"value\":" + std::to_string(value) +
         "}";
}

// The master's answer to the head unit's notifyDbItems (id) with items.
inline std::string db_items(U32 id, const std::string& items, const char* type = "response") {
  std::string t = "{\"apiver\":3,\"id\":" + std::to_string(id) + ",\"type\":\"" + type +
                  "\",\"method\":\"notifyDbItems\",";
  if (std::string(type) == "response") t += "\"result\":\"ok\",";
  return t + "\"params\":{\"dbItemArray\":[" + items + "]}}";
}

// The master's description of a downrigger, on the subscription id.
inline std::string device_info(U32 id, const char* device, const char* address, bool connected) {
  return "{\"apiver\":3,\"id\":" + std::to_string(id) +
         ",\"type\":\"notify\",\"method\":\"notifyDeviceInfo\",\"params\":{\"deviceId\":\"" + device +
         "\",\"address\":\"" + address + "\",\"name\":\"rigger\",\"serial\":\"SN\",\"version\":7,\"connected\":" +
         (connected ? "true" : "false") + "}}";
}

// A plain answer of the master to a command.
inline std::string answer(U32 id, const char* method, const char* result) {
  return "{\"apiver\":3,\"id\":" + std::to_string(id) + ",\"type\":\"response\",\"method\":\"" + method +
         "\",\"result\":\"" + result + "\",\"params\":{}}";
}

class Owner : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    U_BLUETOOTH_JSON_vReset();
    U_ZENLITH_CONTROL_PROFILE_vReset();
    queue().clear();
    raised().clear();
    texts().clear();
  }
  void TearDown() override {
    U_ZENLITH_CONTROL_PROFILE_vReset();
    U_BLUETOOTH_JSON_vReset();
    queue().clear();
    raised().clear();
    texts().clear();
    SvcFixture::TearDown();
  }

  static std::deque<ZenlithEvent>& queue() {
    static std::deque<ZenlithEvent> q;
    return q;
  }
  static std::vector<ZenlithEvent>& raised() {
    static std::vector<ZenlithEvent> r;
    return r;
  }
  static std::vector<std::string>& texts() {
    static std::vector<std::string> t;
    return t;
  }
  static void on_event(ZenlithEvent e, ZenlithEventParams) {
    queue().push_back(e);
    raised().push_back(e);
  }
  static void on_write(const char* text, S32 n) { texts().emplace_back(text, static_cast<size_t>(n)); }

  // The owner hands every queued event back, oldest first.
  static void drain() {
    while (!queue().empty()) {
      const ZenlithEvent e = queue().front();
      queue().pop_front();
      U_ZENLITH_CONTROL_PROFILE_vHandleEvent(e, ZenlithNoParams());
    }
  }
  // The owner's settings notices (M_BTNC) handed to the profile.
  static int drain_settings() {
    int n = 0;
    while (MSGHEADER* m = L_MBOX_Receive(M_BTNC)) {
      const auto* d = reinterpret_cast<const MESSAGE_NEW_DATA*>(m);
      U_ZENLITH_CONTROL_PROFILE_vHandleUpdateDbItem(d->FourCharId, d->dbValue.u32Val);
      H_MEMORY_vDumpMail(reinterpret_cast<MsgHeader*>(m));
      ++n;
    }
    return n;
  }
  static void event(ZenlithEvent e) {
    U_ZENLITH_CONTROL_PROFILE_vHandleEvent(e, ZenlithNoParams());
    drain();
  }
  static void found(const BD_ADDR_t& a) {
    ZenlithEventScanFoundParams f{a};
    ZenlithEventParams p;
    p.pScanFoundParams = &f;
    U_ZENLITH_CONTROL_PROFILE_vHandleEvent(ZenlithEventScanFound, p);
    drain();
  }
  static void data(const std::string& bytes) {
    ZenlithEventDataParams d{reinterpret_cast<const U8*>(bytes.data()), static_cast<S32>(bytes.size())};
    ZenlithEventParams p;
    p.pDataParams = &d;
    U_ZENLITH_CONTROL_PROFILE_vHandleEvent(ZenlithEventData, p);
    drain();
  }
  static void start() {
    ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_nInit(&kHead, "head unit", "HU1", 12, on_event), 0);
    U_ZENLITH_CONTROL_PROFILE_vSetLinkWriter(on_write);
    drain();
  }
  // Unpaired -> scan -> found -> connect -> Connected (the pairing path).
  static void pair() {
    start();
    U_ZENLITH_CONTROL_PROFILE_vScan();
    drain();
    found(kMaster);
    U_ZENLITH_CONTROL_PROFILE_vConnect();
    drain();
    event(ZenlithEventConnected);
  }
  // Paired, challenged and answered: Authorized.
  static void authorize() {
    pair();
    data(challenge(1));
    ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetControlState(), ZenlithControlStateAuthorized);
    texts().clear();
  }
  static void client() {
    start();
    U_ZENLITH_CONTROL_PROFILE_vConnectNetworkClient();
    drain();
    ASSERT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetControlState(), ZenlithControlStateClient);
  }
  static ZenlithControlState state() { return U_ZENLITH_CONTROL_PROFILE_eGetControlState(); }
  static bool sent_contains(size_t i, const std::string& part) {
    return i < texts().size() && texts()[i].find(part) != std::string::npos;
  }
};

}  // namespace zenlith_test
