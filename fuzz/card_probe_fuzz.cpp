// The card probes: a lake-chart card's info file as the slot probe reads it
// (against a reading of the lines of our own), and the slot kind of a card
// whose folders and files the input chooses, set-up file and info file
// bytes included (against the probe's rules). The probe must give one of
// the kinds its rules allow, never read out of bounds or crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>

#include "chart/t_chart_cards.h"
#include "fuzz_env.h"
#include "runtime/path_map.h"

namespace {

// The lines as fgets into 256 bytes reads them.
SC_MAP_CARD_TYPE reference_kind(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  for (int line = 1; line <= 6 && at < text.size(); ++line) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (end - at > 255) end = at + 255;
    // The probe compares C strings: a zero byte ends the line's text.
    std::string l = text.substr(at, end - at);
    l = l.substr(0, l.find('\0'));
    at = end;
    if (line == 2 && l.size() >= 7 && strncasecmp(l.c_str(), "Satview", 7) == 0) return SATVIEW;
    if (line == 6 && l.rfind("Louisiana Delta 1", 0) == 0) return SATVIEW;
  }
  return UNKNOWN;
}

void write(const std::string& path, const uint8_t* data, size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string s_card;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  fuzz_env::use_temp_root({"/mnt"}, {});
  s_card = path_map::map("/mnt/mmc0/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_CHECK(T_CHART_eMinfoKind(reinterpret_cast<const char*>(data), size) == reference_kind(data, size));
  if (size < 3) return 0;
  // Byte 0 chooses what the card holds; bytes 1 and 2 are the set-up file's
  // prefix; the rest is the info file.
  const uint8_t holds = data[0];
  std::error_code ignored;
  std::filesystem::remove_all(s_card, ignored);
  std::filesystem::create_directories(s_card);
  if (holds & 1) std::filesystem::create_directories(s_card + "VENDOR/Charts");
  const bool setup = (holds & 2) != 0;
  if (setup) {
    uint8_t bytes[24] = {};
    bytes[8] = data[1];
    bytes[9] = data[2];
    write(s_card + "ScMaster/setup.bin", bytes, sizeof bytes);
  }
  const bool prefixUsable = data[1] != 0 && data[2] != 0 && data[1] != '/' && data[2] != '/';
  const bool minfo = (holds & 4) != 0 && prefixUsable;
  if (minfo) {
    const char name[] = {static_cast<char>(data[1]), static_cast<char>(data[2]), 0};
    write(s_card + "ScMaster/" + name + "minfo.txt", data + 3, size - 3);
  }
  if (holds & 8) write(s_card + "lakes/lakelist.txt", data, 0);
  if (holds & 16) write(s_card + "lakes/scqvcg.bin", data, 0);
  if (holds & 32) write(s_card + "ScMaster/mwgrddef.bin", data, 0);
  if (holds & 64) {
    if (holds & 128) {
      std::filesystem::create_directories(s_card + "aer/Scmaster");
    } else {
      write(s_card + "aer/Scmaster", data, 0);
    }
  }
  const SC_MAP_CARD_TYPE kind = T_CHART_eProbeSlot(0);
  SC_MAP_CARD_TYPE expected = UNKNOWN;
  if (holds & 1) {
    expected = VENDOR;
  } else if (!setup) {
    expected = UNKNOWN;
  } else if (minfo) {
    expected = reference_kind(data + 3, std::min<size_t>(size - 3, 6 * 256));
  } else if (holds & 8) {
    expected = (holds & 16) ? CATCHSIGNAL : UNKNOWN;
  } else if (holds & 32) {
    expected = EDGEMARKS;
  } else {
    expected = (holds & 64) && (holds & 128) ? SHOALCRAFT_PLUS : SHOALCRAFT;
  }
  FUZZ_CHECK(kind == expected);
  return 0;
}
