#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the local game service is told to be (its configuration file) and what it keeps between runs
// (its store file). Both are JSON; Classes/README.md shows the configuration's form. Texts keep their
// bytes as the file has them (they may be ill-formed UTF-8 or hold zero bytes): the engine's side
// decides what it can deliver.

// One player the service knows. photoFile is absolute (resolved against the configuration's folder);
// empty: the player has no photo. photoError non-empty: the photo load fails with that text (and still
// hands over the photo when there is one).
struct GameServicePlayerRecord
{
    std::string playerID;
    std::string alias;
    bool underage = false;
    std::string photoFile;
    std::string photoError;
};

struct GameServiceConfiguration
{
    bool available = false;
    // Signed in before the first authentication (as a device that kept its sign-in).
    bool signedIn = false;
    // The sign-in shows the service's own view, finished later by FinishSignIn.
    bool signInView = false;
    // Whether the sign-in succeeds; a refusal carries refusal as its error text.
    bool signInAccepted = true;
    std::string refusal = "The player did not sign in.";
    // The service answers only the older authentication and friends calls.
    bool olderInterface = false;
    GameServicePlayerRecord localPlayer;
    // The local player's friends, by identifier; each should be one of players.
    std::vector<std::string> friends;
    // Set: every friends lookup fails with this text.
    std::string friendsError;
    // Players that identifier lookups find.
    std::vector<GameServicePlayerRecord> players;
};

// Largest configuration or store file read.
constexpr size_t kMaxGameServiceFileSize = 1024u * 1024u;

// Reads what it can of bytes into out: members of the wrong type, and players without an identifier,
// are left out and named in problems (one line each). False when the text is not a JSON object
// (problems says why; out keeps its defaults). folder resolves relative photo paths.
bool ParseGameServiceConfiguration(const char* bytes, size_t size, const std::string& folder, GameServiceConfiguration& out,
                                   std::vector<std::string>& problems);

// The store: the identifier of the player who is signed in ("" none).
struct GameServiceStore
{
    std::string signedInPlayer;
};

bool ParseGameServiceStore(const char* bytes, size_t size, GameServiceStore& out, std::string& error);
std::string WriteGameServiceStore(const GameServiceStore& store);
