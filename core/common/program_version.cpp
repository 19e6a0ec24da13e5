#include "common/program_version.h"

namespace marvane {

const char* ProgramVersion() { return MARVANE_VERSION; }

}  // namespace marvane
