#!/usr/bin/env python3
"""Runs a shader's build steps, or copies their outputs from the cache when the same steps ran before.

shader_cache.py --root <source root> --build-root <build root> --inputs <file>... --outputs <file>...
                -- <command> <argument>... [--then <command> <argument>...]...

What ccache is for the C++ compiler, this is for the shader compiler: the key is a hash of every
command (with the two roots written as names, so that a clone in another folder shares the
entries), of each command's program and of every input file's content. The cache is the folder
ZENTO_SHADER_CACHE_DIR, else "shaders" in CCACHE_DIR, else in ~/.cache/zento64-ccache; it keeps
the most recently used entries. A failed step stores nothing and fails the build with its status.
"""
import argparse
import functools
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

KEEP_ENTRIES = 4000  # about 300 MB at the largest shaders' size
FORMAT = b"zento64 shader cache 1\n"


def cache_dir():
    if os.environ.get("ZENTO_SHADER_CACHE_DIR"):
        return os.environ["ZENTO_SHADER_CACHE_DIR"]
    base = os.environ.get("CCACHE_DIR") or os.path.join(os.path.expanduser("~"), ".cache", "zento64-ccache")
    return os.path.join(base, "shaders")


@functools.lru_cache(maxsize=None)
def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def key_of(args, commands):
    def named(text):
        return text.replace(args.build_root, "@BUILD@").replace(args.root, "@SOURCE@")

    key = hashlib.sha256(FORMAT)
    for command in commands:
        program = shutil.which(command[0]) or command[0]
        key.update(b"command\0" + file_digest(program).encode() + b"\0")
        for word in command[1:]:
            key.update(named(word).encode() + b"\0")
    for path in sorted(set(args.inputs)):
        key.update(b"input\0" + named(path).encode() + b"\0" + file_digest(path).encode() + b"\0")
    for path in args.outputs:
        key.update(b"output\0" + named(path).encode() + b"\0")
    return key.hexdigest()


def trim(root):
    entries = []
    for shard in os.listdir(root):
        shard_dir = os.path.join(root, shard)
        if len(shard) == 2 and os.path.isdir(shard_dir):
            for name in os.listdir(shard_dir):
                entry = os.path.join(shard_dir, name)
                try:
                    entries.append((os.stat(entry).st_mtime, entry))
                except OSError:
                    pass
    if len(entries) > KEEP_ENTRIES:
        entries.sort()
        for _, entry in entries[: len(entries) - KEEP_ENTRIES * 3 // 4]:
            shutil.rmtree(entry, ignore_errors=True)


def main():
    argv = sys.argv[1:]
    if "--" not in argv:
        sys.exit("shader_cache.py: no commands after --")
    split = argv.index("--")
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build-root", required=True)
    parser.add_argument("--inputs", nargs="+", required=True)
    parser.add_argument("--outputs", nargs="+", required=True)
    args = parser.parse_args(argv[:split])
    commands = [[]]
    for word in argv[split + 1:]:
        if word == "--then":
            commands.append([])
        else:
            commands[-1].append(word)

    root = cache_dir()
    key = key_of(args, commands)
    entry = os.path.join(root, key[:2], key[2:])
    stored = [os.path.join(entry, str(i)) for i in range(len(args.outputs))]
    if all(os.path.isfile(path) for path in stored):
        for source, output in zip(stored, args.outputs):
            temporary = output + ".cached"
            shutil.copyfile(source, temporary)
            os.replace(temporary, output)
        os.utime(entry)
        return 0

    for command in commands:
        status = subprocess.call(command)
        if status != 0:
            return status

    try:
        os.makedirs(os.path.dirname(entry), exist_ok=True)
        staging = tempfile.mkdtemp(prefix=key[2:] + ".", dir=os.path.dirname(entry))
        for i, output in enumerate(args.outputs):
            shutil.copyfile(output, os.path.join(staging, str(i)))
        try:
            os.rename(staging, entry)
        except OSError:  # another build stored the same entry meanwhile
            shutil.rmtree(staging, ignore_errors=True)
        trim(root)
    except OSError as error:  # the build goes on without the cache
        print("shader_cache.py: not stored: %s" % error, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
