/*
 * Looks up the display names of media containers and of media filter methods.
 */
#include "media/media_info.h"

namespace dorvex {

std::string_view media_container_name(MediaContainer container) {
  static constexpr std::string_view kNames[] = {"WAV", "AIFF", "MOD", "BMP"};
  // The modulo keeps an out-of-range enum value inside the table: 5 % 4 = 1 gives "AIFF".
  return kNames[static_cast<std::size_t>(container) % std::size(kNames)];
}

std::string_view media_method_name(FilterClass filter_class, std::uint8_t method) {
  struct Row {
    FilterClass filter_class;
    std::uint8_t method;
    std::string_view name;
  };
  static constexpr Row kMethods[] = {
      {FilterClass::audio, kAudioMethodNac, "NAC"},
      {FilterClass::audio, kAudioMethodShuffle, "Shuffle"},
      {FilterClass::audio, kAudioMethodShuffleDelta, "Shuf+Delta"},
      {FilterClass::image, kImageMethodMed, "MED"},
  };
  // Both fields must match, since the method id alone is ambiguous: kAudioMethodNac and
  // kImageMethodMed are both 1.
  for (const Row& row : kMethods) {
    if (row.filter_class == filter_class && row.method == method) return row.name;
  }
  // Any other pair, deflate included, yields an empty view.
  return {};
}

}  // namespace dorvex
