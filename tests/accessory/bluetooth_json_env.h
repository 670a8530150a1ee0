// What the downrigger protocol's tests share: a fixture that plays the
// link's owner (its transmit callback composes and keeps every text sent),
// feeding of received texts through framing, parse and execute, and a
// recorder of callbacks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "accessory/u_bluetooth_json.h"
#include "support/svc_fixture.h"

namespace downrigger_test {

inline BD_ADDR_t addr(U8 b5, U8 b4, U8 b3, U8 b2, U8 b1, U8 b0) { return BD_ADDR_t{b0, b1, b2, b3, b4, b5}; }

inline bool same(const BD_ADDR_t& a, const BD_ADDR_t& b) { return U_BLUETOOTH_JSON_bSameAddress(a, b) != 0; }

// One message that went out: the record as handed over and its text.
struct Sent {
  jsonMessage message;
  std::string text;
};

// One callback run.
struct Call {
  BD_ADDR_t source;
  U32 id;
  jsonMsgType type;
  jsonMethod method;
  jsonResultCode result;
  bool with_data;
  jsonDeviceInfo info;
  jsonDbItemArray items;
  S32 number;
  U64 data;
  void* param;
};

class Owner : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    U_BLUETOOTH_JSON_vReset();
    U_BLUETOOTH_JSON_nSetTxMessageCallback(&Owner::transmit, this);
    calls().clear();
  }
  void TearDown() override {
    U_BLUETOOTH_JSON_vReset();
    calls().clear();
    SvcFixture::TearDown();
  }

  static S32 transmit(jsonMessage* m, void* param) {
    auto* self = static_cast<Owner*>(param);
    std::vector<U8> buffer(4096);
    const S32 n = U_BLUETOOTH_JSON_nComposeMessage(m, buffer.data(), static_cast<S32>(buffer.size()));
    self->sent.push_back({*m, n > 0 ? std::string(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(n)) : ""});
    return self->tx_result;
  }

  // Parses a received text from `source`; executes it when it parsed.
  S32 feed(const std::string& text, const BD_ADDR_t& source, jsonMessage* out = nullptr, S32* executed = nullptr) {
    jsonMessage m;
    const S32 rc = U_BLUETOOTH_JSON_nParseMessage(&source, reinterpret_cast<const U8*>(text.c_str()),
                                                  static_cast<S32>(text.size()), &m);
    if (rc == 0) {
      const S32 x = U_BLUETOOTH_JSON_nExecuteMessage(&m);
      if (executed != nullptr) *executed = x;
    }
    if (out != nullptr) *out = m;
    return rc;
  }

  // The text of a message, as a peer would send it.
  static std::string text_of(const jsonMessage& m) {
    std::vector<U8> buffer(4096);
    const S32 n = U_BLUETOOTH_JSON_nComposeMessage(&m, buffer.data(), static_cast<S32>(buffer.size()));
    return n > 0 ? std::string(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(n)) : "";
  }

  static std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
  }
  static Call base(const BD_ADDR_t* s, U32 id, jsonMsgType t, jsonMethod m, jsonResultCode r, void* p) {
    Call c{};
    if (s != nullptr) c.source = *s;
    c.id = id;
    c.type = t;
    c.method = m;
    c.result = r;
    c.param = p;
    return c;
  }
  static S32 on_result(const BD_ADDR_t* s, U32 id, jsonMsgType t, jsonMethod m, jsonResultCode r, void* p) {
    calls().push_back(base(s, id, t, m, r, p));
    return 0;
  }
  static S32 on_info(const BD_ADDR_t* s, U32 id, jsonMsgType t, jsonMethod m, jsonResultCode r,
                     const jsonDeviceInfo* info, void* p) {
    Call c = base(s, id, t, m, r, p);
    c.with_data = info != nullptr;
    if (info != nullptr) c.info = *info;
    calls().push_back(c);
    return 0;
  }
  static S32 on_items(const BD_ADDR_t* s, U32 id, jsonMsgType t, jsonMethod m, jsonResultCode r,
                      const jsonDbItemArray* items, void* p) {
    Call c = base(s, id, t, m, r, p);
    c.with_data = items != nullptr;
    if (items != nullptr) c.items = *items;
    calls().push_back(c);
    return 0;
  }
  static S32 on_update(const BD_ADDR_t* s, U32 id, jsonMsgType t, jsonMethod m, jsonResultCode r, S32 n, void* p) {
    Call c = base(s, id, t, m, r, p);
    c.number = n;
    calls().push_back(c);
    return 0;
  }

  // Registry entries in use.
  static int pending() {
    int n = 0;
    for (const jsonCallbackEntry& e : s_jsonMessageCallbackTable) n += U_BLUETOOTH_JSON_bIsZeroAddress(&e.bdAddress) ? 0 : 1;
    return n;
  }

  std::vector<Sent> sent;
  S32 tx_result = 0;
};

}  // namespace downrigger_test
