#pragma once

#include <string>

#include "Platform/Media/MediaTypes.h"

// Opens a file and reads what its tracks are. Blocking (the caller runs it on a worker). Answers false
// with a reason in error when the file cannot be opened or holds no stream.
bool MediaProbeFile(const std::string& path, MediaAssetInfo& info, std::string& error);
