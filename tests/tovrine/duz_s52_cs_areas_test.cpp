// The procedures of restricted areas (RESARE04, RESCSP02), shoreline
// constructions (SLCONS03), coastlines (QUALIN01) and topmarks (TOPMAR01),
// and the four classes that run and draw them, on features of the chart's
// S-57 classes with the attributes each case names.
#include <gtest/gtest.h>

#include <QPen>

#include <optional>
#include <string>
#include <vector>

#include "tests/tovrine/duz_s52_cs_support.h"
#include "tests/tovrine/duz_thrown.h"
#include "tovrine/DuzS52SymbologyDraw.h"

namespace duz_cs_test {
namespace {

constexpr DuzEncAttributeAcronym kRestrn = DuzEncAttributeAcronym_RESTRN;
constexpr DuzEncAttributeAcronym kCatrea = DuzEncAttributeAcronym_CATREA;

class CsAreas : public CsTest {
 protected:
  // The boundary image an LC instruction of the line makes at the symbol
  // scale.
  QImage LineImage(const char* name) const {
    DuzS52SymbologyLC line(assets_, QString::fromLatin1(name));
    line.PreRender(0, assets_, DuzFeaturePtr(), DuzGeometryPtr(), DuzBaseVectorTilePtr(), 1.0);
    return line.m_image ? *line.m_image : QImage();
  }
  // The name of the boundary line an image shows; empty for none.
  std::string LineName(const DuzQImagePtr& image) const {
    if (!image) return {};
    for (const char* name : {"ENTRES51", "ACHRES51", "FSHRES51", "CTYARE51"}) {
      if (*image == LineImage(name)) return name;
    }
    return "(another image)";
  }
};

}  // namespace

// ---- RESARE04 and RESCSP02 --------------------------------------------------------------

// The restriction decides the family (entry before anchoring, fishing,
// other restrictions and information), a further restriction or an
// information value the variant; CATREA only where RESTRN leaves it open.
// RESCSP02 takes the same families without CATREA and with the narrower
// entry test.
TEST_F(CsAreas, RestrictedAreaSymbolsAndBoundaries) {
  struct Case {
    const char* what;
    std::vector<EncAttr> attributes;
    const char* symbol;
    const char* boundary;
    const char* restriction;  // RESCSP02
  };
  const std::vector<Case> cases = {
      {"entry, caution category", {List(kRestrn, {7}), List(kCatrea, {12})}, "ENTRES61", "ENTRES51", "ENTRES51"},
      {"entry", {List(kRestrn, {7})}, "ENTRES51", "ENTRES51", "ENTRES51"},
      {"entry and anchoring", {List(kRestrn, {1, 14})}, "ENTRES61", "ENTRES51", "ENTRES61"},
      {"entry and fishing 5", {List(kRestrn, {8, 5})}, "ENTRES61", "ENTRES51", "ENTRES51"},
      {"entry and other 13", {List(kRestrn, {8, 13})}, "ENTRES61", "ENTRES51", "ENTRES51"},
      {"entry and information", {List(kRestrn, {8, 9})}, "ENTRES71", "ENTRES51", "ENTRES71"},
      {"entry, information category", {List(kRestrn, {14}), List(kCatrea, {4})}, "ENTRES71", "ENTRES51",
       "ENTRES51"},
      {"entry, both categories", {List(kRestrn, {14}), List(kCatrea, {4, 1})}, "ENTRES61", "ENTRES51", "ENTRES51"},
      {"anchoring", {List(kRestrn, {1})}, "ACHRES51", "ACHRES51", "ACHRES51"},
      {"anchoring and fishing", {List(kRestrn, {2, 3})}, "ACHRES61", "ACHRES51", "ACHRES61"},
      {"anchoring and information", {List(kRestrn, {1, 10})}, "ACHRES71", "ACHRES51", "ACHRES71"},
      {"anchoring, caution category", {List(kRestrn, {2}), List(kCatrea, {8})}, "ACHRES61", "ACHRES51",
       "ACHRES51"},
      {"anchoring, information category", {List(kRestrn, {2}), List(kCatrea, {22})}, "ACHRES71", "ACHRES51",
       "ACHRES51"},
      {"fishing", {List(kRestrn, {3})}, "FSHRES51", "FSHRES51", "FSHRES51"},
      {"fishing and other", {List(kRestrn, {4, 13})}, "FSHRES61", "FSHRES51", "FSHRES61"},
      {"fishing and information", {List(kRestrn, {5, 9})}, "FSHRES71", "FSHRES51", "FSHRES71"},
      {"fishing 24, caution category", {List(kRestrn, {24}), List(kCatrea, {1})}, "FSHRES61", "FSHRES51",
       "FSHRES51"},
      {"fishing, information category", {List(kRestrn, {6}), List(kCatrea, {10})}, "FSHRES71", "FSHRES51",
       "FSHRES51"},
      {"other", {List(kRestrn, {13})}, "CTYARE51", "CTYARE51", "CTYARE51"},
      {"other and information", {List(kRestrn, {16, 11})}, "CTYARE71", "CTYARE51", "CTYARE71"},
      {"other, information category", {List(kRestrn, {27}), List(kCatrea, {20})}, "CTYARE71", "CTYARE51",
       "CTYARE51"},
      {"other, caution category", {List(kRestrn, {17}), List(kCatrea, {12})}, "CTYARE51", "CTYARE51", "CTYARE51"},
      {"information", {List(kRestrn, {9})}, "INFARE51", "CTYARE51", "INFARE51"},
      {"information 22", {List(kRestrn, {22})}, "INFARE51", "CTYARE51", "INFARE51"},
      {"a restriction of no group", {List(kRestrn, {28})}, "RSRDEF51", "CTYARE51", "RSRDEF51"},
      {"caution category", {List(kCatrea, {1})}, "CTYARE51", "CTYARE51", ""},
      {"both categories", {List(kCatrea, {1, 4})}, "CTYARE71", "CTYARE51", ""},
      {"information category", {List(kCatrea, {4})}, "INFARE51", "CTYARE51", ""},
      {"another category", {List(kCatrea, {2})}, "RSRDEF51", "CTYARE51", ""},
      {"neither", {}, "RSRDEF51", "CTYARE51", ""},
      // The vendor's charts keep these lists as texts; a lone value as a number.
      {"entry as text", {Text(kRestrn, "7"), Text(kCatrea, "12")}, "ENTRES61", "ENTRES51", "ENTRES51"},
      {"entry and anchoring as text", {Text(kRestrn, "1,14")}, "ENTRES61", "ENTRES51", "ENTRES61"},
      {"other as a number", {Int(kRestrn, 13)}, "CTYARE51", "CTYARE51", "CTYARE51"},
      {"a text of no value", {Text(kRestrn, "x,")}, "RSRDEF51", "CTYARE51", "RSRDEF51"},
  };
  options_->setSymbolScaleFactor(1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DuzFeaturePtr feature = EncFeature(DuzEncObjl_RESARE, c.attributes);
    const NotingGeometryPtr area = NotingGeometryPtr::create(DuzGeometryType_Area);
    DuzS52SymbologyCS cs;
    EXPECT_EQ(cs.processRescsp02(7, assets_, feature, area, TileAt(4, 5)).toStdString(), c.restriction);
    EXPECT_FALSE(cs.m_image || cs.m_lineImage);
    cs.processResare04(7, assets_, feature, area, TileAt(4, 5));
    EXPECT_EQ(SymbolName(cs.m_image), c.symbol);
    EXPECT_EQ(LineName(cs.m_lineImage), c.boundary);
    EXPECT_FALSE(cs.m_pen || cs.m_brush);
  }
}

// A boundary line the chart does not hold fails in the line instruction.
TEST_F(CsAreas, ABoundaryTheChartLacksFails) {
  const auto bare = DuzRenderAssetsPtr::create(DuzPresentationPtr::create(duz_test::MakeDictionary()),
                                               DuzSettingsPtr::create(), QImage());
  bare->SetViewOptions(options_);
  DuzS52SymbologyCS cs;
  EXPECT_EQ(duz_test::KindThrownBy([&] {
              cs.processResare04(7, bare, EncFeature(DuzEncObjl_RESARE, {}),
                                 NotingGeometryPtr::create(DuzGeometryType_Area), TileAt(4, 5));
            }),
            "DuzException: Invalid line pattern nameCTYARE51");
}

// ---- SLCONS03 and QUALIN01 --------------------------------------------------------------

// A shoreline construction's line is solid CSTLN, two pixels wide, four for
// causeways, ramps and slipways unless a condition is given; points get none.
TEST_F(CsAreas, ShorelineConstructionLines) {
  struct Case {
    const char* what;
    std::vector<EncAttr> attributes;
    int width;
  };
  const std::vector<Case> cases = {
      {"condition and ramp", {Int(DuzEncAttributeAcronym_CONDTN, 1), Int(DuzEncAttributeAcronym_CATSLC, 6)}, 2},
      {"condition 2 and slipway", {Int(DuzEncAttributeAcronym_CONDTN, 2), Int(DuzEncAttributeAcronym_CATSLC, 16)},
       2},
      {"ramp", {Int(DuzEncAttributeAcronym_CATSLC, 6)}, 4},
      {"category 15", {Int(DuzEncAttributeAcronym_CATSLC, 15)}, 4},
      {"category 16", {Int(DuzEncAttributeAcronym_CATSLC, 16)}, 4},
      {"category 5", {Int(DuzEncAttributeAcronym_CATSLC, 5)}, 2},
      {"category 7", {Int(DuzEncAttributeAcronym_CATSLC, 7)}, 2},
      {"category 17", {Int(DuzEncAttributeAcronym_CATSLC, 17)}, 2},
      {"covers and uncovers", {Int(DuzEncAttributeAcronym_WATLEV, 4)}, 2},
      {"nothing", {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DuzFeaturePtr feature = EncFeature(DuzEncObjl_SLCONS, c.attributes);
    for (const DuzGeometryType type : {DuzGeometryType_Line, DuzGeometryType_Area, DuzGeometryType_Point}) {
      DuzS52SymbologyCS cs;
      cs.processSlcons03(7, assets_, feature, NotingGeometryPtr::create(type), TileAt(4, 5));
      if (type == DuzGeometryType_Point) {
        EXPECT_FALSE(cs.m_pen);
        continue;
      }
      ASSERT_TRUE(cs.m_pen);
      EXPECT_EQ(cs.m_pen->width(), c.width);
      EXPECT_EQ(cs.m_pen->style(), Qt::SolidLine);
      EXPECT_EQ(cs.m_pen->color(), Colour("CSTLN"));
      EXPECT_FALSE(cs.m_brush || cs.m_image);
    }
  }
}

// Coastlines and land edges get a solid CSTLN line of width 1, whatever
// their position quality; other classes and geometries none.
TEST_F(CsAreas, CoastlineLines) {
  struct Case {
    DuzEncObjl objl;
    DuzGeometryType type;
    bool pen;
  };
  const std::vector<Case> cases = {
      {DuzEncObjl_COALNE, DuzGeometryType_Line, true},   {DuzEncObjl_LNDARE, DuzGeometryType_Line, true},
      {DuzEncObjl_COALNE, DuzGeometryType_Area, false},  {DuzEncObjl_LNDARE, DuzGeometryType_Point, false},
      {DuzEncObjl_SLCONS, DuzGeometryType_Line, false},  {DuzEncObjl_DEPCNT, DuzGeometryType_Line, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.objl << " type " << c.type);
    const DuzFeaturePtr feature = EncFeature(c.objl, {Int(DuzEncAttributeAcronym_QUAPOS, 4)});
    DuzS52SymbologyCS cs;
    cs.processQualin01(7, assets_, feature, NotingGeometryPtr::create(c.type), TileAt(4, 5));
    ASSERT_EQ(!cs.m_pen.isNull(), c.pen);
    if (!c.pen) continue;
    EXPECT_EQ(cs.m_pen->width(), 1);
    EXPECT_EQ(cs.m_pen->style(), Qt::SolidLine);
    EXPECT_EQ(cs.m_pen->color(), Colour("CSTLN"));
  }
}

// ---- TOPMAR01 ---------------------------------------------------------------------------

// TOPSHP picks the symbol, from the floating table when attribute 65001 is
// 1 and from the rigid table otherwise; shapes outside 1 to 33 take the
// default marks.
TEST_F(CsAreas, TopmarkSymbols) {
  struct Case {
    std::optional<int> shape;
    std::optional<int> floating;  // attribute 65001
    const char* symbol;
  };
  const std::vector<Case> cases = {
      {1, 1, "TOPMAR02"},   {1, {}, "TOPMAR22"},  {7, 1, "TOPMAR65"},   {7, {}, "TOPMAR85"},
      {12, 1, "TOPMAR14"},  {12, {}, "TOPMAR14"}, {12, 0, "TOPMAR14"},  {15, 1, "TMARDEF2"},
      {15, {}, "TOPMAR88"}, {16, 0, "TOPMAR87"},  {17, 1, "TMARDEF2"},  {17, {}, "TMARDEF1"},
      {23, 1, "TOPMAR14"},  {23, 0, "TOPMAR22"},  {28, 1, "TOPMAR18"},  {28, {}, "TOPMAR89"},
      {31, 1, "TOPMAR14"},  {32, 0, "TOPMAR30"},  {33, 1, "TMARDEF2"},  {33, {}, "TMARDEF1"},
      {2, 0, "TOPMAR24"},   {2, 2, "TOPMAR24"},   {0, 1, "TMARDEF2"},   {0, {}, "TMARDEF1"},
      {34, 1, "TMARDEF2"},  {34, {}, "TMARDEF1"}, {40, 1, "TMARDEF2"},  {40, {}, "TMARDEF1"},
      {-1, 1, "TMARDEF2"},  {{}, 1, ""},          {{}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape.value_or(-99) << " floating "
                                    << c.floating.value_or(-99));
    std::vector<EncAttr> attributes;
    if (c.shape) attributes.push_back(Int(DuzEncAttributeAcronym_TOPSHP, *c.shape));
    if (c.floating) attributes.push_back(Int(DuzEncAttributeAcronym_kfloat, *c.floating));
    DuzS52SymbologyCS cs;
    cs.processTopmar01(7, assets_, EncFeature(DuzEncObjl_TOPMAR, attributes),
                       NotingGeometryPtr::create(DuzGeometryType_Point), TileAt(4, 5));
    EXPECT_EQ(SymbolName(cs.m_image), c.symbol);
  }
}

// An image the topmark already has is kept; after clearing it is chosen again.
TEST_F(CsAreas, ATopmarkKeepsItsImageUntilCleared) {
  DuzS52SymbologyTopmar01 topmark;
  const DuzFeaturePtr floating =
      EncFeature(DuzEncObjl_TOPMAR, {Int(DuzEncAttributeAcronym_TOPSHP, 1), Int(DuzEncAttributeAcronym_kfloat, 1)});
  const DuzFeaturePtr rigid = EncFeature(DuzEncObjl_TOPMAR, {Int(DuzEncAttributeAcronym_TOPSHP, 1)});
  const NotingGeometryPtr point = NotingGeometryPtr::create(DuzGeometryType_Point);
  const DuzVectorTilePtr tile = TileAt(3, 5);
  topmark.PreRender(7, assets_, floating, point, tile, 1.0);
  EXPECT_EQ(SymbolName(topmark.m_image), "TOPMAR02");
  topmark.PreRender(8, assets_, rigid, point, tile, 1.0);
  EXPECT_EQ(SymbolName(topmark.m_image), "TOPMAR02");
  // Each PreRender places the image, over its structure.
  ASSERT_EQ(ItemCount(tile), 2u);
  EXPECT_EQ(Item(tile, 1).m_featureId, 8);
  EXPECT_EQ(Item(tile, 1).m_renderOrder, 1);
  EXPECT_EQ(Item(tile, 1).m_renderImageInfo->m_image, topmark.m_image);
  EXPECT_EQ(Item(tile, 1).m_pointFlags & DuzPointFlags_ORIENTATION_MASK, DuzPointFlags_ORIENTATION_SCREEN_UP);

  topmark.ClearPrerenderedAssets();
  EXPECT_FALSE(topmark.m_image);
  topmark.PreRender(9, assets_, rigid, point, tile, 1.0);
  EXPECT_EQ(SymbolName(topmark.m_image), "TOPMAR22");
  EXPECT_EQ(ItemCount(tile), 3u);
  // Nothing is drawn at render time.
  QImage image(8, 8, QImage::Format_ARGB32);
  QPainter painter(&image);
  topmark.Render(painter, 1.0, assets_, rigid, point, {}, {});
  EXPECT_TRUE(point->plain.empty() && point->enc.empty());
}

// ---- The classes ----------------------------------------------------------------------------

// The restricted-area object runs RESARE04 on areas only, anew on every
// call; it draws its images with the feature's line pen at the symbol scale,
// and plainly without images.
TEST_F(CsAreas, TheRestrictedAreaObject) {
  options_->setSymbolScaleFactor(1.5f);
  const DuzFeaturePtr entry = EncFeature(DuzEncObjl_RESARE, {List(kRestrn, {7}), List(kCatrea, {12})});
  const DuzFeaturePtr plain = EncFeature(DuzEncObjl_RESARE, {});
  QImage image(8, 8, QImage::Format_ARGB32);
  QPainter painter(&image);
  const DuzVectorTilePtr tile = TileAt(4, 5);

  for (const DuzGeometryType type : {DuzGeometryType_Point, DuzGeometryType_Line}) {
    DuzS52SymbologyResarea03 resare;
    const NotingGeometryPtr geometry = NotingGeometryPtr::create(type);
    resare.PreRender(7, assets_, entry, geometry, tile, 1.0);
    EXPECT_FALSE(resare.m_processed);
    EXPECT_FALSE(resare.m_image || resare.m_lineImage);
    resare.Render(painter, 2.0, assets_, entry, geometry, {}, {});
    EXPECT_EQ(geometry->plain, (std::vector<std::pair<double, int>>{{2.0, 0}}));
    EXPECT_TRUE(geometry->enc.empty());
  }

  DuzS52SymbologyResarea03 resare;
  const NotingGeometryPtr area = NotingGeometryPtr::create(DuzGeometryType_Area);
  resare.PreRender(7, assets_, entry, area, tile, 1.0);
  EXPECT_TRUE(resare.m_processed);
  EXPECT_EQ(SymbolName(resare.m_image), "ENTRES61");
  EXPECT_EQ(LineName(resare.m_lineImage), "ENTRES51");
  // The boundary at the symbol scale (not its square): the line's half
  // repetition of 15 units by 8, times 1.5.
  ASSERT_TRUE(resare.m_lineImage);
  EXPECT_NEAR(resare.m_lineImage->width(), 15 * 1.5, 1.0);
  EXPECT_EQ(resare.m_lineImage->height(), 12);
  // Its centre symbol is an item at the area's centre, upright on the
  // screen: the area's drawing strokes the boundary only.
  ASSERT_EQ(ItemCount(tile), 1u);
  EXPECT_EQ(Item(tile, 0).m_featureId, 7);
  ASSERT_TRUE(Item(tile, 0).m_renderImageInfo);
  EXPECT_EQ(Item(tile, 0).m_renderImageInfo->m_image, resare.m_image);
  EXPECT_EQ(Item(tile, 0).m_pointFlags & DuzPointFlags_ORIENTATION_MASK, DuzPointFlags_ORIENTATION_SCREEN_UP);
  ASSERT_TRUE(Item(tile, 0).m_positions);
  EXPECT_EQ(Item(tile, 0).m_positions->size(), area->GetRenderPositions()->size());
  resare.Render(painter, 2.0, assets_, entry, area, {}, {});
  ASSERT_EQ(area->enc.size(), 1u);
  const NotingGeometry::EncCall& call = area->enc[0];
  EXPECT_EQ(call.scale, 1.5 * 256 * 2.0);
  EXPECT_EQ(call.assets->GetAreaImage(), resare.m_image);
  EXPECT_EQ(call.assets->GetLineImage(), resare.m_lineImage);
  EXPECT_FALSE(call.assets->hasBrush());
  ASSERT_TRUE(call.assets->hasPen());
  EXPECT_EQ(call.assets->GetPen(), assets_->GetPen(0, 2.0f));
  EXPECT_TRUE(area->plain.empty());

  // Without a line definition the feature gives no pen.
  const DuzFeaturePtr noLine =
      EncFeature(DuzEncObjl_RESARE, {List(kRestrn, {7})}, {duz_test::S52(8, 0)}, DuzFeatureTypes_ENC, 4.5f, -1);
  resare.Render(painter, 2.0, assets_, noLine, area, {}, {});
  ASSERT_EQ(area->enc.size(), 2u);
  EXPECT_FALSE(area->enc[1].assets->hasPen());

  resare.PreRender(8, assets_, plain, area, tile, 1.0);
  EXPECT_EQ(SymbolName(resare.m_image), "RSRDEF51");
  EXPECT_EQ(LineName(resare.m_lineImage), "CTYARE51");
}

// The shoreline and coastline objects run their procedure on every call
// and draw their pen at the symbol scale; without one, plainly.
TEST_F(CsAreas, TheShorelineAndCoastlineObjects) {
  options_->setSymbolScaleFactor(2.0f);
  QImage image(8, 8, QImage::Format_ARGB32);
  QPainter painter(&image);
  const DuzVectorTilePtr tile = TileAt(4, 5);
  const DuzFeaturePtr ramp = EncFeature(DuzEncObjl_SLCONS, {Int(DuzEncAttributeAcronym_CATSLC, 6)});
  const DuzFeaturePtr coast = EncFeature(DuzEncObjl_COALNE, {});

  DuzS52SymbologySlcons03 slcons;
  const NotingGeometryPtr point = NotingGeometryPtr::create(DuzGeometryType_Point);
  slcons.PreRender(7, assets_, ramp, point, tile, 1.0);
  EXPECT_TRUE(slcons.m_processed);
  slcons.Render(painter, 3.0, assets_, ramp, point, {}, {});
  EXPECT_EQ(point->plain, (std::vector<std::pair<double, int>>{{3.0, 0}}));

  const NotingGeometryPtr area = NotingGeometryPtr::create(DuzGeometryType_Area);
  slcons.PreRender(7, assets_, ramp, area, tile, 1.0);
  ASSERT_TRUE(slcons.m_pen);
  EXPECT_EQ(slcons.m_pen->width(), 4);
  slcons.m_image = Symbol("RSRDEF51");
  slcons.Render(painter, 3.0, assets_, ramp, area, {}, {});
  ASSERT_EQ(area->enc.size(), 1u);
  EXPECT_EQ(area->enc[0].scale, 2.0 * 256 * 3.0);
  EXPECT_EQ(area->enc[0].assets->GetPen(), slcons.m_pen);
  EXPECT_FALSE(area->enc[0].assets->hasBrush());
  EXPECT_EQ(area->enc[0].assets->GetAreaImage(), slcons.m_image);
  EXPECT_FALSE(area->enc[0].assets->hasLineImage());

  DuzS52SymbologyQualin01 qualin;
  const NotingGeometryPtr line = NotingGeometryPtr::create(DuzGeometryType_Line);
  qualin.Render(painter, 3.0, assets_, coast, line, {}, {});
  EXPECT_EQ(line->plain, (std::vector<std::pair<double, int>>{{3.0, 0}}));
  qualin.PreRender(7, assets_, coast, line, tile, 1.0);
  EXPECT_TRUE(qualin.m_processed);
  qualin.m_image = Symbol("RSRDEF51");
  qualin.Render(painter, 3.0, assets_, coast, line, {}, {});
  ASSERT_EQ(line->enc.size(), 1u);
  EXPECT_EQ(line->enc[0].scale, 2.0 * 256 * 3.0);
  ASSERT_TRUE(line->enc[0].assets->hasPen());
  EXPECT_EQ(line->enc[0].assets->GetPen()->width(), 1);
  EXPECT_FALSE(line->enc[0].assets->hasAreaImage());  // its drawing takes no images
  EXPECT_EQ(ItemCount(tile), 0u);
}

}  // namespace duz_cs_test
