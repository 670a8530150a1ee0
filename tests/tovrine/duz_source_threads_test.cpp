// One chart read from two threads at once, as the chart task renders while
// the information task queries: blocks, chain walks and texts come out as
// they do from one thread (the ThreadSanitizer build runs this too).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzFileSourceFile.h"

using namespace DuzLib;
using duz_test::ChartFolder;
using duz_test::Q;

namespace {

class Collector : public DuzBlockProcessorInterface {
 public:
  bool CheckBlockId(DuzBlockId blockId) override { return blockId == DuzBlockId_TideStations; }
  bool ProcessBlock(DuzBlockPtr block, Int64, DuzFileSourcePtr source) override {
    // Back into the source from inside the walk, as processors do.
    seen += block->Data().toStdString() + "|" + source->GetDictionaryEntry(0).toStdString() + ";";
    return true;
  }
  std::string seen;
};

// Everything one reader gets from the chart in its last round, as one text
// (the order of the lookups changes from round to round).
std::string ReadAll(const QSharedPointer<DuzFileSourceFile>& source, const DuzFileHeaderStruct& header, int rounds) {
  std::string out;
  for (int r = 0; r < rounds; ++r) {
    out.clear();
    for (Int64 at = header.InfoOffset; at > 0;) {
      const DuzBlockPtr block = source->GetBlock(at, DuzBlockId_ANY);
      out += block->Data().toStdString() + ",";
      at = block->Header().NextBlockOffset;
    }
    const DuzDictionaryPtr dictionary = source->GetDictionary();
    for (Int32 i = 0; i < dictionary->Count(); ++i) {
      // Every text twice: once read, once from the cache.
      out += dictionary->Lookup((i * 7 + r) % dictionary->Count()).toStdString() + ".";
      out += dictionary->GetBytes(i).toStdString() + ".";
    }
    auto collector = QSharedPointer<Collector>::create();
    source->GetBlocks(header.TidesAndCurrentsOffset, collector);
    out += collector->seen;
    out += source->GetBlockData(header.InfoOffset, 24, 0).toHex().toStdString();
    out += std::to_string(source->getOffset(header.TidesAndCurrentsOffset, DuzBlockId_TidePredictions));
  }
  return out;
}

TEST(DuzSourceThreads, TwoReadersGetWhatOneGets) {
  ChartFolder charts;
  bool ok = false;
  charts.Write(
      "c = K.Chart(segment_size=8192)\n"
      "c.add(3, R.dictionary_payload(['name %d' % i * (1 + i % 5) for i in range(300)]))\n"
      "for i in range(40): c.add(1024 + i % 8, ('info block %d ' % i).encode() * 20, compress=(i % 2 == 0))\n"
      "for i in range(10): c.add(2305, ('station %d' % i).encode())\n"
      "c.add(2306, b'predictions')\n"
      "save(c, 'busy.duz')\n",
      &ok);
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("busy.duz")));
  DuzFileHeaderStruct header;
  source->GetFileHeader(&header, 272);
  source->SetLanguage(header.DictionaryOffset, DictionaryLanguage_Any);

  const auto alone = DuzFileSourceFile::Create(Q(charts.file("busy.duz")));
  alone->SetLanguage(header.DictionaryOffset, DictionaryLanguage_Any);
  const std::string expected = ReadAll(alone, header, 1);
  ASSERT_NE(expected.find("station 9|name 0;"), std::string::npos);

  std::string first;
  std::string second;
  std::thread a([&] { first = ReadAll(source, header, 6); });
  std::thread b([&] { second = ReadAll(source, header, 6); });
  a.join();
  b.join();
  // Each answer is the reader's last round: the same as one thread's sixth.
  EXPECT_EQ(ReadAll(source, header, 1), expected);
  EXPECT_EQ(first, ReadAll(alone, header, 6));
  EXPECT_EQ(second, first);
}

}  // namespace
