// Charts for the engine's benchmarks: a python script run with our chart
// writer (tools/duzgen, its folder as the script's first argument) that
// writes into a new folder (the second argument). The program ends when the
// folder cannot be made or the script fails.
#pragma once

#include <QFile>
#include <QString>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "../support/source_dir.h"

namespace duz_bench {

// Answers the new folder, named after `prefix` under $TMPDIR (or /tmp); the
// caller removes it.
inline std::string WriteCharts(const char* prefix, const char* script) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + prefix + "_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  {
    QFile file(QString::fromStdString(pattern + "/writer.py"));
    if (!file.open(QIODevice::WriteOnly) || file.write(script) < 0) std::abort();
  }
  const std::string command = "/usr/bin/python3 '" + pattern + "/writer.py' '" + TORVEX_SOURCE_DIR +
                              "/tools/duzgen' '" + pattern + "'";
  if (std::system(command.c_str()) != 0) std::abort();
  return pattern;
}

}  // namespace duz_bench
