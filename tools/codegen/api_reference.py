#!/usr/bin/env python3
"""Writes the API reference (api.md) and the table of routines (routines.md) from the public
headers under include/iso254/.

Usage: python3 tools/codegen/api_reference.py [DIR]     (default: docs/ of the source tree)

api.md: each header contributes its opening comment (the contract of the file, without the file
name that opens it) and every declaration at namespace scope with the comment block right above
it, both verbatim in one code block: routines (the signature, without the body of an inline one),
records (in full), constants, tables and documented macros (the name and parameters). Helper
namespaces whose name ends in _detail, and the core's lumo_* namespaces, are internal and left out.

routines.md: one row per public routine (every function declared at namespace scope, ISO254_API or
inline; overloads and declarations that share one comment block share a row) with its header, its
timing and the first sentence of its comment. The timing is the first of these rules that applies:
  1. a name ending in _vartime is variable time (the library's naming rule);
  2. the routine's own comment says "Constant time" or "Variable time" (capitalised, a sentence);
  3. the Timing section of the header's opening comment names it after "except": the opposite of
     the header's default;
  4. the header's default: the first "constant" or "variable" of that Timing section.
A routine that no rule covers or that has no comment, a _vartime name marked constant, a routine
whose own marker contradicts the header's exceptions, or an exception that names no routine of the
header stops the script with a message naming it.

The test docs.api_reference_current regenerates both files and compares them with the committed
ones, so neither can drift from the headers.
"""
import dataclasses
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
INCLUDE = ROOT / "include"
LAYERS = ["", "gf", "ec", "poly", "isogeny", "theta", "intbig", "quaternion"]
SKIPPED_NAMESPACE = re.compile(r"^namespace\s+(\w+_detail|lumo_\w+)\s*\{")
CONDITIONAL = re.compile(r"^#\s*(if|ifdef|ifndef|elif|else|endif)\b")
DEFINE = re.compile(r"^#\s*define\s+(\w+(\([^)]*\))?)")
NOT_ROUTINES = ("struct", "using", "enum", "static_assert", "#")
ROUTINE_NAME = re.compile(r"(\w+)\s*\(")
OWN_MARKER = re.compile(r"\b(Constant|Variable) time\b")


@dataclasses.dataclass
class Declaration:
    comment: list  # the comment lines right above it, "//" included
    text: str
    follows: bool  # directly after the previous declaration, with no comment or blank line between

    def routine(self):
        """The routine's name, or None for records, constants, tables and macros."""
        code = self.text.lstrip()
        if code.startswith(NOT_ROUTINES) or "(" not in code.split("=", 1)[0]:
            return None
        return ROUTINE_NAME.search(code.replace("[[nodiscard]]", "").replace("[[noreturn]]", "")
                                   ).group(1)


def headers():
    for layer in LAYERS:
        folder = INCLUDE / "iso254" / layer
        for path in sorted(folder.glob("*.hpp")):
            yield path


def comment_text(line):
    return line.strip()[2:].removeprefix(" ")


def opening_comment(lines, path):
    """The opening comment, without the file's name that may open it (the heading gives it)."""
    text = []
    for line in lines:
        if not line.strip().startswith("//"):
            break
        text.append(comment_text(line))
    rel = path.relative_to(INCLUDE).as_posix()
    names = {rel, rel.removeprefix("iso254/"), path.name, path.stem, path.parent.name}
    match = re.match(r"^([\w./-]+):\s+", text[0]) if text else None
    if match and match.group(1) in names:
        rest = text[0][match.end():]
        text[0] = rest[:1].upper() + rest[1:]
    return text


def brace_delta(line):
    code = line.split("//", 1)[0]
    return code.count("{") - code.count("}")


def directive(lines, i):
    """The preprocessor directive starting at lines[i], continuation lines joined; next index."""
    text = lines[i].strip()
    i += 1
    while text.endswith("\\") and i < len(lines):
        text = text[:-1].rstrip() + " " + lines[i].strip()
        i += 1
    return text, i


def declarations(lines):
    """Yields a Declaration for each namespace-scope declaration and documented macro."""
    comment = []
    depth = 0  # braces below namespace iso254
    follows = False
    i = 0
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if depth > 0:
            depth += brace_delta(line)
            i += 1
            continue
        if stripped.startswith("#"):
            text, i = directive(lines, i)
            if CONDITIONAL.match(text):
                continue  # a comment above #if documents what the branches define
            define = DEFINE.match(text)
            if define and comment:
                yield Declaration(comment, "#define " + define.group(1), False)
            comment, follows = [], False
            continue
        i += 1
        if SKIPPED_NAMESPACE.match(stripped):
            depth = brace_delta(line)
            comment, follows = [], False
            continue
        if stripped.startswith("//"):
            comment.append(stripped)
            follows = False
            continue
        if (not stripped or stripped.startswith("namespace") or stripped.startswith("}")
                or stripped.startswith("using namespace")):
            comment, follows = [], False
            continue
        decl = [line.rstrip()]
        if stripped.startswith("struct") and "{" in stripped:
            depth = brace_delta(line)
            while depth > 0 and i < len(lines):
                decl.append(lines[i].rstrip())
                depth += brace_delta(lines[i])
                i += 1
        else:
            while not re.search(r"[;{}]\s*(//.*)?$", decl[-1]) and i < len(lines):
                decl.append(lines[i].rstrip())
                i += 1
            last = decl[-1].split("//", 1)[0].rstrip()
            if last.endswith("{"):  # an inline body follows: keep the signature only
                depth = sum(brace_delta(d) for d in decl)
                decl[-1] = last[:-1].rstrip() + ";"
        yield Declaration(comment, inline_body_on_one_line("\n".join(decl)), follows)
        comment, follows = [], True


def inline_body_on_one_line(text):
    # "inline void f(...) { return x; }" keeps only the signature.
    match = re.match(r"^(.*?\))\s*(const\s*)?\{.*\}\s*$", text, re.S)
    return (match.group(1) + (" " + match.group(2).strip() if match.group(2) else "") + ";"
            if match and text.lstrip().startswith(("inline", "constexpr")) else text)


# ---- api.md -------------------------------------------------------------------------------------

def render_api(parsed):
    out = ["# iso254 API reference", "",
           "Generated by `tools/codegen/api_reference.py` from the public headers; do not edit.",
           "Include `<iso254/iso254.hpp>` for everything or `<iso254/layer/header.hpp>` for one part;",
           "every name lives in `namespace iso254`. [routines.md](routines.md) lists every routine",
           "with its timing on one line.", ""]
    for rel, banner, decls in parsed:
        out += [f"## `<{rel}>`", ""]
        if banner:
            out += ["```text"] + [b.rstrip() for b in banner] + ["```", ""]
        for decl in decls:
            out += ["```cpp"] + decl.comment + [decl.text, "```", ""]
    return "\n".join(out).rstrip() + "\n"


# ---- routines.md --------------------------------------------------------------------------------

def timing_section(banner):
    """The text of the Timing section of an opening comment ("" if it has none): from the label
    "Timing" (a heading or "Timing:" in a paragraph) to the next label or the end of the paragraph."""
    for paragraph in re.split(r"\n\s*\n", "\n".join(banner)):
        text = re.sub(r"\s+", " ", paragraph).strip()
        label = re.search(r"(?:^|\.\s)Timing\b:?", text)
        if label:
            rest = text[label.end():]
            return re.split(r"\b(?:Memory|Aliasing|Concurrency|Checked mode)\b:?", rest)[0]
    return ""


class TimingRules:
    def __init__(self, rel, banner, routines):
        section = timing_section(banner)
        default = re.search(r"\b(constant|variable)\b", section, re.I)
        self.rel = rel
        self.default = default.group(1).lower() if default else None
        self.exceptions = set()
        for listed in re.findall(r"\bexcept ([\w, ]+?)\s*(?:\(|[.;:]|$)", section):
            for name in re.split(r",\s*|\s+and\s+", listed):
                if name not in routines:
                    sys.exit(f"{rel}: the Timing section excepts {name!r}, no routine of the header")
                self.exceptions.add(name)

    def of(self, name, comment):
        opposite = {"constant": "variable", "variable": "constant"}
        marker = OWN_MARKER.search(" ".join(comment_text(c) for c in comment))
        own = marker.group(1).lower() if marker else None
        if name.endswith("_vartime"):
            if own == "constant":
                sys.exit(f"{self.rel}: {name} is marked constant time")
            return "variable"
        if own and name in self.exceptions and own == self.default:
            sys.exit(f"{self.rel}: {name} is an exception of the Timing section but marked {own}")
        if own:
            return own
        if self.default and name in self.exceptions:
            return opposite[self.default]
        if self.default:
            return self.default
        sys.exit(f"{self.rel}: no timing for {name}: give the header a Timing section or the "
                 "routine's comment a \"Constant time.\" or \"Variable time.\" sentence")


SUMMARY_CHARS = 150  # longer first sentences are cut at their first top-level ":" or ";"


def first_sentence(comment, names):
    """The summary of a comment block: its first sentence (the whole block for a row of several
    names, if short), without the routine names that may open it."""
    text = re.sub(r"\s+", " ", " ".join(comment_text(c) for c in comment)).strip()
    prefix = re.match(r"^((\w+)(, | and )?)+:\s+", text)
    if prefix and set(re.findall(r"\w+", prefix.group(0))) <= set(names) | {"and"}:
        text = text[prefix.end():]
    if len(names) > 1 and len(text) <= SUMMARY_CHARS:
        return text
    end = re.search(r"(?<![.])(?<!e\.g)(?<!i\.e)(?<!resp)\.(?=\s|$)", text)
    sentence = text[:end.start() + 1] if end else text
    return clause(sentence) if len(sentence) > SUMMARY_CHARS else sentence


def clause(sentence):
    """The sentence up to its first ":" or ";" outside parentheses (not the ":" of "(X : Z)")."""
    depth = 0
    for k, char in enumerate(sentence):
        depth += {"(": 1, ")": -1}.get(char, 0)
        if depth == 0 and char in ":;" and k > 0 and sentence[k - 1] != " ":
            return sentence[:k] + "."
    return sentence


def markdown_cell(text):
    return (text.replace("\\", "\\\\").replace("|", "\\|").replace("*", "\\*")
            .replace("<", "&lt;").replace("`", "\\`"))


def routine_groups(rel, decls):
    """(names, comment) per row: a commented routine and the uncommented ones right after it."""
    groups, after_routine = [], False
    for decl in decls:
        name = decl.routine()
        if name is None:
            after_routine = False
        elif decl.comment:
            groups.append(([name], decl.comment))
            after_routine = True
        elif decl.follows and after_routine:
            if name not in groups[-1][0]:
                groups[-1][0].append(name)
        else:
            sys.exit(f"{rel}: {name} has no comment")
    return groups


def routine_rows(rel, banner, decls):
    groups = routine_groups(rel, decls)
    rules = TimingRules(rel, banner, {n for names, _ in groups for n in names})
    for names, comment in groups:
        timings = {rules.of(n, comment) for n in names}
        if len(timings) > 1:
            sys.exit(f"{rel}: {', '.join(names)} share a comment but not a timing")
        yield names, timings.pop(), first_sentence(comment, names)


def render_routines(parsed):
    out = ["# iso254 routines", "",
           "Generated by `tools/codegen/api_reference.py` from the public headers; do not edit. Every",
           "public routine, in the order of [api.md](api.md) (which has the full contracts), with its",
           "header under `include/iso254/`, its timing and the first sentence of its contract.", "",
           "**Timing.** *constant*: no branch and no memory index depends on the data the routine",
           "handles (lengths, sizes, degrees, indices and exponents are public and may change its time).",
           "*variable*: for public data only; every `_vartime` name is variable. See",
           "[concepts.md](concepts.md#constant-and-variable-time) for the convention and",
           "[SECURITY.md](../SECURITY.md) for what the valgrind tests check.", "",
           "| Routine | Header | Timing | What it does |", "|---|---|---|---|"]
    for rel, banner, decls in parsed:
        header = rel.removeprefix("iso254/")
        for names, timing, summary in routine_rows(rel, banner, decls):
            routine = ", ".join(f"`{n}`" for n in names)
            out.append(f"| {routine} | `{header}` | {timing} | {markdown_cell(summary)} |")
    return "\n".join(out) + "\n"


def parse():
    parsed = []
    for path in headers():
        lines = path.read_text().splitlines()
        parsed.append((path.relative_to(INCLUDE).as_posix(), opening_comment(lines, path),
                       list(declarations(lines))))
    return parsed


def main():
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "docs"
    parsed = parse()
    (folder / "api.md").write_text(render_api(parsed))
    (folder / "routines.md").write_text(render_routines(parsed))


if __name__ == "__main__":
    main()
