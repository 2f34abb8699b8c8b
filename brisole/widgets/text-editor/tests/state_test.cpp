/*
 * Tests EditorState: its defaults and the reset done by set_text, multi-cursor handling and
 * deduplication, the byte and row positions of edits handed to the parser, and the undo steps of
 * recorded edits and replacements. Most of the tests check that incremental highlighting (the
 * cache keyed by revision, the tree that follows each edit and the window of visible rows) matches
 * a fresh full highlight after typing, pasting, undo and redo. Randomised tests use fixed seeds,
 * so a failure repeats on every run.
 */
#include "brisole_widget_text_editor/state.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "brisole_widget_text_editor_core/edit.h"
#include "brisole_widget_text_editor_highlight/highlighter.h"
#include "brisole_widget_text_editor_highlight/sintaxis.h"
#include "helpers.h"

namespace {

using namespace prueba;
namespace st = brisole_widget_text_editor::state;
using brisole_widget_text_editor_core::highlight::Language;
using st::Cursor;
using st::EditDelta;

TEST(EditorState, ConstructionAndSetText) {
  EditorState e;
  EXPECT_EQ(e.text(), "");
  EXPECT_EQ(e.line_count(), 1u);
  EXPECT_TRUE(e.is_empty());
  EXPECT_FALSE(e.has_selection());
  EXPECT_EQ(e.revision, 0u);
  EXPECT_EQ(e.options.comment, "//");
  EXPECT_EQ(e.options.indent, 2u);
  EXPECT_EQ(e.options.page, 12u);
  EXPECT_TRUE(e.options.use_spaces && e.options.auto_pair && !e.options.single_line);
  EXPECT_FALSE(e.mapa_ajuste || e.clave_ajuste || e.preedit || e.last_click || e.highlight_cache);

  // State is added before set_text to show it is all cleared: guard lines, marks and the undo
  // history go, the caret ends at the end of the text and the revision rises by one.
  e.apply_key(tecla("q"));
  e.set_guard_lines({0});
  e.marcas.push_back({1, 2, 3, 4, 5});
  const std::uint64_t before = e.revision;
  e.set_text("ab\ncde");
  EXPECT_EQ(e.cursor.caret, (Position{1, 3}));
  EXPECT_EQ(e.cursor.preferred_col, 3u);
  EXPECT_FALSE(e.cursor.anchor);
  EXPECT_EQ(e.revision, before + 1);
  EXPECT_TRUE(e.guard_lines.empty());
  EXPECT_TRUE(e.marcas.empty());
  EXPECT_EQ(e.apply_key(tecla("z", kCtrl)), st::kIgnorada);  // the history is gone
  EXPECT_EQ(e.text(), "ab\ncde");
}

TEST(EditorState, SelectAllAndCursors) {
  EditorState e;
  e.select_all();
  EXPECT_FALSE(e.has_selection());
  EXPECT_FALSE(e.selected_text());

  e.set_text("ab\nc");
  // An out-of-range position clamps to the end of the last line, (1, 1), where set_text left the
  // primary caret, so nothing is added.
  e.add_cursor_at(9, 99);
  ASSERT_EQ(e.extra_cursors.size(), 0u);  // the end of line 1 is the primary caret
  e.cursor.set_caret(e.buffer, 0, 0);
  e.add_cursor_at(9, 99);
  ASSERT_EQ(e.extra_cursors.size(), 1u);
  EXPECT_EQ(e.extra_cursors[0].caret, (Position{1, 1}));
  EXPECT_EQ(e.extra_cursors[0].preferred_col, 1u);
  // A caret already held by an extra cursor or by the primary is not added again.
  e.add_cursor_at(1, 1);
  e.add_cursor_at(0, 0);
  EXPECT_EQ(e.extra_cursors.size(), 1u);
  e.add_cursor_at(0, 2);
  // all_cursors lists the primary first, then the extras.
  EXPECT_EQ(e.all_cursors().size(), 3u);
  EXPECT_EQ(e.all_cursors()[0], e.cursor);

  // Selecting everything collapses the extra cursors into one selection.
  e.select_all();
  EXPECT_TRUE(e.extra_cursors.empty());
  EXPECT_EQ(e.selected_text(), "ab\nc");
  EXPECT_EQ(e.cursor.anchor, (Position{0, 0}));
  EXPECT_EQ(e.cursor.caret, (Position{1, 1}));
}

TEST(EditorState, DedupeKeepsPrimaryThenEarliest) {
  EditorState e = con_texto("abcdef", {0, 2});
  Cursor a, b, c;
  a.caret = {0, 4};
  b.caret = {0, 2};  // same caret as the primary
  c.caret = {0, 4};
  c.anchor = Position{0, 0};  // the anchor is not compared
  e.extra_cursors = {a, b, c};
  // b goes because its caret equals the primary's, c because its caret equals the earlier a's,
  // although c has an anchor.
  e.dedupe_cursors();
  ASSERT_EQ(e.extra_cursors.size(), 1u);
  EXPECT_EQ(e.extra_cursors[0], a);

  // Two cursors moved onto one caret by a sweep: only the earlier remains.
  EditorState f = con_texto("ab\ncd", {1, 1});
  f.add_cursor_at(1, 2);
  f.add_cursor_at(0, 1);
  // Ctrl+End sends every caret to (1, 2), where they all collapse into the primary.
  f.apply_key(nombrada(NamedKey::End, kCtrl));
  EXPECT_TRUE(f.extra_cursors.empty());
  EXPECT_EQ(f.cursor.caret, (Position{1, 2}));
}

TEST(EditorState, InputEditsCountBytes) {
  EditDelta d;
  d.removed = "a\nbc";
  d.inserted = "xyz";
  // Start byte 10 plus the 4 removed bytes gives old end 14, plus the 3 inserted bytes gives new
  // end 13. The removed text holds one line feed and 2 bytes after it, so its end is (3, 2); the
  // inserted text has none, so its end is (2, 4 + 3).
  const st::InputEdit e = st::compute_input_edit(10, 2, 4, d);
  EXPECT_EQ(e.start_byte, 10u);
  EXPECT_EQ(e.old_end_byte, 14u);
  EXPECT_EQ(e.new_end_byte, 13u);
  EXPECT_EQ(e.start_position, (st::Punto{2, 4}));
  EXPECT_EQ(e.old_end_position, (st::Punto{3, 2}));
  EXPECT_EQ(e.new_end_position, (st::Punto{2, 7}));

  EditorState ed;
  ed.set_text("x\n");
  ed.cursor.set_caret(ed.buffer, 1, 0);
  // The two-byte character is typed after "x\n", at byte 2, so it ends at byte 4 and at byte
  // column 2 of row 1.
  ASSERT_EQ(ed.apply_key(tecla("\xC3\xA9")), st::kCambio);
  ASSERT_EQ(ed.pending_edits.size(), 1u);
  EXPECT_EQ(ed.pending_edits[0].start_byte, 2u);
  EXPECT_EQ(ed.pending_edits[0].new_end_byte, 4u);
  EXPECT_EQ(ed.pending_edits[0].new_end_position, (st::Punto{1, 2}));

  // Rows end at LF alone: after a lone CR the parser is still on row 0. An ill-formed byte is
  // held as U+FFFD, three bytes.
  EditorState cr;
  cr.set_text("a\rbc\nd");
  cr.cursor.set_caret(cr.buffer, 1, 1);
  ASSERT_EQ(cr.apply_key(tecla("\xFF")), st::kCambio);
  ASSERT_EQ(cr.text(), "a\rb\xEF\xBF\xBD" "c\nd");
  ASSERT_EQ(cr.pending_edits.size(), 1u);
  EXPECT_EQ(cr.pending_edits[0], (st::InputEdit{3, 3, 6, {0, 3}, {0, 3}, {0, 6}}));
}

TEST(EditorState, RegistrarEdicionIsOneStep) {
  EditorState e = con_texto("hola", {0, 4});
  const std::uint64_t rev = e.revision;
  EditDelta d = brisole_widget_text_editor_core::ops::replace_selection(e.buffer, e.cursor, "!");
  // An edit made outside apply_key, once recorded, is one revision, one pending edit and one undo
  // step.
  e.registrar_edicion(d);
  EXPECT_EQ(e.revision, rev + 1);
  EXPECT_EQ(e.pending_edits.size(), 1u);
  EXPECT_EQ(e.apply_key(tecla("z", kCtrl)), st::kCambio);
  EXPECT_EQ(e.text(), "hola");
}

TEST(EditorState, ReplaceCommands) {
  EditorState e = con_texto("a-b-c-d", {0, 0});
  // An empty pattern matches nothing and changes nothing.
  EXPECT_EQ(e.reemplazar_todo({"", false}, "x"), 0u);
  EXPECT_FALSE(e.reemplazar_siguiente({"", false}, "x"));
  const std::uint64_t rev = e.revision;
  // All three replacements form one revision and one undo step.
  EXPECT_EQ(e.reemplazar_todo({"-", false}, "+"), 3u);
  EXPECT_EQ(e.text(), "a+b+c+d");
  EXPECT_EQ(e.revision, rev + 1);
  EXPECT_EQ(e.apply_key(tecla("z", kCtrl)), st::kCambio);
  EXPECT_EQ(e.text(), "a-b-c-d");
  // The search for "B" finds the lowercase b.
  EXPECT_TRUE(e.reemplazar_siguiente({"B", false}, "X"));
  EXPECT_EQ(e.text(), "a-X-c-d");
  EXPECT_FALSE(e.reemplazar_siguiente({"zz", false}, "X"));
}

// The highlighting of a text on a thread of its own, whose parsers start with no cached tree.
st::Lines fresh(Language language, const std::string& text) {
  st::Lines out;
  // The lambda writes out by reference; join makes the result ready before it is returned.
  std::thread([&] { out = brisole_widget_text_editor_core::highlight::Highlighter{language}.highlight(text); }).join();
  return out;
}

TEST(EditorState, HighlightCacheFollowsRevision) {
  EditorState e;
  e.set_text("fn main() {}\n");
  e.apply_key(tecla("x"));
  // Plain text yields no spans and consumes none of the pending edits.
  EXPECT_TRUE(e.highlighted_spans(Language::Text).empty());
  EXPECT_FALSE(e.pending_edits.empty());  // plain text leaves edits pending
  // A parsed language consumes the pending edits and caches spans under the current revision.
  const auto first = e.highlighted_spans(Language::Rust);
  EXPECT_TRUE(e.pending_edits.empty());
  ASSERT_TRUE(e.highlight_cache);
  EXPECT_EQ(e.highlight_cache->revision, e.revision);
  // A second call is served from the cache: poison it to tell.
  e.highlight_cache->spans.push_back({});
  EXPECT_EQ(e.highlighted_spans(Language::Rust).size(), first.size() + 1);
  e.apply_key(tecla("y"));
  // A new edit raises the revision, so the cache is rebuilt and the poisoned entry is gone.
  EXPECT_EQ(e.highlighted_spans(Language::Rust).size(), first.size());
  // Switching language bypasses the cached Rust spans and matches the JSON highlighter run on the
  // text directly.
  EXPECT_EQ(e.highlighted_spans(Language::Json), brisole_widget_text_editor_core::sintaxis::json::json(e.text()));
}

// Spans after every kind of change equal a fresh highlight of the same text.
TEST(EditorState, HighlightAfterUndoRedoPasteCutAndPairsIsFresh) {
  brisole_widget_text_editor_core::clipboard::MemClipboard clip;
  EditorState e;
  e.set_text("let a = 1;\n");
  // Auto-paired brackets and quotes, undo, redo, select all, cut and two pastes, each followed by
  // a comparison.
  const std::vector<prueba::KeyEvent> keys = {tecla("("),        tecla("q"),        nombrada(NamedKey::End),
                                              tecla("z", kCtrl), tecla("y", kCtrl), tecla("a", kCtrl),
                                              tecla("x", kCtrl), tecla("v", kCtrl), tecla("v", kCtrl),
                                              tecla("\""),       tecla("z", kCtrl), tecla("z", kCtrl)};
  for (const auto& k : keys) {
    e.apply_key_with_clipboard(k, clip);
    // A new editor per key highlights the same text from scratch.
    EditorState fresh;
    fresh.set_text(e.text());
    EXPECT_EQ(e.highlighted_spans(Language::Rust), fresh.highlighted_spans(Language::Rust)) << e.text();
  }
}

// Typing, pasting and undoing hand every change to the parsed tree: where the text is complete
// again, the spans equal those of a fresh parse on a thread with no cached tree.
TEST(EditorState, ParsedHighlightFollowsTypedEdits) {
  namespace hl = brisole_widget_text_editor_core::highlight;
  struct Sample {
    Language language;
    std::string start;
    std::pair<std::uint64_t, std::uint64_t> caret;
    std::vector<std::string> lines;
  };
  const std::vector<Sample> samples = {
      {Language::Rust,
       "fn main() {\n}\n",
       {0, 11},
       {"let v = Vec::new();", "// nota \xC3\xA9", "let s = \"a\xC3\xB1\";", "f(v, s);", "/// doc", "struct P;"}},
      {Language::Python,
       "def main():\n    pass\n",
       {0, 11},
       {"x = None", "# nota \xC3\xA9", "s = 'a\xC3\xB1'", "f(x, key=s)", "class Foo(Base): pass"}},
  };
  brisole_widget_text_editor_core::clipboard::MemClipboard clip;
  for (const Sample& sample : samples) {
    SCOPED_TRACE(hl::rotulo(sample.language));
    EditorState e;
    e.set_text(sample.start);
    e.cursor.set_caret(e.buffer, sample.caret.first, sample.caret.second);
    (void)e.highlighted_spans(sample.language);
    for (const std::string& line : sample.lines) {
      // Each sample line starts on a new line below the caret.
      e.apply_key(nombrada(NamedKey::Enter));
      // A request after every key, as when each key is drawn: the tree goes through broken texts.
      for (std::size_t i = 0; i < line.size();) {
        std::size_t n = 1;
        while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
        e.apply_key(tecla(line.substr(i, n)));
        (void)e.highlighted_spans(sample.language);
        i += n;
      }
      // The comparison is made after End, once the line has been typed.
      e.apply_key(nombrada(NamedKey::End));
      ASSERT_EQ(e.highlighted_spans(sample.language), fresh(sample.language, e.text())) << e.text();
    }
    const std::string typed = e.text();
    // Select all, copy, go to the end and paste: the text follows itself.
    e.apply_key(tecla("a", kCtrl));
    e.apply_key_with_clipboard(tecla("c", kCtrl), clip);
    e.apply_key(nombrada(NamedKey::End, kCtrl));
    e.apply_key_with_clipboard(tecla("v", kCtrl), clip);
    EXPECT_EQ(e.highlighted_spans(sample.language), fresh(sample.language, e.text())) << e.text();
    while (e.apply_key(tecla("z", kCtrl)) == st::kCambio) (void)e.highlighted_spans(sample.language);
    EXPECT_EQ(e.text(), sample.start);
    EXPECT_EQ(e.highlighted_spans(sample.language), fresh(sample.language, e.text()));
  }
}

// Any sequence of edits undoes to the original text and redoes to the final one.
TEST(EditorState, RandomEditsUndoAndRedoExactly) {
  std::mt19937 rng(1234);
  const std::vector<std::string> piezas = {"a", "\xC3\xB1", " ", "(", "\"", "x y", "\xF0\x9F\x98\x80", "{"};
  for (int ronda = 0; ronda < 40; ++ronda) {
    SCOPED_TRACE(ronda);
    brisole_widget_text_editor_core::clipboard::MemClipboard clip;
    EditorState e;
    e.set_text("uno\n  dos\ntres");
    const std::string original = e.text();
    // The caret start is random; lines and columns past the text are clamped by set_caret's use
    // here.
    e.cursor.set_caret(e.buffer, rng() % 3, rng() % 5);
    for (int paso = 0; paso < 30; ++paso) {
      prueba::KeyEvent k;
      switch (rng() % 12) {
        case 0:
          k = tecla(piezas[rng() % piezas.size()]);
          break;
        case 1:
          k = nombrada(NamedKey::Backspace);
          break;
        case 2:
          k = nombrada(NamedKey::Delete, rng() % 2 ? kCtrl : prueba::Modifiers{});
          break;
        case 3:
          k = nombrada(NamedKey::Enter);
          break;
        case 4:
          k = nombrada(NamedKey::Tab, rng() % 2 ? kShift : prueba::Modifiers{});
          break;
        case 5:
          k = nombrada(rng() % 2 ? NamedKey::ArrowUp : NamedKey::ArrowDown, kAlt);
          break;
        case 6:
          k = nombrada(static_cast<NamedKey>(11 + rng() % 4), rng() % 2 ? kShift : prueba::Modifiers{});
          break;
        case 7:
          k = tecla(rng() % 2 ? "d" : "/", kCtrl);
          break;
        case 8:
          k = tecla(rng() % 2 ? "x" : "c", kCtrl);
          break;
        case 9:
          k = tecla("v", kCtrl);
          break;
        case 10:
          k = nombrada(rng() % 2 ? NamedKey::ArrowUp : NamedKey::ArrowDown, kCtrlAlt);
          break;
        default:
          k = nombrada(NamedKey::Home, kShift);
          break;
      }
      e.apply_key_with_clipboard(k, clip);
    }
    const std::string final_text = e.text();
    // Undo until nothing changes, which must restore the original; then redo until nothing
    // changes, which must restore the final text.
    while (e.apply_key(tecla("z", kCtrl)) == st::kCambio) {
    }
    EXPECT_EQ(e.text(), original);
    while (e.apply_key(tecla("y", kCtrl)) == st::kCambio) {
    }
    EXPECT_EQ(e.text(), final_text);
  }
}

}  // namespace

namespace {

TEST(EditorState, HighlightedRowsAgreeWithTheWholeText) {
  // A block comment opened on the first line and closed 41 lines later, then 400 more lines: rows
  // inside and after the comment depend on text far above the window.
  std::string text = "/* abre\n";
  for (int i = 0; i < 40; ++i) text += "let x" + std::to_string(i) + " = \"s\"; // c\n";
  text += "cierra */ fn f() {}\n";
  for (int i = 0; i < 400; ++i) text += "fn g" + std::to_string(i) + "() { 1 }\n";
  prueba::EditorState e;
  e.set_text(text);
  const auto whole = e.highlighted_spans(Language::Rust);
  // Dropping the cache makes highlighted_rows work without the whole-text spans.
  e.highlight_cache.reset();
  // Windows at the start, inside the comment, on its closing line, and deep below it.
  for (std::uint64_t first : {0u, 10u, 41u, 300u, 420u}) {
    SCOPED_TRACE(first);
    const auto rows = e.highlighted_rows(Language::Rust, first, 30);
    // A window near the end is cut at the last line.
    ASSERT_EQ(rows.size(), std::min<std::size_t>(30, e.line_count() - first));
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], whole[first + i]);
  }
  // A first row past the end, or a language with no highlighting, gives no rows.
  EXPECT_TRUE(e.highlighted_rows(Language::Rust, 9999, 5).empty());
  EXPECT_TRUE(e.highlighted_rows(Language::Text, 0, 5).empty());
}

// The rows a window shows in a parsed language, highlighted through the tree that follows every
// edit, equal the same rows of the whole highlighting at every step of random editing: typing,
// pasting text with CR, CR LF and ill-formed UTF-8, deleting, moving and duplicating lines, several
// cursors, undo and redo, with several keys between two frames.
TEST(EditorState, VisibleRowsEqualTheWholeHighlightOverRandomEdits) {
  struct Sample {
    Language language;
    std::string text;
    std::vector<std::string> pieces;
  };
  const std::vector<Sample> samples = {
      {Language::Rust,
       "/// Doc.\r\nfn main() {\r    let s = \"a\nb\";\n    /* x\r\n y */ f(s);\n}\n\nstruct P;\n",
       {"x", "\r", "\r\n", "\n", "\"", "/*", "*/", "//", "\xFF", "\xE2\x82", "\xC3\xA9", "fn g() {}\r\n", "{", "}"}},
      {Language::Python,
       "import os\r\n\r\nclass Foo(Base):\n    def run(self):\r        return \"\"\"a\n\nb\"\"\"\n",
       {"x", "\r", "\r\n", "\n", "'", "\"\"\"", "#", "\xFF", "\xE2\x82", "\xC3\xB1", "def h():\n    pass\n", "    "}},
  };
  // Fixed seed, so the random sequence of edits and windows repeats on every run.
  std::mt19937 rng(20261216);
  for (const Sample& sample : samples) {
    SCOPED_TRACE(brisole_widget_text_editor_core::highlight::rotulo(sample.language));
    brisole_widget_text_editor_core::clipboard::MemClipboard clip;
    EditorState e;
    e.set_text(sample.text);
    for (int step = 0; step < 200; ++step) {
      const std::string& piece = sample.pieces[rng() % sample.pieces.size()];
      switch (rng() % 12) {
        case 0:
        case 1:
          e.apply_key(tecla(piece));
          break;
        case 2:
          clip.set(piece);
          e.apply_key_with_clipboard(tecla("v", kCtrl), clip);
          break;
        case 3:
          e.apply_key(nombrada(rng() % 2 ? NamedKey::Backspace : NamedKey::Delete));
          break;
        case 4:
          e.apply_key(nombrada(rng() % 2 ? NamedKey::ArrowUp : NamedKey::ArrowDown, kAlt));
          break;
        case 5:
          e.apply_key(tecla(rng() % 2 ? "d" : "z", kCtrl));
          break;
        case 6:
          e.apply_key(tecla("y", kCtrl));
          break;
        case 7:
          e.apply_key(nombrada(NamedKey::ArrowDown, kCtrlAlt));
          break;
        case 8:
          e.apply_key(nombrada(NamedKey::Enter));
          break;
        case 9:
          e.apply_key(nombrada(NamedKey::Escape));
          break;
        default:
          e.cursor.set_caret(e.buffer, rng() % e.line_count(), rng() % 12);
          break;
      }
      // One step in three skips the check, so several keys can fall between two frames.
      if (rng() % 3 == 0) continue;
      const std::uint64_t rows = e.buffer.len_rows();
      // first may equal the row count, which must give an empty window.
      const std::uint64_t first = rng() % (rows + 1);
      const std::uint64_t count = 1 + rng() % 40;
      SCOPED_TRACE(testing::Message() << "step " << step << " rows " << first << "+" << count << " of " << e.text());
      const st::Lines window = e.highlighted_rows(sample.language, first, count);
      const st::Lines whole = e.highlighted_spans(sample.language);
      // The whole highlight has one entry per parser row, counted by len_rows, not per buffer
      // line.
      ASSERT_EQ(whole.size(), rows);
      ASSERT_EQ(window.size(), std::min(count, rows - first));
      for (std::size_t i = 0; i < window.size(); ++i) ASSERT_EQ(window[i], whole[first + i]) << "row " << first + i;
    }
  }
}

// Edits across lone CRs (which end the buffer's lines but not the parser's rows) and ill-formed
// bytes (which the buffer holds as U+FFFD) reach the tree at the right row, column and byte: the
// rows then equal a fresh parse of the same valid text.
TEST(EditorState, ParsedRowsFollowEditsAcrossLoneCrAndIllFormedBytes) {
  namespace hl = brisole_widget_text_editor_core::highlight;
  brisole_widget_text_editor_core::clipboard::MemClipboard clip;
  struct Step {
    Position caret;
    std::string paste;
  };
  struct Case {
    Language language;
    std::string text;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {Language::Rust,
       "// a\r// b\rfn f() {}\nlet s = \"ab\";\n",
       {{{2, 3}, "g"}, {{3, 10}, "\xFF"}, {{1, 0}, "\r"}, {{4, 5}, "\xE2\x82"}, {{0, 0}, "/// d\r\n"}}},
      {Language::Python,
       "# a\rx = 1\rdef f():\n    return 'ab'\n",
       {{{2, 5}, "g"}, {{3, 13}, "\xFF"}, {{1, 0}, "\r"}, {{4, 13}, "\xC3"}, {{0, 0}, "y = 2\r\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hl::rotulo(c.language));
    EditorState e;
    e.set_text(c.text);
    (void)e.highlighted_rows(c.language, 0, 50);
    for (const Step& s : c.steps) {
      e.cursor.set_caret(e.buffer, s.caret.line, s.caret.column);
      clip.set(s.paste);
      // Each paste goes in at a chosen caret: inside a row after lone CRs, at the start of a line,
      // and with ill-formed or cut UTF-8.
      ASSERT_EQ(e.apply_key_with_clipboard(tecla("v", kCtrl), clip), st::kCambio);
      EXPECT_EQ(e.highlighted_rows(c.language, 0, 50), fresh(c.language, e.text())) << e.text();
    }
  }
}

}  // namespace
