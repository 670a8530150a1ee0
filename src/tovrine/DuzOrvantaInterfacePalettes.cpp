// The engine interface's depth colouring: the shading palettes (fixed tables
// and computed blue ones), the four user highlight bands under their master
// switch with the highlight colours by day and night, the shallow-water
// highlight, the safety depth, the water-level offset and the hazard switches.
//
// The shading and highlight variables defined here outlive vInitDuzChart; the
// depth areas and highlights of the view options are rebuilt from them before
// every render. No lock: the chart-source layer calls these under its mutex,
// except the four band switches, which the navigation task also calls; each
// stores one byte that the next render reads.
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"

#include "tovrine/DuzFeatureDefinition.h"

#include <QColor>

#include <array>
#include <atomic>

using namespace DuzLib;

// ---- Depth shading ----
BOOLEAN m_bDepthShading = TRUE;
int m_s32DepthShadingColor = 0;  // none chosen yet: shaded as the first live-map palette
double m_dDepthShadingMinRangeinMeter = 0;
double m_dDepthShadingMaxRangeinMeter = 10.0;
int m_s32DepthShadingColorBlue = 20;

// ---- Depth highlight (metres) ----
BOOLEAN m_bDepthHighlight = TRUE;
std::atomic<BOOLEAN> m_bDepthHighlight1{TRUE};
std::atomic<BOOLEAN> m_bDepthHighlight2{TRUE};
std::atomic<BOOLEAN> m_bDepthHighlight3{TRUE};
std::atomic<BOOLEAN> m_bDepthHighlight4{TRUE};
double m_dDepthHighlight1MinRangeinMeter = 0;
double m_dDepthHighlight2MinRangeinMeter = 0;
double m_dDepthHighlight3MinRangeinMeter = 0;
double m_dDepthHighlight4MinRangeinMeter = 0;
double m_dDepthHighlight1MaxRangeinMeter = 10.0;
double m_dDepthHighlight2MaxRangeinMeter = 10.0;
double m_dDepthHighlight3MaxRangeinMeter = 10.0;
double m_dDepthHighlight4MaxRangeinMeter = 10.0;
int m_s32DepthHighlight1Color = -1;
int m_s32DepthHighlight2Color = -1;
int m_s32DepthHighlight3Color = -1;
int m_s32DepthHighlight4Color = -1;
BOOLEAN m_bShallowWaterHighlight = TRUE;
double m_dShallowWaterHighlightMaxRangeinMeter = 10.0;

// ---- Palettes, empty until vInitDuzChart ----
MWL_COLOR_PALETTE m_DepthShadingMw1Day;
MWL_COLOR_PALETTE m_DepthShadingMw1Night;
MWL_COLOR_PALETTE m_DepthShadingMw2Day;
MWL_COLOR_PALETTE m_DepthShadingMw2Night;
MWL_COLOR_PALETTE m_DepthShadingTraditionDay;
MWL_COLOR_PALETTE m_DepthShadingTraditionNight;
MWL_COLOR_PALETTE m_DepthShadingBlueDay;
MWL_COLOR_PALETTE m_DepthShadingBlueNight;
MWL_COLOR_PALETTE m_DepthShadingBlueInvertedDay;
MWL_COLOR_PALETTE m_DepthShadingBlueInvertedNight;
MWL_COLOR_PALETTE m_ActiveDepthShadingColorPalette;

namespace {

// The live-map palettes, shallowest colour first (0xRRGGBB).
constexpr std::array<int, 20> kMw1Day = {0xAF4B00, 0xC86400, 0xE17D00, 0xFF9600, 0xFFAF00, 0xFFC800, 0xFFE100,
                                         0xFFFF00, 0xC8FF32, 0x96FF64, 0x64FF96, 0x32FFC8, 0x00FFFF, 0x00E1FF,
                                         0x00BEFF, 0x0096FF, 0x0073FF, 0x004BFF, 0x0032E1, 0x0032AF};
constexpr std::array<int, 20> kMw1Night = {0x713000, 0x824100, 0x925100, 0xA56100, 0xA57100, 0xA58200, 0xA59200,
                                           0xA5A500, 0x82A520, 0x61A541, 0x41A561, 0x20A582, 0x00A5A5, 0x0092A5,
                                           0x007BA5, 0x0061A5, 0x004AA5, 0x0030A5, 0x002092, 0x002071};
constexpr std::array<int, 20> kMw2Day = {0x00FFFF, 0x00DFFF, 0x00C9FF, 0x00B5D1, 0x009E93, 0x00AF7B, 0x00BE64,
                                         0x00CA49, 0x00D432, 0x5CDD10, 0x91E900, 0xC2F500, 0xFBFF00, 0xFFF900,
                                         0xFFE100, 0xFFC400, 0xFFA300, 0xFF8100, 0xF05700, 0xD01B00};
constexpr std::array<int, 20> kMw2Night = {0x00A5A5, 0x0090A5, 0x0082A5, 0x007587, 0x00665F, 0x00714F, 0x007B41,
                                           0x00832F, 0x008920, 0x3B8F0A, 0x5E9700, 0x7E9F00, 0xA3A500, 0xA5A100,
                                           0xA59200, 0xA57F00, 0xA56900, 0xA55300, 0x9C3800, 0x871100};
// The traditional palette has day colours only.
constexpr std::array<int, 4> kTraditionDay = {0x7BC1F1, 0x98D3EF, 0xB9E1DE, 0xD8F4E1};

// A blue palette runs from its start to its end colour, channel by channel.
struct BlueRamp {
  MWL_COLOR_PALETTE* palette;
  int start[3];
  int end[3];
};

// Each highlight colour and the darker one drawn in its place at night.
struct HighlightColor {
  int day;
  int night;
};
constexpr std::array<HighlightColor, 8> kHighlightColors = {{
    {TOVRINE_DEPTH_HIGHLIGHT_COLOR1, 0x990003},
    {TOVRINE_DEPTH_HIGHLIGHT_COLOR2, 0xA17815},
    {TOVRINE_DEPTH_HIGHLIGHT_COLOR3, 0x059E00},
    {TOVRINE_DEPTH_HIGHLIGHT_COLOR4, 0x340062},
    {TOVRINE_DEPTH_HIGHLIGHT_COLOR5, 0xA600A6},
    {TOVRINE_DEPTH_HIGHLIGHT_COLOR6, 0x0000A6},
    {TOVRINE_DEPTH_HIGHLIGHT_COLOR7, 0xA6A600},
    {TOVRINE_DEPTH_HIGHLIGHT_COLOR8, 0x00A6A6},
}};

// The deep end of the last depth area.
constexpr double kDeepestMeters = 10000.0;

template <std::size_t N>
void fill(MWL_COLOR_PALETTE& palette, const std::array<int, N>& colors) {
  palette.clear();
  for (const int color : colors) palette.push_back(color);
}

QColor opaque(int rgb) { return QColor(static_cast<QRgb>(rgb)); }

// One user band: its switch, colour and depth range.
struct HighlightBand {
  const std::atomic<BOOLEAN>* on;
  int* color;
  double* min;
  double* max;
};
const std::array<HighlightBand, 4> kBands = {{
    {&m_bDepthHighlight1, &m_s32DepthHighlight1Color, &m_dDepthHighlight1MinRangeinMeter,
     &m_dDepthHighlight1MaxRangeinMeter},
    {&m_bDepthHighlight2, &m_s32DepthHighlight2Color, &m_dDepthHighlight2MinRangeinMeter,
     &m_dDepthHighlight2MaxRangeinMeter},
    {&m_bDepthHighlight3, &m_s32DepthHighlight3Color, &m_dDepthHighlight3MinRangeinMeter,
     &m_dDepthHighlight3MaxRangeinMeter},
    {&m_bDepthHighlight4, &m_s32DepthHighlight4Color, &m_dDepthHighlight4MinRangeinMeter,
     &m_dDepthHighlight4MaxRangeinMeter},
}};

void storeIfChanged(BOOLEAN& variable, BOOLEAN bEnable) {
  if (variable != bEnable) variable = bEnable;
}

// A band switch of the navigation task: one byte, no lock.
void storeIfChanged(std::atomic<BOOLEAN>& variable, BOOLEAN bEnable) {
  if (variable.load() != bEnable) variable.store(bEnable);
}

}  // namespace

// ---- Depth shading ----

void vSetDepthShading(BOOLEAN bEnable) {
  m_viewOptions->m_useDepthAreas = bEnable != 0;
  m_bDepthShading = bEnable;
}

// Another palette empties the active one until the next render refills it.
void vSetDepthShadingColor(int s32ColorPalette) {
  if (s32ColorPalette == m_s32DepthShadingColor) return;
  m_s32DepthShadingColor = s32ColorPalette;
  m_ActiveDepthShadingColorPalette.clear();
}

void vSetDepthShadingMinRange(double dRangeinMeter) { m_dDepthShadingMinRangeinMeter = dRangeinMeter; }
void vSetDepthShadingMaxRange(double dRangeinMeter) { m_dDepthShadingMaxRangeinMeter = dRangeinMeter; }

void vSetDepthShadingColorBlue(int s32ColorBlue) {
  if (s32ColorBlue == m_s32DepthShadingColorBlue) return;
  m_s32DepthShadingColorBlue = s32ColorBlue;
  vUpdateBlueColorPalette();
}

void vInitColorPalette() {
  fill(m_DepthShadingMw1Day, kMw1Day);
  fill(m_DepthShadingMw1Night, kMw1Night);
  fill(m_DepthShadingMw2Day, kMw2Day);
  fill(m_DepthShadingMw2Night, kMw2Night);
  fill(m_DepthShadingTraditionDay, kTraditionDay);
  vUpdateBlueColorPalette();
}

// Colour i of n: t = i / (n - 1) in single precision, each channel
// t x end + 0.5 + (1 - t) x start, truncated, i.e. rounded to the nearest.
// A count of 1 gives the start colour alone (no step to divide by); a
// negative count is no colour, as 0.
void vUpdateBlueColorPalette() {
  const std::array<BlueRamp, 4> ramps = {{
      {&m_DepthShadingBlueDay, {220, 235, 247}, {39, 116, 175}},
      {&m_DepthShadingBlueNight, {143, 153, 161}, {25, 75, 114}},
      {&m_DepthShadingBlueInvertedDay, {39, 116, 175}, {220, 235, 247}},
      {&m_DepthShadingBlueInvertedNight, {25, 75, 114}, {143, 153, 161}},
  }};
  const int n = m_s32DepthShadingColorBlue;
  const float step = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
  for (const BlueRamp& ramp : ramps) {
    ramp.palette->clear();
    for (int i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) * step;
      int color = 0;
      for (int c = 0; c < 3; ++c) {
        const float channel =
            t * static_cast<float>(ramp.end[c]) + 0.5f + (1.0f - t) * static_cast<float>(ramp.start[c]);
        color = color * 256 + static_cast<int>(channel);
      }
      ramp.palette->push_back(color);
    }
  }
}

void vUpdateActiveDepthShadingColorPalette() {
  const bool night = m_bNightMode != 0;
  switch (m_s32DepthShadingColor) {
    case TOVRINE_DEPTH_SHADING_MW2:
      m_ActiveDepthShadingColorPalette = night ? m_DepthShadingMw2Night : m_DepthShadingMw2Day;
      break;
    case TOVRINE_DEPTH_SHADING_TRADITION:
      m_ActiveDepthShadingColorPalette = night ? m_DepthShadingTraditionNight : m_DepthShadingTraditionDay;
      break;
    case TOVRINE_DEPTH_SHADING_BLUE:
      m_ActiveDepthShadingColorPalette = night ? m_DepthShadingBlueNight : m_DepthShadingBlueDay;
      break;
    case TOVRINE_DEPTH_SHADING_BLUE_INVERTED:
      m_ActiveDepthShadingColorPalette = night ? m_DepthShadingBlueInvertedNight : m_DepthShadingBlueInvertedDay;
      break;
    default:  // the first live-map palette, also when none was chosen
      m_ActiveDepthShadingColorPalette = night ? m_DepthShadingMw1Night : m_DepthShadingMw1Day;
      break;
  }
}

// Equal bands from the shallow to the deep limit, one colour each, with the
// first colour above them and the last below. An empty palette (the
// traditional one at night, a blue one of no colours) gives no depth areas.
void vUpdateDepthShadingPalette() {
  m_viewOptions->clearDepthAreas();
  vUpdateActiveDepthShadingColorPalette();
  const int n = static_cast<int>(m_ActiveDepthShadingColorPalette.size());
  if (n == 0) return;
  const double min = m_dDepthShadingMinRangeinMeter;
  const double max = m_dDepthShadingMaxRangeinMeter;
  const auto color = [](int i) { return opaque(m_ActiveDepthShadingColorPalette[i]); };
  if (min > 0) m_viewOptions->addDepthAreaMeters(0, min, color(0));
  const double step = (max - min) / n;
  for (int i = 0; i < n; ++i) m_viewOptions->addDepthAreaMeters(min + i * step, min + (i + 1) * step, color(i));
  m_viewOptions->addDepthAreaMeters(max, kDeepestMeters, color(n - 1));
}

// ---- Depth highlight ----

// The master switch also writes the view options' flag whenever that differs:
// the variable starts TRUE and outlives vInitDuzChart, while new view options
// start with highlights off, so a TRUE that only matched the variable would
// never reach them.
void vSetDepthHighlight(BOOLEAN bEnable) {
  storeIfChanged(m_bDepthHighlight, bEnable);
  const bool on = bEnable != 0;
  if (m_viewOptions->m_useDepthHighlights != on) m_viewOptions->m_useDepthHighlights = on;
}

void vSetDepthHighlight1(BOOLEAN bEnable) { storeIfChanged(m_bDepthHighlight1, bEnable); }
void vSetDepthHighlight2(BOOLEAN bEnable) { storeIfChanged(m_bDepthHighlight2, bEnable); }
void vSetDepthHighlight3(BOOLEAN bEnable) { storeIfChanged(m_bDepthHighlight3, bEnable); }
void vSetDepthHighlight4(BOOLEAN bEnable) { storeIfChanged(m_bDepthHighlight4, bEnable); }

void vSetDepthHighlight1Color(int s32RgbaColor) { m_s32DepthHighlight1Color = s32RgbaColor; }
void vSetDepthHighlight2Color(int s32RgbaColor) { m_s32DepthHighlight2Color = s32RgbaColor; }
void vSetDepthHighlight3Color(int s32RgbaColor) { m_s32DepthHighlight3Color = s32RgbaColor; }
void vSetDepthHighlight4Color(int s32RgbaColor) { m_s32DepthHighlight4Color = s32RgbaColor; }

void vSetDepthHighlight1MinRange(double dRangeinMeter) { m_dDepthHighlight1MinRangeinMeter = dRangeinMeter; }
void vSetDepthHighlight2MinRange(double dRangeinMeter) { m_dDepthHighlight2MinRangeinMeter = dRangeinMeter; }
void vSetDepthHighlight3MinRange(double dRangeinMeter) { m_dDepthHighlight3MinRangeinMeter = dRangeinMeter; }
void vSetDepthHighlight4MinRange(double dRangeinMeter) { m_dDepthHighlight4MinRangeinMeter = dRangeinMeter; }

void vSetDepthHighlight1MaxRange(double dRangeinMeter) { m_dDepthHighlight1MaxRangeinMeter = dRangeinMeter; }
void vSetDepthHighlight2MaxRange(double dRangeinMeter) { m_dDepthHighlight2MaxRangeinMeter = dRangeinMeter; }
void vSetDepthHighlight3MaxRange(double dRangeinMeter) { m_dDepthHighlight3MaxRangeinMeter = dRangeinMeter; }
void vSetDepthHighlight4MaxRange(double dRangeinMeter) { m_dDepthHighlight4MaxRangeinMeter = dRangeinMeter; }

// Any colour outside the eight is drawn as the first.
int s32GetDepthHightlightColor(int s32ColorIndex) {
  const bool night = m_bNightMode != 0;
  for (const HighlightColor& c : kHighlightColors) {
    if (c.day == s32ColorIndex) return night ? c.night : c.day;
  }
  return night ? kHighlightColors[0].night : kHighlightColors[0].day;
}

void vUpdateDepthHighlightPalette() {
  m_viewOptions->clearDepthHighlights();
  if (m_bDepthHighlight == 0) return;
  for (const HighlightBand& band : kBands) {
    if (band.on->load() == 0) continue;
    m_viewOptions->addDepthHighlightMeters(*band.min, *band.max, opaque(s32GetDepthHightlightColor(*band.color)));
  }
}

// ---- Shallow water ----

// On only while the master highlight switch is on (the caller sets that first).
void vSetShallowWaterHighlight(BOOLEAN bEnable) {
  m_bShallowWaterHighlight = bEnable;
  m_viewOptions->m_shallowWaterHighlight = bEnable != 0 && m_bDepthHighlight != 0;
}

void vSetShallowWaterDepth(double dDepthMeter) {
  m_dShallowWaterHighlightMaxRangeinMeter = dDepthMeter;
  m_viewOptions->setShallowWaterDepth(dDepthMeter);
}

void vSetShallowWaterColor(int s32RgbaColor) { m_viewOptions->setShallowWaterColor(s32RgbaColor); }

// ---- Safety and hazards ----

void vSetSafeDepth(double dDepthInMeter) { m_viewOptions->setSafetyDepth(dDepthInMeter); }
void vSetWaterLevelOffset(double dOffsetMeter) { m_viewOptions->setOffsetMeters(dOffsetMeter); }
void vSetAlwaysShowHazards(BOOLEAN bEnable) { m_viewOptions->m_forceHazards = bEnable != 0; }

void vSetSymbolHighlight(BOOLEAN bEnable) {
  if (bEnable != 0) {
    m_viewOptions->addHazardType(DuzFeatureTypes_General);
    m_viewOptions->enableSymbolHighlight();
  } else {
    m_viewOptions->removeHazardType(DuzFeatureTypes_General);
    m_viewOptions->disableSymbolHighlight();
  }
}

void vSetSoundingHighlight(BOOLEAN bEnable) {
  if (bEnable != 0) {
    m_viewOptions->addHazardType(DuzFeatureTypes_DepthSounding);
    m_viewOptions->addHazardType(DuzFeatureTypes_ENC_SOUNDG);
  } else {
    m_viewOptions->removeHazardType(DuzFeatureTypes_DepthSounding);
    m_viewOptions->removeHazardType(DuzFeatureTypes_ENC_SOUNDG);
  }
}
