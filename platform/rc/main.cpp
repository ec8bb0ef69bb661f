// qzrc <script.rc> -o <out.cpp> [-I dir]... [--depfile <out.d>]
#include "rc.h"

#include <cstdio>
#include <fstream>
#include <iostream>

// Turns one resource script into a C++ source table. The preprocessor yields tokens, the parser
// turns them into resources, and EmitTable renders these as text. The exit code is 2 for bad
// arguments and 1 for a failure while building, which arrives here as an exception.
int main(int argc, char** argv) {
  std::string input, output, depfile;
  std::vector<std::string> includes;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "--depfile" && i + 1 < argc) {
      depfile = argv[++i];
    } else if (a == "-I" && i + 1 < argc) {
      includes.push_back(argv[++i]);
    } else if (a.size() > 2 && a.compare(0, 2, "-I") == 0) {
      includes.push_back(a.substr(2));
    } else if (input.empty() && !a.empty() && a[0] != '-') {
      input = a;
    } else {
      std::cerr << "qzrc: unknown argument " << a << "\n";
      return 2;
    }
  }
  if (input.empty() || output.empty()) {
    std::cerr << "usage: qzrc <script.rc> -o <out.cpp> [-I dir]... [--depfile <out.d>]\n";
    return 2;
  }
  try {
    qzrc::Preprocessor pre(includes);
    std::vector<qzrc::Token> tokens = pre.Run(input);
    // The list starts with the files the preprocessor read; Parse appends the resource files it
    // loads, so the depfile must be written after it.
    std::vector<std::string> files = pre.FilesRead();
    std::vector<qzrc::Resource> resources = qzrc::Parse(tokens, pre.FileSearchDirs(input), &files);
    std::string text = qzrc::EmitTable(resources, input);
    std::string temp = output + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary);
      out << text;
      if (!out) throw qzrc::Error("cannot write " + output);
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) throw qzrc::Error("cannot write " + output);
    if (!depfile.empty()) {
      // Make-style dependencies: the table is rebuilt when any file it read changes.
      std::ofstream dep(depfile, std::ios::binary);
      dep << output << ":";
      for (const std::string& f : files) {
        std::string escaped;
        for (char c : f) {
          if (c == ' ') escaped += '\\';
          escaped += c;
        }
        dep << " \\\n  " << escaped;
      }
      dep << "\n";
      if (!dep) throw qzrc::Error("cannot write " + depfile);
    }
  } catch (const std::exception& e) {
    std::cerr << "qzrc: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
