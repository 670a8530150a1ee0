// Base64 with the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/") and
// "=" padding. The texts and buffers returned are blocks of message memory
// (H_MEMORY_pvMalloc) that the caller releases with H_MEMORY_vFree.
#pragma once

#include "runtime/types.h"

// The zero-terminated Base64 text of nBufferLen bytes, padded with "=" to a
// multiple of 4 characters; null for a null buffer, a length of 0 or below,
// or one whose text would not fit the largest block (over 614,919 bytes).
char* BASE64_pcEncode(U8* pu8Buffer, int nBufferLen);

// The bytes of a Base64 text, their count in *pnBufferLen. Never null for a
// text (an empty text gives a block with a count of 0); null, with a count of
// 0, only for a null text or one too long for the largest block (its bytes
// over 819,896), which is logged and refused rather than ending the process. Characters outside the alphabet are not checked:
// validate first with BASE64_bIsBase64.
U8* BASE64_pu8Decode(const char* pcInput, int* pnBufferLen);

// TRUE when the text is empty, or is a multiple of 4 characters long, all of
// the alphabet or "=", with no "=" before the last three positions.
BOOLEAN BASE64_bIsBase64(const char* pcInput);
