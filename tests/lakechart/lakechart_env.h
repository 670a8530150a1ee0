// What the lake-chart tests share: a heap block installed for the test's
// life, the walk of the free list that the shape checks read, and the card
// folder of a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"

namespace lakechart_test {

// A heap of `bytes` installed while the object lives (8-byte aligned memory).
// At the end the read cache is released from it and the heap forgotten.
class InstalledHeap {
 public:
  explicit InstalledHeap(unsigned bytes) : block_((bytes + 7) / 8 + 1) {
    installed_ = ClSetHeap(block_.data(), bytes) == 1;
  }
  ~InstalledHeap() {
    if (clheap::heap != nullptr) InitReadBuffer(1);
    void* back = nullptr;
    ClReleaseHeap(&back);
  }
  InstalledHeap(const InstalledHeap&) = delete;
  InstalledHeap& operator=(const InstalledHeap&) = delete;

  bool installed() const { return installed_; }
  unsigned char* begin() { return reinterpret_cast<unsigned char*>(block_.data()); }

 private:
  std::vector<std::uint64_t> block_;
  bool installed_ = false;
};

// One free block as the list holds it.
struct FreeBlock {
  std::uint32_t offset;  // units from the heap's start
  std::uint32_t size;    // units
};

// The free blocks from the head round to the head; fails the test (and stops
// early) on a list that does not come back within the heap's units.
inline std::vector<FreeBlock> free_blocks() {
  std::vector<FreeBlock> out;
  std::uint32_t next = clheap::base.next;
  while (next != clheap::kBase) {
    EXPECT_LT(next, clheap::heapSize) << "a free block outside the heap";
    if (next >= clheap::heapSize || out.size() > clheap::heapSize) break;
    const clheap::Header* h = clheap::at(next);
    out.push_back({next, h->size});
    next = h->next;
  }
  return out;
}

// The file-layer globals a test changes, put back at its end: the cache size,
// the card folder and the debug switch.
class FileLayerState {
 public:
  FileLayerState() : size_(READ_BUFFER_SIZE), dbug_(Dbug), folder_(SCFPath) {}
  ~FileLayerState() {
    READ_BUFFER_SIZE = size_;
    Dbug = dbug_;
    std::snprintf(SCFPath, sizeof SCFPath, "%s", folder_.c_str());
  }
  FileLayerState(const FileLayerState&) = delete;
  FileLayerState& operator=(const FileLayerState&) = delete;

 private:
  int size_;
  int dbug_;
  std::string folder_;
};

}  // namespace lakechart_test
