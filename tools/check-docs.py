#!/usr/bin/env python3
"""Checks that README.md and docs/*.md match the tree they describe.

Every relative link must reach a file (and its #anchor a heading of that
file), every repository path named in code (`tools/demo.sh`, a path in a
command) must exist, and every fenced block whose info string is
"sh runnable" is run with sh -e in a scratch folder that links the
repository's top-level entries, so its commands work as written from the
repository's root and what they write stays out of the tree. Such blocks
must stay cheap and touch no network. Prints one line per problem and exits
with 1 when there is any.

    tools/check-docs.py [--no-run]
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
FENCE = re.compile(r"^```(.*)$")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
CODE_SPAN = re.compile(r"`([^`]+)`")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
# What a path of the tree begins with; build outputs (build/...) are not in it.
TOP_LEVEL = sorted(name for name in os.listdir(ROOT)
                   if not name.startswith(".") and name != "build") + [".ci"]


def documents():
    return [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))


def split_blocks(text):
    """The document's lines outside fences, and its fenced blocks as
    (info string, first line number, body)."""
    prose, blocks, fence = [], [], None
    for number, line in enumerate(text.splitlines(), 1):
        match = FENCE.match(line)
        if fence is None and match:
            fence = (match.group(1).strip(), number + 1, [])
        elif fence is not None and line.startswith("```"):
            blocks.append((fence[0], fence[1], "\n".join(fence[2]) + "\n"))
            fence = None
        elif fence is not None:
            fence[2].append(line)
        else:
            prose.append((number, line))
    return prose, blocks


def slug(heading):
    """The anchor a heading gets on the project's Git host."""
    text = re.sub(r"[`*\[\]()]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    prose, _ = split_blocks(open(path, encoding="utf-8").read())
    return {slug(m.group(1)) for _, line in prose for m in [HEADING.match(line)] if m}


def link_problems(document, prose):
    problems = []
    for first, text in paragraphs(prose):
        for match in LINK.finditer(text):
            target, number = match.group(1), first + text.count("\n", 0, match.start())
            if re.match(r"[a-z]+:", target):
                continue
            file_part, _, anchor = target.partition("#")
            path = (os.path.normpath(os.path.join(os.path.dirname(document), file_part))
                    if file_part else document)
            where = "%s:%d" % (os.path.relpath(document, ROOT), number)
            if not os.path.exists(path):
                problems.append("%s: link %s: no such file" % (where, target))
            elif anchor and path.endswith(".md") and anchor not in anchors(path):
                problems.append("%s: link %s: no such heading" % (where, target))
    return problems


def named_paths(text):
    """Repository paths named in a piece of code: words that begin with a
    top-level entry of the tree followed by "/". A whole text that is such
    a path may hold blanks (`tools/demo/Pellar D22.idx`)."""
    if text.split("/", 1)[0] in TOP_LEVEL and os.path.exists(os.path.join(ROOT, text)):
        yield text
        return
    for word in re.split(r"[\s\"'=(),;|]+", text):
        word = word.rstrip(".:")
        if "<" in word or "$" in word:
            continue
        first = word.split("/", 1)[0]
        if "/" in word and first in TOP_LEVEL or word in TOP_LEVEL and "." in word:
            yield word


def paragraphs(prose):
    """The prose's paragraphs as (first line number, text): a code span may
    run over a line break."""
    found, last = [], None
    for number, line in prose:
        if not line.strip():
            continue
        if found and number == last + 1:
            found[-1] = (found[-1][0], found[-1][1] + "\n" + line)
        else:
            found.append((number, line))
        last = number
    return found


def path_problems(document, prose, blocks):
    named = [(first + text.count("\n", 0, match.start()), path)
             for first, text in paragraphs(prose)
             for match in CODE_SPAN.finditer(text)
             for path in named_paths(match.group(1).replace("\n", " "))]
    named += [(number, path) for number, line in prose if line.startswith("    ")
              for path in named_paths(line)]
    named += [(start, path) for info, start, body in blocks
              if info.split()[:1] in ([], ["sh"]) for path in named_paths(body)]
    return ["%s:%d: %s does not exist" % (os.path.relpath(document, ROOT), number, path)
            for number, path in named if not glob.glob(os.path.join(ROOT, path))]


def run_problems(document, blocks):
    problems = []
    for info, start, body in blocks:
        if info.split() != ["sh", "runnable"]:
            continue
        scratch = tempfile.mkdtemp(prefix="check-docs-")
        try:
            for name in TOP_LEVEL:
                if os.path.exists(os.path.join(ROOT, name)):
                    os.symlink(os.path.join(ROOT, name), os.path.join(scratch, name))
            result = subprocess.run(["sh", "-e", "-c", body], cwd=scratch,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        if result.returncode:
            problems.append("%s:%d: the runnable example exits with %d:\n%s" % (
                os.path.relpath(document, ROOT), start, result.returncode,
                result.stdout.decode(errors="replace")))
    return problems


def main(argv):
    problems = []
    for document in documents():
        prose, blocks = split_blocks(open(document, encoding="utf-8").read())
        problems += link_problems(document, prose)
        problems += path_problems(document, prose, blocks)
        if "--no-run" not in argv:
            problems += run_problems(document, blocks)
    for problem in problems:
        print(problem)
    if not problems:
        print("documents checked: %d, links and paths exist" % len(documents()))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
