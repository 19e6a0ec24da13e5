#pragma once
// marvane-tool schedule SETTINGSFILE [--method K]: the compiled valve schedule of a
// method of a settings file.

// argv[0] is "schedule"; returns the exit status.
int RunScheduleCommand(int argc, char** argv);
