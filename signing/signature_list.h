#pragma once
// The signatures of a record as its printouts and windows show them: each checked
// (animl_signature.h) and given with its printed name, date and time, meaning and whether
// it is valid (records/signature_display.h), "Not signed" for a record without one.

#include <filesystem>
#include <string>
#include <vector>

#include "records/signature_display.h"
#include "signing/animl_signature.h"
#include "signing/record_signing.h"

namespace marvane {

struct SignatureListing {
  bool read = false;  // the document was read and checked
  std::string error;  // why not: the document, or the lab's settings
  std::vector<ShownSignature> signatures;
  std::vector<std::string> problems;  // of the record as a whole
  // ShownSignatureLines: a line a signature or "Not signed", then the problems; the
  // error alone where the document could not be checked.
  std::vector<std::string> Lines() const;
};

// The signatures of a checked document.
SignatureListing ListingOf(const Verification& verification);
// Those of document, checked against anchors under rules.
SignatureListing ListSignatures(const std::filesystem::path& document, const TrustAnchors& anchors,
                                const SigningRules& rules);
// Those of document under the lab's settings (LoadSigningSetup).
SignatureListing ListSignatures(const std::filesystem::path& document, const SigningSetup& setup);

}  // namespace marvane
