// The AES block cipher: the FIPS-197 example vectors, key schedules, in-place
// operation, and agreement with OpenSSL's AES in ECB mode over random keys
// and blocks.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/u_aes.h"

namespace {

using Block = std::array<U8, 16>;
using Schedule = std::array<U32, U_AES_MAX_RK_WORDS>;

// Reads two digits per byte, so "69c4" gives 0x69, 0xc4. The bound i + 1 < size leaves out an odd
// last digit and yields an empty vector for empty text; std::stoul throws when a pair does not
// start with a hex digit.
std::vector<U8> hex_bytes(const std::string& hex) {
  std::vector<U8> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<U8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Always copies 16 bytes, so the text must hold at least 32 digits; a shorter one would make
// memcpy read past the end of v.
Block block_of(const std::string& hex) {
  const std::vector<U8> v = hex_bytes(hex);
  Block b{};
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// One row of the table below: rounds is the value both setup calls must return for keybits, and
// cipher is what kPlain encrypts to under key.
struct Vector {
  int keybits;
  int rounds;
  const char* key;
  const char* cipher;
};

// FIPS-197 appendix C: plaintext 00112233445566778899aabbccddeeff.
constexpr const char* kPlain = "00112233445566778899aabbccddeeff";
// Rows run by growing key size, and the decrypt-schedule test picks the 256-bit key by index 2, so
// new rows belong after these. The round count follows keybits / 32 + 6, for example 192 / 32 + 6
// = 12.
const Vector kAppendixC[] = {
    {128, 10, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {192, 12, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {256, 14, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
};

// Decryption starts from the published ciphertext, not from the block just encrypted, so matching
// errors in the two directions cannot cancel out.
TEST(Aes, AppendixCSeparateBuffers) {
  for (const Vector& v : kAppendixC) {
    SCOPED_TRACE(v.keybits);
    const std::vector<U8> key = hex_bytes(v.key);
    const Block plain = block_of(kPlain);
    const Block cipher = block_of(v.cipher);

    Schedule enc{};
    ASSERT_EQ(U_AES_nSetupEncrypt(enc.data(), key.data(), v.keybits), v.rounds);
    Block out{};
    U_AES_vEncrypt(enc.data(), v.rounds, plain.data(), out.data());
    EXPECT_EQ(out, cipher);

    Schedule dec{};
    ASSERT_EQ(U_AES_nSetupDecrypt(dec.data(), key.data(), v.keybits), v.rounds);
    Block back{};
    U_AES_vDecrypt(dec.data(), v.rounds, cipher.data(), back.data());
    EXPECT_EQ(back, plain);
  }
}

// Input and output are the same pointer here, which fails if a cipher routine writes output before
// it has read its whole input. Decryption works on what encryption left in buf, so this is also a
// round trip.
TEST(Aes, AppendixCInPlace) {
  for (const Vector& v : kAppendixC) {
    SCOPED_TRACE(v.keybits);
    const std::vector<U8> key = hex_bytes(v.key);
    Schedule enc{};
    Schedule dec{};
    const int nr = U_AES_nSetupEncrypt(enc.data(), key.data(), v.keybits);
    ASSERT_EQ(U_AES_nSetupDecrypt(dec.data(), key.data(), v.keybits), nr);

    Block buf = block_of(kPlain);
    U_AES_vEncrypt(enc.data(), nr, buf.data(), buf.data());
    EXPECT_EQ(buf, block_of(v.cipher));
    U_AES_vDecrypt(dec.data(), nr, buf.data(), buf.data());
    EXPECT_EQ(buf, block_of(kPlain));
  }
}

TEST(Aes, KeyExpansionLastWordsOfAppendixA) {
  struct Case {
    int keybits;
    const char* key;
    U32 first_derived;  // w[Nk]
    U32 last;           // w[4 × (Nr + 1) − 1]
  };
  const Case cases[] = {
      {128, "2b7e151628aed2a6abf7158809cf4f3c", 0xa0fafe17u, 0xb6630ca6u},
      {192, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 0xfe0c91f7u, 0x01002202u},
      {256, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 0x9ba35411u, 0x706c631eu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keybits);
    const std::vector<U8> key = hex_bytes(c.key);
    Schedule rk;
    // The marker shows which words the setup wrote; those past the end of the schedule must still
    // hold it afterwards.
    rk.fill(0xDEADBEEFu);
    const int nr = U_AES_nSetupEncrypt(rk.data(), key.data(), c.keybits);
    // There is one round key of four words more than there are rounds: 10 rounds need 4 * 11 = 44
    // words, 14 need 60. The key itself fills the first nk words (4, 6 or 8), so rk[nk] is the
    // first one computed.
    const int words = 4 * (nr + 1);
    const int nk = c.keybits / 32;
    // The key itself, big-endian, opens the schedule.
    EXPECT_EQ(rk[0], (U32{key[0]} << 24) | (U32{key[1]} << 16) | (U32{key[2]} << 8) | key[3]);
    EXPECT_EQ(rk[nk], c.first_derived);
    EXPECT_EQ(rk[words - 1], c.last);
    for (int i = words; i < U_AES_MAX_RK_WORDS; ++i) {
      EXPECT_EQ(rk[i], 0xDEADBEEFu) << "word " << i << " beyond the schedule was written";
    }
  }
}

TEST(Aes, DecryptScheduleEndsAreTheReversedEncryptionKeys) {
  const std::vector<U8> key = hex_bytes(kAppendixC[2].key);
  Schedule enc{};
  Schedule dec{};
  const int nr = U_AES_nSetupEncrypt(enc.data(), key.data(), 256);
  ASSERT_EQ(U_AES_nSetupDecrypt(dec.data(), key.data(), 256), nr);
  // Decryption applies the round keys in reverse order. With 14 rounds, dec[0..3] must equal
  // enc[56..59] and dec[56..59] must equal enc[0..3]; the keys in between are not compared.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(dec[k], enc[4 * nr + k]);  // first round key: the last, untouched
    EXPECT_EQ(dec[4 * nr + k], enc[k]);  // last round key: the first, untouched
  }
}

// The sizes include both neighbours of 128, multiples of 32 that AES does not define, zero and a
// negative value. A return of 0 is the only failure signal a caller gets.
TEST(Aes, UnsupportedKeySizesGiveNoRounds) {
  const std::vector<U8> key(32, 0x42);
  for (int bits : {0, 64, 127, 129, 160, 224, 512, -128}) {
    Schedule rk{};
    EXPECT_EQ(U_AES_nSetupEncrypt(rk.data(), key.data(), bits), 0) << bits;
    EXPECT_EQ(U_AES_nSetupDecrypt(rk.data(), key.data(), bits), 0) << bits;
  }
}

TEST(Aes, AFailedSetupNeverPassesThePlaintextOn) {
  Schedule rk{};
  const std::vector<U8> key(8, 0x11);
  const int nr = U_AES_nSetupEncrypt(rk.data(), key.data(), 64);
  ASSERT_EQ(nr, 0);
  // None of these counts is 10, 12 or 14; 9 and 15 lie just outside that range. The buffer starts
  // as plaintext, so a routine that simply returned early would fail the check: the output has to
  // be zeroed.
  for (int rounds : {nr, 9, 15, 100, -1}) {
    Block buf = block_of(kPlain);
    U_AES_vEncrypt(rk.data(), rounds, buf.data(), buf.data());
    EXPECT_EQ(buf, Block{}) << rounds;
    // Refilled because the encryption above left zeros, and decrypting those would pass without
    // proving anything.
    buf = block_of(kPlain);
    U_AES_vDecrypt(rk.data(), rounds, buf.data(), buf.data());
    EXPECT_EQ(buf, Block{}) << rounds;
  }
}

// ---- Against OpenSSL ----

const EVP_CIPHER* openssl_ecb(int keybits) {
  switch (keybits) {
    case 128:
      return EVP_aes_128_ecb();
    case 192:
      return EVP_aes_192_ecb();
    default:
      return EVP_aes_256_ecb();
  }
}

// Runs one block through OpenSSL as the expected value. A failure is recorded without stopping the
// test, and the block returned then is normally still zero.
Block openssl_block(int keybits, const std::vector<U8>& key, const Block& in, bool encrypt) {
  Block out{};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  // The chain stops at the first step that fails, so a null context is never used. Padding must be
  // off: with it on, a decrypting update holds back the last full block and len would be 0 instead
  // of 16.
  const bool ok = ctx != nullptr &&
                  EVP_CipherInit_ex(ctx, openssl_ecb(keybits), nullptr, key.data(), nullptr, encrypt ? 1 : 0) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                  EVP_CipherUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size())) == 1 && len == 16;
  EVP_CIPHER_CTX_free(ctx);
  EXPECT_TRUE(ok) << "OpenSSL refused the block";
  return out;
}

TEST(Aes, RandomKeysAndBlocksAgreeWithOpenSsl) {
  // The fixed seed makes every run of the same build draw the same keys and blocks, so a failing
  // trial named in the trace can be repeated.
  std::mt19937 rng(0x5EED1200u);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int keybits : {128, 192, 256}) {
    for (int trial = 0; trial < 64; ++trial) {
      std::vector<U8> key(static_cast<std::size_t>(keybits / 8));
      for (U8& b : key) b = static_cast<U8>(byte(rng));
      Block plain{};
      for (U8& b : plain) b = static_cast<U8>(byte(rng));
      SCOPED_TRACE(testing::Message() << keybits << " bits, trial " << trial);

      Schedule enc{};
      Schedule dec{};
      const int nr = U_AES_nSetupEncrypt(enc.data(), key.data(), keybits);
      ASSERT_EQ(U_AES_nSetupDecrypt(dec.data(), key.data(), keybits), nr);

      Block cipher{};
      U_AES_vEncrypt(enc.data(), nr, plain.data(), cipher.data());
      EXPECT_EQ(cipher, openssl_block(keybits, key, plain, true));

      // Decrypting a block OpenSSL made from random bytes.
      Block other{};
      for (U8& b : other) b = static_cast<U8>(byte(rng));
      // The decryption runs in place on a copy, since other must stay intact as OpenSSL's input
      // two lines further down.
      Block ours = other;
      U_AES_vDecrypt(dec.data(), nr, ours.data(), ours.data());
      EXPECT_EQ(ours, openssl_block(keybits, key, other, false));
    }
  }
}

}  // namespace
