// The engine GUI's markup, batching and input ownership, read from its commands and mesh.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Platform.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GuiMesh.h"
#include "engine/input/Input.h"
#include "engine/io/Resources.h"
#include "engine/render/RenderList.h"

using namespace engine;

namespace {

FontPtr TestFont() {
  static FontPtr f = [] {
    auto bytes = Resources::ReadBytes(std::string(VOLTRANE_SOURCE_DIR) == "" ? "" : "Fonts/RussoOne-Regular");
    auto font = std::make_shared<Font>();
    font->name = "RussoOne-Regular";
    if (bytes) font->data = *bytes;
    return font;
  }();
  return f;
}

struct GuiFixture : ::testing::Test {
  void SetUp() override {
    Application::SetDataPath(std::string(VOLTRANE_SOURCE_DIR) + "/content/builtin");
    Screen::width = 1280;
    Screen::height = 720;
    style.font = TestFont();
    style.fontSize = 20;
  }
  void TearDown() override {
    GUI::Reset();
    Input::Reset();
    Application::SetDataPath("");
  }
  template <typename F>
  const std::vector<DrawCommand>& Pass(F&& f) {
    Input::BeginFrame(0.02f);
    GUI::BeginFrame();
    f();
    GUI::EndFrame();
    return GUI::commands();
  }
  TextStyle style;
};

TEST(ColorMarkup, TagsNestAndMalformedTagsStayText) {
  glm::vec4 w(1.0f);
  auto runs = ParseColorMarkup("a<color=#F60>b<color=red>c</color>d</color>e", w);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[1].text, "b");
  EXPECT_EQ(runs[1].color, glm::vec4(1, 0.4f, 0, 1));
  EXPECT_EQ(runs[2].color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(runs[3].color, glm::vec4(1, 0.4f, 0, 1));
  EXPECT_EQ(runs[4].color, w);
  EXPECT_EQ(StripColorMarkup("<color=#76d0ff>Attacker</color> x"), "Attacker x");
  EXPECT_EQ(StripColorMarkup("<color=#GG0>x</color>"), "<color=#GG0>x</color>") << "not a colour";
  EXPECT_EQ(StripColorMarkup("a</color><color=red"), "a</color><color=red");
  EXPECT_EQ(*ParseColor("#76d0ff"), glm::vec4(0x76 / 255.0f, 0xd0 / 255.0f, 1, 1));
  EXPECT_EQ(ParseColor("#12345"), std::nullopt);
  EXPECT_EQ(*ParseColor("Yellow"), glm::vec4(1, 1, 0, 1));
}

TEST_F(GuiFixture, TextsAndSmallTexturesShareOneDrawCall) {
  ASSERT_TRUE(Fonts::Valid(style.font));
  auto solid = Texture::Solid("black", 8, 8, {0, 0, 0, 255});
  auto other = Texture::Solid("red", 8, 8, {255, 0, 0, 255});
  auto& cmds = Pass([&] {
    for (int i = 0; i < 20; ++i) {
      GUI::DrawTexture({0, i * 30.0f, 200, 25}, i % 2 ? solid : other);
      GUI::Label({0, i * 30.0f, 200, 25}, "Row " + std::to_string(i), style);
    }
  });
  GuiMesh mesh;
  BuildGuiMesh(cmds, mesh);
  EXPECT_EQ(mesh.batches.size(), 1u);
  EXPECT_GT(mesh.indices.size(), 40u * 6);
}

TEST_F(GuiFixture, ClipAndLargeTexturesSplitBatchesAndClippedQuadsAreDropped) {
  auto big = Texture::Solid("back", 256, 256, {9, 9, 9, 255});
  auto small = Texture::Solid("s", 8, 8, {0, 0, 0, 255});
  auto& cmds = Pass([&] {
    GUI::DrawTexture({0, 0, 10, 10}, small);
    GUI::DrawTexture({0, 0, 10, 10}, big);
    GUI::BeginScrollView({0, 100, 100, 100}, {0, 0}, {0, 0, 100, 1000});
    GUI::DrawTexture({0, 0, 10, 10}, small);
    GUI::DrawTexture({0, 500, 10, 10}, small);  // far below the view
    GUI::EndScrollView();
  });
  GuiMesh mesh;
  BuildGuiMesh(cmds, mesh);
  ASSERT_EQ(mesh.batches.size(), 3u);
  EXPECT_EQ(mesh.batches[1].texture, big);
  EXPECT_EQ(mesh.batches[2].clip, Rect(0, 100, 100, 100));
  EXPECT_EQ(mesh.batches[2].indexCount, 6u);
}

TEST_F(GuiFixture, LowerDepthIsDrawnLastWhateverTheCallOrder) {
  auto t = Texture::Solid("s", 8, 8, {0, 0, 0, 255});
  auto& cmds = Pass([&] {
    GUI::depth = -5;
    GUI::DrawTexture({1, 0, 10, 10}, t);
    GUI::depth = 0;
    GUI::DrawTexture({2, 0, 10, 10}, t);
    GUI::depth = -2;
    GUI::DrawTexture({3, 0, 10, 10}, t);
    GUI::depth = 0;
    GUI::DrawTexture({4, 0, 10, 10}, t);
  });
  std::vector<float> xs;
  for (const auto& c : cmds) xs.push_back(c.rect.x);
  EXPECT_EQ(xs, (std::vector<float>{2, 4, 3, 1}));
}

TEST_F(GuiFixture, RotationTurnsCornersAboutThePivotAndHitTestsFollow) {
  auto t = Texture::Solid("s", 8, 8, {0, 0, 0, 255});
  Input::QueueMouseMove({150, 720 - 150});  // GUI (150, 150)
  bool pressedRotated = false;
  auto draw = [&] {
    GUI::RotateAroundPivot(90, {100, 100});
    GUI::DrawTexture({100, 100, 100, 20}, t);  // turned to hang down from the pivot
    pressedRotated = GUI::Button({100, 80, 100, 10}) || pressedRotated;
    GUI::matrix = glm::mat3(1.0f);
  };
  auto& cmds = Pass(draw);
  GuiMesh mesh;
  BuildGuiMesh(cmds, mesh);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_NEAR(mesh.vertices[1].x, 100, 1e-3);  // (200, 100) turned 90 degrees clockwise
  EXPECT_NEAR(mesh.vertices[1].y, 200, 1e-3);
  // The button at y 80..90 turned about (100, 100) covers x 110..120, y 100..200 on screen.
  Input::QueueMouseMove({115, 720 - 150});
  Pass(draw);
  Input::QueueMouseButton(0, true);
  Pass(draw);
  Input::QueueMouseButton(0, false);
  Pass(draw);
  EXPECT_TRUE(pressedRotated);
}

TEST_F(GuiFixture, TextFieldScrollsLongTextToKeepTheCaretVisible) {
  std::string text(60, 'W');
  GUI::FocusControl("f");
  auto draw = [&] {
    GUI::SetNextControlName("f");
    text = GUI::TextField({10, 10, 100, 30}, text, style);
  };
  Pass(draw);
  auto& cmds = Pass(draw);
  ASSERT_GE(cmds.size(), 1u);
  EXPECT_LT(cmds[0].textOffset.x, -500) << "the end of the text is in view";
  EXPECT_EQ(cmds[0].anchor, TextAnchor::UpperLeft);
  Input::QueueKey(KeyCode::Home, true);
  Pass(draw);
  Pass(draw);
  EXPECT_EQ(GUI::commands()[0].textOffset.x, 0);
}

// Fields of different screens share one name and ask for the focus by it every pass; whichever
// opens first, the other takes typing once it is drawn alone, and so on back and forth.
TEST_F(GuiFixture, EveryFieldSharingANameTakesTypingWhenItIsTheOneDrawn) {
  std::string first, second;
  auto field = [&](std::string& text, ControlKey key) {
    GUI::SetNextControlName("edit");
    text = GUI::TextField({10, 10, 200, 30}, text, style, key);
    GUI::FocusControl("edit");
  };
  auto one = [&] { field(first, ControlKey::Of("one")); };
  auto two = [&] { field(second, ControlKey::Of("two")); };
  const struct {
    std::function<void()> draw;
    const char* typed;
  } steps[] = {{one, "a"}, {two, "b"}, {one, "c"}, {two, "d/e"}};
  for (const auto& step : steps) {
    Pass(step.draw);  // opened: asks for the focus
    Pass(step.draw);  // holds it
    Input::QueueText(step.typed);
    Pass(step.draw);
    EXPECT_EQ(GUI::GetNameOfFocusedControl(), "edit");
  }
  EXPECT_EQ(first, "ac");
  EXPECT_EQ(second, "bd/e");
  // The caret stays where the arrows put it while the field keeps asking for the focus.
  Input::QueueKey(KeyCode::Home, true);
  Pass(two);
  Input::QueueKey(KeyCode::Home, false);
  Input::QueueText("x");
  Pass(two);
  EXPECT_EQ(second, "xbd/e");
  // A field no longer drawn gives the focus up.
  Pass([] {});
  Pass([] {});
  EXPECT_EQ(GUI::GetNameOfFocusedControl(), "");
}

// A button keeps its press while its rectangle changes under a held pointer (a menu that slides
// in, a button that pops up), and only loses it when the pointer is no longer on it at release.
TEST_F(GuiFixture, ButtonKeepsItsPressWhileItsRectangleMoves) {
  struct Case {
    const char* what;
    Rect atPress, atRelease;
    bool pressed;
  } cases[] = {{"still", {100, 100, 100, 40}, {100, 100, 100, 40}, true},
               {"slides sideways", {100, 100, 100, 40}, {130, 100, 100, 40}, true},
               {"pops in from its centre", {140, 115, 20, 10}, {100, 100, 100, 40}, true},
               {"slides away from the pointer", {100, 100, 100, 40}, {300, 100, 100, 40}, false}};
  for (const Case& c : cases) {
    Pass([] {});
    int presses = 0;
    Rect r = c.atPress;
    auto draw = [&] { presses += GUI::Button(r) ? 1 : 0; };
    InputInject::PointerMove(150, 120);
    Pass(draw);
    InputInject::PointerDown(150, 120);
    Pass(draw);
    for (int i = 1; i <= 4; ++i) {  // four held frames of animation
      float t = i / 4.0f;
      r = {c.atPress.x + (c.atRelease.x - c.atPress.x) * t, c.atPress.y + (c.atRelease.y - c.atPress.y) * t,
           c.atPress.width + (c.atRelease.width - c.atPress.width) * t,
           c.atPress.height + (c.atRelease.height - c.atPress.height) * t};
      Pass(draw);
    }
    InputInject::PointerUp(150, 120);
    Pass(draw);
    Pass(draw);
    EXPECT_EQ(presses, c.pressed ? 1 : 0) << c.what;
  }
}

// Identity comes from the calling line and the id scopes: a control popping in before another
// does not take over the other's press, and a list row keyed by its name keeps its own press when
// a row above it goes away and another row slides under the pointer.
TEST_F(GuiFixture, ControlsAreKnownByKeyNotByOrderOrPlace) {
  bool extra = false;
  int first = 0, second = 0;
  auto twoSites = [&] {
    if (extra) first += GUI::Button({0, 0, 50, 50}) ? 1 : 0;
    second += GUI::Button({100, 100, 100, 40}) ? 1 : 0;
  };
  InputInject::PointerDown(150, 120);
  Pass(twoSites);
  extra = true;  // pops in during the hold
  Pass(twoSites);
  InputInject::PointerUp(150, 120);
  Pass(twoSites);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 0);

  std::vector<std::string> rows{"a", "b", "c"};
  std::vector<std::string> pressed;
  auto list = [&](bool keyed) {
    return [&, keyed] {
      for (size_t i = 0; i < rows.size(); ++i) {
        if (keyed) GUI::PushId(ControlKey::Of(rows[i]));
        if (GUI::Button({0, 200 + 40.0f * static_cast<float>(i), 200, 40})) pressed.push_back(rows[i]);
        if (keyed) GUI::PopId();
      }
    };
  };
  // Press on "b" (second row); "a" goes away, so "c" is now the row under the pointer.
  for (bool keyed : {true, false}) {
    rows = {"a", "b", "c"};
    pressed.clear();
    Pass(list(keyed));
    InputInject::PointerDown(100, 250);
    Pass(list(keyed));
    rows = {"b", "c"};
    Pass(list(keyed));
    InputInject::PointerUp(100, 250);
    Pass(list(keyed));
    if (keyed)
      EXPECT_TRUE(pressed.empty()) << "the press began on b, and b is no longer under the pointer";
    else
      EXPECT_EQ(pressed, std::vector<std::string>{"c"}) << "unkeyed rows are known by their order";
  }
  // Explicit keys on one line tell two controls apart whatever order they come in.
  int left = 0, right = 0;
  bool swapped = false;
  auto keyed = [&] {
    for (int k : swapped ? std::vector<int>{2, 1} : std::vector<int>{1, 2}) {
      int& n = k == 1 ? left : right;
      n += GUI::Button(k == 1 ? Rect{0, 400, 100, 40} : Rect{200, 400, 100, 40}, ControlKey::Of(int64_t{k})) ? 1 : 0;
    }
  };
  InputInject::PointerDown(50, 420);
  Pass(keyed);
  swapped = true;
  Pass(keyed);
  InputInject::PointerUp(50, 420);
  Pass(keyed);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 0);
}

// The mesh the GUI writes while it records is the one its readable commands describe: the same
// quads in drawing order (depths out of order, turned, clipped, scenes between) and the same
// batches; the indices are the fixed pattern of quads.
TEST_F(GuiFixture, TheMeshWrittenWhileRecordingMatchesItsCommands) {
  auto small = Texture::Solid("s", 8, 8, {0, 0, 0, 255});
  auto big = Texture::Solid("b", 64, 64, {9, 9, 9, 255});
  auto pass = std::make_shared<ScenePass>();
  auto& cmds = Pass([&] {
    GUI::depth = 0;
    GUI::DrawTexture({0, 0, 10, 10}, small);
    GUI::Label({0, 20, 200, 30}, "Hello <color=red>red</color>", style);
    GUI::depth = -3;  // drawn on top of what follows
    GUI::DrawTexture({5, 5, 50, 50}, big);
    GUI::Label({0, 60, 200, 30}, "On top", style);
    GUI::depth = 0;
    GUI::DrawScene(pass);
    GUI::RotateAroundPivot(30, {100, 100});
    GUI::DrawTextureWithTexCoords({80, 80, 40, 40}, big, {0.25f, 0.25f, 0.5f, 0.5f});
    GUI::matrix = glm::mat3(1.0f);
    GUI::BeginScrollView({0, 100, 100, 50}, {0, 20}, {0, 0, 100, 400});
    GUI::Label({0, 0, 100, 30}, "clipped away", style);
    GUI::Label({0, 30, 100, 30}, "in view", style);
    GUI::DrawTexture({0, 35, 10, 10}, small);
    GUI::EndScrollView();
    GUI::color = {1, 1, 1, 0.5f};
    GUI::DrawTexture({300, 300, 10, 10}, small);
    GUI::color = glm::vec4(1.0f);
  });
  GuiMesh replay;
  BuildGuiMesh(cmds, replay);
  const GuiMesh& recorded = GUI::mesh();
  ASSERT_EQ(recorded.vertices.size(), replay.vertices.size());
  ASSERT_GT(recorded.vertices.size(), 40u);
  for (size_t i = 0; i < replay.vertices.size(); ++i) {
    const GuiVertex &a = recorded.vertices[i], &b = replay.vertices[i];
    ASSERT_TRUE(a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.r == b.r && a.a == b.a) << "vertex " << i;
  }
  ASSERT_EQ(recorded.batches.size(), replay.batches.size());
  for (size_t i = 0; i < replay.batches.size(); ++i) {
    EXPECT_EQ(recorded.batches[i].texture, replay.batches[i].texture) << i;
    EXPECT_EQ(recorded.batches[i].clip, replay.batches[i].clip) << i;
    EXPECT_EQ(recorded.batches[i].firstIndex, replay.batches[i].firstIndex) << i;
    EXPECT_EQ(recorded.batches[i].indexCount, replay.batches[i].indexCount) << i;
    EXPECT_EQ(recorded.batches[i].scene, replay.batches[i].scene) << i;
  }
  ASSERT_GE(cmds.size(), 2u);
  EXPECT_EQ(cmds[cmds.size() - 2].texture, big) << "the depth -3 draws come last (on top)";
  EXPECT_EQ(cmds.back().text, "On top");
  ASSERT_EQ(recorded.indices.size(), recorded.vertices.size() / 4 * 6);
  for (size_t q = 0; q < recorded.indices.size() / 6; ++q) {
    auto v = static_cast<uint32_t>(q * 4);
    ASSERT_EQ((std::vector<uint32_t>(recorded.indices.begin() + q * 6, recorded.indices.begin() + q * 6 + 6)),
              (std::vector<uint32_t>{v, v + 1, v + 2, v, v + 2, v + 3}));
  }
}

}  // namespace

// The d-pad walks the buttons: the first press focuses the top-left one, the next ones move to
// the nearest button straight in their direction, A presses only the focused one, and moving the
// pointer lets go of the focus.
TEST_F(GuiFixture, TheDPadMovesAFocusBetweenButtonsAndAPressesIt) {
  const Rect rects[] = {{100, 100, 200, 40}, {100, 160, 200, 40}, {100, 220, 200, 40}, {400, 160, 200, 40}};
  bool pressed[4] = {};
  auto pass = [&] {
    Pass([&] {
      for (int i = 0; i < 4; ++i) pressed[i] = GUI::Button(rects[i], ControlKey::Of(i));
    });
  };
  pass();
  EXPECT_EQ(GUI::focusedButton(), 0u);
  struct Step {
    PadButton b;
    int focus;  // index of the focused button after the press
  } steps[] = {{PadButton::DPadDown, 0}, {PadButton::DPadDown, 1}, {PadButton::DPadRight, 3}, {PadButton::DPadRight, 3},
               {PadButton::DPadLeft, 1},  {PadButton::DPadDown, 2}, {PadButton::DPadUp, 1},    {PadButton::DPadUp, 0}};
  uint64_t ids[4] = {};
  for (const Step& s : steps) {
    Input::QueuePadButton(s.b, true);
    pass();
    Input::QueuePadButton(s.b, false);
    pass();
    // Each button keeps its one id: the focus is the button of this step's place and no other.
    uint64_t f = GUI::focusedButton();
    ASSERT_NE(f, 0u);
    if (ids[s.focus] == 0) ids[s.focus] = f;
    EXPECT_EQ(f, ids[s.focus]) << "step to " << s.focus;
    for (int i = 0; i < 4; ++i) {
      if (i != s.focus && ids[i] != 0) {
        EXPECT_NE(f, ids[i]);
      }
    }
  }
  // A presses the focused button (the top one), once.
  Input::QueuePadButton(PadButton::A, true);
  pass();
  EXPECT_TRUE(pressed[0]);
  EXPECT_FALSE(pressed[1] || pressed[2] || pressed[3]);
  Input::QueuePadButton(PadButton::A, false);
  pass();
  EXPECT_FALSE(pressed[0]);
  // The pointer moves: no focus, and A presses nothing.
  InputInject::PointerMove(700, 600);
  pass();
  EXPECT_EQ(GUI::focusedButton(), 0u);
  Input::QueuePadButton(PadButton::A, true);
  pass();
  EXPECT_FALSE(pressed[0] || pressed[1] || pressed[2] || pressed[3]);
}

// A slider takes the d-pad's focus like a button; while it has it, left and right move its value
// by its step within its range, and up and down move the focus on. Left and right leave a slider
// without a step as it is.
TEST_F(GuiFixture, TheDPadMovesAFocusedSliderByItsStep) {
  const Rect button{100, 100, 200, 40}, slider{100, 160, 200, 20}, plain{100, 220, 200, 20};
  SliderStyle stepped, still;
  stepped.step = 0.25f;
  float value = 0.5f, other = 0.5f;
  auto pass = [&] {
    Pass([&] {
      GUI::Button(button, ControlKey::Of(1));
      value = GUI::HorizontalSlider(slider, value, 0.0f, 1.0f, stepped, ControlKey::Of(2));
      other = GUI::HorizontalSlider(plain, other, 0.0f, 1.0f, still, ControlKey::Of(3));
    });
  };
  auto pad = [&](PadButton b) {
    Input::QueuePadButton(b, true);
    pass();
    Input::QueuePadButton(b, false);
    pass();
  };
  pass();
  pad(PadButton::DPadDown);  // the button
  const uint64_t onButton = GUI::focusedButton();
  pad(PadButton::DPadDown);  // the slider
  ASSERT_NE(GUI::focusedButton(), onButton);
  const uint64_t onSlider = GUI::focusedButton();
  struct Step {
    PadButton b;
    float value;
  } steps[] = {{PadButton::DPadRight, 0.75f}, {PadButton::DPadRight, 1.0f}, {PadButton::DPadRight, 1.0f},
               {PadButton::DPadLeft, 0.75f}, {PadButton::DPadLeft, 0.5f}, {PadButton::DPadLeft, 0.25f},
               {PadButton::DPadLeft, 0.0f},  {PadButton::DPadLeft, 0.0f}};
  for (const Step& s : steps) {
    pad(s.b);
    EXPECT_FLOAT_EQ(value, s.value);
    EXPECT_EQ(GUI::focusedButton(), onSlider) << "left and right keep the focus on the slider";
  }
  pad(PadButton::DPadDown);
  EXPECT_NE(GUI::focusedButton(), onSlider) << "down leaves it";
  pad(PadButton::DPadRight);
  EXPECT_FLOAT_EQ(other, 0.5f) << "no step: the d-pad does not move it";
  pad(PadButton::DPadUp);
  pad(PadButton::DPadUp);
  EXPECT_EQ(GUI::focusedButton(), onButton);
  EXPECT_FLOAT_EQ(value, 0.0f);
}
