"""Pages for tests themselves and the update host (no fixed meaning on a receiver).

/__requests (no login): the request record as JSON; ?clear=1 empties it.
/__data?set=<JSON object> (no login): merges top-level keys into the data set while the receiver runs.
/__bytes?hex=C3A4 / ?n=2048: raw bytes. /__stall?seconds=N&head=TEXT: TEXT, then nothing for N seconds.
/QuillhavenSuite/UpdateQHS.php (no login): the update host's answer (tvlist "update_answer").
"""

import json
import time

from receiverlib import firmware
from receiverlib.registry import Response


def requests_page(request, state):
    if request.arg("clear") == "1":
        state.clear_requests()
        return Response("[]", content_type="application/json")
    return Response(json.dumps(state.requests(), ensure_ascii=False), content_type="application/json")


def set_data(request, state):
    values = json.loads(request.arg("set", "{}"))
    with state.lock:
        state.data.update(values)
    return Response("OK")


def bytes_page(request, state):
    if request.arg("hex"):
        return Response(bytes.fromhex(request.arg("hex")), content_type="application/octet-stream")
    n = int(request.arg("n", "0"))
    pattern = bytes(range(32, 127))
    return Response((pattern * (n // len(pattern) + 1))[:n], content_type="application/octet-stream")


def stall_page(request, state):
    seconds = float(request.arg("seconds", "120"))
    head = request.arg("head", "partial").encode("utf-8")

    def produce(out):
        out.write(head)
        out.flush()
        time.sleep(seconds)

    return Response(stream=produce, content_type="text/html")


def update(request, state):
    answer = firmware.failure(state, "update")
    if answer is not None:
        return answer
    return Response(firmware.settings(state)["update_answer"], content_type="text/html")


def register(registry):
    registry.page("/__requests", requests_page, auth=False)
    registry.page("/__data", set_data, auth=False)
    registry.page("/__bytes", bytes_page)
    registry.page("/__stall", stall_page)
    registry.page("/QuillhavenSuite/UpdateQHS.php", update, auth=False)
