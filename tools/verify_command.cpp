#include "verify_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "records/signature_rules.h"
#include "signing/animl_signature.h"
#include "signing/certificates.h"
#include "signing/signature_list.h"
#include "tool_support.h"

namespace {

using marvane::tool::kExitFile;

constexpr const char* kVerifyUsage =
    "Usage: marvane-tool verify FILE.animl [--ca FILE]\n"
    "\n"
    "Checks every signature of the AnIML document FILE.animl and writes a line for each,\n"
    "fields separated by one tab: the printed name, the meaning, the time, and \"valid\" or\n"
    "\"not valid: \" and why (a changed digit, an untrusted certificate, a broken earlier\n"
    "signature, a signing the rules refuse); then a line for each problem of the document\n"
    "as a whole. A document without a signature gives \"Not signed\". The signers'\n"
    "certificates must chain to the lab's CA certificates: FILE (PEM), or [signing] ca of\n"
    "marvane.conf; they are checked at the time each signature was made. The rules of who\n"
    "may sign are marvane.conf's ([signing] self_review).\n"
    "\n"
    "Exit status: 0 every signature valid, 1 a signature not valid, a problem, no\n"
    "signature, or a file missing or damaged, 2 wrong arguments.\n";

int UsageError(const std::string& message) {
  return marvane::tool::UsageError("marvane-tool verify", message, kVerifyUsage);
}

int Failed(const std::string& message) {
  std::fprintf(stderr, "marvane-tool: %s\n", message.c_str());
  return kExitFile;
}

}  // namespace

int RunVerifyCommand(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    return marvane::tool::WriteStdout(kVerifyUsage) ? 0 : kExitFile;
  std::string file;
  std::string ca;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--ca") {
      if (i + 1 == args.size() || args[i + 1].empty()) return UsageError("--ca needs a file");
      ca = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      return UsageError("unknown option '" + args[i] + "'");
    } else if (file.empty()) {
      file = args[i];
    } else {
      return UsageError("verify takes one FILE.animl");
    }
  }
  if (file.empty()) return UsageError("verify needs FILE.animl");

  const marvane::SigningSettings settings = marvane::ReadSigningSettings();
  if (!settings) return Failed(settings.error);
  if (ca.empty()) ca = settings.ca.string();
  if (ca.empty())
    return Failed("no CA of the lab is named: give --ca FILE, or set [signing] ca = FILE in " +
                  marvane::UserConfFile().string() + " or " + marvane::kSystemConfFile);
  const marvane::TrustLoad trust = marvane::LoadTrustAnchors(ca);
  if (!trust) return Failed(trust.error);

  const marvane::Verification v = marvane::VerifyAnimlFile(file, *trust.anchors, settings.rules);
  if (!v.read) return Failed(v.error);
  // The listing the printouts and windows show, in fields for scripts.
  const marvane::SignatureListing listing = marvane::ListingOf(v);
  std::string out;
  for (const marvane::ShownSignature& s : listing.signatures)
    out += s.printedName + "\t" + s.meaning + "\t" + s.time + "\t" + (s.valid ? "valid" : "not valid: " + s.why) + "\n";
  for (const std::string& problem : listing.problems) out += problem + "\n";
  if (listing.signatures.empty()) out += std::string(marvane::kNotSigned) + "\n";
  if (!marvane::tool::WriteStdout(out)) return kExitFile;
  return v.AllValid() ? 0 : kExitFile;
}
