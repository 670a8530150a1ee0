// S-52 instruction texts from hostile bytes. The input up to its first NUL
// byte is an instruction text of the chart's dictionary; the bytes after it
// make an ENC feature: its feature type, object class and geometry kind, then
// S-57 attributes (the ones the instructions read, and any code) with values
// of any type. The text goes through parameter parsing and the character
// style reading, then through the factory under every command, and each
// instruction made is pre-rendered for the feature on a vector tile and has
// its assets dropped; then the feature itself is pre-rendered through the
// instruction store with a record of each command. The chart is a small one
// of our chart writer (tools/duzgen, the lake description, written once at
// start), whose colours the instructions resolve. Only the engine's
// exceptions may leave.
//
// Seeds: fuzz/corpus/duz_s52_instruction/ holds instruction texts of each
// kind in front of features with labels, orientations and seabed codes.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "fuzz_env.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzS52Symbology.h"
#include "tovrine/DuzS52SymbologyFactory.h"
#include "tovrine/DuzS52SymbologyStore.h"
#include "tovrine/DuzVectorTile.h"

using namespace DuzLib;
using duz_fuzz::engine;

namespace {

// The dictionary index the input's text stands at; every other index is
// the chart's own.
constexpr Int32 kTextIndex = 0x7FFFFF00;

// The chart's dictionary with the input's text at kTextIndex. Attribute
// strings of the feature read the text too, whatever their index.
class TextDictionary : public DuzDictionaryInterface {
 public:
  explicit TextDictionary(DuzDictionaryPtr chart) : chart_(std::move(chart)) {}
  QString Lookup(Int32 index) override { return index == kTextIndex || !chart_ ? text : chart_->Lookup(index); }
  Int32 Count() override { return chart_ ? chart_->Count() : 0; }
  DictionaryLanguage Language() override { return chart_ ? chart_->Language() : DictionaryLanguage{}; }
  QByteArray GetBytes(Int32 index) override { return Lookup(index).toUtf8(); }

  QString text;

 private:
  DuzDictionaryPtr chart_;
};

struct Chart {
  DuzFilePtr file;
  DuzRenderAssetsPtr assets;
  QSharedPointer<TextDictionary> dictionary;
};

Chart& chart() {
  static Chart c;
  return c;
}

// A geometry of one kind with two render positions.
class FuzzGeometry : public DuzGeometryInterface {
 public:
  FuzzGeometry(DuzGeometryType type, float x, float y, float angle) : type_(type) {
    positions_.push_back({{x, y}, angle});
    positions_.push_back({{y, x}, -angle});
  }
  bool Render(QPainter&, double, DuzRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr, DuzContextPtr,
              int) const override {
    return true;
  }
  bool Render(QPainter&, double, DuzEncRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr,
              DuzContextPtr) const override {
    return true;
  }
  DuzGeometryType Type() const override { return type_; }
  bool isPoint() const override { return type_ == DuzGeometryType_Point; }
  bool isLine() const override { return type_ == DuzGeometryType_Line; }
  bool isArea() const override { return type_ == DuzGeometryType_Area; }
  DuzRenderPositionVectorPtr GetRenderPositions() override { return DuzRenderPositionVectorPtr::create(positions_); }
  DuzRenderPosition GetRenderPosition(int index) override {
    return index >= 0 && index < static_cast<int>(positions_.size()) ? positions_[index] : DuzRenderPosition{};
  }
  int GetRenderPositionCount(bool) override { return static_cast<int>(positions_.size()); }

 private:
  DuzGeometryType type_;
  std::vector<DuzRenderPosition> positions_;
};

// Little-endian writer of the definition and value bytes.
struct Out {
  QByteArray b;
  Out& u8(unsigned v) {
    b.append(static_cast<char>(v & 0xFF));
    return *this;
  }
  Out& u16(unsigned v) { return u8(v).u8(v >> 8); }
  Out& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Out& raw(const QByteArray& bytes) {
    b.append(bytes);
    return *this;
  }
};

// Reads the feature bytes in order; zeros once they run out.
struct In {
  const QByteArray& b;
  qsizetype at = 0;
  unsigned u8() { return at < b.size() ? static_cast<unsigned char>(b[at++]) : 0u; }
  bool more() const { return at < b.size(); }
};

constexpr UInt16 kAcronyms[] = {
    DuzEncAttributeAcronym_OBJNAM, DuzEncAttributeAcronym_ORIENT, DuzEncAttributeAcronym_NATSUR,
    DuzEncAttributeAcronym_VERCLR, DuzEncAttributeAcronym_ELEVAT, DuzEncAttributeAcronym_ktedsc,
    DuzEncAttributeAcronym_k_xpos, DuzEncAttributeAcronym_k_ypos,
};
constexpr UInt16 kClasses[] = {0,
                               DuzEncObjl_BRIDGE,
                               DuzEncObjl_LIGHTS,
                               DuzEncObjl_TOPMAR,
                               DuzEncObjl_DAYMAR,
                               DuzEncObjl_BOYCAR,
                               DuzEncObjl_BCNCAR,
                               DuzEncObjl_PIPOHD,
                               DuzEncObjl_CTNARE};
constexpr Int32 kTypes[] = {DuzFeatureTypes_General, DuzFeatureTypes_ENC_Point, DuzFeatureTypes_ENC_LINE,
                            DuzFeatureTypes_ENC_AREA, DuzFeatureTypes_ENC};

// A feature definition record: the 72-byte header, the attribute records,
// one S-52 record of `command` naming the input's text.
QByteArray Definition(Int32 type, UInt16 objectClass, const QByteArray& attributes, int attributeCount, byte command) {
  Out o;
  o.u16(72).u16(static_cast<unsigned>(8 * attributeCount)).u32(1).u32(2).u32(0);  // sizes, names, priority
  o.u32(static_cast<uint32_t>(type)).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF);
  o.u8(0).u8(30).u8(0xFF).u8(1);                      // levels, query, S-52 count
  o.u32(0).u32(0xFFFFFFFF).u32(0x3F800000);           // categories, name, z-order 1
  o.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF);  // hazards
  o.u8(0).u8(0).u16(objectClass).u32(0).u32(0xFFFFFFFF);
  o.raw(attributes);
  o.u8(command).u8(0).u16(0).u32(static_cast<uint32_t>(kTextIndex));
  return o.b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  duz_fuzz::startGuiApplication("duz_s52_instruction_fuzz");
  const std::string lake = duz_fuzz::writeChart(__FILE__, "duz_s52_instruction_fuzz_", "lake");
  Chart& c = chart();
  c.file = DuzFile::Create(DuzFileSourceFile::Create(QString::fromStdString(lake)));
  if (!c.file || !c.file->GetPresentation()) std::abort();
  const DuzPresentationPtr presentation = c.file->GetPresentation();
  c.dictionary = QSharedPointer<TextDictionary>::create(presentation->m_dictionary);
  presentation->m_dictionary = c.dictionary;
  QImage dpi(1, 1, QImage::Format_ARGB32);
  dpi.setDotsPerMeterX(2835);
  dpi.setDotsPerMeterY(2835);
  c.assets = DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), dpi);
  c.assets->SetViewOptions(DuzViewOptionsPtr::create());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype nul = input.indexOf('\0');
  const QString text = QString::fromUtf8(nul < 0 ? input : input.left(nul));
  const QByteArray rest = nul < 0 ? QByteArray() : input.mid(nul + 1);
  Chart& c = chart();
  c.dictionary->text = text;

  // The text alone.
  class ParseOnly : public DuzS52Symbology {
   public:
    DuzS52SymbologyType Type() const override { return DuzS52SymbologyType_Uknown; }
    void Render(QPainter&, double, DuzRenderAssetsPtr, DuzFeaturePtr, DuzGeometryPtr, DuzTileRenderAssetsPtr,
                DuzContextPtr) const override {}
    void PreRender(Int32, DuzRenderAssetsPtr, DuzFeaturePtr, DuzGeometryPtr, DuzBaseVectorTilePtr, double) override {}
    void ClearPrerenderedAssets() override {}
  } parser;
  const QStringList parameters = parser.parse(text);
  FUZZ_CHECK(!parameters.isEmpty());
  FUZZ_CHECK(parameters.join(QLatin1Char(',')).size() <= text.size());
  for (const QString& parameter : parameters) {
    const TextCharacterSpecification character(parameter);
    FUZZ_CHECK(character.m_width <= 1);
    (void)TextToAttribute::toDuzEncAttributeAcronym(parameter);
    (void)DuzS52LineStyle::Get(parameter);
  }

  // The feature.
  In in{rest};
  const Int32 type = kTypes[in.u8() % std::size(kTypes)];
  const unsigned classByte = in.u8();
  const UInt16 objectClass =
      classByte < 200 ? kClasses[classByte % std::size(kClasses)] : static_cast<UInt16>(classByte | in.u8() << 8);
  const unsigned kind = in.u8();
  const DuzGeometryType geometryType = static_cast<DuzGeometryType>(1 + kind % 3);
  const float angle = static_cast<float>(static_cast<int>(in.u8()) - 128) / 16.0f;
  const float x = static_cast<float>(in.u8()) / 128.0f - 0.5f;
  const float y = static_cast<float>(in.u8()) / 128.0f - 0.5f;
  Out attributes;
  Out values;
  int attributeCount = 0;
  while (in.more() && attributeCount < 8) {
    const unsigned pick = in.u8();
    const UInt16 acronym = pick < 240 ? kAcronyms[pick % std::size(kAcronyms)] : static_cast<UInt16>(in.u8());
    const unsigned valueType = 1 + in.u8() % 5;  // string, integer, int64, single, double
    const unsigned valueSize = valueType == 3 || valueType == 5 ? 8 : 4;
    attributes.u32(acronym).u16(0x8000 | valueType).u8(valueSize).u8(0);
    for (unsigned k = 0; k < valueSize; ++k) values.u8(in.u8());
    ++attributeCount;
  }
  const DuzGeometryPtr geometry(new FuzzGeometry(geometryType, x, y, angle));
  const DuzVectorTilePtr tile = DuzVectorTile::Create();
  tile->m_duzFile = c.file;
  const DuzBaseVectorTilePtr vectorTile = tile;

  for (int command = 0; command <= 9; ++command) {
    engine([&] {
      auto buffer = QSharedPointer<QBuffer>::create();
      buffer->setData(Definition(type, objectClass, attributes.b, attributeCount, static_cast<byte>(command)));
      buffer->open(QIODevice::ReadOnly);
      const auto definition = DuzFeatureDefinitionPtr::create(buffer, c.dictionary);
      const DuzFeaturePtr feature = DuzFeature::Create(definition, values.b, c.dictionary, c.dictionary);

      DuzS52SymbologyStruct record;
      record.Command = static_cast<byte>(command);
      record.InstructionIndex = static_cast<UInt32>(kTextIndex);
      engine([&] {
        const DuzS52SymbologyPtr symbology = DuzS52SymbologyFactory::Create(record, c.assets);
        if (symbology.isNull()) return;
        FUZZ_CHECK(symbology->Type() == command);
        symbology->PreRender(3, c.assets, feature, geometry, vectorTile, 1.0);
        symbology->PreRender(3, c.assets, feature, geometry, vectorTile, 2.0);
        symbology->ClearPrerenderedAssets();
      });
      // Through the store, twice: the second finds what the first kept.
      engine([&] { feature->PreRender(4, c.assets, geometry, vectorTile, QTransform(), 1.0); });
      engine([&] { feature->PreRender(4, c.assets, geometry, vectorTile, QTransform(), 1.0); });
      DuzS52SymbologyStore::instance()->ClearPrerenderedAssets();
    });
  }
  DuzS52SymbologyStore::instance()->Clear();
  return 0;
}
