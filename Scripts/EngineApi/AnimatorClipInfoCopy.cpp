// Apart from Animation.cpp, whose script classes share names with the engine's clip and state.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Scripts/EngineApi/Animation.h"

namespace TavixEngine
{
void CopyAnimatorClipInfo(const AnimatorClipInfo& source, AnimatorClipInfo& destination)
{
    const bool live = DynamicObjectCast<::AnimationClip>(InstanceIDToObject(source.m_ClipInstanceID)) != nullptr;
    destination.m_ClipInstanceID = live ? source.m_ClipInstanceID : 0;
    destination.m_Weight = source.m_Weight;
}
} // namespace TavixEngine
