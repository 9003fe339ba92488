// The public header's own inline layer, as a host compiles it: the const
// char * overloads of the methods that take names, and the clear flags. The
// exported methods are stand-ins here that write down what they received,
// so the test sees exactly what each overload forwards; the engine itself
// is not linked.
#include <VeltraDX7.h>

#include "platform/d3d/D3D7.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// One line per call of a stand-in: "LoadMod(song.mod)", null text as "null".
std::vector<std::string> Received;
// The recording LoadScene writes this variable's address out as the scene. A call can then check
// that the out-parameter passed back through the overload unchanged.
int LoadedScene; // the stand-in LoadScene hands out its address

// Turns a null name into "null", so a forwarded nullptr shows in the log instead of a std::string
// being built from a null pointer.
std::string Shown(const char *text)
{
    return text != nullptr ? text : "null";
}

// Writes one log line per call: the method name, then each argument streamed in order with ", "
// between. For example, Receive("NewSprite", "credits", 7) gives "NewSprite(credits, 7)". Floats
// use default stream formatting, so 1.0f prints as "1".
template <typename... Values>
void Receive(const char *method, Values... values)
{
    std::ostringstream line;
    line << method << '(';
    // Empty before the first value; the comma expression in the expansion sets it to ", " after
    // each value.
    const char *separator = "";
    using Expand = int[];
    (void)Expand{0, ((line << separator << values), separator = ", ", 0)...};
    line << ')';
    Received.push_back(line.str());
}

} // namespace

// Stand-ins for the exported methods that take text, each with a result of
// its own where it has one.
char VeltraDX7Interface::LoadScene(void **scene, char *fileName)
{
    *scene = &LoadedScene;
    Receive("LoadScene", Shown(fileName));
    // Each method with a result returns a different number (11, 12, 13), so a literal routed to
    // the wrong exported method gives the wrong result.
    return 11;
}

char VeltraDX7Interface::BlendTheMeshAdditive(char *objectName)
{
    Receive("BlendTheMeshAdditive", Shown(objectName));
    return 12;
}

char VeltraDX7Interface::BlendTheMeshNotAdditive(char *objectName)
{
    Receive("BlendTheMeshNotAdditive", Shown(objectName));
    return 13;
}

void VeltraDX7Interface::SetActiveSurface(char *objectName, char *surfaceName)
{
    Receive("SetActiveSurface", Shown(objectName), Shown(surfaceName));
}

void VeltraDX7Interface::SetTextureFor1stStage(char *textureName)
{
    Receive("SetTextureFor1stStage", Shown(textureName));
}

void VeltraDX7Interface::SetTextureFor2ndStage(char *textureName)
{
    Receive("SetTextureFor2ndStage", Shown(textureName));
}

void VeltraDX7Interface::SetTextureForEverySurfaceAt1stStage(char *surfaceName, char *textureName)
{
    Receive("SetTextureForEverySurfaceAt1stStage", Shown(surfaceName), Shown(textureName));
}

void VeltraDX7Interface::LoadMod(char *fileName)
{
    Receive("LoadMod", Shown(fileName));
}

void VeltraDX7Interface::LoadMp3(char *fileName)
{
    Receive("LoadMp3", Shown(fileName));
}

void VeltraDX7Interface::NewSprite(char *name, unsigned short quadCount)
{
    // quadCount is an unsigned short, so it streams as a number, e.g. 7.
    Receive("NewSprite", Shown(name), quadCount);
}

void VeltraDX7Interface::AddIntoSprite(unsigned short quad, float x1, float y1, float x2, float y2, char *textureName)
{
    Receive("AddIntoSprite", quad, x1, y1, x2, y2, Shown(textureName));
}

void VeltraDX7Interface::SetSprite(char *name)
{
    Receive("SetSprite", Shown(name));
}

char VeltraDX7Interface::ClearScreen(unsigned long flags)
{
    // Flags print in decimal; all three flags together give "ClearScreen(7)".
    Receive("ClearScreen", flags);
    return 1;
}

namespace {

// Which argument types a method accepts, detected at compile time: the
// overloads add const char * and nothing else.
template <typename Name, typename = void>
struct SpriteNameAccepted : std::false_type {};
// A call to SetSprite has type void, which matches the primary template's default argument. This
// specialization is chosen only when SetSprite(Name) compiles; otherwise substitution fails and
// false_type remains.
template <typename Name>
struct SpriteNameAccepted<Name, decltype(std::declval<VeltraDX7Interface &>().SetSprite(std::declval<Name>()))>
    : std::true_type {};

template <typename Object, typename Surface, typename = void>
struct SurfaceNamesAccepted : std::false_type {};
// Works the same way for the two names of SetActiveSurface, which also returns void.
template <typename Object, typename Surface>
struct SurfaceNamesAccepted<Object, Surface,
                            decltype(std::declval<VeltraDX7Interface &>().SetActiveSurface(
                                std::declval<Object>(), std::declval<Surface>()))> : std::true_type {};

static_assert(SpriteNameAccepted<const char *>::value, "a const char * name");
static_assert(SpriteNameAccepted<char *>::value, "a char * name, as before");
static_assert(SpriteNameAccepted<std::nullptr_t>::value, "nullptr, as before");
// A std::string must not convert to any name overload, so this call does not compile.
static_assert(!SpriteNameAccepted<std::string>::value, "no overload for std::string");
static_assert(!SpriteNameAccepted<const unsigned char *>::value, "no other pointers");
// Each argument's constness is chosen on its own, so mixed pairs compile.
static_assert(SurfaceNamesAccepted<const char *, char *>::value && SurfaceNamesAccepted<char *, const char *>::value,
              "const and non-const names mixed");
static_assert(SurfaceNamesAccepted<const char *, std::nullptr_t>::value, "a const name with nullptr");
static_assert(!SurfaceNamesAccepted<const char *, std::string>::value, "no std::string in a pair either");

class TextOverloads : public testing::Test {
protected:
    // Received is a namespace-level vector shared by all tests, so each test starts with it empty.
    void SetUp() override { Received.clear(); }

    // The recording definitions never read this object's state; it only gives the calls a
    // receiver.
    VeltraDX7Interface engine;
};

// A host's call, and what the exported method must receive and give back.
struct TextCall {
    // Captureless lambdas convert to this plain function pointer, which lets the table below be a
    // constant array.
    char (*call)(VeltraDX7Interface &engine);
    const char *received;
    // The value the call must return: the exported method's own result, or 0 where the method
    // returns nothing.
    char result;
};

// Each call passes string literals; the methods without a result give 0.
const TextCall kLiteralCalls[] = {
    {[](VeltraDX7Interface &e) {
         void *scene = nullptr;
         char result = e.LoadScene(&scene, "intro.lws");
         // A scene pointer not set to LoadedScene gives -1, which can never equal the expected 11.
         return scene == &LoadedScene ? result : char(-1);
     },
     "LoadScene(intro.lws)", 11},
    {[](VeltraDX7Interface &e) { return e.BlendTheMeshAdditive("hoop.lwo"); }, "BlendTheMeshAdditive(hoop.lwo)", 12},
    {[](VeltraDX7Interface &e) { return e.BlendTheMeshNotAdditive("veil.lwo"); }, "BlendTheMeshNotAdditive(veil.lwo)",
     13},
    {[](VeltraDX7Interface &e) {
         e.SetActiveSurface("knot.lwo", "Knot");
         // Methods with no result return 0, matching the table's result field.
         return char(0);
     },
     "SetActiveSurface(knot.lwo, Knot)", 0},
    {[](VeltraDX7Interface &e) {
         e.SetTextureFor1stStage("plasma.jpg");
         return char(0);
     },
     "SetTextureFor1stStage(plasma.jpg)", 0},
    {[](VeltraDX7Interface &e) {
         e.SetTextureFor2ndStage("lines.jpg");
         return char(0);
     },
     "SetTextureFor2ndStage(lines.jpg)", 0},
    {[](VeltraDX7Interface &e) {
         e.SetTextureForEverySurfaceAt1stStage("Screen", "Render");
         return char(0);
     },
     "SetTextureForEverySurfaceAt1stStage(Screen, Render)", 0},
    {[](VeltraDX7Interface &e) {
         e.LoadMod("demo.mod");
         return char(0);
     },
     "LoadMod(demo.mod)", 0},
    {[](VeltraDX7Interface &e) {
         e.LoadMp3("theme.mp3");
         return char(0);
     },
     "LoadMp3(theme.mp3)", 0},
    {[](VeltraDX7Interface &e) {
         e.NewSprite("credits", 7);
         return char(0);
     },
     "NewSprite(credits, 7)", 0},
    {[](VeltraDX7Interface &e) {
         // The expected line shows 1.0f as "1" because of default stream formatting.
         e.AddIntoSprite(3, 0.25f, 0.5f, 0.75f, 1.0f, "title.jpg");
         return char(0);
     },
     "AddIntoSprite(3, 0.25, 0.5, 0.75, 1, title.jpg)", 0},
    {[](VeltraDX7Interface &e) {
         e.SetSprite("title");
         return char(0);
     },
     "SetSprite(title)", 0},
};

} // namespace

TEST_F(TextOverloads, LiteralsReachTheirOwnExportedMethodWithEveryArgumentAndItsResult)
{
    for (const TextCall &literal : kLiteralCalls) {
        // Cleared each pass, so every call must log exactly one line.
        Received.clear();
        // Streaming the expected line names the failing case in the message.
        EXPECT_EQ(literal.call(engine), literal.result) << literal.received;
        EXPECT_EQ(Received, std::vector<std::string>{literal.received});
    }
}

TEST_F(TextOverloads, CallsThatCompiledBeforeStillReachTheExportedMethods)
{
    // A writable array binds to char *, and it is passed as both names in the next call.
    char object[] = "floor.lwo";
    char *texture = nullptr;
    engine.SetActiveSurface(object, object);
    // A literal paired with nullptr; the null arrives as "null".
    engine.SetActiveSurface("floor.lwo", nullptr);
    engine.SetActiveSurface(object, "Tiles");
    engine.SetTextureForEverySurfaceAt1stStage(nullptr, "Render");
    engine.AddIntoSprite(1, 0.0f, 0.0f, 1.0f, 1.0f, nullptr);
    // Integer 0s and 1s convert to the float parameters, and the trailing 0, like nullptr and NULL
    // in the neighbouring calls, arrives as a null name.
    engine.AddIntoSprite(2, 0, 0, 1, 1, 0);
    engine.AddIntoSprite(3, 0.0f, 0.0f, 1.0f, 1.0f, NULL);
    // A null char * variable also has to reach the exported method.
    engine.SetTextureFor1stStage(texture);
    EXPECT_EQ(Received, (std::vector<std::string>{
                            "SetActiveSurface(floor.lwo, floor.lwo)",
                            "SetActiveSurface(floor.lwo, null)",
                            "SetActiveSurface(floor.lwo, Tiles)",
                            "SetTextureForEverySurfaceAt1stStage(null, Render)",
                            "AddIntoSprite(1, 0, 0, 1, 1, null)",
                            "AddIntoSprite(2, 0, 0, 1, 1, null)",
                            "AddIntoSprite(3, 0, 0, 1, 1, null)",
                            "SetTextureFor1stStage(null)",
                        }));
}

// The flags keep the values hosts built against earlier headers pass as
// numbers, which are the device clear flags the engine hands on unchanged.
TEST(ClearFlags, AreTheDeviceClearFlagsHostsAlreadyPass)
{
    // Checked at compile time: the header's flags equal the Direct3D clear flags the engine hands
    // on.
    static_assert(VELTRA_CLEAR_TARGET == D3DCLEAR_TARGET && VELTRA_CLEAR_ZBUFFER == D3DCLEAR_ZBUFFER &&
                      VELTRA_CLEAR_STENCIL == D3DCLEAR_STENCIL,
                  "the device's clear flags");
    // The plain numbers that hosts pass for these flags.
    const unsigned long hostValues[][2] = {
        {VELTRA_CLEAR_TARGET, 1}, {VELTRA_CLEAR_ZBUFFER, 2}, {VELTRA_CLEAR_STENCIL, 4}};
    for (const auto &flag : hostValues)
        EXPECT_EQ(flag[0], flag[1]);

    Received.clear();
    VeltraDX7Interface engine;
    // Or-ing the three flags gives 1 | 2 | 4 = 7, which must arrive unchanged.
    engine.ClearScreen(VELTRA_CLEAR_TARGET | VELTRA_CLEAR_ZBUFFER | VELTRA_CLEAR_STENCIL);
    EXPECT_EQ(Received, std::vector<std::string>{"ClearScreen(7)"});
}
