"""The typed stub _velquin.pyi matches the module it describes (mypy's stubtest), the examples
type-check against it under mypy --strict, and the module reports the package version."""

import ast
import enum
import os
import pathlib
import subprocess
import sys
import sysconfig
import tomllib

import _velquin as vq

ROOT = pathlib.Path(__file__).resolve().parents[2]
STUB = ROOT / "src" / "applications" / "py" / "_velquin.pyi"
MODULE_DIR = pathlib.Path(vq.__file__).resolve().parent


def installed():
    """Whether the imported module is an installed one: its stubs must then be found as installed."""
    site_dirs = {sysconfig.get_paths()[k] for k in ("platlib", "purelib")}
    return any(MODULE_DIR == pathlib.Path(d).resolve() for d in site_dirs)


def mypy(*args):
    env = dict(os.environ)
    env.pop("MYPYPATH", None)
    if not installed():
        # A build tree keeps the stub beside the extension; mypy looks there only when told.
        env["MYPYPATH"] = str(MODULE_DIR)
    return subprocess.run(
        [sys.executable, "-m", *args],
        capture_output=True,
        text=True,
        cwd=ROOT,
        env=env,
    )


def test_stub_matches_the_module():
    r = mypy("mypy.stubtest", "_velquin")
    assert r.returncode == 0, r.stdout + r.stderr


def test_examples_type_check_strictly():
    r = mypy("mypy", "--strict", "--cache-dir", os.devnull, "examples")
    assert r.returncode == 0, r.stdout + r.stderr


def test_version_is_the_package_version():
    project = tomllib.loads((ROOT / "pyproject.toml").read_text())["project"]
    assert vq.__version__ == project["version"]


def test_stub_gives_every_enumeration_member_and_constant_its_value():
    # stubtest compares names and signatures; the numbers are compared here.
    tree = ast.parse(STUB.read_text())
    values = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            for item in node.body:
                if isinstance(item, ast.Assign):
                    values[f"{node.name}.{item.targets[0].id}"] = ast.literal_eval(item.value)
        elif isinstance(node, ast.AnnAssign) and node.value is not None and node.target.id.isupper():
            values[node.target.id] = ast.literal_eval(node.value)
    runtime = {name: getattr(vq, name) for name in vq._ASM_PRIORITY_CONST_NAMES}
    for name, obj in vars(vq).items():
        if isinstance(obj, type) and issubclass(obj, enum.Enum):
            runtime.update({f"{name}.{m.name}": m.value for m in obj})
    assert values == runtime
