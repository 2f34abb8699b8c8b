/*
 * Implements the picker's behaviour: `open_shortcut` and `on_key` turn key events into messages,
 * `apply` updates `PickerState` and calls `refilter` whenever the filter text may have changed,
 * and `view` draws a header, the filter field and a window of rows around the selection.
 * `refilter` matches the lowercased query against root-relative paths, ranks the hits, keeps at
 * most `kMaxMatches` indices and resets the selection. The state holds only indices into the
 * caller's list, so every call must get the same files and root. Indices past the list's end are
 * skipped when drawing and pick nothing.
 */
#include "brisole_module_file_picker/file_picker.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "brisole_widget_text_editor_core/unicode.h"
#include "brisole_widget_text_input/view.h"

namespace brisole_module_file_picker {

namespace bc = brisole_compositor;
namespace ti = brisole_widget_text_input;
using brisole_entrada::KeyEvent;
using brisole_entrada::NamedKey;
using brisole_widget_text_editor_core::unicode::to_lowercase;

namespace {

// Walks the string one sequence at a time; a zero length from `utf8_valid_length` fails the whole
// string, and an empty string passes.
bool es_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = base::utf8_valid_length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The last component as text; none when there is none or it is not valid UTF-8.
std::optional<std::string> nombre(const Path& path) {
  // `filename()` is empty for a bare root such as "/" or a trailing separator, so those give none
  // and `row_text` shows "?".
  const std::string n = path.filename().string();
  if (n.empty() || !es_utf8(n)) return std::nullopt;
  return n;
}

}  // namespace

PickerState PickerState::new_(const std::vector<Path>& files, const Path& root) {
  PickerState s;
  refilter(s, files, root);
  return s;
}

bool open_shortcut(const KeyEvent& key) {
  // Only Shift is excluded; Alt, Super and Caps Lock are not looked at, and the text must be
  // exactly one byte long.
  if (key.released || !key.modifiers.ctrl || key.modifiers.shift) return false;
  if (!key.key.is_character() || key.key.text.size() != 1) return false;
  const char c = key.key.text[0];
  return c == 'p' || c == 'P';
}

std::optional<PickerMsg> on_key(const KeyEvent& key) {
  if (key.released) return std::nullopt;
  if (key.key.is(NamedKey::Enter)) return PickerMsg{Pick{}};
  if (key.key.is(NamedKey::Escape)) return PickerMsg{Cancel{}};
  if (key.key.is(NamedKey::ArrowUp)) return PickerMsg{Move{-1}};
  if (key.key.is(NamedKey::ArrowDown)) return PickerMsg{Move{1}};
  // Every other press goes to the filter as a whole `KeyEvent`, with its repeat flag kept.
  KeyEvent copia = key;
  copia.released = false;
  return PickerMsg{std::move(copia)};
}

PickerOutcome apply(PickerState& state, const PickerMsg& msg, const std::vector<Path>& files, const Path& root) {
  return std::visit(
      [&](const auto& m) -> PickerOutcome {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Cancel>) {
          return Cancelled{};
        } else if constexpr (std::is_same_v<T, KeyEvent>) {
          // Any key may edit the text, so the matches are always rebuilt; a `TextInputEvent`
          // rebuilds only when `handle` reports a change.
          state.input.apply_key_with_clipboard(m, state.clipboard);
          refilter(state, files, root);
        } else if constexpr (std::is_same_v<T, ti::TextInputEvent>) {
          if (state.input.handle(m, state.clipboard)) refilter(state, files, root);
        } else if constexpr (std::is_same_v<T, Move>) {
          if (!state.matches.empty()) {
            const auto n = static_cast<std::int64_t>(state.matches.size());
            // `%` on a negative value stays negative, hence the correction: with 3 matches, sel 0
            // and delta −1, (0 − 1) % 3 = −1, then +3 = 2. With no matches, sel stays put.
            std::int64_t s = (static_cast<std::int64_t>(state.sel) + m.delta) % n;
            if (s < 0) s += n;
            state.sel = static_cast<std::size_t>(s);
          }
        } else if constexpr (std::is_same_v<T, Pick>) {
          // Both bounds are checked, so a selection past the matches or a stale index past a
          // shorter file list gives `Stay`.
          if (state.sel < state.matches.size() && state.matches[state.sel] < files.size())
            return Picked{files[state.matches[state.sel]]};
        }
        // `Open` and every branch that returns nothing here end as `Stay`.
        return Stay{};
      },
      msg.msg);
}

std::string relative_to(const Path& root, const Path& path) {
  // Compares whole components, not characters: "/r" against "/rr/b.png" compares "r" with "rr" and
  // gives the full path back.
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    // A trailing separator gives an empty last component; it names no folder of its own.
    if (r->empty() && std::next(r) == root.end()) break;
    // A path that is shorter than the root or leaves it is answered whole.
    if (p == path.end() || *r != *p) return path.string();
  }
  Path rel;
  // The components left after the root's are joined again with `/=`.
  for (; p != path.end(); ++p) rel /= *p;
  return rel.string();
}

void refilter(PickerState& state, const std::vector<Path>& files, const Path& root) {
  const std::string q = to_lowercase(state.input.text());
  std::vector<std::pair<std::uint64_t, std::size_t>> kept;
  // An empty query keeps every file, so the full size is reserved; otherwise 64 is only a first
  // guess.
  kept.reserve(q.empty() ? files.size() : 64);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string rel = relative_to(root, files[i]);
    const std::uint64_t len = rel.size();
    if (q.empty()) {
      kept.emplace_back(len, i);
      continue;
    }
    const std::string low = to_lowercase(rel);
    const std::size_t p = low.find(q);
    if (p == std::string::npos) continue;
    const std::string name = to_lowercase(nombre(files[i]).value_or(""));
    const std::size_t n = name.find(q);
    // A hit in the file name scores the relative length plus 4 × its position in the name; a hit
    // only in the folders scores the length plus the position plus 10000, so any name hit ranks
    // first. For "/r/a/b/cat.png" the relative path "a/b/cat.png" has length 11 and a name hit at
    // 0, which scores 11; "cat/x.png" has length 9 and a folder hit at 0, which scores 10009.
    kept.emplace_back(n != std::string::npos ? len + 4 * n : len + p + 10000, i);
  }
  // Stable, so equal scores keep list order: "a.png" and "c.png" both score 5 and stay in that
  // order.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Cut after sorting, so the 200 best are kept.
  if (kept.size() > kMaxMatches) kept.resize(kMaxMatches);
  state.matches.clear();
  for (const auto& k : kept) state.matches.push_back(k.second);
  // Each refilter puts the selection back on the first match.
  state.sel = 0;
}

std::string row_text(const Path& path, const Path& root) {
  const std::string name = nombre(path).value_or("?");
  const std::string rel = relative_to(root, path);
  // A relative path that is longer than the name and ends with it has a folder part; "dir/f12.png"
  // gives "f12.png    dir" once the trailing '/' is removed.
  if (rel.size() > name.size() && rel.ends_with(name)) {
    std::string folder = rel.substr(0, rel.size() - name.size());
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return name + "    " + folder;
  }
  return name;
}

bc::Msg field_mapper(ti::TextInputEvent event, const ToApp& to_app) { return to_app(PickerMsg{std::move(event)}); }

bc::View view(const PickerState& state, const std::vector<Path>& files, const Path& root, const PickerPalette& palette,
              ToApp to_app) {
  std::vector<bc::View> hijos;
  std::string cabecera;
  if (state.matches.empty()) {
    cabecera = "file picker \u00b7 sin matches \u00b7 " + std::to_string(files.size()) + " archivos \u00b7 Esc cierra";
  } else {
    cabecera = "file picker \u00b7 " + std::to_string(state.sel + 1) + " / " + std::to_string(state.matches.size()) +
               " \u00b7 \u2193\u2191 navega \u00b7 Enter abre \u00b7 Esc cierra";
  }
  hijos.push_back(bc::View::new_()
                      .width(bc::percent(1.0f))
                      .height(18.0f)
                      .padding(8.0f, 8.0f, 0.0f, 0.0f)
                      .background(palette.header)
                      .text_aligned(std::move(cabecera), 10.0f, palette.text, 0));

  // The filter field's colours come from fixed theme slots; caret and text share slot 9.
  const ThemeColors& t = palette.theme;
  ti::TextInputPalette campo;
  campo.background = t[3];
  campo.background_focused = t[4];
  campo.border = t[13];
  campo.border_focused = t[14];
  campo.text = t[9];
  campo.placeholder = t[11];
  campo.caret = t[9];
  campo.selection = t[7];
  // The lambda holds its own copy of `to_app`, so the field's handler does not depend on this
  // call's argument.
  ti::TextInputCallback mapper = [to_app](ti::TextInputEvent e) { return field_mapper(std::move(e), to_app); };
  hijos.push_back(bc::View::new_()
                      .width(bc::percent(1.0f))
                      .height(26.0f)
                      .padding(6.0f, 6.0f, 2.0f, 2.0f)
                      .background(palette.panel)
                      .children(ti::build_input(state.input, "filtro: nombre o ruta\u2026", true, campo,
                                                ti::TextInputHandler{std::move(mapper)})));

  // Keeps the selection on the last of the `kFilasVisibles` rows once it passes row 8: sel 10
  // gives first = 2, which draws matches 2 to 10.
  const std::size_t first = state.sel > 8 ? state.sel - 8 : 0;
  for (std::size_t k = first; k < state.matches.size() && k < first + kFilasVisibles; ++k) {
    const std::size_t i = state.matches[k];
    // A stale index is skipped, so fewer rows are drawn.
    if (i >= files.size()) continue;
    const bool elegida = k == state.sel;
    hijos.push_back(
        bc::View::new_()
            .width(bc::percent(1.0f))
            .height(20.0f)
            .padding(10.0f, 8.0f, 0.0f, 0.0f)
            .background(elegida ? palette.selected : palette.panel)
            .text_aligned(row_text(files[i], root), 11.0f, elegida ? palette.selected_text : palette.text, 0));
  }
  // The overlay has a fixed 220 px height: an 18 px header, a 26 px field and nine 20 px rows.
  return bc::View::column()
      .width(bc::percent(1.0f))
      .height(220.0f)
      .background(palette.panel)
      .children(std::move(hijos));
}

}  // namespace brisole_module_file_picker
