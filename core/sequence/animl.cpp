#include "sequence/animl.h"

#include <sys/stat.h>

#include <algorithm>

#include "audit/audit_text.h"
#include "records/animl_audit.h"
#include "sequence/animl_writer.h"
#include "units/timestamp.h"

namespace marvane {

using animl::Id;
using animl::Name;
using animl::Writer;

void WriteResultsAnIML(const Sequence& sequence, const AnimlRunSource& runs, const SequenceResults& results,
                       const AnimlContext& context, const AnimlSink& sink) {
  Writer w(sink);
  const std::string unit = results.calibration.concentrationUnit;
  w.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w.Line(0, "<AnIML xmlns=\"" + std::string(kAnimlNamespace) + "\" version=\"0.90\">");
  w.Line(1, "<SampleSet>");
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const SequenceRow& row = sequence[i];
    w.Line(2, "<Sample name=\"" + Name(row.name) + "\" sampleID=\"" + Id("S", i) +
                  "\" containerID=\"tray\" locationInContainer=\"" + std::to_string(row.position) + "\" id=\"" +
                  Id("S", i) + "\">");
    w.Line(3, "<Category name=\"Sequence\">");
    w.Whole(4, "Row", static_cast<long long>(i + 1));
    w.Text(4, "Role", RoleName(row.role));
    w.Whole(4, "Position", row.position);
    w.Whole(4, "Injections", row.injections);
    if (row.concentration) w.Real(4, "Known concentration", *row.concentration, unit);
    w.Line(3, "</Category>");
    w.Line(2, "</Sample>");
  }
  w.Line(1, "</SampleSet>");

  // One run at a time: read, written, let go.
  w.Line(1, "<ExperimentStepSet>");
  const std::vector<bool> stepped = animl::WriteRunSteps(w, sequence.size(), runs, [&](std::size_t i) {
    return animl::RunStep{RowFileName(i, sequence[i]), Id("E", i), Id("S", i), RoleName(sequence[i].role)};
  });

  // The calibration and the results table, over every sample and every run.
  w.Line(2, "<ExperimentStep name=\"Calibration and results\" experimentStepID=\"RESULTS\">");
  std::vector<std::string> roles;
  for (const SequenceRow& row : sequence) roles.emplace_back(RoleName(row.role));
  animl::WriteConsumingInfrastructure(w, roles, stepped, context.createdAt);
  const Calibration& calibration = results.calibration;
  const CalibrationResult& fit = results.fit;
  animl::WriteCalibrationMethod(w, 3, calibration);
  animl::WriteCalibrationFit(w, 3, fit, unit);
  w.Line(3, "<Result name=\"Results\">");
  for (std::size_t i = 0; i < results.rows.size(); ++i) {
    const ResultRow& r = results.rows[i];
    w.Line(4, "<Category name=\"" + Name(r.name) + "\">");
    w.Text(5, "Sample ID", Id("S", i));
    w.Whole(5, "Peaks", r.peaks);
    // The columns of results.csv, by the one table of them (the name is the category's).
    for (const SequenceResultColumn& column : kSequenceResultColumns) {
      if (column.animlName.empty()) continue;
      const std::string name(column.animlName);
      if (IsRealResultField(column.field)) {
        w.Real(5, name, ResultReal(r, column.field), ResultUnitText(column.unit, unit));
      } else if (column.field == ResultField::Position || column.field == ResultField::Injections) {
        w.Whole(5, name, column.field == ResultField::Position ? r.position : r.injections);
      } else {
        w.Text(5, name, ResultText(r, column.field));
      }
    }
    w.Line(4, "</Category>");
  }
  w.Line(3, "</Result>");
  w.Line(2, "</ExperimentStep>");
  w.Line(1, "</ExperimentStepSet>");
  // The sequence's audit trail; signing adds its entries here, each also in its signature.
  if (context.auditTrail.empty()) {
    w.Line(1, "<AuditTrailEntrySet/>");
  } else {
    w.Line(1, "<AuditTrailEntrySet>");
    for (const SequenceAuditEntry& a : context.auditTrail)
      w.Line(2, AuditTrailEntryElement(a.entry, a.row && *a.row < sequence.size() ? Id("S", *a.row) : std::string()));
    w.Line(1, "</AuditTrailEntrySet>");
  }
  w.Line(0, "</AnIML>");
  w.Flush();
}

std::string EncodeResultsAnIML(const Sequence& sequence, const std::vector<std::optional<LoadedData>>& runs,
                               const SequenceResults& results, const AnimlContext& context) {
  std::string out;
  WriteResultsAnIML(
      sequence,
      [&](std::size_t row) -> std::optional<AnimlRun> {
        if (row >= runs.size() || !runs[row]) return std::nullopt;
        return AnimlRun{*runs[row], std::nullopt};
      },
      results, context, [&](std::string_view text) { out += text; });
  return out;
}

std::optional<std::int64_t> ResultsTimeOfRows(const Sequence& sequence, const std::filesystem::path& folder) {
  std::optional<std::int64_t> newest;
  for (std::size_t row = 0; row < sequence.size(); ++row) {
    struct stat st {};
    if (::stat((folder / RowFileName(row, sequence[row])).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    newest = std::max(newest.value_or(st.st_mtime), static_cast<std::int64_t>(st.st_mtime));
  }
  return newest;
}

FileResult SaveResultsAnIML(const std::filesystem::path& file, const Sequence& sequence,
                            const std::filesystem::path& folder, const SequenceResults& results,
                            const AnimlContext& context) {
  AtomicFileWriter writer(file);
  WriteResultsAnIML(
      sequence,
      [&](std::size_t row) -> std::optional<AnimlRun> {
        const std::filesystem::path path = folder / RowFileName(row, sequence[row]);
        ReadResult read = ReadDataFile(path);
        if (!read) return std::nullopt;
        AnimlRun run{std::move(read.data), std::nullopt};
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) run.savedAt = static_cast<std::int64_t>(st.st_mtime);
        return run;
      },
      results, context, [&](std::string_view text) { writer.Append(text); });
  return writer.Commit();
}

}  // namespace marvane
