// Whole files as bytes, for the tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Reads the whole file in binary mode. A file that cannot be opened yields an empty string, the
// same as an empty file.
inline std::string read_bytes(const std::filesystem::path &name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates and rewrites the file in binary mode, so line feeds are stored as they are. A failure
// is not reported.
inline void write_bytes(const std::filesystem::path &name, const std::string &bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}
