// make_flash_image: writes a synthetic firmware image for a G7 board.
//
//   make_flash_image -r A|B|E|F [-s sectors] [-b remainder-bytes]
//                    [-v major.minor.third.build] [-d builddate] [-x seed] -o file
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/flash_image.h"

namespace {

// Returns 2 so that main can hand it straight back, keeping a bad command line distinct from the 1
// of a failed write.
int Usage() {
  fprintf(stderr,
          "usage: make_flash_image -r A|B|E|F [-s sectors] [-b bytes] [-v a.b.c.build] [-d date] [-x seed] -o file\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  flashimage::Recipe recipe;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    // Each option takes a value, so a trailing one without a value ends here, before its name is
    // looked at.
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    // The length test must come first: strchr would also match the terminator of an empty value. A
    // rejected revision falls through to the final else and prints the usage.
    if (opt == "-r" && strlen(value) == 1 && strchr("ABEF", value[0])) {
      recipe.revision = value[0];
    } else if (opt == "-s") {
      // Base 0 accepts hex and octal too: 0x11 gives 17, 010 gives 8.
      recipe.sectors = static_cast<unsigned>(strtoul(value, nullptr, 0));
    } else if (opt == "-b") {
      // Wraps within one sector without adding to the sector count: 5000 becomes 904.
      recipe.remainder = static_cast<unsigned>(strtoul(value, nullptr, 0)) % 4096;
    } else if (opt == "-v") {
      unsigned v[4];
      if (sscanf(value, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) != 4) return Usage();
      for (int k = 0; k < 4; ++k) recipe.version[k] = v[k];
    } else if (opt == "-d") {
      recipe.buildDate = static_cast<uint32_t>(strtoul(value, nullptr, 0));
    } else if (opt == "-x") {
      recipe.seed = static_cast<uint32_t>(strtoul(value, nullptr, 0));
    } else if (opt == "-o") {
      out = value;
    } else {
      return Usage();
    }
  }
  // 4096 sectors is the 24-bit address space.
  if (out.empty() || recipe.sectors > 4096) return Usage();
  if (!flashimage::WriteFile(out, recipe)) {
    fprintf(stderr, "make_flash_image: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
