// How a feature is prepared and drawn for one tile. Most ENC features are
// prepared and drawn by their S-52 instructions, taken from the instruction
// store; depth areas, and some object classes by geometry, by a conditional
// symbology procedure object of their own.
#include "tovrine/DuzFeature.h"

#include "tovrine/DuzBaseVectorTile.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzS52SymbologyCS.h"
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

template <typename Procedure>
DuzS52SymbologyPtr Make() {
  return QSharedPointer<Procedure>::create();
}

// A new procedure object of the feature's own, by the geometry's exact type
// and the object class; null when none takes the feature.
DuzS52SymbologyPtr ProcedureFor(const DuzFeature& feature, const DuzGeometryPtr& geometry) {
  if (geometry.isNull()) return {};
  const DuzEncObjl objl = feature.EncObjl();
  const std::vector<DuzS52SymbologyStruct>& records = feature.getEncSymbology();
  switch (geometry->Type()) {
    case DuzGeometryType_Line:
      if (objl == DuzEncObjl_LNDARE || objl == DuzEncObjl_COALNE) return Make<DuzS52SymbologyQualin01>();
      if (objl == DuzEncObjl_SLCONS) return Make<DuzS52SymbologySlcons03>();
      return {};
    case DuzGeometryType_Area:
      switch (objl) {
        case DuzEncObjl_RESARE:
          if (records.size() < 2) return Make<DuzS52SymbologyResarea03>();
          return {};
        case DuzEncObjl_DEPARE:
        case DuzEncObjl_DRGARE:
          return Make<DuzS52SymbologyDepare02>();
        case DuzEncObjl_OBSTRN:
        case DuzEncObjl_UWTROC:
          return Make<DuzS52SymbologyObstrn06>();
        case DuzEncObjl_WRECKS:
          return Make<DuzS52SymbologyWrecks04>();
        case DuzEncObjl_SLCONS:
          return Make<DuzS52SymbologySlcons03>();
        default:
          return {};
      }
    case DuzGeometryType_Point:
      switch (objl) {
        case DuzEncObjl_TOPMAR:
          return Make<DuzS52SymbologyTopmar01>();
        case DuzEncObjl_LIGHTS:
          return Make<DuzS52SymbologyLights05>();
        case DuzEncObjl_OBSTRN:
        case DuzEncObjl_UWTROC:
          if (!records.empty() && records.front().Command == DuzS52SymbologyCommand_CS) {
            return Make<DuzS52SymbologyObstrn06>();
          }
          return {};
        case DuzEncObjl_WRECKS:
          return Make<DuzS52SymbologyWrecks04>();
        default:
          return {};
      }
    default:
      return {};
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

// Runs a procedure object of the feature's own. A procedure that fails on
// the chart's data (a pattern the chart lacks, a geometry it does not
// handle) is logged and costs only this feature's drawing: the object keeps
// what it decided before the failure.
void RunProcedure(DuzS52Symbology& procedure, Int32 id, const DuzRenderAssetsPtr& renderAssets,
                  const DuzFeaturePtr& self, const DuzGeometryPtr& geometry, const DuzBaseVectorTilePtr& vectorTile,
                  double encScaleFactor) {
  try {
    procedure.PreRender(id, renderAssets, self, geometry, vectorTile, encScaleFactor);
  } catch (const DuzException& e) {
    qWarning() << "S-52 procedure of feature" << id << "not prepared:" << e.what();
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

  const DuzFeaturePtr self = m_self.toStrongRef();

  // 3. ENC depth areas take the depth-area procedure.
  if (featureType() == DuzFeatureTypes_ENC_DEPARE) {
    m_s52Symbology = Make<DuzS52SymbologyDepare02>();
    RunProcedure(*m_s52Symbology, id, renderAssets, self, geometry, vectorTile, encScaleFactor);
    return true;
  }

  // 4. High-definition boundaries have no S-52 presentation.
  if (hasHDDepthSource() &&
      (featureType() == DuzFeatureTypes_InternalBoundary || featureType() == DuzFeatureTypes_ExternalBoundary)) {
    return true;
  }

  // 5. Nothing else to prepare without S-52 records.
  if (m_s52Symbologies.empty()) return false;

  // 6. A conditional symbology procedure by geometry and object class.
  if (DuzS52SymbologyPtr procedure = ProcedureFor(*this, geometry)) {
    m_s52Symbology = procedure;
    RunProcedure(*m_s52Symbology, id, renderAssets, self, geometry, vectorTile, encScaleFactor);
    return true;
  }

  // 7. The feature's own instructions in order; a record that makes no
  // instruction, or one that cannot be built, is passed over.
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
  const auto drawProcedure = [&]() {
    m_s52Symbology->Render(painter, scaleFactor, renderAssets, m_self.toStrongRef(), geometry, tileRenderAssets,
                           context);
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
      if (m_s52Symbology) return drawProcedure();
      return drawGeometry(0);
    default:
      break;
  }

  // 2. Everything else is S-52 presentation.
  if (m_s52Symbologies.empty()) return false;
  if (!renderAssets || !renderAssets->m_settings || !renderAssets->m_settings->m_renderEnc) return false;

  // 3. ENC classes whose drawing depends on a prepared procedure object.
  switch (EncObjl()) {
    case DuzEncObjl_LNDARE:
    case DuzEncObjl_BRIDGE:
    case DuzEncObjl_COALNE:
    case DuzEncObjl_RESARE:
      if (m_s52Symbology) return drawProcedure();
      break;
    case DuzEncObjl_DEPARE:
    case DuzEncObjl_DRGARE:
      if (m_s52Symbology) return drawProcedure();
      return drawGeometry(0);
    case DuzEncObjl_DEPCNT:
      return drawGeometry(0);
    case DuzEncObjl_LIGHTS:
    case DuzEncObjl_OBSTRN:
    case DuzEncObjl_TOPMAR:
    case DuzEncObjl_WRECKS:
      // Without a procedure object nothing is drawn.
      if (m_s52Symbology) return drawProcedure();
      return true;
    case DuzEncObjl_SLCONS:
      if (m_s52Symbology) return drawProcedure();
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
