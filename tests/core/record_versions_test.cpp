// Signed records stay signed: a signed results.animl is moved aside under its version
// before results are written again, never replaced, and an unsigned one is left to be
// replaced; a document's signatures are found in it however it is read; the signing's
// item in the audit trail is written and read back by one rule; and a record's signatures
// are shown as people read them, "Not signed" where there is none.

#include "records/record_versions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "records/signature_display.h"
#include "results_fixture.h"
#include "sequence/animl.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

// The results of a short sequence as the program writes them, unsigned.
std::string Unsigned() {
  const test::ResultsFixture f;
  return EncodeResultsAnIML(f.sequence, f.runs, f.results, AnimlContext{1741079107, {}});
}

// The same with a signature where the signing puts it (its content does not matter here).
std::string Signed(const std::string& unsignedText = Unsigned()) {
  std::string text = unsignedText;
  text.insert(text.rfind("</AnIML>"),
              "<SignatureSet><Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
              "Id=\"signature-1\"><ds:SignedInfo/></Signature></SignatureSet>");
  return text;
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(RecordVersions, KeptDocumentsAreNamedByTheirVersion) {
  EXPECT_EQ(KeptResultsDocumentName(1), "results.v1.animl");
  EXPECT_EQ(KeptResultsDocumentName(12), "results.v12.animl");
  const struct {
    const char* name;
    std::optional<int> version;
  } cases[] = {{"results.v1.animl", 1},   {"results.v12.animl", 12}, {"results.animl", std::nullopt},
               {"results.v0.animl", {}},  {"results.v03.animl", {}}, {"results.v.animl", {}},
               {"results.v1x.animl", {}}, {"results.v1.csv", {}},    {"old.results.v1.animl", {}},
               {"results.v-1.animl", {}}};
  for (const auto& c : cases) EXPECT_EQ(KeptResultsVersion(c.name), c.version) << c.name;
}

TEST(RecordVersions, ASignatureIsFoundInTheSignatureSetOnly) {
  const std::string document = Unsigned();
  EXPECT_FALSE(AnimlTextSigned(document));
  EXPECT_TRUE(AnimlTextSigned(Signed(document)));
  std::string empty = document;
  empty.insert(empty.rfind("</AnIML>"), "<SignatureSet/>");
  EXPECT_FALSE(AnimlTextSigned(empty));
  std::string emptyOpen = document;
  emptyOpen.insert(emptyOpen.rfind("</AnIML>"), "<SignatureSet>\n</SignatureSet>");
  EXPECT_FALSE(AnimlTextSigned(emptyOpen));
  // A Signature element outside a SignatureSet is none of the record's signatures.
  EXPECT_FALSE(AnimlTextSigned("<AnIML><Signature Id=\"x\"/></AnIML>"));
  EXPECT_FALSE(AnimlTextSigned("<AnIML><SignatureSetX><Signature/></SignatureSetX></AnIML>"));
  EXPECT_TRUE(AnimlTextSigned("<AnIML><SignatureSet>\n  <Signature>"));
}

// A file is read a megabyte at a time: the names are found wherever a piece ends.
TEST(RecordVersions, ASignatureIsFoundInAFileWhereverItsPiecesEnd) {
  const test::TempFolder folder;
  const fs::path file = folder.path() / "results.animl";
  const std::string tail = "<SignatureSet><Signature Id=\"signature-1\"/></SignatureSet></AnIML>";
  for (std::size_t cut : {0u, 1u, 5u, 10u, 13u, 14u, 15u, 20u, 24u}) {
    SCOPED_TRACE(cut);
    // The piece boundary falls cut bytes into the tail.
    const std::string text = "<AnIML>" + std::string((1u << 20) - 7 - cut + 0, ' ') + tail;
    ASSERT_EQ(text.find("<SignatureSet") + cut, std::size_t{1} << 20);
    Write(file, text);
    std::string error;
    EXPECT_EQ(AnimlFileSigned(file, error), std::optional<bool>(true)) << error;
    Write(file, text.substr(0, text.find("<SignatureSet")) + "<SignatureSet/></AnIML>");
    EXPECT_EQ(AnimlFileSigned(file, error), std::optional<bool>(false)) << error;
  }
  std::string error;
  EXPECT_EQ(AnimlFileSigned(folder.path() / "missing.animl", error), std::nullopt);
  EXPECT_NE(error.find("missing.animl"), std::string::npos) << error;
}

TEST(RecordVersions, ASignedDocumentIsKeptAsItsVersionAndAnUnsignedOneIsLeft) {
  const test::TempFolder folder;
  const fs::path current = folder.path() / "results.animl";
  // Nothing yet: the first results are version 1.
  KeptResults kept = KeepSignedResults(folder.path());
  ASSERT_TRUE(kept) << kept.result.error;
  EXPECT_FALSE(kept.kept);
  EXPECT_EQ(kept.version, 1);
  // Unsigned: replaced by the next results, which keep its version.
  Write(current, Unsigned());
  kept = KeepSignedResults(folder.path());
  ASSERT_TRUE(kept) << kept.result.error;
  EXPECT_FALSE(kept.kept);
  EXPECT_EQ(kept.version, 1);
  EXPECT_EQ(test::Names(folder.path()), std::vector<std::string>{"results.animl"});
  // Signed: moved aside as version 1, byte for byte; the next results are version 2.
  const std::string first = Signed();
  Write(current, first);
  kept = KeepSignedResults(folder.path());
  ASSERT_TRUE(kept) << kept.result.error;
  EXPECT_EQ(kept.kept, (folder.path() / "results.v1.animl").string());
  EXPECT_EQ(kept.keptVersion, 1);
  EXPECT_EQ(kept.version, 2);
  EXPECT_EQ(test::Names(folder.path()), std::vector<std::string>{"results.v1.animl"});
  EXPECT_EQ(test::ReadText(folder.path() / "results.v1.animl"), first);
  EXPECT_EQ(ResultsVersionOf(folder.path()), 2);
  // Version 2 signed too: kept as version 2 beside the first.
  const std::string second = Signed(Unsigned() + "\n");
  Write(current, second);
  kept = KeepSignedResults(folder.path());
  ASSERT_TRUE(kept) << kept.result.error;
  EXPECT_EQ(kept.kept, (folder.path() / "results.v2.animl").string());
  EXPECT_EQ(kept.version, 3);
  EXPECT_EQ(test::ReadText(folder.path() / "results.v1.animl"), first);
  EXPECT_EQ(test::ReadText(folder.path() / "results.v2.animl"), second);
  EXPECT_EQ(VersionOfDocument(folder.path() / "results.v2.animl"), 2);
  EXPECT_EQ(VersionOfDocument(current), 3);
  EXPECT_EQ(VersionOfDocument(folder.path() / "calibration.animl"), 1);
  EXPECT_EQ(RecordOfDocument(folder.path() / "results.v2.animl"), folder.path().string());
  EXPECT_EQ(RecordOfDocument(current), folder.path().string());
  EXPECT_EQ(RecordOfDocument(folder.path() / "calibration.animl"), (folder.path() / "calibration.animl").string());
}

// What cannot be read is not replaced: the writer is told, and nothing moved. What is no
// regular file holds no signature: it is left to the writer, which refuses it itself.
TEST(RecordVersions, ADocumentThatCannotBeReadIsNeitherKeptNorReplaced) {
  const test::TempFolder folder;
  const fs::path current = folder.path() / "results.animl";
  fs::create_symlink("results.animl", current);  // a link to itself: it cannot be opened
  KeptResults kept = KeepSignedResults(folder.path());
  EXPECT_FALSE(kept);
  EXPECT_NE(kept.result.error.find("is not replaced"), std::string::npos) << kept.result.error;
  EXPECT_EQ(test::Names(folder.path()), std::vector<std::string>{"results.animl"});
  fs::remove(current);
  ASSERT_EQ(::mkfifo(current.c_str(), 0600), 0);  // read, it would wait for a writer
  kept = KeepSignedResults(folder.path());
  EXPECT_TRUE(kept) << kept.result.error;
  EXPECT_FALSE(kept.kept);
  std::string error;
  EXPECT_EQ(AnimlFileSigned(current, error), std::nullopt);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  fs::remove(current);
  fs::create_directory(current);
  kept = KeepSignedResults(folder.path());
  EXPECT_TRUE(kept) << kept.result.error;
  EXPECT_FALSE(kept.kept);
}

TEST(RecordVersions, TheSigningsItemIsReadBackAsWritten) {
  for (const SignatureMeaning meaning : kSignatureMeanings)
    for (const auto& [number, version] : {std::pair{1, 1}, {2, 1}, {3, 12}}) {
      const std::string item = SigningItem(number, meaning, version);
      EXPECT_EQ(ParseSigningItem(item), (SigningItemParts{number, meaning, version})) << item;
    }
  EXPECT_EQ(SigningItem(2, SignatureMeaning::ReviewedBy, 1), "signature 2 \"Reviewed by\" of results version 1");
  for (const char* other :
       {"", "signature 1", "signature 1 \"Checked by\" of results version 1",
        "signature 0 \"Measured by\" of results "
        "version 1",
        "signature 1 \"Measured by\" of results version 0",
        "signature 1 \"Measured by\" of results "
        "version 1x",
        "signature x \"Measured by\" of results version 1", "row 3 name", "data file of row 2 of 3"})
    EXPECT_EQ(ParseSigningItem(other), std::nullopt) << other;
}

TEST(SignatureDisplay, EachSignatureALineAndNotSignedForNone) {
  EXPECT_EQ(ShownSignatureLines({}), std::vector<std::string>{"Not signed"});
  const ShownSignature ann{1, "Ann Analyst", "Measured by", "2025-03-04T10:05:07+01:00", true, ""};
  const ShownSignature rob{
      2, "Rob Reviewer", "Reviewed by", "2025-03-05T10:05:07Z", false, "the document was changed after it was signed"};
  const ShownSignature unreadable{3, "", "", "", false, "it is not a signature"};
  const std::vector<ShownSignature> all{ann, rob, unreadable};
  const std::vector<std::string> problems{"The audit trail lacks the signing Approved by Amy at 2025-03-06."};
  EXPECT_EQ(ShownSignatureLines(all, problems),
            (std::vector<std::string>{
                "Measured by Ann Analyst, 2025-03-04 10:05:07 +01:00, valid",
                "Reviewed by Rob Reviewer, 2025-03-05 10:05:07 +00:00, not valid: the document was changed after it "
                "was signed",
                "Signature 3, not valid: it is not a signature",
                "The audit trail lacks the signing Approved by Amy at 2025-03-06.",
            }));
  // Problems stand after "Not signed" where the record holds none of its signings.
  EXPECT_EQ(ShownSignatureLines({}, problems), (std::vector<std::string>{"Not signed", problems[0]}));
}

TEST(SignatureDisplay, TheTimeReadsAsADateAndAClock) {
  const struct {
    const char* signed_;
    const char* shown;
  } cases[] = {{"2025-03-04T10:05:07+01:00", "2025-03-04 10:05:07 +01:00"},
               {"2025-03-04T10:05:07.250-05:30", "2025-03-04 10:05:07 -05:30"},
               {"2025-03-04T10:05:07Z", "2025-03-04 10:05:07 +00:00"},
               {"2025-03-04T10:05:07", "2025-03-04T10:05:07"},
               {"2025-03-04 10:05:07+01:00", "2025-03-04 10:05:07+01:00"},
               {"yesterday", "yesterday"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(SignatureDateTime(c.signed_), c.shown) << c.signed_;
}

}  // namespace
}  // namespace marvane
