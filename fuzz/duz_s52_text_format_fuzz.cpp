// The label formats of the S-52 formatted text, which come from chart files.
// The input's first eight bytes are the value (as an integer and as a double),
// then the format text up to a zero byte, then a string value. Each kind of
// value meets the format; nothing may crash, a refused format or a value of
// another kind gives no label, and no label is longer than the bound.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QString>

#include "fuzz_env.h"
#include "tovrine/DuzS52TextFormat.h"

using namespace DuzLib;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned char bits[8] = {};
  std::memcpy(bits, data, size < 8 ? size : 8);
  Int64 integer = 0;
  double floating = 0;
  std::memcpy(&integer, bits, 8);
  std::memcpy(&floating, bits, 8);
  const QByteArray rest = size > 8 ? QByteArray(reinterpret_cast<const char*>(data) + 8, static_cast<qsizetype>(size - 8))
                                   : QByteArray();
  const qsizetype zero = rest.indexOf('\0');
  const QString text = QString::fromUtf8(zero < 0 ? rest : rest.left(zero));
  const QString string = zero < 0 ? QString() : QString::fromUtf8(rest.mid(zero + 1));

  const DuzS52TextFormat format(text);
  const QString labels[3] = {format.Format(string), format.Format(integer), format.Format(floating)};
  const DuzS52TextFormatArgument kinds[3] = {DuzS52TextFormatArgument_String, DuzS52TextFormatArgument_Integer,
                                             DuzS52TextFormatArgument_Floating};
  for (int i = 0; i < 3; ++i) {
    FUZZ_CHECK(labels[i].size() <= DuzS52TextFormat::kMaxLength);
    if (format.argument() != kinds[i] && format.argument() != DuzS52TextFormatArgument_None) {
      FUZZ_CHECK(labels[i].isEmpty());
    }
  }
  // A format with no conversion gives its literal text whatever the value.
  if (format.argument() == DuzS52TextFormatArgument_None) FUZZ_CHECK(labels[0] == labels[1] && labels[1] == labels[2]);
  return 0;
}
