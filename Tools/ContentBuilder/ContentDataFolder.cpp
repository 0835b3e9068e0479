#include "Tools/ContentBuilder/ContentDataFolder.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageFormat.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/Serialization/ScriptReferenceFixups.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Runtime/Vortan/VortanScriptCache.h"
#include "Tools/ContentBuilder/ContentProbeBaker.h"
#include "Tools/ContentBuilder/ContentAudio.h"
#include "Tools/ContentBuilder/ContentClipBaker.h"
#include "Tools/ContentBuilder/ContentController.h"
#include "Tools/ContentBuilder/ContentImages.h"
#include "Tools/ContentBuilder/ContentProcedural.h"
#include "Tools/ContentBuilder/ContentGIData.h"
#include "Tools/ContentBuilder/ContentInfoDictionary.h"
#include "Tools/ContentBuilder/ContentMixer.h"
#include "Tools/ContentBuilder/ContentObjects.h"
#include "Tools/ContentBuilder/ContentShaders.h"

namespace
{
constexpr const char* kResourceExtension = ".resource";

struct SourceObject
{
    int64_t localID = 0;
    const JsonValue* fields = nullptr;
    const JsonValue* sound = nullptr; // an AudioClip's source file, relative to its file's root
    const JsonValue* image = nullptr; // a Texture2D's PNG source, relative to its file's root
    const JsonValue* mixer = nullptr; // an AudioMixer's groups, effects and snapshots
    const JsonValue* primitive = nullptr; // a Mesh's built-in shape ("Sphere", "Cube", "Quad", "Plane")
    const JsonValue* vertexColour = nullptr; // one colour for every vertex of the built-in shape
    const JsonValue* controller = nullptr; // an AnimatorController's layers and states by name
    const JsonValue* muscleClip = nullptr; // how a clip that is not legacy is baked
    const JsonValue* probes = nullptr; // a LightProbes' positions and coefficients, baked here
    const JsonValue* graph = nullptr; // a SubstanceArchive's graphs, packed in the procedural kit's format
    Object* object = nullptr;
};

struct SourceFile
{
    std::string name;
    std::unique_ptr<JsonTransferReader> reader;
    std::vector<SourceObject> objects;
    std::vector<uint8_t> resource; // "<name>.resource": the banks of the file's audio clips
    // What its sound and image paths start from: the content folder, or the generated folder for a
    // file written there (its pictures lie beside it, wherever the content folder is).
    std::string root;
};

bool ReadText(const std::filesystem::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

// The objects live for one build; the persistent manager only lends them their stored identity.
class ContentBuild
{
public:
    ~ContentBuild()
    {
        // A source may list a component under a game object it does not name as its owner: the list
        // lets go of it first, so no game object's clean-up walks to a component freed before it.
        for (SourceFile& file : m_Files)
        {
            for (SourceObject& source : file.objects)
            {
                auto* gameObject = source.object != nullptr ? DynamicObjectCast<GameObject>(source.object) : nullptr;
                for (int index = gameObject != nullptr ? gameObject->GetComponentCount() - 1 : -1; index >= 0; --index)
                {
                    const Tavix::Component* component = gameObject->GetComponentPtrAtIndex(index);
                    if (component == nullptr || component->GetGameObjectPtr() != gameObject)
                        gameObject->RemoveComponentAtIndex(index);
                }
            }
        }
        // Behaviours release their scripts' caches into the script manager, so the manager goes last;
        // components go before game objects, since a component's clean-up may still read its owner.
        for (int stage = kStageOthers; stage >= kStageScriptManager; --stage)
        {
            for (const bool gameObjects : {false, true})
            {
                for (SourceFile& file : m_Files)
                {
                    for (SourceObject& source : file.objects)
                    {
                        if (source.object != nullptr && StageOf(*source.object) == stage &&
                            source.object->Is<GameObject>() == gameObjects)
                        {
                            // Its game object's list lets go of it first, so a sibling's clean-up never
                            // walks to a freed component.
                            if (auto* component = DynamicObjectCast<Tavix::Component>(source.object))
                            {
                                if (GameObject* owner = component->GetGameObjectPtr())
                                {
                                    const int index = owner->GetComponentIndex(component);
                                    if (index >= 0)
                                        owner->RemoveComponentAtIndex(index);
                                }
                            }
                            DestroyAndFreeObject(source.object);
                            source.object = nullptr;
                        }
                    }
                }
            }
        }
        // A script manager of the content took the slot while it lived; the one before gets it back.
        if (!HasManagerInSlot(kVortanManagerSlot))
        {
            SetManagerBySlot(kVortanManagerSlot, m_FormerScriptManager);
            // The class records were looked up in the content manager's images.
            if (m_OpenedScriptImages && m_FormerScriptManager != nullptr)
                RebuildScriptingClassCaches();
        }
        for (Object* standIn : m_StandIns)
            DestroyAndFreeObject(standIn);
        if (m_OwnsPersistence)
            DestroyPersistentManager();
    }

    bool Run(const std::string& contentFolder, const std::string& generatedFolder, const std::string& outFolder, bool loose,
             const std::vector<ContentShaderEntry>& shaders, std::string& error)
    {
        m_FormerScriptManager = GetManagerBySlot(kVortanManagerSlot);
        m_Shaders = &shaders;
        if (GetPathNamePersistentManager() == nullptr)
        {
            CreatePersistentManager();
            m_OwnsPersistence = true;
        }
        if (!(Load(contentFolder + "/Data", generatedFolder, error) && CreateObjects(error) && ReadFields(error) &&
              BuildSounds(error) && BuildImages(error)))
            return false;
        ListShaders(shaders);
        return Write(outFolder, loose, error);
    }

private:
    // Fields are read in stages: the script manager opens the script images, the script assets find
    // their classes in them, and only then can a script behaviour make its script instance, whose
    // fields the behaviour's stored form holds.
    enum Stage
    {
        kStageScriptManager,
        kStageScripts,
        kStageOthers,
    };
    static int StageOf(const Object& object)
    {
        if (object.Is<VortanManager>())
            return kStageScriptManager;
        return object.Is<VortanScript>() ? kStageScripts : kStageOthers;
    }

    // The content's sources, then the generated folder's (the level tool's scenes): a generated file
    // takes the place of the content's file of the same name.
    bool Load(const std::string& folder, const std::string& generatedFolder, std::string& error)
    {
        struct Found
        {
            std::filesystem::path path;
            std::string root;
        };
        std::map<std::string, Found> byStem; // by file name: the order the sorted paths had
        for (const std::string& from : {folder, generatedFolder})
        {
            if (from.empty())
                continue;
            std::error_code code;
            for (const auto& entry : std::filesystem::directory_iterator(from, code))
            {
                if (entry.is_regular_file() && entry.path().extension() == ".json")
                    byStem[entry.path().filename().string()] = {entry.path(), from == folder ? std::filesystem::path(folder).parent_path().string() : from};
            }
            if (code)
            {
                error = "cannot list " + from + ": " + code.message();
                return false;
            }
        }
        for (const auto& [name, found] : byStem)
        {
            const std::filesystem::path& path = found.path;
            SourceFile file;
            file.name = path.stem().string();
            file.root = found.root;
            std::string text;
            if (!ReadText(path, text))
            {
                error = "cannot read " + path.string();
                return false;
            }
            file.reader = std::make_unique<JsonTransferReader>(text.c_str(), 0, MemoryLabel::TempAlloc);
            if (file.reader->HasParseError())
            {
                error = path.string() + ": not JSON: " + file.reader->GetParseError();
                return false;
            }
            const JsonValue* objects = file.reader->GetMember("objects");
            if (objects == nullptr || !objects->IsArray())
            {
                error = path.string() + ": needs an \"objects\" array";
                return false;
            }
            m_Files.push_back(std::move(file));
        }
        return true;
    }

    bool CreateObjects(std::string& error)
    {
        PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
        for (SourceFile& file : m_Files)
        {
            const JsonValue& objects = *file.reader->GetMember("objects");
            for (rapidjson::SizeType i = 0; i < objects.Size(); ++i)
            {
                const JsonValue& entry = objects[i];
                const std::string where = file.name + ".json object " + std::to_string(i);
                if (!entry.IsObject() || !entry.HasMember("id") || !entry["id"].IsInt64() || !entry.HasMember("class") ||
                    !entry["class"].IsString())
                {
                    error = where + ": needs \"id\" (a number) and \"class\" (a class name)";
                    return false;
                }
                SourceObject source;
                source.localID = entry["id"].GetInt64();
                if (source.localID <= 0)
                {
                    error = where + ": \"id\" must be 1 or more";
                    return false;
                }
                const std::string key = file.name + "#" + std::to_string(source.localID);
                if (m_InstanceIDs.count(key) != 0)
                {
                    error = where + ": id " + std::to_string(source.localID) + " is used twice";
                    return false;
                }
                const TypeRecord* type = GetTypeRegistry().TypeRecordForName(entry["class"].GetString(), false);
                if (type == nullptr || type->isAbstract)
                {
                    error = where + ": no class \"" + entry["class"].GetString() + "\" that the builder can create";
                    return false;
                }
                const int32_t instanceID = persistence.InstanceIDForPathAndLocalID(file.name.c_str(), source.localID);
                source.object = Object::CreateFromTypeRecord(type, instanceID, MemoryLabel::BaseObject, kCreateObjectDefault);
                if (source.object == nullptr)
                {
                    error = where + ": the class could not be created";
                    return false;
                }
                // Listed at once, so that the build frees it also when one of its members is refused.
                file.objects.push_back(source);
                // The quality manager starts from its built-in levels; the fields then change them.
                if (auto* quality = DynamicObjectCast<QualitySettings>(source.object))
                    quality->Reset();
                if (entry.HasMember("fields"))
                    source.fields = &entry["fields"];
                if (entry.HasMember("sound"))
                {
                    if (!entry["sound"].IsString() || !source.object->Is<AudioClip>())
                    {
                        error = where + ": \"sound\" names the source file (a text) of an AudioClip";
                        return false;
                    }
                    source.sound = &entry["sound"];
                }
                if (entry.HasMember("image"))
                {
                    if (!entry["image"].IsString() || !(source.object->Is<Texture2D>() || source.object->Is<ProceduralTexture>()))
                    {
                        error = where + ": \"image\" names the PNG source file (a text) of a Texture2D or the baked pixels of a ProceduralTexture";
                        return false;
                    }
                    source.image = &entry["image"];
                }
                if (entry.HasMember("primitive"))
                {
                    if (!entry["primitive"].IsString() || !source.object->Is<Mesh>())
                    {
                        error = where + ": \"primitive\" names the built-in shape (a text) of a Mesh";
                        return false;
                    }
                    source.primitive = &entry["primitive"];
                }
                if (entry.HasMember("vertexColour"))
                {
                    const JsonValue& c = entry["vertexColour"];
                    const auto channel = [&](const char* name) { return c.IsObject() && c.HasMember(name) && c[name].IsNumber(); };
                    if (source.primitive == nullptr || !channel("r") || !channel("g") || !channel("b") || !channel("a"))
                    {
                        error = where + ": \"vertexColour\" gives a built-in shape's vertices one colour (r, g, b and a numbers)";
                        return false;
                    }
                    source.vertexColour = &c;
                }
                if (entry.HasMember("mixer"))
                {
                    if (!source.object->Is<AudioMixer>())
                    {
                        error = where + ": \"mixer\" describes the constant of an AudioMixer";
                        return false;
                    }
                    source.mixer = &entry["mixer"];
                }
                if (entry.HasMember("muscleClip"))
                {
                    if (!source.object->Is<AnimationClip>())
                    {
                        error = where + ": \"muscleClip\" says how an AnimationClip is baked";
                        return false;
                    }
                    source.muscleClip = &entry["muscleClip"];
                }
                if (entry.HasMember("controller"))
                {
                    if (!source.object->Is<AnimatorController>())
                    {
                        error = where + ": \"controller\" describes the constant of an AnimatorController";
                        return false;
                    }
                    if (source.fields != nullptr && source.fields->IsObject() && source.fields->HasMember("m_Controller"))
                    {
                        error = where + ": \"controller\" takes the place of the stored \"m_Controller\"; give one of them";
                        return false;
                    }
                    source.controller = &entry["controller"];
                }
                if (entry.HasMember("probes"))
                {
                    if (!source.object->Is<LightProbes>())
                    {
                        error = where + ": \"probes\" lists the probes a LightProbes is baked from";
                        return false;
                    }
                    source.probes = &entry["probes"];
                }
                if (entry.HasMember("graph"))
                {
                    if (!source.object->Is<SubstanceArchive>())
                    {
                        error = where + ": \"graph\" describes the packed graphs of a SubstanceArchive";
                        return false;
                    }
                    source.graph = &entry["graph"];
                }
                m_InstanceIDs[key] = instanceID;
                file.objects.back() = source;
            }
        }
        return true;
    }

    bool ReadFields(std::string& error)
    {
        bool hasScripts = false;
        for (const SourceFile& file : m_Files)
        {
            for (const SourceObject& source : file.objects)
                hasScripts = hasScripts || source.object->Is<VortanScript>() || source.object->Is<VortanBehaviour>();
        }
        for (int stage = kStageScriptManager; stage <= kStageOthers; ++stage)
        {
            for (SourceFile& file : m_Files)
            {
                const ContentReferenceResolver resolve = Resolver(file.name);
                for (SourceObject& source : file.objects)
                {
                    if (StageOf(*source.object) != stage)
                        continue;
                    std::string why;
                    if (!ReadObject(source, resolve, hasScripts, why))
                    {
                        error = file.name + ".json object " + std::to_string(source.localID) + ": " + why;
                        return false;
                    }
                }
            }
        }
        // A script field naming a script component read after it is filled now that every instance exists.
        ResolveDeferredScriptReferences();
        ListScriptsInManager();
        // Clips that are not legacy get their muscle constants from their read curves (unless their
        // fields give one); controllers, which refer to clips, come after every object is read.
        for (SourceFile& file : m_Files)
        {
            for (SourceObject& source : file.objects)
            {
                auto* clip = DynamicObjectCast<AnimationClip>(source.object);
                if (clip == nullptr || clip->IsLegacy() ||
                    (source.fields != nullptr && source.fields->IsObject() && source.fields->HasMember("m_MuscleClip")))
                    continue;
                ClipBakeOptions options;
                std::string why;
                if (source.muscleClip != nullptr && !ReadClipBakeOptions(*source.muscleClip, options, why))
                {
                    error = file.name + ".json object " + std::to_string(source.localID) + ": " + why;
                    return false;
                }
                BakeMuscleClip(*clip, options);
            }
        }
        const ContentObjectLookup objectOf = [this](int32_t instanceID) -> Object* {
            for (const SourceFile& file : m_Files)
            {
                for (const SourceObject& source : file.objects)
                {
                    if (source.object->GetInstanceID() == instanceID)
                        return source.object;
                }
            }
            return nullptr;
        };
        for (SourceFile& file : m_Files)
        {
            const ContentReferenceResolver resolve = Resolver(file.name);
            for (SourceObject& source : file.objects)
            {
                std::string why;
                if (source.controller != nullptr &&
                    !BuildContentController(*static_cast<AnimatorController*>(source.object), *source.controller, resolve, objectOf, why))
                {
                    error = file.name + ".json object " + std::to_string(source.localID) + ": " + why;
                    return false;
                }
            }
        }
        return true;
    }

    ContentReferenceResolver Resolver(const std::string& fileName) const
    {
        return [this, fileName](const JsonValue& reference, std::string& why) -> int32_t {
            if (reference.HasMember("shader"))
                return ResolveShader(reference["shader"], why);
            if (reference.HasMember("builtin"))
                return ResolveBuiltin(reference, why);
            const JsonValue& id = reference["ref"];
            std::string target = fileName;
            if (reference.HasMember("file"))
            {
                if (!reference["file"].IsString())
                {
                    why = "\"file\" must be a file name";
                    return 0;
                }
                target = reference["file"].GetString();
            }
            if (!id.IsInt64())
            {
                why = "\"ref\" must be a local id";
                return 0;
            }
            const auto found = m_InstanceIDs.find(target + "#" + std::to_string(id.GetInt64()));
            if (found == m_InstanceIDs.end())
            {
                why = "no object " + std::to_string(id.GetInt64()) + " in " + target;
                return 0;
            }
            return found->second;
        };
    }

    // {"shader": "name"}: a shader of the built shaders file, by its name.
    int32_t ResolveShader(const JsonValue& name, std::string& why) const
    {
        if (!name.IsString())
        {
            why = "\"shader\" must be a shader name";
            return 0;
        }
        if (m_Shaders != nullptr)
        {
            for (const ContentShaderEntry& shader : *m_Shaders)
            {
                if (shader.name == name.GetString())
                {
                    const int32_t instanceID = GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(shader.path.c_str(), shader.localID);
                    KeepShaderStandIn(instanceID);
                    return instanceID;
                }
            }
        }
        why = std::string("no shader \"") + name.GetString() + "\" in the content";
        return 0;
    }

    // The script manager lists every script of the content, as a build does: the list keeps the scripts
    // loaded, so the unused-asset clean-up after a scene's load never drops one that a later scene names
    // (a script read again while that scene loads cannot be found).
    void ListScriptsInManager()
    {
        VortanManager* manager = nullptr;
        for (SourceFile& file : m_Files)
            for (SourceObject& source : file.objects)
                if (auto* found = DynamicObjectCast<VortanManager>(source.object))
                    manager = found;
        if (manager == nullptr)
            return;
        for (SourceFile& file : m_Files)
            for (SourceObject& source : file.objects)
                if (auto* script = DynamicObjectCast<VortanScript>(source.object))
                    manager->AddScript(*script);
    }

    // {"builtin": "Arial.ttf", "class": "Font"}: an object of the player's built-in resources, by the
    // catalogue's name and class, at the path the player registers them under.
    int32_t ResolveBuiltin(const JsonValue& reference, std::string& why) const
    {
        const JsonValue& name = reference["builtin"];
        if (!name.IsString() || !reference.HasMember("class") || !reference["class"].IsString())
        {
            why = "\"builtin\" needs a resource name and its \"class\"";
            return 0;
        }
        const char* className = reference["class"].GetString();
        const int64_t localID = GetBuiltinResourceLocalIdentifier(name.GetString(), className);
        const TypeRecord* type = GetTypeRegistry().TypeRecordForName(className, false);
        if (localID == 0 || type == nullptr)
        {
            why = std::string("no built-in ") + className + " \"" + name.GetString() + "\"";
            return 0;
        }
        const int32_t instanceID = GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(BuiltinResourceManager::kResourcePath, localID);
        KeepStandIn(type, instanceID);
        return instanceID;
    }

    // The mixer's description laid out as its constant, which must pass the player's own validation.
    static bool BuildMixer(SourceObject& source, std::string& why)
    {
        MixerDescription description;
        if (!ReadContentMixer(*source.mixer, description, why))
            return false;
        const dynamic_array<uint8_t> bytes = BuildMixerConstant(description);
        std::vector<uint64_t> aligned(bytes.size() / sizeof(uint64_t) + 1);
        std::memcpy(aligned.data(), bytes.data(), bytes.size());
        if (const char* failure = ValidateMixerConstant(aligned.data(), bytes.size()))
        {
            why = std::string("the mixer is not valid: ") + failure;
            return false;
        }
        static_cast<AudioMixer*>(source.object)->SetMixerConstant(bytes.data(), bytes.size());
        return true;
    }

    bool ReadObject(SourceObject& source, const ContentReferenceResolver& resolve, bool hasScripts, std::string& why)
    {
        if (source.object->Is<VortanBehaviour>() && !SetBehaviourScript(source, resolve, why))
            return false;
        // A compressed clip drops the plain rotation curves it reads: the curves are read first, the
        // flag set after.
        AnimationClip* clip = DynamicObjectCast<AnimationClip>(source.object);
        const char* heldBack = clip != nullptr ? "m_Compressed" : nullptr;
        if (source.fields != nullptr && !ReadContentFields(*source.object, *source.fields, resolve, why, heldBack))
            return false;
        if (source.mixer != nullptr && !BuildMixer(source, why))
            return false;
        if (source.probes != nullptr && !BakeContentLightProbes(*source.probes, *static_cast<LightProbes*>(source.object), why))
            return false;
        if (source.graph != nullptr && !BuildContentProceduralPackage(*source.graph, *static_cast<SubstanceArchive*>(source.object), why))
            return false;
        if (source.primitive != nullptr && !BuildPrimitiveMesh(*static_cast<Mesh*>(source.object), source.primitive->GetString()))
        {
            why = std::string("no built-in shape \"") + source.primitive->GetString() + "\" (Sphere, Cube, Quad or Plane)";
            return false;
        }
        if (source.vertexColour != nullptr)
        {
            const JsonValue& c = *source.vertexColour;
            Mesh& mesh = *static_cast<Mesh*>(source.object);
            const std::vector<ColorRGBAf> colours(mesh.GetVertexCount(), ColorRGBAf(c["r"].GetFloat(), c["g"].GetFloat(), c["b"].GetFloat(), c["a"].GetFloat()));
            mesh.SetColors(colours.data(), uint32_t(colours.size()));
        }
        if (clip != nullptr && source.fields != nullptr)
        {
            const auto compressed = source.fields->FindMember("m_Compressed");
            if (compressed != source.fields->MemberEnd() && compressed->value.IsBool())
                clip->SetCompressed(compressed->value.GetBool());
        }
        // The player's load steps that the later stages need: the manager opens its images (only when
        // there are scripts to look up) and a script finds its class.
        if (auto* manager = DynamicObjectCast<VortanManager>(source.object); manager != nullptr && hasScripts)
        {
            manager->OnAfterLoad(kAfterLoadFromCopy);
            m_OpenedScriptImages = true;
        }
        else if (auto* script = DynamicObjectCast<VortanScript>(source.object))
            script->Rebuild();
        return true;
    }

    // A script behaviour is written with its script's fields, which exist once its instance does: the
    // script it names must be one whose class the builder knows, never a behaviour silently stored
    // without them.
    bool SetBehaviourScript(SourceObject& source, const ContentReferenceResolver& resolve, std::string& why)
    {
        const JsonValue* reference = nullptr;
        if (source.fields != nullptr && source.fields->IsObject() && source.fields->HasMember("m_Script"))
            reference = &(*source.fields)["m_Script"];
        if (reference == nullptr || !reference->IsObject() || !reference->HasMember("ref"))
        {
            why = "a script behaviour needs \"m_Script\": {\"ref\": id} of its VortanScript";
            return false;
        }
        std::string unresolved;
        const int32_t scriptID = resolve(*reference, unresolved);
        if (scriptID == 0)
        {
            why = "m_Script: " + unresolved;
            return false;
        }
        auto* script = DynamicObjectCast<VortanScript>(FindRegisteredObject(scriptID));
        if (script == nullptr)
        {
            why = "m_Script: the object is no VortanScript";
            return false;
        }
        const core::string className = script->GetScriptFullClassName();
        if (script->GetScriptClass() == nullptr)
        {
            why = "script class \"" + std::string(className.c_str()) + "\" of \"" + script->GetAssemblyName().c_str() +
                  "\" is not known to the builder: its image must be linked into tavix-content and named in the "
                  "VortanManager's \"m_AssemblyNames\"";
            return false;
        }
        if (!IsValidScriptKind(script->GetScriptKind()))
        {
            why = "script class \"" + std::string(className.c_str()) + "\": " +
                  GetScriptKindMessage(script->GetScriptKind(), className.c_str()).c_str();
            return false;
        }
        const int32_t behaviourID = source.object->GetInstanceID();
        static_cast<VortanBehaviour*>(source.object)->SetScript(scriptID);
        // The script's constructor runs here and may destroy its own behaviour.
        auto* behaviour = DynamicObjectCast<VortanBehaviour>(FindRegisteredObject(behaviourID));
        if (behaviour == nullptr)
        {
            source.object = nullptr;
            why = "the constructor of script class \"" + std::string(className.c_str()) + "\" destroyed its behaviour";
            return false;
        }
        if (behaviour->GetInstance() == nullptr)
        {
            why = "script class \"" + std::string(className.c_str()) + "\" gets no instance on this behaviour";
            return false;
        }
        return true;
    }

    // The shaders are found by name through the script mapper, so it lists each shader the build wrote
    // (the first name of a shader wins). Written with the map always stored: see ScriptMapper.h.
    void ListShaders(const std::vector<ContentShaderEntry>& shaders)
    {
        PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
        for (SourceFile& file : m_Files)
        {
            for (SourceObject& source : file.objects)
            {
                auto* mapper = DynamicObjectCast<ScriptMapper>(source.object);
                if (mapper == nullptr)
                    continue;
                for (const ContentShaderEntry& shader : shaders)
                    mapper->AddShader(persistence.InstanceIDForPathAndLocalID(shader.path.c_str(), shader.localID), shader.name);
            }
        }
    }

    PlayerSettings* FindPlayerSettings() const
    {
        for (const SourceFile& file : m_Files)
        {
            for (const SourceObject& source : file.objects)
            {
                if (auto* settings = DynamicObjectCast<PlayerSettings>(source.object))
                    return settings;
            }
        }
        return nullptr;
    }

    // Each clip's source becomes a bank appended to its file's resource; the clip stores where it lies.
    bool BuildSounds(std::string& error)
    {
        for (SourceFile& file : m_Files)
        {
            for (SourceObject& source : file.objects)
            {
                if (source.sound == nullptr)
                    continue;
                ContentSound sound;
                if (!BuildContentSound(file.root + "/" + source.sound->GetString(), sound, error))
                {
                    error = file.name + ".json object " + std::to_string(source.localID) + ": " + error;
                    return false;
                }
                AudioClip& clip = *static_cast<AudioClip*>(source.object);
                StreamedResource resource;
                resource.m_Source = core::ToCore(file.name + kResourceExtension);
                resource.m_Offset = file.resource.size();
                resource.m_Size = sound.bank.size();
                clip.SetResource(resource);
                clip.SetFormat(sound.frequency, sound.channels, sound.bitsPerSample, sound.length, sound.compressionFormat);
                file.resource.insert(file.resource.end(), sound.bank.begin(), sound.bank.end());
            }
        }
        return true;
    }

    // Each texture's PNG decoded into it once its fields are read; then the sprites take their texture
    // rectangles.
    bool BuildImages(std::string& error)
    {
        for (SourceFile& file : m_Files)
        {
            for (SourceObject& source : file.objects)
            {
                if (source.image == nullptr)
                    continue;
                const std::string path = file.root + "/" + source.image->GetString();
                auto* procedural = DynamicObjectCast<ProceduralTexture>(source.object);
                if (procedural != nullptr ? !BakeContentProceduralImage(path, *procedural, error)
                                          : !LoadContentImage(path, *static_cast<Texture2D*>(source.object), error))
                {
                    error = file.name + ".json object " + std::to_string(source.localID) + ": " + error;
                    return false;
                }
            }
        }
        for (SourceFile& file : m_Files)
        {
            for (SourceObject& source : file.objects)
            {
                if (auto* sprite = DynamicObjectCast<Sprite>(source.object))
                    CompleteContentSprite(*sprite);
            }
        }
        return true;
    }

    // Resources stay beside the data files (never in the archive): the audio kit reads them by path.
    bool WriteResources(const std::string& outFolder, std::string& error)
    {
        std::error_code code;
        for (const SourceFile& file : m_Files)
        {
            const std::string path = outFolder + "/" + file.name + kResourceExtension;
            std::filesystem::remove(path, code);
            if (file.resource.empty())
                continue;
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.resource.data()), static_cast<std::streamsize>(file.resource.size()));
            if (!out)
            {
                error = "cannot write " + path;
                return false;
            }
        }
        return true;
    }

    // A scene's realtime GI data lies in "GI/<scene name>" beside the scene's build path, loose in
    // either form: the runtime reads it by file. A rebuilt scene's old data goes first so no stale
    // system lingers.
    bool WriteGIData(const std::string& outFolder, std::string& error) const
    {
        const BuildSettings* build = nullptr;
        for (const SourceFile& file : m_Files)
        {
            for (const SourceObject& source : file.objects)
            {
                if (auto* settings = DynamicObjectCast<BuildSettings>(source.object))
                    build = settings;
            }
        }
        for (const SourceFile& file : m_Files)
        {
            const JsonValue* gi = file.reader->GetMember("gi");
            if (gi == nullptr)
                continue;
            int level = -1;
            if (std::sscanf(file.name.c_str(), "level%d", &level) != 1 || "level" + std::to_string(level) != file.name || build == nullptr ||
                level < 0 || static_cast<size_t>(level) >= build->scenes.size())
            {
                error = file.name + ".json: \"gi\" belongs to a scene the build settings list (levelN)";
                return false;
            }
            const std::filesystem::path scene(build->scenes[static_cast<size_t>(level)].c_str());
            const std::string folder = (std::filesystem::path(outFolder) / scene.parent_path() / "GI" / scene.stem()).string();
            std::error_code code;
            std::filesystem::remove_all(folder, code);
            if (!WriteContentGIData(*gi, folder, error))
            {
                error = file.name + ".json \"gi\": " + error;
                return false;
            }
        }
        return true;
    }

    bool Write(const std::string& outFolder, bool loose, std::string& error)
    {
        std::error_code code;
        std::filesystem::create_directories(outFolder, code);
        if (!WriteResources(outFolder, error))
            return false;
        const std::string archivePath = outFolder + "/" + kContentDataArchiveName;
        std::vector<std::pair<std::string, dynamic_array<uint8_t>>> written;
        for (SourceFile& file : m_Files)
        {
            SerializedFileWriter writer;
            for (SourceObject& source : file.objects)
                writer.AddObject(*source.object, source.localID);
            dynamic_array<uint8_t> bytes(MemoryLabel::Serialization);
            if (!writer.Write(bytes))
            {
                error = "cannot form the serialized file " + file.name;
                return false;
            }
            written.emplace_back(file.name, std::move(bytes));
        }
        if (!WriteContentInfoDictionary(FindPlayerSettings(), outFolder, error) || !WriteGIData(outFolder, error))
            return false;
        // One form only: stale files of the other would shadow or duplicate the fresh ones.
        for (const auto& [name, bytes] : written)
            std::filesystem::remove(outFolder + "/" + name, code);
        std::filesystem::remove(archivePath, code);
        if (loose)
        {
            for (const auto& [name, bytes] : written)
            {
                std::ofstream out(outFolder + "/" + name, std::ios::binary);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                if (!out)
                {
                    error = "cannot write " + outFolder + "/" + name;
                    return false;
                }
            }
            return true;
        }
        ArchiveStorageWriter archive;
        bool ok = archive.Open(core::ToCore(archivePath), false) && archive.BeginBlock(false, kCompressionLz4, 5, 128 * 1024);
        uint64_t offset = 0;
        for (const auto& [name, bytes] : written)
        {
            ok = ok && archive.AddData(bytes.data(), bytes.size()) &&
                 archive.AddNode(core::ToCore(name), kArchiveNodeSerializedFile, offset, bytes.size());
            offset += bytes.size();
        }
        ok = ok && archive.Finalize(nullptr);
        if (!ok)
            error = "cannot write " + archivePath;
        return ok;
    }

    // The shaders file and the built-in resources are written apart and are not loaded here, so a
    // reference to one of their objects resolves to no object. A script field holds objects, not ids:
    // without a live object under the id it would read back null and be written as none. An empty
    // object of the class stands in under that id while the files are written (it is never written
    // itself: only the files' own objects are).
    void KeepShaderStandIn(int32_t instanceID) const { KeepStandIn(Shader::GetTypeStatic(), instanceID); }
    void KeepStandIn(const TypeRecord* type, int32_t instanceID) const
    {
        if (FindRegisteredObject(instanceID) != nullptr)
            return;
        Object* standIn = Object::CreateFromTypeRecord(type, instanceID, MemoryLabel::BaseObject, kCreateObjectDefault);
        if (standIn != nullptr)
            m_StandIns.push_back(standIn);
    }

    std::vector<SourceFile> m_Files;
    mutable std::vector<Object*> m_StandIns;
    std::map<std::string, int32_t> m_InstanceIDs;
    const std::vector<ContentShaderEntry>* m_Shaders = nullptr;
    GameManager* m_FormerScriptManager = nullptr;
    bool m_OpenedScriptImages = false;
    bool m_OwnsPersistence = false;
};
} // namespace

bool BuildContentDataFolder(const std::string& contentFolder, const std::string& outFolder, bool loose, std::string& error,
                            const std::vector<ContentShaderEntry>& shaders, const std::string& generatedFolder)
{
    // Without the build's listing the content's own shaders are listed as the shaders file holds them,
    // so materials can still name them.
    std::vector<ContentShaderEntry> listed;
    std::error_code code;
    if (shaders.empty() && std::filesystem::exists(contentFolder + "/Shaders", code) &&
        !ListContentShaders(contentFolder + "/Shaders", kContentShadersFileName, listed, error))
        return false;
    ContentBuild build;
    return build.Run(contentFolder, generatedFolder, outFolder, loose, shaders.empty() ? listed : shaders, error);
}
