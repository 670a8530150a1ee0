/*
 * Builds the AES lookup tables at compile time from arithmetic in GF(2^8) and runs the cipher on
 * them, one block at a time. The S-boxes come first, then the round tables, which merge
 * substitution and column mixing into one 32-bit lookup per byte. A set-up function expands the
 * key into the caller's word array and returns a round count, and the caller hands both to the
 * matching block function. The tables are constants and the round keys belong to the caller, so
 * nothing is kept between calls.
 */
#include "runtime/u_aes.h"

#include <array>
#include <cstring>

namespace {

// ---- Constant tables, computed at compile time from the field GF(2^8) ----

constexpr U8 xtime(U8 a) { return static_cast<U8>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00)); }

// Shift-and-add multiplication in the field: each set bit of b XORs in the matching doubling of a.
// For b = 3 the product is a ^ xtime(a).
constexpr U8 gmul(U8 a, U8 b) {
  U8 product = 0;
  while (b != 0) {
    if (b & 1) {
      product ^= a;
    }
    a = xtime(a);
    b >>= 1;
  }
  return product;
}

// The multiplicative inverse is a^254 (0 maps to 0).
constexpr U8 ginv(U8 a) {
  U8 result = 1;
  U8 base = a;
  // Square and multiply: 254 is 11111110 in binary, so the first pass only squares and the next
  // seven multiply in a^2, a^4 and so on up to a^128, whose exponents add up to 254.
  for (unsigned e = 254; e != 0; e >>= 1) {
    if (e & 1) {
      result = gmul(result, base);
    }
    base = gmul(base, base);
  }
  return a == 0 ? 0 : result;
}

constexpr U8 rotl8(U8 x, int n) { return static_cast<U8>((x << n) | (x >> (8 - n))); }

struct SBoxes {
  std::array<U8, 256> fwd{};
  std::array<U8, 256> inv{};
};

constexpr SBoxes make_sboxes() {
  SBoxes boxes;
  for (unsigned i = 0; i < 256; ++i) {
    const U8 b = ginv(static_cast<U8>(i));
    // The affine step of the S-box. For i = 0 the inverse is 0, the rotations vanish and 0x63
    // remains, the value asserted below.
    const U8 s = static_cast<U8>(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
    boxes.fwd[i] = s;
    // The S-box is a permutation, so this pass writes each slot of inv exactly once.
    boxes.inv[s] = static_cast<U8>(i);
  }
  return boxes;
}

constexpr SBoxes kBoxes = make_sboxes();
constexpr const std::array<U8, 256>& Te4 = kBoxes.fwd;  // S-box
constexpr const std::array<U8, 256>& Td4 = kBoxes.inv;  // inverse S-box
static_assert(Te4[0x00] == 0x63 && Te4[0x53] == 0xED && Td4[0x63] == 0x00);

constexpr U32 word(U8 b0, U8 b1, U8 b2, U8 b3) {
  return (static_cast<U32>(b0) << 24) | (static_cast<U32>(b1) << 16) | (static_cast<U32>(b2) << 8) | b3;
}

constexpr U32 ror8(U32 w) { return (w >> 8) | (w << 24); }

// Round tables: Te0[x] is the MixColumns column (2s, s, s, 3s) of s = S[x];
// Td0[x] the InvMixColumns column (14i, 9i, 13i, 11i) of i = InvS[x];
// tables 1 to 3 are the same rotated right by 8, 16 and 24 bits.
using RoundTables = std::array<std::array<U32, 256>, 4>;

// Each table serves one row of the state, and the rotation moves the row 0 column down to row k.
// For x = 0, s is 0x63, 2s is 0xC6 and 3s is 0xA5, so t[0][0] is 0xC66363A5 and t[1][0] is
// 0xA5C66363.
constexpr RoundTables make_enc_tables() {
  RoundTables t{};
  for (unsigned x = 0; x < 256; ++x) {
    const U8 s = Te4[x];
    t[0][x] = word(gmul(s, 2), s, s, gmul(s, 3));
    for (int k = 1; k < 4; ++k) {
      t[k][x] = ror8(t[k - 1][x]);
    }
  }
  return t;
}

constexpr RoundTables make_dec_tables() {
  RoundTables t{};
  for (unsigned x = 0; x < 256; ++x) {
    const U8 i = Td4[x];
    t[0][x] = word(gmul(i, 14), gmul(i, 9), gmul(i, 13), gmul(i, 11));
    for (int k = 1; k < 4; ++k) {
      t[k][x] = ror8(t[k - 1][x]);
    }
  }
  return t;
}

constexpr RoundTables Te = make_enc_tables();
constexpr RoundTables Td = make_dec_tables();
static_assert(Te[0][0] == 0xC66363A5u && Td[0][0] == 0x51F4A750u);

// Round constants x^(i-1) in the top byte, for the key expansion.
constexpr std::array<U32, 10> rcon = {
    0x01000000u, 0x02000000u, 0x04000000u, 0x08000000u, 0x10000000u,
    0x20000000u, 0x40000000u, 0x80000000u, 0x1B000000u, 0x36000000u,
};

// n counts from the most significant byte, so it equals the byte's row in a state column: 0 is
// bits 31 to 24, 3 is bits 7 to 0.
constexpr U8 byte_of(U32 w, int n) { return static_cast<U8>(w >> (24 - 8 * n)); }

U32 load_be(const U8* p) { return word(p[0], p[1], p[2], p[3]); }

void store_be(U8* p, U32 w) {
  p[0] = byte_of(w, 0);
  p[1] = byte_of(w, 1);
  p[2] = byte_of(w, 2);
  p[3] = byte_of(w, 3);
}

U32 sub_word(U32 w) { return word(Te4[byte_of(w, 0)], Te4[byte_of(w, 1)], Te4[byte_of(w, 2)], Te4[byte_of(w, 3)]); }

U32 rot_word(U32 w) { return (w << 8) | (w >> 24); }

int rounds_for(int keybits) {
  switch (keybits) {
    case 128:
      return 10;
    case 192:
      return 12;
    case 256:
      return 14;
    default:
      return 0;
  }
}

// The round count decides how far the block functions read into rk, 4 × (nrounds + 1) words, so it
// is checked before rk is touched.
bool valid_rounds(int nrounds) { return nrounds == 10 || nrounds == 12 || nrounds == 14; }

}  // namespace

// The first nk words are the key itself; each later word is the one nk places back XORed with its
// predecessor, transformed at certain positions. A 128-bit key has nk 4 and fills 44 words, a
// 256-bit key nk 8 and 60 words.
int U_AES_nSetupEncrypt(U32* rk, const U8* key, int keybits) {
  const int nrounds = rounds_for(keybits);
  if (nrounds == 0 || rk == nullptr || key == nullptr) {
    return 0;
  }
  const int nk = keybits / 32;
  const int words = 4 * (nrounds + 1);
  for (int i = 0; i < nk; ++i) {
    rk[i] = load_be(key + 4 * i);
  }
  for (int i = nk; i < words; ++i) {
    U32 temp = rk[i - 1];
    if (i % nk == 0) {
      // The index stays inside rcon: a 128-bit key gets furthest, with i = 40 using rcon[9], the
      // last entry.
      temp = sub_word(rot_word(temp)) ^ rcon[i / nk - 1];
    } else if (nk > 6 && i % nk == 4) {
      // Reached for 256-bit keys alone (nk 8): an extra substitution halfway through each group of
      // eight words.
      temp = sub_word(temp);
    }
    rk[i] = rk[i - nk] ^ temp;
  }
  return nrounds;
}

// Expands the key as for encryption and then reworks the words in place, so one array holds either
// an encryption or a decryption schedule, not both.
int U_AES_nSetupDecrypt(U32* rk, const U8* key, int keybits) {
  const int nrounds = U_AES_nSetupEncrypt(rk, key, keybits);
  if (nrounds == 0) {
    return 0;
  }
  // Reverse the order of the round keys, four words at a time.
  for (int i = 0, j = 4 * nrounds; i < j; i += 4, j -= 4) {
    // With 10 rounds, words 0 to 3 trade places with words 40 to 43, and the middle round key at
    // word 20 stays where it is.
    for (int k = 0; k < 4; ++k) {
      const U32 t = rk[i + k];
      rk[i + k] = rk[j + k];
      rk[j + k] = t;
    }
  }
  // InvMixColumns of every round key but the first and the last: Td[k][S[b]]
  // is the inverse-mixed column of the byte b in row k.
  for (int i = 4; i < 4 * nrounds; ++i) {
    const U32 w = rk[i];
    // Td undoes the S-box before it multiplies, so each byte goes through Te4 first; the two
    // cancel and the column mixing alone remains.
    rk[i] =
        Td[0][Te4[byte_of(w, 0)]] ^ Td[1][Te4[byte_of(w, 1)]] ^ Td[2][Te4[byte_of(w, 2)]] ^ Td[3][Te4[byte_of(w, 3)]];
  }
  return nrounds;
}

void U_AES_vEncrypt(const U32* rk, int nrounds, const U8* plaintext, U8* ciphertext) {
  if (ciphertext == nullptr) {
    return;
  }
  if (!valid_rounds(nrounds) || rk == nullptr || plaintext == nullptr) {
    std::memset(ciphertext, 0, 16);
    return;
  }
  // The whole block is read before anything is written: the buffers may be one.
  U32 s0 = load_be(plaintext) ^ rk[0];
  U32 s1 = load_be(plaintext + 4) ^ rk[1];
  U32 s2 = load_be(plaintext + 8) ^ rk[2];
  U32 s3 = load_be(plaintext + 12) ^ rk[3];

  for (int r = 1; r < nrounds; ++r) {
    const U32* k = rk + 4 * r;
    // Each lookup substitutes and mixes one byte, and taking row k from the column k places to the
    // right does the ShiftRows. Every new column needs a byte from all four old ones, so s0 to s3
    // change only after t0 to t3 are complete.
    const U32 t0 = Te[0][byte_of(s0, 0)] ^ Te[1][byte_of(s1, 1)] ^ Te[2][byte_of(s2, 2)] ^ Te[3][byte_of(s3, 3)] ^ k[0];
    const U32 t1 = Te[0][byte_of(s1, 0)] ^ Te[1][byte_of(s2, 1)] ^ Te[2][byte_of(s3, 2)] ^ Te[3][byte_of(s0, 3)] ^ k[1];
    const U32 t2 = Te[0][byte_of(s2, 0)] ^ Te[1][byte_of(s3, 1)] ^ Te[2][byte_of(s0, 2)] ^ Te[3][byte_of(s1, 3)] ^ k[2];
    const U32 t3 = Te[0][byte_of(s3, 0)] ^ Te[1][byte_of(s0, 1)] ^ Te[2][byte_of(s1, 2)] ^ Te[3][byte_of(s2, 3)] ^ k[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }

  // Last round: SubBytes and ShiftRows without MixColumns.
  const U32* k = rk + 4 * nrounds;
  store_be(ciphertext, word(Te4[byte_of(s0, 0)], Te4[byte_of(s1, 1)], Te4[byte_of(s2, 2)], Te4[byte_of(s3, 3)]) ^ k[0]);
  store_be(ciphertext + 4,
           word(Te4[byte_of(s1, 0)], Te4[byte_of(s2, 1)], Te4[byte_of(s3, 2)], Te4[byte_of(s0, 3)]) ^ k[1]);
  store_be(ciphertext + 8,
           word(Te4[byte_of(s2, 0)], Te4[byte_of(s3, 1)], Te4[byte_of(s0, 2)], Te4[byte_of(s1, 3)]) ^ k[2]);
  store_be(ciphertext + 12,
           word(Te4[byte_of(s3, 0)], Te4[byte_of(s0, 1)], Te4[byte_of(s1, 2)], Te4[byte_of(s2, 3)]) ^ k[3]);
}

// The schedule must come from U_AES_nSetupDecrypt, which puts the last encryption round key at
// rk[0]. An encryption schedule has the same length and would pass the checks, but it gives a
// wrong block.
void U_AES_vDecrypt(const U32* rk, int nrounds, const U8* ciphertext, U8* plaintext) {
  if (plaintext == nullptr) {
    return;
  }
  if (!valid_rounds(nrounds) || rk == nullptr || ciphertext == nullptr) {
    std::memset(plaintext, 0, 16);
    return;
  }
  U32 s0 = load_be(ciphertext) ^ rk[0];
  U32 s1 = load_be(ciphertext + 4) ^ rk[1];
  U32 s2 = load_be(ciphertext + 8) ^ rk[2];
  U32 s3 = load_be(ciphertext + 12) ^ rk[3];

  // The inverse ShiftRows takes row k from the column k places to the left.
  for (int r = 1; r < nrounds; ++r) {
    const U32* k = rk + 4 * r;
    // The key is added after the mixing, as in encryption. This works because InvMixColumns is
    // linear over XOR and the set-up has already applied it to these middle round keys.
    const U32 t0 = Td[0][byte_of(s0, 0)] ^ Td[1][byte_of(s3, 1)] ^ Td[2][byte_of(s2, 2)] ^ Td[3][byte_of(s1, 3)] ^ k[0];
    const U32 t1 = Td[0][byte_of(s1, 0)] ^ Td[1][byte_of(s0, 1)] ^ Td[2][byte_of(s3, 2)] ^ Td[3][byte_of(s2, 3)] ^ k[1];
    const U32 t2 = Td[0][byte_of(s2, 0)] ^ Td[1][byte_of(s1, 1)] ^ Td[2][byte_of(s0, 2)] ^ Td[3][byte_of(s3, 3)] ^ k[2];
    const U32 t3 = Td[0][byte_of(s3, 0)] ^ Td[1][byte_of(s2, 1)] ^ Td[2][byte_of(s1, 2)] ^ Td[3][byte_of(s0, 3)] ^ k[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }

  // This round key is the first 16 bytes of the cipher key, left unmixed by the set-up because the
  // last round has no InvMixColumns.
  const U32* k = rk + 4 * nrounds;
  store_be(plaintext, word(Td4[byte_of(s0, 0)], Td4[byte_of(s3, 1)], Td4[byte_of(s2, 2)], Td4[byte_of(s1, 3)]) ^ k[0]);
  store_be(plaintext + 4,
           word(Td4[byte_of(s1, 0)], Td4[byte_of(s0, 1)], Td4[byte_of(s3, 2)], Td4[byte_of(s2, 3)]) ^ k[1]);
  store_be(plaintext + 8,
           word(Td4[byte_of(s2, 0)], Td4[byte_of(s1, 1)], Td4[byte_of(s0, 2)], Td4[byte_of(s3, 3)]) ^ k[2]);
  store_be(plaintext + 12,
           word(Td4[byte_of(s3, 0)], Td4[byte_of(s2, 1)], Td4[byte_of(s1, 2)], Td4[byte_of(s0, 3)]) ^ k[3]);
}
