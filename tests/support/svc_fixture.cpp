#include "support/svc_fixture.h"

#include <ctime>
#include <mutex>

#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/svc_clock.h"
#include "runtime/svc_log.h"

namespace svc_test {

namespace {
std::mutex s_linesMutex;
std::vector<std::string> s_lines;  // guarded by s_linesMutex

void capture_sink(const char* text) {
  std::lock_guard<std::mutex> lock(s_linesMutex);
  s_lines.emplace_back(text);
}

void real_sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}
}  // namespace

std::array<TASK_PARAM, ntasks> make_task_table(U16 stack, PRIORITY priority) {
  std::array<TASK_PARAM, ntasks> table{};
  for (TASK_PARAM& row : table) row = TASK_PARAM{stack, priority, nullptr};
  return table;
}

void init_service_tables(const TASK_PARAM* table) {
  svc_clock::use_virtual();
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  for (auto& flag : task_disabled) flag.store(FALSE);
  TASK_vSetTable(table);
  TASK_Init();
}

void end_virtual_clock() { svc_clock::use_real(); }

bool eventually(const std::function<bool()>& done, int real_ms) {
  for (int i = 0; i < real_ms; ++i) {
    if (done()) return true;
    real_sleep_ms(1);
  }
  return done();
}

void settle(int real_ms) { real_sleep_ms(real_ms); }

LogCapture::LogCapture() {
  {
    std::lock_guard<std::mutex> lock(s_linesMutex);
    s_lines.clear();
  }
  SVC_vSetLogSink(capture_sink);
}

LogCapture::~LogCapture() { SVC_vSetLogSink(nullptr); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(s_linesMutex);
  return s_lines;
}

bool LogCapture::contains(const std::string& part) const {
  for (const std::string& line : lines()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace svc_test
