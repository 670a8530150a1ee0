// LITDSN01: the light description of an S-57 light, such as
// "Dir Fl(2)WR 10s15m12M (temp)", built from its category (CATLIT),
// characteristic (LITCHR), signal group (SIGGRP), colours (COLOUR), period
// (SIGPER), height (HEIGHT), nominal range (VALNMR) and status (STATUS).
//
// Plain functions on zero-terminated character buffers. Lists (CATLIT,
// STATUS and the text form of COLOUR) are decimal values separated by
// commas. A null pointer stands for an absent attribute. Every text is cut
// to its buffer and always terminated: the description to
// LITDSN01_TEXT_SIZE - 1 characters, at most 2 signal groups of 9
// characters, 5 colours and 2 status values; nothing is written past a
// buffer whatever the input. Pure: no state, safe on any thread.
#pragma once

namespace DuzLib {

// The description buffer: 29 characters and the terminating zero.
inline constexpr int LITDSN01_TEXT_SIZE = 30;
// The working storage of the steps.
inline constexpr int LITDSN01_CATEGORY_SIZE = 5;
inline constexpr int LITDSN01_CHARACTERISTIC_SIZE = 10;
inline constexpr int LITDSN01_GROUP_COUNT = 2;
inline constexpr int LITDSN01_GROUP_SIZE = 10;
inline constexpr int LITDSN01_COLOUR_COUNT = 5;
inline constexpr int LITDSN01_COLOUR_SIZE = 3;
inline constexpr int LITDSN01_STATUS_COUNT = 2;
inline constexpr int LITDSN01_STATUS_SIZE = 10;

// The description with COLOUR as a text list ("1,3"); each value takes one
// colour slot, a code without a letter an empty one. LITDSN holds
// LITDSN01_TEXT_SIZE bytes; it is overwritten.
void litdsn01(const char* CATLIT, const int* LITCHR, const char* SIGGRP, const char* COLOUR, const float* SIGPER,
              const float* HEIGHT, const float* VALNMR, const char* STATUS, char* LITDSN);
// The same with COLOUR as COLOURCNT colour codes; codes without a letter are
// skipped.
void litdsn01_ex(const char* CATLIT, const int* LITCHR, const char* SIGGRP, const unsigned char* COLOUR,
                 int COLOURCNT, const float* SIGPER, const float* HEIGHT, const float* VALNMR, const char* STATUS,
                 char* LITDSN);

// The steps. Category: the last value of CATLIT decides: 1 "Dir", 6 "Aero",
// any other empty.
void get_category(const char* CATLIT, char category[LITDSN01_CATEGORY_SIZE]);
// The characteristic's abbreviation; empty for codes without one.
void get_characteristic(int LITCHR, char characteristic[LITDSN01_CHARACTERISTIC_SIZE]);
// SIGGRP cut after each ")" (the parentheses stay); characters after the
// last ")" form no group. Returns the number of groups (at most 2).
int get_sig_group(const char* SIGGRP, char groups[LITDSN01_GROUP_COUNT][LITDSN01_GROUP_SIZE]);
// One slot per value of the text list (at most 5): "W", "R", "G", "Y" for
// 1, 3, 4, 6, empty for others. Returns the number of slots filled.
int get_colour(const char* COLOUR, char colours[LITDSN01_COLOUR_COUNT][LITDSN01_COLOUR_SIZE]);
// The letters of the codes that have one (at most 5). Returns the number of
// slots filled.
int get_colour_ex(const unsigned char* COLOUR, int COLOURCNT,
                  char colours[LITDSN01_COLOUR_COUNT][LITDSN01_COLOUR_SIZE]);
// One slot per value (at most 2): 2 "(occas)", 7 "(temp)", 8 "(priv)",
// 11 "(exting)", others empty. Returns the number of slots filled.
int get_status(const char* STATUS, char statuses[LITDSN01_STATUS_COUNT][LITDSN01_STATUS_SIZE]);

}  // namespace DuzLib
