// The card message layer, the chart-vendor card notice and the navigation
// import note.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "board/h_keyboard.h"
#include "card/t_mmc.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_dialog.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

namespace {

constexpr U64 kShowMs = 3000;         // a finished status stays this long after its first draw
constexpr U64 kImportNoteMs = 10000;  // the import note's life
constexpr U32 kEndFillColumns = 818;  // columns of a complete end fill
constexpr U32 kScreenRows = 480;
// In bytes, so a two-byte language gets half as many characters.
constexpr U32 kTextBytes = 512;

// Held as a plain U32 so that the end-fill change can be made by compare-exchange in
// T_MMC_vComposeMessage.
std::atomic<U32> s_eSuccess{BUSY};
// TRUE while the status message owns the message layer. The import note uses the same layer but
// leaves this FALSE.
std::atomic<BOOLEAN> s_bRegistered{FALSE};
std::atomic<int> s_numLineCnt{0};
// Monotonic ms of the first draw of a finished status; 0: none noted yet.
std::atomic<U64> s_u64ShownAt{0};
// Monotonic ms the import note was shown.
std::atomic<U64> s_u64ImportAt{0};
// Guards s_cFileName, written by whoever sets a status and read by the view task.
std::mutex s_nameMutex;
// Outlives a single status: a status shown without a name reuses the text stored here.
char s_cFileName[MMC_FILE_NAME_CHARS] = {};

// Hands out a private copy, so the text can be composed without holding the mutex and never mixes
// two names.
void file_name(char (&out)[MMC_FILE_NAME_CHARS]) {
  std::lock_guard<std::mutex> lock(s_nameMutex);
  std::memcpy(out, s_cFileName, sizeof out);
}

// The modulo keeps the index inside the table, and a phrase missing in the current language falls
// back to language 0.
const char* phrase(const ARRAY_OF_STRING_PTRS& table) {
  const char* text = table[nCurrentLanguage() % LANGUAGE_COUNT];
  return text != nullptr ? text : table[0];
}

// Builds a text of phrases and ASCII parts in the current language's kind.
class Text {
 public:
  // Two zero bytes make an empty text whether characters take one byte or two.
  explicit Text(char* out, U32 size) : out_(out), size_(size) {
    if (size_ >= 2) {
      out_[0] = '\0';
      out_[1] = '\0';
    }
  }
  // Adds the phrase whole or not at all, keeping two bytes for the terminator. With 512 bytes and
  // 500 used, a phrase of 10 bytes still fits and one of 11 is dropped.
  Text& add(const ARRAY_OF_STRING_PTRS& table) {
    const char* p = phrase(table);
    const U32 have = U_WSTRING_u32w_strlen(out_, FALSE);
    const U32 add = U_WSTRING_u32w_strlen(p, FALSE);
    if (have + add + 2 <= size_) U_WSTRING_vw_strncat(out_, p, size_ - have - 2, FALSE);
    return *this;
  }
  Text& ascii(const char* s) {
    const U32 have = U_WSTRING_u32w_strlen(out_, FALSE);
    // ASCII grows to two bytes per character in a Unicode language: "%" with its terminator then
    // needs 4 bytes instead of 2.
    const U32 unit = U_WSTRING_bIsUnicodeLanguage() != FALSE ? 2 : 1;
    if (have + (std::strlen(s) + 1) * unit <= size_) U_WSTRING_vAscii2UnicodeCat(out_, s, size_ - have);
    return *this;
  }

 private:
  char* out_;
  U32 size_;
};

bool is(const char* name, const char* words) { return std::strcmp(name, words) == 0; }

// The phone-transfer flag: "DCIP", or "DLIP" when "DCIP" is FALSE; an
// absent item reads as FALSE.
bool phone_transfer() {
  BOOLEAN v = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC("DCIP"), &v, nullptr, nullptr) != FALSE && v != FALSE) return true;
  v = FALSE;
  return H_DATABASE_bFetchBoolean(FOURCC("DLIP"), &v, nullptr, nullptr) != FALSE && v != FALSE;
}

bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
const FONT_DEF* font17() { return wide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }
const FONT_DEF* font14() { return wide() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr; }

bool small_font_status(U32 status) {
  return status == MMC_FULL || status == MMC_CREATE_ERROR || status == MMC_WRITE_ERROR;
}

// The exchange lets exactly one caller through when several tasks show a status at once, so the
// layer is not registered twice.
void register_message_layer() {
  if (s_bRegistered.exchange(TRUE) != FALSE) return;
  U_VIEW_bRegisterLayer(T_MMC_vDrawMessage, MMC_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

COLOR table_color(U32 index) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[index] : 0; }

}  // namespace

// Clearing the time makes the next draw start a new display period, so a new status doesn't
// inherit the age of the one before.
void T_MMC_vSetStatus(SAVE_STATUS eStatus) {
  s_eSuccess.store(eStatus);
  s_u64ShownAt.store(0);
}

void T_MMC_vShowStatus(SAVE_STATUS eStatus, const char* pcFileName) {
  // A null name keeps the stored one. The name is written before the status, so a draw that sees
  // the new status also finds its name.
  if (pcFileName != nullptr) {
    std::lock_guard<std::mutex> lock(s_nameMutex);
    std::snprintf(s_cFileName, sizeof s_cFileName, "%s", pcFileName);
  }
  T_MMC_vSetStatus(eStatus);
  // This status doesn't time out in T_MMC_vDrawMessage, so the user needs the Exit key to dismiss
  // it; T_MMC_vHandleExitKey releases the key again.
  if (eStatus == MMC_FILE_TOO_BIG) {
    U_KEYBOARD_bRegisterKeys(M_MMC, KEY_BIT_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
  }
  register_message_layer();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

SAVE_STATUS T_MMC_eStatus() { return static_cast<SAVE_STATUS>(s_eSuccess.load()); }
BOOLEAN T_MMC_bMessageRegistered() { return s_bRegistered.load(); }
void T_MMC_vSetLineCount(int numLineCnt) { s_numLineCnt.store(numLineCnt); }

void T_MMC_vDrawErrorMessage() {
  // A message already on screen takes precedence: its status is neither replaced nor restarted.
  if (s_bRegistered.load() != FALSE) return;
  T_MMC_vSetStatus(MMC_CREATE_ERROR);
  register_message_layer();
}

void T_MMC_vHandleExitKey() {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  U_KEYBOARD_bUnregisterKeys(M_MMC, KEY_BIT_EXIT);
  U_VIEW_bUnRegisterLayer(MMC_MESSAGE_LAYER);
  s_bRegistered.store(FALSE);
}

// Builds the text for the current status and, for an end fill, also moves the status on when the
// fill is complete. An unknown status leaves the text empty.
void T_MMC_vComposeMessage(char* pcOut, U32 u32Size) {
  if (pcOut == nullptr || u32Size < 2) return;
  Text t(pcOut, u32Size);
  char name[MMC_FILE_NAME_CHARS];
  file_name(name);
  char number[16];
  U32 status = s_eSuccess.load();
  if (status == BUSY_ENDFILL) {
    U32 columns = 0;
    H_DATABASE_bFetchU32(FOURCC("CTCU"), &columns, nullptr, nullptr);
    if (columns > kEndFillColumns) {
      // Takes effect only if the status is still BUSY_ENDFILL, so a newer status set meanwhile by
      // another task is not overwritten. The display time is still 0 from the busy phase, so the
      // next draw starts the three seconds.
      s_eSuccess.compare_exchange_strong(status, BUSY_ENDFILL_DONE);
      status = BUSY_ENDFILL_DONE;
    }
  }
  switch (status) {
    case SUCCESS:
      t.add(Mmc_Saved).ascii(" ").ascii(name);
      break;
    case FAILURE:
      t.add(Mmc_FailureSaving).ascii(" ").ascii(name);
      break;
    case BUSY: {
      const int rows = s_numLineCnt.load();
      // Whole percent, rounded down: 240 of 480 rows give 50, and 479 give 99.
      std::snprintf(number, sizeof number, "%d", rows * 100 / static_cast<int>(kScreenRows));
      t.add(Mmc_Saving).ascii(" ").ascii(name).ascii(": ").ascii(number).ascii("%");
      break;
    }
    case NO_MMC:
      t.add(phone_transfer() ? Mmc_NoCardTransfer : Mmc_NoCard);
      break;
    case DELETING:
      // These words are set by T_MMC_vDeleteImage in place of a file name and have phrases of
      // their own. For DELETED they are still stored, because that status is sent without a name.
      if (is(name, "all images")) {
        t.add(Mmc_DeletingAllImages);
      } else if (is(name, "all recordings")) {
        t.add(Mmc_DeletingAllRecordings);
      } else {
        t.add(Mmc_Deleting).ascii(" ").ascii(name);
      }
      break;
    case DELETED:
      if (is(name, "all images")) {
        t.add(Mmc_DeletedAllImages);
      } else if (is(name, "all recordings")) {
        t.add(Mmc_DeletedAllRecordings);
      } else {
        t.add(Mmc_Deleted).ascii(" ").ascii(name);
      }
      break;
    case VENDOR_WRITE_DISABLE:
      t.add(Mmc_VendorWriteDisabled);
      break;
    case BUSY_ENDFILL:
    case BUSY_ENDFILL_DONE: {
      U32 columns = 0;
      H_DATABASE_bFetchU32(FOURCC("CTCU"), &columns, nullptr, nullptr);
      // Widened to 64 bits before the multiplication, which could otherwise overflow for a large
      // stored count. 409 columns give 50 percent.
      std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(static_cast<U64>(columns) * 100 / kEndFillColumns));
      t.add(Mmc_Acquiring).ascii(" ").ascii(": ").ascii(number).ascii("%");
      break;
    }
    case MMC_FULL:
      t.add(Mmc_CardFull);
      break;
    case MMC_CREATE_ERROR:
      t.add(phone_transfer() ? Mmc_CreateErrorTransfer : Mmc_CreateError);
      break;
    case MMC_WRITE_ERROR:
      t.add(Mmc_WriteError);
      break;
    case MMC_FILE_TOO_BIG:
      t.add(Mmc_FileTooBig);
      break;
    default:
      break;
  }
}

void T_MMC_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (s_bRegistered.load() == FALSE || pBitmap == nullptr) return;
  const U32 status = s_eSuccess.load();
  // Work in progress has no time limit. Keeping the time at 0 means the period begins only with
  // the first draw of a finished status.
  if (status == BUSY || status == DELETING || status == BUSY_ENDFILL) {
    s_u64ShownAt.store(0);
  } else {
    const U64 now = svc_clock::mono_ms();
    U64 shown = s_u64ShownAt.load();
    if (shown == 0) {
      s_u64ShownAt.compare_exchange_strong(shown, now);
      shown = s_u64ShownAt.load();
    }
    // Age is checked only when the layer is drawn. A status first drawn at 10000 ms is removed by
    // the first draw at 13000 ms or later, and MMC_FILE_TOO_BIG stays until dismissed or replaced.
    if (status != MMC_FILE_TOO_BIG && now - shown >= kShowMs) {
      U_VIEW_bUnRegisterLayer(MMC_MESSAGE_LAYER);
      s_bRegistered.store(FALSE);
      s_u64ShownAt.store(0);
      return;
    }
  }
  char text[kTextBytes];
  T_MMC_vComposeMessage(text, sizeof text);
  const FONT_DEF* font = small_font_status(s_eSuccess.load()) ? font14() : font17();
  U_DIALOG_vDrawDialog(pBitmap, text, font, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

// Measures the notice as one line and, if that comes too close to the bitmap's width, measures it
// again wrapped; the block is then centred. On a bitmap 200 wide, a text of 250 wraps at 188; if
// its widest line is 180, the block is 184 wide and starts at x = 100 - 92 = 8.
void T_MMC_vDrawCardWarningMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  char text[kTextBytes];
  Text(text, sizeof text).add(Mmc_VendorNotice);
  const FONT_DEF* font = font17();
  const U32 bitmap_width = static_cast<U32>(pBitmap->pixels_wide);
  U32 width = G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text)) + 4;
  // The block's own height (two pixels between lines, one above and below).
  const U32 pitch = U_DIALOG_u32LineSpacing(font) + 2;
  U32 height = pitch + 2;
  if (width + 4 >= bitmap_width) {
    LINEOFTEXT lines[U_DIALOG_MAX_LINES];
    // The test keeps the unsigned subtraction from wrapping round on a bitmap of 12 pixels or
    // less.
    const U16 wrap = static_cast<U16>(bitmap_width > 12 ? bitmap_width - 12 : 1);
    U32 n = U_DIALOG_u16ExtractTextIntoLines(text, lines, font, wrap, FALSE);
    // The block is sized for at most five lines.
    if (n > 5) n = 5;
    U32 widest = 0;
    for (U32 i = 0; i < n; ++i) widest = std::max<U32>(widest, lines[i].u16WidthOfLine);
    width = widest + 4;
    height = n * pitch + 2;
  }
  // Each half is made signed before subtracting, so a block larger than the bitmap gets a negative
  // start instead of a huge unsigned one.
  const POINT anchor{static_cast<S32>(bitmap_width / 2) - static_cast<S32>(width / 2),
                     pBitmap->pixels_high / 2 - static_cast<S32>(height / 2)};
  U_DIALOG_vDrawMessageBlockOutlined(pBitmap, text, font, 2, JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &anchor,
                                     width, table_color(196), table_color(130), table_color(199));
}

void T_MMC_vShowImportNote() {
  // Set before the layer is registered; the first draw would otherwise measure from an old time
  // and could remove the note at once.
  s_u64ImportAt.store(svc_clock::mono_ms());
  // The note takes the message layer's place: a status shown later
  // registers the layer again.
  s_bRegistered.store(FALSE);
  U_VIEW_bRegisterLayer(T_MMC_vDrawImportMessage, MMC_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MMC_vDrawImportMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  // Age counts from the moment the note was requested, not from its first draw as with a status.
  // The check comes before the null test, so the note expires even on a call without a bitmap.
  if (svc_clock::mono_ms() - s_u64ImportAt.load() >= kImportNoteMs) {
    U_VIEW_bUnRegisterLayer(MMC_MESSAGE_LAYER);
    return;
  }
  if (pBitmap == nullptr) return;
  char text[kTextBytes];
  Text(text, sizeof text).add(Mmc_ImportNote);
  U_DIALOG_vDrawDialog(pBitmap, text, font14(), nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

// Puts this file's state back to its starting values. It doesn't unregister a layer or key, so
// those stay with the view and keyboard.
void T_MMC_vResetMessageForTests() {
  s_eSuccess.store(BUSY);
  s_bRegistered.store(FALSE);
  s_numLineCnt.store(0);
  s_u64ShownAt.store(0);
  s_u64ImportAt.store(0);
  std::lock_guard<std::mutex> lock(s_nameMutex);
  std::memset(s_cFileName, 0, sizeof s_cFileName);
}
