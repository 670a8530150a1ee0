// The one mapping of the unit's absolute platform paths ("/dev/…", "/sys/…",
// "/mnt/mmc%d", "/usr/torvex", "/tmp/torvex") onto the host.
//
// The root comes from the environment variable TORVEX_ROOT (default "/"), so a
// test or a desktop run keeps every device file, card slot and temporary file
// inside a folder of its own and never writes elsewhere on the host.
#pragma once

#include <string>
#include <string_view>

namespace path_map {

// The root folder in force ("/" when TORVEX_ROOT is unset or empty), without a
// trailing slash except for "/" itself. Read from the environment once.
const std::string& root();

// The host path for a path of the unit: root() + path for an absolute path,
// the path unchanged for a relative one.
std::string map(std::string_view unit_path);

// Tests only: forget the cached root so that TORVEX_ROOT is read again.
void reset_for_tests();

}  // namespace path_map
