#include "signing/signature_list.h"

#include "records/record_versions.h"

namespace marvane {

std::vector<std::string> SignatureListing::Lines() const {
  if (!read) return {error};
  return ShownSignatureLines(signatures, problems);
}

SignatureListing ListingOf(const Verification& v) {
  SignatureListing out;
  out.read = v.read;
  out.error = v.error;
  out.problems = v.problems;
  for (const SignatureCheck& s : v.signatures)
    out.signatures.push_back(ShownSignature{s.number, s.printedName, s.meaning, s.time, s.valid, s.why});
  return out;
}

SignatureListing ListSignatures(const std::filesystem::path& document, const TrustAnchors& anchors,
                                const SigningRules& rules) {
  return ListingOf(VerifyAnimlFile(document, anchors, rules));
}

SignatureListing ListSignatures(const std::filesystem::path& document, const SigningSetup& setup) {
  if (!setup) {
    // That a record is not signed needs no CA to tell; its signatures cannot be checked
    // without the lab's.
    SignatureListing out;
    std::string error;
    const std::optional<bool> isSigned = AnimlFileSigned(document, error);
    if (isSigned && !*isSigned) {
      out.read = true;
      return out;
    }
    out.error = isSigned ? "The signatures are not checked: " + setup.error : error;
    return out;
  }
  return ListSignatures(document, *setup.anchors, setup.settings.rules);
}

}  // namespace marvane
