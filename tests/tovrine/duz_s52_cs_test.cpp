// The conditional symbology framework: the CS instruction's construction
// and its dispatch by name, the placeholders an instruction that decided
// nothing draws, one stored instruction serving every feature of its index,
// the symbol, hazard and text items its helpers add to a tile (the tile
// checkerboard of area symbols, conditional orientation, depth labels), the
// symbol and pattern images, and the procedure objects a feature makes for
// itself and draws through.
#include <gtest/gtest.h>

#include <QFont>
#include <QPen>

#include <cmath>
#include <string>
#include <vector>

#include "tests/tovrine/duz_s52_cs_support.h"
#include "tests/tovrine/duz_thrown.h"
#include "tovrine/DuzS52SymbologyAssets.h"
#include "tovrine/DuzS52SymbologyFactory.h"

namespace duz_cs_test {
namespace {

using duz_test::KindThrownBy;

DuzS52SymbologyStruct Record(byte command, UInt32 index) {
  DuzS52SymbologyStruct record;
  record.Command = command;
  record.InstructionIndex = index;
  return record;
}

// Whether the image holds a pixel of exactly this colour.
bool HasColour(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == colour) return true;
    }
  }
  return false;
}

class CsFramework : public CsTest {
 protected:
  // Draws the instruction for the feature on a small image.
  void RenderWith(const DuzS52Symbology& instruction, const DuzFeaturePtr& feature, const DuzGeometryPtr& geometry,
                  double scaleFactor = 1.0) {
    QImage image(8, 8, QImage::Format_ARGB32);
    QPainter painter(&image);
    instruction.Render(painter, scaleFactor, assets_, feature, geometry, DuzTileRenderAssetsPtr(), DuzContextPtr());
  }

  // A restricted area: entry prohibited, and its caution through CATREA.
  DuzFeaturePtr entryArea_ = EncFeature(DuzEncObjl_RESARE, {List(DuzEncAttributeAcronym_RESTRN, {7}),
                                                            List(DuzEncAttributeAcronym_CATREA, {12})});
  // A restricted area without restriction or category.
  DuzFeaturePtr plainArea_ = EncFeature(DuzEncObjl_RESARE, {});
};

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

TEST_F(CsFramework, OneParameterNamesTheProcedureAsWritten) {
  struct Case {
    const char* text;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"CS(DEPARE02)", "DEPARE02"}, {"CS()", ""}, {"CS( LIGHTS05 )", " LIGHTS05 "}, {"DEPARE02", "DEPARE02"},
      {"CS(RESTRN01", "RESTRN01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DuzS52SymbologyCS cs(QString::fromLatin1(c.text), assets_);
    EXPECT_EQ(cs.Type(), DuzS52SymbologyType_CS);
    EXPECT_EQ(cs.m_name, QString::fromLatin1(c.name));
    EXPECT_EQ(cs.m_instruction, QString::fromLatin1(c.text));
    EXPECT_EQ(cs.m_symbolIndex, -1);
    EXPECT_FALSE(cs.m_processed);
    EXPECT_FALSE(cs.m_image || cs.m_lineImage || cs.m_pen || cs.m_brush);
    EXPECT_EQ(cs.m_rotation, 0.0);
    EXPECT_FALSE(cs.m_lightsector || cs.m_dryingArea || cs.m_renderLightSectorText);
  }
  // The render assets are not needed.
  EXPECT_EQ(DuzS52SymbologyCS("CS(TOPMAR01)", DuzRenderAssetsPtr()).m_name, "TOPMAR01");
  const DuzS52SymbologyCS own;
  EXPECT_TRUE(own.m_name.isEmpty());
  EXPECT_TRUE(own.m_instruction.isEmpty());
  EXPECT_EQ(own.Type(), DuzS52SymbologyType_CS);
}

TEST_F(CsFramework, NoneOrTwoParametersAreRefused) {
  for (const char* text : {"CS(A,B)", "CS(,)", "CS(DEPARE02,DEPARE02,X)"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(KindThrownBy([&] { DuzS52SymbologyCS(QString::fromLatin1(text), assets_); }),
              "DuzException: Invalid CS instruction");
  }
  // Through the factory and the store the error reaches the caller and the
  // store keeps nothing for the index.
  const auto dictionary = duz_test::MakeDictionary({{4, "CS(A,B)"}, {5, "CS(TOPMAR01)"}});
  const auto assets = DuzRenderAssetsPtr::create(DuzPresentationPtr::create(dictionary), DuzSettingsPtr::create(),
                                                 QImage());
  EXPECT_EQ(KindThrownBy([&] { (void)DuzS52SymbologyStore::instance()->Get(Record(8, 4), assets); }),
            "DuzException: Invalid CS instruction");
  EXPECT_EQ(KindThrownBy([&] { (void)std::as_const(*DuzS52SymbologyStore::instance()).Get(Record(8, 4), assets); }),
            "DuzException: Instruction not part of the store");
  const auto made = DuzS52SymbologyFactory::Create(Record(8, 5), assets).dynamicCast<DuzS52SymbologyCS>();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->m_name, "TOPMAR01");
  EXPECT_FALSE(CreateS52ConditionalInstruction(7, "CS(TOPMAR01)", assets));
}

// ---- The plain instruction ------------------------------------------------------------------

// The names of procedures that run only in their classes, and names that
// match nothing, run nothing: no image, no pen, no item; the instruction
// counts as processed all the same.
TEST_F(CsFramework, NamesOfTheClassProceduresRunNothing) {
  const DuzFeaturePtr topmark = EncFeature(DuzEncObjl_TOPMAR, {Int(DuzEncAttributeAcronym_TOPSHP, 12)});
  const DuzFeaturePtr shore = EncFeature(DuzEncObjl_SLCONS, {Int(DuzEncAttributeAcronym_CATSLC, 6)});
  for (const char* name : {"TOPMAR01", "OBSTRN06", "SNDFRM03", "LIGHTS05", "SLCONS", "SLCONS03", "NOSUCH01", "",
                           "restrn01", "RESTRN01 "}) {
    SCOPED_TRACE(name);
    using Drawn = std::pair<DuzFeaturePtr, DuzGeometryType>;
    for (const auto& [feature, type] : {Drawn{topmark, DuzGeometryType_Point}, Drawn{shore, DuzGeometryType_Line}}) {
      DuzS52SymbologyCS cs(QStringLiteral("CS(%1)").arg(QString::fromLatin1(name)), assets_);
      const DuzVectorTilePtr tile = TileAt(4, 5);
      cs.PreRender(7, assets_, feature, NotingGeometryPtr::create(type), tile, 1.0);
      EXPECT_TRUE(cs.m_processed);
      EXPECT_FALSE(cs.m_image || cs.m_lineImage || cs.m_pen || cs.m_brush);
      EXPECT_EQ(ItemCount(tile), 0u);
    }
  }
}

// A CS(LIGHTS05) record of a feature that got no procedure object draws,
// when the engine settings ask for it, a cog on a point, a cyan line on a
// line and a yellow-green fill with a cyan outline on an area; nothing
// otherwise.
TEST_F(CsFramework, AnInstructionThatDecidedNothingDrawsPlaceholders) {
  const DuzFeaturePtr light = EncFeature(DuzEncObjl_LIGHTS, {Int(DuzEncAttributeAcronym_CATLIT, 11)});
  options_->setSymbolScaleFactor(1.5f);
  for (const bool placeholders : {false, true}) {
    SCOPED_TRACE(placeholders);
    assets_->m_settings->m_renderUnprocessedEncCs = placeholders;
    DuzS52SymbologyCS cs("CS(LIGHTS05)", assets_);
    const DuzVectorTilePtr tile = TileAt(4, 5);
    for (const DuzGeometryType type :
         {DuzGeometryType_Point, DuzGeometryType_Line, DuzGeometryType_Area, DuzGeometryType_Sounding}) {
      SCOPED_TRACE(int(type));
      const NotingGeometryPtr geometry = NotingGeometryPtr::create(type);
      cs.PreRender(7, assets_, light, geometry, tile, 1.0);
      RenderWith(cs, light, geometry, 2.0);
      EXPECT_TRUE(geometry->plain.empty());
      if (!placeholders || type == DuzGeometryType_Sounding) {
        EXPECT_TRUE(geometry->enc.empty());
        continue;
      }
      ASSERT_EQ(geometry->enc.size(), 1u);
      const NotingGeometry::EncCall& call = geometry->enc.front();
      EXPECT_EQ(call.scale, 2.0);
      EXPECT_EQ(call.feature, light);
      const DuzEncRenderAssets& drawn = *call.assets;
      EXPECT_EQ(drawn.GetRenderAssets(), assets_);
      EXPECT_FALSE(drawn.hasLineImage());
      if (type == DuzGeometryType_Point) {
        // The 25-unit cog at the scale factor times the symbol scale factor.
        ASSERT_TRUE(drawn.hasAreaImage());
        EXPECT_EQ(drawn.GetAreaImage()->width(), 75);
        EXPECT_EQ(drawn.GetAreaImage()->height(), 75);
        EXPECT_TRUE(HasColour(drawn.GetAreaImage()->convertToFormat(QImage::Format_ARGB32), qRgb(0xf1, 0xac, 0x1e)));
        EXPECT_FALSE(drawn.hasPen());
        EXPECT_FALSE(drawn.hasBrush());
        continue;
      }
      ASSERT_TRUE(drawn.hasPen());
      const QPen& pen = *drawn.GetPen();
      EXPECT_EQ(pen.color(), QColor(0, 231, 252));
      EXPECT_EQ(pen.widthF(), 2.0);
      EXPECT_EQ(pen.style(), Qt::SolidLine);
      EXPECT_EQ(pen.capStyle(), Qt::SquareCap);
      EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);
      if (type == DuzGeometryType_Line) {
        EXPECT_FALSE(drawn.hasBrush());
      } else {
        ASSERT_TRUE(drawn.hasBrush());
        EXPECT_EQ(drawn.GetBrush()->color(), QColor(233, 255, 0));
        EXPECT_EQ(drawn.GetBrush()->style(), Qt::SolidPattern);
        EXPECT_FALSE(drawn.hasAreaImage());
      }
    }
    // The procedure's name ran nothing, so nothing was placed either.
    EXPECT_EQ(ItemCount(tile), 0u);
  }
}

// What a procedure decided is drawn in place of the placeholders: its pen
// on a line, its pen, brush and image on an area; a point whose symbol was
// placed as an item draws nothing.
TEST_F(CsFramework, ThePlainInstructionDrawsWhatItDecided) {
  assets_->m_settings->m_renderUnprocessedEncCs = true;
  DuzS52SymbologyCS cs("CS(SNDFRM03)", assets_);
  cs.m_pen = QPenPtr::create(Qt::red);
  cs.m_image = Symbol("RSRDEF51");
  const NotingGeometryPtr point = NotingGeometryPtr::create(DuzGeometryType_Point);
  RenderWith(cs, entryArea_, point);
  EXPECT_TRUE(point->enc.empty());

  const NotingGeometryPtr line = NotingGeometryPtr::create(DuzGeometryType_Line);
  RenderWith(cs, entryArea_, line, 3.0);
  ASSERT_EQ(line->enc.size(), 1u);
  EXPECT_EQ(line->enc[0].assets->GetPen(), cs.m_pen);
  EXPECT_EQ(line->enc[0].scale, 3.0);

  // An area without a brush still takes the placeholders, with the image.
  const NotingGeometryPtr area = NotingGeometryPtr::create(DuzGeometryType_Area);
  RenderWith(cs, entryArea_, area);
  ASSERT_EQ(area->enc.size(), 1u);
  EXPECT_EQ(area->enc[0].assets->GetBrush()->color(), QColor(233, 255, 0));
  EXPECT_EQ(area->enc[0].assets->GetAreaImage(), cs.m_image);
  cs.m_brush = QBrushPtr::create(Qt::blue);
  assets_->m_settings->m_renderUnprocessedEncCs = false;
  RenderWith(cs, entryArea_, area);
  ASSERT_EQ(area->enc.size(), 2u);
  EXPECT_EQ(area->enc[1].assets->GetPen(), cs.m_pen);
  EXPECT_EQ(area->enc[1].assets->GetBrush(), cs.m_brush);
  EXPECT_EQ(area->enc[1].assets->GetAreaImage(), cs.m_image);
  EXPECT_FALSE(area->enc[1].assets->hasLineImage());
}

// One stored instruction serves every feature whose record carries its
// index: the procedure runs for the first feature only, and the second
// gets the first one's symbol and boundary images.
TEST_F(CsFramework, OneInstructionServesEveryFeatureOfItsIndex) {
  DuzS52SymbologyCS cs("CS(RESTRN01)", assets_);
  const DuzVectorTilePtr tile = TileAt(4, 5);
  const NotingGeometryPtr area = NotingGeometryPtr::create(DuzGeometryType_Area);
  cs.PreRender(7, assets_, entryArea_, area, tile, 1.0);
  ASSERT_TRUE(cs.m_processed);
  EXPECT_EQ(SymbolName(cs.m_image), "ENTRES61");
  const DuzQImagePtr image = cs.m_image;
  const DuzQImagePtr boundary = cs.m_lineImage;
  ASSERT_TRUE(boundary);

  cs.PreRender(8, assets_, plainArea_, area, tile, 1.0);
  EXPECT_EQ(cs.m_image, image);
  EXPECT_EQ(cs.m_lineImage, boundary);
  ASSERT_EQ(ItemCount(tile), 2u);
  EXPECT_EQ(Item(tile, 0).m_featureId, 7);
  EXPECT_EQ(Item(tile, 1).m_featureId, 8);
  EXPECT_EQ(Item(tile, 1).m_renderImageInfo->m_image, image);
}

// ClearPrerenderedAssets drops the image and makes the procedure run anew
// at the next PreRender; the pen, the brush and the boundary image stay
// until the procedure replaces them.
TEST_F(CsFramework, ClearingMakesTheProcedureRunAgain) {
  DuzS52SymbologyCS cs("CS(RESTRN01)", assets_);
  const DuzVectorTilePtr tile = TileAt(4, 5);
  const NotingGeometryPtr area = NotingGeometryPtr::create(DuzGeometryType_Area);
  cs.PreRender(7, assets_, entryArea_, area, tile, 1.0);
  const DuzQImagePtr boundary = cs.m_lineImage;
  const QPenPtr pen = QPenPtr::create(Qt::red);
  const QBrushPtr brush = QBrushPtr::create(Qt::blue);
  cs.m_pen = pen;
  cs.m_brush = brush;
  cs.m_dryingArea = true;

  cs.ClearPrerenderedAssets();
  EXPECT_FALSE(cs.m_processed);
  EXPECT_FALSE(cs.m_image);
  EXPECT_EQ(cs.m_lineImage, boundary);
  EXPECT_EQ(cs.m_pen, pen);
  EXPECT_EQ(cs.m_brush, brush);
  EXPECT_TRUE(cs.m_dryingArea);

  cs.PreRender(8, assets_, plainArea_, area, tile, 1.0);
  EXPECT_TRUE(cs.m_processed);
  EXPECT_EQ(SymbolName(cs.m_image), "RSRDEF51");
  ASSERT_TRUE(cs.m_lineImage);
  EXPECT_NE(*cs.m_lineImage, *boundary);  // the general boundary replaced entry's
  EXPECT_EQ(cs.m_pen, pen);
}

// A procedure that fails leaves the instruction unprocessed: the next
// feature tries again. A chart without the boundary lines fails in the
// complex line.
TEST_F(CsFramework, AProcedureThatThrowsIsTriedAgain) {
  const auto bare = DuzRenderAssetsPtr::create(DuzPresentationPtr::create(duz_test::MakeDictionary()),
                                               DuzSettingsPtr::create(), QImage());
  bare->SetViewOptions(options_);
  DuzS52SymbologyCS cs("CS(RESTRN01)", bare);
  const DuzVectorTilePtr tile = TileAt(4, 5);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(KindThrownBy([&] {
                cs.PreRender(7, bare, entryArea_, NotingGeometryPtr::create(DuzGeometryType_Area), tile, 1.0);
              }),
              "DuzException: Invalid line pattern nameENTRES51");
    EXPECT_FALSE(cs.m_processed);
  }
  EXPECT_EQ(ItemCount(tile), 0u);
}

// ---- Images ---------------------------------------------------------------------------------

TEST_F(CsFramework, SymbolImagesByNameAndByAssetId) {
  DuzS52SymbologyCS cs;
  EXPECT_FALSE(cs.renderSymbolSvg(QString(), assets_, 1.0));
  EXPECT_FALSE(cs.renderSymbolSvg(QStringLiteral("NOSUCH01"), assets_, 1.0));
  EXPECT_FALSE(cs.renderSymbolSvg(QStringLiteral("TOPMAR14"), DuzRenderAssetsPtr(), 1.0));
  const DuzQImagePtr board = cs.renderSymbolSvg(QStringLiteral("TOPMAR14"), assets_, 1.0);
  ASSERT_TRUE(board);
  EXPECT_FALSE(board->isNull());
  EXPECT_EQ(board, Symbol("TOPMAR14"));

  // The presentation reads no asset lookup dictionary: no asset has a name.
  ASSERT_FALSE(presentation_->m_encAssetLookupDictionary);
  EXPECT_FALSE(cs.renderSymbolSvg(DuzS52EncAssetId{3}, assets_, 1.0));
  // With one, the asset's name is looked up and drawn as by name.
  presentation_->m_encAssetLookupDictionary = duz_test::MakeDictionary({{3, "TOPMAR14"}, {4, "NOSUCH01"}});
  EXPECT_EQ(cs.renderSymbolSvg(DuzS52EncAssetId{3}, assets_, 1.0), board);
  EXPECT_FALSE(cs.renderSymbolSvg(DuzS52EncAssetId{4}, assets_, 1.0));
  EXPECT_FALSE(cs.renderSymbolSvg(DuzS52EncAssetId{5}, assets_, 1.0));
  presentation_->m_encAssetLookupDictionary.reset();
}

TEST_F(CsFramework, PatternImages) {
  DuzS52SymbologyCS cs;
  EXPECT_FALSE(cs.renderPatternSvg(QString(), assets_, 1.0));
  EXPECT_EQ(KindThrownBy([&] { (void)cs.renderPatternSvg(QStringLiteral("NOSUCH01"), assets_, 1.0); }),
            "DuzException: renderPatternSvginvalid pattern name:NOSUCH01");
  // The 16-unit tile at the given scale times the symbol scale factor,
  // untrimmed.
  options_->setSymbolScaleFactor(1.5f);
  const DuzQImagePtr foul = cs.renderPatternSvg(QStringLiteral("FOULAR01"), assets_, 2.0);
  ASSERT_TRUE(foul);
  EXPECT_EQ(foul->size(), QSize(48, 48));
  EXPECT_TRUE(HasColour(foul->convertToFormat(QImage::Format_ARGB32), qRgb(0x7d, 0x89, 0x8c)));
}

// ---- Items ----------------------------------------------------------------------------------

// The image item: centred on its anchors (odd sizes round toward zero), the
// feature's z-order and type, the render order of its class, the light
// sector flag and the orientation bits.
TEST_F(CsFramework, ImageItems) {
  struct Case {
    DuzEncObjl objl;
    byte renderOrder;
  };
  const std::vector<Case> cases = {{DuzEncObjl_TOPMAR, 1}, {DuzEncObjl_DAYMAR, 1}, {DuzEncObjl_LIGHTS, 2},
                                   {DuzEncObjl_RESARE, 0}, {DuzEncObjl_BOYLAT, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objl);
    const DuzFeaturePtr feature = EncFeature(c.objl, {}, {duz_test::S52(8, 0)}, DuzFeatureTypes_ENC_Point, 6.25f);
    DuzS52SymbologyCS cs;
    cs.m_image = DuzQImagePtr::create(25, 13, QImage::Format_ARGB32);
    cs.m_lightsector = c.objl == DuzEncObjl_LIGHTS;
    const DuzVectorTilePtr tile = TileAt(3, 5);
    const NotingGeometryPtr point =
        NotingGeometryPtr::create(DuzGeometryType_Point, std::vector{Anchor(0.25, 0.5, 0.3f), Anchor(0.75, 0.1)});
    cs.addImage(9, feature, point, tile, DuzPointFlags_ORIENTATION_NORTH_UP);
    ASSERT_EQ(ItemCount(tile), 1u);
    const DuzRenderItem& item = Item(tile, 0);
    EXPECT_EQ(item.m_featureId, 9);
    EXPECT_EQ(item.m_zOrder, 6.25);
    EXPECT_EQ(item.m_featureType, DuzFeatureTypes_ENC_Point);
    EXPECT_EQ(item.m_renderOrder, c.renderOrder);
    EXPECT_EQ(item.m_duzFile.toStrongRef(), TheChart().chart);
    ASSERT_TRUE(item.m_renderImageInfo);
    const RenderImageInfo& info = *item.m_renderImageInfo;
    EXPECT_EQ(info.m_width, 25);
    EXPECT_EQ(info.m_height, 13);
    EXPECT_EQ(info.m_x, -12);
    EXPECT_EQ(info.m_y, -6);
    EXPECT_EQ(info.m_image, cs.m_image);
    EXPECT_EQ(info.m_rotation, 0.0f);
    EXPECT_TRUE(item.m_hasImage);
    EXPECT_FALSE(item.m_hasDepth);
    EXPECT_EQ(item.m_isLightSector, c.objl == DuzEncObjl_LIGHTS);
    EXPECT_EQ(item.m_pointFlags & DuzPointFlags_ORIENTATION_MASK, DuzPointFlags_ORIENTATION_NORTH_UP);
    // Not conditional: the anchors keep their own angles.
    ASSERT_EQ(item.m_positions->size(), 2u);
    EXPECT_EQ(item.m_positions->at(0).m_location.x, 0.25);
    EXPECT_EQ(item.m_positions->at(0).m_angleRad, 0.3f);
    EXPECT_EQ(item.m_positions->at(1).m_location.y, 0.1);
  }
}

// An area's symbol goes only to tiles whose x + y is odd; points and
// hazards to every tile.
TEST_F(CsFramework, AreaSymbolsGoToEveryOtherTile) {
  struct Case {
    int x, y;
    DuzGeometryType type;
    size_t images;
  };
  const std::vector<Case> cases = {
      {3, 5, DuzGeometryType_Area, 0},  {4, 5, DuzGeometryType_Area, 1},  {4, 6, DuzGeometryType_Area, 0},
      {0, 1, DuzGeometryType_Area, 1},  {3, 5, DuzGeometryType_Point, 1}, {3, 5, DuzGeometryType_Line, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " type " << c.type);
    DuzS52SymbologyCS cs;
    cs.m_image = Symbol("RSRDEF51");
    const DuzVectorTilePtr images = TileAt(c.x, c.y);
    cs.addImage(7, plainArea_, NotingGeometryPtr::create(c.type), images, DuzPointFlags_ORIENTATION_SCREEN_UP);
    EXPECT_EQ(ItemCount(images), c.images);
    const DuzVectorTilePtr hazards = TileAt(c.x, c.y);
    cs.addHazard(7, DuzDepth(), plainArea_, assets_, NotingGeometryPtr::create(c.type), hazards,
                 DuzPointFlags_ORIENTATION_SCREEN_UP);
    EXPECT_EQ(ItemCount(hazards), 1u);
  }
}

// Under conditional orientation every anchor of the item turns by
// -m_rotation degrees; the geometry's own anchors stay as they were.
TEST_F(CsFramework, ConditionalOrientationTurnsTheItem) {
  struct Case {
    double rotation;
    DuzPointFlags flag;
    float angle;
  };
  const float kept = 0.3f;
  const std::vector<Case> cases = {
      {90.0, DuzPointFlags_ORIENTATION_CONDITIONAL, static_cast<float>(-M_PI / 2)},
      {270.0, DuzPointFlags_ORIENTATION_CONDITIONAL, static_cast<float>(-3 * M_PI / 2)},
      {0.0, DuzPointFlags_ORIENTATION_CONDITIONAL, 0.0f},
      {90.0, static_cast<DuzPointFlags>(DuzPointFlags_ORIENTATION_CONDITIONAL | DuzPointFlags_SNAP_TO),
       static_cast<float>(-M_PI / 2)},
      {90.0, DuzPointFlags_ORIENTATION_SCREEN_UP, kept},
      {90.0, DuzPointFlags_ORIENTATION_NORTH_UP, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotation << " flag " << c.flag);
    DuzS52SymbologyCS cs;
    cs.m_image = Symbol("TOPMAR14");
    cs.m_rotation = c.rotation;
    const NotingGeometryPtr point =
        NotingGeometryPtr::create(DuzGeometryType_Point, std::vector{Anchor(0.5, 0.5, kept), Anchor(0.1, 0.2, kept)});
    for (const bool hazard : {false, true}) {
      const DuzVectorTilePtr tile = TileAt(4, 5);
      if (hazard) {
        cs.addHazard(7, DuzDepth(), plainArea_, assets_, point, tile, c.flag);
      } else {
        cs.addImage(7, plainArea_, point, tile, c.flag);
      }
      ASSERT_EQ(ItemCount(tile), 1u);
      for (const DuzRenderPosition& position : *Item(tile, 0).m_positions) {
        EXPECT_FLOAT_EQ(position.m_angleRad, c.angle);
      }
      EXPECT_EQ(Item(tile, 0).m_pointFlags & DuzPointFlags_ORIENTATION_MASK,
                c.flag & DuzPointFlags_ORIENTATION_MASK);
    }
    for (const DuzRenderPosition& position : *point->GetRenderPositions()) EXPECT_EQ(position.m_angleRad, kept);
  }
}

// A hazard's item: render order 0 whatever the class; a depth label only
// for a charted depth, shown with the water-level offset added once.
TEST_F(CsFramework, HazardItemsAndTheirDepthLabels) {
  const DuzFeaturePtr light = EncFeature(DuzEncObjl_LIGHTS, {});
  struct Case {
    const char* what;
    DuzDepth depth;
    double offset;  // metres; NaN for no offset
    bool label;
    DuzDepth shown;
  };
  const std::vector<Case> cases = {
      {"no depth", DuzDepth(), 1.0, false, DuzDepth()},
      {"5 m, offset 1 m", DuzDepth::FromMeters(5.0), 1.0, true, DuzDepth::FromMeters(6.0)},
      {"5 m, no offset", DuzDepth::FromMeters(5.0), 0.0, true, DuzDepth::FromMeters(5.0)},
      {"0 m, offset -0.5 m", DuzDepth(0), -0.5, true, DuzDepth::FromMeters(-0.5)},
      {"5 m, offset without depth", DuzDepth::FromMeters(5.0), std::nan(""), true, DuzDepth()},
  };
  options_->setTextScaleFactor(1.25f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options_->setOffsetMeters(c.offset);
    DuzS52SymbologyCS cs;
    cs.m_image = Symbol("TOPMAR14");
    const DuzVectorTilePtr tile = TileAt(3, 5);
    cs.addHazard(7, c.depth, light, assets_, NotingGeometryPtr::create(DuzGeometryType_Area), tile,
                 DuzPointFlags_ORIENTATION_SCREEN_UP);
    ASSERT_EQ(ItemCount(tile), 1u);
    const DuzRenderItem& item = Item(tile, 0);
    EXPECT_EQ(item.m_renderOrder, 0);
    EXPECT_EQ(item.m_renderImageInfo->m_image, cs.m_image);
    EXPECT_EQ(item.m_hasDepth, c.label);
    if (!c.label) continue;
    EXPECT_EQ(item.m_duzDepth, c.shown);
    ASSERT_TRUE(presentation_->m_vectorOptions);
    const Int32 style = presentation_->m_vectorOptions->m_vectorOptions.SoundingTextIndex;
    EXPECT_EQ(item.m_textStyleIndex, style);
    EXPECT_EQ(item.m_textureMapUuid, presentation_->GetSoundingTextureUuid(style, 1.25f, QColor()));
  }
  options_->setOffsetMeters(0.0);
}

// Nothing is placed without an image, without anchors or without a tile.
TEST_F(CsFramework, NoImageOrNoAnchorsPlaceNothing) {
  DuzS52SymbologyCS cs;
  const DuzVectorTilePtr tile = TileAt(4, 5);
  const NotingGeometryPtr point = NotingGeometryPtr::create(DuzGeometryType_Point);
  cs.addImage(7, plainArea_, point, tile, DuzPointFlags_ORIENTATION_SCREEN_UP);
  cs.addHazard(7, DuzDepth::FromMeters(2.0), plainArea_, assets_, point, tile, DuzPointFlags_ORIENTATION_SCREEN_UP);
  cs.m_image = DuzQImagePtr::create();  // a null image
  cs.addImage(7, plainArea_, point, tile, DuzPointFlags_ORIENTATION_SCREEN_UP);
  cs.m_image = Symbol("TOPMAR14");
  const NotingGeometryPtr bare = NotingGeometryPtr::create(DuzGeometryType_Point, std::vector<DuzRenderPosition>{});
  cs.addImage(7, plainArea_, bare, tile, DuzPointFlags_ORIENTATION_SCREEN_UP);
  cs.addHazard(7, DuzDepth::FromMeters(2.0), plainArea_, assets_, bare, tile, DuzPointFlags_ORIENTATION_SCREEN_UP);
  cs.addText(7, QStringLiteral("text"), plainArea_, assets_, bare, tile);
  EXPECT_EQ(ItemCount(tile), 0u);
  cs.addImage(7, plainArea_, point, DuzVectorTilePtr(), DuzPointFlags_ORIENTATION_SCREEN_UP);
  cs.addImage(7, plainArea_, point, tile, DuzPointFlags_ORIENTATION_SCREEN_UP);
  EXPECT_EQ(ItemCount(tile), 1u);
}

// A procedure's text: centred both ways, ten points below the anchor, in
// the shared ENC font and pens, text group 23.
TEST_F(CsFramework, TextItems) {
  DuzS52SymbologyCS cs;
  const DuzVectorTilePtr tile = TileAt(3, 5);
  const NotingGeometryPtr point =
      NotingGeometryPtr::create(DuzGeometryType_Area, std::vector{Anchor(0.5, 0.25), Anchor(0.5, 0.75)});
  cs.addText(7, QStringLiteral("270 deg"), entryArea_, assets_, point, tile);
  ASSERT_EQ(ItemCount(tile), 1u);
  const DuzRenderItem& item = Item(tile, 0);
  EXPECT_EQ(item.m_featureId, 7);
  EXPECT_EQ(item.m_textGrouping, 23);
  EXPECT_TRUE(item.m_hasEncText);
  EXPECT_EQ(item.m_positions->size(), 2u);
  ASSERT_TRUE(item.m_renderTextInfo);
  const RenderTextInfo& info = *item.m_renderTextInfo;
  EXPECT_EQ(info.m_text, "270 deg");
  EXPECT_EQ(info.m_textJustification, DuzTextJustificationType_Centered);
  EXPECT_EQ(info.m_textVerticalJustification, DuzTextVerticalJustificationType_Centered);
  EXPECT_EQ(info.m_horizontalOffset, 0);
  EXPECT_EQ(info.m_verticalOffset, -10);  // the text form keeps offsets negated
  EXPECT_EQ(info.m_fontSpacing, 0);
  const Int32 defaultText = presentation_->m_vectorOptions->m_vectorOptions.DefaultTextIndex;
  if (defaultText > 0) {
    EXPECT_EQ(info.m_font, assets_->GetFont(defaultText));
  } else {
    EXPECT_EQ(info.m_font, ENC_FONT(0.0f));
    EXPECT_EQ(info.m_fontPen, ENC_FOREGROUND_PEN);
    EXPECT_EQ(info.m_outlinePen, ENC_OUTLINE_PEN);
  }
  ASSERT_TRUE(info.m_font);
  EXPECT_EQ(info.m_pyrelFontSize, info.m_font->pointSize());
}

// ---- Features and their procedure objects ---------------------------------------------------

// A feature makes the procedure object of its geometry and object class
// (depth areas by feature type), keeps it and draws through it; other
// features run their records through the store.
TEST_F(CsFramework, FeaturesMakeTheirProcedureObjects) {
  struct Case {
    const char* what;
    DuzEncObjl objl;
    DuzGeometryType geometry;
    std::vector<byte> commands;
    Int32 featureType;
    const char* made;  // the class, or "" for none
  };
  const Int32 enc = DuzFeatureTypes_ENC;
  const std::vector<Case> cases = {
      {"depth area by type", 0, DuzGeometryType_Line, {}, DuzFeatureTypes_ENC_DEPARE, "Depare02"},
      {"land line", DuzEncObjl_LNDARE, DuzGeometryType_Line, {8}, enc, "Qualin01"},
      {"coastline", DuzEncObjl_COALNE, DuzGeometryType_Line, {8}, enc, "Qualin01"},
      {"shoreline line", DuzEncObjl_SLCONS, DuzGeometryType_Line, {8}, enc, "Slcons03"},
      {"shoreline area", DuzEncObjl_SLCONS, DuzGeometryType_Area, {8}, enc, "Slcons03"},
      {"shoreline point", DuzEncObjl_SLCONS, DuzGeometryType_Point, {8}, enc, ""},
      {"restricted area", DuzEncObjl_RESARE, DuzGeometryType_Area, {8}, enc, "Resarea03"},
      {"restricted area, two records", DuzEncObjl_RESARE, DuzGeometryType_Area, {8, 1}, enc, ""},
      {"depth area", DuzEncObjl_DEPARE, DuzGeometryType_Area, {8}, enc, "Depare02"},
      {"dredged area", DuzEncObjl_DRGARE, DuzGeometryType_Area, {8}, enc, "Depare02"},
      {"obstruction area", DuzEncObjl_OBSTRN, DuzGeometryType_Area, {8}, enc, "Obstrn06"},
      {"rock area", DuzEncObjl_UWTROC, DuzGeometryType_Area, {8}, enc, "Obstrn06"},
      {"wreck area", DuzEncObjl_WRECKS, DuzGeometryType_Area, {8}, enc, "Wrecks04"},
      {"topmark", DuzEncObjl_TOPMAR, DuzGeometryType_Point, {8}, enc, "Topmar01"},
      {"light", DuzEncObjl_LIGHTS, DuzGeometryType_Point, {8}, enc, "Lights05"},
      {"obstruction point, CS first", DuzEncObjl_OBSTRN, DuzGeometryType_Point, {8, 1}, enc, "Obstrn06"},
      {"obstruction point, CS second", DuzEncObjl_OBSTRN, DuzGeometryType_Point, {1, 8}, enc, ""},
      {"rock point, CS first", DuzEncObjl_UWTROC, DuzGeometryType_Point, {8}, enc, "Obstrn06"},
      {"wreck point", DuzEncObjl_WRECKS, DuzGeometryType_Point, {8}, enc, "Wrecks04"},
      {"light line", DuzEncObjl_LIGHTS, DuzGeometryType_Line, {8}, enc, ""},
      {"light without records", DuzEncObjl_LIGHTS, DuzGeometryType_Point, {}, enc, ""},
      {"buoy", DuzEncObjl_BOYLAT, DuzGeometryType_Point, {8}, enc, ""},
  };
  const auto classOf = [](const DuzS52SymbologyPtr& made) -> std::string {
    if (!made) return "";
    if (made.dynamicCast<DuzS52SymbologyDepare02>()) return "Depare02";
    if (made.dynamicCast<DuzS52SymbologyObstrn06>()) return "Obstrn06";
    if (made.dynamicCast<DuzS52SymbologyWrecks04>()) return "Wrecks04";
    if (made.dynamicCast<DuzS52SymbologyLights05>()) return "Lights05";
    if (made.dynamicCast<DuzS52SymbologyResarea03>()) return "Resarea03";
    if (made.dynamicCast<DuzS52SymbologySlcons03>()) return "Slcons03";
    if (made.dynamicCast<DuzS52SymbologyQualin01>()) return "Qualin01";
    if (made.dynamicCast<DuzS52SymbologyTopmar01>()) return "Topmar01";
    return "(another class)";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<QByteArray> records;
    for (size_t k = 0; k < c.commands.size(); ++k) records.push_back(duz_test::S52(c.commands[k], 900 + k));
    const DuzFeaturePtr feature = EncFeature(c.objl, {}, records, c.featureType);
    const DuzBaseVectorTilePtr tile = TileAt(4, 5);
    const NotingGeometryPtr geometry = NotingGeometryPtr::create(c.geometry);
    (void)feature->PreRender(7, assets_, geometry, tile, QTransform(), 1.0);
    EXPECT_EQ(classOf(feature->s52Symbology()), c.made);
    if (!feature->s52Symbology()) continue;
    EXPECT_TRUE(feature->s52Symbology()->Type() == DuzS52SymbologyType_CS);
    EXPECT_TRUE(feature->s52Symbology().dynamicCast<DuzS52SymbologyCS>()->m_name.isEmpty() ||
                c.objl == DuzEncObjl_LIGHTS);
    // Each PreRender makes a new object.
    const DuzS52SymbologyPtr first = feature->s52Symbology();
    (void)feature->PreRender(7, assets_, geometry, tile, QTransform(), 1.0);
    EXPECT_NE(feature->s52Symbology().data(), first.data());
  }
}

// The classes with a procedure object draw through it: a shoreline
// construction's line with the procedure's pen at the symbol scale, and
// without a prepared object by its geometry.
TEST_F(CsFramework, FeaturesDrawThroughTheirProcedureObjects) {
  assets_->m_settings->m_renderEnc = true;
  options_->setSymbolScaleFactor(1.5f);
  const DuzFeaturePtr shore = EncFeature(DuzEncObjl_SLCONS, {Int(DuzEncAttributeAcronym_CATSLC, 6)});
  const NotingGeometryPtr line = NotingGeometryPtr::create(DuzGeometryType_Line);
  QImage image(8, 8, QImage::Format_ARGB32);
  QPainter painter(&image);
  EXPECT_TRUE(shore->Render(painter, 2.0, assets_, line, {}, {}));
  EXPECT_EQ(line->plain, (std::vector<std::pair<double, int>>{{2.0, 0}}));
  EXPECT_TRUE(line->enc.empty());

  const DuzBaseVectorTilePtr tile = TileAt(4, 5);
  EXPECT_TRUE(shore->PreRender(7, assets_, line, tile, QTransform(), 1.0));
  EXPECT_TRUE(shore->Render(painter, 2.0, assets_, line, {}, {}));
  ASSERT_EQ(line->enc.size(), 1u);
  EXPECT_EQ(line->enc[0].scale, 1.5 * 256 * 2.0);
  ASSERT_TRUE(line->enc[0].assets->hasPen());
  EXPECT_EQ(line->enc[0].assets->GetPen()->width(), 4);
  EXPECT_EQ(line->enc[0].feature, shore);

  // A restricted area whose chart lacks its boundary line fails in its
  // procedure: the feature is prepared all the same and nothing escapes.
  const auto bare = DuzRenderAssetsPtr::create(DuzPresentationPtr::create(duz_test::MakeDictionary()),
                                               DuzSettingsPtr::create(), QImage());
  bare->SetViewOptions(options_);
  const DuzFeaturePtr restricted = EncFeature(DuzEncObjl_RESARE, {List(DuzEncAttributeAcronym_RESTRN, {7})});
  bool prepared = false;
  EXPECT_EQ(KindThrownBy([&] {
              prepared = restricted->PreRender(7, bare, NotingGeometryPtr::create(DuzGeometryType_Area), tile,
                                               QTransform(), 1.0);
            }),
            "nothing");
  EXPECT_TRUE(prepared);
  EXPECT_TRUE(restricted->s52Symbology().dynamicCast<DuzS52SymbologyResarea03>());
}

}  // namespace duz_cs_test
