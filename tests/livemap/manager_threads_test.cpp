// The chart task's re-centre and the view thread's raw-data look-up against
// the live-mapping task's slices. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator.h"
#include "load_env.h"

namespace {

using namespace livemap_test;

class ManagerThreadsTest : public LoadTest {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    U_LIVEMAPPER_vInit();
    U_LIVEMAPPER_vSetDefaults();
  }
  void TearDown() override {
    s_bMapWeaverOn = FALSE;
    s_s32HasLiveDataCnt = 0;
    s_bPendingMappingTrigger = FALSE;
    s_s32PendingMappingTriggerCntDown = 0;
    U_LIVEMAPPER_vSetChartPosition(34.103941, -84.206975);
    LoadTest::TearDown();
  }
};

// The chart's positions: the longitude is a function of the latitude, so a
// pair read half old and half new is seen.
double chart_long(double lat) { return kLong + (lat - kLat) * 3.0; }

TEST_F(ManagerThreadsTest, ChartRecentresAndViewLookupsBesideTheTaskSlices) {
  for (int i = 0; i < 200; ++i) {
    U_LIVEMAPPER_bProcessNewData(lat_at(i % 20 * 10.0), long_at(i / 20 * 10.0), 4.0F, -1.0F, -1.0F);
  }
  U_LIVEMAPPER_vUpdateCenterPosition(kLat, kLong);
  std::atomic<bool> done{false};
  std::atomic<int> scheduled{0}, looked{0};
  std::thread chart([&] {
    for (int i = 0; !done.load(); ++i) {
      const double lat = lat_at(i % 2 == 0 ? 400.0 : -400.0);
      if (U_LIVEMAPPER_vUpdateChartCenterPosition(lat, chart_long(lat)) != FALSE) ++scheduled;
      (void)U_LIVEMAPPER_bIsRecordingOn();
    }
  });
  std::thread view([&] {
    while (!done.load()) {
      (void)U_LIVEMAPPER_bRawDataCloseToCursor(lat_at(50.0), kLong, 6.0);
      ++looked;
    }
  });
  bool paired = true;
  // The task: slices, a raw switch now and then, and the deferred re-centre
  // as the task makes it, each time the chart has asked for one.
  for (int tick = 0; tick < 400 || scheduled.load() < 3 || looked.load() < 3; ++tick) {
    U_LIVEMAPPER_bUpdateManager();
    if (tick % 50 == 25) U_LIVEMAPPER_vSwitchDisplayMode(tick % 100 == 25 ? FALSE : TRUE, FALSE);
    if (s_bPendingMappingTrigger.exchange(FALSE) != FALSE) {
      double lat = 0, lon = 0;
      U_LIVEMAPPER_vGetChartPosition(&lat, &lon);
      paired = paired && lon == chart_long(lat);
      U_LIVEMAPPER_vUpdateCenterPosition(lat, lon);
    }
    if (tick > 100000) break;
  }
  done.store(true);
  chart.join();
  view.join();
  EXPECT_TRUE(paired);
  EXPECT_GE(scheduled.load(), 3);
  EXPECT_GE(looked.load(), 3);
}

}  // namespace
