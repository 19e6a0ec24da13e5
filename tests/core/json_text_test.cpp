// The calibration file's JSON: what the grammar allows, every refusal with its place in
// the program's words, the rules beyond the library (a name once, nesting), the written
// shape, and the numbers and UTF-8 rules under them.

#include "calibration/json_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "common/latin1.h"
#include "units/value_text.h"

namespace marvane {
namespace {

// Reads literal text with ParseJsonText and compares the Json tree or the exact refusal, then
// builds trees by hand and compares what WriteJsonText makes of them. Good text goes through
// Parsed, which records a refusal as a failure and hands back a default Json in its place. Members
// are looked up with JsonMember, whose null pointer stands both for an absent name and for a value
// that is no object. The number test sends doubles through writer and reader together, so it fails
// if either loses a bit.
Json Parsed(std::string_view text) {
  std::string error;
  std::optional<Json> v = ParseJsonText(text, error);
  EXPECT_TRUE(v.has_value()) << text << ": " << error;
  return v.value_or(Json());
}

TEST(Json, ReadsEveryKindOfValue) {
  const Json v = Parsed(
      " {\"a\": [1, -0.5e2, 2E+1, 0, true, false, null, \"x\\u00e9\\ud834\\udd1e\\/\\\"\\\\\\b\\f\\n\\r\\t\"],\r\n"
      "\t\"b\": {}, \"c\": [], \"\": \"\xC3\xA9\"} ");
  ASSERT_TRUE(v.is_object());
  ASSERT_EQ(v.size(), 4u);
  // The members keep the order of the text.
  std::vector<std::string> names;
  // The names are gathered by walking the object, since a lookup by name cannot show their order.
  // A container sorted by name would put the empty name first instead of last.
  for (auto it = v.begin(); it != v.end(); ++it) names.push_back(it.key());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", ""}));
  const Json* a = JsonMember(v, "a");
  ASSERT_TRUE(a && a->is_array());
  ASSERT_EQ(a->size(), 8u);
  // get<double> converts, so the check holds whether the reader keeps 1 as a whole number or as a
  // double.
  EXPECT_EQ((*a)[0].get<double>(), 1.0);
  EXPECT_EQ((*a)[1].get<double>(), -50.0);
  EXPECT_EQ((*a)[2].get<double>(), 20.0);
  EXPECT_EQ((*a)[3].get<double>(), 0.0);
  EXPECT_EQ((*a)[4], Json(true));
  EXPECT_EQ((*a)[5], Json(false));
  EXPECT_TRUE((*a)[6].is_null());
  // U+00E9 is C3 A9 in UTF-8; the pair D834 DD1E is U+1D11E, F0 9D 84 9E.
  EXPECT_EQ((*a)[7], Json("x\xC3\xA9\xF0\x9D\x84\x9E/\"\\\b\f\n\r\t"));
  // Equality with an empty object checks the kind and the emptiness at once.
  EXPECT_EQ(*JsonMember(v, "b"), Json::object());
  EXPECT_EQ(*JsonMember(v, "c"), Json::array());
  EXPECT_EQ(*JsonMember(v, ""), Json("\xC3\xA9"));
  EXPECT_EQ(JsonMember(v, "d"), nullptr);
  EXPECT_EQ(JsonMember(*a, "a"), nullptr);  // not an object
  // A byte order mark before the text is passed over; a scalar may stand alone.
  EXPECT_EQ(Parsed("\xEF\xBB\xBF 12.5").get<double>(), 12.5);
  EXPECT_EQ(Parsed("\"\\u0000\""), Json(std::string(1, '\0')));
  // The same name in two objects is no repetition.
  EXPECT_EQ(Parsed("{\"a\": {\"a\": 1}, \"b\": {\"a\": 2}}").size(), 2u);
}

TEST(Json, RefusesWhatTheGrammarDoesNotAllowAndSaysWhere) {
  const std::string value = "a value must be an object, array, string, number, true, false or null";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "line 1, column 1: the text ends where a value should stand"},
      {"{\"a\": 1,}", "line 1, column 9: a name in double quotes is expected"},
      {"[1,]", "line 1, column 4: " + value},
      {"{\"a\": 1 \"b\": 2}", "line 1, column 11: a comma or } is expected"},
      {"[1 2]", "line 1, column 4: a comma or ] is expected"},
      {"{\"a\" 1}", "line 1, column 6: a colon is expected after the name"},
      {"{a: 1}", "line 1, column 2: a name in double quotes is expected"},
      {"{\"a\": 1, \"a\": 2}", "line 1, column 10: the name \"a\" is given twice in one object"},
      {"{\"x\": {\"a\\\"\\\\\": 1,\n \"a\\\"\\\\\": 2}}",
       "line 2, column 2: the name \"a\"\\\" is given twice in one object"},
      {"['a']", "line 1, column 2: " + value},
      {"[NaN]", "line 1, column 2: " + value},
      {"[Infinity]", "line 1, column 2: " + value},
      {"[tru]", "line 1, column 5: " + value},
      {"[1] // note", "line 1, column 5: there is more after the end of the value"},
      {"01", "line 1, column 2: there is more after the end of the value"},
      {"+1", "line 1, column 1: " + value},
      {"-", "line 1, column 2: a number must have digits after its sign"},
      {"1.", "line 1, column 3: a number must have digits after its decimal point"},
      {".5", "line 1, column 1: " + value},
      {"1e", "line 1, column 3: a number must have digits in its exponent"},
      {"1e+", "line 1, column 4: a number must have digits in its exponent"},
      {"1e999", "line 1, column 5: a number lies outside the range of numbers"},
      {"[-1e999]", "line 1, column 8: a number lies outside the range of numbers"},
      {"1 2", "line 1, column 3: there is more after the end of the value"},
      {"\"abc", "line 1, column 5: a string ends without its closing quote"},
      {"{\"a\": [1", "line 1, column 9: the text ends before its objects and lists are closed"},
      {"\"a\tb\"", "line 1, column 3: a control character stands in a string (write it as an escape)"},
      {"\"\\x41\"", "line 1, column 3: a backslash in a string must stand before one of \" \\ / b f n r t u"},
      {"\"\\u12g4\"", "line 1, column 6: \\u must be followed by four hexadecimal digits"},
      {"\"\\ud834\"", "line 1, column 8: a \\u escape holds the first half of a surrogate pair without the second"},
      {"\"\\ud834\\u0041\"",
       "line 1, column 13: a \\u escape holds the first half of a surrogate pair without the second"},
      {"\"\\udd1e\"", "line 1, column 7: a \\u escape holds the second half of a surrogate pair alone"},
      {"\"\xC0\x80\"", "line 1, column 2: a string holds bytes that are not UTF-8 text"},          // overlong
      {"\"\xED\xA0\x80\"", "line 1, column 3: a string holds bytes that are not UTF-8 text"},      // a surrogate
      {"\"\xF4\x90\x80\x80\"", "line 1, column 3: a string holds bytes that are not UTF-8 text"},  // above U+10FFFF
      {"\"\xE2\x82\"", "line 1, column 4: a string holds bytes that are not UTF-8 text"},          // cut short
      {"{\n  \"a\": tru\n}", "line 2, column 11: " + value},
      {"[\r\n1,\r\n", "line 3, column 1: the text ends where a value should stand"},
  };
  for (const auto& k : cases) {
    // Made anew for each case, so that a message left from the case before cannot pass for this
    // one's.
    std::string error;
    EXPECT_FALSE(ParseJsonText(k.text, error).has_value()) << k.text;
    EXPECT_EQ(error, k.error) << k.text;
  }
}

TEST(Json, NestingIsLimited) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
  };
  std::string error;
  EXPECT_TRUE(ParseJsonText(nested(kMaxJsonDepth), error).has_value()) << error;
  EXPECT_FALSE(ParseJsonText(nested(kMaxJsonDepth + 1), error).has_value());
  EXPECT_EQ(error, "line 1, column " + std::to_string(kMaxJsonDepth + 1) + ": the values are nested too deeply");
  // Objects and lists count against the same limit: the object takes one level, so the innermost
  // list is one too many. The five characters {"a": come before the brackets, which puts that list
  // at column kMaxJsonDepth + 5.
  EXPECT_FALSE(ParseJsonText("{\"a\":" + nested(kMaxJsonDepth) + "}", error).has_value());
  EXPECT_EQ(error, "line 1, column " + std::to_string(kMaxJsonDepth + 5) + ": the values are nested too deeply");
  // Far deeper than a stack could take, refused all the same.
  EXPECT_FALSE(ParseJsonText(std::string(1000000, '['), error).has_value());
}

TEST(Json, WritesFlatContainersOnOneLine) {
  Json entry = Json::object();
  // The byte 01 must be escaped in JSON, but 7F need not be; it is written as it stands, like the
  // two UTF-8 bytes before it.
  entry["file"] = "a \"b\"\\\n\x01\xC3\xA9\x7F";
  entry["peaks"] = Json::array({1, 2});
  Json root = Json::object();
  root["version"] = 1;
  root["x"] = 1e-5;
  root["flag"] = true;
  root["none"] = nullptr;
  root["empty"] = Json::array();
  // A double with a whole value is written without a decimal point, as 3.
  root["whole"] = 3.0;
  root["entries"] = Json::array({entry, Json::object()});
  root["x"] = -0.25;  // replaces, keeping its place
  const std::string text = WriteJsonText(root);
  EXPECT_EQ(text,
            "{\n"
            "  \"version\": 1,\n"
            "  \"x\": -0.25,\n"
            "  \"flag\": true,\n"
            "  \"none\": null,\n"
            "  \"empty\": [],\n"
            "  \"whole\": 3,\n"
            "  \"entries\": [\n"
            "    {\"file\": \"a \\\"b\\\"\\\\\\n\\u0001\xC3\xA9\x7F\", \"peaks\": [1, 2]},\n"
            "    {}\n"
            "  ]\n"
            "}\n");
  // Texts are compared, not trees, so this also checks that the order of members and the spelling
  // of numbers survive a second pass.
  EXPECT_EQ(WriteJsonText(Parsed(text)), text);
  EXPECT_EQ(WriteJsonText(Json(HUGE_VAL)), "null\n");
  // Two levels of containers fit on one line. With three, as in the next check, the outermost is
  // broken over lines and the two inside it stay together as [[]].
  EXPECT_EQ(WriteJsonText(Json::array({Json::array({1}), 2})), "[[1], 2]\n");
  EXPECT_EQ(WriteJsonText(Json::array({Json::array({Json::array()})})), "[\n  [[]]\n]\n");
}

TEST(Json, NumbersReadBackBitForBit) {
  for (double v : {0.1, 1.0 / 3.0, 1e-5, 5e-324, DBL_MAX, -DBL_MAX, 123456789.123, -0.0, 1e21, 1e-300}) {
    // The written text ends in a newline, which the reader must pass over after the number.
    const std::string text = WriteJsonText(Json(v));
    const double back = Parsed(text).get<double>();
    EXPECT_EQ(back, v) << text;
    // Equality cannot tell -0.0 from 0.0. The sign would be lost if the text were read as a whole
    // number, which has no negative zero.
    EXPECT_EQ(std::signbit(back), std::signbit(v)) << text;
  }
  EXPECT_EQ(ShortestNumberText(0.1), "0.1");
  EXPECT_EQ(ShortestNumberText(1e-5), "1e-05");
  EXPECT_EQ(ShortestNumberText(10), "10");
  EXPECT_EQ(ShortestNumberText(-3), "-3");
}

TEST(Json, Utf8Validity) {
  // The longest forms are tried on both sides of the limit: F4 8F BF BF is the last code point,
  // while F5 80 80 80 would give U+140000. E9 alone fails because it opens a sequence of three
  // bytes and nothing follows it.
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
