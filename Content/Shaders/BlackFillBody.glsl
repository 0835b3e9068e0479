// Black everywhere it draws: the shaft buffer's border.
void main()
{
    fragmentColor = vec4(0.0);
}
