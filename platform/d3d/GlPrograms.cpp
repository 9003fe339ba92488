/*
 * Builds GLSL programs that imitate the Direct3D 7 fixed-function pipeline for one ProgramOptions,
 * and caches them under a 64-bit key. ProgramKey first reduces the texture-stage cascade with
 * NormalStages and then packs only the options that change the generated source, so option sets
 * that draw alike share one program. On a miss, Get reduces the options the same way, writes
 * vertex and fragment source, compiles and links it, and looks up the uniform locations. Any
 * compile or link failure ends the program through FatalError. Destroy deletes every cached
 * program, so a later Get builds afresh.
 */
#include "platform/d3d/GlPrograms.h"

#include "base/FatalError.h"

#include <cstdio>
#include <string>

namespace {

// The operations OpExpression can write. Together with DISABLE, each fits in the four bits
// ProgramKey gives an operation.
bool Implemented(DWORD op)
{
    switch (op) {
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
    case D3DTOP_ADD:
    case D3DTOP_ADDSIGNED:
    case D3DTOP_SUBTRACT:
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
        return true;
    default:
        return false;
    }
}

// Operations this layer does not implement end the cascade, as DISABLE does.
DWORD NormalOp(DWORD op)
{
    return Implemented(op) ? op : static_cast<DWORD>(D3DTOP_DISABLE);
}

// Argument selectors; modifier bits are not implemented and unknown selectors read CURRENT.
DWORD NormalArg(DWORD arg)
{
    // The low four bits select the argument, and the modifier bits above them are dropped. DIFFUSE
    // through SPECULAR are 0 to 4 and fit ProgramKey's three bits. For example, 0x12 becomes
    // TEXTURE (2) and 0x07 becomes CURRENT.
    DWORD selector = arg & 0xF;
    return selector <= D3DTA_SPECULAR ? selector : D3DTA_CURRENT;
}

// The stages as they affect the picture: nothing after a disabled colour operation.
void NormalStages(const ProgramOptions &options, TextureStageOps stages[2])
{
    // Once a stage's colour operation is disabled, enabled stays false, so stage 1 after a
    // disabled stage 0 is disabled too.
    bool enabled = true;
    for (int i = 0; i < 2; ++i) {
        const TextureStageOps &in = options.stages[i];
        TextureStageOps &out = stages[i];
        // Every field is reset first, so fields a disabled stage ignores never give equal cascades
        // different keys.
        out = TextureStageOps{D3DTOP_DISABLE, 0, 0, D3DTOP_DISABLE, 0, 0};
        enabled = enabled && NormalOp(in.colorOp) != D3DTOP_DISABLE;
        if (!enabled)
            continue;
        out.colorOp = NormalOp(in.colorOp);
        out.colorArg1 = NormalArg(in.colorArg1);
        out.colorArg2 = NormalArg(in.colorArg2);
        out.alphaOp = NormalOp(in.alphaOp);
        // A disabled alpha operation keeps zero arguments. OpExpression then passes current.a
        // through unchanged.
        if (out.alphaOp != D3DTOP_DISABLE) {
            out.alphaArg1 = NormalArg(in.alphaArg1);
            out.alphaArg2 = NormalArg(in.alphaArg2);
        }
    }
}

const char *ArgExpression(DWORD arg)
{
    switch (arg) {
    case D3DTA_DIFFUSE:
        return "v_diffuse";
    case D3DTA_TEXTURE:
        return "texel";
    case D3DTA_TFACTOR:
        // The texture factor is written as constant white; no uniform carries it.
        return "vec4(1.0)";
    case D3DTA_SPECULAR:
        return "v_specular";
    default:
        return "current";
    }
}

// The expression of op on the arguments' components (".rgb" or ".a").
std::string OpExpression(DWORD op, DWORD arg1, DWORD arg2, const char *components)
{
    std::string a = std::string(ArgExpression(arg1)) + components;
    std::string b = std::string(ArgExpression(arg2)) + components;
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a;
    case D3DTOP_SELECTARG2:
        return b;
    case D3DTOP_MODULATE:
        return a + " * " + b;
    case D3DTOP_MODULATE2X:
        return "2.0 * " + a + " * " + b;
    case D3DTOP_MODULATE4X:
        return "4.0 * " + a + " * " + b;
    case D3DTOP_ADD:
        return a + " + " + b;
    case D3DTOP_ADDSIGNED:
        return a + " + " + b + " - 0.5";
    case D3DTOP_SUBTRACT:
        return a + " - " + b;
    case D3DTOP_BLENDDIFFUSEALPHA:
        // mix(b, a, alpha) gives arg1 at alpha 1 and arg2 at alpha 0, which is arg1*alpha +
        // arg2*(1-alpha).
        return "mix(" + b + ", " + a + ", v_diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + b + ", " + a + ", texel.a)";
    // Reached for DISABLE, which leaves the running value as it is.
    default:
        return std::string("current") + components;
    }
}

bool ReadsTexture(const TextureStageOps &stage)
{
    // A stage samples its texture only when this holds. BLENDTEXTUREALPHA reads texel.a even when
    // neither argument is TEXTURE.
    return stage.colorArg1 == D3DTA_TEXTURE || stage.colorArg2 == D3DTA_TEXTURE ||
           stage.alphaArg1 == D3DTA_TEXTURE || stage.alphaArg2 == D3DTA_TEXTURE ||
           stage.colorOp == D3DTOP_BLENDTEXTUREALPHA || stage.alphaOp == D3DTOP_BLENDTEXTUREALPHA;
}

// Only the vertex shader starts with these. The three matrices share one array and are reached
// through the macros, and options.z is read there to choose normalising.
const char kCommon[] = R"(uniform mat4 transforms[3];
#define worldViewProjection transforms[0]
#define world transforms[1]
#define normalMatrix transforms[2]
uniform mat4 textureMatrix[2];
uniform vec4 viewport;
uniform vec4 depthRange;
uniform ivec4 options;
)";

// lightData holds the vectors of the program's own lights only: OpenGL
// copies a program's whole uniform block for every draw that changed any of
// it, so its size is paid once per object.
std::string LightingUniforms(const ProgramOptions &options)
{
    // At least one light's worth of vectors is declared, so the array never has size zero. With
    // lightCount 3 it holds 3 * kLightVectors vectors.
    int vectors = std::max(options.lightCount, 1) * kLightVectors;
    return R"(
uniform vec4 materialDiffuse;
uniform vec4 materialAmbient;
uniform vec4 baseColor;
uniform vec4 lightData[)" + std::to_string(vectors) + "];\n";
}

// The spot factor of the positional light whose vectors start at base, 1 for a point light.
const char kSpotFactor[] = R"(
float SpotFactor(int base, vec3 toLight)
{
    if (lightData[base + 3].w == 0.0)
        return 1.0;
    float rho = dot(-toLight, lightData[base + 3].xyz);
    float inner = lightData[base + 5].x;
    float outer = lightData[base + 5].y;
    if (rho <= outer)
        return 0.0;
    if (rho >= inner)
        return 1.0;
    return pow((rho - outer) / (inner - outer), lightData[base + 4].w);
}
)";

// Per-vertex lighting with each enabled light written out: directional
// lights cost one dot product, positional ones distance, range and attenuation.
std::string LightingFunction(const ProgramOptions &options)
{
    std::string source = LightingUniforms(options);
    if (options.spotLights)
        source += kSpotFactor;
    source += R"(
vec4 LightVertex(vec3 position, vec3 normal, vec4 diffuseMaterial)
{
    vec3 ambient = vec3(0.0);
    vec3 diffuse = vec3(0.0);
)";
    // The loop is unrolled into the source, with each light's base index written as a literal. The
    // vectors read are: 0 diffuse colour, 1 ambient, 2 position plus range in w, 3 direction plus
    // a spot flag in w, 4 attenuation plus falloff in w, 5 the spot limits.
    for (int i = 0; i < options.lightCount; ++i) {
        int base = i * kLightVectors;
        auto vector = [base](int k) { return "lightData[" + std::to_string(base + k) + "]"; };
        // A set bit in directionalMask makes light i directional. Such a light adds only diffuse
        // light from vector 3 as given, with no range, attenuation or ambient term.
        if ((options.directionalMask & (1u << i)) != 0) {
            source += "    diffuse += " + vector(0) + ".rgb * max(dot(normal, " + vector(3) + ".xyz), 0.0);\n";
            continue;
        }
        source += "    {\n";
        source += "        vec3 offset = " + vector(2) + ".xyz - position;\n";
        source += "        float d = length(offset);\n";
        // A vertex beyond the range in w gets nothing from this light.
        source += "        if (d <= " + vector(2) + ".w) {\n";
        // At zero distance the direction is zero instead of a division by zero.
        source += "            vec3 toLight = d > 0.0 ? offset / d : vec3(0.0);\n";
        source += "            vec3 f = " + vector(4) + ".xyz;\n";
        source += "            float denominator = f.x + f.y * d + f.z * d * d;\n";
        // A zero or negative denominator leaves the light unattenuated rather than dividing by it.
        source += "            float attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;\n";
        if (options.spotLights)
            source += "            attenuation *= SpotFactor(" + std::to_string(base) + ", toLight);\n";
        source += "            ambient += " + vector(1) + ".rgb * attenuation;\n";
        source += "            diffuse += " + vector(0) + ".rgb * max(dot(normal, toLight), 0.0) * attenuation;\n";
        source += "        }\n    }\n";
    }
    // The ambient and diffuse sums are scaled by their materials, added to baseColor, and clamped.
    // Alpha comes from the diffuse material unchanged.
    source += R"(    vec3 color = baseColor.rgb + materialAmbient.rgb * ambient + diffuseMaterial.rgb * diffuse;
    return clamp(vec4(color, diffuseMaterial.a), 0.0, 1.0);
}
)";
    return source;
}

bool HasPositionalLights(const ProgramOptions &options)
{
    // Takes the low lightCount bits as a mask. Any clear bit is a positional light. With 3 lights
    // and mask 0b101, the result is true. With 0 lights the mask is empty and the result is false.
    uint32_t all = (1u << options.lightCount) - 1u;
    return (options.directionalMask & all) != all;
}

std::string VertexSource(const ProgramOptions &options)
{
    // The same qualifier is written on both sides, so the interfaces of the two stages match.
    std::string flat = options.flat ? "flat " : "";
    std::string source = kCommon;
    if (options.lighting)
        source += LightingFunction(options);
    source += R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_diffuse;
layout(location = 3) in vec4 a_specular;
layout(location = 4) in vec2 a_texCoord0;
layout(location = 5) in vec2 a_texCoord1;
)";
    source += flat + "out vec4 v_diffuse;\n" + flat + "out vec4 v_specular;\n";
    source += "out vec2 v_texCoord0;\nout vec2 v_texCoord1;\n\nvoid main()\n{\n";
    // Colours arrive as the bytes of a D3DCOLOR in memory: blue, green, red, alpha.
    source += "    vec4 diffuse = a_diffuse.bgra;\n    vec4 specular = a_specular.bgra;\n";
    // Chosen here rather than by a uniform: a mesh with one coordinate set
    // then never reads the second, which OpenGL would otherwise supply from
    // its current value on every draw.
    for (int i = 0; i < 2; ++i)
        source += "    vec2 set" + std::to_string(i) + " = a_texCoord" + (options.coordinateSet[i] == 1 ? "1" : "0") +
                  ";\n";
    // The position is in render-target pixels, with viewport.xy as its origin and viewport.zw as
    // its size. For a 640-wide viewport at 0, x = 0 maps to 0.5/640*2-1. Multiplying by w, the
    // reciprocal of the vertex's w, keeps interpolation perspective-correct.
    if (options.pretransformed) {
        // Pixel centres lie on integers in render-target pixels; OpenGL's lie
        // half a pixel further on. Rows run down both here and in the target.
        source += R"(    float w = a_position.w > 0.0 ? 1.0 / a_position.w : 1.0;
    vec2 ndc = (a_position.xy + 0.5 - viewport.xy) / viewport.zw * 2.0 - 1.0;
    float z = (a_position.z - depthRange.x) * depthRange.z * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, z * w, w);
    v_diffuse = clamp(diffuse, 0.0, 1.0);
    v_specular = clamp(specular, 0.0, 1.0);
    v_texCoord0 = set0;
    v_texCoord1 = set1;
}
)";
        // The pretransformed path ends here: no transforms, texture matrices or lighting.
        return source;
    }
    // Row vectors times row-major matrices: the matrices go in untransposed and
    // multiply from the left. Clip-space y is turned over so that row 0 of
    // every render target is the top, the half-pixel offset puts pixel centres
    // on integers, and depth 0..w becomes OpenGL's -w..w.
    source += R"(    vec4 clip = worldViewProjection * vec4(a_position.xyz, 1.0);
    clip.y = -clip.y;
    clip.xy += clip.w / viewport.zw;
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
)";
    // Each coordinate goes in as (s, t, 1, 0), so the matrix's third row adds its offset.
    for (int i = 0; i < 2; ++i) {
        std::string n = std::to_string(i);
        source += options.textureTransform[i]
                      ? "    v_texCoord" + n + " = (textureMatrix[" + n + "] * vec4(set" + n + ", 1.0, 0.0)).xy;\n"
                      : "    v_texCoord" + n + " = set" + n + ";\n";
    }
    if (options.lighting) {
        // Only positional lights read the world position. Directional ones get zero and save a
        // matrix product.
        source += HasPositionalLights(options) ? "    vec3 position = (world * vec4(a_position.xyz, 1.0)).xyz;\n"
                                               : "    vec3 position = vec3(0.0);\n";
        source += "    vec3 normal = mat3(normalMatrix) * a_normal;\n";
        // The max keeps a zero-length normal from reaching inversesqrt(0).
        source += "    if (options.z != 0)\n";
        source += "        normal *= inversesqrt(max(dot(normal, normal), 1e-30));\n";
        source += std::string("    v_diffuse = LightVertex(position, normal, ") +
                  (options.vertexDiffuse ? "diffuse" : "materialDiffuse") + ");\n";
        // When lit, the vertex produces no specular colour.
        source += "    v_specular = vec4(0.0);\n";
    } else {
        source += "    v_diffuse = clamp(diffuse, 0.0, 1.0);\n";
        source += "    v_specular = clamp(specular, 0.0, 1.0);\n";
    }
    source += "}\n";
    return source;
}

std::string FragmentSource(const ProgramOptions &options, const TextureStageOps stages[2])
{
    std::string flat = options.flat ? "flat " : "";
    std::string source = flat + "in vec4 v_diffuse;\n" + flat + "in vec4 v_specular;\n";
    source += R"(in vec2 v_texCoord0;
in vec2 v_texCoord1;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
out vec4 o_color;

void main()
{
    vec4 current = v_diffuse;
    vec4 texel = vec4(1.0);
    vec4 result;
)";
    // Stops at the first disabled stage. After NormalStages, every later stage is disabled too.
    for (int i = 0; i < 2; ++i) {
        const TextureStageOps &stage = stages[i];
        if (stage.colorOp == D3DTOP_DISABLE)
            break;
        if (ReadsTexture(stage))
            source += "    texel = texture(u_texture" + std::to_string(i) + ", v_texCoord" +
                      std::to_string(i) + ");\n";
        // Each stage's result is clamped to 0..1 before the next stage reads it as current.
        source += "    result.rgb = clamp(" +
                  OpExpression(stage.colorOp, stage.colorArg1, stage.colorArg2, ".rgb") +
                  ", 0.0, 1.0);\n";
        source += "    result.a = clamp(" +
                  OpExpression(stage.alphaOp, stage.alphaArg1, stage.alphaArg2, ".a") +
                  ", 0.0, 1.0);\n";
        source += "    current = result;\n";
    }
    source += "    o_color = current;\n}\n";
    return source;
}

GLuint Compile(GLenum kind, const std::string &source)
{
    GLuint shader = glCreateShader(kind);
    // kGlslPrologue goes first as its own string, so the generated source carries no header of its
    // own.
    const char *texts[] = {kGlslPrologue, source.c_str()};
    glShaderSource(shader, 2, texts, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        char log[4096];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        // The log, the full source and the prologue are printed before FatalError, to show what
        // failed.
        std::fprintf(stderr, "%s\n%s%s\n", log, kGlslPrologue, source.c_str());
        FatalError("Can't Build The OpenGL Shaders");
    }
    return shader;
}

GLuint Link(const std::string &vertexSource, const std::string &fragmentSource, GlState &state)
{
    GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The shaders are only marked for deletion while attached, and go with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[4096];
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "%s\n", log);
        FatalError("Can't Build The OpenGL Shaders");
    }
    // glUniform1i acts on the program in use, so it is bound through state, which keeps the
    // state's record in step.
    state.UseProgram(program);
    // The two samplers are bound to texture units 0 and 1 once, at link time.
    glUniform1i(glGetUniformLocation(program, "u_texture0"), 0);
    glUniform1i(glGetUniformLocation(program, "u_texture1"), 1);
    return program;
}

} // namespace

// Each stage takes 4+3+3+4+3+3 = 20 bits, 40 for both. The options add 4+8+1+2+1+1+1+1+2 = 21
// bits, 61 in all, so nothing is shifted out of the 64.
uint64_t ProgramKey(const ProgramOptions &options)
{
    TextureStageOps stages[2];
    NormalStages(options, stages);
    uint64_t key = 0;
    for (const TextureStageOps &stage : stages) {
        key = key << 4 | stage.colorOp;
        key = key << 3 | stage.colorArg1;
        key = key << 3 | stage.colorArg2;
        key = key << 4 | stage.alphaOp;
        key = key << 3 | stage.alphaArg1;
        key = key << 3 | stage.alphaArg2;
    }
    // Pretransformed vertices are never lit, so lighting and its light fields do not split their
    // keys.
    bool lit = options.lighting && !options.pretransformed;
    int lights = lit ? options.lightCount : 0;
    key = key << 4 | static_cast<uint64_t>(lights);
    // Mask bits at or above the light count are cleared and do not split keys.
    key = key << 8 | (options.directionalMask & ((1u << lights) - 1u));
    key = key << 1 | (lights > 0 && options.spotLights ? 1u : 0u);
    for (bool transform : options.textureTransform)
        key = key << 1 | (transform && !options.pretransformed ? 1u : 0u);
    key = key << 1 | (options.pretransformed ? 1u : 0u);
    key = key << 1 | (lit ? 1u : 0u);
    key = key << 1 | (lit && options.vertexDiffuse ? 1u : 0u);
    key = key << 1 | (options.flat ? 1u : 0u);
    for (uint8_t set : options.coordinateSet)
        key = key << 1 | (set == 1 ? 1u : 0u);
    return key;
}

// key must be ProgramKey of these same options. Programs are stored behind unique_ptr, so a
// returned reference stays valid as the map grows.
GlProgram &GlPrograms::Get(const ProgramOptions &options, uint64_t key, GlState &state)
{
    auto found = programs_.find(key);
    if (found != programs_.end())
        return *found->second;
    // The same reduction ProgramKey applies, so the source depends only on what the key records.
    ProgramOptions normal = options;
    normal.lighting = options.lighting && !options.pretransformed;
    normal.lightCount = normal.lighting ? options.lightCount : 0;
    normal.spotLights = normal.lightCount > 0 && options.spotLights;
    TextureStageOps stages[2];
    NormalStages(options, stages);
    auto program = std::make_unique<GlProgram>();
    GLuint name = Link(VertexSource(normal), FragmentSource(normal, stages), state);
    // A uniform the program lacks, such as lightData when unlit, gives location -1.
    auto at = [name](const char *uniform) { return glGetUniformLocation(name, uniform); };
    *program = GlProgram{name,
                         at("transforms"),
                         at("textureMatrix"),
                         at("viewport"),
                         at("depthRange"),
                         at("options"),
                         at("materialDiffuse"),
                         at("materialAmbient"),
                         at("baseColor"),
                         at("lightData"),
                         0,
                         0,
                         0};
    GlProgram &stored = *program;
    programs_.emplace(key, std::move(program));
    return stored;
}

void GlPrograms::Destroy(GlState &state)
{
    // Programs are deleted through state, so its record of the program in use stays correct.
    for (auto &entry : programs_)
        state.DeleteProgram(entry.second->name);
    programs_.clear();
}
