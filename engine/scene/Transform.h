// Position, rotation and scale of a scene object relative to its parent; the object hierarchy.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

/// World space is left-handed, Y up, Z forward, X right. Euler angles are degrees applied
/// Z, then X, then Y (roll, pitch, yaw).
class Transform {
 public:
  explicit Transform(GameObject* owner) : gameObject(owner) {}

  GameObject* const gameObject;
  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};

  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }

  /// Re-parents this transform; with worldPositionStays the world placement is kept.
  void SetParent(Transform* newParent, bool worldPositionStays = true);

  /// The descendant at PATH ("a/b/c", names separated by '/'), or null.
  Transform* Find(std::string_view path) const;

  glm::mat4 localToWorldMatrix() const;
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& world);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& world);
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

  /// Quaternion of Euler angles in degrees, applied Z, then X, then Y.
  static glm::quat Euler(const glm::vec3& degrees);
  /// Euler angles in degrees (each 0..360) of a rotation, the inverse of Euler().
  static glm::vec3 ToEuler(const glm::quat& q);

 private:
  friend class GameObject;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace engine
