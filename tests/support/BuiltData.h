// A suite that reads the build's own data folder (the built-in assets the packer made): the folder
// is set for the suite and the built-in assets are given up after it; each test's scene goes.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/Builtin.h"
#include "engine/core/Platform.h"
#include "engine/scene/Scene.h"

namespace testsupport {

class BuiltData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine::Application::SetDataPath(std::string(VOLTRANE_BIN_DIR) + "/data"); }
  static void TearDownTestSuite() {
    engine::BuiltinAssets::Clear();
    engine::Application::SetDataPath("");
  }
  void TearDown() override { engine::Scene::Clear(); }
};

}  // namespace testsupport
