// Every lake-chart test leaves no heap installed, the read cache at its
// default size, no file current and no tile file or tile buffer held.
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_tilecell.h"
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

namespace {

const bool registered_tiles = test_state::add_check(test_state::Check{
    "a lake-chart tile file, tile buffer or image tile buffer left behind (lakecard_tiles_test::CardGlobals)",
    [] {
      for (ImageTile* t : pSCFTileBuffer) {
        if (t != nullptr) return false;
      }
      return FidIndex == nullptr && ImageTileBuffer == nullptr;
    },
    [] {
      if (FidIndex != nullptr) std::fclose(FidIndex);
      FidIndex = nullptr;
      for (ImageTile*& t : pSCFTileBuffer) t = nullptr;
      ImageTileBuffer = nullptr;
      MAXBUFFEREDIMAGETILES = 0;
    }});

}  // namespace
