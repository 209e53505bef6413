"""Every public class, method, property and enumeration of _velquin explains itself in help():
a callable's docstring is more than its signature line, and an enumeration names each member."""

import enum
import inspect

import pytest

import _velquin as vq


def public_items():
    """(label, object) for every public class and enumeration and every public member of a class."""
    for name, obj in sorted(vars(vq).items()):
        if name.startswith("_") or not isinstance(obj, type):
            continue
        yield name, obj
        if issubclass(obj, (enum.Enum, BaseException)):
            continue
        for member, attr in sorted(vars(obj).items()):
            if not member.startswith("_"):
                yield f"{name}.{member}", attr


ITEMS = dict(public_items())


def body_of(obj):
    """The docstring without its signature line (CPython keeps that in __text_signature__)."""
    return inspect.cleandoc(obj.__doc__ or "")


@pytest.mark.parametrize("label", list(ITEMS))
def test_docstring_says_more_than_the_signature(label):
    obj = ITEMS[label]
    body = body_of(obj)
    assert body, f"{label} has no docstring beyond its signature"
    text_signature = getattr(obj, "__text_signature__", None)
    if text_signature is not None:
        assert not body.startswith(text_signature), f"{label} repeats its signature instead of explaining"


@pytest.mark.parametrize("label", [k for k, v in ITEMS.items() if callable(v) and not isinstance(v, type)])
def test_method_says_what_it_returns(label):
    assert "Returns" in body_of(ITEMS[label]), f"{label} does not say what it returns"


@pytest.mark.parametrize("label", [k for k, v in ITEMS.items() if isinstance(v, type) and issubclass(v, enum.Enum)])
def test_enumeration_documents_every_member(label):
    body = body_of(ITEMS[label])
    missing = [m.name for m in ITEMS[label] if m.name not in body]
    assert not missing, f"{label} does not document {missing}"
    # help() names the module, and pickle finds the class by it.
    assert ITEMS[label].__module__ == "_velquin"


def test_the_walk_sees_every_family():
    # A walk that found nothing would pass vacuously.
    for label in ("ModelArena.mk_reg", "BackendVerilog.emit", "Slice.is_valid", "HcpIdent.hw_type", "LogicOp",
                  "ModelAbort"):
        assert label in ITEMS
