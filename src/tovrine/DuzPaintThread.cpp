// Painting on a thread of Qt's global pool: see DuzPaintThread.h.
#include "tovrine/DuzPaintThread.h"

#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace DuzLib {

namespace {

// One painting handed over; it lives on its caller's stack until finished.
struct Job {
  const std::function<void()>* paint = nullptr;
  bool finished = false;
  std::exception_ptr failure;
};

// The jobs handed over and not yet taken, and their hand-over both ways:
// through a mutex of our own, so that the pool's thread sees all the caller
// wrote before and the caller all the painting wrote (the pool's own
// locking is invisible to the thread sanitizer). The pool's task carries
// nothing: each task takes the oldest job, and every job queued starts one.
// Never destroyed: a pool thread may end after the statics.
std::mutex& s_mutex = *new std::mutex;
std::condition_variable& s_changed = *new std::condition_variable;
std::deque<Job*>& s_jobs = *new std::deque<Job*>;

void RunOldestJob() {
  Job* job = nullptr;
  {
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (s_jobs.empty()) return;
    job = s_jobs.front();
    s_jobs.pop_front();
  }
  std::exception_ptr failure;
  try {
    (*job->paint)();
  } catch (...) {
    failure = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> lock(s_mutex);
    // Moved, not copied: a copy left here would drop its hold on the exception after the lock,
    // on this thread, while the caller may already be reading the exception on its own.
    job->failure = std::move(failure);
    job->finished = true;  // the caller may leave from here on: job is not touched again
  }
  s_changed.notify_all();
}

}  // namespace

void PaintOnPoolThread(const std::function<void()>& paint) {
  QThreadPool* const pool = QThreadPool::globalInstance();
  if (pool == nullptr || pool->contains(QThread::currentThread())) {
    paint();
    return;
  }
  Job job;
  job.paint = &paint;
  {
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_jobs.push_back(&job);
  }
  pool->start(&RunOldestJob);
  std::unique_lock<std::mutex> lock(s_mutex);
  s_changed.wait(lock, [&] { return job.finished; });
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace DuzLib
