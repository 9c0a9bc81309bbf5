// A program for the build to write sxverify.txt beside.
int main()
{
    return 0;
}
