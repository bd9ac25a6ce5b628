#!/usr/bin/env python3
"""Runs the example on the simulators, inside tools/with-wine, and prints what the applet read.

    demo.py [option of the example...]                       a person clicks
    demo.py --robot picture.png [option of the example...]   a robot reads the screen and clicks with the pointer
"""
import os
import pathlib
import secrets
import struct
import subprocess
import sys
import tempfile
import time
import zlib

TOOLS = pathlib.Path(__file__).resolve().parent
PROGRAMS = TOOLS.parent / "build/win32/bin"
PATIENCE_SECONDS = 60

# Points of the example's client area.
SUBMIT_BUTTON = (264, 544)
OK_BUTTON = (180, 280)
BUTTON_COLOR = bytes([0xF1, 0xF5, 0xF9])
FRAME_COLOR = bytes([0x1E, 0x29, 0x3B])


def wine(*command):
    return [TOOLS / "wine-run", *command]


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def install_host_interface():
    """Does what the maker's installer would: enters the folder of ZEB.dll in the registry."""
    key = r"HKLM\SYSTEM\CurrentControlSet\Services\zeb_service"
    value = ["/v", "FILELOCALE", "/t", "REG_EXPAND_SZ", "/d", "%KIV_ZEB_DIRECTORY%"]
    subprocess.run(wine("reg", "add", key, *value, "/f"), check=True, stdout=subprocess.DEVNULL)
    os.environ["KIV_ZEB_DIRECTORY"] = windows_path(PROGRAMS / "zeb")


def write_png(ppm, path):
    _magic, size, _depth, pixels = ppm.split(b"\n", 3)
    width, height = map(int, size.split())
    rows = b"".join(b"\0" + pixels[y * width * 3 : (y + 1) * width * 3] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    chunks = chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunks)


class Robot:
    def __init__(self, example, scratch):
        self.example = example
        self.shot = scratch / "shot.ppm"
        self.places = {}
        self.picture = b""

    def look_until(self, satisfied):
        """Looks until the window satisfies the condition and has stopped changing."""
        deadline = time.monotonic() + PATIENCE_SECONDS
        while self.example.poll() is None and time.monotonic() < deadline:
            eye = subprocess.run(wine(PROGRAMS / "demo_eye.exe", windows_path(self.shot)), stdout=subprocess.PIPE)
            if eye.returncode != 0:
                continue
            lines = map(str.split, eye.stdout.decode().splitlines())
            self.places = {name: (int(x), int(y)) for name, x, y in lines}
            previous, self.picture = self.picture, self.shot.read_bytes()
            if self.picture == previous and satisfied():
                return
        sys.exit("The example did not show what the robot was waiting for.")

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1", "sleep", "0.1"], check=True)

    def click_in_window(self, x, y):
        left, top = self.places["origin"]
        self.click(left + x, top + y)

    def enter_pin(self, picture):
        pin = f"{secrets.randbelow(10**6):06}"
        self.look_until(lambda: "0" in self.places)
        untouched = self.picture
        print(f"The robot reads the shuffled pad from the screen and clicks {pin}.")
        for digit in pin:
            self.click(*self.places[digit])
        self.look_until(lambda: "0" in self.places and self.picture != untouched)
        write_png(self.picture, picture)
        self.click_in_window(*SUBMIT_BUTTON)
        return f"PIN {pin}"

    def confirm(self, picture):
        self.look_until(lambda: BUTTON_COLOR * 40 in self.picture)
        write_png(self.picture, picture)
        self.click_in_window(*OK_BUTTON)
        return "OK"

    def give_up_on_captcha(self, picture):
        """A CAPTCHA is made so that no robot can read it: this one shows it, and closes the window as a person may."""
        self.look_until(lambda: FRAME_COLOR * 40 in self.picture)
        write_png(self.picture, picture)
        print("A robot cannot read a CAPTCHA, which is what one is for. It closes the window unanswered.")
        # Without /f this asks the example's windows to close, as their close box would.
        subprocess.run(wine("taskkill", "/im", "pinpad.exe"), check=True, stdout=subprocess.DEVNULL)
        return ""


def main(options):
    picture = None
    if options[:1] == ["--robot"]:
        picture, options = pathlib.Path(options[1]), options[2:]

    install_host_interface()
    with tempfile.TemporaryDirectory() as folder:
        scratch = pathlib.Path(folder)
        log = scratch / "applet.log"
        log.touch()
        os.environ["KIV_APPLET_LOG"] = windows_path(log)

        example = subprocess.Popen(wine(PROGRAMS / "pinpad.exe", *options))
        try:
            entered = None
            if picture:
                robot = Robot(example, scratch)
                if "--captcha" in options:
                    entered = robot.give_up_on_captcha(picture)
                elif "--ok-box" in options:
                    entered = robot.confirm(picture)
                else:
                    entered = robot.enter_pin(picture)
            status = example.wait(PATIENCE_SECONDS if picture else None)
        finally:
            example.kill()
        read = log.read_text().strip()

    print(f"The applet read: {read or 'nothing'}")
    if status != 0:
        sys.exit(f"The example ended with status {status}.")
    if picture:
        if read != entered:
            sys.exit(f"That is not what was entered: {entered or 'nothing'}")
        print(f"The window is in {picture}.")


if __name__ == "__main__":
    main(sys.argv[1:])
