// The S-57 object class of an ENC feature (its definition's source id), and
// the classes the engine names. An unsigned 16-bit code: 0xFFFF stands for
// "no class" (a feature that is not an ENC feature, or any class in a query).
#pragma once

#include "tovrine/DuzTypes.h"

namespace DuzLib {

using DuzEncObjl = UInt16;

// Every named class, once: X(acronym, code). The constants below are made
// from it, and a test checks each against the published catalogue.
#define DUZ_ENC_OBJL_CLASSES(X) \
  X(BCNCAR, 5)                \
  X(BCNISD, 6)                \
  X(BCNLAT, 7)                \
  X(BCNSAW, 8)                \
  X(BCNSPP, 9)                \
  X(BRIDGE, 11)               \
  X(BOYCAR, 14)               \
  X(BOYINB, 15)               \
  X(BOYISD, 16)               \
  X(BOYLAT, 17)               \
  X(BOYSAW, 18)               \
  X(BOYSPP, 19)               \
  X(CTNARE, 27)               \
  X(COALNE, 30)               \
  X(DAYMAR, 39)               \
  X(DEPARE, 42)               \
  X(DEPCNT, 43)               \
  X(DRGARE, 46)               \
  X(LNDARE, 71)               \
  X(LIGHTS, 75)               \
  X(OBSTRN, 86)               \
  X(PIPOHD, 93)               \
  X(RESARE, 112)              \
  X(SLCONS, 122)              \
  X(SOUNDG, 129)              \
  X(TOPMAR, 144)              \
  X(UWTROC, 153)              \
  X(UNSARE, 154)              \
  X(WRECKS, 159)

#define DUZ_ENC_OBJL_CONSTANT(acronym, code) inline constexpr DuzEncObjl DuzEncObjl_##acronym = code;
DUZ_ENC_OBJL_CLASSES(DUZ_ENC_OBJL_CONSTANT)
#undef DUZ_ENC_OBJL_CONSTANT

// No object class: what a feature that is not from an ENC answers.
inline constexpr DuzEncObjl DuzEncObjl_None = 0xFFFF;

static_assert(DuzEncObjl_DEPARE == 42 && DuzEncObjl_DEPCNT == 43 && DuzEncObjl_LIGHTS == 75);

}  // namespace DuzLib
