/*
 * Checks how PPtrRemapper walks an object's fields, hands each reference to a functor and
 * optionally stores the answer. Holder mixes references with plain data and nests a Link, so one
 * Transfer call exercises direct fields, a nested struct and an array. RecordingFunctor notes the
 * ids and flags it receives, and the tests compare that list and the holder's later state with
 * fixed expectations.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/PPtrRemapper.h"

namespace
{
// Answers id + 1000 and records every call.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        // The id is recorded as it arrives, before the shift, so the list is the same whether or
        // not the result is written back.
        calls.emplace_back(instanceID, metaFlags);
        return instanceID + 1000;
    }
    std::vector<std::pair<int32_t, TransferMetaFlags>> calls;
};

struct Link
{
    PPtr<Object> target;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This flag adds to the one Holder passes for the link: 0x1 from outside and 0x8 here
        // reach the functor as 0x9.
        transfer.Transfer(target, "target", 0x8);
    }
};

struct Holder
{
    int32_t number = 5;
    core::string name = "kept";
    PPtr<Object> plain{-2};
    PPtr<Object> owned{-4};
    PPtr<Object> none;
    Link link;
    dynamic_array<PPtr<Object>> list{MemoryLabel::Test};
    dynamic_array<int> numbers{MemoryLabel::Test};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(number, "number");
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(plain, "plain");
        transfer.Transfer(owned, "owned", kTransferMetaFlagStrongReference);
        transfer.Transfer(none, "none");
        transfer.Transfer(link, "link", 0x1);
        transfer.Transfer(list, "list", kTransferMetaFlagStrongReference);
        transfer.Transfer(numbers, "numbers");
    }
};

Holder MakeHolder()
{
    Holder holder;
    holder.link.target = PPtr<Object>(-6);
    holder.list.push_back(PPtr<Object>(-8));
    holder.list.push_back(PPtr<Object>(-10));
    // A negative number that looks like an id but is a plain int. It must neither reach the
    // functor nor change.
    holder.numbers.push_back(-12);
    return holder;
}
} // namespace

TEST(PPtrRemapper, MetaFlagStackCombinesAndRestores)
{
    PPtrRemapper remapper(0, 0);
    EXPECT_EQ(remapper.GetMetaFlags(), 0u);
    remapper.PushMetaFlag(0x1);
    remapper.PushMetaFlag(0x40);
    // Each push is combined with the flags below it, 0x1 | 0x40 = 0x41, so one pop brings back
    // 0x1.
    EXPECT_EQ(remapper.GetMetaFlags(), 0x41u);
    remapper.PopMetaFlag();
    EXPECT_EQ(remapper.GetMetaFlags(), 0x1u);
    remapper.PopMetaFlag();
    EXPECT_EQ(remapper.GetMetaFlags(), 0u);
    // An unbalanced pop keeps the bottom entry.
    remapper.PopMetaFlag();
    EXPECT_EQ(remapper.GetMetaFlags(), 0u);
}

TEST(PPtrRemapper, VisitsEveryReferenceWithTheFlagsInForce)
{
    for (int32_t writeBack : {0, 1})
    {
        // A fresh holder for each pass, since write-back changes the ids: plain goes from -2 to
        // 998.
        Holder holder = MakeHolder();
        RecordingFunctor functor;
        PPtrRemapper remapper(0, writeBack);
        remapper.SetGenerateIDFunctor(&functor);
        holder.Transfer(remapper);

        // The calls follow the order in Holder::Transfer. The null reference is visited too, with
        // id 0, and each list element carries the flag given for the whole list.
        const std::vector<std::pair<int32_t, TransferMetaFlags>> expected = {
            {-2, 0x0}, {-4, 0x40}, {0, 0x0}, {-6, 0x9}, {-8, 0x40}, {-10, 0x40}};
        EXPECT_EQ(functor.calls, expected) << writeBack;
        // Back at 0, so every flag pushed during the walk was popped again.
        EXPECT_EQ(remapper.GetMetaFlags(), 0u);

        // With write-back the references take the functor's ids; nothing else ever changes.
        const int32_t shift = writeBack != 0 ? 1000 : 0;
        EXPECT_EQ(holder.plain.GetInstanceID(), -2 + shift);
        EXPECT_EQ(holder.owned.GetInstanceID(), -4 + shift);
        EXPECT_EQ(holder.none.GetInstanceID(), 0 + shift);
        EXPECT_EQ(holder.link.target.GetInstanceID(), -6 + shift);
        EXPECT_EQ(holder.list[1].GetInstanceID(), -10 + shift);
        EXPECT_EQ(holder.number, 5);
        EXPECT_STREQ(holder.name.c_str(), "kept");
        EXPECT_EQ(holder.numbers[0], -12);
    }
}

TEST(PPtrRemapper, WithoutFunctorReferencesStayAsTheyAre)
{
    Holder holder = MakeHolder();
    // Write-back is on but no functor is set, so there is no new id to store and -4 has to
    // survive.
    PPtrRemapper remapper(0, 1);
    holder.Transfer(remapper);
    EXPECT_EQ(holder.owned.GetInstanceID(), -4);
}
