// Scene loading: a scene file with the object files it names, loaded from
// plain files and again from a cached archive with compressed members, and
// every track of the loaded scene evaluated at its first and last frame.
// The objects' vertex buffers are memory buffers of a stand-in Direct3D, so
// that a scene with objects loads to its end as it would with a display.
//
// The input is the scene text, then one part per further file, each begun
// by a line "==> NAME" (NAME cut to 12 characters of letters, digits, '.',
// '-' and '_').
#include "fuzz/FuzzSupport.h"

#include "display/DisplayState.h"
#include "platform/d3d/VertexFormat.h"
#include "render/MeshBuffer.h"
#include "scene/Keyframes.h"
#include "scene/Scene.h"
#include "scene/SceneLoader.h"
#include "tools/vdisk/ArchiveWriter.h"
#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"
#include "vdisk/VirtualDisk.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A vertex buffer in memory, freed by its one Release.
class MemoryVertexBuffer final : public IDirect3DVertexBuffer7 {
public:
    // Sizes the byte store as vertex count times the stride of the vertex format, so 100 vertices
    // of stride 32 take 3200 bytes; the description is kept whole for GetVertexBufferDesc.
    MemoryVertexBuffer(const D3DVERTEXBUFFERDESC &desc, DWORD stride)
        : desc_(desc), bytes_(static_cast<size_t>(desc.dwNumVertices) * stride)
    {
    }

    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    // AddRef does not count, and this deletes the object on each call.
    uint32_t Release() override
    {
        delete this;
        return 0;
    }
    // Every lock hands out the whole store with its size in bytes, whatever range flags are given,
    // so Unlock has nothing to undo.
    HRESULT Lock(DWORD, void **data, DWORD *size) override
    {
        *data = bytes_.data();
        *size = static_cast<DWORD>(bytes_.size());
        return D3D_OK;
    }
    HRESULT Unlock() override { return D3D_OK; }
    HRESULT Optimize(IDirect3DDevice7 *, DWORD) override { return D3D_OK; }
    HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC *desc) override
    {
        *desc = desc_;
        return D3D_OK;
    }

private:
    D3DVERTEXBUFFERDESC desc_;
    std::vector<uint8_t> bytes_;
};

// Direct3D as far as a scene load uses it: vertex buffers of the size their
// vertex format asks for.
class MemoryDirect3D final : public IDirect3D7 {
public:
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7, void *) override { return DDERR_UNSUPPORTED; }
    HRESULT EnumZBufferFormats(REFCLSID, LPD3DENUMPIXELFORMATSCALLBACK, void *) override
    {
        return DDERR_UNSUPPORTED;
    }
    HRESULT CreateDevice(REFCLSID, IDirectDrawSurface7 *, IDirect3DDevice7 **) override { return DDERR_UNSUPPORTED; }
    // A null argument or a format DescribeVertexFormat rejects gives DDERR_INVALIDPARAMS;
    // otherwise the caller gets a new buffer it frees through Release. The flags argument is not
    // read.
    HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC *desc, IDirect3DVertexBuffer7 **buffer, DWORD) override
    {
        VertexLayout layout{};
        if (desc == nullptr || buffer == nullptr || !DescribeVertexFormat(desc->dwFVF, &layout))
            return DDERR_INVALIDPARAMS;
        *buffer = new MemoryVertexBuffer(*desc, layout.stride);
        return D3D_OK;
    }
};

// The one static object outlives each input, but the display pointer is set again on every run
// before any load.
void InstallMemoryDirect3D()
{
    static MemoryDirect3D direct3D;
    TheDisplay.Direct3D = &direct3D;
}

// The mark starts with a newline, so a header counts only at the start of a line, and the newline
// before it is not part of the previous file.
constexpr std::string_view kPartMark = "\n==> ";
constexpr const char *kSceneName = "scene.lws";
constexpr size_t kLongestName = 12;

struct InputFile {
    std::string name;
    std::string_view data;
};

// Cuts to 12 characters first, then drops the rest, so "../a b.lws" gives "..ab.lws" and a name
// can end up shorter or empty.
std::string SafeName(std::string_view text)
{
    std::string name;
    for (char c : text.substr(0, kLongestName))
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_')
            name += c;
    return name;
}

// The prefix test is rfind at position 0. The scene file is listed first, so a part named
// scene.lws is refused and the first part of any name wins.
bool Usable(const std::vector<InputFile> &files, const std::string &name)
{
    if (name.empty() || name[0] == '.' || name.rfind("fuzz.vdk", 0) == 0)
        return false;
    for (const InputFile &file : files)
        if (file.name == name)
            return false;
    return true;
}

// Text before the first mark, or all of it with no mark, is the scene. A part's data runs to the
// next mark or the end, so "S\n==> a.lwo\nX" gives scene "S" and a.lwo "X". A refused name skips
// only its own data; a header with no newline ends the split.
std::vector<InputFile> SplitInput(std::string_view input)
{
    std::vector<InputFile> files;
    size_t mark = input.find(kPartMark);
    files.push_back({kSceneName, input.substr(0, mark)});
    while (mark != std::string_view::npos) {
        size_t nameStart = mark + kPartMark.size();
        size_t nameEnd = input.find('\n', nameStart);
        if (nameEnd == std::string_view::npos)
            break;
        size_t dataStart = nameEnd + 1;
        mark = input.find(kPartMark, dataStart);
        std::string name = SafeName(input.substr(nameStart, nameEnd - nameStart));
        if (Usable(files, name))
            files.push_back({name, input.substr(dataStart, mark == std::string_view::npos ? mark : mark - dataStart)});
    }
    return files;
}

// The scene's frame numbers are converted to float for the evaluator.
void Evaluate(Motion &motion, const Scene &scene)
{
    EvaluateMotion(motion, static_cast<float>(scene.firstFrame));
    EvaluateMotion(motion, static_cast<float>(scene.lastFrame));
}

// Walks the node list; other node kinds are passed over.
void EvaluateTracks(Scene &scene)
{
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next) {
        if (ObjectNode *object = NodeAs<ObjectNode>(node)) {
            Evaluate(object->motion, scene);
            Evaluate(object->morph, scene);
        } else if (CameraNode *camera = NodeAs<CameraNode>(node)) {
            Evaluate(camera->motion, scene);
            Evaluate(camera->zoom.track, scene);
        } else if (NullNode *null = NodeAs<NullNode>(node)) {
            Evaluate(null->motion, scene);
        } else if (LightNode *light = NodeAs<LightNode>(node)) {
            Evaluate(light->motion, scene);
            Evaluate(light->intensity.track, scene);
            Evaluate(light->range.track, scene);
        }
    }
}

// Tracks are evaluated only when RunEngine reports success; FreeScene runs either way, with a null
// handle if the load never set one.
void LoadAndFree()
{
    void *handle = nullptr;
    if (RunEngine([&] { LoadSceneForDrawing(&handle, kSceneName); }))
        EvaluateTracks(*static_cast<Scene *>(handle));
    FreeScene(static_cast<Scene *>(handle));
}

// The access mode is set after the files are written and before the load; the files are removed
// afterwards, so the archive pass runs with only the archive on disk.
void FromPlainFiles(const std::vector<InputFile> &files)
{
    for (const InputFile &file : files)
        WriteInputFile(file.name.c_str(), file.data.data(), file.data.size());
    TheFileAccess.Mode = PlainFiles;
    LoadAndFree();
    for (const InputFile &file : files)
        RemoveInputFile(file.name.c_str());
}

// Every member is stored with its flag set to true. The scene loads only if the disk opens, and
// file access is reset in both cases.
void FromCachedArchive(const std::vector<InputFile> &files)
{
    std::vector<ArchiveMember> members;
    for (const InputFile &file : files)
        members.push_back({file.name, {file.data.begin(), file.data.end()}, true});
    std::vector<uint8_t> archive = BuildArchive(members);
    WriteInputFile(FuzzArchivePath(), archive.data(), archive.size());
    TheFileAccess.Mode = ArchiveCached;
    if (OpenVirtualDisk(FuzzArchivePath()))
        LoadAndFree();
    ResetFileAccess();
}

} // namespace

// Both passes load the same split input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzWorkFolder folder;
    InstallMemoryDirect3D();
    std::vector<InputFile> files = SplitInput({reinterpret_cast<const char *>(data), size});
    FromPlainFiles(files);
    FromCachedArchive(files);
    return 0;
}
