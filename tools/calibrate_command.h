#pragma once
// marvane-tool calibrate CALFILE [--model line|extended]: the fit of a calibration file
// and its samples' results, with the peak heights taken afresh from its data files.

int RunCalibrateCommand(int argc, char** argv);
