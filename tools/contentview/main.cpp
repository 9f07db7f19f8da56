// voltrane-contentview: renders an object template or a map scene of a built pack with the GLES
// renderer and saves a screenshot. A weapon is seen through a weapon camera (45 degrees, layer
// 1), a map from its spectator viewpoint, anything else from a turntable camera.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Builtin.h"
#include "engine/assets/Pack.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "engine/physics/Components.h"
#include "engine/render/Components.h"
#include "engine/render/WindowPlatform.h"
#include "engine/runtime/FrameLoop.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/Scramble.h"
#include "game/weapons/WeaponData.h"

using namespace engine;

namespace {

// A grey box of SIZE with a collider, for the floor and ramp a ragdoll lands on.
GameObject* SolidBox(const char* name, glm::vec3 pos, glm::vec3 euler, glm::vec3 size, const MaterialPtr& mat) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = name;
  mesh->submeshes.resize(1);
  // Faces come in pairs: f / 2 picks the axis and an odd f its positive side. For f = 3 the axis
  // is y and n is (0, 1, 0), with u along z and v along x.
  for (int f = 0; f < 6; ++f) {
    int axis = f / 2;
    float sign = f % 2 ? 1.0f : -1.0f;
    glm::vec3 n(0.0f), u(0.0f), v(0.0f);
    n[axis] = sign;
    u[(axis + 1) % 3] = 1.0f;
    v[(axis + 2) % 3] = 1.0f;
    // Corners are not shared between faces, because each face needs its own flat normal. The
    // indices of a face therefore count from base, which is 12 for f = 3.
    uint32_t base = static_cast<uint32_t>(mesh->positions.size());
    glm::vec3 c[4] = {n - u - v, n + u - v, n + u + v, n - u + v};
    for (auto& p : c) {
      // Each component of p is 1 or -1, so half of size centres the box on its own origin: a size
      // of (30, 1, 30) reaches 15, 0.5 and 15 to either side.
      mesh->positions.push_back(p * size * 0.5f);
      mesh->normals.push_back(n);
      mesh->uv.emplace_back(0.5f, 0.5f);
    }
    // Front faces wind clockwise seen from outside: cross(b - a, c - a) along N.
    bool flip = glm::dot(glm::cross(c[1] - c[0], c[2] - c[0]), n) < 0;
    // The cross product above is 4 along the positive axis for both signs of n, so the dot product
    // is 4 for odd faces and -4 for even ones. The even faces take the second row, which swaps the
    // last two corners of each triangle.
    static const uint32_t kWind[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
    for (uint32_t i : kWind[flip ? 1 : 0]) mesh->submeshes[0].push_back(base + i);
  }
  mesh->RecalculateBounds();
  GameObject* g = GameObject::Create(name);
  g->transform.localPosition = pos;
  g->transform.localRotation = Transform::Euler(euler);
  auto* r = g->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->materials = {mat};
  g->AddComponent<BoxCollider>()->size = size;
  return g;
}

}  // namespace

// Gets a Pack from a built-in scene, a built-in template or a pack file, sets up the camera and
// the model or map, poses it, then runs frames until the window platform has reached the
// screenshot's frame. Anything required that cannot be found ends the run with 1 before a frame is
// drawn.
int main(int argc, char** argv) {
  CLI::App app{"voltrane-contentview: renders an asset of a built pack into a PNG"};
  engine::AddVersionFlag(app, "voltrane-contentview");
  std::string packName, tmpl, out = "view.png", clip, skin, skinPack, resource, upperClip, hold, material;
  int showClass = -1;
  float upperTime = 0.0f, pitch = 14.0f;
  int w = 960, h = 540;
  float clipTime = 0.0f, yaw = 30.0f, distance = 1.6f;
  glm::vec3 camPos{0}, camRot{0};
  bool haveCam = false;
  app.add_option("--pack", packName, "pack name (its built-in copy is read)");
  app.add_option("--resource", resource, "a built-in template or scene to show instead (\"prefabs/p_soldier\", \"Scenes/test\")");
  std::vector<std::string> hide;
  app.add_option("--hide", hide, "scene objects (paths below the root) to leave out, e.g. block");
  app.add_option("--upper", upperClip, "a second clip posed over the first (a soldier's upper body)");
  std::vector<std::string> params;
  app.add_option("--param", params, "animator: NAME=VALUE before posing (repeatable)");
  app.add_option("--upper-time", upperTime, "seconds into the --upper clip");
  app.add_option("--class", showClass, "soldier: show only this class's outfit (0 storm, 1 scout, 2 heavy, 3 sniper)");
  app.add_option("--material", material, "soldier: built-in material for the body (\"Materials/Soldier_basecolor_blue\")");
  app.add_option("--hold", hold, "soldier: PACK/TEMPLATE of a third-person weapon to put in the right hand");
  app.add_option("--pitch", pitch, "turntable camera pitch, degrees");
  float after = 0.0f;
  // Negative means no floor or ramp; 0 still builds both, with the ramp lying level.
  float ramp = -1.0f;
  app.add_option("--ramp", ramp, "a floor and a ramp of this many degrees under the model, with physics (ragdolls)");
  std::vector<float> drop;
  app.add_option("--drop", drop, "x y z pitch yaw roll: where the model starts over the --ramp")->expected(6);
  std::string muzzle;
  app.add_option("--muzzle", muzzle, "built-in muzzle flash to show at the weapon's MuzzleFlash anchor (as the game hangs it)");
  app.add_option("--after", after, "seconds of frames to run before the picture (effects)");
  std::vector<float> at;
  app.add_option("--at", at, "x y z: where the turntable camera looks (default: the model's centre)")->expected(3);
  app.add_option("--template", tmpl, "object template to show; none: the pack's scene");
  bool sky = false;
  app.add_flag("--sky", sky, "draw the sky behind the view (lit by the scene's sun) instead of a flat colour");
  app.add_option("--out", out, "PNG file");
  app.add_option("--width", w);
  app.add_option("--height", h);
  app.add_option("--clip", clip, "clip to pose the model with");
  app.add_option("--time", clipTime, "seconds into the clip");
  app.add_option("--yaw", yaw, "turntable angle (third-person views)");
  app.add_option("--distance", distance, "turntable distance");
  app.add_option("--skin", skin, "texture to put on the gun (a skin's diffuse)");
  app.add_option("--skin-pack", skinPack, "pack holding the skin texture");
  // Runs during parsing and fills camPos and camRot; roll stays 0. The last return both sets
  // haveCam and tells the parser that the values were accepted.
  auto* cp = app.add_option("--camera", [&](const CLI::results_t& r) {
    if (r.size() != 5) return false;
    camPos = {std::stof(r[0]), std::stof(r[1]), std::stof(r[2])};
    camRot = {std::stof(r[3]), std::stof(r[4]), 0};
    return haveCam = true;
  }, "x y z pitch yaw: the camera (scenes and templates)");
  cp->expected(5);
  // The option variables get their values here, so nothing above may read them. On a parse error
  // or --help the macro returns from main.
  CLI11_PARSE(app, argc, argv);

  // Gives null both for a missing file and for one that does not open as a pack; only the second
  // prints a message here. Callers must test the result.
  auto load = [](const std::string& name) -> std::unique_ptr<Pack> {
    auto bytes = Resources::ReadBytes("internal/android/" + name);
    if (!bytes) return nullptr;
    // Names that start with "map" are opened as they were read. Other packs have their bytes
    // swapped in place first, so this must stay ahead of Pack::Open.
    if (name.rfind("map", 0) != 0) PackScramble::SwapPairs(bytes->data(), bytes->size());
    std::string err;
    auto p = Pack::Open(*bytes, &err);
    if (!p) fmt::print(stderr, "contentview: {}: {}\n", name, err);
    return p;
  };
  std::unique_ptr<Pack> pack;
  if (resource.rfind("Scenes/", 0) == 0) {
    pack = std::make_unique<Pack>();
    // Drops the seven characters of "Scenes/", so "Scenes/test" looks up "test".
    pack->scene = BuiltinAssets::Scene(resource.substr(7));
    // The comma operator prints the message and then yields 1 as the exit code; the other early
    // exits below do the same.
    if (!pack->scene) return fmt::print(stderr, "contentview: no built-in scene {}\n", resource), 1;
    packName = resource;
  } else if (!resource.empty()) {
    auto t = BuiltinAssets::Template(resource);
    if (!t) return fmt::print(stderr, "contentview: no built-in template {}\n", resource), 1;
    pack = std::make_unique<Pack>();
    pack->templates.push_back(t);
    // Replaces any --template value, so that the search by name below finds the one template of
    // this pack.
    tmpl = t->name;
  } else {
    pack = load(packName);
  }
  if (!pack) return 1;
  std::vector<std::unique_ptr<Pack>> wpacks;  // packs of held weapons, alive while drawn

  WindowOptions wo;
  wo.width = w;
  wo.height = h;
  // Effects need time to play: run that many seconds of 60 Hz frames before the picture.
  long frames = 3 + static_cast<long>(after * 60.0f);
  // The picture is taken at frame 3 when --after is 0, and at frame 33 when it is 0.5. The loop at
  // the end must run at least this far or no file is written.
  wo.screenshots.push_back({frames, out});
  auto platform = CreateWindowPlatform(wo);
  if (!platform) return 1;
  FrameLoop loop(*platform);

  GameObject* sun = GameObject::Create("DirectionalLight");
  sun->AddComponent<Light>()->intensity = 1.0f;
  sun->transform.SetLocalEulerAngles({50, -35, 0});
  RenderSettings::ambientSkyColor = {0.9f, 0.9f, 0.8f, 1};
  RenderSettings::ambientEquatorColor = {0.7f, 0.7f, 0.6f, 1};
  RenderSettings::ambientGroundColor = {0.4f, 0.4f, 0.5f, 1};
  GameObject* camObj = GameObject::Create("Camera");
  auto* cam = camObj->AddComponent<Camera>();
  cam->backgroundColor = {0.42f, 0.55f, 0.7f, 1};
  if (sky) cam->clearFlags = Camera::ClearFlags::Sky;

  if (tmpl.empty()) {
    if (!pack->scene) return fmt::print(stderr, "contentview: {} holds no scene\n", packName), 1;
    GameObject* map = Instantiate(*pack->scene);
    Transform* spectator = map->transform.Find("spectator");
    // Applies to scenes only; a path that finds nothing is skipped.
    for (const auto& path : hide)
      if (Transform* t = map->transform.Find(path)) t->gameObject->SetActive(false);
    cam->fieldOfView = 65;
    cam->nearClipPlane = 0.05f;
    // 257 is 256 + 1, so bits 0 and 8 of the mask are set.
    cam->cullingMask = 257;
    // The camera has no parent, so the spectator's local position and rotation fit it only while
    // the map's root is neither moved nor turned.
    camObj->transform.localPosition = haveCam ? camPos : spectator->localPosition;
    camObj->transform.localRotation = haveCam ? Transform::Euler(camRot) : spectator->localRotation;
  } else {
    // Points into pack->templates, which must not change while t is in use. When two templates
    // share the name, the last one wins.
    const ObjectTemplatePtr* t = nullptr;
    for (const auto& x : pack->templates)
      if (x->name == tmpl) t = &x;
    if (!t) return fmt::print(stderr, "contentview: no template {}\n", tmpl), 1;
    if (ramp >= 0) {
      auto mat = std::make_shared<Material>();
      mat->name = "ground";
      mat->mainTexture = Texture::Solid("ground", 4, 4, {96, 94, 90, 255});
      // The floor is 1 high with its centre at -0.5, so its top is at y = 0. The ramp is centred
      // on the origin and partly sinks into it.
      SolidBox("floor", {0, -0.5f, 0}, {0, 0, 0}, {30, 1, 30}, mat);
      SolidBox("ramp", {0, 0, 0}, {-ramp, 0, 0}, {3, 0.4f, 4}, mat);
    }
    bool firstPerson = tmpl.rfind("weapon_", 0) == 0;
    Transform* muzzleParent = nullptr;
    // A first-person weapon becomes a child of the camera, so its template's placement is relative
    // to the eye. Other models stand free in the scene.
    GameObject* obj = Instantiate(**t, firstPerson ? camObj : nullptr);
    // A first-person weapon ignores --camera, --yaw, --drop and the turntable options. Mask 2 is
    // bit 1, the weapon layer.
    if (firstPerson) {
      cam->fieldOfView = 45;
      cam->nearClipPlane = 0.01f;
      cam->cullingMask = 2;
    } else {
      // The turntable turns the model, not the camera. With --camera the model keeps its own
      // rotation, so that the given viewpoint is relative to an unturned model.
      if (!haveCam) obj->transform.SetLocalEulerAngles({0, yaw, 0});
      // Comes after the yaw because it replaces that rotation. It also works without --ramp.
      if (drop.size() == 6) {
        obj->transform.localPosition = {drop[0], drop[1], drop[2]};
        obj->transform.SetLocalEulerAngles({drop[3], drop[4], drop[5]});
      }
      Bounds b;
      for (const auto& n : (*t)->nodes)
        if (n.mesh) b.Encapsulate(n.mesh->bounds);
      // A template without meshes is viewed at the origin. --drop does not move this point, so the
      // camera keeps watching the place around the origin unless --at says otherwise.
      glm::vec3 c = b.empty ? glm::vec3(0) : b.center();
      if (at.size() == 3) c = {at[0], at[1], at[2]};
      cam->fieldOfView = 30;
      cam->nearClipPlane = 0.01f;
      camObj->transform.localPosition = c + glm::vec3(0, 0.25f * distance, -distance);
      camObj->transform.localRotation = Transform::Euler({pitch, 0, 0});
      // Steps back from c by distance along the pitched view direction, so c stays in the middle
      // of the picture at any pitch. With pitch 0 and distance 1.6 the camera is at c + (0, 0,
      // -1.6).
      camObj->transform.localPosition = c - (Transform::Euler({pitch, 0, 0}) * glm::vec3(0, 0, distance));
      if (haveCam) {
        cam->fieldOfView = 65;
        camObj->transform.localPosition = camPos;
        camObj->transform.localRotation = Transform::Euler(camRot);
      }
    }
    // A soldier: one class outfit, a team material, a weapon in the right hand.
    const char* outfits[] = {"Soldier_storm", "Soldier_scout", "Soldier_heavy", "Soldier_sniper"};
    // With showClass at -1 the loop does not run and the outfits stay as the template has them.
    // With 2 only the heavy one is active; 4 or more hides all four.
    for (int i = 0; i < 4 && showClass >= 0; ++i)
      if (Transform* o = obj->transform.Find(outfits[i])) o->gameObject->SetActive(i == showClass);
    if (!material.empty()) {
      auto m = BuiltinAssets::Material(material);
      Transform* base = obj->transform.Find("Soldier_default");
      if (!m || !base) return fmt::print(stderr, "contentview: no material {} or no body\n", material), 1;
      if (auto* r = base->gameObject->GetComponent<SkinnedMeshRenderer>()) r->materials = {m};
    }
    if (!hold.empty()) {
      // Splits at the first slash. Without one, slash + 1 wraps to 0 and both the pack name and
      // the template name are the whole string.
      auto slash = hold.find('/');
      auto wp = load(hold.substr(0, slash));
      std::string wname = hold.substr(slash + 1);
      ObjectTemplatePtr wt;
      // A pack that failed to load counts as an empty list, so wt stays null and the check below
      // reports it.
      for (const auto& x : wp ? wp->templates : std::vector<ObjectTemplatePtr>{})
        if (x->name == wname) wt = x;
      Transform* hand = obj->transform.Find("Bip001/Bip001 Pelvis/Bip001 Spine/Bip001 Spine1/Bip001 R Clavicle/Bip001 R UpperArm/Bip001 R Forearm/Bip001 R Hand");
      if (!wt || !hand) return fmt::print(stderr, "contentview: no weapon {} or no hand\n", hold), 1;
      GameObject* g = Instantiate(*wt, hand->gameObject);
      // Uses the placement whose weapon name, with "p_weapon_" in front, equals the template's
      // name. A weapon with no match keeps its template's own transform.
      for (const auto& pl : kHandPlacements)
        if ("p_weapon_" + std::string(kWeaponSpecs[static_cast<size_t>(pl.id)].name) == wname) {
          g->transform.localPosition = pl.pos;
          g->transform.localRotation = Transform::Euler(pl.rot);
          g->transform.localScale = pl.scl;
        }
      // wp is local to this block, so the pack is moved out to last until after the frames have
      // run.
      wpacks.push_back(std::move(wp));
      muzzleParent = g->transform.Find("MuzzleFlash");
    }
    if (firstPerson) muzzleParent = obj->transform.Find("Gun_bone/MuzzleFlash");
    if (!muzzle.empty()) {
      auto mt = BuiltinAssets::Template(muzzle);
      // An anchor exists only for a held weapon or a first-person one, so --muzzle with any other
      // model ends here.
      if (!mt || !muzzleParent) return fmt::print(stderr, "contentview: no muzzle {} or no anchor\n", muzzle), 1;
      GameObject* m = Instantiate(*mt, muzzleParent->gameObject);
      m->transform.localPosition = {-0.01f, 0, 0};
      m->transform.localRotation = Transform::Euler({37, -180, 0});
      m->transform.localScale = glm::vec3(0.075f);
    }
    if (auto* anim = obj->GetComponent<Animation>()) {
      // The frames below must not play the clip on; the pose is sampled once and has to hold until
      // the picture.
      anim->playAutomatically = false;
      anim->Stop();
      // The assignment inside the condition also selects the clip. If --clip names an unknown one,
      // anim->clip becomes null and the else branch is skipped too, so the default pose is not
      // sampled instead.
      if (!clip.empty() && (anim->clip = anim->GetClip(clip))) anim->Sample(clipTime);
      else if (anim->clip) anim->Sample(anim->clip->length);  // the end of the draw: the gun raised
      // Sampled second, so where both clips drive the same bone this one decides.
      if (!upperClip.empty() && (anim->clip = anim->GetClip(upperClip))) anim->Sample(upperTime);
    }
    // An animated soldier: --clip and --upper name states of the base and upper layers, posed
    // at their times.
    if (auto* an = obj->GetComponent<Animator>()) {
      for (const auto& kv : params) {
        auto eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string name = kv.substr(0, eq), value = kv.substr(eq + 1);
        // A value without a dot is set both as an integer and as a float, as its kind is not known
        // here: "2" gives 2 and 2.0, while "2.5" is set as a float only.
        if (value.find('.') == std::string::npos) an->SetInteger(name, std::stoi(value));
        an->SetFloat(name, std::stof(value));
      }
      auto pose = [&](const std::string& state, int layer, float t) {
        if (state.empty()) return;
        if (!an->Play(state, layer)) return void(fmt::print(stderr, "contentview: no state {}\n", state));
        // The length can be read only once the state is current, hence the first Play. The second
        // starts it at a fraction of its length: 0.5 seconds into a 2 second state is 0.25. A
        // state of zero length starts at 0.
        float len = an->GetCurrentStateInfo(layer).length;
        an->Play(state, layer, len > 0 ? t / len : 0.0f);
      };
      pose(clip.empty() ? "Idle" : clip, 0, clipTime);
      if (!upperClip.empty()) an->SetLayerWeight(1, 1.0f);
      pose(upperClip, 1, upperTime);
      // Evaluating with a zero step applies the pose without moving time on; speed 0 then keeps it
      // still during the frames.
      an->Evaluate(0.0f);
      an->speed = 0.0f;
    }
    if (!skin.empty()) {
      auto sp = load(skinPack);
      // Changes the materials of the shown pack only, not those of a weapon from --hold. Among the
      // names starting with "m_", the hand and the "_butt" materials keep their texture.
      for (const auto& tex : sp ? sp->textures : std::vector<TexturePtr>{})
        if (tex->name == skin)
          for (const auto& m : pack->materials)
            if (m->name.rfind("m_", 0) == 0 && m->name != "m_hand" && m->name.find("_butt") == std::string::npos) m->mainTexture = tex;
    }
  }
  // Includes the screenshot's own frame, so four frames run when frames is 3. The fixed step makes
  // an effect's age in the picture independent of the drawing speed.
  for (long i = 0; i <= frames; ++i) loop.RunFrame(1.0f / 60.0f);
  Log("contentview - wrote {}", out);
  // Removes the objects while the packs, the frame loop and the window still exist; those locals
  // are destroyed only when main returns.
  Scene::Clear();
  return 0;
}
