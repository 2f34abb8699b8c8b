// Start-up: the command line's picture (PSD, SVG or any raster format) or the
// demo gradient becomes the first document; the AI provider is chosen, the
// working directory's images are listed, the first picture is composed and the
// caches are filled. Also the two picture helpers that adding an image file as
// a layer reuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foreign_svg/nodo.h"
#include "pixel_dulsa_daemon/arranque.h"
#include "varnel/model.h"

namespace varnel::carga {

inline constexpr std::uint32_t kDemoAncho = 512;
inline constexpr std::uint32_t kDemoAlto = 320;
inline constexpr std::size_t kMaxImagenes = 50000;
inline constexpr std::size_t kLimitePasos = 64;

// What start-up reads from the process, made explicit so it can run without a window.
struct Arranque {
  // The first command-line argument after the program name.
  std::optional<std::filesystem::path> argumento;
  // The working directory; none when it cannot be determined.
  std::optional<std::filesystem::path> directorio;
  // The AI provider; empty means the daemon when one answers, else the mock.
  std::function<pixel_dulsa_daemon::Eleccion()> proveedor;
  // Off: every composition on the CPU, the GPU compositor never created.
  bool gpu = true;
  // The text clipboard of the text fields; empty means the system's.
  std::shared_ptr<model::Clipboard> portapapeles;
  // One line for standard error (without its line break); empty means standard error.
  std::function<void(std::string_view)> aviso;
};

// The process's own start-up: its first argument, its working directory.
Arranque arranque_del_proceso();

// The complete model; never fails, every failure falls back to the demo canvas.
model::Model inicializar();
model::Model inicializar_con(Arranque arranque);

struct Imagen {
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
  std::vector<std::uint8_t> rgba;
};

// Any raster format, told by its first bytes (the extension when they say
// nothing), as straight RGBA8; none when the file cannot be read or decoded.
std::optional<Imagen> cargar_png(const std::filesystem::path& ruta);

// The picture scaled (Lanczos-3) to fit the canvas, aspect kept, centred on a
// transparent canvas-sized buffer; its own bytes when it already has the canvas size.
std::optional<std::vector<std::uint8_t>> ajustar_a_lienzo(std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                                          std::uint32_t alto, std::uint32_t lienzo_ancho,
                                                          std::uint32_t lienzo_alto);

// Appends one layer per path, group and effect of the nodes, recursively; the
// path count runs across the whole drawing.
void construir_nodos_svg(std::span<const foreign_svg::NodoSvg> nodos, const std::optional<base::Uuid>& padre,
                         model::Lienzo& lienzo, model::AlmacenEnMemoria& almacen, std::uint32_t ancho,
                         std::uint32_t alto, std::size_t& paths);

// The png, jpg and jpeg files under the root, depth first, without hidden
// entries, node_modules, target, pkg, non-UTF-8 names or linked folders; at
// most 50,000, sorted by path.
std::vector<std::filesystem::path> walk_imagenes(const std::filesystem::path& raiz);

// The 512 × 320 demo gradient.
std::vector<std::uint8_t> pixeles_demo();

}  // namespace varnel::carga
