#!/usr/bin/env python3
"""Compiles with clang the translation units that the two compilers may read differently.

usage: scripts/clang_check.py [--all] [--jobs N] BUILD_DIR [CLANG++]

The build is GCC's; the fuzz build is clang's and CI does not run it. A translation unit is
checked when it, or a project header it includes, uses intrinsics, compiler builtins,
attributes, vector extensions or inline assembly: there the two compilers part ways. Each is
compiled with its own flags from BUILD_DIR/compile_commands.json, with no optimisation and no
output, which is enough to catch a builtin or a construct that only one compiler knows.
--all compiles every translation unit of the project instead, for a sweep by hand.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import time

SENSITIVE = re.compile(
    rb"#\s*include\s*<\w*intrin\.h>|__builtin_|__attribute__|\bvector_size\b|\b__asm\b|\basm\s*\(|"
    rb"_Float16"
)
INCLUDE = re.compile(rb'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
# Flags the project adds for clang below 19 (cmake/Toolchain.cmake) and GCC-only options to drop.
CLANG_FLAGS = ["-Wno-macro-redefined", "-D__cpp_concepts=202002L", "-Wno-unknown-warning-option"]


def read(path, cache={}):
    """The file's text and whether it matches SENSITIVE itself."""
    if path not in cache:
        try:
            with open(path, "rb") as f:
                text = f.read()
        except OSError:
            text = b""
        # A plain substring test first: the pattern alone is slow on large sources.
        hit = any(w in text for w in (b"intrin.h", b"__builtin_", b"__attribute__", b"vector_size", b"asm", b"_Float16"))
        cache[path] = (text, hit and bool(SENSITIVE.search(text)))
    return cache[path]


def include_dirs(args, directory):
    dirs = []
    for i, a in enumerate(args):
        d = None
        if a in ("-I", "-isystem", "-iquote") and i + 1 < len(args):
            d = args[i + 1]
        elif a.startswith("-I") and len(a) > 2:
            d = a[2:]
        if d:
            dirs.append(os.path.normpath(os.path.join(directory, d)))
    return tuple(dirs)


def sensitive(source, dirs, root, memo, open_files=frozenset()):
    """True when the file or a project header it includes (transitively) matches."""
    key = (source, dirs)
    if key in memo:
        return memo[key]
    if source in open_files:
        return False
    text, found = read(source)
    for name in INCLUDE.findall(text):
        if found:
            break
        name = name.decode(errors="replace")
        for base in (os.path.dirname(source),) + dirs:
            candidate = os.path.normpath(os.path.join(base, name))
            if candidate.startswith(root + os.sep) and os.path.isfile(candidate):
                found = sensitive(candidate, dirs, root, memo, open_files | {source})
                break
    memo[key] = found
    return found


def arguments(entry):
    if "arguments" in entry:
        return entry["arguments"]
    command = entry["command"]
    return shlex.split(command) if any(c in command for c in "\"'\\") else command.split()


def clang_command(entry, clang, clangxx):
    args = arguments(entry)
    # ccache may stand before the compiler.
    while args and os.path.basename(args[0]) == "ccache":
        args = args[1:]
    out = [clangxx if entry["file"].endswith((".cpp", ".cc", ".cxx")) else clang]
    skip = False
    for i, a in enumerate(args[1:], 1):
        if skip:
            skip = False
            continue
        # GCC's precompiled header: clang would take its .gch for one of its own; every source
        # includes what it needs anyway.
        if a == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            skip = True
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD", "-Winvalid-pch") or re.fullmatch(r"-O[0-9sgz]?|-g\d?", a):
            continue
        # clang 16 knows C++23 only by its draft name.
        out.append(re.sub(r"^-std=(c|gnu)\+\+23$", r"-std=\1++2b", a))
    return out + ["-O0", "-g0", "-c", "-o", os.devnull] + CLANG_FLAGS


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("build")
    parser.add_argument("clangxx", nargs="?", default="clang++-16")
    options = parser.parse_args()
    build, clangxx = options.build, options.clangxx
    clang = clangxx.replace("clang++", "clang")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    chosen = []
    memo = {}
    for e in entries:
        source = os.path.normpath(os.path.join(e["directory"], e["file"]))
        # Our own code only: third_party holds generated grammars, build the generated sources.
        if not source.startswith(root + os.sep) or any(
            source.startswith(os.path.join(root, d) + os.sep) for d in ("build", "third_party")
        ):
            continue
        if options.all or sensitive(source, include_dirs(arguments(e), e["directory"]), root, memo):
            chosen.append(e)
    start = time.monotonic()

    def run(e):
        r = subprocess.run(clang_command(e, clang, clangxx), cwd=e["directory"], capture_output=True, text=True)
        return e["file"], r.returncode, r.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        for source, code, err in pool.map(run, chosen):
            if code != 0:
                failed += 1
                print(f"clang-check: {os.path.relpath(source, root)} does not compile with {clangxx}:", file=sys.stderr)
                print(err, file=sys.stderr)
    print(f"clang-check: {len(chosen)} of {len(entries)} translation units compiled with {clangxx}, "
          f"{failed} failed, {time.monotonic() - start:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
