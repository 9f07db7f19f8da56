/*
 * Plays a hand-made one-second clip that slides a child bone from z 0 to z 2, so an expected z is
 * twice the clip time. The fixture builds a root and one bone, turns automatic play off, and steps
 * frames by setting the global delta time before calling Update itself. Scene and clock are
 * global, so both are reset after each test. The last test samples single channels with no scene
 * at all.
 */
#include "engine/anim/Animation.h"

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

AnimationClipPtr Slide(const std::string& name, AnimationClip::WrapMode wrap, const std::string& path = "Gun_bone") {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->wrapMode = wrap;
  c->length = 1.0f;
  c->channels.push_back({path, AnimationClip::Target::Translation, {0.0f, 1.0f}, {{0, 0, 0, 0}, {0, 0, 2, 0}}});
  return c;
}

struct AnimFixture : ::testing::Test {
  GameObject* root = nullptr;
  Transform* bone = nullptr;
  Animation* anim = nullptr;
  void SetUp() override {
    root = GameObject::Create("weapon");
    bone = &GameObject::Create("Gun_bone", root)->transform;
    anim = root->AddComponent<Animation>();
    anim->playAutomatically = false;
  }
  void TearDown() override {
    Scene::Clear();
    Time::Reset();
  }
  void Advance(float dt) {
    Time::deltaTime = dt;
    anim->Update();
  }
};

}  // namespace

TEST_F(AnimFixture, PlayByNameSamplesTheChildByPath) {
  anim->AddClip(Slide("fire", AnimationClip::WrapMode::Once));
  EXPECT_FALSE(anim->Play("missing"));
  ASSERT_TRUE(anim->Play("fire"));
  EXPECT_TRUE(anim->IsPlaying("fire"));
  EXPECT_FALSE(anim->IsPlaying("draw"));
  Advance(0.25f);
  EXPECT_NEAR(bone->localPosition.z, 0.5f, 1e-5f);
}

// Once ends in its last pose and stops; Loop wraps; ClampForever holds the end and keeps playing.
TEST_F(AnimFixture, WrapModes) {
  struct Case {
    AnimationClip::WrapMode mode;
    float z;
    bool playing;
  } cases[] = {{AnimationClip::WrapMode::Once, 2.0f, false},
               {AnimationClip::WrapMode::Loop, 0.5f, true},
               {AnimationClip::WrapMode::ClampForever, 2.0f, true}};
  // The rounds share one player and one clip name, so a new clip has to replace the old one for
  // its wrap mode to count. Under Loop 1.25 s wraps to 0.25 s, hence z 0.5.
  for (const Case& c : cases) {
    anim->AddClip(Slide("clip", c.mode));
    anim->Play("clip");
    Advance(0.5f);
    Advance(0.75f);  // 1.25 s into a 1 s clip
    EXPECT_NEAR(bone->localPosition.z, c.z, 1e-4f) << static_cast<int>(c.mode);
    EXPECT_EQ(anim->isPlaying(), c.playing) << static_cast<int>(c.mode);
  }
}

TEST_F(AnimFixture, SetClipStopPlayRestartsAndAutomaticPlayStartsOnActivation) {
  anim->AddClip(Slide("draw", AnimationClip::WrapMode::Once));
  anim->Play("draw");
  Advance(0.5f);
  anim->clip = anim->GetClip("draw");
  anim->Stop();
  EXPECT_FALSE(anim->isPlaying());
  anim->Play();
  // No frame runs between Play and this check, so Play itself must write the first pose over the z
  // 1 left by the half second.
  EXPECT_NEAR(bone->localPosition.z, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(anim->time(), 0.0f);
  // A shown weapon plays its current clip by itself.
  anim->Stop();
  anim->playAutomatically = true;
  // Automatic play hangs on activation, so the flag needs this off and on to take effect.
  root->SetActive(false);
  root->SetActive(true);
  EXPECT_TRUE(anim->IsPlaying("draw"));
}

TEST_F(AnimFixture, AMissingPathIsSkipped) {
  anim->AddClip(Slide("x", AnimationClip::WrapMode::Once, "No/Such"));
  EXPECT_TRUE(anim->Play("x"));
  Advance(0.5f);
  EXPECT_EQ(bone->localPosition, glm::vec3(0.0f));
}

TEST(SampleChannel, InterpolatesAndClamps) {
  // Identity to a half turn about y: midway is a quarter turn, sin 45° = cos 45°. Plain averaging
  // would give 0.5.
  AnimationClip::Channel rot{"", AnimationClip::Target::Rotation, {0, 1}, {{0, 0, 0, 1}, {0, 1, 0, 0}}};
  glm::vec4 half = SampleChannel(rot, 0.5f);
  EXPECT_NEAR(half.y, 0.7071068f, 1e-5f);
  EXPECT_NEAR(half.w, 0.7071068f, 1e-5f);
  AnimationClip::Channel pos{"", AnimationClip::Target::Translation, {1, 2}, {{1, 0, 0, 0}, {3, 0, 0, 0}}};
  EXPECT_EQ(SampleChannel(pos, 0).x, 1);
  EXPECT_EQ(SampleChannel(pos, 9).x, 3);
  EXPECT_EQ(SampleChannel(pos, 1.5f).x, 2);
}
