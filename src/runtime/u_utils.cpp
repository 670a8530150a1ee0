#include "runtime/u_utils.h"

#include <algorithm>
#include <cstring>

#include "runtime/h_memory.h"

char* U_UTILS_strdup(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t len = std::strlen(text);
  // A text longer than the largest block meets the allocator's fatal path.
  const size_t bytes = std::min<size_t>(len + 1, 0xFFFFFFFFu);
  auto* copy = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(bytes)));
  std::memcpy(copy, text, len + 1);
  return copy;
}
