// Receive framing: text sentences, UBX and SiRF frames through the task's
// plumbing; the text sentences are receiver sentences that the parser hands
// whole to the double of the device-sentence seam.
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "nmea/t_nmea_rx.h"
#include "runtime/h_memory.h"
#include "nmea_env.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/virtual_drive.h"

namespace {

using nmea_test::g_seen;

// The NMEA 0183 checksum of the text between '$' and '*', as two hex digits.
std::string xor_sum(const std::string& body) {
  unsigned s = 0;
  for (unsigned char c : body) s ^= c;
  // Two digits and the terminator; the XOR of single bytes can't go above 0xFF, so two digits are
  // enough.
  char out[3];
  std::snprintf(out, sizeof out, "%02X", s);
  return out;
}
std::string sentence(const std::string& body) { return "$" + body + "*" + xor_sum(body) + "\r\n"; }

// A UBX frame from its rules: sync, class, id, little-endian length, payload,
// Fletcher sum over class to payload end.
std::string framed_ubx(U8 cls, U8 id, const std::vector<U8>& payload) {
  std::string f = {'\xB5', '\x62', static_cast<char>(cls), static_cast<char>(id),
                   static_cast<char>(payload.size() & 0xFF), static_cast<char>(payload.size() >> 8)};
  for (U8 b : payload) f.push_back(static_cast<char>(b));
  U8 a = 0, b = 0;
  // Starts after the two sync bytes and runs to the current end, which is the last payload byte,
  // so the sums must be appended only after the loop. U8 arithmetic gives the wrap at 256.
  for (size_t i = 2; i < f.size(); ++i) {
    a = static_cast<U8>(a + static_cast<U8>(f[i]));
    b = static_cast<U8>(b + a);
  }
  f.push_back(static_cast<char>(a));
  f.push_back(static_cast<char>(b));
  return f;
}
// A SiRF frame: A0 A2, big-endian length, payload, 15-bit sum, B0 B3.
std::string sirf(const std::vector<U8>& payload) {
  std::string f = {'\xA0', '\xA2', static_cast<char>(payload.size() >> 8), static_cast<char>(payload.size() & 0xFF)};
  unsigned sum = 0;
  for (U8 b : payload) {
    f.push_back(static_cast<char>(b));
    sum += b;
  }
  // Only 15 bits of the sum are sent, high byte first.
  sum &= 0x7FFF;
  f.push_back(static_cast<char>(sum >> 8));
  f.push_back(static_cast<char>(sum & 0xFF));
  f += "\xB0\xB3";
  return f;
}
void put_le32(std::vector<U8>& p, size_t at, S32 v) {
  // Shifts the unsigned form, so negative velocities give their two's complement bytes, lowest
  // first.
  for (int i = 0; i < 4; ++i) p[at + i] = static_cast<U8>(static_cast<U32>(v) >> (8 * i));
}

class Framing : public nmea_test::NmeaFixture {
 protected:
  void SetUp() override {
    NmeaFixture::SetUp();
    port_ = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
    ASSERT_NE(port_, nullptr);
  }
  // Makes one receive call only. Whatever that call leaves in the queue, as after twelve counted
  // frames, waits for the next one.
  void feed(const std::string& bytes) {
    queue_bytes(Q_RECEIVE_UART1, bytes);
    T_NMEA_vHandleReceive(FALSE, port_);
  }
  NMEA_PORT_INFO* port_ = nullptr;
};

// Both bodies leave out the start character and the checksum, which the cases add in their good
// and bad forms.
const std::string kGga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
const std::string kPubx = "PUBX,00,123519,4807.038,N,01131.000,E,545.4,G3,2.1,2.0,0.007,77.52,0.007,,0.92,1.19,0.77,9,0,0";

TEST_F(Framing, TextSentencesReachTheParserByTheirRules) {
  const std::string sum = xor_sum(kPubx);
  std::string lower = sum;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  // "00" is wrong unless it happens to be the real sum, and then "01" is.
  const std::string wrong = sum == "00" ? "01" : "00";
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> parsed;
  } cases[] = {
      {"checksum good", "$" + kPubx + "*" + sum + "\r\n", {kPubx + "*" + sum}},
      {"checksum bad", "$" + kPubx + "*" + wrong + "\r\n", {}},
      {"no checksum, CR", "$" + kPubx + "\r", {kPubx}},
      {"lower-case checksum", "$" + kPubx + "*" + lower + "\r\n", {kPubx + "*" + lower}},
      {"second $ restarts", "$GPXYZ,1,2$" + kPubx + "*" + sum + "\r\n", {kPubx + "*" + sum}},
      {"'!' starts too", "!" + kPubx + "*" + sum + "\r\n", {kPubx + "*" + sum}},
      {"LF inside drops", "$GPGGA,1\n23*00\r\n", {}},
      {"non-hex digit drops", "$" + kPubx + "*G" + sum.substr(1) + "\r\n", {}},
  };
  for (const Case& c : cases) {
    // The port is not set up again between cases, so a sentence dropped in one must not spoil the
    // next.
    g_seen.sentences.clear();
    feed(c.input);
    // The parser is handed the text without its start character and line end, but with '*' and the
    // digits if they were sent, in the case they came in.
    EXPECT_EQ(g_seen.sentences, c.parsed) << c.what;
  }
}

TEST_F(Framing, LengthLimitsOfTheSentenceBuffer) {
  // A checksummed sentence holds at most 146 characters before '*' (its
  // '*', digits and terminator fill the 150 bytes); one without checksum 149.
  for (int n : {145, 146, 147, 148}) {
    g_seen.sentences.clear();
    // "PUBX," is five characters long, so the filler brings the body to exactly n.
    const std::string body = "PUBX," + std::string(static_cast<size_t>(n - 5), 'A');
    feed(sentence(body));
    // 146 characters, '*', two digits and the terminator make 150; a 147th has no room and the
    // whole sentence is dropped, not cut short.
    EXPECT_EQ(g_seen.sentences.size(), n <= 146 ? 1u : 0u) << n << " characters before '*'";
    if (n <= 146 && !g_seen.sentences.empty()) {
      EXPECT_EQ(g_seen.sentences[0], body + "*" + xor_sum(body));
    }
  }
  for (int n : {148, 149, 150}) {
    g_seen.sentences.clear();
    feed("$PUBX," + std::string(static_cast<size_t>(n - 5), 'B') + "\r");
    // Without '*' and digits only the terminator is added, so 149 characters still fit.
    EXPECT_EQ(g_seen.sentences.size(), n <= 149 ? 1u : 0u) << n << " characters without checksum";
  }
  // The framing goes on after a dropped sentence.
  g_seen.sentences.clear();
  feed(sentence(kPubx));
  EXPECT_EQ(g_seen.sentences.size(), 1u);
}

TEST_F(Framing, TwelveCountedFramesPerCallTheRestAtTheNext) {
  std::string all;
  for (int i = 0; i < 13; ++i) all += sentence("GPTXT," + std::to_string(i));
  queue_bytes(Q_RECEIVE_UART1, all);
  T_NMEA_vHandleReceive(FALSE, port_);
  // The call stops after the twelfth, and the thirteenth stays in the queue until the second call.
  ASSERT_EQ(g_seen.sentences.size(), 12u);
  EXPECT_EQ(g_seen.sentences[11], "GPTXT,11*" + xor_sum("GPTXT,11"));
  T_NMEA_vHandleReceive(FALSE, port_);
  ASSERT_EQ(g_seen.sentences.size(), 13u);
  EXPECT_EQ(g_seen.sentences[12], "GPTXT,12*" + xor_sum("GPTXT,12"));
  // Sentences without checksum do not count.
  g_seen.sentences.clear();
  std::string plain;
  for (int i = 0; i < 14; ++i) plain += "$GPTXT," + std::to_string(i) + "\r";
  feed(plain);
  // These end in CR with no checksum, so all fourteen go through in the one call that feed()
  // makes.
  EXPECT_EQ(g_seen.sentences.size(), 14u);
}

TEST_F(Framing, IgnoredInputIsDiscardedAndBadElementsResetTheFrame) {
  queue_bytes(Q_RECEIVE_UART1, sentence(kGga));
  T_NMEA_vHandleReceive(TRUE, port_);
  // Ignoring still empties the queue, so old bytes can't turn up as a sentence once input is taken
  // again.
  EXPECT_EQ(L_QUEUE_Inquire(Q_RECEIVE_UART1), 0);
  EXPECT_EQ(port_->bDataReceived, FALSE);
  EXPECT_TRUE(g_seen.sentences.empty());
  // An element with an error flag drops the sentence under way.
  const std::string s = sentence(kGga);
  queue_bytes(Q_RECEIVE_UART1, s.substr(0, 10));
  // Queue elements are 16 bits wide, with the character in the low byte and the error flag above
  // it.
  const U16 bad = 0x0100 | 'X';
  ASSERT_EQ(L_QUEUE_Put(Q_RECEIVE_UART1, &bad), 0);
  // The rest of the sentence has no '$' of its own, so after the reset nothing starts a new
  // sentence, although its checksum and line end are intact.
  feed(s.substr(10));
  EXPECT_TRUE(g_seen.sentences.empty());
  // Tells that bytes arrived and were taken, not that a sentence was complete.
  EXPECT_EQ(port_->bDataReceived, TRUE);
}

std::vector<U8> posllh(U32 hacc, size_t length = 28) {
  std::vector<U8> p(length, 0);
  // The accuracy takes bytes 20 to 23. A shorter payload is left all zero, so a test can send a
  // well-formed frame that lacks the field.
  if (length >= 24) put_le32(p, 20, static_cast<S32>(hacc));
  return p;
}

TEST_F(Framing, PositionAccuracyOfAUbxFrame) {
  const FOURCHARID iepe = FOURCC("IEPE");
  std::string bad = framed_ubx(0x01, 0x02, posllh(2500));
  // Flips one bit of the second checksum byte and leaves the payload as it is.
  bad.back() = static_cast<char>(bad.back() ^ 0x01);
  feed(bad);
  EXPECT_FALSE(H_DATABASE_bFetch(iepe, nullptr, nullptr, nullptr));
  EXPECT_EQ(g_seen.detected, 0);

  feed(framed_ubx(0x01, 0x02, posllh(2500)));
  float v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(iepe, &v, nullptr, nullptr));
  // The field is in millimetres: 2500 is published as 2.5 metres, and the port keeps the same
  // value.
  EXPECT_FLOAT_EQ(v, 2.5f);
  EXPECT_FLOAT_EQ(port_->fPositionError, 2.5f);
  EXPECT_EQ(g_seen.detected, 1);

  // A frame too short to hold the field publishes nothing of an earlier frame.
  feed(framed_ubx(0x01, 0x02, posllh(0, 20)));
  ASSERT_TRUE(H_DATABASE_bFetchFloat(iepe, &v, nullptr, nullptr));
  EXPECT_FLOAT_EQ(v, 2.5f);
  // The short frame has a right checksum, so it counts as detected although the published 2.5
  // stays.
  EXPECT_EQ(g_seen.detected, 2);
}

TEST_F(Framing, AnEmptyUbxPayloadDoesNotStallTheFraming) {
  // The sentence follows in the same queue, so it is parsed only if the framing gets past a
  // payload of length zero.
  feed(framed_ubx(0x06, 0x41, {}) + sentence(kPubx));
  EXPECT_EQ(g_seen.detected, 1);
  ASSERT_EQ(g_seen.sentences.size(), 1u);
}

std::vector<U8> velned(S32 north, S32 east, S32 acc, size_t length = 36) {
  std::vector<U8> p(length, 0);
  // North is at 4, east at 8 and the course accuracy at 32, so the last field ends at byte 36; a
  // shorter payload carries none of them.
  if (length >= 36) {
    put_le32(p, 4, north);
    put_le32(p, 8, east);
    put_le32(p, 32, acc);
  }
  return p;
}

TEST_F(Framing, CourseFromVelocitySmoothsByWeight) {
  const double deg = 57.29577951308232;
  // 985 north and 174 east are a course of about 10.02 degrees.
  const double c10 = std::atan2(1.74, 9.85) * deg;
  struct Case {
    const char* what;
    // The smoothed course before the frame, put into the port by hand for each case.
    float last;
    S32 n, e, acc;
    // The new course has weight 1 against 31, 15 or 7 for the old one. Due north from 10 degrees
    // gives 310 / 32 = 9.6875, 150 / 16 = 9.375 or 70 / 8 = 8.75. Across north the new course is
    // taken as 370.02 and not 10.02, so (370.02 + 7 * 350) / 8 is about 352.5; a plain average
    // would swing the course far to the west.
    double expect_cog;
    // Below 0.25 m/s the course is still smoothed, but the published heading keeps its earlier
    // value.
    bool keeps_heading;
  } cases[] = {
      {"below 0.1 m/s: 1/32", 10.f, 5, 0, 0, (0 + 31 * 10.0) / 32, true},
      {"below 0.25 m/s keeps IHDG", 10.f, 20, 0, 0, (0 + 15 * 10.0) / 16, true},
      {"below 1 m/s: 1/16", 10.f, 50, 0, 0, (0 + 15 * 10.0) / 16, false},
      {"fast, poor accuracy: 1/8", 10.f, 200, 0, 36000001, (0 + 7 * 10.0) / 8, false},
      {"fast, accuracy 360 degrees: no smoothing", 10.f, 200, 0, 36000000, 0.0, false},
      {"wrap across north", 350.f, 985, 174, 40000000, std::fmod((c10 + 360 + 7 * 350.0) / 8, 360.0), false},
      {"standing still: unchanged", 42.f, 0, 1, 0, 42.0, true},
  };
  for (const Case& c : cases) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), 123.f, P_HIGHEST, D_HEADING, nullptr, 4);
    // The 123 is written at the highest priority, so ownership has to be given up or the frame's
    // own write would be refused.
    H_DATABASE_vRelinquishOwnership(FOURCC("IHDG"));
    port_->fLastCOG = c.last;
    feed(framed_ubx(0x01, 0x12, velned(c.n, c.e, c.acc)));
    EXPECT_NEAR(port_->fLastCOG, c.expect_cog, 1e-3) << c.what;
    EXPECT_TRUE(port_->bReceivedVELNED) << c.what;
    float hdg = 0;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("IHDG"), &hdg, nullptr, nullptr));
    // Read before the two trial writes below, because the second of them succeeds and puts 1 into
    // the entry.
    EXPECT_NEAR(hdg, c.keeps_heading ? 123.0 : c.expect_cog, 1e-3) << c.what;
    // Written with the source id as owner priority: a weaker writer is refused.
    EXPECT_TRUE(H_DATABASE_bUpdateValueFloat(FOURCC("IHDG"), 1.f, ID_INTERNAL_GPS + 1)) << c.what;
    // The update returns TRUE for a refused write, so FALSE means that a writer with the source's
    // own priority gets through. This is checked in the cases that keep the heading too.
    EXPECT_FALSE(H_DATABASE_bUpdateValueFloat(FOURCC("IHDG"), 1.f, ID_INTERNAL_GPS)) << c.what;
  }
  // Course from velocity off: the frame is accepted but no course is made.
  port_->bCalculateCOG = FALSE;
  // The cases above left this TRUE, so it has to be cleared for the next two checks to mean
  // anything.
  port_->bReceivedVELNED = FALSE;
  feed(framed_ubx(0x01, 0x12, velned(200, 0, 0)));
  EXPECT_FALSE(port_->bReceivedVELNED);
  // A short frame is not read.
  port_->bCalculateCOG = TRUE;
  port_->fLastCOG = 77.f;
  feed(framed_ubx(0x01, 0x12, velned(0, 0, 0, 20)));
  EXPECT_FALSE(port_->bReceivedVELNED);
  // Had the 20 bytes been read as a velocity, the 77 could have moved; neither the course nor the
  // received flag changes.
  EXPECT_FLOAT_EQ(port_->fLastCOG, 77.f);
}

TEST_F(Framing, ConfigurationDumpsStopAtTheirRoom) {
  // 142 bytes of payload and 8 of framing make a frame of 150 bytes, the longest that is accepted;
  // one more byte and it is dropped at the end of this test.
  std::vector<U8> payload(142);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<U8>(i);
  feed(framed_ubx(0x06, 0x41, payload));
  const std::string otp = T_NMEA_pcEfuseOtpString();
  // A dumped byte takes three characters, two digits and a blank, so 411 characters hold 137 of
  // the frame's 150 bytes. The other dump stops after 33 bytes, at 99 characters.
  EXPECT_EQ(otp.size(), 411u);
  EXPECT_EQ(otp.substr(0, 18), "b5 62 06 41 8e 00 ");
  feed(framed_ubx(0x06, 0x0D, payload));
  const std::string llc = T_NMEA_pcEfuseLlcString();
  EXPECT_EQ(llc.size(), 99u);
  EXPECT_EQ(llc.substr(0, 12), "b5 62 06 0d ");
  EXPECT_EQ(g_seen.detected, 2);
  // A payload of 143 bytes no longer fits: dropped.
  payload.push_back(0);
  feed(framed_ubx(0x06, 0x41, payload));
  // Still the two earlier frames: the 143-byte payload is dropped before it can count as detected.
  EXPECT_EQ(g_seen.detected, 2);
}

std::vector<U8> geodetic(U32 ehpe, size_t length = 91) {
  std::vector<U8> p(length, 0);
  // Message 41 is the one read for the position error; another id gets the switch frame instead,
  // as the next test shows.
  p[0] = 41;
  if (length >= 54) {
    // Highest byte first, unlike the UBX fields above. The value takes bytes 50 to 53, hence the
    // least length of 54.
    for (int i = 0; i < 4; ++i) p[50 + i] = static_cast<U8>(ehpe >> (24 - 8 * i));
  }
  return p;
}

TEST_F(Framing, SirfGeodeticDataGivesThePositionError) {
  feed(sirf(geodetic(1234)));
  float v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("IEPE"), &v, nullptr, nullptr));
  // Sent in hundredths of a metre: 1234 becomes 12.34.
  EXPECT_FLOAT_EQ(v, 12.34f);
  EXPECT_TRUE(port_->bBinaryMsgReceived);
  EXPECT_EQ(g_seen.detected, 1);
  // Too short for the field: nothing published.
  feed(sirf(geodetic(99, 40)));
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("IEPE"), &v, nullptr, nullptr));
  EXPECT_FLOAT_EQ(v, 12.34f);
  // A wrong checksum: not accepted.
  std::string bad = sirf(geodetic(500));
  // The last two bytes are the end mark, so the third from the end is the low byte of the
  // checksum.
  bad[bad.size() - 3] = static_cast<char>(bad[bad.size() - 3] ^ 1);
  feed(bad);
  // The good frame and the short one count; the one with the wrong checksum doesn't.
  EXPECT_EQ(g_seen.detected, 2);
}

TEST_F(Framing, AnotherSirfMessageGetsTheSwitchToNmeaFrame) {
  queue_bytes(Q_RECEIVE_UART1, sirf({0x02, 0x00, 0x01}));
  std::atomic<bool> done{false};
  // Handling runs in a thread of its own, so this one can go on emptying the transmit queue and
  // moving the virtual clock while the reply is being sent.
  std::thread t([&] {
    T_NMEA_vHandleReceive(FALSE, port_);
    done.store(true);
  });
  std::string sent;
  while (!done.load()) {
    sent += drain_tx(Q_TRANSMIT_UART1);
    // A real pause lets the other thread run; the virtual clock moves only by the line after it.
    test_clock::real_pause_ms(2);
    svc_clock::advance_ms(20);
  }
  t.join();
  // Bytes may have been queued between the last drain in the loop and the end of the call, so the
  // queue is emptied once more after the join.
  sent += drain_tx(Q_TRANSMIT_UART1);
  ASSERT_EQ(sent.size(), 32u);
  // The length is given because the text holds a zero byte, which would otherwise end it after two
  // characters.
  EXPECT_EQ(sent.substr(0, 6), std::string("\xA0\xA2\x00\x18\x81\x02", 6));
  EXPECT_EQ(sent.substr(28), std::string("\x01\x27\xB0\xB3", 4));
  EXPECT_EQ(g_seen.detected, 1);
}

TEST_F(Framing, SimulationCountsButNeverParses) {
  ASSERT_TRUE(H_DATABASE_bFetch(FOURCC("CCST"), nullptr, nullptr, nullptr) == FALSE);
  // The task's copy of the state changes by its notice.
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FOURCC("CCST");
  // The state goes in through the notice alone; the database has no such entry, as checked above.
  m->dbValue.u32Val = 4;
  T_NMEA_vHandleMessage(&m->Header);
  // Both forms are sent, with and without checksum, since they end by different rules.
  feed(sentence(kGga) + "$" + kGga + "\r");
  EXPECT_TRUE(g_seen.sentences.empty());
  // The sentence is still noted as received, so a port under simulation doesn't look silent.
  EXPECT_TRUE(port_->bSentenceReceived);
}

}  // namespace
