// A double of the sonar's outside hooks (sonar/sonar_hooks.h): the default
// table with the entries tests watch replaced by recorders, and a scripted
// playback reader. Header-only; install() puts it in force, uninstall() puts
// the default table back.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "sonar/sonar_hooks.h"

class SonarHookDouble {
 public:
  struct Read {
    U32 result;
    BEAM beam;
    U32 delayMs;
  };
  struct Columns {
    BEAM beam;
    U32 transducer;
    U32 count;  // columns asked for in this call
  };

  static SonarHookDouble& instance() {
    static SonarHookDouble d;
    return d;
  }

  void install() {
    std::lock_guard<std::mutex> l(m);
    columns.clear();
    reads.clear();
    readCalls = 0;
    seeks = 0;
    historyPresent = false;
    prepareCalls = 0;
    saved = 0;
    table = SONAR_defaultHooks();
    table.historyPresent = [] { return instance().historyPresent ? TRUE : FALSE; };
    table.addColumns = [](U32 n, BEAM b, U32 t) {
      std::lock_guard<std::mutex> g(instance().m);
      instance().columns.push_back({b, t, n});
    };
    table.readPing = [](PING_DESCRIPTOR* p, U32* delay, U32, BOOLEAN* seek) -> U32 {
      SonarHookDouble& d = instance();
      std::lock_guard<std::mutex> g(d.m);
      ++d.readCalls;
      if (*seek) ++d.seeks;
      *seek = FALSE;  // the card seeks with this read
      if (d.reads.empty()) {
        *delay = 0;
        return 0;
      }
      const Read r = d.reads.front();
      d.reads.pop_front();
      p->Beam = r.beam;
      *delay = r.delayMs;
      return r.result;
    };
    table.prepareForPlayback = [] { ++instance().prepareCalls; };
    table.saveRawData = [](const PING_DESCRIPTOR*) { ++instance().saved; };
    SONAR_vSetHooks(&table);
  }
  void uninstall() { SONAR_vSetHooks(nullptr); }

  void script(const std::vector<Read>& list) {
    std::lock_guard<std::mutex> l(m);
    reads.assign(list.begin(), list.end());
  }
  std::vector<Columns> columns_added() {
    std::lock_guard<std::mutex> l(m);
    return columns;
  }
  int read_calls() {
    std::lock_guard<std::mutex> l(m);
    return readCalls;
  }
  int seeks_asked() {
    std::lock_guard<std::mutex> l(m);
    return seeks;
  }

  SONAR_HOOKS table{};
  bool historyPresent = false;
  int prepareCalls = 0;
  int saved = 0;

 private:
  std::mutex m;  // guards columns, reads and readCalls
  std::vector<Columns> columns;
  std::deque<Read> reads;
  int readCalls = 0;
  int seeks = 0;
};
