// Shared set-up of the database, settings-store and shutdown tests: a data
// directory of the test's own and the change notices found in a mailbox (the
// service tables come from svc_fixture.h).
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "temp_root.h"

namespace db_test {

// TORVEX_ROOT and TORVEX_CWD (root + "/data") in a temporary folder for the
// life of the object.
class DataDir {
 public:
  DataDir() { root_.activate("/data"); }
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;

  const std::string& root() const { return root_.path(); }
  const std::string& data() const { return data_; }
  std::string file(const std::string& name) const { return data_ + "/" + name; }

 private:
  test_support::TempRoot root_{test_support::kFolderOnly};
  std::string data_ = root_.path() + "/data";
};

struct Notice {
  FOURCHARID id;
  U32 value;
  BOOLEAN valid;
};

// Takes every message out of the mailbox; the change notices among them are
// returned in arrival order. Every message is released.
inline std::vector<Notice> drain(MBOX mbox) {
  std::vector<Notice> notices;
  while (MSGHEADER* header = L_MBOX_Receive(mbox)) {
    const auto* msg = reinterpret_cast<const MESSAGE_NEW_DATA*>(header);
    if (msg->Header.Cmd == CMD_ID_NEW_DATA) {
      notices.push_back(Notice{msg->FourCharId, msg->dbValue.u32Val, msg->bValid});
    }
    H_MEMORY_vDumpMail(header);
  }
  return notices;
}

inline std::string read_file(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace db_test

namespace db_test {

// The data directory of a death test. The child of a "threadsafe" death test
// runs the test body again from the start; it finds the parent's folder in
// the environment and reports into it, so the parent can read "FATAL.LOG".
class DeathDir {
 public:
  DeathDir() {
    if (const char* inherited = std::getenv(kVariable)) {
      data_ = inherited;
    } else {
      owned_ = std::make_unique<test_support::TempRoot>(test_support::kFolderOnly);
      data_ = owned_->path();
      ::setenv(kVariable, data_.c_str(), 1);
    }
    ::setenv("TORVEX_CWD", data_.c_str(), 1);
    L_UTILS_vResetPathnameForTests();
  }
  ~DeathDir() {
    if (owned_) ::unsetenv(kVariable);
    ::unsetenv("TORVEX_CWD");
    L_UTILS_vResetPathnameForTests();
  }
  DeathDir(const DeathDir&) = delete;
  DeathDir& operator=(const DeathDir&) = delete;

  std::string fatal_log() const { return read_file(data_ + "/FATAL.LOG"); }

 private:
  static constexpr const char* kVariable = "TORVEX_TEST_DEATH_CWD";
  std::unique_ptr<test_support::TempRoot> owned_;
  std::string data_;
};

}  // namespace db_test
