"""Builds the package of a build folder with CPack and checks it: the .deb
(native) declares its run-time dependencies and carries the tool and its man
page; the .zip (Windows) carries hdrmend.exe and its read-me. In both, the
packaged tool runs and shows its usage."""
import os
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
        manual = os.path.join(root, "usr", "share", "man", "man1", "hdrmend.1")
        expect(os.path.isfile(manual), "man page installed")
        warnings = subprocess.run(["groff", "-man", "-ww", "-z", manual], stderr=subprocess.PIPE).stderr
        expect(warnings == b"", "man page renders without warnings: %r" % warnings)
    else:
        with zipfile.ZipFile(package) as z:
            names = sorted(z.namelist())
            expect(names == ["README.txt", "hdrmend.exe"], "zip holds the exe and its read-me: %s" % names)
            z.extractall(root)
            with open(os.path.join(root, "README.txt"), "rb") as f:
                readme = f.read()
            # Notepad before 2018 shows a file of bare LFs as one line.
            expect(readme.count(b"\n") > 1 and readme.count(b"\n") == readme.count(b"\r\n"),
                   "README.txt ends its lines in CR LF")
        tool = os.path.join(root, "hdrmend.exe")
    proc = subprocess.run(tool_prefix + [tool], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, start_new_session=True, timeout=120, cwd=out)
    # No table named is a usage error: fsck's 16 on POSIX, 0 on Windows.
    expect(proc.returncode == (0 if tool.endswith(".exe") else 16) and
           proc.stdout.endswith(USAGE_END), "packaged tool shows its usage")
print("package ok:", packages[0])
