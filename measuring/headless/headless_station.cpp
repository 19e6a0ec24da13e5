#include "headless/headless_station.h"

namespace marvane {

namespace {

// The size of the image the graph is drawn on: it is drawn as in the window, and seen by
// nobody.
constexpr int kSurfaceWidth = 640;
constexpr int kSurfaceHeight = 480;
// How long a round of Run waits for something to come back before it moves the sequence
// on anyway (a changer's move, a prompt's answer).
constexpr double kRoundMs = 100.0;

}  // namespace

HeadlessStation::HeadlessStation(Workspace& ws, std::unique_ptr<DeviceLibrary> device, Clock& clock,
                                 const std::filesystem::path& stateFolder, MessageBoxService& boxes)
    : ws_(ws),
      canvas_(kSurfaceWidth, kSurfaceHeight),
      device_(std::move(device), clock),
      loops_(device_),
      ports_{*this, *this, *this, *this, *this, boxes, *this, *this},
      valves_(ws, ports_, ops_, device_),
      run_(ws, ports_, ops_, valves_, device_, loops_, clock),
      runner_(ws, ports_, ops_, device_, clock),
      journal_(ws, ports_, ops_, stateFolder),
      journalLink_(journal_) {
  valves_.Register(ops_.table);
  run_.Register(ops_.table);
  run_.SetUp();
  run_.SetListener(&journalLink_);
  // Nobody answers a changer that does not arrive: the sequence ends with a message.
  runner_.SetOperatorPresent(false);
}

HeadlessStation::~HeadlessStation() { Shutdown(); }

std::string HeadlessStation::ControlText(int id) const {
  const auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second;
}

void HeadlessStation::StartTimer(double originMs, int intervalMs) {
  const std::uint64_t start = ++tickStart_;
  device_.StartTicks(originMs, intervalMs, [this, start](std::int64_t index, double measuredMs) {
    loops_.Hand([this, start, index, measuredMs] {
      if (start == tickStart_) run_.OnTimer(TimerTick{index, measuredMs});
    });
  });
}

void HeadlessStation::KillTimer() {
  ++tickStart_;
  device_.StopTicks();
}

void HeadlessStation::Run(const std::function<bool()>& stop) {
  while (runner_.active()) {
    if (stop && stop()) {
      runner_.Abort();
      break;
    }
    loops_.RunFor(kRoundMs);
    runner_.Poll();
  }
}

void HeadlessStation::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  KillTimer();
  device_.Shutdown();
}

}  // namespace marvane
