// AIS over the line into the NMEA task: the bytes of "!AIVDM" sentences in
// the external port's receive queue, taken by the task's receive handling as
// it runs once input is no longer ignored (framing, parser, decoder). With 'SAIS' on the pool fills; off,
// nothing is decoded.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ais_env.h"
#include "nmea/t_nmea_rx.h"
#include "runtime/h_memory.h"
#include "runtime/lsvc_gen.h"

namespace {

class AisLine : public ais_test::AisFixture {
 protected:
  void SetUp() override {
    AisFixture::SetUp();
    ext_ = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    ASSERT_NE(ext_, nullptr);
    H_DATABASE_bUpdateEverythingU32(FOURCC("IDTM"), 1749988800u, P_NORMAL, D_DATETIME, nullptr, DB_NEVER_EXPIRES);
  }
  void send(const std::vector<std::string>& sentences) {
    for (const std::string& s : sentences) {
      queue_bytes(Q_RECEIVE_UART2, "!" + s + "\r\n");
      while (L_QUEUE_Inquire(Q_RECEIVE_UART2) > 0) T_NMEA_vHandleReceive(FALSE, ext_);
    }
  }
  NMEA_PORT_INFO* ext_ = nullptr;
};

TEST_F(AisLine, TrackingOnFillsThePoolOffLeavesItEmpty) {
  std::vector<std::string> traffic;
  for (const char* fields : {"type=1,mmsi=244670316,speed=52,lat=31136850,lon=2627571,course=706,heading=70",
                             "type=18,mmsi=338123456,speed=55,lat=24900000,lon=-42150000,course=2705",
                             "type=5,mmsi=244670316,shipname=RIJNSTROOM,destination=ROTTERDAM"}) {
    for (const std::string& s : ais_test::encode(fields)) traffic.push_back(s);
  }
  ASSERT_EQ(traffic.size(), 4u);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SAIS"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  send(traffic);
  EXPECT_TRUE(ext_->bChannelIsAIS);
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 0u);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SAIS"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  send(traffic);
  ASSERT_EQ(T_NMEA_u32GetAisNumOfTargets(), 2u);
  EXPECT_EQ(T_NMEA_s32GetAisIndex(244670316), 0);
  EXPECT_EQ(T_NMEA_s32GetAisIndex(338123456), 1);
  const aisTargetINFO& t = T_NMEA_pAisPool()->TargetStruct[0].aisInfo;
  EXPECT_STREQ(reinterpret_cast<const char*>(t.Name), "RIJNSTROOM");
  EXPECT_NEAR(t.Sog, 5.2, 1e-9);
  EXPECT_EQ(T_NMEA_pAisPool()->TargetStruct[0].ReceiveLastTime, 1749988800);
  // A sentence whose checksum is wrong never reaches the decoder.
  std::string bad = ais_test::encode("type=1,mmsi=100,lat=0,lon=0")[0];
  bad[bad.size() - 1] = bad[bad.size() - 1] == '0' ? '1' : '0';
  send({bad});
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 2u);
}

}  // namespace
