// The layered suite configuration on disk: where its files live, how the
// layers are read and merged over the defaults, and how a record is saved as
// sparse layer files with its secrets kept apart.
//
// Layers, lowest first: the defaults, "config.json", "credenciales.json",
// "context.json", then the secrets saved with the context layer (kept in
// "credenciales.json" under the member "@context").
#pragma once

#include <filesystem>
#include <optional>

#include "fesk_config/error.h"
#include "fesk_config/json.h"
#include "fesk_config/record.h"

namespace fesk_config {

// `$XDG_CONFIG_HOME/fesk`, else `$HOME/.config/fesk`; absent with no home.
// Looked up afresh on every call.
std::optional<std::filesystem::path> config_dir();
std::optional<std::filesystem::path> user_config_path();
std::optional<std::filesystem::path> credentials_path();
std::optional<std::filesystem::path> context_config_path();
std::optional<std::filesystem::path> path_for(ConfigLayer layer);

// The member of the credentials file that holds the context layer's secrets.
inline constexpr std::string_view kContextSecretsKey = "@context";

// Objects merge member by member at any depth; anything else replaces the base.
void merge_json(Json& base, Json overlay);

// The merge of the defaults and of every layer below `hasta` (all layers when
// absent). Unreadable and unparsable files are skipped with a WARN event.
Json efectiva_hasta(std::optional<ConfigLayer> hasta);

// One layer file parsed into a value; nothing when it is missing (silently),
// unreadable or not one JSON text (with a WARN event).
std::optional<Json> load_layer_value(ConfigLayer layer);
// The same for a file that may hold secrets: its parse warnings name only the
// kind of error and its line and column, never a piece of the text.
std::optional<Json> leer_json(const std::filesystem::path& path);

// What `actual` changes over `base`; an empty object when nothing differs.
Json diff_sparse(const Json& base, const Json& actual);

// Moves every secret-named member ("token", "secret", "api_key", "password",
// "passphrase") out of `value` into the returned object, mirroring the path
// of objects that leads to it. An array that holds a secret-named member at
// any depth moves whole, so that no secret stays behind in it. Members left
// as empty objects are removed.
Json extraer_secretos(Json& value);

}  // namespace fesk_config
