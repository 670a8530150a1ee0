// The capture review: states, list browsing, requests to the card task,
// the express menu, playback control, screenshots and the status message.
#include "ui/t_view_capture.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/images.h"
#include "board/h_display.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/t_view.h"
#include "ui/t_view_state.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "ui/ui_hooks.h"

using namespace t_view;

namespace {

// ---- The list entries (view task; filled by the card task) ----
THUMBNAIL_DATA_FILE s_thumbFiles[3];
// Buffers for the recording details, one for each of the three list entries. EntryInit at the end
// of the file ties entry i to buffer i, and that pairing stays fixed while the entry pointers
// below are rotated.
SONAR_RECORD_THUMB_HEADER s_recHeaders[3];
// Storage for the list window of three captures. The code reaches these through the three pointers
// below, which trade places when the list scrolls, so an index into this array says nothing about
// the position on the screen.
THUMBNAIL_HEADER_TYPE s_entries[3];
// Top entry of the window and the selected capture: opening, deleting and the express menu all act
// on it. An eType of THUMBNAIL_NONE means that the list is empty or has not been searched yet.
THUMBNAIL_HEADER_TYPE* s_psCurrentThumbnail = &s_entries[0];
THUMBNAIL_HEADER_TYPE* s_psNextThumbnail = &s_entries[1];
THUMBNAIL_HEADER_TYPE* s_psNextNextThumbnail = &s_entries[2];
// Positions of the three shown captures in the whole list, counted from 1, with the number of
// filled entries and the last scroll direction. The positions must move together with the entry
// pointers.
THUMBNAIL_SCROLL_INFO s_ScreenCaptureScrollInfo{};

// Type of the capture just before the top one, THUMBNAIL_NONE when there is none. list_up tests
// this instead of searching, so it has to be refreshed after each change of the top entry.
THUMBNAIL_TYPE s_ePreviousThumbNail = THUMBNAIL_NONE;
// This and the next variable tell whether another screenshot lies before or after the top one,
// with recordings skipped. They are refreshed by find_image_neighbours and used while a screenshot
// fills the screen.
THUMBNAIL_TYPE s_ePreviousThumbNailImage = THUMBNAIL_NONE;
THUMBNAIL_TYPE s_eNextThumbNailImage = THUMBNAIL_NONE;
// Asks the next T_VIEW_vCaptureListSetup to load the list again from its first capture. It starts
// as TRUE so that the first draw fills the window.
std::atomic<BOOLEAN> s_bInitialThumbNailSearch{TRUE};
// Type of a capture that has just been saved, or THUMBNAIL_NONE. The completion calls set it and
// T_VIEW_vCaptureListSetup takes it with an exchange, then brings that capture to the top.
std::atomic<U32> s_eLatestThumbNailType{THUMBNAIL_NONE};
// Display page of the full-screen screenshot, null when no page is held. The page is kept while
// stepping from image to image and given back by release_file_image.
BITMAP* s_pFileImage = nullptr;
// Number of the newest bitmap request. Each request carries its own number and the address of this
// counter, so a receiver can compare the two and tell that a newer request has replaced the one it
// is working on.
U32 s_u32LatestRequestID = 0;

// The three delete flags are set by the menu actions and carried out later by
// T_VIEW_vCaptureDeferredDeletions, so the entry pointers are not rotated from the menu action
// itself.
std::atomic<BOOLEAN> s_bDeleteAllImages{FALSE};
std::atomic<BOOLEAN> s_bDeleteAllRecordings{FALSE};
std::atomic<BOOLEAN> s_bDeleteCurrentImage{FALSE};
// Set when a deletion is finished, of one capture as well as of all. T_VIEW_bCaptureAllDeletedTake
// reads and clears it in one step.
std::atomic<BOOLEAN> s_bAllDeleted{FALSE};

// Current state of the review. Changes go through T_VIEW_vSetSRViewState, which also updates the
// database items, the shown view and the menu; the exceptions are the step out of SR_VIEW_INIT and
// the reset for tests.
std::atomic<U32> s_eSRViewState{SR_VIEW_INIT};
CAPTURE_FIGURES s_figures{};

// Settings saved while a recording is played.
BOOLEAN s_bChirpOnSaved = FALSE;
// Value of SCFT before playback. Like the other saved settings here, it is filled by
// apply_recording_settings and written back by T_VIEW_vStopPlayback.
U32 s_u32ChirpMode = 0;
BOOLEAN s_bImagingDIChirpOnSaved = FALSE;
// Id of the item that SDIF pointed to before playback, 0 when there was none. SDIF holds the id of
// another item and the frequency is that item's value, so both have to be saved; SSIF works the
// same way.
FOURCHARID s_fcidCurrentDIFrequency = 0;
U32 s_u32ImagingDIFreq = 0;
BOOLEAN s_bImagingSIChirpOnSaved = FALSE;
FOURCHARID s_fcidCurrentSIFrequency = 0;
U32 s_u32ImagingSIFreq = 0;
// CCST as it was when playback started, put back when playback is left.
U32 su32PriorToPlaybackState = STATE_NORMAL_RUN;

// FALSE from the moment a screenshot is taken until the card task reports a finished save.
// T_VIEW_vHandleScreenCapture turns down further captures in between.
std::atomic<BOOLEAN> s_bOkToCapture{TRUE};
std::atomic<U32> s_u32PlaybackSpeedMenu{PLAYBACK_MENU_FULL};

// Status message.
std::atomic<BOOLEAN> s_bDisplaySimMessage{FALSE};
// Which message layer 345 draws while it is registered (either blink phase).
std::atomic<STATUS_MESSAGE> s_eStatusMessage{STATUS_MESSAGE_NONE};
// Last known value of CCST. It is kept up to date during a recording too, so that the mode message
// can be brought back correctly once the recording ends.
std::atomic<U32> s_state{0};
std::atomic<BOOLEAN> s_bSimPlaybackMsgEnabled{TRUE};
// Blink timer of the status message, allocated at first use and then kept. A null pointer
// therefore also means that no message has been started yet.
TIMER_INFO* s_pSimMessageTimer = nullptr;
U32 s_u32SimTicks = 0;
// Guards the part of T_VIEW_vHandleRunSystem that may run once, because the run command can be
// handled more than once.
bool s_bRunOnce = false;
bool s_bMarkKeyRegistered = false;

// Express menu: what was registered last.
bool s_bMenuRegistered = false;
// State, top capture type and speed variant for which the menu entries were registered. Removal
// must use these and not the current values, or entries of the previous state would stay in the
// menu.
SR_VIEW_STATE s_eMenuState = SR_VIEW_INIT;
U32 s_eMenuTopType = THUMBNAIL_NONE;
U32 s_eMenuSpeedVariant = PLAYBACK_MENU_FULL;

constexpr U32 kColorLoading = 34;

// Parallel to s_pPlaybackSpeedSelectList: the same index gives the value and its icon.
// register_speed_selector passes slices of both, so their order and length must change together,
// along with the numbers used there.
const U32 s_u32PlaybackSpeedSelectValues[11] = {
    PLAYBACK_MODE_BEGIN,        PLAYBACK_MODE_4XREVERSE, PLAYBACK_MODE_2XREVERSE,    PLAYBACK_MODE_REVERSE,
    PLAYBACK_MODE_REVERSE_SLOW, PLAYBACK_MODE_PAUSED,    PLAYBACK_MODE_FORWARD_SLOW, PLAYBACK_MODE_FORWARD,
    PLAYBACK_MODE_2XFORWARD,    PLAYBACK_MODE_4XFORWARD, PLAYBACK_MODE_END};
const ICON* const s_pPlaybackSpeedSelectList[11] = {
    &xpress_begin_icon,    &xpress_rew2_icon,     &xpress_rew1_icon, &xpress_playrev_icon,
    &xpress_playrewslow_icon, &xpress_pause_icon, &xpress_playslow_icon, &xpress_play_icon,
    &xpress_ffw1_icon,     &xpress_ffw2_icon,     &xpress_end_icon};

// Stored values behind the titles Off and On for SCSC. On is 2 here, and the key handling tests
// for exactly 2; SMSG uses 0 and 1 from the next table.
const U32 kOffOn02[2] = {0, 2};
const U32 kOffOn01[2] = {0, 1};
const MENU_TITLE kOffOnTitles[2] = {&CR_Off, &CR_On};

void good_click() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad_click() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// The reference to an array of five characters accepts only literals of four letters and the
// terminator, so an id of a wrong length does not compile. The fallback is returned whenever the
// fetch fails.
U32 fetch_u32(const char (&id)[5], U32 fallback) {
  U32 v = fallback;
  if (H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr) == FALSE) return fallback;
  return v;
}
void put_u32(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FOURCC(id), v, P_NORMAL); }
// For ids known only at run time, such as the frequency item named by SDIF or SSIF.
void put_u32_id(FOURCHARID id, U32 v) { H_DATABASE_bUpdateValueU32(id, v, P_NORMAL); }
void put_bool(const char (&id)[5], BOOLEAN v) { H_DATABASE_bUpdateValueBoolean(FOURCC(id), v, P_NORMAL); }

bool card_mailbox(MBOX* mbox) { return H_DATABASE_bFetchMailbox(FOURCC("TMMC"), mbox) != FALSE; }

// Empties an entry but leaves its snapshot and recording pointers alone, since those are its fixed
// buffers and the entry will be filled again.
void clear_entry(THUMBNAIL_HEADER_TYPE* e) {
  e->eType = THUMBNAIL_NONE;
  e->sName[0] = '\0';
  e->bWrongSizeThumbnail = FALSE;
  e->u32CardSizeKB = 0;
  e->u32CardAvailableKB = 0;
}

// A copy of `name` in message memory, cut at its first "." and given the
// extension (U_FILE_NAME_SIZE bytes).
char* name_with_extension(const char* name, const char* ext) {
  // The caller owns the returned block: it frees it itself or hands it on in a message. A name
  // that does not fit is cut to U_FILE_NAME_SIZE - 1 characters.
  auto* copy = static_cast<char*>(H_MEMORY_pvMalloc(U_FILE_NAME_SIZE));
  std::snprintf(copy, U_FILE_NAME_SIZE, "%s", name);
  // With a null extension the name is returned as it is, extension included; the thumbnail
  // requests use it this way.
  if (ext != nullptr) {
    // Only the file's own part loses its extension: a "." in a folder of the
    // path (a root such as "/home/me/unit.2") stays.
    char* slash = std::strrchr(copy, '/');
    // The search starts at the last slash and stops at the first dot after it, so
    // "/a.b/shot.1.png" becomes "/a.b/shot" before the new extension is added.
    if (char* dot = std::strchr(slash != nullptr ? slash : copy, '.')) *dot = '\0';
    U_FILE_vAddExtension(copy, ext);
  }
  return copy;
}

// The slot (0, 1) of the card a capture lies on, from its folder; -1 when it
// lies on neither.
S32 card_slot_of(const char* name) {
  // The folders are passed through path_map first, because the names in the list carry the mapped
  // path and not the plain "/mnt/mmc0/" or "/mnt/mmc1/".
  for (S32 slot = 0; slot < 2; ++slot) {
    char unit[24];  // room for any int, which the optimiser cannot rule out
    std::snprintf(unit, sizeof unit, "/mnt/mmc%d/", static_cast<int>(slot));
    const std::string prefix = path_map::map(unit);
    if (std::strncmp(name, prefix.c_str(), prefix.size()) == 0) return slot;
  }
  return -1;
}

// ---- Requests to the card task ----

void T_VIEW_vRequestThumbnailLoad(THUMBNAIL_HEADER_TYPE* e) {
  // An empty entry is ignored here, so callers can pass the result of a search that found nothing
  // without testing it first.
  if (e->eType == THUMBNAIL_NONE) return;
  // An entry is reused for one capture after another. What the previous one left behind is cleared
  // before the request goes out, so that it is not shown for the new capture while loading is
  // still under way.
  e->bWrongSizeThumbnail = FALSE;
  e->u32CardSizeKB = 0;
  e->u32CardAvailableKB = 0;
  CMD_ID cmd = CMD_ID_LOAD_THUMBNAIL;
  if (e->eType == THUMBNAIL_RECORDING_TYPE) {
    e->recording->bWaypointValid = FALSE;
    e->recording->u32NumberOfPings = 0;
    e->recording->acWaypointName[0] = '\0';
    cmd = CMD_ID_LOAD_RECORDING;
  } else {
    e->snapshot->WaypointValid = FALSE;
    const COLOR fill = gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[kColorLoading] : 0;
    // The picture is filled with one plain colour until the card task delivers the real one; the
    // colour is 0 while no colour table is set.
    for (U16& px : e->snapshot->ImageData) px = fill;
  }
  MBOX mmc{};
  if (!card_mailbox(&mmc)) return;
  auto* msg = H_MEMORY_pNewMessage<MSG_LOAD_THUMBNAIL>(cmd);
  msg->pFilename = name_with_extension(e->sName, nullptr);
  // The message carries the address of the entry, not a copy. The answer lands in this same entry
  // even if the pointers have been rotated meanwhile, which is why scrolling moves pointers and
  // not contents.
  msg->pThumbnailDestination = e;
  // A failed send leaves the message and the name with this function, so both are freed. After a
  // successful send neither may be touched here again.
  if (H_MEMORY_eSendMail(mmc, &msg->header.msghdr, NORMAL_PRIORITY) != 0) {
    H_MEMORY_vFree(msg->pFilename);
    H_MEMORY_vFree(msg);
  }
}

// Takes a capture's name or one of the phrases "all images" and "all recordings"; the same message
// type serves for all three. Without a card mailbox the request is dropped silently.
void send_delete(const char* what) {
  MBOX mmc{};
  if (!card_mailbox(&mmc)) return;
  auto* msg = H_MEMORY_pNewMessage<MSG_DELETE_IMAGE>(CMD_ID_DELETE_IMAGE);
  std::snprintf(msg->FileName, sizeof msg->FileName, "%s", what);
  if (H_MEMORY_eSendMail(mmc, &msg->header.msghdr, NORMAL_PRIORITY) != 0) H_MEMORY_vFree(msg);
}

// CMD_ID_LOAD_BMP of the top screenshot into the full-image page.
void T_VIEW_vLoadFullViewImage() {
  // Needs the page that list_right has taken. The page is filled with the loading colour first, so
  // the previous screenshot does not stay visible under the new name.
  if (s_pFileImage == nullptr) return;
  G_BMP_vSet(s_pFileImage, gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[kColorLoading] : 0);
  MBOX mmc{};
  if (!card_mailbox(&mmc)) return;
  auto* msg = H_MEMORY_pNewMessage<MSG_LOAD_BITMAP>(CMD_ID_LOAD_BMP);
  msg->pBitmap = s_pFileImage;
  msg->pFileName = name_with_extension(s_psCurrentThumbnail->sName, "PNG");
  // Raising the counter marks earlier requests as outdated. If requests 4 and 5 follow each other
  // quickly, the counter reads 5 while the first message still carries 4.
  msg->u32RequestID = ++s_u32LatestRequestID;
  msg->pu32LatestRequestID = &s_u32LatestRequestID;
  if (H_MEMORY_eSendMail(mmc, &msg->header.msghdr, NORMAL_PRIORITY) != 0) {
    H_MEMORY_vFree(msg->pFileName);
    H_MEMORY_vFree(msg);
  }
}

// ---- Filling the window ----

void T_VIEW_vLoadImageThumbnails() {
  // Rebuilds the window below the top entry, whose type, name and position the caller must have
  // set. Each search starts from the name found before it and the first miss ends the chain, so
  // there is no filled entry below an empty one.
  const UI_HOOKS& h = UI_hooks();
  clear_entry(s_psNextThumbnail);
  clear_entry(s_psNextNextThumbnail);
  s_ScreenCaptureScrollInfo.nThumbNailsDisplayed = 0;
  if (s_psCurrentThumbnail->eType == THUMBNAIL_NONE) return;
  s_ScreenCaptureScrollInfo.nThumbNailsDisplayed = 1;
  T_VIEW_vRequestThumbnailLoad(s_psCurrentThumbnail);
  s_psNextThumbnail->eType = h.T_MMC_eFindNextThumbNail(s_psCurrentThumbnail->sName, s_psNextThumbnail->sName,
                                                        &s_ScreenCaptureScrollInfo.u32MiddleThumbNailPosition);
  if (s_psNextThumbnail->eType == THUMBNAIL_NONE) {
    s_psNextThumbnail->sName[0] = '\0';
    return;
  }
  s_ScreenCaptureScrollInfo.nThumbNailsDisplayed = 2;
  T_VIEW_vRequestThumbnailLoad(s_psNextThumbnail);
  s_psNextNextThumbnail->eType = h.T_MMC_eFindNextThumbNail(
      s_psNextThumbnail->sName, s_psNextNextThumbnail->sName, &s_ScreenCaptureScrollInfo.u32BottomThumbNailPosition);
  if (s_psNextNextThumbnail->eType == THUMBNAIL_NONE) {
    s_psNextNextThumbnail->sName[0] = '\0';
    return;
  }
  s_ScreenCaptureScrollInfo.nThumbNailsDisplayed = 3;
  T_VIEW_vRequestThumbnailLoad(s_psNextNextThumbnail);
}

// Searches with null for the name and the position, because the type alone tells whether list_up
// has somewhere to go. An empty top entry has no predecessor.
void find_previous_type() {
  s_ePreviousThumbNail = s_psCurrentThumbnail->eType == THUMBNAIL_NONE
                             ? THUMBNAIL_NONE
                             : UI_hooks().T_MMC_eFindPreviousThumbNail(s_psCurrentThumbnail->sName, nullptr, nullptr);
}

// Called on entering the full image and after each step, so that full_image_step can refuse the
// key when the shown screenshot has no neighbour.
void find_image_neighbours() {
  const UI_HOOKS& h = UI_hooks();
  s_ePreviousThumbNailImage = h.T_MMC_eFindPreviousThumbNailImage(s_psCurrentThumbnail->sName, nullptr, nullptr);
  s_eNextThumbNailImage = h.T_MMC_eFindNextThumbNailImage(s_psCurrentThumbnail->sName, nullptr, nullptr);
}

// Rotations of the three entry pointers.
void rotate_up() {  // middle becomes top
  // The old top entry ends up at the bottom still holding its old contents; callers clear or
  // refill it.
  THUMBNAIL_HEADER_TYPE* old = s_psCurrentThumbnail;
  s_psCurrentThumbnail = s_psNextThumbnail;
  s_psNextThumbnail = s_psNextNextThumbnail;
  s_psNextNextThumbnail = old;
}
void rotate_down() {  // bottom is reused as the new top
  // The entry that becomes the top still describes the capture that scrolled out at the bottom, so
  // the caller must overwrite its type, name and position.
  THUMBNAIL_HEADER_TYPE* old = s_psNextNextThumbnail;
  s_psNextNextThumbnail = s_psNextThumbnail;
  s_psNextThumbnail = s_psCurrentThumbnail;
  s_psCurrentThumbnail = old;
}

// Clears the storage directly, whatever the current order of the pointers. The positions keep
// their old values until the next search.
void empty_all_entries() {
  for (THUMBNAIL_HEADER_TYPE& e : s_entries) clear_entry(&e);
  s_ScreenCaptureScrollInfo.nThumbNailsDisplayed = 0;
}

// Counts from the top and stops at the first empty entry: with top and bottom filled but the
// middle empty the result is 1.
void count_displayed() {
  U32 n = 0;
  if (s_psCurrentThumbnail->eType != THUMBNAIL_NONE) ++n;
  if (n == 1 && s_psNextThumbnail->eType != THUMBNAIL_NONE) ++n;
  if (n == 2 && s_psNextNextThumbnail->eType != THUMBNAIL_NONE) ++n;
  s_ScreenCaptureScrollInfo.nThumbNailsDisplayed = n;
}

// ---- Keys ----

void scroll_flash(THUMBNAIL_SCROLL_STATE s) {
  // Records the direction for the list's scroll marks and asks for a refresh at once instead of
  // waiting for the normal refresh limit.
  s_ScreenCaptureScrollInfo.eScrollState = s;
  T_VIEW_vRequestExpeditedViewUpdate();
}

// Moves the window one capture up. With captures 2, 3 and 4 shown it then shows 1, 2 and 3, and
// one more press wraps to the end of the list.
void list_up() {
  const UI_HOOKS& h = UI_hooks();
  if (s_ePreviousThumbNail != THUMBNAIL_NONE) {
    good_click();
    rotate_down();
    char name[U_FILE_NAME_SIZE];
    U32 pos = 0;
    // After the rotation the former top is the middle entry, so the search for its predecessor
    // starts from there. The result goes into a local buffer and is copied into the new top entry
    // afterwards.
    const THUMBNAIL_TYPE t = h.T_MMC_eFindPreviousThumbNail(s_psNextThumbnail->sName, name, &pos);
    // The bottom position is written first and the top one last; in another order a position would
    // be overwritten before it had been passed down.
    s_ScreenCaptureScrollInfo.u32BottomThumbNailPosition = s_ScreenCaptureScrollInfo.u32MiddleThumbNailPosition;
    s_ScreenCaptureScrollInfo.u32MiddleThumbNailPosition = s_ScreenCaptureScrollInfo.u32TopThumbNailPosition;
    s_psCurrentThumbnail->eType = t;
    std::memcpy(s_psCurrentThumbnail->sName, name, sizeof name);
    s_ScreenCaptureScrollInfo.u32TopThumbNailPosition = pos;
    T_VIEW_vRequestThumbnailLoad(s_psCurrentThumbnail);
    find_previous_type();
    count_displayed();
    return;
  }
  // Wrap from the first capture to the last. The last one is shown alone on top, as nothing
  // follows it: in a list of 5 the window holds just number 5, and the next press up shows 4 and
  // 5.
  if (s_psCurrentThumbnail->eType != THUMBNAIL_NONE && s_ScreenCaptureScrollInfo.u32TopThumbNailPosition == 1) {
    good_click();
    clear_entry(s_psNextThumbnail);
    clear_entry(s_psNextNextThumbnail);
    s_psCurrentThumbnail->eType =
        h.T_MMC_eFindLastThumbNail(s_psCurrentThumbnail->sName, &s_ScreenCaptureScrollInfo.u32TopThumbNailPosition);
    T_VIEW_vRequestThumbnailLoad(s_psCurrentThumbnail);
    find_previous_type();
    count_displayed();
    return;
  }
  bad_click();
}

// Moves the window one capture down. The top can run on to the last capture, so in a list of 5 the
// window goes from 3, 4, 5 to 4, 5 and then to 5 alone before it wraps.
void list_down() {
  const UI_HOOKS& h = UI_hooks();
  if (s_psNextThumbnail->eType != THUMBNAIL_NONE) {
    good_click();
    rotate_up();
    s_ePreviousThumbNail = s_psNextNextThumbnail->eType != THUMBNAIL_NONE
                               ? static_cast<THUMBNAIL_TYPE>(s_psNextNextThumbnail->eType)
                               : THUMBNAIL_NONE;
    // Here the positions move up, so the top one is written first. The bottom position is filled
    // in by the search below when there is a further capture.
    s_ScreenCaptureScrollInfo.u32TopThumbNailPosition = s_ScreenCaptureScrollInfo.u32MiddleThumbNailPosition;
    s_ScreenCaptureScrollInfo.u32MiddleThumbNailPosition = s_ScreenCaptureScrollInfo.u32BottomThumbNailPosition;
    // After the rotation this is the former top entry. It is cleared so that the old capture does
    // not appear again at the bottom when no further one is found.
    clear_entry(s_psNextNextThumbnail);
    if (s_psNextThumbnail->eType != THUMBNAIL_NONE) {
      s_psNextNextThumbnail->eType = h.T_MMC_eFindNextThumbNail(s_psNextThumbnail->sName, s_psNextNextThumbnail->sName,
                                                                &s_ScreenCaptureScrollInfo.u32BottomThumbNailPosition);
      if (s_psNextNextThumbnail->eType == THUMBNAIL_NONE) s_psNextNextThumbnail->sName[0] = '\0';
      T_VIEW_vRequestThumbnailLoad(s_psNextNextThumbnail);
    }
    find_previous_type();
    count_displayed();
    return;
  }
  // At the last capture the list starts over. Nothing is searched here: the entries are emptied
  // and the flag makes the next T_VIEW_vCaptureListSetup load from the first capture.
  if (s_psCurrentThumbnail->eType != THUMBNAIL_NONE &&
      s_ScreenCaptureScrollInfo.u32TopThumbNailPosition == h.T_MMC_u32ThumbNailsInList()) {
    good_click();
    empty_all_entries();
    s_bInitialThumbNailSearch.store(TRUE);
    return;
  }
  bad_click();
}

// Full image: the previous (bUp) or next screenshot, or around the list.
void full_image_step(bool bUp) {
  const UI_HOOKS& h = UI_hooks();
  // Without a second screenshot, wrapping round would just load the same picture again, so the key
  // is refused.
  if (s_ePreviousThumbNailImage == THUMBNAIL_NONE && s_eNextThumbNailImage == THUMBNAIL_NONE) {
    bad_click();
    return;
  }
  good_click();
  char name[U_FILE_NAME_SIZE];
  U32 pos = 0;
  THUMBNAIL_TYPE t = bUp ? h.T_MMC_eFindPreviousThumbNailImage(s_psCurrentThumbnail->sName, name, &pos)
                         : h.T_MMC_eFindNextThumbNailImage(s_psCurrentThumbnail->sName, name, &pos);
  // Nothing further in this direction: going up continues at the last screenshot and going down at
  // the first.
  if (t == THUMBNAIL_NONE) t = bUp ? h.T_MMC_eFindLastThumbNailImage(name, &pos) : h.T_MMC_eFindFirstThumbNailImage(name, &pos);
  if (t == THUMBNAIL_NONE) return;
  s_psCurrentThumbnail->eType = t;
  std::memcpy(s_psCurrentThumbnail->sName, name, sizeof name);
  s_ScreenCaptureScrollInfo.u32TopThumbNailPosition = pos;
  // The list window is rebuilt around the new screenshot too, so that leaving the full image shows
  // the list with this capture on top.
  T_VIEW_vLoadImageThumbnails();
  find_previous_type();
  find_image_neighbours();
  T_VIEW_vLoadFullViewImage();
}

// The settings of a played recording (m its beam mask).
void apply_recording_settings(U32 m) {
  const UI_HOOKS& h = UI_hooks();
  // Saves the unit's frequency settings and then replaces them with those coded in the beam mask.
  // Each value has to be saved before it is overwritten, since T_VIEW_vStopPlayback restores from
  // these copies.
  h.S_TRANSDUCER_vUpdateChirpFreqMenu();
  H_DATABASE_bFetchBoolean(FOURCC("SCFE"), &s_bChirpOnSaved, nullptr, nullptr);
  s_u32ChirpMode = fetch_u32("SCFT", 0);
  if (m > 0x100000u) {
    put_bool("SCFE", TRUE);
    // Bits 16 to 19 of the mask: 0x00120000 gives 2.
    put_u32("SCFT", (m >> 16) & 0xFu);
  } else {
    put_bool("SCFE", FALSE);
  }
  h.S_TRANSDUCER_vRemoveImagingFrequencyMenus();
  H_DATABASE_bFetchBoolean(FOURCC("SCIE"), &s_bImagingDIChirpOnSaved, nullptr, nullptr);
  s_fcidCurrentDIFrequency = fetch_u32("SDIF", 0);
  s_u32ImagingDIFreq = s_fcidCurrentDIFrequency != 0 ? fetch_u32("SDIF", 0) : 0;
  if (s_fcidCurrentDIFrequency != 0) H_DATABASE_bFetchU32(s_fcidCurrentDIFrequency, &s_u32ImagingDIFreq, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FOURCC("SCJE"), &s_bImagingSIChirpOnSaved, nullptr, nullptr);
  s_fcidCurrentSIFrequency = fetch_u32("SSIF", 0);
  s_u32ImagingSIFreq = 0;
  if (s_fcidCurrentSIFrequency != 0) H_DATABASE_bFetchU32(s_fcidCurrentSIFrequency, &s_u32ImagingSIFreq, nullptr, nullptr);

  // A frequency setting in its two parts: the item that SDIF or SSIF is to point to and the value
  // written into that item.
  struct Choice {
    FOURCHARID item;
    U32 value;
  };
  // Turns a three-bit code into an item and its value: 3 gives SSF5 with 812, and codes without a
  // case of their own, such as 0 or 2, give SSF4 with 462.
  const auto by_code = [](U32 code) -> Choice {
    switch (code) {
      case 1: return {FOURCC("SSF3"), 262};
      case 3: return {FOURCC("SSF5"), 812};
      case 4: return {FOURCC("SSF1"), 1210};
      default: return {FOURCC("SSF4"), 462};
    }
  };
  // Bits 24 to 27: the highest of the four switches SCIE and the lower three choose the frequency.
  // For 0xB, SCIE becomes TRUE and code 3 selects SSF5 with 812.
  const U32 d = (m >> 24) & 0xFu;
  put_bool("SCIE", (d & 0x8u) != 0 ? TRUE : FALSE);
  const Choice di = by_code(d & 0x7u);
  put_u32("SDIF", di.item);
  put_u32_id(di.item, di.value);
  // Bits 28 to 31: the lowest of the four switches SCJE and the others choose the frequency. For
  // 0x5, SCJE becomes TRUE and the remaining 4 selects SSF1 with 1210.
  const U32 s = (m >> 28) & 0xFu;
  put_bool("SCJE", (s & 0x1u) != 0 ? TRUE : FALSE);
  Choice si{};
  if ((s & 0xEu) == 4) {
    si = {FOURCC("SSF1"), 1210};
  } else if ((s & 0xEu) == 2) {
    si = {FOURCC("SSF4"), 462};
  } else {
    si = by_code(d);
    put_bool("SCIE", TRUE);
    put_u32("SDIF", si.item);
    put_u32_id(si.item, si.value);
  }
  put_u32("SSIF", si.item);
  put_u32_id(si.item, si.value);
  good_click();
}

// Opens the top capture: a screenshot fills the screen, a recording is played. An empty entry, or
// one marked as having a thumbnail of the wrong size, gets the bad click.
void list_right() {
  scroll_flash(THUMBNAIL_SCROLL_RIGHT);
  THUMBNAIL_HEADER_TYPE* top = s_psCurrentThumbnail;
  if (top->eType == THUMBNAIL_IMAGE_TYPE && top->bWrongSizeThumbnail == FALSE) {
    // A page already held is used again; otherwise one is taken from the display pages. With none
    // free, the review stays in the list.
    if (s_pFileImage == nullptr) {
      U32* page = H_DISPLAY_pu32GetDisplayBuffer();
      if (page == nullptr) {
        bad_click();
        return;
      }
      s_pFileImage = G_BUFFERS_pCreateFullScreenBitmapHeader();
      s_pFileImage->pBuffer = page;
    }
    // The order matters: the page must exist before the load, and the load is requested before the
    // state changes, so the full image starts from the loading colour and not from old page
    // contents.
    find_image_neighbours();
    T_VIEW_vLoadFullViewImage();
    T_VIEW_vSetSRViewState(SR_VIEW_FULLIMAGE);
    log_me("capture review: %s full screen", top->sName);
    good_click();
    return;
  }
  if (top->eType == THUMBNAIL_RECORDING_TYPE && top->bWrongSizeThumbnail == FALSE) {
    // The name in the list is that of the thumbnail; the recording itself has the same name with
    // the extension SON.
    char* name = name_with_extension(top->sName, "SON");
    std::snprintf(s_figures.sPlayedName, sizeof s_figures.sPlayedName, "%s", name);
    // The start time of the played recording comes from its header.
    T_VIEW_vSetSRViewState(SR_VIEW_PLAYBACK);
    const BOOLEAN opened = UI_hooks().T_MMC_bOpenPlaybackFile(TRUE, name);
    // The name stays with this function during the call, so it is freed here before the result is
    // tested. The log lines below use the copy in s_figures.
    H_MEMORY_vFree(name);
    if (opened == FALSE) {
      log_me("capture review: %s cannot be played", s_figures.sPlayedName);
      bad_click();
      return;
    }
    log_me("capture review: playing %s", s_figures.sPlayedName);
    apply_recording_settings(top->recording->u32BeamMask);
    return;
  }
  bad_click();
}

void release_file_image() {
  // With no page held this does nothing, so it can be called at any time. The page goes back
  // before its header is freed, because the header holds the page's address.
  if (s_pFileImage == nullptr) return;
  H_DISPLAY_vFreeDisplayBuffer(s_pFileImage->pBuffer);
  G_BUFFERS_vFreeFullScreenBitmapHeader(s_pFileImage);
  s_pFileImage = nullptr;
}

// ---- Status message ----

void start_timer() {
  // One timer serves both kinds of message. Starting it again with the count at 0 gives each new
  // message a full visible phase.
  if (s_pSimMessageTimer == nullptr) s_pSimMessageTimer = L_TIMER_Allocate();
  s_u32SimTicks = 0;
  L_TIMER_Start(s_pSimMessageTimer, T_VIEW_SIM_MSG_PERIOD_MS, T_VIEW_SIM_MSG_PERIOD_MS, SEMA_TIMER_SIM_MSG);
}

// Shows the mode message over every view. The message is visible at once and
// T_VIEW_vHandleSimTimer then makes it blink.
void T_VIEW_vStartSimDisplay() {
  start_timer();
  U_VIEW_bRegisterLayer(T_VIEW_vDrawSimMessage, SIMULATION_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  s_eStatusMessage.store(STATUS_MESSAGE_MODE);
  s_bDisplaySimMessage.store(TRUE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Also works when no message was ever started, since the timer is tested before it is stopped.
void T_VIEW_vStopSimDisplay() {
  if (s_pSimMessageTimer != nullptr) L_TIMER_Stop(s_pSimMessageTimer);
  U_VIEW_bUnRegisterLayer(SIMULATION_MESSAGE_LAYER);
  s_eStatusMessage.store(STATUS_MESSAGE_NONE);
  s_bDisplaySimMessage.store(FALSE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The three states of CCST that show the mode message. Callers compare the old and the new state
// with it and act when the answer changes.
bool state_calls_for_message(U32 state) {
  return state == STATE_SIMULATION || state == STATE_POINT_OF_SALE || state == STATE_PLAYBACK;
}

void T_VIEW_vStartRecordingDisplay() {
  // Both messages use the layer SIMULATION_MESSAGE_LAYER with different draw functions, so the
  // mode message is taken down before the recording message is registered.
  if (s_pSimMessageTimer != nullptr) T_VIEW_vStopSimDisplay();
  start_timer();
  U_VIEW_bRegisterLayer(T_VIEW_vDrawRecordingMessage, SIMULATION_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
  s_eStatusMessage.store(STATUS_MESSAGE_RECORDING);
  s_bDisplaySimMessage.store(TRUE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_VIEW_vStopRecordingDisplay() {
  // Reached when CSRE turns FALSE. If the recording ended that way the review state still has to
  // follow; if the state change itself cleared CSRE, this call finds the state already set and
  // returns at once.
  T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  if (s_pSimMessageTimer != nullptr) L_TIMER_Stop(s_pSimMessageTimer);
  U_VIEW_bUnRegisterLayer(SIMULATION_MESSAGE_LAYER);
  s_eStatusMessage.store(STATUS_MESSAGE_NONE);
  s_bDisplaySimMessage.store(FALSE);
  // The recording message took the place of the mode message. A unit that was simulating before
  // the recording gets its mode message back here, judged by the present CCST value.
  if (s_bSimPlaybackMsgEnabled.load() != FALSE && state_calls_for_message(s_state.load())) T_VIEW_vStartSimDisplay();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- Express menu ----

void remove_menu_entries(SR_VIEW_STATE state, U32 topType) {
  // Counterpart of register_menu_entries: an entry added there needs its removal here under the
  // same state, capture type and view. The arguments must be those of the registration.
  if (state == SR_VIEW_THUMBNAILS || state == SR_VIEW_FULLIMAGE || state == SR_VIEW_INIT) {
    U_MENU_bUnregisterHotMenuItem(&CR_Start_Recording, CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    if (topType == THUMBNAIL_IMAGE_TYPE)
      U_MENU_bUnregisterHotMenuItem(&CR_Delete_Image, CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    if (topType == THUMBNAIL_RECORDING_TYPE)
      U_MENU_bUnregisterHotMenuItem(&CR_Delete_Recording, CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(&CR_Delete_All_Images, CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(&CR_Delete_All_Recordings, CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  } else if (state == SR_VIEW_RECORDING) {
    U_MENU_bUnregisterHotMenuItem(&CR_Stop_Recording, USED_BY_ALL, SPLIT_FULL_WINDOW);
  } else if (state == SR_VIEW_PLAYBACK) {
    U_MENU_bUnregisterHotMenuItem(&CR_Stop_Playback, USED_BY_ALL, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(&CR_Playback_Speed, USED_BY_ALL, SPLIT_FULL_WINDOW);
  }
}

void register_speed_selector(U32 variant) {
  // The default is the full table. Start and count must stay within its 11 entries: 5 + 6 and 10 +
  // 1 both end exactly at its end.
  U32 first = 0;
  U32 count = 11;
  switch (variant) {
    case PLAYBACK_MENU_NO_REW: first = 5; count = 6; break;   // PAUSED to END
    case PLAYBACK_MENU_NO_FWD: first = 0; count = 6; break;   // BEGIN to PAUSED
    case PLAYBACK_MENU_END_FILL: first = 10; count = 1; break;  // END
    default: break;
  }
  U_MENU_bRegisterHotIconSelectorMenu(&CR_Playback_Speed, &xpress_playspeed_icon, MENU_PLAYBACK_SPEED, FOURCC("CPSM"),
                                      count, &s_pPlaybackSpeedSelectList[first], &s_u32PlaybackSpeedSelectValues[first],
                                      M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
}

void register_menu_entries(SR_VIEW_STATE state, U32 topType) {
  // These entries belong to the capture view alone. The stop entries further down are registered
  // for every view, because playback switches to another view and recording can go on while other
  // views are shown.
  if (state == SR_VIEW_THUMBNAILS || state == SR_VIEW_FULLIMAGE) {
    const LAYER_ID v = CAPTURE_REVIEW_VIEW_PRIORITY;
    U_MENU_bRegisterHotActionMenu(&CR_Start_Recording, &xpress_start_rec_icon, MENU_START_RECORDING,
                                  T_VIEW_vToggleRecordingState, FALSE, M_BASIC, v, SPLIT_FULL_WINDOW);
    if (topType == THUMBNAIL_IMAGE_TYPE)
      U_MENU_bRegisterHotActionMenu(&CR_Delete_Image, &delete_image_icon, MENU_DELETE_IMAGE, T_VIEW_vDeleteCurrentImage,
                                    TRUE, M_BASIC, v, SPLIT_FULL_WINDOW);
    if (topType == THUMBNAIL_RECORDING_TYPE)
      U_MENU_bRegisterHotActionMenu(&CR_Delete_Recording, &delete_image_icon, MENU_DELETE_RECORDING,
                                    T_VIEW_vDeleteCurrentImage, TRUE, M_BASIC, v, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(&CR_Delete_All_Images, &delete_image_all_icon, MENU_DELETE_ALL_IMAGES,
                                  T_VIEW_vDeleteAllImages, TRUE, M_BASIC, v, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(&CR_Delete_All_Recordings, &delete_image_all_icon, MENU_DELETE_ALL_RECORDINGS,
                                  T_VIEW_vDeleteAllRecordings, TRUE, M_BASIC, v, SPLIT_FULL_WINDOW);
  } else if (state == SR_VIEW_RECORDING) {
    U_MENU_bRegisterHotActionMenu(&CR_Stop_Recording, &xpress_stop_rec_icon, MENU_STOP_RECORDING,
                                  T_VIEW_vToggleRecordingState, FALSE, M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
  } else if (state == SR_VIEW_PLAYBACK) {
    U_MENU_bRegisterHotActionMenu(&CR_Stop_Playback, &xpress_stop_playback_icon, MENU_STOP_PLAYBACK,
                                  T_VIEW_vStopPlayback, FALSE, M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
    register_speed_selector(s_u32PlaybackSpeedMenu.load());
  }
}

// ---- Change notices ----

void handle_card_change(FOURCHARID id, BOOLEAN present) {
  // Inserting as well as removing a card changes the list, so it is searched again in both cases.
  // What follows concerns a card that is gone.
  s_bInitialThumbNailSearch.store(TRUE);
  if (present != FALSE) return;
  const S32 slot = id == FOURCC("CSD0") ? 0 : 1;
  const U32 state = s_eSRViewState.load();
  // A recording is matched by the device number reported at its start, a playback by the folder of
  // its file. A card removed from the other slot leaves the running operation alone.
  if (state == SR_VIEW_RECORDING && s_figures.u8DeviceNumber == slot) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  if (state == SR_VIEW_PLAYBACK && card_slot_of(s_figures.sPlayedName) == slot) {
    // The file is closed before the state changes. The slot test above has to come first as well,
    // because leaving playback clears the name it reads.
    UI_hooks().T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  }
}

// Claims the mark key and key 0x800 while SCSC is 2 and gives them back otherwise. The flag
// prevents a second registration, and since it takes the result of the call, a failed attempt is
// made again at the next notice.
void handle_mark_registration(U32 scsc) {
  if (scsc == 2 && !s_bMarkKeyRegistered) {
    s_bMarkKeyRegistered = U_KEYBOARD_bRegisterKeys(M_VIEW, KEY_BIT_MARK | 0x800u, KEY_DOWN, FALSE, FALSE, CURSOR_4,
                                                    REGISTER_SCREEN_CAPTURE) != FALSE;
  } else if (scsc != 2 && s_bMarkKeyRegistered) {
    U_KEYBOARD_bUnregisterKeys(M_VIEW, KEY_BIT_MARK | 0x800u);
    s_bMarkKeyRegistered = false;
  }
}

}  // namespace

// ---- Run command, reset, start data ----

void T_VIEW_vHandleRunSystem() {
  // The block below creates and subscribes to items once. The layers and menus after it are
  // registered again each time the run command is handled.
  if (!s_bRunOnce) {
    s_bRunOnce = true;
    BOOLEAN superUser = FALSE;
    H_DATABASE_bFetchBoolean(FOURCC("SMSU"), &superUser, nullptr, nullptr);
    // The setting for the mode messages is offered to super users; for others the messages are
    // switched on. A missing SMSG item is created as TRUE.
    if (superUser != FALSE) {
      BOOLEAN enabled = TRUE;
      if (H_DATABASE_bFetchBoolean(FOURCC("SMSG"), &enabled, nullptr, nullptr) == FALSE) {
        enabled = TRUE;
        H_DATABASE_bUpdateEverythingBoolean(FOURCC("SMSG"), TRUE, P_NORMAL, D_UNKNOWN, CR_Sim_Playback_Messages,
                                            DB_NEVER_EXPIRES);
      }
      s_bSimPlaybackMsgEnabled.store(enabled);
      U_MENU_bRegisterMainSelectorMenu(&CR_Sim_Playback_Messages, &UI_Setup, MENU_SIM_MSG_MODE, FOURCC("SMSG"), 2,
                                       kOffOnTitles, kOffOn01, M_BASIC);
      H_DATABASE_bRegisterForDataWithConditions(FOURCC("SMSG"), M_VIEW, TRUE, FALSE, FALSE);
    } else {
      s_bSimPlaybackMsgEnabled.store(TRUE);
    }
    H_DATABASE_bRegisterForDataWithConditions(FOURCC("CCST"), M_VIEW, TRUE, FALSE, FALSE);
    const U32 state = fetch_u32("CCST", 0);
    // The state is stored before the message is started, so that later CCST notices are compared
    // with the state this decision was based on.
    s_state.store(state);
    if (state_calls_for_message(state) && s_bSimPlaybackMsgEnabled.load() != FALSE) T_VIEW_vStartSimDisplay();
    for (const char* id : {"CPSP", "CPSM", "CSRE"}) {
      H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), M_VIEW, TRUE, FALSE,
                                                FALSE);
    }
    H_DATABASE_bUpdateEverythingU32(FOURCC("CPSP"), PLAYBACK_MODE_STOP, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("CPSM"), PLAYBACK_MODE_PAUSED, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingBoolean(FOURCC("CSRE"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                        DB_NEVER_EXPIRES);
  }
  H_DATABASE_bUpdateEverythingU32(FOURCC("SCSC"), 0, P_DEFAULT_SETTING, D_UNKNOWN, CR_Screen_Snapshot_Waypoint,
                                  DB_NEVER_EXPIRES);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SCSC"), M_VIEW, TRUE, FALSE, TRUE);
  handle_mark_registration(fetch_u32("SCSC", 0));
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SVCR"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN,
                                      Select_Snapshot_Recording_View, DB_NEVER_EXPIRES);
  U_VIEW_bRegisterLayer(T_VIEW_vDrawCaptureReviewView, CAPTURE_REVIEW_VIEW_PRIORITY, USED_BY_NONE, 0, FOURCC("SVCR"),
                        TRUE, &CR_Playback, &CR_Simulation, &CR_Simulation);
  U_MENU_bRegisterMainSelectorMenu(&CR_Screen_Snapshot_Waypoint, &UI_Accessories, MENU_SCREEN_CAPTURE,
                                   FOURCC("SCSC"), 2, kOffOnTitles, kOffOn02, M_BASIC);
  U_MENU_bRegisterExpressMenu(CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  // The entries of an earlier run are treated as gone, which makes the update below register a
  // complete set instead of finding that nothing has changed.
  s_bMenuRegistered = false;
  T_VIEW_vUpdateSnapshotMenu();
}

// Switches the screenshot key off, makes the capture view visible and returns the review to the
// list. If a recording or playback is going on, the state change also ends it in the database
// items.
void T_VIEW_vHandlePOSReset() {
  put_u32("SCSC", 0);
  put_bool("SVCR", TRUE);
  T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
}

void T_VIEW_vHandlePingStart(const MSG_PING_VIEW_START* pMsg) {
  // The start time is stored in every state. The card figures below are taken over only during a
  // recording, whose start has just set them to 0.
  s_figures.u32RecordStartDateTime = pMsg->u32StartDateTime;
  if (s_eSRViewState.load() != SR_VIEW_RECORDING) return;
  s_figures.u32AvailCardSizeKB = pMsg->u32CardAvailableKB;
  s_figures.u32TotalCardSizeKB = pMsg->u32CardSizeKB;
  s_figures.u8DeviceNumber = pMsg->u8DeviceNumber;
  // The field in the message need not end in a zero byte. The zeroed buffer is one byte longer, so
  // the copied text is terminated in any case.
  char name[sizeof pMsg->sFileName + 1] = {};
  std::memcpy(name, pMsg->sFileName, sizeof pMsg->sFileName);
  std::snprintf(s_figures.sRecordFilename, sizeof s_figures.sRecordFilename, "%s", name);
  U_FILE_vAddExtension(s_figures.sRecordFilename, "SON");
}

// Returns FALSE for an item that is not handled here, so the caller can offer it elsewhere. The
// branches react to the values and must tolerate notices that this code's own database writes
// cause.
BOOLEAN T_VIEW_bHandleCaptureNewData(const MESSAGE_NEW_DATA* pMsg) {
  const FOURCHARID id = pMsg->FourCharId;
  const U32 value = pMsg->dbValue.u32Val;
  if (id == FOURCC("CPSM")) {
    T_VIEW_vUpdatePlaybackSpeedState(FALSE, TRUE);
  } else if (id == FOURCC("CPSP")) {
    T_VIEW_vUpdateProgressIcons(value);
    // A value in none of the groups below leaves the present variant as it is.
    U32 variant = s_u32PlaybackSpeedMenu.load();
    if (value == PLAYBACK_MODE_BEGIN || value == PLAYBACK_MODE_PAUSED_BEGIN) {
      variant = PLAYBACK_MENU_NO_REW;
    } else if (value == PLAYBACK_MODE_END || value == PLAYBACK_MODE_PAUSED_END) {
      variant = PLAYBACK_MENU_NO_FWD;
    } else if (value == PLAYBACK_MODE_END_FILL) {
      variant = PLAYBACK_MENU_END_FILL;
    } else if ((value >= 2 && value <= 10) || value == 13 || value == 14) {
      variant = PLAYBACK_MENU_FULL;
    }
    // Stored before T_VIEW_vUpdateSnapshotMenu is called, because that function reads the variant
    // to decide whether the speed selector must be exchanged.
    s_u32PlaybackSpeedMenu.store(variant);
    T_VIEW_vUpdatePlaybackSpeedState(TRUE, FALSE);
    T_VIEW_vUpdateSnapshotMenu();
  } else if (id == FOURCC("CCST")) {
    // The exchange gives the old state for the comparison below. Going from simulation to
    // playback, both states call for the message, so it keeps running without a restart.
    const U32 old = s_state.exchange(value);
    if (s_bSimPlaybackMsgEnabled.load() != FALSE && s_eSRViewState.load() != SR_VIEW_RECORDING) {
      if (state_calls_for_message(value) && !state_calls_for_message(old)) T_VIEW_vStartSimDisplay();
      if (!state_calls_for_message(value) && state_calls_for_message(old)) T_VIEW_vStopSimDisplay();
    }
  } else if (id == FOURCC("CSRE")) {
    if (value != 0) {
      T_VIEW_vStartRecordingDisplay();
    } else {
      T_VIEW_vStopRecordingDisplay();
    }
  } else if (id == FOURCC("SMSG")) {
    s_bSimPlaybackMsgEnabled.store(value != 0 ? TRUE : FALSE);
    if (value != 0 && state_calls_for_message(s_state.load())) {
      // Switching the messages on shows one at once if the present state calls for it. Switching
      // them off during a recording leaves the layer alone, because it then carries the recording
      // message.
      T_VIEW_vStartSimDisplay();
    } else if (value == 0 && s_eSRViewState.load() != SR_VIEW_RECORDING) {
      T_VIEW_vStopSimDisplay();
    }
  } else if (id == FOURCC("CSD0") || id == FOURCC("CSD1")) {
    handle_card_change(id, pMsg->bValid != FALSE && value != 0 ? TRUE : FALSE);
  } else if (id == FOURCC("SCSC")) {
    handle_mark_registration(value);
  } else {
    return FALSE;
  }
  return TRUE;
}

// ---- Keys ----

void T_VIEW_vHandleCaptureKey(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg->key == KEY_BIT_MARK || pMsg->key == 0x800u) {
    // Releases are swallowed without a click. With SCSC at 2 a press takes a screenshot, except
    // during a recording, where the mark key sets a mark instead. Key 0x800 has no second use and
    // gets the bad click there.
    if (pMsg->state != KEY_DOWN) return;
    const U32 scsc = fetch_u32("SCSC", 0);
    const bool recording = s_eSRViewState.load() == SR_VIEW_RECORDING;
    if (scsc == 2 && !recording) {
      T_VIEW_vHandleScreenCapture();
    } else if (pMsg->key == KEY_BIT_MARK && (recording || scsc == 0)) {
      UI_hooks().T_NAV_vHandleMarkKey();
      good_click();
    } else {
      bad_click();
    }
    return;
  }
  if (pMsg->key != KEY_BIT_CURSOR || pMsg->state != KEY_DOWN) return;
  // Playback is let through although another view is current, because starting it switches to the
  // chart view, and left and right must still change the speed there.
  if (T_VIEW_eCurrentLayer() != CAPTURE_REVIEW_VIEW_PRIORITY && s_eSRViewState.load() != SR_VIEW_PLAYBACK) return;
  // Read once, so the whole key press is judged by the state it found, even if the action below
  // changes that state.
  const U32 state = s_eSRViewState.load();
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      scroll_flash(THUMBNAIL_SCROLL_UP);
      if (state == SR_VIEW_THUMBNAILS) list_up();
      else if (state == SR_VIEW_FULLIMAGE) full_image_step(true);
      break;
    case CURSOR_SOUTH:
      scroll_flash(THUMBNAIL_SCROLL_DOWN);
      if (state == SR_VIEW_THUMBNAILS) list_down();
      else if (state == SR_VIEW_FULLIMAGE) full_image_step(false);
      break;
    case CURSOR_EAST:
      if (state == SR_VIEW_THUMBNAILS) {
        list_right();
      } else if (state == SR_VIEW_PLAYBACK) {
        if (T_VIEW_bUpdatePlaybackMode(TRUE) != FALSE) good_click(); else bad_click();
      }
      break;
    case CURSOR_WEST:
      if (state == SR_VIEW_FULLIMAGE) {
        scroll_flash(THUMBNAIL_SCROLL_LEFT);
        // The page goes back to the display pages before the list is shown again.
        release_file_image();
        T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
        good_click();
      } else if (state == SR_VIEW_PLAYBACK) {
        if (T_VIEW_bUpdatePlaybackMode(FALSE) != FALSE) good_click(); else bad_click();
      } else {
        bad_click();
      }
      break;
    default:
      break;
  }
}

// Moves the playback speed one step to the right or left and returns FALSE when there is no
// further step. It relies on the mode values from 4XREVERSE to 4XFORWARD being consecutive.
BOOLEAN T_VIEW_bUpdatePlaybackMode(BOOLEAN bRight) {
  const U32 mode = fetch_u32("CPSP", PLAYBACK_MODE_STOP);
  U32 next = mode;
  if (bRight != FALSE) {
    // The range ends one short of the fastest speed, so a step leads at most to 4XFORWARD and does
    // not run on to the END value. The range for the left key ends before BEGIN in the same way.
    if (mode >= PLAYBACK_MODE_4XREVERSE && mode <= PLAYBACK_MODE_2XFORWARD) next = mode + 1;
    else if (mode == PLAYBACK_MODE_PAUSED_BEGIN) next = PLAYBACK_MODE_FORWARD_SLOW;
    else return FALSE;
  } else {
    if (mode >= PLAYBACK_MODE_2XREVERSE && mode <= PLAYBACK_MODE_4XFORWARD) next = mode - 1;
    else if (mode == PLAYBACK_MODE_PAUSED_END) next = PLAYBACK_MODE_REVERSE_SLOW;
    else return FALSE;
  }
  put_u32("CPSP", next);
  return TRUE;
}

void T_VIEW_vUpdatePlaybackSpeedState(BOOLEAN bCPSPChanged, BOOLEAN bCPSMChanged) {
  const U32 cpsp = fetch_u32("CPSP", PLAYBACK_MODE_STOP);
  const U32 cpsm = fetch_u32("CPSM", PLAYBACK_MODE_PAUSED);
  // CPSP is the mode of the player and CPSM the menu's choice, and each is copied to the other.
  // Equal values end the exchange: a choice written to CPSP causes a notice that finds both the
  // same and stops here.
  if (cpsp == cpsm) return;
  if (bCPSMChanged != FALSE) {
    // The menu's choice steers a playback only (its creation is no choice).
    if (s_eSRViewState.load() != SR_VIEW_PLAYBACK) return;
    if ((cpsm >= 1 && cpsm <= 5) || (cpsm >= 7 && cpsm <= 11)) {
      put_u32("CPSP", cpsm);
    } else if (cpsm == PLAYBACK_MODE_PAUSED && cpsp != PLAYBACK_MODE_PAUSED_BEGIN && cpsp != PLAYBACK_MODE_PAUSED_END) {
      put_u32("CPSP", cpsm);
    }
    return;
  }
  if (bCPSPChanged != FALSE) {
    // The values 1 to 11 exist in the menu too and are copied as they are. The two pauses at the
    // ends have no entry of their own and appear there as PAUSED.
    if (cpsp >= 1 && cpsp <= 11) {
      put_u32("CPSM", cpsp);
    } else if (cpsp == PLAYBACK_MODE_PAUSED_BEGIN || cpsp == PLAYBACK_MODE_PAUSED_END) {
      put_u32("CPSM", PLAYBACK_MODE_PAUSED);
    }
  }
}

// ---- State changes ----

void T_VIEW_vSetSRViewState(SR_VIEW_STATE eNewViewState) {
  const SR_VIEW_STATE old = static_cast<SR_VIEW_STATE>(s_eSRViewState.load());
  // Repeating the current state does nothing. This also stops the loop by which a change of CSRE
  // leads back into this function.
  if (old == eNewViewState) return;
  if (eNewViewState == SR_VIEW_RECORDING) {
    // The notice of this item brings up the recording message through
    // T_VIEW_bHandleCaptureNewData.
    put_bool("CSRE", TRUE);
    put_u32("CPSP", PLAYBACK_MODE_RECORD);
  }
  if (old == SR_VIEW_RECORDING) {
    BOOLEAN rec = FALSE;
    H_DATABASE_bFetchBoolean(FOURCC("CSRE"), &rec, nullptr, nullptr);
    // Written only if it is still TRUE. When the recording ended through CSRE itself, the item is
    // already FALSE and needs no second notice.
    if (rec != FALSE) put_bool("CSRE", FALSE);
  }
  if (eNewViewState == SR_VIEW_PLAYBACK) {
    // The old CCST must be read before the next line overwrites it, since leaving playback puts
    // this value back.
    su32PriorToPlaybackState = fetch_u32("CCST", STATE_NORMAL_RUN);
    put_u32("CCST", STATE_PLAYBACK);
    put_u32("CPSP", PLAYBACK_MODE_FORWARD);
    const U32 start = s_psCurrentThumbnail->eType == THUMBNAIL_RECORDING_TYPE
                          ? s_psCurrentThumbnail->recording->u32WaypointDateTime
                          : 0;
    H_DATABASE_bUpdateEverythingU32(FOURCC("CRST"), start, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // Playback is watched in the chart view, so the unit leaves the review for its duration and
    // returns to it in the branch below.
    T_VIEW_vSetBackgroundLayer(CHART_PLUS_2D_VIEW_PRIORITY);
    s_u32PlaybackSpeedMenu.store(PLAYBACK_MENU_FULL);
  } else if (old == SR_VIEW_PLAYBACK) {
    put_u32("CCST", su32PriorToPlaybackState);
    s_figures.sPlayedName[0] = '\0';
    T_VIEW_vSetBackgroundLayer(CAPTURE_REVIEW_VIEW_PRIORITY);
  }
  if (eNewViewState == SR_VIEW_RECORDING || eNewViewState == SR_VIEW_PLAYBACK) {
    // Recording and playback start with empty figures. They are cleared before the new state is
    // stored, so values of the previous run are not shown under it.
    s_figures.u32TimeFromStartMs = 0;
    s_figures.u32SizeFromStartKB = 0;
    s_figures.s32RemainingTimeMs = 0;
    s_figures.u32RemainingSizeKB = 0;
    s_figures.u32TotalCardTimeMs = 0;
    s_figures.u32TotalCardSizeKB = 0;
    s_figures.u32AvailCardSizeKB = 0;
    std::snprintf(s_figures.sRecordFilename, sizeof s_figures.sRecordFilename, " ");
  } else {
    // A return to the list or the full image stops the player, whichever state was left.
    put_u32("CPSP", PLAYBACK_MODE_STOP);
  }
  // Stored before the menu update, which reads the state to choose its entries.
  s_eSRViewState.store(eNewViewState);
  T_VIEW_vUpdateSnapshotMenu();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

SR_VIEW_STATE T_VIEW_eGetSRViewState() { return static_cast<SR_VIEW_STATE>(s_eSRViewState.load()); }

void T_VIEW_vUpdateSnapshotMenu() {
  U32 state = s_eSRViewState.load();
  // The first update leaves the start state for the list, so entries are not registered under
  // SR_VIEW_INIT.
  if (state == SR_VIEW_INIT) {
    state = SR_VIEW_THUMBNAILS;
    s_eSRViewState.store(state);
  }
  const U32 top = s_psCurrentThumbnail->eType;
  const U32 variant = s_u32PlaybackSpeedMenu.load();
  // Same state and same type of top capture: the entries stay. During playback only the speed
  // selector is exchanged, and only if its variant is another one, for example after reaching the
  // end of the recording.
  if (s_bMenuRegistered && state == s_eMenuState && top == s_eMenuTopType) {
    if (state == SR_VIEW_PLAYBACK && variant != s_eMenuSpeedVariant) {
      U_MENU_bUnregisterHotMenuItem(&CR_Playback_Speed, USED_BY_ALL, SPLIT_FULL_WINDOW);
      register_speed_selector(variant);
      s_eMenuSpeedVariant = variant;
    }
    return;
  }
  // The old entries are removed with the remembered state and type before the new ones are
  // registered. Changing from a screenshot to a recording on top thus replaces Delete Image by
  // Delete Recording.
  if (s_bMenuRegistered) remove_menu_entries(s_eMenuState, s_eMenuTopType);
  register_menu_entries(static_cast<SR_VIEW_STATE>(state), top);
  s_bMenuRegistered = true;
  s_eMenuState = static_cast<SR_VIEW_STATE>(state);
  s_eMenuTopType = top;
  s_eMenuSpeedVariant = variant;
}

PLAYBACK_MENU_TYPE T_VIEW_eGetPlaybackSpeedMenu() {
  return static_cast<PLAYBACK_MENU_TYPE>(s_u32PlaybackSpeedMenu.load());
}

// ---- Express-menu actions (menu task) ----

void T_VIEW_vToggleRecordingState() {
  // Starts a recording from the list or the full image and stops a running one. In other states,
  // such as playback, it does nothing.
  const U32 state = s_eSRViewState.load();
  if (state == SR_VIEW_THUMBNAILS || state == SR_VIEW_FULLIMAGE) {
    T_VIEW_vSetSRViewState(SR_VIEW_RECORDING);
  } else if (state == SR_VIEW_RECORDING) {
    T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    good_click();
  }
}

namespace {
void deferred_delete(std::atomic<BOOLEAN>& flag) {
  const U32 state = s_eSRViewState.load();
  // An empty top entry means there is nothing to delete, so the request is refused, for the two
  // delete-all actions as well.
  if ((state == SR_VIEW_THUMBNAILS || state == SR_VIEW_FULLIMAGE) && s_psCurrentThumbnail->eType != THUMBNAIL_NONE) {
    flag.store(TRUE);
    good_click();
    // The screenshot on display may be the one about to go, so the review returns to the list. The
    // signal below brings on the refresh that follows the flag.
    if (state == SR_VIEW_FULLIMAGE) T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  bad_click();
}
}  // namespace

void T_VIEW_vDeleteCurrentImage() { deferred_delete(s_bDeleteCurrentImage); }
void T_VIEW_vDeleteAllImages() { deferred_delete(s_bDeleteAllImages); }
void T_VIEW_vDeleteAllRecordings() { deferred_delete(s_bDeleteAllRecordings); }

void T_VIEW_vStopPlayback() {
  if (s_eSRViewState.load() != SR_VIEW_PLAYBACK) {
    bad_click();
    return;
  }
  // Noted before the state change, since that change makes the review the current view. It decides
  // whether the exit key is sent and whether this function clicks.
  const bool reviewShown = T_VIEW_eCurrentLayer() == CAPTURE_REVIEW_VIEW_PRIORITY;
  if (!reviewShown) {
    MBOX menu{};
    if (H_DATABASE_bFetchMailbox(FOURCC("TMNU"), &menu) != FALSE) {
      // In another view the menu task is sent an exit key as if it had been pressed.
      // CURSOR_ILLEGAL marks that no cursor direction belongs to it.
      auto* msg = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
      msg->key = KEY_BIT_EXIT;
      msg->state = KEY_DOWN;
      msg->count = 0;
      msg->cursor = CURSOR_ILLEGAL;
      msg->flag = 0;
      if (H_MEMORY_eSendMail(menu, &msg->header.msghdr, EXTREMELY_HIGH_PRIORITY) != 0) H_MEMORY_vFree(msg);
    }
  }
  T_MENU_vRemoveMenus();
  // The recording is closed before the state changes and before the unit's own settings return, so
  // the restored values do not reach a playback that is still open.
  UI_hooks().T_MMC_bOpenPlaybackFile(FALSE, nullptr);
  T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  put_bool("SCFE", s_bChirpOnSaved);
  put_u32("SCFT", s_u32ChirpMode);
  // The opposite value is written first, so the restoring write after it is a change whatever the
  // recording had left in the item.
  put_bool("SCIE", s_bImagingDIChirpOnSaved != FALSE ? FALSE : TRUE);
  put_bool("SCIE", s_bImagingDIChirpOnSaved);
  if (s_fcidCurrentDIFrequency != 0) {
    // The frequency goes back into its item before SDIF is pointed at that item, so whoever
    // follows SDIF finds the restored value. An id of 0 means that none was saved.
    put_u32_id(s_fcidCurrentDIFrequency, s_u32ImagingDIFreq);
    put_u32("SDIF", s_fcidCurrentDIFrequency);
  }
  put_bool("SCJE", s_bImagingSIChirpOnSaved);
  if (s_fcidCurrentSIFrequency != 0) {
    put_u32_id(s_fcidCurrentSIFrequency, s_u32ImagingSIFreq);
    put_u32("SSIF", s_fcidCurrentSIFrequency);
  }
  const UI_HOOKS& h = UI_hooks();
  h.S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(fetch_u32("YST2", 0));
  h.S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(fetch_u32("YST3", 0));
  h.S_TRANSDUCER_vUpdateChirpImaging360FreqMenu(fetch_u32("YST4", 0));
  if (reviewShown) good_click();
}

// ---- Completion calls (card task) ----

void T_VIEW_vSnapshotSaveComplete() {
  // The type is stored before captures are allowed again, so the next list setup knows what to
  // look for. The search itself is left to the view task, which owns the entries.
  s_eLatestThumbNailType.store(THUMBNAIL_IMAGE_TYPE);
  s_bOkToCapture.store(TRUE);
}
void T_VIEW_vRecordingSaveComplete() {
  s_eLatestThumbNailType.store(THUMBNAIL_RECORDING_TYPE);
  s_bOkToCapture.store(TRUE);
}
void T_VIEW_vDeleteComplete() { s_bAllDeleted.store(TRUE); }
void T_VIEW_vDeleteAllComplete() {
  s_bAllDeleted.store(TRUE);
  // After deleting everything of one kind the window is empty, though captures of the other kind
  // may remain. The new search brings those back.
  s_bInitialThumbNailSearch.store(TRUE);
}

// ---- Images for other tasks, screenshots ----

BOOLEAN T_VIEW_bRequestSnapshotImage(BITMAP** ppBitmap, const char* sName, SEMA sema) {
  if (ppBitmap == nullptr || sName == nullptr) return FALSE;
  // A caller without a bitmap gets a new page, which then belongs to the caller, also when a later
  // step returns FALSE. An existing bitmap is drawn over.
  if (*ppBitmap == nullptr) {
    U32* page = H_DISPLAY_pu32GetDisplayBuffer();
    if (page == nullptr) return FALSE;
    *ppBitmap = G_BUFFERS_pCreateFullScreenBitmapHeader();
    (*ppBitmap)->pBuffer = page;
  }
  G_BMP_vSet(*ppBitmap, gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[kColorLoading] : 0);
  MBOX mmc{};
  if (!card_mailbox(&mmc)) return FALSE;  // nothing sent: nothing to wait for
  auto* msg = H_MEMORY_pNewMessage<MSG_LOAD_BITMAP>(CMD_ID_LOAD_BMP);
  msg->pBitmap = *ppBitmap;
  msg->pFileName = name_with_extension(sName, "PNG");
  // This shares the counter with the full-screen image, so a request from either side marks the
  // other's earlier one as outdated.
  msg->u32RequestID = ++s_u32LatestRequestID;
  msg->pu32LatestRequestID = &s_u32LatestRequestID;
  // Without a semaphore the function returns as soon as the message is sent, and the picture
  // arrives later.
  if (sema == 0) {
    if (H_MEMORY_eSendMail(mmc, &msg->header.msghdr, NORMAL_PRIORITY) != 0) {
      H_MEMORY_vFree(msg->pFileName);
      H_MEMORY_vFree(msg);
      return FALSE;
    }
    return TRUE;
  }
  const ERC rc = L_MBOX_SendWaitTicks(mmc, &msg->header.msghdr, NORMAL_PRIORITY, sema, T_VIEW_SNAPSHOT_IMAGE_WAIT_MS);
  // The message was not delivered, so both blocks still belong to this function and are freed.
  if (rc == -lsMBOX_INVALID) {
    H_MEMORY_vFree(msg->pFileName);
    H_MEMORY_vFree(msg);
    return FALSE;
  }
  if (rc == 0) H_MEMORY_vFree(msg);  // acknowledged: the block came back; the card task freed the name
  // After a timeout the card task may still hold the message and the name, so neither is freed.
  // The result is TRUE all the same: it means that the request was sent, not that the picture is
  // there.
  if (rc != 0) log_me("snapshot image: no answer from the card task within %u ms",
                      static_cast<unsigned>(T_VIEW_SNAPSHOT_IMAGE_WAIT_MS));
  return TRUE;
}

void T_VIEW_vHandleScreenCapture() {
  // Holds the checks for the key: no screenshot during a recording or while the last one is being
  // saved. T_VIEW_vScreenCapture does not test either, so a direct caller has to.
  if (s_eSRViewState.load() == SR_VIEW_RECORDING || s_bOkToCapture.load() == FALSE) {
    bad_click();
    return;
  }
  T_VIEW_vScreenCapture();
}

void T_VIEW_vScreenCapture() {
  // A running playback is paused for the screenshot.
  if (s_eSRViewState.load() == SR_VIEW_PLAYBACK) put_u32("CPSP", PLAYBACK_MODE_PAUSED);
  // Null means that the display is already frozen or no page is free. No flag has been changed
  // yet, so there is nothing to undo.
  BITMAP* frozen = T_VIEW_pFreezeDisplay();
  if (frozen == nullptr) {
    bad_click();
    return;
  }
  // Cleared before the message is sent. Doing it afterwards could overwrite the TRUE of a save
  // that finished quickly, and further screenshots would then be refused.
  s_bOkToCapture.store(FALSE);
  good_click();
  MBOX mmc{};
  if (!card_mailbox(&mmc)) {
    // No card task to save it: the display is not held.
    L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
    s_bOkToCapture.store(TRUE);
    return;
  }
  auto* msg = H_MEMORY_pNewMessage<MSG_GET_SCREEN_DUMP>(CMD_ID_SCREEN_DUMP);
  msg->pBitmap = frozen;
  if (H_MEMORY_eSendMail(mmc, &msg->header.msghdr, NORMAL_PRIORITY) != 0) {
    H_MEMORY_vFree(msg);
    // Nobody will save the picture, so the freeze and the capture lock are both undone here. After
    // a successful send the lock ends with the completion call.
    L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
    s_bOkToCapture.store(TRUE);
  }
}

void T_VIEW_vResetViewScreenshot() { release_file_image(); }

STATUS_MESSAGE T_VIEW_eStatusMessage() { return s_eStatusMessage.load(); }

void T_VIEW_vHandleSimTimer() {
  // Makes the message blink. The count runs within one phase and returns to 0 at each change, so
  // the visible and the hidden phase can have different lengths. The layer stays registered
  // throughout; only the flag its drawing reads changes.
  ++s_u32SimTicks;
  const BOOLEAN shown = s_bDisplaySimMessage.load();
  if (shown != FALSE && s_u32SimTicks >= T_VIEW_SIM_MSG_ON_TICKS) {
    s_bDisplaySimMessage.store(FALSE);
    s_u32SimTicks = 0;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else if (shown == FALSE && s_u32SimTicks >= T_VIEW_SIM_MSG_OFF_TICKS) {
    s_bDisplaySimMessage.store(TRUE);
    s_u32SimTicks = 0;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

// ---- Pieces of the list draw ----

void T_VIEW_vCaptureListSetup() {
  const UI_HOOKS& h = UI_hooks();
  // Taken by exchange, so a save that completes during the search sets the type anew and is
  // handled at the next draw.
  const U32 latest = s_eLatestThumbNailType.exchange(THUMBNAIL_NONE);
  if (latest != THUMBNAIL_NONE) {
    s_psCurrentThumbnail->eType = h.T_MMC_eFindLatestThumbnail(
        s_psCurrentThumbnail->sName, static_cast<THUMBNAIL_TYPE>(latest), &s_ScreenCaptureScrollInfo.u32TopThumbNailPosition);
    if (s_psCurrentThumbnail->eType == THUMBNAIL_NONE) s_psCurrentThumbnail->sName[0] = '\0';
    T_VIEW_vLoadImageThumbnails();
    find_previous_type();
    // A new capture takes priority over a pending search from the start. Without clearing the
    // flag, the next draw would jump from the new capture back to the first one.
    s_bInitialThumbNailSearch.store(FALSE);
    T_VIEW_vUpdateSnapshotMenu();
  } else if (s_bInitialThumbNailSearch.exchange(FALSE) != FALSE) {
    s_psCurrentThumbnail->eType =
        h.T_MMC_eFindFirstThumbNail(s_psCurrentThumbnail->sName, &s_ScreenCaptureScrollInfo.u32TopThumbNailPosition);
    if (s_psCurrentThumbnail->eType == THUMBNAIL_NONE) s_psCurrentThumbnail->sName[0] = '\0';
    T_VIEW_vLoadImageThumbnails();
    // The first capture of the list has no predecessor, so no search is needed.
    s_ePreviousThumbNail = THUMBNAIL_NONE;
    T_VIEW_vUpdateSnapshotMenu();
  }
}

void T_VIEW_vCaptureDeferredDeletions() {
  const UI_HOOKS& h = UI_hooks();
  bool any = false;
  // The deletions asked for by the menu are carried out here. The window is adjusted at once
  // without waiting for the card task's answer, and the completion call of a delete-all later
  // starts a new search.
  if (s_bDeleteAllImages.exchange(FALSE) != FALSE) {
    empty_all_entries();
    send_delete("all images");
    any = true;
  }
  if (s_bDeleteAllRecordings.exchange(FALSE) != FALSE) {
    empty_all_entries();
    send_delete("all recordings");
    any = true;
  }
  // If one of the blocks above has just emptied the window, the top entry is empty and the single
  // deletion drops out.
  if (s_bDeleteCurrentImage.exchange(FALSE) != FALSE && s_psCurrentThumbnail->eType != THUMBNAIL_NONE) {
    // Sent before the pointers are rotated, because afterwards the top entry names another
    // capture.
    send_delete(s_psCurrentThumbnail->sName);
    any = true;
    // The capture below moves up: with 3, 4 and 5 shown, deleting 3 leaves 4 and 5 and the search
    // after 5 fills the bottom entry.
    if (s_psNextThumbnail->eType != THUMBNAIL_NONE) {
      rotate_up();
      clear_entry(s_psNextNextThumbnail);
      if (s_psNextThumbnail->eType != THUMBNAIL_NONE) {
        s_psNextNextThumbnail->eType = h.T_MMC_eFindNextThumbNail(
            s_psNextThumbnail->sName, s_psNextNextThumbnail->sName, &s_ScreenCaptureScrollInfo.u32BottomThumbNailPosition);
        if (s_psNextNextThumbnail->eType == THUMBNAIL_NONE) s_psNextNextThumbnail->sName[0] = '\0';
        T_VIEW_vRequestThumbnailLoad(s_psNextNextThumbnail);
      }
    } else if (s_ePreviousThumbNail != THUMBNAIL_NONE) {
      char name[U_FILE_NAME_SIZE];
      U32 pos = 0;
      const THUMBNAIL_TYPE t = h.T_MMC_eFindPreviousThumbNail(s_psCurrentThumbnail->sName, name, &pos);
      s_psCurrentThumbnail->eType = t;
      std::memcpy(s_psCurrentThumbnail->sName, name, sizeof name);
      s_ScreenCaptureScrollInfo.u32TopThumbNailPosition = pos;
      T_VIEW_vRequestThumbnailLoad(s_psCurrentThumbnail);
      find_previous_type();
    } else {
      // It was the only capture, so the list is now empty.
      clear_entry(s_psCurrentThumbnail);
    }
    count_displayed();
  }
  // The type of the top capture may have changed, and with it the delete entry of the menu.
  if (any) T_VIEW_vUpdateSnapshotMenu();
}

// ---- Read by the drawing and tests ----

CAPTURE_REVIEW_VIEW T_VIEW_sCaptureReview() {
  // Hands out pointers to the live entries, not copies. Scrolling gives the entries new places, so
  // the result should be fetched again for each draw.
  return CAPTURE_REVIEW_VIEW{s_psCurrentThumbnail,         s_psNextThumbnail,           s_psNextNextThumbnail,
                             &s_ScreenCaptureScrollInfo,   s_ePreviousThumbNail,        s_bOkToCapture.load(),
                             s_bDisplaySimMessage.load(),  s_bAllDeleted.load(),        s_bInitialThumbNailSearch.load(),
                             s_pFileImage};
}

CAPTURE_FIGURES* T_VIEW_psCaptureFigures() { return &s_figures; }

// Reading and clearing in one step makes sure that a finished deletion is reported once, even if
// the card task sets the flag at the same moment.
BOOLEAN T_VIEW_bCaptureAllDeletedTake() { return s_bAllDeleted.exchange(FALSE); }

void T_VIEW_vResetCaptureForTests() {
  // Comes first, because it gives back a page that may still be held from the full image.
  release_file_image();
  for (U32 i = 0; i < 3; ++i) {
    // Resetting an entry also wipes its two buffer pointers, so they are set again directly
    // afterwards.
    s_entries[i] = THUMBNAIL_HEADER_TYPE{};
    s_entries[i].snapshot = &s_thumbFiles[i];
    s_entries[i].recording = &s_recHeaders[i];
    s_thumbFiles[i] = THUMBNAIL_DATA_FILE{};
    s_recHeaders[i] = SONAR_RECORD_THUMB_HEADER{};
  }
  s_psCurrentThumbnail = &s_entries[0];
  s_psNextThumbnail = &s_entries[1];
  s_psNextNextThumbnail = &s_entries[2];
  s_ScreenCaptureScrollInfo = THUMBNAIL_SCROLL_INFO{};
  s_ePreviousThumbNail = s_ePreviousThumbNailImage = s_eNextThumbNailImage = THUMBNAIL_NONE;
  s_bInitialThumbNailSearch.store(TRUE);
  s_eLatestThumbNailType.store(THUMBNAIL_NONE);
  s_u32LatestRequestID = 0;
  s_bDeleteAllImages.store(FALSE);
  s_bDeleteAllRecordings.store(FALSE);
  s_bDeleteCurrentImage.store(FALSE);
  s_bAllDeleted.store(FALSE);
  s_eSRViewState.store(SR_VIEW_INIT);
  s_figures = CAPTURE_FIGURES{};
  su32PriorToPlaybackState = STATE_NORMAL_RUN;
  s_bOkToCapture.store(TRUE);
  s_u32PlaybackSpeedMenu.store(PLAYBACK_MENU_FULL);
  s_bDisplaySimMessage.store(FALSE);
  s_eStatusMessage.store(STATUS_MESSAGE_NONE);
  s_state.store(0);
  s_bSimPlaybackMsgEnabled.store(TRUE);
  s_pSimMessageTimer = nullptr;
  s_u32SimTicks = 0;
  s_bRunOnce = false;
  s_bMarkKeyRegistered = false;
  s_bMenuRegistered = false;
  s_eMenuState = SR_VIEW_INIT;
  s_eMenuTopType = THUMBNAIL_NONE;
  s_eMenuSpeedVariant = PLAYBACK_MENU_FULL;
  T_VIEW_vUpdateProgressIcons(PLAYBACK_MODE_STOP);
}

namespace {
// The entries point at their buffers from the start of the process.
struct EntryInit {
  // Runs during static initialisation, after the arrays defined earlier in this file. Without it
  // the first thumbnail request would write through pointers that have not been set.
  EntryInit() {
    for (U32 i = 0; i < 3; ++i) {
      s_entries[i].snapshot = &s_thumbFiles[i];
      s_entries[i].recording = &s_recHeaders[i];
    }
  }
} s_entryInit;
}  // namespace
