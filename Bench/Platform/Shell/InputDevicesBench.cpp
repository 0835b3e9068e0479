/*
 * Two pairs of benchmarks share their input, so each pair compares only the code under test. For
 * controllers, a scope object installs an input manager and attaches virtual gamepads whose state
 * stays fixed; one benchmark polls through the shell, the other reads SDL and writes to the
 * manager itself. For text, one string builder feeds both the emoji check and the plain walk.
 * Setup and key name lookups happen before the timed loops.
 */
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Shell/ShellControllers.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Player/Input/InputManager.h"

// One controller poll with four virtual gamepads (SDL2) against the same SDL state read straight into
// the input manager; the keyboard's emoji check over 64 KiB of mixed text against a plain UTF-16 walk.
namespace
{
constexpr int kControllers = 4;

// Types are registered, then initialised, then their callbacks run, and this must happen before
// the first NewObject. An existing TransformChangeDispatch is taken as the sign that it has been
// done, which makes repeated calls harmless.
void EnsureObjectModel()
{
    if (TransformChangeDispatch::Get() != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

// Owns the input manager and the virtual pads for one benchmark. It overwrites the manager slot
// and leaves it null at the end, so two scopes must not overlap.
class ControllerScope
{
public:
    ControllerScope()
    {
        EnsureObjectModel();
        m_Input = NewObject<InputManager>();
        SetManagerBySlot(kInputManagerSlot, m_Input);
        for (int i = 0; i < kControllers; ++i)
        {
            m_Handles.push_back(ShellAttachVirtualGamepad());
            // Pads 0 and 2 hold the button and pads 1 and 3 do not, so a poll meets both states.
            ShellSetVirtualGamepadButton(m_Handles.back(), "a", i % 2 == 0);
            ShellSetVirtualGamepadAxis(m_Handles.back(), "leftx", 0.5f);
        }
    }
    ~ControllerScope()
    {
        // Pads are detached while the shell's controller code is still up, and the slot is cleared
        // before the manager is freed so that it never points at a dead object.
        for (int handle : m_Handles)
            ShellDetachVirtualGamepad(handle);
        ShellShutdownControllers();
        SetManagerBySlot(kInputManagerSlot, nullptr);
        DestroyAndFreeObject(m_Input);
    }
    InputManager& Input() { return *m_Input; }

private:
    InputManager* m_Input = nullptr;
    std::vector<int> m_Handles;
};

void BM_ShellUpdateJoysticks_FourControllers(benchmark::State& state)
{
    ControllerScope scope;
    // An untimed first poll, so that the count can be checked before timing starts.
    ShellUpdateJoysticks(GetPlayerJoystickInput());
    // No return is needed: after SkipWithError the loop over state runs no iterations.
    if (ShellControllerCount() != kControllers)
        state.SkipWithError("the virtual gamepads did not arrive");
    for (auto _ : state)
        ShellUpdateJoysticks(GetPlayerJoystickInput());
    benchmark::DoNotOptimize(scope.Input().GetJoystickPosition(1, 0));
}
BENCHMARK(BM_ShellUpdateJoysticks_FourControllers);

// The same reads and writes without the shell: the pads opened here, key codes looked up once.
void BM_DirectSdlRead_FourControllers(benchmark::State& state)
{
    ControllerScope scope;
    // SDL counts subsystem references, so the matching quit at the end gives back only the one
    // taken here.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    std::vector<SDL_GameController*> pads;
    for (int device = 0; device < SDL_NumJoysticks(); ++device)
        pads.push_back(SDL_GameControllerOpen(device));
    // The number serves both as the column in codes and as the index of the joystick position. 10
    // and 11 are missing from the table because SDL reports triggers as axes; they are handled
    // separately below.
    struct Mapped
    {
        SDL_GameControllerButton button;
        int number;
    };
    const Mapped buttons[] = {{SDL_CONTROLLER_BUTTON_DPAD_UP, 4}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 5},
                              {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 6}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 7},
                              {SDL_CONTROLLER_BUTTON_A, 14}, {SDL_CONTROLLER_BUTTON_B, 13},
                              {SDL_CONTROLLER_BUTTON_Y, 12}, {SDL_CONTROLLER_BUTTON_X, 15},
                              {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 8}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 9}};
    // Row 0 stands for any joystick and rows 1 to 4 for the single pads, hence the extra row. For
    // button 14, row 0 looks up "joystick button 14" and row 2 "joystick 2 button 14".
    int codes[kControllers + 1][kControllerButtonCount] = {};
    char name[48];
    for (int j = 0; j <= kControllers; ++j)
        for (int n = 0; n < kControllerButtonCount; ++n)
        {
            if (j == 0)
                std::snprintf(name, sizeof(name), "joystick button %d", n);
            else
                std::snprintf(name, sizeof(name), "joystick %d button %d", j, n);
            codes[j][n] = PlayerKeyCodeForName(name);
        }
    InputManager& input = scope.Input();
    for (auto _ : state)
    {
        // The getters below return the state as of this call, so it has to come first in every
        // poll.
        SDL_GameControllerUpdate();
        bool any[kControllerButtonCount] = {};
        for (size_t i = 0; i < pads.size(); ++i)
        {
            const int j = static_cast<int>(i) + 1;
            SDL_GameController* pad = pads[i];
            input.SetJoystickPosition(j, 0, SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0f);
            input.SetJoystickPosition(j, 1, SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0f);
            input.SetJoystickPosition(j, 2, SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX) / 32767.0f);
            input.SetJoystickPosition(j, 3, SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY) / 32767.0f);
            for (const Mapped& b : buttons)
            {
                const bool down = SDL_GameControllerGetButton(pad, b.button) != 0;
                input.SetKeyState(codes[j][b.number], down);
                input.SetJoystickPosition(j, b.number, down ? 1.0f : 0.0f);
                any[b.number] |= down;
            }
            for (int t = 0; t < 2; ++t)
            {
                // The key counts as down from half travel, while the position becomes 1 as soon as
                // the trigger leaves rest: v = 0.2 leaves the key up and the position at 1.
                const float v = SDL_GameControllerGetAxis(pad, t == 0 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT) / 32767.0f;
                input.SetKeyState(codes[j][10 + t], v >= 0.5f);
                input.SetJoystickPosition(j, 10 + t, v != 0.0f ? 1.0f : 0.0f);
            }
            input.SetKeyState(codes[j][0], false);
        }
        // Written after the last pad, from values combined over all of them. Writing inside the
        // pad loop would let a released button on a later pad cancel one held on an earlier pad.
        for (int n = 0; n < kControllerButtonCount; ++n)
            input.SetKeyState(codes[0][n], any[n]);
    }
    benchmark::DoNotOptimize(input.GetJoystickPosition(1, 0));
    for (SDL_GameController* pad : pads)
        SDL_GameControllerClose(pad);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
BENCHMARK(BM_DirectSdlRead_FourControllers);

// 64 KiB of text without emoji (an emoji would end the check early): ASCII, Latin with combining
// marks, CJK, symbols and characters beyond the basic plane that are not emoji.
std::u16string MixedText()
{
    const std::u16string pieces[] = {u"plain words, ", u"caf\u00e9 e\u0301t\u00e9 ", u"\u65e5\u672c\u8a9e ",
                                     u"\u2605\u2192 ", u"\U00020000\U00020001 ", u"\u0418\u0432\u0430\u043d "};
    std::u16string text;
    // Whole pieces are appended, so a surrogate pair is never cut. One round is 40 units; 819
    // rounds and one more first piece give 32,773 units, slightly over 64 KiB, which is why the
    // byte counts use the real size.
    for (size_t i = 0; text.size() * sizeof(char16_t) < 64 * 1024; ++i)
        text += pieces[i % std::size(pieces)];
    return text;
}

void BM_KeyboardEmojiCheck_64KiB(benchmark::State& state)
{
    const std::u16string text = MixedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyboardTextContainsEmoji(text.data(), text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_KeyboardEmojiCheck_64KiB);

// The baseline: every code point decoded once (surrogate pairs joined) and summed.
void BM_PlainUtf16Walk_64KiB(benchmark::State& state)
{
    const std::u16string text = MixedText();
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            uint32_t c = text[i];
            // U+20000 is stored as D840 DC00: 0x40 << 10 is 0x10000, and adding 0x10000 gives
            // 0x20000. The bounds test keeps the extra ++i inside the text; the second unit is not
            // checked, which relies on MixedText producing complete pairs.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
            sum += c;
        }
        // Keeps the sum alive; without a use of it the compiler could drop the whole walk.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_PlainUtf16Walk_64KiB);
} // namespace
