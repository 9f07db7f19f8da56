#include "engine/render/GLRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/Overdraw.h"
#include "engine/render/QualitySettings.h"

namespace engine {
namespace {

// GUI positions are pixels with the origin at the top left, so y is flipped on the way to clip
// space. On an 800 x 600 screen the point (200, 150) becomes (-0.5, 0.5).
constexpr const char* kGuiVS = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Texture times vertex colour. A batch without a texture is given the white texel by Tex, so its
// vertex colour comes out unchanged.
constexpr const char* kGuiFS = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUV) * vColor; }
)";

// Skinning matrices arrive as three rows each (the last row of an affine matrix is implied), so
// 64 bones fit the 256 uniform vectors every GLES 3 device offers.
constexpr const char* kSceneVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aJoints;
layout(location = 5) in vec4 aWeights;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform bool uSkinned;
uniform vec4 uBones[192];
uniform vec3 uCamPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vRel;
mat4 bone(float j) {
  int i = int(j) * 3;
  vec4 r0 = uBones[i], r1 = uBones[i + 1], r2 = uBones[i + 2];
  return mat4(r0.x, r1.x, r2.x, 0.0, r0.y, r1.y, r2.y, 0.0, r0.z, r1.z, r2.z, 0.0, r0.w, r1.w, r2.w, 1.0);
}
void main() {
  mat4 m = uModel;
  if (uSkinned) {
    m = bone(aJoints.x) * aWeights.x + bone(aJoints.y) * aWeights.y + bone(aJoints.z) * aWeights.z +
        bone(aJoints.w) * aWeights.w;
  }
  vec4 world = m * vec4(aPos, 1.0);
  vNormal = mat3(m) * aNormal;
  vUV = aUV;
  vColor = aColor;
  vRel = world.xyz - uCamPos;
  gl_Position = uViewProj * world;
}
)";

// uMode: 0 lit, 1 unlit, 2 lit cutout, 3 particle (2 x tint x texture x vertex colour).
constexpr const char* kSceneFS = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec4 uTint;
uniform int uMode;
uniform bool uLit;
uniform vec3 uLightDir;
uniform vec4 uLightColor;
uniform vec4 uSky;
uniform vec4 uEquator;
uniform vec4 uGround;
uniform vec4 uFogColor;
uniform vec3 uFog;  // start, end, on
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vRel;
out vec4 fragColor;
vec4 Shade() {
  vec4 tex = texture(uTex, vUV);
  float fog = uFog.z > 0.5 ? clamp((length(vRel) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) : 0.0;
  if (uMode == 3) return 2.0 * uTint * tex * vColor * (1.0 - fog);  // glows fade out in the fog
  vec4 base = tex * uColor;
  if (uMode == 2 && base.a < 0.5) discard;
  vec3 rgb = base.rgb;
  if (uMode != 1) {
    vec3 n = normalize(vNormal);
    vec3 amb = n.y >= 0.0 ? mix(uEquator.rgb, uSky.rgb, n.y) : mix(uEquator.rgb, uGround.rgb, -n.y);
    float d = uLit ? max(dot(n, -uLightDir), 0.0) : 0.0;
    rgb = base.rgb * (amb + uLightColor.rgb * d);
  }
  return vec4(mix(rgb, uFogColor.rgb, fog), base.a);
}
void main() { fragColor = COUNTED(Shade()); }
)";

// Billboards and particles: world-space quads, texture x vertex colour, faded by the fog.
constexpr const char* kEffectVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
out vec2 vUV;
out vec4 vColor;
out vec3 vRel;
void main() {
  vUV = aUV;
  vColor = aColor;
  vRel = aPos - uCamPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kEffectFS = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
uniform vec3 uFog;
in vec2 vUV;
in vec4 vColor;
in vec3 vRel;
out vec4 fragColor;
void main() {
  float fog = uFog.z > 0.5 ? clamp((length(vRel) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) : 0.0;
  vec4 c = texture(uTex, vUV) * vColor;
  fragColor = COUNTED(vec4(c.rgb, c.a * (1.0 - fog)));
}
)";

// The sky: the view ray of each pixel picks a colour between the horizon's glow and the deeper
// zenith (or the ground below), with a halo and a disc where the sun is.
// It lies on the far plane, drawn after the opaque geometry where nothing covers it. The triangle
// is flat on the screen, so the far point of each pixel's ray interpolates exactly.
constexpr const char* kSkyVS = R"(#version 300 es
layout(location = 0) in vec2 aPos;
uniform mat4 uInvViewProj;
out vec4 vFar;
void main() {
  vFar = uInvViewProj * vec4(aPos, 1.0, 1.0);
  gl_Position = vec4(aPos, 1.0, 1.0);
}
)";

constexpr const char* kSkyFS = R"(#version 300 es
precision highp float;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec4 uZenith;
uniform vec4 uHorizon;
uniform vec4 uGroundSky;
uniform vec4 uSun;
uniform vec2 uSunShape;  // disc radius (radians), glow strength
in vec4 vFar;
out vec4 fragColor;
void main() {
  vec3 dir = normalize(vFar.xyz / vFar.w - uCamPos);
  float h = dir.y;
  vec3 sky = h >= 0.0 ? mix(uHorizon.rgb, uZenith.rgb, pow(h, 0.6))
                      : mix(uHorizon.rgb, uGroundSky.rgb, smoothstep(0.0, 0.15, -h));
  vec3 toSun = -uSunDir;
  float c = max(dot(dir, toSun), 0.0);
  float glow = uSunShape.y * (pow(c, 12.0) + 0.6 * pow(c, 3.0) * pow(1.0 - abs(h), 8.0));
  float disc = smoothstep(cos(uSunShape.x * 1.5), cos(uSunShape.x), c) * step(-0.02, h);
  fragColor = COUNTED(vec4(sky + uSun.rgb * (glow + disc), 1.0));
}
)";

// The scene drawn at the render scale, stretched over the frame with filtering (uMode 0); in the
// overdraw view its counts as colours (1); the scene's overlay picture, tinted and blended (2).
constexpr const char* kBlitVS = R"(#version 300 es
layout(location = 0) in vec2 aPos;
out vec2 vUV;
void main() {
  vUV = aPos * 0.5 + 0.5;
  gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

constexpr const char* kBlitFS = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
uniform int uMode;
uniform vec4 uTint;
in vec2 vUV;
out vec4 fragColor;
void main() {
  if (uMode == 2) {
    fragColor = texture(uTex, vec2(vUV.x, 1.0 - vUV.y)) * uTint;  // pictures run from the top row
    return;
  }
  vec4 c = texture(uTex, vUV);
  if (uMode == 1) {
    float n = c.r * 255.0;
    float t = clamp((n - 1.0) / 4.0, 0.0, 1.0);
    c = n < 0.5 ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(t, 1.0 - abs(2.0 * t - 1.0), 1.0 - t, 1.0);
  }
  fragColor = vec4(c.rgb, 1.0);
}
)";

// Returns 0 on failure, after logging the driver's message; 0 is never a valid shader name, so
// Link can test for it.
GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log("Renderer - shader compile failed: {}", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The scene's fragment shaders end in COUNTED(colour): the colour itself, or for the overdraw
// view one count (1/255, added up by blending) after the colour's own work, whose discards stay.
std::string Counted(const char* fs, bool count) {
  std::string s = fs;
  size_t at = s.find('\n', s.find("precision")) + 1;
  s.insert(at, count ? "vec4 Count(vec4 c) { return vec4(1.0 / 255.0); }\n#define COUNTED(c) Count(c)\n"
                     : "#define COUNTED(c) (c)\n");
  return s;
}

GLuint Link(const char* vs, const std::string& fs) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs.c_str());
  if (!v || !f) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log("Renderer - shader link failed: {}", log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// One cached upload. The weak pointer does not keep the texture alive, and it lets Tex tell a new
// Texture at a reused address from the one that was uploaded.
struct GLTexture {
  std::weak_ptr<Texture> source;
  GLuint id = 0;
  uint32_t version = 0;
  // The number of halvings the upload was made with. -1 matches no real limit (0 to 3), so a new
  // entry is never taken for a finished upload.
  int limit = -1;
  bool opaque = false;  // every texel has full alpha
  bool broken = false;  // its file did not decode: drawn white, not tried again until it changes
};

// The GL side of one mesh: a vertex array with one buffer per attribute, vbo[k] feeding shader
// location k, and a single index buffer shared by the sub-meshes.
struct GLMesh {
  std::weak_ptr<Mesh> source;
  uint32_t version = 0;
  GLuint vao = 0, ibo = 0;
  GLuint vbo[6] = {};
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first index, count per sub-mesh
};

// Halves an RGBA image (2 x 2 box filter); odd sides keep their last row or column.
std::vector<uint8_t> Halve(const std::vector<uint8_t>& src, int& w, int& h) {
  // A side never shrinks below one texel, so a 4 x 1 image becomes 2 x 1 and then 1 x 1.
  int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
  std::vector<uint8_t> out(static_cast<size_t>(nw) * nh * 4);
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            // The clamp matters once a side is a single texel: the second sample would lie outside
            // the image, so it reads the first one again and the divisor of 4 stays right.
            int sx = std::min(x * 2 + dx, w - 1), sy = std::min(y * 2 + dy, h - 1);
            sum += src[(static_cast<size_t>(sy) * w + sx) * 4 + c];
          }
        // The division truncates: 255, 255, 255 and 254 sum to 1019 and give 254.
        out[(static_cast<size_t>(y) * nw + x) * 4 + c] = static_cast<uint8_t>(sum / 4);
      }
  // The size is passed back through the references, so the caller can feed the result straight
  // into the next halving.
  w = nw;
  h = nh;
  return out;
}

}  // namespace

// Nine packed floats, 36 bytes. Init describes this layout to GL with offsetof and sizeof, so a
// change of type or grouping here needs the matching change to the attribute pointers there.
struct EffectVertex {
  float x, y, z, u, v, r, g, b, a;
};

// The programs of the cameras' passes: the shaded ones, or the counting ones of the overdraw view.
struct ScenePrograms {
  GLuint scene = 0, effect = 0, sky = 0;
  struct {
    GLint model, viewProj, skinned, bones, color, tint, mode, lit, lightDir, lightColor, sky, equator, ground, camPos,
        fogColor, fog;
  } u{};
  struct {
    GLint viewProj, camPos, fog;
  } fx{};
  struct {
    GLint invViewProj, camPos, sunDir, zenith, horizon, ground, sun, shape;
  } k{};

  bool Init(bool count) {
    scene = Link(kSceneVS, Counted(kSceneFS, count));
    effect = Link(kEffectVS, Counted(kEffectFS, count));
    sky = Link(kSkyVS, Counted(kSkyFS, count));
    if (!scene || !effect || !sky) return false;
    glUseProgram(scene);
    glUniform1i(glGetUniformLocation(scene, "uTex"), 0);
    auto su = [this](const char* n) { return glGetUniformLocation(scene, n); };
    u = {su("uModel"), su("uViewProj"), su("uSkinned"), su("uBones"),     su("uColor"), su("uTint"),
         su("uMode"),  su("uLit"),      su("uLightDir"), su("uLightColor"), su("uSky"),   su("uEquator"),
         su("uGround"), su("uCamPos"),  su("uFogColor"), su("uFog")};
    glUseProgram(effect);
    glUniform1i(glGetUniformLocation(effect, "uTex"), 0);
    fx = {glGetUniformLocation(effect, "uViewProj"), glGetUniformLocation(effect, "uCamPos"),
          glGetUniformLocation(effect, "uFog")};
    auto ku = [this](const char* n) { return glGetUniformLocation(sky, n); };
    k = {ku("uInvViewProj"), ku("uCamPos"), ku("uSunDir"), ku("uZenith"),
         ku("uHorizon"),     ku("uGroundSky"), ku("uSun"), ku("uSunShape")};
    return true;
  }
  void Free() {
    for (GLuint p : {scene, effect, sky})
      if (p) glDeleteProgram(p);
    scene = effect = sky = 0;
  }
};

struct GLRenderer::Impl {
  GLuint guiProgram = 0, blitProgram = 0;
  GLint guiScreen = -1, blitMode = -1, blitTint = -1;
  ScenePrograms shaded, counted;  // counted: built when first needed
  const ScenePrograms* sp = &shaded;  // of the passes being drawn
  bool counting = false;              // the passes count their fragments
  GLuint fxVao = 0, fxVbo = 0, fxIbo = 0, skyVao = 0, skyVbo = 0;
  size_t fxQuads = 0;  // quads the index buffer holds
  GLuint dot = 0;
  std::vector<EffectVertex> fxVerts;
  // The multisampled frame the scene and the GUI draw into when anti-aliasing is on; resolved
  // into the window at the end of the frame. Changing the level rebuilds it.
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint resolveFbo = 0, resolveColor = 0;  // single-sampled, of the same format (GLES resolves only so)
  int msSamples = 0, msWidth = 0, msHeight = 0;
  int samples = 0;  // of the current frame
  GLint maxSamples = -1;  // what the driver allows, asked once
  GLuint guiVao = 0, guiVbo = 0, guiIbo = 0;
  size_t guiIndices = 0;  // indices in the GUI's index buffer (the fixed pattern of quads)
  GLuint white = 0;
  int width = 0, height = 0;
  // The scene at the render scale: drawn into sceneFbo (a texture and depth), or into the
  // multisampled sceneMsFbo and resolved into it, then stretched over the frame.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0, sceneMsFbo = 0, sceneMsColor = 0, sceneMsDepth = 0;
  int sceneWidth = 0, sceneHeight = 0, sceneSamples = -1;
  // Where the passes go now: GUI pixels scaled by viewScale, into a target viewHeight high.
  glm::vec2 viewScale{1.0f};
  int viewHeight = 0;
  bool intoSceneTarget = false;
  // The frame's clear to black, left for the first draw that needs it: a scene stretched over
  // the whole frame needs none of its colour, and only scenes drawn into the frame its depth.
  GLbitfield clearPending = 0;
  int drawCalls = 0;
  int frame = 0;
  std::unordered_map<const Texture*, GLTexture> textures;
  std::unordered_map<const Mesh*, GLMesh> meshes;

  // Whether T (already bound by Tex) covers what is under it: no blending needed.
  bool Opaque(const TexturePtr& t) {
    // Only a lookup: null, or a texture that Tex has not seen yet, counts as not opaque, and the
    // caller just keeps blending on.
    auto it = textures.find(t.get());
    return it != textures.end() && it->second.opaque;
  }

  // Returns the GL name to draw with, uploading first if needed. The result is never 0 once Init
  // has made the white texel, which stands in for null, empty and undecodable textures. An upload
  // leaves the texture bound, so callers bind the returned name themselves afterwards.
  GLuint Tex(const TexturePtr& t) {
    if (!t || t->width <= 0 || t->height <= 0) return white;
    GLTexture& g = textures[t.get()];
    // Only mipmapped textures obey the quality limit. Others, such as pixel-exact art without
    // mipmaps, keep their full size at every setting.
    int limit = t->mipmaps ? std::clamp(QualitySettings::masterTextureLimit, 0, 3) : 0;
    // A hit needs the same object, version and limit. A changed limit thus causes a new upload
    // into the same GL name.
    if (g.id && g.source.lock() == t && g.version == t->version && g.limit == limit) return g.id;
    // The limit is left out of this test, since a lower resolution cannot make an undecodable
    // picture readable.
    if (g.broken && g.source.lock() == t && g.version == t->version) return white;
    // This must come after the cache tests: the pixels are dropped after an upload, so loading
    // them may mean decoding the file again.
    if (!t->LoadPixels()) {
      if (t->png) Log("Renderer - texture {} does not decode; drawn white", t->name);
      g.broken = true;
      g.source = t;
      g.version = t->version;
      return white;
    }
    g.broken = false;
    if (!g.id) glGenTextures(1, &g.id);
    g.opaque = true;
    // Looks at every fourth byte, the alpha, and stops at the first one below 255. One translucent
    // texel is enough to need blending.
    for (size_t k = 3; k < t->pixels.size() && g.opaque; k += 4) g.opaque = t->pixels[k] == 255;
    g.source = t;
    g.version = t->version;
    g.limit = limit;
    glBindTexture(GL_TEXTURE_2D, g.id);
    int w = t->width, h = t->height;
    std::vector<uint8_t> scaled;
    const uint8_t* px = t->pixels.data();
    // Each step halves both sides, so limit 2 uploads a 256 x 256 picture at 64 x 64. It stops
    // early at 1 x 1. The first pass reads the original pixels, the later ones the previous
    // result.
    for (int i = 0; i < limit && (w > 1 || h > 1); ++i) {
      scaled = Halve(scaled.empty() ? t->pixels : scaled, w, h);
      px = scaled.data();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    bool linear = t->filter == Texture::Filter::Linear;
    // The mipmaps are built from the level just uploaded, so this has to follow glTexImage2D. A
    // mipmapped min filter without them would leave the texture incomplete.
    if (t->mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    t->mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                               : (linear ? GL_LINEAR : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    GLint wrap = t->wrap == Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // The GL copy is the one drawn; a picture read from a file decodes again if it must be
    // uploaded anew (another texture limit, another renderer).
    t->DropPixels();
    return g.id;
  }

  // Fills one attribute of the bound vertex array. A stream whose length differs from the vertex
  // count is not used, since GL could read past its end; the shader then sees the constant
  // fallback at every vertex.
  template <typename T>
  static void Buffer(GLuint vbo, GLuint loc, const std::vector<T>& data, GLint comps, GLenum type, size_t count,
                     glm::vec4 fallback) {
    if (data.size() == count && count > 0) {
      glBindBuffer(GL_ARRAY_BUFFER, vbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, comps, type, GL_FALSE, 0, nullptr);
    } else {
      glDisableVertexAttribArray(loc);
      // This constant belongs to the GL context, not to the vertex array. It still holds when the
      // mesh is drawn later because MeshOf passes the same fallback for a location with every
      // mesh.
      glVertexAttrib4f(loc, fallback.x, fallback.y, fallback.z, fallback.w);
    }
  }

  // Returns the cached upload, refreshed if the mesh is new or its version has changed. The
  // pointer leads into the map and is valid until Collect erases the entry. A refresh unbinds the
  // vertex array, so callers bind it after this call.
  GLMesh* MeshOf(const MeshPtr& m) {
    GLMesh& g = meshes[m.get()];
    if (g.vao && g.source.lock() == m && g.version == m->version) return &g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(6, g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    g.source = m;
    g.version = m->version;
    glBindVertexArray(g.vao);
    size_t n = m->positions.size();
    Buffer(g.vbo[0], 0, m->positions, 3, GL_FLOAT, n, {0, 0, 0, 1});
    // Without normals each vertex points straight up, so it takes the sky's ambient colour.
    Buffer(g.vbo[1], 1, m->normals, 3, GL_FLOAT, n, {0, 1, 0, 0});
    Buffer(g.vbo[2], 2, m->uv, 2, GL_FLOAT, n, {0, 0, 0, 0});
    Buffer(g.vbo[3], 3, m->colors, 4, GL_FLOAT, n, {1, 1, 1, 1});
    Buffer(g.vbo[4], 4, m->joints, 4, GL_UNSIGNED_SHORT, n, {0, 0, 0, 0});
    // Without weights the first joint gets the full weight. The joint fallback is 0, so such a
    // mesh follows bone 0 when drawn as skinned.
    Buffer(g.vbo[5], 5, m->weights, 4, GL_FLOAT, n, {1, 0, 0, 0});
    std::vector<uint32_t> all;
    g.ranges.clear();
    for (const auto& sub : m->submeshes) {
      // The start is noted before the indices are added and the count is set after them. Two
      // sub-meshes of 6 and 3 valid indices give (0, 6) and (6, 3). An empty sub-mesh still gets a
      // range, so the numbering stays in step with the mesh.
      g.ranges.emplace_back(static_cast<uint32_t>(all.size()), 0u);
      for (uint32_t i : sub)
        if (i < n) all.push_back(i);  // an index outside the vertices would read outside the buffer
      g.ranges.back().second = static_cast<uint32_t>(all.size()) - g.ranges.back().first;
    }
    // The element buffer binding is stored in the bound vertex array, so it must happen before the
    // array is unbound below.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * 4), all.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    return &g;
  }

  // Frees the GL objects of assets that no longer exist. The caches hold weak pointers, so an
  // asset's death does not free its GL copy by itself. Entries that never got a texture have id 0,
  // which glDeleteTextures ignores.
  void Collect() {
    std::erase_if(textures, [](auto& kv) {
      if (!kv.second.source.expired()) return false;
      glDeleteTextures(1, &kv.second.id);
      return true;
    });
    std::erase_if(meshes, [](auto& kv) {
      if (!kv.second.source.expired()) return false;
      glDeleteVertexArrays(1, &kv.second.vao);
      glDeleteBuffers(6, kv.second.vbo);
      glDeleteBuffers(1, &kv.second.ibo);
      return true;
    });
  }

  // Scissors to R (GUI pixels, origin at the top left) in the current target.
  void Scissor(const Rect& r) {
    glEnable(GL_SCISSOR_TEST);
    auto x0 = static_cast<GLint>(std::floor(r.x * viewScale.x)), y0 = static_cast<GLint>(std::floor(r.y * viewScale.y));
    auto x1 = static_cast<GLint>(std::ceil(r.xMax() * viewScale.x));
    auto y1 = static_cast<GLint>(std::ceil(r.yMax() * viewScale.y));
    glScissor(x0, viewHeight - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
  }

  // Blending of B, or in the overdraw view the adding up of counts.
  void BlendFor(Material::Blend b) {
    if (counting)
      glBlendFunc(GL_ONE, GL_ONE);
    else if (b == Material::Blend::Additive)
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  }

  void DrawItems(const ScenePass& p, const std::vector<DrawItem>& items, bool transparent) {
    for (const DrawItem& it : items) {
      GLMesh* g = MeshOf(it.mesh);
      if (static_cast<size_t>(it.submesh) >= g->ranges.size() || g->ranges[it.submesh].second == 0) continue;
      const Material& mat = *it.material;
      int mode = 0;
      switch (it.shader.kind) {
        case ShaderKind::Unlit:
        case ShaderKind::UnlitTransparent: mode = 1; break;
        case ShaderKind::Cutout: mode = 2; break;
        case ShaderKind::ParticleAdditive:
        case ShaderKind::ParticleAlpha: mode = 3; break;
        default: mode = 0;
      }
      if (transparent || counting) BlendFor(it.shader.blend);
      const auto& u = sp->u;
      glUniform1i(u.mode, mode);
      glUniform1i(u.lit, it.lit ? 1 : 0);
      glUniform4fv(u.color, 1, &mat.color[0]);
      glm::vec4 tint = mat.HasColor("_TintColor") ? mat.GetColor("_TintColor") : glm::vec4(0.5f);
      glUniform4fv(u.tint, 1, &tint[0]);
      bool skinned = it.boneOffset >= 0 && it.boneCount > 0;
      glUniform1i(u.skinned, skinned ? 1 : 0);
      if (skinned) {
        std::vector<glm::vec4> rows(static_cast<size_t>(it.boneCount) * 3);
        for (int b = 0; b < it.boneCount; ++b) {
          const glm::mat4& m = p.bones[static_cast<size_t>(it.boneOffset + b)];
          for (int r = 0; r < 3; ++r) rows[static_cast<size_t>(b * 3 + r)] = {m[0][r], m[1][r], m[2][r], m[3][r]};
        }
        glUniform4fv(u.bones, it.boneCount * 3, &rows[0][0]);
      } else {
        glUniformMatrix4fv(u.model, 1, GL_FALSE, &it.model[0][0]);
      }
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, Tex(mat.mainTexture));
      glBindVertexArray(g->vao);
      auto [first, count] = g->ranges[it.submesh];
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * 4));
      ++drawCalls;
    }
  }

  void SetFog(GLint loc, const FogSettings& f) {
    glUniform3f(loc, f.start, f.end, f.enabled ? 1.0f : 0.0f);
  }

  // Every quad of the pass in one buffer, drawn in runs that share texture and blending.
  void DrawEffects(const ScenePass& p, const glm::mat4& vp) {
    if (p.effects.empty()) return;
    fxVerts.clear();
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const EffectQuad& q : p.effects)
      for (int k = 0; k < 4; ++k)
        fxVerts.push_back({q.corners[k].x, q.corners[k].y, q.corners[k].z, kUV[k][0], kUV[k][1], q.color.r, q.color.g,
                           q.color.b, q.color.a});
    glUseProgram(sp->effect);
    glUniformMatrix4fv(sp->fx.viewProj, 1, GL_FALSE, &vp[0][0]);
    glUniform3fv(sp->fx.camPos, 1, &p.cameraPosition[0]);
    SetFog(sp->fx.fog, p.fog);
    glBindVertexArray(fxVao);
    glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fxVerts.size() * sizeof(EffectVertex)), fxVerts.data(),
                 GL_STREAM_DRAW);
    if (p.effects.size() > fxQuads) {
      fxQuads = std::max(p.effects.size(), fxQuads * 2);
      std::vector<uint32_t> idx;
      idx.reserve(fxQuads * 6);
      for (uint32_t i = 0; i < fxQuads; ++i)
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(i * 4 + k);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fxIbo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    }
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    size_t i = 0;
    while (i < p.effects.size()) {
      size_t j = i + 1;
      while (j < p.effects.size() && p.effects[j].texture == p.effects[i].texture && p.effects[j].blend == p.effects[i].blend) ++j;
      BlendFor(p.effects[i].blend);
      glBindTexture(GL_TEXTURE_2D, p.effects[i].texture ? Tex(p.effects[i].texture) : dot);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((j - i) * 6), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<uintptr_t>(i) * 6 * 4));
      ++drawCalls;
      i = j;
    }
    glBindVertexArray(0);
  }

  // The sky where the opaque geometry left the depth at the far plane (the sky lies on it).
  void DrawSky(const ScenePass& p) {
    const SkySettings& k = p.skySettings;
    glm::mat4 inv = glm::inverse(p.projection * p.view);
    const auto& u = sp->k;
    glUseProgram(sp->sky);
    glUniformMatrix4fv(u.invViewProj, 1, GL_FALSE, &inv[0][0]);
    glUniform3fv(u.camPos, 1, &p.cameraPosition[0]);
    glUniform3fv(u.sunDir, 1, &k.sunDirection[0]);
    glUniform4fv(u.zenith, 1, &k.zenith[0]);
    glUniform4fv(u.horizon, 1, &k.horizon[0]);
    glUniform4fv(u.ground, 1, &k.ground[0]);
    glUniform4fv(u.sun, 1, &k.sunColor[0]);
    glUniform2f(u.shape, k.sunSize, k.glow);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    if (counting) {
      glEnable(GL_BLEND);
      BlendFor(Material::Blend::Opaque);
    } else {
      glDisable(GL_BLEND);
    }
    glDepthMask(GL_FALSE);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    ++drawCalls;
  }

  // Samples per pixel at the anti-aliasing level asked for, as far as the driver goes.
  int WantedSamples() {
    static const int kSamples[] = {0, 2, 4};
    if (maxSamples < 0) glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    return std::min(kSamples[std::clamp(QualitySettings::antiAliasing, 0, 2)], static_cast<int>(maxSamples));
  }

  // Binds the frame's target: a multisampled one at the anti-aliasing level asked for when
  // MULTISAMPLED, or the window itself.
  void BindTarget(int width, int height, bool multisampled) {
    int want = multisampled ? WantedSamples() : 0;
    if (want != msSamples || width != msWidth || height != msHeight) {
      FreeTarget();
      if (want > 0 && width > 0 && height > 0) {
        bool ok = Multisampled(width, height, want, msFbo, msColor, msDepth);
        glGenFramebuffers(1, &resolveFbo);
        glGenRenderbuffers(1, &resolveColor);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!ok) {
          Log("Renderer - no {}x anti-aliasing on this device", want);
          FreeTarget();
          want = 0;
        }
      }
      msSamples = want;
      msWidth = width;
      msHeight = height;
    }
    samples = msFbo ? msSamples : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
  }

  // A new framebuffer FBO of W x H with COLOR and DEPTH renderbuffers of SAMPLES each; whether
  // the driver can draw into it.
  static bool Multisampled(int w, int h, int samples, GLuint& fbo, GLuint& color, GLuint& depth) {
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // Binds the scene target for a WIDTH x HEIGHT picture with SAMPLES per pixel (rebuilt when
  // either changes) and clears it.
  void BindSceneTarget(int w, int h, int samplesWanted) {
    if (w != sceneWidth || h != sceneHeight || samplesWanted != sceneSamples) {
      FreeSceneTarget();
      glGenTextures(1, &sceneColor);
      glBindTexture(GL_TEXTURE_2D, sceneColor);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glGenFramebuffers(1, &sceneFbo);
      if (samplesWanted > 0 && !Multisampled(w, h, samplesWanted, sceneMsFbo, sceneMsColor, sceneMsDepth)) {
        Log("Renderer - no {}x anti-aliasing of the scene on this device", samplesWanted);
        glDeleteFramebuffers(1, &sceneMsFbo);
        for (GLuint* rb : {&sceneMsColor, &sceneMsDepth}) glDeleteRenderbuffers(1, rb);
        sceneMsFbo = sceneMsColor = sceneMsDepth = 0;
      }
      glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
      if (!sceneMsFbo) {
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
      }
      sceneWidth = w;
      sceneHeight = h;
      sceneSamples = samplesWanted;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneMsFbo ? sceneMsFbo : sceneFbo);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    if (counting) glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  void FreeSceneTarget() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (sceneMsFbo) glDeleteFramebuffers(1, &sceneMsFbo);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
    for (GLuint* rb : {&sceneDepth, &sceneMsColor, &sceneMsDepth})
      if (*rb) glDeleteRenderbuffers(1, rb);
    sceneFbo = sceneColor = sceneDepth = sceneMsFbo = sceneMsColor = sceneMsDepth = 0;
    sceneWidth = sceneHeight = 0;
    sceneSamples = -1;
  }

  // Draws the PARTS of pass P, scissored to CLIP (GUI coordinates, width < 0: no extra clip).
  enum Parts : int { kClear = 1, kOpaque = 2, kRest = 4, kAll = 7 };  // rest: sky, transparent, effects
  void DrawPass(const ScenePass& p, const Rect& clip, int parts);
  /// The frame's camera passes in order, into the current target.
  void DrawCameras(const std::vector<std::shared_ptr<const ScenePass>>& passes);

  // Clears what of BITS is still pending of the frame's clear.
  void ClearPending(GLbitfield bits) {
    bits &= clearPending;
    if (!bits) return;
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(bits);
    clearPending &= ~bits;
  }

  // The scene's overlay (RenderSettings::overlay) over the whole of the current target, W x H.
  void DrawOverlay(int w, int h) {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, w, h);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(blitProgram);
    glUniform1i(blitMode, 2);
    glUniform4fv(blitTint, 1, &RenderSettings::overlayColor[0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Tex(RenderSettings::overlay));
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++drawCalls;
  }

  // The fragments counted in the scene target: the mean of its pixels.
  double CountedPerPixel() const {
    std::vector<uint8_t> px(static_cast<size_t>(sceneWidth) * sceneHeight * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, sceneWidth, sceneHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    uint64_t sum = 0;
    for (size_t k = 0; k < px.size(); k += 4) sum += px[k];
    return px.empty() ? 0.0 : static_cast<double>(sum) / static_cast<double>(px.size() / 4);
  }

  void FreeTarget() {
    // Unbinds first, so no framebuffer about to be deleted is in use. Clearing the names below
    // makes a repeated call harmless.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (msFbo) glDeleteFramebuffers(1, &msFbo);
    if (msColor) glDeleteRenderbuffers(1, &msColor);
    if (msDepth) glDeleteRenderbuffers(1, &msDepth);
    if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
    if (resolveColor) glDeleteRenderbuffers(1, &resolveColor);
    msFbo = msColor = msDepth = resolveFbo = resolveColor = 0;
  }
};

// Makes no GL calls, so the object can exist before there is a context; Init does the GL work.
GLRenderer::GLRenderer() : impl_(std::make_unique<Impl>()) {}

GLRenderer::~GLRenderer() {
  Impl& i = *impl_;
  for (auto& [k, t] : i.textures) glDeleteTextures(1, &t.id);
  for (auto& [k, m] : i.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(6, m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  if (i.white) glDeleteTextures(1, &i.white);
  if (i.dot) glDeleteTextures(1, &i.dot);
  i.FreeTarget();
  if (i.fxVao) glDeleteVertexArrays(1, &i.fxVao);
  if (i.skyVao) glDeleteVertexArrays(1, &i.skyVao);
  GLuint bufs[] = {i.fxVbo, i.fxIbo, i.skyVbo};
  for (GLuint b : bufs)
    if (b) glDeleteBuffers(1, &b);
  i.FreeSceneTarget();
  i.shaded.Free();
  i.counted.Free();
  if (i.blitProgram) glDeleteProgram(i.blitProgram);
  if (i.guiVao) glDeleteVertexArrays(1, &i.guiVao);
  if (i.guiVbo) glDeleteBuffers(1, &i.guiVbo);
  if (i.guiIbo) glDeleteBuffers(1, &i.guiIbo);
  if (i.guiProgram) glDeleteProgram(i.guiProgram);
}

bool GLRenderer::Init() {
  Impl& i = *impl_;
  i.guiProgram = Link(kGuiVS, kGuiFS);
  i.blitProgram = Link(kBlitVS, kBlitFS);
  if (!i.guiProgram || !i.blitProgram || !i.shaded.Init(false)) return false;
  i.guiScreen = glGetUniformLocation(i.guiProgram, "uScreen");
  glUseProgram(i.guiProgram);
  glUniform1i(glGetUniformLocation(i.guiProgram, "uTex"), 0);
  i.blitMode = glGetUniformLocation(i.blitProgram, "uMode");
  i.blitTint = glGetUniformLocation(i.blitProgram, "uTint");
  glUseProgram(i.blitProgram);
  glUniform1i(glGetUniformLocation(i.blitProgram, "uTex"), 0);
  glGenVertexArrays(1, &i.fxVao);
  glGenBuffers(1, &i.fxVbo);
  glGenBuffers(1, &i.fxIbo);
  glBindVertexArray(i.fxVao);
  glBindBuffer(GL_ARRAY_BUFFER, i.fxVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, i.fxIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(offsetof(EffectVertex, r)));
  glGenVertexArrays(1, &i.skyVao);
  glGenBuffers(1, &i.skyVbo);
  glBindVertexArray(i.skyVao);
  glBindBuffer(GL_ARRAY_BUFFER, i.skyVbo);
  const float tri[] = {-1, -1, 3, -1, -1, 3};
  glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);
  // The soft dot of effects without a texture: white, alpha falling off towards the rim.
  constexpr int kDot = 32;
  std::vector<uint8_t> dot(kDot * kDot * 4);
  for (int y = 0; y < kDot; ++y)
    for (int x = 0; x < kDot; ++x) {
      float dx = (x + 0.5f) / kDot * 2 - 1, dy = (y + 0.5f) / kDot * 2 - 1;
      float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      uint8_t* px = &dot[static_cast<size_t>(y * kDot + x) * 4];
      px[0] = px[1] = px[2] = 255;
      px[3] = static_cast<uint8_t>(std::lround(255 * a * a * (3 - 2 * a)));
    }
  glGenTextures(1, &i.dot);
  glBindTexture(GL_TEXTURE_2D, i.dot);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kDot, kDot, 0, GL_RGBA, GL_UNSIGNED_BYTE, dot.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenVertexArrays(1, &i.guiVao);
  glGenBuffers(1, &i.guiVbo);
  glGenBuffers(1, &i.guiIbo);
  glBindVertexArray(i.guiVao);
  glBindBuffer(GL_ARRAY_BUFFER, i.guiVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, i.guiIbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(offsetof(GuiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GuiVertex), reinterpret_cast<void*>(offsetof(GuiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GuiVertex),
                        reinterpret_cast<void*>(offsetof(GuiVertex, r)));
  glBindVertexArray(0);
  glGenTextures(1, &i.white);
  glBindTexture(GL_TEXTURE_2D, i.white);
  const uint8_t w[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, w);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return true;
}

void GLRenderer::BeginFrame(int width, int height, bool guiScenes) {
  Impl& i = *impl_;
  i.width = width;
  i.height = height;
  i.drawCalls = 0;
  if (++i.frame % 60 == 0) i.Collect();
  i.BindTarget(width, height, guiScenes);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  i.clearPending = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  i.viewScale = glm::vec2(1.0f);
  i.viewHeight = height;
}

void GLRenderer::DrawScenes(const std::vector<std::shared_ptr<const ScenePass>>& passes) {
  Impl& i = *impl_;
  const bool overlay = RenderSettings::overlay && !Overdraw::show;
  if (passes.empty()) {
    i.ClearPending(GL_COLOR_BUFFER_BIT);
    if (overlay) i.DrawOverlay(i.width, i.height);
    return;
  }
  float scale = std::clamp(QualitySettings::renderScale, 0.25f, 1.0f);
  // The counting programs are built the first time the overdraw view is on (a driver keeps
  // memory for every program), and the view stays off if they cannot be.
  if (Overdraw::show && !i.counted.scene && !i.counted.Init(true)) {
    i.counted.Free();
    Overdraw::show = false;
  }
  i.counting = Overdraw::show;
  // A multisampled frame (for the GUI's own scenes) or no anti-aliasing at full scale: straight
  // into the frame. Else the scene has a target of its own, and only it is multisampled.
  int samples = i.WantedSamples();
  if (scale >= 1.0f && !i.counting && (i.msFbo || samples == 0)) {
    i.DrawCameras(passes);
    if (overlay) i.DrawOverlay(i.width, i.height);
    return;
  }
  int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(i.width) * scale)));
  int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(i.height) * scale)));
  // Counts are added per pixel, not per sample.
  i.BindSceneTarget(w, h, i.counting ? 0 : samples);
  if (!i.msFbo) i.samples = i.sceneMsFbo ? i.sceneSamples : 0;
  i.sp = i.counting ? &i.counted : &i.shaded;
  i.viewScale = {static_cast<float>(w) / static_cast<float>(i.width), static_cast<float>(h) / static_cast<float>(i.height)};
  i.viewHeight = h;
  i.intoSceneTarget = true;
  i.DrawCameras(passes);
  i.intoSceneTarget = false;
  if (overlay) i.DrawOverlay(w, h);
  if (i.sceneMsFbo) {
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, i.sceneMsFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, i.sceneFbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (i.counting) Overdraw::perPixel = i.CountedPerPixel();
  // Back to the frame, over which the scene is stretched: copied with filtering, or drawn when
  // the frame is multisampled (no copy goes into one) or shows the counts.
  i.viewScale = glm::vec2(1.0f);
  i.viewHeight = i.height;
  glDisable(GL_SCISSOR_TEST);
  i.clearPending &= ~GL_COLOR_BUFFER_BIT;  // the whole frame is drawn over
  if (!i.msFbo && !i.counting) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, i.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, i.width, i.height, GL_COLOR_BUFFER_BIT,
                      w == i.width && h == i.height ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, i.width, i.height);
    i.sp = &i.shaded;
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, i.msFbo);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, i.width, i.height);
  glUseProgram(i.blitProgram);
  glUniform1i(i.blitMode, i.counting ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, i.sceneColor);
  glBindVertexArray(i.skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  ++i.drawCalls;
  i.sp = &i.shaded;
  i.counting = false;
}

void GLRenderer::Impl::DrawPass(const ScenePass& p, const Rect& clip, int parts) {
  Impl& i = *this;
  if (p.width <= 0 || p.height <= 0) return;
  if (!i.intoSceneTarget) i.ClearPending(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The viewport (origin bottom left) as a GUI rectangle, cut by the GUI's clip.
  Rect view{static_cast<float>(p.x), static_cast<float>(i.height - p.y - p.height), static_cast<float>(p.width),
            static_cast<float>(p.height)};
  Rect area = clip.width >= 0 ? Rect::Intersect(view, clip) : view;
  area = Rect::Intersect(area, {0, 0, static_cast<float>(i.width), static_cast<float>(i.height)});
  if (area.width <= 0 || area.height <= 0) return;
  auto sx = [&](int v) { return static_cast<GLint>(std::lround(static_cast<float>(v) * i.viewScale.x)); };
  auto sy = [&](int v) { return static_cast<GLint>(std::lround(static_cast<float>(v) * i.viewScale.y)); };
  glViewport(sx(p.x), sy(p.y), sx(p.x + p.width) - sx(p.x), sy(p.y + p.height) - sy(p.y));
  i.Scissor(area);
  glDepthMask(GL_TRUE);
  glm::mat4 vp = p.projection * p.view;
  if (!(parts & kClear)) {
  } else if (p.clear == Camera::ClearFlags::SolidColor) {
    glClearColor(p.background.r, p.background.g, p.background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (p.clear == Camera::ClearFlags::Depth) {
    glClear(GL_DEPTH_BUFFER_BIT);
  } else if (p.clear == Camera::ClearFlags::Sky) {
    glClear(GL_DEPTH_BUFFER_BIT);  // the sky comes after the opaque geometry
  }
  const auto& u = i.sp->u;
  glUseProgram(i.sp->scene);
  glUniform3fv(u.camPos, 1, &p.cameraPosition[0]);
  glUniform4fv(u.fogColor, 1, &p.fog.color[0]);
  i.SetFog(u.fog, p.fog);
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &vp[0][0]);
  glUniform3fv(u.lightDir, 1, &p.lightDirection[0]);
  glUniform4fv(u.lightColor, 1, &p.lightColor[0]);
  glUniform4fv(u.sky, 1, &p.ambientSky[0]);
  glUniform4fv(u.equator, 1, &p.ambientEquator[0]);
  glUniform4fv(u.ground, 1, &p.ambientGround[0]);
  // Left-handed space: front faces wind clockwise on the screen.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  if (i.counting)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  if (parts & kOpaque) i.DrawItems(p, p.opaque, false);
  if (parts & kRest) {
    if (p.clear == Camera::ClearFlags::Sky) {
      i.DrawSky(p);
      glUseProgram(i.sp->scene);
      glEnable(GL_CULL_FACE);
    }
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    i.DrawItems(p, p.transparent, true);
    i.DrawEffects(p, vp);
    glDepthMask(GL_TRUE);
  }
  glBindVertexArray(0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glViewport(0, 0, static_cast<GLsizei>(std::lround(static_cast<float>(i.width) * i.viewScale.x)), i.viewHeight);
}

void GLRenderer::Impl::DrawCameras(const std::vector<std::shared_ptr<const ScenePass>>& passes) {
  // A camera that clears only the depth and draws over the one before it in the same viewport
  // (a first-person weapon) draws its opaque part first, in a slice of the depth range of its
  // own in front of the other's: what it covers is not shaded beneath it. Its transparent part
  // and effects still come after the other camera's.
  constexpr float kFront = 1.0f / 64.0f;
  for (size_t k = 0; k < passes.size(); ++k) {
    const ScenePass& a = *passes[k];
    const ScenePass* b = k + 1 < passes.size() ? passes[k + 1].get() : nullptr;
    bool over = b && b->clear == Camera::ClearFlags::Depth && a.clear != Camera::ClearFlags::Nothing && b->x == a.x &&
                b->y == a.y && b->width == a.width && b->height == a.height;
    if (!over) {
      DrawPass(a, {0, 0, -1, -1}, kAll);
      continue;
    }
    DrawPass(a, {0, 0, -1, -1}, kClear);
    glDepthRangef(0.0f, kFront);
    DrawPass(*b, {0, 0, -1, -1}, kOpaque);
    glDepthRangef(kFront, 1.0f);
    DrawPass(a, {0, 0, -1, -1}, kOpaque | kRest);
    glDepthRangef(0.0f, kFront);
    DrawPass(*b, {0, 0, -1, -1}, kRest);
    glDepthRangef(0.0f, 1.0f);
    ++k;
  }
}

void GLRenderer::DrawScene(const ScenePass& p, const Rect& clip) { impl_->DrawPass(p, clip, Impl::kAll); }

// Uses the size given to the last BeginFrame.
std::optional<size_t> GLRenderer::CoveringBatch(const GuiMesh& mesh) {
  return CoveringBatch(mesh, impl_->width, impl_->height);
}

// Finds the topmost batch that hides everything below it, so that DrawGui can start there and skip
// the hidden ones. It walks from the last batch to the first and returns nothing when no single
// quad covers the screen. It can upload textures, so it needs the GL context.
std::optional<size_t> GLRenderer::CoveringBatch(const GuiMesh& mesh, int width, int height) {
  Impl& i = *impl_;
  auto w = static_cast<float>(width), h = static_cast<float>(height);
  for (size_t n = mesh.batches.size(); n-- > 0;) {
    const GuiBatch& b = mesh.batches[n];
    if (b.scene || b.indexCount < 6 || !b.texture) continue;
    // A clip that cuts off any edge of the screen rules the batch out; a negative width means it
    // is not clipped.
    if (b.clip.width >= 0 && (b.clip.x > 0 || b.clip.y > 0 || b.clip.xMax() < w || b.clip.yMax() < h)) continue;
    // Opaque knows only textures that have been through Tex, so this call comes first.
    i.Tex(b.texture);
    if (!i.Opaque(b.texture)) continue;
    // Quads are four vertices in order (top left, top right, bottom right, bottom left).
    for (uint32_t k = b.firstIndex; k + 6 <= b.firstIndex + b.indexCount; k += 6) {
      const GuiVertex* v = &mesh.vertices[mesh.indices[k]];
      // Checks that the sides are parallel to the screen. The min and max below then serve as its
      // true extent, even for a mirrored quad; a rotated one could have large extents and still
      // leave corners bare.
      bool upright = v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[0].x;
      bool covers = upright && std::min(v[0].x, v[2].x) <= 0 && std::min(v[0].y, v[2].y) <= 0 &&
                    std::max(v[0].x, v[2].x) >= w && std::max(v[0].y, v[2].y) >= h;
      // All four corners must be fully opaque, since alpha is interpolated between them.
      if (covers && v[0].a == 255 && v[1].a == 255 && v[2].a == 255 && v[3].a == 255) return n;
    }
  }
  return std::nullopt;
}

void GLRenderer::DrawGui(const GuiMesh& mesh, size_t first) {
  Impl& i = *impl_;
  if (mesh.batches.size() <= first) return;
  i.ClearPending(GL_COLOR_BUFFER_BIT);
  auto setup = [&] {
    glViewport(0, 0, i.width, i.height);
    glUseProgram(i.guiProgram);
    glUniform2f(i.guiScreen, static_cast<float>(i.width), static_cast<float>(i.height));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(i.guiVao);
  };
  setup();
  glBindBuffer(GL_ARRAY_BUFFER, i.guiVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(GuiVertex)),
               mesh.vertices.data(), GL_STREAM_DRAW);
  // The indices are the fixed pattern of quads: sent again only when a pass has more quads.
  if (mesh.indices.size() > i.guiIndices) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * 4), mesh.indices.data(),
                 GL_STATIC_DRAW);
    i.guiIndices = mesh.indices.size();
  }
  glActiveTexture(GL_TEXTURE0);
  bool blendOff = false;
  for (size_t n = first; n < mesh.batches.size(); ++n) {
    const GuiBatch& b = mesh.batches[n];
    if (b.scene) {
      DrawScene(*b.scene, b.clip);
      setup();
      blendOff = false;
      continue;
    }
    if (b.indexCount == 0) continue;
    if (b.clip.width >= 0)
      i.Scissor(b.clip);
    else
      glDisable(GL_SCISSOR_TEST);
    glBindTexture(GL_TEXTURE_2D, i.Tex(b.texture));
    // An opaque texture drawn without fading (a full-screen background) needs no blending, which
    // is most of its cost on a software renderer.
    bool solid = i.Opaque(b.texture);
    for (uint32_t k = b.firstIndex; solid && k < b.firstIndex + b.indexCount; ++k)
      solid = mesh.vertices[mesh.indices[k]].a == 255;
    if (solid != blendOff) {
      if (solid)
        glDisable(GL_BLEND);
      else
        glEnable(GL_BLEND);
      blendOff = solid;
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(b.firstIndex) * 4));
    ++i.drawCalls;
  }
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glBindVertexArray(0);
}

void GLRenderer::EndFrame() {
  Impl& i = *impl_;
  i.ClearPending(GL_COLOR_BUFFER_BIT);
  if (!i.msFbo) return;
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, i.msFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, i.resolveFbo);
  glBlitFramebuffer(0, 0, i.msWidth, i.msHeight, 0, 0, i.msWidth, i.msHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, i.resolveFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, i.msWidth, i.msHeight, 0, 0, i.msWidth, i.msHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// 0 when the frame draws straight into the window.
int GLRenderer::samples() const { return impl_->samples; }

// Copies the frame into a new texture, top row first and fully opaque. It reads the bound
// framebuffer, so with anti-aliasing it must follow EndFrame: a multisampled one cannot be read
// directly.
TexturePtr GLRenderer::ReadPixels() {
  Impl& i = *impl_;
  auto t = std::make_shared<Texture>();
  t->name = "screenshot";
  t->width = i.width;
  t->height = i.height;
  std::vector<uint8_t> rows(static_cast<size_t>(i.width) * i.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, i.width, i.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  t->pixels.resize(rows.size());
  size_t stride = static_cast<size_t>(i.width) * 4;
  // GL returns the bottom row first. In a frame 600 high, output row 0 is taken from row 599.
  for (int y = 0; y < i.height; ++y)
    std::memcpy(&t->pixels[static_cast<size_t>(y) * stride], &rows[static_cast<size_t>(i.height - 1 - y) * stride], stride);
  // Blending can leave any alpha in the frame, which would make the saved picture see-through.
  for (size_t k = 3; k < t->pixels.size(); k += 4) t->pixels[k] = 255;
  return t;
}

// Counts from the last BeginFrame, so it is complete only once the frame's drawing is done.
int GLRenderer::drawCalls() const { return impl_->drawCalls; }

}  // namespace engine
