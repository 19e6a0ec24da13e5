#pragma once
// What the signing tests share: the lab's keys (make_lab_keys.sh, run once a test program
// in a folder of its own), a results document to sign, and the passphrase as the tools
// hand it over.

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <openssl/evp.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "results_fixture.h"
#include "sequence/animl.h"
#include "signing/animl_signature.h"
#include "signing/certificates.h"
#include "signing/secret_text.h"
#include "test_support.h"

#ifndef LAB_KEYS_SCRIPT
#define LAB_KEYS_SCRIPT ""
#endif

namespace marvane::test {

class LabKeys {
 public:
  // Made at the first call; a failure fails the test that asked.
  static const LabKeys& Get() {
    static const LabKeys keys;
    return keys;
  }
  std::filesystem::path operator()(const std::string& name) const { return folder_.path() / name; }
  bool ok() const { return ok_; }

 private:
  LabKeys() {
    const std::string command =
        std::string("bash '") + LAB_KEYS_SCRIPT + "' '" + folder_.path().string() + "' >/dev/null 2>&1";
    ok_ = std::system(command.c_str()) == 0;
  }
  TempFolder folder_;
  bool ok_ = false;
};

inline SecretText Secret(const std::string& text) {
  SecretText secret;
  for (char c : text) secret.Append(c);
  return secret;
}

inline std::shared_ptr<const TrustAnchors> Anchors(const std::string& pem) {
  const TrustLoad load = LoadTrustAnchors(LabKeys::Get()(pem));
  EXPECT_TRUE(load) << load.error;
  return load.anchors;
}

// The key of name.p12 with its passphrase, checked against the lab's CA at moment.
inline std::unique_ptr<SigningKey> Key(const std::string& name, const std::string& passphrase,
                                       const TrustAnchors& anchors, std::int64_t moment) {
  KeyLoad load = LoadSigningKey(LabKeys::Get()(name + ".p12"), Secret(passphrase), anchors, moment);
  EXPECT_TRUE(load) << load.error;
  return std::move(load.key);
}

// The results of a short sequence as the program writes them.
inline std::string ResultsDocument() {
  const ResultsFixture f;
  AnimlContext context;
  context.createdAt = 1741079107;
  return EncodeResultsAnIML(f.sequence, f.runs, f.results, context);
}

// The base64 SHA-256 of the document's exclusive canonical form without comments: what a
// reference URI="" of the whole document digests when nothing is left out.
inline std::string CanonicalDigest(const std::string& text) {
  xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "doc.xml", nullptr, XML_PARSE_NONET);
  if (doc == nullptr) return "";
  xmlChar* canonical = nullptr;
  const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_EXCLUSIVE_1_0, nullptr, 0, &canonical);
  xmlFreeDoc(doc);
  if (size < 0) return "";
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(canonical, static_cast<std::size_t>(size), hash, &length, EVP_sha256(), nullptr);
  xmlFree(canonical);
  unsigned char base64[2 * EVP_MAX_MD_SIZE];
  const int written = EVP_EncodeBlock(base64, hash, static_cast<int>(length));
  return std::string(reinterpret_cast<char*>(base64), static_cast<std::size_t>(written));
}

// 2025-03-04T09:05:07Z and a day later: moments the lab's keys are valid at.
inline constexpr std::int64_t kMonday = 1741079107;
inline constexpr std::int64_t kTuesday = kMonday + 86400;

}  // namespace marvane::test
