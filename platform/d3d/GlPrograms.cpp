#include "platform/d3d/GlPrograms.h"

#include "interface/FatalError.h"

#include <cstdio>
#include <string>

namespace {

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
    DWORD selector = arg & 0xF;
    return selector <= D3DTA_SPECULAR ? selector : D3DTA_CURRENT;
}

// The stages as they affect the picture: nothing after a disabled colour operation.
void NormalStages(const ProgramOptions &options, TextureStageOps stages[2])
{
    bool enabled = true;
    for (int i = 0; i < 2; ++i) {
        const TextureStageOps &in = options.stages[i];
        TextureStageOps &out = stages[i];
        out = TextureStageOps{D3DTOP_DISABLE, 0, 0, D3DTOP_DISABLE, 0, 0};
        enabled = enabled && NormalOp(in.colorOp) != D3DTOP_DISABLE;
        if (!enabled)
            continue;
        out.colorOp = NormalOp(in.colorOp);
        out.colorArg1 = NormalArg(in.colorArg1);
        out.colorArg2 = NormalArg(in.colorArg2);
        out.alphaOp = NormalOp(in.alphaOp);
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
        return "mix(" + b + ", " + a + ", v_diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + b + ", " + a + ", texel.a)";
    default:
        return std::string("current") + components;
    }
}

bool ReadsTexture(const TextureStageOps &stage)
{
    return stage.colorArg1 == D3DTA_TEXTURE || stage.colorArg2 == D3DTA_TEXTURE ||
           stage.alphaArg1 == D3DTA_TEXTURE || stage.alphaArg2 == D3DTA_TEXTURE ||
           stage.colorOp == D3DTOP_BLENDTEXTUREALPHA || stage.alphaOp == D3DTOP_BLENDTEXTUREALPHA;
}

const char kCommon[] = R"(#version 330 core
layout(std140) uniform Transform {
    mat4 worldViewProjection;
    mat4 world;
    mat4 normalMatrix;
    mat4 textureMatrix[2];
    vec4 viewport;
    vec4 depthRange;
    ivec4 options;
};
)";

const char kLighting[] = R"(
struct Light {
    vec4 diffuse;
    vec4 ambient;
    vec4 position;
    vec4 direction;
    vec4 attenuation;
    vec4 spot;
};
layout(std140) uniform Lighting {
    vec4 materialDiffuse;
    vec4 materialAmbient;
    vec4 materialEmissive;
    vec4 globalAmbient;
    ivec4 lightCount;
    Light lights[8];
};

vec4 LightVertex(vec3 position, vec3 normal, vec4 diffuseMaterial)
{
    vec3 ambient = globalAmbient.rgb;
    vec3 diffuse = vec3(0.0);
    for (int i = 0; i < lightCount.x; ++i) {
        vec3 toLight;
        float attenuation = 1.0;
        float spot = 1.0;
        if (lights[i].position.w == 3.0) {
            vec3 direction = lights[i].direction.xyz;
            float span = length(direction);
            toLight = span > 0.0 ? -direction / span : vec3(0.0);
        } else {
            vec3 offset = lights[i].position.xyz - position;
            float d = length(offset);
            if (d > lights[i].direction.w)
                continue;
            toLight = d > 0.0 ? offset / d : vec3(0.0);
            vec3 factors = lights[i].attenuation.xyz;
            float denominator = factors.x + factors.y * d + factors.z * d * d;
            attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;
            if (lights[i].position.w == 2.0) {
                vec3 axis = lights[i].direction.xyz;
                float rho = length(axis) > 0.0 ? dot(-toLight, normalize(axis)) : 1.0;
                float inner = lights[i].spot.x;
                float outer = lights[i].spot.y;
                if (rho <= outer)
                    spot = 0.0;
                else if (rho < inner)
                    spot = pow((rho - outer) / (inner - outer), lights[i].attenuation.w);
            }
        }
        ambient += lights[i].ambient.rgb * attenuation * spot;
        diffuse += lights[i].diffuse.rgb * max(dot(normal, toLight), 0.0) * attenuation * spot;
    }
    vec3 color = materialEmissive.rgb + materialAmbient.rgb * ambient + diffuseMaterial.rgb * diffuse;
    return clamp(vec4(color, diffuseMaterial.a), 0.0, 1.0);
}
)";

std::string VertexSource(const ProgramOptions &options)
{
    std::string flat = options.flat ? "flat " : "";
    std::string source = kCommon;
    if (options.lighting)
        source += kLighting;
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
    source += R"(    vec2 set0 = options.x == 1 ? a_texCoord1 : a_texCoord0;
    vec2 set1 = options.y == 1 ? a_texCoord1 : a_texCoord0;
)";
    if (options.pretransformed) {
        // Pixel centres lie on integers in render-target pixels; OpenGL's lie
        // half a pixel further on. Rows run down both here and in the target.
        source += R"(    float w = a_position.w > 0.0 ? 1.0 / a_position.w : 1.0;
    vec2 ndc = (a_position.xy + 0.5 - viewport.xy) / viewport.zw * 2.0 - 1.0;
    float z = (a_position.z - depthRange.x) * depthRange.z * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, z * w, w);
    v_diffuse = clamp(a_diffuse, 0.0, 1.0);
    v_specular = clamp(a_specular, 0.0, 1.0);
    v_texCoord0 = set0;
    v_texCoord1 = set1;
}
)";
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
    v_texCoord0 = (textureMatrix[0] * vec4(set0, 1.0, 0.0)).xy;
    v_texCoord1 = (textureMatrix[1] * vec4(set1, 1.0, 0.0)).xy;
)";
    if (options.lighting) {
        source += "    vec3 position = (world * vec4(a_position.xyz, 1.0)).xyz;\n";
        source += "    vec3 normal = mat3(normalMatrix) * a_normal;\n";
        source += "    if (options.z != 0 && length(normal) > 0.0)\n";
        source += "        normal = normalize(normal);\n";
        source += std::string("    v_diffuse = LightVertex(position, normal, ") +
                  (options.vertexDiffuse ? "a_diffuse" : "materialDiffuse") + ");\n";
        source += "    v_specular = vec4(0.0);\n";
    } else {
        source += "    v_diffuse = clamp(a_diffuse, 0.0, 1.0);\n";
        source += "    v_specular = clamp(a_specular, 0.0, 1.0);\n";
    }
    source += "}\n";
    return source;
}

std::string FragmentSource(const ProgramOptions &options, const TextureStageOps stages[2])
{
    std::string flat = options.flat ? "flat " : "";
    std::string source = "#version 330 core\n";
    source += flat + "in vec4 v_diffuse;\n" + flat + "in vec4 v_specular;\n";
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
    for (int i = 0; i < 2; ++i) {
        const TextureStageOps &stage = stages[i];
        if (stage.colorOp == D3DTOP_DISABLE)
            break;
        if (ReadsTexture(stage))
            source += "    texel = texture(u_texture" + std::to_string(i) + ", v_texCoord" +
                      std::to_string(i) + ");\n";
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
    const char *text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        char log[4096];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "%s\n%s\n", log, text);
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
    GLuint transform = glGetUniformBlockIndex(program, "Transform");
    if (transform != GL_INVALID_INDEX)
        glUniformBlockBinding(program, transform, kTransformBinding);
    GLuint lighting = glGetUniformBlockIndex(program, "Lighting");
    if (lighting != GL_INVALID_INDEX)
        glUniformBlockBinding(program, lighting, kLightingBinding);
    state.UseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_texture0"), 0);
    glUniform1i(glGetUniformLocation(program, "u_texture1"), 1);
    return program;
}

} // namespace

uint64_t ProgramKey(const ProgramOptions &options)
{
    TextureStageOps stages[2];
    NormalStages(options, stages);
    uint64_t key = 0;
    for (const TextureStageOps &stage : stages) {
        key = key << 5 | stage.colorOp;
        key = key << 3 | stage.colorArg1;
        key = key << 3 | stage.colorArg2;
        key = key << 5 | stage.alphaOp;
        key = key << 3 | stage.alphaArg1;
        key = key << 3 | stage.alphaArg2;
    }
    bool lit = options.lighting && !options.pretransformed;
    key = key << 1 | (options.pretransformed ? 1u : 0u);
    key = key << 1 | (lit ? 1u : 0u);
    key = key << 1 | (lit && options.vertexDiffuse ? 1u : 0u);
    key = key << 1 | (options.flat ? 1u : 0u);
    return key;
}

GLuint GlPrograms::Get(const ProgramOptions &options, uint64_t key, GlState &state)
{
    auto found = programs_.find(key);
    if (found != programs_.end())
        return found->second;
    ProgramOptions normal = options;
    normal.lighting = options.lighting && !options.pretransformed;
    TextureStageOps stages[2];
    NormalStages(options, stages);
    GLuint program = Link(VertexSource(normal), FragmentSource(normal, stages), state);
    programs_.emplace(key, program);
    return program;
}

void GlPrograms::Destroy(GlState &state)
{
    for (auto &entry : programs_)
        state.DeleteProgram(entry.second);
    programs_.clear();
}
