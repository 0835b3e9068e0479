// Arbitrary bytes as one of the local game service's files; the first byte picks which (0: the
// configuration, 1: the store beside a good configuration, 2: a player's photo). The service then
// starts, signs in (ending a shown view) and loads friends, players and photos, the achievements, their
// descriptions and images and the scores of each scope, and reports progress and a score; every
// completion must come, a photo that came must be taken as a PNG or refused, never read past its end,
// and every score load's ranks must count up from its first rank.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/Shell/GameService.h"
#include "Runtime/Platform/iOS/GameCenter.h"

namespace
{
enum FileKind : uint8_t
{
    kConfigurationFile = 0,
    kStoreFile = 1,
    kPhotoFile = 2,
    // Not a file but the divisor for the first byte: a byte of 5 gives 5 % 3 = 2, the photo. A new
    // kind changes which file existing inputs select.
    kFileKindCount = 3,
};

// The one photo.png serves the local player, player B and achievement a1, so a single fuzzed file
// reaches all three loads. C and a2 carry error entries instead. The reports and score queries
// below use the names a1 and b1, so keep them in step.
const char kGoodConfiguration[] = R"({"available": true, "signIn": {"view": true}, "localPlayer": {"id": "A", "photo": "photo.png"},
  "friends": ["B"], "players": [{"id": "B", "photo": "photo.png"}, {"id": "C", "photoError": "x"}],
  "achievements": [{"id": "a1", "image": "photo.png"}, {"id": "a2", "imageError": "x"}],
  "leaderboards": [{"id": "b1", "format": "{value} {value}"}]})";

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// service opens it.
void WriteBytes(const std::string& path, const void* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void TakePhoto(const std::optional<std::vector<uint8_t>>& photo)
{
    const std::optional<GameCenterImage> image = GameCenterImageFromPhoto(photo);
    // A photo may be refused, but an accepted one needs positive sides and as many PNG bytes as
    // were handed in.
    if (image && (image->width <= 0 || image->height <= 0 || image->png.size() != photo->size()))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The process id keeps fuzzers running side by side apart. Inputs of one process share the
    // folder, so mkdir failing because it exists is fine.
    const std::string folder = std::string(FuzzTempFolder()) + "/gameservice-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    const std::string configuration = folder + "/GameService.json";
    const std::string store = folder + "/GameServiceStore.json";
    // Leftovers of the previous input go first, so that a result depends on the current bytes
    // alone.
    unlink(store.c_str());
    unlink((store + ".unreadable").c_str());
    // Good files are written first and the switch then replaces exactly one of them. The - 1 drops
    // the literal's closing zero byte.
    WriteBytes(configuration, kGoodConfiguration, sizeof(kGoodConfiguration) - 1);
    WriteBytes(folder + "/photo.png", "", 0);
    switch (data[0] % kFileKindCount)
    {
    case kConfigurationFile: WriteBytes(configuration, data + 1, size - 1); break;
    case kStoreFile: WriteBytes(store, data + 1, size - 1); break;
    default: WriteBytes(folder + "/photo.png", data + 1, size - 1); break;
    }

    std::unique_ptr<ShellGameService> service = ShellGameService::Start(configuration, store, nullptr);
    if (service == nullptr)
        return 0;
    // Raised before each request and lowered in its completion. The lambdas hold it by reference,
    // so they must all have run before this function returns.
    std::atomic<int> pending{0};
    service->SetAuthenticateHandler([&](ShellSignInView* view, const ShellGameError&) {
        if (view != nullptr)
            service->FinishSignIn();
    });
    // Should FinishSignIn, called from the handler in the first round, queue more work, the second
    // round runs it before the loads start.
    service->RunMainThreadHandlers();
    service->RunMainThreadHandlers();
    ++pending;
    service->LoadFriendPlayers([&](const std::optional<std::vector<ShellGamePlayer>>&, const ShellGameError&) { --pending; });
    // Taken from the configuration as loaded, so fuzzed names, repeated ones included, reach the
    // loads. The good configuration gives B and C, followed by the local player's.
    std::vector<std::string> identifiers;
    for (const GameServicePlayerRecord& player : service->GetConfiguration().players)
        identifiers.push_back(player.playerID);
    identifiers.push_back(service->LocalPlayer().playerID);
    ++pending;
    service->LoadPlayersForIdentifiers(identifiers, [&](const std::optional<std::vector<ShellGamePlayer>>&, const ShellGameError&) { --pending; });
    for (const std::string& identifier : identifiers)
    {
        ++pending;
        service->LoadPhoto(identifier, [&](const std::optional<std::vector<uint8_t>>& photo, const ShellGameError&) {
            TakePhoto(photo);
            --pending;
        });
    }
    ++pending;
    service->LoadAchievements([&](const std::optional<std::vector<ShellAchievement>>&, const ShellGameError&) { --pending; });
    ++pending;
    service->LoadAchievementDescriptions([&](const std::optional<std::vector<GameServiceAchievementDescription>>& descriptions,
                                             const ShellGameError&) {
        // Each image load is counted before the descriptions' own count is dropped, so pending
        // cannot touch zero in between. Without descriptions the loop is skipped and only that
        // count drops.
        for (size_t i = 0; descriptions && i < descriptions->size(); ++i)
        {
            ++pending;
            service->LoadAchievementImage((*descriptions)[i].identifier, [&](const std::optional<std::vector<uint8_t>>& image, const ShellGameError&) {
                TakePhoto(image);
                --pending;
            });
        }
        --pending;
    });
    for (int32_t timeScope = kShellTimeScopeToday; timeScope <= kShellTimeScopeAllTime; ++timeScope)
    {
        for (int32_t playerScope = kShellPlayerScopeGlobal; playerScope <= kShellPlayerScopeFriendsOnly; ++playerScope)
        {
            // The first rank moves with the time scope, so the rank check does not always start
            // from the same number.
            ShellScoreQuery query{"b1", std::nullopt, playerScope, timeScope, 1 + timeScope, 3};
            ++pending;
            // The first rank is copied into the lambda because query is gone after this iteration,
            // while the completion may come later.
            service->LoadScores(query, [&, first = query.firstRank](const std::optional<ShellScoreLoad>& load, const ShellGameError&) {
                for (size_t i = 0; load && i < load->scores.size(); ++i)
                {
                    // With a first rank of 2, the scores at 0 and 1 must have ranks 2 and 3. A
                    // load that brought nothing passes.
                    if (load->scores[i].rank != first + static_cast<int32_t>(i))
                        __builtin_trap();
                }
                --pending;
            });
        }
    }
    ++pending;
    service->ReportAchievements({ShellAchievementReport{"a1", 50.0, true}}, [&](const ShellGameError&) { --pending; });
    ++pending;
    // The lowest 64-bit score is an edge case: its negation does not fit in int64_t.
    service->ReportScore("b1", INT64_MIN, [&](const ShellGameError&) { --pending; });
    service->WaitUntilIdle();
    // Above zero a completion is missing; below zero one ran more than once. The check means
    // something only after WaitUntilIdle.
    if (pending != 0)
        __builtin_trap();
    return 0;
}
