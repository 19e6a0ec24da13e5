#include "calibration/calibration_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration/calibration_fit.h"
#include "units/value_text.h"

namespace marvane {
namespace {

CalibrationEntry Entry(CalibrationRole role, double concentration, std::string name, std::vector<double> heights) {
  CalibrationEntry e;
  e.role = role;
  e.concentration = concentration;
  e.sampleName = std::move(name);
  e.heights = std::move(heights);
  return e;
}

CalibrationEntry Standard(double c, std::vector<double> heights) {
  return Entry(CalibrationRole::Standard, c, "", std::move(heights));
}
CalibrationEntry Sample(std::string name, std::vector<double> heights) {
  return Entry(CalibrationRole::Sample, 0.0, std::move(name), std::move(heights));
}

// The line S = 59, a = 247.4 of calibration_fit_test (worked there by hand); the
// sample figures are from tests/data/calibration_expected.py, rounded here by hand.
TEST(CalibrationReport, NernstianLineWithStandardsAndSamples) {
  Calibration c;
  c.entries = {Standard(1e-4, {10, 12}),   Standard(1e-3, {72}),  Standard(1e-2, {128, 130}),
               Sample("River", {99, 101}), Sample("trace", {-5}), Sample("none", {})};
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(CalibrationReport(c, r),
            "Calibration: Nernstian line h = a + S*log10(c)\n"
            "Slope S:\t59.00 +/- 0.77 mV/decade\n"
            "Intercept a:\t247.40 +/- 2.42 mV\n"
            "r^2:\t0.99948\n"
            "Residual SD:\t1.55 mV (5 points, 3 degrees of freedom)\n"
            "Limit of detection:\t6.409e-05 mol/L (baseline 0.00 mV)\n"
            "\n"
            "Standards\n"
            "Concentration [mol/L]\tPeaks\tMean height [mV]\tFitted [mV]\tResidual [mV]\n"
            "1.000e-04\t2\t11.00\t11.40\t-0.40\n"
            "1.000e-03\t1\t72.00\t70.40\t1.60\n"
            "1.000e-02\t2\t129.00\t129.40\t-0.40\n"
            "\n"
            "Samples\n"
            "Sample\tPeaks\tMean height [mV]\tConcentration [mol/L]\tSD [mol/L]\tRSD [%]\t95 % interval [mol/L]\tNote\n"
            "River\t2\t100.00\t3.175e-03\t1.753e-04\t5.52\t2.684e-03 .. 3.756e-03\t\n"
            "trace\t1\t-5.00\t5.273e-05\t-\t-\t4.131e-05 .. 6.730e-05\t"
            "Below the limit of detection. Outside the standards' range: extrapolated.\n"
            "none\t0\t-\t-\t-\t-\t-\tNo peak heights.\n");
}

// The noisy extended case of calibration_fit_test: S = 58.089 +- 0.221, K = 2.0133e-6
// +- 3.49e-8, asymptote a = -S log10(K) = 58.0894 * 5.69608 = 330.88 mV.
TEST(CalibrationReport, ExtendedFormShowsKAndItsAsymptote) {
  const double heights[] = {1.529, 1.029, 9.813, 10.313, 45.633, 44.833, 99.239, 98.439, 156.491, 156.991};
  Calibration c;
  c.model = CalibrationModel::Extended;
  c.concentrationUnit = "mmol/L";
  for (int i = 0; i < 5; ++i)
    c.entries.push_back(Standard(1e-7 * std::pow(10.0, i), {heights[2 * i], heights[2 * i + 1]}));
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  const std::string report = CalibrationReport(c, r);
  for (const char* line :
       {"Calibration: extended form h = S*log10(1 + c/K)\n", "\nSlope S:\t58.09 +/- 0.22 mV/decade\n",
        "\nK:\t2.013e-06 +/- 3.492e-08 mmol/L\n", "\nNernstian asymptote a:\t330.88 mV\n", "\nr^2:\t0.99997\n",
        "\nResidual SD:\t0.39 mV (10 points, 8 degrees of freedom)\n",
        "\nLimit of detection:\t2.013e-06 mmol/L (baseline 0.00 mV)\n", "\nConcentration [mmol/L]\tPeaks\t",
        "\n1.000e-07\t2\t1.28\t"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  }
  EXPECT_NE(report.find("\nGauss-Newton steps:\t" + std::to_string(r.iterations) + "\n"), std::string::npos);
  EXPECT_EQ(report.find("Intercept"), std::string::npos);
}

TEST(CalibrationReport, FailureAndOneDegreeOfFreedom) {
  Calibration c;
  c.entries = {Standard(1e-3, {50}), Standard(1e-2, {110})};
  EXPECT_EQ(CalibrationReport(c, FitCalibration(c)),
            "Calibration: Nernstian line h = a + S*log10(c)\n"
            "No fit: The calibration needs standards of three different concentrations at least: two leave no "
            "degree of freedom for the uncertainties.\n");

  // Three points on a line: s = 0, so the errors are 0; an empty unit has no brackets.
  c.concentrationUnit.clear();
  c.entries = {Standard(1e-3, {60}), Standard(1e-2, {118}), Standard(1e-1, {176}), Sample("s", {89})};
  const std::string report = CalibrationReport(c, FitCalibration(c));
  EXPECT_NE(report.find("\nSlope S:\t58.00 +/- 0.00 mV/decade\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nIntercept a:\t234.00 +/- 0.00 mV\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nr^2:\t1.00000\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nResidual SD:\t0.00 mV (3 points, 1 degrees of freedom)\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nConcentration\tPeaks\t"), std::string::npos) << report;
  // One peak: no spread; the interval of a perfect line has no width.
  EXPECT_NE(report.find("\ns\t1\t89.00\t3.162e-03\t-\t-\t3.162e-03 .. 3.162e-03\t\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Note:"), std::string::npos);
}

// A result made by hand, so that every field's place and form is known.
CalibrationResult HandResult() {
  CalibrationResult r;
  r.ok = true;
  r.model = CalibrationModel::Extended;
  r.slope = 59.16;
  r.slopeError = 0.5;
  r.intercept = 354.96;
  r.interceptError = std::nan("");
  r.k = 1e-6;
  r.kError = 2e-8;
  r.rSquared = 0.99971281;
  r.residualSd = 1.25;
  r.points = 5;
  r.degreesOfFreedom = 3;
  r.detectionLimit = 2.0991e-5;
  r.standards = {StandardRow{0, 1e-4, 2, 40, 40.5, -0.5, {}}};
  SampleRow one{2, "River, \"east\"", 2, 69.5, 3.16227766e-4, 0, 0, 2.79e-4, 3.58e-4, false, ""};
  SampleRow two{1,
                "Tap\tA\n",
                1,
                128.5,
                0.0031622777,
                std::nan(""),
                std::nan(""),
                0.0027,
                0.0037,
                true,
                "Outside the standards' range: extrapolated."};
  r.samples = {one, two};
  return r;
}

TEST(CalibrationResultLines, TabSeparatedWithSixDigits) {
  CalibrationResult r = HandResult();
  EXPECT_EQ(CalibrationResultLines(r),
            "slope\t59.16\n"
            "intercept\t354.96\n"
            "r2\t0.999713\n"
            "lod\t2.0991e-05\n"
            "K\t1e-06\n"
            "sample\tRiver, \"east\"\t0.000316228\t0\t0\t0.000279\t0.000358\n"
            "sample\tTap A \t0.00316228\t-\t-\t0.0027\t0.0037\n"
            "heights\tzero\n"
            "slope_percent\t0\tfail\n");
  r.model = CalibrationModel::Nernst;
  r.samples.clear();
  EXPECT_EQ(CalibrationResultLines(r),
            "slope\t59.16\nintercept\t354.96\nr2\t0.999713\nlod\t2.0991e-05\nheights\tzero\nslope_percent\t0\tfail\n");
  EXPECT_EQ(ResultNumber(123456789), "1.23457e+08");
  EXPECT_EQ(ResultNumber(-0.000012345678), "-1.23457e-05");
}

// The line h = 276 + 59 log10(c) of the tool's tests: a check at 1e-3 standing 1 mV above
// it, found at 10^(1/59) times its concentration; blanks with their mean height.
TEST(CalibrationCsv, ChecksAndBlanksHaveTheirRows) {
  Calibration c;
  CalibrationEntry check = Standard(1e-3, {100});
  check.role = CalibrationRole::Check;
  check.sampleName = "C1";
  check.filePath = "c.wvd";
  CalibrationEntry blank;
  blank.role = CalibrationRole::Blank;
  blank.filePath = "b.wvd";
  blank.heights = {1, 2};
  c.entries = {Standard(1e-4, {40}), Standard(1e-3, {99}), Standard(1e-2, {158}), check, blank};
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  const std::string csv = CalibrationCsv(c, r);
  EXPECT_NE(csv.find("\r\n4,c.wvd,check,C1,0.001,1,100,99,1," + ShortestNumberText(r.checks[0].found) +
                     ",,,,,Recovery 103.98 %: pass\r\n5,b.wvd,blank,,,2,1.5,,,,,,,,\r\n"),
            std::string::npos)
      << csv;

  // Names, a file and a unit that a spreadsheet would run as formulas are text.
  c.entries[3].sampleName = "=HYPERLINK(\"http://x\")";
  c.entries[4].filePath = "-b.wvd";
  c.concentrationUnit = "@unit";
  const std::string guarded = CalibrationCsv(c, FitCalibration(c));
  for (const char* field : {"\r\n4,c.wvd,check,\"'=HYPERLINK(\"\"http://x\"\")\",", "\r\n5,'-b.wvd,blank,", "\r\nlod,",
                            ",'@unit\r\n", "concentration [@unit]"})
    EXPECT_NE(guarded.find(field), std::string::npos) << field << "\n" << guarded;
}

// The quality as tables. Blanks 1, 2, 3 mV; standards in pairs 40/42, 100/102, 158/160
// on the line h = 277.33 + 59 log10(c) through their means 41, 101, 159 (by hand); a
// check at 1e-3 of 101.5 and 100.5 mV right after the highest standard.
//   Lack of fit: the means stand -1/3, 2/3, -1/3 mV off the line, 2 peaks each: 4/3 on
//   1 df; the pairs' pure error 6 on 3 df: F = 2/3, p = P(|t3| > 0.8165) = 0.474.
//   Slope check: 59 of Nernst's 59.159 mV/decade at 25 C, 99.7 %.
//   Blanks: mean 2, SD 1, so 5 mV: 10^((5 - 277.33) / 59) = 2.422e-05.
//   Check: 0.67 mV above the line, found 10^(0.667 / 59) = 1.0264 times its concentration.
//   Carry-over: its first peak 1 mV above its second on a step of 159 - 101 mV, 1.72 %.
// Its run had 3 injections and gave 2 peaks: a warning.
TEST(QualityTables, TheQualityOfACalibrationWithBlanksReplicatesAndACheck) {
  Calibration c;
  c.analysis.heights = HeightRule::Baseline;
  c.drift = DriftCorrection::Checks;
  CalibrationEntry blank = Entry(CalibrationRole::Blank, 0, "", {1, 2, 3});
  CalibrationEntry check = Entry(CalibrationRole::Check, 1e-3, "C1", {101.5, 100.5});
  check.filePath = "c.wvd";
  check.injections = 3;
  c.entries = {blank, Standard(1e-4, {40, 42}), Standard(1e-3, {100, 102}), Standard(1e-2, {158, 160}), check};
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  const struct {
    std::string name, title;
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
  } expected[] = {
      {"quality",
       "Quality",
       {},
       {{"Heights from:", "the baseline before each peak"},
        {"Temperature:", "25.0 C, z = 1"},
        // The blanks 1, 2, 3 mV: 2 t(0.95, 2) sqrt(1 + 1/3 + the line's variance there) above
        // their mean of 2 mV, solved apart.
        {"Limit of detection from the blanks:", "3.128e-05 mol/L"}}},
      {"slope",
       "Slope check",
       {"Slope [mV/decade]", "Nernstian slope [mV/decade]", "Of Nernstian [%]", "Limits [%]", "Result"},
       {{"59.00", "59.16", "99.7", "95.0 .. 105.0", "pass"}}},
      {"lackOfFit",
       // The middle standard's mean, 101 mV, lies 2/3 mV above the line: 10^(2/3 / 59) is 2.64 % high.
       "Lack of fit (F test, not linear at p < 0.05 and a size above 1.0 %)",
       {"F", "df lack of fit", "df pure error", "p", "Size [%]", "Result"},
       {{"0.6667", "1", "3", "0.474", "2.64", "pass"}}},
      {"checks",
       "Checks (limit +/- 5.0 %, samples corrected for drift)",
       {"Check", "Peaks", "Concentration [mol/L]", "Found [mol/L]", "Recovery [%]", "Limits [%]", "Sensitivity [%]",
        "Result"},
       // C1's mean 101 mV over the line's 100.33 mV at 1e-3.
       {{"C1", "2", "1.000e-03", "1.026e-03", "102.64", "95.0 .. 105.0", "100.66", "pass"}}},
      {"carryOver",
       // C1's first result, 10^((101.5 - a) / 59), over its own 10^((100.5 - a) / 59), on the
       // step up to the 1e-2 standard's 10^((159 - a) / 59), a = 277.33.
       "Carry-over (limit 1.0 %)",
       {"Entry", "After", "Carry-over [%]", "Limit [%]", "Result"},
       {{"C1", "Entry 4", "0.45", "1.0", "pass"}}},
      {"warnings", "Warnings", {"Warning"}, {{"Entry 5 (c.wvd): 3 injections, 2 peaks: peaks merged?"}}},
  };
  const std::vector<ResultTable> tables = QualityTables(c, r);
  ASSERT_EQ(tables.size(), std::size(expected));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(tables[i].name, expected[i].name);
    EXPECT_EQ(tables[i].title, expected[i].title);
    EXPECT_EQ(tables[i].headings, expected[i].headings);
    EXPECT_EQ(tables[i].rows, expected[i].rows);
  }
  // The report and the lines for scripts keep the warning as before.
  EXPECT_NE(CalibrationReport(c, r).find("\nNote: Entry 5 (c.wvd): 3 injections, 2 peaks: peaks merged?\n"),
            std::string::npos);
}

// 59 of Nernst's 59.16 mV/decade with one peak a standard: no lack-of-fit test, which the
// settings say; no checks, carry-over or warnings, so no tables of them; none without a fit.
TEST(QualityTables, TablesWithNothingToShowAreLeftOut) {
  Calibration c;
  c.entries = {Standard(1e-4, {40}), Standard(1e-3, {99}), Standard(1e-2, {158})};
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  const std::vector<ResultTable> tables = QualityTables(c, r);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].rows,
            (std::vector<std::vector<std::string>>{{"Heights from:", "zero"},
                                                   {"Temperature:", "25.0 C, z = 1"},
                                                   {"Lack of fit:", "not tested (needs replicate peaks)"}}));
  EXPECT_EQ(tables[1].name, "slope");
  EXPECT_EQ(tables[1].rows[0][2], "99.7");
  CalibrationResult failed;
  failed.error = "Too few standards.";
  EXPECT_TRUE(QualityTables(c, failed).empty());
  EXPECT_TRUE(CalibrationTables(c, failed).empty());
}

// A table as text: title, headings and rows tab-separated; a table without headings is
// its title and its label-value lines. The fit's lines are such a table.
TEST(ResultTableText, TitleHeadingsAndRowsOneLineEach) {
  EXPECT_EQ(ResultTableText({"Carry-over", {"Entry", "Result"}, {{"C1", "fail"}, {"C2", "pass"}}, ""}),
            "Carry-over\nEntry\tResult\nC1\tfail\nC2\tpass\n");
  EXPECT_EQ(ResultTableText({"Quality", {}, {{"Heights from:", "zero"}}, ""}), "Quality\nHeights from:\tzero\n");
  Calibration c;
  c.entries = {Standard(1e-4, {40}), Standard(1e-3, {99}), Standard(1e-2, {158})};
  const CalibrationResult r = FitCalibration(c);
  const ResultTable fit = CalibrationFitTable(c, r);
  EXPECT_TRUE(fit.headings.empty());
  ASSERT_EQ(fit.rows.size(), 5u);
  EXPECT_EQ(fit.rows[0], (std::vector<std::string>{"Slope S:", "59.00 +/- 0.00 mV/decade"}));
  EXPECT_EQ(ResultTableText(fit), CalibrationFitText(c, r));
  CalibrationResult failed;
  failed.error = "Too few standards.";
  EXPECT_EQ(CalibrationFitTable(c, failed).rows,
            (std::vector<std::vector<std::string>>{{"No fit:", "Too few standards."}}));
  EXPECT_EQ(CalibrationFitText(c, failed),
            "Calibration: Nernstian line h = a + S*log10(c)\nNo fit: Too few standards.\n");
}

TEST(CalibrationCsv, QuotedFieldsInTheOrderOfTheEntries) {
  Calibration c;
  c.concentrationUnit = "mol/L";
  c.entries = {Standard(1e-4, {40, 41}), Sample("Tap", {128.5}), Sample("River", {69.5, 69.5})};
  c.entries[0].filePath = "/runs/low.wvd";
  c.entries[1].filePath = "/runs/tap.wvd";
  c.entries[2].filePath = "/runs/a,b.wvd";
  EXPECT_EQ(CalibrationCsv(c, HandResult()),
            "quantity,value,standard error,unit\r\n"
            "model,extended,,\r\n"
            "slope,59.16,0.5,mV/decade\r\n"
            "intercept,354.96,,mV\r\n"
            "K,1e-06,2e-08,mol/L\r\n"
            "r2,0.99971281,,\r\n"
            "residual SD,1.25,,mV\r\n"
            "points,5,,\r\n"
            "lod,2.0991e-05,,mol/L\r\n"
            "\r\n"
            "entry,file,role,name,concentration [mol/L],peaks,mean height [mV],fitted height [mV],residual [mV],"
            "found concentration [mol/L],SD [mol/L],RSD [%],95 % low [mol/L],95 % high [mol/L],note\r\n"
            "1,/runs/low.wvd,standard,,1e-04,2,40,40.5,-0.5,,,,,,\r\n"
            "2,/runs/tap.wvd,sample,\"Tap\tA\n\",,1,128.5,,,0.0031622777,,,0.0027,0.0037,"
            "Below the limit of detection. Outside the standards' range: extrapolated.\r\n"
            "3,\"/runs/a,b.wvd\",sample,\"River, \"\"east\"\"\",,2,69.5,,,0.000316227766,0,0,0.000279,0.000358,\r\n");
  CalibrationResult failed;
  failed.error = "Entry 2 (x.wvd) has no peak heights.";
  EXPECT_EQ(CalibrationCsv(c, failed),
            "quantity,value,standard error,unit\r\nmodel,line,,\r\nno fit,Entry 2 (x.wvd) has no peak heights.,,\r\n");
}

}  // namespace
}  // namespace marvane
