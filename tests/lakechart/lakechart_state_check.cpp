// Every lake-chart test leaves no heap installed, the read cache at its
// default size and no file current.
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_heap.h"
#include "support/state_guard.h"

namespace {

const bool registered_heap = test_state::add_check(test_state::Check{
    "a lake-chart heap left installed: release it (lakechart_test::InstalledHeap)",
    [] { return clheap::heap == nullptr; },
    [] {
      InitReadBuffer(1);
      void* block = nullptr;
      ClReleaseHeap(&block);
    }});
const bool registered_cache = test_state::add_check(test_state::Check{
    "the lake-chart read cache's size or current file left changed",
    [] { return READ_BUFFER_SIZE == 1048576 && CurrentOpenFile == -1; },
    [] {
      READ_BUFFER_SIZE = 1048576;
      CurrentOpenFile = -1;
    }});

}  // namespace
