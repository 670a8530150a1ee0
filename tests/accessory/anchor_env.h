// The anchor protocol tests play the owner of the link: a transmit callback
// that composes every message handed to it and keeps the text, and a
// receive path that frames, parses, executes and releases a text in the
// owner's order. The fixture gives each test a fresh registry, the first
// message id, a root of its own for the temporary file, and restores them.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "accessory/u_bluetooth_anchor.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace anchor_test {

inline braskAddress address(U8 last, int channel = 1) {
  braskAddress a{};
  a.addr = BD_ADDR_t{last, 0x22, 0x33, 0x44, 0x55, 0x66};
  a.nChannel = channel;
  return a;
}

// What the owner sent: the message as handed over and its composed text.
struct Sent {
  braskMessage msg;
  std::string text;
};

inline std::vector<Sent>& sent() {
  static std::vector<Sent> list;
  return list;
}

inline int owner_transmit(braskMessage* m, void* param) {
  U8 buffer[4096];
  const int n = U_BLUETOOTH_ANCHOR_nComposeBraskMessage(m, buffer, sizeof buffer);
  sent().push_back(Sent{*m, n > 0 ? std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(n)) : ""});
  return param != nullptr ? *static_cast<int*>(param) : 0;
}

// The owner's receive path; the parse's -1 is reported as kRefused.
inline constexpr int kRefused = -100;
inline int receive(const std::string& text, braskAddress src) {
  int start = 0;
  int size = 0;
  if (!U_BLUETOOTH_ANCHOR_bCompleteBraskMessage(reinterpret_cast<const U8*>(text.data()), static_cast<int>(text.size()),
                                                &start, &size)) {
    return kRefused;
  }
  const std::string object = text.substr(static_cast<size_t>(start), static_cast<size_t>(size));
  braskMessage m;
  U_BLUETOOTH_ANCHOR_vInitBraskMessage(&m);
  int result = kRefused;
  if (U_BLUETOOTH_ANCHOR_nParseBraskMessage(&src, reinterpret_cast<const U8*>(object.c_str()),
                                            static_cast<int>(object.size()), &m) == 0) {
    result = U_BLUETOOTH_ANCHOR_nExecuteBraskMessage(&m);
  }
  U_BLUETOOTH_ANCHOR_vFreeBraskMessage(&m);
  return result;
}

// Parses a text into `m` (cleared first); the parse's result.
inline int parse(const std::string& text, braskMessage* m, braskAddress src = address(0x11)) {
  U_BLUETOOTH_ANCHOR_vInitBraskMessage(m);
  return U_BLUETOOTH_ANCHOR_nParseBraskMessage(&src, reinterpret_cast<const U8*>(text.c_str()),
                                               static_cast<int>(text.size()), m);
}

inline std::string compose(braskMessage* m) {
  U8 buffer[8192];
  const int n = U_BLUETOOTH_ANCHOR_nComposeBraskMessage(m, buffer, sizeof buffer);
  return n < 0 ? std::string("<failed>") : std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
}

inline int count_entries() {
  int n = 0;
  for (int i = 0; i < BRASK_CALLBACK_ENTRIES; ++i) {
    if (!braskAddressIsZero(U_BLUETOOTH_ANCHOR_pEntryForTests(i)->sBraskAddress)) ++n;
  }
  return n;
}

class AnchorFixture : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    root_.activate();
    ::mkdir(root_.host("/tmp").c_str(), 0755);
    ::mkdir(root_.host("/tmp/torvex").c_str(), 0755);
    U_BLUETOOTH_ANCHOR_vResetForTests();
    U_BLUETOOTH_ANCHOR_vSetNextMsgIdForTests(1001);
    sent().clear();
  }
  void TearDown() override {
    U_BLUETOOTH_ANCHOR_vResetForTests();
    U_BLUETOOTH_ANCHOR_vSetNextMsgIdForTests(1001);
    sent().clear();
    SvcFixture::TearDown();
  }
  void own_link() { U_BLUETOOTH_ANCHOR_nSetBraskControlMsgCallback(owner_transmit, nullptr); }

  test_support::TempRoot root_{test_support::kFolderOnly};
};

}  // namespace anchor_test
