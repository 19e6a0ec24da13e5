#pragma once
// The rules of electronic signatures on the program's records: what a signature means,
// who may add which to a record, and the lab's [signing] settings of marvane.conf. The
// signing itself (keys, certificates, XML-DSig) is the signing/ wing's; it asks these
// rules before it signs and again when it verifies, so that a record that breaks them
// shows it wherever it is read.
//
//   [signing]
//   ca = /etc/marvane/lab-ca.pem   # the lab's trusted CA certificates (PEM)
//   self_review = allowed          # the one who measured may also review (default: refused)

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/conf_file.h"

namespace marvane {

inline constexpr const char* kSigningSection = "signing";

// What a person says by signing.
enum class SignatureMeaning { MeasuredBy, ReviewedBy, ApprovedBy };
inline constexpr SignatureMeaning kSignatureMeanings[] = {SignatureMeaning::MeasuredBy, SignatureMeaning::ReviewedBy,
                                                          SignatureMeaning::ApprovedBy};
// "Measured by", "Reviewed by", "Approved by": the words shown with the printed name.
const char* MeaningText(SignatureMeaning meaning);
// The meaning of exactly one of those texts.
std::optional<SignatureMeaning> ParseMeaning(std::string_view text);
// "\"Measured by\", \"Reviewed by\" or \"Approved by\"", for a refusal.
std::string MeaningChoices();
// The signer's role in the signature's audit entry: "analyst", "reviewer", "approver".
const char* MeaningRole(SignatureMeaning meaning);

// One signature on a record, as the rules see it.
struct Signer {
  std::string person;       // who: the certificate's whole subject name, so that two people
                            // of one printed name stay apart and a renewed certificate does not
  std::string printedName;  // the subject's common name, for the words
  SignatureMeaning meaning = SignatureMeaning::MeasuredBy;
};

struct SigningRules {
  bool selfReviewAllowed = false;  // [signing] self_review = allowed
};

// Why next may not sign a record that holds the signatures earlier (in their order);
// empty when it may. One person signs one record once with one meaning; and the one who
// signed "Measured by" does not also sign "Reviewed by" (in either order), unless the lab
// allows self review.
std::string RefusalToSign(const std::vector<Signer>& earlier, const Signer& next, const SigningRules& rules);

// The [signing] section of marvane.conf.
struct SigningSettings {
  bool ok = true;
  std::string error;           // names the file and the setting
  std::filesystem::path file;  // the file read; empty when there was none
  std::filesystem::path ca;    // empty: none named; a relative path is taken from the file's folder
  SigningRules rules;
  explicit operator bool() const { return ok; }
};
// From a section already read (ReadConfSection(kSigningSection)).
SigningSettings SigningSettingsOf(const ConfSection& section);
// From the file in force.
SigningSettings ReadSigningSettings();

}  // namespace marvane
