// marvane-tool sign and verify on a sequence's results with the lab's own keys: measured by Ann,
// reviewed by Rob, both valid in marvane-tool verify and, after the name swap, in the
// xmlsec1 command line as an outside verifier; the signed file stays valid against the
// AnIML schema; one changed digit, a changed meaning and a CA of the same name fail both
// verifiers; a wrong passphrase signs nothing and shows nowhere.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "common/sha256.h"
#include "lab_keys.h"
#include "measured_sequence.h"
#include "outside_verifier.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;
using test::LabKeys;
using test::RunTool;
using test::ToolRun;

using test::Installed;

class SignVerifyTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ToolBuilt()) GTEST_SKIP() << "marvane-tool was not built";
    ASSERT_TRUE(LabKeys::Get().ok()) << "openssl could not make the lab's keys";
    user = std::make_unique<test::LabUser>(work.path() / "config");
    std::ofstream(results(), std::ios::binary) << test::ResultsDocument();
  }
  void TearDown() override { user.reset(); }

  void WriteConf(const std::string& text) { user->Conf(text); }
  fs::path results() const { return work.path() / "results.animl"; }

  // marvane-tool sign with the passphrase on descriptor 3.
  ToolRun Sign(const std::string& key, const std::string& passphrase, const std::string& meaning,
               const std::vector<std::string>& extra = {}) {
    const fs::path secret = work.path() / "passphrase";
    std::ofstream(secret) << passphrase << "\n";
    std::string command = "'" + std::string(MARVANE_TOOL_PATH) + "' sign '" + results().string() + "' --key '" +
                          LabKeys::Get()(key + ".p12").string() + "' --meaning '" + meaning + "' --passphrase-fd 3";
    for (const std::string& e : extra) command += " '" + e + "'";
    // The command in a script of its own: RunTool quotes each argument in single quotes.
    const fs::path script = work.path() / "sign.sh";
    std::ofstream(script) << command << " 3<'" << secret.string() << "'\n";
    return RunTool("sh", {script.string()}, work.path());
  }
  ToolRun Verify(const fs::path& file, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"verify", file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTool(MARVANE_TOOL_PATH, args, work.path());
  }

  ToolRun Xmlsec1(const fs::path& file, int k, const std::string& ca) {
    return test::Xmlsec1(file, k, ca, work.path());
  }

  test::TempFolder work;
  std::unique_ptr<test::LabUser> user;
};

TEST_F(SignVerifyTool, MeasuredAndReviewedVerifyHereAndInXmlsec1AndAChangedDigitFailsBoth) {
  // The results of a sequence of seven full rows, as marvane-tool sequence writes them.
  test::MeasuredSequence(work.path(), 7);
  ASSERT_GT(test::ResultsOfMeasuredSequence(work.path()), 0);
  fs::rename(work.path() / "out" / "results.animl", results());
  fs::remove_all(work.path() / "out");
  fs::remove(work.path() / "seq.csv");

  ToolRun ann = Sign("ann", "ann-secret", "Measured by", {"--reason", "Run of the day"});
  ASSERT_EQ(ann.exitCode, 0) << ann.err;
  EXPECT_TRUE(ann.out.starts_with("Ann Analyst\tMeasured by\t")) << ann.out;
  ToolRun rob = Sign("rob", "rob-secret", "Reviewed by");
  ASSERT_EQ(rob.exitCode, 0) << rob.err;

  const ToolRun verified = Verify(results());
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
  const std::size_t tab = ann.out.rfind('\t');
  EXPECT_EQ(verified.out,
            ann.out.substr(0, ann.out.size() - 1) + "\tvalid\n" + rob.out.substr(0, rob.out.size() - 1) + "\tvalid\n")
      << tab;

  test::ExpectValidAnIML(results(), work.path());
  if (!Installed("xmlsec1")) GTEST_SKIP() << "SKIPPED: xmlsec1 is not installed (scripts/deps.sh installs it)";
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    const ToolRun outside = Xmlsec1(results(), k, "lab-ca.pem");
    EXPECT_EQ(outside.exitCode, 0) << outside.err;
    // The outside verifier does not trust a CA of the same name either.
    EXPECT_NE(Xmlsec1(results(), k, "rogue-ca.pem").exitCode, 0);
  }

  // One digit of a result: the first sample's mean height.
  const std::string signedText = test::ReadText(results());
  std::string edited = signedText;
  const std::size_t height =
      edited.find("<D>", edited.find("name=\"Mean height\"", edited.find("<Category name=\"Row 3\">"))) + 3;
  ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(edited[height])));
  edited[height] = edited[height] == '9' ? '8' : static_cast<char>(edited[height] + 1);
  const fs::path digit = work.path() / "digit.animl";
  std::ofstream(digit, std::ios::binary) << edited;
  const ToolRun broken = Verify(digit);
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.out.find("Ann Analyst\tMeasured by\t"), std::string::npos);
  EXPECT_EQ(broken.out.find("\tvalid\n"), std::string::npos) << broken.out;
  EXPECT_NE(broken.out.find("not valid: the document was changed after it was signed"), std::string::npos);
  for (int k : {1, 2}) EXPECT_NE(Xmlsec1(digit, k, "lab-ca.pem").exitCode, 0) << k;

  // The meaning of the first signature.
  edited = signedText;
  const std::size_t properties = edited.find("<ds:SignatureProperty Target=\"#signature-1\">");
  edited.replace(edited.find("<Comment>Measured by</Comment>", properties), 30, "<Comment>Approved by</Comment>");
  const fs::path meaning = work.path() / "meaning.animl";
  std::ofstream(meaning, std::ios::binary) << edited;
  const ToolRun changed = Verify(meaning);
  EXPECT_EQ(changed.exitCode, 1);
  EXPECT_NE(changed.out.find("Ann Analyst\tApproved by\t"), std::string::npos) << changed.out;
  EXPECT_NE(changed.out.find("not valid: its properties (printed name, meaning, time, reason) were changed"),
            std::string::npos);
  EXPECT_NE(Xmlsec1(meaning, 1, "lab-ca.pem").exitCode, 0);
  EXPECT_NE(Xmlsec1(meaning, 2, "lab-ca.pem").exitCode, 0);
}

// Each signing is recorded in the results store's audit trail, apart from the file: who,
// with which meaning, of which version, the file's digest before and after; a store that
// does not answer gets it from the queue later, and the file is signed meanwhile.
TEST_F(SignVerifyTool, EachSigningIsRecordedInTheAuditTrailOfTheStore) {
  const std::string before = Sha256Hex(test::ReadText(results()));
  ASSERT_EQ(Sign("ann", "ann-secret", "Measured by", {"--reason", "Run of the day"}).exitCode, 0);
  const std::string afterAnn = Sha256Hex(test::ReadText(results()));
  // Rob signs while the store named cannot be made (its folder would be in a file).
  const ToolRun rob =
      Sign("rob", "rob-secret", "Reviewed by", {"--store", "sqlite:" + (results() / "store.sqlite").string()});
  ASSERT_EQ(rob.exitCode, 0) << rob.err;
  EXPECT_NE(rob.err.find("The results store does not answer"), std::string::npos) << rob.err;
  EXPECT_EQ(Verify(results()).exitCode, 0);

  ToolRun audit = RunTool(MARVANE_TOOL_PATH, {"audit", "--object", "results.animl"}, work.path());
  ASSERT_EQ(audit.exitCode, 0) << audit.err;
  const std::string file = results().string();
  EXPECT_NE(audit.out.find(",Ann Analyst,analyst,"), std::string::npos) << audit.out;
  EXPECT_NE(
      audit.out.find(",signed,file," + file + ",\"signature 1 \"\"Measured by\"\" of results version 1\",SHA-256 " +
                     before + ",SHA-256 " + afterAnn + ",Run of the day,"),
      std::string::npos)
      << audit.out;
  // Rob's entry waits in the queue; the next sending takes it.
  EXPECT_EQ(audit.out.find("Rob Reviewer"), std::string::npos) << audit.out;
  ASSERT_EQ(RunTool(MARVANE_TOOL_PATH, {"store", "send"}, work.path()).exitCode, 0);
  audit = RunTool(MARVANE_TOOL_PATH, {"audit", "--object", "results.animl"}, work.path());
  EXPECT_NE(audit.out.find(",Rob Reviewer,reviewer,"), std::string::npos) << audit.out;
  EXPECT_NE(audit.out.find("\"signature 2 \"\"Reviewed by\"\" of results version 1\",SHA-256 " + afterAnn +
                           ",SHA-256 " + Sha256Hex(test::ReadText(results())) + ","),
            std::string::npos)
      << audit.out;
  const ToolRun whole = RunTool(MARVANE_TOOL_PATH, {"audit", "verify"}, work.path());
  EXPECT_EQ(whole.exitCode, 0) << whole.out << whole.err;

  // A refused signing records nothing.
  EXPECT_EQ(Sign("ann", "ann-secret", "Measured by").exitCode, 1);
  audit = RunTool(MARVANE_TOOL_PATH, {"audit", "--object", "results.animl"}, work.path());
  std::size_t signings = 0;
  for (std::size_t at = audit.out.find(",signed,"); at != std::string::npos; at = audit.out.find(",signed,", at + 1))
    ++signings;
  EXPECT_EQ(signings, 2u) << audit.out;
}

// Checked against a CA of the lab's name that is not the lab's: not trusted, in words.
TEST_F(SignVerifyTool, ACaOfTheSameNameIsNotTheLabs) {
  ASSERT_EQ(Sign("ann", "ann-secret", "Measured by").exitCode, 0);
  const ToolRun rogue = Verify(results(), {"--ca", LabKeys::Get()("rogue-ca.pem").string()});
  EXPECT_EQ(rogue.exitCode, 1);
  EXPECT_NE(rogue.out.find("\tnot valid: the certificate of Ann Analyst does not chain to the lab's CA"),
            std::string::npos)
      << rogue.out;
  // A rogue's key of Ann's name does not sign where the lab's CA is trusted.
  const ToolRun impostor = Sign("rogue-ann", "ann-secret", "Measured by");
  EXPECT_EQ(impostor.exitCode, 1);
  EXPECT_NE(impostor.err.find("does not chain to the lab's CA"), std::string::npos) << impostor.err;
}

// A wrong passphrase signs nothing, leaves the file as it was and shows the passphrase
// nowhere.
TEST_F(SignVerifyTool, AWrongPassphraseSignsNothing) {
  const std::string before = test::ReadText(results());
  const ToolRun wrong = Sign("ann", "ann-secrets", "Measured by");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "marvane-tool: Wrong passphrase for " + LabKeys::Get()("ann.p12").string() + ".\n");
  EXPECT_EQ(test::ReadText(results()), before);
  EXPECT_EQ(test::Names(work.path()),
            (std::vector<std::string>{"config", "passphrase", "results.animl", "sign.sh", "stderr", "stdout"}));
  const ToolRun unsigned_ = Verify(results());
  EXPECT_EQ(unsigned_.exitCode, 1);
  EXPECT_EQ(unsigned_.out, "Not signed\n");
}

// On a terminal the passphrase is asked for, and what is typed is not shown.
TEST_F(SignVerifyTool, OnATerminalThePassphraseIsAskedAndNotShown) {
  const ToolRun run =
      RunTool("python3",
              {ON_A_TERMINAL_SCRIPT, "Passphrase for ", "ann-secret", MARVANE_TOOL_PATH, "sign", results().string(),
               "--key", LabKeys::Get()("ann.p12").string(), "--meaning", "Measured by"},
              work.path());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.starts_with("Passphrase for " + LabKeys::Get()("ann.p12").string() + ": \r\n")) << run.out;
  EXPECT_NE(run.out.find("Ann Analyst\tMeasured by\t"), std::string::npos);
  EXPECT_EQ(run.out.find("ann-secret"), std::string::npos) << run.out;
  EXPECT_EQ(Verify(results()).exitCode, 0);
}

// Without a terminal and without --passphrase-fd there is nobody to ask: refused.
TEST_F(SignVerifyTool, WithoutATerminalThePassphraseMustComeFromADescriptor) {
  if (!Installed("setsid")) GTEST_SKIP() << "SKIPPED: setsid is not installed";
  const ToolRun run = RunTool("setsid",
                              {"-w", MARVANE_TOOL_PATH, "sign", results().string(), "--key",
                               LabKeys::Get()("ann.p12").string(), "--meaning", "Measured by"},
                              work.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "marvane-tool: there is no terminal to ask the passphrase on; give it with --passphrase-fd N\n");
}

TEST_F(SignVerifyTool, WrongArgumentsAndAMissingCaAreRefused) {
  const std::string file = results().string();
  const std::string key = LabKeys::Get()("ann.p12").string();
  test::ExpectExitCodes(MARVANE_TOOL_PATH,
                        {{{"sign", file, "--key", key}, 2},
                         {{"sign", file, "--meaning", "Measured by"}, 2},
                         {{"sign", "--key", key, "--meaning", "Measured by"}, 2},
                         {{"sign", file, "--key", key, "--meaning", "measured by"}, 2},
                         {{"sign", file, "--key", key, "--meaning", "Measured by", "--passphrase-fd", "x"}, 2},
                         {{"sign", file, "--key", key, "--meaning", "Measured by", "--passphrase", "p"}, 2},
                         {{"verify"}, 2},
                         {{"verify", file, file}, 2},
                         {{"verify", file, "--ca"}, 2},
                         {{"verify", (work.path() / "missing.animl").string()}, 1},
                         {{"verify", LabKeys::Get()("lab-ca.pem").string()}, 1},
                         {{"sign", "--help"}, 0},
                         {{"verify", "--help"}, 0}},
                        work.path());
  const ToolRun meaning =
      RunTool(MARVANE_TOOL_PATH, {"sign", file, "--key", key, "--meaning", "Checked by"}, work.path());
  EXPECT_NE(meaning.err.find("--meaning is \"Measured by\", \"Reviewed by\" or \"Approved by\", not \"Checked by\""),
            std::string::npos)
      << meaning.err;
  WriteConf("[signing]\nself_review = allowed\n");
  const ToolRun noCa = Sign("ann", "ann-secret", "Measured by");
  EXPECT_EQ(noCa.exitCode, 1);
  EXPECT_NE(noCa.err.find("no CA of the lab is named: set [signing] ca = FILE in"), std::string::npos) << noCa.err;
  WriteConf("[signing]\nca = " + LabKeys::Get()("lab-ca.pem").string() + "\nselfreview = allowed\n");
  const ToolRun misspelt = Verify(results());
  EXPECT_EQ(misspelt.exitCode, 1);
  EXPECT_NE(misspelt.err.find("[signing] has no setting \"selfreview\""), std::string::npos) << misspelt.err;
}

}  // namespace
}  // namespace marvane
