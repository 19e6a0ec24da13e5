#pragma once
// The command line of marvane, GNU style, and the working folder it names. Qt-free, so
// that --help and --version answer before any display is opened.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/exit_status.h"

namespace marvane {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  std::optional<std::string> workingFolder;  // --working-folder DIR
  std::optional<std::string> deviceLibrary;  // --device-library PATH
  std::optional<std::string> store;          // --store URL, checked to name a store
  std::string error;                         // Error: what was wrong, without the program name
};

// Parses the arguments after the program name. Long options take their value as
// "--name=VALUE" or as the next argument, and may be abbreviated to any unambiguous
// prefix; "--" ends the options. Qt's own options (-platform NAME, -style NAME, ...) are
// left for QApplication. --help and --version answer at once; the first wrong argument
// is the error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The help, naming the drivers built with the program in driverFolder (DriverFolder():
// the build tree's when run from it, else where they are installed).
std::string HelpText(const std::filesystem::path& driverFolder);
std::string VersionText();
// The two lines a wrong argument prints on stderr.
std::string UsageErrorText(const std::string& error);

// For an action other than Run: prints the help, the version or the error and returns the
// exit status.
int PrintCommandLineAnswer(const CommandLine& commandLine, const std::filesystem::path& driverFolder);

// path itself when it is absolute, else taken from base (the folder the program starts in).
std::filesystem::path ResolveFrom(const std::filesystem::path& base, const std::filesystem::path& path);

// The store URL of --store with an SQLite file's relative path taken from base, so that
// the working folder does not change which file it names; other URLs as they stand.
std::string StoreUrlFrom(const std::filesystem::path& base, const std::string& url);

struct [[nodiscard]] WorkingFolderResult {
  std::filesystem::path folder;  // absolute
  std::string error;             // empty when the folder can be used
  explicit operator bool() const { return error.empty(); }
};

// Makes folder (resolved from startFolder) the current folder, creating it and its missing
// parents first. The process's current folder changes only on success.
WorkingFolderResult EnterWorkingFolder(const std::filesystem::path& startFolder, const std::string& folder);

}  // namespace marvane
