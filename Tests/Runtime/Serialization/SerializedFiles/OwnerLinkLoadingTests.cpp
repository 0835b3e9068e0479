#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFileTestSupport.h"

namespace
{
constexpr int64_t kListingID = 1;   // the game object whose list holds the mesh filter (or nothing)
constexpr int64_t kNamedID = 2;     // the game object the mesh filter names as its owner (or none)
constexpr int64_t kComponentID = 3; // the mesh filter

// Links a file can hold between two game objects and a mesh filter that disagree.
struct OwnerLinkCase
{
    const char* name;
    bool listed;         // the first game object lists the filter
    bool namesOwner;     // the filter names an owner
    bool namesListing;   // that owner is the first game object (else the second)
    int64_t expectedOwner; // 0: none
    std::vector<std::string> messages;
};

const OwnerLinkCase kCases[] = {
    {"named by its owner's empty list", false, true, false, kNamedID,
     {"CheckConsistency: GameObject does not reference component MeshFilter. Fixing."}},
    {"listed by a game object it does not name", true, true, false, kNamedID,
     {"Failed to load component (MeshFilter)! Removing it!",
      "CheckConsistency: GameObject does not reference component MeshFilter. Fixing."}},
    {"listed without an owner", true, false, false, kListingID,
     {"Component (MeshFilter) has a broken GameObject reference. Fixing!"}},
    {"consistent", true, true, true, kListingID, {}},
};

class OwnerLinkLoading : public PersistentManagerFixture
{
protected:
    core::string WriteCase(const OwnerLinkCase& entry)
    {
        GameObject* listing = NewObject<GameObject>();
        GameObject* named = NewObject<GameObject>();
        MeshFilter* filter = NewObject<MeshFilter>();
        if (entry.listed)
            listing->GetComponentListInternal().push_back(ComponentPair{static_cast<int32_t>(filter->GetRuntimeTypeIndex()), filter});
        if (entry.namesOwner)
            filter->SetGameObjectInternal(entry.namesListing ? listing : named);
        SerializedFileWriter writer;
        writer.AddObject(*listing, kListingID);
        writer.AddObject(*named, kNamedID);
        writer.AddObject(*filter, kComponentID);
        const core::string path = CoreAt(std::string(entry.name) + ".assets");
        EXPECT_TRUE(writer.WriteToFile(path));
        // Unlinked first: the written state is the broken one.
        listing->GetComponentListInternal().clear();
        filter->SetGameObjectInternal(nullptr);
        for (Object* object : {static_cast<Object*>(filter), static_cast<Object*>(listing), static_cast<Object*>(named)})
            DestroyAndFreeObject(object);
        return path;
    }
    Object* Loaded(const core::string& path, int64_t localID)
    {
        return FindRegisteredObject(Manager().InstanceIDForPathAndLocalID(path.c_str(), localID));
    }
};

// Loading leaves every link two-sided, whatever the file held: the owner the filter keeps lists it
// and no other game object does. The file's objects then go one by one, as an unload frees them, in
// either order, and no object is left with the address of one that went (ASan sees every access).
TEST_F(OwnerLinkLoading, ALoadedComponentAndItsOwnerListAgreeAndOutliveEachOtherInEitherOrder)
{
    for (const OwnerLinkCase& entry : kCases)
    {
        for (const bool gameObjectsFirst : {true, false})
        {
            SCOPED_TRACE(std::string(entry.name) + (gameObjectsFirst ? ", game objects destroyed first" : ", filter destroyed first"));
            DestroyPersistentManager();
            CreatePersistentManager();
            const core::string path = WriteCase(entry);
            LogCapture log;
            ASSERT_FALSE(Manager().LoadFileCompletely(path.c_str()));

            GameObject* listing = static_cast<GameObject*>(Loaded(path, kListingID));
            GameObject* named = static_cast<GameObject*>(Loaded(path, kNamedID));
            MeshFilter* filter = static_cast<MeshFilter*>(Loaded(path, kComponentID));
            ASSERT_TRUE(listing != nullptr && named != nullptr && filter != nullptr);
            GameObject* owner = static_cast<GameObject*>(Loaded(path, entry.expectedOwner));
            GameObject* other = owner == listing ? named : listing;
            EXPECT_EQ(filter->GetGameObjectPtr(), owner);
            EXPECT_GE(owner->GetComponentIndex(filter), 0);
            EXPECT_LT(other->GetComponentIndex(filter), 0);
            for (const std::string& message : entry.messages)
                EXPECT_EQ(log.CountContaining(message, kLogTypeError), 1u) << message;
            EXPECT_EQ(log.Count(), entry.messages.size());

            if (gameObjectsFirst)
            {
                DestroyAndFreeObject(listing);
                DestroyAndFreeObject(named);
                EXPECT_EQ(filter->GetGameObjectPtr(), nullptr);
                DestroyAndFreeObject(filter);
            }
            else
            {
                DestroyAndFreeObject(filter);
                EXPECT_EQ(owner->GetComponentCount(), 0);
                DestroyAndFreeObject(listing);
                DestroyAndFreeObject(named);
            }
        }
    }
}
} // namespace
