"""The precompressed copies the build writes beside the site's text files, F.br and F.gz,
which a host sends in place of F to a browser that accepts them: no file of the site's own,
so neither the page nor the service worker asks for one by its name."""

import os

SUFFIXES = (".br", ".gz")


def is_copy(name, names):
    """Whether the file name (a path relative to the site) is a copy of another of names."""
    base, suffix = os.path.splitext(name)
    return suffix in SUFFIXES and base in names


def own_files(names):
    """The names that are the site's own files, in their order: the copies left out."""
    names = list(names)
    every = set(names)
    return [name for name in names if not is_copy(name, every)]
