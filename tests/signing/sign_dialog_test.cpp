// "Sign..." as a window runs it, on a results document with the lab's own keys: the dialog
// shows the record and its signatures and proposes the next meaning; each refusal (no key
// file, one others can read, no passphrase, a wrong one, a review of one's own
// measurement, a reason too long) is told in words and the dialog comes back with what was
// chosen and the passphrase emptied; a signing is recorded in the audit trail; Cancel signs
// nothing; a record that cannot be signed at all is told without the dialog.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "fake_audit_trail.h"
#include "fake_window.h"
#include "lab_keys.h"
#include "sign_dialog/sign_dialog_logic.h"
#include "time_zone.h"
#include "tool_test_support.h"
#include "workspace/dialogs.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;
using test::kMonday;
using test::kTuesday;
using test::LabKeys;

// What one showing of "SIGN" saw, and what it gave back.
struct Shown {
  std::string document;
  std::vector<std::string> signatures;
  SignatureMeaning meaning;
  std::string reason, keyFile;
  bool passphraseEmpty;
};

class SignDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LabKeys::Get().ok()) << "openssl could not make the lab's keys";
    user = std::make_unique<test::LabUser>(config.path());
    std::ofstream(document(), std::ios::binary) << test::ResultsDocument();
    session.audit = &audit;
    session.now = [this] { return now; };
  }
  void TearDown() override { user.reset(); }

  fs::path document() const { return work.path() / "results.animl"; }

  // The next showing answers with these choices: OK, or Cancel when ok is false. key is
  // one of the lab's keys by name, a path, "none" for no key file, or empty to leave the
  // key file as the dialog shows it.
  void Answer(std::optional<SignatureMeaning> meaning, const std::string& key, const std::string& passphrase,
              const std::string& reason = "", bool ok = true) {
    win.dialogScripts[Dialog::Sign].push_back([=, this](DialogFields& f) {
      auto& fields = dynamic_cast<SignFields&>(f);
      shown.push_back(Shown{fields.document, fields.signatures, fields.meaning, fields.reason, fields.keyFile,
                            fields.passphrase.empty()});
      if (meaning) fields.meaning = *meaning;
      if (key == "none") {
        fields.keyFile.clear();
      } else if (key.find('/') != std::string::npos) {
        fields.keyFile = key;
      } else if (!key.empty()) {
        fields.keyFile = LabKeys::Get()(key + ".p12").string();
      }
      fields.reason = reason;
      for (char c : passphrase) fields.passphrase.Append(c);
      return ok;
    });
  }
  std::optional<SignatureCheck> Sign() { return SignRecordFile(win, win, document(), session); }

  test::TempFolder work;
  test::TempFolder config;
  std::unique_ptr<test::LabUser> user;
  test::FakeWindow win;
  test::FakeAuditTrail audit;
  SignSession session;
  std::int64_t now = kMonday;
  std::vector<Shown> shown;
  const test::TimeZone zone{test::kCentralEurope};
};

TEST_F(SignDialogTest, MeasuredByOneAndReviewedByAnotherThroughTheDialog) {
  // A wrong passphrase first: told, and the dialog again with the choices kept.
  Answer(std::nullopt, "ann", "ann-secrets", "Run of 4 March");
  Answer(std::nullopt, "", "ann-secret", "Run of 4 March");
  const std::optional<SignatureCheck> ann = Sign();
  ASSERT_TRUE(ann);
  EXPECT_EQ(ann->printedName, "Ann Analyst");
  EXPECT_EQ(ann->meaning, "Measured by");
  EXPECT_EQ(ann->reason, "Run of 4 March");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].document, document().string());
  EXPECT_EQ(shown[0].signatures, std::vector<std::string>{"Not signed"});
  EXPECT_EQ(shown[0].meaning, SignatureMeaning::MeasuredBy);
  EXPECT_EQ(shown[0].keyFile, "");
  EXPECT_TRUE(shown[0].passphraseEmpty);
  EXPECT_EQ(shown[1].keyFile, LabKeys::Get()("ann.p12").string());
  EXPECT_EQ(shown[1].reason, "Run of 4 March");
  EXPECT_TRUE(shown[1].passphraseEmpty);  // never kept, not even between two tries
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].text, "Wrong passphrase for " + LabKeys::Get()("ann.p12").string() + ".");
  EXPECT_EQ(win.boxes[0].caption, kSignCaption);
  // Recorded once, as a signing of version 1.
  ASSERT_EQ(audit.entries.size(), 1u);
  EXPECT_EQ(audit.entries[0].action, AuditAction::Signed);
  EXPECT_EQ(audit.entries[0].item, "signature 1 \"Measured by\" of results version 1");
  EXPECT_EQ(audit.entries[0].authorName, "Ann Analyst");
  EXPECT_EQ(session.keyFile, LabKeys::Get()("ann.p12").string());

  // Rob next: the dialog shows Ann's signature and proposes the review.
  now = kTuesday;
  Answer(std::nullopt, "rob", "rob-secret");
  const std::optional<SignatureCheck> rob = Sign();
  ASSERT_TRUE(rob);
  EXPECT_EQ(rob->meaning, "Reviewed by");
  EXPECT_EQ(shown[2].meaning, SignatureMeaning::ReviewedBy);
  EXPECT_EQ(shown[2].keyFile, LabKeys::Get()("ann.p12").string());  // the last key file, offered again
  EXPECT_EQ(shown[2].signatures,
            std::vector<std::string>{"Measured by Ann Analyst, 2025-03-04 10:05:07 +01:00, valid"});
  EXPECT_EQ(audit.entries.size(), 2u);
  const Verification v = VerifyAnimlFile(document(), *test::Anchors("lab-ca.pem"), {});
  EXPECT_TRUE(v.AllValid());
  EXPECT_EQ(v.signatures.size(), 2u);
  // What the printouts show of the record: both signatures.
  const std::vector<std::string> lines = RecordSignatureLines(document());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], shown[2].signatures[0]);
  EXPECT_TRUE(lines[1].starts_with("Reviewed by Rob Reviewer, 2025-03-")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(", valid")) << lines[1];
}

// Each refusal in words, the dialog back each time; Cancel at the end signs nothing.
TEST_F(SignDialogTest, RefusalsAreToldAndCancelSignsNothing) {
  const fs::path open = work.path() / "open.p12";
  fs::copy_file(LabKeys::Get()("ann.p12"), open);
  ::chmod(open.c_str(), 0644);
  Answer(std::nullopt, "none", "ann-secret");                        // no key file
  Answer(std::nullopt, "ann", "");                                   // no passphrase
  Answer(std::nullopt, "ann", "ann-secret", std::string(501, 'x'));  // a reason too long
  Answer(std::nullopt, open.string(), "ann-secret");                 // a key file others can read
  Answer(SignatureMeaning::ApprovedBy, "eve", "eve-secret");         // a certificate that has expired
  Answer(std::nullopt, "ann", "ann-secret", "", false);              // Cancel
  const std::string before = test::ReadText(document());
  EXPECT_FALSE(Sign());
  EXPECT_EQ(test::ReadText(document()), before);
  EXPECT_TRUE(audit.entries.empty());
  ASSERT_EQ(win.boxes.size(), 5u);
  EXPECT_EQ(win.boxes[0].text, "Choose the key file to sign with: your PKCS#12 file (.p12).");
  EXPECT_EQ(win.boxes[1].text,
            "Type the passphrase of " + LabKeys::Get()("ann.p12").string() + "; it is asked at every signing.");
  EXPECT_NE(win.boxes[2].text.find("at most 500 are kept"), std::string::npos) << win.boxes[2].text;
  EXPECT_NE(win.boxes[3].text.find("others"), std::string::npos) << win.boxes[3].text;
  EXPECT_NE(win.boxes[4].text.find("expired"), std::string::npos) << win.boxes[4].text;
  for (const test::ShownBox& box : win.boxes) EXPECT_EQ(box.text.find("ann-secret"), std::string::npos) << box.text;
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[4].meaning, SignatureMeaning::MeasuredBy);
  EXPECT_EQ(shown[5].meaning, SignatureMeaning::ApprovedBy);  // as chosen the time before
}

TEST_F(SignDialogTest, TheRulesOfWhoSignsHoldInTheDialog) {
  Answer(std::nullopt, "ann", "ann-secret");
  ASSERT_TRUE(Sign());
  // Ann reviews her own measurement: refused; then Ann measured-by again: refused too.
  Answer(SignatureMeaning::ReviewedBy, "ann", "ann-secret");
  Answer(SignatureMeaning::MeasuredBy, "ann", "ann-secret");
  Answer(std::nullopt, "", "", "", false);
  EXPECT_FALSE(Sign());
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_NE(win.boxes[0].text.find("signed this record \"Measured by\"; the review must be another person's"),
            std::string::npos)
      << win.boxes[0].text;
  EXPECT_NE(win.boxes[1].text.find("has signed this record \"Measured by\" already"), std::string::npos)
      << win.boxes[1].text;
  EXPECT_EQ(audit.entries.size(), 1u);
}

// A record that cannot be signed is told at once, without the dialog.
TEST_F(SignDialogTest, ARecordThatCannotBeSignedIsToldWithoutTheDialog) {
  Answer(std::nullopt, "ann", "ann-secret");
  ASSERT_TRUE(Sign());
  std::string text = test::ReadText(document());
  text.replace(text.find("<D>12.5</D>"), 11, "<D>12.6</D>");
  std::ofstream(document(), std::ios::binary) << text;
  win.dialogsRun.clear();
  EXPECT_FALSE(Sign());
  EXPECT_TRUE(win.dialogsRun.empty());
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].text,
            "Signature 1 of the document is not valid (the document was changed after it was signed); it is not "
            "signed again.");
  // Without the lab's CA named, nothing is signed either.
  user->Conf("[signing]\nself_review = refused\n");
  EXPECT_FALSE(Sign());
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_TRUE(win.boxes[1].text.starts_with("No CA of the lab is named: set [signing] ca = FILE in "))
      << win.boxes[1].text;
  EXPECT_TRUE(win.dialogsRun.empty());
  EXPECT_EQ(audit.entries.size(), 1u);
}

}  // namespace
}  // namespace marvane
