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


def documented_members(node, nested=False):
    """name: docstring (or None) of the functions and properties of a stub class or module,
    and with nested of the classes inside a class."""
    members = {}
    for item in node.body:
        if isinstance(item, ast.FunctionDef):
            members.setdefault(item.name, ast.get_docstring(item))
        elif isinstance(item, ast.AnnAssign) and isinstance(item.target, ast.Name):
            members.setdefault(item.target.id, None)
        elif nested and isinstance(item, ast.ClassDef):
            members.setdefault(item.name, ast.get_docstring(item))
    return members


def runtime_doc(owner, name):
    """The first paragraph of a member's text, as one line."""
    doc = inspect.getdoc(getattr(owner, name)) or ""
    first = doc.split("\n\n")[0]
    return " ".join(first.split()) or None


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
            assert runtime_doc(skiffline, name) == " ".join(doc.split()), name
    for name, node in classes.items():
        cls = getattr(skiffline, name)
        assert (cls.__doc__ or "").strip() == ast.get_docstring(node), name
        stubbed = documented_members(node, nested=True)
        own = public(vars(cls))
        if cls is skiffline.Error:
            own |= {"Number", "Source", "Description", "HelpFile", "HelpContext"}
        assert public(stubbed) == own, name
        for member, doc in stubbed.items():
            if doc and not issubclass(cls, BaseException):
                assert runtime_doc(cls, member) == " ".join(doc.split()), "%s.%s" % (name, member)


def test_the_package_is_typed():
    assert STUB.with_name("py.typed").exists()


# --- what help() and inspect read ------------------------------------------------------------

def public_classes():
    return [getattr(skiffline, n) for n in skiffline.__all__ if isinstance(getattr(skiffline, n), type)]


def test_the_package_names_its_classes_and_functions_version_and_all():
    assert skiffline.__version__ == re.search(
        r"project\(Skiffline VERSION ([0-9.]+)", (SOURCE / "CMakeLists.txt").read_text()).group(1)
    names = set(skiffline.__all__)
    assert {"HTTP", "FTP", "URLParts", "File", "Error", "FileDialog", "SKL_ERROR_BAD_URL"} <= names
    assert all(hasattr(skiffline, n) for n in names)
    star = {}
    exec("from skiffline import *", star)
    assert names <= set(star)
    assert {cls.__module__ for cls in public_classes()} == {"skiffline"}
    assert skiffline.SetThreadDialogBackend.__module__ == "skiffline"
    assert skiffline.HTTP.Download.__module__ == "skiffline"
    # help() lists the classes of the package, not only those Python made.
    import pydoc
    listed = pydoc.render_doc(skiffline, renderer=pydoc.plaintext)
    for name in ("HTTP", "FTP", "URLParts", "Files", "DialogBackend"):
        assert re.search(r"^\s+class %s\b" % name, listed, re.M), name


def stub_signatures():
    """(owner, name): the stub's parameters of each function, as (name, default source)."""
    found = {}

    def parameters(function):
        args = function.args
        plain = args.posonlyargs + args.args
        defaults = [None] * (len(plain) - len(args.defaults)) + args.defaults
        listed = [(a.arg, d and ast.unparse(d)) for a, d in zip(plain, defaults)]
        if args.vararg:
            listed.append(("*" + args.vararg.arg, None))
        listed += [(a.arg, d and ast.unparse(d)) for a, d in zip(args.kwonlyargs, args.kw_defaults)]
        return listed

    for node in stub_tree().body:
        if isinstance(node, ast.FunctionDef):
            found[(None, node.name)] = parameters(node)
        if isinstance(node, ast.ClassDef):
            for item in node.body:
                if isinstance(item, ast.FunctionDef) and not item.decorator_list:
                    found[(node.name, item.name)] = parameters(item)
    return found


def test_every_method_has_the_stubs_signature():
    checked = 0
    for (owner, name), expected in stub_signatures().items():
        target = getattr(getattr(skiffline, owner) if owner else skiffline, name)
        if owner and issubclass(getattr(skiffline, owner), BaseException):
            continue
        if name.startswith("__") and name != "__init__":
            continue  # called by Python itself, by position
        if not inspect.isbuiltin(target) and type(target).__name__ != "instancemethod":
            continue  # written in Python: its own signature
        signature = inspect.signature(target)
        got = [("*" + p.name if p.kind is p.VAR_POSITIONAL else p.name,
                None if p.default is p.empty else repr(p.default))
               for p in signature.parameters.values()]
        assert got == expected, "%s.%s" % (owner, name)
        checked += 1
    assert checked > 40


WINDOWS_ONLY = re.compile(r"Windows|Win32|WinInet\b|WinInet\.dll|GetOpenFileName|Internet Explorer")


@pytest.mark.parametrize("owner, member, phrase", [
    # The header's paragraphs after the help text, what this library does.
    ("HTTP", "Download", "If-Range"),
    ("HTTP", "QueryInfo", "12150 when the header holds no date"),
    ("HTTP", "WinInetVersion", "The version of the libcurl"),
    ("HTTP", "ImpersonateBrowser", '"WinInet-Skiffline"'),
    ("FTP", "Upload", "REST and STOR, or APPE"),
    ("FTP", "InternetStart", "carries no FTP"),
    ("FTP", "Connect", "ftpes://"),
    ("File", "TimeCreated", "empty when the listing gave none"),
    ("File", "Size", "low 32 bits"),
])
def test_help_texts_carry_the_headers_text(owner, member, phrase):
    doc = inspect.getdoc(getattr(getattr(skiffline, owner), member))
    assert phrase in " ".join(doc.split())


def test_no_help_text_speaks_of_windows():
    for cls in public_classes():
        for name in vars(cls):
            doc = inspect.getdoc(getattr(cls, name)) or ""
            # The default User-Agent is "WinInet-Skiffline": a name, not a claim about Windows.
            doc = doc.replace('"WinInet-Skiffline"', "")
            assert not WINDOWS_ONLY.search(doc), "%s.%s: %s" % (cls.__name__, name, doc)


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
