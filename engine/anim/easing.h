// Easing curves: the one table that tweens and counting labels share.
//
// An easing maps the fraction of a duration that has passed (t in 0..1) to
// the fraction of the way covered. Every curve gives exactly 0 at t = 0 and
// exactly 1 at t = 1, so a tween lands on its end value; t outside 0..1 is
// clamped first.
//
// The default easing, kDefaultEase, is OutQuad (1 - (1 - t)^2): it starts at
// full speed and slows to a stop without overshooting. Things the game sends
// somewhere (the cube stack settling, a coin flying to its counter, the
// character stepping onto the dance target) should arrive gently, and a curve
// that stays inside 0..1 keeps a yoyo loop between its two ends.
//
// Names (for layouts and tools) are the enumerator names: "Linear",
// "OutQuart", ... . Values are stored as 32-bit integers, so an Ease can be a
// component field.
#pragma once

#include <cstdint>
#include <string_view>

namespace ss {

enum class Ease : int32_t {
    Linear = 0,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InSine, OutSine, InOutSine,
};
inline constexpr int kEaseCount = 13;
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction for `t` (clamped to 0..1). An unknown value is linear.
float ease(Ease e, float t);
// The curve's name ("OutQuart"); "?" for a value outside the table.
const char* ease_name(Ease e);
// Looks a curve up by name (exact, case-sensitive); false and `out` untouched when unknown.
bool ease_from_name(std::string_view name, Ease& out);

}  // namespace ss
