/*
 * Turns JSON text into a tree of JsonValue and such a tree back into text. Reading is a recursive
 * descent over one string view: a single position moves forward through the text, each routine
 * starts on the first character of its construct and leaves the position just behind it, and the
 * first failure ends the whole parse with its place recorded. Writing walks the tree recursively
 * and decides for each container whether it stands on one line or is broken over several. Numbers
 * go through from_chars and to_chars, so neither direction depends on the locale.
 */
#include "common/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "common/latin1.h"

namespace marvane {

// Like the other factories, sets the kind and at most the one field that belongs to it. The rest
// keep their defaults, which the defaulted operator== relies on, as it compares every field.
JsonValue JsonValue::Bool(bool value) {
  JsonValue v;
  v.kind_ = Kind::Bool;
  v.bool_ = value;
  return v;
}

JsonValue JsonValue::Number(double value) {
  JsonValue v;
  v.kind_ = Kind::Number;
  v.number_ = value;
  return v;
}

JsonValue JsonValue::String(std::string value) {
  JsonValue v;
  v.kind_ = Kind::String;
  v.text_ = std::move(value);
  return v;
}

JsonValue JsonValue::Array() {
  JsonValue v;
  v.kind_ = Kind::Array;
  return v;
}

JsonValue JsonValue::Object() {
  JsonValue v;
  v.kind_ = Kind::Object;
  return v;
}

// A linear search. The pointer leads into the member vector, so a later Set that adds a member can
// leave it dangling. Values of other kinds have no members and end at nullptr.
const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const Member& m : members_)
    if (m.first == name) return &m.second;
  return nullptr;
}

// Neither Append nor Set looks at or changes the kind, so start from Array() or Object(): items
// appended to a null value would still be written as null.
JsonValue& JsonValue::Append(JsonValue value) {
  items_.push_back(std::move(value));
  return *this;
}

// A replaced member keeps its place and a new one goes to the end. The order matters to the
// written text and also to operator==, which compares the members in sequence.
JsonValue& JsonValue::Set(std::string name, JsonValue value) {
  for (Member& m : members_) {
    if (m.first == name) {
      m.second = std::move(value);
      return *this;
    }
  }
  members_.emplace_back(std::move(name), std::move(value));
  return *this;
}

namespace {

// The length of the UTF-8 sequence at the start of text, or 0 when it is not a
// well-formed one.

void AppendUtf8(std::string& out, std::uint32_t code) {
  // The lead byte tells the length and each further byte carries six bits. U+00E9 gives C3 A9
  // (0xE9 >> 6 is 3, the low six bits are 0x29); U+20AC gives E2 82 AC. Surrogate halves must not
  // be passed in; StringText pairs or refuses them first.
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Reads one text once. It keeps only a view, so the text must outlive it. pos_ never passes the
// end of text_, which the substr calls and the subtraction in Hex4 depend on.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Run(std::string& error) {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    SkipSpace();
    std::optional<JsonValue> value = Value(0);
    if (value) {
      SkipSpace();
      // A complete value is not enough: "1 2" parses the 1 and is then refused at the 2. Assigning
      // Fail's nullopt drops the value already read.
      if (pos_ < text_.size()) value = Fail("there is more after the end of the value");
    }
    if (!value) error = error_;
    return value;
  }

 private:
  std::nullopt_t Fail(const std::string& message) {
    if (error_.empty()) {
      std::size_t line = 1;
      std::size_t column = 1;
      for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
          ++line;
          column = 1;
        } else {
          ++column;
        }
      }
      error_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
    }
    return std::nullopt;
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  // Has no bounds check of its own: test AtEnd first.
  char Peek() const { return text_[pos_]; }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++pos_;
  }

  // The caller has already skipped white space. depth is the number of containers around this
  // value; an object or array passes one more to its own routine, so the outermost is at 1 and 64
  // nested containers are accepted while a 65th is refused.
  std::optional<JsonValue> Value(int depth) {
    if (AtEnd()) return Fail("the text ends where a value should stand");
    switch (Peek()) {
      case '{':
        return ObjectValue(depth + 1);
      case '[':
        return ArrayValue(depth + 1);
      case '"': {
        std::optional<std::string> s = StringText();
        if (!s) return std::nullopt;
        return JsonValue::String(std::move(*s));
      }
      case 't':
        return Literal("true", JsonValue::Bool(true));
      case 'f':
        return Literal("false", JsonValue::Bool(false));
      case 'n':
        return Literal("null", JsonValue());
      default:
        if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return NumberValue();
        return Fail("a value must be an object, array, string, number, true, false or null");
    }
  }

  std::optional<JsonValue> Literal(std::string_view word, JsonValue value) {
    // Compares only as many characters as the word has. "truex" passes here and is refused by the
    // caller, which finds the x where a comma, a closing bracket or the end should be.
    if (text_.substr(pos_, word.size()) != word)
      return Fail(
          "a value must be an object, array, string, number, "
          "true, false or null");
    pos_ += word.size();
    return value;
  }

  std::optional<JsonValue> ObjectValue(int depth) {
    if (depth > kMaxJsonDepth) return Fail("the values are nested too deeply");
    ++pos_;  // {
    JsonValue object = JsonValue::Object();
    SkipSpace();
    // The empty object is settled before the loop. Inside it a name must follow, which is how the
    // trailing comma in {"a":1,} gets refused.
    if (!AtEnd() && Peek() == '}') {
      ++pos_;
      return object;
    }
    while (true) {
      SkipSpace();
      if (AtEnd() || Peek() != '"') return Fail("a name in double quotes is expected");
      const std::size_t nameAt = pos_;
      std::optional<std::string> name = StringText();
      if (!name) return std::nullopt;
      if (object.Find(*name)) {
        // Back to the opening quote of the repeated name, so the message points at it and not
        // behind it. The check comes before the value is read because Set would silently replace
        // the earlier member.
        pos_ = nameAt;
        return Fail("the name \"" + *name + "\" is given twice in one object");
      }
      SkipSpace();
      if (AtEnd() || Peek() != ':') return Fail("a colon is expected after the name");
      ++pos_;
      SkipSpace();
      std::optional<JsonValue> value = Value(depth);
      if (!value) return std::nullopt;
      object.Set(std::move(*name), std::move(*value));
      SkipSpace();
      if (AtEnd()) return Fail("the text ends inside an object");
      if (Peek() == '}') {
        ++pos_;
        return object;
      }
      if (Peek() != ',') return Fail("a comma or } is expected");
      ++pos_;
    }
  }

  std::optional<JsonValue> ArrayValue(int depth) {
    if (depth > kMaxJsonDepth) return Fail("the values are nested too deeply");
    ++pos_;  // [
    JsonValue array = JsonValue::Array();
    SkipSpace();
    // Only an empty array may close here. After a comma the loop calls Value, which refuses a ']',
    // so [1,] fails.
    if (!AtEnd() && Peek() == ']') {
      ++pos_;
      return array;
    }
    while (true) {
      SkipSpace();
      std::optional<JsonValue> value = Value(depth);
      if (!value) return std::nullopt;
      array.Append(std::move(*value));
      SkipSpace();
      if (AtEnd()) return Fail("the text ends inside an array");
      if (Peek() == ']') {
        ++pos_;
        return array;
      }
      if (Peek() != ',') return Fail("a comma or ] is expected");
      ++pos_;
    }
  }

  std::optional<std::uint32_t> Hex4() {
    if (text_.size() - pos_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_ + i];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    pos_ += 4;
    return value;
  }

  // Starts on the opening quote and ends behind the closing one. Names and string values both come
  // through here, so the same escape and UTF-8 rules hold for both.
  std::optional<std::string> StringText() {
    ++pos_;  // "
    std::string out;
    while (true) {
      if (AtEnd()) return Fail("a string ends without its closing quote");
      // Unsigned, since with a signed char the bytes from 0x80 up would be negative and count as
      // control characters below.
      const auto c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c < 0x20) return Fail("a control character stands in a string (write it as an escape)");
      if (c == '\\') {
        ++pos_;
        if (AtEnd()) return Fail("a string ends without its closing quote");
        const char e = Peek();
        ++pos_;
        switch (e) {
          case '"':
          case '\\':
          case '/':
            out += e;
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            // pos_ is already behind the u, so two back is the backslash; surrogate failures are
            // reported there.
            const std::size_t escapeAt = pos_ - 2;
            std::optional<std::uint32_t> code = Hex4();
            if (!code) return Fail("\\u must be followed by four hexadecimal digits");
            if (*code >= 0xDC00 && *code <= 0xDFFF) {
              pos_ = escapeAt;
              return Fail("a \\u escape holds the second half of a surrogate pair alone");
            }
            if (*code >= 0xD800 && *code <= 0xDBFF) {
              std::optional<std::uint32_t> low;
              if (text_.substr(pos_, 2) == "\\u") {
                pos_ += 2;
                low = Hex4();
              }
              if (!low || *low < 0xDC00 || *low > 0xDFFF) {
                pos_ = escapeAt;
                return Fail("a \\u escape holds the first half of a surrogate pair without the second");
              }
              *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
            }
            AppendUtf8(out, *code);
            break;
          }
          default:
            pos_ -= 2;
            return Fail("a backslash in a string must stand before one of \" \\ / b f n r t u");
        }
        continue;
      }
      // Copies one whole character at a time, so a quote or backslash is looked for only at
      // character starts. A length of 0 covers malformed and cut-off sequences.
      const std::size_t length = Utf8SequenceLength(text_.substr(pos_));
      if (length == 0) return Fail("a string holds bytes that are not UTF-8 text");
      out.append(text_.substr(pos_, length));
      pos_ += length;
    }
  }

  // Checks the grammar by hand before converting, because from_chars alone would also take forms
  // that JSON forbids, such as 01, "1." or inf.
  std::optional<JsonValue> NumberValue() {
    const std::size_t start = pos_;
    const auto digits = [&] {
      const std::size_t from = pos_;
      while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++pos_;
      return pos_ > from;
    };
    if (Peek() == '-') ++pos_;
    if (AtEnd() || !(Peek() >= '0' && Peek() <= '9')) return Fail("a number must have digits after its sign");
    // A leading 0 must stand alone: 0, -0 and 0.5 pass, 01 is refused at the 1.
    if (Peek() == '0') {
      ++pos_;
      if (!AtEnd() && Peek() >= '0' && Peek() <= '9') return Fail("a number must not begin with a 0 before digits");
    } else {
      // The result can be ignored, as the current character is known to be 1 to 9.
      digits();
    }
    if (!AtEnd() && Peek() == '.') {
      ++pos_;
      if (!digits()) return Fail("a number must have digits after its decimal point");
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      ++pos_;
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++pos_;
      if (!digits()) return Fail("a number must have digits in its exponent");
    }
    double value = 0;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The span already fits the grammar, so what fails here is the size: 1e999 has no finite
    // double. pos_ goes back so that the message points at the start of the number.
    if (ec != std::errc() || end != last || !std::isfinite(value)) {
      pos_ = start;
      return Fail("the number " + std::string(first, last) + " lies outside the range of numbers");
    }
    return JsonValue::Number(value);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

// Also used for member names. Bytes from 0x80 up are copied unchanged, so the output is UTF-8 only
// if the input was.
void WriteString(std::string& out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

bool IsContainer(const JsonValue& v) { return v.IsArray() || v.IsObject(); }

// Flat: every member a scalar.
bool IsFlat(const JsonValue& v) {
  // One loop serves both kinds: an array has no members, an object no items, and a scalar has
  // neither.
  for (const JsonValue& item : v.items())
    if (IsContainer(item)) return false;
  for (const JsonValue::Member& m : v.members())
    if (IsContainer(m.second)) return false;
  return true;
}

// On one line: every member a scalar or a flat container.
bool FitsOneLine(const JsonValue& v) {
  for (const JsonValue& item : v.items())
    if (IsContainer(item) && !IsFlat(item)) return false;
  for (const JsonValue::Member& m : v.members())
    if (IsContainer(m.second) && !IsFlat(m.second)) return false;
  return true;
}

// indent is that of the line on which v begins; its members go two further in and its closing
// bracket returns to it. The opening bracket is added without a line break, since it follows a
// name or the caller's own indentation.
void Write(std::string& out, const JsonValue& v, int indent, bool oneLine) {
  switch (v.kind()) {
    case JsonValue::Kind::Null:
      out += "null";
      return;
    case JsonValue::Kind::Bool:
      out += v.boolean() ? "true" : "false";
      return;
    case JsonValue::Kind::Number:
      // JSON has no form for NaN or the infinities, so they read back as null and not as a number.
      out += std::isfinite(v.number()) ? ShortestNumberText(v.number()) : "null";
      return;
    case JsonValue::Kind::String:
      WriteString(out, v.text());
      return;
    case JsonValue::Kind::Array:
    case JsonValue::Kind::Object:
      break;
  }
  const bool object = v.IsObject();
  const std::size_t count = object ? v.members().size() : v.items().size();
  out += object ? '{' : '[';
  if (count == 0) {
    out += object ? '}' : ']';
    return;
  }
  // [[1, 2], [3]] stays on one line, its items being flat. [[[1]]] does not: the outer array is
  // broken and [[1]] stands on a line of its own. Members of a one-line container inherit the
  // choice, so no line break can appear inside it.
  const bool inlineHere = oneLine || FitsOneLine(v);
  const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += inlineHere ? ", " : ",";
    if (!inlineHere) out += "\n" + inner;
    if (object) {
      WriteString(out, v.members()[i].first);
      out += ": ";
      Write(out, v.members()[i].second, indent + 2, inlineHere);
    } else {
      Write(out, v.items()[i], indent + 2, inlineHere);
    }
  }
  if (!inlineHere) out += "\n" + std::string(static_cast<std::size_t>(indent), ' ');
  out += object ? '}' : ']';
}

}  // namespace

std::optional<JsonValue> ParseJson(std::string_view text, std::string& error) { return Parser(text).Run(error); }

std::string WriteJson(const JsonValue& value) {
  std::string out;
  Write(out, value, 0, false);
  out += '\n';
  return out;
}

std::string ShortestNumberText(double value) {
  char buffer[64];
  // Without a format or precision to_chars gives the shortest text that reads back exactly. For a
  // double that is at most 24 characters, so the buffer cannot run out and ec needs no test. No
  // terminating zero is written; end marks the length.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

}  // namespace marvane
