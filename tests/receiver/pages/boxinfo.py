"""The box-information page and the image-information page that some firmware images serve."""

from xml.sax.saxutils import escape

from receiverlib.registry import NotFound, Response


def _element(name, value):
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


def boxinfo(request, state):
    with state.lock:
        info = dict(state.data.get("boxinfo", {}))
    body = "".join(_element(k, v) for k, v in info.items())
    return Response('<?xml version="1.0" encoding="UTF-8"?>\n<boxinfo>%s</boxinfo>\n' % body,
                    content_type="text/xml; charset=utf-8")


def image_info(request, state):
    with state.lock:
        info = state.data.get("image_info")
    if not info:
        raise NotFound()
    body = "".join(_element(k, v) for k, v in info.items())
    return Response('<?xml version="1.0" encoding="UTF-8"?>\n<ImageInfo>%s</ImageInfo>\n' % body,
                    content_type="text/xml; charset=utf-8")


def register(registry):
    registry.page("/xml/boxinfo", boxinfo)
    registry.page("/getImageInfo", image_info)
