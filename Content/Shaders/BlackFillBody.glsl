// Black everywhere it draws: the shaft buffer's border, the velocities of the layers the motion blur skips.
void main()
{
    fragmentColor = vec4(0.0);
}
