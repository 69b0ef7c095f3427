"""Pages for tests themselves (no login): the request record, raw bytes, slow and stalling answers."""

import json
import time

from receiverlib.registry import Response


def requests_page(request, state):
    if request.arg("clear") == "1":
        state.clear_requests()
        return Response("[]", content_type="application/json")
    return Response(json.dumps(state.requests(), ensure_ascii=False), content_type="application/json")


def bytes_page(request, state):
    """/__bytes?hex=C3A4 answers those bytes; /__bytes?n=2048 answers n bytes of a repeating pattern."""
    if request.arg("hex"):
        return Response(bytes.fromhex(request.arg("hex")), content_type="application/octet-stream")
    n = int(request.arg("n", "0"))
    pattern = bytes(range(32, 127))
    return Response((pattern * (n // len(pattern) + 1))[:n], content_type="application/octet-stream")


def stall_page(request, state):
    """/__stall?seconds=N&head=TEXT: sends TEXT, then nothing for N seconds, then closes."""
    seconds = float(request.arg("seconds", "120"))
    head = request.arg("head", "partial").encode("utf-8")

    def produce(out):
        out.write(head)
        out.flush()
        time.sleep(seconds)

    return Response(stream=produce)


def register(registry):
    registry.page("/__requests", requests_page, auth=False)
    registry.page("/__bytes", bytes_page)
    registry.page("/__stall", stall_page)
