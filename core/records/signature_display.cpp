#include "records/signature_display.h"

namespace marvane {

namespace {

bool Digits(std::string_view text, std::size_t from, std::size_t count) {
  if (text.size() < from + count) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

std::string SignatureDateTime(std::string_view t) {
  // YYYY-MM-DDThh:mm:ss, optional fractions, then Z or +hh:mm / -hh:mm.
  const bool dateTime = t.size() >= 20 && Digits(t, 0, 4) && t[4] == '-' && Digits(t, 5, 2) && t[7] == '-' &&
                        Digits(t, 8, 2) && t[10] == 'T' && Digits(t, 11, 2) && t[13] == ':' && Digits(t, 14, 2) &&
                        t[16] == ':' && Digits(t, 17, 2);
  if (!dateTime) return std::string(t);
  std::size_t zone = 19;
  if (t[zone] == '.') {
    ++zone;
    while (zone < t.size() && t[zone] >= '0' && t[zone] <= '9') ++zone;
  }
  const std::string_view offset = t.substr(zone);
  const bool known = offset == "Z" || (offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') &&
                                       Digits(offset, 1, 2) && offset[3] == ':' && Digits(offset, 4, 2));
  if (!known) return std::string(t);
  return std::string(t.substr(0, 10)) + " " + std::string(t.substr(11, 8)) + " " +
         (offset == "Z" ? std::string("+00:00") : std::string(offset));
}

std::string ShownSignatureLine(const ShownSignature& s) {
  std::string line;
  if (!s.meaning.empty() && !s.printedName.empty()) {
    line = s.meaning + " " + s.printedName;
  } else {
    line = "Signature " + std::to_string(s.number);
    if (!s.printedName.empty()) line += " by " + s.printedName;
  }
  if (!s.time.empty()) line += ", " + SignatureDateTime(s.time);
  return line + (s.valid ? ", valid" : ", not valid: " + s.why);
}

std::vector<std::string> ShownSignatureLines(std::span<const ShownSignature> signatures,
                                             std::span<const std::string> problems) {
  std::vector<std::string> lines;
  for (const ShownSignature& s : signatures) lines.push_back(ShownSignatureLine(s));
  if (signatures.empty()) lines.emplace_back(kNotSigned);
  lines.insert(lines.end(), problems.begin(), problems.end());
  return lines;
}

}  // namespace marvane
