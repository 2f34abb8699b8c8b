/*
 * Helpers behind the record types. A Unicode-aware trim makes blank and whitespace-only strings
 * count as unset, and fixed defaults and a theme-name lookup fill in values. AiConfig keeps a
 * principal profile (llm, labelled by principal_nombre or "principal") and named profiles in ias,
 * with roles and apps mapped to profile names in por_rol and por_app. Renaming and deleting keep
 * those maps in step, and resolve falls back to the principal for any name that is blank or not
 * found.
 */
#include <algorithm>
#include <tuple>

#include "fesk_config/record.h"

namespace fesk_config {

namespace {

// Code points of Unicode's White_Space set: ASCII tab to carriage return, space, NEL, no-break
// spaces, the U+2000 block and the line and paragraph separators.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the UTF-8 sequence at the start of `s`; the length is 0 when the
// bytes there are not a well-formed sequence (then nothing is trimmed).
std::pair<char32_t, std::size_t> decode_utf8(std::string_view s) {
  if (s.empty()) return {0, 0};
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = b(0);
  if (lead < 0x80) return {lead, 1};
  // The lead byte sets the length: 0xC0–0xDF gives 2, 0xE0–0xEF gives 3, 0xF0 and up gives 4. A
  // lone continuation byte (0x80–0xBF) is refused.
  std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (n == 0 || s.size() < n) return {0, 0};
  // 0x7F >> n keeps the payload bits of the lead byte. For C2 A0: 0xC2 & 0x1F = 0x02, then (0x02
  // << 6) | 0x20 = 0xA0, the no-break space.
  char32_t c = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (b(i) & 0x3F);
  }
  return {c, n};
}

}  // namespace

// Returns a view into the same text. Each end stops at the first non-white or malformed sequence.
std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    auto [c, n] = decode_utf8(text);
    if (n == 0 || !is_white_space(c)) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    // The last sequence starts at the last byte that is not a continuation byte.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto [c, n] = decode_utf8(text.substr(start));
    // The sequence must run exactly to the end: for "a\xC2\xA0", start moves from 2 to 1, decoding
    // gives length 2 = 3 − 1, and the space is trimmed. A truncated tail stops trimming.
    if (n != text.size() - start || !is_white_space(c)) break;
    text.remove_suffix(n);
  }
  return text;
}

// A blank backend means no LLM is configured.
bool LlmSettings::is_set() const { return !trim_white_space(backend).empty(); }

// A non-blank value is returned as a view into llamado, so it lives only as long as the record.
std::string_view VozSettings::effective_llamado() const {
  auto t = trim_white_space(llamado);
  return t.empty() ? std::string_view("vorte") : t;
}

// Case-sensitive comparison after trimming.
bool EntradaConfig::raton_natural() const { return trim_white_space(rueda_raton) == "natural"; }
bool EntradaConfig::touchpad_natural() const { return trim_white_space(rueda_touchpad) == "natural"; }

std::string default_theme_variant() { return "aurora"; }
std::string default_accent() { return "kolmir"; }
std::string default_lang() { return "es-PE"; }
std::map<std::string, bool> default_modules() {
  return {{"cuota", true}, {"dulsa", true}, {"lonte", true}, {"pelunda", true}, {"sarpik", true}, {"vorte", true}};
}

// Modules absent from the map count as enabled.
bool FeskConfig::module_enabled(std::string_view name) const {
  auto it = modules.find(std::string(name));
  return it == modules.end() || it->second;
}

void FeskConfig::toggle_module(std::string_view name) {
  auto [it, inserted] = modules.try_emplace(std::string(name), false);
  // An unlisted module is inserted as false: from implicitly enabled to disabled.
  if (!inserted) it->second = !it->second;
}

// fallback_ is not compared, so a fallback record equals any record with the same fields.
bool operator==(const FeskConfig& a, const FeskConfig& b) {
  auto tie = [](const FeskConfig& c) {
    return std::tie(c.theme_variant, c.accent, c.lang, c.timefmt_24h, c.confirmar_destructivas, c.modules,
                    c.dientes_outside, c.sidebar_docked, c.vorte_opacidad, c.wallpaper_provider,
                    c.wallpaper_interval_hours, c.wallpaper_kind, c.wallpaper_anim_path, c.wallpaper_procedural,
                    c.ai, c.cuota, c.entrada, c.pelunda, c.agente);
  };
  return tie(a) == tie(b);
}

std::optional<std::string> canonical_theme_name(std::string_view name) {
  // Only ASCII letters are lower-cased: "AURORA" gives "Aurora". Unknown or empty names give
  // nullopt.
  if (name.empty()) return std::nullopt;
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  static constexpr std::pair<std::string_view, std::string_view> kThemes[] = {
      {"aurora", "Aurora"}, {"sunset", "Sunset"}, {"light", "Light"}, {"dark", "Dark"}, {"morla", "Morla"}};
  for (auto [key, canonical] : kThemes)
    if (lower == key) return std::string(canonical);
  return std::nullopt;
}

// --- AI profiles ---

namespace {

// Returns the first match. Nothing here requires names to be unique.
NamedLlm* first_named(std::vector<NamedLlm>& ias, std::string_view nombre) {
  for (auto& p : ias)
    if (p.nombre == nombre) return &p;
  return nullptr;
}

const NamedLlm* first_named(const std::vector<NamedLlm>& ias, std::string_view nombre) {
  for (auto& p : ias)
    if (p.nombre == nombre) return &p;
  return nullptr;
}

}  // namespace

std::string AiConfig::principal_label() const {
  auto t = trim_white_space(principal_nombre);
  return t.empty() ? std::string("principal") : std::string(t);
}

std::vector<std::string> AiConfig::nombres() const {
  // The principal's label always comes first, then ias in order.
  std::vector<std::string> out{principal_label()};
  for (auto& p : ias) out.push_back(p.nombre);
  return out;
}

const LlmSettings* AiConfig::por_nombre(std::string_view nombre) const {
  // The principal's label is checked first, so a listed profile with the same name is never found
  // by name.
  if (nombre == principal_label()) return &llm;
  auto* p = first_named(ias, nombre);
  return p ? &p->llm : nullptr;
}

// Numbering starts at 2: with "IA" and "IA 2" both taken, the result is "IA 3". A blank base
// becomes "IA".
std::string AiConfig::nombre_ia_unico(std::string_view base) const {
  std::string b(trim_white_space(base));
  if (b.empty()) b = "IA";
  std::string label = principal_label();
  auto free = [&](const std::string& name) { return name != label && !first_named(ias, name); };
  if (free(b)) return b;
  // There are fewer profiles than candidates, so the search ends long before
  // the 32-bit counter could run out.
  for (std::uint32_t k = 2;; ++k) {
    std::string candidate = b + " " + std::to_string(k);
    if (free(candidate)) return candidate;
  }
}

std::string AiConfig::agregar_ia() {
  std::string name = nombre_ia_unico("IA");
  // The new profile starts with default settings.
  ias.push_back(NamedLlm{name, {}});
  return name;
}

std::optional<std::string> AiConfig::duplicar_ia(std::string_view nombre) {
  const LlmSettings* found = por_nombre(nombre);
  if (!found) return std::nullopt;
  LlmSettings copy = *found;  // before the append, which may move the profiles
  // The copy is named "<nombre> copia", numbered if that name is taken.
  std::string name = nombre_ia_unico(std::string(nombre) + " copia");
  ias.push_back(NamedLlm{name, std::move(copy)});
  return name;
}

bool AiConfig::eliminar_ia(std::string_view nombre_view) {
  std::string nombre(nombre_view);  // the view may be a profile's own name, erased below
  // The principal cannot be removed.
  if (nombre == principal_label()) return false;
  auto it = std::find_if(ias.begin(), ias.end(), [&](const NamedLlm& p) { return p.nombre == nombre; });
  if (it == ias.end()) return false;
  ias.erase(it);
  // Role and app entries naming the removed profile are dropped, so resolve uses the principal for
  // them.
  std::erase_if(por_rol, [&](const auto& entry) { return entry.second == nombre; });
  std::erase_if(por_app, [&](const auto& entry) { return entry.second == nombre; });
  return true;
}

bool AiConfig::renombrar_ia(std::string_view actual, std::string_view nuevo) {
  std::string t(trim_white_space(nuevo));
  if (t.empty()) return false;
  std::string old(actual);  // `actual` may view the very name this call changes
  std::string label = principal_label();
  // Keeping the same name is allowed. Any other name already in use is refused.
  if (t != actual && (t == label || first_named(ias, t))) return false;
  if (actual == label) {
    principal_nombre = t;
  } else {
    NamedLlm* p = first_named(ias, actual);
    if (!p) return false;
    p->nombre = t;
  }
  // Every role and app entry that named the old name now names the new one.
  for (auto* map : {&por_rol, &por_app})
    for (auto& [key, value] : *map)
      if (value == old) value = t;
  return true;
}

bool AiConfig::set_ia_campo(std::string_view nombre, std::string_view campo, std::string_view valor) {
  LlmSettings* target = nullptr;
  if (nombre == principal_label()) {
    target = &llm;
  } else if (NamedLlm* p = first_named(ias, nombre)) {
    target = &p->llm;
  } else {
    return false;
  }
  // Only these four fields can be set. Any other campo returns false and changes nothing.
  std::string* field = campo == "backend"    ? &target->backend
                       : campo == "model"    ? &target->model
                       : campo == "api_key"  ? &target->api_key
                       : campo == "endpoint" ? &target->endpoint
                                             : nullptr;
  if (!field) return false;
  *field = std::string(valor);
  return true;
}

bool AiConfig::hacer_principal(std::string_view nombre) {
  std::string label = principal_label();
  if (nombre == label) return false;
  auto it = std::find_if(ias.begin(), ias.end(), [&](const NamedLlm& p) { return p.nombre == nombre; });
  if (it == ias.end()) return false;
  // Swaps places: the chosen profile becomes principal, and the former principal, under its old
  // label, takes its slot. With principal "principal" and ias [A, B], choosing B gives principal B
  // and ias [A, "principal"].
  NamedLlm chosen = std::move(*it);
  auto index = ias.erase(it);
  NamedLlm former{label, std::move(llm)};
  llm = std::move(chosen.llm);
  principal_nombre = std::move(chosen.nombre);
  // erase returned the freed position, so the former principal lands at the chosen one's index.
  // Map entries need no change, since each name moves with its settings.
  ias.insert(index, std::move(former));
  return true;
}

const LlmSettings& AiConfig::resolve(std::optional<std::string_view> rol, std::optional<std::string_view> app) const {
  const std::string* target = nullptr;
  if (app) {
    if (auto it = por_app.find(std::string(*app)); it != por_app.end()) target = &it->second;
  }
  if (!target && rol) {
    if (auto it = por_rol.find(std::string(*rol)); it != por_rol.end()) target = &it->second;
  }
  // An app mapping wins over a role mapping. A blank name, the principal's label or an unknown
  // name gives the principal.
  if (!target || *target == principal_label() || trim_white_space(*target).empty()) return llm;
  auto* p = first_named(ias, *target);
  return p ? p->llm : llm;
}

}  // namespace fesk_config
