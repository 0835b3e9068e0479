#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/AsyncOperation.h"

namespace
{
class DoneOperation : public AsyncOperation
{
public:
    DoneOperation() : AsyncOperation(MemoryLabel::Test) {}
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};

struct Reentry
{
    DoneOperation* operation;
    int calls = 0;
    int cleanups = 0;
    int secondCalls = 0;
};

void CountSecond(Object*, void* userData)
{
    ++static_cast<Reentry*>(userData)->secondCalls;
}

// Re-registers and invokes again from inside: the registration made inside must be the one left.
void Reregister(Object*, void* userData)
{
    Reentry& state = *static_cast<Reentry*>(userData);
    ++state.calls;
    state.operation->InvokeCompletionCallback(); // the first registration is already gone: nothing
    state.operation->CancelCompletionCallback();
    state.operation->SetCompletionCallback(CountSecond, nullptr, userData, nullptr);
}

void CountCleanup(void* userData)
{
    ++static_cast<Reentry*>(userData)->cleanups;
}
} // namespace

TEST(AsyncOperationCallback, ACallbackThatCancelsOrRegistersAgainDoesNotReenter)
{
    DoneOperation* operation = TAVIX_NEW(DoneOperation, MemoryLabel::Test);
    Reentry state{operation};
    operation->SetCompletionCallback(Reregister, nullptr, &state, CountCleanup);
    operation->InvokeCompletionCallback();
    EXPECT_EQ(state.calls, 1);
    EXPECT_EQ(state.cleanups, 1);
    EXPECT_EQ(state.secondCalls, 0);
    ASSERT_TRUE(operation->HasCompletionCallback());
    operation->InvokeCompletionCallback();
    EXPECT_EQ(state.secondCalls, 1);
    EXPECT_FALSE(operation->HasCompletionCallback());
    operation->Release();
}
