// Script components that reference each other across one scene file: each logs in Awake what its
// fields hold, so a reference to a component stored later in the file is seen as the load left it.
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class ReferenceProbe : public VortanBehaviour
{
    VORTAN_CLASS(ReferenceProbe, VortanBehaviour)

public:
    void Awake()
    {
        Say("probe {0} awake: other {1}, others {2}, transform {3}", get_name(), NameOf(other), NamesOf(others),
            NameOf(anchor));
    }

    ReferenceProbe* other = nullptr;
    System::ArrayOf<ReferenceProbe*>* others = nullptr;
    Transform* anchor = nullptr;

private:
    static System::String* NameOf(Object* object)
    {
        return object != nullptr ? object->get_name() : System::String::New("null");
    }
    static System::String* NamesOf(System::ArrayOf<ReferenceProbe*>* probes)
    {
        System::String* names = System::String::New("");
        if (probes == nullptr)
            return names;
        for (ReferenceProbe* probe : *probes)
            names = System::String::Concat(names, System::String::Concat(NameOf(probe), System::String::New(";")));
        return names;
    }
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::ReferenceProbe, "GameTest.dll", "Game", "ReferenceProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_FIELD(other, kVortanFieldAttrPublic);
    VORTAN_FIELD(others, kVortanFieldAttrPublic);
    VORTAN_FIELD(anchor, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
