// A formatted write into a fixed-size buffer: a call that fortification replaces with its
// checked variant. Built with the program's flags, it shows that those flags fortify.
#include <cstdio>

int main(int argc, char* argv[])
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d %s", argc, argv[0]);
    std::puts(buffer);
    return 0;
}
