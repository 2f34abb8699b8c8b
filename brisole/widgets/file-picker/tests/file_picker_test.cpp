/*
 * Tests the picker through its public functions: ranking and case folding, ordering for an empty
 * query, `relative_to`, the 200-match cap, wrapping moves, picks and cancels, key mapping and the
 * shortcut, the picker's own clipboard, and the rows, header and field callback in `view`.
 * `con_consulta` types a query one character at a time, so `refilter` runs after every character,
 * as it would for real input.
 */
#include "brisole_module_file_picker/file_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"

namespace {

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using namespace brisole_module_file_picker;
using brisole_entrada::Key;
using brisole_entrada::KeyEvent;
using brisole_entrada::Modifiers;
using brisole_entrada::NamedKey;

// A character key whose text is `t`, with the given modifiers and both trailing flags false.
KeyEvent tecla(const std::string& t, Modifiers m = {}) { return KeyEvent{Key::character(t), t, m, false, false}; }

PickerState con_consulta(const std::string& q, const std::vector<Path>& files, const Path& root) {
  PickerState s = PickerState::new_(files, root);
  // Each character goes through `apply` as a `KeyEvent`, which refilters.
  for (char c : q) apply(s, PickerMsg{tecla(std::string(1, c))}, files, root);
  return s;
}

TEST(FilePicker, ScoresNameHitsBeforeFolderHits) {
  const Path root = "/r";
  const std::vector<Path> files = {"/r/cat/x.png", "/r/a/b/cat.png"};
  const PickerState s = con_consulta("cat", files, root);
  EXPECT_EQ(s.matches, (std::vector<std::size_t>{1, 0}));  // 11 against 10009
  // Case is ignored on both sides.
  const std::vector<Path> mixed = {"/r/Cat.PNG", "/r/dog.png"};
  // Both the query and "Cat.PNG" are lowercased, so "CAT" matches; "dog.png" does not contain
  // "cat".
  EXPECT_EQ(con_consulta("CAT", mixed, root).matches, (std::vector<std::size_t>{0}));
  EXPECT_EQ(con_consulta("zzz", mixed, root).matches, (std::vector<std::size_t>{}));
}

TEST(FilePicker, EmptyQueryOrdersByLengthThenListOrder) {
  const Path root = "/r";
  std::vector<Path> files = {"/r/bbb.png", "/r/a.png", "/r/c.png", "/fuera/x.png"};
  const PickerState s = PickerState::new_(files, root);
  // Relative lengths are 7, 5, 5 and 12, the last being the whole path since it lies outside the
  // root; the stable sort keeps index 1 ahead of index 2.
  EXPECT_EQ(s.matches, (std::vector<std::size_t>{1, 2, 0, 3}));
  EXPECT_EQ(relative_to(root, "/fuera/x.png"), "/fuera/x.png");
  EXPECT_EQ(relative_to("/r/", "/r/a/b.png"), "a/b.png");
  EXPECT_EQ(relative_to("/r", "/rr/b.png"), "/rr/b.png");  // whole components only
  for (int i = 0; i < 300; ++i) files.push_back("/r/f" + std::to_string(i) + ".png");
  // 304 files with an empty query are cut to `kMaxMatches`.
  EXPECT_EQ(PickerState::new_(files, root).matches.size(), 200u);
  EXPECT_TRUE(PickerState::new_empty().matches.empty());
}

TEST(FilePicker, MovePickAndCancel) {
  const Path root = "/r";
  const std::vector<Path> files = {"/r/a.png", "/r/bb.png", "/r/ccc.png"};
  PickerState s = PickerState::new_(files, root);
  // A move up from 0 among three matches wraps to 2 and still answers `Stay`.
  EXPECT_TRUE(std::holds_alternative<Stay>(apply(s, PickerMsg{Move{-1}}, files, root)));
  EXPECT_EQ(s.sel, 2u);
  apply(s, PickerMsg{Move{1}}, files, root);
  EXPECT_EQ(s.sel, 0u);
  apply(s, PickerMsg{Move{1}}, files, root);
  // Selection 1 is "/r/bb.png", the second shortest.
  const PickerOutcome picked = apply(s, PickerMsg{Pick{}}, files, root);
  ASSERT_TRUE(std::holds_alternative<Picked>(picked));
  EXPECT_EQ(std::get<Picked>(picked).path, Path("/r/bb.png"));
  EXPECT_TRUE(std::holds_alternative<Cancelled>(apply(s, PickerMsg{Cancel{}}, files, root)));
  // `Open` changes nothing in `apply`.
  EXPECT_TRUE(std::holds_alternative<Stay>(apply(s, PickerMsg{Open{}}, files, root)));

  // "zz" matches nothing, so a move leaves sel at 0 and a pick finds nothing.
  PickerState none = con_consulta("zz", files, root);
  apply(none, PickerMsg{Move{1}}, files, root);
  EXPECT_EQ(none.sel, 0u);
  EXPECT_TRUE(std::holds_alternative<Stay>(apply(none, PickerMsg{Pick{}}, files, root)));
  // A match that names no file of the list picks nothing.
  PickerState stale = PickerState::new_(files, root);
  // The state holds index 0, but the empty list has no entry 0.
  EXPECT_TRUE(std::holds_alternative<Stay>(apply(stale, PickerMsg{Pick{}}, {}, root)));
}

TEST(FilePicker, KeysAndShortcut) {
  EXPECT_TRUE(open_shortcut(tecla("p", Modifiers{.ctrl = true})));
  // An uppercase letter with Ctrl alone still opens.
  EXPECT_TRUE(open_shortcut(tecla("P", Modifiers{.ctrl = true})));  // Caps Lock
  EXPECT_TRUE(open_shortcut(tecla("p", Modifiers{.ctrl = true, .alt = true})));
  // Shift rules the shortcut out even with Ctrl held.
  EXPECT_FALSE(open_shortcut(tecla("P", Modifiers{.shift = true, .ctrl = true})));
  EXPECT_FALSE(open_shortcut(tecla("p")));
  KeyEvent release = tecla("p", Modifiers{.ctrl = true});
  release.released = true;
  EXPECT_FALSE(open_shortcut(release));
  // A release maps to no message at all.
  EXPECT_FALSE(on_key(release));

  auto named = [](NamedKey k) { return KeyEvent{Key::named_key(k), std::nullopt, {}, false, false}; };
  EXPECT_TRUE(std::holds_alternative<Pick>(on_key(named(NamedKey::Enter))->msg));
  EXPECT_TRUE(std::holds_alternative<Cancel>(on_key(named(NamedKey::Escape))->msg));
  EXPECT_EQ(std::get<Move>(on_key(named(NamedKey::ArrowUp))->msg).delta, -1);
  EXPECT_EQ(std::get<Move>(on_key(named(NamedKey::ArrowDown))->msg).delta, 1);
  KeyEvent repeat = tecla("x");
  repeat.repeat = true;
  // A repeat is forwarded unchanged.
  EXPECT_EQ(std::get<KeyEvent>(on_key(repeat)->msg), repeat);
}

// Copy and paste in the filter use the picker's own clipboard.
TEST(FilePicker, OwnClipboard) {
  const Path root = "/r";
  const std::vector<Path> files = {"/r/gato.png", "/r/perro.png"};
  PickerState s = con_consulta("gato", files, root);
  // Ctrl+A then Ctrl+X cut the whole query into the picker's clipboard.
  apply(s, PickerMsg{tecla("a", Modifiers{.ctrl = true})}, files, root);
  apply(s, PickerMsg{tecla("x", Modifiers{.ctrl = true})}, files, root);
  EXPECT_EQ(s.clipboard.contents, "gato");
  // The empty query brings both files back.
  EXPECT_EQ(s.matches.size(), 2u);  // refiltered on the empty query
  apply(s, PickerMsg{tecla("v", Modifiers{.ctrl = true})}, files, root);
  EXPECT_EQ(s.input.text(), "gato");
  // Pasting restores "gato", which matches only "gato.png".
  EXPECT_EQ(s.matches, (std::vector<std::size_t>{0}));
}

struct AppMsg {
  PickerMsg m;
};

TEST(FilePicker, ViewRowsAndHeader) {
  const Path root = "/r";
  std::vector<Path> files;
  // Twelve files "dir/f10.png" to "dir/f21.png", all of one length, so the matches keep list
  // order.
  for (int i = 0; i < 12; ++i) files.push_back("/r/dir/f" + std::to_string(10 + i) + ".png");
  PickerState s = PickerState::new_(files, root);
  s.sel = 10;
  PickerPalette p;
  p.panel = bc::Color::rgba8(1, 1, 1);
  p.selected = bc::Color::rgba8(9, 9, 9);
  const ToApp to_app = [](PickerMsg m) -> bc::Msg { return AppMsg{std::move(m)}; };
  const bc::View v = view(s, files, root, p, to_app);
  // Header and field, then nine rows; sel 10 puts the window on matches 2 to 10.
  ASSERT_EQ(v.children().size(), 2u + 9u);
  // The header counts from 1: sel 10 shows as 11 of 12.
  EXPECT_NE(tk::find_text_containing(v, "11 / 12"), nullptr);
  EXPECT_EQ(tk::text_of(v.children()[2]), "f12.png    dir");   // match 2 first
  EXPECT_EQ(tk::text_of(v.children()[10]), "f20.png    dir");  // the selected one last
  EXPECT_EQ(v.children()[10].background(), p.selected);
  EXPECT_EQ(v.children()[9].background(), p.panel);
  EXPECT_NE(tk::find_by_text(v, "filtro: nombre o ruta\u2026"), nullptr);

  EXPECT_EQ(row_text("/r/a.png", root), "a.png");
  // "/" has no file name, so its row shows "?".
  EXPECT_EQ(row_text("/", root), "?");
  // A state with no matches shows the "sin matches" header with the list's size.
  const bc::View vacio = view(PickerState::new_empty(), files, root, p, to_app);
  EXPECT_NE(tk::find_text_containing(vacio, "sin matches \u00b7 12 archivos"), nullptr);

  // The filter field's pointer events come back as Input messages.
  const bc::View* campo = tk::find_if(v, [](const bc::View& n) { return n.rare() && n.rare()->on_click_at; });
  ASSERT_NE(campo, nullptr);
  // A press in the field goes through `field_mapper` and `to_app`, so it comes back as the test's
  // `AppMsg`.
  const bc::OptMsg m = campo->rare()->on_click_at(20.0f, 5.0f, 100.0f, 34.0f);
  ASSERT_TRUE(tk::as<AppMsg>(m));
  EXPECT_TRUE(std::holds_alternative<brisole_widget_text_input::TextInputEvent>(tk::as<AppMsg>(m)->m.msg));
  // The copy still holds the `TextInputEvent`.
  const PickerMsg copia = tk::as<AppMsg>(m)->m;
  EXPECT_TRUE(std::holds_alternative<brisole_widget_text_input::TextInputEvent>(copia.msg));
}

}  // namespace
