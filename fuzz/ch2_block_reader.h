// The fuzz input as a chart file behind the chart kit's block-read hook
// (`ch2_ReadBlock`): a read outside it jumps back to the run's setjmp on
// `s_back`, as a card read that fails ends the kit's walk of a chart.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vendorkit/vendorkit_hooks.h"

namespace ch2_block_reader {

inline const uint8_t* s_data = nullptr;
inline size_t s_size = 0;
inline std::jmp_buf s_back;

inline void read_block(UCHAR* buffer, SINT n, CHARTCONTEXT2* ctx) {
  if (n < 0 || ctx->ChartId != 0 || uint64_t{ctx->Address} + static_cast<uint64_t>(n) > s_size) std::longjmp(s_back, 1);
  std::memcpy(buffer, s_data + ctx->Address, static_cast<size_t>(n));
  ctx->Address += static_cast<UINT32>(n);
}

}  // namespace ch2_block_reader
