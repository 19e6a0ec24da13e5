#include "drivers/loader/device_factory.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include "device/settings_complaint.h"
#include "drivers/shared/driver_abi.h"

namespace marvane {

namespace {

// A driver loaded with dlopen. Closing it and unloading the library happen in the
// destructor, which the device thread runs after the last call.
class DriverLibrary final : public DeviceLibrary {
 public:
  DriverLibrary(void* handle, const MarvaneDriverTable* table, MarvaneDriver* driver)
      : handle_(handle), table_(table), driver_(driver) {}
  ~DriverLibrary() override {
    // close is code inside the library, so it has to run before dlclose takes that code away.
    table_->close(driver_);
    ::dlclose(handle_);
  }
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;

  double DevQuery(std::uint16_t module, double request) override {
    if (request == kReadingRateRequest) return ReadingRate(module);
    return table_->query(driver_, module, request);
  }
  void DevSetParameter(std::uint16_t parameter, double value) override {
    table_->set_parameter(driver_, parameter, value);
  }
  std::string DevGetInfo(std::uint16_t selector, double argument) override {
    if (selector == kSettingsComplaintSelector) return Complaint();
    char text[MARVANE_DRIVER_TEXT_CAPACITY] = {};
    const std::size_t length = table_->get_info(driver_, selector, argument, text, sizeof text);
    return Text(text, length);
  }
  std::string DevSetInfo(std::uint16_t selector, const std::string& text) override {
    char answer[MARVANE_DRIVER_TEXT_CAPACITY] = {};
    const std::size_t length = std::min(text.size(), kDeviceTextLimit);
    return Text(answer, table_->set_info(driver_, selector, text.c_str(), length, answer, sizeof answer));
  }
  double DevReadValue(std::uint16_t module) override { return table_->read_value(driver_, module); }
  void DevWriteValue(std::uint16_t module, std::uint8_t value) override { table_->write_value(driver_, module, value); }
  void DevReload() override { table_->reload(driver_); }

 private:
  // From the optional member; a driver without it is not asked.
  std::string Complaint() {
    if (table_->size < offsetof(MarvaneDriverTable, settings_complaint) + sizeof table_->settings_complaint ||
        !table_->settings_complaint)
      return "";
    MarvaneSettingsComplaint given{};
    if (table_->settings_complaint(driver_, &given) != 1) return "";
    SettingsComplaint complaint;
    complaint.line = given.line;
    complaint.more = given.more;
    complaint.key = Terminated(given.key);
    complaint.value = Terminated(given.value);
    complaint.reason = Terminated(given.reason);
    if (complaint.reason.empty()) complaint.reason = "no reason given";
    return SettingsComplaintText(complaint);
  }
  // From the optional member; a driver without it does not know. Only a finite rate
  // above 0 is one.
  double ReadingRate(std::uint16_t module) {
    if (table_->size < offsetof(MarvaneDriverTable, reading_rate) + sizeof table_->reading_rate ||
        !table_->reading_rate)
      return 0.0;
    const double rate = table_->reading_rate(driver_, module);
    return std::isfinite(rate) && rate > 0 ? rate : 0.0;
  }
  static std::string Terminated(char (&buffer)[MARVANE_DRIVER_TEXT_CAPACITY]) {
    buffer[MARVANE_DRIVER_TEXT_CAPACITY - 1] = '\0';
    return buffer;
  }

  // A driver that reports more than it wrote, or leaves out the terminator, is held to
  // the buffer.
  static std::string Text(char (&buffer)[MARVANE_DRIVER_TEXT_CAPACITY], std::size_t length) {
    buffer[MARVANE_DRIVER_TEXT_CAPACITY - 1] = '\0';
    // The smallest bound wins: with "abc" in the buffer, a reported length of 300 gives "abc" and
    // one of 2 gives "ab". The terminator set above keeps strlen inside the buffer.
    return std::string(buffer, std::min({length, std::strlen(buffer), kDeviceTextLimit}));
  }

  void* handle_;
  const MarvaneDriverTable* table_;
  MarvaneDriver* driver_;
};

// Who may replace what is loaded: the file, and every folder on its way from the root,
// may be written by its owner and root only. A folder open to all with the sticky bit
// (/tmp) is passed when the entry below it belongs to this user or root, since nobody
// else may then rename or remove that entry. Returns the first name that others may
// write, with why, or "" when the way is safe.
std::string OpenToOthers(const std::filesystem::path& file) {
  const uid_t me = ::geteuid();
  std::filesystem::path so_far;
  std::optional<struct stat> parent;
  for (const std::filesystem::path& part : file) {
    so_far /= part;
    struct stat st {};
    if (::lstat(so_far.c_str(), &st) != 0) return "";  // the load itself tells what is missing
    if (parent && (parent->st_mode & S_ISVTX) && (parent->st_mode & (S_IWGRP | S_IWOTH)) && st.st_uid != me &&
        st.st_uid != 0) {
      return so_far.parent_path().string() + " (a folder open to all, and " + so_far.string() +
             " belongs to another user)";
    }
    const bool shared = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !S_ISLNK(st.st_mode);
    if (shared && !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))) {
      return so_far.string() + ((st.st_mode & S_IWOTH) ? " (anyone may write it)" : " (its group may write it)");
    }
    parent = st;
  }
  return "";
}

// settings_complaint is not asked for, as the interface makes it optional; the others are called
// later without a null check.
bool Complete(const MarvaneDriverTable& t) {
  return t.open && t.close && t.query && t.set_parameter && t.get_info && t.set_info && t.read_value && t.write_value &&
         t.reload;
}

}  // namespace

std::unique_ptr<DeviceLibrary> OpenDeviceLibrary(const std::filesystem::path& path,
                                                 const std::filesystem::path& workingFolder, std::string& error) {
  error.clear();
  if (path.empty()) {
    error = "no device library named";
    return nullptr;
  }
  // dlopen searches the library path for a name without a slash; an absolute path makes
  // it load exactly the file named.
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(path, ec);
  struct stat st {};
  if (ec || ::stat(file.c_str(), &st) != 0) {
    error = "cannot open device library " + path.string() + ": " + std::strerror(ec ? ec.value() : errno);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "cannot open device library " + path.string() + ": not a file";
    return nullptr;
  }
  // Both the way as named and the way its links lead: either could be changed under it.
  const std::filesystem::path real = std::filesystem::canonical(file, ec);
  for (const std::filesystem::path& way : {file.lexically_normal(), ec ? file : real}) {
    if (const std::string open = OpenToOthers(way); !open.empty()) {
      error = "refused to load device library " + path.string() + ": others than its owner and root may change " +
              open + ", so the program would run whatever they put there";
      return nullptr;
    }
  }
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    error = "cannot load device library " + path.string() + ": " + (why ? why : "unknown reason");
    return nullptr;
  }
  const auto fail = [&](const std::string& why) -> std::unique_ptr<DeviceLibrary> {
    error = path.string() + " " + why;
    ::dlclose(handle);
    return nullptr;
  };
  auto entry = reinterpret_cast<MarvaneDriverEntry>(::dlsym(handle, MARVANE_DRIVER_ENTRY));
  if (!entry) return fail("is not a Marvane device library (no " MARVANE_DRIVER_ENTRY ")");
  const MarvaneDriverTable* table = entry(MARVANE_DRIVER_VERSION);
  if (!table) return fail("does not support device interface version " + std::to_string(MARVANE_DRIVER_VERSION));
  if (table->version != MARVANE_DRIVER_VERSION || table->size < MARVANE_DRIVER_TABLE_BASE_SIZE || !Complete(*table)) {
    return fail("gives a device interface this program cannot use (version " + std::to_string(table->version) +
                ", this program needs " + std::to_string(MARVANE_DRIVER_VERSION) + ")");
  }
  char reason[MARVANE_DRIVER_TEXT_CAPACITY] = {};
  MarvaneDriver* driver = table->open(workingFolder.c_str(), reason, sizeof reason);
  if (!driver) {
    reason[sizeof reason - 1] = '\0';
    return fail(std::string("could not open the measuring system: ") + (reason[0] ? reason : "no reason given"));
  }
  return std::make_unique<DriverLibrary>(handle, table, driver);
}

std::unique_ptr<DeviceLibrary> OpenDeviceLibrary(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  // When the current folder cannot be determined, "." stands in for it.
  return OpenDeviceLibrary(path, ec ? std::filesystem::path(".") : here, error);
}

std::unique_ptr<DeviceLibrary> OpenMeasuringSystem(const std::optional<std::filesystem::path>& library,
                                                   const std::filesystem::path& workingFolder, std::string& error) {
  if (library) return OpenDeviceLibrary(*library, workingFolder, error);
  return DefaultMeasuringSystem(workingFolder);
}

std::filesystem::path DriverFolderFor(const std::filesystem::path& program, const std::filesystem::path& buildFolder,
                                      const std::filesystem::path& installedFolder) {
  std::error_code ec;
  const std::filesystem::path build = std::filesystem::weakly_canonical(buildFolder, ec);
  const std::filesystem::path from = std::filesystem::weakly_canonical(program, ec).parent_path().parent_path();
  if (!ec && !build.empty() && from == build && std::filesystem::is_directory(build / "drivers", ec))
    return build / "drivers";
  return installedFolder;
}

std::filesystem::path DriverFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return DriverFolderFor(ec ? std::filesystem::path() : self, MARVANE_BUILD_FOLDER, MARVANE_INSTALLED_DRIVER_FOLDER);
}

}  // namespace marvane
