#pragma once

// marvane-tool sequence SEQ.csv --out DIR [--settings FILE] [--method K]
//   [--device-library PATH] [--model line|extended] [--resume]
int RunSequenceCommand(int argc, char** argv);
