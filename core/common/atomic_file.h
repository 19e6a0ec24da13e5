#pragma once
// The one way the program writes a file: a temporary file in the target's folder,
// written whole, flushed to disk and renamed over the target. A failure at any step
// leaves an existing target as it was and removes the temporary file. (The run journal,
// appended to in place by design, is the one file written otherwise: journal/.)
//
// A symbolic link is followed to its end and the file there is written (the temporary
// file goes into that file's folder), so the link stays a link. A replaced file keeps
// its permissions (and its owner where the system allows); a new one gets 0666 without
// the umask's bits. What exists but is not a regular file (a folder, a device, a FIFO)
// is refused. A file with more than one hard link is replaced like any other: the name
// written gets the new file, the file's other names keep the old content.
//
// A write succeeds only when every step did: the file's permissions set, its bytes
// written and synced, the rename done and the folder synced (a folder the file system
// cannot sync at all, EINVAL, is the one exception). A failed sync is never retried: the
// save is reported failed, with the target either the old or the new file. Before each
// write, temporary files that a killed writer left in the folder (this writer's own name
// pattern, untouched for more than a minute) are removed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marvane {

struct [[nodiscard]] FileResult {
  bool ok = true;
  std::string error;   // for the operator, a sentence with a capital letter: what could not
                       // be done with which file, and why ("Cannot write /x/run.wvd: …")
  std::string reason;  // the why alone: the system's reason or a few plain words
  int code = 0;        // the errno of the failure; 0 when it did not come from the system
  explicit operator bool() const { return ok; }
};

// A failure of what (as "cannot write /x/run.wvd") for the system's errno err, and a
// refusal for a reason in plain words.
FileResult SystemFailure(const std::string& what, int err);
FileResult Refusal(const std::string& what, const std::string& reason);

// Who may read what is written: as usual (a replaced file keeps its permissions, a new
// one gets 0666 without the umask's bits), or its owner alone (0600, also where it
// replaces a file others could read).
enum class FileAccess : std::uint8_t { AsUsual, OwnerOnly };

FileResult WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> data,
                               FileAccess access = FileAccess::AsUsual);
FileResult WriteFileAtomically(const std::filesystem::path& target, std::string_view data,
                               FileAccess access = FileAccess::AsUsual);

// The same write for a file made piece by piece, so that a document larger than the
// memory it may take (a long sequence's results) never has to be held whole: the steps,
// their order and the guarantees are WriteFileAtomically's, which is this writer given
// all of its data at once. The constructor makes the temporary file (with the
// permissions it will keep), Append writes into it through a buffer of kBufferBytes, and
// Commit syncs it and renames it over the target. Until Commit succeeds the target is
// untouched; a writer destroyed without Commit removes its temporary file. The first
// failure stays: later Appends are dropped and Commit returns it.
class AtomicFileWriter {
 public:
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  explicit AtomicFileWriter(const std::filesystem::path& target, FileAccess access = FileAccess::AsUsual);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Append(std::span<const std::uint8_t> data);
  void Append(std::string_view text);
  // False once a step has failed.
  bool ok() const;
  // Writes what is buffered, syncs and closes the file, renames it over the target and
  // syncs the folder. Called once; a second call, or one after a failure, fails.
  [[nodiscard]] FileResult Commit();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads a whole regular file; fails with the reason. At most maxBytes are read (the
// rest makes the read fail), so a loader never takes an unbounded amount of memory.
// What is not a regular file (a folder, a FIFO, a device) is refused before it is read,
// and opening it never waits.
FileResult ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                         std::uintmax_t maxBytes = std::uintmax_t{1} << 30);
// The same for a file already open as fd, from its start; path names it in a failure.
FileResult ReadWholeOpenFile(int fd, const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                             std::uintmax_t maxBytes = std::uintmax_t{1} << 30);
// Reads the first count bytes of a regular file, or all of a shorter one; never more.
FileResult ReadFileStart(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::size_t count);

// Free bytes on the volume that holds path; nullopt when it cannot be told.
std::optional<std::uintmax_t> FreeSpaceAt(const std::filesystem::path& path);

// Makes a new empty file (mode 0600, open for reading and writing) in folder under a name
// of the writer's temporary pattern; SweepTemporaryFiles removes it when it is left there
// for more than a minute. Returns its descriptor and sets name, or -1 with errno set.
int MakeTemporaryFile(const std::filesystem::path& folder, std::string& name);
// Syncs folder, so that a rename or a new name in it is durable. Returns 0 or the errno;
// 0 also where the file system cannot sync a folder at all (EINVAL).
int SyncFolder(const std::filesystem::path& folder);

// True for a name the writer gives its temporary files (".marvane-" and six letters or
// digits).
bool IsTemporaryFileName(std::string_view name);
// Removes the regular files of folder named as the writer's temporary files and not
// modified for more than a minute: what a writer killed part-way left behind. A living
// writer's file is younger. Best effort; what cannot be removed stays. Returns how many
// were removed.
int SweepTemporaryFiles(const std::filesystem::path& folder);

// The system calls of a write, for tests that make one of them fail.
enum class WriteStep : std::uint8_t {
  CreateTemporary,
  SetPermissions,
  WriteData,  // each write() call into the temporary file
  SyncFile,
  CloseFile,
  Rename,
  OpenFolder,
  SyncFolder,
};
// Called before each step; a non-zero errno returned makes the step fail with it as if
// the system had refused it. The call is then not made, except a close, which is made
// anyway so that nothing stays open. Null in the program; tests set it while no other
// thread writes, and reset it with nullptr.
using WriteStepHook = int (*)(WriteStep step);
void SetWriteStepHook(WriteStepHook hook);

}  // namespace marvane
