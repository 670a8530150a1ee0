// The chart engine's three exception classes. They are siblings: each derives
// std::exception directly, so a catch of one never catches another. Each
// carries one ASCII message, the text what() returns.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace DuzLib {

// The message of an engine exception: a string literal is pointed at; a
// QString is turned into ASCII (other characters become '?') and kept in a
// copy that lives as long as the exception and its copies.
class DuzExceptionText {
 public:
  explicit DuzExceptionText(const char* literal) noexcept;
  explicit DuzExceptionText(const QString& text);
  DuzExceptionText(const DuzExceptionText& other) noexcept;
  DuzExceptionText& operator=(const DuzExceptionText& other) noexcept;

  const char* get() const noexcept { return m_text; }

 private:
  const char* m_text;
  QByteArray m_copy;  // the owned text when built from a QString
};

// Bad files, bad arguments, failed reads. Thrown by value, caught by reference.
class DuzException : public std::exception {
 public:
  explicit DuzException(const char* message) noexcept : errorMessage(message) {}
  explicit DuzException(const QString& message) : errorMessage(message) {}
  ~DuzException() override;
  const char* what() const noexcept override { return errorMessage.get(); }

  DuzExceptionText errorMessage;
};

// Operations declared but not provided ("Not implemented yet!").
class DuzNotImplementedException : public std::exception {
 public:
  explicit DuzNotImplementedException(const char* message = "Not implemented yet!") noexcept
      : errorMessage(message) {}
  explicit DuzNotImplementedException(const QString& message) : errorMessage(message) {}
  ~DuzNotImplementedException() override;
  const char* what() const noexcept override { return errorMessage.get(); }

  DuzExceptionText errorMessage;
};

// The tide, current and sun/moon readers' failures.
class DuzTideCurrentException : public std::exception {
 public:
  explicit DuzTideCurrentException(const char* message) noexcept : errorMessage(message) {}
  explicit DuzTideCurrentException(const QString& message) : errorMessage(message) {}
  ~DuzTideCurrentException() override;
  const char* what() const noexcept override { return errorMessage.get(); }

  DuzExceptionText errorMessage;
};

}  // namespace DuzLib
