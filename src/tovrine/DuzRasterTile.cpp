/*
 * Holds one picture tile of a chart layer and draws it whole or cut down to a sub-tile.
 * Construction checks the block and keeps its compressed bytes, PreRender decodes them, and the
 * Render methods draw the decoded image, so PreRender has to come before drawing. The chart is
 * held weakly and asked for again at each draw, which lets it close while tiles still exist. The
 * z-order variants are filters in front of the two Render methods.
 */
#include "tovrine/DuzRasterTile.h"

#include "runtime/l_clock.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzPainterStateScope.h"
#include "tovrine/DuzTileFactory.h"

#include <QPainter>
#include <QRectF>

#include <utility>

namespace DuzLib {

namespace {

// Tiles are drawn in tile units, 0 to 256 a side.
constexpr qreal kTileUnits = 256.0;

}  // namespace

// The self pointer can be set only once a shared pointer owns the tile, hence a factory. It is
// weak, so the tile does not keep itself alive.
DuzRasterTilePtr DuzRasterTile::Create(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr duzFile,
                                       DuzRenderAssetsPtr renderAssets, Int64 loadTimeNSec, bool isLeaf) {
  DuzRasterTilePtr tile(new DuzRasterTile(tileId, layer, std::move(block), std::move(duzFile),
                                          std::move(renderAssets), loadTimeNSec, isLeaf));
  tile->SetSelf(tile);
  return tile;
}

// The block is tested for null before its header is read, because load, which rejects a null
// block, runs last. With the chart gone the z-order stays 0.
DuzRasterTile::DuzRasterTile(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr file,
                             DuzRenderAssetsPtr renderAssets, Int64 loadTimeNSec, bool /*isLeaf*/)
    : m_tileId(tileId), m_decodeSeconds(loadTimeNSec), m_renderAssets(std::move(renderAssets)) {
  if (const DuzFilePtr chart = file.toStrongRef()) m_zorder = chart->GetLayerZOrder(layer);
  if (block) m_opaque = (block->Header().CompactBlockHeader.Flags & DuzBlockFlags_Opaque) != 0;
  load(tileId, layer, std::move(block), std::move(file));
}

DuzRasterTile::DuzRasterTile(DuzTileId tileId, int layer, DuzBlockPtr block, DuzFileWeakPtr file, bool /*isLeaf*/)
    : m_tileId(tileId) {
  if (const DuzFilePtr chart = file.toStrongRef()) m_zorder = chart->GetLayerZOrder(layer);
  if (block) m_opaque = (block->Header().CompactBlockHeader.Flags & DuzBlockFlags_Opaque) != 0;
  load(tileId, layer, std::move(block), std::move(file));
}

DuzRasterTile::DuzRasterTile() = default;

DuzRasterTile::~DuzRasterTile() = default;

void DuzRasterTile::load(DuzTileId /*tileId*/, int /*layer*/, DuzBlockPtr block, DuzFileWeakPtr file) {
  // Checked before any member is changed, so a rejected block leaves the tile as it was.
  if (block.isNull() || !DuzTileFactory::isRasterBlock(block->Header().CompactBlockHeader.BlockId)) {
    throw DuzException("Invalid raster block");
  }
  const U64 start = L_CLOCK_qwGetTimeInMillis();
  m_imageType = block->Header().CompactBlockHeader.BlockId == DuzBlockId_RasterTileJpeg ? ImageType_Jpeg
                                                                                         : ImageType_Png;
  m_imageData = block->Data();
  m_file = file;
  // Without its chart the tile has no size to draw at: it stays unloaded.
  const DuzFilePtr chart = file.toStrongRef();
  // The bytes and the weak chart pointer are already stored here, but m_loaded stays false, so
  // PreRender never decodes them, and the decode time keeps its earlier value.
  if (chart.isNull()) return;
  m_tileSize = chart->TileSize();
  m_loaded = true;
  m_decodeSeconds = static_cast<Int64>(L_CLOCK_qwGetTimeInMillis() - start);
}

QString DuzRasterTile::imageTypeToString() const {
  return m_imageType == ImageType_Jpeg ? QStringLiteral("JPG") : QStringLiteral("PNG");
}

void DuzRasterTile::PreRender(const DuzTileId& /*targetTileId*/, double /*encScaleFactor*/) {
  // The null test makes repeated calls cheap: once an image is decoded, later calls do nothing.
  if (m_loaded && m_image.isNull()) m_image = QImage::fromData(m_imageData);
}

void DuzRasterTile::Render(QPainter& painter, int /*targetTileLevel*/, double /*scaleFactor*/, bool /*debug*/,
                           bool /*hideTileId*/, bool /*directRender*/, QTransform /*transform*/) const {
  PainterStateScope state(painter);
  // A tile whose chart is gone draws nothing, in either form.
  if (m_image.isNull() || m_file.toStrongRef().isNull()) return;
  // The whole image over the tile's square in tile units (0 to 256 a side),
  // as a vector tile draws its objects: the painter's transform places it,
  // whatever its scale, once.
  painter.drawImage(QRectF(0, 0, kTileUnits, kTileUnits), m_image);
}

void DuzRasterTile::Render(QPainter& painter, double /*scaleFactor*/, const DuzTileId& targetTileId, bool /*debug*/,
                           bool /*hideTileId*/, bool directRender, QTransform /*transform*/) const {
  PainterStateScope state(painter);
  // The scope above is already open, so the painter gets its state back when this throws and on
  // each early return.
  if (!m_tileId.isChild(targetTileId)) throw DuzException("Target tile is not a child of this tile!");
  if (!m_loaded) return;
  const DuzFilePtr chart = m_file.toStrongRef();
  if (chart.isNull()) return;
  const DuzSettingsPtr settings = chart->m_pfileSource ? chart->m_pfileSource->GetDuzSettings() : DuzSettingsPtr();
  // The settings are reached through the chart's source, and either may be absent; the painter
  // then keeps its own opacity and composition mode.
  if (settings && settings->m_rasterTransparency) {
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(0.5);
  }
  // Saved before the other branch replaces the painter's transform, as its translation is still
  // needed there.
  const QTransform kept = painter.transform();
  if (directRender) {
    const int d = targetTileId.GetLevel() - m_tileId.GetLevel();
    // Each level down halves the side of the part to draw: a 512 tile two levels up gives 512 >> 2
    // = 128. From 32 levels on the result is set to 0 without shifting, and a side of 0 draws
    // nothing.
    const Int64 size = d >= 32 ? 0 : (Int64{m_tileSize} >> d);
    if (size == 0) return;
    // The target's place inside this tile, in the target's own sides.
    const Int64 column = Int64{targetTileId.GetX(true)} - (Int64{m_tileId.GetX(true)} << d);
    // Shifting this tile's row by d gives the first target row inside it. With d = 2, tile row 3
    // starts at 12, so target row 14 is row 2 within the tile, and a side of 128 puts the source
    // at y = 256.
    const Int64 row = Int64{targetTileId.GetY()} - (Int64{m_tileId.GetY()} << d);
    const QRectF source(static_cast<qreal>(size * column), static_cast<qreal>(size * row), static_cast<qreal>(size),
                        static_cast<qreal>(size));
    // The target is one unit square, so the painter's current transform alone decides its size and
    // place.
    painter.drawImage(QRectF(0, 0, 1, 1), m_image, source);
  } else {
    // This replaces the current transform rather than adding to it. The saved translation returns
    // as the image position, cut to whole numbers: 10.7 becomes 10.
    painter.setTransform(m_tileId.GetTransform(targetTileId, m_tileSize));
    painter.drawImage(QPoint(static_cast<int>(kept.dx()), static_cast<int>(kept.dy())), m_image);
  }
}

void DuzRasterTile::RenderZOrder(QPainter& painter, int targetTileLevel, double scaleFactor, double zOrder,
                                 bool /*directRender*/, QTransform /*transform*/) const {
  // An exact comparison works when the caller passes back the value from GetZOrder or
  // GetNextObjectZOrder, since both return this same member.
  if (zOrder != static_cast<double>(m_zorder)) return;
  Render(painter, targetTileLevel, scaleFactor, false, false, false, QTransform());
}

void DuzRasterTile::RenderZOrder(QPainter& painter, double scaleFactor, double zOrder, const DuzTileId& targetTileId,
                                 bool directRender, QTransform transform) const {
  if (zOrder != static_cast<double>(m_zorder)) return;
  Render(painter, scaleFactor, targetTileId, false, true, directRender, std::move(transform));
}

}  // namespace DuzLib
