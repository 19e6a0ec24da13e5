#include "workspace/status_readouts.h"

#include "workspace/status_texts.h"

namespace marvane {

void StatusReadouts::ShowTime(const std::string& text) { status_.SetControlText(ST_TIME, text); }
void StatusReadouts::ShowPotential(const std::string& text) { status_.SetControlText(ST_POTENTIAL, text); }
void StatusReadouts::ShowPointIndex(int index) { status_.SetControlText(ST_COUNT, std::to_string(index)); }
void StatusReadouts::ShowCharge(const std::string& text) { status_.SetControlText(ST_CHARGE, text); }
void StatusReadouts::ClearCharge() { status_.SetControlText(ST_CHARGE, ""); }

void StatusReadouts::ClearReadouts() {
  // The journal's word (902) is emptied with them.
  for (int id = ST_JOURNAL; id <= ST_CHARGE; ++id) status_.SetControlText(id, "");
}

}  // namespace marvane
