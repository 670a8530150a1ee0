// The coprocessor link: the hardware facade of the sonar DSP.
//
// It downloads the DSP program the unit carries, opens the data device and the
// three analog inputs once, owns the shared transfer buffer, moves transmit
// requests out and echo blocks in, and publishes the analog inputs in the
// system database. It has no thread of its own: the ping task, the transducer
// detection and the sonar simulator call it.
#pragma once

#include <array>
#include <cstddef>

#include "board/dsp_firmware.h"
#include "runtime/types.h"

// The DSP program image, written unchanged to the download device.
extern const std::array<U8, board::DSP_FIRMWARE_SIZE> au8SonarCoprocessorFwUpdateImage;

// The transfer buffer: room for 89000 samples, a 38-byte block head and 108
// bytes more. Taken at the first initialisation and never released. The
// first 142 bytes hold the outgoing request; a receive overwrites it from
// byte 0 with an echo block.
inline constexpr std::size_t COPROC_DATA_BLOCK_SIZE = 89146;
extern U8* gpu8NonCachedDataBlock;

enum COPROC_DATA_DIRECTION : U32 { SEND_TO_COPROC = 1, RECEIVE_FROM_COPROC = 2 };

// Makes the link ready; safe to call again (does only what is missing). No
// download device is fatal ("No bfin coprocessor device present").
void H_COPROC_vInitialize();
// Send: writes the 142-byte request at pau8Data (u32TransferSize unused) and
// returns -1. Receive: reads one echo block of at most the read size into
// pau8Data (which must hold COPROC_DATA_BLOCK_SIZE bytes) and returns what the
// read returned. Anything else, or no data device: -1.
S32 H_COPROC_s32Transfer(U8* pau8Data, U32 u32TransferSize, COPROC_DATA_DIRECTION eDirection);
// Reads the analog inputs, at most once per 500 ms, and publishes them.
void H_COPROC_vReadAdcInputs();
BOOLEAN H_COPROC_bCoprocessorReady();
// The firmware download alone.
void H_COPROC_vLoadBlackfin();
// Nothing to do on this board.
void H_COPROC_vSimulate(BOOLEAN bSimulate);
void H_COPROC_vRefresh();

// The analog inputs are switched off for the rest of the run (an input did not open).
BOOLEAN H_COPROC_bAdcDisabled();
// The bytes the next receive asks for.
U32 H_COPROC_u32ReadSize();
// Tests: close everything and forget the read size, the readings and the
// analog-input switch (the buffer stays).
void H_COPROC_vResetForTests();
