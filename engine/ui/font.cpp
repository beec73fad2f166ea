#include "engine/ui/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <fstream>

namespace ss::ui {

namespace {
constexpr int kPadding = 4;        // pixels of distance field around each glyph
constexpr unsigned char kOnEdge = 128;
constexpr float kDistScale = 128.0f / float(kPadding);  // atlas units per pixel of distance
}  // namespace

std::vector<uint32_t> decode_utf8(std::string_view s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1Fu) : n == 2 ? (c & 0x0Fu) : (c & 0x07u);
        bool bad = n < 0 || i + size_t(n) >= s.size();
        for (int k = 1; !bad && k <= n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc >> 6) != 2) bad = true;
            else cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (bad) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += size_t(n) + 1;
    }
    return out;
}

// What the first atlas() call needs: the file's bytes (stb_truetype reads
// them in place) and the atlas box of every glyph that has one.
struct Font::Baker {
    struct Place { uint32_t code_point; int x, y, w, h; };
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 1.0f;
    std::vector<Place> places;
};

Font::Font(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) { error_ = path + ": cannot open the font file"; return; }
    auto baker = std::make_unique<Baker>();
    // One read of the whole file (a byte-wise copy costs milliseconds).
    const std::streamoff size = in.tellg();
    in.seekg(0);
    baker->data.resize(size > 0 ? size_t(size) : 0);
    if (!in.read(reinterpret_cast<char*>(baker->data.data()), std::streamsize(baker->data.size()))) baker->data.clear();
    const std::vector<unsigned char>& data = baker->data;
    stbtt_fontinfo& info = baker->info;
    if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        error_ = path + ": not a TrueType font";
        return;
    }
    const float scale = stbtt_ScaleForPixelHeight(&info, float(kBakeSize));
    baker->scale = scale;
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    const float em = float(asc - desc);
    ascent_ = float(asc) / em;
    descent_ = float(-desc) / em;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1)) cap_ = float(y1) / em;

    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c < 127; ++c) codes.push_back(c);
    for (uint32_t c : {0xD7u, 0xB7u, 0x2022u, 0x2026u, 0xE9u, 0xE8u, 0xE0u, 0xE7u, 0xFCu, 0xF6u, 0xE4u}) codes.push_back(c);

    // Shelf packing, rows from the top of the bitmap (flipped to bottom-up
    // when baked). A glyph's distance field covers its pixel box (as
    // stb_truetype rounds it for the SDF) grown by kPadding on every side;
    // glyphs with an empty box (space) have no field.
    int x = 1, y = 1, row_h = 0;
    for (uint32_t cp : codes) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, int(cp), &adv, &lsb);
        Glyph g;
        g.advance = float(adv) * scale / float(kBakeSize);
        int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&info, int(cp), scale, scale, 0.0f, 0.0f, &ix0, &iy0, &ix1, &iy1);
        if (ix0 != ix1 && iy0 != iy1) {
            const int w = ix1 - ix0 + 2 * kPadding, h = iy1 - iy0 + 2 * kPadding;
            const int xo = ix0 - kPadding, yo = iy0 - kPadding;
            if (x + w + 1 > kAtlasSize) { x = 1; y += row_h + 1; row_h = 0; }
            if (y + h + 1 > kAtlasSize) break;
            baker->places.push_back({cp, x, y, w, h});
            // Pixel box in the bitmap: x..x+w, y..y+h (top down); glyph top at -yo above the baseline.
            g.offset = vec2(float(xo), float(-(yo + h))) / float(kBakeSize);
            g.size = vec2(float(w), float(h)) / float(kBakeSize);
            const float inv = 1.0f / float(kAtlasSize);
            g.uv = vec4(float(x) * inv, 1.0f - float(y + h) * inv, float(x + w) * inv, 1.0f - float(y) * inv);
            x += w + 1;
            row_h = std::max(row_h, h);
        }
        glyphs_[cp] = g;
    }
    missing_ = glyphs_.count('?') ? glyphs_['?'] : Glyph{};
    baker_ = std::move(baker);
}

Font::~Font() = default;

const std::vector<uint8_t>& Font::atlas() const {
    if (!baker_) {
        if (atlas_.empty()) atlas_.assign(size_t(kAtlasSize) * kAtlasSize, 0);
        return atlas_;
    }
    std::vector<uint8_t> top_down(size_t(kAtlasSize) * kAtlasSize, 0);
    for (const Baker::Place& p : baker_->places) {
        int w = 0, h = 0, xo = 0, yo = 0;
        unsigned char* sdf = stbtt_GetCodepointSDF(&baker_->info, baker_->scale, int(p.code_point), kPadding, kOnEdge,
                                                   kDistScale, &w, &h, &xo, &yo);
        if (sdf && w == p.w && h == p.h)
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) top_down[size_t(p.y + r) * kAtlasSize + size_t(p.x + c)] = sdf[r * w + c];
        if (sdf) stbtt_FreeSDF(sdf, nullptr);
    }
    atlas_.assign(top_down.size(), 0);
    for (int r = 0; r < kAtlasSize; ++r)
        std::copy_n(top_down.begin() + long(r) * kAtlasSize, kAtlasSize, atlas_.begin() + long(kAtlasSize - 1 - r) * kAtlasSize);
    baker_.reset();
    return atlas_;
}

const Glyph& Font::glyph(uint32_t cp) const {
    auto it = glyphs_.find(cp);
    return it == glyphs_.end() ? missing_ : it->second;
}

float Font::line_width(std::string_view utf8) const {
    float w = 0.0f;
    for (uint32_t cp : decode_utf8(utf8)) w += glyph(cp).advance;
    return w;
}

float Font::edge_spread() const { return kDistScale / 255.0f; }

}  // namespace ss::ui
