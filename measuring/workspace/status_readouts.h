#pragma once
// The graph's readouts in the main window's status texts: a cursor's time in 903, its
// potential in 904, its point index in 905 and the charge in 906. A new frame empties
// 902 .. 906.

#include <string>

#include "graph/graph_view.h"
#include "workspace/ports.h"

namespace marvane {

class StatusReadouts final : public GraphReadouts {
 public:
  explicit StatusReadouts(StatusPort& status) : status_(status) {}

  void ShowTime(const std::string& text) override;
  void ShowPotential(const std::string& text) override;
  void ShowPointIndex(int index) override;
  void ShowCharge(const std::string& text) override;
  void ClearCharge() override;
  void ClearReadouts() override;

 private:
  StatusPort& status_;
};

}  // namespace marvane
