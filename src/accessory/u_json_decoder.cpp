// The JSON reader: the JSON_checker automaton and the tree it builds.
#include "accessory/u_json_decoder.h"

#include <cstdlib>
#include <cstring>

#include "runtime/l_utils.h"

// Character classes of the ASCII bytes; bytes 128 and above are C_ETC.
// Control bytes other than TAB, LF and CR have no class.
#define __ JSON_NO_CLASS
const int ascii_class[128] = {
    __,      __,      __,      __,      __,      __,      __,      __,
    __,      C_WHITE, C_WHITE, __,      __,      C_WHITE, __,      __,
    __,      __,      __,      __,      __,      __,      __,      __,
    __,      __,      __,      __,      __,      __,      __,      __,

    C_SPACE, C_ETC,   C_QUOTE, C_ETC,   C_ETC,   C_ETC,   C_ETC,   C_ETC,
    C_ETC,   C_ETC,   C_ETC,   C_PLUS,  C_COMMA, C_MINUS, C_POINT, C_SLASH,
    C_ZERO,  C_DIGIT, C_DIGIT, C_DIGIT, C_DIGIT, C_DIGIT, C_DIGIT, C_DIGIT,
    C_DIGIT, C_DIGIT, C_COLON, C_ETC,   C_ETC,   C_ETC,   C_ETC,   C_ETC,

    C_ETC,   C_ABCDF, C_ABCDF, C_ABCDF, C_ABCDF, C_E,     C_ABCDF, C_ETC,
    C_ETC,   C_ETC,   C_ETC,   C_ETC,   C_ETC,   C_ETC,   C_ETC,   C_ETC,
    C_ETC,   C_ETC,   C_ETC,   C_ETC,   C_ETC,   C_ETC,   C_ETC,   C_ETC,
    C_ETC,   C_ETC,   C_ETC,   C_LSQRB, C_BACKS, C_RSQRB, C_ETC,   C_ETC,

    C_ETC,   C_LOW_A, C_LOW_B, C_LOW_C, C_LOW_D, C_LOW_E, C_LOW_F, C_ETC,
    C_ETC,   C_ETC,   C_ETC,   C_ETC,   C_LOW_L, C_ETC,   C_LOW_N, C_ETC,
    C_ETC,   C_ETC,   C_LOW_R, C_LOW_S, C_LOW_T, C_LOW_U, C_ETC,   C_ETC,
    C_ETC,   C_ETC,   C_ETC,   C_LCURB, C_ETC,   C_RCURB, C_ETC,   C_ETC,
};
#undef __

// The transitions, by state and class. The grammar of RFC 8259 with the
// top-level value an object or an array: strings with the escapes
// \" \\ \/ \b \f \n \r \t \uXXXX, numbers as -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?,
// and the three literals.
#define __ JSON_NO_STATE
const int state_transition_table[NR_STATES][NR_CLASSES] = {
/*               white                                      1-9                                   ABCDF  etc
             space |  {  }  [  ]  :  ,  "  \  /  +  -  .  0  |  a  b  c  d  e  f  l  n  r  s  t  u  |  E  | */
/*start  GO*/ {GO,GO,-6,__,-5,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__},
/*ok     OK*/ {OK,OK,__,-8,__,-7,__,-3,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__},
/*object OB*/ {OB,OB,__,-9,__,__,__,__,ST,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__},
/*key    KE*/ {KE,KE,__,__,__,__,__,__,ST,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__},
/*colon  CO*/ {CO,CO,__,__,__,__,-2,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__},
/*value  VA*/ {VA,VA,-6,__,-5,__,__,__,ST,__,__,__,MI,__,ZE,IN,__,__,__,__,__,F1,__,N1,__,__,T1,__,__,__,__},
/*array  AR*/ {AR,AR,-6,__,-5,-7,__,__,ST,__,__,__,MI,__,ZE,IN,__,__,__,__,__,F1,__,N1,__,__,T1,__,__,__,__},
/*string ST*/ {ST,__,ST,ST,ST,ST,ST,ST,-4,ES,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST,ST},
/*escape ES*/ {__,__,__,__,__,__,__,__,ST,ST,ST,__,__,__,__,__,__,ST,__,__,__,ST,__,ST,ST,__,ST,U1,__,__,__},
/*u1     U1*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,U2,U2,U2,U2,U2,U2,U2,U2,__,__,__,__,__,__,U2,U2,__},
/*u2     U2*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,U3,U3,U3,U3,U3,U3,U3,U3,__,__,__,__,__,__,U3,U3,__},
/*u3     U3*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,U4,U4,U4,U4,U4,U4,U4,U4,__,__,__,__,__,__,U4,U4,__},
/*u4     U4*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,ST,ST,ST,ST,ST,ST,ST,ST,__,__,__,__,__,__,ST,ST,__},
/*minus  MI*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,ZE,IN,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__},
/*zero   ZE*/ {OK,OK,__,-8,__,-7,__,-3,__,__,__,__,__,FR,__,__,__,__,__,__,E1,__,__,__,__,__,__,__,__,E1,__},
/*int    IN*/ {OK,OK,__,-8,__,-7,__,-3,__,__,__,__,__,FR,IN,IN,__,__,__,__,E1,__,__,__,__,__,__,__,__,E1,__},
/*frac   FR*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,FS,FS,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__},
/*fracs  FS*/ {OK,OK,__,-8,__,-7,__,-3,__,__,__,__,__,__,FS,FS,__,__,__,__,E1,__,__,__,__,__,__,__,__,E1,__},
/*e      E1*/ {__,__,__,__,__,__,__,__,__,__,__,E2,E2,__,E3,E3,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__},
/*ex     E2*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,E3,E3,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__},
/*exp    E3*/ {OK,OK,__,-8,__,-7,__,-3,__,__,__,__,__,__,E3,E3,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__},
/*tr     T1*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,T2,__,__,__,__,__,__},
/*tru    T2*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,T3,__,__,__},
/*true   T3*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,OK,__,__,__,__,__,__,__,__,__,__},
/*fa     F1*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,F2,__,__,__,__,__,__,__,__,__,__,__,__,__,__},
/*fal    F2*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,F3,__,__,__,__,__,__,__,__},
/*fals   F3*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,F4,__,__,__,__,__},
/*false  F4*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,OK,__,__,__,__,__,__,__,__,__,__},
/*nu     N1*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,N2,__,__,__},
/*nul    N2*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,N3,__,__,__,__,__,__,__,__},
/*null   N3*/ {__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,__,OK,__,__,__,__,__,__,__,__},
};
#undef __

namespace {

// The decoder's scratch state: one decode at a time (see the header).
char key[JSON_TOKEN_BYTES];  // the string being read, decoded, without its quotes
int key_count = 0;
U32 u_escape = 0;        // the code unit of the \u escape being read
U32 pending_high = 0;    // a high surrogate waiting for its low half; 0 for none
int iSign = 1;
U64 iIntegerValue = 0;
double dRealDivisor = 1.0;
// Digits past what the accumulator holds: whole digits count as a power of
// ten (the number becomes a REAL), fraction digits are dropped.
bool bOverflow = false;
int iExtraExponent = 0;
bool bIntegerValue = false;
bool bRealValue = false;
bool bBooleanValueTrue = false;
bool bBooleanValueFalse = false;
bool bNullValue = false;

enum : int {
  ACT_EMPTY_OBJECT_END = -9,
  ACT_OBJECT_END = -8,
  ACT_ARRAY_END = -7,
  ACT_OBJECT = -6,
  ACT_ARRAY = -5,
  ACT_QUOTE = -4,
  ACT_COMMA = -3,
  ACT_COLON = -2,
};

bool in_string(int state) { return state == ST || state == ES || (state >= U1 && state <= U4); }

bool push(JSON_checker jc, int mode) {
  if (jc->top + 1 >= jc->depth) return false;
  jc->stack[++jc->top] = mode;
  return true;
}

bool pop(JSON_checker jc, int mode) {
  if (jc->top < 0 || jc->stack[jc->top] != mode) return false;
  --jc->top;
  return true;
}

int top_mode(JSON_checker jc) { return jc->top >= 0 ? jc->stack[jc->top] : -1; }

int reject(JSON_checker jc) {
  JSON_checker_free(jc);
  return 0;
}

bool pending_scalar() {
  return bIntegerValue || bRealValue || bBooleanValueTrue || bBooleanValueFalse || bNullValue;
}

// The node's parent, or the node itself at the root.
JSON_decoder up(JSON_decoder jo) { return jo->parent != nullptr ? jo->parent : jo; }

// Puts the pending number or literal into the current node, which then
// gives way to its container. FALSE without memory or room.
bool store_pending(JSON_decoder* pjo) {
  JSON_decoder jo = *pjo;
  if (!pending_scalar()) return true;
  if (jo->iCount >= JSON_MAX_SLOTS) return false;
  void* block = nullptr;
  JSON_type_t type;
  // An integer beyond the 64-bit range is kept as a REAL.
  const U64 limit = iSign < 0 ? (U64{1} << 63) : (U64{1} << 63) - 1;
  if (bIntegerValue && (bOverflow || iIntegerValue > limit)) {
    bIntegerValue = false;
    bRealValue = true;
  }
  if (bIntegerValue) {
    auto* v = static_cast<S64*>(std::malloc(sizeof(S64)));
    if (v == nullptr) return false;
    *v = static_cast<S64>(iSign < 0 ? U64{0} - iIntegerValue : iIntegerValue);
    block = v;
    type = JSON_TYPE_INT;
  } else if (bRealValue) {
    auto* v = static_cast<double*>(std::malloc(sizeof(double)));
    if (v == nullptr) return false;
    double scale = 1.0;  // exact up to 10^22
    for (int i = 0; i < iExtraExponent; ++i) scale *= 10.0;
    const double magnitude = static_cast<double>(iIntegerValue) * scale;
    *v = (iSign < 0 ? -magnitude : magnitude) / dRealDivisor;
    block = v;
    type = JSON_TYPE_REAL;
  } else if (bBooleanValueTrue) {
    type = JSON_TYPE_BOOLEAN_TRUE;
  } else if (bBooleanValueFalse) {
    type = JSON_TYPE_BOOLEAN_FALSE;
  } else {
    type = JSON_TYPE_NULL;
  }
  jo->value[jo->iCount++] = block;
  jo->type = type;
  *pjo = up(jo);
  JSON_clear_value();
  return true;
}

// Takes back the node that an opening bracket or a comma made for a value
// that never came (an empty object or array); the container becomes current.
void drop_placeholder(JSON_decoder* pjo) {
  JSON_decoder jo = *pjo;
  JSON_decoder parent = jo->parent;
  if (parent == nullptr) return;
  if (parent->iCount > 0 && parent->value[parent->iCount - 1] == jo) {
    parent->value[--parent->iCount] = nullptr;
    std::free(jo);
  }
  *pjo = parent;
}

// accumulator = accumulator x 10 + digit; FALSE (nothing changed) when that
// does not fit 64 bits.
bool add_digit(int c) {
  const U64 digit = static_cast<U64>(c - '0');
  if (iIntegerValue > (~U64{0} - digit) / 10u) return false;
  iIntegerValue = iIntegerValue * 10u + digit;
  return true;
}

// Appends bytes to the token; FALSE when they do not fit.
bool put_bytes(const char* bytes, int n) {
  if (key_count + n > JSON_TOKEN_BYTES - 1) return false;
  std::memcpy(key + key_count, bytes, static_cast<size_t>(n));
  key_count += n;
  key[key_count] = '\0';
  return true;
}

// Appends a code point as UTF-8.
bool put_code_point(U32 cp) {
  char b[4];
  if (cp < 0x80) {
    b[0] = static_cast<char>(cp);
    return put_bytes(b, 1);
  }
  if (cp < 0x800) {
    b[0] = static_cast<char>(0xC0 | (cp >> 6));
    b[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return put_bytes(b, 2);
  }
  if (cp < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (cp >> 12));
    b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return put_bytes(b, 3);
  }
  b[0] = static_cast<char>(0xF0 | (cp >> 18));
  b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  b[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return put_bytes(b, 4);
}

constexpr U32 kReplacement = 0xFFFD;

// A high surrogate not followed by its low half stands for nothing: it
// becomes the replacement character.
bool settle_pending() {
  if (pending_high == 0) return true;
  pending_high = 0;
  return put_code_point(kReplacement);
}

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;  // the automaton lets only hexadecimal digits through
}

// A whole \uXXXX code unit: surrogate pairs join, a half without its other
// half is the replacement character. \u0000 cannot stand in a text that ends
// at its first NUL: the whole text is refused.
bool put_code_unit(U32 unit) {
  if (pending_high != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
    const U32 cp = 0x10000 + ((pending_high - 0xD800) << 10) + (unit - 0xDC00);
    pending_high = 0;
    return put_code_point(cp);
  }
  if (!settle_pending()) return false;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    pending_high = unit;
    return true;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) return put_code_point(kReplacement);
  if (unit == 0) {
    log_me("JSON: \\u0000 in a string: text refused");
    return false;
  }
  return put_code_point(unit);
}

char simple_escape(int c) {
  switch (c) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return static_cast<char>(c);  // '"', '\\' and '/' stand for themselves
  }
}

// What entering a state does to the token and the pending value. Strings
// are decoded as they are read: the token holds the text itself.
bool enter(JSON_checker jc, int next, int c) {
  switch (next) {
    case ST:
      if (!in_string(jc->state)) {
        JSON_clear_key();  // the opening quote
        return true;
      }
      if (jc->state == U4) {
        u_escape = (u_escape << 4) | static_cast<U32>(hex_value(c));
        return put_code_unit(u_escape);
      }
      if (!settle_pending()) return false;
      if (jc->state == ES) {
        const char e = simple_escape(c);
        return put_bytes(&e, 1);
      }
      {
        const char b = static_cast<char>(c);
        return put_bytes(&b, 1);
      }
    case ES:
      return true;  // the backslash: what follows says what it stands for
    case U1:
      u_escape = 0;
      return true;
    case U2:
    case U3:
    case U4:
      u_escape = (u_escape << 4) | static_cast<U32>(hex_value(c));
      return true;
    case MI:
      iSign = -1;
      bIntegerValue = true;
      return true;
    case ZE:
      bIntegerValue = true;
      return true;
    case IN:
      bIntegerValue = true;
      if (bOverflow || !add_digit(c)) {
        bOverflow = true;
        ++iExtraExponent;
      }
      return true;
    case FR:
      bRealValue = true;
      bIntegerValue = false;
      dRealDivisor = 1.0;
      return true;
    case FS:
      if (!bOverflow && add_digit(c)) {
        dRealDivisor *= 10.0;
      } else {
        bOverflow = true;
      }
      return true;
    case T1:
    case T2:
    case T3:
      bBooleanValueTrue = true;
      return true;
    case F1:
    case F2:
    case F3:
    case F4:
      bBooleanValueFalse = true;
      return true;
    case N1:
    case N2:
    case N3:
      bNullValue = true;
      return true;
    default:
      return true;
  }
}

char* copy_token() {
  auto* text = static_cast<char*>(std::malloc(static_cast<size_t>(key_count) + 1));
  if (text == nullptr) return nullptr;
  std::memcpy(text, key, static_cast<size_t>(key_count));
  text[key_count] = '\0';
  return text;
}

void free_node(JSON_decoder jo) {
  if (jo == nullptr) return;
  const bool container = jo->type == JSON_TYPE_OBJECT || jo->type == JSON_TYPE_ARRAY;
  for (int i = 0; i < jo->iCount && i < JSON_MAX_SLOTS; ++i) {
    if (container) {
      free_node(static_cast<JSON_decoder>(jo->value[i]));
    } else {
      std::free(jo->value[i]);
    }
  }
  std::free(jo);
}

bool is_container(JSON_decoder jo) {
  return jo != nullptr && (jo->type == JSON_TYPE_OBJECT || jo->type == JSON_TYPE_ARRAY);
}

const char* type_name(JSON_type_t type) {
  static const char* const names[] = {
      "JSON_TYPE_STRING",      "JSON_TYPE_INT",          "JSON_TYPE_INT64",         "JSON_TYPE_REAL",
      "JSON_TYPE_OBJECT",      "JSON_TYPE_OBJECT_END",   "JSON_TYPE_ARRAY",         "JSON_TYPE_ARRAY_END",
      "JSON_TYPE_BOOLEAN_TRUE", "JSON_TYPE_BOOLEAN_FALSE", "JSON_TYPE_NULL",         "JSON_TYPE_UNKNOWN",
  };
  return type >= 0 && type <= JSON_TYPE_UNKNOWN ? names[type] : "?";
}

void walk(JSON_decoder jo) {
  if (!is_container(jo)) return;
  for (int i = 0; i < jo->iCount; ++i) walk(static_cast<JSON_decoder>(jo->value[i]));
}

}  // namespace

void JSON_clear_key() {
  key_count = 0;
  key[0] = '\0';
  u_escape = 0;
  pending_high = 0;
}

void JSON_clear_value() {
  iSign = 1;
  iIntegerValue = 0;
  dRealDivisor = 1.0;
  bIntegerValue = false;
  bRealValue = false;
  bBooleanValueTrue = false;
  bBooleanValueFalse = false;
  bNullValue = false;
  bOverflow = false;
  iExtraExponent = 0;
}

JSON_checker new_JSON_checker(int depth) {
  if (depth <= 0) return nullptr;
  auto* jc = static_cast<JSON_checker>(std::malloc(sizeof(JSON_checker_struct)));
  if (jc == nullptr) return nullptr;
  jc->stack = static_cast<int*>(std::calloc(static_cast<size_t>(depth), sizeof(int)));
  if (jc->stack == nullptr) {
    std::free(jc);
    return nullptr;
  }
  jc->valid = JSON_VALID;
  jc->state = GO;
  jc->depth = depth;
  jc->top = 0;
  jc->stack[0] = MODE_DONE;
  return jc;
}

void JSON_checker_free(JSON_checker jc) {
  if (jc == nullptr) return;
  jc->valid = 0;
  std::free(jc->stack);
  std::free(jc);
}

JSON_decoder JSON_new_object(JSON_decoder parent) {
  if (parent != nullptr && parent->iCount >= JSON_MAX_SLOTS) return nullptr;
  auto* jo = static_cast<JSON_decoder>(std::calloc(1, sizeof(JSON_decoder_value_s)));
  if (jo == nullptr) return nullptr;
  jo->type = JSON_TYPE_OBJECT;
  if (parent != nullptr) {
    jo->parent = parent;
    jo->iDepth = parent->iCount;
    parent->value[parent->iCount++] = jo;
  }
  return jo;
}

JSON_decoder JSON_new_array(JSON_decoder parent) {
  JSON_decoder jo = JSON_new_object(parent);
  if (jo != nullptr && parent != nullptr) parent->type = JSON_TYPE_ARRAY;
  return jo;
}

int JSON_checker_char(JSON_checker jc, int next_char, JSON_decoder* pjo) {
  // A handle without the sentinel is not ours to free.
  if (jc == nullptr || jc->valid != JSON_VALID) return 0;
  if (pjo == nullptr || *pjo == nullptr) return reject(jc);
  int cls;
  if (next_char < 0) return reject(jc);
  if (next_char >= 128) {
    cls = C_ETC;
  } else {
    cls = ascii_class[next_char];
    if (cls < 0) return reject(jc);
  }
  const int next = state_transition_table[jc->state][cls];
  if (next >= 0) {
    if (!enter(jc, next, next_char)) return reject(jc);
    jc->state = next;
    return 1;
  }
  JSON_decoder jo = *pjo;
  switch (next) {
    case ACT_EMPTY_OBJECT_END:
      if (!pop(jc, MODE_KEY)) return reject(jc);
      drop_placeholder(pjo);
      *pjo = up(*pjo);
      jc->state = OK;
      return 1;
    case ACT_OBJECT_END:
      if (!pop(jc, MODE_OBJECT)) return reject(jc);
      if (!store_pending(pjo)) return reject(jc);
      *pjo = up(*pjo);
      jc->state = OK;
      return 1;
    case ACT_ARRAY_END:
      if (!pop(jc, MODE_ARRAY)) return reject(jc);
      if (jc->state == AR) {
        drop_placeholder(pjo);
      } else if (!store_pending(pjo)) {
        return reject(jc);
      }
      *pjo = up(*pjo);
      jc->state = OK;
      return 1;
    case ACT_OBJECT: {
      if (!push(jc, MODE_KEY)) return reject(jc);
      jo->type = JSON_TYPE_OBJECT;
      JSON_decoder member = JSON_new_object(jo);
      if (member == nullptr) return reject(jc);
      *pjo = member;
      jc->state = OB;
      return 1;
    }
    case ACT_ARRAY: {
      if (!push(jc, MODE_ARRAY)) return reject(jc);
      JSON_decoder element = JSON_new_array(jo);
      if (element == nullptr) return reject(jc);
      *pjo = element;
      jc->state = AR;
      return 1;
    }
    case ACT_QUOTE: {
      if (!settle_pending()) return reject(jc);
      const int mode = top_mode(jc);
      if (mode == MODE_KEY) {
        if (key_count >= JSON_KEY_BYTES) return reject(jc);
        std::memcpy(jo->key, key, static_cast<size_t>(key_count) + 1);
        jc->state = CO;
      } else if (mode == MODE_ARRAY || mode == MODE_OBJECT) {
        if (jo->iCount >= JSON_MAX_SLOTS) return reject(jc);
        char* text = copy_token();
        if (text == nullptr) return reject(jc);
        jo->value[jo->iCount++] = text;
        jo->type = JSON_TYPE_STRING;
        *pjo = up(jo);
        jc->state = OK;
      } else {
        return reject(jc);
      }
      JSON_clear_key();
      return 1;
    }
    case ACT_COMMA: {
      if (!store_pending(pjo)) return reject(jc);
      const int mode = top_mode(jc);
      if (mode == MODE_OBJECT) {
        jc->stack[jc->top] = MODE_KEY;
        jc->state = KE;
      } else if (mode == MODE_ARRAY) {
        jc->state = VA;
      } else {
        return reject(jc);
      }
      JSON_decoder next_node = JSON_new_object(*pjo);
      if (next_node == nullptr) return reject(jc);
      *pjo = next_node;
      return 1;
    }
    case ACT_COLON:
      if (!pop(jc, MODE_KEY) || !push(jc, MODE_OBJECT)) return reject(jc);
      jc->state = VA;
      return 1;
    default:
      return reject(jc);
  }
}

JSON_decoder new_JSON_decoder_bytes(const char* json_in, size_t length) {
  if (json_in == nullptr) return nullptr;
  // A failed or unfinished earlier decode leaves nothing behind.
  JSON_clear_key();
  JSON_clear_value();
  JSON_decoder root = JSON_new_object(nullptr);
  if (root == nullptr) return nullptr;
  JSON_checker jc = new_JSON_checker(JSON_STACK_DEPTH);
  if (jc == nullptr) {
    JSON_decoder_done(root);
    return nullptr;
  }
  JSON_decoder current = root;
  for (size_t i = 0; i < length; ++i) {
    const int c = static_cast<unsigned char>(json_in[i]);
    if (c == 0 || JSON_checker_char(jc, c, &current) == 0) {
      if (c == 0) JSON_checker_free(jc);
      JSON_decoder_done(root);
      JSON_clear_key();
      JSON_clear_value();
      return nullptr;
    }
  }
  // Only a whole text counts: the top-level value closed and nothing open.
  const bool complete = jc->state == OK && jc->top == 0 && current == root;
  JSON_checker_free(jc);
  JSON_clear_key();
  JSON_clear_value();
  if (!complete) {
    JSON_decoder_done(root);
    return nullptr;
  }
  return root;
}

JSON_decoder new_JSON_decoder(const char* json_in) {
  if (json_in == nullptr) return nullptr;
  return new_JSON_decoder_bytes(json_in, std::strlen(json_in));
}

int JSON_decoder_done(JSON_decoder jo) {
  free_node(jo);
  return 0;
}

JSON_type_t JSON_util_get_type(JSON_decoder jo) { return jo != nullptr ? jo->type : JSON_TYPE_UNKNOWN; }

int JSON_util_get_child_count(JSON_decoder jo) { return jo != nullptr ? jo->iCount : 0; }

const char* JSON_util_get_key(JSON_decoder jo) { return jo != nullptr ? jo->key : ""; }

JSON_decoder JSON_util_get_child(JSON_decoder jo, int i) {
  if (!is_container(jo) || i < 0 || i >= jo->iCount) return nullptr;
  return static_cast<JSON_decoder>(jo->value[i]);
}

const char* JSON_util_get_string(JSON_decoder jo) {
  if (jo == nullptr || jo->type != JSON_TYPE_STRING || jo->iCount < 1 || jo->value[0] == nullptr) return "";
  return static_cast<const char*>(jo->value[0]);
}

S64 JSON_util_get_int64(JSON_decoder jo) {
  if (jo == nullptr || jo->type != JSON_TYPE_INT || jo->iCount < 1 || jo->value[0] == nullptr) return 0;
  return *static_cast<const S64*>(jo->value[0]);
}

int JSON_util_get_int(JSON_decoder jo) {
  return static_cast<int>(static_cast<U32>(static_cast<U64>(JSON_util_get_int64(jo)) & 0xFFFFFFFFu));
}

double JSON_util_get_real(JSON_decoder jo) {
  if (jo == nullptr || jo->iCount < 1 || jo->value[0] == nullptr) return 0.0;
  if (jo->type == JSON_TYPE_REAL) return *static_cast<const double*>(jo->value[0]);
  if (jo->type == JSON_TYPE_INT) return static_cast<double>(*static_cast<const S64*>(jo->value[0]));
  return 0.0;
}

void JSON_util_print(JSON_decoder jo, int level) {
  if (jo == nullptr) return;
  const int indent = level > 0 ? level * 3 : 0;
  log_me("%*sObj=%d   type=%s, key=%s children=%d", indent, "", jo->iDepth, type_name(jo->type), jo->key, jo->iCount);
  if (!is_container(jo)) return;
  for (int i = 0; i < jo->iCount; ++i) {
    JSON_decoder child = static_cast<JSON_decoder>(jo->value[i]);
    if (is_container(child)) {
      JSON_util_print(child, level + 1);
      continue;
    }
    const char* tn = type_name(child->type);
    switch (child->type) {
      case JSON_TYPE_INT:
        log_me("%*schild %d ==> obj=%d   type=%s, key=%s value=%d", indent, "", i, child->iDepth, tn, child->key,
               JSON_util_get_int(child));
        break;
      case JSON_TYPE_REAL:
        log_me("%*schild %d ==> obj=%d   type=%s, key=%s value=%f", indent, "", i, child->iDepth, tn, child->key,
               JSON_util_get_real(child));
        break;
      default:
        log_me("%*schild %d ==> obj=%d   type=%s, key=%s value=%s", indent, "", i, child->iDepth, tn, child->key,
               JSON_util_get_string(child));
        break;
    }
  }
}

void JSON_print(JSON_decoder jo) { walk(jo); }
