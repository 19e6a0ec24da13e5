// The audit trail's chain: the bytes each entry's hash is taken over, and the check that
// names the first entry edited, deleted, moved, or missing at the end, from a table of
// tampered trails; the trail's CSV with its spreadsheet guard; the lines a text change
// touches.

#include "audit/audit_chain.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "audit/audit_text.h"
#include "common/sha256.h"

namespace marvane {
namespace {

AuditEntry Entry(int n) {
  AuditEntry e = AuditChange(AuditAction::Modified, AuditObject::Method, "/lab/merkon.ini", "method \"Nitrate\" period",
                             std::to_string(n), std::to_string(n + 1), "drift");
  e.key = "key-" + std::to_string(n);
  e.time = StoreTime{1798761600 + n, 60};
  e.account = "jdoe";
  e.authorName = "Jane Doe";
  e.authorRole = kOperatorRole;
  e.version = "1.0.0";
  return e;
}

// A trail of count entries chained as the store chains them, and its head.
std::vector<AuditEntry> Chain(int count, AuditHead& head) {
  std::vector<AuditEntry> out;
  std::string previous(kAuditGenesisHash);
  for (int n = 1; n <= count; ++n) {
    AuditEntry e = Entry(n);
    e.seq = n;
    e.previousHash = previous;
    e.hash = AuditEntryHash(e, previous);
    previous = e.hash;
    out.push_back(e);
  }
  head = AuditHead{count, count == 0 ? std::string(kAuditGenesisHash) : out.back().hash};
  return out;
}

TEST(AuditChain, TheHashIsTakenOverTheDocumentedBytes) {
  AuditEntry e;
  e.seq = 258;
  e.key = "k";
  e.time = StoreTime{-1, 60};
  e.action = AuditAction::Deleted;
  e.object = AuditObject::DeviceSettings;
  e.oldValue = "";  // an empty old value is not no old value
  const std::string input = AuditHashInput(e, "ab");
  const auto text = [](std::string_view t) {
    std::string out{'\0', '\0', '\0', static_cast<char>(t.size())};
    return out + std::string(t);
  };
  std::string expected = text("marvane audit 1") + std::string("\0\0\0\0\0\0\x01\x02", 8) + text("ab") + text("k") +
                         std::string(8, '\xff') + std::string("\0\0\0\0\0\0\0\x3c", 8);
  for (const char* t : {"", "", "", "", "deleted", "device settings", "", ""}) expected += text(t);
  expected += text("");                // old value: there, and empty
  expected += std::string(4, '\xff');  // new value: none
  expected += text("");                // reason
  EXPECT_EQ(input, expected);
  EXPECT_EQ(AuditEntryHash(e, "ab"), Sha256Hex(expected));
  // Each field, the number and the previous hash change the hash.
  AuditEntry other = e;
  other.newValue = "";
  EXPECT_NE(AuditEntryHash(other, "ab"), AuditEntryHash(e, "ab"));
  other = e;
  other.seq = 259;
  EXPECT_NE(AuditEntryHash(other, "ab"), AuditEntryHash(e, "ab"));
  EXPECT_NE(AuditEntryHash(e, "ac"), AuditEntryHash(e, "ab"));
}

struct TamperCase {
  const char* name;
  std::function<void(std::vector<AuditEntry>&, AuditHead&)> tamper;
  AuditFault fault;
  std::int64_t entry;
  const char* says;
};
// Named in the test list by its name.
void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

class AuditChainTamper : public ::testing::TestWithParam<TamperCase> {};

TEST_P(AuditChainTamper, NamesTheFirstFault) {
  AuditHead head;
  std::vector<AuditEntry> trail = Chain(6, head);
  ASSERT_TRUE(VerifyAuditChain(trail, head).whole());
  GetParam().tamper(trail, head);
  const AuditVerdict verdict = VerifyAuditChain(trail, head);
  EXPECT_EQ(verdict.fault, GetParam().fault) << verdict.message;
  EXPECT_EQ(verdict.entry, GetParam().entry) << verdict.message;
  EXPECT_NE(verdict.message.find(GetParam().says), std::string::npos) << verdict.message;
}

void Rechain(std::vector<AuditEntry>& trail, std::size_t from) {
  for (std::size_t i = from; i < trail.size(); ++i) {
    trail[i].previousHash = i == 0 ? std::string(kAuditGenesisHash) : trail[i - 1].hash;
    trail[i].hash = AuditEntryHash(trail[i], trail[i].previousHash);
  }
}

const TamperCase kTamperCases[] = {
    {"Untouched", [](auto&, auto&) {}, AuditFault::None, 0, "is whole: 6 entries, head 6"},
    {"AValueEdited", [](auto& t, auto&) { t[2].newValue = "0.5"; }, AuditFault::Edited, 3,
     "Entry 3 of the audit trail was edited"},
    {"AReasonTakenOut", [](auto& t, auto&) { t[4].reason.clear(); }, AuditFault::Edited, 5, "Entry 5"},
    {"EditedWithItsHashMadeAnew",
     [](auto& t, auto&) {
       t[1].account = "root";
       t[1].hash = AuditEntryHash(t[1], t[1].previousHash);
     },
     AuditFault::Edited, 2, "Entry 2 of the audit trail was edited: its hash was made anew"},
    {"OneDeleted", [](auto& t, auto&) { t.erase(t.begin() + 3); }, AuditFault::Deleted, 4,
     "entry 4 of the audit trail is missing"},
    {"TwoDeletedAndTheRestNumberedDown",
     [](auto& t, auto&) {
       t.erase(t.begin() + 1, t.begin() + 3);
       for (std::size_t i = 1; i < t.size(); ++i) t[i].seq = static_cast<std::int64_t>(i + 1);
     },
     AuditFault::Deleted, 2, "entries 2 to 3 as written were deleted"},
    {"TwoSwapped",
     [](auto& t, auto&) {
       std::swap(t[1].seq, t[2].seq);
       std::swap(t[1], t[2]);
     },
     AuditFault::Reordered, 2, "Entry 2 of the audit trail is out of its place: it was written as entry 3"},
    {"TwoCutOffAtTheEnd", [](auto& t, auto&) { t.resize(4); }, AuditFault::MissingAtEnd, 5,
     "entries 5 to 6 of the audit trail are missing at the end"},
    {"AllCutOff", [](auto& t, auto&) { t.clear(); }, AuditFault::MissingAtEnd, 1, "missing at the end"},
    {"TheLastEditedWithItsHashMadeAnew",
     [](auto& t, auto&) {
       t[5].item = "method \"Chloride\" period";
       t[5].hash = AuditEntryHash(t[5], t[5].previousHash);
     },
     AuditFault::Edited, 6, "its hash is not the one the trail's head holds"},
    {"OneAddedBehindTheHead",
     [](auto& t, auto& h) {
       AuditEntry extra = Entry(7);
       extra.seq = 7;
       extra.previousHash = h.hash;
       extra.hash = AuditEntryHash(extra, extra.previousHash);
       t.push_back(extra);
     },
     AuditFault::BeyondHead, 7, "goes on past its head"},
    {"TheFirstChainedToSomethingElse",
     [](auto& t, auto&) {
       t[0].previousHash = std::string(64, 'a');
       t[0].hash = AuditEntryHash(t[0], t[0].previousHash);
       Rechain(t, 1);
       t[1].previousHash = t[0].hash;
     },
     AuditFault::Edited, 1, "not chained to the trail's start"},
};

std::string TamperName(const ::testing::TestParamInfo<TamperCase>& param) { return param.param.name; }
INSTANTIATE_TEST_SUITE_P(Cases, AuditChainTamper, ::testing::ValuesIn(kTamperCases), TamperName);

TEST(AuditChain, AnEmptyTrailIsWhole) {
  const AuditVerdict verdict = VerifyAuditChain({}, AuditHead{});
  EXPECT_TRUE(verdict.whole()) << verdict.message;
  EXPECT_EQ(verdict.entries, 0);
}

TEST(AuditText, CsvGuardsEveryTextAndLeavesAMissingValueEmpty) {
  AuditHead head;
  std::vector<AuditEntry> trail = Chain(1, head);
  trail[0].reason = "=HYPERLINK(\"x\")";
  trail[0].item = "row 3, \"name\"";
  trail[0].oldValue.reset();
  trail[0].newValue = "-1";
  const std::string csv = AuditCsv(trail);
  EXPECT_EQ(csv, std::string(kAuditCsvHeader) + "\r\n1,2027-01-01T01:00:01+01:00,jdoe,Jane Doe,operator,1.0.0," +
                     "modified,method,/lab/merkon.ini,\"row 3, \"\"name\"\"\",,'-1,\"'=HYPERLINK(\"\"x\"\")\"," +
                     trail[0].hash + "\r\n");
}

TEST(AuditText, AnimlActionsAreTheSchemasWords) {
  for (AuditAction a : {AuditAction::Created, AuditAction::Modified, AuditAction::Deleted, AuditAction::Signed})
    EXPECT_STREQ(AnimlActionName(a), AuditActionName(a));
  EXPECT_STREQ(AnimlActionName(AuditAction::Started), "created");
  EXPECT_STREQ(AnimlActionName(AuditAction::Exported), "created");
  EXPECT_STREQ(AnimlActionName(AuditAction::Aborted), "modified");
  for (int a = 0; a <= static_cast<int>(AuditAction::Imported); ++a)
    EXPECT_EQ(ParseAuditAction(AuditActionName(static_cast<AuditAction>(a))), static_cast<AuditAction>(a));
  for (int o = 0; o <= static_cast<int>(AuditObject::Store); ++o)
    EXPECT_EQ(ParseAuditObject(AuditObjectName(static_cast<AuditObject>(o))), static_cast<AuditObject>(o));
  EXPECT_FALSE(ParseAuditAction("edited"));
}

TEST(AuditText, AnEntryWithAChangedItemHasADiffAndWithoutOneItsValuesInTheComment) {
  AuditEntry e = Entry(1);
  e.reason = "a < b & c";
  const std::string diff = AuditTrailEntryElement(e, "S01");
  EXPECT_NE(
      diff.find("<Diff scope=\"element\" changedItem=\"S01\"><OldValue>1</OldValue><NewValue>2</NewValue></Diff>"),
      std::string::npos)
      << diff;
  EXPECT_NE(diff.find("<Reason>a &lt; b &amp; c</Reason>"), std::string::npos);
  EXPECT_NE(diff.find("<Author userType=\"human\"><Name>Jane Doe</Name><Role>operator</Role></Author>"),
            std::string::npos);
  EXPECT_NE(diff.find("<Software><Name>Marvane</Name><Version>1.0.0</Version></Software><Action>modified</Action>"),
            std::string::npos);
  const std::string plain = AuditTrailEntryElement(e);
  EXPECT_EQ(plain.find("<Diff"), std::string::npos);
  EXPECT_NE(plain.find("old value: 1; new value: 2</Comment>"), std::string::npos) << plain;
}

TEST(AuditEntry, StampingKeepsWhatTheEntrySaysAndGivesEachANewKey) {
  AuditEntry a = AuditChange(AuditAction::Started, AuditObject::Run, "", "method \"A\"");
  AuditEntry b = a;
  b.authorRole = "reviewer";
  StampAuditEntry(a, AuditAuthor{"jdoe", ""}, StoreTime{5, 0});
  StampAuditEntry(b, AuditAuthor{"jdoe", "Jane Doe"}, StoreTime{5, 0});
  EXPECT_EQ(a.authorName, "jdoe");  // no full name: the account is the printed name
  EXPECT_EQ(a.authorRole, kOperatorRole);
  EXPECT_EQ(b.authorRole, "reviewer");
  EXPECT_EQ(a.key.size(), 32u);
  EXPECT_NE(a.key, b.key);
  EXPECT_EQ(a.time, (StoreTime{5, 0}));
  EXPECT_FALSE(a.version.empty());
}

struct LineCase {
  const char* name;
  const char* before;
  const char* after;
  std::vector<LineChange> changes;
};
// Named in the test list by its name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class TextLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLines, AreTheFewestTakenAwayAddedAndChanged) {
  EXPECT_EQ(TextLineChanges(GetParam().before, GetParam().after), GetParam().changes);
}

const LineCase kLineCases[] = {
    {"Same", "a\r\nb\r\n", "a\r\nb\r\n", {}},
    {"OneChanged",
     "[meter]\r\nslope = 59\r\nport = 1\r\n",
     "[meter]\r\nslope = 58.5\r\nport = 1\r\n",
     {{"line 2", "slope = 59", "slope = 58.5"}}},
    {"OneAdded", "a\nb\n", "a\nx\nb\n", {{"line 2", std::nullopt, "x"}}},
    {"OneTakenAway", "a\nx\nb", "a\nb", {{"line 2", "x", std::nullopt}}},
    {"TwoReplacedByOne", "a\nx\ny\nb", "a\nz\nb", {{"line 2", "x", "z"}, {"line 3", "y", std::nullopt}}},
    {"LineEndsAloneDoNotCount", "a\r\nb", "a\nb\n", {}},
    {"AllNew", "", "a\nb", {{"line 1", std::nullopt, "a"}, {"line 2", std::nullopt, "b"}}},
};

std::string LineName(const ::testing::TestParamInfo<LineCase>& param) { return param.param.name; }
INSTANTIATE_TEST_SUITE_P(Cases, TextLines, ::testing::ValuesIn(kLineCases), LineName);

}  // namespace
}  // namespace marvane
