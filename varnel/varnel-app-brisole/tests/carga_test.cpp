/*
 * Tests start-up loading. With no argument the model starts on the 512×320 demo gradient with its
 * default fields. A named file is sent to a loader by its extension and decoded by its content.
 * Any failure falls back to the demo canvas with exactly one standard-error line and a "no se pudo
 * abrir" status. Further tests build layers from SVG nodes, fit a picture into the canvas and walk
 * the working directory for images. Each start-up case builds a prueba::Arranque, which turns the
 * GPU off, uses the mock provider and captures warnings, and then calls iniciar.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "brisole_clipboard/clipboard.h"
#include "comun.h"
#include "varnel/carga.h"
#include "varnel/compose.h"

namespace {

using namespace varnel;
using prueba::fs::path;

// Reads the four RGBA bytes of one composite pixel, with rows packed at width·4 bytes; for (511,
// 319) on the 512-wide canvas the offset is (319·512 + 511)·4 = 655356, the last pixel of the
// buffer.
std::array<std::uint8_t, 4> pixel(model::Model& m, std::uint32_t x, std::uint32_t y) {
  const auto bytes = m.compuesto->data->bytes();
  const std::size_t i = (std::size_t{y} * m.compuesto->width + x) * 4;
  return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
}

TEST(Inicio, NoArgumentStartsOnTheDemoGradient) {
  prueba::Arranque arranque;
  auto m = arranque.iniciar();
  EXPECT_EQ(m.estado, "listo · gradiente demo");
  ASSERT_EQ(m.lienzo.capas.size(), 1u);
  EXPECT_EQ(m.lienzo.capas[0].nombre, "fondo");
  EXPECT_EQ(m.capa_activa, m.lienzo.capas[0].id);
  EXPECT_EQ(m.lienzo.ancho, 512u);
  EXPECT_EQ(m.lienzo.alto, 320u);
  ASSERT_TRUE(m.compuesto);
  // Two corners and one inner point pin the gradient the CPU compositor produced, so a change to
  // the demo gradient or to composition shows up here.
  EXPECT_EQ(pixel(m, 511, 319), (std::array<std::uint8_t, 4>{254, 254, 255, 255}));
  EXPECT_EQ(pixel(m, 100, 200), (std::array<std::uint8_t, 4>{49, 159, 150, 255}));
  EXPECT_EQ(pixel(m, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_TRUE(arranque.avisos.empty());  // GPU off: no notice, CPU composition
  EXPECT_FALSE(compose::gpu_en_uso());

  // Start values of the rest of the model.
  EXPECT_EQ(m.herramienta, model::Herramienta::Mover);
  EXPECT_EQ(m.diente_abierto, 0);
  EXPECT_EQ(m.secciones_abiertas, (std::array<std::uint16_t, 9>{0, 7, 31, 3, 31, 3, 1, 1, 1}));
  EXPECT_EQ(m.zoom, 1.0f);
  EXPECT_EQ(m.radio_pincel, 3);
  EXPECT_EQ(m.dureza_pincel, 1.0f);
  EXPECT_EQ(m.gris_mascara, 255);
  EXPECT_TRUE(m.varita_contigua);
  EXPECT_FALSE(m.snap);
  // No optional or in-progress state is set at start: no selection, no internal clipboard content,
  // closed menu bar, no picker, no rename and no active stroke.
  EXPECT_FALSE(m.seleccion || m.portapapeles || m.menubar_abierto || m.picker || m.renombrando || m.trazo.activo);
  // The menu bar animation starts already finished at its end value 1.
  EXPECT_EQ(m.anim_menubar.progress(), 1.0f);
  EXPECT_EQ(m.anim_menubar.to, 1.0f);
  EXPECT_EQ(m.rag.width, 460.0f);
  EXPECT_TRUE(m.rag.space_fixed);
  EXPECT_EQ(m.proveedor_texto, "mock pixel-dulsa-mock-v0");
  // The history starts with one mark and keeps up to 64.
  EXPECT_EQ(m.pasos.marcas.size(), 1u);
  EXPECT_EQ(m.pasos.limite, 64u);
  // The text fields' clipboard is the system's (without an event loop it holds nothing).
  EXPECT_NE(dynamic_cast<brisole_clipboard::SystemClipboard*>(m.portapapeles_sistema.get()), nullptr);
  // Caches: one thumbnail for the one content hash, a histogram over every pixel.
  EXPECT_EQ(m.thumbs.size(), 1u);
  ASSERT_TRUE(m.histograma);
  std::uint64_t suma = 0;
  // Summing the first channel's bins counts each pixel once: 512·320 = 163840.
  for (auto v : (*m.histograma)[0]) suma += v;
  EXPECT_EQ(suma, 512u * 320u);
}

TEST(Inicio, ExtensionChoosesTheLoaderAndContentTheCodec) {
  // The files below are made with convert, so the test is skipped without it.
  if (!prueba::hay_imagemagick()) GTEST_SKIP() << "ImageMagick (convert) not installed";
  const path dir = prueba::carpeta_temporal("rutas");
  // The format prefix sets the content and the name sets the extension: x.psd holds PNG data,
  // x.png holds JPEG data, foto holds PNG data with no extension, and foto.Psd copies x.psd so its
  // mixed-case extension must still pick the PSD reader.
  ASSERT_EQ(std::system(("cd '" + dir.string() + "' && convert -size 7x5 gradient:red-blue PNG:x.psd && "
                         "convert -size 7x5 gradient:red-blue JPEG:x.png && convert -size 6x4 xc:red TIFF:foto.tiff && "
                         "convert -size 3x2 xc:blue PNG:foto && cp x.psd foto.Psd").c_str()), 0);
  struct Caso {
    const char* archivo;
    const char* estado;  // the start of the status line
    bool error_importando;
  };
  const Caso casos[] = {
      {"x.png", "png cargado · 7×5", false},       // a JPEG named .png
      {"foto.tiff", "png cargado · 6×4", false},
      {"foto", "png cargado · 3×2", false},        // no extension: the raster decoder
      {"x.psd", "no se pudo abrir x.psd: psd inválido", true},   // a PNG handed to the PSD reader
      {"foto.Psd", "no se pudo abrir foto.Psd: psd inválido", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.archivo);
    prueba::Arranque arranque(dir / c.archivo);
    auto m = arranque.iniciar();
    // Only the prefix is checked; raster content of any format reports "png cargado" and its size.
    EXPECT_TRUE(m.estado.starts_with(c.estado)) << m.estado;
    if (c.error_importando) {
      ASSERT_EQ(arranque.avisos.size(), 1u);
      // A failed import leaves exactly one warning, with the full path in quotes.
      EXPECT_TRUE(arranque.avisos[0].starts_with("varnel: error importando '" + (dir / c.archivo).string() + "': "))
          << arranque.avisos[0];
    } else {
      EXPECT_TRUE(arranque.avisos.empty());
    }
  }
}

// The first bytes of a PSD up to its image data, with the given depth and colour mode: as far as
// a reader gets before it must refuse what it cannot show.
std::vector<std::uint8_t> cabecera_psd(std::uint16_t profundidad, std::uint16_t modo, std::uint16_t canales) {
  // PSD signature, version 1 as a big-endian 16-bit value, then six reserved zero bytes.
  std::vector<std::uint8_t> b{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  auto u16 = [&](std::uint16_t v) { b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}); };
  // The comma operator orders the two calls, so the high 16 bits are written first and the field
  // stays big-endian.
  auto u32 = [&](std::uint32_t v) { u16(static_cast<std::uint16_t>(v >> 16)), u16(static_cast<std::uint16_t>(v)); };
  u16(canales);
  u32(2), u32(2);  // height, width
  u16(profundidad), u16(modo);
  u32(0), u32(0), u32(0);  // colour mode data, image resources, layer and mask information
  u16(0);                  // raw image data
  // Zero pixel data for 2·2 pixels per channel at the given depth; 3 channels at 16 bits add 3·4·2
  // = 24 bytes.
  b.resize(b.size() + std::size_t{canales} * 4 * (profundidad / 8), 0);
  return b;
}

// A picture that cannot be opened starts the demo canvas, but says so: one standard-error line
// naming the file and the reason, and a status line with the same reason, never "listo".
TEST(Inicio, PictureThatCannotBeOpenedIsReportedAsAFailure) {
  const path dir = prueba::carpeta_temporal("fallos");
  // Each file fails at a different stage: an empty file, text under a .png name, colour modes and
  // a depth that are refused, and a folder named like a picture.
  prueba::escribir(dir / "vacia.png", std::string());
  prueba::escribir(dir / "texto.png", std::string("esto no es una imagen\n"));
  prueba::escribir(dir / "cmyk.psd", cabecera_psd(8, 4, 4));
  prueba::escribir(dir / "lab.psd", cabecera_psd(8, 9, 3));
  prueba::escribir(dir / "16bits.psd", cabecera_psd(16, 3, 3));
  prueba::fs::create_directories(dir / "carpeta.png");
  struct Caso {
    path ruta;
    const char* nombre;  // as the status line shows it
    const char* motivo;  // what the reason holds
  };
  const Caso casos[] = {
      {dir / "falta.png", "falta.png", "no existe"},
      {dir / "falta.psd", "falta.psd", "no existe"},
      {dir / "carpeta.png", "carpeta.png", "es una carpeta"},
      {dir, "fallos", "es una carpeta"},
      {dir / "vacia.png", "vacia.png", "archivo vacío"},
      {dir / "texto.png", "texto.png", "imagen corrupta"},  // told a PNG by its name, refused by the decoder
      {dir / "cmyk.psd", "cmyk.psd", "modo de color 4 no soportado"},
      {dir / "lab.psd", "lab.psd", "modo de color 9 no soportado"},
      {dir / "16bits.psd", "16bits.psd", "profundidad de 16 bits no soportada"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ruta.string());
    prueba::Arranque arranque(c.ruta);
    auto m = arranque.iniciar();
    ASSERT_EQ(arranque.avisos.size(), 1u);
    const std::string& linea = arranque.avisos[0];
    EXPECT_TRUE(linea.starts_with("varnel: error importando '" + c.ruta.string() + "': ")) << linea;
    EXPECT_NE(linea.find(c.motivo), std::string::npos) << linea;
    EXPECT_TRUE(m.estado.starts_with(std::string("no se pudo abrir ") + c.nombre + ": ")) << m.estado;
    EXPECT_NE(m.estado.find(c.motivo), std::string::npos) << m.estado;
    // Even on failure the status ends on the demo note, since the demo canvas is what is loaded.
    EXPECT_TRUE(m.estado.ends_with(" · gradiente demo")) << m.estado;
    // The demo canvas is still there to work on.
    EXPECT_EQ(m.lienzo.ancho, 512u);
    EXPECT_EQ(m.lienzo.alto, 320u);
    ASSERT_EQ(m.lienzo.capas.size(), 1u);
    EXPECT_EQ(m.capa_activa, m.lienzo.capas[0].id);
  }
}

TEST(Inicio, PsdAndSvgDocuments) {
  {
    prueba::Arranque arranque(path(VARNEL_TEST_DATA) / "dos-capas.psd");
    auto m = arranque.iniciar();
    EXPECT_EQ(m.estado, "psd · 2 capas") << (arranque.avisos.empty() ? "" : arranque.avisos[0]);
    ASSERT_EQ(m.lienzo.capas.size(), 2u);
    // The first layer of the PSD becomes the active one.
    EXPECT_EQ(m.capa_activa, m.lienzo.capas[0].id);
    EXPECT_EQ(m.lienzo.ancho, 40u);
    ASSERT_TRUE(m.compuesto);
  }
  const path dir = prueba::carpeta_temporal("svg");
  prueba::escribir(dir / "dibujo.SVG",
                   "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                   "<rect x='1' y='1' width='5' height='5' fill='#ff0000'/></svg>");
  {
    // The upper-case .SVG still reaches the SVG loader, and the status counts paths and gives the
    // size.
    prueba::Arranque arranque(dir / "dibujo.SVG");
    auto m = arranque.iniciar();
    EXPECT_EQ(m.estado, "svg · 1 paths · 20×10");
    ASSERT_EQ(m.lienzo.capas.size(), 1u);
    EXPECT_EQ(m.lienzo.capas[0].nombre, "path 1");
  }
  {
    // A single group without children is still one layer, so no demo canvas.
    std::vector<foreign_svg::NodoSvg> nodos{foreign_svg::NodoSvg::Grupo{std::nullopt, {}, 1.0f}};
    model::Lienzo lienzo{4, 4, {}};
    auto almacen = model::AlmacenEnMemoria::nuevo();
    std::size_t paths = 0;
    // Builds layers straight from nodes without parsing; paths is a counter passed in and updated.
    carga::construir_nodos_svg(nodos, std::nullopt, lienzo, almacen, 4, 4, paths);
    ASSERT_EQ(lienzo.capas.size(), 1u);
    // A group with no name takes the name "grupo".
    EXPECT_EQ(lienzo.capas[0].nombre, "grupo");
  }
  // A drawing too large to hold is refused before any path is drawn.
  prueba::escribir(dir / "enorme.svg",
                   "<svg xmlns='http://www.w3.org/2000/svg' width='900000' height='900000'>"
                   "<rect width='5' height='5'/></svg>");
  {
    // A 900000×900000 drawing is refused by its declared size alone.
    prueba::Arranque arranque(dir / "enorme.svg");
    auto m = arranque.iniciar();
    EXPECT_TRUE(m.estado.starts_with("no se pudo abrir enorme.svg: imagen demasiado grande")) << m.estado;
    ASSERT_EQ(arranque.avisos.size(), 1u);
    EXPECT_NE(arranque.avisos[0].find("imagen demasiado grande"), std::string::npos) << arranque.avisos[0];
  }
  // A truncated "<svg" cannot be parsed, and fails like any other import.
  prueba::escribir(dir / "roto.svg", "<svg");
  {
    prueba::Arranque arranque(dir / "roto.svg");
    auto m = arranque.iniciar();
    EXPECT_TRUE(m.estado.starts_with("no se pudo abrir roto.svg: ")) << m.estado;
    ASSERT_EQ(arranque.avisos.size(), 1u);
    EXPECT_TRUE(arranque.avisos[0].starts_with("varnel: error importando")) << arranque.avisos[0];
  }
}

TEST(Inicio, SvgFilteredNodeBecomesHiddenSourcesAndOneVisibleEffect) {
  using foreign_svg::NodoSvg;
  varnel_core::vector::ParamsVector forma;
  forma.path = {varnel_core::vector::ComandoPath::MoverA{1, 1}, varnel_core::vector::ComandoPath::LineaA{5, 1},
                varnel_core::vector::ComandoPath::LineaA{5, 5}, varnel_core::vector::ComandoPath::Cerrar{}};
  forma.relleno = std::array<std::uint8_t, 4>{255, 0, 0, 255};
  const varnel_core::capa::OpLocal blur = varnel_core::capa::OpLocal::Blur{2};
  const varnel_core::capa::OpLocal invertir = varnel_core::capa::OpLocal::Invertir{};
  std::vector<NodoSvg> nodos;
  // One group at opacity 0.5 holds a filtered node, which applies two ops to one filled path.
  nodos.push_back(NodoSvg::Grupo{"capa 1", {NodoSvg::Filtrado{{blur, invertir}, NodoSvg{NodoSvg::Path{forma}}}}, 0.5f});
  model::Lienzo lienzo{8, 8, {}};
  auto almacen = model::AlmacenEnMemoria::nuevo();
  std::size_t paths = 0;
  carga::construir_nodos_svg(nodos, std::nullopt, lienzo, almacen, 8, 8, paths);
  // Four layers: the group, the source path and one derived layer per op, in that order.
  ASSERT_EQ(lienzo.capas.size(), 4u);
  const auto& [grupo, path1, efecto1, efecto2] = std::tie(lienzo.capas[0], lienzo.capas[1], lienzo.capas[2], lienzo.capas[3]);
  EXPECT_EQ(grupo.nombre, "capa 1");
  EXPECT_EQ(grupo.opacidad, 0.5f);
  EXPECT_EQ(path1.nombre, "path 1");
  EXPECT_EQ(efecto1.nombre, "efecto 1");
  // Both effect layers take the number of their filtered node, not of their op.
  EXPECT_EQ(efecto2.nombre, "efecto 1");
  EXPECT_FALSE(path1.visible);
  EXPECT_FALSE(efecto1.visible);
  EXPECT_TRUE(efecto2.visible);
  // The source and both effects sit under the group.
  for (const auto* c : {&path1, &efecto1, &efecto2}) EXPECT_EQ(c->padre, grupo.id);
  const auto& o1 = std::get<varnel_core::capa::OrigenCapa::Derivada>(efecto1.origen);
  const auto& o2 = std::get<varnel_core::capa::OrigenCapa::Derivada>(efecto2.origen);
  // The effects form a chain: blur derives from the path and invert from blur, so only the last
  // one is visible and the shape is drawn once.
  EXPECT_EQ(o1.madre, path1.id);
  EXPECT_EQ(o2.madre, efecto1.id);
  EXPECT_EQ(o1.frescura, varnel_core::capa::Frescura::Stale);
  EXPECT_EQ(std::get<varnel_core::capa::TransformacionPixel::Local>(o2.transformacion).op, invertir);
  EXPECT_EQ(efecto2.contenido, path1.contenido);  // placeholder until the first regeneration
  // Only path nodes count, so the group and the filter add nothing.
  EXPECT_EQ(paths, 1u);
}

TEST(Inicio, FitPictureIntoCanvas) {
  std::vector<std::uint8_t> px(100 * 50 * 4, 200);
  // A 100×50 picture in 512×320 scales by min(5.12, 6.4) = 5.12 to 512×256. It is centred with
  // (320−256)/2 = 32 empty rows above, so rows 32 to 287 carry the fill's alpha 200.
  auto r = carga::ajustar_a_lienzo(px, 100, 50, 512, 320);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 512u * 320 * 4);
  auto alfa = [&](std::uint32_t x, std::uint32_t y) { return (*r)[(std::size_t{y} * 512 + x) * 4 + 3]; };
  EXPECT_EQ(alfa(0, 31), 0);
  EXPECT_EQ(alfa(0, 32), 200);
  EXPECT_EQ(alfa(511, 287), 200);
  EXPECT_EQ(alfa(511, 288), 0);

  std::vector<std::uint8_t> alto(1 * 1000 * 4, 255);
  // A 1×1000 column in 10×10 scales to 0.01 pixels wide, yet row 5 must be opaque at x 4 alone,
  // one column at the centre.
  auto s = carga::ajustar_a_lienzo(alto, 1, 1000, 10, 10);
  ASSERT_TRUE(s);
  for (std::uint32_t x = 0; x < 10; ++x) EXPECT_EQ((*s)[(5 * 10 + x) * 4 + 3], x == 4 ? 255 : 0) << x;

  EXPECT_FALSE(carga::ajustar_a_lienzo({}, 0, 0, 10, 10));
  // 100 bytes cover only 25 of the 5000 pixels, so the call gives no result.
  EXPECT_FALSE(carga::ajustar_a_lienzo(std::span(px).first(100), 100, 50, 10, 10));  // fewer bytes than pixels
  // Same size in and out returns the bytes unchanged.
  EXPECT_EQ(carga::ajustar_a_lienzo(std::span(px).first(16), 2, 2, 2, 2), std::vector<std::uint8_t>(16, 200));
}

TEST(Inicio, WorkingDirectoryWalk) {
  const path raiz = prueba::carpeta_temporal("recorrido");
  for (const char* f : {"a.png", "b/A.JPEG", "b/c/d.jpg", "Target/e.png", "x.webp", "sin", ".oculto/f.png",
                        ".g.png", "node_modules/h.png", "target/i.png", "pkg/j.png", "otra/k.png"}) {
    prueba::escribir(raiz / f, std::string("x"));
  }
  // A link to a folder and a link to a file.
  prueba::fs::create_directory_symlink(raiz / "otra", raiz / "enlace");
  prueba::fs::create_symlink(raiz / "a.png", raiz / "enlace-archivo.png");
  // Names whose bytes are not valid UTF-8.
  prueba::escribir(raiz / std::string("mal\xff.png"), std::string("x"));
  prueba::escribir(raiz / std::string("carpeta\xfe/l.png"), std::string("x"));
  const auto lista = carga::walk_imagenes(raiz);
  // Sorted by bytes, so "Target" comes before "a.png", and extension case is ignored (A.JPEG). The
  // file link is kept. Left out are .webp, a name with no extension, hidden files and folders,
  // node_modules, lower-case target, pkg, the folder link and names with invalid bytes.
  const std::vector<path> esperado = {raiz / "Target/e.png", raiz / "a.png", raiz / "b/A.JPEG",
                                      raiz / "b/c/d.jpg", raiz / "enlace-archivo.png", raiz / "otra/k.png"};
  EXPECT_EQ(lista, esperado);
  // A root that does not exist yields an empty list, not an error.
  EXPECT_TRUE(carga::walk_imagenes(raiz / "no-existe").empty());

  // The walk stops at 50,000 paths.
  const path muchas = prueba::carpeta_temporal("muchas");
  // 50010 empty files, ten past the cap.
  for (int i = 0; i < 50010; ++i) {
    std::ofstream(muchas / ("p" + std::to_string(i) + ".png"));
  }
  const auto tope = carga::walk_imagenes(muchas);
  EXPECT_EQ(tope.size(), 50000u);
  // The 50000 paths kept still come back sorted.
  EXPECT_TRUE(std::is_sorted(tope.begin(), tope.end()));
  prueba::fs::remove_all(muchas);
}

TEST(Inicio, WalkRootIsTheWorkingDirectory) {
  const path raiz = prueba::carpeta_temporal("raiz");
  prueba::escribir(raiz / "uno.png", std::string("x"));
  prueba::Arranque arranque(std::nullopt, raiz);
  auto m = arranque.iniciar();
  EXPECT_EQ(m.raiz, raiz);
  EXPECT_EQ(m.imagenes, std::vector<path>{raiz / "uno.png"});
  // No working directory: the picture's folder.
  prueba::Arranque sin_cwd(raiz / "uno.png");
  // Cleared after construction, because the constructor puts an empty temporary folder in place of
  // a missing directory.
  sin_cwd.a.directorio.reset();
  EXPECT_EQ(sin_cwd.iniciar().raiz, raiz);
}

}  // namespace
