"""Model files the console scripts import, written by the tests themselves:
a flat grid of n x n unit squares as an OBJ file and as an RTG scene."""


def objgrid(path, n, triangles=False):
    """The grid as OBJ: quads, or two triangles a square."""
    with open(path, "w") as f:
        for j in range(n + 1):
            f.write("".join("v %d 0 %d\n" % (i, j) for i in range(n + 1)))
        for j in range(n):
            for i in range(n):
                a = j * (n + 1) + i + 1
                b, c, d = a + 1, a + n + 2, a + n + 1
                f.write("f %d %d %d\nf %d %d %d\n" % (a, b, c, a, c, d) if triangles else
                        "f %d %d %d %d\n" % (a, b, c, d))


def rtggrid(path, n):
    """The same grid as an RTG scene: one object of two triangles a square."""
    with open(path, "w") as f:
        f.write("HEADER_TITLE grid\nHEADER_VERSION 1\nMATERIAL_LIST\nMATERIAL\nNAME ground\n"
                "DIFFUSE 0.5 0.5 0.5\nEND_MATERIAL_LIST\nHIERARCHY_LIST\n0 P ground\nEND_HIERARCHY_LIST\n"
                "OBJECT_START ground\nVERTEX\n")
        for j in range(n + 1):
            f.write("".join("%d 0 %d\n" % (i, j) for i in range(n + 1)))
        f.write("\nTEXCOORD\n0 0\n\nPOLYGON\n")
        for j in range(n):
            for i in range(n):
                a = j * (n + 1) + i
                b, c, d = a + 1, a + n + 2, a + n + 1
                f.write("v %d %d %d t 0 0 0 T 0\nv %d %d %d t 0 0 0 T 0\n" % (a, b, c, a, c, d))
        f.write("\nOBJECT_END\n")
