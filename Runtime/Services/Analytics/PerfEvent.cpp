/*
 * Writes one scene-load timing report as JSON: the base event's members go first, then the scene
 * name and four durations under fixed keys.
 */
#include "Runtime/Services/Analytics/PerfEvent.h"

#include "Runtime/Serialization/Json/JsonTransferWriter.h"

namespace TavixEngine::Analytics
{
void PerfEvent::Transfer(JsonTransferWriter& writer)
{
    CloudServiceEvent::Transfer(writer);
    writer.Transfer(sceneName, "scene_name");
    writer.Transfer(backgroundTime, "background_time");
    writer.Transfer(integrateTime, "integrate_time");
    writer.Transfer(mainThreadIntegrateTime, "ts_integrate_time");
    writer.Transfer(totalTime, "total_time");
}
} // namespace TavixEngine::Analytics
