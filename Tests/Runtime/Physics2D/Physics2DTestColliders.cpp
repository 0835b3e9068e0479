/*
 * Turns the test colliders' settings into 2D shapes and counts the joint-break messages that reach
 * the test joint. A setter stores its values and then calls RecreateCollider; MakeShape reads
 * those values, adds the collider offset and takes the points through PlaceOnBody with the toBody
 * matrix. The joint handler reports through static members of TestJoint2D, so their values last
 * from one test to the next unless reset.
 */
#include "Tests/Runtime/Physics2D/Physics2DTestColliders.h"

#include <cmath>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectDestruction.h"

TAVIX_IMPLEMENT_OBJECT(TestCircleCollider2D, 58)
TAVIX_IMPLEMENT_OBJECT(TestPolygonCollider2D, 60)
TAVIX_IMPLEMENT_OBJECT(TestBoxCollider2D, 61)
TAVIX_IMPLEMENT_OBJECT(TestEdgeCollider2D, 68)
TAVIX_IMPLEMENT_OBJECT(TestCapsuleCollider2D, 70)
TAVIX_IMPLEMENT_OBJECT(TestJoint2D, 246)

int TestJoint2D::s_Breaks = 0;
Tavix::Component* TestJoint2D::s_LastArgument = nullptr;

namespace
{
void OnJointBreak2D(Tavix::Component* receiver, int, MessageData* data)
{
    // The cast is unchecked; it relies on the handler being registered for TestJoint2D's type.
    auto* joint = static_cast<TestJoint2D*>(receiver);
    ++TestJoint2D::s_Breaks;
    // The message carries its argument as an integer, so the pointer is rebuilt by way of
    // uintptr_t.
    TestJoint2D::s_LastArgument = reinterpret_cast<Tavix::Component*>(static_cast<uintptr_t>(data->value));
    if (joint->destroySelfInHandler)
        DestroyObjectChecked(joint, true); // refused: no immediate destruction inside the dispatch
}
} // namespace

void TestJoint2D::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<TestJoint2D>(), EngineMessages::OnJointBreak2D, &OnJointBreak2D,
                             EngineMessages::OnJointBreak2D.parameterType);
}

void RegisterPhysics2DTestClasses()
{
    RegisterClass_TestCircleCollider2D();
    RegisterClass_TestPolygonCollider2D();
    RegisterClass_TestBoxCollider2D();
    RegisterClass_TestEdgeCollider2D();
    RegisterClass_TestCapsuleCollider2D();
    RegisterClass_TestJoint2D();
}

namespace
{
b2Vector Offset(const Collider2D& collider)
{
    return b2Vector(collider.GetOffset().x, collider.GetOffset().y);
}

// The largest stretch the matrix gives a length in the plane (radii grow with the larger scale).
float PlanarScale(const Matrix4x4f& m)
{
    // Length of the matrix's first column, the image of the x axis. Squaring drops the sign, so a
    // mirroring scale of -2 gives 2.
    const float x = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0));
    const float y = std::sqrt(m.Get(0, 1) * m.Get(0, 1) + m.Get(1, 1) * m.Get(1, 1));
    return x > y ? x : y;
}
} // namespace

void TestCircleCollider2D::SetRadius(float radius)
{
    m_Radius = radius;
    RecreateCollider();
}

bool TestCircleCollider2D::MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const
{
    // A circle stays a circle under uneven scale: radius 0.5 with scales 2 and 3 becomes 1.5.
    return b2MakeCircle(shape, PlaceOnBody(toBody, Offset(*this)), m_Radius * PlanarScale(toBody));
}

void TestBoxCollider2D::SetSize(Vector2f size)
{
    m_Size = size;
    RecreateCollider();
}

bool TestBoxCollider2D::MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const
{
    const b2Vector half(0.5f * m_Size.x, 0.5f * m_Size.y);
    // The corners run counter-clockwise, and the offset is added before the matrix is applied so
    // that it turns and scales with them.
    const b2Vector corners[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
    b2Vector placed[4];
    for (int i = 0; i < 4; ++i)
        placed[i] = PlaceOnBody(toBody, corners[i] + Offset(*this));
    return b2MakePolygon(shape, placed, 4);
}

void TestPolygonCollider2D::SetPoints(const b2Vector* points, int count)
{
    // Clamping keeps this copy and the placed array in MakeShape within kMaxPolygonVertices; extra
    // points are dropped and a negative count becomes 0.
    m_Count = count < 0 ? 0 : (count > kMaxPolygonVertices ? kMaxPolygonVertices : count);
    for (int i = 0; i < m_Count; ++i)
        m_Points[i] = points[i];
    RecreateCollider();
}

bool TestPolygonCollider2D::MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const
{
    b2Vector placed[kMaxPolygonVertices];
    for (int i = 0; i < m_Count; ++i)
        placed[i] = PlaceOnBody(toBody, m_Points[i] + Offset(*this));
    return b2MakePolygon(shape, placed, m_Count);
}

void TestCapsuleCollider2D::SetSize(float height, float radius)
{
    m_Height = height;
    m_Radius = radius;
    RecreateCollider();
}

bool TestCapsuleCollider2D::MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const
{
    // The height includes both round ends: height 2 and radius 0.5 put the centres at y = -0.5 and
    // 0.5. If the height is at most twice the radius, both centres coincide.
    const float half = 0.5f * m_Height - m_Radius;
    const b2Vector up(0.0f, half > 0.0f ? half : 0.0f);
    return b2MakeCapsule(shape, PlaceOnBody(toBody, Offset(*this) - up), PlaceOnBody(toBody, Offset(*this) + up),
                         m_Radius * PlanarScale(toBody));
}

void TestEdgeCollider2D::SetPoints(b2Vector start, b2Vector end)
{
    m_Start = start;
    m_End = end;
    RecreateCollider();
}

bool TestEdgeCollider2D::MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const
{
    return b2MakeEdge(shape, PlaceOnBody(toBody, m_Start + Offset(*this)), PlaceOnBody(toBody, m_End + Offset(*this)));
}
