#include "command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "results/store_config.h"
#include "store/postgres_connection.h"

namespace marvane {

namespace {

struct Option {
  std::string_view name;
  bool takesValue;
};

constexpr std::array<Option, 5> kOptions = {{
    {"working-folder", true},
    {"device-library", true},
    {"store", true},
    {"help", false},
    {"version", false},
}};

constexpr bool FirstLettersDiffer() {
  for (std::size_t i = 0; i < kOptions.size(); ++i)
    for (std::size_t j = i + 1; j < kOptions.size(); ++j)
      if (kOptions[i].name[0] == kOptions[j].name[0]) return false;
  return true;
}
// An option sharing a first letter would make abbreviations ambiguous: they would need
// getopt's "is ambiguous" error.
static_assert(FirstLettersDiffer());

// The options QGuiApplication, QApplication and the X11 platform take from the command
// line themselves, with one dash or two. Passing them on keeps "-platform offscreen" and
// "-style Fusion" working as in every Qt program.
constexpr std::array<std::string_view, 15> kQtOptionsWithValue = {
    "platform",  "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "geometry", "qwindowtitle",
    "title",     "qwindowicon",        "icon",          "session", "display",         "name",     "style",
    "stylesheet"};
constexpr std::array<std::string_view, 7> kQtFlags = {"reverse", "widgetcount", "nograb",       "dograb",
                                                      "sync",    "testability", "qmljsdebugger"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// How many arguments a Qt option at argument takes with it (1 or 2), or 0 when it is not one.
int QtOptionLength(std::string_view argument) {
  if (argument.size() < 2 || argument[0] != '-') return 0;
  std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
  const std::size_t equals = name.find('=');
  if (equals != std::string_view::npos) {
    name = name.substr(0, equals);
    return Contains(kQtOptionsWithValue, name) || Contains(kQtFlags, name) ? 1 : 0;
  }
  if (Contains(kQtOptionsWithValue, name)) return 2;
  return Contains(kQtFlags, name) ? 1 : 0;
}

CommandLine Failure(std::string error) {
  CommandLine result;
  result.action = CommandLine::Action::Error;
  result.error = std::move(error);
  return result;
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '\'').append(text).append(1, '\'');
  return quoted;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') return Failure("extra operand " + Quoted(argument));
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (const int qtLength = QtOptionLength(argument); qtLength > 0) {
      i += static_cast<std::size_t>(qtLength - 1);
      continue;
    }
    if (argument[1] != '-') return Failure("invalid option -- " + Quoted(argument.substr(1, 1)));

    const std::string_view body = std::string_view(argument).substr(2);
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    // Any prefix of a name stands for it; the names begin with different letters, so a
    // prefix is never ambiguous.
    const auto match = std::find_if(kOptions.begin(), kOptions.end(), [&](const Option& option) {
      return !name.empty() && option.name.starts_with(name);
    });
    if (match == kOptions.end()) return Failure("unrecognized option " + Quoted(argument));
    const Option& option = *match;
    const std::string fullName = "--" + std::string(option.name);

    if (!option.takesValue) {
      if (equals != std::string_view::npos) return Failure("option " + Quoted(fullName) + " doesn't allow an argument");
      result.action = option.name == "help" ? CommandLine::Action::Help : CommandLine::Action::Version;
      return result;
    }
    std::string value;
    if (equals != std::string_view::npos) {
      value = std::string(body.substr(equals + 1));
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return Failure("option " + Quoted(fullName) + " requires an argument");
    }
    // An empty name would silently mean the folder the program starts in.
    if (value.empty()) return Failure("option " + Quoted(fullName) + " requires a non-empty argument");
    if (option.name == "store") {
      // A store that cannot be named, or a password on the command line, is refused before
      // anything is opened.
      StoreLocation location;
      std::string reason;
      if (!ParseStoreUrl(value, location, reason)) return Failure("--store: " + reason);
      if (location.engine == StoreEngine::Postgres) reason = CheckPostgresConninfo(location.target);
      if (!reason.empty()) return Failure("--store: " + reason);
      result.store = std::move(value);
      continue;
    }
    (option.name == "working-folder" ? result.workingFolder : result.deviceLibrary) = std::move(value);
  }
  return result;
}

std::string HelpText(const std::filesystem::path& driverFolder) {
  const std::string drivers = driverFolder.string();
  return "Usage: marvane [OPTION]...\n"
         "Measure flow-injection runs with a potentiometric detector: live curves, valve\n"
         "programs, data files, text export, peak reports and printouts.\n"
         "\n"
         "The program keeps its settings file merkon.ini and the measuring system's\n"
         "settings rtqdev.ini in its working folder: the folder it is started in, or DIR.\n"
         "\n"
         "      --working-folder=DIR   work in DIR, created when missing; a relative DIR\n"
         "                               is taken from the folder the program starts in\n"
         "      --device-library=PATH  measure with the driver PATH instead of the\n"
         "                               simulated flow-injection line\n"
         "      --store=URL            keep and read results in the results store URL\n"
         "                               (postgresql://USER@HOST/DATABASE, service=NAME\n"
         "                               or sqlite:PATH), not the one marvane.conf names\n"
         "      --help     display this help and exit\n"
         "      --version  output version information and exit\n"
         "\n"
         "Qt's own options, such as -platform NAME, -style NAME and -reverse, are passed\n"
         "to Qt.\n"
         "\n"
         "Exit status:\n"
         " 0  if the program ended normally,\n"
         " 1  if the working folder or the settings file cannot be used,\n"
         " 2  if the command line is wrong.\n"
         "\n"
         "Drivers built with the program:\n"
         "  " +
         drivers +
         "/marvane-bench-device.so\n"
         "      a meter that libsigrok drives and the valves on a Modbus relay board\n"
         "  " +
         drivers +
         "/marvane-simulated-device.so\n"
         "      the simulated line as a loadable driver\n"
         "\n"
         "The operator's guide is under Help > Help index, and installed in\n"
         "share/doc/marvane/index.html. See also marvane-tool(1).\n";
}

std::string VersionText() {
  return "marvane (Marvane) " MARVANE_VERSION
         "\n"
         "Copyright (C) 2026 the Marvane developers.\n";
}

std::string UsageErrorText(const std::string& error) {
  return "marvane: " + error + "\nTry 'marvane --help' for more information.\n";
}

int PrintCommandLineAnswer(const CommandLine& commandLine, const std::filesystem::path& driverFolder) {
  if (commandLine.action == CommandLine::Action::Error) {
    std::fputs(UsageErrorText(commandLine.error).c_str(), stderr);
    return kExitUsage;
  }
  const std::string text = commandLine.action == CommandLine::Action::Help ? HelpText(driverFolder) : VersionText();
  // As GNU programs do, a --help that could not be written is a failure.
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fputs("marvane: write error\n", stderr);
    return 1;
  }
  return 0;
}

std::filesystem::path ResolveFrom(const std::filesystem::path& base, const std::filesystem::path& path) {
  return path.is_absolute() ? path : base / path;
}

std::string StoreUrlFrom(const std::filesystem::path& base, const std::string& url) {
  StoreLocation location;
  std::string error;
  if (!ParseStoreUrl(url, location, error) || location.engine != StoreEngine::Sqlite) return url;
  return "sqlite:" + ResolveFrom(base, location.target).lexically_normal().string();
}

WorkingFolderResult EnterWorkingFolder(const std::filesystem::path& startFolder, const std::string& folder) {
  WorkingFolderResult result;
  const std::filesystem::path path = ResolveFrom(startFolder, folder).lexically_normal();
  const std::string name = Quoted(path.string());
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
    result.error = "the working folder " + name + " is not a folder";
    return result;
  }
  if (!std::filesystem::exists(status)) {
    std::filesystem::create_directories(path, ec);
    if (ec) {
      result.error = "cannot create the working folder " + name + ": " + ec.message();
      return result;
    }
  }
  std::filesystem::current_path(path, ec);
  if (ec) {
    result.error = "cannot change into the working folder " + name + ": " + ec.message();
    return result;
  }
  result.folder = path;
  return result;
}

}  // namespace marvane
