"""Closes the real editor as a window manager does, again and again, while every core is kept busy.

    cierre_bajo_carga.py --varnel EXE --x TOOL [--veces N] [--carga K] [--limite S] [--presupuesto S]

Each try starts `varnel` on one private Xvfb server, waits for its first frame on screen, sends
WM_DELETE_WINDOW and waits for the process to end. A close that has not ended the program within
the limit counts as lost while the window is still there (a second close is then sent, so that the
next try starts clean), and as a slow exit when the window went but the process stays. K busy
processes (default: one per core this process may run on) run for the whole run. With a budget, no
try starts once the time spent plus twice the slowest try so far would pass it, so a slow machine
(two cores, a sanitizer build) runs fewer tries of the same kind instead of running out of time; at
least two always run. Prints one line per try and a summary;
exit 0 when no close was lost, none was slow and every exit code was 0, 1 otherwise, 77 when the machine lacks
Xvfb, xdotool or PIL.
"""

import argparse
import os
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from editor_e2e import MARCAS_FALLO, SKIP, Editor, Fallo, Omitir, Pantalla, importar_pil, paso  # noqa: E402

# A busy loop that ends by itself once the run that started it is gone.
BUCLE = "import os\np = os.getppid()\nwhile os.getppid() == p:\n    for _ in range(1000000): pass\n"


def cargar(procesos):
    return [subprocess.Popen([sys.executable, "-c", BUCLE], stdin=subprocess.DEVNULL) for _ in range(procesos)]


def descargar(carga):
    for p in carga:
        p.kill()
    for p in carga:
        p.wait()


def esperar_fin(editor, limite):
    """The exit code, or None when the process still runs after `limite` seconds."""
    try:
        return editor.proceso.wait(limite)
    except subprocess.TimeoutExpired:
        return None


def ventana_existe(pantalla, ventana):
    return subprocess.run(["xdotool", "getwindowname", ventana], env=pantalla.entorno, capture_output=True,
                          timeout=20).returncode == 0


def un_intento(pantalla, args, numero):
    """One start and close; returns (what went wrong: None, "perdido" or "lento"; exit code or None;
    note)."""
    ed = Editor(pantalla, args.varnel, args.x, nombre=f"intento-{numero}")
    try:
        ed.esperar_ventana(limite=args.limite_arranque)
        inicio = time.monotonic()
        subprocess.run([args.x, "cerrar", ed.ventana], env=pantalla.entorno, timeout=20, check=True)
        rc = esperar_fin(ed, args.limite)
        fallo = None
        nota = f"exited {rc} {time.monotonic() - inicio:.2f} s after the close"
        if rc is None and ventana_existe(pantalla, ed.ventana):
            # The close never reached the program. What the window manager's second click would do:
            # the program must still end with it.
            fallo = "perdido"
            subprocess.run([args.x, "cerrar", ed.ventana], env=pantalla.entorno, timeout=20)
            rc = esperar_fin(ed, args.limite)
            nota = (f"still running with its window {args.limite:.0f} s after the close; "
                    + ("killed after a second close too" if rc is None else f"a second close ended it with {rc}"))
        elif rc is None:
            # The window went, the process stays: an end that hangs or crawls.
            fallo = "lento"
            rc = esperar_fin(ed, 3 * args.limite)
            nota = (f"its window closed but the process still ran {args.limite:.0f} s after the close; "
                    + (f"it exited {rc} {time.monotonic() - inicio:.1f} s after it" if rc is not None else "killed"))
        err = ed.stderr()
        for marca in MARCAS_FALLO:
            if marca in err:
                nota += f"; '{marca}' on standard error:\n{err[-3000:]}"
        if rc != 0 and fallo is None:
            nota += f"; standard error:\n{err[-2000:]}"
        return fallo, rc, nota
    finally:
        ed.limpiar()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--varnel", required=True)
    p.add_argument("--x", required=True, help="varnel_e2e_x, which sends the close request")
    p.add_argument("--veces", type=int, default=300, help="how many times the editor is opened and closed")
    p.add_argument("--carga", type=int, default=len(os.sched_getaffinity(0)), help="busy processes beside the editor")
    p.add_argument("--limite", type=float, default=20.0, help="seconds a close may take before it counts as lost")
    p.add_argument("--limite-arranque", type=float, default=120.0, help="seconds the first frame may take")
    p.add_argument("--presupuesto", type=float, default=None,
                   help="seconds the whole run may take; tries that would not fit are not started")
    args = p.parse_args()
    args.varnel = str(Path(args.varnel).resolve())
    args.x = str(Path(args.x).resolve())

    pantalla = None
    carga = []
    perdidos = lentos = malos = 0
    hechos = 0
    inicio = time.monotonic()
    try:
        importar_pil()
        pantalla = Pantalla(ancho=1920, alto=1080)
        carga = cargar(args.carga)
        paso(f"{args.carga} busy processes; {args.veces} tries on {pantalla.display}")
        mas_lento = 0.0
        for n in range(1, args.veces + 1):
            if (args.presupuesto is not None and n > 2
                    and time.monotonic() - inicio + 2 * mas_lento > args.presupuesto):
                paso(f"the next try may not fit in the budget of {args.presupuesto:.0f} s: "
                     f"stopping after {hechos} of {args.veces}")
                break
            antes = time.monotonic()
            fallo, rc, nota = un_intento(pantalla, args, n)
            mas_lento = max(mas_lento, time.monotonic() - antes)
            hechos = n
            perdidos += fallo == "perdido"
            lentos += fallo == "lento"
            malos += rc != 0
            paso(f"try {n}: {dict(perdido='LOST CLOSE, ', lento='SLOW EXIT, ').get(fallo, '')}{nota}")
    except Omitir as e:
        print(f"SKIPPED: {e}")
        return SKIP
    except Fallo as e:
        print(f"FAILED after {hechos} tries ({time.monotonic() - inicio:.1f} s): {e}")
        return 1
    finally:
        descargar(carga)
        if pantalla is not None:
            pantalla.cerrar()
    print(f"{hechos} tries in {time.monotonic() - inicio:.1f} s with {args.carga} busy processes: "
          f"{perdidos} lost closes, {lentos} exits later than {args.limite:.0f} s, {malos} non-zero exits")
    return 0 if perdidos == lentos == malos == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
