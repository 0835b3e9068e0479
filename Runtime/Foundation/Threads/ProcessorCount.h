#pragma once

// Number of processor cores online, read once from the system and cached; at least 1 (the query can
// fail in restricted environments, and one core is the safe answer). The shell's device query
// reports the same figure.
int GetProcessorCount();
