// The procedures of restricted areas (RESARE04, RESCSP02), shoreline
// constructions (SLCONS03), coastlines and land edges (QUALIN01) and
// topmarks (TOPMAR01), and the four classes a feature makes to run them.
#include "tovrine/DuzS52SymbologyCS.h"

#include "tovrine/DuzFeature.h"
#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzS52SymbologyDraw.h"

#include <QStringList>

#include <array>
#include <initializer_list>

namespace DuzLib {

namespace {

// The RESTRN value groups, and those of CATREA.
constexpr std::initializer_list<int> kEntry = {7, 8, 14};
// Together the five RESTRN groups cover 1 to 27 with no value in two of them. A value that moves
// between groups must also be moved in the Restricted lists below, because those spell out unions
// of these groups again.
constexpr std::initializer_list<int> kAnchoring = {1, 2};
constexpr std::initializer_list<int> kFishing = {3, 4, 5, 6, 24};
constexpr std::initializer_list<int> kOtherRestriction = {13, 16, 17, 23, 25, 26, 27};
constexpr std::initializer_list<int> kInformation = {9, 10, 11, 12, 15, 18, 19, 20, 21, 22};
// The two CATREA groups share no value, and some values, such as 2, 3 and 11, are in neither. An
// area with only those gets the base form of its symbol.
constexpr std::initializer_list<int> kCatreaCaution = {1, 8, 9, 12, 14, 18, 19, 21, 24, 25, 26};
constexpr std::initializer_list<int> kCatreaInformation = {4, 5, 6, 7, 10, 20, 22, 23};
// What restricts more than entry itself, for an entry area (RESARE04).
constexpr std::initializer_list<int> kEntryRestricted = {1, 2, 3, 4, 5, 6, 13, 16, 17, 23, 24, 25, 26, 27};
// The same for RESCSP02, which looks only at anchoring and fishing.
constexpr std::initializer_list<int> kEntryRestrictedShort = {1, 2, 3, 4};
// What restricts more than anchoring.
constexpr std::initializer_list<int> kAnchoringRestricted = {3, 4, 5, 6, 13, 16, 17, 23, 24, 25, 26, 27};

// Whether a list attribute holds a value, in whichever form the chart
// stores the list: a packed list, a text of values separated by commas, or
// a single number. The attribute's own set of decoded values is asked
// first, but nothing fills it, so it cannot be the only test.
bool Holds(DuzAttributeBase& attribute, int value) {
  // The lookups below take a byte, so a wider number has to be refused before the cast: 263 would
  // wrap to 7 and match an entry restriction.
  if (value < 0 || value > 255) return false;
  if (attribute.contains(static_cast<unsigned char>(value))) return true;
  if (attribute.isList()) return attribute.includes(static_cast<unsigned char>(value));
  if (attribute.isString()) {
    // The text is split and compared as numbers, not searched as text, so that looking for 1 does
    // not match "14". An empty part, as in "7,,14", simply fails to parse.
    for (const QString& part : attribute.toString().split(QLatin1Char(','), Qt::KeepEmptyParts)) {
      bool ok = false;
      // A part that does not parse yields 0, so the equality alone would find 0 in an empty part.
      // The left operand is what sets ok, and ok is then tested.
      if (part.toInt(&ok, 10) == value && ok) return true;
    }
    return false;
  }
  return attribute.toInt() == value;
}

// Whether a list attribute holds any of the values; an absent one holds none.
bool HasAny(const DuzAttributePtr& attribute, std::initializer_list<int> values) {
  // This null test lets callers pass the result of encAttribute directly. In the procedures below,
  // a missing CATREA therefore counts as matching neither of its groups.
  if (attribute.isNull()) return false;
  for (const int value : values) {
    if (Holds(*attribute, value)) return true;
  }
  return false;
}

// The pen of LS(style, width, colour): the instruction's own when it has
// one, else the ENC pen of its colour styled by it.
QPenPtr LinePen(const DuzRenderAssetsPtr& renderAssets, LineStyle style, sbyte width, const QString& colour) {
  DuzS52SymbologyLS line(renderAssets, style, width, colour);
  if (!line.m_pen.isNull()) return line.m_pen;
  // The colour index comes from the line instruction, which is why the instruction is built before
  // it is known whether its own pen can be used.
  QPenPtr pen = renderAssets->GetEncPen(line.m_colourIndex);
  line.SetPenStyle(pen);
  return pen;
}

// A symbol name of a restriction group: the base, or its caution (61) or
// information (71) form as CATREA says.
QString ByCatrea(const DuzAttributePtr& catrea, const char* base, const char* caution, const char* information) {
  // Caution is tested first and wins when both kinds are present: CATREA 1 and 4 together give the
  // caution form. Without CATREA both tests fail and the base name is returned.
  if (HasAny(catrea, kCatreaCaution)) return QString::fromLatin1(caution);
  if (HasAny(catrea, kCatreaInformation)) return QString::fromLatin1(information);
  return QString::fromLatin1(base);
}

// The topmark symbols by TOPSHP 1 to 33: floating, then rigid.
struct TopmarkSymbols {
  const char* floating;
  const char* rigid;
};
// A row's position is its meaning: TOPSHP 5 reads index 4, TOPMAR13 floating or TOPMAR33 rigid.
// Rows must not be reordered or dropped, and a list shorter than 33 would still compile, leaving
// null names at the end. Shapes 17 and 33 carry the same pair that processTopmar01 uses for shapes
// outside the table.
constexpr std::array<TopmarkSymbols, 33> kTopmarks = {{
    {"TOPMAR02", "TOPMAR22"}, {"TOPMAR04", "TOPMAR24"}, {"TOPMAR10", "TOPMAR30"}, {"TOPMAR12", "TOPMAR32"},
    {"TOPMAR13", "TOPMAR33"}, {"TOPMAR14", "TOPMAR34"}, {"TOPMAR65", "TOPMAR85"}, {"TOPMAR17", "TOPMAR86"},
    {"TOPMAR16", "TOPMAR36"}, {"TOPMAR08", "TOPMAR28"}, {"TOPMAR07", "TOPMAR27"}, {"TOPMAR14", "TOPMAR14"},
    {"TOPMAR05", "TOPMAR25"}, {"TOPMAR06", "TOPMAR26"}, {"TMARDEF2", "TOPMAR88"}, {"TMARDEF2", "TOPMAR87"},
    {"TMARDEF2", "TMARDEF1"}, {"TOPMAR10", "TOPMAR30"}, {"TOPMAR13", "TOPMAR33"}, {"TOPMAR14", "TOPMAR34"},
    {"TOPMAR13", "TOPMAR33"}, {"TOPMAR14", "TOPMAR34"}, {"TOPMAR14", "TOPMAR22"}, {"TOPMAR02", "TOPMAR22"},
    {"TOPMAR04", "TOPMAR24"}, {"TOPMAR10", "TOPMAR30"}, {"TOPMAR17", "TOPMAR86"}, {"TOPMAR18", "TOPMAR89"},
    {"TOPMAR02", "TOPMAR22"}, {"TOPMAR17", "TOPMAR86"}, {"TOPMAR14", "TOPMAR14"}, {"TOPMAR10", "TOPMAR30"},
    {"TMARDEF2", "TMARDEF1"},
}};

}  // namespace

// ---- RESARE04 and RESCSP02 ----------------------------------------------------------------

void DuzS52SymbologyCS::processResare04(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile) {
  if (feature.isNull()) return;
  const DuzAttributePtr restrn = feature->encAttribute(DuzEncAttributeAcronym_RESTRN);
  const DuzAttributePtr catrea = feature->encAttribute(DuzEncAttributeAcronym_CATREA);

  QString symbol = QStringLiteral("RSRDEF51");
  QString pattern;
  // The groups are tried in a fixed order, entry, anchoring, fishing, other, and the first match
  // fixes both the boundary pattern and the symbol family. RESTRN 1 and 7 together make an entry
  // area, with the anchoring ban showing only as the 61 form.
  if (!restrn.isNull()) {
    if (HasAny(restrn, kEntry)) {
      pattern = QStringLiteral("ENTRES51");
      // Within a family, a further restriction outranks information, and CATREA is asked only when
      // RESTRN has neither. RESTRN 7, 3 and 9 give ENTRES61; RESTRN 7 alone with CATREA 4 gives
      // ENTRES71 through ByCatrea.
      if (HasAny(restrn, kEntryRestricted)) {
        symbol = QStringLiteral("ENTRES61");
      } else if (HasAny(restrn, kInformation)) {
        symbol = QStringLiteral("ENTRES71");
      } else {
        symbol = ByCatrea(catrea, "ENTRES51", "ENTRES61", "ENTRES71");
      }
    } else if (HasAny(restrn, kAnchoring)) {
      pattern = QStringLiteral("ACHRES51");
      // Entry values were ruled out by the branch above, so this list does not need 7, 8 or 14.
      if (HasAny(restrn, kAnchoringRestricted)) {
        symbol = QStringLiteral("ACHRES61");
      } else if (HasAny(restrn, kInformation)) {
        symbol = QStringLiteral("ACHRES71");
      } else {
        symbol = ByCatrea(catrea, "ACHRES51", "ACHRES61", "ACHRES71");
      }
    } else if (HasAny(restrn, kFishing)) {
      pattern = QStringLiteral("FSHRES51");
      // Only the remaining restriction group is left to test here, since a list with entry or
      // anchoring values never reaches this branch.
      if (HasAny(restrn, kOtherRestriction)) {
        symbol = QStringLiteral("FSHRES61");
      } else if (HasAny(restrn, kInformation)) {
        symbol = QStringLiteral("FSHRES71");
      } else {
        symbol = ByCatrea(catrea, "FSHRES51", "FSHRES61", "FSHRES71");
      }
    } else if (HasAny(restrn, kOtherRestriction)) {
      pattern = QStringLiteral("CTYARE51");
      // Information from either attribute is enough for the 71 form, while a CATREA caution
      // changes nothing: RESTRN 13 gives CTYARE71 with CATREA 4 and CTYARE51 with CATREA 1.
      symbol = HasAny(restrn, kInformation) || HasAny(catrea, kCatreaInformation) ? QStringLiteral("CTYARE71")
                                                                                   : QStringLiteral("CTYARE51");
    } else {
      pattern = QStringLiteral("CTYARE51");
      // Reached when RESTRN is present but restricts nothing known, so CATREA is not consulted:
      // RESTRN 9 gives INFARE51, and an empty list gives RSRDEF51.
      symbol = HasAny(restrn, kInformation) ? QStringLiteral("INFARE51") : QStringLiteral("RSRDEF51");
    }
  } else {
    pattern = QStringLiteral("CTYARE51");
    // With no RESTRN at all, CATREA decides alone: 1 gives CTYARE51, 1 with 4 gives CTYARE71, 4
    // gives INFARE51, and 2 or a missing attribute gives RSRDEF51.
    if (HasAny(catrea, kCatreaCaution)) {
      symbol = HasAny(catrea, kCatreaInformation) ? QStringLiteral("CTYARE71") : QStringLiteral("CTYARE51");
    } else if (HasAny(catrea, kCatreaInformation)) {
      symbol = QStringLiteral("INFARE51");
    } else {
      symbol = QStringLiteral("RSRDEF51");
    }
  }

  if (!pattern.isEmpty()) {
    // The boundary pattern, pre-rendered as a complex line would be; the
    // line instruction applies the symbol scale factor itself. A pattern
    // the chart lacks throws from the line instruction.
    DuzS52SymbologyLC line(renderAssets, pattern);
    line.PreRender(featureId, renderAssets, feature, geometry, vectorTile, 1.0);
    // The instruction is local to this block, so its image is kept in the member, from where
    // Render hands it to the geometry as the boundary image.
    m_lineImage = line.m_image;
  }
  if (!symbol.isEmpty()) m_image = renderSymbolSvg(symbol, renderAssets, DuzS52SymbologyCS::SymbolScale(renderAssets));
}

// Returns only a symbol name and leaves the object's images and pen alone; processDepare02 renders
// the name itself. An empty result means there is no RESTRN and so no symbol. Unlike
// processResare04, it ignores CATREA and chooses no boundary pattern.
QString DuzS52SymbologyCS::processRescsp02(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                           DuzFeaturePtr feature, DuzGeometryPtr /*geometry*/,
                                           DuzBaseVectorTilePtr /*vectorTile*/) {
  if (feature.isNull()) return {};
  const DuzAttributePtr restrn = feature->encAttribute(DuzEncAttributeAcronym_RESTRN);
  if (restrn.isNull()) return {};
  if (HasAny(restrn, kEntry)) {
    // The short list makes this differ from RESARE04: RESTRN 7 with 13 gives ENTRES51 here but
    // ENTRES61 there.
    if (HasAny(restrn, kEntryRestrictedShort)) return QStringLiteral("ENTRES61");
    if (HasAny(restrn, kInformation)) return QStringLiteral("ENTRES71");
    return QStringLiteral("ENTRES51");
  }
  if (HasAny(restrn, kAnchoring)) {
    if (HasAny(restrn, kAnchoringRestricted)) return QStringLiteral("ACHRES61");
    if (HasAny(restrn, kInformation)) return QStringLiteral("ACHRES71");
    return QStringLiteral("ACHRES51");
  }
  if (HasAny(restrn, kFishing)) {
    if (HasAny(restrn, kOtherRestriction)) return QStringLiteral("FSHRES61");
    if (HasAny(restrn, kInformation)) return QStringLiteral("FSHRES71");
    return QStringLiteral("FSHRES51");
  }
  if (HasAny(restrn, kOtherRestriction)) {
    return HasAny(restrn, kInformation) ? QStringLiteral("CTYARE71") : QStringLiteral("CTYARE51");
  }
  if (HasAny(restrn, kInformation)) return QStringLiteral("INFARE51");
  // A RESTRN that is present but holds no value of the five groups still gets the default symbol,
  // not the empty name, so the caller does draw something.
  return QStringLiteral("RSRDEF51");
}

// ---- SLCONS03 and QUALIN01 ----------------------------------------------------------------

void DuzS52SymbologyCS::processSlcons03(Int32 /*featureId*/, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr /*vectorTile*/) {
  if (feature.isNull() || geometry.isNull()) return;
  const DuzGeometryType type = geometry->Type();
  // Any other geometry, such as a point, leaves the pen as it was.
  if (type != DuzGeometryType_Line && type != DuzGeometryType_Area) return;

  // A construction in any condition keeps the ordinary width; otherwise
  // causeways, ramps and slipways get the wide line.
  sbyte width = 2;
  // Only the presence of CONDTN counts, not its value. CATSLC 15 gives width 4 without CONDTN and
  // width 2 with it; CATSLC 4 gives width 2 in both cases.
  if (feature->encAttribute(DuzEncAttributeAcronym_CONDTN).isNull()) {
    const DuzAttributePtr catslc = feature->encAttribute(DuzEncAttributeAcronym_CATSLC);
    if (!catslc.isNull()) {
      const int category = catslc->toInt();
      if (category == 6 || category == 15 || category == 16) width = 4;
    }
  }
  m_pen = LinePen(renderAssets, LineStyle_Solid, width, QStringLiteral("CSTLN"));
}

void DuzS52SymbologyCS::processQualin01(Int32 /*featureId*/, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr /*vectorTile*/) {
  // Land areas stored as polygons stop here; an LNDARE feature gets this pen only when its
  // geometry is a line.
  if (feature.isNull() || geometry.isNull() || !geometry->isLine()) return;
  const DuzEncObjl objl = feature->EncObjl();
  if (objl != DuzEncObjl_COALNE && objl != DuzEncObjl_LNDARE) return;
  m_pen = LinePen(renderAssets, LineStyle_Solid, 1, QStringLiteral("CSTLN"));
}

// ---- TOPMAR01 ---------------------------------------------------------------------------

void DuzS52SymbologyCS::processTopmar01(Int32 /*featureId*/, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr /*geometry*/, DuzBaseVectorTilePtr /*vectorTile*/) {
  // An image already held is kept, so the symbol is not rendered again for the same object.
  if (!m_image.isNull() || feature.isNull()) return;
  const DuzAttributePtr topshp = feature->encAttribute(DuzEncAttributeAcronym_TOPSHP);
  // Without TOPSHP no topmark is made at all; the default symbols are for a shape that is given
  // but has no row in the table.
  if (topshp.isNull()) return;
  const DuzAttributePtr kfloat = feature->encAttribute(DuzEncAttributeAcronym_kfloat);
  // A missing kfloat counts as rigid, as does any value other than 1.
  const bool floating = !kfloat.isNull() && kfloat->toInt() == 1;
  const int shape = topshp->toInt();
  const char* name = floating ? "TMARDEF2" : "TMARDEF1";
  // The range check must come before the index is formed: shape 0 would become -1 and turn into a
  // huge index in the cast. Shapes 0 and 34 keep the default name chosen above.
  if (shape >= 1 && shape <= static_cast<int>(kTopmarks.size())) {
    const TopmarkSymbols& symbols = kTopmarks[static_cast<size_t>(shape - 1)];
    name = floating ? symbols.floating : symbols.rigid;
  }
  m_image = renderSymbolSvg(QString::fromLatin1(name), renderAssets, DuzS52SymbologyCS::SymbolScale(renderAssets));
}

// ---- The classes ----------------------------------------------------------------------------

DuzS52SymbologyResarea03::~DuzS52SymbologyResarea03() = default;

// The procedure runs before addImage because it produces the centre symbol that addImage places.
// For anything but an area the method returns early, leaving m_processed unset.
void DuzS52SymbologyResarea03::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                         DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                                         double /*encScaleFactor*/) {
  if (geometry.isNull() || !geometry->isArea()) return;
  processResare04(featureId, renderAssets, feature, geometry, vectorTile);
  m_processed = true;
  // The centre symbol is a render item at the area's centre, upright on the
  // screen; the area's own drawing strokes only its boundary.
  addImage(featureId, feature, geometry, vectorTile, DuzPointFlags_ORIENTATION_SCREEN_UP);
}

void DuzS52SymbologyResarea03::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                                      DuzFeaturePtr feature, DuzGeometryPtr geometry,
                                      DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const {
  if (geometry.isNull()) return;
  // With neither image decided, the feature is drawn in the ordinary way, with the caller's own
  // assets and the unmodified scale factor.
  if (m_image.isNull() && m_lineImage.isNull()) {
    geometry->Render(painter, scaleFactor, renderAssets, feature, tileRenderAssets, context, 0);
    return;
  }
  QPenPtr pen;
  // A negative line definition index means the feature has no pen of its own; the pen then stays
  // null and is passed on like that.
  if (!feature.isNull() && !renderAssets.isNull() && feature->lineDefinitionIndex() >= 0) {
    pen = renderAssets->GetPen(feature->lineDefinitionIndex(), static_cast<qreal>(scaleFactor));
  }
  // The brush is deliberately null, so these assets bring no fill. The two image arguments are
  // easily swapped: the boundary image comes first, the centre symbol last.
  const auto encAssets = DuzEncRenderAssetsPtr::create(renderAssets, pen, QBrushPtr(), m_lineImage, m_image);
  // The scale differs from the one in the fallback above: a symbol scale of 1.5 and a scale factor
  // of 2 give 1.5 * 256 * 2 = 768.
  geometry->Render(painter, DuzS52SymbologyCS::SymbolScale(renderAssets) * 256.0 * scaleFactor, encAssets, feature,
                   tileRenderAssets, context);
}

DuzS52SymbologySlcons03::~DuzS52SymbologySlcons03() = default;

// The procedure chooses only a pen, so no image is added to the tile here. m_processed is set even
// when the geometry was unsuitable and no pen was chosen.
void DuzS52SymbologySlcons03::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                                        double /*encScaleFactor*/) {
  processSlcons03(featureId, renderAssets, feature, geometry, vectorTile);
  m_processed = true;
}

void DuzS52SymbologySlcons03::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                                     DuzFeaturePtr feature, DuzGeometryPtr geometry,
                                     DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const {
  renderWithOwnStyle(painter, scaleFactor, renderAssets, feature, geometry, tileRenderAssets, context, m_image);
}

DuzS52SymbologyQualin01::~DuzS52SymbologyQualin01() = default;

void DuzS52SymbologyQualin01::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                                        double /*encScaleFactor*/) {
  processQualin01(featureId, renderAssets, feature, geometry, vectorTile);
  m_processed = true;
}

void DuzS52SymbologyQualin01::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                                     DuzFeaturePtr feature, DuzGeometryPtr geometry,
                                     DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const {
  // A coastline or land edge has only a pen, so a null image is passed instead of m_image.
  renderWithOwnStyle(painter, scaleFactor, renderAssets, feature, geometry, tileRenderAssets, context, DuzQImagePtr());
}

DuzS52SymbologyTopmar01::~DuzS52SymbologyTopmar01() = default;

void DuzS52SymbologyTopmar01::PreRender(Int32 featureId, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                                        DuzGeometryPtr geometry, DuzBaseVectorTilePtr vectorTile,
                                        double /*encScaleFactor*/) {
  processTopmar01(featureId, renderAssets, feature, geometry, vectorTile);
  m_processed = true;
  // Must follow processTopmar01, which makes the image. The screen-up flag keeps the topmark
  // upright when the chart is turned.
  addImage(featureId, feature, geometry, vectorTile, DuzPointFlags_ORIENTATION_SCREEN_UP);
}

// Paints nothing, because PreRender has already handed the topmark over as an item through
// addImage.
void DuzS52SymbologyTopmar01::Render(QPainter& /*painter*/, double /*scaleFactor*/,
                                     DuzRenderAssetsPtr /*renderAssets*/, DuzFeaturePtr /*feature*/,
                                     DuzGeometryPtr /*geometry*/, DuzTileRenderAssetsPtr /*tileRenderAssets*/,
                                     DuzContextPtr /*context*/) const {}

}  // namespace DuzLib
