/*
 * Hands callers the path that the TORVEX_SOURCE_PATH macro holds at compile time.
 */
#include "source_dir.h"

namespace bench_support {
const char* source_dir() { return TORVEX_SOURCE_PATH; }
}  // namespace bench_support
