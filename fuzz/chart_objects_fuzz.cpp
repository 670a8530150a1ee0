// The object tables of our chart files through the kit: every map's point,
// line and area searches around its middle, run to their end, each object's
// attributes and description, and the search by unique id. The input is the
// file, served through the kit's read hook as the chart-file cache serves
// it: a read beyond the end jumps back out, as a read error does in the
// unit. Every call must end in success, "not present" or an error code,
// never a read out of bounds or a crash.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ch2_block_reader.h"
#include "fuzz_env.h"
#include "vendorkit/pltr_draw.h"
#include "vendorkit/xp_objects.h"

namespace {

using ch2_block_reader::read_block;
using ch2_block_reader::s_back;
using ch2_block_reader::s_data;
using ch2_block_reader::s_size;

bool result_ok(ERRORCODE code) {
  return code == VENDOR_OK || code == CH2_NO_MORE_OBJECTS || code == CH2_NO_ATTRIBUTE || (code & 0xF0000000u) == 0;
}

// The fuzz run's state outside the frames a read jumps over.
MAPHEADER2 s_headers[CH2_MAX_MAPS];
MAPCONTEXT2 s_map;
MAPCONTEXT2 s_byId;
XP_OBJSLIST_CONTEXT s_list;
FEATURECONTEXT2 s_found;
char s_text[XP_TEXT_BYTES];

// Searches one geometry of the map to its end (at most 300 objects).
void search(int geometry) {
  const MAPHEADER2& h = s_map.sMapHeader;
  s_list.sSearchCtx = SEARCHCONTEXT2{};
  s_list.sSearchCtx.sCriteria =
      SEARCHCRITERIA2{0, 0, 2, h.slBottomInMercatorMeters / 2 + h.slTopInMercatorMeters / 2,
                      h.slLeftInMercatorMeters / 2 + h.slRightInMercatorMeters / 2, 1.0e6f};
  FUZZ_CHECK(xp_reset_objectinfo_list(&s_list) == VENDOR_OK);
  double last = -1.0;
  for (int n = 0; n < 300; ++n) {
    const BOOL first = n == 0 ? TRUE : FALSE;
    ERRORCODE code = geometry == CH2_GEOMETRY_POINT ? ch2_FindPoint(&s_map, 0, &s_list.sFeatureCtx, &s_list.sSearchCtx, first, 1, 1)
                     : geometry == CH2_GEOMETRY_LINE
                         ? ch2_FindLine(&s_map, 0, &s_list.sFeatureCtx, &s_list.sSearchCtx, first, 1, 1, 0)
                         : ch2_FindArea(&s_map, 0, &s_list.sFeatureCtx, &s_list.sSearchCtx, first, 1, 1, 0);
    FUZZ_CHECK(result_ok(code));
    if (code != VENDOR_OK) return;
    const FEATURECONTEXT2& f = s_list.sFeatureCtx;
    FUZZ_CHECK(f.sFeatureRecordInfo.ucGeometry == geometry);
    FUZZ_CHECK(f.dDistance >= last && f.dDistance <= 1.0e6);
    last = f.dDistance;
    s_found = f;
    for (U16 a = 0; a < 300; ++a) {
      code = ch2_GetSpecificAttribute(&s_map, &f, &s_list.sAttributeInfo, a);
      FUZZ_CHECK(result_ok(code));
      if (code == VENDOR_OK) {
        const ATTRIBUTE2& attr = s_list.sAttributeInfo;
        FUZZ_CHECK(attr.usAttribute == a);
        FUZZ_CHECK(attr.iNoOfCharsInString >= 0 && attr.iNoOfCharsInString <= CH2_MAX_STRING);
        FUZZ_CHECK(attr.ucNoOfValues <= CH2_MAX_LIST_VALUES);
        FUZZ_CHECK(ch2_GetAttributeEnumText(a, attr.ucEnum) != nullptr);
      }
    }
    code = xp_load_object_info(&s_map, &s_list, geometry);
    FUZZ_CHECK(result_ok(code));
    FUZZ_CHECK(s_list.sObjsInfo.iMaxLines >= 0 && s_list.sObjsInfo.iMaxLines <= XP_MAX_DESCRIPTIONS);
  }
}

void walk() {
  SINT count = 0;
  ERRORCODE code = ch2_GetMapDirectoryCount(0, &count);
  FUZZ_CHECK(result_ok(code));
  if (code != VENDOR_OK) return;
  MAPDIRECTORY2 dir{0, CH2_MAX_MAPS, s_headers};
  code = ch2_LoadMapDirectory(0, &dir, 0);
  FUZZ_CHECK(result_ok(code));
  if (code != VENDOR_OK) return;
  for (SINT i = 0; i < dir.iNumOfMaps; ++i) {
    ch2_ClearMapHeader(&s_map);
    FUZZ_CHECK(ch2_SetMapHeader(&s_map, &s_headers[i]) == VENDOR_OK);
    FUZZ_CHECK(xp_Init(i % 4, &s_map, nullptr, nullptr, 1 + i % 3) == VENDOR_OK);
    s_found.sFeatureRecordInfo.ulUNIQID = 0;
    for (int geometry = CH2_GEOMETRY_POINT; geometry <= CH2_GEOMETRY_AREA; ++geometry) search(geometry);
    for (SINT d = 0; d < s_list.sObjsInfo.iMaxLines; ++d) {
      const char* abbreviation = nullptr;
      FUZZ_CHECK(xp_GetNaturalLanguageString(&s_list.sObjsInfo.sObjDescr[d], s_text, &abbreviation) == VENDOR_OK);
      FUZZ_CHECK(std::strlen(s_text) < sizeof s_text && abbreviation != nullptr);
    }
    if (s_found.sFeatureRecordInfo.ulUNIQID != 0) {
      code = ch2_FindPointByID(0, &dir, s_found.sFeatureRecordInfo.ulUNIQID, &s_byId, &s_found);
      FUZZ_CHECK(result_ok(code));
    }
  }
}

VENDORKIT_HOOKS s_hooks;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  s_hooks = VENDORKIT_defaultHooks();
  s_hooks.ch2_ReadBlock = read_block;
  VENDORKIT_vSetHooks(&s_hooks);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_data = data;
  s_size = size;
  if (setjmp(s_back) == 0) walk();
  return 0;
}
