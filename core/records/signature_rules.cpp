#include "records/signature_rules.h"

namespace marvane {

namespace {

constexpr const char* kMeaningTexts[] = {"Measured by", "Reviewed by", "Approved by"};
constexpr const char* kMeaningRoles[] = {"analyst", "reviewer", "approver"};

}  // namespace

const char* MeaningText(SignatureMeaning meaning) { return kMeaningTexts[static_cast<int>(meaning)]; }

const char* MeaningRole(SignatureMeaning meaning) { return kMeaningRoles[static_cast<int>(meaning)]; }

std::optional<SignatureMeaning> ParseMeaning(std::string_view text) {
  for (const SignatureMeaning meaning : kSignatureMeanings)
    if (text == MeaningText(meaning)) return meaning;
  return std::nullopt;
}

std::string MeaningChoices() {
  return std::string("\"") + kMeaningTexts[0] + "\", \"" + kMeaningTexts[1] + "\" or \"" + kMeaningTexts[2] + "\"";
}

std::string RefusalToSign(const std::vector<Signer>& earlier, const Signer& next, const SigningRules& rules) {
  const auto holds = [&](SignatureMeaning meaning) {
    for (const Signer& s : earlier)
      if (s.person == next.person && s.meaning == meaning) return true;
    return false;
  };
  if (holds(next.meaning))
    return next.printedName + " has signed this record \"" + MeaningText(next.meaning) +
           "\" already; one person signs a record once with one meaning.";
  if (rules.selfReviewAllowed) return "";
  if (next.meaning == SignatureMeaning::ReviewedBy && holds(SignatureMeaning::MeasuredBy))
    return next.printedName +
           " signed this record \"Measured by\"; the review must be another person's (the lab may allow self review "
           "with [signing] self_review = allowed).";
  if (next.meaning == SignatureMeaning::MeasuredBy && holds(SignatureMeaning::ReviewedBy))
    return next.printedName +
           " signed this record \"Reviewed by\"; the one who measured must be another person (the lab may allow self "
           "review with [signing] self_review = allowed).";
  return "";
}

SigningSettings SigningSettingsOf(const ConfSection& section) {
  SigningSettings out;
  out.file = section.file;
  const auto refuse = [&](std::string error) {
    out.ok = false;
    out.error = std::move(error);
    return out;
  };
  if (!section) return refuse(section.error);
  if (std::string unknown = UnknownConfName(section, kSigningSection, {"ca", "self_review"}); !unknown.empty())
    return refuse(std::move(unknown));
  if (const std::optional<std::string> ca = section.Value("ca")) {
    if (ca->empty()) return refuse(section.file.string() + ": [signing] ca names no file");
    std::filesystem::path path(*ca);
    out.ca = path.is_absolute() ? path : section.file.parent_path() / path;
  }
  if (const std::optional<std::string> self = section.Value("self_review")) {
    if (*self == "allowed") {
      out.rules.selfReviewAllowed = true;
    } else if (*self != "refused") {
      return refuse(section.file.string() + ": [signing] self_review is \"allowed\" or \"refused\", not \"" + *self +
                    "\"");
    }
  }
  return out;
}

SigningSettings ReadSigningSettings() { return SigningSettingsOf(ReadConfSection(kSigningSection)); }

}  // namespace marvane
