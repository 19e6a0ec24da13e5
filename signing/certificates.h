#pragma once
// Who a signer is: the lab's trusted CA certificates ([signing] ca of marvane.conf), a
// person's key and certificate from a PKCS#12 file opened with a passphrase, and the
// checks a certificate must pass to sign and to be trusted in a signature: that it chains
// to the lab's CA, was valid at the time, and is a person's certificate for signing. Every
// refusal says why in words. OpenSSL underneath; nothing of it shows here.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "signing/secret_text.h"

namespace marvane {

class TrustAnchors;
class Certificate;

struct TrustLoad {
  bool ok = false;
  std::string error;
  std::shared_ptr<const TrustAnchors> anchors;
  explicit operator bool() const { return ok; }
};
// The CA certificates of a PEM file (one or more).
TrustLoad LoadTrustAnchors(const std::filesystem::path& file);

// A certificate as a signature carries it.
class Certificate {
 public:
  ~Certificate();
  Certificate(const Certificate&) = delete;
  Certificate& operator=(const Certificate&) = delete;

  // From its DER bytes; nullptr for bytes that are not one.
  static std::unique_ptr<Certificate> FromDer(const std::vector<std::uint8_t>& der);
  std::vector<std::uint8_t> Der() const;
  // The subject's common name: the printed name of its signatures ("" without one).
  std::string PrintedName() const;
  // The whole subject name (RFC 2253): who the person is, for the rules.
  std::string Subject() const;
  std::string Issuer() const;
  // "RSA" or "ECDSA": the key's kind, which names the signature method; "" for another.
  std::string KeyKind() const;
  // Why the certificate may not sign, or be trusted in a signature made, at the moment
  // (seconds since 1970 UTC); "" when it may: it must chain to anchors, be valid at that
  // moment, and be a person's certificate for signing (key usage digital signature or
  // non-repudiation; an extended key usage, where it has one, for e-mail protection or
  // document signing; not a CA's).
  std::string Refusal(const TrustAnchors& anchors, std::int64_t moment) const;

  struct Handle;  // the library's certificate
  explicit Certificate(std::unique_ptr<Handle> handle);
  const Handle& handle() const { return *handle_; }

 private:
  std::unique_ptr<Handle> handle_;
};

// A person's private key and certificate.
class SigningKey {
 public:
  ~SigningKey();
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  const Certificate& certificate() const { return *certificate_; }

  struct Handle;  // the library's private key
  SigningKey(std::unique_ptr<Handle> key, std::unique_ptr<Certificate> certificate);
  const Handle& handle() const { return *key_; }

 private:
  std::unique_ptr<Handle> key_;
  std::unique_ptr<Certificate> certificate_;
};

struct KeyLoad {
  bool ok = false;
  std::string error;
  bool wrongPassphrase = false;  // the file is PKCS#12, but not of this passphrase
  std::unique_ptr<SigningKey> key;
  explicit operator bool() const { return ok; }
};
// Why the key file may not be used, before its passphrase is asked: it is not a regular
// file, cannot be opened, or others than its owner can read it (as a driver others may
// change is refused); "" when it may.
std::string KeyFileRefusal(const std::filesystem::path& file);

// Opens the PKCS#12 file with the passphrase, and refuses, with words: what
// KeyFileRefusal refuses; one that is not PKCS#12; a wrong passphrase; a key that is neither
// RSA nor ECDSA or does not belong to the certificate; a certificate that fails Refusal at
// the moment. The passphrase is used once and never kept.
KeyLoad LoadSigningKey(const std::filesystem::path& file, const SecretText& passphrase, const TrustAnchors& anchors,
                       std::int64_t moment);

}  // namespace marvane
