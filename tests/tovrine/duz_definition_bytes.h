// Byte images of feature definition records for the chart engine's tests: the
// 72-byte header with every field settable, attribute records, S-52 records,
// and a whole definition record.
#pragma once

#include <QByteArray>

#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tovrine/DuzFeatureDefinition.h"

namespace duz_test {

using namespace DuzLib;

struct DefinitionHeader {
  UInt16 headerSize = 72;
  UInt16 attributesSize = 0;
  UInt32 nameIndex = 1;
  UInt32 attributionIndex = 2;
  float priority = 1.5f;
  Int32 featureType = DuzFeatureTypes_DepthArea;
  Int32 point = 3, line = 4, area = 5;
  sbyte minLevel = 6, maxLevel = 18;
  byte queryFlags = DuzQueryFlags_All;
  byte s52Count = 0;
  UInt32 categories = 0x10;
  Int32 featureNameIndex = 8;
  float zorder = 2.25f;
  Int32 hazardPoint = 9, hazardLine = 10, hazardArea = 11;
  byte renderFlags = DuzRenderFlags_DepthFilter;
  byte definitionFlags = DuzFeatureDefinitionFlags_ENC_Group1_Water;
  UInt16 sourceId = 42;
  UInt32 findNearest = 0x20;
  UInt32 dataCredit = 12;

  // The full 72-byte image, cut to headerSize when that is shorter.
  QByteArray bytes() const {
    Bytes b;
    b.u16(headerSize).u16(attributesSize).u32(nameIndex).u32(attributionIndex).f32(priority);
    b.i32(featureType).i32(point).i32(line).i32(area);
    b.i8(minLevel).i8(maxLevel).u8(queryFlags).u8(s52Count);
    b.u32(categories).i32(featureNameIndex).f32(zorder);
    b.i32(hazardPoint).i32(hazardLine).i32(hazardArea);
    b.u8(renderFlags).u8(definitionFlags).u16(sourceId).u32(findNearest).u32(dataCredit);
    QByteArray out = b.get();
    if (headerSize < out.size()) out.truncate(headerSize);
    while (out.size() < headerSize) out.append('\xAB');
    return out;
  }
};

inline QByteArray Attr(UInt32 nameIndex, UInt16 flags, byte valueSize, byte processing = 0) {
  return Bytes().u32(nameIndex).u16(flags).u8(valueSize).u8(processing).get();
}

inline QByteArray S52(byte command, UInt32 instruction) {
  return Bytes().u8(command).u8(0).u16(0).u32(instruction).get();
}

// A definition with the given attribute records and S-52 records.
inline QByteArray Definition(DefinitionHeader h, const std::vector<QByteArray>& attributes,
                             const std::vector<QByteArray>& s52 = {}) {
  h.attributesSize = static_cast<UInt16>(8 * attributes.size());
  h.s52Count = static_cast<byte>(s52.size());
  QByteArray out = h.bytes();
  for (const QByteArray& a : attributes) out += a;
  for (const QByteArray& s : s52) out += s;
  return out;
}

}  // namespace duz_test
