"""Expected simulation rows written as the rows where outputs change."""


def timeline(cycles, changes):
    """Rows 0 to cycles-1 of the outputs named in `changes`: each starts at 0 and holds
    value v from row k on for every k: v of changes[name]."""
    current = dict.fromkeys(changes, 0)
    rows = []
    for k in range(cycles):
        for name, events in changes.items():
            current[name] = events.get(k, current[name])
        rows.append(dict(current))
    return rows
