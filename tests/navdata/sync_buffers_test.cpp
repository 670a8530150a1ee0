// Fingerprints and sync buffers of the shared side: the buffer's layout and
// both fingerprints checked by Python's zlib and struct from the tables in
// host order, the empty shared side, fingerprints blind to the locked side,
// storing a peer's part (and refusing one that does not fit), replacing the
// shared part from a data space, and the single slots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "group_tree_env.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_sync.h"
#include "oracle.h"

namespace {

using nav_tables::fill;
using nav_tables::kNow;
using nav_tables::make_route;
using nav_tables::put;

// Room for the header and both tables completely full: 12 + 28 * 3000 + 128 * 50 = 90412 bytes. No
// writer can need more, because the counts it sends never exceed the table sizes.
constexpr U32 kMaxBuffer = NAV_SYNC_HEADER_BYTES + sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS + sizeof(ROUTE) * NAV_ROUTES;

// Two lowercase digits per byte, high half first, which is the form Python's bytes.fromhex reads
// back in the oracle. The result holds no separators, so the caller has to put a space between
// fields.
std::string hex(const void* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const U8 b = static_cast<const U8*>(p)[i];
    out += d[b >> 4];
    out += d[b & 15];
  }
  return out;
}

// The bytes are widened to U32 before the shift: a U8 would promote to int, and a first byte of
// 0x80 or more shifted by 24 would run into the sign bit. For the 16-bit form int is wide enough,
// so 0x01 0x02 simply gives 258.
U32 be32(const U8* p) { return (U32{p[0]} << 24) | (U32{p[1]} << 16) | (U32{p[2]} << 8) | p[3]; }
U16 be16(const U8* p) { return static_cast<U16>((p[0] << 8) | p[1]); }

// The oracle: converts the host-order tables to the exchange form itself
// (waypoints, group headers and bodies, routes whose points beyond the count
// stay as they are, free slots untouched), builds the expected sync buffer
// and both fingerprints with zlib.crc32, and compares.
constexpr const char* kOracle = R"PY(
import struct, sys, traceback, zlib
sys.excepthook = lambda *e: (print('oracle failed: ' + ''.join(traceback.format_exception(*e)).replace('\n', ' | ')), sys.exit(0))
lines = sys.stdin.read().split()
n, m = int(lines[0]), int(lines[1])
table, routes, buf = bytes.fromhex(lines[2]), bytes.fromhex(lines[3]), bytes.fromhex(lines[4])
shared_fp, whole_fp, in_buffer_fp = int(lines[5]), int(lines[6]), int(lines[7])
def slot(b):
    kind = b[0] & 0x3F
    if kind == 0: return b
    if kind == 16: return struct.pack('>BBHIHHHH', *struct.unpack('<BBHIHHHH', b[:16])) + b[16:]
    if kind == 17: return struct.pack('>BBH12H', *struct.unpack('<BBH12H', b))
    return struct.pack('>BBHIii', *struct.unpack('<BBHIii', b[:16])) + b[16:]
def route(b):
    word, date = struct.unpack('<II', b[:8])
    count = min(word & 0x3FFFFFFF, 50)
    pts = b[28:]
    out = struct.pack('>II', word, date) + b[8:28]
    for i in range(50):
        p = pts[2*i:2*i+2]
        out += p[::-1] if i < count else p
    return out
slots = [slot(table[28*i:28*i+28]) for i in range(3000)]
rts = [route(routes[128*i:128*i+128]) for i in range(50)]
payload_s, payload_r = b''.join(slots[:n]), b''.join(rts[:m])
expected = struct.pack('>IHHHH', zlib.crc32(payload_r, zlib.crc32(payload_s)), n, m, 0, 0) + payload_s + payload_r
errors = []
if buf != expected: errors.append('buffer differs at %d' % next((i for i in range(min(len(buf), len(expected))) if buf[i] != expected[i]), min(len(buf), len(expected))))
if shared_fp != struct.unpack('>I', expected[:4])[0]: errors.append('shared fingerprint')
if in_buffer_fp != shared_fp: errors.append('payload fingerprint')
if whole_fp != zlib.crc32(b''.join(rts), zlib.crc32(b''.join(slots))): errors.append('whole fingerprint')
print(' '.join(errors) if errors else 'ok')
)PY";

class SyncBuffers : public group_tree::GroupFixture {
 protected:
  // Runs one of the writers and returns just the bytes it produced. A writer returns the address
  // after its last byte, and the length comes from that. The 0xEE filling makes a byte the writer
  // skipped visible, where a zeroed buffer would hide it. A writer that returned null would break
  // the subtraction, so the null case is tested without this helper.
  std::vector<U8> buffer(U8* (*writer)(U8*)) {
    std::vector<U8> b(kMaxBuffer + 16, 0xEE);
    U8* end = writer(b.data());
    b.resize(static_cast<size_t>(end - b.data()));
    return b;
  }
  // A saved slot is a file named by its decimal index inside the unit's directory, here looked up
  // below the test's host folder. Only the presence of the file is tested, not its content.
  bool exists(const char* unitDir, U32 index) const {
    return ::access((host(unitDir) + "/" + std::to_string(index)).c_str(), F_OK) == 0;
  }
};

TEST_F(SyncBuffers, AnEmptySharedSideWritesTwelveBytesWithCrcZero) {
  put(2990, NAV_SLOT_WAYPOINT, true);  // a locked item only
  // The table was written directly, so the indexes are counted again before the getters below are
  // read.
  recount();
  // An index of -1 stands for an empty shared side. The counts in the buffer are the index plus
  // one, so both become 0.
  ASSERT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), -1);
  ASSERT_EQ(T_NAV_s16GetMaxShareRouteIndex(), -1);
  for (auto writer : {T_NAV_pGetGroupNavData, T_NAV_pBufferSendSyncedGroupNavDataBack,
                      T_NAV_pBufferSendSyncedGroupNavDataToCrosslane}) {
    const auto b = buffer(writer);
    ASSERT_EQ(b.size(), 12u);
    // The CRC-32 of no bytes is 0 and both counts are 0, so the whole header is zero. Because of
    // the 0xEE filling this also proves that all twelve bytes are really written, the four unused
    // ones included.
    EXPECT_EQ(b, std::vector<U8>(12, 0));
  }
  EXPECT_EQ(T_NAV_u32HashAllSharedNavData(), 0u);
  EXPECT_EQ(T_NAV_pGetGroupNavData(nullptr), nullptr);
}

TEST_F(SyncBuffers, LayoutAndFingerprintsAgreeWithZlib) {
  NAVDATA_REQUIRE_PROGRAM("python3", "python3");
  const U16 root = start();
  const U16 g = group("Bay", root);
  const U16 a = waypoint("A", false, 1000);
  const U16 b = waypoint("B", false, -2000);
  // Groups, shared and locked waypoints and both sorts of route together give the oracle several
  // record kinds to convert, each with its own field widths.
  T_NAV_GROUP_DATA_bAddLink(g, a);
  waypoint("L", true, 5000);
  // Three points in a route of fifty: the oracle swaps the first three entries and expects the
  // other 47 exactly as they lie in the table.
  route("R1", false, {a, b, a});
  route("R2", true, {a});
  // The two bytes differ, so a swap left out would show as 0x3412.
  T_NAV_pWaypointTable()[b].u16Depth = 0x1234;
  recount();
  // Guards the test itself: with nothing shared, the comparison below would pass on an empty
  // payload.
  ASSERT_GE(T_NAV_s16GetMaxShareWaypointIndex(), 2);
  ASSERT_GE(T_NAV_s16GetMaxShareRouteIndex(), 0);

  const auto buf = buffer(T_NAV_pBufferSendSyncedGroupNavDataToCrosslane);
  // The header is the CRC in bytes 0 to 3, the waypoint count at 4, the route count at 6 and four
  // zero bytes. The payload starts at 12, slots first and routes after them.
  const U32 n = be16(&buf[4]);
  const U32 m = be16(&buf[6]);
  // The counts are the highest shared index plus one, not the number of occupied slots. Free slots
  // below that index therefore travel too, so that a record keeps its index on the other unit.
  EXPECT_EQ(static_cast<S32>(n), T_NAV_s16GetMaxShareWaypointIndex() + 1);
  EXPECT_EQ(static_cast<S32>(m), T_NAV_s16GetMaxShareRouteIndex() + 1);
  EXPECT_EQ(buf.size(), 12 + 28 * n + 128 * m);
  // The three writers differ in name but have to give the same bytes for the same tables.
  EXPECT_EQ(buffer(T_NAV_pGetGroupNavData), buf);
  EXPECT_EQ(buffer(T_NAV_pBufferSendSyncedGroupNavDataBack), buf);

  // The in-buffer fingerprint is handed the bytes behind the header and no length, so neither the
  // stored CRC nor the counts in front can influence it.
  std::vector<U8> payload(buf.begin() + 12, buf.end());
  const U32 shared = T_NAV_u32HashAllSharedNavData();
  // This one covers all 3000 slots and all 50 routes, the locked side and the free slots included,
  // while the shared one stops at n and m. Both run the CRC over the slots first and carry it on
  // through the routes.
  const U32 whole = T_NAV_u32HashAllNavData();
  const U32 inBuffer = T_NAV_u32HashAllSharedNavDataInBuffer(payload.data());
  EXPECT_EQ(be32(buf.data()), shared);
  // The oracle splits its input at blanks and takes the fields by position: the two counts, the
  // slot table, the route table, the buffer, then the shared, whole and in-buffer fingerprints.
  // Changing the order here means changing the indexes there.
  const std::string input = std::to_string(n) + " " + std::to_string(m) + " " +
                            hex(T_NAV_pWaypointTable(), sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS) + " " +
                            hex(T_NAV_pRouteTable(), sizeof(ROUTE) * NAV_ROUTES) + " " + hex(buf.data(), buf.size()) +
                            " " + std::to_string(shared) + " " + std::to_string(whole) + " " + std::to_string(inBuffer);
  const auto out = navdata_test::run_program({"python3", "-c", kOracle}, input);
  ASSERT_TRUE(out.has_value());
  // The oracle prints either "ok" or the names of the checks that differ. Its exception hook
  // prints the trace and exits with 0, so a crash in the script also shows up here, as text that
  // is not "ok".
  EXPECT_EQ(*out, "ok\n");
}

TEST_F(SyncBuffers, SharedFingerprintIgnoresTheLockedSide) {
  // The upper bound is part of the range, so slots 0 to 4 are shared.
  fill(0, 4, false);
  T_NAV_pRouteTable()[0] = make_route(false, kNow, "S", {1, 2});
  put(2995, NAV_SLOT_WAYPOINT, true, 7, 7);
  T_NAV_pRouteTable()[49] = make_route(true, kNow, "L", {2995});
  recount();
  const U32 shared = T_NAV_u32HashAllSharedNavData();
  const U32 whole = T_NAV_u32HashAllNavData();
  // The other unit: the same shared side, another locked one.
  put(2995, NAV_SLOT_WAYPOINT, true, 8, 9, kNow, "Other");
  put(2990, NAV_SLOT_MOB_WAYPOINT, true);
  T_NAV_pRouteTable()[49] = make_route(true, kNow, "L2", {2990, 2995});
  recount();
  // Slots 2990 and 2995 and route 49 all changed, yet the shared range still ends at slot 4 and
  // route 0. Two units with different locked items can therefore compare their shared sides by
  // this number alone.
  EXPECT_EQ(T_NAV_u32HashAllSharedNavData(), shared);
  EXPECT_NE(T_NAV_u32HashAllNavData(), whole);
  // A change on the shared side shows.
  T_NAV_pWaypointTable()[2].pt.x += 1;
  // Slot 2 lies inside the shared range. Only its content changed and not which slots are
  // occupied, so no recount is needed before the fingerprint is taken.
  EXPECT_NE(T_NAV_u32HashAllSharedNavData(), shared);
}

TEST_F(SyncBuffers, APeerPartWithFewerSlotsDeletesTheSurplus) {
  // The peer's part: slots 0..5 and one route, as its buffer carries them.
  fill(0, 5, false);
  T_NAV_pWaypointTable()[4].pt = POINT{444, 555};
  T_NAV_pRouteTable()[0] = make_route(false, kNow, "Peer", {0, 4});
  recount();
  // The peer is built in this unit's own tables, so its buffer and the host-order copies for the
  // later comparison must be taken before the tables are cleared.
  const auto peer = buffer(T_NAV_pGetGroupNavData);
  const std::vector<WAYPOINT> peerSlots(T_NAV_pWaypointTable(), T_NAV_pWaypointTable() + 6);
  const ROUTE peerRoute = T_NAV_pRouteTable()[0];

  // This unit: ten shared slots and two shared routes on the flash.
  clear_all();
  for (U16 i = 0; i < 10; ++i) {
    put(i, NAV_SLOT_WAYPOINT, false, i, i);
    // Saving the slots to their files matters for the checks below: a missing file proves a
    // deletion only if the file existed before.
    T_NAV_NVRAM_vSaveWaypoint(&T_NAV_pWaypointTable()[i], i, FALSE);
  }
  for (U16 i = 0; i < 2; ++i) {
    T_NAV_pRouteTable()[i] = make_route(false, kNow, "Mine", {i});
    T_NAV_NVRAM_vSaveRoute(&T_NAV_pRouteTable()[i], i, FALSE);
  }
  put(2999, NAV_SLOT_WAYPOINT, true, 1, 1, kNow, "Locked");
  recount();
  const WAYPOINT locked = T_NAV_pWaypointTable()[2999];

  // The peer sends six slots and one route against ten and two here, so slots 6 to 9 and route 1
  // are the surplus.
  ASSERT_TRUE(T_NAV_bStoreSyncBuffer(peer.data(), static_cast<U32>(peer.size())));
  // The buffer carries big-endian records while peerSlots was copied in host order, so equality
  // also shows that storing converts the records back.
  EXPECT_EQ(std::memcmp(T_NAV_pWaypointTable(), peerSlots.data(), 6 * sizeof(WAYPOINT)), 0);
  const WAYPOINT zero{};
  // A surplus slot has to become zero in all its bytes, not just free in its status. Leftover
  // bytes would still enter the fingerprint over the whole table.
  for (U16 i = 6; i < 10; ++i) {
    EXPECT_EQ(std::memcmp(&T_NAV_pWaypointTable()[i], &zero, sizeof(zero)), 0) << i;
    EXPECT_FALSE(exists(NAV_WPTS_DIR, i)) << i;
  }
  for (U16 i = 0; i < 6; ++i) EXPECT_TRUE(exists(NAV_WPTS_DIR, i)) << i;
  EXPECT_EQ(std::memcmp(&T_NAV_pRouteTable()[0], &peerRoute, sizeof(ROUTE)), 0);
  // The route table has a second copy in s_RouteBackup, and a store has to bring both to the same
  // content.
  EXPECT_EQ(std::memcmp(&nav_store_state::s_RouteBackup[0], &peerRoute, sizeof(ROUTE)), 0);
  EXPECT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[1]));
  EXPECT_FALSE(exists(NAV_ROUTES_DIR, 1));
  EXPECT_EQ(std::memcmp(&T_NAV_pWaypointTable()[2999], &locked, sizeof(locked)), 0);
  // Both units now give the same shared fingerprint.
  EXPECT_EQ(T_NAV_u32HashAllSharedNavData(), be32(peer.data()));
}

TEST_F(SyncBuffers, APeerPartThatDoesNotFitBelowTheLockedSideIsRefused) {
  fill(0, 2, false);
  put(100, NAV_SLOT_WAYPOINT, true, 3, 3, kNow, "Locked");
  T_NAV_pRouteTable()[40] = make_route(true, kNow, "LR", {100});
  recount();
  // These two indexes are the limits the cases below are measured against, so they are pinned
  // before the loop.
  ASSERT_EQ(T_NAV_s16GetMinLockWaypointIndex(), 100);
  ASSERT_EQ(T_NAV_s16GetMinLockRouteIndex(), 40);
  // One record more than the table holds, so that the case of 3001 can be cut from it. The 51
  // routes below serve the same purpose.
  std::vector<WAYPOINT> slots(3001);
  for (auto& w : slots) w = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 9, 9, kNow, "P");
  std::vector<ROUTE> rts(51);
  struct Case {
    U32 slots;
    U32 routes;
    bool stored;
  };
  // A count has to stay below the first locked index. 99 slots are stored. 100 would fill 0 to 99
  // without touching slot 100, and are refused all the same. Routes follow the same rule with 39
  // and 40. The cases 3001 and 51 exceed the tables themselves.
  for (const Case c : {Case{99, 0, true}, Case{100, 0, false}, Case{101, 0, false}, Case{3001, 0, false},
                       Case{3, 39, true}, Case{3, 40, false}, Case{3, 51, false}}) {
    const auto tables = snapshot();
    // Each store converts the records it takes in place: a fresh copy each time.
    std::vector<WAYPOINT> w(slots.begin(), slots.begin() + c.slots);
    for (auto& x : w) T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_TYPE_WAYPOINT, &x);
    // The routes are value-initialised with a count word of zero, which reads the same in both
    // byte orders, so they need no conversion like the one above.
    std::vector<ROUTE> r(rts.begin(), rts.begin() + c.routes);
    EXPECT_EQ(T_NAV_bStoreAllSyncedGroupNavDataReceived(w.data(), c.slots, r.data(), c.routes) != FALSE, c.stored)
        << c.slots << " " << c.routes;
    if (!c.stored) {
      // A refusal must come before the first write: a part that is half stored would leave a
      // shared side that belongs to neither unit.
      EXPECT_EQ(snapshot(), tables) << c.slots << " " << c.routes;
    }
    EXPECT_EQ(WAYPOINT_u8Status(T_NAV_pWaypointTable()[100]), NAV_SLOT_WAYPOINT);
    EXPECT_FALSE(ROUTE_bIsFree(T_NAV_pRouteTable()[40]));
    // A stored case has replaced the shared side, so the starting state is built again for the
    // next one.
    clear_all();
    fill(0, 2, false);
    put(100, NAV_SLOT_WAYPOINT, true, 3, 3, kNow, "Locked");
    T_NAV_pRouteTable()[40] = make_route(true, kNow, "LR", {100});
    recount();
  }
}

TEST_F(SyncBuffers, APeerRouteWithMoreThanFiftyPointsRefusesThePart) {
  fill(0, 2, false);
  recount();
  // Fifty is the size of a route's point list, so 50 is the last count that can be stored and 51
  // the first that would read past the list.
  for (const U32 count : {50u, 51u}) {
    std::vector<WAYPOINT> w(2, nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 1, 1, kNow, "P"));
    for (auto& x : w) T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_TYPE_WAYPOINT, &x);
    ROUTE r = make_route(false, kNow, "R", {});
    ROUTE_vSetCount(r, count);
    ROUTE wire = r;
    // The count word big-endian, as a peer sends it.
    wire.u32CountBits = __builtin_bswap32(r.u32CountBits);
    const auto tables = snapshot();
    // One bad route refuses the whole part, including the two valid waypoints in front of it, as
    // the unchanged snapshot shows for 51.
    EXPECT_EQ(T_NAV_bStoreAllSyncedGroupNavDataReceived(w.data(), 2, &wire, 1) != FALSE, count <= 50) << count;
    if (count > 50) {
      EXPECT_EQ(snapshot(), tables);
    } else {
      EXPECT_EQ(ROUTE_nCount(T_NAV_pRouteTable()[0]), 50u);
    }
    ROUTE slotWire = r;
    slotWire.u32CountBits = __builtin_bswap32(r.u32CountBits);
    // The slot is emptied first, so a count of 0 afterwards means that the single-slot path wrote
    // nothing. With 50 points the same path stores the route.
    T_NAV_vDeleteRouteSlot(7);
    T_NAV_vSaveRouteSlot(7, &slotWire);
    EXPECT_EQ(ROUTE_nCount(T_NAV_pRouteTable()[7]), count <= 50 ? count : 0u);
  }
}

TEST_F(SyncBuffers, ABufferWithAWrongCrcOrLengthIsRefused) {
  fill(0, 3, false);
  recount();
  auto b = buffer(T_NAV_pGetGroupNavData);
  const auto tables = snapshot();
  // One byte short disagrees with the length the counts call for, and 11 bytes cannot even hold
  // the header.
  EXPECT_FALSE(T_NAV_bStoreSyncBuffer(b.data(), static_cast<U32>(b.size() - 1)));
  EXPECT_FALSE(T_NAV_bStoreSyncBuffer(b.data(), 11));
  // Byte 20 lies eight bytes into the first slot. Header and length stay valid, so the CRC alone
  // can notice the change.
  b[20] ^= 1;
  EXPECT_FALSE(T_NAV_bStoreSyncBuffer(b.data(), static_cast<U32>(b.size())));
  EXPECT_EQ(snapshot(), tables);
}

TEST_F(SyncBuffers, ReplacingFromADataSpace) {
  // The locked waypoint at 200 and the locked route at 30 set the limits for the refusals below.
  put(200, NAV_SLOT_WAYPOINT, true, 1, 1, kNow, "Locked");
  T_NAV_pRouteTable()[30] = make_route(true, kNow, "LR", {200});
  // A shared slot above the four that the data space brings, to show how far the replacement
  // reaches.
  put(50, NAV_SLOT_WAYPOINT, false, 5, 5, kNow, "Above");
  recount();
  std::vector<WAYPOINT> w(4);
  // The free record in the middle is copied with the others and keeps its place, but gets no file.
  for (U16 i = 0; i < 4; ++i) w[i] = nav_tables::make_waypoint(i == 2 ? NAV_SLOT_FREE : NAV_SLOT_WAYPOINT, false, i, i, kNow, "S");
  std::vector<ROUTE> r{make_route(false, kNow, "SR", {0, 1}), make_route(false, 0, "NoDate", {})};
  NAV_DATA_SPACE space{w.data(), r.data(), nullptr, 4, 2, 0};

  EXPECT_FALSE(T_NAV_bReplaceSharedNavDataSpace(nullptr));
  NAV_DATA_SPACE empty{w.data(), nullptr, nullptr, 0, 0, 0};
  EXPECT_FALSE(T_NAV_bReplaceSharedNavDataSpace(&empty));
  // 200 records would end at slot 199, just below the locked one, and are refused because the
  // count must be less than the locked index. The 30 routes below fail by the same rule.
  std::vector<WAYPOINT> big(200);
  NAV_DATA_SPACE tooBig{big.data(), nullptr, nullptr, 200, 0, 0};
  EXPECT_FALSE(T_NAV_bReplaceSharedNavDataSpace(&tooBig));
  std::vector<ROUTE> many(30);
  NAV_DATA_SPACE tooManyRoutes{w.data(), many.data(), nullptr, 4, 30, 0};
  EXPECT_FALSE(T_NAV_bReplaceSharedNavDataSpace(&tooManyRoutes));

  ASSERT_TRUE(T_NAV_bReplaceSharedNavDataSpace(&space));
  // The records of a data space are in host order and go into the table unconverted, unlike those
  // of a sync buffer.
  EXPECT_EQ(std::memcmp(T_NAV_pWaypointTable(), w.data(), 4 * sizeof(WAYPOINT)), 0);
  // The indexes follow from the counts, 4 - 1 and 2 - 1, and not from a scan of the table: slot 50
  // is still occupied by a shared waypoint and does not count until the next recount.
  EXPECT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), 3);
  EXPECT_EQ(T_NAV_s16GetMaxShareRouteIndex(), 1);
  EXPECT_TRUE(exists(NAV_WPTS_DIR, 0));
  EXPECT_FALSE(exists(NAV_WPTS_DIR, 2));  // free: not saved
  EXPECT_TRUE(exists(NAV_ROUTES_DIR, 0));
  EXPECT_FALSE(exists(NAV_ROUTES_DIR, 1));  // no date: not saved
  EXPECT_EQ(std::memcmp(&T_NAV_pWaypointTable()[50].sName, "Above", 5), 0);  // above the count: left
  EXPECT_EQ(std::memcmp(&T_NAV_pWaypointTable()[200].sName, "Locked", 6), 0);

  // Without routes the shared route index becomes 0.
  NAV_DATA_SPACE slotsOnly{w.data(), nullptr, nullptr, 2, 0, 0};
  ASSERT_TRUE(T_NAV_bReplaceSharedNavDataSpace(&slotsOnly));
  EXPECT_EQ(T_NAV_s16GetMaxShareWaypointIndex(), 1);
  EXPECT_EQ(T_NAV_s16GetMaxShareRouteIndex(), 0);
}

TEST_F(SyncBuffers, SingleSlotsInTheExchangeForm) {
  WAYPOINT w = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, -70000, 123456, kNow, "One");
  w.u16Depth = 0x0102;
  WAYPOINT wire = w;
  T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_TYPE_WAYPOINT, &wire);
  // If the conversion changed nothing, a store that forgot to convert back would pass the
  // comparison below.
  ASSERT_NE(std::memcmp(&wire, &w, sizeof(w)), 0);
  T_NAV_vSaveGpWpSlot(7, &wire);
  EXPECT_EQ(std::memcmp(&T_NAV_pWaypointTable()[7], &w, sizeof(w)), 0);
  EXPECT_TRUE(exists(NAV_WPTS_DIR, 7));
  // 2999 is the last slot, so 3000 is the first index that must be ignored. The missing file shows
  // that the check covers the flash as well as the table.
  T_NAV_vSaveGpWpSlot(3000, &wire);  // beyond the table: nothing
  EXPECT_FALSE(exists(NAV_WPTS_DIR, 3000));

  // The second point has two different bytes, so 0x0203 would come back as 0x0302 if the points
  // were not swapped with the header.
  ROUTE r = make_route(false, kNow, "Wire", {7, 0x0203});
  ROUTE rWire = r;
  T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_TYPE_ROUTE, &rWire);
  // 49 is the last route and 50, further down, the first index beyond the table.
  T_NAV_vSaveRouteSlot(49, &rWire);
  EXPECT_EQ(std::memcmp(&T_NAV_pRouteTable()[49], &r, sizeof(r)), 0);
  EXPECT_EQ(std::memcmp(&nav_store_state::s_RouteBackup[49], &r, sizeof(r)), 0);
  EXPECT_TRUE(exists(NAV_ROUTES_DIR, 49));
  T_NAV_vSaveRouteSlot(50, &rWire);
  EXPECT_FALSE(exists(NAV_ROUTES_DIR, 50));

  // Deleting has to clear the table, the backup and the file together. A copy left in one of them
  // would disagree with the other two.
  T_NAV_vDeleteRouteSlot(49);
  EXPECT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[49]));
  EXPECT_TRUE(ROUTE_bIsFree(nav_store_state::s_RouteBackup[49]));
  EXPECT_FALSE(exists(NAV_ROUTES_DIR, 49));
}

}  // namespace
