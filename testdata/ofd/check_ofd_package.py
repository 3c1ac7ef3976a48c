#!/usr/bin/env python3
"""Structural check of an OFD package, independent of the converter's code.

Every DocRoot, BaseLoc, resource file and MediaFile path names an entry of
the zip; unit IDs are unique within a document and not above its MaxUnitID;
each ResourceID names a MultiMedia. With --schema, every XML file of the
package is also validated by xmllint. Exit status 0 when the package passes,
1 with the reasons on stderr when it does not.
"""
import posixpath
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

NS = "{http://www.ofdspec.org/2016}"


def local(tag):
    return tag.split("}", 1)[1] if "}" in tag else tag


def resolve(base_folder, loc):
    """A package path: absolute from the package root, else relative to base."""
    if loc.startswith("/"):
        return posixpath.normpath(loc.lstrip("/"))
    return posixpath.normpath(posixpath.join(base_folder, loc))


class Checker:
    def __init__(self, path):
        self.zip = zipfile.ZipFile(path)
        self.names = set(self.zip.namelist())
        self.errors = []

    def fail(self, text):
        self.errors.append(text)

    def need(self, entry, what):
        if entry not in self.names:
            self.fail(f"{what} names no zip entry: {entry}")
            return False
        return True

    def xml(self, entry):
        return ET.fromstring(self.zip.read(entry))

    def run(self):
        if not self.need("OFD.xml", "the package root"):
            return
        root = self.xml("OFD.xml")
        if root.tag != NS + "OFD":
            self.fail(f"OFD.xml root is {root.tag}")
        for body in root.findall(NS + "DocBody"):
            doc_root = body.find(NS + "DocRoot")
            if doc_root is None or not (doc_root.text or "").strip():
                self.fail("DocBody without DocRoot")
                continue
            entry = resolve("", doc_root.text.strip())
            if self.need(entry, "DocRoot"):
                self.document(entry)

    def document(self, entry):
        folder = posixpath.dirname(entry)
        doc = self.xml(entry)
        ids = []
        common = doc.find(NS + "CommonData")
        max_id = int(common.findtext(NS + "MaxUnitID", "0")) if common is not None else 0
        media = set()
        res_files = []
        if common is not None:
            for kind in ("PublicRes", "DocumentRes"):
                for loc in common.findall(NS + kind):
                    res_files.append(resolve(folder, loc.text.strip()))
        pages = doc.find(NS + "Pages")
        page_files = []
        for page in pages.findall(NS + "Page") if pages is not None else []:
            ids.append(int(page.get("ID")))
            page_files.append(resolve(folder, page.get("BaseLoc")))
        for res in res_files:
            if not self.need(res, "resource file"):
                continue
            node = self.xml(res)
            base = resolve(posixpath.dirname(res), node.get("BaseLoc", ""))
            for item in node.iter():
                if item is node or item.get("ID") is None:
                    continue
                ids.append(int(item.get("ID")))
                if local(item.tag) == "MultiMedia":
                    media.add(int(item.get("ID")))
                    file_loc = (item.findtext(NS + "MediaFile") or "").strip()
                    self.need(resolve(base, file_loc), "MediaFile")
        for page in page_files:
            if not self.need(page, "page BaseLoc"):
                continue
            node = self.xml(page)
            for item in node.iter():
                if item is not node and item.get("ID") is not None:
                    ids.append(int(item.get("ID")))
                ref = item.get("ResourceID")
                if ref is not None and local(item.tag) == "ImageObject" and int(ref) not in media:
                    self.fail(f"ResourceID {ref} names no MultiMedia")
        if len(ids) != len(set(ids)):
            self.fail(f"unit IDs repeat: {sorted(ids)}")
        if ids and max(ids) > max_id:
            self.fail(f"unit ID {max(ids)} above MaxUnitID {max_id}")

    def schema(self, xsd):
        with tempfile.TemporaryDirectory() as tmp:
            for entry in sorted(self.names):
                if not entry.lower().endswith(".xml"):
                    continue
                path = posixpath.join(tmp, entry.replace("/", "_"))
                with open(path, "wb") as out:
                    out.write(self.zip.read(entry))
                result = subprocess.run(["xmllint", "--noout", "--schema", xsd, path],
                                        capture_output=True, text=True)
                if result.returncode != 0:
                    self.fail(f"{entry} fails the schema: {result.stderr.strip()}")


def main(argv):
    if len(argv) < 2:
        print("usage: check_ofd_package.py package.ofd [--schema ofd.xsd]", file=sys.stderr)
        return 2
    checker = Checker(argv[1])
    checker.run()
    if "--schema" in argv:
        checker.schema(argv[argv.index("--schema") + 1])
    for error in checker.errors:
        print(error, file=sys.stderr)
    return 1 if checker.errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
