/*
 * Turns the brightness level held under "SBAK" into text written to sysfs files.
 * H_BACKLIGHT_vSetup reads the revision, sets the default and subscribes the mailbox, then applies
 * the stored level. Stepping and restoring only update the database entry; the brightness file is
 * written by H_BACKLIGHT_vChangeIntensity, which they do not call.
 */
#include "board/h_backlight.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "text/phrases.h"

namespace {

// Indexed by level, so the order and the 11 rows must match DISPLAY_BACKLIGHT: level 7 gives 113.
constexpr std::array<BACKLIGHT_LEVELS, 11> s_nBacklightLevels = {{
    {1, 1},
    {2, 2},
    {4, 4},
    {10, 10},
    {25, 25},
    {50, 50},
    {75, 75},
    {113, 113},
    {150, 150},
    {200, 200},
    {250, 250},
}};
static_assert(s_nBacklightLevels[7].digital == 113 && s_nBacklightLevels[10].digital == 250);

constexpr FOURCHARID kSBAK = FOURCC("SBAK");

int s_nRevisionBits = 0;
DISPLAY_BACKLIGHT s_BacklightLevelSaved = DISPLAY_BACKLIGHT_OFF;

// Writes to an existing attribute file only, as sysfs allows: a missing
// file is skipped, never created.
void write_text(const char* unit_path, const char* text) {
  // O_TRUNC matters for the plain files of the simulated board: writing "50" over "250" without it
  // would leave "500".
  const int fd = ::open(path_map::map(unit_path).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return;
  const size_t n = std::strlen(text);
  if (::write(fd, text, n) != static_cast<ssize_t>(n)) log_me("backlight: short write to %s", unit_path);
  ::close(fd);
}

// The level may be used only when this returns true: the fetch must succeed and the value must be
// marked valid.
bool read_level(S32* level) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchS32(kSBAK, level, &valid, nullptr) != FALSE && valid != FALSE;
}

// mkdir -p of the folders of a host path.
void make_parents(const std::string& path) {
  // Starts at 1 to skip the leading slash: "/a/b/c" makes "/a" and "/a/b" but not the last part.
  // mkdir failures are ignored, so folders that already exist do no harm.
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    ::mkdir(path.substr(0, i).c_str(), 0755);
  }
}

}  // namespace

int H_BACKLIGHT_nPwmValue(S32 level) {
  if (level < 0 || level >= static_cast<S32>(s_nBacklightLevels.size())) return -1;
  return s_nBacklightLevels[static_cast<size_t>(level)].digital;
}

void H_BACKLIGHT_vSetup(MBOX mailbox) {
  s_nRevisionBits = 0;
  if (FILE* f = std::fopen(path_map::map(REVISION_BITS).c_str(), "r")) {
    // At most four characters are read and the fifth byte is for the terminator; text that is not
    // a number gives 0.
    char text[5] = {};
    const size_t n = std::fread(text, 1, 4, f);
    text[n] = 0;
    std::fclose(f);
    s_nRevisionBits = static_cast<int>(std::strtol(text, nullptr, 10));
  }
  log_me("klv %s:%d Revision bits = 0x%08x", "h_backlight.cpp", __LINE__, static_cast<unsigned>(s_nRevisionBits));

  BOOLEAN ice = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SICE"), &ice, nullptr, nullptr);
  const S32 fallback = ice != FALSE ? DISPLAY_BACKLIGHT_7 : DISPLAY_BACKLIGHT_DEFAULT;
  H_DATABASE_bUpdateEverythingS32(kSBAK, fallback, P_DEFAULT_SETTING, D_UNKNOWN, Pwr_Light, DB_NEVER_EXPIRES);
  H_DATABASE_bRegisterForDataWithConditions(kSBAK, mailbox, TRUE, FALSE, FALSE);

  S32 level = 0;
  if (!read_level(&level)) {
    H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(fallback));
    return;
  }
  // A level too dim to find the menu by is raised.
  if (level <= DISPLAY_BACKLIGHT_4) level = DISPLAY_BACKLIGHT_5;
  // A stored 3 has become 5 here, so 50 goes to the brightness file and 5 back to "SBAK".
  if (level <= DISPLAY_BACKLIGHT_MAX) H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(level));
  H_DATABASE_bUpdateValueS32(kSBAK, level, P_NORMAL);
}

void H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT intensityIndex) {
  const int value = H_BACKLIGHT_nPwmValue(intensityIndex);
  if (value < 0) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  write_text(BRIGHTNESS_DIGITAL, text);
}

void H_BACKLIGHT_vEnableDisableBacklight(BOOLEAN bOn) { write_text(BACKLIGHT_PWM_RUN, bOn != FALSE ? "1" : "0"); }

BOOLEAN H_BACKLIGHT_bChange(S32 s32Amount) {
  S32 level = 0;
  if (!read_level(&level) || s32Amount == 0) return FALSE;
  if (s32Amount > 0) {
    if (level > DISPLAY_BACKLIGHT_HIGH) return FALSE;
    // From 8, a step of 5 gives 13 and is held at 10.
    level = level + s32Amount > DISPLAY_BACKLIGHT_MAX ? DISPLAY_BACKLIGHT_MAX : level + s32Amount;
  } else {
    if (level <= DISPLAY_BACKLIGHT_OFF) return FALSE;
    // From 2, a step of -3 gives -1 and is held at 0.
    level = level + s32Amount < DISPLAY_BACKLIGHT_OFF ? DISPLAY_BACKLIGHT_OFF : level + s32Amount;
  }
  H_DATABASE_bUpdateValueS32(kSBAK, level, P_NORMAL);
  return TRUE;
}

void H_BACKLIGHT_vSave() {
  S32 level = 0;
  // A failed read leaves the earlier saved level in place.
  if (read_level(&level)) s_BacklightLevelSaved = static_cast<DISPLAY_BACKLIGHT>(level);
}

void H_BACKLIGHT_vRestore() { H_DATABASE_bUpdateValueS32(kSBAK, s_BacklightLevelSaved, P_NORMAL); }

void H_BACKLIGHT_vProcessRevisionBits(U32 /*RevisionBits*/) {}

int H_BACKLIGHT_nRevisionBits() { return s_nRevisionBits; }

void H_BACKLIGHT_vProvideSimulated() {
  if (path_map::root() == "/") return;
  const struct {
    const char* path;
    const char* text;
  } files[] = {{BRIGHTNESS_DIGITAL, "250"}, {BACKLIGHT_PWM_RUN, "1"}, {REVISION_BITS, "0"}};
  for (const auto& f : files) {
    const std::string host = path_map::map(f.path);
    struct stat st {};
    // Existing files keep their contents, so a brightness written earlier survives this call.
    if (::stat(host.c_str(), &st) == 0) continue;
    make_parents(host);
    if (FILE* out = std::fopen(host.c_str(), "w")) {
      std::fputs(f.text, out);
      std::fclose(out);
    }
  }
}
