#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Services/CloudWebService/CloudServiceEvent.h"

namespace TavixEngine::Analytics
{
// "sceneLoadingTime": how long a scene load took, in its four parts (milliseconds).
class PerfEvent : public CloudWebService::CloudServiceEvent
{
public:
    PerfEvent() : CloudServiceEvent("sceneLoadingTime", 0) {}
    void Transfer(JsonTransferWriter& writer) override;

    core::string sceneName;
    double backgroundTime = 0.0;
    double integrateTime = 0.0;
    double mainThreadIntegrateTime = 0.0;
    double totalTime = 0.0;
};
} // namespace TavixEngine::Analytics
