// The vertices and soundings of our chart writer's vector tiles (tools/duzgen)
// against a numpy evaluation in float32 of the same raw values
// (vector_tile_oracle.py): every encoding, with and without insignificant
// bits, bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tests/tovrine/duz_bytes.h"
#include "tovrine/DuzVectorTileFormat.h"

namespace duz_vector_tile_oracle_test {

using namespace DuzLib;

// Checks the tile decoder against values computed independently in Python. AskOracle runs the
// script and turns its text into OracleTile records, each holding a payload and the vertices and
// soundings expected from it. The test decodes each payload with DuzVectorTileDecoding and
// compares the results in order. Coordinates travel as hexadecimal float32 bit patterns, so no
// decimal rounding can hide or cause a difference.
struct OracleTile {
  int encoding = -1;
  int bits = 0;
  QByteArray payload;
  std::vector<std::pair<UInt32, UInt32>> vertices;
  struct Sounding {
    UInt32 x, y;
    Int32 depth;
  };
  std::vector<Sounding> soundings;
};

// Reads whitespace-separated records: "tile" opens a new tile, and each "v" or "s" after it
// belongs to the latest one. If the command can't be started, the text stays empty and so does the
// result, which the test rejects.
std::vector<OracleTile> AskOracle() {
  const std::string source = TORVEX_SOURCE_DIR;
  const std::string command =
      "/usr/bin/python3 '" + source + "/tests/tovrine/vector_tile_oracle.py' '" + source + "'";
  std::string text;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    ::pclose(p);
  }
  std::vector<OracleTile> tiles;
  std::istringstream in(text);
  std::string kind;
  while (in >> kind) {
    if (kind == "tile") {
      OracleTile t;
      std::string hex;
      in >> t.encoding >> t.bits >> hex;
      t.payload = QByteArray::fromHex(QByteArray::fromStdString(hex));
      tiles.push_back(t);
    } else if (kind == "v" && !tiles.empty()) {
      std::string x, y;
      in >> x >> y;
      // Parsed as base 16 into raw bits, not a number: "3f800000" stands for 1.0f.
      tiles.back().vertices.emplace_back(std::stoul(x, nullptr, 16), std::stoul(y, nullptr, 16));
    } else if (kind == "s" && !tiles.empty()) {
      std::string x, y;
      Int32 depth = 0;
      in >> x >> y >> depth;
      tiles.back().soundings.push_back(
          {static_cast<UInt32>(std::stoul(x, nullptr, 16)), static_cast<UInt32>(std::stoul(y, nullptr, 16)), depth});
    }
  }
  return tiles;
}

// Narrows to float32 and returns its bit pattern, so 1.0 gives 0x3F800000. Unlike ==, comparing
// patterns tells 0.0 from -0.0.
UInt32 Bits(double coordinate) {
  const float f = static_cast<float>(coordinate);
  UInt32 bits = 0;
  std::memcpy(&bits, &f, 4);
  return bits;
}

TEST(DuzVectorTileOracle, WriterTilesDecodeAsTheFloat32Formulas) {
  const std::vector<OracleTile> tiles = AskOracle();
  ASSERT_FALSE(tiles.empty()) << "the oracle gave no tiles";
  // Vertices and soundings compared per (encoding, insignificant bits).
  std::map<std::pair<int, int>, int> vertices;
  std::map<int, int> soundings;
  for (const OracleTile& t : tiles) {
    SCOPED_TRACE("encoding " + std::to_string(t.encoding) + ", " + std::to_string(t.bits) + " bits");
    DuzVectorTileDecoding d;
    // The header comes first: the vertex table offset used below is read from it.
    d.ReadHeader(duz_test::OpenBuffer(t.payload));
    ASSERT_NO_THROW(d.CheckTables(t.payload.size()));
    EXPECT_EQ(d.GetVertexEncoding(), t.encoding);
    std::vector<QPointF> points;
    d.decodePoints(t.payload.constData() + d.m_header.m_vertexTableOffset, points);
    // Fatal on a mismatch, because the loop indexes both vectors by the same i.
    ASSERT_EQ(points.size(), t.vertices.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(Bits(points[i].x()), t.vertices[i].first) << "vertex " << i;
      EXPECT_EQ(Bits(points[i].y()), t.vertices[i].second) << "vertex " << i;
      // The decoded value is a single exactly.
      EXPECT_EQ(double(static_cast<float>(points[i].x())), points[i].x());
    }
    vertices[{t.encoding, t.bits}] += static_cast<int>(points.size());
    std::vector<DuzSounding> s;
    // A newly opened buffer, so the header read above has no bearing on where this one starts.
    d.decodeSoundings(duz_test::OpenBuffer(t.payload), s);
    ASSERT_EQ(s.size(), t.soundings.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(Bits(s[i].m_position.x()), t.soundings[i].x) << "sounding " << i;
      EXPECT_EQ(Bits(s[i].m_position.y()), t.soundings[i].y) << "sounding " << i;
      EXPECT_EQ(s[i].m_depth.ToInt(), t.soundings[i].depth) << "sounding " << i;
    }
    soundings[t.encoding] += static_cast<int>(s.size());
  }
  // Every encoding was met, with and without insignificant bits, and every
  // width of sounding record.
  for (const int encoding : {0, 1, 2, 4, 5, 6}) {
    int withBits = 0;
    int without = 0;
    // Sums over all bit counts of one encoding: keys {4, 0} and {4, 3} feed without and withBits
    // respectively.
    for (const auto& [key, count] : vertices) {
      if (key.first != encoding) continue;
      (key.second == 0 ? without : withBits) += count;
    }
    EXPECT_GT(without, 0) << "encoding " << encoding;
    EXPECT_GT(withBits, 0) << "encoding " << encoding;
    // An encoding never met is inserted here as 0, so the check fails instead of throwing.
    EXPECT_GT(soundings[encoding], 0) << "encoding " << encoding;
  }
}

}  // namespace duz_vector_tile_oracle_test
