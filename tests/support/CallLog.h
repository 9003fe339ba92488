// The log of a fake graphics driver: every call on its objects, in order, as
// one line of text each, with the bytes a draw passed. Device calls read
// "Method(arguments)"; calls on other objects "object.Method(arguments)",
// where object is the label of the DirectDraw object ("ddraw"), its Direct3D
// interface ("d3d"), a surface or a vertex buffer. A call that fails ends in
// " -> FAILED 0x........"; a call that creates an object in " -> label".
// Build the expected lines with the Call helpers, which format exactly as
// the log does.
#pragma once

#include "platform/d3d/D3D7.h"

#include <cstdint>
#include <string>
#include <vector>

class CallLog {
public:
    void Add(std::string call, std::vector<uint8_t> data = {});
    void Clear();

    const std::vector<std::string> &calls() const { return calls_; }
    // The calls that start with prefix, in order.
    std::vector<std::string> Matching(const std::string &prefix) const;
    size_t Count(const std::string &prefix) const;
    bool Contains(const std::string &call) const;
    // The bytes of the last call that starts with prefix: the vertices of
    // DrawPrimitive, the 16-bit indices of DrawIndexedPrimitiveVB; empty when
    // there is none.
    std::vector<uint8_t> LastData(const std::string &prefix) const;
    // The bytes of every call that starts with prefix, in order.
    std::vector<std::vector<uint8_t>> AllData(const std::string &prefix) const;
    // The whole log, one call a line, for failure messages.
    std::string Text() const;

private:
    std::vector<std::string> calls_;
    std::vector<std::vector<uint8_t>> data_;
};

// The log line of each device call; surfaces and vertex buffers by label.
namespace Call {
std::string SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
std::string SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
std::string SetTexture(DWORD stage, const std::string &texture); // "null" for none
std::string SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX &matrix);
std::string SetMaterial(const D3DMATERIAL7 &material);
std::string SetLight(DWORD index, const D3DLIGHT7 &light);
std::string LightEnable(DWORD index, BOOL enable);
std::string SetViewport(const D3DVIEWPORT7 &viewport);
std::string SetRenderTarget(const std::string &target, DWORD flags = 0);
std::string Clear(DWORD rectCount, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil);
std::string DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, DWORD vertexCount, DWORD flags = 0);
std::string DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, const std::string &buffer, DWORD startVertex,
                                   DWORD vertexCount, DWORD indexCount, DWORD flags = 0);
std::string BeginScene();
std::string EndScene();

// Names as they appear in the log: "LIGHTING", "COLOROP", "WORLD", "TRIANGLEFAN".
std::string RenderStateName(D3DRENDERSTATETYPE state);
std::string StageStateName(D3DTEXTURESTAGESTATETYPE state);
std::string TransformName(D3DTRANSFORMSTATETYPE state);
std::string PrimitiveName(D3DPRIMITIVETYPE type);
} // namespace Call
