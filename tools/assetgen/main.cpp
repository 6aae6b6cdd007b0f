// assetgen WEB_DIST OUT_DIR: turns the built page into the program's embedded asset table.
#include <cstdio>
#include <exception>

#include "asset_builder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: assetgen WEB_DIST OUT_DIR\n");
    return 2;
  }
  try {
    constexpr int kBrotliQuality = 11;
    const auto table = qv::assetgen::build_table(qv::assetgen::collect_files(argv[1]), kBrotliQuality);
    qv::assetgen::write_table_source(table, argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "assetgen: %s\n", error.what());
    return 1;
  }
  return 0;
}
