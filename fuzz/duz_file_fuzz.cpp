// A chart on disk: the input is a main file ("f.duz"), or a main file, the
// eight bytes "#k01#seg" and the chart's second segment file ("f.k01"). The
// chart is opened, every chain the header names is walked with every block
// read whole and its payload parsed through a buffer, and the current and the
// ENC dictionaries answer their first texts. Only the engine's exceptions may
// leave the engine; a walk ends (chains that loop are refused) and no block
// expands beyond the engine's bound.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "fuzz_env.h"
#include "tovrine/DuzFileSourceFile.h"

using namespace DuzLib;
using duz_fuzz::dropQtMessages;
using duz_fuzz::engine;

namespace {

std::string& folder() {
  static std::string path;
  return path;
}

void writeFile(const std::string& path, const char* data, std::size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size != 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// Takes every block of a chain and reads its payload through a buffer.
class EveryBlock : public DuzBlockProcessorInterface {
 public:
  bool CheckBlockId(DuzBlockId) override { return true; }
  bool ProcessBlock(DuzBlockPtr block, Int64, DuzFileSourcePtr) override {
    FUZZ_CHECK(block->Data().size() <= DuzMaxExpandedBlockSize);
    const auto buffer = block->Buffer();
    FUZZ_CHECK(buffer->readAll().size() == block->Data().size());
    return ++taken < 4096;
  }
  int taken = 0;
};

void lookUp(const DuzDictionaryPtr& dictionary) {
  if (!dictionary) return;
  const Int32 count = dictionary->Count();
  for (Int32 i = -1; i < 64 && i <= count; ++i) {
    dictionary->Lookup(i);
    dictionary->GetBytes(i);
  }
  dictionary->Lookup(count > 0 ? count - 1 : 0x7FFFFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  qInstallMessageHandler(dropQtMessages);
  folder() = fuzz_env::make_temp_folder("fuzz_duz_");
  std::atexit([] {
    std::remove((folder() + "/f.duz").c_str());
    std::remove((folder() + "/f.k01").c_str());
    std::remove(folder().c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype cut = input.indexOf("#k01#seg");
  const QByteArray main = cut < 0 ? input : input.left(cut);
  const std::string mainPath = folder() + "/f.duz";
  const std::string segmentPath = folder() + "/f.k01";
  writeFile(mainPath, main.constData(), static_cast<std::size_t>(main.size()));
  std::remove(segmentPath.c_str());
  if (cut >= 0) writeFile(segmentPath, input.constData() + cut + 8, static_cast<std::size_t>(input.size() - cut - 8));

  const QString path = QString::fromStdString(mainPath);
  if (!DuzFileSourceFile::IsValid(path)) return 0;
  QSharedPointer<DuzFileSourceFile> source;
  engine([&] { source = DuzFileSourceFile::Create(path); });
  if (!source) return 0;
  DuzFileHeaderStruct header;
  engine([&] { source->GetFileHeader(&header, 272); });
  source->ChartDataSize();
  for (const Int64 chain : {header.TileOffset, header.PresentationOffset, header.FeatureOffset, header.DictionaryOffset,
                            header.InfoOffset, header.DownloadStateOffset, header.EmbeddedFilesOffset,
                            header.ReservedSegmentsOffset, header.TidesAndCurrentsOffset, header.MetadataOffset}) {
    engine([&] { source->GetBlocks(chain, QSharedPointer<EveryBlock>::create()); });
    engine([&] { source->GetBlock(chain, DuzBlockId_QuadTree); });
    engine([&] { source->GetBlockHeader(chain, DuzBlockId_Metadata); });
    engine([&] { source->GetBlockData(chain, 64, 0); });
  }
  engine([&] { source->SetLanguage(header.DictionaryOffset, DictionaryLanguage_Any); });
  engine([&] { lookUp(source->GetDictionary()); });
  engine([&] { source->ChartName(); source->PartName(); source->PartNumberText(); });
  engine([&] {
    lookUp(source->GetDictionary(header.DictionaryOffset, DuzBlockId_EncDictionary, DictionaryLanguage_English));
  });
  return 0;
}
