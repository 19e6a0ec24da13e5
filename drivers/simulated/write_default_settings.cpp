// Writes the simulated line's commented default "rtqdev.ini" to the file named, so that
// the install ships the very text the simulation writes into an empty working folder.

#include <cstdio>

#include "common/atomic_file.h"
#include "drivers/simulated/simulation_settings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: marvane-default-settings FILE\n", stderr);
    return 2;
  }
  if (const marvane::FileResult written =
          marvane::WriteFileAtomically(argv[1], marvane::DefaultSimulationSettingsText());
      !written) {
    std::fprintf(stderr, "marvane-default-settings: %s\n", written.error.c_str());
    return 1;
  }
  return 0;
}
