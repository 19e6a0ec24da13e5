#pragma once
// A passphrase while it is needed: held in one buffer that is wiped when it goes, never
// copied, never written anywhere. Asked anew at every signing, so nothing keeps it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace marvane {

class SecretText {
 public:
  static constexpr std::size_t kMaxBytes = 1024;

  SecretText() = default;
  ~SecretText();
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;

  // Appends one byte; false (and nothing appended) beyond kMaxBytes.
  bool Append(char c);
  void Clear();  // wiped
  // A line read from a file ended by CR LF: the CR goes.
  void DropCarriageReturn();
  std::size_t size() const { return bytes_.empty() ? 0 : bytes_.size() - 1; }
  bool empty() const { return size() == 0; }
  // NUL-terminated, for the libraries that take a C string; valid while this lives.
  const char* c_str() const { return bytes_.empty() ? "" : bytes_.data(); }

 private:
  // The bytes and a NUL after them, reserved once at full size, so that the buffer never
  // moves and leaves a copy behind.
  std::vector<char> bytes_;
};

// Reads one line (up to a line feed or the end, the line feed dropped, and a carriage
// return before it) from the open file fd into secret. Returns "" or why it could not.
std::string ReadSecretLine(int fd, SecretText& secret);

}  // namespace marvane
