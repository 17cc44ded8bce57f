"""Waiting for a condition: the one poll loop of the test kit."""

import time


class WaitTimeout(AssertionError):
    pass


def wait_until(fn, timeout, interval=0.05, message=None):
    """Calls fn until it returns something truthy; returns that value or raises WaitTimeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() >= deadline:
            what = message or getattr(fn, "__name__", "condition")
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for: {what} "
                              f"(last value: {value!r})")
        time.sleep(interval)
