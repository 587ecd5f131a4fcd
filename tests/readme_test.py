"""The README's first command must build the tool on a fresh Debian machine.
The suite's own set-up installs more than that command does, so a package the
build reads but the command leaves out goes unnoticed unless it is looked for:
every file the build read (the headers in the compiler's dependency lists, the
compiler, make, cmake, dpkg-buildflags, the libraries linked) must belong to a
package that the command installs, one it depends on, or one every Debian
system has (Essential, Priority required). Skipped where dpkg is not there."""
import os
import re
import shutil
import subprocess
import sys

source, build = sys.argv[1], sys.argv[2]


def fail(what):
    sys.exit("README check failed: " + what)


def run_command_packages():
    """The packages of the README's first command, the one that builds and runs the sample."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as readme:
        for line in readme:
            if "apt-get install" in line and "build/hdrmend" in line:
                words = line.split("apt-get install", 1)[1].split("&&", 1)[0].split()
                return [w for w in words if not w.startswith("-")]
    fail("no run command with apt-get install and build/hdrmend in README.md")


def installed_graph():
    """Every installed package: its dependency groups (alternatives) and what it provides."""
    out = subprocess.run(["dpkg-query", "-W", "-f",
                          "${db:Status-Abbrev}\t${Package}\t${Pre-Depends}, ${Depends}\t${Provides}\t"
                          "${Essential}\t${Priority}\n"],
                         check=True, stdout=subprocess.PIPE).stdout.decode()
    depends, providers, base = {}, {}, set()
    for line in out.splitlines():
        status, name, deps, provides, essential, priority = line.split("\t")
        if not status.startswith("ii"):
            continue
        groups = []
        for group in deps.split(","):
            names = [re.split(r"[\s(:]", a.strip(), 1)[0] for a in group.split("|")]
            if any(names):
                groups.append([n for n in names if n])
        depends[name] = groups
        providers.setdefault(name, set()).add(name)
        for p in provides.split(","):
            p = re.split(r"[\s(:]", p.strip(), 1)[0]
            if p:
                providers.setdefault(p, set()).add(name)
        if essential == "yes" or priority == "required":
            base.add(name)
    return depends, providers, base


def closure(roots, depends, providers):
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        for real in providers.get(name, ()):
            if real in seen:
                continue
            seen.add(real)
            for group in depends.get(real, []):
                for alternative in group:
                    todo.extend(providers.get(alternative, ()))
    return seen


def files_the_build_read():
    files = set()
    for target in ("hdrmend", "hdrmend_core", "hdrmend_table", "hdrmend_platform"):
        folder = os.path.join(build, "CMakeFiles", target + ".dir")
        for top, _, names in os.walk(folder):
            for name in names:
                if not name.endswith(".o.d"):
                    continue
                with open(os.path.join(top, name)) as depfile:
                    text = depfile.read().replace("\\\n", " ")
                for word in text.split(":", 1)[1].split():
                    files.add(os.path.normpath(os.path.join(build, word)))
    if not files:
        fail("no dependency lists under %s: build the tool first" % build)
    cache = {}
    with open(os.path.join(build, "CMakeCache.txt")) as text:
        for line in text:
            m = re.match(r"([A-Za-z_]+):[A-Z]+=(.*)", line.strip())
            if m:
                cache[m.group(1)] = m.group(2)
    for key in ("CMAKE_CXX_COMPILER", "CMAKE_MAKE_PROGRAM", "CMAKE_COMMAND", "DPKG_BUILDFLAGS",
                "CURSES_NCURSES_LIBRARY", "CURSES_CURSES_LIBRARY", "CURSES_FORM_LIBRARY", "ZLIB_LIBRARY_RELEASE",
                "ZLIB_LIBRARY"):
        value = cache.get(key, "")
        if value.startswith("/"):
            files.add(value)
    if cache.get("HDRMEND_HARDENING", "ON") == "ON" and not cache.get("DPKG_BUILDFLAGS", "").startswith("/"):
        fail("dpkg-buildflags was not found: the build has no hardening flags")
    inside = (os.path.realpath(source) + "/", os.path.realpath(build) + "/")
    return sorted(f for f in files if not os.path.realpath(f).startswith(inside))


def spellings(path):
    """The names dpkg may know a file by: as read, with its links resolved, and
    with or without /usr in front (Debian's merged /usr keeps both)."""
    names = []
    for name in (path, os.path.realpath(path)):
        names.append(name)
        if name.startswith("/usr/"):
            names.append(name[4:])
        else:
            names.append("/usr" + name)
    return names


def owners(files):
    known = {}
    asked = sorted({name for path in files for name in spellings(path)})
    out = subprocess.run(["dpkg", "-S"] + asked, stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout.decode()
    for line in out.splitlines():
        packages, name = line.split(": ", 1)
        if "diversion" in packages:
            continue
        known.setdefault(name, set()).update(p.strip().split(":")[0] for p in packages.split(","))
    found = {}
    for path in files:
        for name in spellings(path):
            if name in known:
                found[path] = known[name]
                break
    return found


if not shutil.which("dpkg-query"):
    print("README check skipped: no dpkg here")
    sys.exit(0)
wanted = run_command_packages()
depends, providers, base = installed_graph()
missing = [p for p in wanted if p not in providers]
if missing:
    fail("the run command's packages are not installed here: %s" % missing)
covered = closure(wanted, depends, providers) | closure(base, depends, providers)
files = files_the_build_read()
found = owners(files)
problems = []
for path in files:
    packages = found.get(path)
    if packages is None:
        problems.append("%s belongs to no package" % path)
    elif not packages & covered:
        problems.append("%s comes from %s, which the run command does not install" % (path, " or ".join(sorted(packages))))
if problems:
    fail("\n  " + "\n  ".join(problems))
print("README check: %d files the build read, all from the run command's packages" % len(files))
