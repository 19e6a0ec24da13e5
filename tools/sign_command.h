#pragma once
// marvane-tool sign FILE.animl --key FILE.p12 --meaning TEXT [--reason TEXT]
// [--passphrase-fd N]: an electronic signature on a results document.

int RunSignCommand(int argc, char** argv);
