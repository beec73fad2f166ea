// Where a finger went up, from the page's own touch events.
//
// SDL's web backend reports a finger's release at the finger's last move,
// not where the touchend event says it went up. A browser that hands a
// flick's press, moves and release to one frame may deliver the release
// with no move to its place before it (Gecko merges touch moves that come
// faster than its frames): the release would then sit at the press, and
// the flick would read as a tap. The page's script (web/pre.js) keeps the
// position of every touchend and touchcancel on the canvas, in order; the
// window takes them with the SDL events they belong to.
#pragma once

namespace ss::web {

// The oldest release of finger `id` not yet taken, as fractions of the
// canvas's CSS size (x to the right, y down: the units of SDL's finger
// events); false when the page saw none.
bool take_touch_release(long long id, float& x, float& y);

// Ages the releases not taken, and forgets those the window has met three
// frames of events without taking (a finger that was not the primary one).
// The window calls it once it has handled every SDL event of the frame.
void clear_touch_releases();

}  // namespace ss::web
