#include "app/watch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"

namespace {

constexpr MBOX kWatchMailbox = M_DUMMY;
constexpr U64 kLineSpacingMs = 100;  // at most ten lines a second per item
constexpr U32 kIdleWaitMs = 1000;

struct Watched {
  FOURCHARID id;
  U64 lastLineMs;
  bool logged;  // a line was written (lastLineMs counts)
  bool held;    // a change waits for its interval to end
  DB_DATA_TYPE heldValue;
  BOOLEAN heldValid;
};

std::mutex s_mutex;  // guards the thread's start and stop
std::thread s_thread;
std::atomic<bool> s_stop{false};
std::atomic<bool> s_started{false};
std::vector<FOURCHARID> s_ids;  // the subscriptions of the running watcher

std::string id_text(FOURCHARID id) { return FOURCHARID_Name(id).text; }

// The ids of the list; a malformed one is refused with a line.
std::vector<FOURCHARID> parse_ids(const char* list) {
  std::vector<FOURCHARID> ids;
  std::string item;
  const std::string text = list;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ',') {
      item += text[i];
      continue;
    }
    bool printable = item.size() == 4;
    for (char c : item) printable = printable && c > ' ' && c < 0x7F;
    if (printable) {
      ids.push_back(MAKE_FOURCHARID(item[0], item[1], item[2], item[3]));
    } else if (!item.empty() || i < text.size()) {
      log_me("watch: item \"%.16s\" refused (an id is four printable characters)", item.c_str());
    }
    item.clear();
  }
  return ids;
}

void write_line(FOURCHARID id, DB_DATA_TYPE value, BOOLEAN bValid) {
  log_me("%s", watch::value_line(id, value, bValid).c_str());
}

void run(std::vector<Watched> items) {
  svc_clock::sim_join_expected("watch");
  while (!s_stop.load()) {
    // Wait for the next notice, or until the first held change is due.
    U64 now = svc_clock::mono_ms();
    U64 wait = kIdleWaitMs;
    for (const Watched& w : items) {
      if (!w.held) continue;
      const U64 due = w.lastLineMs + kLineSpacingMs;
      wait = std::min<U64>(wait, due > now ? due - now : 0);
    }
    MSGHEADER* msg =
        wait == 0 ? L_MBOX_Receive(kWatchMailbox) : L_MBOX_ReceiveWaitTicks(kWatchMailbox, static_cast<TICKS>(wait));
    now = svc_clock::mono_ms();
    if (msg != nullptr) {
      const auto* notice = reinterpret_cast<const MESSAGE_NEW_DATA*>(msg);
      if (notice->Header.Cmd == CMD_ID_NEW_DATA) {
        for (Watched& w : items) {
          if (w.id != notice->FourCharId) continue;
          if (!w.logged || now - w.lastLineMs >= kLineSpacingMs) {
            write_line(w.id, notice->dbValue, notice->bValid);
            w.logged = true;
            w.held = false;
            w.lastLineMs = now;
          } else {
            w.held = true;
            w.heldValue = notice->dbValue;
            w.heldValid = notice->bValid;
          }
        }
      }
      H_MEMORY_vDumpMail(msg);
    }
    for (Watched& w : items) {
      if (w.held && now - w.lastLineMs >= kLineSpacingMs) {
        write_line(w.id, w.heldValue, w.heldValid);
        w.held = false;
        w.lastLineMs = now;
      }
    }
  }
}

}  // namespace

namespace watch {

std::string value_line(FOURCHARID id, DB_DATA_TYPE value, BOOLEAN bValid) {
  DB_ATTRIBUTES extra{};
  DATA_FORMAT format = DF_UNSIGNED32;
  // The format lookup ends the process for the types it has none for (a
  // position, a waypoint, a plain or fixed-point number, the engine and wind
  // types): those print as their raw 32 bits.
  const auto has_format = [](DATA_TYPE t) {
    return t != D_POSITION && t != D_WAYPOINT && t != D_UNSIGNED32 && t != D_FIXED_POINT && t <= D_DISTANCE_SHORT;
  };
  if (H_DATABASE_bFetch(id, nullptr, nullptr, &extra) && has_format(extra.DataType)) {
    format = H_DATABASE_DataType(extra.DataType);
  }
  char number[48];
  switch (format) {
    case DF_FLOAT:
      std::snprintf(number, sizeof number, "%.9g", static_cast<double>(value.fVal));
      break;
    case DF_SIGNED32:
      std::snprintf(number, sizeof number, "%d", static_cast<int>(value.s32Val));
      break;
    default:
      std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(value.u32Val));
      break;
  }
  return "watch " + id_text(id) + " = " + number + (bValid ? " (valid)" : " (invalid)");
}

void start(const char* ids) {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (s_thread.joinable()) return;
  std::vector<Watched> items;
  for (FOURCHARID id : parse_ids(ids)) {
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetch(id, nullptr, &valid, nullptr)) log_me("watch %s not created yet", id_text(id).c_str());
    H_DATABASE_bRegisterForDataWithConditions(id, kWatchMailbox, TRUE, TRUE, FALSE);
    items.push_back(Watched{id, 0, false, false, DB_DATA_TYPE{}, FALSE});
    s_ids.push_back(id);
  }
  if (items.empty()) return;
  // The present values first, then every change.
  H_DATABASE_vSendMailboxAllRegisteredItems(kWatchMailbox);
  s_stop.store(false);
  svc_clock::sim_expect();
  s_thread = std::thread(run, std::move(items));
}

void stop() {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (!s_thread.joinable()) return;
  s_stop.store(true);
  // A message wakes the thread from its wait (the clock may be a test's).
  auto* wake = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN);
  if (L_MBOX_Send(kWatchMailbox, &wake->msghdr, 0, 0) != 0) H_MEMORY_vFree(wake);
  s_thread.join();
  for (FOURCHARID id : s_ids) H_DATABASE_vUnregisterMailbox(id, kWatchMailbox);
  s_ids.clear();
  while (MSGHEADER* msg = L_MBOX_Receive(kWatchMailbox)) H_MEMORY_vDumpMail(msg);
}

}  // namespace watch

void WATCH_vStart() {
  const char* ids = std::getenv("TORVEX_WATCH");
  if (ids == nullptr || s_started.exchange(true)) return;
  watch::start(ids);
  // The unit ends with exit(): the watcher is left to end with the process.
  std::lock_guard<std::mutex> lock(s_mutex);
  if (s_thread.joinable()) s_thread.detach();
}
