// Reading records from JSON and writing them back, by one set of rules for
// every record: each record lists its keys once, in declaration order, and
// the reader and the writer walk that list.
#include <concepts>
#include <limits>
#include <type_traits>

#include "fesk_config/record.h"
#include "raw.h"

namespace fesk_config {

// Writing policy of one key.
enum class Emit { Always, WhenSet, WhenNotEmpty };

// Each record type specializes this template with a `name` used in error texts, a `sequence_form`
// flag, and a `fields(record, f)` that calls `f(key, field, emit)` once per key in a fixed order;
// a type with no specialization does not satisfy the Record concept below.
template <class R>
struct Table;

template <>
struct Table<FeskConfig> {
  static constexpr std::string_view name = "FeskConfig";
  static constexpr bool sequence_form = true;
  // `Rec` is deduced as const for the writer and non-const for the reader, so one list of keys
  // serves both directions and they cannot drift apart.
  template <class Rec, class F>
  static void fields(Rec& r, F&& f) {
    f("theme_variant", r.theme_variant, Emit::Always);
    f("accent", r.accent, Emit::Always);
    f("lang", r.lang, Emit::Always);
    f("timefmt_24h", r.timefmt_24h, Emit::Always);
    f("confirmar_destructivas", r.confirmar_destructivas, Emit::Always);
    f("modules", r.modules, Emit::Always);
    f("dientes_outside", r.dientes_outside, Emit::Always);
    f("sidebar_docked", r.sidebar_docked, Emit::Always);
    // The field is std::uint8_t, so the reader accepts only 0 to 255; 300 fails with "invalid
    // value: integer 300, expected an integer from 0 to 255 at `vorte_opacidad`".
    f("vorte_opacidad", r.vorte_opacidad, Emit::Always);
    f("wallpaper_provider", r.wallpaper_provider, Emit::Always);
    f("wallpaper_interval_hours", r.wallpaper_interval_hours, Emit::Always);
    f("wallpaper_kind", r.wallpaper_kind, Emit::Always);
    f("wallpaper_anim_path", r.wallpaper_anim_path, Emit::Always);
    f("wallpaper_procedural", r.wallpaper_procedural, Emit::Always);
    f("ai", r.ai, Emit::Always);
    f("cuota", r.cuota, Emit::Always);
    f("entrada", r.entrada, Emit::Always);
    f("pelunda", r.pelunda, Emit::Always);
    f("agente", r.agente, Emit::Always);
  }
};

template <>
struct Table<EntradaConfig> {
  static constexpr std::string_view name = "EntradaConfig";
  static constexpr bool sequence_form = true;
  template <class Rec, class F>
  static void fields(Rec& r, F&& f) {
    f("rueda_raton", r.rueda_raton, Emit::Always);
    f("rueda_touchpad", r.rueda_touchpad, Emit::Always);
  }
};

template <>
struct Table<CuotaSettings> {
  static constexpr std::string_view name = "CuotaSettings";
  static constexpr bool sequence_form = true;
  template <class Rec, class F>
  static void fields(Rec& r, F&& f) {
    f("certificador_bin", r.certificador_bin, Emit::Always);
    f("historias", r.historias, Emit::Always);
  }
};

template <>
struct Table<PelundaSettings> {
  static constexpr std::string_view name = "PelundaSettings";
  static constexpr bool sequence_form = true;
  template <class Rec, class F>
  static void fields(Rec& r, F&& f) {
    f("reactiva", r.reactiva, Emit::Always);
    f("titila_idle", r.titila_idle, Emit::Always);
  }
};

template <>
struct Table<AgenteSettings> {
  static constexpr std::string_view name = "AgenteSettings";
  static constexpr bool sequence_form = true;
  template <class Rec, class F>
  static void fields(Rec& r, F&& f) {
    f("perfil", r.perfil, Emit::Always);
    // WhenSet leaves an unset optional out of the written object; on reading, an absent key keeps
    // nullopt and an explicit null resets it.
    f("observe", r.observe, Emit::WhenSet);
    f("compositor", r.compositor, Emit::WhenSet);
    f("control_plane", r.control_plane, Emit::WhenSet);
    f("deploy", r.deploy, Emit::WhenSet);
    f("unit_restart", r.unit_restart, Emit::WhenSet);
    f("identity_bus", r.identity_bus, Emit::WhenSet);
    f("network", r.network, Emit::WhenSet);
    f("root", r.root, Emit::WhenSet);
    f("vencimiento", r.vencimiento, Emit::Always);
    f("sesion", r.sesion, Emit::Always);
    f("concedido_en", r.concedido_en, Emit::Always);
    f("revocado", r.revocado, Emit::Always);
    f("exigir_firma", r.exigir_firma, Emit::Always);
    f("autoridades", r.autoridades, Emit::Always);
    f("concesion_path", r.concesion_path, Emit::Always);
    // WhenNotEmpty leaves an empty list out of the written object; reading a missing key keeps the
    // empty default.
    f("escritorios", r.escritorios, Emit::WhenNotEmpty);
    f("unidades", r.unidades, Emit::WhenNotEmpty);
    f("deploy_origenes", r.deploy_origenes, Emit::WhenNotEmpty);
    f("deploy_destinos", r.deploy_destinos, Emit::WhenNotEmpty);
    f("equipos", r.equipos, Emit::WhenNotEmpty);
  }
};

template <>
struct Table<AiConfig> {
  static constexpr std::string_view name = "AiConfig";
  static constexpr bool sequence_form = true;
  template <class Rec, class F>
  static void fields(Rec& r, F&& f) {
    f("llm", r.llm, Emit::Always);
    f("principal_nombre", r.principal_nombre, Emit::Always);
    f("ias", r.ias, Emit::WhenNotEmpty);
    f("por_rol", r.por_rol, Emit::WhenNotEmpty);
    f("por_app", r.por_app, Emit::WhenNotEmpty);
    f("semantic", r.semantic, Emit::Always);
    f("voz", r.voz, Emit::Always);
  }
};

template <>
struct Table<LlmSettings> {
  static constexpr std::string_view name = "LlmSettings";
  static constexpr bool sequence_form = true;
  template <class Rec, class F>
  static void fields(Rec& r, F&& f) {
    f("backend", r.backend, Emit::Always);
    f("model", r.model, Emit::Always);
    f("api_key", r.api_key, Emit::Always);
    f("endpoint", r.endpoint, Emit::Always);
    f("alcance", r.alcance, Emit::Always);
  }
};

// A profile is one flat object: its name beside the settings' own keys.
template <>
struct Table<NamedLlm> {
  static constexpr std::string_view name = "NamedLlm";
  // With `sequence_form` false, a profile must be an object; an array gives "invalid type: an
  // array, expected struct NamedLlm".
  static constexpr bool sequence_form = false;
  template <class Rec, class F>
  static void fields(Rec& r, F&& f) {
    f("nombre", r.nombre, Emit::Always);
    // The same `f` walks the settings' keys, so "nombre" is index 0 and "backend" is index 1 of
    // one flat list, and the writer puts all six keys into one object.
    Table<LlmSettings>::fields(r.llm, f);
  }
};

template <>
struct Table<VozSettings> {
  static constexpr std::string_view name = "VozSettings";
  static constexpr bool sequence_form = true;
  template <class Rec, class F>
  static void fields(Rec& r, F&& f) {
    f("stt", r.stt, Emit::Always);
    f("tts", r.tts, Emit::Always);
    f("llamado", r.llamado, Emit::Always);
    f("wake", r.wake, Emit::Always);
    f("manos_libres", r.manos_libres, Emit::Always);
  }
};

template <>
struct Table<SemanticSettings> {
  static constexpr std::string_view name = "SemanticSettings";
  static constexpr bool sequence_form = true;
  template <class Rec, class F>
  static void fields(Rec& r, F&& f) {
    f("enabled", r.enabled, Emit::Always);
    f("socket", r.socket, Emit::Always);
    f("dim", r.dim, Emit::Always);
  }
};

// The concept picks the record overloads of `read` and `write` over the string, boolean, integer,
// map and vector overloads.
template <class T>
concept Record = requires { Table<T>::name; };

namespace {

using detail::Raw;
using Kind = Raw::Kind;

// The kind of a value as error texts name it. Values themselves are never
// quoted: a wrong value may sit where a secret belongs.
std::string describe(const Raw& v) {
  // Only the kind is named; the value itself never reaches the message.
  switch (v.kind) {
    case Kind::Null: return "null";
    case Kind::Boolean: return "a boolean";
    case Kind::Signed:
    case Kind::Unsigned: return "an integer";
    case Kind::Float: return "a floating-point number";
    case Kind::String: return "a string";
    case Kind::Array: return "an array";
    case Kind::Object: return "an object";
  }
  return "a value";
}

// Holds the error of the first failed read, and in `path_` the steps to the value being read.
// Joined, the steps give a place such as "ai.ias[0].backend".
class Reader {
 public:
  JsonError error;

  bool read(const Raw& v, std::string& out) {
    if (v.kind != Kind::String) return type_error(v, "a string");
    out = v.text;
    return true;
  }

  bool read(const Raw& v, bool& out) {
    if (v.kind != Kind::Boolean) return type_error(v, "a boolean");
    out = v.boolean;
    return true;
  }

  // Only an Unsigned value within T's range is taken. A negative integer is an invalid value
  // rather than an invalid type, and 6.0 is an invalid type, since floating-point numbers are
  // never narrowed.
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  bool read(const Raw& v, T& out) {
    constexpr std::uint64_t max = std::numeric_limits<T>::max();
    std::string expected = "an integer from 0 to " + std::to_string(max);
    if (v.kind == Kind::Unsigned && v.unsigned_value <= max) {
      out = static_cast<T>(v.unsigned_value);
      return true;
    }
    if (v.kind == Kind::Unsigned)
      return fail("invalid value", "invalid value: integer " + std::to_string(v.unsigned_value) + ", expected " + expected);
    if (v.kind == Kind::Signed)
      return fail("invalid value", "invalid value: integer " + std::to_string(v.signed_value) + ", expected " + expected);
    return type_error(v, expected);
  }

  // Null is accepted here and clears the field, unlike the plain boolean overload, which refuses
  // null.
  bool read(const Raw& v, std::optional<bool>& out) {
    if (v.kind == Kind::Null) {
      out.reset();
      return true;
    }
    if (v.kind != Kind::Boolean) return type_error(v, "a boolean or null");
    out = v.boolean;
    return true;
  }

  template <class V>
  bool read(const Raw& v, std::map<std::string, V>& out) {
    // A fresh map is filled and moved into `out` only at the end, so a failing member leaves `out`
    // as it was.
    if (v.kind != Kind::Object) return type_error(v, "a map");
    std::map<std::string, V> result;
    for (auto& [key, member] : v.members) {
      V value{};
      // On failure the step is not popped; `fail` has already put it into the error text.
      path_.push_back("." + key);
      if (!read(member, value)) return false;
      path_.pop_back();
      result.insert_or_assign(key, std::move(value));  // a repeated name keeps its last value
    }
    out = std::move(result);
    return true;
  }

  template <class V>
  bool read(const Raw& v, std::vector<V>& out) {
    if (v.kind != Kind::Array) return type_error(v, "a sequence");
    std::vector<V> result;
    result.reserve(v.elements.size());
    for (std::size_t i = 0; i < v.elements.size(); ++i) {
      V value{};
      path_.push_back("[" + std::to_string(i) + "]");
      if (!read(v.elements[i], value)) return false;
      path_.pop_back();
      result.push_back(std::move(value));
    }
    out = std::move(result);
    return true;
  }

  template <Record R>
  bool read(const Raw& v, R& out) {
    R record{};
    std::vector<std::string_view> keys;
    // This first pass only collects the keys in table order, so that a JSON key can be turned into
    // an index.
    Table<R>::fields(record, [&](std::string_view key, auto&, Emit) { keys.push_back(key); });

    // Reads `value` into the field at `index` of the table.
    auto read_field = [&](std::size_t index, const Raw& value) {
      std::size_t at = 0;
      bool ok = true;
      // The first step has no leading dot, so nested steps join as "ai" then ".llm" into "ai.llm".
      path_.push_back(path_.empty() ? std::string(keys[index]) : "." + std::string(keys[index]));
      // The fields have different types and cannot be indexed directly, so the table is walked
      // again and only the field whose running count equals `index` is read.
      Table<R>::fields(record, [&](std::string_view, auto& field, Emit) {
        if (at++ == index) ok = read(value, field);
      });
      if (ok) path_.pop_back();
      return ok;
    };

    if (v.kind == Kind::Object) {
      // The raw value of JSON text may still hold a key twice; within the table a repeat fails,
      // e.g. {"lang":"es","lang":"en"} gives "duplicate field `lang`". Keys outside the table may
      // repeat freely.
      std::vector<bool> seen(keys.size(), false);
      for (auto& [key, member] : v.members) {
        std::size_t index = 0;
        while (index < keys.size() && keys[index] != key) ++index;
        // A table key that is missing from the object keeps the value of `R record{}`, the
        // record's default.
        if (index == keys.size()) continue;  // outside the table: skipped with its value
        if (seen[index]) return fail("duplicate field", "duplicate field `" + key + "`");
        seen[index] = true;
        if (!read_field(index, member)) return false;
      }
    } else if (v.kind == Kind::Array && Table<R>::sequence_form) {
      // Elements map to keys by position, and fewer elements than keys is allowed: for
      // PelundaSettings, [false] sets `reactiva` to false and keeps `titila_idle` true, while
      // three elements fail with "invalid length 3".
      if (v.elements.size() > keys.size())
        return fail("invalid length", "invalid length " + std::to_string(v.elements.size()) +
                                          ", expected fewer elements in array");
      for (std::size_t i = 0; i < v.elements.size(); ++i)
        if (!read_field(i, v.elements[i])) return false;
    } else {
      return type_error(v, "struct " + std::string(Table<R>::name));
    }
    // `out` changes only after every field has read, so a failure leaves the caller's record
    // untouched.
    out = std::move(record);
    return true;
  }

 private:
  bool type_error(const Raw& v, const std::string& expected) {
    return fail("invalid type", "invalid type: " + describe(v) + ", expected " + expected);
  }

  // The place is appended at the moment of failure, e.g. "invalid type: a string, expected a
  // boolean at `pelunda.reactiva`"; line and column stay 0 because a Raw value carries no place in
  // a text.
  bool fail(std::string kind, std::string message) {
    if (!path_.empty()) {
      std::string where;
      for (auto& part : path_) where += part;
      message += " at `" + where + "`";
    }
    error = JsonError{std::move(kind), std::move(message)};
    return false;
  }

  std::vector<std::string> path_;
};

Json write(const std::string& s) { return Json(s); }
Json write(bool b) { return Json(b); }
template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>)
Json write(T n) {
  return Json(n);
}
// An unset optional becomes null; under WhenSet, `left_out` drops it before this is reached.
Json write(const std::optional<bool>& b) { return b ? Json(*b) : Json(); }
// Declared ahead so that the map and vector writers, which come first, can call the record writer
// for nested records such as the profiles in `ias`.
template <Record R>
Json write(const R& record);
template <class V>
Json write(const std::map<std::string, V>& map) {
  Json::Object out;
  for (auto& [k, v] : map) out.emplace(k, write(v));
  return Json(std::move(out));
}
template <class V>
Json write(const std::vector<V>& list) {
  Json::Array out;
  out.reserve(list.size());
  for (auto& v : list) out.push_back(write(v));
  return Json(std::move(out));
}

// `if constexpr` makes WhenSet apply only to types with has_value() and WhenNotEmpty only to types
// with empty(); every other pairing, Always included, writes the field.
template <class T>
bool left_out(const T& field, Emit emit) {
  if constexpr (requires { field.has_value(); }) {
    if (emit == Emit::WhenSet) return !field.has_value();
  }
  if constexpr (requires { field.empty(); }) {
    if (emit == Emit::WhenNotEmpty) return field.empty();
  }
  return false;
}

template <Record R>
Json write(const R& record) {
  Json::Object out;
  Table<R>::fields(record, [&](std::string_view key, const auto& field, Emit emit) {
    // Json::Object is a std::map, so the written keys come out in byte order, not in table order.
    if (!left_out(field, emit)) out.insert_or_assign(std::string(key), write(field));
  });
  return Json(std::move(out));
}

}  // namespace

template <class R>
std::expected<R, JsonError> from_json(const Json& value) {
  Reader reader;
  R record{};
  // The generic value is first turned into the Raw form and then read by the same Reader as text.
  // Its objects hold each key once, so the duplicate check cannot fire on this path.
  if (!reader.read(detail::to_raw(value), record)) return std::unexpected(std::move(reader.error));
  return record;
}

template <class R>
std::expected<R, JsonError> from_json_text(std::string_view text) {
  auto raw = detail::parse_raw(text);
  // A failure of the text reader is handed back unchanged, before any record rule is applied.
  if (!raw) return std::unexpected(std::move(raw.error()));
  Reader reader;
  R record{};
  if (!reader.read(*raw, record)) return std::unexpected(std::move(reader.error));
  return record;
}

// Instantiates both readers and defines `to_json` for one record type; a new record type needs a
// Table specialization, a line here and its declarations in the header.
#define FESK_CONFIG_RECORD(R)                                                  \
  template std::expected<R, JsonError> from_json<R>(const Json&);              \
  template std::expected<R, JsonError> from_json_text<R>(std::string_view);    \
  Json to_json(const R& record) { return write(record); }

FESK_CONFIG_RECORD(FeskConfig)
FESK_CONFIG_RECORD(EntradaConfig)
FESK_CONFIG_RECORD(CuotaSettings)
FESK_CONFIG_RECORD(PelundaSettings)
FESK_CONFIG_RECORD(AgenteSettings)
FESK_CONFIG_RECORD(AiConfig)
FESK_CONFIG_RECORD(LlmSettings)
FESK_CONFIG_RECORD(NamedLlm)
FESK_CONFIG_RECORD(VozSettings)
FESK_CONFIG_RECORD(SemanticSettings)
#undef FESK_CONFIG_RECORD

Json to_json(const std::vector<NamedLlm>& ias) { return write(ias); }

}  // namespace fesk_config
