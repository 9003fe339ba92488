// The VeltraDX7 demo host: a program built the way demo makers build theirs,
// against the public header and libVeltraDX7.so only.
#include <VeltraDX7.h>

#include <cstdio>

int main()
{
    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    if (engine == nullptr)
        return 1;
    unsigned long version = GetVeltraDX7Version();
    std::printf("VeltraDX7 interface version %lu.%lu.%lu\n", version >> 16,
                (version >> 8) & 0xFF, version & 0xFF);
    return 0;
}
