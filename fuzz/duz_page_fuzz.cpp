// The paged read cache: the first three bytes give the length of an
// in-memory source (up to six pages), the rest are seeks and reads of four
// bytes each (kind, then a 24-bit value). Every read answers the source's
// bytes at the position, as a direct read does, stopping at the source's end;
// a seek inside the source or onto its end succeeds, a negative one fails,
// and a failed seek keeps the position.
#include <cstddef>
#include <cstdint>

#include <QBuffer>
#include <QByteArray>
#include <QSharedPointer>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "fuzz_env.h"
#include "tovrine/DuzPage.h"

using DuzLib::DuzPage;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  qInstallMessageHandler(duz_fuzz::dropQtMessages);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const qint64 page = DuzPage::kPageSize;
  const qint64 length = static_cast<qint64>(data[0] | (data[1] << 8) | (data[2] << 16)) % (6 * page + 1);
  QByteArray bytes(static_cast<qsizetype>(length), '\0');
  for (qint64 i = 0; i < length; ++i) bytes[static_cast<qsizetype>(i)] = static_cast<char>((i * 131) ^ (i >> 8));
  auto source = QSharedPointer<QBuffer>::create();
  source->setData(bytes);
  DuzPage device(source);

  qint64 pos = -1;
  QByteArray got(static_cast<qsizetype>(3 * page), '\0');
  for (size_t at = 3; at + 4 <= size; at += 4) {
    const unsigned kind = data[at] % 4;
    const qint64 value = data[at + 1] | (data[at + 2] << 8) | (data[at + 3] << 16);
    if (kind == 2) {
      const qint64 n = value % (3 * page);
      const qint64 r = device.read(got.data(), n);
      if (pos < 0) {
        FUZZ_CHECK(r == (n == 0 ? 0 : -1));  // a read of nothing reads nothing
        continue;
      }
      FUZZ_CHECK(r >= 0);
      FUZZ_CHECK(got.left(static_cast<qsizetype>(r)) == bytes.mid(static_cast<qsizetype>(pos), static_cast<qsizetype>(n)));
      pos += r;
    } else {
      qint64 to = value % (length + 2 * page + 1);
      if (kind == 1) to = -1 - value % 10;
      if (kind == 3) to = (value % 8) * page;
      const bool ok = device.seek(to);
      if (to < 0) FUZZ_CHECK(!ok);
      if (to >= 0 && to <= length) FUZZ_CHECK(ok);
      if (ok) pos = to;
    }
    FUZZ_CHECK(device.pos() == pos);
    if (pos >= 0) FUZZ_CHECK(device.atEnd() == (pos >= length));
  }
  return 0;
}
