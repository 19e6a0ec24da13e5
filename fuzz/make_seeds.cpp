// Writes the seed corpus of the fuzz targets: a few valid files and a few damaged ones.
//   make_fuzz_seeds OUTDIR   (fills OUTDIR/data_file_fuzz, OUTDIR/settings_fuzz,
//                             OUTDIR/calibration_fuzz, OUTDIR/device_settings_fuzz and OUTDIR/journal_fuzz)

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "common/atomic_file.h"
#include "config/settings.h"
#include "data/data_file.h"
#include "journal/journal_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Prints a failed write's reason and hands back its ok flag. main collects the flags with &=,
// which does not short-circuit, so one failed seed does not keep the later ones from being
// written.
bool Report(const marvane::FileResult& r) {
  if (!r) std::fprintf(stderr, "%s\n", r.error.c_str());
  return r.ok;
}

bool Put(const std::filesystem::path& path, const Bytes& bytes) {
  return Report(marvane::WriteFileAtomically(path, bytes));
}

bool Put(const std::filesystem::path& path, const std::string& text) {
  return Report(marvane::WriteFileAtomically(path, text));
}

// Sets no role, so the entry keeps the one a new CalibrationEntry starts with, while the samples
// below set theirs.
marvane::CalibrationEntry Standard(double concentration, std::vector<double> heights) {
  marvane::CalibrationEntry e;
  e.filePath = "/data/runs/std.wvd";
  e.concentration = concentration;
  e.heights = std::move(heights);
  return e;
}

// Nernstian standards with replicates and two samples, one with chosen peaks.
marvane::Calibration NitrateCalibration() {
  marvane::Calibration c;
  // The means rise by about 59 for each tenfold concentration: about 20.1, 79.2 and 137.9. The
  // river's heights, near 101.5, lie between the last two, so its concentration falls inside the
  // range of the standards.
  c.entries = {Standard(1e-5, {20.1, 19.7, 20.4}), Standard(1e-4, {78.9, 79.5}), Standard(1e-3, {138.2, 137.6})};
  marvane::CalibrationEntry river;
  river.role = marvane::CalibrationRole::Sample;
  // The backslash here and the tab and outer spaces in the name have to survive escaping in the
  // JSON text, and must not be trimmed, if the calibration is to read back equal.
  river.filePath = "/data/river \\ 2.wvd";
  river.sampleName = " River\tA ";
  river.peakNumbers = {2, 3, 4};
  river.heights = {101.5, 100.9, 102.2};
  marvane::CalibrationEntry blank;
  blank.role = marvane::CalibrationRole::Sample;
  blank.sampleName = "blank";
  // main encodes this calibration for the folder /data. This path lies outside it while the
  // river's lies inside, so both kinds of path reach the encoder.
  blank.filePath = "/elsewhere/blank.wvd";
  c.entries.push_back(river);
  c.entries.push_back(blank);
  return c;
}

// The extended form over the bend: S = 58, K = 2e-6 with small offsets.
marvane::Calibration BentCalibration() {
  marvane::Calibration c;
  c.model = marvane::CalibrationModel::Extended;
  c.concentrationUnit = "mg/L";
  // The means follow about 330.5 + 58 * log10(c + 2e-6). From 1e-7 to 1e-6 they rise by only 8.8,
  // since K outweighs c, but from 1e-4 to 1e-3 by 57.9, nearly the full slope.
  c.entries = {Standard(1e-7, {1.529, 1.029}), Standard(1e-6, {9.813, 10.313}), Standard(1e-5, {45.633, 44.833}),
               Standard(1e-4, {99.239, 98.439}), Standard(1e-3, {156.491, 156.991})};
  marvane::CalibrationEntry sample;
  sample.role = marvane::CalibrationRole::Sample;
  sample.sampleName = "well";
  sample.heights = {80.0, 81.2, 79.5};
  c.entries.push_back(sample);
  return c;
}

// Low byte first: 0x0102 is stored as 02 01. The cast to unsigned before the shift gives a
// negative value's high byte without its sign. Nothing checks the range, so at + 1 must lie inside
// b.
void SetWord(Bytes& b, std::size_t at, std::int16_t value) {
  b[at] = static_cast<std::uint8_t>(value);
  b[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
}

marvane::PointSeries Series(int points) {
  marvane::PointSeries s;
  for (int i = 0; i < points; ++i) s.Append(marvane::DataPoint::Make(i * 0.5, 0.1 * (i % 7) - 0.3));
  return s;
}

// A method with texts that are not the defaults and leftovers after terminators.
marvane::MethodRecord OddMethod() {
  marvane::MethodRecord m = marvane::DefaultMethodRecord();
  m.timeMinText.set("500 ms");
  // The order matters: the longer text goes in first, so that the shorter one set next leaves part
  // of it behind the new end.
  m.timeMaxText.set("120 min and more");
  m.timeMaxText.set("120 min");
  m.potentialMinText.set("-500");
  m.potentialMaxText.set("500 mV");
  m.potentialShift = *marvane::Real48::FromDouble(0.01);
  m.damping.set(35);
  m.description[0].set("1996.03.07");
  m.description[2].set("River \xC3\xA9");  // stored as the Latin-1 byte E9
  m.valveProgram.switchTimes[3].set("1,2,3,4,5");
  return m;
}

// A run of five points with a pause, a resume and the stop.
marvane::JournalContents JournalOfARun() {
  marvane::JournalContents j;
  j.header.startMs = 1700000000123;
  j.header.startFolder = "/home/lab/data";
  j.header.method = OddMethod();
  j.points = Series(5).points();
  // The last number is how many points come before the mark: the pause and the resume both follow
  // the second point, the stop follows all 5. These counts must not fall from one mark to the
  // next, nor exceed the number of points.
  j.marks = {{marvane::JournalRecordKind::Paused, 1700000002000, 2},
             {marvane::JournalRecordKind::Resumed, 1700000010000, 2},
             {marvane::JournalRecordKind::Stopped, 1700000015000, 5}};
  return j;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUTDIR\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path out = argv[1];
  const fs::path data = out / "data_file_fuzz";
  const fs::path settings = out / "settings_fuzz";
  const fs::path calibration = out / "calibration_fuzz";
  // Without an error_code argument a failure throws and ends the program before any seed is
  // written. Folders that already exist are accepted, so the tool can be run again.
  fs::create_directories(data);
  fs::create_directories(settings);
  fs::create_directories(calibration);
  const fs::path device = out / "device_settings_fuzz";
  fs::create_directories(device);
  const fs::path journal = out / "journal_fuzz";
  fs::create_directories(journal);
  bool ok = true;

  const marvane::MethodRecord standard = marvane::DefaultMethodRecord();
  const Bytes empty = marvane::EncodeDataFile(marvane::PointSeries{}, standard);
  const Bytes three = marvane::EncodeDataFile(Series(3), standard);
  ok &= Put(data / "empty.wvd", empty);
  ok &= Put(data / "three.wvd", three);
  ok &= Put(data / "odd_method.wvd", marvane::EncodeDataFile(Series(40), OddMethod()));
  marvane::PointSeries small;
  small.Reset(Series(4).points(), 5, 2);
  ok &= Put(data / "small_capacity.wvd", marvane::EncodeDataFile(small, standard));

  Bytes cut = three;
  cut.resize(cut.size() - 7);
  ok &= Put(data / "cut.wvd", cut);
  Bytes misplaced = three;
  SetWord(misplaced, 22, marvane::kMethodSnapshotTypeId);
  ok &= Put(data / "snapshot_inside.wvd", misplaced);
  Bytes countZero = empty;
  SetWord(countZero, 2, 0);
  ok &= Put(data / "count_zero.wvd", countZero);
  Bytes trailing = three;
  // The object itself is whole and the decoder does not read past it, so encoding gives back the
  // file without this last byte.
  trailing.push_back(0);
  ok &= Put(data / "trailing.wvd", trailing);

  marvane::SettingsFile file = marvane::DefaultSettingsFile();
  // begin points into file itself, not at a copy: defaults takes its bytes now, and the same
  // pointer gives the changed bytes for methods.ini below.
  const auto* begin = reinterpret_cast<const std::uint8_t*>(&file);
  const Bytes defaults(begin, begin + sizeof file);
  ok &= Put(settings / "default.ini", defaults);
  file.table.records[3] = OddMethod();
  file.table.methodNames[3].set("River");
  file.table.methodCount = 3;
  file.table.currentMethod = 3;
  ok &= Put(settings / "methods.ini", Bytes(begin, begin + sizeof file));
  Bytes badIndex = defaults;
  // The offset is counted within MethodTable but used on the whole file's bytes, so it is right
  // only while the table stands at the start of SettingsFile.
  badIndex[offsetof(marvane::MethodTable, currentMethod)] = 10;
  ok &= Put(settings / "bad_index.ini", badIndex);
  ok &= Put(settings / "short.ini", Bytes(defaults.begin(), defaults.begin() + 1000));

  const std::string nitrate = marvane::EncodeCalibration(NitrateCalibration(), "/data");
  ok &= Put(calibration / "nitrate.cal", nitrate);
  ok &= Put(calibration / "bent.cal", marvane::EncodeCalibration(BentCalibration()));
  ok &= Put(calibration / "cut.cal", nitrate.substr(0, nitrate.size() / 2));
  ok &= Put(calibration / "issue_example.cal",
            std::string("{\"version\": 1, \"unit\": \"mol/L\", \"model\": \"line\", \"entries\": [{\"file\": "
                        "\"std1.wvd\", \"role\": \"standard\", \"concentration\": 1e-5, \"peaks\": \"all\"}, "
                        "{\"file\": \"s1.wvd\", \"role\": \"sample\", \"name\": \"S1\", \"peaks\": [1, 2, 3]}]}"));
  ok &= Put(
      calibration / "hand_written.cal",
      std::string("\xEF\xBB\xBF{\r\n \"version\" : 1.0, \"later\": {\"x\": [null, true]},\r\n \"entries\":[{\"file\":"
                  "\"../runs/a\\u00e9.wvd\",\"role\":\"standard\",\"concentration\":1E+3,\"peaks\":[7]}]}\r\n"));
  // JSON has no \x escape. The doubled backslash puts these characters into the text as they are,
  // instead of letting C++ turn them into an A.
  ok &= Put(calibration / "bad_escape.cal", std::string("{\"version\": 1, \"entries\": [], \"unit\": \"a\\x41\"}"));
  ok &= Put(calibration / "trailing_comma.cal", std::string("{\"version\": 1, \"entries\": [],}"));
  ok &= Put(calibration / "surrogate.cal", std::string("{\"version\": 1, \"entries\": [], \"unit\": \"\\ud834x\"}"));
  ok &= Put(calibration / "no_concentration.cal",
            std::string("{\"version\": 1, \"entries\": [{\"file\": \"a.wvd\", \"role\": \"standard\"}]}"));
  ok &= Put(
      calibration / "duplicate_peak.cal",
      std::string("{\"version\": 1, \"entries\": [{\"file\": \"a.wvd\", \"role\": \"sample\", \"peaks\": [2, 2]}]}"));
  ok &= Put(calibration / "deep.cal", std::string(200, '[') + std::string(200, ']'));
  ok &=
      Put(calibration / "undetermined.cal",
          std::string("{\"version\": 1, \"model\": \"extended\", \"entries\": [{\"file\": \"a\", \"role\": "
                      "\"standard\", \"concentration\": 1}, {\"file\": \"b\", \"role\": \"standard\", "
                      "\"concentration\": 10}, {\"file\": \"c\", \"role\": \"standard\", \"concentration\": 1e300}]}"));

  // rtqdev.ini: the simulation's kind of text, other line ends, Latin-1, and files longer
  // than the dialog's 2000 characters (cut inside a line, before a line break, in UTF-8).
  ok &= Put(device / "crlf.ini", std::string("; simulated line\r\n[sample]\r\nvalve = 2\r\nconcentration = 0.0005\r\n"
                                             "[line]\r\ndelay = 3\r\n"));
  ok &= Put(device / "mixed_ends.ini", std::string("[meter]\nconversion = 1\r\n\r[modules]\rtimer = absent"));
  // The literal is split because C is a hex digit: joined, \xB0C would be read as one escape. The
  // lone byte B0 is a degree sign in Latin-1 and is not valid UTF-8.
  ok &= Put(device / "latin1.ini", std::string("; 25 \xB0"
                                               "C\r\n[electrode]\r\ne0 = 354.96\r\n"));
  std::string lines;
  // Each line has 2 + 46 + 2 = 50 bytes, so 41 lines make 2050. Even with a line break counted as
  // one character they make 2009, still over 2000.
  for (int i = 0; i < 41; ++i) lines += "; " + std::string(46, static_cast<char>('a' + i % 26)) + "\r\n";
  ok &= Put(device / "long.ini", lines);
  // The 1999 letters leave room for one more character, and the line break comes right there.
  ok &= Put(device / "long_line.ini", std::string(1999, 'x') + "\r\ny = 1\r\n");
  std::string micro;
  for (int i = 0; i < 2001; ++i) micro += "\xC2\xB5";
  ok &= Put(device / "utf8_long.ini", micro);

  const marvane::JournalContents run = JournalOfARun();
  const Bytes whole = marvane::EncodeJournal(run);
  ok &= Put(journal / "run.mrj", whole);
  marvane::JournalContents headerOnly = run;
  headerOnly.points.clear();
  headerOnly.marks.clear();
  const Bytes header = marvane::EncodeJournal(headerOnly);
  ok &= Put(journal / "header_only.mrj", header);
  ok &= Put(journal / "cut.mrj", Bytes(whole.begin(), whole.end() - 5));
  Bytes damagedRecord = whole;
  // The length of the header-only journal tells where the records start. Two point records further
  // on, one bit is flipped in the record that follows; XOR changes the byte whatever it held.
  damagedRecord[header.size() + 2 * marvane::kPointRecordBytes + 5] ^= 0x10;
  ok &= Put(journal / "damaged_record.mrj", damagedRecord);
  Bytes otherVersion = whole;
  otherVersion[8] = 2;
  ok &= Put(journal / "other_version.mrj", otherVersion);
  Bytes damagedHeader = whole;
  damagedHeader[40] ^= 0x01;
  ok &= Put(journal / "damaged_header.mrj", damagedHeader);
  ok &= Put(journal / "header_cut.mrj", Bytes(header.begin(), header.begin() + 30));
  return ok ? 0 : 1;
}
