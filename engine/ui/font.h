// A signed-distance-field font atlas baked from a TrueType file with
// stb_truetype, so one small atlas draws sharp text at any size.
//
// The atlas is one 8-bit channel: 0.5 is the glyph's edge, larger values are
// inside. Glyphs are baked at `kBakeSize` pixels; metrics are given for a
// font size of 1 (multiply by the wanted size). Printable ASCII and a few
// symbols (× • … é è à ç ü ö ä) are baked; other code points draw as '?'.
#pragma once

#include "engine/core/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ss::ui {

struct Glyph {
    vec2 offset{0.0f};   // bottom-left of the quad from the pen position on the baseline, y up
    vec2 size{0.0f};     // quad size
    vec4 uv{0.0f};       // u0, v0 (bottom), u1, v1 (top) in the atlas
    float advance = 0.0f;
};

class Font {
public:
    static constexpr int kBakeSize = 40;   // pixels per em of the baked glyphs
    static constexpr int kAtlasSize = 512;

    // Reads and bakes the file; ok() is false (and error() says why) when it cannot.
    explicit Font(const std::string& ttf_path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // Distance from baseline to the top of capitals and to the bottom of descenders, size 1.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float cap_height() const { return cap_; }  // baseline to the top of 'H', size 1
    // The glyph of a code point ('?' for one not baked).
    const Glyph& glyph(uint32_t code_point) const;
    // Width of one line of UTF-8 text at size 1.
    float line_width(std::string_view utf8) const;
    // The atlas pixels, kAtlasSize x kAtlasSize, rows from the bottom; baked
    // on the first call (single thread: the drawing thread).
    const std::vector<uint8_t>& atlas() const;
    // Half-width of the glyph edge in atlas distance units per baked pixel.
    float edge_spread() const;

private:
    std::string error_;
    float ascent_ = 0.75f, descent_ = 0.25f, cap_ = 0.63f;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    Glyph missing_;
    struct Baker;                     // the font file and where each glyph goes, until baked
    mutable std::unique_ptr<Baker> baker_;
    mutable std::vector<uint8_t> atlas_;
};

// Decodes UTF-8 into code points; bad bytes become U+FFFD.
std::vector<uint32_t> decode_utf8(std::string_view text);

}  // namespace ss::ui
