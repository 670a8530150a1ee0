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

// One root for the whole test program, for what lives as long as the
// process and keeps the root it first saw (the card driver's hot-plug thread
// watches that root's "/dev"). Call activate() before use.
TempRoot& shared_root();

}  // namespace test_support
