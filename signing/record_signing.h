#pragma once
// A record signed from the program or from marvane-tool, one way for both: the lab's
// [signing] settings and CA, what is refused before the passphrase is asked (a document
// that cannot be signed, a key file others can read), and the signing itself: the key
// opened with the passphrase, the signature added to the document (animl_signature.h)
// and the signing recorded in the audit trail, whose results store marks the record's
// version signed (records/record_versions.h, results/results_store.h). docs/RECORDS.md.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "audit/audit_trail.h"
#include "records/signature_rules.h"
#include "signing/animl_signature.h"
#include "signing/certificates.h"
#include "signing/secret_text.h"

namespace marvane {

// The lab's settings a signing is made under.
struct SigningSetup {
  bool ok = false;
  std::string error;  // what is missing or wrong, and where to set it
  SigningSettings settings;
  std::shared_ptr<const TrustAnchors> anchors;
  explicit operator bool() const { return ok; }
};

// [signing] of marvane.conf and the CA certificates it names, or those of caFile where
// one is given. Refused without a CA: nothing is signed or checked then.
SigningSetup LoadSigningSetup(const std::filesystem::path& caFile = {});

// Why document may not be signed with keyFile, as far as that is known before the
// passphrase is asked: it is no AnIML document, a signature of it is not valid or it has
// a problem as a whole (RefusalToSignAgain), or the key file is refused (KeyFileRefusal).
// "" when the passphrase may be asked.
std::string RefusalBeforePassphrase(const std::filesystem::path& document, const std::filesystem::path& keyFile,
                                    const SigningSetup& setup);

struct SignOrder {
  std::filesystem::path document;
  std::filesystem::path keyFile;
  SignatureMeaning meaning = SignatureMeaning::MeasuredBy;
  std::string reason;       // "" for none
  std::int64_t moment = 0;  // now, seconds since 1970 UTC
};

struct RecordSigning {
  bool ok = false;
  std::string error;                   // why nothing was signed, a sentence
  bool wrongPassphrase = false;        // the key file did not open with the passphrase given
  SignatureCheck signature;            // the signature added
  std::optional<AuditEntry> recorded;  // the signing's audit entry, as the trail recorded it
  explicit operator bool() const { return ok; }
};

// Opens the key with passphrase (used once, never kept), signs the document (written back
// through the atomic writer) and records in trail, where there is one, the signing:
// action "signed", the document, the item SigningItem (the signature's number, its meaning,
// the version of the results), the document's SHA-256 before and after, the reason, and
// as author the printed name with the role of the meaning, at the signing's moment.
// Refused with the words of the refusal, the document as it was and nothing recorded.
RecordSigning SignRecord(const SignOrder& order, const SecretText& passphrase, const SigningSetup& setup,
                         AuditTrail* trail);

}  // namespace marvane
