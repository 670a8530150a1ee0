// Charts for the engine's tests, written by our chart writer (tools/duzgen,
// python) into a temporary folder: a snippet runs with the writer's
// container (`K`) and records (`R`) modules imported, `out` the folder, and
// `save(chart, name)` writing a chart's main and segment files there. What
// the snippet prints comes back (the python oracles' answers).
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// A file's bytes; empty when it cannot be read.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the writer made of a snippet, kept for the rest of a test run: each
// test runs in a process of its own, and the suites' charts were written
// again by python in every one of them (a third of the CPU time of the
// engine's tests, each alone).
// scripts/test.sh names a folder of the run's own in TORVEX_TEST_WRITER_CACHE
// and removes it after the run; without it nothing is kept. The writer is
// deterministic (no random numbers, no fresh uuids), so a snippet written into
// a fresh folder makes the same files every time; an output that names its
// folder (a path the snippet was given) is not kept.
class WriterCache {
 public:
  // Copies the kept files of `snippet` into `folder` and gives what python
  // printed; false when nothing is kept for it.
  static bool Fetch(const std::string& snippet, const std::string& folder, std::string* printed) {
    const std::string entry = Entry(snippet);
    if (entry.empty() || FileText(entry + "/snippet.py") != snippet || !std::filesystem::is_directory(entry + "/files")) {
      return false;
    }
    std::error_code error;
    std::filesystem::copy(entry + "/files", folder, std::filesystem::copy_options::recursive, error);
    if (error) {
      // The folder is fresh again for python.
      for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        std::filesystem::remove_all(item.path(), error);
      }
      return false;
    }
    *printed = FileText(entry + "/printed.txt");
    return true;
  }

  // Keeps the files python wrote into `folder` (the script aside) and what it
  // printed. Two processes storing the same snippet at once: the first rename
  // wins and the other's copy is dropped.
  static void Store(const std::string& snippet, const std::string& folder, const std::string& printed) {
    const std::string entry = Entry(snippet);
    if (entry.empty() || std::filesystem::exists(entry)) return;
    if (printed.find(folder) != std::string::npos) return;
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string staging = entry + ".part" + std::to_string(::getpid());
    fs::create_directories(staging + "/files", error);
    if (error) return;
    bool keep = true;
    for (const auto& item : fs::recursive_directory_iterator(folder, error)) {
      const fs::path rel = fs::relative(item.path(), folder, error);
      if (rel == ".writer.py") continue;
      const fs::path to = fs::path(staging) / "files" / rel;
      if (item.is_directory()) {
        fs::create_directories(to, error);
      } else {
        keep = keep && FileText(item.path().string()).find(folder) == std::string::npos;
        fs::copy_file(item.path(), to, error);
      }
      if (error || !keep) break;
    }
    if (!error && keep) {
      std::ofstream(staging + "/snippet.py", std::ios::binary) << snippet;
      std::ofstream(staging + "/printed.txt", std::ios::binary) << printed;
      if (::rename(staging.c_str(), entry.c_str()) == 0) return;
    }
    fs::remove_all(staging, error);
  }

 private:
  static std::string Entry(const std::string& snippet) {
    const char* root = std::getenv("TORVEX_TEST_WRITER_CACHE");
    if (root == nullptr || *root == '\0') return {};
    return std::string(root) + "/" + std::to_string(std::hash<std::string>{}(snippet));
  }
};

class ChartFolder {
 public:
  ChartFolder() : folder_(test_support::kFolderOnly) {}

  const std::string& path() const { return folder_.path(); }
  std::string file(const std::string& name) const { return folder_.path() + "/" + name; }

  // Runs the snippet; `ok` tells whether python ended with status 0. Into a
  // fresh folder, a snippet's output is taken from the run's writer cache
  // when an earlier test process of the run wrote it (WriterCache above).
  std::string Write(const std::string& snippet, bool* ok = nullptr) const {
    std::error_code error;
    const bool fresh = std::filesystem::is_empty(folder_.path(), error) && !error;
    std::string output;
    if (fresh && WriterCache::Fetch(snippet, folder_.path(), &output)) {
      if (ok != nullptr) *ok = true;
      return output;
    }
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
    if (fresh && status == 0) WriterCache::Store(snippet, folder_.path(), output);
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
