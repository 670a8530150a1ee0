// Blocks and block chains: the four header forms, payloads stored plain and
// compressed (python's zlib the oracle), block UUIDs (python's uuid the
// oracle), chain walks, block processors and the refusals of damaged blocks.
#include <gtest/gtest.h>

#include <QFile>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzFileSourceFile.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::At;
using duz_test::ChartFolder;
using duz_test::Q;
using duz_test::ThrownBy;
using duz_test::Words;
using duz_test::OpenBuffer;

namespace {

// Most tests hand a Python script to ChartFolder::Write; the script saves a chart and prints pairs
// of names and values, which Words turns into a lookup that At reads offsets from. The chart is
// then opened with DuzFileSourceFile::Create, and what the source reads at those offsets is
// compared with what the script stored. The last two tests work on structs and bytes in memory and
// need no chart. The ok flag has to be asserted before an offset is used. FileBytes answers no
// bytes for a file it cannot open, so its caller checks the size first.
QByteArray FileBytes(const std::string& path) {
  QFile f(Q(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// A full header takes 16 bytes and a compact one 8, as it has no next offset; a UUID adds 16 to
// either. That gives 16, 8, 32 and 24 for the four forms. Flag 64 on b36 adds no bytes.
TEST(DuzBlockChains, HeaderForms) {
  ChartFolder charts;
  bool ok = false;
  const auto w = Words(charts.Write(
      "c = K.Chart(segment_size=1 << 20)\n"
      "g = '00112233-4455-6677-8899-aabbccddeeff'\n"
      "b0 = c.add(1024, bytes(range(10)), revision=3)\n"
      "b4 = c.add(1025, bytes(range(10, 20)), compact=True, chain=None)\n"
      "b32 = c.add(1026, bytes(range(20, 30)), uuid=g, chain=None)\n"
      "b36 = c.add(1027, bytes(range(30, 40)), compact=True, uuid=g, flags=64, chain=None)\n"
      "b32.next_override = 4242\n"
      "save(c, 'forms.duz')\n"
      "for n, b in [('b0', b0), ('b4', b4), ('b32', b32), ('b36', b36)]: print(n, b.offset)\n"
      "print('uuid', str(uuid.UUID(g)))\n",
      &ok));
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("forms.duz")));
  const struct {
    const char* name;
    int flags;
    int stored;
    // The next offset is only reported here, never followed: a search for DuzBlockId_ANY is
    // satisfied by the block at the starting offset, so 4242 need not point at a header.
    Int64 next;
    bool withUuid;
    // The payloads are consecutive ramps, so a read from the wrong block or past the wrong header
    // length gives other bytes: b32, for example, must give 20 to 29.
    int first;
  } cases[] = {
      {"b0", 0, 16, 0, false, 0},
      {"b4", 4, 8, 0, false, 10},
      {"b32", 32, 32, 4242, true, 20},
      {"b36", 4 | 32 | 64, 24, 0, true, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Int64 offset = At(w, c.name);
    const DuzBlockHeaderStruct header = source->GetBlockHeader(offset, DuzBlockId_ANY);
    EXPECT_EQ(header.CompactBlockHeader.Flags, c.flags);
    EXPECT_EQ(header.CompactBlockHeader.DataSize, 10);
    EXPECT_EQ(header.NextBlockOffset, c.next);
    EXPECT_EQ(header.StoredSize(), c.stored);
    EXPECT_EQ(header.Uuid.isNull(), !c.withUuid);
    if (c.withUuid) {
      EXPECT_EQ(header.Uuid.toString(QUuid::WithoutBraces).toStdString(), w.at("uuid"));
    }
    const DuzBlockPtr block = source->GetBlock(offset, DuzBlockId_ANY);
    ASSERT_FALSE(block.isNull());
    EXPECT_EQ(block->Data(), Bytes().ramp(10, c.first).get());
    EXPECT_FALSE(block->Compressed());
    // The -7 values can't be right answers, so the checks below fail if getOffset leaves either
    // output unwritten.
    Int32 dataSize = -7;
    int headerSize = -7;
    EXPECT_EQ(source->getOffset(offset, DuzBlockId_ANY, dataSize, headerSize), offset);
    EXPECT_EQ(dataSize, 10);
    EXPECT_EQ(headerSize, c.stored);
    // The handle findBlockHeader answers stands at the payload.
    DuzBlockHeaderStruct found;
    const DuzQFilePtr at = source->findBlockHeader(&found, offset, DuzBlockId_ANY);
    ASSERT_FALSE(at.isNull());
    EXPECT_EQ(at->read(10), block->Data());
  }
  EXPECT_EQ(source->GetBlockHeader(At(w, "b0"), DuzBlockId_ANY).CompactBlockHeader.Revision, 3);
}

// A compressed payload is stored as a four-byte big-endian expanded length followed by a zlib
// stream. The sizes run from empty to 1 MiB, and the large one uses only the values 0 to 7, so
// that it shrinks. Damaged compressed data gives a block with no bytes, not an exception.
TEST(DuzBlockChains, CompressedPayloadsAgainstZlib) {
  ChartFolder charts;
  bool ok = false;
  const auto w = Words(charts.Write(
      "rng = random.Random(101)\n"
      "c = K.Chart(segment_size=1 << 24)\n"
      "for n in [0, 1, 3, 1 << 20]:\n"
      "    data = bytes(rng.getrandbits(8) for _ in range(n)) if n < 100 else bytes(rng.getrandbits(3) for _ in range(n))\n"
      "    put('expected%d.bin' % n, data)\n"
      "    b = c.add(1024, data, compress=True, chain=None)\n"
      "    print('at%d' % n, b.offset, 'stored%d' % n, len(b.stored))\n"
      "bad = c.add(1024, b'', chain=None)\n"
      "bad.stored = struct.pack('>I', 5) + b'not a zlib stream'\n"
      "bad.extra_flags = K.COMPRESSED\n"
      "short = c.add(1024, b'', chain=None)\n"
      "short.stored = b'\\x00\\x00'\n"
      "short.extra_flags = K.COMPRESSED\n"
      "save(c, 'z.duz')\n"
      "print('bad', bad.offset, 'short', short.offset)\n",
      &ok));
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("z.duz")));
  for (const int n : {0, 1, 3, 1 << 20}) {
    SCOPED_TRACE(n);
    const std::string name = std::to_string(n);
    const DuzBlockPtr block = source->GetBlock(At(w, "at" + name), DuzBlockId_ANY);
    ASSERT_FALSE(block.isNull());
    EXPECT_TRUE(block->Compressed());
    const QByteArray expected = FileBytes(charts.file("expected" + name + ".bin"));
    // This keeps an unreadable expected file from passing as an empty payload in the comparison
    // that follows.
    ASSERT_EQ(expected.size(), n);
    EXPECT_EQ(block->Data(), expected);
    // DataSize counts the bytes as stored, length prefix included, not the expanded ones; the
    // script prints len(b.stored) for this.
    EXPECT_EQ(block->Header().CompactBlockHeader.DataSize, At(w, "stored" + name));
    EXPECT_EQ(block->Buffer()->readAll(), expected);
  }
  // In "bad" the prefix claims five bytes but no zlib stream follows; "short" has two bytes, too
  // few to hold the prefix at all.
  for (const char* name : {"bad", "short"}) {
    SCOPED_TRACE(name);
    DuzBlockPtr block;
    EXPECT_NO_THROW(block = source->GetBlock(At(w, name), DuzBlockId_ANY));
    ASSERT_FALSE(block.isNull());
    EXPECT_TRUE(block->Data().isEmpty());
  }
}

// The largest payload that expands is 64 MiB, 67108864 bytes, with the bound itself included. One
// byte more throws, unlike the broken streams above, which come back empty.
TEST(DuzBlockChains, TheExpandedLengthBound) {
  ChartFolder charts;
  bool ok = false;
  const auto w = Words(charts.Write(
      "c = K.Chart(segment_size=1 << 24)\n"
      "B = 64 << 20\n"
      "for name, n in [('below', B - 1), ('on', B), ('above', B + 1)]:\n"
      "    b = c.add(1024, bytes(n), compress=True, chain=None)\n"
      "    print(name, b.offset)\n"
      "lie = c.add(1024, b'', chain=None)\n"
      "lie.stored = struct.pack('>I', 0xFFFFFFF0) + zlib.compress(b'abc')\n"
      "lie.extra_flags = K.COMPRESSED\n"
      "save(c, 'big.duz')\n"
      "print('lie', lie.offset)\n",
      &ok));
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("big.duz")));
  EXPECT_EQ(source->GetBlock(At(w, "below"), DuzBlockId_ANY)->Data().size(), (64 << 20) - 1);
  EXPECT_EQ(source->GetBlock(At(w, "on"), DuzBlockId_ANY)->Data().size(), 64 << 20);
  EXPECT_EQ(ThrownBy([&] { source->GetBlock(At(w, "above"), DuzBlockId_ANY); }), "Error reading block");
  // The prefix claims 4294967280 bytes while the stream holds only the three of "abc", so a small
  // stored size doesn't get a block past the bound.
  EXPECT_EQ(ThrownBy([&] { source->GetBlock(At(w, "lie"), DuzBlockId_ANY); }), "Error reading block");
}

// The 16 raw bytes are read in the bytes_le layout: the first three UUID fields are little-endian
// and the last eight bytes stand in order. Reading them all as big-endian would swap bytes in
// those three fields. The fixed seed gives the same UUIDs on each run.
TEST(DuzBlockChains, UuidsAgainstPythonsUuid) {
  ChartFolder charts;
  bool ok = false;
  const auto w = Words(charts.Write(
      "rng = random.Random(7)\n"
      "c = K.Chart(segment_size=1 << 20)\n"
      "for i in range(8):\n"
      "    raw = bytes(rng.getrandbits(8) for _ in range(16))\n"
      "    b = c.add(1024, b'u', uuid=raw, compact=(i % 2 == 1), chain=None)\n"
      "    print('at%d' % i, b.offset, 'uuid%d' % i, str(uuid.UUID(bytes_le=raw)))\n"
      "save(c, 'u.duz')\n",
      &ok));
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("u.duz")));
  // Odd blocks are compact, so the UUID is found both after an 8-byte header and after a 16-byte
  // one.
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i);
    const DuzBlockPtr block = source->GetBlock(At(w, "at" + n), DuzBlockId_ANY);
    EXPECT_EQ(block->Header().Uuid.toString(QUuid::WithoutBraces).toStdString(), w.at("uuid" + n));
    EXPECT_EQ(block->Data().toStdString(), "u");
  }
}

// The features chain 515, 513 (first), 513 (second); the last block's next
// offset lies past the end of the file.
const char* kFeatureChain =
    "c = K.Chart(segment_size=1 << 20)\n"
    "a = c.add(515, b'definitions')\n"
    "b = c.add(513, b'first513')\n"
    "d = c.add(513, b'second513')\n"
    "d.next_override = 1 << 19\n"
    "t = [c.add(2304, b'dict'), c.add(2305, b'stationA'), c.add(2305, b'stationB'), c.add(2306, b'predictions')]\n"
    "save(c, 'chain.duz')\n"
    "print('head', a.offset, 'b', b.offset, 'd', d.offset, 'tides', t[0].offset, 't1', t[1].offset,\n"
    "      't2', t[2].offset, 't3', t[3].offset)\n";

// A search starts at the given offset and follows next offsets until an id matches. It stops
// there, so the damaged end of the features chain matters only to searches that get that far.
TEST(DuzBlockChains, FindingBlocksOfAnId) {
  ChartFolder charts;
  bool ok = false;
  const auto w = Words(charts.Write(kFeatureChain, &ok));
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("chain.duz")));
  const Int64 head = At(w, "head");
  // Two blocks carry id 513; the earlier one in the chain wins.
  EXPECT_EQ(source->GetBlock(head, DuzBlockId_FeatureTable)->Data().toStdString(), "first513");
  EXPECT_EQ(source->GetBlock(head, DuzBlockId_FeatureDefinitions)->Data().toStdString(), "definitions");
  EXPECT_EQ(source->getOffset(head, DuzBlockId_FeatureTable), At(w, "b"));
  Int32 dataSize = 0;
  EXPECT_EQ(source->getOffset(head, DuzBlockId_FeatureTable, dataSize), At(w, "b"));
  EXPECT_EQ(dataSize, 8);
  // An id the chain lacks walks every header, to the one past the file's end.
  EXPECT_EQ(ThrownBy([&] { source->GetBlock(head, static_cast<DuzBlockId>(600)); }), "Error reading block header");
  EXPECT_EQ(ThrownBy([&] { source->getOffset(head, static_cast<DuzBlockId>(600)); }), "Error reading block header");
  // On a chain that ends properly the same search answers null and -1.
  const Int64 tides = At(w, "tides");
  EXPECT_TRUE(source->GetBlock(tides, static_cast<DuzBlockId>(600)).isNull());
  EXPECT_EQ(source->getOffset(tides, static_cast<DuzBlockId>(600)), -1);
  // The outputs start at 99 to show that a search without a result leaves both as they were.
  dataSize = 99;
  int headerSize = 99;
  EXPECT_EQ(source->getOffset(tides, static_cast<DuzBlockId>(600), dataSize, headerSize), -1);
  EXPECT_EQ(dataSize, 99);
  EXPECT_EQ(headerSize, 99);
  // GetBlockHeader of an id the chain lacks: the chain's last header.
  const DuzBlockHeaderStruct last = source->GetBlockHeader(tides, static_cast<DuzBlockId>(600));
  EXPECT_EQ(last.CompactBlockHeader.BlockId, DuzBlockId_TidePredictions);
  // There are two station blocks. The next offset leading to t2 shows that the header returned is
  // that of the first.
  EXPECT_EQ(source->GetBlockHeader(tides, DuzBlockId_TideStations).NextBlockOffset, At(w, "t2"));
  // Offsets of 0 or less find nothing and read nothing.
  EXPECT_TRUE(source->GetBlock(0, DuzBlockId_ANY).isNull());
  EXPECT_TRUE(source->GetBlock(-5, DuzBlockId_ANY).isNull());
  EXPECT_TRUE(source->GetBlock(0, DuzBlockId_FeatureTable).isNull());
  const DuzBlockHeaderStruct none = source->GetBlockHeader(0, DuzBlockId_Dictionary);
  EXPECT_EQ(none.CompactBlockHeader.BlockId, DuzBlockId_Null);
  EXPECT_EQ(none.CompactBlockHeader.DataSize, 0);
  EXPECT_EQ(none.NextBlockOffset, 0);
  EXPECT_TRUE(none.Uuid.isNull());
  // The two-argument form gives 0 for this call, while the forms that also report sizes give -1,
  // so callers can't test both results the same way.
  EXPECT_EQ(source->getOffset(0, DuzBlockId_ANY), 0);
  EXPECT_EQ(source->getOffset(0, DuzBlockId_ANY, dataSize), -1);
  EXPECT_EQ(source->getOffset(0, DuzBlockId_ANY, dataSize, headerSize), -1);
  EXPECT_EQ(source->getOffset(-1, DuzBlockId_FeatureTable), -1);
  // The 31 shows that a failed search doesn't clear or overwrite the caller's header.
  DuzBlockHeaderStruct untouched;
  untouched.NextBlockOffset = 31;
  EXPECT_TRUE(source->findBlockHeader(&untouched, 0, DuzBlockId_ANY).isNull());
  EXPECT_EQ(untouched.NextBlockOffset, 31);
}

// Takes the blocks of the ids it wants and answers `goOn` after each.
class Taker : public DuzBlockProcessorInterface {
 public:
  Taker(std::vector<DuzBlockId> wanted, bool goOn) : m_wanted(std::move(wanted)), m_goOn(goOn) {}
  // Counts every id offered, wanted or not, so a test can tell how far along the chain the walk
  // went.
  bool CheckBlockId(DuzBlockId blockId) override {
    ++checked;
    for (const DuzBlockId id : m_wanted) {
      if (id == blockId) return true;
    }
    return false;
  }
  // Keeps the payload and offset of each block handed over. The answer steers the walk: false
  // makes GetBlocks stop after this block, true lets it go on to the next.
  bool ProcessBlock(DuzBlockPtr block, Int64 offset, DuzFileSourcePtr fileSource) override {
    taken.push_back(block->Data().toStdString());
    offsets.push_back(offset);
    // Overwritten on each call, as nested is, so after a walk both describe the last block taken.
    sourceGiven = !fileSource.isNull();
    if (fileSource && callBack) {
      // A processor calls back into the source while the walk holds its lock.
      nested = fileSource->GetBlock(offset, DuzBlockId_ANY)->Data().toStdString();
    }
    return m_goOn;
  }

  int checked = 0;
  std::vector<std::string> taken;
  std::vector<Int64> offsets;
  bool sourceGiven = false;
  bool callBack = false;
  std::string nested;

 private:
  std::vector<DuzBlockId> m_wanted;
  bool m_goOn;
};

// GetBlocks asks CheckBlockId about each block and passes only the wanted ones to ProcessBlock.
// Takers are made as shared pointers because that is how GetBlocks receives them.
TEST(DuzBlockChains, ProcessorsTakeTheBlocksTheyWant) {
  ChartFolder charts;
  bool ok = false;
  const auto w = Words(charts.Write(kFeatureChain, &ok));
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("chain.duz")));
  const Int64 tides = At(w, "tides");

  auto refusing = QSharedPointer<Taker>::create(std::vector<DuzBlockId>{DuzBlockId_TideStations, DuzBlockId_TidePredictions}, false);
  source->GetBlocks(tides, refusing);
  EXPECT_EQ(refusing->taken, (std::vector<std::string>{"stationA"}));
  // The two checks are the dictionary block, which isn't wanted, and stationA, whose processing
  // answers false.
  EXPECT_EQ(refusing->checked, 2);  // nothing after the refusal is looked at

  auto taking = QSharedPointer<Taker>::create(std::vector<DuzBlockId>{DuzBlockId_TideStations, DuzBlockId_TidePredictions}, true);
  // With this set, ProcessBlock calls GetBlock from inside the walk. The lock must let the same
  // thread in again, or the test would hang here.
  taking->callBack = true;
  source->GetBlocks(tides, taking);
  EXPECT_EQ(taking->taken, (std::vector<std::string>{"stationA", "stationB", "predictions"}));
  EXPECT_EQ(taking->offsets, (std::vector<Int64>{At(w, "t1"), At(w, "t2"), At(w, "t3")}));
  // All four blocks are checked, although the dictionary block isn't taken.
  EXPECT_EQ(taking->checked, 4);
  EXPECT_TRUE(taking->sourceGiven);
  EXPECT_EQ(taking->nested, "predictions");

  // A source not made by Create hands the processor no source.
  DuzFileSourceFile plain(charts.file("chain.duz").c_str());
  auto orphan = QSharedPointer<Taker>::create(std::vector<DuzBlockId>{DuzBlockId_TideStations}, true);
  plain.GetBlocks(tides, orphan);
  EXPECT_EQ(orphan->taken.size(), 2u);
  EXPECT_FALSE(orphan->sourceGiven);

  // The walk into the damaged end throws; what was taken stays taken.
  auto features = QSharedPointer<Taker>::create(std::vector<DuzBlockId>{DuzBlockId_FeatureTable}, true);
  // The walk takes both 513 blocks, then follows the second one's next offset to 524288, beyond
  // the file, where no header can be read.
  EXPECT_EQ(ThrownBy([&] { source->GetBlocks(At(w, "head"), features); }), "Error reading block header");
  EXPECT_EQ(features->taken, (std::vector<std::string>{"first513", "second513"}));
  // The same source is used again to show that the exception left it able to read, with no lock
  // still held.
  EXPECT_EQ(source->GetBlock(At(w, "b"), DuzBlockId_ANY)->Data().toStdString(), "first513");
}

// The first chain runs a, b, d and back to a; s points at itself. Neither ever reaches a next
// offset of 0, so a search without a match would go round forever unless the walk noticed the
// repeat.
TEST(DuzBlockChains, ALoopingChainIsRefusedAndTheSourceStaysUsable) {
  ChartFolder charts;
  bool ok = false;
  const auto w = Words(charts.Write(
      "c = K.Chart(segment_size=1 << 20)\n"
      "a = c.add(1024, b'one'); b = c.add(1025, b'two'); d = c.add(1026, b'three')\n"
      "d.next_override = a.offset\n"
      "s = c.add(3, b'self', chain=None)\n"
      "s.next_override = s.offset\n"
      "save(c, 'loop.duz')\n"
      "print('a', a.offset, 'd', d.offset, 's', s.offset)\n",
      &ok));
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("loop.duz")));
  // Starting at d enters the loop at its last block, so the repeat has to be noticed wherever the
  // walk begins, not just at the chain's first block.
  for (const char* start : {"a", "d", "s"}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(ThrownBy([&] { source->GetBlock(At(w, start), static_cast<DuzBlockId>(600)); }), "Block chain loops");
    EXPECT_EQ(ThrownBy([&] { source->getOffset(At(w, start), DuzBlockId_Metadata); }), "Block chain loops");
    EXPECT_EQ(ThrownBy([&] { source->GetDictionary(At(w, start), DuzBlockId_EncDictionary, DictionaryLanguage_Any); }),
              "Block chain loops");
    // This taker always answers true, so the loop check alone ends the walk.
    auto all = QSharedPointer<Taker>::create(std::vector<DuzBlockId>{DuzBlockId_BuildLog}, true);
    EXPECT_EQ(ThrownBy([&] { source->GetBlocks(At(w, start), all); }), "Block chain loops");
  }
  // A block that is found before the chain repeats is still returned: d is the third block from a.
  // A loop is an error only for a walk that comes round to it.
  EXPECT_EQ(source->GetBlock(At(w, "a"), DuzBlockId_BuildNotes)->Data().toStdString(), "three");
  EXPECT_EQ(source->GetBlock(At(w, "s"), DuzBlockId_ANY)->Data().toStdString(), "self");
}

// A data size is refused if it is negative or asks for more than the file holds: huge claims
// 2147483647 bytes for a payload of four. The cut file ends five bytes into the ten of edge, so
// its header is whole but its payload isn't.
TEST(DuzBlockChains, DamagedPayloadsAreRefused) {
  ChartFolder charts;
  bool ok = false;
  const auto w = Words(charts.Write(
      "c = K.Chart(segment_size=1 << 20)\n"
      "neg = c.add(1024, b'abcd', chain=None); neg.data_size = -1\n"
      "huge = c.add(1024, b'abcd', chain=None); huge.data_size = 0x7FFFFFFF\n"
      "edge = c.add(1024, b'0123456789', chain=None)\n"
      "save(c, 'bad.duz')\n"
      "data = open(os.path.join(out, 'bad.duz'), 'rb').read()\n"
      "put('cut.duz', data[:edge.payload_offset + 5])\n"
      "put('whole.duz', data)\n"
      "print('neg', neg.offset, 'huge', huge.offset, 'edge', edge.offset, 'end', len(data))\n",
      &ok));
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("bad.duz")));
  EXPECT_EQ(ThrownBy([&] { source->GetBlock(At(w, "neg"), DuzBlockId_ANY); }), "Error reading block");
  EXPECT_EQ(ThrownBy([&] { source->GetBlock(At(w, "huge"), DuzBlockId_ANY); }), "Error reading block");
  // The undamaged file is read first, which ties the refusal below to the cut and not to the
  // block.
  EXPECT_EQ(source->GetBlock(At(w, "edge"), DuzBlockId_ANY)->Data().toStdString(), "0123456789");
  const auto cut = DuzFileSourceFile::Create(Q(charts.file("cut.duz")));
  EXPECT_EQ(ThrownBy([&] { cut->GetBlock(At(w, "edge"), DuzBlockId_ANY); }), "Error reading block");
  // The header is whole: it still reads.
  EXPECT_EQ(cut->GetBlockHeader(At(w, "edge"), DuzBlockId_ANY).CompactBlockHeader.DataSize, 10);
  // Raw bytes stop at the end of the segment file.
  EXPECT_EQ(cut->GetBlockData(At(w, "edge"), 100, 16).toStdString(), "01234");
  // An offset of 0 throws here, whereas GetBlock answers null for it.
  EXPECT_EQ(ThrownBy([&] { cut->GetBlockData(0, 4, 0); }), "Invalid offset");
  EXPECT_TRUE(cut->GetBlockData(At(w, "edge"), 0, 0).isEmpty());
  EXPECT_TRUE(cut->GetBlockData(At(w, "edge"), -3, 0).isEmpty());
}

// Each offset field holds a different number, so the answer shows which field was picked: 515 must
// give 3, the features chain. No field holds 0, which leaves 0 free to mark ids that must throw.
TEST(DuzBlockChains, ChainOffsetsOfEveryKind) {
  DuzFileHeaderStruct h;
  h.DictionaryOffset = 1;
  h.TileOffset = 2;
  h.FeatureOffset = 3;
  h.PresentationOffset = 4;
  h.InfoOffset = 5;
  h.DownloadStateOffset = 6;
  h.EmbeddedFilesOffset = 7;
  h.TidesAndCurrentsOffset = 8;
  h.MetadataOffset = 9;
  h.ReservedSegmentsOffset = 10;
  const struct {
    unsigned id;
    Int64 chain;  // 0: no chain
  } cases[] = {
      {0, 0},     {2, 0},     {3, 1},     {2048, 1},  {2047, 0},  {2049, 0},  {4, 2},     {5, 0},
      {6, 2},     {7, 0},     {511, 0},   {512, 3},   {515, 3},   {516, 0},   {517, 3},   {518, 3},
      {519, 0},   {527, 0},   {528, 3},   {530, 3},   {531, 0},   {751, 0},   {752, 3},   {754, 3},
      {755, 0},   {767, 0},   {768, 4},   {781, 4},   {782, 0},   {783, 0},   {784, 4},   {793, 4},
      {794, 0},   {800, 4},   {801, 0},   {1023, 0},  {1024, 5},  {1031, 5},  {1032, 0},  {1279, 5},
      {1536, 6},  {1537, 0},  {1792, 7},  {1793, 7},  {1794, 0},  {2303, 0},  {2304, 8},  {2306, 8},
      {2307, 8},  {2308, 0},  {2816, 9},  {65024, 0}, {65025, 10}, {65535, 0}, {256, 0},  {257, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto id = static_cast<DuzBlockId>(c.id);
    if (c.chain == 0) {
      EXPECT_EQ(ThrownBy([&] { h.getChainOffset(id); }), "Unrecognized block ID");
    } else {
      EXPECT_EQ(h.getChainOffset(id), c.chain);
    }
  }
}

// The image is a compact header of 2 + 1 + 1 + 4 = 8 bytes with a two-byte payload behind it.
TEST(DuzBlockChains, HeadersFromBuffersAndBlocksInMemory) {
  const QByteArray compact = Bytes().u16(1024).u8(4).u8(0).i32(2).raw("xy").get();
  DuzBlockHeaderStruct header;
  auto buffer = OpenBuffer(compact);
  ASSERT_TRUE(header.Read(buffer));
  EXPECT_EQ(header.CompactBlockHeader.BlockId, 1024);
  // Flag 4 marks the header as compact, so no next offset is read and the field stays 0.
  EXPECT_EQ(header.NextBlockOffset, 0);
  // Reading must stop at the payload; position 16 would mean a full header had been assumed.
  EXPECT_EQ(buffer->pos(), 8);
  DuzBlockCompactHeaderStruct part;
  // Seven bytes are one short of a compact header and eight are just enough, payload or not.
  EXPECT_FALSE(part.Read(OpenBuffer(compact.left(7))));
  EXPECT_TRUE(part.Read(OpenBuffer(compact.left(8))));
  EXPECT_FALSE(part.Read(QSharedPointer<QBuffer>()));
  EXPECT_FALSE(header.Read(QSharedPointer<QBuffer>::create()));  // not open
  EXPECT_FALSE(DuzBlockHeaderStruct().Read(QSharedPointer<QFile>()));

  // A block built in memory keeps its bytes as given. The compressed flag is only recorded and
  // nothing is expanded, and DataSize stays 0 although there are seven bytes.
  DuzBlock made(QByteArray("payload"), DuzBlockId_Metadata, DuzBlockFlags_Compressed, 77);
  EXPECT_EQ(made.Header().CompactBlockHeader.BlockId, DuzBlockId_Metadata);
  EXPECT_TRUE(made.Compressed());
  EXPECT_EQ(made.Header().NextBlockOffset, 77);
  EXPECT_EQ(made.Header().CompactBlockHeader.DataSize, 0);
  // Each call to Buffer gives a reader with its own position: after three bytes are read from the
  // first, the second still starts at 0 and the first goes on with "load".
  const auto first = made.Buffer();
  first->read(3);
  const auto second = made.Buffer();
  EXPECT_EQ(second->pos(), 0);
  EXPECT_EQ(second->readAll().toStdString(), "payload");
  EXPECT_EQ(first->readAll().toStdString(), "load");
  EXPECT_FALSE(second->isWritable());
  const DuzBlock copy(made);
  EXPECT_EQ(copy.Data(), made.Data());
  EXPECT_TRUE(DuzBlock().Data().isEmpty());
  EXPECT_EQ(DuzBlock(DuzBlockId_Test, DuzBlockFlags_None, -1).Header().NextBlockOffset, -1);
}

}  // namespace
