// The navigation confirmation queue: its layout at the stated bounds (with
// and without a title), the drawing, the keys and their actions, a second
// question following the first, removal by statement, the ten kept lines,
// and the simple confirmation handed to the message-box task.
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "nav_env.h"

namespace nav_test {
namespace {

// Puts questions into the queue with T_NAV_CONF_vShowOptions and checks the one at the front
// through its geometry, its pixels and the keys it takes. The answers append to g_actions, which
// shows which action ran and in what order. Keys and layer are registered when the first question
// arrives and given up when the queue becomes empty, so questions in between change nothing there.
// A test that wants a fresh front question resets the queue first.
std::vector<std::string> g_actions;
void yes() { g_actions.push_back("yes"); }
void no() { g_actions.push_back("no"); }

// Two lines: the break after the first.
const char* const kTwoLines =
    "Replace the stored waypoint?\\n Yes or no";
const char* const kOther = "Second question";

class NavConf : public NavTest {
 protected:
  // The base set-up comes first because the store written to below belongs to it. A font that
  // fails to load ends the test here, before its body draws any text. The action list is global
  // and would otherwise carry over from the previous test.
  void SetUp() override {
    NavTest::SetUp();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);
    COLOR_vResetForTests();
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    g_actions.clear();
  }
  static MSG_KEY_CHANGE key(U32 bit, CURSOR_POSITION cursor = CURSOR_UP) {
    MSG_KEY_CHANGE k{};
    k.key = bit;
    k.state = KEY_DOWN;
    k.cursor = cursor;
    return k;
  }
  // Returns whether the queue took the key, which is also TRUE for keys it refuses with a bad
  // click. The cursor direction matters only for KEY_BIT_CURSOR.
  static BOOLEAN press(U32 bit, CURSOR_POSITION cursor = CURSOR_UP) {
    const MSG_KEY_CHANGE k = key(bit, cursor);
    return T_NAV_CONF_bHandleKeys(&k);
  }
  // Key and layer registrations since the last look.
  static std::string registrations() {
    std::string s;
    while (MSGHEADER* msg = L_MBOX_Receive(M_KEYB)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        s += "+K" + std::to_string(reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(msg)->keys);
      } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        s += "-K" + std::to_string(reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(msg)->keys);
      }
      H_MEMORY_vDumpMail(msg);
    }
    return s + layers();
  }
};

// The height is 24 a line plus 42, so two lines give 90, and a title adds 36 for 126. The box is
// centred on 480 rows: (480 - 90) / 2 = 195 and (480 - 126) / 2 = 177. Across, it is centred in
// the 640 columns right of the first 160. Y grows upwards, which is why the first line has the
// larger value, 261 against 237. The separator lies 90 above the bottom edge: 177 + 90 = 267.
TEST_F(NavConf, LayoutWithoutAndWithTitle) {
  T_NAV_CONF_vShowOptions(nullptr, nullptr, kTwoLines, "No", "Yes", no, yes);
  NAV_CONF_GEOMETRY g{};
  ASSERT_TRUE(T_NAV_CONF_bGeometry(800, 480, &g));
  ASSERT_EQ(g.nLines, 2);
  EXPECT_FALSE(g.bHeader);
  EXPECT_EQ(g.height, 90);
  EXPECT_EQ(g.y, 195);
  EXPECT_EQ(g.lineY[0], 261);
  EXPECT_EQ(g.lineY[1], 237);
  EXPECT_EQ(g.x, (640 - g.width) / 2 + 160);
  EXPECT_EQ(g.lineX, g.x + 10);
  // Without this the titled question would wait behind the first one, and the geometry would still
  // describe the first.
  T_NAV_CONF_vReset();

  T_NAV_CONF_vShowOptions("Title", nullptr, kTwoLines, "No", "Yes", no, yes);
  ASSERT_TRUE(T_NAV_CONF_bGeometry(800, 480, &g));
  EXPECT_TRUE(g.bHeader);
  EXPECT_EQ(g.height, 126);
  EXPECT_EQ(g.y, 177);
  EXPECT_EQ(g.separatorY, 267);
  EXPECT_EQ(g.lineY[0], 243);
  EXPECT_EQ(g.lineY[1], 219);
  EXPECT_EQ(g.titleY, 177 + 126 - 28);
  EXPECT_EQ(g.x, (640 - g.width) / 2 + 160);
}

TEST_F(NavConf, DrawsTheFrameFillAndText) {
  T_NAV_CONF_vShowOptions("Title", nullptr, kTwoLines, "No", "Yes", no, yes);
  NAV_CONF_GEOMETRY g{};
  ASSERT_TRUE(T_NAV_CONF_bGeometry(800, 480, &g));
  // Pixels are 16 bits wide, two to a word, with two words to spare.
  std::vector<U32> words(800 * 480 / 2 + 2, 0);
  BITMAP bmp{};
  G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
  // Any pixel still in this colour after rendering was not drawn on.
  const COLOR back = 0x0841;
  G_BMP_vSet(&bmp, back);
  T_NAV_CONF_vRender(&bmp, nullptr);
  auto at = [&](S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); };
  EXPECT_EQ(at(g.x, g.y + g.height / 2), gCOLOR_pcolColorTable[67]) << "outline";
  EXPECT_EQ(at(g.x + 1, g.y + g.height / 2), gCOLOR_pcolColorTable[67]) << "inner outline";
  EXPECT_EQ(at(g.x + g.width / 2, g.y + 60), gCOLOR_pcolColorTable[71]) << "fill between lines and choices";
  EXPECT_EQ(at(g.x + g.width / 2, g.separatorY), gCOLOR_pcolColorTable[67]) << "separator";
  EXPECT_EQ(at(g.x - 1, g.y + g.height / 2), back) << "nothing outside";
  // Counts text-coloured pixels in a band 17 rows high and 200 columns wide at the first line. A
  // low threshold instead of an exact number keeps the check independent of the glyph shapes.
  int text = 0;
  for (S32 y = g.lineY[0]; y < g.lineY[0] + 17; ++y)
    for (S32 x = g.lineX; x < g.lineX + 200; ++x) text += at(x, y) == gCOLOR_pcolColorTable[68] ? 1 : 0;
  EXPECT_GT(text, 30) << "the first line is drawn in entry 68";
  // An empty queue draws nothing.
  T_NAV_CONF_vReset();
  G_BMP_vSet(&bmp, back);
  T_NAV_CONF_vRender(&bmp, nullptr);
  EXPECT_EQ(at(g.x + g.width / 2, g.y + 60), back);
}

// EXIT counts as the left choice, the same as cursor west. A question with an action leaves the
// click to that action; without one the queue clicks good itself. A refused key clicks bad, leaves
// the question in place (remaining 1) and still counts as taken, so it goes no further.
TEST_F(NavConf, KeysAndTheirActions) {
  struct Case {
    const char* what;
    U32 key;
    CURSOR_POSITION cursor;
    bool withActions;
    std::vector<std::string> actions;
    bool taken;
    U32 remaining;
    SEMA click;
  };
  const Case cases[] = {
      {"EXIT runs the left action", KEY_BIT_EXIT, CURSOR_UP, true, {"no"}, true, 0, 0},
      {"EXIT without an action clicks good", KEY_BIT_EXIT, CURSOR_UP, false, {}, true, 0, SEMA_KEYCLICK_GOOD},
      {"east runs the right action", KEY_BIT_CURSOR, CURSOR_EAST, true, {"yes"}, true, 0, 0},
      {"west runs the left action", KEY_BIT_CURSOR, CURSOR_WEST, true, {"no"}, true, 0, 0},
      {"east without an action clicks good", KEY_BIT_CURSOR, CURSOR_EAST, false, {}, true, 0, SEMA_KEYCLICK_GOOD},
      {"up is refused and kept", KEY_BIT_CURSOR, CURSOR_UP, true, {}, true, 1, SEMA_KEYCLICK_BAD},
      {"down is refused and kept", KEY_BIT_CURSOR, CURSOR_SOUTH, true, {}, true, 1, SEMA_KEYCLICK_BAD},
      {"INFO is refused", KEY_BIT_INFO, CURSOR_UP, true, {}, true, 1, SEMA_KEYCLICK_BAD},
      {"GOTO is refused", KEY_BIT_GOTO, CURSOR_UP, true, {}, true, 1, SEMA_KEYCLICK_BAD},
      {"MARK is refused", KEY_BIT_MARK, CURSOR_UP, true, {}, true, 1, SEMA_KEYCLICK_BAD},
      {"MENU is not taken", KEY_BIT_MENU, CURSOR_UP, true, {}, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_CONF_vReset();
    g_actions.clear();
    T_NAV_CONF_vShowOptions(nullptr, nullptr, kOther, "No", "Yes", c.withActions ? no : nullptr,
                            c.withActions ? yes : nullptr);
    // Signals left from the previous case or from queueing the question would otherwise be counted
    // as the key's own.
    for (SEMA s : {SEMA_KEYCLICK_GOOD, SEMA_KEYCLICK_BAD, SEMA_VIEW_UPDATE}) L_SEMA_SetPending(s);
    EXPECT_EQ(press(c.key, c.cursor), c.taken ? TRUE : FALSE);
    EXPECT_EQ(g_actions, c.actions);
    EXPECT_EQ(T_NAV_CONF_u32Count(), c.remaining);
    EXPECT_EQ(took_signal(SEMA_KEYCLICK_GOOD), c.click == SEMA_KEYCLICK_GOOD);
    EXPECT_EQ(took_signal(SEMA_KEYCLICK_BAD), c.click == SEMA_KEYCLICK_BAD);
    // The view is refreshed for each key taken, refused ones included; MENU is passed on and
    // signals nothing.
    EXPECT_EQ(took_signal(SEMA_VIEW_UPDATE), c.taken);
  }
  T_NAV_CONF_vReset();
  EXPECT_EQ(press(KEY_BIT_EXIT), FALSE) << "an empty queue takes no key";
}

TEST_F(NavConf, TheSecondQuestionFollowsWithoutNewRegistrations) {
  T_NAV_CONF_vShowOptions(nullptr, nullptr, kTwoLines, "No", "Yes", no, yes);
  // The keys come as two registrations: 0x1FFEF is seventeen bits without 0x10, and that bit
  // follows alone as 16.
  EXPECT_EQ(registrations(), "+K" + std::to_string(0x1FFEF) + "+K16+306");
  T_NAV_CONF_vShowOptions(nullptr, nullptr, kOther, "No", "Yes", no, yes);
  EXPECT_EQ(registrations(), "") << "queued behind the first";
  // East answers the first question with yes and moves the second to the front. EXIT then answers
  // that one with no and empties the queue, which is when keys and layer are given up.
  EXPECT_TRUE(press(KEY_BIT_CURSOR, CURSOR_EAST));
  EXPECT_EQ(registrations(), "") << "the second is shown with the same keys and layer";
  EXPECT_EQ(T_NAV_CONF_u32Count(), 1u);
  EXPECT_TRUE(press(KEY_BIT_EXIT));
  EXPECT_EQ(registrations(), "-K" + std::to_string(0x1FFFE) + "-306");
  EXPECT_EQ(g_actions, (std::vector<std::string>{"yes", "no"}));
}

// The matches stand as a run of three at the front and one at the very end, with a different
// question between them. Removal must therefore cope with a changing front, with neighbours that
// both match and with the last entry. Removing is not answering, so no action runs.
TEST_F(NavConf, RemovingByStatementTakesEveryMatch) {
  T_NAV_CONF_vShowOptions(nullptr, nullptr, kTwoLines, "No", "Yes", no, yes);
  T_NAV_CONF_vShowOptions(nullptr, nullptr, kTwoLines, "No", "Yes", no, yes);
  T_NAV_CONF_vShowOptions(nullptr, nullptr, kTwoLines, "No", "Yes", no, yes);
  T_NAV_CONF_vShowOptions(nullptr, nullptr, kOther, "No", "Yes", no, yes);
  T_NAV_CONF_vShowOptions(nullptr, nullptr, kTwoLines, "No", "Yes", no, yes);
  // Drops the registrations of the first question; what follows must come from the removal alone.
  registrations();
  T_NAV_CONF_vRemoveAllMatching(kTwoLines);
  EXPECT_EQ(T_NAV_CONF_u32Count(), 1u);
  EXPECT_EQ(registrations(), "");
  T_NAV_CONF_vRemoveAllMatching(kOther);
  EXPECT_EQ(T_NAV_CONF_u32Count(), 0u);
  EXPECT_EQ(registrations(), "-K" + std::to_string(0x1FFFE) + "-306");
  EXPECT_TRUE(g_actions.empty());
  // Three equal statements in a row and nothing else.
  for (int i = 0; i < 3; ++i) T_NAV_CONF_vShowOptions(nullptr, nullptr, kOther, "No", "Yes", no, yes);
  T_NAV_CONF_vRemoveAllMatching(kOther);
  EXPECT_EQ(T_NAV_CONF_u32Count(), 0u);
}

TEST_F(NavConf, ManyLinesKeepTen) {
  std::string text;
  // The break is a backslash and the letter n, two characters followed by a space, as in
  // kTwoLines, not a newline character.
  for (int i = 0; i < 25; ++i) text += "line\\n ";
  T_NAV_CONF_vShowOptions(nullptr, nullptr, text.c_str(), "No", "Yes", no, yes);
  NAV_CONF_GEOMETRY g{};
  ASSERT_TRUE(T_NAV_CONF_bGeometry(800, 480, &g));
  EXPECT_EQ(g.nLines, 10);
  // The height follows the lines kept, not the lines given: 10 * 24 + 42 = 282.
  EXPECT_EQ(g.height, 10 * 24 + 42);
  T_NAV_CONF_vReset();
  text.clear();
  // Ten breaks sit exactly on the limit, and none of the lines may be lost.
  for (int i = 0; i < 10; ++i) text += "line\\n ";
  T_NAV_CONF_vShowOptions(nullptr, nullptr, text.c_str(), "No", "Yes", no, yes);
  ASSERT_TRUE(T_NAV_CONF_bGeometry(800, 480, &g));
  EXPECT_EQ(g.nLines, 10);
}

TEST_F(NavConf, SetupHandsAConfirmationToTheMessageBoxTask) {
  // The yes action is passed before the no action here, the reverse of the order in the
  // T_NAV_CONF_vShowOptions calls above.
  T_NAV_CONF_vSetup(kOther, yes, no);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  char head[64] = {};
  T_MESSAGEBOX_vCopyHeadStatement(head, sizeof head);
  EXPECT_STREQ(head, kOther);
  EXPECT_EQ(T_NAV_CONF_u32Count(), 0u) << "not queued here";
}

}  // namespace
}  // namespace nav_test
