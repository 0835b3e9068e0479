/*
 * Turns particle storage into camera-pass quads, four vertices per particle, packed into a raw
 * byte buffer. A preparation step completes the job record first: it sorts, evaluates sizes,
 * colours and sheet frames into the scratch, and derives flat-quad axes, normal terms and flags. A
 * short-lived generator then reads that record, the scratch and the storage, and for each lane
 * gathers values, places corners by render mode and writes the requested streams. Generation
 * without the preparation would read camera velocity in the wrong space and stale flags. The
 * per-axis and uniform entry points share one generator and differ in whether pivot and separate
 * heights count.
 */
#include "Runtime/Particles/ParticleQuadGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRenderJobData.h"
#include "Runtime/Particles/ParticleRenderValues.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// Added to the rotation of flat quads, whose corners are placed as half-diagonals rather than as
// width and height offsets.
constexpr float kQuarterTurn = 0.7853981f;
// Camera-facing normals lean at most 45 degrees out of the quad's plane.
constexpr float kCameraFacingNormalWeight = 0.70710677f;
constexpr float kMaxBendDegrees = 90.0f;
// Compared with squared lengths in most places, so it stands for a length of about 0.00316.
constexpr float kDegenerateLengthSq = 1e-5f;
constexpr float kAgeFractionScale = 0.01f;
// Turns the age percentage into an integer step that is added to the random constant, so the
// fourth random value changes as the particle ages.
constexpr float kAgeRandomSteps = 100000.0f;
constexpr uint32_t kRandomStreamConstants[3] = {0x3FB09A55u, 0x3FB09A56u, 0x3FB09A57u};
constexpr uint32_t kFlipURandomConstant = 0x294FB5C7u;
constexpr uint32_t kFlipVRandomConstant = 0x00D4CB82u;

struct Vec2
{
    float u, v;
};
// Top left, top right, bottom right, bottom left, with v = 1 at the top. The flip arithmetic in
// WriteVertices and the order in Corners both depend on this sequence.
constexpr Vec2 kBaseCornerUVs[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};

Vector3f Scaled(const Vector3f& v, const Vector3f& scale)
{
    // Quads scale x by the system's x, y by its z and z by its y.
    return Vector3f(v.x * scale.x, v.y * scale.z, v.z * scale.y);
}

// One particle's values, read through the sort order.
struct QuadParticle
{
    Vector3f position, velocity, rotation;
    // Sizes are the evaluated ones before any view limit. The sheet frame is a fraction of the
    // whole sheet and becomes a tile number only once multiplied by the tile count.
    float sizeX, sizeY, agePercent, inverseLifetime, sheetFrame;
    uint32_t randomSeed;
    ColorRGBA32 color;
    // Index into the storage, not the sorted lane; the custom data streams are looked up with it.
    int index;
};

// Corners in world space, and what the normal and the optional streams need besides.
struct QuadCorners
{
    Vector3f vertex[4];
    Vector3f center;
    // Half sizes after the view limits; both are zero for a dead particle, and the size stream
    // reports them doubled.
    float halfWidth, halfHeight;
    // VelocityStretched normals follow the half-width vector instead of the corner offsets.
    bool hasOffsetAxis = false;
    Vector3f offsetAxis;
};

// Lives for one call and holds references only, so the job, settings, modules, storage and scratch
// must outlive it. What is equal for the whole batch is worked out once, and the per-particle
// methods are const.
class QuadGenerator
{
public:
    QuadGenerator(const ParticleRenderJobData& job, const ParticleRendererSettings& settings, const ParticleRenderModules& modules,
                  const ParticleStorage& storage, const ParticleRenderScratch& scratch, bool perAxis)
        : m_Job(job), m_Settings(settings), m_Modules(modules), m_Storage(storage), m_Scratch(scratch), m_PerAxis(perAxis)
    {
        const uint32_t tilesX = job.flags & kParticleRenderTilesXMask;
        const uint32_t tilesY = (job.flags >> kParticleRenderTilesYShift) & kParticleRenderTilesXMask;
        // A tile count of zero in the flags becomes one, since SheetCorners divides by both
        // counts.
        m_TilesX = static_cast<float>(std::max(1u, tilesX));
        m_TilesY = static_cast<float>(std::max(1u, tilesY));
        // Velocity is summed only when the stretched shape or the velocity stream will read it;
        // otherwise Gather leaves it zero.
        m_ReadsVelocity = settings.renderMode == kParticleGeometryVelocityStretched || (settings.vertexStreams & kParticleStreamVelocity) != 0;
        // The scaled axes are fixed here, so the rotation and corner code can use them without
        // applying the system scale again.
        const Matrix3x3f a = AlignmentFrame();
        for (int column = 0; column < 3; ++column)
            m_Frame[column] = Scaled(a.GetColumn(column), job.systemScale);
    }

    // Writes quads for the count rounded up to a whole particle group, so the buffer needs room
    // for four vertices per padded lane, not per particle. Returns the position after the last
    // byte, or `out` unchanged when there are no particles.
    uint8_t* Run(uint8_t* out)
    {
        const int count = m_Storage.Count();
        if (count == 0)
            return out;
        const int padded = RoundUpToParticleGroup(count);
        // Has to follow the empty check, because it may read the first particle's rotation, and
        // precede the loop, because AlignedCorners uses its result.
        PrepareSharedRotation();
        for (int k = 0; k < padded; ++k)
        {
            const QuadParticle p = Gather(k, count);
            QuadCorners corners = ComputeCorners(p);
            out = WriteVertices(out, p, corners);
        }
        return out;
    }

private:
    QuadParticle Gather(int lane, int count) const
    {
        // Padding lanes repeat the last particle: with 5 particles, lane 6 reads index 4. With a
        // sort order the lane is not clamped, so that order must have entries for the padded lanes
        // too.
        int i = std::min(lane, count - 1);
        if (!m_Scratch.sortOrder.empty())
            i = static_cast<int>(m_Scratch.sortOrder[static_cast<size_t>(lane)].index);
        QuadParticle p;
        p.index = i;
        p.position = Vector3f(m_Storage.positionX[i], m_Storage.positionY[i], m_Storage.positionZ[i]);
        p.velocity = Vector3f(0.0f, 0.0f, 0.0f);
        // The particle's own velocity and the part added by modules are stored apart; what is
        // drawn follows their sum.
        if (m_ReadsVelocity)
            p.velocity = Vector3f(m_Storage.velocityX[i] + m_Storage.moduleVelocityX[i], m_Storage.velocityY[i] + m_Storage.moduleVelocityY[i],
                                  m_Storage.velocityZ[i] + m_Storage.moduleVelocityZ[i]);
        const float rz = m_Storage.rotationZ[i];
        p.rotation = m_Storage.rotation3D ? Vector3f(m_Storage.rotationX[i], m_Storage.rotationY[i], rz) : Vector3f(0.0f, 0.0f, rz);
        p.sizeX = m_Scratch.sizeX[i];
        // Without the per-axis form or 3D sizes the height is the width, and the scratch's y sizes
        // are not touched.
        p.sizeY = (m_PerAxis && m_Storage.size3D) ? m_Scratch.sizeY[i] : p.sizeX;
        p.agePercent = m_Storage.agePercent[i];
        p.inverseLifetime = m_Storage.inverseLifetime[i];
        p.randomSeed = m_Storage.randomSeed[i];
        p.color = m_Scratch.colors[i];
        p.sheetFrame = (m_Job.flags & kParticleRenderSheetFrames) ? m_Scratch.sheetFrames[i] : 0.0f;
        return p;
    }

    // Half sizes bounded by the limits at the particle's view depth; dead particles collapse.
    void HalfSizes(const QuadParticle& p, float& hx, float& hy) const
    {
        hx = hy = 0.0f;
        const float s = std::max(p.sizeX, p.sizeY);
        // Written as negated comparisons so that a NaN age also ends here with zero half sizes.
        if (!(p.agePercent < kParticleMaxAgePercent) || !(s > 0.0f))
            return;
        const ParticleSizeLimitScales& limits = m_Job.sizeLimits;
        // Signed distance of the particle from the depth plane; the perspective limits grow with
        // it, the orthographic ones do not.
        const float z = Dot(m_Job.depthPlane.normal, p.position) + m_Job.depthPlane.distance;
        const float lo = limits.orthographicMin + limits.perspectiveMin * z;
        const float hi = limits.orthographicMax + limits.perspectiveMax * z;
        // The larger side is limited and the other follows in proportion. For sizes 2 by 1 with
        // limits 0.5 and 1, h starts at 1, is cut to 0.5, and the halves become 0.5 and 0.25. A
        // negative lower limit collapses the quad, while a negative upper one means no cap. The
        // cap comes last, so it wins if the two conflict.
        float h = lo >= 0.0f ? 0.5f * std::max(s, lo) : 0.0f;
        if (hi >= 0.0f)
            h = std::min(h, 0.5f * hi);
        hx = p.sizeX * h / s;
        hy = p.sizeY * h / s;
    }

    void PrepareSharedRotation()
    {
        // The flag only says that the rotations are equal. One pair of axes can serve the batch
        // only if the quads also do not turn towards the camera position one by one and have no 3D
        // rotation.
        m_HasSharedRotation = (m_Job.flags & kParticleRenderSharedRotation) != 0 && m_Settings.renderMode == kParticleGeometryCameraFacing &&
                              m_Settings.renderAlignment != kParticleFaceCameraPosition && !m_Storage.rotation3D;
        if (!m_HasSharedRotation)
            return;
        // Any particle would do, as they all hold the same angle; index 0 exists because Run has
        // returned already for an empty storage.
        AlignedFrame(m_Storage.rotationZ[0], m_SharedWidth, m_SharedHeight);
    }

    // Alignments other than view and local keep the identity, which means world axes.
    // FacingCorners builds its own axes and does not read this frame.
    Matrix3x3f AlignmentFrame() const
    {
        Matrix3x3f a;
        a.SetIdentity();
        if (m_Settings.renderAlignment == kParticleAlignToView)
            a = Matrix3x3f(m_Job.cameraToWorld);
        else if (m_Settings.renderAlignment == kParticleAlignToLocal)
            a = Matrix3x3f(m_Job.systemRotation);
        return a;
    }

    // Turns the scaled axes by the negative angle: at 90 degrees the width becomes -h and the
    // height becomes w, which is clockwise when w points right and h up.
    void AlignedFrame(float angle, Vector3f& width, Vector3f& height) const
    {
        const Vector3f& w = m_Frame[0];
        const Vector3f& h = m_Frame[1];
        const float c = std::cos(angle), s = std::sin(angle);
        width = w * c - h * s;
        height = h * c + w * s;
    }

    // Pivot offsets are measured along the already rotated axes, so the quad turns about its
    // pivot. With px and hx both 0.5, the quad runs from 0 to 1 along w instead of from -0.5 to
    // 0.5.
    static void Corners(QuadCorners& q, const Vector3f& origin, const Vector3f& w, const Vector3f& h, float px, float py, float hx, float hy)
    {
        q.vertex[0] = origin + w * (px - hx) + h * (py + hy);
        q.vertex[1] = origin + w * (px + hx) + h * (py + hy);
        q.vertex[2] = origin + w * (px + hx) + h * (py - hy);
        q.vertex[3] = origin + w * (px - hx) + h * (py - hy);
    }

    QuadCorners ComputeCorners(const QuadParticle& p) const
    {
        QuadCorners q;
        q.center = m_Job.simulationToWorld.MultiplyPoint3(p.position);
        // Must come before the switch, since the corner methods read the half sizes, which have no
        // initial value.
        HalfSizes(p, q.halfWidth, q.halfHeight);
        switch (m_Settings.renderMode)
        {
            case kParticleGeometryVelocityStretched: StretchedCorners(p, q); break;
            case kParticleGeometryFlatHorizontal:
            case kParticleGeometryUprightVertical: FlatCorners(p, q); break;
            default:
                if (m_Settings.renderAlignment == kParticleFaceCameraPosition)
                    FacingCorners(p, q);
                else
                    AlignedCorners(p, q);
                break;
        }
        return q;
    }

    void AlignedCorners(const QuadParticle& p, QuadCorners& q) const
    {
        // The depth axis only serves to move the quad by the pivot's z; the corners themselves
        // span w and h.
        Vector3f w, h, d = m_Frame[2];
        if (m_Storage.rotation3D)
        {
            // The angles are negated to match AlignedFrame, whose width axis (cos, -sin) is
            // likewise a turn by the negative angle.
            const Matrix3x3f rotation = EulerToMatrix(-p.rotation);
            const auto frame = [&](int column) {
                const Vector3f axis = rotation.GetColumn(column);
                return m_Frame[0] * axis.x + m_Frame[1] * axis.y + m_Frame[2] * axis.z;
            };
            w = frame(0);
            h = frame(1);
            d = frame(2);
        }
        else if (m_HasSharedRotation)
        {
            w = m_SharedWidth;
            h = m_SharedHeight;
        }
        else
            AlignedFrame(p.rotation.z, w, h);
        // The uniform form ignores the pivot here, so its callers must have found the pivot
        // negligible. The z offset scales with the x size, as there is no depth size.
        const Vector3f pivot = m_PerAxis ? m_Settings.pivot : Vector3f(0.0f, 0.0f, 0.0f);
        Corners(q, q.center + d * (pivot.z * p.sizeX), w, h, pivot.x * p.sizeX, pivot.y * p.sizeY, q.halfWidth, q.halfHeight);
    }

    // Builds a separate basis for each particle from the line between camera and particle, so
    // quads off the view axis still face the camera point rather than its plane.
    void FacingCorners(const QuadParticle& p, QuadCorners& q) const
    {
        const Vector3f toParticle = q.center - m_Job.cameraToWorld.GetPosition();
        // A particle practically at the camera has no direction to face, so world z stands in and
        // no near-zero vector is normalised.
        const Vector3f d = SqrMagnitude(toParticle) <= kDegenerateLengthSq ? Vector3f(0.0f, 0.0f, 1.0f) : Normalize(toParticle);
        const Vector3f side = Cross(m_Job.cameraToWorld.GetAxisY(), d);
        // When the particle lies straight along the camera's up axis the cross product vanishes,
        // and world x takes its place.
        const Vector3f r = SqrMagnitude(side) <= kDegenerateLengthSq ? Vector3f(1.0f, 0.0f, 0.0f) : Normalize(side);
        const Vector3f u = Cross(d, r);
        Vector3f w, h, depth = d;
        if (m_Storage.rotation3D)
        {
            const Matrix3x3f rotation = EulerToMatrix(-p.rotation);
            const auto frame = [&](int column) {
                const Vector3f axis = rotation.GetColumn(column);
                return r * axis.x + u * axis.y + d * axis.z;
            };
            w = frame(0);
            h = frame(1);
            depth = frame(2);
        }
        else
        {
            const float c = std::cos(p.rotation.z), s = std::sin(p.rotation.z);
            w = r * c - u * s;
            h = u * c + r * s;
        }
        // Every form applies the pivot on this path.
        const Vector3f& pivot = m_Settings.pivot;
        Corners(q, q.center + depth * (pivot.z * p.sizeX), w, h, pivot.x * p.sizeX, pivot.y * p.sizeY, q.halfWidth, q.halfHeight);
    }

    // Draws a streak from the particle back along its velocity relative to the camera. The work is
    // done in view space, where the camera sits at the origin, and the corners go back to world
    // space at the end.
    void StretchedCorners(const QuadParticle& p, QuadCorners& q) const
    {
        const float scaleX = m_Job.systemScale.x;
        Vector3f head = m_Job.simulationToView.MultiplyPoint3(p.position);
        // The job's camera velocity is subtracted as it stands, so it must already be in view
        // space; PrepareParticleQuadData turns it.
        const Vector3f v = m_Job.simulationToView.MultiplyVector3(p.velocity) - m_Job.cameraVelocity * (m_Settings.cameraVelocityScale * scaleX);
        const float lengthSq = SqrMagnitude(v);
        // For a nearly motionless particle this is zero, which drops the length and pivot terms
        // instead of dividing by a tiny speed.
        const float inv = lengthSq <= kDegenerateLengthSq ? 0.0f : 1.0f / std::sqrt(lengthSq);
        if (m_PerAxis)
            head = head + v * (m_Settings.pivot.y * p.sizeY * inv);
        // Multiplying v by k gives a streak of speed times velocity scale plus length scale times
        // size. With speed 4, scales 0.5 and 2, size 1 and system scale 1, inv is 0.25 and k is 1,
        // so the tail lies 4 behind the head.
        const float k = m_Settings.velocityScale * scaleX + m_Settings.lengthScale * scaleX * p.sizeY * inv;
        Vector3f tail = head - v * k;
        // The x and y of the cross product of tail and head: at right angles to the plane through
        // the eye and the streak, so the width is seen broadside. Dropping z keeps it parallel to
        // the view plane.
        const Vector3f across(head.z * tail.y - head.y * tail.z, head.x * tail.z - head.z * tail.x, 0.0f);
        const Vector3f e = Normalize(across) * q.halfWidth;
        if (m_PerAxis)
        {
            head = head + e * (m_Settings.pivot.x * p.sizeX);
            tail = tail + e * (m_Settings.pivot.x * p.sizeX);
        }
        const Vector3f worldHead = m_Job.cameraToWorld.MultiplyPoint3(head);
        const Vector3f worldTail = m_Job.cameraToWorld.MultiplyPoint3(tail);
        const Vector3f worldE = Scaled(m_Job.cameraToWorld.MultiplyVector3(e), m_Job.systemScale);
        // The order makes u run from head to tail, and with it the tangent, which is taken from
        // vertex 0 to vertex 1.
        q.vertex[0] = worldHead + worldE;
        q.vertex[1] = worldTail + worldE;
        q.vertex[2] = worldTail - worldE;
        q.vertex[3] = worldHead - worldE;
        q.hasOffsetAxis = true;
        q.offsetAxis = worldE;
    }

    // The prepared axes are in view space and return to world space here. If the upright across
    // axis was zeroed by the preparation, the corners fall on one line and nothing shows.
    void FlatCorners(const QuadParticle& p, QuadCorners& q) const
    {
        const Vector3f axisP = Scaled(m_Job.cameraToWorld.MultiplyVector3(m_Job.quadAxis1), m_Job.systemScale);
        const Vector3f axisQ = Scaled(m_Job.cameraToWorld.MultiplyVector3(m_Job.quadAxis2), m_Job.systemScale);
        const float b = p.rotation.z + kQuarterTurn;
        const float cb = std::cos(b), sb = std::sin(b);
        // Half-diagonals to the first two corners; the other two are their negatives. At rotation
        // 0 and half sizes of 1, o1 is 0.7071 along both axes and o2 is -0.7071 and 0.7071.
        const Vector3f o1 = axisP * (cb * q.halfWidth) + axisQ * (sb * q.halfHeight);
        const Vector3f o2 = axisP * (-sb * q.halfWidth) + axisQ * (cb * q.halfHeight);
        Vector3f origin = q.center;
        if (m_PerAxis)
        {
            const float px = m_Settings.pivot.x * p.sizeX, py = m_Settings.pivot.y * p.sizeY;
            const float c = std::cos(p.rotation.z), s = std::sin(p.rotation.z);
            const Vector3f third = Scaled(m_Job.cameraToWorld.GetAxisZ(), m_Job.systemScale);
            origin = origin + axisP * (px * c + py * s) + axisQ * (py * c - px * s) + third * (m_Settings.pivot.z * p.sizeX);
        }
        q.vertex[0] = origin + o1;
        q.vertex[1] = origin + o2;
        q.vertex[2] = origin - o1;
        q.vertex[3] = origin - o2;
    }

    // The sheet coordinates of frame `frame` for the four base corners.
    void SheetCorners(float frame, Vec2 (&uv)[4]) const
    {
        // Frames count from the top left, row by row, while v grows upwards. On a 4 by 2 sheet
        // frame 5 is row 1, column 1, which gives u0 = 0.25 and v0 = 0 with tiles 0.25 wide and
        // 0.5 high.
        const float row = std::floor(frame / m_TilesX);
        const float column = frame - m_TilesX * row;
        const float u0 = column / m_TilesX;
        const float v0 = 1.0f - 1.0f / m_TilesY - row / m_TilesY;
        const float du = 1.0f / m_TilesX, dv = 1.0f / m_TilesY;
        uv[0] = {u0, v0 + dv};
        uv[1] = {u0 + du, v0 + dv};
        uv[2] = {u0 + du, v0};
        uv[3] = {u0, v0};
    }

    template <typename T>
    static uint8_t* Put(uint8_t* out, const T& value)
    {
        // Copied as bytes because streams are packed without padding and `out` need not be aligned
        // for T.
        std::memcpy(out, &value, sizeof(T));
        return out + sizeof(T);
    }

    static uint8_t* PutFloats(uint8_t* out, std::initializer_list<float> values)
    {
        for (float f : values)
            out = Put(out, f);
        return out;
    }

    // The common position, normal, colour, UV vertex in one fixed 36-byte form.
    struct DefaultVertex
    {
        // Member order has to equal the order in which WriteVertices emits these four streams,
        // since both paths fill the same layout.
        Vector3f position, normal;
        ColorRGBA32 color;
        Vec2 uv;
    };
    static_assert(sizeof(DefaultVertex) == 36, "the default particle vertex");

    // Builds the four vertices on the stack and copies them in one go, 144 bytes, instead of
    // testing the stream flags for each vertex.
    static uint8_t* WriteDefaultVertices(uint8_t* out, const QuadParticle& p, const QuadCorners& q, const Vector3f (&normals)[4], const Vec2 (&uv)[4],
                                         const int (&corner)[4])
    {
        DefaultVertex vertices[4];
        for (int v = 0; v < 4; ++v)
            vertices[v] = DefaultVertex{q.vertex[v], normals[v], p.color, uv[corner[v]]};
        std::memcpy(out, vertices, sizeof(vertices));
        return out + sizeof(vertices);
    }

    // The sequence of the stream tests below is the vertex layout, so moving one shifts the
    // offsets of those after it. Values common to the quad are worked out once before the vertex
    // loop.
    uint8_t* WriteVertices(uint8_t* out, const QuadParticle& p, const QuadCorners& q) const
    {
        const int streams = m_Settings.vertexStreams;
        // Corner index each vertex reads its coordinates from.
        int corner[4] = {0, 1, 2, 3};
        if (m_Job.flags & kParticleRenderRandomFlip)
        {
            const UVModule* uv = m_Modules.uv;
            // The module's value acts as a chance compared with a random number from the seed, so
            // the same seed gives the same flip each time. Separate constants let u and v flip
            // independently.
            const bool flipU = uv && uv->flipU > ParticleRandomValue(p.randomSeed, kFlipURandomConstant);
            const bool flipV = uv && uv->flipV > ParticleRandomValue(p.randomSeed, kFlipVRandomConstant);
            // With corners numbered round the quad, j ^ 1 swaps left and right (0 with 1, 3 with
            // 2), 3 - j swaps top and bottom (0 with 3, 1 with 2), and j ^ 2 does both (0 with 2).
            for (int j = 0; j < 4; ++j)
                corner[j] = flipU && flipV ? (j ^ 2) : flipU ? (j ^ 1) : flipV ? (3 - j) : j;
        }
        Vec2 uv[4] = {kBaseCornerUVs[0], kBaseCornerUVs[1], kBaseCornerUVs[2], kBaseCornerUVs[3]};
        Vec2 nextUV[4] = {kBaseCornerUVs[0], kBaseCornerUVs[1], kBaseCornerUVs[2], kBaseCornerUVs[3]};
        float blend = 0.0f, frameValue = 0.0f;
        if (m_Job.flags & kParticleRenderSheetFrames)
        {
            // With 8 tiles a fraction of 0.3 gives j = 2.4: tile 2 is drawn, tile 3 is the next
            // one and the blend is 0.4.
            const float j = p.sheetFrame * m_Job.tileCount;
            const float f = std::floor(j);
            if (m_Job.flags & kParticleRenderFirstSheetChannel)
                SheetCorners(f, uv);
            if (m_Job.flags & kParticleRenderSecondSheetChannel)
            {
                SheetCorners(f + 1.0f, nextUV);
                blend = j - f;
                frameValue = j;
            }
        }

        Vector3f normals[4];
        if (streams & kParticleStreamNormal)
        {
            // Opposite corners get opposite outward directions, so two suffice. For stretched
            // quads both are the width vector, which gives vertices 0 and 1 one side's normal and
            // vertices 2 and 3 the other's.
            const Vector3f a = Normalize(q.hasOffsetAxis ? q.offsetAxis : q.vertex[0] - q.center);
            const Vector3f b = Normalize(q.hasOffsetAxis ? q.offsetAxis : q.vertex[1] - q.center);
            const float cosTerm = m_Job.normalCosTerm;
            normals[0] = m_Job.normalBend + a * cosTerm;
            normals[1] = m_Job.normalBend + b * cosTerm;
            normals[2] = m_Job.normalBend - a * cosTerm;
            normals[3] = m_Job.normalBend - b * cosTerm;
        }
        // Needs exact equality: a single extra stream changes the vertex size and must take the
        // general path.
        if (streams == kParticleStreamsDefault)
            return WriteDefaultVertices(out, p, q, normals, uv, corner);
        const Vector3f tangent = (streams & kParticleStreamTangent) ? Normalize(q.vertex[1] - q.vertex[0]) : Vector3f(0.0f, 0.0f, 0.0f);
        const Vector3f worldVelocity = (streams & kParticleStreamVelocity) ? m_Job.simulationToWorld.MultiplyVector3(p.velocity) : Vector3f(0.0f, 0.0f, 0.0f);
        // Static so that the references below stay valid; particles without custom data write
        // zeros and the layout keeps its size.
        static const Vector4f kNoCustomData(0.0f, 0.0f, 0.0f, 0.0f);
        const Vector4f& custom1 = m_Storage.HasCustomData(0) ? m_Storage.customData1[p.index] : kNoCustomData;
        const Vector4f& custom2 = m_Storage.HasCustomData(1) ? m_Storage.customData2[p.index] : kNoCustomData;
        float random[4] = {};
        if (streams & kParticleStreamRandom)
        {
            for (int r = 0; r < 3; ++r)
                random[r] = ParticleRandomValue(p.randomSeed, kRandomStreamConstants[r]);
            // Cast through a signed integer because converting a negative float straight to
            // unsigned is undefined. An age of 50 percent gives step 5000000.
            const uint32_t ageStep = static_cast<uint32_t>(static_cast<int32_t>(p.agePercent * kAgeRandomSteps));
            random[3] = ParticleRandomValue(p.randomSeed, kRandomStreamConstants[0] + ageStep);
        }

        for (int v = 0; v < 4; ++v)
        {
            out = Put(out, q.vertex[v]);
            if (streams & kParticleStreamNormal)
                out = Put(out, normals[v]);
            if (streams & kParticleStreamColor)
                out = Put(out, p.color);
            if (streams & kParticleStreamUV)
                out = PutFloats(out, {uv[corner[v]].u, uv[corner[v]].v});
            if (streams & kParticleStreamUV2BlendAndFrame)
                out = PutFloats(out, {nextUV[corner[v]].u, nextUV[corner[v]].v, blend, frameValue});
            if (streams & kParticleStreamCenterAndVertexID)
                out = PutFloats(out, {q.center.x, q.center.y, q.center.z, static_cast<float>(v)});
            // Reports the size actually drawn, after the view limits, so it is zero for a dead
            // particle.
            if (streams & kParticleStreamSize)
                out = PutFloats(out, {2.0f * q.halfWidth, 2.0f * q.halfHeight, 0.0f});
            // The stream is three floats wide in either case; without 3D rotation the z angle
            // fills all three.
            if (streams & kParticleStreamRotation)
                out = m_Storage.rotation3D ? Put(out, p.rotation) : PutFloats(out, {p.rotation.z, p.rotation.z, p.rotation.z});
            if (streams & kParticleStreamVelocity)
                out = Put(out, worldVelocity);
            if (streams & kParticleStreamLifetime)
                out = PutFloats(out, {p.agePercent * kAgeFractionScale, p.inverseLifetime});
            if (streams & kParticleStreamCustom1)
                out = Put(out, custom1);
            if (streams & kParticleStreamCustom2)
                out = Put(out, custom2);
            if (streams & kParticleStreamRandom)
                out = PutFloats(out, {random[0], random[1], random[2], random[3]});
            if (streams & kParticleStreamTangent)
                out = PutFloats(out, {tangent.x, tangent.y, tangent.z, -1.0f});
        }
        return out;
    }

    const ParticleRenderJobData& m_Job;
    const ParticleRendererSettings& m_Settings;
    const ParticleRenderModules& m_Modules;
    const ParticleStorage& m_Storage;
    const ParticleRenderScratch& m_Scratch;
    const bool m_PerAxis;
    float m_TilesX = 1.0f, m_TilesY = 1.0f;
    bool m_HasSharedRotation = false;
    // Set only when m_HasSharedRotation is true; do not read them otherwise.
    Vector3f m_SharedWidth, m_SharedHeight;
    bool m_ReadsVelocity = false;
    // The alignment's axes with the system scale applied.
    Vector3f m_Frame[3];
};

bool IsConstantCurve(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMinMaxCurveConstant;
}

// One rotation for every particle: nothing rotates them after birth and they all hold the same value.
bool HasSharedRotation(const ParticleRenderModules& modules, const ParticleStorage& storage)
{
    const InitialModule* initial = modules.initial;
    // A curve that can give different start angles rules sharing out without scanning. If the
    // module is missing or disabled, the comparison of stored values below decides alone.
    if (initial && initial->enabled)
    {
        bool constant = IsConstantCurve(initial->startRotation);
        if (initial->rotation3D)
            constant = constant && IsConstantCurve(initial->startRotationX) && IsConstantCurve(initial->startRotationY);
        if (!constant)
            return false;
    }
    if ((modules.rotation && modules.rotation->enabled) || (modules.rotationBySpeed && modules.rotationBySpeed->enabled))
        return false;
    const int count = storage.Count();
    // Constant settings are not taken as proof; the stored angles are compared exactly. The scan
    // starts at 1, so an empty storage or a single particle counts as shared.
    for (int i = 1; i < count; ++i)
    {
        if (storage.rotationZ[i] != storage.rotationZ[0])
            return false;
        if (storage.rotation3D && (storage.rotationX[i] != storage.rotationX[0] || storage.rotationY[i] != storage.rotationY[0]))
            return false;
    }
    return true;
}
} // namespace

void SortParticlesForJob(const ParticleRenderJobData& job, const ParticleStorage& storage, int sortMode, ParticleRenderScratch& scratch)
{
    // Leaves the scratch's order alone; when that is empty, Gather walks the storage in its own
    // order.
    if (sortMode == kParticleSortUnsorted)
        return;
    Matrix4x4f viewToSimulation;
    InvertAffine(job.simulationToView, viewToSimulation);
    SortParticlesForRendering(job.simulationToView, viewToSimulation, storage, sortMode, scratch);
}

// Completes the job record in place and fills the scratch; it has to run before the quads are
// generated.
void PrepareParticleQuadData(const ParticleRenderModules& modules, ParticleRenderScratch& scratch, const ParticleStorage& storage,
                             ParticleRenderJobData& job, const ParticleRendererSettings& settings)
{
    // Overwrites the world-space velocity with the view-space one, so a second run on the same
    // record would turn it twice.
    job.cameraVelocity = job.viewMatrix.MultiplyVector3(job.cameraVelocity);

    const UVModule* uv = modules.uv;
    const bool uvOn = uv && uv->enabled;
    const uint32_t uvChannels = uv ? static_cast<uint32_t>(uv->uvChannelMask) & 0xFu : 0u;
    // Set before the evaluation, whose sheet frames are checked further down when the flags are
    // built.
    scratch.wantsSheetFrames = uvOn && uvChannels != 0;
    SortParticlesForJob(job, storage, settings.sortMode, scratch);
    EvaluateParticleRenderValues(modules, storage, scratch);

    const float tilesX = static_cast<float>(std::max(1u, job.flags & kParticleRenderTilesXMask));
    const float tilesY = static_cast<float>(std::max(1u, (job.flags >> kParticleRenderTilesYShift) & kParticleRenderTilesXMask));
    job.tileCount = tilesX * tilesY;
    job.invTilesX = 1.0f / tilesX;
    job.invTilesY = 1.0f / tilesY;

    const Matrix4x4f& r = job.viewMatrix;
    const bool upright = settings.renderMode == kParticleGeometryUprightVertical;
    const bool flatOrUpright = upright || settings.renderMode == kParticleGeometryFlatHorizontal;
    // Upright quads stand along world y and horizontal ones lie along world z. Both axes are
    // stored in view space, and FlatCorners takes them back.
    job.quadAxis2 = r.MultiplyVector3(upright ? Vector3f(0.0f, 1.0f, 0.0f) : Vector3f(0.0f, 0.0f, 1.0f));
    Vector3f across(-1.0f, 0.0f, 0.0f);
    if (upright)
    {
        const Vector3f n(r[10], 0.0f, -r[8]);
        // The bound is squared again because the squared length is tested, so lengths up to 1e-5
        // count as zero. Such a vector gives a zero axis instead of being normalised.
        across = SqrMagnitude(n) <= kDegenerateLengthSq * kDegenerateLengthSq ? Vector3f(0.0f, 0.0f, 0.0f) : Normalize(n);
    }
    job.quadAxis1 = r.MultiplyVector3(across);

    // Cleared first so that a record used before does not keep flags its present modules no longer
    // justify; the tile counts in the same word are left alone.
    job.flags &= ~(kParticleRenderUVChannelMask | kParticleRenderSheetFrames | kParticleRenderRandomFlip | kParticleRenderSharedRotation);
    job.flags |= uvChannels << kParticleRenderUVChannelShift;
    if (uvChannels != 0 && !scratch.sheetFrames.empty())
        job.flags |= kParticleRenderSheetFrames;
    if (uvChannels != 0 && uvOn && (uv->flipU > 0.0f || uv->flipV > 0.0f))
        job.flags |= kParticleRenderRandomFlip;

    // The angle splits each normal into a part common to the quad (sine) and an outward part
    // (cosine). A direction of 0.5 gives 45 degrees, and for camera-facing quads the outward
    // factor is then 0.7071 * 0.7071 = 0.5.
    const float theta = settings.normalDirection * kMaxBendDegrees * kDegreesToRadians;
    const float weight = settings.renderMode == kParticleGeometryCameraFacing ? kCameraFacingNormalWeight : 1.0f;
    Vector3f normal(0.0f, 0.0f, 1.0f);
    if (flatOrUpright)
    {
        // Flat quads take their facing from their own axes rather than the view's z; if one axis
        // is zero, the shared part of the normal is zero too.
        const Vector3f product = Cross(job.quadAxis1, job.quadAxis2);
        normal = Magnitude(product) <= kDegenerateLengthSq ? Vector3f(0.0f, 0.0f, 0.0f) : Normalize(product);
    }
    job.normalBend = job.cameraToWorld.MultiplyVector3(normal * std::sin(theta));
    job.normalCosTerm = weight * std::cos(theta);

    if (HasSharedRotation(modules, storage))
        job.flags |= kParticleRenderSharedRotation;
}

// Form for quads with a pivot or separate heights. The buffer must hold the padded particle count
// times four vertices of the chosen streams, and the return value is the end of what was written.
uint8_t* GenerateParticleQuads(uint8_t* vertices, const ParticleRenderJobData& job, const ParticleRendererSettings& settings,
                               const ParticleRenderModules& modules, const ParticleStorage& storage, const ParticleRenderScratch& scratch)
{
    return QuadGenerator(job, settings, modules, storage, scratch, true).Run(vertices);
}

// Takes the x size for both sides and skips the pivot, except for quads facing the camera
// position, which apply it in either form. The buffer needs are the same.
uint8_t* GenerateParticleQuadsUniform(uint8_t* vertices, const ParticleRenderJobData& job, const ParticleRendererSettings& settings,
                                      const ParticleRenderModules& modules, const ParticleStorage& storage, const ParticleRenderScratch& scratch)
{
    return QuadGenerator(job, settings, modules, storage, scratch, false).Run(vertices);
}

// Chooses between the two generators. The squared pivot length is tested, so a pivot shorter than
// about 0.00316 counts as none.
bool ParticleQuadsNeedPerAxisForm(const ParticleRendererSettings& settings, const ParticleStorage& storage)
{
    return SqrMagnitude(settings.pivot) > kDegenerateLengthSq || storage.size3D;
}
