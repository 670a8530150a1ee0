// The profile file and the owner text.
#include "card/t_mmc_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "card/t_mmc.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/h_nvram.h"
#include "runtime/l_mbox.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/t_nvram.h"
#include "runtime/u_file.h"
#include "runtime/u_wstring.h"

// This order is the order of the id lines in the file and the index into u32IdVals; the kSEDU,
// kSEIU, kSENU and kTVER constants and the fixed indices in T_MMC_bFillProfileStruct must move
// with it.
const FOURCHARID s_ids[MMC_PROFILE_IDS] = {
    FOURCC("SEDB"), FOURCC("SEDU"), FOURCC("SEIB"), FOURCC("SEIU"), FOURCC("SENB"), FOURCC("SENU"), FOURCC("SETB"),
    FOURCC("SLNG"), FOURCC("SLNS"), FOURCC("SMDL"), FOURCC("SIMT"), FOURCC("WVER"), FOURCC("RVER"), FOURCC("TVER"),
};

namespace {

constexpr const char* kFn = "T_MMC_vCheckProfile";
constexpr const char* kFileName = "profile.txt";
constexpr const char* kEnd = "\r\n";
// Marks an id the database has no value for; it reaches the file as 0xffffffff.
constexpr U32 kUnread = 0xFFFFFFFFu;
constexpr U32 kNvramPriority = 3;
constexpr int kSEDU = 1;
constexpr int kSEIU = 3;
constexpr int kSENU = 5;
constexpr int kTVER = 13;

// This unit's own profile, shared by the steps below: T_MMC_bFillProfileStruct rebuilds it, the
// owner-text functions compare with it and change it, and T_MMC_bWriteProfileFile writes whatever
// it holds.
MMC_PROFILE_DATA s_sProfileData{};

using Lines = char[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1];

// Clearing the whole line first leaves a terminator after at most MMC_OWNER_CHARS bytes; longer
// text is cut.
void copy_line(char (&out)[MMC_OWNER_CHARS + 1], std::string_view text) {
  std::memset(out, 0, sizeof out);
  std::memcpy(out, text.data(), std::min<size_t>(text.size(), MMC_OWNER_CHARS));
}

// The id's four characters, first character first.
std::string id_name(FOURCHARID id) {
  const char c[4] = {static_cast<char>(id), static_cast<char>(id >> 8), static_cast<char>(id >> 16),
                     static_cast<char>(id >> 24)};
  return std::string(c, 4);
}

int id_index(std::string_view four) {
  for (int i = 0; i < MMC_PROFILE_IDS; ++i) {
    if (four == id_name(s_ids[i])) return i;
  }
  return -1;
}

// A hexadecimal value of one to eight digits, "0x" accepted.
bool parse_hex(std::string_view text, U32* out) {
  // Only the digits count towards the limit of eight, which keeps the result within 32 bits:
  // "0x1F" is 1 * 16 + 15 = 31. A bare "0x" or an empty text is refused.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return false;
  U32 v = 0;
  for (char c : text) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    v = v * 16 + static_cast<U32>(d);
  }
  *out = v;
  return true;
}

// A decimal number in thousandths, truncated ("1.010" → 1010).
bool parse_thousandths(std::string_view text, int* out) {
  // Text after the number is ignored. "2.5" gives whole 2 and frac 5 with one place, padded to
  // 500, hence 2500; "1.0109" drops the fourth decimal and gives 1010.
  size_t i = 0;
  long whole = 0;
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    whole = whole * 10 + (text[i++] - '0');
    if (whole > 999999) return false;  // the thousandths must fit an int
    digits = true;
  }
  long frac = 0;
  int places = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (places < 3) {
        frac = frac * 10 + (text[i] - '0');
        ++places;
      }
      digits = true;
      ++i;
    }
  }
  if (!digits) return false;
  while (places++ < 3) frac *= 10;
  *out = static_cast<int>(whole * 1000 + frac);
  return true;
}

// "Name." then the field up to ';' (or the line's end for the last).
bool take_field(std::string_view& line, const char* prefix, bool last, char* out, size_t size) {
  // Consumes the field from the front of `line`, so successive calls walk along it:
  // "Ver.5.3;Dat.x" yields "5.3" and leaves "Dat.x". On failure the prefix may already be gone, so
  // the same line cannot be tried again.
  const size_t n = std::strlen(prefix);
  if (line.substr(0, n) != prefix) return false;
  line.remove_prefix(n);
  size_t end = last ? line.size() : line.find(';');
  if (end == std::string_view::npos) return false;
  // Leaves room for the terminator; a field that does not fit fails the line instead of being cut.
  if (end >= size) return false;
  std::memset(out, 0, size);
  std::memcpy(out, line.data(), end);
  line.remove_prefix(last ? end : end + 1);
  return true;
}

MBOX nvram_mailbox() {
  U32 m = 0;
  if (H_DATABASE_bFetchU32(FOURCC("TNVR"), &m, nullptr, nullptr) == FALSE) return 0;
  return static_cast<MBOX>(m);
}

// One exchange of the owner-text block with the NVRAM task; FALSE when the
// task is not there or refused.
bool exchange_owner_block(CMD_ID cmd, U8 (&block)[MMC_OWNER_BLOCK_BYTES]) {
  const MBOX m = nvram_mailbox();
  if (m == 0) return false;
  PERSONALIZATION_DATA_BLOCK data{};
  // The same buffer serves both commands: a write carries the text out, a read gets it filled in.
  // The message points at this local variable, so the exchange has to be over before the function
  // returns.
  std::memcpy(data.au16Words, block, sizeof block);
  auto* msg = static_cast<MSG_READ_PERSONALIZED*>(H_MEMORY_pvMalloc(sizeof(MSG_READ_PERSONALIZED)));
  std::memset(static_cast<void*>(msg), 0, sizeof *msg);
  msg->msg.Cmd = cmd;
  msg->pPersonData = &data;
  msg->bSuccess = FALSE;
  if (L_MBOX_SendWait(m, &msg->msg.msghdr, kNvramPriority, SEMA_MMC_MISC) != 0) {
    H_MEMORY_vFree(msg);
    return false;
  }
  const bool ok = msg->bSuccess != FALSE;
  H_MEMORY_vFree(msg);
  // Copied back on success only, so a refused read leaves the caller's block as it was.
  if (ok) std::memcpy(block, data.au16Words, sizeof block);
  return ok;
}

// The card's folder and the profile's host path on it (the name in the
// card's own letter case when it has one).
std::string profile_path(U32 slot) {
  char* root = U_FILE_psCreateDeviceName("mmc", static_cast<int>(slot));
  if (root == nullptr) return {};
  char* path = U_FILE_psComposeFileName(root, kFileName);
  H_MEMORY_vFree(root);
  if (path == nullptr) return {};
  char found[512];
  std::string result = U_FILE_bResolveCardName(path, found, sizeof found) ? found : path;
  H_MEMORY_vFree(path);
  return result;
}

bool same_lines(const Lines& a, const Lines& b) {
  for (int i = 0; i < MMC_OWNER_LINES; ++i) {
    if (std::strncmp(a[i], b[i], MMC_OWNER_CHARS) != 0) return false;
  }
  return true;
}

// Decides whether a card of this unit needs rewriting; a field added to the profile must be
// compared here too, or its change alone would not reach the card.
bool same_record(const MMC_PROFILE_DATA& a, const MMC_PROFILE_DATA& b) {
  if (a.numVerNumX1000 != b.numVerNumX1000) return false;
  const VERSION_INFO& x = a.sVersionInfo;
  const VERSION_INFO& y = b.sVersionInfo;
  if (std::strncmp(x.version, y.version, sizeof x.version) != 0 || std::strncmp(x.date, y.date, sizeof x.date) != 0 ||
      std::strncmp(x.rev, y.rev, sizeof x.rev) != 0 || std::strncmp(x.speed, y.speed, sizeof x.speed) != 0) {
    return false;
  }
  for (int i = 0; i < MMC_PROFILE_IDS; ++i) {
    if (a.u32IdVals[i] != b.u32IdVals[i]) return false;
  }
  return same_lines(a.PersonalizationData, b.PersonalizationData);
}

void adopt_owner_text(const Lines& lines) {
  // Compares with s_sProfileData, so the struct must be filled beforehand. Equal text skips the
  // NVRAM write.
  if (T_MMC_bComparePersonalizationData(lines) != FALSE) return;
  T_MMC_vUpdatePersonalizationData(lines);
  // Taking the text into the struct as well makes the later same_record test and any rewrite of
  // the card use it.
  T_MMC_vCopyPersonalizationData(lines);
  log_me("[%d]%s: owner text taken from the card", __LINE__, kFn);
}

bool write_enabled(U32 slot) { return (T_MMC_u8CardFlags(slot) & MMC_FLAG_WRITE_ENABLED) != 0; }

// Reads the card's profile: FALSE when there is none, it is longer than 512
// bytes, or it cannot be read whole.
bool read_profile(U32 slot, MMC_PROFILE_DATA* card) {
  const std::string path = profile_path(slot);
  if (path.empty()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[MMC_PROFILE_BYTES + 1] = {};
  size_t got = 0;
  // One byte more than the buffer holds tells a longer file.
  while (got < sizeof text) {
    const ssize_t r = read(fd, text + got, sizeof text - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  // Flush the card before its profile is acted on.
  syncfs(fd);
  close(fd);
  if (got > MMC_PROFILE_BYTES) {
    log_me("[%d]%s: profile.txt is longer than %u bytes", __LINE__, kFn, static_cast<unsigned>(MMC_PROFILE_BYTES));
    return false;
  }
  return T_MMC_bParseProfile(text, static_cast<U32>(got), card) != FALSE;
}

}  // namespace

// Builds a header, a version line, one line per id and the numbered owner lines, each ended by CR
// LF, in the order T_MMC_bParseProfile demands. The returned length leaves out the terminator;
// null data gives an empty text and 0.
U32 T_MMC_u32ComposeProfile(const MMC_PROFILE_DATA* psData, char (&acOut)[MMC_PROFILE_BYTES + 1]) {
  std::memset(acOut, 0, sizeof acOut);
  if (psData == nullptr) return 0;
  std::string s;
  char line[160];
  // 1010 splits into 1 and 10 and is printed as "Ver.1.010"; without the zero padding the parser
  // would read "1.10" as 1100.
  std::snprintf(line, sizeof line, "Profile:Ver.%1d.%03d%s", psData->numVerNumX1000 / 1000,
                psData->numVerNumX1000 % 1000, kEnd);
  s += line;
  const VERSION_INFO& v = psData->sVersionInfo;
  std::snprintf(line, sizeof line, "Ver.%.*s%sDat.%.*s%sRev.%.*s%sSpd.%.*s%s", static_cast<int>(sizeof v.version),
                v.version, ";", static_cast<int>(sizeof v.date), v.date, ";", static_cast<int>(sizeof v.rev), v.rev,
                ";", static_cast<int>(sizeof v.speed), v.speed, kEnd);
  s += line;
  for (int i = 0; i < MMC_PROFILE_IDS; ++i) {
    std::snprintf(line, sizeof line, "%s%s0x%08x%s", id_name(s_ids[i]).c_str(), ";",
                  static_cast<unsigned>(psData->u32IdVals[i]), kEnd);
    s += line;
  }
  for (int i = 0; i < MMC_OWNER_LINES; ++i) {
    std::snprintf(line, sizeof line, "P%1d%s%.*s%s", i + 1, ";", MMC_OWNER_CHARS, psData->PersonalizationData[i], kEnd);
    s += line;
  }
  // Text beyond MMC_PROFILE_BYTES is cut; the buffer's extra byte stays zero as terminator.
  const size_t n = std::min<size_t>(s.size(), MMC_PROFILE_BYTES);
  std::memcpy(acOut, s.data(), n);
  return static_cast<U32>(n);
}

// A stage machine that takes the lines strictly in order: header, version, ids, owner text. A line
// that breaks its stage's form ends it with FALSE, and `*psOut` is written only at the very end,
// so a failed parse leaves the caller's data unchanged.
BOOLEAN T_MMC_bParseProfile(const char* pcText, U32 u32Length, MMC_PROFILE_DATA* psOut) {
  if (pcText == nullptr || psOut == nullptr || u32Length > MMC_PROFILE_BYTES) return FALSE;
  MMC_PROFILE_DATA d{};
  std::string_view text(pcText, u32Length);
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  enum { HEADER, VERSION, IDS, OWNER, DONE } stage = HEADER;
  int recognised = 0;
  int owners = 0;
  while (!text.empty() && stage != DONE) {
    const size_t end = text.find(kEnd);
    // Without a further CR LF `end` is npos and substr takes the rest, so the final line may lack
    // its ending.
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    if (line.empty()) continue;
    switch (stage) {
      case HEADER: {
        // The first dot is the one after "Ver", so "Profile:Ver.1.010" hands "1.010" to the number
        // parser.
        const size_t dot = line.find('.');
        if (dot == std::string_view::npos || !parse_thousandths(line.substr(dot + 1), &d.numVerNumX1000)) return FALSE;
        stage = VERSION;
        break;
      }
      case VERSION: {
        VERSION_INFO& v = d.sVersionInfo;
        if (!take_field(line, "Ver.", false, v.version, sizeof v.version) ||
            !take_field(line, "Dat.", false, v.date, sizeof v.date) ||
            !take_field(line, "Rev.", false, v.rev, sizeof v.rev) ||
            !take_field(line, "Spd.", true, v.speed, sizeof v.speed)) {
          return FALSE;
        }
        stage = IDS;
        break;
      }
      case IDS: {
        // Four characters, ';', then the value, as in "SMDL;0x0000001f". Ids not in the table are
        // skipped without being counted.
        if (line.size() < 5 || line[4] != ';') return FALSE;
        const int i = id_index(line.substr(0, 4));
        if (i >= 0) {
          if (!parse_hex(line.substr(5), &d.u32IdVals[i])) return FALSE;
          ++recognised;
          // TVER ends the list even when other ids are missing, and those keep the value 0.
          if (recognised == MMC_PROFILE_IDS || i == kTVER) stage = OWNER;
        }
        break;
      }
      case OWNER: {
        // The digit picks the line, so owner lines may come in another order: "P3;" fills index 2
        // with an empty text.
        if (line.size() < 3 || line[0] != 'P' || line[1] < '1' || line[1] > '4' || line[2] != ';') return FALSE;
        copy_line(d.PersonalizationData[line[1] - '1'], line.substr(3));
        if (++owners == MMC_OWNER_LINES) stage = DONE;
        break;
      }
      case DONE:
        break;
    }
  }
  if (stage != DONE) return FALSE;
  *psOut = d;
  return TRUE;
}

void T_MMC_vSplitOwnerBlock(const U8* pu8Block, U32 u32Length, char (&acLines)[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1]) {
  std::memset(acLines, 0, sizeof acLines);
  if (pu8Block == nullptr) return;
  std::string_view block(reinterpret_cast<const char*>(pu8Block), u32Length);
  const size_t zero = block.find('\0');
  if (zero != std::string_view::npos) block = block.substr(0, zero);
  for (int line = 0; line < MMC_OWNER_LINES && !block.empty(); ++line) {
    const size_t sep = block.find(static_cast<char>(MMC_OWNER_SEPARATOR));
    copy_line(acLines[line], block.substr(0, sep));
    block.remove_prefix(sep == std::string_view::npos ? block.size() : sep + 1);
  }
}

// Inverse of T_MMC_vSplitOwnerBlock. Empty lines keep their separator so that later ones stay in
// place: "A", "", "C", "" becomes "A//C/" with '/' standing for the separator. The block has to
// hold all lines at full length plus the separators between them.
void T_MMC_vJoinOwnerBlock(const char (&acLines)[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1],
                           U8 (&au8Block)[MMC_OWNER_BLOCK_BYTES]) {
  std::memset(au8Block, 0, sizeof au8Block);
  size_t at = 0;
  for (int i = 0; i < MMC_OWNER_LINES; ++i) {
    const size_t n = strnlen(acLines[i], MMC_OWNER_CHARS);
    if (i == MMC_OWNER_LINES - 1 && n == 0) break;
    std::memcpy(au8Block + at, acLines[i], n);
    at += n;
    if (i < MMC_OWNER_LINES - 1) au8Block[at++] = MMC_OWNER_SEPARATOR;
  }
}

// Reads the database and the NVRAM task afresh, discarding what the struct held. If the exchange
// with the NVRAM task fails, the owner lines stay empty.
BOOLEAN T_MMC_bFillProfileStruct() {
  MMC_PROFILE_DATA& d = s_sProfileData;
  d = MMC_PROFILE_DATA{};
  d.numVerNumX1000 = MMC_PROFILE_VERSION_X1000;
  // The version texts are written narrow in every language.
  const VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
  U_WSTRING_vUnicode2Ascii(d.sVersionInfo.version, v->version, sizeof d.sVersionInfo.version, FALSE);
  U_WSTRING_vUnicode2Ascii(d.sVersionInfo.date, v->date, sizeof d.sVersionInfo.date, FALSE);
  U_WSTRING_vUnicode2Ascii(d.sVersionInfo.speed, v->speed, sizeof d.sVersionInfo.speed, FALSE);
  U_WSTRING_vUnicode2Ascii(d.sVersionInfo.rev, v->rev, sizeof d.sVersionInfo.rev, FALSE);
  for (int i = 0; i < MMC_PROFILE_IDS; ++i) {
    U32 value = kUnread;
    if (H_DATABASE_bFetchU32(s_ids[i], &value, nullptr, nullptr) == FALSE) value = kUnread;
    d.u32IdVals[i] = value;
  }
  // These three replace whatever the loop fetched for the same ids, so they have to follow it.
  d.u32IdVals[11] = 3;  // WVER
  d.u32IdVals[12] = 3;  // RVER
  d.u32IdVals[13] = 3;  // TVER
  U8 block[MMC_OWNER_BLOCK_BYTES] = {};
  if (exchange_owner_block(CMD_ID_READ_PERSONALIZED, block)) {
    T_MMC_vSplitOwnerBlock(block, sizeof block, d.PersonalizationData);
  }
  return TRUE;
}

// Writes s_sProfileData as it stands, so T_MMC_bFillProfileStruct has to run first. An existing
// file is replaced.
BOOLEAN T_MMC_bWriteProfileFile(U32 u32Slot) {
  if (u32Slot >= MMC_SLOTS) return FALSE;
  const std::string path = profile_path(u32Slot);
  if (path.empty()) return FALSE;
  char text[MMC_PROFILE_BYTES + 1];
  const U32 n = T_MMC_u32ComposeProfile(&s_sProfileData, text);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    log_me("[%d]%s: profile.txt cannot be created on card %u", __LINE__, kFn, static_cast<unsigned>(u32Slot));
    return FALSE;
  }
  const ssize_t written = write(fd, text, n);
  // close can report an error that write did not show, so both decide the result; a short write
  // counts as failure.
  const bool closed = close(fd) == 0;
  const bool ok = written == static_cast<ssize_t>(n) && closed;
  log_me("[%d]%s: profile.txt %s on card %u", __LINE__, kFn, ok ? "written" : "not written whole",
         static_cast<unsigned>(u32Slot));
  return ok ? TRUE : FALSE;
}

BOOLEAN T_MMC_bComparePersonalizationData(const char (&acLines)[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1]) {
  return same_lines(acLines, s_sProfileData.PersonalizationData) ? TRUE : FALSE;
}

void T_MMC_vCopyPersonalizationData(const char (&acLines)[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1]) {
  for (int i = 0; i < MMC_OWNER_LINES; ++i) {
    copy_line(s_sProfileData.PersonalizationData[i], std::string_view(acLines[i], strnlen(acLines[i], MMC_OWNER_CHARS)));
  }
}

void T_MMC_vUpdatePersonalizationData(const char (&acLines)[MMC_OWNER_LINES][MMC_OWNER_CHARS + 1]) {
  U8 block[MMC_OWNER_BLOCK_BYTES];
  T_MMC_vJoinOwnerBlock(acLines, block);
  if (!exchange_owner_block(CMD_ID_WRITE_PERSONALIZED, block)) {
    log_me("[%d]%s: owner text not stored (no NVRAM task)", __LINE__, kFn);
  }
}

// Sorts the card into four cases: no usable profile, this unit's own, one with a blank identity,
// or another unit's. The file is written only on a write-enabled card, but owner text can pass
// from card to unit without that.
void T_MMC_vCheckProfile(U32 u32Slot) {
  if (u32Slot >= MMC_SLOTS) return;
  MMC_PROFILE_DATA card{};
  if (!read_profile(u32Slot, &card)) {
    // 5. None, or one that does not parse: a new one on a writable card.
    if (write_enabled(u32Slot)) {
      T_MMC_bFillProfileStruct();
      T_MMC_bWriteProfileFile(u32Slot);
    }
    return;
  }
  T_MMC_bFillProfileStruct();
  const U32* mine = s_sProfileData.u32IdVals;
  const U32* theirs = card.u32IdVals;
  if (theirs[kSEDU] == mine[kSEDU] && theirs[kSEIU] == mine[kSEIU] && theirs[kSENU] == mine[kSENU]) {
    // This unit's profile.
    adopt_owner_text(card.PersonalizationData);
    // The owner text already agrees at this point, so a rewrite is caused by a different profile
    // version, version text or id value.
    if (write_enabled(u32Slot) && !same_record(card, s_sProfileData)) T_MMC_bWriteProfileFile(u32Slot);
  } else if (theirs[kSEDU] == 0 && theirs[kSEIU] == 0 && (theirs[kSENU] == 0 || theirs[kSENU] == 1)) {
    // A blank identity: its owner text personalises the unit; with unit
    // number 1 the card becomes this unit's profile.
    adopt_owner_text(card.PersonalizationData);
    // With unit number 0 the card is left as it is, so it can personalise further units. After the
    // rewrite for 1 it carries this unit's ids and takes the first branch on the next check.
    if (theirs[kSENU] == 1 && write_enabled(u32Slot)) T_MMC_bWriteProfileFile(u32Slot);
  } else {
    log_me("[%d]%s: profile of another unit: nothing taken", __LINE__, kFn);
  }
}

const MMC_PROFILE_DATA& T_MMC_sProfileData() { return s_sProfileData; }
