// The chart engine's fixed records. The first eight bytes are the declared
// size (its low four bytes for the records read at a 32-bit size, all eight
// for the 64-bit ones); the rest is the device every record's reader runs
// over, each from the start of a fresh buffer. Constructors may throw the
// engine's exceptions and nothing else; no reader may stand past the bytes
// or read outside them; a vector tile's soundings are decoded as far as its
// header says and the bytes hold.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>

#include "fuzz_env.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzSounding.h"
#include "duz_engine_env.h"

using namespace DuzLib;

namespace {

using duz_fuzz::dropQtMessages;

// The data must be set before the buffer is opened, because QBuffer ignores setData while open.
// Opened read-only, it starts at position 0 and cannot grow when a reader runs past its end.
QSharedPointer<QBuffer> open(const QByteArray& bytes) {
  auto buffer = QSharedPointer<QBuffer>::create();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

// One input in the form the readers take it. Both sizes come from the same eight bytes, so they
// can disagree: 10 00 00 00 01 00 00 00 gives size32 16 and size64 4294967312. Neither is tied to
// the payload's real length.
struct Input {
  QByteArray payload;
  Int32 size32;
  Int64 size64;
};

// Runs one reader over a fresh buffer: only the engine's exceptions may
// leave it, and the buffer never stands past the payload.
void run(const Input& in, const std::function<void(const QSharedPointer<QBuffer>&)>& reader) {
  auto buffer = open(in.payload);
  try {
    reader(buffer);
  } catch (const DuzException&) {
  } catch (const DuzTideCurrentException&) {
  } catch (const DuzNotImplementedException&) {
  }
  // Reached after a caught exception too, so a reader that throws halfway must also leave the
  // position within the payload. An exception of another type passes through and ends the run.
  FUZZ_CHECK(buffer->pos() >= 0 && buffer->pos() <= in.payload.size());
}

// Works on its own buffer instead of going through run, because it has to follow the offsets of
// the header it has just read: the vertex encoding gives the record width, and the gap between two
// table offsets gives the count.
void soundings(const Input& in) {
  auto buffer = open(in.payload);
  VectorTileHeaderStruct header{};
  if (!header.Read(buffer)) return;
  // A header that Read accepts may have a zero feature table offset only if the soundings offset
  // is zero too; the count below subtracts one from the other. The next check holds the same rule
  // for the end of the tables and the attribute values.
  FUZZ_CHECK(header.m_featureTableOffset != 0 || header.m_soundingTablesOffset == 0);
  FUZZ_CHECK(header.m_endOfTablesOffset != 0 || header.m_attributeValueTableOffset == 0);
  int width = 0;
  // Bytes per sounding; the delta forms take as much room as the plain ones. An unlisted encoding
  // returns, so the division below never sees a width of 0.
  switch (header.m_vertexEncoding) {
    case DuzVertexEncoding_U8: case DuzVertexEncoding_Delta8: width = 6; break;
    case DuzVertexEncoding_U16: case DuzVertexEncoding_Delta16: width = 8; break;
    case DuzVertexEncoding_U32: case DuzVertexEncoding_Delta32: width = 12; break;
    default: return;
  }
  // Widened first, so the subtraction is done in 64 bits. Offsets 40 and 100 at width 8 give 60 /
  // 8 = 7 soundings, and the 4 bytes left over are ignored.
  const Int64 count = (static_cast<Int64>(header.m_featureTableOffset) - header.m_soundingTablesOffset) / width;
  if (count <= 0 || header.m_soundingTablesOffset < 0 || !buffer->seek(header.m_soundingTablesOffset)) return;
  for (Int64 i = 0; i < count && i < 256; ++i) {
    try {
      const DuzSounding s(buffer, header, 256.0);
      // Positions are scaled to the tile size of 256 passed above; the extra 0.001 leaves room for
      // rounding at the far edge.
      FUZZ_CHECK(s.m_position.x() >= 0.0 && s.m_position.x() <= 256.001);
      FUZZ_CHECK(s.m_position.y() >= 0.0 && s.m_position.y() <= 256.001);
    } catch (const DuzException&) {
      // The count rests on the header alone and may promise more than the payload holds, so the
      // first sounding that throws ends the loop.
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  qInstallMessageHandler(dropQtMessages);  // failed seeks past a buffer warn
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  Input in;
  std::uint64_t raw = 0;
  // Little-endian: starting at byte 7 leaves byte 0 lowest.
  for (int i = 7; i >= 0; --i) raw = (raw << 8) | data[i];
  in.size64 = static_cast<Int64>(raw);
  // Keeps the low 32 bits and reads them as signed: FF FF FF FF 00 00 00 00 becomes -1 here but
  // 4294967295 in size64.
  in.size32 = static_cast<Int32>(static_cast<std::uint32_t>(raw));
  in.payload = QByteArray(reinterpret_cast<const char*>(data + 8), static_cast<qsizetype>(size - 8));
  const Int32 n32 = in.size32;
  const Int64 n64 = in.size64;

  // Dictionary and feature tables.
  run(in, [&](const auto& b) { DictionaryHeaderStruct r(b, n64); });
  run(in, [&](const auto& b) { DictionaryIndexStruct r(b); });
  run(in, [&](const auto& b) { DuzFeatureStruct r(b); });
  run(in, [&](const auto& b) { DuzAttributeStruct r(b); });
  run(in, [&](const auto& b) { DuzVectorSourceHeaderStruct r(b, n64); });
  run(in, [&](const auto& b) {
    DuzFeatureDefinitionHeaderStruct r(b);
    FUZZ_CHECK(b->pos() <= in.payload.size());
  });
  // Spatial index, tiles and layers.
  run(in, [&](const auto& b) { DuzQuadTreeNodeHeader().Read(b, n64); });
  run(in, [&](const auto& b) { DuzQuadTreeTileKey r(b); });
  run(in, [&](const auto& b) { TilePointerStruct r(b); });
  run(in, [&](const auto& b) { VectorObjectStruct r(b); });
  run(in, [&](const auto& b) { TextHintStruct r(b); });
  run(in, [&](const auto& b) { Sounding8 r(b); });
  run(in, [&](const auto& b) { Sounding16 r(b); });
  run(in, [&](const auto& b) { Sounding32 r(b); });
  run(in, [&](const auto& b) { DuzLayerInfoHeader r(b); });
  run(in, [&](const auto& b) { DuzLayerZOrderHeaderStruct r(b); });
  run(in, [&](const auto& b) { DuzEmbeddedFilesHeaderStruct r(b); });
  soundings(in);
  // Presentation.
  run(in, [&](const auto& b) { DuzPointDefinitionBlockHeaderStruct r(b, n64); });
  run(in, [&](const auto& b) { DuzLineDefinitionBlockHeaderStruct r(b, n64); });
  run(in, [&](const auto& b) { DuzAreaDefinitionBlockHeaderStruct r(b, n64); });
  run(in, [&](const auto& b) { DuzTextDefinitionBlockHeaderStruct r(b); });
  // This form parses the byte array directly and leaves the buffer at 0, so run tests only which
  // exceptions leave it. The other readers given in.payload work the same way.
  run(in, [&](const auto&) { DuzTextDefinitionBlockHeaderStruct r(in.payload, n64); });
  run(in, [&](const auto& b) {
    // A block of point definitions at the size its header gives.
    const DuzPointDefinitionBlockHeaderStruct header(b, 8);
    // The record size comes from the input, so the cap bounds the loop whatever size is declared.
    for (int i = 0; i < 64; ++i) {
      DuzPointDefinitionStruct p;
      if (!p.Read(b, header.DefinitionSize)) break;
      (void)p.HasIcon();
    }
  });
  run(in, [&](const auto& b) { DuzLineDefinitionStruct r(b, n32); });
  run(in, [&](const auto& b) { DuzAreaDefinitionStruct r(b, n32); });
  run(in, [&](const auto& b) { DuzTextDefinitionStruct r(b, n32); });
  run(in, [&](const auto& b) { TextureMapHeaderStruct r(b, n64); });
  run(in, [&](const auto&) { TextureMapHeaderStruct r(in.payload, n64); });
  run(in, [&](const auto& b) { TextureInfoStruct r(b); });
  run(in, [&](const auto& b) { DuzLinePatternDefinitionHeaderStruct r(b, n64); });
  run(in, [&](const auto& b) { DuzLinePatternDefinitionStruct r(b); });
  run(in, [&](const auto& b) { VectorOptionsBlockHeaderStruct r(b, n64); });
  run(in, [&](const auto& b) { DuzVectorOptionsStruct r(b, n32); });
  run(in, [&](const auto& b) {
    const DuzVectorSymbolTableHeaderStruct header(b);
    for (int i = 0; i < 64; ++i) {
      DuzVectorSymbolRecordStruct s;
      if (!s.Read(b, header.RecordSize)) break;
    }
  });
  run(in, [&](const auto& b) { EncSvgSymbolTableStruct r(b); });
  run(in, [&](const auto& b) { EncSvgSymbolStruct r(b); });
  run(in, [&](const auto& b) { DuzS52SymbologyStruct r(b); });
  run(in, [&](const auto& b) { EncMarinerSettingsStruct r(b); });
  // Tides, value lists and contour intervals.
  run(in, [&](const auto& b) {
    const DuzTideStationStruct first(b, 64);
    // The first read only fetches the declared StructSize; going back to 0 reads that same station
    // again at its own size, then the ones after it.
    b->seek(0);
    for (int i = 0; i < 64; ++i) {
      DuzTideStationStruct s;
      if (!s.Read(b, first.StructSize)) break;
    }
  });
  run(in, [&](const auto&) { DuzTidePredictionHeaderStruct r(in.payload, n32); });
  run(in, [&](const auto& b) { DuzTidePredictionHeaderStruct r(b, n32); });
  run(in, [&](const auto&) { DuzCurrentPredictionHeaderStruct r(in.payload, n32); });
  run(in, [&](const auto&) { DuzMoonSunEventsHeaderStruct r(in.payload, n32); });
  run(in, [&](const auto& b) { DuzMoonSunEventsHeaderStruct r(b, n32); });
  run(in, [&](const auto&) {
    // Any 32-bit value can arrive here, negative ones included.
    const int index = static_cast<int>(n32);
    DuzTideExtremes001Prediction().Read(in.payload, index);
    DuzTideCurrent001Prediction().Read(in.payload, index);
    DuzMoonSun001Prediction().Read(in.payload, index);
    DuzMoonPhase001Prediction().Read(in.payload, index);
  });
  run(in, [&](const auto& b) {
    const DuzEnumCollectionHeaderStruct header(b);
    // Each list is built only to move the buffer on to the next. A negative count reads none.
    for (int i = 0; i < header.Count && i < 64; ++i) DuzEnumHeaderStruct list(b, header.DuzEnumHeaderSize);
  });
  run(in, [&](const auto& b) {
    const DuzContourIntervalSetCollectionHeaderStruct header(b);
    for (int s = 0; s < header.Count && s < 16; ++s) {
      const DuzContourIntervalSetHeaderStruct set(b, header.DuzContourIntervalSetHeaderSize);
      // Intervals follow their set's header directly, so they must be consumed before the next set
      // is read. With a count above 16, the next header is taken from where the sixteenth interval
      // ended.
      for (int i = 0; i < set.Count && i < 16; ++i) DuzContourIntervalStruct interval(b, header.DuzIntervalSize);
    }
  });
  return 0;
}
