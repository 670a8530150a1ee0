// One feature table used by four threads at once, as the render task and
// the query tasks use a chart's table: every thread decodes features by
// index (the cache evicting under it, since the threads together ask for
// more features than it holds) and loads the cache for runs of tile
// objects under view options. Every thread must see what one thread alone
// sees; the ThreadSanitizer build runs this program too.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_feature_charts.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFeatureTable.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzViewOptions.h"

using namespace DuzLib;
using duz_test::kFeatures;

namespace duz_feature_table_threads_test {

constexpr int kThreads = 4;
constexpr int kRun = 100;  // objects per loadFeatureCache

// What one worker saw: per index its feature's name and depth, and per run
// the feature ids loadFeatureCache kept.
struct Seen {
  std::vector<std::string> features;
  std::vector<std::vector<int>> kept;
};

// Walks every record from 3 on, starting at `start` and wrapping. Records of
// definition 3 (soundings) are only ever loaded with soundings hidden, so
// they are never cached and every run keeps the same objects whatever the
// other threads do.
Seen Work(const DuzFeatureTablePtr& table, int start) {
  DuzViewOptions hidden;
  hidden.SetSpotSounding(false);
  Seen seen;
  const int span = kFeatures - 3;
  std::vector<VectorObjectStruct> run;
  for (int n = 0; n < span; ++n) {
    const int k = 3 + (start + n) % span;
    if (k % 10 != 3) {
      const DuzFeaturePtr f = table->getFeature(k, false);
      seen.features.push_back(std::to_string(k) + " " + f->name().toStdString() + " " +
                              std::to_string(f->duzDepth().ToInt()));
    }
    VectorObjectStruct o;
    o.FeatureId = k;
    run.push_back(o);
    if (static_cast<int>(run.size()) == kRun) {
      std::vector<VectorObjectStruct> kept;
      table->loadFeatureCache(run.data(), kRun, kept, &hidden);
      std::vector<int> ids;
      for (const auto& object : kept) ids.push_back(object.FeatureId);
      seen.kept.push_back(ids);
      run.clear();
    }
  }
  return seen;
}

class FeatureTableThreads : public duz_test::FeatureChartTest {
 protected:
  static DuzFeatureTablePtr Table() { return Open("features.duz")->GetFeatureTable(); }
};

TEST_F(FeatureTableThreads, FourThreadsSeeWhatOneSees) {
  const int starts[kThreads] = {0, 2000, 4000, 6000};
  std::vector<Seen> alone;
  for (int start : starts) alone.push_back(Work(Table(), start));

  const DuzFeatureTablePtr shared = Table();
  std::vector<Seen> together(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { together[t] = Work(shared, starts[t]); });
  }
  for (auto& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(together[t].features, alone[t].features) << t;
    EXPECT_EQ(together[t].kept, alone[t].kept) << t;
  }
  // And one thread alone sees the chart as written: record k of definition
  // k % 10 with the depth 7k; runs keep all but the soundings.
  const Seen& first = alone[0];
  ASSERT_FALSE(first.features.empty());
  EXPECT_EQ(first.features.front(), "4 def4 28");
  EXPECT_EQ(first.features.back(), std::to_string(kFeatures - 1) + " def9 " + std::to_string(7 * (kFeatures - 1)));
  ASSERT_FALSE(first.kept.empty());
  std::vector<int> expected;
  for (int k = 3; k < 3 + kRun; ++k) {
    if (k % 10 != 3) expected.push_back(k);
  }
  EXPECT_EQ(first.kept.front(), expected);
}

}  // namespace duz_feature_table_threads_test
