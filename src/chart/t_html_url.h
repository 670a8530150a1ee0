// "file" URLs of pilot-book pages and the card file names they stand for.
// Links are resolved by the rules for relative URLs (Debian's URI parser,
// with "." and ".." segments removed). Returned names and URLs are blocks of
// the system allocator that the caller frees (H_MEMORY_vFree).
#pragma once

#include "runtime/types.h"

// The local file name of `url` resolved against `base` (null or empty: none).
// Null when the URL or base does not parse, when the result is not absolute,
// or when its access is other than "file" or "cache". A ";" or "?" part (and
// a "#" part) is cut off, and a path that begins with "//mnt/mmc" loses its
// first '/'.
char* HTWWWToLocal(const char* url, const char* base);
// `access` ":///" and the local name, each '\' of it turned into '/'.
char* HTLocalToWWW(const char* local, const char* access);
// TRUE when the URL names its access (a scheme before a ':').
BOOLEAN HTURL_isAbsolute(const char* url);
