/*
 * Takes a beam and a frequency and ignores both.
 */
#include "board/h_recselect.h"

void H_RECSELECT_vConnectElementToReceiver(int, U32) {}
