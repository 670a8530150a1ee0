// Tide and current station glyphs: the fixed glyph data, the two default
// documents, the box and arrow drawings, and the render item's station
// members (live glyphs from the station's predictions at the GPS time).
#include "tovrine/DuzStationGlyphs.h"

#include "tovrine/DuzFile.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzSoundingTexture.h"
#include "tovrine/DuzTideStation.h"
#include "tovrine/DuzTideStationReader.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace DuzLib {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Turns a range into the rate that would cover it in one day, the measure RenderTide holds the
// tide's own rate against.
constexpr double kDaysPerMillisecond = 1.1574074074074074e-8;  // 1 / 86400000
constexpr Int64 kStationWindow = 86400000;                       // one day either side
// Both the starting value of a direction and the mark that the prediction gave none; RenderCurrent
// then falls back to the default glyph.
constexpr UInt16 kNoDirection = 65535;

// A closed polygon given in the glyph image's own coordinates, moved onto
// the anchor.
QPainterPath ClosedPath(std::initializer_list<QPointF> points, QPointF shift) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& p : points) {
    if (first) {
      path.moveTo(p);
      first = false;
    } else {
      path.lineTo(p);
    }
  }
  path.closeSubpath();
  path.translate(shift);
  return path;
}

QPen OutlinePen(Qt::GlobalColor color, qreal width, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
  QPen pen(QBrush(color), width, Qt::SolidLine, cap, join);
  return pen;
}

QByteArray DocumentBytes(const char* text) { return QString::fromUtf8(text).toLocal8Bit(); }

// The lower `offset` part of a rectangle, half a pixel short of its bottom.
QRectF LowerPart(const QRectF& whole, float offset) {
  // The top must be set before the height: setTop keeps the bottom and so changes the height,
  // which setHeight then fixes. For the large tide box (top -12.85, height 25.7) and offset 0.5, e
  // is 25.2, so the part runs from -0.25 to 12.35, half a pixel above the bottom at 12.85. An
  // offset of 1 or more gives the whole rectangle.
  QRectF part = whole;
  if (offset < 1) {
    const qreal e = whole.height() - 0.5;
    part.setTop(whole.top() + (e - offset * e));
    part.setHeight(offset * e);
  }
  return part;
}

// The hint stays on afterwards; neither drawing function puts it back.
void AntialiasOn(QPainter& painter) {
  if (!painter.testRenderHint(QPainter::Antialiasing)) painter.setRenderHint(QPainter::Antialiasing, true);
}

}  // namespace

// A diamond standing on a corner with slightly rounded corners, a black rim
// just inside its edge, and the letter drawn as an outline (no font needed).
const char* const TIDE_DEFAULT_DOCUMENT = R"SVG(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="30" height="30" viewBox="0 0 30 30">
  <g id="Tide_Default">
    <path d="M15 1.2 L28.8 15 L15 28.8 L1.2 15 Z" fill="#ffffff" stroke="#ffffff" stroke-width="1.2"
          stroke-linejoin="round"/>
    <path d="M15 3.3 L26.7 15 L15 26.7 L3.3 15 Z" fill="none" stroke="#000000" stroke-width="1.4"
          stroke-linejoin="miter"/>
    <path d="M10.5 9.5 H19.5 V12 H16.25 V20.5 H13.75 V12 H10.5 Z" fill="#000000"/>
  </g>
</svg>
)SVG";

const char* const CURRENT_DEFAULT_DOCUMENT = R"SVG(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="30" height="30" viewBox="0 0 30 30">
  <g id="Current_Default">
    <path d="M15 1.2 L28.8 15 L15 28.8 L1.2 15 Z" fill="#ffffff" stroke="#ffffff" stroke-width="1.2"
          stroke-linejoin="round"/>
    <path d="M15 3.3 L26.7 15 L15 26.7 L3.3 15 Z" fill="none" stroke="#000000" stroke-width="1.4"
          stroke-linejoin="miter"/>
    <path d="M19.213 11.465 A5.5 5.5 0 1 0 19.213 18.535 L17.451 17.057 A3.2 3.2 0 1 1 17.451 12.943 Z"
          fill="#000000"/>
  </g>
</svg>
)SVG";

// Built during static initialisation, top to bottom within this file, so the initialiser of a
// global in another file must not count on them or on the sizes, paths and pens below.
QSvgRenderer TIDE_DEFAULT(DocumentBytes(TIDE_DEFAULT_DOCUMENT));
QSvgRenderer CURRENT_DEFAULT(DocumentBytes(CURRENT_DEFAULT_DOCUMENT));

const QSize TIDE_CURRENT_DEFAULT_SIZE(30, 30);
// The arrow points below are given in images of these sizes, and their shifts are minus half the
// size: 18 x 42 gives (-9, -21). That puts the middle of the image on the anchor, where
// RenderTideCurrentStation sets the painter's origin.
const QSize TIDE_SMALL_SIZE(18, 42);
const QSize TIDE_LARGE_SIZE(32, 52);
const QSize CURRENT_SMALL_SIZE(34, 34);
const QSize CURRENT_LARGE_SIZE(50, 50);

const QRectF TIDE_SMALL_BOX(-6, -7.95, 12, 15.9);
const QRectF TIDE_LARGE_BOX(-12.85, -12.85, 25.7, 25.7);
const QRectF TIDE_SMALL_STANDING(-3, -1.2, 6, 2.4);

// After the shift the up arrow spans y -18.8 to -10.5, clear of the small box, whose top is -7.95.
// The down arrow mirrors it from 10.5 to 18.8.
const QPainterPath TIDE_SMALL_UP = ClosedPath({{9, 2.2}, {15.5, 10.5}, {2.5, 10.5}}, {-9, -21});
const QPainterPath TIDE_SMALL_DOWN = ClosedPath({{9, 39.8}, {2.5, 31.5}, {15.5, 31.5}}, {-9, -21});
const QPainterPath TIDE_LARGE_UP = ClosedPath({{16, 2.6}, {29.4, 10.9}, {2.7, 10.9}}, {-16, -26});
const QPainterPath TIDE_LARGE_DOWN = ClosedPath({{16, 49.4}, {2.7, 41}, {29.4, 41}}, {-16, -26});
// The tip lands at (0, -13) and the tail at y 13.7, so a rotation of 0 points straight up.
const QPainterPath CURRENT_SMALL = ClosedPath({{17, 4},
                                               {28.8, 15.7},
                                               {25.1, 19.3},
                                               {21.4, 15.6},
                                               {21.4, 30.7},
                                               {12.6, 30.7},
                                               {12.6, 15.6},
                                               {8.9, 19.3},
                                               {5.3, 15.7}},
                                              {-17, -17});
const QPainterPath CURRENT_LARGE = ClosedPath({{25, 4.4},
                                               {43.5, 22.9},
                                               {37.5, 28.9},
                                               {32, 23.4},
                                               {32, 46.2},
                                               {18, 46.2},
                                               {18, 23.4},
                                               {12.5, 28.9},
                                               {6.6, 22.9}},
                                              {-25, -25});

// Three wide under the one-wide black pen on the same path, so one pixel of white stays visible
// outside the black line.
const QPen WHITE_SQUARE_OUTLINE_PEN = OutlinePen(Qt::white, 3, Qt::SquareCap, Qt::MiterJoin);
const QPen BLACK_SQUARE_OUTLINE_PEN = OutlinePen(Qt::black, 1, Qt::SquareCap, Qt::MiterJoin);
const QPen WHITE_ROUND_OUTLINE_PEN = OutlinePen(Qt::white, 2, Qt::RoundCap, Qt::RoundJoin);

const DuzDateTime MILLENIUM(946684800000);

Int32 SoundingTextStyle(const DuzPresentation& presentation) {
  return presentation.m_vectorOptions.isNull() ? -1 : presentation.m_vectorOptions->m_vectorOptions.SoundingTextIndex;
}

// Paints in layers from back to front: white rim and box, level, black frame, then arrows or bar.
// The caller must have moved the origin to the anchor and applied the scale; unlike renderCurrent,
// this function does no scaling of its own.
void renderTide(QPainter& painter, QColor color, float offset, bool small, bool falling, bool rising) {
  AntialiasOn(painter);
  const QRectF& box = small ? TIDE_SMALL_BOX : TIDE_LARGE_BOX;

  painter.setPen(WHITE_ROUND_OUTLINE_PEN);
  painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
  // The two-wide pen on the enlarged box reaches 1.5 pixels beyond the real box, while the black
  // frame reaches 0.5, so a white edge one pixel wide remains.
  const QRectF rim = box.adjusted(-0.5, -0.5, 0.5, 0.5);
  painter.drawRects(&rim, 1);

  // The level is made by clipping, so the full box can be filled. ReplaceClip drops a clip the
  // caller had set, and clipping is off afterwards.
  painter.setClipRect(LowerPart(box, offset), Qt::ReplaceClip);
  painter.fillRect(box, color);
  painter.setClipping(false);

  // Without this the white brush set above would fill the framed rectangle and hide the level.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(BLACK_SQUARE_OUTLINE_PEN);
  painter.drawRect(box);

  const QBrush black(Qt::black, Qt::SolidPattern);
  if (falling) {
    const QPainterPath& down = small ? TIDE_SMALL_DOWN : TIDE_LARGE_DOWN;
    // The stroke goes first: the black fill then covers its inner half and leaves a white edge
    // around the arrow.
    painter.strokePath(down, WHITE_ROUND_OUTLINE_PEN);
    painter.fillPath(down, black);
  }
  if (rising) {
    const QPainterPath& up = small ? TIDE_SMALL_UP : TIDE_LARGE_UP;
    painter.strokePath(up, WHITE_ROUND_OUTLINE_PEN);
    painter.fillPath(up, black);
  }
  // The large glyph gets no bar, as RenderTide writes the height onto it.
  if (small && !falling && !rising) painter.fillRect(TIDE_SMALL_STANDING, black);
}

// Applies its own scale and rotation, so the caller passes a painter that is only moved to the
// anchor. scaleFactor must not be 0, since the way back divides by it.
void renderCurrent(QPainter& painter, float scaleFactor, QColor color, float offset, float rotation, bool small) {
  AntialiasOn(painter);
  painter.scale(scaleFactor, scaleFactor);
  painter.rotate(rotation);

  const QPainterPath& path = small ? CURRENT_SMALL : CURRENT_LARGE;
  painter.strokePath(path, WHITE_SQUARE_OUTLINE_PEN);
  painter.fillPath(path, QBrush(Qt::white, Qt::SolidPattern));

  // The clip is set in the arrow's own coordinates and turns with it, so the filled part is at the
  // tail in every direction. The large arrow spans y -20.6 to 21.2; an offset of 0.5 fills from
  // 0.05 to 20.7.
  painter.setClipRect(LowerPart(path.boundingRect(), offset), Qt::ReplaceClip);
  painter.fillPath(path, QBrush(color, Qt::SolidPattern));
  painter.setClipping(false);

  painter.strokePath(path, BLACK_SQUARE_OUTLINE_PEN);

  // Undone in the reverse order of the calls above; the digits drawn next get the scale factor as
  // an argument instead.
  painter.rotate(-rotation);
  painter.scale(1 / scaleFactor, 1 / scaleFactor);
}

// ---- The render item's station glyphs ------------------------------------------------------

namespace {

// The station of an item at `dateTime`, or null when its chart is gone or
// the index is not one of the chart's stations. The caller holds
// m_tideStationMutex: the chart's station reader is shared with the chart
// information's search and day series.
DuzTideStationPtr StationOf(const DuzFileWeakPtr& file, int stationId, DuzDateTime dateTime) {
  // The strong reference keeps the chart alive from the index check through the station request.
  const DuzFilePtr chart = file.toStrongRef();
  if (chart.isNull() || stationId < 0 || stationId >= chart->GetTideStationCount()) return {};
  return chart->GetTideStation(stationId, dateTime, DuzTimeSpan(kStationWindow), DuzTimeSpan(kStationWindow));
}

// The uuid is the one RenderTideCurrentStation stores in the item before it draws. Without assets
// or a presentation the texture is null.
DuzSoundingTexturePtr TextureOf(const DuzRenderAssetsPtr& renderAssets, const QUuid& uuid) {
  if (renderAssets.isNull() || renderAssets->m_presentation.isNull()) return {};
  return renderAssets->m_presentation->m_soundingTextureMap[uuid];
}

}  // namespace

// Returns the height only when the large glyph was drawn. An invalid height does not mean that
// nothing was painted: the small glyph and the default symbol return it too, while a wrong feature
// type or a missing station leaves the image as it was.
DuzHeight DuzRenderItem::RenderTide(QPainter& painter, DuzRenderAssetsPtr renderAssets, float scaleFactor,
                                    bool smallIcon, DuzDepthUnits depthUnit, DuzDateTime dateTime) const {
  if (m_featureType != DuzFeatureTypes_TideStation) return DuzHeight::InvalidHeight();
  if (dateTime < MILLENIUM) {
    RenderSvgSymbol(painter, renderAssets, scaleFactor, TIDE_DEFAULT, QString());
    return DuzHeight::InvalidHeight();
  }
  DuzHeight heightDelta;
  DuzDateTime timeDelta;
  DuzHeight high;
  DuzHeight low;
  DuzHeight height;
  {
    // The lock covers only the reading of the station. The results are copied into locals, so
    // painting does not hold up other users of the station reader.
    const std::lock_guard<std::mutex> readers(m_tideStationMutex);
    const DuzTideStationPtr station = StationOf(m_duzFile, m_tideStationId, dateTime);
    if (station.isNull()) return DuzHeight::InvalidHeight();
    height = station->GetTidePredictionValues(dateTime, heightDelta, timeDelta, high, low);
  }

  // A flat or unknown range, or no time to the next point, gives no rate
  // and no level: the glyph then shows a standing tide at its floor.
  const double range = high.Millimeters() - low.Millimeters();
  // timeDelta is a DuzDateTime used as a length of time, so its milliseconds since the epoch are
  // the span itself.
  const double span = static_cast<double>(timeDelta.MSecsSinceEpoch());
  QColor color(255, 255, 0);
  bool rising = false;
  bool falling = false;
  double fraction = 0.1;
  if (range > 0 && span != 0 && height.IsValid() && heightDelta.IsValid()) {
    // The rate is counted in tide ranges per day. A range of 2000 mm and a change of 30 mm in
    // 360000 ms give 7200 mm a day, or 3.6, which is rising. From -1 to 1 the tide counts as
    // standing and the colour stays yellow.
    const double rate = (heightDelta.Millimeters() / span) / (range * kDaysPerMillisecond);
    if (rate > 1) {
      color = QColor(0, 0, 255);
      rising = true;
    } else if (rate < -1) {
      color = QColor(255, 0, 0);
      falling = true;
    }
    // Low 500, high 2500 and height 1500 give 0.5. A height outside the range gives less than 0 or
    // more than 1: the floor of 0.1 below catches the first, and LowerPart treats the second as a
    // full box.
    fraction = (height.Millimeters() - low.Millimeters()) / range;
  }

  painter.scale(scaleFactor, scaleFactor);
  renderTide(painter, color, std::max(static_cast<float>(fraction), 0.1f), smallIcon, falling, rising);
  // The scale is taken back because RenderDepth gets scaleFactor itself and would otherwise work
  // on a painter already scaled.
  painter.scale(1 / scaleFactor, 1 / scaleFactor);

  if (smallIcon) return DuzHeight::InvalidHeight();

  const DuzDepth depth(height.ToInt());
  const double value = depth.ToUnit(depthUnit);
  // A fraction is drawn only below 10 in the chosen unit, so 12.4 appears without one.
  const bool drawFractional = !depth.ToStringFractional(depthUnit, 1).isEmpty() && std::fabs(value) < 10;
  RenderDepth(painter, renderAssets, depth, depthUnit, TextureOf(renderAssets, m_textureMapUuid), scaleFactor,
              drawFractional);
  return height;
}

// mapRotation is in radians, while the station's direction is in degrees. Returns the speed in
// knots, whatever speedUnit is, and only for the large arrow; each other way out returns -1, even
// where a glyph was painted.
float DuzRenderItem::RenderCurrent(QPainter& painter, DuzRenderAssetsPtr renderAssets, float scaleFactor,
                                   float mapRotation, bool smallIcon, DuzSpeedUnits speedUnit,
                                   DuzDateTime dateTime) const {
  if (m_featureType != DuzFeatureTypes_CurrentStation && m_featureType != DuzFeatureTypes_TideCurrentStation) {
    return -1.0f;
  }
  if (dateTime < MILLENIUM) {
    RenderSvgSymbol(painter, renderAssets, scaleFactor, CURRENT_DEFAULT, QString());
    return -1.0f;
  }
  float knots = -1.0f;
  float knotsHigh = -1.0f;
  UInt16 direction = kNoDirection;
  DuzTideCurrentPrediction prediction;
  {
    const std::lock_guard<std::mutex> readers(m_tideStationMutex);
    const DuzTideStationPtr station = StationOf(m_duzFile, m_tideStationId, dateTime);
    if (station.isNull()) return -1.0f;
    prediction = station->GetCurrentPredictionValues(dateTime, knots, knotsHigh, direction);
  }

  QColor color;
  float level = 0;
  if (prediction.m_isValid) {
    color = (prediction.m_flags & DuzTideCurrentFlags_Slack) != 0 ? QColor(0, 0, 255) : QColor(255, 0, 0);
    // No strongest speed to measure against: the arrow stays at its floor.
    if (knotsHigh != 0 && std::isfinite(knots / knotsHigh)) level = knots / knotsHigh;
    // Yellow wins over both colours above: 0.1 knots against a strongest 2.5 is 0.04. The fill is
    // still drawn at 0.1, the floor applied in the renderCurrent call.
    if (level < 0.05f) color = QColor(255, 255, 0);
  }
  // Tested apart from m_isValid: without a direction there is no way to turn the arrow, whatever
  // the speed.
  if (direction == kNoDirection) {
    RenderSvgSymbol(painter, renderAssets, scaleFactor, CURRENT_DEFAULT, QString());
    return -1.0f;
  }

  // Direction 30 on a map turned by a quarter turn (1.5708) gives -60, which becomes 300. Only one
  // turn is added or taken, so the angle ends in 0 to 360 only if the difference was between -360
  // and 720.
  float angle = static_cast<float>(direction - mapRotation * kDegreesPerRadian);
  if (angle > 360) angle -= 360;
  if (angle < 0) angle += 360;
  renderCurrent(painter, scaleFactor, color, std::max(level, 0.1f), angle, smallIcon);
  if (smallIcon) return -1.0f;

  // Lays the number along the shaft without turning it upside down: the result stays between -90
  // and 90. An arrow to the right (90) and one to the left (270) both give 0, and 300 gives 30.
  const float textAngle = angle > 180 ? angle - 270 : angle - 90;
  painter.rotate(textAngle);
  const float speed = DuzSpeed::Convert(DuzSpeedUnits_Knots, speedUnit, knots);
  DuzDepth depth;
  // The speed travels as a depth in metres so that RenderDepth can draw its digits. Asking for
  // metres again below keeps the number unchanged.
  depth.setMeters(speed);
  const bool drawFractional =
      !depth.ToStringFractional(DuzDepthUnits_Meters, 1).isEmpty() && std::fabs(speed) < 10;
  RenderDepth(painter, renderAssets, depth, DuzDepthUnits_Meters, TextureOf(renderAssets, m_textureMapUuid),
              scaleFactor, drawFractional);
  painter.rotate(-textAngle);
  return knots;
}

// Draws the item passed in and writes its m_textureMapUuid, so that item must not be in use
// elsewhere meanwhile. viewOptions must not be null; renderAssets may be.
DuzQImagePtr DuzRenderItem::RenderTideCurrentStation(DuzRenderAssetsPtr renderAssets, DuzRenderItem& renderItem,
                                                     const DuzViewOptionsPtr& viewOptions, double mapRotation,
                                                     int maxLevel) {
  // With detailed stations on, levels up to 12 show the default diamond, 13 to 15 the small live
  // glyph and 16 upwards the large one.
  const bool small = maxLevel < 16;
  const bool live = viewOptions->m_detailedTideStations && maxLevel > 12;
  const bool tide = renderItem.m_featureType == DuzFeatureTypes_TideStation;

  QSize size = TIDE_CURRENT_DEFAULT_SIZE;
  float scale = viewOptions->m_symbolScaleFactor;
  if (live) {
    if (tide) {
      size = small ? TIDE_SMALL_SIZE : TIDE_LARGE_SIZE;
    } else {
      size = small ? CURRENT_SMALL_SIZE : CURRENT_LARGE_SIZE;
    }
    // Only the large live glyph, the one that carries digits, follows the text scale; the same
    // value later selects the digit texture.
    if (!small) scale = viewOptions->m_textScaleFactor;
  }

  // Fractions are cut off: scale 1.25 on 18 x 42 gives 22 x 52 pixels, and the origin below lands
  // at (11, 26).
  auto image = DuzQImagePtr::create(static_cast<int>(scale * size.width()), static_cast<int>(scale * size.height()),
                                    QImage::Format_ARGB32);
  // Transparent, with the same pixel value the digit atlas starts from; a new QImage is not
  // cleared by itself.
  image->fill(19u);
  QPainter painter(image.data());
  painter.setWorldTransform(QTransform::fromTranslate(image->width() / 2, image->height() / 2));

  if (!live) {
    painter.scale(scale, scale);
    QSvgRenderer& renderer = tide ? TIDE_DEFAULT : CURRENT_DEFAULT;
    const QRect vb = renderer.viewBox();
    // Centres the view box on the origin: 30 x 30 is drawn from (-15, -15).
    renderer.render(&painter, QRectF(-0.5 * vb.width(), -0.5 * vb.height(), vb.width(), vb.height()));
  } else {
    const DuzPresentationPtr presentation = renderAssets.isNull() ? DuzPresentationPtr() : renderAssets->m_presentation;
    if (!presentation.isNull()) {
      // Must come before the drawing calls, which look up their digit texture by this uuid.
      renderItem.m_textureMapUuid =
          presentation->GetSoundingTextureUuid(SoundingTextStyle(*presentation), scale, QColor());
    }
    // The painter is passed on unscaled, unlike in the default branch, because both functions
    // apply the scale themselves.
    if (tide) {
      renderItem.RenderTide(painter, renderAssets, scale, small, viewOptions->m_depthUnits, viewOptions->m_gpsDateTime);
    } else {
      renderItem.RenderCurrent(painter, renderAssets, scale, static_cast<float>(mapRotation), small,
                               viewOptions->m_speedUnits, viewOptions->m_gpsDateTime);
    }
  }
  // Ends painting before the image is handed to the caller.
  painter.end();
  return image;
}

}  // namespace DuzLib
