#pragma once

#include "Tests/Common/ScriptFrames.h"
#include "Tests/Scripts/Support/Tween/TweenTestSupport.h"

// Script frames with the tween library's pending tables emptied around each test.
namespace TweenTests
{
class TweenFrames : public ScriptFrames
{
protected:
    void SetUp() override
    {
        ClearPendingTables();
        ScriptFrames::SetUp();
    }
    void TearDown() override
    {
        ScriptFrames::TearDown();
        ClearPendingTables();
    }

    // The newest tween of an object.
    static Support::Tweener* Newest(TavixEngine::GameObject* object)
    {
        System::ArrayOf<Support::Tweener*>* tweens = object->GetComponentsOfType<Support::Tweener>();
        return (*tweens)[tweens->Length() - 1];
    }
    static System::Object* V3(float x, float y, float z) { return VortanBoxValue(TavixEngine::Vector3(x, y, z)); }
};
} // namespace TweenTests
