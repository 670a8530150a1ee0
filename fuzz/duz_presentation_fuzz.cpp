// A chart's presentation chain. The input is the chain itself: it is placed
// at offset 4096 of a chart whose header names it as the presentation chain
// and whose dictionary holds fixed names (theme names, symbol names, SVG
// texts: see kNames). The chain is walked into a presentation; then every
// theme name and every icon table uuid it registered is selected, a few
// composed requests too, and after each selection every table is asked:
// style records, pens and brushes, colours, symbols, icons and their cells.
// Only the engine's exceptions may leave the presentation.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "fuzz_env.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzIconTable.h"
#include "tovrine/DuzPresentation.h"

using namespace DuzLib;
using duz_fuzz::dropQtMessages;
using duz_fuzz::engine;

namespace {

// Where the chain starts; tools/fuzz_seeds/duz_presentation_seeds.py places
// its seeds' blocks there and uses the same names.
constexpr qsizetype kChainOffset = 4096;
const char* const kNames[] = {"Day",      "Night",    "Night-Text", "Day_Large-Text", "Small-Icons",
                              "BOYCAR01", "NAVARE51", "DIAMOND1",   "svg0",           "svg1",
                              "LANDA",    "CHBLK"};
// Bounds of the loops over tables and icon tables, so that a huge count or
// a chain of many icon tables (each atlas decoded again after a theme
// change) costs no time.
constexpr Int32 kMostAsked = 48;
constexpr qsizetype kMostUuids = 6;

std::string& folder() {
  static std::string path;
  return path;
}

template <typename T>
void put(QByteArray& bytes, qsizetype at, T value) {
  qToLittleEndian<T>(value, bytes.data() + at);
}

// The file header and the dictionary block, padded to the chain's offset.
QByteArray prefix() {
  QByteArray texts;
  QByteArray offsets(4, '\0');
  for (const char* name : kNames) {
    texts.append(name);
    QByteArray offset(4, '\0');
    put<quint32>(offset, 0, static_cast<quint32>(texts.size()));
    offsets.append(offset);
  }
  QByteArray dictionary(32, '\0');
  put<qint32>(dictionary, 16, static_cast<qint32>(std::size(kNames)));
  put<quint16>(dictionary, 20, 0);
  put<quint16>(dictionary, 22, 1);  // English
  dictionary.append(offsets).append(texts);

  QByteArray out(272, '\0');
  out.replace(0, 8, QByteArray("enirvoT\0", 8));
  put<qint64>(out, 8, 272);            // HeaderSize
  put<qint64>(out, 16, 16);            // BlockHeaderSize
  put<qint64>(out, 24, 1 << 20);       // FileSegmentSize
  put<qint64>(out, 32, 1);             // FileSegmentCount
  put<qint64>(out, 56, 12);            // Version
  put<qint64>(out, 64, 5);             // MinimumVersion
  put<qint64>(out, 96, kChainOffset);  // PresentationOffset
  put<qint64>(out, 112, 272);          // DictionaryOffset
  QByteArray block(16, '\0');
  put<quint16>(block, 0, 3);  // a dictionary block with a full header, last of its chain
  put<qint32>(block, 4, static_cast<qint32>(dictionary.size()));
  out.append(block).append(dictionary);
  out.append(QByteArray(kChainOffset - out.size(), '\0'));
  return out;
}

void askTables(DuzPresentation& p, const DuzFileSourcePtr& source) {
  for (Int32 i = -1; i < kMostAsked; ++i) {
    engine([&] { p.GetAreaDefinition(i); });
    engine([&] { p.GetLineDefinition(i); });
    engine([&] { p.GetPointDefinition(i); });
    engine([&] { p.GetPen(i, 1.5); });
    p.GetTextDefinition(i);
    p.GetEncPen(static_cast<UInt32>(i));
    p.GetEncBrush(static_cast<UInt32>(i), 128);
    engine([&] { p.GetSvgVectorSymbol(i); });
    engine([&] { p.GetIconImage(i); });
  }
  (void)p.GetChartBackgroundColor();
  (void)p.GetChartBackgroundBrush();
  for (const char* name : kNames) {
    const QString text = QString::fromLatin1(name);
    p.EncColourIndex(text);
    engine([&] { p.GetSvgVectorSymbol(text); });
    engine([&] { p.GetSvgVectorLine(text); });
    engine([&] { p.GetSvgVectorPattern(text); });
  }
  for (UInt32 i = 0; i < std::size(kNames) + 1; ++i) {
    p.GetSvgText(i);
    p.GetSvgBytes(i);
  }
  const QList<QUuid> uuids = p.m_uuidToTheme.keys().mid(0, kMostUuids);
  for (const QUuid& uuid : uuids) {
    engine([&] {
      const Int32 count = p.GetIconCount(source, uuid);
      for (Int32 i = -1; i <= qMin(count, kMostAsked); ++i) {
        p.GetIcon(source, uuid, i);
        p.GetIconImage(source, uuid, i);
      }
    });
  }
  for (const int index : p.m_indexToThemeName.keys()) {
    engine([&] { p.getIconTableUuidByThemeNameIndex(source, index); });
  }
  engine([&] { p.GetQueryIconTableUuid(source); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  qInstallMessageHandler(dropQtMessages);
  folder() = fuzz_env::make_temp_folder("fuzz_duz_presentation_");
  std::atexit([] {
    std::remove((folder() + "/p.duz").c_str());
    std::remove(folder().c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QByteArray head = prefix();
  const std::string path = folder() + "/p.duz";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(head.constData(), 1, static_cast<std::size_t>(head.size()), f);
    if (size != 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  QSharedPointer<DuzFileSourceFile> source;
  engine([&] { source = DuzFileSourceFile::Create(QString::fromStdString(path)); });
  FUZZ_CHECK(source);
  source->SetLanguage(272, DictionaryLanguage_Any);
  const auto presentation = DuzPresentationPtr::create(source->GetDictionary());
  engine([&] { source->GetBlocks(kChainOffset, presentation); });
  DuzPresentation& p = *presentation;
  // The empty name stays the unnamed theme's; the walk never forgets a theme.
  FUZZ_CHECK(p.m_indexToThemeName.value(-1) == QString());

  askTables(p, source);
  const QStringList names = p.m_themeNameToIndex.keys();
  for (const QString& name : names) {
    engine([&] { FUZZ_CHECK(p.SelectTheme(name, source)); });
    askTables(p, source);
  }
  for (const char* request : {"Small-Icons_Large-Text_Night_USA", "Dusk", ""}) {
    engine([&] { p.SelectTheme(QString::fromLatin1(request), source); });
    FUZZ_CHECK((p.m_themeType & 3) == DuzThemeType_Day || (p.m_themeType & 3) == DuzThemeType_Night);
  }
  const QList<QUuid> uuids = p.m_uuidToTheme.keys().mid(0, kMostUuids);
  for (const QUuid& uuid : uuids) {
    engine([&] { FUZZ_CHECK(p.SelectTheme(uuid, source)); });
    askTables(p, source);
  }
  p.clearCache();
  FUZZ_CHECK(p.m_iconTables.isEmpty() && p.m_textureMaps.isEmpty() && p.m_iconImages.isEmpty());
  return 0;
}
