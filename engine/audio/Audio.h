// The audio device: OpenAL Soft plays the scene's sources through one listener. Without a
// device (headless runs, or none opens) the sink is silent and sources keep their playback
// state from the clock alone. Everything runs on the main thread and never waits on the device.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class AudioSource;

class Audio {
 public:
  /// Opens the default output device, or the silent sink when WANTDEVICE is false or no device
  /// opens (one log line either way). Never fails.
  static void Open(bool wantDevice);
  /// Opens an OpenAL Soft loopback device that renders into memory (stereo 16-bit at RATE Hz)
  /// instead of a sound card; false when the library lacks it.
  static bool OpenLoopback(int rate);
  static void Close();
  /// True while a real OpenAL context plays (a device or the loopback).
  static bool active();
  /// Name of the open device, empty when silent.
  static std::string deviceName();

  /// Once per frame: moves the listener to the listener object (or the camera), starts, stops
  /// and moves the sources and starts their one-shots.
  static void Update();

  /// Loopback only: mixes FRAMES stereo frames into OUT (2 x FRAMES samples); false otherwise.
  static bool Render(int16_t* out, int frames);

  /// Global volume over every source (0..1).
  static void SetVolume(float v);
  static float volume();

  /// Voices of one-shots playing right now.
  static int playingOneShots();

  /// For AudioSource: -1 when no device can tell, else 1 playing, 0 not.
  static int SourceState(const AudioSource* s);
  /// For AudioSource: releases the device's hold on S (it is being destroyed).
  static void Forget(const AudioSource* s);
};

}  // namespace engine
