// The built-in GUI pictures as the build drew them: big enough for the rectangles they fill on a
// 1440-pixel-high screen, white where the game tints them, and laid out the way the HUD cuts
// them (the reload sheet's cells, the bars' segments and fill range).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/render/Png.h"

namespace {

engine::TexturePtr Built(const std::string& path) {
  auto t = engine::ReadPngFile(std::string(VOLTRANE_BIN_DIR) + "/data/" + path + ".png");
  EXPECT_TRUE(t) << path;
  return t;
}

float AlphaIn(const engine::Texture& t, int x0, int y0, int w, int h) {
  float sum = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) sum += t.GetPixel(x, y).a / 255.0f;
  return sum / (w * h);
}

}  // namespace

// Each picture at least as large as the most pixels it covers at 1440 pixels high (twice the
// 720-high layout), so it is only ever scaled down.
TEST(Pictures, SizedForA1440PixelScreen) {
  struct Case {
    const char* path;
    int w, h;
  };
  const Case cases[] = {{"GUI/crosshair", 152, 152},      {"GUI/hitmark", 160, 160},         {"GUI/icon_capture", 64, 64},
                        {"GUI/arrow", 40, 40},            {"GUI/indicator", 840 * 9 / 10, 0}, {"GUI/select_soldier", 280, 560},
                        {"GUI/hud/mobile/hud_jump", 230, 230}, {"GUI/hud/mobile/hud_back", 256, 256}, {"GUI/icon/class_assault", 96, 96},
                        {"GUI/selectclass", 360, 96},     {"GUI/menuslot0", 400, 160},       {"GUI/arrback", 400, 96},
                        {"GUI/wrotate_left", 128, 128},   {"GUI/lock", 156, 156},            {"GUI/close", 82, 82},
                        {"GUI/purchased_icon", 64, 64},   {"GUI/money", 64, 64},             {"GUI/logoback_left", 64, 64},
                        {"GUI/top_progress", 342, 42},    {"GUI/healthbar2", 16 * 84, 64},   {"vt_icon", 224, 224}};
  for (const Case& c : cases) {
    auto t = Built(c.path);
    if (!t) continue;
    EXPECT_GE(t->width, c.w) << c.path;
    EXPECT_GE(t->height, c.h) << c.path;
  }
}

// Pictures the game tints hold no colour of their own: every visible texel is grey.
TEST(Pictures, TintedPicturesAreWhiteOnTransparent) {
  const char* tinted[] = {"GUI/crosshair", "GUI/hitmark", "GUI/icon/class_assault", "GUI/icon/class_scout", "GUI/icon/class_defence",
                          "GUI/icon/class_sniper", "GUI/menu/homeicon", "GUI/menu/settingsicon", "GUI/menu/fullscreen", "GUI/close",
                          "GUI/lock", "GUI/arrow", "GUI/circle", "GUI/view", "GUI/wrotate_left", "GUI/wrotate_right",
                          "GUI/healthbar", "GUI/healthbar2", "GUI/top_progress", "GUI/top_progress_full", "GUI/icon_capture",
                          "GUI/indicator", "GUI/selectclass", "GUI/menuslot0", "GUI/menuslot1", "GUI/menuslot2", "GUI/arrback",
                          "GUI/logoback_left", "GUI/logoback_right", "GUI/slide", "GUI/hud/mobile/hud_back",
                          "GUI/perks/perk_HEALTH", "GUI/perks/perk_shield"};
  for (const char* path : tinted) {
    auto t = Built(path);
    if (!t) continue;
    int coloured = 0, visible = 0;
    for (int y = 0; y < t->height; ++y)
      for (int x = 0; x < t->width; ++x) {
        glm::u8vec4 p = t->GetPixel(x, y);
        if (p.a < 13) continue;
        ++visible;
        coloured += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 8;
      }
    EXPECT_GT(visible, 0) << path;
    EXPECT_EQ(coloured, 0) << path;
  }
}

// The HUD reads frame k of the reload ring from the cell at (u, v) (top-left origin) of its
// table; those eight cells are drawn and the other eight are empty.
TEST(Pictures, TheReloadSheetHasItsFramesWhereTheHudReadsThem) {
  auto t = Built("GUI/reload256");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->width, t->height);
  int cell = t->width / 4;
  const float uv[8][2] = {{0.25f, 0.75f}, {0.5f, 0.75f}, {0.75f, 0.75f}, {0, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}, {0, 0.25f}};
  bool used[4][4] = {};
  for (const auto& c : uv) {
    int cx = static_cast<int>(c[0] * 4), cy = static_cast<int>(c[1] * 4);
    used[cy][cx] = true;
  }
  float previous = 0;
  for (int k = 0; k < 8; ++k) {
    int cx = static_cast<int>(uv[k][0] * 4), cy = static_cast<int>(uv[k][1] * 4);
    // Brightness of the ring: it fills as k grows.
    float white = 0;
    for (int y = cy * cell; y < (cy + 1) * cell; ++y)
      for (int x = cx * cell; x < (cx + 1) * cell; ++x) {
        glm::u8vec4 p = t->GetPixel(x, y);
        if (p.r > 200 && p.a > 200) white += 1;
      }
    EXPECT_GT(white, previous) << "frame " << k;
    previous = white;
  }
  for (int cy = 0; cy < 4; ++cy)
    for (int cx = 0; cx < 4; ++cx)
      if (!used[cy][cx]) {
        EXPECT_EQ(AlphaIn(*t, cx * cell, cy * cell, cell, cell), 0.0f) << cx << "," << cy;
      }
}

// The health bars are cut at the maximum in steps of 20 points of 320: sixteen segments. The
// round's fill runs from 7.4 % to 92.6 % of its width, where the frame's inside is.
TEST(Pictures, BarsAreCutWhereTheHudCutsThem) {
  for (const char* path : {"GUI/healthbar", "GUI/healthbar2"}) {
    auto t = Built(path);
    ASSERT_TRUE(t);
    int runs = 0;
    bool in = false;
    for (int x = 0; x < t->width; ++x) {
      bool on = t->GetPixel(x, t->height / 2).a > 128;
      runs += on && !in;
      in = on;
    }
    EXPECT_EQ(runs, 16) << path;
  }
  auto fill = Built("GUI/top_progress_full");
  ASSERT_TRUE(fill);
  int first = -1, last = -1;
  for (int x = 0; x < fill->width; ++x)
    if (fill->GetPixel(x, fill->height / 2).a > 128) {
      if (first < 0) first = x;
      last = x;
    }
  EXPECT_NEAR(first / float(fill->width), 0.0742f, 0.015f);
  EXPECT_NEAR((last + 1) / float(fill->width), 0.926f, 0.015f);
}
