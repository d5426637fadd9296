#!/usr/bin/env python3
"""Cold start to first page load, and memory, of the shell against Debian's Chromium.

Both show the same page (src/bench/page) in one 1440x900 window on a private Xvfb: the shell
from its embedded table on app://localhost/, Chromium in --app mode from a local HTTP server.
The page requests /__loaded from its load handler; the clock stops when that request arrives
(the shell logs it with KORVA_DESKTOP_LOG_REQUESTS, the HTTP server sees it). One second later
the memory of every process of each program (the shell with WebKit's web and network
processes; Chromium with its zygotes, renderer, GPU and utility processes) is summed as PSS
(shared pages split between the processes that map them) and as RSS.

    startup_bench.py <korva-store-admin-bench> [runs] [chromium]
"""
import http.server
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

PAGE = Path(__file__).resolve().parent / "page"
SETTLE_S = 1.0
TIMEOUT_S = 60.0


def start_xvfb():
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    data = b""
    while not data.endswith(b"\n"):
        chunk = os.read(read_fd, 64)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        data += chunk
    os.close(read_fd)
    return proc, ":" + data.decode().strip()


def parents():
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        table.setdefault(ppid, []).append(int(entry))
    return table


def tree(root):
    children = parents()
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def memory_kib(pids):
    pss = rss = 0
    for pid in pids:
        try:
            for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    pss += int(line.split()[1])
                elif line.startswith("Rss:"):
                    rss += int(line.split()[1])
        except OSError:
            pass
    return pss, rss


def kill_tree(proc):
    pids = tree(proc.pid)
    for pid in reversed(pids):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except OSError:
        pass
    proc.wait()


def base_env(display):
    env = dict(os.environ)
    env.update(DISPLAY=display, GTK_A11Y="none", NO_AT_BRIDGE="1",
               DBUS_SESSION_BUS_ADDRESS="disabled:", GTK_USE_PORTAL="0")
    env.pop("WAYLAND_DISPLAY", None)
    return env


def run_shell(binary, display):
    home = tempfile.mkdtemp(prefix="korva-bench-shell-")
    env = base_env(display)
    env.update(XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               KORVA_DESKTOP_AUTO_UPDATE="0", KORVA_DESKTOP_LOG_REQUESTS="1")
    start = time.perf_counter()
    proc = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    loaded = None
    try:
        deadline = start + TIMEOUT_S
        for raw in proc.stdout:
            if raw.decode(errors="replace").strip() == "[frontend] 请求 __loaded":
                loaded = time.perf_counter() - start
                break
            if time.perf_counter() > deadline:
                break
        if loaded is None:
            raise RuntimeError("the shell did not load the page")
        time.sleep(SETTLE_S)
        pids = tree(proc.pid)
        return loaded, memory_kib(pids), len(pids)
    finally:
        kill_tree(proc)
        shutil.rmtree(home, ignore_errors=True)


class PageServer(http.server.ThreadingHTTPServer):
    def __init__(self):
        self.loaded = threading.Event()
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=str(PAGE), **kwargs)

            def do_GET(self):
                if self.path == "/__loaded":
                    server.loaded.set()
                    self.send_response(204)
                    self.end_headers()
                    return
                super().do_GET()

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)


def run_chromium(chromium, display):
    server = PageServer()
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    profile = tempfile.mkdtemp(prefix="korva-bench-chromium-")
    args = [chromium, f"--app=http://127.0.0.1:{server.server_address[1]}/",
            f"--user-data-dir={profile}", "--window-size=1440,900", "--no-first-run",
            "--no-default-browser-check", "--no-sandbox", "--disable-gpu",
            "--disable-background-networking", "--disable-component-update",
            "--password-store=basic"]
    start = time.perf_counter()
    proc = subprocess.Popen(args, env=base_env(display), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        if not server.loaded.wait(TIMEOUT_S):
            raise RuntimeError("Chromium did not load the page")
        loaded = time.perf_counter() - start
        time.sleep(SETTLE_S)
        pids = tree(proc.pid)
        return loaded, memory_kib(pids), len(pids)
    finally:
        kill_tree(proc)
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    chromium = sys.argv[3] if len(sys.argv) > 3 else "/usr/bin/chromium"
    xvfb, display = start_xvfb()
    results = {"shell": [], "chromium": []}
    try:
        # Warm the file cache for both programs, then alternate.
        run_shell(binary, display)
        run_chromium(chromium, display)
        for _ in range(runs):
            results["shell"].append(run_shell(binary, display))
            results["chromium"].append(run_chromium(chromium, display))
    finally:
        xvfb.kill()
        xvfb.wait()

    def summary(name):
        rows = results[name]
        load = statistics.median(r[0] for r in rows)
        pss = statistics.median(r[1][0] for r in rows) / 1024
        rss = statistics.median(r[1][1] for r in rows) / 1024
        procs = statistics.median(r[2] for r in rows)
        return load, pss, rss, procs

    shell = summary("shell")
    chrome = summary("chromium")
    print(f"median of {runs} cold starts each, page {PAGE}")
    print(f"{'':12}{'start→load s':>14}{'PSS MiB':>10}{'RSS MiB':>10}{'processes':>11}")
    print(f"{'shell':12}{shell[0]:14.3f}{shell[1]:10.1f}{shell[2]:10.1f}{shell[3]:11.0f}")
    print(f"{'chromium':12}{chrome[0]:14.3f}{chrome[1]:10.1f}{chrome[2]:10.1f}{chrome[3]:11.0f}")
    print(f"start-up ratio shell/chromium: {shell[0] / chrome[0]:.2f} (goal <= 1.0)")
    print(f"memory ratio shell/chromium (PSS): {shell[1] / chrome[1]:.2f} (goal <= 0.6)")
    print(f"memory ratio shell/chromium (RSS): {shell[2] / chrome[2]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
