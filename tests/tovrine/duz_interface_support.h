// What the tests of the engine interface share: a guard that keeps every
// file-level variable of the interface (and the chart catalogue) and puts it
// back, the road chart of the frame's main road written under the
// interface's theme names, and a progress object that moves the virtual
// clock before each tile.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/h_tick.h"
#include "runtime/svc_clock.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_main_road_chart.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzChartStore.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"
#include "tovrine/WebMercator.h"

namespace duz_interface_support {

// A copy of the station the search kept, taken under its lock.
struct DuzKeptTideStation {
  DuzLib::DuzTideStationPtr station;  // null: no station
  DuzLib::DuzFeatureTypes type = DuzLib::DuzFeatureTypes_Unknown;
  int s32FileIndex = 0;
  int s32StationIndex = 0;
  DuzLib::DuzFileWithBackgroundPtr set;  // null when that set is gone
};

inline DuzKeptTideStation rGetKeptTideStation() {
  const std::lock_guard<std::mutex> lock(m_tideStationMutex);
  return {currentTideStation, eTideStationType, m_s32CurrentTideStationFileIndex, m_s32CurrentTideStationIndex,
          m_currentTideStationSet.toStrongRef()};
}

// Keeps every variable of the interface at construction and puts it back at
// destruction; the catalogue is emptied at both ends. The icon slots own
// their pixels: they are emptied at destruction rather than put back.
class InterfaceGuard {
 public:
  InterfaceGuard() {
    DuzLib::DuzChartStore::instance()->clear();
    Swap();
  }
  ~InterfaceGuard() {
    Swap();
    DuzLib::DuzChartStore::instance()->clear();
  }
  InterfaceGuard(const InterfaceGuard&) = delete;
  InterfaceGuard& operator=(const InterfaceGuard&) = delete;

 private:
  // The first call copies every variable aside (leaving it as it was); the
  // second puts the copies back.
  void Swap() {
    if (!saved_) {
      saved_ = true;
      Save();
    } else {
      Restore();
    }
  }
  void Save();
  void Restore();

  bool saved_ = false;
  DuzLib::DuzViewOptionsPtr viewOptions_;
  DuzLib::DuzViewPtr view_;
  DuzLib::DuzFileWithBackgroundPtr set_;
  DuzLib::DuzRenderAssetsPtr assets_;
  std::map<int, DuzRenderState> states_;
  QHash<QString, QSharedPointer<DuzLib::DuzChartInfo>> chartInfo_;
  int initQt_ = 0, initDuzChart_ = 0, width_ = 0, height_ = 0;
  double lat_ = 0, lon_ = 0, rotation_ = 0, meterPerPixel_ = 0, mmPerPixel_ = 0, webY_ = 0, webX_ = 0;
  BOOLEAN fast_ = FALSE;
  U32 start_ = 0, previousTime_ = 0;
  S64 gps_ = 0;
  BOOLEAN textSize_ = 0, iconSize_ = 0, night_ = 0, international_ = 0;
  Duz_Unit depthUnit_ = Duz_Feet;
  Duz_Speed_Unit speedUnit_ = Duz_MilesPerHour;
  int zoneShift_ = 0;
  BOOLEAN soundingFilter_ = 0, rockFilter_ = 0, contourFilter_ = 0;
  double soundingRange_ = 0, rockRange_ = 0, contourMin_ = 0, contourMax_ = 0;
  BOOLEAN shading_ = 0, highlight_ = 0, shallow_ = 0;
  int shadingColor_ = 0, blue_ = 0;
  double shadingMin_ = 0, shadingMax_ = 0, shallowMax_ = 0;
  BOOLEAN bands_[4] = {};
  double bandMin_[4] = {}, bandMax_[4] = {};
  int bandColor_[4] = {};
  MWL_COLOR_PALETTE palettes_[11];
  DuzLib::DuzQueryItemsPtr queryResult_;
  DuzLib::DuzQueryItems queryItems_;
  DuzKeptTideStation kept_;
  QWeakPointer<DuzLib::DuzFileWithBackground> keptSet_;
};

inline MWL_COLOR_PALETTE* const kPalettes[11] = {
    &m_DepthShadingMw1Day,          &m_DepthShadingMw1Night,         &m_DepthShadingMw2Day,
    &m_DepthShadingMw2Night,        &m_DepthShadingTraditionDay,     &m_DepthShadingTraditionNight,
    &m_DepthShadingBlueDay,         &m_DepthShadingBlueNight,        &m_DepthShadingBlueInvertedDay,
    &m_DepthShadingBlueInvertedNight, &m_ActiveDepthShadingColorPalette};
inline std::atomic<BOOLEAN>* const kBands[4] = {&m_bDepthHighlight1, &m_bDepthHighlight2, &m_bDepthHighlight3,
                                               &m_bDepthHighlight4};
inline double* const kBandMin[4] = {&m_dDepthHighlight1MinRangeinMeter, &m_dDepthHighlight2MinRangeinMeter,
                                    &m_dDepthHighlight3MinRangeinMeter, &m_dDepthHighlight4MinRangeinMeter};
inline double* const kBandMax[4] = {&m_dDepthHighlight1MaxRangeinMeter, &m_dDepthHighlight2MaxRangeinMeter,
                                    &m_dDepthHighlight3MaxRangeinMeter, &m_dDepthHighlight4MaxRangeinMeter};
inline int* const kBandColor[4] = {&m_s32DepthHighlight1Color, &m_s32DepthHighlight2Color, &m_s32DepthHighlight3Color,
                                   &m_s32DepthHighlight4Color};

inline void InterfaceGuard::Save() {
  viewOptions_ = m_viewOptions;
  view_ = m_pDuzView;
  set_ = m_pDuzFileWithBackground;
  assets_ = m_pRenderAssets;
  states_ = m_renderStateMap;
  chartInfo_ = m_chartInfo;
  initQt_ = s32InitQt;
  initDuzChart_ = s32InitDuzChart;
  width_ = m_s32ViewWidth;
  height_ = m_s32ViewHeight;
  lat_ = m_dLatitude;
  lon_ = m_dLongitude;
  rotation_ = m_dRotation;
  meterPerPixel_ = m_dMeterPerPixel;
  mmPerPixel_ = m_dMMPerPixel;
  webY_ = m_dLatitudeWebMY;
  webX_ = m_dLongitudeWebMX;
  fast_ = m_bFastRendering;
  start_ = m_u32StartRenderingTimer;
  previousTime_ = m_u32PreviousPositionTime;
  gps_ = m_s64GpsTimeInMSec.load();
  textSize_ = m_bTextSize;
  iconSize_ = m_bIconSize;
  night_ = m_bNightMode;
  international_ = m_bInternational;
  depthUnit_ = m_eDepthUnit;
  speedUnit_ = m_eSpeedUnit;
  zoneShift_ = m_s32TimeZoneShiftinSeconds;
  soundingFilter_ = m_bSoundingFilter;
  rockFilter_ = m_bRockFilter;
  contourFilter_ = m_bContourLinesFilter;
  soundingRange_ = m_dSoundingFilterRange;
  rockRange_ = m_dRockFilterRange;
  contourMin_ = m_dContourLinesMinRange;
  contourMax_ = m_dContourLinesMaxRange;
  shading_ = m_bDepthShading;
  highlight_ = m_bDepthHighlight;
  shallow_ = m_bShallowWaterHighlight;
  shadingColor_ = m_s32DepthShadingColor;
  blue_ = m_s32DepthShadingColorBlue;
  shadingMin_ = m_dDepthShadingMinRangeinMeter;
  shadingMax_ = m_dDepthShadingMaxRangeinMeter;
  shallowMax_ = m_dShallowWaterHighlightMaxRangeinMeter;
  for (int i = 0; i < 4; ++i) {
    bands_[i] = kBands[i]->load();
    bandMin_[i] = *kBandMin[i];
    bandMax_[i] = *kBandMax[i];
    bandColor_[i] = *kBandColor[i];
  }
  for (int i = 0; i < 11; ++i) palettes_[i] = *kPalettes[i];
  queryResult_ = m_QueryResult;
  if (m_QueryResult) queryItems_ = *m_QueryResult;
  const std::lock_guard<std::mutex> lock(m_tideStationMutex);
  kept_.station = currentTideStation;
  kept_.type = eTideStationType;
  kept_.s32FileIndex = m_s32CurrentTideStationFileIndex;
  kept_.s32StationIndex = m_s32CurrentTideStationIndex;
  keptSet_ = m_currentTideStationSet;
}

inline void InterfaceGuard::Restore() {
  m_viewOptions = viewOptions_;
  m_pDuzView = view_;
  m_pDuzFileWithBackground = set_;
  m_pRenderAssets = assets_;
  m_renderStateMap = states_;
  m_chartInfo = chartInfo_;
  s32InitQt = initQt_;
  s32InitDuzChart = initDuzChart_;
  m_s32ViewWidth = width_;
  m_s32ViewHeight = height_;
  m_dLatitude = lat_;
  m_dLongitude = lon_;
  m_dRotation = rotation_;
  m_dMeterPerPixel = meterPerPixel_;
  m_dMMPerPixel = mmPerPixel_;
  m_dLatitudeWebMY = webY_;
  m_dLongitudeWebMX = webX_;
  m_bFastRendering = fast_;
  m_u32StartRenderingTimer = start_;
  m_u32PreviousPositionTime = previousTime_;
  m_s64GpsTimeInMSec.store(gps_);
  m_bTextSize = textSize_;
  m_bIconSize = iconSize_;
  m_bNightMode = night_;
  m_bInternational = international_;
  m_eDepthUnit = depthUnit_;
  m_eSpeedUnit = speedUnit_;
  m_s32TimeZoneShiftinSeconds = zoneShift_;
  m_bSoundingFilter = soundingFilter_;
  m_bRockFilter = rockFilter_;
  m_bContourLinesFilter = contourFilter_;
  m_dSoundingFilterRange = soundingRange_;
  m_dRockFilterRange = rockRange_;
  m_dContourLinesMinRange = contourMin_;
  m_dContourLinesMaxRange = contourMax_;
  m_bDepthShading = shading_;
  m_bDepthHighlight = highlight_;
  m_bShallowWaterHighlight = shallow_;
  m_s32DepthShadingColor = shadingColor_;
  m_s32DepthShadingColorBlue = blue_;
  m_dDepthShadingMinRangeinMeter = shadingMin_;
  m_dDepthShadingMaxRangeinMeter = shadingMax_;
  m_dShallowWaterHighlightMaxRangeinMeter = shallowMax_;
  for (int i = 0; i < 4; ++i) {
    kBands[i]->store(bands_[i]);
    *kBandMin[i] = bandMin_[i];
    *kBandMax[i] = bandMax_[i];
    *kBandColor[i] = bandColor_[i];
  }
  for (int i = 0; i < 11; ++i) *kPalettes[i] = palettes_[i];
  m_QueryResult = queryResult_;
  if (m_QueryResult) *m_QueryResult = queryItems_;
  for (ICON& slot : m_QueryIcons) {
    delete[] static_cast<const U8*>(slot.pBitmap);
    slot = ICON{};
    slot.eCompression = ICON_PNG_IMAGE32;
  }
  m_QueryIconIndex = 0;
  const std::lock_guard<std::mutex> lock(m_tideStationMutex);
  currentTideStation = kept_.station;
  eTideStationType = kept_.type;
  m_s32CurrentTideStationFileIndex = kept_.s32FileIndex;
  m_s32CurrentTideStationIndex = kept_.s32StationIndex;
  m_currentTideStationSet = keptSet_;
}

// The virtual clock for one test: standing still until the test moves it.
// The service layer counts its free-running milliseconds from the first
// reading on this clock.
class VirtualClock {
 public:
  VirtualClock() { svc_clock::use_virtual(svc_clock::mono_ns() + 10000000000ull); }
  ~VirtualClock() { svc_clock::use_real(); }
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;
};

// The theme names the interface selects with the switches the tests use.
inline constexpr const char* kDayTheme = "Small-Icons_Small-Text_Day_USA";
inline constexpr const char* kNightTheme = "Large-Icons_Large-Text_Night_International";

// A script of the road chart that writes, for every entry of `python_charts`
// (a Python list of (file name, header fields, build text or None)), the
// chart into the folder `folder`. The chart carries the interface's two theme
// names beside its own "Day".
inline std::string RoadCharts(const std::string& folder, const std::string& python_charts) {
  std::string script = duz_main_road::kScript;
  script = script.substr(0, script.find("os.makedirs("));
  script += "import copy\n"
            "P = desc['presentation']\n"
            "for t in ('" + std::string(kDayTheme) + "', '" + std::string(kNightTheme) + "'):\n"
            "    P['themes'][t] = colours\n"
            "    P['texts'][t] = P['texts']['Day']\n"
            "for name, header, text in " + python_charts + ":\n"
            "    d = copy.deepcopy(desc)\n"
            "    d['name'] = name\n"
            "    if header: d['header'] = header\n"
            "    if text is not None: d['build_number_text'] = text\n"
            "    duzgen.write_files(duzgen.build(d), os.path.join(out, '" + folder + "'))\n"
            "print('written')\n";
  return script;
}

// The interface's view of the road: its centre, and its scale of 3 Web
// Mercator metres per pixel as ground metres.
inline void SetRoadView(double rotationDegrees = 0.0) {
  const double lat = DuzLib::WebMercator::YToLat(duz_main_road::kCentreY);
  const double lon = DuzLib::WebMercator::XToLon(duz_main_road::kCentreX);
  SetViewPosition(lat, lon);
  SetViewRotation(rotationDegrees);
  SetViewScale(duz_main_road::kMetresPerPixel * DuzLib::WebMercator::MetersPerMercatorMeter(lat));
}

// A progress object of the interface that sets the virtual clock before each
// tile: before tile i (from 0) the clock reads `start` plus offset(i)
// milliseconds (never moved back). Counts its calls.
class SteppedProgress : public RenderProgressRenderAllFrames {
 public:
  SteppedProgress(S32* percentage, U32 start, std::function<U32(int)> offset)
      : RenderProgressRenderAllFrames(percentage), start_(start), offset_(std::move(offset)) {}
  void RenderProgressCallback() override {
    ++calls;
    if (offset_ && m_tileIndex < m_tileCount) {
      const U32 target = start_ + offset_(m_tileIndex);
      const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
      if (target > now) svc_clock::advance_ms(target - now);
    }
    RenderProgressRenderAllFrames::RenderProgressCallback();
  }
  int calls = 0;

 private:
  U32 start_;
  std::function<U32(int)> offset_;
};

// Installs a stepped progress object in the render state of `viewId`.
inline QSharedPointer<SteppedProgress> InstallProgress(int viewId, std::function<U32(int)> offset) {
  DuzRenderState& state = m_renderStateMap[viewId];
  auto progress = QSharedPointer<SteppedProgress>::create(&state.s32RenderingPercentage,
                                                          H_TICK_u32ReadFreeRunningTimerInMilliSeconds(),
                                                          std::move(offset));
  state.renderProgress = progress;
  return progress;
}

// Frames of view `viewId` into `buffer` (width x height) as the chart-source
// layer asks for them, until the view reports 100 and a full render (at most
// five); each frame must be taken. The last percentage.
inline S32 RenderUntilComplete(std::vector<quint16>& buffer, int width, int height, int viewId = 0) {
  for (int i = 0; i < 5; ++i) {
    SetFastRendering(GetRenderingPercentage(viewId) == 0 ? TRUE : FALSE);
    vSetDuzViews();
    EXPECT_EQ(vRenderDuzChart(width, height, buffer.data(), viewId), 0);
    if (GetRenderingPercentage(viewId) == 100 && m_renderStateMap[viewId].bPreviousRenderFull) break;
  }
  return GetRenderingPercentage(viewId);
}

// One RGB565 pixel of a buffer of `width` (even) pixels per row.
inline quint16 Pixel(const std::vector<quint16>& buffer, int width, double x, double y) {
  return buffer[static_cast<size_t>(static_cast<int>(y)) * static_cast<size_t>(width) + static_cast<size_t>(static_cast<int>(x))];
}

}  // namespace duz_interface_support
