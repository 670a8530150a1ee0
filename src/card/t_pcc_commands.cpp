// The handlers of the PC link's command table: settings and identity items,
// the owner text, the navigation store's transfers, the software download
// and the flash wipe.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/h_backlight.h"
#include "card/t_mmc_update.h"
#include "card/t_pcc.h"
#include "navdata/t_nav_data_stream.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/h_nvram.h"
#include "runtime/l_clock.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/t_nvram.h"
#include "runtime/u_reset.h"
#include "runtime/u_shutdown.h"
#include "runtime/u_xmodem.h"
#include "runtime/version.h"
#include "ui/t_keyboard.h"

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_pcc";
// The unit's own path: the file is opened through its mapped host path, while the hand-over is
// given this one.
constexpr const char* kUpdateFile = "/tmp/torvex_update.bin";
constexpr U8 kChannel = 2;
// Serves both as the size of the transfer buffer and as the stretch at the file's end that is
// searched for filler.
constexpr U32 kBlockBytes = 1024;
constexpr U32 kDescriptionBytes = 512;
// Copied whole in both directions whatever the text's length, so a caller's block must hold at
// least this much; the receive task's argument block has 512 bytes.
constexpr U32 kOwnerBytes = 252;
// Equals MMC_UPDATE_EXIT_BASE, 20, plus MMC_UPDATE_DOWNLOAD_DEVICE, 10, and must follow them if
// they change.
constexpr int kUpdateExitStatus = 30;

// Tests: called in place of the end of the process after an accepted update.
std::atomic<void (*)(int)> s_pfnUpdateEndForTests{nullptr};

// A walk over the items of one first letter, as a list reply: '#' before the
// first, ',' between, CR LF after the last; the NAK when nothing was sent.
class ListReply {
 public:
  // The '#' waits for the first item, so an empty list has sent nothing when end() answers with
  // the NAK.
  void add(const char* pcText, U32 u32Count) {
    T_PCC_vSendBytes(sent_ ? "," : "#", 1);
    T_PCC_vSendBytes(pcText, u32Count);
    sent_ = true;
  }
  void end() {
    if (sent_) {
      T_PCC_vSendBytes("\r\n", 2);
    } else {
      T_PCC_vSendNak();
    }
  }

 private:
  bool sent_ = false;
};

void list_items(char cMatch, bool bOnlySet) {
  ListReply reply;
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = cMatch;
  while (H_DATABASE_bFetchNextBeginningWith(&walk) != FALSE) {
    // Only the low byte counts as set: 0x00000001 is listed, 0x00000100 is not.
    if (bOnlySet && (walk.data.u32Val & 0xFF) == 0) continue;
    char text[15];
    T_PCC_vItemText(walk.id, walk.data.u32Val, text);
    reply.add(text, 14);
  }
  reply.end();
}

// One item as '#' text CR LF; the NAK when it is absent.
void send_item(const char* pcId) {
  FOURCHARID id = 0;
  // Takes the first four characters and ignores the rest, so the caller must have checked that
  // there are four.
  std::memcpy(&id, pcId, 4);
  U32 value = 0;
  if (H_DATABASE_bFetchU32(id, &value, nullptr, nullptr) == FALSE) {
    T_PCC_vSendNak();
    return;
  }
  char text[15];
  T_PCC_vItemText(id, value, text);
  T_PCC_vSendResponse(text, 14);
}

// Write groups; with bOnlyExisting a group for a missing item answers NAK
// and ends the argument. A group shorter than its 14 characters does too.
void write_groups(const char* pcArgument, bool bOnlyExisting) {
  // Each group gets an ACK of its own, and groups stored before a refused one stay stored. Two
  // good groups with a comma between them give two updates and two ACKs.
  const char* p = pcArgument;
  while (*p != '\0') {
    PCC_GROUP group{};
    if (T_PCC_bReadGroup(&p, &group) == FALSE) {
      log_me("[%d]%s: write group \"%s\" shorter than 14 characters refused", __LINE__, "T_PCC_bWriteSettings", p);
      T_PCC_vSendNak();
      break;
    }
    U32 old = 0;
    if (bOnlyExisting && H_DATABASE_bFetchU32(group.id, &old, nullptr, nullptr) == FALSE) {
      T_PCC_vSendNak();
      break;
    }
    H_DATABASE_bUpdateValueU32(group.id, group.u32Value, P_NORMAL);
    T_PCC_vSendAck();
  }
  // Signalled after a refusal too, since earlier groups of the same argument may already be
  // stored.
  L_SEMA_Signal(SEMA_NVRAM_UPDATE);
}

// Always returns true. '7' gives 55 - 48 = 7; 'b' is first raised to 'B' and gives 66 - 55 = 11.
// The mask holds the result to four bits, so one character cannot spill into the neighbouring
// digits.
bool hex_digit(char c, U32* pu32) {
  // Any character above '9' counts as a letter: the PC sends upper or lower case.
  const int u = (c >= 'a' && c <= 'z') ? c - 32 : c;
  *pu32 = static_cast<U32>(u > '9' ? u - 55 : u - '0') & 0xF;
  return true;
}

// The owner-text exchange with the NVRAM task; FALSE when it failed or no
// NVRAM task is there.
bool exchange_owner(CMD_ID cmd, char* pcBlock) {
  MBOX nvram = 0;
  if (H_DATABASE_bFetchMailbox(FOURCC("TNVR"), &nvram) == FALSE) return false;
  // The message only points to this local block, so the exchange has to be a waiting send: the
  // block must outlast the NVRAM task's use of it.
  PERSONALIZATION_DATA_BLOCK data{};
  std::memcpy(&data, pcBlock, kOwnerBytes);
  auto* msg = static_cast<MSG_READ_PERSONALIZED*>(H_MEMORY_pvMalloc(sizeof(MSG_READ_PERSONALIZED)));
  // Also leaves bSuccess at FALSE until the receiver sets it.
  std::memset(static_cast<void*>(msg), 0, sizeof *msg);
  msg->msg.Cmd = cmd;
  msg->pPersonData = &data;
  if (L_MBOX_SendWait(nvram, &msg->msg.msghdr, HIGH_PRIORITY + 1, SEMA_PC_CONNECT) != 0) {
    H_MEMORY_vFree(msg);
    return false;
  }
  const bool ok = msg->bSuccess != FALSE;
  H_MEMORY_vFree(msg);
  // On failure the caller's block keeps what it held.
  if (ok) std::memcpy(pcBlock, &data, kOwnerBytes);
  return ok;
}

}  // namespace

// ---- Items ----

void T_PCC_vItemText(FOURCHARID id, U32 u32Value, char (&acText)[15]) {
  char name[4];
  std::memcpy(name, &id, 4);
  // Four id characters, "0x" and eight digits make 14, and the zero fills the array of 15. SMDL
  // with 2330 becomes "SMDL0x0000091A".
  std::snprintf(acText, sizeof acText, "%c%c%c%c0x%08X", name[0], name[1], name[2], name[3],
                static_cast<unsigned>(u32Value));
}

// The length check covers reads up to index 13, and a refusal leaves *ppc in place so the caller
// can log the remainder. Characters 4 and 5 are skipped unread. The digits from 6 to 13 are
// shifted in highest first, so "0000001F" ends as 1 * 16 + 15 = 31.
BOOLEAN T_PCC_bReadGroup(const char** ppc, PCC_GROUP* pGroup) {
  const char* p = *ppc;
  if (std::strlen(p) < 14) return FALSE;
  std::memcpy(&pGroup->id, p, 4);
  U32 value = 0;
  for (int i = 6; i < 14; ++i) {
    U32 d = 0;
    hex_digit(p[i], &d);
    value = (value << 4) | d;
  }
  pGroup->u32Value = value;
  p += 14;
  if (*p == ',') ++p;
  *ppc = p;
  return TRUE;
}

BOOLEAN T_PCC_bSendAccessories(char*) {
  // Collected first and sent afterwards, so the numbers go out in ascending order whatever order
  // the walk has. XX07 sets found[6] and is sent as "07". The item's value plays no part, and
  // numbers outside 1 to 30 are dropped.
  bool found[30] = {};
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'X';
  while (H_DATABASE_bFetchNextBeginningWith(&walk) != FALSE) {
    char name[4];
    std::memcpy(name, &walk.id, 4);
    if (name[1] != 'X' || name[2] < '0' || name[2] > '9' || name[3] < '0' || name[3] > '9') continue;
    const int n = (name[2] - '0') * 10 + (name[3] - '0');
    if (n >= 1 && n <= 30) found[n - 1] = true;
  }
  ListReply reply;
  for (int n = 1; n <= 30; ++n) {
    if (!found[n - 1]) continue;
    const char text[2] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    reply.add(text, 2);
  }
  reply.end();
  return TRUE;
}

BOOLEAN T_PCC_bFetchNavNVRAMVer(char*) {
  T_PCC_vSendResponse("2", 1);
  return TRUE;
}

BOOLEAN T_PCC_bFetchNavVersions(char*) {
  T_PCC_vSendResponse("3,3,3", 5);
  return TRUE;
}

BOOLEAN T_PCC_bReadFeatures(char*) {
  list_items('F', false);
  return TRUE;
}

BOOLEAN T_PCC_bWriteFeatures(char* pArgument) {
  // Without text this lists the features whose low byte is set; with text it writes, but only to
  // items that already exist.
  if (pArgument == nullptr || pArgument[0] == '\0') {
    list_items('F', true);
  } else {
    write_groups(pArgument, true);
  }
  return TRUE;
}

// An empty argument lists all S items, a text too short to be an id gets the NAK, and anything
// longer is looked up by its first four characters.
BOOLEAN T_PCC_bSendSItems(char* pArgument) {
  if (pArgument == nullptr || pArgument[0] == '\0') {
    list_items('S', false);
  } else if (std::strlen(pArgument) < 4) {
    T_PCC_vSendNak();
  } else {
    send_item(pArgument);
  }
  return TRUE;
}

BOOLEAN T_PCC_bWriteSettings(char* pArgument) {
  const std::size_t n = pArgument == nullptr ? 0 : std::strlen(pArgument);
  // Nothing, or a bare four-character id, is a read and goes to the R handler. A write group needs
  // 14 characters, so the two cannot be confused; other short texts get their NAK from
  // write_groups.
  if (n == 0 || n == 4) return T_PCC_bSendSItems(pArgument);
  write_groups(pArgument, false);
  return TRUE;
}

BOOLEAN T_PCC_bSendSerialNum(char*) {
  // The reply keeps this order, and an item missing from the database is left out.
  static const FOURCHARID kIdentity[] = {FOURCC("SEDB"), FOURCC("SEDU"), FOURCC("SEIB"), FOURCC("SEIU"), FOURCC("SENB"),
                                         FOURCC("SENU"), FOURCC("SETB"), FOURCC("SMDL"), FOURCC("SIMT")};
  T_PCC_vSendBytes("#", 1);
  bool any = false;
  for (FOURCHARID id : kIdentity) {
    U32 value = 0;
    if (H_DATABASE_bFetchU32(id, &value, nullptr, nullptr) == FALSE) continue;
    char text[15];
    T_PCC_vItemText(id, value, text);
    if (any) T_PCC_vSendBytes(",", 1);
    T_PCC_vSendBytes(text, 14);
    any = true;
  }
  if (any) {
    T_PCC_vSendBytes("\r\n", 2);
  } else {
    T_PCC_vSendNak();
  }
  return TRUE;
}

BOOLEAN T_PCC_bSendModel(char*) {
  U32 model = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SMDL"), &model, nullptr, nullptr) == FALSE) {
    T_PCC_vSendNak();
    return TRUE;
  }
  char text[9];
  // Bare digits, without the id and "0x" of the item replies; eight of them and the zero fill the
  // nine bytes.
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(model));
  T_PCC_vSendResponse(text, 8);
  return TRUE;
}

BOOLEAN T_PCC_bSendVersion(char*) {
  const VERSION_INFO v = *VERSION_pversion_infoGetCurrentVersion();
  // The bounded length stops at the array's end when a version field fills it without a zero.
  auto field = [](const char* label, const char* text, std::size_t size, const char* after) {
    T_PCC_vSendBytes(label, static_cast<U32>(std::strlen(label)));
    T_PCC_vSendBytes(text, static_cast<U32>(strnlen(text, size)));
    T_PCC_vSendBytes(after, static_cast<U32>(std::strlen(after)));
  };
  field("#Ver.", v.version, sizeof v.version, ";");
  field("Dat.", v.date, sizeof v.date, ";");
  field("Rev.", v.rev, sizeof v.rev, ";");
  field("Spd.", v.speed, sizeof v.speed, "\r\n");
  return TRUE;
}

BOOLEAN T_PCC_bPersonalize(char* pArgument) {
  if (pArgument == nullptr) return TRUE;
  if (pArgument[0] == '\0') {
    // The argument block doubles as the reply buffer, so even an empty argument has to arrive in a
    // full-sized block, not a one-byte string.
    if (!exchange_owner(CMD_ID_READ_PERSONALIZED, pArgument)) {
      T_PCC_vSendNak();
      return TRUE;
    }
    T_PCC_vSendResponse(pArgument, static_cast<U32>(strnlen(pArgument, kOwnerBytes)));
    return TRUE;
  }
  if (exchange_owner(CMD_ID_WRITE_PERSONALIZED, pArgument)) {
    T_PCC_vSendAck();
  } else {
    T_PCC_vSendNak();
  }
  return TRUE;
}

BOOLEAN T_PCC_bGetNavDataSpace(char*) {
  // Scratch space shared by both calls; only the counts are used afterwards.
  U16 indexes[50];
  U32 routes = 0;
  U32 tracks = 0;
  T_NAV_vGetRoutes(&routes, indexes);
  T_NAV_vGetTracks(&tracks, indexes);
  char text[96];
  // Five variable numbers of at most 11 characters and 23 fixed characters make 78 at most, so n
  // never passes the end of the 96-byte text.
  const int n = std::snprintf(text, sizeof text, "W:%d/%d,G:%d/%d,R:%d/%d,T:%d/%d", T_NAV_TWR_nGetWaypointCount(), 3000,
                              T_NAV_TWR_nGetGroupVisibleCount(), T_NAV_TWR_nGetGroupTotalCount(),
                              static_cast<int>(routes), 50, static_cast<int>(tracks), 50);
  T_PCC_vSendResponse(text, static_cast<U32>(n));
  return TRUE;
}

// ---- Navigation data ----

BOOLEAN T_PCC_bGetGPSData(char*) {
  // A desktop program without groups cannot send to a unit with them.
  T_PCC_vSendNak();
  // The flag stays set until the next entry into the mode clears it. The FALSE returned below asks
  // the exit rule to end the connection.
  T_PCC_vSetWarning(TRUE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return FALSE;
}

BOOLEAN T_PCC_bGetExGPSData(char*) {
  T_PCC_vSendAck();
  // The stream's receiving side always ends with its free, so RES_NAV_DATA
  // is released whatever the PC does.
  T_NAV_DATA_bReceiveFromPC(kChannel);
  return TRUE;
}

BOOLEAN T_PCC_bSendGPSData(char*) {
  T_PCC_vSendAck();
  // A transfer the PC breaks off aborts the stream: RES_NAV_DATA is free again.
  T_NAV_DATA_bSendToPC(kChannel, FALSE);
  return TRUE;
}

BOOLEAN T_PCC_bSendExGPSData(char*) {
  T_PCC_vSendAck();
  T_NAV_DATA_bSendToPC(kChannel, TRUE);
  return TRUE;
}

// ---- Software download ----

void T_PCC_vTrimUpdateFile(FILE* pFile) {
  if (pFile == nullptr) return;
  if (std::fseek(pFile, 0, SEEK_END) != 0) return;
  const long size = std::ftell(pFile);
  if (size <= 0) return;
  // Looks at 1024 bytes at most. A file of 2048 bytes ending in 100 bytes of 0x1A keeps 1948; if
  // the whole last block is filler, 1024 bytes go and the search stops there.
  const long take = size < static_cast<long>(kBlockBytes) ? size : static_cast<long>(kBlockBytes);
  U8 block[kBlockBytes];
  std::fseek(pFile, -take, SEEK_END);
  if (std::fread(block, 1, static_cast<std::size_t>(take), pFile) != static_cast<std::size_t>(take)) return;
  const U8 last = block[take - 1];
  long keep = size;
  // Only the run of the very last byte's value goes: with 0xFF bytes followed by 0x1A bytes, the
  // 0xFF bytes stay.
  if (last == 0x1A || last == 0xFF) {
    long run = 0;
    while (run < take && block[take - 1 - run] == last) ++run;
    keep = size - run;
  }
  // Buffered data must reach the descriptor first, because ftruncate works beneath the stream.
  std::fflush(pFile);
  if (ftruncate(fileno(pFile), keep) != 0) {
    log_me("[%d]%s: update file not trimmed", __LINE__, "T_PCC_vSaveXmodemBlock");
  }
}

void T_PCC_vSaveXmodemBlock(U32 u32Count, U8* pBlock, void* pParam) {
  auto* file = static_cast<FILE*>(pParam);
  if (file == nullptr) return;
  // A count of 0 marks the end of the transfer, when the file is trimmed while still open. The
  // trimming matters because the description is later read from the file's very end.
  if (u32Count > 0) {
    std::fwrite(pBlock, 1, u32Count, file);
    return;
  }
  T_PCC_vTrimUpdateFile(file);
}

BOOLEAN T_PCC_bStartReFlash(char*) {
  // 1. - 2.
  const std::string host = path_map::map(kUpdateFile);
  // Opened for reading as well, since the trimming reads the last bytes back; the mode also
  // empties a file left from an earlier download.
  FILE* file = std::fopen(host.c_str(), "w+b");
  if (file == nullptr) {
    log_me("[%d]%s: %s cannot be created", __LINE__, "T_PCC_bStartReFlash", kUpdateFile);
    return TRUE;
  }
  auto* buffer = static_cast<BYTE*>(H_MEMORY_pvMalloc(kBlockBytes));
  S32 size = static_cast<S32>(kBlockBytes);
  // 3. - 5.
  T_PCC_bSetFastBaudRate(nullptr);
  // The file and the buffer exist before the fast-rate call above sends the ACK.
  T_PCC_vSetUpdateState(PCC_UPDATE_DOWNLOAD, 0);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  const BOOLEAN received = U_XMODEM_bReceive(kChannel, buffer, &size, T_PCC_vSaveXmodemBlock, file);
  // Closing writes out what the stream still buffers, so the second opening below reads the
  // complete file.
  std::fclose(file);
  H_MEMORY_vFree(buffer);
  if (received == FALSE) return TRUE;
  // The description: the file's last 512 bytes. A file shorter than them is
  // no update.
  char description[kDescriptionBytes];
  FILE* in = std::fopen(host.c_str(), "rb");
  if (in == nullptr) return TRUE;
  // Seeking to before the start of a shorter file fails, which is how a file under 512 bytes is
  // caught.
  const bool read = std::fseek(in, -static_cast<long>(kDescriptionBytes), SEEK_END) == 0 &&
                    std::fread(description, 1, kDescriptionBytes, in) == kDescriptionBytes;
  std::fclose(in);
  if (!read) {
    log_me("[%d]%s: received file shorter than %u bytes refused", __LINE__, "T_PCC_bStartReFlash",
           static_cast<unsigned>(kDescriptionBytes));
    return TRUE;
  }
  if (T_MMC_bVerifyNewCodeModel(description, kDescriptionBytes) == FALSE) return TRUE;
  const U32 current = T_MMC_u32RunningVersion();
  const U32 fresh = T_MMC_u32FetchNewCodeVersion(description, kDescriptionBytes);
  // Zero means no version line was found. Only equality with the running version is refused: on
  // 2330, both 2320 and 2340 go on.
  if (fresh == 0 || fresh == current) return TRUE;
  // Accepted: the hand-over file first; the settings go back to the
  // factory's only once it is written whole.
  if (T_MMC_bWriteHandOver(kUpdateFile) == FALSE) return TRUE;
  // Switches the drawing to the reflash screen, whose count the wait below watches; set any later,
  // that wait would run to its limit.
  T_PCC_vSetUpdateState(PCC_UPDATE_REFLASH, fresh);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SSRD"), TRUE, P_NORMAL);
  T_KEYBOARD_vRestoreFactoryDefaults();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT_MAX);
  // Must come before the shutdown, so that the announcement is on the panel before tasks are
  // stopped.
  T_MMC_vAwaitScreenShown(T_PCC_ReflashScreenDraws());
  L_CLOCK_Sleep(1000);
  static const FOURCHARID kSpared[] = {FOURCC("TMMC"), FOURCC("TVUE"), FOURCC("TDSP"), 0};
  U_SHUTDOWN_vShutdown(kSpared);
  // Read once into a local, so the pointer tested is the pointer called.
  if (void (*end)(int) = s_pfnUpdateEndForTests.load()) {
    end(kUpdateExitStatus);
    return TRUE;
  }
  lm_exit(kSource, __LINE__, kUpdateExitStatus);
}

void T_PCC_vSetUpdateEndForTests(void (*pfnEnd)(int s32Status)) { s_pfnUpdateEndForTests.store(pfnEnd); }

// ---- Wipe ----

BOOLEAN T_PCC_bWipeFlash(char* pArgument) {
  if (pArgument == nullptr) return TRUE;
  // The match is exact and case-sensitive. Any other text, the empty one included, returns without
  // a reply and before anything is shut down.
  const bool all = std::strcmp(pArgument, "ALL") == 0;
  const bool nvr = all || std::strcmp(pArgument, "NVR") == 0;
  const bool nav = all || std::strcmp(pArgument, "NAV") == 0;
  if (!nvr && !nav) return TRUE;
  static const FOURCHARID kSpared[] = {FOURCC("TPCC"), FOURCC("TVUE"), FOURCC("TDSP"), 0};
  // Comes before the erasing, so the tasks it stops no longer work on the stores. TPCC is on the
  // spared list because the rest of the wipe runs in this task.
  U_SHUTDOWN_vShutdown(kSpared);
  if (nvr) H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
  if (nav) {
    // The store is set up again right after the erase, before the reset.
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vInit();
  }
  U_RESET_vReset(FALSE, FALSE);  // [[noreturn]]: the process ends here
}
