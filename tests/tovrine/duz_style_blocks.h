// Blocks of the style tables for the engine's tests: a block of an id over
// bytes, and the one Qt GUI application that fonts need, on the offscreen
// platform (fontconfig stands another face in for a family it lacks).
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QtGlobal>

#include <string>

#include "tovrine/DuzBlock.h"

namespace duz_test {

inline DuzLib::DuzBlockPtr StyleBlock(DuzLib::DuzBlockId id, const QByteArray& payload) {
  return DuzLib::DuzBlockPtr::create(payload, id, DuzLib::DuzBlockFlags_None, 0);
}

// One payload a reader must refuse, and the text it refuses it with.
struct Refusal {
  const char* what;
  QByteArray bytes;
  std::string error;
};

// Made on first use and kept to the end of the process (Qt allows one, and
// it cannot be destroyed safely while Qt's own statics go). The platform
// variable is put back as it was once the application has chosen its
// platform.
inline void EnsureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "tovrine_tests";
  static char* argv[] = {name, nullptr};
  const bool had = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
  const QByteArray before = qgetenv("QT_QPA_PLATFORM");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* const app = new QGuiApplication(argc, argv);
  (void)app;
  if (had) {
    qputenv("QT_QPA_PLATFORM", before);
  } else {
    qunsetenv("QT_QPA_PLATFORM");
  }
}

// Collects the lines of Qt's message channel while it lives, then puts the
// previous handler back.
class QtMessages {
 public:
  QtMessages() { previous_ = qInstallMessageHandler(&QtMessages::Take); }
  ~QtMessages() {
    qInstallMessageHandler(previous_);
    Lines().clear();
  }
  QtMessages(const QtMessages&) = delete;
  QtMessages& operator=(const QtMessages&) = delete;
  static QStringList& Lines() {
    static QStringList lines;
    return lines;
  }

 private:
  static void Take(QtMsgType, const QMessageLogContext&, const QString& text) { Lines().append(text); }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace duz_test
