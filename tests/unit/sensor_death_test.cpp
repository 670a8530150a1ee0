// A sensor task whose mailbox item is already held by a stronger owner
// cannot be reached: its start is fatal ("FATAL.LOG", exit status 10).
#include <gtest/gtest.h>

#include <string>

#include "support/database_env.h"
#include "unit/t_acc.h"
#include "unit/t_battery.h"
#include "unit/t_speed.h"
#include "unit/t_temp.h"
#include "sensor_env.h"

namespace {

using SensorDeathTest = sensor_test::Sensors;

// The item is taken at P_HIGHEST before the task starts, so the task's own publication of its
// mailbox is refused.
TEST_F(SensorDeathTest, ARefusedMailboxPublicationIsFatal) {
  const struct {
    const char* item;
    void (*start)();
    const char* text;
  } cases[] = {
      {"TBAT", T_BATTERY_vStart, "Somebody else registered the Battery Task Maibox"},
      {"TTEM", T_TEMP_vStart, "Somebody else registered the Water Temperature Task Maibox"},
      {"TSPD", T_SPEED_vStart, "Somebody else registered the Speed Task Maibox"},
      {"TAUX", T_ACC_vStart, "Somebody else registered the Accessory Communications Task Maibox"},
  };
  for (const auto& c : cases) {
    db_test::DeathDir dir;
    // The statement runs in a child process, so the seized item and the exit stay there and the
    // next row starts unaffected. The dup2 call sends standard output to standard error, where the
    // expected text is looked for.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(c.item[0], c.item[1], c.item[2], c.item[3]), 99, P_HIGHEST,
                                          D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
          c.start();
        },
        ::testing::ExitedWithCode(10), c.text);
    // The same text must also have reached the log file in this row's directory.
    EXPECT_NE(dir.fatal_log().find(c.text), std::string::npos) << c.item;
  }
}

}  // namespace
