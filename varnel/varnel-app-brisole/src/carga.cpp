#include "varnel/carga.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>

#include "foreign_psd/importar.h"
#include "foreign_svg/importar.h"
#include "format/cable.h"
#include "varnel/compose.h"
#include "varnel_ops/rasterizar.h"
#include "varnel_render/decodificar.h"
#include "varnel_render/compositor.h"
#include "varnel_render/remuestreo.h"
#include "varnel_render_gpu/celda.h"

namespace varnel::carga {

namespace fs = std::filesystem;
using varnel_core::capa::Capa;

namespace {

// Pictures are read whole; anything larger than this is not a picture we can hold.
constexpr std::uintmax_t kBytesMaximos = std::uintmax_t{2} << 30;

// A file's bytes, read whole. Large files are copied by the kernel into an
// anonymous memory file of our own and mapped, which costs a fraction of
// faulting in a fresh heap buffer of the same size; nobody else holds that
// file, and it is sealed against shrinking, so the mapping cannot go away
// under the reader. Small files, and systems without memory files, take a
// plain buffer.
class Contenido {
 public:
  Contenido() = default;
  explicit Contenido(std::vector<std::uint8_t> bytes) : buffer_(std::move(bytes)) {}
  Contenido(const Contenido&) = delete;
  Contenido& operator=(const Contenido&) = delete;
  Contenido(Contenido&& o) noexcept
      : buffer_(std::move(o.buffer_)), mapa_(std::exchange(o.mapa_, nullptr)), largo_(std::exchange(o.largo_, 0)) {}
  Contenido& operator=(Contenido&&) = delete;
  ~Contenido() {
    if (mapa_ != nullptr) munmap(mapa_, largo_);
  }

  // Maps `largo` bytes of the memory file `fd` (which the caller keeps and closes).
  static std::optional<Contenido> mapear(int fd, std::size_t largo) {
    void* mapa = mmap(nullptr, largo, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapa == MAP_FAILED) return std::nullopt;
    Contenido c;
    c.mapa_ = mapa;
    c.largo_ = largo;
    return c;
  }

  std::span<const std::uint8_t> bytes() const {
    if (mapa_ != nullptr) return {static_cast<const std::uint8_t*>(mapa_), largo_};
    return buffer_;
  }

 private:
  std::vector<std::uint8_t> buffer_;
  void* mapa_ = nullptr;
  std::size_t largo_ = 0;
};

// Below this a heap buffer costs less than setting up a memory file.
constexpr std::size_t kBytesParaMapear = std::size_t{1} << 20;

// Closes a descriptor when it leaves scope.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// The whole of `origen` (`tam` bytes) in a sealed memory file; none when any step fails
// or the file did not have `tam` bytes.
std::optional<Contenido> copiar_a_memoria(int origen, std::size_t tam) {
  Descriptor memoria(memfd_create("varnel-lectura", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (memoria.fd < 0) return std::nullopt;
  off_t desde = 0;
  std::size_t copiados = 0;
  while (copiados < tam) {
    const ssize_t n = sendfile(memoria.fd, origen, &desde, tam - copiados);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    copiados += static_cast<std::size_t>(n);
  }
  if (fcntl(memoria.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    return std::nullopt;
  }
  return Contenido::mapear(memoria.fd, tam);
}

std::optional<Contenido> leer_archivo(const fs::path& ruta) {
  std::error_code ec;
  // Only regular files: a fifo or a device would block or never end.
  if (!fs::is_regular_file(ruta, ec)) return std::nullopt;
  const auto tam = fs::file_size(ruta, ec);
  if (ec || tam > kBytesMaximos) return std::nullopt;
  if (tam >= kBytesParaMapear) {
    Descriptor f(open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return std::nullopt;
    struct stat st{};
    // The file may have changed since it was measured: what is read is what it holds now.
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) != tam) {
      return std::nullopt;
    }
    if (auto c = copiar_a_memoria(f.fd, static_cast<std::size_t>(tam))) return c;
  }
  std::ifstream f(ruta, std::ios::binary);
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(tam));
  f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::size_t>(f.gcount()) != bytes.size()) return std::nullopt;
  return Contenido(std::move(bytes));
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

std::optional<Cargado> cargar_psd(const fs::path& ruta, const std::function<void(std::string_view)>& aviso) {
  const auto contenido = leer_archivo(ruta);
  if (!contenido) return std::nullopt;
  auto doc = foreign_psd::importar_psd(contenido->bytes());
  if (!doc) {
    aviso("varnel: error importando '" + mostrar(ruta) + "': " + doc.error().texto());
    return std::nullopt;
  }
  if (doc->lienzo.capas.empty()) return std::nullopt;
  Cargado c{std::move(doc->lienzo), model::AlmacenEnMemoria::nuevo(), {}, std::nullopt};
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

std::optional<Cargado> cargar_svg(const fs::path& ruta, const std::function<void(std::string_view)>& aviso) {
  const auto contenido = leer_archivo(ruta);
  if (!contenido) return std::nullopt;
  const auto bytes = contenido->bytes();
  auto svg = foreign_svg::importar_svg({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!svg) {
    aviso("varnel: error importando '" + mostrar(ruta) + "': " + svg.error().texto());
    return std::nullopt;
  }
  const std::uint32_t w = std::max<std::uint32_t>(svg->ancho, 1), h = std::max<std::uint32_t>(svg->alto, 1);
  // Every path is rasterized at canvas size: refuse a canvas no picture could hold before drawing any.
  if (std::uint64_t{w} * h > varnel_render::LimitesRaster{}.pixeles_maximos) {
    const varnel_render::ErrorRaster e{varnel_render::ErrorRaster::Tipo::Demasiado,
                                       std::to_string(w) + "×" + std::to_string(h)};
    aviso("varnel: error importando '" + mostrar(ruta) + "': " + e.texto());
    return std::nullopt;
  }
  Cargado c{{w, h, {}}, model::AlmacenEnMemoria::nuevo(), {}, std::nullopt};
  std::size_t paths = 0;
  construir_nodos_svg(svg->nodos, std::nullopt, c.lienzo, c.almacen, w, h, paths);
  if (c.lienzo.capas.empty()) return std::nullopt;
  c.estado = "svg · " + std::to_string(svg->paths.size()) + " paths · " + std::to_string(w) + "×" + std::to_string(h);
  c.activa = c.lienzo.capas.front().id;
  return c;
}

std::optional<Cargado> cargar_raster(const fs::path& ruta) {
  auto img = cargar_png(ruta);
  if (!img) return std::nullopt;
  const std::string estado = "png cargado · " + std::to_string(img->ancho) + "×" + std::to_string(img->alto);
  return con_fondo(img->ancho, img->alto, std::move(img->rgba), estado);
}

// The start-up composite, on the CPU; none when the compositor fails.
std::optional<scene::Image> primera_composicion(const model::Lienzo& lienzo, const model::AlmacenEnMemoria& almacen) {
  auto imagen = varnel_render::componer(lienzo, almacen);
  if (!imagen) return std::nullopt;
  return compose::imagen_escena(imagen->ancho, imagen->alto, std::move(imagen->bytes));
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
  const auto contenido = leer_archivo(ruta);
  if (!contenido) return std::nullopt;
  auto img = varnel_render::decodificar_imagen(contenido->bytes(), extension_de(ruta).value_or(""));
  if (!img) return std::nullopt;
  return Imagen{img->ancho, img->alto, std::move(img->bytes)};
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
      const base::Uuid primera = lienzo.capas[antes].id;
      const base::Hash32 marcador = lienzo.capas[antes].contenido;
      for (std::size_t i = 0; i < filtrado->efectos.size(); ++i) {
        const std::size_t fuente = i == 0 ? antes : lienzo.capas.size() - 1;
        lienzo.capas[fuente].visible = false;
        Capa efecto = Capa::derivada("efecto " + std::to_string(paths), lienzo.capas[fuente].id,
                                     varnel_core::capa::TransformacionPixel::Local{filtrado->efectos[i]}, marcador);
        efecto.padre = padre;
        lienzo.apilar(std::move(efecto));
      }
      (void)primera;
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
    const auto ext = extension_de(*arranque.argumento);
    if (ext == "psd") {
      cargado = cargar_psd(*arranque.argumento, aviso);
    } else if (ext == "svg") {
      cargado = cargar_svg(*arranque.argumento, aviso);
    } else {
      cargado = cargar_raster(*arranque.argumento);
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

  auto compuesto = primera_composicion(cargado->lienzo, cargado->almacen);

  model::Model m;
  m.pasos = model::Pasos::nuevo(cargado->lienzo, kLimitePasos);
  m.lienzo = std::move(cargado->lienzo);
  m.almacen = std::move(cargado->almacen);
  m.capa_activa = cargado->activa;
  m.estado = std::move(cargado->estado);
  m.compuesto = std::move(compuesto);
  // The CPU composed exactly this document: the first edit may compose its box only.
  if (m.compuesto) m.lienzo_compuesto = m.lienzo;
  m.compuesto_cpu = m.compuesto.has_value();
  m.proveedor = std::move(eleccion.proveedor);
  m.proveedor_texto = std::move(eleccion.texto);
  m.imagenes = std::move(imagenes);
  m.raiz = std::move(raiz);
  m.anim_menubar = model::tween_asentado();
  m.anim_menu_edicion = model::tween_asentado();
  m.portapapeles_sistema = arranque.portapapeles
                               ? arranque.portapapeles
                               : std::make_shared<brisole_widget_text_editor_core::clipboard::MemClipboard>();
  compose::sincronizar_thumbs(m);
  if (m.compuesto && m.compuesto->data) m.histograma = compose::histograma_rgb(m.compuesto->data->bytes());
  return m;
}

}  // namespace varnel::carga
