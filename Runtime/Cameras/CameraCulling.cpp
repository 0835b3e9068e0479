/*
 * Culls one camera into a CameraCullOutput that the caller owns. Cull and CullWithReplacement
 * build a request for CustomCull, which fires the pre-cull callbacks, resets the output, fills the
 * parameters, lights and renderer lists in that order, culls shadow casters if asked and ends in
 * FinishCull. FinishCull chains the jobs: occlusion, renderer culling, then a collection that
 * sorts visible renderers for the renderer callbacks, which run once it is done. The parameters
 * point into the output, so it must stay in place until its jobs have ended; Destroy waits for
 * them before it frees anything.
 */
#include "Runtime/Cameras/CameraCulling.h"

#include <algorithm>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullingParameters.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/GI/OcclusionCulling.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"

// --- Visible-index arrays ---

void AllocateVisibleIndexArrays(const CullingNodeList* lists, CullingOutput& out)
{
    for (int list = 0; list < kCullingListCount; ++list)
    {
        IndexList& indices = out.visible[list];
        // Both fields are cleared before the test, so a skipped list holds null and zero and not
        // what the output had before.
        indices.count = 0;
        indices.indices = nullptr;
        if (lists[list].nodes == nullptr || lists[list].count <= 0)
            continue;
        // Room for the case where every node is visible: a list of 100 nodes gets 400 bytes.
        indices.indices = static_cast<int32_t*>(TAVIX_MALLOC_ALIGNED(
            MemoryLabel::TempJobAlloc, sizeof(int32_t) * static_cast<size_t>(lists[list].count), 16));
    }
}

void FreeVisibleIndexArrays(CullingOutput& out)
{
    for (IndexList& indices : out.visible)
    {
        TAVIX_FREE(MemoryLabel::TempJobAlloc, indices.indices);
        // With the pointer cleared, a second pass, such as the destructor after an explicit
        // Destroy, does not release the same block again.
        indices.indices = nullptr;
        indices.count = 0;
    }
}

// --- Renderer-type collection ---

// The collection's jobs: a first job splits the visible entries of all lists into ranges of at least
// kRendererCollectionMinimumEntriesPerJob; each of the kMaxJobsPerSplit range jobs scans its range
// (an unused one returns at once) into lists of its own; the completion merges them in range order.
struct RendererCollection
{
    CameraCullOutput* output = nullptr;
    // Running sums of the visible counts: list k covers the positions from listStart[k] up to but
    // not including listStart[k + 1]. The extra last entry is the total.
    size_t listStart[kCullingListCount + 1] = {};
    // Taken once before the range jobs start, so they all agree on which types to gather.
    bool typeHasCallbacks[kCullOutputRendererTypeCount] = {};
    int32_t rangeCount = 0;
    JobRange ranges[kMaxJobsPerSplit] = {};
    struct RangeOutput
    {
        dynamic_array<BaseRenderer*> willRender{MemoryLabel::TempJobAlloc};
        dynamic_array<BaseRenderer*> byType[kCullOutputRendererTypeCount];
        RangeOutput()
        {
            for (auto& list : byType)
                list.set_label(MemoryLabel::TempJobAlloc);
        }
    } outputs[kMaxJobsPerSplit];
    JobTicket prepareTicket;
};

namespace
{
// Runs after the scene cull, as the visible counts are final only then. Counts of 3, 0 and 5 in
// the first lists give the starts 0, 3, 3 and 8, so a single position number can address an entry
// of any list and a range may cross from one list into the next.
void PrepareCollectionJob(void* userData)
{
    RendererCollection& collection = *static_cast<RendererCollection*>(userData);
    const CullingOutput& visible = collection.output->visible;
    for (int list = 0; list < kCullingListCount; ++list)
        collection.listStart[list + 1] = collection.listStart[list] + static_cast<size_t>(std::max(visible.visible[list].count, 0));
    for (int type = 0; type < kCullOutputRendererTypeCount; ++type)
        collection.typeHasCallbacks[type] = GetRendererTypeCallbacks(type)->GetCount() != 0;
    const size_t total = collection.listStart[kCullingListCount];
    // With zero ranges each range job returns at once and the merge has nothing to append.
    collection.rangeCount =
        total == 0 ? 0 : SplitRangeForJobs(collection.ranges, static_cast<int>(total), kRendererCollectionMinimumEntriesPerJob);
}

// Each job writes only to outputs[index] and just reads the shared state, so the range jobs need
// no lock among themselves.
void CollectRangeJob(void* userData, unsigned index)
{
    RendererCollection& collection = *static_cast<RendererCollection*>(userData);
    if (static_cast<int32_t>(index) >= collection.rangeCount)
        return;
    const SceneCullingParameters& parameters = collection.output->parameters;
    const CullingOutput& visible = collection.output->visible;
    RendererCollection::RangeOutput& out = collection.outputs[index];
    const JobRange& range = collection.ranges[index];
    int list = 0;
    for (size_t position = range.start; position < range.start + range.count; ++position)
    {
        // A loop and not a single step, because an empty list shares its start with the next one:
        // with starts 0, 3, 3 and 8, position 3 passes the empty list 1 and reads entry 0 of list
        // 2. Positions only rise, so list never has to go back.
        while (position >= collection.listStart[list + 1])
            ++list;
        const int32_t nodeIndex = visible.visible[list].indices[position - collection.listStart[list]];
        const SceneNode& node = parameters.renderers[list].nodes[nodeIndex];
        if (node.renderer == nullptr)
            continue;
        // Independent of the type test below: one renderer can land in both willRender and its
        // type's list.
        if ((node.flags & kSceneNodeWillRenderObject) != 0)
            out.willRender.push_back(node.renderer);
        const int type = node.rendererType;
        // The bound comes first, since higher types have no slot in either array.
        if (type < kCullOutputRendererTypeCount && collection.typeHasCallbacks[type])
            out.byType[type].push_back(node.renderer);
    }
}

void AppendAll(dynamic_array<BaseRenderer*>& to, const dynamic_array<BaseRenderer*>& from)
{
    if (from.empty())
        return;
    // Grows the target once and copies the block behind the old entries, which keep their order.
    const size_t start = to.size();
    to.resize_uninitialized(start + from.size());
    std::copy(from.begin(), from.end(), to.begin() + start);
}

// Runs as the completion of the range jobs, so their lists are final. Taking the ranges by index
// keeps the renderers in the order of the visible lists, whichever job ended first.
void MergeCollectionJob(void* userData)
{
    RendererCollection& collection = *static_cast<RendererCollection*>(userData);
    CameraCullOutput& output = *collection.output;
    for (int i = 0; i < collection.rangeCount; ++i)
    {
        const RendererCollection::RangeOutput& out = collection.outputs[i];
        AppendAll(output.willRenderObject, out.willRender);
        for (int type = 0; type < kCullOutputRendererTypeCount; ++type)
            AppendAll(output.rendererTypeLists[type], out.byType[type]);
    }
}

// The output's sceneCullTicket must be set before this call, because the prepare job is chained to
// it. Storing the record in the output lets FreeRendererCollection find it later.
void ScheduleRendererCollection(CameraCullOutput& output)
{
    RendererCollection* collection = TAVIX_NEW(RendererCollection, MemoryLabel::TempJobAlloc);
    collection->output = &output;
    output.collection = collection;
    ScheduleJobAfter(collection->prepareTicket, &PrepareCollectionJob, collection, output.sceneCullTicket);
    ScheduleParallelForAfter(output.collectionTicket, &CollectRangeJob, collection, kMaxJobsPerSplit,
                             collection->prepareTicket, &MergeCollectionJob);
}

// The caller waits for collectionTicket first, as Destroy and FinishCull do, because the range
// jobs and the merge use the memory deleted here. This function itself waits only for the prepare
// job.
void FreeRendererCollection(CameraCullOutput& output)
{
    if (output.collection == nullptr)
        return;
    WaitForJobs(output.collection->prepareTicket);
    TAVIX_DELETE(output.collection, MemoryLabel::TempJobAlloc);
    output.collection = nullptr;
}

void FireOnPreCull(Camera& camera)
{
    if (GameObject* gameObject = camera.GetGameObjectPtr())
        gameObject->DispatchMessage(EngineMessages::OnPreCull);
    // The game object's message above does not depend on the script runtime; the static script
    // callback below does.
    if (!VortanApiIsInitialized())
        return;
    ScriptingMethod* method = GetCoreScriptingClasses().cameraFireOnPreCull;
    ScriptingObjectPtr scriptObject = camera.GetCachedScriptingObject();
    if (method == nullptr || scriptObject == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(scriptObject);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
}

// An empty tag is not registered but becomes -1, the value a request also holds when it has no
// tag.
int32_t TagIDOf(const core::string& tag)
{
    return tag.empty() ? -1 : ShaderTagRegistry::GetOrAddTag(tag);
}
} // namespace

// --- Output ---

CameraCullOutput::CameraCullOutput()
{
    willRenderObject.set_label(MemoryLabel::TempJobAlloc);
    for (auto& list : rendererTypeLists)
        list.set_label(MemoryLabel::TempJobAlloc);
    lodResults.set_label(MemoryLabel::TempJobAlloc);
}

CameraCullOutput::~CameraCullOutput()
{
    Destroy();
}

void CameraCullOutput::WaitForJobs()
{
    ::WaitForJobs(sceneCullTicket);
    ::WaitForJobs(collectionTicket);
    ::WaitForJobs(shadowTicket);
}

void CameraCullOutput::Destroy()
{
    // Has to come first: jobs still running may use the arrays and buffers freed below.
    WaitForJobs();
    FreeRendererCollection(*this);
    if (sharedScene != nullptr)
    {
        sharedScene->Release();
        sharedScene = nullptr;
    }
    TAVIX_FREE(MemoryLabel::TempJobAlloc, visibility.buffer);
    visibility = CullingVisibilityBlock{};
    shadowedLights.Release();
    FreeVisibleIndexArrays(visible);
    TAVIX_FREE(MemoryLabel::TempJobAlloc, shadowCullData);
    shadowCullData = nullptr;
    willRenderObject.clear_dealloc();
    for (auto& list : rendererTypeLists)
        list.clear_dealloc();
    activeLights.Clear();
    lodResults.clear_dealloc();
    culled = false;
}

// Destroy leaves the parameters alone, although their lodData may refer to storage it has just
// freed, so they are replaced here together with the remaining request values.
void CameraCullOutput::Reset()
{
    Destroy();
    parameters = SceneCullingParameters{};
    visible = CullingOutput{};
    requestInt = 0;
    replacementShader = nullptr;
    replacementTag = -1;
}

// --- Camera ---

void Camera::Cull(CameraCullOutput& out, int extraFlags)
{
    CameraCullRequest request;
    request.camera = this;
    // Without kCullIgnoreActiveState, unless extraFlags brings it, an inactive or disabled camera
    // is not culled. Occlusion is requested only if the camera has it switched on.
    request.flags = extraFlags | kCullShadowCasters | (m_OcclusionCulling ? kCullUseOcclusion : 0);
    CustomCull(request, out);
}

void Camera::CullWithReplacement(Shader* shader, const core::string& tag, CameraCullOutput& out)
{
    CameraCullRequest request;
    request.camera = this;
    request.replacementShader = shader;
    // A null shader makes the tag irrelevant; CustomCull then falls back to the camera's own
    // replacement shader and tag.
    request.replacementTag = shader != nullptr ? TagIDOf(tag) : -1;
    request.flags = kCullIgnoreActiveState | kCullShadowCasters | (m_OcclusionCulling ? kCullUseOcclusion : 0);
    CustomCull(request, out);
}

void Camera::CalculateCullingParameters(SceneCullingParameters& p) const
{
    p.worldToClip = GetCullingMatrix();
    p.cameraPosition = GetPosition();
    float farBase = 0.0f;
    Plane planes[6];
    // Must run before the layer distances are worked out, as the planar branch adds farBase to
    // them.
    CalculateFrustumPlanes(planes, p.worldToClip, farBase, false, m_FarClip);
    p.orthographic = m_Orthographic;
    p.fieldOfView = GetFieldOfView();
    p.orthographicSize = m_OrthographicSize;
    p.viewportHeight = static_cast<int32_t>(GetPixelRect().height);
    for (int i = 0; i < 6; ++i)
        p.cullingPlanes[i] = planes[i];
    p.cullingPlaneCount = 6;
    p.optimizedPlaneCount = PrepareOptimizedPlanes(planes, 6, p.optimizedPlanes);
    p.cullingMask = GetCullingMask();
    p.farPlane = planes[5];
    if (m_LayerCullSpherical)
    {
        // Spherical distances are copied raw, so a zero stays zero here and is not replaced by the
        // far clip distance.
        std::copy(m_LayerCullDistances, m_LayerCullDistances + kLayerCount, p.layerCullDistances);
        p.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        // Folded into the far plane's constant once per cull.
        for (int layer = 0; layer < kLayerCount; ++layer)
        {
            const float distance = m_LayerCullDistances[layer];
            // A layer distance of zero means the camera's far clip. With farBase 5 and a far clip
            // of 1000, a layer set to 50 gets 55 and a layer set to 0 gets 1005.
            p.layerCullDistances[layer] = farBase + (distance != 0.0f ? distance : m_FarClip);
        }
        p.layerCullMode = kLayerCullPlanar;
    }
}

// The scene is used without a null test, so CustomCull checks for it before calling this.
void Camera::PrepareCullingParameters(const CameraCullRequest& request, CameraCullOutput& out)
{
    RendererScene* scene = GetRendererScene();
    SceneCullingParameters& p = out.parameters;
    RendererCullingInterface* occlusion = GetRendererCullingInterface();
    const uintptr_t occlusionData = (request.flags & kCullUseOcclusion) != 0 ? scene->GetOcclusionData() : 0;
    // Occlusion needs the request's flag, baked data in the scene and the culling module; if one
    // is missing, the cull goes on without it.
    const bool useOcclusion = occlusionData != 0 && occlusion != nullptr;
    CalculateCullingParameters(p);
    out.visibility.hasOcclusionData = useOcclusion;
    if (useOcclusion)
    {
        const int items = std::max(occlusion->GetObjectCount(occlusionData), 0);
        // At least one entry is allocated even for zero items, while capacity keeps the true
        // count: 100 items take 400 bytes, and 0 items take 4 bytes with capacity 0.
        out.visibility.buffer = static_cast<uint32_t*>(TAVIX_MALLOC_ALIGNED(
            MemoryLabel::TempJobAlloc, sizeof(uint32_t) * static_cast<size_t>(std::max(items, 1)), 16));
        out.visibility.capacity = items;
    }
    // Points into the output itself, which is why the output may not move during the cull.
    p.visibilityBlock = &out.visibility;
    p.requestPointer = request.userPointer;
    p.requestInt = request.userInt;
    out.requestInt = request.userInt;
    p.occlusionData = useOcclusion ? occlusionData : 0;
    p.occlusionGate = scene->IsStaticRebuildRequested();
    p.stereoEyeKind = m_StereoEyeTextureKind;
    p.cullShadowCasters = (request.flags & kCullShadowCasters) != 0;
    p.singlePassStereo = (request.flags & kCullSinglePassStereo) != 0;
    p.isCameraCull = true;
    p.renderingPath = GetRenderingPath();
    p.useOcclusion = useOcclusion;
}

void Camera::FillRendererLists(CameraCullOutput& out)
{
    RendererScene* scene = GetRendererScene();
    SceneCullingParameters& p = out.parameters;
    const bool useOcclusion = out.visibility.hasOcclusionData;
    // Pending updates, removals and dirty bounds are settled before the lists are filled, so the
    // cull works on the scene's current state.
    ProcessPendingRendererUpdates(false);
    scene->ApplyPendingRemovals();
    scene->RecalculateDirtyBounds();
    scene->FillCullingLists(p);
    p.staticCoveredCount = useOcclusion ? scene->GetStaticCount() : 0;
    const IntermediateRendererList& own = m_IntermediateRenderers;
    // The camera's own intermediate renderers are borrowed, not copied: the list must not change
    // while the jobs read its bounds and nodes.
    p.renderers[kCullCameraIntermediate] = {};
    if (!own.IsEmpty())
        p.renderers[kCullCameraIntermediate] = {own.GetBounds().data(), own.GetNodes().data(), static_cast<int32_t>(own.GetCount())};
    p.renderers[kCullModuleList] = {};
    // Only after every list is final, since each index array is sized by its list's count.
    AllocateVisibleIndexArrays(p.renderers, out.visible);
    out.visible.useOcclusion = useOcclusion;
    p.lodData = out.lodResults.data();
    p.lodDataCount = static_cast<int32_t>(out.lodResults.size());
}

void Camera::CustomCull(const CameraCullRequest& request, CameraCullOutput& out)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    // Culling from here on: an "OnPreCull" handler that culls this camera again is refused above. The
    // handler may also destroy the camera, which is then not touched again.
    const int32_t instanceID = GetInstanceID();
    // Each later return on which the camera still exists has to clear this flag, or the camera
    // could never cull again.
    m_IsCulling = true;
    FireOnPreCull(*this);
    // Looks the camera up by its saved ID and compares only the pointer, so a destroyed camera is
    // not read.
    if (FindRegisteredObject(instanceID) != this)
        return;
    if ((request.flags & kCullIgnoreActiveState) == 0)
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !GetEnabled())
        {
            m_IsCulling = false;
            return;
        }
    }
    if (GetRendererScene() == nullptr)
    {
        ErrorStringObject("A camera cannot cull before the renderer scene exists.", GetInstanceID());
        m_IsCulling = false;
        return;
    }
    // An output culled before and not reset frees what it holds first.
    out.Reset();

    // Fills the output's parameters first, as the light cull receives the output and
    // FillRendererLists extends the same parameters.
    PrepareCullingParameters(request, out);
    CameraCullingParameters lightParameters;
    SetupCameraCullingParameters(*this, lightParameters);
    if (LightManager* lights = GetLightManager())
        CullLights(*lights, lightParameters, &out, out.activeLights);
    else
        out.activeLights.Clear();

    FillRendererLists(out);

    // Replacement shader: the request's, else the camera's own.
    if (request.replacementShader != nullptr)
    {
        out.replacementShader = request.replacementShader;
        out.replacementTag = request.replacementTag;
    }
    else if (Shader* own = m_ReplacementShader)
    {
        out.replacementShader = own;
        out.replacementTag = TagIDOf(m_ReplacementTag);
    }
    else
    {
        out.replacementShader = nullptr;
        out.replacementTag = -1;
    }

    if (out.parameters.cullShadowCasters)
    {
        out.shadowCullData = static_cast<ShadowCullData*>(
            TAVIX_MALLOC_ALIGNED(MemoryLabel::TempJobAlloc, sizeof(ShadowCullData), 16));
        // The allocation is raw memory, so the constructor is run in place before the data is
        // filled.
        new (out.shadowCullData) ShadowCullData();
        // Takes the chosen replacement shader and tag, so that choice has to be made above.
        PrepareShadowCullData(*this, out.replacementShader, out.replacementTag, &out.parameters, *out.shadowCullData);
        CullShadowCasters(out);
    }

    // The cull's callbacks run scripts, which may destroy this camera: it is not touched once gone.
    FinishCull(out);
    // Set even if a callback destroyed the camera, because the output belongs to the caller and
    // its results are complete.
    out.culled = true;
    if (FindRegisteredObject(instanceID) != this)
        return;
    m_IsCulling = false;
}

void Camera::FinishCull(CameraCullOutput& out)
{
    RendererScene& scene = *GetRendererScene();
    if (out.visibility.hasOcclusionData)
    {
        // Occlusion runs as a single job with fewer than three workers, or when the request
        // carries a user pointer.
        const bool singleJob = GetJobWorkerCount() < 3 || out.parameters.requestPointer != nullptr;
        JobTicket occlusionTicket = ScheduleOcclusionVisibilityJobs(out.parameters, out.visible, singleJob, JobTicket());
        // Chained to the occlusion ticket, so renderer culling starts only when the visibility
        // results are there.
        out.sceneCullTicket = ScheduleRendererCullingJobs(out.parameters, out.visible, occlusionTicket);
    }
    else
    {
        out.sceneCullTicket = ScheduleRendererCullingJobs(out.parameters, out.visible, JobTicket());
    }
    ScheduleRendererCollection(out);

    ::WaitForJobs(out.sceneCullTicket);
    // Needs only the scene cull's results, so it may run while the collection jobs are still
    // reading the same lists.
    EngineCallbackTable::Instance().cullingFinished().Invoke(
        static_cast<const IndexList*>(&out.visible.visible[kCullStaticScene]),
        static_cast<const IndexList*>(&out.visible.visible[kCullDynamicScene]));
    ::WaitForJobs(out.collectionTicket);
    FreeRendererCollection(out);

    if (!out.willRenderObject.empty())
    {
        // Adding and removing renderers is blocked while the handlers run and allowed again right
        // after the loop.
        scene.SetPreventAddRemoveRenderer(true);
        for (BaseRenderer* renderer : out.willRenderObject)
        {
            // A renderer that is not also a component gives null here and gets no message.
            if (auto* component = dynamic_cast<Tavix::Component*>(renderer))
                component->DispatchMessage(EngineMessages::OnWillRenderObject);
        }
        scene.SetPreventAddRemoveRenderer(false);
    }
    const Matrix4x4f worldToCamera = GetWorldToCameraMatrix();
    for (int type = 0; type < kCullOutputRendererTypeCount; ++type)
    {
        const dynamic_array<BaseRenderer*>& list = out.rendererTypeLists[type];
        // A type with callbacks but no visible renderer is not reported, so callbacks never
        // receive an empty list.
        if (list.empty())
            continue;
        GetRendererTypeCallbacks(type)->Invoke(static_cast<BaseRenderer* const*>(list.data()), static_cast<int>(list.size()),
                                               this, &worldToCamera);
    }
}
