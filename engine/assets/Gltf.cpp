/*
 * Converts object templates to and from .glb bytes. ReadGlb checks the container and the JSON
 * nesting, lets tinygltf parse it, then has a Builder fill an ObjectTemplate: nodes and meshes
 * first, then skins, animations and joint connections, which need the finished glTF-to-template
 * node map. WriteGlb goes the other way, collecting binary data through a Writer. Engine
 * components travel as JSON in node extras, so the reading and writing helpers must agree on keys,
 * enum names and defaults. Malformed extras throw inside the helpers; Builder turns that into a
 * message, and the first failure is the one ReadGlb reports.
 */
#include "engine/assets/Gltf.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

// tinygltf stays in this file. Images inside a .glb are never decoded (the pack holds its
// textures) and nothing outside the buffer is ever opened.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace engine {

using nlohmann::json;

// Counts open brackets in one pass without recursion, so the check itself cannot run out of stack.
// With maxDepth 1, [[1]] fails at the second bracket, while {"a":"[["} passes because brackets
// inside strings do not count.
bool JsonDepthWithin(const char* text, size_t len, int maxDepth) {
  int depth = 0;
  bool inString = false, escape = false;
  for (size_t i = 0; i < len; ++i) {
    char c = text[i];
    if (inString) {
      // The character after a backslash is skipped unseen. Otherwise the quote in "a\"[" would end
      // the string early and the bracket after it would be counted.
      if (escape) escape = false;
      else if (c == '\\') escape = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '{' || c == '[') {
      if (++depth > maxDepth) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  // True says nothing about the JSON being well formed; unbalanced or broken text is left for the
  // parser to refuse.
  return true;
}

namespace {

// These three are compared with words read by Le32 and written by put32, so both directions share
// one byte order.
constexpr uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr uint32_t kChunkJson = 0x4E4F534A;
constexpr uint32_t kChunkBin = 0x004E4942;
// Caps the template's nodes, and with them how deep AddNode can recurse along a chain of children.
constexpr size_t kMaxNodes = 4096;
// 4,194,304. It also limits the summed vertices of all primitives of one mesh, see BuildMesh.
constexpr size_t kMaxElements = 1u << 22;  // vertices, indices or keys of one accessor
// Applies to the whole JSON chunk, extras included, so the later parses of extras text are bounded
// by it as well.
constexpr int kMaxJsonDepth = 64;

// Builds the value byte by byte, which works at any alignment and on any host byte order. The
// caller must make sure four bytes are there.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// ---------------------------------------------------------------- reading

struct Reader {
  const tinygltf::Model& m;
  std::string err;

  // Keeps the first message, since later ones are usually consequences of it. Returning false lets
  // callers write return Fail(...) in one step.
  bool Fail(const std::string& why) {
    if (err.empty()) err = why;
    return false;
  }

  // Copies accessor IDX of glTF type TYPE into FLOATS (component FLOAT) or INTS (unsigned
  // integer components), checking every offset against its buffer view and buffer.
  bool Read(int idx, int type, std::vector<float>* floats, std::vector<uint32_t>* ints, size_t* count) {
    if (idx < 0 || idx >= static_cast<int>(m.accessors.size())) return Fail("accessor out of range");
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(idx)];
    // Sparse accessors patch a base array with separate index and value views, which the plain
    // copy below does not do.
    if (a.sparse.isSparse) return Fail("sparse accessors are not supported");
    if (a.type != type) return Fail("accessor of the wrong type");
    int comps = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    int csize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    if (comps <= 0 || csize <= 0) return Fail("accessor of unknown layout");
    bool isFloat = a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
    bool isUint = a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                  a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
                  a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    // No conversion takes place: normalized integers, which glTF allows for colours, UVs and
    // weights, are refused rather than scaled to 0..1. Integers are accepted for joints and
    // indices, where they are plain numbers.
    if ((floats && !isFloat) || (ints && (!isUint || a.normalized))) return Fail("accessor of the wrong component type");
    // Must come before the vectors are sized, because the count is taken straight from the file.
    if (a.count > kMaxElements) return Fail("accessor too large");
    *count = a.count;
    size_t n = a.count * static_cast<size_t>(comps);
    if (floats) floats->assign(n, 0.0f);
    if (ints) ints->assign(n, 0u);
    // An empty accessor succeeds with an empty vector before its buffer view is looked at. Callers
    // that need at least one element must test the count themselves, as BuildAnimations does.
    if (a.count == 0) return true;
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return Fail("buffer view out of range");
    const tinygltf::BufferView& bv = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (bv.buffer < 0 || bv.buffer >= static_cast<int>(m.buffers.size())) return Fail("buffer out of range");
    const std::vector<unsigned char>& buf = m.buffers[static_cast<size_t>(bv.buffer)].data;
    uint64_t elem = uint64_t(comps) * uint64_t(csize);
    // A byteStride of 0 means tightly packed elements. A larger one means interleaved data: VEC3
    // floats inside a 32-byte vertex have elem 12 and stride 32.
    uint64_t stride = bv.byteStride ? bv.byteStride : elem;
    if (stride < elem) return Fail("stride shorter than an element");
    // The last element needs just its own bytes, not a full stride. Ten VEC3 floats at stride 32
    // span 32 * 9 + 12 = 300 bytes, not 320, so a view that ends right after the last element is
    // accepted.
    uint64_t span = uint64_t(a.byteOffset) + stride * (a.count - 1) + elem;
    // Two steps: the accessor must fit its view and the view must fit the buffer. The pointer
    // arithmetic below relies on both.
    if (span > bv.byteLength || uint64_t(bv.byteOffset) + bv.byteLength > buf.size())
      return Fail("accessor reaches past its buffer");
    const unsigned char* base = buf.data() + bv.byteOffset + a.byteOffset;
    for (size_t i = 0; i < a.count; ++i) {
      const unsigned char* e = base + stride * i;
      for (int c = 0; c < comps; ++c) {
        // Element i, component c: i times the stride to the element, then c times the component
        // size. The output index o uses the component count instead, which is what removes the
        // gaps.
        const unsigned char* p = e + c * csize;
        size_t o = i * static_cast<size_t>(comps) + static_cast<size_t>(c);
        if (floats) {
          float v;
          // memcpy because p need not be aligned for a float.
          std::memcpy(&v, p, 4);
          // NaN and infinity stop here, so positions, weights, matrices and key times need no such
          // test later on.
          if (!std::isfinite(v)) return Fail("accessor holds a value that is not finite");
          (*floats)[o] = v;
        } else if (csize == 1) {
          (*ints)[o] = p[0];
        } else if (csize == 2) {
          (*ints)[o] = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
        } else {
          (*ints)[o] = Le32(p);
        }
      }
    }
    return true;
  }
};

// A missing key gives DEF; a key that is there but is not a list of three throws, and so does an
// element that is no number. The same pattern holds for Vec4, Vec2 and BVec3. AddNode catches the
// exception and adds the node's name.
glm::vec3 Vec3(const json& j, const char* key, glm::vec3 def) {
  if (!j.contains(key)) return def;
  const json& a = j.at(key);
  if (!a.is_array() || a.size() != 3) throw std::runtime_error(std::string("bad ") + key);
  return {a.at(0).get<float>(), a.at(1).get<float>(), a.at(2).get<float>()};
}

glm::vec4 Vec4(const json& j, const char* key, glm::vec4 def) {
  if (!j.contains(key)) return def;
  const json& a = j.at(key);
  if (!a.is_array() || a.size() != 4) throw std::runtime_error(std::string("bad ") + key);
  return {a.at(0).get<float>(), a.at(1).get<float>(), a.at(2).get<float>(), a.at(3).get<float>()};
}

template <typename T>
T Get(const json& j, const char* key, T def) {
  // contains is false when J is not an object, so the default comes back then too. A value of the
  // wrong JSON type throws from get.
  return j.contains(key) ? j.at(key).get<T>() : def;
}

glm::vec2 Vec2(const json& j, const char* key, glm::vec2 def) {
  if (!j.contains(key)) return def;
  const json& a = j.at(key);
  if (!a.is_array() || a.size() != 2) throw std::runtime_error(std::string("bad ") + key);
  return {a.at(0).get<float>(), a.at(1).get<float>()};
}

// Iterating a lone JSON value visits it once, so "bones": "Spine" reads the same as ["Spine"]. A
// missing key gives an empty list.
std::vector<std::string> Strings(const json& j, const char* key) {
  std::vector<std::string> out;
  if (!j.contains(key)) return out;
  for (const json& e : j.at(key)) out.push_back(e.get<std::string>());
  return out;
}

// Reads the layout WriteAnimator writes. State and clip names are stored as given; nothing here
// checks that a transition's states or a state's clip exist.
AnimatorDesc ReadAnimator(const json& a) {
  AnimatorDesc d;
  d.crossFade = Get<float>(a, "crossFade", 0.1f);
  // Written as a negated >= so that NaN, for which every comparison is false, is refused as well.
  if (!(d.crossFade >= 0.0f) || d.crossFade > 60.0f) throw std::runtime_error("bad crossFade");
  if (a.contains("parameters"))
    for (const json& p : a.at("parameters")) {
      AnimatorDesc::Parameter x;
      x.name = p.at("name").get<std::string>();
      std::string type = Get<std::string>(p, "type", "float");
      if (type != "int" && type != "float") throw std::runtime_error("unknown parameter type " + type);
      x.isInt = type == "int";
      x.value = Get<float>(p, "value", 0.0f);
      d.parameters.push_back(x);
    }
  if (a.contains("layers"))
    for (const json& l : a.at("layers")) {
      AnimatorDesc::Layer x;
      x.name = Get<std::string>(l, "name", "");
      x.weight = Get<float>(l, "weight", 1.0f);
      x.defaultState = Get<std::string>(l, "default", "");
      if (l.contains("mask")) {
        x.maskFrom = Strings(l.at("mask"), "from");
        x.maskBones = Strings(l.at("mask"), "bones");
      }
      if (l.contains("states"))
        for (const json& s : l.at("states")) {
          AnimatorDesc::State st;
          st.name = s.at("name").get<std::string>();
          st.clip = Get<std::string>(s, "clip", "");
          st.speed = Get<float>(s, "speed", 1.0f);
          st.loop = Get<bool>(s, "loop", true);
          if (s.contains("blend")) {
            // A state may carry a clip, a blend or both. In a blend, clips is required and at
            // throws when it is missing, while the names of the two parameters default to x and y.
            const json& b = s.at("blend");
            st.blendX = Get<std::string>(b, "x", "x");
            st.blendY = Get<std::string>(b, "y", "y");
            for (const json& c : b.at("clips")) st.blend.push_back({c.at("clip").get<std::string>(), Vec2(c, "at", glm::vec2(0.0f))});
          }
          x.states.push_back(st);
        }
      if (l.contains("transitions"))
        for (const json& t : l.at("transitions")) {
          AnimatorDesc::Transition tr;
          tr.from = t.at("from").get<std::string>();
          tr.to = t.at("to").get<std::string>();
          tr.when = Get<std::string>(t, "when", "");
          // Without a parameter to test, is and value are not read and op keeps its initial value.
          // WriteAnimator leaves out all three keys in that case.
          if (!tr.when.empty()) {
            std::string op = Get<std::string>(t, "is", "==");
            if (op == "==") tr.op = AnimatorDesc::Transition::Op::Equal;
            else if (op == "!=") tr.op = AnimatorDesc::Transition::Op::NotEqual;
            else if (op == ">") tr.op = AnimatorDesc::Transition::Op::Greater;
            else if (op == "<") tr.op = AnimatorDesc::Transition::Op::Less;
            else throw std::runtime_error("unknown transition test " + op);
            tr.value = Get<float>(t, "value", 0.0f);
          }
          tr.exit = Get<bool>(t, "exit", false);
          // A negative fade marks a transition without a fade of its own. WriteAnimator omits
          // negative values, so they come back as -1.
          tr.fade = Get<float>(t, "fade", -1.0f);
          x.transitions.push_back(tr);
        }
      d.layers.push_back(x);
    }
  return d;
}

// Shared by billboards and particles; the counterpart is Look.
EffectLookDesc ReadLook(const json& j, const GlbResolver& res) {
  EffectLookDesc d;
  std::string blend = Get<std::string>(j, "blend", "additive");
  if (blend == "additive") d.blend = Material::Blend::Additive;
  else if (blend == "transparent") d.blend = Material::Blend::Transparent;
  else throw std::runtime_error("unknown effect blend " + blend);
  std::string tex = Get<std::string>(j, "texture", "");
  // Without a texture callback the name is dropped silently and the look has no texture. With one,
  // a name it cannot find is an error.
  if (!tex.empty() && res.texture) {
    d.texture = res.texture(tex);
    if (!d.texture) throw std::runtime_error("unknown texture " + tex);
  }
  return d;
}

glm::bvec3 BVec3(const json& j, const char* key) {
  if (!j.contains(key)) return glm::bvec3(false);
  const json& a = j.at(key);
  if (!a.is_array() || a.size() != 3) throw std::runtime_error(std::string("bad ") + key);
  return {a.at(0).get<bool>(), a.at(1).get<bool>(), a.at(2).get<bool>()};
}

// Where a joint's connected body is, as the file says it: a path below the root or a glTF node
// index; resolved once every node has been read. Neither: the joint holds to the world.
struct JointRef {
  bool byPath = false;
  std::string path;
  int node = -1;
};

// Reads a node's components from its extras; throws on a malformed value. The connected bodies
// of the node's joints go to REFS, one per joint.
void ReadExtras(const std::string& text, TemplateNode& n, const GlbResolver& res, std::vector<JointRef>* refs) {
  // No extras, or extras that are not an object, leave the node with its defaults. Text that is
  // not JSON throws from parse.
  if (text.empty()) return;
  json j = json::parse(text);
  if (!j.is_object()) return;
  // WriteGlb leaves out layer 0 and active true. The defaults here must therefore stay equal to
  // the values it omits, and this goes for the other optional keys too.
  n.layer = Get<int>(j, "layer", 0);
  n.active = Get<bool>(j, "active", true);
  if (j.contains("colliders")) {
    for (const json& c : j.at("colliders")) {
      ColliderDesc d;
      std::string type = Get<std::string>(c, "type", "box");
      if (type == "box") d.type = ColliderDesc::Type::Box;
      else if (type == "sphere") d.type = ColliderDesc::Type::Sphere;
      else if (type == "capsule") d.type = ColliderDesc::Type::Capsule;
      else if (type == "mesh") d.type = ColliderDesc::Type::Mesh;
      else throw std::runtime_error("unknown collider type " + type);
      d.isTrigger = Get<bool>(c, "trigger", false);
      d.center = Vec3(c, "center", glm::vec3(0.0f));
      d.size = Vec3(c, "size", glm::vec3(1.0f));
      d.radius = Get<float>(c, "radius", 0.5f);
      d.height = Get<float>(c, "height", 2.0f);
      d.direction = Get<int>(c, "direction", 1);
      // Limited to 0, 1 or 2; without the key it is 1.
      if (d.direction < 0 || d.direction > 2) throw std::runtime_error("bad capsule direction");
      n.colliders.push_back(d);
    }
  }
  // The description is built aside and assigned at the end, so the node's optional stays unset
  // when the key is missing. The sections below work the same way.
  if (j.contains("rigidbody")) {
    const json& r = j.at("rigidbody");
    RigidbodyDesc d;
    d.mass = Get<float>(r, "mass", 1.0f);
    d.isKinematic = Get<bool>(r, "kinematic", false);
    d.useGravity = Get<bool>(r, "gravity", true);
    d.drag = Get<float>(r, "drag", 0.0f);
    d.angularDrag = Get<float>(r, "angularDrag", 0.05f);
    d.freezePosition = BVec3(r, "freezePosition");
    d.freezeRotation = BVec3(r, "freezeRotation");
    d.continuous = Get<bool>(r, "continuous", false);
    d.interpolate = Get<bool>(r, "interpolate", false);
    n.rigidbody = d;
  }
  if (j.contains("joints")) {
    const json& js = j.at("joints");
    if (!js.is_array()) throw std::runtime_error("joints is not a list");
    for (const json& c : js) {
      JointDesc d;
      std::string type = Get<std::string>(c, "type", "coneTwist");
      if (type == "coneTwist") d.type = JointDesc::Type::ConeTwist;
      else if (type == "hinge") d.type = JointDesc::Type::Hinge;
      else throw std::runtime_error("unknown joint type " + type);
      JointRef ref;
      if (c.contains("connectedBody")) {
        const json& b = c.at("connectedBody");
        // A string is a path, as WriteGlb writes it; an integer is a glTF node index. Neither can
        // be looked up yet, because the target may be a node that AddNode has not reached.
        if (b.is_string()) ref.path = b.get<std::string>(), ref.byPath = true;
        else if (b.is_number_integer()) ref.node = b.get<int>();
        else throw std::runtime_error("bad connectedBody");
      }
      // The defaults come from JointDesc itself, so a key the file leaves out keeps the value the
      // struct starts with.
      d.anchor = Vec3(c, "anchor", d.anchor);
      d.axis = Vec3(c, "axis", d.axis);
      d.swingAxis = Vec3(c, "swingAxis", d.swingAxis);
      d.swing1 = Get<float>(c, "swing1", d.swing1);
      d.swing2 = Get<float>(c, "swing2", d.swing2);
      d.twist = Get<float>(c, "twist", d.twist);
      d.lowerLimit = Get<float>(c, "lowerLimit", d.lowerLimit);
      d.upperLimit = Get<float>(c, "upperLimit", d.upperLimit);
      d.enableCollision = Get<bool>(c, "enableCollision", false);
      n.joints.push_back(d);
      // Pushed together with the joint: AddNode pairs refs[k] with joints[k].
      refs->push_back(ref);
    }
  }
  if (j.contains("audio")) {
    const json& a = j.at("audio");
    AudioSourceDesc d;
    std::string clip = Get<std::string>(a, "clip", "");
    // Unlike a texture in ReadLook, a clip name is not checked after the lookup; the source keeps
    // whatever the resolver returned.
    if (!clip.empty() && res.audio) d.clip = res.audio(clip);
    d.volume = Get<float>(a, "volume", 1.0f);
    d.pitch = Get<float>(a, "pitch", 1.0f);
    d.loop = Get<bool>(a, "loop", false);
    d.playOnAwake = Get<bool>(a, "playOnAwake", false);
    d.spatialBlend = Get<float>(a, "spatialBlend", 0.0f);
    d.minDistance = Get<float>(a, "minDistance", 1.0f);
    d.maxDistance = Get<float>(a, "maxDistance", 500.0f);
    n.audio = d;
  }
  if (j.contains("light")) {
    const json& l = j.at("light");
    n.light = LightDesc{Vec4(l, "color", glm::vec4(1.0f)), Get<float>(l, "intensity", 1.0f)};
  }
  if (j.contains("animation")) {
    const json& a = j.at("animation");
    // The clips are not in the extras. BuildAnimations adds them later from the file's animation
    // list and creates this description if the node has none.
    AnimationDesc d;
    d.defaultClip = Get<std::string>(a, "default", "");
    d.playAutomatically = Get<bool>(a, "playAutomatically", true);
    n.animation = d;
  }
  if (j.contains("animator")) n.animator = ReadAnimator(j.at("animator"));
  if (j.contains("environment")) {
    const json& e = j.at("environment");
    EnvironmentDesc d;
    if (e.contains("sky")) {
      const json& k = e.at("sky");
      SkySettings s;
      s.zenith = Vec4(k, "zenith", s.zenith);
      s.horizon = Vec4(k, "horizon", s.horizon);
      s.ground = Vec4(k, "ground", s.ground);
      s.sunColor = Vec4(k, "sunColor", s.sunColor);
      s.sunDirection = Vec3(k, "sunDirection", s.sunDirection);
      s.sunSize = Get<float>(k, "sunSize", s.sunSize);
      s.glow = Get<float>(k, "glow", s.glow);
      // One test for five numbers: adding an infinity or NaN to anything leaves a sum that is not
      // finite. JSON numbers are parsed as doubles, so 1e300 gets through the parser but no longer
      // fits a float.
      if (!std::isfinite(s.sunSize + s.glow + s.sunDirection.x + s.sunDirection.y + s.sunDirection.z) || s.sunSize < 0 ||
          s.sunSize > 1.5f)
        throw std::runtime_error("bad sky");
      d.sky = s;
    }
    if (e.contains("fog")) {
      const json& f = e.at("fog");
      FogSettings s;
      s.enabled = Get<bool>(f, "enabled", true);
      s.color = Vec4(f, "color", s.color);
      s.start = Get<float>(f, "start", s.start);
      s.end = Get<float>(f, "end", s.end);
      // The check runs after defaults are filled in, so a file that gives just a start beyond the
      // default end is refused too. Equal values fail as well, so the fog range always has a
      // width.
      if (!std::isfinite(s.start) || !std::isfinite(s.end) || s.end <= s.start) throw std::runtime_error("fog must end after it starts");
      d.fog = s;
    }
    if (e.contains("ambient")) {
      const json& a = e.at("ambient");
      // Each ambient colour is set only when its key is present, which lets WriteGlb leave unset
      // ones out again.
      if (a.contains("sky")) d.ambientSky = Vec4(a, "sky", glm::vec4(1.0f));
      if (a.contains("equator")) d.ambientEquator = Vec4(a, "equator", glm::vec4(1.0f));
      if (a.contains("ground")) d.ambientGround = Vec4(a, "ground", glm::vec4(1.0f));
    }
    n.environment = d;
  }
  if (j.contains("billboard")) {
    const json& b = j.at("billboard");
    BillboardDesc d;
    d.look = ReadLook(b, res);
    d.color = Vec4(b, "color", glm::vec4(1.0f));
    d.size = Vec2(b, "size", glm::vec2(1.0f));
    std::string align = Get<std::string>(b, "align", "camera");
    if (align == "camera") d.align = BillboardDesc::Align::Camera;
    else if (align == "axis") d.align = BillboardDesc::Align::Axis;
    else if (align == "node") d.align = BillboardDesc::Align::Node;
    else throw std::runtime_error("unknown billboard align " + align);
    n.billboard = d;
  }
  if (j.contains("particles")) {
    const json& p = j.at("particles");
    ParticlesDesc d;
    d.look = ReadLook(p, res);
    std::string align = Get<std::string>(p, "align", "camera");
    if (align != "camera" && align != "node") throw std::runtime_error("unknown particle align " + align);
    d.alignNode = align == "node";
    std::string space = Get<std::string>(p, "space", "world");
    if (space != "world" && space != "local") throw std::runtime_error("unknown particle space " + space);
    d.worldSpace = space == "world";
    d.duration = Get<float>(p, "duration", 1.0f);
    d.loop = Get<bool>(p, "loop", false);
    d.count = Get<int>(p, "count", 10);
    d.rate = Get<float>(p, "rate", 0.0f);
    d.max = Get<int>(p, "max", 64);
    d.lifetime = Vec2(p, "lifetime", glm::vec2(1.0f));
    d.speed = Vec2(p, "speed", glm::vec2(1.0f));
    d.size = Vec2(p, "size", glm::vec2(0.5f));
    if (p.contains("colors")) {
      // Colours in the file replace those the description starts with instead of adding to them.
      // Without the key the initial ones stay.
      d.colors.clear();
      for (const json& c : p.at("colors")) {
        if (!c.is_array() || c.size() != 4) throw std::runtime_error("bad particle colour");
        d.colors.emplace_back(c.at(0).get<float>(), c.at(1).get<float>(), c.at(2).get<float>(), c.at(3).get<float>());
      }
      if (d.colors.empty() || d.colors.size() > 16) throw std::runtime_error("particle colours: 1 to 16 entries");
    }
    d.spread = Get<float>(p, "spread", 180.0f);
    d.radius = Get<float>(p, "radius", 0.0f);
    d.gravity = Get<float>(p, "gravity", 0.0f);
    d.drag = Get<float>(p, "drag", 0.0f);
    d.stretch = Get<float>(p, "stretch", 0.0f);
    d.spin = Get<bool>(p, "spin", false);
    if (d.max < 1 || d.max > 1024 || d.count < 0 || d.count > 1024) throw std::runtime_error("particle count out of range");
    // The negated comparisons also catch NaN. An infinite duration passes here and is caught by
    // the loop below.
    if (!(d.duration > 0.0f) || !(d.rate >= 0.0f) || d.rate > 10000.0f) throw std::runtime_error("bad particle duration or rate");
    // Both are [min, max] pairs: lifetime [0.5, 2] is fine, [2, 0.5] throws. Speeds may be
    // negative as long as they are in order; the two sizes are not compared.
    if (d.lifetime.x < 0.0f || d.lifetime.y < d.lifetime.x || d.speed.y < d.speed.x)
      throw std::runtime_error("particle ranges must be [min, max]");
    for (float v : {d.duration, d.rate, d.lifetime.x, d.lifetime.y, d.speed.x, d.speed.y, d.size.x, d.size.y, d.spread,
                    d.radius, d.gravity, d.drag, d.stretch})
      if (!std::isfinite(v)) throw std::runtime_error("particle value is not finite");
    n.particles = d;
  }
}

// Turns the parsed model into T. AddNode must have run for all roots before BuildSkins,
// BuildAnimations and ResolveJoints, since these look up glTF indices in nodeMap. The maps are
// keyed by glTF index, and the ones for meshes and skins make users of the same object share one
// result. ReadGlb initialises the members by position, so their order matters.
struct Builder {
  const tinygltf::Model& m;
  const GlbResolver& res;
  Reader rd{m, {}};
  ObjectTemplate& t;
  std::map<int, int> nodeMap;  // glTF node -> template node
  std::map<int, MeshPtr> meshes;
  std::map<int, std::vector<MaterialPtr>> meshMaterials;
  // glTF skin index -> index in t.skins.
  std::map<int, int> skinMap;
  // NODE is a template index and JOINT a position in that node's list. Indices are kept rather
  // than pointers because t.nodes moves its elements as it grows.
  struct PendingJoint {
    int node;
    size_t joint;
    JointRef ref;
  };
  std::vector<PendingJoint> jointRefs;

  bool Fail(const std::string& why) { return rd.Fail(why); }

  bool ResolveJoints() {
    for (const PendingJoint& p : jointRefs) {
      // Stays -1 when the file names no body, which ties the joint to the world.
      int target = -1;
      if (p.ref.byPath) {
        target = t.FindNode(p.ref.path);
        if (target < 0) return Fail("joint of " + t.nodes[p.node].name + " connects to a missing node " + p.ref.path);
      } else if (p.ref.node >= 0) {
        // A node can exist in the file yet not be reachable from the chosen scene; such nodes
        // never enter nodeMap.
        auto it = nodeMap.find(p.ref.node);
        if (it == nodeMap.end()) return Fail("joint of " + t.nodes[p.node].name + " connects to a node outside the scene");
        target = it->second;
      }
      t.nodes[static_cast<size_t>(p.node)].joints[p.joint].connectedNode = target;
    }
    return true;
  }

  // Appends glTF node G and then its subtree, depth first. A parent therefore has a lower index
  // than its children, and the first node added to an empty template gets index 0; WriteGlb relies
  // on both.
  bool AddNode(int g, int parent, std::set<int>& seen) {
    if (g < 0 || g >= static_cast<int>(m.nodes.size())) return Fail("node out of range");
    // Each glTF node may appear once. This also ends cycles: if node 5 lists its ancestor 2 as a
    // child, the second visit to 2 fails instead of recursing forever.
    if (!seen.insert(g).second) return Fail("node used twice in the hierarchy");
    if (t.nodes.size() >= kMaxNodes) return Fail("too many nodes");
    const tinygltf::Node& gn = m.nodes[static_cast<size_t>(g)];
    if (!gn.matrix.empty()) return Fail("node matrices are not supported (use translation/rotation/scale)");
    TemplateNode n;
    n.name = gn.name;
    n.parent = parent;
    // tinygltf leaves these arrays empty when the key is missing, and the template's default
    // transform then stays.
    if (gn.translation.size() == 3) n.position = {float(gn.translation[0]), float(gn.translation[1]), float(gn.translation[2])};
    if (gn.rotation.size() == 4)
      n.rotation = glm::quat(float(gn.rotation[3]), float(gn.rotation[0]), float(gn.rotation[1]), float(gn.rotation[2]));
    if (gn.scale.size() == 3) n.scale = {float(gn.scale[0]), float(gn.scale[1]), float(gn.scale[2])};
    if (!std::isfinite(n.position.x + n.position.y + n.position.z + n.rotation.w + n.rotation.x + n.rotation.y +
                       n.rotation.z + n.scale.x + n.scale.y + n.scale.z))
      return Fail("node transform is not finite");
    // A quaternion of almost zero length has no direction to normalise. Any other length is
    // accepted and scaled, so (0, 0, 0, 2) becomes the identity.
    if (glm::length(n.rotation) < 1e-6f) return Fail("node rotation is not a rotation");
    n.rotation = glm::normalize(n.rotation);
    std::vector<JointRef> refs;
    try {
      ReadExtras(gn.extras_json_string, n, res, &refs);
    } catch (const std::exception& e) {
      return Fail("node " + n.name + " has bad extras: " + e.what());
    }
    if (gn.mesh >= 0) {
      // Must come before the two lookups below; it fills both maps for this index or finds them
      // filled by an earlier node.
      if (!BuildMesh(gn.mesh)) return false;
      n.mesh = meshes[gn.mesh];
      n.materials = meshMaterials[gn.mesh];
    }
    // The index the push below will give this node. Children receive it as their parent, so the
    // node has to be stored before the recursion starts.
    int self = static_cast<int>(t.nodes.size());
    nodeMap[g] = self;
    for (size_t k = 0; k < refs.size(); ++k) jointRefs.push_back({self, k, refs[k]});
    t.nodes.push_back(std::move(n));
    for (int c : gn.children)
      if (!AddNode(c, self, seen)) return false;
    return true;
  }

  // A material from the resolver wins over the file's own, matched by name. Otherwise a plain one
  // is made from the name and base colour. An index of -1, a primitive without a material, gives
  // null.
  MaterialPtr ResolveMaterial(int idx) {
    if (idx < 0 || idx >= static_cast<int>(m.materials.size())) return nullptr;
    const tinygltf::Material& gm = m.materials[static_cast<size_t>(idx)];
    if (res.material)
      if (MaterialPtr p = res.material(gm.name)) return p;
    auto mat = std::make_shared<Material>();
    mat->name = gm.name;
    const auto& f = gm.pbrMetallicRoughness.baseColorFactor;
    if (f.size() == 4) mat->color = glm::vec4(float(f[0]), float(f[1]), float(f[2]), float(f[3]));
    return mat;
  }

  // Merges the primitives of one glTF mesh into a single vertex array with one submesh for each
  // primitive. The mesh and its materials enter the maps at the very end, so a failed build leaves
  // nothing there. The caller has excluded negative indices.
  bool BuildMesh(int gi) {
    if (meshes.count(gi)) return true;
    if (gi >= static_cast<int>(m.meshes.size())) return Fail("mesh out of range");
    const tinygltf::Mesh& gm = m.meshes[static_cast<size_t>(gi)];
    auto mesh = std::make_shared<Mesh>();
    mesh->name = gm.name;
    std::vector<MaterialPtr> mats;
    // Primitives with the same POSITION accessor share one run of vertices, and their other
    // attributes are read once along with it. Two primitives on one accessor of 100 vertices give
    // 100, not 200; a third on another accessor then starts at 100.
    std::map<int, uint32_t> bases;  // POSITION accessor -> first vertex, for primitives sharing vertices
    bool hasNormals = false, hasUv = false, hasColors = false, hasSkin = false;
    for (size_t p = 0; p < gm.primitives.size(); ++p) {
      const tinygltf::Primitive& prim = gm.primitives[p];
      // A mode of -1 means unset, and glTF's default is triangles.
      if (prim.mode != -1 && prim.mode != TINYGLTF_MODE_TRIANGLES) return Fail("only triangle meshes are supported");
      auto attr = [&](const char* k) {
        auto it = prim.attributes.find(k);
        return it == prim.attributes.end() ? -1 : it->second;
      };
      int pos = attr("POSITION");
      if (pos < 0) return Fail("primitive without positions");
      // The first primitive settles which attributes the mesh has. The others must match, because
      // each attribute array has to be either empty or as long as positions.
      if (p == 0) {
        hasNormals = attr("NORMAL") >= 0;
        hasUv = attr("TEXCOORD_0") >= 0;
        hasColors = attr("COLOR_0") >= 0;
        hasSkin = attr("JOINTS_0") >= 0 && attr("WEIGHTS_0") >= 0;
      } else if (hasNormals != (attr("NORMAL") >= 0) || hasUv != (attr("TEXCOORD_0") >= 0) ||
                 hasColors != (attr("COLOR_0") >= 0) || hasSkin != (attr("JOINTS_0") >= 0)) {
        return Fail("primitives of one mesh with different attributes");
      }
      uint32_t base;
      size_t vcount = 0;
      if (auto it = bases.find(pos); it != bases.end()) {
        base = it->second;
        // Indexing without a check is fine here: an entry in bases means Read has already accepted
        // this accessor.
        vcount = m.accessors[static_cast<size_t>(pos)].count;
      } else {
        // Taken before the new positions are appended, so it is the index of the first of them.
        base = static_cast<uint32_t>(mesh->positions.size());
        std::vector<float> f;
        if (!rd.Read(pos, TINYGLTF_TYPE_VEC3, &f, nullptr, &vcount)) return false;
        // Read limits a single accessor; this limits the sum over all primitives, which also keeps
        // base plus index well within 32 bits.
        if (mesh->positions.size() + vcount > kMaxElements) return Fail("mesh too large");
        for (size_t i = 0; i < vcount; ++i) mesh->positions.emplace_back(f[i * 3], f[i * 3 + 1], f[i * 3 + 2]);
        size_t c = 0;
        if (hasNormals) {
          if (!rd.Read(attr("NORMAL"), TINYGLTF_TYPE_VEC3, &f, nullptr, &c)) return false;
          // Attributes are matched to vertices by position in the array, so a shorter or longer
          // one would shift all that follow it. The checks below do the same for the rest.
          if (c != vcount) return Fail("normal count differs from vertex count");
          for (size_t i = 0; i < c; ++i) mesh->normals.emplace_back(f[i * 3], f[i * 3 + 1], f[i * 3 + 2]);
        }
        if (hasUv) {
          if (!rd.Read(attr("TEXCOORD_0"), TINYGLTF_TYPE_VEC2, &f, nullptr, &c)) return false;
          if (c != vcount) return Fail("uv count differs from vertex count");
          for (size_t i = 0; i < c; ++i) mesh->uv.emplace_back(f[i * 2], f[i * 2 + 1]);
        }
        if (hasColors) {
          // Colours must have four float components; three-component colours are refused as the
          // wrong type.
          if (!rd.Read(attr("COLOR_0"), TINYGLTF_TYPE_VEC4, &f, nullptr, &c)) return false;
          if (c != vcount) return Fail("colour count differs from vertex count");
          for (size_t i = 0; i < c; ++i) mesh->colors.emplace_back(f[i * 4], f[i * 4 + 1], f[i * 4 + 2], f[i * 4 + 3]);
        }
        if (hasSkin) {
          std::vector<uint32_t> j;
          if (!rd.Read(attr("JOINTS_0"), TINYGLTF_TYPE_VEC4, nullptr, &j, &c)) return false;
          if (c != vcount) return Fail("joint count differs from vertex count");
          for (size_t i = 0; i < c; ++i) {
            for (int k = 0; k < 4; ++k)
              if (j[i * 4 + k] > 0xFFFF) return Fail("joint index too large");
            mesh->joints.emplace_back(j[i * 4], j[i * 4 + 1], j[i * 4 + 2], j[i * 4 + 3]);
          }
          if (!rd.Read(attr("WEIGHTS_0"), TINYGLTF_TYPE_VEC4, &f, nullptr, &c)) return false;
          if (c != vcount) return Fail("weight count differs from vertex count");
          for (size_t i = 0; i < c; ++i) mesh->weights.emplace_back(f[i * 4], f[i * 4 + 1], f[i * 4 + 2], f[i * 4 + 3]);
        }
        bases[pos] = base;
      }
      std::vector<uint32_t> idx;
      if (prim.indices >= 0) {
        size_t c = 0;
        if (!rd.Read(prim.indices, TINYGLTF_TYPE_SCALAR, nullptr, &idx, &c)) return false;
      } else {
        // Without indices the vertices are used in order: 6 vertices give 0 to 5, two triangles.
        for (size_t i = 0; i < vcount; ++i) idx.push_back(static_cast<uint32_t>(i));
      }
      if (idx.size() % 3 != 0) return Fail("index count is not a multiple of three");
      for (uint32_t& i : idx) {
        // Tested against the primitive's own count before base is added, so a primitive cannot
        // reach another one's vertices. With base 100 and 50 vertices, 3 becomes 103 and 50 is
        // refused.
        if (i >= vcount) return Fail("index past the vertices of its primitive");
        i += base;
      }
      mesh->submeshes.push_back(std::move(idx));
      // Pushed even when null, so that materials[k] keeps belonging to submesh k.
      mats.push_back(ResolveMaterial(prim.material));
    }
    if (mesh->positions.empty()) return Fail("mesh without vertices");
    // Must wait until all submeshes are in place, since normals are derived from the triangles.
    if (!hasNormals) mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    meshes[gi] = mesh;
    meshMaterials[gi] = mats;
    return true;
  }

  // Builds the skins that nodes in the scene use and skips the others. They are numbered in the
  // order of the lowest glTF node index using them, so template and file numbers can differ;
  // skinMap translates.
  bool BuildSkins() {
    for (size_t i = 0; i < t.nodes.size(); ++i) (void)i;
    for (const auto& [g, ti] : nodeMap) {
      const tinygltf::Node& gn = m.nodes[static_cast<size_t>(g)];
      if (gn.skin < 0) continue;
      if (gn.skin >= static_cast<int>(m.skins.size())) return Fail("skin out of range");
      if (!t.nodes[static_cast<size_t>(ti)].mesh) return Fail("skin on a node without a mesh");
      auto it = skinMap.find(gn.skin);
      if (it == skinMap.end()) {
        const tinygltf::Skin& gs = m.skins[static_cast<size_t>(gn.skin)];
        TemplateSkin s;
        for (int j : gs.joints) {
          auto jt = nodeMap.find(j);
          // Joints are stored as template indices, so a bone outside the loaded scene cannot be
          // expressed.
          if (jt == nodeMap.end()) return Fail("skin joint outside the hierarchy");
          s.joints.push_back(jt->second);
        }
        if (gs.inverseBindMatrices >= 0) {
          std::vector<float> f;
          size_t c = 0;
          if (!rd.Read(gs.inverseBindMatrices, TINYGLTF_TYPE_MAT4, &f, nullptr, &c)) return false;
          // Matrix k belongs to joint k. A shorter list would leave joints without a matrix.
          if (c != s.joints.size()) return Fail("inverse bind matrix count differs from joint count");
          for (size_t k = 0; k < c; ++k) {
            glm::mat4 mat;
            std::memcpy(&mat[0][0], &f[k * 16], sizeof(float) * 16);  // column major, as glTF
            s.inverseBindMatrices.push_back(mat);
          }
        } else {
          // glTF defines missing inverse bind matrices as identities. They are filled in so that
          // the list matches the joints in length.
          s.inverseBindMatrices.assign(s.joints.size(), glm::mat4(1.0f));
        }
        if (gs.skeleton >= 0) {
          auto st = nodeMap.find(gs.skeleton);
          if (st == nodeMap.end()) return Fail("skin root outside the hierarchy");
          s.rootBone = st->second;
        }
        it = skinMap.emplace(gn.skin, static_cast<int>(t.skins.size())).first;
        t.skins.push_back(std::move(s));
      }
      // Nodes with the same glTF skin get the same template skin.
      t.nodes[static_cast<size_t>(ti)].skin = it->second;
    }
    return true;
  }

  // Path of template node NODE below template node ANC, or false when NODE is not below it.
  bool RelativePath(int node, int anc, std::string* out) {
    std::string p;
    while (node != anc) {
      // Node 0 is the root, so arriving there without having met ANC means NODE lies elsewhere in
      // the tree.
      if (node <= 0) return false;
      p = p.empty() ? t.nodes[static_cast<size_t>(node)].name : t.nodes[static_cast<size_t>(node)].name + "/" + p;
      node = t.nodes[static_cast<size_t>(node)].parent;
    }
    *out = p;
    return true;
  }

  bool BuildAnimations() {
    for (const tinygltf::Animation& ga : m.animations) {
      auto clip = std::make_shared<AnimationClip>();
      clip->name = ga.name;
      // A clip that names no node is played by the root.
      int owner = 0;
      if (!ga.extras_json_string.empty()) {
        try {
          json j = json::parse(ga.extras_json_string);
          std::string wrap = Get<std::string>(j, "wrapMode", "once");
          // An unknown wrapMode is read as once and is not an error, unlike the enum names in node
          // extras.
          clip->wrapMode = wrap == "loop"    ? AnimationClip::WrapMode::Loop
                           : wrap == "clamp" ? AnimationClip::WrapMode::ClampForever
                                             : AnimationClip::WrapMode::Once;
          int g = Get<int>(j, "node", -1);
          if (g >= 0) {
            auto it = nodeMap.find(g);
            if (it == nodeMap.end()) return Fail("clip " + clip->name + " played by a node outside the hierarchy");
            owner = it->second;
          }
        } catch (const std::exception& e) {
          return Fail("clip " + clip->name + " has bad extras: " + e.what());
        }
      }
      for (const tinygltf::AnimationChannel& gc : ga.channels) {
        if (gc.sampler < 0 || gc.sampler >= static_cast<int>(ga.samplers.size())) return Fail("channel sampler out of range");
        auto nt = nodeMap.find(gc.target_node);
        // An animated node outside the scene fails the whole file. So does a channel without a
        // target node, whose index of -1 is never in the map.
        if (nt == nodeMap.end()) return Fail("channel target outside the hierarchy");
        AnimationClip::Channel ch;
        // Channels store paths relative to the playing node, so a clip may animate that node and
        // its descendants but not its siblings or parents.
        if (!RelativePath(nt->second, owner, &ch.path)) return Fail("channel target not below the node playing the clip");
        int type;
        if (gc.target_path == "translation") ch.target = AnimationClip::Target::Translation, type = TINYGLTF_TYPE_VEC3;
        else if (gc.target_path == "rotation") ch.target = AnimationClip::Target::Rotation, type = TINYGLTF_TYPE_VEC4;
        else if (gc.target_path == "scale") ch.target = AnimationClip::Target::Scale, type = TINYGLTF_TYPE_VEC3;
        else return Fail("unsupported channel path " + gc.target_path);
        const tinygltf::AnimationSampler& gs = ga.samplers[static_cast<size_t>(gc.sampler)];
        // An empty string means the default, linear. Cubic splines are refused: they hold three
        // values per key, while the code below expects one.
        if (gs.interpolation != "LINEAR" && gs.interpolation != "STEP" && !gs.interpolation.empty())
          return Fail("unsupported interpolation " + gs.interpolation);
        size_t nk = 0, nv = 0;
        std::vector<float> v;
        if (!rd.Read(gs.input, TINYGLTF_TYPE_SCALAR, &ch.times, nullptr, &nk)) return false;
        if (!rd.Read(gs.output, type, &v, nullptr, &nv)) return false;
        // One value for each key. Refusing zero keys also makes the call to times.back() further
        // down valid.
        if (nk != nv || nk == 0) return Fail("channel with mismatched keys");
        // Keys must not go back in time; two keys at the same time are allowed.
        for (size_t k = 1; k < nk; ++k)
          if (ch.times[k] < ch.times[k - 1]) return Fail("channel keys out of order");
        // Values are kept as four floats for all targets. Translation and scale get 0 in the last
        // one, which WriteGlb drops again.
        int comps = type == TINYGLTF_TYPE_VEC4 ? 4 : 3;
        for (size_t k = 0; k < nv; ++k)
          ch.values.emplace_back(v[k * comps], v[k * comps + 1], v[k * comps + 2], comps == 4 ? v[k * comps + 3] : 0.0f);
        // The last key of a channel is its latest, because order was checked above. Channels
        // ending at 1.0 and 2.5 give a length of at least 2.5.
        clip->length = std::max(clip->length, ch.times.back());
        clip->channels.push_back(std::move(ch));
      }
      TemplateNode& n = t.nodes[static_cast<size_t>(owner)];
      // The node may have had no animation entry in its extras; an existing one keeps its
      // settings. Clips are added in file order.
      if (!n.animation) n.animation = AnimationDesc{};
      n.animation->clips.push_back(clip);
    }
    return true;
  }
};

// ---------------------------------------------------------------- writing

struct Writer {
  json doc;
  std::vector<uint8_t> bin;
  json accessors = json::array(), views = json::array();

  // Appends BYTES of data as a view with one accessor and returns the accessor's index. COUNT is
  // in elements: 10 VEC3 floats are 120 bytes and count 10. MINV and MAXV are for accessors where
  // glTF requires bounds, namely positions and key times.
  int Add(const void* data, size_t bytes, int count, int compType, const char* type, const json& minv = nullptr,
          const json& maxv = nullptr) {
    while (bin.size() % 4) bin.push_back(0);
    // Taken after padding to a multiple of four, which keeps the data aligned as glTF asks: after
    // 6 bytes the next block starts at 8.
    size_t off = bin.size();
    auto* p = static_cast<const uint8_t*>(data);
    bin.insert(bin.end(), p, p + bytes);
    views.push_back({{"buffer", 0}, {"byteOffset", off}, {"byteLength", bytes}});
    json a = {{"bufferView", views.size() - 1}, {"componentType", compType}, {"count", count}, {"type", type}};
    if (!minv.is_null()) a["min"] = minv;
    if (!maxv.is_null()) a["max"] = maxv;
    accessors.push_back(a);
    return static_cast<int>(accessors.size() - 1);
  }
};

json V3(const glm::vec3& v) { return json::array({v.x, v.y, v.z}); }
json V4(const glm::vec4& v) { return json::array({v.x, v.y, v.z, v.w}); }
json V2(const glm::vec2& v) { return json::array({v.x, v.y}); }

json Look(const EffectLookDesc& l) {
  // A missing texture is written as an empty name, which ReadLook takes as none. Any blend other
  // than transparent is written as additive.
  return {{"texture", l.texture ? l.texture->name : ""}, {"blend", l.blend == Material::Blend::Transparent ? "transparent" : "additive"}};
}

// The mirror of ReadAnimator; a new key has to be added to both.
json WriteAnimator(const AnimatorDesc& a) {
  json params = json::array(), layers = json::array();
  for (const auto& p : a.parameters) params.push_back({{"name", p.name}, {"type", p.isInt ? "int" : "float"}, {"value", p.value}});
  for (const auto& l : a.layers) {
    json states = json::array(), trans = json::array();
    for (const auto& s : l.states) {
      json js = {{"name", s.name}, {"speed", s.speed}, {"loop", s.loop}};
      if (!s.clip.empty()) js["clip"] = s.clip;
      if (!s.blend.empty()) {
        json clips = json::array();
        for (const auto& c : s.blend) clips.push_back({{"clip", c.clip}, {"at", V2(c.at)}});
        js["blend"] = {{"x", s.blendX}, {"y", s.blendY}, {"clips", clips}};
      }
      states.push_back(js);
    }
    for (const auto& t : l.transitions) {
      // Indexed by the numeric value of op, so the strings must follow the order of the enum.
      // Entry 0 is empty and stands for no operator.
      static const char* kOps[] = {"", "==", "!=", ">", "<"};
      json jt = {{"from", t.from}, {"to", t.to}};
      if (!t.when.empty()) jt.update({{"when", t.when}, {"is", kOps[static_cast<int>(t.op)]}, {"value", t.value}});
      if (t.exit) jt["exit"] = true;
      if (t.fade >= 0.0f) jt["fade"] = t.fade;
      trans.push_back(jt);
    }
    json jl = {{"name", l.name}, {"weight", l.weight}, {"default", l.defaultState}, {"states", states}};
    if (!trans.empty()) jl["transitions"] = trans;
    if (!l.maskFrom.empty() || !l.maskBones.empty()) jl["mask"] = {{"from", l.maskFrom}, {"bones", l.maskBones}};
    layers.push_back(jl);
  }
  return {{"crossFade", a.crossFade}, {"parameters", params}, {"layers", layers}};
}

}  // namespace

// Returns null on any failure, with the reason in ERROR if the caller passed one. No half-built
// template gets out, because T is returned only after Validate has passed.
ObjectTemplatePtr ReadGlb(const std::string& name, const std::vector<uint8_t>& bytes, const GlbResolver& resolver,
                          std::string* error) {
  auto fail = [&](const std::string& why) -> ObjectTemplatePtr {
    if (error) *error = why;
    return nullptr;
  };
  // The header and the JSON chunk are checked here before tinygltf sees them: its JSON values
  // are built recursively, so nesting is bounded first.
  if (bytes.size() < 20 || bytes.size() > UINT_MAX) return fail("not a .glb file");
  // The second word is the container version; only 2 is accepted.
  if (Le32(bytes.data()) != kGlbMagic || Le32(bytes.data() + 4) != 2) return fail("not a glTF 2 binary");
  // Bytes after the stated length are tolerated, missing ones are not.
  if (Le32(bytes.data() + 8) > bytes.size()) return fail(".glb shorter than its header says");
  uint32_t jsonLen = Le32(bytes.data() + 12);
  // The sum is done in 64 bits. In 32 bits a length of 4294967295 plus 20 would wrap to 19 and
  // pass. The 20 bytes are the 12-byte file header and the 8-byte chunk header.
  if (Le32(bytes.data() + 16) != kChunkJson || uint64_t(jsonLen) + 20 > bytes.size()) return fail("bad JSON chunk");
  if (!JsonDepthWithin(reinterpret_cast<const char*>(bytes.data() + 20), jsonLen, kMaxJsonDepth))
    return fail("JSON nested too deeply");

  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  tinygltf::FsCallbacks fs{};
  // tinygltf reaches files through these callbacks, so a URI in the .glb fails to load instead of
  // opening something on disk.
  fs.FileExists = [](const std::string&, void*) { return false; };
  fs.ExpandFilePath = [](const std::string& p, void*) { return p; };
  fs.ReadWholeFile = [](std::vector<unsigned char>*, std::string* e, const std::string&, void*) {
    if (e) *e = "external files are not allowed";
    return false;
  };
  fs.WriteWholeFile = [](std::string* e, const std::string&, const std::vector<unsigned char>&, void*) {
    if (e) *e = "writing is not allowed";
    return false;
  };
  loader.SetFsCallbacks(fs);
  // Reports success without touching the image. A .glb with embedded textures would otherwise fail
  // to load, as there is no decoder built in.
  loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                           void*) { return true; },
                        nullptr);
  // Keeps the raw JSON text of the extras, which ReadExtras and BuildAnimations parse. Without it
  // the text would be empty and all components would vanish silently.
  loader.SetStoreOriginalJSONForExtrasAndExtensions(true);
  std::string err, warn;
  bool ok = false;
  // The JSON library inside tinygltf reports some errors by throwing. They become an ordinary
  // failure here.
  try {
    ok = loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), "");
  } catch (const std::exception& e) {
    err = e.what();
  }
  if (!ok) return fail("damaged .glb: " + (err.empty() ? std::string("unknown error") : err));

  auto t = std::make_shared<ObjectTemplate>();
  t->name = name;
  Builder b{model, resolver, Reader{model, {}}, *t, {}, {}, {}, {}, {}};
  std::vector<int> roots;
  if (!model.scenes.empty()) {
    // A file that names no default scene has -1 here, and the first scene is used.
    int s = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (s >= static_cast<int>(model.scenes.size())) return fail("default scene out of range");
    roots = model.scenes[static_cast<size_t>(s)].nodes;
  }
  if (roots.empty()) return fail(".glb without a scene");
  // Shared by all roots, so a node reachable from two of them is refused too.
  std::set<int> seen;
  // The template has exactly one root, at index 0. A single scene root takes that place; several
  // are put below an added node that carries the template's name, which then adds a level above
  // them.
  if (roots.size() == 1) {
    if (!b.AddNode(roots[0], -1, seen)) return fail(b.rd.err);
  } else {
    TemplateNode root;
    root.name = name;
    t->nodes.push_back(root);
    for (int r : roots)
      if (!b.AddNode(r, 0, seen)) return fail(b.rd.err);
  }
  // Each step runs only if the one before succeeded, so rd.err belongs to the step that failed.
  if (!b.BuildSkins() || !b.BuildAnimations() || !b.ResolveJoints()) return fail(b.rd.err);
  // An empty string means the finished template is consistent.
  std::string v = t->Validate();
  if (!v.empty()) return fail(v);
  return t;
}

// Writes a template as a .glb that ReadGlb can read. Values equal to the reader's defaults are
// mostly left out. Text is dumped as strict UTF-8, so a name with invalid bytes makes the JSON
// library throw.
std::vector<uint8_t> WriteGlb(const ObjectTemplate& t) {
  Writer w;
  json nodes = json::array(), meshes = json::array(), materials = json::array(), skins = json::array(),
       animations = json::array();
  // Materials are merged by name, the key ResolveMaterial looks them up with: of two different
  // materials with one name, the first one met is written. Meshes are merged by pointer instead.
  std::map<std::string, int> matIndex;
  std::map<const Mesh*, int> meshIndex;
  auto material = [&](const MaterialPtr& m) -> int {
    if (!m) return -1;
    auto it = matIndex.find(m->name);
    if (it != matIndex.end()) return it->second;
    materials.push_back({{"name", m->name}, {"pbrMetallicRoughness", {{"baseColorFactor", V4(m->color)}}}});
    return matIndex[m->name] = static_cast<int>(materials.size() - 1);
  };
  // One glTF node for each template node, in the same order. Template indices can thus be written
  // unchanged as children, joints, skin roots and channel targets.
  for (size_t i = 0; i < t.nodes.size(); ++i) {
    const TemplateNode& n = t.nodes[i];
    json jn = {{"name", n.name}};
    if (n.position != glm::vec3(0.0f)) jn["translation"] = V3(n.position);
    if (n.rotation != glm::quat(1, 0, 0, 0)) jn["rotation"] = json::array({n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w});
    if (n.scale != glm::vec3(1.0f)) jn["scale"] = V3(n.scale);
    json children = json::array();
    // Starting at i + 1 is enough because parents come before their children.
    for (size_t k = i + 1; k < t.nodes.size(); ++k)
      if (t.nodes[k].parent == static_cast<int>(i)) children.push_back(k);
    if (!children.empty()) jn["children"] = children;
    if (n.mesh) {
      auto it = meshIndex.find(n.mesh.get());
      if (it == meshIndex.end()) {
        const Mesh& m = *n.mesh;
        // One count serves all the attributes below, which BuildMesh requires to match the
        // positions.
        int nv = static_cast<int>(m.positions.size());
        Bounds b;
        for (const auto& p : m.positions) b.Encapsulate(p);
        // Sizes are in bytes: 12 for three floats, 8 for two floats or four 16-bit joints, 16 for
        // four floats.
        json attrs = {{"POSITION", w.Add(m.positions.data(), m.positions.size() * 12, nv, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC3",
                                         V3(b.min), V3(b.max))}};
        if (!m.normals.empty()) attrs["NORMAL"] = w.Add(m.normals.data(), m.normals.size() * 12, nv, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC3");
        if (!m.uv.empty()) attrs["TEXCOORD_0"] = w.Add(m.uv.data(), m.uv.size() * 8, nv, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC2");
        if (!m.colors.empty()) attrs["COLOR_0"] = w.Add(m.colors.data(), m.colors.size() * 16, nv, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC4");
        if (m.skinned()) {
          attrs["JOINTS_0"] = w.Add(m.joints.data(), m.joints.size() * 8, nv, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, "VEC4");
          attrs["WEIGHTS_0"] = w.Add(m.weights.data(), m.weights.size() * 16, nv, TINYGLTF_COMPONENT_TYPE_FLOAT, "VEC4");
        }
        json prims = json::array();
        // The primitives all refer to the same attribute accessors and differ in their indices.
        // BuildMesh sees the repeated POSITION accessor and restores a single vertex array.
        for (size_t s = 0; s < m.submeshes.size(); ++s) {
          const auto& sub = m.submeshes[s];
          json p = {{"attributes", attrs}, {"mode", 4},
                    {"indices", w.Add(sub.data(), sub.size() * 4, static_cast<int>(sub.size()), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, "SCALAR")}};
          // With fewer materials than submeshes the last one is repeated: three submeshes with A
          // and B get A, B, B. An empty list leaves the primitives without a material.
          MaterialPtr mat = s < n.materials.size() ? n.materials[s] : (n.materials.empty() ? nullptr : n.materials.back());
          int mi = material(mat);
          if (mi >= 0) p["material"] = mi;
          prims.push_back(p);
        }
        meshes.push_back({{"name", m.name}, {"primitives", prims}});
        it = meshIndex.emplace(n.mesh.get(), static_cast<int>(meshes.size() - 1)).first;
      }
      jn["mesh"] = it->second;
      // Written only beside a mesh, as BuildSkins refuses a skin on a node without one.
      if (n.skin >= 0) jn["skin"] = n.skin;
    }
    json ex = json::object();
    if (n.layer != 0) ex["layer"] = n.layer;
    if (!n.active) ex["active"] = false;
    if (!n.colliders.empty()) {
      json cs = json::array();
      for (const ColliderDesc& c : n.colliders) {
        // Indexed by the enum's value; the order must match ColliderDesc::Type and the names must
        // match ReadExtras.
        static const char* kTypes[] = {"box", "sphere", "capsule", "mesh"};
        json jc = {{"type", kTypes[static_cast<int>(c.type)]}};
        if (c.isTrigger) jc["trigger"] = true;
        if (c.center != glm::vec3(0.0f)) jc["center"] = V3(c.center);
        // Each shape gets just the fields it uses. The rest come back as defaults, so a sphere's
        // size returns as (1, 1, 1) whatever it was.
        if (c.type == ColliderDesc::Type::Box) jc["size"] = V3(c.size);
        if (c.type == ColliderDesc::Type::Sphere || c.type == ColliderDesc::Type::Capsule) jc["radius"] = c.radius;
        if (c.type == ColliderDesc::Type::Capsule) jc["height"] = c.height, jc["direction"] = c.direction;
        cs.push_back(jc);
      }
      ex["colliders"] = cs;
    }
    if (n.rigidbody) {
      const RigidbodyDesc& r = *n.rigidbody;
      json jr = {{"mass", r.mass}, {"kinematic", r.isKinematic}, {"gravity", r.useGravity}};
      if (r.drag != 0.0f) jr["drag"] = r.drag;
      // The same 0.05 that ReadExtras falls back to; change both together.
      if (r.angularDrag != 0.05f) jr["angularDrag"] = r.angularDrag;
      if (glm::any(r.freezePosition)) jr["freezePosition"] = {r.freezePosition.x, r.freezePosition.y, r.freezePosition.z};
      if (glm::any(r.freezeRotation)) jr["freezeRotation"] = {r.freezeRotation.x, r.freezeRotation.y, r.freezeRotation.z};
      if (r.continuous) jr["continuous"] = true;
      if (r.interpolate) jr["interpolate"] = true;
      ex["rigidbody"] = jr;
    }
    if (!n.joints.empty()) {
      json js = json::array();
      for (const JointDesc& d : n.joints) {
        json jj = {{"type", d.type == JointDesc::Type::Hinge ? "hinge" : "coneTwist"}, {"anchor", V3(d.anchor)}, {"axis", V3(d.axis)}};
        // Written as a path, the string form ReadExtras accepts. A joint to the world has no key
        // at all.
        if (d.connectedNode >= 0) jj["connectedBody"] = t.PathOf(d.connectedNode);
        if (d.type == JointDesc::Type::ConeTwist) {
          jj["swingAxis"] = V3(d.swingAxis);
          jj["swing1"] = d.swing1, jj["swing2"] = d.swing2, jj["twist"] = d.twist;
        } else {
          jj["lowerLimit"] = d.lowerLimit, jj["upperLimit"] = d.upperLimit;
        }
        if (d.enableCollision) jj["enableCollision"] = true;
        js.push_back(jj);
      }
      ex["joints"] = js;
    }
    if (n.audio) {
      const AudioSourceDesc& a = *n.audio;
      ex["audio"] = {{"clip", a.clip ? a.clip->name : ""}, {"volume", a.volume}, {"pitch", a.pitch}, {"loop", a.loop},
                     {"playOnAwake", a.playOnAwake}, {"spatialBlend", a.spatialBlend}, {"minDistance", a.minDistance},
                     {"maxDistance", a.maxDistance}};
    }
    if (n.light) ex["light"] = {{"color", V4(n.light->color)}, {"intensity", n.light->intensity}};
    if (n.animation) {
      ex["animation"] = {{"default", n.animation->defaultClip}, {"playAutomatically", n.animation->playAutomatically}};
      // glTF keeps animations in one list for the file, so the playing node goes into the clip's
      // extras. A clip used by two nodes is written once for each.
      for (const auto& clip : n.animation->clips) {
        json chans = json::array(), samplers = json::array();
        std::string base = t.PathOf(static_cast<int>(i));
        for (const auto& ch : clip->channels) {
          // The reverse of RelativePath: channel Arm/Hand of a player at Rig becomes Rig/Arm/Hand.
          // An empty base is the root, and an empty channel path is the player itself.
          std::string full = base.empty() ? ch.path : (ch.path.empty() ? base : base + "/" + ch.path);
          int target = t.FindNode(full);
          // Channels whose node cannot be found, or whose keys and values do not match, are left
          // out without an error. The clip is still written with the rest.
          if (target < 0 || ch.times.empty() || ch.times.size() != ch.values.size()) continue;
          bool rot = ch.target == AnimationClip::Target::Rotation;
          std::vector<float> vals;
          for (const auto& v : ch.values) {
            vals.push_back(v.x), vals.push_back(v.y), vals.push_back(v.z);
            // Rotations need four floats for each key, the other targets three; the unused fourth
            // would misalign every later key.
            if (rot) vals.push_back(v.w);
          }
          // glTF requires min and max for key times. Front and back serve as such because keys are
          // in ascending order.
          int in = w.Add(ch.times.data(), ch.times.size() * 4, static_cast<int>(ch.times.size()), TINYGLTF_COMPONENT_TYPE_FLOAT,
                         "SCALAR", json::array({ch.times.front()}), json::array({ch.times.back()}));
          int out = w.Add(vals.data(), vals.size() * 4, static_cast<int>(ch.values.size()), TINYGLTF_COMPONENT_TYPE_FLOAT,
                          rot ? "VEC4" : "VEC3");
          samplers.push_back({{"input", in}, {"output", out}, {"interpolation", "LINEAR"}});
          static const char* kPaths[] = {"translation", "rotation", "scale"};
          // The sampler was pushed just above, so its index is the last one.
          chans.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", target}, {"path", kPaths[static_cast<int>(ch.target)]}}}});
        }
        // Indexed by the wrap mode's value, and read back by name in BuildAnimations.
        static const char* kWrap[] = {"once", "loop", "clamp"};
        animations.push_back({{"name", clip->name}, {"channels", chans}, {"samplers", samplers},
                              {"extras", {{"wrapMode", kWrap[static_cast<int>(clip->wrapMode)]}, {"node", i}}}});
      }
    }
    if (n.animator) ex["animator"] = WriteAnimator(*n.animator);
    if (n.environment) {
      const EnvironmentDesc& e = *n.environment;
      // Written even when it stays empty, so that a node with an environment but no settings still
      // has one after reading.
      json je = json::object();
      if (e.sky)
        je["sky"] = {{"zenith", V4(e.sky->zenith)},   {"horizon", V4(e.sky->horizon)},
                     {"ground", V4(e.sky->ground)},   {"sunColor", V4(e.sky->sunColor)},
                     {"sunDirection", V3(e.sky->sunDirection)}, {"sunSize", e.sky->sunSize}, {"glow", e.sky->glow}};
      if (e.fog)
        je["fog"] = {{"enabled", e.fog->enabled}, {"color", V4(e.fog->color)}, {"start", e.fog->start}, {"end", e.fog->end}};
      json ja = json::object();
      if (e.ambientSky) ja["sky"] = V4(*e.ambientSky);
      if (e.ambientEquator) ja["equator"] = V4(*e.ambientEquator);
      if (e.ambientGround) ja["ground"] = V4(*e.ambientGround);
      if (!ja.empty()) je["ambient"] = ja;
      ex["environment"] = je;
    }
    if (n.billboard) {
      const BillboardDesc& b = *n.billboard;
      static const char* kAlign[] = {"camera", "axis", "node"};
      json jb = Look(b.look);
      jb["color"] = V4(b.color);
      jb["size"] = V2(b.size);
      jb["align"] = kAlign[static_cast<int>(b.align)];
      ex["billboard"] = jb;
    }
    if (n.particles) {
      const ParticlesDesc& p = *n.particles;
      json jp = Look(p.look);
      json cols = json::array();
      for (const auto& c : p.colors) cols.push_back(V4(c));
      // Adds to the texture and blend keys from Look instead of replacing them. All particle
      // values are written, defaults included.
      jp.update({{"align", p.alignNode ? "node" : "camera"}, {"space", p.worldSpace ? "world" : "local"},
                 {"duration", p.duration}, {"loop", p.loop}, {"count", p.count}, {"rate", p.rate}, {"max", p.max},
                 {"lifetime", V2(p.lifetime)}, {"speed", V2(p.speed)}, {"size", V2(p.size)}, {"colors", cols},
                 {"spread", p.spread}, {"radius", p.radius}, {"gravity", p.gravity}, {"drag", p.drag},
                 {"stretch", p.stretch}, {"spin", p.spin}});
      ex["particles"] = jp;
    }
    if (!ex.empty()) jn["extras"] = ex;
    nodes.push_back(jn);
  }
  for (const TemplateSkin& s : t.skins) {
    json js = {{"joints", s.joints}};
    if (!s.inverseBindMatrices.empty())
      js["inverseBindMatrices"] = w.Add(s.inverseBindMatrices.data(), s.inverseBindMatrices.size() * 64,
                                        static_cast<int>(s.inverseBindMatrices.size()), TINYGLTF_COMPONENT_TYPE_FLOAT, "MAT4");
    if (s.rootBone >= 0) js["skeleton"] = s.rootBone;
    skins.push_back(js);
  }
  while (w.bin.size() % 4) w.bin.push_back(0);
  // The scene lists node 0 alone, since the other nodes hang below it. This comes after the last
  // padding of the binary data, so the byte length written into the document is final.
  json doc = {{"asset", {{"version", "2.0"}, {"generator", "voltrane packer"}}}, {"scene", 0},
              {"scenes", json::array({{{"nodes", json::array({0})}}})}, {"nodes", nodes}};
  // Empty lists are left out because glTF does not allow them.
  if (!meshes.empty()) doc["meshes"] = meshes;
  if (!materials.empty()) doc["materials"] = materials;
  if (!skins.empty()) doc["skins"] = skins;
  if (!animations.empty()) doc["animations"] = animations;
  if (!w.accessors.empty()) {
    doc["accessors"] = w.accessors;
    doc["bufferViews"] = w.views;
    // A buffer without a URI is the one in the binary chunk of the same file.
    doc["buffers"] = json::array({{{"byteLength", w.bin.size()}}});
  }
  std::string text = doc.dump();
  while (text.size() % 4) text.push_back(' ');
  std::vector<uint8_t> out;
  // Low byte first, matching Le32: 2 becomes 02 00 00 00.
  auto put32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  // 12 bytes of file header plus 8 of chunk header for each chunk. With 400 bytes of text and 1000
  // of data the total is 12 + 8 + 400 + 8 + 1000 = 1428. It needs the padded text, so the spaces
  // added above count towards it.
  uint32_t total = 12 + 8 + static_cast<uint32_t>(text.size()) + (w.bin.empty() ? 0 : 8 + static_cast<uint32_t>(w.bin.size()));
  put32(kGlbMagic);
  put32(2);
  put32(total);
  put32(static_cast<uint32_t>(text.size()));
  put32(kChunkJson);
  out.insert(out.end(), text.begin(), text.end());
  // A template without binary data gets no second chunk, and the total above leaves out its header
  // in the same case.
  if (!w.bin.empty()) {
    put32(static_cast<uint32_t>(w.bin.size()));
    put32(kChunkBin);
    out.insert(out.end(), w.bin.begin(), w.bin.end());
  }
  return out;
}

}  // namespace engine
