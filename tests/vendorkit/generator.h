// The chart generator of tools/charts run at test time, and a shell runner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace generator {

// Runs a shell command; its output (stdout and stderr); *status its exit status.
std::string run(const std::string& command, int* status);
// Whether `gmt` is on the PATH.
bool have_gmt();
// Writes a chart of one region (degrees; east west of west crosses 180) at a
// GSHHG resolution into `path`; the generator's output on failure, else "".
// With `companions` its guide and photo files beside it and the photos in
// PHOTOS/ beside them.
std::string region(const std::string& path, double west, double south, double east, double north,
                   const std::string& resolution, bool companions = false);
// Writes one file of the world pyramid (by its name) into `dir`.
std::string world(const std::string& dir, const std::string& name);
// A file's bytes.
std::vector<std::uint8_t> bytes(const std::string& path);

}  // namespace generator
