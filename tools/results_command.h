#pragma once
// marvane-tool results [--from DATE] [--to DATE] [--name TEXT] [--role ROLE] [--flag FLAG]
// [--instrument HOST] [--store URL]: the results store's matching results as CSV.

int RunResultsCommand(int argc, char** argv);
