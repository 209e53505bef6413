"""docs/architecture.md names the code a new engineer reads first. Every file,
function, type and generated name it puts in backticks must exist in the
source tree, its table of flow-block kinds must list every kind, and the
README must link it."""

import builtins
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DOC = ROOT / "docs" / "architecture.md"


def read_tree(folder, suffixes):
    return {p: p.read_text() for p in sorted((ROOT / folder).rglob("*")) if p.suffix in suffixes}


CPP = read_tree("src", {".cpp", ".hpp"})
CPP_TEXT = "\n".join(CPP.values())
# This file names misspelt names on purpose.
PY_TEXT = "\n".join(
    text
    for folder in ("tests", "bench", "examples")
    for path, text in read_tree(folder, {".py"}).items()
    if path != Path(__file__).resolve()
)
# Indexes of the texts, made once: a search of the whole tree per name would be slow.
WORDS = set(re.findall(r"\w+", CPP_TEXT + PY_TEXT))
QUALIFIED = set(re.findall(r"\w+::\w+", CPP_TEXT))
CALLED = set(re.findall(r"(\w+)\s*\(", CPP_TEXT)) | set(re.findall(r"\bdef (\w+)\(", PY_TEXT))
TYPES = set(re.findall(r"\b(?:class|struct|enum class|using)\s+(\w+)", CPP_TEXT))
MEMBERS = set(re.findall(r"::(\w+)", CPP_TEXT))


def doc_tokens():
    """The backticked texts of the document, outside fenced code."""
    text = re.sub(r"```.*?```", "", DOC.read_text(), flags=re.S)
    return re.findall(r"`([^`\n]+)`", text)


# Where each C++ class or struct body opens: (text, position after its brace).
CLASS_OPEN = {}
for _text in CPP.values():
    for _m in re.finditer(r"\b(?:class|struct)\s+(\w+)\b(?=[^;{()]*\{)", _text):
        CLASS_OPEN.setdefault(_m.group(1), (_text, _text.index("{", _m.end()) + 1))


def class_body(name):
    """The text between the braces of the C++ class or struct `name`, or None."""
    if name not in CLASS_OPEN:
        return None
    text, start = CLASS_OPEN[name]
    depth = 1
    for i in range(start, len(text)):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        if depth == 0:
            return text[start:i]
    return None


def check(token):
    """Why `token` names nothing in the tree, or None when it does (or is no name)."""
    if "/" in token or re.search(r"\.(cpp|hpp|py|pyi|md)$", token):
        return None if list(ROOT.glob(token.rstrip("/"))) else "no such file"
    if m := re.fullmatch(r"(\w+)::(\w+)(?:\(\))?", token):
        owner, member = m.groups()
        if token.removesuffix("()") in QUALIFIED:
            return None
        body = class_body(owner)
        if body is None:
            return "no such class"
        return None if re.search(rf"\b{member}\b", body) else "no such member"
    if m := re.fullmatch(r"_velquin\.(\w+)", token):
        return None if f'"_velquin.{m.group(1)}"' in CPP_TEXT else "not registered in the module"
    if m := re.fullmatch(r"[A-Z]\w*\.(\w+)(?:\(\))?", token):
        return None if f"VQ_METHOD({m.group(1)}," in CPP_TEXT else "no such Python method"
    if m := re.fullmatch(r"(\w+)\(\)", token):
        return None if m.group(1) in CALLED else "no such function"
    if not re.fullmatch(r"[A-Za-z_]\w*", token):
        return None  # Verilog text, messages
    if token.endswith("_"):
        return None if f'"{token}' in CPP_TEXT else "no generated name starts so"
    if token.startswith("_"):
        return None if f'"{token}"' in CPP_TEXT else "no generated name ends so"
    if re.fullmatch(r"[A-Z][A-Za-z0-9]*[a-z][A-Za-z0-9]*", token):
        # A class, an enumerator, or a Python exception the binding raises.
        return None if token in TYPES or token in MEMBERS or hasattr(builtins, token) else "no such type"
    return None if token in WORDS else "no such name"


def test_every_name_in_backticks_exists():
    missing = {t: why for t in dict.fromkeys(doc_tokens()) if (why := check(t))}
    assert missing == {}


# Each form of name the document uses, misspelt.
MISSPELT = (
    "src/model/flow_block/sequence.cpp", "docs/nowhere/", "FlowBlockSeq::build_hw",
    "FlowBlockSequence::build_hw_component", "FlowBlockType::Sequence", "gen_procedure_block()",
    "FlowBlockSequence", "seq_stat_", "_STX", "_velquin.Abort", "ModelArena.mk_regs", "mrst_srcz",
)


def test_the_check_reports_names_that_do_not_exist():
    assert [t for t in MISSPELT if check(t) is None] == []


def test_the_table_of_kinds_lists_every_kind_once():
    enum = re.search(r"enum class FlowBlockType\b[^{]*\{([^}]*)\}", CPP[ROOT / "src/model/common/identifier.hpp"])
    kinds = re.findall(r"\w+", enum.group(1))
    rows = re.findall(r"^\| `FlowBlockType::(\w+)`", DOC.read_text(), flags=re.M)
    assert sorted(rows) == sorted(kinds)


def test_readme_links_the_document():
    assert "docs/architecture.md" in (ROOT / "README.md").read_text()
