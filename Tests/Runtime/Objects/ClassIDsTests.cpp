#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/TypeRegistry.h"

// The compile-time check of TAVIX_IMPLEMENT_OBJECT: a listed class only with its own ID, an unlisted
// class only with an ID nobody in the table holds.
static_assert(ClassIDs::AgreesWithTable("Transform", ClassID::kTransform));
static_assert(!ClassIDs::AgreesWithTable("Transform", ClassID::kTransform + 1));
static_assert(!ClassIDs::AgreesWithTable("TestProbe", ClassID::kTransform));
static_assert(ClassIDs::AgreesWithTable("TestProbe", 9999));
static_assert(ClassID::kVortanBehaviour == 114 && ClassID::kGameObject == 1, "stored in files: never change");

// Every row of the table is a class the engine registers under that name and ID, and no ID or name
// stands twice.
TEST(ClassIDTable, EveryRowIsARegisteredClassAndNoIDOrNameRepeats)
{
    std::set<int> ids;
    std::set<std::string> names;
    for (const ClassIDs::Entry& entry : ClassIDs::kTable)
    {
        const std::string name(entry.className);
        EXPECT_TRUE(ids.insert(entry.classID).second) << "ClassID " << entry.classID << " twice";
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        const TypeRecord* record = GetTypeRegistry().TypeRecordForClassID(entry.classID);
        ASSERT_NE(record, nullptr) << name << " (" << entry.classID << ") is not registered";
        EXPECT_EQ(std::string(record->className), name) << "ClassID " << entry.classID;
    }
}
