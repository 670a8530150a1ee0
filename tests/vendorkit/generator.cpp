/*
 * Runs the Python chart generator and other shell commands for the tests and reads back the files
 * they leave. Commands go through one runner that gathers their output and status. The chart
 * writers turn that into a single string, empty on success and otherwise the command with its
 * output, so a test can compare it with "" and show the reason. Loading a file that can't be
 * opened gives an empty vector.
 */
#include "generator.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/test_paths.h"

namespace generator {

// *status is what pclose returns, a wait status in which exit code 1 arrives as 256 on Linux, so
// compare it with 0. It is -1 when popen fails.
std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  *status = pclose(p);
  return out;
}

bool have_gmt() {
  int status = 0;
  run("command -v gmt >/dev/null", &status);
  return status == 0;
}

namespace {

std::string tool() { return std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tools/charts/make_charts.py"; }

std::string checked(const std::string& command) {
  int status = 0;
  const std::string out = run(command, &status);
  return status == 0 ? std::string() : command + " failed:\n" + out;
}

}  // namespace

std::string region(const std::string& path, double west, double south, double east, double north,
                   const std::string& resolution, bool companions) {
  std::ostringstream cmd;
  // The stream's default of six digits would round 18.123456 degrees to 18.1235.
  cmd.precision(10);
  cmd << tool() << " region " << path << " --bbox " << west << ' ' << south << ' ' << east << ' ' << north
      << " --resolution " << resolution << (companions ? " --companions" : "");
  return checked(cmd.str());
}

std::string world(const std::string& dir, const std::string& name) {
  return checked(tool() + " world " + dir + " --only " + name);
}

std::vector<std::uint8_t> bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace generator
