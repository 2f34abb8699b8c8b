"""Short scenarios of a person using the editor, each a CTest test:

    escenarios.py NAME --varnel path/to/varnel --x path/to/varnel_e2e_x

Exit 0 passed, 1 failed, 77 skipped (no Xvfb, xdotool, ImageMagick, PIL, xmllint or rsvg-convert).
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from editor_e2e import (Omitir, buscar_plantilla, caja_diferente, comprobar, esperar, exigir, fuera_de_avisos,  # noqa: E402
                        iguales, main, paso)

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

    def con_rojo(c):  # the dropped layer on the canvas: a large patch of its red
        n = sum(n for n, color in c.getcolors(1 << 20) if color == (255, 0, 0))
        return (c if n > 2000 else None), f"{n} pixels of the dropped picture's red"
    ed.esperar_pantalla(con_rojo, 60, "the dropped picture on the canvas", referencia=quieta)
    despues_captura = ed.esperar_quieta()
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
    """A truncated PSD, a text file named .png, one named .svg, a file that does not exist and a
    folder on the command line: each editor starts on the demo canvas with one line on standard
    error naming the file and why it could not be opened, exports the demo canvas and closes
    cleanly. Three start together to keep the scenario short."""
    psd = (ctx.datos / "dos-capas.psd").read_bytes()
    truncado = ctx.tmp / "truncado.psd"
    truncado.write_bytes(psd[: len(psd) // 2])
    texto = b"esto no es una imagen\n" * 20
    (ctx.tmp / "texto.png").write_bytes(texto)
    (ctx.tmp / "texto.svg").write_bytes(texto)
    (ctx.tmp / "carpeta.png").mkdir()

    casos = [  # (argument, what the line says after the path)
        (truncado, "psd inválido"),
        (ctx.tmp / "texto.png", "imagen corrupta"),
        (ctx.tmp / "texto.svg", ""),
        (ctx.tmp / "no-existe.png", "no existe"),
        (ctx.tmp / "carpeta.png", "es una carpeta"),
    ]
    for tanda in (casos[:3], casos[3:]):
        editores = [ctx.editor(ruta, nombre=ruta.name) for ruta, _ in tanda]
        for i, ed in enumerate(editores):
            ed.esperar_ventana(x=i * 1200)
        for (ruta, motivo), ed in zip(tanda, editores):
            err = ed.stderr()
            prefijo = f"varnel: error importando '{ruta}': "
            lineas = [l for l in err.splitlines() if l.startswith("varnel: error importando")]
            comprobar(len(lineas) == 1 and lineas[0].startswith(prefijo + motivo) and len(lineas[0]) > len(prefijo),
                      f"{ruta.name}: expected one line starting {prefijo + motivo!r}, "
                      f"standard error was:\n{err[-2000:]}")
            es_demo(ed.exportar_png(), f"{ruta.name}: export")
            ed.comprobar_salida_limpia()


def portapapeles_renombrar(ctx):
    """The rename field and the desktop's clipboard. F2 renames the active layer; a name typed in
    the field, selected with Ctrl+A and copied with Ctrl+C, is what another program (xclip) reads
    from the clipboard; text another program put on the clipboard is pasted with Ctrl+V and becomes
    the layer's name on Enter, as an exported PSD shows. No clipboard owner is left behind."""
    from PIL import Image
    exigir("xclip")
    ed = ctx.editor(nombre="portapapeles")
    ed.esperar_ventana()
    quieta = ed.captura()
    ed.tecla("F2")  # the demo canvas's one layer, "fondo", is active
    quieta = ed.esperar_quieta(antes=quieta)  # the rename field in place of the label
    ctx.guardar(quieta, "renombrando.png")

    ed.tecla("ctrl+a")
    ed.escribir("gato-42")
    ed.tecla("ctrl+a", "ctrl+c")
    copiado = esperar(lambda: (lambda t: t if t == "gato-42" else None)(ed.pantalla.portapapeles()), 20,
                      "the copied name on the clipboard", paso=0.2)
    paso(f"portapapeles: xclip reads {copiado!r}")

    dueno = ed.pantalla.poner_en_portapapeles("perro-7")
    try:
        ed.tecla("ctrl+a", "ctrl+v", "Return")
        psd = exportar_desde_menu(ed, "Exportar PSD (capas)", "psd")
    finally:
        dueno.terminate()
        dueno.wait(10)
    with Image.open(psd) as im:
        nombres = [capa[0] for capa in im.layers]
    comprobar(nombres == ["perro-7"], f"the exported PSD's layers are named {nombres}, expected ['perro-7']")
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
    panel; the PNG exported with the pointer from "Archivo" equals the composite python3-psd-tools
    computes with that layer hidden (within one level of rounding)."""
    from PIL import Image
    ruta = _psd_de_capas(ctx)
    todas = _composicion_psd_tools(ruta)
    sin_a = _composicion_psd_tools(ruta, ocultas=("a",))
    ed = ctx.editor(ruta, nombre="ocultar")
    ed.esperar_ventana()
    comprobar(_casi_iguales(exportar_png_desde_menu(ed), todas), "the export at start is not the PSD's composite")

    captura = ed.captura()
    ojos = buscar_plantilla(captura, Image.open(DATOS_E2E / "ojo.png"))
    comprobar(len(ojos) == 3, f"expected the eye buttons of 3 layers in the layers panel, found {ojos}")
    ojo = ojos[1]  # the panel lists the layers top first: b, a, fondo
    ed.clic(ojo[0] + 7, ojo[1] + 6)
    ctx.guardar(ed.esperar_quieta(antes=captura), "capa-oculta.png")
    exportada = exportar_png_desde_menu(ed)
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
    ed.mover(w - 10, h - 10)
    ctx.guardar(ed.esperar_quieta(), "captura-readme.png")
    ed.comprobar_salida_limpia()


# The menu bar's titles, left to right, at the top of the window; a click on a title's middle opens
# it. The bar starts 6 px in and each title is its label plus 10 px each side.
TITULOS = {"Archivo": 38, "Editar": 110}

# The sidebar's rail: its shapes tooth (the fifth) 244 px down. In the open shapes drawer, the
# rectangle button of the "agregar" section, from the drawer's left edge and the window's top.
DIENTE_FORMAS_Y = 244
BOTON_RECTANGULO = (68, 286)
RECTANGULO = (60, 120, 220, 255)  # a new rectangle's colour while no colour was picked


def abrir_menu(ed, titulo):
    """Clicks the title; returns the screenshot with its dropdown open and still, and the dropdown's
    box."""
    quieta = ed.captura()
    x = TITULOS[titulo]
    ed.clic(x, 15)
    # The dropdown opens under the 30 px bar, below the title.
    return esperar_menu(ed, quieta, (x, 30 + 16), f"the {titulo} dropdown")


# A menu's panel: below a title of 33 px its rows, 32 px each, with 11 px separators (None). The
# menu bar's dropdowns open under the 30 px bar, 6 px in.
FILAS_ARCHIVO = ["Abrir imagen…", None, "Exportar PNG", "Exportar JPEG", "Exportar WebP", "Exportar PSD (capas)",
                 "Exportar SVG (vectores)"]
FILAS_LIENZO = ["Duplicar capa", "Combinar hacia abajo", "Aplanar visibles", None, "Copiar", "Cortar", "Pegar",
                "Duplicar selección a capa", None, "Seleccionar todo", "Limpiar selección", "Eliminar capa"]


def alto_de_menu(filas):
    return 33 + sum(11 if f is None else 32 for f in filas) + 7


def medio_de_fila(filas, etiqueta, arriba):
    """The y of the middle of the row `etiqueta` of a menu panel whose top is at `arriba`."""
    y = arriba + 33
    for f in filas:
        alto = 11 if f is None else 32
        if f == etiqueta:
            return y + alto // 2
        y += alto
    raise ValueError(etiqueta)


def exportar_desde_menu(ed, fila, extension):
    """Opens "Archivo" with a click on its title and clicks one of its export rows; returns the new
    file once the menu has closed."""
    abierto, caja = abrir_menu(ed, "Archivo")
    paso(f"{ed.nombre}: Archivo > {fila}")
    ed.clic(100, medio_de_fila(FILAS_ARCHIVO, fila, 30))
    exportado = ed.nuevo_exportado(extension, limite=60)
    # The menu closes with the click: wait for a frame without it before anything else reads the screen.
    def cerrado(c):
        filas = filas_con_panel(c, abierto, caja)
        return not filas, f"the panel still shows in {len(filas)} rows of its box {caja}, from y {filas[:1]}"
    ed.esperar_pantalla(cerrado, 60, "the Archivo menu to close", referencia=abierto, paso=0.2)
    return exportado


def exportar_png_desde_menu(ed):
    from PIL import Image
    return Image.open(exportar_desde_menu(ed, "Exportar PNG", "png")).convert("RGBA")


def _color_de_panel(rgb):
    """255 where an RGB picture has a menu panel's colour, 0 elsewhere. The panel shades from top to
    bottom keeping green 4 and blue 14 levels above red."""
    from PIL import ImageChops
    r, g, b = rgb.split()
    rojo = r.point(lambda v: 255 if 10 <= v <= 34 else 0)
    verde = ImageChops.subtract(g, r).point(lambda v: 255 if v == 4 else 0)
    azul = ImageChops.subtract(b, r).point(lambda v: 255 if v == 14 else 0)
    return ImageChops.darker(rojo, ImageChops.darker(verde, azul))


def _iguales_en(a, b):
    """255 where two same-sized RGB pictures have the same pixel, 0 elsewhere."""
    from PIL import ImageChops
    d = ImageChops.difference(a, b).split()
    return ImageChops.lighter(d[0], ImageChops.lighter(d[1], d[2])).point(lambda v: 255 if v == 0 else 0)


def _por_fila(mascara):
    """How many pixels of each row of a 0/255 mask are set."""
    w, h = mascara.size
    datos = mascara.tobytes()
    return [datos.count(255, y * w, (y + 1) * w) for y in range(h)]


def _por_columna(mascara):
    from PIL import Image
    return _por_fila(mascara.transpose(Image.Transpose.TRANSPOSE))


def caja_de_menu(captura, antes, semilla, minimo=40):
    """The box (x0, y0, x1, y1) of the menu panel that covers the point `semilla` of a screenshot, or
    None. The panel's pixels are those of its colour that changed since `antes`, the window before
    the menu opened (the sidebar's drawer has that colour too, but it does not change when a menu
    opens over it). Rows and columns with fewer than `minimo` such pixels do not count; the panel is
    the band of rows through the point, then the band of columns through it within those rows, then
    the rows again within those columns. Whatever else changed to that colour (the drawer uncovered
    by a toast that left after `antes` was taken) is not the panel unless it touches it."""
    from PIL import ImageChops
    if captura.size != antes.size:
        return None
    x, y = semilla
    rgb = captura.convert("RGB")
    mascara = ImageChops.darker(_color_de_panel(rgb), ImageChops.invert(_iguales_en(rgb, antes.convert("RGB"))))
    w, h = mascara.size
    ys = _banda_en(_por_fila(mascara), y, minimo)
    if ys is None:
        return None
    xs = _banda_en(_por_columna(mascara.crop((0, ys[0], w, ys[1]))), x, minimo)
    if xs is None:
        return None
    ys = _banda_en(_por_fila(mascara.crop((xs[0], 0, xs[1], h))), y, minimo)
    if ys is None:
        return None
    return xs[0], ys[0], xs[1], ys[1]


def filas_con_panel(captura, abierto, caja, minimo=40):
    """The rows of `caja` in which a screenshot still shows at least `minimo` pixels of the panel as
    the screenshot `abierto` showed it there: the panel's colour, unchanged. Empty once the menu has
    closed, whatever happened elsewhere in the window."""
    from PIL import ImageChops
    if captura.size != abierto.size:
        return []
    visto = abierto.convert("RGB").crop(caja)
    sigue = ImageChops.darker(_color_de_panel(visto), _iguales_en(captura.convert("RGB").crop(caja), visto))
    return [caja[1] + i for i, n in enumerate(_por_fila(sigue)) if n >= minimo]


def _banda_en(cuentas, i, minimo, hueco=3):
    """The run (start, end exclusive) of indices whose count reaches `minimo` that holds index `i`,
    bridging gaps of up to `hueco` (text lines of a row); None when `i` is in none."""
    inicio, ultimo = None, None
    for j, n in enumerate(cuentas + [0] * (hueco + 1)):
        if n >= minimo:
            if inicio is None:
                inicio = j
            ultimo = j
        elif inicio is not None and j - ultimo > hueco:
            if inicio <= i <= ultimo:
                return inicio, ultimo + 1
            inicio = None
    return None


def esperar_menu(ed, antes, semilla, texto, limite=60):
    """Waits for a menu panel that covers the point `semilla` (see caja_de_menu) to show and hold
    still (its box and pixels the same in two screenshots in a row: not in the middle of opening);
    returns (screenshot, box)."""
    previo = [None]

    def abierto(c):
        caja = caja_de_menu(c, antes, semilla)
        anterior, previo[0] = previo[0], (c, caja)
        if caja is None:
            return None, f"no menu panel at {semilla}"
        if anterior is None or anterior[1] != caja or not iguales(anterior[0].crop(caja), c.crop(caja)):
            return None, f"a menu panel at {caja}, not yet still"
        return (c, caja), f"a menu panel at {caja}"
    return ed.esperar_pantalla(abierto, limite, texto, referencia=antes, paso=0.2)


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
    """The window shrinks to 900x600; a right click near the bottom-right corner of the canvas opens
    its menu wholly inside the window, and its first and last rows work ("Duplicar capa" adds a
    layer to the layers panel, "Eliminar capa" takes it away again). Shrunk further to 900x440, the
    longest dropdown ("Editar") stays inside too."""
    from PIL import Image
    ed = ctx.editor(nombre="menu")
    ed.esperar_ventana()
    ojo = Image.open(DATOS_E2E / "ojo.png")
    w, h = 900, 600
    anterior = ed.captura()
    ed.pantalla.xdotool("windowsize", "--sync", ed.ventana, w, h)
    quieta = ed.esperar_quieta(antes=anterior)
    comprobar(quieta.size == (w, h), f"window is {quieta.size} after resizing to {w}x{h}")
    comprobar(len(buscar_plantilla(quieta, ojo)) == 1, "expected one layer's eye in the layers panel")
    lienzo_der = _borde_lateral(quieta)
    comprobar(lienzo_der > 200, f"canvas not found in the {w}x{h} window")
    alto = alto_de_menu(FILAS_LIENZO)

    for fila, ojos in [("Duplicar capa", 2), ("Eliminar capa", 1)]:
        x, y = lienzo_der - 16, h - 12
        ed.mover(x, y)
        quieta = ed.esperar_quieta()
        paso(f"menu: right click at {x},{y}")
        ed.pantalla.xdotool("click", 3)
        # The menu opens at the click, pushed up to keep inside the window: its last row holds the click.
        abierto, caja = esperar_menu(ed, quieta, (x + 20, y - 4), "the canvas menu")
        ctx.guardar(abierto, f"menu-lienzo-{ojos}.png")
        x0, y0, x1, y1 = caja
        comprobar(x0 >= 0 and y0 >= 0 and x1 <= w and y1 <= h,
                  f"the canvas menu at {caja} reaches past the {w}x{h} window")
        comprobar(abs((y1 - y0) - alto) <= 4 and x1 - x0 > 200,
                  f"the canvas menu shows {x1 - x0}x{y1 - y0}, not its whole panel ({alto} high)")
        paso(f"menu: '{fila}'")
        ed.clic(x0 + 80, medio_de_fila(FILAS_LIENZO, fila, y0))
        def con_ojos(c):
            hallados = buscar_plantilla(c, ojo)
            return (c if len(hallados) == ojos else None), f"eyes at {hallados}"
        quieta = ed.esperar_pantalla(con_ojos, 60, f"{ojos} layers in the layers panel after '{fila}'",
                                     referencia=abierto)

    w, h = 900, 440
    ed.pantalla.xdotool("windowsize", "--sync", ed.ventana, w, h)
    ed.esperar_quieta(antes=quieta)
    abierto, caja = abrir_menu(ed, "Editar")
    ctx.guardar(abierto, "menu-editar.png")
    # Squeezed to the window's height: its bottom edge shows, a few pixels above the window's.
    comprobar(caja[2] <= w - 3 and caja[3] <= h - 3,
              f"the open Editar menu shows at {caja}, not wholly inside the {w}x{h} window")
    ed.comprobar_salida_limpia()


def _svg_de_prueba(ctx):
    """A 320x200 SVG: a light background, a red circle and a green triangle with a dark outline."""
    ruta = ctx.tmp / "dibujo.svg"
    ruta.write_text(
        '<svg xmlns="http://www.w3.org/2000/svg" width="320" height="200" viewBox="0 0 320 200">\n'
        '  <path d="M0 0 H320 V200 H0 Z" fill="#f0e6c8"/>\n'
        '  <circle cx="250" cy="60" r="40" fill="#d04020"/>\n'
        '  <path d="M20 180 L120 120 L160 180 Z" fill="#208040" stroke="#102010" stroke-width="4"/>\n'
        '</svg>\n')
    return ruta


def _rsvg(ruta, ancho, alto):
    """The SVG as rsvg-convert renders it at ancho x alto, RGBA."""
    import io
    import subprocess
    from PIL import Image
    r = subprocess.run(["rsvg-convert", "-w", str(ancho), "-h", str(alto), "-f", "png", str(ruta)],
                       capture_output=True, timeout=60)
    comprobar(r.returncode == 0, f"rsvg-convert could not render {ruta.name}: {r.stderr.decode(errors='replace')}")
    return Image.open(io.BytesIO(r.stdout)).convert("RGBA")


def _como_rsvg(editor, referencia, que):
    """The editor's rendering and rsvg-convert's agree: 99% of the pixels within 2 levels in every
    channel, alpha included, and none further than 32 (antialiased edges may round apart)."""
    from PIL import ImageChops
    comprobar(editor.size == referencia.size, f"{que}: the editor gives {editor.size}, rsvg {referencia.size}")
    d = ImageChops.difference(editor, referencia)
    peor = [max(p) for p in d.getdata()]
    lejos = sum(1 for v in peor if v > 2) / len(peor)
    comprobar(lejos <= 0.01 and max(peor) <= 32,
              f"{que}: {lejos:.1%} of the pixels differ by more than 2 levels from rsvg-convert's rendering, "
              f"the worst by {max(peor)}, at {caja_diferente(editor, referencia, 2)}")


def vector_svg(ctx):
    """An SVG on the command line; a vector rectangle added from the shapes drawer of the sidebar;
    "Exportar SVG (vectores)" from "Archivo". The file is well-formed (xmllint), and rsvg-convert
    renders it like the editor's own PNG export of the same document, the rectangle included."""
    import subprocess
    exigir("xmllint", "rsvg-convert")
    ruta = _svg_de_prueba(ctx)
    W, H = 320, 200
    ed = ctx.editor(ruta, nombre="svg")
    ed.esperar_ventana()
    antes = exportar_png_desde_menu(ed)
    ctx.guardar(antes, "export-inicial.png")
    _como_rsvg(antes, _rsvg(ruta, W, H), "the SVG as opened")

    # The shapes tooth of the sidebar's rail opens its drawer; the rectangle button of its "agregar"
    # section adds a rectangle, half the canvas wide and high, centred.
    _, _, ancho, alto = ed.geometria()
    cajon = ancho - 460  # the drawer's left edge; the 44 px rail is left of it
    capas = fuera_de_avisos(ed.captura()).crop((cajon, 0, ancho, alto))
    paso("svg: the shapes tooth")
    ed.clic(cajon - 22, DIENTE_FORMAS_Y)

    def cajon_formas(c):  # the drawer redrawn whole: not just a hover, nor a toast that left
        caja = caja_diferente(fuera_de_avisos(c).crop((cajon, 0, ancho, alto)), capas, 30)
        return (c if caja is not None and caja[3] - caja[1] > alto // 2 else None), f"the drawer changed at {caja}"
    ctx.guardar(ed.esperar_pantalla(cajon_formas, 20, "the shapes drawer in place of the layers panel",
                                    referencia=capas), "cajon-formas.png")
    paso("svg: the rectangle button")
    ed.clic(cajon + BOTON_RECTANGULO[0], BOTON_RECTANGULO[1])

    def con_rectangulo(c):  # a large patch of the rectangle's colour on the canvas
        colores = c.crop((0, 60, cajon - 44, c.size[1])).getcolors(1 << 20)
        n = sum(n for n, col in colores if col == RECTANGULO[:3])
        return (c if n > 2000 else None), f"{n} pixels of the rectangle's colour"
    ctx.guardar(ed.esperar_pantalla(con_rectangulo, 20, "the rectangle on the canvas"), "rectangulo.png")
    con_rect = exportar_png_desde_menu(ed)
    ctx.guardar(con_rect, "export-con-rectangulo.png")

    svg = exportar_desde_menu(ed, "Exportar SVG (vectores)", "svg")
    r = subprocess.run(["xmllint", "--noout", str(svg)], capture_output=True, text=True, timeout=60)
    comprobar(r.returncode == 0, f"xmllint rejects {svg.name}: {r.stderr.strip()}")
    referencia = _rsvg(svg, W, H)
    ctx.guardar(referencia, "rsvg-del-export.png")
    _como_rsvg(con_rect, referencia, "the exported SVG")

    # Inside the rectangle and clear of the circle and the triangle: the rectangle's colour in both
    # renderings, where the background was before.
    zona = (W // 4 + 10, H // 4 + 10, W // 2 + 30, H // 2 + 10)
    for imagen, que in [(con_rect, "the editor's export"), (referencia, "rsvg-convert's rendering")]:
        colores = imagen.crop(zona).getcolors()
        comprobar(colores is not None and len(colores) == 1 and colores[0][1] == RECTANGULO,
                  f"{que}: inside the rectangle {zona} shows {colores and colores[:3]}, not {RECTANGULO}")
    comprobar(antes.crop(zona).getcolors() == [((zona[2] - zona[0]) * (zona[3] - zona[1]), (240, 230, 200, 255))],
              "before the rectangle was added its place was not the SVG's background")
    ed.comprobar_salida_limpia()


def _svg_desenfocado(ctx):
    """A 120x80 SVG: a rectangle under a Gaussian blur (deviation 4) and a plain stroked frame."""
    ruta = ctx.tmp / "desenfoque.svg"
    ruta.write_text(
        '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80">\n'
        '  <defs><filter id="b"><feGaussianBlur stdDeviation="4"/></filter></defs>\n'
        '  <rect x="30" y="20" width="60" height="40" fill="#d04020" filter="url(#b)"/>\n'
        '  <rect x="2" y="2" width="116" height="76" fill="none" stroke="#102030" stroke-width="2"/>\n'
        '</svg>\n')
    return ruta


def _como_rsvg_desenfocado(editor, referencia, que):
    """The editor's rendering and rsvg-convert's agree in coverage, and in colour wherever both are
    opaque. The editor's blur is a Gaussian on straight alpha, in which transparent pixels lend their
    colour (black here) to soft edges, while rsvg's is three box blurs on premultiplied colour: their
    soft edges differ in colour, so only their alpha is compared there, on average within 2 levels
    and nowhere further than 24."""
    from PIL import ImageChops
    comprobar(editor.size == referencia.size, f"{que}: the editor gives {editor.size}, rsvg {referencia.size}")
    alfa = list(ImageChops.difference(editor.getchannel("A"), referencia.getchannel("A")).getdata())
    media = sum(alfa) / len(alfa)
    comprobar(media <= 2 and max(alfa) <= 24,
              f"{que}: the coverage differs from rsvg-convert's rendering by {media:.2f} levels on average, "
              f"the worst by {max(alfa)}")
    opacos = [max(abs(x - y) for x, y in zip(p[:3], q[:3]))
              for p, q in zip(editor.getdata(), referencia.getdata()) if p[3] == 255 and q[3] == 255]
    comprobar(len(opacos) > 0 and max(opacos) <= 2,
              f"{que}: where both are opaque the colours differ from rsvg-convert's by up to {max(opacos, default=0)}")


def _identify(ruta):
    """ImageMagick's reading of a file: its format and size, e.g. ("PNG", 120, 80)."""
    import subprocess
    r = subprocess.run(["identify", "-format", "%m %w %h", str(ruta)], capture_output=True, text=True, timeout=60)
    comprobar(r.returncode == 0, f"identify cannot read {ruta.name}: {r.stderr.strip()}")
    formato, w, h = r.stdout.split()
    return formato, int(w), int(h)


def svg_desenfoque(ctx):
    """An SVG whose rectangle carries a blur opens as its picture: the canvas shows the rectangle,
    not the empty state, and Ctrl+S exports what rsvg-convert renders of the file. JPEG, WebP and
    SVG exported from "Archivo" are read back by ImageMagick, xmllint and rsvg-convert."""
    import subprocess
    from PIL import Image, ImageChops
    exigir("xmllint", "rsvg-convert", "identify")
    ruta = _svg_desenfocado(ctx)
    W, H = 120, 80
    ed = ctx.editor(ruta, nombre="desenfoque")
    ed.esperar_ventana()
    pantalla = ed.captura()
    ctx.guardar(pantalla, "abierto.png")
    # The rectangle, enlarged to the canvas: a large patch of its colour, and soft edges around it.
    colores = pantalla.getcolors(1 << 20)
    relleno = sum(n for n, c in colores if max(abs(a - b) for a, b in zip(c, (208, 64, 32))) <= 6)
    comprobar(relleno > 4000, f"the canvas shows {relleno} pixels of the rectangle's colour: not the picture")

    png = ed.exportar_png()
    ctx.guardar(png, "export.png")
    comprobar(png.size == (W, H), f"the PNG export is {png.size}, not {W}x{H}")
    referencia = _rsvg(ruta, W, H)
    ctx.guardar(referencia, "rsvg.png")
    _como_rsvg_desenfocado(png, referencia, "the PNG export")
    # Soft edges: half-covered pixels around the rectangle, as many left as right.
    izquierda, derecha = png.getpixel((29, 40))[3], png.getpixel((90, 40))[3]
    comprobar(0 < izquierda < 255 and abs(izquierda - derecha) <= 1,
              f"the rectangle's edges are not blurred alike: alpha {izquierda} left, {derecha} right")

    for fila, ext, formato in [("Exportar JPEG", "jpg", "JPEG"), ("Exportar WebP", "webp", "WEBP")]:
        archivo = exportar_desde_menu(ed, fila, ext)
        comprobar(_identify(archivo) == (formato, W, H),
                  f"{archivo.name} reads as {_identify(archivo)}, not a {W}x{H} {formato}")
        # JPEG keeps the colours without their alpha; WebP both, compared over white.
        if ext == "jpg":
            leido, esperado = Image.open(archivo).convert("RGB"), png.convert("RGB")
        else:
            blanco = Image.new("RGBA", (W, H), (255, 255, 255, 255))
            leido = Image.alpha_composite(blanco, Image.open(archivo).convert("RGBA")).convert("RGB")
            esperado = Image.alpha_composite(blanco, png).convert("RGB")
        media = sum(max(p) for p in ImageChops.difference(leido, esperado).getdata()) / (W * H)
        comprobar(media <= 6, f"{archivo.name} differs from the PNG export by {media:.1f} levels on average")

    svg = exportar_desde_menu(ed, "Exportar SVG (vectores)", "svg")
    r = subprocess.run(["xmllint", "--noout", str(svg)], capture_output=True, text=True, timeout=60)
    comprobar(r.returncode == 0, f"xmllint rejects {svg.name}: {r.stderr.strip()}")
    vectores = _rsvg(svg, W, H)
    ctx.guardar(vectores, "rsvg-del-export.png")
    # The vectors only: the frame as drawn, the rectangle's shape (raster effects are not written).
    comprobar(vectores.getpixel((2, 40)) == (16, 32, 48, 255), "the exported SVG lost the frame")
    comprobar(vectores.getpixel((60, 40)) == (208, 64, 32, 255), "the exported SVG lost the rectangle")
    ed.comprobar_salida_limpia()


ESCENARIOS = {
    "svg_desenfoque": svg_desenfoque,
    "exportar_psd": exportar_psd_y_reabrir,
    "menu_tras_redimensionar": menu_tras_redimensionar,
    "vector_svg": vector_svg,
    "captura_readme": captura_readme,
    "ocultar_capa": ocultar_capa,
    "pintar": pintar_deshacer_rehacer,
    "soltar": soltar_png,
    "entrada_corrupta": entrada_corrupta,
    "portapapeles_renombrar": portapapeles_renombrar,
    "redimensionar": redimensionar,
}

if __name__ == "__main__":
    sys.exit(main(ESCENARIOS))
