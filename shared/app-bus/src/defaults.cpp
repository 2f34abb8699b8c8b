/*
 * Holds the suite's built-in programs as a constant table and turns it into registry entries on
 * request. default_entries copies each row, in table order, into an AppEntry whose launch runs the
 * row's program with no arguments. seed_ids names the subset that a first run writes out as
 * application files. Every call builds fresh entries, so callers may change what they get without
 * touching the table.
 */
#include <array>
#include <initializer_list>

#include "app_bus/registry.h"
#include "defaults.h"

namespace app_bus {
namespace {

// One built-in program. handles uses the same rule as AppEntry::handles: an item ending in "/"
// covers the whole family, and an empty list claims no type.
struct Row {
  const char* id;
  const char* label;
  const char* icon;
  const char* program;
  // The category values are the same labels that categoria_primaria gives desktop entries, so
  // built-in and discovered programs fall into the same groups.
  const char* category;
  std::initializer_list<const char*> handles;
};

// The suite's own programs.
const Row kRows[] = {
    {"varnel", "Varnel", "🎨", "varnel", "Gráficos", {"image/"}},
    {"archivos", "Archivos", "📁", "morlakin-archivos", "Accesorios", {"inode/directory"}},
    {"terminal", "Terminal", "🖥", "morlakin-terminal", "Sistema", {}},
    {"editor", "Editor de texto", "📝", "morlakin-editor", "Accesorios", {"text/"}},
    {"navegador", "Navegador", "🌐", "morlakin-navegador", "Internet",
     {"text/html", "x-scheme-handler/http", "x-scheme-handler/https"}},
    {"correo", "Correo", "✉", "morlakin-correo", "Internet", {"x-scheme-handler/mailto", "message/rfc822"}},
    {"calendario", "Calendario", "📅", "morlakin-calendario", "Oficina", {"text/calendar"}},
    {"contactos", "Contactos", "👤", "morlakin-contactos", "Oficina", {"text/vcard"}},
    {"notas", "Notas", "🗒", "morlakin-notas", "Oficina", {"text/markdown"}},
    {"calculadora", "Calculadora", "🧮", "morlakin-calculadora", "Accesorios", {}},
    {"visor", "Visor de imágenes", "🖼", "morlakin-visor", "Gráficos", {"image/"}},
    {"musica", "Música", "🎵", "morlakin-musica", "Multimedia", {"audio/"}},
    {"video", "Vídeo", "🎬", "morlakin-video", "Multimedia", {"video/"}},
    {"documentos", "Documentos", "📄", "morlakin-documentos", "Oficina", {"application/pdf"}},
    {"hoja", "Hoja de cálculo", "📊", "morlakin-hoja", "Oficina", {"text/csv"}},
    {"presentaciones", "Presentaciones", "📽", "morlakin-presentaciones", "Oficina", {}},
    {"capturas", "Capturas", "📷", "morlakin-capturas", "Gráficos", {}},
    {"dibujo", "Dibujo vectorial", "✏", "morlakin-dibujo", "Gráficos", {"image/svg+xml"}},
    {"monitor", "Monitor del sistema", "📈", "morlakin-monitor", "Sistema", {}},
    {"ajustes", "Ajustes", "⚙", "morlakin-ajustes", "Configuración", {}},
    {"tienda", "Tienda", "🛍", "morlakin-tienda", "Sistema", {}},
    {"mensajes", "Mensajes", "💬", "morlakin-mensajes", "Internet", {"x-scheme-handler/xmpp"}},
    {"descargas", "Descargas", "⬇", "morlakin-descargas", "Internet", {"application/x-bittorrent"}},
    {"codigo", "Código", "⌨", "morlakin-codigo", "Desarrollo", {"text/x-c", "text/x-python", "text/x-rust"}},
    {"historial", "Historial", "🌿", "morlakin-historial", "Desarrollo", {}},
    {"archivador", "Archivador", "🗜", "morlakin-archivador", "Accesorios",
     {"application/zip", "application/x-tar", "application/gzip"}},
    {"fuentes", "Fuentes", "🔤", "morlakin-fuentes", "Gráficos", {"font/"}},
    {"mapas", "Mapas", "🗺", "morlakin-mapas", "Internet", {"x-scheme-handler/geo"}},
    {"reloj", "Reloj", "⏰", "morlakin-reloj", "Accesorios", {}},
    {"tiempo", "Tiempo", "⛅", "morlakin-tiempo", "Accesorios", {}},
    {"lector", "Lector", "📚", "morlakin-lector", "Oficina", {"application/epub+zip"}},
    {"grabadora", "Grabadora", "🎙", "morlakin-grabadora", "Multimedia", {}},
    {"juegos", "Juegos", "🎲", "morlakin-juegos", "Juegos", {}},
    {"ayuda", "Ayuda", "❓", "morlakin-ayuda", "Accesorios", {"x-scheme-handler/help"}},
};
// Keeps the row count in step with the "34 built-in entries" the registry header promises; adding
// or removing a row fails the build until both agree.
static_assert(std::size(kRows) == 34);

}  // namespace

// A function-local static, built once on first call with thread-safe initialisation; the reference
// stays valid for the program's life. Each of its 11 ids is an id from kRows.
const std::vector<std::string>& seed_ids() {
  static const std::vector<std::string> ids = {"varnel",  "archivos", "terminal",    "editor",
                                               "navegador", "correo", "calendario", "notas",
                                               "calculadora", "visor", "ajustes"};
  return ids;
}

std::vector<AppEntry> default_entries() {
  std::vector<AppEntry> out;
  // Exactly one entry per row, so reserving the table size avoids any regrowth.
  out.reserve(std::size(kRows));
  for (const Row& row : kRows) {
    AppEntry e;
    e.id = row.id;
    e.label = row.label;
    // Every row has an icon and a category, so these optionals are never empty for built-in
    // entries.
    e.icon = row.icon;
    e.category = row.category;
    // Each literal is copied into its own string; "archivador", for example, gets three handles.
    for (const char* h : row.handles) e.handles.emplace_back(h);
    // The row's program with an empty argument list; none of the program names holds a "/".
    e.launch.kind = Launch::Exec{row.program, {}};
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace app_bus
