"""The screen readings the end-to-end scenarios wait on, checked on screenshots of a real run:

    escenarios_test.py

Exit 0 passed, 1 failed, 77 skipped (no PIL).
"""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

try:
    from PIL import Image
except ImportError:
    print("SKIPPED: python3 has no PIL (Debian package python3-pil)")
    sys.exit(77)

import escenarios as E  # noqa: E402
from editor_e2e import caja_diferente, esquina_de_avisos, fuera_de_avisos, iguales  # noqa: E402

DATOS = Path(__file__).resolve().parent / "data"
BAJO_ARCHIVO = (E.TITULOS["Archivo"], 30 + 16)


def abrir(nombre):
    return Image.open(DATOS / nombre).convert("RGB")


class MenuArchivo(unittest.TestCase):
    """An editor that exported JPEG, WebP and SVG from "Archivo", one after another, on a busy
    machine. `antes`: the window before the menu opened for SVG, with the two earlier exports'
    toasts up and the status line naming the WebP file. `abierto`: the menu open. `despues`: the
    window a minute after "Exportar SVG (vectores)" was clicked: the menu closed, the toasts gone,
    the status line naming the SVG file. Compared with `antes`, the status line's new text and the
    drawer uncovered by the toasts' shadows show the menu panel's colour."""

    @classmethod
    def setUpClass(cls):
        cls.antes, cls.abierto, cls.despues = (abrir(f"menu-{n}.png") for n in ("antes", "abierto", "despues"))
        cls.caja = E.caja_de_menu(cls.abierto, cls.antes, BAJO_ARCHIVO)

    def test_the_open_dropdown_is_found_whole_under_its_title(self):
        self.assertIsNotNone(self.caja)
        x0, y0, x1, y1 = self.caja
        self.assertEqual((x0, y0), (7, 31))
        self.assertAlmostEqual(y1 - y0, E.alto_de_menu(E.FILAS_ARCHIVO), delta=4)
        self.assertGreater(x1 - x0, 200)

    def test_what_changed_by_itself_elsewhere_is_no_menu(self):
        self.assertIsNone(E.caja_de_menu(self.despues, self.antes, BAJO_ARCHIVO))

    def test_closed_once_its_box_no_longer_shows_the_panel(self):
        w = self.abierto.size[0]
        casos = [  # (screenshot, whether the panel still shows in its box)
            ("the window after the menu closed", self.despues, False),
            ("the menu as seen open", self.abierto, True),
            ("half the panel still drawn", _pegado(self.despues, self.abierto, (0, 0, w, 150)), True),
            ("a toast over the rest of the window", _pegado(self.abierto, self.antes,
                                                            esquina_de_avisos(self.antes.size)), True),
        ]
        for que, captura, abierto in casos:
            with self.subTest(que):
                self.assertEqual(bool(E.filas_con_panel(captura, self.abierto, self.caja)), abierto)

    def test_a_toast_coming_or_going_is_not_the_change_a_step_waits_for(self):
        # The window before, with the status line it showed after: only the toasts differ.
        solo_avisos = _pegado(self.antes, self.despues, (0, 30, self.antes.size[0], 56))
        self.assertIsNotNone(caja_diferente(solo_avisos, self.despues))
        self.assertTrue(iguales(fuera_de_avisos(solo_avisos), fuera_de_avisos(self.despues)))
        self.assertFalse(iguales(fuera_de_avisos(self.antes), fuera_de_avisos(self.despues)))


def _pegado(fondo, otra, caja):
    """`fondo` with the box `caja` taken from `otra`."""
    imagen = fondo.copy()
    imagen.paste(otra.crop(caja), caja[:2])
    return imagen


if __name__ == "__main__":
    unittest.main()
