"""Short scenarios of a person using the editor, each a CTest test:

    escenarios.py NAME --varnel path/to/varnel --x path/to/varnel_e2e_x

Exit 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool, ImageMagick or PIL).
"""

import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from editor_e2e import Omitir, buscar_plantilla, caja_diferente, comprobar, iguales, main  # noqa: E402

DATOS_E2E = Path(__file__).resolve().parent / "data"

DEMO = (512, 320)  # the picture the editor starts on without one, or when it cannot read it


def es_demo(imagen, que):
    """The demo gradient: its size, opaque, dark at the top left, light at the bottom right."""
    comprobar(imagen.size == DEMO, f"{que}: expected the {DEMO[0]}x{DEMO[1]} demo canvas, got {imagen.size}")
    comprobar(imagen.getchannel("A").getextrema() == (255, 255), f"{que}: the demo canvas is opaque")
    oscuro = sum(imagen.getpixel((2, 2))[:3])
    claro = sum(imagen.getpixel((DEMO[0] - 3, DEMO[1] - 3))[:3])
    comprobar(oscuro < 120 and claro > 600, f"{que}: not the demo gradient (corners {oscuro}, {claro})")


def pintar_deshacer_rehacer(ctx):
    """No argument; the brush paints a stroke; undo takes it away; redo and the other redo key
    bring it back; every state is exported with Ctrl+S and compared."""
    ed = ctx.editor(nombre="pintar")
    ed.esperar_ventana()
    antes = ed.exportar_png()
    es_demo(antes, "export at start")

    quieta = ed.captura()
    ed.tecla("p")
    ed.esperar_quieta(antes=quieta)  # the header names the brush: the canvas now paints

    # A horizontal stroke across the middle of the canvas, left of any sidebar.
    _, _, w, h = ed.geometria()
    y = h // 2 + 14
    ed.arrastrar([(x, y) for x in range(100, 501, 50)])
    trazo = ed.exportar_png()
    ctx.guardar(trazo, "trazo.png")
    caja = caja_diferente(antes, trazo)
    comprobar(caja is not None, "the stroke changed nothing in the export")
    x0, y0, x1, y1 = caja
    comprobar(x1 - x0 > 150 and y1 - y0 < 80 and abs((y0 + y1) / 2 - DEMO[1] / 2) < 40,
              f"the stroke should be a horizontal band across the middle; it changed {caja}")

    ed.tecla("ctrl+z")
    comprobar(iguales(ed.exportar_png(), antes), "after Ctrl+Z the export is not the picture before the stroke")
    ed.tecla("ctrl+y")
    comprobar(iguales(ed.exportar_png(), trazo), "after Ctrl+Y the export is not the picture with the stroke")
    ed.tecla("ctrl+z", "ctrl+shift+z")
    comprobar(iguales(ed.exportar_png(), trazo), "after Ctrl+Z, Ctrl+Shift+Z the stroke is not back")
    ed.comprobar_salida_limpia()


def soltar_png(ctx):
    """A PNG dropped on the window becomes a new layer above the picture."""
    from PIL import Image
    ed = ctx.editor(nombre="soltar")
    ed.esperar_ventana()
    antes = ed.exportar_png()
    es_demo(antes, "export at start")

    # Same size as the canvas, so it is added unscaled: left half opaque red, right half clear.
    capa = Image.new("RGBA", DEMO, (0, 0, 0, 0))
    capa.paste((255, 0, 0, 255), (0, 0, DEMO[0] // 2, DEMO[1]))
    ruta = ctx.tmp / "mitad roja.png"  # a space: the dropped URI is escaped
    capa.save(ruta)

    quieta = ed.captura()
    ed.soltar_archivo(ruta)
    despues_captura = ed.esperar_quieta(limite=30, antes=quieta)
    ctx.guardar(despues_captura, "tras-soltar.png")
    despues = ed.exportar_png()
    ctx.guardar(despues, "export-tras-soltar.png")
    comprobar(despues.size == DEMO, f"the drop changed the canvas size to {despues.size}")
    mitad = DEMO[0] // 2
    comprobar(despues.crop((0, 0, mitad, DEMO[1])).getcolors() == [(mitad * DEMO[1], (255, 0, 0, 255))],
              "the dropped picture's red half is not on the canvas")
    comprobar(iguales(despues.crop((mitad, 0, DEMO[0], DEMO[1])), antes.crop((mitad, 0, DEMO[0], DEMO[1]))),
              "the picture under the dropped layer's clear half changed")
    # A layer, not a paint-over: undo takes it away whole.
    ed.tecla("ctrl+z")
    comprobar(iguales(ed.exportar_png(), antes), "Ctrl+Z after the drop does not give the picture back")
    ed.comprobar_salida_limpia()


def entrada_corrupta(ctx):
    """A truncated PSD, a text file named .png and one named .svg on the command line: each
    editor starts on the demo canvas (the PSD and SVG with the import error line on standard
    error), exports it and closes cleanly. They start together to keep the scenario short."""
    psd = (ctx.datos / "dos-capas.psd").read_bytes()
    truncado = ctx.tmp / "truncado.psd"
    truncado.write_bytes(psd[: len(psd) // 2])
    texto = b"esto no es una imagen\n" * 20
    (ctx.tmp / "texto.png").write_bytes(texto)
    (ctx.tmp / "texto.svg").write_bytes(texto)

    casos = [  # (argument, import error line expected)
        (truncado, True),
        (ctx.tmp / "texto.png", False),
        (ctx.tmp / "texto.svg", True),
    ]
    editores = [ctx.editor(ruta, nombre=ruta.name) for ruta, _ in casos]
    for i, ed in enumerate(editores):
        ed.esperar_ventana(x=i * 1200)
    for (ruta, linea), ed in zip(casos, editores):
        err = ed.stderr()
        prefijo = f"varnel: error importando '{ruta}': "
        lineas = [l for l in err.splitlines() if l.startswith("varnel: error importando")]
        if linea:
            comprobar(len(lineas) == 1 and lineas[0].startswith(prefijo) and len(lineas[0]) > len(prefijo),
                      f"{ruta.name}: expected one line starting {prefijo!r} with the reader's error, "
                      f"standard error was:\n{err[-2000:]}")
        else:
            comprobar(not lineas, f"{ruta.name}: unexpected import error line: {lineas}")
        es_demo(ed.exportar_png(), f"{ruta.name}: export")
        ed.comprobar_salida_limpia()


def _borde_lateral(captura):
    """The canvas's right edge: scanning the bottom row from the right, the first column whose
    colour is that of the canvas's bottom-left corner (the canvas background)."""
    w, h = captura.size
    fondo = captura.getpixel((2, h - 3))
    for x in range(w - 1, -1, -1):
        if captura.getpixel((x, h - 3)) == fondo:
            return x + 1
    return 0


def _borde_cabecera(captura):
    """The canvas's top edge: scanning the leftmost column down, the first row with the canvas
    background's colour (the picture never reaches the bottom-left corner: it is wider than tall)."""
    w, h = captura.size
    fondo = captura.getpixel((2, h - 3))
    for y in range(h):
        if captura.getpixel((2, y)) == fondo:
            return y
    return 0


def _caja_imagen(captura, lienzo):
    """Bounding box of the picture inside the canvas rectangle: what is not canvas background."""
    from PIL import ImageChops, Image
    x0, y0, x1, y1 = lienzo
    zona = captura.crop(lienzo)
    fondo = Image.new("RGB", zona.size, captura.getpixel((x0 + 2, y1 - 3)))
    caja = None
    for c in ImageChops.difference(zona, fondo).split():
        cb = c.point(lambda v: 255 if v > 6 else 0).getbbox()
        if cb:
            caja = cb if caja is None else (min(caja[0], cb[0]), min(caja[1], cb[1]), max(caja[2], cb[2]),
                                            max(caja[3], cb[3]))
    comprobar(caja is not None, "no picture on the canvas")
    return (caja[0] + x0, caja[1] + y0, caja[2] + x0, caja[3] + y0)


def _comprobar_ajuste(captura, que):
    """The picture fills the canvas rectangle as a fit: scaled uniformly to touch two opposite
    sides, centred. Returns (canvas rectangle, picture box)."""
    w, h = captura.size
    lienzo = (0, _borde_cabecera(captura), _borde_lateral(captura), h)
    cw, ch = lienzo[2] - lienzo[0], lienzo[3] - lienzo[1]
    comprobar(cw > 100 and ch > 100, f"{que}: canvas rectangle {lienzo} not found in the window")
    escala = min(cw / DEMO[0], ch / DEMO[1])
    esperado_w, esperado_h = DEMO[0] * escala, DEMO[1] * escala
    cx, cy = (lienzo[0] + lienzo[2]) / 2, (lienzo[1] + lienzo[3]) / 2
    caja = _caja_imagen(captura, lienzo)
    tol = 4
    comprobar(abs((caja[2] - caja[0]) - esperado_w) <= tol and abs((caja[3] - caja[1]) - esperado_h) <= tol and
              abs((caja[0] + caja[2]) / 2 - cx) <= tol and abs((caja[1] + caja[3]) / 2 - cy) <= tol,
              f"{que}: the picture at {caja} does not fit the canvas {lienzo} "
              f"(expected {esperado_w:.0f}x{esperado_h:.0f} centred)")
    return lienzo, caja


def _parecido(a, b, umbral=8):
    """The share of pixels of two same-sized pictures that differ by at most `umbral`."""
    from PIL import ImageChops
    d = ImageChops.difference(a.convert("RGB"), b.convert("RGB")).convert("L")
    return d.point(lambda v: 255 if v <= umbral else 0).histogram()[255] / (d.size[0] * d.size[1])


def redimensionar(ctx):
    """The window grows and shrinks; the canvas keeps the picture fitted and the side panel stays
    at the right edge."""
    ed = ctx.editor(nombre="redimensionar")
    ed.esperar_ventana()
    inicial = ed.captura()
    ctx.guardar(inicial, "inicial.png")
    lienzo0, _ = _comprobar_ajuste(inicial, "at start")
    lado0 = inicial.size[0] - lienzo0[2]
    comprobar(lado0 > 0, "no side panel right of the canvas")

    anterior = inicial
    for w, h in [(1600, 960), (900, 600)]:
        ed.pantalla.xdotool("windowsize", "--sync", ed.ventana, w, h)
        captura = ed.esperar_quieta(antes=anterior)
        ctx.guardar(captura, f"{w}x{h}.png")
        comprobar(captura.size == (w, h), f"window is {captura.size} after resizing to {w}x{h}")
        lienzo, _ = _comprobar_ajuste(captura, f"at {w}x{h}")
        # The side panel keeps its width and stays against the right edge, with the same contents.
        comprobar(w - lienzo[2] == lado0, f"at {w}x{h} the side panel is {w - lienzo[2]} wide, was {lado0}")
        arriba = min(200, h // 3)
        # Mostly the same pixels: text fields and hover states may redraw a little differently.
        parecido = _parecido(captura.crop((w - lado0, lienzo[1], w, arriba)),
                             inicial.crop((inicial.size[0] - lado0, lienzo0[1], inicial.size[0], arriba)))
        comprobar(parecido > 0.8, f"at {w}x{h} the side panel's top does not look as before "
                                  f"({parecido:.0%} of its pixels alike)")
        anterior = captura
    ed.comprobar_salida_limpia()


def _psd_de_capas(ctx):
    """A 96x64 PSD of three layers written by ImageMagick: an opaque gradient "fondo", an opaque
    red rectangle "a" and a half-transparent blue ellipse "b" above it. Returns its path."""
    import subprocess
    from PIL import Image, ImageDraw
    W, H = 96, 64
    fondo = Image.new("RGBA", (W, H))
    fondo.putdata([(x * 255 // W, y * 255 // H, 128, 255) for y in range(H) for x in range(W)])
    a = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    ImageDraw.Draw(a).rectangle((10, 8, 60, 40), fill=(255, 40, 40, 255))
    b = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    ImageDraw.Draw(b).ellipse((40, 20, 90, 60), fill=(30, 60, 255, 160))
    nombres = []
    for nombre, imagen in [("compuesta", Image.alpha_composite(Image.alpha_composite(fondo, a), b)),
                           ("fondo", fondo), ("a", a), ("b", b)]:
        imagen.save(ctx.tmp / f"{nombre}.png")
        nombres.append(str(ctx.tmp / f"{nombre}.png"))
    ruta = ctx.tmp / "capas.psd"
    # ImageMagick writes the first picture as the merged image and the others as layers; RLE,
    # since the editor reads raw and RLE channels.
    r = subprocess.run(["convert", *nombres, "-compress", "RLE", "-set", "label", "%t", str(ruta)],
                       capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise Omitir("ImageMagick could not write the PSD fixture: " + r.stderr.strip())
    return ruta


def _composicion_psd_tools(ruta, ocultas=()):
    """The PSD's composite as python3-psd-tools computes it, with the named layers hidden."""
    try:
        from psd_tools import PSDImage
    except ImportError:
        raise Omitir("python3-psd-tools, the reference compositor, is not installed")
    psd = PSDImage.open(ruta)
    for capa in psd:
        if capa.name in ocultas:
            capa.visible = False
    return psd.composite(force=True).convert("RGBA")


def _casi_iguales(a, b, tolerancia=1):
    return a.size == b.size and caja_diferente(a, b, tolerancia) is None


def ocultar_capa(ctx):
    """A layered PSD on the command line; the middle layer hidden with its eye in the layers
    panel; the exported PNG equals the composite python3-psd-tools computes with that layer
    hidden (within one level of rounding)."""
    from PIL import Image
    ruta = _psd_de_capas(ctx)
    todas = _composicion_psd_tools(ruta)
    sin_a = _composicion_psd_tools(ruta, ocultas=("a",))
    ed = ctx.editor(ruta, nombre="ocultar")
    ed.esperar_ventana()
    comprobar(_casi_iguales(ed.exportar_png(), todas), "the export at start is not the PSD's composite")

    captura = ed.captura()
    ojos = buscar_plantilla(captura, Image.open(DATOS_E2E / "ojo.png"))
    comprobar(len(ojos) == 3, f"expected the eye buttons of 3 layers in the layers panel, found {ojos}")
    ojo = ojos[1]  # the panel lists the layers top first: b, a, fondo
    ed.clic(ojo[0] + 7, ojo[1] + 6)
    ctx.guardar(ed.esperar_quieta(antes=captura), "capa-oculta.png")
    exportada = ed.exportar_png()
    ctx.guardar(exportada, "export-sin-a.png")
    ctx.guardar(sin_a, "referencia-sin-a.png")
    comprobar(_casi_iguales(exportada, sin_a),
              f"the export with layer 'a' hidden differs from psd-tools' composite at "
              f"{caja_diferente(exportada, sin_a, 1)}")
    ed.comprobar_salida_limpia()


def captura_readme(ctx):
    """Not a test: the README's screenshot, the three-layer PSD open with a brush stroke on it,
    kept as captura-readme.png among the artefacts (VARNEL_TEST_ARTIFACTS or --artefactos)."""
    comprobar(ctx.artefactos is not None, "give --artefactos DIR for the screenshot")
    ed = ctx.editor(_psd_de_capas(ctx), nombre="captura")
    ed.esperar_ventana()
    quieta = ed.captura()
    ed.tecla("p")
    ed.esperar_quieta(antes=quieta)
    _, _, w, h = ed.geometria()
    ed.arrastrar([(120 + 10 * i, h // 2 + 120 - (i * i) // 3) for i in range(0, 30, 3)])
    ed.pantalla.xdotool("mousemove", "--window", ed.ventana, w - 10, h - 10)
    time.sleep(1.0)
    ctx.guardar(ed.esperar_quieta(), "captura-readme.png")
    ed.comprobar_salida_limpia()


# The menu bar's titles, left to right, at the top of the window; a click on a title's middle opens
# it. The bar starts 6 px in and each title is its label plus 10 px each side.
TITULOS = {"Archivo": 38, "Editar": 110}


def abrir_menu(ed, titulo):
    quieta = ed.captura()
    ed.clic(TITULOS[titulo], 15)
    return ed.esperar_quieta(limite=20, antes=quieta), quieta


def exportar_psd_y_reabrir(ctx):
    """A stroke on the demo canvas exported as PSD from the menu ("Archivo" > "Exportar PSD
    (capas)", by keyboard in the open menu); the PSD reopened in a second editor shows the stroke."""
    from PIL import Image
    ed = ctx.editor(nombre="psd")
    ed.esperar_ventana()
    quieta = ed.captura()
    ed.tecla("p")
    ed.esperar_quieta(antes=quieta)
    _, _, w, h = ed.geometria()
    ed.arrastrar([(x, h // 2 + 14) for x in range(100, 501, 50)])
    trazo = ed.exportar_png()
    abrir_menu(ed, "Archivo")
    ed.tecla(*["Down"] * 5, "Return")
    psd = ed.nuevo_exportado("psd", limite=60)
    ed.comprobar_salida_limpia()
    otro = ctx.editor(psd, nombre="reabierto")
    otro.esperar_ventana()
    comprobar(iguales(otro.exportar_png(), trazo), "the reopened PSD does not show the stroke as it was painted")
    otro.comprobar_salida_limpia()


def menu_tras_redimensionar(ctx):
    """After the window shrinks, the longest menu ("Editar") opens wholly inside the window."""
    ed = ctx.editor(nombre="menu")
    ed.esperar_ventana()
    w, h = 900, 440
    ed.pantalla.xdotool("windowsize", "--sync", ed.ventana, w, h)
    ed.esperar_quieta()
    abierto, antes = abrir_menu(ed, "Editar")
    ctx.guardar(abierto, "menu-editar.png")
    caja = caja_diferente(antes, abierto, 8)
    comprobar(caja is not None, "the menu did not open")
    comprobar(caja[2] < w - 1 and caja[3] < h - 1,
              f"the open menu reaches {caja}, past the {w}x{h} window: part of it is off screen")
    ed.comprobar_salida_limpia()


ESCENARIOS = {
    "exportar_psd": exportar_psd_y_reabrir,
    "menu_tras_redimensionar": menu_tras_redimensionar,
    "captura_readme": captura_readme,
    "ocultar_capa": ocultar_capa,
    "pintar": pintar_deshacer_rehacer,
    "soltar": soltar_png,
    "entrada_corrupta": entrada_corrupta,
    "redimensionar": redimensionar,
}

if __name__ == "__main__":
    sys.exit(main(ESCENARIOS))
