#include "signing/record_signing.h"

#include "common/conf_file.h"
#include "records/record_versions.h"
#include "units/store_time.h"

namespace marvane {

SigningSetup LoadSigningSetup(const std::filesystem::path& caFile) {
  SigningSetup out;
  out.settings = ReadSigningSettings();
  if (!out.settings) {
    out.error = out.settings.error;
    return out;
  }
  const std::filesystem::path ca = caFile.empty() ? out.settings.ca : caFile;
  if (ca.empty()) {
    out.error =
        "no CA of the lab is named: set [signing] ca = FILE in " + UserConfFile().string() + " or " + kSystemConfFile;
    return out;
  }
  TrustLoad trust = LoadTrustAnchors(ca);
  if (!trust) {
    out.error = trust.error;
    return out;
  }
  out.anchors = std::move(trust.anchors);
  out.ok = true;
  return out;
}

std::string RefusalBeforePassphrase(const std::filesystem::path& document, const std::filesystem::path& keyFile,
                                    const SigningSetup& setup) {
  if (!setup) return setup.error;
  if (std::string broken = RefusalToSignAgain(VerifyAnimlFile(document, *setup.anchors, setup.settings.rules));
      !broken.empty())
    return broken;
  return KeyFileRefusal(keyFile);
}

RecordSigning SignRecord(const SignOrder& order, const SecretText& passphrase, const SigningSetup& setup,
                         AuditTrail* trail) {
  RecordSigning out;
  if (!setup) {
    out.error = setup.error;
    return out;
  }
  KeyLoad key = LoadSigningKey(order.keyFile, passphrase, *setup.anchors, order.moment);
  if (!key) {
    out.error = key.error;
    out.wrongPassphrase = key.wrongPassphrase;
    return out;
  }
  std::error_code ec;
  // In its folder named as the results store names a sequence's folder, so that the
  // signing finds its record.
  const std::filesystem::path given = std::filesystem::absolute(order.document, ec);
  const std::filesystem::path document = std::filesystem::weakly_canonical(given.parent_path(), ec) / given.filename();
  const std::string before = AuditFileDigest(document.string());
  SignRequest request;
  request.meaning = order.meaning;
  request.reason = order.reason;
  request.moment = order.moment;
  request.rules = setup.settings.rules;
  const Signing signing = SignAnimlFile(document, *key.key, *setup.anchors, request);
  if (!signing) {
    out.error = signing.error;
    return out;
  }
  out.ok = true;
  out.signature = signing.signature;
  // The file holds its own record of the signing (its audit entry); the trail's entry is
  // the record apart from the file.
  AuditEntry entry = AuditChange(AuditAction::Signed, AuditObject::File, document.string(),
                                 SigningItem(signing.signature.number, order.meaning, VersionOfDocument(document)),
                                 before, AuditFileDigest(document.string()), order.reason);
  entry.authorName = signing.signature.printedName;
  entry.authorRole = MeaningRole(order.meaning);
  entry.time = LocalStoreTime(order.moment);
  if (trail != nullptr) out.recorded = trail->Record(std::move(entry));
  return out;
}

}  // namespace marvane
