// The command line of marvane and its working folder: the parser, the folder rule, and
// the program itself answering --help, --version and wrong arguments without a display.

#include "command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "drivers/loader/device_factory.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;
using Action = CommandLine::Action;

// One row of the table. The arguments start after the program's name, so the empty row is a start
// with no arguments at all. The optionals keep "not given" apart from a given value, and both are
// compared only when the action isn't Error; in the error rows they stand as none without being
// checked.
struct ParseCase {
  std::vector<std::string> args;
  Action action;
  std::optional<std::string> workingFolder;
  std::optional<std::string> deviceLibrary;
  // The bare message, without the "marvane: " in front and the "Try" line behind, which
  // UsageErrorText adds. It is compared in every row, so a row that succeeds also demands an empty
  // error.
  std::string error;
};

TEST(ParseCommandLine, CasesTable) {
  const std::optional<std::string> none;
  // Order matters in the mixed rows: the first argument that settles the outcome ends the parse.
  // "--version" before "--bogus" gives Version and keeps the folder "W" read earlier, while
  // "--bogus" before "--help" gives Error.
  const std::vector<ParseCase> cases = {
      {{}, Action::Run, none, none, ""},
      {{"--working-folder", "Marvane"}, Action::Run, "Marvane", none, ""},
      {{"--working-folder=Data/run 1"}, Action::Run, "Data/run 1", none, ""},
      {{"--device-library", "/opt/maker/fia.so", "--working-folder=W"}, Action::Run, "W", "/opt/maker/fia.so", ""},
      // Unambiguous prefixes, as getopt_long takes them.
      {{"--work=A", "--dev", "drv.so"}, Action::Run, "A", "drv.so", ""},
      // The last of a repeated option counts.
      {{"--working-folder", "A", "--working-folder", "B"}, Action::Run, "B", none, ""},
      // The next argument is the value even when it looks like an option.
      {{"--working-folder", "--help"}, Action::Run, "--help", none, ""},
      // Qt's own options, one dash or two, with their values, are left for QApplication.
      {{"-platform", "offscreen", "--working-folder", "W", "-reverse"}, Action::Run, "W", none, ""},
      {{"-style=Fusion", "--platform", "xcb", "-display", ":1"}, Action::Run, none, none, ""},
      {{"--help"}, Action::Help, none, none, ""},
      {{"--he"}, Action::Help, none, none, ""},
      {{"--version"}, Action::Version, none, none, ""},
      {{"--working-folder", "W", "--version", "--bogus"}, Action::Version, "W", none, ""},
      {{"--bogus", "--help"}, Action::Error, none, none, "unrecognized option '--bogus'"},
      {{"--bogus=1"}, Action::Error, none, none, "unrecognized option '--bogus=1'"},
      {{"--working-folder"}, Action::Error, none, none, "option '--working-folder' requires an argument"},
      {{"--work"}, Action::Error, none, none, "option '--working-folder' requires an argument"},
      {{"--device-library"}, Action::Error, none, none, "option '--device-library' requires an argument"},
      {{"--working-folder="}, Action::Error, none, none, "option '--working-folder' requires a non-empty argument"},
      {{"--device-library", ""}, Action::Error, none, none, "option '--device-library' requires a non-empty argument"},
      {{"--help=yes"}, Action::Error, none, none, "option '--help' doesn't allow an argument"},
      {{"--vers=2"}, Action::Error, none, none, "option '--version' doesn't allow an argument"},
      {{"-x"}, Action::Error, none, none, "invalid option -- 'x'"},
      {{"-working-folder", "W"}, Action::Error, none, none, "invalid option -- 'w'"},
      {{"run.wvd"}, Action::Error, none, none, "extra operand 'run.wvd'"},
      {{"-"}, Action::Error, none, none, "extra operand '-'"},
      {{"--", "--help"}, Action::Error, none, none, "extra operand '--help'"},
      {{"--="}, Action::Error, none, none, "unrecognized option '--='"},
  };
  for (const ParseCase& c : cases) {
    std::string shown;
    // The brackets make empty arguments and inner spaces visible: {"--device-library", ""} shows
    // as "[--device-library] [] ".
    for (const std::string& a : c.args) shown += "[" + a + "] ";
    // All rows share the same EXPECT lines, so without this trace a failure wouldn't tell which
    // row it came from.
    SCOPED_TRACE(shown);
    const CommandLine parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.error, c.error);
    if (c.action != Action::Error) {
      EXPECT_EQ(parsed.workingFolder, c.workingFolder);
      EXPECT_EQ(parsed.deviceLibrary, c.deviceLibrary);
    }
  }
}

// --store names a results store as marvane-tool's does; one that names none, or holds a
// password, is a wrong command line.
TEST(ParseCommandLine, StoreNamesAStore) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> store;
    std::string error;
  } cases[] = {
      {{"--store", "postgresql://fia1@db.example/results"}, "postgresql://fia1@db.example/results", ""},
      {{"--sto=service=results"}, "service=results", ""},
      {{"--s", "sqlite:results.sqlite", "--working-folder", "W"}, "sqlite:results.sqlite", ""},
      {{"--store", "/srv/lab/results.sqlite"}, "/srv/lab/results.sqlite", ""},
      {{"--store", "mysql-box"},
       std::nullopt,
       "--store: 'mysql-box' names no store: give postgresql://..., a libpq connection string (service=NAME, "
       "host=... dbname=...) or sqlite:PATH"},
      {{"--store", "postgresql://lab:secret@db/results"},
       std::nullopt,
       "--store: the store's connection string holds a password; Marvane's files must not: put it in ~/.pgpass (or "
       "the file PGPASSFILE names) or in a service file"},
      {{"--store", "host=db password=x dbname=results"},
       std::nullopt,
       "--store: the store's connection string holds a password; Marvane's files must not: put it in ~/.pgpass (or "
       "the file PGPASSFILE names) or in a service file"},
      {{"--store="}, std::nullopt, "option '--store' requires a non-empty argument"},
      {{"--store", "sqlite:"}, std::nullopt, "--store: sqlite: names no file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const CommandLine parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.action, c.error.empty() ? Action::Run : Action::Error);
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.store, c.store);
  }
}

// An SQLite file named relative to the start folder keeps naming that file once the
// working folder is entered; other stores are passed on as they are.
TEST(StoreUrlFrom, RelativeFilesFromTheStartFolder) {
  EXPECT_EQ(StoreUrlFrom("/home/op", "sqlite:lab/results.sqlite"), "sqlite:/home/op/lab/results.sqlite");
  EXPECT_EQ(StoreUrlFrom("/home/op", "./r.sqlite"), "sqlite:/home/op/r.sqlite");
  EXPECT_EQ(StoreUrlFrom("/home/op", "sqlite:/srv/r.sqlite"), "sqlite:/srv/r.sqlite");
  EXPECT_EQ(StoreUrlFrom("/home/op", "postgresql://fia1@db/results"), "postgresql://fia1@db/results");
  EXPECT_EQ(StoreUrlFrom("/home/op", "service=results"), "service=results");
}

TEST(CommandLineTexts, GnuForms) {
  EXPECT_EQ(UsageErrorText("unrecognized option '--bogus'"),
            "marvane: unrecognized option '--bogus'\nTry 'marvane --help' for more information.\n");
  EXPECT_EQ(VersionText().substr(0, VersionText().find('\n')), "marvane (Marvane) " MARVANE_VERSION);
  const std::string help = HelpText("/opt/drivers");
  EXPECT_EQ(help.rfind("Usage: marvane [OPTION]...\n", 0), 0u);
  for (const char* line :
       {"\n      --working-folder=DIR   ", "\n      --device-library=PATH  ", "\n      --store=URL            ",
        "\n      --help     display this help and exit\n", "\n      --version  output version information and exit\n",
        // The drivers by their paths in the folder given.
        "\n  /opt/drivers/marvane-bench-device.so\n", "\n  /opt/drivers/marvane-simulated-device.so\n"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
}

// The help names the drivers where a program run from the build tree finds them, and
// the installed folder for a program anywhere else.
TEST(CommandLineTexts, TheDriversAreNamedWhereTheyAre) {
  const fs::path build = MARVANE_BUILD_DIR;
  EXPECT_EQ(DriverFolderFor(build / "gui" / "marvane", build, "/usr/lib/marvane"), build / "drivers");
  EXPECT_EQ(DriverFolderFor(build / "tools" / "marvane-tool", build, "/usr/lib/marvane"), build / "drivers");
  EXPECT_EQ(DriverFolderFor("/usr/bin/marvane", build, "/usr/lib/marvane"), "/usr/lib/marvane");
  test::TempFolder elsewhere;  // a tree of the same shape without drivers is not a build tree
  fs::create_directories(elsewhere.path() / "gui");
  EXPECT_EQ(DriverFolderFor(elsewhere.path() / "gui" / "marvane", elsewhere.path(), "/usr/lib/marvane"),
            "/usr/lib/marvane");
  EXPECT_EQ(DriverFolderFor("/usr/bin/marvane", build, MARVANE_INSTALLED_DRIVER_DIR), MARVANE_INSTALLED_DRIVER_DIR);
}

TEST(ResolveFrom, RelativeFromBaseAbsoluteAsGiven) {
  EXPECT_EQ(ResolveFrom("/home/op", "Marvane"), fs::path("/home/op/Marvane"));
  EXPECT_EQ(ResolveFrom("/home/op", "a/b"), fs::path("/home/op/a/b"));
  // An absolute second path replaces the base instead of being appended to it.
  EXPECT_EQ(ResolveFrom("/home/op", "/srv/fia"), fs::path("/srv/fia"));
}

// Each test starts in a fresh folder and gives the process its old current folder back.
class WorkingFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = fs::current_path(); }
  // The current folder belongs to the whole process, so a change left behind would leak into later
  // tests. TearDown runs before the fixture's members are destroyed, so the process has left the
  // temporary folder by the time temp_ goes.
  void TearDown() override { fs::current_path(previous_); }
  // The base handed to EnterWorkingFolder. SetUp doesn't enter it, so a relative name taken from
  // the process's current folder instead would end up elsewhere and fail the tests.
  const fs::path& start() const { return temp_.path(); }

 private:
  fs::path previous_;
  test::TempFolder temp_;
};

TEST_F(WorkingFolderTest, RelativeFolderIsCreatedInTheStartFolderAndEntered) {
  const WorkingFolderResult r = EnterWorkingFolder(start(), "Marvane");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.folder, start() / "Marvane");
  EXPECT_TRUE(fs::is_directory(start() / "Marvane"));
  // equivalent asks whether both paths lead to the same folder, so a temporary path that runs
  // through a symbolic link still matches.
  EXPECT_TRUE(fs::equivalent(fs::current_path(), start() / "Marvane"));
}

TEST_F(WorkingFolderTest, MissingParentsAreCreatedAndDotsResolved) {
  fs::create_directory(start() / "a");
  const WorkingFolderResult r = EnterWorkingFolder(start() / "a", "../b/c/d");
  ASSERT_TRUE(r) << r.error;
  // Paths are compared here by their parts, so the ".." must be gone from the result:
  // start/a/../b/c/d would not be equal to start/b/c/d.
  EXPECT_EQ(r.folder, start() / "b/c/d");
  EXPECT_TRUE(fs::equivalent(fs::current_path(), start() / "b/c/d"));
}

TEST_F(WorkingFolderTest, AbsoluteFolderIgnoresTheStartFolder) {
  const fs::path target = start() / "elsewhere";
  const WorkingFolderResult r = EnterWorkingFolder("/nonexistent-start", target.string());
  ASSERT_TRUE(r) << r.error;
  EXPECT_TRUE(fs::equivalent(fs::current_path(), target));
}

TEST_F(WorkingFolderTest, ExistingFolderKeepsItsFiles) {
  fs::create_directory(start() / "Marvane");
  // The temporary stream is destroyed at the end of this statement, so the text is written and the
  // file closed before the folder is entered.
  std::ofstream(start() / "Marvane" / "merkon.ini") << "kept";
  const WorkingFolderResult r = EnterWorkingFolder(start(), "Marvane");
  ASSERT_TRUE(r) << r.error;
  // The relative name is looked up in the current folder, so this checks both that the folder was
  // entered and that its file survived.
  EXPECT_EQ(test::ReadText("merkon.ini"), "kept");
}

TEST_F(WorkingFolderTest, FileInTheWayIsRefusedAndTheCurrentFolderStays) {
  std::ofstream(start() / "Marvane") << "not a folder";
  const fs::path before = fs::current_path();
  WorkingFolderResult r = EnterWorkingFolder(start(), "Marvane");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error, "the working folder '" + (start() / "Marvane").string() + "' is not a folder");
  EXPECT_EQ(fs::current_path(), before);

  // Here the file stands where a parent folder is needed, so the failure comes from creating the
  // folder. Only the start of the message is compared; the reason after the colon is left open.
  r = EnterWorkingFolder(start(), "Marvane/sub");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error.rfind("cannot create the working folder '" + (start() / "Marvane/sub").string() + "': ", 0), 0u)
      << r.error;
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_EQ(test::ReadText(start() / "Marvane"), "not a folder");
}

// --- The program as a process --------------------------------------------------------

// Runs marvane started in folder, with the environment changes before it.
test::ToolRun RunIn(const fs::path& folder, std::vector<std::string> environment,
                    const std::vector<std::string>& args) {
  // env reads its options first, then NAME=value settings, then the command. Entries in
  // environment must therefore put every "-u" before any assignment, and the program's own
  // arguments must come last.
  std::vector<std::string> all = {"-C", folder.string()};
  all.insert(all.end(), environment.begin(), environment.end());
  all.push_back(MARVANE_PATH);
  all.insert(all.end(), args.begin(), args.end());
  return test::RunTool("env", all, folder);
}

// With no display to be had: anything that reached Qt would fail.
test::ToolRun RunWithoutDisplay(const std::vector<std::string>& args, const fs::path& folder) {
  // Naming xcb keeps Qt from choosing a platform that needs no display, and both display variables
  // are removed so that xcb finds none.
  return RunIn(folder, {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"}, args);
}

TEST(MarvaneProgram, HelpAndVersionWithoutADisplay) {
  test::TempFolder folder;
  test::ToolRun r = RunWithoutDisplay({"--help"}, folder.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Run from the build tree: its drivers are named there.
  EXPECT_EQ(r.out, HelpText(fs::path(MARVANE_BUILD_DIR) / "drivers"));
  EXPECT_EQ(r.err, "");

  r = RunWithoutDisplay({"--version"}, folder.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, VersionText());
}

TEST(MarvaneProgram, WrongArgumentsExitTwoWithTheGnuMessage) {
  test::TempFolder folder;
  const test::ToolRun r = RunWithoutDisplay({"--bogus"}, folder.path());
  // Wrong arguments end with 2, an unusable working folder with 1, so a caller can tell them
  // apart.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "marvane: unrecognized option '--bogus'\nTry 'marvane --help' for more information.\n");

  const test::ToolRun missing = RunWithoutDisplay({"--working-folder"}, folder.path());
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err,
            "marvane: option '--working-folder' requires an argument\nTry 'marvane --help' for more information.\n");
}

TEST(MarvaneProgram, AStoreThatNamesNoStoreIsAWrongArgument) {
  test::TempFolder folder;
  const test::ToolRun r = RunWithoutDisplay({"--store", "postgresql://lab:secret@db/results"}, folder.path());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.starts_with("marvane: --store: the store's connection string holds a password;")) << r.err;
}

// The store is opened when the results window first asks it, never at the start: the
// program starts and paints without making the file --store names.
TEST(MarvaneProgram, StartsWithoutOpeningTheResultsStore) {
  test::TempFolder folder;
  const test::ToolRun r =
      RunIn(folder.path(),
            {"MARVANE_STARTUP_PROBE=1", "XDG_DATA_HOME=" + (folder.path() / "data").string(),
             "XDG_STATE_HOME=" + (folder.path() / "state").string(), "XDG_RUNTIME_DIR=" + folder.path().string()},
            {"--store", "sqlite:lab/results.sqlite", "--working-folder", "W", "-platform", "offscreen"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "first paint\n");
  EXPECT_FALSE(fs::exists(folder.path() / "lab"));
  EXPECT_FALSE(fs::exists(folder.path() / "data" / "marvane" / "results.sqlite"));
}

TEST(MarvaneProgram, UnusableWorkingFolderEndsBeforeQt) {
  test::TempFolder folder;
  std::ofstream(folder.path() / "Marvane") << "x";
  const test::ToolRun r = RunWithoutDisplay({"--working-folder", "Marvane"}, folder.path());
  EXPECT_EQ(r.exitCode, 1);
  // The whole error stream is compared, so an added complaint from Qt about the missing display
  // would fail the test. Unlike a usage error, this message has no "Try" line.
  EXPECT_EQ(r.err, "marvane: the working folder '" + (folder.path() / "Marvane").string() + "' is not a folder\n");
}

TEST(MarvaneProgram, StartsInTheWorkingFolderItCreates) {
  test::TempFolder folder;
  // The offscreen platform and the start-up probe: the window paints once and the program ends.
  const test::ToolRun r =
      RunIn(folder.path(), {"MARVANE_STARTUP_PROBE=1"}, {"--working-folder", "Lab/Marvane", "-platform", "offscreen"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "first paint\n");
  // Lab doesn't exist beforehand, so the program has to create the parent too, starting from the
  // folder env put it in.
  EXPECT_TRUE(fs::is_directory(folder.path() / "Lab" / "Marvane"));
}

}  // namespace
}  // namespace marvane
