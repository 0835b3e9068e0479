/*
 * Checks serialized files from two sides: objects written by SerializedFileWriter and loaded
 * again, and images laid out by hand to reach older versions, both byte orders and damaged input.
 * The round-trip tests use the fixture's persistent manager, which maps a path and local id to an
 * instance id and loads the object behind it. The other tests open bytes directly as a
 * SerializedFile and look at the return code, the type and object tables, or the log. Several of
 * them patch single fields of an otherwise valid image, so their offsets depend on the exact
 * metadata layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFile.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFileTestSupport.h"

namespace
{
// Releases the file on every way out of a scope, including the early return of a failed ASSERT.
// Declare it after the byte array it reads from: locals are destroyed in reverse order, so the
// file then goes before its bytes. The pointer stays null if nothing was opened.
struct FileCloser
{
    SerializedFile* file = nullptr;
    ~FileCloser()
    {
        if (file != nullptr)
            file->Release();
    }
};

using SerializedFileRoundTrip = PersistentManagerFixture;

// Every registered class that can be created, written, loaded through the persistent manager and
// written again gives the same bytes: nothing is lost or shifted on the way.
TEST_F(SerializedFileRoundTrip, EveryCreatableClassWritesReadsAndWritesTheSameBytes)
{
    TypeRegistry& registry = GetTypeRegistry();
    SerializedFileWriter writer;
    std::vector<std::string> classNames;
    for (int index = 0; index < registry.GetNumberedTypeCount(); ++index)
    {
        const TypeRecord* type = registry.TypeRecordForRuntimeIndex(static_cast<uint32_t>(index));
        // An index may have no type behind it, and abstract types or types without a factory
        // cannot be instantiated.
        if (type == nullptr || type->isAbstract || type->factory == nullptr || type->classID < 0)
            continue;
        // Loading these uploads their pixels: the stored texture parameters and flags then describe
        // what the device holds, by design of their stored form (their own suite round-trips them).
        if (std::string_view(type->className) == "ProceduralMaterial" || std::string_view(type->className) == "ProceduralTexture")
            continue;
        Object* object = nullptr;
        // A game object without its transform is damaged data, which loading repairs.
        if (type == TypeOf<GameObject>())
            object = CreateGameObjectWithTransform("Probe");
        else
            object = Object::CreateFromTypeRecord(type, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        // Build settings made by code carry an old version that readers refuse; a build stamps its own.
        if (BuildSettings* build = DynamicObjectCast<BuildSettings>(object))
            build->m_Version = kTavixVersionString;
        // A game object is written together with its transform, the component at index 0, so that
        // both ends of their reference are in the file.
        std::vector<Object*> stored{object};
        if (type == TypeOf<GameObject>())
            stored.push_back(static_cast<GameObject*>(object)->GetComponentPtrAtIndex(0));
        for (Object* each : stored)
        {
            m_Objects.push_back(each);
            Track(each);
            classNames.push_back(each->GetType()->className);
            // The size is read after the push, so local ids run 1, 2, 3 and object i of m_Objects
            // has local id i + 1. The loading loop below relies on this.
            writer.AddObject(*each, static_cast<int64_t>(m_Objects.size()));
        }
    }
    ASSERT_FALSE(m_Objects.empty());
    dynamic_array<uint8_t> written(MemoryLabel::Test);
    // The same writer produces the image twice: in memory for the final comparison and on disk for
    // the manager to load.
    ASSERT_TRUE(writer.Write(written));
    const core::string path = CoreAt("all.assets");
    ASSERT_TRUE(writer.WriteToFile(path));

    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    // A false result counts as success here.
    ASSERT_FALSE(manager->LoadFileCompletely(path.c_str()));
    SerializedFileWriter rewriter;
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        // The originals are still alive under their own instance ids, so the lookup goes by path
        // and local id to reach the loaded counterpart.
        const int id = manager->InstanceIDForPathAndLocalID(path.c_str(), static_cast<int64_t>(i + 1));
        Object* loaded = FindRegisteredObject(id);
        ASSERT_NE(loaded, nullptr) << classNames[i];
        Track(loaded);
        EXPECT_EQ(loaded->GetType(), m_Objects[i]->GetType()) << classNames[i];
        EXPECT_TRUE(loaded->IsPersistent());
        // The same local ids in the same order as in the first file; other ids would change the
        // object table and make the bytes differ.
        rewriter.AddObject(*loaded, static_cast<int64_t>(i + 1));
    }
    dynamic_array<uint8_t> rewritten(MemoryLabel::Test);
    ASSERT_TRUE(rewriter.Write(rewritten));
    // Must stop the test on a difference, because memcmp reads written.size() bytes from both
    // arrays.
    ASSERT_EQ(rewritten.size(), written.size());
    EXPECT_EQ(std::memcmp(rewritten.data(), written.data(), written.size()), 0);
}

// Writes a game object and its transform, then asks for the transform alone and follows the
// reference back. The position and name are set to recognisable values, so a default-constructed
// object would not pass.
TEST_F(SerializedFileRoundTrip, ReferencesBetweenWrittenObjectsResolveToTheLoadedObjects)
{
    GameObject* gameObject = CreateGameObjectWithTransform("Root");
    Transform* transform = static_cast<Transform*>(gameObject->GetComponentPtrAtIndex(0));
    ASSERT_NE(transform, nullptr);
    transform->SetLocalPositionNotify(Vector3f(1, 2, 3));
    Track(gameObject);
    Track(transform);

    SerializedFileWriter writer;
    writer.AddObject(*gameObject, 1);
    writer.AddObject(*transform, 2);
    const core::string path = CoreAt("level");
    ASSERT_TRUE(writer.WriteToFile(path));

    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    // Local id 2 is the transform, as added above; the static_cast further down depends on it.
    const int transformID = manager->InstanceIDForPathAndLocalID(path.c_str(), 2);
    // Dereferencing loads the transform, and its game object with it, lazily.
    Object* loaded = InstanceIDToObject(transformID);
    ASSERT_NE(loaded, nullptr);
    Track(loaded);
    Transform* loadedTransform = static_cast<Transform*>(loaded);
    GameObject* loadedGameObject = loadedTransform->GetGameObjectPtr();
    ASSERT_NE(loadedGameObject, nullptr);
    Track(loadedGameObject);
    // Equal ids show that the stored reference led to the object at local id 1 of this file and
    // not to some other instance.
    EXPECT_EQ(loadedGameObject->GetInstanceID(), manager->InstanceIDForPathAndLocalID(path.c_str(), 1));
    ASSERT_EQ(loadedGameObject->GetComponentCount(), 1);
    EXPECT_EQ(loadedGameObject->GetComponentPtrAtIndex(0), loadedTransform);
    EXPECT_EQ(loadedTransform->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_STREQ(loadedGameObject->GetName(), "Root");
}

// With no persistent manager running the writer still places the references between the objects it
// writes: the bytes equal those written with a manager, and loading them gives the reference back.
TEST_F(SerializedFileRoundTrip, ReferencesBetweenWrittenObjectsAreKeptWithoutAManager)
{
    // The fixture has already started a manager in SetUp, so it has to be taken down before the
    // first write.
    DestroyPersistentManager();
    ASSERT_EQ(GetPersistentManagerPtr(), nullptr);
    GameObject* gameObject = CreateGameObjectWithTransform("Root");
    Track(gameObject);
    Transform* transform = static_cast<Transform*>(gameObject->GetComponentPtrAtIndex(0));
    ASSERT_NE(transform, nullptr);
    Track(transform);

    SerializedFileWriter unmanaged;
    unmanaged.AddObject(*gameObject, 1);
    unmanaged.AddObject(*transform, 2);
    dynamic_array<uint8_t> withoutManager(MemoryLabel::Test);
    ASSERT_TRUE(unmanaged.Write(withoutManager));
    const core::string path = CoreAt("unmanaged");
    ASSERT_TRUE(unmanaged.WriteToFile(path));

    // Needed for the second write and for loading, and it gives TearDown a manager to destroy.
    CreatePersistentManager();
    // Same objects, local ids and order as before, which leaves the presence of the manager as the
    // only difference between the two images.
    SerializedFileWriter managed;
    managed.AddObject(*gameObject, 1);
    managed.AddObject(*transform, 2);
    dynamic_array<uint8_t> withManager(MemoryLabel::Test);
    ASSERT_TRUE(managed.Write(withManager));
    ASSERT_EQ(withoutManager.size(), withManager.size());
    EXPECT_EQ(std::memcmp(withoutManager.data(), withManager.data(), withManager.size()), 0);

    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    // The path is that of the file written without a manager, so this load tests the references
    // placed by the unmanaged writer.
    Object* loaded = InstanceIDToObject(manager->InstanceIDForPathAndLocalID(path.c_str(), 2));
    ASSERT_NE(loaded, nullptr);
    Track(loaded);
    GameObject* loadedGameObject = static_cast<Transform*>(loaded)->GetGameObjectPtr();
    ASSERT_NE(loadedGameObject, nullptr);
    Track(loadedGameObject);
    EXPECT_EQ(loadedGameObject->GetInstanceID(), manager->InstanceIDForPathAndLocalID(path.c_str(), 1));
    EXPECT_STREQ(loadedGameObject->GetName(), "Root");
}

// A minimal version 17 file: one type (class 1, no tree), the given objects, externals.
StoredFileBuilder MakeVersion17(bool bigEndian, int32_t typeIndexOfObject = 0, int32_t objectCount = 1, int64_t secondLocalID = 2)
{
    // The defaults give a valid file. A typeIndexOfObject of 1 points past the single type, and a
    // secondLocalID of 1 repeats the first id; the damaged cases use both. Every object after the
    // first gets secondLocalID, so a count above 2 repeats it too.
    StoredFileBuilder file(17, bigEndian);
    // Version text, build target 9, then a zero byte that says the types carry no trees.
    file.Text(kTavixVersionString).Put<int32_t>(9).Put<uint8_t>(0);
    // Type count 1, then the type itself: class id 1, one byte, script type index -1 for none, and
    // 16 bytes of type hash.
    file.Put<int32_t>(1).Put<int32_t>(1).Put<uint8_t>(0).Put<int16_t>(-1).Zeros(16);
    file.Put<int32_t>(objectCount);
    for (int32_t i = 0; i < objectCount; ++i)
    {
        // An entry starts on a 4-byte boundary and takes 20 bytes: local id 8, start 4, size 4,
        // type index 4. All objects claim start 0 and size 4, so they share the same four data
        // bytes.
        file.AlignMetadata().Put<int64_t>(i == 0 ? 1 : secondLocalID).Put<uint32_t>(0).Put<uint32_t>(4).Put<uint32_t>(static_cast<uint32_t>(typeIndexOfObject));
    }
    // Two empty lists, the second being the externals, and a closing text.
    file.Put<int32_t>(0).Put<int32_t>(0).Text("");
    file.Data({0, 0, 0, 0});
    return file;
}

TEST(SerializedFileOpen, VersionSeventeenInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        // The second local id does not fit in 32 bits: a reader that cut it to its low half would
        // report 5.
        StoredFileBuilder builder = MakeVersion17(bigEndian, 0, 2, 0x100000005LL);
        const dynamic_array<uint8_t> bytes = ToDynamicArray(builder.Build());
        FileCloser closer;
        ASSERT_EQ(OpenStoredBytes(bytes, closer.file), 0);
        // Holds on a little-endian host, where big-endian metadata is the one that needs swapping.
        EXPECT_EQ(closer.file->IsSwapped(), bigEndian);
        ASSERT_EQ(closer.file->GetObjects().size(), 2u);
        EXPECT_EQ(closer.file->GetObjects()[1].localID, 0x100000005LL);
        EXPECT_EQ(closer.file->GetHighestLocalID(), 0x100000005LL);
        EXPECT_TRUE(closer.file->HasObject(1));
        EXPECT_FALSE(closer.file->HasObject(3));
        EXPECT_EQ(closer.file->GetTypes()[0].classID, 1);
    }
}

TEST(SerializedFileOpen, LegacyLayoutsKeepTheirMetadataWhereTheyStoreIt)
{
    // Version 8: metadata at the end behind the endianness byte; data from offset 0.
    StoredFileBuilder v8(8, false);
    v8.Text("whatever").Put<int32_t>(9);
    // A type with type id 5 and a one-node legacy tree is more than this test needs: no types.
    v8.Put<int32_t>(0).Zeros(4).Put<int32_t>(0).Put<int32_t>(0).Text("");
    // The 24 bytes leave room for the header that BuildLegacy writes over their start. The
    // endianness byte then lands at 24 and the metadata at 25, so reading back build target 9
    // shows that the reader found it there.
    v8.Data(std::vector<uint8_t>(24, 0));
    const dynamic_array<uint8_t> legacy = ToDynamicArray(v8.BuildLegacy());
    FileCloser closer;
    EXPECT_EQ(OpenStoredBytes(legacy, closer.file), 0);
    EXPECT_EQ(closer.file->GetBuildTarget(), 9);
}

// In version 12 an object names its type by a type id and also stores its own class. Two objects
// share type id -3 but have classes 1 and 4, so one stored type has to become two.
TEST(SerializedFileOpen, VersionTwelveTypeIDsTakeTheClassOfTheirFirstObjectAndSplitForOthers)
{
    GameObject* gameObject = NewObject<GameObject>();
    TypeTree tree(MemoryLabel::Test);
    // The stored type needs a real tree, so one is generated from a short-lived game object and
    // written in the version 12 form.
    GenerateTypeTree(*gameObject, tree, kTransferSerializedFileObject);
    DestroyAndFreeObject(gameObject);
    dynamic_array<uint8_t> storedTree(MemoryLabel::Test);
    WriteTypeTree(tree, storedTree, 12, false);

    StoredFileBuilder file(12, false);
    // Unlike version 17, no tree flag stands between the build target and the type count; the tree
    // follows its type directly.
    file.Text(kTavixVersionString).Put<int32_t>(9);
    file.Put<int32_t>(1).Put<int32_t>(-3).Bytes(storedTree).Zeros(4);
    file.Put<int32_t>(2);
    // A version 12 entry: local id 4 bytes, start, size, type id, then the class as 16 bits and
    // another 16-bit field. This first object gives type id -3 the class 1.
    file.Put<int32_t>(1).Put<uint32_t>(0).Put<uint32_t>(4).Put<int32_t>(-3).Put<int16_t>(1).Put<int16_t>(-1);
    // The same type id with class 4, which does not match the class already taken and forces the
    // split.
    file.Put<int32_t>(2).Put<uint32_t>(4).Put<uint32_t>(4).Put<int32_t>(-3).Put<int16_t>(4).Put<int16_t>(-1);
    file.Put<int32_t>(0).Put<int32_t>(0).Text("").Data(std::vector<uint8_t>(8, 0));
    const dynamic_array<uint8_t> bytes = ToDynamicArray(file.Build());
    FileCloser closer;
    ASSERT_EQ(OpenStoredBytes(bytes, closer.file), 0);
    const SerializedFile& opened = *closer.file;
    // One type was stored; the second was added while opening.
    ASSERT_EQ(opened.GetTypes().size(), 2u);
    EXPECT_EQ(opened.GetTypes()[0].classID, 1);
    EXPECT_EQ(opened.GetTypes()[0].compareOnLoad, 0);
    EXPECT_NE(opened.GetTypes()[0].typeTree, nullptr);
    const SerializedType& split = opened.GetTypes()[opened.GetObjects()[1].typeIndex];
    EXPECT_EQ(split.classID, 4);
    EXPECT_EQ(split.typeTree, nullptr); // no type hash in version 12: nothing to copy
    // The argument is the local id 2, not an index into the type list.
    EXPECT_EQ(opened.GetTypeRecord(2), TypeOf<Transform>());
    // Only the distance is compared: the stored starts are 0 and 4, and the base added to them
    // does not matter.
    EXPECT_EQ(opened.GetObjects()[1].byteStart, opened.GetObjects()[0].byteStart + 4);
}

// The stored byte size of local id 1 in a written file, found by its table entry.
uint32_t* FindStoredByteSize(dynamic_array<uint8_t>& bytes, uint32_t relativeStart, uint32_t byteSize)
{
    // An object table entry begins with local id, start and size, 16 bytes in all. Searching for
    // the three together makes a chance match elsewhere unlikely. The pattern is in host order, so
    // the file must have been written in that order.
    uint8_t pattern[16];
    const int64_t localID = 1;
    std::memcpy(pattern, &localID, 8);
    std::memcpy(pattern + 8, &relativeStart, 4);
    std::memcpy(pattern + 12, &byteSize, 4);
    // Starts behind the 20-byte header and moves in steps of 4, the alignment of the entries. The
    // bound keeps the compare inside the array. The result points into the array at the size
    // field, 12 bytes into the entry, and becomes invalid if the array is reallocated.
    for (size_t at = 20; at + sizeof(pattern) <= bytes.size(); at += 4)
    {
        if (std::memcmp(bytes.data() + at, pattern, sizeof(pattern)) == 0)
            return reinterpret_cast<uint32_t*>(bytes.data() + at + 12);
    }
    return nullptr;
}

// Reads the same object twice: once with its true stored size and once with a size one byte
// larger. Both reads must fill the target, and only the second may log a mismatch.
TEST(SerializedFileRead, AnUnchangedLayoutIsReadPlainlyAndEveryByteOfDifferenceIsReported)
{
    GameObject* source = NewObject<GameObject>();
    source->SetName("Stored");
    SerializedFileWriter writer;
    writer.AddObject(*source, 1);
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    ASSERT_TRUE(writer.Write(bytes));
    DestroyAndFreeObject(source);

    // The size comes from opening the untouched image first, since the search below needs the
    // exact value.
    uint32_t byteSize = 0;
    {
        FileCloser probe;
        ASSERT_EQ(OpenStoredBytes(bytes, probe.file), 0);
        byteSize = probe.file->GetObjects()[0].byteSize;
    }
    for (uint32_t extra : {0u, 1u})
    {
        SCOPED_TRACE(extra);
        dynamic_array<uint8_t> stored(bytes);
        // The size is patched before the loop appends bytes, because push_back may move the array
        // and leave this pointer dangling.
        uint32_t* storedSize = FindStoredByteSize(stored, 0, byteSize);
        ASSERT_NE(storedSize, nullptr);
        *storedSize = byteSize + extra;
        // The object is the last of the file: the file grows by the bytes it claims.
        for (uint32_t i = 0; i < extra; ++i)
            stored.push_back(0);
        // The file size is the big-endian header word at 4. Left at its old value, it would put
        // the end of the enlarged object past the file end, and opening would be refused. PutBig
        // works on a std::vector, so the first 8 bytes are copied out, patched and copied back.
        std::vector<uint8_t> header(stored.begin(), stored.begin() + 8);
        StoredFileBuilder::PutBig(header, 4, static_cast<uint32_t>(stored.size()));
        std::memcpy(stored.data(), header.data(), header.size());
        FileCloser closer;
        ASSERT_EQ(OpenStoredBytes(stored, closer.file), 0);
        GameObject* target = NewObject<GameObject>();
        LogCapture log;
        // Starts as true so that the false checked afterwards must have been written by
        // ReadObject.
        bool converted = true;
        const TypeTree* storedTree = nullptr;
        closer.file->ReadObject(1, 1, true, &storedTree, &converted, *target);
        EXPECT_FALSE(converted);
        EXPECT_EQ(closer.file->GetTypes()[0].compareResult, 0);
        // The tree handed back is the file's own, not a copy.
        EXPECT_EQ(storedTree, closer.file->GetTypes()[0].typeTree);
        EXPECT_STREQ(target->GetName(), "Stored");
        EXPECT_TRUE(target->IsPersistent());
        const std::string mismatch = "Mismatched serialization in the builtin class 'GameObject'. (Read " + std::to_string(byteSize) +
                                     " bytes but expected " + std::to_string(byteSize + 1) + " bytes)";
        // The value of extra doubles as the expected count: no message for 0, one for 1.
        EXPECT_EQ(log.CountContaining(mismatch), extra);
        // A local id the table does not hold reads nothing.
        converted = true;
        closer.file->ReadObject(7, 1, true, nullptr, &converted, *target);
        EXPECT_FALSE(converted);
        // Undoes the persistent mark that ReadObject left on the target before it is destroyed.
        target->SetIsPersistent(false);
        DestroyAndFreeObject(target);
    }
}

// One broken image with the return code that opening it must give. A null message means that the
// log is not checked.
struct DamagedCase
{
    const char* name;
    std::vector<uint8_t> bytes;
    int expected;
    const char* message;
};

// Takes the image by value, so the caller's good file stays intact for the next case. The header
// words are the metadata size at 0, file size at 4, version at 8 and data offset at 12.
std::vector<uint8_t> WithHeaderWord(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    StoredFileBuilder::PutBig(bytes, at, value);
    return bytes;
}

std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

TEST(SerializedFileOpen, DamagedFilesAreRefusedWithTheirMessages)
{
    // The base image for the cases that change one header field. The builders below cover damage
    // inside the metadata.
    const std::vector<uint8_t> good = MakeVersion17(false).Build();
    StoredFileBuilder hugeTypes(17, false);
    hugeTypes.Text(kTavixVersionString).Put<int32_t>(9).Put<uint8_t>(1).Put<int32_t>(0x7FFFFFFF).Zeros(8);
    StoredFileBuilder hugeObjects(17, false);
    // At 20 bytes an entry, 0x10000000 objects would need 5368709120 bytes, more than 32 bits can
    // express, while 8 bytes follow. A check that multiplied in 32 bits could be fooled by this
    // count.
    hugeObjects.Text(kTavixVersionString).Put<int32_t>(9).Put<uint8_t>(0).Put<int32_t>(0).Put<int32_t>(0x10000000).Zeros(8);
    StoredFileBuilder hugeExternals(17, false);
    hugeExternals.Text(kTavixVersionString).Put<int32_t>(9).Put<uint8_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0x7FFFFFFF).Zeros(8);
    StoredFileBuilder hugeTree(17, false);
    hugeTree.Text(kTavixVersionString).Put<int32_t>(9).Put<uint8_t>(1).Put<int32_t>(1);
    // The tree claims 0x10000000 nodes and 0x7FFFFFFF bytes of strings, with 24 bytes behind them.
    hugeTree.Put<int32_t>(1).Put<uint8_t>(0).Put<int16_t>(-1).Zeros(16).Put<uint32_t>(0x10000000).Put<uint32_t>(0x7FFFFFFF).Zeros(24);
    StoredFileBuilder otherTarget(17, false);
    // Valid except for build target 5; it holds no objects, so the engine version test cannot be
    // what refuses it.
    otherTarget.Text(kTavixVersionString).Put<int32_t>(5).Put<uint8_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).Text("");
    StoredFileBuilder badScriptIndex(17, false);
    badScriptIndex.Text(kTavixVersionString).Put<int32_t>(9).Put<uint8_t>(0);
    // Script type index 3, although the lists that follow are all empty.
    badScriptIndex.Put<int32_t>(1).Put<int32_t>(114).Put<uint8_t>(0).Put<int16_t>(3).Zeros(32);
    badScriptIndex.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0).Text("");
    StoredFileBuilder otherVersion = StoredFileBuilder(17, false);
    // The layout of MakeVersion17 with another version text. It has an object and no trees, the
    // combination for which the engine version is compared.
    otherVersion.Text("1.0.0f1").Put<int32_t>(9).Put<uint8_t>(0);
    otherVersion.Put<int32_t>(1).Put<int32_t>(1).Put<uint8_t>(0).Put<int16_t>(-1).Zeros(16);
    otherVersion.Put<int32_t>(1).AlignMetadata().Put<int64_t>(1).Put<uint32_t>(0).Put<uint32_t>(4).Put<uint32_t>(0);
    otherVersion.Put<int32_t>(0).Put<int32_t>(0).Text("").Data({0, 0, 0, 0});
    // Version 12: a type id the objects name must be one a type carries.
    StoredFileBuilder unknownTypeID(12, false);
    // No types are stored, yet the object names type id 7.
    unknownTypeID.Text(kTavixVersionString).Put<int32_t>(9).Put<int32_t>(0).Zeros(4);
    unknownTypeID.Put<int32_t>(1).Put<int32_t>(1).Put<uint32_t>(0).Put<uint32_t>(4).Put<int32_t>(7).Put<int16_t>(1).Put<int16_t>(-1);
    unknownTypeID.Put<int32_t>(0).Put<int32_t>(0).Text("").Data({0, 0, 0, 0});

    // Most values sit just past a limit: 19 bytes against a 20-byte header, type index 1 with one
    // type, a file size one byte short of the last object's end. A metadata size of 0xFFFFFFFF
    // plus the 20 header bytes wraps to 19 in 32 bits and would look small. Only the newer version
    // gives 1, telling it apart from damage, which gives -1.
    const DamagedCase cases[] = {
        {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 19), -1, nullptr},
        {"version 1", WithHeaderWord(good, 8, 1), -1, nullptr},
        {"empty metadata", StoredFileBuilder(17, false).Build(), -1, nullptr},
        {"newer version", WithHeaderWord(good, 8, 18), 1, nullptr},
        {"metadata size all ones", WithHeaderWord(good, 0, 0xFFFFFFFFu), -1, nullptr},
        {"metadata beyond the file", WithHeaderWord(good, 0, 0x7FFFFFF0u), -1, nullptr},
        {"file size beyond the bytes", WithHeaderWord(good, 4, static_cast<uint32_t>(good.size() + 1)), -1, nullptr},
        {"data offset beyond the file size", WithHeaderWord(good, 12, static_cast<uint32_t>(good.size() + 4)), -1, nullptr},
        {"endianness 2", WithByte(good, 16, 2), -1, nullptr},
        {"type index out of range", MakeVersion17(false, 1).Build(), -1, nullptr},
        {"objects out of local id order", MakeVersion17(false, 0, 2, 1).Build(), -1, nullptr},
        {"object past the file end", WithHeaderWord(MakeVersion17(false).Build(), 4, static_cast<uint32_t>(good.size() - 1)), -1, nullptr},
        {"type count beyond the metadata", hugeTypes.Build(), -1, nullptr},
        {"object count beyond the metadata", hugeObjects.Build(), -1, nullptr},
        {"type tree nodes and strings beyond the metadata", hugeTree.Build(), -1, nullptr},
        {"external count beyond the metadata", hugeExternals.Build(), -1, nullptr},
        {"script type index out of range", badScriptIndex.Build(), -1, nullptr},
        {"unknown type id below version 16", unknownTypeID.Build(), -1, nullptr},
        {"other build target", otherTarget.Build(), -1, "File's Build target is: 5\n"},
        {"other engine version without type trees", otherVersion.Build(), -1,
         "Invalid serialized file version. File: \"MemoryStream\". Expected version: "},
    };
    for (const DamagedCase& damaged : cases)
    {
        SCOPED_TRACE(damaged.name);
        LogCapture log;
        const dynamic_array<uint8_t> bytes = ToDynamicArray(damaged.bytes);
        FileCloser closer;
        // Not an ASSERT, so one failing case does not hide the ones after it.
        EXPECT_EQ(OpenStoredBytes(bytes, closer.file), damaged.expected);
        if (damaged.message != nullptr)
        {
            EXPECT_EQ(log.CountContaining(damaged.message), 1u);
        }
    }
}

TEST(SerializedFileOpen, EngineVersionTestAppliesOnlyToFilesWithObjectsAndNoTrees)
{
    struct Case
    {
        const char* version;
        int objects;
        TransferOptions options;
        int expected;
    };
    // The first case has no objects, so its foreign version passes. In the next two, the text
    // before the line break does not matter: a bare 2 after it is accepted and 2x is refused. The
    // fourth passes through its transfer option, and the last carries the matching version.
    const Case cases[] = {
        {"1.0.0f1", 0, 0, 0},
        {"anything\n2", 1, 0, 0},
        {"anything\n2x", 1, 0, -1},
        {"1.0.0f1", 1, kTransferBuiltinResourcesFile, 0},
        {kTavixVersionString, 1, 0, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.version);
        StoredFileBuilder file(17, false);
        file.Text(test.version).Put<int32_t>(9).Put<uint8_t>(0);
        file.Put<int32_t>(1).Put<int32_t>(1).Put<uint8_t>(0).Put<int16_t>(-1).Zeros(16);
        file.Put<int32_t>(test.objects);
        // At most one object is written, so the fixed local id 1 is not repeated.
        for (int i = 0; i < test.objects; ++i)
            file.AlignMetadata().Put<int64_t>(1).Put<uint32_t>(0).Put<uint32_t>(4).Put<uint32_t>(0);
        file.Put<int32_t>(0).Put<int32_t>(0).Text("").Data({0, 0, 0, 0});
        LogCapture log;
        const dynamic_array<uint8_t> bytes = ToDynamicArray(file.Build());
        FileCloser closer;
        EXPECT_EQ(OpenStoredBytes(bytes, closer.file, test.options), test.expected);
    }
}

// Class id 243 in a stored file has to come out as 273. The object moves to a new type with its
// own copy of the tree, while the stored type stays at index 0.
TEST(SerializedFileOpen, ObjectsOfRenamedClassesAreRetypedWithACopyOfTheStoredTree)
{
    SerializedFileWriter writer;
    // A written file's type list, then one object's class swapped for 243 by hand.
    GameObject* gameObject = NewObject<GameObject>();
    writer.AddObject(*gameObject, 1);
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    ASSERT_TRUE(writer.Write(bytes));
    DestroyAndFreeObject(gameObject);
    // The offset of the first type's class id: header 20, version text with its terminator, build
    // target 4, tree flag 1, type count 4. The hash starts 7 bytes further on, after the class id
    // 4, one byte and the 2-byte script index.
    const size_t typeStart = 20 + std::strlen(kTavixVersionString) + 1 + 4 + 1 + 4;
    const int32_t renamed = 243;
    std::memcpy(bytes.data() + typeStart, &renamed, 4);
    bytes[typeStart + 7] = 1; // a non-zero type hash makes the split-off type keep the tree
    FileCloser closer;
    ASSERT_EQ(OpenStoredBytes(bytes, closer.file), 0);
    // Goes through the object's type index, because index 0 is still the stored type and not the
    // one the object now uses.
    const SerializedType& type = closer.file->GetTypes()[closer.file->GetObjects()[0].typeIndex];
    EXPECT_EQ(type.classID, 273);
    ASSERT_NE(type.typeTree, nullptr);
    EXPECT_NE(type.typeTree, closer.file->GetTypes()[0].typeTree);
}
} // namespace
