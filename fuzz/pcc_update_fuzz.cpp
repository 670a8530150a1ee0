// The PC link's software download ('B'): T_PCC_bStartReFlash receives an
// update file over XMODEM on channel 2's queues from a peer thread of the
// harness, trims it, checks its last 512 bytes and hands an accepted file on.
// The file lands in the run's own root; the end of the process that follows
// a hand-over is replaced by the PC link's test seam, so that the run goes on.
//
// Input: byte 0 holds the flags (bit 0 128-byte blocks, else 1024; bit 1 the
// rest is the line itself, sent as it stands; bit 2 the sender cancels (CAN
// CAN) instead of its EOTs; bit 3 the last block is filled with 0xFF, else
// with the filler 0x1A; bit 4 super-user mode; bit 5 the sender falls silent
// after its last block; bit 6 a folder stands where the received file goes,
// bit 7 one where the hand-over file goes), the rest is the file, sent in
// XMODEM-CRC blocks
// numbered from 1. The seeds are files whose last 512 bytes are a
// description ("model=...", "version=...").
//
// The properties: the file that lands is what the receiver's state machine
// delivers over the same line followed by silence, less the filler's run
// within its last 1024 bytes; it is handed on (the hand-over file names it,
// the update state and version are set, "SSRD" is set, the process would end
// with status 30) exactly when the transfer ended well and the file passes
// every check by the harness's own reckoning: at least 512 bytes, a model
// line naming this unit's build name or "all", a version that is not 0 and
// not the running one, and a hand-over file that can be written. A file that
// fails any check leaves no hand-over file and no setting changed; when the
// received file cannot be created, nothing is received at all.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "card/t_mmc_update.h"
#include "card/t_pcc.h"
#include "fuzz_env.h"
#include "runtime/h_database.h"
#include "runtime/path_map.h"
#include "runtime/u_xmodem.h"
#include "runtime/u_xmodem_rx.h"

namespace {

constexpr U32 kModel = 594;
constexpr U32 kBlockBytes = 1024;
constexpr U32 kDescriptionBytes = 512;
constexpr U8 kSOH = 0x01;
constexpr U8 kSTX = 0x02;
constexpr U8 kEOT = 0x04;
constexpr U8 kCAN = 0x18;
const char* const kUnitPath = "/tmp/torvex_update.bin";

std::string s_update;    // the received file (host path)
std::string s_handOver;  // the hand-over file (host path)

std::atomic<U32> s_ends{0};
std::atomic<int> s_endStatus{0};

void on_end(int status) {
  s_endStatus.store(status);
  s_ends.fetch_add(1);
}

// ---- The peer: the PC's side of channel 2 ----

std::atomic<const std::vector<U8>*> s_job{nullptr};
std::atomic<bool> s_done{false};
std::atomic<bool> s_idle{true};

void pause_real() {
  timespec ts{0, 200000};
  nanosleep(&ts, nullptr);
}

void drain_transmit() {
  U8 b = 0;
  while (L_QUEUE_Get(Q_TRANSMIT_UART2, &b) == 0) {
  }
}

// Sends the job's line as fast as the receive queue takes it; once it is all
// read, the line is silent and the virtual clock moves on in steps longer
// than any of the receiver's waits until the handler returns.
void peer() {
  for (;;) {
    const std::vector<U8>* job = s_job.load();
    if (job == nullptr) {
      drain_transmit();
      pause_real();
      continue;
    }
    s_idle.store(false);
    size_t next = 0;
    while (!s_done.load()) {
      drain_transmit();
      // The unit's sleeps end at once (the line may still hold what the
      // receiver left unread when it ended).
      U64 deadline = 0;
      if (svc_clock::next_sleep_deadline(&deadline)) {
        const U64 now = svc_clock::mono_ns();
        if (deadline > now) svc_clock::advance_ns(deadline - now);
      }
      if (next < job->size()) {
        const U16 e = (*job)[next];
        if (L_QUEUE_Put(Q_RECEIVE_UART2, &e) == 0) {
          ++next;
          continue;
        }
      } else if (L_QUEUE_Inquire(Q_RECEIVE_UART2) == 0) {
        pause_real();
        if (!s_done.load()) svc_clock::advance_ms(10000);
      }
      pause_real();
    }
    s_job.store(nullptr);
    s_idle.store(true);
  }
}

// ---- The harness's reckoning ----

std::vector<U8> frame(const std::vector<U8>& file, U8 flags) {
  const size_t length = (flags & 1) != 0 ? 128 : kBlockBytes;
  const U8 fill = (flags & 8) != 0 ? 0xFF : 0x1A;
  std::vector<U8> line;
  U8 number = 1;
  for (size_t at = 0; at < file.size(); at += length, ++number) {
    std::vector<U8> data(file.begin() + static_cast<long>(at),
                         file.begin() + static_cast<long>(std::min(file.size(), at + length)));
    data.resize(length, fill);
    line.push_back(length == 128 ? kSOH : kSTX);
    line.push_back(number);
    line.push_back(static_cast<U8>(~number));
    line.insert(line.end(), data.begin(), data.end());
    const U16 crc = U_XMODEM_u16Crc(data.data(), static_cast<U32>(length));
    line.push_back(static_cast<U8>(crc >> 8));
    line.push_back(static_cast<U8>(crc & 0xFF));
  }
  if ((flags & 0x20) != 0) return line;
  const U8 end = (flags & 4) != 0 ? kCAN : kEOT;
  line.push_back(end);
  line.push_back(end);
  return line;
}

void collect(U32 count, U8* data, void* param) {
  if (count == 0) return;
  auto* out = static_cast<std::vector<U8>*>(param);
  out->insert(out->end(), data, data + count);
}

// What the receiver delivers over the line followed by silence, and whether
// the transfer ended well.
bool receive(const std::vector<U8>& line, std::vector<U8>* delivered) {
  std::vector<U8> buffer(kBlockBytes);
  XMODEM_RX rx;
  U64 now = 0;
  XMODEM_RX_STEP step =
      U_XMODEM_RX_sStart(&rx, buffer.data(), static_cast<S32>(kBlockBytes), collect, delivered, now);
  for (size_t i = 0; i < line.size() && !step.bDone; ++i) step = U_XMODEM_RX_sChar(&rx, line[i], now);
  for (int silent = 0; !step.bDone && silent < 1000; ++silent) {
    now += step.u32WaitMs;
    step = U_XMODEM_RX_sTimeout(&rx, now);
  }
  FUZZ_CHECK(step.bDone);
  return step.bResult != FALSE;
}

// The filler's run (0x1A or 0xFF, whichever the file ends with) within the
// last 1024 bytes goes.
std::vector<U8> trimmed(std::vector<U8> file) {
  if (file.empty()) return file;
  const U8 last = file.back();
  if (last != 0x1A && last != 0xFF) return file;
  size_t run = 0;
  while (run < kBlockBytes && run < file.size() && file[file.size() - 1 - run] == last) ++run;
  file.resize(file.size() - run);
  return file;
}

// Every check of the received file; the version it names when it passes.
bool passes(const std::vector<U8>& file, bool superUser, U32* version) {
  if (file.size() < kDescriptionBytes) return false;
  const char* block = reinterpret_cast<const char*>(file.data() + file.size() - kDescriptionBytes);
  char model[64];
  if (T_MMC_bFindDescriptionValue(block, kDescriptionBytes, "model", superUser, model) == FALSE) return false;
  if (std::strcmp(model, "all") != 0 && std::strcmp(model, T_MMC_pcBuildModelName(kModel)) != 0) return false;
  char text[64];
  if (T_MMC_bFindDescriptionValue(block, kDescriptionBytes, "version", superUser, text) == FALSE) return false;
  *version = static_cast<U32>(std::strtoul(text, nullptr, 10));
  return *version != 0 && *version != T_MMC_u32RunningVersion();
}

std::vector<U8> read_file(const std::string& path, bool* present) {
  std::vector<U8> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  *present = f != nullptr;
  if (f == nullptr) return bytes;
  U8 chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

void set_u32(const char* id, U32 value) {
  H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), value, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
}

void set_bool(const char* id, bool value) {
  H_DATABASE_bUpdateEverythingBoolean(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), value ? TRUE : FALSE, P_NORMAL,
                                      D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

bool fetch_bool(const char* id) {
  BOOLEAN value = FALSE;
  FUZZ_CHECK(H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), &value, nullptr, nullptr) !=
             FALSE);
  return value != FALSE;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  fuzz_env::use_temp_root({"/tmp"}, {kUnitPath, "/tmp/up_fname.txt"});
  s_update = path_map::map(kUnitPath);
  s_handOver = path_map::map("/tmp/up_fname.txt");
  set_u32("SMDL", kModel);
  std::thread(peer).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const U8 flags = data[0];
  const std::vector<U8> file(data + 1, data + size);
  const std::vector<U8> line = (flags & 2) != 0 ? file : frame(file, flags);
  const bool superUser = (flags & 0x10) != 0;
  const bool noUpdateFile = (flags & 0x40) != 0;
  const bool noHandOver = (flags & 0x80) != 0;

  std::vector<U8> delivered;
  const bool received = receive(line, &delivered);
  const std::vector<U8> expected = trimmed(delivered);
  U32 version = 0;
  const bool accept = !noUpdateFile && !noHandOver && received && passes(expected, superUser, &version);

  set_bool("SMSU", superUser);
  set_bool("SSRD", false);
  T_PCC_vResetForTests();
  T_PCC_vSetUpdateEndForTests(on_end);
  std::remove(s_handOver.c_str());
  std::remove(s_update.c_str());
  if (noUpdateFile) FUZZ_CHECK(::mkdir(s_update.c_str(), 0755) == 0);
  if (noHandOver) FUZZ_CHECK(::mkdir(s_handOver.c_str(), 0755) == 0);
  L_QUEUE_Purge(Q_RECEIVE_UART2);
  const U32 endsBefore = s_ends.load();

  s_done.store(false);
  s_job.store(&line);
  char* none = nullptr;
  FUZZ_CHECK(T_PCC_bStartReFlash(none) == TRUE);
  s_done.store(true);
  while (s_job.load() != nullptr || !s_idle.load()) pause_real();
  L_QUEUE_Purge(Q_RECEIVE_UART2);

  bool present = false;
  if (!noUpdateFile) {
    FUZZ_CHECK(read_file(s_update, &present) == expected);
    FUZZ_CHECK(present);
  }
  const std::vector<U8> handOver = noHandOver ? std::vector<U8>() : read_file(s_handOver, &present);
  const bool handed = s_ends.load() != endsBefore;
  FUZZ_CHECK(handed == accept);
  if (!noHandOver) FUZZ_CHECK(present == accept);
  FUZZ_CHECK(fetch_bool("SSRD") == accept);
  if (accept) {
    FUZZ_CHECK(s_endStatus.load() == 30);
    FUZZ_CHECK(std::string(handOver.begin(), handOver.end()) == kUnitPath);
    FUZZ_CHECK(T_PCC_eUpdateState() == PCC_UPDATE_REFLASH);
    FUZZ_CHECK(T_PCC_u32NewVersion() == version);
  } else {
    FUZZ_CHECK(T_PCC_eUpdateState() == (noUpdateFile ? PCC_UPDATE_NONE : PCC_UPDATE_DOWNLOAD));
  }

  T_PCC_vSetUpdateEndForTests(nullptr);
  std::remove(s_handOver.c_str());
  if (noUpdateFile) std::remove(s_update.c_str());
  fuzz_env::drain_mailboxes();
  return 0;
}
