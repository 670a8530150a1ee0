// The database items the overlay's pieces read: each value, or the caller's
// fallback when the item is missing or not valid.
#pragma once

#include "runtime/h_database.h"
#include "runtime/types.h"

namespace overlay_items {

inline U32 fetch_u32(const char (&id)[5], U32 fallback) {
  U32 v = fallback;
  return H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr) != FALSE ? v : fallback;
}
inline S32 fetch_s32(const char (&id)[5], S32 fallback) {
  S32 v = fallback;
  return H_DATABASE_bFetchS32(FOURCC(id), &v, nullptr, nullptr) != FALSE ? v : fallback;
}
inline float fetch_float(const char (&id)[5], float fallback) {
  float v = fallback;
  return H_DATABASE_bFetchFloat(FOURCC(id), &v, nullptr, nullptr) != FALSE ? v : fallback;
}
inline BOOLEAN fetch_bool(const char (&id)[5], BOOLEAN fallback) {
  BOOLEAN v = fallback;
  return H_DATABASE_bFetchBoolean(FOURCC(id), &v, nullptr, nullptr) != FALSE ? v : fallback;
}

}  // namespace overlay_items
