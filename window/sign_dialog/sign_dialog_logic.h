#pragma once
// "Sign...": a record signed from a window. The sequence window and the results window
// each call SignRecordFile with the record's file (a sequence's results.animl, a kept
// version, a calibration's document); it shows the dialog "SIGN" over SignFields (the
// record and its signatures as they stand; the meaning, an optional reason, the key file
// and its passphrase), and signs through the signing wing (signing/record_signing.h): the
// rules of who may sign what (records/signature_rules.h), the key and its certificate, the
// signature, and the signing recorded in the audit trail, which marks the record's version
// signed in the results store. Every refusal is told in words and the dialog shown again
// with what was chosen, the passphrase emptied; Cancel signs nothing.
//
// The passphrase is asked at every signing: it lives in the fields' SecretText while the
// dialog gives it back, is used once and wiped, and is never kept, logged or shown.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/signature_rules.h"
#include "signing/animl_signature.h"
#include "signing/secret_text.h"
#include "workspace/dialog_fields.h"
#include "workspace/ports.h"

namespace marvane {

class AuditTrail;

inline constexpr const char* kSignCaption = "Sign";

// The fields of "SIGN".
struct SignFields : DialogFields {
  // Shown.
  std::string document;                 // the record's file
  std::vector<std::string> signatures;  // its signatures as they stand, or "Not signed"
  // Chosen and typed; given back by OK.
  SignatureMeaning meaning = SignatureMeaning::MeasuredBy;
  std::string reason;   // optional
  std::string keyFile;  // the PKCS#12 file
  SecretText passphrase;
};

// What a window keeps from one signing to the next: the trail the signings are recorded
// in, and the key file last used, offered again (a path, not a secret).
struct SignSession {
  AuditTrail* audit = nullptr;
  std::string keyFile;
  // Now, seconds since 1970 UTC; the system's clock when empty.
  std::function<std::int64_t()> now;
};

// The meaning a record's next signature most likely has: the first of Measured by,
// Reviewed by, Approved by that none of its valid signatures has.
SignatureMeaning NextMeaning(const Verification& verification);

// The signatures of a record as its printouts and windows show them: a line each, checked
// under the lab's settings (ListSignatures), or "Not signed" for a document that holds
// none, or is not there yet; where a signed document cannot be checked (no CA of the lab
// named, a document that does not read), why.
std::vector<std::string> RecordSignatureLines(const std::filesystem::path& document);

// Shows "SIGN" for document until it is signed or the operator cancels; the signature
// added, or nothing. A document that cannot be signed at all (not read, a signature of it
// not valid, no CA of the lab named) is told in a box and the dialog is not shown.
std::optional<SignatureCheck> SignRecordFile(DialogService& dialogs, MessageBoxService& boxes,
                                             const std::filesystem::path& document, SignSession& session);

}  // namespace marvane
