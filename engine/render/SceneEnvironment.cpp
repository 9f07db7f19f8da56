/*
 * Copies the five global RenderSettings values aside, then overwrites those that desc provides;
 * OnDisable writes all five copies back, discarding changes made in between.
 */
#include "engine/render/SceneEnvironment.h"

namespace engine {

void SceneEnvironment::OnEnable() {
  // Saving twice would replace the outer values with this component's own.
  if (applied_) return;
  sky_ = RenderSettings::sky;
  fog_ = RenderSettings::fog;
  ambient_[0] = RenderSettings::ambientSkyColor;
  ambient_[1] = RenderSettings::ambientEquatorColor;
  ambient_[2] = RenderSettings::ambientGroundColor;
  // A field desc leaves empty keeps the value already in force.
  if (desc.sky) RenderSettings::sky = *desc.sky;
  if (desc.fog) RenderSettings::fog = *desc.fog;
  if (desc.ambientSky) RenderSettings::ambientSkyColor = *desc.ambientSky;
  if (desc.ambientEquator) RenderSettings::ambientEquatorColor = *desc.ambientEquator;
  if (desc.ambientGround) RenderSettings::ambientGroundColor = *desc.ambientGround;
  applied_ = true;
}

void SceneEnvironment::OnDisable() {
  if (!applied_) return;
  RenderSettings::sky = sky_;
  RenderSettings::fog = fog_;
  RenderSettings::ambientSkyColor = ambient_[0];
  RenderSettings::ambientEquatorColor = ambient_[1];
  RenderSettings::ambientGroundColor = ambient_[2];
  applied_ = false;
}

}  // namespace engine
