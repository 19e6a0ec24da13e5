#include "calibration/json_text.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <set>
#include <vector>

#include "units/value_text.h"

namespace marvane {

namespace {

// A character iterator over the text that notes how far the parser has read, so that a
// refusal can name its place.
class TrackedIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedIterator() = default;
  TrackedIterator(const char* at, const char** read) : at_(at), read_(read) {}
  reference operator*() const { return *at_; }
  TrackedIterator& operator++() {
    ++at_;
    if (read_ && at_ > *read_) *read_ = at_;
    return *this;
  }
  TrackedIterator operator++(int) {
    TrackedIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const TrackedIterator& a, const TrackedIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_ = nullptr;
  const char** read_ = nullptr;
};

// A refusal of the program's own rules, thrown out of the parser's callback.
struct Refusal {
  std::string message;
  std::size_t at = 0;  // byte offset of the place named
};

std::string Placed(std::string_view text, std::size_t at, const std::string& message) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1) + ": " + message;
}

// The program's words for the library's refusals, by a part of its message; the first
// that matches is taken.
std::string Words(std::string_view library) {
  static constexpr struct {
    std::string_view part;
    std::string_view words;
  } kWords[] = {
      {"control character", "a control character stands in a string (write it as an escape)"},
      {"ill-formed UTF-8", "a string holds bytes that are not UTF-8 text"},
      {"must be followed by U+DC00", "a \\u escape holds the first half of a surrogate pair without the second"},
      {"must follow U+D800", "a \\u escape holds the second half of a surrogate pair alone"},
      {"must be followed by 4 hex digits", "\\u must be followed by four hexadecimal digits"},
      {"forbidden character after backslash", "a backslash in a string must stand before one of \" \\ / b f n r t u"},
      {"missing closing quote", "a string ends without its closing quote"},
      {"expected digit after '-'", "a number must have digits after its sign"},
      {"expected digit after '.'", "a number must have digits after its decimal point"},
      {"after exponent", "a number must have digits in its exponent"},
      {"number overflow", "a number lies outside the range of numbers"},
      {"while parsing value - unexpected end of input", "the text ends where a value should stand"},
      {"unexpected end of input", "the text ends before its objects and lists are closed"},
      {"expected end of input", "there is more after the end of the value"},
      {"while parsing object key", "a name in double quotes is expected"},
      {"while parsing object separator", "a colon is expected after the name"},
      {"while parsing object", "a comma or } is expected"},
      {"while parsing array", "a comma or ] is expected"},
  };
  for (const auto& w : kWords)
    if (library.find(w.part) != std::string_view::npos) return std::string(w.words);
  return "a value must be an object, array, string, number, true, false or null";
}

// The offset of the opening quote of the string whose closing quote is at close: the
// last quote before it that no backslash escapes.
std::size_t OpeningQuote(std::string_view text, std::size_t close) {
  for (std::size_t i = close; i-- > 0;) {
    if (text[i] != '"') continue;
    std::size_t backslashes = 0;
    while (backslashes < i && text[i - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return i;
  }
  return 0;
}

bool IsContainer(const Json& v) { return v.is_array() || v.is_object(); }

// Flat: every member a scalar.
bool IsFlat(const Json& v) {
  for (const Json& item : v)
    if (IsContainer(item)) return false;
  return true;
}

// On one line: every member a scalar or a flat container.
bool FitsOneLine(const Json& v) {
  for (const Json& item : v)
    if (IsContainer(item) && !IsFlat(item)) return false;
  return true;
}

void WriteString(std::string& out, const std::string& text) {
  out += Json(text).dump(-1, ' ', false, Json::error_handler_t::ignore);
}

void Write(std::string& out, const Json& v, int indent, bool oneLine) {
  if (v.is_number_float()) {
    const double number = v.get<double>();
    // "-0" would read back as the whole number 0: the negative zero keeps its point.
    if (number == 0 && std::signbit(number)) {
      out += "-0.0";
    } else {
      out += std::isfinite(number) ? ShortestNumberText(number) : "null";
    }
    return;
  }
  if (v.is_string()) {
    WriteString(out, v.get_ref<const std::string&>());
    return;
  }
  if (!IsContainer(v)) {
    out += v.dump();  // null, true, false, whole numbers
    return;
  }
  const bool object = v.is_object();
  out += object ? '{' : '[';
  if (v.empty()) {
    out += object ? '}' : ']';
    return;
  }
  const bool inlineHere = oneLine || FitsOneLine(v);
  const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += inlineHere ? ", " : ",";
    first = false;
    if (!inlineHere) out += "\n" + inner;
    if (object) {
      WriteString(out, it.key());
      out += ": ";
    }
    Write(out, it.value(), indent + 2, inlineHere);
  }
  if (!inlineHere) out += "\n" + std::string(static_cast<std::size_t>(indent), ' ');
  out += object ? '}' : ']';
}

}  // namespace

std::optional<Json> ParseJsonText(std::string_view text, std::string& error, const JsonNameRule& known) {
  const char* const begin = text.data();
  const char* read = begin;
  // The place of the last character read.
  const auto place = [&] { return read == begin ? std::size_t{0} : static_cast<std::size_t>(read - begin) - 1; };
  // Each object or list open, innermost last: the names an object has had, and its last
  // one, which names the value that follows it.
  struct Open {
    bool object = false;
    std::set<std::string> names;
    std::string last;
  };
  std::vector<Open> open;
  JsonPath path;  // of the innermost container open
  const auto opened = [&](bool object) {
    if (!open.empty()) path.push_back(open.back().object ? open.back().last : "[]");
    open.push_back({object, {}, {}});
  };
  const auto closed = [&] {
    open.pop_back();
    if (!path.empty()) path.pop_back();
  };
  const Json::parser_callback_t rules = [&](int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        if (depth >= kMaxJsonDepth) throw Refusal{"the values are nested too deeply", place()};
        opened(event == Json::parse_event_t::object_start);
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        closed();
        break;
      case Json::parse_event_t::key: {
        const std::string& name = parsed.get_ref<const std::string&>();
        Open& object = open.back();
        if (!object.names.insert(name).second) {
          throw Refusal{"the name \"" + name + "\" is given twice in one object", OpeningQuote(text, place())};
        }
        object.last = name;
        if (known) {
          if (std::string wrong = known(path, name); !wrong.empty()) {
            throw Refusal{std::move(wrong), OpeningQuote(text, place())};
          }
        }
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    return Json::parse(TrackedIterator(begin, &read), TrackedIterator(begin + text.size(), nullptr), rules);
  } catch (const Refusal& refusal) {
    error = Placed(text, refusal.at, refusal.message);
  } catch (const Json::parse_error& e) {
    // byte counts the characters read up to the one refused, the end of the text too.
    error = Placed(text, e.byte > 0 ? e.byte - 1 : 0, Words(e.what()));
  } catch (const Json::exception& e) {
    error = Placed(text, place(), Words(e.what()));
  }
  return std::nullopt;
}

std::string WriteJsonText(const Json& value) {
  std::string out;
  Write(out, value, 0, false);
  out += '\n';
  return out;
}

const Json* JsonMember(const Json& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(name);
  return it == value.end() ? nullptr : &*it;
}

}  // namespace marvane
