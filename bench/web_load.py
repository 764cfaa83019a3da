#!/usr/bin/env python3
"""The web page's load over a slow link: the time from navigation to readable
text (the page's first contentful paint: its name and the progress of the
download) and to the start-up box (the program running), in headless Chromium
with the network throttled by the browser, the files served as tools/web.sh
serves them (compressed where the browser takes it).

bench/run.sh --web-load builds the web build and runs this with Debian's
Python (Selenium).
Usage: bench/web_load.py --site WEB_SITE [--runs N] [--latency MS] [--kbits K]
"""
import argparse
import os
import statistics
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests", "web"))
import browser  # noqa: E402


def one_load(site, latency, bits):
    with browser.Page(site=site, network=(latency, bits)) as page:
        page.wait_box()
        return page.js("""(() => {
            const paint = performance.getEntriesByName('first-contentful-paint')[0];
            const wasm = performance.getEntriesByType('resource')
                .find((entry) => entry.name.endsWith('.wasm'));
            return {text: paint ? paint.startTime : window.loadingShownAt,
                    box: shellViewer.firstBoxAt,
                    wasmBytes: wasm ? wasm.transferSize : null,
                    wasmDecoded: wasm ? wasm.decodedBodySize : null};
        })()""")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--latency", type=float, default=150, help="milliseconds each way")
    parser.add_argument("--kbits", type=float, default=1600, help="kbit/s each way")
    options = parser.parse_args()
    loads = [one_load(options.site, options.latency, options.kbits * 1000)
             for _ in range(options.runs)]
    print(f"The page over {options.kbits:g} kbit/s with {options.latency:g} ms latency, "
          f"{options.runs} loads, medians:")
    print(f"  readable text (first contentful paint) {statistics.median(l['text'] for l in loads):7.0f} ms")
    print(f"  the start-up box (the program running)  {statistics.median(l['box'] for l in loads):7.0f} ms")
    print(f"  WebAssembly sent: {loads[0]['wasmBytes'] / 1e3:.0f} kB "
          f"({loads[0]['wasmDecoded'] / 1e3:.0f} kB unpacked)")


if __name__ == "__main__":
    main()
