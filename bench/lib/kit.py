"""What the benchmarks take from the test kit (tests/kit): the one place that knows where the kit
lives and which of its modules holds what."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "kit"))

from demo_client import DemoService, is_beacon, request_path, request_query  # noqa: E402,F401
from desktop_sessions import XSession  # noqa: E402,F401
from processes import run  # noqa: E402,F401
from procfs import (CpuMeter, command_line, open_fds, private_kib, process_name,  # noqa: E402,F401
                    sharing_processes, stat, total_pss_kib)
from program import Kelvora, service_host  # noqa: E402,F401
from waiting import wait_until  # noqa: E402,F401
