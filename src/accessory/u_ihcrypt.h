// The steering-system link cipher: AES with a fixed 256-bit authentication
// key for the pairing challenge, a 128-bit data key agreed per link for
// everything else, and a per-message vector; and an enciphering wrapper type
// for the generic message layer.
//
// Enciphered frame (a multiple of 16 bytes, at least 32): the message vector
// (16 bytes), the payload length n (U16, little-endian), the payload as its
// type writes it, and up to the end bytes of the previous message vector.
// The whole frame is enciphered in CBC mode with the data key, the first
// block without chaining, so the vector starts the chain for the rest.
#pragma once

#include "accessory/u_gmsg_types.h"
#include "runtime/types.h"

// The challenge record of the pairing: three blocks.
struct IHCRYPT_AUTH {
  U8 au8Random[16];
  U8 au8Key[16];
  U8 au8Chal[16];
};
static_assert(sizeof(IHCRYPT_AUTH) == 48);

inline constexpr int IHCRYPT_BLOCK = 16;
inline constexpr int IHCRYPT_HEADER = 18;  // vector and length
inline constexpr int IHCRYPT_MIN_FRAME = 32;
// The vector's counter (its first eight bytes, little-endian) grows by this
// with every frame.
inline constexpr U64 IHCRYPT_VECTOR_STEP = 11;

// Serialiser results.
inline constexpr int IHCRYPT_ERR_FRAME = -1;    // a frame of a bad length, or a bad type
inline constexpr int IHCRYPT_ERR_MEMORY = -3;   // no message memory
inline constexpr int IHCRYPT_ERR_ROOM = -10;    // the given buffer is too small

// Builds the authentication key from its initialiser and both its schedules.
void U_IHCRYPT_vInit();
// The authentication key U_IHCRYPT_vInit built (32 bytes).
void U_IHCRYPT_vAuthKey(U8 au8Key[32]);
// Schedules for a 16-byte data key.
void U_IHCRYPT_vSetDataKey(const U8* au8DataKey);
// Copies 16 bytes into the message vector.
void U_IHCRYPT_vSetIVector(const U8* pIVector);
// The message vector now (16 bytes).
void U_IHCRYPT_vGetIVector(U8* pIVector);

// CBC in place over u32DataLen / 16 blocks: block 0 enciphered directly,
// block i XORed with ciphertext block i - 1 first; deciphering runs from the
// last block to the first. A length that is not a whole number of blocks is
// refused (logged, nothing changed).
void U_IHCRYPT_vChainEncrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds);
void U_IHCRYPT_vChainDecrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds);
// The same over the three blocks of a challenge record, authentication key.
void U_IHCRYPT_vEncryptAuth(IHCRYPT_AUTH* pChal);
void U_IHCRYPT_vDecryptAuth(IHCRYPT_AUTH* pChal);
// The 16-byte response: the challenge enciphered as one block with the data key.
void U_IHCRYPT_vCalculateResponse(U8* pu8Resp, const U8* pu8Chal);

// The wrapper type's functions (pDataType->DataTypes[0] is the payload type).
// Writes the enciphered frame of a record: its length, or the payload type's
// negative result, IHCRYPT_ERR_MEMORY or IHCRYPT_ERR_ROOM.
int U_IHCRYPT_nGmsgSerializer(const void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                              const G_DATA_TYPE* pDataType);
// Deciphers a frame of *pnRemaining bytes in place and hands the payload to
// the payload type; -1 for a frame under 32 bytes, not a multiple of 16, or
// whose length field points past its end.
int U_IHCRYPT_nGmsgDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                const G_DATA_TYPE* pDataType);
int U_IHCRYPT_nGmsgDeallocator(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType);
// The wrapper has no static length or alignment: -1.
int U_IHCRYPT_nGmsgLength(const void* pvStruct, const G_DATA_TYPE* pDataType);
int U_IHCRYPT_nGmsgAlignment(int eAlignType, const G_DATA_TYPE* pDataType);
