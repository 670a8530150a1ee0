// Blocks of the style tables for the engine's tests: a block of an id over
// bytes, text style tables, and the one Qt GUI application that fonts need,
// on the offscreen platform (fontconfig stands another face in for a family
// it lacks).
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QtGlobal>

#include <initializer_list>
#include <string>

#include "tests/tovrine/duz_bytes.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzTextDefinitionTable.h"

namespace duz_test {

inline DuzLib::DuzBlockPtr StyleBlock(DuzLib::DuzBlockId id, const QByteArray& payload) {
  return DuzLib::DuzBlockPtr::create(payload, id, DuzLib::DuzBlockFlags_None, 0);
}

// A line definition record: foreground colour index and thickness, casing
// colour index and thickness (-1 for no colour).
inline DuzLib::DuzLineDefinitionStruct StyleLineDefinition(DuzLib::Int32 colour, DuzLib::Int32 thickness,
                                                           DuzLib::Int32 background,
                                                           DuzLib::Int32 backgroundThickness) {
  DuzLib::DuzLineDefinitionStruct line;
  line.ColorIndex = colour;
  line.Thickness = thickness;
  line.BackgroundColorIndex = background;
  line.BackgroundThickness = backgroundThickness;
  return line;
}

// A text style record (block 776) and a block of such records after a
// header of `headerSize` bytes, each stored as `recordSize` bytes.
struct TextStyle {
  DuzLib::Int32 font = 4;
  DuzLib::Int16 colour = 0, outlineColour = 1;
  DuzLib::byte outlineThickness = 0;
  DuzLib::Int16 size = 0;
  DuzLib::sbyte spacing = 0;
  DuzLib::byte style = 0;

  void Put(Bytes& b) const {
    b.i32(font).i16(colour).i16(2).i16(3).i16(outlineColour);
    b.u8(outlineThickness).u8(1).u8(2).u8(3).u8(4).u8(1).u8(1).u8(0);
    b.i8(5).i8(-5).i8(2).i8(20);
    b.i16(size).i8(spacing).u8(style);
  }
};

inline DuzLib::DuzTextDefinitionTable TextTable(std::initializer_list<TextStyle> styles, DuzLib::Int32 headerSize = 12,
                                               DuzLib::Int32 recordSize = 28) {
  Bytes b;
  b.i32(headerSize).u32(77).i32(recordSize).zeros(headerSize - 12);
  for (const TextStyle& s : styles) {
    Bytes one;
    s.Put(one);
    b.raw(one.get().left(recordSize)).zeros(recordSize - 28 > 0 ? recordSize - 28 : 0);
  }
  return DuzLib::DuzTextDefinitionTable(StyleBlock(DuzLib::DuzBlockId_TextDefinitions, b.get()));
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
