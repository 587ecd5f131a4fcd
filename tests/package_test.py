"""Builds the package of a build folder with CPack and checks it: the .deb
(native) declares its run-time dependencies, carries the tool and its man
page, and lintian finds neither error nor warning in it; the .zip (Windows)
carries hdrmend.exe, stripped, its read-me and the licence. In both, the
packaged tool runs and shows its usage."""
import gzip
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

build, tool_prefix = sys.argv[1], sys.argv[2:]   # tool_prefix: the emulator, if any
USAGE_END = b"  /F - optional parameter == fix errors without user confirmation\r\n"


def run(*cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw).stdout


def expect(condition, what):
    if not condition:
        sys.exit("package check failed: " + what)


with tempfile.TemporaryDirectory() as out:
    run("cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out)
    packages = [f for f in os.listdir(out) if f.endswith((".deb", ".zip"))]
    expect(len(packages) == 1, "one package, found %s" % packages)
    package = os.path.join(out, packages[0])
    root = os.path.join(out, "root")
    if package.endswith(".deb"):
        run("dpkg-deb", "-x", package, root)
        tool = os.path.join(root, "usr", "bin", "hdrmend")
        # Every shared library the binary loads comes from a package it depends on.
        depends = run("dpkg-deb", "-f", package, "Depends").decode()
        for line in run("ldd", tool).decode().splitlines():
            if "=>" in line and "/" in line.split("=>")[1]:
                path = os.path.realpath(line.split("=>")[1].split()[0])
                owner = subprocess.run(["dpkg", "-S", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                if owner.returncode != 0:   # /lib and /usr/lib are one folder on Debian 12
                    owner = subprocess.run(["dpkg", "-S", path.replace("/usr/lib/", "/lib/", 1)],
                                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                name = owner.stdout.decode().split(":")[0]
                expect(name and name in depends, "Depends (%s) names %s for %s" % (depends, name, path))
        manual = os.path.join(root, "usr", "share", "man", "man1", "hdrmend.1.gz")
        expect(os.path.isfile(manual), "man page installed")
        with gzip.open(manual) as f:
            page = f.read()
        warnings = subprocess.run(["groff", "-man", "-ww", "-z"], input=page, stderr=subprocess.PIPE).stderr
        expect(warnings == b"", "man page renders without warnings: %r" % warnings)
        # Informational tags are hints; an error or a warning is a package a
        # distribution would not take.
        tags = subprocess.run(["lintian", "--fail-on", "none", package], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE).stdout.decode()
        print(tags, end="")
        bad = [line for line in tags.splitlines() if line.startswith(("E:", "W:"))]
        expect(not bad, "lintian finds no error or warning: %s" % bad)
    else:
        with zipfile.ZipFile(package) as z:
            names = sorted(z.namelist())
            expect(names == ["LICENSE.txt", "README.txt", "hdrmend.exe"],
                   "zip holds the exe, its read-me and its licence: %s" % names)
            z.extractall(root)
            for name in ("README.txt", "LICENSE.txt"):
                with open(os.path.join(root, name), "rb") as f:
                    text = f.read()
                # Notepad before 2018 shows a file of bare LFs as one line.
                expect(text.count(b"\n") > 1 and text.count(b"\n") == text.count(b"\r\n"),
                       "%s ends its lines in CR LF" % name)
        tool = os.path.join(root, "hdrmend.exe")
        # Stripped: the COFF header points to no symbol table and counts none.
        with open(tool, "rb") as f:
            exe = f.read()
        coff = struct.unpack_from("<I", exe, 0x3C)[0] + 4
        expect(struct.unpack_from("<II", exe, coff + 8) == (0, 0), "hdrmend.exe is stripped")
    # Output to a file, not a pipe: the first program of a wine prefix starts
    # wine's services, which keep its pipes open long after it has ended.
    with open(os.path.join(out, "usage.out"), "w+b") as usage:
        status = subprocess.run(tool_prefix + [tool], stdin=subprocess.DEVNULL, stdout=usage,
                                stderr=subprocess.DEVNULL, start_new_session=True, timeout=120,
                                cwd=out).returncode
        usage.seek(0)
        # No table named is a usage error: fsck's 16 on POSIX, 0 on Windows.
        expect(status == (0 if tool.endswith(".exe") else 16) and usage.read().endswith(USAGE_END),
               "packaged tool shows its usage")
print("package ok:", packages[0])
