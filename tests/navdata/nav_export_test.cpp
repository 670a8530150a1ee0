// The card export of navigation data on the simulated card: the record file
// and the track files as the python reader reads them, two exports in a row,
// no card, files that cannot be created, short writes (a file-size limit in
// a child process), the selection (a route alone, a group, tracks of this and
// another unit) under a root named "Home" in the user's language, the saving
// layer while the export works, "CSNE" and the note at every end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "nav_stream_env.h"
#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_data_export.h"
#include "navdata/t_nav_group_internal.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/u_wstring.h"
#include "support/test_child.h"
#include "text/phrases.h"
#include "ui/u_view.h"

namespace {

namespace fs = std::filesystem;
using namespace nav_stream;

// The layer traffic to the view task since the last look: "+337" registered,
// "-337" removed.
std::string traffic() {
  std::string s;
  while (MSGHEADER* msg = L_MBOX_Receive(M_VIEW)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      s += "+" + std::to_string(reinterpret_cast<const MSG_REGISTER_LAYER*>(msg)->layer);
    } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
      s += "-" + std::to_string(reinterpret_cast<const MSG_UNREGISTER_LAYER*>(msg)->layer);
    }
    H_MEMORY_vDumpMail(msg);
  }
  return s;
}

// What the doubles saw; the export runs in the test's thread.
struct Seen {
  std::string folder;  // the card folder the double makes; empty: no card
  std::vector<std::string> notes;
  std::string trafficAtNote;
  std::string trafficAtBrowse;
  bool lockFreeAtNote = false;
  bool csneAtNote = true;
  int browse = 0;
  int hide = 0;
  std::vector<U16> selected;
};
Seen g_seen;

bool csne() {
  BOOLEAN v = TRUE;
  H_DATABASE_bFetchBoolean(NAV_ITEM_EXPORT_RUNNING, &v, nullptr, nullptr);
  return v != FALSE;
}

class NavExport : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    g_seen = Seen{};
    g_seen.folder = host("/mnt/mmc1/TORVEX");
    L_MBOX_DefineSema(M_VIEW, SEMA_MBOX_VIEW);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    hooks_.table.deviceMakeDirectory = [](const char* const* names, const U32*) -> char* {
      if (g_seen.folder.empty() || names == nullptr || std::strcmp(names[0], "TORVEX") != 0 || names[1] != nullptr)
        return nullptr;
      fs::create_directories(g_seen.folder);
      char* p = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(g_seen.folder.size() + 1)));
      std::memcpy(p, g_seen.folder.c_str(), g_seen.folder.size() + 1);
      return p;
    };
    hooks_.table.setNavUINote = [](const ARRAY_OF_STRING_PTRS* text, const char*, BOOLEAN) {
      g_seen.notes.emplace_back((*text)[LANGUAGE_ENGLISH]);
      g_seen.trafficAtNote = traffic();
      g_seen.lockFreeAtNote = nav_lock_free();
      g_seen.csneAtNote = csne();
    };
    hooks_.table.returnToBrowseState = [] {
      ++g_seen.browse;
      g_seen.trafficAtBrowse = traffic();
    };
    hooks_.table.activateUpdateHideStatus = [] { ++g_seen.hide; };
    hooks_.table.exportSelectedDataItems = [](SELECT_EXPORT_DATA* d) {
      d->u16Count = static_cast<U16>(g_seen.selected.size());
      for (size_t i = 0; i < g_seen.selected.size(); ++i) d->au16Item[i] = g_seen.selected[i];
      return d;
    };
    hooks_.install();
    traffic();
  }
  void TearDown() override {
    traffic();
    StreamFixture::TearDown();
  }

  // Runs an export as the card task does: "CSNE" TRUE first.
  static void run(bool selection) {
    H_DATABASE_bUpdateValueBoolean(NAV_ITEM_EXPORT_RUNNING, TRUE, P_NORMAL);
    if (selection) {
      T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();
    } else {
      T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    }
  }
  static std::vector<std::string> files() {
    std::vector<std::string> out;
    if (!fs::exists(g_seen.folder)) return out;
    for (const auto& e : fs::directory_iterator(g_seen.folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string file(const std::string& name) { return g_seen.folder + "/" + name; }
  static std::string qt(U16 index) {
    char n[16];
    std::snprintf(n, sizeof(n), "%03u.QT", index);
    return n;
  }
  static std::vector<std::string> track_file_lines(U16 index) {
    const TRACK* t = T_NAV_NVRAM_pLoadTrack(index);
    std::vector<std::string> l = {track_line(index, *t), "end eof 0"};
    T_NAV_NVRAM_vReleaseTrack();
    return l;
  }
  static void expect_end(const char* note) {
    ASSERT_EQ(g_seen.notes.size(), 1u);
    EXPECT_EQ(g_seen.notes[0], note);
    EXPECT_FALSE(g_seen.csneAtNote);
    EXPECT_FALSE(csne());
    EXPECT_TRUE(nav_lock_free());
    EXPECT_EQ(T_NAV_DATA_bFillBufferActive(), FALSE);
    EXPECT_EQ(T_NAV_nGetSelectNavDataSpace(), nullptr);
  }
};

const char* const kSuccess = "Nav data successfully exported to MMC/SD card.";
const char* const kFail = "Export to MMC/SD card failed.";

TEST_F(NavExport, TheExportOfAllWritesTheRecordFileAndOneFilePerTrack) {
  fill_store();
  run(false);
  expect_end(kSuccess);
  // The saving layer was up and gone before the note.
  EXPECT_EQ(g_seen.trafficAtNote, "+337-337");
  EXPECT_TRUE(g_seen.lockFreeAtNote);
  EXPECT_EQ(files(), (std::vector<std::string>{qt(trackA_), qt(trackB_), "DATA.QWR"}));
  std::vector<std::string> lines = store_lines(false, true);
  const size_t records = lines.size();
  lines.push_back("end eof 0");
  EXPECT_EQ(read_with_python(file("DATA.QWR")), lines);
  size_t routes = 0;
  for (const std::string& l : lines) routes += l.rfind("R ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(fs::file_size(file("DATA.QWR")), 36 * (records - routes) + 136 * routes);
  for (const U16 t : {trackA_, trackB_}) {
    EXPECT_EQ(fs::file_size(file(qt(t))), 131080u);
    EXPECT_EQ(read_with_python(file(qt(t))), track_file_lines(t)) << t;
  }
}

TEST_F(NavExport, ExportingTwiceLeavesOnlyTheFilesOfTheSecondExport) {
  fill_store();
  run(false);
  ASSERT_TRUE(fs::exists(file(qt(trackA_))));
  std::ofstream(file("OLD.TXT")) << "x";
  std::ofstream(file(".hidden")) << "x";
  T_NAV_vDeleteTrack(trackA_, TRUE);
  g_seen.notes.clear();
  run(false);
  expect_end(kSuccess);
  EXPECT_EQ(files(), (std::vector<std::string>{".hidden", qt(trackB_), "DATA.QWR"}));
}

TEST_F(NavExport, WithoutACardTheExportFailsAtOnceAndShowsNoLayer) {
  fill_store();
  g_seen.folder.clear();
  for (const bool selection : {false, true}) {
    g_seen.notes.clear();
    run(selection);
    expect_end(kFail);
    EXPECT_EQ(g_seen.trafficAtNote, "");
  }
}

TEST_F(NavExport, AnExportWithoutTracksWritesTheRecordFileOnly) {
  start();
  waypoint("ONLY");
  run(false);
  expect_end(kSuccess);
  EXPECT_EQ(files(), std::vector<std::string>{"DATA.QWR"});
}

TEST_F(NavExport, ARecordFileOrTrackFileThatCannotBeCreatedEndsInFailure) {
  fill_store();
  struct Case {
    bool selection;
    std::string blocked;  // a folder in the way of this file
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {false, "DATA.QWR", {"DATA.QWR"}},
      {true, "DATA.QWR", {"DATA.QWR"}},
      {false, qt(trackA_), {qt(trackA_), "DATA.QWR"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(g_seen.folder);
    fs::create_directories(file(c.blocked));
    g_seen.notes.clear();
    g_seen.selected = {NAV_ITEM_uidTrack(trackA_, T_NAV_GROUP_DATA_u16Getu7UnitID()), pike_};
    run(c.selection);
    expect_end(kFail);
    EXPECT_EQ(g_seen.trafficAtNote, "+337-337") << c.blocked;
    // The track after a file that could not be made is not tried.
    EXPECT_EQ(files(), c.left) << c.blocked;
  }
}

// A short write under a file-size limit, in a child process so that the
// limit stays there. The child is this program started again
// (support/test_child.h), not a fork: a fork of the test process could keep a
// lock its timer thread held and wait for ever. It builds the fixture's
// store in a root of its own, with the route selected and the card's folder
// made, then exports under the limit. Its exit code: 0 when the export ended
// as expected, else the number of the check that failed (7: the store could
// not be built).
class ShortWriteChild : public NavExport {
 public:
  // Arguments: the limit in bytes, "selection" or "all", the files expected
  // left on the card.
  int run_child(const std::vector<std::string>& args) {
    if (args.size() < 2) return 2;
    const rlim_t limit = static_cast<rlim_t>(std::stoull(args[0]));
    const bool selection = args[1] == "selection";
    const std::vector<std::string> expectFiles(args.begin() + 2, args.end());
    SetUp();
    fill_store();
    g_seen.selected = {run_};
    fs::create_directories(g_seen.folder);
    const int code = HasFailure() ? 7 : short_write(limit, selection, expectFiles);
    TearDown();
    return code;
  }

 private:
  void TestBody() override {}

  static int short_write(rlim_t limit, bool selection, const std::vector<std::string>& expectFiles) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    g_seen.notes.clear();
    H_DATABASE_bUpdateValueBoolean(NAV_ITEM_EXPORT_RUNNING, TRUE, P_NORMAL);
    if (selection) {
      T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();
    } else {
      T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(g_seen.folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    if (g_seen.notes.size() != 1 || g_seen.notes[0] != kFail) return 1;
    if (csne()) return 2;
    if (!nav_lock_free()) return 3;
    if (names != expectFiles) return 4;
    if (g_seen.trafficAtNote != (selection ? "-337" : "+337-337")) return 5;
    if (selection && g_seen.trafficAtBrowse != "+337") return 6;
    return 0;
  }
};

int short_write_entry(const std::vector<std::string>& args) {
  ShortWriteChild child;
  return child.run_child(args);
}
const bool kShortWriteRegistered = test_support::add_test_child("navdata_short_write", short_write_entry);

int short_write_child(rlim_t limit, bool selection, const std::vector<std::string>& expectFiles) {
  std::vector<std::string> args{std::to_string(limit), selection ? "selection" : "all"};
  args.insert(args.end(), expectFiles.begin(), expectFiles.end());
  const pid_t pid = test_support::spawn_test_child("navdata_short_write", args);
  if (pid < 0) return 101;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(NavExport, AShortWriteDeletesThePartialFileAndEndsInFailure) {
  // The record file is over 200 bytes: it goes, and no track is written.
  EXPECT_EQ(short_write_child(200, false, {}), 0);
  EXPECT_EQ(short_write_child(200, true, {}), 0);
  // The track files are over 100000 bytes: each goes, the record file stays.
  EXPECT_EQ(short_write_child(100000, false, {"DATA.QWR"}), 0);
}

// The selection's record file, read by the python reader.
struct Selection {
  std::vector<std::string> lines;
  std::string rootName;
  U16 rootSlot = 0xFFFF;
  std::vector<std::string> waypoints;  // the W lines without their slot
  std::vector<std::string> routes;
};

Selection read_selection(const std::string& path) {
  Selection s;
  s.lines = read_with_python(path);
  for (const std::string& l : s.lines) {
    if (l.rfind("G ", 0) == 0 && l.find(" parent=65535 ") != std::string::npos) {
      s.rootSlot = static_cast<U16>(std::stoi(l.substr(2)));
      s.rootName = l.substr(l.find(" name=") + 6);
    }
    if (l.rfind("W ", 0) == 0) s.waypoints.push_back(l.substr(l.find(' ', 2)));
    if (l.rfind("R ", 0) == 0) s.routes.push_back(l);
  }
  return s;
}

std::string unit_waypoint_line(U16 slot, U8 status) {
  WAYPOINT w = T_NAV_pWaypointTable()[slot];
  WAYPOINT_vSetStatus(w, status);
  WAYPOINT_vSetWpNotShared(w, FALSE);
  const std::string l = slot_line(0, w);
  return l.substr(l.find(' ', 2));
}

TEST_F(NavExport, ASelectionOfARouteExportsItAndItsPointsUnderHomeInTheUsersLanguage) {
  for (const LANGUAGE lang : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN, LANGUAGE_JAPANESE}) {
    language_env::set_language(LANGUAGE_ENGLISH);
    clear_all();
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vInit();
    T_NAV_GROUP_DATA_vResetForTests();
    fresh_store();
    fill_store();
    // The user's language at the time of the export names the root.
    language_env::set_language(lang);
    g_seen.notes.clear();
    g_seen.browse = 0;
    g_seen.hide = 0;
    g_seen.selected = {run_};
    run(true);
    expect_end(kSuccess);
    EXPECT_EQ(g_seen.browse, 1);
    EXPECT_EQ(g_seen.hide, 1);
    // The layer was up while the selection was made, and gone at the note.
    EXPECT_EQ(g_seen.trafficAtBrowse, "+337");
    EXPECT_EQ(g_seen.trafficAtNote, "-337");
    EXPECT_EQ(files(), std::vector<std::string>{"DATA.QWR"});
    const Selection s = read_selection(file("DATA.QWR"));
    char home[NAV_WAYPOINT_NAME_BYTES];
    nav_group::home_name(home);
    EXPECT_EQ(s.rootName, hex(home, 12)) << lang;
    if (lang == LANGUAGE_JAPANESE) {
      EXPECT_EQ(s.rootName.substr(0, 8), "0048006f") << "a wide name";
    } else {
      EXPECT_EQ(s.rootName.substr(0, 8), "486f6d65");
    }
    // The route's three points (the man-overboard one keeps status 3).
    std::vector<std::string> expected = {unit_waypoint_line(pike_, 1), unit_waypoint_line(bass_, 1),
                                         unit_waypoint_line(mob_, 3)};
    EXPECT_EQ(s.waypoints, expected) << lang;
    ASSERT_EQ(s.routes.size(), 1u);
    ROUTE unit = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(run_)];
    // A route's name is widened in a wide language, as the store reads it there.
    if (U_WSTRING_bIsUnicodeLanguage()) T_NAV_vWidenNameField(unit.sName, NAV_ROUTE_NAME_BYTES);
    EXPECT_NE(s.routes[0].find(" count=3 hide=0 notshared=0 date=" + std::to_string(unit.u32DateTime) +
                               " name=" + hex(unit.sName, 20) + " points="),
              std::string::npos)
        << s.routes[0];
    // Its points name the slots of those waypoint records, in order.
    std::vector<std::string> slots;
    for (const std::string& l : s.lines)
      if (l.rfind("W ", 0) == 0) slots.push_back(l.substr(2, l.find(' ', 2) - 2));
    EXPECT_NE(s.routes[0].find("points=" + slots[0] + "," + slots[1] + "," + slots[2]), std::string::npos);
    // The route hangs in the root's first body.
    const std::string routeId = std::to_string(0x8800 | std::stoi(s.routes[0].substr(2)));
    std::string rootFirst;
    for (const std::string& l : s.lines)
      if (l.rfind("G " + std::to_string(s.rootSlot) + " ", 0) == 0) rootFirst = l.substr(l.find(" first=") + 7);
    ASSERT_FALSE(rootFirst.empty());
    const int firstSlot = std::stoi(rootFirst) & 0x0FFF;
    bool linked = false;
    for (const std::string& l : s.lines)
      linked =
          linked ||
          (l.rfind("B " + std::to_string(firstSlot) + " ", 0) == 0 &&
           (l.find("items=" + routeId + ",") != std::string::npos || l.find("," + routeId + ",") != std::string::npos));
    EXPECT_TRUE(linked) << routeId;
    EXPECT_EQ(s.lines.back(), "end eof 0");
  }
}

TEST_F(NavExport, ASelectedTrackOfAnotherUnitIsNotExported) {
  fill_store();
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  const U16 other = static_cast<U16>(unit == (31u << 6) ? (1u << 6) : unit + (1u << 6));
  g_seen.selected = {static_cast<U16>(NAV_ITEM_TRACK_BASE | other | trackA_), NAV_ITEM_uidTrack(trackB_, unit)};
  run(true);
  expect_end(kSuccess);
  EXPECT_EQ(files(), (std::vector<std::string>{qt(trackB_), "DATA.QWR"}));
  EXPECT_EQ(read_with_python(file(qt(trackB_))), track_file_lines(trackB_));
}

TEST_F(NavExport, ASelectedGroupIsExportedWithItsContents) {
  fill_store();
  // "LAKE": PIKE, BASS, the route RUN (whose MOB point comes with it) and track B.
  U16 lake = 0xFFFF;
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    const WAYPOINT& w = T_NAV_pWaypointTable()[i];
    if (WAYPOINT_u8Status(w) == NAV_SLOT_GROUP_HEADER && std::strncmp(w.sName, "LAKE", 12) == 0) lake = i;
  }
  ASSERT_NE(lake, 0xFFFF);
  g_seen.selected = {NAV_ITEM_uidGroup(lake)};
  run(true);
  expect_end(kSuccess);
  EXPECT_EQ(files(), (std::vector<std::string>{qt(trackB_), "DATA.QWR"}));
  const Selection s = read_selection(file("DATA.QWR"));
  std::vector<std::string> expected = {unit_waypoint_line(pike_, 1), unit_waypoint_line(bass_, 1),
                                       unit_waypoint_line(mob_, 3)};
  EXPECT_EQ(s.waypoints, expected);
  EXPECT_EQ(s.routes.size(), 1u);
  // A group header named LAKE whose parent is the root.
  bool found = false;
  for (const std::string& l : s.lines)
    found = found || (l.rfind("G ", 0) == 0 &&
                      l.find(" parent=" + std::to_string(0xC000 | s.rootSlot) + " ") != std::string::npos &&
                      l.find(" name=" + hex("LAKE\0\0\0\0\0\0\0\0", 12)) != std::string::npos);
  EXPECT_TRUE(found);
}

TEST_F(NavExport, TheSavingMessageDrawsADialogInEveryFaceAndNothingWithoutABitmap) {
  COLOR_vResetForTests();
  G_TRUETYPE_vResetForTests();
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  for (const LANGUAGE lang : {LANGUAGE_ENGLISH, LANGUAGE_JAPANESE}) {
    language_env::set_language(lang);
    BITMAP bmp{};
    std::vector<U32> words(800 * 480 / 2 + 2, 0);
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    G_BMP_vSet(&bmp, 0);
    T_NAV_DATA_vDrawSavingMessage(&bmp, nullptr);
    int changed = 0;
    int left = 0;
    for (S32 y = 0; y < 480; ++y) {
      for (S32 x = 0; x < 800; ++x) {
        const bool on = G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)) != 0;
        changed += on ? 1 : 0;
        left += (on && x < 400) ? 1 : 0;
      }
    }
    // A box of text, centred: about as much of it on each half.
    EXPECT_GT(changed, 2000) << lang;
    EXPECT_GT(left, changed / 3) << lang;
    EXPECT_LT(left, changed * 2 / 3) << lang;
  }
  T_NAV_DATA_vDrawSavingMessage(nullptr, nullptr);
}

}  // namespace
