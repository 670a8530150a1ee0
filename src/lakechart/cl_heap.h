// The lake-chart library's private heap: every allocation of the library comes
// from one block that the chart side hands over when it opens a card.
//
// A single circular free list in 8-byte units, ordered by address, searched
// next-fit from a rover; a fit is carved from the high end of a free block (so
// a split needs no relinking) and a freed block merges with both neighbours.
// Each block starts with a one-unit header: the next free block as a unit
// offset from the heap's start (meaningful only while free) and the block's
// size in units, header included.
//
// Not re-entrant: only the chart task uses the library.
#pragma once

#include <cstdint>

// Installs `block` of `size` bytes as the heap. 0 (nothing changes) for a null
// block, 15 bytes or fewer, or when a heap is installed already; else 1.
int ClSetHeap(void* block, unsigned size);
// Forgets the heap and gives its block back through `pBlock` (null when none);
// every pointer from the heap is void from then on. Always 1.
int ClReleaseHeap(void** pBlock);

// A block of at least `nbytes` bytes, 8-byte aligned. Null when the request is
// larger than the whole heap, and null after a dump of the free list and the
// log line "wrapped around free list" when no free block is large enough.
// Fatal ("FATAL.LOG", then the unit resets) with no heap, for 0 bytes, and
// when the free list is found damaged.
void* cl_malloc(unsigned nbytes);
// The same as cl_malloc, for the file and geodesy code. A negative request is
// larger than any heap: null.
void* lm_malloc(int nbytes);
// Gives a block back. Fatal with no heap, for null, and for a pointer that is
// not a block of the heap. A block that is free already is left alone.
void cl_free(void* p);
// TRUE when `nbytes` could fit in the whole heap (free space not considered).
int cl_chkmalloc(unsigned nbytes);
// The free bytes less one header: (heap units − allocated units − 1) × 8.
int ClFreeMemorySize();
// Writes the heap's state and its free list to the log, then sleeps 2 s.
void ClDumpFreeList();

// The heap's state, read by the tests that check the list's shape.
namespace clheap {

// The one-unit header of every block.
struct Header {
  std::uint32_t next;  // unit offset of the next free block from heapStart, or kBase
  std::uint32_t size;  // units, header included
};
static_assert(sizeof(Header) == 8, "a header is one 8-byte unit");

// The `next` that stands for the list head, which lies outside the block.
inline constexpr std::uint32_t kBase = 0xFFFFFFFFu;

extern unsigned char* heap;       // the installed block, null when none
extern std::uint32_t heapSize;    // units of the block (bytes / 8)
extern unsigned char* heapStart;  // first byte of the block
extern unsigned char* heapEnd;    // one past its last byte
extern Header base;               // the list head: size 0
extern Header* freep;             // where the next search starts; null until first use
extern std::uint32_t unNumAllocUnits;      // units allocated now, headers included
extern std::uint32_t ulMaxUnitsAllocated;  // the most units allocated at once
// Counts installs and releases: a holder of blocks that sees it changed knows
// its blocks belong to a heap that is gone and must not be given back.
extern std::uint32_t heapGeneration;

// The header at a unit offset (kBase: the head).
Header* at(std::uint32_t offset);
// The unit offset of a header (the head: kBase).
std::uint32_t offset_of(const Header* h);

}  // namespace clheap
