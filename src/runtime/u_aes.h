// The AES block cipher (Rijndael with 128-bit blocks) for 128-, 192- and
// 256-bit keys, in the table-driven form: an encryption key schedule, a
// decryption key schedule for the equivalent inverse cipher, and single-block
// encryption and decryption. Chaining, initialisation vectors and padding
// belong to the callers.
//
// Key bytes and block bytes enter the words most significant byte first.
#pragma once

#include "runtime/types.h"

// Words of the largest key schedule (14 rounds): every round-key array holds
// at least this many.
inline constexpr int U_AES_MAX_RK_WORDS = 60;

// Fills the encryption round keys (4 × (rounds + 1) words) from the key of
// keybits 128, 192 or 256 (16, 24 or 32 bytes) and returns the number of
// rounds, 10, 12 or 14; any other keybits (or a null pointer) returns 0.
int U_AES_nSetupEncrypt(U32* rk, const U8* key, int keybits);

// Fills the decryption round keys: the encryption schedule in reverse round
// order, with the inverse MixColumns applied to every round key but the
// first and the last. Returns the number of rounds as U_AES_nSetupEncrypt.
int U_AES_nSetupDecrypt(U32* rk, const U8* key, int keybits);

// Encrypts one 16-byte block; nrounds is the result of U_AES_nSetupEncrypt.
// The two blocks may be the same buffer. A round count other than 10, 12 or
// 14 (a failed set-up) writes a block of zeros, never the plaintext.
void U_AES_vEncrypt(const U32* rk, int nrounds, const U8* plaintext, U8* ciphertext);

// Decrypts one 16-byte block with a schedule of U_AES_nSetupDecrypt. The two
// blocks may be the same buffer. A round count other than 10, 12 or 14
// writes a block of zeros.
void U_AES_vDecrypt(const U32* rk, int nrounds, const U8* ciphertext, U8* plaintext);
