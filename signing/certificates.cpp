#include "signing/certificates.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>

#include "common/atomic_file.h"
#include "signing/openssl_handles.h"
#include "units/timestamp.h"

namespace marvane {

class TrustAnchors {
 public:
  explicit TrustAnchors(X509StorePtr anchors) : store(std::move(anchors)) {}
  X509StorePtr store;
};

namespace {

constexpr std::uintmax_t kMaxPemBytes = 1 << 20;
constexpr std::uintmax_t kMaxKeyFileBytes = 1 << 20;

std::string NameText(const X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) return "";
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : "";
}

// The date of an ASN.1 time as "2025-03-04".
std::string DateText(const ASN1_TIME* time) {
  std::tm tm{};
  if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1) return "?";
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

// documentSigning (RFC 9336) has no name in the OpenSSL of Debian 12.
bool IsDocumentSigning(const ASN1_OBJECT* object) {
  char text[64];
  return OBJ_obj2txt(text, sizeof text, object, 1) > 0 && std::string(text) == "1.3.6.1.5.5.7.3.36";
}

// Why the certificate's uses are not those of a person's signing certificate; "".
std::string UseRefusal(X509* cert, const std::string& who) {
  if (X509_check_ca(cert) != 0) return "the certificate of " + who + " is a CA's, not a person's for signing";
  const std::uint32_t usage = X509_get_key_usage(cert);
  if (usage == UINT32_MAX || (usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0)
    return "the certificate of " + who + " is not for signing: its key usage has no digital signature";
  auto* extended = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(cert, NID_ext_key_usage, nullptr, nullptr));
  if (extended == nullptr) return "";
  bool signing = false;
  for (int i = 0; i < sk_ASN1_OBJECT_num(extended); ++i) {
    const ASN1_OBJECT* use = sk_ASN1_OBJECT_value(extended, i);
    const int nid = OBJ_obj2nid(use);
    signing = signing || nid == NID_email_protect || nid == NID_anyExtendedKeyUsage || IsDocumentSigning(use);
  }
  EXTENDED_KEY_USAGE_free(extended);
  return signing ? ""
                 : "the certificate of " + who +
                       " is not for signing: its extended key usage names neither e-mail protection nor document "
                       "signing";
}

}  // namespace

Certificate::Certificate(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Certificate::~Certificate() = default;

std::unique_ptr<Certificate> Certificate::FromDer(const std::vector<std::uint8_t>& der) {
  const unsigned char* p = der.data();
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!cert || p != der.data() + der.size()) return nullptr;
  return std::make_unique<Certificate>(std::make_unique<Handle>(Handle{std::move(cert)}));
}

std::vector<std::uint8_t> Certificate::Der() const {
  unsigned char* out = nullptr;
  const int length = i2d_X509(handle_->cert.get(), &out);
  if (length <= 0) return {};
  std::vector<std::uint8_t> der(out, out + length);
  OPENSSL_free(out);
  return der;
}

std::string Certificate::PrintedName() const {
  const X509_NAME* subject = X509_get_subject_name(handle_->cert.get());
  const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (at < 0) return "";
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
  if (length < 0) return "";
  std::string name(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
  OPENSSL_free(utf8);
  return name;
}

std::string Certificate::Subject() const { return NameText(X509_get_subject_name(handle_->cert.get())); }
std::string Certificate::Issuer() const { return NameText(X509_get_issuer_name(handle_->cert.get())); }

std::string Certificate::KeyKind() const {
  const EVP_PKEY* key = X509_get0_pubkey(handle_->cert.get());
  if (key == nullptr) return "";
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
      return "RSA";
    case EVP_PKEY_EC:
      return "ECDSA";
    default:
      return "";
  }
}

std::string Certificate::Refusal(const TrustAnchors& anchors, std::int64_t moment) const {
  X509* cert = handle_->cert.get();
  std::string who = PrintedName();
  if (who.empty()) who = Subject();
  X509StoreCtxPtr ctx(X509_STORE_CTX_new());
  if (!ctx || X509_STORE_CTX_init(ctx.get(), anchors.store.get(), cert, nullptr) != 1)
    return "the certificate of " + who + " could not be checked";
  X509_STORE_CTX_set_time(ctx.get(), 0, static_cast<time_t>(moment));
  if (X509_verify_cert(ctx.get()) != 1) {
    const int error = X509_STORE_CTX_get_error(ctx.get());
    // The certificate the check failed at: the signer's, or a CA's above it.
    X509* at = X509_STORE_CTX_get_current_cert(ctx.get());
    if (at == nullptr) at = cert;
    const std::string whose = at == cert
                                  ? "the certificate of " + who
                                  : "the certificate of " + who + "'s CA, " + NameText(X509_get_subject_name(at)) + ",";
    switch (error) {
      case X509_V_ERR_CERT_HAS_EXPIRED:
        return whose + " expired on " + DateText(X509_get0_notAfter(at));
      case X509_V_ERR_CERT_NOT_YET_VALID:
        return whose + " is valid only from " + DateText(X509_get0_notBefore(at));
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
      case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
      case X509_V_ERR_AKID_SKID_MISMATCH:
      case X509_V_ERR_AKID_ISSUER_SERIAL_MISMATCH:
        return "the certificate of " + who + " does not chain to the lab's CA (its issuer is named " + Issuer() + ")";
      default:
        return "the certificate of " + who + " is not trusted: " + X509_verify_cert_error_string(error);
    }
  }
  return UseRefusal(cert, who);
}

SigningKey::SigningKey(std::unique_ptr<Handle> key, std::unique_ptr<Certificate> certificate)
    : key_(std::move(key)), certificate_(std::move(certificate)) {}
SigningKey::~SigningKey() = default;

TrustLoad LoadTrustAnchors(const std::filesystem::path& file) {
  TrustLoad out;
  std::vector<std::uint8_t> pem;
  if (const FileResult read = ReadWholeFile(file, pem, kMaxPemBytes); !read) {
    out.error = "The lab's CA certificates: " + read.error;
    return out;
  }
  X509StorePtr store(X509_STORE_new());
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  int count = 0;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509Ptr owned(cert);
    if (X509_STORE_add_cert(store.get(), cert) == 1) ++count;
  }
  ERR_clear_error();
  if (count == 0) {
    out.error = "The lab's CA certificates: " + file.string() + " holds no PEM certificate";
    return out;
  }
  out.ok = true;
  out.anchors = std::make_shared<const TrustAnchors>(std::move(store));
  return out;
}

namespace {

// Why the key file open as fd may not be used; "" when it may.
std::string RefusalOfOpenKeyFile(int fd, const std::filesystem::path& file) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "The key file " + file.string() + " is not a regular file.";
  if ((st.st_mode & (S_IRGRP | S_IROTH)) == 0) return "";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return "The key file " + file.string() + " can be read by others than its owner (mode " + mode +
         "); make it its owner's alone: chmod 600 " + file.string();
}

int OpenKeyFile(const std::filesystem::path& file, std::string& refusal) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    refusal = SystemFailure("cannot open the key file " + file.string(), errno).error;
    return -1;
  }
  refusal = RefusalOfOpenKeyFile(fd, file);
  if (refusal.empty()) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

std::string KeyFileRefusal(const std::filesystem::path& file) {
  std::string refusal;
  const int fd = OpenKeyFile(file, refusal);
  if (fd >= 0) ::close(fd);
  return refusal;
}

KeyLoad LoadSigningKey(const std::filesystem::path& file, const SecretText& passphrase, const TrustAnchors& anchors,
                       std::int64_t moment) {
  KeyLoad out;
  const auto refuse = [&](std::string error) {
    out.error = std::move(error);
    ERR_clear_error();
    return std::move(out);
  };
  // The permissions are those of the file opened, so that the file checked is the file read.
  std::string refusal;
  const int fd = OpenKeyFile(file, refusal);
  if (fd < 0) return refuse(refusal);
  std::vector<std::uint8_t> bytes;
  const FileResult read = ReadWholeOpenFile(fd, file, bytes, kMaxKeyFileBytes);
  ::close(fd);
  if (!read) return refuse(read.error);

  const unsigned char* p = bytes.data();
  Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
  OPENSSL_cleanse(bytes.data(), bytes.size());
  if (!p12) return refuse(file.string() + " is not a PKCS#12 key file.");
  if (PKCS12_verify_mac(p12.get(), passphrase.c_str(), static_cast<int>(passphrase.size())) != 1) {
    out.wrongPassphrase = true;
    return refuse("Wrong passphrase for " + file.string() + ".");
  }
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  if (PKCS12_parse(p12.get(), passphrase.c_str(), &key, &cert, &chain) != 1)
    return refuse(file.string() + " could not be opened with that passphrase.");
  EvpKeyPtr ownedKey(key);
  X509Ptr ownedCert(cert);
  sk_X509_pop_free(chain, X509_free);  // the chain comes from the lab's CA file
  if (!ownedKey || !ownedCert) return refuse(file.string() + " holds no key with its certificate.");
  if (X509_check_private_key(ownedCert.get(), ownedKey.get()) != 1)
    return refuse("The key in " + file.string() + " is not the key of its certificate.");
  auto certificate =
      std::make_unique<Certificate>(std::make_unique<Certificate::Handle>(Certificate::Handle{std::move(ownedCert)}));
  if (certificate->KeyKind().empty())
    return refuse("The key in " + file.string() + " is neither RSA nor ECDSA; a signature needs one of them.");
  if (std::string sentence = certificate->Refusal(anchors, moment); !sentence.empty()) {
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return refuse(sentence + ".");
  }
  out.ok = true;
  out.key = std::make_unique<SigningKey>(std::make_unique<SigningKey::Handle>(SigningKey::Handle{std::move(ownedKey)}),
                                         std::move(certificate));
  return out;
}

}  // namespace marvane
