#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The Nobrel developers
"""Checks that our libraries keep their layers.

The build already refuses an include of a library that is not linked at all
(each library exposes only its own include root). This check adds what the
compiler cannot see:

- a library names every library whose headers it includes among its own
  links, rather than seeing them through a link of a link;
- it links only libraries whose headers it includes;
- every link points down the layer diagram of docs/architecture.md: to a
  folder on a lower line, never to one on the same line or above.

Inputs: the link graph CMake writes at configure time (one line per library:
name, folder, the paths it exposes, the libraries of ours it links), the
source folder and the architecture note. Prints each fault with the file and
line that shows it, and exits 1 when there is any.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class Library:
    def __init__(self, line):
        fields = line.split(' ')
        fields += [''] * (4 - len(fields))
        self.name, self.folder = fields[0], fields[1]
        self.exposes = [p for p in fields[2].split(',') if p]
        self.links = [p for p in fields[3].split(',') if p]

    def owns(self, include):
        return any(include == path or include.startswith(path + '/') for path in self.exposes)


def read_graph(path):
    with open(path, encoding='utf-8') as f:
        return [Library(line.rstrip('\n')) for line in f if line.strip()]


def read_layers(path, folders):
    """The line of the layer diagram that names each folder; 0 is the top."""
    with open(path, encoding='utf-8') as f:
        text = f.read()
    section = text.find('## Layers and folders')
    if section < 0:
        raise SystemExit(f'{path}: no "## Layers and folders" section')
    start = text.find('```', section)
    end = text.find('```', start + 3)
    if start < 0 or end < 0:
        raise SystemExit(f'{path}: no layer diagram in "## Layers and folders"')
    rows = {}
    row = 0
    for line in text[start + 3:end].splitlines():
        named = []
        for word in line.split():
            if word not in folders:
                break
            named.append(word)
        if not named:
            continue
        for folder in named:
            rows[folder] = row
        row += 1
    return rows


def sources_of(src, folder):
    directory = os.path.join(src, folder)
    for name in sorted(os.listdir(directory)):
        if name.endswith(('.h', '.cpp')):
            yield os.path.join(directory, name)


def includes_of(path):
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match and '/' in match.group(1):
                yield number, match.group(1)


def check(graph, src, layers_path):
    faults = []
    by_name = {library.name: library for library in graph}
    # The library that builds a folder's sources is the one that exposes the
    # whole folder; a library exposing a single header of it owns no sources.
    builders = [library for library in graph if library.folder in library.exposes]
    rows = read_layers(layers_path, {library.folder for library in graph})
    # Paths are shown from the project's top, wherever the check runs.
    root = os.path.dirname(os.path.abspath(src))

    def shown(path):
        return os.path.relpath(os.path.abspath(path), root)

    relative = shown(layers_path)

    for library in builders:
        used = set()
        for path in sources_of(src, library.folder):
            for number, include in includes_of(path):
                owners = [other for other in graph if other.owns(include)]
                if not owners:
                    continue
                if library in owners:
                    continue
                linked = [owner for owner in owners if owner.name in library.links]
                if linked:
                    used.update(owner.name for owner in linked)
                    continue
                faults.append(f'{shown(path)}:{number}: includes "{include}", but '
                              f'{library.name} does not link {owners[0].name}: add it to the DEPS '
                              f'in src/{library.folder}/CMakeLists.txt if the layers allow it')
        for link in library.links:
            if link not in used:
                faults.append(f'src/{library.folder}/CMakeLists.txt: {library.name} links {link} '
                              f'but includes none of its headers')

    for library in graph:
        if library.folder not in rows:
            faults.append(f'{relative}: the layer diagram does not name the folder '
                          f'"{library.folder}" of {library.name}')
            continue
        for link in library.links:
            target = by_name.get(link)
            if target is None or target.folder not in rows:
                continue
            if rows[target.folder] <= rows[library.folder]:
                where = 'beside' if rows[target.folder] == rows[library.folder] else 'above'
                faults.append(f'src/{library.folder}/CMakeLists.txt: {library.name} links {link}, '
                              f'whose folder "{target.folder}" stands {where} "{library.folder}" '
                              f'in the layer diagram of {relative}: a link points down only')
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--graph', required=True, help='the link graph CMake wrote')
    parser.add_argument('--src', required=True, help='the source folder')
    parser.add_argument('--layers', required=True, help='the architecture note with the diagram')
    args = parser.parse_args()
    faults = check(read_graph(args.graph), args.src, args.layers)
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} layering fault(s)')
        return 1
    print('layers hold')
    return 0


if __name__ == '__main__':
    sys.exit(main())
