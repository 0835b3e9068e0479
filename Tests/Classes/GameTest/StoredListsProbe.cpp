// The game test's stored-lists scene behaviour. On a first run it writes typed values and lists under
// its keys and saves; on a run that finds them it reads them back and logs whether each equals what
// was written. Beside it, it logs the hypercube's mesh and corner 0 at frame 30 and the tree's segment
// count once the tree has grown.
#include <cstdint>
#include <string>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Support/Meshes/BranchingTree.h"
#include "Scripts/Support/Meshes/HypercubeMesh.h"
#include "Scripts/Support/Prefs/PrefsExtensions.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;
using Support::PrefsExtensions;

// Checks stored preferences across two runs of the player. Start picks the run's role by whether
// the flag's key exists: Write stores the values, ReadBack compares them with what is stored. Both
// take the expected values from the same small builder functions, so changing one of those makes a
// run over older stored data report a difference. LateUpdate is independent of this and logs two
// mesh objects, found by name, each at one fixed frame.
class StoredListsProbe : public VortanBehaviour
{
    VORTAN_CLASS(StoredListsProbe, VortanBehaviour)

public:
    static constexpr int32_t kHypercubeFrame = 30;
    // The tree has to have its segments by this frame, as the count is logged once and not tried
    // again.
    static constexpr int32_t kTreeFrame = 2;

    void Start()
    {
        // Only the key's presence is tested, not its value, so the flag serves both as a stored
        // value and as the mark of an earlier run.
        if (!PlayerPrefs::HasKey(Key("Stored.Flag")))
            Write();
        else
            ReadBack();
    }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        if (frame == kTreeFrame)
        {
            auto* tree = GameObject::Find(Key("Tree"))->GetComponentOfType<Support::BranchingTree>();
            Say("tree segments {0}", tree->segments->get_Count());
        }
        if (frame == kHypercubeFrame)
        {
            auto* cube = GameObject::Find(Key("Hypercube"))->GetComponentOfType<Support::HypercubeMesh>();
            // The corner has four components; the log leaves out w.
            const Vector4 corner = cube->corners->get_Item(0);
            Say("hypercube vertices {0} at frame {1}", cube->mesh->GetVertices()->Length(), frame);
            Say("hypercube corner 0 ({0:R}, {1:R}, {2:R})", corner.x, corner.y, corner.z);
        }
    }

private:
    // Makes a managed string from UTF-8 text; used for object names and log words as well as for
    // keys.
    static System::String* Key(const char* text) { return System::String::New(text); }

    static System::ArrayOf<int32_t>* Ints()
    {
        // A small value, a negative one and 1 << 30, which is 1073741824, so a loss of the sign or
        // of the high byte would show.
        auto* values = System::ArrayOf<int32_t>::New(3);
        (*values)[0] = 7;
        (*values)[1] = -2;
        (*values)[2] = 1 << 30;
        return values;
    }
    // An accented letter and a character of two UTF-16 units.
    static System::ArrayOf<System::String*>* Strings()
    {
        // Byte and character counts differ here: the first entry is 5 bytes in UTF-8 but 4 UTF-16
        // units, so a store that mixes up the two lengths would not give it back equal.
        auto* values = System::ArrayOf<System::String*>::New(3);
        (*values)[0] = Key("caf\xC3\xA9");
        (*values)[1] = Key("");
        (*values)[2] = Key("\xF0\x9F\x8E\xB2 roll");
        return values;
    }
    static System::ArrayOf<bool>* Bools()
    {
        // True at 0, 3, 6 and 9. Ten values do not fill whole bytes if they are packed eight to a
        // byte, so the exact length has to be stored too.
        auto* values = System::ArrayOf<bool>::New(10);
        for (int32_t i = 0; i < values->Length(); ++i)
            (*values)[i] = i % 3 == 0;
        return values;
    }
    static Vector3 Position() { return Vector3(1.5f, -2.25f, 1e-3f); }
    // Four different channels, so a swapped order would show as a difference.
    static Color Colour() { return Color(0.1f, 0.2f, 0.3f, 0.4f); }

    static void Write()
    {
        // The chain stops at the first write that returns false: the ones after it are not tried,
        // and the log shows false for the whole.
        const bool stored = PrefsExtensions::WriteBool(Key("Stored.Flag"), true) &&
                            PrefsExtensions::WriteVector3(Key("Stored.Position"), Position()) &&
                            PrefsExtensions::WriteColour(Key("Stored.Colour"), Colour()) &&
                            PrefsExtensions::WriteIntList(Key("Stored.Ints"), Ints()) &&
                            PrefsExtensions::WriteStringList(Key("Stored.Strings"), Strings()) &&
                            PrefsExtensions::WriteBoolList(Key("Stored.Bools"), Bools());
        // Puts the values on disk for the next run to find.
        PlayerPrefs::Save();
        Say("stored lists written {0}", stored);
    }

    // The caller passes the comparison because == on two managed strings would compare pointers,
    // not text.
    template <class T, class Equal>
    static bool SameArrays(System::ArrayOf<T>* read, System::ArrayOf<T>* written, Equal equal)
    {
        // Checked first, since the loop indexes both arrays by the length of the one read. Two
        // empty arrays count as equal.
        if (read->Length() != written->Length())
            return false;
        for (int32_t i = 0; i < read->Length(); ++i)
        {
            if (!equal((*read)[i], (*written)[i]))
                return false;
        }
        return true;
    }

    static void Report(const char* what, bool equal)
    {
        Say("stored {0} {1}", Key(what), Key(equal ? "equal" : "differ"));
    }

    static void ReadBack()
    {
        const Vector3 position = PrefsExtensions::ReadVector3(Key("Stored.Position"));
        const Color colour = PrefsExtensions::ReadColour(Key("Stored.Colour"));
        // Needs no comparison: the value written was true, so reading true is already "equal".
        Report("bool", PrefsExtensions::ReadBool(Key("Stored.Flag")));
        // Compared exactly, with no tolerance. 1.5 and -2.25 have exact binary forms but 0.001 has
        // not, so a store that rounds through short text would report "differ".
        Report("vector3", position.x == Position().x && position.y == Position().y && position.z == Position().z);
        Report("colour", colour.r == Colour().r && colour.g == Colour().g && colour.b == Colour().b && colour.a == Colour().a);
        Report("ints", SameArrays(PrefsExtensions::ReadIntList(Key("Stored.Ints")), Ints(), [](int32_t a, int32_t b) { return a == b; }));
        Report("strings", SameArrays(PrefsExtensions::ReadStringList(Key("Stored.Strings")), Strings(),
                                     [](System::String* a, System::String* b) { return a->ContentEquals(b); }));
        Report("bools", SameArrays(PrefsExtensions::ReadBoolList(Key("Stored.Bools")), Bools(), [](bool a, bool b) { return a == b; }));
    }
};
} // namespace Game

// Only the two methods the engine calls are registered; the helpers are plain C++ calls.
VORTAN_CLASS_BEGIN(Game::StoredListsProbe, "GameTest.dll", "Game", "StoredListsProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
