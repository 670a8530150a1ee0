// The engine's console logger: scopes that write an entry line and, when
// they end, an exit line with the milliseconds they lasted, indenting the
// lines of nested scopes; timers that write one line with their
// milliseconds; and one-line writers gated by five severities.
//
// Every line is one Qt debug message; the time is the service layer's
// calendar clock in local time. The class-wide state is shared without a
// lock: loggers are for one thread at a time, and scopes are made and
// destroyed in nested order (as automatic objects).
#pragma once

#include <QDateTime>
#include <QStack>
#include <QString>

namespace DuzLib {

class ConsoleLogger {
 public:
  // A scope that sets the level to `debugLevel` until it ends. `file` may
  // carry folders: only the part after its last '/' is written.
  ConsoleLogger(const char* file, const char* function, int line, int debugLevel);
  // A scope with an argument text; it sets the level to 2.
  ConsoleLogger(const char* file, const char* function, int line, const QString& arg);
  // A timer: sets the level to 2 for everyone and writes its line when
  // destroyed.
  ConsoleLogger(int line, const QString& timerMessage);
  ConsoleLogger(const ConsoleLogger&) = delete;
  ConsoleLogger& operator=(const ConsoleLogger&) = delete;
  // A scope restores the level that was current when it opened and writes
  // its exit line; a timer writes its line.
  virtual ~ConsoleLogger();

  // One line "message [line]" each, written when the current level is at
  // most the writer's threshold: UltraInfo 0, Info 1, DebugMsg 2, Warn 3,
  // Error 4.
  static void UltraInfo(int line, const QString& logMessage);
  static void DebugMsg(int line, const QString& logMessage);
  static void Info(int line, const QString& logMessage);
  static void Warn(int line, const QString& logMessage);
  static void Error(int line, const QString& logMessage);

 private:
  static void WriteLine(int line, const QString& logMessage);
  // Line 0 writes the file without a line number.
  static void WriteLine(const QString& file, const QString& function, int line, const QString& logMessage);
  static void WriteLine(const QString& file, const QString& function, const QString& arg, int line,
                        const QString& logMessage);

  void OpenScope(const char* file, const char* function, int debugLevel);

  static int m_debugLevel;
  static QStack<int> m_debugLevelStack;
  static int m_nestingLevel;
  static QString m_nestString;

  QString m_function;
  QString m_file;
  QString m_arg;
  QDateTime m_startTime;
  bool m_isTimer = false;
  int m_line = 0;
};

}  // namespace DuzLib
