#pragma once
// The owner name of the measuring system (the claim), kept where every copy of the
// program run by the same user on this machine sees it: a small file in a folder of the
// program's own, "marvane" in the user's runtime folder ($XDG_RUNTIME_DIR), or where that
// is not set "marvane-UID" under the system's temporary folder.
//
// Every copy claims under the same name, so the file also records which process holds
// the claim. A claim whose holder has ended (killed, crashed, its machine restarted)
// holds nothing: it reads as free and the next claim takes its place, so a copy that
// ended without releasing never blocks the next run. A release clears the claim when the
// holder asks, or when the holder has ended. A claim whose holder the file cannot tell is
// kept as held by someone unknown until a release clears it.

#include <filesystem>
#include <optional>
#include <string>

namespace marvane {

// A process as it cannot be mistaken for a later one with the same number: its id, its
// start time since boot (from /proc/PID/stat) and the boot it runs in.
struct ProcessMark {
  long pid = 0;
  unsigned long long startTicks = 0;
  std::string bootId;
  friend bool operator==(const ProcessMark&, const ProcessMark&) = default;
};

// The mark of this process, and of another running one (nullopt when none runs).
ProcessMark CurrentProcessMark();
std::optional<ProcessMark> RunningProcessMark(long pid);
// True while the process of mark runs (a zombie has ended).
bool ProcessRuns(const ProcessMark& mark);

// $XDG_RUNTIME_DIR/marvane when that variable is set, else <temporary folder>/marvane-<uid>.
std::filesystem::path DefaultClaimFolder();

class ClaimFile {
 public:
  // Claims in folder for the process self. A missing folder is made, with mode 0700 (the
  // folder above it is left as it is). A folder that was there must be a directory of
  // this user (not a link) closed to others; its mode is never changed. Otherwise the
  // claim file is not usable and Problem() says why.
  ClaimFile(std::filesystem::path folder, ProcessMark self);

  bool Usable() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }
  const std::filesystem::path& Path() const { return path_; }

  // The name in the claim; "" when free, when its holder has ended (or not usable).
  std::string Owner() const;
  // True when this process holds the claim.
  bool HeldByMe() const;
  // A name claims the system when it is free, held by this process or by one that has
  // ended; "" releases it when this process holds it or its holder has ended. Returns the
  // name in force after.
  std::string Set(const std::string& name);

 private:
  struct Claim {
    std::string owner;
    std::optional<ProcessMark> holder;  // nullopt: the file cannot tell
    // The recorded holder no longer runs: the claim holds nothing.
    bool HolderEnded() const;
  };
  std::optional<Claim> Read() const;

  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::filesystem::path lockPath_;
  ProcessMark self_;
  std::string problem_;
};

}  // namespace marvane
