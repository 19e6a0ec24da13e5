#pragma once
// marvane-tool info DATAFILE: what a data file holds (its points, their spans and the
// stored method).

// argv[0] is "info"; returns the exit status.
int RunInfoCommand(int argc, char** argv);
