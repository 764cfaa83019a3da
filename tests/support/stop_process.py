"""Stopping a child process politely, then firmly."""
import subprocess


def stop_process(process, grace=5, terminate=True):
    """SIGTERM (unless it is already ending by itself: terminate=False), then
    SIGKILL when it has not ended after grace seconds."""
    if terminate and process.poll() is None:
        process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
