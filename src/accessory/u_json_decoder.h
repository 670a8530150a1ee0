// The JSON reader of the accessory protocols.
//
// A text is checked byte by byte by the JSON_checker push-down automaton
// (JSON_checker_char) and a tree of nodes grows as it goes. The root is an
// OBJECT node with an empty key; its slots are the members of the top-level
// object (or the elements of a top-level array). A member node carries its
// name in `key` and the kind of its value in `type`:
//  - STRING: slot 0 is the text the quotes hold, its escapes decoded (the
//    escape "\n" is a line feed, "\u00e9" the two UTF-8 bytes of U+00E9, a surrogate pair
//    one UTF-8 character, a lone surrogate U+FFFD); keys are decoded the same
//    way. "\u0000" refuses the text (a text here ends at its first NUL);
//  - INT: slot 0 is an S64 (an exponent is ignored: 1e3 is 1);
//  - REAL: slot 0 is a double (2.5e2 is 2.5); also an integer beyond the
//    64-bit range; fraction digits past 64 bits of digits are dropped;
//  - BOOLEAN_TRUE, BOOLEAN_FALSE, NULL: iCount 1 and an empty slot 0;
//  - OBJECT, ARRAY: the slots are the member or element nodes (elements have
//    an empty key); an empty object or array has none.
//
// Limits: 200 slots per node, keys of at most 63 bytes and strings of at
// most 1023 bytes (decoded), 199 nested objects and arrays. A text beyond them,
// with a syntax error, or ending before it is complete gives NULL with
// everything freed. Only one decode runs at a time: the scratch state (token
// buffer, pending number) is process-wide, reset at the start of every decode.
#pragma once

#include <cstddef>

#include "runtime/types.h"

// Kind of a node, or of an element to write.
enum JSON_type_t : int {
  JSON_TYPE_STRING = 0,
  JSON_TYPE_INT = 1,
  JSON_TYPE_INT64 = 2,  // written only
  JSON_TYPE_REAL = 3,
  JSON_TYPE_OBJECT = 4,  // also every fresh node
  JSON_TYPE_OBJECT_END = 5,
  JSON_TYPE_ARRAY = 6,
  JSON_TYPE_ARRAY_END = 7,
  JSON_TYPE_BOOLEAN_TRUE = 8,
  JSON_TYPE_BOOLEAN_FALSE = 9,
  JSON_TYPE_NULL = 10,
  JSON_TYPE_UNKNOWN = 11,
};

inline constexpr int JSON_MAX_SLOTS = 200;
inline constexpr int JSON_KEY_BYTES = 64;     // keys of at most 63 characters
inline constexpr int JSON_TOKEN_BYTES = 1024;  // strings of at most 1023 characters
inline constexpr int JSON_STACK_DEPTH = 200;   // 199 levels above MODE_DONE
// The sentinel of a usable automaton or writer.
inline constexpr U32 JSON_VALID = 0xBABAB00Eu;

// Modes of the automaton's stack.
enum JSON_mode_t : int { MODE_ARRAY = 0, MODE_DONE = 1, MODE_KEY = 2, MODE_OBJECT = 3 };

// A tree node.
struct JSON_decoder_value_s {
  JSON_type_t type;
  int iDepth;  // the node's index among its parent's slots
  char key[JSON_KEY_BYTES];
  int iCount;  // used slots
  JSON_decoder_value_s* parent;
  void* value[JSON_MAX_SLOTS];
};
using JSON_decoder = JSON_decoder_value_s*;

// The automaton (also the shape of the writer, see u_json_encoder.h).
struct JSON_checker_struct {
  U32 valid;
  int state;
  int depth;  // stack size
  int top;
  int* stack;
};
using JSON_checker = JSON_checker_struct*;

// Character classes and states of the automaton.
enum JSON_class_t : int {
  C_SPACE, C_WHITE, C_LCURB, C_RCURB, C_LSQRB, C_RSQRB, C_COLON, C_COMMA, C_QUOTE, C_BACKS, C_SLASH,
  C_PLUS, C_MINUS, C_POINT, C_ZERO, C_DIGIT, C_LOW_A, C_LOW_B, C_LOW_C, C_LOW_D, C_LOW_E, C_LOW_F,
  C_LOW_L, C_LOW_N, C_LOW_R, C_LOW_S, C_LOW_T, C_LOW_U, C_ABCDF, C_E, C_ETC, NR_CLASSES
};
enum JSON_state_t : int {
  GO, OK, OB, KE, CO, VA, AR, ST, ES, U1, U2, U3, U4, MI, ZE, IN, FR, FS,
  E1, E2, E3, T1, T2, T3, F1, F2, F3, F4, N1, N2, N3, NR_STATES
};
// No class (a control byte) and no transition.
inline constexpr int JSON_NO_CLASS = -1;
inline constexpr int JSON_NO_STATE = -1;
extern const int ascii_class[128];
// A non-negative entry is the next state; -9 empty "}", -8 "}", -7 "]",
// -6 "{", -5 "[", -4 closing quote, -3 ",", -2 ":".
extern const int state_transition_table[NR_STATES][NR_CLASSES];

// ---- Decoder ----
// Parses a NUL-terminated text; NULL for a null text, a syntax error, a text
// beyond the limits, an incomplete text, or no memory.
JSON_decoder new_JSON_decoder(const char* json_in);
// The same for `length` bytes (a NUL byte among them is refused).
JSON_decoder new_JSON_decoder_bytes(const char* json_in, size_t length);
// Frees the node, its descendants and their blocks. Always 0.
int JSON_decoder_done(JSON_decoder jo);

// ---- Getters ----
JSON_type_t JSON_util_get_type(JSON_decoder jo);
int JSON_util_get_child_count(JSON_decoder jo);
const char* JSON_util_get_key(JSON_decoder jo);
// Slot i as a node of an OBJECT or ARRAY; NULL outside 0 to iCount - 1 or
// for another kind.
JSON_decoder JSON_util_get_child(JSON_decoder jo, int i);
// The text of a STRING node; "" for another kind.
const char* JSON_util_get_string(JSON_decoder jo);
// The low 32 bits of an INT node's value; 0 for another kind.
int JSON_util_get_int(JSON_decoder jo);
// An INT node's value; 0 for another kind.
S64 JSON_util_get_int64(JSON_decoder jo);
// A REAL node's value, or an INT node's as a double; 0.0 for another kind.
double JSON_util_get_real(JSON_decoder jo);
// Debug dump through log_me, one line per node, indented by level.
void JSON_util_print(JSON_decoder jo, int level);
// Walks the tree and prints nothing.
void JSON_print(JSON_decoder jo);

// ---- Building blocks ----
// A fresh automaton: sentinel, state GO, MODE_DONE at the bottom of a stack
// of `depth` modes (depth > 0). NULL without memory or for depth <= 0.
JSON_checker new_JSON_checker(int depth);
// Frees an automaton (null does nothing).
void JSON_checker_free(JSON_checker jc);
// Feeds one byte; `*pjo` is the node being built and moves as the tree
// grows. 1 accepted; 0 refused, and the automaton is then freed (the tree is
// the caller's to free). A handle without the sentinel is refused and left alone.
int JSON_checker_char(JSON_checker jc, int next_char, JSON_decoder* pjo);
// A fresh node (OBJECT, empty key, no slots) appended to `parent` when given;
// NULL without memory or when the parent's slots are full (nothing appended).
JSON_decoder JSON_new_object(JSON_decoder parent);
// A fresh node appended to `parent`, which becomes an ARRAY.
JSON_decoder JSON_new_array(JSON_decoder parent);
// Empties the token buffer.
void JSON_clear_key();
// Sign +1, accumulator 0, divisor 1.0, every flag off.
void JSON_clear_value();
