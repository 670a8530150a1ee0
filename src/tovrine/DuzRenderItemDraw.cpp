// Drawing a render item over the chart: its ready-made image, its icon or
// vector symbol, its station glyph and its text or depth digits at each of
// its anchors, turned with the map where it should be and decluttered
// through an overlap checker; the icon of an item for the cursor
// information; and the small helpers (outlined text, depth digits copied
// from the sounding digit texture, images, atlas cells, SVG documents).
#include "tovrine/DuzRenderItem.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzPainterStateScope.h"
#include "tovrine/DuzSoundingTexture.h"
#include "tovrine/DuzStationGlyphs.h"
#include "tovrine/DuzTextUtils.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace DuzLib {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Images the engine makes start as this 32-bit value: alpha 0, blue 19.
constexpr uint kBlankPixel = 19;
// Contour labels outside these bounds (in tile fractions) lie too near a
// tile edge: the neighbouring tile shows the same contour.
constexpr double kContourLabelLow = 0.035;
constexpr double kContourLabelHigh = 0.965;

bool TextTheme(const DuzPresentationPtr& presentation) {
  return !presentation.isNull() && (presentation->m_themeType & DuzThemeType_Text) != 0;
}

// Items with text or digits follow the text scale (text themes are sized
// already), all others the symbol scale.
float ItemScale(const DuzRenderItem& item, const DuzPresentationPtr& presentation, const DuzViewOptions& options) {
  if (item.m_hasText || item.m_hasEncText || item.m_linkTextAndIcon || item.m_hasDepth) {
    return TextTheme(presentation) ? 1.0f : options.m_textScaleFactor;
  }
  return options.m_symbolScaleFactor;
}

const DuzViewOptions& OptionsOf(const DuzRenderAssets& renderAssets) {
  static const DuzViewOptions defaults;
  return renderAssets.m_viewOptions.isNull() ? defaults : *renderAssets.m_viewOptions;
}

bool HasTextDefinition(const DuzPresentationPtr& presentation, Int32 index) {
  return index >= 0 && !presentation.isNull() && !presentation->m_textDefinitionTable.isNull() &&
         index < presentation->m_textDefinitionTable->m_definitionsCount;
}

DuzSoundingTexturePtr SoundingTexture(const DuzPresentationPtr& presentation, const QUuid& uuid) {
  if (presentation.isNull()) return {};
  return presentation->m_soundingTextureMap[uuid];
}

bool FractionShown(const DuzDepth& depth, DuzDepthUnits units) {
  return depth.Meters() < 30 && units != DuzDepthUnits_Feet;
}

// The whole part of a depth's digits: truncated when its tenths follow,
// otherwise rounded in feet, where a depth stored in metres would otherwise
// read a foot short (6 ft kept as 1.8 m is 5.9 ft).
QString WholeDigits(const DuzDepth& depth, DuzDepthUnits units, bool fractionFollows) {
  if (!fractionFollows && units == DuzDepthUnits_Feet) return depth.ToStringRounded(units);
  return depth.ToStringWhole(units);
}

std::atomic<DuzDrawnItemLog*> s_drawnItemLog{nullptr};

// A symbol whose angle is a bearing from the chart's north turns with the
// chart: north-up symbols (light sectors) and conditional ones (a light's
// flare at 135 degrees, a directional light along its ORIENT).
bool TurnsWithTheChart(DuzPointFlags flags) {
  const int orientation = flags & DuzPointFlags_ORIENTATION_MASK;
  return orientation == DuzPointFlags_ORIENTATION_NORTH_UP || orientation == DuzPointFlags_ORIENTATION_CONDITIONAL;
}

// Angled text is never drawn upside down.
double FoldUpright(double r) {
  if (r > std::numbers::pi / 2) return r - std::numbers::pi;
  if (r < -std::numbers::pi / 2) return r + std::numbers::pi;
  return r;
}

// The item scales the shared font in place for its drawing; the size goes
// back however the drawing ends.
class FontSizeScope {
 public:
  FontSizeScope(QFontPtr font, double scale) : m_font(std::move(font)) {
    if (m_font.isNull()) return;
    m_size = m_font->pointSizeF();
    m_font->setPointSizeF(m_size * scale);
  }
  ~FontSizeScope() {
    if (!m_font.isNull()) m_font->setPointSizeF(m_size);
  }
  FontSizeScope(const FontSizeScope&) = delete;
  FontSizeScope& operator=(const FontSizeScope&) = delete;

 private:
  QFontPtr m_font;
  qreal m_size = 0;
};


// ---- Sounding digits straight into an RGB16 frame ----
//
// The text pass draws every digit of every sounding; through QPainter each
// small cell costs the raster engine's whole generic path (state, spans, a
// fetch and a convert of both sides, a 16-bit store). Where the painter only
// moves the cells (no clip, turn or scale, source-over at full opacity), the
// cells are blended here as that path blends them: the premultiplied cell
// over the frame's pixel widened to 8 bits a channel, then narrowed again by
// truncation, at the pixels the engine fills with the cell.

// An RGB16 pixel widened to opaque ARGB32 (each channel's top bits repeated).
inline quint32 WidenRgb16(quint16 c) {
  return 0xFF000000u | (((c << 3) & 0xF8u) | ((c >> 2) & 0x07u)) | (((c << 5) & 0xFC00u) | ((c >> 1) & 0x300u)) |
         (((c << 8) & 0xF80000u) | ((c << 3) & 0x70000u));
}

inline quint16 NarrowToRgb16(quint32 c) {
  return static_cast<quint16>(((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu));
}

// Each channel of `x` times a / 255, rounded as the raster engine does.
inline quint32 ByteMul(quint32 x, quint32 a) {
  quint32 t = (x & 0xFF00FFu) * a;
  t = ((t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
  x = ((x >> 8) & 0xFF00FFu) * a;
  x = (x + ((x >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
  return x | t;
}

// The RGB16 image the painter draws into when it draws digit cells only
// moved; else null (the cells then go through the painter).
QImage* DigitTarget(QPainter& painter) {
  QPaintDevice* device = painter.device();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  if (image->format() != QImage::Format_RGB16 || painter.hasClipping() || painter.opacity() != 1.0 ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
      painter.deviceTransform().type() > QTransform::TxTranslate) {
    return nullptr;
  }
  return image;
}

// Whether a cell's edge at `edge` lies clear of a pixel's centre: it then
// starts at the nearest pixel edge, as the raster engine places it. An edge
// on (or within a rounding of) a centre is left to the painter.
inline bool ClearOfCentre(double edge) { return std::fabs(edge - std::floor(edge) - 0.5) > 1e-6; }

// The cell `source` of the premultiplied atlas over `target` with its top
// left at (x, y). The pixels are reached through constBits: the painter is
// drawing into this very memory, and a detach would part the two.
void BlendCell(QImage& target, int x, int y, const QImage& atlas, const QRect& source) {
  auto* bits = const_cast<uchar*>(target.constBits());
  const qsizetype stride = target.bytesPerLine();
  const int left = std::max(0, -x);
  const int right = std::min(source.width(), target.width() - x);
  for (int row = std::max(0, -y); row < source.height() && y + row < target.height(); ++row) {
    auto* out = reinterpret_cast<quint16*>(bits + (y + row) * stride) + x;
    const auto* in = reinterpret_cast<const quint32*>(atlas.constScanLine(source.y() + row)) + source.x();
    for (int i = left; i < right; ++i) {
      const quint32 p = in[i];
      const quint32 alpha = p >> 24;
      if (alpha == 0) continue;
      out[i] = NarrowToRgb16(alpha == 255 ? p : p + ByteMul(WidenRgb16(out[i]), 255 - alpha));
    }
  }
}

}  // namespace

DuzDrawnItemLog* DuzRenderItem::SetDrawnItemLog(DuzDrawnItemLog* log) { return s_drawnItemLog.exchange(log); }

bool DuzRenderItem::Render(QPainter& painter, QTransform coordinateTransform, DuzPresentationPtr presentation,
                           DuzRenderAssetsPtr renderAssets, int maxLevel, double mapRotation,
                           DuzOverlapCheckCallbackPtr overlapCheck) {
  Q_ASSERT_X(!renderAssets.isNull(), "DuzRenderItem::Render", "!renderAssets.isNull()");
  if (renderAssets.isNull()) return false;
  const DuzViewOptions& options = OptionsOf(*renderAssets);
  const DuzPresentationPtr assetsPresentation = renderAssets->m_presentation;

  // ---- Preparation ----
  float scale = ItemScale(*this, presentation, options);

  if (!m_vectorSymbolName.isEmpty() && !assetsPresentation.isNull()) {
    m_svgSymbolIndex = assetsPresentation->GetSvgVectorSymbol(m_vectorSymbolName);
  }

  DuzQImagePtr icon;
  QPointF iconOffset;
  bool drawIcon = false;
  if (m_svgSymbolIndex >= 0 && !presentation.isNull()) {
    icon = presentation->GetIconImageFromSvg(static_cast<UInt32>(m_svgSymbolIndex), scale, true, true);
    if (!icon.isNull()) {
      // The symbol's pivot on the anchor (a buoy stands on its foot), not
      // the middle of its document.
      const QPointF pivot = presentation->GetSvgSymbolPivotShift(static_cast<UInt32>(m_svgSymbolIndex)) * scale;
      iconOffset = QPointF(-(icon->width() / 2), -(icon->height() / 2)) - pivot;
      drawIcon = icon->width() != 0 || icon->height() != 0;
    }
  }
  if (m_hasIcon) {
    const DuzFilePtr file = m_duzFile.toStrongRef();
    if (!file.isNull()) {
      // An atlas icon takes the place of a vector symbol.
      icon = file->GetIconImage(m_textureMapUuid, m_iconIndex);
      const TextureInfoStruct cell = file->GetIcon(m_textureMapUuid, m_iconIndex);
      iconOffset = QPointF(cell.DeltaX, cell.DeltaY);
      drawIcon = (cell.Width != 0 || cell.Height != 0) && !icon.isNull();
    }
  }

  const bool hasImage = !m_renderImageInfo.isNull() && !m_renderImageInfo->m_image.isNull();

  QFontPtr font;
  QPenPtr textPen;
  QPenPtr outlinePen;
  DuzTextDefinitionStruct definition;
  bool levelShown = true;
  bool angled = false;
  if (HasTextDefinition(presentation, m_textStyleIndex)) {
    textPen = renderAssets->GetTextPen(m_textStyleIndex);
    outlinePen = renderAssets->GetTextOutlinePen(m_textStyleIndex);
    font = renderAssets->GetFont(m_textStyleIndex);
    definition = presentation->GetTextDefinition(m_textStyleIndex);
    levelShown = maxLevel >= definition.MinLevel && (definition.MaxLevel >= maxLevel || definition.MaxLevel < 1);
    angled = definition.TextType == DuzTextLayoutType_Line || definition.TextType == DuzTextLayoutType_Splined;
  }
  if (m_isHazard && !renderAssets->m_settings.isNull()) {
    textPen = renderAssets->m_settings->getHazardTextPen();
    outlinePen = renderAssets->m_settings->getHazardTextOutlinePen();
  }
  const bool encText = m_hasEncText && !m_renderTextInfo.isNull();
  QString text;
  if (encText) {
    text = m_renderTextInfo->m_text;
    textPen = m_renderTextInfo->m_fontPen;
    outlinePen = m_renderTextInfo->m_outlinePen;
    font = m_renderTextInfo->m_font;
  }

  const FontSizeScope fontSize(font, scale);
  QFontMetricsPtr metrics;
  if (!font.isNull()) metrics = QFontMetricsPtr::create(*font, painter.device());

  bool hasTextToDraw = false;
  if (encText) {
    const QFontMetricsPtr measure =
        metrics.isNull() ? QFontMetricsPtr::create(painter.font(), painter.device()) : metrics;
    m_textRectangle = measure->boundingRect(QRect(), Qt::AlignLeft | Qt::AlignBottom, text);
    m_textLocationSet = true;
    m_textPixelOffset = m_renderTextInfo->GetTextAnchor(m_textRectangle, measure);
    hasTextToDraw = true;
  } else if (m_hasText && levelShown) {
    text = GetText(presentation);
    hasTextToDraw = true;
    if (!m_textLocationSet && !metrics.isNull()) SetTextLocation(text, metrics, definition);
  }

  const bool drawDepth = m_hasDepth && levelShown;
  const bool small = maxLevel < 16;
  const DuzDepthUnits depthUnits = options.m_depthUnits;

  // ---- Each anchor ----
  for (const DuzRenderPosition& position : *m_positions) {
    const QPointF p = coordinateTransform.map(QPointF(position.m_location.x, position.m_location.y));
    if (encText && position.m_angleRad != 0) angled = true;

    double r = 0;
    if (hasTextToDraw) {
      if (angled) r = FoldUpright(-position.m_angleRad - mapRotation);
    } else if (TurnsWithTheChart(m_pointFlags)) {
      r = -position.m_angleRad - mapRotation;
    } else {
      r = -position.m_angleRad;
    }

    bool textPlaced = true;
    if (hasTextToDraw && !overlapCheck.isNull()) {
      QRectF rect = m_textLocationSet ? QRectF(p.x() - m_textPixelOffset.x + m_textRectangle.left(),
                                               p.y() - m_textPixelOffset.y + m_textRectangle.top(),
                                               m_textRectangle.width(), m_textRectangle.height())
                                      : QRectF(p.x() - m_textPixelOffset.x, p.y() - m_textPixelOffset.y, 0, 0);
      if (angled) {
        const QSizeF turned = QTransform().rotateRadians(r).mapRect(rect).size();
        rect = QRectF(p.x() - 0.5 * turned.width(), p.y() - 0.5 * turned.height(), turned.width(), turned.height());
      }
      textPlaced = overlapCheck->CheckAndAdd(text, rect);
      if (DuzDrawnItemLog* log = s_drawnItemLog.load()) {
        log->TextChecked(painter.device(), text, painter.deviceTransform().mapRect(rect), textPlaced);
      }
    }

    if (m_hasContourLabel && drawDepth &&
        (position.m_location.x < kContourLabelLow || position.m_location.y < kContourLabelLow ||
         position.m_location.x > kContourLabelHigh || position.m_location.y > kContourLabelHigh)) {
      continue;
    }

    const PainterStateScope state(painter);
    painter.translate(p);
    if (r != 0) painter.rotate(r * kDegreesPerRadian);

    if (hasImage) RenderImage(painter, QPointF(0, 0));

    if (m_tideStationId >= 0) {
      const bool tide = m_featureType == DuzFeatureTypes_TideStation;
      if (!assetsPresentation.isNull()) {
        m_textureMapUuid = assetsPresentation->GetSoundingTextureUuid(SoundingTextStyle(*assetsPresentation), scale,
                                                                      QColor());
      }
      if (options.m_detailedTideStations && maxLevel > 12) {
        if (!small) scale = options.m_textScaleFactor;
        if (tide) {
          RenderTide(painter, renderAssets, scale, small, depthUnits, options.m_gpsDateTime);
        } else {
          RenderCurrent(painter, renderAssets, scale, static_cast<float>(mapRotation), small, options.m_speedUnits,
                        options.m_gpsDateTime);
        }
      } else {
        RenderSvgSymbol(painter, renderAssets, scale, tide ? TIDE_DEFAULT : CURRENT_DEFAULT, QString());
      }
    }

    if (drawIcon && (textPlaced || !m_linkTextAndIcon)) painter.drawImage(iconOffset, *icon);

    if (drawDepth) {
      RenderDepth(painter, renderAssets, m_duzDepth, depthUnits, SoundingTexture(assetsPresentation, m_textureMapUuid),
                  scale, FractionShown(m_duzDepth, depthUnits));
    } else if (hasTextToDraw && textPlaced) {
      if (encText) {
        const QRect rect = m_textLocationSet ? m_textRectangle : QRect();
        RenderText(painter,
                   QRectF(rect.left() - m_textPixelOffset.x, rect.top() - m_textPixelOffset.y, rect.width(),
                          rect.height()),
                   DuzTextUtils::ToQtAlignment(m_renderTextInfo->m_textJustification,
                                               m_renderTextInfo->m_textVerticalJustification),
                   text, font, textPen, outlinePen);
      } else {
        RenderText(painter, QPointF(0, 0), m_textPixelOffset, text, font, textPen, outlinePen, metrics);
      }
    }
  }
  return false;
}

void DuzRenderItem::RenderImage(QPainter& painter, QPointF anchorLocation) const {
  if (m_renderImageInfo.isNull()) throw DuzException("Image info is not yet set...");
  const RenderImageInfo& info = *m_renderImageInfo;
  if (info.m_image.isNull()) throw DuzException("There is no image present.");
  if (info.m_rotation == 0) {
    painter.drawImage(QRectF(anchorLocation.x() + info.m_x, anchorLocation.y() + info.m_y, info.m_width, info.m_height),
                      *info.m_image);
    return;
  }
  const PainterStateScope state(painter);
  QTransform transform;
  transform.translate(anchorLocation.x(), anchorLocation.y());
  transform.rotate(info.m_rotation);
  painter.setWorldTransform(transform, false);
  painter.drawImage(QPointF(-(info.m_width / 2), -(info.m_height / 2)), *info.m_image);
}

DuzQImagePtr DuzRenderItem::GetImage() const {
  if (m_renderImageInfo.isNull()) throw DuzException("Image info is not yet set...");
  auto image = DuzQImagePtr::create(m_renderImageInfo->m_width, m_renderImageInfo->m_height, QImage::Format_ARGB32);
  image->fill(kBlankPixel);
  QPainter painter(image.data());
  RenderImage(painter, QPointF(0, 0));
  return image;
}

DuzQImagePtr DuzRenderItem::GetIcon(DuzRenderAssetsPtr renderAssets, int mapRotation, int maxLevel) {
  Q_ASSERT_X(!renderAssets.isNull(), "DuzRenderItem::GetIcon", "!renderAssets.isNull()");
  if (renderAssets.isNull()) return {};
  const DuzPresentationPtr presentation = renderAssets->m_presentation;
  Q_ASSERT_X(!presentation.isNull(), "DuzRenderItem::GetIcon", "!presentation.isNull()");
  if (presentation.isNull()) return {};
  const DuzViewOptions& options = OptionsOf(*renderAssets);

  DuzQImagePtr icon;
  if (m_tideStationId >= 0 && !renderAssets->m_viewOptions.isNull()) {
    icon = RenderTideCurrentStation(renderAssets, *this, renderAssets->m_viewOptions, mapRotation, maxLevel);
    if (!icon.isNull()) m_iconPixelOffset = DuzPixelPoint{icon->width() / 2, icon->height() / 2};
  }

  const float scale = ItemScale(*this, presentation, options);
  if (!m_vectorSymbolName.isEmpty() && m_svgSymbolIndex < 0) {
    m_svgSymbolIndex = presentation->GetSvgVectorSymbol(m_vectorSymbolName);
  }
  if (m_svgSymbolIndex >= 0) {
    icon = presentation->GetIconImageFromSvg(static_cast<UInt32>(m_svgSymbolIndex), scale, true, false);
    if (!icon.isNull()) m_iconPixelOffset = DuzPixelPoint{icon->width() / 2, icon->height() / 2};
  }
  if (m_hasIcon) {
    const DuzFilePtr file = m_duzFile.toStrongRef();
    if (!file.isNull()) icon = file->GetIconImage(m_textureMapUuid, m_iconIndex);
  }
  if (!m_renderImageInfo.isNull() && !m_renderImageInfo->m_image.isNull()) {
    icon = m_renderImageInfo->m_image;
    m_iconPixelOffset = DuzPixelPoint{-m_renderImageInfo->m_x, -m_renderImageInfo->m_y};
  }

  if (m_hasDepth && !icon.isNull()) {
    auto withDepth = DuzQImagePtr::create(icon->size(), icon->format());
    withDepth->fill(kBlankPixel);
    QPainter painter(withDepth.data());
    painter.drawImage(QPointF(0, 0), *icon);
    painter.translate(m_iconPixelOffset.x, m_iconPixelOffset.y);
    RenderDepth(painter, renderAssets, m_duzDepth, options.m_depthUnits,
                SoundingTexture(presentation, m_textureMapUuid), scale, FractionShown(m_duzDepth, options.m_depthUnits));
    painter.end();
    // The digits are in the picture now; the item's depth is spent.
    m_duzDepth = DuzDepth(DuzDepth::invalidValue);
    icon = withDepth;
  }
  return icon;
}

void DuzRenderItem::RenderIcon(QPainter& painter, QPointF anchorLocation, DuzQImagePtr iconTextureMap,
                               TextureInfoStruct textureInfo) {
  if (iconTextureMap.isNull()) return;
  painter.drawImage(QRectF(anchorLocation.x() + textureInfo.DeltaX, anchorLocation.y() + textureInfo.DeltaY,
                           textureInfo.Width, textureInfo.Height),
                    *iconTextureMap,
                    QRectF(textureInfo.OriginX, textureInfo.OriginY, textureInfo.Width, textureInfo.Height));
}

void DuzRenderItem::RenderText(QPainter& painter, QPointF anchorLocation, DuzPixelPoint offset, const QString& text,
                               QFontPtr font, QPenPtr foregroundPen, QPenPtr outlinePen,
                               QFontMetricsPtr /*fontMetrics*/) {
  if (font.isNull()) throw DuzException("Font is missing");
  painter.setFont(*font);
  const QPointF origin(anchorLocation.x() - offset.x, anchorLocation.y() - offset.y);
  DrawOutlined(painter, foregroundPen, outlinePen,
               [&](int dx, int dy) { painter.drawText(origin + QPointF(dx, dy), text); });
  if (DuzDrawnItemLog* log = s_drawnItemLog.load()) {
    const QRectF box = QFontMetricsF(*font, painter.device()).tightBoundingRect(text).translated(origin);
    log->TextDrawn(painter.device(), text, painter.deviceTransform().mapRect(box));
  }
}

void DuzRenderItem::RenderText(QPainter& painter, QRectF rect, int flags, const QString& text, QFontPtr font,
                               QPenPtr foregroundPen, QPenPtr outlinePen) {
  if (!font.isNull()) painter.setFont(*font);
  DrawOutlined(painter, foregroundPen, outlinePen,
               [&](int dx, int dy) { painter.drawText(rect.translated(dx, dy), flags, text); });
  if (DuzDrawnItemLog* log = s_drawnItemLog.load()) {
    log->TextDrawn(painter.device(), text, painter.deviceTransform().mapRect(painter.boundingRect(rect, flags, text)));
  }
}

void DuzRenderItem::RenderDepth(QPainter& painter, DuzRenderAssetsPtr /*renderAssets*/, DuzDepth depth,
                                DuzDepthUnits depthUnit, DuzSoundingTexturePtr soundingTexture,
                                float /*scaleFactor*/, bool drawFractional) {
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (soundingTexture.isNull()) return;
  const DuzQImagePtr atlas = soundingTexture->GetImage();
  if (atlas.isNull()) return;

  const QString whole = WholeDigits(depth, depthUnit, drawFractional);
  const QString fraction = drawFractional ? depth.ToStringFractional(depthUnit, 1) : QString();
  // Each digit's cell is looked up once, for the width and the drawing.
  QVarLengthArray<DuzTextureInfo, 12> cells;
  int width = 0;
  for (const QChar c : whole) cells.push_back(soundingTexture->GetTextureInfo(c, false));
  for (const QChar c : fraction) cells.push_back(soundingTexture->GetTextureInfo(c, true));
  for (const DuzTextureInfo& info : cells) width += info.CharacterWidth;

  QImage* target = DigitTarget(painter);
  const QImage& premultiplied = soundingTexture->GetPremultipliedImage();
  const QTransform& moved = painter.deviceTransform();
  int x = -(width / 2);
  for (qsizetype i = 0; i < cells.size(); ++i) {
    const DuzTextureInfo& info = cells[i];
    // Subscript digits sit three pixels lower than centred.
    const int lower = i < whole.size() ? 0 : 3;
    const QPointF at(x, lower - info.Height / 2);
    const QRect source(info.OriginX, info.OriginY, info.Width, info.Height);
    const double left = at.x() + moved.dx();
    const double top = at.y() + moved.dy();
    if (target != nullptr && premultiplied.rect().contains(source) && !source.isEmpty() && ClearOfCentre(left) &&
        ClearOfCentre(top)) {
      BlendCell(*target, qRound(left), qRound(top), premultiplied, source);
    } else {
      painter.drawImage(at, *atlas, QRectF(source));
    }
    x += info.CharacterWidth;
  }
  if (DuzDrawnItemLog* log = s_drawnItemLog.load()) {
    log->DepthDrawn(painter.device(), painter.deviceTransform().map(QPointF(0, 0)), whole, fraction);
  }
}

void DuzRenderItem::RenderDepth(QPainter& painter, QPointF anchorLocation, DuzPixelPoint offset, QFontPtr font,
                                QFontPtr subscriptFont, QPenPtr foregroundPen, QPenPtr outlinePen,
                                QFontMetricsPtr fontMetrics, DuzDepthUnits depthUnits, DuzDepth depth,
                                bool includeFractional) {
  const QString whole = WholeDigits(depth, depthUnits, includeFractional);
  const QString fraction = depth.ToStringFractional(depthUnits, 1);
  const QPointF origin(anchorLocation.x() - offset.x, anchorLocation.y() - offset.y);
  const QPointF fractionOrigin(origin.x() + fontMetrics->horizontalAdvance(whole), origin.y() + 2);
  const auto drawAt = [&](int dx, int dy) {
    if (!font.isNull()) painter.setFont(*font);
    painter.drawText(origin + QPointF(dx, dy), whole);
    if (includeFractional) {
      if (!subscriptFont.isNull()) painter.setFont(*subscriptFont);
      painter.drawText(fractionOrigin + QPointF(dx, dy), fraction);
    }
  };
  DrawOutlined(painter, foregroundPen, outlinePen, drawAt);
}

void DuzRenderItem::RenderSvgSymbol(QPainter& painter, DuzRenderAssetsPtr /*renderAssets*/, float scaleFactor,
                                    QSvgRenderer& renderer, const QString& id) {
  if (!renderer.isValid()) return;
  painter.scale(scaleFactor, scaleFactor);
  const QRect vb = renderer.viewBox();
  if (renderer.elementExists(id)) {
    const QRectF b = renderer.boundsOnElement(id);
    const QRectF vbf = renderer.viewBoxF();
    renderer.render(&painter, id,
                    QRectF(b.x() - vbf.x() - 0.5 * vbf.width(), b.y() - vbf.y() - 0.5 * vbf.height(), b.width(),
                           b.height()));
  } else {
    renderer.render(&painter, QRectF(-0.5 * vb.width(), -0.5 * vb.height(), vb.width(), vb.height()));
  }
  painter.scale(1 / scaleFactor, 1 / scaleFactor);
}

}  // namespace DuzLib
