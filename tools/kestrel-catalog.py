#!/usr/bin/env python3
"""The maker's catalogue tool: signing keys, signed update catalogues, and
their check.

    kestrel-catalog.py keygen --out KEY [--bits 3072]
        KEY.pem (private, keep it offline) and KEY.pub.pem (the public key
        the updater is built with: cmake -DKESTREL_SIGNING_KEY=KEY.pub.pem).

    kestrel-catalog.py build DESCRIPTION --key KEY.pem --out ROOT [--family NAME]
                             [--serial N] [--expires-days D] [--allow-old-serial]
        Writes the update server's tree below ROOT. DESCRIPTION is an update
        index whose items may each name, in a <files> element, the folder of
        their package's files (relative to the description file): that
        folder is zipped to the item's zip-path. An item without <files>
        takes the package already at its zip-path below ROOT. Every item
        gets the <size> and <sha256> of its package; the index is written to
        pub/VEXA/Skylark/Release/ and Debug/ in the model's family folder
        (--family is the machine's family name), each with its detached
        signature "<index>.sig" (RSA PKCS#1 v1.5 over SHA-256). Each index
        starts with <issued serial expires channel model/>: the serial N
        (by default one above the serial published in ROOT; a serial that
        is not above it is refused without --allow-old-serial), the expiry
        D days from now (default 60), its folder (Release or Debug) as the
        channel, and the model. Updaters refuse an index once it expired
        and any index with a lower serial than one they took.

    kestrel-catalog.py refresh ROOT --key KEY.pem [--serial N] [--expires-days D]
                               [--allow-old-serial]
        Re-signs every index below ROOT with a new serial and expiry, as
        build gives them, without touching packages. Run it well before the
        published indexes expire.

    kestrel-catalog.py verify ROOT --key KEY.pub.pem
        Checks every index below ROOT: its signature, that it is well formed
        for its model, each item's type and operating-system names, that its
        package exists with the size and SHA-256 the index gives, that its
        dependencies name indexes of the same index, and that its <issued>
        is there, unexpired, for its folder's channel and for the model its
        file is named after. One line per problem;
        the exit code is 1 when there is any.

Python 3 and the openssl command only.
"""

import argparse
import datetime
import hashlib
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

INDEX_BASE = "pub/VEXA/Skylark"
ITEM_TYPES = ("BIOS", "driver", "AP", "Hotfix")
OS_NAMES = ("Win2K", "WinXP", "WinXP(64)", "Win2003", "Win2003(64)", "Vista", "Vista(64)",
            "Win7", "Win7(64)", "Win8", "Win8(64)")
MIN_KEY_BITS = 2048
DEFAULT_EXPIRES_DAYS = 60
CHANNELS = ("Release", "Debug")
TIME_FORMAT = "%Y-%m-%dT%H:%M:%SZ"


def family_folder(model, family):
    """The server folder of a model's family, as the updater chooses it."""
    if model.lower() in ("k404", "qt2207") or family.lower() == "ovo family":
        return "Ovo Family/"
    if family.lower() == "towerline":
        return "Towerline PC/"
    return "Media Den/"


def index_path(model, family, debug=False):
    """The server path (without the leading "/") of a model's index."""
    return "%s/%s/%s%s.idx" % (INDEX_BASE, "Debug" if debug else "Release",
                               family_folder(model, family), model.replace("/", "_"))


def _openssl(*args):
    result = subprocess.run(["openssl"] + list(args), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    return result.returncode == 0, result.stdout + result.stderr


def keygen(out, bits=3072):
    if bits < MIN_KEY_BITS:
        raise SystemExit("keys have at least %d bits" % MIN_KEY_BITS)
    private, public = out + ".pem", out + ".pub.pem"
    old_mask = os.umask(0o077)
    try:
        ok, text = _openssl("genpkey", "-algorithm", "RSA", "-pkeyopt",
                            "rsa_keygen_bits:%d" % bits, "-out", private)
    finally:
        os.umask(old_mask)
    if not ok or not _openssl("pkey", "-in", private, "-pubout", "-out", public)[0]:
        raise SystemExit("openssl could not make the key: %s" % text.decode(errors="replace"))
    return private, public


def sign_file(path, private_key):
    """Writes path + ".sig": the detached signature of the file's bytes."""
    ok, text = _openssl("dgst", "-sha256", "-sign", private_key, "-out", path + ".sig", path)
    if not ok:
        raise SystemExit("openssl could not sign %s: %s" % (path, text.decode(errors="replace")))


def signature_verifies(path, public_key):
    return _openssl("dgst", "-sha256", "-verify", public_key, "-signature", path + ".sig",
                    path)[0]


def key_bits(public_key):
    ok, text = _openssl("pkey", "-pubin", "-in", public_key, "-noout", "-text")
    found = re.search(rb"Public-Key: \((\d+) bit\)", text) if ok else None
    return int(found.group(1)) if found else 0


def file_sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def zip_folder(folder, path):
    """A deflated zip of every file below folder, in name order."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        for base, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                full = os.path.join(base, name)
                package.write(full, os.path.relpath(full, folder).replace(os.sep, "/"))


def _set_child(item, tag, text):
    child = item.find(tag)
    if child is None:
        child = ElementTree.SubElement(item, tag)
    child.text = " %s " % text


def seal_index(root, locate):
    """Gives every item of the index element root whose package exists the
    package's size and SHA-256; locate(zip path) is the package's local
    file. Items without a package are left as they are."""
    for item in root:
        zip_path = (item.findtext("zip-path") or "").strip()
        package = locate(zip_path) if zip_path else None
        if package and os.path.isfile(package):
            _set_child(item, "size", os.path.getsize(package))
            _set_child(item, "sha256", file_sha256(package))


def expiry_time(days, now=None):
    """The UTC time days from now, as <issued expires> gives it."""
    now = now or datetime.datetime.now(datetime.timezone.utc)
    return (now + datetime.timedelta(days=days)).strftime(TIME_FORMAT)


def set_issued(root, serial, expires, channel):
    """Makes <issued> the first child of the index element root, for the
    model the root names."""
    for old in root.findall("issued"):
        root.remove(old)
    issued = ElementTree.Element("issued", {"serial": str(serial), "expires": expires,
                                            "channel": channel, "model": root.get("name", "")})
    issued.tail = root.text
    root.insert(0, issued)


def published_serial(path):
    """The serial of the index published at path, or None."""
    try:
        issued = ElementTree.parse(path).getroot().find("issued")
    except (OSError, ElementTree.ParseError):
        return None
    serial = issued.get("serial", "") if issued is not None else ""
    return int(serial) if serial.isdigit() else None


def next_serial(paths, serial=None, allow_old=False):
    """The serial to publish at paths: serial, which must be above every
    serial published there unless allow_old, or one above the highest."""
    published = [n for n in (published_serial(p) for p in paths) if n is not None]
    highest = max(published) if published else 0
    if serial is None:
        return highest + 1
    if serial < 0:
        raise SystemExit("a serial is a decimal number of 0 or more")
    if published and serial <= highest and not allow_old:
        raise SystemExit("serial %d is not above %d, the one already published: updaters "
                         "that took it would refuse this (--allow-old-serial to publish it "
                         "anyway)" % (serial, highest))
    return serial


def write_signed_index(root, path, private_key):
    """Writes the index element root to path and signs the file."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ElementTree.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)
    sign_file(path, private_key)


def build(description, private_key, out, family="", serial=None,
          expires_days=DEFAULT_EXPIRES_DAYS, allow_old_serial=False):
    """Builds the server tree below out; returns the server paths of the
    indexes written."""
    tree = ElementTree.parse(description)
    root = tree.getroot()
    base = os.path.dirname(os.path.abspath(description))
    for item in root:
        files = item.find("files")
        if files is None:
            continue
        item.remove(files)
        zip_path = (item.findtext("zip-path") or "").strip()
        if not zip_path:
            raise SystemExit("item %r names files but no zip-path" % item.get("name"))
        zip_folder(os.path.join(base, files.text.strip()), os.path.join(out, zip_path))
    seal_index(root, lambda zip_path: os.path.join(out, zip_path))
    paths = [index_path(root.get("name", ""), family, debug) for debug in (False, True)]
    serial = next_serial([os.path.join(out, p) for p in paths], serial, allow_old_serial)
    expires = expiry_time(expires_days)
    for path, channel in zip(paths, CHANNELS):
        set_issued(root, serial, expires, channel)
        write_signed_index(root, os.path.join(out, path), private_key)
    return paths


def find_indexes(server_root):
    return sorted(os.path.join(base, name)
                  for base, _, files in os.walk(server_root)
                  for name in files if name.endswith(".idx"))


def index_channel(path, server_root):
    """The channel folder an index lies in below server_root, or None."""
    parts = os.path.relpath(path, server_root).replace(os.sep, "/").split("/")
    base = INDEX_BASE.split("/")
    if parts[:len(base)] == base and len(parts) > len(base) and parts[len(base)] in CHANNELS:
        return parts[len(base)]
    return None


def refresh(server_root, private_key, serial=None, expires_days=DEFAULT_EXPIRES_DAYS,
            allow_old_serial=False):
    """Gives every index below server_root a new serial and expiry and signs
    it again; packages stay as they are. Returns the paths refreshed."""
    paths = find_indexes(server_root)
    if not paths:
        raise SystemExit("%s: no index (*.idx) below it" % server_root)
    serial = next_serial(paths, serial, allow_old_serial)
    expires = expiry_time(expires_days)
    for path in paths:
        channel = index_channel(path, server_root)
        if channel is None:
            raise SystemExit("%s: not in a Release or Debug folder" % path)
        root = ElementTree.parse(path).getroot()
        set_issued(root, serial, expires, channel)
        write_signed_index(root, path, private_key)
    return paths


def _issued_problems(root, name, channel, file_model, now=None):
    issued = root[0] if len(root) and root[0].tag == "issued" else None
    if issued is None:
        return ["%s: no <issued> as the first element: updaters refuse it" % name]
    problems = []
    if not issued.get("serial", "").isdigit():
        problems.append("%s: issued serial %r is not a decimal number"
                        % (name, issued.get("serial")))
    expires = issued.get("expires", "")
    try:
        when = datetime.datetime.strptime(expires, TIME_FORMAT).replace(
            tzinfo=datetime.timezone.utc)
        if when <= (now or datetime.datetime.now(datetime.timezone.utc)):
            problems.append("%s: expired at %s: updaters refuse it (refresh it)" % (name, expires))
    except ValueError:
        problems.append("%s: issued expires %r is not YYYY-MM-DDThh:mm:ssZ" % (name, expires))
    if issued.get("channel") != channel:
        problems.append("%s: issued channel %r, but it lies in the %s folder"
                        % (name, issued.get("channel"), channel))
    model = issued.get("model", "")
    if model.replace("/", "_").lower() != file_model.lower():
        problems.append("%s: issued model %r, but the file is named for %r"
                        % (name, model, file_model))
    return problems


def _item_problems(item, where, indexes, locate):
    problems = []
    kind = (item.findtext("type") or "").strip()
    if kind.lower() not in [t.lower() for t in ITEM_TYPES]:
        problems.append("%s: unknown type %r" % (where, kind))
    os_list = (item.findtext("os") or "").strip()
    for name in os_list.split(","):
        if name not in OS_NAMES:
            problems.append("%s: unknown os name %r" % (where, name))
    zip_path = (item.findtext("zip-path") or "").strip()
    package = locate(zip_path) if zip_path else None
    if not package or not os.path.isfile(package):
        problems.append("%s: package %r is missing" % (where, zip_path))
    else:
        size = (item.findtext("size") or "").strip()
        if size != str(os.path.getsize(package)):
            problems.append("%s: size %r, the package has %d bytes"
                            % (where, size, os.path.getsize(package)))
        sha256 = (item.findtext("sha256") or "").strip()
        if not re.fullmatch(r"[0-9A-Fa-f]{64}", sha256):
            problems.append("%s: sha256 %r is not 64 hex digits" % (where, sha256))
        elif sha256.lower() != file_sha256(package):
            problems.append("%s: sha256 differs from the package's" % where)
    for piece in (item.findtext("dependence") or "").split(","):
        piece = piece.strip()
        if piece and (not piece.isdigit() or int(piece) not in indexes):
            problems.append("%s: depends on index %s, which the index does not have"
                            % (where, piece))
    return problems


def verify_index(path, server_root, public_key):
    """The problems of one index file (a local path below server_root)."""
    name = os.path.relpath(path, server_root)
    if not os.path.exists(path + ".sig"):
        return ["%s: no signature %s.sig" % (name, os.path.basename(path))]
    if not signature_verifies(path, public_key):
        return ["%s: the signature does not verify with this key" % name]
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        return ["%s: not well formed: %s" % (name, error)]
    if root.tag != "product" or not root.get("name"):
        return ["%s: the root is not <product name=...>" % name]
    problems = _issued_problems(root, name, index_channel(path, server_root),
                                os.path.splitext(os.path.basename(path))[0])
    items = [item for item in root if item.tag != "issued"]
    numbers = [(item.findtext("index") or "").strip() for item in items]
    indexes = {int(n) for n in numbers if n.isdigit()}
    for item, number in zip(items, numbers):
        where = "%s: item %r" % (name, item.get("name"))
        if not number.isdigit() or numbers.count(number) > 1:
            problems.append("%s: index %r is not a number of its own" % (where, number))
        problems += _item_problems(item, where, indexes,
                                   lambda zip_path: os.path.join(server_root, zip_path))
    return problems


def verify(server_root, public_key):
    """Every problem of the server tree, one line each."""
    bits = key_bits(public_key)
    if bits < MIN_KEY_BITS:
        return ["%s: not a public key of %d bits or more" % (public_key, MIN_KEY_BITS)]
    indexes = find_indexes(server_root)
    if not indexes:
        return ["%s: no index (*.idx) below it" % server_root]
    problems = []
    for path in indexes:
        problems += verify_index(path, server_root, public_key)
    return problems


def _freshness_arguments(command):
    command.add_argument("--serial", type=int,
                         help="the serial (default: one above the published one)")
    command.add_argument("--expires-days", type=int, default=DEFAULT_EXPIRES_DAYS,
                         help="days until updaters refuse the index (default %(default)s)")
    command.add_argument("--allow-old-serial", action="store_true",
                         help="publish a serial that is not above the published one")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    command = commands.add_parser("keygen", help="make a signing key pair")
    command.add_argument("--out", required=True, help="KEY: writes KEY.pem and KEY.pub.pem")
    command.add_argument("--bits", type=int, default=3072)
    command = commands.add_parser("build", help="build a signed server tree")
    command.add_argument("description")
    command.add_argument("--key", required=True, help="the private key (PEM)")
    command.add_argument("--out", required=True, help="the server tree's root folder")
    command.add_argument("--family", default="", help="the machine's family name")
    _freshness_arguments(command)
    command = commands.add_parser("refresh", help="re-sign the indexes with a new serial and expiry")
    command.add_argument("root")
    command.add_argument("--key", required=True, help="the private key (PEM)")
    _freshness_arguments(command)
    command = commands.add_parser("verify", help="check a server tree")
    command.add_argument("root")
    command.add_argument("--key", required=True, help="the public key (PEM)")
    args = parser.parse_args(argv)

    if args.command == "keygen":
        for path in keygen(args.out, args.bits):
            print(path)
        return 0
    if args.command == "build":
        for path in build(args.description, args.key, args.out, args.family, args.serial,
                          args.expires_days, args.allow_old_serial):
            print(path)
        return 0
    if args.command == "refresh":
        for path in refresh(args.root, args.key, args.serial, args.expires_days,
                            args.allow_old_serial):
            print(path)
        return 0
    problems = verify(args.root, args.key)
    for line in problems:
        print(line)
    if not problems:
        print("%s: every index is signed and every package matches" % args.root)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
