// The navigation record stream of the PC link: the segment filler with and
// without groups (order, records, the end that frees and releases, the
// abort), the receiving side (headers split across segments, the zero header,
// the padding of the last block, 128-byte blocks, records whose size is not
// their type's, the unit's data kept until the first record), and a whole
// store sent and received again.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>

#include "nav_stream_env.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_store.h"
#include "runtime/l_queue.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "support/virtual_drive.h"

namespace {

using namespace nav_stream;

class NavStream : public StreamFixture {
 protected:
  static std::vector<std::vector<U8>> pull_groups() {
    return pull([](U8* s) { return T_NAV_DATA_u32FillBufferSegment(s, nullptr); });
  }
  static std::vector<std::vector<U8>> pull_no_groups() {
    return pull([](U8* s) { return T_NAV_DATA_u32FillNoGroupBufferSegment(s, nullptr); });
  }
  std::vector<std::string> read_bytes(const std::vector<U8>& bytes) {
    const std::string path = folder() + "/stream.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return read_with_python(path);
  }
  // Consumes the stream through the receiving side in blocks of `block`
  // bytes (the last padded with 0x1A to the block as XMODEM pads it); each
  // block sits in a 1024-byte segment whose rest holds stale bytes.
  static void receive(const std::vector<U8>& bytes, U32 block, const std::vector<U8>& stale = {}) {
    T_NAV_DATA_vSaveBufferInit();
    for (size_t at = 0; at < bytes.size(); at += block) {
      std::vector<U8> seg(NAV_STREAM_SEGMENT_BYTES, 0x1A);
      for (size_t i = block; i < seg.size() && i - block < stale.size(); ++i) seg[i] = stale[i - block];
      const size_t n = std::min<size_t>(block, bytes.size() - at);
      std::memcpy(seg.data(), bytes.data() + at, n);
      T_NAV_DATA_vSaveBufferSegment(block, seg.data(), nullptr);
    }
    T_NAV_DATA_vSaveBufferSegment(0, nullptr, nullptr);
    T_NAV_DATA_vSaveBufferFree();
  }
  static void forget_store() {
    clear_all();
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vInit();
    T_NAV_GROUP_DATA_vResetForTests();
    fresh_store();
  }
};

// ---- Sending ----

TEST_F(NavStream, AStoreWithNoDataCarriesNoBlockAndTheFirstCallEndsTheStream) {
  for (int variant = 0; variant < 2; ++variant) {
    T_NAV_DATA_vFillBufferInit();
    EXPECT_EQ(T_NAV_DATA_bFillBufferActive(), TRUE);
    std::vector<U8> seg(NAV_STREAM_SEGMENT_BYTES);
    const U32 n = variant == 0 ? T_NAV_DATA_u32FillBufferSegment(seg.data(), nullptr)
                               : T_NAV_DATA_u32FillNoGroupBufferSegment(seg.data(), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(T_NAV_DATA_bFillBufferActive(), FALSE);
    EXPECT_EQ(T_NAV_DATA_eFillBufferState(), FBS_DONE);
    EXPECT_TRUE(nav_lock_free());
    // Later calls end harmlessly: the lock is not given back twice.
    EXPECT_EQ(T_NAV_DATA_u32FillBufferSegment(seg.data(), nullptr), 0u);
    EXPECT_TRUE(nav_lock_free());
  }
}

TEST_F(NavStream, TheStreamWithGroupsCarriesTracksThenSlotsThenRoutesAsThePythonReaderReadsThem) {
  fill_store();
  T_NAV_DATA_vFillBufferInit();
  // Another thread cannot take the store while the stream runs.
  std::atomic<int> other{1};
  std::thread([&] { other = L_MUTEX_Lock(RES_NAV_DATA); }).join();
  EXPECT_NE(other.load(), 0);
  const auto segments = pull_groups();
  EXPECT_TRUE(nav_lock_free());
  ASSERT_FALSE(segments.empty());
  for (size_t i = 0; i + 1 < segments.size(); ++i) EXPECT_EQ(segments[i].size(), NAV_STREAM_SEGMENT_BYTES);
  std::vector<std::string> expected = store_lines(true, true);
  expected.push_back("end eof 0");
  EXPECT_EQ(read_bytes(joined(segments)), expected);
  // Group slots, the man-overboard point and icon 45 with its hide bit travel.
  bool groupHeader = false;
  for (const std::string& l : expected) groupHeader = groupHeader || l.rfind("G ", 0) == 0;
  EXPECT_TRUE(groupHeader);
  EXPECT_NE(std::find(expected.begin(), expected.end(), slot_line(hidden_, T_NAV_pWaypointTable()[hidden_])),
            expected.end());
}

TEST_F(NavStream, TheStreamWithoutGroupsSendsIcon45AsIcon0WithoutHideBitAndNoGroupSlot) {
  fill_store();
  T_NAV_DATA_vFillBufferInit();
  const std::vector<std::string> lines = read_bytes(joined(pull_no_groups()));
  std::vector<std::string> expected = store_lines(true, false);
  expected.push_back("end eof 0");
  EXPECT_EQ(lines, expected);
  WAYPOINT sent = T_NAV_pWaypointTable()[hidden_];
  sent.u8Icon = 0;
  WAYPOINT_vSetHide(sent, FALSE);
  EXPECT_NE(std::find(lines.begin(), lines.end(), slot_line(hidden_, sent)), lines.end());
  for (const std::string& l : lines) {
    EXPECT_NE(l.rfind("G ", 0), 0u) << l;
    EXPECT_NE(l.rfind("B ", 0), 0u) << l;
  }
  // The icon bound: 30 (man overboard) is sent as it is, 31 as 0.
  for (const U8 icon : {U8{30}, U8{31}}) {
    T_NAV_pWaypointTable()[pike_].u8Icon = icon;
    T_NAV_DATA_vFillBufferStart(FBS_WAYPOINTS);
    const std::vector<std::string> l = read_bytes(joined(pull_no_groups()));
    WAYPOINT w = T_NAV_pWaypointTable()[pike_];
    w.u8Icon = icon == 30 ? 30 : 0;
    EXPECT_NE(std::find(l.begin(), l.end(), slot_line(pike_, w)), l.end()) << int(icon);
  }
}

TEST_F(NavStream, ATrackRecordSpans129Segments) {
  start();
  saved_track(10, 0, "ONE");
  T_NAV_DATA_vFillBufferInit();
  const auto segments = pull_groups();
  // The root's group slots follow the track in the last segment.
  ASSERT_EQ(segments.size(), 129u);
  EXPECT_EQ(segments.back().size(), 8u + 3u * 36u);
}

// A saved track whose file cannot be read goes out as an empty track: its
// header and entries zero, nothing of the track sent before it; the track
// before it goes out as its file holds it.
TEST_F(NavStream, ATrackWhoseFileCannotBeReadGoesOutEmptyAndTheOneBeforeWhole) {
  enum class Spoil { Missing, OneByteShort, OtherKind, OtherVersion };
  for (const Spoil spoil : {Spoil::Missing, Spoil::OneByteShort, Spoil::OtherKind, Spoil::OtherVersion}) {
    forget_store();
    start();
    const U16 first = saved_track(40, 100000, "MORNING");
    const U16 second = saved_track(3, -200000, "EVENING");
    ASSERT_LT(first, second);
    const std::string file = path_map::map(NAV_TRACKS_DIR) + "/" + std::to_string(second);
    std::vector<char> bytes;
    {
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(bytes.size(), sizeof(FILE_HEADER) + sizeof(TRACK));
    switch (spoil) {
      case Spoil::Missing: bytes.clear(); break;
      case Spoil::OneByteShort: bytes.pop_back(); break;
      case Spoil::OtherKind: bytes[4] = static_cast<char>(NAV_FILE_TYPE_ROUTE); break;
      case Spoil::OtherVersion: bytes[0] = static_cast<char>(bytes[0] + 1); break;
    }
    std::remove(file.c_str());
    if (!bytes.empty()) std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const TRACK* loaded = T_NAV_NVRAM_pLoadTrack(first);
    const std::vector<U8> whole = track_record(first, *loaded);
    T_NAV_NVRAM_vReleaseTrack();
    T_NAV_DATA_vFillBufferInit();
    const std::vector<U8> stream = joined(pull_groups());
    ASSERT_GE(stream.size(), 2 * whole.size()) << static_cast<int>(spoil);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), stream.begin())) << static_cast<int>(spoil);
    const TRACK empty{};
    const std::vector<U8> blank = track_record(second, empty);
    EXPECT_TRUE(std::equal(blank.begin(), blank.end(), stream.begin() + static_cast<std::ptrdiff_t>(whole.size())))
        << static_cast<int>(spoil);
  }
}

// Saved tracks are read where their files lie, mapped or (when a file
// cannot be mapped) read whole; both ways the stream is the same bytes.
struct TrackFilesMapped {
  explicit TrackFilesMapped(BOOLEAN map) { T_NAV_NVRAM_vMapTrackFilesForTests(map); }
  ~TrackFilesMapped() { T_NAV_NVRAM_vMapTrackFilesForTests(TRUE); }
};

// The stream's tracks made from the files as they are now, through the
// whole-record conversion (a file missing, short or of another kind goes
// out as the empty track), then the slots and routes.
std::vector<U8> expected_stream() {
  std::vector<U8> all;
  auto t = std::make_unique<TRACK>();
  for (U16 i = 0; i < NAV_TRACKS; ++i) {
    if (T_NAV_pTrackHeaderTable()[i].u16Count == 0) continue;
    std::ifstream in(path_map::map(NAV_TRACKS_DIR) + "/" + std::to_string(i), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    *t = TRACK{};
    if (bytes.size() >= sizeof(FILE_HEADER) + sizeof(TRACK) && bytes[4] == NAV_FILE_TYPE_TRACK) {
      U32 version = 0;
      std::memcpy(&version, bytes.data(), 4);
      if (version == NAV_FILE_SYSTEM_VERSION) std::memcpy(t.get(), bytes.data() + sizeof(FILE_HEADER), sizeof(TRACK));
    }
    append(all, track_record(i, *t));
  }
  T_NAV_DATA_vFillBufferStart(FBS_WAYPOINTS);
  append(all, joined(pull([](U8* s) { return T_NAV_DATA_u32FillBufferSegment(s, nullptr); })));
  return all;
}

std::vector<U8> full_stream() {
  T_NAV_DATA_vFillBufferInit();
  return joined(pull([](U8* s) { return T_NAV_DATA_u32FillBufferSegment(s, nullptr); }));
}

// A track whose file holds bytes beyond the entries its count names (a ring
// cut back) and in the record's padding: they travel as the file holds
// them, the named entries swapped.
U16 track_with_bytes_beyond_its_count() {
  const U16 index = StreamFixture::saved_track(30, 70000, "CUTBACK");
  auto t = make_track(30, 70000, 5000, "CUTBACK");
  U8* raw = reinterpret_cast<U8*>(t.get());
  for (size_t i = offsetof(TRACK, aDelta) + 30 * sizeof(TRACK_DELTA_DEPTH_TRIPLE); i < sizeof(TRACK); ++i)
    raw[i] = static_cast<U8>(i * 13 + 5);
  T_NAV_NVRAM_vSaveTrack(t.get(), index, TRUE);
  return index;
}

TEST_F(NavStream, TheFullStreamIsByteForByteTheRecordsOfTheTrackFilesAndTablesMappedOrRead) {
  fill_store();
  track_with_bytes_beyond_its_count();
  // A full ring: every entry named.
  const U16 full = saved_track(NAV_TRACK_RING_ENTRIES + 10, 300000, "FULLRING");
  ASSERT_EQ(T_NAV_pTrackHeaderTable()[full].u16Count, NAV_TRACK_RING_ENTRIES + 1u);
  const std::vector<U8> expected = expected_stream();
  ASSERT_GT(expected.size(), 4 * NAV_DATA_TRACK_RECORD_BYTES);
  for (const BOOLEAN map : {TRUE, FALSE}) {
    const TrackFilesMapped mode(map);
    // The second stream reads the views the first one left.
    for (int pass = 0; pass < 2; ++pass) EXPECT_TRUE(full_stream() == expected) << "map " << map << " pass " << pass;
  }
}

// A stream after a track's file was saved anew, edited in place, cut short,
// removed or saved again carries what the file holds then, whether the
// file was mapped by the stream before or read.
TEST_F(NavStream, ATrackFileChangedOrRemovedBetweenTwoStreamsStreamsWhatItNowHolds) {
  for (const BOOLEAN map : {TRUE, FALSE}) {
    forget_store();
    const TrackFilesMapped mode(map);
    start();
    const U16 index = saved_track(40, 100000, "MORNING");
    saved_track(3, -200000, "EVENING");
    const std::string file = path_map::map(NAV_TRACKS_DIR) + "/" + std::to_string(index);
    const std::vector<U8> first = full_stream();
    EXPECT_TRUE(first == expected_stream()) << map;

    auto other = make_track(40, -900000, 4000, "CHANGED");
    T_NAV_NVRAM_vSaveTrack(other.get(), index, TRUE);
    const std::vector<U8> saved = full_stream();
    EXPECT_TRUE(saved == expected_stream()) << map;
    EXPECT_FALSE(saved == first) << map;

    {
      // One entry's depth written over, the file otherwise as it was.
      std::fstream edit(file, std::ios::in | std::ios::out | std::ios::binary);
      edit.seekp(static_cast<std::streamoff>(sizeof(FILE_HEADER) + offsetof(TRACK, aDelta) + 6 * 7 + 4));
      const U8 depth[2] = {0x34, 0x12};
      edit.write(reinterpret_cast<const char*>(depth), 2);
    }
    const std::vector<U8> edited = full_stream();
    EXPECT_TRUE(edited == expected_stream()) << map;
    EXPECT_FALSE(edited == saved) << map;

    {
      // Cut one byte short in place.
      std::vector<char> bytes;
      {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      bytes.pop_back();
      std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::vector<U8> shortened = full_stream();
    EXPECT_TRUE(shortened == expected_stream()) << map;
    const TRACK empty{};
    const std::vector<U8> blank = track_record(index, empty);
    ASSERT_GE(shortened.size(), blank.size());
    EXPECT_TRUE(std::equal(blank.begin(), blank.end(), shortened.begin())) << map;

    T_NAV_NVRAM_vSaveTrack(other.get(), index, TRUE);
    EXPECT_TRUE(full_stream() == saved) << map;
    std::remove(file.c_str());
    const std::vector<U8> removed = full_stream();
    EXPECT_TRUE(std::equal(blank.begin(), blank.end(), removed.begin())) << map;
    EXPECT_TRUE(removed == expected_stream()) << map;
  }
}

TEST_F(NavStream, AnAbortEndsAnUnfinishedStream) {
  fill_store();
  T_NAV_DATA_vFillBufferInit();
  std::vector<U8> seg(NAV_STREAM_SEGMENT_BYTES);
  ASSERT_EQ(T_NAV_DATA_u32FillBufferSegment(seg.data(), nullptr), NAV_STREAM_SEGMENT_BYTES);
  EXPECT_FALSE(nav_lock_free());  // the stream's hold
  T_NAV_DATA_vFillBufferAbort();
  EXPECT_TRUE(nav_lock_free());
  EXPECT_EQ(T_NAV_DATA_bFillBufferActive(), FALSE);
  EXPECT_EQ(T_NAV_DATA_eFillBufferState(), FBS_DONE);
  EXPECT_EQ(T_NAV_DATA_u32FillBufferSegment(seg.data(), nullptr), 0u);
  T_NAV_DATA_vFillBufferAbort();  // nothing left to end
  EXPECT_TRUE(nav_lock_free());
}

// ---- Receiving: the pure part ----

struct Collected {
  std::vector<std::vector<U8>> records;
  static void take(const U8* r, U32 n, void* self) { static_cast<Collected*>(self)->records.emplace_back(r, r + n); }
};

TEST_F(NavStream, AHeaderSplitAfter1To7BytesIsReassembled) {
  WAYPOINT a = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 1, 2, kNow, "A");
  WAYPOINT b = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 3, 4, kNow, "B");
  ROUTE r = nav_tables::make_route(false, kNow, "R", {1, 2});
  std::vector<U8> stream = waypoint_record(5, a);
  const size_t second = stream.size();
  append(stream, route_record(7, r));
  append(stream, waypoint_record(9, b));
  for (size_t k = 0; k <= 8; ++k) {
    std::vector<U8> buffer(NAV_DATA_TRACK_RECORD_BYTES);
    NAV_STREAM_RX rx{buffer.data(), 0, 0, 0};
    Collected got;
    const size_t cut = second + k;
    T_NAV_DATA_vStreamConsume(&rx, stream.data(), static_cast<U32>(cut), Collected::take, &got);
    if (k >= 1 && k <= 3) {
      EXPECT_EQ(rx.s32Expecting, -1) << k;
    }
    T_NAV_DATA_vStreamConsume(&rx, stream.data() + cut, static_cast<U32>(stream.size() - cut), Collected::take, &got);
    ASSERT_EQ(got.records.size(), 3u) << k;
    EXPECT_EQ(got.records[0], waypoint_record(5, a)) << k;
    EXPECT_EQ(got.records[1], route_record(7, r)) << k;
    EXPECT_EQ(got.records[2], waypoint_record(9, b)) << k;
    EXPECT_EQ(rx.s32Position, 0);
    EXPECT_EQ(rx.s32Expecting, 0);
    EXPECT_EQ(rx.u32Dropped, 0u);
  }
}

TEST_F(NavStream, AZeroHeaderEndsTheDataOfItsSegment) {
  WAYPOINT a = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 1, 2, kNow, "A");
  std::vector<U8> seg = waypoint_record(1, a);
  seg.resize(200, 0);
  append(seg, waypoint_record(2, a));  // after the end: ignored
  std::vector<U8> buffer(NAV_DATA_TRACK_RECORD_BYTES);
  NAV_STREAM_RX rx{buffer.data(), 0, 0, 0};
  Collected got;
  T_NAV_DATA_vStreamConsume(&rx, seg.data(), static_cast<U32>(seg.size()), Collected::take, &got);
  ASSERT_EQ(got.records.size(), 1u);
  EXPECT_EQ(got.records[0], waypoint_record(1, a));
  // The next segment starts at a record boundary again.
  const std::vector<U8> next = waypoint_record(3, a);
  T_NAV_DATA_vStreamConsume(&rx, next.data(), static_cast<U32>(next.size()), Collected::take, &got);
  ASSERT_EQ(got.records.size(), 2u);
  EXPECT_EQ(got.records[1], next);
  // A route or waypoint header of size 0 ends the data too; only a version-3
  // track may declare 0.
  for (const U8 type : {U8{2}, U8{3}}) {
    std::vector<U8> z = {type, 3, 0, 0, 0, 1, 0, 0};
    append(z, next);
    Collected none;
    T_NAV_DATA_vStreamConsume(&rx, z.data(), static_cast<U32>(z.size()), Collected::take, &none);
    EXPECT_TRUE(none.records.empty()) << int(type);
  }
}

// A record whose size is not its type's and version's is dropped; the
// stream goes on after the size it declares (at least its 8-byte header).
TEST_F(NavStream, ARecordWhoseSizeIsNotItsTypesIsDropped) {
  WAYPOINT a = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 1, 2, kNow, "A");
  const std::vector<U8> good = waypoint_record(4, a);
  struct Case {
    std::vector<U8> bad;
    const char* what;
  };
  std::vector<Case> cases;
  for (U16 size = 1; size <= 7; ++size) cases.push_back({{2, 3, 0, static_cast<U8>(size), 0, 1, 0, 0}, "1..7"});
  {
    std::vector<U8> t = {1, 3, 0, 36, 0, 2, 0, 0};
    t.resize(36, 0x33);
    cases.push_back({t, "track of size 36"});
  }
  {
    std::vector<U8> w = good;
    w[3] = 40;
    w.resize(40, 0x44);
    cases.push_back({w, "waypoint of 40"});
  }
  {
    std::vector<U8> w = good;
    w[3] = 35;
    w.resize(35);
    cases.push_back({w, "waypoint of 35"});
  }
  {
    std::vector<U8> r = dropped_record(136);
    r[0] = 9;  // unknown type
    cases.push_back({r, "unknown type"});
  }
  for (const Case& c : cases) {
    std::vector<U8> stream = c.bad;
    append(stream, good);
    std::vector<U8> buffer(NAV_DATA_TRACK_RECORD_BYTES, 0x77);
    NAV_STREAM_RX rx{buffer.data(), 0, 0, 0};
    Collected got;
    T_NAV_DATA_vStreamConsume(&rx, stream.data(), static_cast<U32>(stream.size()), Collected::take, &got);
    ASSERT_EQ(got.records.size(), 1u) << c.what;
    EXPECT_EQ(got.records[0], good) << c.what;
    EXPECT_EQ(rx.u32Dropped, 1u) << c.what;
  }
  // The bounds of a waypoint: 36 is kept, 35 and 37 are not.
  for (const U16 size : {U16{35}, U16{36}, U16{37}}) {
    std::vector<U8> w = good;
    w[3] = static_cast<U8>(size);
    w.resize(size, 0);
    std::vector<U8> buffer(NAV_DATA_TRACK_RECORD_BYTES);
    NAV_STREAM_RX rx{buffer.data(), 0, 0, 0};
    Collected got;
    T_NAV_DATA_vStreamConsume(&rx, w.data(), static_cast<U32>(w.size()), Collected::take, &got);
    EXPECT_EQ(got.records.size(), size == 36 ? 1u : 0u) << size;
  }
}

// ---- Receiving into the store ----

TEST_F(NavStream, ATrackRecordSpans129Or130SegmentsByWhereItStarts) {
  auto t = make_track(25, 7000, 9000, "SPAN");
  const std::vector<U8> tr = track_record(6, *t);
  struct Case {
    U16 start;
    size_t segments;
  };
  for (const Case c : {Case{0, 129}, Case{1016, 129}, Case{1017, 130}, Case{1023, 130}}) {
    forget_store();
    std::vector<U8> stream;
    if (c.start != 0) stream = dropped_record(c.start);
    append(stream, tr);
    T_NAV_DATA_vSaveBufferInit();
    size_t storedAfter = 0;
    for (size_t s = 0; s * 1024 < stream.size(); ++s) {
      std::vector<U8> seg(NAV_STREAM_SEGMENT_BYTES, 0x1A);
      std::memcpy(seg.data(), stream.data() + s * 1024, std::min<size_t>(1024, stream.size() - s * 1024));
      T_NAV_DATA_vSaveBufferSegment(NAV_STREAM_SEGMENT_BYTES, seg.data(), nullptr);
      if (storedAfter == 0 && T_NAV_pTrackHeaderTable()[6].u16Count != 0) storedAfter = s + 1;
    }
    T_NAV_DATA_vSaveBufferFree();
    EXPECT_EQ(storedAfter, c.segments) << c.start;
    const TRACK* back = T_NAV_NVRAM_pLoadTrack(6);
    EXPECT_EQ(std::memcmp(back, t.get(), sizeof(TRACK)), 0) << c.start;
    T_NAV_NVRAM_vReleaseTrack();
  }
}

TEST_F(NavStream, AWholeStoreSentAndReceivedComesBackTheSameIn1024And128ByteBlocks) {
  fill_store();
  const std::vector<U8> before = snapshot();
  std::vector<std::string> lines = store_lines(true, true);
  T_NAV_DATA_vFillBufferInit();
  const std::vector<U8> stream = joined(pull_groups());
  // Stale bytes behind a 128-byte block: records that must not be read.
  WAYPOINT stale = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 9, 9, kNow, "STALE");
  std::vector<U8> staleBytes;
  for (int i = 0; i < 20; ++i) append(staleBytes, waypoint_record(static_cast<U16>(2000 + i), stale));
  for (const U32 block : {1024u, 128u}) {
    forget_store();
    receive(stream, block, staleBytes);
    EXPECT_TRUE(nav_lock_free());
    EXPECT_EQ(T_NAV_TWR_bGetMultiWaypointFlag(), FALSE);
    EXPECT_EQ(store_lines(true, true), lines) << block;
    EXPECT_EQ(snapshot(), before) << block;
    for (U16 i = 2000; i < 2020; ++i) EXPECT_EQ(kind(i), NAV_SLOT_FREE) << block;
  }
}

// The unit's data is deleted by the first complete record, not by the init.
TEST_F(NavStream, TheUnitsDataStaysUntilTheFirstCompleteRecordArrives) {
  fill_store();
  const std::vector<U8> before = snapshot();
  WAYPOINT a = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 11, 12, kNow, "NEW");
  const std::vector<U8> rec = waypoint_record(0, a);
  struct Case {
    size_t bytes;  // of the record delivered before the end
    bool replaced;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{35, false}, Case{36, true}}) {
    forget_store();
    fill_store();
    T_NAV_DATA_vSaveBufferInit();
    if (c.bytes != 0) {
      std::vector<U8> seg(NAV_STREAM_SEGMENT_BYTES, 0);
      std::memcpy(seg.data(), rec.data(), c.bytes);
      T_NAV_DATA_vSaveBufferSegment(static_cast<U32>(c.bytes), seg.data(), nullptr);
    }
    T_NAV_DATA_vSaveBufferFree();
    EXPECT_TRUE(nav_lock_free());
    if (!c.replaced) {
      EXPECT_EQ(snapshot(), before) << c.bytes;
      EXPECT_TRUE(waypoint_file(pike_)) << c.bytes;
      EXPECT_EQ(T_NAV_pTrackHeaderTable()[trackA_].u16Count, 40u + 0u) << c.bytes;
    } else {
      EXPECT_EQ(slot_line(0, T_NAV_pWaypointTable()[0]), slot_line(0, a));
      EXPECT_EQ(kind(bass_), NAV_SLOT_FREE);
      EXPECT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(back_)]));
      EXPECT_EQ(T_NAV_pTrackHeaderTable()[trackA_].u16Count, 0u);
    }
  }
}

TEST_F(NavStream, APcThatNeverSendsLeavesTheStoreOnceTheReceiverGivesUp) {
  fill_store();
  const std::vector<U8> before = snapshot();
  std::atomic<bool> done{false};
  BOOLEAN result = TRUE;
  std::thread unit([&] {
    result = T_NAV_DATA_bReceiveFromPC(2);
    done = true;
  });
  // The receiver asks for the first block once a second; nobody answers. The
  // clock moves to each of its time-outs as it starts waiting, so no ask is
  // skipped however slowly a loaded machine runs it.
  U64 moved = 0;
  int asked = 0;
  bool checked = false;
  while (!done.load() && moved < 130000) {
    U8 c = 0;
    while (L_QUEUE_Get(Q_TRANSMIT_UART2, &c) == 0) asked += c == 'C' ? 1 : 0;
    if (moved >= 110000 && !checked) {
      EXPECT_FALSE(done.load()) << "gave up before its 120 s";
      checked = true;
    }
    const U64 step = test_clock::advance_to_next_deadline(done, 1000);
    if (step == 0 && !done.load()) {
      ADD_FAILURE() << "the receiver stopped waiting at " << moved << " ms";
      break;
    }
    moved += step;
  }
  unit.join();
  U8 c = 0;
  while (L_QUEUE_Get(Q_TRANSMIT_UART2, &c) == 0) asked += c == 'C' ? 1 : 0;
  EXPECT_EQ(result, FALSE);
  EXPECT_GE(moved, 119500u);
  EXPECT_GT(asked, 100);
  EXPECT_TRUE(nav_lock_free());
  EXPECT_EQ(T_NAV_TWR_bGetMultiWaypointFlag(), FALSE);
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(waypoint_file(pike_));
}

TEST_F(NavStream, TheFreeWithoutAReceiveAndASegmentWithoutInitDoNothing) {
  fill_store();
  const std::vector<U8> before = snapshot();
  T_NAV_DATA_vSaveBufferFree();
  EXPECT_TRUE(nav_lock_free());
  WAYPOINT a = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 1, 1, kNow, "X");
  std::vector<U8> seg = waypoint_record(0, a);
  seg.resize(NAV_STREAM_SEGMENT_BYTES, 0);
  T_NAV_DATA_vSaveBufferSegment(NAV_STREAM_SEGMENT_BYTES, seg.data(), nullptr);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
