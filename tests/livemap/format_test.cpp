// The log and index formats: header and record layout, the check value, and
// the readers' refusals, on bytes written by the tests' own writer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "livemap/u_datafilemng_format.h"
#include "livemap_env.h"

namespace {

using livemap_test::LogBytes;

// Receives what the reader reports, so a test can check how many records were passed on and in
// which order.
struct Collected {
  std::vector<DataFileMng_LogPoint> points;
};
// The reader takes a plain function and an untyped context, so ctx must point to a Collected; the
// cast does not check it.
void collect(const DataFileMng_LogPoint& p, void* ctx) { static_cast<Collected*>(ctx)->points.push_back(p); }

// The box is typed in by hand from the points: 57.3 and 11.0 come from the second point, 11.4 from
// the third. A changed point may need new limits here too.
LogBytes three_points() {
  LogBytes log;
  log.points = {{57.1, 11.2, 3.5F}, {57.3, 11.0, 4.0F}, {57.2, 11.4, 5.25F}};
  log.latMax = 57.3;
  log.latMin = 57.1;
  log.longMax = 11.4;
  log.longMin = 11.0;
  return log;
}

TEST(LogFormat, HeaderPacksFieldByFieldLittleEndian) {
  // The values differ from field to field, so a field packed at the wrong offset shows up. The
  // offsets checked below run to 52 + 4 = 56 bytes.
  const DataFileMng_LogHeader h = {11, 0x01020304, 10, 1, 57.5, -57.25, 11.75, -180.0, 0xA0B0C0D0, -2};
  U8 out[DATAFILEMNG_HEADER_SIZE];
  U_DATAFILEMNG_vPackHeader(h, out);
  const std::vector<U8> b(out, out + sizeof out);
  EXPECT_EQ(livemap_test::le32(b, 0), 11u);
  // The time 0x01020304 is looked at byte by byte: its lowest byte 0x04 must lie at offset 4 and
  // its highest, 0x01, at offset 7.
  EXPECT_EQ(b[4], 0x04);
  EXPECT_EQ(b[7], 0x01);
  EXPECT_EQ(livemap_test::le32(b, 8), 10u);
  EXPECT_EQ(livemap_test::le32(b, 12), 1u);
  EXPECT_EQ(livemap_test::le64f(b, 16), 57.5);
  EXPECT_EQ(livemap_test::le64f(b, 24), -57.25);
  EXPECT_EQ(livemap_test::le64f(b, 32), 11.75);
  EXPECT_EQ(livemap_test::le64f(b, 40), -180.0);
  EXPECT_EQ(livemap_test::le32(b, 48), 0xA0B0C0D0u);
  EXPECT_EQ(static_cast<S32>(livemap_test::le32(b, 52)), -2);
  const DataFileMng_LogHeader back = U_DATAFILEMNG_sUnpackHeader(out);
  EXPECT_EQ(back.u32Ts, h.u32Ts);
  EXPECT_EQ(back.dBBLongMin, h.dBBLongMin);
  EXPECT_EQ(back.s32Data, -2);
}

TEST(LogFormat, CheckValueSumsTheTimeAndTheWeightedBox) {
  struct Case {
    U32 ts;
    double latMax, latMin, longMax, longMin;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {1600000000, 57.826168, 57.824338, 11.625493, 11.622705},
      {0xFFFFFFF0u, 90.0, -90.0, 180.0, -180.0},  // the sum wraps modulo 2^32
      {7, -0.5, -0.9999999, -179.9999999, 0.0000001},
  };
  for (const Case& c : cases) {
    const DataFileMng_LogHeader h = {11, c.ts, 10, 1, c.latMax, c.latMin, c.longMax, c.longMin, 0, 1};
    // The expected value comes from the tests' own calculation, so library and test helper must
    // change together if the weights ever do.
    EXPECT_EQ(U_DATAFILEMNG_u32CheckValue(h), livemap_test::check_value(c.ts, c.latMax, c.latMin, c.longMax, c.longMin))
        << c.ts;
  }
  // Each box field has a weight of its own: swapping two fields changes the value.
  const DataFileMng_LogHeader a = {11, 0, 10, 1, 57.0, 56.0, 12.0, 11.0, 0, 1};
  // With time 0 only the box contributes. Swapping 57.0 and 56.0 would leave an unweighted sum
  // unchanged, so the inequality depends on the weights.
  DataFileMng_LogHeader b = a;
  b.dBBLatMax = a.dBBLatMin;
  b.dBBLatMin = a.dBBLatMax;
  EXPECT_NE(U_DATAFILEMNG_u32CheckValue(a), U_DATAFILEMNG_u32CheckValue(b));
}

TEST(LogFormat, CheckValueOfADamagedBoxIsDefined) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const DataFileMng_LogHeader h = {11, 5, 10, 1, nan, inf, 1e300, -1e20, 0, 1};
  // Not a number and an infinite product count 0; a product beyond 32 bits
  // is taken modulo 2^32.
  const U32 v = U_DATAFILEMNG_u32CheckValue(h);
  EXPECT_EQ(v, U_DATAFILEMNG_u32CheckValue(h));
  // The other three box fields are 0, so if the NaN counts 0 as well, the sum is the time alone,
  // 5.
  const DataFileMng_LogHeader zero = {11, 5, 10, 1, nan, 0.0, 0.0, 0.0, 0, 1};
  EXPECT_EQ(U_DATAFILEMNG_u32CheckValue(zero), 5u);
  const DataFileMng_LogHeader infinite = {11, 5, 10, 1, 0.0, inf, -inf, 0.0, 0, 1};
  EXPECT_EQ(U_DATAFILEMNG_u32CheckValue(infinite), 5u);
}

TEST(LogFormat, ReadsTheRecordsAHeaderClaims) {
  const std::vector<U8> bytes = three_points().bytes();
  // 56 bytes of header and 8 of sub-header make 64; the three records follow at 32 bytes each, 160
  // bytes in all.
  ASSERT_EQ(bytes.size(), 64u + 3 * 32);
  Collected got;
  DataFileMng_LogRead read{};
  ASSERT_EQ(U_DATAFILEMNG_eReadLog(bytes.data(), bytes.size(), &read, collect, &got), DATAFILEMNG_LOG_OK);
  EXPECT_EQ(read.s32Records, 3);
  // 7 has the three lowest bits set, which gives each record 20 + 3 * 4 = 32 bytes.
  EXPECT_EQ(read.sub.nSampleFields, 7);
  ASSERT_EQ(got.points.size(), 3u);
  EXPECT_EQ(got.points[1].dLat, 57.3);
  EXPECT_EQ(got.points[1].dLong, 11.0);
  EXPECT_EQ(got.points[1].fDpt, 4.0F);
  EXPECT_EQ(got.points[2].fHardness, -1.0F);
}

TEST(LogFormat, ReaderRefusesAnUnacceptableHeader) {
  struct Case {
    const char* what;
    U32 vers, hasBB;
    bool goodCheck;
    size_t cut;  // bytes kept, 0 = all
    DATAFILEMNG_LOG_READ want;
  };
  const Case cases[] = {
      {"version 9", 9, 1, true, 0, DATAFILEMNG_LOG_BAD_VERSION},
      {"version 12", 12, 1, true, 0, DATAFILEMNG_LOG_BAD_VERSION},
      {"unfinished", 11, 0, true, 0, DATAFILEMNG_LOG_NOT_FINISHED},
      {"wrong check value", 11, 1, false, 0, DATAFILEMNG_LOG_BAD_CHECK_VALUE},
      {"55 bytes", 11, 1, true, 55, DATAFILEMNG_LOG_SHORT_HEADER},
      {"no sub-header", 11, 1, true, 63, DATAFILEMNG_LOG_SHORT_SUBHEADER},
      {"header alone", 11, 1, true, 64, DATAFILEMNG_LOG_OK},
  };
  for (const Case& c : cases) {
    LogBytes log = three_points();
    log.vers = c.vers;
    log.hasBB = c.hasBB;
    log.goodCheck = c.goodCheck;
    std::vector<U8> bytes = log.bytes();
    // The cuts sit on the boundaries: 55 is one byte less than the header, 63 one less than header
    // and sub-header. At 64 the header still claims three records and none is there, yet the read
    // succeeds.
    if (c.cut != 0) bytes.resize(c.cut);
    Collected got;
    // The result pointer is null here, so the reader must accept a caller that wants only the
    // return code and the points.
    EXPECT_EQ(U_DATAFILEMNG_eReadLog(bytes.data(), bytes.size(), nullptr, collect, &got), c.want) << c.what;
    // A refusal has to come before the first callback, otherwise the caller would already hold
    // points from a log that was turned down.
    if (c.want != DATAFILEMNG_LOG_OK) {
      EXPECT_TRUE(got.points.empty()) << c.what;
    }
  }
}

TEST(LogFormat, ReaderStopsAtTheLastWholeRecord) {
  struct Case {
    S32 claimed;
    size_t extra;  // bytes of a part record after three whole ones
    S32 want;
  };
  // The result is the smaller of the claim and the whole records present, and a negative claim
  // counts as 0. With 5 claimed and 3 records plus 31 bytes present, 3 are read; with 2 claimed,
  // the third record is left alone.
  const Case cases[] = {{3, 0, 3}, {3, 31, 3}, {5, 31, 3}, {2, 10, 2}, {0, 0, 0}, {-4, 0, 0}};
  for (const Case& c : cases) {
    LogBytes log = three_points();
    log.count = c.claimed;
    std::vector<U8> bytes = log.bytes();
    // 31 bytes is the longest possible part record, one short of 32.
    bytes.resize(bytes.size() + c.extra, 0xEE);
    Collected got;
    DataFileMng_LogRead read{};
    ASSERT_EQ(U_DATAFILEMNG_eReadLog(bytes.data(), bytes.size(), &read, collect, &got), DATAFILEMNG_LOG_OK);
    EXPECT_EQ(read.s32Records, c.want) << c.claimed << " " << c.extra;
    EXPECT_EQ(static_cast<S32>(got.points.size()), c.want);
  }
}

TEST(LogFormat, SampleFieldsPlaceEachExtraField) {
  // Record of version 11: lat, long, depth, then one field per set bit.
  struct Case {
    U8 fields;
    size_t size;
    bool stamp, hardness, weed;
  };
  // Every set bit adds 4 bytes to the 20, including bits that none of the three checked fields
  // uses: 0xFA has six bits set, so 20 + 6 * 4 = 44.
  const Case cases[] = {{0, 20, false, false, false}, {1, 24, true, false, false}, {2, 24, false, true, false},
                        {4, 24, false, false, true},  {6, 28, false, true, true},  {7, 32, true, true, true},
                        {0x0F, 36, true, true, true}, {0xFA, 44, false, true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(U_DATAFILEMNG_uRecordSize(11, c.fields), c.size) << int(c.fields);
    std::vector<U8> r(c.size, 0);
    // Two 8-byte doubles and the 4-byte depth come first, so the extra fields start at 20.
    size_t at = 20;
    // Appends one little-endian value and moves on, so the calls must go from the lowest bit up.
    // An absent field leaves no gap: with fields 6, hardness lies at 20 and weed at 24.
    const auto put = [&](U32 v) {
      for (int i = 0; i < 4; ++i) r[at + static_cast<size_t>(i)] = static_cast<U8>(v >> (8 * i));
      at += 4;
    };
    if (c.fields & 1) put(1234);
    if (c.fields & 2) put(std::bit_cast<U32>(0.5F));
    if (c.fields & 4) put(std::bit_cast<U32>(0.75F));
    const DataFileMng_LogPoint p = U_DATAFILEMNG_sReadPoint(r.data(), 11, c.fields);
    // An absent time stamp reads as 0, whereas absent hardness and weed read as -1.
    EXPECT_EQ(p.u32TimeStampms, c.stamp ? 1234u : 0u) << int(c.fields);
    EXPECT_EQ(p.fHardness, c.hardness ? 0.5F : -1.0F) << int(c.fields);
    EXPECT_EQ(p.fWeed, c.weed ? 0.75F : -1.0F) << int(c.fields);
  }
  // Version 10 ignores the field mask: even with 7 the record stays at 20 bytes.
  EXPECT_EQ(U_DATAFILEMNG_uRecordSize(10, 7), 20u);
}

TEST(LogFormat, VersionTenRecordsCarryNoBottomType) {
  LogBytes log = three_points();
  log.vers = 10;
  std::vector<U8> b = log.bytes();
  // Version 10: records from offset 56, 20 bytes each.
  std::vector<U8> v10(b.begin(), b.begin() + 56);
  // Copies the first 20 bytes of each 32-byte record, dropping the extra fields; the 8 sub-header
  // bytes at 56 to 63 were already left out. For i = 2 the source is bytes 128 to 147.
  for (int i = 0; i < 3; ++i) v10.insert(v10.end(), b.begin() + 64 + 32 * i, b.begin() + 64 + 32 * i + 20);
  Collected got;
  DataFileMng_LogRead read{};
  ASSERT_EQ(U_DATAFILEMNG_eReadLog(v10.data(), v10.size(), &read, collect, &got), DATAFILEMNG_LOG_OK);
  ASSERT_EQ(got.points.size(), 3u);
  EXPECT_EQ(got.points[2].dLat, 57.2);
  EXPECT_EQ(got.points[2].fDpt, 5.25F);
  EXPECT_EQ(got.points[2].fHardness, -1.0F);
  EXPECT_EQ(got.points[2].fWeed, -1.0F);
}

// Builds a count, the boxes of four doubles and the 8-byte keys. The count is separate from the
// amounts written, so an image can claim more than it holds.
std::vector<U8> index_bytes(S32 n, size_t boxes, size_t keys) {
  std::vector<U8> b;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<U8>(static_cast<U32>(n) >> (8 * i)));
  for (size_t i = 0; i < boxes * 4; ++i) {
    const U64 v = std::bit_cast<U64>(static_cast<double>(i) + 0.5);
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<U8>(v >> (8 * k)));
  }
  for (size_t i = 0; i < keys; ++i) {
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<U8>('A' + (i + static_cast<size_t>(k)) % 26));
  }
  return b;
}

TEST(IndexFormat, ReadsSizeBoxesAndKeysWithinBounds) {
  struct Case {
    S32 n;
    size_t boxes, keys;
    DATAFILEMNG_INDEX_READ want;
  };
  // 5000 is the largest size accepted, and 5001 is refused although all its data is present. Two
  // entries need 4 + 64 bytes up to the end of the boxes and 84 in total; the short cases supply
  // 36 and 76.
  const Case cases[] = {
      {0, 0, 0, DATAFILEMNG_INDEX_OK},         {2, 2, 2, DATAFILEMNG_INDEX_OK},
      {4999, 4999, 4999, DATAFILEMNG_INDEX_OK}, {5000, 5000, 5000, DATAFILEMNG_INDEX_OK},
      {5001, 5001, 5001, DATAFILEMNG_INDEX_BAD_SIZE}, {-1, 0, 0, DATAFILEMNG_INDEX_BAD_SIZE},
      {2, 1, 0, DATAFILEMNG_INDEX_SHORT_BB},   {2, 2, 1, DATAFILEMNG_INDEX_SHORT_H},
  };
  // At 5000 entries the boxes take 160000 bytes, which static storage keeps off the stack.
  // Contents carry over from case to case.
  static double boxes[4 * DATAFILEMNG_INDEX_MAX];
  static U64 keys[DATAFILEMNG_INDEX_MAX];
  for (const Case& c : cases) {
    const std::vector<U8> b = index_bytes(c.n, c.boxes, c.keys);
    // Starting from -7 shows that the reader writes the size on failure too, as 0.
    S32 size = -7;
    EXPECT_EQ(U_DATAFILEMNG_eReadIndex(b.data(), b.size(), boxes, keys, &size), c.want) << c.n;
    EXPECT_EQ(size, c.want == DATAFILEMNG_INDEX_OK ? c.n : 0) << c.n;
    if (c.want == DATAFILEMNG_INDEX_OK && c.n > 0) {
      // Double number i holds i + 0.5, so for n = 2 the last one, boxes[7], is 7.5.
      EXPECT_EQ(boxes[4 * c.n - 1], 4.0 * c.n - 1 + 0.5);
      U8 last[8];
      std::memcpy(last, &keys[c.n - 1], 8);
      EXPECT_EQ(last[0], static_cast<U8>('A' + (c.n - 1) % 26));
    }
  }
  const U8 three[3] = {0, 0, 0};
  S32 size = 1;
  EXPECT_EQ(U_DATAFILEMNG_eReadIndex(three, 3, boxes, keys, &size), DATAFILEMNG_INDEX_BAD_SIZE);
}

TEST(IndexFormat, WriterAndReaderAgree) {
  const double boxes[8] = {57.1, 57.2, 11.1, 11.2, -1.0, 1.0, -2.0, 2.0};
  // A key is the first eight characters of the name, padded with zero bytes: the extension of the
  // first name is lost and "abc" gets five zeros.
  const U64 keys[2] = {U_DATAFILEMNG_u64GetStrHash("26010100.mwu"), U_DATAFILEMNG_u64GetStrHash("abc")};
  U8 image[4 + 80];
  ASSERT_EQ(U_DATAFILEMNG_uWriteIndex(boxes, keys, 2, image, sizeof image), 84u);
  // One byte too few makes the writer return 0. The comparisons below still read the image of the
  // successful call, so the failed one must not disturb the keys.
  EXPECT_EQ(U_DATAFILEMNG_uWriteIndex(boxes, keys, 2, image, sizeof image - 1), 0u);
  EXPECT_EQ(std::memcmp(image + 4 + 64, "26010100", 8), 0);
  EXPECT_EQ(std::memcmp(image + 4 + 72, "abc\0\0\0\0\0", 8), 0);
  double boxesBack[8];
  U64 keysBack[2];
  S32 n = 0;
  ASSERT_EQ(U_DATAFILEMNG_eReadIndex(image, sizeof image, boxesBack, keysBack, &n), DATAFILEMNG_INDEX_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(keysBack[0], keys[0]);
  EXPECT_EQ(keysBack[1], keys[1]);
  EXPECT_EQ(boxesBack[6], -2.0);
}

}  // namespace
