// Shared set-up of the nmea tests: the service tables on the virtual clock,
// a fresh database, the NMEA task's state as at load, and a double of the
// area's hooks that records the receiver sentences the parser hands on (their
// whole text: name, comma, fields) and the detection seam.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea.h"
#include "nmea/t_uart.h"
#include "runtime/h_database.h"
#include "runtime/l_queue.h"
#include "support/hook_double.h"
#include "support/svc_fixture.h"

namespace nmea_test {

using NmeaHooks = test_support::HookDouble<NMEA_HOOKS, NMEA_defaultHooks, NMEA_vSetHooks>;

struct Seen {
  std::vector<std::string> sentences;
  int detected = 0;
  int remote = 0;
  std::vector<int> rates;
};
inline Seen g_seen;

// Records the sentence and leaves it uncounted, so that only the detection
// calls of the framing itself are counted.
inline BOOLEAN record_sentence(const char* name, char* fields, NMEA_PORT_INFO*) {
  g_seen.sentences.emplace_back(std::string(name) + "," + fields);
  return FALSE;
}
inline void record_detected(NMEA_PORT_INFO*) { ++g_seen.detected; }
inline void record_rate(NMEA_PORT_INFO*, int rate) { g_seen.rates.push_back(rate); }

class NmeaFixture : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    T_NMEA_vResetForTest();
    g_seen = Seen{};
    hooks_.table.parseDeviceSentence = record_sentence;
    hooks_.table.gpsDetected = record_detected;
    hooks_.table.changeBaudRate = record_rate;
    hooks_.install();
  }
  void TearDown() override {
    hooks_.uninstall();
    T_NMEA_vResetForTest();
    SvcFixture::TearDown();
  }
  // Puts bytes into a receive queue as the serial-port task does.
  static void queue_bytes(QUEUE q, const std::string& bytes) {
    for (unsigned char c : bytes) {
      const U16 e = c;
      ASSERT_EQ(L_QUEUE_Put(q, &e), 0);
    }
  }
  static std::string drain_tx(QUEUE q) {
    std::string out;
    U8 b = 0;
    while (L_QUEUE_Get(q, &b) == 0) out.push_back(static_cast<char>(b));
    return out;
  }
  NmeaHooks hooks_;
};

}  // namespace nmea_test
