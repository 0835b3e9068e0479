/*
 * Sets up the message dispatch table for transform tests and records what the transforms receive.
 * Record, registered as the handler for class Transform, appends to one static list, which the
 * Take methods hand out and empty, so a test sees just the messages since its last call. Tree
 * builders create the objects under test. A separate checker compares the index arrays of a
 * hierarchy with the parent and child links of the transforms themselves.
 */
#include "Tests/Runtime/Objects/TransformTestFixture.h"

#include <functional>
#include <sstream>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TypeRegistry.h"

// Static because the table calls Record, a free function that has no fixture instance to write to.
std::vector<TransformTest::Message> TransformTest::s_Messages;

namespace
{
// The flags are read only when the message carries a typed argument; otherwise they are 0. A
// receiver without a game object is recorded under an empty name.
void Record(Tavix::Component* receiver, int messageId, MessageData* data)
{
    const std::string name = GetMessageDispatchTable().GetMessageName(messageId);
    const int flags = data != nullptr && data->type != nullptr ? data->GetInt() : 0;
    GameObject* gameObject = receiver->GetGameObjectPtr();
    TransformTest::s_Messages.push_back({name, gameObject != nullptr ? gameObject->GetName() : "", flags});
}
} // namespace

void TransformTest::SetUp()
{
    // Both lists are static and outlive a single test, so each test begins by emptying them.
    WakeProbe::s_Events.clear();
    s_Messages.clear();
    MessageDispatchTable& table = GetMessageDispatchTable();
    // The messages are built first, then the handlers are added, and the handled bits are computed
    // last so that they cover every handler registered here.
    table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
    // The one message registered with an int argument, which Record stores as the flags. The
    // registrations below pass no argument type.
    table.AddMessageCallback(TypeOf<Transform>(), EngineMessages::OnTransformChanged, &Record,
                             MessageArgumentType(kMessageArgumentInt));
    table.AddMessageCallback(TypeOf<Transform>(), EngineMessages::OnTransformParentChanged, &Record, nullptr);
    table.AddMessageCallback(TypeOf<Transform>(), EngineMessages::OnTransformChildrenChanged, &Record, nullptr);
    table.AddMessageCallback(TypeOf<Transform>(), EngineMessages::OnBeforeTransformParentChanged, &Record, nullptr);
    table.AddMessageCallback(TypeOf<Transform>(), EngineMessages::OnRectTransformDimensionsChange, &Record, nullptr);
    table.AddMessageCallback(TypeOf<Transform>(), EngineMessages::OnRectTransformRemoved, &Record, nullptr);
    UI::RectTransform::RegisterMessageHandlers(table);
    table.BuildHandledBits();
}

void TransformTest::TearDown()
{
    // The base class tears down first, so messages recorded meanwhile are dropped by the clear
    // that follows.
    GameObjectTest::TearDown();
    s_Messages.clear();
}

Transform* TransformTest::Make(const char* name, Transform* parent)
{
    return MakeAs<Transform>(name, parent);
}

// Returns the transforms parent first, in depth-first order. Each level adds a digit to the name:
// root "R" with depth 2 and fanOut 2 gives R, R_0, R_00, R_01, R_1, R_10, R_11.
std::vector<Transform*> TransformTest::MakeTree(const char* rootName, int depth, int fanOut)
{
    std::vector<Transform*> all{Make(rootName)};
    // Held in a std::function because the lambda has to call itself by name.
    std::function<void(Transform*, int, const std::string&)> grow = [&](Transform* parent, int level, const std::string& prefix) {
        if (level == depth)
            return;
        for (int i = 0; i < fanOut; ++i)
        {
            const std::string name = prefix + std::to_string(i);
            Transform* child = Make(name.c_str(), parent);
            all.push_back(child);
            grow(child, level + 1, name);
        }
    };
    grow(all[0], 0, std::string(rootName) + "_");
    return all;
}

std::vector<TransformTest::Message> TransformTest::TakeMessages()
{
    std::vector<Message> messages;
    // The swap hands over the records and leaves the static list empty in one step.
    messages.swap(s_Messages);
    return messages;
}

std::vector<std::pair<std::string, int>> TransformTest::TakeChanges()
{
    std::vector<std::pair<std::string, int>> changes;
    // This empties the whole record, so messages of other kinds are lost too. A test that needs
    // both kinds should call TakeMessages and filter it.
    for (const Message& message : TakeMessages())
    {
        if (message.name == "OnTransformChanged")
            changes.emplace_back(message.object, message.flags);
    }
    return changes;
}

::testing::AssertionResult HierarchyIsConsistent(Transform& anyInTree)
{
    // Any transform of the tree will do, since the check first climbs to the root.
    Transform* root = &anyInTree;
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    const TransformHierarchy* h = root->GetHierarchyInternal();
    if (h == nullptr)
        return ::testing::AssertionFailure() << "the root has no hierarchy";
    if (root->GetHierarchyIndexInternal() != 0)
        return ::testing::AssertionFailure() << "the root is not entry 0";

    // Depth-first order of the links.
    std::vector<Transform*> order;
    // The expected order comes from the child links alone, so it does not depend on the arrays
    // being checked.
    std::function<void(Transform*)> visit = [&](Transform* t) {
        order.push_back(t);
        for (size_t i = 0; i < t->GetChildrenCount(); ++i)
            visit(t->GetChild(i));
    };
    visit(root);

    // Counts the visits to each entry, shared by the used chain and the free chain, so an entry
    // found in both is noticed.
    std::vector<int> seen(h->capacity, 0);
    int32_t entry = 0;
    int32_t previous = -1;
    for (size_t k = 0; k < order.size(); ++k)
    {
        Transform* t = order[k];
        // Tested before the entry is used as an index, since -1 marks the end of the chain.
        if (entry == -1)
            return ::testing::AssertionFailure() << "chain ends after " << k << " of " << order.size() << " entries";
        if (h->prevIndices[entry] != previous)
            return ::testing::AssertionFailure() << "prev of entry " << entry << " is " << h->prevIndices[entry];
        if (h->transforms[entry] != t || t->GetHierarchyInternal() != h || t->GetHierarchyIndexInternal() != entry)
            return ::testing::AssertionFailure() << "entry " << entry << " and transform " << t->GetName() << " disagree";
        const int32_t expectedParent = t->GetParent() != nullptr ? t->GetParent()->GetHierarchyIndexInternal() : -1;
        if (h->parentIndices[entry] != expectedParent)
            return ::testing::AssertionFailure() << "parent of " << t->GetName() << " is " << h->parentIndices[entry];
        // The count includes the transform itself, so a leaf has 1.
        if (h->deepChildCount[entry] != static_cast<uint32_t>(CountSubtreeTransforms(*t)))
            return ::testing::AssertionFailure() << "deep count of " << t->GetName() << " is " << h->deepChildCount[entry];
        seen[static_cast<size_t>(entry)]++;
        previous = entry;
        entry = h->nextIndices[entry];
    }
    // After the last transform the chain must have ended; a leftover entry would belong to no
    // transform of the tree.
    if (entry != -1)
        return ::testing::AssertionFailure() << "chain continues past the tree";

    size_t freeCount = 0;
    previous = -1;
    // Free entries are linked through the same next and prev arrays. A loop in this chain cannot
    // run forever, because the second visit to an entry fails the checks inside.
    for (int32_t f = h->firstFree; f != -1; f = h->nextIndices[f])
    {
        if (h->prevIndices[f] != previous)
            return ::testing::AssertionFailure() << "free entry " << f << " has prev " << h->prevIndices[f];
        if (++seen[static_cast<size_t>(f)] != 1)
            return ::testing::AssertionFailure() << "entry " << f << " is both used and free, or free twice";
        ++freeCount;
        previous = f;
    }
    // With no entry counted twice, equal totals mean none is lost: 3 used entries in a store of 4
    // need exactly 1 free.
    if (order.size() + freeCount != h->capacity)
        return ::testing::AssertionFailure() << order.size() << " used and " << freeCount << " free of " << h->capacity;
    return ::testing::AssertionSuccess();
}
