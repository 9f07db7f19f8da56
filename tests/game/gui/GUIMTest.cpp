// The GUI toolkit read through the draw commands it records, with input injected as a player
// would give it: no window, no GPU.
#include "game/gui/GUIM.h"

#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "engine/render/Components.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/gui/GUI3D.h"
#include "game/gui/TEX.h"

using engine::DrawCommand;
using engine::GUI;
using engine::InputInject;

namespace {

// Puts the toolkit into a known state at 1280 x 720, where one reference unit is one pixel. The
// screen size, input, clock, textures and GUIM's own fields are static, so what a test changes,
// such as a null button texture or another height, is put back by SetUp or TearDown and does not
// reach the next test.
struct Toolkit : ::testing::Test {
  void SetUp() override {
    SetScreen(1280, 720);
    TEX::Init();
    GUIM::Init();
    GUIM::LoadFont();
    GUIM fake;  // LoadEnd's textures, without a scene
    fake.LoadEnd();
  }
  void TearDown() override {
    engine::Scene::Clear();
    GUI::Reset();
    engine::Input::Reset();
    GUIM::ResetStatics();
    TEX::ResetStatics();
    CLoader::textureList.clear();
    engine::Time::Reset();
  }
  static void SetScreen(int w, int h) {
    engine::Screen::width = w;
    engine::Screen::height = h;
  }
  // One frame of input and one GUI pass running DRAW; returns the commands in drawing order.
  template <typename F>
  std::vector<DrawCommand> Pass(F&& draw) {
    // Input injected since the last pass is taken in before the GUI pass starts, so a test injects
    // first and then calls Pass to see the effect. The clock moves by the same 0.02 s as the input
    // frame.
    engine::Time::time += 0.02f;
    engine::Input::BeginFrame(0.02f);
    GUI::BeginFrame();
    draw();
    GUI::EndFrame();
    return GUI::commands();
  }
  std::vector<DrawCommand> Texts(const std::vector<DrawCommand>& cmds) {
    std::vector<DrawCommand> out;
    for (const auto& c : cmds)
      if (c.kind == DrawCommand::Kind::Text) out.push_back(c);
    return out;
  }
};

TEST_F(Toolkit, ReferenceUnitsAndFontSizesFollowScreenHeight) {
  // Sizes are given for a height of 720 and scaled by height / 720. At 1000 pixels 100 units
  // become 138.888, while the font size 16 * 1000 / 720 = 22.2 becomes the whole number 22.
  struct Case {
    int height;
    float yres100;
    int px16;
  } cases[] = {{720, 100, 16}, {1440, 200, 32}, {360, 50, 8}, {1080, 150, 24}, {1000, 138.888f, 22}};
  for (const Case& c : cases) {
    SetScreen(1280, c.height);
    EXPECT_NEAR(GUIM::YRES(100), c.yres100, 1e-3) << c.height;
    auto cmds = Pass([] { GUIM::DrawText({10, 10, 100, 20}, "Hi", 0, BaseColor::White, 0, 16, false); });
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].fontSize, c.px16) << c.height;
    EXPECT_EQ(cmds[0].font, GUIM::fontlist[0]);
  }
}

TEST_F(Toolkit, TextShadowOffsetIsTwoUnitsInWholePixelsClampedToOneToFour) {
  // The offset is 2 * height / 720, cut to whole pixels and then held between 1 and 4: 540 gives
  // 1.5 and so 1, 200 gives 0.55, cut to 0 and raised to 1, and 2160 gives 6, lowered to 4.
  struct Case {
    int height;
    float d;
  } cases[] = {{360, 1}, {540, 1}, {720, 2}, {1080, 3}, {1440, 4}, {2160, 4}, {200, 1}};
  for (const Case& c : cases) {
    SetScreen(1280, c.height);
    auto cmds = Pass([] { GUIM::DrawText({10, 20, 100, 20}, "Shadow", 4, BaseColor::Yellow, 0, 20, true); });
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].color, GUIM::Color(BaseColor::Black));
    EXPECT_EQ(cmds[0].rect.x, 10 + c.d) << c.height;
    EXPECT_EQ(cmds[0].rect.y, 20 + c.d) << c.height;
    EXPECT_EQ(cmds[1].color, GUIM::Color(BaseColor::Yellow));
    EXPECT_EQ(cmds[1].anchor, engine::TextAnchor::MiddleCenter);
  }
}

TEST_F(Toolkit, TextShadowThreeLayersAreNotScaled) {
  SetScreen(1280, 1440);
  // At 1440 a scaled offset would be doubled; here the layers stay at 3 and 2 pixels. They are
  // listed from the back: the chosen colour, black, then the text itself.
  auto cmds = Pass([] { GUIM::DrawTextShadow({10, 20, 100, 20}, "X", 0, BaseColor::White, 0, 20, BaseColor::Red); });
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].rect.position(), glm::vec2(13, 23));
  EXPECT_EQ(cmds[0].color, GUIM::Color(BaseColor::Red));
  EXPECT_EQ(cmds[1].rect.position(), glm::vec2(12, 22));
  EXPECT_EQ(cmds[1].color, GUIM::Color(BaseColor::Black));
  EXPECT_EQ(cmds[2].rect.position(), glm::vec2(10, 20));
}

TEST_F(Toolkit, ColourTextShadowLosesEveryTagAndKeepsMarkupOnTop) {
  std::string text = "<color=#76d0ff>Attacker</color> <color=#F60>x</color>";
  auto cmds = Pass([&] { GUIM::DrawTextColor({0, 0, 300, 30}, text, 0, BaseColor::White, 0, 16, true); });
  ASSERT_EQ(cmds.size(), 2u);
  // The tags are cut from the shadow's copy so that it stays in one colour; with markup on they
  // would tint parts of it, and with it off they would appear as letters.
  EXPECT_EQ(cmds[0].text, "Attacker x");
  EXPECT_FALSE(cmds[0].richText);
  EXPECT_EQ(cmds[0].rect.position(), glm::vec2(1, 1));
  EXPECT_EQ(cmds[1].text, text);
  EXPECT_TRUE(cmds[1].richText);
}

TEST_F(Toolkit, BorderAndBoxStripsAreOneReferenceUnitInWholePixels) {
  // The strip is height / 720 cut to whole pixels, but at least 1: 1439 / 720 = 1.998 still gives
  // 1, 1440 gives 2, and 360 gives 0.5, raised to 1.
  struct Case {
    int height;
    float b;
  } cases[] = {{720, 1}, {1080, 1}, {1439, 1}, {1440, 2}, {360, 1}, {2160, 3}};
  Rect r{100, 100, 50, 40};
  for (const Case& c : cases) {
    SetScreen(1920, c.height);
    auto cmds = Pass([&] { GUIM::DrawBoxBorder(r, TEX::tWhite, 0.5f); });
    ASSERT_EQ(cmds.size(), 4u);
    float b = c.b;
    // The strips lie outside r in the order top, bottom, left, right. The bottom one starts at 100
    // + 40 = 140 and the right one at 100 + 50 = 150; each is as long as its side, so the corners
    // stay open.
    EXPECT_EQ(cmds[0].rect, Rect(100, 100 - b, 50, b)) << c.height;
    EXPECT_EQ(cmds[1].rect, Rect(100, 140, 50, b));
    EXPECT_EQ(cmds[2].rect, Rect(100 - b, 100, b, 40));
    EXPECT_EQ(cmds[3].rect, Rect(150, 100, b, 40));
    EXPECT_FLOAT_EQ(cmds[0].color.a, 0.5f);
  }
  SetScreen(1920, 1440);
  auto box = Pass([&] { GUIM::DrawBox(r, TEX::tWhite, 0.3f); });
  // A halo, the box itself and four strips. With 2-pixel strips at this height the halo grows r by
  // 2 on each side, and the strips sit beyond that, so the top one starts at 100 - 2 - 2 = 96 and
  // the right one at 150 + 2 = 152.
  ASSERT_EQ(box.size(), 6u);
  EXPECT_EQ(box[0].rect, Rect(98, 98, 54, 44));  // the halo
  EXPECT_FLOAT_EQ(box[0].color.a, 0.6f);
  EXPECT_EQ(box[1].rect, r);
  EXPECT_EQ(box[2].rect, Rect(100, 96, 50, 2));  // top strip outside the halo
  EXPECT_EQ(box[5].rect, Rect(152, 100, 2, 40));
  EXPECT_FLOAT_EQ(box[5].color.a, 0.3f);
  EXPECT_EQ(GUI::color, glm::vec4(1.0f)) << "the tint is reset";
}

TEST_F(Toolkit, ContainsIncludesLeftAndTopEdgesOnly) {
  // The far edges, 10 + 100 = 110 and 10 + 50 = 60, are outside. Two rectangles that share an edge
  // therefore never both claim the pointer.
  Rect r{10, 10, 100, 50};
  struct Case {
    glm::vec2 p;
    bool in;
  } cases[] = {{{10, 10}, true},  {{109.9f, 59.9f}, true}, {{110, 30}, false}, {{50, 60}, false},
               {{9.9f, 30}, false}, {{50, 9.9f}, false},  {{110, 60}, false}};
  for (const Case& c : cases) EXPECT_EQ(GUIM::Contains(r, c.p), c.in) << c.p.x << "," << c.p.y;
}

TEST_F(Toolkit, ContainsMapsThePointerIntoAScrolledView) {
  Rect view{50, 100, 300, 200}, content{0, 0, 300, 800};
  InputInject::PointerMove(60, 110);  // viewzone.y + 10 on the screen
  bool hitRow = false, hitTop = false, hitOutside = true;
  Pass([&] {
    glm::vec2 p = GUIM::BeginScrollView(view, {0, 100}, content);
    EXPECT_EQ(p, glm::vec2(0, 100));
    // Inside the view the pointer's content position is screen minus view origin plus scroll: x =
    // 60 - 50 = 10 and y = 110 - 100 + 100 = 110.
    hitRow = GUIM::Contains({0, 110, 300, 20});   // content row at y = 110
    hitTop = GUIM::Contains({0, 0, 300, 20});     // the first row is scrolled away
    hitOutside = GUIM::Contains({0, 110, 300, 20}, Rect{0, 0, 10, 10});  // pointer outside rmin
    GUIM::EndScrollView();
  });
  EXPECT_TRUE(hitRow);
  EXPECT_FALSE(hitTop);
  EXPECT_FALSE(hitOutside);
  // EndScrollView has to clear the offsets; left in place, they would shift later hit tests
  // outside the view.
  EXPECT_EQ(GUIM::offsetx, 0.0f);
  EXPECT_EQ(GUIM::offsety2, 0.0f);
}

TEST_F(Toolkit, ScrollIndicatorShowsTheVisiblePartOfTheContent) {
  Rect view{100, 50, 400, 300};
  auto none = Pass([&] {
    GUIM::BeginScrollView(view, {0, 0}, {0, 0, 400, 300});
    GUIM::EndScrollView();
  });
  EXPECT_EQ(GUIM::rBar.height, 0.0f);
  EXPECT_TRUE(none.empty());

  auto half = Pass([&] {
    GUIM::BeginScrollView(view, {0, 300}, {0, 0, 400, 600});
    GUIM::EndScrollView();
  });
  // The bar is 14 wide at the view's right edge. Its height is the visible share, 300 * 300 / 600
  // = 150, and it starts 300 / 600 of the way down the view, 150 below the top at 50.
  EXPECT_EQ(GUIM::rBar, Rect(100 + 400 - 14, 50 + 150, 14, 150));
  ASSERT_EQ(half.size(), 3u);
  for (const auto& c : half) {
    EXPECT_EQ(c.texture, TEX::GetTextureByName("lightgray"));
    EXPECT_EQ(c.rect.x, 486);
    EXPECT_EQ(c.rect.width, 14);
    EXPECT_LT(c.clip.width, 0) << "the indicator is drawn outside the view's clipping";
  }
}

TEST_F(Toolkit, ScrollPositionIsClampedToTheContent) {
  glm::vec2 p;
  Pass([&] {
    p = GUIM::BeginScrollView({0, 0, 100, 100}, {0, 900}, {0, 0, 100, 250});
    GUIM::EndScrollView();
  });
  EXPECT_EQ(p.y, 150);
}

struct ResizeProbe : engine::Component {
  int* count;
  explicit ResizeProbe(int* c) : count(c) {}
  void OnResize() override { ++*count; }
};

TEST_F(Toolkit, ResizeIsBroadcastOnceAtFirstAndThenOnWidthChangesOnly) {
  int count = 0;
  engine::GameObject* gui = engine::GameObject::Create("GUI");
  GUIM* g = gui->AddComponent<GUIM>();
  engine::GameObject::Create("Screen", gui)->AddComponent<ResizeProbe>(&count);
  // This probe is outside the GUI object. As both share the counter, a total of 1 after the first
  // update also shows that the message goes down from the GUI object and not through the whole
  // scene.
  engine::GameObject::Create("Elsewhere")->AddComponent<ResizeProbe>(&count);
  g->Update();
  EXPECT_EQ(count, 1) << "the first frame always tells the screens";
  g->Update();
  SetScreen(1280, 1000);
  g->Update();
  EXPECT_EQ(count, 1) << "a height change alone sends nothing";
  SetScreen(1600, 1000);
  g->Update();
  EXPECT_EQ(count, 2);
  EXPECT_EQ(GUIM::currwidth, 1600);
  EXPECT_EQ(GUIM::currheight, 1000);
}

TEST_F(Toolkit, TextureLookupFallsBackToPacksByLastPathSegment) {
  auto scout = engine::Texture::Solid("class_scout", 4, 4, {1, 2, 3, 255});
  auto fakeRed = engine::Texture::Solid("red", 4, 4, {0, 0, 0, 255});
  CLoader::textureList = {scout, fakeRed};
  // The generated textures are searched first, then textureList by what follows the last slash.
  // curTex records the result of that second search, including null when it finds nothing.
  EXPECT_EQ(TEX::GetTextureByName("GUI/icon/class_scout"), scout);
  EXPECT_EQ(TEX::curTex, scout);
  EXPECT_EQ(TEX::GetTextureByName("red"), TEX::tRed) << "generated textures win";
  EXPECT_EQ(TEX::curTex, scout) << "and do not touch the fallback result";
  EXPECT_EQ(TEX::GetTextureByName("GUI/missing"), nullptr);
  EXPECT_EQ(TEX::curTex, nullptr);
  EXPECT_EQ(TEX::GetTextureByName("class_scout/"), nullptr) << "an empty last segment names nothing";
}

TEST_F(Toolkit, GeneratedTexturesInTheirOrder) {
  ASSERT_EQ(TEX::texlist.size(), 18u);
  EXPECT_EQ(TEX::GetTextureByIndex(0)->name, "black");
  EXPECT_EQ(TEX::GetTextureByIndex(17)->name, "scorelabel");
  EXPECT_EQ(TEX::GetTextureByIndex(18), nullptr);
  EXPECT_EQ(TEX::GetTextureByIndex(-1), nullptr);
  EXPECT_EQ(TEX::GetTextureByIndex(16)->GetPixel(3, 3), glm::u8vec4(32, 31, 36, 255));
  EXPECT_EQ(TEX::GetTextureByName("alpha")->GetPixel(0, 0).a, 0);
  EXPECT_EQ(TEX::tBlue->name, "lightblue");
  EXPECT_EQ(TEX::tBlue->width, 8);
}

TEST_F(Toolkit, ButtonHoverHighlightsFromTheSecondPassAndIsSharedByAllButtons) {
  Rect a{100, 100, 200, 50}, b{100, 300, 200, 50};
  InputInject::PointerMove(150, 120);
  auto yellow = [](const std::vector<DrawCommand>& cmds) {
    int n = 0;
    for (const auto& c : cmds)
      if (c.kind == DrawCommand::Kind::Texture && c.color == GUIM::Color(BaseColor::Yellow)) ++n;
    return n;
  };
  auto draw = [&] { GUIM::Button(a, BaseColor::Gray, "A", 4, BaseColor::White, 0, 20, false); };
  auto first = Pass(draw);
  EXPECT_EQ(yellow(first), 0) << "the hover began in this pass";
  EXPECT_EQ(Texts(first).back().color, GUIM::Color(BaseColor::Blue));
  auto second = Pass(draw);
  EXPECT_EQ(yellow(second), 1);
  EXPECT_EQ(GUIM::hover_uid, 450);

  // A button not under the pointer, drawn after it in the same pass, clears the shared state.
  auto both = [&] {
    draw();
    // Hover state is one set of statics for the toolkit, so B, not under the pointer, wipes what A
    // has just recorded. A then begins its hover afresh in each pass and never reaches the second
    // step that draws the highlight.
    GUIM::Button(b, BaseColor::Gray, "B", 4, BaseColor::White, 0, 20, false);
  };
  Pass(both);
  auto again = Pass(both);
  EXPECT_EQ(yellow(again), 0);
  EXPECT_EQ(GUIM::hover_time, 0.0f);
  EXPECT_EQ(Texts(again)[1].color, GUIM::Color(BaseColor::White));
}

TEST_F(Toolkit, ButtonWithoutFaceTextureDrawsNothingAndNeverPresses) {
  // Without its texture a button returns false even for a full press on it, so a screen must have
  // the textures set before its buttons can be used.
  GUIM::tButton = nullptr;
  GUIM::tButtonPic[0] = nullptr;
  InputInject::PointerDown(10, 10);
  bool pressed = false;
  auto cmds = Pass([&] {
    pressed |= GUIM::Button({0, 0, 50, 50}, BaseColor::Gray, "A", 4, BaseColor::White, 0, 20, false);
    pressed |= GUIM::ButtonPic({0, 0, 50, 50}, BaseColor::Gray, "A", 4, BaseColor::White, 0, 20, false);
  });
  InputInject::PointerUp(10, 10);
  Pass([&] { pressed |= GUIM::Button({0, 0, 50, 50}, BaseColor::Gray, "A", 4, BaseColor::White, 0, 20, false); });
  EXPECT_TRUE(cmds.empty());
  EXPECT_FALSE(pressed);
}

TEST_F(Toolkit, PictureButtonDimsWhenNotPointedAt) {
  for (auto& t : GUIM::tButtonPic) t = TEX::tWhite;
  Rect r{100, 100, 200, 40};
  InputInject::PointerMove(0, 0);
  auto off = Pass([&] { GUIM::ButtonPic(r, BaseColor::Orange, "GO", 4, BaseColor::White, 0, 20, false); });
  ASSERT_EQ(off.size(), 4u);
  // The picture is 64 pixels high although r is 40. It is drawn as a full-width middle and two 64
  // x 64 ends, the right one at 100 + 200 - 64 = 236; the label is the fourth command.
  EXPECT_EQ(off[0].rect, Rect(100, 100, 200, 64));
  EXPECT_EQ(off[1].rect, Rect(100, 100, 64, 64));
  EXPECT_EQ(off[2].rect, Rect(236, 100, 64, 64));
  EXPECT_FLOAT_EQ(off[0].color.r, 0.75f);
  EXPECT_FLOAT_EQ(off[0].color.g, 0.7f * 0.75f);
  InputInject::PointerMove(150, 110);
  auto on = Pass([&] { GUIM::ButtonPic(r, BaseColor::Orange, "GO", 4, BaseColor::White, 0, 20, false); });
  EXPECT_FLOAT_EQ(on[0].color.g, 0.7f);
}

// Presses through the injected pointer: true only in the pass where a press that began on the
// button ends on it.
TEST_F(Toolkit, HideButtonReportsACompletedPressOnce) {
  Rect r{100, 100, 100, 40};
  struct Case {
    glm::vec2 down, up;
    bool pressed;
  } cases[] = {{{150, 120}, {150, 120}, true},
               {{150, 120}, {400, 400}, false},   // slid off before release
               {{400, 400}, {150, 120}, false},   // began elsewhere
               {{100, 100}, {199.5f, 139.5f}, true},
               {{200, 120}, {150, 120}, false}};  // right edge is outside
  for (const Case& c : cases) {
    Pass([] {});
    int presses = 0;
    auto draw = [&] { presses += GUIM::HideButton(r) ? 1 : 0; };
    InputInject::PointerMove(c.down.x, c.down.y);
    Pass(draw);
    InputInject::PointerDown(c.down.x, c.down.y);
    Pass(draw);
    Pass(draw);
    EXPECT_EQ(presses, 0) << "nothing while held";
    InputInject::PointerUp(c.up.x, c.up.y);
    Pass(draw);
    Pass(draw);
    EXPECT_EQ(presses, c.pressed ? 1 : 0) << c.down.x << "," << c.down.y << " -> " << c.up.x << "," << c.up.y;
  }
}

TEST_F(Toolkit, PressGoesToTheButtonDrawnOnTop) {
  Rect r{100, 100, 100, 40};
  int under = 0, over = 0;
  auto draw = [&] {
    // The button counted in under is called first and would win by call order alone; the depth has
    // to decide, and the lower value lies on top.
    GUI::depth = 0;
    under += GUIM::HideButton(r) ? 1 : 0;
    GUI::depth = -5;  // the console's depth: drawn above, gets input first
    over += GUIM::HideButton(r) ? 1 : 0;
  };
  InputInject::PointerMove(150, 120);
  Pass(draw);
  InputInject::PointerDown(150, 120);
  Pass(draw);
  InputInject::PointerUp(150, 120);
  Pass(draw);
  Pass(draw);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
}

// Drawn buttons are known by the screen's calling line (passed through the toolkit), so a button
// that pops in above another during a press, or a button sliding in, keeps the press where it is.
TEST_F(Toolkit, DrawnButtonsKeepTheirPressWhenOthersPopInOrTheySlide) {
  for (auto& t : GUIM::tButtonPic) t = TEX::tWhite;
  bool popped = false;
  float slide = 0.0f;
  int back = 0, play = 0, shop = 0;
  auto draw = [&] {
    // Each button stands on a source line of its own because that line identifies it. BACK comes
    // before PLAY, so once it pops in PLAY is no longer the first button called.
    if (popped) back += GUIM::Button({0, 0, 80, 40}, BaseColor::Gray, "BACK", 4, BaseColor::White, 0, 20, false);
    play += GUIM::Button({100 + slide, 100, 200, 40}, BaseColor::Gray, "PLAY", 4, BaseColor::White, 0, 20, false);
    shop += GUIM::ButtonPic({100 - slide, 300, 200, 40}, BaseColor::Gray, "SHOP", 4, BaseColor::White, 0, 20, false);
  };
  // The first point is on PLAY and the second on SHOP. After sliding 30 pixels PLAY spans x 130 to
  // 330 and SHOP 70 to 270, so 150 and 250 are still inside at the release.
  for (glm::vec2 at : {glm::vec2{150, 120}, glm::vec2{250, 320}}) {
    popped = false;
    slide = 0.0f;
    InputInject::PointerDown(at.x, at.y);
    Pass(draw);
    popped = true;
    for (int i = 0; i < 3; ++i) {
      slide += 10.0f;
      Pass(draw);
    }
    InputInject::PointerUp(at.x, at.y);
    Pass(draw);
  }
  EXPECT_EQ(play, 1);
  EXPECT_EQ(shop, 1);
  EXPECT_EQ(back, 0);
}

TEST_F(Toolkit, HideButtonDownHoldsWhileThePointerIsDownOnIt) {
  Rect r{0, 0, 100, 100};
  int held = 0;
  auto draw = [&] { held += GUIM::HideButtonDown(r) ? 1 : 0; };
  Pass(draw);
  InputInject::PointerDown(50, 50);
  Pass(draw);
  Pass(draw);
  InputInject::PointerMove(300, 50);
  Pass(draw);
  InputInject::PointerUp(300, 50);
  Pass(draw);
  // Two of the five passes count: the pointer is up in the first, outside r at x = 300 in the
  // fourth, and released in the fifth.
  EXPECT_EQ(held, 2);
}

TEST_F(Toolkit, EditFieldTakesFocusTypingAndBackspace) {
  std::string text = "ab";
  auto draw = [&] { GUIM::DrawEdit({10, 10, 300, 24}, text, 3, BaseColor::White, 0, 16, true); };
  Pass(draw);  // asks for focus
  InputInject::Type("cd");
  Pass(draw);
  EXPECT_EQ(text, "abcd");
  EXPECT_EQ(GUI::GetNameOfFocusedControl(), "123");
  InputInject::KeyPress(engine::KeyCode::Backspace);
  Pass(draw);
  EXPECT_EQ(text, "abc");
  InputInject::Type("\x01\n");
  auto cmds = Pass(draw);
  EXPECT_EQ(text, "abc") << "control characters are not typed";
  auto texts = Texts(cmds);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].color, GUIM::Color(BaseColor::Black));
  EXPECT_EQ(texts[0].rect.position(), glm::vec2(11, 11));
  // Markup is off for the typed text so that tags a player enters show as letters. guistyle is
  // shared by the toolkit's drawing, so markup has to be switched back on afterwards.
  EXPECT_FALSE(texts[1].richText);
  EXPECT_EQ(texts[1].clip, Rect(10, 10, 300, 24));
  EXPECT_TRUE(GUIM::guistyle.richText) << "markup is back on after the field";
}

TEST_F(Toolkit, SliderFollowsADragAndClampsToItsRange) {
  Rect r{100, 100, 220, 20};  // thumb 40 wide, 180 pixels of travel
  float v = 2.0f;
  auto draw = [&] { v = GUIM::DrawSlider(r, 0.0f, 10.0f, v); };
  auto cmds = Pass(draw);
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].texture, GUIM::tAlpha);
  EXPECT_EQ(cmds[0].rect, r);
  // The value 2 of 10 is a fifth of the 180 pixels of travel, 36, so the thumb starts at 100 + 36
  // = 136.
  EXPECT_EQ(cmds[1].rect, Rect(136, 100, 40, 20));
  EXPECT_EQ(cmds[1].texture, TEX::GetTextureByName("blue"));
  InputInject::Drag({150, 110}, {150 + 90, 110});  // grab the thumb, move half the travel
  auto dragged = Pass(draw);
  EXPECT_EQ(dragged[1].texture, GUIM::tBar[4]) << "red while dragged";
  Pass(draw);
  // Moving 90 of 180 pixels adds half the range: 2 + 5 = 7.
  EXPECT_NEAR(v, 7.0f, 1e-4);
  // At 7 the thumb starts at 100 + 126 = 226, so this drag begins on the bare track at 200 and
  // runs far past the end.
  InputInject::Drag({200, 110}, {2000, 110});
  Pass(draw);
  Pass(draw);
  EXPECT_EQ(v, 10.0f);
}

TEST_F(Toolkit, FontHasLatinAndCyrillicAndMeasuresOneLine) {
  ASSERT_TRUE(GUIM::fontlist[0]);
  glm::vec2 en = GUIM::CalcSize("PLAY", 0, 20);
  glm::vec2 ru = GUIM::CalcSize("ИГРАТЬ", 0, 20);
  glm::vec2 big = GUIM::CalcSize("PLAY", 0, 40);
  EXPECT_GT(en.x, 20);
  EXPECT_GT(ru.x, 20);
  EXPECT_NEAR(big.x, 2 * en.x, 3);
  EXPECT_EQ(GUIM::CalcSize("<color=red>PLAY</color>", 0, 20), en) << "markup takes no room";
  std::vector<engine::GlyphQuad> q;
  engine::Fonts::Layout(GUIM::fontlist[0], 20, "ИГРА", false, glm::vec4(1), {0, 0, 200, 40},
                        engine::TextAnchor::MiddleCenter, q);
  // Four letters, eight bytes in UTF-8: one quad per character, not per byte.
  EXPECT_EQ(q.size(), 4u);
  for (const auto& g : q) EXPECT_EQ(g.rect.x, std::floor(g.rect.x)) << "glyphs sit on whole pixels";
}

TEST_F(Toolkit, Gui3DViewportFollowsTheRectangleAndSkipsRowsScrolledAway) {
  SetScreen(1000, 500);
  engine::GameObject* holder = engine::GameObject::Create("GUI3D");
  holder->AddComponent<GUI3D>();
  ASSERT_TRUE(GUI3D::csCam);
  // The camera stays disabled so the normal frame does not render through it; Draw records a Scene
  // command instead. The mask 512 is 1 << 9, layer 9 alone.
  EXPECT_FALSE(GUI3D::csCam->enabled());
  EXPECT_EQ(GUI3D::csCam->cullingMask, 512u);
  engine::GameObject* model = engine::GameObject::Create("model");
  model->SetActive(false);
  auto cmds = Pass([&] { GUI3D::Draw({100, 50, 200, 100}, model, {0, 0, 5}, {0, 90, 0}); });
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].kind, DrawCommand::Kind::Scene);
  EXPECT_TRUE(model->activeSelf());
  EXPECT_NEAR(model->transform.position().z, 5.0f, 1e-5);
  glm::vec4 rc = GUI3D::csCam->rect;
  // The viewport is in fractions of the screen with y counted from the bottom: the rectangle ends
  // at 50 + 100 = 150 from the top, so y = 1 - 150 / 500 = 0.7. Width is 200 / 1000 and height 100
  // / 500.
  EXPECT_FLOAT_EQ(rc.x, 0.1f);
  EXPECT_FLOAT_EQ(rc.y, 1.0f - 150.0f / 500.0f);
  EXPECT_FLOAT_EQ(rc.z, 0.2f);
  EXPECT_FLOAT_EQ(rc.w, 0.2f);
  GUIM::offsety2 = 200;  // a row at 50..150 scrolled 200 pixels down is gone above the view
  auto none = Pass([&] { GUI3D::Draw({100, 50, 200, 100}, model, {0, 0, 5}, {0, 0, 0}); });
  EXPECT_TRUE(none.empty());
  GUIM::offsety2 = 0;
}

}  // namespace
