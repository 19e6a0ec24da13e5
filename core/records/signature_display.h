#pragma once
// A record's signatures as people read them, on screen and on paper (21 CFR Part 11
// §11.50): for each signature its printed name, its date and time and its meaning, and
// whether it is valid; "Not signed" for a record without one. The signatures are checked by
// the signing wing (signing/signature_list.h), which gives them in this form; the
// printouts and the windows show these lines as they stand.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marvane {

inline constexpr const char* kNotSigned = "Not signed";

// One signature of a record, as checked.
struct ShownSignature {
  int number = 0;           // 1, 2, ... in the record's order
  std::string printedName;  // the signer's certificate's common name ("" where it cannot be read)
  std::string meaning;      // "Measured by", "Reviewed by", "Approved by", as signed
  std::string time;         // as signed: local time with its offset from UTC ("2025-03-04T10:05:07+01:00")
  bool valid = false;
  std::string why;  // why it is not valid, in words
  friend bool operator==(const ShownSignature&, const ShownSignature&) = default;
};

// "2025-03-04 10:05:07 +01:00" of "2025-03-04T10:05:07+01:00" ("Z" as "+00:00"); any other
// text as it stands.
std::string SignatureDateTime(std::string_view timestamp);

// "Measured by Ann Analyst, 2025-03-04 10:05:07 +01:00, valid", or with "not valid: " and
// why; a signature whose meaning or name cannot be read is named by its number.
std::string ShownSignatureLine(const ShownSignature& signature);

// A line for each signature, or the one line "Not signed", then the record's problems as
// they stand.
std::vector<std::string> ShownSignatureLines(std::span<const ShownSignature> signatures,
                                             std::span<const std::string> problems = {});

}  // namespace marvane
