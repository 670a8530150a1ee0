// LITDSN01: the light description text of an S-57 light.
#include "tovrine/litdsn01.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace DuzLib {

namespace {

// Copies `text` into `out` of `size` bytes, cut to size - 1 characters.
void put(char* out, int size, const char* text) {
  // Without room for even the terminator nothing is written.
  if (size <= 0) return;
  int n = 0;
  while (n < size - 1 && text[n] != '\0') {
    out[n] = text[n];
    ++n;
  }
  out[n] = '\0';
}

// Appends to the zero-terminated `out` of `size` bytes what still fits.
void append(char* out, int size, const char* text) {
  // The search for the terminator is bounded by size, so `out` must already hold a terminated
  // text; if none is found, the buffer is left as it is. In a full buffer only the terminator is
  // rewritten.
  const int used = static_cast<int>(strnlen(out, static_cast<size_t>(size)));
  if (used >= size) return;
  put(out + used, size - used, text);
}

// The next comma-separated value of a list from `p` on, as atoi reads it
// (blanks, a sign, digits; anything else ends the number, no digits is 0);
// `p` moves past the comma. False at the end of the list. An empty or absent
// list has no values; "1," has two (1 and 0).
bool next_value(const char*& p, bool& first, int& value) {
  if (p == nullptr) return false;
  // After a value `p` rests on a comma or on the end, and the comma is stepped over only by the
  // next call. That is how "1," yields a second value: the comma is there, and the empty rest
  // reads as 0. `first` tells this state from the start of the list, where an empty text means no
  // values.
  if (!first) {
    if (*p != ',') return false;
    ++p;
  } else if (*p == '\0') {
    return false;
  }
  first = false;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Wider than int because the last step may start just below INT_MAX and grow about tenfold
  // before the clamp below.
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    if (v < INT_MAX) v = v * 10 + (*p - '0');  // saturates far above every code
    ++p;
  }
  if (v > INT_MAX) v = INT_MAX;
  // After the clamp the negated value fits an int as well.
  value = static_cast<int>(negative ? -v : v);
  while (*p != '\0' && *p != ',') ++p;
  return true;
}

// An empty result marks a code without a letter: get_colour stores it as an empty slot,
// get_colour_ex drops it.
const char* colour_letter(int code) {
  switch (code) {
    case 1:
      return "W";
    case 3:
      return "R";
    case 4:
      return "G";
    case 6:
      return "Y";
    default:
      return "";
  }
}

const char* status_text(int code) {
  switch (code) {
    case 2:
      return "(occas)";
    case 7:
      return "(temp)";
    case 8:
      return "(priv)";
    case 11:
      return "(exting)";
    default:
      return "";
  }
}

// A group ends at its first ")", so this matches exactly the group "()", which stands for no count
// and is left out of the text.
bool begins_with_empty_group(const char* group) { return group[0] == '(' && group[1] == ')'; }

// A positive float's value truncated to an int; values beyond int's range
// are held at INT_MAX (a plain conversion of them is undefined).
int truncated(float v) {
  // The negated test also catches NaN, although the caller's check for values above 0 has already
  // kept it out.
  if (!(v < 2147483520.0f)) return INT_MAX;  // 2147483520 is the largest float below 2^31
  return static_cast<int>(v);
}

// Steps 2 to 8 of the description, from the gathered parts.
void assemble(const char* category, const char* characteristic, const char groups[][LITDSN01_GROUP_SIZE],
              int groupCount, const char colours[][LITDSN01_COLOUR_SIZE], int colourCount, const float* SIGPER,
              const float* HEIGHT, const float* VALNMR, const char statuses[][LITDSN01_STATUS_SIZE],
              int statusCount, char* LITDSN) {
  constexpr int size = LITDSN01_TEXT_SIZE;
  // The buffer arrives with unknown content, and append needs a terminator to find the end.
  LITDSN[0] = '\0';
  if (category[0] != '\0') {
    append(LITDSN, size, category);
    append(LITDSN, size, " ");
  }

  if (groupCount > 0) {
    const char* plus = std::strchr(characteristic, '+');
    // In a combined characteristic the first group belongs before the plus and the second at the
    // end: "Q+LFl" with "(6)(1)" becomes "Q(6)+LFl(1)". Without any group the text is used whole,
    // in the last branch.
    if (plus != nullptr) {
      char before[LITDSN01_CHARACTERISTIC_SIZE];
      // The size counts the terminator: for "Q+LFl" the plus is at index 1, and size 2 copies just
      // "Q".
      put(before, static_cast<int>(plus - characteristic) + 1, characteristic);
      append(LITDSN, size, before);
      if (!begins_with_empty_group(groups[0])) append(LITDSN, size, groups[0]);
      append(LITDSN, size, "+");
      append(LITDSN, size, plus + 1);
      if (groupCount > 1) append(LITDSN, size, groups[1]);
    } else {
      append(LITDSN, size, characteristic);
      for (int i = 0; i < groupCount; ++i) {
        if (!begins_with_empty_group(groups[i])) append(LITDSN, size, groups[i]);
      }
    }
  } else {
    append(LITDSN, size, characteristic);
  }

  // Colours follow one another without a separator, as in "WR"; empty slots add nothing. The space
  // after them is written even when there are no colours, so a lone LITCHR of 2 gives "Fl " with a
  // trailing space.
  for (int i = 0; i < colourCount; ++i) append(LITDSN, size, colours[i]);
  append(LITDSN, size, " ");

  // Enough for the largest float, which prints 39 digits before its unit.
  char number[64];
  // Absent, zero, negative and NaN values all leave the part out. The period is truncated, while
  // height and range are rounded by the format: 2.9 gives "2s", but a height of 15.6 gives "16m".
  if (SIGPER != nullptr && *SIGPER > 0.0f) {
    std::snprintf(number, sizeof number, "%ds", truncated(*SIGPER));
    append(LITDSN, size, number);
  }
  if (HEIGHT != nullptr && *HEIGHT > 0.0f) {
    std::snprintf(number, sizeof number, "%.0fm", static_cast<double>(*HEIGHT));
    append(LITDSN, size, number);
  }
  if (VALNMR != nullptr && *VALNMR > 0.0f) {
    std::snprintf(number, sizeof number, "%.0fM", static_cast<double>(*VALNMR));
    append(LITDSN, size, number);
  }
  // Status comes last and is the first to be cut. "Dir Fl(2)WR 10s15m12M (temp)" already fills 28
  // of the 29 characters, so a second status would add only its leading space.
  for (int i = 0; i < statusCount; ++i) {
    if (statuses[i][0] == '\0') continue;
    append(LITDSN, size, " ");
    append(LITDSN, size, statuses[i]);
  }
}

}  // namespace

void get_category(const char* CATLIT, char category[LITDSN01_CATEGORY_SIZE]) {
  category[0] = '\0';
  const char* p = CATLIT;
  bool first = true;
  int value = 0;
  while (next_value(p, first, value)) {
    // Each value overwrites the one before, which is how the last one decides: "6,1" gives "Dir",
    // while "1," ends with a 0 and leaves the text empty.
    put(category, LITDSN01_CATEGORY_SIZE, value == 1 ? "Dir" : value == 6 ? "Aero" : "");
  }
}

void get_characteristic(int LITCHR, char characteristic[LITDSN01_CHARACTERISTIC_SIZE]) {
  // The code is the index, so the empty entries must stay to keep later codes in place. A "+" in
  // an entry makes assemble split it around the signal groups.
  static const char* const kTexts[] = {
      "",      "F",     "Fl",    "LFl",     "Q",      "VQ",      "UQ",  "Iso",   "Oc",    "IQ",
      "IVQ",   "IUQ",   "Mo",    "FFl",     "Fl+LFl", "AlOc Fl", "FLFl", "AlOc", "AlLFl", "AlFl",
      "Al",    "",      "",      "",        "",       "Q+LFl",   "VQ+LFl", "UQ+LFl", "Al", "AlF Fl",
  };
  constexpr int count = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
  put(characteristic, LITDSN01_CHARACTERISTIC_SIZE, LITCHR >= 0 && LITCHR < count ? kTexts[LITCHR] : "");
}

// Cuts at each ")" in turn: "(2)(1)" gives "(2)" and "(1)", and a further group is ignored. Text
// in front of a "(" stays in its group, and "(2" without a closing parenthesis gives none.
int get_sig_group(const char* SIGGRP, char groups[LITDSN01_GROUP_COUNT][LITDSN01_GROUP_SIZE]) {
  int count = 0;
  if (SIGGRP == nullptr) return count;
  const char* start = SIGGRP;
  for (const char* p = SIGGRP; *p != '\0' && count < LITDSN01_GROUP_COUNT; ++p) {
    if (*p != ')') continue;
    const int length = static_cast<int>(p - start) + 1;
    // The size passed is the group's length plus its terminator, held to the slot size. A longer
    // group loses its tail, its ")" included, but `start` still moves past the real end, so the
    // next group is not affected.
    put(groups[count], length + 1 < LITDSN01_GROUP_SIZE ? length + 1 : LITDSN01_GROUP_SIZE, start);
    ++count;
    start = p + 1;
  }
  return count;
}

int get_colour(const char* COLOUR, char colours[LITDSN01_COLOUR_COUNT][LITDSN01_COLOUR_SIZE]) {
  int count = 0;
  const char* p = COLOUR;
  bool first = true;
  int value = 0;
  // The slot count is tested first, so a full array ends the loop without reading another value.
  // "1,2,3" fills three slots: "W", an empty one and "R".
  while (count < LITDSN01_COLOUR_COUNT && next_value(p, first, value)) {
    put(colours[count++], LITDSN01_COLOUR_SIZE, colour_letter(value));
  }
  return count;
}

int get_colour_ex(const unsigned char* COLOUR, int COLOURCNT,
                  char colours[LITDSN01_COLOUR_COUNT][LITDSN01_COLOUR_SIZE]) {
  int count = 0;
  if (COLOUR == nullptr) return count;
  for (int i = 0; i < COLOURCNT && count < LITDSN01_COLOUR_COUNT; ++i) {
    const char* letter = colour_letter(COLOUR[i]);
    // Skipping before the slot is taken lets later colours use it: codes 1, 2, 3 give "W" and "R"
    // with a count of 2. The array's length comes from COLOURCNT alone, so a 0 byte is skipped
    // like any other code without a letter and does not end it.
    if (letter[0] == '\0') continue;
    put(colours[count++], LITDSN01_COLOUR_SIZE, letter);
  }
  return count;
}

int get_status(const char* STATUS, char statuses[LITDSN01_STATUS_COUNT][LITDSN01_STATUS_SIZE]) {
  int count = 0;
  const char* p = STATUS;
  bool first = true;
  int value = 0;
  // Unknown codes use up slots too: in "5,6,7" the first two fill both with empty texts, and 7 is
  // not read. assemble leaves the empty ones out.
  while (count < LITDSN01_STATUS_COUNT && next_value(p, first, value)) {
    put(statuses[count++], LITDSN01_STATUS_SIZE, status_text(value));
  }
  return count;
}

// Each attribute is turned into text in its own local buffer before assemble joins them in display
// order. Only the slots below the returned counts are initialised, so assemble must not look
// beyond them.
void litdsn01(const char* CATLIT, const int* LITCHR, const char* SIGGRP, const char* COLOUR, const float* SIGPER,
              const float* HEIGHT, const float* VALNMR, const char* STATUS, char* LITDSN) {
  char category[LITDSN01_CATEGORY_SIZE];
  char characteristic[LITDSN01_CHARACTERISTIC_SIZE];
  char groups[LITDSN01_GROUP_COUNT][LITDSN01_GROUP_SIZE];
  char colours[LITDSN01_COLOUR_COUNT][LITDSN01_COLOUR_SIZE];
  char statuses[LITDSN01_STATUS_COUNT][LITDSN01_STATUS_SIZE];
  get_category(CATLIT, category);
  // An absent characteristic is read as code 0, whose table entry is empty.
  get_characteristic(LITCHR != nullptr ? *LITCHR : 0, characteristic);
  const int groupCount = get_sig_group(SIGGRP, groups);
  const int colourCount = get_colour(COLOUR, colours);
  const int statusCount = get_status(STATUS, statuses);
  assemble(category, characteristic, groups, groupCount, colours, colourCount, SIGPER, HEIGHT, VALNMR, statuses,
           statusCount, LITDSN);
}

void litdsn01_ex(const char* CATLIT, const int* LITCHR, const char* SIGGRP, const unsigned char* COLOUR,
                 int COLOURCNT, const float* SIGPER, const float* HEIGHT, const float* VALNMR, const char* STATUS,
                 char* LITDSN) {
  char category[LITDSN01_CATEGORY_SIZE];
  char characteristic[LITDSN01_CHARACTERISTIC_SIZE];
  char groups[LITDSN01_GROUP_COUNT][LITDSN01_GROUP_SIZE];
  char colours[LITDSN01_COLOUR_COUNT][LITDSN01_COLOUR_SIZE];
  char statuses[LITDSN01_STATUS_COUNT][LITDSN01_STATUS_SIZE];
  get_category(CATLIT, category);
  get_characteristic(LITCHR != nullptr ? *LITCHR : 0, characteristic);
  const int groupCount = get_sig_group(SIGGRP, groups);
  // The only step that differs from litdsn01. Because empty slots are not stored here, five
  // colours with letters can still appear when other codes stand between them.
  const int colourCount = get_colour_ex(COLOUR, COLOURCNT, colours);
  const int statusCount = get_status(STATUS, statuses);
  assemble(category, characteristic, groups, groupCount, colours, colourCount, SIGPER, HEIGHT, VALNMR, statuses,
           statusCount, LITDSN);
}

}  // namespace DuzLib
