/*
 * Turns documents into bytes and back: each escribir overload writes one record's fields in a
 * fixed order through an Escritor, and the matching leer_* function reads the same fields in the
 * same order from a Lector, so the two must always change together. Sum types go out as their
 * variant index followed by that alternative's fields, and readers bound the index by the
 * alternative count before switching on it. Records nest: leer_lienzo reads layers through
 * leer_capa, which reads the origin, the class and then the vector or text parameters. hash_bytes
 * is a thin forward to the wire format's own hash.
 */
#include "varnel_core/binario.h"

#include "varnel_core/hash.h"

namespace varnel_core {

// Forwarding to format::cable::hash keeps a buffer's hash identical to the one the wire format
// computes for the same bytes.
base::Hash32 hash_bytes(std::span<const std::uint8_t> bytes) { return format::cable::hash(bytes); }

}  // namespace varnel_core

namespace varnel_core::binario {

using namespace capa;
using namespace vector;
using format::cable::Fallo;

// Reads a value into `destino`, or returns the reader's error from the enclosing function.
#define LEER(destino, expr)                                \
  do {                                                     \
    auto leido_ = (expr);                                  \
    if (!leido_) return std::unexpected(leido_.error());   \
    destino = std::move(*leido_);                          \
  } while (0)

namespace {

// Smallest encodings, used to refuse list counts the bytes left cannot hold.
constexpr std::size_t kMinUuid = 17;
constexpr std::size_t kMinCapa = 61;
// A stop is a 4-byte f32 offset plus 4 raw colour bytes, as leer_parada reads them.
constexpr std::size_t kMinParada = 8;
// Two f32 coordinates, as leer_punto reads them.
constexpr std::size_t kMinPunto = 8;
constexpr std::size_t kMinF32 = 4;
// A Cerrar command is its tag alone, so one path command can be this short.
constexpr std::size_t kMinComandoPath = 1;

// Colours and hashes go out as raw bytes with no length prefix; the readers below take back
// exactly 4 and 32 bytes.
void escribir_rgba(Escritor& e, const Rgba& c) { e.crudos(c); }
void escribir_hash(Escritor& e, const Hash32& h) { e.crudos(h); }
void escribir_uuid(Escritor& e, const Uuid& id) { e.uuid(id.bytes); }

Resultado<Rgba> leer_rgba(Lector& l) { return l.fijos<4>(); }
Resultado<Hash32> leer_hash(Lector& l) { return l.fijos<32>(); }
// Wraps the reader's id bytes in a Uuid; a read failure passes through unchanged.
Resultado<Uuid> leer_uuid(Lector& l) {
  auto bytes = l.uuid();
  if (!bytes) return std::unexpected(bytes.error());
  return Uuid{*bytes};
}

// Reads a variant index bounded by cantidad and casts it to Enum with no further check, so
// cantidad must equal the number of values or alternatives; the default branches of the switches
// below take the last alternative and count on that bound.
template <class Enum>
Resultado<Enum> leer_enum(Lector& l, std::uint32_t cantidad, std::string_view que) {
  Lector::Esperando esperando(l, que);
  auto i = l.variante(cantidad);
  if (!i) return std::unexpected(i.error());
  return static_cast<Enum>(*i);
}

Resultado<std::pair<float, float>> leer_punto(Lector& l) {
  std::pair<float, float> p;
  LEER(p.first, l.f32());
  LEER(p.second, l.f32());
  return p;
}

Resultado<Parada> leer_parada(Lector& l) {
  Parada p;
  LEER(p.offset, l.f32());
  LEER(p.color, leer_rgba(l));
  return p;
}

Resultado<float> leer_f32(Lector& l) { return l.f32(); }

}  // namespace

// ---- vector records ----

void escribir(Escritor& e, const ComandoPath& valor) {
  // The tag is the variant index, so reordering ComandoPath's alternatives changes the binary
  // form; Cerrar writes nothing after it.
  e.variante(static_cast<std::uint32_t>(valor.index()));
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, path::MoverA> || std::is_same_v<T, path::LineaA>) {
          e.f32(c.x);
          e.f32(c.y);
        } else if constexpr (std::is_same_v<T, path::CurvaA>) {
          // Control points first, end point last; leer_comando_path reads the six floats in this
          // order.
          for (float v : {c.c1x, c.c1y, c.c2x, c.c2y, c.x, c.y}) e.f32(v);
        }
      },
      static_cast<const ComandoPath::variant&>(valor));
}

Resultado<ComandoPath> leer_comando_path(Lector& l) {
  std::uint32_t i;
  LEER(i, leer_enum<std::uint32_t>(l, 4, "enum ComandoPath"));
  // A command whose one point is where it ends.
  auto a_punto = [&l](std::string_view que, auto c) -> Resultado<ComandoPath> {
    Lector::Esperando esperando(l, que);
    LEER(c.x, l.f32());
    LEER(c.y, l.f32());
    return c;
  };
  switch (i) {
    case 0: return a_punto("struct variant ComandoPath::MoverA", path::MoverA{});
    case 1: return a_punto("struct variant ComandoPath::LineaA", path::LineaA{});
    case 2: {
      Lector::Esperando esperando(l, "struct variant ComandoPath::CurvaA");
      path::CurvaA c;
      for (float* v : {&c.c1x, &c.c1y, &c.c2x, &c.c2y, &c.x, &c.y}) LEER(*v, l.f32());
      return c;
    }
    // Index 3 is Cerrar, which carries no fields.
    default: return path::Cerrar{};
  }
}

void escribir(Escritor& e, const Gradiente& valor) {
  e.variante(static_cast<std::uint32_t>(valor.index()));
  std::visit(
      [&](const auto& g) {
        using T = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<T, gradiente::Lineal>) {
          for (float v : {g.x0, g.y0, g.x1, g.y1}) e.f32(v);
        } else {
          for (float v : {g.cx, g.cy, g.r}) e.f32(v);
          if constexpr (std::is_same_v<T, gradiente::RadialAfin>)
            for (float v : g.matriz) e.f32(v);
        }
      },
      static_cast<const Gradiente::variant&>(valor));
  // Stops follow the geometry for all three kinds, read through the shared paradas() accessor;
  // each case of leer_gradiente reads the list last to match.
  e.lista(valor.paradas(), [](Escritor& e, const Parada& p) {
    e.f32(p.offset);
    escribir_rgba(e, p.color);
  });
}

Resultado<Gradiente> leer_gradiente(Lector& l) {
  std::uint32_t i;
  LEER(i, leer_enum<std::uint32_t>(l, 3, "enum Gradiente"));
  switch (i) {
    case 0: {
      Lector::Esperando esperando(l, "struct variant Gradiente::Lineal");
      gradiente::Lineal g;
      for (float* v : {&g.x0, &g.y0, &g.x1, &g.y1}) LEER(*v, l.f32());
      LEER(g.paradas, l.lista(leer_parada, kMinParada));
      return g;
    }
    case 1: {
      Lector::Esperando esperando(l, "struct variant Gradiente::Radial");
      gradiente::Radial g;
      for (float* v : {&g.cx, &g.cy, &g.r}) LEER(*v, l.f32());
      LEER(g.paradas, l.lista(leer_parada, kMinParada));
      return g;
    }
    // Index 2: the three radial fields, then the six matrix entries a to f, then the stops.
    default: {
      Lector::Esperando esperando(l, "struct variant Gradiente::RadialAfin");
      gradiente::RadialAfin g;
      for (float* v : {&g.cx, &g.cy, &g.r}) LEER(*v, l.f32());
      for (float& v : g.matriz) LEER(v, l.f32());
      LEER(g.paradas, l.lista(leer_parada, kMinParada));
      return g;
    }
  }
}

// Cap and join go out through the same variant encoding; leer_estilo_trazo bounds each by 3.
void escribir(Escritor& e, const EstiloTrazo& valor) {
  e.variante(static_cast<std::uint32_t>(valor.cap));
  e.variante(static_cast<std::uint32_t>(valor.join));
  e.lista(valor.guiones, [](Escritor& e, float v) { e.f32(v); });
}

Resultado<EstiloTrazo> leer_estilo_trazo(Lector& l) {
  Lector::Esperando esperando(l, "struct EstiloTrazo");
  EstiloTrazo s;
  LEER(s.cap, leer_enum<CapTrazo>(l, 3, "enum CapTrazo"));
  LEER(s.join, leer_enum<JoinTrazo>(l, 3, "enum JoinTrazo"));
  LEER(s.guiones, l.lista(leer_f32, kMinF32));
  return s;
}

// This field order defines the ParamsVector binary form and must match leer_params_vector: path,
// fill, gradient, rule, stroke colour, stroke width, stroke style.
void escribir(Escritor& e, const ParamsVector& valor) {
  e.lista(valor.path, [](Escritor& e, const ComandoPath& c) { escribir(e, c); });
  e.opcion(valor.relleno, escribir_rgba);
  e.opcion(valor.gradiente, [](Escritor& e, const Gradiente& g) { escribir(e, g); });
  e.variante(static_cast<std::uint32_t>(valor.regla));
  e.opcion(valor.trazo, escribir_rgba);
  e.f32(valor.ancho_trazo);
  e.opcion(valor.estilo, [](Escritor& e, const EstiloTrazo& s) { escribir(e, s); });
}

Resultado<ParamsVector> leer_params_vector(Lector& l) {
  Lector::Esperando esperando(l, "struct ParamsVector");
  ParamsVector p;
  LEER(p.path, l.lista(leer_comando_path, kMinComandoPath));
  LEER(p.relleno, l.opcional(leer_rgba));
  LEER(p.gradiente, l.opcional(leer_gradiente));
  LEER(p.regla, leer_enum<ReglaRelleno>(l, 2, "enum ReglaRelleno"));
  LEER(p.trazo, l.opcional(leer_rgba));
  LEER(p.ancho_trazo, l.f32());
  LEER(p.estilo, l.opcional(leer_estilo_trazo));
  return p;
}

void escribir(Escritor& e, const ParamsTexto& valor) {
  e.texto(valor.texto);
  e.f32(valor.tamano);
  escribir_rgba(e, valor.color);
  // x and y go out as varints; the reader takes them back with varint32 to fit the u32 fields.
  e.varint(valor.x);
  e.varint(valor.y);
}

Resultado<ParamsTexto> leer_params_texto(Lector& l) {
  Lector::Esperando esperando(l, "struct ParamsTexto");
  ParamsTexto t;
  LEER(t.texto, l.texto());
  LEER(t.tamano, l.f32());
  LEER(t.color, leer_rgba(l));
  LEER(t.x, l.varint32());
  LEER(t.y, l.varint32());
  return t;
}

// ---- layer records ----

void escribir(Escritor& e, const OpLocal& valor) {
  // Invertir and both mirror operations write only their tag; every other alternative writes its
  // float fields in the order leer_op_local reads them.
  e.variante(static_cast<std::uint32_t>(valor.index()));
  std::visit(
      [&](const auto& op) {
        using T = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<T, op_local::Brillo>) e.f32(op.delta);
        else if constexpr (std::is_same_v<T, op_local::Contraste> || std::is_same_v<T, op_local::Opacidad> ||
                           std::is_same_v<T, op_local::Saturacion>)
          e.f32(op.factor);
        else if constexpr (std::is_same_v<T, op_local::Niveles>) {
          e.f32(op.negro);
          e.f32(op.blanco);
          e.f32(op.gamma);
        } else if constexpr (std::is_same_v<T, op_local::Blur>) e.f32(op.radio);
        else if constexpr (std::is_same_v<T, op_local::Tonalidad>) e.f32(op.grados);
        else if constexpr (std::is_same_v<T, op_local::Curvas>)
          e.lista(op.puntos, [](Escritor& e, const std::pair<float, float>& p) {
            e.f32(p.first);
            e.f32(p.second);
          });
      },
      static_cast<const OpLocal::variant&>(valor));
}

Resultado<OpLocal> leer_op_local(Lector& l) {
  std::uint32_t i;
  LEER(i, leer_enum<std::uint32_t>(l, 11, "enum OpLocal"));
  // A variant with one float field.
  auto uno = [&l]<class T>(std::string_view que, float T::*campo) -> Resultado<OpLocal> {
    Lector::Esperando esperando(l, que);
    T op{};
    LEER(op.*campo, l.f32());
    return op;
  };
  // Cases follow OpLocal's variant order, which escribir writes as index(): tag 7 reads one f32
  // into Tonalidad::grados, and tag 10, the last of the 11, is Curvas.
  switch (i) {
    case 0: return OpLocal::Invertir{};
    case 1: return uno("struct variant OpLocal::Brillo", &OpLocal::Brillo::delta);
    case 2: return uno("struct variant OpLocal::Contraste", &OpLocal::Contraste::factor);
    case 3: {
      Lector::Esperando esperando(l, "struct variant OpLocal::Niveles");
      OpLocal::Niveles n;
      LEER(n.negro, l.f32());
      LEER(n.blanco, l.f32());
      LEER(n.gamma, l.f32());
      return n;
    }
    case 4: return uno("struct variant OpLocal::Blur", &OpLocal::Blur::radio);
    case 5: return uno("struct variant OpLocal::Opacidad", &OpLocal::Opacidad::factor);
    case 6: return uno("struct variant OpLocal::Saturacion", &OpLocal::Saturacion::factor);
    case 7: return uno("struct variant OpLocal::Tonalidad", &OpLocal::Tonalidad::grados);
    case 8: return OpLocal::EspejarHorizontal{};
    case 9: return OpLocal::EspejarVertical{};
    default: {
      Lector::Esperando esperando(l, "struct variant OpLocal::Curvas");
      OpLocal::Curvas c;
      // Curve points are (x, y) pairs of f32, matching the writer's two f32 per point.
      LEER(c.puntos, l.lista(leer_punto, kMinPunto));
      return c;
    }
  }
}

namespace {

// Shared by Ia and IaAtestada, which both carry modelo, an optional prompt and raw params bytes,
// written in that order.
template <class Ia>
void escribir_ia(Escritor& e, const Ia& ia) {
  e.texto(ia.modelo);
  e.opcion(ia.prompt, [](Escritor& e, const std::string& p) { e.texto(p); });
  e.bytes(ia.params);
}

// Fills ia in place rather than returning it, so leer_transformacion can read IaAtestada's extra
// hash into the same object afterwards.
template <class Ia>
Resultado<void> leer_ia(Lector& l, Ia& ia) {
  LEER(ia.modelo, l.texto());
  LEER(ia.prompt, l.opcional([](Lector& l) { return l.texto(); }));
  LEER(ia.params, l.bytes());
  return {};
}

}  // namespace

void escribir(Escritor& e, const TransformacionPixel& valor) {
  e.variante(static_cast<std::uint32_t>(valor.index()));
  // The final else takes the third alternative, IaAtestada; its hash follows the fields it shares
  // with Ia.
  if (const auto* local = std::get_if<TransformacionPixel::Local>(&valor)) {
    escribir(e, local->op);
  } else if (const auto* ia = std::get_if<TransformacionPixel::Ia>(&valor)) {
    escribir_ia(e, *ia);
  } else {
    const auto& atestada = std::get<TransformacionPixel::IaAtestada>(valor);
    escribir_ia(e, atestada);
    escribir_hash(e, atestada.atestacion);
  }
}

Resultado<TransformacionPixel> leer_transformacion(Lector& l) {
  std::uint32_t i;
  LEER(i, leer_enum<std::uint32_t>(l, 3, "enum TransformacionPixel"));
  switch (i) {
    case 0: {
      TransformacionPixel::Local local;
      LEER(local.op, leer_op_local(l));
      return local;
    }
    case 1: {
      Lector::Esperando esperando(l, "struct variant TransformacionPixel::Ia");
      TransformacionPixel::Ia ia;
      if (auto r = leer_ia(l, ia); !r) return std::unexpected(r.error());
      return ia;
    }
    default: {
      Lector::Esperando esperando(l, "struct variant TransformacionPixel::IaAtestada");
      TransformacionPixel::IaAtestada ia;
      if (auto r = leer_ia(l, ia); !r) return std::unexpected(r.error());
      LEER(ia.atestacion, leer_hash(l));
      return ia;
    }
  }
}

// Ninguno is its tag alone; Derivada writes its one source, the transformation and its freshness;
// Compuesta writes its source list and then two nested tags.
void escribir(Escritor& e, const OrigenCapa& valor) {
  e.variante(static_cast<std::uint32_t>(valor.index()));
  if (const auto* d = std::get_if<OrigenCapa::Derivada>(&valor)) {
    escribir_uuid(e, d->madre);
    escribir(e, d->transformacion);
    e.variante(static_cast<std::uint32_t>(d->frescura));
  } else if (const auto* c = std::get_if<OrigenCapa::Compuesta>(&valor)) {
    e.lista(c->madres, escribir_uuid);
    e.variante(static_cast<std::uint32_t>(c->op.v.index()));
    // OpCompuesta goes out as its own variant index followed by the Booleano's op, and std::get
    // here requires the Booleano alternative; a freshness tag closes the record.
    e.variante(static_cast<std::uint32_t>(std::get<OpCompuesta::Booleano>(c->op.v).op));
    e.variante(static_cast<std::uint32_t>(c->frescura));
  }
}

Resultado<OrigenCapa> leer_origen(Lector& l) {
  std::uint32_t i;
  LEER(i, leer_enum<std::uint32_t>(l, 3, "enum OrigenCapa"));
  switch (i) {
    case 0: return OrigenCapa::Ninguno{};
    case 1: {
      Lector::Esperando esperando(l, "struct variant OrigenCapa::Derivada");
      OrigenCapa::Derivada d;
      LEER(d.madre, leer_uuid(l));
      LEER(d.transformacion, leer_transformacion(l));
      LEER(d.frescura, leer_enum<Frescura>(l, 2, "enum Frescura"));
      return d;
    }
    default: {
      Lector::Esperando esperando(l, "struct variant OrigenCapa::Compuesta");
      OrigenCapa::Compuesta c;
      LEER(c.madres, l.lista(leer_uuid, kMinUuid));
      {
        Lector::Esperando op(l, "enum OpCompuesta");
        // The OpCompuesta index is read with a bound of 1 and then discarded, since Booleano is
        // the only alternative the reader builds.
        if (auto indice = l.variante(1); !indice) return std::unexpected(indice.error());
      }
      OpBooleano booleano;
      LEER(booleano, leer_enum<OpBooleano>(l, 3, "enum OpBooleano"));
      c.op.v = OpCompuesta::Booleano{booleano};
      LEER(c.frescura, leer_enum<Frescura>(l, 2, "enum Frescura"));
      return c;
    }
  }
}

// Raster and Grupo write their tag alone; the other three classes write their operation or
// parameters after it.
void escribir(Escritor& e, const ClaseCapa& valor) {
  e.variante(static_cast<std::uint32_t>(valor.index()));
  if (const auto* a = std::get_if<ClaseCapa::Ajuste>(&valor)) escribir(e, a->op);
  else if (const auto* t = std::get_if<ClaseCapa::Texto>(&valor)) escribir(e, t->params);
  else if (const auto* v = std::get_if<ClaseCapa::Vector>(&valor)) escribir(e, v->params);
}

Resultado<ClaseCapa> leer_clase(Lector& l) {
  std::uint32_t i;
  LEER(i, leer_enum<std::uint32_t>(l, 5, "enum ClaseCapa"));
  switch (i) {
    case 0: return ClaseCapa::Raster{};
    case 1: return ClaseCapa::Grupo{};
    case 2: {
      ClaseCapa::Ajuste a;
      LEER(a.op, leer_op_local(l));
      return a;
    }
    case 3: {
      ClaseCapa::Texto t;
      LEER(t.params, leer_params_texto(l));
      return t;
    }
    // Index 4, the last, is Vector.
    default: {
      ClaseCapa::Vector v;
      LEER(v.params, leer_params_vector(l));
      return v;
    }
  }
}

// The Capa field order, mirrored by leer_capa: id, name, content hash, blend mode, opacity,
// optional mask hash, visibility, origin, class, optional parent, clipping.
void escribir(Escritor& e, const Capa& valor) {
  escribir_uuid(e, valor.id);
  e.texto(valor.nombre);
  escribir_hash(e, valor.contenido);
  e.variante(static_cast<std::uint32_t>(valor.modo));
  e.f32(valor.opacidad);
  e.opcion(valor.mascara, escribir_hash);
  e.boolean(valor.visible);
  escribir(e, valor.origen);
  escribir(e, valor.clase);
  e.opcion(valor.padre, escribir_uuid);
  e.boolean(valor.clipping);
}

Resultado<Capa> leer_capa(Lector& l) {
  Lector::Esperando esperando(l, "struct Capa");
  Capa c;
  LEER(c.id, leer_uuid(l));
  LEER(c.nombre, l.texto());
  LEER(c.contenido, leer_hash(l));
  // kModosFusion bounds the blend mode index so the cast lands on a declared ModoFusion.
  LEER(c.modo, leer_enum<ModoFusion>(l, kModosFusion, "enum ModoFusion"));
  LEER(c.opacidad, l.f32());
  LEER(c.mascara, l.opcional(leer_hash));
  LEER(c.visible, l.boolean());
  LEER(c.origen, leer_origen(l));
  LEER(c.clase, leer_clase(l));
  LEER(c.padre, l.opcional(leer_uuid));
  LEER(c.clipping, l.boolean());
  return c;
}

void escribir(Escritor& e, const lienzo::Lienzo& valor) {
  e.varint(valor.ancho);
  e.varint(valor.alto);
  // Layers are written in list order, bottom first, and read back in the same order, so stacking
  // indices survive the round trip.
  e.lista(valor.capas, [](Escritor& e, const Capa& c) { escribir(e, c); });
}

Resultado<lienzo::Lienzo> leer_lienzo(Lector& l) {
  Lector::Esperando esperando(l, "struct Lienzo");
  lienzo::Lienzo lienzo;
  LEER(lienzo.ancho, l.varint32());
  LEER(lienzo.alto, l.varint32());
  LEER(lienzo.capas, l.lista(leer_capa, kMinCapa));
  return lienzo;
}

#undef LEER

}  // namespace varnel_core::binario
