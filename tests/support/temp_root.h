// The one temporary folder of the tests: created empty under $TMPDIR (or
// /tmp) and removed with everything in it at the end of its life.
//
// A root (the default) is also the unit's TORVEX_ROOT from the start:
// TORVEX_CWD points at "<root>/usr/torvex" and the path mapping is told; the
// variables are cleared again at the end. A plain folder (kFolderOnly) sets
// nothing until activate() is called.
#pragma once

#include <string>

namespace test_support {

class TempRoot {
 public:
  enum class Kind { Root, Folder };
  explicit TempRoot(Kind kind = Kind::Root);
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::string& path() const { return path_; }
  // Makes this folder the unit's root (again, after another test's root),
  // with TORVEX_CWD at `cwd` under it (created).
  void activate(const std::string& cwd = "/usr/torvex") const;
  // The host path of a unit path under this root.
  std::string host(const std::string& unit_path) const { return path_ + unit_path; }

 private:
  std::string path_;
  mutable bool active_ = false;
};

// Makes the folder `root` the unit's root, with TORVEX_CWD at `cwd` under it
// (created): what TempRoot::activate does, for a process that does not own the
// folder (a test's child process, started in its parent's root).
void activate_root(const std::string& root, const std::string& cwd = "/usr/torvex");

inline constexpr TempRoot::Kind kFolderOnly = TempRoot::Kind::Folder;

// One run of a test program (made by its main, before anything else). A
// death test's child and a test's child process end by the exit under test,
// without their fixtures' clean-up, and a folder held by an object that lives
// as long as the process is never removed either; so the temporary folders
// and files the tests make are listed in a folder of the run (named to the
// children by the variable TORVEX_TEST_RUN_FOLDER), and the program that
// started the run removes them with that folder when it ends. Paths stay as
// short as without a run: nothing is made inside the run's folder but the
// list (and Qt's runtime files, when XDG_RUNTIME_DIR names no folder).
class TestRun {
 public:
  TestRun();
  ~TestRun();
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

 private:
  std::string folder_;  // empty in a child, which removes nothing
};

// The folder temporary files go in: TMPDIR when set and not empty, else /tmp.
std::string temporary_base();

// Lists `path` (a temporary folder or file just made) for removal at the end
// of the run, in case the process never removes it itself.
void remove_at_run_end(const std::string& path);

// One root for the whole test program, for what lives as long as the
// process and keeps the root it first saw (the card driver's hot-plug thread
// watches that root's "/dev"). Call activate() before use.
TempRoot& shared_root();

}  // namespace test_support
