// Signed records stay signed: a signed results.animl is moved aside under its version
// before results are written again, never replaced, and an unsigned one is left to be
// replaced, and a calibration's document likewise; a document's signatures are found in it
// however it is read; the signing's item in the audit trail is written and read back by
// one rule; which document is a sequence's or a calibration's record; and a record's
// signatures are shown as people read them, "Not signed" where there is none.

#include "records/record_versions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "records/signature_display.h"
#include "results_fixture.h"
#include "sequence/animl.h"
#include "sequence/record_documents.h"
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

// Any document's kept versions are named as the results' are: the stem, the version, the
// extension.
TEST(RecordVersions, AnyDocumentsKeptVersionsAreNamedByTheirVersion) {
  EXPECT_EQ(KeptDocumentName("river.animl", 1), "river.v1.animl");
  EXPECT_EQ(KeptDocumentName("river.2027.animl", 3), "river.2027.v3.animl");
  EXPECT_EQ(KeptDocumentName("results.animl", 2), KeptResultsDocumentName(2));
  const struct {
    const char* document;
    const char* name;
    std::optional<int> version;
  } cases[] = {{"river.animl", "river.v1.animl", 1},       {"river.animl", "river.v27.animl", 27},
               {"river.animl", "river.animl", {}},         {"river.animl", "river.v0.animl", {}},
               {"river.animl", "river.v01.animl", {}},     {"river.animl", "riverbank.v1.animl", {}},
               {"river.animl", "old.river.v1.animl", {}},  {"river.animl", "river.v1.cal", {}},
               {"river.animl", "river.x1.animl", {}},      {"river.2027.animl", "river.2027.v2.animl", 2},
               {"river.2027.animl", "river.v2.animl", {}}, {"river.animl", "river.v.animl", {}}};
  for (const auto& c : cases)
    EXPECT_EQ(KeptDocumentVersion(c.document, c.name), c.version) << c.document << " " << c.name;
  const fs::path lab = "/lab/cal";
  EXPECT_EQ(CurrentDocumentOf(lab / "river.v2.animl"), lab / "river.animl");
  EXPECT_EQ(CurrentDocumentOf(lab / "river.animl"), lab / "river.animl");
  EXPECT_EQ(CurrentDocumentOf(lab / "river.v02.animl"), lab / "river.v02.animl");
  EXPECT_EQ(CurrentDocumentOf(lab / "notes.txt"), lab / "notes.txt");
  EXPECT_EQ(CurrentDocumentOf(lab / ".v1.animl"), lab / ".v1.animl");
}

// A calibration's signed document is kept as its version before it is written again, and
// every version is the one record's: the store marks that version of that record signed.
TEST(RecordVersions, ASignedCalibrationDocumentIsKeptAsItsVersion) {
  const test::TempFolder folder;
  const fs::path current = folder.path() / "river.animl";
  KeptResults kept = KeepSignedDocument(current);
  ASSERT_TRUE(kept) << kept.result.error;
  EXPECT_FALSE(kept.kept);
  EXPECT_EQ(kept.version, 1);
  const std::string first = Signed();
  Write(current, first);
  // Results documents beside it are another record's: they count for neither.
  Write(folder.path() / "results.v4.animl", Signed());
  kept = KeepSignedDocument(current);
  ASSERT_TRUE(kept) << kept.result.error;
  EXPECT_EQ(kept.kept, (folder.path() / "river.v1.animl").string());
  EXPECT_EQ(kept.keptVersion, 1);
  EXPECT_EQ(kept.version, 2);
  EXPECT_EQ(test::ReadText(folder.path() / "river.v1.animl"), first);
  EXPECT_FALSE(fs::exists(current));
  EXPECT_EQ(KeptVersionItem("calibration results", kept),
            "signed calibration results version 1, kept before calibration results version 2 is written");
  EXPECT_EQ(DocumentVersionOf(current), 2);
  EXPECT_EQ(ResultsVersionOf(folder.path()), 5);
  EXPECT_EQ(VersionOfDocument(folder.path() / "river.v1.animl"), 1);
  EXPECT_EQ(VersionOfDocument(current), 2);
  EXPECT_EQ(RecordOfDocument(folder.path() / "river.v1.animl"), current.string());
  EXPECT_EQ(RecordOfDocument(current), current.string());
  // An unsigned one is left to be written over, and keeps its version.
  Write(current, Unsigned());
  kept = KeepSignedDocument(current);
  ASSERT_TRUE(kept) << kept.result.error;
  EXPECT_FALSE(kept.kept);
  EXPECT_EQ(kept.version, 2);
  EXPECT_TRUE(fs::exists(current));
}

// Which document is a record's: a version of a sequence's results, a calibration file's
// document beside it, and a sequence's calibration.cal, whose record is the sequence's results.
TEST(RecordDocuments, EachRecordHasItsDocument) {
  const test::TempFolder lab;
  const fs::path sequence = lab.path() / "river";
  const fs::path loose = lab.path() / "loose";
  fs::create_directories(sequence);
  fs::create_directories(loose);
  Write(sequence / "sequence.csv", "name,role\n");
  Write(sequence / "results.v1.animl", Signed());
  Write(sequence / "results.v2.animl", Signed());
  const struct {
    int version;
    const char* document;
  } versions[] = {{0, "results.animl"}, {1, "results.v1.animl"}, {2, "results.v2.animl"},
                  {3, "results.animl"}, {4, "results.animl"},    {-1, "results.animl"}};
  for (const auto& v : versions)
    EXPECT_EQ(SequenceRecordDocument(sequence, v.version), sequence / v.document) << v.version;

  const struct {
    fs::path calibration;
    CalibrationRecordFile record;
  } cases[] = {
      {lab.path() / "nitrate.cal", {lab.path() / "nitrate.animl", false}},
      {lab.path() / "nitrate.2027.cal", {lab.path() / "nitrate.2027.animl", false}},
      {sequence / "calibration.cal", {sequence / "results.animl", true}},
      // A calibration.cal that no sequence's copy stands beside is a calibration like any other.
      {loose / "calibration.cal", {loose / "calibration.animl", false}},
      {sequence / "nitrate.cal", {sequence / "nitrate.animl", false}},
      {sequence / "sequence.cal", {sequence / "sequence.animl", false}},
      {fs::path(), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CalibrationRecordDocument(c.calibration), c.record) << c.calibration;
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
