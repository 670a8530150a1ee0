#include "lakechart/cl_heap.h"

#include <cstddef>

#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"

namespace clheap {

unsigned char* heap = nullptr;
std::uint32_t heapSize = 0;
unsigned char* heapStart = nullptr;
unsigned char* heapEnd = nullptr;
Header base = {kBase, 0};
Header* freep = nullptr;
std::uint32_t unNumAllocUnits = 0;
std::uint32_t ulMaxUnitsAllocated = 0;
std::uint32_t heapGeneration = 0;

Header* at(std::uint32_t offset) {
  if (offset == kBase) return &base;
  return reinterpret_cast<Header*>(heapStart + static_cast<std::size_t>(offset) * sizeof(Header));
}

std::uint32_t offset_of(const Header* h) {
  if (h == &base) return kBase;
  return static_cast<std::uint32_t>((reinterpret_cast<const unsigned char*>(h) - heapStart) / sizeof(Header));
}

}  // namespace clheap

using namespace clheap;

namespace {

constexpr unsigned kUnit = sizeof(Header);
// The block as the caller handed it over (heapStart is it rounded up to a unit).
void* s_pGivenBlock = nullptr;

// The fatal reports name the heap's source and the check that failed.
[[noreturn]] void fatal(unsigned line, const char* text, bool dump) {
  if (dump) ClDumpFreeList();
  ERROR_error("ClMalloc.c", line, text);
  U_RESET_vReset(FALSE, FALSE);
}

void make_empty_list() {
  base.next = kBase;
  base.size = 0;
  freep = &base;
}

// A free list longer than this has a cycle that misses the rover: free
// blocks are at least one unit and never touch.
std::uint32_t max_walk() { return heapSize / 2 + 2; }

// The next free block of a list node; an offset outside the heap is damage.
Header* next_of(const Header* p) {
  if (p->next != kBase && p->next >= heapSize) fatal(610, "null ptr in free list", true);
  return at(p->next);
}

}  // namespace

int ClSetHeap(void* block, unsigned size) {
  if (block == nullptr || size <= 15 || heap != nullptr) return 0;
  // The units start on an 8-byte boundary whatever the block's address.
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  const unsigned skip = static_cast<unsigned>((kUnit - address % kUnit) % kUnit);
  if (size - skip <= 15) return 0;
  const unsigned usable = size - skip;
  s_pGivenBlock = block;
  ++heapGeneration;
  heap = static_cast<unsigned char*>(block) + skip;
  heapStart = heap;
  heapSize = usable / kUnit;
  heapEnd = heap + usable;
  Header* first = at(0);
  first->size = heapSize;
  first->next = kBase;
  freep = nullptr;
  unNumAllocUnits = heapSize;  // the block goes on the list as one freed block
  cl_free(first + 1);
  unNumAllocUnits = 0;
  ulMaxUnitsAllocated = 0;
  return 1;
}

int ClReleaseHeap(void** pBlock) {
  if (pBlock != nullptr) *pBlock = heap != nullptr ? s_pGivenBlock : nullptr;
  s_pGivenBlock = nullptr;
  ++heapGeneration;
  heap = nullptr;
  heapStart = nullptr;
  heapEnd = nullptr;
  heapSize = 0;
  unNumAllocUnits = 0;
  ulMaxUnitsAllocated = 0;
  make_empty_list();
  return 1;
}

void* cl_malloc(unsigned nbytes) {
  if (heap == nullptr) fatal(574, "Heap ptr is NULL", false);
  if (nbytes == 0) fatal(582, "request 0 bytes", false);
  // In 64 bits: a request near 4 GiB must not wrap to a small one.
  const std::uint64_t units = ((static_cast<std::uint64_t>(nbytes) + 7) >> 3) + 1;
  if (units > heapSize) return nullptr;
  const auto n = static_cast<std::uint32_t>(units);
  if (freep == nullptr) make_empty_list();

  Header* prev = freep;
  Header* p = next_of(prev);
  for (std::uint32_t steps = 0;; ++steps) {
    if (steps > max_walk()) fatal(610, "null ptr in free list", true);
    if (p->size >= n) {
      const std::uint32_t start = offset_of(p);
      if (static_cast<std::uint64_t>(start) + p->size > heapSize) fatal(633, "invalid ptr free list", true);
      if (p->size == n) {
        prev->next = p->next;
      } else {
        p->size -= n;
        p = at(start + p->size);
        p->size = n;
      }
      freep = prev;
      unNumAllocUnits += n;
      if (unNumAllocUnits > ulMaxUnitsAllocated) ulMaxUnitsAllocated = unNumAllocUnits;
      return p + 1;
    }
    if (p == freep) {
      // Room in the heap but in no one free block: the caller fails its
      // work and the unit goes on.
      ClDumpFreeList();
      log_me("wrapped around free list: no free block of %u units", n);
      return nullptr;
    }
    prev = p;
    p = next_of(p);
  }
}

void* lm_malloc(int nbytes) {
  if (nbytes < 0) {
    if (heap == nullptr) fatal(574, "Heap ptr is NULL", false);
    return nullptr;
  }
  return cl_malloc(static_cast<unsigned>(nbytes));
}

void cl_free(void* ptr) {
  if (heap == nullptr) fatal(700, "Heap ptr is NULL", false);
  if (ptr == nullptr) fatal(707, "ptr is NULL", false);
  // Only a block of this heap may be given back.
  const auto* bytes = static_cast<const unsigned char*>(ptr);
  if (bytes < heapStart + kUnit || bytes >= heapEnd ||
      static_cast<std::size_t>(bytes - heapStart) % kUnit != 0) {
    fatal(712, "ptr not in heap", false);
  }
  Header* b = static_cast<Header*>(ptr) - 1;
  const std::uint32_t boff = offset_of(b);
  if (b->size == 0 || static_cast<std::uint64_t>(boff) + b->size > heapSize) {
    fatal(712, "ptr not in heap", false);
  }
  if (freep == nullptr) make_empty_list();

  // The free block after which b belongs; the head's offset is above all, so
  // the head is where the list wraps.
  Header* p = freep;
  for (std::uint32_t steps = 0;; ++steps) {
    if (steps > max_walk()) fatal(610, "null ptr in free list", true);
    if (p == b) return;  // free already
    const std::uint32_t poff = offset_of(p);
    const std::uint32_t noff = p->next;
    if (boff > poff && boff < noff) break;
    if (poff >= noff && (boff > poff || boff < noff)) break;
    p = next_of(p);
  }
  // Inside the free block before it: given back already (and merged).
  if (p != &base && static_cast<std::uint64_t>(offset_of(p)) + p->size > boff) return;
  unNumAllocUnits -= b->size;

  if (boff + b->size == p->next) {
    const Header* upper = at(p->next);
    b->size += upper->size;
    b->next = upper->next;
  } else {
    b->next = p->next;
  }
  freep = p;
  if (p != &base && offset_of(p) + p->size == boff) {
    p->size += b->size;
    p->next = b->next;
  } else {
    p->next = boff;
  }
}

int cl_chkmalloc(unsigned nbytes) {
  return heapSize >= ((static_cast<std::uint64_t>(nbytes) + 7) >> 3) + 1 ? TRUE : FALSE;
}

int ClFreeMemorySize() {
  return static_cast<int>((static_cast<std::int64_t>(heapSize) - unNumAllocUnits - 1) * kUnit);
}

void ClDumpFreeList() {
  if (freep == nullptr) make_empty_list();
  if (heap == nullptr) log_me("Heap does not exist.");
  log_me("Header Size: %ld", static_cast<long>(kUnit));
  log_me("Heap Size: %ld units\t%ld bytes", static_cast<long>(heapSize), static_cast<long>(heapSize) * kUnit);
  log_me("Heap Start: %p", static_cast<void*>(heap));
  log_me("Heap End: %p", static_cast<void*>(heapSize != 0 ? heap + static_cast<std::size_t>(heapSize) * kUnit - 1 : heap));
  log_me("cl_malloc Search Start:\t%p", static_cast<void*>(at(freep->next)));
  log_me("cl_malloc Search End:\t%p", static_cast<void*>(freep));
  log_me("Free List\n----------\n");
  long index = 1;
  std::uint32_t next = base.next;
  for (std::uint32_t steps = 0; next != kBase; ++steps) {
    if (next >= heapSize || steps > max_walk()) {
      log_me("Free list pointer is INVALID - %p", static_cast<void*>(heapStart + static_cast<std::size_t>(next) * kUnit));
      break;
    }
    const Header* p = at(next);
    const auto* start = reinterpret_cast<const unsigned char*>(p);
    const auto* last = p->size != 0 ? start + static_cast<std::size_t>(p->size) * kUnit - 1 : start;
    log_me("Index:%ld \tStart:%p \tLast:%ld \tsize:%ld \tbytes:%ld \tNext:%p", index, static_cast<const void*>(start),
           static_cast<long>(reinterpret_cast<std::uintptr_t>(last)), static_cast<long>(p->size),
           static_cast<long>(p->size) * kUnit, static_cast<void*>(at(p->next)));
    ++index;
    next = p->next;
  }
  svc_clock::svc_usleep(2000000);
}
