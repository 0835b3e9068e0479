#pragma once

// The order in which Euler angles are applied, named first-applied axis to last. The quaternion of
// order ZXY is qY·qX·qZ: the z angle is applied first.
enum RotationOrder : int
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4,
    kOrderZYX = 5,
    kRotationOrderCount = 6,
    // Curves and EulerToMatrix apply this order.
    kOrderDefault = kOrderZXY,
};
