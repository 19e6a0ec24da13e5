#include "records/animl_audit.h"

#include "common/xml_text.h"

namespace marvane {

namespace {

constexpr const char* kActionNames[] = {"created", "modified", "converted", "read", "signed", "deleted"};

void Element(std::string& out, const char* name, const std::string& text) {
  if (text.empty()) return;
  out.append("<").append(name).append(">").append(XmlText(text)).append("</").append(name).append(">");
}

}  // namespace

const char* AnimlActionWord(AnimlAction action) { return kActionNames[static_cast<int>(action)]; }

std::optional<AnimlAction> ParseAnimlAction(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kActionNames)); ++i)
    if (name == kActionNames[i]) return static_cast<AnimlAction>(i);
  return std::nullopt;
}

std::string AnimlAuditEntryXml(const AnimlAuditEntry& entry) {
  std::string out = "<AuditTrailEntry>";
  out.append("<Timestamp>").append(XmlText(entry.timestamp)).append("</Timestamp>");
  out.append("<Author userType=\"human\"><Name>").append(XmlText(entry.authorName)).append("</Name>");
  Element(out, "Role", entry.authorRole);
  out.append("</Author>");
  if (!entry.softwareName.empty()) {
    out.append("<Software>");
    Element(out, "Name", entry.softwareName);
    Element(out, "Version", entry.softwareVersion);
    out.append("</Software>");
  }
  out.append("<Action>").append(AnimlActionWord(entry.action)).append("</Action>");
  Element(out, "Reason", entry.reason);
  Element(out, "Comment", entry.comment);
  return out + "</AuditTrailEntry>";
}

}  // namespace marvane
