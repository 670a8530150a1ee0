/*
 * Turns a chart's printf-like format with at most one conversion into label text. The constructor
 * checks the format and splits it into prefix, conversion settings and suffix; the Format
 * overloads then only read these. Each overload builds a field for its own kind of value and hands
 * it to Assemble, which joins the three parts. A null field stands for failure and makes the whole
 * label empty, while an empty but non-null field still gets its prefix and suffix.
 */
#include "tovrine/DuzS52TextFormat.h"

#include <QByteArray>
#include <QList>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace DuzLib {

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads a run of decimal digits at i; false when its value passes limit.
bool ReadNumber(const QString& format, qsizetype& i, int limit, int& value) {
  value = 0;
  while (i < format.size() && IsDigit(format[i])) {
    value = value * 10 + (format[i].unicode() - '0');
    if (value > limit) return false;
    ++i;
  }
  return true;
}

// Works as an allow-list: "*", "n", "p", "c" and every other character are Invalid, which makes
// the constructor refuse the format.
DuzS52TextFormatArgument ArgumentOf(QChar conversion) {
  switch (conversion.unicode()) {
    case 's':
      return DuzS52TextFormatArgument_String;
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      return DuzS52TextFormatArgument_Integer;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      return DuzS52TextFormatArgument_Floating;
    default:
      return DuzS52TextFormatArgument_Invalid;
  }
}

// The "C" locale, so that the decimal point is "." whatever the process locale.
locale_t CLocale() {
  // Created on the first call and kept for the life of the process, so callers must not free it.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

// Each early return refuses the format and leaves m_argument at its initial value, because it is
// set only after the whole text has been read. For "%5.1f m" the prefix is empty, the width 5, the
// precision 1 and the suffix " m".
DuzS52TextFormat::DuzS52TextFormat(const QString& format) {
  bool converted = false;
  QString literal;
  qsizetype i = 0;
  while (i < format.size()) {
    const QChar c = format[i++];
    if (c != QLatin1Char('%')) {
      literal += c;
      continue;
    }
    if (i >= format.size()) return;  // a lone "%" at the end
    if (format[i] == QLatin1Char('%')) {
      literal += c;
      ++i;
      continue;
    }
    if (converted) return;  // a second conversion
    converted = true;
    m_prefix = literal;
    literal.clear();
    // Flags come in any order and end at the first other character. A leading 0 is therefore taken
    // as a flag: "%05d" is zero padding with width 5.
    for (; i < format.size(); ++i) {
      bool* flag = nullptr;
      switch (format[i].unicode()) {
        case '-':
          flag = &m_leftAlign;
          break;
        case '+':
          flag = &m_plus;
          break;
        case ' ':
          flag = &m_space;
          break;
        case '#':
          flag = &m_alternate;
          break;
        case '0':
          flag = &m_zeroPad;
          break;
        default:
          break;
      }
      if (flag == nullptr) break;
      if (*flag) return;  // a repeated flag
      *flag = true;
    }
    if (i < format.size() && IsDigit(format[i]) && !ReadNumber(format, i, kMaxWidth, m_width)) return;
    if (i < format.size() && format[i] == QLatin1Char('.')) {
      ++i;
      // A point without digits means precision 0, as in C.
      if (!ReadNumber(format, i, kMaxPrecision, m_precision)) return;
    }
    const bool isLong = i < format.size() && format[i] == QLatin1Char('l');
    if (isLong) ++i;
    if (i >= format.size()) return;
    m_conversion = format[i++];
    const DuzS52TextFormatArgument argument = ArgumentOf(m_conversion);
    if (argument == DuzS52TextFormatArgument_Invalid) return;
    // "%lf" is accepted and "%ld" refused. The "l" is not stored, since a double needs none.
    if (isLong && argument != DuzS52TextFormatArgument_Floating) return;
  }
  if (converted) {
    m_suffix = literal;
    m_argument = ArgumentOf(m_conversion);
  } else {
    m_prefix = literal;
    m_argument = DuzS52TextFormatArgument_None;
  }
}

QString DuzS52TextFormat::Format(const QString& value) const {
  // Without a conversion the value is ignored and the literal text is the label.
  if (m_argument == DuzS52TextFormatArgument_None) return Assemble(QString());
  if (m_argument != DuzS52TextFormatArgument_String) return {};
  return Assemble(StringField(value));
}

QString DuzS52TextFormat::Format(Int64 value) const {
  if (m_argument == DuzS52TextFormatArgument_None) return Assemble(QString());
  if (m_argument != DuzS52TextFormatArgument_Integer) return {};
  return Assemble(IntegerField(value));
}

QString DuzS52TextFormat::Format(double value) const {
  if (m_argument == DuzS52TextFormatArgument_None) return Assemble(QString());
  if (m_argument != DuzS52TextFormatArgument_Floating) return {};
  return Assemble(FloatingField(value));
}

QString DuzS52TextFormat::Assemble(const QString& field) const {
  // Only a format without conversion may pass a null field.
  if (field.isNull() && m_argument != DuzS52TextFormatArgument_None) return {};
  if (m_prefix.size() + field.size() + m_suffix.size() > kMaxLength) return {};
  return m_prefix + field + m_suffix;
}

QString DuzS52TextFormat::StringField(const QString& value) const {
  // Counted in characters (code points), never cutting one in two.
  QList<uint> text = value.toUcs4();
  if (m_precision >= 0 && text.size() > m_precision) text.resize(m_precision);
  QString field = QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData()), text.size());
  const qsizetype pad = m_width - text.size();
  // An empty value must not come back null, or Assemble would drop the prefix and suffix too.
  if (pad <= 0) return field.isNull() ? QString(QLatin1String("")) : field;
  const QString blanks(pad, QLatin1Char(' '));
  return m_leftAlign ? field + blanks : blanks + field;
}

QString DuzS52TextFormat::IntegerField(Int64 value) const {
  // Negating in unsigned arithmetic also holds for the smallest Int64, whose magnitude does not
  // fit in an Int64.
  const UInt64 magnitude = value < 0 ? UInt64{0} - static_cast<UInt64>(value) : static_cast<UInt64>(value);
  const char conversion = static_cast<char>(m_conversion.unicode());
  const int base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
  const char* const digitChars = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";

  QString digits;
  UInt64 rest = magnitude;
  // Runs at least once, so that 0 gives the digit "0".
  do {
    digits.prepend(QLatin1Char(digitChars[rest % base]));
    rest /= base;
  } while (rest != 0);
  if (m_precision > digits.size()) digits.prepend(QString(m_precision - digits.size(), QLatin1Char('0')));

  QString sign;
  if (value < 0) {
    sign = QStringLiteral("-");
  } else if (m_plus) {
    sign = QStringLiteral("+");
  } else if (m_space) {
    sign = QStringLiteral(" ");
  }
  if (m_alternate && base != 10) {
    sign += QLatin1Char('0');
    sign += QLatin1Char(conversion);  // 0o, 0x or 0X
  }

  const qsizetype pad = m_width - (sign.size() + digits.size());
  if (pad <= 0) return sign + digits;
  if (m_leftAlign) return sign + digits + QString(pad, QLatin1Char(' '));
  // Zeros go between sign and digits: -42 with "%05d" has pad 2 and gives "-0042". Left alignment,
  // tested first, overrides zero padding.
  if (m_zeroPad) return sign + QString(pad, QLatin1Char('0')) + digits;
  return QString(pad, QLatin1Char(' ')) + sign + digits;
}

QString DuzS52TextFormat::FloatingField(double value) const {
  // Rebuilt from the checked parts: nothing of the chart's text reaches printf.
  QByteArray spec("%");
  if (m_leftAlign) spec += '-';
  if (m_plus) spec += '+';
  if (m_space) spec += ' ';
  if (m_alternate) spec += '#';
  if (m_zeroPad) spec += '0';
  if (m_width >= 0) spec += QByteArray::number(m_width);
  if (m_precision >= 0) spec += '.' + QByteArray::number(m_precision);
  spec += static_cast<char>(m_conversion.unicode());

  // The longest field fits: 309 integer digits of the largest double, a sign,
  // a point and kMaxPrecision decimals, or kMaxWidth.
  char buffer[kMaxLength + 1];
  // uselocale changes the calling thread only; the previous locale must be put back before
  // returning.
  const locale_t previous = uselocale(CLocale());
  const int n = std::snprintf(buffer, sizeof buffer, spec.constData(), value);
  uselocale(previous);
  // snprintf returns the length it needed, so a larger n means the buffer holds a cut-off number,
  // which is dropped rather than shown.
  if (n < 0 || n > kMaxLength) return {};
  return QString::fromLatin1(buffer, n);
}

}  // namespace DuzLib
