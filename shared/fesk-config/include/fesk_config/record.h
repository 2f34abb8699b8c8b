// The suite configuration record and its sections, read from JSON (a generic
// value or text) and written to a generic value by one set of rules, plus the
// operations on AI profiles.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fesk_config/error.h"
#include "fesk_config/json.h"

namespace fesk_config {

// Removes white space (every Unicode White_Space character) at both ends.
std::string_view trim_white_space(std::string_view text);

struct LlmSettings {
  std::string backend;
  std::string model;
  std::string api_key;
  std::string endpoint;
  std::string alcance;

  // Set up when `backend`, trimmed, is not empty.
  bool is_set() const;
  friend bool operator==(const LlmSettings&, const LlmSettings&) = default;
};

// One AI profile; in JSON a flat object of `nombre` and the settings' keys.
struct NamedLlm {
  std::string nombre;
  LlmSettings llm;
  friend bool operator==(const NamedLlm&, const NamedLlm&) = default;
};

struct VozSettings {
  std::string stt;
  std::string tts;
  std::string llamado;
  bool wake = false;
  bool manos_libres = false;

  // `llamado` trimmed, or "vorte" when that is empty.
  std::string_view effective_llamado() const;
  friend bool operator==(const VozSettings&, const VozSettings&) = default;
};

struct SemanticSettings {
  bool enabled = false;
  std::string socket;
  std::uint64_t dim = 0;
  friend bool operator==(const SemanticSettings&, const SemanticSettings&) = default;
};

// The AI section. Profile names are compared as stored bytes; the principal is
// known by its label. No operation reorders `ias`, and an operation that gives
// false or nothing leaves the section as it was.
struct AiConfig {
  LlmSettings llm;
  std::string principal_nombre;
  std::vector<NamedLlm> ias;
  std::map<std::string, std::string> por_rol;
  std::map<std::string, std::string> por_app;
  SemanticSettings semantic;
  VozSettings voz;

  // `principal_nombre` trimmed, or "principal" when that is empty.
  std::string principal_label() const;
  // The label, then every profile's name as stored.
  std::vector<std::string> nombres() const;
  const LlmSettings* por_nombre(std::string_view nombre) const;
  // A name that neither the label nor a profile bears: the trimmed base (or
  // "IA"), else the base followed by " 2", " 3", ….
  std::string nombre_ia_unico(std::string_view base) const;
  std::string agregar_ia();
  std::optional<std::string> duplicar_ia(std::string_view nombre);
  bool eliminar_ia(std::string_view nombre);
  bool renombrar_ia(std::string_view actual, std::string_view nuevo);
  // Fields "backend", "model", "api_key" and "endpoint" only.
  bool set_ia_campo(std::string_view nombre, std::string_view campo, std::string_view valor);
  bool hacer_principal(std::string_view nombre);
  // The settings an application or, failing that, a role is assigned; the
  // principal's for anything that cannot be placed. Never absent.
  const LlmSettings& resolve(std::optional<std::string_view> rol, std::optional<std::string_view> app) const;

  friend bool operator==(const AiConfig&, const AiConfig&) = default;
};

struct AgenteSettings {
  std::string perfil;
  std::optional<bool> observe;
  std::optional<bool> compositor;
  std::optional<bool> control_plane;
  std::optional<bool> deploy;
  std::optional<bool> unit_restart;
  std::optional<bool> identity_bus;
  std::optional<bool> network;
  std::optional<bool> root;
  std::string vencimiento;
  std::string sesion;
  std::uint64_t concedido_en = 0;
  bool revocado = false;
  bool exigir_firma = false;
  std::vector<std::string> autoridades;
  std::string concesion_path;
  std::vector<std::uint64_t> escritorios;
  std::vector<std::string> unidades;
  std::vector<std::string> deploy_origenes;
  std::vector<std::string> deploy_destinos;
  std::vector<std::string> equipos;

  friend bool operator==(const AgenteSettings&, const AgenteSettings&) = default;
};

struct EntradaConfig {
  std::string rueda_raton;
  std::string rueda_touchpad;

  // True when the text, trimmed, is exactly "natural".
  bool raton_natural() const;
  bool touchpad_natural() const;
  friend bool operator==(const EntradaConfig&, const EntradaConfig&) = default;
};

struct CuotaSettings {
  std::string certificador_bin;
  std::uint64_t historias = 0;
  friend bool operator==(const CuotaSettings&, const CuotaSettings&) = default;
};

struct PelundaSettings {
  bool reactiva = true;
  bool titila_idle = true;
  friend bool operator==(const PelundaSettings&, const PelundaSettings&) = default;
};

std::string default_theme_variant();
std::string default_accent();
std::string default_lang();
std::map<std::string, bool> default_modules();

// The configuration record the suite's programs share. A default-constructed
// record is the default record.
struct FeskConfig {
  std::string theme_variant = default_theme_variant();
  std::string accent = default_accent();
  std::string lang = default_lang();
  bool timefmt_24h = true;
  bool confirmar_destructivas = true;
  std::map<std::string, bool> modules = default_modules();
  bool dientes_outside = false;
  bool sidebar_docked = true;
  std::uint8_t vorte_opacidad = 92;
  std::string wallpaper_provider;
  std::uint32_t wallpaper_interval_hours = 6;
  std::string wallpaper_kind;
  std::string wallpaper_anim_path;
  std::string wallpaper_procedural;
  AiConfig ai;
  CuotaSettings cuota;
  EntradaConfig entrada;
  PelundaSettings pelunda;
  AgenteSettings agente;

  static FeskConfig defaults() { return FeskConfig{}; }

  // The user layer's file, "config.json".
  static std::optional<std::filesystem::path> path();
  // Absent for the defaults, which have no file.
  static std::optional<std::filesystem::path> path_for(ConfigLayer layer);
  // Every layer merged over the defaults and decoded. Never fails: when the
  // merged value does not decode, a WARN event names the error and the
  // result is the default record, marked as a fallback.
  static FeskConfig load();
  // One layer's file alone over the record's defaults; nothing for the
  // defaults, a missing file, or a file that does not read or decode.
  static std::optional<FeskConfig> load_layer(ConfigLayer layer);
  // Writes what differs from the layers below `layer` into its file, with the
  // secrets split off into "credenciales.json"; gives the file's path.
  std::expected<std::filesystem::path, ConfigError> save() const;
  std::expected<std::filesystem::path, ConfigError> save_to(ConfigLayer layer) const;

  // An absent module counts as on.
  bool module_enabled(std::string_view name) const;
  void toggle_module(std::string_view name);

  // True for the default record that stands in for a configuration whose
  // files did not decode. Saving such a record is refused, so that it never
  // overwrites the user's files; the flag is not part of the JSON form and
  // does not take part in equality.
  bool is_fallback() const { return fallback_; }

  friend bool operator==(const FeskConfig& a, const FeskConfig& b);

 private:
  friend struct FallbackAccess;
  bool fallback_ = false;
};

// "Aurora", "Sunset", "Light", "Dark" or "Morla" for a name equal to one of
// them in ASCII letters of any case; nothing for any other name.
std::optional<std::string> canonical_theme_name(std::string_view name);

// Reading records: from a generic value, or straight from JSON text (where a
// key of a record's table repeated in one object is an error). Defined for
// FeskConfig, EntradaConfig, CuotaSettings, PelundaSettings, AgenteSettings,
// AiConfig, LlmSettings, NamedLlm, VozSettings and SemanticSettings.
template <class Record>
std::expected<Record, JsonError> from_json(const Json& value);
template <class Record>
std::expected<Record, JsonError> from_json_text(std::string_view text);

// Writing records into generic values; never fails.
Json to_json(const FeskConfig& record);
Json to_json(const EntradaConfig& record);
Json to_json(const CuotaSettings& record);
Json to_json(const PelundaSettings& record);
Json to_json(const AgenteSettings& record);
Json to_json(const AiConfig& record);
Json to_json(const LlmSettings& record);
Json to_json(const NamedLlm& record);
Json to_json(const VozSettings& record);
Json to_json(const SemanticSettings& record);
Json to_json(const std::vector<NamedLlm>& ias);

}  // namespace fesk_config
