/*
 * Pins down what an object reference resolves to and how it is stored. A PPtr keeps an instance id
 * and looks the object up when it is converted to a pointer, while a ResolvedPPtr keeps the
 * pointer found when it was read. Both are stored as a 4-byte file id and an 8-byte path id, whose
 * meaning depends on the transfer options. The fake persistence manager supplies file places and
 * records loads while it is in scope.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Objects/ObjectTestClasses.h"

namespace
{
// Twelve bytes with no padding between the two ids, in the order StreamReader reads them; the
// swapped cases build theirs with AppendReversedBytes instead.
std::vector<uint8_t> StoredReference(int32_t fileID, int64_t pathID)
{
    std::vector<uint8_t> bytes;
    AppendBytes(bytes, fileID);
    AppendBytes(bytes, pathID);
    return bytes;
}

template <class Reader>
int32_t ReadPPtr(const std::vector<uint8_t>& bytes, TransferOptions options)
{
    // Starts at an id that no caller expects back, so a read that leaves the reference alone
    // cannot pass for one that yields 0.
    PPtr<ExampleLamp> reference(-1);
    const size_t end = ReadWithOptions<Reader>(bytes, options, [&](Reader& reader) { reader.Transfer(reference, "m_Lamp"); });
    EXPECT_EQ(end, 12u);
    return reference.GetInstanceID();
}
} // namespace

TEST(PPtr, ResolvesRegisteredObjectsAndNothingElse)
{
    FakePersistentManager persistence; // answers no id: nothing is stored in a file
    ExampleLamp* lamp = NewObject<ExampleLamp>();
    const PPtr<ExampleLamp> reference(lamp);
    EXPECT_EQ(reference.GetInstanceID(), lamp->GetInstanceID());
    EXPECT_EQ(static_cast<ExampleLamp*>(reference), lamp);
    EXPECT_EQ(&*reference, lamp);
    EXPECT_FLOAT_EQ(reference->m_Intensity, 1.0f);

    EXPECT_EQ(static_cast<ExampleLamp*>(PPtr<ExampleLamp>()), nullptr);
    // The cast gives the null its pointer type, so this goes through the pointer constructor,
    // which must turn null into a reference to nothing.
    EXPECT_EQ(static_cast<ExampleLamp*>(PPtr<ExampleLamp>(static_cast<const ExampleLamp*>(nullptr))), nullptr);

    DestroyAndFreeObject(lamp);
    // The same reference resolved to the lamp above; the id it holds is now unregistered, so it
    // gives null and not a dangling pointer.
    EXPECT_EQ(static_cast<ExampleLamp*>(reference), nullptr);
    EXPECT_TRUE(persistence.loaded.empty());
}

// Stored ids may name an object of any class: a reference resolves only to objects of its class.
TEST(PPtr, ObjectOfAnotherClassResolvesToNull)
{
    FakePersistentManager persistence;
    TestLifecycleProbe* probe = NewObject<TestLifecycleProbe>();
    ExampleLamp* lamp = NewObject<ExampleLamp>();
    const int32_t probeID = probe->GetInstanceID();

    // An id of another class may be held; the class is checked on conversion, and a mismatch
    // yields null through the arrow operator as well.
    const PPtr<ExampleLamp> wrong(probeID);
    EXPECT_EQ(static_cast<ExampleLamp*>(wrong), nullptr);
    EXPECT_EQ(wrong.operator->(), nullptr);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(probeID)), probe);
    EXPECT_EQ(static_cast<Behaviour*>(PPtr<Behaviour>(lamp)), lamp); // a derived class is one

    // Starts on a live lamp, so the null expected after the read shows that a wrong-class id
    // overwrites the old pointer.
    ResolvedPPtr<ExampleLamp> asLamp(lamp);
    ResolvedPPtr<EditorExtension> asBase;
    const std::vector<uint8_t> bytes = StoredReference(probeID, 0);
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { reader.Transfer(asLamp, "m_Lamp"); });
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { reader.Transfer(asBase, "m_Base"); });
    EXPECT_EQ(asLamp.Get(), nullptr);
    EXPECT_EQ(asBase.Get(), probe);

    DestroyAndFreeObject(lamp);
    DestroyAndFreeObject(probe);
    // The step list is static and outlives the probe, so it is emptied after the frees to leave
    // nothing for a later test.
    TestLifecycleProbe::s_Steps.clear();
}

TEST(PPtr, PositiveIdOfAFileObjectLoadsOnResolution)
{
    FakePersistentManager persistence;
    // Id 44 has a place, file id 0 and path id 3, but no object yet: converting the reference
    // below is what loads it.
    persistence.places.push_back({44, {0, 3}});
    const PPtr<ExampleLamp> reference(44);
    ExampleLamp* loaded = reference;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 44);
    EXPECT_EQ(static_cast<ExampleLamp*>(reference), loaded); // registered now: no second load
    EXPECT_EQ(persistence.loaded.size(), 1u);
    DestroyAndFreeObject(loaded);
}

TEST(PPtr, StoredFormWithoutFileIdsCarriesTheInstanceId)
{
    PPtr<ExampleLamp> reference(12345);
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { writer.Transfer(reference, "m_Lamp"); });
    EXPECT_EQ(bytes, StoredReference(12345, 0));
    EXPECT_EQ(ReadPPtr<StreamReader>(bytes, 0), 12345);
    EXPECT_EQ(ReadPPtr<StreamReader>(StoredReference(-12, 999), 0), -12); // the path id is dropped

    std::vector<uint8_t> swapped;
    AppendReversedBytes(swapped, int32_t(12345));
    AppendReversedBytes(swapped, int64_t(0x0102030405060708));
    EXPECT_EQ(ReadPPtr<SwappingStreamReader>(swapped, 0), 12345);
}

TEST(PPtr, StoredFormWithFileIdsGoesThroughThePersistenceLayer)
{
    // With this option the two slots hold a place in a file instead of an instance id, so both
    // directions need a manager to translate.
    const TransferOptions fileRelative = kTransferFileRelativeReferences;
    {
        // No persistence layer: nothing can be placed or found.
        const std::vector<uint8_t> bytes =
            WriteWithOptions(fileRelative, [](StreamWriter& writer) { PPtr<ExampleLamp> reference(31); writer.Transfer(reference, "m"); });
        EXPECT_EQ(bytes, StoredReference(0, 0));
        EXPECT_EQ(ReadPPtr<StreamReader>(StoredReference(2, 0x1122334455), fileRelative), 0);
    }

    FakePersistentManager persistence;
    persistence.places.push_back({31, {2, 0x1122334455}});
    const std::vector<uint8_t> bytes = WriteWithOptions(fileRelative, [](StreamWriter& writer) {
        PPtr<ExampleLamp> known(31);
        // No place is listed for -40, so it is stored as (0, 0), the same bytes as a null
        // reference: reading cannot tell the two apart.
        PPtr<ExampleLamp> unknown(-40);
        PPtr<ExampleLamp> none;
        writer.Transfer(known, "known");
        writer.Transfer(unknown, "unknown");
        writer.Transfer(none, "none");
    });
    std::vector<uint8_t> expected = StoredReference(2, 0x1122334455);
    for (int i = 0; i < 2; ++i)
    {
        const std::vector<uint8_t> empty = StoredReference(0, 0);
        expected.insert(expected.end(), empty.begin(), empty.end());
    }
    EXPECT_EQ(bytes, expected);

    EXPECT_EQ(ReadPPtr<StreamReader>(StoredReference(2, 0x1122334455), fileRelative), 31);
    // The file id matches but the path id does not; both must match for an id to be found,
    // otherwise the result is 0.
    EXPECT_EQ(ReadPPtr<StreamReader>(StoredReference(2, 0x99), fileRelative), 0);
    EXPECT_EQ(ReadPPtr<StreamReader>(StoredReference(0, 0), fileRelative), 0);
    std::vector<uint8_t> swapped;
    AppendReversedBytes(swapped, int32_t(2));
    AppendReversedBytes(swapped, int64_t(0x1122334455));
    EXPECT_EQ(ReadPPtr<SwappingStreamReader>(swapped, fileRelative), 31);
}

TEST(PPtr, ResolvedReferenceStoresThePointerItsStoredIdNames)
{
    FakePersistentManager persistence;
    persistence.places.push_back({51, {1, 9}});
    ExampleLamp* lamp = NewObject<ExampleLamp>();

    ResolvedPPtr<ExampleLamp> resolved(lamp);
    ResolvedPPtr<ExampleLamp> none;
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) {
        writer.Transfer(resolved, "m_Lamp");
        writer.Transfer(none, "m_None");
    });
    std::vector<uint8_t> expected = StoredReference(lamp->GetInstanceID(), 0);
    const std::vector<uint8_t> empty = StoredReference(0, 0);
    expected.insert(expected.end(), empty.begin(), empty.end());
    EXPECT_EQ(bytes, expected);

    ResolvedPPtr<ExampleLamp> read;
    // Starts non-null, so the null read back shows that an id of 0 clears the pointer.
    ResolvedPPtr<ExampleLamp> readNone(lamp);
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) {
        reader.Transfer(read, "m_Lamp");
        reader.Transfer(readNone, "m_None");
    });
    EXPECT_EQ(read.Get(), lamp);
    EXPECT_EQ(readNone.Get(), nullptr);
    EXPECT_EQ(read.GetInstanceID(), lamp->GetInstanceID());

    // File-relative: the plain resolution loads; with the thread-safe bit the persistence layer's
    // thread-safe find-or-load does.
    const std::vector<uint8_t> fileBytes = StoredReference(1, 9);
    ResolvedPPtr<ExampleLamp> plain;
    ReadWithOptions<StreamReader>(fileBytes, kTransferFileRelativeReferences,
                                  [&](StreamReader& reader) { reader.Transfer(plain, "m_Lamp"); });
    ASSERT_NE(plain.Get(), nullptr);
    EXPECT_EQ(plain->GetInstanceID(), 51);
    EXPECT_EQ(persistence.threadSafeLoads, 0);

    ResolvedPPtr<ExampleLamp> threadSafe;
    ReadWithOptions<SwappingStreamReader>(
        [] {
            std::vector<uint8_t> swapped;
            AppendReversedBytes(swapped, int32_t(1));
            AppendReversedBytes(swapped, int64_t(9));
            return swapped;
        }(),
        kTransferFileRelativeReferences | kTransferThreadSafeReferenceResolve,
        [&](SwappingStreamReader& reader) { reader.Transfer(threadSafe, "m_Lamp"); });
    // Place (1, 9) already has its object from the plain read, so this read must return that same
    // one; the counter shows which route it took.
    EXPECT_EQ(threadSafe.Get(), plain.Get());
    EXPECT_EQ(persistence.threadSafeLoads, 1);

    // Both references point at this one loaded object, so it is freed once.
    DestroyAndFreeObject(plain.Get());
    DestroyAndFreeObject(lamp);
}
