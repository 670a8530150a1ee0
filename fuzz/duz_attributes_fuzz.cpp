// A feature's attributes, feature definitions and the S-57 value lists. The
// same bytes are read three ways: as attribute records (6 bytes: flags,
// processing flags, a one-byte name) each followed by its value, through the
// factory; as a block of feature definitions, each decoding the bytes after
// it as a feature's values; and as a block 800 over a small dictionary whose
// texts the attributes are then turned into. Only the engine's exceptions
// may leave a reader; no stream stands past the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QtGlobal>

#include "fuzz_env.h"
#include "tovrine/DuzAttribute.h"
#include "tovrine/DuzFeatureDefinition.h"
#include "duz_engine_env.h"

using namespace DuzLib;

namespace {

using duz_fuzz::dropQtMessages;

// Texts "t<index>" for indices 0..63, empty beyond.
class SmallDictionary : public DuzDictionaryInterface {
 public:
  QString Lookup(Int32 index) override {
    return index >= 0 && index < 64 ? QStringLiteral("t%1").arg(index) : QString();
  }
  Int32 Count() override { return 64; }
  DictionaryLanguage Language() override { return DictionaryLanguage_English; }
  QByteArray GetBytes(Int32 index) override { return Lookup(index).toUtf8(); }
};

// Everything an attribute answers, so every lazy path runs.
void exercise(const DuzAttributePtr& a, const DuzEnumCollectionPtr& enums, const DuzDictionaryPtr& other) {
  a->name();
  a->name(other);
  a->value();
  a->toString();
  a->toString(enums);
  a->toInt();
  a->toInt64();
  a->toFloat();
  a->toDouble();
  a->includes(3);
  a->contains(3);
  a->toIntQSet();
  a->toDuzDepth();
  a->toDuzHeight();
  a->isNaN();
  a->isList();
  a->toQSet(a->toString());
  if (a->isEnc()) {
    std::vector<unsigned char> bytes;
    a->toBytes(bytes);
    a->attributeAcronym();
  }
}

void attributes(const QByteArray& bytes, const DuzEnumCollectionPtr& enums, const DuzDictionaryPtr& dictionary) {
  QDataStream stream(bytes);
  for (int i = 0; i < 64 && !stream.atEnd(); ++i) {
    unsigned char head[6] = {};
    if (stream.readRawData(reinterpret_cast<char*>(head), 6) != 6) return;
    DuzAttributeStruct record;
    record.Flags = static_cast<UInt16>(head[0] | (head[1] << 8));
    record.ProcessingFlags = head[2];
    record.NameIndex = head[3] == 0xFF ? 0xFFFFFFFF : head[3];
    record.ValueSize = head[4];
    const qint64 before = stream.device()->pos();
    try {
      DuzAttributePtr a = DuzAttributeFactory::Create(record, stream, dictionary, dictionary);
      FUZZ_CHECK(stream.device()->pos() - before <= 8);
      exercise(a, enums, dictionary);
    } catch (const DuzException&) {
      FUZZ_CHECK(stream.device()->pos() == before);
    }
    FUZZ_CHECK(stream.device()->pos() <= bytes.size());
  }
}

void definitions(const QByteArray& bytes, const DuzEnumCollectionPtr& enums, const DuzDictionaryPtr& dictionary) {
  auto buffer = QSharedPointer<QBuffer>::create();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  for (int i = 0; i < 64 && !buffer->atEnd(); ++i) {
    const qint64 before = buffer->pos();
    try {
      DuzFeatureDefinition d(buffer, dictionary);
      FUZZ_CHECK(buffer->pos() > before);  // the definitions loop always advances
      FUZZ_CHECK(d.s52SymbologyCount() == d.definition().S52SymbologyCount);
      d.name();
      d.featureName();
      const std::vector<DuzAttributePtr> attrs = d.decodeAttributes(bytes.mid(buffer->pos()), dictionary, dictionary);
      FUZZ_CHECK(d.depthAttributeIndex() < static_cast<Int32>(attrs.size()));
      for (const DuzAttributePtr& a : attrs) exercise(a, enums, dictionary);
    } catch (const DuzException&) {
      return;
    }
    FUZZ_CHECK(buffer->pos() <= bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    qInstallMessageHandler(dropQtMessages);
    return true;
  }();
  (void)quiet;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const DuzDictionaryPtr dictionary(new SmallDictionary);

  DuzEnumCollectionPtr enums;
  try {
    auto block = QSharedPointer<DuzBlock>::create(bytes, DuzBlockId_EncAttributeEnums, DuzBlockFlags_None, 0);
    enums = DuzEnumCollectionPtr::create(block, dictionary);
    for (auto it = enums->m_enumsDict.cbegin(); it != enums->m_enumsDict.cend(); ++it) {
      FUZZ_CHECK(!it.value().m_dictionaryIndices.isEmpty());
      FUZZ_CHECK(static_cast<qsizetype>(it.value().m_dictionaryIndices.size()) * 4 <= bytes.size());
    }
  } catch (const DuzException&) {
    enums.reset();
  }

  attributes(bytes, enums, dictionary);
  definitions(bytes, enums, dictionary);
  return 0;
}
