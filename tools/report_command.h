#pragma once
// marvane-tool report DATAFILE [--width SECONDS] [--cutoff PERCENT] [--height maximum|calculated]
//
// The peak report of a data file, as the Report dialog shows it for that file's series
// and method, written to standard output byte for byte (CR LF line ends).

// argv[0] is the command name "report"; the arguments follow it.
int RunReportCommand(int argc, char** argv);
