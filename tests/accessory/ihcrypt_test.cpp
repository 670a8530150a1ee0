// The steering-link cipher against OpenSSL's command line (zero vector,
// -nopad): the chain is AES-128-CBC, the challenge record AES-256-CBC, the
// response AES-128-ECB; and the enciphering wrapper type's frames.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "accessory/u_ihcrypt.h"
#include "accessory/u_ihelmo_common.h"
#include "oracle.h"
#include "runtime/h_memory.h"
#include "runtime/u_aes.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

namespace {

using accessory_test::hex;
using Bytes = std::vector<U8>;

// `openssl enc -<cipher> -K key -iv 0 -nopad` over the bytes.
Bytes openssl(const std::string& cipher, const Bytes& key, const Bytes& data, bool decrypt = false) {
  // The counter gives each call an input file of its own.
  static int n = 0;
  const std::string in = accessory_test::temp_file("ossl_in_" + std::to_string(n++),
                                                   std::string(data.begin(), data.end()));
  // With -nopad the data must be whole blocks of 16 bytes, otherwise openssl fails.
  std::string cmd = "openssl enc -" + cipher + (decrypt ? " -d" : "") + " -nopad -K " + hex(key.data(), key.size());
  // ECB uses no vector. For the other modes 32 zero digits stand for the 16 zero bytes.
  if (cipher.find("ecb") == std::string::npos) cmd += " -iv " + std::string(32, '0');
  // The output is binary, so od turns it into hex text; -v keeps od from shortening repeated lines
  // to an asterisk.
  cmd += " -in " + in + " | od -An -tx1 -v";
  const auto r = accessory_test::run(cmd);
  EXPECT_EQ(r.status, 0) << cmd;
  std::string digits;
  // od separates the bytes with blanks and line ends, which are dropped before the conversion
  // back.
  for (char c : r.out) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  return accessory_test::unhex(digits);
}

// Takes the low eight bits of each generator value.
Bytes random_bytes(std::mt19937& rng, size_t n) {
  Bytes b(n);
  for (U8& x : b) x = static_cast<U8>(rng());
  return b;
}

// A payload type for the wrapper: a record of up to 256 bytes written as they are.
struct Record {
  // A negative n makes record_serialize() fail with that same number, which SerializerErrors uses.
  int n;
  U8 data[256];
};

int record_length(const void* pv, const G_DATA_TYPE*) {
  const auto* r = static_cast<const Record*>(pv);
  return r->n;
}

// Follows the serializer convention used here: the number of bytes written is returned and stored
// in size, and a negative result is an error.
int record_serialize(const void* pv, void** out, int* remaining, int* size, const G_DATA_TYPE*) {
  const auto* r = static_cast<const Record*>(pv);
  if (r->n < 0) return r->n;  // the type's own failure
  if (*remaining < r->n) return -10;
  std::memcpy(*out, r->data, static_cast<size_t>(r->n));
  *size = r->n;
  return r->n;
}

// The record carries no length of its own and takes all of the remaining bytes. It therefore comes
// back right only if the wrapper has first reduced remaining to the payload's length.
int record_deserialize(void** pv, void* in, int* remaining, int* size, const G_DATA_TYPE*) {
  auto* r = static_cast<Record*>(*pv);
  if (*remaining > static_cast<int>(sizeof r->data)) return -2;
  r->n = *remaining;
  std::memcpy(r->data, in, static_cast<size_t>(*remaining));
  *size = *remaining;
  return *remaining;
}

// Counts the calls and returns the count, so a test can see both that the wrapper passed the call
// on and that it returned the payload type's result.
int s_deallocated = 0;
int record_deallocate(void*, BOOLEAN, const G_DATA_TYPE*) { return ++s_deallocated; }

// Built by a lambda so that the table can be const; members not named here stay zero.
const G_DATA_TYPE kRecordType = [] {
  G_DATA_TYPE t{};
  t.pTypeId = "record";
  t.pfSerialize = record_serialize;
  t.pfDeserialize = record_deserialize;
  t.pfLength = record_length;
  t.pfDeallocate = record_deallocate;
  return t;
}();
// The wrapper finds the type it encloses through this list, which DataTypes points to.
const G_DATA_TYPE* const kPayload[] = {&kRecordType};
const G_DATA_TYPE kWrapper = [] {
  G_DATA_TYPE t{};
  t.pTypeId = "enciphered";
  t.pfSerialize = U_IHCRYPT_nGmsgSerializer;
  t.pfDeserialize = U_IHCRYPT_nGmsgDeserializer;
  t.pfLength = U_IHCRYPT_nGmsgLength;
  t.pfDeallocate = U_IHCRYPT_nGmsgDeallocator;
  t.DataTypes = kPayload;
  return t;
}();

class Ihcrypt : public SvcFixture {
 protected:
  // The data key is 16 bytes, as AES-128 needs, and is set before U_IHCRYPT_vInit().
  void SetUp() override {
    SvcFixture::SetUp();
    data_key_ = random_bytes(rng_, 16);
    U_IHCRYPT_vSetDataKey(data_key_.data());
    U_IHCRYPT_vInit();
  }

  // Serializes a record of n bytes into a new block; the frame's bytes.
  Bytes frame_of(const Record& r) {
    // With a null out pointer the serializer allocates the block itself. The remaining count of 0
    // is then no limit, but comes back as the frame's size, and the caller frees the block.
    void* out = nullptr;
    int remaining = 0;
    int size = 0;
    const int total = U_IHCRYPT_nGmsgSerializer(&r, &out, &remaining, &size, &kWrapper);
    EXPECT_GT(total, 0);
    // EXPECT_GT does not end the function, so without this return a failure would go on to build a
    // vector from a null pointer.
    if (total <= 0) return {};
    EXPECT_EQ(size, total);
    EXPECT_EQ(remaining, total);
    Bytes f(static_cast<U8*>(out), static_cast<U8*>(out) + total);
    H_MEMORY_vFree(out);
    return f;
  }

  // n must not exceed the 256 bytes of data.
  Record record(int n) {
    Record r{};
    r.n = n;
    for (int i = 0; i < n; ++i) r.data[i] = static_cast<U8>(rng_());
    return r;
  }

  // The fixed seed makes the keys and payloads the same in every run.
  std::mt19937 rng_{106};
  Bytes data_key_;
};

TEST_F(Ihcrypt, ChainIsCbcWithAZeroVector) {
  U32 enc[U_AES_MAX_RK_WORDS];
  U32 dec[U_AES_MAX_RK_WORDS];
  // With a zero vector a single block comes out the same as in ECB, so only the longer inputs show
  // the chaining.
  for (size_t blocks : {1u, 2u, 5u, 10u}) {
    const Bytes plain = random_bytes(rng_, 16 * blocks);
    const int rounds = U_AES_nSetupEncrypt(enc, data_key_.data(), 128);
    // Deciphering needs a key schedule of its own; the number of rounds is the same for both
    // directions.
    U_AES_nSetupDecrypt(dec, data_key_.data(), 128);
    Bytes buf = plain;
    // The chain works in place, so plain is kept apart for the comparison.
    U_IHCRYPT_vChainEncrypt(buf.data(), static_cast<U32>(buf.size()), enc, rounds);
    EXPECT_EQ(buf, openssl("aes-128-cbc", data_key_, plain));
    U_IHCRYPT_vChainDecrypt(buf.data(), static_cast<U32>(buf.size()), dec, rounds);
    EXPECT_EQ(buf, plain);
  }
  // Not a whole number of blocks: refused, nothing changed.
  test_support::LogCapture log;
  // 20 bytes are one block and 4 bytes over.
  Bytes odd = random_bytes(rng_, 20);
  const Bytes before = odd;
  U_IHCRYPT_vChainEncrypt(odd.data(), 20, enc, 10);
  EXPECT_EQ(odd, before);
  EXPECT_TRUE(log.contains("IHCRYPT: 20 bytes are not whole blocks: not enciphered"));
}

TEST_F(Ihcrypt, ChallengeRecordIsAes256CbcAndComesBack) {
  Bytes key(32);
  U_IHCRYPT_vAuthKey(key.data());
  // The buffer started as zeros, so a difference shows that the call filled it.
  EXPECT_NE(key, Bytes(32, 0));
  for (int round = 0; round < 4; ++round) {
    IHCRYPT_AUTH rec;
    // The record is treated as raw bytes. Its size must be a multiple of 16, or the -nopad run
    // would fail.
    const Bytes plain = random_bytes(rng_, sizeof rec);
    std::memcpy(&rec, plain.data(), sizeof rec);
    U_IHCRYPT_vEncryptAuth(&rec);
    const Bytes got(reinterpret_cast<U8*>(&rec), reinterpret_cast<U8*>(&rec) + sizeof rec);
    EXPECT_EQ(got, openssl("aes-256-cbc", key, plain));
    U_IHCRYPT_vDecryptAuth(&rec);
    EXPECT_EQ(std::memcmp(&rec, plain.data(), sizeof rec), 0);
  }
}

// A single block with no vector involves no chaining, so ECB is the mode to compare with.
TEST_F(Ihcrypt, ResponseIsTheChallengeEncipheredAsOneBlock) {
  const Bytes chal = random_bytes(rng_, 16);
  U8 resp[16];
  U_IHCRYPT_vCalculateResponse(resp, chal.data());
  EXPECT_EQ(Bytes(resp, resp + 16), openssl("aes-128-ecb", data_key_, chal));
}

// A deciphered frame: the new vector, the length (little-endian), the
// payload, and the previous vector as padding; 14 bytes make 32, 15 make 48.
TEST_F(Ihcrypt, FrameLayout) {
  // A frame is 16 bytes of vector, 2 of length and the payload, rounded up to a multiple of 16. A
  // payload of 14 gives exactly 32, 15 gives 33 and so 48, and 200 gives 218 and so 224.
  const struct {
    int payload;
    size_t frame;
  } cases[] = {{0, 32}, {14, 32}, {15, 48}, {30, 48}, {31, 64}, {200, 224}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    const Bytes previous = random_bytes(rng_, 16);
    // A known previous vector makes the padding predictable.
    U_IHCRYPT_vSetIVector(previous.data());
    const Record r = record(c.payload);
    const Bytes frame = frame_of(r);
    ASSERT_EQ(frame.size(), c.frame);
    // The frame is deciphered with a zero vector; the frame's own vector is simply its first plain
    // block.
    const Bytes plain = openssl("aes-128-cbc", data_key_, frame, true);
    ASSERT_EQ(plain.size(), c.frame);
    U8 vector[16];
    // After a frame the module holds the vector it has just sent, not the one for the next frame.
    U_IHCRYPT_vGetIVector(vector);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 16), Bytes(vector, vector + 16));
    // A payload of 200 is stored as the bytes 0xC8 and 0x00.
    EXPECT_EQ(plain[16] | (plain[17] << 8), c.payload);
    EXPECT_EQ(Bytes(plain.begin() + 18, plain.begin() + 18 + c.payload), Bytes(r.data, r.data + c.payload));
    for (size_t i = 18 + static_cast<size_t>(c.payload); i < c.frame; ++i) {
      // The padding keeps its position within the last block: for a payload of 15 the frame is 48
      // bytes, and byte 33 must equal byte 1 of the previous vector.
      EXPECT_EQ(plain[i], previous[i - (c.frame - 16)]) << i;
    }
  }
}

// The vector's first eight bytes are a little-endian counter that grows by
// 11 with every frame, carrying across bytes; the other eight stay.
TEST_F(Ihcrypt, VectorAdvancesByElevenWithCarry) {
  // 0xF8 plus 11 is 0x103, so the first byte becomes 0x03 and the carry runs through the seven
  // 0xFF bytes. It is lost at the end of the counter and does not reach the ninth byte.
  const Bytes start = {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
  U_IHCRYPT_vSetIVector(start.data());
  frame_of(record(3));
  U8 v[16];
  U_IHCRYPT_vGetIVector(v);
  EXPECT_EQ(Bytes(v, v + 16), (Bytes{0x03, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // 0xFA plus 11 is 0x105, giving 05 01 01 in the first frame; another 11 gives 10 01 01 in the
  // second.
  const Bytes mid = {0xFA, 0x00, 0x01, 0, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9};
  U_IHCRYPT_vSetIVector(mid.data());
  const Bytes f1 = openssl("aes-128-cbc", data_key_, frame_of(record(5)), true);
  const Bytes f2 = openssl("aes-128-cbc", data_key_, frame_of(record(5)), true);
  EXPECT_EQ(Bytes(f1.begin(), f1.begin() + 3), (Bytes{0x05, 0x01, 0x01}));
  EXPECT_EQ(Bytes(f2.begin(), f2.begin() + 3), (Bytes{0x10, 0x01, 0x01}));
}

TEST_F(Ihcrypt, DeserializerRoundTripAndRefusedFrames) {
  for (int n : {0, 1, 14, 15, 100}) {
    SCOPED_TRACE(n);
    const Record r = record(n);
    Bytes frame = frame_of(r);
    Record back{};
    void* pv = &back;
    int remaining = static_cast<int>(frame.size());
    int size = 0;
    EXPECT_EQ(U_IHCRYPT_nGmsgDeserializer(&pv, frame.data(), &remaining, &size, &kWrapper), n);
    EXPECT_EQ(back.n, n);
    EXPECT_EQ(std::memcmp(back.data, r.data, static_cast<size_t>(n)), 0);
    // The deserializer leaves the payload's length in remaining, without the vector, length field
    // and padding.
    EXPECT_EQ(remaining, n);
  }
  // Lengths: under 32 or not a multiple of 16.
  for (int length : {0, 16, 31, 40, 47}) {
    // The buffer is 64 bytes for every case, so it is the stated length alone that gets the frame
    // refused.
    Bytes frame(64, 0xA5);
    Record back{};
    void* pv = &back;
    int remaining = length;
    int size = 0;
    EXPECT_EQ(U_IHCRYPT_nGmsgDeserializer(&pv, frame.data(), &remaining, &size, &kWrapper), -1) << length;
  }
  // A length field past the frame's end.
  U32 enc[U_AES_MAX_RK_WORDS];
  const int rounds = U_AES_nSetupEncrypt(enc, data_key_.data(), 128);
  // A frame of 32 bytes has 32 - 18 = 14 bytes for the payload, so a field of 14 just fits and 15
  // does not.
  for (int field : {15, 14}) {
    Bytes frame(32, 0);
    frame[16] = static_cast<U8>(field);
    // The frame is enciphered directly, because a length that contradicts the frame is not
    // something the serializer produces from a record.
    U_IHCRYPT_vChainEncrypt(frame.data(), 32, enc, rounds);
    Record back{};
    void* pv = &back;
    int remaining = 32;
    int size = 0;
    EXPECT_EQ(U_IHCRYPT_nGmsgDeserializer(&pv, frame.data(), &remaining, &size, &kWrapper), field == 15 ? -1 : 14);
  }
}

TEST_F(Ihcrypt, SerializerErrors) {
  // A given buffer too small.
  U8 room[48];
  void* out = room;
  // A payload of 15 needs 48 bytes, so this is one byte short. As out is not null, remaining is
  // now the limit.
  int remaining = 47;
  int size = 0;
  const Record r15 = record(15);
  EXPECT_EQ(U_IHCRYPT_nGmsgSerializer(&r15, &out, &remaining, &size, &kWrapper), IHCRYPT_ERR_ROOM);
  remaining = 48;
  EXPECT_EQ(U_IHCRYPT_nGmsgSerializer(&r15, &out, &remaining, &size, &kWrapper), 48);
  EXPECT_EQ(size, 48);
  // The payload type's failure comes back, nothing is kept and the vector stays.
  U8 before[16];
  // The vector is read before and after the failing call, since a failed frame must not use up a
  // counter step.
  U_IHCRYPT_vGetIVector(before);
  Record bad{};
  bad.n = -7;
  out = nullptr;
  EXPECT_EQ(U_IHCRYPT_nGmsgSerializer(&bad, &out, &remaining, &size, &kWrapper), -7);
  EXPECT_EQ(out, nullptr);
  U8 after[16];
  U_IHCRYPT_vGetIVector(after);
  EXPECT_EQ(std::memcmp(before, after, 16), 0);
  // No payload type.
  G_DATA_TYPE bare{};
  EXPECT_EQ(U_IHCRYPT_nGmsgSerializer(&r15, &out, &remaining, &size, &bare), -1);
  // The wrapper states neither a length nor an alignment, even for a record it can serialize.
  EXPECT_EQ(U_IHCRYPT_nGmsgLength(&r15, &kWrapper), -1);
  EXPECT_EQ(U_IHCRYPT_nGmsgAlignment(0, &kWrapper), -1);
  // The counter is shared by the whole program, so it is reset before the call is counted.
  s_deallocated = 0;
  EXPECT_EQ(U_IHCRYPT_nGmsgDeallocator(&bad, TRUE, &kWrapper), 1);
  EXPECT_EQ(s_deallocated, 1);
  U_IHELMO_COMMON_vGenerateIwakerUID(nullptr);  // reserved: nothing to see
}

}  // namespace
