"""The module itself, without servers: the constants against the header, the type stub against
the extension, URLParts, the error classes and how texts cross."""

import ast
import inspect
import os
import pathlib
import pickle
import re

import pytest

import skiffline

SOURCE = pathlib.Path(os.environ.get("SKIFFLINE_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
STUB = pathlib.Path(skiffline.__file__).with_name("_skiffline.pyi")


def header_constants():
    """NAME: value of every enumerator of Constants.h, as a signed 32-bit int."""
    text = (SOURCE / "library/include/Skiffline/Constants.h").read_text()
    found = {}
    for name, value in re.findall(r"^\s+((?:SKL|HSR)_[A-Z0-9_]+) = ([^,]+),", text, re.M):
        literal = re.sub(r"static_cast<std::int32_t>\((.*)\)", r"\1", value).rstrip("u")
        number = int(literal, 0) & 0xFFFFFFFF
        found[name] = number - (1 << 32) if number >= 1 << 31 else number
    return found


def test_every_constant_of_the_header_has_its_name_and_value():
    expected = header_constants()
    assert len(expected) > 300
    present = {name: getattr(skiffline, name) for name in dir(skiffline)
               if re.fullmatch(r"(SKL|HSR)_[A-Z0-9_]+", name)}
    assert present == expected
    assert skiffline.SKL_INTERNET_FLAG_RELOAD == -0x80000000


# --- the stub --------------------------------------------------------------------------------

def stub_tree():
    return ast.parse(STUB.read_text())


def documented_members(node):
    """name: docstring (or None) of the functions and properties of a stub class or module."""
    members = {}
    for item in node.body:
        if isinstance(item, ast.FunctionDef):
            members.setdefault(item.name, ast.get_docstring(item))
        elif isinstance(item, ast.AnnAssign) and isinstance(item.target, ast.Name):
            members.setdefault(item.target.id, None)
    return members


def runtime_doc(owner, name):
    """The first line of a member's own text (for a pybind11 function, after its signature)."""
    member = inspect.getattr_static(owner, name)
    doc = getattr(member, "__doc__", None) or ""
    lines = [line for line in doc.splitlines() if line.strip()]
    if lines and re.match(r"^%s\(" % re.escape(name), lines[0]):
        lines = lines[1:]
    return lines[0].strip() if lines else None


def public(names):
    return {n for n in names if not n.startswith("_")}


def test_the_stub_names_what_the_extension_has_with_the_same_first_lines():
    tree = stub_tree()
    module_level = documented_members(tree)
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}
    runtime = public(n for n in dir(skiffline._skiffline)
                     if not isinstance(getattr(skiffline._skiffline, n), type(skiffline)))
    assert public(set(module_level) | set(classes)) == runtime

    for name, doc in module_level.items():
        if doc:
            assert runtime_doc(skiffline, name) == doc, name
    for name, node in classes.items():
        cls = getattr(skiffline, name)
        assert (cls.__doc__ or "").strip() == ast.get_docstring(node), name
        stubbed = documented_members(node)
        own = public(vars(cls))
        if cls is skiffline.Error:
            own |= {"Number", "Source", "Description", "HelpFile", "HelpContext"}
        assert public(stubbed) == own, name
        for member, doc in stubbed.items():
            if doc and not issubclass(cls, BaseException):
                assert runtime_doc(cls, member) == doc, "%s.%s" % (name, member)


def test_the_package_is_typed():
    assert STUB.with_name("py.typed").exists()
    assert skiffline.HTTP.__module__ == "skiffline._skiffline"


# --- URLParts --------------------------------------------------------------------------------

@pytest.mark.parametrize("url, parts", [
    ("http://user@example.com:8080/a%20b?x=1#f",
     ("http", skiffline.SKL_INTERNET_SCHEME_HTTP, "example.com", 8080, "user", "/a b", "?x=1#f")),
    ("ftp://127.0.0.1/pub/./x/../readme.txt",
     ("ftp", skiffline.SKL_INTERNET_SCHEME_FTP, "127.0.0.1", 21, "", "/pub/readme.txt", "")),
    ("https://host/", ("https", skiffline.SKL_INTERNET_SCHEME_HTTPS, "host", 443, "", "/", "")),
])
def test_url_parts(url, parts):
    u = skiffline.URLParts()
    assert u.Canonicalize(url, 0)
    assert (u.SchemeName, u.SchemeType, u.HostName, u.Port, u.UserName, u.UrlPath,
            u.ExtraInfo) == parts


def test_url_parts_port_overflow_and_failure():
    u = skiffline.URLParts()
    assert u.Canonicalize2("http://h:40000/", 0)
    with pytest.raises(skiffline.Error) as raised:
        u.Port
    assert raised.value.Number == 6
    assert u.HostName == "h"
    assert not u.Canonicalize("", 0)
    assert (u.SchemeName, u.SchemeType, u.HostName) == ("", 0, "")


def test_texts_keep_any_bytes_as_file_names_do():
    u = skiffline.URLParts()
    # A decoded %FF is no UTF-8: it comes as a surrogate escape, and goes back as the byte.
    assert u.Canonicalize(b"http://h/a%FF", skiffline.SKL_ICU_ESCAPE)
    assert u.UrlPath == "/a\udcff" and os.fsencode(u.UrlPath) == b"/a\xff"
    class Named(os.PathLike):
        def __fspath__(self):
            return "http://named/p"

    assert u.Canonicalize(Named(), 0) and u.HostName == "named"
    with pytest.raises(TypeError):
        u.Canonicalize(42, 0)


# --- errors ----------------------------------------------------------------------------------

def test_the_error_classes():
    error = skiffline.Error(12029, "HTTP -- SendRequest", "No connection.")
    assert (error.Number, error.Source, error.Description, error.HelpFile, error.HelpContext) == \
        (12029, "HTTP -- SendRequest", "No connection.", "", 0)
    assert str(error) == "No connection."
    copy = pickle.loads(pickle.dumps(error))
    assert (type(copy), copy.Number, copy.Source, str(copy)) == (skiffline.Error, 12029,
                                                                 error.Source, str(error))
    assert repr(skiffline.Error) == "<class 'skiffline.Error'>"
    assert issubclass(skiffline.ItemKeyError, KeyError) and issubclass(skiffline.ItemKeyError, skiffline.Error)
    assert issubclass(skiffline.ItemIndexError, IndexError)
    # A library error through a call: an empty collection has no first item.
    with pytest.raises(IndexError) as raised:
        skiffline.FTP().Files[1]
    assert (raised.value.Number, raised.value.Source) == (9, "Skiffline")
