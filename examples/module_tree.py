"""A small design's module tree, built with ModelArena and printed.

A system-on-chip "soc" holds a processor "cpu" (with an "alu" and a register
file "regfile") and a "uart". Each module is tracked while its sub-modules are
declared and untracked afterwards, which lists it under its parent; "soc" is
the top module. The tree is printed and also written to OUTPUT_DIR/module_tree.txt.

Usage: python examples/module_tree.py OUTPUT_DIR
"""

import pathlib
import sys
from typing import TypeAlias

import _velquin as vq

# A module to declare: its name and, optionally, the modules to declare inside it.
Decl: TypeAlias = tuple[str] | tuple[str, list["Decl"]]
# A declared module and its declared children.
Tree: TypeAlias = tuple[vq.ModuleIdent, list["Tree"]]


def declare(arena: vq.ModelArena, name: str, children: list[Decl] | tuple[()] = ()) -> Tree:
    """Makes module `name` under the tracked one, declares its children inside it, returns (ident, subtree)."""
    module = arena.mk_module(name)
    arena.track_module_at_com_init(module)
    subtree = [declare(arena, *child) for child in children]
    arena.untrack_module_at_com_init(module)
    return module, subtree


def render(arena: vq.ModelArena, node: Tree, indent: int = 0) -> list[str]:
    module, subtree = node
    lines = [f"{'  ' * indent}{arena.module_verilog_name(module)}  {module!r}"]
    for child in subtree:
        lines += render(arena, child, indent + 1)
    return lines


def main(out_dir: str) -> None:
    arena = vq.ModelArena()
    tree = declare(arena, "soc", [("cpu", [("alu",), ("regfile",)]), ("uart",)])
    arena.set_top_module(tree[0])
    text = "\n".join(render(arena, tree)) + "\n"
    print(text, end="")
    path = pathlib.Path(out_dir) / "module_tree.txt"
    path.write_text(text)
    print(f"[module_tree] written to {path}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit((__doc__ or "").strip().splitlines()[-1])
    main(sys.argv[1])
