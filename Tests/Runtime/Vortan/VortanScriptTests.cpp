/*
 * Stores a script object as a type tree plus raw bytes, then loads those bytes into a new object
 * through the converting reader. Because the tree describes the bytes, a test can edit the tree
 * alone to make fresh data look like an older version. Store produces the pair and ReadConverted
 * consumes it. A last test covers the text identifiers built for plain and nested script classes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Runtime/Vortan/VortanScriptCache.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"

using namespace BridgeTests;

namespace
{
// The tree and the bytes must come from the same object, since the tree tells the reader where
// each value lies. The root is transferred under the object's own class name.
void ReadConverted(const TypeTree& tree, const dynamic_array<uint8_t>& bytes, Object& object)
{
    MemoryCacheReader source(bytes);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), 0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(object, object.GetType()->className);
    reader.GetCachedReader().End();
}

// Looks at direct children only and compares names exactly. With no match it returns a default
// iterator, which tests as false, so callers can use the result as a condition.
TypeTreeIterator FindChild(TypeTreeIterator parent, const char* name)
{
    for (TypeTreeIterator child = parent.FirstChild(); child; child = child.Next())
    {
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    }
    return TypeTreeIterator();
}

// A layout and the data written in that layout, which are only meaningful together.
struct StoredScript
{
    TypeTree tree{MemoryLabel::Test};
    dynamic_array<uint8_t> bytes{MemoryLabel::Test};
};

void Store(StoredScript& stored, const char* className, const char* namespaze, const char* assembly)
{
    VortanScript* script = NewObject<VortanScript>();
    script->Init(className, namespaze, assembly, false);
    script->SetExecutionOrder(-50);
    GenerateTypeTree(*script, stored.tree, 0);
    WriteObjectToBuffer(*script, stored.bytes, 0);
    // The tree and bytes now hold what the tests need, so the source object can go before anything
    // is read back.
    DestroyAndFreeObject(script);
}

TEST(VortanScriptTransfer, ReadsBackItsNamesAndOrderWithoutTheText)
{
    StoredScript stored;
    Store(stored, "Mover", "Game", "Assembly - Game.dll");
    EXPECT_FALSE(FindChild(stored.tree.Root(), "m_Script")); // the text asset's text is not stored
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 4);

    VortanScript* read = NewObject<VortanScript>();
    ReadConverted(stored.tree, stored.bytes, *read);
    EXPECT_EQ(std::string(read->GetScriptFullClassName().c_str()), "Game.Mover");
    EXPECT_EQ(std::string(read->GetAssemblyName().c_str()), "Assembly - Game.dll");
    EXPECT_EQ(read->GetExecutionOrder(), -50);
    // The path name is the class name alone, without the namespace that the full class name
    // carries.
    EXPECT_EQ(std::string(read->GetPathName().c_str()), "Mover");
    DestroyAndFreeObject(read);
}

// Data of version 1 names its assembly by an identifier, rewritten into a file name.
TEST(VortanScriptTransfer, OldAssemblyIdentifiersBecomeAssemblyNames)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* namespaze;
    };
    // The two engine identifiers replace the stored namespace as well as the assembly. Any other
    // identifier is wrapped, so "Game" becomes "Assembly - Game.dll" and the namespace stays
    // "Stored".
    const Case cases[] = {
        {"Tavix Engine Special", "TavixEngine.dll", "TavixEngine"},
        {"Tavix Editor Special", "TavixEditor.dll", "TavixEditor"},
        {"Game", "Assembly - Game.dll", "Stored"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        StoredScript stored;
        Store(stored, "Mover", "Stored", c.identifier);
        // Only the description of the data is made old: the version drops to 1 and the name field
        // gets its former name. The bytes stay as written, since the field is a string under both
        // names.
        stored.tree.GetMutableNode(stored.tree.Root()).m_Version = 1;
        TypeTreeIterator assembly = FindChild(stored.tree.Root(), "m_AssemblyName");
        ASSERT_TRUE(assembly);
        stored.tree.SetName(assembly, "m_AssemblyIdentifier");

        VortanScript* read = NewObject<VortanScript>();
        ReadConverted(stored.tree, stored.bytes, *read);
        EXPECT_EQ(std::string(read->GetAssemblyName().c_str()), c.assembly);
        EXPECT_EQ(std::string(read->GetNamespace().c_str()), c.namespaze);
        DestroyAndFreeObject(read);
    }
}

TEST(VortanScript, ClassIdentifierNamesNestedClassesFromTheOutermost)
{
    // The nested class takes its namespace from the outermost class.
    const std::string assembly = ScriptingClassGetAssemblyName(Leaf::StaticClass());
    // The form is assembly, namespace and class separated by colons, with a slash between an outer
    // class and the class nested in it.
    EXPECT_EQ(std::string(GetScriptClassIdentifier(Outer::Inner::StaticClass()).c_str()),
              assembly + ":BridgeTests:Outer/Inner");
    EXPECT_EQ(std::string(GetScriptClassIdentifier(Leaf::StaticClass()).c_str()), assembly + ":BridgeTests:Leaf");
}
} // namespace
