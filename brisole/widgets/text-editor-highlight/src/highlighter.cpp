#include "brisole_widget_text_editor_highlight/highlighter.h"

#include <tree_sitter/api.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "brisole_widget_text_editor_core/unicode.h"
#include "brisole_widget_text_editor_highlight/sintaxis.h"

extern "C" const TSLanguage* tree_sitter_rust(void);
extern "C" const TSLanguage* tree_sitter_python(void);

namespace brisole_widget_text_editor_core::highlight {

namespace sx = sintaxis;

void ParserDelete::operator()(TSParser* parser) const { ts_parser_delete(parser); }

namespace {

struct TreeDelete {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};

// A stretch of the text the tree was parsed from that no edit has touched since, and where it
// lies in the edited text.
struct Untouched {
  std::uint64_t old_start = 0;
  std::uint64_t new_start = 0;
  std::uint64_t length = 0;
};

// A tree and what says which text it describes. The cache is shared by every caller on the
// thread, and a tree reused for a text its edits do not lead to gives wrong spans. A whole-text
// request keeps the text it parsed and what the edits handed over left untouched, and reuses the
// tree only for a text that agrees with those stretches. A request by an owner that hands over
// all its changes (highlight_rows) keeps no text: the owner's stamp names the tree instead, and
// anything else that edits or replaces the tree clears it.
struct CachedTree {
  std::unique_ptr<TSTree, TreeDelete> tree;
  bool keeps_text = false;
  std::string text;
  std::vector<Untouched> untouched;
  std::uint64_t bytes = 0;
  std::uint64_t sello = 0;  // 0: no owner
  // Whether the last parse of the whole text found no error in it.
  bool clean = false;
  // Top-level items parsed again alone after edits inside them, each a tree whose root holds the
  // one item, at the place the item has in the whole text; the whole tree, edited but not parsed
  // again, is walked around them. Any parse of the whole text drops them.
  std::vector<std::unique_ptr<TSTree, TreeDelete>> patches;

  void edit(std::uint64_t start, std::uint64_t old_end, std::uint64_t new_end) {
    if (keeps_text) {
      std::vector<Untouched> out;
      out.reserve(untouched.size() + 1);
      for (const Untouched& u : untouched) {
        const std::uint64_t end = u.new_start + u.length;
        if (u.new_start < start) out.push_back({u.old_start, u.new_start, std::min(end, start) - u.new_start});
        if (end > old_end) {
          const std::uint64_t from = std::max(u.new_start, old_end);
          out.push_back({u.old_start + (from - u.new_start), from - old_end + new_end, end - from});
        }
      }
      untouched = std::move(out);
    }
    bytes = bytes - old_end + new_end;
  }

  bool leads_to(std::string_view now) const {
    if (!keeps_text || bytes != now.size()) return false;
    return std::all_of(untouched.begin(), untouched.end(), [&](const Untouched& u) {
      return std::string_view(text).substr(u.old_start, u.length) == now.substr(u.new_start, u.length);
    });
  }

  void parsed(TSTree* t, std::string_view now) {
    reset(t);
    keeps_text = true;
    text.assign(now);
    untouched.assign(1, Untouched{0, 0, now.size()});
    bytes = now.size();
    sello = 0;
  }

  void parsed_for(TSTree* t, std::uint64_t size, std::uint64_t owner) {
    reset(t);
    keeps_text = false;
    std::string().swap(text);
    untouched.clear();
    bytes = size;
    sello = owner;
  }

 private:
  void reset(TSTree* t) {
    tree.reset(t);
    clean = !ts_node_has_error(ts_tree_root_node(t));
    patches.clear();
  }
};

// This thread's parsers and last trees, one per language; created on first use, never shared.
struct PerThread {
  std::unordered_map<Language, Parser> parser_pool;
  std::unordered_map<Language, CachedTree> tree_cache;
};

PerThread& per_thread() {
  thread_local PerThread state;
  return state;
}

// Stamps are unique in the process, so an owner that moves to another thread never matches a tree
// there by chance.
std::uint64_t new_stamp() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

TSParser* parser_for(PerThread& state, Language language) {
  auto pooled = state.parser_pool.find(language);
  if (pooled == state.parser_pool.end()) {
    Parser parser = make_ts_parser(language);
    // A refused grammar leaves a parser without one, which never yields a tree: plain lines.
    if (!parser) parser.reset(ts_parser_new());
    pooled = state.parser_pool.emplace(language, std::move(parser)).first;
  }
  return pooled->second.get();
}

constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();

// The edit as the runtime takes it; nothing when it does not fit a text of `bytes` bytes.
std::optional<TSInputEdit> to_ts(const InputEdit& e, std::uint64_t bytes) {
  auto fits = [&](const Point& p) { return p.row <= kMaxBytes && p.column <= kMaxBytes; };
  if (e.start_byte > e.old_end_byte || e.start_byte > e.new_end_byte || e.old_end_byte > bytes ||
      bytes - e.old_end_byte + e.new_end_byte > kMaxBytes || !fits(e.start_position) || !fits(e.old_end_position) ||
      !fits(e.new_end_position))
    return std::nullopt;
  return TSInputEdit{
      static_cast<std::uint32_t>(e.start_byte),
      static_cast<std::uint32_t>(e.old_end_byte),
      static_cast<std::uint32_t>(e.new_end_byte),
      {static_cast<std::uint32_t>(e.start_position.row), static_cast<std::uint32_t>(e.start_position.column)},
      {static_cast<std::uint32_t>(e.old_end_position.row), static_cast<std::uint32_t>(e.old_end_position.column)},
      {static_cast<std::uint32_t>(e.new_end_position.row), static_cast<std::uint32_t>(e.new_end_position.column)},
  };
}

// Applies the edits to the tree; false when one does not fit the text the tree describes, which
// leaves the tree unusable.
bool edit_tree(CachedTree& cached, std::span<const InputEdit> edits) {
  for (const InputEdit& e : edits) {
    const std::optional<TSInputEdit> ts = to_ts(e, cached.bytes);
    if (!ts) return false;
    ts_tree_edit(cached.tree.get(), &*ts);
    cached.edit(e.start_byte, e.old_end_byte, e.new_end_byte);
  }
  return true;
}

const char* read_source(void* payload, std::uint32_t byte, TSPoint, std::uint32_t* bytes_read) {
  const std::string_view piece = static_cast<const Fuente*>(payload)->leer(byte);
  *bytes_read = static_cast<std::uint32_t>(std::min<std::uint64_t>(piece.size(), kMaxBytes));
  return piece.empty() ? "" : piece.data();
}

// The whole text as UTF-8, read piece by piece where it is kept; no timeout, cancellation flag or
// included ranges.
TSTree* parse(TSParser* parser, const TSTree* old_tree, const Fuente& text) {
  const TSInput input{const_cast<void*>(static_cast<const void*>(&text)), read_source, TSInputEncodingUTF8};
  return ts_parser_parse(parser, old_tree, input);
}

// Kinds of top-level Rust items that open with a keyword, an attribute's "#" or a comment's "/"
// and close with their own "}", ";", "]" or the comment's end, which no text after them can
// continue: parsed alone or amid the whole text, the same bytes give them the same tree.
bool stands_alone(std::string_view kind) {
  static constexpr std::string_view kKinds[] = {
      "function_item", "impl_item",          "trait_item",          "struct_item",  "enum_item",
      "union_item",    "mod_item",           "foreign_mod_item",    "const_item",   "static_item",
      "type_item",     "use_declaration",    "extern_crate_declaration",            "macro_definition",
      "attribute_item", "inner_attribute_item", "function_signature_item",          "line_comment",
      "block_comment"};
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

// The child of the whole tree's root that holds the edit away from its first and last byte, if it
// is of a kind that stands alone; a null node otherwise.
TSNode item_around(const TSTree* tree, const TSInputEdit& e) {
  const TSNode item = ts_node_first_child_for_byte(ts_tree_root_node(tree), e.start_byte);
  if (ts_node_is_null(item) || ts_node_start_byte(item) >= e.start_byte || e.old_end_byte >= ts_node_end_byte(item) ||
      !stands_alone(ts_node_type(item)))
    return TSNode{};
  return item;
}

constexpr std::size_t kMaxPatches = 16;

thread_local ParseCounts counts;

enum class Update { Patched, Reparse, Unusable };

// Applies the edits to the whole tree and, where each lies inside one top-level item of a Rust
// text that parsed without error, parses those items again alone (from their kept tree where they
// have one) instead of the whole text. An item parse stands for the whole parse only when it is
// that item again: one node of the same kind over the same bytes, with no error in it; the text
// around it is what the whole tree was parsed from, as every edit since lay inside such an item.
// Reparse: the edits are applied and the whole text must be parsed again. Unusable: an edit does
// not fit the tree.
Update update(CachedTree& cached, Language language, TSParser* parser, std::span<const InputEdit> edits,
              const Fuente& text) {
  bool patchable = language == Language::Rust && cached.clean;
  // Where the edited items start, as the edits so far have moved them.
  std::vector<std::uint32_t> touched;
  for (const InputEdit& edit : edits) {
    const std::optional<TSInputEdit> e = to_ts(edit, cached.bytes);
    if (!e) return Update::Unusable;
    if (patchable) {
      const TSNode item = item_around(cached.tree.get(), *e);
      patchable = !ts_node_is_null(item);
      const std::uint32_t start = patchable ? ts_node_start_byte(item) : 0;
      if (patchable && std::find(touched.begin(), touched.end(), start) == touched.end()) touched.push_back(start);
    }
    ts_tree_edit(cached.tree.get(), &*e);
    for (auto& patch : cached.patches) ts_tree_edit(patch.get(), &*e);
    cached.edit(edit.start_byte, edit.old_end_byte, edit.new_end_byte);
    // No item starts inside an edit that lies inside an item.
    for (std::uint32_t& start : touched)
      if (start > e->start_byte) start = start - e->old_end_byte + e->new_end_byte;
  }
  if (cached.bytes != text.bytes()) return Update::Unusable;
  if (!patchable || cached.patches.size() + touched.size() > kMaxPatches) return Update::Reparse;

  const TSNode root = ts_tree_root_node(cached.tree.get());
  for (const std::uint32_t start : touched) {
    const TSNode item = ts_node_first_child_for_byte(root, start);
    const auto kept = std::find_if(cached.patches.begin(), cached.patches.end(), [&](const auto& patch) {
      return ts_node_start_byte(ts_tree_root_node(patch.get())) == start;
    });
    const TSRange range{ts_node_start_point(item), ts_node_end_point(item), start, ts_node_end_byte(item)};
    ts_parser_set_included_ranges(parser, &range, 1);
    std::unique_ptr<TSTree, TreeDelete> parsed(
        parse(parser, kept == cached.patches.end() ? nullptr : kept->get(), text));
    ts_parser_set_included_ranges(parser, nullptr, 0);
    if (!parsed) return Update::Reparse;
    const TSNode patch_root = ts_tree_root_node(parsed.get());
    const TSNode again = ts_node_child(patch_root, 0);
    if (ts_node_has_error(patch_root) || ts_node_child_count(patch_root) != 1 ||
        ts_node_symbol(again) != ts_node_symbol(item) || ts_node_start_byte(again) != start ||
        ts_node_end_byte(again) != ts_node_end_byte(item))
      return Update::Reparse;
    if (kept != cached.patches.end())
      *kept = std::move(parsed);
    else
      cached.patches.push_back(std::move(parsed));
  }
  counts.items += touched.size();
  return Update::Patched;
}

// A leaf's text, or the empty text when its byte range is not a valid character range.
std::string_view node_text(const Fuente& text, std::uint32_t start, std::uint32_t end, std::string& scratch) {
  const std::uint64_t size = text.bytes();
  if (start > end || end > size) return {};
  const std::string_view head = text.leer(start);
  auto boundary = [&](std::uint64_t at) {
    if (at == size) return true;
    const char c = at - start < head.size() ? head[at - start] : text.leer(at).front();
    return !base::is_utf8_continuation(static_cast<unsigned char>(c));
  };
  if (!boundary(start) || !boundary(end)) return {};
  return tramo(text, start, end, scratch);
}

// Rows [first, last] of a text, cut as iterate_lines cuts them, with the byte to char column
// conversion on them; ASCII rows need no table. Reads those rows alone.
class Rows {
 public:
  Rows(const Fuente& text, std::uint64_t first, std::uint64_t last) : first_(first), last_(last) {
    const std::uint64_t from = text.row_start(first);
    const std::uint64_t to = last + 1 < text.rows() ? text.row_start(last + 1) : text.bytes();
    lines_ = iterate_lines(tramo(text, from, to, bytes_));
    // Rows that end in LF leave one empty line more behind them.
    lines_.resize(last - first + 1);
    ascii_.assign(lines_.size(), kUnknown);
    tables_.resize(lines_.size());
  }

  std::uint64_t first() const { return first_; }
  std::uint64_t last() const { return last_; }
  std::size_t length(std::uint64_t row) { return to_char(row, lines_[row - first_].size()); }

  std::size_t to_char(std::uint64_t row, std::uint64_t byte_column) {
    const std::size_t i = static_cast<std::size_t>(row - first_);
    const std::string_view line = lines_[i];
    const std::size_t b = static_cast<std::size_t>(std::min<std::uint64_t>(byte_column, line.size()));
    if (ascii_[i] == kUnknown) {
      const bool ascii =
          std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      ascii_[i] = ascii ? kAscii : kTable;
      if (!ascii) {
        // A byte inside a character maps to that character's column.
        std::vector<std::uint32_t>& table = tables_[i];
        table.resize(line.size() + 1);
        std::uint32_t chars = 0;
        for (std::size_t k = 0; k < line.size();) {
          const std::size_t size = base::decode_utf8(line, k).size;
          for (std::size_t j = 0; j < size; ++j) table[k + j] = chars;
          k += size;
          ++chars;
        }
        table[line.size()] = chars;
      }
    }
    return ascii_[i] == kAscii ? b : tables_[i][b];
  }

  Lines plain() {
    Lines out;
    out.reserve(lines_.size());
    for (std::uint64_t r = first_; r <= last_; ++r) out.push_back({Span{0, length(r), TokenKind::Plain}});
    return out;
  }

 private:
  static constexpr std::uint8_t kUnknown = 0, kAscii = 1, kTable = 2;
  std::uint64_t first_ = 0;
  std::uint64_t last_ = 0;
  std::string bytes_;
  std::vector<std::string_view> lines_;
  std::vector<std::uint8_t> ascii_;
  std::vector<std::vector<std::uint32_t>> tables_;
};

void place(Rows& rows, std::vector<std::vector<Span>>& out, TSPoint p0, TSPoint p1, TokenKind kind) {
  const std::uint64_t from = std::max<std::uint64_t>(p0.row, rows.first());
  const std::uint64_t to = std::min<std::uint64_t>(p1.row, rows.last());
  for (std::uint64_t r = from; r <= to; ++r) {
    const std::size_t c0 = r == p0.row ? rows.to_char(r, p0.column) : 0;
    const std::size_t c1 = r == p1.row ? rows.to_char(r, p1.column) : rows.length(r);
    out[r - rows.first()].push_back({c0, c1, kind});
  }
}

// Classifies the leaves that lie on the rows, depth first in document order, into the rows'
// span lists. A node whose end lies above the first row cannot hold a leaf on the rows, so it is
// stepped over without a visit; the first node that starts below the last row ends the walk, as
// every node after it starts later still. Over all rows nothing is stepped over: that is the plain
// walk of the whole tree the window must agree with.
class Walk {
 public:
  Walk(const Fuente& text, Rows& rows, Classifier classify)
      : text_(text), rows_(rows), classify_(classify), out_(rows.last() - rows.first() + 1) {}

  // Walks the subtree of `top`, whose ancestors' kinds are `parents` (innermost last). A child of
  // the root (with `parents` holding the root alone) that starts where one of `items` starts is
  // walked in that item's place: the same item parsed again since. False when a node below the
  // last row ended the walk.
  bool subtree(TSNode top, std::vector<std::string_view>& parents, std::span<const TSNode> items) {
    // The cursor keeps the path and the kinds of the ancestors stay beside it, so deep trees cost
    // no call stack.
    TSTreeCursor cursor = ts_tree_cursor_new(top);
    const std::size_t depth = parents.size();
    // Every child that ends before this point ends on a row above the first.
    const TSPoint above{static_cast<std::uint32_t>(rows_.first() > 0 ? rows_.first() - 1 : 0),
                        std::numeric_limits<std::uint32_t>::max()};
    bool more = true;
    for (;;) {
      const TSNode node = ts_tree_cursor_current_node(&cursor);
      const TSPoint p0 = ts_node_start_point(node);
      const TSPoint p1 = ts_node_end_point(node);
      if (p0.row > rows_.last()) {
        more = false;
        break;
      }
      if (p1.row >= rows_.first()) {
        const TSNode* item = nullptr;
        if (parents.size() == 2 && !items.empty()) {
          const auto found = std::find_if(items.begin(), items.end(), [&](const TSNode& n) {
            return ts_node_start_byte(n) == ts_node_start_byte(node);
          });
          if (found != items.end()) item = &*found;
        }
        // The runtime finds the first child past a point through the hidden nodes that hold
        // long lists; where it finds none, the children are stepped one by one below.
        const bool skip = rows_.first() > 0 && p0.row < rows_.first();
        if (item != nullptr) {
          if (!subtree(*item, parents, {})) {
            more = false;
            break;
          }
        } else if ((skip && ts_tree_cursor_goto_first_child_for_point(&cursor, above) >= 0) ||
                   ts_tree_cursor_goto_first_child(&cursor)) {
          parents.push_back(ts_node_type(node));
          continue;
        } else {
          leaf(node, ts_tree_cursor_current_field_name(&cursor), parents.back(), p0, p1);
        }
      }
      bool done = false;
      while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
        if (!ts_tree_cursor_goto_parent(&cursor)) {
          done = true;
          break;
        }
        parents.pop_back();
      }
      if (done) break;
    }
    ts_tree_cursor_delete(&cursor);
    parents.resize(depth);
    return more;
  }

  Lines lines() {
    Lines lines(out_.size());
    for (std::size_t i = 0; i < out_.size(); ++i) {
      std::stable_sort(out_[i].begin(), out_[i].end(),
                       [](const Span& a, const Span& b) { return a.start < b.start; });
      lines[i] = fill_gaps(std::move(out_[i]), rows_.length(rows_.first() + i));
    }
    return lines;
  }

 private:
  void leaf(TSNode node, const char* field_name, std::string_view parent, TSPoint p0, TSPoint p1) {
    const std::optional<std::string_view> field =
        field_name ? std::optional<std::string_view>(field_name) : std::nullopt;
    const std::string_view own = node_text(text_, ts_node_start_byte(node), ts_node_end_byte(node), scratch_);
    if (const auto kind = classify_(ts_node_type(node), parent, field, own)) place(rows_, out_, p0, p1, *kind);
  }

  const Fuente& text_;
  Rows& rows_;
  Classifier classify_;
  std::vector<std::vector<Span>> out_;
  std::string scratch_;
};

// The rows' covering span lists from the tree, with `items` (see Walk::subtree) in place of the
// root's children they stand for.
Lines walk(const TSTree* tree, const Fuente& text, Rows& rows, Classifier classify,
           std::span<const TSNode> items = {}) {
  Walk walk(text, rows, classify);
  std::vector<std::string_view> parents{std::string_view{}};
  (void)walk.subtree(ts_tree_root_node(tree), parents, items);
  return walk.lines();
}

bool is_one_of(std::string_view s, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

bool is_comment_parent(std::string_view parent) { return parent.size() >= 7 && parent.ends_with("comment"); }

Classifier classifier_of(Language language) {
  if (language == Language::Rust) return rust_kind;
  if (language == Language::Python) return python_kind;
  return nullptr;
}

}  // namespace

std::string_view tramo(const Fuente& text, std::uint64_t from, std::uint64_t to, std::string& scratch) {
  if (from >= to) return {};
  const std::string_view first = text.leer(from);
  if (first.size() >= to - from) return first.substr(0, to - from);
  scratch.clear();
  for (std::uint64_t at = from; at < to;) {
    const std::string_view piece = text.leer(at);
    if (piece.empty()) break;
    const std::string_view part = piece.substr(0, std::min<std::uint64_t>(piece.size(), to - at));
    scratch.append(part);
    at += part.size();
  }
  return scratch;
}

FuenteTexto::FuenteTexto(std::string_view text) : text_(text), starts_{0} {
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1))
    starts_.push_back(lf + 1);
}

std::string_view FuenteTexto::leer(std::uint64_t byte) const {
  return byte < text_.size() ? text_.substr(static_cast<std::size_t>(byte)) : std::string_view{};
}

Parser make_ts_parser(Language language) {
  const TSLanguage* grammar = nullptr;
  if (language == Language::Rust) grammar = tree_sitter_rust();
  if (language == Language::Python) grammar = tree_sitter_python();
  if (grammar == nullptr) return nullptr;
  Parser parser(ts_parser_new());
  if (!ts_parser_set_language(parser.get(), grammar)) return nullptr;
  return parser;
}

void apply_pending_edits(Language language, std::span<const InputEdit> edits) {
  if (edits.empty()) return;
  auto& cache = per_thread().tree_cache;
  const auto it = cache.find(language);
  if (it == cache.end()) return;
  if (!edit_tree(it->second, edits)) {
    cache.erase(it);
    return;
  }
  // Edited on behalf of a text no owner's stamp names; the items parsed alone were its.
  it->second.sello = 0;
  it->second.patches.clear();
}

void invalidate_tree_cache(Language language) { per_thread().tree_cache.erase(language); }

Lines Highlighter::highlight_treesitter(Language language, std::string_view text, Classifier classify) {
  PerThread& state = per_thread();
  TSParser* parser = parser_for(state, language);
  if (text.size() > kMaxBytes) return plain_lines(text);

  const TSTree* old_tree = nullptr;
  if (const auto cached = state.tree_cache.find(language);
      cached != state.tree_cache.end() && cached->second.leads_to(text))
    old_tree = cached->second.tree.get();
  const FuenteTexto source(text);
  TSTree* parsed = parse(parser, old_tree, source);
  if (parsed == nullptr) return plain_lines(text);
  state.tree_cache[language].parsed(parsed, text);
  Rows rows(source, 0, source.rows() - 1);
  return walk(parsed, source, rows, classify);
}

Lines highlight_rows(Language language, const Fuente& text, std::span<const InputEdit> edits, std::uint64_t& sello,
                     std::uint64_t first, std::uint64_t count) {
  const std::uint64_t total = text.rows();
  first = std::min(first, total);
  count = std::min(count, total - first);
  const Classifier classify = classifier_of(language);
  if (classify == nullptr || text.bytes() > kMaxBytes) {
    if (count == 0) return {};
    Rows rows(text, first, first + count - 1);
    return rows.plain();
  }

  // The tree follows every request, also one for no rows: the edits handed over are spent.
  PerThread& state = per_thread();
  TSParser* parser = parser_for(state, language);
  const TSTree* tree = nullptr;
  bool patched = false;
  if (const auto it = state.tree_cache.find(language);
      it != state.tree_cache.end() && sello != 0 && it->second.sello == sello) {
    const Update how = update(it->second, language, parser, edits, text);
    if (how == Update::Unusable) {
      state.tree_cache.erase(it);
    } else {
      tree = it->second.tree.get();
      patched = how == Update::Patched;
    }
  }
  if (patched && !edits.empty()) {
    sello = new_stamp();
    state.tree_cache[language].sello = sello;
  } else if (tree == nullptr || !edits.empty()) {
    TSTree* parsed = parse(parser, tree, text);
    ++counts.whole;
    if (parsed == nullptr) {
      // A tree edited but not parsed again cannot be walked; the next request starts afresh.
      if (const auto it = state.tree_cache.find(language); it != state.tree_cache.end()) it->second.sello = 0;
      tree = nullptr;
    } else {
      sello = new_stamp();
      state.tree_cache[language].parsed_for(parsed, text.bytes(), sello);
      tree = parsed;
    }
  }
  if (count == 0) return {};
  Rows rows(text, first, first + count - 1);
  if (tree == nullptr) return rows.plain();
  std::vector<TSNode> items;
  for (const auto& patch : state.tree_cache[language].patches)
    items.push_back(ts_node_child(ts_tree_root_node(patch.get()), 0));
  return walk(tree, text, rows, classify, items);
}

ParseCounts parse_counts() { return counts; }

Lines Highlighter::highlight(std::string_view text) const {
  using L = Language;
  switch (language) {
    case L::Text:
      return plain_lines(text);
    case L::Rust:
      return highlight_treesitter(L::Rust, text, rust_kind);
    case L::Python:
      return highlight_treesitter(L::Python, text, python_kind);
    case L::Wat:
      return wat(text);
    case L::Json:
      return sx::json::json(text);
    case L::Ron:
      return sx::ron::ron(text);
    case L::Toml:
      return sx::toml(text, false);
    case L::Ini:
      return sx::toml(text, true);
    case L::Yaml:
      return sx::yaml(text);
    case L::Markdown:
      return sx::markdown(text);
    case L::Html:
    case L::Xml:
      return sx::marcado(text);
    case L::Css:
      return sx::css(text);
    case L::Diff:
      return sx::diff(text);
    case L::Js:
    case L::Ts:
      return sx::tokenizar(text, sx::JS);
    case L::Go:
      return sx::tokenizar(text, sx::GO);
    case L::C:
    case L::Cpp:
      return sx::tokenizar(text, sx::C);
    case L::Java:
    case L::Kotlin:
      return sx::tokenizar(text, sx::JAVA);
    case L::Ruby:
      return sx::tokenizar(text, sx::RUBY);
    case L::Php:
      return sx::tokenizar(text, sx::PHP);
    case L::Swift:
      return sx::tokenizar(text, sx::SWIFT);
    case L::Lua:
      return sx::tokenizar(text, sx::LUA);
    case L::Zig:
      return sx::tokenizar(text, sx::ZIG);
    case L::Haskell:
      return sx::tokenizar(text, sx::HASKELL);
    case L::Shell:
      return sx::tokenizar(text, sx::SHELL);
    case L::Sql:
      return sx::tokenizar(text, sx::SQL);
    case L::Rhai:
      return sx::tokenizar(text, sx::RHAI);
    case L::CSharp:
      return sx::tokenizar(text, sx::CSHARP);
    case L::Scala:
      return sx::tokenizar(text, sx::SCALA);
    case L::Dart:
      return sx::tokenizar(text, sx::DART);
    case L::Nim:
      return sx::tokenizar(text, sx::NIM);
    case L::Elixir:
      return sx::tokenizar(text, sx::ELIXIR);
    case L::Erlang:
      return sx::tokenizar(text, sx::ERLANG);
    case L::Clojure:
      return sx::tokenizar(text, sx::CLOJURE);
    case L::R:
      return sx::tokenizar(text, sx::ERRE);
    case L::Perl:
      return sx::tokenizar(text, sx::PERL);
    case L::Julia:
      return sx::tokenizar(text, sx::JULIA);
    case L::OCaml:
      return sx::tokenizar(text, sx::OCAML);
    case L::Elisp:
      return sx::tokenizar(text, sx::ELISP);
    case L::VimScript:
      return sx::tokenizar(text, sx::VIMSCRIPT);
    case L::Asm:
      return sx::tokenizar(text, sx::ASM);
    case L::PowerShell:
      return sx::tokenizar(text, sx::POWERSHELL);
    case L::Batch:
      return sx::tokenizar(text, sx::BATCH);
    case L::Make:
      return sx::tokenizar(text, sx::MAKE);
    case L::CMake:
      return sx::tokenizar(text, sx::CMAKE);
    case L::Dockerfile:
      return sx::tokenizar(text, sx::DOCKERFILE);
    case L::Nix:
      return sx::tokenizar(text, sx::NIX);
    case L::Terraform:
      return sx::tokenizar(text, sx::HCL);
    case L::Protobuf:
      return sx::tokenizar(text, sx::PROTO);
    case L::GraphQL:
      return sx::tokenizar(text, sx::GRAPHQL);
    case L::TeX:
      return sx::tokenizar(text, sx::TEX);
    case L::Groovy:
      return sx::tokenizar(text, sx::GROOVY);
    case L::Crystal:
      return sx::tokenizar(text, sx::CRYSTAL);
  }
  return plain_lines(text);
}

std::optional<TokenKind> simbolo(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool punct = (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
    if (!punct) return std::nullopt;
  }
  if (text.size() == 1 && std::string_view("#(),.:;[]{}").find(text[0]) != std::string_view::npos)
    return TokenKind::Punctuation;
  if (text == "::" || text == "->" || text == "=>") return TokenKind::Punctuation;
  return TokenKind::Operator;
}

bool empieza_en_mayuscula(std::string_view text) {
  if (text.empty()) return false;
  const char32_t c = base::decode_utf8(text, 0).c;
  if (c >= 'A' && c <= 'Z') return true;
  if (c < 0xC0) return false;
  return unicode::is_uppercase(c);
}

std::optional<TokenKind> rust_kind(std::string_view kind, std::string_view parent,
                                   std::optional<std::string_view> field, std::string_view text) {
  using K = TokenKind;
  if (is_one_of(parent, {"char_literal", "string_literal", "raw_string_literal", "byte_string_literal"}))
    return K::String;
  // The third "/" of "///" and the "!" of "//!" are leaves under a doc marker, which is part of
  // the comment like the rest of it.
  if (is_comment_parent(parent) || is_one_of(parent, {"outer_doc_comment_marker", "inner_doc_comment_marker"}))
    return K::Comment;
  if (is_one_of(kind, {"as",     "async", "await",  "box",   "break",  "const",       "continue", "crate", "default",
                       "dyn",    "else",  "enum",   "extern", "fn",    "for",         "gen",      "if",    "impl",
                       "in",     "let",   "loop",   "macro_rules!",    "match",       "mod",      "move",  "mut",
                       "pub",    "ref",   "return", "self",  "Self",   "static",      "struct",   "super", "trait",
                       "try",    "type",  "union",  "unsafe", "use",   "where",       "while"}))
    return K::Keyword;
  if (is_one_of(kind, {"true", "false", "integer_literal", "float_literal", "boolean_literal"})) return K::Constant;
  if (is_one_of(kind, {"primitive_type", "type_identifier"})) return K::Type;
  if (is_one_of(kind, {"char_literal", "string_literal", "raw_string_literal", "byte_string_literal", "string_content",
                       "escape_sequence"}))
    return K::String;
  if (is_one_of(kind, {"line_comment", "block_comment", "doc_comment"})) return K::Comment;
  if (is_one_of(kind, {"field_identifier", "shorthand_field_identifier"})) return K::Identifier;
  if (kind == "identifier") {
    if (parent == "lifetime") return K::Type;
    if (is_one_of(parent, {"attribute", "macro_invocation", "macro_definition"})) return K::Function;
    if (field == "name" && is_one_of(parent, {"function_item", "function_signature_item"})) return K::Function;
    if (field == "function" && is_one_of(parent, {"call_expression", "generic_function"})) return K::Function;
    return empieza_en_mayuscula(text) ? K::Type : K::Identifier;
  }
  return simbolo(kind);
}

std::optional<TokenKind> python_kind(std::string_view kind, std::string_view parent,
                                     std::optional<std::string_view> field, std::string_view text) {
  using K = TokenKind;
  if (is_one_of(parent, {"string", "concatenated_string"})) return K::String;
  if (is_comment_parent(parent)) return K::Comment;
  if (is_one_of(kind, {"and",    "as",       "assert", "async", "await",  "break",  "case", "class",
                       "continue", "def",    "del",    "elif",  "else",   "except", "finally", "for",
                       "from",   "global",   "if",     "import", "in",    "is",     "lambda", "match",
                       "nonlocal", "not",    "or",     "pass",  "raise",  "return", "try",  "while",
                       "with",   "yield",    "True",   "False", "None"}))
    return K::Keyword;
  if (is_one_of(kind, {"true", "false", "none", "integer", "float"})) return K::Constant;
  if (kind == "type_conversion") return K::Type;
  if (is_one_of(kind, {"string", "string_start", "string_content", "string_end", "escape_sequence"})) return K::String;
  if (kind == "comment") return K::Comment;
  if (kind == "identifier") {
    if (field == "function" && parent == "call") return K::Function;
    if (parent == "type") return K::Type;
    if (parent == "decorator") return K::Function;
    if (field == "attribute" && parent == "attribute") return K::Identifier;
    if (field == "name" && parent == "class_definition") return K::Type;
    if (field == "name" && parent == "keyword_argument") return K::Identifier;
    if (field == "name" && parent == "function_definition") return K::Function;
    return empieza_en_mayuscula(text) ? K::Type : K::Identifier;
  }
  return simbolo(kind);
}

}  // namespace brisole_widget_text_editor_core::highlight
