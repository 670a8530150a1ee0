// The ENC SVG symbol sets and the mariner settings. The input is taken as
// the payload of an ENC SVG block, added under the palette of its header
// and under another, and as the payload of a mariner settings block. Every
// name index held is asked for each field, scaled and whole, and by its name;
// only the engine's exceptions may leave a reader.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QtGlobal>

#include "fuzz_env.h"
#include "tovrine/DuzEncMarinerSettings.h"
#include "tovrine/DuzEncSvgDefinition.h"
#include "duz_engine_env.h"

using namespace DuzLib;

namespace {

using duz_fuzz::dropQtMessages;

// Eight names over all indices, so that many indices share a name.
class CollidingNames : public DuzDictionaryInterface {
 public:
  QString Lookup(Int32 index) override { return QStringLiteral("s%1").arg(static_cast<UInt32>(index) % 8u); }
  Int32 Count() override { return 8; }
  DictionaryLanguage Language() override { return DictionaryLanguage{}; }
  QByteArray GetBytes(Int32 index) override { return Lookup(index).toUtf8(); }
};

void askEverything(const DuzEncSvgDefinition& set) {
  const QList<unsigned int> indices = set.NameIndices();
  FUZZ_CHECK(static_cast<std::size_t>(indices.size()) == set.m_symbolTable.size());
  for (qsizetype k = 1; k < indices.size(); ++k) FUZZ_CHECK(indices[k - 1] < indices[k]);
  for (const unsigned int i : indices) {
    const EncSvgSymbolStruct record = set.GetSymbolStruct(i);
    FUZZ_CHECK(record.NameIndex == i);
    FUZZ_CHECK(set.SvgIndex(i) == record.SvgIndex);
    FUZZ_CHECK(set.Flags(i) == record.Flags);
    (void)set.ScaleFactor(i);
    FUZZ_CHECK(set.PivotX(i, 1.0f) == set.scale(record.PivotX, record.ScaleFactor, 1.0f));
    (void)set.PivotY(i, 0.5f);
    (void)set.BoundingBoxX(i, 3.0f);
    (void)set.BoundingBoxY(i, -2.0f);
    (void)set.BoundingBoxWidth(i, 1e9f);
    (void)set.BoundingBoxHeight(i, 1e-9f);
    (void)set.MinimumSpacingDistance(i, 1.0f);
    (void)set.MaximumSpacingDistance(i, 1.0f);
  }
  for (auto it = set.m_symbolNameToIndexTable.constBegin(); it != set.m_symbolNameToIndexTable.constEnd(); ++it) {
    FUZZ_CHECK(set.GetIndex(it.key()) == it.value());
    const EncSvgSymbolStruct record = set.GetSymbolStruct(it.key());
    FUZZ_CHECK(set.MaximumSpacingDistance(it.key()) == record.MaximumSpacingDistance);
    FUZZ_CHECK(set.SvgIndex(it.key()) == record.SvgIndex);
  }
  FUZZ_CHECK(set.GetIndex(QStringLiteral("absent")) == 0xFFFFFFFFu);
  (void)set.toString();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  qInstallMessageHandler(dropQtMessages);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const DuzDictionaryPtr names(new CollidingNames);
  // The header's palette: its fifth byte when HeaderSize reaches it, else 255.
  const UInt32 headerSize = size >= 4 ? static_cast<UInt32>(data[0] | data[1] << 8 | data[2] << 16) |
                                            static_cast<UInt32>(data[3]) << 24
                                      : 0;
  const EncColorPaletteId palette = size > 4 && headerSize > 4 ? data[4] : 255;

  DuzEncSvgDefinition set;
  const auto block = DuzBlockPtr::create(payload, DuzBlockId_EncSvgLines, DuzBlockFlags_None, 0);
  duz_fuzz::engine([&] { set.Add(block, DuzBlockId_EncSvgLines, {}, palette, names); });
  askEverything(set);
  // Another palette empties the records; the names stay.
  const qsizetype named = set.m_symbolNameToIndexTable.size();
  duz_fuzz::engine([&] {
    set.Add(block, DuzBlockId_EncSvgLines, {}, static_cast<EncColorPaletteId>(palette + 1), names);
  });
  FUZZ_CHECK(set.m_symbolTable.empty());
  FUZZ_CHECK(set.m_symbolNameToIndexTable.size() == named);
  askEverything(set);

  duz_fuzz::engine([&] {
    const DuzEncMarinerSettings settings(DuzBlockPtr::create(payload, DuzBlockId_EncMarinerSettings, DuzBlockFlags_None, 0));
    FUZZ_CHECK(size >= 2 && settings.m_dataSize >= 2);
  });
  return 0;
}
