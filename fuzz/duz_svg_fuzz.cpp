// The SVG renderer. The input is taken as an SVG document and rendered at
// scale 1 through the scale-factor rendering, whole, trimmed, and trimmed
// about the centre. A rendering is null or an image within the raster limit,
// fully transparent where nothing is drawn; nothing may throw or crash.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

#include "fuzz_env.h"
#include "tovrine/DuzSvg.h"
#include "duz_engine_env.h"

using namespace DuzLib;

namespace {

void render(const QByteArray& svg, bool trimmed, bool offset) {
  const DuzQImagePtr image = DuzSvgRenderer::RenderSvg(svg, 1.0f, trimmed, offset);
  if (!image) return;
  FUZZ_CHECK(image->width() <= DuzSvgRenderer::kMaxRasterSide);
  FUZZ_CHECK(image->height() <= DuzSvgRenderer::kMaxRasterSide);
  FUZZ_CHECK(image->isNull() || image->format() == QImage::Format_ARGB32);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  duz_fuzz::startGuiApplication("duz_svg_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray svg(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  render(svg, false, false);
  render(svg, true, false);
  render(svg, true, true);
  return 0;
}
