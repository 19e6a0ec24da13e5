#include "graph/graph_setup.h"

#include "units/value_text.h"

namespace marvane {

std::int16_t PartitionValue(std::string_view text) {
  std::int16_t value = 0;
  if (!ParseInteger(text.substr(0, 20), value)) return 0;
  return value;
}

int MarkStyleButton(std::int16_t markStyle) {
  switch (markStyle) {
    case PS_NULL:
      return 103;
    case PS_DOT:
      return 104;
    case PS_DASH:
      return 105;
    case PS_SOLID:
      return 106;
    default:
      return 0;
  }
}

std::int16_t MarkStyleOfButton(int buttonId) {
  switch (buttonId) {
    case 103:
      return PS_NULL;
    case 104:
      return PS_DOT;
    case 105:
      return PS_DASH;
    case 106:
      return PS_SOLID;
    default:
      return -1;
  }
}

}  // namespace marvane
