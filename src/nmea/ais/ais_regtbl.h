// The Maritime Identification Digits of the ITU: MID to country, in
// ascending MID order (208 to 210 stand twice), the fallback row
// {1000, "UKN", "UnKnown"} last. Made at build time from tools/ais/mid_table.txt.
#pragma once

#include "runtime/types.h"

struct AIS_REG_ROW {
  S32 MID;
  char Code[10];
  char Name[30];
};

extern const AIS_REG_ROW regTable[];
extern const int regTableRows;
