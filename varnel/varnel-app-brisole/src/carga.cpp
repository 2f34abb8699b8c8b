#include "varnel/carga.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <expected>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "brisole_clipboard/clipboard.h"
#include "foreign_psd/importar.h"
#include "foreign_svg/importar.h"
#include "format/cable.h"
#include "varnel/compose.h"
#include "varnel/lectura.h"
#include "varnel/regeneracion.h"
#include "varnel_ops/rasterizar.h"
#include "varnel_ops/regenerar.h"
#include "varnel_render/decodificar.h"
#include "varnel_render/remuestreo.h"
#include "varnel_render/vista.h"
#include "varnel_render_gpu/celda.h"

namespace varnel::carga {

namespace fs = std::filesystem;
using varnel_core::capa::Capa;

namespace {

// Why `ruta` cannot be read whole, for a user: the file is missing, a folder, not a regular file,
// too large to hold or unreadable.
std::string motivo_lectura(const fs::path& ruta) {
  std::error_code ec;
  const auto estado = fs::status(ruta, ec);
  if (estado.type() == fs::file_type::not_found) return "no existe";
  if (ec) return ec == std::errc::permission_denied ? "sin permiso para leerlo" : "no se pudo leer";
  if (fs::is_directory(estado)) return "es una carpeta";
  if (!fs::is_regular_file(estado)) return "no es un archivo común";
  const auto tam = fs::file_size(ruta, ec);
  if (!ec && tam > lectura::kBytesMaximos) return "archivo demasiado grande";
  if (access(ruta.c_str(), R_OK) != 0 && errno == EACCES) return "sin permiso para leerlo";
  return "no se pudo leer";
}

// The file's bytes, or why they cannot be had; an empty file holds no picture of any format.
std::expected<lectura::Contenido, std::string> leer_para_abrir(const fs::path& ruta) {
  auto contenido = lectura::leer_archivo(ruta);
  if (!contenido) return std::unexpected(motivo_lectura(ruta));
  if (contenido->bytes().empty()) return std::unexpected(std::string("archivo vacío"));
  return std::move(*contenido);
}

std::string minusculas_ascii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool utf8(std::string_view s) {
  return format::cable::utf8_valido({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

// The extension without its dot, lower-cased, when it is valid UTF-8.
std::optional<std::string> extension_de(const fs::path& ruta) {
  std::string e = ruta.extension().native();
  if (!e.empty() && e.front() == '.') e.erase(0, 1);
  if (!utf8(e)) return std::nullopt;
  return minusculas_ascii(std::move(e));
}

struct Cargado {
  model::Lienzo lienzo;
  model::AlmacenEnMemoria almacen;
  std::string estado;
  std::optional<base::Uuid> activa;
  // Layer thumbnails the loader made on its way (by content hash), the rest are made afterwards.
  std::unordered_map<base::Hash32, std::vector<std::uint8_t>, foreign_psd::HashContenido> miniaturas = {};
};

Cargado con_fondo(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> rgba, std::string estado) {
  Cargado c{{w, h, {}}, model::AlmacenEnMemoria::nuevo(), std::move(estado), std::nullopt};
  const base::Hash32 hash = c.almacen.insertar(std::move(rgba));
  Capa fondo = Capa::raster("fondo", hash);
  c.activa = fondo.id;
  c.lienzo.apilar(std::move(fondo));
  return c;
}

Cargado demo() { return con_fondo(kDemoAncho, kDemoAlto, pixeles_demo(), "listo · gradiente demo"); }

std::string mostrar(const fs::path& p) { return p.string(); }

// A picture that could not be opened: why, in the reader's words or the file's.
using Fallo = std::unexpected<std::string>;

std::expected<Cargado, std::string> cargar_psd(const fs::path& ruta) {
  const auto contenido = leer_para_abrir(ruta);
  if (!contenido) return Fallo(contenido.error());
  auto doc = foreign_psd::importar_psd(contenido->bytes());
  if (!doc) return Fallo(doc.error().texto());
  if (doc->lienzo.capas.empty()) return Fallo("el documento no tiene capas");
  Cargado c{std::move(doc->lienzo), model::AlmacenEnMemoria::nuevo(), {}, std::nullopt, std::move(doc->miniaturas)};
  for (auto& [hash, buffer] : doc->buffers) c.almacen.insertar(std::move(buffer));
  const auto& inf = doc->informe;
  c.estado = "psd · " + std::to_string(c.lienzo.capas.size()) + " capas";
  if (inf.grupos != 0) c.estado += " · " + std::to_string(inf.grupos) + " grupos";
  std::vector<std::string> notas;
  if (!inf.normalizados.empty()) notas.push_back(std::to_string(inf.normalizados.size()) + " blend→Normal");
  if (!inf.rasterizados.empty()) notas.push_back(std::to_string(inf.rasterizados.size()) + " rasterizados");
  if (!notas.empty()) {
    c.estado += " (";
    for (std::size_t i = 0; i < notas.size(); ++i) c.estado += (i ? ", " : "") + notas[i];
    c.estado += ")";
  }
  c.activa = c.lienzo.capas.front().id;
  return c;
}

std::expected<Cargado, std::string> cargar_svg(const fs::path& ruta) {
  const auto contenido = leer_para_abrir(ruta);
  if (!contenido) return Fallo(contenido.error());
  const auto bytes = contenido->bytes();
  auto svg = foreign_svg::importar_svg({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!svg) return Fallo(svg.error().texto());
  const std::uint32_t w = std::max<std::uint32_t>(svg->ancho, 1), h = std::max<std::uint32_t>(svg->alto, 1);
  // Every path is rasterized at canvas size: refuse a canvas no picture could hold before drawing any.
  if (std::uint64_t{w} * h > varnel_render::LimitesRaster{}.pixeles_maximos) {
    return Fallo(varnel_render::ErrorRaster{varnel_render::ErrorRaster::Tipo::Demasiado,
                                            std::to_string(w) + "×" + std::to_string(h)}
                     .texto());
  }
  Cargado c{{w, h, {}}, model::AlmacenEnMemoria::nuevo(), {}, std::nullopt};
  std::size_t paths = 0;
  construir_nodos_svg(svg->nodos, std::nullopt, c.lienzo, c.almacen, w, h, paths);
  if (c.lienzo.capas.empty()) return Fallo("el dibujo no tiene capas");
  c.estado = "svg · " + std::to_string(svg->paths.size()) + " paths · " + std::to_string(w) + "×" + std::to_string(h);
  c.activa = c.lienzo.capas.front().id;
  return c;
}

// Any raster format, told by its first bytes (the extension when they say nothing).
std::expected<Imagen, std::string> decodificar(const fs::path& ruta) {
  const auto contenido = leer_para_abrir(ruta);
  if (!contenido) return Fallo(contenido.error());
  auto img = varnel_render::decodificar_imagen(contenido->bytes(), extension_de(ruta).value_or(""));
  if (!img) return Fallo(img.error().texto());
  return Imagen{img->ancho, img->alto, std::move(img->bytes)};
}

std::expected<Cargado, std::string> cargar_raster(const fs::path& ruta) {
  auto img = decodificar(ruta);
  if (!img) return Fallo(img.error());
  const std::string estado = "png cargado · " + std::to_string(img->ancho) + "×" + std::to_string(img->alto);
  return con_fondo(img->ancho, img->alto, std::move(img->rgba), estado);
}

// The picture the command line names, by its extension.
std::expected<Cargado, std::string> cargar(const fs::path& ruta) {
  const auto ext = extension_de(ruta);
  if (ext == "psd") return cargar_psd(ruta);
  if (ext == "svg") return cargar_svg(ruta);
  return cargar_raster(ruta);
}

// The command line as the process received it; the first entry is the program.
std::vector<std::string> argumentos_del_proceso() {
  std::vector<std::string> args;
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string todo{std::istreambuf_iterator<char>(f), {}};
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < todo.size(); ++i) {
    if (todo[i] == '\0') {
      args.push_back(todo.substr(inicio, i - inicio));
      inicio = i + 1;
    }
  }
  return args;
}

}  // namespace

std::vector<std::uint8_t> pixeles_demo() {
  std::vector<std::uint8_t> px(std::size_t{kDemoAncho} * kDemoAlto * 4);
  for (std::uint32_t y = 0; y < kDemoAlto; ++y) {
    for (std::uint32_t x = 0; x < kDemoAncho; ++x) {
      std::uint8_t* p = px.data() + (std::size_t{y} * kDemoAncho + x) * 4;
      p[0] = static_cast<std::uint8_t>(x * 255 / kDemoAncho);
      p[1] = static_cast<std::uint8_t>(y * 255 / kDemoAlto);
      p[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (x + y) / 2));
      p[3] = 255;
    }
  }
  return px;
}

std::optional<Imagen> cargar_png(const fs::path& ruta) {
  auto img = decodificar(ruta);
  if (!img) return std::nullopt;
  return std::move(*img);
}

std::optional<std::vector<std::uint8_t>> ajustar_a_lienzo(std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                                          std::uint32_t alto, std::uint32_t lw, std::uint32_t lh) {
  if (ancho == lw && alto == lh) return std::vector<std::uint8_t>(rgba.begin(), rgba.end());
  if (ancho == 0 || alto == 0 || lw == 0 || lh == 0) return std::nullopt;
  if (std::uint64_t{ancho} * alto > (UINT64_MAX / 4) || std::uint64_t{ancho} * alto * 4 > rgba.size()) {
    return std::nullopt;
  }
  const float s = std::min(static_cast<float>(lw) / static_cast<float>(ancho),
                           static_cast<float>(lh) / static_cast<float>(alto));
  auto lado = [](float v, std::uint32_t maximo) {
    const float r = std::round(v);
    if (!(r >= 1.0f)) return std::uint32_t{1};
    return r >= static_cast<float>(maximo) ? maximo : static_cast<std::uint32_t>(r);
  };
  const std::uint32_t fw = lado(static_cast<float>(ancho) * s, lw);
  const std::uint32_t fh = lado(static_cast<float>(alto) * s, lh);
  const auto escalada = varnel_render::redimensionar_lanczos3(rgba, ancho, alto, fw, fh);
  if (escalada.empty()) return std::nullopt;
  std::vector<std::uint8_t> out(std::size_t{lw} * lh * 4, 0);
  const std::uint32_t ox = (lw - fw) / 2, oy = (lh - fh) / 2;
  // Source over a transparent canvas is the source itself.
  for (std::uint32_t y = 0; y < fh; ++y) {
    std::copy_n(escalada.data() + std::size_t{y} * fw * 4, std::size_t{fw} * 4,
                out.data() + (std::size_t{oy + y} * lw + ox) * 4);
  }
  return out;
}

void construir_nodos_svg(std::span<const foreign_svg::NodoSvg> nodos, const std::optional<base::Uuid>& padre,
                         model::Lienzo& lienzo, model::AlmacenEnMemoria& almacen, std::uint32_t ancho,
                         std::uint32_t alto, std::size_t& paths) {
  for (const auto& nodo : nodos) {
    if (const auto* path = std::get_if<foreign_svg::NodoSvg::Path>(&nodo)) {
      ++paths;
      const base::Hash32 hash = almacen.insertar(varnel_ops::rasterizar_vector(path->params, ancho, alto));
      Capa capa = Capa::vector("path " + std::to_string(paths), hash, path->params);
      capa.padre = padre;
      lienzo.apilar(std::move(capa));
    } else if (const auto* grupo = std::get_if<foreign_svg::NodoSvg::Grupo>(&nodo)) {
      Capa capa = Capa::grupo(grupo->nombre.value_or("grupo"));
      capa.opacidad = grupo->opacidad;
      capa.padre = padre;
      const base::Uuid id = capa.id;
      lienzo.apilar(std::move(capa));
      construir_nodos_svg(grupo->hijos, id, lienzo, almacen, ancho, alto, paths);
    } else if (const auto* filtrado = std::get_if<foreign_svg::NodoSvg::Filtrado>(&nodo)) {
      const std::size_t antes = lienzo.capas.size();
      construir_nodos_svg(std::span(&*filtrado->hijo, 1), padre, lienzo, almacen, ancho, alto, paths);
      if (lienzo.capas.size() == antes) continue;
      // The effects stand on the source's pixels until they are regenerated. The
      // import wraps every filtered shape in a group, which holds no content of
      // its own: its placeholder is what the group shows, so that a picture
      // composed before the regeneration (or after a failed one) still has it.
      base::Hash32 marcador = lienzo.capas[antes].contenido;
      if (std::holds_alternative<varnel_core::capa::ClaseCapa::Grupo>(lienzo.capas[antes].clase)) {
        if (auto px = varnel_ops::pixeles_de_madre(lienzo, almacen, lienzo.capas[antes].id)) {
          marcador = almacen.insertar(std::move(*px));
        }
      }
      for (std::size_t i = 0; i < filtrado->efectos.size(); ++i) {
        const std::size_t fuente = i == 0 ? antes : lienzo.capas.size() - 1;
        lienzo.capas[fuente].visible = false;
        Capa efecto = Capa::derivada("efecto " + std::to_string(paths), lienzo.capas[fuente].id,
                                     varnel_core::capa::TransformacionPixel::Local{filtrado->efectos[i]}, marcador);
        efecto.padre = padre;
        lienzo.apilar(std::move(efecto));
      }
    }
  }
}

std::vector<fs::path> walk_imagenes(const fs::path& raiz) {
  std::vector<fs::path> lista;
  std::vector<fs::path> pila{raiz};
  while (lista.size() < kMaxImagenes && !pila.empty()) {
    const fs::path carpeta = std::move(pila.back());
    pila.pop_back();
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string nombre = it->path().filename().native();
      if (!utf8(nombre) || nombre.starts_with('.') || nombre == "node_modules" || nombre == "target" ||
          nombre == "pkg") {
        continue;
      }
      std::error_code ec_tipo;
      const auto estado = it->symlink_status(ec_tipo);
      if (ec_tipo) continue;
      if (fs::is_directory(estado)) {
        pila.push_back(carpeta / nombre);
        continue;
      }
      const auto ext = extension_de(fs::path(nombre));
      if (ext && (*ext == "png" || *ext == "jpg" || *ext == "jpeg")) {
        lista.push_back(carpeta / nombre);
        if (lista.size() >= kMaxImagenes) break;
      }
    }
  }
  std::stable_sort(lista.begin(), lista.end());
  return lista;
}

Arranque arranque_del_proceso() {
  Arranque a;
  const auto args = argumentos_del_proceso();
  if (args.size() > 1) a.argumento = fs::path(args[1]);
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (!ec) a.directorio = cwd;
  return a;
}

model::Model inicializar() { return inicializar_con(arranque_del_proceso()); }

model::Model inicializar_con(Arranque arranque) {
  const auto aviso = arranque.aviso ? arranque.aviso : [](std::string_view linea) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(linea.size()), linea.data());
  };
  compose::usar_gpu(arranque.gpu);
  // The GPU compositor's device and pipelines take longer to make than the whole first frame:
  // they are made on a thread of their own while the picture loads, and the first picture is
  // composed on the CPU (what the GPU path itself falls back to). Later compositions use the
  // GPU compositor, waiting for it if it is not ready yet.
  if (arranque.gpu) varnel_render_gpu::celda_global().construir_en_segundo_plano();

  std::optional<Cargado> cargado;
  if (arranque.argumento) {
    auto abierto = cargar(*arranque.argumento);
    if (abierto) {
      cargado = std::move(*abierto);
    } else {
      // The demo canvas stands in, but the picture asked for is said to have failed, and why:
      // a typo and a broken file must not look like a start without a picture.
      const fs::path& ruta = *arranque.argumento;
      aviso("varnel: error importando '" + mostrar(ruta) + "': " + abierto.error());
      cargado = demo();
      const fs::path nombre = ruta.filename().empty() ? ruta : ruta.filename();
      cargado->estado = "no se pudo abrir " + mostrar(nombre) + ": " + abierto.error() + " · gradiente demo";
    }
  }
  if (!cargado) cargado = demo();

  auto eleccion = arranque.proveedor ? arranque.proveedor() : pixel_dulsa_daemon::elegir_proveedor();

  fs::path raiz = "/";
  if (arranque.directorio) {
    raiz = *arranque.directorio;
  } else if (arranque.argumento && arranque.argumento->has_parent_path()) {
    raiz = arranque.argumento->parent_path();
  } else if (arranque.argumento) {
    raiz = fs::path();  // a bare file name: its folder is the empty relative path
  }
  auto imagenes = walk_imagenes(raiz);

  // Layers computed from others (the effects of an SVG) are computed before the
  // first picture, which shows them as they are and not as placeholders; the
  // history starts from the document with them fresh. AI layers wait for the
  // first run of the pipeline, which has the provider at hand.
  auto regen = regeneracion::regenerar_stale_con_ia(cargado->lienzo, cargado->almacen, nullptr);
  if (regen.error) cargado->estado = "error ops: " + *regen.error;

  auto compuesto = compose::recomponer_en_cpu(cargado->lienzo, cargado->almacen);
  // Without a picture the canvas shows the empty state: say why the picture is missing.
  if (!compuesto) {
    cargado->estado = "no se pudo mostrar la imagen: " + compose::motivo_del_fallo(cargado->lienzo, compuesto.error());
  }

  model::Model m;
  m.pasos = model::Pasos::nuevo(cargado->lienzo, kLimitePasos);
  m.lienzo = std::move(cargado->lienzo);
  m.almacen = std::move(cargado->almacen);
  m.capa_activa = cargado->activa;
  m.estado = std::move(cargado->estado);
  if (compuesto) m.compuesto = std::move(*compuesto);
  // The CPU composed exactly this document: the first edit may compose its box only.
  if (m.compuesto) m.lienzo_compuesto = m.lienzo;
  m.compuesto_cpu = m.compuesto.has_value();
  m.proveedor = std::move(eleccion.proveedor);
  m.proveedor_texto = std::move(eleccion.texto);
  m.imagenes = std::move(imagenes);
  m.raiz = std::move(raiz);
  m.anim_menubar = model::tween_asentado();
  m.anim_menu_edicion = model::tween_asentado();
  m.portapapeles_sistema =
      arranque.portapapeles ? arranque.portapapeles : std::make_shared<brisole_clipboard::SystemClipboard>();
  for (auto& [hash, miniatura] : cargado->miniaturas) {
    m.thumbs.emplace(hash, compose::imagen_escena(varnel_render::kLadoMiniatura, varnel_render::kLadoMiniatura,
                                                  std::move(miniatura)));
  }
  compose::sincronizar_thumbs(m);
  if (m.compuesto && m.compuesto->data) m.histograma = compose::histograma_rgb(m.compuesto->data->bytes());
  return m;
}

}  // namespace varnel::carga
