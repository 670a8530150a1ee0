// How a feature is prepared and drawn for one tile. Most ENC features are
// prepared and drawn by their S-52 instructions, taken from the instruction
// store. The conditional symbology procedures are not in this engine yet:
// where the feature would hand itself to one, nothing is prepared or drawn
// and the step answers as it will once they exist.
#include "tovrine/DuzFeature.h"

#include "tovrine/DuzBaseVectorTile.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzS52SymbologyStore.h"

#include <QDebug>

namespace DuzLib {

namespace {

// Whether the feature's high-definition data stays off the view: the engine
// switch and the view's depth-source choice must both be on.
bool HdHidden(const DuzFeature& feature, const DuzSettings& settings, const DuzViewOptions& viewOptions) {
  return feature.hasHDDepthSource() && !(settings.m_renderFishing && viewOptions.hdDepthSourcesVisible());
}

// Whether the view shows none of the feature's categories, mapped to the
// chart's own category bits. Without the chart (no tile, or its chart gone)
// the names cannot be mapped: nothing is hidden by category then, as the
// tile's drawing does.
bool CategoriesHidden(const DuzFeature& feature, const DuzViewOptions& viewOptions,
                      const DuzBaseVectorTilePtr& vectorTile) {
  if (feature.categories() == 0) return false;
  const DuzFilePtr file = vectorTile ? vectorTile->file().toStrongRef() : DuzFilePtr();
  if (!file) return false;
  const UInt32 mask = file->GetFeatureCategories()->maskByCategories(
      static_cast<DuzTarrowFeatureCategories>(viewOptions.m_displayCategories));
  return (mask & feature.categories()) == 0;
}

// Whether a conditional symbology procedure of its own prepares and draws
// the feature, by the geometry's exact type and the object class.
bool TakesProcedure(const DuzFeature& feature, const DuzGeometryPtr& geometry) {
  if (geometry.isNull()) return false;
  const DuzEncObjl objl = feature.EncObjl();
  const std::vector<DuzS52SymbologyStruct>& records = feature.getEncSymbology();
  switch (geometry->Type()) {
    case DuzGeometryType_Line:
      return objl == DuzEncObjl_LNDARE || objl == DuzEncObjl_COALNE || objl == DuzEncObjl_SLCONS;
    case DuzGeometryType_Area:
      return (objl == DuzEncObjl_RESARE && records.size() < 2) || objl == DuzEncObjl_DEPARE ||
             objl == DuzEncObjl_DRGARE || objl == DuzEncObjl_OBSTRN || objl == DuzEncObjl_UWTROC ||
             objl == DuzEncObjl_WRECKS || objl == DuzEncObjl_SLCONS;
    case DuzGeometryType_Point:
      return objl == DuzEncObjl_TOPMAR || objl == DuzEncObjl_LIGHTS || objl == DuzEncObjl_WRECKS ||
             ((objl == DuzEncObjl_OBSTRN || objl == DuzEncObjl_UWTROC) && !records.empty() &&
              records.front().Command == DuzS52SymbologyCommand_CS);
    default:
      return false;
  }
}

// The record's instruction from the store. An instruction the chart's text
// cannot build (a bad text, a symbol the chart lacks) is passed over with a
// log line, so that it costs only its own drawing; the store keeps nothing
// for it.
DuzS52SymbologyPtr StoredInstruction(const DuzS52SymbologyStruct& record, const DuzRenderAssetsPtr& renderAssets) {
  try {
    return DuzS52SymbologyStore::instance()->Get(record, renderAssets);
  } catch (const DuzException& e) {
    qWarning() << "S-52 instruction" << record.InstructionIndex << "not drawn:" << e.what();
    return {};
  }
}

}  // namespace

bool DuzFeature::PreRender(Int32 id, DuzRenderAssetsPtr renderAssets, DuzGeometryPtr geometry,
                           DuzBaseVectorTilePtr vectorTile, QTransform /*transform*/, double encScaleFactor) {
  // Without settings and view options there is nothing to decide from:
  // nothing is prepared.
  if (!renderAssets || !renderAssets->m_settings || !renderAssets->m_viewOptions) return true;
  const DuzViewOptions& viewOptions = *renderAssets->m_viewOptions;

  // 1, 2. Data the view does not show.
  if (HdHidden(*this, *renderAssets->m_settings, viewOptions)) return true;
  if (CategoriesHidden(*this, viewOptions, vectorTile) && !viewOptions.m_forceHazards) return true;

  // 3. ENC depth areas take the depth-area procedure.
  if (featureType() == DuzFeatureTypes_ENC_DEPARE) return true;

  // 4. High-definition boundaries have no S-52 presentation.
  if (hasHDDepthSource() &&
      (featureType() == DuzFeatureTypes_InternalBoundary || featureType() == DuzFeatureTypes_ExternalBoundary)) {
    return true;
  }

  // 5. Nothing else to prepare without S-52 records.
  if (m_s52Symbologies.empty()) return false;

  // 6. A conditional symbology procedure by geometry and object class.
  if (TakesProcedure(*this, geometry)) return true;

  // 7. The feature's own instructions in order; a record that makes no
  // instruction, or one that cannot be built, is passed over.
  const DuzFeaturePtr self = m_self.toStrongRef();
  for (const DuzS52SymbologyStruct& record : m_s52Symbologies) {
    const DuzS52SymbologyPtr symbology = StoredInstruction(record, renderAssets);
    if (symbology) symbology->PreRender(id, renderAssets, self, geometry, vectorTile, encScaleFactor);
  }
  return true;
}

bool DuzFeature::Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets,
                        DuzGeometryPtr geometry, DuzTileRenderAssetsPtr tileRenderAssets,
                        DuzContextPtr context) const {
  // The geometry draws itself; an object without a geometry draws nothing
  // but still takes its path.
  const auto drawGeometry = [&](int pass) {
    if (geometry) {
      geometry->Render(painter, scaleFactor, renderAssets, m_self.toStrongRef(), tileRenderAssets, context, pass);
    }
    return true;
  };

  // 1. Contours, boundaries, shoalcraft land and ENC depth areas by type.
  switch (featureType()) {
    case DuzFeatureTypes_DepthContour:
    case DuzFeatureTypes_ENC_DEPCNT:
    case DuzFeatureTypes_ShoalcraftContour:
    case DuzFeatureTypes_ExternalBoundary:
    case DuzFeatureTypes_InternalBoundary:
      return drawGeometry(1);
    case DuzFeatureTypes_ShoalcraftLand:
      return drawGeometry(0);
    case DuzFeatureTypes_ENC_DEPARE:
      // Until a depth-area procedure is prepared the area is drawn plainly.
      return drawGeometry(0);
    default:
      break;
  }

  // 2. Everything else is S-52 presentation.
  if (m_s52Symbologies.empty()) return false;
  if (!renderAssets || !renderAssets->m_settings || !renderAssets->m_settings->m_renderEnc) return false;

  // 3. ENC classes whose drawing depends on a prepared procedure; none is
  // ever prepared yet, so each takes its unprepared form.
  switch (EncObjl()) {
    case DuzEncObjl_DEPARE:
    case DuzEncObjl_DRGARE:
    case DuzEncObjl_DEPCNT:
      return drawGeometry(0);
    case DuzEncObjl_LIGHTS:
    case DuzEncObjl_OBSTRN:
    case DuzEncObjl_TOPMAR:
    case DuzEncObjl_WRECKS:
      return true;
    case DuzEncObjl_SLCONS:
      if (geometry && geometry->isPoint()) return true;
      return drawGeometry(0);
    default:
      break;
  }

  // 4. The feature's own S-52 instructions, in order.
  const DuzFeaturePtr self = m_self.toStrongRef();
  for (const DuzS52SymbologyStruct& record : m_s52Symbologies) {
    const DuzS52SymbologyPtr symbology = StoredInstruction(record, renderAssets);
    if (symbology) symbology->Render(painter, scaleFactor, renderAssets, self, geometry, tileRenderAssets, context);
  }
  return true;
}

}  // namespace DuzLib
