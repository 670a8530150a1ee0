// Little-endian byte images for the chart engine's record tests, and open
// read-only buffers over them.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QSharedPointer>

#include <cstdint>
#include <cstring>

namespace duz_test {

// Builds a byte image field by field: the writers append to one array and return the object, so
// calls chain in the order of the record's layout. No padding is added, so a test must write any
// gap itself. OpenBuffer then makes such an image readable.
class Bytes {
 public:
  Bytes& u8(std::uint8_t v) { return put(v, 1); }
  Bytes& i8(std::int8_t v) { return put(static_cast<std::uint8_t>(v), 1); }
  Bytes& u16(std::uint16_t v) { return put(v, 2); }
  Bytes& i16(std::int16_t v) { return put(static_cast<std::uint16_t>(v), 2); }
  Bytes& u32(std::uint32_t v) { return put(v, 4); }
  Bytes& i32(std::int32_t v) { return put(static_cast<std::uint32_t>(v), 4); }
  Bytes& u64(std::uint64_t v) { return put(v, 8); }
  Bytes& i64(std::int64_t v) { return put(static_cast<std::uint64_t>(v), 8); }
  Bytes& f32(float v) {
    std::uint32_t bits = 0;
    // Copies the bit pattern, since a cast would convert the value: 1.0f goes out as 00 00 80 3F.
    std::memcpy(&bits, &v, 4);
    return put(bits, 4);
  }
  Bytes& f64(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    return put(bits, 8);
  }
  Bytes& zeros(int n) {
    data_.append(QByteArray(n, '\0'));
    return *this;
  }
  // Bytes 0, 1, 2, ... (mod 256) from `first`.
  Bytes& ramp(int n, int first = 0) {
    for (int i = 0; i < n; ++i) data_.append(static_cast<char>((first + i) & 0xFF));
    return *this;
  }
  Bytes& raw(const QByteArray& bytes) {
    data_.append(bytes);
    return *this;
  }
  int size() const { return static_cast<int>(data_.size()); }
  const QByteArray& get() const { return data_; }

 private:
  Bytes& put(std::uint64_t v, int width) {
    // The lowest byte goes first: 1024 in two bytes becomes 00 04.
    for (int i = 0; i < width; ++i) data_.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }

  QByteArray data_;
};

// A buffer over a copy of the bytes, open for reading at position 0.
inline QSharedPointer<QBuffer> OpenBuffer(const QByteArray& bytes) {
  auto buffer = QSharedPointer<QBuffer>::create();
  // QBuffer accepts new data only while closed, so this must come before open.
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

}  // namespace duz_test
