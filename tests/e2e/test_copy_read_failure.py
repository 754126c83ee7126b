"""Sources whose reads fail, on a small read-only filesystem served from this
process through the kernel's user-space filesystem device: a file that fails
after its first buffer-full, and one that fails at once."""

import ctypes
import os
import struct
import subprocess
import threading
import time
import unittest

from harness import FAILED, CopyTestCase, counted

CHUNK = 59904  # one buffer-full of the copy command
MEDIA_ERROR = b"Physical Media Error\r\n"
STAMP = int(time.mktime((2001, 3, 7, 13, 45, 58, 0, 0, -1)))

# The kernel's request codes and the replies this filesystem gives.
LOOKUP, FORGET, GETATTR, OPEN, READ, STATFS, RELEASE = 1, 2, 3, 14, 15, 17, 18
GETXATTR, LISTXATTR, FLUSH, INIT, OPENDIR, READDIR, RELEASEDIR = 22, 23, 25, 26, 27, 28, 29
INTERRUPT, DESTROY, BATCH_FORGET = 36, 38, 42
ENOENT, EIO, ENOSYS, ENODATA = 2, 5, 38, 61
FOPEN_DIRECT_IO = 1  # every read reaches the filesystem with the size asked for
IN_HEADER = struct.Struct("<IIQQIIII")
OUT_HEADER = struct.Struct("<IiQ")
ROOT = 1


class FailingMedia:
    """Files given as (name, bytes, offset from which every read fails)."""

    def __init__(self, mountpoint, files):
        self.files = {}
        for node, (name, data, fails_at) in enumerate(files, ROOT + 1):
            self.files[node] = (name, data, fails_at)
        self.fd = os.open("/dev/fuse", os.O_RDWR)
        libc = ctypes.CDLL(None, use_errno=True)
        options = "fd=%d,rootmode=40000,user_id=0,group_id=0" % self.fd
        if libc.mount(b"failing-media", mountpoint.encode(), b"fuse", 0, options.encode()) != 0:
            err = ctypes.get_errno()
            os.close(self.fd)
            raise OSError(err, os.strerror(err))
        self.mountpoint = mountpoint
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def close(self):
        subprocess.run(["umount", "-l", self.mountpoint])
        self.thread.join(10)
        os.close(self.fd)

    def attr(self, node):
        if node == ROOT:
            mode, size, nlink = 0o40755, 0, 2
        else:
            mode, size, nlink = 0o100644, len(self.files[node][1]), 1
        return struct.pack("<QQQQQQIIIIIIIIII", node, size, (size + 511) // 512, STAMP, STAMP,
                           STAMP, 0, 0, 0, mode, nlink, 0, 0, 0, 4096, 0)

    def reply(self, unique, error=0, payload=b""):
        os.write(self.fd, OUT_HEADER.pack(OUT_HEADER.size + len(payload), -error, unique)
                 + payload)

    def serve(self):
        while True:
            try:
                request = os.read(self.fd, 1 << 20 | 1 << 12)
            except OSError:
                return  # unmounted
            _, opcode, unique, node, _, _, _, _ = IN_HEADER.unpack_from(request)
            body = request[IN_HEADER.size:]
            if opcode in (FORGET, BATCH_FORGET, INTERRUPT):
                continue
            try:
                error, payload = self.answer(opcode, node, body)
            except Exception:  # a request this filesystem does not expect
                error, payload = EIO, b""
            try:
                self.reply(unique, error, payload)
            except OSError:
                pass  # the request was interrupted
            if opcode == DESTROY:
                return

    def answer(self, opcode, node, body):
        if opcode == INIT:
            return 0, struct.pack("<IIIIHHIIHHI7I", 7, 31, 0, 0, 16, 12, 1 << 17, 1, 32, 0, 0,
                                  *[0] * 7)
        if opcode == LOOKUP:
            name = body.split(b"\0")[0].decode()
            for child, (child_name, _, _) in self.files.items():
                if node == ROOT and child_name == name:
                    return 0, struct.pack("<QQQQII", child, 0, 1, 1, 0, 0) + self.attr(child)
            return ENOENT, b""
        if opcode == GETATTR:
            return 0, struct.pack("<QII", 1, 0, 0) + self.attr(node)
        if opcode in (OPEN, OPENDIR):
            return 0, struct.pack("<QII", node, FOPEN_DIRECT_IO if opcode == OPEN else 0, 0)
        if opcode == READ and node != ROOT:
            _, offset, size = struct.unpack_from("<QQI", body)
            _, data, fails_at = self.files[node]
            if offset >= fails_at:
                return EIO, b""
            return 0, data[offset:min(offset + size, fails_at)]
        if opcode == READDIR:
            _, offset, size = struct.unpack_from("<QQI", body)
            entries = [(ROOT, "."), (ROOT, "..")] + [(n, f[0]) for n, f in self.files.items()]
            listing = b""
            for index in range(offset, len(entries)):
                child, name = entries[index]
                name = name.encode()
                entry = struct.pack("<QQII", child, index + 1, len(name), 4 if child == ROOT
                                    else 8) + name
                entry += b"\0" * (-len(entry) % 8)
                if len(listing) + len(entry) > size:
                    break
                listing += entry
            return 0, listing
        if opcode in (RELEASE, RELEASEDIR, FLUSH, DESTROY):
            return 0, b""
        if opcode == STATFS:
            return 0, struct.pack("<QQQQQIIII6I", 0, 0, 0, 0, 0, 512, 255, 512, 0, *[0] * 6)
        if opcode in (GETXATTR, LISTXATTR):
            return ENODATA, b""
        return ENOSYS, b""


class ReadFailures(CopyTestCase):

    def setUp(self):
        super().setUp()
        if not os.path.exists("/dev/fuse"):
            self.skipTest("no user-space filesystem device here")
        self.big = bytes(range(256)) * ((CHUNK + 512) // 256)
        mountpoint = self.path("media")
        os.mkdir(mountpoint)
        try:
            media = FailingMedia(mountpoint, [("big", self.big, CHUNK), ("bad", b"bad", 0)])
        except OSError as error:
            self.skipTest("cannot mount a user-space filesystem here: %s" % error)
        self.addCleanup(media.close)

    def test_read_failing_part_way(self):
        # The destination keeps the first buffer-full, with the source's
        # stamp, and counts.
        self.assertOutput(self.run_copy("media/big", "b"), MEDIA_ERROR + counted(1), FAILED)
        self.assertEqual(self.read("b"), self.big[:CHUNK])
        self.assertEqual(os.stat(self.path("b")).st_mtime, STAMP)
        self.assertEqual(sorted(os.listdir(self.dir)), ["b", "media"])

    def test_read_failing_at_once_creates_nothing(self):
        self.write("c", b"kept")
        self.assertOutput(self.run_copy("media/bad", "b"), MEDIA_ERROR + counted(0), FAILED)
        self.assertOutput(self.run_copy("media/bad", "c"), MEDIA_ERROR + counted(0), FAILED)
        self.assertEqual(sorted(os.listdir(self.dir)), ["c", "media"])
        self.assertEqual(self.read("c"), b"kept")


    def test_walk_goes_on_past_unreadable_files(self):
        os.mkdir(self.path("out"))
        self.assertOutput(self.run_copy("media/*.*", "out"),
                          b"MEDIA/BAD\r\r\n" + MEDIA_ERROR + b"MEDIA/BIG\r\r\n" + MEDIA_ERROR
                          + counted(1), FAILED)
        self.assertEqual(os.listdir(self.path("out")), ["big"])
        self.assertEqual(self.read("out/big"), self.big[:CHUNK])

if __name__ == "__main__":
    unittest.main()
