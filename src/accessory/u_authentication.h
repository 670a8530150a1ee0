// The accessory challenge answer: an accessory sends a key number and a
// challenge enciphered with one of ten RSA key pairs that both sides hold;
// the unit deciphers it with that pair's private key and answers with the
// plain value.
//
// Blocks are arrays of `size` U64 values in message memory; the caller frees
// every returned block with H_MEMORY_vFree. A key number outside 0 to 9 (it
// comes from the peer), a missing block or a size of 0 or past the largest
// block gives NULL and a log line.
#pragma once

#include "runtime/types.h"

struct RSA_PublicKey {
  U64 e;  // public exponent
  U64 n;  // modulus, below 2^32
};

struct RSA_PrivateKey {
  U64 e;
  U64 n;
  U64 d;  // private exponent: the inverse of e modulo the pair's totient
};

inline constexpr int AUTH_KEY_COUNT = 10;

// The key tables, indexed by key number; entry k of both is one pair.
extern const RSA_PublicKey s_PublicKeys[AUTH_KEY_COUNT];
extern const RSA_PrivateKey s_PrivateKeys[AUTH_KEY_COUNT];

// `size` values rand() modulo n of the public key, the generator seeded with
// the calendar seconds of the service clock on every call.
U64* U_AUTHENTICATION_ullGetRandomPlaintext(int key, int size);
// plaintext[i]^e mod n of the public key.
U64* U_AUTHENTICATION_ullConvertToCiphertext(int key, int size, const U64* plaintext);
// ciphertext[i]^d mod n of the private key.
U64* U_AUTHENTICATION_ullConvertToPlaintext(int key, int size, const U64* ciphertext);
