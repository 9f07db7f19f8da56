/*
 * Resolves slash-separated node paths in a template, turns node indices back into paths, and
 * checks a whole template for consistency. Validation stops at the first problem and returns its
 * text, with the empty string meaning none was found. It goes over the nodes first, then the
 * animators, then the skins, because the animator checks resolve bones through the two path
 * functions and those rely on parent links already proven sound. Nothing here changes the
 * template.
 */
#include "engine/assets/ObjectTemplate.h"

#include <cmath>

namespace engine {

// Descends one path part at a time, scanning the whole node list for a child of the current node
// with that exact name. Among siblings of the same name the first in the list wins. A trailing
// slash is harmless: "Gun/" ends the loop after "Gun" and gives the same node.
int ObjectTemplate::FindNode(const std::string& path) const {
  if (nodes.empty()) return -1;
  int cur = 0;
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    int next = -1;
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].parent == cur && nodes[i].name == part) {
        next = static_cast<int>(i);
        break;
      }
    if (next < 0) return -1;
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return cur;
}

// Climbs from the node to the root, putting each name in front: "Gun", then "MeshGun/Gun". The
// root's own name is left out, so the result can go back into FindNode. The root and an index out
// of range both give "". The climb ends only if parent links lead to the root, which holds once
// parents come before children.
std::string ObjectTemplate::PathOf(int i) const {
  std::string p;
  while (i > 0 && i < static_cast<int>(nodes.size())) {
    p = p.empty() ? nodes[i].name : nodes[i].name + "/" + p;
    i = nodes[i].parent;
  }
  return p;
}

std::string ObjectTemplate::Validate() const {
  if (nodes.empty()) return "no nodes";
  if (nodes[0].parent != -1) return "node 0 is not the root";
  for (size_t i = 0; i < nodes.size(); ++i) {
    const TemplateNode& n = nodes[i];
    // A parent index below the node's own rules out cycles and leaves node 0 as the only root.
    if (i > 0 && (n.parent < 0 || n.parent >= static_cast<int>(i))) return "node " + n.name + " comes before its parent";
    if (n.layer < 0 || n.layer > 31) return "node " + n.name + " has layer out of range";
    if (n.skin >= static_cast<int>(skins.size())) return "node " + n.name + " has an unknown skin";
    if (n.rigidbody) {
      const RigidbodyDesc& r = *n.rigidbody;
      // Each test is written as the negation of a valid range so that NaN, which fails every
      // comparison, is refused too.
      if (!(r.mass > 0.0f && std::isfinite(r.mass)) || !(r.drag >= 0.0f && std::isfinite(r.drag)) ||
          !(r.angularDrag >= 0.0f && std::isfinite(r.angularDrag)))
        return "node " + n.name + " has a body with a bad mass or drag";
    }
    for (const JointDesc& j : n.joints) {
      if (!n.rigidbody) return "node " + n.name + " has a joint but no body";
      // A negative index passes, as a pin to the world. The other node may come later in the list,
      // since only its having a body is looked at.
      if (j.connectedNode >= static_cast<int>(nodes.size()) || j.connectedNode == static_cast<int>(i) ||
          (j.connectedNode >= 0 && !nodes[static_cast<size_t>(j.connectedNode)].rigidbody))
        return "node " + n.name + " has a joint to a node without a body";
      // One sum stands in for fourteen checks: a NaN or infinity in any term leaves the total
      // non-finite.
      float all = j.anchor.x + j.anchor.y + j.anchor.z + j.axis.x + j.axis.y + j.axis.z + j.swingAxis.x + j.swingAxis.y +
                  j.swingAxis.z + j.swing1 + j.swing2 + j.twist + j.lowerLimit + j.upperLimit;
      // A cone-twist also needs axes that are not parallel: axis (1,0,0) with swingAxis (2,0,0)
      // has a zero cross product and is refused. A hinge's swingAxis only has to be finite.
      if (!std::isfinite(all) || glm::length(j.axis) < 1e-4f ||
          (j.type == JointDesc::Type::ConeTwist && glm::length(glm::cross(j.axis, j.swingAxis)) < 1e-4f))
        return "node " + n.name + " has a joint with bad axes";
      bool limits = j.type == JointDesc::Type::ConeTwist
                        ? (j.swing1 >= 0 && j.swing1 <= 180 && j.swing2 >= 0 && j.swing2 <= 180 && j.twist >= 0 && j.twist <= 180)
                        : (j.lowerLimit >= -180 && j.lowerLimit <= j.upperLimit && j.upperLimit <= 180);
      if (!limits) return "node " + n.name + " has a joint with bad limits";
    }
    if (n.mesh) {
      const Mesh& m = *n.mesh;
      size_t nv = m.positions.size();
      // Normals, UVs, colours and joints may each be absent, but weights must match joints
      // exactly, so the two are present or absent together.
      if ((!m.normals.empty() && m.normals.size() != nv) || (!m.uv.empty() && m.uv.size() != nv) ||
          (!m.colors.empty() && m.colors.size() != nv) || (!m.joints.empty() && m.joints.size() != nv) ||
          m.weights.size() != m.joints.size())
        return "mesh " + m.name + " has attribute arrays of different lengths";
      for (const auto& sub : m.submeshes) {
        if (sub.size() % 3 != 0) return "mesh " + m.name + " has a sub-mesh that is not triangles";
        for (uint32_t idx : sub)
          if (idx >= nv) return "mesh " + m.name + " indexes past its vertices";
      }
      // The skin index was bounded above, so the lookup is in range. All four bone slots of a
      // vertex must be valid, even those with zero weight: with 20 bones, 0 to 19 pass.
      if (n.skin >= 0) {
        size_t bones = skins[static_cast<size_t>(n.skin)].joints.size();
        for (const auto& j : m.joints)
          if (j.x >= bones || j.y >= bones || j.z >= bones || j.w >= bones) return "mesh " + m.name + " uses a missing bone";
      }
    }
  }
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].animator) {
      std::string why = ValidateAnimator(static_cast<int>(i));
      if (!why.empty()) return "animator of " + nodes[i].name + ": " + why;
    }
  for (const TemplateSkin& s : skins) {
    if (s.inverseBindMatrices.size() != s.joints.size()) return "skin with mismatched inverse bind matrices";
    for (int j : s.joints)
      if (j < 0 || j >= static_cast<int>(nodes.size())) return "skin joint out of range";
    // Only the upper bound is tested, so the default of -1, no root bone, passes.
    if (s.rootBone >= static_cast<int>(nodes.size())) return "skin root out of range";
  }
  return {};
}

// Expects a node that has an animator. Names are matched exactly, and clips are sought only in the
// node's own animation, so without one every clip counts as missing.
std::string ObjectTemplate::ValidateAnimator(int node) const {
  const TemplateNode& n = nodes[static_cast<size_t>(node)];
  const AnimatorDesc& a = *n.animator;
  std::string base = PathOf(node);
  auto hasClip = [&](const std::string& c) {
    if (!n.animation) return false;
    for (const auto& k : n.animation->clips)
      if (k && k->name == c) return true;
    return false;
  };
  auto param = [&](const std::string& p) -> const AnimatorDesc::Parameter* {
    for (const auto& x : a.parameters)
      if (x.name == p) return &x;
    return nullptr;
  };
  // Bone paths are relative to the animator's node: "Spine/Head" under "Body" is sought as
  // "Body/Spine/Head". At the root the base is empty, and a leading slash would make FindNode look
  // for a nameless child.
  auto hasBone = [&](const std::string& p) { return FindNode(base.empty() ? p : base + "/" + p) >= 0; };
  for (size_t i = 0; i < a.parameters.size(); ++i) {
    if (a.parameters[i].name.empty()) return "a parameter without a name";
    // Lookup by name returns the first match, so a second parameter of the same name could never
    // be reached.
    for (size_t j = 0; j < i; ++j)
      if (a.parameters[j].name == a.parameters[i].name) return "parameter " + a.parameters[i].name + " twice";
  }
  for (const auto& l : a.layers) {
    // States are looked up within their own layer, so two layers may use the same state name.
    auto hasState = [&](const std::string& s) {
      for (const auto& st : l.states)
        if (st.name == s) return true;
      return false;
    };
    if (!std::isfinite(l.weight)) return "layer " + l.name + " has a weight that is not a number";
    if (!l.defaultState.empty() && !hasState(l.defaultState)) return "layer " + l.name + " starts in a missing state";
    for (const auto& b : l.maskFrom)
      if (!hasBone(b)) return "layer " + l.name + " masks a missing bone " + b;
    for (const auto& b : l.maskBones)
      if (!hasBone(b)) return "layer " + l.name + " masks a missing bone " + b;
    for (size_t i = 0; i < l.states.size(); ++i) {
      const auto& s = l.states[i];
      if (s.name.empty()) return "layer " + l.name + " has a state without a name";
      for (size_t j = 0; j < i; ++j)
        if (l.states[j].name == s.name) return "state " + s.name + " twice in layer " + l.name;
      if (!std::isfinite(s.speed)) return "state " + s.name + " has a speed that is not a number";
      // Without blend clips the state plays its single clip, and its blend parameters are not
      // looked at. With them, the single clip is ignored and both parameters must exist as floats.
      if (s.blend.empty()) {
        if (!hasClip(s.clip)) return "state " + s.name + " plays a missing clip " + s.clip;
        continue;
      }
      for (const auto* p : {param(s.blendX), param(s.blendY)})
        if (!p || p->isInt) return "blend state " + s.name + " needs float parameters";
      for (const auto& c : s.blend) {
        if (!hasClip(c.clip)) return "state " + s.name + " blends a missing clip " + c.clip;
        if (!std::isfinite(c.at.x) || !std::isfinite(c.at.y)) return "state " + s.name + " places a clip at no point";
      }
    }
    for (const auto& t : l.transitions) {
      if (!hasState(t.from) || !hasState(t.to)) return "a transition of layer " + l.name + " names a missing state";
      if (!t.when.empty() && !param(t.when)) return "a transition tests a missing parameter " + t.when;
    }
  }
  return {};
}

}  // namespace engine
