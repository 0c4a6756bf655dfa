// qx_makeeng3dtables: writes the 3D maths' trigonometric and arctangent
// tables as C++ source, so that the engine carries them as constant data.
//
//   qx_makeeng3dtables <output.cpp>
//
// Sine, cosine and tangent entries are the double-precision values rounded to
// six decimal places, then stored as single floats (written as hexadecimal
// float literals, so the compiler reads back exactly these bits). The
// arctangent tables hold angle units (8192 per turn) with the single-float
// factor 1303.7983 per radian. This tool links nothing of the engine: the
// engine needs its output to build.
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kpi = 3.14159265358979323846;
const double kunits = static_cast<double>(1303.7983f);

float sixdecimals(double v) { return static_cast<float>(std::round(v * 1e6) / 1e6); }

bool floats(std::FILE* f, const char* name, int count, float (*entry)(int)) {
  std::fprintf(f, "const float %s[%d] = {\n", name, count);
  for (int i = 0; i < count; ++i) std::fprintf(f, "    %a,%s", static_cast<double>(entry(i)), i % 4 == 3 ? "\n" : "");
  std::fprintf(f, "};\n\n");
  return !std::ferror(f);
}

bool ints(std::FILE* f, const char* name, int count, int (*entry)(int)) {
  std::fprintf(f, "const int32_t %s[%d] = {\n", name, count);
  for (int i = 0; i < count; ++i) std::fprintf(f, "    %d,%s", entry(i), i % 8 == 7 ? "\n" : "");
  std::fprintf(f, "};\n\n");
  return !std::ferror(f);
}

float cosentry(int i) { return sixdecimals(std::cos(2 * kpi * i / 8192)); }
float sinentry(int i) { return sixdecimals(std::sin(2 * kpi * i / 8192)); }
// Entry i is the tangent of i - 2048 units; the quarter turn back has no
// finite tangent and keeps the value the tables always held there.
float tanentry(int i) { return i == 0 ? -1.6331778e16f : sixdecimals(std::tan(2 * kpi * (i - 2048) / 8192)); }
int firstentry(int i) { return static_cast<int>(std::lround(std::atan(i / 2048.0) * kunits)); }
int secondentry(int i) { return static_cast<int>(std::atan(1 + i / 64.0) * kunits); }
int thirdentry(int i) { return static_cast<int>(std::atan(16 + i * 63 / 16.0) * kunits); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qx_makeeng3dtables <output.cpp>\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(f, "// Written by qx_makeeng3dtables: the 3D maths' tables.\n#include \"qx_trigtable.h\"\n\n");
  bool ok = floats(f, "qx_eng3d_costable", 8192, cosentry) && floats(f, "qx_eng3d_sintable", 8192, sinentry) &&
            floats(f, "qx_eng3d_tantable", 4096, tanentry) && ints(f, "qx_eng3d_arctantable1", 2049, firstentry) &&
            ints(f, "qx_eng3d_arctantable2", 960, secondentry) && ints(f, "qx_eng3d_arctantable3", 256, thirdentry);
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "qx_makeeng3dtables: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
