#pragma once
// The main window's command table: command numbers (menu items, keys, buttons, valve
// boxes) mapped to the handlers of the parts. A part registers the numbers it serves.

#include <functional>
#include <map>

namespace marvane {

class CommandTable {
 public:
  using Handler = std::function<void(int command)>;

  // Adds the handler for one number, or for every number from first to last.
  void Add(int command, Handler handler) { Add(command, command, std::move(handler)); }
  void Add(int first, int last, Handler handler);

  // Runs the handler of the number; false when no part serves it.
  bool Run(int command) const;
  bool Serves(int command) const;

 private:
  std::map<int, std::pair<int, Handler>> ranges_;  // first -> (last, handler)
};

}  // namespace marvane
