// Drawing soundings from the digit atlas, as the frame draws a chart's depth
// numbers (compare with the page memcpy of this program, BM_MemcpyPage of
// bench/support/page_memcpy.cpp): 1,000 soundings of two whole digits and a
// subscript digit, each copied out of one atlas at its own place of an
// 800 x 480 frame inside save and restore, as the item drawing does. The
// time is reported per sounding as well.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QString>

#include <vector>

#include "tovrine/DuzDynamicTextureMap.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzSoundingTexture.h"

namespace {

using namespace DuzLib;

constexpr int kSoundings = 1000;

// A strip of the atlas characters in solid cells of the sizes a 10-point
// digit has on the unit's display.
DuzDynamicTextureMap Strip(int width, int height, int advance) {
  const QString characters = QString::fromLatin1(DuzSoundingTexture::kCharacters);
  DuzDynamicTextureMap strip(characters);
  strip.m_image = DuzQImagePtr::create(advance * characters.size(), height, QImage::Format_ARGB32);
  strip.m_image->fill(0xFF203040u);
  strip.m_charMap.clear();
  for (int k = 0; k < characters.size(); ++k) {
    strip.m_charMap.insert(QString(characters[k]), DuzSoundingsTextureInfo{advance * k, 0, width, height, advance});
  }
  return strip;
}

void BM_DrawSoundingsFromOneAtlas(benchmark::State& state) {
  const auto texture = DuzSoundingTexturePtr::create(Strip(10, 15, 11), Strip(7, 11, 8));
  std::vector<QPointF> places;
  std::vector<DuzDepth> depths;
  for (int k = 0; k < kSoundings; ++k) {
    places.emplace_back(20 + (k * 37) % 760, 20 + (k * 53) % 440);
    depths.push_back(DuzDepth::FromMeters(10.0 + (k % 190) / 10.0));
  }
  QImage frame(800, 480, QImage::Format_ARGB32_Premultiplied);
  frame.fill(0xFFE0F0FFu);
  for (auto _ : state) {
    QPainter painter(&frame);
    for (int k = 0; k < kSoundings; ++k) {
      painter.save();
      painter.translate(places[k]);
      DuzRenderItem::RenderDepth(painter, DuzRenderAssetsPtr(), depths[k], DuzDepthUnits_Meters, texture, 1.0f, true);
      painter.restore();
    }
    painter.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kSoundings);
  state.counters["seconds_per_sounding"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSoundings,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_DrawSoundingsFromOneAtlas)->Unit(benchmark::kMicrosecond);

}  // namespace
