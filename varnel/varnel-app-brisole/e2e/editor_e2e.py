"""Drives the real `varnel` program on a private X server, as a person would.

Input goes through xdotool (XTEST: keys, clicks, drags, wheel, window size) and through
varnel_e2e_x for what xdotool cannot do (drop a file, close the window as a window manager does).
Results are read only from what the program leaves behind: exported files in its working
directory, its standard error, its exit code and screenshots.

Only the standard library and PIL.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIP = 77  # CTest's SKIP_RETURN_CODE

# What a sanitizer or a crash leaves on standard error.
MARCAS_FALLO = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "Segmentation fault")


_INICIO = time.monotonic()


def paso(texto):
    """One line per step with the time since the start: the log CTest shows on a failure."""
    print(f"[{time.monotonic() - _INICIO:6.2f} s] {texto}", flush=True)


class Omitir(Exception):
    """The machine lacks what the scenario needs: the test is skipped, with the reason."""


class Fallo(AssertionError):
    pass


class Vencido(Fallo):
    """A wait ran out of time."""


def comprobar(condicion, texto):
    if not condicion:
        raise Fallo(texto)


def esperar(condicion, limite, texto, paso=0.1):
    """Polls `condicion` until it returns something truthy; fails after `limite` seconds."""
    fin = time.monotonic() + limite
    while True:
        valor = condicion()
        if valor:
            return valor
        if time.monotonic() > fin:
            raise Vencido(f"timed out after {limite:.0f} s waiting for {texto}")
        time.sleep(paso)


# The toasts' stack: cards 320 px wide and 44 high, 8 px apart, 16 px in from the window's
# bottom-right corner, the newest at the bottom. Each card carries a 3 px stripe of its ink (info,
# success, warning, error) on its left edge, and its shadow darkens up to 32 px around it.
TINTAS_AVISO = ((0xb4, 0xdc, 0xfa), (0xb4, 0xf0, 0xc8), (0xfa, 0xdc, 0xa0), (0xfa, 0xc8, 0xc8))
ANCHO_AVISO, ALTO_AVISO, MARGEN_AVISOS, SOMBRA_AVISO = 320, 44, 16, 32


def hay_aviso(captura):
    """Whether the screenshot shows a toast: the bottom card's stripe in one of the toasts' inks."""
    w, h = captura.size
    x = w - MARGEN_AVISOS - ANCHO_AVISO + 1
    if x < 0 or h < MARGEN_AVISOS + ALTO_AVISO:
        return False
    rgb = captura.convert("RGB")
    cerca = 0
    for y in range(h - MARGEN_AVISOS - 30, h - MARGEN_AVISOS - 14):
        p = rgb.getpixel((x, y))
        cerca += any(max(abs(a - b) for a, b in zip(p, tinta)) <= 12 for tinta in TINTAS_AVISO)
    return cerca >= 12


def esquina_de_avisos(tamano):
    """The box a stack of up to four toasts and their shadows can reach in a window of that size."""
    w, h = tamano
    alto = 4 * ALTO_AVISO + 3 * 8
    return (max(w - MARGEN_AVISOS - ANCHO_AVISO - SOMBRA_AVISO, 0), max(h - MARGEN_AVISOS - alto - SOMBRA_AVISO, 0),
            w, h)


def fuera_de_avisos(captura):
    """The screenshot with the toasts' corner painted black: what shows there comes and goes by
    itself, a few seconds after whatever raised it."""
    limpia = captura.copy()
    limpia.paste((0, 0, 0), esquina_de_avisos(captura.size))
    return limpia


def importar_pil():
    try:
        from PIL import Image, ImageChops  # noqa: F401
    except ImportError:
        raise Omitir("python3 has no PIL (Debian package python3-pil)")


def exigir(*programas):
    """Skips the scenario when one of the programs is not installed."""
    for programa in programas:
        if shutil.which(programa) is None:
            raise Omitir(f"{programa} is not installed")


class Pantalla:
    """A private Xvfb server, so no other test's windows or pointer get in the way. Wide enough
    for three editor windows side by side."""

    def __init__(self, ancho=3600, alto=1080):
        exigir("Xvfb", "xdotool")
        leer, escribir = os.pipe()
        self.proceso = subprocess.Popen(
            ["Xvfb", "-displayfd", str(escribir), "-screen", "0", f"{ancho}x{alto}x24", "-nolisten", "tcp"],
            pass_fds=(escribir,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(escribir)
        numero = b""
        fin = time.monotonic() + 20
        while not numero.endswith(b"\n") and time.monotonic() < fin:
            trozo = os.read(leer, 16)
            if not trozo:
                break
            numero += trozo
        os.close(leer)
        if not numero.strip():
            self.cerrar()
            raise Omitir("Xvfb did not start")
        self.display = ":" + numero.decode().strip()
        self.entorno = dict(os.environ, DISPLAY=self.display)
        self.entorno.pop("WAYLAND_DISPLAY", None)

    def cerrar(self):
        if self.proceso.poll() is None:
            self.proceso.terminate()
            try:
                self.proceso.wait(10)
            except subprocess.TimeoutExpired:
                self.proceso.kill()

    def portapapeles(self):
        """The text on the server's clipboard as another program reads it; None when there is none
        or its owner does not answer."""
        try:
            r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.entorno, capture_output=True,
                               timeout=10)
        except subprocess.TimeoutExpired:
            return None
        return r.stdout.decode(errors="replace") if r.returncode == 0 else None

    def poner_en_portapapeles(self, texto):
        """Another program takes the clipboard with the text and serves it until it is stopped;
        returns that program (stop it with terminate()) once the clipboard reads back the text."""
        dueno = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"], env=self.entorno,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        dueno.stdin.write(texto.encode())
        dueno.stdin.close()
        esperar(lambda: self.portapapeles() == texto, 20, f"xclip to own the clipboard with {texto!r}", paso=0.2)
        return dueno

    def xdotool(self, *args, limite=60):
        r = subprocess.run(["xdotool", *map(str, args)], env=self.entorno, capture_output=True, text=True,
                           timeout=limite)
        if r.returncode != 0:
            raise Fallo(f"xdotool {' '.join(map(str, args))}: {r.stderr.strip()}")
        return r.stdout


class Editor:
    """One `varnel` process in a fresh working directory of its own."""

    def __init__(self, pantalla, ejecutable, herramienta_x, args=(), nombre="editor", artefactos=None):
        self.pantalla = pantalla
        self.herramienta_x = herramienta_x
        self.nombre = nombre
        self.dir = Path(tempfile.mkdtemp(prefix=f"varnel-e2e-{nombre}-"))
        self.artefactos = artefactos
        self.err_ruta = self.dir.parent / (self.dir.name + ".stderr")
        self.exportados = set()
        self.esperas_vencidas = 0
        entorno = dict(pantalla.entorno, BRISOLE_GPU_SOFTWARE="1",
                       LSAN_OPTIONS=os.environ.get("LSAN_OPTIONS", "print_suppressions=0"))
        self._err = open(self.err_ruta, "wb")
        self.proceso = subprocess.Popen([ejecutable, *map(str, args)], cwd=self.dir, env=entorno,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._err)
        self.ventana = None

    # -- life --

    def esperar_ventana(self, limite=90, x=0):
        """Waits for the window to be mapped, puts it at (x, 0) and waits for its first frame to be
        on screen."""
        def buscar():
            comprobar(self.proceso.poll() is None,
                      f"{self.nombre} exited with {self.proceso.returncode} before its window showed:\n"
                      + self.stderr()[-3000:])
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proceso.pid)],
                               env=self.pantalla.entorno, capture_output=True, text=True, timeout=20)
            ids = r.stdout.split()
            return ids[0] if ids else None
        self.ventana = esperar(buscar, limite, f"the window of {self.nombre}", paso=0.25)
        paso(f"{self.nombre}: window {self.ventana} mapped")
        self.pantalla.xdotool("windowmove", "--sync", self.ventana, x, 0)
        self.esperar_quieta(limite)
        paso(f"{self.nombre}: first frame on screen")
        return self.ventana

    def geometria(self):
        valores = {}
        for linea in self.pantalla.xdotool("getwindowgeometry", "--shell", self.ventana).splitlines():
            clave, _, valor = linea.partition("=")
            valores[clave] = int(valor) if valor.lstrip("-").isdigit() else valor
        return valores["X"], valores["Y"], valores["WIDTH"], valores["HEIGHT"]

    def captura(self):
        """The window's pixels, as the screen shows them."""
        from PIL import Image
        import io
        r = subprocess.run([self.herramienta_x, "captura", self.ventana], env=self.pantalla.entorno,
                           capture_output=True, timeout=30)
        comprobar(r.returncode == 0, "capture failed: " + r.stderr.decode(errors="replace").strip())
        return Image.open(io.BytesIO(r.stdout)).convert("RGB")

    def esperar_pantalla(self, juzgar, limite, texto, referencia=None, paso=0.3):
        """Polls screenshots until `juzgar(captura)` returns (value, measure) with a truthy value, and
        returns that value. `measure` says in words what the screenshot showed. On a time-out the
        last screenshot and `referencia` (the one it was compared against, if any) are kept among
        the artefacts, and the failure gives the last measure and whether each showed a toast."""
        ultima = {}

        def una():
            comprobar(self.proceso.poll() is None,
                      f"{self.nombre} exited with {self.proceso.returncode}:\n" + self.stderr()[-3000:])
            c = self.captura()
            valor, ultima["medida"] = juzgar(c)
            ultima["captura"] = c
            return valor
        try:
            return esperar(una, limite, texto, paso)
        except Vencido as e:
            c = ultima.get("captura")
            partes = [str(e), f"last screenshot: {ultima.get('medida')}"]
            if c is not None:
                partes.append(f"toast in the last screenshot: {'yes' if hay_aviso(c) else 'no'}")
            if referencia is not None:
                partes.append(f"in the one compared against: {'yes' if hay_aviso(referencia) else 'no'}")
            guardadas = self._guardar_espera(c, referencia)
            if guardadas:
                partes.append("kept: " + ", ".join(guardadas))
            raise Vencido("; ".join(partes)) from None

    def _guardar_espera(self, ultima, referencia):
        """Keeps a timed-out wait's screenshots among the artefacts; returns their names."""
        if self.artefactos is None:
            return []
        self.esperas_vencidas += 1
        base = f"{self.nombre}-espera-{self.esperas_vencidas}"
        nombres = []
        for imagen, sufijo in [(ultima, "ultima"), (referencia, "referencia")]:
            if imagen is not None:
                self.artefactos.mkdir(parents=True, exist_ok=True)
                nombre = f"{base}-{sufijo}.png"
                imagen.save(self.artefactos / nombre)
                nombres.append(nombre)
        return nombres

    def esperar_quieta(self, limite=60, antes=None):
        """Waits until the window shows a drawn frame (not a single colour) that holds still for
        two captures in a row; with `antes`, one that also differs from that earlier capture
        outside the toasts' corner: a toast coming or going is not what a step waits for."""
        anterior = [None]
        antes_sin_avisos = fuera_de_avisos(antes) if antes is not None else None

        def quieta(c):
            previa, anterior[0] = anterior[0], c
            if c.getextrema() and all(lo == hi for lo, hi in c.getextrema()):
                return None, "a single colour"
            if antes is not None and antes.size == c.size and _iguales(antes_sin_avisos, fuera_de_avisos(c)):
                return None, "the same as the one before the step, but for the toasts' corner"
            if previa is None or previa.size != c.size:
                return None, "the first of its size"
            cambio = caja_diferente(previa, c)
            if cambio is None:
                return c, "still"
            return None, f"changed at {cambio} since the screenshot before it"
        return self.esperar_pantalla(quieta, limite, f"a still frame of {self.nombre}", referencia=antes)

    def cerrar(self, limite=60):
        """Asks the window to close as a window manager does; returns the exit code."""
        if self.proceso.poll() is None and self.ventana is not None:
            subprocess.run([self.herramienta_x, "cerrar", self.ventana], env=self.pantalla.entorno, timeout=20)
            try:
                self.proceso.wait(limite)
            except subprocess.TimeoutExpired:
                self.matar()
                raise Fallo(f"{self.nombre} still running {limite} s after its window was closed")
        elif self.proceso.poll() is None:
            self.matar()
        return self.proceso.returncode

    def matar(self):
        if self.proceso.poll() is None:
            self.proceso.send_signal(signal.SIGKILL)
            self.proceso.wait(10)

    def stderr(self):
        self._err.flush()
        return self.err_ruta.read_bytes().decode(errors="replace")

    def limpiar(self):
        self.matar()
        self._err.close()
        if self.artefactos is not None:
            destino = self.artefactos / self.nombre
            destino.mkdir(parents=True, exist_ok=True)
            for f in self.dir.iterdir():
                if f.is_file():
                    shutil.copy2(f, destino / f.name)
            shutil.copy2(self.err_ruta, destino / "stderr.txt")
        shutil.rmtree(self.dir, ignore_errors=True)
        self.err_ruta.unlink(missing_ok=True)

    def comprobar_salida_limpia(self):
        """Closes the window; the program must exit 0 with no sanitizer report."""
        rc = self.cerrar()
        paso(f"{self.nombre}: exited {rc}")
        err = self.stderr()
        for marca in MARCAS_FALLO:
            comprobar(marca not in err, f"{self.nombre}: '{marca}' on standard error:\n{err[-4000:]}")
        comprobar(rc == 0, f"{self.nombre} exited with {rc} after its window was closed:\n{err[-3000:]}")

    # -- input --

    def enfocar(self):
        self.pantalla.xdotool("windowraise", self.ventana)
        self.pantalla.xdotool("windowfocus", "--sync", self.ventana)

    def tecla(self, *teclas):
        """Presses each key chord (xdotool names, e.g. "ctrl+z") with the window focused."""
        self.enfocar()
        paso(f"{self.nombre}: keys {' '.join(teclas)}")
        for t in teclas:
            self.pantalla.xdotool("key", "--clearmodifiers", t)

    def escribir(self, texto):
        """Types the text with the window focused, one key per character."""
        self.enfocar()
        paso(f"{self.nombre}: types {texto!r}")
        self.pantalla.xdotool("type", "--delay", 40, "--clearmodifiers", texto)

    def mover(self, x, y):
        self.pantalla.xdotool("mousemove", "--window", self.ventana, "--sync", x, y)

    def arrastrar(self, puntos, boton=1):
        """Presses at the first point, moves through the others, releases at the last one
        (window coordinates). The server hands the editor each step in order, and a drag follows
        the pointer whatever frame is on the screen: no step waits for the one before."""
        paso(f"{self.nombre}: drag {puntos[0]} -> {puntos[-1]}")
        self.mover(*puntos[0])
        self.pantalla.xdotool("mousedown", boton)
        for p in puntos[1:]:
            self.mover(*p)
        self.pantalla.xdotool("mouseup", boton)

    def clic(self, x, y, boton=1):
        self.mover(x, y)
        self.pantalla.xdotool("click", boton)

    def rueda(self, x, y, pasos):
        """Wheel steps over (x, y): positive pasos scroll up (button 4), negative down (5)."""
        self.mover(x, y)
        self.pantalla.xdotool("click", "--repeat", abs(pasos), "--delay", 30, 4 if pasos > 0 else 5)

    def soltar_archivo(self, ruta):
        paso(f"{self.nombre}: drop {ruta}")
        r = subprocess.run([self.herramienta_x, "soltar", self.ventana, str(ruta)], env=self.pantalla.entorno,
                           capture_output=True, text=True, timeout=90)
        comprobar(r.returncode == 0, f"drop of {ruta} failed: {r.stderr.strip()}")

    # -- results --

    def nuevo_exportado(self, extension, limite=60):
        """Waits for an export file not seen before with the given extension that can be read
        whole (the editor reserves the name empty and renames the finished file over it)."""
        def nuevo():
            for f in sorted(self.dir.glob(f"varnel-export-*.{extension}")):
                if f.name in self.exportados or f.stat().st_size == 0:
                    continue
                if not _completo(f, extension):
                    continue
                self.exportados.add(f.name)
                paso(f"{self.nombre}: exported {f.name}")
                return f
            return None
        return esperar(nuevo, limite, f"a new .{extension} export in {self.dir}")

    def exportar_png(self):
        """Ctrl+S, then the exported picture as RGBA."""
        from PIL import Image
        self.tecla("ctrl+s")
        f = self.nuevo_exportado("png")
        return Image.open(f).convert("RGBA")


def _completo(ruta, extension):
    """Whether an export can be read whole by an independent reader (a file written in place is
    seen half-written for a moment)."""
    try:
        if extension in ("png", "jpg", "webp"):
            from PIL import Image
            with Image.open(ruta) as im:
                im.load()
        elif extension == "psd":
            from PIL import Image
            with Image.open(ruta) as im:  # PIL reads the PSD's header, layers and merged image
                im.load()
        elif extension == "svg":
            import xml.etree.ElementTree as ET
            ET.parse(ruta)
        return True
    except Exception:  # unfinished
        return False


def _iguales(a, b):
    return caja_diferente(a, b) is None


def iguales(a, b):
    """Same size and the same pixels, alpha included."""
    return a.size == b.size and caja_diferente(a, b) is None


def buscar_plantilla(captura, plantilla, tolerancia=40):
    """Top-left corners of every place where `plantilla` shows in `captura` (each channel within
    `tolerancia`), top to bottom; overlapping hits of one place count once."""
    from PIL import ImageChops
    cap, pl = captura.convert("RGB"), plantilla.convert("RGB")
    W, H = cap.size
    w, h = pl.size
    px, tp = cap.load(), pl.load()
    cx, cy = w // 2, h // 2
    centro = tp[cx, cy]
    hallados = []
    for y in range(H - h + 1):
        for x in range(W - w + 1):
            p = px[x + cx, y + cy]
            if abs(p[0] - centro[0]) > tolerancia or abs(p[1] - centro[1]) > tolerancia or \
                    abs(p[2] - centro[2]) > tolerancia:
                continue
            if any(abs(x - hx) < w and abs(y - hy) < h for hx, hy in hallados):
                continue
            d = ImageChops.difference(cap.crop((x, y, x + w, y + h)), pl)
            if max(hi for _, hi in d.getextrema()) <= tolerancia:
                hallados.append((x, y))
    return hallados


def caja_diferente(a, b, umbral=0):
    """Bounding box of the pixels where two same-sized pictures differ by more than `umbral` in
    any channel (alpha included), or None."""
    from PIL import ImageChops
    comprobar(a.size == b.size, f"sizes differ: {a.size} and {b.size}")
    caja = None
    for c in ImageChops.difference(a.convert("RGBA"), b.convert("RGBA")).split():
        cb = c.point(lambda v: 255 if v > umbral else 0).getbbox()
        if cb is None:
            continue
        caja = cb if caja is None else (min(caja[0], cb[0]), min(caja[1], cb[1]), max(caja[2], cb[2]),
                                        max(caja[3], cb[3]))
    return caja


def main(escenarios):
    """Runs the scenario named on the command line: escenario.py NAME --varnel EXE --x TOOL
    [--datos DIR] [--artefactos DIR]."""
    import argparse
    p = argparse.ArgumentParser()
    p.add_argument("escenario", choices=sorted(escenarios))
    p.add_argument("--varnel", required=True)
    p.add_argument("--x", required=True)
    p.add_argument("--datos", default=str(Path(__file__).resolve().parent.parent / "tests" / "data"))
    p.add_argument("--artefactos", default=os.environ.get("VARNEL_TEST_ARTIFACTS"))
    a = p.parse_args()
    artefactos = Path(a.artefactos) / a.escenario if a.artefactos else None
    if artefactos is not None:
        shutil.rmtree(artefactos, ignore_errors=True)
        artefactos.mkdir(parents=True, exist_ok=True)
    pantalla = None
    inicio = time.monotonic()
    try:
        importar_pil()
        pantalla = Pantalla()
        ctx = Contexto(pantalla, str(Path(a.varnel).resolve()), str(Path(a.x).resolve()), Path(a.datos).resolve(),
                       artefactos.resolve() if artefactos else None)
        try:
            escenarios[a.escenario](ctx)
        finally:
            ctx.limpiar()
    except Omitir as e:
        print(f"SKIPPED: {e}")
        return SKIP
    except Fallo as e:
        print(f"FAILED ({a.escenario}, {time.monotonic() - inicio:.1f} s): {e}")
        if artefactos is not None:
            print(f"screenshots, exports and standard error kept in {artefactos}")
        return 1
    finally:
        if pantalla is not None:
            pantalla.cerrar()
    print(f"passed: {a.escenario} in {time.monotonic() - inicio:.1f} s")
    return 0


class Contexto:
    """What a scenario gets: the screen, a way to start editors, scratch files, a place for
    artefacts. Every editor started is killed and cleaned up at the end."""

    def __init__(self, pantalla, ejecutable, herramienta_x, datos, artefactos):
        self.pantalla = pantalla
        self.ejecutable = ejecutable
        self.herramienta_x = herramienta_x
        self.datos = datos
        self.artefactos = artefactos
        self.editores = []
        self.tmp = Path(tempfile.mkdtemp(prefix="varnel-e2e-datos-"))

    def editor(self, *args, nombre="editor"):
        e = Editor(self.pantalla, self.ejecutable, self.herramienta_x, args, nombre, self.artefactos)
        self.editores.append(e)
        return e

    def guardar(self, imagen, nombre):
        """Keeps a screenshot or picture among the artefacts."""
        if self.artefactos is not None:
            imagen.save(self.artefactos / nombre)

    def limpiar(self):
        for e in self.editores:
            e.limpiar()
        shutil.rmtree(self.tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit("run escenarios.py, not this module")
