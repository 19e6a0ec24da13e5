// A record signed as the program and marvane-tool sign it, with the lab's own keys: the
// lab's settings read from marvane.conf, what is refused before the passphrase is asked,
// the signing recorded in the audit trail with the version of the results it signed (and
// nothing recorded for a signing refused), and the record's signatures listed as its
// printouts and windows show them.

#include "signing/record_signing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/sha256.h"
#include "fake_audit_trail.h"
#include "lab_keys.h"
#include "records/record_versions.h"
#include "signing/signature_list.h"
#include "time_zone.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;
using test::kMonday;
using test::kTuesday;
using test::LabKeys;

class RecordSigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LabKeys::Get().ok()) << "openssl could not make the lab's keys";
    user = std::make_unique<test::LabUser>(config.path());
    fs::create_directories(folder());
    std::ofstream(document(), std::ios::binary) << test::ResultsDocument();
  }
  void TearDown() override { user.reset(); }

  void Conf(const std::string& text) const { user->Conf(text); }
  fs::path folder() const { return work.path() / "river"; }
  fs::path document() const { return folder() / "results.animl"; }

  SignOrder Order(const std::string& key, SignatureMeaning meaning, std::int64_t moment, std::string reason = "") {
    SignOrder order;
    order.document = document();
    order.keyFile = LabKeys::Get()(key + ".p12");
    order.meaning = meaning;
    order.reason = std::move(reason);
    order.moment = moment;
    return order;
  }

  test::TempFolder work;
  test::TempFolder config;
  std::unique_ptr<test::LabUser> user;
  test::FakeAuditTrail audit;
  const test::TimeZone zone{test::kCentralEurope};
};

TEST_F(RecordSigningTest, TheSigningIsRecordedWithTheVersionItSigned) {
  const SigningSetup setup = LoadSigningSetup();
  ASSERT_TRUE(setup) << setup.error;
  const std::string before = Sha256Hex(test::ReadText(document()));
  const RecordSigning ann = SignRecord(Order("ann", SignatureMeaning::MeasuredBy, kMonday, "Run of 4 March"),
                                       test::Secret("ann-secret"), setup, &audit);
  ASSERT_TRUE(ann) << ann.error;
  EXPECT_EQ(ann.signature.printedName, "Ann Analyst");
  EXPECT_EQ(ann.signature.number, 1);
  ASSERT_EQ(audit.entries.size(), 1u);
  const AuditEntry& entry = audit.entries[0];
  EXPECT_EQ(ann.recorded, entry);
  EXPECT_EQ(entry.action, AuditAction::Signed);
  EXPECT_EQ(entry.object, AuditObject::File);
  EXPECT_EQ(entry.file, document().string());
  EXPECT_EQ(entry.item, "signature 1 \"Measured by\" of results version 1");
  EXPECT_EQ(entry.oldValue, "SHA-256 " + before);
  EXPECT_EQ(entry.newValue, "SHA-256 " + Sha256Hex(test::ReadText(document())));
  EXPECT_EQ(entry.reason, "Run of 4 March");
  EXPECT_EQ(entry.authorName, "Ann Analyst");  // the printed name, not the account's
  EXPECT_EQ(entry.authorRole, "analyst");
  EXPECT_EQ(entry.account, "jdoe");
  EXPECT_EQ(entry.time, (StoreTime{kMonday, 60}));

  // The signed version kept, and a review of it: its own version.
  fs::rename(document(), folder() / "results.v1.animl");
  SignOrder review = Order("rob", SignatureMeaning::ReviewedBy, kTuesday);
  review.document = folder() / "results.v1.animl";
  ASSERT_TRUE(SignRecord(review, test::Secret("rob-secret"), setup, &audit));
  EXPECT_EQ(audit.entries.back().item, "signature 2 \"Reviewed by\" of results version 1");
  // The results written since are version 2.
  std::ofstream(document(), std::ios::binary) << test::ResultsDocument();
  ASSERT_TRUE(
      SignRecord(Order("ann", SignatureMeaning::MeasuredBy, kTuesday), test::Secret("ann-secret"), setup, &audit));
  EXPECT_EQ(audit.entries.back().item, "signature 1 \"Measured by\" of results version 2");
  EXPECT_EQ(ParseSigningItem(audit.entries.back().item), (SigningItemParts{1, SignatureMeaning::MeasuredBy, 2}));
}

// Signed through a link to its folder, the document is named in the folder the store knows.
TEST_F(RecordSigningTest, TheDocumentIsNamedInItsFolderAsTheStoreNamesIt) {
  const SigningSetup setup = LoadSigningSetup();
  ASSERT_TRUE(setup) << setup.error;
  fs::create_directory_symlink(folder(), work.path() / "link");
  SignOrder order = Order("ann", SignatureMeaning::MeasuredBy, kMonday);
  order.document = work.path() / "link" / "." / "results.animl";
  ASSERT_TRUE(SignRecord(order, test::Secret("ann-secret"), setup, &audit));
  ASSERT_EQ(audit.entries.size(), 1u);
  EXPECT_EQ(audit.entries[0].file, (fs::canonical(folder()) / "results.animl").string());
  EXPECT_EQ(RecordOfDocument(audit.entries[0].file), fs::canonical(folder()).string());
}

// A signing refused signs nothing and records nothing, and says why.
TEST_F(RecordSigningTest, ARefusedSigningRecordsNothing) {
  const SigningSetup setup = LoadSigningSetup();
  ASSERT_TRUE(setup) << setup.error;
  const std::string before = test::ReadText(document());
  const RecordSigning wrong =
      SignRecord(Order("ann", SignatureMeaning::MeasuredBy, kMonday), test::Secret("ann-secrets"), setup, &audit);
  EXPECT_FALSE(wrong);
  EXPECT_TRUE(wrong.wrongPassphrase);
  EXPECT_EQ(wrong.error, "Wrong passphrase for " + LabKeys::Get()("ann.p12").string() + ".");
  const RecordSigning expired =
      SignRecord(Order("eve", SignatureMeaning::MeasuredBy, kMonday), test::Secret("eve-secret"), setup, &audit);
  EXPECT_FALSE(expired);
  EXPECT_FALSE(expired.wrongPassphrase);
  EXPECT_EQ(test::ReadText(document()), before);
  EXPECT_TRUE(audit.entries.empty());
  // A review by the one who measured.
  ASSERT_TRUE(
      SignRecord(Order("ann", SignatureMeaning::MeasuredBy, kMonday), test::Secret("ann-secret"), setup, &audit));
  const RecordSigning self =
      SignRecord(Order("ann", SignatureMeaning::ReviewedBy, kTuesday), test::Secret("ann-secret"), setup, &audit);
  EXPECT_FALSE(self);
  EXPECT_NE(self.error.find("the review must be another person's"), std::string::npos) << self.error;
  EXPECT_EQ(audit.entries.size(), 1u);
}

TEST_F(RecordSigningTest, TheLabsSettingsAndWhatIsRefusedBeforeThePassphrase) {
  SigningSetup setup = LoadSigningSetup();
  ASSERT_TRUE(setup) << setup.error;
  EXPECT_EQ(RefusalBeforePassphrase(document(), LabKeys::Get()("ann.p12"), setup), "");
  // A key file others can read.
  const fs::path open = work.path() / "open.p12";
  fs::copy_file(LabKeys::Get()("ann.p12"), open);
  ::chmod(open.c_str(), 0644);
  EXPECT_NE(RefusalBeforePassphrase(document(), open, setup).find("others"), std::string::npos)
      << RefusalBeforePassphrase(document(), open, setup);
  // A broken record, and what is not a record.
  ASSERT_TRUE(
      SignRecord(Order("ann", SignatureMeaning::MeasuredBy, kMonday), test::Secret("ann-secret"), setup, nullptr));
  std::string text = test::ReadText(document());
  text.replace(text.find("<D>12.5</D>"), 11, "<D>12.6</D>");
  std::ofstream(document(), std::ios::binary) << text;
  EXPECT_EQ(RefusalBeforePassphrase(document(), LabKeys::Get()("ann.p12"), setup),
            "Signature 1 of the document is not valid (the document was changed after it was signed); it is not "
            "signed again.");
  EXPECT_NE(RefusalBeforePassphrase(LabKeys::Get()("lab-ca.pem"), LabKeys::Get()("ann.p12"), setup)
                .find("is not an AnIML document"),
            std::string::npos);
  // Without a CA nothing is signed; another CA file may be named.
  Conf("[signing]\nself_review = allowed\n");
  setup = LoadSigningSetup();
  EXPECT_FALSE(setup);
  EXPECT_TRUE(setup.error.starts_with("no CA of the lab is named: set [signing] ca = FILE in ")) << setup.error;
  setup = LoadSigningSetup(LabKeys::Get()("rogue-ca.pem"));
  ASSERT_TRUE(setup) << setup.error;
  EXPECT_TRUE(setup.settings.rules.selfReviewAllowed);
  Conf("[signing]\nca = " + LabKeys::Get()("lab-ca.pem").string() + "\nselfreview = allowed\n");
  EXPECT_NE(LoadSigningSetup().error.find("selfreview"), std::string::npos);
}

TEST_F(RecordSigningTest, TheSignaturesAreListedAsTheRecordShowsThem) {
  const SigningSetup setup = LoadSigningSetup();
  ASSERT_TRUE(setup) << setup.error;
  EXPECT_EQ(ListSignatures(document(), setup).Lines(), std::vector<std::string>{"Not signed"});
  ASSERT_TRUE(
      SignRecord(Order("ann", SignatureMeaning::MeasuredBy, kMonday), test::Secret("ann-secret"), setup, nullptr));
  ASSERT_TRUE(
      SignRecord(Order("rob", SignatureMeaning::ReviewedBy, kTuesday), test::Secret("rob-secret"), setup, nullptr));
  const SignatureListing listing = ListSignatures(document(), setup);
  ASSERT_TRUE(listing.read) << listing.error;
  EXPECT_EQ(listing.Lines(), (std::vector<std::string>{"Measured by Ann Analyst, 2025-03-04 10:05:07 +01:00, valid",
                                                       "Reviewed by Rob Reviewer, 2025-03-05 10:05:07 +01:00, valid"}));
  // Checked against another CA of the same name, neither is valid, and each says why.
  const SignatureListing rogue = ListSignatures(document(), *test::Anchors("rogue-ca.pem"), {});
  ASSERT_EQ(rogue.signatures.size(), 2u);
  EXPECT_FALSE(rogue.signatures[0].valid);
  EXPECT_NE(rogue.Lines()[0].find("Measured by Ann Analyst, 2025-03-04 10:05:07 +01:00, not valid: the certificate"),
            std::string::npos)
      << rogue.Lines()[0];
  // A file that cannot be read gives its reason alone.
  const SignatureListing missing = ListSignatures(work.path() / "missing.animl", setup);
  EXPECT_FALSE(missing.read);
  ASSERT_EQ(missing.Lines().size(), 1u);
  EXPECT_NE(missing.Lines()[0].find("missing.animl"), std::string::npos);
}

}  // namespace
}  // namespace marvane
