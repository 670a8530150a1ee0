// The kit stand-in's polygon filler keeps what it is given in its context.
#include <gtest/gtest.h>

#include "vendorkit/vendor_kit_geometry.h"

namespace {

// Points gather in call order across batches. An empty batch with a null pointer is accepted and
// still counted, hence three batches but three points from only two of them.
TEST(VendorKitGeometry, PolyFillAddVerticesRecordsEachBatch) {
  GL_POLYFILL fill{{0, 0, 799, 479}, {}, 0};
  const POINT first[] = {{1, 2}, {3, 4}};
  const POINT second[] = {{5, 6}};
  EXPECT_EQ(gr_PolyFillAddVertices(&fill, first, 2), VENDOR_OK);
  EXPECT_EQ(gr_PolyFillAddVertices(&fill, second, 1), VENDOR_OK);
  EXPECT_EQ(gr_PolyFillAddVertices(&fill, nullptr, 0), VENDOR_OK);
  EXPECT_EQ(fill.batches, 3);
  ASSERT_EQ(fill.added.size(), 3u);
  EXPECT_EQ(fill.added[0].x, 1);
  EXPECT_EQ(fill.added[1].y, 4);
  EXPECT_EQ(fill.added[2].x, 5);
  EXPECT_EQ(fill.added[2].y, 6);
}

// A null pointer is refused once the count is above zero. Refused calls leave both the batch count
// and the gathered points as they were.
TEST(VendorKitGeometry, PolyFillAddVerticesRefusesBadArguments) {
  GL_POLYFILL fill{{0, 0, 10, 10}, {}, 0};
  const POINT one[] = {{1, 1}};
  EXPECT_EQ(gr_PolyFillAddVertices(nullptr, one, 1), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(gr_PolyFillAddVertices(&fill, one, -1), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(gr_PolyFillAddVertices(&fill, nullptr, 2), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(fill.batches, 0);
  EXPECT_TRUE(fill.added.empty());
}

}  // namespace
