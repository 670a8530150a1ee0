// Small utilities on texts.
#pragma once

// A copy of `text` in message memory (H_MEMORY_pvMalloc of its length + 1);
// the caller frees it with H_MEMORY_vFree. Null for a null text.
char* U_UTILS_strdup(const char* text);
