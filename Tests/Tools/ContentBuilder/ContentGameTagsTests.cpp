/*
 * Builds the content folder into a temporary folder, loads the tag manager back from the written
 * globalgamemanagers file, and checks that the tags in the game's own table survive the trip. The
 * shader list has to be read first because the folder build takes it as input. The persistent
 * manager is created after the build and torn down before the output is deleted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Tools/ContentBuilder/ContentDataFolder.h"
#include "Tools/ContentBuilder/ContentShaders.h"

// The game finds objects by the tags of its table of texts: the bundled player data must register
// every one of them.
TEST(ContentGameTags, TheBuiltManagersRegisterEveryTagOfTheGamesTable)
{
    namespace fs = std::filesystem;
    const fs::path out = fs::temp_directory_path() / ("tavix-content-tags-" + std::to_string(getpid()));
    fs::remove_all(out);
    std::string error;
    std::vector<ContentShaderEntry> shaders;
    ASSERT_TRUE(ListContentShaders(std::string(TAVIX_CONTENT_DIR) + "/Shaders", kContentShadersFileName, shaders, error)) << error;
    ASSERT_TRUE(BuildContentDataFolder(TAVIX_CONTENT_DIR, out.string(), true, error, shaders)) << error;

    CreatePersistentManager();
    const std::string path = (out / "globalgamemanagers").string();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    // The object is found by its local ID within the file, so this number has to agree with the
    // one the build writes.
    constexpr int32_t kTagManagerLocalID = 3;
    auto* tags = DynamicObjectCast<TagManager>(
        InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(path.c_str(), kTagManagerLocalID)));
    ASSERT_NE(tags, nullptr);
    for (const char* tag : Game::Texts::kTags)
    {
        const int id = tags->StringToTag(LabeledString(tag, MemoryLabel::String));
        // Reading the text back from the ID also catches two tags that share one ID.
        EXPECT_GE(id, TagManager::kFirstUserTagID) << tag;
        EXPECT_EQ(std::string(tags->TagToString(id).c_str()), tag);
    }
    DestroyAndFreeObject(tags);
    DestroyPersistentManager();
    fs::remove_all(out);
}
