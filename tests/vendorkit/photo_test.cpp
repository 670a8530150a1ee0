// The kit's aerial photos and image toolkit: the photo query's batches,
// ranges, areas and format checks; reading an image rectangle scaled and
// clipped into a buffer; turning a buffer about two centres.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_charts.h"
#include "support/photo_writer.h"
#include "support/temp_root.h"
#include "vendorkit/ap_photos.h"
#include "vendorkit/iit_image.h"

namespace {

using memory_charts::guarded;
using photo_writer::Photo;

// A photo over [x, x + 1000] x [y, y + 1000] for ranges 10 to 20.
Photo square(std::int32_t x, std::int32_t y, const std::string& name) {
  return Photo{x, y, x + 1000, y + 1000, 100, 100, 10, 20, name};
}

class PhotoQuery : public ::testing::Test {
 protected:
  ERRORCODE first(int id, AP_POINT ll, AP_POINT ur, float range) {
    ERRORCODE code = 0;
    EXPECT_TRUE(guarded([&] { code = ap_GetBestTopdownPhotosInfoInViewInDevice(id, TRUE, &ll, &ur, range, &info_); }));
    return code;
  }
  ERRORCODE next(int id) {
    ERRORCODE code = 0;
    EXPECT_TRUE(guarded([&] { code = ap_GetBestTopdownPhotosInfoInViewInDevice(id, FALSE, nullptr, nullptr, 0, &info_); }));
    return code;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (int k = 0; k < info_.iNoOfPhotos; ++k) out.emplace_back(reinterpret_cast<const char*>(info_.sAp_TopDown_Info[k].ucFilePath));
    return out;
  }
  memory_charts::Scope files_;
  AP_TOPDOWN_INFO_PHOTOS info_{};
};

TEST_F(PhotoQuery, AnswersInBatchesOfTenWithTheRightResults) {
  struct Case {
    int photos;
    std::vector<std::pair<ERRORCODE, int>> answers;  // first call, then continuations
  };
  const Case cases[] = {
      {0, {{VENDOR_OK, 0}}},
      {9, {{VENDOR_OK, 9}}},
      {10, {{VENDOR_OK, 10}}},
      {11, {{AP_MORE_PHOTOS, 10}, {AP_NO_MORE_PHOTOS, 1}}},
      {23, {{AP_MORE_PHOTOS, 10}, {AP_MORE_PHOTOS, 10}, {AP_NO_MORE_PHOTOS, 3}}},
      {30, {{AP_MORE_PHOTOS, 10}, {AP_MORE_PHOTOS, 10}, {AP_NO_MORE_PHOTOS, 10}}},
  };
  for (const Case& c : cases) {
    std::vector<Photo> photos;
    for (int i = 0; i < c.photos; ++i) photos.push_back(square(i * 100, 0, "P" + std::to_string(i)));
    const int id = files_.add(photo_writer::index(photos));
    int seen = 0;
    for (size_t a = 0; a < c.answers.size(); ++a) {
      const ERRORCODE code = a == 0 ? first(id, {0, 0}, {100000, 100000}, 15.0f) : next(id);
      EXPECT_EQ(code, c.answers[a].first) << c.photos << " answer " << a;
      ASSERT_EQ(info_.iNoOfPhotos, c.answers[a].second) << c.photos << " answer " << a;
      for (const std::string& n : names()) EXPECT_EQ(n, "P" + std::to_string(seen++));
    }
    EXPECT_EQ(seen, c.photos);
  }
  // The query is over: a continuation has nothing to go on with.
  EXPECT_EQ(next(files_.add(photo_writer::index({}))), VENDOR_ERR_ARGUMENT);
}

TEST_F(PhotoQuery, TakesPhotosWhoseRangeHoldsTheViewsBoundsIncluded) {
  const int id = files_.add(photo_writer::index({square(0, 0, "A")}));
  struct Case {
    float range;
    int found;
  };
  for (const Case c : {Case{9.99f, 0}, Case{10.0f, 1}, Case{20.0f, 1}, Case{20.01f, 0}}) {
    EXPECT_EQ(first(id, {0, 0}, {5000, 5000}, c.range), VENDOR_OK);
    EXPECT_EQ(info_.iNoOfPhotos, c.found) << c.range;
  }
  // The record comes back whole.
  first(id, {0, 0}, {5000, 5000}, 15.0f);
  const AP_TOPDOWN_INFO& p = info_.sAp_TopDown_Info[0];
  EXPECT_EQ(p.sAreaCovered.sLowerLeft.ilongitude, 0);
  EXPECT_EQ(p.sAreaCovered.sUpperRight.ilatitude, 1000);
  EXPECT_EQ(p.usXResolution, 100);
  EXPECT_EQ(p.usLowerRange, 10);
  EXPECT_EQ(p.usUpperRange, 20);
}

TEST_F(PhotoQuery, TakesPhotosThatMeetTheAreaEdgesIncluded) {
  // A photo over x 5000..6000, y 7000..8000.
  const int id = files_.add(photo_writer::index({square(5000, 7000, "A")}));
  struct Case {
    AP_POINT ll, ur;
    int found;
  };
  const Case cases[] = {
      {{0, 0}, {4999, 20000}, 0},   {{0, 0}, {5000, 20000}, 1},     {{6000, 0}, {9000, 20000}, 1},
      {{6001, 0}, {9000, 20000}, 0}, {{0, 8001}, {9000, 9000}, 0},  {{0, 0}, {9000, 6999}, 0},
      {{0, 0}, {9000, 7000}, 1},
      // Across ±180°: from 19,000,000 east over the line to 5,500 west of it.
      {{19000000, 0}, {5500, 20000}, 1}, {{19000000, 0}, {4999, 20000}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first(id, c.ll, c.ur, 15.0f), VENDOR_OK);
    EXPECT_EQ(info_.iNoOfPhotos, c.found) << c.ll.ilongitude << " " << c.ur.ilongitude << " " << c.ll.ilatitude;
  }
}

TEST_F(PhotoQuery, RefusesIndexesThatBreakTheFormat) {
  std::vector<std::uint8_t> good = photo_writer::index({square(0, 0, "A")});
  auto broken = [&](size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> b = good;
    b[at] = value;
    return b;
  };
  const std::vector<std::vector<std::uint8_t>> bad = {
      broken(3, 'C'),          // magic
      broken(4, 2),            // version
      broken(8, 63),           // file size
      broken(6, 2),            // two photos claimed, one there (and the size disagrees)
  };
  for (const auto& b : bad) EXPECT_EQ(first(files_.add(b), {0, 0}, {5000, 5000}, 15.0f), VENDOR_ERR_FORMAT);
  // A name without its zero, an area upside down, a range upside down.
  std::vector<std::uint8_t> name = good;
  for (size_t i = 16 + 24; i < 16 + 48; ++i) name[i] = 'x';
  EXPECT_EQ(first(files_.add(name), {0, 0}, {5000, 5000}, 15.0f), VENDOR_ERR_FORMAT);
  EXPECT_EQ(first(files_.add(photo_writer::index({Photo{10, 0, 5, 10, 1, 1, 10, 20, "A"}})), {0, 0}, {5000, 5000}, 15.0f),
            VENDOR_ERR_FORMAT);
  EXPECT_EQ(first(files_.add(photo_writer::index({Photo{0, 0, 5, 10, 1, 1, 21, 20, "A"}})), {0, 0}, {5000, 5000}, 15.0f),
            VENDOR_ERR_FORMAT);
  // Arguments.
  AP_POINT p{0, 0};
  EXPECT_EQ(ap_GetBestTopdownPhotosInfoInViewInDevice(0, TRUE, &p, &p, 1.0f, nullptr), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(ap_GetBestTopdownPhotosInfoInViewInDevice(0, TRUE, nullptr, &p, 1.0f, &info_), VENDOR_ERR_ARGUMENT);
}

TEST_F(PhotoQuery, AnIndexCutShortJumpsBack) {
  std::vector<std::uint8_t> b = photo_writer::index({square(0, 0, "A")});
  b.resize(40);
  const int id = files_.add(b);
  AP_POINT ll{0, 0}, ur{5000, 5000};
  EXPECT_FALSE(guarded([&] { ap_GetBestTopdownPhotosInfoInViewInDevice(id, TRUE, &ll, &ur, 15.0f, &info_); }));
}

// ---- Image toolkit ----

class ImageToolkit : public ::testing::Test {
 protected:
  // An image w x h whose pixel (x, y) is y * 256 + x.
  std::string write(const std::string& name, std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint16_t> px;
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) px.push_back(static_cast<std::uint16_t>(y * 256 + x));
    }
    const std::string path = dir_.path() + "/" + name;
    photo_writer::save(path, photo_writer::image(w, h, px));
    return path;
  }
  IIT_IMAGE buffer(std::vector<COLOR>& px, U32 w, U32 h) {
    px.assign(static_cast<size_t>(w) * h, 0xFFFF);
    return IIT_IMAGE{px.data(), w, h, 2, static_cast<U32>(px.size() * 2)};
  }
  test_support::TempRoot dir_{test_support::kFolderOnly};
};

TEST_F(ImageToolkit, ReadsARectangleScaledOntoTheDestination) {
  const std::string path = write("A.TPG", 8, 4);
  IIT_IMAGE_INFO info{};
  ASSERT_EQ(iitGetImageInfo(path.c_str(), &info), VENDOR_OK);
  EXPECT_EQ(info.u32Width, 8u);
  EXPECT_EQ(info.u32Height, 4u);
  std::vector<COLOR> px;
  IIT_IMAGE dst = buffer(px, 10, 10);
  // Source 2..5 x 1..2 (4 x 2) doubled onto 1..8 x 3..6.
  const IIT_RECT src{2, 1, 4, 2}, out{1, 3, 8, 4};
  ASSERT_EQ(iitReadImage(path.c_str(), &dst, &src, &out), VENDOR_OK);
  for (U32 y = 0; y < 10; ++y) {
    for (U32 x = 0; x < 10; ++x) {
      const bool inside = x >= 1 && x < 9 && y >= 3 && y < 7;
      const COLOR expected = inside ? static_cast<COLOR>((1 + (y - 3) / 2) * 256 + 2 + (x - 1) / 2) : 0xFFFF;
      EXPECT_EQ(px[y * 10 + x], expected) << x << "," << y;
    }
  }
}

TEST_F(ImageToolkit, ClipsBothRectangles) {
  const std::string path = write("A.TPG", 4, 4);
  std::vector<COLOR> px;
  IIT_IMAGE dst = buffer(px, 4, 4);
  // The source reaches two columns past the image's right edge and the
  // destination one row above the buffer: only pixels of both are written.
  const IIT_RECT src{2, 0, 4, 4}, out{0, -1, 4, 4};
  ASSERT_EQ(iitReadImage(path.c_str(), &dst, &src, &out), VENDOR_OK);
  for (U32 y = 0; y < 4; ++y) {
    for (U32 x = 0; x < 4; ++x) {
      const U32 sy = y + 1;  // destination row y is source row y + 1
      const bool written = x < 2 && sy < 4;
      EXPECT_EQ(px[y * 4 + x], written ? static_cast<COLOR>(sy * 256 + 2 + x) : 0xFFFF) << x << "," << y;
    }
  }
}

TEST_F(ImageToolkit, EmptyRectanglesAndBadFilesWriteNothing) {
  const std::string path = write("A.TPG", 4, 4);
  std::vector<COLOR> px;
  IIT_IMAGE dst = buffer(px, 4, 4);
  const IIT_RECT whole{0, 0, 4, 4};
  for (const IIT_RECT& empty : {IIT_RECT{0, 0, 0, 4}, IIT_RECT{0, 0, 4, 0}, IIT_RECT{0, 0, -1, 4}}) {
    EXPECT_EQ(iitReadImage(path.c_str(), &dst, &empty, &whole), VENDOR_OK);
    EXPECT_EQ(iitReadImage(path.c_str(), &dst, &whole, &empty), VENDOR_OK);
  }
  EXPECT_EQ(iitReadImage((dir_.path() + "/NONE.TPG").c_str(), &dst, &whole, &whole), VENDOR_ERR_NOT_FOUND);
  std::vector<std::uint8_t> bytes = photo_writer::image(4, 4, std::vector<std::uint16_t>(16, 7));
  bytes[3] = 'X';
  photo_writer::save(dir_.path() + "/BAD.TPG", bytes);
  EXPECT_EQ(iitReadImage((dir_.path() + "/BAD.TPG").c_str(), &dst, &whole, &whole), VENDOR_ERR_FORMAT);
  photo_writer::save(dir_.path() + "/HUGE.TPG", photo_writer::image(8193, 1, {}));
  EXPECT_EQ(iitReadImage((dir_.path() + "/HUGE.TPG").c_str(), &dst, &whole, &whole), VENDOR_ERR_FORMAT);
  for (COLOR c : px) EXPECT_EQ(c, 0xFFFF);
  // A file cut short keeps the rows read before the cut.
  bytes = photo_writer::image(4, 4, std::vector<std::uint16_t>(16, 7));
  bytes.resize(16 + 4 * 2 * 2);
  photo_writer::save(dir_.path() + "/SHORT.TPG", bytes);
  EXPECT_EQ(iitReadImage((dir_.path() + "/SHORT.TPG").c_str(), &dst, &whole, &whole), VENDOR_ERR_FORMAT);
  EXPECT_EQ(px[0], 7);
  EXPECT_EQ(px[4], 7);
  EXPECT_EQ(px[8], 0xFFFF);
  // A buffer that is not 2 bytes a pixel.
  IIT_IMAGE wrong = dst;
  wrong.u32BytesPerPixel = 4;
  EXPECT_EQ(iitReadImage(path.c_str(), &wrong, &whole, &whole), VENDOR_ERR_ARGUMENT);
  wrong = dst;
  wrong.u32Size = 31;
  EXPECT_EQ(iitReadImage(path.c_str(), &wrong, &whole, &whole), VENDOR_ERR_ARGUMENT);
}

TEST_F(ImageToolkit, TurnsCounterClockwiseAboutTheCentres) {
  // A 5 x 5 source with one marked pixel right of its centre (2, 2).
  std::vector<COLOR> src(25, 0);
  src[2 * 5 + 4] = 0x1234;  // (4, 2): two pixels east
  const IIT_IMAGE source{src.data(), 5, 5, 2, 50};
  struct Case {
    float angle;
    U32 x, y;  // where the mark lands in a 7 x 7 destination centred on (3, 3)
  };
  for (const Case c : {Case{0.0f, 5, 3}, Case{90.0f, 3, 1}, Case{180.0f, 1, 3}, Case{270.0f, 3, 5}, Case{-90.0f, 3, 5}}) {
    std::vector<COLOR> dst(49, 0xFFFF);
    IIT_IMAGE destination{dst.data(), 7, 7, 2, 98};
    ASSERT_EQ(itlRotateImage(&source, &destination, POINT{2, 2}, POINT{3, 3}, c.angle, 0), VENDOR_OK);
    EXPECT_EQ(dst[c.y * 7 + c.x], 0x1234) << c.angle;
    // The border no source pixel reaches keeps its value.
    EXPECT_EQ(dst[0], 0xFFFF) << c.angle;
    int marks = 0;
    for (COLOR p : dst) marks += p == 0x1234 ? 1 : 0;
    EXPECT_EQ(marks, 1) << c.angle;
  }
  std::vector<COLOR> dst(49, 0);
  IIT_IMAGE destination{dst.data(), 7, 7, 2, 98};
  EXPECT_EQ(itlRotateImage(&source, &destination, POINT{2, 2}, POINT{3, 3}, 0.0f, 1), VENDOR_ERR_ARGUMENT);
}

}  // namespace
