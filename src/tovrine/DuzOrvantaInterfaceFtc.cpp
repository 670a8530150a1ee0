// Follow the contour through the flat interface: the pick of a depth contour
// near a position, the two highlight contours of the pick and the path, kept
// as copies in the interface's globals and handed out one point at a time in
// degrees. Nothing in the unit calls these; they serve a steering consumer.
#include "tovrine/DuzOrvantaInterface.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "tovrine/DuzContourFollower.h"
#include "tovrine/DuzOrvantaInterfaceState.h"
#include "tovrine/WebMercator.h"

using namespace DuzLib;

Tovrine::DuzChartFtc* m_pDuzChartFtc = nullptr;
Tovrine::DuzChartContour m_DuzHighlightContourLeft;
Tovrine::DuzChartContour m_DuzHighlightContourRight;
Tovrine::DuzChartContour m_DuzHighlightContourFollow;

namespace {

// The search radius of a pick, in ground metres.
constexpr double kFtcMinRadiusMeters = 4.0;
constexpr double kFtcMaxRadiusMeters = 100.0;

void ClearPick() {
  delete m_pDuzChartFtc;
  m_pDuzChartFtc = nullptr;
  m_DuzHighlightContourLeft.clear();
  m_DuzHighlightContourRight.clear();
  m_DuzHighlightContourFollow.clear();
}

TOVRINELATLONG PointOf(const Tovrine::DuzChartContour& contour, U32 u32Index) {
  TOVRINELATLONG point{0.0f, 0.0f};
  if (u32Index >= static_cast<U32>(contour.size())) return point;
  const DuzMMPointF& offsetPoint = contour.at(static_cast<qsizetype>(u32Index)).offsetPoint;
  point.lat = static_cast<float>(WebMercator::YToLat(offsetPoint.y));
  point.lon = static_cast<float>(WebMercator::XToLon(offsetPoint.x));
  return point;
}

}  // namespace

BOOLEAN bInitFtc(double dLatitude, double dLongitude, double dRaidusInPixel) {
  const DuzDepthRange depthRange(DuzDepth::InvalidDepth(), DuzDepth::InvalidDepth());
  ClearPick();

  // Ground metres, clamped (a radius that is not a number searches the
  // least), then root units as the point search converts them: the
  // follower's radius is in root units.
  double meters = dRaidusInPixel * m_dMeterPerPixel;
  if (!(meters >= kFtcMinRadiusMeters)) meters = kFtcMinRadiusMeters;
  if (meters > kFtcMaxRadiusMeters) meters = kFtcMaxRadiusMeters;
  const double radius = meters / (WebMercator::MetersPerMercatorMeter(dLatitude) * WebMercator::ec);

  // Icons and texts are measured at scale 1.0; the copy stays with the
  // render assets after the call.
  const DuzViewOptionsPtr options =
      m_viewOptions ? DuzViewOptionsPtr::create(*m_viewOptions) : DuzViewOptionsPtr::create();
  const bool symbolScaleWasOne = options->m_symbolScaleFactor == 1.0f;
  options->m_textScaleFactor = 1.0f;
  options->m_symbolScaleFactor = 1.0f;
  if (!symbolScaleWasOne) options->m_scaleFactorChanged = true;
  if (m_pRenderAssets) m_pRenderAssets->m_viewOptions = options;

  if (!m_pDuzFileWithBackground || !m_pDuzView) {
    std::printf("bInitFtc: no charts or no view\n");
    return FALSE;
  }
  const DuzLocation location{dLatitude, dLongitude};
  // A chart that fails under the search or the walk (a damaged tile or
  // record) gives no pick rather than ending the caller's task.
  try {
    const DuzContourFollowerPtr follower = DuzContourFollower::Create(
        m_pDuzFileWithBackground, m_pRenderAssets, m_pDuzView->MaxLevel(), location, 0, radius, depthRange);
    if (!follower || !follower->m_found) return FALSE;
    m_pDuzChartFtc = new Tovrine::DuzChartFtc(follower);
    m_pDuzChartFtc->vUpdateHighlightContour(0.0);
  } catch (const std::exception& e) {
    std::printf("bInitFtc: contour not followed: %s\n", e.what());
    ClearPick();
    return FALSE;
  }
  m_DuzHighlightContourLeft = m_pDuzChartFtc->rGetHighlightContourLeft();
  m_DuzHighlightContourRight = m_pDuzChartFtc->rGetHighlightContourRight();
  std::printf("find tovrine contour %d, %d\n", static_cast<int>(m_DuzHighlightContourLeft.size()),
              static_cast<int>(m_DuzHighlightContourRight.size()));
  return TRUE;
}

void vUpdateHighlightContour(double dOffset) {
  std::printf("update tovrine contour selection\n");
  if (m_pDuzChartFtc == nullptr) return;
  m_pDuzChartFtc->vUpdateHighlightContour(dOffset);
  m_DuzHighlightContourLeft = m_pDuzChartFtc->rGetHighlightContourLeft();
  m_DuzHighlightContourRight = m_pDuzChartFtc->rGetHighlightContourRight();
}

void vGetFTCContour(int s32FtcOption, double dLat, double dLon, double dOffset) {
  std::printf("update tovrine contour navigation\n");
  if (m_pDuzChartFtc == nullptr) return;
  // The walk may meet a damaged chart: the path is then what the object
  // holds after it.
  try {
    m_DuzHighlightContourFollow = m_pDuzChartFtc->rGetFTCContour(s32FtcOption, dLat, dLon, dOffset);
  } catch (const std::exception& e) {
    std::printf("vGetFTCContour: %s\n", e.what());
    m_DuzHighlightContourFollow = m_pDuzChartFtc->m_FTCContour;
  }
}

void vClearFtc() { ClearPick(); }

U32 s32GetLeftContourPointCount() { return static_cast<U32>(m_DuzHighlightContourLeft.size()); }

U32 s32GetRightContourPointCount() { return static_cast<U32>(m_DuzHighlightContourRight.size()); }

U32 s32GetFTCContourPointCount() { return static_cast<U32>(m_DuzHighlightContourFollow.size()); }

TOVRINELATLONG vGetLeftContourPoint(U32 u32Index) { return PointOf(m_DuzHighlightContourLeft, u32Index); }

TOVRINELATLONG vGetRightContourPoint(U32 u32Index) { return PointOf(m_DuzHighlightContourRight, u32Index); }

TOVRINELATLONG vGetFTCContourPoint(U32 u32Index) { return PointOf(m_DuzHighlightContourFollow, u32Index); }

double dGetFtcDepth() { return m_pDuzChartFtc != nullptr ? m_pDuzChartFtc->dGetContourDepth() : 0.0; }
