// Byte order of the card files: every field is little-endian, as the unit's
// processor is, so nothing is ever swapped; the readers assemble their values
// from the bytes so the host's own order never matters.
#pragma once

#include <cstdio>

#include "lakechart/chartlib.h"

// FALSE: card fields need no swapping.
CL_BOOL IsByteSwapNeeded();
// Leave the 16- or 32-bit value read from a card file as it is.
void swap16(void* p);
void swap32(void* p);

// 2, 4 or 8 bytes read with db_fread, little-endian; bytes a short read
// leaves out count as 0.
short cl_freadS16(FILE* f);
int cl_freadS32(FILE* f);
double cl_freadF64(FILE* f);
// Calls of cl_freadS32 so far.
extern int nCalls;
