// The JSON writer of the accessory protocols: one element at a time onto a
// FILE the caller opened (and closes), each on a line of its own, indented
// by three spaces per level:
//
//   {
//      "apiver" : 2,
//      "input" : {
//         "name" : "abc"
//      }
//   }
//
// Names and string values are written with the characters JSON needs escaped
// (quote, backslash, control bytes) escaped, so what is written always reads
// back. Nesting is limited to 199 levels.
#pragma once

#include <cstddef>
#include <cstdio>

#include "accessory/u_json_decoder.h"
#include "runtime/types.h"

// The writer: the automaton's shape, its state 0 after an opening bracket,
// 2 after a value, 3 after "}" and 4 after "]".
using JSON_encoder_struct = JSON_checker_struct;
using JSON_encoder = JSON_encoder_struct*;

inline constexpr int JSON_ENC_OPENED = 0;
inline constexpr int JSON_ENC_VALUE = 2;
inline constexpr int JSON_ENC_OBJECT_CLOSED = 3;
inline constexpr int JSON_ENC_ARRAY_CLOSED = 4;

// Writes "{" (eType JSON_TYPE_OBJECT) or "[" (any other) and returns the
// writer; NULL for a null stream or without memory.
JSON_encoder new_JSON_encoder(FILE* fp, JSON_type_t eType);

// Writes one element. `objName` names it inside an object (ignored inside an
// array); `value` points to the datum: a char text for STRING, an int for
// INT, an S64 for INT64, a float for REAL, nothing for the other kinds.
// OBJECT and ARRAY open a level, OBJECT_END and ARRAY_END close the one
// open. 0 when written; -1 and nothing written for a writer without the
// sentinel, a null stream, a missing name or datum, a close that does not
// match the open level, a level past 199, or JSON_TYPE_UNKNOWN.
int JSON_encode(JSON_encoder jc, JSON_type_t type, const char* objName, const void* value, FILE* fp);

// Writes a line break, "}" (eType JSON_TYPE_OBJECT) or "]" and a line break,
// and frees the writer. FALSE (nothing written) for a writer without the
// sentinel.
BOOLEAN JSON_encoder_done(JSON_encoder jc, FILE* fp, JSON_type_t eType);

// Appends "\n" and three spaces per open level to the text `s` of `size`
// bytes, as far as it has room.
void JSON_LineReturn(JSON_encoder jc, char* s, size_t size);
