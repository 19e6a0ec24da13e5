// The sequence's CSV: read strictly, each refusal naming its line and reason, and written
// so that it reads back the same.

#include "sequence/sequence.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/csv_field.h"
#include "data/data_file.h"
#include "test_support.h"

namespace marvane {
namespace {

constexpr const char* kHeader = "role,name,concentration,injections,position\r\n";

TEST(SequenceCsv, ReadsEveryRoleWithQuotedFieldsAndEitherLineEnd) {
  // The UTF-8 byte order mark in front must be skipped, or the first header field would not match.
  // CRLF and bare LF are mixed on purpose, and the empty lines at the end are not rows.
  const std::string text = std::string("\xEF\xBB\xBF") + kHeader +
                           "blank,Carrier,,1,9\r\n"
                           "standard,Std 1,1e-5,3,1\n"
                           "check,\"Check \"\"A\"\"\",0.0001,2,2\r\n"
                           "sample,\"River, upstream\",,3,255\r\n"
                           "\r\n\r\n";
  Sequence rows;
  std::string error;
  ASSERT_TRUE(ParseSequenceCsv(text, rows, error)) << error;
  // Inside quotes a doubled quote stands for one and a comma does not split the field. An empty
  // concentration reads as no value, not as 0.
  const Sequence expected{{SequenceRole::Blank, "Carrier", std::nullopt, 1, 9},
                          {SequenceRole::Standard, "Std 1", 1e-5, 3, 1},
                          {SequenceRole::Check, "Check \"A\"", 1e-4, 2, 2},
                          {SequenceRole::Sample, "River, upstream", std::nullopt, 3, 255}};
  EXPECT_EQ(rows, expected);
}

TEST(SequenceCsv, EncodesWhatItReadsBack) {
  const Sequence rows{{SequenceRole::Standard, "Std 1", 1e-5, 3, 1},
                      {SequenceRole::Sample, " padded ", std::nullopt, 1, 2},
                      {SequenceRole::Check, "a,b \"c\"", 0.1, 254, 3}};
  const std::string text = EncodeSequenceCsv(rows);
  // 1e-5 is written as 1e-05, the same number in other text. The quotes are needed for the third
  // row: without them the comma in its name would give 6 fields instead of 5. A name with spaces
  // at its ends is quoted as well.
  EXPECT_EQ(text, std::string(kHeader) +
                      "standard,Std 1,1e-05,3,1\r\n"
                      "sample,\" padded \",,1,2\r\n"
                      "check,\"a,b \"\"c\"\"\",0.1,254,3\r\n");
  Sequence back;
  std::string error;
  ASSERT_TRUE(ParseSequenceCsv(text, back, error)) << error;
  EXPECT_EQ(back, rows);
}

// A name a spreadsheet would run as a formula is written with an apostrophe before it, and
// read back as typed; so is one that begins with apostrophes before a formula's start, so
// that the apostrophe taken off on reading is always the one added.
TEST(SequenceCsv, ANameASpreadsheetWouldRunIsWrittenAsTextAndReadBackAsTyped) {
  const struct {
    const char* name;
    const char* field;  // as the file holds it
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+SUM(1+1)", "'+SUM(1+1)"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"'=x", "''=x"},
      {"''-x", "'''-x"},
      {"'plain", "'plain"},
      {"'", "'"},
      {"plain", "plain"},
      {"a=b", "a=b"},
      {" =x", "\" =x\""},  // a space first: no formula, quoted for its space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Sequence rows{{SequenceRole::Sample, c.name, std::nullopt, 1, 1}};
    const std::string text = EncodeSequenceCsv(rows);
    EXPECT_EQ(text, std::string(kHeader) + "sample," + c.field + ",,1,1\r\n");
    Sequence back;
    std::string error;
    ASSERT_TRUE(ParseSequenceCsv(text, back, error)) << error;
    EXPECT_EQ(back, rows);
  }
  // A spreadsheet that writes the file leaves the formula's start bare: it is the name.
  Sequence back;
  std::string error;
  ASSERT_TRUE(ParseSequenceCsv(std::string(kHeader) + "sample,=x,,1,1\r\nsample,'-5,,1,2\r\n", back, error)) << error;
  EXPECT_EQ(back[0].name, "=x");
  EXPECT_EQ(back[1].name, "-5");
}

// The guard's rule over every character a spreadsheet starts a formula with; a tab and a
// carriage return never stand in a name, but the rule holds for them as for the others.
TEST(SpreadsheetText, AddsAndTakesOffExactlyOneApostrophe) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"=1", "'=1"},   {"+1", "'+1"},     {"-1", "'-1"},  {"@a", "'@a"}, {"\ta", "'\ta"},
      {"\ra", "'\ra"}, {"'\ta", "''\ta"}, {"a-1", "a-1"}, {"", ""},      {"''", "''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SpreadsheetText(c.text), c.written);
    EXPECT_EQ(TextOfSpreadsheetField(c.written), c.text);
  }
}

// One whole file text and the exact message its reading must give.
struct Refusal {
  std::string text;
  std::string error;
};

TEST(SequenceCsv, RefusesABadFileNamingTheLineAndLeavesTheSequenceAlone) {
  const std::string h = kHeader;
  const std::vector<Refusal> cases = {
      {"", "The file is empty; its first line must be role,name,concentration,injections,position"},
      {h, "The sequence has no rows."},
      {"role,name,concentration,injections\r\n",
       "Line 1: the header must be role,name,concentration,injections,position"},
      {"Role,name,concentration,injections,position\r\n",
       "Line 1: the header must be role,name,concentration,injections,position"},
      {h + "standard,S,1e-5,3\r\n", "Line 2: 5 fields expected, 4 found"},
      {h + "standard,S,1e-5,3,1,\r\n", "Line 2: 5 fields expected, 6 found"},
      {h + "solvent,S,,3,1\r\n", "Line 2: the role 'solvent' is none of blank, standard, check, sample"},
      {h + "standard,S,,3,1\r\n", "Line 2: a standard needs a concentration"},
      {h + "check,S,0,3,1\r\n", "Line 2: the concentration must be a number above 0"},
      {h + "standard,S,-1e-5,3,1\r\n", "Line 2: the concentration must be a number above 0"},
      {h + "standard,S,1e-5 ,3,1\r\n", "Line 2: the concentration '1e-5 ' is not a number"},
      {h + "standard,S,inf,3,1\r\n", "Line 2: the concentration 'inf' is not a number"},
      {h + "sample,S,1e-5,3,1\r\n", "Line 2: a sample has no concentration; leave the field empty"},
      {h + "blank,S,0,3,1\r\n", "Line 2: a blank has no concentration; leave the field empty"},
      {h + "sample,,,3,1\r\n", "Line 2: the name is empty"},
      {h + "sample,\"a\tb\",,3,1\r\n", "Line 2: the name holds a control character"},
      {h + "sample," + std::string(65, 'x') + ",,3,1\r\n", "Line 2: the name is longer than 64 bytes"},
      {h + "sample,S,,0,1\r\n", "Line 2: injections must be a whole number from 1 to 254"},
      {h + "sample,S,,255,1\r\n", "Line 2: injections must be a whole number from 1 to 254"},
      {h + "sample,S,,2.5,1\r\n", "Line 2: injections '2.5' is not a whole number"},
      {h + "sample,S,,3,0\r\n", "Line 2: position must be a whole number from 1 to 255"},
      {h + "sample,S,,3,256\r\n", "Line 2: position must be a whole number from 1 to 255"},
      {h + "sample,S,,3,\r\n", "Line 2: position '' is not a whole number"},
      {h + "sample,S,,3,1\r\n\r\nsample,T,,3,2\r\n", "Line 3: an empty line in the middle of the sequence"},
      {h + "sample,S\"x\",,3,1\r\n", "Line 2: a quote inside unquoted field 2"},
      {h + "sample,\"S\"x,,3,1\r\n", "Line 2: text after the closing quote of field 2"},
      {h + "sample,\"S,,3,1\r\n", "Line 2: a quoted field that is never closed"},
      {h + "sample,S,,3,1\rsample,T,,3,1\r\n", "Line 2: a carriage return that does not end the line"},
      // A record is named by the line it starts on; a name never holds a line break.
      {h + "sample,S,,3,1\r\nsample,\"two\nlines\",,3,1\r\n", "Line 3: the name holds a control character"},
      {h + "sample,\xff,,3,1\r\n", "The file is not UTF-8 text."},
      // What XML 1.0 cannot hold would leave results.animl unreadable.
      {h + "sample,a\xEF\xBF\xBE,,3,1\r\n",
       "Line 2: the name holds U+FFFE, which an XML document such as results.animl cannot hold"},
      {h + "sample,\xEF\xBF\xBF"
           "b,,3,1\r\n",
       "Line 2: the name holds U+FFFF, which an XML document such as results.animl cannot hold"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.text);
    Sequence rows{{SequenceRole::Sample, "kept", std::nullopt, 1, 1}};
    const Sequence before = rows;
    std::string error;
    EXPECT_FALSE(ParseSequenceCsv(c.text, rows, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(rows, before);
  }
}

// The characters next to those XML refuses are names like any other; a name with one it
// refuses is told when it is typed into the window's table (SetRowField) and when a row
// that holds one is saved or run.
TEST(SequenceCsv, TheCharactersXmlAllowsStandInAName) {
  // U+FFFD, U+E000, U+D7FF, U+10000, U+10FFFF
  const std::string name = "\xEF\xBF\xBD \xEE\x80\x80 \xED\x9F\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF";
  Sequence rows;
  std::string error;
  ASSERT_TRUE(ParseSequenceCsv(std::string(kHeader) + "sample," + name + ",,1,1\r\n", rows, error)) << error;
  EXPECT_EQ(rows[0].name, name);
  EXPECT_EQ(CheckSequence(rows), "");
  rows[0].name = "x\xEF\xBF\xBF";
  EXPECT_EQ(CheckSequence(rows),
            "Row 1: the name holds U+FFFF, which an XML document such as results.animl cannot hold.");
}

// A cell of the window's table refuses, when it is typed, every value its field cannot
// hold, with the reason, and leaves the row as it was; what the row as a whole still lacks
// (a standard without a concentration) waits for Save and Run.
struct CellEdit {
  SequenceRow row;
  int column;
  std::string text;
  std::string error;  // empty: taken
};

// A failure names the edit, bytes outside printable ASCII as \xNN.
void PrintTo(const CellEdit& c, std::ostream* os) {
  *os << RoleName(c.row.role) << " row, column " << c.column << " := '";
  for (const char ch : c.text) {
    const auto u = static_cast<unsigned char>(ch);
    if (u >= 0x20 && u < 0x7f) {
      *os << ch;
    } else {
      constexpr const char* kHex = "0123456789ABCDEF";
      *os << "\\x" << kHex[u >> 4] << kHex[u & 15];
    }
  }
  *os << "'";
}

class SequenceCell : public ::testing::TestWithParam<CellEdit> {};

TEST_P(SequenceCell, ABadValueIsRefusedWhenTypedAndTheRowStaysAsItWas) {
  const CellEdit& c = GetParam();
  SequenceRow row = c.row;
  std::string error;
  const bool taken = SetRowField(row, c.column, c.text, error);
  EXPECT_EQ(taken, c.error.empty());
  if (c.error.empty()) {
    EXPECT_EQ(RowFieldText(row, c.column), c.text);
  } else {
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(row, c.row);
  }
}

const SequenceRow kStandard{SequenceRole::Standard, "Std 1", 1e-4, 3, 2};
const SequenceRow kSample{SequenceRole::Sample, "River", std::nullopt, 3, 7};

INSTANTIATE_TEST_SUITE_P(
    Rules, SequenceCell,
    ::testing::Values(
        CellEdit{kStandard, kInjectionsColumn, "0", "injections must be a whole number from 1 to 254"},
        CellEdit{kStandard, kInjectionsColumn, "255", "injections must be a whole number from 1 to 254"},
        CellEdit{kStandard, kInjectionsColumn, "-3", "injections must be a whole number from 1 to 254"},
        CellEdit{kStandard, kInjectionsColumn, "254", ""}, CellEdit{kStandard, kInjectionsColumn, "1", ""},
        CellEdit{kStandard, kPositionColumn, "256", "position must be a whole number from 1 to 255"},
        CellEdit{kStandard, kPositionColumn, "0", "position must be a whole number from 1 to 255"},
        CellEdit{kStandard, kPositionColumn, "255", ""},
        CellEdit{kStandard, kConcentrationColumn, "-1e-05", "the concentration must be a number above 0"},
        CellEdit{kStandard, kConcentrationColumn, "0", "the concentration must be a number above 0"},
        CellEdit{kStandard, kConcentrationColumn, "1e-05", ""},
        // Emptied, the row lacks what a standard needs: told at Save and Run, not here.
        CellEdit{kStandard, kConcentrationColumn, "", ""},
        CellEdit{kSample, kConcentrationColumn, "1e-05", "a sample has no concentration; leave the field empty"},
        CellEdit{kStandard, kNameColumn, "", "the name is empty"},
        CellEdit{kStandard, kNameColumn, std::string(65, 'x'), "the name is longer than 64 bytes"},
        CellEdit{kStandard, kNameColumn, "a	b", "the name holds a control character"},
        CellEdit{kStandard, kNameColumn, "x\xEF\xBF\xBE",
                 "the name holds U+FFFE, which an XML document such as results.animl cannot hold"},
        CellEdit{kStandard, kNameColumn, std::string(64, 'x'), ""},
        // Parsed as before: a word or a misspelt role.
        CellEdit{kStandard, kInjectionsColumn, "many", "injections 'many' is not a whole number"},
        CellEdit{kStandard, kRoleColumn, "standart", "the role 'standart' is none of blank, standard, check, sample"},
        // A role may change before the concentration does.
        CellEdit{kSample, kRoleColumn, "standard", ""}, CellEdit{kStandard, kRoleColumn, "sample", ""}));

TEST(SequenceCsv, AThousandthRowIsRefused) {
  std::string text = kHeader;
  for (std::size_t i = 0; i < kMaxSequenceRows; ++i) text += "sample,S,,1,1\r\n";
  Sequence rows;
  std::string error;
  EXPECT_TRUE(ParseSequenceCsv(text, rows, error)) << error;
  text += "sample,S,,1,1\r\n";
  EXPECT_FALSE(ParseSequenceCsv(text, rows, error));
  EXPECT_EQ(error, "Line 1001: a sequence holds at most 999 rows");
}

TEST(SequenceFiles, SaveRefusesABadRowAndLoadNamesTheFile) {
  test::TempFolder folder;
  const auto path = folder.path() / "seq.csv";
  const Sequence good{{SequenceRole::Standard, "Std", 1e-4, 2, 1}};
  ASSERT_TRUE(SaveSequence(path, good));
  const SequenceLoad load = LoadSequence(path);
  ASSERT_TRUE(load) << load.error;
  EXPECT_EQ(load.sequence, good);

  // The rows come from memory here, so the message counts rows from 1 and not lines of a file.
  const FileResult refused = SaveSequence(path, {{SequenceRole::Standard, "Std", std::nullopt, 2, 1}});
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.error.find("Row 1: a standard needs a concentration."), std::string::npos) << refused.error;
  // The row is refused before the existing file is replaced, so a failed save does not cost the
  // user the last good one.
  EXPECT_EQ(LoadSequence(path).sequence, good);  // the file is as it was

  // The unnamed stream closes at the end of this statement, so the text is on disk before the next
  // line loads it. Binary mode keeps the line ends as written.
  std::ofstream(path, std::ios::binary) << kHeader << "sample,S,,3,1\r\nsample,T\r\n";
  EXPECT_EQ(LoadSequence(path).error, "seq.csv: Line 3: 5 fields expected, 2 found");
  EXPECT_FALSE(LoadSequence(folder.path() / "missing.csv"));
}

TEST(SequenceFiles, RowFilesAreNumberedAndNamedSafely) {
  // The index counts from 0 and the file number from 1, padded to two digits: 0 gives 01, 11 gives
  // 12 and 99 gives 100.
  EXPECT_EQ(RowFileName(0, {SequenceRole::Sample, "River, up", {}, 1, 1}), "01-River, up.wvd");
  EXPECT_EQ(RowFileName(11, {SequenceRole::Sample, "a/b\\c", {}, 1, 1}), "12-a_b_c.wvd");
  // The name's first dot becomes an underscore, leaving '_.' before the '.wvd' ending, so the name
  // part can't stand for the parent folder.
  EXPECT_EQ(RowFileName(99, {SequenceRole::Sample, "..", {}, 1, 1}), "100-_..wvd");
  // A row that was cut short gets a different name, so its points don't take the place of the
  // complete row's file.
  EXPECT_EQ(InterruptedRowFileName(2, {SequenceRole::Sample, "S", {}, 1, 1}), "03-S.interrupted.wvd");
}

TEST(SequenceFiles, TheFirstRowToMeasureIsTheFirstWithoutAReadableDataFile) {
  test::TempFolder folder;
  const Sequence rows{{SequenceRole::Standard, "A", 1e-4, 1, 1},
                      {SequenceRole::Standard, "B", 1e-3, 1, 2},
                      {SequenceRole::Sample, "C", {}, 1, 3}};
  // The result is an index into the rows; in an empty folder that is the first row, 0.
  EXPECT_EQ(FirstRowToMeasure(rows, folder.path()), 0u);
  PointSeries series;
  series.Append(DataPoint::Make(0, 0.1));
  ASSERT_TRUE(WriteDataFile(folder.path() / RowFileName(0, rows[0]), series, DefaultMethodRecord()));
  EXPECT_EQ(FirstRowToMeasure(rows, folder.path()), 1u);
  // A damaged file is not a complete row.
  std::ofstream(folder.path() / RowFileName(1, rows[1]), std::ios::binary) << "half";
  // The file of row B exists but can't be read as data, so the answer stays 1: existence alone is
  // not enough.
  EXPECT_EQ(FirstRowToMeasure(rows, folder.path()), 1u);
  ASSERT_TRUE(WriteDataFile(folder.path() / RowFileName(1, rows[1]), series, DefaultMethodRecord()));
  ASSERT_TRUE(WriteDataFile(folder.path() / RowFileName(2, rows[2]), series, DefaultMethodRecord()));
  // With all three rows readable the result is the number of rows, one past the last index, so a
  // caller must check it before using it as an index.
  EXPECT_EQ(FirstRowToMeasure(rows, folder.path()), 3u);
}

}  // namespace
}  // namespace marvane
