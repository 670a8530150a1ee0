// The JSON writer.
#include "accessory/u_json_encoder.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "runtime/l_utils.h"

namespace {

// Guards JSON_encode, JSON_encoder_done and JSON_LineReturn. Reading the sentinel needs live
// memory behind the handle, so a caller must drop its handle once JSON_encoder_done has freed the
// writer.
bool usable(JSON_encoder jc) { return jc != nullptr && jc->valid == JSON_VALID && jc->stack != nullptr; }

void indent(JSON_encoder jc, FILE* fp) {
  std::fputc('\n', fp);
  // The bottom stack slot holds MODE_DONE, so top equals the number of open levels: with just the
  // outermost bracket open, top is 1 and the line starts with three spaces.
  for (int i = 0; i < jc->top; ++i) std::fputs("   ", fp);
}

// A quoted text with the characters JSON does not take as they are escaped.
void put_quoted(const char* text, FILE* fp) {
  std::fputc('"', fp);
  // Bytes are read as unsigned: with a signed char, the bytes of a UTF-8 sequence from 0x80 up
  // would be negative and fall into the control-byte branch below instead of passing through
  // unchanged.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    switch (*p) {
      case '"': std::fputs("\\\"", fp); break;
      case '\\': std::fputs("\\\\", fp); break;
      case '\n': std::fputs("\\n", fp); break;
      case '\r': std::fputs("\\r", fp); break;
      case '\t': std::fputs("\\t", fp); break;
      case '\b': std::fputs("\\b", fp); break;
      case '\f': std::fputs("\\f", fp); break;
      default:
        if (*p < 0x20) {
          std::fprintf(fp, "\\u%04x", *p);
        } else {
          std::fputc(*p, fp);
        }
    }
  }
  std::fputc('"', fp);
}

bool is_scalar(JSON_type_t type) {
  switch (type) {
    case JSON_TYPE_STRING:
    case JSON_TYPE_INT:
    case JSON_TYPE_INT64:
    case JSON_TYPE_REAL:
    case JSON_TYPE_BOOLEAN_TRUE:
    case JSON_TYPE_BOOLEAN_FALSE:
    case JSON_TYPE_NULL:
      return true;
    default:
      return false;
  }
}

}  // namespace

JSON_encoder new_JSON_encoder(FILE* fp, JSON_type_t eType) {
  if (fp == nullptr) return nullptr;
  JSON_encoder jc = new_JSON_checker(JSON_STACK_DEPTH);
  if (jc == nullptr) return nullptr;
  const bool object = eType == JSON_TYPE_OBJECT;
  std::fputs(object ? "{" : "[", fp);
  // Top goes from 0 to 1; JSON_encode refuses a writer whose top is below 1.
  jc->stack[++jc->top] = object ? MODE_OBJECT : MODE_ARRAY;
  jc->state = JSON_ENC_OPENED;
  return jc;
}

int JSON_encode(JSON_encoder jc, JSON_type_t type, const char* objName, const void* value, FILE* fp) {
  if (!usable(jc) || fp == nullptr || jc->top < 1) return -1;
  const int mode = jc->stack[jc->top];
  const bool in_object = mode == MODE_OBJECT;
  if (type == JSON_TYPE_OBJECT_END || type == JSON_TYPE_ARRAY_END) {
    const int wanted = type == JSON_TYPE_OBJECT_END ? MODE_OBJECT : MODE_ARRAY;
    // The outermost level (top 1) cannot be closed here; its bracket is left to JSON_encoder_done,
    // which also frees the writer.
    if (mode != wanted || jc->top < 2) {
      log_me("JSON: %s does not close the open level: not written",
             type == JSON_TYPE_OBJECT_END ? "an object's end" : "an array's end");
      return -1;
    }
    // The level is popped before indenting, so the closing bracket lines up with the line that
    // opened it.
    --jc->top;
    indent(jc, fp);
    std::fputs(type == JSON_TYPE_OBJECT_END ? "}" : "]", fp);
    jc->state = type == JSON_TYPE_OBJECT_END ? JSON_ENC_OBJECT_CLOSED : JSON_ENC_ARRAY_CLOSED;
    return 0;
  }
  const bool opens = type == JSON_TYPE_OBJECT || type == JSON_TYPE_ARRAY;
  if (!opens && !is_scalar(type)) return -1;
  // This and the other refusals come before the first write, so a -1 leaves both the stream and
  // the writer's state as they were.
  if (in_object && objName == nullptr) return -1;
  const bool needs_value = type == JSON_TYPE_STRING || type == JSON_TYPE_INT || type == JSON_TYPE_INT64 ||
                           type == JSON_TYPE_REAL;
  if (needs_value && value == nullptr) return -1;
  // With a depth of 200, an opening at top 198 moves to 199, the last slot; at top 199 it is
  // refused, which keeps the push below inside the stack.
  if (opens && jc->top + 1 >= jc->depth) {
    log_me("JSON: more than %d levels: not written", JSON_STACK_DEPTH - 1);
    return -1;
  }
  // The comma goes in front of an element because the writer cannot know whether another will
  // follow. Any state but JSON_ENC_OPENED means a sibling came before.
  if (jc->state != JSON_ENC_OPENED) std::fputc(',', fp);
  indent(jc, fp);
  if (in_object) {
    put_quoted(objName, fp);
    std::fputs(" : ", fp);
  }
  // The type alone decides how the datum is read, so the pointer must match it: INT64 reads a full
  // S64, REAL reads a float and writes four decimals (0.5 gives 0.5000).
  switch (type) {
    case JSON_TYPE_STRING: put_quoted(static_cast<const char*>(value), fp); break;
    case JSON_TYPE_INT: std::fprintf(fp, "%d", *static_cast<const int*>(value)); break;
    case JSON_TYPE_INT64: std::fprintf(fp, "%" PRId64, *static_cast<const S64*>(value)); break;
    case JSON_TYPE_REAL: std::fprintf(fp, "%.4f", static_cast<double>(*static_cast<const float*>(value))); break;
    case JSON_TYPE_BOOLEAN_TRUE: std::fputs("true", fp); break;
    case JSON_TYPE_BOOLEAN_FALSE: std::fputs("false", fp); break;
    case JSON_TYPE_NULL: std::fputs("null", fp); break;
    case JSON_TYPE_OBJECT:
      std::fputs("{", fp);
      jc->stack[++jc->top] = MODE_OBJECT;
      break;
    case JSON_TYPE_ARRAY:
      std::fputs("[", fp);
      jc->stack[++jc->top] = MODE_ARRAY;
      break;
    default: break;
  }
  jc->state = opens ? JSON_ENC_OPENED : JSON_ENC_VALUE;
  return 0;
}

// The stack is not consulted for the final bracket: eType must be the kind given to
// new_JSON_encoder, and nested levels must have been closed beforehand. A null stream skips the
// bracket but still frees the writer.
BOOLEAN JSON_encoder_done(JSON_encoder jc, FILE* fp, JSON_type_t eType) {
  if (!usable(jc)) return FALSE;
  if (fp != nullptr) std::fputs(eType == JSON_TYPE_OBJECT ? "\n}\n" : "\n]\n", fp);
  JSON_checker_free(jc);
  return TRUE;
}

void JSON_LineReturn(JSON_encoder jc, char* s, size_t size) {
  if (s == nullptr || size == 0) return;
  size_t len = strnlen(s, size);
  // No NUL within size bytes means there is no text end to append to, so the buffer stays
  // untouched.
  if (len >= size) return;
  const int levels = usable(jc) ? jc->top : 0;
  auto add = [&](const char* piece) {
    // One byte is kept for the NUL. With size 8, "abc" and one level, the line break and three
    // spaces bring len to 7 and the NUL takes the last byte; further levels are dropped.
    for (const char* p = piece; *p != 0 && len + 1 < size; ++p) s[len++] = *p;
    s[len] = '\0';
  };
  add("\n");
  for (int i = 0; i < levels; ++i) add("   ");
}
