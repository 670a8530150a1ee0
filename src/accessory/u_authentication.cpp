// The accessory challenge answer.
#include "accessory/u_authentication.h"

#include <cstdlib>

#include "accessory/u_modularmath.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"

namespace {

// The key number indexes the key tables, so each public function here checks it before its first
// table access; with ten pairs, 9 passes while 10 and -1 are refused.
bool key_ok(int key, const char* what) {
  if (key >= 0 && key < AUTH_KEY_COUNT) return true;
  log_me("AUTH: %s with key number %d (0 to %d): refused", what, key, AUTH_KEY_COUNT - 1);
  return false;
}

U64* new_block(int size, const char* what) {
  // Testing the sign first keeps a negative size from turning into a huge unsigned one, and the
  // product is taken in 64 bits so that it cannot wrap before the comparison: 3 values ask for 24
  // bytes.
  if (size <= 0 || static_cast<U64>(size) * sizeof(U64) > H_MEMORY_MAX_REQUEST) {
    log_me("AUTH: %s of %d values: refused", what, size);
    return nullptr;
  }
  return static_cast<U64*>(H_MEMORY_pvMalloc(static_cast<U32>(size) * sizeof(U64)));
}

U64* power_block(int size, const U64* in, U64 exponent, U64 modulus, const char* what) {
  // The input is tested before the block is allocated, so this refusal leaves nothing to free.
  if (in == nullptr) {
    log_me("AUTH: %s without values: refused", what);
    return nullptr;
  }
  U64* out = new_block(size, what);
  if (out == nullptr) return nullptr;
  for (int i = 0; i < size; ++i) out[i] = U_MODULARMATH_ullFastModularExponentiate(in[i], exponent, modulus);
  return out;
}

}  // namespace

U64* U_AUTHENTICATION_ullGetRandomPlaintext(int key, int size) {
  if (!key_ok(key, "a random block")) return nullptr;
  U64* out = new_block(size, "a random block");
  if (out == nullptr) return nullptr;
  std::srand(static_cast<unsigned>(svc_clock::wall_seconds()));
  for (int i = 0; i < size; ++i) out[i] = static_cast<U64>(std::rand()) % s_PublicKeys[key].n;
  return out;
}

U64* U_AUTHENTICATION_ullConvertToCiphertext(int key, int size, const U64* plaintext) {
  if (!key_ok(key, "enciphering")) return nullptr;
  return power_block(size, plaintext, s_PublicKeys[key].e, s_PublicKeys[key].n, "enciphering");
}

// Undoes the enciphering for values below n: with e 3, d 7 and n 33, 4 becomes 31 and 31 becomes 4
// again.
U64* U_AUTHENTICATION_ullConvertToPlaintext(int key, int size, const U64* ciphertext) {
  if (!key_ok(key, "deciphering")) return nullptr;
  return power_block(size, ciphertext, s_PrivateKeys[key].d, s_PrivateKeys[key].n, "deciphering");
}
