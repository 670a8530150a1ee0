// Charts for the engine's tests, written by our chart writer (tools/duzgen,
// python) into a temporary folder: a snippet runs with the writer's
// container (`K`) and records (`R`) modules imported, `out` the folder, and
// `save(chart, name)` writing a chart's main and segment files there. What
// the snippet prints comes back (the python oracles' answers).
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_root.h"
#include "support/test_paths.h"
#include "tovrine/DuzException.h"

namespace duz_test {

class ChartFolder {
 public:
  ChartFolder() : folder_(test_support::kFolderOnly) {}

  const std::string& path() const { return folder_.path(); }
  std::string file(const std::string& name) const { return folder_.path() + "/" + name; }

  // Runs the snippet; `ok` tells whether python ended with status 0.
  std::string Write(const std::string& snippet, bool* ok = nullptr) const {
    const std::string script_path = folder_.path() + "/.writer.py";
    {
      std::ofstream script(script_path);
      script << "import os, struct, sys, uuid, zlib, random\n"
                "sys.path.insert(0, sys.argv[1])\n"
                "import container as K\n"
                "import records as R\n"
                "out = sys.argv[2]\n"
                "def save(chart, name):\n"
                "    for n, data in chart.files(name).items():\n"
                "        with open(os.path.join(out, n), 'wb') as f: f.write(data)\n"
                "def put(name, data):\n"
                "    with open(os.path.join(out, name), 'wb') as f: f.write(data)\n"
             << snippet << "\n";
    }
    const std::string command = "/usr/bin/python3 '" + script_path + "' '" + std::string(TORVEX_SOURCE_DIR) +
                                "/tools/duzgen' '" + folder_.path() + "'";
    std::string output;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) {
      if (ok != nullptr) *ok = false;
      return output;
    }
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    const int status = ::pclose(p);
    if (ok != nullptr) *ok = status == 0;
    return output;
  }

 private:
  test_support::TempRoot folder_;
};

// The charts of a whole test suite: `Open` in SetUpTestSuite writes the
// snippet into a new folder (a writer that fails fails the suite's set-up
// with what it printed), `Close` in TearDownTestSuite removes it.
class SuiteCharts {
 public:
  void Open(const std::string& snippet) {
    folder_ = std::make_unique<ChartFolder>();
    bool ok = false;
    const std::string printed = folder_->Write(snippet, &ok);
    ASSERT_TRUE(ok) << printed;
  }
  void Close() { folder_.reset(); }
  const ChartFolder* operator->() const { return folder_.get(); }

 private:
  std::unique_ptr<ChartFolder> folder_;
};

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// "name value" pairs a writer snippet printed.
inline std::map<std::string, std::string> Words(const std::string& printed) {
  std::map<std::string, std::string> out;
  std::istringstream in(printed);
  std::string name;
  std::string value;
  while (in >> name >> value) out[name] = value;
  return out;
}

inline long long At(const std::map<std::string, std::string>& words, const std::string& name) {
  return std::stoll(words.at(name));
}

// The message of the DuzException f throws.
template <typename F>
std::string ThrownBy(F f) {
  try {
    f();
  } catch (const DuzLib::DuzException& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

}  // namespace duz_test
