#!/usr/bin/env python3
"""Checks what Windows reads from the shipped files without running them: each is a PE file of
the architecture asked for, with no link time in its header, and with a version resource of the
release's version and the system's names. The program also carries its application manifest as
resource 24/1 (well-formed XML asking for administrator rights, system DPI awareness, the
supported Windows versions, no Common Controls 6 dependency) and the introduction dialog's
version text of the same version."""
import argparse
import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

MACHINE = {64: 0x8664, 32: 0x14C}
RT_DIALOG, RT_VERSION, RT_MANIFEST = 5, 16, 24
IDD_INTRO = 102
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
WINDOWS_7 = "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"
ORIGINAL_NAMES = {"CorvaneUpgrader.exe": ("Corvane upgrade utility", "CorvaneUpgrader.exe"),
                  "browser.dll": ("Corvane browser detection library", "browser.dll")}


class PeFile:
    """The header fields and the resources (by type and id) of a PE file."""

    def __init__(self, path):
        data = open(path, "rb").read()
        header = struct.unpack_from("<I", data, 0x3C)[0]
        if data[header:header + 4] != b"PE\0\0":
            raise ValueError("%s is not a PE file" % path)
        self.machine, sections, self.timestamp = struct.unpack_from("<HHI", data, header + 4)
        optional_size = struct.unpack_from("<H", data, header + 20)[0]
        optional = header + 24
        pe32_plus = struct.unpack_from("<H", data, optional)[0] == 0x20B
        directories = optional + (112 if pe32_plus else 96)
        resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = [struct.unpack_from("<IIII", data, optional + optional_size + 40 * i + 8)
                         for i in range(sections)]
        self.data = data
        self.resources = {}
        if resource_rva:
            self.walk(self.offset(resource_rva), 0, ())

    def offset(self, rva):
        for virtual_size, address, raw_size, raw_offset in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return rva - address + raw_offset
        raise ValueError("address %#x is in no section" % rva)

    def walk(self, base, directory, path):
        named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
            key = self.name_at(base + (name & 0x7FFFFFFF)) if name & 0x80000000 else name
            if target & 0x80000000:
                self.walk(base, target & 0x7FFFFFFF, path + (key,))
            else:
                rva, size = struct.unpack_from("<II", self.data, base + target)
                start = self.offset(rva)
                # Type and id; the language does not matter here.
                self.resources[path[:2]] = self.data[start:start + size]

    def name_at(self, offset):
        length = struct.unpack_from("<H", self.data, offset)[0]
        return self.data[offset + 2:offset + 2 + 2 * length].decode("utf-16-le")


def align4(offset):
    return (offset + 3) & ~3


def version_nodes(block, offset, end):
    """The nodes of a version resource: key, value bytes and children."""
    while offset + 6 <= end:
        length, value_length, is_text = struct.unpack_from("<HHH", block, offset)
        if length == 0:
            break
        key_end = offset + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[offset + 6:key_end].decode("utf-16-le")
        value_start = align4(key_end + 2)
        value_end = value_start + (value_length * 2 if is_text else value_length)
        children = list(version_nodes(block, align4(value_end), offset + length))
        yield key, block[value_start:value_end], children
        offset = align4(offset + length)


def read_version(block):
    """The fixed file and product versions and the strings of a version resource."""
    key, fixed, children = next(version_nodes(block, 0, len(block)))
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed, 0)[0] != 0xFEEF04BD:
        raise ValueError("not a version resource")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)
    split = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, entries in tables:
                for name, value, _ in entries:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    return split(file_ms, file_ls), split(product_ms, product_ls), strings


def check_version(failures, pe, name, version):
    block = pe.resources.get((RT_VERSION, 1))
    if block is None:
        failures.append("%s has no version resource" % name)
        return
    file_version, product_version, strings = read_version(block)
    numbers = tuple(int(part) for part in version.split(".")) + (0,)
    if file_version != numbers or product_version != numbers:
        failures.append("%s: versions %s and %s" % (name, file_version, product_version))
    description, original = ORIGINAL_NAMES[name]
    wanted = {"CompanyName": "Veltrix Olvana", "ProductName": "Corvane upgrade utility",
              "FileVersion": version, "ProductVersion": version,
              "FileDescription": description, "OriginalFilename": original}
    for key, value in wanted.items():
        if strings.get(key) != value:
            failures.append("%s: %s is %r" % (name, key, strings.get(key)))


def check_manifest(failures, pe, name):
    text = pe.resources.get((RT_MANIFEST, 1))
    if text is None:
        failures.append("%s has no manifest resource 24/1" % name)
        return
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        failures.append("%s: the manifest is not well formed: %s" % (name, error))
        return
    levels = [e.get("level") for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
    if levels != ["requireAdministrator"]:
        failures.append("%s: execution levels %s" % (name, levels))
    awareness = [e.text for e in root.iter(WINDOWS_SETTINGS + "dpiAware")]
    if awareness != ["true"]:
        failures.append("%s: dpiAware %s" % (name, awareness))
    systems = {e.get("Id") for e in root.iter(COMPATIBILITY + "supportedOS")}
    if not {WINDOWS_7, WINDOWS_10} <= systems:
        failures.append("%s: supported systems %s" % (name, sorted(systems)))
    if list(root.iter(ASM_V1 + "dependency")):
        failures.append("%s: the manifest names a dependency" % name)


def check_intro_version(failures, pe, name, version):
    dialog = pe.resources.get((RT_DIALOG, IDD_INTRO), b"")
    text = "V %s.%s" % tuple(version.split(".")[:2])
    if (text + "\0").encode("utf-16-le") not in dialog:
        failures.append("%s: the introduction dialog does not show %r" % (name, text))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bits", type=int, choices=(32, 64), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    failures = []
    for path in args.files:
        name = os.path.basename(path)
        pe = PeFile(path)
        if pe.machine != MACHINE[args.bits]:
            failures.append("%s: machine %#x" % (name, pe.machine))
        if pe.timestamp != 0:
            failures.append("%s: link time %#x in the header" % (name, pe.timestamp))
        check_version(failures, pe, name, args.version)
        if name.endswith(".exe"):
            check_manifest(failures, pe, name)
            check_intro_version(failures, pe, name, args.version)
        print("checked %s (%d resources)" % (name, len(pe.resources)))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
