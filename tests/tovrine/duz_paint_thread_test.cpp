// Painting on a thread of Qt's global pool: the work runs there and is
// finished when the call returns, a call from a pool thread runs in line (no
// second hand-over, which a full pool could not serve), an exception comes
// back to the caller, and a large fill gives the same pixels as in line.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QThreadPool>

#include <stdexcept>
#include <string>

#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzPaintThread.h"

namespace duz_paint_thread_test {
namespace {

using DuzLib::PaintOnPoolThread;

class PaintThread : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }
};

TEST_F(PaintThread, RunsOnAPoolThreadAndIsDoneOnReturn) {
  QThreadPool* pool = QThreadPool::globalInstance();
  ASSERT_FALSE(pool->contains(QThread::currentThread()));
  QThread* ran = nullptr;
  bool inPool = false;
  int sum = 0;
  PaintOnPoolThread([&] {
    ran = QThread::currentThread();
    inPool = pool->contains(ran);
    for (int i = 1; i <= 1000; ++i) sum += i;
  });
  EXPECT_NE(ran, QThread::currentThread());
  EXPECT_TRUE(inPool);
  EXPECT_EQ(sum, 500500);
}

TEST_F(PaintThread, ACallFromAPoolThreadRunsInLine) {
  QThread* outer = nullptr;
  QThread* inner = nullptr;
  PaintOnPoolThread([&] {
    outer = QThread::currentThread();
    PaintOnPoolThread([&] { inner = QThread::currentThread(); });
  });
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(inner, outer);
}

TEST_F(PaintThread, AnExceptionComesBackToTheCaller) {
  try {
    PaintOnPoolThread([] { throw DuzLib::DuzException("a chart block ends early"); });
    FAIL() << "no exception";
  } catch (const DuzLib::DuzException& e) {
    EXPECT_EQ(std::string(e.what()), "a chart block ends early");
  }
  // The pool serves the next call.
  bool ran = false;
  PaintOnPoolThread([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// A large anti-aliased fill and a solid rectangle over a whole 1024 x 768
// frame: fills Qt would hand out in parts from this thread.
QImage Fill() {
  QImage image(1024, 768, QImage::Format_RGB16);
  image.fill(0x1234);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillRect(QRect(8, 8, 1000, 740), QColor(0x20, 0x90, 0xC0));
  QPainterPath path;
  path.addEllipse(QPointF(512, 384), 500, 370);
  painter.fillPath(path, QColor(0xC9, 0xB9, 0x7A));
  painter.end();
  return image;
}

TEST_F(PaintThread, AFillOnThePoolThreadGivesTheSamePixels) {
  const QImage here = Fill();
  QImage there;
  PaintOnPoolThread([&] { there = Fill(); });
  ASSERT_EQ(there.size(), here.size());
  EXPECT_EQ(there, here);
  EXPECT_NE(here.pixel(512, 384), here.pixel(2, 2));
}

}  // namespace
}  // namespace duz_paint_thread_test
