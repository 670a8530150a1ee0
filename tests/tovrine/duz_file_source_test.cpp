// Opening a chart file: the validity check, the segment files of the address
// space, the file header and its getters, the size of a chart on disk, and
// the choice of the current dictionary. Charts come from our writer.
#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzMoonPhasePredictor.h"
#include "tovrine/DuzTideStationReader.h"

using namespace DuzLib;
using duz_test::At;
using duz_test::ChartFolder;
using duz_test::Q;
using duz_test::ThrownBy;
using duz_test::Words;

namespace {

// "name value" lines printed by a writer snippet.
std::map<std::string, long long> Numbers(const std::string& printed) {
  // Reading stops at the first pair that does not parse, so a snippet should print nothing but
  // pairs. A repeated name keeps its last value, and empty output gives an empty map, on which the
  // callers' at() throws and fails the test.
  std::map<std::string, long long> out;
  std::istringstream in(printed);
  std::string name;
  long long value = 0;
  while (in >> name >> value) out[name] = value;
  return out;
}

// Varies one good header a field or a length at a time, then checks that IsValid and Create draw
// the same line: what the first refuses, the second must throw on.
TEST(DuzFileSourceOpen, ValidityOfHeaders) {
  ChartFolder charts;
  bool ok = false;
  // h() makes a header with a segment size of 2^30 and lets keyword arguments replace single
  // fields, so a refused file differs from good.duz in just the point its name tells. The two
  // slices cut the header at 72 bytes, the least that is accepted, and one byte below that.
  charts.Write(
      "S = 1 << 30\n"
      "def h(**kw):\n"
      "    f = {'FileSegmentSize': S}; f.update(kw); return K.file_header(f)\n"
      "put('good.duz', h())\n"
      "put('exact72.duz', h()[:72])\n"
      "put('short71.duz', h()[:71])\n"
      "put('magic.duz', b'enirvoT1' + h()[8:])\n"
      "put('v4.duz', h(Version=4))\n"
      "put('v5min12.duz', h(Version=5, MinimumVersion=12))\n"
      "put('min13.duz', h(MinimumVersion=13))\n"
      "put('minneg.duz', h(MinimumVersion=-3))\n"
      "put('seg0.duz', h(FileSegmentSize=0))\n"
      "put('segneg.duz', h(FileSegmentSize=-4096))\n"
      "put('seg1.duz', h(FileSegmentSize=1))\n"
      "put('seg2p32.duz', h(FileSegmentSize=1 << 32))\n"
      "put('seg2p32plus1.duz', h(FileSegmentSize=(1 << 32) + 1))\n"
      "os.mkdir(os.path.join(out, 'folder.duz'))\n",
      &ok);
  // Without this stop a failed script would leave no files, and the rows that expect a refusal
  // would pass for the wrong reason.
  ASSERT_TRUE(ok);
  // The table pins both sides of the limits: version 4 is refused and 5 accepted, a minimum
  // version of 12 is accepted and 13 refused, and a segment size may run from 1 to 2^32 inclusive.
  // A negative minimum version is no obstacle. A folder and an absent path are invalid, not errors
  // of IsValid.
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"good.duz", true},        {"exact72.duz", true},   {"short71.duz", false},     {"magic.duz", false},
      {"v4.duz", false},         {"v5min12.duz", true},   {"min13.duz", false},       {"minneg.duz", true},
      {"seg0.duz", false},       {"segneg.duz", false},   {"seg1.duz", true},         {"seg2p32.duz", true},
      {"seg2p32plus1.duz", false}, {"folder.duz", false}, {"nothing-here.duz", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Q(charts.file(c.name));
    EXPECT_EQ(DuzFileSourceFile::IsValid(path), c.valid);
    if (c.valid) {
      EXPECT_NO_THROW(DuzFileSourceFile::Create(path));
    } else {
      // The text is the same for each cause, so a caller cannot tell a missing file from a wrong
      // version by it.
      EXPECT_EQ(ThrownBy([&] { DuzFileSourceFile::Create(path); }), "File/Version error.");
    }
  }
}

// The segment number is offset / segment size. Numbers below 256 give "k" and two hex digits; from
// 256 on the key is "kx" and the hex of number - 256 without padding. So 255 gives kff, 256 gives
// kx0, 265 gives kx9, 272 gives kx10 (272 - 256 = 16), and 511 gives kxff, the last one.
TEST(DuzFileSourceOpen, SegmentKeysAndNames) {
  ChartFolder charts;
  bool ok = false;
  charts.Write("put('lake.duz', K.file_header({'FileSegmentSize': 4096}))\n", &ok);
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("lake.duz")));
  // Must equal the FileSegmentSize written above, since the expected keys are worked out from it.
  const Int64 S = 4096;
  const struct {
    Int64 offset;
    const char* key;
  } cases[] = {
      {1, "k00"},          {S - 1, "k00"},       {S, "k01"},           {2 * S - 1, "k01"},   {16 * S, "k10"},
      {255 * S, "kff"},    {256 * S - 1, "kff"}, {256 * S, "kx0"},     {257 * S, "kx1"},     {265 * S, "kx9"},
      {266 * S, "kxa"},    {271 * S, "kxf"},     {272 * S - 1, "kxf"}, {272 * S, "kx10"},    {511 * S, "kxff"},
      {512 * S - 1, "kxff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(source->offsetToSegmentKey(c.offset).toStdString(), c.key);
    // Segment 0 is the main file under its own name. For the others the key takes the place of the
    // extension, so lake.duz leads to lake.k01 and not to lake.duz.k01.
    const std::string name = std::string(c.key) == "k00" ? "lake.duz" : std::string("lake.") + c.key;
    EXPECT_EQ(source->offsetToSegmentFileName(c.offset).toStdString(), charts.file(name));
  }
  // 512 * S is the first offset past segment 511, one byte after the last row of the table, and no
  // key exists for it.
  EXPECT_EQ(ThrownBy([&] { source->offsetToSegmentKey(512 * S); }), "Invalid offset");
  EXPECT_EQ(ThrownBy([&] { source->offsetToSegmentKey(-1); }), "Invalid offset");
  // seek refuses offset 0 as well as the offsets beyond the last segment.
  EXPECT_EQ(ThrownBy([&] { source->seek(0); }), "Invalid offset");
  EXPECT_EQ(ThrownBy([&] { source->seek(512 * S); }), "Invalid offset");
}

TEST(DuzFileSourceOpen, NamesWithoutAnExtensionOrWithADottedFolder) {
  ChartFolder charts;
  bool ok = false;
  // The folder has to be made before the chart that is put into it.
  charts.Write(
      "put('chart', K.file_header({'FileSegmentSize': 4096}))\n"
      "os.mkdir(os.path.join(out, 'cards.v2'))\n"
      "put('cards.v2/chart', K.file_header({'FileSegmentSize': 4096}))\n",
      &ok);
  ASSERT_TRUE(ok);
  // Offset 4096 is the first byte of segment 1. With no extension to replace, the key is appended
  // to the name.
  EXPECT_EQ(DuzFileSourceFile::Create(Q(charts.file("chart")))->offsetToSegmentFileName(4096).toStdString(),
            charts.file("chart.k01"));
  // The extension is the main file's own: a dot in a folder name is not one.
  EXPECT_EQ(DuzFileSourceFile::Create(Q(charts.file("cards.v2/chart")))->offsetToSegmentFileName(4096).toStdString(),
            charts.file("cards.v2/chart.k01"));
}

TEST(DuzFileSourceOpen, ReadsEverySegmentRangeAndNamesAMissingOne) {
  ChartFolder charts;
  bool ok = false;
  // A segment file holds two filler bytes, its own key and "!", so the bytes read tell which file
  // was opened and whether the skip of two was applied. k02 is left out on purpose for the failure
  // below.
  charts.Write(
      "put('lake.duz', K.file_header({'FileSegmentSize': 4096}) + b'MAIN')\n"
      "for key in ['k01', 'kff', 'kx0', 'kx9', 'kxa', 'kxf', 'kx10', 'kxff']:\n"
      "    put('lake.' + key, b'..' + key.encode() + b'!')\n",
      &ok);
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("lake.duz")));
  const Int64 S = 4096;
  const struct {
    Int64 segment;
    const char* bytes;
  } cases[] = {{1, "k01!"}, {255, "kff!"}, {256, "kx0!"}, {265, "kx9!"}, {266, "kxa!"},
               {271, "kxf!"}, {272, "kx10!"}, {511, "kxff!"}};
  // Each read asks for 16 bytes but the files are shorter: kx10 holds 7 bytes, so skipping 2
  // leaves the 5 of "kx10!". A read that meets the end of the file returns what is there and does
  // not throw.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segment);
    // Two bytes in, up to the end of the segment file.
    EXPECT_EQ(source->GetBlockData(c.segment * S, 16, 2).toStdString(), c.bytes);
  }
  // Segment 0 is read from the main file, and 272 is the first byte after the full header.
  EXPECT_EQ(source->GetBlockData(272, 4, 0).toStdString(), "MAIN");
  EXPECT_EQ(ThrownBy([&] { source->GetBlockData(2 * S, 4, 0); }), "can't open " + charts.file("lake.k02"));
  // The failure changes nothing: the next read works.
  EXPECT_EQ(source->GetBlockData(S, 3, 2).toStdString(), "k01");
}

TEST(DuzFileSourceOpen, ChartDataSizeSumsTheSegmentsThatExist) {
  ChartFolder charts;
  bool ok = false;
  // Two payloads of 3000 bytes do not fit in one segment of 4096, so each block gets a segment of
  // its own: five blocks make lake.duz and k01 to k04. The second chart has three segments, but
  // its header claims 2^62.
  const auto n = Numbers(charts.Write(
      "c = K.Chart(segment_size=4096)\n"
      "for i in range(5): c.add(1024, bytes([i]) * 3000)\n"
      "save(c, 'lake.duz')\n"
      "c2 = K.Chart(segment_size=4096, header_fields={'FileSegmentCount': 1 << 62})\n"
      "for i in range(3): c2.add(1024, bytes([i]) * 3000)\n"
      "save(c2, 'huge.duz')\n"
      "print('segments', c.segment_count())\n",
      &ok));
  ASSERT_TRUE(ok);
  // The sizes below name five files, so the layout is checked before they are summed.
  ASSERT_EQ(n.at("segments"), 5);
  namespace fs = std::filesystem;
  const auto size = [&](const char* name) { return static_cast<Int64>(fs::file_size(charts.file(name))); };
  const Int64 all = size("lake.duz") + size("lake.k01") + size("lake.k02") + size("lake.k03") + size("lake.k04");
  EXPECT_EQ(DuzFileSourceFile::Create(Q(charts.file("lake.duz")))->ChartDataSize(), all);
  // Measured before the removal, as the file is gone afterwards. 3016 is the 3000 bytes of payload
  // plus 16 more that the block takes on disk.
  const Int64 removed = size("lake.k02");
  EXPECT_EQ(removed, 3016);
  fs::remove(charts.file("lake.k02"));
  // The gap lies in the middle, so the sum must go on past a missing segment: k03 and k04 still
  // count. A new source is made, so no size found earlier can be reused.
  EXPECT_EQ(DuzFileSourceFile::Create(Q(charts.file("lake.duz")))->ChartDataSize(), all - removed);
  // A count of 2^62 segments counts the 512 a chart can name, no more.
  EXPECT_EQ(DuzFileSourceFile::Create(Q(charts.file("huge.duz")))->ChartDataSize(),
            size("huge.duz") + size("huge.k01") + size("huge.k02"));
}

TEST(DuzFileSourceHeader, ShortStoredHeaderKeepsTheCallersFields) {
  ChartFolder charts;
  bool ok = false;
  // The stored header ends at byte 152, well short of the 272 that the reads below ask for, and
  // the first block starts right there.
  charts.Write(
      "c = K.Chart(segment_size=1 << 20, header_size=152,\n"
      "            header_fields={'EngineeringRevIndex': 7, 'Version': 9})\n"
      "c.add(1024, b'x' * 200)\n"
      "save(c, 'short.duz')\n",
      &ok);
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("short.duz")));
  DuzFileHeaderStruct header;
  // Asking for 272 bytes is allowed although the file stores fewer; HeaderSize sets the limit, so
  // bytes of the block that follows must not end up in header fields.
  source->GetFileHeader(&header, 272);
  EXPECT_EQ(header.HeaderSize, 152);
  EXPECT_EQ(header.Version, 9);
  EXPECT_EQ(header.EngineeringRevIndex, 7u);
  EXPECT_EQ(header.InfoOffset, 152);  // the information chain's first block, right after the header
  // A text index of 0xFFFFFFFF means no text. Zero could not serve for that, because it is the
  // number of a dictionary's first entry. Offsets and times do use 0 for absent.
  EXPECT_EQ(header.PartNumberTextIndex, 0xFFFFFFFFu);
  EXPECT_EQ(header.ChartNameIndex, 0xFFFFFFFFu);
  EXPECT_EQ(header.PartNameIndex, 0xFFFFFFFFu);
  EXPECT_EQ(header.DownloadStateOffset, 0);
  EXPECT_EQ(header.TidesAndCurrentsOffset, 0);
  EXPECT_EQ(header.MetadataOffset, 0);
  EXPECT_EQ(header.CreationTime.MSecsSinceEpoch, 0);
  // Fields the stored header does not reach keep whatever the caller held.
  DuzFileHeaderStruct marked;
  // Values that a cleared structure would not hold, so a GetFileHeader that reset the structure
  // before filling it would be noticed.
  marked.PartNumberMajor = 77;
  marked.ProductFamily = DuzProductFamily_MapPicker;
  source->GetFileHeader(&marked, 272);
  EXPECT_EQ(marked.PartNumberMajor, 77u);
  EXPECT_EQ(marked.ProductFamily, DuzProductFamily_MapPicker);
}

// The second argument limits how many bytes are copied into the structure. The rows raise it
// across the field borders and watch which fields appear.
TEST(DuzFileSourceHeader, ReadsNoMoreThanAsked) {
  ChartFolder charts;
  bool ok = false;
  charts.Write(
      "put('full.duz', K.file_header({'FileSegmentSize': 1 << 20, 'TileSize': 256,\n"
      "    'PresentationOffset': 0x1122334455667788, 'DictionaryOffset': 999, 'PartNumberMajor': 3}))\n",
      &ok);
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("full.duz")));
  // PresentationOffset takes bytes 96 to 103. A limit of 100 therefore brings in its first four
  // bytes, which are the low half in little-endian order: 0x55667788 out of 0x1122334455667788. At
  // 104 it is whole, and at 120 DictionaryOffset is complete too. Zero and negative limits copy
  // nothing.
  const struct {
    int asked;
    Int64 tileSize;
    Int64 presentation;
    Int64 dictionary;
  } cases[] = {
      {80, 0, 0, 0},
      {88, 256, 0, 0},
      {100, 256, 0x55667788, 0},  // half of PresentationOffset
      {104, 256, 0x1122334455667788, 0},
      {120, 256, 0x1122334455667788, 999},
      {0, 0, 0, 0},
      {-5, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    // A new structure for each row, because fields that are not reached keep their old value and
    // would carry over from the row before.
    DuzFileHeaderStruct header;
    source->GetFileHeader(&header, c.asked);
    EXPECT_EQ(header.TileSize, c.tileSize);
    EXPECT_EQ(header.PresentationOffset, c.presentation);
    EXPECT_EQ(header.DictionaryOffset, c.dictionary);
    // The file stores 3 here, but the field lies beyond byte 120, the largest limit in the table.
    EXPECT_EQ(header.PartNumberMajor, 0u);
  }
  DuzFileHeaderStruct whole;
  source->GetFileHeader(&whole, 4096);  // more than the structure holds reads the structure
  EXPECT_EQ(whole.PartNumberMajor, 3u);
}

TEST(DuzFileSourceHeader, GettersAndTheBasemapIdentity) {
  ChartFolder charts;
  bool ok = false;
  // The same f is changed step by step, so a later file inherits the earlier changes. base.duz and
  // near.duz differ in the last digit of the Uuid alone, and long.duz has near's Uuid with a
  // seven-digit major number.
  charts.Write(
      "base = '581d6f3a-04c2-4be7-9e21-7db055c8a316'\n"
      "f = {'FileSegmentSize': 1 << 20, 'PartNumberMajor': 1234, 'PartNumberMinor': 5, 'ProductFamily': 0x00030001,\n"
      "     'SoftwareVersionMajor': 4, 'SoftwareVersionMinor': -2, 'SoftwareVersionBuild': 77, 'SoftwareVersionRevision': 9,\n"
      "     'BuildNumber': 12500, 'CreationTime': 86400000, 'ModificationTime': -1}\n"
      "put('card.duz', K.file_header(f))\n"
      "f['Uuid'] = base\n"
      "put('base.duz', K.file_header(f))\n"
      "f['Uuid'] = '581d6f3a-04c2-4be7-9e21-7db055c8a317'\n"
      "put('near.duz', K.file_header(f))\n"
      "f['PartNumberMajor'] = 1234567\n"
      "put('long.duz', K.file_header(f))\n",
      &ok);
  ASSERT_TRUE(ok);
  const auto card = DuzFileSourceFile::Create(Q(charts.file("card.duz")));
  // The major number is padded with spaces to six places, so 1234 gets two. A longer number is not
  // cut, as 1234567 shows further down.
  EXPECT_EQ(card->PartNumber().toStdString(), "  1234-5");
  EXPECT_EQ(card->PartNumberMajor(), 1234u);
  EXPECT_EQ(card->PartNumberMinor(), 5u);
  EXPECT_EQ(card->ProductFamily(), DuzProductFamily_ChartCard);
  // Stored as a signed number; the modification time of -1 below, one millisecond before the
  // epoch, checks the same for times.
  EXPECT_EQ(card->SoftwareVersionMajor(), 4);
  EXPECT_EQ(card->SoftwareVersionMinor(), -2);
  EXPECT_EQ(card->SoftwareVersionBuild(), 77);
  EXPECT_EQ(card->SoftwareVersionRevision(), 9);
  EXPECT_EQ(card->BuildNumberTimes1000(), 12500u);
  EXPECT_EQ(card->CreationTime().MSecsSinceEpoch, 86400000);
  EXPECT_EQ(card->ModificationTime().MSecsSinceEpoch, -1);
  EXPECT_EQ(card->CardType().toStdString(), "Quorvellin VX");
  EXPECT_EQ(card->GetFilename().toStdString(), charts.file("card.duz"));
  // The stored ProductFamily is the same in card, base and near. This one Uuid overrides it, and
  // the match must be exact, since near.duz keeps the stored family.
  EXPECT_EQ(DuzFileSourceFile::Create(Q(charts.file("base.duz")))->ProductFamily(), DuzProductFamily_InternalBaseMap);
  EXPECT_EQ(DuzFileSourceFile::Create(Q(charts.file("near.duz")))->ProductFamily(), DuzProductFamily_ChartCard);
  EXPECT_EQ(DuzFileSourceFile::Create(Q(charts.file("long.duz")))->PartNumber().toStdString(), "1234567-5");
  // The texts are dictionary entries: empty while no dictionary is current.
  EXPECT_TRUE(card->ChartName().isEmpty());
  EXPECT_TRUE(card->PartName().isEmpty());
  EXPECT_TRUE(card->BuildNumber().isEmpty());
  EXPECT_TRUE(card->GetDictionaryEntry(0).isEmpty());
  EXPECT_TRUE(card->GetDictionary().isNull());
  // No tide chain: a station reader without stations.
  ASSERT_FALSE(card->GetTideStationReader(0).isNull());
  EXPECT_EQ(card->GetTideStationReader(0)->m_count, 0);
  // No tide chain: a phase table without phases.
  ASSERT_FALSE(card->GetMoonPhases(0).isNull());
  EXPECT_EQ(card->GetMoonPhases(0)->PredictionCount(), 0);
  // Written out instead of using ThrownBy because the exception's type matters here too; another
  // type would escape and fail the test. The block id as first argument selects this overload,
  // while an offset in that place selects the one that searches a chain.
  try {
    card->GetDictionary(DuzBlockId_Dictionary, DictionaryLanguage_English);
    ADD_FAILURE() << "nothing thrown";
  } catch (const DuzNotImplementedException& e) {
    EXPECT_STREQ(e.what(), "Not implemented yet!");
  }
}

// A chart whose dictionary chain holds the given dictionaries (python
// expressions of (language, texts)), and an ENC dictionary.
std::string DictionaryChart(const std::string& dictionaries) {
  // The header's indexes pick the texts: entry 0 is the part name, 1 the chart name and 2 the part
  // number text. 5 lies past the end of the dictionaries used here. The snippet leaves the chart
  // in c without saving it, so a caller appends its own save, and a further snippet may then bind
  // c anew.
  return "c = K.Chart(segment_size=1 << 20, header_fields={'ChartNameIndex': 1, 'PartNameIndex': 0,\n"
         "    'PartNumberTextIndex': 2, 'BuildNumberIndex': 5, 'EngineeringRevIndex': 0xFFFFFFFF})\n"
         "c.add(1024, b'info')\n"
         "for lang, texts in " + dictionaries + ":\n"
         "    c.add(3, R.dictionary_payload(texts, language=lang))\n"
         "c.add(2048, R.dictionary_payload(['NONE', 'ADMARE', 'AIRARE'], language=1))\n";
}

TEST(DuzFileSourceDictionary, TheLanguageChoice) {
  ChartFolder charts;
  bool ok = false;
  charts.Write(DictionaryChart("[(0, ['Part', 'Only', 'P-1'])]") + "save(c, 'only0.duz')\n" +
                   DictionaryChart("[(1, ['Part', 'First', 'P-1']), (1, ['Part', 'Second', 'P-2'])]") +
                   "save(c, 'two.duz')\n" +
                   DictionaryChart("[(0, ['Part', 'Zero']), (1, ['Part', 'English']), (7, ['Part', 'Seven'])]") +
                   "save(c, 'three.duz')\n" +
                   "c = K.Chart(segment_size=1 << 20)\nc.add(2048, R.dictionary_payload(['A']))\n"
                   "save(c, 'encOnly.duz')\n",
               &ok);
  ASSERT_TRUE(ok);
  // The answer is the language of the dictionary really chosen, not the one asked for. An exact
  // match wins wherever it stands in the chain, and the first of two equal matches is taken. Any
  // takes the first dictionary, and English falls back to the language 0 dictionary when the chart
  // has nothing else.
  const struct {
    const char* chart;
    DictionaryLanguage asked;
    DictionaryLanguage answered;
    const char* chartName;
  } cases[] = {
      {"only0.duz", DictionaryLanguage_English, DictionaryLanguage_Unknown, "Only"},
      {"only0.duz", DictionaryLanguage_Any, DictionaryLanguage_Unknown, "Only"},
      {"two.duz", DictionaryLanguage_English, DictionaryLanguage_English, "First"},
      {"three.duz", DictionaryLanguage_English, DictionaryLanguage_English, "English"},
      {"three.duz", static_cast<DictionaryLanguage>(7), static_cast<DictionaryLanguage>(7), "Seven"},
      {"three.duz", DictionaryLanguage_Unknown, DictionaryLanguage_Unknown, "Zero"},
      {"three.duz", DictionaryLanguage_Any, DictionaryLanguage_Unknown, "Zero"},
  };
  for (const auto& c : cases) {
    // The chart name alone would not do, as three.duz fills several rows.
    SCOPED_TRACE(std::string(c.chart) + " asked " + std::to_string(c.asked));
    const auto source = DuzFileSourceFile::Create(Q(charts.file(c.chart)));
    DuzFileHeaderStruct header;
    source->GetFileHeader(&header, 272);
    // Opening a chart makes no dictionary current. The text getters give empty strings until
    // SetLanguage has been called with the chain's offset from the header.
    EXPECT_TRUE(source->ChartName().isEmpty());
    EXPECT_EQ(source->SetLanguage(header.DictionaryOffset, c.asked), c.answered);
    ASSERT_FALSE(source->GetDictionary().isNull());
    EXPECT_EQ(source->ChartName().toStdString(), c.chartName);
    EXPECT_EQ(source->PartName().toStdString(), "Part");
    EXPECT_TRUE(source->EngineeringRev().isEmpty());  // index 0xFFFFFFFF: no text
    EXPECT_TRUE(source->BuildNumber().isEmpty());     // index 5: past the dictionary
    // The ENC dictionary sits in the same chain and is told apart by its block id, so the search
    // starts from the same offset. Its entries count from 0, which makes AIRARE number 2.
    const DuzDictionaryPtr enc = source->GetDictionary(header.DictionaryOffset, DuzBlockId_EncDictionary,
                                                       DictionaryLanguage_English);
    ASSERT_FALSE(enc.isNull());
    EXPECT_EQ(enc->Lookup(2).toStdString(), "AIRARE");
    EXPECT_EQ(enc->Count(), 3);
  }
  // Checked apart from the table because the dictionaries of three.duz have two texts and no entry
  // 2. P-1 rather than P-2 confirms that the first English dictionary is the one in use.
  const auto two = DuzFileSourceFile::Create(Q(charts.file("two.duz")));
  DuzFileHeaderStruct header;
  two->GetFileHeader(&header, 272);
  two->SetLanguage(header.DictionaryOffset, DictionaryLanguage_English);
  EXPECT_EQ(two->PartNumberText().toStdString(), "P-1");

  // The chain here holds an ENC dictionary and nothing else, which does not count as a match even
  // for Any. An offset of 0, meaning no chain, fails with the same text.
  const auto encOnly = DuzFileSourceFile::Create(Q(charts.file("encOnly.duz")));
  encOnly->GetFileHeader(&header, 272);
  EXPECT_EQ(ThrownBy([&] { encOnly->SetLanguage(header.DictionaryOffset, DictionaryLanguage_Any); }),
            "Dictionary not found");
  EXPECT_EQ(ThrownBy([&] { encOnly->GetDictionary(0, DictionaryLanguage_Any); }), "Dictionary not found");
  // A failed SetLanguage leaves the source without a current dictionary, just as it was opened.
  EXPECT_TRUE(encOnly->GetDictionary().isNull());
}

TEST(DuzFileSourceDictionary, DictionariesInASegmentFile) {
  ChartFolder charts;
  bool ok = false;
  // The first block fills so much of the 4096-byte segment that the dictionary has to go into the
  // next one, and its texts must then come from seg.k01. The printed segment number proves that
  // the layout came out this way.
  const auto n = Numbers(charts.Write(
      "c = K.Chart(segment_size=4096, header_fields={'ChartNameIndex': 0})\n"
      "c.add(1024, b'i' * 3800)\n"
      "d = c.add(3, R.dictionary_payload(['Far away']))\n"
      "save(c, 'seg.duz')\n"
      "print('segment', d.offset // 4096)\n",
      &ok));
  ASSERT_TRUE(ok);
  ASSERT_EQ(n.at("segment"), 1);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("seg.duz")));
  DuzFileHeaderStruct header;
  source->GetFileHeader(&header, 272);
  source->SetLanguage(header.DictionaryOffset, DictionaryLanguage_Any);
  EXPECT_EQ(source->ChartName().toStdString(), "Far away");
}

TEST(DuzFileSourceOpen, ACopyIsAnIndependentSource) {
  ChartFolder charts;
  bool ok = false;
  charts.Write(DictionaryChart("[(1, ['Part', 'Copied', 'P'])]") + "save(c, 'copy.duz')\n", &ok);
  ASSERT_TRUE(ok);
  const auto first = DuzFileSourceFile::Create(Q(charts.file("copy.duz")));
  DuzFileHeaderStruct header;
  first->GetFileHeader(&header, 272);
  first->SetLanguage(header.DictionaryOffset, DictionaryLanguage_Any);
  // The copy takes over the file name but neither the current dictionary nor the settings object,
  // so the language has to be chosen again on it. It can then read blocks for itself.
  const auto second = DuzFileSourceFile::Create(*first);
  EXPECT_EQ(second->GetFilename(), first->GetFilename());
  EXPECT_TRUE(second->GetDictionary().isNull());
  EXPECT_NE(second->GetDuzSettings(), first->GetDuzSettings());
  second->SetLanguage(header.DictionaryOffset, DictionaryLanguage_Any);
  EXPECT_EQ(second->ChartName().toStdString(), "Copied");
  EXPECT_EQ(second->GetBlock(header.InfoOffset, DuzBlockId_ANY)->Data().toStdString(), "info");
}

}  // namespace

namespace {

// Compares two ways to get a separate file handle for an offset. getBlockQFilePtr throws when the
// segment file is missing, whereas createSegmentFile answers with a null pointer.
TEST(DuzFileSourceOpen, SeparateHandlesOnSegments) {
  ChartFolder charts;
  bool ok = false;
  charts.Write(
      "put('lake.duz', K.file_header({'FileSegmentSize': 4096}) + b'main bytes')\n"
      "put('lake.k01', b'0123456789')\n"
      "put('short.duz', K.file_header({'FileSegmentSize': 4096})[:71])\n",
      &ok);
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(Q(charts.file("lake.duz")));
  // Offsets of zero and below give a null handle and no exception.
  EXPECT_TRUE(source->getBlockQFilePtr(0).isNull());
  EXPECT_TRUE(source->getBlockQFilePtr(-4096).isNull());
  // The handle comes already placed at the offset within its segment, here byte 3 of lake.k01.
  // Reading "345" moves it to byte 6, so the later read must give "67" although the source has
  // read the same file in between.
  const DuzQFilePtr own = source->getBlockQFilePtr(4096 + 3);
  ASSERT_FALSE(own.isNull());
  EXPECT_EQ(own->read(3).toStdString(), "345");
  // The handle is its own: reading through the source does not move it.
  EXPECT_EQ(source->GetBlockData(4096, 2, 0).toStdString(), "01");
  EXPECT_EQ(own->read(2).toStdString(), "67");
  EXPECT_EQ(ThrownBy([&] { source->getBlockQFilePtr(2 * 4096); }), "can't open " + charts.file("lake.k02"));

  // lake.k01 has 10 bytes. Position 9 is its last byte, position 10 is the end and still gives a
  // handle that reads nothing, and position 11 gives none. An offset past the last segment also
  // gives null here, not "Invalid offset".
  const struct {
    Int64 offset;
    const char* bytes;  // nullptr: no handle
  } cases[] = {
      {272, "main"}, {4096 + 9, "9"}, {4096 + 10, ""}, {4096 + 11, nullptr}, {2 * 4096, nullptr}, {512 * 4096, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    const DuzQFilePtr handle = source->createSegmentFile(c.offset);
    // An empty string and nullptr mean different things in the table: a handle at the end of the
    // file, or no handle.
    if (c.bytes == nullptr) {
      EXPECT_TRUE(handle.isNull());
    } else {
      ASSERT_FALSE(handle.isNull());
      EXPECT_EQ(handle->read(4).toStdString(), c.bytes);
    }
  }
  EXPECT_TRUE(dirExists(Q(charts.path())));
  // An existing path is not enough: a plain file is not a folder.
  EXPECT_FALSE(dirExists(Q(charts.file("lake.duz"))));
  EXPECT_FALSE(dirExists(Q(charts.file("absent"))));

  // The header structure reads from a file that is already open. This one is 71 bytes long, one
  // short of what it needs.
  auto shortFile = QSharedPointer<QFile>::create(Q(charts.file("short.duz")));
  ASSERT_TRUE(shortFile->open(QIODevice::ReadOnly));
  EXPECT_EQ(ThrownBy([&] { DuzFileSourceHeaderStruct header(shortFile); }), "Unable to read DuzFileSourceHeaderStruct");
  // The braces matter: with parentheses the line would declare a function named header, construct
  // nothing and throw nothing. A null file pointer is reported like a short file.
  EXPECT_EQ(ThrownBy([&] { DuzFileSourceHeaderStruct header{QSharedPointer<QFile>()}; }),
            "Unable to read DuzFileSourceHeaderStruct");
  auto whole = QSharedPointer<QFile>::create(Q(charts.file("lake.duz")));
  ASSERT_TRUE(whole->open(QIODevice::ReadOnly));
  const DuzFileSourceHeaderStruct header(whole);
  EXPECT_EQ(header.FormatId, DuzFileFormatId);
  EXPECT_EQ(header.FileSegmentSize, 4096);
  // Construction reads exactly 72 bytes from the start and leaves the file position right behind
  // them.
  EXPECT_EQ(whole->pos(), 72);
}

}  // namespace
