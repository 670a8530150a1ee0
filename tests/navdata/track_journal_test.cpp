// The current-track journal: base records, steps and gap marks as written,
// roll-over, replay and its refusals, and the property that a journaled
// track replays to the track in memory (its newest points across
// roll-overs).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "nav_store_env.h"
#include "navdata/nv_math.h"
#include "navfiles_tool.h"

namespace {

using nav_store::add_journaled;
using nav_store::Point;
using nav_store::points_of;
using nav_store::set_state;
using nav_store::StoreFixture;

// Takes a path on the host, so the unit's own paths go through host() first.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class TrackJournal : public StoreFixture {
 protected:
  std::vector<U8> journal(const char* which) { return navfiles::read(host(which)); }
  // Replays the journal into a fresh track, as after a restart. This is not a pure read: the scan
  // also sets the offset at which the journal continues and can cut or delete a damaged file.
  std::unique_ptr<TRACK> replay() {
    auto t = std::make_unique<TRACK>();
    T_NAV_NVRAM_vScanCurrentTrack(t.get());
    return t;
  }
};

// The journal is little-endian. The top byte is cast to U32 because shifting it by 24 as an int
// could overflow.
S32 s32_at(const std::vector<U8>& b, size_t at) {
  return static_cast<S32>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<U32>(b[at + 3]) << 24));
}
// The cast brings the sign back: the bytes f9 ff give 0xFFF9, which is -7.
S16 s16_at(const std::vector<U8>& b, size_t at) { return static_cast<S16>(b[at] | (b[at + 1] << 8)); }

TEST_F(TrackJournal, FirstWriteOfAOnePointTrackIsTheBaseRecord) {
  auto t = std::make_unique<TRACK>();
  // A base record takes 10 bytes: x and y as absolute 32-bit values and a 16-bit depth. Later
  // records are relative, so without a base a file could not be placed on the map.
  add_journaled(t.get(), POINT{-123456, 654321}, 77, FALSE);
  const auto j = journal(NAV_JOURNAL_NEW);
  ASSERT_EQ(j.size(), 10u);
  EXPECT_EQ(s32_at(j, 0), -123456);
  EXPECT_EQ(s32_at(j, 4), 654321);
  EXPECT_EQ(T_NAV_NVRAM_nCurrentTrackOffset(), 10);
  // The base alone is the track's one point.
  EXPECT_EQ(points_of(*replay()), points_of(*t));
  // An ordinary step takes 6 bytes: the differences in x and y, here 5 and -7, and the depth.
  add_journaled(t.get(), POINT{-123456 + 5, 654321 - 7}, 300, FALSE);
  // 60000 m does not fit a signed 16-bit difference, so the jump becomes two steps of 30000. Each
  // of them is a gap of its own with two marker entries and a step, 18 bytes.
  add_journaled(t.get(), POINT{-123451 + 60000, 654314}, 9, TRUE);  // a long gap jump: halved
  const auto k = journal(NAV_JOURNAL_NEW);
  // 10 for the base, 6 for the ordinary step and 36 for the two gap steps make 52 bytes.
  ASSERT_EQ(k.size(), 10u + 6 + 2 * 18);
  EXPECT_EQ(s16_at(k, 10), 5);
  EXPECT_EQ(s16_at(k, 12), -7);
  EXPECT_EQ(s16_at(k, 14), 300);
  // The step ends at byte 16. There the first marker holds 0x7FFF, and six bytes later the second
  // holds -32768.
  EXPECT_EQ(s16_at(k, 16), 0x7FFF);
  EXPECT_EQ(s16_at(k, 22), -32768);
  EXPECT_EQ(T_NAV_NVRAM_nCurrentTrackOffset(), static_cast<FS_I32>(k.size()));
  auto u = replay();
  EXPECT_EQ(points_of(*u), points_of(*t));
}

TEST_F(TrackJournal, RollsOverAboveItsLimit) {
  auto t = std::make_unique<TRACK>();
  add_journaled(t.get(), POINT{0, 0}, 0, FALSE);
  add_journaled(t.get(), POINT{10, 0}, 1, FALSE);
  // On the limit: the step is appended.
  T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(NAV_JOURNAL_ROLL_OVER);
  add_journaled(t.get(), POINT{20, 0}, 2, FALSE);
  EXPECT_FALSE(exists(host(NAV_JOURNAL_OLD)));
  EXPECT_EQ(T_NAV_NVRAM_nCurrentTrackOffset(), NAV_JOURNAL_ROLL_OVER + 6);
  // Above it: "track.2" becomes "track.1" and a new one starts with a base.
  const auto before = journal(NAV_JOURNAL_NEW);
  add_journaled(t.get(), POINT{30, 4}, 3, FALSE);
  EXPECT_EQ(journal(NAV_JOURNAL_OLD), before);
  const auto j = journal(NAV_JOURNAL_NEW);
  ASSERT_EQ(j.size(), 10u);
  EXPECT_EQ(s32_at(j, 0), 30);
  EXPECT_EQ(s32_at(j, 4), 4);
  // The first point of a track reports depth 0, but this base continues the points of "track.1"
  // and is replayed as an ordinary later point. Its depth of 3 would be lost if the base did not
  // hold it.
  EXPECT_EQ(s16_at(j, 8), 3) << "the base carries its point's depth";
  EXPECT_EQ(T_NAV_NVRAM_nCurrentTrackOffset(), 10);
  auto u = replay();
  EXPECT_EQ(points_of(*u), points_of(*t));
}

TEST_F(TrackJournal, GapAtTheStartOfANewFileMakesTheBaseAGapPoint) {
  auto t = std::make_unique<TRACK>();
  add_journaled(t.get(), POINT{0, 0}, 0, FALSE);
  add_journaled(t.get(), POINT{100, 0}, 1, FALSE);
  T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(NAV_JOURNAL_ROLL_OVER + 1);
  add_journaled(t.get(), POINT{300, 50}, 2, TRUE);
  const auto j = journal(NAV_JOURNAL_NEW);
  // The base is followed by one gap entry group: 10 + 3 * 6 = 28 bytes.
  ASSERT_EQ(j.size(), 28u);
  EXPECT_EQ(s32_at(j, 0), 300);
  EXPECT_EQ(s16_at(j, 10), 0x7FFF);
  EXPECT_EQ(s16_at(j, 16), -32768);
  // The step behind the markers is (1, 1), yet the replay gives three points and ends at the
  // base's own position. The group therefore marks the base as a gap and adds no point of its own.
  EXPECT_EQ(s16_at(j, 22), 1);
  EXPECT_EQ(s16_at(j, 24), 1);
  auto u = replay();
  const auto pts = points_of(*u);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[2].type, TRACKPOINT_GAP) << "nothing joins the base to the end of track.1";
  EXPECT_EQ(pts, points_of(*t));
}

// A new file that starts inside a long jump cut into steps takes as its
// base the point its first step reaches.
TEST_F(TrackJournal, NewFileInsideAHalvedJumpStartsAtThatStep) {
  // The jump is cut into four steps, and each pass rolls over before a different one. Both files
  // are removed and the offset reset, so the passes do not affect one another.
  for (int cut = 0; cut < 4; ++cut) {
    std::remove(host(NAV_JOURNAL_OLD).c_str());
    std::remove(host(NAV_JOURNAL_NEW).c_str());
    T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(0);
    auto t = std::make_unique<TRACK>();
    add_journaled(t.get(), POINT{0, 0}, 0, FALSE);
    add_journaled(t.get(), POINT{1000, 0}, 1, FALSE);
    // Journal the four steps of a 100 km jump by hand, rolling over before step `cut`.
    const U16 start = U_NAV_u16RingIndex(U_NAV_u16NewestDeltaIndex(&t->header), 1);
    // The difference of (100000, 8000) is halved twice, which gives four equal steps of (25000,
    // 2000).
    U_NAV_vAddTrackPoint(t.get(), POINT{101000, 8000}, 5, FALSE);
    const U16 newest = U_NAV_u16NewestDeltaIndex(&t->header);
    for (int s = 0; s < 4; ++s) {
      if (s == cut) T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(NAV_JOURNAL_ROLL_OVER + 1);
      // The same newest index goes into each call, because the track in memory already ends at the
      // end of the jump while the journal is still inside it.
      T_NAV_NVRAM_vAddCurrentTrackPoint(t.get(), U_NAV_u16RingIndex(start, s), newest, FALSE);
    }
    const auto j = journal(NAV_JOURNAL_NEW);
    ASSERT_GE(j.size(), 10u);
    // With cut = 1 the first step is in "track.1" and the new file starts at x = 1000 + 50000 =
    // 51000 and y = 4000. The track's last point, 101000, would be wrong as a base.
    EXPECT_EQ(s32_at(j, 0), 1000 + 25000 * (cut + 1)) << cut;
    EXPECT_EQ(s32_at(j, 4), 2000 * (cut + 1)) << cut;
    auto u = replay();
    EXPECT_EQ(points_of(*u), points_of(*t)) << cut;
  }
}

TEST_F(TrackJournal, InvalidFilesAreDeletedOnReplay) {
  struct Case {
    const char* name;
    std::string base;   // "x, y, d"
    std::string steps;  // JSON list
    bool kept;
  };
  // The base must lie within 20038300 in x and 15433198 in y, both bounds included. The step is
  // not held to this: the last row starts on the lower y bound and steps one metre further, and
  // its file is kept.
  const Case cases[] = {
      {"gap mark first", "2147450879, -2147450880, 0", "[[1, 1, 0]]", false},  // 0x7FFF7FFF then (-32768, -32768)
      {"marker word alone", "2147450879, 5, 0", "[[1, 1, 0]]", false},
      {"x above the plane", "20038301, 0, 0", "[[1, 1, 0]]", false},
      {"x on the bound", "20038300, 0, 0", "[[1, 1, 0]]", true},
      {"x below the plane", "-20038301, 0, 0", "[[1, 1, 0]]", false},
      {"y above the plane", "0, 15433199, 0", "[[1, 1, 0]]", false},
      {"y on the bound", "0, -15433198, 0", "[[1, -1, 0]]", true},
  };
  for (const Case& c : cases) {
    const std::string path = host(NAV_JOURNAL_OLD);
    ASSERT_TRUE(navfiles::make(folder(), R"([{"kind": "journal", "path": ")" + path + R"(", "base": [)" + c.base +
                                             R"(], "steps": )" + c.steps + "}]"));
    auto t = std::make_unique<TRACK>();
    const FS_I32 used = T_NAV_NVRAM_vScanCurrentTrackFile(t.get(), NAV_JOURNAL_OLD);
    // A refused file is removed, returns 0 and leaves the track empty. An accepted one returns its
    // 16 used bytes, 10 + 6, and gives two points, the base and one step.
    EXPECT_EQ(exists(path), c.kept) << c.name;
    EXPECT_EQ(used, c.kept ? 16 : 0) << c.name;
    EXPECT_EQ(t->header.u16Count, c.kept ? 2 : 0) << c.name;
  }
  auto t = std::make_unique<TRACK>();
  // A file that does not exist is an ordinary case, as for a unit without a journal, and counts as
  // 0 bytes used.
  EXPECT_EQ(T_NAV_NVRAM_vScanCurrentTrackFile(t.get(), "/usr/torvex/cr_track/none"), 0);
}

TEST_F(TrackJournal, StepsCutShortAtTheEndAreIgnored) {
  const std::string path = host(NAV_JOURNAL_NEW);
  struct Case {
    const char* name;
    const char* raw;  // bytes after the base and one step
    FS_I32 used;
    U16 count;
  };
  // The used length covers whole records. A gap counts once both markers and the step behind them
  // are there, so a file that breaks off anywhere inside those 18 bytes is used up to byte 16. In
  // the last row two complete steps follow, which gives 16 + 12 = 28.
  const Case cases[] = {
      {"whole", "", 16, 2},
      {"half a step", "0500", 16, 2},
      {"a lone first marker", "ff7fff7f0000", 16, 2},
      {"markers without their step", "ff7fff7f0000008000800000", 16, 2},
      {"markers and half a step", "ff7fff7f000000800080000003", 16, 2},
      {"a marker then an ordinary step", "ff7fff7f0900010002000300", 28, 4},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(navfiles::make(folder(), R"([{"kind": "journal", "path": ")" + path +
                                             R"(", "base": [100, 200, 5], "steps": [[1, 2, 3]], "raw": ")" + c.raw +
                                             R"("}])"));
    auto t = std::make_unique<TRACK>();
    EXPECT_EQ(T_NAV_NVRAM_vScanCurrentTrackFile(t.get(), NAV_JOURNAL_NEW), c.used) << c.name;
    EXPECT_EQ(t->header.u16Count, c.count) << c.name;
  }
  // (0x7FFF, 0x7FFF) followed by an ordinary step is an ordinary step of depth 0.
  auto t = std::make_unique<TRACK>();
  // Reads the file the last case of the loop left behind, so that case has to stay last.
  T_NAV_NVRAM_vScanCurrentTrackFile(t.get(), NAV_JOURNAL_NEW);
  const auto pts = points_of(*t);
  ASSERT_EQ(pts.size(), 4u);
  // The base x of 100 and the first step give 101, and the marker-like entry adds 32767.
  EXPECT_EQ(pts[2].pt.x, 101 + 32767);
  // The entry holds 9 in its depth field, and the replay reports 0 for it. The step after it keeps
  // its own depth of 3.
  EXPECT_EQ(pts[2].depth, 0);
  EXPECT_EQ(pts[3].pt.y, 202 + 32767 + 2);
  EXPECT_EQ(pts[3].depth, 3);
}

// After a write cut short, the journal continues where the reader expects
// the next step.
TEST_F(TrackJournal, ReplayCutsAnUnfinishedStepOffTheFile) {
  const std::string path = host(NAV_JOURNAL_NEW);
  // The two raw bytes are the start of a step whose writing was cut off, so the file is 18 bytes
  // long and 16 of them are complete.
  ASSERT_TRUE(navfiles::make(folder(), R"([{"kind": "journal", "path": ")" + path +
                                           R"(", "base": [0, 0, 0], "steps": [[10, 0, 1]], "raw": "0a00"}])"));
  auto t = replay();
  // The offset goes back to the end of the last whole step. If the next step were appended at 18,
  // the reader would take the two stray bytes for its x difference and read all later fields
  // shifted.
  EXPECT_EQ(T_NAV_NVRAM_nCurrentTrackOffset(), 16);
  add_journaled(t.get(), POINT{20, 5}, 2, FALSE);
  auto u = replay();
  EXPECT_EQ(points_of(*u), points_of(*t));
}

TEST_F(TrackJournal, ReplayAndEraseOnlyInNormalRun) {
  auto t = std::make_unique<TRACK>();
  add_journaled(t.get(), POINT{0, 0}, 0, FALSE);
  add_journaled(t.get(), POINT{7, 7}, 0, FALSE);
  // Outside the normal run the journal belongs to the real track: the replay returns an empty
  // track and the erase leaves the file alone.
  set_state(STATE_SIMULATION);
  auto u = std::make_unique<TRACK>();
  T_NAV_NVRAM_vScanCurrentTrack(u.get());
  EXPECT_EQ(u->header.u16Count, 0);
  T_NAV_NVRAM_vEraseCurrentTrack();
  EXPECT_TRUE(exists(host(NAV_JOURNAL_NEW)));
  set_state(STATE_NORMAL_RUN);
  // The same call now deletes the file and resets the offset, so that the next point starts with a
  // base again.
  T_NAV_NVRAM_vEraseCurrentTrack();
  EXPECT_FALSE(exists(host(NAV_JOURNAL_NEW)));
  EXPECT_EQ(T_NAV_NVRAM_nCurrentTrackOffset(), 0);
}

// Random tracks: gaps, jumps above 32767 m, the 180th meridian and the
// latitude clamp.
POINT next_point(std::mt19937& rng, const POINT& p) {
  // Cases 0 to 3 come up once in twelve draws each, and the remaining two thirds are short steps.
  // The braces evaluate their parts from left to right, so a fixed seed gives the same points each
  // time.
  switch (rng() % 12) {
    case 0:  // a jump anywhere
      return POINT{static_cast<S32>(rng() % (2 * NV_X_LIMIT + 1)) - NV_X_LIMIT,
                   static_cast<S32>(rng() % (2 * NV_Y_LIMIT + 1)) - NV_Y_LIMIT};
    case 1:  // to the 180th meridian and over it
      // Within 499 m of either edge, so that a following short step of up to 1000 m can cross the
      // meridian.
      return POINT{(rng() % 2 ? 1 : -1) * (NV_X_LIMIT - static_cast<S32>(rng() % 500)), p.y};
    case 2:  // north beyond the clamp
      // The value is passed on beyond the limit on purpose for the track to clamp. The test's own
      // point keeps it until a later short step or a jump anywhere brings it back into the plane.
      return POINT{p.x, NV_Y_LIMIT + static_cast<S32>(rng() % 100000)};
    case 3:  // a jump above 32767 m
      // Between 40000 and 239999 m to the east, always too long for one 16-bit step, so the
      // journal has to record several.
      return POINT{U_NAV_s32WrapX(static_cast<S64>(p.x) + 40000 + rng() % 200000), p.y};
    default: {
      const S32 dx = static_cast<S32>(rng() % 2001) - 1000;
      const S32 dy = static_cast<S32>(rng() % 2001) - 1000;
      return POINT{U_NAV_s32WrapX(static_cast<S64>(p.x) + dx), U_NAV_s32ClampY(static_cast<S64>(p.y) + dy)};
    }
  }
}

TEST_F(TrackJournal, RandomTracksReplayToTheTrackInMemory) {
  std::mt19937 rng(4141);
  for (int round = 0; round < 12; ++round) {
    std::remove(host(NAV_JOURNAL_OLD).c_str());
    std::remove(host(NAV_JOURNAL_NEW).c_str());
    T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(0);
    auto t = std::make_unique<TRACK>();
    POINT p{static_cast<S32>(rng() % 1000000), static_cast<S32>(rng() % 1000000)};
    const int n = 2 + static_cast<int>(rng() % 400);
    for (int i = 0; i < n; ++i) {
      // The first point is never a gap, since there is nothing before it to be separated from. The
      // depths use the full 16 bits.
      add_journaled(t.get(), p, static_cast<U16>(rng()), i > 0 && rng() % 6 == 0);
      p = next_point(rng, p);
    }
    auto u = replay();
    ASSERT_EQ(points_of(*u), points_of(*t)) << "round " << round;
    EXPECT_EQ(u->header.ptLast.x, t->header.ptLast.x);
  }
}

// Across roll-overs the replay holds the newest points of the track.
TEST_F(TrackJournal, LongTracksReplayToTheirNewestPoints) {
  std::mt19937 rng(77);
  for (int round = 0; round < 2; ++round) {
    std::remove(host(NAV_JOURNAL_OLD).c_str());
    std::remove(host(NAV_JOURNAL_NEW).c_str());
    T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(0);
    auto t = std::make_unique<TRACK>();
    POINT p{0, 0};
    // Points alone would not fill the journal that fast. The long jumps among them, cut into many
    // steps, drive it over its limit, and the assertion after the loop confirms it.
    const int n = 1500 + static_cast<int>(rng() % 500);
    for (int i = 0; i < n; ++i) {
      add_journaled(t.get(), p, static_cast<U16>(i), i > 0 && rng() % 9 == 0);
      p = next_point(rng, p);
    }
    ASSERT_TRUE(exists(host(NAV_JOURNAL_OLD))) << "the journal rolled over";
    auto u = replay();
    const auto mem = points_of(*t);
    const auto rep = points_of(*u);
    // The first point of either ring has no type or depth of its own to compare.
    const size_t common = std::min(mem.size(), rep.size()) - 1;
    // Makes sure that a long stretch is compared, because two nearly empty tracks would agree too
    // easily.
    ASSERT_GT(common, 7000u);
    for (size_t i = 1; i <= common; ++i) {
      // Counted from the end, because the ring and the two journal files forget old points at
      // different times and only their newest points line up.
      ASSERT_EQ(mem[mem.size() - i], rep[rep.size() - i]) << "round " << round << " point " << i << " from the end";
    }
    const Point& oldest = mem.size() < rep.size() ? mem.front() : rep.front();
    // The partner of the shorter track's oldest point sits at the difference of the sizes: with
    // 9000 points against 8000 it is index 1000. Both positions must agree although the shorter
    // track has lost the step that led there.
    const Point& other = mem.size() < rep.size() ? rep[rep.size() - mem.size()] : mem[mem.size() - rep.size()];
    EXPECT_EQ(oldest.pt.x, other.pt.x);
    EXPECT_EQ(oldest.pt.y, other.pt.y);
  }
}

}  // namespace
