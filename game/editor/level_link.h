// Share links: a level file's text packed into the fragment of an address
// (https://…/index.html#level=FRAGMENT), and back, byte for byte.
//
//   std::string f = game::editor::encode_link(text);   // "level=AQ…"
//   game::editor::LinkResult r = game::editor::decode_link(f);
//   if (r.ok()) use(r.text); else show(r.error);
//
// The packed form is: a version byte (1), the text's length (LEB128), the
// text as LZ tokens, and the FNV-1a hash of the text (4 bytes, little
// endian); then base64url without padding. A token's first byte is either
// a literal run (0..127: that many plus one bytes follow) or a copy
// (128..255: length (b & 127) + 3 from a distance that follows as LEB128).
// Copies may reach back into a preset text that both sides put before the
// level (the header keys, the themes, runs of walls and floor), so short
// levels pack well too.
//
// decode_link() never throws and never crashes, whatever the input: it
// checks every length and distance against what it has produced so far and
// against the limits below before it writes a byte, refuses any text that
// is not a valid level (parse_level: the same size limits as a level file),
// and a damaged or truncated link fails on its hash or its length. A
// message says what was wrong, for the player.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace game::editor {

// The longest level text a link may carry, and so the longest fragment it
// accepts (base64 of the worst case: every byte a literal).
inline constexpr size_t kMaxLinkText = 64 * 1024;
inline constexpr size_t kMaxLinkFragment = (kMaxLinkText + kMaxLinkText / 128 + 16) * 4 / 3 + 16;
inline constexpr std::string_view kLinkPrefix = "level=";

// The fragment for a level's text: kLinkPrefix and the packed text.
// Texts longer than kMaxLinkText give an empty string.
std::string encode_link(std::string_view text);

struct LinkResult {
    std::string text;   // the level file's text (empty on error)
    std::string error;  // why the link cannot be opened; empty when it can
    bool ok() const { return error.empty(); }
};
// Reads a fragment: the packed text with or without kLinkPrefix, or a whole
// address whose fragment (after '#') is one.
LinkResult decode_link(std::string_view fragment);

// The packing without base64 and without the level check (for the tests).
std::string pack(std::string_view text);
LinkResult unpack(std::string_view bytes);

}  // namespace game::editor
