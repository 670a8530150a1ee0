/*
 * Runs a test's closure inside a real task: the start function takes no arguments, so the closure
 * and its finished flag pass through two statics, leaving room for one body at a time.
 */
#include "chart_env.h"

#include <pthread.h>

#include <thread>

namespace chart_test {

namespace {

std::function<void()> s_body;
std::atomic<bool> s_done{false};

void run_body() {
  s_body();
  s_done = true;
}

}  // namespace

// Tries from a second thread, so a lock the caller itself still holds counts as taken.
bool mutex_free() {
  bool taken = false;
  std::thread other([&] {
    taken = pthread_mutex_trylock(&g_U_CHART_CACHE_mutex) == 0;
    if (taken) pthread_mutex_unlock(&g_U_CHART_CACHE_mutex);
  });
  other.join();
  return taken;
}

void ChartTaskTest::SetUp() {
  table_ = test_support::make_task_table(16384);
  for (TASK t : {CHARTTASK, NAVTASK, CHARTINFOTASK, VIEWTASK, HTMLTASK, CHART3DTASK, MENUTASK, STARTTASK}) {
    // Task ids count from 1: id 1 uses entry 0.
    table_[t - 1].TParamStartFunction = run_body;
  }
  test_support::init_service_tables(table_.data());
  U_CHART_CACHE_vInit();
}

void ChartTaskTest::TearDown() {
  U_CHART_CACHE_vCloseAllChartFiles();
  test_support::end_virtual_clock();
}

void ChartTaskTest::run_in(TASK task, const std::function<void()>& body) {
  start_in(task, body);
  ASSERT_TRUE(ended(task)) << "task " << task << " did not end";
}

void ChartTaskTest::start_in(TASK task, const std::function<void()>& body) {
  s_body = body;
  // Cleared before the start, or ended() could accept the previous run's flag.
  s_done = false;
  ASSERT_EQ(L_TASK_Start(task), 0);
}

bool ChartTaskTest::ended(TASK task) {
  // The body sets the flag while its task still runs, so bAlive must drop too.
  return test_support::eventually([task] { return s_done.load() && !TASK_psBlock(task)->bAlive.load(); }, 60000);
}

}  // namespace chart_test
