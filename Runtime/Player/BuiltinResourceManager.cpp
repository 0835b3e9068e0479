/*
 * Maps a resource name and engine class to an instance id for the objects of the built-in
 * resources file. Initialisation resolves each catalogue row's class name, asks the persistence
 * layer for an id and sorts the table; lookups then search it by bisection and load the object
 * through its id. Script requests translate the managed class to an engine class and end in the
 * same lookup. The single instance is also installed as the lookup and mesh resolver for other
 * engine code, and both hooks are removed with it.
 */
#include "Runtime/Player/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/DeferredLightMeshes.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
struct CatalogueRow
{
    // Written into content files, so changing a number breaks the references already stored under
    // it.
    int64_t localIdentifier;
    const char* name;
    const char* className;
};

// Fixed local identifiers of the built-in resources file, in registration order. Stored in files.
constexpr CatalogueRow kCatalogue[] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {46, "Standard.shader", "Shader"},
    {71, "Internal-StencilWrite.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {69, "Internal-Colored.shader", "Shader"},
    {10770, "UI-Default.shader", "Shader"},
    {10771, "UI-DefaultETC1.shader", "Shader"},
    {9000, "Internal-GUITexture.shader", "Shader"},
    {9001, "Internal-GUITextureClip.shader", "Shader"},
    {9002, "Internal-GUITextureClipText.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {10403, "TavixSplash-cube.png", "Texture2D"},
    {10404, "TavixSplash-cube.png", "Sprite"},
    // Not in the fixed table of the resources file's rows: 10405 is free beside the splash image.
    {10405, "TavixWaterMark-dev.png", "Texture2D"},
    {11000, "GameSkin/GameSkin.guiskin", "VortanBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11998, "DeveloperConsole", "VortanScript"},
    {11999, "UserAuthorizationDialog", "VortanScript"},
    {12001, "GUISkin", "VortanScript"},
};

constexpr const char* kSoftTextureName = "Soft.psd";

BuiltinResourceManager* g_BuiltinResources = nullptr;

InitCleanupRegistrar s_BuiltinResourcesRegistrar([](void*) { CreateBuiltinResourceManager(); },
                                                 [](void*) { DestroyBuiltinResourceManager(); }, 0);

// The engine class of a managed class: its own, else its nearest engine ancestor's.
const TypeRecord* NativeTypeForManagedClass(ScriptingClass* klass)
{
    const ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr)
        return nullptr;
    // Climbs towards the root, so a script class derived from an engine class finds that engine
    // class. A null class, or a chain without a match, gives null, for which no resource is found.
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
    {
        if (const TypeRecord* type = manager->NativeTypeForScriptingClass(klass))
            return type;
    }
    return nullptr;
}
} // namespace

bool BuiltinResourceEntry::operator<(const BuiltinResourceEntry& other) const
{
    const int byName = std::strcmp(name, other.name); // strcmp compares bytes as unsigned char
    if (byName != 0)
        return byName < 0;
    // A missing type sorts before a real one and two missing types are equal, which keeps this a
    // strict order that std::sort and std::lower_bound can use.
    if (type == nullptr || other.type == nullptr)
        return type == nullptr && other.type != nullptr;
    // Separates rows that share a name: "Arial.ttf" stands in the catalogue as Material, Font and
    // Texture2D.
    return type->classID < other.type->classID;
}

BuiltinResourceManager::BuiltinResourceManager(MemoryLabel label) : m_Table(label)
{
}

int32_t BuiltinResourceManager::RegisterResource(int64_t localIdentifier, const char* name, const TypeRecord* type)
{
    PersistentManager* persistence = GetPersistentManagerPtr();
    // Uses m_ResourcePath, which must be set before. Without a persistence layer the id is 0, and
    // GetResource then fails for this row.
    const int32_t instanceID =
        persistence != nullptr ? persistence->InstanceIDForPathAndLocalID(m_ResourcePath.c_str(), localIdentifier) : 0;
    // Appended at the end, so the table must be sorted again before the next lookup.
    m_Table.push_back(BuiltinResourceEntry{name, type, localIdentifier, instanceID});
    return instanceID;
}

void BuiltinResourceManager::InitializeResources()
{
    m_ResourcePath = kResourcePath;
    m_Table.clear();
    // A row whose type comes back null still gets an entry, but GetResourceInstanceID never
    // returns it.
    for (const CatalogueRow& row : kCatalogue)
        RegisterResource(row.localIdentifier, row.name, GetTypeRegistry().TypeRecordForName(row.className, false));
    m_Loaded = true;
    std::sort(m_Table.begin(), m_Table.end());
}

int32_t BuiltinResourceManager::GetResourceInstanceID(const TypeRecord* type, const char* name) const
{
    if (name == nullptr || type == nullptr)
        return 0;
    const BuiltinResourceEntry key{name, type, 0, 0};
    const BuiltinResourceEntry* found = std::lower_bound(m_Table.begin(), m_Table.end(), key);
    // lower_bound stops at the first row not less than the key, which may be another resource.
    // Asking for "Sphere" as a Mesh stops at "Sphere.fbx"; the key still sorts before that row, so
    // the result is 0.
    if (found == m_Table.end() || key < *found || found->type == nullptr)
        return 0;
    return found->instanceID;
}

Object* BuiltinResourceManager::GetResource(const TypeRecord* type, const char* name) const
{
    if (name == nullptr)
        name = "";
    // Returns without the error that the failures below log, so these early requests leave no
    // trace.
    if (!m_Loaded && std::strcmp(name, kSoftTextureName) != 0)
        return nullptr;
    const int32_t instanceID = GetResourceInstanceID(type, name);
    Object* object = instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
    // The class is checked again on the loaded object, because the id only tells which object the
    // catalogue expects there.
    if (object != nullptr && type != nullptr && object->IsDerivedFrom(type))
        return object;
    ErrorString(core::string("The resource ") + name + " could not be loaded from the resource file!");
    return nullptr;
}

ScriptingObject* BuiltinResourceManager::GetResourceForScriptingType(ScriptingSystemType* type, ScriptingString* name) const
{
    const core::string path = name != nullptr ? ScriptingStringToUtf8(name) : core::string();
    if (path.empty())
        RaiseArgumentException("Invalid path");
    ScriptingClass* klass = ScriptingClassFromSystemType(type);
    Object* object = GetResource(NativeTypeForManagedClass(klass), path.c_str());
    ScriptingObject* wrapper = object != nullptr ? GetScriptingObjectForNative(object) : nullptr;
    if (wrapper == nullptr)
        return nullptr;
    ScriptingClass* wrapperClass = ScriptingObjectGetClass(wrapper);
    // The lookup knows only engine classes, so different script classes that resolve to
    // VortanBehaviour find the same row. This test turns away the ones the object is not an
    // instance of, with null and no log message.
    return wrapperClass == klass || ScriptingClassIsSubclassOf(wrapperClass, klass) ? wrapper : nullptr;
}

void BuiltinResourceManager::DestroyAllResources()
{
    for (const BuiltinResourceEntry& entry : m_Table)
    {
        // Looks only among registered objects, so a resource that was never loaded is not loaded
        // just to be destroyed.
        if (Object* object = FindRegisteredObject(entry.instanceID))
            DestroyAndFreeObject(object);
    }
    // With m_Loaded still set, later requests fail with the logged error instead of returning
    // silently.
    m_Table.clear();
}

// Scans the constant catalogue directly, so it needs neither the manager nor the class registry.
// Both strings must be non-null, since strcmp reads them. The class decides between equal names:
// "Arial.ttf" gives 10102 as Font and 10103 as Texture2D.
int64_t GetBuiltinResourceLocalIdentifier(const char* name, const char* className)
{
    for (const CatalogueRow& row : kCatalogue)
    {
        if (std::strcmp(row.name, name) == 0 && std::strcmp(row.className, className) == 0)
            return row.localIdentifier;
    }
    return 0;
}

BuiltinResourceManager* GetBuiltinResourceManager()
{
    return g_BuiltinResources;
}

// May be called repeatedly: an existing instance is kept and only the hooks are set again.
void CreateBuiltinResourceManager()
{
    if (g_BuiltinResources == nullptr)
        g_BuiltinResources = TAVIX_NEW(BuiltinResourceManager, MemoryLabel::Resource, MemoryLabel::Resource);
    SetBuiltinResourceLookup(g_BuiltinResources);
    // Captures nothing and reads the global at call time, so it returns null once the manager is
    // gone.
    SetBuiltinMeshResolver([](const char* name) -> Mesh* {
        return g_BuiltinResources != nullptr ? g_BuiltinResources->GetResource<Mesh>(name) : nullptr;
    });
}

void DestroyBuiltinResourceManager()
{
    // Both hooks are cleared before the delete, so no lookup can reach the freed manager through
    // them.
    SetBuiltinMeshResolver(nullptr);
    SetBuiltinResourceLookup(nullptr);
    TAVIX_DELETE(g_BuiltinResources, MemoryLabel::Resource);
    g_BuiltinResources = nullptr;
}

void InitializeBuiltinResources()
{
    CreateBuiltinResourceManager();
    g_BuiltinResources->InitializeResources();
}

ScriptingObject* GetBuiltinResourceForScripting(ScriptingSystemType* type, ScriptingString* name)
{
    return g_BuiltinResources != nullptr ? g_BuiltinResources->GetResourceForScriptingType(type, name) : nullptr;
}
