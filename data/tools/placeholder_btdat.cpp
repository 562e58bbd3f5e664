// Writes a BT.DAT of 110 empty records (row 0, no text) until the lesson text exists.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) return 1;
  unsigned char rec[75] = {};
  for (int i = 0; i < 110; ++i) std::fwrite(rec, 1, sizeof rec, f);
  return std::fclose(f) == 0 ? 0 : 1;
}
