#include "signing/signature_list.h"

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
    SignatureListing out;
    out.error = setup.error;
    return out;
  }
  return ListSignatures(document, *setup.anchors, setup.settings.rules);
}

}  // namespace marvane
