#pragma once
// marvane.conf: the lab's settings of the program that are not a method's (the results
// store, signing, the audit trail), one INI text that every part reads its own section
// of through ReadConfSection.
//
//   # comment (also ; at a line's start)
//   [signing]
//   ca = /etc/marvane/lab-ca.pem
//
// Two files may hold it: the user's, $XDG_CONFIG_HOME/marvane/marvane.conf
// (~/.config/marvane/marvane.conf without XDG_CONFIG_HOME), and the system's default,
// /etc/marvane/marvane.conf. A section is taken whole from the user's file where that file
// has it, else from the system's (a lab sets [signing] for every user in /etc, a user
// names another [store] in their own file); settings are not merged across the files. No
// file, or no such section, is no settings. The
// reader is strict, as for every file of the program: a line it cannot take, a setting
// before the first section or a name given twice in one section refuses the whole file,
// naming the file, the line and the reason.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marvane {

inline constexpr const char* kConfFileName = "marvane.conf";
inline constexpr const char* kSystemConfFile = "/etc/marvane/marvane.conf";

// The user's file (whether it exists or not), from the environment.
std::filesystem::path UserConfFile();

struct ConfSection {
  bool ok = true;
  std::string error;                                        // "FILE: Line 3: ..." and why
  std::filesystem::path file;                               // the file read; empty when there was none
  bool present = false;                                     // the file has the section (perhaps empty)
  std::vector<std::pair<std::string, std::string>> values;  // in the file's order
  explicit operator bool() const { return ok; }
  // The value of name, nothing when the section does not set it.
  std::optional<std::string> Value(std::string_view name) const;
};

// The section of the text; on refusal ok is false and error says "Line N: ..." and why.
ConfSection ParseConfSection(std::string_view text, std::string_view section);
// The section of file; a file that does not exist gives an empty section, one that
// cannot be read or parsed a refusal naming it.
ConfSection ReadConfSection(const std::filesystem::path& file, std::string_view section);
// The section from the user's file where it has it, else from the system's.
ConfSection ReadConfSection(const std::filesystem::path& userFile, const std::filesystem::path& systemFile,
                            std::string_view section);
// The same with UserConfFile() and kSystemConfFile.
ConfSection ReadConfSection(std::string_view section);

// A refusal of a name the section does not know (a misspelt setting must not be passed
// over silently): "FILE: [signing] has no setting "x"; it knows ca, self_review". Empty
// when every name is known.
std::string UnknownConfName(const ConfSection& read, std::string_view section,
                            std::initializer_list<std::string_view> known);

}  // namespace marvane
