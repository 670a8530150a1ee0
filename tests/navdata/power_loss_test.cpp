// Power loss: a child process saves waypoints, routes and saved tracks and
// journals current-track points, reporting each finished operation on a
// pipe, and is killed with SIGKILL at a random moment. Afterwards the
// start-up reader and the replay must hold every reported item, each the old
// or the new version but whole. The child is this program started again
// (support/test_child.h), not a fork: a fork of the test process could keep a
// lock its timer thread held and wait for ever.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "nav_store_env.h"
#include "support/test_child.h"

namespace {

using nav_store::add_journaled;
using nav_store::Point;
using nav_store::points_of;
using nav_store::StoreFixture;

constexpr int kSlots = 5;

// Operation j: kind j % 4 (waypoint, route, saved track, journal point) on
// slot (j / 4) % kSlots; its content follows from j alone.
int kind_of(int j) { return j % 4; }
int slot_of(int j) { return (j / 4) % kSlots; }

WAYPOINT waypoint_of(int j) {
  WAYPOINT w{};
  w.u8StatusBits = NAV_SLOT_WAYPOINT;
  w.u32DateTime = static_cast<U32>(j);
  w.pt = POINT{j, -j};
  std::snprintf(w.sName, sizeof(w.sName), "W%u", static_cast<unsigned>(j));  // j counts from 0
  return w;
}

ROUTE route_of(int j) {
  ROUTE r{};
  ROUTE_vSetCount(r, static_cast<U32>(j % 50));
  r.u32DateTime = static_cast<U32>(j) + 1;
  for (int i = 0; i < 50; ++i) r.anWaypoint[i] = static_cast<U16>(j + i);
  std::snprintf(r.sName, sizeof(r.sName), "R%d", j);
  return r;
}

std::unique_ptr<TRACK> track_of(int j) {
  auto t = std::make_unique<TRACK>();
  for (int i = 0; i < 50 + j % 200; ++i) U_NAV_vAddTrackPoint(t.get(), POINT{j + i, i * 3}, static_cast<U16>(i), FALSE);
  std::snprintf(t->header.sName, sizeof(t->header.sName), "T%d", j);
  return t;
}

// The current track's points: mostly small steps, now and then a long jump.
POINT journal_point(std::mt19937& rng, const POINT& p) {
  if (rng() % 40 == 0) return POINT{U_NAV_s32WrapX(static_cast<S64>(p.x) + 150000), p.y};
  return POINT{p.x + static_cast<S32>(rng() % 201) - 100, p.y + static_cast<S32>(rng() % 201) - 100};
}

// rollAfter > 0: the journal rolls over after that many more steps, so a
// kill may land around a roll-over.
[[noreturn]] void child(int fd, unsigned seed, int rollAfter) {
  std::mt19937 rng(seed);
  auto current = std::make_unique<TRACK>();
  POINT p{0, 0};
  for (int j = 0;; ++j) {
    const U16 slot = static_cast<U16>(slot_of(j));
    switch (kind_of(j)) {
      case 0: {
        const WAYPOINT w = waypoint_of(j);
        T_NAV_NVRAM_vSaveWaypoint(&w, slot, FALSE);
        break;
      }
      case 1: {
        const ROUTE r = route_of(j);
        T_NAV_NVRAM_vSaveRoute(&r, slot, FALSE);
        break;
      }
      case 2:
        T_NAV_NVRAM_vSaveTrack(track_of(j).get(), slot, FALSE);
        break;
      default:
        add_journaled(current.get(), p, static_cast<U16>(j), rng() % 10 == 0 ? TRUE : FALSE);
        p = journal_point(rng, p);
        if (j == 3 && rollAfter > 0)
          T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(NAV_JOURNAL_ROLL_OVER + 1 - 6 * rollAfter);
        break;
    }
    if (::write(fd, &j, sizeof(j)) != sizeof(j)) ::_exit(1);
  }
}

// The child's process: the store of the parent's root (the first argument)
// in the state of the fixture, reporting on the descriptor of the second
// argument; the seed and rollAfter of child() follow.
int nav_power_loss_child(const std::vector<std::string>& args) {
  if (args.size() != 4) return 2;
  test_support::activate_root(args[0]);
  test_support::init_service_tables();
  H_DATABASE_vInit();
  nav_store::set_state(STATE_NORMAL_RUN);
  T_NAV_NVRAM_vInit();
  T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(0);
  nav_store::clear_tables();
  child(std::stoi(args[1]), static_cast<unsigned>(std::stoul(args[2])), std::stoi(args[3]));
}
const bool kNavPowerLossRegistered = test_support::add_test_child("navdata_power_loss", nav_power_loss_child);

class PowerLoss : public StoreFixture {};

TEST_F(PowerLoss, EveryReportedItemSurvivesAKill) {
  std::mt19937 pick(2026);
  for (int round = 0; round < 16; ++round) {
    for (const char* dir : {NAV_WPTS_DIR, NAV_ROUTES_DIR, NAV_TRACKS_DIR, NAV_CR_TRACK_DIR}) {
      T_NAV_NVRAM_vRemoveDir(dir);
    }
    T_NAV_NVRAM_vInit();
    T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(0);
    nav_store::clear_tables();
    const unsigned seed = 100 + round;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    constexpr int kReportFd = 3;
    const int roll_after = round % 2 == 1 ? 1 + round * 4 : 0;
    const pid_t pid = test_support::spawn_test_child(
        "navdata_power_loss",
        {folder(), std::to_string(kReportFd), std::to_string(seed), std::to_string(roll_after)}, fds[1], kReportFd);
    ::close(fds[1]);
    if (pid < 0) ::close(fds[0]);
    ASSERT_GE(pid, 0);
    const int wanted = 1 + static_cast<int>(pick() % 600);
    int last = -1;
    int j = 0;
    while (last + 1 < wanted && ::read(fds[0], &j, sizeof(j)) == sizeof(j)) last = j;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    while (::read(fds[0], &j, sizeof(j)) == sizeof(j)) last = j;
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
    const int next = last + 1;  // the operation the kill may have cut

    S32 used = 0;
    T_NAV_NVRAM_vScan(T_NAV_pTrackHeaderTable(), T_NAV_pWaypointTable(), &used, T_NAV_pRouteTable());
    for (int slot = 0; slot < kSlots; ++slot) {
      for (int kind = 0; kind < 3; ++kind) {
        int done = -1;
        for (int k = 0; k <= last; ++k) {
          if (kind_of(k) == kind && slot_of(k) == slot) done = k;
        }
        const bool cut = kind_of(next) == kind && slot_of(next) == slot;
        auto is = [&](int k) -> bool {
          if (kind == 0) {
            const WAYPOINT w = k < 0 ? WAYPOINT{} : waypoint_of(k);
            return std::memcmp(&w, &T_NAV_pWaypointTable()[slot], sizeof(w)) == 0;
          }
          if (kind == 1) {
            const ROUTE r = k < 0 ? ROUTE{} : route_of(k);
            return std::memcmp(&r, &T_NAV_pRouteTable()[slot], sizeof(r)) == 0;
          }
          auto expected = k < 0 ? std::make_unique<TRACK>() : track_of(k);
          if (std::memcmp(&expected->header, &T_NAV_pTrackHeaderTable()[slot], sizeof(TRACK_HEADER)) != 0) return false;
          TRACK* loaded = T_NAV_NVRAM_pLoadTrack(slot);
          const bool same =
              k < 0 ? loaded->header.u16Count == 0 : std::memcmp(expected.get(), loaded, sizeof(TRACK)) == 0;
          T_NAV_NVRAM_vReleaseTrack();
          return same;
        };
        EXPECT_TRUE(is(done) || (cut && is(next)))
            << "round " << round << " kind " << kind << " slot " << slot << " last " << last;
      }
    }

    // The journal: the track as it was after the last reported point, or
    // part-way through the next one (a long jump journals step by step).
    std::mt19937 rng(seed);
    auto mem = std::make_unique<TRACK>();
    POINT p{0, 0};
    int newPoints = 0;
    for (int k = 0; k <= next; ++k) {
      if (kind_of(k) != 3) continue;
      newPoints = add_journaled(mem.get(), p, static_cast<U16>(k), rng() % 10 == 0 ? TRUE : FALSE);
      p = journal_point(rng, p);
    }
    if (kind_of(next) != 3) newPoints = 0;
    auto replayed = std::make_unique<TRACK>();
    T_NAV_NVRAM_vScanCurrentTrack(replayed.get());
    const std::vector<Point> m = points_of(*mem);
    const std::vector<Point> r = points_of(*replayed);
    bool found = m.empty() && r.empty();
    // Where in the newest memory track the replay may end.
    for (int end = static_cast<int>(m.size()) - 1;
         !found && end >= static_cast<int>(m.size()) - 1 - newPoints && end >= 0; --end) {
      const size_t common = std::min(r.size(), static_cast<size_t>(end) + 1);
      if (common == 0 || r.size() < std::min<size_t>(static_cast<size_t>(end) + 1, 7000)) continue;
      bool same = true;
      for (size_t i = 0; i + 1 < common && same; ++i) same = r[r.size() - 1 - i] == m[static_cast<size_t>(end) - i];
      const Point& a = r[r.size() - common];
      const Point& b = m[static_cast<size_t>(end) + 1 - common];
      found = same && a.pt.x == b.pt.x && a.pt.y == b.pt.y;
    }
    EXPECT_TRUE(found) << "round " << round << " last " << last << ": replay of " << r.size() << " points, memory "
                       << m.size();
  }
}

}  // namespace
