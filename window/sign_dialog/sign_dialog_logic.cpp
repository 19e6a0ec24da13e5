#include "sign_dialog/sign_dialog_logic.h"

#include <cctype>
#include <ctime>

#include "records/record_versions.h"
#include "records/signature_display.h"
#include "signing/record_signing.h"
#include "signing/signature_list.h"
#include "workspace/audit_hook.h"
#include "workspace/dialogs.h"

namespace marvane {

namespace {

std::string Sentence(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

}  // namespace

SignatureMeaning NextMeaning(const Verification& verification) {
  for (const SignatureMeaning meaning : kSignatureMeanings) {
    bool held = false;
    for (const SignatureCheck& s : verification.signatures)
      if (s.valid && ParseMeaning(s.meaning) == meaning) held = true;
    if (!held) return meaning;
  }
  return SignatureMeaning::ApprovedBy;
}

std::vector<std::string> RecordSignatureLines(const std::filesystem::path& document) {
  std::error_code ec;
  if (!std::filesystem::exists(document, ec) && !ec) return ShownSignatureLines({});
  std::string error;
  const std::optional<bool> isSigned = AnimlFileSigned(document, error);
  // A record without signatures needs no CA to say so.
  if (isSigned && !*isSigned) return ShownSignatureLines({});
  if (!isSigned) return {Sentence(error)};
  return ListSignatures(document, LoadSigningSetup()).Lines();
}

std::optional<SignatureCheck> SignRecordFile(DialogService& dialogs, MessageBoxService& boxes,
                                             const std::filesystem::path& document, SignSession& session) {
  const auto tell = [&](const std::string& text) {
    boxes.MessageBox(Sentence(text), kSignCaption, MB_OK | MB_ICONEXCLAMATION);
  };
  const SigningSetup setup = LoadSigningSetup();
  if (!setup) {
    tell(setup.error);
    return std::nullopt;
  }
  // The record as it stands, checked once: what the dialog shows, and whether it may be
  // signed at all.
  const Verification before = VerifyAnimlFile(document, *setup.anchors, setup.settings.rules);
  if (const std::string broken = RefusalToSignAgain(before); !broken.empty()) {
    tell(broken);
    return std::nullopt;
  }
  SignFields fields;
  fields.document = document.string();
  fields.signatures = ListingOf(before).Lines();
  fields.meaning = NextMeaning(before);
  fields.keyFile = session.keyFile;
  for (;;) {
    fields.passphrase.Clear();
    if (!dialogs.Run(dialogs::kSign, fields)) {
      fields.passphrase.Clear();
      return std::nullopt;
    }
    std::string refusal;
    const std::optional<std::string> reason = TakeAuditReason(fields.reason, refusal, false);
    if (!reason) {
      tell(refusal);
      continue;
    }
    if (fields.keyFile.empty()) {
      tell("Choose the key file to sign with: your PKCS#12 file (.p12)");
      continue;
    }
    if (const std::string refused = KeyFileRefusal(fields.keyFile); !refused.empty()) {
      tell(refused);
      continue;
    }
    if (fields.passphrase.empty()) {
      tell("Type the passphrase of " + fields.keyFile + "; it is asked at every signing");
      continue;
    }
    SignOrder order;
    order.document = document;
    order.keyFile = fields.keyFile;
    order.meaning = fields.meaning;
    order.reason = *reason;
    order.moment = session.now ? session.now() : static_cast<std::int64_t>(std::time(nullptr));
    const RecordSigning signing = SignRecord(order, fields.passphrase, setup, session.audit);
    fields.passphrase.Clear();
    if (!signing) {
      tell(signing.error);
      continue;
    }
    session.keyFile = fields.keyFile;
    return signing.signature;
  }
}

}  // namespace marvane
