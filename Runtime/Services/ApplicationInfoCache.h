#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// Texts about the application for the device information event, filled by the platform glue on
// first request. Made at engine initialisation, destroyed at cleanup.
struct ApplicationInfoCache
{
    core::string bundleIdentifier;
    core::string version;
    core::string installStore;
    int32_t distributionKind = 0;
};

// Null before engine initialisation and after cleanup.
ApplicationInfoCache* GetApplicationInfoCache();
