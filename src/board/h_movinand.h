// Raw sector access to the internal flash (the MoviNAND eMMC device), for
// the flash maintenance's image copy, image compare and imaging.
//
// The flash is numbered in 512-byte sectors from 0. On a desktop the
// simulated board keeps the raw flash in one regular file under the mapped
// root, "<TORVEX_ROOT>/movinand.img": the flash is as long as that file (a
// missing file is an empty flash), and writes past its end lengthen it.
// Nothing mounts that image: the flash's folder (the data directory) is
// separate from it. No block device is ever opened; under the root "/"
// there is no raw flash at all (reads give nothing, writes fail, logged).
#pragma once

#include <string>

#include "runtime/types.h"

inline constexpr U32 MOVINAND_SECTOR_BYTES = 512;

// Writes u32Bytes bytes at sector u32Sector on: TRUE when all were written.
BOOLEAN H_MOVINAND_bWriteSectors(U32 u32Sector, const U8* pu8Data, U32 u32Bytes);
// Reads up to u32Bytes bytes from sector u32Sector on: the number read,
// fewer at the end of the flash (0 past it or on a failure).
U32 H_MOVINAND_u32ReadSectors(U32 u32Sector, U8* pu8Data, U32 u32Bytes);
// The host file that holds the simulated flash ("" under the root "/").
std::string H_MOVINAND_sImagePath();
