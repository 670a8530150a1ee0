// The depth and hazard procedures: DEPARE02, DEPVAL02, UDWHAZ04, OBSTRN06,
// WRECKS04, SNDFRM03, and the classes Depare02, Obstrn06 and Wrecks04.
//
// NOT BUILT YET: every body below is an empty placeholder that decides
// nothing and draws nothing, so that the framework and the feature link.
// The procedures replace them whole.
#include "tovrine/DuzS52SymbologyCS.h"

namespace DuzLib {

void DuzS52SymbologyCS::processDepval02(Int32 /*featureId*/, DuzFeaturePtr /*feature*/, DuzDepth& seabedDepth,
                                        DuzDepth& leastDepth) {
  seabedDepth = DuzDepth();
  leastDepth = DuzDepth();
}

QString DuzS52SymbologyCS::processUdwhaz04(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                           DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                                           DuzBaseVectorTilePtr /*vectorTile*/, DuzDepth /*depthValue*/) {
  return {};
}

void DuzS52SymbologyCS::processDepare02(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                        DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                                        DuzBaseVectorTilePtr /*vectorTile*/, float /*encScaleFactor*/) {}

void DuzS52SymbologyCS::processObstrn06(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                        DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                                        DuzBaseVectorTilePtr /*vectorTile*/, bool /*obstrn06*/) {}

void DuzS52SymbologyCS::processWrecks04(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                        DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                                        DuzBaseVectorTilePtr /*vectorTile*/) {}

void DuzS52SymbologyCS::processSndfrm03(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                        DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                                        DuzBaseVectorTilePtr /*vectorTile*/) {}

DuzS52SymbologyDepare02::~DuzS52SymbologyDepare02() = default;

void DuzS52SymbologyDepare02::Render(QPainter& /*painter*/, double /*scaleFactor*/,
                                     DuzRenderAssetsPtr /*renderAssets*/, DuzFeaturePtr /*feature*/,
                                     DuzGeometryPtr /*geometry*/, DuzTileRenderAssetsPtr /*tileRenderAssets*/,
                                     DuzContextPtr /*context*/) const {}

void DuzS52SymbologyDepare02::PreRender(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                        DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                                        DuzBaseVectorTilePtr /*vectorTile*/, double /*encScaleFactor*/) {}

DuzS52SymbologyObstrn06::~DuzS52SymbologyObstrn06() = default;

void DuzS52SymbologyObstrn06::Render(QPainter& /*painter*/, double /*scaleFactor*/,
                                     DuzRenderAssetsPtr /*renderAssets*/, DuzFeaturePtr /*feature*/,
                                     DuzGeometryPtr /*geometry*/, DuzTileRenderAssetsPtr /*tileRenderAssets*/,
                                     DuzContextPtr /*context*/) const {}

void DuzS52SymbologyObstrn06::PreRender(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                        DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                                        DuzBaseVectorTilePtr /*vectorTile*/, double /*encScaleFactor*/) {}

DuzS52SymbologyWrecks04::~DuzS52SymbologyWrecks04() = default;

void DuzS52SymbologyWrecks04::Render(QPainter& /*painter*/, double /*scaleFactor*/,
                                     DuzRenderAssetsPtr /*renderAssets*/, DuzFeaturePtr /*feature*/,
                                     DuzGeometryPtr /*geometry*/, DuzTileRenderAssetsPtr /*tileRenderAssets*/,
                                     DuzContextPtr /*context*/) const {}

void DuzS52SymbologyWrecks04::PreRender(Int32 /*featureId*/, DuzRenderAssetsPtr /*renderAssets*/,
                                        DuzFeaturePtr /*feature*/, DuzGeometryPtr /*geometry*/,
                                        DuzBaseVectorTilePtr /*vectorTile*/, double /*encScaleFactor*/) {}

}  // namespace DuzLib
