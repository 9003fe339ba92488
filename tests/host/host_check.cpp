// Links libVeltraDX7.so through the public header only, and also loads it with
// dlopen as a plugin host would, checking that both routes reach the same
// exported interface. Names go in as string literals, as hosts write them.
#include <VeltraDX7.h>

#include <cstdio>
#include <dlfcn.h>

static int Fail(const char *what)
{
    std::fprintf(stderr, "host check failed: %s\n", what);
    return 1;
}

int main()
{
    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    if (engine == nullptr || GetVeltraDX7Interface(42) != engine)
        return Fail("GetVeltraDX7Interface gives one non-null object");
    if (GetVeltraDX7Interface(0) != nullptr)
        return Fail("GetVeltraDX7Interface(0) is null");
    if (GetVeltraDX7Version() != 65792)
        return Fail("version 65792");
    VeltraDX7Interface copy;
    if (&(copy = *engine) != &copy)
        return Fail("copy assignment returns its left operand");
    engine->UseSpecular();
    engine->DontUseSpecular();

    // Names as string literals, through the header's inline overloads into the
    // exported methods. Before start-up these change nothing that is drawn:
    // there is no scene and no active surface, and quad 0 is in no sprite.
    if (engine->BlendTheMeshAdditive("hoop.lwo") != 1 || engine->BlendTheMeshNotAdditive("hoop.lwo") != 1)
        return Fail("the mesh blends give 1");
    engine->SetActiveSurface("knot.lwo", "Knot");
    engine->SetTextureFor1stStage("plasma.jpg");
    engine->SetTextureFor2ndStage("lines.jpg");
    engine->SetTextureForEverySurfaceAt1stStage("Screen", "Render");
    engine->NewSprite("title", 1);
    engine->SetSprite("title");
    engine->AddIntoSprite(0, 0.0f, 0.0f, 1.0f, 1.0f, "title.jpg");

    void *library = dlopen(VELTRA_LIBRARY_PATH, RTLD_NOW);
    if (library == nullptr)
        return Fail(dlerror());
    using GetInterface = VeltraDX7Interface *(*)(unsigned long);
    using GetVersion = unsigned long (*)();
    auto getInterface = reinterpret_cast<GetInterface>(dlsym(library, "GetVeltraDX7Interface"));
    auto getVersion = reinterpret_cast<GetVersion>(dlsym(library, "GetVeltraDX7Version"));
    if (getInterface == nullptr || getVersion == nullptr)
        return Fail("exported names found by dlsym");
    if (getInterface(1) != engine || getVersion() != 65792)
        return Fail("dlopen reaches the same interface and version");
    std::puts("host check passed");
    return 0;
}
