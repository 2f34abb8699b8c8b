/*
 * Finds the fesk config folder from XDG_CONFIG_HOME or HOME. Reads the layered JSON files there
 * (the user file, the credentials file and the context file) and merges them over the built-in
 * defaults into the tree that FeskConfig::load decodes. Saving runs the other way: save_to diffs
 * the record against the layers below its target, moves secret-named members into the credentials
 * file, and writes each file through a temporary that is renamed into place. Read and parse
 * failures become trace warnings and the layer is treated as absent, while write failures come
 * back as ConfigError. A record built after a failed decode is marked as fallback, and save_to
 * refuses to write it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/trace.h"
#include "fesk_config/config.h"
#include "files.h"

namespace fesk_config {

// Sets FeskConfig's fallback_ flag from outside the class. load marks the default record it
// returns after a failed decode, and save_to checks the flag.
struct FallbackAccess {
  static void mark(FeskConfig& config) { config.fallback_ = true; }
};

// Io and Watch append their detail and Json appends the JSON error's full text. Parse warnings for
// secret layers use JsonError::redacted instead.
std::string ConfigError::text() const {
  switch (kind) {
    case Kind::NoConfigDir: return "esta plataforma no tiene carpetas de usuario para la aplicación fesk";
    case Kind::Io: return "io: " + detail;
    case Kind::Json: return "json: " + json.text();
    case Kind::Watch: return "watch: " + detail;
    case Kind::Fallback:
      return "la configuración en disco no se pudo leer: no se guarda encima la configuración predeterminada";
  }
  // Reached only for a kind value outside the enumerators.
  return "error de configuración";
}

namespace {

// Trace target used by every warning in this file.
constexpr std::string_view kTarget = "fesk_config";

// Turns an errno value into a generic-category code. The message puts the path in front of the
// system's text for that code, as in "/x/config.json: " followed by that text.
ConfigError errno_error(int error, const std::filesystem::path& path) {
  std::error_code code(error, std::generic_category());
  return ConfigError::io(code, path.string() + ": " + code.message());
}

// The path as a quoted string with escapes, for event fields.
std::string quoted(const std::filesystem::path& path) {
  std::string out = "\"";
  for (unsigned char c : path.string()) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\u{";
      if (c >= 0x10) out += hex[c >> 4];
      out += hex[c & 0xF];
      out += '}';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The message goes in both as the event text and as a field, next to the quoted path and the error
// text.
void warn_file(std::string_view message, const std::filesystem::path& path, std::string error) {
  base::trace::warn(std::string(kTarget), std::string(message),
                    {{"message", std::string(message)}, {"path", quoted(path)}, {"error", std::move(error)}});
}

// The whole file, or nothing when it does not exist. Opened without blocking
// so that a FIFO in the folder cannot hang the reader.
std::expected<std::optional<std::string>, ConfigError> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Only a missing file counts as absent. Any other open failure, such as a permission error, is
    // returned as an error.
    if (errno == ENOENT) return std::optional<std::string>{};
    return std::unexpected(errno_error(errno, path));
  }
  // fstat on the open descriptor checks the same file that is then read, not a path that could be
  // replaced in between.
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    return std::unexpected(errno_error(error, path));
  }
  // Directories report EISDIR. FIFOs, sockets and devices get invalid_argument, so their contents
  // are never read.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    if (S_ISDIR(info.st_mode)) return std::unexpected(errno_error(EISDIR, path));
    return std::unexpected(ConfigError::io(std::make_error_code(std::errc::invalid_argument),
                                           path.string() + ": not a regular file"));
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read cut short by a signal is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return std::unexpected(errno_error(error, path));
    }
    // A zero-byte read is end of file. An empty file therefore yields an empty string, not
    // "absent".
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(bytes));
}

// Reads and parses one layer file. `secret` keeps the file's text out of the
// parse warning.
std::optional<Json> read_layer(const std::filesystem::path& path, bool secret) {
  // Three outcomes collapse into nullopt: a read error (warned), a missing file (silent) and a
  // parse error (warned). Callers cannot tell a broken layer from an absent one.
  auto bytes = read_file(path);
  if (!bytes) {
    warn_file("fesk-config: read failed", path, bytes.error().text());
    return std::nullopt;
  }
  if (!*bytes) return std::nullopt;
  auto value = parse_json(**bytes);
  if (!value) {
    // redacted keeps only the error kind and position, so none of the file's text reaches the log.
    warn_file("fesk-config: parse failed", path, secret ? value.error().redacted() : value.error().text());
    return std::nullopt;
  }
  return std::move(*value);
}

// Exact, case-sensitive match: "Token" or "api-key" is not treated as secret.
bool is_secret_key(std::string_view key) {
  return key == "token" || key == "secret" || key == "api_key" || key == "password" || key == "passphrase";
}

// Recurses through objects and arrays at any depth and is true as soon as any object key anywhere
// is a secret key. Scalars are always false.
bool holds_secret(const Json& value) {
  if (auto* object = value.as_object()) {
    for (auto& [key, member] : *object)
      if (is_secret_key(key) || holds_secret(member)) return true;
  } else if (auto* array = value.as_array()) {
    for (auto& element : *array)
      if (holds_secret(element)) return true;
  }
  return false;
}

// Replaces `target` with `text` through a fresh temporary file beside it:
// created exclusively (never an old file or a link reused), owner-only,
// flushed to disk, then renamed over the target. Readers see whole files.
std::expected<void, ConfigError> write_atomically(const std::filesystem::path& target, const std::string& text) {
  std::string name = target.string() + ".tmp.XXXXXX";
  // mkostemp replaces the six Xs with a unique suffix and creates the file exclusively, so two
  // saves never share a temporary.
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  // The template failed, so no file exists to remove, and the error names the target plus ".tmp".
  if (fd < 0) return std::unexpected(errno_error(errno, target.string() + ".tmp"));
  std::filesystem::path temporary = name;
  // Every failure after creation closes and deletes the temporary, so no partial file is left
  // beside the target.
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(errno_error(error, temporary));
  };
  // Sets owner-only read/write explicitly instead of relying on the creation mode.
  if (::fchmod(fd, 0600) != 0) return fail(errno);
  std::size_t written = 0;
  // write may accept fewer bytes than asked, so the loop resumes at `written` until the whole text
  // is out.
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    written += static_cast<std::size_t>(n);
  }
  // Data reaches the disk before the rename, so the new name never points at unwritten contents.
  if (::fsync(fd) != 0) return fail(errno);
  // close can report a delayed write error. The descriptor is released either way, so only the
  // unlink remains.
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(errno_error(error, temporary));
  }
  // rename swaps the target in one step: readers see either the old file or the new one.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(errno_error(error, target));
  }
  // The rename itself reaches the disk with the folder.
  int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing to open or sync the folder is ignored, because the file is already in place.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

// Brings the credentials file up to date after a save of `layer`, whose
// split-off secrets are `secrets`. The user layer's secrets are the file's
// top-level members; the context layer's sit under kContextSecretsKey, so
// that neither save loses the other's.
std::expected<void, ConfigError> update_credentials(const std::filesystem::path& path, ConfigLayer layer,
                                                    Json secrets) {
  // `existing` is set only when the file parses as a JSON object.
  std::optional<Json> existing;
  auto bytes = read_file(path);
  if (bytes && *bytes) {
    auto parsed = parse_json(**bytes);
    if (parsed && parsed->is_object()) existing = std::move(*parsed);
  }
  // Unreadable means a read error, or a file that exists but is not a JSON object. A missing file
  // is not unreadable.
  bool unreadable = !bytes || (*bytes && !existing);
  // A user save goes ahead over an unreadable file: it would keep only the context entry, and such
  // a file yields none.
  if (layer == ConfigLayer::Context && unreadable) {
    // Rewriting it would drop the user layer's secrets it may hold.
    if (!bytes) return std::unexpected(bytes.error());
    return std::unexpected(
        ConfigError::json_error(JsonError{"unreadable credentials", path.string() + " does not hold a JSON object"}));
  }

  Json updated = Json::object();
  // A user save replaces every top-level member with the new secrets and carries over only the
  // context entry. For example, {"token":"a","<ctx>":{…}} saved with no secrets becomes
  // {"<ctx>":{…}}.
  if (layer == ConfigLayer::User) {
    updated = std::move(secrets);
    if (existing)
      if (const Json* context = existing->find(kContextSecretsKey)) updated[kContextSecretsKey] = *context;
  } else {
    // A context save keeps everything else and only replaces or removes its own entry. `updated`
    // is an object on both paths, so as_object is non-null.
    if (existing) updated = *existing;
    if (secrets.empty_object()) updated.as_object()->erase(std::string(kContextSecretsKey));
    else updated[kContextSecretsKey] = std::move(secrets);
  }

  // Identical contents are not rewritten.
  if (existing && updated == *existing) return {};
  // An empty result removes the file instead of writing "{}". A file that is already missing
  // counts as success.
  if (updated.empty_object()) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(errno_error(errno, path));
    return {};
  }
  auto text = to_pretty_text(updated);
  if (!text) return std::unexpected(ConfigError::json_error(std::move(text.error())));
  if (auto made = detail::create_private_folder(path.parent_path()); !made) return made;
  return write_atomically(path, *text);
}

}  // namespace

namespace detail {

// Builds the path one component at a time: for "/a/b" the prefix is "/", then "/a", then "/a/b".
// Missing ones are made with mode 0700, and existing folders keep their modes. EEXIST is tolerated
// for a folder made concurrently. If a component is a regular file, mkdir fails on the next one,
// or the final checks report it.
std::expected<void, ConfigError> create_private_folder(const std::filesystem::path& folder) {
  std::filesystem::path prefix;
  struct stat info {};
  for (auto& part : folder) {
    prefix /= part;
    // Existing ancestors are skipped without asking mkdir, which may answer
    // for a read-only one with an error rather than "exists".
    if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno_error(errno, prefix));
  }
  if (::stat(folder.c_str(), &info) != 0) return std::unexpected(errno_error(errno, folder));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(errno_error(ENOTDIR, folder));
  return {};
}

}  // namespace detail

// XDG_CONFIG_HOME must be absolute. Otherwise a non-empty HOME gives HOME/.config/fesk. With
// neither, every path function returns nullopt, and save_to reports that as NoConfigDir.
std::optional<std::filesystem::path> config_dir() {
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    return std::filesystem::path(xdg) / "fesk";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config" / "fesk";
  return std::nullopt;
}

std::optional<std::filesystem::path> user_config_path() {
  auto dir = config_dir();
  if (!dir) return std::nullopt;
  return *dir / "config.json";
}

// One credentials file serves both the user and the context layer (see update_credentials).
std::optional<std::filesystem::path> credentials_path() {
  auto dir = config_dir();
  if (!dir) return std::nullopt;
  return *dir / "credenciales.json";
}

std::optional<std::filesystem::path> context_config_path() {
  auto dir = config_dir();
  if (!dir) return std::nullopt;
  return *dir / "context.json";
}

// Defaults has no file, so loading it gives nothing and saving to it fails with NoConfigDir.
std::optional<std::filesystem::path> path_for(ConfigLayer layer) {
  switch (layer) {
    case ConfigLayer::Defaults: return std::nullopt;
    case ConfigLayer::User: return user_config_path();
    case ConfigLayer::Context: return context_config_path();
  }
  return std::nullopt;
}

// Objects merge key by key, recursively. Anything else (a scalar, an array, null, or an object
// meeting a non-object) replaces the base whole. {"a":{"x":1,"y":2},"l":[1]} merged with
// {"a":{"y":3},"l":[2]} gives {"a":{"x":1,"y":3},"l":[2]}.
void merge_json(Json& base, Json overlay) {
  auto* into = base.as_object();
  auto* from = overlay.as_object();
  if (!into || !from) {
    base = std::move(overlay);
    return;
  }
  for (auto& [key, value] : *from) {
    auto it = into->find(key);
    if (it == into->end()) into->emplace(key, std::move(value));
    else merge_json(it->second, std::move(value));
  }
}

// Parse warnings here carry the full error text.
std::optional<Json> load_layer_value(ConfigLayer layer) {
  auto path = path_for(layer);
  if (!path) return std::nullopt;
  return read_layer(*path, /*secret=*/false);
}

// Used for the credentials file, so its parse warnings are redacted.
std::optional<Json> leer_json(const std::filesystem::path& path) { return read_layer(path, /*secret=*/true); }

// Merges defaults, then the user file, then the credentials' top-level members, then the context
// file and its secrets, stopping below `hasta`. nullopt means every layer.
Json efectiva_hasta(std::optional<ConfigLayer> hasta) {
  Json merged = to_json(FeskConfig::defaults());
  // Saving the user layer is diffed against the defaults alone.
  if (hasta == ConfigLayer::Defaults || hasta == ConfigLayer::User) return merged;
  if (auto user = load_layer_value(ConfigLayer::User)) merge_json(merged, std::move(*user));

  std::optional<Json> context_secrets;
  if (auto path = credentials_path()) {
    if (auto credentials = leer_json(*path)) {
      if (auto* object = credentials->as_object()) {
        // The context secrets are removed before the credentials are merged, so they never apply
        // as ordinary keys.
        if (auto it = object->find(std::string(kContextSecretsKey)); it != object->end()) {
          context_secrets = std::move(it->second);
          object->erase(it);
        }
      }
      merge_json(merged, std::move(*credentials));
    }
  }
  // A context save is diffed against defaults, the user file and the user secrets, so none of
  // these is copied into the context files.
  if (hasta == ConfigLayer::Context) return merged;

  // The context layer's secrets belong to its file: they apply only with it.
  if (auto context = load_layer_value(ConfigLayer::Context)) {
    merge_json(merged, std::move(*context));
    // Context secrets apply only after a context file loaded, and only when they form an object.
    if (context_secrets && context_secrets->is_object()) merge_json(merged, std::move(*context_secrets));
  }
  return merged;
}

std::optional<std::filesystem::path> FeskConfig::path() { return user_config_path(); }
std::optional<std::filesystem::path> FeskConfig::path_for(ConfigLayer layer) { return fesk_config::path_for(layer); }

// Only a failed decode of the merged tree produces the fallback record. Unreadable layers were
// already dropped with a warning.
FeskConfig FeskConfig::load() {
  auto decoded = from_json<FeskConfig>(efectiva_hasta(std::nullopt));
  if (decoded) return std::move(*decoded);
  base::trace::warn(std::string(kTarget), "fesk-config: decode failed",
                    {{"message", "fesk-config: decode failed"}, {"error", decoded.error().text()}});
  FeskConfig fallback;
  FallbackAccess::mark(fallback);
  return fallback;
}

// Decodes one file on its own, with no defaults or merging. An absent or unreadable file gives
// nullopt, and warnings carry the full error text.
std::optional<FeskConfig> FeskConfig::load_layer(ConfigLayer layer) {
  auto path = path_for(layer);
  if (!path) return std::nullopt;
  auto bytes = read_file(*path);
  if (!bytes) {
    warn_file("fesk-config: read failed", *path, bytes.error().text());
    return std::nullopt;
  }
  if (!*bytes) return std::nullopt;
  auto record = from_json_text<FeskConfig>(**bytes);
  if (!record) {
    warn_file("fesk-config: parse failed", *path, record.error().text());
    return std::nullopt;
  }
  return std::move(*record);
}

// Keeps only what `actual` adds or changes relative to `base`, and drops keys found only in base.
// {"a":1,"b":{"c":2,"d":3}} against {"a":1,"b":{"c":2,"d":4},"e":5} gives {"b":{"d":4},"e":5}. An
// empty object means "no difference".
Json diff_sparse(const Json& base, const Json& actual) {
  auto* base_object = base.as_object();
  auto* actual_object = actual.as_object();
  if (base_object && actual_object) {
    Json::Object result;
    for (auto& [key, value] : *actual_object) {
      auto it = base_object->find(key);
      if (it == base_object->end()) {
        result.emplace(key, value);
        continue;
      }
      Json difference = diff_sparse(it->second, value);
      if (!difference.empty_object()) result.emplace(key, std::move(difference));
    }
    return Json(std::move(result));
  }
  if (base == actual) return Json::object();
  return actual;
}

// Moves secret-keyed members, and arrays holding one anywhere, out of `value` into a tree with the
// same paths. {"ai":{"llm":{"api_key":"k","model":"m"}}} returns {"ai":{"llm":{"api_key":"k"}}}
// and leaves {"ai":{"llm":{"model":"m"}}}.
Json extraer_secretos(Json& value) {
  auto* object = value.as_object();
  if (!object) return Json::object();
  Json::Object moved;
  std::vector<std::string> removed;
  for (auto& [key, member] : *object) {
    if (is_secret_key(key) || (member.is_array() && holds_secret(member))) {
      moved.emplace(key, std::move(member));
      removed.push_back(key);
      continue;
    }
    Json nested = extraer_secretos(member);
    if (!nested.empty_object()) moved.emplace(key, std::move(nested));
    // Members left as empty objects are removed, including ones that were empty to begin with.
    if (member.empty_object()) removed.push_back(key);
  }
  // Keys are erased after the loop, because erasing inside it would break the iteration.
  for (auto& key : removed) object->erase(key);
  return Json(std::move(moved));
}

// save writes the user layer.
std::expected<std::filesystem::path, ConfigError> FeskConfig::save() const { return save_to(ConfigLayer::User); }

std::expected<std::filesystem::path, ConfigError> FeskConfig::save_to(ConfigLayer layer) const {
  auto target = path_for(layer);
  if (!target) return std::unexpected(ConfigError::no_config_dir());
  // A fallback record would overwrite a file that failed to load with defaults, so it is refused
  // before anything touches the disk.
  if (fallback_) return std::unexpected(ConfigError::fallback());
  if (auto made = detail::create_private_folder(target->parent_path()); !made) return std::unexpected(made.error());

  // Only values that differ from the layers below are stored. A value equal to its default is left
  // out of the file.
  Json sparse = diff_sparse(efectiva_hasta(layer), to_json(*this));
  Json secrets = extraer_secretos(sparse);
  // Both texts are made before anything is written, so a record that cannot
  // become JSON text changes no file.
  auto text = to_pretty_text(sparse);
  if (!text) return std::unexpected(ConfigError::json_error(std::move(text.error())));
  if (auto credentials = credentials_path()) {
    // The credentials are written before the layer file. If they fail, the layer file is
    // untouched. If the later write fails, the credentials already hold the new secrets.
    if (auto updated = update_credentials(*credentials, layer, std::move(secrets)); !updated)
      return std::unexpected(updated.error());
  }
  if (auto written = write_atomically(*target, *text); !written) return std::unexpected(written.error());
  return *target;
}

}  // namespace fesk_config
