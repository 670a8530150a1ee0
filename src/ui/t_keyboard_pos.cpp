// The store demo: its control (mode, timer, tutorial start and restart,
// tutorial keys, the fixed sequence), the script interpreter and the demo
// layer with its balloon.
#include "ui/t_keyboard_pos.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/h_display.h"
#include "graphics/g_box.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_circle.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_file.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_keyboard.h"
#include "ui/t_view.h"
#include "ui/t_view_capture.h"
#include "ui/u_dialog.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "ui/ui_hooks.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_keyboard_pos";
// Bits 1 to 16 set and bit 0 left out, so U_KEYBOARD_bRegisterKeys and U_KEYBOARD_bUnregisterKeys
// work on the same set of keys.
constexpr U32 kTutorialKeys = 0x1FFFE;  // every key but power

// ---- Demo control (keyboard task; RES_POS_TUTORIAL for what the layer reads) ----
std::atomic<BOOLEAN> s_bPOSMode{FALSE};
// FALSE makes the next timer turn run tutorial_start instead of a step, so clearing it is how a
// restart is asked for.
BOOLEAN s_bTutorialStarted = FALSE;
std::atomic<BOOLEAN> s_bInTutorial{FALSE};
// Chosen by tutorial_start: TRUE plays the fixed sequence because there is no script, FALSE
// interprets the script. It is written while s_bInTutorial is set for both kinds, so code that
// means "a script is playing" has to test the two together.
std::atomic<BOOLEAN> s_bUseDefaultPOS{FALSE};
// Set by a key event during the fixed sequence or the pause after a restart. fixed_step reads it
// as "the customer's pause has run out, begin again at step 0".
BOOLEAN s_bPOSKeyPressDetected = FALSE;
// Also the ownership mark of s_pPOS_FileData: TRUE means a heap block that free_script must free,
// FALSE means the built-in text, which must not be freed.
BOOLEAN s_bUsingExtScript = FALSE;
TIMER_INFO* s_pPOSTimer = nullptr;
TICKS s_lastDelayMs = 0;
// The step to play next, not the one on show; fixed_step advances it as soon as a step is issued.
U32 s_u32POSScriptIndex = 0;
// A negative coordinate means no exit box. The draw function tests for it, and place_exit_box
// gives the real position.
POINT s_exitBoxAnchor{-1, -1};
BOOLEAN s_bLayerRegistered = FALSE;
bool s_bSubscribedCards = false;

// ---- Script (RES_POS_TUTORIAL) ----
char* s_pPOS_FileData = nullptr;
U32 s_POS_FileSize = 0;
// The position of the next line to read. The value 0 has two meanings: the start of the script,
// and "the last read reached the end", because the reader wraps. Code that must not run past the
// end tests for 0 after a read.
U32 s_u32CurOffset = 0;
char s_aTextLine[POS_LINE_CHARS];
// How much of a line buffer T_KEYBOARD_eGetScriptLine clears before a read;
// T_KEYBOARD_vProcessPOSScript raises it as longer lines turn up.
U32 s_u32LongestLine = 1;
// Any value but NO_ERROR halts the script: the next turn returns without starting the timer, and
// the layer shows the text of the error in place of balloon and photo until
// T_KEYBOARD_vRestartTutorial clears it.
ERROR_CODE s_scriptError = NO_ERROR;
CHAPTER_ITEM s_chptStack[POS_CHAPTER_STACK];
// The top entry can lie above s_activeChapter: MOREINFO pushes the offered chapter at once, and
// the active index follows when the customer presses cursor right.
S32 s_stackTop = -1;  // -1: empty
S32 s_activeChapter = -1;
D_BALLOON s_curBalloon{};
// Indexed by the slot that SELECTCHAPTER parses: 1 for DEFAULT, 2 for ICE. Slot 0 means "no
// keyword yet" and holds no assignment. A chapter number of 0 counts as not assigned.
U32 s_u32ChapterAssignment[3] = {};
U32 s_u32ChapterSelection = 0;
// The number of simulated VIEW presses still to send before the first script line is read. A
// restart uses its own count, POS_PREAMBLE_AFTER_RESTART.
U32 s_u32PreambleCount = POS_PREAMBLE_AT_START;
BITMAP* s_pPhotoImage = nullptr;
BOOLEAN s_bShowImage = FALSE;

// Played in a loop by fixed_step; the last figure is the time in ms until the next step. The first
// two rows show the same view for 5000 + 25000 ms, so it stays for 30 seconds, and these four rows
// take 60 seconds. Zero items and keys mean "change nothing", and a null text draws no dialog.
const POS_SCRIPT_ITEM s_scriptItems[POS_FIXED_STEPS] = {
    {CHART_PLUS_2D_VIEW_PRIORITY, 0, 0, 0, KEY_DOWN, CURSOR_ILLEGAL, 0, 0, nullptr, {0, 0}, 0, 5000},
    {CHART_PLUS_2D_VIEW_PRIORITY, 0, 0, 0, KEY_DOWN, CURSOR_ILLEGAL, 0, 0, nullptr, {0, 0}, 0, 25000},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 0, 0, 0, KEY_DOWN, CURSOR_ILLEGAL, 0, 0, nullptr, {0, 0}, 0, 15000},
    {SONAR_VIEW_PRIORITY, 0, 0, 0, KEY_DOWN, CURSOR_ILLEGAL, 0, 0, nullptr, {0, 0}, 0, 15000},
};

// Indexed directly by ERROR_CODE, so the order must follow that enum. On Unicode languages the
// draw function widens at most 40 characters of a text, so a longer one would be cut there.
const char* const kErrorText[MAX_ERROR_CODES] = {
    "",
    "No View name in POS script",
    "Bad view name in POS script",
    "No Chapter name in POS script",
    "No Key name in POS script",
    "Bad Key name in POS script",
    "No wait time in POS script",
    "No Balloon info in POS script",
    "Error: Not enough balloon parameters",
    "No FCID following SET cmd",
    "No FCID data to set",
    "Pointer end inside balloon",
    "Error in text annotation",
    "Error no photo name",
    "Error photo not found",
};

// Value and title pair up by index in the menu: 0 shows as Hidden, 1 as Visible.
const U32 kHiddenVisible[2] = {0, 1};
const MENU_TITLE kHiddenVisibleTitles[2] = {&UI_Hidden, &UI_Visible};

// ---- Small helpers ----

BOOLEAN fetch_bool(const char (&id)[5]) {
  // Starts as FALSE, so a fetch that delivers nothing reads as FALSE; the result of the call is
  // not looked at.
  BOOLEAN v = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC(id), &v, nullptr, nullptr);
  return v;
}
void put_bool(const char (&id)[5], BOOLEAN v) { H_DATABASE_bUpdateValueBoolean(FOURCC(id), v, P_NORMAL); }

// Sets the time of the next demo turn. A step that wants another turn has to call this itself,
// since nothing else keeps the demo running. The delay is recorded even without a timer, which is
// what T_POS_sState reports.
void start_timer(TICKS ms) {
  s_lastDelayMs = ms;
  if (s_pPOSTimer != nullptr) L_TIMER_Start(s_pPOSTimer, ms, 0, SEMA_TIMER_POS);
}

// Does nothing when the timer exists, so it may be called on each entry into the demo. Without a
// timer the demo could not advance, so a failed allocation is logged and the system is reset.
void allocate_timer() {
  if (s_pPOSTimer != nullptr) return;
  s_pPOSTimer = L_TIMER_Allocate();
  if (s_pPOSTimer == nullptr) {
    ERROR_error(kSourceName, __LINE__, "No POS timer");
    U_RESET_vReset(FALSE, FALSE);
  }
}

// The null pointer afterwards matters twice: start_timer then starts nothing, and allocate_timer
// knows to fetch a new timer on the next entry.
void release_timer() {
  if (s_pPOSTimer == nullptr) return;
  L_TIMER_Release(s_pPOSTimer);
  s_pPOSTimer = nullptr;
}

void register_layer() {
  U_VIEW_bRegisterLayer(T_KEYBOARD_vDrawPOSMessage, POS_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  s_bLayerRegistered = TRUE;
}
void unregister_layer() {
  U_VIEW_bUnRegisterLayer(POS_MESSAGE_LAYER);
  s_bLayerRegistered = FALSE;
}

// Unicode languages need the font that has their glyphs; the others use the narrower set. Width
// measurement and drawing of the exit text both go through this choice, so they agree.
const FONT_DEF* bold17() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}
const FONT_DEF* regular17() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
}
S32 exit_text_width() {
  return static_cast<S32>(
      G_STRING_u32GetWidth(bold17(), reinterpret_cast<const BYTE*>(POS_Press_Exit[nCurrentLanguage()])));
}
// Centres the box on the 800-pixel screen at its bottom edge. The frame is 34 pixels wider than
// the text, hence 766 = 800 - 34. With a text of 166 pixels the box starts at x = 300 and is 200
// wide.
void place_exit_box() { s_exitBoxAnchor = POINT{(766 - exit_text_width()) / 2, 0}; }

void free_photo() {
  if (s_pPhotoImage != nullptr) {
    // The pixel buffer goes first, because its address is read from the header that the next call
    // gives back.
    H_DISPLAY_vFreeDisplayBuffer(s_pPhotoImage->pBuffer);
    G_BUFFERS_vFreeFullScreenBitmapHeader(s_pPhotoImage);
    s_pPhotoImage = nullptr;
  }
  s_bShowImage = FALSE;
}

// Drops the script, whichever kind it is. It leaves s_u32CurOffset alone, so a caller that loads
// another text has to set the position itself.
void free_script() {
  if (s_bUsingExtScript != FALSE && s_pPOS_FileData != nullptr) H_MEMORY_vFree(s_pPOS_FileData);
  s_pPOS_FileData = nullptr;
  s_POS_FileSize = 0;
  s_bUsingExtScript = FALSE;
}

// True when the stored SICE setting is the one this model needs: TRUE on an ice model, FALSE on
// any other. The demo takes no step while they differ.
bool ice_matches_model() {
  const BOOLEAN ice = fetch_bool("SICE");
  return MODEL_bIceModel() != FALSE ? ice != FALSE : ice == FALSE;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The argument word at `column` of a line (up to a space or tab), at most
// `size` - 1 characters.
void word_at(const char* line, U32 column, char* out, size_t size) {
  out[0] = '\0';
  // A line that ends before the column has no argument, and reading at the column would pass its
  // terminator. "KEY" with column 4 gives an empty word, "KEY MENU" gives "MENU". The word must
  // begin exactly at the column: with a second space before it the result is empty.
  if (std::strlen(line) <= column) return;
  const char* p = line + column;
  size_t n = 0;
  while (*p != '\0' && *p != ' ' && *p != '\t' && n + 1 < size) out[n++] = *p++;
  out[n] = '\0';
}
void upper(char* s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 are where char is signed.
  for (; *s != '\0'; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// True when the script holds at least one command line.
bool has_valid_line(const char* data, U32 size) {
  U32 i = 0;
  while (i < size) {
    while (i < size && is_space(data[i])) ++i;
    if (i >= size) return false;
    if (i + 1 < size && data[i] == '/' && data[i + 1] == '/') {
      while (i < size && data[i] != '\n') ++i;
      // The index now rests on the LF or at the end; the next turn skips the LF as white space.
      continue;
    }
    return true;
  }
  return false;
}

// ---- Script loading ----

void use_builtin_script() {
  U32 size = 0;
  const char* text = T_POS_pcInternalScript(nCurrentLanguage(), &size);
  // The const is cast away only to share the pointer with the loaded script. Nothing may write
  // through it, and the cleared s_bUsingExtScript keeps free_script from freeing it.
  s_pPOS_FileData = const_cast<char*>(text);
  s_POS_FileSize = text != nullptr ? size : 0;
  s_bUsingExtScript = FALSE;
}

// The card's script when it opens, fits and holds a command line; else the
// built-in one.
void load_script() {
  free_script();
  const std::string path = path_map::map("/mnt/mmc0/POSDemo.txt");
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    // Stays -1 when the seek fails, so the size test below refuses the file just as it refuses an
    // empty or oversized one.
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::rewind(f);
    if (size > 0 && size <= static_cast<long>(POS_SCRIPT_MAX_BYTES)) {
      // The allocation does not wait, so null is a normal outcome and is tested before the read.
      // The block is handed to s_pPOS_FileData only after a full read and a check for a command
      // line.
      auto* data = static_cast<char*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(size)));
      if (data != nullptr && std::fread(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size) &&
          has_valid_line(data, static_cast<U32>(size))) {
        s_pPOS_FileData = data;
        s_POS_FileSize = static_cast<U32>(size);
        s_bUsingExtScript = TRUE;
      } else {
        // Not handed over, so it is still owned here and has to be freed.
        if (data != nullptr) H_MEMORY_vFree(data);
        log_me("store demo: %s unusable, the built-in script plays", path.c_str());
      }
    } else {
      log_me("store demo: %s of %ld bytes refused, the built-in script plays", path.c_str(), size);
    }
    std::fclose(f);
  }
  // Also the path for a card without the file, which is not logged.
  if (s_bUsingExtScript == FALSE) use_builtin_script();
}

bool script_present() { return s_pPOS_FileData != nullptr && s_POS_FileSize != 0; }

// The first timer turn of a demo, run by T_POS_vHandleTimer with RES_POS_TUTORIAL held. It picks
// the script or the fixed sequence, sets up what that choice needs and starts the timer; commands
// or steps begin with the next turn.
void tutorial_start() {
  s_bTutorialStarted = TRUE;
  T_KEYBOARD_vSendResetToTasks();
  load_script();
  if (script_present()) {
    // Taking the keys routes presses to T_POS_bHandleKey rather than to the views. This happens
    // only with a script; in the fixed sequence the customer's keys keep their normal owners.
    U_KEYBOARD_bRegisterKeys(M_KEYB, kTutorialKeys, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_POS_TUTORIAL);
    put_bool("CKCK", FALSE);
    // Balloons are switched on at each start. The subscription below brings later changes from the
    // menu to T_POS_bHandleNewData, which hides the current balloon on 0.
    H_DATABASE_bUpdateEverythingBoolean(FOURCC("SDBV"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, POS_Demo_Balloons,
                                        DB_NEVER_EXPIRES);
    H_DATABASE_bRegisterForDataWithConditions(FOURCC("SDBV"), M_KEYB, TRUE, FALSE, FALSE);
    U_MENU_bRegisterMainSelectorMenu(&POS_Demo_Balloons, &UI_Setup, MENU_PRIORITY_0, FOURCC("SDBV"), 2,
                                     kHiddenVisibleTitles, kHiddenVisible, M_ADVANCED);
    place_exit_box();
    s_bUseDefaultPOS.store(FALSE);
  } else {
    s_bUseDefaultPOS.store(TRUE);
  }
  register_layer();
  UI_hooks().T_STARTUP_vRegisterSplashScreen();
  start_timer(POS_STEP_MS);
  // Set for the fixed sequence too; s_bUseDefaultPOS tells the two apart.
  s_bInTutorial.store(TRUE);
}

// One turn of the sequence played without a script. It either leaves the demo because the system
// is no longer in point-of-sale state, resumes after a customer's pause, or issues the next step
// and sets the timer for that step's length.
void fixed_step() {
  U32 state = 0;
  H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr);
  if (state != STATE_POINT_OF_SALE) {
    // With the timer released no further turn comes; T_POS_vHandleRunSystem or a CCST change
    // allocates a new one when the demo is entered again.
    release_timer();
    s_bPOSMode.store(FALSE);
    unregister_layer();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  if (s_bPOSKeyPressDetected != FALSE) {
    // The pause after the last key press is over. The layer comes back, because
    // T_POS_vUserActivity took it away, and the short delay leads straight to step 0 on the next
    // turn.
    start_timer(2);
    s_bPOSKeyPressDetected = FALSE;
    put_bool("CKCK", FALSE);
    T_KEYBOARD_vSendResetToTasks();
    s_u32POSScriptIndex = 0;
    register_layer();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  const POS_SCRIPT_ITEM& step = s_scriptItems[s_u32POSScriptIndex];
  if (step.changeView != NO_VIEW_PRIORITY) H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), step.changeView, P_NORMAL);
  if (step.changeDatabaseItem != 0)
    H_DATABASE_bUpdateValueU32(step.changeDatabaseItem, step.changeDatabaseItemTo, P_NORMAL);
  MBOX owner{};
  // The owner's mailbox is looked up under the name in the step; when the lookup fails the key
  // stroke is dropped and the sequence goes on.
  if (step.issueKeyStroke != 0 && H_DATABASE_bFetchMailbox(step.sendKeyTo, &owner) != FALSE) {
    auto* msg = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
    msg->key = step.issueKeyStroke;
    msg->state = step.changeKeyState;
    msg->count = step.repeatCount;
    msg->cursor = step.changeCursorPosition;
    msg->flag = 0;
    // A message that could not be sent still belongs to the sender, so it is freed here. After a
    // successful send it must not be touched.
    if (H_MEMORY_eSendMail(owner, &msg->header.msghdr, NORMAL_PRIORITY) != 0) H_MEMORY_vFree(msg);
  }
  start_timer(step.delayToNextState);
  // Advanced after use, wrapping to 0 after the last step; the draw function goes one back to find
  // the step on show.
  s_u32POSScriptIndex = (s_u32POSScriptIndex + 1) % POS_FIXED_STEPS;
}

// ---- Script commands ----

void simulate_key_line(const char* line) { T_KEYBOARD_vHandlePOSKeyChange(line); }

// Reads the next command line; false when the script holds none (one pass).
bool next_valid_line(char* line, U32* start) {
  if (!script_present()) return false;
  // Comments and blank lines take no step; one pass over the script (plus
  // the wrap) finds a command line if there is one.
  for (U32 tries = 0; tries <= s_POS_FileSize + 1; ++tries) {
    if (T_KEYBOARD_eGetScriptLine(line, start, POS_CURRENT_OFFSET) == VALID_LINE) return true;
  }
  return false;
}

// Reads lines from `from` (POS_CURRENT_OFFSET: here) to the end of the
// script, once, until `match` is true for a command line; the position after
// that line, or false (the current position then is 0).
template <typename MATCH>
bool search_forward(MATCH match, U32 from, U32* after) {
  char line[POS_LINE_CHARS];
  U32 start = 0;
  U32 pos = from;
  for (U32 guard = 0; guard <= s_POS_FileSize + 1; ++guard) {
    const SCRIPT_LINE kind = T_KEYBOARD_eGetScriptLine(line, &start, pos);
    // Only the first read jumps to `from`; the later ones must continue where the previous one
    // ended, or the same line would be read again and again.
    pos = POS_CURRENT_OFFSET;
    if (kind == VALID_LINE && match(line)) {
      *after = s_u32CurOffset;
      return true;
    }
    // Tested after the match, so a match on the very last line still counts; `*after` is then 0.
    if (s_u32CurOffset == 0) return false;  // the end of the script
  }
  return false;
}

// The whole script once, from its start.
template <typename MATCH>
bool search_script(MATCH match, U32* after) {
  return search_forward(match, 0, after);
}

// Opens the root chapter. Only a CHAPTER line met while the stack is empty does so; later ones are
// passed over, since other chapters are entered through MOREINFO. The reader has already moved on,
// so s_u32CurOffset is the line after CHAPTER, and that is where ENDCHAPTER loops back to.
void cmd_chapter(const char* line) {
  char name[POS_LINE_CHARS];
  word_at(line, 8, name, sizeof name);
  if (name[0] == '\0') {
    s_scriptError = ERR_NO_CHAPTER;
    return;
  }
  if (s_stackTop != -1) return;
  upper(name);
  // Cut to 29 characters, the same cut that cmd_more_info applies before it compares names.
  std::snprintf(s_chptStack[0].chapterName, POS_CHAPTER_NAME_CHARS, "%.29s", name);
  s_chptStack[0].chapterStart = s_chptStack[0].chapterResume = s_u32CurOffset;
  s_stackTop = 0;
  s_activeChapter = 0;
}

void cmd_end_chapter() {
  if (s_activeChapter < 0) return;
  if (s_activeChapter == 0) {
    // The root chapter has no parent, so the demo repeats from its start.
    s_u32CurOffset = s_chptStack[0].chapterStart;
    return;
  }
  T_KEYBOARD_vSendResetToTasks();
  --s_activeChapter;
  // Back to the parent at the line after ENDMOREINFO, as stored by cmd_more_info, so the rest of
  // the offer is not played again.
  s_u32CurOffset = s_chptStack[s_activeChapter].chapterResume;
  s_curBalloon.bMoreInfo = FALSE;  // the offer was taken
}

bool parse_u32(const char* s, U32* out) {
  if (s[0] == '\0') return false;
  char* end = nullptr;
  errno = 0;
  // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal: "16", "0x10" and "020" all give
  // 16. Text after the figures is ignored. The range is tested separately because unsigned long
  // may have 64 bits.
  const unsigned long v = std::strtoul(s, &end, 0);
  if (end == s || errno != 0 || v > 0xFFFFFFFFul) return false;
  *out = static_cast<U32>(v);
  return true;
}

// Reads pairs of keyword and number, picks the one for this model and continues after the
// SUBCHAPTER line of that number. "SELECTCHAPTER DEFAULT 1 ICE 2" stores 1 and 2; an ice model
// goes on after "SUBCHAPTER 2", any other after "SUBCHAPTER 1". Assignments not named on the line
// keep their earlier values until a restart.
void cmd_select_chapter(const char* line) {
  char rest[POS_LINE_CHARS] = {};
  if (std::strlen(line) > 14) std::snprintf(rest, sizeof rest, "%s", line + 14);
  T_KEYBOARD_psTrim(rest);
  // The keyword last seen, waiting for its number. A number without a keyword, or one of 100 and
  // more, is passed over.
  U32 slot = 0;
  for (char* tok = std::strtok(rest, " \t"); tok != nullptr; tok = std::strtok(nullptr, " \t")) {
    upper(tok);
    U32 number = 0;
    if (std::strcmp(tok, "DEFAULT") == 0) {
      slot = 1;
    } else if (std::strcmp(tok, "ICE") == 0) {
      slot = 2;
    } else if (slot != 0 && parse_u32(tok, &number) && number < 100) {
      s_u32ChapterAssignment[slot] = number;
      slot = 0;
    }
  }
  s_u32ChapterSelection = s_u32ChapterAssignment[MODEL_bIceModel() != FALSE ? 2 : 1];
  if (s_u32ChapterSelection == 0) {
    s_scriptError = ERR_NO_CHAPTER;
    return;
  }
  U32 after = 0;
  const U32 wanted = s_u32ChapterSelection;
  bool unnumbered = false;
  const bool found = search_script(
      [wanted, &unnumbered](const char* l) {
        if (T_KEYBOARD_eGetCommand(l) != SUB_CHAPTER) return false;
        char num[POS_LINE_CHARS];
        word_at(l, 11, num, sizeof num);
        U32 n = 0;
        if (!parse_u32(num, &n)) {
          // Remembered rather than ending the search, so the wanted chapter can still be found
          // behind a SUBCHAPTER line that has no number.
          unnumbered = true;
          return false;
        }
        return n == wanted;
      },
      &after);
  if (!found) {
    s_scriptError = ERR_NO_CHAPTER;
    return;
  }
  // The position below still moves, but the error stops the script on the next turn.
  if (unnumbered) s_scriptError = ERR_NO_CHAPTER;
  s_u32CurOffset = after;
}

// Takes the whole rest of the line, not one word, so a view name may contain spaces;
// T_KEYBOARD_psTrim removes a trailing comment. The name is compared in upper case.
void cmd_view(const char* line) {
  char name[POS_LINE_CHARS] = {};
  if (std::strlen(line) > 5) std::snprintf(name, sizeof name, "%s", line + 5);
  upper(name);
  T_KEYBOARD_psTrim(name);
  if (name[0] == '\0') {
    s_scriptError = ERR_NO_VIEW;
    return;
  }
  const LAYER_ID view = T_VIEW_GetSelectableView(name);
  if (view == UNKNOWN_VIEW) {
    s_scriptError = ERR_BAD_VIEW;
    return;
  }
  H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), view, P_NORMAL);
}

// Seconds with an optional fraction as tenths (truncated); false when no
// figure starts the text.
bool parse_tenths(const char* s, U32* tenths) {
  U32 whole = 0;
  bool any = false;
  const char* p = s;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    any = true;
    // Digits past the limit are consumed but no longer added, so a long run of figures cannot keep
    // growing the number; the final limit is applied below.
    if (whole < POS_WAIT_MAX_TENTHS) whole = whole * 10 + static_cast<U32>(*p - '0');
    ++p;
  }
  U32 tenth = 0;
  if (*p == '.' && std::isdigit(static_cast<unsigned char>(p[1]))) {
    // Only the first decimal counts: "2.57" gives 25 tenths, ".5" gives 5 and "3" gives 30.
    tenth = static_cast<U32>(p[1] - '0');
    any = true;
  }
  if (!any) return false;
  const U64 t = static_cast<U64>(whole) * 10 + tenth;
  *tenths = t > POS_WAIT_MAX_TENTHS ? POS_WAIT_MAX_TENTHS : static_cast<U32>(t);
  return true;
}

// Returns true when it has started the timer itself, so that the caller does not replace the wait
// with its standard delay.
bool cmd_wait(const char* line) {
  char num[POS_LINE_CHARS];
  word_at(line, 5, num, sizeof num);
  U32 tenths = 0;
  if (!parse_tenths(num, &tenths)) {
    s_scriptError = ERR_NO_WAIT;
    return false;
  }
  // Tenths of a second to ms: "WAIT 2.5" is 25 tenths, so 2500 ms.
  start_timer(static_cast<TICKS>(tenths) * 100);
  return true;
}

// A bounded integer of the balloon's line.
bool take_int(const char** pp, S32* out) {
  const char* p = *pp;
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(p, &end, 10);
  // On failure neither `*pp` nor `*out` is changed. A figure too large for long fails here, while
  // one that merely exceeds the coordinate limit is clamped to it.
  if (end == p || errno != 0) return false;
  *out = static_cast<S32>(v < -POS_BALLOON_MAX_COORD ? -POS_BALLOON_MAX_COORD
                                                     : v > POS_BALLOON_MAX_COORD ? POS_BALLOON_MAX_COORD : v);
  *pp = end;
  return true;
}

// Parses x, y, width in pixels, height in text lines, a quoted title and an optional pointer
// position, as in BALLOON 100 50 300 4 "Charts" 200 150, then reads the text lines that follow.
// The line is checked up to the closing quote before s_curBalloon is written, so an incomplete
// line leaves the previous balloon as it was.
void cmd_balloon(const char* line) {
  if (std::strlen(line) <= 8) {
    s_scriptError = ERR_NO_BALLOON;
    return;
  }
  const char* p = line + 8;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') {
    s_scriptError = ERR_NO_BALLOON;
    return;
  }
  S32 x = 0, y = 0, w = 0, h = 0;
  if (!take_int(&p, &x) || !take_int(&p, &y) || !take_int(&p, &w) || !take_int(&p, &h)) {
    s_scriptError = ERR_BALLOON_PARAMETERS;
    return;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '"') {
    s_scriptError = ERR_BALLOON_PARAMETERS;
    return;
  }
  const char* close = std::strchr(p + 1, '"');
  if (close == nullptr) {
    s_scriptError = ERR_BALLOON_PARAMETERS;
    return;
  }
  D_BALLOON& b = s_curBalloon;
  const size_t titleLength = static_cast<size_t>(close - (p + 1));
  // The title is not terminated at its quote, so the precision limits the copy; it is capped at
  // the room in the buffer before the cast to int.
  std::snprintf(b.title, sizeof b.title, "%.*s", static_cast<int>(titleLength < sizeof b.title ? titleLength : sizeof b.title - 1), p + 1);
  b.llAnchor = POINT{x, y};
  b.widthPixels = w < 0 ? 0u : static_cast<U32>(w) > POS_BALLOON_MAX_WIDTH ? POS_BALLOON_MAX_WIDTH : static_cast<U32>(w);
  b.heightLines = static_cast<U8>(h < 0 ? 0 : static_cast<U32>(h) > POS_BALLOON_MAX_LINES ? POS_BALLOON_MAX_LINES : h);
  p = close + 1;
  S32 px = -1, py = -1;
  // The pointer needs both coordinates; with one alone both become -1.
  if (!take_int(&p, &px) || !take_int(&p, &py)) px = py = -1;
  b.pointerAnchor = POINT{px, py};
  // The text: the lines up to ENDBALLOON (one pass), joined with LF, ended with CR.
  size_t n = 0;
  char text[POS_LINE_CHARS];
  U32 start = 0;
  bool first = true;
  // Up to ENDBALLOON or the end of the script, whichever comes first.
  for (U32 guard = 0; s_u32CurOffset != 0 && guard <= s_POS_FileSize + 1; ++guard) {
    // Blank and comment lines are left out of the text and add no line break.
    if (T_KEYBOARD_eGetScriptLine(text, &start, POS_CURRENT_OFFSET) != VALID_LINE) continue;
    if (T_KEYBOARD_eGetCommand(text) == END_BALLOON) break;
    // The bound keeps two bytes free, so the closing CR and the terminator fit however long the
    // text is. Anything beyond is dropped, but the lines are still read up to ENDBALLOON, so none
    // of them is later taken for a command.
    if (!first && n + 1 < sizeof b.text - 1) b.text[n++] = '\n';
    first = false;
    for (const char* q = text; *q != '\0' && n + 1 < sizeof b.text - 1; ++q) b.text[n++] = *q;
  }
  b.text[n++] = '\r';
  b.text[n] = '\0';
  // With balloons hidden the text is still read, to move past it, but is not shown.
  b.bActive = fetch_bool("SDBV");
}

// Offers a chapter to the customer. It stores where the parent resumes, finds the named CHAPTER
// from the top of the script and pushes it without entering it. The script then goes on with the
// lines up to ENDMOREINFO, and during that time cursor right in T_POS_bHandleKey enters the
// chapter.
void cmd_more_info(const char* line) {
  char name[POS_LINE_CHARS];
  word_at(line, 9, name, sizeof name);
  upper(name);
  if (name[0] == '\0') {
    s_scriptError = ERR_NO_CHAPTER;
    return;
  }
  char cut[POS_CHAPTER_NAME_CHARS];
  std::snprintf(cut, sizeof cut, "%.29s", name);
  // The chapter on top of the stack is not pushed a second time.
  if (s_stackTop >= 0 && std::strcmp(cut, s_chptStack[s_stackTop].chapterName) == 0) return;
  // Both searches below move s_u32CurOffset, so the position is kept and put back on each way out
  // after them.
  const U32 afterMoreInfo = s_u32CurOffset;
  // The line after ENDMOREINFO, searched forward from here (to the end).
  char text[POS_LINE_CHARS];
  U32 afterEnd = 0;
  const bool foundEnd = afterMoreInfo != 0 &&
                        search_forward([](const char* l) { return T_KEYBOARD_eGetCommand(l) == END_MORE_INFO; },
                                       POS_CURRENT_OFFSET, &afterEnd);
  // A sixth entry is refused: the stack holds five.
  if (!foundEnd || s_stackTop + 1 >= static_cast<S32>(POS_CHAPTER_STACK)) {
    s_scriptError = ERR_NO_CHAPTER;
    s_u32CurOffset = afterMoreInfo;
    return;
  }
  // Stored in the parent's entry before the new one is pushed, because ENDCHAPTER reads it from
  // there.
  if (s_stackTop >= 0) s_chptStack[s_stackTop].chapterResume = afterEnd;
  U32 after = 0;
  const bool found = search_script(
      [&cut](const char* l) {
        if (T_KEYBOARD_eGetCommand(l) != CHAPTER) return false;
        char n[POS_LINE_CHARS];
        word_at(l, 8, n, sizeof n);
        char c[POS_CHAPTER_NAME_CHARS];
        std::snprintf(c, sizeof c, "%.29s", n);
        return std::strcmp(c, cut) == 0;
      },
      &after);
  if (!found) {
    s_scriptError = ERR_NO_CHAPTER;
    s_u32CurOffset = afterMoreInfo;
    return;
  }
  // The chapter starts at the second line after its CHAPTER line.
  U32 skipStart = 0;
  T_KEYBOARD_eGetScriptLine(text, &skipStart, after);
  // The read above was made for its side effect: it leaves the position one line further on.
  const U32 entryStart = s_u32CurOffset;
  ++s_stackTop;
  CHAPTER_ITEM& e = s_chptStack[s_stackTop];
  std::snprintf(e.chapterName, sizeof e.chapterName, "%s", cut);
  e.chapterStart = e.chapterResume = entryStart;
  s_curBalloon.bMoreInfo = TRUE;
  s_u32CurOffset = afterMoreInfo;
}

void cmd_end_more_info() {
  // An entry above the active chapter is an offer that was not taken, so it is withdrawn. Inside
  // the offered chapter the two indexes are equal and nothing is popped.
  if (s_stackTop > s_activeChapter) {
    --s_stackTop;
    s_curBalloon.bMoreInfo = FALSE;
  }
}

// Writes a number to the database item whose four characters stand at columns 4 to 7, with the
// value from column 9: "SET ABCD 0x10" writes 16 to ABCD.
void cmd_set(const char* line) {
  const size_t len = std::strlen(line);
  if (len < 8 || line[4] == ' ' || line[4] == '\t') {
    s_scriptError = ERR_NO_FCID;
    return;
  }
  const FOURCHARID id = MAKE_FOURCHARID(line[4], line[5], line[6], line[7]);
  char num[POS_LINE_CHARS];
  word_at(line, 9, num, sizeof num);
  U32 value = 0;
  if (!parse_u32(num, &value)) {
    s_scriptError = ERR_NO_FCID_DATA;
    return;
  }
  H_DATABASE_bUpdateValueU32(id, value, P_NORMAL);
}

// Shows a picture from a card or from the unit, or removes it with PHOTO OFF. The name is put in
// upper case before the folders are searched.
void cmd_photo(const char* line) {
  char name[POS_LINE_CHARS];
  word_at(line, 6, name, sizeof name);
  upper(name);
  if (name[0] == '\0') {
    s_scriptError = ERR_NO_NAME;
    free_photo();
    return;
  }
  if (std::strcmp(name, "OFF") == 0) {
    free_photo();
    return;
  }
  std::string found;
  // Searched in this order and the first hit wins, so a picture on a card replaces one of the same
  // name on the unit. Opening the file only tests that it is there.
  for (const char* folder : {"/mnt/mmc0/", "/mnt/mmc1/", "/usr/torvex/posphoto/480_800/"}) {
    const std::string path = path_map::map(std::string(folder) + name);
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      found = path;
      break;
    }
  }
  if (found.empty()) {
    s_scriptError = ERR_NO_PHOTO;
    return;
  }
  // The name without its extension (the card task adds "PNG"); only the
  // file's own part is cut, a "." in a folder name stays.
  const size_t slash = found.rfind('/');
  // The first dot after the last slash, so "A.B.PNG" becomes "A".
  const size_t dot = found.find('.', slash == std::string::npos ? 0 : slash);
  if (dot != std::string::npos) found.resize(dot);
  // The request carries the path with ".PNG" in U_FILE_NAME_SIZE characters:
  // a longer one would load a cut name, so it counts as not found.
  if (found.size() + 4 + 1 > U_FILE_NAME_SIZE) {
    log_me("store demo: photo path of %zu characters too long: %.60s...", found.size(), found.c_str());
    s_scriptError = ERR_NO_PHOTO;
    return;
  }
  // The request waits (bounded) for the card task's acknowledgement.
  T_VIEW_bRequestSnapshotImage(&s_pPhotoImage, found.c_str(), SEMA_SERIAL_KEYBOARD_DISABLE);
  // The request may come back without an image, so the flag follows the pointer and not the fact
  // that a request was made.
  s_bShowImage = s_pPhotoImage != nullptr ? TRUE : FALSE;
}

}  // namespace

// ---- The script ----

SCRIPT_LINE T_KEYBOARD_eGetScriptLine(char* scriptLine, U32* pu32LineOffset, U32 gotoOffset) {
  // The clear never exceeds the buffer, which must hold POS_LINE_CHARS characters whatever the
  // length of the line. Correct text does not depend on it, since the result is terminated again
  // below.
  const U32 clear = s_u32LongestLine < POS_LINE_CHARS ? s_u32LongestLine : POS_LINE_CHARS;
  std::memset(scriptLine, 0, clear);
  scriptLine[0] = '\0';
  if (gotoOffset != POS_CURRENT_OFFSET) s_u32CurOffset = gotoOffset;
  const char* d = s_pPOS_FileData;
  const U32 size = s_POS_FileSize;
  // A position beyond the script counts as its end, so the read gives a blank line and wraps to 0.
  U32 i = s_u32CurOffset < size ? s_u32CurOffset : size;
  if (pu32LineOffset != nullptr) *pu32LineOffset = i;
  if (d == nullptr) {
    s_u32CurOffset = 0;
    return BLANK_LINE;
  }
  while (i < size && is_space(d[i])) ++i;
  if (i >= size) {
    s_u32CurOffset = 0;
    return BLANK_LINE;
  }
  if (i + 1 < size && d[i] == '/' && d[i + 1] == '/') {
    while (i < size && d[i] != '\n') ++i;
    if (i < size) ++i;  // the LF
    if (i < size && d[i] == '\r') ++i;
    // As for command lines, reaching the end sets the position to 0. With "WAIT 2", CR, LF, "VIEW
    // X" (14 bytes) the first read leaves 8 and the second leaves 0.
    s_u32CurOffset = i < size ? i : 0;
    return COMMENT_LINE;
  }
  // For a command line the reported offset is its first character, after the skipped white space.
  if (pu32LineOffset != nullptr) *pu32LineOffset = i;
  U32 n = 0;
  while (i < size && d[i] != '\r' && d[i] != '\n') {
    // Characters beyond the buffer are read but dropped, so the rest of a long line is not taken
    // for a new one. A zero byte becomes a space, since it would otherwise end the text early.
    if (n + 1 < POS_LINE_CHARS) scriptLine[n++] = d[i] == '\0' ? ' ' : d[i];
    ++i;
  }
  scriptLine[n] = '\0';
  while (i < size && (d[i] == '\r' || d[i] == '\n')) ++i;
  while (n > 0 && is_space(scriptLine[n - 1])) scriptLine[--n] = '\0';
  s_u32CurOffset = i < size ? i : 0;
  return VALID_LINE;
}

// Case does not matter, and the whole first word must match: "wait 2" is WAIT, "WAITS 2" is not a
// command.
POS_COMMAND T_KEYBOARD_eGetCommand(const char* scriptLine) {
  char word[17];
  size_t n = 0;
  const char* p = scriptLine;
  while (*p != '\0' && *p != ' ' && *p != '\t') {
    // The longest keyword has 14 characters, so a word of 16 or more cannot match; stopping here
    // also keeps the copy inside `word`.
    if (n >= 15) return BAD_COMMAND;
    word[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
  }
  word[n] = '\0';
  static const struct {
    const char* name;
    POS_COMMAND command;
  } kCommands[] = {{"CHAPTER", CHAPTER},
                   {"ENDCHAPTER", END_CHAPTER},
                   {"VIEW", CHANGE_VIEW},
                   {"KEY", CHANGE_KEY},
                   {"WAIT", WAIT},
                   {"BALLOON", BALLOON},
                   {"ENDBALLOON", END_BALLOON},
                   {"NOBALLOON", NO_BALLOON},
                   {"MOREINFO", MORE_INFO},
                   {"ENDMOREINFO", END_MORE_INFO},
                   {"SET", SET_DB_ITEM},
                   {"SHOALCRAFTON", SHOALCRAFTON},
                   {"SHOALCRAFTOFF", SHOALCRAFTOFF},
                   {"PHOTO", PHOTO},
                   {"SPLASH", SPLASH},
                   {"EXITMESSAGEBOX", EXIT_MESSAGE_BOX},
                   {"SELECTCHAPTER", SELECT_CHAPTER},
                   {"SUBCHAPTER", SUB_CHAPTER}};
  for (const auto& c : kCommands) {
    if (std::strcmp(word, c.name) == 0) return c.command;
  }
  return BAD_COMMAND;
}

// Works in place and returns its argument. It cuts at the first "//" wherever that stands, so such
// text cannot be part of a name.
char* T_KEYBOARD_psTrim(char* psIn) {
  if (char* comment = std::strstr(psIn, "//")) *comment = '\0';
  size_t n = std::strlen(psIn);
  while (n > 0 && is_space(psIn[n - 1])) psIn[--n] = '\0';
  size_t lead = 0;
  while (psIn[lead] != '\0' && is_space(psIn[lead])) ++lead;
  // Source and target overlap, hence memmove; the added 1 carries the terminator along.
  if (lead > 0) std::memmove(psIn, psIn + lead, n - lead + 1);
  return psIn;
}

// Plays a KEY line by sending a press and a release to the task that owns the key, bypassing the
// keypad. It reads the key lists, which belong to the keyboard task's thread, so it must run
// there.
void T_KEYBOARD_vHandlePOSKeyChange(const char* scriptLine) {
  char name[POS_LINE_CHARS];
  word_at(scriptLine, 4, name, sizeof name);
  upper(name);
  if (name[0] == '\0') {
    s_scriptError = ERR_NO_KEY;
    return;
  }
  static const struct {
    const char* name;
    HKEY_ID key;
    CURSOR_POSITION cursor;
  } kKeys[] = {{"POWER", HKEY_POWER, CURSOR_ILLEGAL},        {"VIEW", HKEY_VIEW, CURSOR_ILLEGAL},
               {"MENU", HKEY_MENU, CURSOR_ILLEGAL},          {"EXIT", HKEY_EXIT, CURSOR_ILLEGAL},
               {"CURSOR_RIGHT", HKEY_CURSOR, CURSOR_EAST},   {"CURSOR_LEFT", HKEY_CURSOR, CURSOR_WEST},
               {"CURSOR_DOWN", HKEY_CURSOR, CURSOR_SOUTH},   {"CURSOR_UP", HKEY_CURSOR, CURSOR_NORTH},
               {"-", HKEY_ZOOM_OUT, CURSOR_ILLEGAL},         {"+", HKEY_ZOOM_IN, CURSOR_ILLEGAL},
               {"MARK", HKEY_MARK, CURSOR_ILLEGAL},          {"GOTO", HKEY_GOTO, CURSOR_ILLEGAL},
               {"INFO", HKEY_INFO, CURSOR_ILLEGAL}};
  for (const auto& k : kKeys) {
    if (std::strcmp(name, k.name) != 0) continue;
    // The tutorial's own claim is passed over: a message to M_KEYB would come back to
    // T_POS_bHandleKey instead of reaching the view or menu below it. A key with no other claimant
    // is ignored without an error.
    const KEY_USER* user = T_KEYBOARD_psKeyHead(k.key);
    while (user != nullptr && user->mailbox == M_KEYB) user = user->next;
    if (user == nullptr) return;
    for (KEY_STATE state : {KEY_DOWN, KEY_UP}) {
      auto* msg = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
      msg->key = user->key_ID;
      msg->state = state;
      msg->count = 1;
      msg->cursor = k.cursor;
      msg->flag = user->flag;
      // A message that was not accepted still belongs to this function and is freed here.
      if (H_MEMORY_eSendMail(user->mailbox, &msg->header.msghdr, EXTREMELY_HIGH_PRIORITY) != 0) H_MEMORY_vFree(msg);
    }
    return;
  }
  s_scriptError = ERR_BAD_KEY;
}

// One timer turn of the script: at most one command is run, then the timer is set for the next. A
// path that returns without start_timer stops the script.
void T_KEYBOARD_vProcessPOSScript() {
  // T_POS_vHandleTimer already holds RES_POS_TUTORIAL when it calls this, so the lock has to let
  // the same thread take it again.
  MutexGuard lock(RES_POS_TUTORIAL);
  if (fetch_bool("SDBV") != FALSE) put_bool("CDSM", TRUE);
  if (s_u32PreambleCount != 0) {
    --s_u32PreambleCount;
    simulate_key_line("key VIEW");
    start_timer(POS_PREAMBLE_STEP_MS);
    return;
  }
  // While PPOS is set the script stands still at its position; the timer keeps running so that the
  // script goes on once PPOS is cleared.
  if (fetch_bool("PPOS") != FALSE) {
    free_photo();
    start_timer(POS_STEP_MS);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  if (s_scriptError != NO_ERROR) return;
  char* line = s_aTextLine;
  U32 start = 0;
  if (!next_valid_line(line, &start)) return;  // no command line: the script stops
  const U32 length = static_cast<U32>(std::strlen(line));
  if (length > s_u32LongestLine) s_u32LongestLine = length < POS_LINE_CHARS ? length : POS_LINE_CHARS;
  // The standard gap between commands. SET uses its own, and WAIT replaces it by having started
  // the timer itself.
  TICKS delay = POS_STEP_MS;
  bool waited = false;
  switch (T_KEYBOARD_eGetCommand(line)) {
    case CHAPTER: cmd_chapter(line); break;
    case END_CHAPTER: cmd_end_chapter(); break;
    case SELECT_CHAPTER: cmd_select_chapter(line); break;
    case CHANGE_VIEW:
      cmd_view(line);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case CHANGE_KEY: T_KEYBOARD_vHandlePOSKeyChange(line); break;
    case WAIT: waited = cmd_wait(line); break;
    case BALLOON:
      cmd_balloon(line);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case NO_BALLOON:
      s_curBalloon.bActive = FALSE;
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case MORE_INFO: cmd_more_info(line); break;
    case END_MORE_INFO:
      cmd_end_more_info();
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case SET_DB_ITEM:
      cmd_set(line);
      delay = POS_SET_STEP_MS;
      break;
    case SHOALCRAFTON: UI_hooks().U_CHART_GENERIC_vSetPOSMode(TRUE); break;
    case SHOALCRAFTOFF: UI_hooks().U_CHART_GENERIC_vSetPOSMode(FALSE); break;
    case PHOTO:
      cmd_photo(line);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case SPLASH: H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), STARTUP_SPLASH_VIEW_PRIORITY, P_NORMAL); break;
    case EXIT_MESSAGE_BOX: place_exit_box(); break;
    // Unknown words and markers such as SUBCHAPTER or a stray ENDBALLOON do nothing and cost one
    // standard delay.
    default: break;
  }
  if (!waited) start_timer(delay);
}

const char* T_KEYBOARD_pcScriptErrorText(ERROR_CODE eError) {
  // A code outside the table gives an empty text rather than a read past its end.
  return eError < MAX_ERROR_CODES ? kErrorText[eError] : "";
}

// ---- Demo control ----

void T_POS_vHandleRunSystem() {
  U32 state = 0;
  H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr);
  if (state != STATE_POINT_OF_SALE) return;
  s_bPOSMode.store(TRUE);
  put_bool("CKCK", FALSE);
  // Once for the life of the task: T_POS_bHandleNewData receives card changes even outside demo
  // mode, and checks the mode itself.
  if (!s_bSubscribedCards) {
    H_DATABASE_bRegisterForDataWithConditions(FOURCC("CSD0"), M_KEYB, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(FOURCC("CSD1"), M_KEYB, TRUE, FALSE, FALSE);
    s_bSubscribedCards = true;
  }
  if (s_bTutorialStarted == FALSE) {
    s_exitBoxAnchor = POINT{-1, -1};
    if (s_pPOSTimer == nullptr) {
      allocate_timer();
      start_timer(POS_STEP_MS);
    }
  }
  // A playing script has its layer registered by tutorial_start, so only the other cases need it
  // here.
  if (s_bInTutorial.load() == FALSE || s_bUseDefaultPOS.load() != FALSE) {
    register_layer();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
  T_KEYBOARD_vSendResetToTasks();
}

// Returns TRUE when the item belongs to the demo, whether or not anything was done, and FALSE to
// leave the message to the caller.
BOOLEAN T_POS_bHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  const FOURCHARID id = pMsg->FourCharId;
  if (id == FOURCC("CCST")) {
    if (pMsg->dbValue.u32Val == STATE_POINT_OF_SALE) {
      s_bPOSMode.store(TRUE);
      put_bool("CKCK", FALSE);
      allocate_timer();
      start_timer(2);
      register_layer();
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      T_KEYBOARD_vSendResetToTasks();
    } else if (s_bPOSMode.load() != FALSE) {
      s_bPOSMode.store(FALSE);
      put_bool("CKCK", TRUE);
      unregister_layer();
      release_timer();
    }
    return TRUE;
  }
  if (id == FOURCC("SDBV")) {
    if (pMsg->dbValue.u32Val == 0) put_bool("CDSM", FALSE);
    MutexGuard lock(RES_POS_TUTORIAL);
    if (pMsg->dbValue.u32Val == 0) s_curBalloon.bActive = FALSE;
    return TRUE;
  }
  if (id == FOURCC("CSD0") || id == FOURCC("CSD1")) {
    MutexGuard lock(RES_POS_TUTORIAL);
    const std::string path = path_map::map(id == FOURCC("CSD0") ? "/mnt/mmc0/POSDemo.txt" : "/mnt/mmc1/POSDemo.txt");
    // Only tests for the file; its text is read by load_script when the restarted tutorial begins.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      if (s_bPOSMode.load() != FALSE) T_KEYBOARD_vRestartTutorial();
    }
    return TRUE;
  }
  return FALSE;
}

// Gives the unit to the customer while the fixed sequence plays or a restart is pending: the layer
// goes away and the timer is set to the long pause. Each further key event starts the pause anew,
// so the demo resumes only after the keys have been left alone that long.
void T_POS_vUserActivity() {
  if (s_bPOSMode.load() == FALSE) return;
  if (s_bInTutorial.load() != FALSE && s_bUseDefaultPOS.load() == FALSE) return;  // the tutorial holds the keys
  // The database writes are made on the first event of a pause only; the timer below is restarted
  // on each.
  if (s_bPOSKeyPressDetected == FALSE) {
    s_bPOSKeyPressDetected = TRUE;
    put_bool("CKCK", TRUE);
    H_DATABASE_bUpdateValueU32(FOURCC("SCPP"), 0, P_NORMAL);
  }
  start_timer(POS_CUSTOMER_PAUSE_MS);
  unregister_layer();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The demo's turn when its timer fires: a start when none has been made, else one step of the
// fixed sequence or of the script.
void T_POS_vHandleTimer() {
  // Returns without starting the timer, so the demo rests until something else starts it.
  if (!ice_matches_model()) return;
  {
    MutexGuard lock(RES_POS_TUTORIAL);
    if (s_bTutorialStarted == FALSE) {
      tutorial_start();
    } else if (s_bUseDefaultPOS.load() != FALSE) {
      fixed_step();
    } else {
      T_KEYBOARD_vProcessPOSScript();
    }
  }
  // Ends the period in which a customer's key had set CKCK to TRUE.
  put_bool("CKCK", FALSE);
}

// Puts the script state back to its beginning and leaves the actual start to the next timer turn,
// which sees s_bTutorialStarted cleared. The callers here hold RES_POS_TUTORIAL, which it needs
// because the draw function reads the balloon, the photo and the error.
void T_KEYBOARD_vRestartTutorial() {
  s_scriptError = NO_ERROR;
  s_bTutorialStarted = FALSE;
  // From here T_POS_bHandleKey declines keys and T_POS_vUserActivity reacts again, so a customer's
  // key events prolong the pause before the tutorial returns.
  s_bInTutorial.store(FALSE);
  s_bPOSKeyPressDetected = FALSE;
  s_curBalloon = D_BALLOON{};
  s_u32PreambleCount = POS_PREAMBLE_AFTER_RESTART;
  s_u32CurOffset = 0;
  s_stackTop = -1;
  s_activeChapter = -1;
  s_exitBoxAnchor = POINT{-1, -1};
  free_script();
  free_photo();
  for (U32& a : s_u32ChapterAssignment) a = 0;
  s_u32ChapterSelection = 0;
  // Hands the keys back to the claimants that were below the tutorial; tutorial_start claims them
  // again.
  U_KEYBOARD_bUnregisterKeys(M_KEYB, kTutorialKeys);
  put_bool("CDSM", FALSE);
  UI_hooks().T_STARTUP_vUnRegisterSplashScreen();
  start_timer(POS_STEP_MS);
}

// Decides what a key does while a tutorial plays. EXIT ends it for a pause, cursor right takes a
// MOREINFO offer, and other presses give the bad click. TRUE means the event is used up; FALSE is
// returned only outside a tutorial.
BOOLEAN T_POS_bHandleKey(const MSG_KEY_CHANGE* pMsg) {
  if (s_bInTutorial.load() == FALSE) return FALSE;
  if (pMsg->key == KEY_BIT_EXIT) {
    put_bool("CKCK", TRUE);
    if (pMsg->state == KEY_DOWN) {
      {
        MutexGuard lock(RES_POS_TUTORIAL);
        T_KEYBOARD_vRestartTutorial();
      }
      // Replaces the short delay that the restart has just set, so the customer has the unit for
      // the whole pause before the tutorial starts again.
      start_timer(POS_CUSTOMER_PAUSE_MS);
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    }
    return TRUE;
  }
  if (pMsg->key == KEY_BIT_CURSOR && pMsg->cursor == CURSOR_EAST && pMsg->state == KEY_DOWN) {
    put_bool("CKCK", TRUE);
    MutexGuard lock(RES_POS_TUTORIAL);
    if (s_curBalloon.bMoreInfo != FALSE) {
      // bMoreInfo stays set until the offered chapter ends, so a second press inside it finds the
      // indexes equal: it gets the good click but no jump.
      if (s_activeChapter < s_stackTop) {
        T_KEYBOARD_vSendResetToTasks();
        ++s_activeChapter;
        s_u32CurOffset = s_chptStack[s_activeChapter].chapterStart;
        // The parent's balloon is hidden until the entered chapter shows its own.
        s_curBalloon.bActive = FALSE;
      }
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    } else {
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    }
    return TRUE;
  }
  if (pMsg->state == KEY_DOWN) {
    put_bool("CKCK", TRUE);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  } else {
    put_bool("CKCK", FALSE);
  }
  return TRUE;
}

// ---- The demo layer ----

void T_KEYBOARD_vDrawBalloon(BITMAP* pBitmap) {
  const D_BALLOON& b = s_curBalloon;
  // The body takes 34 pixels a line plus 20: four lines give 156, and the frame below is 55 higher
  // for the title, 211 in all.
  const U32 M = b.heightLines == 0 ? 43u : static_cast<U32>(b.heightLines) * 34u + 20u;
  POINT anchor = b.llAnchor;
  char title[POS_BALLOON_TITLE_CHARS * 2 + 2];
  const char* t = b.title;
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {  // the script's texts are bytes
    size_t n = 0;
    // Each byte becomes a 16-bit character with the high byte first. The bound leaves room for the
    // two zero bytes that end the text.
    for (const char* q = b.title; *q != '\0' && n + 4 <= sizeof title; ++q) {
      title[n++] = '\0';
      title[n++] = *q;
    }
    title[n++] = '\0';
    title[n++] = '\0';
    t = title;
  }
  U_DIALOG_vDrawBorderAndTitle(pBitmap, &anchor, t, JUSTIFICATION_LEFT, b.widthPixels + 36, M + 55, M, FALSE);
  const FONT_DEF* f = regular17();
  const COLOR white = gCOLOR_pcolColorTable[35];
  const S32 left = b.llAnchor.x + 18;
  // y grows upwards, so text starts near the top of the body and each line break subtracts 34.
  // With four lines the first is at anchor + 131 and the last at anchor + 29, just above the offer
  // text at anchor + 8.
  POINT p{left, b.llAnchor.y + 34 * b.heightLines - 5};
  for (size_t i = 0; i < sizeof b.text && b.text[i] != '\0' && b.text[i] != '\r'; ++i) {
    const char ch = b.text[i];
    if (ch == '\n') {
      p.x = left;
      p.y -= 34;
      continue;
    }
    if (ch == '[') {
      // An annotation is two letters and an optional number in brackets, such as [HS40].
      // Zero-filled, so the number can be read at `ann + 2` even when the brackets hold less than
      // that.
      char ann[16] = {};
      size_t n = 0;
      size_t j = i + 1;
      while (j < sizeof b.text && b.text[j] != '\0' && b.text[j] != ']' && b.text[j] != '\r') {
        if (n + 1 < sizeof ann) ann[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(b.text[j])));
        ++j;
      }
      if (j >= sizeof b.text || b.text[j] != ']') {
        // Set while drawing, this stops the script at its next turn, and a later redraw shows the
        // message in place of the balloon.
        s_scriptError = ERR_BAD_ANNOTATION;
        return;
      }
      i = j;
      while (i + 1 < sizeof b.text && (b.text[i + 1] == ' ' || b.text[i + 1] == '\t')) ++i;
      const S32 arg = static_cast<S32>(std::strtol(ann + 2, nullptr, 10));
      // Limited to the screen width, so a large or negative number cannot throw the pen position
      // far out.
      const S32 bounded = arg < 0 ? 0 : arg > 800 ? 800 : arg;
      // Accepted and skipped: they draw nothing and do not count as errors.
      if (std::strncmp(ann, "IC", 2) == 0 || std::strncmp(ann, "BI", 2) == 0) {
      } else if (std::strncmp(ann, "BU", 2) == 0) {
        POINT c{p.x + 5, p.y + 9};
        G_CIRCLE_vDrawFilled(pBitmap, white, &c, 10);
        p.x += 20;
      } else if (std::strncmp(ann, "HS", 2) == 0) {
        p.x += bounded;
      } else if (std::strncmp(ann, "VS", 2) == 0) {
        if (p.x != b.llAnchor.x + 10) {
          p.x = b.llAnchor.x + 10;
          p.y -= 34;
        }
        p.y -= bounded;
      } else {
        s_scriptError = ERR_BAD_ANNOTATION;
        return;
      }
      continue;
    }
    G_FONTS_vPut(pBitmap, white, &p, f, static_cast<BYTE>(ch));
  }
  if (b.bMoreInfo != FALSE) {
    POINT m{b.llAnchor.x + 18, b.llAnchor.y + 8};
    G_STRING_vPut(pBitmap, white, &m, f, reinterpret_cast<const BYTE*>(POS_More_Info[nCurrentLanguage()]));
  }
}

void T_KEYBOARD_vDrawPOSMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* /*psWindowSpec*/) {
  if (s_bUseDefaultPOS.load() != FALSE) {
    // fixed_step has already moved the index on, so the step on show is the one before it; adding
    // the count first keeps the subtraction from going below zero when the index is 0.
    const U32 last = (s_u32POSScriptIndex + POS_FIXED_STEPS - 1) % POS_FIXED_STEPS;
    if (const ARRAY_OF_STRING_PTRS* m = s_scriptItems[last].pMessageString) {
      const FONT_DEF* f = U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr
                                                                 : myriad_pro_bold_size14_font_def_ptr;
      U_DIALOG_vDrawDialog(pBitmap, (*m)[nCurrentLanguage()], f, nullptr, nullptr, JUSTIFICATION_CENTER,
                           JUSTIFICATION_BOTTOM_CENTER);
    }
  } else {
    MutexGuard lock(RES_POS_TUTORIAL);
    // An error takes precedence over balloon and photo, so a faulty script is visible on the
    // screen.
    if (s_scriptError != NO_ERROR) {
      const char* text = T_KEYBOARD_pcScriptErrorText(s_scriptError);
      // Room for 40 characters of two bytes each and the two zero bytes at the end.
      char wideText[2 * 40 + 2];
      if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
        size_t n = 0;
        for (const char* q = text; *q != '\0' && n + 4 <= sizeof wideText; ++q) {
          wideText[n++] = '\0';
          wideText[n++] = *q;
        }
        wideText[n++] = '\0';
        wideText[n++] = '\0';
        text = wideText;
      }
      U_DIALOG_vDrawDialog(pBitmap, text, bold17(), nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
    } else if (s_curBalloon.bActive != FALSE) {
      // The photo is copied first so that the balloon lies on top of it.
      if (s_bShowImage != FALSE && s_pPhotoImage != nullptr)
        G_BMP_vCopyRegion(s_pPhotoImage, pBitmap, 0, 0, static_cast<U32>(SCREEN_PIXELS_WIDE));
      T_KEYBOARD_vDrawBalloon(pBitmap);
    } else if (s_bShowImage != FALSE && s_pPhotoImage != nullptr) {
      G_BMP_vCopyRegion(s_pPhotoImage, pBitmap, 0, 0, static_cast<U32>(SCREEN_PIXELS_WIDE));
    }
  }
  // No box until place_exit_box has run, which happens when a script starts or on EXITMESSAGEBOX.
  if (s_exitBoxAnchor.x < 0 || s_exitBoxAnchor.y < 0) return;
  const S32 W = exit_text_width();
  const S32 x = s_exitBoxAnchor.x;
  const S32 y = s_exitBoxAnchor.y;
  const COLOR* ct = gCOLOR_pcolColorTable;
  const auto fill = [pBitmap](COLOR c, S32 bx, S32 by, S32 w, S32 h) {
    POINT a{bx, by};
    G_BOX_vDrawFilled(pBitmap, c, &a, static_cast<U32>(w), static_cast<U32>(h));
  };
  // The frame is left side, top and right side, W + 34 wide and 37 high; there is no lower edge
  // because the box stands on the bottom of the screen. Inside it run thinner lines, and the
  // translucent fill starts at x + 3 and ends where the inner right line begins.
  fill(ct[32], x, y, 2, 37);
  fill(ct[32], x, y + 35, W + 34, 2);
  fill(ct[32], x + W + 32, y, 2, 37);
  fill(ct[236], x + 2, y, 1, 35);
  fill(ct[236], x + 2, y + 34, W + 30, 1);
  fill(ct[239], x + W + 31, y, 1, 34);
  POINT a{x + 3, y};
  G_BOX_vDrawFilledAlpha(pBitmap, ct[238], &a, static_cast<U32>(W + 28), 34, 63);
  // The same centring as the frame: with a 166-pixel text this is x = 317, 17 pixels inside a box
  // that starts at 300.
  POINT tp{(800 - W) / 2, y + 10};
  G_STRING_vPut(pBitmap, ct[35], &tp, bold17(), reinterpret_cast<const BYTE*>(POS_Press_Exit[nCurrentLanguage()]));
}

// ---- Read by tests ----

const POS_SCRIPT_ITEM* T_KEYBOARD_psFixedSequence() { return s_scriptItems; }

POS_STATE T_POS_sState() {
  // The values are matched to the fields of POS_STATE by position, so both must change together.
  return POS_STATE{s_bPOSMode.load(),    s_bTutorialStarted,    s_bInTutorial.load(), s_bUseDefaultPOS.load(),
                   s_bPOSKeyPressDetected, s_bUsingExtScript,   s_u32POSScriptIndex,  s_scriptError,
                   s_u32CurOffset,       s_stackTop,            s_activeChapter,      s_u32PreambleCount,
                   s_lastDelayMs,        s_bLayerRegistered,    s_exitBoxAnchor,      s_bShowImage,
                   s_POS_FileSize};
}

const D_BALLOON* T_POS_psBalloon() { return &s_curBalloon; }

const CHAPTER_ITEM* T_POS_psChapter(U32 u32Index) {
  // Checks against the size of the stack and not its fill, so an entry above s_stackTop can be
  // returned with old contents.
  return u32Index < POS_CHAPTER_STACK ? &s_chptStack[u32Index] : nullptr;
}

// Installs a copy of the text as if it had come from a card and skips start and preamble, so the
// next turn runs its first command. Error, chapter stack and balloon are not cleared here;
// T_POS_vResetForTests does that. A size of 0 leaves no script at all.
void T_POS_vSetScriptForTests(const char* pData, U32 u32Size) {
  free_script();
  if (u32Size > 0) {
    s_pPOS_FileData = static_cast<char*>(H_MEMORY_pvMalloc(u32Size));
    std::memcpy(s_pPOS_FileData, pData, u32Size);
    s_POS_FileSize = u32Size;
    // Marks the copy as owned, so that free_script frees it.
    s_bUsingExtScript = TRUE;
  }
  s_bTutorialStarted = TRUE;
  s_bInTutorial.store(TRUE);
  s_bUseDefaultPOS.store(FALSE);
  s_u32PreambleCount = 0;
  s_u32CurOffset = 0;
}

// Returns the demo's state to what it is before the first start. Script and photo are freed first,
// while their pointers and the ownership mark are still valid. A new static that lasts from turn
// to turn has to be added here.
void T_POS_vResetForTests() {
  free_script();
  free_photo();
  s_bPOSMode.store(FALSE);
  s_bTutorialStarted = FALSE;
  s_bInTutorial.store(FALSE);
  s_bUseDefaultPOS.store(FALSE);
  s_bPOSKeyPressDetected = FALSE;
  s_pPOSTimer = nullptr;
  s_lastDelayMs = 0;
  s_u32POSScriptIndex = 0;
  s_exitBoxAnchor = POINT{-1, -1};
  s_bLayerRegistered = FALSE;
  s_bSubscribedCards = false;
  s_u32CurOffset = 0;
  s_u32LongestLine = 1;
  s_scriptError = NO_ERROR;
  for (CHAPTER_ITEM& c : s_chptStack) c = CHAPTER_ITEM{};
  s_stackTop = -1;
  s_activeChapter = -1;
  s_curBalloon = D_BALLOON{};
  for (U32& a : s_u32ChapterAssignment) a = 0;
  s_u32ChapterSelection = 0;
  s_u32PreambleCount = POS_PREAMBLE_AT_START;
}
