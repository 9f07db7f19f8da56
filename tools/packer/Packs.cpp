/*
 * Builds the contents of each named pack in memory and turns them into the bytes of a zip archive.
 * BuildPack picks a builder from the pack's name; the builders generate models, textures and
 * materials and collect them in a PackContents, which WritePack then encodes together with a
 * manifest. The skin table feeds both the skin texture packs and the icons, so one row decides
 * what appears in each. Random-looking detail is seeded from names, not from a clock, so building
 * a pack again passes the same seeds to the texture generators.
 */
#include "tools/packer/Packs.h"

#include <fmt/format.h>

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/Decode.h"
#include "engine/assets/Gltf.h"
#include "engine/io/Archive.h"
#include "engine/scene/Transform.h"
#include "tools/packer/Maps.h"
#include "tools/packer/Model.h"
#include "tools/packer/Textures.h"
#include "tools/packer/Weapons.h"

namespace packer {

using nlohmann::ordered_json;

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Ids run from 0 to 50 without gaps and match the row's index. Weapon and prefix agree
// except in row 36, where the model and pack lookup need "mauser98k" while texture and icon names
// start with "mauser"; mixing the two columns up would break that row alone.
const std::vector<SkinEntry>& Skins() {
  static const std::vector<SkinEntry> s = {
      {0, "babochka", "babochka", "BLUE"},         {1, "babochka", "babochka", "CAMOUFLAGE"},
      {2, "babochka", "babochka", "GOLD"},         {3, "babochka", "babochka", "KELT"},
      {4, "babochka", "babochka", "SHARK"},        {5, "deagle", "deagle", "BLACK_SNAKE"},
      {6, "kerambit", "kerambit", "BLUE"},         {7, "kerambit", "kerambit", "CAMOUFLAGE"},
      {8, "kerambit", "kerambit", "GOLD"},         {9, "kerambit", "kerambit", "RED"},
      {10, "kerambit", "kerambit", "RED_ART"},     {11, "kriss", "kriss", "OWL"},
      {12, "l96", "l96", "ALLIGATOR"},             {13, "m4a1", "m4a1", "WOLF"},
      {14, "tactical", "tactical", "ALLIGATOR"},   {15, "tactical", "tactical", "BLOOD"},
      {16, "tactical", "tactical", "CAMOUFLAGE"},  {17, "tactical", "tactical", "GOLD"},
      {18, "tactical", "tactical", "HOME"},        {19, "vintorez", "vintorez", "ORANGE"},
      {20, "vintorez", "vintorez", "TIGER"},       {21, "ak47", "ak47", "BEAR"},
      {22, "mp5", "mp5", "PIRANHA"},               {23, "spas12", "spas12", "ORANGE"},
      {24, "jackhammer", "jackhammer", "STONE"},   {25, "spas12", "spas12", "VULKAN"},
      {26, "asval", "asval", "NEON"},              {27, "asval", "asval", "ORANGE"},
      {28, "crossbow", "crossbow", "CAMOUFLAGE"},  {29, "crossbow", "crossbow", "WOOD"},
      {30, "deagle", "deagle", "CYBER"},           {31, "hk416", "hk416", "BLACK"},
      {32, "hk416", "hk416", "GOLD"},              {33, "hk416", "hk416", "CAMOUFLAGE"},
      {34, "hk416", "hk416", "RED"},               {35, "m4a1", "m4a1", "STEAMPUNK"},
      {36, "mauser98k", "mauser", "GOLD"},         {37, "mpx", "mpx", "WOOD"},
      {38, "mpx", "mpx", "YELLOW"},                {39, "thompson1928a1", "thompson1928a1", "GOLD"},
      {40, "toz34", "toz34", "CYBER"},             {41, "shield", "shield", "STOP"},
      {42, "shield", "shield", "POLICE"},          {43, "shield", "shield", "GREYCAMO"},
      {44, "shield", "shield", "GREENCAMO"},       {45, "shield", "shield", "ABSTRACT"},
      {46, "shield", "shield", "BLUE"},            {47, "shield", "shield", "CRYSTAL"},
      {48, "shield", "shield", "AMERICAN"},        {49, "shield", "shield", "FLASH"},
      {50, "shield", "shield", "LION"}};
  return s;
}

// Looks a weapon up by its table name, not by the skin prefix: "mauser98k" gives "sniper", but
// "mauser" gives an empty string, as does any other unknown name. SkinPack compares the result
// with its class, so a weapon added to Skins() also needs a row here, or its skins land in none of
// the texture packs listed by AllPacks.
std::string SkinPackOf(const std::string& w) {
  static const std::map<std::string, std::string> m = {
      {"ak47", "attack"},     {"m4a1", "attack"},      {"asval", "attack"},    {"hk416", "attack"},   {"fnscarl", "attack"},
      {"babochka", "knife"},  {"kerambit", "knife"},   {"tactical", "knife"},  {"deagle", "pistol"},  {"colt1911", "pistol"},
      {"usp", "pistol"},      {"kriss", "scout"},      {"mp5", "scout"},       {"mpx", "scout"},      {"thompson1928a1", "scout"},
      {"tec9", "scout"},      {"ppsh", "scout"},       {"shield", "shield"},   {"l96", "sniper"},     {"vintorez", "sniper"},
      {"crossbow", "sniper"}, {"mauser98k", "sniper"}, {"spas12", "tank"},     {"jackhammer", "tank"}, {"toz34", "tank"}};
  auto it = m.find(w);
  return it == m.end() ? "" : it->second;
}

// The class names in the loop must match the values in SkinPackOf, since BuildPack cuts the class
// back out of the pack name.
std::vector<std::string> AllPacks() {
  std::vector<std::string> out;
  std::vector<std::string> weapons = WeaponNames();
  // Sorting the copy makes the order of the list independent of the order of the weapon table.
  std::sort(weapons.begin(), weapons.end());
  for (const auto& w : weapons) out.push_back("weapon_" + w + "_0");
  out.push_back("weaponicons_0");
  for (const char* t : {"attack", "knife", "pistol", "scout", "shield", "sniper", "tank"}) out.push_back(std::string("weapontexturepack_") + t + "_0");
  // Both ends are included: map2_v0 up to map8_v0, seven packs.
  for (int i = 2; i <= 8; ++i) out.push_back(fmt::format("map{}_v0", i));
  return out;
}

// Tests the prefix only, so any name starting with "map" goes to the map builder, whether or not
// AllPacks lists it.
bool IsMapPack(const std::string& n) { return n.rfind("map", 0) == 0; }

namespace {

// FNV-1a hash: each byte is XORed in, then the sum is multiplied, wrapping modulo 2^32. Going
// through uint8_t keeps the result the same whether char is signed or not. Changing this function
// changes the seed of every generated atlas, skin and map surface.
uint32_t Seed(const std::string& s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The look of a weapon's stock texture: the same atlas with the wooden cells a shade warmer.
engine::TexturePtr ButtAtlas(const std::string& name, const Palette& p, uint32_t seed) {
  // Works on a copy, so the palette the gun's own atlas uses stays as it was.
  Palette q = p;
  q.Set(kWood, {156, 100, 52, 255});
  // The callers pass the same seed as for the gun's atlas; adding one keeps the two textures from
  // sharing it.
  return Atlas(name, q, seed + 1);
}

// Fills the pack for one weapon: textures first, then the materials that draw them, then the
// first-person and third-person templates. For "ak47" the gun texture is "d_ak47" and the butt
// texture, if the model has a butt, "d_ak472".
void WeaponPack(PackContents& p, const std::string& w) {
  WeaponModel m = MakeWeapon(w);
  auto tex = Atlas("d_" + w, m.palette, Seed(w));
  tex->mipmaps = false;
  p.textures.push_back(tex);
  engine::TexturePtr buttTex;
  if (!m.butt.empty()) {
    buttTex = ButtAtlas("d_" + w + "2", m.palette, Seed(w));
    buttTex->mipmaps = false;
    p.textures.push_back(buttTex);
  }
  auto hand = HandTexture("d_hand");
  hand->mipmaps = false;
  p.textures.push_back(hand);
  auto gun = Mat(GunMaterial(w), tex);
  auto butt = buttTex ? Mat(ButtMaterial(w), buttTex) : gun;
  auto handMat = Mat("m_hand", hand);
  p.materials.push_back(gun);
  if (buttTex) p.materials.push_back(butt);
  p.materials.push_back(handMat);
  p.templates.push_back(FirstPerson(m, gun, butt, handMat));
  p.templates.push_back(ThirdPerson(m, gun, butt));
}

// The atlases made here are only inputs to the renderer. They are not added to the pack, which
// receives the finished icons, the button pieces and the tracer.
void IconPack(PackContents& p) {
  for (const auto& w : WeaponNames()) {
    WeaponModel m = MakeWeapon(w);
    auto tex = Atlas("d_" + w, m.palette, Seed(w));
    auto butt = ButtAtlas("d_" + w + "2", m.palette, Seed(w));
    p.textures.push_back(WeaponIcon(w, "i_" + w, tex.get(), butt.get()));
  }
  for (const SkinEntry& s : Skins()) {
    WeaponModel m = MakeWeapon(s.weapon);
    std::string k = Lower(s.skin);
    // Palette, style and seeds are the same as in SkinPack, so the icon is drawn from the same
    // inputs as the skin's texture. Change them in both places together.
    auto tex = SkinAtlas("skin", m.palette, StyleFor(s.skin), Seed(s.prefix + k));
    auto butt = SkinAtlas("skin2", m.palette, StyleFor(s.skin), Seed(s.prefix + k) + 1);
    p.textures.push_back(WeaponIcon(s.weapon, "i_" + s.prefix + "_" + k, tex.get(), butt.get()));
  }
  for (int i = 0; i < 3; ++i) {
    static const char* kNames[] = {"button_start", "button_body", "button_end"};
    auto t = ButtonPiece(kNames[i], i);
    t->wrap = engine::Texture::Wrap::Clamp;
    p.textures.push_back(t);
  }
  // The tracer the object pool falls back to: a thin bright streak, additive.
  auto glow = Glow("d_tracer", {255, 220, 150, 255});
  p.textures.push_back(glow);
  auto mat = Mat("m_tracer", glow, "Particles/Additive");
  mat->blend = engine::Material::Blend::Additive;
  mat->renderQueue = 3000;
  p.materials.push_back(mat);
  engine::ObjectTemplate t;
  t.name = "tracer";
  engine::TemplateNode root;
  root.name = "tracer";
  MeshBuilder mb;
  // Two unit quads cross at right angles along Z, one in the XZ plane and one in the YZ plane, so
  // the streak doesn't vanish when one of them is seen edge-on.
  mb.Quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 0, 1, 1});
  mb.Quad({0, -0.5f, -0.5f}, {0, 0.5f, -0.5f}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}, {0, 0, 1, 1});
  root.mesh = mb.Build("tracer", false);
  root.materials = {mat};
  t.nodes.push_back(root);
  p.templates.push_back(t);
}

// Adds the textures of every skin whose weapon belongs to the class. Names are built from the
// prefix and the lower-cased skin: row 36 becomes "d_mauser_gold", with a trailing "2" for the
// butt. StyleFor gets the skin name in its original case.
void SkinPack(PackContents& p, const std::string& cls) {
  for (const SkinEntry& s : Skins()) {
    if (SkinPackOf(s.weapon) != cls) continue;
    WeaponModel m = MakeWeapon(s.weapon);
    std::string k = Lower(s.skin);
    std::string name = "d_" + s.prefix + "_" + k;
    auto tex = SkinAtlas(name, m.palette, StyleFor(s.skin), Seed(s.prefix + k));
    tex->mipmaps = false;
    p.textures.push_back(tex);
    if (!m.butt.empty()) {
      auto butt = SkinAtlas(name + "2", m.palette, StyleFor(s.skin), Seed(s.prefix + k) + 1);
      butt->mipmaps = false;
      p.textures.push_back(butt);
    }
  }
}

// Every material is entered in the lookup table as well as in the pack, because the scene builder
// asks for materials by name.
void MapPack(PackContents& p, const std::string& source) {
  MapSource m = ParseMap(source);
  std::map<std::string, engine::MaterialPtr> mats;
  for (const auto& k : SurfaceKinds()) {
    bool used = false;
    // Only surface kinds used by at least one solid get a texture and a material, which keeps
    // unused surfaces out of the pack.
    for (const auto& b : m.solids) used |= b.kind == k;
    if (!used) continue;
    auto tex = Surface("t_" + k, k, Seed(m.name + k));
    p.textures.push_back(tex);
    auto mat = Mat(SurfaceMaterial(k), tex, "Mobile/Diffuse");
    mats[mat->name] = mat;
    p.materials.push_back(mat);
  }
  auto glow = Field("t_capture", {255, 255, 255, 220});
  p.textures.push_back(glow);
  auto cap = Mat("mat_capture", glow, "Particles/Additive");
  cap->blend = engine::Material::Blend::Transparent;
  cap->renderQueue = 3000;
  cap->SetColor("_TintColor", {1, 1, 1, 0.05f});
  mats[cap->name] = cap;
  p.materials.push_back(cap);
  // Shares the capture texture; the two materials differ only in name and tint.
  auto block = Mat("mat_block", glow, "Particles/Additive");
  block->blend = engine::Material::Blend::Transparent;
  block->renderQueue = 3000;
  block->SetColor("_TintColor", {1.0f, 0.6f, 0.2f, 0.25f});
  mats[block->name] = block;
  p.materials.push_back(block);
  p.hasScene = true;
  // Must come after all materials are registered: at() throws std::out_of_range for a name missing
  // from the table.
  p.scene = MapScene(m, [&](const std::string& n) { return mats.at(n); });
}

ordered_json Color(const glm::vec4& c) { return ordered_json::array({c.r, c.g, c.b, c.a}); }

}  // namespace

// Renders in software, so no GPU is needed. The textures are borrowed: the gun's colours the first
// sub-mesh and the butt's any later one.
engine::TexturePtr WeaponIcon(const std::string& weapon, const std::string& iconName, const engine::Texture* gunTex,
                              const engine::Texture* buttTex) {
  WeaponModel m = MakeWeapon(weapon);
  engine::MeshPtr mesh = ProfileMesh(m);
  glm::mat4 model(1.0f);
  // Views that show what the thing is: the shield from the front, the mine from above at an
  // angle, everything else in profile with the muzzle to the right.
  if (weapon == "shield") model = glm::mat4_cast(engine::Transform::Euler({0, 90, 0}));
  if (weapon == "mine") model = glm::mat4_cast(engine::Transform::Euler({0, 0, -60}));
  if (weapon == "tomahawk" || weapon == "grenade" || weapon == "contact") model = glm::mat4_cast(engine::Transform::Euler({-30, 0, 0}));
  engine::Bounds b;
  // The bounds are taken from the turned vertices, not the original ones, so the view frames the
  // pose that is actually drawn.
  for (const auto& v : mesh->positions) b.Encapsulate(glm::vec3(model * glm::vec4(v, 1.0f)));
  const int w = 256, h = 128;
  Raster r(w, h);
  r.Draw(*mesh, {gunTex, buttTex}, model, ProfileView(b, w, h, 0.06f), glm::normalize(glm::vec3(-1.0f, -1.0f, 0.4f)));
  // The outline follows what has been drawn, so it has to come after Draw and before the image is
  // taken.
  r.Outline({20, 20, 22, 255});
  auto t = r.Image(iconName);
  t->wrap = engine::Texture::Wrap::Clamp;
  return t;
}

// Chooses the builder by name and throws for a name that fits no pattern. The map source is used
// for map packs alone.
PackContents BuildPack(const std::string& name, const std::string& mapSource) {
  PackContents p;
  p.name = name;
  if (IsMapPack(name)) {
    MapPack(p, mapSource);
  } else if (name == "weaponicons_0") {
    IconPack(p);
  } else if (name.rfind("weapontexturepack_", 0) == 0) {
    // Drops the 18-character prefix and the two-character suffix: "weapontexturepack_knife_0" has
    // 25 characters, so 5 are kept, giving "knife".
    std::string cls = name.substr(18, name.size() - 18 - 2);
    SkinPack(p, cls);
  } else if (name.rfind("weapon_", 0) == 0 && name.size() > 9) {
    // The prefix takes 7 characters and the suffix 2, so "weapon_ak47_0" yields "ak47". The size
    // check above demands at least one character between them.
    WeaponPack(p, name.substr(7, name.size() - 9));
  } else {
    throw std::runtime_error("no pack named " + name);
  }
  return p;
}

// Encodes each asset and records it in the manifest, where assets refer to each other by name.
// ordered_json keeps keys in the order they are inserted, so the order of these statements shapes
// the output bytes.
std::vector<uint8_t> WritePack(const PackContents& p) {
  engine::ArchiveWriter zip;
  ordered_json man;
  man["format"] = 1;
  man["name"] = p.name;
  ordered_json texs = ordered_json::array();
  // Holds the encoded files until the end, because the manifest that lists them goes into the
  // archive first.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const auto& t : p.textures) {
    std::string file = "textures/" + t->name + ".png";
    texs.push_back({{"name", t->name}, {"file", file}, {"filter", t->filter == engine::Texture::Filter::Nearest ? "nearest" : "linear"},
                    {"wrap", t->wrap == engine::Texture::Wrap::Clamp ? "clamp" : "repeat"}, {"mipmaps", t->mipmaps}});
    std::vector<uint8_t> png = engine::EncodePng(*t);
    if (png.empty()) throw std::runtime_error("cannot encode texture " + t->name);
    files.emplace_back(file, std::move(png));
  }
  ordered_json mats = ordered_json::array();
  for (const auto& m : p.materials) {
    std::string file = "materials/" + m->name + ".json";
    ordered_json j;
    j["shader"] = m->shader;
    if (m->mainTexture) j["mainTexture"] = m->mainTexture->name;
    j["color"] = Color(m->color);
    if (!m->colors.empty()) {
      ordered_json c = ordered_json::object();
      for (const auto& [k, v] : m->colors) c[k] = Color(v);
      j["colors"] = c;
    }
    if (!m->textures.empty()) {
      ordered_json c = ordered_json::object();
      // A slot without a texture is kept, with an empty name.
      for (const auto& [k, v] : m->textures) c[k] = v ? v->name : "";
      j["textures"] = c;
    }
    // Indexed by the numeric value of the blend enum, so the order must match it, and a new blend
    // mode needs an entry here.
    static const char* kBlend[] = {"opaque", "transparent", "additive"};
    j["blend"] = kBlend[static_cast<int>(m->blend)];
    j["renderQueue"] = m->renderQueue;
    std::string text = j.dump(1);
    mats.push_back({{"name", m->name}, {"file", file}});
    files.emplace_back(file, std::vector<uint8_t>(text.begin(), text.end()));
  }
  ordered_json tmpls = ordered_json::array();
  for (const auto& t : p.templates) {
    // Validate returns an empty string when all is well, otherwise the reason, which becomes part
    // of the exception.
    std::string v = t.Validate();
    if (!v.empty()) throw std::runtime_error("template " + t.name + ": " + v);
    std::string file = "templates/" + t.name + ".glb";
    tmpls.push_back({{"name", t.name}, {"file", file}});
    files.emplace_back(file, engine::WriteGlb(t));
  }
  man["textures"] = texs;
  if (!p.sprites.empty()) {
    ordered_json sp = ordered_json::array();
    for (const auto& s : p.sprites)
      sp.push_back({{"name", s->name}, {"texture", s->texture->name}, {"rect", {s->rect.x, s->rect.y, s->rect.z, s->rect.w}}});
    man["sprites"] = sp;
  }
  man["materials"] = mats;
  man["templates"] = tmpls;
  if (p.hasScene) {
    std::string v = p.scene.Validate();
    if (!v.empty()) throw std::runtime_error("scene " + p.scene.name + ": " + v);
    std::string file = "scene/" + p.scene.name + ".glb";
    man["scene"] = {{"name", p.scene.name}, {"file", file}};
    files.emplace_back(file, engine::WriteGlb(p.scene));
  }
  std::string text = man.dump(1);
  zip.Add("manifest.json", std::vector<uint8_t>(text.begin(), text.end()), true);
  // The bytes are moved out of the local list, so the list is spent after this loop; the caller's
  // contents stay untouched.
  for (auto& [file, bytes] : files) {
    bool compress = file.rfind(".png") == std::string::npos;  // PNG is compressed already
    if (!zip.Add(file, std::move(bytes), compress)) throw std::runtime_error("cannot add " + file);
  }
  std::string err;
  std::vector<uint8_t> out = zip.Finish(&err);
  // An empty result is the sign of failure, since even an archive without assets would contain the
  // manifest.
  if (out.empty()) throw std::runtime_error("cannot write pack " + p.name + ": " + err);
  return out;
}

}  // namespace packer
