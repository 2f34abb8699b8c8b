// A small PSD writer for test fixtures: layers with raw or PackBits channels
// at any rectangle, masks, section dividers, Unicode names and a flat
// composite, so the reader meets every shape it must handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace psd_fixture {

using Bytes = std::vector<std::uint8_t>;

// One channel of a layer: the id becomes the channel id in the layer record (capa_rgba uses 0, 1,
// 2 and -1), and a channel with id -2 is sized by the layer's mask rather than by the layer.
struct Canal {
  std::int16_t id = 0;
  Bytes plano;  // rows of the layer's (or mask's) rectangle
  // When true, escribir compresses plano row by row with packbits; when false plano is copied as
  // is, so its size is the channel's whole data.
  bool rle = false;
};

// A layer mask rectangle; escribir writes it as the 20-byte mask record, with defecto and flags
// right after the four edges.
struct Mascara {
  std::int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::uint8_t defecto = 0;
  std::uint8_t flags = 0;
};

// One layer record. nombre is cut to 255 bytes, and clave is written straight after "8BIM" with no
// length, so it must be four bytes.
struct Capa {
  std::string nombre;
  std::int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::string clave = "norm";
  std::uint8_t opacidad = 255;
  // Becomes the flags byte: 0x08 when visible, 0x0A when hidden.
  bool visible = true;
  std::vector<Canal> canales;
  std::optional<Mascara> mascara;
  // Written as a "luni" block: the count of UTF-16 units, each unit big-endian, then zeros up to a
  // multiple of 4.
  std::optional<std::u16string> luni;
  // A section divider block: 1 or 2 a group's record, 3 its bottom divider.
  std::optional<std::uint32_t> seccion;
  std::string clave_seccion;  // empty: the block has no blend key
  std::uint8_t recorte = 0;   // the clipping byte
  // Further tagged blocks after the others: key and data (padded to even length).
  std::vector<std::pair<std::string, Bytes>> bloques;
};

// The whole document. canales is the header's channel count and also the number of composite
// planes written.
struct Archivo {
  std::uint32_t ancho = 1, alto = 1;
  std::uint16_t modo_color = 3;
  std::uint16_t canales = 3;
  std::vector<Capa> capas;
  // Writes the layer count negated, so three layers give -3 (0xFFFD).
  bool cuenta_negativa = false;
  // Composite planes, one per channel; empty ones are written as zeros.
  std::vector<Bytes> compuesta;
  // Compressed composite: the row counts of every channel come first, then every row.
  bool compuesta_rle = false;
  // A layered file may end right after its layers.
  bool sin_compuesta = false;
  // The alpha identifiers image resource (1053), one per extra channel.
  std::optional<std::vector<std::uint32_t>> ids_alfa;
  // Keys of empty tagged blocks after the layers ("Mtrn"); a layer section is
  // written for them even without layers.
  std::vector<std::string> bloques_globales;
};

// A file with only its header fields set: no layers, no resources, and a composite of zeros unless
// compuesta is filled in.
inline Archivo archivo(std::uint32_t ancho, std::uint32_t alto, std::uint16_t modo_color = 3, std::uint16_t canales = 3) {
  Archivo a;
  a.ancho = ancho, a.alto = alto, a.modo_color = modo_color, a.canales = canales;
  return a;
}

inline void u8(Bytes& o, std::uint8_t v) { o.push_back(v); }
// Big-endian, as every PSD integer: u16(0x0102) appends 01 02, and u32(0x01020304) appends 01 02
// 03 04.
inline void u16(Bytes& o, std::uint16_t v) {
  o.push_back(static_cast<std::uint8_t>(v >> 8));
  o.push_back(static_cast<std::uint8_t>(v));
}
inline void u32(Bytes& o, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) o.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void str(Bytes& o, const std::string& s) { o.insert(o.end(), s.begin(), s.end()); }

// PackBits of one row: runs of three or more equal bytes become repeats.
inline Bytes packbits(const std::uint8_t* p, std::size_t n) {
  Bytes o;
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && p[i + run] == p[i]) ++run;
    if (run >= 3) {
      // A header h from -127 to -1 repeats the next byte 1-h times, so a run of 3 gives -2 (0xFE)
      // and a run of 128 gives -127.
      o.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(run)));
      o.push_back(p[i]);
      i += run;
      continue;
    }
    // The literal grows until a run of three equal bytes begins or 128 bytes are taken. It is at
    // least one byte long here, because the run at i was shorter than three. For example, A B C C
    // C gives 01 A B, then FE C.
    std::size_t lit = 0;
    while (i + lit < n && lit < 128) {
      std::size_t r = 1;
      while (i + lit + r < n && r < 3 && p[i + lit + r] == p[i + lit]) ++r;
      if (r >= 3) break;
      ++lit;
    }
    // A header of 0 to 127 copies the next header+1 bytes.
    o.push_back(static_cast<std::uint8_t>(lit - 1));
    o.insert(o.end(), p + i, p + i + lit);
    i += lit;
  }
  return o;
}

// Row counts then rows, as a layer channel stores them.
inline Bytes rle_plano(const Bytes& plano, std::uint32_t ancho, std::uint32_t alto) {
  Bytes conteos, filas;
  for (std::uint32_t y = 0; y < alto; ++y) {
    Bytes f = packbits(plano.data() + std::size_t{y} * ancho, ancho);
    u16(conteos, static_cast<std::uint16_t>(f.size()));
    filas.insert(filas.end(), f.begin(), f.end());
  }
  // All the 16-bit row counts go before the rows: two rows give four bytes of counts, then both
  // packed rows.
  conteos.insert(conteos.end(), filas.begin(), filas.end());
  return conteos;
}

inline Bytes escribir(const Archivo& a) {
  Bytes o;
  // Header: signature, version 1, six reserved zero bytes, channel count, height before width, 8
  // bits per channel, colour mode, then an empty colour-mode data section.
  str(o, "8BPS");
  u16(o, 1);
  o.insert(o.end(), 6, 0);
  u16(o, a.canales);
  u32(o, a.alto);
  u32(o, a.ancho);
  u16(o, 8);
  u16(o, a.modo_color);
  u32(o, 0);
  Bytes recursos;
  // Resource 1053: "8BIM", the id, an empty name padded to two bytes, then a size of four bytes
  // per id, so two ids give 8.
  if (a.ids_alfa) {
    str(recursos, "8BIM");
    u16(recursos, 1053);
    u16(recursos, 0);  // empty name, padded to even
    u32(recursos, static_cast<std::uint32_t>(a.ids_alfa->size() * 4));
    for (std::uint32_t id : *a.ids_alfa) u32(recursos, id);
  }
  u32(o, static_cast<std::uint32_t>(recursos.size()));
  o.insert(o.end(), recursos.begin(), recursos.end());

  Bytes info;
  // Without layers the layer info stays empty, so only global blocks can force a layer section to
  // be written.
  if (!a.capas.empty()) {
    auto n = static_cast<std::int16_t>(a.capas.size());
    u16(info, static_cast<std::uint16_t>(a.cuenta_negativa ? -n : n));
    Bytes datos;
    for (const auto& c : a.capas) {
      u32(info, static_cast<std::uint32_t>(c.top));
      u32(info, static_cast<std::uint32_t>(c.left));
      u32(info, static_cast<std::uint32_t>(c.bottom));
      u32(info, static_cast<std::uint32_t>(c.right));
      u16(info, static_cast<std::uint16_t>(c.canales.size()));
      for (const auto& k : c.canales) {
        // The channel's rectangle is the layer's unless it is channel -2 of a masked layer, which
        // takes the mask's. The PackBits rows use this width and height.
        std::uint32_t w = static_cast<std::uint32_t>(c.right - c.left), h = static_cast<std::uint32_t>(c.bottom - c.top);
        if (k.id == -2 && c.mascara) {
          w = static_cast<std::uint32_t>(c.mascara->right - c.mascara->left);
          h = static_cast<std::uint32_t>(c.mascara->bottom - c.mascara->top);
        }
        Bytes bloque;
        u16(bloque, k.rle ? 1 : 0);
        Bytes cuerpo = k.rle ? rle_plano(k.plano, w, h) : k.plano;
        bloque.insert(bloque.end(), cuerpo.begin(), cuerpo.end());
        // The channel list entry: its id and the length of its data, which counts the two-byte
        // compression field.
        u16(info, static_cast<std::uint16_t>(k.id));
        u32(info, static_cast<std::uint32_t>(bloque.size()));
        // Channel data is collected apart from the records, because it follows all the records in
        // the layer info.
        datos.insert(datos.end(), bloque.begin(), bloque.end());
      }
      str(info, "8BIM");
      str(info, c.clave);
      u8(info, c.opacidad);
      u8(info, c.recorte);
      u8(info, c.visible ? 0x08 : 0x0A);
      // The filler byte after the flags.
      u8(info, 0);
      Bytes extra;
      if (c.mascara) {
        // 20 bytes: four 4-byte edges, defecto, flags and two zero padding bytes.
        u32(extra, 20);
        u32(extra, static_cast<std::uint32_t>(c.mascara->top));
        u32(extra, static_cast<std::uint32_t>(c.mascara->left));
        u32(extra, static_cast<std::uint32_t>(c.mascara->bottom));
        u32(extra, static_cast<std::uint32_t>(c.mascara->right));
        u8(extra, c.mascara->defecto);
        u8(extra, c.mascara->flags);
        u16(extra, 0);
      } else {
        u32(extra, 0);
      }
      // Zero-length blending ranges.
      u32(extra, 0);
      // Pascal name: a length byte and the name, padded with zeros so the two together fill a
      // multiple of 4. "ab" takes 1+2=3 bytes, so one zero is added; "abc" needs none.
      std::size_t n = std::min<std::size_t>(c.nombre.size(), 255);
      u8(extra, static_cast<std::uint8_t>(n));
      extra.insert(extra.end(), c.nombre.begin(), c.nombre.begin() + static_cast<std::ptrdiff_t>(n));
      while ((1 + n) % 4 != 0) extra.push_back(0), ++n;
      if (c.luni) {
        str(extra, "8BIMluni");
        Bytes t;
        u32(t, static_cast<std::uint32_t>(c.luni->size()));
        for (char16_t u : *c.luni) u16(t, static_cast<std::uint16_t>(u));
        // For example, 3 units take 4+6=10 bytes, padded to 12.
        if (t.size() % 4) t.insert(t.end(), 4 - t.size() % 4, 0);
        u32(extra, static_cast<std::uint32_t>(t.size()));
        extra.insert(extra.end(), t.begin(), t.end());
      }
      if (c.seccion) {
        str(extra, "8BIMlsct");
        // 4 for the divider type alone, 12 when "8BIM" and the key follow.
        u32(extra, c.clave_seccion.empty() ? 4 : 12);
        u32(extra, *c.seccion);
        if (!c.clave_seccion.empty()) str(extra, "8BIM" + c.clave_seccion);
      }
      for (const auto& [clave, datos] : c.bloques) {
        str(extra, "8BIM" + clave);
        Bytes d = datos;
        // Odd-length block data gets one zero, and the length written is the padded one.
        if (d.size() % 2) d.push_back(0);
        u32(extra, static_cast<std::uint32_t>(d.size()));
        extra.insert(extra.end(), d.begin(), d.end());
      }
      u32(info, static_cast<std::uint32_t>(extra.size()));
      info.insert(info.end(), extra.begin(), extra.end());
    }
    info.insert(info.end(), datos.begin(), datos.end());
    // Pads the layer info to an even length, after all the channel data.
    if (info.size() % 2) info.push_back(0);
  }
  Bytes globales;
  for (const auto& clave : a.bloques_globales) {
    str(globales, "8BIM" + clave);
    // Each global block is written with a zero length.
    u32(globales, 0);
  }
  if (info.empty() && globales.empty()) {
    u32(o, 0);
  } else {
    // The section length: 4 for the layer info length, the layer info, 4 for the empty global mask
    // info, and the global blocks.
    u32(o, static_cast<std::uint32_t>(4 + info.size() + 4 + globales.size()));
    u32(o, static_cast<std::uint32_t>(info.size()));
    o.insert(o.end(), info.begin(), info.end());
    u32(o, 0);
    o.insert(o.end(), globales.begin(), globales.end());
  }

  // The file ends here, with no composite section at all.
  if (a.sin_compuesta) return o;
  const std::size_t plano = std::size_t{a.ancho} * a.alto;
  auto plano_de = [&](std::size_t k) {
    // Planes that are missing become zeros, and longer planes are cut, since resize fits every
    // plane to ancho·alto.
    Bytes p = k < a.compuesta.size() ? a.compuesta[k] : Bytes{};
    p.resize(plano, 0);
    return p;
  };
  u16(o, a.compuesta_rle ? 1 : 0);
  if (!a.compuesta_rle) {
    for (std::size_t k = 0; k < a.canales; ++k) {
      Bytes p = plano_de(k);
      o.insert(o.end(), p.begin(), p.end());
    }
  } else {
    // For example, 3 channels of height 2 give six counts (12 bytes), ordered by channel and then
    // by row, followed by the six packed rows.
    Bytes conteos, filas;
    for (std::size_t k = 0; k < a.canales; ++k) {
      Bytes p = plano_de(k);
      for (std::uint32_t y = 0; y < a.alto; ++y) {
        Bytes f = packbits(p.data() + std::size_t{y} * a.ancho, a.ancho);
        u16(conteos, static_cast<std::uint16_t>(f.size()));
        filas.insert(filas.end(), f.begin(), f.end());
      }
    }
    o.insert(o.end(), conteos.begin(), conteos.end());
    o.insert(o.end(), filas.begin(), filas.end());
  }
  return o;
}

// A layer at a rectangle from its RGBA8 pixels (w·h·4 bytes), channels 0, 1, 2, -1.
inline Capa capa_rgba(std::string nombre, std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right,
                      const Bytes& rgba, bool rle = false) {
  Capa c;
  c.nombre = std::move(nombre);
  c.top = top, c.left = left, c.bottom = bottom, c.right = right;
  // Channel k takes every fourth byte starting at k, so R, G, B and alpha go to ids 0, 1, 2 and
  // -1.
  const std::int16_t ids[4] = {0, 1, 2, -1};
  for (int k = 0; k < 4; ++k) {
    Canal canal{ids[k], {}, rle};
    for (std::size_t i = k; i < rgba.size(); i += 4) canal.plano.push_back(rgba[i]);
    c.canales.push_back(std::move(canal));
  }
  return c;
}

// A whole-canvas opaque layer of one colour.
inline Capa capa_solida(std::string nombre, std::uint32_t ancho, std::uint32_t alto, std::uint8_t r, std::uint8_t g,
                        std::uint8_t b, std::uint8_t a = 255) {
  Bytes rgba;
  for (std::size_t i = 0; i < std::size_t{ancho} * alto; ++i) rgba.insert(rgba.end(), {r, g, b, a});
  // The rectangle covers the canvas: top 0, left 0, bottom alto, right ancho.
  return capa_rgba(std::move(nombre), 0, 0, static_cast<std::int32_t>(alto), static_cast<std::int32_t>(ancho), rgba);
}

// A group's bottom divider and its record (which carries its name and mode).
inline Capa divisor() {
  // Section type 3 with no key, so its lsct block is 4 bytes. The layer has no channels and an
  // empty rectangle.
  Capa c;
  c.nombre = "</Layer group>";
  c.seccion = 3;
  return c;
}
// Section type 1. The lsct block carries clave, while the record's own blend key is "norm" when
// clave is "pass" and is clave otherwise.
inline Capa carpeta(std::string nombre, std::string clave, std::uint8_t opacidad = 255, bool visible = true) {
  Capa c;
  c.nombre = std::move(nombre);
  c.seccion = 1;
  c.clave_seccion = std::move(clave);
  c.clave = c.clave_seccion == "pass" ? "norm" : c.clave_seccion;
  c.opacidad = opacidad;
  c.visible = visible;
  return c;
}

}  // namespace psd_fixture
