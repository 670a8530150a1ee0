// Speed of the SVG renderer (compare with the page memcpy of this program):
// one ENC point symbol of 64 x 64 units (a light buoy: paths with curves,
// strokes, transformed groups) rendered at scale 1.35 into an 86 x 86 image,
// - whole, as the pattern brushes and line segments are made;
// - trimmed about the centre, as the icons of render items are made (the
//   drawing bounds are measured as well).
#include <benchmark/benchmark.h>

#include <QByteArray>

#include "tovrine/DuzSvg.h"

namespace {

const QByteArray kSymbol(R"SVG(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
  <g id="buoy" transform="translate(32 40)">
    <path d="M-12 14 L0 -26 L12 14 Q0 20 -12 14 Z" fill="#d00000" stroke="#000000" stroke-width="1.5"/>
    <path d="M-9 2 L9 2 L10.5 7 L-10.5 7 Z" fill="#ffffff"/>
    <g id="topmark" transform="translate(0 -31) rotate(45)">
      <rect x="-4" y="-4" width="8" height="8" fill="#000000"/>
    </g>
  </g>
  <g id="light" transform="rotate(-30 32 54)">
    <path d="M32 54 C26 44 26 34 32 24 C38 34 38 44 32 54 Z" fill="#ff00ff" fill-opacity="0.7"
          stroke="#600060" stroke-width="1"/>
  </g>
  <path d="M6 58 C18 52 46 52 58 58" fill="none" stroke="#000000" stroke-width="2"/>
  <circle cx="32" cy="54" r="3" fill="#ffffff" stroke="#000000" stroke-width="1"/>
</svg>)SVG");

constexpr float kScale = 1.35f;

void BM_RenderSymbol(benchmark::State& state) {
  DuzLib::DuzQImagePtr image;
  for (auto _ : state) {
    image = DuzLib::DuzSvgRenderer::RenderSvg(kSymbol, kScale, false, false);
    benchmark::DoNotOptimize(image.data());
  }
  if (!image || image->width() != 86 || image->height() != 86) state.SkipWithError("the symbol was not 86 x 86");
}
BENCHMARK(BM_RenderSymbol);

void BM_RenderSymbolCentred(benchmark::State& state) {
  DuzLib::DuzQImagePtr image;
  for (auto _ : state) {
    image = DuzLib::DuzSvgRenderer::RenderSvg(kSymbol, kScale, true, true);
    benchmark::DoNotOptimize(image.data());
  }
  if (!image || image->isNull()) state.SkipWithError("the centred symbol was not made");
}
BENCHMARK(BM_RenderSymbolCentred);

}  // namespace
