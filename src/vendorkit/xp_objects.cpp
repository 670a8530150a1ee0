// The object texts' set-up. Renders of one task follow each other, and the
// view thread's queries read a consistent copy: one small lock.
#include "vendorkit/xp_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "vendorkit/ch2_read.h"
#include "vendorkit/pltr_draw.h"

namespace {

// Guards the whole of s_setup, but not the resource contexts its pointers lead to: those must
// outlive their use. The mutex is not recursive, so code holding it must not call xp_GetSetup.
std::mutex s_lock;
// Chart id -1 and bReady FALSE mark "no set-up". xp_Reset writes the same values, so the two must
// change together.
XP_SETUP s_setup{0, nullptr, -1, nullptr, nullptr, PL_METERS, FALSE};

}  // namespace

ERRORCODE xp_Init(SINT iLanguage, const RESOURCECONTEXT2* pChart, const RESOURCECONTEXT2* pGuide,
                  const RESOURCECONTEXT2* pPhotos, SINT iDepthUnit) {
  // The arguments are checked before the lock is taken and anything is written, which is how a
  // refused call leaves the earlier set-up in force.
  if (pChart == nullptr || iLanguage < 0 || iLanguage >= XP_LANGUAGES) return VENDOR_ERR_ARGUMENT;
  if (iDepthUnit != PL_METERS && iDepthUnit != PL_FEET && iDepthUnit != PL_FATHOMS) return VENDOR_ERR_ARGUMENT;
  const std::lock_guard<std::mutex> guard(s_lock);
  s_setup = XP_SETUP{iLanguage, pChart, pChart->iChartId, pGuide, pPhotos, iDepthUnit, TRUE};
  return VENDOR_OK;
}

ERRORCODE xp_Init(SINT iLanguage, const MAPCONTEXT2* pMap, const RESOURCECONTEXT2* pGuide,
                  const RESOURCECONTEXT2* pPhotos, SINT iDepthUnit) {
  // bHeaderSet is tested before the chart id is taken from the map header further down.
  if (pMap == nullptr || pMap->bHeaderSet == FALSE || iLanguage < 0 || iLanguage >= XP_LANGUAGES) {
    return VENDOR_ERR_ARGUMENT;
  }
  if (iDepthUnit != PL_METERS && iDepthUnit != PL_FEET && iDepthUnit != PL_FATHOMS) return VENDOR_ERR_ARGUMENT;
  const std::lock_guard<std::mutex> guard(s_lock);
  // The map supplies only a chart id, so pChart is stored as null; users of the set-up must allow
  // for that.
  s_setup = XP_SETUP{iLanguage, nullptr, pMap->sMapHeader.iChartId, pGuide, pPhotos, iDepthUnit, TRUE};
  return VENDOR_OK;
}

XP_SETUP xp_GetSetup(void) {
  // The copy to return is made while the guard still holds, so language, chart and unit come from
  // the same xp_Init.
  const std::lock_guard<std::mutex> guard(s_lock);
  return s_setup;
}

void xp_Reset(void) {
  const std::lock_guard<std::mutex> guard(s_lock);
  s_setup = XP_SETUP{0, nullptr, -1, nullptr, nullptr, PL_METERS, FALSE};
}

// ---- Object descriptions ----

namespace {

// The kit's object-text languages with words of their own; every other
// language takes the English words. Texts are in the unit's narrow code page.
constexpr SINT kGerman = 3;

struct KIND_WORDS {
  UCHAR type;
  const char* abbreviation;
  const char* english;
  const char* german;
};

constexpr KIND_WORDS kKinds[] = {
    {CH2_TYPE_ANCHORAGE, "ANCHORAGE", "Anchorage area", "Ankergebiet"},
    {CH2_TYPE_BEACON, "BEACON", "Beacon", "Bake"},
    {CH2_TYPE_CARDINAL_BUOY, "CARDINAL", "Cardinal buoy", "Kardinaltonne"},
    {CH2_TYPE_LATERAL_BUOY, "LATERAL", "Lateral buoy", "Lateraltonne"},
    {CH2_TYPE_COASTLINE, "COAST", "Coastline", "K\xfcstenlinie"},
    {CH2_TYPE_DEPTH_AREA, "DEPTHAREA", "Depth area", "Tiefenbereich"},
    {CH2_TYPE_DEPTH_CONTOUR, "CONTOUR", "Depth contour", "Tiefenlinie"},
    {CH2_TYPE_LIGHT, "LIGHT", "Light", "Leuchtfeuer"},
    {CH2_TYPE_LAND_AREA, "LAND", "Land area", "Land"},
    {CH2_TYPE_OBSTRUCTION, "OBSTRUCTION", "Obstruction", "Hindernis"},
    {CH2_TYPE_SOUNDING, "SOUNDING", "Sounding", "Lotung"},
    {CH2_TYPE_ROCK, "ROCK", "Rock", "Fels"},
    {CH2_TYPE_WRECK, "WRECK", "Wreck", "Wrack"},
    {CH2_TYPE_LABEL, "TEXT", "Chart text", "Kartentext"},
    {CH2_TYPE_GUIDE_ENTRY, "SERVICE", "Service", "Dienst"},
    {CH2_TYPE_PHOTO, "PHOTO", "Photo", "Foto"},
};
// Type 0 is only a filler here: kind_of returns this row for whatever the table above does not
// list.
constexpr KIND_WORDS kOther = {0, "OBJECT", "Object", "Objekt"};

// One German word for an attribute and value pair. Some texts in the table are split, as in "\xfc"
// "berflutet", because a hex escape takes in every hex digit that follows: the b would otherwise
// become part of the character code. The same holds for the d in "S\xfc" "d".
struct GERMAN_ENUM {
  U16 attribute;
  UCHAR value;
  const char* text;
};

// German words of the enumerations a sentence uses (the rest stay English).
constexpr GERMAN_ENUM kGermanEnums[] = {
    {CH2_ATTR_CATWRK, 1, "ungef\xe4hrlich"},
    {CH2_ATTR_CATWRK, 2, "gef\xe4hrlich"},
    {CH2_ATTR_CATWRK, 3, "verstreute Reste"},
    {CH2_ATTR_CATWRK, 4, "Mast sichtbar"},
    {CH2_ATTR_CATWRK, 5, "Rumpf sichtbar"},
    {CH2_ATTR_WATLEV, 1, "teilweise \xfc" "berflutet"},
    {CH2_ATTR_WATLEV, 2, "immer trocken"},
    {CH2_ATTR_WATLEV, 3, "immer unter Wasser"},
    {CH2_ATTR_WATLEV, 4, "trockenfallend"},
    {CH2_ATTR_WATLEV, 5, "in Wasserh\xf6he"},
    {CH2_ATTR_COLOUR, 1, "wei\xdf"},
    {CH2_ATTR_COLOUR, 2, "schwarz"},
    {CH2_ATTR_COLOUR, 3, "rot"},
    {CH2_ATTR_COLOUR, 4, "gr\xfcn"},
    {CH2_ATTR_COLOUR, 5, "blau"},
    {CH2_ATTR_COLOUR, 6, "gelb"},
    {CH2_ATTR_CATLAM, 1, "Backbord"},
    {CH2_ATTR_CATLAM, 2, "Steuerbord"},
    {CH2_ATTR_CATCAM, 1, "Nord"},
    {CH2_ATTR_CATCAM, 2, "Ost"},
    {CH2_ATTR_CATCAM, 3, "S\xfc" "d"},
    {CH2_ATTR_CATCAM, 4, "West"},
};

// A light's colour as its chart letters, by COLOUR value.
constexpr const char* kColourLetters[] = {"", "W", "Bl", "R", "G", "Bu", "Y"};

// Always finds a row, so callers need no null test, and the row is static, so its texts stay valid
// for good.
const KIND_WORDS& kind_of(UCHAR type) {
  for (const KIND_WORDS& k : kKinds) {
    if (k.type == type) return k;
  }
  return kOther;
}

bool is_navaid(UCHAR type) {
  return type == CH2_TYPE_BEACON || type == CH2_TYPE_CARDINAL_BUOY || type == CH2_TYPE_LATERAL_BUOY ||
         type == CH2_TYPE_LIGHT;
}

// Geometry is decided before type: a wreck charted as an area gets 'A', not 'W'. Only point
// objects reach the type tests, so 'J' also implies a point.
UCHAR code_letter(UCHAR type, UCHAR geometry) {
  if (geometry == CH2_GEOMETRY_LINE) return XP_CODE_LINE;
  if (geometry == CH2_GEOMETRY_AREA) return XP_CODE_AREA;
  if (is_navaid(type)) return XP_CODE_NAVAID;
  if (type == CH2_TYPE_WRECK) return XP_CODE_WRECK;
  if (type == CH2_TYPE_ROCK || type == CH2_TYPE_OBSTRUCTION) return XP_CODE_DANGER;
  return XP_CODE_POINT;
}

// The second bound keeps the search inside the array even when the count in the description is too
// large. With duplicates the first one wins. The result points into `d` and lives no longer than
// it does.
const XP_ATTRIBUTE* attribute_of(const XP_OBJ_DESCR& d, U16 code) {
  for (SINT i = 0; i < d.iNoOfAttributes && i < XP_DESCR_ATTRIBUTES; ++i) {
    if (d.asAttributes[i].usAttribute == code) return &d.asAttributes[i];
  }
  return nullptr;
}

// A value without a German row falls through to the kit's own text, so a German sentence may hold
// an English word. Callers take an empty string as "unknown value" and do not test for null.
const char* enum_word(const XP_OBJ_DESCR& d, U16 attribute, UCHAR value) {
  if (d.ucLanguage == kGerman) {
    for (const GERMAN_ENUM& e : kGermanEnums) {
      if (e.attribute == attribute && e.value == value) return e.text;
    }
  }
  return ch2_GetAttributeEnumText(attribute, value);
}

// The sentence under construction: appends are cut at the buffer's end.
struct SENTENCE {
  char* text;
  size_t used;

  // Stops at 255 characters, leaving the last of the XP_TEXT_BYTES for the zero. Once the buffer
  // is full, further calls add nothing, so a long sentence loses its tail without an error.
  void add(const char* s) {
    while (*s != 0 && used + 1 < static_cast<size_t>(XP_TEXT_BYTES)) text[used++] = *s++;
    text[used] = 0;
  }
  // `format` must take exactly one double; the result is cut to 47 characters before it is added.
  void number(const char* format, double v) {
    char b[48];
    std::snprintf(b, sizeof b, format, v);
    add(b);
  }
};

// ", <word>" for an enumeration attribute with a known value.
void add_enum(SENTENCE& s, const XP_OBJ_DESCR& d, U16 code) {
  const XP_ATTRIBUTE* a = attribute_of(d, code);
  // The type is checked because aucValues[0] holds an enumeration value only for this attribute
  // type.
  if (a == nullptr || a->ucAttributeType != CH2_ATTR_ENUM) return;
  const char* word = enum_word(d, code, a->aucValues[0]);
  if (*word == 0) return;
  s.add(", ");
  s.add(word);
}

// Depths are kept in metres and converted only for the text: 12 m prints as 39.4 ft or 6.6 fm.
double in_depth_unit(const XP_OBJ_DESCR& d, double metres) {
  if (d.ucDepthUnit == PL_FEET) return metres / 0.3048;
  if (d.ucDepthUnit == PL_FATHOMS) return metres / 1.8288;
  return metres;
}

// Must branch on the same units as in_depth_unit, or a number would carry the wrong unit.
const char* depth_unit_text(const XP_OBJ_DESCR& d) {
  if (d.ucDepthUnit == PL_FEET) return "ft";
  if (d.ucDepthUnit == PL_FATHOMS) return "fm";
  return "m";
}

// Null both for a missing attribute and for one of another type, so callers can read fValue after
// a single test.
const XP_ATTRIBUTE* float_of(const XP_OBJ_DESCR& d, U16 code) {
  const XP_ATTRIBUTE* a = attribute_of(d, code);
  return a != nullptr && a->ucAttributeType == CH2_ATTR_FLOAT ? a : nullptr;
}

// ", light Fl R 4s 5M": character, colour, period, range.
void add_light(SENTENCE& s, const XP_OBJ_DESCR& d) {
  const XP_ATTRIBUTE* character = attribute_of(d, CH2_ATTR_LITCHR);
  // Without a light character the whole phrase is left out, even if colour, period or range are
  // present.
  if (character == nullptr || character->ucAttributeType != CH2_ATTR_ENUM) return;
  s.add(d.ucLanguage == kGerman ? ", Feuer " : ", light ");
  s.add(ch2_GetAttributeEnumText(CH2_ATTR_LITCHR, character->aucValues[0]));
  const XP_ATTRIBUTE* colour = attribute_of(d, CH2_ATTR_LITCOL);
  // The range check protects the index into kColourLetters, whose slot 0 is an unused blank: value
  // 3 gives "R".
  if (colour != nullptr && colour->ucAttributeType == CH2_ATTR_ENUM && colour->aucValues[0] >= 1 &&
      colour->aucValues[0] <= 6) {
    s.add(" ");
    s.add(kColourLetters[colour->aucValues[0]]);
  }
  // %g drops trailing zeros: a period of 4.0 gives "4s", one of 2.5 gives "2.5s".
  if (const XP_ATTRIBUTE* period = float_of(d, CH2_ATTR_SIGPER)) s.number(" %gs", period->fValue);
  if (const XP_ATTRIBUTE* range = float_of(d, CH2_ATTR_VALNMR)) s.number(" %gM", range->fValue);
}

// Builds the text from left to right: kind, name, category words, colours, depths, light. `text`
// must hold XP_TEXT_BYTES. Language and unit come from the description, so a later xp_Init does
// not change how a loaded object reads.
void sentence(const XP_OBJ_DESCR& d, char* text) {
  SENTENCE s{text, 0};
  text[0] = 0;
  const bool german = d.ucLanguage == kGerman;
  const KIND_WORDS& kind = kind_of(d.ucS57Type);
  s.add(german ? kind.german : kind.english);
  if (const XP_ATTRIBUTE* name = attribute_of(d, CH2_ATTR_OBJNAM);
      name != nullptr && name->ucAttributeType == CH2_ATTR_STRING && name->acString[0] != 0) {
    s.add(" ");
    s.add(name->acString);
  }
  add_enum(s, d, CH2_ATTR_CATWRK);
  add_enum(s, d, CH2_ATTR_CATLAM);
  add_enum(s, d, CH2_ATTR_CATCAM);
  add_enum(s, d, CH2_ATTR_WATLEV);
  if (const XP_ATTRIBUTE* colours = attribute_of(d, CH2_ATTR_COLOUR);
      colours != nullptr && colours->ucAttributeType == CH2_ATTR_LIST) {
    // The separator changes only after a word has been written, so unknown values leave no stray
    // slash. In German the values 3 and 6 give ", rot/gelb".
    const char* separator = ", ";
    for (UCHAR i = 0; i < colours->ucNoOfValues && i < sizeof colours->aucValues; ++i) {
      const char* word = enum_word(d, CH2_ATTR_COLOUR, colours->aucValues[i]);
      if (*word == 0) continue;
      s.add(separator);
      s.add(word);
      separator = "/";
    }
  }
  const char* depthWord = german ? ", Tiefe " : ", depth ";
  if (const XP_ATTRIBUTE* depth = float_of(d, CH2_ATTR_DEPTH)) {
    s.add(depthWord);
    s.number("%.1f ", in_depth_unit(d, depth->fValue));
    s.add(depth_unit_text(d));
  }
  const XP_ATTRIBUTE* from = float_of(d, CH2_ATTR_DRVAL1);
  const XP_ATTRIBUTE* to = float_of(d, CH2_ATTR_DRVAL2);
  // A range needs both ends; with only one of them nothing is added. From 5 to 10 metres reads ",
  // depth 5.0 to 10.0 m".
  if (from != nullptr && to != nullptr) {
    s.add(depthWord);
    s.number("%.1f", in_depth_unit(d, from->fValue));
    s.add(german ? " bis " : " to ");
    s.number("%.1f ", in_depth_unit(d, to->fValue));
    s.add(depth_unit_text(d));
  }
  if (const XP_ATTRIBUTE* contour = float_of(d, CH2_ATTR_VALDCO)) {
    s.add(depthWord);
    s.number("%.1f ", in_depth_unit(d, contour->fValue));
    s.add(depth_unit_text(d));
  }
  // Only the 'F' description gets the light phrase; its 'J' twin holds the same attributes but
  // reads without it.
  if (d.uiObjCode[0] == XP_CODE_LIGHT) add_light(s, d);
}

}  // namespace

ERRORCODE xp_reset_objectinfo_list(XP_OBJSLIST_CONTEXT* pContext) {
  if (pContext == nullptr) return VENDOR_ERR_ARGUMENT;
  // Only the count is cleared; old descriptions stay in the array until they are overwritten.
  pContext->sObjsInfo.iMaxLines = 0;
  return VENDOR_OK;
}

ERRORCODE xp_load_object_info(MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pContext, SINT iKind) {
  if (pMap == nullptr || pContext == nullptr) return VENDOR_ERR_ARGUMENT;
  // One copy for the whole call, so language and depth unit match even if another thread calls
  // xp_Init meanwhile.
  const XP_SETUP setup = xp_GetSetup();
  const FEATURECONTEXT2& f = pContext->sFeatureCtx;
  const FEATURERECORDINFO2& info = f.sFeatureRecordInfo;
  XP_OBJSLIST_INFO& list = pContext->sObjsInfo;
  // The bounds on iMaxLines protect the array index used below, so a new context needs
  // xp_reset_objectinfo_list before its first load.
  if (setup.bReady == FALSE || iKind < CH2_GEOMETRY_POINT || iKind > CH2_GEOMETRY_AREA || info.ucGeometry != iKind ||
      list.iMaxLines < 0 || list.iMaxLines > XP_MAX_DESCRIPTIONS) {
    return VENDOR_ERR_ARGUMENT;
  }
  // Zeroed first, so the spare code bytes and the unused attribute slots are 0. It is built aside
  // and copied into the list only once everything has succeeded.
  XP_OBJ_DESCR d{};
  d.uiObjCode[0] = code_letter(info.ucS57Type, info.ucGeometry);
  d.ucS57Type = info.ucS57Type;
  d.ucGeometry = info.ucGeometry;
  d.ucLanguage = static_cast<UCHAR>(setup.iLanguage);
  d.ucDepthUnit = static_cast<UCHAR>(setup.iDepthUnit);
  d.ulUNIQID = info.ulUNIQID;
  bool light = false;
  // Attributes past XP_DESCR_ATTRIBUTES are dropped without an error. A light character among
  // those is not seen either, so no 'F' description follows.
  for (U16 i = 0; i < f.usNoOfAttributes && d.iNoOfAttributes < XP_DESCR_ATTRIBUTES; ++i) {
    // The context's own attribute record serves as scratch space; after the call it holds whatever
    // was read last.
    ATTRIBUTE2& a = pContext->sAttributeInfo;
    const ERRORCODE code = vendor_kit::read_attribute(f, i, &a);
    // Leaving here keeps the list as it was, since `d` has not been stored yet.
    if (code != VENDOR_OK) return code;
    XP_ATTRIBUTE& k = d.asAttributes[d.iNoOfAttributes++];
    k.usAttribute = a.usAttribute;
    k.ucAttributeType = a.ucAttributeType;
    // The count is cut along with the values, so it matches what aucValues really holds.
    k.ucNoOfValues = static_cast<UCHAR>(std::min<size_t>(a.ucNoOfValues, sizeof k.aucValues));
    std::memcpy(k.aucValues, a.aucValues, k.ucNoOfValues);
    k.ulValue = a.ulValue;
    k.fValue = a.fValue;
    // The string cut to the kept bytes.
    const size_t n = std::min<size_t>(std::strlen(a.acString), sizeof k.acString - 1);
    std::memcpy(k.acString, a.acString, n);
    k.acString[n] = 0;
    if (a.usAttribute == CH2_ATTR_LITCHR && a.ucAttributeType == CH2_ATTR_ENUM) light = true;
  }
  // A light character on an object that is not a point aid gives no second description.
  const bool withLight = light && d.uiObjCode[0] == XP_CODE_NAVAID;
  const SINT needed = withLight ? 2 : 1;
  // Room for both descriptions is checked before either is stored. With 99 in the list a plain
  // object still fits, but a lit aid needs 101 places and is refused whole.
  if (list.iMaxLines + needed > XP_MAX_DESCRIPTIONS) return VENDOR_ERR_OVERFLOW;
  list.sObjDescr[list.iMaxLines++] = d;
  if (withLight) {
    // The same record is stored again with only the code letter changed, directly after its 'J'
    // entry.
    d.uiObjCode[0] = XP_CODE_LIGHT;
    list.sObjDescr[list.iMaxLines++] = d;
  }
  return VENDOR_OK;
}

ERRORCODE xp_GetNaturalLanguageString(const XP_OBJ_DESCR* pDescr, char* pcText, const char** ppcAbbreviation) {
  if (pDescr == nullptr || pcText == nullptr) return VENDOR_ERR_ARGUMENT;
  sentence(*pDescr, pcText);
  // The caller gets a pointer to static text, which it must not free.
  if (ppcAbbreviation != nullptr) *ppcAbbreviation = kind_of(pDescr->ucS57Type).abbreviation;
  return VENDOR_OK;
}
