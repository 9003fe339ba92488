/*
 * Records each call as one line of text, with a byte payload stored at the same index, and answers
 * questions about them by exact text or by prefix. The Call namespace builds those lines from
 * Direct3D arguments, so a test can build an expected line and compare it with a logged one. Enum
 * values without a name in its tables print as their decimal number. Call formats raw integers
 * with %u and %X, and colours as eight hex digits.
 */
#include "support/CallLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

// calls_ and data_ grow together, so index i of each always describes the same call; the Clear
// below keeps that pairing by emptying both.
void CallLog::Add(std::string call, std::vector<uint8_t> data)
{
    calls_.push_back(std::move(call));
    data_.push_back(std::move(data));
}

void CallLog::Clear()
{
    calls_.clear();
    data_.clear();
}

// compare(0, prefix.size(), prefix) is zero only when the call starts with the whole prefix, so an
// empty prefix matches every call. A call shorter than the prefix never matches. Results keep log
// order.
std::vector<std::string> CallLog::Matching(const std::string &prefix) const
{
    std::vector<std::string> found;
    for (const std::string &call : calls_)
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    return found;
}

// Counts by prefix, not exact text: Count("primary.Flip") also counts any longer call that starts
// with those characters.
size_t CallLog::Count(const std::string &prefix) const
{
    return Matching(prefix).size();
}

// Unlike the prefix queries, this needs the whole logged line to equal call.
bool CallLog::Contains(const std::string &call) const
{
    for (const std::string &logged : calls_)
        if (logged == call)
            return true;
    return false;
}

// Walks backwards so the most recent match wins; the i-- > 0 test also stops cleanly on an empty
// log instead of wrapping the unsigned index. No match returns an empty vector, which looks the
// same as a matching call that was logged with no data.
std::vector<uint8_t> CallLog::LastData(const std::string &prefix) const
{
    for (size_t i = calls_.size(); i-- > 0;)
        if (calls_[i].compare(0, prefix.size(), prefix) == 0)
            return data_[i];
    return {};
}

// Payloads of every matching call, oldest first, copied out of the log.
std::vector<std::vector<uint8_t>> CallLog::AllData(const std::string &prefix) const
{
    std::vector<std::vector<uint8_t>> all;
    for (size_t i = 0; i < calls_.size(); ++i)
        if (calls_[i].compare(0, prefix.size(), prefix) == 0)
            all.push_back(data_[i]);
    return all;
}

// Each call is followed by a newline, so an empty log gives an empty string and a one-call log
// gives that call plus "\n".
std::string CallLog::Text() const
{
    std::string text;
    for (const std::string &call : calls_)
        text += call + "\n";
    return text;
}

namespace Call {
namespace {

// The printf format attribute lets GCC and Clang check each Format call's format string against
// its arguments, which matters here because DWORDs are printed with %u.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char *format, ...)
{
    // vsnprintf writes at most 511 characters plus the terminator, so a longer line is cut off
    // rather than overflowing the buffer.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string Number(DWORD value)
{
    return std::to_string(value);
}

// The float components are promoted to double through the variadic call, and %g prints 1.0 as "1"
// and 0.5 as "0.5".
std::string Color4(const D3DCOLORVALUE &c)
{
    return Format("%g %g %g %g", c.r, c.g, c.b, c.a);
}

} // namespace

// Only the states listed get a name; any other value falls back to its decimal number, so a log
// line never needs a name to exist.
std::string RenderStateName(D3DRENDERSTATETYPE state)
{
    switch (state) {
    case D3DRENDERSTATE_ANTIALIAS: return "ANTIALIAS";
    case D3DRENDERSTATE_TEXTUREPERSPECTIVE: return "TEXTUREPERSPECTIVE";
    case D3DRENDERSTATE_ZENABLE: return "ZENABLE";
    case D3DRENDERSTATE_FILLMODE: return "FILLMODE";
    case D3DRENDERSTATE_SHADEMODE: return "SHADEMODE";
    case D3DRENDERSTATE_ZWRITEENABLE: return "ZWRITEENABLE";
    case D3DRENDERSTATE_ALPHATESTENABLE: return "ALPHATESTENABLE";
    case D3DRENDERSTATE_LASTPIXEL: return "LASTPIXEL";
    case D3DRENDERSTATE_SRCBLEND: return "SRCBLEND";
    case D3DRENDERSTATE_DESTBLEND: return "DESTBLEND";
    case D3DRENDERSTATE_CULLMODE: return "CULLMODE";
    case D3DRENDERSTATE_ZFUNC: return "ZFUNC";
    case D3DRENDERSTATE_DITHERENABLE: return "DITHERENABLE";
    case D3DRENDERSTATE_ALPHABLENDENABLE: return "ALPHABLENDENABLE";
    case D3DRENDERSTATE_FOGENABLE: return "FOGENABLE";
    case D3DRENDERSTATE_SPECULARENABLE: return "SPECULARENABLE";
    case D3DRENDERSTATE_SUBPIXEL: return "SUBPIXEL";
    case D3DRENDERSTATE_FOGCOLOR: return "FOGCOLOR";
    case D3DRENDERSTATE_CLIPPING: return "CLIPPING";
    case D3DRENDERSTATE_LIGHTING: return "LIGHTING";
    case D3DRENDERSTATE_AMBIENT: return "AMBIENT";
    case D3DRENDERSTATE_COLORVERTEX: return "COLORVERTEX";
    case D3DRENDERSTATE_LOCALVIEWER: return "LOCALVIEWER";
    case D3DRENDERSTATE_NORMALIZENORMALS: return "NORMALIZENORMALS";
    }
    return Number(state);
}

std::string StageStateName(D3DTEXTURESTAGESTATETYPE state)
{
    switch (state) {
    case D3DTSS_COLOROP: return "COLOROP";
    case D3DTSS_COLORARG1: return "COLORARG1";
    case D3DTSS_COLORARG2: return "COLORARG2";
    case D3DTSS_ALPHAOP: return "ALPHAOP";
    case D3DTSS_ALPHAARG1: return "ALPHAARG1";
    case D3DTSS_ALPHAARG2: return "ALPHAARG2";
    case D3DTSS_TEXCOORDINDEX: return "TEXCOORDINDEX";
    case D3DTSS_ADDRESS: return "ADDRESS";
    case D3DTSS_ADDRESSU: return "ADDRESSU";
    case D3DTSS_ADDRESSV: return "ADDRESSV";
    case D3DTSS_MAGFILTER: return "MAGFILTER";
    case D3DTSS_MINFILTER: return "MINFILTER";
    case D3DTSS_MIPFILTER: return "MIPFILTER";
    case D3DTSS_MAXANISOTROPY: return "MAXANISOTROPY";
    case D3DTSS_TEXTURETRANSFORMFLAGS: return "TEXTURETRANSFORMFLAGS";
    }
    return Number(state);
}

std::string TransformName(D3DTRANSFORMSTATETYPE state)
{
    switch (state) {
    case D3DTRANSFORMSTATE_WORLD: return "WORLD";
    case D3DTRANSFORMSTATE_VIEW: return "VIEW";
    case D3DTRANSFORMSTATE_PROJECTION: return "PROJECTION";
    case D3DTRANSFORMSTATE_TEXTURE0: return "TEXTURE0";
    case D3DTRANSFORMSTATE_TEXTURE1: return "TEXTURE1";
    }
    return Number(state);
}

std::string PrimitiveName(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return "POINTLIST";
    case D3DPT_LINELIST: return "LINELIST";
    case D3DPT_LINESTRIP: return "LINESTRIP";
    case D3DPT_TRIANGLELIST: return "TRIANGLELIST";
    case D3DPT_TRIANGLESTRIP: return "TRIANGLESTRIP";
    case D3DPT_TRIANGLEFAN: return "TRIANGLEFAN";
    }
    return Number(type);
}

// The two colour states print as eight hex digits, such as 0xFF808080; every other value prints in
// decimal.
std::string SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    bool color = state == D3DRENDERSTATE_AMBIENT || state == D3DRENDERSTATE_FOGCOLOR;
    return "SetRenderState(" + RenderStateName(state) + ", " + (color ? Format("0x%08X", value) : Number(value)) + ")";
}

std::string SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    return "SetTextureStageState(" + Number(stage) + ", " + StageStateName(state) + ", " + Number(value) + ")";
}

std::string SetTexture(DWORD stage, const std::string &texture)
{
    return "SetTexture(" + Number(stage) + ", " + texture + ")";
}

// Rows are printed in order and joined by " / ", so the identity matrix reads [1 0 0 0 / 0 1 0 0 /
// 0 0 1 0 / 0 0 0 1].
std::string SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX &m)
{
    std::string rows;
    for (int r = 0; r < 4; ++r)
        rows += Format("%s%g %g %g %g", r == 0 ? "" : " / ", m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
    return "SetTransform(" + TransformName(state) + ", [" + rows + "])";
}

std::string SetMaterial(const D3DMATERIAL7 &material)
{
    return "SetMaterial(diffuse " + Color4(material.dcvDiffuse) + ", ambient " + Color4(material.dcvAmbient) +
           ", specular " + Color4(material.dcvSpecular) + ", emissive " + Color4(material.dcvEmissive) +
           Format(", power %g)", material.dvPower);
}

// Point, spot and directional lights get names; any other type prints as "?".
std::string SetLight(DWORD index, const D3DLIGHT7 &light)
{
    const char *type = light.dltType == D3DLIGHT_POINT ? "POINT"
                       : light.dltType == D3DLIGHT_SPOT ? "SPOT"
                       : light.dltType == D3DLIGHT_DIRECTIONAL ? "DIRECTIONAL"
                                                             : "?";
    return Format("SetLight(%u, %s, diffuse ", index, type) + Color4(light.dcvDiffuse) +
           Format(", position %g %g %g, direction %g %g %g, range %g, attenuation %g %g %g)", light.dvPosition.x,
                  light.dvPosition.y, light.dvPosition.z, light.dvDirection.x, light.dvDirection.y,
                  light.dvDirection.z, light.dvRange, light.dvAttenuation0, light.dvAttenuation1,
                  light.dvAttenuation2);
}

// BOOL is an integer type, so enable prints as its number, such as 1 or 0.
std::string LightEnable(DWORD index, BOOL enable)
{
    return "LightEnable(" + Number(index) + ", " + std::to_string(enable) + ")";
}

std::string SetViewport(const D3DVIEWPORT7 &v)
{
    return Format("SetViewport(%u, %u, %u, %u, %g, %g)", v.dwX, v.dwY, v.dwWidth, v.dwHeight, v.dvMinZ, v.dvMaxZ);
}

std::string SetRenderTarget(const std::string &target, DWORD flags)
{
    return "SetRenderTarget(" + target + ", " + Number(flags) + ")";
}

// With the arguments the sprite tests use, this gives "Clear(0, flags, 0x00000000, 1, 0)": the
// colour is padded to eight hex digits, and %g drops the fraction of 1.0.
std::string Clear(DWORD rectCount, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil)
{
    return Format("Clear(%u, %u, 0x%08X, %g, %u)", rectCount, flags, color, z, stencil);
}

// The FVF prints in unpadded hex, so kFan in the sprite tests reads "DrawPrimitive(TRIANGLEFAN,
// 0x1C4, 4, " followed by the flags in decimal.
std::string DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, DWORD vertexCount, DWORD flags)
{
    return "DrawPrimitive(" + PrimitiveName(type) + Format(", 0x%X, %u, %u)", fvf, vertexCount, flags);
}

// The vertex buffer appears by the name the caller passes, not by any handle value.
std::string DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, const std::string &buffer, DWORD startVertex,
                                   DWORD vertexCount, DWORD indexCount, DWORD flags)
{
    return "DrawIndexedPrimitiveVB(" + PrimitiveName(type) + ", " + buffer +
           Format(", %u, %u, %u, %u)", startVertex, vertexCount, indexCount, flags);
}

// Fixed texts, so frame brackets can be matched with Contains or with an exact element in a call
// list.
std::string BeginScene()
{
    return "BeginScene()";
}

std::string EndScene()
{
    return "EndScene()";
}

} // namespace Call
