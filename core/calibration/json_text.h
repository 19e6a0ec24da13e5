#pragma once
// The calibration file's JSON: nlohmann-json (ordered_json, which keeps the members in
// the order of the text) under the rules the program's own files keep beyond its grammar.
//
// The reader accepts exactly RFC 8259 (no comments, no trailing commas, no NaN or
// Infinity; strings of well-formed UTF-8 without raw control characters, \u escapes
// pairing their surrogates; finite numbers) and further refuses a name given twice in one
// object and nesting deeper than kMaxJsonDepth. A UTF-8 byte order mark before the text
// is passed over. A refusal names the line and column (1-based; the column counts bytes)
// and what is wrong, in the program's own words.
//
// The writer gives an indented text: an object or array whose members are all scalars or
// such flat containers stands on one line, anything deeper one member per line. Numbers
// are written in their shortest form that reads back to the same double.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marvane {

using Json = nlohmann::ordered_json;

inline constexpr int kMaxJsonDepth = 64;

// Where a name of an object stands: the names of the objects around it from the outside
// in, an item of a list as "[]". A name of the text's own object has the empty path; one
// of an object in the list "entries" has {"entries", "[]"}.
using JsonPath = std::vector<std::string>;

// The names a file knows: asked for every name of every object, in the order of the
// text; empty to let it stand, else what is wrong with it, which refuses the text with the
// name's place.
using JsonNameRule = std::function<std::string(const JsonPath& path, const std::string& name)>;

// The value of text; on refusal nothing, with error naming the line and column and what
// is wrong ("line 3, column 14: a string ends without its closing quote"). With names,
// a name it refuses refuses the text at the name's opening quote.
std::optional<Json> ParseJsonText(std::string_view text, std::string& error, const JsonNameRule& names = {});

// The text of value, ended by a line feed. Numbers that are not finite are written as
// null; strings must be UTF-8 (the caller checks with IsValidUtf8 what must read back).
std::string WriteJsonText(const Json& value);

// The member called name of an object; nullptr when there is none or value is not an
// object.
const Json* JsonMember(const Json& value, std::string_view name);

}  // namespace marvane
