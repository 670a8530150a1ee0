// Update files: one file on the card of slot 0 through the unit's whole
// check (trailer, model, version, signature, the questions), and the same
// bytes as a file the PC link received, through its trimming.
//
// Input: byte 0 holds the flags (bit 0 super-user mode; bit 1 the harness
// signs the file: its last 128 bytes become the signature of the rest with
// the key the unit holds; bit 2 the answer to the first question is EXIT,
// else "right" and then EXIT to the second; bit 3 a navigation import is
// under way), the rest is the file. The seeds are files with a description
// block whose signature the harness writes.
//
// The properties: a file is offered (a question shown) exactly when it
// passes every check by the harness's own reckoning: a trailer, this unit's
// model or "all", a version that is not 0 and not the running one, and a
// signature openssl verifies with the unit's key unless in super-user mode;
// no file is ever handed on (the answers never proceed), the unit's state
// is back to what it was, and a trimmed file loses only a run of its last
// byte (0x1A or 0xFF) within its last 1024 bytes.
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/h_keyboard.h"
#include "card/card_hooks.h"
#include "card/t_mmc_update.h"
#include "card/t_pcc.h"
#include "fuzz_env.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"
#include "ui/u_keyboard.h"

namespace {

constexpr U32 kModel = 594;
EVP_PKEY* s_key = nullptr;
std::string s_file;     // the update file on the card (host path)
std::string s_handOver; // the hand-over file (host path)
std::string s_received; // the PC link's received file (host path)

// The answers of the run in hand: the user thread posts the next one each
// time a question appears.
std::atomic<int> s_answers[2];
std::atomic<int> s_answerCount{0};
std::atomic<U32> s_seen{0};

void post_key(U32 key, U32 cursor) {
  auto* m = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
  m->key = key;
  m->state = KEY_DOWN;
  m->count = 1;
  m->cursor = static_cast<CURSOR_POSITION>(cursor);
  H_MEMORY_eSendMail(M_MMC, &m->header.msghdr, NORMAL_PRIORITY);
}

// A user at the unit: answers each new question with the next answer.
void user() {
  for (;;) {
    const U32 shown = T_MMC_u32QuestionsShown();
    if (shown != s_seen.load()) {
      const int n = static_cast<int>(shown - s_seen.load());
      s_seen.store(shown);
      for (int i = 0; i < n; ++i) {
        const int next = s_answerCount.fetch_add(1);
        // 0: EXIT, 1: right ("No" to the first, "Yes, abort" to the second).
        if (next < 2 && s_answers[next].load() == 1) {
          post_key(KEY_BIT_CURSOR, CURSOR_EAST);
        } else {
          post_key(KEY_BIT_EXIT, CURSOR_UP);
        }
      }
    }
    timespec ts{0, 50000};
    nanosleep(&ts, nullptr);
  }
}

bool openssl_verifies(const std::vector<U8>& file) {
  if (file.size() < MMC_UPDATE_TRAILER_BYTES) return false;
  const size_t body = file.size() - MMC_UPDATE_SIGNATURE_BYTES;
  if (file[body] == 0) return false;  // a signature beginning with 0 counts as absent
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  const bool ok = EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, s_key) == 1 &&
                  EVP_DigestVerify(md, file.data() + body, MMC_UPDATE_SIGNATURE_BYTES, file.data(), body) == 1;
  EVP_MD_CTX_free(md);
  return ok;
}

void sign(std::vector<U8>* file) {
  if (file->size() < MMC_UPDATE_TRAILER_BYTES) return;
  const size_t body = file->size() - MMC_UPDATE_SIGNATURE_BYTES;
  size_t n = MMC_UPDATE_SIGNATURE_BYTES;
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  FUZZ_CHECK(EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, s_key) == 1);
  FUZZ_CHECK(EVP_DigestSign(md, file->data() + body, &n, file->data(), body) == 1 &&
             n == MMC_UPDATE_SIGNATURE_BYTES);
  EVP_MD_CTX_free(md);
}

// Every check of an update file by the harness's reckoning.
bool passes(const std::vector<U8>& file, bool superUser) {
  if (file.size() < MMC_UPDATE_TRAILER_BYTES) return false;
  const char* trailer = reinterpret_cast<const char*>(file.data() + file.size() - MMC_UPDATE_TRAILER_BYTES);
  char model[64];
  if (T_MMC_bFindDescriptionValue(trailer, MMC_UPDATE_TRAILER_BYTES, "model", superUser, model) == FALSE) return false;
  if (std::strcmp(model, "all") != 0 && std::strcmp(model, T_MMC_pcBuildModelName(kModel)) != 0) return false;
  char version[64];
  if (T_MMC_bFindDescriptionValue(trailer, MMC_UPDATE_TRAILER_BYTES, "version", superUser, version) == FALSE) {
    return false;
  }
  const U32 v = static_cast<U32>(std::strtoul(version, nullptr, 10));
  if (v == 0 || v == T_MMC_u32RunningVersion()) return false;
  return superUser || openssl_verifies(file);
}

void put(const std::string& path, const std::vector<U8>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void trim(const std::vector<U8>& bytes) {
  put(s_received, bytes);
  FILE* f = std::fopen(s_received.c_str(), "r+b");
  FUZZ_CHECK(f != nullptr);
  T_PCC_vTrimUpdateFile(f);
  std::fclose(f);
  struct stat st{};
  FUZZ_CHECK(::stat(s_received.c_str(), &st) == 0);
  const size_t kept = static_cast<size_t>(st.st_size);
  FUZZ_CHECK(kept <= bytes.size());
  const size_t cut = bytes.size() - kept;
  FUZZ_CHECK(cut <= 1024);
  if (cut > 0) {
    const U8 last = bytes.back();
    FUZZ_CHECK(last == 0x1A || last == 0xFF);
    for (size_t i = kept; i < bytes.size(); ++i) FUZZ_CHECK(bytes[i] == last);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  fuzz_env::use_temp_root({"/mnt", "/mnt/mmc0", "/tmp", "/usr", "/usr/torvex", "/usr/torvex/sbin"},
                          {"/mnt/mmc0/UPDATE.BIN", "/tmp/up_fname.txt", "/tmp/received.bin",
                           "/usr/torvex/sbin/PublicKey.key"});
  L_MBOX_DefineSema(M_MMC, SEMA_MBOX_MMC);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SMDL"), kModel, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // The unit's key: made for the run, its public half where the unit reads it.
  s_key = EVP_RSA_gen(1024);
  FUZZ_CHECK(s_key != nullptr);
  FILE* pub = std::fopen(path_map::map("/usr/torvex/sbin/PublicKey.key").c_str(), "w");
  FUZZ_CHECK(pub != nullptr && PEM_write_PUBKEY(pub, s_key) == 1);
  std::fclose(pub);
  s_file = path_map::map("/mnt/mmc0/UPDATE.BIN");
  s_handOver = path_map::map("/tmp/up_fname.txt");
  s_received = path_map::map("/tmp/received.bin");
  std::thread(user).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const U8 flags = data[0];
  std::vector<U8> file(data + 1, data + size);
  const bool superUser = (flags & 1) != 0;
  if ((flags & 2) != 0) sign(&file);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SMSU"), superUser ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("CBMI"), (flags & 8) != 0 ? 1 : 0, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  put(s_file, file);

  const bool exitFirst = (flags & 4) != 0;
  s_answers[0].store(exitFirst ? 0 : 1);
  s_answers[1].store(0);
  s_answerCount.store(0);
  const U32 before = T_MMC_u32QuestionsShown();
  T_MMC_vUpdateFlash(0);
  // Wait for the user to have seen every question, then take back any
  // answer the unit did not read.
  while (s_seen.load() != T_MMC_u32QuestionsShown()) {
    timespec ts{0, 50000};
    nanosleep(&ts, nullptr);
  }
  while (MSGHEADER* m = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(m);

  const bool offered = T_MMC_u32QuestionsShown() != before;
  const bool importing = (flags & 8) != 0;
  FUZZ_CHECK(offered == (passes(file, superUser) && !importing));
  FUZZ_CHECK(::access(s_handOver.c_str(), F_OK) != 0);
  FUZZ_CHECK(T_MMC_eReflashState() == REFLASH_IDLE);
  U32 state = 0;
  FUZZ_CHECK(H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE && state == STATE_NORMAL_RUN);

  trim(file);
  fuzz_env::drain_mailboxes();
  return 0;
}
