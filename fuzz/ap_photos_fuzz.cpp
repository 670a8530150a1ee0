// The kit's photo reads: the input is a chart's photo index, served through
// the kit's read hook as the chart-file cache serves it (a read beyond the
// end jumps back out, as a read error does in the unit), and also a photo
// image file read into a buffer. Every query must end in one of its results
// with at most ten photos a batch; every image read must end in a result and
// write only inside its buffer.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ch2_block_reader.h"
#include "fuzz_env.h"
#include "runtime/path_map.h"
#include "vendorkit/ap_photos.h"
#include "vendorkit/iit_image.h"

namespace {

using ch2_block_reader::read_block;
using ch2_block_reader::s_back;
using ch2_block_reader::s_data;
using ch2_block_reader::s_size;

bool query_result(ERRORCODE code) {
  return code == VENDOR_OK || code == AP_MORE_PHOTOS || code == AP_NO_MORE_PHOTOS || code == VENDOR_ERR_FORMAT;
}

AP_TOPDOWN_INFO_PHOTOS s_info;
VENDORKIT_HOOKS s_hooks;
std::string s_image;
// The buffer with a guard band on both sides that no read may touch.
constexpr U32 kSide = 48;
constexpr size_t kGuard = 64;
COLOR s_buffer[kGuard + kSide * kSide + kGuard];

void query() {
  // The whole world at three ranges, then a small area; each query to its end.
  const AP_POINT areas[][2] = {{{-20038300, -15433198}, {20038300, 15433198}}, {{0, 0}, {1000, 1000}},
                               {{19000000, -100}, {-19000000, 100}}};
  for (const auto& area : areas) {
    for (const float range : {0.0f, 10.0f, 65535.0f}) {
      ERRORCODE code = ap_GetBestTopdownPhotosInfoInViewInDevice(0, TRUE, &area[0], &area[1], range, &s_info);
      for (int batches = 0;; ++batches) {
        FUZZ_CHECK(query_result(code));
        FUZZ_CHECK(s_info.iNoOfPhotos <= AP_BATCH);
        for (int k = 0; k < s_info.iNoOfPhotos; ++k) {
          FUZZ_CHECK(std::memchr(s_info.sAp_TopDown_Info[k].ucFilePath, 0, AP_NAME_BYTES) != nullptr);
        }
        if (code != AP_MORE_PHOTOS) break;
        FUZZ_CHECK(batches < AP_MAX_PHOTOS / AP_BATCH + 1);
        code = ap_GetBestTopdownPhotosInfoInViewInDevice(0, FALSE, nullptr, nullptr, 0, &s_info);
      }
    }
  }
}

void read_image(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(s_image.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (COLOR& c : s_buffer) c = 0xA5A5;
  IIT_IMAGE image{s_buffer + kGuard, kSide, kSide, 2, kSide * kSide * 2};
  // Rectangles from the input's first bytes: any sizes, any places.
  auto value = [&](size_t at) { return at < size ? static_cast<S32>(static_cast<int8_t>(data[at])) : 0; };
  const IIT_RECT src{value(16), value(17), value(18) * 3, value(19) * 3};
  const IIT_RECT dst{value(20), value(21), value(22), value(23)};
  const ERRORCODE code = iitReadImage(s_image.c_str(), &image, &src, &dst);
  FUZZ_CHECK(code == VENDOR_OK || code == VENDOR_ERR_FORMAT);
  for (size_t i = 0; i < kGuard; ++i) FUZZ_CHECK(s_buffer[i] == 0xA5A5 && s_buffer[kGuard + kSide * kSide + i] == 0xA5A5);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::start_services();
  fuzz_env::use_temp_root({"/tmp"}, {"/tmp/photo.tpg"});
  s_image = path_map::map("/tmp/photo.tpg");
  s_hooks = VENDORKIT_defaultHooks();
  s_hooks.ch2_ReadBlock = read_block;
  VENDORKIT_vSetHooks(&s_hooks);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_data = data;
  s_size = size;
  if (setjmp(s_back) == 0) query();
  read_image(data, size);
  return 0;
}
