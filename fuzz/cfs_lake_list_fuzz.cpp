// A fishing-data card's "lakelist.txt" and the corner read of a lake's
// "grid.txt": any bytes split into the list's pieces and read line by line,
// and read as a grid. Every piece ends within its buffer, every name is
// terminated within its field with its brackets replaced, the path and folder
// are never touched, and the grid read always answers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fishspot/u_cfs.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  CGLakeListItem item{};
  std::memcpy(item.cPath, "path", 5);
  std::memcpy(item.cLakeDir, "dir", 4);
  char piece[CG_LIST_LINE_CHARS + 1];
  std::size_t offset = 0;
  std::size_t pieces = 0;
  while (U_CFS_bNextListPiece(text, size, &offset, piece) != FALSE) {
    ++pieces;
    FUZZ_CHECK(offset <= size);
    FUZZ_CHECK(strnlen(piece, sizeof piece) < sizeof piece);
    U_CFS_vReadLakeListLine(piece, &item);
    const std::size_t n = strnlen(item.cLakeName, sizeof item.cLakeName);
    FUZZ_CHECK(n < sizeof item.cLakeName);
    for (std::size_t i = 0; i < n && i < CG_BRACKET_CHARS; ++i)
      FUZZ_CHECK(item.cLakeName[i] != '[' && item.cLakeName[i] != ']');
    FUZZ_CHECK(std::strcmp(item.cPath, "path") == 0);
    FUZZ_CHECK(std::strcmp(item.cLakeDir, "dir") == 0);
  }
  FUZZ_CHECK(pieces <= size);
  FUZZ_CHECK(size == 0 || pieces >= (size + CG_LIST_LINE_CHARS - 1) / CG_LIST_LINE_CHARS);

  double easting = -1, northing = -1;
  int zone = -1;
  U_CFS_vReadGridCorner(text, size, &easting, &northing, &zone);
  if (size == 0) FUZZ_CHECK(easting == 0 && northing == 0 && zone == 0);
  return 0;
}
