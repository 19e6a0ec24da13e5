// Signatures on a results document with the lab's own keys (make_lab_keys.sh): measured
// by one person and reviewed by another, both valid; every edit an inspector worries about
// breaks what it should and is told in words; keys and certificates that may not sign are
// refused; the rules of who signs what hold when signing and when checking.

#include "signing/animl_signature.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "lab_keys.h"
#include "time_zone.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

using test::kMonday;
using test::kTuesday;
using test::LabKeys;

// The base64 of a PEM certificate, on one line.
std::string PemBody(const std::string& pem) {
  std::string out;
  std::istringstream in(pem);
  for (std::string line; std::getline(in, line);)
    if (!line.starts_with("-----")) out += line;
  return out;
}

class Signatures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LabKeys::Get().ok()) << "openssl could not make the lab's keys";
    lab = test::Anchors("lab-ca.pem");
    ann = test::Key("ann", "ann-secret", *lab, kMonday);
    rob = test::Key("rob", "rob-secret", *lab, kMonday);
    ASSERT_TRUE(ann && rob);
  }

  static SignRequest Request(SignatureMeaning meaning, std::int64_t moment, std::string reason = "") {
    SignRequest request;
    request.meaning = meaning;
    request.moment = moment;
    request.reason = std::move(reason);
    return request;
  }

  // The document measured by Ann and reviewed by Rob.
  std::string Reviewed() {
    const Signing measured = SignAnimlText(test::ResultsDocument(), *ann, *lab,
                                           Request(SignatureMeaning::MeasuredBy, kMonday, "Run of 4 March"));
    EXPECT_TRUE(measured) << measured.error;
    const Signing reviewed = SignAnimlText(measured.text, *rob, *lab, Request(SignatureMeaning::ReviewedBy, kTuesday));
    EXPECT_TRUE(reviewed) << reviewed.error;
    return reviewed.text;
  }

  std::shared_ptr<const TrustAnchors> lab;
  std::unique_ptr<SigningKey> ann;
  std::unique_ptr<SigningKey> rob;
  const test::TimeZone zone{test::kCentralEurope};
};

TEST_F(Signatures, MeasuredByOneAndReviewedByAnotherVerify) {
  const std::string original = test::ResultsDocument();
  const std::string text = Reviewed();
  const Verification v = VerifyAnimlText(text, *lab, {});
  ASSERT_TRUE(v.read) << v.error;
  EXPECT_TRUE(v.AllValid());
  EXPECT_TRUE(v.problems.empty()) << v.problems.front();
  ASSERT_EQ(v.signatures.size(), 2u);
  const SignatureCheck& first = v.signatures[0];
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.printedName, "Ann Analyst");
  EXPECT_EQ(first.meaning, "Measured by");
  EXPECT_EQ(first.time, "2025-03-04T10:05:07+01:00");
  EXPECT_EQ(first.reason, "Run of 4 March");
  EXPECT_TRUE(first.valid) << first.why;
  const SignatureCheck& second = v.signatures[1];
  EXPECT_EQ(second.printedName, "Rob Reviewer");
  EXPECT_EQ(second.meaning, "Reviewed by");
  EXPECT_EQ(second.time, "2025-03-05T10:05:07+01:00");
  EXPECT_TRUE(second.valid) << second.why;
  // What the first reference of both covers is the document as the program wrote it: the
  // digest of its exclusive canonical form, made here with libxml2 and OpenSSL alone.
  const std::string digest = test::CanonicalDigest(original);
  ASSERT_FALSE(digest.empty());
  for (const std::size_t at : {text.find("Id=\"signature-1\""), text.find("Id=\"signature-2\"")}) {
    const std::size_t value = text.find("<ds:DigestValue>", at) + 16;
    EXPECT_EQ(text.substr(value, text.find('<', value) - value), digest);
  }
  // Each signature's signing is in the audit trail and in its own properties.
  EXPECT_NE(text.find("<Action>signed</Action><Reason>Run of 4 March</Reason><Comment>Measured by</Comment>"),
            std::string::npos);
  // The stored element is AnIML's Signature, not ds:Signature.
  EXPECT_EQ(text.find("<ds:Signature "), std::string::npos);
  EXPECT_NE(text.find("<Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"signature-2\">"),
            std::string::npos);
}

// One edit each, and what the check says of each signature. The first reference covers
// the whole document, the second a signature's properties, the later ones the
// signatures a review stands on.
TEST_F(Signatures, EveryEditIsFoundAndToldInWords) {
  const std::string text = Reviewed();
  const auto replaced = [&](const std::string& from, const std::string& to, std::size_t after = 0) {
    std::string edited = text;
    const std::size_t at = edited.find(from, after);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) edited.replace(at, from.size(), to);
    return edited;
  };
  const std::size_t firstProperties = text.find("<ds:SignatureProperty Target=\"#signature-1\">");
  const std::size_t firstValue = text.find("<ds:SignatureValue Id=\"signature-1-value\">") + 42;
  struct Edit {
    const char* what;
    std::string text;
    const char* first;   // why signature 1 is not valid, "" when it is
    const char* second;  // the same for signature 2
  };
  const char* changed = "the document was changed after it was signed";
  const char* properties = "its properties (printed name, meaning, time, reason) were changed after it was signed";
  const char* countersigned = "signature 1, which it countersigns, was changed after it was signed";
  const Edit edits[] = {
      {"one digit of a result", replaced("<D>12.5</D>", "<D>12.6</D>"), changed, changed},
      {"one digit of a point", replaced("<EncodedValueSet>AAAAAAAAAAA", "<EncodedValueSet>AAAAAAAAAAB"), changed,
       changed},
      {"a sample's name", replaced("name=\"Well\"", "name=\"Spring\""), changed, changed},
      {"the meaning", replaced("<Comment>Measured by</Comment>", "<Comment>Approved by</Comment>", firstProperties),
       properties, countersigned},
      {"the time",
       replaced("2025-03-04T10:05:07+01:00</Timestamp>", "2025-03-03T10:05:07+01:00</Timestamp>", firstProperties),
       properties, countersigned},
      {"the first signature's value", replaced(text.substr(firstValue, 4), "AAAA", firstValue - 1),
       "its signature value does not match its signer's key", countersigned},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    const Verification v = VerifyAnimlText(edit.text, *lab, {});
    ASSERT_TRUE(v.read) << v.error;
    EXPECT_FALSE(v.AllValid());
    ASSERT_EQ(v.signatures.size(), 2u);
    EXPECT_EQ(v.signatures[0].valid, *edit.first == '\0');
    EXPECT_EQ(v.signatures[0].why, edit.first);
    EXPECT_EQ(v.signatures[1].valid, *edit.second == '\0');
    EXPECT_EQ(v.signatures[1].why, edit.second);
  }
}

// A certificate of another CA of the same name put in Ann's place: the key no longer
// answers for the value; a document signed with that rogue key itself is untrusted.
TEST_F(Signatures, ACertificateOfAnotherCaWithTheSameNameIsNotTrusted) {
  const std::string text = Reviewed();
  const std::string ours = test::ReadText(LabKeys::Get()("ann.pem"));
  const std::string rogue = test::ReadText(LabKeys::Get()("rogue-ann.pem"));
  std::string swapped = text;
  // The stored certificate is broken into lines of 64; compared without them.
  const std::size_t open = swapped.find("<ds:X509Certificate>") + 20;
  const std::size_t close = swapped.find("</ds:X509Certificate>", open);
  std::string stored = swapped.substr(open, close - open);
  std::erase(stored, '\n');
  ASSERT_EQ(stored, PemBody(ours));
  swapped.replace(open, close - open, PemBody(rogue));
  Verification v = VerifyAnimlText(swapped, *lab, {});
  ASSERT_EQ(v.signatures.size(), 2u);
  EXPECT_FALSE(v.signatures[0].valid);
  EXPECT_EQ(v.signatures[0].printedName, "Ann Analyst");
  EXPECT_EQ(v.signatures[0].why, "its signature value does not match its signer's key");

  // Signed with the rogue key where the rogue CA is trusted, checked where the lab's is.
  const std::shared_ptr<const TrustAnchors> rogueCa = test::Anchors("rogue-ca.pem");
  const std::unique_ptr<SigningKey> impostor = test::Key("rogue-ann", "ann-secret", *rogueCa, kMonday);
  const Signing signedByRogue =
      SignAnimlText(test::ResultsDocument(), *impostor, *rogueCa, Request(SignatureMeaning::MeasuredBy, kMonday));
  ASSERT_TRUE(signedByRogue) << signedByRogue.error;
  v = VerifyAnimlText(signedByRogue.text, *lab, {});
  ASSERT_EQ(v.signatures.size(), 1u);
  EXPECT_FALSE(v.signatures[0].valid);
  EXPECT_EQ(v.signatures[0].why,
            "the certificate of Ann Analyst does not chain to the lab's CA (its issuer is named CN=River Lab "
            "CA,O=River Lab)");
  // The lab's CA does not sign with a key of the rogue's either.
  const KeyLoad refused = LoadSigningKey(LabKeys::Get()("rogue-ann.p12"), test::Secret("ann-secret"), *lab, kMonday);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error,
            "The certificate of Ann Analyst does not chain to the lab's CA (its issuer is named CN=River Lab "
            "CA,O=River Lab).");
}

// Keys that may not sign, refused with words before anything is signed.
TEST_F(Signatures, KeysThatMayNotSignAreRefusedWithWords) {
  const LabKeys& keys = LabKeys::Get();
  const std::filesystem::path shared = keys("shared.p12");
  std::filesystem::copy_file(keys("ann.p12"), shared, std::filesystem::copy_options::overwrite_existing);
  ::chmod(shared.c_str(), 0640);
  const std::filesystem::path text = keys("not-a-key.p12");
  std::ofstream(text) << "-----BEGIN PRIVATE KEY-----\n";
  ::chmod(text.c_str(), 0600);
  struct KeyCase {
    std::filesystem::path file;
    const char* passphrase;
    std::int64_t moment;
    std::string error;
  };
  const KeyCase cases[] = {
      {keys("ann.p12"), "ann-secret!", kMonday, "Wrong passphrase for " + keys("ann.p12").string() + "."},
      {keys("ann.p12"), "", kMonday, "Wrong passphrase for " + keys("ann.p12").string() + "."},
      {shared, "ann-secret", kMonday,
       "The key file " + shared.string() + " can be read by others than its owner (mode 0640); make it its owner's " +
           "alone: chmod 600 " + shared.string()},
      {text, "no-such-secret", kMonday, text.string() + " is not a PKCS#12 key file."},
      {keys("missing.p12"), "no-such-secret", kMonday,
       "Cannot open the key file " + keys("missing.p12").string() + ": No such file or directory"},
      {keys("eve.p12"), "eve-secret", kMonday, "The certificate of Eve Expired expired on 2021-01-01."},
      {keys("ann.p12"), "ann-secret", 1700000000, "The certificate of Ann Analyst is valid only from 2024-01-01."},
      {keys("ann.p12"), "ann-secret", 2240000000,  // 2040, when the lab's CA has expired too
       "The certificate of Ann Analyst's CA, CN=River Lab CA,O=River Lab, expired on 2039-01-01."},
      {keys("sam.p12"), "sam-secret", kMonday,
       "The certificate of Sam Server is not for signing: its extended key usage names neither e-mail protection nor "
       "document signing."},
      {keys("ca.p12"), "ca-secret", kMonday, "The certificate of River Lab CA is a CA's, not a person's for signing."},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + " " + c.passphrase);
    const KeyLoad load = LoadSigningKey(c.file, test::Secret(c.passphrase), *lab, c.moment);
    EXPECT_FALSE(load);
    EXPECT_FALSE(load.key);
    EXPECT_EQ(load.error, c.error);
    // The passphrase is never part of what is told.
    if (*c.passphrase) {
      EXPECT_EQ(load.error.find(c.passphrase), std::string::npos);
    }
  }
  EXPECT_EQ(KeyFileRefusal(shared), cases[2].error);
  EXPECT_EQ(KeyFileRefusal(keys("ann.p12")), "");
}

// A signature made while its certificate was valid stays valid after it expires: a
// certificate is checked at the time its signature was made.
TEST_F(Signatures, ACertificateIsCheckedAtTheTimeItSigned) {
  constexpr std::int64_t kJune2020 = 1591000000;
  const std::unique_ptr<SigningKey> eve = test::Key("eve", "eve-secret", *lab, kJune2020);
  ASSERT_TRUE(eve);
  const Signing then =
      SignAnimlText(test::ResultsDocument(), *eve, *lab, Request(SignatureMeaning::MeasuredBy, kJune2020));
  ASSERT_TRUE(then) << then.error;
  const Verification v = VerifyAnimlText(then.text, *lab, {});
  EXPECT_TRUE(v.AllValid()) << v.signatures.at(0).why;
  const Signing now = SignAnimlText(then.text, *eve, *lab, Request(SignatureMeaning::ApprovedBy, kMonday));
  EXPECT_FALSE(now);
  EXPECT_EQ(now.error, "The certificate of Eve Expired expired on 2021-01-01.");
}

// The rules hold when signing, and a record that breaks them shows it where it is checked.
TEST_F(Signatures, OneSignatureAPersonAndMeaningAndNoSelfReviewUnlessAllowed) {
  const Signing measured =
      SignAnimlText(test::ResultsDocument(), *ann, *lab, Request(SignatureMeaning::MeasuredBy, kMonday));
  ASSERT_TRUE(measured) << measured.error;
  const Signing twice = SignAnimlText(measured.text, *ann, *lab, Request(SignatureMeaning::MeasuredBy, kTuesday));
  EXPECT_FALSE(twice);
  EXPECT_EQ(twice.error,
            "Ann Analyst has signed this record \"Measured by\" already; one person signs a record once with one "
            "meaning.");
  const Signing self = SignAnimlText(measured.text, *ann, *lab, Request(SignatureMeaning::ReviewedBy, kTuesday));
  EXPECT_FALSE(self);
  EXPECT_NE(self.error.find("the review must be another person's"), std::string::npos) << self.error;

  SignRequest allowed = Request(SignatureMeaning::ReviewedBy, kTuesday);
  allowed.rules.selfReviewAllowed = true;
  const Signing selfReview = SignAnimlText(measured.text, *ann, *lab, allowed);
  ASSERT_TRUE(selfReview) << selfReview.error;
  EXPECT_TRUE(VerifyAnimlText(selfReview.text, *lab, allowed.rules).AllValid());
  // Where the lab does not allow it, the check says so.
  const Verification strict = VerifyAnimlText(selfReview.text, *lab, {});
  ASSERT_EQ(strict.signatures.size(), 2u);
  EXPECT_TRUE(strict.signatures[0].valid);
  EXPECT_FALSE(strict.signatures[1].valid);
  EXPECT_NE(strict.signatures[1].why.find("the review must be another person's"), std::string::npos);
  // An approval by the one who measured is no review.
  EXPECT_TRUE(SignAnimlText(measured.text, *ann, *lab, Request(SignatureMeaning::ApprovedBy, kTuesday)));
}

// A record whose signature is broken is not signed again; a signature taken out, or a
// signing added to the audit trail without a signature, shows as a problem of the record.
TEST_F(Signatures, ABrokenRecordIsNotSignedAgainAndARemovedSignatureShows) {
  const Signing measured =
      SignAnimlText(test::ResultsDocument(), *ann, *lab, Request(SignatureMeaning::MeasuredBy, kMonday));
  ASSERT_TRUE(measured);
  std::string edited = measured.text;
  edited.replace(edited.find("<D>12.5</D>"), 11, "<D>12.6</D>");
  const Signing onBroken = SignAnimlText(edited, *rob, *lab, Request(SignatureMeaning::ReviewedBy, kTuesday));
  EXPECT_FALSE(onBroken);
  EXPECT_EQ(onBroken.error,
            "Signature 1 of the document is not valid (the document was changed after it was signed); it is not "
            "signed again.");

  const std::string text = Reviewed();
  const std::size_t from = text.find("<Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"signature-2\">");
  const std::size_t to = text.find("</Signature>", from) + 12;
  const std::string removed = text.substr(0, from) + text.substr(to);
  const Verification v = VerifyAnimlText(removed, *lab, {});
  ASSERT_EQ(v.signatures.size(), 1u);
  EXPECT_TRUE(v.signatures[0].valid);
  EXPECT_FALSE(v.AllValid());
  ASSERT_EQ(v.problems.size(), 1u);
  EXPECT_EQ(v.problems[0],
            "The audit trail records a signing that no signature holds: Reviewed by Rob Reviewer at "
            "2025-03-05T10:05:07+01:00.");
}

// A signature that is sound XML-DSig but signs less than this program signs (here: its
// properties alone, made with the lab's own key by xmlsec1) is not taken for one.
TEST_F(Signatures, ASignatureThatCoversLessIsRefused) {
  if (std::system("command -v xmlsec1 >/dev/null") != 0)
    GTEST_SKIP() << "SKIPPED: xmlsec1 is not installed (scripts/deps.sh installs it)";
  const Signing measured =
      SignAnimlText(test::ResultsDocument(), *ann, *lab, Request(SignatureMeaning::MeasuredBy, kMonday));
  ASSERT_TRUE(measured);
  // Its first reference (the whole document) taken out, and signed anew by xmlsec1.
  std::string partial = measured.text;
  const std::size_t from = partial.find("<ds:Reference URI=\"\">");
  const std::size_t to = partial.find("</ds:Reference>", from) + 15;
  partial.erase(from, to - from);
  partial.replace(partial.find("<Signature xmlns:ds"), 10, "<ds:Signature");
  partial.replace(partial.find("</Signature>"), 12, "</ds:Signature>");
  test::TempFolder folder;
  std::ofstream(folder.path() / "template.xml") << partial;
  const test::ToolRun run =
      test::RunTool("xmlsec1",
                    {"--sign", "--pkcs12", LabKeys::Get()("ann.p12").string(), "--pwd", "ann-secret", "--output",
                     (folder.path() / "signed.xml").string(), (folder.path() / "template.xml").string()},
                    folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string resigned = test::ReadText(folder.path() / "signed.xml");
  resigned.replace(resigned.find("<ds:Signature"), 13, "<Signature");
  resigned.replace(resigned.find("</ds:Signature>"), 15, "</Signature>");
  const Verification v = VerifyAnimlText(resigned, *lab, {});
  ASSERT_EQ(v.signatures.size(), 1u);
  EXPECT_FALSE(v.signatures[0].valid);
  EXPECT_EQ(v.signatures[0].why,
            "it does not sign what this program signs: the whole document, its own properties and the signatures "
            "before it");
}

TEST_F(Signatures, WhatIsNotAnAnimlDocumentIsNotSignedOrChecked) {
  const std::pair<std::string, const char*> cases[] = {
      {"<AnIML", "Not an AnIML document: line 1: "},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE AnIML [<!ENTITY x \"y\">]>\n<AnIML xmlns=\"urn:org:astm:animl:schema:core:"
       "draft:0.90\" version=\"0.90\"/>",
       "Not an AnIML document: it carries a document type declaration, which an AnIML document does not."},
      {"<AnIML version=\"0.90\"/>", "Not an AnIML document: its root is not AnIML's."},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    const Verification v = VerifyAnimlText(text, *lab, {});
    EXPECT_FALSE(v.read);
    EXPECT_TRUE(v.error.starts_with(error)) << v.error;
    const Signing s = SignAnimlText(text, *ann, *lab, Request(SignatureMeaning::MeasuredBy, kMonday));
    EXPECT_FALSE(s);
    EXPECT_TRUE(s.error.starts_with(error)) << s.error;
  }
  // An unsigned document is read, but not valid: nothing vouches for it.
  const Verification unsigned_ = VerifyAnimlText(test::ResultsDocument(), *lab, {});
  EXPECT_TRUE(unsigned_.read);
  EXPECT_TRUE(unsigned_.signatures.empty());
  EXPECT_FALSE(unsigned_.AllValid());
}

TEST(SecretText, ReadsOneLineAndRefusesAnOverlongOne) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string input = "pass word\r\nnext line\n";
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  SecretText secret;
  EXPECT_EQ(ReadSecretLine(fds[0], secret), "");
  EXPECT_STREQ(secret.c_str(), "pass word");
  EXPECT_EQ(secret.size(), 9u);
  ::close(fds[1]);
  EXPECT_EQ(ReadSecretLine(fds[0], secret), "");
  EXPECT_STREQ(secret.c_str(), "next line");
  EXPECT_EQ(ReadSecretLine(fds[0], secret), "");  // the end: empty
  EXPECT_TRUE(secret.empty());
  ::close(fds[0]);
  SecretText longest;
  for (std::size_t i = 0; i < SecretText::kMaxBytes; ++i) EXPECT_TRUE(longest.Append('x'));
  EXPECT_FALSE(longest.Append('x'));
  EXPECT_EQ(longest.size(), SecretText::kMaxBytes);
}

}  // namespace
}  // namespace marvane
