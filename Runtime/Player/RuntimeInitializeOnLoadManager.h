#pragma once

#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"

// A class that owns listed methods.
struct RuntimeInitializeClassInfo
{
    int m_AssemblyNameIndex = 0; // into m_AssemblyNames
    int m_NamespaceIndex = 0;    // into m_NamespaceNames
    core::string m_ClassName;    // without namespace
    int m_NumOfMethods = 0;
    int m_MethodIndex = 0;
    bool m_IsTavixClass = false; // a class of the engine's own assemblies

    static const char* GetTypeString() { return "ClassInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One listed method.
struct RuntimeInitializeMethodInfo
{
    int m_ClassIndex = 0; // into m_ClassInfos
    core::string m_MethodName;
    int m_OrderNumber = 0;

    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Static script methods the build lists to run when the first scene loads, before and after its
// objects wake up: first the engine's own, then the game's, each list in the order the build wrote.
// Stored in the global managers file (manager slot 19), never changed at run time. Main thread.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(RuntimeInitializeOnLoadManager, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(RuntimeInitializeOnLoadManager)

public:
    // The loading modes whose scene loads run the methods: the first scene at start-up, and 4.
    enum : int
    {
        kLoadingModeFirstScene = 2,
        kLoadingModeInitialize = 4,
    };

    RuntimeInitializeOnLoadManager(MemoryLabel label, ObjectCreationMode mode);

    // Class callbacks: register and unregister the two scene-load callbacks.
    static void InitializeClass();
    static void CleanupClass();
    // The scene-load callbacks (before and after the awake pass); the first two arguments are unused.
    static void BeforeSceneAwake(int sceneHandle, void* loadedObjects, int loadingMode);
    static void AfterSceneAwake(int sceneHandle, void* loadedObjects, int loadingMode);

    // Runs one phase: the engine-supplied list, then the game's. An entry whose index, class or method
    // does not resolve, or whose method takes parameters or is not static, is skipped; an exception a
    // method throws is logged and the next entry runs.
    void ExecuteMethods(bool before);

    std::vector<core::string> m_AssemblyNames;
    std::vector<core::string> m_NamespaceNames;
    std::vector<RuntimeInitializeClassInfo> m_ClassInfos;
    std::vector<RuntimeInitializeMethodInfo> m_ClassMethodInfos;
    dynamic_array<int> m_BeforeTavixMethodExecutionOrders;
    dynamic_array<int> m_AfterTavixMethodExecutionOrders;
    dynamic_array<int> m_BeforeMethodExecutionOrders;
    dynamic_array<int> m_AfterMethodExecutionOrders;

private:
    void ExecuteList(const dynamic_array<int>& order);
    void ExecuteEntry(int methodIndex);
};

// Manager slot 19, or null.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();
