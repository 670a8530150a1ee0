// The watcher of TORVEX_WATCH: its lines, its rate limit, items that appear
// later, refused ids, and no thread at all when the variable is unset.
#include "app/watch.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

namespace {

class WatchTest : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
  }
  void TearDown() override {
    watch::stop();
    SvcFixture::TearDown();
  }

  // The watcher's lines so far, in order.
  static std::vector<std::string> lines(const test_support::LogCapture& log, const std::string& id) {
    std::vector<std::string> out;
    const std::string text = log.text();
    const std::string key = "watch " + id;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      std::string line = text.substr(at, text.find('\n', at) - at);
      while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(WatchTest, ValuesPrintByTheirDataType) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IDEP"), 8.5015f, P_NORMAL, D_DEPTH, nullptr, 6);
  H_DATABASE_bUpdateEverythingS32(FOURCC("IOFF"), -3, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), 4, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const std::string depth = watch::value_line(FOURCC("IDEP"), DB_FLOAT(8.5015f), TRUE);
  EXPECT_EQ(depth, "watch IDEP = 8.50150013 (valid)");
  // Nine significant digits read back to the same float.
  EXPECT_EQ(std::strtof(depth.c_str() + std::string("watch IDEP = ").size(), nullptr), 8.5015f);
  EXPECT_EQ(watch::value_line(FOURCC("IOFF"), DB_S32(-3), TRUE), "watch IOFF = -3 (valid)");
  EXPECT_EQ(watch::value_line(FOURCC("CCST"), DB_U32(4), FALSE), "watch CCST = 4 (invalid)");
}

TEST_F(WatchTest, TypesWithoutAFormatPrintRaw) {
  // The database's format lookup ends the process for these: the watcher
  // must not ask it.
  const struct {
    char id[5];
    DATA_TYPE type;
  } cases[] = {{"IDWP", D_WAYPOINT}, {"IPOS", D_POSITION}, {"XU32", D_UNSIGNED32},
               {"XFIX", D_FIXED_POINT}, {"XRPM", D_RPM},  {"XWND", D_WIND_SPEED}};
  for (const auto& c : cases) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(c.id), 7, P_NORMAL, c.type, nullptr, DB_NEVER_EXPIRES);
    EXPECT_EQ(watch::value_line(FOURCC(c.id), DB_U32(7), TRUE), std::string("watch ") + c.id + " = 7 (valid)");
  }
  // The last type with a format still prints by it.
  H_DATABASE_bUpdateEverythingFloat(FOURCC("XSHD"), 2.5f, P_NORMAL, D_DISTANCE_SHORT, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(watch::value_line(FOURCC("XSHD"), DB_FLOAT(2.5f), TRUE), "watch XSHD = 2.5 (valid)");
}

TEST_F(WatchTest, TenLinesASecondAtMostAndTheLastValueAlways) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IDEP"), 1.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  test_support::LogCapture log;
  watch::start("IDEP");
  ASSERT_TRUE(test_support::eventually([&] { return lines(log, "IDEP").size() == 1; })) << log.text();
  const U64 begin = svc_clock::mono_ms();
  // A thousand writes a second for a second.
  for (int i = 1; i <= 1000; ++i) {
    H_DATABASE_bUpdateValueFloat(FOURCC("IDEP"), 1.0f + 0.001f * static_cast<float>(i), P_NORMAL);
    svc_clock::advance_ms(1);
    // At the end of each interval a line is due: wait for it, so a watcher
    // that a loaded machine kept from running sees its notices at the time
    // they were sent rather than all at the end.
    if (i % 100 == 0) {
      const std::size_t due = static_cast<std::size_t>(i / 100) + 1;
      ASSERT_TRUE(test_support::eventually([&] { return lines(log, "IDEP").size() >= due; })) << log.text();
    }
  }
  const std::string last = watch::value_line(FOURCC("IDEP"), DB_FLOAT(2.0f), TRUE);
  // The last value comes at the end of its interval at the latest. The
  // watcher's wait runs from the moment it starts waiting: one that read the
  // clock just before this jump waits past it, so the clock goes on moving
  // (a millisecond a look) as it would on a unit.
  svc_clock::advance_ms(100);
  ASSERT_TRUE(test_support::eventually([&] {
    if (lines(log, "IDEP").back() == last) return true;
    svc_clock::advance_ms(1);
    return false;
  })) << log.text();
  const U64 elapsed = svc_clock::mono_ms() - begin;
  const std::vector<std::string> seen = lines(log, "IDEP");
  // The first line at the start, then one line per 100 ms at most.
  EXPECT_LE((seen.size() - 1) * 100, elapsed + 100) << seen.size() << " lines in " << elapsed << " ms";
  EXPECT_GE(seen.size(), 11u);
}

TEST_F(WatchTest, ItemsCreatedLaterAppearAndMalformedIdsAreRefused) {
  test_support::LogCapture log;
  watch::start("ZZZZ,TOOLONG,,ab");
  EXPECT_TRUE(log.contains("watch ZZZZ not created yet"));
  EXPECT_TRUE(log.contains("watch: item \"TOOLONG\" refused"));
  EXPECT_TRUE(log.contains("watch: item \"ab\" refused"));
  EXPECT_TRUE(log.contains("watch: item \"\" refused"));
  H_DATABASE_bUpdateEverythingU32(FOURCC("ZZZZ"), 7, P_NORMAL, D_UNKNOWN, nullptr, 2);
  ASSERT_TRUE(test_support::eventually([&] { return log.contains("watch ZZZZ = 7 (valid)"); }));
  // Timed out: the sweep flags it, and the watcher says so.
  svc_clock::advance_ms(3000);
  H_DATABASE_vSendAllInvalidData();
  EXPECT_TRUE(test_support::eventually([&] { return log.contains("watch ZZZZ = 7 (invalid)"); })) << log.text();
}

int thread_count() {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  if (d == nullptr) return -1;
  while (const dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
  closedir(d);
  return n;
}

TEST_F(WatchTest, WithoutTheVariableNoWatcherStarts) {
  const char* saved = std::getenv("TORVEX_WATCH");
  const std::string keep = saved != nullptr ? saved : "";
  ::unsetenv("TORVEX_WATCH");
  const int before = thread_count();
  WATCH_vStart();
  EXPECT_EQ(thread_count(), before);
  if (saved != nullptr) ::setenv("TORVEX_WATCH", keep.c_str(), 1);
}

}  // namespace
