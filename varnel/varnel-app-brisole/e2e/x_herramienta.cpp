// What a desktop does to a window that xdotool cannot: drop a file on it the way a file manager
// does (the XDND protocol, offering the file as text/uri-list), and ask it to close the way a
// window manager does (WM_DELETE_WINDOW).
//
//   varnel_e2e_x soltar <window> <file> [x y]   exit 0 once the window has taken the drop
//   varnel_e2e_x cerrar <window>
//   varnel_e2e_x captura <window>                the window's pixels as a binary PPM on stdout
//
// <window> is the id xdotool prints (decimal or 0x hex); x y are root coordinates (default: the
// window's centre).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct Atomos {
  Atom aware, enter, position, status, drop, finished, selection, copy, uri_list, protocols, delete_window;
  explicit Atomos(Display* d)
      : aware(XInternAtom(d, "XdndAware", False)),
        enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        copy(XInternAtom(d, "XdndActionCopy", False)),
        uri_list(XInternAtom(d, "text/uri-list", False)),
        protocols(XInternAtom(d, "WM_PROTOCOLS", False)),
        delete_window(XInternAtom(d, "WM_DELETE_WINDOW", False)) {}
};

int fallo(const char* texto) {
  std::fprintf(stderr, "varnel_e2e_x: %s\n", texto);
  return 1;
}

// file:// URI of an absolute path, every byte outside the unreserved set escaped.
std::string uri_de(const std::filesystem::path& ruta) {
  std::string uri = "file://";
  for (const unsigned char c : ruta.string()) {
    if (std::isalnum(c) != 0 || std::strchr("/-._~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      uri += esc;
    }
  }
  return uri + "\r\n";
}

void enviar(Display* d, Window destino, Atom tipo, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = destino;
  e.xclient.message_type = tipo;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, destino, False, NoEventMask, &e);
  XFlush(d);
}

// The XDND version the target announces on its XdndAware property, 0 when it takes no drops.
long version_xdnd(Display* d, Window w, const Atomos& a) {
  Atom tipo = 0;
  int formato = 0;
  unsigned long n = 0, resto = 0;
  unsigned char* datos = nullptr;
  long version = 0;
  if (XGetWindowProperty(d, w, a.aware, 0, 1, False, AnyPropertyType, &tipo, &formato, &n, &resto, &datos) ==
          Success &&
      datos != nullptr && n == 1 && formato == 32)
    version = *reinterpret_cast<long*>(datos);
  if (datos != nullptr) XFree(datos);
  return version;
}

int soltar(Display* d, Window destino, const std::filesystem::path& archivo, int x, int y, bool centro) {
  const Atomos a(d);
  const long version = std::min(version_xdnd(d, destino, a), 5L);
  if (version < 3) return fallo("the window takes no drops (no XdndAware of version 3 or later)");
  if (centro) {
    XWindowAttributes attr{};
    Window hijo = 0;
    XGetWindowAttributes(d, destino, &attr);
    XTranslateCoordinates(d, destino, DefaultRootWindow(d), attr.width / 2, attr.height / 2, &x, &y, &hijo);
  }
  const Window fuente = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, a.selection, fuente, CurrentTime);
  if (XGetSelectionOwner(d, a.selection) != fuente) return fallo("could not own XdndSelection");
  const std::string uri = uri_de(std::filesystem::absolute(archivo));

  enviar(d, destino, a.enter, static_cast<long>(fuente), version << 24, static_cast<long>(a.uri_list), 0, 0);
  enviar(d, destino, a.position, static_cast<long>(fuente), 0, (static_cast<long>(x) << 16) | (y & 0xffff),
         CurrentTime, static_cast<long>(a.copy));

  enum class Paso { EsperaEstado, EsperaFin } paso = Paso::EsperaEstado;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < limite) {
    if (XPending(d) == 0) {
      pollfd pfd{ConnectionNumber(d), POLLIN, 0};
      poll(&pfd, 1, 100);
      continue;
    }
    XEvent e{};
    XNextEvent(d, &e);
    if (e.type == ClientMessage && e.xclient.message_type == a.status && paso == Paso::EsperaEstado) {
      if ((e.xclient.data.l[1] & 1) == 0) return fallo("the window refused the drop (XdndStatus without accept)");
      enviar(d, destino, a.drop, static_cast<long>(fuente), 0, CurrentTime, 0, 0);
      paso = Paso::EsperaFin;
    } else if (e.type == ClientMessage && e.xclient.message_type == a.finished) {
      // Version 5 says whether the drop was taken; earlier versions only that it is over.
      if (version >= 5 && (e.xclient.data.l[1] & 1) == 0) return fallo("the window did not take the drop");
      XDestroyWindow(d, fuente);
      XFlush(d);
      return 0;
    } else if (e.type == SelectionRequest) {
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XEvent respuesta{};
      respuesta.xselection.type = SelectionNotify;
      respuesta.xselection.requestor = r.requestor;
      respuesta.xselection.selection = r.selection;
      respuesta.xselection.target = r.target;
      respuesta.xselection.time = r.time;
      respuesta.xselection.property = 0;
      if (r.selection == a.selection && r.target == a.uri_list && r.property != 0) {
        XChangeProperty(d, r.requestor, r.property, a.uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uri.data()), static_cast<int>(uri.size()));
        respuesta.xselection.property = r.property;
      }
      XSendEvent(d, r.requestor, False, NoEventMask, &respuesta);
      XFlush(d);
    }
  }
  return fallo(paso == Paso::EsperaEstado ? "no XdndStatus from the window in 20 s" : "no XdndFinished in 20 s");
}

int cerrar(Display* d, Window destino) {
  const Atomos a(d);
  enviar(d, destino, a.protocols, static_cast<long>(a.delete_window), CurrentTime, 0, 0, 0);
  return 0;
}

// What the screen shows where the window is, read from the root window (so a window partly off
// the screen or under another can still be captured: those parts come out as the screen has them,
// black off it), in one XGetImage: far cheaper than a screenshot tool started per capture.
int captura(Display* d, Window w) {
  XWindowAttributes attr{};
  if (XGetWindowAttributes(d, w, &attr) == 0) return fallo("no such window");
  const Window raiz = DefaultRootWindow(d);
  XWindowAttributes pantalla{};
  XGetWindowAttributes(d, raiz, &pantalla);
  int x = 0, y = 0;
  Window hijo = 0;
  XTranslateCoordinates(d, w, raiz, 0, 0, &x, &y, &hijo);
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + attr.width, pantalla.width), y1 = std::min(y + attr.height, pantalla.height);
  XImage* img = nullptr;
  if (x1 > x0 && y1 > y0) {
    img = XGetImage(d, raiz, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0), AllPlanes,
                    ZPixmap);
    if (img == nullptr) return fallo("XGetImage failed");
  }
  const auto canal = [](unsigned long pixel, unsigned long mascara) -> char {
    if (mascara == 0) return 0;
    int desplazamiento = 0;
    while (((mascara >> desplazamiento) & 1) == 0) ++desplazamiento;
    const unsigned long maximo = mascara >> desplazamiento;
    return static_cast<char>(((pixel & mascara) >> desplazamiento) * 255 / maximo);
  };
  std::string ppm = "P6\n" + std::to_string(attr.width) + " " + std::to_string(attr.height) + "\n255\n";
  const std::size_t cabecera = ppm.size();
  ppm.resize(cabecera + std::size_t(attr.width) * std::size_t(attr.height) * 3, '\0');
  for (int sy = y0; sy < y1; ++sy) {
    for (int sx = x0; sx < x1; ++sx) {
      const unsigned long p = XGetPixel(img, sx - x0, sy - y0);
      char* o = ppm.data() + cabecera + (std::size_t(sy - y) * std::size_t(attr.width) + std::size_t(sx - x)) * 3;
      o[0] = canal(p, img->red_mask);
      o[1] = canal(p, img->green_mask);
      o[2] = canal(p, img->blue_mask);
    }
  }
  if (img != nullptr) XDestroyImage(img);
  return std::fwrite(ppm.data(), 1, ppm.size(), stdout) == ppm.size() ? 0 : fallo("short write");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fallo("usage: varnel_e2e_x soltar <window> <file> [x y] | cerrar <window> | captura <window>");
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return fallo("no X display");
  const Window destino = std::strtoul(argv[2], nullptr, 0);
  int rc = 1;
  const std::string orden = argv[1];
  if (orden == "soltar" && (argc == 4 || argc == 6)) {
    const bool centro = argc == 4;
    rc = soltar(d, destino, argv[3], centro ? 0 : std::atoi(argv[4]), centro ? 0 : std::atoi(argv[5]), centro);
  } else if (orden == "cerrar" && argc == 3) {
    rc = cerrar(d, destino);
  } else if (orden == "captura" && argc == 3) {
    rc = captura(d, destino);
  } else {
    rc = fallo("usage: varnel_e2e_x soltar <window> <file> [x y] | cerrar <window> | captura <window>");
  }
  XCloseDisplay(d);
  return rc;
}
