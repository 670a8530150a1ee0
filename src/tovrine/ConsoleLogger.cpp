/*
 * Writes the logger's lines through qDebug and keeps the class-wide level and indentation that
 * scopes change. Opening a scope saves the current level, raises the nesting depth, writes the
 * entry line and then indents; destroying it restores the level and the indentation before it
 * writes the exit line. The one-line writers compare the same level with their thresholds, while
 * scope and timer lines are written whatever the level is. Scopes have to end in the reverse order
 * of their making, because the level is restored from a stack.
 */
#include "tovrine/ConsoleLogger.h"

#include "runtime/svc_clock.h"

#include <QDebug>

namespace DuzLib {

// At 2, DebugMsg, Warn and Error write their lines, and Info and UltraInfo stay silent.
int ConsoleLogger::m_debugLevel = 2;
QStack<int> ConsoleLogger::m_debugLevelStack;
int ConsoleLogger::m_nestingLevel = 0;
QString ConsoleLogger::m_nestString;

namespace {

// Deeper scopes than this share the deepest indentation.
constexpr int kMaxIndentedScopes = 14;

QDateTime Now() { return QDateTime::fromMSecsSinceEpoch(svc_clock::wall_ns() / 1000000); }

QString ShortFileName(const char* file) {
  const QString name = QString::fromLatin1(file);
  return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// One debug message of the given items, each followed by one space and
// handed over as 8-bit text (so never quoted). The line keeps the space
// after its last item: Qt 6's stream would chop it, Qt 4's did not.
void Emit(std::initializer_list<QString> items) {
  // The message goes out when this object is destroyed at the end of the function, so all items
  // land in one line.
  QDebug out = qDebug().nospace().noquote();
  for (const QString& item : items) out << QString::fromLatin1(item.toLatin1()) << ' ';
}

QString TimeText() { return Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")); }

}  // namespace

void ConsoleLogger::OpenScope(const char* file, const char* function, int debugLevel) {
  m_function = QString::fromLatin1(function);
  m_file = ShortFileName(file);
  m_isTimer = false;
  // The old level is saved before it is replaced; the destructor pops it.
  m_debugLevelStack.push(m_debugLevel);
  m_debugLevel = debugLevel;
  ++m_nestingLevel;
}

ConsoleLogger::ConsoleLogger(const char* file, const char* function, int line, int debugLevel) {
  OpenScope(file, function, debugLevel);
  WriteLine(m_file, m_function, line, QStringLiteral(">>>"));
  // The entry line is written before the indentation grows.
  if (m_nestingLevel <= kMaxIndentedScopes) m_nestString += QStringLiteral("  ");
  // Taken last, so that the time spent writing the entry line is not counted.
  m_startTime = Now();
}

ConsoleLogger::ConsoleLogger(const char* file, const char* function, int line, const QString& arg) {
  OpenScope(file, function, 2);
  m_arg = arg;
  WriteLine(m_file, m_function, m_arg, line, QStringLiteral(">>>"));
  if (m_nestingLevel <= kMaxIndentedScopes) m_nestString += QStringLiteral("  ");
  m_startTime = Now();
}

// Unlike a scope, a timer pushes nothing on the level stack, so its level 2 stays in force after
// the timer has ended.
ConsoleLogger::ConsoleLogger(int line, const QString& timerMessage)
    : m_arg(timerMessage), m_startTime(Now()), m_isTimer(true), m_line(line) {
  m_debugLevel = 2;
}

ConsoleLogger::~ConsoleLogger() {
  // Read before any output, so writing the closing line does not add to the time.
  const qint64 elapsed = m_startTime.msecsTo(Now());
  if (m_isTimer) {
    Emit({QStringLiteral("Vx "), TimeText(), m_nestString,
          QStringLiteral("%1 [%2] === %3 ms").arg(m_arg).arg(m_line).arg(elapsed)});
    return;
  }
  if (!m_debugLevelStack.isEmpty()) m_debugLevel = m_debugLevelStack.pop();
  // Scopes deeper than the fourteenth added no spaces. Leaving the fifteenth truncates to 28
  // characters, which is all the text has, so nothing changes; leaving the fourteenth cuts it to
  // 26.
  --m_nestingLevel;
  // The exit line is written after the indentation shrinks.
  m_nestString.truncate(2 * m_nestingLevel);
  WriteLine(m_file, m_function, 0, QStringLiteral("<<< %1 ms").arg(elapsed));
}

void ConsoleLogger::UltraInfo(int line, const QString& logMessage) {
  if (m_debugLevel <= 0) WriteLine(line, logMessage);
}

void ConsoleLogger::Info(int line, const QString& logMessage) {
  if (m_debugLevel <= 1) WriteLine(line, logMessage);
}

void ConsoleLogger::DebugMsg(int line, const QString& logMessage) {
  if (m_debugLevel <= 2) WriteLine(line, logMessage);
}

void ConsoleLogger::Warn(int line, const QString& logMessage) {
  if (m_debugLevel <= 3) WriteLine(line, logMessage);
}

void ConsoleLogger::Error(int line, const QString& logMessage) {
  if (m_debugLevel <= 4) WriteLine(line, logMessage);
}

void ConsoleLogger::WriteLine(int line, const QString& logMessage) {
  Emit({QStringLiteral("Vx "), TimeText(), m_nestString, QStringLiteral("%1 [%2]").arg(logMessage).arg(line)});
}

void ConsoleLogger::WriteLine(const QString& file, const QString& function, int line, const QString& logMessage) {
  if (line != 0) {
    Emit({QStringLiteral("Vx "), TimeText(), m_nestString, function, QStringLiteral("%1[%2]").arg(file).arg(line),
          logMessage});
  } else {
    Emit({QStringLiteral("Vx "), TimeText(), m_nestString, function, file, logMessage});
  }
}

void ConsoleLogger::WriteLine(const QString& file, const QString& function, const QString& arg, int line,
                              const QString& logMessage) {
  Emit({QStringLiteral("Vx "), TimeText(), m_nestString, QStringLiteral("%1(%2)").arg(function, arg),
        QStringLiteral("%1[%2]").arg(file).arg(line), logMessage});
}

}  // namespace DuzLib
