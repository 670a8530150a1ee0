#include "runtime/path_map.h"

#include <cstdlib>
#include <mutex>

namespace path_map {
namespace {

// Guards the cached root. Neither is ever destroyed: a detached thread (the
// key reader, the serial relay) may map a path while the process ends, after
// the static destructors have run.
std::mutex& s_mutex = *new std::mutex;
std::string& s_root = *new std::string;
bool s_loaded = false;

void load_locked() {
  if (s_loaded) return;
  const char* env = std::getenv("TORVEX_ROOT");
  std::string r = (env != nullptr && env[0] != '\0') ? env : "/";
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  s_root = r;
  s_loaded = true;
}

}  // namespace

const std::string& root() {
  std::lock_guard<std::mutex> lock(s_mutex);
  load_locked();
  return s_root;
}

std::string map(std::string_view unit_path) {
  if (unit_path.empty() || unit_path.front() != '/') return std::string(unit_path);
  std::string out;
  {
    // Copied under the lock: a test's reset may load another root while a
    // thread of the unit maps a path.
    std::lock_guard<std::mutex> lock(s_mutex);
    load_locked();
    if (s_root == "/") return std::string(unit_path);
    out = s_root;
  }
  out.append(unit_path);
  return out;
}

void reset_for_tests() {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_loaded = false;
}

}  // namespace path_map
