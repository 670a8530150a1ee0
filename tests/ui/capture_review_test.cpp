// The capture review of the view task: the drawing of view 155 over fixture
// lists, browsing keys with wrap-around, full image and playback, playback
// speed steps and the speed menu, a played recording's settings and their
// restore, screenshots, the status message on the virtual clock, card
// removal, deferred deletions and the snapshot image request.
#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "assets/images.h"
#include "board/h_display.h"
#include "board/png_write.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"
#include "support/hook_double.h"
#include "ui/t_view.h"
#include "ui/t_view_capture.h"
#include "ui/u_dialog.h"
#include "text/phrases.h"
#include "ui/ui_hooks.h"
#include "ui_env.h"

namespace {

using ui_test::signalled;

// ---- The card's capture list, faked ----
struct Capture {
  std::string name;
  THUMBNAIL_TYPE type;
};
// The captures in list order. The hooks report positions counted from 1.
std::vector<Capture> g_list;
U32 g_countOverride = 0xFFFFFFFFu;  // the count the bar reads, when set
BOOLEAN g_openResult = TRUE;
// The name passed with the latest request to open; it stays empty while nothing is played.
std::string g_opened;

// Linear search by exact name; -1 tells the step functions that the current entry has gone.
S32 index_of(const char* name) {
  for (size_t i = 0; i < g_list.size(); ++i)
    if (g_list[i].name == name) return static_cast<S32>(i);
  return -1;
}
// All lookups end here. Past the end it writes "none", leaves the position alone and returns
// THUMBNAIL_NONE, which lets callers pass an index one too far. The output buffer must hold
// U_FILE_NAME_SIZE bytes.
THUMBNAIL_TYPE give(size_t i, char* out, U32* pos) {
  if (i >= g_list.size()) {
    if (out != nullptr) std::snprintf(out, U_FILE_NAME_SIZE, "none");
    return THUMBNAIL_NONE;
  }
  if (out != nullptr) std::snprintf(out, U_FILE_NAME_SIZE, "%s", g_list[i].name.c_str());
  if (pos != nullptr) *pos = static_cast<U32>(i + 1);
  return g_list[i].type;
}
// Kept apart from the list itself, so that a test can make the count and the contents disagree.
U32 count() { return g_countOverride != 0xFFFFFFFFu ? g_countOverride : static_cast<U32>(g_list.size()); }
THUMBNAIL_TYPE first(char* o, U32* p) { return give(0, o, p); }
// An empty list is caught first, since size() - 1 would wrap around to the largest index.
THUMBNAIL_TYPE last(char* o, U32* p) { return g_list.empty() ? THUMBNAIL_NONE : give(g_list.size() - 1, o, p); }
// Stepping off the last entry gives THUMBNAIL_NONE and does not wrap. The wrap-around that the key
// tests see therefore comes from the view code and not from this fake.
THUMBNAIL_TYPE next(const char* c, char* o, U32* p) {
  const S32 i = index_of(c);
  return i < 0 ? THUMBNAIL_NONE : give(static_cast<size_t>(i) + 1, o, p);
}
// One test covers both an unknown name (-1) and the first entry (0), neither of which has a
// predecessor.
THUMBNAIL_TYPE previous(const char* c, char* o, U32* p) {
  const S32 i = index_of(c);
  return i <= 0 ? THUMBNAIL_NONE : give(static_cast<size_t>(i) - 1, o, p);
}
// Screenshots only.
THUMBNAIL_TYPE image_step(const char* c, char* o, U32* p, int dir) {
  S32 i = index_of(c);
  if (i < 0) return THUMBNAIL_NONE;
  // Starts one step away from the current entry and passes over recordings. With image, recording,
  // image and the current entry 0, a step of 1 skips index 1 and gives index 2.
  for (i += dir; i >= 0 && i < static_cast<S32>(g_list.size()); i += dir)
    if (g_list[static_cast<size_t>(i)].type == THUMBNAIL_IMAGE_TYPE) return give(static_cast<size_t>(i), o, p);
  return THUMBNAIL_NONE;
}
THUMBNAIL_TYPE next_image(const char* c, char* o, U32* p) { return image_step(c, o, p, 1); }
THUMBNAIL_TYPE previous_image(const char* c, char* o, U32* p) { return image_step(c, o, p, -1); }
THUMBNAIL_TYPE first_image(char* o, U32* p) {
  for (size_t i = 0; i < g_list.size(); ++i)
    if (g_list[i].type == THUMBNAIL_IMAGE_TYPE) return give(i, o, p);
  return THUMBNAIL_NONE;
}
THUMBNAIL_TYPE last_image(char* o, U32* p) {
  // The index is unsigned, so it is tested before it is lowered: the body sees size - 1 down to 0,
  // and an empty list never enters it.
  for (size_t i = g_list.size(); i-- > 0;)
    if (g_list[i].type == THUMBNAIL_IMAGE_TYPE) return give(i, o, p);
  return THUMBNAIL_NONE;
}
// Takes the first entry of the wanted type, so a test that needs a newest capture has to put it
// ahead of the others of its type.
THUMBNAIL_TYPE latest(char* o, THUMBNAIL_TYPE t, U32* p) {
  for (size_t i = 0; i < g_list.size(); ++i)
    if (g_list[i].type == t) return give(i, o, p);
  return THUMBNAIL_NONE;
}
// Closing succeeds whatever g_openResult says. An open request records its name even when it is
// about to be refused.
BOOLEAN open_playback(BOOLEAN bOpen, const char* name) {
  if (bOpen != FALSE && name != nullptr) g_opened = name;
  return bOpen != FALSE ? g_openResult : TRUE;
}

// Builds the path of a file on the given card slot and passes it through path_map, as the tests do
// for other card paths.
std::string card_path(int slot, const char* file) {
  return path_map::map(std::string("/mnt/mmc") + std::to_string(slot) + "/" + file);
}

// The view under test runs on a faked card list and draws into page_. Tests send key messages
// straight to the handler, without a running view task, and then look at the click semaphores, at
// database items read by their four-letter names, and at the page's pixels.
class CaptureReview : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_EQ(TRUE, G_TRUETYPE_bInit());
    // The fake's state is global and outlives a test, so each one starts by clearing it.
    g_list.clear();
    g_countOverride = 0xFFFFFFFFu;
    g_openResult = TRUE;
    g_opened.clear();
    UI_HOOKS& h = test_support::ui_hooks().table;
    h.T_MMC_u32ThumbNailsInList = count;
    h.T_MMC_eFindFirstThumbNail = first;
    h.T_MMC_eFindLastThumbNail = last;
    h.T_MMC_eFindNextThumbNail = next;
    h.T_MMC_eFindPreviousThumbNail = previous;
    h.T_MMC_eFindFirstThumbNailImage = first_image;
    h.T_MMC_eFindLastThumbNailImage = last_image;
    h.T_MMC_eFindNextThumbNailImage = next_image;
    h.T_MMC_eFindPreviousThumbNailImage = previous_image;
    h.T_MMC_eFindLatestThumbnail = latest;
    h.T_MMC_bOpenPlaybackFile = open_playback;
    page_ = G_BUFFERS_pCreateFullScreenBitmap();
    // A normal run with playback stopped and the speed menu at paused is the starting point that
    // the mode tests build on.
    H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("CPSP"), PLAYBACK_MODE_STOP, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("CPSM"), PLAYBACK_MODE_PAUSED, P_NORMAL);
    // View 155 becomes current before the snapshot menu is updated, so the update finds the
    // capture review on screen.
    T_VIEW_vUpdateView(CAPTURE_REVIEW_VIEW_PRIORITY);
    T_VIEW_vUpdateSnapshotMenu();  // the list state
    // Takes the update signal raised during the set-up, so that it is not still pending when the
    // test body starts.
    L_SEMA_Wait(SEMA_VIEW_UPDATE);
  }
  // The page goes back while the base environment still runs; its own TearDown comes last.
  void TearDown() override {
    G_BUFFERS_vFreeFullScreenBitmap(page_);
    test_support::ui_hooks().fresh();
    UiTest::TearDown();
  }

  // Changes the fake alone. A test that swaps the list under a view already holding entries also
  // resets the capture state and updates the snapshot menu before it draws.
  void list(std::initializer_list<Capture> captures) { g_list = captures; }
  void draw() {
    // A fixed background value, so that tests can tell a pixel the view painted from one it left
    // alone.
    G_BMP_vSet(page_, 0x0841);
    T_VIEW_vDrawCaptureReviewView(page_, nullptr);
  }
  // Takes y counted from the bottom; G_PIXEL_s32Row turns it into the row of the buffer.
  COLOR at(S32 x, S32 y) const { return G_PIXEL_pcolRow(page_, G_PIXEL_s32Row(page_, y))[x]; }
  static COLOR entry(U32 i) { return gCOLOR_pcolColorTable[i]; }
  // One press of a cursor direction, handled at once on the calling thread, so its effects can be
  // read as soon as it returns.
  void key(CURSOR_POSITION c) {
    MSG_KEY_CHANGE msg{};
    msg.key = KEY_BIT_CURSOR;
    msg.state = KEY_DOWN;
    msg.count = 1;
    msg.cursor = c;
    T_VIEW_vHandleCaptureKey(&msg);
  }
  // The same path for keys that are not cursor keys; CURSOR_ILLEGAL marks that no direction goes
  // with them.
  void mark(U32 key = KEY_BIT_MARK) {
    MSG_KEY_CHANGE msg{};
    msg.key = key;
    msg.state = KEY_DOWN;
    msg.count = 1;
    msg.cursor = CURSOR_ILLEGAL;
    T_VIEW_vHandleCaptureKey(&msg);
  }
  // Which click the last action gave: 'g', 'b' or '-' (none); both taken.
  char click() {
    // Both semaphores are looked at before either is taken, and a wait is made only on one known
    // to be signalled, so the call cannot block. Both at once gives '2', which no test accepts, so
    // a double click is a failure. Tests also call this just to throw away clicks from earlier
    // steps.
    const bool good = signalled(SEMA_KEYCLICK_GOOD);
    const bool bad = signalled(SEMA_KEYCLICK_BAD);
    if (good) L_SEMA_Wait(SEMA_KEYCLICK_GOOD);
    if (bad) L_SEMA_Wait(SEMA_KEYCLICK_BAD);
    return good && bad ? '2' : good ? 'g' : bad ? 'b' : '-';
  }
  std::string top() const { return T_VIEW_sCaptureReview().pTop->sName; }
  // The value starts at 0, which is what a test sees if the fetch writes nothing. For boolean
  // items the callers compare only the low byte.
  static U32 u32(const char* id) {
    U32 v = 0;
    H_DATABASE_bFetchU32(fcid(id), &v, nullptr, nullptr);
    return v;
  }
  // Needed where the name is a variable; it reads four characters, so shorter names must not be
  // passed.
  static FOURCHARID fcid(const char* id) { return MAKE_FOURCHARID(id[0], id[1], id[2], id[3]); }
  // Writes the page as a PNG when TORVEX_UI_PNG_DIR names a folder and does nothing otherwise. The
  // row length is passed in bytes, hence the pixel width times 2.
  void keep(const char* name) {
    if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR"); dir != nullptr) {
      const std::string path = std::string(dir) + "/" + name;
      PNG_bWriteRgb565(path.c_str(), reinterpret_cast<const COLOR*>(page_->pBuffer), 800, 480,
                       page_->__u32PixelWidthOfBuffer * 2);
    }
  }

  // Created in SetUp and freed in TearDown; the draw calls only borrow it.
  BITMAP* page_ = nullptr;
};

// ---- Drawing ----

TEST_F(CaptureReview, EmptyListShowsItsFrameAndNoImagesFound) {
  draw();
  keep("capture_empty.png");
  // Three outlines of 241 from (35, 324), the 200 x 120 fill of 238 inside.
  EXPECT_EQ(entry(241), at(35, 324));
  EXPECT_EQ(entry(241), at(37, 326));
  // The opposite corner of the outermost outline: 200 + 2 * 3 columns and 120 + 2 * 3 rows
  // starting at (35, 324) end at (240, 449).
  EXPECT_EQ(entry(241), at(35 + 205, 324 + 125));
  EXPECT_EQ(entry(238), at(38, 327));
  // The last fill column, 38 + 200 - 1.
  EXPECT_EQ(entry(238), at(237, 327));
  // "No Images Found" in 241 on its baseline y 341, inside x 35 .. 235.
  int ink = 0;
  for (S32 x = 36; x < 235; ++x)
    for (S32 y = 341; y < 352; ++y) ink += at(x, y) == entry(241);
  EXPECT_GT(ink, 15);
  // The title on the title bar at y 452, in entry 35.
  int title = 0;
  for (S32 x = 272; x < 798; ++x) title += at(x, 455) == entry(35);
  EXPECT_GT(title, 10);
  EXPECT_EQ(entry(238), at(275, 445));  // the title bar
}

TEST_F(CaptureReview, ThumbnailRowsGoStraightIntoThePageLowestRowFirst) {
  list({{"/c/S1.DAT", THUMBNAIL_IMAGE_TYPE}});
  draw();
  // The first draw has filled the top entry, so its snapshot buffer can now be written to.
  THUMBNAIL_HEADER_TYPE* e = T_VIEW_sCaptureReview().pTop;
  ASSERT_EQ(THUMBNAIL_IMAGE_TYPE, e->eType);
  // Each pixel gets its own value: k stays under 200 and fits the low byte, while i fills the high
  // one. The largest, 119 * 256 + 199 = 30663, still fits 16 bits.
  for (U32 i = 0; i < THUMBNAIL_HEIGHT; ++i)
    for (U32 k = 0; k < THUMBNAIL_WIDTH; ++k) e->snapshot->ImageData[i * THUMBNAIL_WIDTH + k] = static_cast<U16>(i * 256 + k);
  draw();
  keep("capture_one.png");
  // Samples the first two rows, a middle one and the last. For i = 1 and k = 7 the value 263 must
  // stand at (45, 328), which shows that row 0 of the data is the lowest on screen.
  for (U32 i : {0u, 1u, 60u, 119u}) {
    for (U32 k : {0u, 7u, 199u}) EXPECT_EQ(static_cast<COLOR>(i * 256 + k), at(38 + static_cast<S32>(k), 327 + static_cast<S32>(i)));
  }
  // The outline of the top entry in 241.
  EXPECT_EQ(entry(241), at(35, 324));
  EXPECT_EQ(entry(241), at(37, 326));
}

// With n captures listed and the entry at position top (counted from 1) at the head of the window,
// the bar's lowest row is y and it is h rows high.
struct BarCase {
  U32 n;
  U32 top;
  S32 y;
  S32 h;
};

TEST_F(CaptureReview, ScrollBarHeightAndPositionFollowTheCount) {
  // One capture: full height; ten with the window at 1..3: 143 high at y 335.
  const BarCase cases[] = {{1, 1, 478 - 477, 477}, {10, 1, 335, 143}, {10, 8, 478 - 477, 143}};
  // The heights match the window of three against the list: 477 * 3 / 10 is 143 after truncation.
  // At the start the bar ends at the top, 478 - 143 = 335, and with entries 8 to 10 in the window
  // it has come down to row 1.
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.n * 100 + c.top);
    g_list.clear();
    for (U32 i = 0; i < c.n; ++i) g_list.push_back({"/c/S" + std::to_string(i) + ".DAT", THUMBNAIL_IMAGE_TYPE});
    // The view still holds the entries of the previous case, so its state is dropped and the list
    // state is entered again before drawing.
    T_VIEW_vResetCaptureForTests();
    T_VIEW_vUpdateSnapshotMenu();
    draw();
    // The window starts at position 1, so top - 1 presses bring the wanted entry to its head:
    // seven for position 8.
    for (U32 i = 1; i < c.top; ++i) key(CURSOR_SOUTH);
    click();
    draw();
    EXPECT_EQ(entry(240), at(1, c.y));
    EXPECT_EQ(entry(240), at(1, c.y + c.h - 1));
    EXPECT_EQ(entry(242), at(6, c.y));
    // The row just past each end must have another colour, or a bar that is too long would pass.
    // The guards keep the probes within the range the bar can occupy.
    if (c.y + c.h < 479) {
      EXPECT_NE(entry(240), at(1, c.y + c.h));
    }
    if (c.y > 1) {
      EXPECT_NE(entry(240), at(1, c.y - 1));
    }
  }
}

TEST_F(CaptureReview, NoScrollBarWhenTheCardLeftBeforeTheBar) {
  list({{"/c/S1.DAT", THUMBNAIL_IMAGE_TYPE}, {"/c/S2.DAT", THUMBNAIL_IMAGE_TYPE}});
  draw();
  // The entries remain while the count says 0, as when a card is pulled between two reads. Drawing
  // must get through a count of 0 and leave the bar out.
  g_countOverride = 0;  // the list reads empty by the time the bar is drawn
  draw();
  // Every seventh row is enough, since a bar would be far taller than seven rows.
  for (S32 y = 1; y < 478; y += 7) EXPECT_NE(entry(240), at(1, y)) << y;
}

TEST_F(CaptureReview, ProgressFillWidths) {
  // A screenshot on a card of size 0: nothing used, no fill.
  list({{"/c/S1.DAT", THUMBNAIL_IMAGE_TYPE}});
  draw();
  // A size of 0 must not be used as a divisor; the fill is expected to be 0.
  T_VIEW_sCaptureReview().pTop->u32CardSizeKB = 0;
  draw();
  EXPECT_EQ(0, T_VIEW_s32LastProgressFill());
  // Half the card free: half of 401.
  T_VIEW_sCaptureReview().pTop->u32CardSizeKB = 1000;
  T_VIEW_sCaptureReview().pTop->u32CardAvailableKB = 500;
  draw();
  // 401 * 500 / 1000 is 200.5, and the fraction is dropped.
  EXPECT_EQ(200, T_VIEW_s32LastProgressFill());
  EXPECT_EQ(entry(241), at(331 + 2, 135 + 30));
  EXPECT_EQ(0x51C1, at(331 + 2, 135 + 65));
  EXPECT_EQ(0xED44, at(331 + 2, 135 + 60));
  // A listed recording fills the whole bar.
  list({{"/c/R1.DAT", THUMBNAIL_RECORDING_TYPE}});
  T_VIEW_vResetCaptureForTests();
  T_VIEW_vUpdateSnapshotMenu();
  draw();
  // Outside playback a recording has no share of the card to show, so the bar is full at 401.
  EXPECT_EQ(401, T_VIEW_s32LastProgressFill());
  // Playback 30 s of 120 s: a quarter of 403, truncated.
  T_VIEW_sCaptureReview().pTop->recording->u32TotalTimeMs = 120000;
  // The total time is set before playback begins; the position comes from CRTS, in the same
  // milliseconds.
  key(CURSOR_EAST);
  ASSERT_EQ(SR_VIEW_PLAYBACK, T_VIEW_eGetSRViewState());
  H_DATABASE_bUpdateValueU32(FOURCC("CRTS"), 30000, P_NORMAL);
  draw();
  keep("capture_playback.png");
  // 403 * 30000 / 120000 is 100.75, truncated to 100. Playback measures against 403 and the list
  // against 401.
  EXPECT_EQ(100, T_VIEW_s32LastProgressFill());
}

// Icons are compared by address, so the slot must hold that very picture and not an equal copy.
// Slot 0 is the fast reverse and slot 3 the pause.
TEST_F(CaptureReview, ProgressIconsByMode) {
  T_VIEW_vUpdateProgressIcons(PLAYBACK_MODE_4XREVERSE);
  EXPECT_EQ(&rew2_active_icon, T_VIEW_pProgressIcon(0));
  EXPECT_EQ(&pause_inactive_icon, T_VIEW_pProgressIcon(3));
  // At the end of a recording there is nothing left ahead: the three forward slots turn to their
  // not-available pictures, while reverse stays on offer and pause is lit.
  T_VIEW_vUpdateProgressIcons(PLAYBACK_MODE_PAUSED_END);
  const ICON* expected[PROGRESS_ICON_SLOTS] = {&rew_inactive_icon,      &playrev_inactive_icon, &playrewslow_inactive_icon,
                                               &pause_active_icon,      &playslow_notavail_icon, &play_notavail_icon,
                                               &ffw_notavail_icon,      &rec_inactive_icon,     &stop_inactive_icon};
  for (U32 i = 0; i < PROGRESS_ICON_SLOTS; ++i) EXPECT_EQ(expected[i], T_VIEW_pProgressIcon(i)) << i;
  // The beginning is not a pause, so the pause icon goes back to inactive.
  T_VIEW_vUpdateProgressIcons(PLAYBACK_MODE_BEGIN);
  EXPECT_EQ(&rew_inactive_icon, T_VIEW_pProgressIcon(0));
  EXPECT_EQ(&pause_inactive_icon, T_VIEW_pProgressIcon(3));
}

// ---- Keys ----

TEST_F(CaptureReview, DownOnTheLastWrapsToTheFirstAndUpOnTheFirstToTheLast) {
  // The recording in the middle shows that the list keys stop at both kinds, unlike the keys in
  // full image, which go through screenshots.
  list({{"/c/S1.DAT", THUMBNAIL_IMAGE_TYPE}, {"/c/R2.DAT", THUMBNAIL_RECORDING_TYPE}, {"/c/S3.DAT", THUMBNAIL_IMAGE_TYPE}});
  draw();
  EXPECT_EQ("/c/S1.DAT", top());
  key(CURSOR_NORTH);  // up on the first: the last
  EXPECT_EQ('g', click());
  EXPECT_EQ("/c/S3.DAT", top());
  key(CURSOR_NORTH);
  EXPECT_EQ('g', click());
  EXPECT_EQ("/c/R2.DAT", top());
  // The window moved as a whole: the entry that was at its head is now the second one.
  EXPECT_EQ("/c/S3.DAT", std::string(T_VIEW_sCaptureReview().pMiddle->sName));
  key(CURSOR_SOUTH);
  EXPECT_EQ('g', click());
  EXPECT_EQ("/c/S3.DAT", top());
  // This step draws before it reads the head of the window, whereas after the upward wrap the new
  // name is there as soon as the key returns.
  key(CURSOR_SOUTH);  // down on the last: the list starts over
  EXPECT_EQ('g', click());
  draw();
  EXPECT_EQ("/c/S1.DAT", top());
  // An empty list: both keys bad.
  g_list.clear();
  // The old entries must be dropped first, or the keys would still have something to move to.
  T_VIEW_vResetCaptureForTests();
  T_VIEW_vUpdateSnapshotMenu();
  draw();
  key(CURSOR_SOUTH);
  EXPECT_EQ('b', click());
  key(CURSOR_NORTH);
  EXPECT_EQ('b', click());
}

TEST_F(CaptureReview, RightOpensAScreenshotFullScreenAndLeftReturns) {
  list({{"/c/S1.DAT", THUMBNAIL_IMAGE_TYPE}, {"/c/S2.DAT", THUMBNAIL_IMAGE_TYPE}});
  draw();
  key(CURSOR_EAST);
  EXPECT_EQ('g', click());
  EXPECT_EQ(SR_VIEW_FULLIMAGE, T_VIEW_eGetSRViewState());
  // The file's image is held only while it is shown full screen; on the way back to the list the
  // pointer must be null again.
  EXPECT_NE(nullptr, T_VIEW_sCaptureReview().pFileImage);
  draw();
  EXPECT_EQ(entry(241), at(0, 0));  // the preview border
  // The border is at least three pixels wide: column 2 still has its colour half way up.
  EXPECT_EQ(entry(241), at(2, 240));
  key(CURSOR_SOUTH);  // the next screenshot
  EXPECT_EQ('g', click());
  EXPECT_EQ("/c/S2.DAT", top());
  key(CURSOR_WEST);
  EXPECT_EQ('g', click());
  EXPECT_EQ(SR_VIEW_THUMBNAILS, T_VIEW_eGetSRViewState());
  EXPECT_EQ(nullptr, T_VIEW_sCaptureReview().pFileImage);
  // Left in the list: bad.
  key(CURSOR_WEST);
  EXPECT_EQ('b', click());
}

TEST_F(CaptureReview, RightPlaysARecordingAndStepsItsSpeed) {
  list({{path_map::map("/mnt/mmc1/RECORD/R00001.DAT"), THUMBNAIL_RECORDING_TYPE}});
  draw();
  // Set before the key, because starting the playback is what copies this time to CRST.
  T_VIEW_sCaptureReview().pTop->recording->u32WaypointDateTime = 1234;
  key(CURSOR_EAST);
  EXPECT_EQ(SR_VIEW_PLAYBACK, T_VIEW_eGetSRViewState());
  // The list shows the .DAT file, but the file opened for playback is the .SON of the same name.
  EXPECT_EQ(path_map::map("/mnt/mmc1/RECORD/R00001.SON"), g_opened);
  EXPECT_EQ(STATE_PLAYBACK, u32("CCST"));
  EXPECT_EQ(PLAYBACK_MODE_FORWARD, u32("CPSP"));
  EXPECT_EQ(1234u, u32("CRST"));
  // Playback leaves the capture view and puts the chart and 2D view on screen.
  EXPECT_EQ(static_cast<S32>(CHART_PLUS_2D_VIEW_PRIORITY), static_cast<S32>(T_VIEW_eCurrentLayer()));
  // Throws away the click of the start, so that the next one read belongs to the speed step.
  click();
  // Right steps faster up to 4x forward, then bad.
  const U32 steps[] = {PLAYBACK_MODE_2XFORWARD, PLAYBACK_MODE_4XFORWARD};
  for (U32 expected : steps) {
    key(CURSOR_EAST);
    EXPECT_EQ('g', click());
    EXPECT_EQ(expected, u32("CPSP"));
  }
  // At the fastest speed the mode must stay as it is, besides the bad click.
  key(CURSOR_EAST);
  EXPECT_EQ('b', click());
  EXPECT_EQ(PLAYBACK_MODE_4XFORWARD, u32("CPSP"));
  // Left from paused at the end: slow reverse; from 4x reverse: refused.
  H_DATABASE_bUpdateValueU32(FOURCC("CPSP"), PLAYBACK_MODE_PAUSED_END, P_NORMAL);
  key(CURSOR_WEST);
  EXPECT_EQ('g', click());
  EXPECT_EQ(PLAYBACK_MODE_REVERSE_SLOW, u32("CPSP"));
  // The modes are written straight to the database, so each limit can be tested without stepping
  // through all the speeds before it.
  H_DATABASE_bUpdateValueU32(FOURCC("CPSP"), PLAYBACK_MODE_4XREVERSE, P_NORMAL);
  key(CURSOR_WEST);
  EXPECT_EQ('b', click());
}

TEST_F(CaptureReview, AFailedOpenIsABadClick) {
  // Set after SetUp, which put it back to TRUE.
  g_openResult = FALSE;
  list({{"/c/R1.DAT", THUMBNAIL_RECORDING_TYPE}});
  draw();
  key(CURSOR_EAST);
  EXPECT_EQ('b', click());
}

// A recording whose header the card task found damaged is listed as an
// entry it cannot open: the bad-screen picture instead of the recording's,
// no right arrow, no name or figures, and RIGHT plays nothing.
TEST_F(CaptureReview, ADamagedRecordingIsListedAsOneThatCannotBeOpened) {
  list({{"/c/R1.DAT", THUMBNAIL_RECORDING_TYPE}});
  draw();
  THUMBNAIL_HEADER_TYPE* e = T_VIEW_sCaptureReview().pTop;
  ASSERT_EQ(THUMBNAIL_RECORDING_TYPE, e->eType);
  // Gives the sound entry a name to draw, so that the two pictures also differ in the text.
  std::snprintf(e->recording->acWaypointName, sizeof e->recording->acWaypointName, "R00001.SON");
  draw();
  // A copy of the whole page taken before the entry is damaged. It counts on rows being 800 pixels
  // apart, as does the index row * 800 + x in the comparison.
  const std::vector<COLOR> sound(reinterpret_cast<const COLOR*>(page_->pBuffer),
                                 reinterpret_cast<const COLOR*>(page_->pBuffer) + 800 * 480);
  *e->recording = SONAR_RECORD_THUMB_HEADER{};
  // This flag and the zeroed header together are what the view gets for a recording that could not
  // be read.
  e->bWrongSizeThumbnail = TRUE;
  draw();
  keep("capture_damaged_recording.png");
  // The picture and the right arrow's column differ from the sound entry's.
  auto differing = [&](S32 x0, S32 x1, S32 y0, S32 y1) {
    // Counts the pixels of a rectangle that changed between the two drawings; x1 and y1 are not
    // included.
    int n = 0;
    for (S32 y = y0; y < y1; ++y)
      for (S32 x = x0; x < x1; ++x) n += at(x, y) != sound[static_cast<size_t>(G_PIXEL_s32Row(page_, y)) * 800 + x];
    return n;
  };
  EXPECT_GT(differing(38, 238, 327, 447), 100) << "the bad-screen picture";
  EXPECT_GT(differing(242, 272, 327, 447), 10) << "no right arrow";
  key(CURSOR_EAST);
  EXPECT_EQ('b', click());
  // SetUp cleared the name, so any request to open, even a refused one, would show here.
  EXPECT_TRUE(g_opened.empty()) << "nothing is played";
  EXPECT_NE(SR_VIEW_PLAYBACK, T_VIEW_eGetSRViewState());
}

TEST_F(CaptureReview, SpeedMenuAndModeFollowEachOther) {
  struct Case {
    // CPSP is the mode the playback runs in and CPSM the choice shown in the menu. Each case sets
    // both, reports one of them as changed and then reads both back.
    U32 cpsp;
    U32 cpsm;
    BOOLEAN menuChanged;
    U32 cpspAfter;
    U32 cpsmAfter;
  };
  const Case cases[] = {
      {PLAYBACK_MODE_PAUSED_BEGIN, PLAYBACK_MODE_PAUSED, TRUE, PLAYBACK_MODE_PAUSED_BEGIN, PLAYBACK_MODE_PAUSED},
      {PLAYBACK_MODE_FORWARD, PLAYBACK_MODE_PAUSED, TRUE, PLAYBACK_MODE_PAUSED, PLAYBACK_MODE_PAUSED},
      {PLAYBACK_MODE_FORWARD, PLAYBACK_MODE_2XREVERSE, TRUE, PLAYBACK_MODE_2XREVERSE, PLAYBACK_MODE_2XREVERSE},
      {PLAYBACK_MODE_FORWARD, PLAYBACK_MODE_STOP, TRUE, PLAYBACK_MODE_FORWARD, PLAYBACK_MODE_STOP},
      {PLAYBACK_MODE_PAUSED_END, PLAYBACK_MODE_FORWARD, FALSE, PLAYBACK_MODE_PAUSED_END, PLAYBACK_MODE_PAUSED},
      {PLAYBACK_MODE_END, PLAYBACK_MODE_FORWARD, FALSE, PLAYBACK_MODE_END, PLAYBACK_MODE_END},
      {PLAYBACK_MODE_RECORD, PLAYBACK_MODE_FORWARD, FALSE, PLAYBACK_MODE_RECORD, PLAYBACK_MODE_FORWARD},
  };
  // Outside playback the menu's value steers nothing.
  H_DATABASE_bUpdateValueU32(FOURCC("CPSP"), PLAYBACK_MODE_STOP, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("CPSM"), PLAYBACK_MODE_PAUSED, P_NORMAL);
  // The first flag says that the mode changed, the second that the menu did.
  T_VIEW_vUpdatePlaybackSpeedState(FALSE, TRUE);
  EXPECT_EQ(PLAYBACK_MODE_STOP, u32("CPSP"));
  // The same call has an effect from here on, because playback is now the current state.
  T_VIEW_vSetSRViewState(SR_VIEW_PLAYBACK);
  // A menu change drives the mode: 2X reverse is taken over, pausing a forward playback gives
  // PAUSED, but a playback already paused at the beginning keeps that mode, and STOP steers
  // nothing. A mode change drives the menu: PAUSED_END shows as PAUSED, END as END, and RECORD
  // leaves the menu alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpsp * 100 + c.cpsm);
    H_DATABASE_bUpdateValueU32(FOURCC("CPSP"), c.cpsp, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("CPSM"), c.cpsm, P_NORMAL);
    // Exactly one of the two flags is TRUE in each case.
    T_VIEW_vUpdatePlaybackSpeedState(c.menuChanged == FALSE ? TRUE : FALSE, c.menuChanged);
    EXPECT_EQ(c.cpspAfter, u32("CPSP"));
    EXPECT_EQ(c.cpsmAfter, u32("CPSM"));
  }
}

TEST_F(CaptureReview, SpeedMenuVariantFollowsTheMode) {
  struct Case {
    U32 mode;
    PLAYBACK_MENU_TYPE variant;
  };
  // The modes alternate between the variants, so most cases have to change the menu. The last
  // mode, one above PAUSED_END, follows a case with NO_REW and must leave that variant in place.
  const Case cases[] = {{PLAYBACK_MODE_BEGIN, PLAYBACK_MENU_NO_REW},   {PLAYBACK_MODE_PAUSED_END, PLAYBACK_MENU_NO_FWD},
                        {PLAYBACK_MODE_END_FILL, PLAYBACK_MENU_END_FILL}, {PLAYBACK_MODE_2XREVERSE, PLAYBACK_MENU_FULL},
                        {PLAYBACK_MODE_PAUSED_BEGIN, PLAYBACK_MENU_NO_REW}, {PLAYBACK_MODE_PAUSED, PLAYBACK_MENU_FULL},
                        {PLAYBACK_MODE_PAUSED_BEGIN, PLAYBACK_MENU_NO_REW}, {PLAYBACK_MODE_PAUSED_END + 1, PLAYBACK_MENU_NO_REW}};
  for (const Case& c : cases) {
    MESSAGE_NEW_DATA msg{};
    msg.FourCharId = FOURCC("CPSP");
    msg.dbValue.u32Val = c.mode;
    msg.bValid = TRUE;
    // The item is stored as well as sent in the message, as happens when a real change is
    // announced, so the handler sees one value by either way.
    H_DATABASE_bUpdateValueU32(FOURCC("CPSP"), c.mode, P_NORMAL);
    T_VIEW_bHandleCaptureNewData(&msg);
    EXPECT_EQ(c.variant, T_VIEW_eGetPlaybackSpeedMenu()) << c.mode;
  }
}

// A recording's beam mask and the settings that must be in force while it plays. SDIF and SSIF do
// not hold a frequency; they name the item that does, such as SSF1. The scft field counts only
// where scfe is TRUE.
struct MaskCase {
  U32 mask;
  BOOLEAN scfe;
  U32 scft;
  BOOLEAN scie;
  const char* sdif;
  BOOLEAN scje;
  const char* ssif;
};

TEST_F(CaptureReview, APlayedRecordingsSettingsAndTheirRestore) {
  // In the mask, s is the top nibble and d the one below it. 0x41000001 has s = 4 and d = 1; bits
  // 16 to 19 are 0, so SCFT is 0, and without the 8 in d SCIE is FALSE. 0x3B130003 has s = 3,
  // which splits into 2 for the frequency and 1 for SCJE, and d = 0xB, which splits into 8 for
  // SCIE and 3 for the frequency.
  const MaskCase cases[] = {
      // Chirp on above 0x100000 (mode from bits 16-19); d = 1 (262 kHz
      // down), s = 4 (1210 side).
      {0x41000001u, TRUE, 0, FALSE, "SSF3", FALSE, "SSF1"},
      // Chirp mode 3; d = 0xB (chirp on, 812); s = 2 | 1 (462, side chirp).
      {0x3B130003u, TRUE, 3, TRUE, "SSF5", TRUE, "SSF4"},
      // s = 0: side from d taken whole (4 -> 1210), SCIE forced on.
      {0x04000001u, TRUE, 0, TRUE, "SSF1", FALSE, "SSF1"},
      // s = 0, d = 0xC whole: 462.
      {0x0C000001u, TRUE, 0, TRUE, "SSF4", FALSE, "SSF4"},
      // The bound: 0x100000 is not above it, one more is.
      {0x00100000u, FALSE, 0, TRUE, "SSF4", FALSE, "SSF4"},
      {0x00100001u, TRUE, 0, TRUE, "SSF4", FALSE, "SSF4"},
      {0x000FFFFFu, FALSE, 0, TRUE, "SSF4", FALSE, "SSF4"},
  };
  // The number each frequency item must hold once a recording has selected it; items the case does
  // not select are not checked.
  const std::pair<const char*, U32> values[] = {{"SSF3", 262}, {"SSF5", 812}, {"SSF1", 1210}, {"SSF4", 462}};
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.mask);
    // The unit's own settings before the playback.
    H_DATABASE_bUpdateValueBoolean(FOURCC("SCFE"), TRUE, P_NORMAL);
    // The unit's own values, 7, 999 and 888, occur in none of the cases, so a setting that was not
    // given back cannot pass for a restored one.
    H_DATABASE_bUpdateValueU32(FOURCC("SCFT"), 7, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FOURCC("SCIE"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SDIF"), FOURCC("SSF2"), P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SSF2"), 999, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FOURCC("SCJE"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SSIF"), FOURCC("SSF6"), P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SSF6"), 888, P_NORMAL);
    list({{"/c/R1.DAT", THUMBNAIL_RECORDING_TYPE}});
    T_VIEW_vResetCaptureForTests();
    T_VIEW_vUpdateSnapshotMenu();
    draw();
    // The entry's recording header exists only after the draw, and the key that follows reads the
    // mask from it.
    T_VIEW_sCaptureReview().pTop->recording->u32BeamMask = c.mask;
    key(CURSOR_EAST);
    ASSERT_EQ(SR_VIEW_PLAYBACK, T_VIEW_eGetSRViewState());
    // The item is read as 32 bits, of which only the low byte is compared for a boolean.
    EXPECT_EQ(c.scfe, static_cast<BOOLEAN>(u32("SCFE") & 0xFF));
    if (c.scfe != FALSE) {
      EXPECT_EQ(c.scft, u32("SCFT"));
    }
    EXPECT_EQ(c.scie, static_cast<BOOLEAN>(u32("SCIE") & 0xFF));
    EXPECT_EQ(fcid(c.sdif), u32("SDIF"));
    EXPECT_EQ(c.scje, static_cast<BOOLEAN>(u32("SCJE") & 0xFF));
    EXPECT_EQ(fcid(c.ssif), u32("SSIF"));
    for (const auto& [item, value] : values) {
      if (std::strcmp(item, c.ssif) == 0 || std::strcmp(item, c.sdif) == 0) {
        EXPECT_EQ(value, u32(item));
      }
    }
    click();
    // "Stop Playback" from view 155 gives the settings back; SCIE passes
    // through its opposite first, so that the change is always noticed.
    T_VIEW_vUpdateView(CAPTURE_REVIEW_VIEW_PRIORITY);
    // The card mailbox is borrowed to listen for changes of SCIE; whatever the registration itself
    // delivers is drained before the stop.
    H_DATABASE_bRegisterForDataWithConditions(FOURCC("SCIE"), M_NVRAM, TRUE, FALSE, FALSE);
    ui_test::drain_commands(M_NVRAM);
    T_VIEW_vStopPlayback();
    EXPECT_EQ('g', click());
    EXPECT_EQ(SR_VIEW_THUMBNAILS, T_VIEW_eGetSRViewState());
    EXPECT_EQ(STATE_NORMAL_RUN, u32("CCST"));
    EXPECT_EQ(TRUE, static_cast<BOOLEAN>(u32("SCFE") & 0xFF));
    EXPECT_EQ(7u, u32("SCFT"));
    EXPECT_EQ(FALSE, static_cast<BOOLEAN>(u32("SCIE") & 0xFF));
    EXPECT_EQ(FOURCC("SSF2"), u32("SDIF"));
    EXPECT_EQ(999u, u32("SSF2"));
    EXPECT_EQ(TRUE, static_cast<BOOLEAN>(u32("SCJE") & 0xFF));
    EXPECT_EQ(FOURCC("SSF6"), u32("SSIF"));
    EXPECT_EQ(888u, u32("SSF6"));
    // The first case matters most here: SCIE is FALSE during the playback and was FALSE before it,
    // so simply writing the old value back would change nothing and give no notice.
    const std::vector<U32> notices = ui_test::drain_commands(M_NVRAM);
    EXPECT_GE(notices.size(), 1u);
    // Each round registers anew, so the mailbox is taken off again at the end of the loop.
    H_DATABASE_vUnregisterMailbox(FOURCC("SCIE"), M_NVRAM);
  }
}

// With no playback to end, the call must not act as a stop; the bad click tells the user so.
TEST_F(CaptureReview, StopPlaybackOutsidePlaybackIsABadClick) {
  T_VIEW_vStopPlayback();
  EXPECT_EQ('b', click());
}

// ---- Screenshots ----

class CaptureWithCard : public CaptureReview {
 protected:
  // The base runs first because the item is written to the database it starts. TMMC tells the view
  // where to send card requests; pointing it at M_NVRAM lets a test read them from that mailbox.
  // Without this item no request is sent.
  void SetUp() override {
    CaptureReview::SetUp();
    // The card task's mailbox, served by the test.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMMC"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  }
};

TEST_F(CaptureWithCard, MarkSavesOneScreenshotAtATime) {
  // The run-system handler is called after SCSC is written, so that the view takes up the new
  // value before the first MARK.
  H_DATABASE_bUpdateValueU32(FOURCC("SCSC"), 2, P_NORMAL);
  T_VIEW_vHandleRunSystem();
  // Whatever the set-up sent or clicked is thrown away, so that the checks below see only the
  // effect of MARK.
  ui_test::drain_commands(M_NVRAM);
  click();
  mark();
  EXPECT_EQ('g', click());
  std::vector<U32> sent = ui_test::drain_commands(M_NVRAM);
  EXPECT_EQ(std::vector<U32>{CMD_ID_SCREEN_DUMP}, sent);
  // A second MARK before the first is saved: bad, nothing sent.
  mark();
  EXPECT_EQ('b', click());
  EXPECT_TRUE(ui_test::drain_commands(M_NVRAM).empty());
  // Two things end a save: the card task's report that the file is written, and the release of the
  // bitmap, which the view handles on its semaphore. A new MARK is accepted after both.
  T_VIEW_vSnapshotSaveComplete();
  L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
  T_VIEW_vHandle(SEMA_VIEW_RELEASE_BITMAP);
  // The save done: the list jumps to the newest screenshot.
  list({{"/c/S9.DAT", THUMBNAIL_IMAGE_TYPE}});
  draw();
  EXPECT_EQ("/c/S9.DAT", top());
  // The draw asked for thumbnails. The receiver of such a request owns its file name and must free
  // it before it gives the message itself back.
  while (MSGHEADER* load = ui_test::take(M_NVRAM)) {
    H_MEMORY_vFree(reinterpret_cast<MSG_LOAD_THUMBNAIL*>(load)->pFilename);
    H_MEMORY_vDumpMail(load);
  }
  // Key 0x800 with screenshots on takes one too.
  mark(0x800);
  EXPECT_EQ('g', click());
  EXPECT_EQ(std::vector<U32>{CMD_ID_SCREEN_DUMP}, ui_test::drain_commands(M_NVRAM));
  T_VIEW_vSnapshotSaveComplete();
  T_VIEW_vHandle(SEMA_VIEW_RELEASE_BITMAP);
}

TEST_F(CaptureWithCard, LongMarkWhileRecordingIsBadAndMarkGoesToTheNavigationTask) {
  // Static so that the hook, a lambda without captures, can count in it; set to 0 again because it
  // keeps its value if the test is repeated.
  static int marks = 0;
  marks = 0;
  test_support::ui_hooks().table.T_NAV_vHandleMarkKey = [] { ++marks; };
  T_VIEW_vToggleRecordingState();
  ASSERT_EQ(SR_VIEW_RECORDING, T_VIEW_eGetSRViewState());
  EXPECT_EQ(TRUE, static_cast<BOOLEAN>(u32("CSRE") & 0xFF));
  EXPECT_EQ(PLAYBACK_MODE_RECORD, u32("CPSP"));
  // Starting the recording may have sent requests and clicked, and neither belongs to the long
  // MARK under test.
  ui_test::drain_commands(M_NVRAM);
  click();
  T_VIEW_vHandle(SEMA_KEYBOARD_LONG_MARK);
  EXPECT_EQ('b', click());
  EXPECT_TRUE(ui_test::drain_commands(M_NVRAM).empty());
  // MARK while recording: the navigation task's mark, good.
  mark();
  EXPECT_EQ('g', click());
  EXPECT_EQ(1, marks);
  // Key 0x800 has no second meaning while recording, unlike MARK, so it is refused.
  mark(0x800);
  EXPECT_EQ('b', click());
  // "Stop Recording": the list, a good click.
  T_VIEW_vToggleRecordingState();
  EXPECT_EQ('g', click());
  EXPECT_EQ(SR_VIEW_THUMBNAILS, T_VIEW_eGetSRViewState());
  EXPECT_EQ(FALSE, static_cast<BOOLEAN>(u32("CSRE") & 0xFF));
  EXPECT_EQ(PLAYBACK_MODE_STOP, u32("CPSP"));
}

TEST_F(CaptureReview, SnapshotImageRequestWithoutTheCardTaskSendsNothingAndWaitsForNothing) {
  BITMAP* bitmap = nullptr;
  // No TMMC item exists in this fixture, so there is nobody to ask. The call must return FALSE at
  // once instead of waiting on the semaphore for an answer.
  EXPECT_EQ(FALSE, T_VIEW_bRequestSnapshotImage(&bitmap, "/x/PHOTO1.PNG", SEMA_SERIAL_KEYBOARD_DISABLE));
  ASSERT_NE(nullptr, bitmap);  // the page is taken and filled
  EXPECT_EQ(entry(34), G_PIXEL_pcolRow(bitmap, 10)[10]);
  // Clears the screenshot state left by the request before its page is freed.
  T_VIEW_vResetViewScreenshot();
  // On failure too, the caller owns the bitmap. The pixel buffer goes first, since it is reached
  // through the header that the next line frees.
  H_DISPLAY_vFreeDisplayBuffer(bitmap->pBuffer);
  G_BUFFERS_vFreeFullScreenBitmapHeader(bitmap);
}

TEST_F(CaptureWithCard, SnapshotImageRequestIsSentAndItsAnswerAwaited) {
  // The name sent: the file's own extension replaced by "PNG"; a "." in a
  // folder of the path stays.
  const std::pair<const char*, const char*> cases[] = {{"/x/PHOTO1.", "/x/PHOTO1.PNG"},
                                                       {"/x/PHOTO1", "/x/PHOTO1.PNG"},
                                                       {"/x.y/PHOTO1", "/x.y/PHOTO1.PNG"},
                                                       {"/x.y/PHOTO1.BMP", "/x.y/PHOTO1.PNG"}};
  // The dot is looked for in the last part of the path only: "/x.y/PHOTO1" has none there, so
  // ".PNG" is added, whereas "/x.y/PHOTO1.BMP" loses its own ending.
  for (const auto& [asked, sent] : cases) {
    SCOPED_TRACE(asked);
    BITMAP* bitmap = nullptr;
    // The card task: takes the request, releases the name, acknowledges.
    std::string name;
    // A second thread is needed because the request does not return until its message has been
    // answered.
    std::thread card([&name] {
      MSGHEADER* msg = nullptr;
      // If no request comes, the thread gives up after 60 seconds, so that the join below returns
      // and the name check fails instead of the test hanging.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while ((msg = ui_test::take(M_NVRAM)) == nullptr && std::chrono::steady_clock::now() < deadline) {
        // Waits a tenth of a millisecond between looks at the mailbox.
        timespec ts{0, 100000};
        nanosleep(&ts, nullptr);
      }
      if (msg == nullptr) return;
      auto* load = reinterpret_cast<MSG_LOAD_BITMAP*>(msg);
      // Copied into the string first, as the next line frees the original.
      name = load->pFileName;
      H_MEMORY_vFree(load->pFileName);
      load->pFileName = nullptr;
      H_MEMORY_vDumpMail(msg);
    });
    // EXPECT and not ASSERT: leaving the function here would destroy a thread that has not been
    // joined, which ends the whole program.
    EXPECT_EQ(TRUE, T_VIEW_bRequestSnapshotImage(&bitmap, asked, SEMA_SERIAL_KEYBOARD_DISABLE));
    // The thread writes the name, so it may be read only after the join.
    card.join();
    EXPECT_EQ(sent, name);
    ASSERT_NE(nullptr, bitmap);
    H_DISPLAY_vFreeDisplayBuffer(bitmap->pBuffer);
    G_BUFFERS_vFreeFullScreenBitmapHeader(bitmap);
  }
}

// ---- Status message ----

TEST_F(CaptureReview, StatusMessageBlinksThreeSecondsOnEightOff) {
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_SIMULATION, P_NORMAL);
  T_VIEW_vHandleRunSystem();
  ASSERT_EQ(TRUE, T_VIEW_sCaptureReview().bDisplaySimMessage);
  // After each 1 s tick: hidden at 3 s, shown again 8 s later.
  const int pattern[] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
  // Shown after ticks 1 and 2, hidden from tick 3 to tick 10, shown again from tick 3 + 8 = 11 and
  // hidden at 11 + 3 = 14. One call stands for one second, so the test takes no real time.
  for (int expected : pattern) {
    T_VIEW_vHandleSimTimer();
    EXPECT_EQ(expected, T_VIEW_sCaptureReview().bDisplaySimMessage);
  }
}

TEST_F(CaptureReview, StatusMessageTextByStateAndNothingWithCDSM) {
  // View 155 in the list with its texts, as its registration leaves it.
  MSG_REGISTER_LAYER reg{};
  reg.layer = CAPTURE_REVIEW_VIEW_PRIORITY;
  reg.where_used = USED_BY_NONE;
  reg.pDrawFunction = T_VIEW_vDrawCaptureReviewView;
  reg.bDisplay = TRUE;
  // The status message takes its texts from the registered layer, so without this registration
  // there would be nothing to compare.
  reg.pPlaybackString = &CR_Playback;
  reg.pSimString = &CR_Simulation;
  reg.pPOSString = &CR_Simulation;
  reg.eLocation = SPLIT_FULL_WINDOW;
  ASSERT_EQ(TRUE, T_VIEW_bInsertLayer(&reg));
  T_VIEW_vUpdateView(CAPTURE_REVIEW_VIEW_PRIORITY);
  // The state is stored and then announced by hand, since no view task is running to deliver the
  // change.
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_PLAYBACK, P_NORMAL);
  MESSAGE_NEW_DATA msg{};
  msg.FourCharId = FOURCC("CCST");
  msg.dbValue.u32Val = STATE_PLAYBACK;
  T_VIEW_bHandleCaptureNewData(&msg);
  ASSERT_EQ(TRUE, T_VIEW_sCaptureReview().bDisplaySimMessage);
  BITMAP* expected = G_BUFFERS_pCreateFullScreenBitmap();
  // Draws the expected banner and the real message over the same background and compares all 800 *
  // 480 pixels of 2 bytes. A null text means that the message must leave the page untouched.
  const auto same_as = [&](const char* text) {
    G_BMP_vSet(expected, 0x0841);
    if (text != nullptr) U_DIALOG_vDrawDialogGenericNotification(expected, text);
    G_BMP_vSet(page_, 0x0841);
    T_VIEW_vDrawSimMessage(page_, nullptr);
    return std::memcmp(expected->pBuffer, page_->pBuffer, 800u * 480u * 2u) == 0;
  };
  // The text depends on the mode within playback, which is read when the message is drawn; no
  // message is needed after this change.
  H_DATABASE_bUpdateValueU32(FOURCC("CPSP"), PLAYBACK_MODE_PAUSED_BEGIN, P_NORMAL);
  EXPECT_TRUE(same_as("Playback Paused"));
  H_DATABASE_bUpdateValueU32(FOURCC("CPSP"), PLAYBACK_MODE_FORWARD, P_NORMAL);
  EXPECT_TRUE(same_as("Playback"));
  H_DATABASE_bUpdateValueBoolean(FOURCC("CDSM"), TRUE, P_NORMAL);
  EXPECT_TRUE(same_as(nullptr));
  H_DATABASE_bUpdateValueBoolean(FOURCC("CDSM"), FALSE, P_NORMAL);
  // Recording: "Recording" in the shown phase.
  T_VIEW_vToggleRecordingState();
  // The same message structure is used again, now announcing that recording has begun.
  msg.FourCharId = FOURCC("CSRE");
  msg.dbValue.u32Val = 1;
  T_VIEW_bHandleCaptureNewData(&msg);
  G_BMP_vSet(expected, 0x0841);
  U_DIALOG_vDrawDialogGenericNotification(expected, "Recording");
  G_BMP_vSet(page_, 0x0841);
  T_VIEW_vDrawRecordingMessage(page_, nullptr);
  EXPECT_EQ(0, std::memcmp(expected->pBuffer, page_->pBuffer, 800u * 480u * 2u));
  G_BUFFERS_vFreeFullScreenBitmap(expected);
  // Ends the recording, so that it does not run on into the tear-down.
  T_VIEW_vToggleRecordingState();
}

// The rows the bars take along the bottom edge: the navigation bar's, and
// above them the status banner's while its message runs, in the hidden
// phase too (what stands above does not move with the blink), none when it
// draws nothing (the store demo's screens) or has stopped.
TEST_F(CaptureReview, BottomBarsTakeTheStatusBannersRowsWhileItsMessageRuns) {
  MSG_REGISTER_LAYER reg{};
  reg.layer = CAPTURE_REVIEW_VIEW_PRIORITY;
  reg.where_used = USED_BY_NONE;
  reg.pDrawFunction = T_VIEW_vDrawCaptureReviewView;
  reg.bDisplay = TRUE;
  reg.pPlaybackString = &CR_Playback;
  reg.pSimString = &CR_Simulation;
  reg.pPOSString = &CR_Simulation;
  reg.eLocation = SPLIT_FULL_WINDOW;
  ASSERT_EQ(TRUE, T_VIEW_bInsertLayer(&reg));
  T_VIEW_vUpdateView(CAPTURE_REVIEW_VIEW_PRIORITY);
  // Static for the hook, as a lambda without captures can reach it, and set to 0 on each run
  // because it keeps its last value.
  static U32 s_navigationBar;
  s_navigationBar = 0;
  test_support::ui_hooks().table.T_INFO_u32NavigationBarHeight = [] { return s_navigationBar; };
  test_support::ui_hooks().install();
  EXPECT_EQ(T_VIEW_u32BottomBarsHeight(), 0u) << "no message runs in a normal run";

  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_SIMULATION, P_NORMAL);
  MESSAGE_NEW_DATA msg{};
  msg.FourCharId = FOURCC("CCST");
  msg.dbValue.u32Val = STATE_SIMULATION;
  T_VIEW_bHandleCaptureNewData(&msg);
  ASSERT_EQ(STATUS_MESSAGE_MODE, T_VIEW_eStatusMessage());
  // Once without a navigation bar and once with one of 48 rows, on which the banner has to stand.
  for (U32 bar : {0u, 48u}) {
    SCOPED_TRACE(bar);
    s_navigationBar = bar;
    // The banner's highest painted row is the last of the rows counted.
    G_BMP_vSet(page_, 0x0841);
    T_VIEW_vDrawSimMessage(page_, nullptr);
    const U32 rows = T_VIEW_u32BottomBarsHeight();
    // 35 is the banner's 34 rows and the line above them. With a bar of 48 the total is 83: row 82
    // is the top line, row 83 is free, and row 47 still belongs to the bar, which this test does
    // not draw.
    EXPECT_EQ(rows, bar + 35);
    EXPECT_NE(at(400, static_cast<S32>(rows) - 1), 0x0841) << "the banner's top line";
    EXPECT_EQ(at(400, static_cast<S32>(rows)), 0x0841) << "nothing of the banner above its rows";
    if (bar != 0) {
      EXPECT_EQ(at(400, static_cast<S32>(bar) - 1), 0x0841) << "the banner stands on the bar";
    }
  }
  s_navigationBar = 0;
  // Three ticks bring the message to its hidden phase.
  for (int tick = 0; tick < 3; ++tick) T_VIEW_vHandleSimTimer();
  ASSERT_EQ(FALSE, T_VIEW_sCaptureReview().bDisplaySimMessage);
  EXPECT_EQ(T_VIEW_u32BottomBarsHeight(), 35u) << "the hidden phase keeps the rows";
  H_DATABASE_bUpdateValueBoolean(FOURCC("CDSM"), TRUE, P_NORMAL);
  EXPECT_EQ(T_VIEW_u32BottomBarsHeight(), 0u) << "no banner on the store demo's screens";
  H_DATABASE_bUpdateValueBoolean(FOURCC("CDSM"), FALSE, P_NORMAL);

  // "Recording" takes the same rows; when it ends the mode's note runs again.
  T_VIEW_vToggleRecordingState();
  msg.FourCharId = FOURCC("CSRE");
  msg.dbValue.u32Val = 1;
  T_VIEW_bHandleCaptureNewData(&msg);
  EXPECT_EQ(STATUS_MESSAGE_RECORDING, T_VIEW_eStatusMessage());
  EXPECT_EQ(T_VIEW_u32BottomBarsHeight(), 35u);
  // The end of the recording is announced as well, and the simulation message comes back because
  // CCST still says simulation.
  T_VIEW_vToggleRecordingState();
  msg.dbValue.u32Val = 0;
  T_VIEW_bHandleCaptureNewData(&msg);
  EXPECT_EQ(STATUS_MESSAGE_MODE, T_VIEW_eStatusMessage());

  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  msg.FourCharId = FOURCC("CCST");
  msg.dbValue.u32Val = STATE_NORMAL_RUN;
  T_VIEW_bHandleCaptureNewData(&msg);
  EXPECT_EQ(STATUS_MESSAGE_NONE, T_VIEW_eStatusMessage());
  EXPECT_EQ(T_VIEW_u32BottomBarsHeight(), 0u) << "the message stopped";
}

// ---- Cards ----

TEST_F(CaptureReview, TakingOutTheCardBeingPlayedReturnsToTheList) {
  // The recording lies on card 0. Taking out card 1 first must not disturb the playback; taking
  // out card 0 must end it.
  for (int removed : {1, 0}) {
    SCOPED_TRACE(removed);
    list({{card_path(0, "RECORD/R00001.DAT"), THUMBNAIL_RECORDING_TYPE}});
    T_VIEW_vResetCaptureForTests();
    T_VIEW_vUpdateSnapshotMenu();
    draw();
    key(CURSOR_EAST);
    ASSERT_EQ(SR_VIEW_PLAYBACK, T_VIEW_eGetSRViewState());
    MESSAGE_NEW_DATA msg{};
    msg.FourCharId = removed == 0 ? FOURCC("CSD0") : FOURCC("CSD1");
    // A value of 0 says that the card has gone.
    msg.dbValue.u32Val = 0;
    msg.bValid = TRUE;
    T_VIEW_bHandleCaptureNewData(&msg);
    EXPECT_EQ(removed == 0 ? SR_VIEW_THUMBNAILS : SR_VIEW_PLAYBACK, T_VIEW_eGetSRViewState());
    // Either removal changes what can be listed, so a new search is due in both rounds.
    EXPECT_EQ(TRUE, T_VIEW_sCaptureReview().bInitialSearch);
    // The first round is still playing at this point; the state is put back by hand, so that the
    // second starts from the list.
    if (T_VIEW_eGetSRViewState() == SR_VIEW_PLAYBACK) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  }
}

// ---- Deletions ----

TEST_F(CaptureWithCard, DeleteAllImagesThenNoImagesFound) {
  list({{"/c/S1.DAT", THUMBNAIL_IMAGE_TYPE}});
  draw();
  // The thumbnail requests of the first draw go, so that the next message taken is the deletion.
  ui_test::drain_commands(M_NVRAM);
  click();
  T_VIEW_vDeleteAllImages();
  EXPECT_EQ('g', click());
  // The message is looked for after a draw because the deletion is deferred and not carried out by
  // the call itself.
  draw();
  MSGHEADER* msg = ui_test::take(M_NVRAM);
  ASSERT_NE(nullptr, msg);
  EXPECT_EQ(CMD_ID_DELETE_IMAGE, reinterpret_cast<GENERIC_MESSAGE*>(msg)->Cmd);
  // All images are asked for through this fixed text in place of a file name.
  EXPECT_STREQ("all images", reinterpret_cast<MSG_DELETE_IMAGE*>(msg)->FileName);
  H_MEMORY_vDumpMail(msg);
  // The card is emptied before the completion is reported, so the search that follows finds
  // nothing.
  g_list.clear();
  T_VIEW_vDeleteAllComplete();
  draw();
  keep("capture_deleted.png");
  // The dialog in the middle of the screen.
  EXPECT_NE(0x0841, at(400, 240));
  EXPECT_EQ(THUMBNAIL_NONE, T_VIEW_sCaptureReview().pTop->eType);
  // Nothing left to delete: bad.
  T_VIEW_vDeleteCurrentImage();
  EXPECT_EQ('b', click());
}

TEST_F(CaptureWithCard, DeleteOneMovesTheNextToTheTop) {
  list({{"/c/S1.DAT", THUMBNAIL_IMAGE_TYPE}, {"/c/S2.DAT", THUMBNAIL_IMAGE_TYPE}, {"/c/S3.DAT", THUMBNAIL_IMAGE_TYPE}});
  draw();
  ui_test::drain_commands(M_NVRAM);
  T_VIEW_vDeleteCurrentImage();
  // The click is taken without a check, as this test is about the list and the message.
  click();
  draw();
  EXPECT_EQ("/c/S2.DAT", top());
  bool deleted = false;
  // Deletion and thumbnail requests may be mixed in the mailbox, so Cmd is read before the message
  // is treated as either kind. A load request owns a separate file name, which has to be freed
  // before the message.
  while (MSGHEADER* msg = ui_test::take(M_NVRAM)) {
    if (reinterpret_cast<GENERIC_MESSAGE*>(msg)->Cmd == CMD_ID_DELETE_IMAGE) {
      EXPECT_STREQ("/c/S1.DAT", reinterpret_cast<MSG_DELETE_IMAGE*>(msg)->FileName);
      deleted = true;
    } else if (reinterpret_cast<GENERIC_MESSAGE*>(msg)->Cmd == CMD_ID_LOAD_THUMBNAIL) {
      H_MEMORY_vFree(reinterpret_cast<MSG_LOAD_THUMBNAIL*>(msg)->pFilename);
    }
    H_MEMORY_vDumpMail(msg);
  }
  // Without this the loop would also pass if no deletion had been sent at all.
  EXPECT_TRUE(deleted);
}

}  // namespace
