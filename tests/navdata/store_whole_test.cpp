// The store as a whole: start-up from the flash (empty folders, the name
// counter, old-version files, a filled store started again), the CRC table,
// the solid store, both delete-alls (with the journal and the group files),
// the backup and restore of the shared side, and the records received from a
// PC.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "group_tree_env.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_store_state.h"
#include "navfiles_tool.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

namespace {

using group_tree::GroupFixture;
using nav_tables::g_calls;
using nav_tables::kNow;
using nav_tables::put;

// A value counts only if the fetch succeeds and the database also marks it valid, so a missing
// item differs from a stored 0.
bool fetch_s32(FOURCHARID id, S32* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchS32(id, v, &valid, nullptr) != FALSE && valid;
}
bool fetch_u32(FOURCHARID id, U32* v) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(id, v, &valid, nullptr) != FALSE && valid;
}

// Counts the finished files of a folder. Names holding ".part" are left out, and a folder that
// can't be opened counts as 0.
int files_in(const std::string& dir) {
  int n = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      n += (name != "." && name != ".." && name.find(".part") == std::string::npos) ? 1 : 0;
    }
    ::closedir(d);
  }
  return n;
}

// Tells whether a file was replaced, even by one with the same bytes: the new file has another
// inode. A missing file gives 0.
ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Runs the store against real files and restarts it inside one process, by wiping the tables in
// memory and calling the start-up again.
class StoreWhole : public GroupFixture {
 protected:
  void TearDown() override {
    // The order matters: the allocator hook is dropped first, then a backup still held is put back
    // while the fixture is up. The backup is global and only one can be held, so a leftover would
    // make the next test's backup fail.
    T_NAV_vSetBackupAllocatorForTests(nullptr);
    if (T_NAV_bIsBackupHeld()) T_NAV_bRestoreAllWaypointsRoutes();
    GroupFixture::TearDown();
  }
  std::string dir(const char* unit) const { return host(unit); }
  // A record's file is named by its plain decimal slot number inside the folder of its kind.
  std::string item(const char* unit, U32 index) const { return host(unit) + "/" + std::to_string(index); }
  bool exists(const std::string& p) const { return ::access(p.c_str(), F_OK) == 0; }
  static int count_kind(U8 kind) {
    int n = 0;
    for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) n += WAYPOINT_u8Status(T_NAV_pWaypointTable()[i]) == kind ? 1 : 0;
    return n;
  }
  // The tables forgotten in memory, as after a power cycle.
  static void forget() {
    // Only memory is wiped and the files stay, so whatever the tables hold after the next start-up
    // was read from them. The second copy of the routes is cleared too, or a stale one would pass
    // for a rebuilt one.
    clear_all();
    std::memset(nav_store_state::s_RouteBackup, 0, sizeof(nav_store_state::s_RouteBackup));
    T_NAV_GROUP_DATA_vResetForTests();
  }
  // A record from a PC: header and body in host order, sent big-endian.
  static std::vector<U8> record(U8 type, U16 index, const void* body, U32 bytes) {
    std::vector<U8> r(sizeof(NAV_DATA_STRUCTURE_HEADER) + bytes);
    // The length field covers 8 bytes plus the body, except for a track, which carries 0 there.
    NAV_DATA_STRUCTURE_HEADER h{type, NAV_DATA_VERSION, static_cast<U16>(type == NAV_DATA_TYPE_TRACK ? 0 : 8 + bytes),
                                index, 0};
    std::memcpy(r.data(), &h, sizeof(h));
    std::memcpy(r.data() + sizeof(h), body, bytes);
    // The size passed is that of the body alone, without the header, although the pointer is to
    // the start of the record.
    T_NAV_DATA_vHostToBigEndian(r.data(), bytes);
    return r;
  }
};

// ---- Start-up ----

TEST_F(StoreWhole, EmptyFoldersGiveEmptyTablesAndTheCounterWrittenOnlyWhenItDiffers) {
  // The counter starts from "SWID" itself: an empty store keeps what it held.
  struct Case {
    bool present;
    S32 before;
  };
  for (const Case c : {Case{false, 0}, Case{true, 0}, Case{true, 5}}) {
    forget();
    // The database starts afresh in each case, so the 7 written at the end of one case can't
    // answer for the next.
    H_DATABASE_vInit();
    nav_store::set_state(STATE_NORMAL_RUN);
    if (c.present) H_DATABASE_bUpdateValueS32(NAV_ITEM_WAYPOINT_COUNTER, c.before, P_DEFAULT_SETTING);
    T_NAV_vInitTracksWaypointsRoutes();
    S32 swid = -1;
    // A counter that was absent must stay absent: start-up may not create it with 0.
    EXPECT_EQ(fetch_s32(NAV_ITEM_WAYPOINT_COUNTER, &swid), c.present) << c.before;
    if (c.present) {
      EXPECT_EQ(swid, c.before);
      // Not written: still the weak default priority, which a default write overrides.
      H_DATABASE_bUpdateValueS32(NAV_ITEM_WAYPOINT_COUNTER, 7, P_DEFAULT_SETTING);
      ASSERT_TRUE(fetch_s32(NAV_ITEM_WAYPOINT_COUNTER, &swid));
      EXPECT_EQ(swid, 7);
    }
    // The bound is 1, not 0, in a store without waypoints. With waypoints it is the highest index
    // plus one, as the tests below show.
    EXPECT_EQ(nav_store_state::s_nMaxUsedWaypointIndex, 1);
    EXPECT_EQ(count_kind(NAV_SLOT_WAYPOINT) + count_kind(NAV_SLOT_TEMPORARY_WAYPOINT) + count_kind(NAV_SLOT_MOB_WAYPOINT),
              0);
    for (U32 i = 0; i < NAV_ROUTES; ++i) EXPECT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[i]));
    for (U32 i = 0; i < NAV_TRACKS; ++i) EXPECT_EQ(T_NAV_pTrackHeaderTable()[i].u16Count, 0);
    // The group start-up ran: a root reaches the (empty) store.
    EXPECT_NE(T_NAV_GROUP_DATA_nGetRootGroup(), 0xFFFF);
  }
}

TEST_F(StoreWhole, NameCounterIsCappedAt99999) {
  struct Case {
    S32 stored;
    S32 expected;
  };
  // The cases stand on both sides of the limit: 99999 is kept as it is, and 100000 is the first
  // value brought down.
  for (const Case c : {Case{99998, 99998}, Case{99999, 99999}, Case{100000, 99999}, Case{2000000, 99999}}) {
    forget();
    H_DATABASE_bUpdateValueS32(NAV_ITEM_WAYPOINT_COUNTER, c.stored, P_NORMAL);
    T_NAV_vInitTracksWaypointsRoutes();
    S32 swid = -1;
    ASSERT_TRUE(fetch_s32(NAV_ITEM_WAYPOINT_COUNTER, &swid));
    EXPECT_EQ(swid, c.expected) << c.stored;
  }
}

TEST_F(StoreWhole, AVersion2WaypointFileIsRewrittenOnceAsVersion3) {
  const std::string path = item(NAV_WPTS_DIR, 7);
  ASSERT_TRUE(navfiles::make(folder(), R"([{"kind": "item", "path": ")" + path + R"(", "version": 2, "index": 7,
      "record": {"type": "waypoint", "status": 1, "icon": 4, "date": 1700000000, "x": 100, "y": 200,
                 "name": "OLD"}}])"));
  const auto file = navfiles::read(path);
  // Eight bytes of file header come before the record, so the record itself starts at offset 8.
  ASSERT_EQ(file.size(), 8 + sizeof(WAYPOINT));
  WAYPOINT w = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 100, 200, kNow, "OLD");
  w.u8Icon = 4;
  const ino_t original = inode_of(path);

  T_NAV_vInitTracksWaypointsRoutes();
  // The upgrade leaves the record's bytes alone. Only the version in the file header, byte 5, goes
  // from 2 to 3.
  EXPECT_EQ(std::memcmp(&T_NAV_pWaypointTable()[7], &w, sizeof(w)), 0);
  auto again = navfiles::read(path);
  ASSERT_EQ(again.size(), file.size());
  EXPECT_EQ(again[5], 3);
  const ino_t rewritten = inode_of(path);
  EXPECT_NE(rewritten, original);

  forget();
  T_NAV_vInitTracksWaypointsRoutes();
  // The second start finds version 3 and must leave the file alone. The contents would be equal
  // after another rewrite, so the inode is what shows it.
  EXPECT_EQ(inode_of(path), rewritten);
  EXPECT_EQ(std::memcmp(&T_NAV_pWaypointTable()[7], &w, sizeof(w)), 0);
}

// Fills each kind of record through the normal calls, keeps copies of the tables, then restarts
// and compares. It covers both shared and locked items, since they are linked through different
// groups.
TEST_F(StoreWhole, AFilledStoreStartsAgainToTheSameTablesAndGroups) {
  const U16 root = start();
  const U16 g = group("Lake", root);
  const U16 h = group("Mine", root, /*notShared=*/true);
  const U16 a = waypoint("A", false, 1000);
  const U16 b = waypoint("B", false, 2000);
  const U16 c = waypoint("C", true, 3000);
  T_NAV_GROUP_DATA_bAddLink(g, a);
  T_NAV_GROUP_DATA_bAddLink(h, c);
  route("R1", false, {a, b});
  route("R2", true, {c});
  auto t = std::make_unique<TRACK>();
  for (int i = 0; i < 10; ++i) U_NAV_vAddTrackPoint(t.get(), POINT{i * 100, i * 50}, 10, FALSE);
  ASSERT_NE(T_NAV_nAddTrack(t.get(), kNow, "Trip", FALSE), 0xFFFF);
  collect();
  (void)b;

  // What a freed slot still held is not on the flash: it comes back zeroed.
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
    if (kind(static_cast<U16>(i)) == NAV_SLOT_FREE) std::memset(&T_NAV_pWaypointTable()[i], 0, sizeof(WAYPOINT));
  const auto tables = snapshot();
  // These are copies because the accessors return the live tables, which forget() wipes before the
  // comparison.
  std::vector<U16> hashes(T_NAV_TWR_pu16GetWaypointsHash(), T_NAV_TWR_pu16GetWaypointsHash() + NAV_WAYPOINT_SLOTS);
  std::vector<ROUTE> saved(nav_store_state::s_RouteBackup, nav_store_state::s_RouteBackup + NAV_ROUTES);
  const auto rootItems = items(T_NAV_GROUP_DATA_nGetRootGroup());
  const auto lakeItems = items(g);

  forget();
  T_NAV_vInitTracksWaypointsRoutes();
  EXPECT_EQ(snapshot(), tables);
  EXPECT_EQ(std::vector<U16>(T_NAV_TWR_pu16GetWaypointsHash(), T_NAV_TWR_pu16GetWaypointsHash() + NAV_WAYPOINT_SLOTS),
            hashes);
  // The second copy of the routes must be rebuilt as well, not only the route table that the
  // snapshot covers.
  for (U32 i = 0; i < NAV_ROUTES; ++i)
    EXPECT_EQ(std::memcmp(&nav_store_state::s_RouteBackup[i], &saved[i], sizeof(ROUTE)), 0) << i;
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), root);
  EXPECT_EQ(items(T_NAV_GROUP_DATA_nGetRootGroup()), rootItems);
  EXPECT_EQ(items(g), lakeItems);
  EXPECT_TRUE(holds(h, c));
}

TEST_F(StoreWhole, CrcTableCoversWaypointsOnly) {
  put(0, NAV_SLOT_WAYPOINT, false, 5, 6);
  put(4, NAV_SLOT_TEMPORARY_WAYPOINT, false, 7, 8);
  put(9, NAV_SLOT_GROUP_HEADER, false);
  put(2998, NAV_SLOT_MOB_WAYPOINT, true, 1, 2);
  put(2999, NAV_SLOT_GROUP_BODY, true);
  // Stale values are planted on a group header and on an empty slot. The pass must set both to 0,
  // not just skip slots that hold no waypoint.
  T_NAV_TWR_pu16GetWaypointsHash()[9] = 0x1234;
  T_NAV_TWR_pu16GetWaypointsHash()[5] = 0x4321;
  T_NAV_TWR_vHashWaypoints();
  const U16* crc = T_NAV_TWR_pu16GetWaypointsHash();
  for (U16 i : {0, 4, 2998}) EXPECT_EQ(crc[i], T_NAV_TWR_u16HashWaypoint(&T_NAV_pWaypointTable()[i])) << i;
  // Guards the loop above, which would also pass if the hash were 0 for every waypoint.
  EXPECT_NE(crc[0], 0);
  for (U16 i : {5, 9, 2999}) EXPECT_EQ(crc[i], 0) << i;
  // The highest waypoint is 2998, so the bound is 2999. The group body in slot 2999 does not raise
  // it.
  EXPECT_EQ(nav_store_state::s_nMaxUsedWaypointIndex, 2999);
}

TEST_F(StoreWhole, SolidStoreWritesEverySlotAndRoute) {
  put(3, NAV_SLOT_WAYPOINT, false);
  T_NAV_pRouteTable()[2] = nav_tables::make_route(false, kNow, "R", {3});
  T_NAV_vSolidStoreAllWaypointsRoutes();
  // One waypoint and one route are set, yet there are 3000 and 50 files: empty slots are written
  // too.
  EXPECT_EQ(files_in(dir(NAV_WPTS_DIR)), 3000);
  EXPECT_EQ(files_in(dir(NAV_ROUTES_DIR)), 50);
  EXPECT_EQ(std::memcmp(nav_store_state::s_RouteBackup, T_NAV_pRouteTable(), sizeof(ROUTE) * NAV_ROUTES), 0);
}

// ---- Delete-all ----

TEST_F(StoreWhole, DeleteAllWithOnlyTemporaryWaypointsWipesNothing) {
  put(0, NAV_SLOT_TEMPORARY_WAYPOINT, false);
  put(1, NAV_SLOT_TEMPORARY_WAYPOINT, false);
  recount();
  // A stray file that no slot owns. Wiping the folder would remove it, whereas deleting single
  // records would not, so its survival shows that no wipe took place.
  const std::string sentinel = dir(NAV_WPTS_DIR) + "/sentinel";
  std::ofstream(sentinel) << "kept";
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  EXPECT_TRUE(exists(sentinel));
  EXPECT_EQ(count_kind(NAV_SLOT_TEMPORARY_WAYPOINT), 0);
}

TEST_F(StoreWhole, DeleteAllTellsTheNavigationTaskAfterReleasingTheLock) {
  // Static, so that the lambdas can reach it without a capture. It is set to 0 again below because
  // it would keep its value if the test ran twice in one process.
  static std::atomic<int> heldWhenCalled{0};
  heldWhenCalled = 0;
  hooks_.table.updateCursorWaypoint = [](U16 n) {
    // A non-zero owner means that some task holds the store's mutex at the moment of the call. A
    // hook that calls back into the store would then meet a held lock.
    if (L_MUTEX_GetOwnerTaskID(RES_NAV_DATA) != 0) ++heldWhenCalled;
    ++g_calls.cursor;
    g_calls.cursorArg = n;
  };
  hooks_.table.removeGridNow = [] {
    if (L_MUTEX_GetOwnerTaskID(RES_NAV_DATA) != 0) ++heldWhenCalled;
    ++g_calls.grid;
  };
  hooks_.install();
  start();
  for (U16 i = 0; i < 20; ++i) waypoint("W", false, 1000 + i * 10);
  // Group records take slots of the same table, so this makes sure that 17 really is a waypoint
  // before the cursor is set to it.
  ASSERT_EQ(WAYPOINT_u8Status(T_NAV_pWaypointTable()[17]), NAV_SLOT_WAYPOINT);
  H_DATABASE_bUpdateValueU32(NAV_ITEM_CURSOR_WAYPOINT, 17, P_NORMAL);
  H_DATABASE_bUpdateValueU32(NAV_ITEM_GRID_WAYPOINT, 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(NAV_ITEM_TARGET_WAYPOINT, 2500, P_NORMAL);  // a free slot: not cleared
  // All these tracks are hidden first, so the set bits checked at the end can only come from the
  // delete.
  H_DATABASE_bUpdateValueU32(NAV_ITEM_TRACK_VISIBLE_0_31, 0, P_NORMAL);
  H_DATABASE_bUpdateValueS32(NAV_ITEM_WAYPOINT_COUNTER, 20, P_NORMAL);
  // The set-up above may have called hooks already; from here on the counts belong to the delete
  // alone.
  g_calls.reset();

  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  EXPECT_EQ(g_calls.cursor, 1);
  EXPECT_EQ(g_calls.cursorArg, 0xFFFF);
  EXPECT_EQ(g_calls.grid, 1);
  // Slot 2500 held no waypoint, so nothing was deleted under the target and its hook stays silent.
  EXPECT_EQ(g_calls.target, 0);
  EXPECT_EQ(g_calls.lastWaypointMenu, 0);
  EXPECT_EQ(g_calls.cursorMenu, 1);
  EXPECT_EQ(g_calls.lastRouteMenu, 1);
  EXPECT_EQ(heldWhenCalled, 0);

  EXPECT_EQ(count_kind(NAV_SLOT_WAYPOINT), 0);
  // The single header is that of a new root. The store is never left without one, since the groups
  // hang from it.
  EXPECT_EQ(count_kind(NAV_SLOT_GROUP_HEADER), 1);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  ASSERT_NE(root, 0xFFFF);
  EXPECT_EQ(kind(NAV_ITEM_u16GroupIndex(root)), NAV_SLOT_GROUP_HEADER);
  S32 swid = -1;
  ASSERT_TRUE(fetch_s32(NAV_ITEM_WAYPOINT_COUNTER, &swid));
  EXPECT_EQ(swid, 0);
  U32 low = 0, high = 0;
  ASSERT_TRUE(fetch_u32(NAV_ITEM_TRACK_VISIBLE_0_31, &low));
  ASSERT_TRUE(fetch_u32(NAV_ITEM_TRACK_VISIBLE_32_49, &high));
  EXPECT_EQ(low, 0xFFFFFFFFu);
  // There are 50 tracks: 32 bits in the first word and 18 in the second. 0x3FFFF is those 18 bits,
  // and the mask ignores the rest.
  EXPECT_EQ(high & 0x3FFFFu, 0x3FFFFu);
  EXPECT_FALSE(T_NAV_TWR_bGetMultiWaypointFlag());
  // Scans are on again: a new waypoint enters the declutter tables at once.
  EXPECT_EQ(nav_store_state::s_bTemporarilyDisableDeclutterScan.load(), 0);
}

TEST_F(StoreWhole, DeleteAllKeepsTheCurrentTrackJournal) {
  start();
  const U16 w = waypoint("W", false);
  ASSERT_TRUE(exists(item(NAV_WPTS_DIR, w)));
  auto t = std::make_unique<TRACK>();
  // Five points are journaled before the delete and four after it. Had the delete cleared the
  // journal, the replay would lack the first five and differ from the track in memory.
  for (int i = 0; i < 5; ++i) nav_store::add_journaled(t.get(), POINT{i * 40, i * 30}, 100, FALSE);
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  // Shows that the delete did reach the flash, so the journal's survival below means something.
  EXPECT_FALSE(exists(item(NAV_WPTS_DIR, w)));
  for (int i = 5; i < 9; ++i) nav_store::add_journaled(t.get(), POINT{i * 40, i * 30}, 100, FALSE);
  auto replayed = std::make_unique<TRACK>();
  T_NAV_NVRAM_vScanCurrentTrack(replayed.get());
  EXPECT_EQ(nav_store::points_of(*replayed), nav_store::points_of(*t));
}

TEST_F(StoreWhole, DeleteAllRemovesTheFilesOfAStoreHoldingOnlyGroups) {
  const U16 root = start();
  const U16 g = group("Empty", root);
  const U16 inner = group("Inner", g);
  // With no waypoint in the store, a delete that looked only for waypoints would find nothing to
  // do and leave the group files behind.
  ASSERT_EQ(count_kind(NAV_SLOT_WAYPOINT), 0);
  std::vector<U16> old;
  for (U16 id : {g, inner}) {
    // A group owns its header's slot and the slot of each of its bodies, and each has a file of
    // its own.
    old.push_back(NAV_ITEM_u16GroupIndex(id));
    for (U16 body : bodies(id)) old.push_back(NAV_ITEM_u16GroupIndex(body));
  }
  for (U16 slot : old) ASSERT_TRUE(exists(item(NAV_WPTS_DIR, slot))) << slot;

  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  // What the flash holds now is the new root's chain alone.
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    if (exists(item(NAV_WPTS_DIR, i))) {
      EXPECT_TRUE(NAV_SLOT_bIsGroupSlot(T_NAV_pWaypointTable()[i].u8StatusBits)) << i;
    }
  }
  for (U16 slot : old) {
    // The new root may take over slots the old groups used, and those rightly have files. Only old
    // slots that are no longer part of a group must be without one.
    if (!NAV_SLOT_bIsGroupSlot(T_NAV_pWaypointTable()[slot].u8StatusBits)) {
      EXPECT_FALSE(exists(item(NAV_WPTS_DIR, slot))) << slot;
    }
  }
  // A header file left behind would come back as a group at the next start, so exactly one header
  // proves that the flash was cleaned.
  forget();
  T_NAV_vInitTracksWaypointsRoutes();
  EXPECT_EQ(count_kind(NAV_SLOT_GROUP_HEADER), 1);
}

TEST_F(StoreWhole, DeleteAllInThePointOfSaleStateLeavesTheFlashWithoutTheOverride) {
  start();
  const U16 w = waypoint("W", false);
  // The state changes only after the waypoint was added, so its file already exists when the
  // delete runs.
  nav_store::set_state(STATE_POINT_OF_SALE);
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  EXPECT_TRUE(exists(item(NAV_WPTS_DIR, w)));
  // The tables in memory are emptied even though the file stays, so the two differ until the next
  // start.
  EXPECT_EQ(count_kind(NAV_SLOT_WAYPOINT), 0);
}

// Here the waypoint files are deleted but the table is untouched, the reverse of the test above.
// After the call the waypoints exist in memory alone, while tracks and routes are gone from both.
TEST_F(StoreWhole, DeleteAllKeepingDataEmptiesTracksAndRoutesAndKeepsTheWaypointTable) {
  start();
  const U16 a = waypoint("A", false);
  const U16 r = route("R", false, {a});
  auto t = std::make_unique<TRACK>();
  U_NAV_vAddTrackPoint(t.get(), POINT{1, 2}, 0, FALSE);
  const U16 tr = T_NAV_nAddTrack(t.get(), kNow, "T", FALSE);
  ASSERT_NE(tr, 0xFFFF);
  H_DATABASE_bUpdateValueU32(NAV_ITEM_LAST_ROUTE, NAV_ITEM_u16RouteIndex(r), P_NORMAL);
  // The whole table is copied, group slots included, because the final comparison is byte for byte
  // over all slots.
  std::vector<WAYPOINT> before(T_NAV_pWaypointTable(), T_NAV_pWaypointTable() + NAV_WAYPOINT_SLOTS);
  g_calls.reset();

  T_NAV_vDeleteAllTracksWaypointsRoutesForKeepDataOnNetwork(FALSE);
  EXPECT_EQ(T_NAV_pTrackHeaderTable()[tr].u16Count, 0);
  for (U32 i = 0; i < NAV_ROUTES; ++i) EXPECT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[i]));
  EXPECT_EQ(g_calls.lastRouteMenu, 1);
  EXPECT_EQ(files_in(dir(NAV_WPTS_DIR)), 0);
  EXPECT_EQ(files_in(dir(NAV_ROUTES_DIR)), 0);
  EXPECT_EQ(files_in(dir(NAV_TRACKS_DIR)), 0);
  EXPECT_EQ(std::memcmp(before.data(), T_NAV_pWaypointTable(), sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS), 0);
  S32 swid = -1;
  ASSERT_TRUE(fetch_s32(NAV_ITEM_WAYPOINT_COUNTER, &swid));
  EXPECT_EQ(swid, 0);
}

// ---- Backup and restore ----

std::vector<U32> g_asked;
void* refuse_all(U32 bytes) {
  g_asked.push_back(bytes);
  return nullptr;
}
// Grants the first request and refuses the later ones. It tells them apart by the length of
// g_asked, so the list must be cleared before each use.
void* refuse_routes(U32 bytes) {
  g_asked.push_back(bytes);
  return g_asked.size() == 1 ? H_MEMORY_pvMalloc(bytes) : nullptr;
}

TEST_F(StoreWhole, BackupOfAnEmptySharedSideAsksForZeroBytesAndFailsWithoutABlock) {
  recount();
  // -1 means no shared waypoint. The block is sized by the highest index plus one, so -1 leads to
  // a request for 0 bytes.
  ASSERT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), -1);
  g_asked.clear();
  T_NAV_vSetBackupAllocatorForTests(refuse_all);
  // A null block counts as a failure even when 0 bytes were asked for; it is not taken for an
  // empty backup.
  EXPECT_FALSE(T_NAV_bBackupAllWaypointsRoutes());
  ASSERT_FALSE(g_asked.empty());
  EXPECT_EQ(g_asked[0], 0u);
  EXPECT_FALSE(T_NAV_bIsBackupHeld());
  // One block given, the other refused: nothing is held, the given one freed.
  g_asked.clear();
  T_NAV_vSetBackupAllocatorForTests(refuse_routes);
  EXPECT_FALSE(T_NAV_bBackupAllWaypointsRoutes());
  EXPECT_FALSE(T_NAV_bIsBackupHeld());
  EXPECT_FALSE(T_NAV_bRestoreAllWaypointsRoutes());
}

TEST_F(StoreWhole, RestoreClearsWhatTheSharedSideGained) {
  for (U16 i = 0; i < 10; ++i) {
    put(i, NAV_SLOT_WAYPOINT, false, i * 10, 0);
    // The slots are saved as well, so the checks after the restore can compare files and not only
    // memory.
    T_NAV_NVRAM_vSaveWaypoint(&T_NAV_pWaypointTable()[i], i, FALSE);
  }
  T_NAV_pRouteTable()[0] = nav_tables::make_route(false, kNow, "R0", {1, 2});
  // The tables were filled directly, so the highest shared index has to be counted again before
  // the backup relies on it.
  recount();
  ASSERT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), 9);
  std::vector<WAYPOINT> before(T_NAV_pWaypointTable(), T_NAV_pWaypointTable() + 10);
  ASSERT_TRUE(T_NAV_bBackupAllWaypointsRoutes());
  EXPECT_FALSE(T_NAV_bBackupAllWaypointsRoutes());  // one at a time

  for (U16 i = 10; i < 15; ++i) {
    put(i, NAV_SLOT_WAYPOINT, false, i * 10, 0);
    T_NAV_NVRAM_vSaveWaypoint(&T_NAV_pWaypointTable()[i], i, FALSE);
    T_NAV_vUpdateWaypointHashTableItem(i);
  }
  // One waypoint inside the backed-up range changes and five are added beyond it. Restoring must
  // undo both: copy back slots 0 to 9 and clear 10 to 14.
  T_NAV_pWaypointTable()[3].pt.x = 99999;
  T_NAV_vUpdateWaypointHashTableItem(3);
  T_NAV_pRouteTable()[1] = nav_tables::make_route(false, kNow, "R1", {3});
  T_NAV_NVRAM_vSaveRoute(&T_NAV_pRouteTable()[1], 1, FALSE);
  recount();
  ASSERT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), 14);

  ASSERT_TRUE(T_NAV_bRestoreAllWaypointsRoutes());
  EXPECT_FALSE(T_NAV_bIsBackupHeld());
  EXPECT_EQ(std::memcmp(before.data(), T_NAV_pWaypointTable(), 10 * sizeof(WAYPOINT)), 0);
  const WAYPOINT zero{};
  for (U16 i = 10; i < 15; ++i) {
    EXPECT_EQ(std::memcmp(&T_NAV_pWaypointTable()[i], &zero, sizeof(zero)), 0) << i;
    EXPECT_FALSE(exists(item(NAV_WPTS_DIR, i))) << i;
  }
  for (U16 i = 0; i < 10; ++i) EXPECT_TRUE(exists(item(NAV_WPTS_DIR, i))) << i;
  const U16* crc = T_NAV_TWR_pu16GetWaypointsHash();
  // The hash must follow the restored content. It was refreshed for the changed x above, so a
  // restore that copied only the waypoint would leave it wrong.
  EXPECT_EQ(crc[3], T_NAV_TWR_u16HashWaypoint(&before[3]));
  for (U16 i = 10; i < 15; ++i) EXPECT_EQ(crc[i], 0) << i;
  // Ten waypoints remain, with 9 as the highest index, so the bound falls back from 15 to 10.
  EXPECT_EQ(nav_store_state::s_nMaxUsedWaypointIndex, 10);
  EXPECT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[1]));
  EXPECT_FALSE(exists(item(NAV_ROUTES_DIR, 1)));
  // No recount is called here: the restore itself brings the highest shared index back from 14 to
  // 9.
  EXPECT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), 9);
  // A restore uses the backup up, so a second one has nothing to put back and fails.
  EXPECT_FALSE(T_NAV_bRestoreAllWaypointsRoutes());
  // A new backup may be taken once the last one was put back.
  EXPECT_TRUE(T_NAV_bBackupAllWaypointsRoutes());
}

// ---- Records received from a PC ----

TEST_F(StoreWhole, ReceivedRecordsAreStoredWithinTheirTables) {
  WAYPOINT w = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 123, 456, kNow, "PC");
  ROUTE r = nav_tables::make_route(false, kNow, "PCR", {0});
  struct Case {
    U8 type;
    U16 index;
    bool stored;
  };
  // Each table is tried at its last two slots and at the first index past its end: 2998, 2999 and
  // 3000 for waypoints, 48, 49 and 50 for routes.
  for (const Case c : {Case{NAV_DATA_TYPE_WAYPOINT, 2998, true}, Case{NAV_DATA_TYPE_WAYPOINT, 2999, true},
                       Case{NAV_DATA_TYPE_WAYPOINT, 3000, false}, Case{NAV_DATA_TYPE_ROUTE, 48, true},
                       Case{NAV_DATA_TYPE_ROUTE, 49, true}, Case{NAV_DATA_TYPE_ROUTE, 50, false}}) {
    clear_all();
    const bool isWaypoint = c.type == NAV_DATA_TYPE_WAYPOINT;
    auto rec = isWaypoint ? record(c.type, c.index, &w, sizeof(w)) : record(c.type, c.index, &r, sizeof(r));
    const auto tables = snapshot();
    T_NAV_vConvertAndSaveItem(rec.data());
    if (!c.stored) {
      // An index past the end must change nothing at all, so the whole snapshot is compared and
      // not just one slot.
      EXPECT_EQ(snapshot(), tables) << c.index;
      continue;
    }
    if (isWaypoint) {
      EXPECT_EQ(std::memcmp(&T_NAV_pWaypointTable()[c.index], &w, sizeof(w)), 0) << c.index;
      EXPECT_EQ(nav_store_state::s_nMaxUsedWaypointIndex, c.index + 1);
      EXPECT_EQ(T_NAV_TWR_pu16GetWaypointsHash()[c.index], T_NAV_TWR_u16HashWaypoint(&w));
      EXPECT_TRUE(exists(item(NAV_WPTS_DIR, c.index)));
    } else {
      EXPECT_EQ(std::memcmp(&T_NAV_pRouteTable()[c.index], &r, sizeof(r)), 0) << c.index;
      // A received route goes into the second copy too, so both copies agree afterwards.
      EXPECT_EQ(std::memcmp(&nav_store_state::s_RouteBackup[c.index], &r, sizeof(r)), 0);
      EXPECT_TRUE(exists(item(NAV_ROUTES_DIR, c.index)));
    }
  }
}

TEST_F(StoreWhole, AReceivedWaypointIsSavedInThePointOfSaleState) {
  // In this state a delete-all leaves the files alone, but a received record is still written to
  // the flash.
  nav_store::set_state(STATE_POINT_OF_SALE);
  WAYPOINT w = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 1, 2, kNow, "POS");
  auto rec = record(NAV_DATA_TYPE_WAYPOINT, 12, &w, sizeof(w));
  T_NAV_vConvertAndSaveItem(rec.data());
  EXPECT_TRUE(exists(item(NAV_WPTS_DIR, 12)));
  EXPECT_EQ(std::memcmp(&T_NAV_pWaypointTable()[12], &w, sizeof(w)), 0);
}

TEST_F(StoreWhole, AReceivedTrackLandsInTheTrackTableVisible) {
  // Track 40 is bit 8 of this word (40 - 32). The word is cleared first, so the track can only
  // become visible through the receipt.
  H_DATABASE_bUpdateValueU32(NAV_ITEM_TRACK_VISIBLE_32_49, 0, P_NORMAL);
  auto t = std::make_unique<TRACK>();
  for (int i = 0; i < 6; ++i) U_NAV_vAddTrackPoint(t.get(), POINT{i * 300, -i * 200}, 50, FALSE);
  t->header.u32DateTime = kNow;
  std::strncpy(t->header.sName, "FromPC", sizeof(t->header.sName));
  auto rec = record(NAV_DATA_TYPE_TRACK, 40, t.get(), sizeof(TRACK));
  T_NAV_vConvertAndSaveItem(rec.data());
  EXPECT_EQ(std::memcmp(&T_NAV_pTrackHeaderTable()[40], &t->header, sizeof(TRACK_HEADER)), 0);
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(40));
  EXPECT_TRUE(exists(item(NAV_TRACKS_DIR, 40)));
  // The loaded track is on loan until the release call below, so its points are read before that.
  TRACK* loaded = T_NAV_NVRAM_pLoadTrack(40);
  EXPECT_EQ(nav_store::points_of(*loaded), nav_store::points_of(*t));
  T_NAV_NVRAM_vReleaseTrack();
  // Beyond the table: nothing.
  auto beyond = record(NAV_DATA_TYPE_TRACK, 50, t.get(), sizeof(TRACK));
  T_NAV_vConvertAndSaveItem(beyond.data());
  EXPECT_FALSE(exists(item(NAV_TRACKS_DIR, 50)));
}

TEST_F(StoreWhole, AReceivedRouteHoldsAtMostFiftyPoints) {
  // Tries the limit from both sides and then a huge count, which would run far past the 50 entries
  // if it were used as a loop bound.
  for (const U32 count : {49u, 50u, 51u, 0x3FFFFFFFu}) {
    clear_all();
    // The file from the round before would still be there, as clear_all() empties only the tables,
    // and would make the check for a refused route meaningless.
    T_NAV_NVRAM_vDeleteRoute(3, TRUE);
    ROUTE r = nav_tables::make_route(false, kNow, "Long", {});
    for (U32 i = 0; i < NAV_ROUTE_POINTS; ++i) r.anWaypoint[i] = static_cast<U16>(i);
    ROUTE_vSetCount(r, count);
    auto rec = record(NAV_DATA_TYPE_ROUTE, 3, &r, sizeof(r));
    EXPECT_EQ(T_NAV_bConvertAndSaveItem(rec.data(), static_cast<U32>(rec.size())) != FALSE, count <= 50) << count;
    // A refused route leaves the slot empty; the count is not cut down to 50.
    EXPECT_EQ(ROUTE_nCount(T_NAV_pRouteTable()[3]), count <= 50 ? count : 0u) << count;
    EXPECT_EQ(exists(item(NAV_ROUTES_DIR, 3)), count <= 50) << count;
  }
}

TEST_F(StoreWhole, AShortOrUnknownRecordIsRefused) {
  WAYPOINT w = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 1, 2, kNow, "X");
  auto rec = record(NAV_DATA_TYPE_WAYPOINT, 4, &w, sizeof(w));
  const auto tables = snapshot();
  // The buffer is complete and only the stated size is one byte short, so the refusal rests on the
  // size check.
  EXPECT_FALSE(T_NAV_bConvertAndSaveItem(rec.data(), static_cast<U32>(rec.size() - 1)));
  // The first byte is the record type. The size is right this time, so the unknown type alone
  // causes the refusal.
  rec[0] = 9;
  EXPECT_FALSE(T_NAV_bConvertAndSaveItem(rec.data(), static_cast<U32>(rec.size())));
  EXPECT_EQ(snapshot(), tables);
}

}  // namespace
