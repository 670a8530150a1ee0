// The capture review of the view task: the "Screen Snapshot View" (view
// 155), a list of the screenshots and sonar recordings on the cards browsed
// with the cursor keys, a screenshot full screen, the playback of a
// recording and the control of sonar recording; the screenshot trigger (long
// MARK, or MARK when "SCSC" is 2); and the blinking status message (layer
// 345) that names the simulation, playback or point-of-sale mode or an
// active recording.
//
// The card task does the file work (listing, loading, writing, recording,
// playing); the review decides what is shown and requested, and when. The
// card's list queries and its playback opener are reached through the ui
// hooks (ui/ui_hooks.h).
//
// Threads: everything runs in the view task, except the express-menu actions
// (menu task), the completion calls (card task) and
// T_VIEW_bRequestSnapshotImage (its caller). Those only set atomics and
// signal redraws; the list searches and deferred deletions run in the view
// task's draw of view 155. The card task fills the three list entries
// asynchronously; a redraw shows whatever has arrived.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/h_database.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_capture.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

#include "graphics/g_icon.h"

enum THUMBNAIL_SCROLL_STATE : U32 {
  THUMBNAIL_SCROLL_NONE = 0,
  THUMBNAIL_SCROLL_UP = 1,
  THUMBNAIL_SCROLL_DOWN = 2,
  THUMBNAIL_SCROLL_LEFT = 3,
  THUMBNAIL_SCROLL_RIGHT = 4,
};

struct THUMBNAIL_SCROLL_INFO {
  U32 u32TopThumbNailPosition;  // 1-based positions in the card task's list
  U32 u32BottomThumbNailPosition;
  U32 u32MiddleThumbNailPosition;
  U32 nThumbNailsDisplayed;
  THUMBNAIL_SCROLL_STATE eScrollState;  // the arrow to highlight on the next draw
};

enum THUMBNAIL_LOCATION : U32 {
  THUMBNAIL_LOCATION_TOP = 0,
  THUMBNAIL_LOCATION_MIDDLE = 1,
  THUMBNAIL_LOCATION_BOTTOM = 2,
};

// Variants of the express menu's speed selector.
enum PLAYBACK_MENU_TYPE : U32 {
  PLAYBACK_MENU_FULL = 0,
  PLAYBACK_MENU_NO_REW = 1,
  PLAYBACK_MENU_NO_FWD = 2,
  PLAYBACK_MENU_END_FILL = 3,
};

// Slots of the progress icons.
inline constexpr U32 PROGRESS_ICON_SLOTS = 9;

// The status message blinks 3 s on and 8 s off on a 1 s timer.
inline constexpr TICKS T_VIEW_SIM_MSG_PERIOD_MS = 1000;
inline constexpr U32 T_VIEW_SIM_MSG_ON_TICKS = 3;
inline constexpr U32 T_VIEW_SIM_MSG_OFF_TICKS = 8;
// The longest wait of T_VIEW_bRequestSnapshotImage for its acknowledgement.
inline constexpr TICKS T_VIEW_SNAPSHOT_IMAGE_WAIT_MS = 10000;

// ---- Called by the view task's loop ----
// Run command: first time the status-message set-up; every time the items,
// view 155, the menus and the express menu.
void T_VIEW_vHandleRunSystem();
// CMD_ID_RESET_POS.
void T_VIEW_vHandlePOSReset();
// CMD_ID_PING_START.
void T_VIEW_vHandlePingStart(const MSG_PING_VIEW_START* pMsg);
// A change notice of an item the review follows; FALSE when it is not one.
BOOLEAN T_VIEW_bHandleCaptureNewData(const MESSAGE_NEW_DATA* pMsg);
// A key message (the cursor while view 155 is current, MARK and key 0x800).
void T_VIEW_vHandleCaptureKey(const MSG_KEY_CHANGE* pMsg);
// SEMA_KEYBOARD_LONG_MARK, and a MARK when screenshots are on.
void T_VIEW_vHandleScreenCapture();
// SEMA_TIMER_SIM_MSG.
void T_VIEW_vHandleSimTimer();

// ---- Offered to other tasks ----
void T_VIEW_vSetSRViewState(SR_VIEW_STATE eNewViewState);
SR_VIEW_STATE T_VIEW_eGetSRViewState();
void T_VIEW_vToggleRecordingState();
void T_VIEW_vStopPlayback();
void T_VIEW_vDeleteCurrentImage();
void T_VIEW_vDeleteAllImages();
void T_VIEW_vDeleteAllRecordings();
void T_VIEW_vSnapshotSaveComplete();
void T_VIEW_vRecordingSaveComplete();
void T_VIEW_vDeleteComplete();
void T_VIEW_vDeleteAllComplete();
// Loads the screenshot `sName` (up to its first "." plus "PNG") into a
// display page for another task. A null *ppBitmap gets a page (none: null,
// FALSE). The bitmap is filled with colour entry 34 and the request is sent
// to the card task; with a semaphore the call then waits for the card
// task's acknowledgement, at most T_VIEW_SNAPSHOT_IMAGE_WAIT_MS. TRUE only
// when the request was sent (FALSE, nothing to wait for, when the card task
// has not published its mailbox).
BOOLEAN T_VIEW_bRequestSnapshotImage(BITMAP** ppBitmap, const char* sName, SEMA sema);
void T_VIEW_vScreenCapture();
void T_VIEW_vResetViewScreenshot();

// ---- Pieces shared with the drawing (t_view_capture_draw.cpp) ----
// The list set-up of a draw: the newest capture just saved, or the first.
void T_VIEW_vCaptureListSetup();
// The deferred deletions of a draw.
void T_VIEW_vCaptureDeferredDeletions();
// Playback mode steps of the cursor (right TRUE); FALSE when refused.
BOOLEAN T_VIEW_bUpdatePlaybackMode(BOOLEAN bRight);
// The speed state between "CPSP" and "CPSM".
void T_VIEW_vUpdatePlaybackSpeedState(BOOLEAN bCPSPChanged, BOOLEAN bCPSMChanged);
// The express-menu entries of the state.
void T_VIEW_vUpdateSnapshotMenu();
// The current speed-menu variant.
PLAYBACK_MENU_TYPE T_VIEW_eGetPlaybackSpeedMenu();

// ---- The drawing (t_view_capture_draw.cpp) ----
void T_VIEW_vDrawCaptureReviewView(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_VIEW_vDrawSnapshotRecordingBackground(BITMAP* pBitmap, U8 u8Mode);
void T_VIEW_vDrawSnapshotPreviewBorder(BITMAP* pBitmap);
void T_VIEW_vDrawThumbNail(BITMAP* pBitmap, THUMBNAIL_TYPE eType, THUMBNAIL_HEADER_TYPE* pThumbnail,
                           THUMBNAIL_LOCATION eLocation, THUMBNAIL_TYPE eThumbnailPrev, THUMBNAIL_TYPE eThumbnailNext);
void T_VIEW_vDrawImageInfoBox(BITMAP* pBitmap);
void T_VIEW_vDrawImageInfoText(BITMAP* pBitmap, THUMBNAIL_TYPE eType);
void T_VIEW_vDrawProgressBar(BITMAP* pBitmap, THUMBNAIL_TYPE eType, U32 u32CardSizeKB, U32 u32CardAvailableKB);
void T_VIEW_vDrawBoldFilledBox(BITMAP* pDest, COLOR color, COLOR colorFill, POINT* pAnchor, U32 u32Width,
                               U32 u32Height, U32 u32LineWidth);
void T_VIEW_vUpdateProgressIcons(PLAYBACK_MODE_TYPE eMode);
// The scroll bar (drawn only when the capture count is not 0).
void T_VIEW_vDrawScrollBar(BITMAP* pBitmap);
void T_VIEW_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_VIEW_vDrawRecordingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// The status message that layer 345 draws while it is registered: the
// mode's note (simulation, point of sale, playback) or "Recording".
enum STATUS_MESSAGE : U32 { STATUS_MESSAGE_NONE = 0, STATUS_MESSAGE_MODE = 1, STATUS_MESSAGE_RECORDING = 2 };
STATUS_MESSAGE T_VIEW_eStatusMessage();
// The rows along the bottom edge of the free area that its bars take: the
// readouts' navigation bar (man overboard) and, stacked above it, the
// status message's banner while that message runs, in its hidden blink
// phase too. What the views and readouts write near the bottom edge stands
// above these rows, so the blinking banner never hides it and nothing
// moves with the blink.
U32 T_VIEW_u32BottomBarsHeight();

// ---- Read by tests and the drawing ----
struct CAPTURE_REVIEW_VIEW {
  THUMBNAIL_HEADER_TYPE* pTop;
  THUMBNAIL_HEADER_TYPE* pMiddle;
  THUMBNAIL_HEADER_TYPE* pBottom;
  THUMBNAIL_SCROLL_INFO* pScroll;
  THUMBNAIL_TYPE ePrevious;  // the capture before the top one
  BOOLEAN bOkToCapture;
  BOOLEAN bDisplaySimMessage;
  BOOLEAN bAllDeleted;
  BOOLEAN bInitialSearch;
  BITMAP* pFileImage;
};
CAPTURE_REVIEW_VIEW T_VIEW_sCaptureReview();
// The progress icon of a slot.
const ICON* T_VIEW_pProgressIcon(U32 u32Slot);
// The fill width of the progress bar last drawn (-1 when none was drawn).
S32 T_VIEW_s32LastProgressFill();
// The recording and playback figures the drawing reads.
struct CAPTURE_FIGURES {
  U32 u32RecordStartDateTime;
  char sRecordFilename[14];
  U8 u8DeviceNumber;
  U32 u32TimeFromStartMs;
  U32 u32SizeFromStartKB;
  S32 s32RemainingTimeMs;
  U32 u32RemainingSizeKB;
  U32 u32TotalFileTimeMs;
  U32 u32TotalFileSizeKB;
  U32 u32TotalCardTimeMs;
  U32 u32TotalCardSizeKB;
  U32 u32AvailCardSizeKB;
  char sPlayedName[U_FILE_NAME_SIZE];  // the recording played, "" when none
};
CAPTURE_FIGURES* T_VIEW_psCaptureFigures();
// Takes the "a deletion finished" flag.
BOOLEAN T_VIEW_bCaptureAllDeletedTake();
// Tests: every state back to its start.
void T_VIEW_vResetCaptureForTests();
