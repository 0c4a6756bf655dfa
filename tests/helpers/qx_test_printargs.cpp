// A program for the tests that start processes: prints the arguments it was
// started with, one per line, and keeps them in "printargs.out" of its
// current directory, each followed by a zero byte. The file is written under
// another name and renamed, so a test that waits for it never reads half.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  std::string kept;
  for (int i = 0; i < argc; ++i) {
    std::printf("argv[%d]=%s\n", i, argv[i]);
    kept += argv[i];
    kept.push_back('\0');
  }
  std::fflush(stdout);
  std::FILE* f = std::fopen("printargs.out.part", "wb");
  if (!f) return 1;
  bool written = std::fwrite(kept.data(), 1, kept.size(), f) == kept.size();
  written = std::fclose(f) == 0 && written;
  if (!written || std::rename("printargs.out.part", "printargs.out") != 0) return 1;
  return 0;
}
