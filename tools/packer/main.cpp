// voltrane-packer: builds content packs from the sources under content/ - the files a content
// host serves (<data>/<name>.webp), the application's built-in copies (<builtin>/<name>), the
// locally built map packs of the console's "map" command and the devserver's map descriptions.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/Decode.h"
#include "engine/core/CommandLine.h"
#include "game/content/Scramble.h"
#include "tools/packer/Builtin.h"
#include "tools/packer/Maps.h"
#include "tools/packer/Model.h"
#include "tools/packer/Packs.h"
#include "tools/packer/Textures.h"
#include "tools/packer/Weapons.h"

namespace fs = std::filesystem;

namespace {

// Writes through a sibling temporary file and renames it over the target, so a reader sees the old
// file or the new one, not a half-written one. If the write check fails, the exception leaves
// before the rename and the previous target stays as it was.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  fs::path tmp = path;
  // The suffix is appended, not swapped in: "a.webp" becomes "a.webp.tmp". It stays in the
  // target's folder because a rename cannot cross file systems.
  tmp += ".tmp";
  {
    // The enclosing block closes the stream, which flushes its buffer, before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
}

// Binary mode hands the bytes over without line-end translation. A file that cannot be opened
// throws, which main turns into exit code 1.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A weapon's first-person view as the weapon camera sees it (45 degree field of view, 16:9),
// rasterised on the CPU to check shapes without a GPU.
void Preview(const std::string& weapon, const std::string& out) {
  packer::WeaponModel m = packer::MakeWeapon(weapon);
  // One blank material fills all three slots: the rasteriser is handed its textures directly in
  // Draw, so the colours do not come from here.
  auto gunMat = std::make_shared<engine::Material>();
  auto t = packer::FirstPerson(m, gunMat, gunMat, gunMat);
  auto tex = packer::Atlas("d", m.palette, 1);
  auto hand = packer::HandTexture("h");
  const int w = 640, h = 360;
  packer::Raster r(w, h);
  glm::mat4 proj = glm::perspective(glm::radians(45.0f), 16.0f / 9.0f, 0.01f, 10.0f);
  // The engine looks along +Z; glm's projection along -Z: mirror Z into it.
  glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
  for (const auto& n : t.nodes) {
    if (!n.mesh) continue;
    bool isHand = n.name == "Hand";
    r.Draw(*n.mesh, {isHand ? hand.get() : tex.get()}, glm::mat4(1.0f), proj * view, glm::normalize(glm::vec3(-0.5f, -1.0f, 0.6f)));
  }
  auto img = r.Image("preview");
  // Starts at the first pixel's alpha byte and steps one RGBA pixel at a time. Pixels still at
  // alpha 0 become an opaque blue-grey (90, 120, 160) backdrop.
  for (size_t i = 3; i < img->pixels.size(); i += 4)
    if (img->pixels[i] == 0) img->pixels[i - 3] = 90, img->pixels[i - 2] = 120, img->pixels[i - 1] = 160, img->pixels[i] = 255;
  WriteFile(out, engine::EncodePng(*img));
}

}  // namespace

int main(int argc, char** argv) {
  // Zip time stamps are local time: pin the zone so every machine writes the same bytes.
  setenv("TZ", "UTC", 1);
  // Makes the C library take up the changed TZ before any local time is computed.
  tzset();
  CLI::App app{"voltrane-packer: builds the content packs"};
  engine::AddVersionFlag(app, "voltrane-packer");
  std::vector<std::string> packs;
  std::string content, data, builtin, local, maps, preview, out, icon, resources, stamp;
  bool list = false;
  app.add_option("--pack", packs, "pack to build (repeatable; \"all\" for every pack)");
  app.add_option("--content", content, "the content/ source folder");
  app.add_option("--data", data, "where the content host's files go (<name>.webp)");
  app.add_option("--builtin", builtin, "where the built-in copies go (<name>)");
  app.add_option("--local", local, "where locally built map packs go (<name>.webp), for the console's map command");
  app.add_option("--maps", maps, "where the devserver's map descriptions go (<map>.txt)");
  app.add_flag("--list", list, "print every pack name");
  app.add_option("--resources", resources, "write every built-in resource (soldier, effects ...) below this data folder");
  app.add_option("--stamp", stamp, "file touched once the built-in resources are written");
  app.add_option("--preview", preview, "render weapon NAME's first-person view into --out (PNG)");
  app.add_option("--icon", icon, "write the icon of weapon NAME into --out (PNG)");
  app.add_option("--out", out, "output file of --preview and --icon");
  // The macro returns from main by itself on --help and on bad arguments, so nothing below runs
  // then.
  CLI11_PARSE(app, argc, argv);
  try {
    if (list) {
      for (const auto& n : packer::AllPacks()) fmt::print("{}\n", n);
      return 0;
    }
    // The list, preview and icon modes each end the run, in that order of precedence; with both
    // --preview and --icon given, only the preview is written.
    if (!preview.empty()) {
      Preview(preview, out);
      return 0;
    }
    if (!icon.empty()) {
      packer::WeaponModel m = packer::MakeWeapon(icon);
      auto tex = packer::Atlas("d", m.palette, 1);
      WriteFile(out, engine::EncodePng(*packer::WeaponIcon(icon, "i", tex.get(), tex.get())));
      return 0;
    }
    // Unlike the modes above, this one does not return, so a single run can write the resources
    // and then the packs.
    if (!resources.empty()) {
      for (const std::string& path : packer::BuiltinPaths())
        WriteFile(fs::path(resources) / path, packer::WritePack(packer::BuildBuiltin(path)));
      // An empty file, written only after the loop has finished. If a resource throws, the stamp
      // keeps its old time and does not pass for a completed build.
      if (!stamp.empty()) WriteFile(stamp, {});
    }
    // "all" is expanded only when it is the sole --pack value; next to other names it is treated
    // as a pack name itself.
    if (packs.size() == 1 && packs[0] == "all") packs = packer::AllPacks();
    for (const std::string& name : packs) {
      std::string source;
      // The map is the part before the first underscore: "foo_bar" gives "foo", and a name without
      // one is kept whole. Packs with the same prefix therefore share one .map source.
      std::string map = name.substr(0, name.find('_'));
      if (packer::IsMapPack(name)) source = ReadText(fs::path(content) / "maps" / (map + ".map"));
      packer::PackContents p = packer::BuildPack(name, source);
      // Scrambling changes this buffer in place, so it has to come before the writes below; every
      // destination then gets identical bytes.
      std::vector<uint8_t> bytes = packer::WritePack(p);
      // Start-up packs travel scrambled; map packs do not.
      if (!packer::IsMapPack(name)) PackScramble::SwapPairs(bytes.data(), bytes.size());
      if (!data.empty()) WriteFile(fs::path(data) / (name + ".webp"), bytes);
      if (!builtin.empty()) WriteFile(fs::path(builtin) / name, bytes);
      if (packer::IsMapPack(name)) {
        if (!local.empty()) WriteFile(fs::path(local) / (name + ".webp"), bytes);
        // The description depends on the map alone, so several packs of one map rewrite the same
        // text file with the same content.
        if (!maps.empty()) {
          std::string d = packer::MapDescription(packer::ParseMap(source));
          WriteFile(fs::path(maps) / (map + ".txt"), std::vector<uint8_t>(d.begin(), d.end()));
        }
      }
    }
  } catch (const std::exception& e) {
    // Packs finished before the failure stay on disk; the remaining ones are not built.
    fmt::print(stderr, "voltrane-packer: {}\n", e.what());
    return 1;
  }
  return 0;
}
