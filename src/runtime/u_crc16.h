// The 16-bit CCITT CRC (polynomial 0x1021, most significant bit first) in its
// table-driven form, used by the waypoint hashing and by XMODEM.
//
// The message bytes enter at the low end of the register, so the register is
// the CRC of the message only after two more zero bytes have been fed: XMODEM
// feeds them, the waypoint hashing uses the register as it stands. Over "abc"
// from 0 the register is 0x1EE4; after two zero bytes 0x9DD6, the
// CRC-16/XMODEM of "abc".
#pragma once

#include "runtime/types.h"

// One step of the table CRC: the register after feeding u8_DataByte.
U16 U_CRC16_u16CrcByte(U8 u8_DataByte, U16 u16_Crc);

// Feeds u16_NumberBytes bytes in order into *u16_Crc, after clearing it when
// bInitCrcFlag is TRUE.
void U_CRC16_vCrc16(U16* u16_Crc, U8* u8_DataPtr, U16 u16_NumberBytes, BOOLEAN bInitCrcFlag);

// Feeds the high byte and then the low byte of *u16_DataPtr into *u16_Crc,
// after clearing it when bInitCrcFlag is TRUE (the register then equals the
// value).
void U_CRC16_vCrcU16HighLow(U16* u16_Crc, U16* u16_DataPtr, BOOLEAN bInitCrcFlag);
