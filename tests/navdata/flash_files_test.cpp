// Item files on the internal flash: what the writers write, the start-up
// reader, the point-of-sale gate, the saved-track buffer, and saving beside
// the old file so that an interrupted save loses nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "nav_store_env.h"
#include "navdata/t_nav_data.h"
#include "navfiles_tool.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace {

using nav_store::set_state;
using nav_store::StoreFixture;

// True for files and folders alike. Any failure of stat counts as absent.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class FlashFiles : public StoreFixture {};

TEST_F(FlashFiles, FoldersAreCreatedUnderTheRoot) {
  for (const char* dir : {NAV_WPTS_DIR, NAV_ROUTES_DIR, NAV_TRACKS_DIR, NAV_CR_TRACK_DIR}) {
    EXPECT_TRUE(exists(host(dir))) << dir;
  }
  // The saved route puts a file into its folder first, so the erase has to remove a folder that is
  // not empty.
  T_NAV_NVRAM_vSaveRoute(T_NAV_pRouteTable(), 1, FALSE);
  T_NAV_NVRAM_vErase();
  EXPECT_FALSE(exists(host(NAV_ROUTES_DIR)));
  EXPECT_FALSE(exists(host(NAV_WPTS_DIR)));
}

// A root without "usr/": the folders come with their parents and take the
// saves. Where a folder cannot be made (its parent is a file) each such
// folder is one log line and the store says it is not ready.
TEST_F(FlashFiles, FoldersComeWithTheirParentsOrTheStoreSaysSo) {
  {
    // This root replaces the one from the fixture only within the block; the fixture's own root is
    // made active again at the end of the test.
    test_support::TempRoot bare(test_support::kFolderOnly);
    bare.activate("/data");
    ASSERT_FALSE(exists(bare.host("/usr")));
    T_NAV_NVRAM_vInit();
    for (const char* dir : {NAV_WPTS_DIR, NAV_ROUTES_DIR, NAV_TRACKS_DIR, NAV_CR_TRACK_DIR}) {
      EXPECT_TRUE(exists(bare.host(dir))) << dir;
    }
    EXPECT_EQ(T_NAV_NVRAM_bFoldersReady(), TRUE);
    WAYPOINT w{};
    w.u8StatusBits = NAV_SLOT_WAYPOINT;
    std::strcpy(w.sName, "DOCK");
    T_NAV_NVRAM_vSaveWaypoint(&w, 7, FALSE);
    EXPECT_TRUE(exists(bare.host("/usr/torvex/wpts/7")));
  }
  {
    test_support::TempRoot blocked(test_support::kFolderOnly);
    blocked.activate("/data");
    // With a plain file at /usr, none of the four folders below it can be made, which gives the
    // four log lines counted below.
    std::ofstream(blocked.host("/usr")) << "a file where the folder belongs";
    test_support::LogCapture log;
    T_NAV_NVRAM_vInit();
    EXPECT_EQ(T_NAV_NVRAM_bFoldersReady(), FALSE);
    EXPECT_EQ(log.count("navigation folder "), 4);
    WAYPOINT w{};
    w.u8StatusBits = NAV_SLOT_WAYPOINT;
    T_NAV_NVRAM_vSaveWaypoint(&w, 7, FALSE);
    EXPECT_EQ(log.count("not saved"), 1) << "a save that cannot be made says so";
  }
  // The blocked root left the store not ready. Initialising again on the fixture's root shows that
  // readiness is worked out anew each time and does not stay FALSE after one failure.
  root_.activate();
  T_NAV_NVRAM_vInit();
  EXPECT_EQ(T_NAV_NVRAM_bFoldersReady(), TRUE);
}

// The writers' files are the format's bytes, as the writer of tools/ makes them.
TEST_F(FlashFiles, SavedFilesAreHeaderAndRecord) {
  WAYPOINT w{};
  w.u8StatusBits = NAV_SLOT_WAYPOINT;
  w.u8Icon = 4;
  w.u16Depth = 512;
  w.u32DateTime = 1700000001;
  w.pt = POINT{-5, 6};
  std::strcpy(w.sName, "DOCK");
  T_NAV_NVRAM_vSaveWaypoint(&w, 2999, FALSE);
  ROUTE r{};
  ROUTE_vSetCount(r, 2);
  r.u32DateTime = 3;
  r.anWaypoint[0] = 7;
  r.anWaypoint[1] = 8;
  std::strcpy(r.sName, "R");
  T_NAV_NVRAM_vSaveRoute(&r, 49, FALSE);
  auto t = std::make_unique<TRACK>();
  U_NAV_vAddTrackPoint(t.get(), POINT{1, 2}, 0, FALSE);
  // The first point only sets the start of the track; the second adds a step of (3 - 1, 5 - 2) =
  // (2, 3) with depth 9, which is entry 0 in the description below.
  U_NAV_vAddTrackPoint(t.get(), POINT{3, 5}, 9, FALSE);
  std::strcpy(t->header.sName, "T");
  T_NAV_NVRAM_vSaveTrack(t.get(), 0, FALSE);
  const std::string f = folder();
  ASSERT_TRUE(navfiles::make(f, R"([
    {"kind": "item", "path": ")" + f +
                                    R"(/w", "index": 2999, "record": {"type": "waypoint", "icon": 4, "depth": 512,
      "date": 1700000001, "x": -5, "y": 6, "name": "DOCK"}},
    {"kind": "item", "path": ")" + f +
                                    R"(/r", "index": 49, "record": {"type": "route", "count": 2, "date": 3,
      "points": [7, 8], "name": "R"}},
    {"kind": "item", "path": ")" + f +
                                    R"(/t", "index": 0, "record": {"type": "track", "count": 2, "date": 0,
      "first_pt": [1, 2], "last_pt": [3, 5], "lower_left": [1, 2], "upper_right": [3, 5], "name": "T",
      "entries": [[0, 2, 3, 9]]}}
  ])"));
  EXPECT_EQ(navfiles::read(host("/usr/torvex/wpts/2999")), navfiles::read(f + "/w"));
  EXPECT_EQ(navfiles::read(host("/usr/torvex/routes/49")), navfiles::read(f + "/r"));
  EXPECT_EQ(navfiles::read(host("/usr/torvex/tracks/0")), navfiles::read(f + "/t"));
  // The save goes through a .part file that is renamed over the final name, so none may remain
  // after a save that succeeded.
  EXPECT_FALSE(exists(host("/usr/torvex/wpts/2999.part")));
}

TEST_F(FlashFiles, IndexesBeyondTheTablesWriteNothing) {
  WAYPOINT w{};
  ROUTE r{};
  auto t = std::make_unique<TRACK>();
  // The tables hold 3000 waypoints, 50 routes and 50 tracks, so each index is the first one
  // outside. The override is TRUE to make sure that the index check stops the save and not the
  // point-of-sale gate.
  T_NAV_NVRAM_vSaveWaypoint(&w, 3000, TRUE);
  T_NAV_NVRAM_vSaveRoute(&r, 50, TRUE);
  T_NAV_NVRAM_vSaveTrack(t.get(), 50, TRUE);
  EXPECT_FALSE(exists(host("/usr/torvex/wpts/3000")));
  EXPECT_FALSE(exists(host("/usr/torvex/routes/50")));
  EXPECT_FALSE(exists(host("/usr/torvex/tracks/50")));
}

TEST_F(FlashFiles, PointOfSaleWritesAndDeletesNothingWithoutTheOverride) {
  struct Case {
    bool stateKnown;
    U32 state;
    BOOLEAN override;
    bool written;
  };
  // An unknown state is treated like point of sale: nothing is written unless the override is
  // given. The state before point of sale does not close the gate.
  const Case cases[] = {
      {true, STATE_NORMAL_RUN, FALSE, true},
      {true, STATE_POINT_OF_SALE, FALSE, false},
      {true, STATE_POINT_OF_SALE, TRUE, true},
      {false, 0, FALSE, false},
      {false, 0, TRUE, true},
      {true, STATE_PRE_POINT_OF_SALE, FALSE, true},
  };
  WAYPOINT w{};
  w.u8StatusBits = NAV_SLOT_WAYPOINT;
  for (const Case& c : cases) {
    const std::string file = host("/usr/torvex/wpts/5");
    // Each case starts without the file and with a fresh database, so neither a file nor a state
    // from the case before can decide the result.
    std::remove(file.c_str());
    H_DATABASE_vInit();
    if (c.stateKnown) set_state(c.state);
    T_NAV_NVRAM_vSaveWaypoint(&w, 5, c.override);
    EXPECT_EQ(exists(file), c.written) << "state " << c.state << " override " << int(c.override);
    // Deleting follows the same gate.
    set_state(STATE_NORMAL_RUN);
    // A file must exist before the delete can be judged, so it is saved in the normal state, where
    // the gate is open, and only then is the state of the case set up again.
    T_NAV_NVRAM_vSaveWaypoint(&w, 5, FALSE);
    H_DATABASE_vInit();
    if (c.stateKnown) set_state(c.state);
    T_NAV_NVRAM_vDeleteWaypoint(5, c.override);
    // The expectation is inverted: where the gate let the save through it also lets the delete
    // through, and the file is gone.
    EXPECT_EQ(exists(file), !c.written) << "delete: state " << c.state << " override " << int(c.override);
  }
}

TEST_F(FlashFiles, StartUpReaderTakesTheSlotFromTheHeader) {
  const std::string w = host(NAV_WPTS_DIR);
  const std::string r = host(NAV_ROUTES_DIR);
  const std::string t = host(NAV_TRACKS_DIR);
  // File names and header indexes disagree on purpose in places: wpts/17 carries index 42. Other
  // files are the first index outside each table, a first word one above the right 147984, a file
  // of 7 bytes, which is shorter than the header, and a track one byte short of its 131080.
  ASSERT_TRUE(navfiles::make(
      folder(), R"([
    {"kind": "item", "path": ")" +
                    w + R"(/17", "index": 42, "record": {"type": "waypoint", "x": 11, "name": "FORTY2"}},
    {"kind": "item", "path": ")" +
                    w + R"(/2999", "index": 2999, "record": {"type": "waypoint", "status": 16, "name": "GRP"}},
    {"kind": "item", "path": ")" +
                    w + R"(/3000", "index": 3000, "record": {"type": "waypoint"}},
    {"kind": "item", "path": ")" +
                    r + R"(/49", "index": 49, "record": {"type": "route", "count": 1, "points": [42]}},
    {"kind": "item", "path": ")" +
                    r + R"(/50", "index": 50, "record": {"type": "route", "count": 1}},
    {"kind": "item", "path": ")" +
                    r + R"(/9", "file_type": 9, "index": 1, "raw": "0102"},
    {"kind": "item", "path": ")" +
                    r + R"(/bad", "magic": 147985, "index": 1, "record": {"type": "route", "count": 1}},
    {"kind": "item", "path": ")" +
                    r + R"(/tiny", "raw": "", "cut": 7},
    {"kind": "item", "path": ")" +
                    r + R"(/wpt", "index": 2999, "record": {"type": "waypoint", "name": "ASTRAY"}},
    {"kind": "item", "path": ")" +
                    t + R"(/3", "index": 3, "record": {"type": "track", "count": 1, "name": "KEPT",
      "first_pt": [5, 5]}},
    {"kind": "item", "path": ")" +
                    t + R"(/4", "index": 4, "record": {"type": "track", "count": 1, "name": "CUT"}, "cut": 131079}
  ])"));
  S32 used = 0;
  T_NAV_NVRAM_vScan(T_NAV_pTrackHeaderTable(), T_NAV_pWaypointTable(), &used, T_NAV_pRouteTable());
  EXPECT_STREQ(T_NAV_pWaypointTable()[42].sName, "FORTY2");
  EXPECT_EQ(T_NAV_pWaypointTable()[42].pt.x, 11);
  EXPECT_EQ(T_NAV_pWaypointTable()[17].u8StatusBits, 0);
  EXPECT_EQ(WAYPOINT_u8Status(T_NAV_pWaypointTable()[2999]), NAV_SLOT_GROUP_HEADER);
  // The value is one past the highest slot in use, not the number of slots filled: slots 42 and
  // 2999 give 3000.
  EXPECT_EQ(used, 3000);
  EXPECT_EQ(T_NAV_pRouteTable()[49].anWaypoint[0], 42);
  EXPECT_STREQ(T_NAV_pTrackHeaderTable()[3].sName, "KEPT");
  EXPECT_EQ(T_NAV_pTrackHeaderTable()[3].ptFirst.x, 5);
  // The short track is not loaded, yet its file stays on the flash, as checked at the end.
  // Deletion is kept for files whose header is incomplete, has the wrong first word or names an
  // index outside its table.
  EXPECT_EQ(T_NAV_pTrackHeaderTable()[4].u16Count, 0) << "a file shorter than its record is not loaded";
  EXPECT_FALSE(exists(w + "/3000"));
  EXPECT_FALSE(exists(r + "/50"));
  EXPECT_TRUE(exists(r + "/9")) << "an unknown type is kept";
  EXPECT_FALSE(exists(r + "/bad")) << "a wrong first word is deleted";
  EXPECT_FALSE(exists(r + "/tiny"));
  EXPECT_TRUE(exists(r + "/wpt")) << "a slot file among the routes is kept, not loaded";
  EXPECT_TRUE(exists(t + "/4"));
}

TEST_F(FlashFiles, ItemFileVerdicts) {
  // The item header is little-endian: a 4-byte first word, type, version and a 2-byte index. The
  // call also takes the size of the file and the type that belongs in the folder. A route needs 8
  // + 128 bytes, so 127 in the body is short, while a type from another folder means keep.
  const U8 ok[8] = {0x10, 0x42, 0x02, 0x00, 3, 3, 49, 0};
  FILE_HEADER h{};
  EXPECT_EQ(T_NAV_NVRAM_eCheckItemFile(ok, 8 + 128, 3, &h), NAV_FILE_LOAD);
  EXPECT_EQ(h.u16Index, 49);
  EXPECT_EQ(T_NAV_NVRAM_eCheckItemFile(ok, 8 + 127, 3, &h), NAV_FILE_SHORT);
  EXPECT_EQ(T_NAV_NVRAM_eCheckItemFile(ok, 8 + 128, 2, &h), NAV_FILE_KEEP);
  EXPECT_EQ(T_NAV_NVRAM_eCheckItemFile(ok, 7, 3, &h), NAV_FILE_DELETE);
  const U8 index50[8] = {0x10, 0x42, 0x02, 0x00, 3, 3, 50, 0};
  EXPECT_EQ(T_NAV_NVRAM_eCheckItemFile(index50, 8 + 128, 3, &h), NAV_FILE_DELETE);
  const U8 track49[8] = {0x10, 0x42, 0x02, 0x00, 1, 3, 49, 0};
  EXPECT_EQ(T_NAV_NVRAM_eCheckItemFile(track49, 8 + 131072, 1, &h), NAV_FILE_LOAD);
  // B7 0B is 2999, the last waypoint slot, and B8 0B is 3000, the first outside. The version byte
  // is 2 here, which is accepted as well.
  const U8 slot2999[8] = {0x10, 0x42, 0x02, 0x00, 2, 2, 0xB7, 0x0B};
  EXPECT_EQ(T_NAV_NVRAM_eCheckItemFile(slot2999, 8 + 28, 2, &h), NAV_FILE_LOAD);
  const U8 slot3000[8] = {0x10, 0x42, 0x02, 0x00, 2, 2, 0xB8, 0x0B};
  EXPECT_EQ(T_NAV_NVRAM_eCheckItemFile(slot3000, 8 + 28, 2, &h), NAV_FILE_DELETE);
}

// A save interrupted before its rename leaves the old file whole; the
// leftover is removed at start-up.
TEST_F(FlashFiles, InterruptedSaveKeepsTheItemSavedBefore) {
  ROUTE r{};
  ROUTE_vSetCount(r, 1);
  std::strcpy(r.sName, "BEFORE");
  T_NAV_NVRAM_vSaveRoute(&r, 7, FALSE);
  const std::string part = host("/usr/torvex/routes/7.part");
  {
    std::ofstream out(part, std::ios::binary);
    out << "\x10\x42\x02";  // a save cut short by a power loss
  }
  T_NAV_NVRAM_vScan(T_NAV_pTrackHeaderTable(), T_NAV_pWaypointTable(), nullptr, T_NAV_pRouteTable());
  EXPECT_STREQ(T_NAV_pRouteTable()[7].sName, "BEFORE");
  EXPECT_FALSE(exists(part));
}

TEST_F(FlashFiles, LoadingATrackWithoutAWholeFileGivesAnEmptyTrack) {
  auto t = std::make_unique<TRACK>();
  U_NAV_vAddTrackPoint(t.get(), POINT{1, 1}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), POINT{2, 9}, 0, FALSE);
  std::strcpy(t->header.sName, "WHOLE");
  T_NAV_NVRAM_vSaveTrack(t.get(), 2, FALSE);
  // Each load is followed by a release before the next one. The returned pointer can be used
  // without a null test in each case here, because a failed load gives a track with a count of 0.
  TRACK* loaded = T_NAV_NVRAM_pLoadTrack(2);
  EXPECT_EQ(loaded->header.u16Count, 2);
  EXPECT_STREQ(loaded->header.sName, "WHOLE");
  // The step in y from the first point to the second: 9 - 1 = 8.
  EXPECT_EQ(loaded->aDelta[0].y, 8);
  T_NAV_NVRAM_vReleaseTrack();
  // Missing: not the previous track with its first byte cleared.
  loaded = T_NAV_NVRAM_pLoadTrack(3);
  EXPECT_EQ(loaded->header.u16Count, 0);
  EXPECT_EQ(loaded->header.sName[0], 0);
  T_NAV_NVRAM_vReleaseTrack();
  // Cut short.
  ASSERT_EQ(::truncate(host("/usr/torvex/tracks/2").c_str(), 8 + 131071), 0);
  loaded = T_NAV_NVRAM_pLoadTrack(2);
  EXPECT_EQ(loaded->header.u16Count, 0);
  T_NAV_NVRAM_vReleaseTrack();
  // A negative index takes the same way as a missing file and gives the empty track.
  loaded = T_NAV_NVRAM_pLoadTrack(-1);
  EXPECT_EQ(loaded->header.u16Count, 0);
  T_NAV_NVRAM_vReleaseTrack();
}

TEST_F(FlashFiles, OldWaypointFilesAreRewrittenOnce) {
  const std::string w = host(NAV_WPTS_DIR);
  ASSERT_TRUE(navfiles::make(folder(), R"([
    {"kind": "item", "path": ")" + w + R"(/1", "index": 1, "version": 2, "record": {"type": "waypoint", "name": "OLD"}},
    {"kind": "item", "path": ")" + w + R"(/2", "index": 2, "version": 2, "record": {"type": "waypoint", "status": 2}},
    {"kind": "item", "path": ")" + w + R"(/3", "index": 3, "version": 3, "record": {"type": "waypoint", "name": "NEW"}}
  ])"));
  T_NAV_NVRAM_vScan(T_NAV_pTrackHeaderTable(), T_NAV_pWaypointTable(), nullptr, T_NAV_pRouteTable());
  // The scan has to come first, because it fills the table and notes which waypoints came from old
  // files. The rewrite then saves those from the table, and byte 5 of each file, the version in
  // the header, shows which ones were written again.
  T_NAV_DATA_vRewriteFlaggedWaypoints(T_NAV_pWaypointTable());
  EXPECT_EQ(navfiles::read(w + "/1").at(5), 3) << "rewritten in the current version";
  EXPECT_EQ(navfiles::read(w + "/2").at(5), 2) << "a temporary waypoint is not rewritten";
  EXPECT_EQ(navfiles::read(w + "/3").at(5), 3);
}

}  // namespace
