/*
 * Encodes a tightly packed RGBA8 buffer as PNG, JPEG or WebP and writes it to a new file through
 * ArchivoNuevo. escribir_imagen first checks the buffer length against the dimensions. It then
 * creates the file, maps the numeric format and quality codes, and dispatches to one encoder. It
 * calls confirmar only when both encoding and writing succeeded. Library failures become
 * ErrorEscritura values built by fallo_codificador, while a failed file write returns the file's
 * own error; the JPEG path reuses a per-thread output buffer between calls.
 */
#include "varnel_render/codificar.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace varnel_render {
namespace {

// Wraps an encoder message as an ErrorEscritura whose first field is false, unlike the errors that
// come from the file itself.
std::unexpected<ErrorEscritura> fallo_codificador(std::string mensaje) {
  return std::unexpected(ErrorEscritura{false, std::move(mensaje)});
}

// libpng reports errors by longjmp: the frames it jumps over hold no C++ objects.
struct ContextoPng {
  ArchivoNuevo* archivo;
  // png_error_fn fills this before the longjmp. A plain array needs no destructor, so it survives
  // the jump and png() can read it afterwards.
  char mensaje[256];
};

// Never returns: it copies the message, truncated to the buffer, then jumps back to the setjmp in
// codificar_png.
void png_error_fn(png_structp png, png_const_charp mensaje) {
  auto* c = static_cast<ContextoPng*>(png_get_error_ptr(png));
  std::snprintf(c->mensaje, sizeof c->mensaje, "%s", mensaje);
  png_longjmp(png, 1);
}
// Warnings are dropped, so they neither print nor stop encoding.
void png_aviso_fn(png_structp, png_const_charp) {}

// A failed file write is raised as a libpng error. Encoding stops at once, and the setjmp branch
// returns false with the file's message in mensaje.
void png_escribir_fn(png_structp png, png_bytep datos, png_size_t n) {
  auto* c = static_cast<ContextoPng*>(png_get_io_ptr(png));
  if (!c->archivo->escribir({datos, n})) png_error(png, c->archivo->error().mensaje.c_str());
}
void png_vaciar_fn(png_structp) {}

bool codificar_png(ContextoPng* c, const std::uint8_t* rgba, std::uint32_t ancho, std::uint32_t alto) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, c, png_error_fn, png_aviso_fn);
  if (!png) {
    std::snprintf(c->mensaje, sizeof c->mensaje, "libpng no pudo empezar");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // The jump target must exist before any call that can raise png_error, including the null-info
  // check just below. Every error path lands here and frees both structs.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (!info) png_error(png, "libpng no pudo empezar");
  png_set_write_fn(png, c, png_escribir_fn, png_vaciar_fn);
  png_set_IHDR(png, info, ancho, alto, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Level 1 favours speed over size; with all filters enabled, libpng may pick one per row.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  // Each row is ancho × 4 bytes. The offset is widened to size_t first, so row 3000 of a
  // 40000-wide image starts at byte 480000000.
  for (std::uint32_t y = 0; y < alto; ++y) png_write_row(png, rgba + std::size_t{y} * ancho * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::expected<void, ErrorEscritura> png(ArchivoNuevo& archivo, std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                        std::uint32_t alto) {
  ContextoPng c{&archivo, {}};
  if (!codificar_png(&c, rgba.data(), ancho, alto)) return fallo_codificador(c.mensaje);
  return {};
}

// The encoder's output buffer, kept between exports: a fresh one of the
// worst-case size would fault in new pages for every file.
struct SalidaJpeg {
  unsigned char* datos = nullptr;
  unsigned long capacidad = 0;
  ~SalidaJpeg() { tjFree(datos); }
  // Grows only, so a request no larger than the capacity reuses the buffer. Sizes above INT_MAX
  // are refused because tjAlloc takes an int, and a failed allocation leaves capacity 0.
  bool asegurar(unsigned long largo) {
    if (largo <= capacidad) return true;
    if (largo > static_cast<unsigned long>(INT_MAX)) return false;
    tjFree(datos);
    datos = tjAlloc(static_cast<int>(largo));
    capacidad = datos ? largo : 0;
    return datos != nullptr;
  }
};

std::expected<void, ErrorEscritura> jpeg(ArchivoNuevo& archivo, std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                         std::uint32_t alto, int calidad) {
  // The encoder takes int dimensions, so this cap is checked before any cast.
  if (ancho > 65535 || alto > 65535) return fallo_codificador("JPEG admite hasta 65535 píxeles por lado");
  tjhandle tj = tjInitCompress();
  if (!tj) return fallo_codificador(tjGetErrorStr2(nullptr));
  // Each thread gets its own buffer, so concurrent exports never share one.
  thread_local SalidaJpeg reservada;
  // This is the worst-case compressed size for 4:2:0 output; (unsigned long)-1 means it could not
  // be computed.
  const unsigned long cota = tjBufSize(static_cast<int>(ancho), static_cast<int>(alto), TJSAMP_420);
  // The encoder reads RGBX rows and ignores the fourth byte: the same file as
  // from the image with its alpha dropped, without making that copy.
  unsigned char* salida = nullptr;
  unsigned long largo = 0;
  int flags = 0;
  // With the reserved buffer, TJFLAG_NOREALLOC makes the encoder write into it in place. Otherwise
  // salida stays null and flags 0, so the library allocates its own buffer, which is freed below.
  if (cota != static_cast<unsigned long>(-1) && reservada.asegurar(cota)) {
    salida = reservada.datos;
    largo = reservada.capacidad;
    flags = TJFLAG_NOREALLOC;
  }
  int r = tjCompress2(tj, rgba.data(), static_cast<int>(ancho), 0, static_cast<int>(alto), TJPF_RGBX, &salida, &largo,
                      TJSAMP_420, calidad, flags);
  // The error text is copied before tjDestroy releases the handle it belongs to.
  std::string mensaje = r != 0 ? tjGetErrorStr2(tj) : "";
  tjDestroy(tj);
  bool escrito = r == 0 && archivo.escribir({salida, largo});
  // Only a library-allocated buffer is freed; the reserved one stays for the next export.
  if (salida != reservada.datos) tjFree(salida);
  if (r != 0) return fallo_codificador(mensaje);
  if (!escrito) return std::unexpected(archivo.error());
  return {};
}

std::expected<void, ErrorEscritura> webp(ArchivoNuevo& archivo, std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                         std::uint32_t alto) {
  if (ancho > WEBP_MAX_DIMENSION || alto > WEBP_MAX_DIMENSION)
    return fallo_codificador("WebP admite hasta 16383 píxeles por lado");
  WebPConfig config;
  WebPPicture imagen;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&imagen)) return fallo_codificador("versión de libwebp incompatible");
  config.lossless = 1;
  // Keeps the colour under transparent pixels, so the file decodes to exactly the composite.
  config.exact = 1;
  imagen.use_argb = 1;
  imagen.width = static_cast<int>(ancho);
  imagen.height = static_cast<int>(alto);
  // The encoded file collects in memory and is written with one call. The writer is cleared
  // whether or not that write succeeds.
  WebPMemoryWriter memoria;
  WebPMemoryWriterInit(&memoria);
  imagen.writer = WebPMemoryWrite;
  imagen.custom_ptr = &memoria;
  bool ok = WebPPictureImportRGBA(&imagen, rgba.data(), static_cast<int>(ancho) * 4) && WebPEncode(&config, &imagen);
  // Read before WebPPictureFree, since the code is a field of the picture.
  int codigo = imagen.error_code;
  WebPPictureFree(&imagen);
  bool escrito = ok && archivo.escribir({memoria.mem, memoria.size});
  WebPMemoryWriterClear(&memoria);
  if (!ok) return fallo_codificador("libwebp falló con el código " + std::to_string(codigo));
  if (!escrito) return std::unexpected(archivo.error());
  return {};
}

}  // namespace

// 0 gives PNG, 1 gives JPEG, and any other value gives WebP, so 7 encodes WebP.
FormatoImagen formato_imagen(std::uint8_t formato) {
  return formato == 0 ? FormatoImagen::Png : formato == 1 ? FormatoImagen::Jpeg : FormatoImagen::Webp;
}

// Clamps to 1..100: 0 becomes 1 and 150 becomes 100.
int calidad_jpeg(std::uint8_t calidad) { return calidad == 0 ? 1 : std::min<int>(calidad, 100); }

std::expected<void, ErrorEscritura> escribir_imagen(const std::filesystem::path& ruta, std::span<const std::uint8_t> rgba,
                                                    std::uint32_t ancho, std::uint32_t alto, std::uint8_t formato,
                                                    std::uint8_t calidad) {
  // A 2×3 image needs exactly 24 bytes. The product is taken in size_t, so large sizes do not
  // wrap.
  if (rgba.size() != std::size_t{ancho} * alto * 4) return fallo_codificador("el tamaño de la imagen no cuadra con sus bytes");
  auto archivo = ArchivoNuevo::crear(ruta);
  if (!archivo) return std::unexpected(archivo.error());
  std::expected<void, ErrorEscritura> r;
  switch (formato_imagen(formato)) {
    case FormatoImagen::Png: r = png(*archivo, rgba, ancho, alto); break;
    case FormatoImagen::Jpeg: r = jpeg(*archivo, rgba, ancho, alto, calidad_jpeg(calidad)); break;
    case FormatoImagen::Webp: r = webp(*archivo, rgba, ancho, alto); break;
  }
  // On an encoder or write error confirmar is skipped, so the file is never confirmed.
  if (!r) return r;
  return archivo->confirmar();
}

}  // namespace varnel_render
