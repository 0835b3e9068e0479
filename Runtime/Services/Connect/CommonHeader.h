#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

namespace TavixEngine::Connect
{
// Who sends a batch of events: sent as the "common" member beside every batch. The connect client
// fills the application, user, session, platform, local project and device members; the rest have
// no supplier here and stay empty (and so out of the JSON).
struct CommonHeader
{
    core::string appid;
    core::string userid;
    int64_t sessionid = 0;
    core::string sdk_ver;
    bool debug_device = false;
    core::string platform;
    uint32_t platformid = 0;
    core::string clouduserid;
    core::string cloudprojectid;
    core::string organizationid;
    core::string localprojectid;
    core::string machineid;
    core::string deviceid;
    core::string license_hash;

    // Compact JSON: the six members always, debug_device only when true, the identifiers after it
    // only when not empty.
    core::string ToJson() const;
};
} // namespace TavixEngine::Connect
