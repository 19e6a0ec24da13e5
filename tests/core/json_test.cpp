// The strict JSON reader and the writer: what the grammar allows, every refusal with its
// place, the written shape, and the numbers and UTF-8 rules under them.

#include "common/json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace marvane {
namespace {

// Holds the JSON reader's values and refusals, the writer's text and the UTF-8 check against exact
// expected results. Text that should be good is read through Parsed, which records a refusal as a
// test failure with the reader's message and returns a default value, so the calling test carries
// on. Refusals call ParseJson directly, where the empty result and the exact message both count.
// Written text is read back through the same reader, so a fault in reading can fail the writing
// and number tests too.
JsonValue Parsed(std::string_view text) {
  std::string error;
  std::optional<JsonValue> v = ParseJson(text, error);
  EXPECT_TRUE(v.has_value()) << text << ": " << error;
  return v.value_or(JsonValue());
}

TEST(Json, ReadsEveryKindOfValue) {
  // Space, tab and CR LF stand around the tokens to show that they are passed over. A doubled
  // backslash in the source leaves the escape for the reader to decode, while \xC3\xA9 puts two
  // raw bytes into the text.
  const JsonValue v = Parsed(
      " {\"a\": [1, -0.5e2, 2E+1, 0, true, false, null, \"x\\u00e9\\ud834\\udd1e\\/\\\"\\\\\\b\\f\\n\\r\\t\"],\r\n"
      "\t\"b\": {}, \"c\": [], \"\": \"\xC3\xA9\"} ");
  ASSERT_TRUE(v.IsObject());
  ASSERT_EQ(v.members().size(), 4u);
  const JsonValue* a = v.Find("a");
  ASSERT_TRUE(a && a->IsArray());
  ASSERT_EQ(a->items().size(), 8u);
  EXPECT_EQ(a->items()[0].number(), 1.0);
  EXPECT_EQ(a->items()[1].number(), -50.0);
  EXPECT_EQ(a->items()[2].number(), 20.0);
  EXPECT_EQ(a->items()[3].number(), 0.0);
  EXPECT_TRUE(a->items()[4].IsBool() && a->items()[4].boolean());
  EXPECT_TRUE(a->items()[5].IsBool() && !a->items()[5].boolean());
  EXPECT_TRUE(a->items()[6].IsNull());
  // U+00E9 is C3 A9 in UTF-8; the pair D834 DD1E is U+1D11E, F0 9D 84 9E.
  EXPECT_EQ(a->items()[7].text(), "x\xC3\xA9\xF0\x9D\x84\x9E/\"\\\b\f\n\r\t");
  EXPECT_TRUE(v.Find("b")->IsObject() && v.Find("b")->members().empty());
  EXPECT_TRUE(v.Find("c")->IsArray() && v.Find("c")->items().empty());
  // An empty name is a name like the others: it finds its value, where the absent "d" gives a null
  // pointer.
  EXPECT_EQ(v.Find("")->text(), "\xC3\xA9");
  EXPECT_EQ(v.Find("d"), nullptr);
  // A byte order mark before the text is passed over; a scalar may stand alone.
  EXPECT_EQ(Parsed("\xEF\xBB\xBF 12.5").number(), 12.5);
  // The expected string is built by length, because a plain "\0" literal would convert to an empty
  // string.
  EXPECT_EQ(Parsed("\"\\u0000\"").text(), std::string(1, '\0'));
}

TEST(Json, RefusesWhatTheGrammarDoesNotAllowAndSaysWhere) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "line 1, column 1: the text ends where a value should stand"},
      {"{\"a\": 1,}", "line 1, column 9: a name in double quotes is expected"},
      {"[1,]", "line 1, column 4: a value must be an object, array, string, number, true, false or null"},
      {"{\"a\": 1 \"b\": 2}", "line 1, column 9: a comma or } is expected"},
      {"[1 2]", "line 1, column 4: a comma or ] is expected"},
      {"{\"a\" 1}", "line 1, column 6: a colon is expected after the name"},
      {"{a: 1}", "line 1, column 2: a name in double quotes is expected"},
      {"{\"a\": 1, \"a\": 2}", "line 1, column 10: the name \"a\" is given twice in one object"},
      {"['a']", "line 1, column 2: a value must be an object, array, string, number, true, false or null"},
      {"[NaN]", "line 1, column 2: a value must be an object, array, string, number, true, false or null"},
      {"[tru]", "line 1, column 2: a value must be an object, array, string, number, true, false or null"},
      {"01", "line 1, column 2: a number must not begin with a 0 before digits"},
      {"+1", "line 1, column 1: a value must be an object, array, string, number, true, false or null"},
      {"-", "line 1, column 2: a number must have digits after its sign"},
      {"1.", "line 1, column 3: a number must have digits after its decimal point"},
      {".5", "line 1, column 1: a value must be an object, array, string, number, true, false or null"},
      {"1e", "line 1, column 3: a number must have digits in its exponent"},
      {"1e999", "line 1, column 1: the number 1e999 lies outside the range of numbers"},
      {"-1e999", "line 1, column 1: the number -1e999 lies outside the range of numbers"},
      {"1 2", "line 1, column 3: there is more after the end of the value"},
      {"\"abc", "line 1, column 5: a string ends without its closing quote"},
      {"\"a\tb\"", "line 1, column 3: a control character stands in a string (write it as an escape)"},
      {"\"\\x41\"", "line 1, column 2: a backslash in a string must stand before one of \" \\ / b f n r t u"},
      {"\"\\u12g4\"", "line 1, column 4: \\u must be followed by four hexadecimal digits"},
      {"\"\\ud834\"", "line 1, column 2: a \\u escape holds the first half of a surrogate pair without the second"},
      {"\"\\ud834\\u0041\"",
       "line 1, column 2: a \\u escape holds the first half of a surrogate pair without the second"},
      {"\"\\udd1e\"", "line 1, column 2: a \\u escape holds the second half of a surrogate pair alone"},
      {"\"\xC0\x80\"", "line 1, column 2: a string holds bytes that are not UTF-8 text"},          // overlong
      {"\"\xED\xA0\x80\"", "line 1, column 2: a string holds bytes that are not UTF-8 text"},      // a surrogate
      {"\"\xF4\x90\x80\x80\"", "line 1, column 2: a string holds bytes that are not UTF-8 text"},  // above U+10FFFF
      {"\"\xE2\x82\"", "line 1, column 2: a string holds bytes that are not UTF-8 text"},          // cut short
      {"{\n  \"a\": tru\n}", "line 2, column 8: a value must be an object, array, string, number, true, false or null"},
      {"[\r\n1,\r\n", "line 3, column 1: the text ends where a value should stand"},
  };
  for (const auto& k : cases) {
    std::string error;
    EXPECT_FALSE(ParseJson(k.text, error).has_value()) << k.text;
    EXPECT_EQ(error, k.error) << k.text;
  }
}

TEST(Json, NestingIsLimited) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
  };
  std::string error;
  EXPECT_TRUE(ParseJson(nested(kMaxJsonDepth), error).has_value()) << error;
  EXPECT_FALSE(ParseJson(nested(kMaxJsonDepth + 1), error).has_value());
  EXPECT_EQ(error, "line 1, column " + std::to_string(kMaxJsonDepth + 1) + ": the values are nested too deeply");
  // Far deeper than the stack could take, refused all the same.
  EXPECT_FALSE(ParseJson(std::string(1000000, '['), error).has_value());
}

TEST(Json, WritesFlatContainersOnOneLine) {
  JsonValue entry = JsonValue::Object();
  entry.Set("file", JsonValue::String("a \"b\"\\\n\x01\xC3\xA9"));
  entry.Set("peaks", JsonValue::Array().Append(JsonValue::Number(1)).Append(JsonValue::Number(2)));
  JsonValue root = JsonValue::Object();
  root.Set("version", JsonValue::Number(1));
  root.Set("x", JsonValue::Number(1e-5));
  root.Set("flag", JsonValue::Bool(true));
  root.Set("none", JsonValue());
  root.Set("empty", JsonValue::Array());
  // This list holds an object that itself holds a list, so it is spread over lines, indented by
  // two spaces a level. The entry, with nothing deeper than a flat list of numbers, stays on one
  // line.
  root.Set("entries", JsonValue::Array().Append(entry).Append(JsonValue::Object()));
  root.Set("x", JsonValue::Number(-0.25));  // replaces, keeping its place
  const std::string text = WriteJson(root);
  EXPECT_EQ(text,
            "{\n"
            "  \"version\": 1,\n"
            "  \"x\": -0.25,\n"
            "  \"flag\": true,\n"
            "  \"none\": null,\n"
            "  \"empty\": [],\n"
            "  \"entries\": [\n"
            "    {\"file\": \"a \\\"b\\\"\\\\\\n\\u0001\xC3\xA9\", \"peaks\": [1, 2]},\n"
            "    {}\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(Parsed(text), root);
  // HUGE_VAL is infinity, for which JSON has no spelling; null is written in its place, so such a
  // number does not come back.
  EXPECT_EQ(WriteJson(JsonValue::Number(HUGE_VAL)), "null\n");
}

TEST(Json, NumbersReadBackBitForBit) {
  // The values take in fractions with no exact binary form, the smallest subnormal 5e-324, both
  // ends of the double range and negative zero, where too few digits or a lost sign would show.
  for (double v : {0.1, 1.0 / 3.0, 1e-5, 5e-324, DBL_MAX, -DBL_MAX, 123456789.123, -0.0, 1e21, 1e-300}) {
    const std::string text = ShortestNumberText(v);
    const JsonValue back = Parsed(text);
    EXPECT_EQ(back.number(), v) << text;
    // -0.0 == 0.0 holds, so equality alone would miss a lost minus sign.
    EXPECT_EQ(std::signbit(back.number()), std::signbit(v)) << text;
  }
  EXPECT_EQ(ShortestNumberText(0.1), "0.1");
  // The exponent form wins by length, five characters against seven for 0.00001, and its exponent
  // is padded to two digits.
  EXPECT_EQ(ShortestNumberText(1e-5), "1e-05");
  EXPECT_EQ(ShortestNumberText(10), "10");
  EXPECT_EQ(ShortestNumberText(-3), "-3");
}

TEST(Json, Utf8Validity) {
  // Several invalid texts sit just past a limit: C1 BF would give U+007F, which fits one byte, E0
  // 9F BF would give U+07FF, which fits two, and F4 90 80 80 would give U+110000, one past the
  // last code point.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9", true},
      {"\xE2\x82\xAC", true},       // the euro sign
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x9F\xBF", false},      // overlong
      {"\xED\xBF\xBF", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},   // a continuation byte alone
      {"\xE9", false},   // Latin-1
      {"a\xC3", false},  // cut short
  };
  for (const auto& k : cases) EXPECT_EQ(IsValidUtf8(k.text), k.valid) << k.text;
}

}  // namespace
}  // namespace marvane
