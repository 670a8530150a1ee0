/*
 * Keeps an exception's message readable through copies: m_text points either at the caller's
 * literal or into the object's own m_copy.
 */
#include "tovrine/DuzException.h"

namespace DuzLib {

namespace {

QByteArray asciiOf(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (const QChar c : text) {
    // A character outside the Basic Multilingual Plane is two QChars and so becomes two question
    // marks.
    const char16_t u = c.unicode();
    out.append(u < 0x80 ? static_cast<char>(u) : '?');
  }
  return out;
}

}  // namespace

DuzExceptionText::DuzExceptionText(const char* literal) noexcept
    : m_text(literal != nullptr ? literal : "") {}

DuzExceptionText::DuzExceptionText(const QString& text) : m_text(""), m_copy(asciiOf(text)) {
  m_text = m_copy.constData();
}

DuzExceptionText::DuzExceptionText(const DuzExceptionText& other) noexcept
    : m_text(other.m_text), m_copy(other.m_copy) {
  // Aims at this object's own copy, since the other exception may be destroyed first. A null
  // m_copy marks a literal, whose pointer is shared.
  if (!m_copy.isNull()) m_text = m_copy.constData();
}

DuzExceptionText& DuzExceptionText::operator=(const DuzExceptionText& other) noexcept {
  if (this != &other) {
    m_copy = other.m_copy;
    m_text = m_copy.isNull() ? other.m_text : m_copy.constData();
  }
  return *this;
}

DuzException::~DuzException() = default;
DuzNotImplementedException::~DuzNotImplementedException() = default;
DuzTideCurrentException::~DuzTideCurrentException() = default;

}  // namespace DuzLib
