#include "signing/secret_text.h"

#include <openssl/crypto.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace marvane {

namespace {

void Wipe(std::vector<char>& bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  bytes.clear();
}

}  // namespace

SecretText::~SecretText() { Wipe(bytes_); }

SecretText::SecretText(SecretText&& other) noexcept : bytes_(std::move(other.bytes_)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    Wipe(bytes_);
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

bool SecretText::Append(char c) {
  if (bytes_.empty()) {
    bytes_.reserve(kMaxBytes + 1);
    bytes_.push_back('\0');
  }
  if (size() >= kMaxBytes) return false;
  bytes_.back() = c;
  bytes_.push_back('\0');
  return true;
}

void SecretText::Clear() { Wipe(bytes_); }

void SecretText::DropCarriageReturn() {
  if (size() == 0 || bytes_[size() - 1] != '\r') return;
  bytes_[size() - 1] = '\0';
  bytes_.pop_back();
}

std::string ReadSecretLine(int fd, SecretText& secret) {
  secret.Clear();
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      secret.Clear();
      return std::strerror(err);
    }
    if (n == 0 || c == '\n') break;
    if (!secret.Append(c)) {
      secret.Clear();
      return "the passphrase is longer than " + std::to_string(SecretText::kMaxBytes) + " bytes";
    }
  }
  secret.DropCarriageReturn();
  return "";
}

}  // namespace marvane
