#pragma once
// marvane-tool export DATAFILE [TEXTFILE]: the text export of a data file, made with the
// method stored in it, byte for byte as Save as writes it, to TEXTFILE or to standard
// output.

// argv[0] is "export"; returns the exit status.
int RunExportCommand(int argc, char** argv);
