// The kit's porting calls before the unit connects them: each default does
// the least, and a chart-file read with nothing to read from ends the unit.
#include <string>

#include <gtest/gtest.h>

#include "support/fatal_log.h"
#include "vendorkit/vendorkit_hooks.h"

namespace {

TEST(VendorKitHooks, DefaultsGiveNothingAndSayNothingHappened) {
  // This is the table in force, not VENDORKIT_defaultHooks(), so the test depends on no earlier
  // test having left a table of its own installed.
  const VENDORKIT_HOOKS& h = VENDORKIT_hooks();
  char path[] = "A0001.AP";
  EXPECT_EQ(h.ap_CheckFile(0, path), 0);
  EXPECT_EQ(h.T_CHART_pvMalloc(64), nullptr);

  GL_POLYFILL fill{{0, 0, 99, 99}, {}, 0};
  const SINT square[] = {10, 10, 20, 10, 20, 20, 10, 20};
  EXPECT_EQ(h.U_POLY_eClipSegment(&fill, square, 4), VENDOR_ERR_UNAVAILABLE);
  EXPECT_EQ(fill.batches, 0);
  EXPECT_TRUE(fill.added.empty());

  // Starting from 7 and 8, and from 1.5 and 2.5 below, lets a conversion that fails be told apart
  // from one that clears its output: zeros at the start would hide the difference.
  POINT pt{7, 8};
  EXPECT_EQ(h.nv_DegrToMeter(10.0, 20.0, &pt), VENDOR_ERR_UNAVAILABLE);
  EXPECT_EQ(pt.x, 7);
  EXPECT_EQ(pt.y, 8);
  double lat = 1.5, lon = 2.5;
  EXPECT_EQ(h.nv_MeterToDegr(&pt, &lat, &lon), VENDOR_ERR_UNAVAILABLE);
  EXPECT_EQ(lat, 1.5);
  EXPECT_EQ(lon, 2.5);
}

// A read cannot return without its bytes, and no cache holds a jump buffer.
class VendorKitHooksDeathTest : public ::testing::TestWithParam<int> {};

// Hands the readers real storage, so the lack of a data source is what ends the process. Cases 0
// to 8 read through a chart context and 9 to 13 through a cursor; the test picks its expected
// message by that split at 9.
void read_through_default(int which) {
  const VENDORKIT_HOOKS& h = VENDORKIT_defaultHooks();
  CHARTCONTEXT2 c2{0, 0};
  CHART_CONTEXT c{0, 0};
  UCHAR bytes[4] = {};
  UCHAR* cursor = bytes;
  switch (which) {
    case 0: h.ch2_ReadBlock(bytes, 4, &c2); break;
    case 1: h.ch2_ReadByte(&c2); break;
    case 2: h.ch2_ReadWord(&c2); break;
    case 3: h.ch2_ReadLong(&c2); break;
    case 4: h.ch_ReadBlock(&c, 4, bytes); break;
    case 5: h.ch_ReadByte(&c); break;
    case 6: h.ch_ReadWord(&c); break;
    case 7: h.ch_GetChUDblWord(&c); break;
    case 8: h.ch_GetChSDblWord(&c); break;
    case 9: h.ch_ReadByteCache(&cursor); break;
    case 10: h.ch_ReadWordCache(&cursor); break;
    case 11: h.ch_GetChUDblWordCache(&cursor); break;
    case 12: h.ch_GetChSDblWordCache(&cursor); break;
    case 13: h.ch_ReadFloatCache(&cursor); break;
  }
}

TEST_P(VendorKitHooksDeathTest, DefaultReadEndsTheUnit) {
  // In this style the child is a fresh run of the test binary that reaches the statement again,
  // not a bare fork of a process that may hold threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test_support::FatalLogFolder folder;
  EXPECT_EXIT(read_through_default(GetParam()), ::testing::ExitedWithCode(10), "");
  // The read died in another process, so the parent takes the message from the folder's log after
  // the child has ended.
  const std::string text = folder.log();
  const char* expected =
      GetParam() < 9 ? "Chart-file read with no chart-file cache." : "Chart table read with no chart readers.";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

// Range leaves out its end: 0 to 13, the cases of the switch. A new reader needs a case, a higher
// end here and a place on the right side of the 9.
INSTANTIATE_TEST_SUITE_P(Reads, VendorKitHooksDeathTest, ::testing::Range(0, 14));

}  // namespace
