// The chart image cache: the allocator that trades image slices for the
// chart task's memory, the recency and free lists, taking, returning and
// resetting, the panes' flags and the start-up of the bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "chart/t_chart_images.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "support/fatal_log.h"
#include "support/svc_fixture.h"

namespace {

// One past the last byte of the bitmap buffer. The allocator hands out memory from here downwards,
// so this is also where the mark stands when nothing has been allocated.
U8* pool_end() { return s_aChartBitmapBuffer + CHART_BITMAP_BUFFER_BYTES; }

// Turns a record pointer into its position in the record array, so that lists can be compared as
// plain numbers. A null pointer gives -1, which no real image has.
int image_index(const CHART_IMAGE* p) { return p == nullptr ? -1 : static_cast<int>(p - s_aChartImage.data()); }

// The recency list from the newest, checked link by link both ways.
std::vector<int> pool_recency() {
  // Walks from the newest along pOlder while checking that each pNewer points back to the record
  // just visited. After the walk, newer holds the last record visited, or null for an empty list,
  // so the check on s_pOldest covers both cases: an empty list must have both heads null.
  std::vector<int> order;
  const CHART_IMAGE* newer = nullptr;
  for (const CHART_IMAGE* p = s_pNewest; p != nullptr; p = p->pOlder) {
    EXPECT_EQ(p->pNewer, newer) << "image " << image_index(p);
    order.push_back(image_index(p));
    newer = p;
    // A list linked into a ring would never end. Stopping at 21 entries, one more than there are
    // records, ends the walk with a result that cannot equal a correct order.
    if (order.size() > CHART_IMAGE_COUNT) break;
  }
  EXPECT_EQ(s_pOldest, newer);
  return order;
}

// The free list from its head; every free image has no newer link.
std::vector<int> pool_free() {
  // The free list is linked through pOlder alone and has no tail pointer, so there is no far end
  // to compare. The order returned is the order in which images will be taken.
  std::vector<int> order;
  for (const CHART_IMAGE* p = s_pUnused; p != nullptr; p = p->pOlder) {
    EXPECT_EQ(p->pNewer, nullptr) << "image " << image_index(p);
    order.push_back(image_index(p));
    if (order.size() > CHART_IMAGE_COUNT) break;
  }
  return order;
}

// The numbers 0 to n-1, which is the free list right after a reset with n usable images. For n of
// 0 it is empty.
std::vector<int> first_images(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

// Each usable image is in exactly one of the two lists.
void expect_each_image_once() {
  // Joins both lists and sorts them; the result must be exactly 0 to count-1. With three usable
  // images, recency {2, 0} and free {1} give {0, 1, 2}. An image in both lists would appear twice,
  // a lost one would leave a gap, and one beyond the usable count would show as an extra number.
  std::vector<int> all = pool_recency();
  const std::vector<int> free = pool_free();
  all.insert(all.end(), free.begin(), free.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, first_images(s_nChartImageCount));
}

// The memory goes back first because the rebuild of the free list takes as many images as the
// current count, and the first call is what puts that count back to 20. The second call expects
// its caller to hold the image mutex.
void reset_image_pool() {
  T_CHART_vResetChartMemory();
  MutexGuard lock(RES_CHART_IMAGES);
  T_CHART_vInvalidateChartImages();
}

// The pool, the pane states and the flags are statics shared by the whole test program. Each test
// therefore starts from 20 free images and an unmoved mark, and puts the flags it may have raised
// back to FALSE, so that the order of the tests does not matter.
class ChartImagesTest : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    reset_image_pool();
  }
  void TearDown() override {
    // Undoes any allocation the test made; otherwise a lowered mark would cost the following tests
    // some of their images.
    reset_image_pool();
    s_stateMain.bInvalidateSavedBitmap = FALSE;
    s_stateLeft.bInvalidateSavedBitmap = FALSE;
    s_stateMain.bBitmapUpdateAvailable = FALSE;
    s_stateLeft.bBitmapUpdateAvailable = FALSE;
    s_bInvalidateChartImages = FALSE;
    s_bDetailedRenderingInProgress = FALSE;
    SvcFixture::TearDown();
  }
};

// ---- The allocator ----

struct AllocationCase {
  // Becomes the suffix of the generated test name, so it must be unique in its table and made of
  // letters, digits or underscores.
  const char* name;
  // Requested in this order within one test, without a reset between them.
  std::vector<U32> sizes;
  S32 count;  // usable images afterwards
};

class ChartAllocation : public ChartImagesTest, public ::testing::WithParamInterface<AllocationCase> {};

// Each request must return the mark lowered by exactly its size, with no rounding and no header.
// The count is then the number of whole slices between the buffer's start and the mark: one byte
// taken leaves 19 whole slices and a part of the twentieth, so 19 images. Images lie in the buffer
// in index order, so it is the highest numbered ones that are given up.
TEST_P(ChartAllocation, CountIsTheWholeSlicesBelowTheMark) {
  const AllocationCase& c = GetParam();
  U8* expected = pool_end();
  for (const U32 size : c.sizes) {
    expected -= size;
    EXPECT_EQ(T_CHART_pvMalloc(size), static_cast<void*>(expected));
  }
  EXPECT_EQ(s_pbMallocPosition, expected);
  EXPECT_EQ(s_nChartImageCount, c.count);
  // The pool holds exactly the usable images, free from image 0 on.
  EXPECT_EQ(pool_free(), first_images(c.count));
  EXPECT_EQ(s_pNewest, nullptr);
}

// One slice is 1572864 bytes, which is 1024 x 768 pixels of two bytes, and the buffer holds
// exactly 20 of them.
constexpr U32 kImageSlice = CHART_IMAGE_BYTES;
constexpr U32 kPoolBytes = CHART_BITMAP_BUFFER_BYTES;

// The cases sit on both sides of a slice boundary. 1000000 + 572864 is exactly one slice and
// leaves 19 images, while one byte more breaks into the next slice and leaves 18. A thousand
// requests of 4 bytes make 4000 bytes and still cost a single slice, so the total counts and not
// the number of requests. A request of zero bytes costs nothing. The last two cases leave one
// byte, the most that can be handed out.
INSTANTIATE_TEST_SUITE_P(
    Table, ChartAllocation,
    ::testing::Values(AllocationCase{"None", {}, 20}, AllocationCase{"Nothing", {0}, 20},
                      AllocationCase{"OneByte", {1}, 19}, AllocationCase{"Hundred", {100}, 19},
                      AllocationCase{"SliceLessOne", {kImageSlice - 1}, 19}, AllocationCase{"Slice", {kImageSlice}, 19},
                      AllocationCase{"SlicePlusOne", {kImageSlice + 1}, 18},
                      AllocationCase{"SliceThenOne", {kImageSlice, 1}, 18},
                      AllocationCase{"TwoPartsPastOneSlice", {1000000, 572865}, 18},
                      AllocationCase{"TwoPartsOneSlice", {1000000, 572864}, 19},
                      AllocationCase{"ManySmall", std::vector<U32>(1000, 4), 19},
                      AllocationCase{"AllButOneSlice", {19 * kImageSlice}, 1},
                      AllocationCase{"AllButOneSlicePlusOne", {19 * kImageSlice + 1}, 0},
                      AllocationCase{"AllButOneByte", {kPoolBytes - 1}, 0},
                      AllocationCase{"AllButOneByteInTwo", {100, kPoolBytes - 101}, 0}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) { return std::string(info.param.name); });

// The memory reset frees all allocations at once by moving the mark back to the end; there is no
// way here to give back a single one. The 100 bytes that follow come from the very top again and
// cost one slice, so the count is 19 and not 14.
TEST_F(ChartImagesTest, ReloadGivesTheMemoryBackAndTheNextAllocationLowersTheCountAgain) {
  T_CHART_pvMalloc(5 * kImageSlice);
  EXPECT_EQ(s_nChartImageCount, 15);
  T_CHART_vResetChartMemory();
  EXPECT_EQ(s_nChartImageCount, 20);
  EXPECT_EQ(s_pbMallocPosition, pool_end());
  EXPECT_EQ(T_CHART_pvMalloc(100), static_cast<void*>(pool_end() - 100));
  EXPECT_EQ(s_nChartImageCount, 19);
}

// The pool is rebuilt when the count drops, not on each allocation. 1 byte and then a slice less
// one byte add up to exactly one slice, so the second request fits in the slice already given up
// and both images keep their place in the recency list.
TEST_F(ChartImagesTest, AllocationThatKeepsTheCountLeavesTheImagesInUse) {
  T_CHART_pvMalloc(1);
  CHART_IMAGE* a = T_CHART_pGetUnusedChartImage();
  CHART_IMAGE* b = T_CHART_pGetUnusedChartImage();
  T_CHART_pvMalloc(kImageSlice - 1);  // the mark now on a slice boundary: still 19
  EXPECT_EQ(s_nChartImageCount, 19);
  EXPECT_EQ(pool_recency(), (std::vector<int>{image_index(b), image_index(a)}));
  // One byte more costs the next slice, and the pool is reset.
  T_CHART_pvMalloc(1);
  EXPECT_EQ(s_nChartImageCount, 18);
  EXPECT_TRUE(pool_recency().empty());
  EXPECT_EQ(pool_free(), first_images(18));
}

// The address is the start of the buffer whatever the mark is, and asking for it neither moves the
// mark nor reserves anything. The borrower therefore shares its bytes with image 0 and the slices
// after it.
TEST_F(ChartImagesTest, BufferStartIsWhatTheFlashUpdaterBorrows) {
  EXPECT_EQ(T_CHART_vpAlloc(), static_cast<void*>(s_aChartBitmapBuffer));
  T_CHART_pvMalloc(3 * kImageSlice);
  EXPECT_EQ(T_CHART_vpAlloc(), static_cast<void*>(s_aChartBitmapBuffer));
}

// An allocation that reaches the buffer's start ends the unit.
struct ExhaustionCase {
  const char* name;
  std::vector<U32> sizes;
};

class ChartAllocationDeathTest : public ::testing::TestWithParam<ExhaustionCase> {};

// Wraps the loop in one call for the exit check. In the cases with two sizes the first request
// still fits, and the second one brings the mark to the buffer's start.
void pool_allocate_all(const std::vector<U32>& sizes) {
  for (const U32 size : sizes) T_CHART_pvMalloc(size);
}

// The exit happens in a child process. In the threadsafe style that child starts the test again
// from its beginning, so the memory reset must stand before the exit check for the child to begin
// with a full buffer. The empty pattern accepts whatever is on the error output; what shows that
// the allocator caused the exit is code 10 together with the text in the log.
TEST_P(ChartAllocationDeathTest, ExhaustedPoolEndsTheUnit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test_support::FatalLogFolder folder;
  T_CHART_vResetChartMemory();
  EXPECT_EXIT(pool_allocate_all(GetParam().sizes), ::testing::ExitedWithCode(10), "");
  const std::string log = folder.log();
  EXPECT_NE(log.find("T_CHART_pvMalloc failed."), std::string::npos) << log;
  EXPECT_NE(log.find("./Working/SOURCE/t_chart"), std::string::npos) << log;
  // The parent's pool is untouched.
  EXPECT_EQ(s_pbMallocPosition, pool_end());
}

// Using up the buffer exactly is already fatal: 100 and then the remaining bytes less 100 leave
// nothing, although nothing was exceeded. The largest 32-bit request is there because a mark
// lowered by that much would lie far before the buffer, and it must end the same way rather than
// pass as a valid position.
INSTANTIATE_TEST_SUITE_P(Table, ChartAllocationDeathTest,
                         ::testing::Values(ExhaustionCase{"Everything", {kPoolBytes}},
                                           ExhaustionCase{"MoreThanEverything", {kPoolBytes + 1}},
                                           ExhaustionCase{"LargestRequest", {0xFFFFFFFFu}},
                                           ExhaustionCase{"LastByteInTwo", {100, kPoolBytes - 100}},
                                           ExhaustionCase{"AfterAllButOneByte", {kPoolBytes - 1, 1}}),
                         [](const ::testing::TestParamInfo<ExhaustionCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Taking, returning, resetting ----

TEST_F(ChartImagesTest, TakingUsesTheFreeImagesInOrderAndMarksThemNotMatchable) {
  // Values as a finished image might have them. Without them the checks below could pass on
  // records that the take never wrote to.
  for (int i = 0; i < 3; ++i) {
    s_aChartImage[static_cast<size_t>(i)].nChartScale = 12;
    s_aChartImage[static_cast<size_t>(i)].nChartRotation = 90;
    s_aChartImage[static_cast<size_t>(i)].s32CfsSequenceNo = 4;
  }
  for (int i = 0; i < 3; ++i) {
    CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
    EXPECT_EQ(image_index(p), i);
    EXPECT_EQ(s_pNewest, p);
    // The setting-up marks keep a half-drawn image from being matched as a finished one, and they
    // must be in place as soon as the image is handed out.
    EXPECT_EQ(p->nChartScale, CHART_IMAGE_SCALE_SETTING_UP);
    EXPECT_EQ(p->nChartRotation, CHART_IMAGE_ROTATION_SETTING_UP);
    EXPECT_EQ(p->s32CfsSequenceNo, 0);
  }
  EXPECT_EQ(pool_recency(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(pool_free().front(), 3);
  expect_each_image_once();
}

// When the free list is empty, a take moves the tail of the recency list to its head. After 20
// takes the order is 19 down to 0; the next take gives image 0 and the order 0, 19, 18 down to 1.
// The caller gets an image that may still hold a finished chart, so a pointer kept from an earlier
// take can come to mean somebody else's image.
TEST_F(ChartImagesTest, WithEveryImageInUseTheOldestIsRecycled) {
  for (int i = 0; i < 20; ++i) T_CHART_pGetUnusedChartImage();
  EXPECT_TRUE(pool_free().empty());
  EXPECT_EQ(image_index(s_pOldest), 0);
  // Stands for a finished chart in the oldest image, to show that recycling overwrites it.
  s_aChartImage[0].nChartScale = 14;
  CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
  EXPECT_EQ(image_index(p), 0);
  EXPECT_EQ(p->nChartScale, CHART_IMAGE_SCALE_SETTING_UP);
  EXPECT_EQ(image_index(s_pNewest), 0);
  EXPECT_EQ(image_index(s_pOldest), 1);
  EXPECT_EQ(s_pOldest->pOlder, nullptr);
  std::vector<int> expected{0};
  for (int i = 19; i >= 1; --i) expected.push_back(i);
  EXPECT_EQ(pool_recency(), expected);
  // The next one is image 1.
  EXPECT_EQ(image_index(T_CHART_pGetUnusedChartImage()), 1);
  expect_each_image_once();
}

// With one usable image the oldest is also the newest. Moving it to the head as in the general
// case would link the record to itself and make later walks endless, so both links must stay null
// while the contents are still marked as setting up.
TEST_F(ChartImagesTest, SingleImageIsReusedInPlace) {
  T_CHART_pvMalloc(19 * kImageSlice);
  ASSERT_EQ(s_nChartImageCount, 1);
  CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
  EXPECT_EQ(image_index(p), 0);
  p->nChartScale = 16;
  p->nChartRotation = 45;
  p->s32CfsSequenceNo = 3;
  EXPECT_EQ(T_CHART_pGetUnusedChartImage(), p);
  EXPECT_EQ(s_pNewest, p);
  EXPECT_EQ(s_pOldest, p);
  EXPECT_EQ(p->pOlder, nullptr);
  EXPECT_EQ(p->pNewer, nullptr);
  EXPECT_EQ(p->nChartScale, CHART_IMAGE_SCALE_SETTING_UP);
  EXPECT_EQ(p->nChartRotation, CHART_IMAGE_ROTATION_SETTING_UP);
  EXPECT_EQ(p->s32CfsSequenceNo, 0);
}

// Returning clears the sequence number and the percentage and puts the image at the head of the
// free list. The last one returned is therefore the first one taken again, ahead of image 3, which
// was free before it.
TEST_F(ChartImagesTest, ReturningTheNewestMakesItsOlderNeighbourNewest) {
  CHART_IMAGE* a = T_CHART_pGetUnusedChartImage();
  CHART_IMAGE* b = T_CHART_pGetUnusedChartImage();
  CHART_IMAGE* c = T_CHART_pGetUnusedChartImage();
  c->s32CfsSequenceNo = 7;
  c->s32RenderingPercentage = 60;
  T_CHART_vReturnUnusedChartImage(c);
  EXPECT_EQ(s_pNewest, b);
  EXPECT_EQ(b->pNewer, nullptr);
  EXPECT_EQ(pool_recency(), (std::vector<int>{1, 0}));
  EXPECT_EQ(s_pUnused, c);
  EXPECT_EQ(c->pNewer, nullptr);
  EXPECT_EQ(c->s32CfsSequenceNo, 0);
  EXPECT_EQ(c->s32RenderingPercentage, 0);
  // The returned image is the next one taken.
  EXPECT_EQ(T_CHART_pGetUnusedChartImage(), c);
  EXPECT_EQ(pool_recency(), (std::vector<int>{2, 1, 0}));
  (void)a;
  expect_each_image_once();
}

// Covers the two other unlink positions. Taking b out of the middle must join c and a in both
// directions; taking a off the tail must move s_pOldest to c and end the list there. The free list
// then starts 0, 1, the reverse of the order of return.
TEST_F(ChartImagesTest, ReturningTheOldestOrAMiddleImageRelinksItsNeighbours) {
  CHART_IMAGE* a = T_CHART_pGetUnusedChartImage();
  CHART_IMAGE* b = T_CHART_pGetUnusedChartImage();
  CHART_IMAGE* c = T_CHART_pGetUnusedChartImage();
  CHART_IMAGE* d = T_CHART_pGetUnusedChartImage();
  T_CHART_vReturnUnusedChartImage(b);
  EXPECT_EQ(pool_recency(), (std::vector<int>{3, 2, 0}));
  EXPECT_EQ(c->pOlder, a);
  EXPECT_EQ(a->pNewer, c);
  T_CHART_vReturnUnusedChartImage(a);
  EXPECT_EQ(pool_recency(), (std::vector<int>{3, 2}));
  EXPECT_EQ(s_pOldest, c);
  EXPECT_EQ(c->pOlder, nullptr);
  EXPECT_EQ(pool_free().front(), 0);
  EXPECT_EQ(pool_free()[1], 1);
  (void)d;
  expect_each_image_once();
}

// The sole image in use is head and tail at once, so both pointers must become null. It goes back
// to the front of the free list, which restores the order 0 to 19.
TEST_F(ChartImagesTest, ReturningTheOnlyImageEmptiesBothHeads) {
  CHART_IMAGE* a = T_CHART_pGetUnusedChartImage();
  T_CHART_vReturnUnusedChartImage(a);
  EXPECT_EQ(s_pNewest, nullptr);
  EXPECT_EQ(s_pOldest, nullptr);
  EXPECT_EQ(pool_free(), first_images(20));
}

// With no image in use there is nothing to unlink, so the call leaves early. Image 5 is already in
// the free list; adding it again would put it there twice and could close the list into a ring.
// The two values set here show that the record is not cleared either.
TEST_F(ChartImagesTest, ReturningWithBothHeadsEmptyDoesNothing) {
  CHART_IMAGE& image = s_aChartImage[5];
  image.s32CfsSequenceNo = 9;
  image.s32RenderingPercentage = 40;
  T_CHART_vReturnUnusedChartImage(&image);
  EXPECT_EQ(pool_free(), first_images(20));
  EXPECT_EQ(image.s32CfsSequenceNo, 9);
  EXPECT_EQ(image.s32RenderingPercentage, 40);
}

// Image 3 is returned first so that the free list is out of order before the reset, which has to
// rebuild it from 0 upwards and not merely append to it. The contents stay because the reset
// changes links and heads; the fields are written anew when an image is taken.
TEST_F(ChartImagesTest, ResetFreesEveryImageWithImageZeroAtTheHeadAndKeepsTheirContents) {
  for (int i = 0; i < 7; ++i) T_CHART_pGetUnusedChartImage();
  T_CHART_vReturnUnusedChartImage(&s_aChartImage[3]);
  std::strcpy(s_aChartImage[4].PathID, "CARD0");
  s_aChartImage[4].nSuitability = -3;
  s_aChartImage[4].bRenderComplete = TRUE;
  {
    MutexGuard lock(RES_CHART_IMAGES);
    T_CHART_vInvalidateChartImages();
  }
  EXPECT_EQ(s_pNewest, nullptr);
  EXPECT_EQ(s_pOldest, nullptr);
  EXPECT_EQ(pool_free(), first_images(20));
  EXPECT_STREQ(s_aChartImage[4].PathID, "CARD0");
  EXPECT_EQ(s_aChartImage[4].nSuitability, -3);
  EXPECT_EQ(s_aChartImage[4].bRenderComplete, TRUE);
  // The next render uses image 0.
  EXPECT_EQ(image_index(T_CHART_pGetUnusedChartImage()), 0);
}

// With no whole slice left the reset empties both lists and touches no
// record, and nothing can be taken until the memory comes back.
TEST_F(ChartImagesTest, NoSliceLeftLeavesBothListsEmptyAndTheRecordsUntouched) {
  // Gives the first records recency links while image 7 still has a free-list link, so that both
  // kinds are compared after the reset.
  for (int i = 0; i < 4; ++i) T_CHART_pGetUnusedChartImage();
  CHART_IMAGE* const older0 = s_aChartImage[0].pOlder;
  CHART_IMAGE* const newer0 = s_aChartImage[0].pNewer;
  CHART_IMAGE* const older7 = s_aChartImage[7].pOlder;
  // Leaves one byte in the buffer: no whole slice, but not yet the fatal case. The drop to 0
  // images makes the allocation itself reset the pool.
  T_CHART_pvMalloc(kPoolBytes - 1);
  EXPECT_EQ(s_nChartImageCount, 0);
  EXPECT_EQ(s_pNewest, nullptr);
  EXPECT_EQ(s_pOldest, nullptr);
  EXPECT_EQ(s_pUnused, nullptr);
  EXPECT_EQ(s_aChartImage[0].pOlder, older0);
  EXPECT_EQ(s_aChartImage[0].pNewer, newer0);
  EXPECT_EQ(s_aChartImage[7].pOlder, older7);
  // With no usable image a take gives null instead of an image, so its callers have to be ready
  // for that.
  EXPECT_EQ(T_CHART_pGetUnusedChartImage(), nullptr);
  EXPECT_EQ(s_pNewest, nullptr);
  T_CHART_vResetChartMemory();
  {
    MutexGuard lock(RES_CHART_IMAGES);
    T_CHART_vInvalidateChartImages();
  }
  EXPECT_EQ(image_index(T_CHART_pGetUnusedChartImage()), 0);
}

// Random takes, returns, resets and allocations against a plain model of the
// two lists.
TEST_F(ChartImagesTest, ListsFollowAModelThroughRandomOperations) {
  // The fixed seed gives the same sequence on each run, so the step number in a failure message is
  // enough to find it again.
  std::mt19937 rng(20261213);
  // The front is the newest and the back the oldest, the one to be recycled next. The front of
  // model_free is the next image to be taken.
  std::deque<int> model_recency;  // newest first
  std::deque<int> model_free = {};
  for (int i = 0; i < 20; ++i) model_free.push_back(i);
  int count = 20;
  // Bytes taken since the last memory reset. It is 64 bits wide so that adding a request cannot
  // wrap.
  U64 allocated = 0;
  for (int step = 0; step < 4000; ++step) {
    // About half of the steps take an image, 40 in 100 return one, 3 reset the pool, 4 allocate
    // and 3 give the memory back. Takes outnumber returns, so the free list runs dry now and then
    // and recycling is exercised too.
    const U32 op = rng() % 100;
    if (op < 50) {
      CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
      int expected = -1;
      if (!model_free.empty()) {
        expected = model_free.front();
        model_free.pop_front();
        model_recency.push_front(expected);
      } else if (!model_recency.empty()) {
        expected = model_recency.back();
        // A single image in use is recycled in place, so the model's order does not change.
        if (model_recency.size() > 1) {
          model_recency.pop_back();
          model_recency.push_front(expected);
        }
      }
      ASSERT_EQ(image_index(p), expected) << "step " << step;
    } else if (op < 90) {
      if (model_recency.empty()) continue;
      // A random place in the list, so that the head, the tail and middle images all come up for
      // unlinking.
      const size_t at = rng() % model_recency.size();
      const int i = model_recency[at];
      model_recency.erase(model_recency.begin() + static_cast<long>(at));
      model_free.push_front(i);
      T_CHART_vReturnUnusedChartImage(&s_aChartImage[static_cast<size_t>(i)]);
    } else if (op < 93) {
      MutexGuard lock(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
      model_recency.clear();
      model_free.clear();
      for (int i = 0; i < count; ++i) model_free.push_back(i);
    } else if (op < 97) {
      // Between 4 and 800000 bytes, about half a slice at most, so that some requests cost an
      // image and others fit in the slice already given up.
      const U32 size = 4u * (1u + rng() % 200000u);
      // A request that would reach the buffer's start would end the test process, so it is
      // skipped. The sum may come to one byte less than the buffer but not to all of it.
      if (allocated + size >= kPoolBytes) continue;
      allocated += size;
      T_CHART_pvMalloc(size);
      const int room = static_cast<int>((kPoolBytes - allocated) / kImageSlice);
      // The model drops its lists just when the whole slices left are fewer than before, which is
      // the rule the allocator follows. If the number is unchanged, images in use must survive the
      // allocation.
      if (room < count) {
        count = room;
        model_recency.clear();
        model_free.clear();
        for (int i = 0; i < count; ++i) model_free.push_back(i);
      }
    } else {
      T_CHART_vResetChartMemory();
      allocated = 0;
      count = 20;
      MutexGuard lock(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
      model_recency.clear();
      model_free.clear();
      for (int i = 0; i < count; ++i) model_free.push_back(i);
    }
    ASSERT_EQ(s_nChartImageCount, count) << "step " << step;
    ASSERT_EQ(pool_recency(), std::vector<int>(model_recency.begin(), model_recency.end())) << "step " << step;
    ASSERT_EQ(pool_free(), std::vector<int>(model_free.begin(), model_free.end())) << "step " << step;
  }
}

// Several threads take and return at once (the chart task and the view
// thread share the lists): under the mutex the lists stay whole, which each
// thread checks now and then while it holds the mutex itself.
bool pool_whole() {
  int seen = 0;
  const CHART_IMAGE* newer = nullptr;
  for (const CHART_IMAGE* p = s_pNewest; p != nullptr && seen <= 40; p = p->pOlder, ++seen) {
    if (p->pNewer != newer) return false;
    newer = p;
  }
  if (s_pOldest != newer) return false;
  for (const CHART_IMAGE* p = s_pUnused; p != nullptr && seen <= 40; p = p->pOlder, ++seen) {
    if (p->pNewer != nullptr) return false;
  }
  return seen == s_nChartImageCount;
}

// Four threads may each keep up to 6 images, 24 in all against 20 in the pool, so they do recycle
// each other's images. That is wanted here: it brings takes from an empty free list and outdated
// pointers into play.
TEST_F(ChartImagesTest, TakingAndReturningFromSeveralThreadsKeepsTheListsWhole) {
  std::atomic<int> broken{0};
  auto worker = [&broken](unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<CHART_IMAGE*> mine;
    for (int i = 0; i < 20000; ++i) {
      if (mine.size() < 6 && rng() % 2 == 0) {
        mine.push_back(T_CHART_pGetUnusedChartImage());
      } else if (!mine.empty()) {
        CHART_IMAGE* p = mine.back();
        mine.pop_back();
        // The search and the return stay under one lock. If it were let go between them, another
        // thread could move the image to the free list first, and it would then be returned twice.
        MutexGuard lock(RES_CHART_IMAGES);
        // Another thread may have recycled it as its own; return it only
        // while it is still in the recency list.
        bool listed = false;
        int steps = 0;
        for (CHART_IMAGE* q = s_pNewest; q != nullptr && steps <= 40; q = q->pOlder, ++steps) {
          listed = listed || q == p;
        }
        // The image may by now belong to another thread. Returning it still keeps the lists whole,
        // and that thread will find its own pointer no longer listed and skip it.
        if (listed) T_CHART_vReturnUnusedChartImage(p);
      }
      if (i % 64 == 0) {
        MutexGuard lock(RES_CHART_IMAGES);
        // A worker that finds damage stops at once, since going on with broken links could loop or
        // hide the first cause. The guard lets go of the mutex on the way out, so the other
        // threads are not blocked.
        if (!pool_whole()) {
          broken.fetch_add(1);
          return;
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t <= 4; ++t) threads.emplace_back(worker, t);
  for (auto& t : threads) t.join();
  EXPECT_EQ(broken.load(), 0);
  // By now the workers have been joined, so the lists can be read without the mutex.
  expect_each_image_once();
}

// ---- Flags and start-up ----

TEST_F(ChartImagesTest, ReRenderAllInvalidatesBothPanesAndThePool) {
  EXPECT_EQ(s_bInvalidateChartImages.load(), FALSE);
  T_CHART_vReRenderAll();
  EXPECT_EQ(s_stateMain.bInvalidateSavedBitmap.load(), TRUE);
  EXPECT_EQ(s_stateLeft.bInvalidateSavedBitmap.load(), TRUE);
  EXPECT_EQ(s_bInvalidateChartImages.load(), TRUE);
  // The update flags are the render's, not touched here.
  EXPECT_EQ(s_stateMain.bBitmapUpdateAvailable.load(), FALSE);
}

// The answer is read from the flag at each call, so it changes as soon as the flag does.
TEST_F(ChartImagesTest, RenderingFollowsTheRenderFlag) {
  EXPECT_EQ(T_CHART_bRendering(), FALSE);
  s_bDetailedRenderingInProgress = TRUE;
  EXPECT_EQ(T_CHART_bRendering(), TRUE);
  s_bDetailedRenderingInProgress = FALSE;
  EXPECT_EQ(T_CHART_bRendering(), FALSE);
}

TEST_F(ChartImagesTest, NewContentRaisesBothPanesFlagsAndWakesTheView) {
  // Shows that no signal is pending beforehand, so the one found after the call must come from it.
  EXPECT_FALSE(test_support::took_signal(SEMA_VIEW_UPDATE));
  T_CHART_vSignalBitmapUpdate();
  EXPECT_EQ(s_stateMain.bBitmapUpdateAvailable.load(), TRUE);
  EXPECT_EQ(s_stateLeft.bBitmapUpdateAvailable.load(), TRUE);
  EXPECT_TRUE(test_support::took_signal(SEMA_VIEW_UPDATE));
}

// Two images in use and a sequence number of 5 in each record make the effect visible: afterwards
// the pool is empty of used images and the numbers are 0.
TEST_F(ChartImagesTest, StartUpPutsEachBitmapOverItsSliceAndResetsThePool) {
  T_CHART_pGetUnusedChartImage();
  T_CHART_pGetUnusedChartImage();
  for (auto& image : s_aChartImage) image.s32CfsSequenceNo = 5;
  s_aChartImageMWLMain.s32CfsSequenceNo = 5;
  s_s_aChartImageMWLRight.s32CfsSequenceNo = 5;
  T_CHART_vSetupChartImages();
  EXPECT_EQ(s_pNewest, nullptr);
  EXPECT_EQ(pool_free(), first_images(20));
  for (U32 i = 0; i < CHART_IMAGE_COUNT; ++i) {
    const BITMAP* b = s_aChartImage[i].pBitmap;
    ASSERT_NE(b, nullptr);
    // Image i starts i slices into the buffer, so image 2 starts at byte 3145728. This fixed
    // layout is what lets the allocator take memory from the top by giving up the highest images.
    EXPECT_EQ(reinterpret_cast<U8*>(b->pBuffer), s_aChartBitmapBuffer + i * kImageSlice) << i;
    EXPECT_EQ(b->pixels_wide, 1024);
    EXPECT_EQ(b->pixels_high, 768);
    EXPECT_EQ(b->__u32PixelWidthOfBuffer, 1024u);
    EXPECT_EQ(s_aChartImage[i].s32CfsSequenceNo, 0);
    if (i > 0) {
      EXPECT_NE(b, s_aChartImage[i - 1].pBitmap);
    }
  }
  // These two images have buffers of their own outside the slices, so they are not in the pool's
  // lists and an allocation does not cost them their memory.
  ASSERT_NE(s_aChartImageMWLMain.pBitmap, nullptr);
  ASSERT_NE(s_s_aChartImageMWLRight.pBitmap, nullptr);
  EXPECT_EQ(reinterpret_cast<U8*>(s_aChartImageMWLMain.pBitmap->pBuffer), s_aChartMWLBitmapBufferMain);
  EXPECT_EQ(reinterpret_cast<U8*>(s_s_aChartImageMWLRight.pBitmap->pBuffer), s_aChartMWLBitmapBufferRight);
  EXPECT_EQ(s_aChartImageMWLMain.pBitmap->pixels_wide, 1024);
  EXPECT_EQ(s_aChartImageMWLMain.s32CfsSequenceNo, 0);
  EXPECT_EQ(s_s_aChartImageMWLRight.s32CfsSequenceNo, 0);
  // A second start-up keeps the same bitmaps (nothing is made twice).
  const BITMAP* first_bitmap = s_aChartImage[0].pBitmap;
  // Compares the pointer itself: a bitmap made anew would have another address, and whoever kept
  // the first one would then draw through an outdated one.
  T_CHART_vSetupChartImages();
  EXPECT_EQ(s_aChartImage[0].pBitmap, first_bitmap);
}

}  // namespace
