#pragma once
// marvane-tool qc NAME [--concentration C] [--store URL]: the control chart of a check
// standard, a point a line with its Westgard verdicts; marvane-tool qc --electrode: the
// electrode's slope over its calibrations, with its warnings.

int RunQcCommand(int argc, char** argv);
