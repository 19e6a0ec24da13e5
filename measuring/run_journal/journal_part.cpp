#include "run_journal/journal_part.h"

#include <algorithm>

#include "data/data_file.h"
#include "units/value_text.h"
#include "workspace/status_texts.h"

namespace marvane {

namespace {

std::int64_t MillisecondsSinceEpoch(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::int64_t NowMs() { return MillisecondsSinceEpoch(std::chrono::system_clock::now()); }

void Exclaim(WindowPorts& ports, const std::string& text) {
  ports.boxes.MessageBox(text, kProgramName, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

JournalPart::JournalPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, std::filesystem::path stateFolder,
                         RunJournal::Options options)
    : ws_(ws), ports_(ports), ops_(ops), stateFolder_(std::move(stateFolder)), options_(options) {}

JournalPart::~JournalPart() = default;

std::filesystem::path JournalPart::currentPath() const { return current_ ? current_->path() : std::filesystem::path(); }

void JournalPart::Retire() {
  if (current_) {
    current_->Retire();
    retiring_.push_back(std::move(current_));
  }
  // A journal that cannot be removed is offered again at the next start, where the
  // operator can still delete it.
  if (recovered_.held()) static_cast<void>(recovered_.Remove());
}

void JournalPart::RunStarted(const MethodRecord& method, std::chrono::system_clock::time_point start) {
  Retire();
  journalStatus_.clear();
  current_ =
      std::make_unique<RunJournal>(JournalPlace{stateFolder_, runOrigin_.empty() ? ws_.startDirectory : runOrigin_},
                                   method, MillisecondsSinceEpoch(start), options_);
  stopped_ = false;
}

void JournalPart::PointAdded(const DataPoint& point) {
  if (current_ && !stopped_) current_->AddPoint(point);
}

void JournalPart::Paused() {
  if (current_ && !stopped_) current_->AddMark(JournalRecordKind::Paused, NowMs());
}

void JournalPart::Resumed() {
  if (current_ && !stopped_) current_->AddMark(JournalRecordKind::Resumed, NowMs());
}

void JournalPart::Stopped() {
  if (stopped_) return;
  stopped_ = true;
  if (current_) current_->AddMark(JournalRecordKind::Stopped, NowMs());
}

void JournalPart::DataSaved() {
  if (stopped_) Retire();
}

void JournalPart::DataDiscarded() {
  Retire();
  stopped_ = true;
}

void JournalPart::Poll() {
  std::erase_if(retiring_, [](const std::unique_ptr<RunJournal>& journal) { return journal->finished(); });
  if (!current_) return;
  if (const std::optional<JournalFailure> failure = current_->TakeFailure()) {
    Tell(*failure);
  } else if (!journalStatus_.empty() && !current_->failing()) {
    journalStatus_.clear();  // written again: the journal is whole
    ports_.status.SetControlText(ST_JOURNAL, "");
  }
}

void JournalPart::Tell(const JournalFailure& failure) {
  const bool full = failure.diskFull();
  journalStatus_ = full ? "Disk full" : "No journal";
  ports_.status.SetControlText(ST_JOURNAL, journalStatus_);
  const std::string what =
      full ? std::string(kFullDiskText) + " The journal of this run is not kept in " + stateFolder_.string() + "."
           : "The journal of this run cannot be written (" +
                 (failure.path.empty() ? "" : failure.path.string() + ": ") + failure.reason + ").";
  Exclaim(ports_, what + " The run goes on; its points are kept in memory only. Save them when the run is over.");
}

bool JournalPart::OfferRecovery(Workspace& ws, WindowPorts& ports) {
  JournalScan scan = ScanJournals(stateFolder_, ws.startDirectory);
  for (const SetAsideJournal& set : scan.setAside) {
    Exclaim(ports, std::string(set.otherVersion ? "A measurement journal of another version of the program"
                                                : "A damaged measurement journal") +
                       " was set aside as " + set.to.string() + " (" + set.reason + ").");
  }
  for (const UnreadableJournal& journal : scan.unreadable) {
    Exclaim(ports, "The measurement journal " + journal.path.string() + " could not be read (" + journal.reason + ").");
  }
  for (FoundJournal& found : scan.journals) {
    if (Offer(found, ws, ports)) return true;
  }
  return false;
}

bool JournalPart::Offer(FoundJournal& found, Workspace& ws, WindowPorts& ports) {
  const JournalContents& contents = found.contents;
  const std::string what = "(started " + JournalStartText(contents.header.startMs) + ", " +
                           std::to_string(contents.points.size()) + " points)";
  const int recover = ports.boxes.MessageBox("A measurement that was not saved was found " + what + ". Recover it?",
                                             kProgramName, MB_YESNO | MB_ICONQUESTION);
  if (recover == IDYES) {
    ws.series.Reset(contents.points, PointCapacity, 0);
    ws.settings.method = contents.header.method;
    ws.settings.StoreWorkingMethod();
    Rebuild(ws);
    ws.document = DocumentState{};
    ws.document.dataModified = true;
    ws.document.untitled = true;
    ports.status.SetCaption(kRecoveredCaption);
    // The journal stays, locked, until the recovered data is saved or let go.
    Retire();
    recovered_ = std::move(found.lock);
    stopped_ = true;
    ops_.RepaintGraph();
    return true;
  }
  // Deleting takes a second Yes; the default keeps the journal for the next start.
  const int remove = ports.boxes.MessageBox("Delete the measurement that was not saved " + what + "?", kProgramName,
                                            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (remove == IDYES) {
    if (const FileResult removed = found.lock.Remove(); !removed) Exclaim(ports, removed.error + ".");
  }
  found.lock.Release();
  return false;
}

}  // namespace marvane
