/*
 * Builds device folder names, joins and takes apart file names, and finds card files whose names
 * differ in letter case. New names are assembled as strings, measured, and then copied into a
 * block that passes to the caller. Device folders go through path_map, so the functions that
 * recognise a device part first allow for the mapped root or card prefix.
 */
#include "runtime/u_file.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"

namespace {

char* new_name_block() { return static_cast<char*>(H_MEMORY_pvCalloc(1, U_FILE_NAME_SIZE)); }

// Copies `text` into a new name block; null (logged) when it does not fit.
char* name_block_of(const std::string& text) {
  // The extra 1 is the terminator: 126 characters fit and 127 are refused.
  if (text.size() + 1 > U_FILE_NAME_SIZE) {
    log_me("file name refused, %zu characters: %.60s...", text.size(), text.c_str());
    return nullptr;
  }
  char* out = new_name_block();
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// The length of the root prefix of a mapped host path ("" for root "/").
size_t root_prefix(const char* name) {
  const std::string& root = path_map::root();
  if (root == "/") return 0;
  // The "/" after the root keeps a root "/tmp/a" from matching "/tmp/ab/x".
  if (std::strncmp(name, root.c_str(), root.size()) == 0 && name[root.size()] == '/') return root.size();
  return 0;
}

}  // namespace

char* U_FILE_psCreateDeviceName(const char* psDevice, const int numUnit) {
  if (psDevice == nullptr) return nullptr;
  // Expects units 0 to 9, which give a single digit character.
  const char unit = static_cast<char>('0' + numUnit);
  std::string unit_path;
  if (std::strcmp(psDevice, "mmc") == 0) {
    unit_path = std::string("/mnt/mmc") + unit + "/";
  } else if (std::strcmp(psDevice, "mvn") == 0) {
    unit_path = numUnit == 0 ? std::string("/usr/torvex/") : std::string("/usr/torvex/data") + unit + "/";
  } else {
    unit_path = std::string("/usr/torvex/") + psDevice + unit + "/";
  }
  // The size limit applies to the mapped path, so a long root leaves less room.
  return name_block_of(path_map::map(unit_path));
}

char* U_FILE_psComposeFileName(const char* psDevice, const char* psFileName) {
  if (psDevice == nullptr || psFileName == nullptr) return nullptr;
  return name_block_of(std::string(psDevice) + psFileName);
}

BOOLEAN U_FILE_bCheckExtension(const char* pcFileName, const char* pcExtension) {
  if (pcFileName == nullptr || pcExtension == nullptr) return FALSE;
  const size_t ext = std::strlen(pcExtension);
  const size_t len = std::strlen(pcFileName);
  // A name must be longer than the extension by at least the dot, which also keeps the index below
  // from going under 0.
  if (ext == 0 || len < ext + 1) return FALSE;
  if (pcFileName[len - ext - 1] != '.') return FALSE;
  return strcasecmp(pcFileName + len - ext, pcExtension) == 0 ? TRUE : FALSE;
}

void U_FILE_vAddExtension(char* pcFileName, const char* pcExtension) {
  if (pcFileName == nullptr || pcExtension == nullptr) return;
  const size_t len = strnlen(pcFileName, U_FILE_NAME_SIZE);
  const size_t ext = std::strlen(pcExtension);
  // Counts the name, the dot, the extension and the terminator: with a three-letter extension the
  // name may have up to 122 characters.
  if (len + 1 + ext + 1 > U_FILE_NAME_SIZE) {
    log_me("extension %.16s refused: the name would not fit", pcExtension);
    return;
  }
  pcFileName[len] = '.';
  std::memcpy(pcFileName + len + 1, pcExtension, ext + 1);
}

void U_FILE_vIsolateFileName(const char* pcFullName, char* pShortName) {
  if (pcFullName == nullptr || pShortName == nullptr) return;
  const char* slash = std::strrchr(pcFullName, '/');
  const char* part = slash != nullptr ? slash + 1 : pcFullName;
  const size_t n = strnlen(part, U_FILE_NAME_SIZE - 1);
  std::memcpy(pShortName, part, n);
  pShortName[n] = '\0';
}

void U_FILE_vMarkDeviceName(char* pFileName) {
  if (pFileName == nullptr) return;
  char* name = pFileName + root_prefix(pFileName);
  if (name[0] != '/') return;
  // Any absolute path that does not start with "/mnt" counts as flash, so "/usr/torvex/x" becomes
  // "/".
  if (std::strncmp(name + 1, "mnt", 3) != 0) {
    name[1] = '\0';
    return;
  }
  // Cuts after the first digit, so "/mnt/mmc0/a" becomes "/mnt/mmc0"; a path without a digit stays
  // whole.
  for (char* p = name + 4; *p != '\0'; ++p) {
    if (*p >= '0' && *p <= '9') {
      p[1] = '\0';
      return;
    }
  }
}

// Works from left to right through the parts, correcting pOut in place. The input is copied first,
// so pcName and pOut may be the same buffer.
bool U_FILE_bResolveCardName(const char* pcName, char* pOut, size_t size) {
  if (pcName == nullptr || pOut == nullptr || size == 0) return false;
  const std::string name = pcName;
  if (name.size() + 1 > size) {
    log_me("card name refused, %zu characters: %.60s...", name.size(), name.c_str());
    return false;
  }
  std::memcpy(pOut, name.c_str(), name.size() + 1);
  // Only the parts below a card slot's folder ("/mnt/mmc<d>/") are matched.
  const std::string slots = path_map::map("/mnt/mmc");
  if (name.compare(0, slots.size(), slots) != 0 || name.size() < slots.size() + 2 || name[slots.size() + 1] != '/') {
    return true;
  }
  size_t start = slots.size() + 2;
  while (start < name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Read back from pOut, not from name, so the parent folders already have the case found on the
    // card and opendir can find them.
    const std::string folder(pOut, start);
    const std::string part = name.substr(start, end - start);
    struct stat st {};
    const std::string exact = folder + part;
    // An exact match wins without a folder scan; an empty part comes from a doubled "/".
    if (!part.empty() && stat(exact.c_str(), &st) != 0) {
      if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
          // Same length, so the result keeps its length and still fits.
          if (std::strlen(e->d_name) == part.size() && strcasecmp(e->d_name, part.c_str()) == 0) {
            std::memcpy(pOut + start, e->d_name, part.size());
            break;
          }
        }
        closedir(dir);
      }
    }
    // After the last part, end is the name's length, so this step ends the loop.
    start = end + 1;
  }
  return true;
}
