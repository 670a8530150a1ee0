// The shared main of the benchmark programs (ratio_main.cpp).
#pragma once

namespace bench_support {
// Called once before the benchmarks run; a program that must prepare
// something (a device, the environment) defines it, the others keep the
// empty default.
void before_run();
}  // namespace bench_support
