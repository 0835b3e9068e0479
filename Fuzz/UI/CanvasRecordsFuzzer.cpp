// Arbitrary bytes read as the stored form of a registered, nested Canvas or of a CanvasGroup through the
// converting reader, then the after-load step, the repairs and a canvas update. The first byte picks the
// record (bit 0: canvas or group), the byte order (bit 1), whether type-tree edits follow (bit 2), whether
// the canvas is pointed at the scene's camera after the read (bit 3) and the after-load mode (bits 4-7:
// 0, 1, 3, 4, 8, 16 and combinations). With bit 2, node edits come next; the rest is the stored data.
// The canvases' membership must stay consistent and the group alpha within [0, 1].
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Fuzz/Common/FuzzTypeTreeEdits.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRegistry.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
// The selector's top four bits index this table, so sixteen entries cover every value without a
// range check. A selector of 0x50 gives index 5 and so mode 16. Modes 0 and 16 each stand twice.
const unsigned kAfterLoadModes[16] = {0, 1, 3, 4, 8, 16, 17, 20, 24, 5, 2, 12, 28, 19, 0, 16};

void Require(bool condition)
{
    if (!condition)
        __builtin_trap(); // the canvas membership or a group alpha broke its rule
}

// Builds the message table once per process; a valid OnTransformChanged marks it as built, so
// later calls return at once. The messages are built before the classes register their handlers,
// and the handled bits come last, when every handler of this list is registered.
void EnsureMessages()
{
    if (EngineMessages::OnTransformChanged.IsValid())
        return;
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
    Camera::RegisterMessageHandlers(table);
    UI::RectTransform::RegisterMessageHandlers(table);
    UI::Canvas::RegisterMessageHandlers(table);
    UI::CanvasRenderer::RegisterMessageHandlers(table);
    UI::CanvasGroup::RegisterMessageHandlers(table);
    table.BuildHandledBits();
}

// Compares by address, so it finds this very canvas and not one with equal contents.
bool Contains(const dynamic_array<UI::Canvas*>& list, const UI::Canvas* canvas)
{
    for (const UI::Canvas* entry : list)
    {
        if (entry == canvas)
            return true;
    }
    return false;
}

// An active canvas stands in exactly one place; an inactive one in none.
void CheckMembership(const UI::Canvas& canvas)
{
    const dynamic_array<UI::Canvas*>& roots = UI::GetCanvasRegistry()->GetRootCanvases();
    const UI::Canvas* parent = canvas.GetParentCanvas();
    const bool inRoots = Contains(roots, &canvas);
    const bool inParent = parent != nullptr && Contains(parent->GetChildCanvases(), &canvas);
    if (!canvas.IsAddedToManager())
    {
        // An inactive canvas must also have dropped its parent link, not just its place in the
        // lists.
        Require(!inRoots && !inParent && parent == nullptr);
        return;
    }
    // Override sorting moves a canvas to the root list even while it still has a parent. The
    // parent's child list must then not hold it, or a walk from the roots would reach it twice.
    if (parent == nullptr || canvas.GetOverrideSorting())
        Require(inRoots && !inParent);
    else
        Require(inParent && !inRoots);
}

// A world-space root with a camera, a nested canvas with a renderer and a group below it.
struct Scene
{
    Scene()
    {
        root = CreateGameObject("Root", {"Canvas"});
        cameraObject = CreateGameObject("Camera", {"Camera"});
        nestedObject = CreateGameObject("Nested", {"Canvas"});
        nestedObject->FindTransform()->SetParent(root->FindTransform(), 0);
        element = CreateGameObject("Element", {"RectTransform", "CanvasRenderer", "CanvasGroup"});
        element->FindTransform()->SetParent(nestedObject->FindTransform(), 0);
        UI::CanvasRenderer* renderer = element->GetComponent<UI::CanvasRenderer>();
        renderer->SetMesh(Quad());
        renderer->SetMaterialCount(1);
    }
    // The nested canvas and the element hang below root and go with it; the camera has no parent
    // and needs its own call.
    ~Scene()
    {
        DestroyObjectChecked(root, true);
        DestroyObjectChecked(cameraObject, true);
    }

    // Built on the first call and shared by every later scene, whose destructor leaves it alone.
    // The two triangles, 0-1-2 and 0-2-3, share the diagonal from corner 0 to corner 2.
    static Mesh* Quad()
    {
        static Mesh* s_Mesh = nullptr;
        if (s_Mesh == nullptr)
        {
            s_Mesh = NewObject<Mesh>();
            const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
            s_Mesh->SetVertices(positions, 4);
            const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
            s_Mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0);
        }
        return s_Mesh;
    }

    GameObject* root;
    GameObject* cameraObject;
    GameObject* nestedObject;
    GameObject* element;
};

// Updates a canvas before its children: rectangle first, then the element list if it is marked
// dirty, then the waiting renderers. The bounds and alpha are computed only to run their code.
// Nested canvases with override sorting are not in a child list; the caller reaches them through
// the registry's roots.
void UpdateCanvasTree(UI::Canvas& canvas)
{
    canvas.UpdateCanvasRectTransform(true);
    if (canvas.IsDirty(UI::Canvas::RebuildElements))
        canvas.RebuildElementList();
    canvas.SyncPendingRenderers();
    (void)canvas.GetHierarchyBounds();
    (void)canvas.GetGroupAlpha();
    for (UI::Canvas* child : canvas.GetChildCanvases())
        UpdateCanvasTree(*child);
}

void WriteSeeds(const char* folder)
{
    UI::Canvas* overlay = NewObject<UI::Canvas>();
    overlay->SetStoredRenderMode(UI::ScreenSpaceOverlay);
    overlay->SetOverrideSorting(true);
    overlay->SetSortingOrder(3);
    UI::Canvas* camera = NewObject<UI::Canvas>();
    camera->SetStoredRenderMode(UI::ScreenSpaceCamera);
    camera->SetPlaneDistance(20.0f);
    camera->SetSortingBucketNormalizedSize(2.0f);
    UI::CanvasGroup* group = NewObject<UI::CanvasGroup>();
    group->SetAlpha(0.5f);
    group->SetIgnoreParentGroups(true);
    // The mode is the selector byte the fuzz entry decodes. 0x58 is a canvas with bit 3 set, so it
    // gets the scene's camera, and index 5 gives after-load mode 16. 0x28 also sets bit 3, but
    // index 2 gives mode 3. 0x31 has bit 0 set for the group, and index 3 gives mode 4. Bits 1 and
    // 2 are clear in all four, so no seed asks for swapped bytes or tree edits.
    struct Seed
    {
        const char* name;
        Object* object;
        uint8_t mode;
    } seeds[] = {{"overlay", overlay, 0x50}, {"camera", camera, 0x58}, {"camera-file", camera, 0x28},
                 {"group", group, 0x31}};
    for (const Seed& seed : seeds)
    {
        dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
        // The same skip flag is used for the type tree and the reader below, so the seed's layout
        // matches the unedited tree.
        WriteObjectToBuffer(*seed.object, bytes, kTransferSkipOwnerLinks);
        WriteFuzzSeedWithMode(folder, seed.name, seed.mode, bytes.data(), bytes.size());
    }
    DestroyAndFreeObject(overlay);
    DestroyAndFreeObject(camera);
    DestroyAndFreeObject(group);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    EnsureMessages();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEngineInitialize();
    EnsureMessages();
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const bool isCanvas = (selector & 1) == 0;
    const bool swapped = (selector & 2) != 0;
    const unsigned afterLoadMode = kAfterLoadModes[selector >> 4];
    FuzzInput input{data + 1, size - 1};

    // Each input gets its own scene, torn down on return, so edits to its canvases don't carry
    // over to the next input.
    Scene scene;
    UI::Canvas* nested = scene.nestedObject->GetComponent<UI::Canvas>();
    UI::CanvasGroup* group = scene.element->GetComponent<UI::CanvasGroup>();
    Object& target = isCanvas ? static_cast<Object&>(*nested) : static_cast<Object&>(*group);

    // The owner link is not read: the object stays the live component it is.
    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(target, tree, kTransferSkipOwnerLinks);
    if ((selector & 4) != 0)
        FuzzEditTypeTree(tree, input);
    // Copied only after the tree edits, which take their bytes from the front of the input; what
    // remains is the stored data. It may be empty.
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(input.data, input.data + input.size);
    {
        MemoryCacheReader source(bytes);
        ConvertingBinaryReader reader;
        reader.Init(tree.Root(), 0, bytes.size(), kTransferSkipOwnerLinks | (swapped ? kTransferSwapEndianess : 0),
                    MemoryLabel::Test);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        reader.TransferRoot(target, target.GetType()->className);
        reader.GetCachedReader().End();
    }
    // Follows the read, which could replace the stored camera, and precedes the after-load step,
    // so that step already meets a live camera.
    if (isCanvas && (selector & 8) != 0)
        nested->SetStoredCamera(scene.cameraObject->GetComponent<Camera>());

    target.OnAfterLoad(afterLoadMode);
    target.CheckConsistency();

    UI::Canvas* root = scene.root->GetComponent<UI::Canvas>();
    CheckMembership(*root);
    CheckMembership(*nested);
    // Written as two positive comparisons, so a NaN alpha fails them and traps as well.
    if (!isCanvas)
        Require(group->GetAlpha() >= 0.0f && group->GetAlpha() <= 1.0f);

    UI::GetCanvasRegistry()->SortRootCanvases();
    for (UI::Canvas* canvas : UI::GetCanvasRegistry()->GetRootCanvases())
        UpdateCanvasTree(*canvas);
    nested->SetScaleFactor(nested->GetScaleFactor() * 2.0f);
    // Flipping the setting must move an active nested canvas between the two lists: if it stood
    // among root's children, it must now stand among the registry's roots, and the other way
    // round. The check after it tests that move at run time, not just the state left by loading.
    nested->SetOverrideSorting(!nested->GetOverrideSorting());
    CheckMembership(*nested);
    return 0;
}
