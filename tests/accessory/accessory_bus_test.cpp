// The wired accessory register bus against pymodbus, and the firmware
// download against a scripted accessory behind a test mailbox published as
// 'TACC', on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "accessory/u_accessory.h"
#include "oracle.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mem.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

namespace {

using accessory_test::hex;

constexpr MBOX kComm = M_ACC_COMM;    // the scripted accessory, published as 'TACC'
constexpr MBOX kHost = M_ACC_REPLY;   // the download's host
// The accessory address, which is the first byte of each frame in the download tests.
constexpr U8 kAddress = 0x21;
// Handed to the start call as the caller's tag. take() shows it in private1 of the request, and
// step() checks that it is still there when the reply comes back.
constexpr U32 kTag = 77;

// Writes the commands to a temporary file, feeds that file to the Python script as standard input
// and returns the script's output split into lines. Callers count on one answer line per command
// line, in the same order. A failed run is only a non-fatal failure here, so callers assert the
// number of answers before they index into them.
std::vector<std::string> oracle(const std::string& commands) {
  const std::string in = accessory_test::temp_file("modbus_in.txt", commands);
  const auto r = accessory_test::run(accessory_test::python() + accessory_test::source("tests/accessory/modbus_oracle.py") +
                                     " < " + in);
  EXPECT_EQ(r.status, 0) << r.out;
  return accessory_test::lines(r.out);
}

// Eight digits with leading zeros, so 1 becomes 00000001; the write commands for u32 and f32
// values are built from this text.
std::string hex32(U32 v) {
  char t[16];
  std::snprintf(t, sizeof t, "%08x", v);
  return t;
}

std::string hex16(U16 v) {
  char t[8];
  std::snprintf(t, sizeof t, "%04x", v);
  return t;
}

TEST(AccessoryLrc, AgreesWithPymodbus) {
  // The bytes add up to 0x15, and 0x100 - 0x15 = 0xEB: the check byte is the two's complement of
  // the sum. The result is masked because the function returns a U32 and the low byte is what is
  // compared.
  const U8 frame[] = {0x01, 0x03, 0x00, 0x10, 0x00, 0x01};
  EXPECT_EQ(U_ACCESSORY_u32CalculateLRC(frame, sizeof frame) & 0xFF, 0xEBu);
  EXPECT_EQ(U_ACCESSORY_u32CalculateLRC(frame, 0), 0u);
  // A fixed seed gives the same frames on each run, so a disagreement with pymodbus can be
  // repeated.
  std::mt19937 rng(104);
  std::vector<std::vector<U8>> frames;
  std::string commands;
  for (int i = 0; i < 200; ++i) {
    // Lengths run from 1 to 300 bytes. The longer frames add up to far more than 255, which
    // exercises the wrap of the sum.
    std::vector<U8> f(1 + rng() % 300);
    for (U8& b : f) b = static_cast<U8>(rng());
    commands += "lrc " + hex(f.data(), f.size()) + "\n";
    frames.push_back(f);
  }
  const auto answers = oracle(commands);
  // Must be fatal: the loop below reads answers[i] for every frame.
  ASSERT_EQ(answers.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const U32 lrc = U_ACCESSORY_u32CalculateLRC(frames[i].data(), static_cast<U32>(frames[i].size()));
    EXPECT_EQ(lrc & 0xFF, std::stoul(answers[i], nullptr, 16));
    // A check that doesn't need the oracle: the frame's bytes plus their LRC come to 0 modulo 256,
    // as 0x15 + 0xEB = 0x100 does for the frame above.
    U32 sum = lrc;
    for (U8 b : frames[i]) sum += b;
    EXPECT_EQ(sum & 0xFF, 0u);
  }
}

class AccessoryBus : public SvcFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first, then the database on top of it; derived fixtures publish
    // their entries after this returns.
    SvcFixture::SetUp();
    H_DATABASE_vInit();
  }

  // Adds up the available blocks of partitions 1 to 8. Comparing two such sums shows whether code
  // in between kept a block or gave one back too many, but not which partition it came from.
  static U32 free_blocks() {
    U32 n = 0;
    for (MAP m = 1; m <= 8; ++m) n += static_cast<U32>(L_MEM_GetAvailable(m));
    return n;
  }
};

// Write frames of 16-bit, 32-bit and float values and read requests are the
// bytes pymodbus encodes; replies it encodes read back to the values.
TEST_F(AccessoryBus, FramesAgreeWithPymodbus) {
  std::mt19937 rng(7);
  // The bytes are copied because each frame is freed long before the oracle is asked. The unit is
  // kept beside them because the oracle's answer leaves out the address and function bytes.
  struct Frame {
    std::vector<U8> bytes;
    U8 unit;
  };
  std::vector<Frame> writes;
  std::string commands;
  for (int i = 0; i < 80; ++i) {
    std::vector<int> kinds;  // 0 u16, 1 u32, 2 float
    int registers = 0;
    // At most 20 items of at most two registers each make 40 registers, well inside the limit of
    // 127 that the buffer function accepts.
    const int items = 1 + static_cast<int>(rng() % 20);
    for (int k = 0; k < items; ++k) {
      kinds.push_back(static_cast<int>(rng() % 3));
      // The total has to be known before the buffer is requested, since the count goes into that
      // call. Kinds 0, 1, 2 together need 1 + 2 + 2 = 5 registers.
      registers += kinds.back() == 0 ? 1 : 2;
    }
    const U8 unit = static_cast<U8>(rng());
    const U16 start = static_cast<U16>(rng());
    U8* frame = U_ACCESSORY_pu8GetTxMessageBuffer(registers, unit);
    ASSERT_NE(frame, nullptr);
    U_ACCESSORY_vSetStartRegister(frame, start);
    std::string cmd = "write " + std::to_string(unit) + " " + std::to_string(start);
    // Counts registers, not values: a u16 moves it by one, a u32 or a float by two. Advancing it
    // once per value would make neighbours overwrite each other.
    int index = 0;
    for (int kind : kinds) {
      if (kind == 0) {
        const U16 v = static_cast<U16>(rng());
        U_ACCESSORY_vInsertRegister(frame, index++, v);
        cmd += " u16:" + hex16(v);
      } else if (kind == 1) {
        const U32 v = static_cast<U32>(rng());
        U_ACCESSORY_vInsertRegister32(frame, index, v);
        index += 2;
        cmd += " u32:" + hex32(v);
      } else {
        // A whole number between -99999 and 99999 times a power of two from -20 to 19. The result
        // is always finite, so no NaN or infinity reaches the comparison.
        const float f = std::ldexp(static_cast<float>(static_cast<S32>(rng()) % 100000), static_cast<int>(rng() % 40) - 20);
        U_ACCESSORY_vInsertRegisterFloat(frame, index, &f);
        index += 2;
        U32 bits;
        // Copies the float's bit pattern into an integer without converting the value, so the
        // oracle gets exactly the bits that the frame should carry.
        std::memcpy(&bits, &f, 4);
        cmd += " f32:" + hex32(bits);
      }
    }
    // Seven bytes come before the data: address, function, two of start register, two of register
    // count, and the byte count at index 6. Five registers give a byte count of 10 and a length of
    // 17.
    const U32 length = static_cast<U32>(frame[6]) + 7;
    EXPECT_EQ(length, static_cast<U32>(2 * registers + 7));
    writes.push_back({std::vector<U8>(frame, frame + length), unit});
    H_MEMORY_vFree(frame);
    commands += cmd + "\n";
  }
  // Two more commands after the writes: their answers are at writes.size() and writes.size() + 1,
  // which is why the count below is larger by two.
  commands += "read 16 3\nreply u16:0001 u32:deadbeef f32:3f800000\n";
  const auto answers = oracle(commands);
  ASSERT_EQ(answers.size(), writes.size() + 2);
  for (size_t i = 0; i < writes.size(); ++i) {
    const Frame& w = writes[i];
    EXPECT_EQ(w.bytes[0], w.unit);
    EXPECT_EQ(w.bytes[1], ACC_FUNCTION_WRITE);
    EXPECT_EQ(hex(w.bytes.data() + 2, w.bytes.size() - 2), answers[i]);
  }
  // float 1.0 is 3F 80 00 00.
  U8* frame = U_ACCESSORY_pu8GetTxMessageBuffer(2, 1);
  const float one = 1.0f;
  U_ACCESSORY_vInsertRegisterFloat(frame, 0, &one);
  EXPECT_EQ(hex(frame + 7, 4), "3f800000");
  H_MEMORY_vFree(frame);
  // A read request: the six bytes, the reply in the same buffer.
  U_ACCESSORY_vSendReceiveMessage(5, 6, kComm, kHost, 16, 3, kAddress);
  auto* req = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(kComm));
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(req->header.Cmd, CMD_ID_SEND_2_ACCESSORY);
  // Six bytes out: address, function, start register and register count. Nine back: address,
  // function, byte count and 2 * 3 data bytes.
  EXPECT_EQ(req->u32TxCount, 6u);
  EXPECT_EQ(req->u32RxCount, 9u);
  // The reply overwrites the request, so the transmit bytes have to be read before a reply is put
  // in.
  EXPECT_EQ(req->pu8Receive, req->pu8Transmit);
  EXPECT_EQ(req->error, ERROR_NO_ERROR);
  EXPECT_EQ(req->replyMailbox, kHost);
  EXPECT_EQ(req->private1, 5u);
  EXPECT_EQ(req->private2, 6u);
  EXPECT_EQ(req->pu8Transmit[0], kAddress);
  EXPECT_EQ(req->pu8Transmit[1], ACC_FUNCTION_READ);
  EXPECT_EQ(hex(req->pu8Transmit + 2, 4), answers[writes.size()]);
  // The accessory's reply lands in the buffer: address, function, then pymodbus's bytes.
  const std::vector<U8> reply = accessory_test::unhex(answers[writes.size() + 1]);
  ASSERT_EQ(reply.size(), 11u);
  std::memcpy(req->pu8Receive + 2, reply.data(), reply.size());
  // The indices count registers again: the u16 is register 0, the u32 is registers 1 and 2, and
  // the float is registers 3 and 4.
  EXPECT_EQ(U_ACCESSORY_vExtractRegister(req->pu8Receive, 0), 1u);
  EXPECT_EQ(U_ACCESSORY_vExtractRegister32(req->pu8Receive, 1), 0xDEADBEEFu);
  EXPECT_EQ(U_ACCESSORY_vExtractRegisterFloat(req->pu8Receive, 3), 1.0f);
  EXPECT_TRUE(U_ACCESSORY_bTransmitGood(req));
  req->pu8Receive[1] |= ACC_FUNCTION_REFUSED;
  EXPECT_FALSE(U_ACCESSORY_bTransmitGood(req));
  // The function byte is put back first, so that the communication error alone makes the next
  // check fail.
  req->pu8Receive[1] = ACC_FUNCTION_READ;
  req->error = ERROR_LRC;
  EXPECT_FALSE(U_ACCESSORY_bTransmitGood(req));
  // Transmit and receive are one buffer, so it is freed once. The message that carried it is
  // released separately on the next line.
  H_MEMORY_vFree(req->pu8Transmit);
  H_MEMORY_vDumpMail(&req->header.msghdr);
}

TEST_F(AccessoryBus, RegisterCountsOutsideOneTo127AreRefused) {
  test_support::LogCapture log;
  // The byte count is a single byte: 127 registers give 254, while 128 would give 256 and no
  // longer fit.
  for (int n : {0, -1, 128}) {
    EXPECT_EQ(U_ACCESSORY_pu8GetTxMessageBuffer(n, 1), nullptr) << n;
  }
  U8* frame = U_ACCESSORY_pu8GetTxMessageBuffer(127, 1);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame[6], 254);
  H_MEMORY_vFree(frame);
  // The read path has the same limit. A refused request leaves nothing in the accessory's mailbox,
  // so a caller waiting for a reply would get none from it.
  U_ACCESSORY_vSendReceiveMessage(0, 0, kComm, kHost, 0, 128, 1);
  EXPECT_EQ(L_MBOX_Receive(kComm), nullptr);
  EXPECT_TRUE(log.contains("ACCESSORY: a write of 128 registers (1 to 127): refused"));
}

TEST_F(AccessoryBus, StuffBufferKeepsOrSwapsEachWord) {
  const U8 image[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  U8* frame = U_ACCESSORY_pu8GetTxMessageBuffer(4, 1);
  // Three words are placed from register 1 on. Register 0 isn't touched and still reads 0000 in
  // both results. Big-endian keeps the bytes in image order; little-endian turns 11 22 into 22 11
  // within each word and leaves the order of the words alone.
  U_ACCESSORY_vStuffBuffer(frame, image, 1, 3, DESTINATION_BIG_ENDIAN);
  EXPECT_EQ(hex(frame + 7, 8), "0000112233445566");
  U_ACCESSORY_vStuffBuffer(frame, image, 1, 3, DESTINATION_LITTLE_ENDIAN);
  EXPECT_EQ(hex(frame + 7, 8), "0000221144336655");
  H_MEMORY_vFree(frame);
}

// ---- The download ----

// Runs `fn` on a thread of its own and moves the virtual clock to each of its
// sleeps until it returns.
template <class F>
auto run_advancing(F fn) {
  using R = decltype(fn());
  // Set after the result has been stored, so once the loop sees it the function has returned. The
  // join below still comes before the result is read.
  std::atomic<bool> done{false};
  R result{};
  std::thread t([&] {
    result = fn();
    done = true;
  });
  while (!done) {
    U64 deadline = 0;
    // A deadline that has already passed is left alone: the difference is unsigned and would wrap
    // to a huge step. The sleeper has simply not woken yet.
    if (svc_clock::next_sleep_deadline(&deadline) && deadline > svc_clock::mono_ns()) {
      svc_clock::advance_ns(deadline - svc_clock::mono_ns());
    } else {
      // A short real sleep gives the worker time to reach its next virtual sleep or to finish.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  t.join();
  return result;
}

// A copy of one request, so a test can still compare it after the message has been answered and
// its memory reused.
struct BusSent {
  std::vector<U8> frame;
  U32 tx;
  U32 private1;
  U32 private2;
  MBOX reply;
};

// Plays both ends of the link for one download. Each round goes take() for the request, answer()
// to post it back, then step() to let the host process the reply; good_step() joins the last two.
// A start or a RUNNING step puts the next request in the mailbox, so take() has to come before the
// next answer.
class Download : public AccessoryBus {
 protected:
  void SetUp() override {
    AccessoryBus::SetUp();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TACC"), kComm, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    // The partitions come to be at their first use.
    for (U32 size : {60u, 340u, 1024u}) H_MEMORY_vFree(H_MEMORY_pvMalloc(size));
    // Counted after the partitions have been used once; their creation would otherwise look like a
    // change in free blocks.
    blocks_before_ = free_blocks();
  }

  // The request waiting at the accessory, copied; it stays for answer().
  BusSent take() {
    pending_ = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(kComm));
    EXPECT_NE(pending_, nullptr);
    // A function that returns a value can't use a fatal assertion, so the missing request is
    // recorded as a failure and an empty copy is returned.
    if (pending_ == nullptr) return {};
    EXPECT_EQ(L_MBOX_Receive(kComm), nullptr);  // one at a time
    return BusSent{std::vector<U8>(pending_->pu8Transmit, pending_->pu8Transmit + pending_->u32TxCount),
                pending_->u32TxCount, pending_->private1, pending_->private2, pending_->replyMailbox};
  }

  // The accessory answers the waiting request: good, refused by the
  // function byte, or with an error of the communication task.
  enum class Reply { Good, Refused, Timeout };
  void answer(Reply r) {
    ASSERT_NE(pending_, nullptr);
    // A timeout sets the error field but leaves the function byte good, and a refusal does the
    // reverse. Each failure therefore tests one of the two conditions by itself.
    pending_->error = r == Reply::Timeout ? ERROR_TIMEOUT : ERROR_NO_ERROR;
    pending_->pu8Receive[1] = static_cast<U8>(ACC_FUNCTION_WRITE | (r == Reply::Refused ? ACC_FUNCTION_REFUSED : 0));
    ASSERT_EQ(L_MBOX_Send(pending_->replyMailbox, &pending_->header.msghdr, NORMAL_PRIORITY, 0), 0);
    // The message now belongs to the host. Clearing the pointer makes a second answer without a
    // new take() fail at the assertion above.
    pending_ = nullptr;
  }

  // The host takes the reply from its mailbox and advances the download;
  // the virtual milliseconds it waited come back in *waited.
  E_STATUS step(ACCESSORY_CODE_UPDATE* c, U64* waited) {
    auto* reply = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(kHost));
    EXPECT_NE(reply, nullptr);
    EXPECT_EQ(reply->private1, kTag);
    // Measured on the virtual clock. The processing runs on its own thread because it may sleep on
    // that clock, and run_advancing moves the clock on.
    const U64 t0 = svc_clock::mono_ms();
    const E_STATUS s = run_advancing([&] { return U_ACCESSORY_eProcessProgramming(c, reply); });
    *waited = svc_clock::mono_ms() - t0;
    return s;
  }

  // Good answer, one step: RUNNING with the wait expected.
  void good_step(ACCESSORY_CODE_UPDATE* c, U64 wait) {
    answer(Reply::Good);
    U64 waited = 0;
    // Usable for every request but the last: a good answer to the last block gives SUCCESS instead
    // of RUNNING.
    EXPECT_EQ(step(c, &waited), DOWNLOAD_RUNNING);
    EXPECT_EQ(waited, wait);
  }

  // Both mailboxes have to be empty and the block count back at its starting value, which covers
  // messages, buffers and the control block alike.
  void expect_everything_freed() {
    EXPECT_EQ(L_MBOX_Receive(kComm), nullptr);
    EXPECT_EQ(L_MBOX_Receive(kHost), nullptr);
    EXPECT_EQ(free_blocks(), blocks_before_);
  }

  static std::vector<U8> image(U32 n) {
    std::vector<U8> v(n);
    // The bytes 3, 10, 17 and so on differ from each other throughout any 256 bytes, so a swapped,
    // shifted or repeated block shows up in the frame comparison.
    for (U32 i = 0; i < n; ++i) v[i] = static_cast<U8>(i * 7 + 3);
    return v;
  }

  // The expected write frame: address, 16, register, count, byte count, words.
  static std::vector<U8> write_frame(U16 reg, const std::vector<U16>& words, const U8* data, U32 bytes, bool swap) {
    std::vector<U8> f = {kAddress, 16, static_cast<U8>(reg >> 8), static_cast<U8>(reg)};
    // The header words and the data share one count: one sequence word and 64 data bytes make 1 +
    // 32 = 33 registers and a byte count of 66. The number of data bytes has to be even, because
    // the loop below takes them in pairs.
    const U32 registers = static_cast<U32>(words.size()) + bytes / 2;
    f.push_back(static_cast<U8>(registers >> 8));
    f.push_back(static_cast<U8>(registers));
    f.push_back(static_cast<U8>(2 * registers));
    for (U16 w : words) {
      f.push_back(static_cast<U8>(w >> 8));
      f.push_back(static_cast<U8>(w));
    }
    for (U32 i = 0; i + 1 < bytes + 1 && i < bytes; i += 2) {
      // Only image data is swapped; the header words above go high byte first in either mode.
      f.push_back(swap ? data[i + 1] : data[i]);
      f.push_back(swap ? data[i] : data[i + 1]);
    }
    return f;
  }

  MSG_SEND_2_ACCESSORY* pending_ = nullptr;
  U32 blocks_before_ = 0;
};

TEST_F(Download, ImageOf124BytesGoesAsBlock0AndOneLastBlock) {
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    const std::vector<U8> img = image(124);
    ACCESSORY_CODE_UPDATE* c = U_ACCESSORY_pvStartCodeDownload(
        kAddress, img.data(), 124, kHost, 0x12345678u, kTag, little ? DESTINATION_LITTLE_ENDIAN : DESTINATION_BIG_ENDIAN);
    ASSERT_NE(c, nullptr);
    BusSent s = take();
    EXPECT_EQ(s.frame, write_frame(5, {2}, nullptr, 0, false));  // the switch to program mode
    EXPECT_EQ(s.tx, 9u);
    EXPECT_EQ(s.private1, kTag);
    EXPECT_EQ(s.private2, 0u);
    EXPECT_EQ(s.reply, kHost);
    good_step(c, ACC_SWITCH_WAIT_MS);  // the accessory restarts into its loader
    s = take();
    // The sequence number 0, then the 32-bit value as two words. For a little-endian accessory the
    // low word goes first, but each of the two words is still sent high byte first.
    const std::vector<U16> first = little ? std::vector<U16>{0, 0x5678, 0x1234} : std::vector<U16>{0, 0x1234, 0x5678};
    EXPECT_EQ(s.frame, write_frame(0x10, first, img.data(), 60, little));
    // Three leading words and 60 / 2 = 30 data words make 33 registers.
    EXPECT_EQ(s.frame.size(), 7u + 2 * 33);
    good_step(c, 0);
    s = take();
    // The remaining 124 - 60 = 64 bytes. Sequence number 1 carries the top bit, which marks the
    // last block: 0x8001.
    EXPECT_EQ(s.frame, write_frame(0x10, {0x8001}, img.data() + 60, 64, little));
    EXPECT_EQ(s.frame[5], 33);
    answer(Reply::Good);
    U64 waited = 0;
    EXPECT_EQ(step(c, &waited), DOWNLOAD_SUCCESS);
    EXPECT_EQ(waited, 0u);
    expect_everything_freed();
  }
}

TEST_F(Download, ImagesOf60And200Bytes) {
  const std::vector<U8> img = image(200);
  ACCESSORY_CODE_UPDATE* c = U_ACCESSORY_pvStartCodeDownload(kAddress, img.data(), 60, kHost, 1, kTag, DESTINATION_BIG_ENDIAN);
  ASSERT_NE(c, nullptr);
  // The copy isn't needed, but the call is: it takes the request from the mailbox and keeps it for
  // the answer.
  take();
  good_step(c, ACC_SWITCH_WAIT_MS);
  take();
  good_step(c, 0);
  // A last block of one register: the sequence word alone.
  EXPECT_EQ(take().frame, write_frame(0x10, {0x8001}, nullptr, 0, false));
  answer(Reply::Good);
  U64 waited = 0;
  EXPECT_EQ(step(c, &waited), DOWNLOAD_SUCCESS);
  expect_everything_freed();

  c = U_ACCESSORY_pvStartCodeDownload(kAddress, img.data(), 200, kHost, 1, kTag, DESTINATION_BIG_ENDIAN);
  ASSERT_NE(c, nullptr);
  take();
  good_step(c, ACC_SWITCH_WAIT_MS);
  take();
  good_step(c, 0);
  // 200 bytes split into 60 + 64 + 64 + 12, so the later blocks start at offsets 60, 124 and 188.
  // The top bit appears on the third of them alone, giving 0x8003.
  EXPECT_EQ(take().frame, write_frame(0x10, {1}, img.data() + 60, 64, false));
  good_step(c, 0);
  EXPECT_EQ(take().frame, write_frame(0x10, {2}, img.data() + 124, 64, false));
  good_step(c, 0);
  EXPECT_EQ(take().frame, write_frame(0x10, {0x8003}, img.data() + 188, 12, false));
  answer(Reply::Good);
  EXPECT_EQ(step(c, &waited), DOWNLOAD_SUCCESS);
  expect_everything_freed();
}

// Each request is tried at most three times: refused twice and then taken,
// the download goes on; refused three times, it fails and frees its control
// block. Waits: 250 ms after each refusal (the last block's failure excepted).
TEST_F(Download, RetriesOfEachRequest) {
  // 130 bytes are 60 + 64 + 6: one switch request, block 0, one ordinary data block and a last
  // block. That makes one request of each kind, reached after 0, 1, 2 or 3 good answers.
  const std::vector<U8> img = image(130);
  struct Case {
    const char* what;
    int good_before;  // good answers before the refused request
    U64 fail_wait;    // the wait of the step that fails
  };
  const Case cases[] = {
      {"switch", 0, ACC_RETRY_WAIT_MS},
      {"block 0", 1, ACC_RETRY_WAIT_MS},
      {"data block", 2, ACC_RETRY_WAIT_MS},
      {"last block", 3, 0},
  };
  for (const Case& cs : cases) {
    for (bool recovers : {true, false}) {
      SCOPED_TRACE(std::string(cs.what) + (recovers ? ": twice, then good" : ": three times"));
      ACCESSORY_CODE_UPDATE* c =
          U_ACCESSORY_pvStartCodeDownload(kAddress, img.data(), 130, kHost, 9, kTag, DESTINATION_BIG_ENDIAN);
      ASSERT_NE(c, nullptr);
      for (int i = 0; i < cs.good_before; ++i) {
        take();
        good_step(c, i == 0 ? ACC_SWITCH_WAIT_MS : 0);
      }
      const BusSent first = take();
      U64 waited = 0;
      for (int refusal = 0; refusal < 2; ++refusal) {
        // One refusal and one timeout, to show that both kinds of failure count towards the same
        // limit of three tries.
        answer(refusal == 0 ? Reply::Refused : Reply::Timeout);
        EXPECT_EQ(step(c, &waited), DOWNLOAD_RUNNING);
        EXPECT_EQ(waited, ACC_RETRY_WAIT_MS);
        EXPECT_EQ(take().frame, first.frame);  // the same request again
      }
      if (recovers) {
        answer(Reply::Good);
        const E_STATUS s = step(c, &waited);
        // With three good answers before it, the retried request was the last block, so success
        // ends the download here and there is no further request to take.
        if (cs.good_before == 3) {
          EXPECT_EQ(s, DOWNLOAD_SUCCESS);
        } else {
          EXPECT_EQ(s, DOWNLOAD_RUNNING);
          const BusSent next = take();
          EXPECT_NE(next.frame, first.frame);
          // Carries the download through to its end; the control block would otherwise still be
          // allocated when the free blocks are compared.
          while (true) {
            answer(Reply::Good);
            if (step(c, &waited) == DOWNLOAD_SUCCESS) break;
            take();
          }
        }
      } else {
        answer(Reply::Refused);
        EXPECT_EQ(step(c, &waited), DOWNLOAD_FAIL);
        EXPECT_EQ(waited, cs.fail_wait);
      }
      expect_everything_freed();
    }
  }
}

// Images under 60 bytes (read past their end) and odd ones (their last
// byte lost) are refused at the start.
TEST_F(Download, ShortAndOddImagesAreRefused) {
  test_support::LogCapture log;
  const std::vector<U8> img = image(64);
  // 0 and 58 are even but too short, 61 and 63 are long enough but odd, and 59 is both.
  for (U32 n : {0u, 58u, 59u, 61u, 63u}) {
    EXPECT_EQ(U_ACCESSORY_pvStartCodeDownload(kAddress, img.data(), n, kHost, 0, kTag, DESTINATION_BIG_ENDIAN), nullptr)
        << n;
  }
  EXPECT_EQ(U_ACCESSORY_pvStartCodeDownload(kAddress, nullptr, 64, kHost, 0, kTag, DESTINATION_BIG_ENDIAN), nullptr);
  EXPECT_TRUE(log.contains("ACCESSORY: an image of 58 bytes (even, at least 60): not downloaded"));
  EXPECT_EQ(L_MBOX_Receive(kComm), nullptr);
  // 62 bytes are enough to start. All three tries of the switch request then time out, so the
  // download ends in failure without a block being sent.
  ACCESSORY_CODE_UPDATE* c = U_ACCESSORY_pvStartCodeDownload(kAddress, img.data(), 62, kHost, 0, kTag, DESTINATION_BIG_ENDIAN);
  ASSERT_NE(c, nullptr);
  take();
  answer(Reply::Timeout);
  for (int i = 0; i < 2; ++i) {
    U64 waited = 0;
    step(c, &waited);
    take();
    answer(Reply::Timeout);
  }
  U64 waited = 0;
  EXPECT_EQ(step(c, &waited), DOWNLOAD_FAIL);
  expect_everything_freed();
}

// Without the communication task the start gives up after 5 s.
TEST_F(Download, NoCommunicationTaskEndsTheStart) {
  H_DATABASE_vDeleteEntry(FOURCC("TACC"));
  test_support::LogCapture log;
  const std::vector<U8> img = image(64);
  const U64 t0 = svc_clock::mono_ms();
  // Runs on a thread of its own because the start sleeps between its looks at the database, and
  // the virtual clock has to be moved past those sleeps.
  ACCESSORY_CODE_UPDATE* c = run_advancing(
      [&] { return U_ACCESSORY_pvStartCodeDownload(kAddress, img.data(), 64, kHost, 0, kTag, DESTINATION_BIG_ENDIAN); });
  const U64 waited = svc_clock::mono_ms() - t0;
  EXPECT_EQ(c, nullptr);
  EXPECT_GE(waited, ACC_TACC_WAIT_MS);
  // The limit is checked between polls, so the wait may run over by up to one poll interval.
  EXPECT_LT(waited, ACC_TACC_WAIT_MS + ACC_TACC_POLL_MS + 1);
  EXPECT_TRUE(log.contains("no accessory communication task (TACC) after 5000 ms"));
  EXPECT_EQ(free_blocks(), blocks_before_);
  // Published a moment later, it is found.
  std::thread publisher([] {
    test_support::settle(5);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TACC"), kComm, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  });
  // The limit is a thousand times the usual one because run_advancing moves the virtual clock on
  // at each poll. With the normal 5000 ms it could run out before the other thread has published
  // the entry.
  const MBOX found = run_advancing([] { return U_ACCESSORY_mboxFetchAccessoryTaskMailbox(ACC_TACC_WAIT_MS * 1000); });
  publisher.join();
  EXPECT_EQ(found, kComm);
}

}  // namespace
