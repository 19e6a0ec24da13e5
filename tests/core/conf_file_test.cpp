// marvane.conf: a section read from the INI text, the strict refusals with their line,
// which file is in force, and the [signing] settings taken from it.

#include "common/conf_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "records/signature_rules.h"
#include "test_support.h"

namespace marvane {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

TEST(ConfFile, ReadsOneSectionWithCommentsSpacesAndLineEnds) {
  const std::string text =
      "\xEF\xBB\xBF# the lab's settings\r\n"
      "[store]\r\n"
      "url = postgresql://lims/results\r\n"
      "\n"
      "  [ signing ]  \n"
      "; the CA of the lab\n"
      "ca =   /etc/marvane/lab ca.pem  \n"
      "self_review=allowed\n"
      "[store]\n"
      "queue = 50";
  const ConfSection signing = ParseConfSection(text, "signing");
  ASSERT_TRUE(signing) << signing.error;
  EXPECT_EQ(signing.values, (Values{{"ca", "/etc/marvane/lab ca.pem"}, {"self_review", "allowed"}}));
  EXPECT_EQ(signing.Value("ca"), "/etc/marvane/lab ca.pem");
  EXPECT_EQ(signing.Value("url"), std::nullopt);
  // A section may stand in two places; its names are gathered from both.
  EXPECT_EQ(ParseConfSection(text, "store").values, (Values{{"url", "postgresql://lims/results"}, {"queue", "50"}}));
  EXPECT_TRUE(ParseConfSection(text, "audit").values.empty());
}

TEST(ConfFile, RefusesTheWholeFileAtALineItCannotTake) {
  const std::pair<const char*, const char*> cases[] = {
      {"[signing]\nca /x.pem\n", "Line 2: a setting is \"name = value\""},
      {"[signing]\n= /x.pem\n", "Line 2: a setting is \"name = value\""},
      {"ca = /x.pem\n[signing]\n", "Line 1: ca stands before the first [section]"},
      {"[signing\nca = /x.pem\n", "Line 1: a section line is \"[name]\""},
      {"[]\n", "Line 1: a section line is \"[name]\""},
      {"[signing]\nca = /x.pem\n\n[store]\n[signing]\nca = /y.pem\n", "Line 6: ca is set twice in [signing]"},
      // Also a fault in another section refuses: the file is one.
      {"[store]\nurl = a\nurl = b\n[signing]\nca = /x.pem\n", "Line 3: url is set twice in [store]"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    const ConfSection read = ParseConfSection(text, "signing");
    EXPECT_FALSE(read);
    EXPECT_EQ(read.error, error);
    EXPECT_TRUE(read.values.empty());
  }
}

// Sets an environment variable for the test's scope.
class Environment {
 public:
  Environment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A section from the user's file where it has it, else from the system's, whole; a
// file that names its line.
TEST(ConfFile, TheUsersSectionIsInForceWhereItHasIt) {
  test::TempFolder folder;
  const Environment xdg("XDG_CONFIG_HOME", folder.path().string());
  const std::filesystem::path user = folder.path() / "marvane" / "marvane.conf";
  const std::filesystem::path system = folder.path() / "system.conf";
  EXPECT_EQ(UserConfFile(), user);
  std::ofstream(system) << "[signing]\nca = /etc/lab.pem\nself_review = allowed\n[store]\nurl = service=lab\n";
  std::filesystem::create_directories(user.parent_path());
  std::ofstream(user) << "[store]\nurl = sqlite:/mine.sqlite\n";
  const ConfSection signing = ReadConfSection(user, system, "signing");
  EXPECT_EQ(signing.file, system);
  EXPECT_EQ(signing.Value("self_review"), "allowed");
  EXPECT_EQ(ReadConfSection(user, system, "store").Value("url"), "sqlite:/mine.sqlite");
  std::ofstream(user) << "[signing]\nca = lab.pem\n";
  const ConfSection whole = ReadConfSection(user, system, "signing");  // not merged with the system's
  EXPECT_EQ(whole.file, user);
  EXPECT_FALSE(whole.Value("self_review"));
  const ConfSection read = ReadConfSection("signing");
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.file, user);
  EXPECT_EQ(read.Value("ca"), "lab.pem");

  std::ofstream(user) << "[signing]\nca\n";
  EXPECT_EQ(ReadConfSection("signing").error, user.string() + ": Line 2: a setting is \"name = value\"");
  // Without XDG_CONFIG_HOME the user's file is under ~/.config.
  const Environment noXdg("XDG_CONFIG_HOME", "");
  const Environment home("HOME", "/home/ann");
  EXPECT_EQ(UserConfFile(), std::filesystem::path("/home/ann/.config/marvane/marvane.conf"));
}

TEST(ConfFile, AMissingFileIsNoSettingsAndAnUnreadableOneIsRefused) {
  test::TempFolder folder;
  const ConfSection missing = ReadConfSection(folder.path() / "marvane.conf", "signing");
  EXPECT_TRUE(missing);
  EXPECT_TRUE(missing.values.empty());
  const ConfSection folderRead = ReadConfSection(folder.path(), "signing");
  EXPECT_FALSE(folderRead);
  EXPECT_EQ(folderRead.error, "Cannot open " + folder.path().string() + ": it is a folder");
}

// [signing]: the CA file (relative to the file's folder), self review, and refusals that
// name the setting: a misspelt one is not passed over.
TEST(SigningSettings, TakesTheCaAndSelfReviewAndRefusesWhatItDoesNotKnow) {
  const auto of = [](const std::string& text) {
    ConfSection section = ParseConfSection(text, kSigningSection);
    section.file = "/etc/marvane/marvane.conf";
    return SigningSettingsOf(section);
  };
  const SigningSettings plain = of("[signing]\nca = lab-ca.pem\n");
  ASSERT_TRUE(plain) << plain.error;
  EXPECT_EQ(plain.ca, std::filesystem::path("/etc/marvane/lab-ca.pem"));
  EXPECT_FALSE(plain.rules.selfReviewAllowed);
  EXPECT_TRUE(of("[signing]\nca = /srv/ca.pem\nself_review = allowed\n").rules.selfReviewAllowed);
  EXPECT_EQ(of("[signing]\nca = /srv/ca.pem\n").ca, std::filesystem::path("/srv/ca.pem"));
  EXPECT_FALSE(of("[signing]\nself_review = refused\n").rules.selfReviewAllowed);
  EXPECT_TRUE(of("").ca.empty());

  const std::pair<const char*, const char*> refusals[] = {
      {"[signing]\nself-review = allowed\n",
       "/etc/marvane/marvane.conf: [signing] has no setting \"self-review\"; it knows ca, self_review"},
      {"[signing]\nself_review = yes\n",
       "/etc/marvane/marvane.conf: [signing] self_review is \"allowed\" or \"refused\", not \"yes\""},
      {"[signing]\nca =\n", "/etc/marvane/marvane.conf: [signing] ca names no file"},
  };
  for (const auto& [text, error] : refusals) {
    const SigningSettings refused = of(text);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, error);
  }
}

}  // namespace
}  // namespace marvane
