/*
 * Holds the project's 2D physics settings and carries them into the 2D layer. Loaded data passes
 * from Transfer to CheckConsistency, which replaces unusable numbers, and only then are gravity
 * and the tuning values handed on by OnAfterLoad. The tuning values are written whether or not a
 * world exists, and an existing world is then told to refresh, while gravity goes nowhere without
 * a world. The class callbacks start and stop the 2D module and keep a world-replaced callback
 * registered between the two.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <cmath>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Kit/b2TuningValues.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/EngineValueStoredForms.h"
#include "Runtime/Serialization/RecordTransfers.h"

TAVIX_IMPLEMENT_OBJECT(Physics2DSettings, 19, .initialize = &Physics2DSettings::InitializeClass,
                       .cleanup = &Physics2DSettings::CleanupClass)

namespace
{
// Gravity's stored node carries this type-tree flag, as every two-float value does.
constexpr TransferMetaFlags kValueTypeMetaFlag = 0x200000;
// One bit per layer with all 32 set, so a matrix entry with this value collides with every layer.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// value clamped into [low, high]; a NaN takes fallback (infinities clamp).
float ClampTuning(float value, float low, float high, float fallback)
{
    // Needs its own test: both comparisons below are false for a NaN, so it would come out
    // unchanged. Minus infinity becomes low and plus infinity becomes high.
    if (std::isnan(value))
        return fallback;
    return value < low ? low : (value > high ? high : value);
}

// Keeps the solver at one pass or more: -5, 0 and 1 all give 1, while 2 and above pass unchanged.
// There is no upper limit.
int32_t ClampIterations(int32_t count)
{
    return count < 2 ? 1 : count;
}

// The tuning fields the solver holds as constants of its own: the field, its stored value, and the
// solver's value in the field's own unit (degrees for angles).
struct FixedTuningField
{
    const char* name;
    // A pointer to member, so one loop can read each listed field from whichever settings object
    // it is given.
    float Physics2DSettings::*field;
    float solverValue;
};

// The two angle rows carry literals in degrees because the settings fields are in degrees, while
// the tuning values are in radians. The velocity threshold and the two maximum speeds are not
// listed, so changing those gives no warning.
const FixedTuningField kFixedTuningFields[] = {
    {"m_MinPenetrationForPenalty", &Physics2DSettings::m_MinPenetrationForPenalty, kInitialTuningValues.shapeSkin},
    {"m_MaxLinearCorrection", &Physics2DSettings::m_MaxLinearCorrection, kInitialTuningValues.maxLinearCorrection},
    {"m_MaxAngularCorrection", &Physics2DSettings::m_MaxAngularCorrection, 8.0f},
    {"m_BaumgarteScale", &Physics2DSettings::m_BaumgarteScale, kInitialTuningValues.baumgarteScale},
    {"m_BaumgarteTimeOfImpactScale", &Physics2DSettings::m_BaumgarteTimeOfImpactScale,
     kInitialTuningValues.baumgarteTimeOfImpactScale},
    {"m_TimeToSleep", &Physics2DSettings::m_TimeToSleep, kInitialTuningValues.timeToSleep},
    {"m_LinearSleepTolerance", &Physics2DSettings::m_LinearSleepTolerance, kInitialTuningValues.linearSleepTolerance},
    {"m_AngularSleepTolerance", &Physics2DSettings::m_AngularSleepTolerance, 2.0f},
};
constexpr int kFixedTuningFieldCount = static_cast<int>(sizeof(kFixedTuningFields) / sizeof(kFixedTuningFields[0]));
// Runs parallel to kFixedTuningFields by index and is never cleared, so a field that has warned
// stays silent even if it later takes another value.
bool s_FixedFieldWarned[kFixedTuningFieldCount] = {};

// Within float rounding of the solver's value (the degree values go through a conversion).
bool MatchesSolverValue(float stored, float solverValue)
{
    // The tolerance is relative: for a solver value of 8 it is 0.000008, so 8.000001 matches and
    // 8.1 does not. With a solver value of 0 only an exact 0 would match.
    return std::fabs(stored - solverValue) <= 1e-6f * std::fabs(solverValue);
}

void WarnAboutFixedFields(const Physics2DSettings& settings)
{
    for (int i = 0; i < kFixedTuningFieldCount; ++i)
    {
        const FixedTuningField& entry = kFixedTuningFields[i];
        const float stored = settings.*entry.field;
        // A matching value leaves the flag alone, so a field that is at the solver's value now can
        // still warn after a later change.
        if (MatchesSolverValue(stored, entry.solverValue) || s_FixedFieldWarned[i])
            continue;
        s_FixedFieldWarned[i] = true;
        WarningString(Format("Physics2DSettings: %s is %g, but the 2D solver always uses %g; the setting is kept and "
                             "has no effect.",
                             entry.name, static_cast<double>(stored), static_cast<double>(entry.solverValue)));
    }
}

void ResetPhysics2DWorldIfEmptyCallback()
{
    // There may be no context when the world-replaced event arrives, and then there is nothing to
    // reset.
    if (Physics2DContext* context = GetPhysics2DContext())
        ResetPhysics2DWorldIfEmpty(*context);
}
} // namespace

// The scalar fields take their defaults from the initialisers in the class. Only the matrix has to
// be filled here, so that a new object lets all layers collide before anything is loaded.
Physics2DSettings::Physics2DSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_LayerCollisionMatrix(label)
{
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, kAllLayers);
}

// The defaults are written out again because a used object no longer has its initial values. A
// changed default must be changed in the member initialiser, here and in the fallback that
// CheckConsistency passes.
void Physics2DSettings::Reset()
{
    Super::Reset();
    m_Gravity = kDefaultGravity;
    m_DefaultMaterial = 0;
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // Emptying first makes the resize start from zero entries, so all 32 are filled with the
    // all-layers mask and no edited entry survives.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, kAllLayers);
    ApplyPhysics2DTuningValues(*this);
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // One bad component discards both: a stored (NaN, -5) becomes (0, -9.81), not (0, -5).
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
    {
        ErrorString(Format("Physics2DSettings: the stored gravity (%g, %g) is not finite; the default (0, -9.81) is used.",
                           static_cast<double>(m_Gravity.x), static_cast<double>(m_Gravity.y)));
        m_Gravity = kDefaultGravity;
    }
    m_VelocityIterations = ClampIterations(m_VelocityIterations);
    m_PositionIterations = ClampIterations(m_PositionIterations);
    // A number out of range moves to the nearest limit, and only a NaN takes the last argument. A
    // stored threshold of 0 becomes 0.0001, not the default 1.
    m_VelocityThreshold = ClampTuning(m_VelocityThreshold, kMinimumTuningValue, kMaximumTuningValue, 1.0f);
    m_MaxLinearCorrection = ClampTuning(m_MaxLinearCorrection, kMinimumTuningValue, kMaximumTuningValue, 0.2f);
    m_MaxAngularCorrection = ClampTuning(m_MaxAngularCorrection, kMinimumTuningValue, kMaximumTuningValue, 8.0f);
    m_MaxTranslationSpeed = ClampTuning(m_MaxTranslationSpeed, kMinimumTuningValue, kMaximumTuningValue, 100.0f);
    m_MaxRotationSpeed = ClampTuning(m_MaxRotationSpeed, kMinimumTuningValue, kMaximumTuningValue, 360.0f);
    // This field has a ceiling of its own, so a stored 5 becomes 1.
    m_MinPenetrationForPenalty =
        ClampTuning(m_MinPenetrationForPenalty, kMinimumTuningValue, kMaximumPenetrationForPenalty, 0.01f);
    m_BaumgarteScale = ClampTuning(m_BaumgarteScale, kMinimumTuningValue, kMaximumTuningValue, 0.2f);
    m_BaumgarteTimeOfImpactScale = ClampTuning(m_BaumgarteTimeOfImpactScale, kMinimumTuningValue, kMaximumTuningValue, 0.75f);
    m_TimeToSleep = ClampTuning(m_TimeToSleep, kMinimumTuningValue, kMaximumTuningValue, 0.5f);
    m_LinearSleepTolerance = ClampTuning(m_LinearSleepTolerance, kMinimumTuningValue, kMaximumTuningValue, 0.01f);
    m_AngularSleepTolerance = ClampTuning(m_AngularSleepTolerance, kMinimumTuningValue, kMaximumTuningValue, 2.0f);
}

void Physics2DSettings::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Must come before the two pushes below, so that a stored NaN or infinity is repaired before
    // the world or the tuning values see it.
    CheckConsistency();
    SetWorldGravityFromSettings(*this);
    ApplyPhysics2DTuningValues(*this);
}

// The same body serves reading and writing, so the order and names of these calls define the
// stored layout. Changing either changes what existing data means.
template <class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    TransferClassVersion(transfer, kClassVersion);
    Super::Transfer(transfer);
    TransferNestedRecord(transfer, "m_Gravity", "Vector2f", &m_Gravity, kValueTypeMetaFlag, [&](auto& t) {
        t.Transfer(m_Gravity.x, "x");
        t.Transfer(m_Gravity.y, "y");
    });
    TransferStoredReference(transfer, m_DefaultMaterial, "m_DefaultMaterial", "PPtr<PhysicsMaterial2D>");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    // Only these two readers can meet version 1 data and look fields up by name. The current names
    // are tried above, and the old names then fill the same two fields. The branch is chosen at
    // compile time because each reader asks for the stored version through a different call.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(kVersionWithRaycastNames))
        {
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
            transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
        }
    }
    else if constexpr (std::is_same_v<TransferFunction, JsonTransferReader>)
    {
        if (transfer.QueryVersion() <= kVersionWithRaycastNames)
        {
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
            transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
        }
    }
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // Comes after the run of bools and before the array, so the array starts on an aligned
    // position. Moving it, or adding a bool after it, would shift what follows.
    TransferAlign(transfer);
    TransferArrayOf(transfer, m_LayerCollisionMatrix, "m_LayerCollisionMatrix", "vector",
                    [](auto& t, uint32_t& entry) { t.Transfer(entry, "data"); });
}

TAVIX_IMPLEMENT_TRANSFER(Physics2DSettings)
TAVIX_IMPLEMENT_JSON_TRANSFER(Physics2DSettings)

void Physics2DSettings::InitializeClass()
{
    // Data stored under the old name is read into m_ChangeStopsCallbacks. This rename is
    // registered by name, unlike the query switches, which Transfer handles by version.
    RegisterFieldRename("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    EngineCallbackTable::Instance().worldReplacedCallbacks().Register(&ResetPhysics2DWorldIfEmptyCallback, nullptr,
                                                                     nullptr);
    Physics2DModuleStart();
}

void Physics2DSettings::CleanupClass()
{
    // Unregistered before the module stops, so the callback cannot run during or after the stop.
    // The function and the null argument must be the same as those registered.
    EngineCallbackTable::Instance().worldReplacedCallbacks().Unregister(&ResetPhysics2DWorldIfEmptyCallback, nullptr);
    Physics2DModuleStop();
}

Physics2DSettings* GetPhysics2DSettings()
{
    // The cast also gives null if the slot holds a manager of another class, so callers must check
    // the result.
    return DynamicObjectCast<Physics2DSettings>(GetManagerBySlot(kPhysics2DSettingsSlot));
}

bool GetIgnoreLayerCollision(const Physics2DSettings& settings, int layerA, int layerB)
{
    // Besides guarding the array index, this keeps the shift below within 0 to 31, as a shift by
    // 32 or more is undefined for a 32-bit value.
    if (layerA < 0 || layerA >= Physics2DSettings::kLayerCount || layerB < 0 || layerB >= Physics2DSettings::kLayerCount)
    {
        ErrorString(Format("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d",
                           Physics2DSettings::kLayerCount - 1));
        return false;
    }
    // A stored matrix may be short: the missing entries collide with every layer.
    if (static_cast<size_t>(layerA) >= settings.m_LayerCollisionMatrix.size())
        return false;
    // A set bit means the layers collide, so the answer is inverted. With entry 8 equal to
    // 0xFFFFFDFF, layer 9 tests 0x200, finds it clear and gives true. Only the row of layerA is
    // read, so swapped arguments agree only if the matrix is symmetric.
    return (settings.m_LayerCollisionMatrix[static_cast<size_t>(layerA)] & (1u << layerB)) == 0;
}

// Angles arrive in degrees: factor pi / 180 as a float.
void ApplyPhysics2DTuningValues(const Physics2DSettings& settings)
{
    const float toRadians = Physics2DSettings::kDegreesToRadians;
    b2TuningValues values;
    values.shapeSkin = settings.m_MinPenetrationForPenalty;
    values.velocityThreshold = settings.m_VelocityThreshold;
    values.maxLinearCorrection = settings.m_MaxLinearCorrection;
    values.maxAngularCorrection = settings.m_MaxAngularCorrection * toRadians;
    values.maxTranslationSpeed = settings.m_MaxTranslationSpeed;
    values.maxTranslationSpeedSquared = values.maxTranslationSpeed * values.maxTranslationSpeed;
    values.maxRotationSpeed = settings.m_MaxRotationSpeed * toRadians;
    // Squared after the conversion to radians: 360 degrees become about 6.283, and the square is
    // about 39.48. The square must always be derived from the value stored beside it.
    values.maxRotationSpeedSquared = values.maxRotationSpeed * values.maxRotationSpeed;
    values.baumgarteScale = settings.m_BaumgarteScale;
    values.baumgarteTimeOfImpactScale = settings.m_BaumgarteTimeOfImpactScale;
    values.timeToSleep = settings.m_TimeToSleep;
    values.linearSleepTolerance = settings.m_LinearSleepTolerance;
    values.angularSleepTolerance = settings.m_AngularSleepTolerance * toRadians;
    b2WriteTuningValues(values);
    WarnAboutFixedFields(settings);
    // The refresh comes after the write, so the world picks up the new values and not the previous
    // ones.
    if (Physics2DContext* context = GetPhysics2DContext(); context != nullptr && context->world != nullptr)
        context->world->RefreshTuningValues();
}

void SetWorldGravityFromSettings(const Physics2DSettings& settings)
{
    Physics2DContext* context = GetPhysics2DContext();
    if (context == nullptr || context->world == nullptr)
        return;
    const b2Vector gravity(settings.m_Gravity.x, settings.m_Gravity.y);
    // When SetGravity returns false nothing more is done, so sleeping bodies are left asleep.
    if (!context->world->SetGravity(gravity))
        return;
    if (gravity != b2Vector())
        context->world->WakeBodiesUnderGravity();
}
