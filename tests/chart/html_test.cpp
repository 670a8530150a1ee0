// The pilot-book page task: home page detection, URL rules, page loading
// with its buttons and comment anchor, the keys and the selection order, the
// drawing of the scroll bar and the pane, and the page-file calls.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chart/t_html.h"
#include "chart/t_html_fileio.h"
#include "chart/t_html_url.h"
#include "chart_env.h"
#include "graphics/g_bmp.h"
#include "graphics/g_color.h"
#include "pbp_writer.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "ui/u_keyboard.h"
#include "vendorkit/vendorkit_hooks.h"

namespace {

using chart_test::ChartTaskTest;
using pbp_test::PAGE;

// Both folders end in a slash, so a page name is appended directly. They are unit paths:
// root_.host() turns them into host paths before a test writes a file, while the task is given the
// unit form.
constexpr const char* kPb0 = "/mnt/mmc0/vendor/charts/pb/";
constexpr const char* kPb1 = "/mnt/mmc1/vendor/charts/pb/";

// One load message taken from the task's mailbox.
struct LOAD {
  bool posted = false;
  std::string url;  // "" for none
  // Keeps a message without a URL apart from one with an empty URL, since url is "" in both cases.
  // The pane test relies on it to recognise a plain reload request.
  bool hasUrl = false;
  std::string comment;
  HTML_DEVICE device = HTML_DEVICE_UNDEF;
  BOOLEAN relative = FALSE;
};

// Takes every message of the task's mailbox; the load messages are returned
// in order (their blocks freed).
std::vector<LOAD> drain() {
  std::vector<LOAD> out;
  // The loop runs until the mailbox gives null, so a second drain() straight after the first
  // returns an empty vector.
  while (MSGHEADER* msg = L_MBOX_Receive(M_HTML)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_HTML_LOAD_URL) {
      const auto* m = reinterpret_cast<const MSG_HTML_LOAD_URL*>(msg);
      LOAD l;
      l.posted = true;
      l.hasUrl = m->pURL != nullptr;
      // The text is copied into the LOAD here because the block behind the pointer is freed a few
      // lines below.
      if (m->pURL != nullptr) l.url = m->pURL;
      if (m->pSearchComment != nullptr) l.comment = m->pSearchComment;
      l.device = m->eDevice;
      l.relative = m->bRelative;
      if (m->pURL != nullptr) H_MEMORY_vFree(m->pURL);
      if (m->pSearchComment != nullptr) H_MEMORY_vFree(m->pSearchComment);
      out.push_back(l);
    }
    // Each message is released, whatever its command, but only load messages are reported. An
    // empty result therefore means that no load was posted, not that the mailbox was empty.
    H_MEMORY_vDumpMail(msg);
  }
  return out;
}

// Copies the text with its terminating zero into a block from the task's own allocator. load()
// passes such blocks to T_HTML_bLoadPage and does not free them itself, so a string literal or a
// std::string buffer must not take their place.
char* block(const std::string& s) {
  auto* b = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(s.size() + 1)));
  std::memcpy(b, s.c_str(), s.size() + 1);
  return b;
}

// Fixture for the page task. It gives each test a temporary file root, a fresh database, the real
// page-file calls behind the vendor hooks, and two bitmap buffers. The browser itself is not
// started here: tests that need it call init_browser(), then write their pages, then call load().
class HtmlTest : public ChartTaskTest {
 protected:
  void SetUp() override {
    root_.activate();
    ChartTaskTest::SetUp();
    H_DATABASE_vInit();
    // The colour table is global and the drawing tests overwrite entries of it, so a full copy is
    // taken here and put back in TearDown.
    saved_colors_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES);
    // The hooks are static because their address is handed over and has to stay valid after SetUp
    // returns. They start from the defaults and replace just the six page-file calls, so page
    // loading reads through the same pb_ functions that PageFileTest checks directly.
    static const VENDORKIT_HOOKS hooks = [] {
      VENDORKIT_HOOKS h = VENDORKIT_defaultHooks();
      h.pb_fileopen = pb_fileopen;
      h.pb_fileclose = pb_fileclose;
      h.pb_readbyte = pb_readbyte;
      h.pb_readword = pb_readword;
      h.pb_readlong = pb_readlong;
      h.pb_readblock = pb_readblock;
      return h;
    }();
    VENDORKIT_vSetHooks(&hooks);
    // The browser state outlives a fixture object, so it is reset both before and after each test.
    // Without this, a page or selection from one test would show in the next.
    T_HTML_vResetForTests();
    // init_browser() passes the raw data pointers of both buffers to the task, so neither vector
    // may be resized after that call.
    buffer0_.assign(HTML_BITMAP_WORDS, 0);
    buffer1_.assign(HTML_BITMAP_WORDS, 0);
  }
  void TearDown() override {
    // Frees the messages a test left behind, together with their URL and comment blocks, so that
    // the next test starts with an empty mailbox.
    drain();
    T_HTML_vResetForTests();
    // Takes the hooks out again, so tests outside this fixture do not run with the page-file calls
    // installed here.
    VENDORKIT_vSetHooks(nullptr);
    std::copy(saved_colors_.begin(), saved_colors_.end(), gCOLOR_pcolColorTable);
    ChartTaskTest::TearDown();
  }

  // Kept out of SetUp because some tests need the state before the browser exists, such as the
  // pane test, which first draws the empty colour.
  void init_browser() {
    T_HTML_vInitBrowser(0, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FOURCC("SZCH"), RES_HTML,
                        buffer0_.data(), buffer1_.data());
  }
  // Stores the current view and pane under the two database items that T_HTML_bIsMyView falls back
  // on when it is given UNKNOWN_VIEW or UNKNOWN_SPLIT. Key tests must call this first, because
  // keys are ignored while another view is current.
  void set_view(S32 view, S32 pane) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("CVEW"), view, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("CVAS"), pane, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The array reference accepts just a four-character literal with its terminator, so an item name
  // of another length does not compile.
  void card(const char (&item)[5], BOOLEAN present) {
    H_DATABASE_bUpdateEverythingBoolean(FOURCC(item), present, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // Loads a page in the task's own thread (the load arms its jump buffer).
  BOOLEAN load(const std::string& url, HTML_DEVICE device, const char* comment = nullptr, BOOLEAN relative = FALSE) {
    // The lambda writes this local by reference, so run_in has to finish the lambda before load()
    // goes on to return the value.
    BOOLEAN result = FALSE;
    run_in(HTMLTASK, [&] {
      // A null comment stays null instead of becoming an empty block, so "no anchor asked for" and
      // "an empty anchor" remain different requests.
      result = T_HTML_bLoadPage(0, block(url), device, comment != nullptr ? block(comment) : nullptr, relative);
    });
    return result;
  }
  void page(const std::string& unit_path, const PAGE& p) { p.write(root_.host(unit_path)); }
  std::string pb0(const std::string& name) const { return std::string(kPb0) + name; }
  static std::string file_url(const std::string& local) { return "file://" + local; }
  // Hands the key message straight to the handler instead of posting it. Its effect on the browser
  // can be checked as soon as key() returns, and drain() then finds the load that the key itself
  // caused. A count above 1 stands for a repeat of a held key.
  void key(U32 bit, KEY_STATE state, CURSOR_POSITION cursor, U32 count = 1) {
    MSG_KEY_CHANGE k{};
    k.header.Cmd = CMD_ID_KEY_CHANGE;
    k.key = bit;
    k.state = state;
    k.cursor = cursor;
    k.count = count;
    T_HTML_vHandle(&k.header.msghdr);
  }
  // A page with `links` one-line links, each after `filler` text lines.
  static PAGE linked_page(int links, int filler) {
    PAGE p;
    for (int i = 0; i < links; ++i) {
      for (int f = 0; f < filler; ++f) p.text(2, "Filler line");
      // Link targets count up from 20.pbp, which keeps them apart from the neighbours 11.pbp and
      // 13.pbp that the previous and next buttons use.
      p.link(2, "./" + std::to_string(20 + i) + ".pbp", "Link " + std::to_string(i));
    }
    return p;
  }

  test_support::TempRoot root_;
  std::vector<COLOR> saved_colors_;
  std::vector<U32> buffer0_;
  std::vector<U32> buffer1_;
};

// ---- URL rules ----

TEST_F(HtmlTest, LoadUrlLowersTheUrlAndMakesTheFirstHtmThePageFormat) {
  struct CASE {
    const char* given;
    const char* posted;
  };
  // After lowering, everything from the first ".htm" onwards is replaced by ".pbp". "Page.HTM#Top"
  // therefore loses its fragment too, and "x.htm.htm" becomes "x.pbp", not "x.htm.pbp". A name
  // that already ends in .PBP is just lowered.
  const CASE cases[] = {
      {"Page.HTM#Top", "page.pbp"},
      {"page.html", "page.pbp"},
      {"Ports/A.htm", "ports/a.pbp"},
      {"x.htm.htm", "x.pbp"},
      {"Index.PBP", "index.pbp"},
  };
  for (const CASE& c : cases) {
    // A fresh, writable copy for each case, compared with the original after the call to show that
    // the lowering is done on the task's own copy.
    std::string given = c.given;
    T_HTML_vLoadURL(0, given.data(), HTML_DEVICE_MMC1, const_cast<char*>("Harbour"), TRUE);
    const auto loads = drain();
    ASSERT_EQ(loads.size(), 1u) << c.given;
    EXPECT_EQ(loads[0].url, c.posted) << c.given;
    // The comment keeps its capital letter: lowering applies to the URL alone.
    EXPECT_EQ(loads[0].comment, "Harbour");
    EXPECT_EQ(loads[0].device, HTML_DEVICE_MMC1);
    EXPECT_EQ(loads[0].relative, TRUE);
    EXPECT_EQ(given, c.given) << "the caller's text is copied, not changed";
  }
}

TEST_F(HtmlTest, MakeUrlJoinsAccessHostMountAndPath) {
  struct CASE {
    const char* access;
    const char* host;
    HTML_DEVICE device;
    const char* path;
    const char* url;
  };
  // Without a host, the mount folder of the slot follows the "://". With a host, its text takes
  // that place and the path is joined with no slash between, hence "hostx.pbp". A null access or
  // path simply contributes nothing.
  const CASE cases[] = {
      {"file", nullptr, HTML_DEVICE_MMC0, "vendor/charts/pb/index.pbp", "file:///mnt/mmc0/vendor/charts/pb/index.pbp"},
      {"file", nullptr, HTML_DEVICE_MMC1, "vendor/charts/pb/7.pbp", "file:///mnt/mmc1/vendor/charts/pb/7.pbp"},
      {"file", "host", HTML_DEVICE_NAND, "x.pbp", "file://hostx.pbp"},
      {nullptr, nullptr, HTML_DEVICE_MMC0, nullptr, ":///mnt/mmc0/"},
  };
  for (const CASE& c : cases) {
    char* url = T_HTML_psMakeURL(c.access, c.host, c.device, c.path);
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, c.url);
    // The URL is a new heap block that belongs to the caller.
    H_MEMORY_vFree(url);
  }
}

TEST_F(HtmlTest, PageNumberIsTheNameBetweenTheLastSlashAndTheLastDot) {
  struct CASE {
    std::string url;
    S32 n;
  };
  // Leading zeros make the name longer without changing its value, so both strings would read as 7
  // and only the length decides: 46 zeros and a digit make 47 characters, 47 zeros and a digit
  // make 48.
  const std::string long47 = std::string(46, '0') + "7";
  const std::string long48 = std::string(47, '0') + "7";
  const CASE cases[] = {
      {"file:////mnt/mmc0/vendor/charts/pb/12.pbp", 12},
      {"file:////mnt/mmc0/vendor/charts/pb/index.pbp", 0},
      {"file:////mnt/mmc0/vendor/charts/pb/12", -1},     // no '.'
      {"12.pbp", -1},                                    // no '/'
      {"file:////mnt/mmc0/a.b/12", -1},                  // the '.' before the '/'
      {"/x/111111111.pbp", 111111111},
      {"/x/" + long47 + ".pbp", 7},   // 47 characters: read
      {"/x/" + long48 + ".pbp", -1},  // 48: too long for the work buffer
  };
  // A name that is not a number, such as "index", gives 0, while -1 means that no usable name was
  // found between a slash and a later dot. Callers can tell the two apart.
  for (const CASE& c : cases) EXPECT_EQ(T_HTML_s32PageNumber(c.url.c_str()), c.n) << c.url;
}

TEST_F(HtmlTest, IsMyViewIsTheRightPaneOfTheChartAndPilotBookView) {
  // With both arguments unknown, view and pane are taken from the database; a known argument
  // replaces only its own half.
  set_view(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(T_HTML_bIsMyView(UNKNOWN_VIEW, UNKNOWN_SPLIT), TRUE);
  EXPECT_EQ(T_HTML_bIsMyView(UNKNOWN_VIEW, SPLIT_LEFT_WINDOW), FALSE);
  EXPECT_EQ(T_HTML_bIsMyView(CHART_VIEW_PRIORITY, UNKNOWN_SPLIT), FALSE);
  set_view(CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(T_HTML_bIsMyView(UNKNOWN_VIEW, UNKNOWN_SPLIT), FALSE);
  // The given view overrides the stored chart view, while the unknown pane still comes from the
  // database, which holds the right pane. The answer is therefore TRUE although the stored view
  // alone gives FALSE.
  EXPECT_EQ(T_HTML_bIsMyView(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, UNKNOWN_SPLIT), TRUE);
}

// ---- Home page ----

TEST_F(HtmlTest, HomePageComesFromTheFirstSlotWithAnIndex) {
  struct CASE {
    bool index0, index1;
    BOOLEAN card0, card1;
    BOOLEAN ippb;
    HTML_DEVICE device;
    const char* url;
  };
  // A slot counts only when its card flag is set and its index file exists. In the first row card
  // 0 is present but has no index, so slot 1 is used. In the third row slot 0 has the file but not
  // the flag, with the same result. In the fourth row neither slot has both, so nothing is posted.
  const CASE cases[] = {
      {false, true, TRUE, TRUE, TRUE, HTML_DEVICE_MMC1, "file:///mnt/mmc1/vendor/charts/pb/index.pbp"},
      {true, true, TRUE, TRUE, TRUE, HTML_DEVICE_MMC0, "file:///mnt/mmc0/vendor/charts/pb/index.pbp"},
      {true, true, FALSE, TRUE, TRUE, HTML_DEVICE_MMC1, "file:///mnt/mmc1/vendor/charts/pb/index.pbp"},
      {true, false, FALSE, TRUE, FALSE, HTML_DEVICE_UNDEF, nullptr},
      {false, false, TRUE, TRUE, FALSE, HTML_DEVICE_UNDEF, nullptr},
  };
  for (const CASE& c : cases) {
    // Removes the pages of the previous case. An index file left over from it would change which
    // slot is chosen.
    std::filesystem::remove_all(root_.host("/mnt"));
    if (c.index0) page(std::string(kPb0) + "index.pbp", PAGE().text(2, "Zero"));
    if (c.index1) page(std::string(kPb1) + "index.pbp", PAGE().text(2, "One"));
    card("CSD0", c.card0);
    card("CSD1", c.card1);
    T_HTML_vLoadHomepage(0);
    BOOLEAN ippb = FALSE;
    // The fetch itself must succeed: ippb starts as FALSE, so without this check an item that was
    // never written would pass in the cases that expect FALSE.
    ASSERT_NE(H_DATABASE_bFetchBoolean(FOURCC("IPPB"), &ippb, nullptr, nullptr), FALSE);
    EXPECT_EQ(ippb, c.ippb);
    const auto loads = drain();
    if (c.url == nullptr) {
      EXPECT_TRUE(loads.empty());
      continue;
    }
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].url, c.url);
    EXPECT_EQ(loads[0].device, c.device);
    EXPECT_EQ(loads[0].relative, FALSE);
  }
}

// ---- Loading ----

TEST_F(HtmlTest, PageTwelveWithElevenAndNoThirteenEnablesPreviousAndHome) {
  init_browser();
  page(pb0("11.pbp"), PAGE().text(2, "Eleven"));
  page(pb0("12.pbp"), PAGE().text(2, "Twelve"));
  ASSERT_EQ(load(file_url(pb0("12.pbp")), HTML_DEVICE_MMC0), TRUE);
  const HTML_BROWSER_INFO& b = T_HTML_rBrowserForTests();
  EXPECT_STREQ(b.cURL, "file:////mnt/mmc0/vendor/charts/pb/12.pbp");
  EXPECT_EQ(b.eDevice, HTML_DEVICE_MMC0);
  // The buttons follow from the page number and the files beside it: for page 12, 11.pbp exists
  // and 13.pbp does not.
  EXPECT_EQ(b.bPrevEnable, TRUE);
  EXPECT_EQ(b.bHomeEnable, TRUE);
  EXPECT_EQ(b.bNextEnable, FALSE);
  // Page 13 appears: the reload of the page finds it.
  page(pb0("13.pbp"), PAGE().text(2, "Thirteen"));
  // A null URL asks for the page already shown, so the undefined device does not matter here. The
  // neighbours are looked up again during the load, which is how the new page 13 is noticed.
  run_in(HTMLTASK, [] { T_HTML_bLoadPage(0, nullptr, HTML_DEVICE_UNDEF, nullptr, FALSE); });
  EXPECT_EQ(T_HTML_rBrowserForTests().bNextEnable, TRUE);
}

TEST_F(HtmlTest, TopIndexDisablesAllThreeButtonsAndOtherIndexesKeepHome) {
  init_browser();
  page(pb0("index.pbp"), PAGE().text(2, "Top"));
  page(pb0("ports/index.pbp"), PAGE().text(2, "Ports"));
  ASSERT_EQ(load(file_url(pb0("index.pbp")), HTML_DEVICE_MMC0), TRUE);
  // This is a reference to the live browser state, so the checks after the second load read the
  // new values without fetching it again.
  const HTML_BROWSER_INFO& b = T_HTML_rBrowserForTests();
  EXPECT_EQ(b.bPrevEnable, FALSE);
  EXPECT_EQ(b.bHomeEnable, FALSE);
  EXPECT_EQ(b.bNextEnable, FALSE);
  // A relative load is resolved against the page now shown, so "ports/index.pbp" lands in the
  // ports folder below the top index. The order of the two loads matters.
  ASSERT_EQ(load("ports/index.pbp", HTML_DEVICE_MMC0, nullptr, TRUE), TRUE);
  EXPECT_STREQ(b.cURL, "file:////mnt/mmc0/vendor/charts/pb/ports/index.pbp");
  EXPECT_EQ(b.bPrevEnable, FALSE);
  EXPECT_EQ(b.bHomeEnable, TRUE);
  EXPECT_EQ(b.bNextEnable, FALSE);
}

TEST_F(HtmlTest, LoadsThatCannotBeServedReturnFalseAndKeepThePageShown) {
  init_browser();
  page(pb0("3.pbp"), PAGE().text(2, "Three"));
  // A well-formed page file without any element, unlike garbage.pbp, which is not a page file at
  // all. The two fail in different ways below.
  page(pb0("broken.pbp"), PAGE());
  std::ofstream(root_.host(pb0("garbage.pbp"))) << "not a page";
  ASSERT_EQ(load(file_url(pb0("3.pbp")), HTML_DEVICE_MMC0), TRUE);
  // Copied into a string because cURL is part of the live state; a pointer to it would compare the
  // field with itself.
  const std::string shown = T_HTML_rBrowserForTests().cURL;
  struct CASE {
    std::string url;
    HTML_DEVICE device;
    BOOLEAN relative;
  };
  const std::string longName = "file:///mnt/mmc0/" + std::string(600, 'a') + ".pbp";
  const CASE cases[] = {
      {file_url(pb0("3.pbp")), HTML_DEVICE_NAND, FALSE},     // not a card
      {file_url(pb0("3.pbp")), HTML_DEVICE_UNDEF, FALSE},    // not a card
      {"http://example/3.pbp", HTML_DEVICE_MMC0, FALSE},     // not "file"
      {"4.pbp", HTML_DEVICE_MMC0, FALSE},                    // relative without base
      {file_url(pb0("missing.pbp")), HTML_DEVICE_MMC0, FALSE},
      {"garbage.pbp", HTML_DEVICE_MMC0, TRUE},               // not a page file
      {longName, HTML_DEVICE_MMC0, FALSE},                   // URL over 511 characters
  };
  for (const CASE& c : cases) {
    EXPECT_EQ(load(c.url, c.device, nullptr, c.relative), FALSE) << c.url.substr(0, 60);
    EXPECT_EQ(T_HTML_rBrowserForTests().cURL, shown);
  }
  // None of the refused loads asks for another page, which sets them apart from the empty page
  // that follows.
  EXPECT_TRUE(drain().empty());
  // A page without display elements sends the browser to the index above.
  EXPECT_EQ(load("broken.pbp", HTML_DEVICE_MMC0, nullptr, TRUE), FALSE);
  const auto loads = drain();
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].url, "../index.pbp");
  EXPECT_EQ(loads[0].relative, TRUE);
  // The follow-up request keeps the device of the page that failed, so the index is looked for on
  // the same card.
  EXPECT_EQ(loads[0].device, HTML_DEVICE_MMC0);
}

TEST_F(HtmlTest, UrlOfExactly511CharactersLoadsAnd512IsRefused) {
  init_browser();
  // "file:///" + local: 8 + local characters.
  for (const size_t total : {511u, 512u}) {
    // Folders of 100 characters, then the name: no part beyond a name's limit.
    std::string local = "/mnt/mmc0/";
    while (8 + local.size() + 101 + 4 + 10 < total) local += std::string(100, 'd') + "/";
    // Fills the rest with the file name. The path starts at 10 characters and four folders of 101
    // bring it to 414, where the loop stops. For 511 the name gets 511 - 8 - 414 - 4 = 85 letters,
    // and for 512 it gets 86.
    local += std::string(total - 8 - local.size() - 4, 'p') + ".pbp";
    ASSERT_EQ(("file:///" + local).size(), total);
    page(local, PAGE().text(2, "Long"));
    // The URL passed in has three slashes and is one character shorter than total. The limit is
    // met by the four-slash form that the browser keeps.
    EXPECT_EQ(load("file://" + local, HTML_DEVICE_MMC0), total == 511 ? TRUE : FALSE) << total;
  }
}

TEST_F(HtmlTest, CommentAnchorOpensAtItsRowAndAMissingOneAtTheTop) {
  init_browser();
  PAGE p;
  for (int i = 0; i < 40; ++i) p.text(2, "Line");
  p.anchor("Harbour");
  p.text(2, "Harbour text");
  page(pb0("5.pbp"), p);
  ASSERT_EQ(load(file_url(pb0("5.pbp")), HTML_DEVICE_MMC0, "Harbour"), TRUE);
  const HTML_BROWSER_INFO& b = T_HTML_rBrowserForTests();
  // 40 one-line blocks of the 9 x 15 font: 15 + 2 + 6 rows each.
  EXPECT_EQ(b.StartPos.py, 40 * (15 + HTK_LINE_GAP + HTK_BLOCK_GAP));
  EXPECT_EQ(b.StartPos.px, 0);
  // The page is already open at row 920, so this also shows that a comment that is not found moves
  // the view back to the top instead of leaving it where it was.
  ASSERT_EQ(load(file_url(pb0("5.pbp")), HTML_DEVICE_MMC0, "Nowhere"), TRUE);
  EXPECT_EQ(b.StartPos.py, 0);
}

// ---- Keys and selection ----

TEST_F(HtmlTest, EastFromTheLastVisibleLinkGivesPreviousThenHomeAndSkipsNext) {
  init_browser();
  set_view(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  page(pb0("11.pbp"), PAGE().text(2, "Eleven"));
  // Two links with one text line before each, short enough for both to be in view. With page 11
  // written and no page 13, previous and home can be selected and next cannot.
  page(pb0("12.pbp"), linked_page(2, 1));
  ASSERT_EQ(load(file_url(pb0("12.pbp")), HTML_DEVICE_MMC0), TRUE);
  const HTML_BROWSER_INFO& b = T_HTML_rBrowserForTests();
  // One full turn to the east: both links, then the enabled buttons, then the first link again.
  // The next button would stand between home and that link, but it is disabled and takes no step.
  const LINK_STATE expected[] = {LINK_STATE_HYPERLINK, LINK_STATE_HYPERLINK, LINK_STATE_PREVIOUS, LINK_STATE_HOME,
                                 LINK_STATE_HYPERLINK};
  for (const LINK_STATE s : expected) {
    key(HTML_KEY_CURSOR, KEY_DOWN, CURSOR_EAST);
    EXPECT_EQ(b.eLinkState, s);
  }
  // The state is HYPERLINK for either link, so the target is checked as well to prove that the
  // turn came back to the first one.
  EXPECT_EQ(reinterpret_cast<const char*>(b.LinkInfo.hyper_link), std::string("./20.pbp"));
  // West goes back: from the first link to NEXT is skipped (disabled): HOME.
  key(HTML_KEY_CURSOR, KEY_DOWN, CURSOR_WEST);
  EXPECT_EQ(b.eLinkState, LINK_STATE_HOME);
  key(HTML_KEY_CURSOR, KEY_DOWN, CURSOR_WEST);
  EXPECT_EQ(b.eLinkState, LINK_STATE_PREVIOUS);
  key(HTML_KEY_CURSOR, KEY_DOWN, CURSOR_WEST);
  EXPECT_EQ(b.eLinkState, LINK_STATE_HYPERLINK);
  // Coming from the buttons, west enters the links at the last one, 21.pbp, not at the first.
  EXPECT_EQ(reinterpret_cast<const char*>(b.LinkInfo.hyper_link), std::string("./21.pbp"));
}

TEST_F(HtmlTest, EastOnTheTopIndexWithoutVisibleLinksStaysInactive) {
  init_browser();
  set_view(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  // One link far below the view.
  page(pb0("index.pbp"), linked_page(1, 60));
  ASSERT_EQ(load(file_url(pb0("index.pbp")), HTML_DEVICE_MMC0), TRUE);
  key(HTML_KEY_CURSOR, KEY_DOWN, CURSOR_EAST);
  EXPECT_EQ(T_HTML_rBrowserForTests().eLinkState, LINK_STATE_INACTIVE);
  key(HTML_KEY_CURSOR, KEY_DOWN, CURSOR_WEST);
  EXPECT_EQ(T_HTML_rBrowserForTests().eLinkState, LINK_STATE_INACTIVE);
}

TEST_F(HtmlTest, GoToFollowsTheSelection) {
  init_browser();
  set_view(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  page(pb0("11.pbp"), PAGE().text(2, "Eleven"));
  page(pb0("13.pbp"), PAGE().text(2, "Thirteen"));
  page(pb0("12.pbp"), PAGE().link(2, "file:///mnt/mmc0/vendor/charts/pb/ports/a.pbp", "Absolute"));
  page(pb0("ports/index.pbp"), PAGE().text(2, "Ports"));
  ASSERT_EQ(load(file_url(pb0("12.pbp")), HTML_DEVICE_MMC0), TRUE);
  HTML_BROWSER_INFO& b = T_HTML_rBrowserForTests();
  struct CASE {
    LINK_STATE state;
    const char* url;
    BOOLEAN relative;
  };
  const CASE cases[] = {
      {LINK_STATE_PREVIOUS, "./11.pbp", TRUE},
      {LINK_STATE_NEXT, "./13.pbp", TRUE},
      {LINK_STATE_HOME, "./index.pbp", TRUE},
      {LINK_STATE_HYPERLINK, "file:///mnt/mmc0/vendor/charts/pb/ports/a.pbp", FALSE},
  };
  for (const CASE& c : cases) {
    // The link case is selected with a real key press because go-to takes its target from
    // LinkInfo, which the selection fills in. Setting the state alone would leave that target
    // unset. The buttons need just the state, as their targets come from the page's own name.
    if (c.state == LINK_STATE_HYPERLINK) {
      b.eLinkState = LINK_STATE_INACTIVE;
      key(HTML_KEY_CURSOR, KEY_DOWN, CURSOR_EAST);
    } else {
      // Written straight into the live state, which is why b is not const in this test.
      b.eLinkState = c.state;
    }
    ASSERT_EQ(b.eLinkState, c.state);
    key(HTML_KEY_GOTO, KEY_DOWN, CURSOR_UP);
    const auto loads = drain();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].url, c.url);
    // A button target and a "./" link are resolved against the shown page, while a link with its
    // own scheme is posted as not relative.
    EXPECT_EQ(loads[0].relative, c.relative);
    EXPECT_EQ(loads[0].device, HTML_DEVICE_MMC0);
  }
  // Home from an index page goes one folder up.
  ASSERT_EQ(load(file_url(pb0("ports/index.pbp")), HTML_DEVICE_MMC0), TRUE);
  b.eLinkState = LINK_STATE_HOME;
  key(HTML_KEY_GOTO, KEY_DOWN, CURSOR_UP);
  auto loads = drain();
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].url, "../index.pbp");
  // Nothing selected, or another view: nothing loaded.
  b.eLinkState = LINK_STATE_INACTIVE;
  key(HTML_KEY_GOTO, KEY_DOWN, CURSOR_UP);
  b.eLinkState = LINK_STATE_HOME;
  // Home is still selected at this point, so the view alone is what must stop the second press.
  // The single drain() below covers both presses.
  set_view(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  key(HTML_KEY_GOTO, KEY_DOWN, CURSOR_UP);
  EXPECT_TRUE(drain().empty());
}

TEST_F(HtmlTest, ScrollKeysMoveByStepsAndClickBadAtTheEnds) {
  init_browser();
  set_view(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  PAGE p;
  for (int i = 0; i < 40; ++i) p.text(2, "Line");
  page(pb0("8.pbp"), p);
  ASSERT_EQ(load(file_url(pb0("8.pbp")), HTML_DEVICE_MMC0), TRUE);
  HTML_BROWSER_INFO& b = T_HTML_rBrowserForTests();
  // H is the number of rows in view and P the height of the whole page, so the first row shown
  // ranges from 0 to P - H.
  const S32 H = b.PageInfo.page_details.winDim.height;
  const S32 P = b.PageInfo.page_details.max_height;
  ASSERT_EQ(H, HTML_PAGE_ROWS);
  // The page must be longer than the view by more than two steps; otherwise a single step from the
  // top could already be cut short at the end, and the expected rows would be wrong.
  ASSERT_GT(P, H + 2 * HTML_SCROLL_STEP);
  struct CASE {
    S32 from;
    U32 key;
    KEY_STATE state;
    CURSOR_POSITION cursor;
    U32 count;
    S32 to;
    bool good;
    bool bad;
    SCROLL_STATE scroll;
  };
  // A cursor step is 19 rows, cut off at 0 and at P - H: north from 20 gives 1, north from 19
  // gives 0, and south from P - H - 1 moves a single row. A shortened move still counts as a move,
  // so it gives no bad click. A page key moves by H - 19, so H goes to 19.
  const CASE cases[] = {
      // North at row 0: bad, and good on a first press only.
      {0, HTML_KEY_CURSOR, KEY_DOWN, CURSOR_NORTH, 1, 0, true, true, SCROLL_STATE_NONE},
      {0, HTML_KEY_CURSOR, KEY_DOWN, CURSOR_NORTH, 2, 0, false, true, SCROLL_STATE_NONE},
      {1, HTML_KEY_CURSOR, KEY_DOWN, CURSOR_NORTH, 1, 0, true, false, SCROLL_STATE_UP},
      {19, HTML_KEY_CURSOR, KEY_DOWN, CURSOR_NORTH, 3, 0, false, false, SCROLL_STATE_UP},
      {20, HTML_KEY_CURSOR, KEY_DOWN, CURSOR_NORTH, 1, 1, true, false, SCROLL_STATE_UP},
      {0, HTML_KEY_CURSOR, KEY_DOWN, CURSOR_SOUTH, 1, 19, true, false, SCROLL_STATE_DOWN},
      {P - H - 1, HTML_KEY_CURSOR, KEY_DOWN, CURSOR_SOUTH, 1, P - H, true, false, SCROLL_STATE_DOWN},
      {P - H, HTML_KEY_CURSOR, KEY_DOWN, CURSOR_SOUTH, 1, P - H, true, true, SCROLL_STATE_NONE},
      // Release: no click.
      {5, HTML_KEY_CURSOR, KEY_UP, CURSOR_UP, 1, 5, false, false, SCROLL_STATE_NONE},
      // Page keys keep 19 rows.
      {0, HTML_KEY_ZOOM_IN, KEY_DOWN, CURSOR_UP, 1, 0, true, true, SCROLL_STATE_NONE},
      {1, HTML_KEY_ZOOM_IN, KEY_DOWN, CURSOR_UP, 1, 0, true, false, SCROLL_STATE_UP},
      {H, HTML_KEY_ZOOM_IN, KEY_DOWN, CURSOR_UP, 1, 19, true, false, SCROLL_STATE_UP},
      {0, HTML_KEY_ZOOM_OUT, KEY_DOWN, CURSOR_UP, 1, H - 19, true, false, SCROLL_STATE_DOWN},
      {P - H - 1, HTML_KEY_ZOOM_OUT, KEY_DOWN, CURSOR_UP, 1, P - H, true, false, SCROLL_STATE_DOWN},
      {P - H, HTML_KEY_ZOOM_OUT, KEY_DOWN, CURSOR_UP, 1, P - H, true, true, SCROLL_STATE_NONE},
      {7, HTML_KEY_ZOOM_OUT, KEY_UP, CURSOR_UP, 1, 7, false, false, SCROLL_STATE_NONE},
  };
  for (const CASE& c : cases) {
    // Each case sets its own starting row and scroll state, so the rows of the table do not depend
    // on one another or on their order.
    b.StartPos.py = c.from;
    b.eScrollState = SCROLL_STATE_NONE;
    // Taking a signal also clears it. Both are taken before the key so that a click left from an
    // earlier case or from the load is not counted for this one.
    test_support::took_signal(SEMA_KEYCLICK_GOOD);
    test_support::took_signal(SEMA_KEYCLICK_BAD);
    key(c.key, c.state, c.cursor, c.count);
    const std::string what = "key " + std::to_string(c.key) + " cursor " + std::to_string(c.cursor) + " from " +
                             std::to_string(c.from);
    EXPECT_EQ(b.StartPos.py, c.to) << what;
    EXPECT_EQ(test_support::took_signal(SEMA_KEYCLICK_GOOD), c.good) << what;
    EXPECT_EQ(test_support::took_signal(SEMA_KEYCLICK_BAD), c.bad) << what;
    EXPECT_EQ(b.eScrollState, c.scroll) << what;
  }
  // In another view the keys do nothing.
  set_view(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  // Row 40 is away from both ends, so a key that was wrongly accepted would move the page and be
  // noticed.
  b.StartPos.py = 40;
  key(HTML_KEY_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  EXPECT_EQ(b.StartPos.py, 40);
}

TEST_F(HtmlTest, KeysAreClaimedOnlyWhileThePaneIsCurrent) {
  EXPECT_EQ(T_HTML_bKeysRegisteredForTests(), FALSE);
  T_HTML_vCheckKeyRegistration(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(T_HTML_bKeysRegisteredForTests(), TRUE);
  T_HTML_vCheckKeyRegistration(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(T_HTML_bKeysRegisteredForTests(), FALSE);
  // Now the arguments are unknown and the stored view decides. The call before had released the
  // keys, so this also shows that they can be claimed again.
  set_view(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  T_HTML_vCheckKeyRegistration(UNKNOWN_VIEW, UNKNOWN_SPLIT);
  EXPECT_EQ(T_HTML_bKeysRegisteredForTests(), TRUE);
  T_HTML_vCheckKeyRegistration(CHART_VIEW_PRIORITY, UNKNOWN_SPLIT);
  EXPECT_EQ(T_HTML_bKeysRegisteredForTests(), FALSE);
}

// ---- Drawing ----

COLOR pixel(const BITMAP& b, S32 x, S32 y) {
  // The rows are stored from the top down while y counts from the bottom up: in a bitmap of 480
  // rows, y 479 is the first row in memory and y 0 the last. The row length is the buffer's own
  // width, which may be larger than the visible one.
  const auto* p = reinterpret_cast<const COLOR*>(b.pBuffer);
  return p[static_cast<size_t>(b.pixels_high_full_screen - 1 - y) * b.__u32PixelWidthOfBuffer +
           static_cast<size_t>(x)];
}

TEST_F(HtmlTest, ScrollThumbFollowsTheRowAndAShortPageHasNone) {
  // Gives each entry used by the scroll bar its own value, so a pixel tells which entry painted
  // it: 0x10EF is entry 239, the track.
  for (U32 i = 236; i <= 242; ++i) gCOLOR_pcolColorTable[i] = static_cast<COLOR>(0x1000 + i);
  init_browser();
  HTML_BROWSER_INFO& b = T_HTML_rBrowserForTests();
  page(pb0("1.pbp"), PAGE().text(2, "Short"));
  ASSERT_EQ(load(file_url(pb0("1.pbp")), HTML_DEVICE_MMC0), TRUE);
  T_HTML_vDrawPage(0);
  const S32 W = b.s32DrawBitmapWidth;
  // Left edge of the scroll bar, counted from the right side of the bitmap. The checks sample two
  // pixels further in, clear of the bar's side edges.
  const S32 x = W - 6 - b.s32RightBitmapMargin;
  // The track takes 389 rows, from 42 to 430. On a page that fits the view every one of them keeps
  // the track colour.
  for (S32 y = 42; y < 42 + 389; ++y) ASSERT_EQ(pixel(b.HtmlActiveBitmap, x + 2, y), 0x1000 + 239) << y;

  PAGE tall;
  for (int i = 0; i < 60; ++i) tall.text(2, "Line");
  page(pb0("2.pbp"), tall);
  ASSERT_EQ(load(file_url(pb0("2.pbp")), HTML_DEVICE_MMC0), TRUE);
  const S32 H = b.PageInfo.page_details.winDim.height;
  const S32 P = b.PageInfo.page_details.max_height;
  // The top, the middle and the last possible row of the page, so both ends of the thumb's travel
  // are covered.
  for (const S32 py : {0, (P - H) / 2, P - H}) {
    b.StartPos.py = py;
    T_HTML_vDrawPage(0);
    // The share of the page in view, as a whole percentage; the thumb takes the same share of the
    // track. The integer divisions must stay in this order, as the expected rows depend on their
    // rounding.
    const S32 v = H * 100 / P;
    // Runs from 100 at the top of the page to 0 at its end, because y grows upwards and the thumb
    // is highest when the page is at its start.
    const S32 p = 100 - py * 100 / (P - H);
    // At 1100 or more, T below is at least 11 rows, which leaves room for two edges and a body
    // between them.
    ASSERT_GE(v * 389, 1100);
    const S32 T = v * 389 / 100;
    // Lowest row of the thumb. With p = 0 it is 42, the first row of the track. With p = 100 it is
    // 388 - T + 1 + 42 = 431 - T, so the thumb ends exactly at the top row, 430.
    const S32 y0 = ((388 - T) * p + p) / 100 + 42;
    // Body inside, light top edge, dark bottom edge, track above and below.
    EXPECT_EQ(pixel(b.HtmlActiveBitmap, x + 2, y0 + T / 2), 0x1000 + 241) << py;
    EXPECT_EQ(pixel(b.HtmlActiveBitmap, x + 2, y0 + T - 1), 0x1000 + 240) << py;
    EXPECT_EQ(pixel(b.HtmlActiveBitmap, x + 2, y0), 0x1000 + 242) << py;
    // At the end of the page the thumb rests on row 42 and there is no track below it to check;
    // the condition further down does the same for the top of the page.
    if (y0 > 42) {
      EXPECT_EQ(pixel(b.HtmlActiveBitmap, x + 2, y0 - 1), 0x1000 + 239) << py;
    }
    if (y0 + T < 42 + 389) {
      EXPECT_EQ(pixel(b.HtmlActiveBitmap, x + 2, y0 + T), 0x1000 + 239) << py;
    }
  }
}

TEST_F(HtmlTest, PaneShowsTheEmptyColourUntilAPageIsDrawnThenThePage) {
  gCOLOR_pcolColorTable[238] = 0x4321;
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmap();
  ASSERT_NE(screen, nullptr);
  // Fills the screen with a value that neither the pane nor the page is expected to draw, so an
  // untouched pixel can be recognised.
  G_BMP_vSet(screen, 0x0001);
  WINDOW_SPECIFICATION pane{};
  pane.currentLayer = CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY;
  pane.drawWindowType = SPLIT_RIGHT_WINDOW;
  // The pane covers columns 400 to 799 and rows 0 to 479, with y counted upwards; the order of the
  // fields is left, top, right, bottom.
  pane.drawWindow = WINDOW_LOCATION{400, 479, 799, 0};
  // Drawn before init_browser(), so there is no page bitmap yet and the pane is filled with colour
  // entry 238.
  T_HTML_vDrawHtmlView(screen, &pane);
  EXPECT_EQ(pixel(*screen, 400, 100), 0x4321);
  EXPECT_EQ(pixel(*screen, 799, 479), 0x4321);
  EXPECT_EQ(pixel(*screen, 399, 100), 0x0001) << "the left pane is left alone";

  init_browser();
  page(pb0("1.pbp"), PAGE().text(2, "Page"));
  ASSERT_EQ(load(file_url(pb0("1.pbp")), HTML_DEVICE_MMC0), TRUE);
  T_HTML_vDrawPage(0);
  const HTML_BROWSER_INFO& b = T_HTML_rBrowserForTests();
  // Loading alone does not fill the pane: T_HTML_vDrawPage renders into the browser's own bitmap,
  // and T_HTML_vDrawHtmlView then copies that bitmap to the screen.
  ASSERT_EQ(b.bActiveBitmapValid, TRUE);
  T_HTML_vDrawHtmlView(screen, &pane);
  for (const S32 y : {0, 19, 300, 479}) {
    for (const S32 x : {0, 100, b.s32ScreenBitmapWidth - 1}) {
      // With a left margin of 1, the visible page starts one column into the bitmap, so the source
      // column is shifted by one. The sampled points include the corners of the pane.
      EXPECT_EQ(pixel(*screen, 400 + x, y), pixel(b.HtmlActiveBitmap, x + (b.s32LeftBitmapMargin == 1 ? 1 : 0), y));
    }
  }
  // While the pane matches the browser's context, drawing posts nothing. This also empties the
  // mailbox for the next step.
  EXPECT_TRUE(drain().empty());
  // The pane moved: the task is asked to rebuild its context and reload.
  pane.drawWindow = WINDOW_LOCATION{300, 479, 799, 0};
  T_HTML_vDrawHtmlView(screen, &pane);
  const auto loads = drain();
  ASSERT_EQ(loads.size(), 1u);
  // The request carries no URL, which means a reload of the page already shown.
  EXPECT_FALSE(loads[0].hasUrl);
  G_BUFFERS_vFreeFullScreenBitmap(screen);
}

// ---- Page-file calls ----

// Leaves the stack below the caller full of 0xFF bytes, so that a read into
// a local that is not wholly written shows as high bits in its result.
__attribute__((noinline)) void dirty_stack() {
  volatile unsigned char junk[4096];
  for (unsigned char& b : const_cast<unsigned char(&)[4096]>(junk)) b = 0xFF;
}

// Fixture for the page-file calls on their own. They are called directly, without hooks, task or
// browser, so it needs no more than the temporary root.
class PageFileTest : public ::testing::Test {
 protected:
  void SetUp() override { root_.activate(); }
  std::string write(const std::vector<unsigned char>& bytes) {
    const std::string unit = "/mnt/mmc0/f.bin";
    std::filesystem::create_directories(root_.host("/mnt/mmc0"));
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the test opens the file. Binary mode keeps them unchanged.
    std::ofstream(root_.host(unit), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The unit path is returned, not the host path, because pb_fileopen does the mapping itself.
    return unit;
  }
  test_support::TempRoot root_;
};

TEST_F(PageFileTest, OpenOfAMissingFileFailsWithAllFourFieldsZero) {
  ht_file f{};
  // The fields are filled with non-zero values first, so the zeros checked below must have been
  // written by the failed open. The pointer is a dummy that must not be used as a stream.
  f.fileid = reinterpret_cast<FILE*>(0x1);
  f.start = 7;
  f.end = 7;
  f.offset = 7;
  std::string name = "/mnt/mmc0/none.pbp";
  EXPECT_EQ(pb_fileopen(reinterpret_cast<unsigned char*>(name.data()), &f), -1);
  EXPECT_EQ(f.fileid, nullptr);
  EXPECT_EQ(f.start, 0u);
  EXPECT_EQ(f.end, 0u);
  EXPECT_EQ(f.offset, 0u);
  // Closing a record whose open failed is reported as an error too.
  EXPECT_EQ(pb_fileclose(&f), -1);
}

TEST_F(PageFileTest, ReadsAssembleLittleEndianAndMoveTheRecordOn) {
  // The 13 bytes are read in turn as a word (34 12), a byte (AB), two longs (01 02 03 04 and four
  // FF) and a block (55 66). The offsets after them are 2, 3, 7, 11 and 13.
  std::string name = write({0x34, 0x12, 0xAB, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x66});
  ht_file f{};
  ASSERT_EQ(pb_fileopen(reinterpret_cast<unsigned char*>(name.data()), &f), 0);
  EXPECT_NE(f.fileid, nullptr);
  EXPECT_EQ(f.offset, 0u);
  // start is 1 only while the record stands at offset 0; the first read clears it.
  EXPECT_EQ(f.start, 1u);
  EXPECT_EQ(f.end, 0u);
  EXPECT_EQ(pb_readword(&f), 0x1234);
  EXPECT_EQ(f.offset, 2u);
  EXPECT_EQ(f.start, 0u);
  EXPECT_EQ(pb_readbyte(&f), 0xAB);
  EXPECT_EQ(f.offset, 3u);
  // Four bytes in 32 bits: nothing of the host's wider long beyond them.
  dirty_stack();
  EXPECT_EQ(pb_readlong(&f), 0x04030201ul);
  EXPECT_EQ(f.offset, 7u);
  // With all bits set, a value built through a signed 32-bit type would spread its sign into a
  // wider long and no longer compare equal.
  EXPECT_EQ(pb_readlong(&f), 0xFFFFFFFFul);
  EXPECT_EQ(f.offset, 11u);
  EXPECT_EQ(f.end, 0u);
  unsigned char buf[8] = {};
  // size goes in as the number of bytes wanted and comes out as the number read. From offset 11 of
  // 13, a request for 8 gives 2 and sets end.
  unsigned size = 8;
  pb_readblock(buf, &size, &f);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(buf[0], 0x55);
  EXPECT_EQ(buf[1], 0x66);
  EXPECT_EQ(f.offset, 13u);
  EXPECT_EQ(f.end, 1u);
  // A read past the end gives nothing more.
  size = 4;
  pb_readblock(buf, &size, &f);
  EXPECT_EQ(size, 0u);
  // The offset, not the stream's position, says where a read starts.
  f.offset = 1;
  EXPECT_EQ(pb_readword(&f), 0xAB12);
  EXPECT_EQ(pb_fileclose(&f), 0);
}

// ---- Link resolution against Python's urljoin ----

TEST(HtmlUrl, ResolutionAgreesWithPythonsUrljoinThenTheLocalNameRules) {
  // A base page and a link on it; an empty base means that the link is taken alone.
  struct CASE {
    const char* base;
    const char* link;
  };
  const CASE cases[] = {
      {"file:////mnt/mmc0/vendor/charts/pb/index.pbp", "../index.pbp"},
      {"file:////mnt/mmc0/vendor/charts/pb/index.pbp", "./12.pbp"},
      {"file:////mnt/mmc0/vendor/charts/pb/index.pbp", "a/b.pbp#x"},
      {"file:////mnt/mmc0/vendor/charts/pb/index.pbp", "12.pbp?x=1"},
      {"file:////mnt/mmc0/vendor/charts/pb/index.pbp", "p.pbp;v=2"},
      {"file:////mnt/mmc0/vendor/charts/pb/ports/index.pbp", "../index.pbp"},
      {"file:////mnt/mmc0/vendor/charts/pb/ports/index.pbp", "../../x.pbp"},
      {"file:////mnt/mmc1/vendor/charts/pb/7.pbp", "./8.pbp"},
      {"file:////mnt/mmc1/vendor/charts/pb/7.pbp", "/mnt/mmc1/other.pbp"},
      {"file:///mnt/mmc1/vendor/charts/pb/7.pbp", "./8.pbp"},
      {"file:///mnt/mmc1/vendor/charts/pb/7.pbp", "file:///mnt/mmc0/vendor/charts/pb/index.pbp"},
      {"file:///mnt/mmc1/vendor/charts/pb/7.pbp", "http://host/x.pbp"},
      {"", "file:///mnt/mmc0/vendor/charts/pb/index.pbp"},
      {"", "FILE:///mnt/mmc0/upper.pbp"},
      {"", "cache:///mnt/mmc0/c.pbp"},
      {"", "x.pbp"},
      {"", "ftp://host/x.pbp"},
  };
  // Joins each pair and prints one line for it: "-" for a scheme other than file or cache, else
  // the path. urlsplit takes off the query and the fragment, and the script cuts at ";" itself. A
  // four-slash URL leaves a path that starts with two slashes, and one of them is dropped to get
  // the card name.
  std::string script =
      "import sys\n"
      "from urllib.parse import urljoin, urlsplit\n"
      "for line in sys.stdin.read().split('\\n'):\n"
      "    if not line: continue\n"
      "    base, link = line.split('\\t')\n"
      "    r = urljoin(base, link) if base else link\n"
      "    s = urlsplit(r)\n"
      "    if s.scheme.lower() not in ('file', 'cache'):\n"
      "        print('-')\n"
      "        continue\n"
      "    p = s.path.split(';')[0]\n"
      "    if p.startswith('//mnt/mmc'): p = p[1:]\n"
      "    print(p)\n";
  const test_support::TempRoot dir(test_support::kFolderOnly);  // the test's own, removed at its end
  const std::string scriptPath = dir.path() + "/html_urljoin.py";
  const std::string inputPath = dir.path() + "/html_urljoin.txt";
  std::ofstream(scriptPath) << script;
  {
    // The inner scope closes the stream, and so writes out the whole file, before Python reads it.
    // A tab separates the two parts, so no case may contain one.
    std::ofstream in(inputPath);
    for (const CASE& c : cases) in << c.base << '\t' << c.link << '\n';
  }
  FILE* py = popen(("/usr/bin/python3 " + scriptPath + " < " + inputPath).c_str(), "r");
  ASSERT_NE(py, nullptr);
  std::vector<std::string> expected;
  char line[1024];
  while (std::fgets(line, sizeof line, py) != nullptr) {
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    expected.push_back(s);
  }
  // A missing interpreter or an error in the script shows here as a non-zero exit status, not as a
  // confusing mismatch further down.
  ASSERT_EQ(pclose(py), 0);
  // Answers are matched to cases by position, so one line more or fewer would shift every later
  // comparison.
  ASSERT_EQ(expected.size(), std::size(cases));
  for (size_t i = 0; i < expected.size(); ++i) {
    char* local = HTWWWToLocal(cases[i].link, cases[i].base);
    // HTWWWToLocal gives null for a URL that names no local file; it is turned into the "-" that
    // the script prints for the same case.
    const std::string ours = local != nullptr ? local : "-";
    if (local != nullptr) H_MEMORY_vFree(local);
    EXPECT_EQ(ours, expected[i]) << cases[i].base << " + " << cases[i].link;
  }
  // Every card name begins with its mount.
  EXPECT_EQ(expected[0], "/mnt/mmc0/vendor/charts/index.pbp");
  // Fixed values for two of the script's own answers, so the reference is checked as well and the
  // two sides cannot agree on a wrong path.
  EXPECT_EQ(expected[1], "/mnt/mmc0/vendor/charts/pb/12.pbp");
}

// Where urljoin is no oracle: a URL taken alone has its dot segments removed
// too, and a four-slash URL replaces the base whole.
TEST(HtmlUrl, UrlsTakenAloneAndFourSlashFormsGiveTheCardPath) {
  struct CASE {
    const char* base;
    const char* link;
    const char* local;  // null: no name
  };
  // Dot segments are removed in an absolute URL as well: "pb/./a/../index.pbp" becomes
  // "pb/index.pbp". Parameters, query and fragment are cut from "8.pbp;type=a?x#y". No name
  // results when the base has no scheme to pass on, when the link contains a space, or when both
  // parts are empty.
  const CASE cases[] = {
      {"", "file:////mnt/mmc0/vendor/charts/pb/./a/../index.pbp", "/mnt/mmc0/vendor/charts/pb/index.pbp"},
      {nullptr, "file:///mnt/mmc1/vendor/charts/pb/../pb/2.pbp", "/mnt/mmc1/vendor/charts/pb/2.pbp"},
      {"file:///mnt/mmc1/vendor/charts/pb/7.pbp", "file:////mnt/mmc0/vendor/charts/pb/3.pbp",
       "/mnt/mmc0/vendor/charts/pb/3.pbp"},
      {"file:////mnt/mmc0/vendor/charts/pb/7.pbp", "8.pbp;type=a?x#y", "/mnt/mmc0/vendor/charts/pb/8.pbp"},
      {"./relative/base.pbp", "8.pbp", nullptr},
      {"file:///mnt/mmc0/a.pbp", "has space.pbp", nullptr},
      {"", "", nullptr},
  };
  for (const CASE& c : cases) {
    char* local = HTWWWToLocal(c.link, c.base);
    if (c.local == nullptr) {
      EXPECT_EQ(local, nullptr) << c.link;
    } else {
      ASSERT_NE(local, nullptr) << c.link;
      EXPECT_STREQ(local, c.local);
    }
    if (local != nullptr) H_MEMORY_vFree(local);
  }
}

TEST(HtmlUrl, LocalToWwwGivesFourSlashesAndForwardSlashes) {
  // The literal holds a single backslash, which becomes a forward slash in the URL. The way back
  // does not restore it, so the round trip gives "/a/b.pbp".
  char* url = HTLocalToWWW("/mnt/mmc0/a\\b.pbp", "file");
  ASSERT_NE(url, nullptr);
  EXPECT_STREQ(url, "file:////mnt/mmc0/a/b.pbp");
  // An absolute URL needs no base, so null is accepted here.
  char* back = HTWWWToLocal(url, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back, "/mnt/mmc0/a/b.pbp");
  // Both conversions return heap blocks of their own, and the caller frees each of them.
  H_MEMORY_vFree(back);
  H_MEMORY_vFree(url);
  EXPECT_EQ(HTURL_isAbsolute("file:///x"), TRUE);
  EXPECT_EQ(HTURL_isAbsolute("./12.pbp"), FALSE);
  EXPECT_EQ(HTURL_isAbsolute("../index.pbp"), FALSE);
  EXPECT_EQ(HTURL_isAbsolute("a b"), FALSE);
}

}  // namespace
