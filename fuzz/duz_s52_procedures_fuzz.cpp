// The conditional symbology procedures on ENC features whose S-57
// attributes come from the input. The first bytes choose the object class,
// the feature type, the tile, the scale and the view options' switches; the
// rest is a short list of attributes, each a code of those the procedures
// read, a value type (text, number, double or packed list, or absent) and
// its value. Every procedure object is prepared and drawn on a point, a line
// and an area, the plain instruction runs under every procedure name, and
// the procedures the objects do not reach are called directly. Only the
// engine's exceptions may leave them; what they keep and place stays within
// its bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "duz_fuzz_geometry.h"
#include "fuzz_env.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzColorTable.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzS52SymbologyCS.h"
#include "tovrine/DuzVectorTile.h"

using namespace DuzLib;

namespace {

using duz_fuzz::engine;

const char kSymbol[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" viewBox=\"0 0 20 20\">"
    "<circle cx=\"10\" cy=\"10\" r=\"6\" fill=\"#070707\"/></svg>";
const char kPattern[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
    "<circle cx=\"4\" cy=\"4\" r=\"1\" fill=\"#7d898c\"/></svg>";
const char kLine[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"8\" viewBox=\"0 0 30 8\">"
    "<path d=\"M0 4 L30 4\" stroke=\"#c545c3\" stroke-width=\"1.2\"/></svg>";

// Names the procedures choose, each drawn as one small document; a few
// symbol names are left out so that a missing symbol is met as well.
const char* const kSymbols[] = {
    "ENTRES51", "ENTRES61", "ENTRES71", "ACHRES51", "ACHRES61", "FSHRES51", "FSHRES61", "CTYARE51", "CTYARE71",
    "INFARE51", "RSRDEF51", "TOPMAR02", "TOPMAR14", "TOPMAR22", "TMARDEF1", "TMARDEF2", "ISODGR01", "DANGER01",
    "DANGER02", "DANGER03", "OBSTRN01", "OBSTRN03", "OBSTRN11", "UWTROC03", "UWTROC04", "WRECKS01", "WRECKS04",
    "WRECKS05", "LIGHTS81", "LIGHTS82", "LIGHTS_WHITE", "LIGHTS_RED", "LIGHTS_GREEN", "LIGHTS_GENERAL"};
// These names are also in the symbol list, so one name stands at two indices: ENTRES51 is 10 as a
// symbol and 100 as a line.
const char* const kLines[] = {"ENTRES51", "ACHRES51", "CTYARE51"};
const char* const kPatterns[] = {"DRGARE01", "FOULAR01"};
// The gaps between the bases keep the ranges apart, since GetBytes tells the kinds by range alone.
// The 34 symbols take 10 to 43; a list of more than 90 would run into the lines.
constexpr Int32 kSymbolBase = 10;
constexpr Int32 kLineBase = 100;
constexpr Int32 kPatternBase = 200;

// Serves both the names and the drawings of the presentation. Names are numbered in list order
// from the base of their kind, and the SVG records built below refer to them by the same numbers,
// so the lists and the bases must be changed together.
class FuzzDictionary : public DuzDictionaryInterface {
 public:
  FuzzDictionary() {
    Int32 k = kSymbolBase;
    for (const char* name : kSymbols) names_.insert(k++, QString::fromLatin1(name));
    k = kLineBase;
    for (const char* name : kLines) names_.insert(k++, QString::fromLatin1(name));
    k = kPatternBase;
    for (const char* name : kPatterns) names_.insert(k++, QString::fromLatin1(name));
  }
  QString Lookup(Int32 index) override { return names_.value(index); }
  Int32 Count() override { return static_cast<Int32>(names_.size()); }
  DictionaryLanguage Language() override { return DictionaryLanguage_English; }
  QByteArray GetBytes(Int32 index) override {
    // The tests run from the highest base down, because a pattern index also passes the two lower
    // tests. An index such as 250 still gets the pattern drawing although it has no name.
    if (index >= kPatternBase) return kPattern;
    if (index >= kLineBase) return kLine;
    return index >= kSymbolBase ? QByteArray(kSymbol) : QByteArray();
  }

 private:
  QMap<Int32, QString> names_;
};

// Lays out an SVG definition block for count names that follow each other from first: an 8-byte
// header, then 32 bytes for each name. The two patterns give 8 + 2 * 32 = 72 bytes with the names
// 200 and 201.
QByteArray SvgRecords(Int32 first, int count) {
  QByteArray out;
  const Int32 header = 8;
  out.append(reinterpret_cast<const char*>(&header), 4);
  out.append('\x01').append('\0').append(2, '\0');  // palette 1, reserved
  for (Int32 name = first; name < first + count; ++name) {
    QByteArray record(32, '\0');
    std::memcpy(record.data(), &name, 4);
    // The index is written twice, at offsets 0 and 4, and the scale goes to offset 12. All other
    // bytes of the record stay zero.
    std::memcpy(record.data() + 4, &name, 4);
    const float scale = 1.0f;
    std::memcpy(record.data() + 12, &scale, 4);
    out += record;
  }
  return out;
}

DuzEncSvgDefinitionPtr SvgDefinitions(DuzBlockId id, Int32 first, int count, const DuzDictionaryPtr& dictionary) {
  auto definitions = DuzEncSvgDefinitionPtr::create();
  definitions->Add(DuzBlockPtr::create(SvgRecords(first, count), id, DuzBlockFlags_None, 0), id, {}, 1, dictionary);
  return definitions;
}

DuzPresentationPtr MakePresentation() {
  const DuzDictionaryPtr dictionary(new FuzzDictionary);
  auto presentation = DuzPresentationPtr::create(dictionary);
  // Four zero bytes precede the five colours, each appended as a raw 32-bit value in host byte
  // order.
  QByteArray colours(4, '\0');
  for (const UInt32 c : {0xFF000000u, 0xFF070707u, 0xFF525A5Cu, 0xFFC9B97Au, 0xFF7D898Cu}) {
    colours.append(reinterpret_cast<const char*>(&c), 4);
  }
  presentation->m_colorTable =
      DuzColorTablePtr::create(DuzBlockPtr::create(colours, DuzBlockId_ColorTable, DuzBlockFlags_None, 0));
  // CHBRN points far beyond the five colours, and 40000 is also too large for a signed 16-bit
  // index, so a procedure that asks for it meets a colour that cannot be found.
  presentation->m_encColourNameIndex = {{"CHBLK", 1}, {"CSTLN", 2}, {"LANDA", 3}, {"CHGRF", 4}, {"CHBRN", 40000}};
  presentation->m_svgDictionary = dictionary;
  // The count comes from the name array itself, so a name added there gets its record without a
  // change here.
  presentation->m_svgSymbolDefinitions =
      SvgDefinitions(DuzBlockId_EncSvgSymbols, kSymbolBase, static_cast<int>(std::size(kSymbols)), dictionary);
  presentation->m_svgLinesDefinitions =
      SvgDefinitions(DuzBlockId_EncSvgLines, kLineBase, static_cast<int>(std::size(kLines)), dictionary);
  presentation->m_svgPatternDefinitions =
      SvgDefinitions(DuzBlockId_EncSvgPatterns, kPatternBase, static_cast<int>(std::size(kPatterns)), dictionary);
  return presentation;
}

// The attributes the procedures read.
const UInt16 kCodes[] = {
    DuzEncAttributeAcronym_RESTRN, DuzEncAttributeAcronym_CATREA, DuzEncAttributeAcronym_CONDTN,
    DuzEncAttributeAcronym_CATSLC, DuzEncAttributeAcronym_WATLEV, DuzEncAttributeAcronym_TOPSHP,
    DuzEncAttributeAcronym_kfloat, DuzEncAttributeAcronym_VALSOU, DuzEncAttributeAcronym_DRVAL1,
    DuzEncAttributeAcronym_DRVAL2, DuzEncAttributeAcronym_CATOBS, DuzEncAttributeAcronym_CATWRK,
    DuzEncAttributeAcronym_EXPSOU, DuzEncAttributeAcronym_kdrva1, DuzEncAttributeAcronym_CATLIT,
    DuzEncAttributeAcronym_COLOUR, DuzEncAttributeAcronym_HEIGHT, DuzEncAttributeAcronym_LITCHR,
    DuzEncAttributeAcronym_LITVIS, DuzEncAttributeAcronym_ORIENT, DuzEncAttributeAcronym_SECTR1,
    DuzEncAttributeAcronym_SECTR2, DuzEncAttributeAcronym_SIGGRP, DuzEncAttributeAcronym_SIGPER,
    DuzEncAttributeAcronym_STATUS, DuzEncAttributeAcronym_VALNMR, DuzEncAttributeAcronym_knosec,
    DuzEncAttributeAcronym_kexarc, DuzEncAttributeAcronym_QUAPOS};
// The classes that get a procedure object, and one that gets none.
const UInt16 kClasses[] = {DuzEncObjl_DEPARE, DuzEncObjl_DRGARE, DuzEncObjl_OBSTRN, DuzEncObjl_UWTROC,
                           DuzEncObjl_WRECKS, DuzEncObjl_LIGHTS, DuzEncObjl_RESARE, DuzEncObjl_SLCONS,
                           DuzEncObjl_COALNE, DuzEncObjl_LNDARE, DuzEncObjl_TOPMAR, DuzEncObjl_UNSARE,
                           DuzEncObjl_BOYLAT};
// Chosen apart from the object class, so a feature can carry a type that does not go with its
// class.
const Int32 kFeatureTypes[] = {DuzFeatureTypes_ENC, DuzFeatureTypes_ENC_Point, DuzFeatureTypes_ENC_AREA,
                               DuzFeatureTypes_ENC_DEPARE};
constexpr UInt16 kValueFlags[] = {0x8001, 0x8002, 0x8005, 0x9502};  // text, integer, double, packed list
// Together with kMaxText this limits what one input can use: 8 leading bytes, 1 for the count and
// 8 texts of 3 + 48 bytes make 417.
constexpr int kMaxAttributes = 8;
constexpr int kMaxText = 48;

// The input, read from the front; past its end every read gives zeros.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  QByteArray bytes(size_t n) {
    // The result has the full length even when the input ends early, so a value keeps the size its
    // attribute record announces.
    QByteArray out(static_cast<qsizetype>(n), '\0');
    for (size_t i = 0; i < n; ++i) out[static_cast<qsizetype>(i)] = static_cast<char>(byte());
    return out;
  }
  bool done() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The texts string attributes name, by their index in the dictionary.
class TextDictionary : public DuzDictionaryInterface {
 public:
  QString Lookup(Int32 index) override { return texts.value(index); }
  Int32 Count() override { return static_cast<Int32>(texts.size()); }
  DictionaryLanguage Language() override { return DictionaryLanguage_English; }
  QByteArray GetBytes(Int32 index) override { return texts.value(index).toUtf8(); }
  QMap<Int32, QString> texts;
};

// Builds the definition record and the value block side by side: each attribute adds 8 bytes to
// records and 4 or 8 bytes to values, in the same order. It takes its bytes from the shared
// reader, so the caller must have read its own choices first.
DuzFeaturePtr MakeFeature(Reader& in, UInt16 objl, Int32 featureType, int s52Command) {
  QByteArray records;
  QByteArray values;
  auto dictionary = QSharedPointer<TextDictionary>::create();
  // Zero to eight attributes. A code may be picked more than once, so a feature can hold the same
  // attribute twice with different types.
  const int count = in.byte() % (kMaxAttributes + 1);
  for (int k = 0; k < count; ++k) {
    const UInt32 code = kCodes[in.byte() % std::size(kCodes)];
    const UInt16 flags = kValueFlags[in.byte() % std::size(kValueFlags)];
    // Only the double takes eight bytes. This size goes into the attribute record and must match
    // what is appended to values below.
    const byte size = flags == 0x8005 ? 8 : 4;
    records.append(reinterpret_cast<const char*>(&code), 4);
    records.append(reinterpret_cast<const char*>(&flags), 2);
    records.append(static_cast<char>(size)).append('\0');
    if (flags == 0x8001) {
      // Indices start at 1 and follow the loop, so each text has its own entry, even an empty one.
      // The value block holds only the index.
      const Int32 index = k + 1;
      const int length = in.byte() % (kMaxText + 1);
      dictionary->texts.insert(index, QString::fromLatin1(in.bytes(static_cast<size_t>(length))));
      values.append(reinterpret_cast<const char*>(&index), 4);
    } else {
      values += in.bytes(size);
    }
  }
  QByteArray d;
  const auto put = [&d](const auto& v) { d.append(reinterpret_cast<const char*>(&v), sizeof v); };
  // The fixed part must come to the 72 bytes stated first; the five lines hold 16, 16, 4, 24 and
  // 12. The second number is the size of the attribute records, at most 8 * 8 = 64.
  put(UInt16(72)), put(UInt16(records.size())), put(UInt32(1)), put(UInt32(2)), put(1.0f);
  put(featureType), put(Int32(-1)), put(Int32(0)), put(Int32(-1));
  // The last byte counts the S-52 records and must agree with the condition that appends one after
  // the attributes.
  put(sbyte(0)), put(sbyte(30)), put(byte(7)), put(byte(s52Command < 0 ? 0 : 1));
  put(UInt32(0)), put(Int32(-1)), put(2.5f), put(Int32(-1)), put(Int32(-1)), put(Int32(-1));
  put(byte(0)), put(byte(2)), put(objl), put(UInt32(0)), put(UInt32(0xFFFFFFFF));
  d += records;
  // The text index is 0, which neither this feature's dictionary nor the presentation's holds, so
  // the record has a command but no instruction text.
  if (s52Command >= 0) put(byte(s52Command)), put(byte(0)), put(UInt16(0)), put(UInt32(0));
  auto buffer = QSharedPointer<QBuffer>::create();
  // The data must be in place before open, since QBuffer refuses setData while it is open.
  buffer->setData(d);
  buffer->open(QIODevice::ReadOnly);
  auto definition = DuzFeatureDefinitionPtr::create(buffer, dictionary);
  return DuzFeature::Create(definition, values, dictionary, dictionary);
}

// What an instruction keeps after a run: images of sane sizes.
void CheckKept(const DuzS52SymbologyCS& cs) {
  for (const DuzQImagePtr& image : {cs.m_image, cs.m_lineImage}) {
    if (image) FUZZ_CHECK(image->width() <= 4096 && image->height() <= 4096);
  }
}

void CheckItems(const DuzVectorTilePtr& tile, int anchors) {
  if (!tile->m_encRenderItems) return;
  // The tile gathers items from all the procedures run on it, so this limit is for the whole input
  // so far and not for one procedure.
  FUZZ_CHECK(tile->m_encRenderItems->size() <= 256);
  for (const DuzRenderItem& item : *tile->m_encRenderItems) {
    // Fewer positions than anchors are allowed, but the list itself must be there.
    FUZZ_CHECK(item.m_positions && static_cast<int>(item.m_positions->size()) <= anchors);
    FUZZ_CHECK(item.m_renderOrder <= 2);
    // An item may come without image information; when it has some, the image must not be null.
    if (item.m_renderImageInfo) FUZZ_CHECK(!item.m_renderImageInfo->m_image.isNull());
  }
}

// Prepares the procedure object and draws it, twice, on each kind of geometry.
template <typename Procedure>
void RunObject(const DuzRenderAssetsPtr& assets, const DuzFeaturePtr& feature, const DuzVectorTilePtr& tile,
               double scale, int anchors) {
  QImage image(16, 16, QImage::Format_ARGB32);
  for (const DuzGeometryType type : {DuzGeometryType_Point, DuzGeometryType_Line, DuzGeometryType_Area}) {
    // Each geometry kind gets a new object, so nothing kept for a point can hide what happens for
    // a line.
    Procedure procedure;
    const auto geometry = QSharedPointer<duz_fuzz::AnchorGeometry>::create(type, anchors);
    // The second round runs on the same object without a clear, so PreRender and Render also meet
    // the state left by the first.
    for (int round = 0; round < 2; ++round) {
      engine([&] { procedure.PreRender(7, assets, feature, geometry, tile, scale); });
      QPainter painter(&image);
      // Wrapped apart from PreRender, so drawing is tried even when preparing threw and left the
      // object half prepared.
      engine([&] { procedure.Render(painter, scale, assets, feature, geometry, {}, {}); });
      CheckKept(procedure);
    }
    procedure.ClearPrerenderedAssets();
    // After a clear the object must count as unprocessed and hold no image, or a later PreRender
    // could take old results for current ones.
    FUZZ_CHECK(!procedure.m_processed && procedure.m_image.isNull());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  duz_fuzz::startGuiApplication("duz_s52_procedures_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The eight choices below use one byte each, so an input of 8 bytes is just enough; the
  // attribute count then reads as zero and the feature has none.
  if (size < 8 || size > 1024) return 0;
  // The presentation does not depend on the input and is kept between runs. The options, settings
  // and assets do, and are made anew below.
  static const DuzPresentationPtr presentation = MakePresentation();
  Reader in(data, size);
  const UInt16 objl = kClasses[in.byte() % std::size(kClasses)];
  const Int32 featureType = kFeatureTypes[in.byte() % std::size(kFeatureTypes)];
  const int s52Command = static_cast<int>(in.byte() % 10) - 1;  // -1: no record
  // One byte holds all the view switches. 77 is 64 + 8 + 4 + 1: symbol scale factor 1, offset
  // -1.5, light sectors disabled, and m_renderUnprocessedEncCs set.
  const uint8_t view = in.byte();
  const auto x = static_cast<int8_t>(in.byte());
  const int level = in.byte() % 21;
  const double scale = 0.5 * (1 + in.byte() % 4);  // rasters stay small
  const int anchors = in.byte() % 3;

  auto options = DuzViewOptionsPtr::create();
  options->setSymbolScaleFactor(0.5f + 0.5f * (view & 3));
  options->setOffsetMeters((view & 4) ? -1.5 : 0.5);
  if (view & 8) options->disableLightSectors();
  if (view & 16) options->disableLightSectorText();
  if (view & 32) options->enableForcedHazards();
  auto settings = DuzSettingsPtr::create();
  settings->m_renderUnprocessedEncCs = (view & 64) != 0;
  settings->m_renderEnc = true;
  auto assets = DuzRenderAssetsPtr::create(presentation, settings, QImage(8, 8, QImage::Format_ARGB32));
  assets->SetViewOptions(options);

  // Reads everything that is left of the input, so it has to follow the eight single-byte choices.
  const DuzFeaturePtr feature = MakeFeature(in, objl, featureType, s52Command);
  DuzVectorTilePtr tile = DuzVectorTile::Create();
  tile->m_tileId = DuzTileId(x, 5, level);

  // Every procedure runs on the same feature whatever its class, so each one also meets classes
  // and attributes meant for another. They share the tile too, and their items add up there until
  // CheckItems looks at them.
  RunObject<DuzS52SymbologyDepare02>(assets, feature, tile, scale, anchors);
  RunObject<DuzS52SymbologyObstrn06>(assets, feature, tile, scale, anchors);
  RunObject<DuzS52SymbologyWrecks04>(assets, feature, tile, scale, anchors);
  RunObject<DuzS52SymbologyLights05>(assets, feature, tile, scale, anchors);
  RunObject<DuzS52SymbologyResarea03>(assets, feature, tile, scale, anchors);
  RunObject<DuzS52SymbologySlcons03>(assets, feature, tile, scale, anchors);
  RunObject<DuzS52SymbologyQualin01>(assets, feature, tile, scale, anchors);
  RunObject<DuzS52SymbologyTopmar01>(assets, feature, tile, scale, anchors);
  CheckItems(tile, anchors);

  // The plain instruction under every name it dispatches on.
  QImage image(16, 16, QImage::Format_ARGB32);
  for (const char* name : {"DEPARE02", "WRECKS04", "UDWHAZ04", "RESTRN01", "TOPMAR01", "SNDFRM03", "LIGHTS05"}) {
    // Makes texts such as CS(DEPARE02). The object is kept for all three geometry kinds and not
    // cleared between them, unlike in RunObject.
    DuzS52SymbologyCS cs(QStringLiteral("CS(%1)").arg(QLatin1String(name)), assets);
    for (const DuzGeometryType type : {DuzGeometryType_Point, DuzGeometryType_Line, DuzGeometryType_Area}) {
      const auto geometry = QSharedPointer<duz_fuzz::AnchorGeometry>::create(type, anchors);
      engine([&] { cs.PreRender(7, assets, feature, geometry, tile, scale); });
      QPainter painter(&image);
      // Unlike PreRender above, this call is not wrapped, so not even an engine exception is
      // expected from drawing the plain instruction.
      cs.Render(painter, scale, assets, feature, geometry, {}, {});
      CheckKept(cs);
    }
  }

  // The procedures no object runs on its own.
  DuzS52SymbologyCS cs;
  const auto area = QSharedPointer<duz_fuzz::AnchorGeometry>::create(DuzGeometryType_Area, anchors);
  engine([&] {
    const QString restriction = cs.processRescsp02(7, assets, feature, area, tile);
    // Eight characters is the length of a symbol name such as ENTRES51; an empty result passes
    // too.
    FUZZ_CHECK(restriction.size() <= 8);
  });
  DuzDepth seabed;
  DuzDepth least;
  // Must come before the processUdwhaz04 call, which is given the same least depth. If this
  // throws, that call still runs with whatever the variable then holds.
  engine([&] { cs.processDepval02(7, feature, seabed, least); });
  engine([&] {
    const QString hazard = cs.processUdwhaz04(7, assets, feature, area, tile, least);
    // The only symbol allowed here is ISODGR01, which the dictionary holds at index 26; an empty
    // string is the other valid answer.
    FUZZ_CHECK(hazard.isEmpty() || hazard == QLatin1String("ISODGR01"));
  });
  engine([&] { cs.processSndfrm03(7, assets, feature, area, tile); });
  // Only the call itself is tested: the text is dropped and no property of it is checked.
  engine([&] { (void)DuzS52SymbologyLights05::getLightSectorText(feature); });

  // And the feature's own road to them.
  for (const DuzGeometryType type : {DuzGeometryType_Point, DuzGeometryType_Line, DuzGeometryType_Area}) {
    const auto geometry = QSharedPointer<duz_fuzz::AnchorGeometry>::create(type, anchors);
    // Here the feature picks the instruction itself, from its class and the S-52 record if it has
    // one. The results are dropped, since either answer is valid.
    engine([&] { (void)feature->PreRender(7, assets, geometry, tile, QTransform(), scale); });
    QPainter painter(&image);
    engine([&] { (void)feature->Render(painter, scale, assets, geometry, {}, {}); });
  }
  // The tile has not been emptied since the first check, so the limit of 256 items now covers the
  // objects, the plain instructions, the direct calls and the feature together.
  CheckItems(tile, anchors);
  return 0;
}
