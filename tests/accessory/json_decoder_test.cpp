// The JSON reader: trees of the protocols' forms, the limits of the data
// model at their bounds, what a failed decode leaves behind, and Python's
// json module as the oracle of acceptance and of the trees.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "accessory/u_json_decoder.h"
#include "oracle.h"
#include "support/log_capture.h"

namespace {

using accessory_test::hex;

// Lets Tree free a whole decoded tree through its root. unique_ptr does not call the deleter on
// null, so a refused text needs no special care.
struct TreeDeleter {
  void operator()(JSON_decoder_value_s* jo) const { JSON_decoder_done(jo); }
};
using Tree = std::unique_ptr<JSON_decoder_value_s, TreeDeleter>;

// Passes the length along, so texts with a NUL byte inside reach the decoder whole. The result is
// null when the text is refused.
Tree decode(const std::string& text) { return Tree(new_JSON_decoder_bytes(text.data(), text.size())); }

JSON_decoder child(JSON_decoder jo, int i) { return JSON_util_get_child(jo, i); }

// Every node's parent link, slot index and kind of slots agree.
void expect_well_formed(JSON_decoder jo) {
  // Scalars are leaves: they report a child count of 1 although their slot holds no node, so the
  // walk must not descend into them.
  if (JSON_util_get_type(jo) != JSON_TYPE_OBJECT && JSON_util_get_type(jo) != JSON_TYPE_ARRAY) return;
  for (int i = 0; i < jo->iCount; ++i) {
    JSON_decoder c = child(jo, i);
    // A failed ASSERT leaves only this call; the walk of the parent goes on with the next child.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent, jo);
    // iDepth is the node's slot in its parent, not its level in the tree.
    EXPECT_EQ(c->iDepth, i);
    if (jo->type == JSON_TYPE_ARRAY) {
      EXPECT_STREQ(c->key, "");
    }
    expect_well_formed(c);
  }
}

TEST(JsonDecoder, MembersOfEachKind) {
  Tree t = decode(R"({"a":1,"b":-2.50,"c":"x","d":true})");
  ASSERT_TRUE(t);
  JSON_decoder root = t.get();
  EXPECT_EQ(root->parent, nullptr);
  EXPECT_EQ(JSON_util_get_type(root), JSON_TYPE_OBJECT);
  EXPECT_STREQ(JSON_util_get_key(root), "");
  ASSERT_EQ(JSON_util_get_child_count(root), 4);
  // The slots follow the order of the members in the text.
  JSON_decoder a = child(root, 0), b = child(root, 1), c = child(root, 2), d = child(root, 3);
  EXPECT_STREQ(JSON_util_get_key(a), "a");
  EXPECT_EQ(JSON_util_get_type(a), JSON_TYPE_INT);
  EXPECT_EQ(JSON_util_get_int(a), 1);
  EXPECT_STREQ(JSON_util_get_key(b), "b");
  EXPECT_EQ(JSON_util_get_type(b), JSON_TYPE_REAL);
  EXPECT_DOUBLE_EQ(JSON_util_get_real(b), -2.5);
  EXPECT_EQ(JSON_util_get_type(c), JSON_TYPE_STRING);
  EXPECT_STREQ(JSON_util_get_string(c), "x");
  EXPECT_EQ(JSON_util_get_type(d), JSON_TYPE_BOOLEAN_TRUE);
  // A scalar counts one slot, and for true that slot is null.
  EXPECT_EQ(JSON_util_get_child_count(d), 1);
  EXPECT_EQ(d->value[0], nullptr);
  expect_well_formed(root);
}

TEST(JsonDecoder, NumbersLiteralsAndEscapes) {
  // type decides which of the other fields counts: integer for INT, real for REAL. string is
  // compared whenever it is not null, so the other kinds leave it null.
  struct Case {
    const char* text;
    JSON_type_t type;
    S64 integer;
    double real;
    const char* string;
  };
  const Case cases[] = {
      {R"({"v":1e3})", JSON_TYPE_INT, 1, 0, nullptr},  // the exponent is ignored
      {R"({"v":2.5e2})", JSON_TYPE_REAL, 0, 2.5, nullptr},
      {R"({"v":-0})", JSON_TYPE_INT, 0, 0, nullptr},
      {R"({"v":0.125})", JSON_TYPE_REAL, 0, 0.125, nullptr},
      {R"({"v":-9007199254740993})", JSON_TYPE_INT, -9007199254740993LL, 0, nullptr},
      {R"({"v":9223372036854775807})", JSON_TYPE_INT, 9223372036854775807LL, 0, nullptr},
      {R"({"v":-9223372036854775808})", JSON_TYPE_INT, INT64_MIN, 0, nullptr},
      // Beyond 64 bits: a REAL, never a wrapped integer.
      {R"({"v":9223372036854775808})", JSON_TYPE_REAL, 0, 9223372036854775808.0, nullptr},
      {R"({"v":-18446744073709551617})", JSON_TYPE_REAL, 0, -18446744073709551617.0, nullptr},
      {R"({"v":123456789012345678901234567890})", JSON_TYPE_REAL, 0, 1.2345678901234568e29, nullptr},
      {R"({"v":0.12345678901234567890123})", JSON_TYPE_REAL, 0, 0.12345678901234568, nullptr},
      {R"({"v":-31415926535897932384.5})", JSON_TYPE_REAL, 0, -31415926535897932384.5, nullptr},
      {R"({"v":false})", JSON_TYPE_BOOLEAN_FALSE, 0, 0, nullptr},
      {R"({"v":null})", JSON_TYPE_NULL, 0, 0, nullptr},
      // Escapes are decoded: the text is what the escapes stand for.
      {R"({"v":"a\"b\\n"})", JSON_TYPE_STRING, 0, 0, R"(a"b\n)"},
      {R"({"v":"\/\b\f\n\r\t"})", JSON_TYPE_STRING, 0, 0, "/\b\f\n\r\t"},
      {R"({"v":"\u00e9"})", JSON_TYPE_STRING, 0, 0, "\xC3\xA9"},
      {R"({"v":"\u0041\u20AC\u20ac"})", JSON_TYPE_STRING, 0, 0, "A\xE2\x82\xAC\xE2\x82\xAC"},
      {R"({"v":"\u007f\u0080\u07FF\u0800\uFFFF"})", JSON_TYPE_STRING, 0, 0,
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      // A surrogate pair is one character; a lone half is U+FFFD.
      {R"({"v":"\ud83d\ude00"})", JSON_TYPE_STRING, 0, 0, "\xF0\x9F\x98\x80"},
      {R"({"v":"\udbff\udfff"})", JSON_TYPE_STRING, 0, 0, "\xF4\x8F\xBF\xBF"},
      {R"({"v":"\ud83dx"})", JSON_TYPE_STRING, 0, 0, "\xEF\xBF\xBDx"},
      {R"({"v":"\ud83d"})", JSON_TYPE_STRING, 0, 0, "\xEF\xBF\xBD"},
      {R"({"v":"\ude00\ud83d\u0041"})", JSON_TYPE_STRING, 0, 0, "\xEF\xBF\xBD\xEF\xBF\xBD" "A"},
      {R"({"v":"\ud83d\n"})", JSON_TYPE_STRING, 0, 0, "\xEF\xBF\xBD\n"},
      {"{\"v\":\"caf\xC3\xA9\"}", JSON_TYPE_STRING, 0, 0, "caf\xC3\xA9"},
      {R"({"v":""})", JSON_TYPE_STRING, 0, 0, ""},
      {" \t\r\n{ \"v\" :\n 7 } \n", JSON_TYPE_INT, 7, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each text is an object with the single member v, so the value under test is child 0 of the
    // root.
    Tree t = decode(c.text);
    ASSERT_TRUE(t);
    ASSERT_EQ(JSON_util_get_child_count(t.get()), 1);
    JSON_decoder v = child(t.get(), 0);
    EXPECT_STREQ(JSON_util_get_key(v), "v");
    EXPECT_EQ(JSON_util_get_type(v), c.type);
    EXPECT_EQ(JSON_util_get_child_count(v), 1);
    if (c.type == JSON_TYPE_INT) {
      EXPECT_EQ(JSON_util_get_int64(v), c.integer);
    }
    if (c.type == JSON_TYPE_REAL) {
      // Allows a difference of a few units in the last place, which long decimal texts may need.
      EXPECT_DOUBLE_EQ(JSON_util_get_real(v), c.real);
    }
    if (c.string != nullptr) {
      EXPECT_STREQ(JSON_util_get_string(v), c.string);
    }
  }
}

// The closing bracket must bring the decoder back to the root; otherwise b would become a third
// element of the array.
TEST(JsonDecoder, ArrayMemberAndTheMemberAfterItAreBothChildrenOfTheRoot) {
  Tree t = decode(R"({"a":[1,2],"b":3})");
  ASSERT_TRUE(t);
  ASSERT_EQ(JSON_util_get_child_count(t.get()), 2);
  JSON_decoder a = child(t.get(), 0);
  JSON_decoder b = child(t.get(), 1);
  EXPECT_EQ(JSON_util_get_type(a), JSON_TYPE_ARRAY);
  ASSERT_EQ(JSON_util_get_child_count(a), 2);
  EXPECT_EQ(JSON_util_get_type(child(a, 0)), JSON_TYPE_INT);
  EXPECT_EQ(JSON_util_get_int(child(a, 0)), 1);
  EXPECT_EQ(JSON_util_get_int(child(a, 1)), 2);
  EXPECT_STREQ(JSON_util_get_key(b), "b");
  EXPECT_EQ(JSON_util_get_int(b), 3);
  // The parent links must agree with the slots, as both are followed when the tree is walked.
  EXPECT_EQ(a->parent, t.get());
  EXPECT_EQ(b->parent, t.get());
}

// Members after nested objects and arrays land where the text puts them,
// and an empty object or array is a member without children.
TEST(JsonDecoder, NestingAndEmptyContainers) {
  // shape is a compact form of the tree: O and A with their children in brackets, a letter for
  // each kind of scalar, and the key before each colon. Array elements have an empty key, so [1]
  // reads A(:I).
  struct Case {
    const char* text;
    const char* shape;
  };
  const Case cases[] = {
      {"{}", "O()"},
      {"[]", "A()"},
      {R"({"a":{},"b":[],"c":1})", "O(a:O(),b:A(),c:I)"},
      {R"({"o":{"p":{"q":1}},"r":2})", "O(o:O(p:O(q:I)),r:I)"},
      {R"({"o":{"l":[1,[2,{}]]},"r":"s"})", "O(o:O(l:A(:I,:A(:I,:O()))),r:S)"},
      {R"([{"a":1},{"b":[true,false,null]},[]])", "A(:O(a:I),:O(b:A(:T,:F,:N)),:A())"},
      {R"({"a":[[],[[]]],"b":{"c":{}}})", "O(a:A(:A(),:A(:A())),b:O(c:O()))"},
  };
  // A std::function, because the lambda has to call itself by name through the reference it
  // captures.
  std::function<std::string(JSON_decoder)> shape = [&](JSON_decoder jo) {
    std::string s;
    // Scalars return their letter at once; only the two containers reach the loop over the
    // children and the closing bracket.
    switch (JSON_util_get_type(jo)) {
      case JSON_TYPE_OBJECT: s = "O("; break;
      case JSON_TYPE_ARRAY: s = "A("; break;
      case JSON_TYPE_INT: return std::string("I");
      case JSON_TYPE_REAL: return std::string("R");
      case JSON_TYPE_STRING: return std::string("S");
      case JSON_TYPE_BOOLEAN_TRUE: return std::string("T");
      case JSON_TYPE_BOOLEAN_FALSE: return std::string("F");
      case JSON_TYPE_NULL: return std::string("N");
      default: return std::string("?");
    }
    for (int i = 0; i < JSON_util_get_child_count(jo); ++i) {
      if (i > 0) s += ",";
      s += std::string(JSON_util_get_key(child(jo, i))) + ":" + shape(child(jo, i));
    }
    return s + ")";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tree t = decode(c.text);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->parent, nullptr);  // always the root
    EXPECT_EQ(shape(t.get()), c.shape);
    expect_well_formed(t.get());
  }
}

TEST(JsonDecoder, RefusedTexts) {
  // Held as std::string and not as plain pointers, because one text contains a NUL byte. Its
  // length of 8 is given outright: seven characters and the NUL.
  const std::vector<std::string> texts = {
      "{\"a\":\"x\x01y\"}",      // a control byte in a string
      "{\"a\":\"x\ty\"}",        // a TAB in a string
      "{}{}",                    // a second top-level value
      "{} []",
      "[1],",
      "",                        // nothing
      "   ",
      "1",                       // a top-level scalar
      "\"a\"",
      "{",                       // incomplete
      "{\"a\":\"}",              // cut inside a string
      "{\"a\":1",
      "[1,2",
      "{\"a\":1,}",              // syntax
      "[1,]",
      "{\"a\" 1}",
      "{\"a\":01}",
      "{\"a\":1.}",
      "{\"a\":.5}",
      "{\"a\":tru}",
      "{\"a\":\"\\x\"}",
      "{\"a\":\"\\u12G4\"}",
      "{a:1}",
      "{\"a\":1]",
      "[1}",
      std::string("{\"a\":1}\0", 8),  // a NUL byte
      "{\"a\":\"x\\u0000y\"}",    // a NUL by its escape: a text ends at its first NUL
      "{\"\\u0000\":1}",
  };
  for (const std::string& text : texts) {
    // Shown in hex, since several texts contain control bytes that would not print.
    SCOPED_TRACE(hex(text));
    EXPECT_FALSE(decode(text));
  }
  // A null text gives a null result, like a refused one.
  EXPECT_EQ(new_JSON_decoder(nullptr), nullptr);
}

std::string repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Member i has the key m followed by i and the value i, so the value of the last slot shows that
// nothing was shifted.
std::string members(int n) {
  std::string s = "{";
  for (int i = 0; i < n; ++i) s += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
  return s + "}";
}

// An array of the numbers 0 to n - 1.
std::string elements(int n) {
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(i);
  return s + "]";
}

// Alternates objects and arrays, beginning with an object; the closing signs are put in front so
// that they come out in reverse order. nested(3) is {"k":[{"k":1}]}.
std::string nested(int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    if (i % 2 == 0) {
      open += "{\"k\":";
      close = "}" + close;
    } else {
      open += "[";
      close = "]" + close;
    }
  }
  // The innermost level holds a value.
  return open + (levels % 2 == 1 ? "1" : "1") + close;
}

// Each limit of the data model decodes at its bound and is refused one past
// it (the text would otherwise write past the node or the token buffer).
TEST(JsonDecoder, LimitsAtTheirBounds) {
  // at is the longest text still accepted and past goes one step further.
  struct Case {
    const char* what;
    std::string at;
    std::string past;
  };
  // A key holds up to 63 bytes once decoded. 63 escaped backslashes take 126 characters in the
  // text and still fit.
  const std::string key63(63, 'k');
  const std::string tok1023(1023, 's');
  const Case cases[] = {
      {"members", members(200), members(201)},
      {"elements", elements(200), elements(201)},
      {"key", "{\"" + key63 + "\":1}", "{\"" + key63 + "k\":1}"},
      {"string", "{\"s\":\"" + tok1023 + "\"}", "{\"s\":\"" + tok1023 + "s\"}"},
      // The limits hold for the decoded text: an escape counts as what it stands for.
      {"escaped string", "{\"s\":\"" + std::string(1022, 'e') + "\\n\"}", "{\"s\":\"" + std::string(1023, 'e') + "\\n\"}"},
      {"escaped quotes", "{\"s\":\"" + repeat("\\\"", 1023) + "\"}", "{\"s\":\"" + repeat("\\\"", 1024) + "\"}"},
      {"wide escapes", "{\"s\":\"" + repeat("\\u20ac", 341) + "\"}", "{\"s\":\"" + repeat("\\u20ac", 341) + "e\"}"},
      {"escaped key", "{\"" + repeat("\\\\", 63) + "\":1}", "{\"" + repeat("\\\\", 64) + "\":1}"},
      {"levels", nested(199), nested(200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree at = decode(c.at);
    ASSERT_TRUE(at);
    // Acceptance alone is not enough at the bound, so the links of the full tree are checked too.
    expect_well_formed(at.get());
    EXPECT_FALSE(decode(c.past));
  }
  // From here on the last slot and the full texts are read back, which would show a value cut
  // short at the limit.
  Tree t = decode(members(200));
  EXPECT_EQ(JSON_util_get_child_count(t.get()), 200);
  EXPECT_EQ(JSON_util_get_int(child(t.get(), 199)), 199);
  Tree k = decode("{\"" + key63 + "\":1}");
  EXPECT_EQ(std::string(JSON_util_get_key(child(k.get(), 0))), key63);
  Tree s = decode("{\"s\":\"" + tok1023 + "\"}");
  EXPECT_EQ(std::string(JSON_util_get_string(child(s.get(), 0))), tok1023);
}

// A decode that failed or ended inside a value leaves nothing to the next.
TEST(JsonDecoder, AFailedDecodeLeavesNothingBehind) {
  // The failing texts stop inside a number, a literal, a string or a key. A sign or buffered
  // characters kept from them would spoil the next value: after -5, the 7 could come out as -7 or
  // 57.
  struct Case {
    const char* failing;
    const char* next;
    JSON_type_t type;
    // Compared only when the type is INT.
    double value;
    const char* string;
  };
  const Case cases[] = {
      {R"({"a":-5)", R"({"b":7})", JSON_TYPE_INT, 7, nullptr},
      {R"({"a":12x)", R"({"b":3})", JSON_TYPE_INT, 3, nullptr},
      {R"({"a":1.25)", R"({"b":4})", JSON_TYPE_INT, 4, nullptr},
      {R"({"a":tr)", R"({"b":5})", JSON_TYPE_INT, 5, nullptr},
      {R"({"a":"abc)", R"({"b":"q"})", JSON_TYPE_STRING, 0, "q"},
      {R"({"abc)", R"({"b":null})", JSON_TYPE_NULL, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // The failing decode is finished and gone before the next one starts, so only state outside a
    // tree could connect the two.
    EXPECT_FALSE(decode(c.failing));
    Tree t = decode(c.next);
    ASSERT_TRUE(t);
    JSON_decoder b = child(t.get(), 0);
    EXPECT_STREQ(JSON_util_get_key(b), "b");
    EXPECT_EQ(JSON_util_get_type(b), c.type);
    if (c.type == JSON_TYPE_INT) {
      EXPECT_EQ(JSON_util_get_int64(b), static_cast<S64>(c.value));
    }
    if (c.string != nullptr) {
      EXPECT_STREQ(JSON_util_get_string(b), c.string);
    }
  }
}

TEST(JsonDecoder, GettersOfTheWrongKindGiveNothing) {
  // 4294967297 is 2 to the power of 32 plus 1, so its low 32 bits are 1.
  Tree t = decode(R"({"big":4294967297,"s":"x","r":1.5,"n":2})");
  ASSERT_TRUE(t);
  JSON_decoder big = child(t.get(), 0), s = child(t.get(), 1), r = child(t.get(), 2), n = child(t.get(), 3);
  EXPECT_EQ(JSON_util_get_int(big), 1);  // the low 32 bits
  EXPECT_EQ(JSON_util_get_int64(big), 4294967297LL);
  // Asking a number for its string gives an empty text and not a null pointer, so the result can
  // be used as it is.
  EXPECT_STREQ(JSON_util_get_string(big), "");
  EXPECT_EQ(JSON_util_get_int(s), 0);
  EXPECT_EQ(JSON_util_get_real(s), 0.0);
  EXPECT_EQ(JSON_util_get_int64(r), 0);
  // An INT can be read as a real, whereas the int64 getter gives 0 for a REAL.
  EXPECT_DOUBLE_EQ(JSON_util_get_real(n), 2.0);
  // The root has four members, so 4 is the first index past the end.
  EXPECT_EQ(JSON_util_get_child(t.get(), 4), nullptr);
  EXPECT_EQ(JSON_util_get_child(t.get(), -1), nullptr);
  // A scalar has no child to return, although its child count is 1.
  EXPECT_EQ(JSON_util_get_child(s, 0), nullptr);
  EXPECT_EQ(JSON_util_get_type(nullptr), JSON_TYPE_UNKNOWN);
}

TEST(JsonDecoder, PrintShowsEveryNode) {
  Tree t = decode(R"({"a":1,"o":{"r":2.5,"s":"txt"}})");
  ASSERT_TRUE(t);
  // The capture has to exist before the printing, since the printers write to the log.
  test_support::LogCapture log;
  JSON_util_print(t.get(), 0);
  JSON_print(t.get());
  // The root has no key, so nothing stands between the equals sign and the blank.
  EXPECT_TRUE(log.contains("type=JSON_TYPE_OBJECT, key= children=2"));
  EXPECT_TRUE(log.contains("child 0 ==> obj=0   type=JSON_TYPE_INT, key=a value=1"));
  EXPECT_TRUE(log.contains("type=JSON_TYPE_OBJECT, key=o children=2"));
  EXPECT_TRUE(log.contains("key=r value=2.500000"));
  EXPECT_TRUE(log.contains("key=s value=txt"));
}

// Drives the automaton by hand, one character at a time, instead of through the decoder.
TEST(JsonDecoder, CheckerRefusesAForeignHandle) {
  JSON_checker jc = new_JSON_checker(4);
  ASSERT_NE(jc, nullptr);
  EXPECT_EQ(jc->valid, JSON_VALID);
  EXPECT_EQ(jc->state, GO);
  // The bottom of the stack carries a mode of its own, which marks the end of the nesting.
  EXPECT_EQ(jc->stack[0], MODE_DONE);
  JSON_decoder root = JSON_new_object(nullptr);
  // JSON_checker_char() moves this pointer as containers open and close, so root is kept apart to
  // be freed later.
  JSON_decoder current = root;
  EXPECT_EQ(JSON_checker_char(jc, '[', &current), 1);
  EXPECT_EQ(JSON_checker_char(jc, ']', &current), 1);
  // The closed array takes the position back to the node where it was opened.
  EXPECT_EQ(current, root);
  // jc must not be used after this line. The nodes are not freed with it, hence the separate call
  // for root.
  EXPECT_EQ(JSON_checker_char(jc, ',', &current), 0);  // frees the automaton
  JSON_decoder_done(root);
  // A checker without room for a single level is not created.
  EXPECT_EQ(new_JSON_checker(0), nullptr);
  JSON_checker_struct foreign{0, GO, 1, 0, nullptr};
  JSON_decoder node = JSON_new_object(nullptr);
  JSON_decoder cur = node;
  // Allocated here and freed here: this refusal leaves the handle with the caller, whereas a
  // syntax error releases the automaton.
  JSON_checker heap = static_cast<JSON_checker>(std::malloc(sizeof(JSON_checker_struct)));
  *heap = foreign;
  EXPECT_EQ(JSON_checker_char(heap, '{', &cur), 0);  // no sentinel: refused, left alone
  // The refused character changes neither the position nor the tree.
  EXPECT_EQ(cur, node);
  EXPECT_EQ(JSON_util_get_child_count(node), 0);
  std::free(heap);
  JSON_decoder_done(node);
}

// The dump the oracle reads (see json_oracle.py).
void dump(JSON_decoder jo, std::string& out) {
  // Ample for the %.17g form, which takes at most 24 characters.
  char number[64];
  switch (JSON_util_get_type(jo)) {
    case JSON_TYPE_OBJECT:
    case JSON_TYPE_ARRAY: {
      const bool object = jo->type == JSON_TYPE_OBJECT;
      out += object ? " obj " : " arr ";
      // The number of children comes first, so the reader knows where a container ends without a
      // closing word.
      out += std::to_string(jo->iCount);
      for (int i = 0; i < jo->iCount; ++i) {
        JSON_decoder c = child(jo, i);
        // An empty key is written as a dash, since empty hex would leave no word between the
        // blanks.
        if (object) out += " key " + (c->key[0] ? hex(c->key) : std::string("-"));
        dump(c, out);
      }
      return;
    }
    case JSON_TYPE_STRING: {
      const std::string s = JSON_util_get_string(jo);
      out += " str " + (s.empty() ? std::string("-") : hex(s));
      return;
    }
    case JSON_TYPE_INT:
      out += " int " + std::to_string(JSON_util_get_int64(jo));
      return;
    case JSON_TYPE_REAL:
      // 17 significant digits are enough to read back exactly the same double.
      std::snprintf(number, sizeof number, "%.17g", JSON_util_get_real(jo));
      out += " real " + std::string(number);
      return;
    case JSON_TYPE_BOOLEAN_TRUE: out += " true"; return;
    case JSON_TYPE_BOOLEAN_FALSE: out += " false"; return;
    case JSON_TYPE_NULL: out += " null"; return;
    default: out += " ?"; return;
  }
}

// One script both makes the texts and judges the results. Each text is decoded here and its tree
// dumped, and the script compares the dumps with what Python's json module makes of the same text.
TEST(JsonDecoder, AgreesWithPythonsJsonModule) {
  const auto gen = accessory_test::run(accessory_test::python() + accessory_test::source("tests/accessory/json_oracle.py") +
                                       " gen 400 64");
  ASSERT_EQ(gen.status, 0);
  std::string results;
  int cases = 0;
  for (const std::string& line : accessory_test::lines(gen.out)) {
    if (line.size() < 1) continue;
    // A line is one character for the kind, a blank, and the text in hex from the third character
    // on; a line with nothing there stands for the empty text.
    const std::string kind = line.substr(0, 1);
    const std::string text_hex = line.size() > 2 ? line.substr(2) : "";
    // The texts travel as hex, so control bytes and line ends in them cannot break the line
    // format.
    const std::vector<U8> bytes = accessory_test::unhex(text_hex);
    const std::string text(bytes.begin(), bytes.end());
    Tree t = decode(text);
    std::string d;
    if (t) {
      dump(t.get(), d);
    } else {
      // A refused text is reported as well, so that the script can also judge refusals.
      d = " refused";
    }
    results += kind + " " + (text_hex.empty() ? "-" : text_hex) + d + "\n";
    ++cases;
  }
  // Twice the 400 asked for. The count guards against output that is empty or cut short, for which
  // the check would have little or nothing to compare.
  ASSERT_EQ(cases, 800);
  // The empty strings and keys of the dump are written "-"; the oracle reads hex.
  const std::string path = accessory_test::temp_file("json_results.txt", results);
  const auto check = accessory_test::run(accessory_test::python() +
                                         accessory_test::source("tests/accessory/json_oracle.py") + " check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
  // A status of 0 is not enough: the script must also say that it did the checking.
  EXPECT_NE(check.out.find("checked"), std::string::npos) << check.out;
}

}  // namespace
