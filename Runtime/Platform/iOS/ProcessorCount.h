#pragma once

// Number of processor cores online, read once from the system and cached; at least 1.
int GetProcessorCount();
