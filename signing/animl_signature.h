#pragma once
// Electronic signatures on an AnIML document (the results of a sequence): XML-DSig in the
// document's SignatureSet, made and checked with libxmlsec1 (OpenSSL).
//
// A signature is exclusive canonicalization, SHA-256 and RSA or ECDSA by the signer's key,
// over these references:
//   - the whole document (URI ""), with an XPath Filter 2.0 that takes out the
//     SignatureSet and the audit entries of signings (Action "signed"), so that a later
//     signature does not break an earlier one while any other change does;
//   - its own properties: a ds:SignatureProperties holding an AnIML AuditTrailEntry with
//     the time, the printed name (the certificate's common name), the role, Action
//     "signed", the reason and, as its Comment, the meaning;
//   - for the second signature on and after: every earlier signature's value and
//     properties, so that a review stands on exactly the signature it reviewed.
// The signer's certificate is in KeyInfo. The same audit entry goes into the document's
// AuditTrailEntrySet. AnIML names the element Signature in its own namespace (type
// ds:SignatureType) where XML-DSig looks for ds:Signature: it is signed and checked under
// the XML-DSig name and stored under AnIML's; exclusive canonicalization of what is signed
// does not see the element's own name, so the swap changes no digest, and the signed
// document stays valid against the AnIML schema. docs/RECORDS.md.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/signature_rules.h"
#include "signing/certificates.h"

namespace marvane {

// What a check tells of one signature.
struct SignatureCheck {
  int number = 0;           // 1, 2, ... in the SignatureSet's order
  std::string printedName;  // the certificate's common name; as signed where the certificate cannot be read
  std::string meaning;      // as signed
  std::string time;         // as signed: local time with its offset from UTC
  std::string reason;       // as signed; "" for none
  bool valid = false;
  std::string why;  // why not, in words
};

struct Verification {
  bool read = false;  // the file is an AnIML document
  std::string error;  // why not
  std::vector<SignatureCheck> signatures;
  std::vector<std::string> problems;  // of the document as a whole
  // Read, signed at least once, every signature valid and no problem.
  bool AllValid() const;
};

// Checks every signature of the document: the references' digests and the signature's
// value, that it covers what this program signs, its certificate against anchors at the
// time it was signed, its properties against its certificate, and the rules of who may
// sign (so that a review by the one who measured shows wherever it is checked unless
// rules allow it). The document's problems: two elements with one Id, a signing the
// audit trail records that no signature holds, or one the audit trail lacks.
Verification VerifyAnimlText(std::string_view text, const TrustAnchors& anchors, const SigningRules& rules);
Verification VerifyAnimlFile(const std::filesystem::path& file, const TrustAnchors& anchors, const SigningRules& rules);

// Why a document so checked is not signed again, in a sentence: it could not be read, a
// signature of it is not valid, or it has a problem as a whole; "" when it may be signed.
std::string RefusalToSignAgain(const Verification& verification);

struct SignRequest {
  SignatureMeaning meaning = SignatureMeaning::MeasuredBy;
  std::string reason;       // "" for none
  std::int64_t moment = 0;  // now, seconds since 1970 UTC
  SigningRules rules;
};

struct Signing {
  bool ok = false;
  std::string error;         // why the document was not signed, a sentence
  std::string text;          // the signed document
  SignatureCheck signature;  // the signature added
  explicit operator bool() const { return ok; }
};

// Adds key's signature to the document. Refused, with the document unchanged: a text that
// is not an AnIML document; one whose signatures do not all verify (none is added to a
// broken record); a signature the rules refuse; one whose certificate does not pass at
// the moment. The signed text is checked again as a whole before it is given back.
Signing SignAnimlText(std::string_view text, const SigningKey& key, const TrustAnchors& anchors,
                      const SignRequest& request);
// The same for a file, written back through the atomic writer (text left empty).
Signing SignAnimlFile(const std::filesystem::path& file, const SigningKey& key, const TrustAnchors& anchors,
                      const SignRequest& request);

}  // namespace marvane
