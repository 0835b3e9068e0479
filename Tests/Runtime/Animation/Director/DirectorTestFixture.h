/*
 * Gives each director test a fresh time manager and cleared script counters around the shared
 * director manager. Tests get their objects from MakePlayer and Own, which record them so that
 * TearDown can destroy them, run the phases and check that no graph is left in the manager.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Runtime/Animation/Director/DirectorTestScripts.h"

// The director manager with a time manager of the test's own, players and playables made by the
// test, and every queue flushed at the end.
class DirectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = GetDirectorManager();
        ASSERT_NE(m_Manager, nullptr);
        m_Time = NewObject<TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        // The counters are one static shared by the whole process, so without this a test would
        // start with the calls of the one before.
        DirectorTests::Calls() = DirectorTests::ScriptCalls{};
    }
    void TearDown() override
    {
        for (TestDirectorPlayer* player : m_Players)
            DestroyAndFreeObject(player);
        for (Playable* playable : m_Made)
            m_Manager->DestroyPlayable(playable);
        // Runs after everything is destroyed and before the checks below, which expect the graph
        // lists to be empty.
        for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
            m_Manager->ProcessPhase(phase);
        EXPECT_TRUE(m_Manager->GetNormalTimeGraphs().empty());
        EXPECT_TRUE(m_Manager->GetFixedTimeGraphs().empty());
        // Emptied before the object is freed, so the slot does not point at freed memory.
        SetManagerBySlot(kTimeManagerSlot, nullptr);
        DestroyAndFreeObject(m_Time);
    }

    TestDirectorPlayer* MakePlayer(int phase = kDirectorDefaultPhase, int timeMode = kDirectorTimeScaled)
    {
        auto* player = static_cast<TestDirectorPlayer*>(ProduceObject<TestDirectorPlayer>(MemoryLabel::BaseObject, kCreateObjectDefault));
        Object::AssignRuntimeInstanceID(player);
        // AppendUpdateCallbacks and ResetUpdatePhase read this back.
        player->phase = phase;
        player->timeMode = timeMode;
        m_Players.push_back(player);
        return player;
    }
    // Destroyed by the fixture through the manager.
    template <class T, class... Args>
    T* Own(Args&&... args)
    {
        // T must derive from Playable. TearDown destroys each recorded pointer, so a test must not
        // destroy one itself.
        T* playable = TAVIX_NEW(T, MemoryLabel::Director, std::forward<Args>(args)...);
        m_Made.push_back(playable);
        return playable;
    }

    DirectorManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    std::vector<TestDirectorPlayer*> m_Players;
    std::vector<Playable*> m_Made;
};
