// The palette index of every text and button call of the GUI toolkit (plain data, so that the
// state the HUD draws can name its colours).
#pragma once
#include <cstdint>

enum class BaseColor : uint8_t {
  Black = 0,
  White = 1,
  Red = 2,
  Green = 3,
  Blue = 4,
  Yellow = 5,
  Gray = 6,
  Orange = 7,
  Block = 8,
  LightGray = 9,
  LightGray2 = 10,
};
