// Exchange records: byte order both ways, golden records from Python's
// struct, the upgrades of older versions, the reader's refusals, the track
// comparisons and the card file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "navdata/nav_records.h"
#include "navdata/t_nav_data.h"
#include "navfiles_tool.h"
#include "runtime/u_wstring.h"
#include "support/temp_root.h"

namespace {

using test_support::kFolderOnly;
using test_support::TempRoot;

// Puts an 8-byte version 3 header in front of the body, both still in host order, so a caller must
// convert the result before comparing it with card bytes. The size stored in the header is a
// separate argument from the body length: a waypoint passes 8 + 28 = 36 and a route 8 + 128 = 136,
// but a track passes 0, because its 131080 bytes do not fit a U16.
std::vector<U8> record_of(U8 type, U16 index, const void* body, size_t bytes, U16 size) {
  std::vector<U8> r(8 + bytes);
  NAV_DATA_STRUCTURE_HEADER h{type, 3, size, index, 0};
  std::memcpy(r.data(), &h, 8);
  std::memcpy(r.data() + 8, body, bytes);
  return r;
}

// The golden test describes the same waypoint to Python, so both must change together: 0x5F00AA11
// is 1593879057 there, and the first byte has to come out as 65. The empty initialiser zeroes the
// bytes after the name, which matters because whole records are compared.
WAYPOINT sample_waypoint() {
  WAYPOINT w{};
  w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, TRUE, FALSE);
  w.u8Icon = FISH1_ICON;
  w.u16Depth = 1234;
  w.u32DateTime = 0x5F00AA11;
  w.pt = POINT{-1234567, 7654321};
  std::strcpy(w.sName, "PIKE BAY");
  return w;
}

// Also described in the golden test, where 0x0102 is written as 258 and 0x0A0B as 2571. These
// points have two different bytes, so a swap left out would show.
ROUTE sample_route() {
  ROUTE r{};
  ROUTE_vSetCount(r, 3);
  ROUTE_vSetHide(r, TRUE);
  r.u32DateTime = 1700000000;
  std::strcpy(r.sName, "HOME RUN");
  r.anWaypoint[0] = 5;
  r.anWaypoint[1] = 0x0102;
  r.anWaypoint[2] = 2999;
  r.anWaypoint[3] = 0x0A0B;  // beyond the count: carried as it is
  return r;
}

// Four points are joined by three steps of (100, 100), so the track runs from (100, -200) to (400,
// 100) and its ends are also the corners of its box. It lives on the heap because a TRACK takes
// 128 KiB, and make_unique zeroes it, so entries not set here compare equal.
std::unique_ptr<TRACK> sample_track() {
  auto t = std::make_unique<TRACK>();
  t->header.u16Count = 4;
  t->header.u16FirstDelta = 0;
  t->header.u32DateTime = 1600000000;
  t->header.ptFirst = POINT{100, -200};
  t->header.ptLast = POINT{400, 100};
  t->header.ptLowerLeft = POINT{100, -200};
  t->header.ptUpperRight = POINT{400, 100};
  std::strcpy(t->header.sName, "MORNING");
  t->aDelta[0] = TRACK_DELTA_DEPTH_TRIPLE{100, 100, 300};
  t->aDelta[1] = TRACK_DELTA_DEPTH_TRIPLE{100, 100, 310};
  t->aDelta[2] = TRACK_DELTA_DEPTH_TRIPLE{100, 100, 320};
  t->aDelta[3] = TRACK_DELTA_DEPTH_TRIPLE{0x0102, 0x0304, 0x0506};  // beyond the count
  return t;
}

// The record to big-endian and back: the conversion changes the bytes, and
// the way back restores every one.
::testing::AssertionResult round_trip(std::vector<U8> record, const char* what) {
  const std::vector<U8> original = record;
  // The converters are given the body length without the 8 header bytes, although the first one is
  // handed the whole record.
  const U32 body = static_cast<U32>(record.size() - 8);
  T_NAV_DATA_vHostToBigEndian(record.data(), body);
  // Without this check, two converters that both did nothing would pass as a perfect round trip.
  if (record == original) return ::testing::AssertionFailure() << what << ": the conversion changed nothing";
  auto* h = reinterpret_cast<NAV_DATA_STRUCTURE_HEADER*>(record.data());
  // The header is still big-endian at this point. It is converted in place along with the body,
  // which is why the whole record, header included, can be compared with the original afterwards.
  T_NAV_DATA_vBigEndianToHost(h, record.data() + 8, body);
  if (record != original) return ::testing::AssertionFailure() << what << ": the way back differs";
  return ::testing::AssertionSuccess();
}

TEST(ExchangeRecords, HostToBigEndianAndBackIsTheIdentity) {
  const WAYPOINT w = sample_waypoint();
  EXPECT_TRUE(round_trip(record_of(2, 17, &w, sizeof(w), 36), "waypoint"));
  // Group slots are waypoint records by type and size but hold other words in their 28 bytes, so
  // the converter has to choose the layout from the first body byte.
  U8 header[28] = {NAV_SLOT_GROUP_HEADER, 3, 0x12, 0x34, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 'G', 'R', 'P'};
  EXPECT_TRUE(round_trip(record_of(2, 2998, header, sizeof(header), 36), "group header"));
  U8 body[28];
  // The flag bit is set beside the slot kind, so the layout must be recognised with the flag
  // present. The filler gives neighbouring bytes values 7 apart, so a pair left swapped cannot
  // look restored.
  body[0] = NAV_SLOT_GROUP_BODY | NAV_SLOT_NOT_SHARED_BIT;
  for (int i = 1; i < 28; ++i) body[i] = static_cast<U8>(i * 7);
  EXPECT_TRUE(round_trip(record_of(2, 2999, body, sizeof(body), 36), "group body"));
  const ROUTE r = sample_route();
  EXPECT_TRUE(round_trip(record_of(3, 49, &r, sizeof(r), 136), "route"));
  const auto t = sample_track();
  EXPECT_TRUE(round_trip(record_of(1, 3, t.get(), sizeof(TRACK), 0), "track"));
}

// The records the unit writes, byte for byte as Python's struct packs them.
TEST(ExchangeRecords, GoldenRecordsMatchPythonStruct) {
  TempRoot dir(kFolderOnly);
  const std::string f = dir.path();
  // The expected files are written by the Python tool from this description, so they do not depend
  // on the converters being tested. An error made the same way in both C++ directions passes the
  // round trip but fails here.
  ASSERT_TRUE(navfiles::make(f, R"([
    {"kind": "record", "path": ")" + f +
                                    R"(/w", "index": 17, "record": {"type": "waypoint", "byte0": 65, "icon": 3,
     "depth": 1234, "date": 1593879057, "x": -1234567, "y": 7654321, "name": "PIKE BAY"}},
    {"kind": "record", "path": ")" + f +
                                    R"(/r", "index": 49, "record": {"type": "route", "count": 3, "hide": 1,
     "date": 1700000000, "name": "HOME RUN", "points": [5, 258, 2999, 2571]}},
    {"kind": "record", "path": ")" + f +
                                    R"(/t", "index": 3, "record": {"type": "track", "count": 4, "first": 0,
     "date": 1600000000, "first_pt": [100, -200], "last_pt": [400, 100], "lower_left": [100, -200],
     "upper_right": [400, 100], "name": "MORNING",
     "entries": [[0, 100, 100, 300], [1, 100, 100, 310], [2, 100, 100, 320], [3, 258, 772, 1286]]}}
  ])"));
  const WAYPOINT w = sample_waypoint();
  auto rw = record_of(2, 17, &w, sizeof(w), 36);
  T_NAV_DATA_vHostToBigEndian(rw.data(), 28);
  EXPECT_EQ(rw.size(), 36u);
  EXPECT_EQ(rw, navfiles::read(f + "/w"));
  const ROUTE r = sample_route();
  auto rr = record_of(3, 49, &r, sizeof(r), 136);
  T_NAV_DATA_vHostToBigEndian(rr.data(), 128);
  EXPECT_EQ(rr.size(), 136u);
  EXPECT_EQ(rr, navfiles::read(f + "/r"));
  const auto t = sample_track();
  auto rt = record_of(1, 3, t.get(), sizeof(TRACK), 0);
  T_NAV_DATA_vHostToBigEndian(rt.data(), sizeof(TRACK));
  // 8 header bytes and 131072 body bytes.
  EXPECT_EQ(rt.size(), 131080u);
  EXPECT_EQ(rt, navfiles::read(f + "/t"));
}

// Reads one record file through the card reader.
void* read_record(const std::string& path, NAV_DATA_STRUCTURE_HEADER* h) {
  // Null covers a file that cannot be opened, a refused header and a refused item alike, and the
  // file is closed in the last two cases too. An item that is returned belongs to the caller, who
  // gives it back with T_NAV_DATA_vFreeItem. The header has to be read first, since the item
  // reader takes its type, version and size from it and continues at the body.
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  void* item = nullptr;
  if (T_NAV_DATA_bReadHeader(file, h)) item = T_NAV_DATA_pvReadItem(file, h);
  std::fclose(file);
  return item;
}

TEST(ExchangeRecords, VersionTwoTrackIsUnrolledFromItsFirstEntry) {
  TempRoot dir(kFolderOnly);
  const std::string f = dir.path();
  // 20 entries from ring index 1990: 1990..1998 then 0..10.
  std::string entries;
  for (int i = 0; i < 20; ++i) {
    // The version 2 ring has 1999 entries, so i = 8 gives index 1998 and i = 9 wraps to 0. The
    // step (10 + i, -5 * i) is different for each i, so an entry unrolled to the wrong place is
    // noticed.
    const int index = (1990 + i) % 1999;
    entries += (i ? "," : "") + std::string("[") + std::to_string(index) + "," + std::to_string(10 + i) + "," +
               std::to_string(-5 * i) + "]";
  }
  ASSERT_TRUE(navfiles::make(f, R"([{"kind": "record", "path": ")" + f + R"(/v2", "version": 2, "index": 4,
     "record": {"type": "track_v2", "count": 20, "first": 1990, "date": 77, "first_pt": [1000, 2000],
     "last_pt": [1400, 1050], "name": "OLD ONE", "entries": [)" +
                                    entries + R"(]}}])"));
  NAV_DATA_STRUCTURE_HEADER h{};
  auto* t = static_cast<TRACK*>(read_record(f + "/v2", &h));
  ASSERT_NE(t, nullptr);
  // Unrolling moves the oldest entry to index 0, so the first index must be reset with it, or the
  // track would be read from the wrong step. The old entries carry no depth, hence the zeros
  // expected below.
  EXPECT_EQ(t->header.u16FirstDelta, 0);
  EXPECT_EQ(t->header.u16Count, 20);
  EXPECT_EQ(t->header.u32DateTime, 77u);
  EXPECT_STREQ(t->header.sName, "OLD ONE");
  // The expected box is rebuilt by walking the steps from the first point. The x steps add up to
  // 390 and the y steps to -950, so the walk ends at (1390, 1050). The box must follow that walk
  // and not the stored last point, whose x is 1400.
  S32 x = 1000, y = 2000, minY = 2000, maxX = 1000;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(t->aDelta[i].x, 10 + i) << i;
    EXPECT_EQ(t->aDelta[i].y, -5 * i) << i;
    EXPECT_EQ(t->aDelta[i].u16Depth, 0) << i;
    x += 10 + i;
    y -= 5 * i;
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
  }
  EXPECT_EQ(t->header.ptLowerLeft.x, 1000);
  EXPECT_EQ(t->header.ptLowerLeft.y, minY);
  EXPECT_EQ(t->header.ptUpperRight.x, maxX);
  EXPECT_EQ(t->header.ptUpperRight.y, 2000);
  T_NAV_DATA_vFreeItem(t);
}

// A first index beyond the old ring is reduced into it, never read outside.
TEST(ExchangeRecords, VersionTwoFirstIndexBeyondTheRingIsReduced) {
  auto old = std::make_unique<TRACK_V2>();
  old->u16Count = 3;
  // 2004 reduced by the 1999 entries of the ring is 5, so entries 5, 6 and 7 must arrive at 0, 1
  // and 2.
  old->u16FirstDelta = 1999 + 5;
  old->aDelta[5] = TRACK_DELTA_PAIR{1, 2};
  old->aDelta[6] = TRACK_DELTA_PAIR{3, 4};
  old->aDelta[7] = TRACK_DELTA_PAIR{5, 6};
  auto t = std::make_unique<TRACK>();
  vConvertV2ToV3Track(old.get(), t.get());
  EXPECT_EQ(t->aDelta[0].x, 1);
  EXPECT_EQ(t->aDelta[2].y, 6);
  // Both fields at their largest value: the index reduces to 65535 - 32 * 1999 = 1567, and the
  // count is held at 2000, the number of points that 1999 steps can join.
  old->u16FirstDelta = 0xFFFF;
  old->u16Count = 0xFFFF;
  vConvertV2ToV3Track(old.get(), t.get());
  EXPECT_EQ(t->header.u16Count, 2000) << "the count names no entry that was not written";
}

TEST(ExchangeRecords, VersionOneRouteFillsTwentyPointsAndZeroesTheRest) {
  ROUTE_V1 old{};
  // The hide bit is set in the source only to show that it is not carried over: the converter
  // takes the count from this word and leaves the flags behind.
  old.u32CountBits = 20 | ROUTE_HIDE_BIT;
  old.u32DateTime = 99;
  for (U16 i = 0; i < 20; ++i) old.anWaypoint[i] = static_cast<U16>(100 + i);
  std::strcpy(old.sName, "V1 ROUTE");
  // The old body is 4 + 4 + 20 * 2 + 20 = 68 bytes, which with the 8-byte header makes 76.
  NAV_DATA_STRUCTURE_HEADER src{3, 1, 76, 12, 0};
  ROUTE dest;
  // Filling the destination with 0xEE makes points 20 to 49 show up if the converter leaves them
  // unwritten. The count bits are then set to a flag and a count of 7, so the test can tell that
  // the flag survives while the count is replaced.
  std::memset(&dest, 0xEE, sizeof(dest));
  dest.u32CountBits = ROUTE_NOT_SHARED_BIT | 7;
  NAV_DATA_STRUCTURE_HEADER out{};
  EXPECT_EQ(T_NAV_DATA_nConvertRecord(&out, &dest, &src, &old, sizeof(old)), sizeof(ROUTE));
  EXPECT_EQ(ROUTE_nCount(dest), 20u);
  EXPECT_EQ(ROUTE_bRtNotShared(dest), TRUE) << "the destination keeps its own flags";
  EXPECT_EQ(ROUTE_bHide(dest), FALSE);
  EXPECT_EQ(dest.u32DateTime, 99u);
  EXPECT_STREQ(dest.sName, "V1 ROUTE");
  for (U16 i = 0; i < 50; ++i) EXPECT_EQ(dest.anWaypoint[i], i < 20 ? 100 + i : 0) << i;
  EXPECT_EQ(out.u8Version, 3);
  EXPECT_EQ(out.u16Size, 136);
  EXPECT_EQ(out.u16Index, 12);
  // An unknown type converts nothing.
  NAV_DATA_STRUCTURE_HEADER unknown{9, 3, 0, 1, 0};
  // Besides returning 0, the converter must clear the version and size in the output header, which
  // still holds 3 and 136 from the conversion before. A caller looking only at the header then
  // sees no usable record either.
  EXPECT_EQ(T_NAV_DATA_nConvertRecord(&out, &dest, &unknown, &old, sizeof(old)), 0u);
  EXPECT_EQ(out.u8Version, 0);
  EXPECT_EQ(out.u16Size, 0);
}

TEST(ExchangeRecords, AnUnknownVersionWithAnEmptyBodyConvertsNothing) {
  // Versions above 3 have no layout: an empty body is not one of a known
  // size, whatever the type (a track's would be read as 128 KiB).
  const U8 body[1] = {0};
  for (const U8 type : {NAV_DATA_TYPE_WAYPOINT, NAV_DATA_TYPE_ROUTE, NAV_DATA_TYPE_TRACK}) {
    for (const U8 version : {U8{4}, U8{0xDE}}) {
      NAV_DATA_STRUCTURE_HEADER src{type, version, 0, 1, 0};
      // A TRACK is the largest of the three layouts, so the destination has room whichever type is
      // tried.
      auto dest = std::make_unique<TRACK>();
      NAV_DATA_STRUCTURE_HEADER out{};
      EXPECT_EQ(T_NAV_DATA_nConvertRecord(&out, dest.get(), &src, body, 0), 0u) << int(type) << " " << int(version);
    }
  }
}

TEST(ExchangeRecords, VersionOneTrackIsUnrolled) {
  auto old = std::make_unique<TRACK_V1>();
  old->u16Count = 2;
  // Entry 698 is the last of the version 1 ring, so the second step is taken from entry 0.
  old->u16FirstDelta = 698;
  // The first step goes from 20038295 to 20038305, which is 5 past the limit of 20038300, and so
  // continues at -20038295. That becomes the lower left x, while the starting point stays the
  // largest x.
  old->ptFirst = POINT{20038300 - 5, 0};
  old->aDelta[698] = TRACK_DELTA_PAIR{10, 0};
  old->aDelta[0] = TRACK_DELTA_PAIR{10, 0};
  std::strcpy(old->sName, "V1");
  NAV_DATA_STRUCTURE_HEADER src{1, 1, 0, 2, 0};
  auto t = std::make_unique<TRACK>();
  // The output header is optional: with null the body is still converted and its size returned.
  EXPECT_EQ(T_NAV_DATA_nConvertRecord(nullptr, t.get(), &src, old.get(), sizeof(TRACK_V1)), sizeof(TRACK));
  EXPECT_EQ(t->aDelta[1].x, 10);
  EXPECT_EQ(t->header.ptLowerLeft.x, -20038300 + 5) << "the running position wraps at the 180th meridian";
  EXPECT_EQ(t->header.ptUpperRight.x, 20038300 - 5);
  EXPECT_STREQ(t->header.sName, "V1");
}

TEST(ExchangeRecords, VersionTwoHoldfastWaypointGetsItsIcon) {
  TempRoot dir(kFolderOnly);
  const std::string f = dir.path();
  ASSERT_TRUE(navfiles::make(
      f, R"([
    {"kind": "record", "path": ")" +
             f + R"(/hf", "version": 2, "record": {"type": "waypoint", "icon": 31, "name": "HF 12"}},
    {"kind": "record", "path": ")" +
             f + R"(/wide", "version": 2, "record": {"type": "waypoint", "icon": 31, "name": "hex:00480046"}},
    {"kind": "record", "path": ")" +
             f + R"(/other", "version": 2, "record": {"type": "waypoint", "icon": 31, "name": "HOLE"}},
    {"kind": "record", "path": ")" +
             f + R"(/v3", "version": 3, "record": {"type": "waypoint", "icon": 31, "name": "HF 3"}}
  ])"));
  struct Case {
    const char* file;
    U8 icon;
  };
  // The icon changes from 31 to 71 only for a version 2 record whose name begins with the plain
  // bytes HF. The other cases each miss one condition: a zero byte before the H, another second
  // letter, or a version 3 record.
  for (const Case c : {Case{"/hf", 71}, Case{"/wide", 31}, Case{"/other", 31}, Case{"/v3", 31}}) {
    NAV_DATA_STRUCTURE_HEADER h{};
    auto* w = static_cast<WAYPOINT*>(read_record(f + c.file, &h));
    ASSERT_NE(w, nullptr) << c.file;
    EXPECT_EQ(w->u8Icon, c.icon) << c.file;
    // After reading, the header gives the version of the item in memory, so it is 3 even for files
    // written as version 2.
    EXPECT_EQ(h.u8Version, 3) << c.file;
    T_NAV_DATA_vFreeItem(w);
  }
}

TEST(ExchangeRecords, OtherCombinationsAndShortReadsGiveNothing) {
  TempRoot dir(kFolderOnly);
  const std::string f = dir.path();
  // Each file differs from an accepted record in one respect. The raw bodies are 29 and 27 bytes,
  // one to either side of a waypoint's 28, with sizes 37 and 35 that agree with them. The cut
  // track lacks one byte of its 131080, and a size of 4 is less than the header itself. Version 1
  // routes and tracks are refused by this reader although T_NAV_DATA_nConvertRecord accepts them.
  ASSERT_TRUE(navfiles::make(f, R"([
    {"kind": "record", "path": ")" + f +
                                    R"(/type9", "record_type": 9, "record": {"type": "waypoint"}},
    {"kind": "record", "path": ")" + f +
                                    R"(/v4", "version": 4, "record": {"type": "waypoint"}},
    {"kind": "record", "path": ")" + f +
                                    R"(/v1wpt", "version": 1, "record": {"type": "waypoint"}},
    {"kind": "record", "path": ")" + f +
                                    R"(/long", "size": 37, "raw": ")" + std::string(58, '0') + R"("},
    {"kind": "record", "path": ")" + f +
                                    R"(/shortsize", "size": 35, "raw": ")" + std::string(54, '0') + R"("},
    {"kind": "record", "path": ")" + f +
                                    R"(/v1route", "version": 1, "record": {"type": "route_v1"}},
    {"kind": "record", "path": ")" + f +
                                    R"(/v1track", "version": 1, "record": {"type": "track_v1"}},
    {"kind": "record", "path": ")" + f +
                                    R"(/cut", "record": {"type": "route", "count": 2}, "cut": 100},
    {"kind": "record", "path": ")" + f +
                                    R"(/cuttrack", "record": {"type": "track", "count": 2}, "cut": 131079},
    {"kind": "record", "path": ")" + f +
                                    R"(/tracksize", "size": 200, "record": {"type": "track"}},
    {"kind": "record", "path": ")" + f +
                                    R"(/tiny", "size": 4, "raw": ""}
  ])"));
  for (const char* name : {"/type9", "/v4", "/v1wpt", "/long", "/shortsize", "/v1route", "/v1track", "/cut",
                           "/cuttrack", "/tracksize", "/tiny"}) {
    NAV_DATA_STRUCTURE_HEADER h{};
    void* item = read_record(f + name, &h);
    EXPECT_EQ(item, nullptr) << name;
    T_NAV_DATA_vFreeItem(item);
  }
  // An unknown version marks the record unusable.
  NAV_DATA_STRUCTURE_HEADER h{2, 4, 0x2400, 0x0100, 0};
  U8 body[28] = {1};
  T_NAV_DATA_vBigEndianToHost(&h, body, 28);
  EXPECT_EQ(h.u8Type, 0);
  EXPECT_EQ(h.u16Size, 36);
  EXPECT_EQ(h.u16Index, 1);
  // The version is known here, but the body is one byte short of a route's 128, which clears the
  // type as well.
  NAV_DATA_STRUCTURE_HEADER wrongLength{3, 3, 0, 0, 0};
  U8 route[128] = {};
  T_NAV_DATA_vBigEndianToHost(&wrongLength, route, 127);
  EXPECT_EQ(wrongLength.u8Type, 0);
}

TEST(ExchangeRecords, TrackWithoutPointsConvertsOnlyItsHeader) {
  auto t = sample_track();
  t->header.u16Count = 0;
  auto before = std::make_unique<TRACK>(*t);
  T_NAV_DATA_vGNDHostToBigEndian(1, t.get());
  EXPECT_EQ(std::memcmp(t->aDelta, before->aDelta, sizeof(t->aDelta)), 0);
  // Shows that the header really was converted; otherwise the unchanged entries above would prove
  // nothing.
  EXPECT_EQ(t->header.ptFirst.x, static_cast<S32>(__builtin_bswap32(100)));
  T_NAV_DATA_vGNDBigEndianToHost(3, 1, t.get());
  EXPECT_EQ(std::memcmp(t.get(), before.get(), sizeof(TRACK)), 0);
}

// A track body converted piece by piece from where the track lies gives the
// bytes of the whole body converted in place, for any cut: inside the
// header, at its end, in the middle of an entry's word, at the end of the
// entries the count names, and at the end of the body. Every byte of the
// ring and the padding differs, so a byte swapped that should not be, or
// one left that should be, shows.
TEST(ExchangeRecords, ATrackBodyConvertedInPiecesIsTheWholeBodyConverted) {
  constexpr U32 kBody = sizeof(TRACK);
  constexpr U32 kHead = offsetof(TRACK, aDelta);
  for (const U16 count : {U16{0}, U16{1}, U16{700}, U16{NAV_TRACK_RING_ENTRIES - 1}, U16{NAV_TRACK_RING_ENTRIES},
                          U16{NAV_TRACK_RING_ENTRIES + 1}, U16{0xFFFF}}) {
    std::vector<U8> host(kBody);
    // Neighbouring bytes differ by 7, or by 8 where the i / 256 term steps up, so swapping two of
    // them is visible. That term also keeps the pattern from repeating every 256 bytes, which
    // would hide a piece taken from the wrong place.
    for (U32 i = 0; i < kBody; ++i) host[i] = static_cast<U8>(i * 7 + i / 256 + 1);
    // The count is the first field and is stored in host order, since the converter reads it there
    // to find where swapping ends.
    std::memcpy(host.data(), &count, 2);
    std::vector<U8> whole = host;
    T_NAV_DATA_vGNDHostToBigEndian(1, whole.data());
    // A count above the ring size names the whole ring and no more. Each entry is three 16-bit
    // words, so swapping ends 6 bytes further for each entry named.
    const U32 named = count < NAV_TRACK_RING_ENTRIES ? count : NAV_TRACK_RING_ENTRIES;
    const U32 swapEnd = kHead + named * 6;
    struct Cut {
      U32 offset;
      U32 bytes;
    };
    const Cut cuts[] = {{0, kBody},       {0, 1},           {1, 2},           {kHead - 1, 1},    {kHead - 1, 2},
                        {kHead - 1, 3},   {kHead, 1},       {kHead + 1, 1},   {kHead + 1, 1024}, {kHead + 2, 1023},
                        {swapEnd - 1, 1}, {swapEnd - 1, 2}, {swapEnd - 2, 3}, {swapEnd, 1},      {swapEnd + 1, 5},
                        {kBody - 1, 1},   {kBody - 3, 3},   {kBody - 2, 100}, {kBody, 4},        {kBody + 1, 4}};
    for (const Cut c : cuts) {
      // Eight guard bytes follow the piece, and the 0xA5 filling reveals a write past the
      // requested bytes or past the end of the body.
      std::vector<U8> out(c.bytes + 8, 0xA5);
      T_NAV_DATA_vTrackBodyBytes(out.data(), host.data(), c.offset, c.bytes);
      // The offset is compared first because the subtraction is unsigned: for the cut at kBody + 1
      // it would wrap to a huge length.
      const U32 inBody = c.offset >= kBody ? 0 : std::min(c.bytes, kBody - c.offset);
      for (U32 i = 0; i < inBody; ++i)
        ASSERT_EQ(out[i], whole[c.offset + i])
            << "count " << count << " cut " << c.offset << "+" << c.bytes << " at " << i;
      // Nothing lands beyond the body's bytes.
      for (U32 i = inBody; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "count " << count << " cut " << c.offset;
    }
    // In 1024-byte pieces from an odd start, as a record after a 1-byte
    // shift would be sent.
    std::vector<U8> pieces(kBody, 0);
    for (U32 at = 0; at < kBody;) {
      // The short first piece puts each later boundary at an odd offset, in the middle of a 16-bit
      // word. The body then splits into 1023 + 127 * 1024 + 1 bytes, so the last piece is a single
      // byte.
      const U32 n = at == 0 ? 1023 : std::min<U32>(1024, kBody - at);
      T_NAV_DATA_vTrackBodyBytes(pieces.data() + at, host.data(), at, n);
      at += n;
    }
    EXPECT_EQ(pieces, whole) << count;
  }
  // No track: the empty body, all zeros.
  std::vector<U8> out(100, 0xA5);
  T_NAV_DATA_vTrackBodyBytes(out.data(), nullptr, 30, 90);
  EXPECT_EQ(std::vector<U8>(out.begin(), out.begin() + 90), std::vector<U8>(90, 0));
  EXPECT_EQ(out[90], 0xA5);
}

TEST(ExchangeRecords, BareFreeSlotIsLeftAlone) {
  // A first byte of 0 marks no layout, so nothing is swapped. Once that byte says group body, the
  // same call swaps bytes 2 and 3.
  U8 slot[28] = {0, 1, 2, 3, 4, 5, 6, 7};
  U8 copy[28];
  std::memcpy(copy, slot, 28);
  T_NAV_DATA_vGNDHostToBigEndian(2, slot);
  EXPECT_EQ(std::memcmp(slot, copy, 28), 0);
  slot[0] = NAV_SLOT_GROUP_BODY;
  T_NAV_DATA_vGNDHostToBigEndian(2, slot);
  EXPECT_EQ(slot[2], 3);
  EXPECT_EQ(slot[3], 2);
}

TEST(ExchangeRecords, TrackComparisons) {
  const auto a = sample_track();
  auto b = std::make_unique<TRACK>(*a);
  EXPECT_TRUE(T_NAV_DATA_bTrackCompareEX(&a->header, &b->header));
  EXPECT_TRUE(T_NAV_DATA_bTrackCompare(a.get(), b.get()));
  // The full compare covers the first u16Count entries, here 0 to 3, so a change in entry 4 goes
  // unnoticed while one in entry 2 is found further down.
  b->aDelta[4].x = 77;  // beyond the first u16Count entries: not compared
  EXPECT_TRUE(T_NAV_DATA_bTrackCompare(a.get(), b.get()));
  b->header.u32DateTime += 1;
  EXPECT_FALSE(T_NAV_DATA_bTrackCompareEX(&a->header, &b->header));
  EXPECT_TRUE(T_NAV_DATA_bTrackCompare(a.get(), b.get())) << "the full compare ignores the date";
  b->aDelta[2].u16Depth = 1;
  EXPECT_FALSE(T_NAV_DATA_bTrackCompare(a.get(), b.get()));
  // Names filling all 20 bytes are compared no further than their field.
  auto c = std::make_unique<TRACK>(*a);
  auto d = std::make_unique<TRACK>(*a);
  // Twenty letters leave no room for a terminating zero, so a plain string compare would run on
  // past the field. The last byte is then changed to show that the compare still reaches it.
  std::memset(c->header.sName, 'A', 20);
  std::memset(d->header.sName, 'A', 20);
  EXPECT_TRUE(T_NAV_DATA_bTrackCompareEX(&c->header, &d->header));
  d->header.sName[19] = 'B';
  EXPECT_FALSE(T_NAV_DATA_bTrackCompareEX(&c->header, &d->header));
}

TEST(ExchangeRecords, AccessoryReaders) {
  const U8 bytes[4] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(U_ACCESSORY_vExtractBigendianU16(bytes), 0x1234);
  EXPECT_EQ(U_ACCESSORY_vExtractBigendianU32(bytes), 0x12345678u);
  // Big-endian fields by offset: depth at 2, date at 4 and x at 8, where FF FF FF FE is -2 and so
  // checks the sign too.
  U8 w[28] = {1, 9, 0x01, 0x02, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFE};
  U_ACCESSORY_vReverseGroupWaypoint(w);
  WAYPOINT wp;
  std::memcpy(&wp, w, 28);
  EXPECT_EQ(wp.u16Depth, 0x0102);
  EXPECT_EQ(wp.u32DateTime, 5u);
  EXPECT_EQ(wp.pt.x, -2);
  U8 g[28] = {17, 0, 0x00, 0x07};
  // Bytes 26 and 27 are the last word of the slot, 0x0BB7 = 2999, so a loop that stops one word
  // early fails here.
  g[26] = 0x0B;
  g[27] = 0xB7;
  U_ACCESSORY_vReverseGroupBody(g);
  U16 last;
  std::memcpy(&last, g + 26, 2);
  EXPECT_EQ(last, 2999);
  // In a group header the word at offset 8 is swapped on its own: 0x0BB6 is 2998. As a waypoint,
  // the same bytes would be part of a 32-bit x.
  U8 hd[28] = {16, 0, 0, 0, 0, 0, 0, 0, 0x0B, 0xB6};
  U_ACCESSORY_vReverseGroupHeader(hd);
  U16 parent;
  std::memcpy(&parent, hd + 8, 2);
  EXPECT_EQ(parent, 2998);
}

TEST(ExchangeRecords, CardFileNames) {
  char name[64];
  ASSERT_TRUE(T_NAV_DATA_bTrackFileName(name, sizeof(name), "/mnt/mmc0/TORVEX", 7));
  EXPECT_STREQ(name, "/mnt/mmc0/TORVEX/007.QT");
  ASSERT_TRUE(T_NAV_DATA_bRecordFileName(name, sizeof(name), "/mnt/mmc0/TORVEX"));
  EXPECT_STREQ(name, "/mnt/mmc0/TORVEX/DATA.QWR");
  // The full name needs 23 characters and a terminating zero, so a 10-byte buffer must be refused
  // and not filled with a shortened path.
  EXPECT_FALSE(T_NAV_DATA_bTrackFileName(name, 10, "/mnt/mmc0/TORVEX", 7));
}

}  // namespace
