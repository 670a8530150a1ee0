// Where the benchmarks find the checkout, whose tools make their data. The path is
// compiled into one file (source_dir.cpp), not into every benchmark, so the other
// objects are the same in every checkout and the compiler cache serves a fresh clone.
#pragma once

namespace bench_support {
const char* source_dir();
}  // namespace bench_support

#define TORVEX_SOURCE_DIR (::bench_support::source_dir())
