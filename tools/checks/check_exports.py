#!/usr/bin/env python3
"""Checks that the shared iso254 libraries export exactly the public API.

Usage: python3 tools/checks/check_exports.py LIBDIR [INCLUDEDIR]

LIBDIR holds libiso254_{gf,ec,poly,isogeny,theta,intbig,quaternion}.so; INCLUDEDIR the headers (default: the
repository's include/). The public API is read off the headers under INCLUDEDIR/iso254: every
declaration at namespace scope that is neither inline nor constexpr (a routine or an extern table)
and does not live in a helper namespace (detail, *_detail, lumo_*, anonymous). The check fails
  - if such a declaration lacks ISO254_API, or a helper namespace of a public header declares a
    routine or table that is not inline (a consumer of the shared library could not link it: it
    belongs in an internal header);
  - if a shared library exports a defined dynamic symbol that is not one of these names (internal
    routines, helper namespaces, template instantiations of std::, ...);
  - if a public name is not exported, or not by the library of its layer (a header under
    iso254/<layer>/ belongs to libiso254_<layer>.so; top-level headers to any).
"""
import pathlib
import re
import subprocess
import sys

LAYERS = ["gf", "ec", "poly", "isogeny", "theta", "intbig", "quaternion"]
# Symbols the linker defines in every shared object.
LINKER_SYMBOLS = {"_init", "_fini", "_edata", "_end", "__bss_start"}
HELPER_NAMESPACE = re.compile(r"^(detail|\w+_detail|lumo_\w+|)$")
SKIPPED_KEYWORDS = {"using", "typedef", "static_assert", "template", "struct", "class", "enum",
                    "union", "inline", "constexpr", "static", "friend", "namespace"}


def blank_comments_and_directives(text):
    """The text with comments, string literals and preprocessor lines replaced by spaces (newlines
    kept)."""
    out = list(text)
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":  # a directive, with its continuation lines
            while i < n and not (text[i] == "\n" and text[i - 1] != "\\"):
                out[i] = " "
                i += 1
            continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out[i] = " "
                i += 1
        elif text.startswith("/*", i):
            end = text.index("*/", i) + 2
            for k in range(i, end):
                if out[k] != "\n":
                    out[k] = " "
            i = end
        elif c in "\"'":
            k = i + 1
            while text[k] != c:
                k += 2 if text[k] == "\\" else 1
            for m in range(i + 1, k):
                out[m] = " "
            i = k + 1
        else:
            i += 1
    return "".join(out)


class Declaration:
    def __init__(self, namespaces, text):
        self.namespaces = namespaces
        self.text = " ".join(text.split())
        self.names = declared_names(self.text)
        self.helper = any(HELPER_NAMESPACE.match(ns) for ns in namespaces)

    def qualified(self):
        return ["::".join(self.namespaces + [name]) for name in self.names]


def declared_names(text):
    """The identifiers a namespace-scope declaration without a body introduces."""
    text = re.sub(r"\[\[.*?\]\]", " ", text).strip()
    if "(" in text and not text.startswith("extern "):
        return [re.findall(r"\w+", text[: text.index("(")])[-1]]
    declarators, depth, start = [], 0, 0
    for k, c in enumerate(text):
        depth += c in "([{<"
        depth -= c in ")]}>"
        if c == "," and depth == 0:
            declarators.append(text[start:k])
            start = k + 1
    declarators.append(text[start:])
    return [re.findall(r"\w+", re.split(r"[\[=]", d)[0])[-1] for d in declarators]


def namespace_declarations(header):
    """Yields every declaration without a body at namespace scope of one header."""
    code = blank_comments_and_directives(header.read_text())
    namespaces = []  # the enclosing namespaces, outermost first
    stack = []  # per open namespace brace, the names it opened (namespace a::b { opens two)
    start = 0
    i = 0
    while i < len(code):
        c = code[i]
        if c == "{":
            head = code[start:i].strip()
            m = re.fullmatch(r"namespace\s*([\w:]*)", head)
            if m:
                names = m.group(1).split("::") if m.group(1) else [""]
                stack.append(names)
                namespaces.extend(names)
                start = i + 1
            else:  # a body: a function, a record or an initialiser; skip it
                depth = 0
                while True:
                    depth += code[i] == "{"
                    depth -= code[i] == "}"
                    if depth == 0:
                        break
                    i += 1
                if re.search(r"\)[\s\w]*$", head):  # a function definition ends at its brace
                    start = i + 1
        elif c == "}":
            del namespaces[len(namespaces) - len(stack.pop()) :]
            start = i + 1
        elif c == ";":
            text = code[start:i]
            if text.strip() and namespaces:
                words = set(re.findall(r"\w+", re.sub(r"\[\[.*?\]\]", " ", text)))
                if not words & SKIPPED_KEYWORDS and "{" not in text:
                    yield Declaration(list(namespaces), text)
            start = i + 1
        i += 1


def header_layer(include_dir, header):
    parts = header.relative_to(include_dir / "iso254").parts
    return parts[0] if len(parts) > 1 else None


def public_api(include_dir):
    """(problems, {qualified name: layer or None}) from the headers under include_dir/iso254."""
    problems, api = [], {}
    for header in sorted((include_dir / "iso254").rglob("*.hpp")):
        rel = header.relative_to(include_dir)
        for decl in namespace_declarations(header):
            if decl.helper:
                problems.append(f"{rel}: non-inline declaration in a helper namespace: {decl.text}")
                continue
            if "ISO254_API" not in decl.text.split():
                problems.append(f"{rel}: public declaration without ISO254_API: {decl.text}")
            for name in decl.qualified():
                api[name] = header_layer(include_dir, header)
    return problems, api


def symbol_name(demangled):
    """iso254::fp_inv(iso254::fp_t&) -> iso254::fp_inv; variables come unchanged."""
    depth = 0
    for k, c in enumerate(demangled):
        depth += c == "<"
        depth -= c == ">"
        if c == "(" and depth == 0:
            return demangled[:k]
    return demangled


def exported_symbols(library):
    listing = subprocess.run(["nm", "-D", "--defined-only", "--format=posix", str(library)],
                             check=True, capture_output=True, text=True).stdout.split("\n")
    mangled = [line.split()[0].split("@")[0] for line in listing if line.strip()]
    demangled = subprocess.run(["c++filt"], input="\n".join(mangled), check=True,
                               capture_output=True, text=True).stdout.split("\n")
    return [(m, symbol_name(d)) for m, d in zip(mangled, demangled)]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    lib_dir = pathlib.Path(sys.argv[1])
    root = pathlib.Path(__file__).resolve().parents[2]
    include_dir = pathlib.Path(sys.argv[2]) if len(sys.argv) == 3 else root / "include"
    problems, api = public_api(include_dir)
    exported = {}  # qualified name -> layers exporting it
    for layer in LAYERS:
        library = lib_dir / f"libiso254_{layer}.so"
        if not library.exists():
            problems.append(f"{library}: missing")
            continue
        for mangled, name in exported_symbols(library):
            if name in LINKER_SYMBOLS:
                continue
            if name not in api:
                problems.append(f"{library.name}: exports a non-public symbol: {name} ({mangled})")
                continue
            exported.setdefault(name, set()).add(layer)
    for name, layer in sorted(api.items()):
        layers = exported.get(name, set())
        if not layers:
            problems.append(f"public but not exported: {name}")
        elif layer is not None and layers != {layer}:
            problems.append(f"{name}: exported by {sorted(layers)}, expected libiso254_{layer}")
    for problem in problems:
        print(f"check_exports: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"-- exports: {len(api)} public names, each exported by its layer's library, nothing else")


if __name__ == "__main__":
    main()
