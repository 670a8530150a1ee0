// The live map's colour tables: the depth, hardness and vegetation palettes,
// the module initialisation and the set-ups that turn a palette and a pane's
// settings into the table a blit draws with.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "livemap/u_mapgenerator_render.h"

// ---- Module state ----
Union_CLR m_MapWeaverColor[MWL_PALETTE_SIZE];
// The depth table's counts and indexes are module-wide: U_MAPGENERATOR_vSetupDepthPalette rewrites
// them for each pane it sets up, so they describe the pane set up last. With n depth colours the
// layout is 0 to n-1 the colours, n transparent, n+1 contour, n+2 highlight, n+3 hazard. A palette
// of 20 gives 20, 21, 22, 23 and an active number of 24.
S32 s32MapWeaverActiveColorNumber;
S32 s32MapWeaverTransparentColorIndex;
S32 s32MapWeaverContourColorIndex;
S32 s32MapWeaverHighlightColorIndex;
S32 s32MapWeaverHazardColorIndex;
S32 s32MapWeaverInvalidColorIndex;  // always 0

// Both bottom-type tables hold their colours from index 0 and one all-zero transparent entry right
// after the last. Their colours are not scaled by the alpha; only the copy in a BT_OVERLAY is.
Union_CLR m_BTBHColor[MWL_PALETTE_SIZE];
Union_CLR m_BTVegColor[MWL_PALETTE_SIZE];
S32 s32BTBHTransparentColorIndex;
S32 s32BTBHActiveColorNumber;
S32 s32BTvegTransparentColorIndex;
S32 s32BTVegActiveColorNumber;
double m_dBTBHTransparency;
double m_dBTVegTransparency;

namespace {

// Colours as 0xrrggbb, index 0 first (the shallowest depth, the softest bottom).
constexpr U32 kShoalcraftBlue[] = {
    0xffffff, 0xf2f2ff, 0xe4e4ff, 0xd7d7ff, 0xc9c9ff, 0xbcbcff, 0xaeaeff, 0xa1a1ff, 0x9494ff, 0x8686ff,
    0x7979ff, 0x6b6bff, 0x5e5eff, 0x5151ff, 0x4343ff, 0x3636ff, 0x2828ff, 0x1b1bff, 0x0d0dff, 0x0000ff,
};  // 20
constexpr U32 kMwpcRed[] = {
    0xff6400, 0xff9600, 0xffc800, 0xffff00, 0xc8ff32, 0x96ff64, 0x32ffc8, 0x00e1ff, 0x00c8ff, 0x00afff,
    0x008cff, 0x0064e1, 0x0032e1, 0x0000c8, 0x000096, 0x4b0096, 0x780096, 0x960096, 0xc80096, 0xfa00c8,
};  // 20
constexpr U32 kMwpcYellow[] = {
    0xaf4b00, 0xc86400, 0xe17d00, 0xff9600, 0xffaf00, 0xffc800, 0xffe100, 0xffff00, 0xc8ff32, 0x96ff64,
    0x64ff96, 0x32ffc8, 0x00ffff, 0x00e1ff, 0x00beff, 0x0096ff, 0x0073ff, 0x004bff, 0x0032e1, 0x0032af,
};  // 20
constexpr U32 kBtDefault[] = {
    0x00ffff, 0x00dfff, 0x00c9ff, 0x00b5d1, 0x009e93, 0x00af7b, 0x00be64, 0x00ca49, 0x00d432, 0x5cdd10,
    0x91e900, 0xc2f500, 0xfbff00, 0xfff900, 0xffe100, 0xffc400, 0xffa300, 0xff8100, 0xf05700, 0xd01b00,
};  // 20
constexpr U32 kQVSonarPalette1[] = {
    0x000000, 0x390000, 0x4b0000, 0x7d0014, 0x960028, 0x96003c, 0x960064, 0x780078, 0x5a008c, 0x1e00b4,
    0x0000dc, 0x0000f0, 0x001fff, 0x002fff, 0x004fff, 0x006fff, 0x007fff, 0x009fff, 0x00afff, 0x00bfff,
};  // 20
constexpr U32 kQVSonarPalette2[] = {
    0x190014, 0x290015, 0x38001e, 0x56001e, 0x630028, 0x730028, 0x8d0033, 0x781432, 0x643232, 0x3d651e,
    0x287815, 0x00a000, 0x01b527, 0x01be3d, 0x00dc64, 0x00f079, 0x01ff8c, 0x00ffb4, 0x01ffc8, 0x00ffd2,
};  // 20
constexpr U32 kQVSonarPalette3[] = {
    0x4c0001, 0x640000, 0x7e0000, 0x7e3201, 0x7d4600, 0x7c6400, 0x637d19, 0x639624, 0x64b02d, 0x4be141,
    0x32ff4c, 0x00ff7d, 0x00ffaf, 0x01ffc8, 0x01ffff, 0x00e1f2, 0x01c8ff, 0x0096ff, 0x017dff, 0x0064ff,
};  // 20
constexpr U32 kQVSonarOriginal[] = {
    0xffff00, 0xffe700, 0xffd600, 0xe7bc00, 0xbbad00, 0x939e00, 0x73b400, 0x64be00, 0x51c600, 0x32d400,
    0x1fda48, 0x00e991, 0x00f8d2, 0x00fff1, 0x00f3ff, 0x00e1ff, 0x00ceff, 0x00a3ff, 0x008cff, 0x0075ff,
};  // 20
// Palettes may differ in length: the count is taken from the array, and the special indexes move
// with it. Here the transparent index becomes 17 instead of 20, so a picture drawn with another
// palette's indexes has to be redrawn.
constexpr U32 kScfCustom[] = {
    0xffff7d, 0xffff4b, 0xffff00, 0xffcd00, 0xffa000, 0xff8200, 0xf57d0a, 0xdc6e25, 0xc8643c, 0xb95d47,
    0xaf5a50, 0xa05064, 0x964b6e, 0x7d3c82, 0x5f32a0, 0x461ebe, 0x0a05fa,
};  // 17
// The shading range is divided evenly among however many colours there are. With three colours and
// a range of 0 to 30 m (0 to 2400 grid units), depths below 10 m get index 0, those below 20 m
// index 1 and the rest index 2.
constexpr U32 kScfNoaa[] = {
    0x7391b4, 0xafbed7, 0xffffff,
};  // 3
constexpr U32 kScfRedBlue[] = {
    0xff0000, 0xff3200, 0xff4b00, 0xff6400, 0xff7d00, 0xff9600, 0xffaf00, 0xffc800, 0xffe100, 0xfffa00,
    0xd7ff00, 0xb4ff00, 0x82ff00, 0x32ff00, 0x00e132, 0x00b46e, 0x0078c8, 0x005ac8, 0x003cb4, 0x001996,
};  // 20
constexpr U32 kScfBrownGreen[] = {
    0x804040, 0x808000, 0xa8a00b, 0xff8000, 0xffff00, 0x008000, 0x2bd52f,
};  // 7
// With 31 colours the end mark lands at index 31, the last entry the hardness search of 32 looks
// at. setup_bt_table then drops the first two colours to get down to 29.
constexpr U32 kQVSonarPalette1ReversedBH[] = {
    0x00ffff, 0x00efff, 0x00dfff, 0x00cfff, 0x00bfff, 0x00afff, 0x009fff, 0x008fff, 0x007fff, 0x006fff,
    0x004fff, 0x003fff, 0x002fff, 0x001fff, 0x0010ff, 0x0000f0, 0x0000dc, 0x0000c8, 0x1e00b4, 0x3c00a0,
    0x5a008c, 0x780078, 0x960064, 0x960050, 0x96003c, 0x960028, 0x7d0014, 0x640000, 0x4b0000, 0x390000,
    0x000000,
};  // 31
constexpr U32 kQVSonarPalette2ReversedBH[] = {
    0x01ffff, 0x00fff0, 0x01ffe6, 0x00ffdc, 0x00ffd2, 0x01ffc8, 0x00ffb4, 0x01ffa0, 0x01ff8c, 0x00f079,
    0x00dc64, 0x00c84f, 0x01be3d, 0x01b527, 0x00aa14, 0x00a000, 0x14820a, 0x287815, 0x3d651e, 0x505028,
    0x643232, 0x781432, 0x8d0033, 0x820128, 0x730028, 0x630028, 0x56001e, 0x46001e, 0x38001e, 0x290015,
    0x190014,
};  // 31
constexpr U32 kQVSonarPalette3ReversedBH[] = {
    0x010096, 0x0032c8, 0x004be1, 0x004bff, 0x0064ff, 0x017dff, 0x0096ff, 0x00afff, 0x01c8ff, 0x00e1f2,
    0x01ffff, 0x01ffe1, 0x01ffc8, 0x00ffaf, 0x00ff96, 0x00ff7d, 0x18ff63, 0x32ff4c, 0x4be141, 0x65c737,
    0x64b02d, 0x639624, 0x637d19, 0x7d7d01, 0x7c6400, 0x7d4600, 0x7e3201, 0x7d1900, 0x7e0000, 0x640000,
    0x4c0001,
};  // 31
constexpr U32 kNewVegColor1[] = {
    0x005e00, 0x006100, 0x006400, 0x006700, 0x006f00, 0x007700, 0x007f00, 0x008700, 0x008f00, 0x009700,
    0x009f00, 0x00a700, 0x00af00, 0x00b700, 0x00bf00, 0x00c700, 0x00cf00, 0x00d700, 0x00df00, 0x00e700,
    0x00ef00, 0x00f700, 0x00ff00,
};  // 23
constexpr U32 kNewVegColor2[] = {
    0x4f5e00, 0x576100, 0x5f6400, 0x676700, 0x6f6f00, 0x777700, 0x7f7f00, 0x878700, 0x8f8f00, 0x979700,
    0x9f9f00, 0xa7a700, 0xafaf00, 0xb7b700, 0xbfbf00, 0xc7c700, 0xcfcf00, 0xd7d700, 0xdfdf00, 0xe7e700,
    0xefef00, 0xf7f700, 0xffff00,
};  // 23
constexpr U32 kNewVegColor3[] = {
    0x004f4f, 0x005757, 0x005f5f, 0x006767, 0x006f6f, 0x007777, 0x007f7f, 0x008787, 0x008f8f, 0x009797,
    0x009f9f, 0x00a7a7, 0x00afaf, 0x00b7b7, 0x00bfbf, 0x00c7c7, 0x00cfcf, 0x00d7d7, 0x00dfdf, 0x00e7e7,
    0x00efef, 0x00f7f7, 0x00ffff,
};  // 23
constexpr U32 kNewVegColor4[] = {
    0x854b00, 0x835500, 0x815f00, 0x7f7300, 0x7d7d00, 0x7b8700, 0x799100, 0x779b00, 0x75a500, 0x73af00,
    0x71b900, 0x6fc300, 0x6dcd00, 0x6bd246, 0x69d75a, 0x67dc5f, 0x65e164, 0x4be669, 0x32eb6e, 0x18f078,
    0x00f582, 0x00fa8c, 0x00fe96,
};  // 23
constexpr U32 kNewVegColor5[] = {
    0xb78200, 0xaf8700, 0xa78c00, 0x9f9100, 0x979600, 0x8f9b00, 0x87a000, 0x7fa500, 0x77aa00, 0x6faf00,
    0x67b400, 0x5fb900, 0x57be00, 0x4fc300, 0x47c800, 0x3fcd00, 0x3cd200, 0x39d700, 0x36dc00, 0x33e100,
    0x30e600, 0x2deb00, 0x00f000,
};  // 23
constexpr U32 kNewVegColor6[] = {
    0x00aad2, 0x05a0c8, 0x0a96be, 0x148cb4, 0x1e82aa, 0x2878a0, 0x326e96, 0x3c648c, 0x466482, 0x426446,
    0x416e00, 0x40780a, 0x3e8214, 0x328c1e, 0x289628, 0x14a032, 0x00aa3c, 0x00b446, 0x00be50, 0x00c85a,
    0x00d264, 0x00dc6e, 0x00f078,
};  // 23
constexpr U32 kNewVegColor7[] = {
    0x787c4b, 0x6e7e46, 0x648041, 0x5a823c, 0x508437, 0x468632, 0x3c882d, 0x328a28, 0x288c23, 0x1e8e1e,
    0x149019, 0x0a9214, 0x00960f, 0x0a9a0a, 0x149e05, 0x1ea200, 0x28a800, 0x32af00, 0x3cb900, 0x46c800,
    0x50d700, 0x5ae600, 0x64f500,
};  // 23

// The hardness palettes of the first three choices are depth palettes turned
// round (the third keeps its order).
template <size_t N>
constexpr std::array<U32, N> reversed(const U32 (&src)[N]) {
  // The array is value-initialised because a constexpr function could not leave it uninitialised
  // before C++20. For 20 colours, out[0] takes src[19] and out[19] takes src[0].
  std::array<U32, N> out{};
  for (size_t k = 0; k < N; ++k) out[k] = src[N - 1 - k];
  return out;
}
constexpr std::array<U32, 20> kMwpcRedReversedBH = reversed(kMwpcRed);
constexpr std::array<U32, 20> kMwpcYellowReversedBH = reversed(kMwpcYellow);
// Checks both ends at compile time, so an edit to kMwpcRed that changes its first or last colour
// must be repeated here.
static_assert(kMwpcRedReversedBH[0] == 0xfa00c8 && kMwpcRedReversedBH[19] == 0xff6400);

// The values index both kSources and s_Palettes, so a new palette needs its enumerator and its
// source at the same position. PAL_VEG_1 to PAL_VEG_7 must stay consecutive, because
// U_MAPGENERATOR_pVegPalette computes the index from the choice. PAL_COUNT must stay last.
enum PALETTE_ID : S32 {
  PAL_SHOALCRAFT_BLUE,
  PAL_MWPC_RED,
  PAL_MWPC_YELLOW,
  PAL_BT_DEFAULT,
  PAL_QV_SONAR_1,
  PAL_QV_SONAR_2,
  PAL_QV_SONAR_3,
  PAL_QV_SONAR_ORIGINAL,
  PAL_SCF_CUSTOM,
  PAL_SCF_NOAA,
  PAL_SCF_RED_BLUE,
  PAL_SCF_BROWN_GREEN,
  PAL_MWPC_RED_BH,
  PAL_MWPC_YELLOW_BH,
  PAL_BT_DEFAULT_BH,
  PAL_QV_SONAR_1_BH,
  PAL_QV_SONAR_2_BH,
  PAL_QV_SONAR_3_BH,
  PAL_VEG_1,
  PAL_VEG_2,
  PAL_VEG_3,
  PAL_VEG_4,
  PAL_VEG_5,
  PAL_VEG_6,
  PAL_VEG_7,
  PAL_COUNT
};

// A view of a colour array without ownership; the arrays are namespace constants, so the pointer
// stays valid for the whole run.
struct PALETTE_SOURCE {
  const U32* pRgb;
  S32 s32Count;
};

template <size_t N>
constexpr PALETTE_SOURCE src(const U32 (&a)[N]) {
  return {a, static_cast<S32>(N)};
}
template <size_t N>
constexpr PALETTE_SOURCE src(const std::array<U32, N>& a) {
  return {a.data(), static_cast<S32>(N)};
}

// Listed by position in the order of PALETTE_ID. An entry left out at the end would still compile
// as a null pointer with count 0, and its palette would hold nothing but the end mark.
constexpr PALETTE_SOURCE kSources[PAL_COUNT] = {
    src(kShoalcraftBlue),   src(kMwpcRed),          src(kMwpcYellow),        src(kBtDefault),
    src(kQVSonarPalette1),  src(kQVSonarPalette2),  src(kQVSonarPalette3),   src(kQVSonarOriginal),
    src(kScfCustom),        src(kScfNoaa),          src(kScfRedBlue),        src(kScfBrownGreen),
    src(kMwpcRedReversedBH), src(kMwpcYellowReversedBH), src(kBtDefault),  src(kQVSonarPalette1ReversedBH),
    src(kQVSonarPalette2ReversedBH), src(kQVSonarPalette3ReversedBH), src(kNewVegColor1), src(kNewVegColor2),
    src(kNewVegColor3),     src(kNewVegColor4),     src(kNewVegColor5),      src(kNewVegColor6),
    src(kNewVegColor7),
};

// The palettes as the tables read them, filled by the module initialisation.
Union_CLR s_Palettes[PAL_COUNT][MWL_PALETTE_SIZE];

// Maps the palette number stored in a pane's settings to a row of s_Palettes. The numbers have
// gaps, and those without a case, including the initial setting 1, get the blue palette, so the
// result is always a usable row.
PALETTE_ID depth_palette_id(S32 s32Palette) {
  switch (s32Palette) {
    case 2: return PAL_MWPC_RED;
    case 3: return PAL_MWPC_YELLOW;
    case 6: return PAL_BT_DEFAULT;
    case 8: return PAL_QV_SONAR_1;
    case 9: return PAL_QV_SONAR_2;
    case 10: return PAL_QV_SONAR_3;
    case 11: return PAL_QV_SONAR_ORIGINAL;
    case 31: return PAL_SCF_CUSTOM;
    case 32: return PAL_SCF_NOAA;
    case 33: return PAL_SCF_RED_BLUE;
    case 34: return PAL_SCF_BROWN_GREEN;
    default: return PAL_SHOALCRAFT_BLUE;
  }
}

// Splits 0xrrggbb into bytes, each cast keeping only the low eight bits: 0x00a2e8 gives r 0x00, g
// 0xa2, b 0xe8.
Union_CLR rgb(U32 u32Rgb, U8 u8Alpha) {
  return Union_CLR{static_cast<U8>(u32Rgb >> 16), static_cast<U8>(u32Rgb >> 8), static_cast<U8>(u32Rgb), u8Alpha};
}

// Copies a palette up to its end mark: each entry first all ones, then the
// source's r, g and b. Returns the colours copied, or -1 when no end mark
// lies among the first s32Search entries.
S32 copy_palette(const Union_CLR* pSrc, Union_CLR* pDst, S32 s32Search) {
  // Both bounds matter: s32Search is the caller's limit and MWL_PALETTE_SIZE that of the arrays.
  // When the result is -1 the entries passed over have already been written to pDst, so the caller
  // must treat the table as empty by its count.
  for (S32 k = 0; k < s32Search && k < MWL_PALETTE_SIZE; ++k) {
    // The mark is compared as a whole word including alpha, so no palette colour may equal it or
    // the palette would end there.
    if (pSrc[k].u32Color() == MWL_PALETTE_END) return k;
    pDst[k].vSetU32(0xFFFFFFFFu);
    pDst[k].r = pSrc[k].r;
    pDst[k].g = pSrc[k].g;
    pDst[k].b = pSrc[k].b;
  }
  return -1;
}

// The bottom-type tables share their shape; the kinds differ in these words.
struct BT_KIND {
  Union_CLR* pTable;
  S32* pTransparent;
  S32* pActive;
  double* pModuleTransparency;
  S32 s32Search;          // entries searched for the end mark
  const char* pcError;    // printed when a palette has no colours
  const char* pcTrimmed;  // printed when a palette is trimmed
};

// Alpha values from 249 up are reported as 256 and lower ones unchanged: 127 stays 127, 250
// becomes 256.
U16 opaque_or(S32 s32Alpha) { return static_cast<U16>(s32Alpha < 249 ? s32Alpha : 256); }

// Builds one bottom-type table in a fixed order: copy, trim, close with the transparent entry, set
// the alpha, then fill the pane's copy. The module table is rewritten on each call, also without a
// pane. A null pPaneTransparency means fully opaque, and a null pBt means that only the module
// state changes.
void setup_bt_table(const BT_KIND& kind, const Union_CLR* pSource, double* pPaneTransparency, BT_OVERLAY* pBt) {
  S32 c = copy_palette(pSource, kind.pTable, kind.s32Search);
  // Zero colours and a missing end mark are handled alike: the table is left with just its
  // transparent entry, at index 0, and an active number of 1.
  if (c <= 0) {
    std::fputs(kind.pcError, stdout);
    std::fflush(stdout);
    c = 0;
  }
  // At most 29 colours are kept, and the surplus is taken from the front, so the last colours
  // survive. With 31 colours removed is 2 and entries 2 to 30 move to 0 to 28. Copying forwards is
  // correct for this overlap because the destination lies before the source.
  if (c > 29) {
    const S32 removed = c - 29;
    std::copy(kind.pTable + removed, kind.pTable + c, kind.pTable);
    // The message comes from the BT_KIND and is used as the format, so each pcTrimmed must contain
    // exactly two %d.
    std::printf(kind.pcTrimmed, removed, 29);
    std::fflush(stdout);
    c = 29;
  }
  const S32 t = c;
  // Has to follow the trimming, since t is only final then. The alpha loop below stops before t,
  // which keeps this entry all zero.
  kind.pTable[t].vSetU32(0);
  *kind.pTransparent = t;
  *kind.pActive = t + 1;
  S32 alpha = 255;
  *kind.pModuleTransparency = 1.0;
  // The pane's value works as an opacity: 0 gives alpha 0 and 1 gives 255. Values outside that
  // range are limited in the module's copy, while the pane's own setting is left as it is. The
  // product is cut off, not rounded, so 0.5 gives 127.
  if (pPaneTransparency != nullptr) {
    const double d = *pPaneTransparency;
    if (d < 0.0) {
      *kind.pModuleTransparency = 0.0;
      alpha = 0;
    } else if (d > 1.0) {
      *kind.pModuleTransparency = 1.0;
      alpha = 255;
    } else {
      *kind.pModuleTransparency = d;
      alpha = static_cast<S32>(255.0 * d);
    }
  }
  for (S32 k = 0; k < t; ++k) kind.pTable[k].a = static_cast<U8>(alpha);
  if (pBt == nullptr) return;
  for (S32 k = 0; k < t; ++k) {
    const Union_CLR& s = kind.pTable[k];
    // The pane's colours are premultiplied by the alpha: with alpha 127 a component of 200 becomes
    // 127 * 200 / 255 = 99. They are computed from the module table, so its alpha must have been
    // set first.
    pBt->BTColor[k] = Union_CLR{static_cast<U8>(alpha * s.r / 255), static_cast<U8>(alpha * s.g / 255),
                                static_cast<U8>(alpha * s.b / 255), s.a};
  }
  pBt->s32BTActiveColorNumber = t + 1;
  pBt->s32BTTransparentColorIndex = t;
  pBt->u16BTTransparency = opaque_or(alpha);
}

// A palette from rrggbb words, closed by its end mark.
void fill_palette(Union_CLR* pPalette, const U32* pRgb, S32 s32Count) {
  for (S32 k = 0; k < s32Count && k < MWL_PALETTE_SIZE; ++k) pPalette[k] = rgb(pRgb[k], 0xFF);
  // A palette that filled the whole row would get no end mark, and copy_palette would answer -1
  // for it.
  if (s32Count < MWL_PALETTE_SIZE) pPalette[s32Count].vSetU32(MWL_PALETTE_END);
}

}  // namespace

// Returns the shared row itself, not a copy, so writing through the pointer would change the
// palette for every pane.
Union_CLR* U_MAPGENERATOR_pDepthPalette(S32 s32Palette) { return s_Palettes[depth_palette_id(s32Palette)]; }

// Hardness choices have their own numbering, unlike the depth palettes: 2 is yellow here as well
// as red there. Choice 1 and unknown numbers fall to the reversed red palette.
Union_CLR* U_MAPGENERATOR_pBHPalette(S32 s32Palette) {
  switch (s32Palette) {
    case 2: return s_Palettes[PAL_MWPC_YELLOW_BH];
    case 3: return s_Palettes[PAL_BT_DEFAULT_BH];
    case 4: return s_Palettes[PAL_QV_SONAR_1_BH];
    case 5: return s_Palettes[PAL_QV_SONAR_2_BH];
    case 6: return s_Palettes[PAL_QV_SONAR_3_BH];
    default: return s_Palettes[PAL_MWPC_RED_BH];
  }
}

// Choices 1 to 7 map straight to the consecutive vegetation rows, so 3 gives PAL_VEG_3; anything
// else is treated as 1 to keep the index in range.
Union_CLR* U_MAPGENERATOR_pVegPalette(S32 s32Palette) {
  if (s32Palette < 1 || s32Palette > 7) s32Palette = 1;
  return s_Palettes[PAL_VEG_1 + s32Palette - 1];
}

// Used when the vegetation table is set up without a pane: a depth palette of 20 colours stands in
// for the vegetation ones.
Union_CLR* U_MAPGENERATOR_pVegPaletteWithoutPane() { return s_Palettes[PAL_BT_DEFAULT]; }

// The palettes must be filled before the two update calls, which already read s_Palettes. The
// depth table is not built here; it follows with a pane's first full redraw. The depth copy starts
// as -1, the value for no data, and the sequence number is set to all ones so that the first grid
// with another number is copied.
void U_MAPGENERATOR_vInitMapWeaverRendering() {
  for (S32 p = 0; p < PAL_COUNT; ++p) fill_palette(s_Palettes[p], kSources[p].pRgb, kSources[p].s32Count);
  U_MAPGENERATOR_vUpdateBTBHColorPallette(nullptr);
  U_MAPGENERATOR_vUpdateBTVegColorPallette(nullptr);
  std::fill(std::begin(s16LatestMwlDepthBufferV2), std::end(s16LatestMwlDepthBufferV2), static_cast<S16>(-1));
  u32LatestMwlSequencyNo = 0xFFFFFFFFu;
}

// Reads the InUse settings, so take_settings has to run before it. The indexes it stores in the
// pane are what paint_window writes into the picture, so it must also come before the picture is
// cleared and painted. It fills the module table first and copies that into the pane.
void U_MAPGENERATOR_vSetupDepthPalette(MWL_OVERLAY* p) {
  // A search of 28 finds palettes of up to 27 colours, which with the four special entries makes
  // at most 31 in the table.
  S32 n = copy_palette(U_MAPGENERATOR_pDepthPalette(p->m_s32MWLColorPaletteInUse), m_MapWeaverColor, 28);
  // With n at 0 the special entries still get valid indexes, 0 to 3, and paint_window draws
  // nothing because it finds no depth colours.
  if (n <= 0) {
    std::fputs("color setup was wrong!!", stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    n = 0;
  }
  s32MapWeaverTransparentColorIndex = n;
  s32MapWeaverContourColorIndex = n + 1;
  s32MapWeaverHighlightColorIndex = n + 2;
  s32MapWeaverHazardColorIndex = n + 3;
  s32MapWeaverActiveColorNumber = n + 4;
  s32MapWeaverInvalidColorIndex = 0;
  m_MapWeaverColor[n].vSetU32(0);
  U32 contour = 0x000000;
  // Choice 4 makes paint_window draw lines in the depth's own colour, so the white entry is not
  // used by its contour lines. Choices without a case give black.
  switch (p->m_s32ContourLineColorInUse) {
    case 2: contour = 0xc0c0c0; break;
    case 3: contour = 0x00a2e8; break;
    case 4: contour = 0xffffff; break;
    default: break;
  }
  // For both colours, choices other than 1 and 2 give black.
  const U32 highlight = p->m_s32HighlightColorInUse == 1 ? 0x08f300 : p->m_s32HighlightColorInUse == 2 ? 0x960050 : 0;
  const U32 hazard = p->m_s32ShallowWaterColorInUse == 1 ? 0xec0005 : p->m_s32ShallowWaterColorInUse == 2 ? 0xf8b820 : 0;
  m_MapWeaverColor[n + 1] = rgb(contour, 0xFF);
  m_MapWeaverColor[n + 2] = rgb(highlight, 0xFF);
  m_MapWeaverColor[n + 3] = rgb(hazard, 0xFF);
  const S32 alpha = static_cast<S32>(p->m_dTransparencyInUse * 255.0);
  // An opacity outside 0 … 1 must not wrap round in the byte.
  const U8 u8Alpha = static_cast<U8>(std::clamp(alpha, 0, 255));
  // All entries but the transparent one take the pane's opacity, the contour, highlight and hazard
  // colours included, which replaces the 0xFF given to them above.
  for (S32 k = 0; k <= n + 3; ++k) {
    if (k != n) m_MapWeaverColor[k].a = u8Alpha;
  }
  // Unlike the bottom-type colours, these are copied without being multiplied by the alpha.
  for (S32 k = 0; k <= n + 3; ++k) {
    if (k != n) p->m_MapWeaverColor[k] = m_MapWeaverColor[k];
  }
  p->s32MapWeaverActiveColorNumber = n + 4;
  p->s32MapWeaverTransparentColorIndex = n;
  p->s32MapWeaverContourColorIndex = n + 1;
  p->s32MapWeaverHighlightColorIndex = n + 2;
  p->s32MapWeaverHazardColorIndex = n + 3;
  p->s32MapWeaverInvalidColorIndex = 0;
  // Uses the unclamped alpha, so the limits are applied again: 0.5 gives 127, 1.0 gives 255 and
  // thus 256, and a negative opacity gives 0.
  p->u16MapWeaverTransparency = static_cast<U16>(alpha > 248 ? 256 : std::max(alpha, 0));
}

// Without a pane it sets up choice 1, fully opaque. With one it writes the same BTColor, count and
// index fields as the vegetation set-up, so whichever of the two is called last decides what the
// pane holds.
void U_MAPGENERATOR_vUpdateBTBHColorPallette(BT_OVERLAY* pBtOverlay) {
  static const BT_KIND kHardness{m_BTBHColor, &s32BTBHTransparentColorIndex, &s32BTBHActiveColorNumber,
                                 &m_dBTBHTransparency, 32, "bh color setup was wrong!! 0\n",
                                 "bt palette decimated, nremoved: %d, %d\n"};
  const Union_CLR* src = U_MAPGENERATOR_pBHPalette(pBtOverlay != nullptr ? pBtOverlay->m_s32BTBHColorPalette : 1);
  setup_bt_table(kHardness, src, pBtOverlay != nullptr ? &pBtOverlay->m_dBTBHTransparency : nullptr, pBtOverlay);
}

void U_MAPGENERATOR_vUpdateBTVegColorPallette(BT_OVERLAY* pBtOverlay) {
  static const BT_KIND kVegetation{m_BTVegColor, &s32BTvegTransparentColorIndex, &s32BTVegActiveColorNumber,
                                   &m_dBTVegTransparency, 31, "BT VEG color setup was wrong!!\n",
                                   "veg palette decimated, nremoved: %d, %d\n"};
  const Union_CLR* src = pBtOverlay != nullptr ? U_MAPGENERATOR_pVegPalette(pBtOverlay->m_s32BTVegColorPalette)
                                               : U_MAPGENERATOR_pVegPaletteWithoutPane();
  setup_bt_table(kVegetation, src, pBtOverlay != nullptr ? &pBtOverlay->m_dBTVegTransparency : nullptr, pBtOverlay);
}

int U_MAPGENERATOR_s32GetMapWeaverActiveColorNum() { return s32MapWeaverActiveColorNumber; }
int U_MAPGENERATOR_s32GetMapWeaverTransparencyColorIndex() { return s32MapWeaverTransparentColorIndex; }
Union_CLR* U_MAPGENERATOR_pGetMapWeaverColor() { return m_MapWeaverColor; }

// Type 1 selects the hardness table and every other type vegetation. The three getters read the
// pane only for its type, so p must not be null, and the values come from the module state, which
// another pane's set-up may have replaced.
int U_MAPGENERATOR_s32GetBTActiveColorNum(BT_OVERLAY* p) {
  return p->s32BtType == 1 ? s32BTBHActiveColorNumber : s32BTVegActiveColorNumber;
}
int U_MAPGENERATOR_s32GetBTTransparencyColorIndex(BT_OVERLAY* p) {
  return p->s32BtType == 1 ? s32BTBHTransparentColorIndex : s32BTvegTransparentColorIndex;
}
Union_CLR* U_MAPGENERATOR_pGetBTColor(BT_OVERLAY* p) { return p->s32BtType == 1 ? m_BTBHColor : m_BTVegColor; }
