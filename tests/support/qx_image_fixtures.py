"""Picture files written by tools nobody here wrote (PIL and ImageMagick),
and each file's own pixels as those tools read them back.

Usage: qx_image_fixtures.py FOLDER

For every file F it writes into FOLDER:
  F        the file
  F.rgba   its pixels as `convert F rgba:-` gives them (width x height x 4)
  F.idx    for palette pictures: PIL's indices (width x height)
  F.pal    for palette pictures: PIL's palette, red, green, blue triplets
TGA pixels come from PIL: ImageMagick 6.9.11 reads and writes TGA rows
top first whatever the descriptor's origin bit says, so its TGA files are
written with -orient TopLeft, the one order it labels truly, and the
bottom-first files come from PIL.
Prints one line per file: name width height.
"""
import os
import random
import subprocess
import sys

from PIL import Image

folder = sys.argv[1]
os.chdir(folder)
rng = random.Random(17)


def photo(w, h, mode="RGB"):
    """Gradients, flat areas and grain."""
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            if (x // 8 + y // 8) % 3 == 0:
                px[x, y] = (40, 90, 200)
            else:
                px[x, y] = ((x * 7 + rng.randrange(4)) & 255, (y * 5) & 255, (x * y) & 255)
    return im.convert(mode) if mode != "RGB" else im


def palette(w, h, colours=256):
    """Random indices over a random palette of the given length."""
    im = Image.new("P", (w, h))
    im.putdata([rng.randrange(colours) for _ in range(w * h)])
    im.putpalette([rng.randrange(256) for _ in range(3 * colours)])
    return im


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def reference(name, indexed):
    rgba = subprocess.run(["convert", name, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    open(name + ".rgba", "wb").write(rgba)
    im = Image.open(name)
    if name.endswith(".tga"):
        open(name + ".rgba", "wb").write(im.convert("RGBA").tobytes())
    if indexed:
        open(name + ".idx", "wb").write(bytes(im.getdata()))
        open(name + ".pal", "wb").write(bytes(im.getpalette()))
    print(name, im.size[0], im.size[1])


# ---- GIF ----
palette(37, 23).save("pil_plain.gif", interlace=False)
palette(37, 23).save("pil_interlaced.gif", interlace=True)
# Comment and graphic control extension holding 0x2C (delay 44 cs,
# transparent index 44) before the picture.
palette(40, 30).save("pil_extensions.gif", comment=b",,,, ,", transparency=44, duration=440)
palette(300, 200).save("pil_noise.gif")  # fills the code table: 12-bit codes and clear codes
photo(61, 47).save("photo.png")
convert("photo.png", "-colors", "200", "+interlace", "im_plain.gif")
convert("photo.png", "-colors", "64", "-interlace", "GIF", "im_interlaced.gif")
palette(320, 240).save("noise.png")
convert("noise.png", "im_noise.gif")
# The global table moved into the picture's local table.
g = bytearray(open("pil_plain.gif", "rb").read())
n = 3 * (2 << (g[10] & 7))
table = g[13:13 + n]
flags = g[10] & 7
g[10] &= 0x7F
del g[13:13 + n]
at = g.index(b"\x2c", 13)
g[at + 9] |= 0x80 | flags
g[at + 10:at + 10] = table
open("local_table.gif", "wb").write(g)
for f in ["pil_plain.gif", "pil_interlaced.gif", "pil_extensions.gif", "pil_noise.gif", "im_plain.gif",
          "im_interlaced.gif", "im_noise.gif", "local_table.gif"]:
    reference(f, True)

# ---- TGA ----
palette(33, 21).save("pil_palette_bottom.tga")
palette(33, 21).save("pil_palette_top_rle.tga", orientation=1, rle=True)
photo(35, 19).save("pil_rgb_bottom.tga")
photo(35, 19).save("pil_rgb_top_rle.tga", orientation=1, rle=True)
photo(35, 19, "RGBA").save("pil_rgba_rle.tga", rle=True)
convert("photo.png", "-orient", "TopLeft", "-compress", "none", "im_rgb.tga")
convert("photo.png", "-orient", "TopLeft", "-compress", "RLE", "im_rgb_rle.tga")
convert("photo.png", "-colors", "100", "-type", "palette", "-orient", "TopLeft", "im_palette.tga")
for f in ["pil_palette_bottom.tga", "pil_palette_top_rle.tga", "im_palette.tga"]:
    reference(f, True)
# Grey: one byte a pixel, image types 3 and 11 (the usual height maps).
photo(35, 19, "L").save("pil_grey.tga")
photo(35, 19, "L").save("pil_grey_top_rle.tga", orientation=1, rle=True)
convert("photo.png", "-type", "Grayscale", "-depth", "8", "-orient", "TopLeft", "-compress", "none", "im_grey.tga")
for f in ["pil_rgb_bottom.tga", "pil_rgb_top_rle.tga", "pil_rgba_rle.tga", "im_rgb.tga", "im_rgb_rle.tga",
          "pil_grey.tga", "pil_grey_top_rle.tga", "im_grey.tga"]:
    reference(f, False)

# ---- BMP ----
palette(31, 17).save("pil_8.bmp")
photo(31, 17).save("pil_24_odd.bmp")
convert("photo.png", "-type", "truecolor", "im_24_v5.bmp")
palette(31, 17, 40).save("pil_8_short.bmp")  # 40 entries: colours used 40
convert("photo.png", "-colors", "40", "-type", "palette", "-compress", "none", "bmp3:im_8.bmp")
convert("photo.png", "-define", "bmp:subtype=RGB565", "im_16_565.bmp")
convert("photo.png", "-define", "bmp:subtype=RGB555", "im_16_555.bmp")
# Top-down: the same rows stored top first under a negative height.
b = bytearray(open("pil_24_odd.bmp", "rb").read())
off = int.from_bytes(b[10:14], "little")
w, h = 31, 17
stride = (w * 3 + 3) // 4 * 4
rows = [b[off + y * stride:off + (y + 1) * stride] for y in range(h)]
b[22:26] = (-h).to_bytes(4, "little", signed=True)
b[off:] = b"".join(reversed(rows))
open("topdown.bmp", "wb").write(b)
for f in ["pil_8.bmp", "pil_8_short.bmp", "im_8.bmp"]:
    reference(f, True)
# 32 bits: a V5 header with alpha and colour masks (the converters'
# default), a V4 one, and the plain form with alpha in each pixel's fourth
# byte.
photo(31, 17).convert("RGBA").save("alpha.png")
a = Image.open("alpha.png")
a.putalpha(Image.linear_gradient("L").resize((31, 17)))
a.save("alpha.png")
convert("alpha.png", "im_32_v5.bmp")
# The V4 header is the V5 one without its last 16 bytes.
b = bytearray(open("im_32_v5.bmp", "rb").read())
assert int.from_bytes(b[14:18], "little") == 124
del b[14 + 108:14 + 124]
b[14:18] = (108).to_bytes(4, "little")
b[10:14] = (int.from_bytes(b[10:14], "little") - 16).to_bytes(4, "little")
b[2:6] = len(b).to_bytes(4, "little")
open("v4_32.bmp", "wb").write(b)
a.save("pil_32.bmp")
for f in ["pil_24_odd.bmp", "im_24_v5.bmp", "im_16_565.bmp", "im_16_555.bmp", "topdown.bmp", "im_32_v5.bmp",
          "v4_32.bmp", "pil_32.bmp"]:
    reference(f, False)

# ---- PCX ----
palette(29, 15).save("pil_odd.pcx")  # rows padded to an even byte count
convert("photo.png", "-colors", "128", "-type", "palette", "im_8.pcx")
for f in ["pil_odd.pcx", "im_8.pcx"]:
    reference(f, True)
photo(20, 10).save("pil_24.pcx")  # three planes
print("pil_24.pcx 20 10")

# ---- DDS ----
convert("-size", "30x18", "gradient:red-blue", "-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0",
        "im_dxt1.dds")
convert("photo.png", "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel", "-define", "dds:compression=dxt5",
        "-define", "dds:mipmaps=0", "im_dxt5.dds")
for f in ["im_dxt1.dds", "im_dxt5.dds"]:
    rgba = subprocess.run(["convert", f, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    open(f + ".rgba", "wb").write(rgba)
    print(f, *subprocess.run(["identify", "-format", "%w %h", f], check=True, capture_output=True,
                             text=True).stdout.split())
