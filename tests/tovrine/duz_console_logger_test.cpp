// The engine's console logger: the layout of its lines, the five severity
// gates, the indentation of nested scopes, the levels scopes and timers set,
// and the times it takes from the service layer's clock (run virtually here).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "runtime/svc_clock.h"
#include "tovrine/ConsoleLogger.h"
#include "tovrine/duz_style_blocks.h"

using DuzLib::ConsoleLogger;

namespace {

// 2026-03-04 05:06:07.089 UTC.
constexpr S64 kLoggerWallStartMs = 1772600767089LL;
const QString kLoggerTime = QStringLiteral("2026-03-04 05:06:07.089");

class ConsoleLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { svc_clock::use_virtual(1000ull * 1000000000ull, kLoggerWallStartMs * 1000000); }
  void TearDown() override { svc_clock::use_real(); }

  // A line as the logger lays it out: "Vx", the time and the indentation,
  // then the rest; every item is followed by one space.
  static QString Line(const QString& time, int indent, const QString& rest) {
    return QStringLiteral("Vx  ") + time + QLatin1Char(' ') + QString(indent, QLatin1Char(' ')) + QLatin1Char(' ') +
           rest;
  }
  static QStringList& Lines() { return duz_test::QtMessages::Lines(); }

  // Which of UltraInfo, Info, DebugMsg, Warn and Error write a line now.
  static std::string OpenGates() {
    Lines().clear();
    ConsoleLogger::UltraInfo(1, QStringLiteral("u"));
    ConsoleLogger::Info(2, QStringLiteral("i"));
    ConsoleLogger::DebugMsg(3, QStringLiteral("d"));
    ConsoleLogger::Warn(4, QStringLiteral("w"));
    ConsoleLogger::Error(5, QStringLiteral("e"));
    std::string open;
    for (const QString& line : Lines()) {
      const QString tail = line.section(QLatin1Char(' '), -3, -3);
      open += tail.toStdString();
    }
    Lines().clear();
    return open;
  }

  duz_test::QtMessages capture_;
};

TEST_F(ConsoleLoggerTest, LineLayoutAndTime) {
  ConsoleLogger::Warn(42, QStringLiteral("message"));
  ASSERT_EQ(Lines().size(), 1);
  EXPECT_EQ(Lines()[0], QStringLiteral("Vx  2026-03-04 05:06:07.089  message [42] "));
  // The time is the service layer's clock, to the millisecond.
  svc_clock::advance_ms(1500);
  ConsoleLogger::Error(-3, QStringLiteral("two words"));
  ASSERT_EQ(Lines().size(), 2);
  EXPECT_EQ(Lines()[1], QStringLiteral("Vx  2026-03-04 05:06:08.589  two words [-3] "));
  // Items go over as 8-bit text: nothing is quoted, a character outside
  // Latin-1 becomes '?'.
  ConsoleLogger::Warn(0, QStringLiteral("\"q\" \u00e9\u4e2d"));
  ASSERT_EQ(Lines().size(), 3);
  EXPECT_EQ(Lines()[2], QStringLiteral("Vx  2026-03-04 05:06:08.589  \"q\" \u00e9? [0] "));
}

TEST_F(ConsoleLoggerTest, TimeIsLocal) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "IST-5:30", 1);  // UTC+05:30, no zone files needed
  tzset();
  ConsoleLogger::Warn(1, QStringLiteral("m"));
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  ASSERT_EQ(Lines().size(), 1);
  EXPECT_EQ(Lines()[0], Line(QStringLiteral("2026-03-04 10:36:07.089"), 0, QStringLiteral("m [1] ")));
}

TEST_F(ConsoleLoggerTest, SeverityGates) {
  // Initially level 2: DebugMsg, Warn and Error are written.
  EXPECT_EQ(OpenGates(), "dwe");
  // A gate opens when the level is at most its threshold: UltraInfo 0,
  // Info 1, DebugMsg 2, Warn 3, Error 4.
  const struct {
    int level;
    const char* open;
  } cases[] = {
      {-1, "uidwe"}, {0, "uidwe"}, {1, "idwe"}, {2, "dwe"}, {3, "we"}, {4, "e"}, {5, ""},
  };
  for (const auto& c : cases) {
    ConsoleLogger scope("gates.cpp", "Gates", 10, c.level);
    EXPECT_EQ(OpenGates(), c.open) << "level " << c.level;
  }
  EXPECT_EQ(OpenGates(), "dwe");
  // The writer's own line goes into its line: the message, then the number.
  ConsoleLogger scope("gates.cpp", "Gates", 10, 0);
  Lines().clear();
  ConsoleLogger::UltraInfo(7, QStringLiteral("ultra"));
  ConsoleLogger::Info(8, QStringLiteral("info"));
  ConsoleLogger::DebugMsg(9, QStringLiteral("debug"));
  ASSERT_EQ(Lines().size(), 3);
  EXPECT_EQ(Lines()[0], Line(kLoggerTime, 2, QStringLiteral("ultra [7] ")));
  EXPECT_EQ(Lines()[1], Line(kLoggerTime, 2, QStringLiteral("info [8] ")));
  EXPECT_EQ(Lines()[2], Line(kLoggerTime, 2, QStringLiteral("debug [9] ")));
}

TEST_F(ConsoleLoggerTest, ScopeLines) {
  {
    ConsoleLogger outer("/a/b/c.cpp", "Outer", 12, 2);
    svc_clock::advance_ms(3);
    {
      ConsoleLogger inner("plain.cpp", "Inner", 0, 2);
      svc_clock::advance_ms(250);
    }
    {
      ConsoleLogger withArg("dir/sub/arg.cpp", "WithArg", 7, QStringLiteral("x=1"));
      svc_clock::advance_ms(1);
    }
    ConsoleLogger emptyName("folder/", "NoName", 5, 2);
  }
  const QStringList expected = {
      Line(kLoggerTime, 0, QStringLiteral("Outer c.cpp[12] >>> ")),
      Line(QStringLiteral("2026-03-04 05:06:07.092"), 2, QStringLiteral("Inner plain.cpp >>> ")),  // line 0: no number
      Line(QStringLiteral("2026-03-04 05:06:07.342"), 2, QStringLiteral("Inner plain.cpp <<< 250 ms ")),
      Line(QStringLiteral("2026-03-04 05:06:07.342"), 2, QStringLiteral("WithArg(x=1) arg.cpp[7] >>> ")),
      Line(QStringLiteral("2026-03-04 05:06:07.343"), 2, QStringLiteral("WithArg arg.cpp <<< 1 ms ")),
      Line(QStringLiteral("2026-03-04 05:06:07.343"), 2, QStringLiteral("NoName [5] >>> ")),
      Line(QStringLiteral("2026-03-04 05:06:07.343"), 2, QStringLiteral("NoName  <<< 0 ms ")),
      Line(QStringLiteral("2026-03-04 05:06:07.343"), 0, QStringLiteral("Outer c.cpp <<< 254 ms ")),
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(ConsoleLoggerTest, NestingIndentsToFourteenScopes) {
  std::vector<std::unique_ptr<ConsoleLogger>> scopes;
  const auto indentNow = [] {
    Lines().clear();
    ConsoleLogger::Warn(1, QStringLiteral("w"));
    EXPECT_EQ(Lines().size(), 1);
    const QString line = Lines().value(0);
    Lines().clear();
    // After "Vx", the time and its space: the indentation, then one space.
    const int start = 4 + kLoggerTime.size() + 1;
    int spaces = 0;
    while (start + spaces < line.size() && line[start + spaces] == QLatin1Char(' ')) ++spaces;
    return spaces - 1;
  };
  const int expectedOpen[] = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 28, 28};
  for (int depth = 1; depth <= 16; ++depth) {
    Lines().clear();
    scopes.push_back(std::make_unique<ConsoleLogger>("n.cpp", "Nest", depth, 2));
    // The entry line carries the indentation from before the scope.
    ASSERT_EQ(Lines().size(), 1);
    EXPECT_EQ(Lines()[0],
              Line(kLoggerTime, std::min(2 * (depth - 1), 28), QStringLiteral("Nest n.cpp[%1] >>> ").arg(depth)));
    EXPECT_EQ(indentNow(), expectedOpen[depth - 1]) << depth << " scopes";
  }
  // Back to 15, 14 and 13 open scopes: 28, 28, 26.
  const int expectedClosed[] = {28, 28, 26};
  for (int expected : expectedClosed) {
    Lines().clear();
    scopes.pop_back();
    // The exit line carries the indentation after the scope.
    ASSERT_EQ(Lines().size(), 1);
    EXPECT_EQ(Lines()[0], Line(kLoggerTime, expected, QStringLiteral("Nest n.cpp <<< 0 ms ")));
    EXPECT_EQ(indentNow(), expected);
  }
  while (!scopes.empty()) scopes.pop_back();
  EXPECT_EQ(indentNow(), 0);
}

TEST_F(ConsoleLoggerTest, LevelZeroScopeLetsUltraInfoThrough) {
  EXPECT_EQ(OpenGates(), "dwe");
  {
    ConsoleLogger scope("z.cpp", "Zero", 1, 0);
    EXPECT_EQ(OpenGates(), "uidwe");
    {
      // A scope with an argument sets level 2 until it ends.
      ConsoleLogger withArg("z.cpp", "Arg", 2, QStringLiteral("a"));
      EXPECT_EQ(OpenGates(), "dwe");
    }
    EXPECT_EQ(OpenGates(), "uidwe");
  }
  EXPECT_EQ(OpenGates(), "dwe");
}

TEST_F(ConsoleLoggerTest, TimerSetsLevelTwoForAll) {
  {
    ConsoleLogger outer("t.cpp", "Outer", 1, 0);
    {
      ConsoleLogger inner("t.cpp", "Inner", 2, 4);
      EXPECT_EQ(OpenGates(), "e");
      {
        ConsoleLogger timer(9, QStringLiteral("tick"));
        EXPECT_EQ(OpenGates(), "dwe");  // nothing written when it starts
        svc_clock::advance_ms(40);
      }
      ASSERT_EQ(Lines().size(), 1);
      EXPECT_EQ(Lines()[0], Line(QStringLiteral("2026-03-04 05:06:07.129"), 4, QStringLiteral("tick [9] === 40 ms ")));
      // The level stays 2 after the timer; the nesting is unchanged.
      EXPECT_EQ(OpenGates(), "dwe");
    }
    // The inner scope restores the level from before it opened.
    EXPECT_EQ(OpenGates(), "uidwe");
  }
  EXPECT_EQ(OpenGates(), "dwe");
}

}  // namespace
