// S-57 object class codes (the IHO object catalogue) that the engine names
// in code. An ENC feature's definition carries its class in SourceId.
#pragma once

#include "tovrine/DuzTypes.h"

namespace DuzLib {

using DuzEncObjl = UInt16;

inline constexpr DuzEncObjl DuzEncObjl_BCNCAR = 5;
inline constexpr DuzEncObjl DuzEncObjl_BCNISD = 6;
inline constexpr DuzEncObjl DuzEncObjl_BCNLAT = 7;
inline constexpr DuzEncObjl DuzEncObjl_BCNSAW = 8;
inline constexpr DuzEncObjl DuzEncObjl_BCNSPP = 9;
inline constexpr DuzEncObjl DuzEncObjl_BRIDGE = 11;
inline constexpr DuzEncObjl DuzEncObjl_BOYCAR = 14;
inline constexpr DuzEncObjl DuzEncObjl_BOYINB = 15;
inline constexpr DuzEncObjl DuzEncObjl_BOYISD = 16;
inline constexpr DuzEncObjl DuzEncObjl_BOYLAT = 17;
inline constexpr DuzEncObjl DuzEncObjl_BOYSAW = 18;
inline constexpr DuzEncObjl DuzEncObjl_BOYSPP = 19;
inline constexpr DuzEncObjl DuzEncObjl_COALNE = 30;
inline constexpr DuzEncObjl DuzEncObjl_DAYMAR = 39;
inline constexpr DuzEncObjl DuzEncObjl_DEPARE = 42;
inline constexpr DuzEncObjl DuzEncObjl_DEPCNT = 43;
inline constexpr DuzEncObjl DuzEncObjl_DRGARE = 46;
inline constexpr DuzEncObjl DuzEncObjl_LNDARE = 71;
inline constexpr DuzEncObjl DuzEncObjl_LIGHTS = 75;
inline constexpr DuzEncObjl DuzEncObjl_OBSTRN = 86;
inline constexpr DuzEncObjl DuzEncObjl_RESARE = 112;
inline constexpr DuzEncObjl DuzEncObjl_SLCONS = 122;
inline constexpr DuzEncObjl DuzEncObjl_TOPMAR = 144;
inline constexpr DuzEncObjl DuzEncObjl_UWTROC = 153;
inline constexpr DuzEncObjl DuzEncObjl_WRECKS = 159;
// No object class: what a feature that is not from an ENC answers.
inline constexpr DuzEncObjl DuzEncObjl_None = 0xFFFF;

}  // namespace DuzLib
