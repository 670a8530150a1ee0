// The front of the edge-mark card's shoreline (the reader is
// u_scfslwrapper.h): the log-path selection forgets and verifies the card of
// the chosen slot, and the frame loader asks for the shoreline points of its
// box. Everything runs in the live-mapping task.
#pragma once

#include "runtime/types.h"

// Forgets the card; always FALSE.
BOOLEAN U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard();
// `cPath` is the card root with its trailing slash ("/mnt/mmc%d/"). Forgets
// the card, then loads it when "ScMaster/mwudgrid.bin" marks it as an
// edge-mark card: TRUE when it is usable.
BOOLEAN U_SHORELINEEXTRACTOR_bVerifyMWZeroCard(const char* cPath, S32 s32Device);
// TRUE while a card is loaded.
BOOLEAN U_SHORELINEEXTRACTOR_bEdgeMarkSLAviable();
// Prepares the box (WGS-84 degrees); FALSE without a card or without cells.
BOOLEAN U_SHORELINEEXTRACTOR_bPrepareSLTiling(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
// Appends the prepared box's shoreline points to the four arrays from
// `s32AddIndex` on, never at or past `s32AddBufferSize`; returns how many.
S32 U_SHORELINEEXTRACTOR_s32GetSL(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT,
                                  S32 s32AddIndex, S32 s32AddBufferSize);
