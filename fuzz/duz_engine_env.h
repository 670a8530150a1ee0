// What the chart engine's fuzz targets share: Qt's messages dropped, the
// offscreen GUI application that fonts and painting need, a call
// through which only the engine's own exceptions may pass quietly (any other
// exception ends the run as a finding), and a chart of our chart writer
// written once at start.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QGuiApplication>
#include <QtGlobal>

#include "temp_folder.h"
#include "tovrine/DuzException.h"

namespace duz_fuzz {

inline void dropQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// Drops Qt's messages and makes the process's one offscreen GUI application
// (text needs fonts, and fonts a GUI application), named after the target.
inline void startGuiApplication(const char* target) {
  qInstallMessageHandler(dropQtMessages);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static std::string name = target;
  static char* argv[] = {name.data(), nullptr};
  static QGuiApplication app(argc, argv);
}

template <typename F>
void engine(F f) {
  try {
    f();
  } catch (const DuzLib::DuzException&) {
  } catch (const DuzLib::DuzNotImplementedException&) {
  }
}

// The same for the tide readers, whose failures are DuzTideCurrentException
// as well.
template <typename F>
void tide(F f) {
  try {
    f();
  } catch (const DuzLib::DuzException&) {
  } catch (const DuzLib::DuzTideCurrentException&) {
  }
}

// The checkout a target was built from: the folder above the one holding
// `file` (a fuzz target's __FILE__, which the build may give relative to the
// build folder, the folder above the one holding the program).
inline std::string sourceDir(const char* file) {
  std::filesystem::path path(file);
  if (path.is_relative()) path = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / path;
  return std::filesystem::weakly_canonical(path).parent_path().parent_path().string();
}

// Writes the chart of tools/duzgen/descriptions/<description>.json into a
// new temporary folder named <prefix>XXXXXX (made here and removed at exit)
// with our chart writer; the run ends when the writer fails. Answers the main
// file's path.
inline std::string writeChart(const char* file, const char* prefix, const char* description) {
  static const std::string folder = fuzz_env::make_temp_folder(prefix);
  std::atexit([] { std::filesystem::remove_all(folder); });
  const std::string source = sourceDir(file);
  const std::string command = "/usr/bin/python3 '" + source + "/tools/duzgen/duzgen.py' '" + source +
                              "/tools/duzgen/descriptions/" + description + ".json' '" + folder + "' >/dev/null";
  const int written = std::system(command.c_str());
  if (!WIFEXITED(written) || WEXITSTATUS(written) != 0) {
    std::fprintf(stderr, "the chart writer failed: %s\n", command.c_str());
    std::abort();
  }
  return folder + "/" + description + ".duz";
}

}  // namespace duz_fuzz
