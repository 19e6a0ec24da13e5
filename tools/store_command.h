#pragma once
// marvane-tool store send|import: the queue of unsent sequences sent to the results store,
// and sequence folders written before the store taken into it.

int RunStoreCommand(int argc, char** argv);
