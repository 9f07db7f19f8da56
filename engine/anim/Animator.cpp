/*
 * Blends clips into one pose per frame through layers of states and writes it to the bone
 * transforms. Setup turns the names in the description into indices, and the first Evaluate after
 * it binds bone paths to transforms and records their rest pose. Each Evaluate advances every
 * layer's clock and transitions, samples the base layer, mixes the higher layers over it by weight
 * and mask, and then writes the channels that were set. The poses and the weight list are scratch
 * buffers shared by these steps, so one animator cannot be evaluated from two threads at once.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/anim/Animation.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {

// The bits follow the column order of Clip::chan, so column tg has the bit 1 << tg.
enum : uint8_t { kT = 1, kR = 2, kS = 4 };

// One array per channel, indexed by bone. A value means something only while its bit in f is set;
// samplers clear the flags and leave old values behind.
struct Pose {
  std::vector<glm::vec3> t, s;
  std::vector<glm::quat> r;
  std::vector<uint8_t> f;  // which of translation, rotation, scale the pose sets, per bone
  void Reset(size_t n) {
    t.assign(n, glm::vec3(0.0f));
    s.assign(n, glm::vec3(0.0f));
    r.assign(n, glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
    f.assign(n, 0);
  }
};

// The shorter way round between two rotations.
glm::quat Mix(const glm::quat& a, glm::quat b, float u) {
  // q and -q are the same rotation, so flipping the sign when the dot product is negative keeps
  // the blend on the short arc.
  if (glm::dot(a, b) < 0.0f) b = -b;
  return glm::normalize(glm::quat(a.w + (b.w - a.w) * u, a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u));
}

bool PathWithin(const std::string& path, const std::string& root) {
  // The slash test keeps siblings apart: "b0/b1" contains "b0/b1/b2" but not "b0/b10".
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

}  // namespace

struct Animator::Impl {
  // t, s and r are the rest pose as it stood at binding time. They fill in for any channel a clip
  // or pose does not set.
  struct Bone {
    std::string path;
    Transform* tr = nullptr;
    glm::vec3 t{0.0f}, s{1.0f};
    glm::quat r{1.0f, 0.0f, 0.0f, 0.0f};
  };
  struct Clip {
    AnimationClipPtr clip;
    std::vector<std::array<int, 3>> chan;  // per bone: channel of translation, rotation, scale or -1
  };
  struct State {
    // clips and at run in parallel: at[i] is the blend point of clips[i].
    AnimatorDesc::State d;
    std::vector<int> clips;  // into Impl::clips
    std::vector<glm::vec2> at;
    int px = -1, py = -1;  // blend parameters
  };
  // curTime and prevTime count plays of the state (1.0 is one full play), while fade and faded are
  // in seconds. prev is -1 when no cross-fade is running.
  struct Layer {
    AnimatorDesc::Layer d;
    std::vector<State> states;
    std::vector<uint8_t> mask;  // per bone; empty: every bone
    float weight = 1.0f;
    int cur = -1, prev = -1;
    float curTime = 0.0f, prevTime = 0.0f;
    float fade = 0.0f, faded = 0.0f;
  };
  struct Param {
    std::string name;
    bool isInt = false;
    float value = 0.0f;
    // Speed of the damped SetFloat, carried from call to call; the direct setters zero it so an
    // old motion does not leak into a later one.
    float velocity = 0.0f;
  };

  AnimatorDesc desc;
  std::vector<AnimationClipPtr> sourceClips;
  std::vector<Clip> clips;
  std::vector<Bone> bones;
  std::vector<Layer> layers;
  std::vector<Param> params;
  bool bound = false;
  Pose final_, layerPose, a, b;
  std::vector<float> weights;

  int ParamIndex(const std::string& name) const {
    for (size_t i = 0; i < params.size(); ++i)
      if (params[i].name == name) return static_cast<int>(i);
    return -1;
  }
  int ClipIndex(const std::string& name) const {
    for (size_t i = 0; i < clips.size(); ++i)
      if (clips[i].clip->name == name) return static_cast<int>(i);
    return -1;
  }
  static int StateIndex(const Layer& l, const std::string& name) {
    for (size_t i = 0; i < l.states.size(); ++i)
      if (l.states[i].d.name == name) return static_cast<int>(i);
    return -1;
  }

  void Build() {
    // Clips and parameters are filled before the layers, because the states look both up by name
    // and keep the indices.
    clips.clear();
    layers.clear();
    params.clear();
    for (const auto& c : sourceClips)
      if (c) clips.push_back({c, {}});
    for (const auto& p : desc.parameters) params.push_back({p.name, p.isInt, p.isInt ? std::round(p.value) : p.value, 0.0f});
    for (const auto& ld : desc.layers) {
      Layer l;
      l.d = ld;
      l.weight = std::clamp(ld.weight, 0.0f, 1.0f);
      for (const auto& sd : ld.states) {
        State s;
        s.d = sd;
        if (!sd.blend.empty()) {
          for (const auto& bc : sd.blend) {
            int ci = ClipIndex(bc.clip);
            // An unknown clip is dropped together with its point, so clips and at stay aligned.
            if (ci < 0) continue;
            s.clips.push_back(ci);
            s.at.push_back(bc.at);
          }
          s.px = ParamIndex(sd.blendX);
          s.py = ParamIndex(sd.blendY);
        } else if (int ci = ClipIndex(sd.clip); ci >= 0) {
          s.clips.push_back(ci);
          s.at.emplace_back(0.0f);
        }
        l.states.push_back(std::move(s));
      }
      l.cur = ld.defaultState.empty() ? (l.states.empty() ? -1 : 0) : StateIndex(l, ld.defaultState);
      // An unknown default state falls back to the first; only a layer without states keeps cur at
      // -1 and contributes nothing.
      if (l.cur < 0 && !l.states.empty()) l.cur = 0;
      layers.push_back(std::move(l));
    }
    // The new clips have no channel tables yet, so the next Evaluate must bind again.
    bound = false;
  }

  void Bind(Transform* root) {
    bones.clear();
    auto boneOf = [&](const std::string& path) {
      for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].path == path) return static_cast<int>(i);
      Transform* tr = path.empty() ? root : root->Find(path);
      if (!tr) return -1;
      // The rest pose is whatever the transform holds now, so rebinding in the middle of an
      // animation takes that pose as the rest pose.
      bones.push_back({path, tr, tr->localPosition, tr->localScale, tr->localRotation});
      return static_cast<int>(bones.size() - 1);
    };
    std::vector<std::vector<std::pair<int, int>>> perClip(clips.size());  // (bone, channel)
    for (size_t c = 0; c < clips.size(); ++c)
      for (size_t ch = 0; ch < clips[c].clip->channels.size(); ++ch) {
        int bi = boneOf(clips[c].clip->channels[ch].path);
        if (bi >= 0) perClip[c].push_back({bi, static_cast<int>(ch)});
      }
    // A second pass, because the tables need one row per bone and the number of bones is known
    // only after all clips were walked. If two channels of a clip drive the same target of a bone,
    // the later one wins.
    for (size_t c = 0; c < clips.size(); ++c) {
      clips[c].chan.assign(bones.size(), {-1, -1, -1});
      for (auto [bi, ch] : perClip[c])
        clips[c].chan[static_cast<size_t>(bi)][static_cast<int>(clips[c].clip->channels[static_cast<size_t>(ch)].target)] = ch;
    }
    for (Layer& l : layers) {
      l.mask.clear();
      if (l.d.maskFrom.empty() && l.d.maskBones.empty()) continue;
      // A layer that names mask bones starts with none allowed, so names that match nothing leave
      // it without effect; an empty mask would mean every bone.
      l.mask.assign(bones.size(), 0);
      for (size_t i = 0; i < bones.size(); ++i) {
        for (const auto& f : l.d.maskFrom)
          if (PathWithin(bones[i].path, f)) l.mask[i] = 1;
        for (const auto& bn : l.d.maskBones)
          if (bones[i].path == bn) l.mask[i] = 1;
      }
    }
    final_.Reset(bones.size());
    layerPose.Reset(bones.size());
    a.Reset(bones.size());
    b.Reset(bones.size());
    bound = true;
  }

  // Clip weights of a state from its blend parameters: gradient bands in the plane, exactly one
  // clip at its own point.
  void Weights(const State& s) {
    size_t n = s.clips.size();
    weights.assign(n, 0.0f);
    if (n == 0) return;
    if (n == 1 || s.d.blend.empty()) {
      weights[0] = 1.0f;
      return;
    }
    // An axis without a known parameter reads as 0.
    glm::vec2 p(s.px >= 0 ? params[static_cast<size_t>(s.px)].value : 0.0f, s.py >= 0 ? params[static_cast<size_t>(s.py)].value : 0.0f);
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) {
      float w = 1.0f;
      for (size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        glm::vec2 d = s.at[j] - s.at[i];
        float len2 = glm::dot(d, d);
        // Clips at the same point have no direction between them; skipping the pair avoids a
        // division by zero and lets them share the weight.
        if (len2 < 1e-12f) continue;
        // Falls from 1 at clip i's point to 0 at clip j's, and the strictest neighbour decides.
        // With idle (0,0), fwd (0,1), back (0,-1), left (-1,0), right (1,0) and p = (0.3, 0.8),
        // idle gets 0.2, fwd 0.75, right 0.25 and the others 0. Divided by the sum 1.2, that makes
        // about 0.17, 0.63 and 0.21.
        w = std::min(w, 1.0f - glm::dot(p - s.at[i], d) / len2);
      }
      weights[i] = std::max(w, 0.0f);
      sum += weights[i];
    }
    if (sum > 0.0f) {
      for (float& w : weights) w /= sum;
    } else {
      // No clip got a positive weight, so the nearest one takes all of it rather than the sum
      // being divided by zero.
      size_t best = 0;
      for (size_t i = 1; i < n; ++i)
        if (glm::length(p - s.at[i]) < glm::length(p - s.at[best])) best = i;
      weights[best] = 1.0f;
    }
  }

  // Seconds one play of the state lasts at its own speed (at least a tick, so time moves on).
  float Length(const State& s) {
    Weights(s);
    float len = 0.0f;
    // The weighted mean of the clip lengths: 1.0 s and 0.5 s at equal weight give 0.75 s, and a
    // speed of 2 halves that to 0.375 s. A speed near zero counts as 1.
    for (size_t i = 0; i < s.clips.size(); ++i) len += weights[i] * clips[static_cast<size_t>(s.clips[i])].clip->length;
    float sp = std::fabs(s.d.speed);
    return std::max(len, 1e-4f) / (sp > 1e-6f ? sp : 1.0f);
  }

  void SampleState(const State& s, float norm, Pose& out) {
    std::fill(out.f.begin(), out.f.end(), 0);
    Weights(s);
    // A looping state keeps the fraction (2.25 plays becomes 0.25), while others hold their last
    // pose once past 1.
    float u = s.d.loop ? norm - std::floor(norm) : std::clamp(norm, 0.0f, 1.0f);
    // Which bones any clip of the state moves, so that the clips that leave them alone
    // contribute the rest pose there.
    for (size_t k = 0; k < s.clips.size(); ++k) {
      const Clip& c = clips[static_cast<size_t>(s.clips[k])];
      for (size_t bi = 0; bi < bones.size(); ++bi)
        for (int tg = 0; tg < 3; ++tg)
          if (c.chan[bi][static_cast<size_t>(tg)] >= 0) out.f[bi] |= static_cast<uint8_t>(1 << tg);
    }
    for (size_t bi = 0; bi < bones.size(); ++bi) {
      if (!out.f[bi]) continue;
      out.t[bi] = glm::vec3(0.0f);
      out.s[bi] = glm::vec3(0.0f);
      glm::quat q(0.0f, 0.0f, 0.0f, 0.0f);
      for (size_t k = 0; k < s.clips.size(); ++k) {
        float w = weights[k];
        if (w <= 0.0f) continue;
        const Clip& c = clips[static_cast<size_t>(s.clips[k])];
        // The clips share the phase u, not seconds, so walk cycles of different lengths stay in
        // step while they blend.
        float t = u * c.clip->length;
        const auto& ch = c.chan[bi];
        out.t[bi] += w * (ch[0] >= 0 ? glm::vec3(SampleChannel(c.clip->channels[static_cast<size_t>(ch[0])], t)) : bones[bi].t);
        out.s[bi] += w * (ch[2] >= 0 ? glm::vec3(SampleChannel(c.clip->channels[static_cast<size_t>(ch[2])], t)) : bones[bi].s);
        glm::quat r = bones[bi].r;
        if (ch[1] >= 0) {
          glm::vec4 v = SampleChannel(c.clip->channels[static_cast<size_t>(ch[1])], t);
          r = glm::quat(v.w, v.x, v.y, v.z);
        }
        // All rotations are turned to the rest pose's side before they are summed; otherwise two
        // nearly equal ones with opposite signs would cancel out.
        if (glm::dot(r, bones[bi].r) < 0.0f) r = -r;
        q = glm::quat(q.w + w * r.w, q.x + w * r.x, q.y + w * r.y, q.z + w * r.z);
      }
      // If the sum still cancels to nearly nothing it has no direction to normalize, so the rest
      // rotation is used.
      out.r[bi] = glm::length(q) > 1e-6f ? glm::normalize(q) : bones[bi].r;
    }
  }

  // OUT = mix of FROM (or the rest pose where it sets nothing) towards TO by U.
  void MixInto(const Pose& from, const Pose& to, float u, Pose& out) {
    for (size_t bi = 0; bi < bones.size(); ++bi) {
      uint8_t f = from.f[bi] | to.f[bi];
      // OUT must be a different pose from FROM and TO: its flags are overwritten here, before
      // theirs are tested below.
      out.f[bi] = f;
      if (!f) continue;
      const Bone& bn = bones[bi];
      glm::vec3 t0 = from.f[bi] & kT ? from.t[bi] : bn.t, t1 = to.f[bi] & kT ? to.t[bi] : bn.t;
      glm::vec3 s0 = from.f[bi] & kS ? from.s[bi] : bn.s, s1 = to.f[bi] & kS ? to.s[bi] : bn.s;
      glm::quat r0 = from.f[bi] & kR ? from.r[bi] : bn.r, r1 = to.f[bi] & kR ? to.r[bi] : bn.r;
      out.t[bi] = t0 + (t1 - t0) * u;
      out.s[bi] = s0 + (s1 - s0) * u;
      out.r[bi] = Mix(r0, r1, u);
    }
  }

  void SampleLayer(Layer& l, Pose& out) {
    if (l.cur < 0) {
      std::fill(out.f.begin(), out.f.end(), 0);
      return;
    }
    // Uses a and b as scratch during a fade, so the caller must pass another pose as OUT.
    if (l.prev >= 0 && l.fade > 0.0f) {
      SampleState(l.states[static_cast<size_t>(l.prev)], l.prevTime, a);
      SampleState(l.states[static_cast<size_t>(l.cur)], l.curTime, b);
      MixInto(a, b, std::clamp(l.faded / l.fade, 0.0f, 1.0f), out);
    } else {
      SampleState(l.states[static_cast<size_t>(l.cur)], l.curTime, out);
    }
  }

  bool Holds(const AnimatorDesc::Transition& t) const {
    if (t.when.empty()) return true;
    // A condition on an unknown parameter does not hold, not even NotEqual, whereas a transition
    // without a condition does.
    int pi = ParamIndex(t.when);
    if (pi < 0) return false;
    float v = params[static_cast<size_t>(pi)].value;
    switch (t.op) {
      case AnimatorDesc::Transition::Op::None: return true;
      case AnimatorDesc::Transition::Op::Equal: return std::fabs(v - t.value) < 1e-4f;
      case AnimatorDesc::Transition::Op::NotEqual: return std::fabs(v - t.value) >= 1e-4f;
      case AnimatorDesc::Transition::Op::Greater: return v > t.value;
      case AnimatorDesc::Transition::Op::Less: return v < t.value;
    }
    return false;
  }

  void Switch(Layer& l, int state, float fade, float norm) {
    if (fade > 0.0f && l.cur >= 0) {
      // A fade already under way is cut short: its outgoing state is dropped and the new fade
      // starts from the state that was current.
      l.prev = l.cur;
      l.prevTime = l.curTime;
      l.fade = fade;
      l.faded = 0.0f;
    } else {
      l.prev = -1;
      l.fade = l.faded = 0.0f;
    }
    l.cur = state;
    l.curTime = norm;
  }

  void Advance(Layer& l, float dt) {
    if (l.cur < 0) return;
    // The length is worked out anew each frame, so changing blend parameters alters the rate but
    // not the phase. A 0.8 s state advances by about 0.021 plays in a 1/60 s frame.
    l.curTime += dt / Length(l.states[static_cast<size_t>(l.cur)]);
    if (l.prev >= 0) {
      l.prevTime += dt / Length(l.states[static_cast<size_t>(l.prev)]);
      l.faded += dt;
      // The fade is complete, so the outgoing state is let go and the current one is sampled alone
      // from here on.
      if (l.faded >= l.fade) l.prev = -1, l.fade = l.faded = 0.0f;
    }
    const std::string& name = l.states[static_cast<size_t>(l.cur)].d.name;
    // Description order is priority: the first transition that passes every test is taken, and at
    // most one per layer and frame.
    for (const auto& t : l.d.transitions) {
      if (t.from != name || t.to == name) continue;
      // Exit transitions wait for one full play. curTime is not wrapped for looping states, so
      // they get past 1 as well.
      if (t.exit && l.curTime < 1.0f) continue;
      if (!Holds(t)) continue;
      int to = StateIndex(l, t.to);
      if (to < 0) continue;
      // A negative fade stands for the description's default cross-fade time.
      Switch(l, to, t.fade >= 0.0f ? t.fade : desc.crossFade, 0.0f);
      break;
    }
  }
};

Animator::Animator() : impl_(std::make_unique<Impl>()) {}
Animator::~Animator() = default;

void Animator::Setup(const AnimatorDesc& desc, const std::vector<AnimationClipPtr>& clips) {
  impl_->desc = desc;
  impl_->sourceClips = clips;
  // Rebuilding resets layer weights, parameters, current states and running fades. Transforms are
  // not looked up here, so the hierarchy may be completed before the first Evaluate.
  impl_->Build();
}

void Animator::Rebind() {
  if (transform()) impl_->Bind(transform());
}

int Animator::layerCount() const { return static_cast<int>(impl_->layers.size()); }

int Animator::GetLayerIndex(const std::string& name) const {
  for (size_t i = 0; i < impl_->layers.size(); ++i)
    if (impl_->layers[i].d.name == name) return static_cast<int>(i);
  return -1;
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0.0f;
  // The base layer counts as full weight, since Evaluate samples it without reading its weight.
  return layer == 0 ? 1.0f : impl_->layers[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (layer <= 0 || layer >= layerCount() || !std::isfinite(weight)) return;
  impl_->layers[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

bool Animator::CrossFade(const std::string& state, float fade, int layer, float normalizedTime) {
  if (layer >= layerCount() || !std::isfinite(normalizedTime)) return false;
  // A negative layer searches from the base upwards and takes the first layer that has the state.
  // Unlike a transition, this may also restart the state that is already current.
  for (int li = layer < 0 ? 0 : layer; li < (layer < 0 ? layerCount() : layer + 1); ++li) {
    Impl::Layer& l = impl_->layers[static_cast<size_t>(li)];
    int s = Impl::StateIndex(l, state);
    if (s < 0) continue;
    impl_->Switch(l, s, std::isfinite(fade) ? fade : 0.0f, normalizedTime);
    return true;
  }
  return false;
}

bool Animator::Play(const std::string& state, int layer, float normalizedTime) {
  return CrossFade(state, 0.0f, layer, normalizedTime);
}

Animator::StateInfo Animator::GetCurrentStateInfo(int layer) const {
  StateInfo info;
  if (layer < 0 || layer >= layerCount()) return info;
  Impl::Layer& l = impl_->layers[static_cast<size_t>(layer)];
  if (l.cur < 0) return info;
  const Impl::State& s = l.states[static_cast<size_t>(l.cur)];
  info.name = s.d.name;
  info.normalizedTime = l.curTime;
  // Length overwrites the shared weight list even though this method is const, so it must not run
  // alongside Evaluate.
  info.length = impl_->Length(s);
  info.loop = s.d.loop;
  return info;
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && impl_->layers[static_cast<size_t>(layer)].prev >= 0;
}

bool Animator::HasState(const std::string& name) const {
  for (const auto& l : impl_->layers)
    if (Impl::StateIndex(l, name) >= 0) return true;
  return false;
}

void Animator::SetInteger(const std::string& name, int value) {
  int i = impl_->ParamIndex(name);
  if (i < 0) return;
  impl_->params[static_cast<size_t>(i)].value = static_cast<float>(value);
  impl_->params[static_cast<size_t>(i)].velocity = 0.0f;
}

int Animator::GetInteger(const std::string& name) const {
  int i = impl_->ParamIndex(name);
  // Works for float parameters too, which are rounded to the nearest integer.
  return i < 0 ? 0 : static_cast<int>(std::lround(impl_->params[static_cast<size_t>(i)].value));
}

void Animator::SetFloat(const std::string& name, float value) {
  int i = impl_->ParamIndex(name);
  if (i < 0 || !std::isfinite(value)) return;
  Impl::Param& p = impl_->params[static_cast<size_t>(i)];
  p.value = p.isInt ? std::round(value) : value;
  p.velocity = 0.0f;
}

void Animator::SetFloat(const std::string& name, float value, float dampTime, float deltaTime) {
  int i = impl_->ParamIndex(name);
  if (i < 0 || !std::isfinite(value) || !std::isfinite(dampTime) || !std::isfinite(deltaTime)) return;
  Impl::Param& p = impl_->params[static_cast<size_t>(i)];
  // Too short a damping time would make omega huge, so the value is set at once.
  if (dampTime <= 1e-4f) {
    SetFloat(name, value);
    return;
  }
  if (deltaTime <= 0.0f) return;
  // A critically damped spring (the usual smooth-damp approximation of its exact solution).
  float omega = 2.0f / dampTime;
  float x = omega * deltaTime;
  // e approximates exp(-x). From 0 towards 1 with dampTime 0.2 and deltaTime 0.02, omega is 10, x
  // is 0.2 and e about 0.819, so the value moves to about 0.017 and the velocity to about 1.64.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = p.value - value;
  float temp = (p.velocity + omega * change) * deltaTime;
  p.velocity = (p.velocity - omega * temp) * e;
  float out = value + (change + temp) * e;
  // True when the step landed on or beyond the target from either side, and also when the value
  // was already there; it then rests exactly on it.
  if ((value - p.value > 0.0f) == (out > value)) {  // never past the target
    out = value;
    p.velocity = 0.0f;
  }
  p.value = p.isInt ? std::round(out) : out;
}

float Animator::GetFloat(const std::string& name) const {
  int i = impl_->ParamIndex(name);
  return i < 0 ? 0.0f : impl_->params[static_cast<size_t>(i)].value;
}

bool Animator::HasParameter(const std::string& name) const { return impl_->ParamIndex(name) >= 0; }

void Animator::Evaluate(float dt) {
  Impl& m = *impl_;
  if (!m.bound) Rebind();
  if (!m.bound || m.layers.empty()) return;
  // A zero, negative or non-finite step still poses the bones, just without moving time on.
  float step = std::isfinite(dt) && dt > 0.0f ? dt * std::max(speed, 0.0f) : 0.0f;
  // Layers of zero weight advance too, so one that is faded in later is already at its proper
  // time.
  for (auto& l : m.layers) m.Advance(l, step);
  size_t nb = m.bones.size();
  m.SampleLayer(m.layers[0], m.final_);
  for (size_t li = 1; li < m.layers.size(); ++li) {
    Impl::Layer& l = m.layers[li];
    if (l.weight <= 0.0f) continue;
    m.SampleLayer(l, m.layerPose);
    // Bones (and channels) this layer leaves alone keep what the layers below made of them.
    for (size_t bi = 0; bi < nb; ++bi) {
      Pose& lp = m.layerPose;
      // Clearing the flags hands masked-out bones back to the layers below.
      if (!l.mask.empty() && !l.mask[bi]) lp.f[bi] = 0;
      // MixInto would take the rest pose for a channel this layer does not set and drag the bone
      // towards it. Copying the lower result makes both sides equal, so the channel stays put at
      // any weight.
      uint8_t missing = m.final_.f[bi] & static_cast<uint8_t>(~lp.f[bi]);
      if (missing & kT) lp.t[bi] = m.final_.t[bi];
      if (missing & kR) lp.r[bi] = m.final_.r[bi];
      if (missing & kS) lp.s[bi] = m.final_.s[bi];
      lp.f[bi] |= missing;
    }
    m.MixInto(m.final_, m.layerPose, l.weight, m.b);
    // The mix cannot be written over its own input, so it goes to b; swapping then exchanges the
    // buffers without copying them.
    std::swap(m.final_, m.b);
  }
  for (size_t bi = 0; bi < nb; ++bi) {
    uint8_t f = m.final_.f[bi];
    Transform* tr = m.bones[bi].tr;
    // Channels that no layer set are not written, so values other code gave those transforms
    // survive.
    if (!f || !tr) continue;
    if (f & kT) tr->localPosition = m.final_.t[bi];
    if (f & kR) tr->localRotation = m.final_.r[bi];
    if (f & kS) tr->localScale = m.final_.s[bi];
  }
}

void Animator::Update() { Evaluate(Time::deltaTime); }

}  // namespace engine
