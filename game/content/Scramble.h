// The scrambling of content packs, shared by the content loader (CLoader::UnLoad) and the packer:
// the first HEADER_SKIP bytes stay as they are, every following pair of bytes is swapped, and a
// final odd byte stays in place. Swapping twice restores the input.
#pragma once
#include <cstddef>
#include <cstdint>

namespace PackScramble {

/// Length of the prefix a scrambled pack keeps as it is.
constexpr int32_t HEADER_SKIP = 64;

/// Swaps every byte pair of DATA from HEADER_SKIP on, in place; a buffer shorter than
/// HEADER_SKIP is left untouched.
void SwapPairs(uint8_t* data, size_t len);

}  // namespace PackScramble
