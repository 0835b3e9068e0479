// Linked with whole lower-layer libraries and nothing above them: the link fails when code of a lower
// layer calls a function that only a higher layer defines.
int main()
{
    return 0;
}
