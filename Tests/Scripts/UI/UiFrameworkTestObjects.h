#pragma once

#include <string>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/AddComponent.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/UI/ScriptImage.h"
#include "Tests/Common/UiScriptEnvironment.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

// What the UI framework's suites share: the environment over the UI image and a suite's own test image,
// a trace, and game objects that are destroyed after each test.
namespace UiFrameworkTests
{
using Strings = std::vector<std::string>;

inline Strings& Trace()
{
    static Strings s_Trace;
    return s_Trace;
}

class UiFrameworkEnvironment : public UiScriptEnvironment
{
public:
    explicit UiFrameworkEnvironment(const char* testImage)
        : UiScriptEnvironment({"TavixEngine.dll", TavixEngine::UI::kImage, testImage})
    {
    }
    void SetUp() override
    {
        UiScriptEnvironment::SetUp();
    }
};

// Objects of one test, destroyed children first (they are made after their parents).
class MadeObjects
{
public:
    TavixEngine::GameObject* Object(const char* name, TavixEngine::GameObject* parent = nullptr, bool rect = true)
    {
        auto* object = VortanNew<TavixEngine::GameObject>(System::String::New(name));
        if (rect)
            AddComponentByName(EngineApiTests::NativeOfGameObject(object), "RectTransform", nullptr);
        if (parent != nullptr)
            object->get_transform()->SetParent(parent->get_transform(), false);
        List()->Add(object);
        return object;
    }
    // An object made elsewhere (a factory's root), destroyed with the test's own.
    void Adopt(TavixEngine::GameObject* object) { List()->Add(object); }
    void DestroyAll()
    {
        for (int32_t i = List()->get_Count() - 1; i >= 0; --i)
        {
            TavixEngine::GameObject* object = List()->get_Item(i);
            if (TavixEngine::Object::IsAlive(object))
                TavixEngine::Object::DestroyImmediate(object, false);
        }
        List()->Clear();
        Trace().clear();
    }

private:
    // Held from static data, where the collector looks.
    static System::Collections::Generic::List<TavixEngine::GameObject*>* List()
    {
        static System::Collections::Generic::List<TavixEngine::GameObject*>* s_List = nullptr;
        if (s_List == nullptr)
            s_List = System::Collections::Generic::List<TavixEngine::GameObject*>::New();
        return s_List;
    }
};
} // namespace UiFrameworkTests
