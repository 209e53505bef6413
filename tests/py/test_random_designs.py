"""Random designs through the whole Python API: no call crashes, every invalid
call is refused, every accepted design compiles (a sample also lints).

The designs run in a child process, so that a crash is reported with its seed
instead of ending the test run. VELQUIN_RANDOM_DESIGNS sets how many designs
(default 300) and VELQUIN_RANDOM_SEED the first seed (default 0); a failing
seed is replayed with

    python tests/py/random_designs.py --first SEED --count 1 --keep DIR
"""

import os
import re
import subprocess
import sys
from pathlib import Path

import _velquin

HERE = Path(__file__).resolve().parent
COUNT = int(os.environ.get("VELQUIN_RANDOM_DESIGNS", "300"))
FIRST = int(os.environ.get("VELQUIN_RANDOM_SEED", "0"))


def test_random_designs_build_emit_and_compile():
    cmd = [sys.executable, str(HERE / "random_designs.py"), "--first", str(FIRST), "--count", str(COUNT)]
    # The child imports the module this test imported.
    path = os.pathsep.join([str(Path(_velquin.__file__).parent), os.environ.get("PYTHONPATH", "")])
    try:
        # A design takes a tenth of a second or so; a hang must not stop the suite.
        proc = subprocess.run(cmd, capture_output=True, text=True, cwd=HERE, env={**os.environ, "PYTHONPATH": path},
                              timeout=120 + 3 * COUNT)
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode() if isinstance(e.stdout, bytes) else e.stdout or ""
        raise AssertionError(f"random designs timed out; the last lines:\n{out[-2000:]}") from None
    lines = proc.stdout.splitlines()
    started = [int(m.group(1)) for m in map(re.compile(r"^seed (\d+): start$").match, lines) if m]
    ended = {int(m.group(1)): m.group(2) for m in map(re.compile(r"^seed (\d+): (?!start$)(.*)$").match, lines) if m}
    replay = f"replay: python {HERE / 'random_designs.py'} --first {{}} --count 1 --keep DIR"
    crashed = [s for s in started if s not in ended]
    assert not crashed, f"seed {crashed[0]} crashed ({proc.returncode}); {replay.format(crashed[0])}\n{proc.stderr[-4000:]}"
    failed = [s for s, outcome in ended.items() if outcome.startswith("FAIL")]
    assert not failed, f"seeds {failed} failed; {replay.format(failed[0])}\n" + proc.stdout[-6000:]
    assert proc.returncode == 0, proc.stderr[-4000:]
    assert len(ended) == COUNT
    emitted = [s for s, outcome in ended.items() if outcome.startswith("ok")]
    # Most designs are sound and get through: the generator still describes what it means to.
    assert len(emitted) >= COUNT * 0.8, "\n".join(f"{s}: {o}" for s, o in ended.items() if not o.startswith("ok"))
