#pragma once

#include <vector>

#include "Runtime/Foundation/Containers/String.h"

// The process arguments are kept, not copied: they must outlive their use.
void SetupCommandLine(int argc, char** argv);
// Options are written with a leading dash and compared ignoring ASCII case.
bool HasCommandLineArgument(const core::string& name);
core::string GetCommandLineArgumentValue(const core::string& name);
std::vector<core::string> GetCommandLineArgumentValues(const core::string& name);

bool IsBatchMode();
void SetBatchMode(bool batchMode);
bool IsInteractiveMode();
