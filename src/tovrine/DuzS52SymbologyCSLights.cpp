// The light procedure LIGHTS05 with its flare symbols, sector images and
// light description, and the class Lights05.
//
// NOT BUILT YET: every body below is an empty placeholder that decides
// nothing and draws nothing, so that the framework and the feature link.
// The procedure replaces them whole.
#include "tovrine/DuzS52SymbologyCS.h"

namespace DuzLib {

void DuzS52SymbologyCS::processLights05(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                        DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                                        DuzBaseVectorTilePtr /*vectorTile*/, DuzPointFlags& /*orientationFlag*/) {}

QString DuzS52SymbologyCS::getLightSymbol(DuzAttributePtr /*colour*/) { return {}; }

bool DuzS52SymbologyCS::hasNoSectorLights(DuzFeaturePtr /*feature*/) { return false; }

DuzS52SymbologyLights05::~DuzS52SymbologyLights05() = default;

void DuzS52SymbologyLights05::Render(QPainter& /*painter*/, double /*scaleFactor*/,
                                     DuzRenderAssetsPtr /*renderAssets*/, DuzFeaturePtr /*feature*/,
                                     DuzGeometryPtr /*geometry*/, DuzTileRenderAssetsPtr /*tileRenderAssets*/,
                                     DuzContextPtr /*context*/) const {}

void DuzS52SymbologyLights05::PreRender(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                        DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                                        DuzBaseVectorTilePtr /*vectorTile*/, double /*encScaleFactor*/) {}

DuzQImagePtr DuzS52SymbologyLights05::drawLightSector(int /*sectr1*/, int /*sectr2*/, int /*radius*/,
                                                      int /*leglineLength*/, QColor /*arcColor*/,
                                                      bool /*fullSector*/) {
  return {};
}

QString DuzS52SymbologyLights05::getLightSectorText(DuzFeaturePtr /*feature*/) { return {}; }

}  // namespace DuzLib
