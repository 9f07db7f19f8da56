/*
 * Builds small packs in memory with PackMaker, opens them with Pack::Open or on a worker with
 * PackOpen, and checks the assets that come out or the reason for refusing them. Assets refer to
 * one another by name in the manifest and by shared pointer once open, so many checks compare
 * pointers and not contents. Textures get the closest look: when their pixels are decoded, dropped
 * and decoded again, and when two packs share one object. For packs that must fail, the tests ask
 * for a null result and a message, in some cases for a particular one.
 */
#include "engine/assets/Pack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/assets/Decode.h"
#include "tests/support/PackMaker.h"

using namespace engine;
using testing_support::CubeTemplate;
using testing_support::PackMaker;

namespace {

// Returns the maker and not the bytes, so a caller can zip it as it is or with another manifest
// text in place of its own. The pack has one asset of each kind used here, chained by name:
// template to material to texture, and sprite to texture.
PackMaker GoodPack() {
  PackMaker p("good_0");
  p.Texture("d_box", {200, 10, 10, 255}, 8, 8)
      .Material("m_box", R"({"shader":"Mobile/Diffuse","mainTexture":"d_box","color":[1,0.5,0.25,1],
                            "colors":{"_TintColor":[0,0,1,0.05]},"blend":"transparent"})")
      .Sprite("s_box", "d_box", {0, 0, 4, 4})
      .Template(CubeTemplate("box", "m_box"));
  return p;
}

}  // namespace

TEST(Pack, OpensEveryKindAndSharesAssetsByName) {
  std::string err;
  auto pack = Pack::Open(GoodPack().Zip(), &err);
  ASSERT_TRUE(pack) << err;
  EXPECT_EQ(pack->name, "good_0");
  ASSERT_EQ(pack->textures.size(), 1u);
  EXPECT_EQ(pack->textures[0]->width, 8);
  EXPECT_EQ(pack->textures[0]->GetPixel(3, 3), glm::u8vec4(200, 10, 10, 255));
  ASSERT_EQ(pack->materials.size(), 1u);
  const Material& m = *pack->materials[0];
  EXPECT_EQ(m.shader, "Mobile/Diffuse");
  // Pointer equality: the name in the manifest must resolve to the very object in the pack's
  // texture list.
  EXPECT_EQ(m.mainTexture, pack->textures[0]);
  EXPECT_EQ(m.GetColor("_TintColor"), glm::vec4(0, 0, 1, 0.05f));
  EXPECT_EQ(m.blend, Material::Blend::Transparent);
  // The manifest sets no queue; 3000 has to follow from the material being transparent.
  EXPECT_EQ(m.renderQueue, 3000);
  ASSERT_EQ(pack->sprites.size(), 1u);
  EXPECT_EQ(pack->sprites[0]->texture, pack->textures[0]);
  ASSERT_EQ(pack->templates.size(), 1u);
  // The template's material is the pack's material, not a copy.
  EXPECT_EQ(pack->templates[0]->nodes[0].materials[0], pack->materials[0]);
  EXPECT_FALSE(pack->isScene());
}

// A pack's picture holds its file, not its pixels: they are decoded when read, can be dropped
// and read again, and once written to they are the only copy.
TEST(Pack, PicturesKeepTheirFileAndDecodeWhenRead) {
  // The colour depends on the position, so a flipped or shifted decode is seen. Pixel (5, 3) is 5
  // * 16 = 80 and 3 * 32 = 96, and the largest values, 240 and 224, still fit a byte.
  auto grad = Texture::Solid("g", 16, 8, {0, 0, 0, 255});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) grad->SetPixel(x, y, {static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 32), 7, 255});
  PackMaker p("pics");
  p.RawTexture("g", EncodePng(*grad));
  std::string err;
  auto pack = Pack::Open(p.Zip(), &err);
  ASSERT_TRUE(pack) << err;
  TexturePtr t = pack->textures.at(0);
  EXPECT_EQ(t->width, 16);
  EXPECT_EQ(t->height, 8);
  // Size is known and HasPixels is true while the pixel array is still empty: HasPixels tells
  // whether pixels can be had, not whether they are in memory.
  EXPECT_TRUE(t->pixels.empty());
  EXPECT_TRUE(t->HasPixels());
  // This read triggers the decode, so it has to come before the comparison of the whole array.
  EXPECT_EQ(t->GetPixel(5, 3), glm::u8vec4(80, 96, 7, 255));
  EXPECT_EQ(t->pixels, grad->pixels);
  t->DropPixels();
  EXPECT_TRUE(t->pixels.empty());
  ASSERT_TRUE(t->LoadPixels());
  EXPECT_EQ(t->pixels, grad->pixels);
  EXPECT_EQ(EncodePng(*t), EncodePng(*grad));
  // Writing to a dropped texture must decode the file first. Otherwise the pixels around the
  // written one would be lost, which the last read of (5, 3) would show.
  t->DropPixels();
  t->SetPixel(0, 0, {1, 2, 3, 4});
  EXPECT_FALSE(t->png) << "written pixels are the only copy";
  // With the file gone, dropping must leave the pixels in place, as nothing could bring them back.
  t->DropPixels();
  EXPECT_EQ(t->GetPixel(0, 0), glm::u8vec4(1, 2, 3, 4));
  EXPECT_EQ(t->GetPixel(5, 3), glm::u8vec4(80, 96, 7, 255));
  // A texture with neither pixels nor a file reads as transparent and cannot be loaded.
  Texture empty;
  empty.width = empty.height = 4;
  EXPECT_FALSE(empty.HasPixels());
  EXPECT_FALSE(empty.LoadPixels());
  EXPECT_EQ(empty.GetPixel(1, 1), glm::u8vec4(0));
}

// Packs that carry the same file under the same name and settings share one texture object
// (hence one set of pixels and one GPU copy); any difference keeps them apart, and a texture no
// pack holds any more is not handed out again.
TEST(Pack, IdenticalPicturesAcrossPacksAreOneTexture) {
  // Uses EXPECT because an ASSERT returns without a value and cannot stand in a lambda that
  // returns a pack. The result may therefore be null, and callers check it before use.
  auto open = [](PackMaker p) {
    std::string err;
    auto pack = Pack::Open(p.Zip(), &err);
    EXPECT_TRUE(pack) << err;
    return pack;
  };
  // Only the pack's name varies, so two results differ in nothing that belongs to the texture.
  auto hands = [](const std::string& pack) {
    PackMaker p(pack);
    p.Texture("d_hand", {90, 60, 40, 255}, 8, 8).Material("m_hand", R"({"mainTexture":"d_hand"})");
    return p;
  };
  auto a = open(hands("weapon_a"));
  auto b = open(hands("weapon_b"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->textures.at(0), b->textures.at(0));
  EXPECT_EQ(b->materials.at(0)->mainTexture, a->textures.at(0));
  EXPECT_EQ(b->textures.at(0)->GetPixel(2, 2), glm::u8vec4(90, 60, 40, 255));

  struct Case {
    const char* what;
    PackMaker pack;
  };
  // Each variant differs from the first pack's texture in one respect. The manifest edits have to
  // come before Zip, which open calls on its copy.
  PackMaker clamped("weapon_c");
  clamped.RawTexture("d_hand", EncodePng(*Texture::Solid("d_hand", 8, 8, {90, 60, 40, 255})));
  clamped.manifest["textures"][0]["wrap"] = "clamp";
  PackMaker nearest("weapon_d");
  nearest.Texture("d_hand", {90, 60, 40, 255}, 8, 8);
  nearest.manifest["textures"][0]["filter"] = "nearest";
  PackMaker flat("weapon_e");
  flat.Texture("d_hand", {90, 60, 40, 255}, 8, 8);
  flat.manifest["textures"][0]["mipmaps"] = false;
  PackMaker renamed("weapon_f");
  renamed.Texture("d_glove", {90, 60, 40, 255}, 8, 8);
  // One step of blue, 41 against 40, with the same name and size: only the file's content can tell
  // the two apart.
  PackMaker other("weapon_g");
  other.Texture("d_hand", {90, 60, 41, 255}, 8, 8);
  Case cases[] = {{"another wrap", clamped}, {"another filter", nearest}, {"no mipmaps", flat},
                  {"another name", renamed}, {"other pixels", other}};
  // The pack opened in each round is released at its end, while a still holds the original to
  // compare with.
  for (const Case& c : cases) {
    auto p = open(c.pack);
    ASSERT_TRUE(p) << c.what;
    EXPECT_NE(p->textures.at(0), a->textures.at(0)) << c.what;
  }
  auto o = open(other);
  EXPECT_EQ(o->textures.at(0)->GetPixel(0, 0), glm::u8vec4(90, 60, 41, 255));

  // Once no pack holds it, the same file gives a new texture (the old one is gone).
  std::weak_ptr<Texture> old = a->textures.at(0);
  // Both packs have to go, since each holds the texture. The weak pointer watches without keeping
  // it alive, so a strong reference left in any cache would show as not expired.
  a.reset();
  b.reset();
  EXPECT_TRUE(old.expired());
  auto c = open(hands("weapon_h"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->textures.at(0)->GetPixel(2, 2), glm::u8vec4(90, 60, 40, 255));
}

TEST(Pack, ASceneMakesAMapPack) {
  PackMaker p("map9_v0");
  p.Material("m", "{}").Scene(CubeTemplate("map9", "m"));
  std::string err;
  auto pack = Pack::Open(p.Zip(), &err);
  ASSERT_TRUE(pack) << err;
  EXPECT_TRUE(pack->isScene());
  EXPECT_EQ(pack->scene->nodes[0].name, "map9");
}

// Each fault fails the whole pack with one reason.
TEST(Pack, MalformedPacksFailCleanly) {
  std::string deep(200, '[');
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Puts the given text in place of a good pack's manifest and keeps its other files, so the
  // manifest is the only fault.
  auto manifest = [&](const std::string& what, const std::string& text) { cases.push_back({what, GoodPack().Zip(&text)}); };
  manifest("manifest not JSON", "{ this is not json");
  manifest("manifest nested too deeply", "{\"format\":1,\"name\":\"x\",\"textures\":" + deep + "}");
  manifest("unknown format", R"({"format":7,"name":"x"})");
  manifest("no pack name", R"({"format":1})");
  manifest("a value of the wrong type", R"({"format":1,"name":"x","textures":[{"name":5,"file":"a"}]})");
  manifest("a file the archive lacks", R"({"format":1,"name":"x","textures":[{"name":"t","file":"nope.png"}]})");
  {
    PackMaker p("x");
    p.RawTexture("t", PackMaker::Bytes("\x89PNG\r\n\x1a\nnot really a png"));
    cases.push_back({"damaged image", p.Zip()});
  }
  {
    // Its header is whole (size and kind read fine) but its pixel data is cut short.
    auto noise = Texture::Solid("n", 64, 64, {0, 0, 0, 255});
    // The product is formed first and then shifted, so each byte is bits 13 to 20 of it: i = 1
    // gives 187. Such noise hardly compresses, which makes pixel data the bulk of the file.
    for (size_t i = 0; i < noise->pixels.size(); ++i) noise->pixels[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    std::vector<uint8_t> png = EncodePng(*noise);
    // The header stands at the front, so halving the file cuts only what follows it. Opening must
    // fail even though pixels are normally decoded later, on first read.
    png.resize(png.size() / 2);
    PackMaker p("x");
    p.RawTexture("t", png);
    cases.push_back({"image cut short", p.Zip()});
  }
  {
    PackMaker p("x");
    auto jpg = PackMaker::Bytes("\xFF\xD8\xFF\xE0 a jpeg header");
    p.RawTexture("t", jpg);
    cases.push_back({"not a PNG", p.Zip()});
  }
  {
    PackMaker p("x");
    p.Material("m", R"({"mainTexture":"missing"})");
    cases.push_back({"material naming a missing texture", p.Zip()});
  }
  {
    PackMaker p("x");
    p.RawTemplate("t", PackMaker::Bytes("glTF garbage"));
    cases.push_back({"damaged model", p.Zip()});
  }
  {
    PackMaker p("x");
    p.Audio("a", PackMaker::Bytes("OggS but nothing more"));
    cases.push_back({"damaged clip", p.Zip()});
  }
  {
    PackMaker p("x");
    p.Font("f", PackMaker::Bytes("\x00\x01\x00\x00\x00\x40 tables"));
    cases.push_back({"damaged font", p.Zip()});
  }
  {
    PackMaker p("x");
    p.Texture("t", {1, 2, 3, 4}).Sprite("s", "t", {2, 2, 4, 4});
    cases.push_back({"sprite outside its texture", p.Zip()});
  }
  // Called on the spot to give the bytes of a readable archive that simply has no manifest in it.
  cases.push_back({"no manifest", [] {
                     ArchiveWriter w;
                     w.Add("other.txt", PackMaker::Bytes("x"));
                     std::string e;
                     return w.Finish(&e);
                   }()});
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(Pack::Open(c.bytes, &err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
  }
}

// A pack's images are decoded side by side: they still arrive in manifest order with their own
// settings, and of several faults the first in manifest order is the one named.
TEST(Pack, ManyTexturesKeepTheirOrderAndTheFirstFaultIsNamed) {
  // Noise does not compress: enough bytes for the pack to be decoded on several threads.
  PackMaker p("many_0");
  // Carried on from picture to picture, so each gets different noise. The multiplication wraps in
  // 32 bits, and the top byte of each state is used.
  uint32_t seed = 1;
  for (int i = 0; i < 12; ++i) {
    // The width, the name and the red of pixel (1, 1) all encode the index, so a picture that
    // lands in the wrong slot is caught three ways. The largest red is 11 * 20 = 220.
    auto t = Texture::Solid("t", 100 + i, 100, {0, 0, 0, 255});
    for (size_t k = 0; k < t->pixels.size(); ++k) t->pixels[k] = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    t->SetPixel(1, 1, {static_cast<uint8_t>(i * 20), 0, 0, 255});
    p.RawTexture("t" + std::to_string(i), EncodePng(*t));
  }
  // One setting on each of three different entries: a setting applied to a neighbour, or to all of
  // them, fails the loop below. The entries exist only after the pictures have been added.
  p.manifest["textures"][5]["filter"] = "nearest";
  p.manifest["textures"][7]["wrap"] = "clamp";
  p.manifest["textures"][9]["mipmaps"] = false;
  std::string err;
  auto pack = Pack::Open(p.Zip(), &err);
  ASSERT_TRUE(pack) << err;
  ASSERT_EQ(pack->textures.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const Texture& t = *pack->textures[static_cast<size_t>(i)];
    EXPECT_EQ(t.name, "t" + std::to_string(i));
    EXPECT_EQ(t.width, 100 + i);
    EXPECT_EQ(t.GetPixel(1, 1).r, i * 20);
    EXPECT_EQ(t.filter, i == 5 ? Texture::Filter::Nearest : Texture::Filter::Linear) << i;
    EXPECT_EQ(t.wrap, i == 7 ? Texture::Wrap::Clamp : Texture::Wrap::Repeat) << i;
    EXPECT_EQ(t.mipmaps, i != 9) << i;
  }

  struct Case {
    const char* what;
    std::function<void(PackMaker&)> make;
    const char* named;
  };
  const auto damaged = PackMaker::Bytes("\x89PNG\r\n\x1a\nnot really a png");
  // A missing file and a damaged image are different kinds of fault, and they appear here in both
  // orders. The one named must depend on the place in the manifest, not on which check or thread
  // comes across its fault first.
  const Case cases[] = {
      {"two damaged images", [&](PackMaker& m) {
         m.Texture("a", {1, 1, 1, 255}).RawTexture("b", damaged).Texture("c", {1, 1, 1, 255}).RawTexture("d", damaged);
       }, "texture b:"},
      {"a damaged image before a missing file", [&](PackMaker& m) {
         m.RawTexture("a", damaged).Texture("b", {1, 1, 1, 255});
         m.manifest["textures"][1]["file"] = "nope.png";
       }, "texture a:"},
      {"a missing file before a damaged image", [&](PackMaker& m) {
         m.Texture("a", {1, 1, 1, 255}).Texture("b", {1, 1, 1, 255}).RawTexture("c", damaged);
         m.manifest["textures"][1]["file"] = "nope.png";
       }, "asset b names a missing file"},
  };
  for (const Case& c : cases) {
    PackMaker m("bad_0");
    c.make(m);
    std::string why;
    EXPECT_FALSE(Pack::Open(m.Zip(), &why)) << c.what;
    // rfind from position 0 succeeds only at the very start, so this is a prefix test: the message
    // may go on after the name.
    EXPECT_EQ(why.rfind(c.named, 0), 0u) << c.what << ": " << why;
  }
}

TEST(Pack, AnOversizedPackIsRefused) {
  PackMaker p("big_0");
  p.Texture("t", {0, 0, 0, 255}, 256, 256);
  // The pack itself is well formed and opens under the default limits; only the 100-byte total
  // makes it fail, and the message check makes sure that this was the reason.
  ArchiveLimits small;
  small.maxTotalSize = 100;
  std::string err;
  EXPECT_FALSE(Pack::Open(p.Zip(), &err, small));
  EXPECT_NE(err.find("unpacks to more"), std::string::npos) << err;
}

TEST(Pack, AnImageLargerThanTheBoundIsRefusedBeforeDecoding) {
  // A PNG header claiming 100000 x 100000 pixels.
  auto t = Texture::Solid("t", 2, 2, {0, 0, 0, 255});
  std::vector<uint8_t> png = EncodePng(*t);
  // The width is a big-endian number at byte 16, after the 8-byte signature and the chunk's length
  // and type: 0x000186A0 = 100000. The height stays 2 and the chunk's checksum is not updated, so
  // the bounds message must come ahead of any checksum or data error.
  png[16] = 0, png[17] = 1, png[18] = 0x86, png[19] = 0xA0;  // IHDR width
  std::string err;
  EXPECT_FALSE(DecodeImage("t", png, &err));
  EXPECT_NE(err.find("out of bounds"), std::string::npos) << err;
}

TEST(PackOpen, OpensOnAWorkerAndReportsFailure) {
  // Both workers run at the same time, so this also covers one failing beside one that succeeds.
  PackOpen good(GoodPack().Zip());
  PackOpen bad(PackMaker::Bytes("junk"));
  // Polls for about a second at least, then gives up so that a stuck worker fails the test instead
  // of hanging it.
  for (int i = 0; i < 500 && !(good.done() && bad.done()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(good.done() && bad.done());
  EXPECT_TRUE(good.Take());
  EXPECT_FALSE(bad.Take());
  EXPECT_FALSE(bad.error().empty());
}

// WaitFor blocks until the worker is done (woken by it, well before a generous bound), and gives
// the same answer as done() without blocking when asked for no time.
TEST(PackOpen, WaitForReturnsOnceTheWorkerIsDone) {
  PackOpen good(GoodPack().Zip());
  PackOpen bad(PackMaker::Bytes("junk"));
  // The 30 seconds only bound a hang; the call returns true as soon as the worker has finished,
  // whether it succeeded or, as with the second pack, failed.
  EXPECT_TRUE(good.WaitFor(30.0));
  EXPECT_TRUE(good.done());
  EXPECT_TRUE(bad.WaitFor(30.0));
  EXPECT_TRUE(bad.WaitFor(0.0)) << "done stays done";
  EXPECT_TRUE(good.Take());
  EXPECT_FALSE(bad.Take());
}
