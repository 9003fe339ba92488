// The states a new device starts from, on the recording device: in order
// for a new display, and the same states with the recreated device's
// differences for a device made again.
#include "display/DisplayState.h"
#include "display/DriverRecord.h"
#include "render/DefaultStates.h"
#include "render/DrawStates.h"
#include "support/EngineState.h"
#include "support/FakeGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using States = std::vector<std::string>;

// R and T format expected calls the same way the recording log does, so whole lists compare as
// strings.
std::string R(D3DRENDERSTATETYPE state, DWORD value)
{
    return Call::SetRenderState(state, value);
}

std::string T(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    return Call::SetTextureStageState(stage, state, value);
}

// The order of independent states does not matter to the device.
States Sorted(States states)
{
    // Sorting by the formatted call text is used only for the recreated device, whose states are
    // checked as a set rather than in sending order.
    std::sort(states.begin(), states.end());
    return states;
}

// Parts are appended in argument order, so each expected list is also the order the device must
// receive the calls in.
States Join(std::initializer_list<States> parts)
{
    States all;
    for (const States &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Stage 0 modulates the texture with the current colour and stage 1 is disabled. Both the
// new-display and the recreated-device expectations use these same six calls.
const States kColourStages = {
    T(0, D3DTSS_COLOROP, D3DTOP_MODULATE), T(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), T(0, D3DTSS_COLORARG2, D3DTA_CURRENT),
    T(1, D3DTSS_COLOROP, D3DTOP_DISABLE),  T(1, D3DTSS_COLORARG1, D3DTA_TEXTURE), T(1, D3DTSS_COLORARG2, D3DTA_CURRENT),
};

// Both stages get the same pair, magnification before minification, stage 0 first.
States Filters(DWORD magnification, DWORD minification)
{
    return {T(0, D3DTSS_MAGFILTER, magnification), T(0, D3DTSS_MINFILTER, minification),
            T(1, D3DTSS_MAGFILTER, magnification), T(1, D3DTSS_MINFILTER, minification)};
}

// The mip filters follow the texturing method's filters only for some methods; see expectedFilters
// in each test.
const States kMipFilters = {T(0, D3DTSS_MIPFILTER, D3DTFP_LINEAR), T(1, D3DTSS_MIPFILTER, D3DTFP_LINEAR)};
// Stage 1's index is sent before stage 0's, and the ordered comparison in the new-display test
// depends on that.
const States kCoordinateIndices = {T(1, D3DTSS_TEXCOORDINDEX, 1), T(0, D3DTSS_TEXCOORDINDEX, 0)};

// The render states in the order SetDefaultStates sends them for a new display. Only the antialias
// value varies, and the list ends with stage 0's alpha taking the current alpha.
States DefaultRenderStates(DWORD antialias)
{
    return {R(D3DRENDERSTATE_AMBIENT, 0),
            R(D3DRENDERSTATE_SPECULARENABLE, FALSE),
            R(D3DRENDERSTATE_LOCALVIEWER, FALSE),
            R(D3DRENDERSTATE_LIGHTING, TRUE),
            R(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD),
            R(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW),
            R(D3DRENDERSTATE_ZENABLE, TRUE),
            R(D3DRENDERSTATE_ZWRITEENABLE, TRUE),
            R(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL),
            R(D3DRENDERSTATE_CLIPPING, TRUE),
            R(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE),
            R(D3DRENDERSTATE_SUBPIXEL, 1),
            R(D3DRENDERSTATE_DITHERENABLE, TRUE),
            R(D3DRENDERSTATE_NORMALIZENORMALS, TRUE),
            R(D3DRENDERSTATE_ANTIALIAS, antialias),
            R(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE),
            R(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA),
            R(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE),
            R(D3DRENDERSTATE_FOGENABLE, FALSE),
            R(D3DRENDERSTATE_FOGCOLOR, 0x00FFFFFF),
            T(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1),
            T(0, D3DTSS_ALPHAARG1, D3DTA_CURRENT),
            T(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT)};
}

// Members are built in declaration order: the engine-state guard, the fake graphics, and then a
// display started from it. SetUp then points TheDisplay at the driver record and the recording
// device.
class DefaultStates : public testing::Test {
protected:
    EngineStateGuard engineState;
    FakeGraphics graphics;
    FakeDisplay display = graphics.StartDisplay();
    DriverRecord record{};

    void SetUp() override
    {
        // 16 is the value the anisotropic method must pass as MAXANISOTROPY on both stages.
        record.DeviceDesc.dwMaxAnisotropy = 16;
        TheDisplay.Driver = &record;
        TheDisplay.Device = display.device;
    }

    // Keeps only the log calls that begin with SetRenderState or SetTextureStageState; rfind at
    // position 0 is a prefix test. Textures, materials and other calls are dropped.
    States StatesSet() const
    {
        States states;
        for (const std::string &call : graphics.log.calls())
            if (call.rfind("SetRenderState", 0) == 0 || call.rfind("SetTextureStageState", 0) == 0)
                states.push_back(call);
        return states;
    }
};

} // namespace

// Texturing methods 0 to 3 each index expectedFilters. The log is cleared on each pass so only
// that pass's calls are compared, and the order is checked exactly.
TEST_F(DefaultStates, AreSetInOrderWithTheFiltersOfEachTexturingMethod)
{
    // For method 3 the anisotropy limit goes between the filters and the mip filters.
    const States kAnisotropy = {T(0, D3DTSS_MAXANISOTROPY, 16), T(1, D3DTSS_MAXANISOTROPY, 16)};
    const States expectedFilters[] = {
        Join({Filters(D3DTFG_LINEAR, D3DTFN_LINEAR), kMipFilters}),
        Filters(D3DTFG_LINEAR, D3DTFN_LINEAR),
        Filters(D3DTFG_POINT, D3DTFN_POINT),
        Join({Filters(D3DTFG_ANISOTROPIC, D3DTFN_ANISOTROPIC), kAnisotropy, kMipFilters}),
    };
    for (uint8_t texturing = 0; texturing < 4; ++texturing) {
        graphics.log.Clear();
        TheDisplay.Texturing = texturing;
        TheDisplay.AntialiasEnabled = 0;
        SetDefaultStates();
        EXPECT_EQ(StatesSet(), Join({DefaultRenderStates(D3DANTIALIAS_NONE), kColourStages,
                                     expectedFilters[texturing], kCoordinateIndices}))
            << "texturing " << int(texturing);
    }
}

// Reads the device's final value rather than the log; any state sent more than once would show
// only its last value.
TEST_F(DefaultStates, AntialiasingChosenInTheDialogIsSortIndependent)
{
    TheDisplay.AntialiasEnabled = 1;
    SetDefaultStates();
    EXPECT_EQ(graphics.device()->RenderState(D3DRENDERSTATE_ANTIALIAS),
              static_cast<DWORD>(D3DANTIALIAS_SORTINDEPENDENT));
}

// The recreated device sends its states in a different order, so the lists are compared sorted.
// Even with AntialiasEnabled at 1 it sends D3DANTIALIAS_NONE, and its stage 0 alpha blends the
// texture by diffuse alpha.
TEST_F(DefaultStates, ARecreatedDeviceBlendsDiffuseAlphaAndNeverAntialiasesOrFiltersAnisotropically)
{
    const States recreatedRenderStates = {R(D3DRENDERSTATE_AMBIENT, 0),
                                          R(D3DRENDERSTATE_SPECULARENABLE, FALSE),
                                          R(D3DRENDERSTATE_LIGHTING, TRUE),
                                          R(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD),
                                          R(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW),
                                          R(D3DRENDERSTATE_ZENABLE, TRUE),
                                          R(D3DRENDERSTATE_ZWRITEENABLE, TRUE),
                                          R(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL),
                                          R(D3DRENDERSTATE_CLIPPING, TRUE),
                                          R(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE),
                                          R(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE),
                                          R(D3DRENDERSTATE_SUBPIXEL, 1),
                                          R(D3DRENDERSTATE_DITHERENABLE, TRUE),
                                          R(D3DRENDERSTATE_LOCALVIEWER, FALSE),
                                          R(D3DRENDERSTATE_NORMALIZENORMALS, TRUE),
                                          R(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE),
                                          R(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA),
                                          R(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE),
                                          R(D3DRENDERSTATE_FOGENABLE, FALSE),
                                          R(D3DRENDERSTATE_FOGCOLOR, 0x00FFFFFF),
                                          T(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
                                          T(0, D3DTSS_ALPHAOP, D3DTOP_BLENDDIFFUSEALPHA),
                                          T(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT)};
    // Method 3 falls back to point filtering here, with no anisotropy limit and no mip filters.
    const States expectedFilters[] = {
        Join({Filters(D3DTFG_LINEAR, D3DTFN_LINEAR), kMipFilters}),
        Filters(D3DTFG_LINEAR, D3DTFN_LINEAR),
        Filters(D3DTFG_POINT, D3DTFN_POINT),
        Filters(D3DTFG_POINT, D3DTFN_POINT),
    };
    for (uint8_t texturing = 0; texturing < 4; ++texturing) {
        graphics.log.Clear();
        TheDisplay.Texturing = texturing;
        TheDisplay.AntialiasEnabled = 1;
        SetDefaultStates(kRecreatedDevice);
        EXPECT_EQ(Sorted(StatesSet()), Sorted(Join({recreatedRenderStates, kColourStages,
                                                    expectedFilters[texturing], kCoordinateIndices})))
            << "texturing " << int(texturing);
    }
}

// ApplyDrawState runs first so the record is known before each start, which makes the check that
// SetDefaultStates leaves it unknown meaningful. The next draw state after a device reset is
// therefore sent in full.
TEST_F(DefaultStates, LeaveTheDrawStateRecordNotKnowingTheDevice)
{
    for (const StartStates *start : {&kNewDisplay, &kRecreatedDevice}) {
        ApplyDrawState(kOpaqueDraw);
        SetDefaultStates(*start);
        EXPECT_FALSE(DrawStateKnown());
    }
}
