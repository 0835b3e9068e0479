#pragma once

#include <vector>

#include "Runtime/Foundation/Containers/String.h"

// Shows the console's detail level (the GL extension list and other long reports) on the output stream.
inline constexpr const char* kLogDetailOption = "logDetail";

// The process arguments are kept, not copied: they must outlive their use. Applies the options the
// logging reads ("-stackTraceLogType", "-logDetail").
void SetupCommandLine(int argc, char** argv);
// Options are written with a leading dash and compared ignoring ASCII case.
bool HasCommandLineArgument(const core::string& name);
core::string GetCommandLineArgumentValue(const core::string& name);
std::vector<core::string> GetCommandLineArgumentValues(const core::string& name);

bool IsBatchMode();
void SetBatchMode(bool batchMode);
bool IsInteractiveMode();
