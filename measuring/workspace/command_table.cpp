#include "workspace/command_table.h"

#include <stdexcept>

namespace marvane {

void CommandTable::Add(int first, int last, Handler handler) {
  // Two parts serving one number would be a wiring fault of the program itself.
  auto next = ranges_.lower_bound(first);
  if (next != ranges_.end() && next->first <= last) throw std::logic_error("command served twice");
  if (next != ranges_.begin() && std::prev(next)->second.first >= first) throw std::logic_error("command served twice");
  ranges_.emplace(first, std::make_pair(last, std::move(handler)));
}

bool CommandTable::Serves(int command) const {
  auto it = ranges_.upper_bound(command);
  if (it == ranges_.begin()) return false;
  --it;
  return command <= it->second.first;
}

bool CommandTable::Run(int command) const {
  auto it = ranges_.upper_bound(command);
  if (it == ranges_.begin()) return false;
  --it;
  if (command > it->second.first) return false;
  it->second.second(command);
  return true;
}

}  // namespace marvane
