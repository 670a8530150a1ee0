// Build tool: rasterises one picture of assets/images (SVG at the size asked,
// or PNG, which must have that size already) into straight-alpha RGBA bytes,
// rows from the top, 4 bytes per pixel.
//
// usage: asset_raster IN.svg|IN.png WIDTH HEIGHT OUT.rgba
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s IN WIDTH HEIGHT OUT.rgba\n", argv[0]);
    return 2;
  }
  const int w = std::atoi(argv[2]);
  const int h = std::atoi(argv[3]);
  if (w <= 0 || h <= 0) {
    std::fprintf(stderr, "%s: bad size\n", argv[1]);
    return 2;
  }
  QImage img;
  const QString in = QString::fromLocal8Bit(argv[1]);
  if (in.endsWith(".svg", Qt::CaseInsensitive)) {
    QSvgRenderer svg(in);
    if (!svg.isValid()) {
      std::fprintf(stderr, "%s: not a readable SVG\n", argv[1]);
      return 1;
    }
    img = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, w, h));
    p.end();
  } else {
    if (!img.load(in)) {
      std::fprintf(stderr, "%s: not a readable picture\n", argv[1]);
      return 1;
    }
    if (img.width() != w || img.height() != h) {
      std::fprintf(stderr, "%s: %d x %d, expected %d x %d\n", argv[1], img.width(), img.height(), w, h);
      return 1;
    }
  }
  img = img.convertToFormat(QImage::Format_RGBA8888);
  QFile out(QString::fromLocal8Bit(argv[4]));
  if (!out.open(QIODevice::WriteOnly)) return 1;
  for (int y = 0; y < h; ++y) out.write(reinterpret_cast<const char*>(img.constScanLine(y)), w * 4);
  return out.error() == QFileDevice::NoError ? 0 : 1;
}
