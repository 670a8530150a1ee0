// A chart's feature chain from hostile bytes: the input is laid at chart
// offset 1024 (the header's FeatureOffset) behind a fixed file header and
// dictionary, so it is the chain's blocks, their successor offsets counted
// from the start of the file. The chart object makes its two category tables
// and both feature tables from it; every index of each table is decoded (up
// to 4096, then the last and the two past the end), a decoded feature answers
// its queries and stays cached, and both loadFeatureCache forms run over the
// same indices, the tile form with records and value bytes cut from the
// input. Only the engine's exceptions may leave.
//
// Seeds: fuzz/corpus/duz_feature_table/ holds chains written with
// tools/duzgen's record packers at that base offset.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QByteArray>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "fuzz_env.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFeatureCategories.h"
#include "tovrine/DuzFeatureTable.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"

using namespace DuzLib;
using duz_fuzz::dropQtMessages;
using duz_fuzz::engine;

namespace {

constexpr int kChainOffset = 1024;
constexpr int kMaxDecoded = 4096;

std::string& path() {
  static std::string p;
  return p;
}

void put(QByteArray& out, int at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The file header (272 bytes), a dictionary block at 272 of the texts "",
// "Ports", "Roads", "def" and zeros up to the chain.
QByteArray prefix() {
  QByteArray out(kChainOffset, '\0');
  std::memcpy(out.data(), "enirvoT\0", 8);
  put(out, 8, 272, 8);         // HeaderSize
  put(out, 16, 16, 8);         // BlockHeaderSize
  put(out, 24, 1 << 24, 8);    // FileSegmentSize
  put(out, 32, 1, 8);          // FileSegmentCount
  put(out, 56, 12, 8);         // Version
  put(out, 64, 5, 8);          // MinimumVersion
  put(out, 104, kChainOffset, 8);  // FeatureOffset
  put(out, 112, 272, 8);       // DictionaryOffset
  put(out, 152, 0xFFFFFFFF, 4);
  put(out, 264, 0xFFFFFFFF, 4);
  put(out, 268, 0xFFFFFFFF, 4);
  const char* texts[] = {"", "Ports", "Roads", "def"};
  QByteArray payload(32, '\0');
  payload[16] = 4;   // Count
  payload[22] = 1;   // English
  std::uint32_t offset = 0;
  QByteArray area;
  for (const char* text : texts) {
    QByteArray raw(4, '\0');
    put(raw, 0, offset, 4);
    payload.append(raw);
    offset += static_cast<std::uint32_t>(std::strlen(text));
    area.append(text);
  }
  QByteArray last(4, '\0');
  put(last, 0, offset, 4);
  payload.append(last).append(area);
  QByteArray block(16, '\0');
  put(block, 0, DuzBlockId_Dictionary, 2);
  put(block, 4, static_cast<std::uint64_t>(payload.size()), 4);
  block.append(payload);
  out.replace(272, block.size(), block);
  return out;
}

void ask(const DuzFeaturePtr& f) {
  f->name();
  f->featureName();
  f->textLabel();
  f->EncObjl();
  f->hasDuzDepth();
  f->duzDepth();
  f->duzShallowDepth();
  f->duzDeepDepth();
  f->hazardDuzDepth();
  f->hazardDepth();
  engine([&] { f->depth(); });
}

void categories(const DuzFeatureCategoriesPtr& c) {
  for (int i = -1; i <= c->Count() && i < 64; ++i) c->mask(c->at(i));
  c->maskByCategories(static_cast<DuzTarrowFeatureCategories>(0xFFFFFFFF));
}

void decodeAll(const DuzFeatureTablePtr& table, const QByteArray& input) {
  if (!table) return;
  const int count = table->count();
  std::vector<int> indices;
  for (int i = 0; i < count && i < kMaxDecoded; ++i) indices.push_back(i);
  for (const int i : {count - 1, count, count + 1}) indices.push_back(i);
  for (const int i : indices) {
    engine([&] {
      const DuzFeaturePtr f = table->getFeature(i, false);
      FUZZ_CHECK(f);
      ask(f);
      FUZZ_CHECK(table->getFeature(i, true) == f);
    });
  }
  std::vector<VectorObjectStruct> objects(indices.size());
  for (std::size_t k = 0; k < indices.size(); ++k) objects[k].FeatureId = indices[k] + 1;
  std::vector<VectorObjectStruct> kept;
  engine([&] { table->loadFeatureCache(objects.data(), static_cast<int>(objects.size()), kept, nullptr); });
  FUZZ_CHECK(kept.size() <= objects.size());
  // The tile form: records from the input's bytes, the input as value bytes.
  std::vector<DuzFeatureStruct> records(objects.size());
  for (std::size_t k = 0; k < records.size(); ++k) {
    const std::size_t at = (8 * k) % static_cast<std::size_t>(input.size() > 8 ? input.size() - 7 : 1);
    if (input.size() >= 8) std::memcpy(&records[k], input.constData() + at, 8);
    objects[k].FeatureId = -1 - static_cast<int>(k);
  }
  kept.clear();
  engine([&] {
    table->loadFeatureCache(objects.data(), static_cast<int>(objects.size()), kept, records.data(), input, nullptr);
  });
  FUZZ_CHECK(kept.size() <= objects.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  qInstallMessageHandler(dropQtMessages);
  static const std::string root = fuzz_env::make_temp_folder("fuzz_duz_features_");
  path() = root + "/f.duz";
  std::atexit([] {
    std::remove(path().c_str());
    std::remove(root.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QByteArray head = prefix();
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (FILE* f = std::fopen(path().c_str(), "wb")) {
    std::fwrite(head.constData(), 1, static_cast<std::size_t>(head.size()), f);
    if (size != 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  DuzFilePtr file;
  engine([&] { file = DuzFile::Create(DuzFileSourceFile::Create(QString::fromStdString(path()))); });
  FUZZ_CHECK(file);
  engine([&] { categories(file->GetFeatureCategories()); });
  engine([&] { categories(file->GetFindNearestCategories()); });
  engine([&] { decodeAll(file->GetFeatureTable(), input); });
  engine([&] { decodeAll(file->GetEncFeatureTable(), input); });
  return 0;
}
