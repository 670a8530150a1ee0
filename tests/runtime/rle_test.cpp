// The run-length codec: the exact streams of its rules, round trips of
// random and run-heavy data (also through an independent Python decoder),
// and the decoder's refusal of cut streams and of streams too long for the
// room given.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "runtime/u_rle.h"
#include "support/command_output.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes compress(const Bytes& in) {
  Bytes out(U_RLE_u32CompressBound(static_cast<unsigned>(in.size())) + 16, 0xEE);
  const int n = U_RLE_Compress(in.data(), out.data(), static_cast<unsigned>(in.size()));
  EXPECT_GE(n, 0);
  EXPECT_LE(static_cast<unsigned>(n), U_RLE_u32CompressBound(static_cast<unsigned>(in.size())));
  // Nothing written past the bound.
  for (size_t i = U_RLE_u32CompressBound(static_cast<unsigned>(in.size())); i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE);
  out.resize(static_cast<size_t>(n));
  return out;
}

int decode(const Bytes& stream, Bytes* out, size_t room) {
  out->assign(room + 8, 0xEE);
  const int n = U_RLE_Uncompress(stream.data(), out->data(), static_cast<unsigned>(stream.size()), static_cast<unsigned>(room));
  for (size_t i = room; i < out->size(); ++i) EXPECT_EQ((*out)[i], 0xEE) << "written past the room at " << i;
  return n;
}

Bytes all_values_once() {
  Bytes b;
  for (int v = 0; v < 256; ++v) b.push_back(static_cast<unsigned char>(v));
  return b;
}

TEST(Rle, TenZerosTakeTheRarestValueAsMarker) {
  EXPECT_EQ(compress(Bytes(10, 0)), (Bytes{0x01, 0x01, 9, 0x00}));
}

TEST(Rle, ThreeDifferentBytesAreLiterals) {
  EXPECT_EQ(compress(Bytes{1, 2, 3}), (Bytes{0x00, 1, 2, 3}));
}

TEST(Rle, AMarkerByteInTheDataIsAMarkerRun) {
  // Every value occurs once: the marker is 0x00 and stands as marker, 0.
  Bytes in = all_values_once();
  Bytes want{0x00, 0x00, 0x00};
  for (int v = 1; v < 256; ++v) want.push_back(static_cast<unsigned char>(v));
  EXPECT_EQ(compress(in), want);
  // Two and three marker bytes: marker, 1 and marker, 2; four: a short run.
  // Every other value occurs 20 times, 0x00 nine times: 0x00 is the marker.
  in.clear();
  for (int rep = 0; rep < 20; ++rep) {
    for (int v = 1; v < 256; ++v) in.push_back(static_cast<unsigned char>(v));
  }
  in.insert(in.end(), {0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 0});
  const Bytes out = compress(in);
  const Bytes tail(out.end() - 9, out.end());
  EXPECT_EQ(tail, (Bytes{0x00, 1, 7, 0x00, 2, 8, 0x00, 3, 0x00}));
}

TEST(Rle, RunsSplitAtTheirLongestLength) {
  Bytes in(40000, 0x41);
  // 0x00 occurs never, so it is the marker.
  EXPECT_EQ(compress(in), (Bytes{0x00, 0x00, 0xFF, 0xFF, 0x41, 0x00, 0x80 | (7231 >> 8), 7231 & 0xFF, 0x41}));
}

TEST(Rle, RunLengthsAroundEachItemsBounds) {
  // Length, the items after the marker (0x00) of a run of 0x41.
  const struct {
    size_t length;
    Bytes items;
  } cases[] = {
      {1, {0x41}},
      {3, {0x41, 0x41, 0x41}},
      {4, {0x00, 3, 0x41}},
      {128, {0x00, 127, 0x41}},
      {129, {0x00, 0x80, 128, 0x41}},
      {32768, {0x00, 0xFF, 0xFF, 0x41}},
      {32769, {0x00, 0xFF, 0xFF, 0x41, 0x41}},
      {32772, {0x00, 0xFF, 0xFF, 0x41, 0x00, 3, 0x41}},
  };
  for (const auto& c : cases) {
    Bytes want{0x00};
    want.insert(want.end(), c.items.begin(), c.items.end());
    EXPECT_EQ(compress(Bytes(c.length, 0x41)), want) << c.length;
  }
}

// Random rows and rows made of runs of the lengths at the items' bounds.
std::vector<Bytes> sample_rows() {
  std::mt19937 rng(54);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<Bytes> rows = {{}, {0}, {255}, all_values_once()};
  for (int n = 0; n < 40; ++n) {
    Bytes r(static_cast<size_t>(pick(1, 3000)));
    for (auto& b : r) b = static_cast<unsigned char>(pick(0, 255));
    rows.push_back(r);
  }
  const int lengths[] = {1, 2, 3, 4, 127, 128, 129, 130, 32767, 32768, 32769, 40000};
  for (int n = 0; n < 40; ++n) {
    Bytes r;
    const int symbols = n % 2 == 0 ? 3 : 256;  // few symbols: the marker occurs in runs too
    for (int k = 0; k < 12; ++k) {
      const int len = n < 20 ? pick(1, 4) : lengths[pick(0, 11)];
      r.insert(r.end(), static_cast<size_t>(len), static_cast<unsigned char>(pick(0, symbols - 1)));
    }
    rows.push_back(r);
  }
  return rows;
}

TEST(Rle, RoundTripsRandomAndRunHeavyRows) {
  for (const Bytes& row : sample_rows()) {
    const Bytes stream = compress(row);
    Bytes back;
    ASSERT_EQ(decode(stream, &back, row.size()), static_cast<int>(row.size()));
    back.resize(row.size());
    EXPECT_EQ(back, row);
  }
}

TEST(Rle, AnIndependentDecoderReadsTheStreams) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string path = dir.path() + "/streams.txt";
  std::ofstream cases(path);
  auto hex = [](const Bytes& b) {
    if (b.empty()) return std::string("-");
    std::string s;
    char two[3];
    for (unsigned char c : b) {
      std::snprintf(two, sizeof two, "%02x", c);
      s += two;
    }
    return s;
  };
  for (const Bytes& row : sample_rows()) cases << hex(compress(row)) << ' ' << hex(row) << '\n';
  cases.close();
  const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/runtime/rle_oracle.py " + path;
  std::string report;
  EXPECT_EQ(test_support::command_output(cmd, &report), 0) << report;
  EXPECT_EQ(report, "");
}

TEST(Rle, CutStreamsAreRefusedWithoutReadingPastThem) {
  const Bytes whole{0x00, 0x41, 0x00, 0x05, 0x42, 0x00, 0x81, 0x00, 0x43, 0x00, 0x01};
  Bytes out;
  ASSERT_EQ(decode(whole, &out, 1 + 6 + 257 + 2), 1 + 6 + 257 + 2);
  // Every cut inside an item fails; a cut between items gives what came before.
  const struct {
    size_t keep;
    int result;
  } cases[] = {
      {0, 0}, {1, 0}, {2, 1}, {3, -1}, {4, -1}, {5, 7}, {6, -1}, {7, -1}, {8, -1}, {9, 264}, {10, -1}, {11, 266},
  };
  for (const auto& c : cases) {
    // The cut stream in a block of exactly its length: the sanitizer sees
    // any read past it.
    std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(c.keep));
    EXPECT_EQ(decode(cut, &out, 1000), c.result) << "cut after " << c.keep;
  }
}

TEST(Rle, AStreamLongerThanTheRoomFillsItAndFails) {
  const Bytes stream = compress(Bytes(300, 7));
  Bytes out;
  EXPECT_EQ(decode(stream, &out, 300), 300);
  EXPECT_EQ(decode(stream, &out, 299), -1);
  EXPECT_EQ(out[298], 7);
  EXPECT_EQ(decode(stream, &out, 0), -1);
  // No room at all (and no output block): a run fails, a bare marker is empty.
  EXPECT_EQ(U_RLE_Uncompress(stream.data(), nullptr, static_cast<unsigned>(stream.size()), 0), -1);
  EXPECT_EQ(U_RLE_Uncompress(stream.data(), nullptr, 1, 0), 0);
  const Bytes literals = compress(Bytes{1, 2, 3});
  EXPECT_EQ(decode(literals, &out, 2), -1);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
}

}  // namespace
