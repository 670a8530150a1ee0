// The accessory JSON reader: the input as a text, then a fixed text whose
// tree is checked exactly, so that whatever the first decode left behind
// (token, pending number) shows in the second.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "accessory/u_json_decoder.h"
#include "fuzz_env.h"

namespace {

// Links, slot indexes and the limits of the data model hold in every node.
void check_tree(JSON_decoder jo, int depth) {
  FUZZ_CHECK(depth < JSON_STACK_DEPTH);
  FUZZ_CHECK(jo->iCount >= 0 && jo->iCount <= JSON_MAX_SLOTS);
  FUZZ_CHECK(std::memchr(jo->key, 0, JSON_KEY_BYTES) != nullptr);
  if (jo->type == JSON_TYPE_STRING) FUZZ_CHECK(std::strlen(JSON_util_get_string(jo)) < JSON_TOKEN_BYTES);
  if (jo->type != JSON_TYPE_OBJECT && jo->type != JSON_TYPE_ARRAY) {
    FUZZ_CHECK(jo->iCount == 1);
    return;
  }
  for (int i = 0; i < jo->iCount; ++i) {
    JSON_decoder c = JSON_util_get_child(jo, i);
    FUZZ_CHECK(c != nullptr && c->parent == jo && c->iDepth == i);
    check_tree(c, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JSON_decoder first = new_JSON_decoder_bytes(reinterpret_cast<const char*>(data), size);
  if (first != nullptr) {
    FUZZ_CHECK(first->parent == nullptr);
    check_tree(first, 0);
    JSON_print(first);
    JSON_decoder_done(first);
  }
  static const char kSecond[] = R"({"k":[12,-2.5,"s",true],"n":7})";
  JSON_decoder second = new_JSON_decoder(kSecond);
  FUZZ_CHECK(second != nullptr && JSON_util_get_child_count(second) == 2);
  JSON_decoder k = JSON_util_get_child(second, 0);
  FUZZ_CHECK(JSON_util_get_type(k) == JSON_TYPE_ARRAY && JSON_util_get_child_count(k) == 4);
  FUZZ_CHECK(JSON_util_get_int64(JSON_util_get_child(k, 0)) == 12);
  FUZZ_CHECK(JSON_util_get_real(JSON_util_get_child(k, 1)) == -2.5);
  FUZZ_CHECK(std::strcmp(JSON_util_get_string(JSON_util_get_child(k, 2)), "s") == 0);
  FUZZ_CHECK(JSON_util_get_type(JSON_util_get_child(k, 3)) == JSON_TYPE_BOOLEAN_TRUE);
  FUZZ_CHECK(JSON_util_get_int64(JSON_util_get_child(second, 1)) == 7);
  JSON_decoder_done(second);
  return 0;
}
