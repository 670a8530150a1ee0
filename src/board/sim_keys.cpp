/*
 * Turns two sources of key presses into input events for the keyboard driver: key events of the
 * simulated panel's window, and a timed script named by the environment. SIM_KEYS_vStart installs
 * the window hook, parses the script into time-ordered steps and starts a thread that posts each
 * step when it is due on the application clock. The script thread holds s_mutex except while it
 * waits, so the steps cannot change under its loop. SIM_KEYS_vStop ends that thread early and
 * waits for it; a new start takes effect only after SIM_KEYS_vResetForTests.
 */
#include "board/sim_keys.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "board/sim_fb.h"
#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"

namespace {

struct WindowKey {
  U32 sdl;
  DKEY_ID contact;
};
constexpr WindowKey kWindowMap[] = {
    {SDLK_p, DKEY_POWER},
    {SDLK_m, DKEY_MENU},
    {SDLK_ESCAPE, DKEY_EXIT},
    {SDLK_BACKSPACE, DKEY_EXIT},
    {SDLK_v, DKEY_VIEW},
    {SDLK_RETURN, DKEY_VIEW},
    {SDLK_UP, DKEY_CURSOR_UP},
    {SDLK_DOWN, DKEY_CURSOR_DOWN},
    {SDLK_LEFT, DKEY_CURSOR_LEFT},
    {SDLK_RIGHT, DKEY_CURSOR_RIGHT},
    {SDLK_PLUS, DKEY_ZOOM_IN},
    {SDLK_EQUALS, DKEY_ZOOM_IN},
    {SDLK_KP_PLUS, DKEY_ZOOM_IN},
    {SDLK_PAGEUP, DKEY_ZOOM_IN},
    {SDLK_MINUS, DKEY_ZOOM_OUT},
    {SDLK_KP_MINUS, DKEY_ZOOM_OUT},
    {SDLK_PAGEDOWN, DKEY_ZOOM_OUT},
    {SDLK_k, DKEY_MARK},
    {SDLK_SPACE, DKEY_MARK},
    {SDLK_g, DKEY_GOTO},
    {SDLK_i, DKEY_INFO},
};

struct KeyName {
  const char* name;
  DKEY_ID contact;
};
constexpr KeyName kKeyNames[] = {
    {"power", DKEY_POWER},     {"menu", DKEY_MENU},         {"exit", DKEY_EXIT},        {"view", DKEY_VIEW},
    {"up", DKEY_CURSOR_UP},    {"down", DKEY_CURSOR_DOWN},  {"left", DKEY_CURSOR_LEFT}, {"right", DKEY_CURSOR_RIGHT},
    {"zoom_in", DKEY_ZOOM_IN}, {"zoom_out", DKEY_ZOOM_OUT}, {"mark", DKEY_MARK},        {"goto", DKEY_GOTO},
    {"info", DKEY_INFO},
};

// Longest time an entry may name: about 49 days, far beyond any test.
constexpr U64 kLongestMs = 0xFFFFFFFFull;

// The contact indexes the code table unchecked, so callers pass only a contact that a lookup has
// found, never DKEY_NUM_KEYS.
void post(DKEY_ID contact, BOOLEAN bPressed) {
  constexpr U16 kEvKey = 1;  // EV_KEY
  DD_KEYBOARD_bPostInputEvent(kEvKey, g_DD_KEYBOARD_au16InputCode[contact], bPressed != FALSE ? 1 : 0);
}

// Accepts plain decimal digits only and leaves *value untouched on refusal. Ten digits cannot
// overflow the U64, so the range check can wait until the end: 4294967295 passes, 4294967296 does
// not.
bool read_ms(const std::string& word, U64* value) {
  if (word.empty() || word.size() > 10) return false;
  U64 v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<U64>(c - '0');
  }
  if (v > kLongestMs) return false;
  *value = v;
  return true;
}

// The script thread. s_mutex guards s_steps and s_running; s_cond (on the
// application clock) wakes the thread for a stop.
pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
// Must not be notified or waited on before svc_clock::cond_init has run; s_condReady records that.
pthread_cond_t s_cond;
pthread_cond_t s_ended = PTHREAD_COND_INITIALIZER;
bool s_condReady = false;
bool s_started = false;
bool s_running = false;
std::atomic<bool> s_stop{false};
std::vector<SIM_KEY_STEP> s_steps;
// The moment the script was started: its times count from there, not from
// whenever the thread gets its first turn on a busy machine.
U64 s_startNs = 0;

// Nobody joins this thread, so it detaches itself and reports its end through s_running and
// s_ended. Its first lock waits until SIM_KEYS_vStart has finished.
void* script_main(void*) {
  pthread_detach(pthread_self());
  pthread_mutex_lock(&s_mutex);
  const U64 start = s_startNs;
  for (const SIM_KEY_STEP& step : s_steps) {
    const U64 due = start + step.u64AtMs * 1000000ull;
    // A wake-up before the due time leads to another wait unless a stop was asked for.
    while (!s_stop.load() && svc_clock::wait_until(&s_cond, &s_mutex, due)) {
    }
    if (s_stop.load()) break;
    // Runs with s_mutex held: nothing called from here may start or stop the script, or it would
    // deadlock.
    post(step.contact, step.bPressed);
  }
  s_running = false;
  svc_clock::notify(&s_ended);
  pthread_mutex_unlock(&s_mutex);
  return nullptr;
}

// TORVEX_KEYS wins over the file even when it is set but empty.
std::string script_text() {
  if (const char* keys = std::getenv("TORVEX_KEYS")) return keys;
  std::string text;
  if (const char* file = std::getenv("TORVEX_KEYS_FILE")) SIM_KEYS_bReadScriptFile(file, &text);
  return text;
}

}  // namespace

BOOLEAN SIM_KEYS_bReadScriptFile(const char* pcPath, std::string* pText) {
  pText->clear();
  // Non-blocking: a pipe without a writer ends the reading instead of
  // holding the keypad's start.
  const int fd = open(pcPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    log_me("key script: %s cannot be read (%s)", pcPath, std::strerror(errno));
    return FALSE;
  }
  struct stat st {};
  // Opening a folder for reading succeeds, so it has to be told apart here.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    log_me("key script: %s is a folder, not a file", pcPath);
    close(fd);
    return FALSE;
  }
  // One byte beyond the bound tells a file that is too long.
  std::string text(SIM_KEYS_SCRIPT_MAX_BYTES + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, &text[got], text.size() - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // EAGAIN (a pipe with a writer but no data yet) counts as the end of the text, like end of
      // file; what was read so far is kept.
      if (n < 0 && errno != EAGAIN) {
        log_me("key script: %s cannot be read (%s)", pcPath, std::strerror(errno));
        close(fd);
        return FALSE;
      }
      break;
    }
  }
  close(fd);
  if (got > SIM_KEYS_SCRIPT_MAX_BYTES) {
    log_me("key script: %s is longer than %u bytes: the rest is ignored", pcPath, SIM_KEYS_SCRIPT_MAX_BYTES);
    got = SIM_KEYS_SCRIPT_MAX_BYTES;
  }
  text.resize(got);
  *pText = std::move(text);
  return TRUE;
}

BOOLEAN SIM_KEYS_bWindowContact(U32 u32SdlKey, DKEY_ID* pContact) {
  for (const WindowKey& k : kWindowMap) {
    if (k.sdl == u32SdlKey) {
      *pContact = k.contact;
      return TRUE;
    }
  }
  return FALSE;
}

// Installed as the window's key hook, so it runs on the panel thread and takes no lock of this
// script. Keys without a contact are dropped.
void SIM_KEYS_vWindowKey(U32 u32SdlKey, BOOLEAN bDown) {
  DKEY_ID contact = DKEY_NUM_KEYS;
  if (SIM_KEYS_bWindowContact(u32SdlKey, &contact) != FALSE) post(contact, bDown);
}

BOOLEAN SIM_KEYS_bContactOfName(const std::string& name, DKEY_ID* pContact) {
  for (const KeyName& k : kKeyNames) {
    if (name == k.name) {
      *pContact = k.contact;
      return TRUE;
    }
  }
  return FALSE;
}

// An entry is "<ms> <key name> <hold ms>", ended by a semicolon or a new line. "1000 menu 200"
// gives a press at 1000 and a release at 1200. A refused entry is logged and skipped; the others
// still count.
std::vector<SIM_KEY_STEP> SIM_KEYS_vParseScript(const std::string& text) {
  std::vector<SIM_KEY_STEP> steps;
  std::string entry;
  U32 number = 0;
  auto take = [&](std::string e) {
    // A remark ends with its entry, so a semicolon inside it starts a new entry.
    const size_t hash = e.find('#');
    if (hash != std::string::npos) e.erase(hash);
    std::istringstream words(e);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) return;
    ++number;
    U64 at = 0;
    U64 hold = 0;
    DKEY_ID contact = DKEY_NUM_KEYS;
    if (w.size() != 3 || !read_ms(w[0], &at) || SIM_KEYS_bContactOfName(w[1], &contact) == FALSE ||
        !read_ms(w[2], &hold)) {
      log_me("key script: entry %u refused: \"%.60s\"", number, e.c_str());
      return;
    }
    steps.push_back(SIM_KEY_STEP{at, contact, TRUE});
    // A hold of 0 adds no release: the contact stays pressed.
    if (hold != 0) steps.push_back(SIM_KEY_STEP{at + hold, contact, FALSE});
  };
  for (char c : text) {
    if (c == ';' || c == '\n') {
      take(entry);
      entry.clear();
    } else {
      entry += c;
    }
  }
  take(entry);
  // In time order; at equal times a press comes before a release, and the
  // script's own order is kept otherwise.
  std::stable_sort(steps.begin(), steps.end(), [](const SIM_KEY_STEP& a, const SIM_KEY_STEP& b) {
    if (a.u64AtMs != b.u64AtMs) return a.u64AtMs < b.u64AtMs;
    // With "100 up 50; 150 down 10" the press of down precedes the release of up, both at 150.
    return a.bPressed > b.bPressed;
  });
  return steps;
}

void SIM_KEYS_vStart() {
  pthread_mutex_lock(&s_mutex);
  if (s_started) {
    pthread_mutex_unlock(&s_mutex);
    return;
  }
  s_started = true;
  if (!s_condReady) {
    svc_clock::cond_init(&s_cond);
    s_condReady = true;
  }
  SIM_FB_vSetKeyHook(SIM_KEYS_vWindowKey);
  const std::string text = script_text();
  s_steps = SIM_KEYS_vParseScript(text);
  // An earlier stop leaves the flag set, which would end the new thread before its first step.
  s_stop.store(false);
  if (!s_steps.empty()) {
    log_me("key script: %zu contact changes", s_steps.size());
    s_startNs = svc_clock::mono_ns();
    // Set before the thread exists, so a stop that comes before its first turn still waits for it.
    // Cleared again if creation fails, or that stop would wait forever.
    s_running = true;
    if (L_UTILS_threadCreateSimpleThread("keyscript", script_main, nullptr) == 0) s_running = false;
  }
  pthread_mutex_unlock(&s_mutex);
}

void SIM_KEYS_vStop() {
  pthread_mutex_lock(&s_mutex);
  s_stop.store(true);
  if (s_condReady) svc_clock::notify(&s_cond);
  while (s_running) svc_clock::wait(&s_ended, &s_mutex);
  pthread_mutex_unlock(&s_mutex);
}

void SIM_KEYS_vResetForTests() {
  // The thread must be gone before s_steps is cleared, since it iterates over that list.
  SIM_KEYS_vStop();
  pthread_mutex_lock(&s_mutex);
  s_started = false;
  s_steps.clear();
  pthread_mutex_unlock(&s_mutex);
  SIM_FB_vSetKeyHook(nullptr);
}
