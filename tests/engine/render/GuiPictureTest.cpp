// Whether two frames drawn from GUI meshes show the same pixels: any change a player could see
// makes the pictures differ, while what a covering image hides does not count.
#include "engine/render/GuiPicture.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/render/QualitySettings.h"
#include "engine/render/RenderList.h"

using namespace engine;

namespace {

// One batch of one quad at R with TEXTURE, tinted RGBA.
void AddQuad(GuiMesh& m, const TexturePtr& texture, Rect r, glm::u8vec4 rgba = {255, 255, 255, 255},
             Rect clip = {0, 0, -1, -1}) {
  // Taken before the corners are added, so the indices point at this quad wherever it falls in the
  // list. A call adds four vertices, six indices and one batch, which the tests rely on when they
  // edit by position.
  auto first = static_cast<uint32_t>(m.vertices.size());
  // Clockwise from the top left, with y growing downwards.
  float xs[4] = {r.x, r.xMax(), r.xMax(), r.x}, ys[4] = {r.y, r.y, r.yMax(), r.yMax()};
  float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
  for (int k = 0; k < 4; ++k) m.vertices.push_back({xs[k], ys[k], us[k], vs[k], rgba.r, rgba.g, rgba.b, rgba.a});
  auto at = static_cast<uint32_t>(m.indices.size());
  for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(first + k);
  m.batches.push_back({texture, clip, at, 6, nullptr});
}

// Without anything extra underneath, the batches are menu 0, background 1, logo 2 and digit 3, and
// their vertices start at 0, 4, 8 and 12. The logo and other textures hold equal pixels, so
// telling them apart depends on which texture is used, not on its colours.
struct LoadingScreen {
  TexturePtr back = Texture::Solid("back", 4, 4, {10, 20, 30, 255});
  TexturePtr logo = Texture::Solid("logo", 4, 4, {200, 100, 0, 128});
  TexturePtr other = Texture::Solid("other", 4, 4, {200, 100, 0, 128});
  TexturePtr menu = Texture::Solid("menu", 4, 4, {0, 0, 0, 255});

  // A menu under a full-screen background, then a logo and a clipped digit over it.
  GuiMesh Build(const std::function<void(GuiMesh&)>& under = nullptr) const {
    GuiMesh m;
    AddQuad(m, menu, {10, 10, 100, 40});
    if (under) under(m);
    // Spans x from -80 to 1360, so it overhangs a 1280-wide frame on both sides and hides the menu
    // entirely.
    AddQuad(m, back, {-80, 0, 1440, 720});
    AddQuad(m, logo, {500, 300, 256, 64}, {255, 255, 255, 200});
    AddQuad(m, logo, {600, 400, 20, 30}, {255, 128, 0, 255}, {590, 390, 60, 60});
    return m;
  }
};

// Finds the cover by its texture's name because its batch number shifts when a test adds quads
// underneath. Without such a batch the picture starts at batch 0.
std::optional<GuiPicture> Picture(const GuiMesh& m, int w = 1280, int h = 720) {
  size_t cover = 0;
  for (size_t n = 0; n < m.batches.size(); ++n)
    if (m.batches[n].texture && m.batches[n].texture->name == "back") cover = n;
  return GuiPicture::Of(m, cover, w, h);
}

// The textures live in the fixture, so all builds within a test share them and equal frames can
// compare equal. Each test gets new ones, so a raised version does not carry over.
struct GuiPictureTest : ::testing::Test {
  void TearDown() override {
    QualitySettings::antiAliasing = 0;
    QualitySettings::masterTextureLimit = 0;
  }
  LoadingScreen screen;
};

}  // namespace

TEST_F(GuiPictureTest, EveryVisibleChangeMakesADifferentPicture) {
  const std::optional<GuiPicture> base = Picture(screen.Build());
  ASSERT_TRUE(base);
  EXPECT_TRUE(*base == *Picture(screen.Build())) << "the same frame again";

  // One edit, applied to a freshly built mesh so that edits do not add up.
  struct Case {
    const char* what;
    std::function<void(GuiMesh&)> change;
  };
  // The positions rely on the plain layout: vertices 8 to 11 are the logo, the last vertex and
  // batch 3 the digit. Several steps are as small as they can be, such as green 128 to 129 or a
  // clip width of 60 to 59, so a comparison with any tolerance would fail.
  const Case cases[] = {
      {"a tint", [](GuiMesh& m) { m.vertices[m.vertices.size() - 1].g = 129; }},
      {"an alpha", [](GuiMesh& m) { m.vertices[8].a = 199; }},
      {"a corner moved by a fraction of a pixel", [](GuiMesh& m) { m.vertices[10].x += 0.25f; }},
      {"texture coordinates", [](GuiMesh& m) { m.vertices[9].v = 0.5f; }},
      {"another texture in a draw", [this](GuiMesh& m) { m.batches[2].texture = screen.other; }},
      {"a texture drawn as none", [](GuiMesh& m) { m.batches[2].texture = nullptr; }},
      {"a clip rectangle", [](GuiMesh& m) { m.batches[3].clip.width = 59; }},
      {"a clip taken away", [](GuiMesh& m) { m.batches[3].clip = {0, 0, -1, -1}; }},
      {"a quad more on top", [this](GuiMesh& m) { AddQuad(m, screen.logo, {0, 0, 8, 8}); }},
      {"a quad less", [](GuiMesh& m) { m.batches.pop_back(); }},
      {"a draw of one triangle less", [](GuiMesh& m) { m.batches[3].indexCount = 3; }},
  };
  for (const Case& c : cases) {
    GuiMesh m = screen.Build();
    c.change(m);
    std::optional<GuiPicture> p = Picture(m);
    ASSERT_TRUE(p) << c.what;
    EXPECT_FALSE(*p == *base) << c.what;
  }
}

TEST_F(GuiPictureTest, NewPixelsSizesAndSettingsMakeADifferentPicture) {
  const std::optional<GuiPicture> base = Picture(screen.Build());
  // Only the version number goes up; the bytes stay the same. The picture taken earlier must hold
  // the old number itself, since both pictures refer to the same texture object.
  ++screen.logo->version;  // the same texture, its pixels changed
  EXPECT_FALSE(*Picture(screen.Build()) == *base) << "a texture's new pixels";
  // Taken again after the version change, so the checks below differ from it in one respect at a
  // time.
  const std::optional<GuiPicture> now = Picture(screen.Build());
  EXPECT_FALSE(*Picture(screen.Build(), 1280, 721) == *now) << "another frame size";
  QualitySettings::antiAliasing = 1;
  EXPECT_FALSE(*Picture(screen.Build()) == *now) << "anti-aliasing";
  QualitySettings::antiAliasing = 0;
  QualitySettings::masterTextureLimit = 1;
  EXPECT_FALSE(*Picture(screen.Build()) == *now) << "the texture resolution";
  QualitySettings::masterTextureLimit = 0;
  // With the settings back at 0 the pictures match again, so the differences above came from the
  // settings alone.
  EXPECT_TRUE(*Picture(screen.Build()) == *now);
}

TEST_F(GuiPictureTest, WhatTheCoverHidesDoesNotCount) {
  const std::optional<GuiPicture> base = Picture(screen.Build());
  // The menu underneath changes and grows: the quads on top move in the vertex list but draw
  // the same.
  GuiMesh m = screen.Build([this](GuiMesh& mesh) {
    // Two more quads below move the background from batch 1 to 3 and the logo's first vertex from
    // 8 to 16. Comparing raw vertex indices would therefore report a change that nobody can see.
    AddQuad(mesh, screen.menu, {20, 20, 30, 30}, {1, 2, 3, 255});
    AddQuad(mesh, screen.other, {40, 20, 30, 30});
  });
  // Vertex 0 belongs to the menu, which the background covers.
  m.vertices[0].r = 7;
  EXPECT_TRUE(*Picture(m) == *base);
  // Drawn from the first batch on, the same menu change is seen.
  EXPECT_FALSE(*GuiPicture::Of(m, 0, 1280, 720) == *GuiPicture::Of(screen.Build(), 0, 1280, 720));
}

TEST_F(GuiPictureTest, ACameraDrawnInTheGuiHasNoPictureOfItsOwn) {
  GuiMesh m = screen.Build();
  // A batch with a scene pass and no indices. It comes after the chosen start, so no picture can
  // be made and the result is empty.
  m.batches.push_back({nullptr, {0, 0, 100, 100}, 0, 0, std::make_shared<ScenePass>()});
  EXPECT_FALSE(GuiPicture::Of(m, 0, 1280, 720)) << "a camera's view over the cover";
  GuiMesh hidden = screen.Build([](GuiMesh& mesh) {
    mesh.batches.push_back({nullptr, {0, 0, 100, 100}, 0, 0, std::make_shared<ScenePass>()});
  });
  // Here the background is batch 2 and the camera's view batch 1, before the point where the
  // picture starts.
  EXPECT_TRUE(Picture(hidden)) << "a camera's view under the cover is not seen";
}
