#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Vortan/ScriptingManager.h"

// The script assemblies of the player. Loaded from the global managers file; when its data is in it
// opens the assemblies it names, in order, and lets the engine assembly register its exception
// catcher. Main thread.
class VortanManager : public ScriptingManager
{
    TAVIX_DECLARE_OBJECT(VortanManager, ScriptingManager)
    TAVIX_DECLARE_TRANSFER(VortanManager)

public:
    VortanManager(MemoryLabel label, ObjectCreationMode mode);
    // Main thread, while destroyed: the log's stack-trace callback goes (the destructor may run on the
    // deletion worker and must leave process-wide state alone).
    void CleanupBeforeDestroy() override;

    // The load sequence, after the manager's data was read: the assemblies, the class caches, the
    // per-native-type class table, and the log's script stack-trace callback.
    void OnAfterLoad(unsigned modeFlags) override;

    // Opens every named assembly into the image table (an empty name keeps its entry, a missing
    // assembly leaves null), then invokes TavixEngine.UnhandledExceptionHandler.RegisterUECatcher
    // when the engine assembly has it.
    void LoadAssemblies();
    // Rebuilds every module class record, then fills the common classes.
    void InitCommonClasses();
    using ScriptingManager::CacheEngineClasses;

    // The class of that name in the first image (table order) whose name matches the assembly name:
    // the same name, or the image name without folder and extension ("TavixEngine" finds
    // "TavixEngine.dll"). "mscorlib" and "mscorlib.dll" search only the core library. Null when none.
    ScriptingClass* FindClass(const char* assemblyName, const char* namespaze, const char* className) const;
    // FindClass of "TavixEngine.VortanBehaviour" in "TavixEngine.dll", asked on every component added:
    // kept until the assemblies load again or a class is registered. Main thread.
    ScriptingClass* FindBehaviourBaseClass() const;
    // The image's position in the table; 0xFFFFFFFF when absent.
    uint32_t GetAssemblyIndex(ScriptingImage* image) const;
    // Index 0 is the engine assembly. No bounds check.
    ScriptingImage* GetAssemblyImage(int index) const { return m_AssemblyImages[index]; }
    size_t GetAssemblyCount() const { return m_AssemblyImages.size(); }

    std::vector<core::string>& GetAssemblyNames() { return m_AssemblyNames; }

    // The script assets by instance id, ascending and without duplicates.
    const dynamic_array<PPtr<VortanScript>>& GetScripts() const { return m_Scripts; }
    void AddScript(const VortanScript& script);

private:
    std::vector<core::string> m_AssemblyNames;
    dynamic_array<ScriptingImage*> m_AssemblyImages{MemoryLabel::Vortan}; // parallel to the names
    mutable ScriptingClass* m_BehaviourBaseClass = nullptr;
    mutable uint64_t m_BehaviourBaseGeneration = 0;
    mutable bool m_BehaviourBaseKnown = false;
};

VortanManager* GetVortanManager(); // manager slot 5
