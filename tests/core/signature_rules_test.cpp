// Who may sign a record with which meaning: once per person and meaning, no review of
// one's own measurement unless the lab allows it.

#include "records/signature_rules.h"

#include <gtest/gtest.h>

namespace marvane {
namespace {

using enum SignatureMeaning;

const Signer kAnn{"CN=Ann Analyst,O=Lab", "Ann Analyst", MeasuredBy};
const Signer kRob{"CN=Rob Reviewer,O=Lab", "Rob Reviewer", ReviewedBy};

Signer As(Signer signer, SignatureMeaning meaning) {
  signer.meaning = meaning;
  return signer;
}

TEST(SignatureRules, TheMeaningsAreTheseThreeTextsExactly) {
  EXPECT_EQ(ParseMeaning("Measured by"), MeasuredBy);
  EXPECT_EQ(ParseMeaning("Reviewed by"), ReviewedBy);
  EXPECT_EQ(ParseMeaning("Approved by"), ApprovedBy);
  for (const char* text : {"measured by", "Measured by ", "Reviewed", "", "Signed by"})
    EXPECT_EQ(ParseMeaning(text), std::nullopt) << text;
  for (const SignatureMeaning meaning : kSignatureMeanings) EXPECT_EQ(ParseMeaning(MeaningText(meaning)), meaning);
  EXPECT_EQ(MeaningChoices(), "\"Measured by\", \"Reviewed by\" or \"Approved by\"");
  EXPECT_STREQ(MeaningRole(ReviewedBy), "reviewer");
}

struct RuleCase {
  const char* what;
  std::vector<Signer> earlier;
  Signer next;
  bool selfReviewAllowed;
  const char* refusal;  // "" when allowed
};

TEST(SignatureRules, WhoMaySignARecordWithWhichMeaning) {
  const Signer annAgain{"CN=Ann Analyst,O=Lab", "Ann Analyst", MeasuredBy};
  // Another person who happens to share the printed name.
  const Signer otherAnn{"CN=Ann Analyst,O=Lab,OU=Night shift", "Ann Analyst", ReviewedBy};
  const RuleCase cases[] = {
      {"the first signature", {}, kAnn, false, ""},
      {"a review by another", {kAnn}, kRob, false, ""},
      {"an approval after both", {kAnn, kRob}, As(kRob, ApprovedBy), false, ""},
      {"the measurer approves", {kAnn, kRob}, As(kAnn, ApprovedBy), false, ""},
      {"the same meaning twice",
       {kAnn},
       annAgain,
       false,
       "Ann Analyst has signed this record \"Measured by\" already; one person signs a record once with one meaning."},
      {"twice even where self review is allowed",
       {kAnn, kRob},
       kRob,
       true,
       "Rob Reviewer has signed this record \"Reviewed by\" already; one person signs a record once with one meaning."},
      {"a review of one's own measurement",
       {kAnn},
       As(kAnn, ReviewedBy),
       false,
       "Ann Analyst signed this record \"Measured by\"; the review must be another person's (the lab may allow self "
       "review with [signing] self_review = allowed)."},
      {"the reviewer measures afterwards",
       {kRob},
       As(kRob, MeasuredBy),
       false,
       "Rob Reviewer signed this record \"Reviewed by\"; the one who measured must be another person (the lab may "
       "allow "
       "self review with [signing] self_review = allowed)."},
      {"self review where the lab allows it", {kAnn}, As(kAnn, ReviewedBy), true, ""},
      {"one printed name, two people", {kAnn}, otherAnn, false, ""},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RefusalToSign(c.earlier, c.next, SigningRules{c.selfReviewAllowed}), c.refusal);
  }
}

}  // namespace
}  // namespace marvane
