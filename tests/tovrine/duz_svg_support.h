// What the SVG renderer's tests share: documents written on the spot, PNG
// bytes decoded with libpng, and pixel probes.
#pragma once

#include <png.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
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

}  // namespace duz_test
