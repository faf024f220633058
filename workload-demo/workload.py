"""The sample workload of Pallinor's Get Started page: prints a numbered line every second until stopped."""

import signal
import sys
import time


def main() -> int:
    # A stop from the runtime ends the loop cleanly instead of with a trace.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    count = 0
    while True:
        count += 1
        print(f"workload-demo: tick {count}", flush=True)
        time.sleep(1)


if __name__ == "__main__":
    sys.exit(main())
