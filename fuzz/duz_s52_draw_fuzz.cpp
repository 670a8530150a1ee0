// The area, line and symbol instructions (AC, AP, LS, LC, SY) of a chart's
// S-52 presentation. The input's first bytes choose the constructor (from an
// instruction text, or a procedure's from names), the feature's object class
// and ORIENT value, the tile and the scale; the rest is the text or name.
// Each instruction made is prepared, drawn into a small image on a point, a
// line and an area geometry, cleared and drawn again. Only the engine's
// exceptions may leave a constructor, nothing may leave the rest, and what
// each keeps stays within its bounds.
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
#include "tovrine/DuzAreaGeometry.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzColorTable.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzS52SymbologyDraw.h"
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

// The names of the symbols, patterns and lines are the entries' texts; the
// same entries' bytes are their drawings, so that every kind renders.
class FuzzDictionary : public DuzDictionaryInterface {
 public:
  // QMap::value gives an empty string for an index that has no entry, so an unknown name comes
  // back as empty text and not as an error.
  QString Lookup(Int32 index) override { return kNames.value(index); }
  Int32 Count() override { return static_cast<Int32>(kNames.size()); }
  DictionaryLanguage Language() override { return DictionaryLanguage_English; }
  QByteArray GetBytes(Int32 index) override { return kDrawings.value(index); }

 private:
  const QMap<Int32, QString> kNames = {{1, "SYMBOL01"}, {2, "PATTERN1"}, {3, "LINE0001"}, {4, "NOTSVG01"}};
  // Entry 4 is cut off inside its tag, so it does not parse as XML. MakeAssets lists it beside the
  // good drawing of each kind, so that a name which resolves can still fail to draw.
  const QMap<Int32, QByteArray> kDrawings = {{1, kSymbol}, {2, kPattern}, {3, kLine}, {4, "<svg"}};
};

// Builds an SVG definition block in memory: an 8-byte header, then one 32-byte record for each
// name. {1, 4} gives 8 + 2 * 32 = 72 bytes.
QByteArray SvgRecords(std::initializer_list<UInt32> nameIndices) {
  QByteArray out;
  const Int32 header = 8;
  out.append(reinterpret_cast<const char*>(&header), 4);
  out.append('\x01').append('\0').append(2, '\0');  // palette 1, reserved
  for (const UInt32 name : nameIndices) {
    QByteArray record(32, '\0');
    std::memcpy(record.data(), &name, 4);
    // The same index goes in at offsets 0 and 4 and the scale at offset 12; the rest of the record
    // stays zero.
    std::memcpy(record.data() + 4, &name, 4);
    const float scale = 1.0f;
    std::memcpy(record.data() + 12, &scale, 4);
    out += record;
  }
  return out;
}

DuzEncSvgDefinitionPtr SvgDefinitions(DuzBlockId id, std::initializer_list<UInt32> names,
                                      const DuzDictionaryPtr& dictionary) {
  auto definitions = DuzEncSvgDefinitionPtr::create();
  definitions->Add(DuzBlockPtr::create(SvgRecords(names), id, DuzBlockFlags_None, 0), id, {}, 1, dictionary);
  return definitions;
}

DuzRenderAssetsPtr MakeAssets() {
  const DuzDictionaryPtr dictionary(new FuzzDictionary);
  auto presentation = DuzPresentationPtr::create(dictionary);
  // Four zero bytes come before the colours, which are appended as raw 32-bit values in host byte
  // order.
  QByteArray colours(4, '\0');
  for (const UInt32 c : {0xFF000000u, 0xFF070707u, 0xFF525A5Cu}) colours.append(reinterpret_cast<const char*>(&c), 4);
  presentation->m_colorTable =
      DuzColorTablePtr::create(DuzBlockPtr::create(colours, DuzBlockId_ColorTable, DuzBlockFlags_None, 0));
  // Only 1 and 2 lie within the three colours above. The others test the index handling: -1 is
  // negative, 40000 is past the Int16 maximum of 32767, and 70000 does not fit in 16 bits at all.
  presentation->m_encColourNameIndex = {{"CHBLK", 1}, {"CSTLN", 2}, {"PAST", 40000}, {"NEG", -1}, {"FAR", 70000}};
  presentation->m_svgDictionary = dictionary;
  presentation->m_svgSymbolDefinitions = SvgDefinitions(DuzBlockId_EncSvgSymbols, {1, 4}, dictionary);
  presentation->m_svgPatternDefinitions = SvgDefinitions(DuzBlockId_EncSvgPatterns, {2, 4}, dictionary);
  presentation->m_svgLinesDefinitions = SvgDefinitions(DuzBlockId_EncSvgLines, {3, 4}, dictionary);
  auto assets = DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), QImage(8, 8, QImage::Format_ARGB32));
  assets->SetViewOptions(DuzViewOptionsPtr::create());
  return assets;
}

// An ENC point feature of the class with ORIENT as a double.
DuzFeaturePtr MakeFeature(UInt16 objl, byte definitionFlags, double orient) {
  QByteArray d;
  // The number of bytes written follows from the argument's type, so the casts below fix the
  // record layout. Dropping one would shift every later field.
  const auto put = [&d](const auto& v) { d.append(reinterpret_cast<const char*>(&v), sizeof v); };
  // The fields up to the attribute record must add up to the 72 given here: the five lines hold
  // 16, 16, 4, 24 and 12 bytes. The 8 after it is the size of the single attribute record.
  put(UInt16(72)), put(UInt16(8)), put(UInt32(1)), put(UInt32(2)), put(1.0f);
  put(Int32(DuzFeatureTypes_ENC_Point)), put(Int32(-1)), put(Int32(0)), put(Int32(-1));
  put(sbyte(0)), put(sbyte(30)), put(byte(7)), put(byte(0));
  put(UInt32(0)), put(Int32(-1)), put(2.5f), put(Int32(-1)), put(Int32(-1)), put(Int32(-1));
  put(byte(0)), put(definitionFlags), put(objl), put(UInt32(0)), put(UInt32(0xFFFFFFFF));
  put(UInt32(DuzEncAttributeAcronym_ORIENT)), put(UInt16(0x8005)), put(byte(8)), put(byte(0));
  auto buffer = QSharedPointer<QBuffer>::create();
  // QBuffer ignores setData while it is open, so the bytes have to be set before the open call.
  buffer->setData(d);
  buffer->open(QIODevice::ReadOnly);
  auto definition = DuzFeatureDefinitionPtr::create(buffer, DuzDictionaryPtr());
  QByteArray value(8, '\0');
  // The value block holds only these eight bytes, matching the size 8 in the attribute record. The
  // bits are copied unchanged, so NaN and infinities reach the feature too.
  std::memcpy(value.data(), &orient, 8);
  return DuzFeature::Create(definition, value, {}, {});
}

// Prepares, draws, clears and draws again on each kind of geometry.
void Exercise(DuzS52Symbology& instruction, const DuzRenderAssetsPtr& assets, const DuzFeaturePtr& feature,
              const DuzVectorTilePtr& tile, double scale, int anchors) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  const DuzGeometryPtr real(new DuzAreaGeometry(DuzGeometryType_Area, {}));
  for (const DuzGeometryType type : {DuzGeometryType_Point, DuzGeometryType_Line, DuzGeometryType_Area}) {
    auto geometry = QSharedPointer<duz_fuzz::AnchorGeometry>::create(type, anchors);
    // The tile is shared by the three geometries and its item list may still be null, so what one
    // PreRender adds is measured as a difference.
    const size_t before = tile->m_encRenderItems ? tile->m_encRenderItems->size() : 0;
    instruction.PreRender(7, assets, feature, geometry, tile, scale);
    const size_t after = tile->m_encRenderItems ? tile->m_encRenderItems->size() : 0;
    // The counts are unsigned: a list that shrank would wrap to a huge difference and fail here as
    // well.
    FUZZ_CHECK(after - before <= 1);
    FUZZ_CHECK(after == before || instruction.Type() == DuzS52SymbologyType_SY);
    // The painter lives for one pass of the loop, so it has ended before the next pass opens
    // another on the same image.
    QPainter painter(&image);
    instruction.Render(painter, scale, assets, feature, geometry, {}, {});
    instruction.Render(painter, scale, assets, feature, real, {}, {});
    instruction.ClearPrerenderedAssets();
    // This draw comes after the clear with no PreRender between, so Render has to cope with
    // prepared assets that are gone.
    instruction.Render(painter, scale, assets, feature, geometry, {}, {});
    // Two of the three Render calls above use this geometry, which leaves room for one draw in
    // each.
    FUZZ_CHECK(geometry->draws <= 2);
  }
  if (tile->m_encRenderItems) {
    for (const DuzRenderItem& item : *tile->m_encRenderItems) {
      // With zero anchors an item must still carry a position list, only an empty one.
      FUZZ_CHECK(item.m_positions && static_cast<int>(item.m_positions->size()) == anchors);
      FUZZ_CHECK(item.m_renderOrder <= 2);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  duz_fuzz::startGuiApplication("duz_s52_draw_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bytes 0 to 15 are read at fixed places below. An input of exactly 16 bytes is accepted and
  // gives an empty text.
  if (size < 16) return 0;
  // Built on the first input, when the GUI application already exists, and then kept for all later
  // inputs.
  static const DuzRenderAssetsPtr assets = MakeAssets();
  static const UInt16 kClasses[] = {DuzEncObjl_LIGHTS, DuzEncObjl_TOPMAR, DuzEncObjl_DAYMAR, DuzEncObjl_BRIDGE,
                                    DuzEncObjl_BOYLAT, DuzEncObjl_None};
  // Forms 0 to 4 parse an instruction text; forms 5 to 8 take the text as a name.
  const byte form = data[0] % 9;
  const UInt16 objl = kClasses[data[1] % 6];
  // Class and flags share one byte. With 0x35 (53) the class is 53 % 6 = 5, the last entry, and
  // the flags are 3 % 5 = 3.
  const byte flags = (data[1] >> 4) % 5;
  double orient = 0;
  std::memcpy(&orient, data + 2, 8);
  const auto x = static_cast<int8_t>(data[10]);
  const auto y = static_cast<uint8_t>(data[11]);
  const int level = data[12] % 21;
  // Gives 0.5, 1, 1.5 or 2.
  const double scale = 0.5 * (1 + data[13] % 4);  // rasters stay small
  const int anchors = data[14] % 3;
  const byte extra = data[15];
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 16), static_cast<qsizetype>(size - 16));

  DuzS52SymbologyPtr instruction;
  // When a constructor throws, reset is not reached and the pointer stays null, which the test
  // after the switch turns into an early return.
  engine([&] {
    switch (form) {
      case 0: instruction.reset(new DuzS52SymbologyAC(text, assets)); break;
      case 1: instruction.reset(new DuzS52SymbologyAP(text, assets)); break;
      case 2: instruction.reset(new DuzS52SymbologyLS(text, assets)); break;
      case 3: instruction.reset(new DuzS52SymbologyLC(text, assets)); break;
      case 4: instruction.reset(new DuzS52SymbologySY(text, assets)); break;
      case 5: instruction.reset(new DuzS52SymbologyAC(assets, text, static_cast<Int16>(extra))); break;
      case 6: instruction.reset(new DuzS52SymbologyAP(assets, text)); break;
      case 7:
        instruction.reset(
            new DuzS52SymbologyLS(assets, static_cast<LineStyle>(extra % 5), static_cast<sbyte>(extra), text));
        break;
      default: instruction.reset(new DuzS52SymbologyLC(assets, text)); break;
    }
  });
  if (!instruction) return 0;
  // Both constructors of a kind must report the same type: LS is form 2, giving 2 + 1 = 3, and
  // form 7, giving 7 - 4 = 3.
  FUZZ_CHECK(instruction->Type() == (form < 5 ? form + 1 : form - 4));

  DuzVectorTilePtr tile = DuzVectorTile::Create();
  tile->m_tileId = DuzTileId(x, y, level);
  // Runs outside the engine wrapper, so an exception from preparing or drawing is not absorbed
  // here.
  Exercise(*instruction, assets, MakeFeature(objl, flags, orient), tile, scale, anchors);

  if (const auto ac = instruction.dynamicCast<DuzS52SymbologyAC>()) {
    FUZZ_CHECK(ac->m_colourIndex >= 0);
    const QBrushPtr brush = ac->GetBrush(scale, assets, {}, (extra & 1) != 0);
    // Every colour in the table has alpha 255, so an opaque brush must keep that and a transparent
    // one must have 64. A null brush is accepted.
    FUZZ_CHECK(!brush || brush->color().alpha() == ((extra & 1) != 0 ? 64 : 255));
  }
  if (const auto ap = instruction.dynamicCast<DuzS52SymbologyAP>()) FUZZ_CHECK(ap->m_svgPatternIndex >= 0);
  return 0;
}
