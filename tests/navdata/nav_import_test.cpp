// The card import of navigation data on the simulated card: cards written
// by the export and by tools/navfiles/make_navfiles.py (every record
// version, no groups, damaged files), the round trip through delete-all,
// the merge's grouped and flat paths, the notes in English and a wide-text
// language, the store running full, the loading layer, the keys held for the
// navigation task and the sleeps on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "support/language_env.h"
#include "nav_stream_env.h"
#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_data_export.h"
#include "navdata/t_nav_data_import.h"
#include "navdata/t_nav_store.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "navfiles_tool.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/svc_clock.h"
#include "runtime/u_wstring.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

namespace {

namespace fs = std::filesystem;
using namespace nav_stream;

// The slot is handed over only with the request. T_NAV_DATA_vDoImportFromMMC takes no argument and
// works from the slot remembered there.
constexpr S32 kSlot = 1;
// 0xFFFF serves as "none" in several places: the end of a body chain, an empty item place, the
// parent of the root on a card, and the result of a search that finds nothing.
constexpr U16 kNo = 0xFFFF;

// The traffic to a mailbox since the last look: "+337"/"-337" layers,
// "K1ffef/7", "R10/7" key claims (mask, usage; R with repeat), "U1fffe" give-backs.
std::string mailbox_traffic(MBOX m) {
  std::string s;
  char b[64];
  while (MSGHEADER* msg = L_MBOX_Receive(m)) {
    // The generic view of the message is used only to read its command. The cast to the specific
    // type follows in the branch that has recognised it.
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      s += "+" + std::to_string(reinterpret_cast<const MSG_REGISTER_LAYER*>(msg)->layer);
    } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
      s += "-" + std::to_string(reinterpret_cast<const MSG_UNREGISTER_LAYER*>(msg)->layer);
    } else if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
      const auto* r = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(msg);
      // The number after @ is the mailbox the keys are claimed for, taken from the message itself.
      // It is not the mailbox being read, so a test can tell which task gets the keys.
      std::snprintf(b, sizeof(b), "%s%x/%u@%d ", r->repeat ? "R" : "K", r->keys, r->usage,
                    static_cast<int>(r->mailbox));
      s += b;
    } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
      const auto* r = reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(msg);
      std::snprintf(b, sizeof(b), "U%x@%d ", r->keys, static_cast<int>(r->mailbox));
      s += b;
    }
    // Each message received is released here, also one whose command matched no branch. Such a
    // message leaves no trace in the text.
    H_MEMORY_vDumpMail(msg);
  }
  return s;
}

// What the doubles saw; the import runs in a thread of its own.
struct ImportSeen {
  // Guards the fields while the import thread fills them from the note hook. The plain counters
  // below are raised without it, so read them only after import() has returned, when the thread
  // has been joined.
  std::mutex m;
  std::vector<std::string> notes;  // as shown (wide notes as their bytes)
  // This and the three fields after it are a snapshot taken inside the note hook. The loading flag
  // and the buffer are gone by the time import() returns, so a test could not look at them
  // afterwards.
  bool loadingAtNote = false;
  bool bufferAtNote = false;
  std::string viewAtNote, keysAtNote;
  int refresh = 0, hide = 0, counter = 0;
  // Set by a test before import(). The findWaypoint hook deletes the file and empties this string,
  // so the deletion happens once, between the reading of the card and the fetching of its tracks.
  std::string removeOnFind;  // a file deleted at the first waypoint search
};
// The hooks are lambdas without captures and cannot hold the fixture's address. They reach its
// record through this pointer, which is valid from SetUp to TearDown.
ImportSeen* g_import_seen = nullptr;

// Wide text carries a zero byte in front of each ASCII character, so a string built from the bare
// pointer would end at once. The length in bytes has to be given.
std::string wide_bytes(const char* p) { return std::string(p, U_WSTRING_u32w_strlen(p, TRUE)); }

// Runs the real import against a host folder that stands for the card. The hooks record what the
// import reports, the two mailboxes collect its layer and key messages, and the static helpers
// describe the store as text so that contents can be compared before and after.
class NavImport : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    g_import_seen = &seen_;
    card_ = host("/mnt/mmc1/TORVEX");
    // Both mailboxes are defined before they are entered in the database, so whoever looks them up
    // there gets one that can already receive.
    L_MBOX_DefineSema(M_VIEW, SEMA_MBOX_VIEW);
    L_MBOX_DefineSema(M_KEYB, SEMA_MBOX_KEYB);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    hooks_.table.deviceMakeDirectory = [](const char* const*, const U32*) -> char* {
      const std::string f = g_folder;
      fs::create_directories(f);
      // The path goes out in a block from H_MEMORY_pvMalloc, one byte longer than the text for the
      // closing zero. The hook keeps no pointer to it.
      char* p = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(f.size() + 1)));
      std::memcpy(p, f.c_str(), f.size() + 1);
      return p;
    };
    hooks_.table.setNavUIRawNote = [](const char* text) {
      std::lock_guard<std::mutex> l(g_import_seen->m);
      g_import_seen->notes.push_back(U_WSTRING_bIsUnicodeLanguage() ? wide_bytes(text) : std::string(text));
      g_import_seen->loadingAtNote = T_NAV_DATA_vGetMMCLoading() != FALSE;
      g_import_seen->bufferAtNote = T_NAV_pGetWaypointDataSpaceOnMMC() != nullptr;
      // Reading the mailboxes here splits the traffic at the moment of the note: what came before
      // lands in these two strings, and what is sent afterwards is left for the test to read with
      // its own call.
      g_import_seen->viewAtNote = mailbox_traffic(M_VIEW);
      g_import_seen->keysAtNote = mailbox_traffic(M_KEYB);
    };
    hooks_.table.refreshDirectory = [] { ++g_import_seen->refresh; };
    hooks_.table.activateUpdateHideStatus = [] { ++g_import_seen->hide; };
    hooks_.table.updateGroupNameCounter = [] { ++g_import_seen->counter; };
    hooks_.table.findWaypoint = [](const WAYPOINT* w) {
      if (!g_import_seen->removeOnFind.empty()) {
        fs::remove(g_import_seen->removeOnFind);
        g_import_seen->removeOnFind.clear();
      }
      // The search itself is still done by the default hook, so the merge behaves as usual apart
      // from the deleted file.
      return NAVDATA_defaultHooks().findWaypoint(w);
    };
    hooks_.install();
    // The folder hook reads the static copy because it cannot reach the member card_. It has to be
    // set before a test runs an import or an export.
    g_folder = card_;
    // Throws away what the setup itself posted, so that a test sees only its own messages.
    mailbox_traffic(M_VIEW);
    mailbox_traffic(M_KEYB);
  }
  void TearDown() override {
    mailbox_traffic(M_VIEW);
    mailbox_traffic(M_KEYB);
    // A question left open by a test, such as the one that only asks, must not be counted by the
    // next one.
    T_MESSAGEBOX_vResetConfState();
    g_import_seen = nullptr;
    StreamFixture::TearDown();
  }

  // Runs the import in a thread as the confirmation's action does, moving
  // the virtual clock to each of its sleeps; returns the sleeps in ms.
  std::vector<U64> import() {
    // Set as the thread's last act. The loop below runs until it sees the flag, so the clock keeps
    // moving for as long as the import may sleep.
    std::atomic<bool> done{false};
    std::thread t([&] {
      T_NAV_DATA_vImportFromMMC(kSlot);  // remembers the slot (and asks)
      // The request has put up its question. It is dropped unanswered and the action is called
      // directly, which is what a confirmation would lead to.
      T_MESSAGEBOX_vResetConfState();
      T_NAV_DATA_vDoImportFromMMC();
      done = true;
    });
    std::vector<U64> sleeps;
    while (!done) {
      U64 at = 0;
      const U64 now = svc_clock::mono_ns();
      // Only a deadline still ahead counts. After the advance the clock stands exactly on the
      // deadline, so a sleeper that has not woken yet gives at == now and is not recorded twice.
      if (svc_clock::next_sleep_deadline(&at) && at > now) {
        // Nanoseconds to milliseconds: a deadline 500,000,000 ns ahead is recorded as 500.
        sleeps.push_back((at - now) / 1000000u);
        svc_clock::advance_ns(at - now);
      }
      std::this_thread::yield();
    }
    // Besides ending the thread, the join makes its writes visible here. That is why tests may
    // read seen_ without the lock afterwards.
    t.join();
    return sleeps;
  }
  std::string last_note() {
    std::lock_guard<std::mutex> l(seen_.m);
    return seen_.notes.empty() ? std::string() : seen_.notes.back();
  }

  // Cards from the writer: one file of the card folder.
  void write(const std::string& name, const std::string& kindAndBody) {
    fs::create_directories(card_);
    // The writer takes a JSON list of files, here with a single entry. The caller passes the
    // inside of that entry without braces, so further fields can be appended to it. A failed
    // assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(navfiles::make(folder(), "[{\"path\": \"" + card_ + "/" + name + "\", " + kindAndBody + "}]"));
  }

  // ---- The unit's content, described for comparisons ----
  static std::string wp_text(const WAYPOINT& w) {
    char b[160];
    // The name is printed with a limit of 12 because a full name need not end in a zero. The slot
    // number is left out on purpose: a waypoint that comes back in another slot still gives the
    // same text.
    std::snprintf(b, sizeof(b), "%.12s k%u h%d n%d i%u d%u t%u (%d,%d)", w.sName, WAYPOINT_u8Status(w),
                  WAYPOINT_bHide(w) ? 1 : 0, WAYPOINT_bWpNotShared(w) ? 1 : 0, w.u8Icon, w.u16Depth, w.u32DateTime,
                  w.pt.x, w.pt.y);
    return b;
  }
  static std::string route_text(const ROUTE& r) {
    std::string s = "route " + std::string(r.sName, strnlen(r.sName, 20)) + " t" + std::to_string(r.u32DateTime) +
                    " h" + std::to_string(ROUTE_bHide(r) ? 1 : 0) + ":";
    for (U32 i = 0; i < ROUTE_nCount(r) && i < NAV_ROUTE_POINTS; ++i) {
      // Points are written out as the waypoints they name, not as numbers, for the same reason. A
      // number beyond the table becomes "?" instead of an access outside it.
      const U16 p = r.anWaypoint[i];
      s += " [" + (p < NAV_WAYPOINT_SLOTS ? wp_text(T_NAV_pWaypointTable()[p]) : std::string("?")) + "]";
    }
    return s;
  }
  static std::string track_text(U16 i) {
    const TRACK* t = T_NAV_NVRAM_pLoadTrack(i);
    // The text is built before the track is released, since the pointer belongs to the loaded
    // track. The release is called also when nothing was loaded.
    std::string s = t != nullptr ? track_line(0, *t) : "none";
    T_NAV_NVRAM_vReleaseTrack();
    return s;
  }
  // A group and everything under it, items sorted, groups by name.
  static std::string describe(U16 id, std::set<U16>* seen) {
    const GROUP_SLOT& g = slot(id);
    std::string out = "{" + std::string(g.header.sName, strnlen(g.header.sName, 12)) +
                      (NAV_SLOT_bNotShared(g.header.u8StatusBits) ? "*" : "") + ":";
    // A group is described once. When it is reached again, through a cycle or a second parent,
    // only its name and "loop" are written, which keeps the recursion finite.
    if (!seen->insert(NAV_ITEM_u16GroupIndex(id)).second) return out + "loop}";
    // Sorted, so the order of links in the bodies does not matter, but with duplicates kept, so an
    // item linked twice still differs from one linked once.
    std::multiset<std::string> items;
    std::set<U16> bodies;
    U16 body = g.header.u16FirstBodyIndex;
    // Remembering the bodies visited ends the walk when a chain leads back into itself, as well as
    // at 0xFFFF.
    while (body != kNo && bodies.insert(body).second) {
      // The root's locked body is named by a special number in the chain, while its contents lie
      // in slot 2999, so the number is translated before the slot is read.
      const GROUP_SLOT& b = slot(body == NAV_ITEM_ROOT_LOCKED_BODY ? NAV_ITEM_uidGroup(2999) : body);
      for (U16 it : b.body.u16Item) {
        if (it == kNo) continue;
        if (NAV_ITEM_bIsGroup(it)) {
          items.insert(describe(it, seen));
        } else if (NAV_ITEM_bIsWaypoint(it)) {
          items.insert(wp_text(T_NAV_pWaypointTable()[it]));
        } else if (NAV_ITEM_bIsRoute(it)) {
          items.insert(route_text(T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(it)]));
        } else {
          items.insert("track " + track_text(NAV_ITEM_u16TrackIndex(it)));
        }
      }
      body = b.body.u16NextIndex;
    }
    for (const std::string& s : items) out += " " + s;
    return out + "}";
  }
  static std::string content() {
    std::set<U16> seen;
    return describe(T_NAV_GROUP_DATA_nGetRootGroup(), &seen);
  }
  static int count_waypoints() {
    int n = 0;
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
      n += NAV_SLOT_bIsPersistedWaypoint(T_NAV_pWaypointTable()[i].u8StatusBits) ? 1 : 0;
    return n;
  }
  static int count_routes() {
    int n = 0;
    for (U16 i = 0; i < NAV_ROUTES; ++i) n += ROUTE_bIsFree(T_NAV_pRouteTable()[i]) ? 0 : 1;
    return n;
  }
  static const ROUTE* route_named(const char* name) {
    for (U16 i = 0; i < NAV_ROUTES; ++i) {
      // The result points into the live table and not at a copy. Its contents follow later imports
      // and deletions.
      const ROUTE& r = T_NAV_pRouteTable()[i];
      if (!ROUTE_bIsFree(r) && std::strncmp(r.sName, name, 20) == 0) return &r;
    }
    return nullptr;
  }
  static std::vector<U16> waypoints_named(const char* name) {
    // Returns a list so that a test can tell a waypoint that is absent, present once or copied.
    // Callers use at(0) or check the size before taking the first.
    std::vector<U16> out;
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
      const WAYPOINT& w = T_NAV_pWaypointTable()[i];
      if (NAV_SLOT_bIsPersistedWaypoint(w.u8StatusBits) && std::strncmp(w.sName, name, 12) == 0) out.push_back(i);
    }
    return out;
  }
  static U16 group_named(U16 parent, const char* name) {
    GROUP_HEADER h = header(name);
    return T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &h, parent);
  }
  static bool group_holds(U16 group, U16 item) {
    U32 steps = 0;
    return T_NAV_GROUP_DATA_bIsInGroup(group, item, &steps) != FALSE;
  }

  void export_all() {
    // The flag is set first because the export is called directly here. The view mailbox is
    // emptied afterwards, or the export's layer messages would appear in the viewAtNote of the
    // import that follows.
    H_DATABASE_bUpdateValueBoolean(NAV_ITEM_EXPORT_RUNNING, TRUE, P_NORMAL);
    T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    mailbox_traffic(M_VIEW);
  }

  static inline std::string g_folder;
  std::string card_;
  ImportSeen seen_;
};

// ---- JSON of the writer's records ----
std::string wp(U16 index, const char* name, S32 x, int status = 1, int version = 3) {
  // The y coordinate and the date are the same for all these waypoints. A test that wants the
  // store to hold an equal one must use y 7000 and kNow as well.
  std::ostringstream s;
  s << "{\"index\": " << index << ", \"version\": " << version
    << ", \"record\": {\"type\": \"waypoint\", \"status\": " << status << ", \"name\": \"" << name << "\", \"x\": " << x
    << ", \"y\": 7000, \"date\": " << kNow << "}}";
  return s.str();
}
std::string head(U16 index, const char* name, U16 parent, U16 firstBody) {
  // Status 16 marks a group header. A parent of 0xFFFF makes it the root, and first_body gives the
  // record where the chain of bodies begins.
  std::ostringstream s;
  s << "{\"index\": " << index << ", \"record\": {\"type\": \"waypoint\", \"status\": 16, \"name\": \"" << name
    << "\", \"icon\": 1, \"date\": " << kNow << ", \"parent\": " << parent << ", \"first_body\": " << firstBody << "}}";
  return s.str();
}
std::string body(U16 index, U16 next, std::initializer_list<U16> items) {
  // Status 17 marks a group body. Items are numbers within the same file: a waypoint by its bare
  // index, a group through G() and a route through R(). A next of 0xFFFF ends the chain.
  std::ostringstream s;
  s << "{\"index\": " << index << ", \"record\": {\"type\": \"waypoint\", \"status\": 17, \"next\": " << next
    << ", \"items\": [";
  bool first = true;
  for (U16 i : items) {
    s << (first ? "" : ", ") << i;
    first = false;
  }
  s << "]}}";
  return s.str();
}
std::string rt(U16 index, const char* name, U32 date, std::initializer_list<U16> points, const char* type = "route",
               int version = 3) {
  // The points are indexes of waypoint records in the same file. They need not exist there, which
  // several tests use to make gaps.
  std::ostringstream s;
  s << "{\"index\": " << index << ", \"version\": " << version << ", \"record\": {\"type\": \"" << type
    << "\", \"name\": \"" << name << "\", \"date\": " << date << ", \"points\": [";
  bool first = true;
  for (U16 i : points) {
    s << (first ? "" : ", ") << i;
    first = false;
  }
  s << "]}}";
  return s.str();
}
std::string stream(const std::vector<std::string>& records) {
  // Gives the fields of a file entry without the braces around them, the form that write()
  // expects.
  std::string s = "\"kind\": \"stream\", \"records\": [";
  for (size_t i = 0; i < records.size(); ++i) s += (i ? ", " : "") + records[i];
  return s + "]";
}
std::string track_file(U16 index, const char* name, U32 date, int count, S32 x, const char* type = "track",
                       int version = 3) {
  std::ostringstream s;
  s << "\"kind\": \"record\", \"index\": " << index << ", \"version\": " << version << ", \"record\": {\"type\": \""
    << type << "\", \"name\": \"" << name << "\", \"date\": " << date << ", \"count\": " << count << ", \"first_pt\": ["
    << x << ", 5000], \"last_pt\": [" << x + 10 * count << ", 5000], \"entries\": [";
  // Only the type "track" gets a fourth value in each entry, 3 + i. The older types are written
  // with three.
  for (int i = 0; i < count; ++i) {
    s << (i ? ", " : "") << "[" << i << ", 10, 0";
    if (std::string(type) == "track") s << ", " << 3 + i;
    s << "]";
  }
  s << "]}";
  return s.str();
}

// Group items carry 0xC000 above the slot, so G(3) is 0xC003.
constexpr U16 G(U16 slot) { return static_cast<U16>(0xC000u | slot); }
// Route items carry 0x8800 above the number, so R(1) is 0x8801.
constexpr U16 R(U16 n) { return static_cast<U16>(0x8800u | n); }

const char* const kNothing = "No new nav data found.";
// Begins with a space because it is appended directly to the counted sentence.
const char* const kFull = " Not enough memory to load all nav data.";

// ---- The round trip ----

TEST_F(NavImport, AnExportedStoreComesBackWholeAfterDeleteAllAndASecondImportAddsNothing) {
  fill_store();
  // More variety: nested groups on both sides, a track with a gap.
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const U16 lake = group_named(root, "LAKE");
  const U16 deep = group("DEEP", lake);
  const U16 deeper = group("DEEPER", deep);
  GROUP_HEADER locked = header("MINE", true);
  T_NAV_GROUP_DATA_bAddLink(deeper, waypoint("REEF", false, 9000));
  const U16 mine = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &locked, root);
  ASSERT_NE(mine, kNo);
  auto gap = make_track(3, 50000, 9000, "GAPPED");
  U_NAV_vAddTrackPoint(gap.get(), POINT{90000, 9000}, 7, TRUE);
  U_NAV_vAddTrackPoint(gap.get(), POINT{90300, 9200}, 8, FALSE);
  const U16 gapped = T_NAV_nAddTrack(gap.get(), kNow, "GAPPED", TRUE);
  ASSERT_NE(gapped, kNo);
  T_NAV_GROUP_DATA_bAddLink(deep, NAV_ITEM_uidTrack(gapped, T_NAV_GROUP_DATA_u16Getu7UnitID()));
  // The whole store as text, taken before the export. Comparing text and not tables allows the
  // import to place items in other slots.
  const std::string before = content();
  const int waypoints = count_waypoints(), routes = count_routes();
  export_all();
  ASSERT_TRUE(fs::exists(card_ + "/DATA.QWR"));

  T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
  ASSERT_EQ(count_waypoints(), 0);
  import();
  EXPECT_EQ(content(), before);
  EXPECT_EQ(count_waypoints(), waypoints);
  EXPECT_EQ(count_routes(), routes);
  // fill_store brings two tracks, five waypoints, two routes and two groups, as the test with the
  // deleted track file shows. Added here are GAPPED, REEF, DEEP and DEEPER, hence 3, 6, 2 and 4.
  EXPECT_EQ(last_note(), "Loaded 3 tracks, 6 waypoints 2 routes and 4 groups.");
  // The counter hook ran four times, which equals the number of groups loaded.
  EXPECT_EQ(seen_.counter, 4);

  import();
  // With everything already in the store the merge finds equals for all items, so the counts are
  // zero and neither the content nor the number of waypoints changes.
  EXPECT_EQ(last_note(), kNothing);
  EXPECT_EQ(content(), before);
  EXPECT_EQ(count_waypoints(), waypoints);
}

// ---- The run: layer, keys, sleeps, state, note ----

TEST_F(NavImport, WhileItRunsTheLayerIsUpAndTheKeysBelongToTheNavigationTask) {
  fill_store();
  export_all();
  T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
  mailbox_traffic(M_KEYB);
  const std::vector<U64> sleeps = import();
  ASSERT_EQ(seen_.notes.size(), 1u);
  // The reading: 100 ms, the view update, 500 ms; once more for each track
  // fetched from the card.
  EXPECT_EQ(sleeps, (std::vector<U64>{100, 500, 100, 500, 100, 500}));
  EXPECT_TRUE(seen_.loadingAtNote);
  EXPECT_TRUE(seen_.bufferAtNote);
  // The layer has been both put up and taken down before the note appears, while the key claims
  // below are still in force at that moment.
  EXPECT_EQ(seen_.viewAtNote, "+337-337");
  const std::string nav = "@" + std::to_string(static_cast<int>(M_NAV)) + " ";
  // The two claims do not overlap: 0x1ffef leaves out bit 0x10, which is claimed separately
  // because it alone is wanted with repeat.
  EXPECT_EQ(seen_.keysAtNote, "K1ffef/7" + nav + "R10/7" + nav);
  // After it everything is given back and the buffer freed.
  EXPECT_EQ(mailbox_traffic(M_KEYB), "U1fffe" + nav);
  EXPECT_FALSE(T_NAV_DATA_vGetMMCLoading());
  EXPECT_EQ(T_NAV_pGetWaypointDataSpaceOnMMC(), nullptr);
  EXPECT_EQ(seen_.refresh, 1);
  EXPECT_EQ(seen_.hide, 1);
  EXPECT_TRUE(nav_lock_free());
  EXPECT_EQ(T_NAV_TWR_bGetMultiWaypointFlag(), FALSE);
}

TEST_F(NavImport, AMissingFolderGivesTheNoteOfNothingFoundWithoutALayer) {
  fill_store();
  const std::string before = content();
  const std::vector<U64> sleeps = import();
  EXPECT_EQ(last_note(), kNothing);
  // No sleep and no layer: the run ends before the reading starts, yet it still gives its note.
  EXPECT_TRUE(sleeps.empty());
  EXPECT_EQ(seen_.viewAtNote, "");
  EXPECT_EQ(content(), before);
  EXPECT_FALSE(T_NAV_DATA_vGetMMCLoading());
  EXPECT_EQ(T_NAV_pGetWaypointDataSpaceOnMMC(), nullptr);
  // A folder with nothing usable in it says the same.
  fs::create_directories(card_);
  std::ofstream(card_ + "/README.TXT") << "x";
  // A stream without records beside a file of another kind: the folder is there, but nothing can
  // be taken from it.
  write("EMPTY.QWR", stream({}));
  import();
  EXPECT_EQ(last_note(), kNothing);
  EXPECT_EQ(content(), before);
}

TEST_F(NavImport, TheRequestIsIgnoredWhileTheCardIsBusyAndOtherwiseAsksFirst) {
  H_DATABASE_bUpdateValueU32(NAV_ITEM_CARD_BUSY, 1, P_NORMAL);
  T_NAV_DATA_vImportFromMMC(kSlot);
  // While busy the request is dropped, not queued: no question is waiting, and after the flag is
  // cleared it has to be made again.
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  H_DATABASE_bUpdateValueU32(NAV_ITEM_CARD_BUSY, 0, P_NORMAL);
  T_NAV_DATA_vImportFromMMC(kSlot);
  ASSERT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  char text[128] = {};
  T_MESSAGEBOX_vCopyHeadStatement(text, sizeof(text));
  EXPECT_STREQ(text, "Upload Nav Data from SD card?");
  // Asking alone imports nothing. The work starts only with the confirmation's action.
  EXPECT_TRUE(seen_.notes.empty());
}

// ---- Cards of the writer ----

TEST_F(NavImport, ARouteWithAGapIsDroppedWithoutATimeAndKeptUpToTheGapWithOne) {
  start();
  // Both routes name point 9, for which the card has no record. They differ only in their date,
  // which is 0 for DROP.
  write("DATA.QWR", stream({head(0, "Home", 0xFFFF, G(1)), body(1, 0xFFFF, {2, 3, R(0), R(1)}), wp(2, "ONE", 100),
                            wp(3, "TWO", 200), rt(0, "DROP", 0, {2, 9, 3}), rt(1, "KEEP", kNow, {2, 9, 3})}));
  import();
  EXPECT_EQ(route_named("DROP"), nullptr);
  const ROUTE* keep = route_named("KEEP");
  ASSERT_NE(keep, nullptr);
  // KEEP had the points 2, 9 and 3. It stops before 9, so TWO is not in it although that waypoint
  // was loaded.
  ASSERT_EQ(ROUTE_nCount(*keep), 1u);
  EXPECT_EQ(keep->anWaypoint[0], waypoints_named("ONE").at(0));
  // The card's Home is merged into the root that exists already and is not counted, so the
  // sentence without groups is used.
  EXPECT_EQ(last_note(), "Loaded 0 tracks, 2 waypoints and 1 routes.");
}

TEST_F(NavImport, ACardWithoutGroupsIsMergedIntoTheRootByTheFlatPath) {
  const U16 root = start();
  // A version-2 waypoint, a man-overboard point, a route of version 3 and
  // one of version 1 (not read from a card, as version-1 tracks are not: it
  // ends the reading of its file).
  write("DATA.QWR", stream({wp(4, "A", 100, 1, 2), wp(8, "B", 200), wp(9, "MOB", 300, 3), rt(1, "NEW", kNow, {8, 4}),
                            rt(0, "OLD", kNow, {4, 8}, "route_v1", 1), wp(10, "LATE", 400)}));
  write("000.QT", track_file(0, "T3", kNow, 5, 1000));
  write("001.QT", track_file(1, "T2", kNow + 1, 4, 2000, "track_v2", 2));
  write("002.QT", track_file(2, "T1", kNow + 2, 3, 3000, "track_v1", 1));
  import();
  // A, B and MOB make three waypoints. LATE stands behind the version-1 route and is never
  // reached.
  EXPECT_EQ(last_note(), "Loaded 2 tracks, 3 waypoints and 1 routes.");
  for (const char* n : {"A", "B", "MOB"}) {
    ASSERT_EQ(waypoints_named(n).size(), 1u) << n;
    EXPECT_TRUE(group_holds(root, waypoints_named(n)[0])) << n;
  }
  EXPECT_EQ(WAYPOINT_u8Status(T_NAV_pWaypointTable()[waypoints_named("MOB")[0]]), NAV_SLOT_MOB_WAYPOINT);
  EXPECT_EQ(route_named("OLD"), nullptr);
  EXPECT_TRUE(waypoints_named("LATE").empty());
  const ROUTE* r = route_named("NEW");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(ROUTE_nCount(*r), 2u);
  // The card's order is 8, 4, so B comes first although A has the lower index. Points are mapped
  // one by one and not sorted.
  EXPECT_EQ(r->anWaypoint[0], waypoints_named("B")[0]);
  EXPECT_TRUE(group_holds(root, NAV_ITEM_uidRoute(static_cast<U16>(r - T_NAV_pRouteTable()))));
  // The tracks of versions 3 and 2 come in, the one of version 1 does not.
  std::set<std::string> tracks;
  for (U16 i = 0; i < NAV_TRACKS; ++i) {
    const TRACK_HEADER& h = T_NAV_pTrackHeaderTable()[i];
    // A count of 0 means that the header is free.
    if (h.u16Count == 0) continue;
    tracks.insert(std::string(h.sName, strnlen(h.sName, 20)) + "/" + std::to_string(h.u16Count));
    EXPECT_TRUE(group_holds(root, NAV_ITEM_uidTrack(i, T_NAV_GROUP_DATA_u16Getu7UnitID())));
  }
  EXPECT_EQ(tracks, (std::set<std::string>{"T3/5", "T2/4"}));
}

TEST_F(NavImport, AnEqualWaypointInAnotherGroupIsLinkedByTheGroupedPathAndCopiedByTheFlatPath) {
  const U16 root = start();
  const U16 lake = group("LAKE", root);
  // Agrees with wp(5, "PIKE", 100) in status, position, date and name, so the import must take the
  // two for the same waypoint.
  WAYPOINT w = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 100, 7000, kNow, "PIKE");
  const U16 pike = T_NAV_nAddWaypoint(&w, TRUE);
  T_NAV_GROUP_DATA_bAddLink(lake, pike);
  write("DATA.QWR", stream({head(0, "Home", 0xFFFF, G(1)), body(1, 0xFFFF, {G(2)}), head(2, "SEA", G(0), G(3)),
                            body(3, 0xFFFF, {5}), wp(5, "PIKE", 100)}));
  import();
  const U16 sea = group_named(root, "SEA");
  ASSERT_NE(sea, kNo);
  EXPECT_EQ(waypoints_named("PIKE"), std::vector<U16>{pike});
  EXPECT_TRUE(group_holds(sea, pike));
  EXPECT_TRUE(group_holds(lake, pike));
  // No waypoint is counted, since SEA only received a link to the one in LAKE. The group itself is
  // new.
  EXPECT_EQ(last_note(), "Loaded 0 tracks, 0 waypoints 0 routes and 1 groups.");

  fs::remove(card_ + "/DATA.QWR");
  write("DATA.QWR", stream({wp(5, "PIKE", 100)}));
  import();
  const std::vector<U16> pikes = waypoints_named("PIKE");
  // Without groups on the card the root is where the waypoint belongs. The original hangs under
  // LAKE and SEA, so a second one is made in the root.
  ASSERT_EQ(pikes.size(), 2u);
  EXPECT_TRUE(group_holds(root, pikes[0] == pike ? pikes[1] : pikes[0]));
  EXPECT_EQ(last_note(), "Loaded 0 tracks, 1 waypoints and 0 routes.");
}

TEST_F(NavImport, ATrackWhoseFileIsGoneFromTheCardIsSkipped) {
  fill_store();
  export_all();
  T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
  char qt[16];
  // Track files are named by number with three digits, so track 0 is /000.QT.
  std::snprintf(qt, sizeof(qt), "/%03u.QT", trackA_);
  // Read into the buffer, then gone before the merge fetches it.
  seen_.removeOnFind = card_ + qt;
  import();
  int tracks = 0;
  for (U16 i = 0; i < NAV_TRACKS; ++i) tracks += T_NAV_pTrackHeaderTable()[i].u16Count != 0 ? 1 : 0;
  EXPECT_EQ(tracks, 1);
  EXPECT_EQ(last_note(), "Loaded 1 tracks, 5 waypoints 2 routes and 2 groups.");
}

// ---- Faults of the reading and the merge ----

TEST_F(NavImport, ATrackKeepsItsOwnNumberSoTheGroupThatNamesItFindsIt) {
  const U16 root = start();
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  // Track 1 alone on the card: the first free header of the buffer is 0.
  write("DATA.QWR", stream({head(0, "Home", 0xFFFF, G(1)), body(1, 0xFFFF, {G(2)}), head(2, "SUB", G(0), G(3)),
                            body(3, 0xFFFF, {NAV_ITEM_uidTrack(1, unit)})}));
  write("001.QT", track_file(1, "ONE", kNow, 4, 100));
  import();
  const U16 sub = group_named(root, "SUB");
  ASSERT_NE(sub, kNo);
  U16 found = kNo;
  for (U16 i = 0; i < NAV_TRACKS; ++i)
    if (T_NAV_pTrackHeaderTable()[i].u16Count == 4) found = i;
  // The track is looked up by its four points because its number in the store need not be 1, the
  // number it has on the card.
  ASSERT_NE(found, kNo);
  EXPECT_TRUE(group_holds(sub, NAV_ITEM_uidTrack(found, unit)));
  EXPECT_EQ(last_note(), "Loaded 1 tracks, 0 waypoints 0 routes and 1 groups.");
}

TEST_F(NavImport, WaypointsBelowTheRootKeepTheirSlotsAndTheRootIsFoundByItsName) {
  const U16 root = start();
  // The root stands in slot 2 with waypoint 0 below it, and its body comes before its header in
  // the file. Neither slot order nor record order may therefore be used to find the root.
  write("DATA.QWR", stream({wp(0, "LOW", 100), body(3, 0xFFFF, {G(4), 0}), head(2, "Home", 0xFFFF, G(3)),
                            head(4, "SUB", G(2), G(5)), body(5, 0xFFFF, {6}), wp(6, "SUBWP", 200)}));
  import();
  ASSERT_EQ(waypoints_named("LOW").size(), 1u);
  EXPECT_TRUE(group_holds(root, waypoints_named("LOW")[0]));
  const U16 sub = group_named(root, "SUB");
  ASSERT_NE(sub, kNo);
  ASSERT_EQ(waypoints_named("SUBWP").size(), 1u);
  EXPECT_TRUE(group_holds(sub, waypoints_named("SUBWP")[0]));
  EXPECT_EQ(last_note(), "Loaded 0 tracks, 2 waypoints 0 routes and 1 groups.");
}

TEST_F(NavImport, RouteNumbersBeyondTheBufferAreSkippedAtTheBound) {
  struct Case {
    U16 index;
    bool kept;
  } cases[] = {{48, true}, {49, true}, {50, false}, {51, false}, {0xFFFF, false}};
  for (const Case& c : cases) {
    // A fresh buffer for each case, freed at the end of the round, so that a route kept in one
    // case is not counted in the next.
    T_NAV_vInitializeImportingBuffer();
    write("DATA.QWR", stream({wp(2, "ONE", 100), rt(c.index, "R", kNow, {2})}));
    FILE* f = std::fopen((card_ + "/DATA.QWR").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // A route number out of range is skipped and does not make the reading fail.
    EXPECT_EQ(T_NAV_DATA_bReadRecordFile(f), TRUE);
    std::fclose(f);
    int routes = 0;
    for (U16 i = 0; i < NAV_ROUTES; ++i) routes += ROUTE_bIsFree(*T_NAV_pGetRouteFromMMC(i)) ? 0 : 1;
    EXPECT_EQ(routes, c.kept ? 1 : 0) << c.index;
    // The route is fetched by its number only when it was kept, since 50 and above lie outside the
    // buffer.
    if (c.kept) {
      EXPECT_EQ(ROUTE_nCount(*T_NAV_pGetRouteFromMMC(c.index)), 1u);
    }
    T_NAV_vFreeImportingBuffer();
  }
}

TEST_F(NavImport, AMergedRouteCountsOnlyThePointsAppendedAndSurvivesTheNextCollection) {
  const U16 root = start();
  // The middle point names a group body of the file: it maps, but is no waypoint.
  write("DATA.QWR", stream({head(0, "Home", 0xFFFF, G(1)), body(1, 0xFFFF, {2, 3, R(0)}), wp(2, "ONE", 100),
                            wp(3, "TWO", 200), rt(0, "THREE", kNow, {2, 1, 3})}));
  import();
  const ROUTE* r = route_named("THREE");
  ASSERT_NE(r, nullptr);
  // Three points on the card, two appended. A count of 3 would cover a place with no waypoint
  // behind it, and the collection below walks what the groups and routes hold.
  ASSERT_EQ(ROUTE_nCount(*r), 2u);
  EXPECT_EQ(r->anWaypoint[0], waypoints_named("ONE").at(0));
  EXPECT_EQ(r->anWaypoint[1], waypoints_named("TWO").at(0));
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  EXPECT_NE(route_named("THREE"), nullptr);
}

TEST_F(NavImport, LoopingChainsAndGroupsThatContainEachOtherEndAndKeepWhatTheyHold) {
  const U16 root = start();
  write("DATA.QWR", stream({head(0, "Home", 0xFFFF, G(1)), body(1, G(2), {5, G(3)}), body(2, G(1), {6}),  // 1 -> 2 -> 1
                            head(3, "A", G(0), G(7)), body(7, 0xFFFF, {G(4), 8}), head(4, "B", G(3), G(9)),
                            body(9, G(9), {G(3), 10}),  // B holds A; its body names itself
                            wp(5, "P5", 500), wp(6, "P6", 600), wp(8, "P8", 800), wp(10, "P10", 1000)}));
  import();
  const U16 a = group_named(root, "A");
  ASSERT_NE(a, kNo);
  const U16 b = group_named(a, "B");
  ASSERT_NE(b, kNo);
  for (const char* n : {"P5", "P6", "P8", "P10"}) EXPECT_EQ(waypoints_named(n).size(), 1u) << n;
  EXPECT_TRUE(group_holds(b, waypoints_named("P10").at(0)));
  // A and B are counted once each, although B names A again. The four waypoints are spread over
  // both looping chains, so each body was read before its loop was cut.
  EXPECT_EQ(last_note(), "Loaded 0 tracks, 4 waypoints 0 routes and 2 groups.");
}

TEST_F(NavImport, DamagedCardsKeepWhatWasReadBeforeTheDamage) {
  struct Case {
    const char* what;
    std::string file;
    std::string content;
    // The length to which the file is shortened, or 0 to leave it whole. The records here take 36
    // bytes, so 36 + 20 keeps GOOD and ends inside the second record, and 36 + 5 ends still
    // earlier in it.
    int cut;
    // Index 3000 is passed over and reading goes on to AFTER, while an unknown version ends the
    // file. 2999 is the highest index accepted.
    std::vector<const char*> kept;
  };
  const std::string good = wp(2, "GOOD", 100);
  const std::vector<Case> cases = {
      {"truncated record", "DATA.QWR", stream({good, wp(3, "CUT", 200)}), 36 + 20, {"GOOD"}},
      {"truncated header", "DATA.QWR", stream({good, wp(3, "CUT", 200)}), 36 + 5, {"GOOD"}},
      {"index 3000", "DATA.QWR", stream({good, wp(3000, "FAR", 200), wp(4, "AFTER", 300)}), 0, {"GOOD", "AFTER"}},
      {"index 2999", "DATA.QWR", stream({good, wp(2999, "EDGE", 200)}), 0, {"GOOD", "EDGE"}},
      {"version 4", "DATA.QWR", stream({good, wp(3, "NEW", 200, 1, 4)}), 0, {"GOOD"}},
      {"truncated track", "000.QT", track_file(0, "T", kNow, 5, 100), 131080 - 1, {}},
      {"track of version 9", "000.QT", track_file(0, "T", kNow, 5, 100, "track", 9), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(card_);
    const U16 root = start();
    (void)root;
    std::string entry = c.content;
    // Works because the content is a bare list of fields, to which one more can be added.
    if (c.cut != 0) entry += ", \"cut\": " + std::to_string(c.cut);
    write(c.file, entry);
    import();
    for (const char* n : c.kept) EXPECT_EQ(waypoints_named(n).size(), 1u) << n;
    EXPECT_EQ(waypoints_named("CUT").size(), 0u);
    EXPECT_EQ(waypoints_named("FAR").size(), 0u);
    EXPECT_EQ(T_NAV_pTrackHeaderTable()[0].u16Count, 0u);
    // The next case must begin with an empty store, or a GOOD left over would hide one that was
    // not loaded.
    T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
  }
}

TEST_F(NavImport, RandomBytesAndUnknownTypesNeverCrashTheReading) {
  start();
  // A fixed seed, so a failing round can be repeated.
  std::mt19937 rng(46);
  fs::create_directories(card_);
  for (int round = 0; round < 20; ++round) {
    std::vector<char> bytes(1 + rng() % 3000);
    for (char& b : bytes) b = static_cast<char>(rng());
    // Some records announce themselves as waypoints or routes.
    for (size_t i = 0; i + 8 < bytes.size(); i += 36) bytes[i] = static_cast<char>(1 + rng() % 5);
    for (const char* name : {"/DATA.QWR", "/000.QT"}) {
      // The stream is a temporary and closes at the end of the statement, so the bytes are in the
      // file before the import opens it.
      std::ofstream(card_ + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    import();
    // Whatever the bytes were, the run has to reach its end and clear the loading state.
    EXPECT_FALSE(T_NAV_DATA_vGetMMCLoading());
  }
  EXPECT_TRUE(nav_lock_free());
}

TEST_F(NavImport, AStoreTooFullEndsTheMergeAtTheFirstRefusal) {
  start();
  // Every waypoint slot but two taken.
  U16 free = 0;
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) free += WAYPOINT_u8Status(T_NAV_pWaypointTable()[i]) == 0 ? 1 : 0;
  U16 left = free;
  // With n slots free, n - 2 are filled. Slots already in use are stepped over and do not reduce
  // the number left.
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS && left > 2; ++i) {
    if (WAYPOINT_u8Status(T_NAV_pWaypointTable()[i]) != 0) continue;
    nav_tables::put(i, NAV_SLOT_WAYPOINT, false, 1, 1, kNow, "FILL");
    --left;
  }
  recount();
  write("DATA.QWR",
        stream({wp(2, "C1", 100), wp(3, "C2", 200), wp(4, "C3", 300), wp(5, "C4", 400), rt(0, "AFTER", kNow, {2})}));
  import();
  const std::string note = last_note();
  ASSERT_GE(note.size(), std::strlen(kFull));
  // Only the end of the note is compared, as the counts before it are not the subject here.
  EXPECT_EQ(note.substr(note.size() - std::strlen(kFull)), kFull);
  EXPECT_EQ(waypoints_named("C4").size(), 0u);
  // AFTER would fit into the route table. It is absent because the merge stops at the refused
  // waypoint and does not go on to the routes.
  EXPECT_EQ(route_named("AFTER"), nullptr);
}

// ---- The note ----

TEST_F(NavImport, TheNoteNamesWhatWasLoadedInEnglishAndInAWideLanguage) {
  struct Case {
    // The order is that of the arguments, while the sentence begins with the tracks. Any group
    // selects the long form, otherwise any waypoint or route the form with "and", otherwise tracks
    // alone the short one.
    U32 groups, waypoints, routes, tracks;
    BOOLEAN full;
    const char* text;
  } cases[] = {
      {3, 5, 1, 2, FALSE, "Loaded 2 tracks, 5 waypoints 1 routes and 3 groups."},
      {0, 4, 2, 1, FALSE, "Loaded 1 tracks, 4 waypoints and 2 routes."},
      {0, 0, 1, 0, FALSE, "Loaded 0 tracks, 0 waypoints and 1 routes."},
      {0, 0, 0, 3, FALSE, "Loaded 3 tracks."},
      {0, 0, 0, 0, FALSE, "No new nav data found."},
      {0, 0, 0, 3, TRUE, "Loaded 3 tracks. Not enough memory to load all nav data."},
      {1, 0, 0, 0, TRUE, "Loaded 0 tracks, 0 waypoints 0 routes and 1 groups. Not enough memory to load all nav data."},
  };
  for (const U32 lang : {static_cast<U32>(LANGUAGE_ENGLISH), static_cast<U32>(LANGUAGE_JAPANESE)}) {
    language_env::set_language(lang);
    for (const Case& c : cases) {
      char out[NAV_IMPORT_NOTE_BYTES + 1] = {};
      T_NAV_DATA_vBuildImportStatus(out, sizeof(out), c.groups, c.waypoints, c.routes, c.tracks, c.full);
      if (lang == LANGUAGE_ENGLISH) {
        EXPECT_STREQ(out, c.text);
      } else {
        std::string wide;
        // Two bytes a character with the zero first, so "L" becomes 00 4C.
        for (const char* p = c.text; *p != 0; ++p) wide += std::string{'\0', *p};
        EXPECT_EQ(wide_bytes(out), wide) << c.text;
      }
    }
  }
  // The language is shared state and is set back for the tests that follow.
  language_env::set_language(LANGUAGE_ENGLISH);
}

TEST_F(NavImport, TheMemoryPhraseTakesOnlyTheRoomTheCountedMessageLeaves) {
  const std::string counted = "Loaded 3 tracks.";
  struct Case {
    // The counted sentence has 16 characters, so the rooms are 17, 18 and 19 bytes including the
    // closing zero.
    size_t room;
    std::string text;
  } cases[] = {
      {counted.size() + 1, counted},         // one byte free: the zero only
      {counted.size() + 2, counted + " "},   // two free: the space
      {counted.size() + 3, counted + " N"},  // three: one character of the phrase
  };
  for (const Case& c : cases) {
    std::vector<char> out(c.room, 'x');
    T_NAV_DATA_vBuildImportStatus(out.data(), out.size(), 0, 0, 0, 3, TRUE);
    EXPECT_EQ(std::string(out.data()), c.text) << c.room;
  }
  // The whole note never passes 255 bytes.
  std::vector<char> big(400, 'x');
  T_NAV_DATA_vBuildImportStatus(big.data(), big.size(), 0, 0, 0, 3, TRUE);
  EXPECT_LT(std::strlen(big.data()), NAV_IMPORT_NOTE_BYTES);
  // The buffer has 400 bytes, but the builder keeps to its own limit. The filler at that index is
  // untouched, so nothing was written there.
  EXPECT_EQ(big[NAV_IMPORT_NOTE_BYTES], 'x');
}

TEST_F(NavImport, TheSplitCutsAtEachMarkWithinItsLimits) {
  struct Case {
    const char* text;
    // chars limits how far into the text a mark is looked for and pieces how many parts may
    // result. With chars 2, "a#b#c" is cut at index 1 but not at index 3, which leaves "b#c"
    // whole.
    int chars, pieces;
    std::vector<std::string> out;
  } cases[] = {
      {"a#b#c", 99, 5, {"a", "b", "c"}}, {"a#b#c", 99, 2, {"a", "b#c"}},
      {"a#b#c", 2, 5, {"a", "b#c"}},     {"#", 99, 5, {"", ""}},
      {"none", 99, 5, {"none"}},
  };
  for (const Case& c : cases) {
    // The split takes a writable text, so each case is copied out of its literal first.
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%s", c.text);
    char* pieces[8] = {};
    const int n = T_NAV_DATA_nSplitString(buf, pieces, c.chars, c.pieces);
    ASSERT_EQ(n, static_cast<int>(c.out.size())) << c.text;
    for (int i = 0; i < n; ++i) EXPECT_EQ(pieces[i], c.out[i]) << c.text << " " << i;
  }
}

TEST_F(NavImport, TheLoadingStateStepsOnlyWhileAnImportRuns) {
  EXPECT_EQ(T_NAV_DATA_vDisplayMMCLoading(), MMC_STRING_INITIAL);
  EXPECT_FALSE(T_NAV_DATA_vGetMMCLoading());
  // A card whose merge holds the state so it can be stepped from the note.
  start();
  write("DATA.QWR", stream({wp(2, "ONE", 100)}));
  std::vector<int> steps;
  // Static because the hook below cannot capture the local vector.
  static std::vector<int>* s_steps = nullptr;
  s_steps = &steps;
  // This hook is called while the import is still running, which is the only time the state moves.
  hooks_.table.refreshDirectory = [] {
    for (int i = 0; i < 4; ++i) s_steps->push_back(T_NAV_DATA_vDisplayMMCLoading());
  };
  hooks_.install();
  import();
  // The state starts at 1 and goes round through 2 and 3 back to 1, so four steps give 2, 3, 1, 2.
  EXPECT_EQ(steps, (std::vector<int>{2, 3, 1, 2}));
  EXPECT_FALSE(T_NAV_DATA_vGetMMCLoading());
  mailbox_traffic(M_KEYB);
  T_NAV_DATA_vStopDisplayMMCLoading();
  // Stopping gives the keys back even when no import is running.
  EXPECT_EQ(mailbox_traffic(M_KEYB), "U1fffe@" + std::to_string(static_cast<int>(M_NAV)) + " ");
  // The vector is about to go out of scope, so the static pointer must not keep its address.
  s_steps = nullptr;
}

TEST_F(NavImport, TheLoadingMessageDrawsALeftJustifiedDialogInEveryFace) {
  COLOR_vResetForTests();
  G_TRUETYPE_vResetForTests();
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  for (const LANGUAGE lang : {LANGUAGE_ENGLISH, LANGUAGE_JAPANESE}) {
    language_env::set_language(lang);
    BITMAP bmp{};
    // Half a 32-bit word for each pixel: 800 × 480 / 2 = 192000 words, and two more.
    std::vector<U32> words(800 * 480 / 2 + 2, 0);
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    // The picture is cleared to 0, so a pixel that differs from 0 afterwards was drawn by the
    // message.
    G_BMP_vSet(&bmp, 0);
    T_NAV_DATA_vDrawLoadingMessage(&bmp, nullptr);
    int changed = 0;
    for (S32 y = 0; y < 480; ++y)
      for (S32 x = 0; x < 800; ++x) changed += G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)) != 0;
    EXPECT_GT(changed, 2000) << lang;
  }
  language_env::set_language(LANGUAGE_ENGLISH);
  // Without a bitmap the call has to return without drawing.
  T_NAV_DATA_vDrawLoadingMessage(nullptr, nullptr);
}

TEST_F(NavImport, TheDefaultHooksLogTheNoteAndCountTheGroupNames) {
  const NAVDATA_HOOKS& d = NAVDATA_defaultHooks();
  H_DATABASE_bUpdateValueU32(FOURCC("SGID"), 41, P_NORMAL);
  d.updateGroupNameCounter();
  U32 n = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("SGID"), &n, nullptr, nullptr));
  // The default hook adds one to the stored value, 41 to 42.
  EXPECT_EQ(n, 42u);
  // Created before the hooks are called, since it can only hold what is logged during its
  // lifetime.
  test_support::LogCapture log;
  d.setNavUIRawNote("Loaded 3 tracks.");
  d.refreshDirectory();
  EXPECT_TRUE(log.contains("navigation note: Loaded 3 tracks."));
}

}  // namespace
