#include "app/store_part.h"

#include "workspace/commands.h"

namespace marvane {

namespace {

// "3 records went into the results store": what a sending that met no fault did.
std::string SentText(const SendReport& report) {
  const int sent = report.written + report.alreadyStored;
  if (sent == 0) return "Nothing waits for the results store.";
  return std::to_string(sent) + (sent == 1 ? " record is" : " records are") + " in the results store.";
}

}  // namespace

StorePart::StorePart(WindowPorts& ports, DeviceLibrary& device, const Clock& clock, SequenceWindow& sequences,
                     CalibrationWindow& calibration)
    : ports_(ports), device_(device), clock_(clock), sequences_(sequences), calibration_(calibration) {}

StorePart::~StorePart() {
  // The windows outlive nothing of ours: their hooks are taken back first.
  sequences_.SetStoreLink(nullptr);
  calibration_.SetSaved({});
}

void StorePart::Register(CommandTable& table) {
  table.Add(CM_SEND_RESULTS, [this](int) {
    if (courier_ == nullptr) return;
    asked_ = courier_->SendQueued();
  });
}

void StorePart::SetCourier(StoreCourier* courier, std::string driverFile, const StoreClock& storeClock) {
  courier_ = courier;
  link_.reset();
  if (courier_ == nullptr) {
    sequences_.SetStoreLink(nullptr);
    calibration_.SetSaved({});
    return;
  }
  link_.emplace(*courier_, std::move(driverFile), storeClock);
  sequences_.SetStoreLink(&*link_);
  calibration_.SetSaved([this](const std::filesystem::path& file) { link_->CalibrationSaved(file, device_); });
}

void StorePart::SetUp() {
  if (courier_ != nullptr) courier_->SendQueued();
}

void StorePart::CheckReports() {
  if (courier_ == nullptr) return;
  for (const Delivery& delivery : courier_->TakeReports()) {
    ++reported_;
    Tell(delivery, reported_ == asked_);
  }
  if (retryAtMs_ && clock_.NowMs() >= *retryAtMs_ && !courier_->Busy()) {
    retryAtMs_.reset();
    courier_->SendQueued();
  }
}

void StorePart::Tell(const Delivery& delivery, bool asked) {
  // A store that did not answer is asked again later; a record it refused, or whose
  // files cannot be read, waits for the operator (store send, or the menu).
  if (delivery.report.unreachable)
    retryAtMs_ = clock_.NowMs() + kRetryMs;
  else
    retryAtMs_.reset();
  if (delivery.message.empty()) {
    const bool answersAgain = !lastFault_.empty() && delivery.storeOpened;
    lastFault_.clear();
    if (asked || answersAgain)
      ports_.boxes.MessageBox((answersAgain ? "The results store answers again. " : "") + SentText(delivery.report),
                              kStoreCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (delivery.message == lastFault_ && !asked) return;
  lastFault_ = delivery.message;
  ports_.boxes.MessageBox(delivery.message, kStoreCaption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace marvane
