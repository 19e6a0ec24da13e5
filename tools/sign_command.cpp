#include "sign_command.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "records/signature_rules.h"
#include "signing/record_signing.h"
#include "signing/secret_text.h"
#include "store_support.h"
#include "tool_support.h"

namespace {

using marvane::tool::kExitFile;

constexpr const char* kSignUsage =
    "Usage: marvane-tool sign FILE.animl --key FILE.p12 --meaning TEXT [--reason TEXT]\n"
    "                         [--passphrase-fd N] [--store URL]\n"
    "\n"
    "Signs the AnIML document FILE.animl (a sequence's results.animl, a kept version\n"
    "results.vN.animl or a calibration's document) with the key and the certificate of\n"
    "the PKCS#12 file FILE.p12, with the meaning TEXT: \"Measured by\", \"Reviewed by\" or\n"
    "\"Approved by\", and the reason TEXT where one is given. The passphrase of FILE.p12 is\n"
    "asked on the terminal, without showing it, at every signing, or read as one line\n"
    "from the open file descriptor N (--passphrase-fd); it is never kept. The key file\n"
    "must be readable by its owner alone; the certificate must chain to the lab's CA\n"
    "([signing] ca = FILE in marvane.conf), be valid now and be for signing; its common\n"
    "name is the printed name. One person signs a record once with one meaning, and the\n"
    "review is another person's than the measurement unless marvane.conf says [signing]\n"
    "self_review = allowed. A document whose signatures do not all verify is not signed\n"
    "again. The signing is recorded in the audit trail of the results store (--store URL,\n"
    "else the one marvane.conf names), which marks that version of the record signed; a\n"
    "store that does not answer gets it later from the queue. Writes one line, fields\n"
    "separated by one tab: the printed name, the meaning and the time of the signature.\n"
    "\n"
    "marvane.conf is $XDG_CONFIG_HOME/marvane/marvane.conf (~/.config/marvane/marvane.conf)\n"
    "where it exists, else /etc/marvane/marvane.conf.\n"
    "\n"
    "Exit status: 0 signed, 1 not signed (a file missing, damaged or not written, a wrong\n"
    "passphrase, a certificate or a signature refused), 2 wrong arguments.\n";

int UsageError(const std::string& message) {
  return marvane::tool::UsageError("marvane-tool sign", message, kSignUsage);
}

int Failed(const std::string& message) {
  std::fprintf(stderr, "marvane-tool: %s\n", message.c_str());
  return kExitFile;
}

struct Arguments {
  std::string file;
  std::string key;
  std::optional<marvane::SignatureMeaning> meaning;
  std::string reason;
  std::string store;
  int passphraseFd = -1;
};

// "" or what is wrong with the arguments.
std::string ParseArguments(const std::vector<std::string>& args, Arguments& a) {
  bool meaningGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&](std::string& into) {
      if (i + 1 == args.size()) return false;
      into = args[++i];
      return true;
    };
    if (arg == "--key") {
      if (!value(a.key) || a.key.empty()) return "--key needs a file";
    } else if (arg == "--meaning") {
      std::string text;
      if (!value(text)) return "--meaning needs one of " + marvane::MeaningChoices();
      a.meaning = marvane::ParseMeaning(text);
      if (!a.meaning) return "--meaning is " + marvane::MeaningChoices() + ", not \"" + text + "\"";
      meaningGiven = true;
    } else if (arg == "--reason") {
      if (!value(a.reason)) return "--reason needs a text";
    } else if (arg == "--store") {
      if (!value(a.store) || a.store.empty()) return "--store needs a value";
    } else if (arg == "--passphrase-fd") {
      std::string text;
      if (!value(text) || text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return "--passphrase-fd needs a file descriptor number";
      a.passphraseFd = std::stoi(text);
    } else if (!arg.empty() && arg[0] == '-') {
      return "unknown option '" + arg + "'";
    } else if (a.file.empty()) {
      a.file = arg;
    } else {
      return "sign takes one FILE.animl";
    }
  }
  if (a.file.empty()) return "sign needs FILE.animl";
  if (a.key.empty()) return "--key FILE.p12 is needed";
  if (!meaningGiven) return "--meaning is needed: " + marvane::MeaningChoices();
  return "";
}

// The terminal's settings while the passphrase is typed without echo, given back also
// when Ctrl+C ends the program meanwhile.
int gTerminal = -1;
termios gSaved{};

void RestoreTerminal(int signal) {
  if (gTerminal >= 0) ::tcsetattr(gTerminal, TCSAFLUSH, &gSaved);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The passphrase asked on the terminal; "" or why it could not be.
std::string AskPassphrase(const std::string& keyFile, marvane::SecretText& secret) {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return "there is no terminal to ask the passphrase on; give it with --passphrase-fd N";
  if (::tcgetattr(tty, &gSaved) != 0) {
    ::close(tty);
    return "the terminal cannot hide the passphrase; give it with --passphrase-fd N";
  }
  const std::string prompt = "Passphrase for " + keyFile + ": ";
  [[maybe_unused]] const ssize_t shown = ::write(tty, prompt.data(), prompt.size());
  termios quiet = gSaved;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
  gTerminal = tty;
  const auto oldInt = std::signal(SIGINT, RestoreTerminal);
  const auto oldTerm = std::signal(SIGTERM, RestoreTerminal);
  std::string error;
  if (::tcsetattr(tty, TCSAFLUSH, &quiet) != 0) {
    error = "the terminal cannot hide the passphrase; give it with --passphrase-fd N";
  } else {
    error = marvane::ReadSecretLine(tty, secret);
    ::tcsetattr(tty, TCSAFLUSH, &gSaved);
  }
  std::signal(SIGINT, oldInt);
  std::signal(SIGTERM, oldTerm);
  gTerminal = -1;
  [[maybe_unused]] const ssize_t newline = ::write(tty, "\n", 1);
  ::close(tty);
  return error.empty() ? "" : "the passphrase could not be read: " + error;
}

}  // namespace

int RunSignCommand(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    return marvane::tool::WriteStdout(kSignUsage) ? 0 : kExitFile;
  Arguments a;
  if (const std::string problem = ParseArguments(args, a); !problem.empty()) return UsageError(problem);

  if (!a.store.empty()) {
    marvane::StoreLocation location;
    if (const int status = marvane::tool::StoreLocationOf(a.store, location)) return status;
  }

  // What can be refused without the passphrase is refused before it is asked.
  const marvane::SigningSetup setup = marvane::LoadSigningSetup();
  if (!setup) return Failed(setup.error);
  if (const std::string refusal = marvane::RefusalBeforePassphrase(a.file, a.key, setup); !refusal.empty())
    return Failed(refusal);

  marvane::SecretText passphrase;
  const std::string asked =
      a.passphraseFd >= 0 ? marvane::ReadSecretLine(a.passphraseFd, passphrase) : AskPassphrase(a.key, passphrase);
  if (!asked.empty()) return Failed(a.passphraseFd >= 0 ? "the passphrase could not be read: " + asked : asked);

  marvane::SignOrder order;
  order.document = a.file;
  order.keyFile = a.key;
  order.meaning = *a.meaning;
  order.reason = a.reason;
  order.moment = static_cast<std::int64_t>(std::time(nullptr));
  const std::unique_ptr<marvane::StoreAuditTrail> trail = marvane::tool::ToolAuditTrail(a.store);
  const marvane::RecordSigning signing = marvane::SignRecord(order, passphrase, setup, trail.get());
  passphrase.Clear();
  if (!signing) return Failed(signing.error);
  const marvane::SignatureCheck& s = signing.signature;
  return marvane::tool::WriteStdout(s.printedName + "\t" + s.meaning + "\t" + s.time + "\n") ? 0 : kExitFile;
}
