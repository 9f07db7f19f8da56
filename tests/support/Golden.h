// Screenshots compared with small golden images with a tolerance: the shot is scaled down to
// a fixed width by averaging, then its mean difference and its share of far-off pixels are
// bounded. VOLTRANE_UPDATE_GOLDEN=1 rewrites the golden instead.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/Png.h"

namespace golden {

inline engine::TexturePtr Downscale(const engine::Texture& t, int w) {
  int h = t.height * w / t.width;
  auto out = engine::Texture::Solid("small", w, h, {0, 0, 0, 255});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int x0 = x * t.width / w, x1 = (x + 1) * t.width / w, y0 = y * t.height / h, y1 = (y + 1) * t.height / h;
      glm::uvec4 sum(0);
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) sum += glm::uvec4(t.GetPixel(sx, sy));
      unsigned n = static_cast<unsigned>((x1 - x0) * (y1 - y0));
      out->SetPixel(x, y, glm::u8vec4(sum / n));
    }
  return out;
}

inline void Expect(const std::string& name, const engine::TexturePtr& shot, int width = 320) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(shot) << name;
  engine::TexturePtr small = Downscale(*shot, width);
  fs::path file = fs::path(VOLTRANE_SOURCE_DIR) / "tests" / "golden" / (name + ".png");
  if (std::getenv("VOLTRANE_UPDATE_GOLDEN")) {
    ASSERT_TRUE(engine::WritePngFile(file.string(), *small));
    return;
  }
  engine::TexturePtr want = engine::ReadPngFile(file.string());
  ASSERT_TRUE(want) << "missing golden " << file;
  ASSERT_EQ(want->width, small->width);
  ASSERT_EQ(want->height, small->height);
  double total = 0;
  int far = 0;
  for (int y = 0; y < small->height; ++y)
    for (int x = 0; x < small->width; ++x) {
      glm::ivec4 d = glm::abs(glm::ivec4(small->GetPixel(x, y)) - glm::ivec4(want->GetPixel(x, y)));
      total += (d.r + d.g + d.b) / 3.0;
      if (std::max({d.r, d.g, d.b}) > 48) ++far;
    }
  double n = static_cast<double>(small->width) * small->height;
  EXPECT_LT(total / n, 3.0) << name << ": mean difference";
  EXPECT_LT(far / n, 0.01) << name << ": pixels far off";
}

}  // namespace golden
