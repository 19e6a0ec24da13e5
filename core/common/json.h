#pragma once
// A small strict JSON (RFC 8259) reader and writer for the program's own text files.
//
// The reader accepts exactly the grammar: no comments, no trailing commas, no single
// quotes, no NaN or Infinity; strings must be valid UTF-8 without raw control
// characters, \u escapes must pair their surrogates, a name may appear only once in an
// object, and numbers must be finite doubles. A UTF-8 byte order mark before the text
// is skipped. Nesting is limited (kMaxJsonDepth) so that no input can exhaust the stack.
// A refusal names the line and column (1-based; the column counts bytes).
//
// The writer gives an indented text: an object or array whose members are all scalars
// or such flat containers stands on one line, anything deeper one member per line.
// Numbers are written in their shortest form that reads back to the same double.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/latin1.h"  // IsValidUtf8

namespace marvane {

inline constexpr int kMaxJsonDepth = 64;

class JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };
  using Member = std::pair<std::string, JsonValue>;

  JsonValue() = default;  // null
  static JsonValue Bool(bool value);
  static JsonValue Number(double value);
  static JsonValue String(std::string value);
  static JsonValue Array();
  static JsonValue Object();

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsBool() const { return kind_ == Kind::Bool; }
  bool IsNumber() const { return kind_ == Kind::Number; }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsArray() const { return kind_ == Kind::Array; }
  bool IsObject() const { return kind_ == Kind::Object; }

  // The value of a scalar of that kind (false, 0 or an empty text for any other kind).
  bool boolean() const { return bool_; }
  double number() const { return number_; }
  const std::string& text() const { return text_; }
  // The items of an array, the members of an object in the order of the text.
  const std::vector<JsonValue>& items() const { return items_; }
  const std::vector<Member>& members() const { return members_; }

  // The member called name of an object; nullptr when there is none (or this is not an
  // object).
  const JsonValue* Find(std::string_view name) const;

  // Building: Append to an array, Set a member of an object (replacing one of that name).
  JsonValue& Append(JsonValue value);
  JsonValue& Set(std::string name, JsonValue value);

  friend bool operator==(const JsonValue&, const JsonValue&) = default;

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<Member> members_;
};

// The value of text; on refusal nothing, with error naming the line and column and
// what is wrong ("line 3, column 14: a string ends without its closing quote").
std::optional<JsonValue> ParseJson(std::string_view text, std::string& error);

// The text of value, ended by a line feed. Numbers that are not finite are written as
// null and strings are written as they are: the caller checks (IsValidUtf8) beforehand
// what must read back.
std::string WriteJson(const JsonValue& value);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).

// The shortest text of a finite double that reads back to the same value ("0.1",
// "1e-05", "-3"); also used by the other text formats of the program.
std::string ShortestNumberText(double value);

}  // namespace marvane
