#pragma once
// marvane-tool verify FILE.animl [--ca FILE]: every signature of a results document,
// checked.

int RunVerifyCommand(int argc, char** argv);
