// The JSON writer: the exact layout, the number forms, refused elements, and
// random element sequences read back by Python's json module.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "accessory/u_json_encoder.h"
#include "oracle.h"

namespace {

// A memory stream that collects what the writer writes.
class Stream {
 public:
  Stream() : fp_(open_memstream(&buffer_, &size_)) {}
  ~Stream() {
    // Closing comes before freeing, because the close may still move the buffer and store its new
    // address in buffer_.
    if (fp_ != nullptr) std::fclose(fp_);
    std::free(buffer_);
  }
  FILE* fp() const { return fp_; }
  std::string text() {
    // Without the flush, buffer_ and size_ may lag behind what was written. The stream stays open,
    // so a test can go on writing afterwards.
    std::fflush(fp_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  // Declared last so that the initializers of buffer_ and size_ run before open_memstream gets
  // their addresses; in another order they could wipe what it stored.
  FILE* fp_;
};

TEST(JsonEncoder, ExampleLayout) {
  Stream s;
  JSON_encoder jc = new_JSON_encoder(s.fp(), JSON_TYPE_OBJECT);
  ASSERT_NE(jc, nullptr);
  const int apiver = 2;
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_INT, "apiver", &apiver, s.fp()), 0);
  // The expected text below has a comma after this value, but none after the opening brace that
  // leaves JSON_ENC_OPENED.
  EXPECT_EQ(jc->state, JSON_ENC_VALUE);
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_OBJECT, "input", nullptr, s.fp()), 0);
  EXPECT_EQ(jc->state, JSON_ENC_OPENED);
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_STRING, "name", "abc", s.fp()), 0);
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_OBJECT_END, nullptr, nullptr, s.fp()), 0);
  EXPECT_EQ(jc->state, JSON_ENC_OBJECT_CLOSED);
  EXPECT_TRUE(JSON_encoder_done(jc, s.fp(), JSON_TYPE_OBJECT));
  EXPECT_EQ(s.text(), "{\n   \"apiver\" : 2,\n   \"input\" : {\n      \"name\" : \"abc\"\n   }\n}\n");
}

TEST(JsonEncoder, ElementForms) {
  // value points to a float, an int, an S64 or the characters themselves, as the element type
  // asks. The true, false and null forms carry no datum, so theirs is null.
  struct Case {
    JSON_type_t type;
    const void* value;
    const char* in_object;
    const char* in_array;
  };
  const float real = 1.5f;
  // Exactly -1/32, so rounding to four decimals is a tie; the expected -0.0312 shows it going to
  // the even digit, not to -0.0313.
  const float negative = -0.03125f;
  const int integer = -42;
  // One beyond 2^53 in magnitude, which a double cannot hold: a detour through floating point
  // would end in 2 instead of 3.
  const S64 big = -9007199254740993LL;
  const Case cases[] = {
      {JSON_TYPE_REAL, &real, "\"v\" : 1.5000", "1.5000"},
      {JSON_TYPE_REAL, &negative, "\"v\" : -0.0312", "-0.0312"},
      {JSON_TYPE_INT, &integer, "\"v\" : -42", "-42"},
      {JSON_TYPE_INT64, &big, "\"v\" : -9007199254740993", "-9007199254740993"},
      {JSON_TYPE_STRING, "a\"b\\c\n", "\"v\" : \"a\\\"b\\\\c\\n\"", "\"a\\\"b\\\\c\\n\""},
      {JSON_TYPE_BOOLEAN_TRUE, nullptr, "\"v\" : true", "true"},
      {JSON_TYPE_BOOLEAN_FALSE, nullptr, "\"v\" : false", "false"},
      {JSON_TYPE_NULL, nullptr, "\"v\" : null", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in_array);
    // A fresh writer takes each form once as a member and once as an array element. The name is
    // passed both times, but must not appear in an array.
    for (bool object : {true, false}) {
      Stream s;
      JSON_encoder jc = new_JSON_encoder(s.fp(), object ? JSON_TYPE_OBJECT : JSON_TYPE_ARRAY);
      EXPECT_EQ(JSON_encode(jc, c.type, "v", c.value, s.fp()), 0);
      JSON_encoder_done(jc, s.fp(), object ? JSON_TYPE_OBJECT : JSON_TYPE_ARRAY);
      const std::string want = std::string(object ? "{" : "[") + "\n   " + (object ? c.in_object : c.in_array) +
                               "\n" + (object ? "}" : "]") + "\n";
      EXPECT_EQ(s.text(), want);
    }
  }
}

TEST(JsonEncoder, RefusedElementsWriteNothing) {
  Stream s;
  JSON_encoder jc = new_JSON_encoder(s.fp(), JSON_TYPE_ARRAY);
  // Sets aside what creating the writer put out, so the later comparison also catches a stray
  // comma or line break from a refused element.
  const std::string start = s.text();
  const int one = 1;
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_OBJECT_END, nullptr, nullptr, s.fp()), -1);  // an array is open
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_ARRAY_END, nullptr, nullptr, s.fp()), -1);   // the writer's own level
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_INT, nullptr, nullptr, s.fp()), -1);        // no datum
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_UNKNOWN, nullptr, &one, s.fp()), -1);
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_OBJECT, nullptr, nullptr, s.fp()), 0);
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_INT, nullptr, &one, s.fp()), -1);  // a member without a name
  EXPECT_EQ(s.text(), start + "\n   {");
  // 199 levels in all, then no more.
  int level = 2;
  for (; level < 199; ++level) ASSERT_EQ(JSON_encode(jc, JSON_TYPE_ARRAY, "x", nullptr, s.fp()), 0) << level;
  EXPECT_EQ(JSON_encode(jc, JSON_TYPE_ARRAY, "x", nullptr, s.fp()), -1);
  JSON_encoder_done(jc, s.fp(), JSON_TYPE_ARRAY);
  // A writer without the sentinel is refused.
  JSON_encoder_struct foreign{0, 0, 4, 1, nullptr};
  EXPECT_EQ(JSON_encode(&foreign, JSON_TYPE_INT, "a", &one, s.fp()), -1);
  EXPECT_FALSE(JSON_encoder_done(&foreign, s.fp(), JSON_TYPE_OBJECT));
  EXPECT_EQ(new_JSON_encoder(nullptr, JSON_TYPE_OBJECT), nullptr);
}

TEST(JsonEncoder, LineReturnIndentsByLevel) {
  Stream s;
  JSON_encoder jc = new_JSON_encoder(s.fp(), JSON_TYPE_OBJECT);
  JSON_encode(jc, JSON_TYPE_OBJECT, "a", nullptr, s.fp());
  char text[16] = "x";
  JSON_LineReturn(jc, text, sizeof text);
  EXPECT_STREQ(text, "x\n      ");
  // Five bytes hold x, the line break, two spaces and the terminator, so the indent is cut from
  // six spaces to two and the text stays terminated.
  char small[5] = "x";
  JSON_LineReturn(jc, small, sizeof small);
  EXPECT_STREQ(small, "x\n  ");  // as far as it has room
  JSON_encode(jc, JSON_TYPE_OBJECT_END, nullptr, nullptr, s.fp());
  JSON_encoder_done(jc, s.fp(), JSON_TYPE_OBJECT);
}

// Random element sequences: Python reads back the values that were written,
// each element also written as Python's own JSON for the comparison.
TEST(JsonEncoder, RandomSequencesReadBackByPython) {
  std::mt19937 rng(64);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string cases;
  for (int round = 0; round < 60; ++round) {
    Stream s;
    const bool top_object = round % 2 == 0;
    JSON_encoder jc = new_JSON_encoder(s.fp(), top_object ? JSON_TYPE_OBJECT : JSON_TYPE_ARRAY);
    // The expected value as Python-literal JSON, built alongside.
    std::vector<std::string> open;  // per level: the text so far
    std::vector<bool> is_object;
    std::vector<bool> first;
    open.push_back(top_object ? "{" : "[");
    is_object.push_back(top_object);
    first.push_back(true);
    int name = 0;
    for (int step = 0; step < 30; ++step) {
      const int what = pick(10);
      const bool obj = is_object.back();
      // The running number keeps names unique within a document. About a quarter also get
      // characters that need escaping, for example k7"\q.
      const std::string key = "k" + std::to_string(name++) + (pick(4) == 0 ? "\"\\q" : "");
      std::string expect_key;
      if (obj) {
        expect_key = "\"";
        for (char c : key) expect_key += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        expect_key += "\":";
      }
      auto add = [&](const std::string& v) {
        open.back() += (first.back() ? "" : ",") + expect_key + v;
        first.back() = false;
      };
      // At most six containers are open at a time. When this limit, or the lack of an inner
      // container to close, rules out the drawn action, the step falls through to the last branch
      // and writes null.
      if (what == 0 && open.size() < 6) {
        JSON_encode(jc, JSON_TYPE_OBJECT, key.c_str(), nullptr, s.fp());
        open.back() += (first.back() ? "" : ",") + expect_key + "{";
        // Cleared before the push, while back() is still the parent's flag: the parent's next
        // element will need a comma.
        first.back() = false;
        open.push_back("");
        is_object.push_back(true);
        first.push_back(true);
      } else if (what == 1 && open.size() < 6) {
        JSON_encode(jc, JSON_TYPE_ARRAY, key.c_str(), nullptr, s.fp());
        open.back() += (first.back() ? "" : ",") + expect_key + "[";
        first.back() = false;
        open.push_back("");
        is_object.push_back(false);
        first.push_back(true);
      } else if (what == 2 && open.size() > 1) {
        JSON_encode(jc, obj ? JSON_TYPE_OBJECT_END : JSON_TYPE_ARRAY_END, nullptr, nullptr, s.fp());
        // The inner text has to be copied before the pop. No comma is added, since the parent got
        // its comma and bracket when the container was opened.
        const std::string inner = open.back() + (obj ? "}" : "]");
        open.pop_back();
        is_object.pop_back();
        first.pop_back();
        open.back() += inner;
      } else if (what == 3) {
        const int v = static_cast<int>(rng());
        JSON_encode(jc, JSON_TYPE_INT, key.c_str(), &v, s.fp());
        add(std::to_string(v));
      } else if (what == 4) {
        const S64 v = static_cast<S64>((static_cast<U64>(rng()) << 32) | rng());
        JSON_encode(jc, JSON_TYPE_INT64, key.c_str(), &v, s.fp());
        add(std::to_string(v));
      } else if (what == 5) {
        // Multiples of 1/64 from -15625 to 15625 are exact in a float, yet can need six decimals:
        // 1/64 is 0.015625 and is expected as 0.0156.
        const float v = static_cast<float>(pick(2000001) - 1000000) / 64.0f;
        JSON_encode(jc, JSON_TYPE_REAL, key.c_str(), &v, s.fp());
        char text[64];
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
        add(text);
      } else if (what == 6) {
        std::string v;
        // Up to 11 characters with codes 1 to 126. Zero is left out because the string is passed
        // without a length; control characters stay in to test their escapes.
        for (int i = pick(12); i > 0; --i) v += static_cast<char>(1 + pick(126));
        JSON_encode(jc, JSON_TYPE_STRING, key.c_str(), v.c_str(), s.fp());
        add("\"hex:" + accessory_test::hex(v) + "\"");
      } else {
        const JSON_type_t t = what == 7 ? JSON_TYPE_BOOLEAN_TRUE : what == 8 ? JSON_TYPE_BOOLEAN_FALSE : JSON_TYPE_NULL;
        JSON_encode(jc, t, key.c_str(), nullptr, s.fp());
        add(what == 7 ? "true" : what == 8 ? "false" : "null");
      }
    }
    while (open.size() > 1) {
      const bool obj = is_object.back();
      JSON_encode(jc, obj ? JSON_TYPE_OBJECT_END : JSON_TYPE_ARRAY_END, nullptr, nullptr, s.fp());
      const std::string inner = open.back() + (obj ? "}" : "]");
      open.pop_back();
      is_object.pop_back();
      first.pop_back();
      open.back() += inner;
    }
    JSON_encoder_done(jc, s.fp(), top_object ? JSON_TYPE_OBJECT : JSON_TYPE_ARRAY);
    // One case per line: hex keeps the line breaks and spaces of the written text from splitting
    // it.
    cases += accessory_test::hex(s.text()) + " " + accessory_test::hex(open.back() + (top_object ? "}" : "]")) + "\n";
  }
  const std::string path = accessory_test::temp_file("encoder_cases.txt", cases);
  // Strings travel as "hex:<bytes>" in the expectation; the written text holds them escaped.
  const std::string script = R"(
import json, sys
def fix(v):
    if isinstance(v, str) and v.startswith("hex:"):
        return bytes.fromhex(v[4:]).decode("latin-1")
    if isinstance(v, list):
        return [fix(x) for x in v]
    if isinstance(v, tuple):
        return v
    return v
def pairs(p):
    return ("obj", [(k, fix(v)) for k, v in p])
bad = 0
for line in open(sys.argv[1]):
    written, expected = (bytes.fromhex(x).decode("latin-1") for x in line.split())
    got = json.loads(written, object_pairs_hook=pairs)
    want = fix(json.loads(expected, object_pairs_hook=pairs))
    if repr(got) != repr(want):
        bad += 1
        print("written", repr(written), "expected", repr(want), "read", repr(got))
sys.exit(1 if bad else 0)
)";
  // The script turns each object into a tagged list of pairs, so the order of members counts and
  // {} differs from []. Comparing by repr also tells 1 from 1.0 and from true. A raw control
  // character in a written string makes json.loads fail, and the run with it.
  const std::string script_path = accessory_test::temp_file("encoder_check.py", script);
  const auto r = accessory_test::run(accessory_test::python() + script_path + " " + path);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace

namespace {

// The composed document {"t": text} and, for a text that fits a key and is
// not "t", a member named by the text.
std::string compose(const std::string& text) {
  Stream s;
  JSON_encoder jc = new_JSON_encoder(s.fp(), JSON_TYPE_OBJECT);
  if (jc == nullptr) return {};
  JSON_encode(jc, JSON_TYPE_STRING, "t", text.c_str(), s.fp());
  // Staying below the limit leaves a byte for the terminator. The round-trip test repeats this
  // condition, so the two must change together.
  if (text.size() < JSON_KEY_BYTES && text != "t") {
    const int one = 1;
    JSON_encode(jc, JSON_TYPE_INT, text.c_str(), &one, s.fp());
  }
  JSON_encoder_done(jc, s.fp(), JSON_TYPE_OBJECT);
  return s.text();
}

// The text of member "t" of a decoded document; `ok` false when refused.
struct Parsed {
  bool ok = false;
  std::string text;
};
Parsed parse(const std::string& document) {
  Parsed p;
  JSON_decoder root = new_JSON_decoder_bytes(document.data(), document.size());
  if (root == nullptr) return p;
  p.ok = true;
  for (int i = 0; i < JSON_util_get_child_count(root); ++i) {
    JSON_decoder member = JSON_util_get_child(root, i);
    if (std::string(JSON_util_get_key(member)) == "t" && JSON_util_get_type(member) == JSON_TYPE_STRING) {
      // Copied into a std::string here, so the text no longer depends on the decoder, which is
      // given up below.
      p.text = JSON_util_get_string(member);
    }
  }
  JSON_decoder_done(root);
  return p;
}

std::string key_of_named_member(const std::string& document) {
  JSON_decoder root = new_JSON_decoder_bytes(document.data(), document.size());
  std::string key;
  // compose() writes "t" first, so the named member is at index 1. With any other count the key
  // stays empty.
  if (root != nullptr && JSON_util_get_child_count(root) == 2) key = JSON_util_get_key(JSON_util_get_child(root, 1));
  JSON_decoder_done(root);
  return key;
}

}  // namespace

// The codec's round trip over 10,000 random texts holding every character
// JSON escapes (and those beyond the Basic Multilingual Plane), each given
// in random escape forms by Python: the reader decodes what Python reads, the
// writer's text reads back in Python and in the reader as the same text, and
// writing what was read gives the same document again, so a text never grows
// from one read and write to the next.
TEST(JsonCodec, RoundTripOfTenThousandRandomTextsAgainstPython) {
  // The text looked for in the last check of this test repeats this number.
  constexpr int kTexts = 10000;
  const auto gen = accessory_test::run(accessory_test::python() +
                                       accessory_test::source("tests/accessory/json_roundtrip_oracle.py") + " gen " +
                                       std::to_string(kTexts) + " 76");
  ASSERT_EQ(gen.status, 0);
  const std::vector<std::string> lines = accessory_test::lines(gen.out);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kTexts));
  std::string results;
  int faults = 0;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos);
    const std::vector<U8> t = accessory_test::unhex(line.substr(0, space));
    const std::vector<U8> d = accessory_test::unhex(line.substr(space + 1));
    const std::string text(t.begin(), t.end());
    const std::string document(d.begin(), d.end());
    const Parsed read = parse(document);
    const std::string composed = compose(read.text);
    const Parsed again = parse(composed);
    // Composing the reread text must give the same bytes, which rules out growth from one pass to
    // the next. The last condition asks for the named member only when compose() wrote one.
    const bool good = read.ok && read.text == text && again.ok && again.text == text &&
                      compose(again.text) == composed &&
                      (text.size() >= JSON_KEY_BYTES || text == "t" || key_of_named_member(composed) == text);
    // The && skips the increment for a good text, so faults counts the bad ones alone. All are
    // counted, but only the first five are printed.
    if (!good && ++faults <= 5) {
      ADD_FAILURE() << "text " << accessory_test::hex(text) << " document " << document << " read "
                    << accessory_test::hex(read.text) << " composed " << composed;
    }
    // A dash marks an empty text so that the line keeps two fields. The text is the generator's,
    // not the one read back.
    results += (text.empty() ? std::string("-") : accessory_test::hex(text)) + " " + accessory_test::hex(composed) + "\n";
  }
  EXPECT_EQ(faults, 0);
  const std::string path = accessory_test::temp_file("json_roundtrip.txt", results);
  const auto check = accessory_test::run(accessory_test::python() +
                                         accessory_test::source("tests/accessory/json_roundtrip_oracle.py") +
                                         " check " + path);
  EXPECT_EQ(check.status, 0) << check.out;
  // The exit status alone would not show that all the texts reached the script.
  EXPECT_NE(check.out.find("checked 10000 composed texts"), std::string::npos) << check.out;
}
