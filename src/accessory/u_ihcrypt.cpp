// The steering-system link cipher and its enciphering wrapper type.
#include "accessory/u_ihcrypt.h"

#include <cstring>

#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/u_aes.h"

namespace {

// The authentication key's initialiser; U_IHCRYPT_vInit mixes it into the key.
constexpr U8 s_au8iHelmoKeyInit[32] = {
    0x5C, 0x1E, 0xA7, 0x39, 0xD2, 0x64, 0x0B, 0xF8, 0x83, 0x4D, 0xE6, 0x17, 0xB0, 0x72, 0x2F, 0xC9,
    0x9A, 0x36, 0xE1, 0x58, 0x0D, 0xAF, 0x74, 0xC3, 0x21, 0x8E, 0x4B, 0xF5, 0x67, 0x90, 0x3C, 0xD8,
};
// The mixing pass: byte i takes in two others at fixed offsets.
constexpr int kMixA = 13;
// An odd factor makes (i * 7 + 5) % 32 reach each key byte once over the 32 rounds of the loop.
constexpr int kMixMul = 7;
constexpr int kMixAdd = 5;

U8 s_au8AuthKey[32];
U32 s_au32AuthEncryptRkey[U_AES_MAX_RK_WORDS];
U32 s_au32AuthDecryptRkey[U_AES_MAX_RK_WORDS];
int s_nAuthRounds = 0;  // 14 once initialised
// AES-128 needs eleven round keys of four words, hence 44.
U32 s_au32DataEncryptRkey[44];
U32 s_au32DataDecryptRkey[44];
int s_nDataRounds = 0;  // 10 once a data key is set; until then blocks come out as zeros
// Sending state: the serialiser advances the first eight bytes as a counter, while the last eight
// stay as U_IHCRYPT_vSetIVector left them.
U8 s_au8IVector[16];

void xor_block(U8* out, const U8* with) {
  for (int i = 0; i < IHCRYPT_BLOCK; ++i) out[i] ^= with[i];
}

// Zero counts as whole, so an empty buffer passes and the chain loops simply do nothing.
bool whole_blocks(U32 len) {
  if (len % IHCRYPT_BLOCK == 0) return true;
  log_me("IHCRYPT: %u bytes are not whole blocks: not enciphered", static_cast<unsigned>(len));
  return false;
}

// Works front to back because each block is XORed with its predecessor, which must already be
// ciphertext.
void chain_encrypt(U8* data, U32 blocks, const U32* rk, int rounds) {
  for (U32 i = 0; i < blocks; ++i) {
    U8* block = data + i * IHCRYPT_BLOCK;
    if (i > 0) xor_block(block, block - IHCRYPT_BLOCK);
    U_AES_vEncrypt(rk, rounds, block, block);
  }
}

// Works back to front so that the preceding block is still ciphertext when it is XORed in; going
// forward would already have overwritten it with plaintext.
void chain_decrypt(U8* data, U32 blocks, const U32* rk, int rounds) {
  for (U32 i = blocks; i-- > 0;) {
    U8* block = data + i * IHCRYPT_BLOCK;
    U_AES_vDecrypt(rk, rounds, block, block);
    if (i > 0) xor_block(block, block - IHCRYPT_BLOCK);
  }
}

// Null covers a missing descriptor, a missing list and an empty first element; the callers turn it
// into IHCRYPT_ERR_FRAME.
const G_DATA_TYPE* payload_type(const G_DATA_TYPE* wrapper) {
  if (wrapper == nullptr || wrapper->DataTypes == nullptr) return nullptr;
  return wrapper->DataTypes[0];
}

// The carry runs upwards from byte 0: F8 00 becomes 03 01, as 248 + 11 = 259 = 0x103. Past 64 bits
// the counter wraps.
void advance_vector() {
  U64 counter = 0;
  for (int i = 7; i >= 0; --i) counter = (counter << 8) | s_au8IVector[i];
  counter += IHCRYPT_VECTOR_STEP;
  for (int i = 0; i < 8; ++i) s_au8IVector[i] = static_cast<U8>(counter >> (8 * i));
}

}  // namespace

// Must run before the challenge functions, which use its schedules and round count. It restarts
// from the initialiser, so a repeated call gives the same key.
void U_IHCRYPT_vInit() {
  std::memcpy(s_au8AuthKey, s_au8iHelmoKeyInit, sizeof s_au8AuthKey);
  for (int i = 0; i < 32; ++i) {
    // The mixing is in place, so order matters: byte 0 takes in the raw bytes 13 and 5, but byte
    // 19 takes in bytes 0 and 10, both already mixed.
    s_au8AuthKey[i] ^= static_cast<U8>(s_au8AuthKey[(i + kMixA) % 32] ^ s_au8AuthKey[(i * kMixMul + kMixAdd) % 32]);
  }
  s_nAuthRounds = U_AES_nSetupEncrypt(s_au32AuthEncryptRkey, s_au8AuthKey, 256);
  U_AES_nSetupDecrypt(s_au32AuthDecryptRkey, s_au8AuthKey, 256);
}

void U_IHCRYPT_vAuthKey(U8 au8Key[32]) { std::memcpy(au8Key, s_au8AuthKey, sizeof s_au8AuthKey); }

void U_IHCRYPT_vSetDataKey(const U8* au8DataKey) {
  // A null key keeps the schedules of the previous one.
  if (au8DataKey == nullptr) return;
  s_nDataRounds = U_AES_nSetupEncrypt(s_au32DataEncryptRkey, au8DataKey, 128);
  U_AES_nSetupDecrypt(s_au32DataDecryptRkey, au8DataKey, 128);
}

void U_IHCRYPT_vSetIVector(const U8* pIVector) {
  if (pIVector != nullptr) std::memcpy(s_au8IVector, pIVector, sizeof s_au8IVector);
}

void U_IHCRYPT_vGetIVector(U8* pIVector) {
  if (pIVector != nullptr) std::memcpy(pIVector, s_au8IVector, sizeof s_au8IVector);
}

void U_IHCRYPT_vChainEncrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds) {
  // The length is tested last, so a null pointer is refused without a log line.
  if (pvData == nullptr || pu32RoundKey == nullptr || !whole_blocks(u32DataLen)) return;
  chain_encrypt(static_cast<U8*>(pvData), u32DataLen / IHCRYPT_BLOCK, pu32RoundKey, nRounds);
}

void U_IHCRYPT_vChainDecrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds) {
  if (pvData == nullptr || pu32RoundKey == nullptr || !whole_blocks(u32DataLen)) return;
  chain_decrypt(static_cast<U8*>(pvData), u32DataLen / IHCRYPT_BLOCK, pu32RoundKey, nRounds);
}

// The three fields are chained as one run of 48 bytes, so au8Key and au8Chal encipher differently
// when au8Random changes.
void U_IHCRYPT_vEncryptAuth(IHCRYPT_AUTH* pChal) {
  if (pChal == nullptr) return;
  U8 bytes[sizeof(IHCRYPT_AUTH)];
  std::memcpy(bytes, pChal, sizeof bytes);
  chain_encrypt(bytes, 3, s_au32AuthEncryptRkey, s_nAuthRounds);
  std::memcpy(pChal, bytes, sizeof bytes);
}

void U_IHCRYPT_vDecryptAuth(IHCRYPT_AUTH* pChal) {
  if (pChal == nullptr) return;
  U8 bytes[sizeof(IHCRYPT_AUTH)];
  std::memcpy(bytes, pChal, sizeof bytes);
  chain_decrypt(bytes, 3, s_au32AuthDecryptRkey, s_nAuthRounds);
  std::memcpy(pChal, bytes, sizeof bytes);
}

void U_IHCRYPT_vCalculateResponse(U8* pu8Resp, const U8* pu8Chal) {
  if (pu8Resp == nullptr || pu8Chal == nullptr) return;
  U_AES_vEncrypt(s_au32DataEncryptRkey, s_nDataRounds, pu8Chal, pu8Resp);
}

int U_IHCRYPT_nGmsgSerializer(const void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                              const G_DATA_TYPE* pDataType) {
  const G_DATA_TYPE* payload = payload_type(pDataType);
  if (payload == nullptr || payload->pfLength == nullptr || payload->pfSerialize == nullptr ||
      ppvSerialized == nullptr || pnRemaining == nullptr || pnSize == nullptr) {
    return IHCRYPT_ERR_FRAME;
  }
  // The payload is measured first because its length fixes the frame size and the room offered to
  // its serialiser.
  const int length = payload->pfLength(pvStruct, payload);
  if (length < 0) return length;
  if (length > 0xFFFF) {
    log_me("IHCRYPT: a payload of %d bytes does not fit the length field: not sent", length);
    return IHCRYPT_ERR_FRAME;
  }
  // Rounds up to whole blocks: 14 payload bytes give 32, 15 give 48, and none still give 32, the
  // minimum frame.
  const int total = (length + IHCRYPT_HEADER + IHCRYPT_BLOCK - 1) / IHCRYPT_BLOCK * IHCRYPT_BLOCK;
  bool allocated = false;
  if (*ppvSerialized == nullptr) {
    void* block = H_MEMORY_pvMallocNoWait(static_cast<U32>(total));
    if (block == nullptr) return IHCRYPT_ERR_MEMORY;
    *ppvSerialized = block;
    *pnRemaining = total;
    *pnSize = 0;
    allocated = true;
  } else if (*pnRemaining < total) {
    return IHCRYPT_ERR_ROOM;
  }
  // The tail goes in before the payload, which then overwrites its share. With 20 payload bytes
  // the frame is 48 long and bytes 38 to 47 keep vector bytes 6 to 15.
  U8* frame = static_cast<U8*>(*ppvSerialized);
  // Where the payload does not reach, the previous vector is the padding.
  std::memcpy(frame + total - IHCRYPT_BLOCK, s_au8IVector, IHCRYPT_BLOCK);
  void* at = frame + IHCRYPT_HEADER;
  int room = length;
  int written = 0;
  const int r = payload->pfSerialize(pvStruct, &at, &room, &written, payload);
  if (r < 0 || r > length) {
    // Only a block allocated here is freed; a caller's buffer stays with the caller, though its
    // contents may have changed.
    if (allocated) {
      H_MEMORY_vFree(frame);
      *ppvSerialized = nullptr;
      *pnRemaining = 0;
    }
    return r < 0 ? r : IHCRYPT_ERR_FRAME;
  }
  // Comes after the payload has succeeded, so a failed record uses up no vector, and after the
  // padding has taken the old one.
  advance_vector();
  std::memcpy(frame, s_au8IVector, IHCRYPT_BLOCK);
  // Low byte first: 300 is stored as 2C 01.
  frame[16] = static_cast<U8>(length & 0xFF);
  frame[17] = static_cast<U8>(length >> 8);
  // Must be last, since the vector and length are enciphered too.
  chain_encrypt(frame, static_cast<U32>(total / IHCRYPT_BLOCK), s_au32DataEncryptRkey, s_nDataRounds);
  *pnSize = total;
  return total;
}

// Deciphers in the caller's buffer, which is left changed even when the length field is then
// refused, so the same buffer cannot be read twice. The message vector used for sending is not
// touched.
int U_IHCRYPT_nGmsgDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                const G_DATA_TYPE* pDataType) {
  const G_DATA_TYPE* payload = payload_type(pDataType);
  if (payload == nullptr || payload->pfDeserialize == nullptr || pvSerialized == nullptr || pnRemaining == nullptr) {
    return IHCRYPT_ERR_FRAME;
  }
  const int length = *pnRemaining;
  if (length < IHCRYPT_MIN_FRAME || length % IHCRYPT_BLOCK != 0) return IHCRYPT_ERR_FRAME;
  U8* frame = static_cast<U8*>(pvSerialized);
  chain_decrypt(frame, static_cast<U32>(length / IHCRYPT_BLOCK), s_au32DataDecryptRkey, s_nDataRounds);
  const int n = frame[16] | (frame[17] << 8);
  // A 32-byte frame has room for at most 14 payload bytes. The payload type is then told n, which
  // keeps the padding out of its view.
  if (n > length - IHCRYPT_HEADER) return IHCRYPT_ERR_FRAME;
  *pnRemaining = n;
  return payload->pfDeserialize(ppvStruct, frame + IHCRYPT_HEADER, pnRemaining, pnSize, payload);
}

// The payload type receives its own descriptor, not the wrapper's.
int U_IHCRYPT_nGmsgDeallocator(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType) {
  const G_DATA_TYPE* payload = payload_type(pDataType);
  if (payload == nullptr || payload->pfDeallocate == nullptr) return IHCRYPT_ERR_FRAME;
  return payload->pfDeallocate(pvStruct, bTypeAllocated, payload);
}

// As a negative length, this also makes the serialiser stop early if a wrapper is itself used as a
// payload.
int U_IHCRYPT_nGmsgLength(const void* /*pvStruct*/, const G_DATA_TYPE* /*pDataType*/) { return -1; }

int U_IHCRYPT_nGmsgAlignment(int /*eAlignType*/, const G_DATA_TYPE* /*pDataType*/) { return -1; }
