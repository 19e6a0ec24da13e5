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
#include <fstream>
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

// A user of the lab for a test, while it lives: marvane.conf naming the lab's CA in
// configFolder (XDG_CONFIG_HOME), and state and data folders of its own (XDG_STATE_HOME,
// XDG_DATA_HOME: the audit queue and the results store), so that the signings a test makes
// reach its own store and never the home folder of whoever runs the tests.
class LabUser {
 public:
  explicit LabUser(std::filesystem::path configFolder) : config_(std::move(configFolder)) {
    std::filesystem::create_directories(config_ / "marvane");
    Conf("[signing]\nca = " + LabKeys::Get()("lab-ca.pem").string() + "\n");
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
      if (const char* value = std::getenv(variable)) saved_.emplace_back(variable, value);
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home_.path() / "state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
  }
  ~LabUser() {
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"}) ::unsetenv(variable);
    for (const auto& [variable, value] : saved_) ::setenv(variable.c_str(), value.c_str(), 1);
  }
  LabUser(const LabUser&) = delete;
  LabUser& operator=(const LabUser&) = delete;
  // marvane.conf's text.
  void Conf(const std::string& text) const { std::ofstream(config_ / "marvane" / "marvane.conf") << text; }

 private:
  std::filesystem::path config_;
  TempFolder home_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// 2025-03-04T09:05:07Z and a day later: moments the lab's keys are valid at.
inline constexpr std::int64_t kMonday = 1741079107;
inline constexpr std::int64_t kTuesday = kMonday + 86400;

}  // namespace marvane::test
