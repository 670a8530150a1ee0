// The parser against gpsd: the generator's sentences along a track go to
// gpsd through a pseudo-terminal and, byte for byte, through the unit's
// framing and parser on the external port; every gpsd position report is
// compared with what the unit published for the same second.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "nmea_env.h"
#include "nmea/t_nmea_rx.h"
#include "runtime/lsvc_gen.h"
#include "support/gpsd_oracle.h"

namespace {

struct Published {
  U32 time;
  double lat, lon;
  float heading, altitude, speed;
  int epoch;
};

class GpsdOracle : public nmea_test::NmeaFixture {};

TEST_F(GpsdOracle, PositionTimeTrackAltitudeAndSpeedAgreeWithGpsd) {
  U_CONVERT_vInitialiseConversionUtility();
  const std::vector<std::string> epochs =
      test_support::generate_track("--epochs 18 --knots 7.5 --course 84.4 --turn 2.5 --alt 12.5");
  ASSERT_EQ(epochs.size(), 18u);
  std::vector<test_support::GPSD_FIX> fixes;
  std::string why;
  ASSERT_TRUE(test_support::run_gpsd(epochs, &fixes, &why)) << why;

  NMEA_PORT_INFO* ext = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  ASSERT_NE(ext, nullptr);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SDTM"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  std::vector<Published> published;
  for (size_t i = 0; i < epochs.size(); ++i) {
    // In pieces the receive queue holds, as the serial-port task delivers them.
    for (size_t at = 0; at < epochs[i].size(); at += 64) {
      queue_bytes(Q_RECEIVE_UART2, epochs[i].substr(at, 64));
      while (L_QUEUE_Inquire(Q_RECEIVE_UART2) > 0) T_NMEA_vHandleReceive(FALSE, ext);
    }
    Published p{};
    void* pos = nullptr;
    ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("IDTM"), &p.time, nullptr, nullptr));
    ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FOURCC("IPOS"), &pos, nullptr, nullptr));
    p.lat = static_cast<const POSITION*>(pos)->lat;
    p.lon = static_cast<const POSITION*>(pos)->lon;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("IHDG"), &p.heading, nullptr, nullptr));
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("IALT"), &p.altitude, nullptr, nullptr));
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("ISOG"), &p.speed, nullptr, nullptr));
    p.epoch = static_cast<int>(i) + 1;
    published.push_back(p);
  }

  int compared = 0, speeds = 0;
  for (const test_support::GPSD_FIX& f : fixes) {
    // A report gpsd sent before the epoch's RMC arrived (a slow pseudo-terminal
    // on a loaded machine) has no track and a speed of gpsd's own from the
    // position change: it is not the sentence's.
    if (f.mode != 3 || std::isnan(f.track)) continue;
    const long long t = test_support::gpsd_time_seconds(f.time);
    const Published* mine = nullptr;
    for (const Published& p : published) {
      if (p.time == t) mine = &p;
    }
    ASSERT_NE(mine, nullptr) << "no published time for gpsd's " << f.time;
    ++compared;
    EXPECT_NEAR(mine->lat, f.lat, 1e-7) << f.time;
    EXPECT_NEAR(mine->lon, f.lon, 1e-7) << f.time;
    EXPECT_NEAR(mine->heading, f.track, 1e-3) << f.time;
    EXPECT_NEAR(mine->altitude, f.altMSL, 1e-3) << f.time;
    if (mine->epoch >= 10) {
      // The speed ring is full: its mean is the speed sent.
      EXPECT_NEAR(mine->speed, f.speed, 2e-3) << f.time;
      ++speeds;
    }
  }
  EXPECT_GE(compared, 12) << fixes.size() << " reports";
  EXPECT_GE(speeds, 6);
}

}  // namespace
