// voltrane-contentview: renders an object template or a map scene of a built pack with the GLES
// renderer and saves a screenshot. A weapon is seen through a weapon camera (45 degrees, layer
// 1), a map from its spectator viewpoint, anything else from a turntable camera.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "engine/anim/Animation.h"
#include "engine/assets/Pack.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "engine/render/Components.h"
#include "engine/render/WindowPlatform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/Scramble.h"

using namespace engine;

int main(int argc, char** argv) {
  CLI::App app{"voltrane-contentview: renders an asset of a built pack into a PNG"};
  std::string packName, tmpl, out = "view.png", clip, skin, skinPack;
  int w = 960, h = 540;
  float clipTime = 0.0f, yaw = 30.0f, distance = 1.6f;
  glm::vec3 camPos{0}, camRot{0};
  bool haveCam = false;
  app.add_option("--pack", packName, "pack name (its built-in copy is read)")->required();
  app.add_option("--template", tmpl, "object template to show; none: the pack's scene");
  app.add_option("--out", out, "PNG file");
  app.add_option("--width", w);
  app.add_option("--height", h);
  app.add_option("--clip", clip, "clip to pose the model with");
  app.add_option("--time", clipTime, "seconds into the clip");
  app.add_option("--yaw", yaw, "turntable angle (third-person views)");
  app.add_option("--distance", distance, "turntable distance");
  app.add_option("--skin", skin, "texture to put on the gun (a skin's diffuse)");
  app.add_option("--skin-pack", skinPack, "pack holding the skin texture");
  auto* cp = app.add_option("--camera", [&](const CLI::results_t& r) {
    if (r.size() != 5) return false;
    camPos = {std::stof(r[0]), std::stof(r[1]), std::stof(r[2])};
    camRot = {std::stof(r[3]), std::stof(r[4]), 0};
    return haveCam = true;
  }, "x y z pitch yaw: camera for a scene");
  cp->expected(5);
  CLI11_PARSE(app, argc, argv);

  auto load = [](const std::string& name) -> std::unique_ptr<Pack> {
    auto bytes = Resources::ReadBytes("internal/android/" + name);
    if (!bytes) return nullptr;
    if (name.rfind("map", 0) != 0) PackScramble::SwapPairs(bytes->data(), bytes->size());
    std::string err;
    auto p = Pack::Open(*bytes, &err);
    if (!p) fmt::print(stderr, "contentview: {}: {}\n", name, err);
    return p;
  };
  auto pack = load(packName);
  if (!pack) return 1;

  WindowOptions wo;
  wo.width = w;
  wo.height = h;
  wo.screenshots.push_back({3, out});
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

  if (tmpl.empty()) {
    if (!pack->scene) return fmt::print(stderr, "contentview: {} holds no scene\n", packName), 1;
    GameObject* map = Instantiate(*pack->scene);
    Transform* spectator = map->transform.Find("spectator");
    cam->fieldOfView = 65;
    cam->nearClipPlane = 0.05f;
    cam->cullingMask = 257;
    camObj->transform.localPosition = haveCam ? camPos : spectator->localPosition;
    camObj->transform.localRotation = haveCam ? Transform::Euler(camRot) : spectator->localRotation;
  } else {
    const ObjectTemplatePtr* t = nullptr;
    for (const auto& x : pack->templates)
      if (x->name == tmpl) t = &x;
    if (!t) return fmt::print(stderr, "contentview: no template {}\n", tmpl), 1;
    bool firstPerson = tmpl.rfind("weapon_", 0) == 0;
    GameObject* obj = Instantiate(**t, firstPerson ? camObj : nullptr);
    if (firstPerson) {
      cam->fieldOfView = 45;
      cam->nearClipPlane = 0.01f;
      cam->cullingMask = 2;
    } else {
      obj->transform.SetLocalEulerAngles({0, yaw, 0});
      Bounds b;
      for (const auto& n : (*t)->nodes)
        if (n.mesh) b.Encapsulate(n.mesh->bounds);
      glm::vec3 c = b.empty ? glm::vec3(0) : b.center();
      cam->fieldOfView = 30;
      cam->nearClipPlane = 0.01f;
      camObj->transform.localPosition = c + glm::vec3(0, 0.25f * distance, -distance);
      camObj->transform.localRotation = Transform::Euler({14, 0, 0});
    }
    if (auto* anim = obj->GetComponent<Animation>()) {
      anim->playAutomatically = false;
      anim->Stop();
      if (!clip.empty() && (anim->clip = anim->GetClip(clip))) anim->Sample(clipTime);
      else if (anim->clip) anim->Sample(anim->clip->length);  // the end of the draw: the gun raised
    }
    if (!skin.empty()) {
      auto sp = load(skinPack);
      for (const auto& tex : sp ? sp->textures : std::vector<TexturePtr>{})
        if (tex->name == skin)
          for (const auto& m : pack->materials)
            if (m->name.rfind("m_", 0) == 0 && m->name != "m_hand" && m->name.find("_butt") == std::string::npos) m->mainTexture = tex;
    }
  }
  loop.Run(4, 0);
  Log("contentview - wrote {}", out);
  Scene::Clear();
  return 0;
}
