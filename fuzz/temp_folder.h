// A fuzz target's own temporary folder, made under $TMPDIR when it is set
// and not empty, else under /tmp. scripts/fuzz.sh gives each target's run a
// TMPDIR of its own and removes it after the run, so whatever a target leaves
// behind (libFuzzer often ends the process without running its at-exit
// handlers) goes with it.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace fuzz_env {

// Makes a new folder named <prefix>XXXXXX (mkdtemp fills in the X's) and
// answers its path; the run ends when it cannot be made.
inline std::string make_temp_folder(const char* prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string path = base != nullptr && *base != '\0' ? base : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path != "/") path += '/';
  path += prefix;
  path += "XXXXXX";
  if (mkdtemp(path.data()) == nullptr) std::abort();
  return path;
}

}  // namespace fuzz_env
