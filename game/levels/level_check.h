// Checking level files and JSON layouts for `slidestack check`.
//
// A level file is parsed and validated (level_file.h). A JSON layout goes
// through the layout checker (every field, class and reference), and its
// objects are checked against the rules of the level pieces: an object
// tagged "auto", "change_dir", "hole", "fill", "fillwin", "iceend" or
// "score" must carry the marker its tag promises, a marker must sit on an
// object with a tag that uses it, and a Hole needs its transfer point.
// Every message is "file:line:col: message"; nothing here throws or
// crashes on bad input.
#pragma once

#include "engine/core/engine.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace game::level {

struct FileCheck {
    std::vector<std::string> errors;    // formatted; the file is valid when empty
    std::vector<std::string> warnings;  // formatted, "warning: " after the position
    size_t unlisted = 0;                // errors past the first kMaxErrors, counted only
    bool ok() const { return errors.empty(); }
};

// A level file's text; `label` names it in the messages.
FileCheck check_level_text(const std::string& label, std::string_view text);

// A JSON layout's text: the level-piece rules only (no engine needed).
FileCheck check_layout_pieces(const std::string& label, std::string_view text);

// Any file by its extension: ".json" is a layout (checked with the layout
// checker in `e`, which must have every component class registered, then
// with the piece rules); anything else is a level file. A folder is an
// error. At most kMaxErrors errors are listed per file (the rest counted in
// `unlisted`).
FileCheck check_file(ss::Engine& e, const std::string& path);

// 1-based line and column of the value at a JSON pointer ("/objects/0/tag")
// in `text`; nullopt when the text does not hold it. The empty pointer is
// the whole document.
std::optional<std::pair<int, int>> locate_json_pointer(std::string_view text, std::string_view pointer);
// The same for many pointers in one pass over the text; pointers the text
// does not hold are left out.
std::unordered_map<std::string, std::pair<int, int>> locate_json_pointers(std::string_view text,
                                                                        const std::vector<std::string>& pointers);

}  // namespace game::level
