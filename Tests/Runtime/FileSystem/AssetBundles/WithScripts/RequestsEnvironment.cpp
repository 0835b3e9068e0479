#include <gtest/gtest.h>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Runtime/FileSystem/AssetBundles/WithScripts/RequestTestClasses.h"

namespace
{
// The script runtime with the engine's image and the test image; game objects wrap as the test's
// game object class, every other object as the engine's Object.
class RequestsEnvironment : public ScriptEngineEnvironment
{
public:
    RequestsEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", RequestTests::kImage}) {}
    void SetUp() override
    {
        RequestTests::LinkRequestTestClasses();
        ScriptEngineEnvironment::SetUp();
        if (Manager() == nullptr)
            return;
        Manager()->ClearNativeTypeClasses();
        Manager()->SetClassForNativeType(TypeOf<Object>(), TavixEngine::Object::StaticClass());
        Manager()->SetClassForNativeType(TypeOf<EditorExtension>(), TavixEngine::Object::StaticClass());
        Manager()->SetClassForNativeType(TypeOf<GameObject>(), RequestTests::GameObjectApi::StaticClass());
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new RequestsEnvironment);
} // namespace
