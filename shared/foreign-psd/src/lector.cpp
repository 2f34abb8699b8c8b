#include "foreign_psd/lector.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/paralelo.h"

namespace foreign_psd {
namespace {

// Layer rectangles may reach outside the canvas, but not absurdly: this bounds
// the one row buffer a channel decodes through.
constexpr std::int64_t kLadoCapaMaximo = std::int64_t{1} << 20;
constexpr std::uint16_t kCanalesMaximos = 56;

std::unexpected<ErrorPsd> error(std::string texto) { return std::unexpected(ErrorPsd{std::move(texto)}); }

// Big-endian reads over a slice. A read past the end yields zeros and makes
// the cursor fail for good; callers test ok() before trusting any value.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> datos) : datos_(datos) {}

  bool ok() const { return ok_; }
  std::size_t quedan() const { return datos_.size() - pos_; }
  std::size_t pos() const { return pos_; }

  std::span<const std::uint8_t> tomar(std::uint64_t n) {
    if (!ok_ || n > quedan()) {
      ok_ = false;
      pos_ = datos_.size();
      return {};
    }
    auto s = datos_.subspan(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return s;
  }
  void saltar(std::uint64_t n) { tomar(n); }
  // The next n bytes without moving, or nothing when fewer are left.
  std::span<const std::uint8_t> mirar(std::size_t n) const {
    if (!ok_ || n > quedan()) return {};
    return datos_.subspan(pos_, n);
  }
  std::uint8_t u8() {
    auto s = tomar(1);
    return s.empty() ? 0 : s[0];
  }
  std::uint16_t u16() {
    auto s = tomar(2);
    return s.empty() ? 0 : static_cast<std::uint16_t>(s[0] << 8 | s[1]);
  }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() {
    auto s = tomar(4);
    if (s.empty()) return 0;
    return std::uint32_t{s[0]} << 24 | std::uint32_t{s[1]} << 16 | std::uint32_t{s[2]} << 8 | s[3];
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  bool firma(std::string_view esperada) {
    auto s = tomar(esperada.size());
    return ok_ && std::memcmp(s.data(), esperada.data(), esperada.size()) == 0;
  }

 private:
  std::span<const std::uint8_t> datos_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

bool es_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    static constexpr std::uint32_t kMinimo[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimo[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

void anexar_utf8(std::string& s, std::uint32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A Pascal name: UTF-8 as written by UTF-8 writers (whose 255-byte cut may
// split the last character, which is then dropped), otherwise Latin-1.
std::string nombre_pascal(std::span<const std::uint8_t> bytes) {
  std::string_view crudo(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (es_utf8(crudo)) return std::string(crudo);
  for (std::size_t quitar = 1; crudo.size() == 255 && quitar <= 3; ++quitar) {
    auto recorte = crudo.substr(0, crudo.size() - quitar);
    if (static_cast<unsigned char>(crudo[recorte.size()]) >= 0xC0 && es_utf8(recorte)) return std::string(recorte);
  }
  std::string s;
  for (auto b : bytes) anexar_utf8(s, b);
  return s;
}

// UTF-16BE code units; unpaired surrogates become U+FFFD.
std::string nombre_utf16(std::span<const std::uint8_t> bytes) {
  std::string s;
  std::size_t n = bytes.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t u = std::uint32_t{bytes[2 * i]} << 8 | bytes[2 * i + 1];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      std::uint32_t v = std::uint32_t{bytes[2 * i + 2]} << 8 | bytes[2 * i + 3];
      if (v >= 0xDC00 && v <= 0xDFFF) {
        anexar_utf8(s, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    if (u == 0 && i + 1 == n) break;  // some writers count a terminating NUL
    anexar_utf8(s, u);
  }
  return s;
}

bool es_firma_bloque(std::span<const std::uint8_t> s) {
  return s.size() >= 4 && (std::memcmp(s.data(), "8BIM", 4) == 0 || std::memcmp(s.data(), "8B64", 4) == 0);
}

enum class FilaRle : std::uint8_t { Bien, Desborda, Corta };

// One PackBits row of n bytes, which must give exactly ancho bytes, into
// destino (only checked when it is null); `dados` receives how many it gave.
FilaRle fila_packbits(const std::uint8_t* src, std::size_t n, std::uint8_t* destino, std::size_t ancho,
                      std::size_t& dados) {
  std::size_t i = 0, o = 0;
  while (i < n) {
    const auto control = static_cast<std::int8_t>(src[i++]);
    if (control == -128) continue;
    if (control >= 0) {
      const std::size_t largo = static_cast<std::size_t>(control) + 1;
      if (largo > n - i || largo > ancho - o) return FilaRle::Desborda;
      if (destino) std::memcpy(destino + o, src + i, largo);
      i += largo, o += largo;
    } else {
      const std::size_t largo = static_cast<std::size_t>(1 - control);
      if (i >= n || largo > ancho - o) return FilaRle::Desborda;
      if (destino) std::memset(destino + o, src[i], largo);
      ++i, o += largo;
    }
  }
  dados = o;
  return o == ancho ? FilaRle::Bien : FilaRle::Corta;
}

// Walks one channel of ancho × alto pixels, checking that it decodes exactly;
// with a row callback, hands each decoded row to it.
template <class Fila>
std::expected<void, ErrorPsd> recorrer_canal(const CanalPsd& canal, std::uint32_t ancho, std::uint32_t alto,
                                             std::vector<std::uint8_t>* fila, Fila&& usar) {
  const std::uint64_t plano = std::uint64_t{ancho} * alto;
  if (canal.compresion == 0) {
    if (canal.datos.size() < plano) return error(fmt::format("canal {} crudo: {} bytes, esperaba {}", canal.id, canal.datos.size(), plano));
    if (fila)
      for (std::uint32_t y = 0; y < alto; ++y) usar(y, canal.datos.data() + std::uint64_t{y} * ancho);
    return {};
  }
  if (canal.compresion != 1) return error(fmt::format("compresión {} no soportada (canal {})", canal.compresion, canal.id));
  Cursor c(canal.datos);
  auto conteos = canal.conteos.empty() ? c.tomar(std::uint64_t{alto} * 2) : canal.conteos;
  if (!c.ok() || conteos.size() < std::uint64_t{alto} * 2)
    return error(fmt::format("canal {}: faltan los largos de fila RLE", canal.id));
  if (fila) fila->resize(ancho);
  for (std::uint32_t y = 0; y < alto; ++y) {
    std::size_t n = std::size_t{conteos[2 * y]} << 8 | conteos[2 * y + 1];
    auto src = c.tomar(n);
    if (!c.ok()) return error(fmt::format("canal {}: la fila RLE {} pasa del final de los datos", canal.id, y));
    std::size_t o = 0;
    switch (fila_packbits(src.data(), n, fila ? fila->data() : nullptr, ancho, o)) {
      case FilaRle::Bien:
        break;
      case FilaRle::Desborda:
        return error(fmt::format("canal {}: la fila RLE {} se desborda", canal.id, y));
      case FilaRle::Corta:
        return error(fmt::format("canal {}: la fila RLE {} da {} bytes, esperaba {}", canal.id, y, o, ancho));
    }
    if (fila) usar(y, fila->data());
  }
  return {};
}

std::expected<void, ErrorPsd> validar_canal(const CanalPsd& canal, std::uint32_t ancho, std::uint32_t alto) {
  return recorrer_canal(canal, ancho, alto, nullptr, [](std::uint32_t, const std::uint8_t*) {});
}

// A channel to check, with the rectangle its rows cover and the layer it belongs to.
struct Comprobacion {
  std::size_t capa = 0;
  CanalPsd canal;
  std::uint32_t ancho = 0, alto = 0;
};

// Below this many PackBits bytes checking on one thread costs less than starting others.
constexpr std::size_t kBytesParaHilos = std::size_t{4} << 20;

// The first channel of the list, in its order, that does not decode exactly,
// with its error. The checks run on several threads when there is much to check.
std::optional<std::pair<std::size_t, ErrorPsd>> primer_fallo(std::span<const Comprobacion> lista) {
  std::vector<std::optional<ErrorPsd>> errores(lista.size());
  const auto comprobar = [&](std::size_t i, std::size_t) {
    if (auto v = validar_canal(lista[i].canal, lista[i].ancho, lista[i].alto); !v) errores[i] = std::move(v.error());
  };
  std::size_t comprimidos = 0;
  for (const auto& c : lista) comprimidos += c.canal.compresion == 1 ? c.canal.datos.size() : 0;
  if (comprimidos >= kBytesParaHilos) {
    base::en_paralelo(lista.size(), comprobar);
  } else {
    for (std::size_t i = 0; i < lista.size(); ++i) {
      comprobar(i, 0);
      if (errores[i]) break;
    }
  }
  for (std::size_t i = 0; i < lista.size(); ++i)
    if (errores[i]) return std::pair{lista[i].capa, std::move(*errores[i])};
  return std::nullopt;
}

// One channel's rows read top to bottom for the row-wise decoder. Each row is
// decoded, or only checked when its bytes are not wanted, by the same rules as
// recorrer_canal, so a channel recorrer_canal refuses is refused here too (the
// caller then asks recorrer_canal for the error's text).
class FilasCanal {
 public:
  // False when the channel cannot be read at all (its first error in recorrer_canal).
  bool abrir(const CanalPsd& canal, std::uint32_t ancho, std::uint32_t alto) {
    ancho_ = ancho, alto_ = alto;
    crudo_ = canal.compresion == 0;
    if (crudo_) {
      filas_ = canal.datos;
      return canal.datos.size() >= std::uint64_t{ancho} * alto;
    }
    if (canal.compresion != 1) return false;
    const std::uint64_t largo_conteos = std::uint64_t{alto} * 2;
    if (canal.conteos.empty()) {
      if (canal.datos.size() < largo_conteos) return false;
      conteos_ = canal.datos.first(largo_conteos);
      filas_ = canal.datos.subspan(largo_conteos);
    } else {
      if (canal.conteos.size() < largo_conteos) return false;
      conteos_ = canal.conteos;
      filas_ = canal.datos;
    }
    return true;
  }

  // Row y (0 ≤ y < alto, increasing from call to call), once the rows skipped
  // since the last call are checked: a raw row where it lies, a PackBits row
  // decoded into `destino` (ancho bytes), or with no destino only checked.
  // Null when a row is malformed.
  const std::uint8_t* fila(std::uint32_t y, std::uint8_t* destino) {
    if (crudo_) return filas_.data() + std::uint64_t{y} * ancho_;
    if (!saltar_hasta(y) || !leer_fila(destino)) return nullptr;
    return destino != nullptr ? destino : filas_.data();
  }

  // Checks every row not read yet.
  bool terminar() { return crudo_ || saltar_hasta(alto_); }

 private:
  bool leer_fila(std::uint8_t* destino) {
    const std::size_t n = std::size_t{conteos_[2 * siguiente_]} << 8 | conteos_[2 * siguiente_ + 1];
    if (n > filas_.size() - pos_) return false;
    std::size_t dados = 0;
    if (fila_packbits(filas_.data() + pos_, n, destino, ancho_, dados) != FilaRle::Bien) return false;
    pos_ += n;
    ++siguiente_;
    return true;
  }
  bool saltar_hasta(std::uint32_t y) {
    while (siguiente_ < y)
      if (!leer_fila(nullptr)) return false;
    return true;
  }

  std::uint32_t ancho_ = 0, alto_ = 0;
  bool crudo_ = true;
  std::span<const std::uint8_t> conteos_, filas_;
  std::size_t pos_ = 0;          // where the next PackBits row starts in filas_
  std::uint32_t siguiente_ = 0;  // the next PackBits row
};

// Four planes into RGBA8 pixels: n pixels from each plane's first n bytes.
void intercalar(std::uint8_t* salida, const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b,
                const std::uint8_t* a, std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    for (std::size_t x = 0; x < n; ++x) {
      const std::uint32_t v = std::uint32_t{r[x]} | std::uint32_t{g[x]} << 8 | std::uint32_t{b[x]} << 16 |
                              std::uint32_t{a[x]} << 24;
      std::memcpy(salida + 4 * x, &v, 4);
    }
  } else {
    for (std::size_t x = 0; x < n; ++x) {
      salida[4 * x] = r[x], salida[4 * x + 1] = g[x], salida[4 * x + 2] = b[x], salida[4 * x + 3] = a[x];
    }
  }
}

// The channels of a layer that pixeles_capa reads: its alpha, its colour
// channels and (when the layer has a mask) its mask channels, in file order.
bool es_de_color_o_alfa(const CanalPsd& canal, std::uint8_t canales_color) {
  return canal.id == -1 || (canal.id >= 0 && canal.id < canales_color);
}
bool es_de_mascara(const CanalPsd& canal, const CapaPsd& capa) { return canal.id == -2 && capa.mascara.has_value(); }

// The error pixeles_capa meets first in the layer's channels before channel
// `hasta`, its reservations aside; none when they all decode.
std::optional<ErrorPsd> error_de_capa(const CapaPsd& capa, std::uint8_t canales_color, std::size_t hasta) {
  for (std::size_t k = 0; k < std::min(hasta, capa.canales.size()); ++k) {
    const CanalPsd& canal = capa.canales[k];
    std::expected<void, ErrorPsd> v;
    if (es_de_color_o_alfa(canal, canales_color)) {
      v = validar_canal(canal, capa.rect.ancho(), capa.rect.alto());
    } else if (es_de_mascara(canal, capa)) {
      v = validar_canal(canal, capa.mascara->rect.ancho(), capa.mascara->rect.alto());
    }
    if (!v) return v.error();
  }
  return std::nullopt;
}

std::expected<Rect, ErrorPsd> leer_rect(Cursor& c, std::string_view que) {
  Rect r;
  r.top = c.i32();
  r.left = c.i32();
  r.bottom = c.i32();
  r.right = c.i32();
  if (!c.ok()) return error(fmt::format("{}: rectángulo truncado", que));
  std::int64_t alto = std::int64_t{r.bottom} - r.top, ancho = std::int64_t{r.right} - r.left;
  if (alto < 0 || ancho < 0 || alto > kLadoCapaMaximo || ancho > kLadoCapaMaximo)
    return error(fmt::format("{}: rectángulo inválido ({}, {}, {}, {})", que, r.top, r.left, r.bottom, r.right));
  return r;
}

// What a layer record says beyond the layer itself.
struct Seccion {
  std::uint32_t tipo = 0;  // 0 a layer, 1 or 2 a group's record, 3 a group's bottom divider
  std::optional<std::uint8_t> modo;
};

struct RegistroLeido {
  CapaPsd capa;
  std::vector<std::uint32_t> largos;  // each channel's stored length, compression field included
  Seccion seccion;
  // What the record holds that the import drops, by Descarte.
  std::array<bool, kTiposDescarte> descartes{};
};

void marcar(RegistroLeido& r, Descarte d) { r.descartes[static_cast<std::size_t>(d)] = true; }

// The tagged blocks of adjustment layers and of fill layers (solid colour,
// gradient, pattern): their settings have no place in a raster layer.
bool es_bloque_de_ajuste(std::string_view k) {
  static constexpr std::array<std::string_view, 21> kClaves = {
      "levl", "curv", "brit", "blnc", "blwh", "hue ", "hue2", "selc", "mixr", "grdm", "phfl",
      "expA", "vibA", "clrL", "nvrt", "thrs", "post", "CgEd", "SoCo", "GdFl", "PtFl",
  };
  return std::find(kClaves.begin(), kClaves.end(), k) != kClaves.end();
}

std::expected<RegistroLeido, ErrorPsd> leer_registro(Cursor& c, std::size_t indice) {
  RegistroLeido r;
  auto que = fmt::format("capa {}", indice);
  auto rect = leer_rect(c, que);
  if (!rect) return std::unexpected(rect.error());
  r.capa.rect = *rect;
  std::uint16_t n = c.u16();
  if (!c.ok()) return error(que + ": registro truncado");
  if (n > kCanalesMaximos) return error(fmt::format("{}: {} canales", que, n));
  for (std::uint16_t k = 0; k < n; ++k) {
    CanalPsd canal;
    canal.id = c.i16();
    r.largos.push_back(c.u32());
    r.capa.canales.push_back(canal);
  }
  bool firma = c.firma("8BIM");
  auto clave = c.tomar(4);
  r.capa.opacidad = c.u8();
  if (c.u8() != 0) marcar(r, Descarte::Recorte);  // clipping: not represented
  std::uint8_t flags = c.u8();
  c.u8();
  std::uint32_t largo_extra = c.u32();
  if (!c.ok()) return error(que + ": registro truncado");
  if (!firma) return error(que + ": falta la firma 8BIM del modo de fusión");
  r.capa.modo = modo_desde_clave(clave.first<4>());
  r.capa.visible = (flags & 0x02) == 0;

  Cursor extra(c.tomar(largo_extra));
  if (!c.ok()) return error(que + ": datos extra más largos que la sección");
  std::uint32_t largo_mascara = extra.u32();
  Cursor mascara(extra.tomar(largo_mascara));
  std::uint32_t largo_rangos = extra.u32();
  extra.saltar(largo_rangos);
  std::uint8_t largo_nombre = extra.u8();
  auto nombre = extra.tomar(largo_nombre);
  if (!extra.ok()) return error(que + ": datos extra truncados");
  r.capa.nombre = nombre_pascal(nombre);
  // The name is padded so that its length byte and text fill a multiple of 4.
  extra.saltar(std::min<std::size_t>((4 - (1 + largo_nombre) % 4) % 4, extra.quedan()));

  if (largo_mascara >= 18) {
    auto mrect = leer_rect(mascara, que + " (máscara)");
    if (!mrect) return std::unexpected(mrect.error());
    std::uint8_t defecto = mascara.u8();
    std::uint8_t mflags = mascara.u8();
    // A disabled mask shows the layer as if it had none.
    if ((mflags & 0x02) == 0) r.capa.mascara = MascaraPsd{*mrect, defecto};
  }

  // Tagged blocks. Some writers pad a block to even length without counting it.
  while (extra.quedan() >= 12) {
    auto firma_bloque = extra.tomar(4);
    if (!es_firma_bloque(firma_bloque)) break;
    auto clave_bloque = extra.tomar(4);
    std::uint32_t largo = extra.u32();
    Cursor bloque(extra.tomar(largo));
    if (!extra.ok()) return error(que + ": bloque de información adicional truncado");
    std::string_view k(reinterpret_cast<const char*>(clave_bloque.data()), 4);
    if (k == "luni") {
      std::uint32_t unidades = bloque.u32();
      auto texto = bloque.tomar(std::uint64_t{unidades} * 2);
      if (bloque.ok()) r.capa.nombre = nombre_utf16(texto);
    } else if (k == "vmsk" || k == "vsms") {
      marcar(r, Descarte::MascaraVectorial);
    } else if (k == "iOpa") {
      if (bloque.quedan() >= 1 && bloque.u8() != 255) marcar(r, Descarte::OpacidadRelleno);
    } else if (k == "TySh" || k == "tySh") {
      marcar(r, Descarte::Texto);
    } else if (k == "SoLd" || k == "PlLd" || k == "plLd" || k == "SoLE") {
      marcar(r, Descarte::ObjetoInteligente);
    } else if (es_bloque_de_ajuste(k)) {
      marcar(r, Descarte::CapaAjuste);
    } else if (k == "lsct" || k == "lsdk") {
      r.seccion.tipo = bloque.u32();
      if (bloque.quedan() >= 8 && bloque.firma("8BIM")) r.seccion.modo = modo_desde_clave(bloque.tomar(4).first<4>());
      if (!bloque.ok() || r.seccion.tipo > 3) r.seccion = {};
    }
    if (largo % 2 == 1 && extra.quedan() >= 5 && !es_firma_bloque(extra.mirar(4)) && es_firma_bloque(extra.mirar(5).subspan(1))) extra.saltar(1);
  }
  return r;
}

// Raw planes or PackBits rows of every channel of the flat composite.
std::expected<std::vector<CanalPsd>, ErrorPsd> leer_compuesta(Cursor& c, std::uint16_t canales, std::uint32_t ancho,
                                                              std::uint32_t alto) {
  std::uint16_t compresion = c.u16();
  if (!c.ok()) return error("falta la imagen compuesta");
  std::vector<CanalPsd> planos(canales);
  const std::uint64_t plano = std::uint64_t{ancho} * alto;
  if (compresion == 0) {
    if (c.quedan() / canales < plano) return error("imagen compuesta truncada");
    for (std::uint16_t k = 0; k < canales; ++k) planos[k] = CanalPsd{static_cast<std::int16_t>(k), 0, c.tomar(plano), {}};
    return planos;
  }
  if (compresion != 1) return error(fmt::format("compresión {} de la imagen compuesta no soportada", compresion));
  auto tabla = c.tomar(std::uint64_t{canales} * alto * 2);
  if (!c.ok()) return error("imagen compuesta truncada");
  Cursor conteos(tabla);
  std::vector<std::uint64_t> largos(canales, 0);
  for (std::uint16_t k = 0; k < canales; ++k)
    for (std::uint32_t y = 0; y < alto; ++y) largos[k] += conteos.u16();
  std::uint64_t total = 0;
  for (auto l : largos) total += l;
  if (total > c.quedan()) return error("imagen compuesta truncada");
  const std::size_t por_canal = std::size_t{alto} * 2;
  for (std::uint16_t k = 0; k < canales; ++k)
    planos[k] = CanalPsd{static_cast<std::int16_t>(k), 1, c.tomar(largos[k]), tabla.subspan(k * por_canal, por_canal)};
  return planos;
}

// The alpha identifiers image resource (1053): one u32 per extra channel, 0
// for transparency. Absent when the file has no such resource.
std::optional<std::vector<std::uint32_t>> leer_ids_alfa(Cursor& recursos) {
  while (recursos.quedan() >= 12) {
    recursos.saltar(4);  // "8BIM", or another writer's signature
    std::uint16_t id = recursos.u16();
    std::uint8_t largo_nombre = recursos.u8();
    recursos.saltar(largo_nombre + ((1 + largo_nombre) % 2));  // the name and its length byte fill an even count
    std::uint32_t largo = recursos.u32();
    Cursor datos(recursos.tomar(largo));
    if (!recursos.ok()) break;
    if (largo % 2 == 1) recursos.saltar(std::min<std::size_t>(1, recursos.quedan()));
    if (id == 1053) {
      std::vector<std::uint32_t> ids;
      while (datos.quedan() >= 4) ids.push_back(datos.u32());
      return ids;
    }
  }
  return std::nullopt;
}

// Whether the global tagged blocks say the flattened image carries transparency.
bool tiene_transparencia_fusionada(Cursor& bloques) {
  while (bloques.quedan() >= 12) {
    // Writers pad blocks to 2 or 4 bytes, not always counting the padding.
    std::size_t relleno = 0;
    while (relleno < 3 && !es_firma_bloque(bloques.mirar(4)) && bloques.quedan() >= 13) bloques.saltar(1), ++relleno;
    auto firma = bloques.tomar(4);
    if (!es_firma_bloque(firma)) return false;
    auto clave = bloques.tomar(4);
    std::uint32_t largo = bloques.u32();
    if (!bloques.ok()) return false;
    std::string_view k(reinterpret_cast<const char*>(clave.data()), 4);
    if (k == "Mtrn" || k == "Mt16" || k == "Mt32") return true;
    bloques.saltar(largo);
    if (!bloques.ok()) return false;
  }
  return false;
}

// Which composite plane is transparency: with a merged-transparency block, or
// extra planes and no identifiers other than positive ones, the plane of the
// identifier 0 if there is one, else the last plane.
std::optional<std::size_t> plano_de_transparencia(std::uint16_t canales, std::uint8_t canales_color,
                                                  const std::optional<std::vector<std::uint32_t>>& ids,
                                                  bool transparencia_fusionada) {
  if (canales <= canales_color) return std::nullopt;
  const bool solo_positivos =
      ids && !ids->empty() && std::all_of(ids->begin(), ids->end(), [](std::uint32_t i) { return i > 0; });
  if (!transparencia_fusionada && solo_positivos) return std::nullopt;
  if (ids) {
    auto cero = std::find(ids->begin(), ids->end(), 0u);
    if (cero != ids->end() && ids->size() <= canales) {
      std::size_t plano = canales - ids->size() + static_cast<std::size_t>(cero - ids->begin());
      if (plano >= canales_color) return plano;
    }
  }
  return std::size_t{canales} - 1;
}

}  // namespace

std::uint8_t modo_desde_clave(std::span<const std::uint8_t, 4> clave) {
  static constexpr std::array<std::string_view, 28> kClaves = {
      "pass", "norm", "diss", "dark", "mul ", "idiv", "lbrn", "dkCl", "lite", "scrn",
      "div ", "lddg", "lgCl", "over", "sLit", "hLit", "vLit", "lLit", "pLit", "hMix",
      "diff", "smud", "fsub", "fdiv", "hue ", "sat ", "colr", "lum ",
  };
  std::string_view k(reinterpret_cast<const char*>(clave.data()), 4);
  for (std::size_t i = 0; i < kClaves.size(); ++i)
    if (kClaves[i] == k) return static_cast<std::uint8_t>(i);
  // Some writers store the key byte-reversed ("mron"); no reversed key is another key.
  const std::string inverso(k.rbegin(), k.rend());
  for (std::size_t i = 0; i < kClaves.size(); ++i)
    if (kClaves[i] == inverso) return static_cast<std::uint8_t>(i);
  return 1;
}

std::expected<void, ErrorPsd> ArchivoPsd::reservar(std::uint64_t bytes) const {
  if (bytes > limites.bytes_maximos || reservados_ > limites.bytes_maximos - bytes)
    return error(fmt::format("el archivo pide más de {} bytes de píxeles", limites.bytes_maximos));
  reservados_ += bytes;
  return {};
}

std::expected<void, ErrorPsd> ArchivoPsd::cabe(std::uint64_t bytes) const {
  if (bytes > limites.bytes_maximos || reservados_ > limites.bytes_maximos - bytes)
    return error(fmt::format("el archivo pide más de {} bytes de píxeles", limites.bytes_maximos));
  return {};
}

std::expected<ArchivoPsd, ErrorPsd> ArchivoPsd::leer(std::span<const std::uint8_t> bytes, const Limites& limites) {
  ArchivoPsd archivo;
  archivo.limites = limites;
  Cursor c(bytes);
  if (!c.firma("8BPS")) return error("no es un archivo PSD (falta la firma 8BPS)");
  std::uint16_t version = c.u16();
  c.saltar(6);
  std::uint16_t canales = c.u16();
  archivo.alto = c.u32();
  archivo.ancho = c.u32();
  std::uint16_t profundidad = c.u16();
  std::uint16_t modo_color = c.u16();
  if (!c.ok()) return error("cabecera truncada");
  if (version != 1) return error(fmt::format("versión {} no soportada", version));
  if (archivo.ancho == 0 || archivo.alto == 0 || archivo.ancho > limites.lado_maximo || archivo.alto > limites.lado_maximo)
    return error(fmt::format("lienzo de {}×{} fuera de 1..{}", archivo.ancho, archivo.alto, limites.lado_maximo));
  if (profundidad != 8) return error(fmt::format("profundidad de {} bits no soportada", profundidad));
  if (modo_color == 3) {
    archivo.canales_color = 3;
  } else if (modo_color == 1) {
    archivo.canales_color = 1;
  } else {
    return error(fmt::format("modo de color {} no soportado", modo_color));
  }
  if (canales < archivo.canales_color || canales > kCanalesMaximos)
    return error(fmt::format("{} canales para el modo de color {}", canales, modo_color));

  c.saltar(c.u32());  // colour mode data
  Cursor recursos(c.tomar(c.u32()));
  std::uint32_t largo_capas = c.u32();
  Cursor seccion(c.tomar(largo_capas));
  if (!c.ok()) return error("secciones de cabecera truncadas");
  const std::optional<std::vector<std::uint32_t>> ids_alfa = leer_ids_alfa(recursos);
  bool transparencia_fusionada = false;

  if (largo_capas > 0) {
    std::uint32_t largo_info = seccion.u32();
    Cursor info(seccion.tomar(largo_info));
    if (!seccion.ok()) return error("información de capas truncada");
    if (largo_info > 0) {
      std::int16_t cuenta = info.i16();
      if (!info.ok()) return error("información de capas truncada");
      int n = cuenta < 0 ? -int{cuenta} : int{cuenta};
      std::vector<RegistroLeido> registros;
      for (int i = 0; i < n; ++i) {
        auto r = leer_registro(info, static_cast<std::size_t>(i));
        if (!r) return std::unexpected(r.error());
        registros.push_back(std::move(*r));
      }
      // Channel data follows all records, layer by layer, channel by channel.
      // Every channel must decode exactly; the checks run together once the
      // lengths are read, and the first failing channel in file order is the
      // error (before a broken length further on, which stops the reading).
      std::vector<Comprobacion> comprobaciones;
      const auto leer_canales = [&]() -> std::optional<ErrorPsd> {
        for (std::size_t i = 0; i < registros.size(); ++i) {
          auto& r = registros[i];
          for (std::size_t k = 0; k < r.capa.canales.size(); ++k) {
            auto& canal = r.capa.canales[k];
            std::uint32_t largo = r.largos[k];
            if (largo == 0) continue;
            if (largo < 2) return ErrorPsd{fmt::format("capa {}: canal {} de {} bytes", i, canal.id, largo)};
            canal.compresion = info.u16();
            canal.datos = info.tomar(largo - 2);
            if (!info.ok()) return ErrorPsd{fmt::format("capa {}: los datos del canal {} pasan del final", i, canal.id)};
            Rect dim = r.capa.rect;
            if (canal.id == -2) {
              if (!r.capa.mascara) continue;
              dim = r.capa.mascara->rect;
            } else if (canal.id < -2) {
              continue;
            }
            comprobaciones.push_back({i, canal, dim.ancho(), dim.alto()});
          }
          // Some writers store an empty channel without even its compression field.
          std::vector<CanalPsd> presentes;
          for (std::size_t k = 0; k < r.capa.canales.size(); ++k)
            if (r.largos[k] != 0) presentes.push_back(r.capa.canales[k]);
          r.capa.canales = std::move(presentes);
          bool tiene_mascara = std::any_of(r.capa.canales.begin(), r.capa.canales.end(),
                                           [](const CanalPsd& k) { return k.id == -2; });
          if (!tiene_mascara) r.capa.mascara.reset();
        }
        return std::nullopt;
      };
      const std::optional<ErrorPsd> roto = leer_canales();
      if (auto f = primer_fallo(comprobaciones)) return error(fmt::format("capa {}: {}", f->first, f->second.texto));
      if (roto) return std::unexpected(*roto);

      // What the import drops, counted per record; a group's bottom divider holds nothing of its own.
      for (auto& r : registros) {
        if (r.seccion.tipo == 3) continue;
        if ((r.seccion.tipo == 1 || r.seccion.tipo == 2) && r.capa.mascara) marcar(r, Descarte::MascaraGrupo);
        for (std::size_t k = 0; k < kTiposDescarte; ++k) archivo.descartes[k] += r.descartes[k] ? 1 : 0;
      }

      // Bottom to top, a divider opens a group and the group's record closes it.
      std::vector<std::uint32_t> abiertos;
      std::uint32_t siguiente = 0;
      auto actual = [&]() -> std::optional<std::uint32_t> {
        if (abiertos.empty()) return std::nullopt;
        return abiertos.back();
      };
      for (auto& r : registros) {
        if (r.seccion.tipo == 3) {
          GrupoPsd g;
          g.id = siguiente++;
          g.padre = actual();
          archivo.grupos.emplace(g.id, g);
          abiertos.push_back(g.id);
        } else if (r.seccion.tipo == 1 || r.seccion.tipo == 2) {
          std::uint32_t id;
          if (abiertos.empty()) {  // a group record with no divider below it: an empty group
            id = siguiente++;
            GrupoPsd g;
            g.id = id;
            archivo.grupos.emplace(id, g);
          } else {
            id = abiertos.back();
            abiertos.pop_back();
          }
          auto& g = archivo.grupos[id];
          g.nombre = std::move(r.capa.nombre);
          g.modo = r.seccion.modo.value_or(r.capa.modo);
          g.opacidad = r.capa.opacidad;
          g.visible = r.capa.visible;
        } else {
          r.capa.grupo = actual();
          archivo.capas.push_back(std::move(r.capa));
        }
      }
    }
    // After the layers: the global mask, then tagged blocks for the whole file.
    seccion.saltar(seccion.u32());
    if (seccion.ok()) transparencia_fusionada = tiene_transparencia_fusionada(seccion);
  }

  // A layered file may end right after its layers; its image is then composed from them.
  if (c.quedan() == 0 && !archivo.capas.empty()) return archivo;
  auto compuesta = leer_compuesta(c, canales, archivo.ancho, archivo.alto);
  if (!compuesta) return std::unexpected(compuesta.error());
  std::vector<Comprobacion> planos;
  for (const auto& canal : *compuesta) planos.push_back({0, canal, archivo.ancho, archivo.alto});
  if (auto f = primer_fallo(planos)) return error("imagen compuesta: " + f->second.texto);
  archivo.compuesta = std::move(*compuesta);
  archivo.transparencia = plano_de_transparencia(canales, archivo.canales_color, ids_alfa, transparencia_fusionada);
  return archivo;
}

std::expected<std::vector<std::uint8_t>, ErrorPsd> ArchivoPsd::pixeles_capa(std::size_t indice) const {
  if (indice >= capas.size()) return error(fmt::format("no hay capa {}", indice));
  const CapaPsd& capa = capas[indice];
  const std::uint64_t pixeles = std::uint64_t{ancho} * alto;
  if (auto r = reservar(pixeles * 4); !r) return std::unexpected(r.error());
  std::vector<std::uint8_t> rgba(pixeles * 4, 0);
  std::vector<std::uint8_t> fila;

  // Copies the part of a rect's row that falls on the canvas into one byte of each pixel.
  auto volcar = [&](const Rect& rect, std::uint8_t* destino, std::size_t paso) {
    return [&, destino, paso](std::uint32_t y, const std::uint8_t* src) {
      std::int64_t cy = std::int64_t{rect.top} + y;
      if (cy < 0 || cy >= alto) return;
      std::int64_t x0 = std::max<std::int64_t>(rect.left, 0), x1 = std::min<std::int64_t>(rect.right, ancho);
      for (std::int64_t x = x0; x < x1; ++x)
        destino[(static_cast<std::uint64_t>(cy) * ancho + static_cast<std::uint64_t>(x)) * paso] = src[x - rect.left];
    };
  };
  auto recortado = [&](const Rect& r) {
    return std::pair{std::clamp<std::int64_t>(r.left, 0, ancho), std::clamp<std::int64_t>(r.right, 0, ancho)};
  };

  const bool con_alfa = std::any_of(capa.canales.begin(), capa.canales.end(), [](const CanalPsd& k) { return k.id == -1; });
  if (!con_alfa) {
    auto [x0, x1] = recortado(capa.rect);
    for (std::int64_t y = std::max<std::int64_t>(capa.rect.top, 0); y < std::min<std::int64_t>(capa.rect.bottom, alto); ++y)
      for (std::int64_t x = x0; x < x1; ++x) rgba[(static_cast<std::uint64_t>(y) * ancho + static_cast<std::uint64_t>(x)) * 4 + 3] = 255;
  }
  std::vector<std::uint8_t> mascara;
  for (const auto& canal : capa.canales) {
    std::expected<void, ErrorPsd> r;
    if (canal.id == -1) {
      r = recorrer_canal(canal, capa.rect.ancho(), capa.rect.alto(), &fila, volcar(capa.rect, rgba.data() + 3, 4));
    } else if (canal.id >= 0 && canal.id < canales_color) {
      if (canales_color == 1) {
        for (int k = 0; k < 3; ++k) {
          r = recorrer_canal(canal, capa.rect.ancho(), capa.rect.alto(), &fila, volcar(capa.rect, rgba.data() + k, 4));
          if (!r) break;
        }
      } else {
        r = recorrer_canal(canal, capa.rect.ancho(), capa.rect.alto(), &fila, volcar(capa.rect, rgba.data() + canal.id, 4));
      }
    } else if (canal.id == -2 && capa.mascara) {
      if (auto m = reservar(pixeles); !m) return std::unexpected(m.error());
      mascara.assign(pixeles, capa.mascara->defecto);
      const Rect& mr = capa.mascara->rect;
      r = recorrer_canal(canal, mr.ancho(), mr.alto(), &fila, volcar(mr, mascara.data(), 1));
    }
    if (!r) return std::unexpected(r.error());
  }
  if (!mascara.empty()) {
    for (std::uint64_t i = 0; i < pixeles; ++i) {
      unsigned a = rgba[i * 4 + 3] * unsigned{mascara[i]};
      rgba[i * 4 + 3] = static_cast<std::uint8_t>((a + 127) / 255);
    }
  }
  return rgba;
}

std::uint64_t ArchivoPsd::bytes_capa(std::size_t indice) const {
  if (indice >= capas.size()) return 0;
  const CapaPsd& capa = capas[indice];
  const std::uint64_t pixeles = std::uint64_t{ancho} * alto;
  const auto mascaras = std::count_if(capa.canales.begin(), capa.canales.end(),
                                      [&](const CanalPsd& k) { return es_de_mascara(k, capa); });
  return pixeles * 4 + pixeles * static_cast<std::uint64_t>(mascaras);
}

std::expected<std::vector<std::uint8_t>, ErrorPsd> ArchivoPsd::decodificar_capa(std::size_t indice) const {
  if (indice >= capas.size()) return error(fmt::format("no hay capa {}", indice));
  const CapaPsd& capa = capas[indice];
  const std::uint64_t pixeles = std::uint64_t{ancho} * alto;
  if (auto r = reservar(pixeles * 4); !r) return std::unexpected(r.error());
  for (std::size_t k = 0; k < capa.canales.size(); ++k) {
    if (!es_de_mascara(capa.canales[k], capa)) continue;
    // pixeles_capa reserves a mask when it reaches its channel, after decoding the ones before it.
    if (auto r = reservar(pixeles); !r) return std::unexpected(error_de_capa(capa, canales_color, k).value_or(r.error()));
  }
  std::vector<std::uint8_t> rgba;
  rgba.reserve(pixeles * 4);
  auto r = filas_capa(indice, [&](std::span<const std::uint8_t> fila) { rgba.insert(rgba.end(), fila.begin(), fila.end()); });
  if (!r) return std::unexpected(r.error());
  return rgba;
}

std::expected<void, ErrorPsd> ArchivoPsd::filas_capa(
    std::size_t indice, const std::function<void(std::span<const std::uint8_t>)>& fila) const {
  if (indice >= capas.size()) return error(fmt::format("no hay capa {}", indice));
  const CapaPsd& capa = capas[indice];
  const Rect& rect = capa.rect;
  const auto fallo = [&]() -> std::unexpected<ErrorPsd> {
    return std::unexpected(error_de_capa(capa, canales_color, capa.canales.size())
                               .value_or(ErrorPsd{fmt::format("capa {}: los canales cambiaron durante la lectura", indice)}));
  };

  // The channels pixeles_capa reads, in its order; of several channels for one
  // destination the last one gives the bytes, the others are only checked.
  std::vector<FilasCanal> lectores;
  std::vector<bool> de_mascara;
  std::array<std::optional<std::size_t>, 4> plano;  // the reader of red, green, blue and alpha
  std::optional<std::size_t> mascara;
  for (const auto& canal : capa.canales) {
    const bool color = es_de_color_o_alfa(canal, canales_color);
    if (!color && !es_de_mascara(canal, capa)) continue;
    const Rect& dim = color ? rect : capa.mascara->rect;
    FilasCanal lector;
    if (!lector.abrir(canal, dim.ancho(), dim.alto())) return fallo();
    const std::size_t i = lectores.size();
    lectores.push_back(lector);
    de_mascara.push_back(!color);
    if (!color) {
      mascara = i;
    } else if (canal.id == -1) {
      plano[3] = i;
    } else if (canales_color == 1) {
      plano[0] = plano[1] = plano[2] = i;
    } else {
      plano[static_cast<std::size_t>(canal.id)] = i;
    }
  }

  // The part of each canvas row the layer covers; everything else is zero.
  const std::size_t fila_bytes = std::size_t{ancho} * 4;
  const auto x0 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rect.left, 0, ancho));
  const auto x1 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(rect.right, 0, ancho));
  const std::size_t n = x1 > x0 ? x1 - x0 : 0;
  const std::size_t desde = x0 - static_cast<std::int64_t>(rect.left);  // the first column read, in the layer
  const std::vector<std::uint8_t> ceros(std::max(fila_bytes, n), 0);
  const std::vector<std::uint8_t> opaco(n, 255);
  std::vector<std::uint8_t> salida(fila_bytes, 0);
  // PackBits rows that give bytes are decoded into a row of their own.
  std::vector<std::vector<std::uint8_t>> decodificadas(lectores.size());
  const auto da_bytes = [&](std::size_t i) {
    return plano[0] == i || plano[1] == i || plano[2] == i || plano[3] == i || mascara == i;
  };
  for (std::size_t i = 0; i < lectores.size(); ++i)
    if (da_bytes(i)) decodificadas[i].resize(de_mascara[i] ? capa.mascara->rect.ancho() : rect.ancho());
  std::vector<const std::uint8_t*> filas(lectores.size(), nullptr);
  std::vector<std::uint8_t> valores_mascara(mascara ? n : 0);

  for (std::uint32_t y = 0; y < alto; ++y) {
    const std::int64_t ly = std::int64_t{y} - rect.top;
    if (ly < 0 || ly >= std::int64_t{rect.alto()} || n == 0) {
      fila(std::span<const std::uint8_t>(ceros).first(fila_bytes));
      continue;
    }
    for (std::size_t i = 0; i < lectores.size(); ++i) {
      if (de_mascara[i]) continue;
      filas[i] = lectores[i].fila(static_cast<std::uint32_t>(ly), da_bytes(i) ? decodificadas[i].data() : nullptr);
      if (filas[i] == nullptr) return fallo();
    }
    const auto de = [&](std::size_t k, const std::vector<std::uint8_t>& defecto) {
      return plano[k] ? filas[*plano[k]] + desde : defecto.data();
    };
    intercalar(salida.data() + std::size_t{x0} * 4, de(0, ceros), de(1, ceros), de(2, ceros), de(3, opaco), n);

    if (mascara) {
      // The mask's value inside its rectangle, its default outside it.
      const MascaraPsd& m = *capa.mascara;
      std::fill(valores_mascara.begin(), valores_mascara.end(), m.defecto);
      const std::int64_t my = std::int64_t{y} - m.rect.top;
      if (my >= 0 && my < std::int64_t{m.rect.alto()}) {
        for (std::size_t i = 0; i < lectores.size(); ++i) {
          if (!de_mascara[i]) continue;
          filas[i] = lectores[i].fila(static_cast<std::uint32_t>(my), da_bytes(i) ? decodificadas[i].data() : nullptr);
          if (filas[i] == nullptr) return fallo();
        }
        const std::int64_t a = std::max<std::int64_t>(m.rect.left, x0), b = std::min<std::int64_t>(m.rect.right, x1);
        for (std::int64_t x = a; x < b; ++x) valores_mascara[x - x0] = filas[*mascara][x - m.rect.left];
      }
      std::uint8_t* p = salida.data() + std::size_t{x0} * 4;
      for (std::size_t x = 0; x < n; ++x) {
        const unsigned alfa = p[4 * x + 3] * unsigned{valores_mascara[x]};
        p[4 * x + 3] = static_cast<std::uint8_t>((alfa + 127) / 255);
      }
    }
    fila(salida);
  }
  for (auto& lector : lectores)
    if (!lector.terminar()) return fallo();
  return {};
}

std::expected<std::vector<std::uint8_t>, ErrorPsd> ArchivoPsd::imagen_compuesta() const {
  if (compuesta.empty()) return std::vector<std::uint8_t>{};
  const std::uint64_t pixeles = std::uint64_t{ancho} * alto;
  if (auto r = reservar(pixeles * 4); !r) return std::unexpected(r.error());
  std::vector<std::uint8_t> rgba(pixeles * 4, 255);
  std::vector<std::uint8_t> fila;
  auto plano = [&](std::size_t k, std::size_t destino) {
    return recorrer_canal(compuesta[k], ancho, alto, &fila, [&](std::uint32_t y, const std::uint8_t* src) {
      std::uint8_t* d = rgba.data() + std::uint64_t{y} * ancho * 4 + destino;
      for (std::uint32_t x = 0; x < ancho; ++x) d[std::size_t{x} * 4] = src[x];
    });
  };
  for (std::size_t d = 0; d < 3; ++d)
    if (auto r = plano(canales_color == 1 ? 0 : d, d); !r) return std::unexpected(r.error());
  if (transparencia && *transparencia < compuesta.size()) {
    if (auto r = plano(*transparencia, 3); !r) return std::unexpected(r.error());
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      const int a = rgba[i + 3];
      if (a == 0 || a == 255) continue;
      for (std::size_t k = 0; k < 3; ++k) {
        // Truncated, as other readers do.
        const int v = (rgba[i + k] + a - 255) * 255;
        rgba[i + k] = static_cast<std::uint8_t>(std::clamp(v / a, 0, 255));
      }
    }
  }
  return rgba;
}

}  // namespace foreign_psd
