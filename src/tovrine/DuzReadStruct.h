// How the chart's fixed records are read from a device: the size rule that
// lets a file carry records shorter or longer than our structures, fixed-size
// reads, and the three ways of reading a record that carries its own size.
// A record is read as its little-endian byte image (DuzByteOrder.h).
#pragma once

#include "tovrine/DuzByteOrder.h"
#include "tovrine/DuzTypes.h"

#include <QByteArray>
#include <QIODevice>
#include <QSharedPointer>

#include <cstring>
#include <limits>
#include <type_traits>

namespace DuzLib {

using DuzDevicePtr = QSharedPointer<QIODevice>;

namespace RecordRead {

inline bool Usable(const DuzDevicePtr& device) { return device && device->isOpen(); }

// Reads up to n bytes into the record's image from byte `at`; true when all n
// arrived. Bytes that did not arrive keep what the record held.
template <typename T>
bool ReadImage(T& record, std::size_t at, Int64 n, QIODevice& device) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (n <= 0) return n == 0;
  ByteOrder::LittleToHost(record);
  const qint64 got = device.read(reinterpret_cast<char*>(&record) + at, n);
  ByteOrder::LittleToHost(record);
  return got == n;
}

// Moves the device forward by `count` bytes from where it stands.
inline bool SkipForward(QIODevice& device, UInt64 count) {
  const qint64 pos = device.pos();
  const UInt64 room = static_cast<UInt64>(std::numeric_limits<qint64>::max() - pos);
  return device.seek(count > room ? std::numeric_limits<qint64>::max() : pos + static_cast<qint64>(count));
}

// A little-endian size prefix of `width` bytes read where the device stands.
inline bool ReadPrefix(QIODevice& device, std::size_t width, UInt64& value) {
  unsigned char raw[8] = {};
  if (device.read(reinterpret_cast<char*>(raw), static_cast<qint64>(width)) != static_cast<qint64>(width)) {
    return false;
  }
  value = ByteOrder::LoadLittle(raw, width);
  return true;
}

}  // namespace RecordRead

// The size rule, for a record of size S declared n bytes long on disk:
// n <= S reads n bytes (the rest keep their presets; 0 reads nothing and
// succeeds); n > S reads S bytes and skips the surplus. A null or closed
// device fails. An Int32 size compares unsigned (a negative one is larger
// than any record); a negative Int64 size fails; UInt16 and byte sizes are
// plain.
template <typename T, typename SizeT>
bool ReadStruct(T& record, SizeT& size, const DuzDevicePtr& device) {
  static_assert(std::is_same_v<SizeT, Int64> || std::is_same_v<SizeT, Int32> || std::is_same_v<SizeT, UInt16> ||
                    std::is_same_v<SizeT, byte>,
                "a record's size is an Int64, Int32, UInt16 or byte");
  if (!RecordRead::Usable(device)) return false;
  UInt64 n = 0;
  if constexpr (std::is_same_v<SizeT, Int64>) {
    if (size < 0) return false;
    n = static_cast<UInt64>(size);
  } else if constexpr (std::is_same_v<SizeT, Int32>) {
    n = static_cast<UInt32>(size);
  } else {
    n = size;
  }
  constexpr UInt64 S = sizeof(T);
  if (n <= S) return RecordRead::ReadImage(record, 0, static_cast<Int64>(n), *device);
  if (!RecordRead::ReadImage(record, 0, static_cast<Int64>(S), *device)) return false;
  RecordRead::SkipForward(*device, n - S);  // the outcome is not examined
  return true;
}

// A record without a size in the file: exactly sizeof(T) bytes.
template <typename T>
bool ReadFixed(T& record, const DuzDevicePtr& device) {
  if (!RecordRead::Usable(device)) return false;
  return RecordRead::ReadImage(record, 0, static_cast<Int64>(sizeof(T)), *device);
}

// A record whose first field (of SizeT's width) is its own size: the prefix is
// peeked, the device put back, and the size rule applied with it, so the
// record, prefix included, is read at once. `checkSeekBack` makes a
// failed return to the start a failure.
template <typename T, typename SizeT>
bool ReadPeeked(T& record, const DuzDevicePtr& device, bool checkSeekBack) {
  if (!RecordRead::Usable(device)) return false;
  const qint64 start = device->pos();
  UInt64 raw = 0;
  if (!RecordRead::ReadPrefix(*device, sizeof(SizeT), raw)) return false;
  const bool back = device->seek(start);
  if (checkSeekBack && !back) return false;
  SizeT size = static_cast<SizeT>(raw);
  return ReadStruct(record, size, device);
}

// A record whose first field is a 2-byte size: cleared, the size read into
// it, then the rest up to the record's size; a longer record is skipped to
// its end. A size below 2 describes no record and fails.
template <typename T>
bool ReadSizeThenRest(T& record, const DuzDevicePtr& device) {
  std::memset(static_cast<void*>(&record), 0, sizeof(T));
  if (!RecordRead::Usable(device)) return false;
  if (!RecordRead::ReadImage(record, 0, 2, *device)) return false;
  UInt16 size = 0;
  std::memcpy(&size, &record, 2);
  if (size < 2) return false;
  constexpr UInt16 S = sizeof(T);
  if (size <= S) return RecordRead::ReadImage(record, 2, size - 2, *device);
  if (!RecordRead::ReadImage(record, 2, S - 2, *device)) return false;
  return RecordRead::SkipForward(*device, static_cast<UInt64>(size - S));
}

// The first min(n, S) bytes of a record taken from memory; false when the
// array is null or holds fewer. An Int32 n compares unsigned.
template <typename T>
bool ReadFromMemory(T& record, const QByteArray& array, Int32 n) {
  if (array.isNull()) return false;
  const UInt64 k = std::min<UInt64>(static_cast<UInt32>(n), sizeof(T));
  if (static_cast<UInt64>(array.size()) < k) return false;
  ByteOrder::LittleToHost(record);
  std::memcpy(static_cast<void*>(&record), array.constData(), k);
  ByteOrder::LittleToHost(record);
  return true;
}

}  // namespace DuzLib
