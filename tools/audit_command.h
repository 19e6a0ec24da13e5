#pragma once
// marvane-tool audit [--from DATE] [--to DATE] [--object TEXT] [--store URL]: the results
// store's audit trail as CSV; marvane-tool audit verify [--store URL]: walks its chain.

int RunAuditCommand(int argc, char** argv);
