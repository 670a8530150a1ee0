// What the SVG renderer's tests share: documents written on the spot, PNG
// bytes decoded with libpng, and pixel probes.
#pragma once

#include <png.h>

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace duz_test {

// A document of the given view box ("x y w h") and body.
inline QByteArray SvgDocument(const char* viewBox, const QString& body) {
  return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%1\">%2</svg>")
      .arg(QString::fromLatin1(viewBox), body)
      .toUtf8();
}

// A PNG decoded as straight (not premultiplied) RGBA rows.
struct DecodedPng {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  const std::uint8_t* at(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  }
};

inline DecodedPng DecodePng(const void* bytes, std::size_t size) {
  DecodedPng out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes, size) == 0) return out;
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    out.rgba.clear();
    return out;
  }
  out.ok = true;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

inline DecodedPng DecodePng(const QByteArray& bytes) {
  return DecodePng(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Alpha of a pixel of a straight-alpha ARGB32 image.
inline int AlphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

// rsvg-convert's PNG of the file at width x height, from its standard output;
// empty when it cannot be run or fails.
inline QByteArray RsvgPng(const QString& path, int width, int height) {
  QProcess rsvg;
  rsvg.start(QStringLiteral("rsvg-convert"),
             {QStringLiteral("-w"), QString::number(width), QStringLiteral("-h"), QString::number(height),
              QStringLiteral("-f"), QStringLiteral("png"), path});
  if (!rsvg.waitForStarted(-1) || !rsvg.waitForFinished(-1)) return {};
  if (rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0) return {};
  return rsvg.readAllStandardOutput();
}

// Which pixels opaque in both pictures have their colours compared: every
// one (edges on the pixel grid), those wholly covered in both (alpha 255;
// each renderer estimates the coverage of an edge its own way), or those
// inside a flat area of both, their eight neighbours of the same colour
// (edges between two opaque colours are estimated alike differently).
enum class OracleCompare { kEveryPixel, kWhollyCovered, kFlatInterior };

// How a picture of ours agrees with rsvg-convert's of the same size: pixels
// whose opaque masks (alpha >= 128) agree, and the largest channel
// difference over the compared pixels opaque in both.
struct OracleAgreement {
  long agreeing = 0;
  long opaqueInBoth = 0;
  long total = 0;
  int worst = 0;
  QPoint worstAt;
};

inline bool FlatAround(const QImage& ours, const DecodedPng& theirs, int x, int y) {
  if (x == 0 || y == 0 || x + 1 >= theirs.width || y + 1 >= theirs.height) return false;
  const std::uint8_t* centre = theirs.at(x, y);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (ours.pixel(x + dx, y + dy) != ours.pixel(x, y)) return false;
      const std::uint8_t* other = theirs.at(x + dx, y + dy);
      for (int c = 0; c < 4; ++c) {
        if (other[c] != centre[c]) return false;
      }
    }
  }
  return true;
}

inline OracleAgreement CompareWithOracle(const QImage& ours, const DecodedPng& theirs, OracleCompare compare) {
  OracleAgreement a;
  a.total = static_cast<long>(theirs.width) * theirs.height;
  for (int y = 0; y < theirs.height; ++y) {
    for (int x = 0; x < theirs.width; ++x) {
      const QRgb mine = ours.pixel(x, y);
      const std::uint8_t* other = theirs.at(x, y);
      const bool mineOpaque = qAlpha(mine) >= 128;
      const bool otherOpaque = other[3] >= 128;
      if (mineOpaque == otherOpaque) ++a.agreeing;
      if (!mineOpaque || !otherOpaque) continue;
      if (compare != OracleCompare::kEveryPixel && (qAlpha(mine) != 255 || other[3] != 255)) continue;
      if (compare == OracleCompare::kFlatInterior && !FlatAround(ours, theirs, x, y)) continue;
      ++a.opaqueInBoth;
      const int channels[4][2] = {
          {qRed(mine), other[0]}, {qGreen(mine), other[1]}, {qBlue(mine), other[2]}, {qAlpha(mine), other[3]}};
      for (const auto& c : channels) {
        const int d = std::abs(c[0] - c[1]);
        if (d > a.worst) {
          a.worst = d;
          a.worstAt = QPoint(x, y);
        }
      }
    }
  }
  return a;
}

}  // namespace duz_test
