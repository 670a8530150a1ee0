// Charts with feature tables for the engine's tests, written by our chart
// writer. features.duz holds, in its feature chain:
//   515: ten definitions named def0 ... def9; def3 is a depth sounding (left
//        out while spot soundings are hidden), def8 has no attributes, the
//        others one DuzDepth attribute (4 bytes).
//   513: kFeatures records; record k names definition k % 10 with its value
//        at 4k, except record 0 (definition 10, one past the last), record 1
//        (definition 9) and record 2 (definition 5 with 1 in the top 8 bits).
//        Right after it lies a block of id 2 outside every chain, whose first
//        eight bytes read as a record of definition 2.
//   514: the value of record k is DuzDepth 7k.
//   517: Ports, Roads, Marinas; 518: Rocks, Wrecks.
//   528, 529, 530: three ENC definitions enc0 ... enc2 (ENC points without
//        attributes) and five records, record k of definition k % 3.
// badsize.duz has a table block of 20 bytes, compressed.duz and
// valuescompressed.duz a compressed table or values block, nofeatures.duz no
// feature chain. The writer prints "name offset" pairs: features_chain,
// table, values, enc_table, enc_values.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"

namespace duz_test {

inline constexpr int kFeatures = 8300;
inline constexpr int kDefinitions = 10;

inline const char* const kFeatureCharts =
    "T = ['', 'Ports', 'Roads', 'Marinas', 'Rocks', 'Wrecks'] + ['def%d' % i for i in range(10)]"
    " + ['enc%d' % i for i in range(3)]\n"
    "D = R.dictionary_payload(T)\n"
    "N = 8300\n"
    "def defs():\n"
    "    out = b''\n"
    "    for i in range(10):\n"
    "        attrs = b'' if i == 8 else R.attribute_struct(0, 0x0602)\n"
    "        out += R.feature_definition_header(attributes_size=len(attrs), name_index=T.index('def%d' % i),"
    " feature_type=1 if i == 3 else 0) + attrs\n"
    "    return out\n"
    "def record(k):\n"
    "    if k == 0: return R.feature_struct(10, 0)\n"
    "    if k == 1: return R.feature_struct(9, 4)\n"
    "    if k == 2: return R.feature_struct(5, 8, top_bits=1)\n"
    "    return R.feature_struct(k % 10, 4 * k)\n"
    "def chart(name, table_size=None, compress_table=False, compress_values=False, features=True):\n"
    "    c = K.Chart(segment_size=1 << 22)\n"
    "    c.add(3, D)\n"
    "    o = {}\n"
    "    if features:\n"
    "        c.add(515, defs())\n"
    "        table = b''.join(record(k) for k in range(N))\n"
    "        if table_size is not None: table = table[:table_size]\n"
    "        o['table'] = c.add(513, table, compress=compress_table).offset\n"
    "        c.add(2, R.feature_struct(2, 16), chain=None)\n"
    "        o['values'] = c.add(514, struct.pack('<%di' % N, *[7 * k for k in range(N)]),"
    " compress=compress_values).offset\n"
    "        c.add(517, R.categories_payload([1, 2, 3]))\n"
    "        c.add(518, R.categories_payload([4, 5]))\n"
    "        enc = b''.join(R.feature_definition_header(name_index=T.index('enc%d' % i), feature_type=10)"
    " for i in range(3))\n"
    "        c.add(528, enc)\n"
    "        o['enc_table'] = c.add(529, b''.join(R.feature_struct(k % 3, 0) for k in range(5))).offset\n"
    "        o['enc_values'] = c.add(530, bytes(4)).offset\n"
    "    save(c, name)\n"
    "    o['features_chain'] = c.chain_heads.get('features', 0)\n"
    "    return o\n"
    "for k, v in chart('features.duz').items(): print(k, v)\n"
    "chart('badsize.duz', table_size=20)\n"
    "chart('compressed.duz', compress_table=True)\n"
    "chart('valuescompressed.duz', compress_values=True)\n"
    "chart('nofeatures.duz', features=False)\n";

// A test suite over these charts, written once for the suite.
class FeatureChartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    charts_ = new ChartFolder();
    bool ok = false;
    printed_ = new std::map<std::string, std::string>(Words(charts_->Write(kFeatureCharts, &ok)));
    ASSERT_TRUE(ok);
  }
  static void TearDownTestSuite() {
    delete charts_;
    charts_ = nullptr;
    delete printed_;
    printed_ = nullptr;
  }

  static DuzLib::DuzFileSourcePtr Source(const std::string& name) {
    return DuzLib::DuzFileSourceFile::Create(Q(charts_->file(name)));
  }
  static DuzLib::DuzFilePtr Open(const std::string& name) { return DuzLib::DuzFile::Create(Source(name)); }
  // An offset the writer printed.
  static DuzLib::Int64 At(const std::string& name) { return duz_test::At(*printed_, name); }

  inline static ChartFolder* charts_ = nullptr;
  inline static std::map<std::string, std::string>* printed_ = nullptr;
};

}  // namespace duz_test
