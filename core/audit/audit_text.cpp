#include "audit/audit_text.h"

#include <algorithm>
#include <cstdint>

#include "common/csv_field.h"
#include "common/program_version.h"
#include "common/xml_text.h"

namespace marvane {

namespace {

std::string Field(std::string_view text) { return CsvField(SpreadsheetText(text)); }

std::string Value(const std::optional<std::string>& value) { return value ? Field(*value) : std::string(); }

void Element(std::string& out, const char* name, std::string_view text) {
  out.append("<").append(name).append(">").append(XmlText(text)).append("</").append(name).append(">");
}

}  // namespace

std::string AuditCsv(std::span<const AuditEntry> entries) {
  std::string out = std::string(kAuditCsvHeader) + "\r\n";
  for (const AuditEntry& e : entries) {
    out += std::to_string(e.seq) + "," + StoreTimeText(e.time) + "," + Field(e.account) + "," + Field(e.authorName) +
           "," + Field(e.authorRole) + "," + Field(e.version) + "," + AuditActionName(e.action) + "," +
           Field(std::string_view(AuditObjectName(e.object))) + "," + Field(e.file) + "," + Field(e.item) + "," +
           Value(e.oldValue) + "," + Value(e.newValue) + "," + Field(e.reason) + "," + e.hash + "\r\n";
  }
  return out;
}

std::string AuditTrailEntryElement(const AuditEntry& e, std::string_view changedItem) {
  const bool diff = !changedItem.empty() && (e.oldValue || e.newValue);
  std::string comment = AuditEntrySummary(e);
  if (!diff) {
    if (e.oldValue) comment += "; old value: " + *e.oldValue;
    if (e.newValue) comment += "; new value: " + *e.newValue;
  }
  std::string out = "<AuditTrailEntry>";
  Element(out, "Timestamp", StoreTimeText(e.time));
  out += "<Author userType=\"human\">";
  Element(out, "Name", e.authorName.empty() ? e.account : e.authorName);
  if (!e.authorRole.empty()) Element(out, "Role", e.authorRole);
  out += "</Author><Software>";
  Element(out, "Name", kSoftwareName);
  if (!e.version.empty()) Element(out, "Version", e.version);
  out += "</Software>";
  Element(out, "Action", AnimlActionName(e.action));
  if (!e.reason.empty()) Element(out, "Reason", e.reason);
  Element(out, "Comment", comment);
  if (diff) {
    out += "<Diff scope=\"element\" changedItem=\"" + XmlToken(changedItem) + "\">";
    Element(out, "OldValue", e.oldValue.value_or(""));
    Element(out, "NewValue", e.newValue.value_or(""));
    out += "</Diff>";
  }
  return out + "</AuditTrailEntry>";
}

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace

std::vector<LineChange> TextLineChanges(std::string_view before, std::string_view after) {
  const std::vector<std::string> a = Lines(before);
  const std::vector<std::string> b = Lines(after);
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // kept[i][j]: the longest run of lines a[i..] and b[j..] both keep.
  std::vector<std::vector<std::uint32_t>> kept(n + 1, std::vector<std::uint32_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      kept[i][j] = a[i] == b[j] ? kept[i + 1][j + 1] + 1 : std::max(kept[i + 1][j], kept[i][j + 1]);
  std::vector<LineChange> out;
  // The lines taken away and added since the last line both keep: changed pairwise.
  std::vector<std::size_t> gone;
  std::vector<std::size_t> added;
  const auto flush = [&] {
    const std::size_t pairs = std::min(gone.size(), added.size());
    for (std::size_t k = 0; k < pairs; ++k)
      out.push_back(LineChange{"line " + std::to_string(added[k] + 1), a[gone[k]], b[added[k]]});
    for (std::size_t k = pairs; k < gone.size(); ++k)
      out.push_back(LineChange{"line " + std::to_string(gone[k] + 1), a[gone[k]], std::nullopt});
    for (std::size_t k = pairs; k < added.size(); ++k)
      out.push_back(LineChange{"line " + std::to_string(added[k] + 1), std::nullopt, b[added[k]]});
    gone.clear();
    added.clear();
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      flush();
      ++i;
      ++j;
    } else if (j == m || (i < n && kept[i + 1][j] >= kept[i][j + 1])) {
      gone.push_back(i++);
    } else {
      added.push_back(j++);
    }
  }
  flush();
  return out;
}

}  // namespace marvane
