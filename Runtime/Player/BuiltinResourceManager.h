#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/BuiltinResourceLookup.h"
#include "Runtime/Objects/ObjectDeclaration.h"
#include "Runtime/Objects/ScriptingTypes.h"

class Object;
struct TypeRecord;

// One object of the built-in resources file. The name points at a constant string of the catalogue.
struct BuiltinResourceEntry
{
    const char* name;
    const TypeRecord* type;
    int64_t localIdentifier;
    int32_t instanceID;

    // By name (bytes as unsigned, a proper prefix first), then ClassID; a row without class first.
    bool operator<(const BuiltinResourceEntry& other) const;
};

// The catalogue of the built-in resources file: (name, exact class) -> the object's instance id,
// assigned at registration without reading the file; objects load on demand. Main thread.
class BuiltinResourceManager : public BuiltinResourceLookup
{
public:
    static constexpr const char* kResourcePath = "Library/tavix default resources";

    explicit BuiltinResourceManager(MemoryLabel label);

    // Registers every row of the catalogue, sets the loaded flag and sorts the table. Needs the
    // numbered class registry and the persistence layer.
    void InitializeResources();
    // Appends one row; returns its instance id.
    int32_t RegisterResource(int64_t localIdentifier, const char* name, const TypeRecord* type);
    // 0 when no row has exactly that name and class. Never loads.
    int32_t GetResourceInstanceID(const TypeRecord* type, const char* name) const override;
    // The object, loaded when needed; null with "The resource ... could not be loaded from the resource
    // file!" when missing or of another class. Before registration only "Soft.psd" is looked up.
    Object* GetResource(const TypeRecord* type, const char* name) const override;
    using BuiltinResourceLookup::GetResource;
    // The script function: "Invalid path" for an empty name; the managed object when it is of the
    // requested managed class, else null.
    ScriptingObject* GetResourceForScriptingType(ScriptingSystemType* type, ScriptingString* name) const;
    // Destroys the loaded built-in objects and empties the table (the loaded flag stays).
    void DestroyAllResources();

    bool IsLoaded() const override { return m_Loaded; }
    const core::string& GetResourcePath() const { return m_ResourcePath; }
    const dynamic_array<BuiltinResourceEntry>& GetEntries() const { return m_Table; }

private:
    dynamic_array<BuiltinResourceEntry> m_Table;
    core::string m_ResourcePath;
    bool m_Loaded = false;
};

// The fixed local identifier of a catalogue row (name and class name exactly); 0 when no row has them.
// The content builder writes the built-in resources file under these identifiers.
int64_t GetBuiltinResourceLocalIdentifier(const char* name, const char* className);

// The single instance: created by the runtime's init callback, freed by its cleanup.
BuiltinResourceManager* GetBuiltinResourceManager();
void CreateBuiltinResourceManager();
void DestroyBuiltinResourceManager();
// Engine initialisation: fills the catalogue once the classes are registered.
void InitializeBuiltinResources();
ScriptingObject* GetBuiltinResourceForScripting(ScriptingSystemType* type, ScriptingString* name);
