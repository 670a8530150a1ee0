// The printf-style label formats of the S-52 formatted text instruction. A
// format comes from the chart file, so it is checked before any value meets
// it: literal text, "%%", and at most one conversion that fits the value:
//   s                            a string
//   d i u x X o                  an integer
//   f F e E g G (an optional l)  a floating value
// with the flags - + space # 0 (each at most once), a width of at most
// kMaxWidth and a precision of at most kMaxPrecision. Anything else (%n, *,
// positional arguments, other length modifiers or conversions, a second
// conversion, a lone % at the end) makes the format invalid, and an invalid
// format, or a conversion meeting a value of another kind, gives no label.
//
// The result is the text Python's % operator gives for the same format and
// value (C's printf for the floating conversions, always with "." as the
// decimal point): widths and precisions of strings count characters, not
// bytes, and the integer conversions write a sign and the magnitude ("-ff"
// for -255 in x; "#" puts 0o, 0x or 0X before the digits). A label longer
// than kMaxLength characters is not made.
//
// Pure: no state beyond the parsed format, safe on any thread.
#pragma once

#include "tovrine/DuzTypes.h"

#include <QChar>
#include <QString>

namespace DuzLib {

// The kind of value a format takes.
enum DuzS52TextFormatArgument : byte {
  DuzS52TextFormatArgument_Invalid = 0,  // the format is refused: no label
  DuzS52TextFormatArgument_None = 1,     // literal text only: the same label for every value
  DuzS52TextFormatArgument_String = 2,
  DuzS52TextFormatArgument_Integer = 3,
  DuzS52TextFormatArgument_Floating = 4,
};

class DuzS52TextFormat {
 public:
  static constexpr int kMaxWidth = 64;
  static constexpr int kMaxPrecision = 32;
  static constexpr int kMaxLength = 512;

  explicit DuzS52TextFormat(const QString& format);

  DuzS52TextFormatArgument argument() const { return m_argument; }
  bool isValid() const { return m_argument != DuzS52TextFormatArgument_Invalid; }

  // The label for a value of each kind; the empty text (no label) when the
  // format is invalid, its conversion takes another kind of value, or the
  // label would be longer than kMaxLength.
  QString Format(const QString& value) const;
  QString Format(Int64 value) const;
  QString Format(double value) const;

 private:
  // The text of the conversion alone, or a null string when it cannot be made.
  QString StringField(const QString& value) const;
  QString IntegerField(Int64 value) const;
  QString FloatingField(double value) const;
  // The literal text before and after the conversion around the field.
  QString Assemble(const QString& field) const;

  DuzS52TextFormatArgument m_argument = DuzS52TextFormatArgument_Invalid;
  QString m_prefix;  // literal text before the conversion, "%%" already made "%"
  QString m_suffix;  // literal text after it
  bool m_leftAlign = false;
  bool m_plus = false;
  bool m_space = false;
  bool m_alternate = false;
  bool m_zeroPad = false;
  int m_width = -1;      // -1: none given
  int m_precision = -1;  // -1: none given; "." alone is 0
  QChar m_conversion;
};

}  // namespace DuzLib
