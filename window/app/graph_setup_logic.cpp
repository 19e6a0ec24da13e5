#include "app/graph_setup_logic.h"

#include "units/value_text.h"

namespace marvane {

int MarkStyleButton(std::int16_t markStyle) {
  switch (markStyle) {
    case PS_NULL:
      return kNoMarkRadio;
    case PS_DOT:
      return kDotsRadio;
    case PS_DASH:
      return kDashLineRadio;
    case PS_SOLID:
      return kSolidLineRadio;
    default:
      return 0;
  }
}

std::int16_t MarkStyleOfButton(int buttonId) {
  switch (buttonId) {
    case kNoMarkRadio:
      return PS_NULL;
    case kDotsRadio:
      return PS_DOT;
    case kDashLineRadio:
      return PS_DASH;
    case kSolidLineRadio:
      return PS_SOLID;
    default:
      return -1;
  }
}

std::int16_t PartitionValue(std::string_view text) {
  std::int16_t value = 0;
  if (!ParseInteger(text.substr(0, 20), value)) return 0;
  return value;
}

std::string TakePartition(GraphStyle& style, std::string_view typed) {
  style.axisParts.set(PartitionValue(typed));
  return AxisPartsInRange(style.axisParts.get()) ? "" : kInvalidPartsText;
}

}  // namespace marvane
