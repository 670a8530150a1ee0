// Shared set-up of the receiver tests: the NMEA task started on the virtual
// clock with the receiver set-up, device sentences and port state machine in
// force, the menu task's mailbox published so that menu registrations can be
// read back, and a recorder of what a call sends on a channel and when.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nmea/t_nmea_device.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_ports.h"
#include "nmea_env.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "ui/u_menu_msg.h"

namespace gps_test {

// A text sentence with its checksum computed here from the NMEA rule.
inline std::string nmea(const std::string& body) {
  unsigned s = 0;
  for (unsigned char c : body) s ^= c;
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X", s);
  return "$" + body + "*" + hex + "\r\n";
}

// A UBX frame with its checksum computed here from the u-blox rule.
inline std::string ubx(unsigned cls, unsigned id, const std::vector<unsigned>& payload) {
  std::string f = {'\xB5', '\x62', static_cast<char>(cls), static_cast<char>(id),
                   static_cast<char>(payload.size() & 0xFF), static_cast<char>(payload.size() >> 8)};
  for (unsigned b : payload) f.push_back(static_cast<char>(b));
  unsigned a = 0, c = 0;
  for (size_t i = 2; i < f.size(); ++i) {
    a = (a + static_cast<unsigned char>(f[i])) & 0xFF;
    c = (c + a) & 0xFF;
  }
  f.push_back(static_cast<char>(a));
  f.push_back(static_cast<char>(c));
  return f;
}

template <size_t N>
std::string bytes(const std::array<U8, N>& a) {
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}

// What was sent, and when (ms after the call began).
struct Sent {
  U64 at_ms;
  std::string data;
  bool operator==(const Sent&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Sent& s) {
  os << "{" << s.at_ms << " ms: ";
  for (unsigned char c : s.data) {
    if (c >= 0x20 && c < 0x7F) {
      os << c;
    } else {
      char h[6];
      std::snprintf(h, sizeof h, "<%02X>", c);
      os << h;
    }
  }
  return os << "}";
}

// Runs `fn` in a thread of its own and drives the virtual clock exactly to
// each of its sleeps, reading the transmit queues before every step: bytes
// on `q` are stamped with the time at which they were queued; those on the
// other serial channel go to `other` (when given). The clock moves exactly to
// the deadline of a sleep, or of the thread's own timed wait on a queue or a
// mailbox, never while the thread runs.
inline std::vector<Sent> recorded(QUEUE q, const std::function<void()>& fn, std::string* other = nullptr) {
  std::vector<Sent> out;
  const QUEUE second = q == Q_TRANSMIT_UART1 ? Q_TRANSMIT_UART2 : Q_TRANSMIT_UART1;
  const U64 start = svc_clock::mono_ms();
  const auto drain = [&] {
    U8 b = 0;
    while (L_QUEUE_Get(q, &b) == 0) {
      const U64 at = svc_clock::mono_ms() - start;
      if (out.empty() || out.back().at_ms != at) out.push_back({at, ""});
      out.back().data.push_back(static_cast<char>(b));
    }
    while (L_QUEUE_Get(second, &b) == 0) {
      if (other != nullptr) other->push_back(static_cast<char>(b));
    }
  };
  std::atomic<bool> done{false};
  std::thread t([&] {
    fn();
    done.store(true);
  });
  const pthread_t worker = t.native_handle();
  int idle = 0;
  while (!done.load()) {
    drain();
    const U64 now = svc_clock::mono_ns();
    U64 sleep = 0;
    U64 wait = 0;
    const bool sleeping = svc_clock::next_sleep_deadline(&sleep) && sleep > now;
    const bool waiting = svc_clock::next_wait_deadline_of(worker, &wait) && wait > now;
    if (sleeping || waiting) {
      const U64 deadline = sleeping && waiting ? std::min(sleep, wait) : (sleeping ? sleep : wait);
      drain();
      svc_clock::advance_ns(deadline - now);
      idle = 0;
    } else if (++idle >= 1000) {
      // Nobody sleeps or waits on the clock for a second of real time: a
      // wait the registry cannot see. (50 ms was too short: a loaded machine
      // leaves a running thread that long, and the clock then ran ahead of it.)
      svc_clock::advance_ms(10);
      idle = 0;
    } else {
      test_support::settle(1);
    }
  }
  t.join();
  drain();
  return out;
}

// Everything sent, without the times.
inline std::string joined(const std::vector<Sent>& v) {
  std::string s;
  for (const Sent& x : v) s += x.data;
  return s;
}

// The menu registrations posted since the last call: "+Tab/Entry",
// "-Tab/Entry", "tab Name".
inline std::vector<std::string> menu_events() {
  std::vector<std::string> out;
  while (MsgHeader* h = L_MBOX_Receive(M_MENU)) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(h);
      out.push_back(std::string("+") + (*m->pTabName)[0] + "/" + (*m->descriptor.pMenuName)[0]);
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(h);
      out.push_back(std::string("-") + (*m->pTabName)[0] + "/" + (*m->pMenuName)[0]);
    } else if (g->Cmd == CMD_ID_REGISTER_MENU_TAB) {
      out.push_back(std::string("tab ") + (*reinterpret_cast<MSG_ADD_MENU_TAB*>(h)->pTabName)[0]);
    }
    H_MEMORY_vDumpMail(h);
  }
  return out;
}

// Messages the task posted to its own mailbox, released.
inline std::vector<std::pair<CMD_ID, S32>> own_mail() {
  std::vector<std::pair<CMD_ID, S32>> out;
  while (MsgHeader* h = L_MBOX_Receive(M_NMEA)) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    S32 v = 0;
    if (g->Cmd >= CMD_ID_COMPASS_HDG_RATE && g->Cmd <= CMD_ID_COMPASS_MODE_CMD) {
      v = reinterpret_cast<COMPASS_MSG*>(h)->s32CompassCmd;
    }
    out.emplace_back(g->Cmd, v);
    H_MEMORY_vDumpMail(h);
  }
  return out;
}

// A setting's change as its notice reaches the task.
inline void notice(const char (&item)[5], U32 value) {
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FOURCC(item);
  m->dbValue.u32Val = value;
  m->bValid = TRUE;
  T_NMEA_vHandleMessage(&m->Header);
}

class GpsFixture : public nmea_test::NmeaFixture {
 protected:
  void SetUp() override {
    NmeaFixture::SetUp();
    hooks_.table.gpsDetected = T_NMEA_vGPSDetected;
    hooks_.table.setupSentences = T_NMEA_vSetupSentences;
    hooks_.table.setupUBloxSentences = T_NMEA_vSetupUBloxSentences;
    hooks_.table.transmitUBloxInitialization = T_NMEA_vTransmitUBloxInitialization;
    hooks_.table.transmitNavmanInitialization = T_NMEA_vTransmitNavmanInitialization;
    hooks_.table.parseDongleSentence = T_NMEA_vParseDongleSentence;
    hooks_.table.parseDeviceSentence = T_NMEA_bParseDeviceSentence;
    hooks_.table.handleTimer = T_NMEA_vHandleTimer;
    hooks_.table.changeBaudRate = T_NMEA_vChangeBaudRate;
    hooks_.install();
    T_NMEA_vStart();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    in_ = T_NMEA_psPortInfo(PORT_INDEX_INTERNAL_GPS);
    ext_ = T_NMEA_psPortInfo(PORT_INDEX_EXTERNAL_GPS);
    ais_ = T_NMEA_psPortInfo(PORT_INDEX_EXTERNAL_AIS);
    ASSERT_NE(in_, nullptr);
    ASSERT_NE(ext_, nullptr);
    own_mail();
  }
  void TearDown() override {
    menu_events();
    own_mail();
    for (QUEUE q : {Q_TRANSMIT_UART1, Q_TRANSMIT_UART2}) drain_tx(q);
    NmeaFixture::TearDown();
  }
  static void set_u32(const char (&id)[5], U32 v, U32 timeout = DB_NEVER_EXPIRES) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, timeout);
  }
  static void set_bool(const char (&id)[5], BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // Settings whose notice makes the task talk to the internal receiver.
  static void notice_freq(U32 freq) {
    recorded(Q_TRANSMIT_UART1, [&] { notice("SGPO", freq); });
  }
  static void notice_state(U32 state) {
    recorded(Q_TRANSMIT_UART1, [&] { notice("CCST", state); });
  }
  static void fix(bool have) {
    set_u32("IGSM", have ? 2 : 0);
    set_u32("IPFI", have ? 1 : 0);
  }
  NMEA_PORT_INFO* in_ = nullptr;
  NMEA_PORT_INFO* ext_ = nullptr;
  NMEA_PORT_INFO* ais_ = nullptr;
};

}  // namespace gps_test
