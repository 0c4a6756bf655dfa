"""An independent reference for the scene importers' rules.

Written from the description of the formats, not from the engine's code:
the presets read from the settings, the naming rule, the five steps that
turn a channel's shader name into a render type, the OBJ axes and texture
coordinates, the fan of a polygon, and the lines the AXA writer writes for a
scene (given as JSON: slots, objects with points and faces as the scene's
getters answer them).
"""
import json
import sys
from decimal import Decimal, ROUND_DOWN

import numpy as np

RENDER = [
    ("null", "nl"), ("wire", "wr"), ("flat", "f"), ("flattrans", "ft"), ("flatadd", "fa"), ("flatsub", "fs"),
    ("flatmul", "fu"), ("gour", "g"), ("gourtrans", "gt"), ("gouradd", "ga"), ("goursub", "gs"), ("gourmul", "gu"),
    ("map", "m"), ("maptrans", "mt"), ("mapadd", "ma"), ("mapsub", "ms"), ("mapmul", "mu"), ("mapbinary", "mb"),
    ("mapalpha", "mh"), ("gourmap", "gm"), ("gourmaptrans", "gmt"), ("gourmapadd", "gma"), ("gourmapsub", "gms"),
    ("gourmapmul", "gmu"), ("gourmapbinary", "gmb"), ("gourmapalpha", "gmh"), ("envbumpmap", "ebpm"),
    ("envbumptrans", "ebpt"), ("envbumpadd", "ebpa"), ("envbumpsub", "ebps"), ("envbumpmul", "ebpu"),
    ("parallaxmap", "prxm"), ("parallaxtrans", "prxt"), ("parallaxadd", "prxa"), ("parallaxsub", "prxs"),
    ("parallaxmul", "prxu"),
]


def _index(name, which):
    for i, pair in enumerate(RENDER):
        if pair[which].lower() == name.lower():
            return i
    return -1


def resolve_shader(shader, material=None):
    """The short name a channel keeps; material is the material's name for
    the first channel of a material, None otherwise."""
    t = _index(shader, 1)
    if t < 0:
        t = _index(shader, 0)
    if t < 0 and "_" in shader:
        t = _index(shader.split("_", 1)[0], 1)
    if t < 0 and material is not None:
        t = _index(material, 0)
        if t < 0 and "_" in material:
            t = _index(material.split("_", 1)[0], 1)
    return RENDER[t if t >= 0 else 2][1]


def center_flags(value):
    """(xyz, y, pivot) from importer_center."""
    choice = {"no": (0, 0, 0), "xyz": (1, 0, 0), "y": (0, 1, 0), "pivot": (0, 0, 1)}
    return choice.get((value or "").lower(), (0, 0, 0))


def compression(value):
    return {"rgb": 0, "paletted": 1, "qxtc": 2, "dct": 3}.get((value or "").lower(), 0)


def scene_name(name, source):
    if name.lower() in ("", "blenderscene", "gmaxscene"):
        base = source.replace("\\", "/").rsplit("/", 1)[-1]
        return base.split(".", 1)[0]
    return name


def obj_point(a, b, c):
    return (np.float32(a), np.float32(-c), np.float32(b))


def obj_pair(u, v):
    return (np.float32(u) * np.float32(256), (np.float32(1) - np.float32(v)) * np.float32(256))


def fan(n):
    return [(0, j + 1, j + 2) for j in range(n - 2)]


def floattodec(v):
    """Five digits after the point, cut (for values the tests keep short)."""
    d = Decimal(float(np.float32(v))).quantize(Decimal("0.00001"), rounding=ROUND_DOWN)
    text = format(d, "f")
    return "-" + text.lstrip("-") if text.startswith("-") and d != 0 else text.lstrip("-")


def quote(text):
    return '"' + text.replace('"', '""') + '"'


SCENE_LINES = [
    "scene_welding(1)", "scene_ngonify(2)", "scene_octree(1)", "scene_weldingsize(256)", "scene_xyzcenter(1)",
    "scene_ycenter(0)", "scene_pivotcenter(0)", "scene_texturecompression(1)", "scene_lightraytracing(1)",
    "scene_lightmap(0)", "scene_multiplicativelightmap(0)", "scene_lightradiosity(0)", "scene_fastradiosity(1)",
    "scene_scale(256)", "scene_lightmapsize(512)", "scene_lightmapintensity(192)", "scene_radiosityitreration(1)",
    "scene_radiosityradius(4)", "scene_radiosityattenuation(32)", "scene_cameraspeed(256)",
    "scene_quaternspeed(256)", "scene_morphspeed(256)", "scene_ambientlight(0,0,0)", "scene_releaselight(1)",
    "scene_releasefirstframe(0)",
]

MATERIAL_LINES = [
    "material_collisionid(0x0)", "material_hidden(0)", "material_lod(0)", "material_zlimit(0)",
    "material_twosided(0)", "material_smoothlight(0)", "material_simplelight(0)", "material_sprite(0)",
    "material_facemap(0)", "material_cubemap(0)", "material_spheremap(0)", "material_refmap(0)",
    "material_envlight(0)", "material_envmap(0)", "material_mirrormap(0)", "material_mipmap(1)",
    "material_dynamic(0)", "material_animblock(0,256,0,0)", "material_animscroll(0,256,0,0)",
]


def axa_lines(scene):
    """The AXA script of a scene given as JSON."""
    out = ["axa_start()", "", "axa_usefield(1)", "", "scene(%s)" % quote(scene["name"])] + SCENE_LINES
    for slot in scene["slots"]:
        out += ["material(%s)" % quote(slot), "material_channel(%s,\"\",255,255,255,255)" % quote(slot + ".tga"),
                'material_parent("")'] + MATERIAL_LINES
    for o in scene["objects"]:
        p = o["params"]
        out += ["", "object(%s,%s)" % (quote(o["name"]), ",".join(floattodec(v) for v in o["pos"])),
                'object_parent("")', "object_collisionid(0x%08x)" % (p["collisionid"] & 0xFFFFFFFF),
                "object_hidden(%d)" % p["hidden"], "object_lod(%d)" % p["lod"], "object_zlimit(%d)" % p["zlimit"],
                "object_twosided(0)", "object_smoothlight(%d)" % p["smoothlight"],
                "object_simplelight(%d)" % p["simplelight"], "object_sprite(%d)" % p["sprite"],
                "object_facemap(0)", "object_cubemap(0)", "object_spheremap(0)", "object_refmap(%d)" % p["refmap"],
                "object_envlight(%d)" % p["envlight"], "object_envmap(%d)" % p["envmap"],
                "object_mirrormap(%d)" % p["mirrormap"]]
        out += ["vertex(%s)" % ",".join(floattodec(v) for v in pt) for pt in o["points"]]
        for f in o["faces"]:
            for tri in fan(len(f["corners"])):
                out.append('face_indexed(%s,"")' % ",".join(str(f["corners"][c]) for c in tri))
                out.append("face_color(," + ",".join(str(v) for c in tri for v in f["colours"][c]) + ")")
                for ch in f["channels"]:
                    uv = ",".join(floattodec(v) for c in tri for v in ch["uv"][c])
                    slot = ch["slot"]
                    bitmap = scene["slots"][slot] if 0 <= slot < len(scene["slots"]) else ""
                    shader = RENDER[ch["render"]][0] if 0 <= ch["render"] < len(RENDER) else ""
                    out.append("face_channel(%s,%s,%s,%s)" % (uv, ",".join(str(v) for v in ch["argb"]),
                                                                quote(bitmap), quote(shader)))
                out.append("face_twosided(%d)" % (f["flags"] & 1))
    out += ["", "axa_end()"]
    return "".join(line + "\n" for line in out)


if __name__ == "__main__":
    sys.stdout.write(axa_lines(json.load(sys.stdin)))
