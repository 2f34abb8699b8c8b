#include "rope/rope.h"

#include <algorithm>
#include <utility>

#include "base/fatal.h"
#include "base/utf8.h"

namespace rope {

namespace {

// Chunks are cut at this many bytes when built; edits that leave a chunk below kMinChunk take a
// neighbour in, so a long run of deletions does not leave the tree full of slivers.
constexpr std::size_t kChunk = 1024;
constexpr std::size_t kMinChunk = 256;

using base::is_utf8_continuation;
using base::utf8_valid_length;

// Decodes the well-formed scalar value starting at s[i].
char32_t decode(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return b0;
  auto cont = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
  if (b0 < 0xE0) return (static_cast<char32_t>(b0 & 0x1F) << 6) | cont(1);
  if (b0 < 0xF0) return (static_cast<char32_t>(b0 & 0x0F) << 12) | (cont(1) << 6) | cont(2);
  return (static_cast<char32_t>(b0 & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

// Whether the code point at byte i (a lead byte) ends a line, given the rest of its chunk: a CR
// directly followed by LF is not a break of its own (the LF is).
bool ends_break(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  switch (b) {
    case 0x0A: case 0x0B: case 0x0C: return true;
    case 0x0D: return i + 1 >= s.size() || s[i + 1] != '\n';
    case 0xC2: return i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85;
    case 0xE2:
      return i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
             (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9);
    default: return false;
  }
}

// Byte offset of char k of a chunk (k <= its char count).
std::size_t byte_of_char(std::string_view s, std::uint64_t k) {
  std::size_t i = 0;
  while (k > 0 && i < s.size()) {
    ++i;
    while (i < s.size() && is_utf8_continuation(static_cast<unsigned char>(s[i]))) ++i;
    --k;
  }
  return i;
}

std::uint64_t chars_in(std::string_view s) {
  std::uint64_t n = 0;
  for (char c : s) n += !is_utf8_continuation(static_cast<unsigned char>(c));
  return n;
}

// Breaks that end before byte `end` of the chunk (see ends_break for CR LF).
std::uint64_t breaks_before(std::string_view s, std::size_t end) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < end; ++i)
    if (ends_break(s, i)) ++n;
  return n;
}

// Byte just after the chunk's l-th break (1-based); the chunk holds at least l breaks.
std::size_t byte_after_break(std::string_view s, std::uint64_t l) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!ends_break(s, i)) continue;
    if (--l == 0) {
      std::size_t j = i + 1;
      while (j < s.size() && is_utf8_continuation(static_cast<unsigned char>(s[j]))) ++j;
      return j;
    }
  }
  return s.size();
}

}  // namespace

Summary summarize(std::string_view text) {
  Summary sum;
  sum.bytes = text.size();
  sum.chars = chars_in(text);
  sum.breaks = breaks_before(text, text.size());
  sum.line_feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  return sum;
}

std::string well_formed(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = utf8_valid_length(text, i);
    if (n == 0) break;
    i += n;
  }
  if (i == text.size()) return std::string(text);
  out.reserve(text.size() + 16);
  out.append(text.substr(0, i));
  while (i < text.size()) {
    const std::size_t n = utf8_valid_length(text, i);
    if (n == 0) {
      out.append("\xEF\xBF\xBD");
      // One replacement per maximal ill-formed prefix: skip the lead byte and its stray tail.
      ++i;
      while (i < text.size() && is_utf8_continuation(static_cast<unsigned char>(text[i])) && utf8_valid_length(text, i) == 0)
        ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

struct Rope::Node {
  std::string chunk;
  Summary own;
  Summary sum;
  std::uint64_t count = 1;  // nodes in the subtree
  std::uint32_t priority = 0;
  std::unique_ptr<Node> left, right;
};

namespace {

using Node = Rope::Node;
using Ptr = std::unique_ptr<Node>;

void add(Summary& to, const Summary& s) {
  to.bytes += s.bytes;
  to.chars += s.chars;
  to.breaks += s.breaks;
  to.line_feeds += s.line_feeds;
}

void update(Node& n) {
  n.sum = n.own;
  n.count = 1;
  for (const Node* c : {n.left.get(), n.right.get()}) {
    if (!c) continue;
    add(n.sum, c->sum);
    n.count += c->count;
  }
}

std::uint64_t count_of(const Ptr& p) { return p ? p->count : 0; }

std::uint32_t next_priority(std::uint64_t& seed) {
  seed ^= seed << 13;
  seed ^= seed >> 7;
  seed ^= seed << 17;
  return static_cast<std::uint32_t>(seed >> 32);
}

Ptr merge(Ptr a, Ptr b) {
  if (!a) return b;
  if (!b) return a;
  if (a->priority >= b->priority) {
    a->right = merge(std::move(a->right), std::move(b));
    update(*a);
    return a;
  }
  b->left = merge(std::move(a), std::move(b->left));
  update(*b);
  return b;
}

// Splits off the first k chunks.
std::pair<Ptr, Ptr> split_rank(Ptr t, std::uint64_t k) {
  if (!t) return {nullptr, nullptr};
  const std::uint64_t lc = count_of(t->left);
  if (k <= lc) {
    auto [a, b] = split_rank(std::move(t->left), k);
    t->left = std::move(b);
    update(*t);
    return {std::move(a), std::move(t)};
  }
  auto [a, b] = split_rank(std::move(t->right), k - lc - 1);
  t->right = std::move(a);
  update(*t);
  return {std::move(t), std::move(b)};
}

void collect(const Node* n, std::string& out) {
  if (!n) return;
  collect(n->left.get(), out);
  out.append(n->chunk);
  collect(n->right.get(), out);
}

void collect_range(const Node* n, std::uint64_t base, std::uint64_t a, std::uint64_t b, std::string& out) {
  if (!n || b <= base || a >= base + n->sum.chars) return;
  const std::uint64_t lc = n->left ? n->left->sum.chars : 0;
  collect_range(n->left.get(), base, a, b, out);
  const std::uint64_t start = base + lc, end = start + n->own.chars;
  if (a < end && b > start) {
    const std::uint64_t from = a > start ? a - start : 0;
    const std::uint64_t to = (b < end ? b : end) - start;
    const std::size_t bf = byte_of_char(n->chunk, from);
    const std::size_t bt = byte_of_char(n->chunk, to);
    out.append(std::string_view(n->chunk).substr(bf, bt - bf));
  }
  collect_range(n->right.get(), end, a, b, out);
}

// Builds a treap of chunks from well-formed text in one pass: chunks are cut on char boundaries
// and never between the CR and LF of a pair, then linked as a Cartesian tree by priority.
Ptr build(std::string_view s, std::uint64_t& seed) {
  std::vector<Ptr> stack;
  // Pops the stack's nodes while `pops` holds, each becoming the right child of the one below it;
  // the subtree they make.
  auto pop_spine = [&stack](auto pops) {
    Ptr last;
    while (!stack.empty() && pops(*stack.back())) {
      Ptr top = std::move(stack.back());
      stack.pop_back();
      if (last) {
        top->right = std::move(last);
        update(*top);
      }
      last = std::move(top);
    }
    return last;
  };
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t p = i + kChunk < s.size() ? i + kChunk : s.size();
    while (p > i && p < s.size() && is_utf8_continuation(static_cast<unsigned char>(s[p]))) --p;
    if (p < s.size() && s[p] == '\n' && s[p - 1] == '\r') ++p;
    auto n = std::make_unique<Node>();
    n->chunk.assign(s.substr(i, p - i));
    n->own = summarize(n->chunk);
    n->priority = next_priority(seed);
    update(*n);
    n->left = pop_spine([&](const Node& top) { return top.priority < n->priority; });
    update(*n);
    stack.push_back(std::move(n));
    i = p;
  }
  return pop_spine([](const Node&) { return true; });
}

char first_byte(const Node* n) {
  while (n->left) n = n->left.get();
  return n->chunk.front();
}
char last_byte(const Node* n) {
  while (n->right) n = n->right.get();
  return n->chunk.back();
}

void pop_front_byte(Ptr& t) {
  if (t->left) {
    pop_front_byte(t->left);
  } else {
    t->chunk.erase(0, 1);
    if (t->chunk.empty()) {
      t = std::move(t->right);
      return;
    }
    t->own = summarize(t->chunk);
  }
  update(*t);
}

void push_back_byte(Node& t, char c) {
  if (t.right) {
    push_back_byte(*t.right, c);
  } else {
    t.chunk.push_back(c);
    t.own = summarize(t.chunk);
  }
  update(t);
}

// Concatenates, moving an LF that would follow a chunk-final CR into that chunk, so a pair
// is always counted once by the chunk that holds it.
Ptr join(Ptr a, Ptr b) {
  if (a && b && last_byte(a.get()) == '\r' && first_byte(b.get()) == '\n') {
    pop_front_byte(b);
    push_back_byte(*a, '\n');
  }
  return merge(std::move(a), std::move(b));
}

struct Located {
  const Node* node = nullptr;
  std::uint64_t rank = 0;
  Summary start;  // totals before the node's chunk
};

// The chunk holding char c: start <= c < end, or start < c <= end with `left_edge` (so an offset
// on a seam names the chunk before it). The tree is not empty and c is in range.
Located locate(const Node* n, std::uint64_t c, bool left_edge) {
  Located out;
  while (n) {
    const Summary l = n->left ? n->left->sum : Summary{};
    const bool go_left = left_edge ? c <= l.chars : c < l.chars;
    if (go_left && n->left) {
      n = n->left.get();
      continue;
    }
    const std::uint64_t lc = count_of(n->left);
    c -= l.chars;
    const bool here = left_edge ? c <= n->own.chars : c < n->own.chars;
    if (here || !n->right) {
      out.node = n;
      out.rank += lc;
      add(out.start, l);
      return out;
    }
    c -= n->own.chars;
    out.rank += lc + 1;
    add(out.start, l);
    add(out.start, n->own);
    n = n->right.get();
  }
  return out;
}

// Edits strictly inside one chunk keep its first and last chars, so no seam changes and only
// the totals on the path to the root need updating. Replaces chars [from, to) of the subtree's
// text with `add` when that lies inside one chunk and the chunk stays within its size bounds;
// false (and nothing changed) otherwise.
bool edit_inside(Node& n, std::uint64_t from, std::uint64_t to, std::string_view add) {
  const std::uint64_t lc = n.left ? n.left->sum.chars : 0;
  bool done = false;
  if (from < lc) {
    done = n.left && edit_inside(*n.left, from, to, add);
  } else if (from < lc + n.own.chars) {
    const std::uint64_t a = from - lc, b = to - lc;
    if (a == 0 || b >= n.own.chars) return false;
    const std::size_t ba = byte_of_char(n.chunk, a);
    const std::size_t bb = ba + byte_of_char(std::string_view(n.chunk).substr(ba), b - a);
    const std::size_t size = n.chunk.size() - (bb - ba) + add.size();
    if (size > kChunk || size < kMinChunk) return false;
    n.chunk.replace(ba, bb - ba, add);
    n.own = summarize(n.chunk);
    done = true;
  } else {
    const std::uint64_t skip = lc + n.own.chars;
    done = n.right && edit_inside(*n.right, from - skip, to - skip, add);
  }
  if (done) update(n);
  return done;
}

Ptr copy_tree(const Node* n) {
  if (!n) return nullptr;
  auto c = std::make_unique<Node>();
  c->chunk = n->chunk;
  c->own = n->own;
  c->sum = n->sum;
  c->count = n->count;
  c->priority = n->priority;
  c->left = copy_tree(n->left.get());
  c->right = copy_tree(n->right.get());
  return c;
}

bool check_node(const Node* n, std::vector<const Node*>& order) {
  if (!n) return true;
  if (n->chunk.empty() || n->chunk.size() > kChunk + 4) return false;
  if (!(n->own == summarize(n->chunk))) return false;
  for (const Node* c : {n->left.get(), n->right.get()})
    if (c && c->priority > n->priority) return false;
  if (!check_node(n->left.get(), order)) return false;
  order.push_back(n);
  if (!check_node(n->right.get(), order)) return false;
  Summary sum = n->own;
  std::uint64_t count = 1;
  for (const Node* c : {n->left.get(), n->right.get()}) {
    if (!c) continue;
    add(sum, c->sum);
    count += c->count;
  }
  return sum == n->sum && count == n->count;
}

}  // namespace

Rope::Rope() = default;
Rope::Rope(std::string_view text) { root_ = build(well_formed(text), seed_); }
Rope::Rope(const Rope& other) : root_(copy_tree(other.root_.get())), seed_(other.seed_) {}
Rope& Rope::operator=(const Rope& other) {
  if (this != &other) {
    root_ = copy_tree(other.root_.get());
    seed_ = other.seed_;
  }
  return *this;
}
Rope::Rope(Rope&&) noexcept = default;
Rope& Rope::operator=(Rope&&) noexcept = default;
Rope::~Rope() = default;

Summary Rope::summary() const { return root_ ? root_->sum : Summary{}; }

std::uint64_t Rope::char_to_byte(std::uint64_t c) const {
  const Summary s = summary();
  if (c >= s.chars) return s.bytes;
  const Located at = locate(root_.get(), c, false);
  return at.start.bytes + byte_of_char(at.node->chunk, c - at.start.chars);
}

std::uint64_t Rope::char_to_line(std::uint64_t c) const {
  const Summary s = summary();
  if (c >= s.chars) return s.breaks;
  const Located at = locate(root_.get(), c, false);
  return at.start.breaks + breaks_before(at.node->chunk, byte_of_char(at.node->chunk, c - at.start.chars));
}

namespace {
// The chunk holding the k-th unit (counting from 1) of one of the totals (bytes, breaks, line
// feeds), the totals before that chunk and k within it; the tree holds at least k such units.
struct Nth {
  const Node* node = nullptr;
  Summary before;
  std::uint64_t k = 0;
};

Nth nth(const Node* n, std::uint64_t k, std::uint64_t Summary::*total) {
  Nth out;
  while (n) {
    const Summary l = n->left ? n->left->sum : Summary{};
    if (n->left && k <= l.*total) {
      n = n->left.get();
      continue;
    }
    k -= l.*total;
    add(out.before, l);
    if (k <= n->own.*total || !n->right) {
      out.node = n;
      out.k = k;
      return out;
    }
    k -= n->own.*total;
    add(out.before, n->own);
    n = n->right.get();
  }
  return out;
}

// Totals before line `line` starts, 0 < line <= breaks.
Summary line_start(const Node* n, std::uint64_t line) {
  const Nth at = nth(n, line, &Summary::breaks);
  const std::size_t b = byte_after_break(at.node->chunk, at.k);
  Summary out;
  out.bytes = at.before.bytes + b;
  out.chars = at.before.chars + chars_in(std::string_view(at.node->chunk).substr(0, b));
  return out;
}
}  // namespace

std::uint64_t Rope::line_to_char(std::uint64_t line) const {
  const Summary s = summary();
  if (line == 0) return 0;
  if (line > s.breaks) return s.chars;
  return line_start(root_.get(), line).chars;
}

std::uint64_t Rope::line_to_byte(std::uint64_t line) const {
  const Summary s = summary();
  if (line == 0) return 0;
  if (line > s.breaks) return s.bytes;
  return line_start(root_.get(), line).bytes;
}

char32_t Rope::char_at(std::uint64_t c) const {
  if (c >= len_chars()) base::fatal("rope: char_at past the end of the text");
  const Located at = locate(root_.get(), c, false);
  return decode(at.node->chunk, byte_of_char(at.node->chunk, c - at.start.chars));
}

std::uint64_t Rope::line_feeds_before(std::uint64_t byte) const {
  const Summary s = summary();
  if (byte >= s.bytes) return s.line_feeds;
  const Nth at = nth(root_.get(), byte + 1, &Summary::bytes);
  const std::string_view chunk = at.node->chunk;
  const auto end = chunk.begin() + static_cast<std::ptrdiff_t>(byte - at.before.bytes);
  return at.before.line_feeds + static_cast<std::uint64_t>(std::count(chunk.begin(), end, '\n'));
}

std::uint64_t Rope::byte_after_line_feed(std::uint64_t n) const {
  const Summary s = summary();
  if (n == 0) return 0;
  if (n > s.line_feeds) return s.bytes;
  const Nth at = nth(root_.get(), n, &Summary::line_feeds);
  std::size_t i = 0;
  for (std::uint64_t k = at.k;; ++i)
    if (at.node->chunk[i] == '\n' && --k == 0) break;
  return at.before.bytes + i + 1;
}

Rope::Piece Rope::chunk_at_byte(std::uint64_t byte) const {
  const Summary s = summary();
  if (byte >= s.bytes) return {{}, s.bytes};
  const Nth at = nth(root_.get(), byte + 1, &Summary::bytes);
  return {at.node->chunk, at.before.bytes};
}

std::string Rope::slice(std::uint64_t start, std::uint64_t end) const {
  std::string out;
  if (start >= end) return out;
  collect_range(root_.get(), 0, start, end, out);
  return out;
}

std::string Rope::text() const {
  std::string out;
  out.reserve(len_bytes());
  collect(root_.get(), out);
  return out;
}

void Rope::insert(std::uint64_t c, std::string_view text) {
  if (c > len_chars()) base::fatal("rope: insert past the end of the text");
  const std::string add = well_formed(text);
  if (add.empty()) return;
  if (!root_) {
    root_ = build(add, seed_);
    return;
  }
  if (edit_inside(*root_, c, c, add)) return;
  const Located at = locate(root_.get(), c, c > 0);
  auto [left, rest] = split_rank(std::move(root_), at.rank);
  auto [mid, right] = split_rank(std::move(rest), 1);
  std::string s = std::move(mid->chunk);
  mid.reset();
  s.insert(byte_of_char(s, c - at.start.chars), add);
  if (s.size() < kMinChunk && right) {
    auto [next, tail] = split_rank(std::move(right), 1);
    s.append(next->chunk);
    right = std::move(tail);
  }
  root_ = join(join(std::move(left), build(s, seed_)), std::move(right));
}

void Rope::remove(std::uint64_t start, std::uint64_t end) {
  if (end > len_chars() || start > end) base::fatal("rope: remove outside the text");
  if (start == end) return;
  if (edit_inside(*root_, start, end, {})) return;
  const Located a = locate(root_.get(), start, false);
  const Located b = locate(root_.get(), end - 1, false);
  auto [left, rest] = split_rank(std::move(root_), a.rank);
  auto [mid, right] = split_rank(std::move(rest), b.rank - a.rank + 1);
  std::string s;
  collect(mid.get(), s);
  mid.reset();
  const std::size_t from = byte_of_char(s, start - a.start.chars);
  const std::size_t to = from + byte_of_char(std::string_view(s).substr(from), end - start);
  s.erase(from, to - from);
  if (s.size() < kMinChunk && left) {
    const std::uint64_t keep = left->count - 1;
    auto [head, prev] = split_rank(std::move(left), keep);
    s.insert(0, prev->chunk);
    left = std::move(head);
  }
  if (s.size() < kMinChunk && right) {
    auto [next, tail] = split_rank(std::move(right), 1);
    s.append(next->chunk);
    right = std::move(tail);
  }
  root_ = join(join(std::move(left), build(s, seed_)), std::move(right));
}

bool Rope::check() const {
  std::vector<const Node*> order;
  if (!check_node(root_.get(), order)) return false;
  for (std::size_t i = 1; i < order.size(); ++i)
    if (order[i - 1]->chunk.back() == '\r' && order[i]->chunk.front() == '\n') return false;
  return true;
}

std::size_t Rope::chunk_count() const { return root_ ? root_->count : 0; }

}  // namespace rope
