// dkdata: builds the course's data files from their readable sources.
//
//   dkdata lessons -o BT.DAT SOURCE...   lesson text sources to BT.DAT
//   dkdata practice SOURCE OUTPUT         fl<N>.eng.txt / fl<N>.heb.txt to fl<N>.eng / fl<N>.heb
//   dkdata print BT.DAT                   BT.DAT as readable text
//
// Every refusal is printed as file:line: reason, and the exit status is 1; nothing
// is written then.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dkdata_lib.hpp"
#include "keyboard/model.hpp"

namespace {

using dk::data::Problem;

// Status 2 marks a wrong command line, apart from the 1 that refusals and failed reads or writes
// give.
int Usage() {
  std::cerr << "usage: dkdata lessons -o BT.DAT SOURCE...\n"
               "       dkdata practice SOURCE OUTPUT\n"
               "       dkdata print BT.DAT\n";
  return 2;
}

// Binary mode keeps CR bytes, which the practice checks must see. An empty file succeeds with an
// empty out: inserting nothing sets the fail bit of s, while the result is taken from in.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

// Writes through a temporary file, so a failed write leaves no half file behind.
bool WriteFile(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp";
  {
    // The inner block closes the stream before the rename, and the checked flush brings out a late
    // write error while path still has its old content.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// True means there was nothing to report; the builders write their output only after that.
bool Report(const std::vector<Problem>& problems) {
  for (const Problem& p : problems) std::cerr << p.Format() << '\n';
  return problems.empty();
}

// The sources share one records list and one problems list, so a number given in two files is
// caught and one run reports the problems of all of them.
int Lessons(const std::vector<std::string>& args) {
  std::string output;
  std::vector<std::string> sources;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A -o with nothing after it is taken as a source name; when -o is repeated, the last output
    // name holds.
    if (args[i] == "-o" && i + 1 < args.size())
      output = args[++i];
    else
      sources.push_back(args[i]);
  }
  if (output.empty() || sources.empty()) return Usage();
  std::vector<dk::data::LessonRecord> records;
  std::vector<Problem> problems;
  for (const std::string& src : sources) {
    std::string text;
    if (!ReadFile(src, text)) {
      problems.push_back({src, 0, "cannot be read"});
      continue;
    }
    dk::data::ParseLessonSource(text, src, records, problems);
  }
  // Runs even after parse problems, so duplicate and missing numbers come out in the same report;
  // the bytes are then dropped.
  std::string bytes = dk::data::BuildBtDat(records, problems);
  if (!Report(problems)) return 1;
  if (!WriteFile(output, bytes)) {
    std::cerr << output << ": cannot be written\n";
    return 1;
  }
  return 0;
}

int Practice(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage();
  const std::string& src = args[0];
  dk::data::Language lang;
  if (!dk::data::PracticeLanguageOf(src, lang)) {
    std::cerr << src
              << ": practice sources are named fl1.eng.txt to fl10.eng.txt or fl1.heb.txt to "
                 "fl10.heb.txt\n";
    return 1;
  }
  std::string text;
  if (!ReadFile(src, text)) {
    std::cerr << src << ": cannot be read\n";
    return 1;
  }
  // Must come before BuildPracticeFile, whose Typable check looks keys up through the legend
  // vectors.
  dk::FillLegendVectors();
  std::vector<Problem> problems;
  std::string bytes = dk::data::BuildPracticeFile(text, src, lang, problems);
  if (!Report(problems)) return 1;
  if (!WriteFile(args[1], bytes)) {
    std::cerr << args[1] << ": cannot be written\n";
    return 1;
  }
  return 0;
}

int Print(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  std::string bytes;
  if (!ReadFile(args[0], bytes)) {
    std::cerr << args[0] << ": cannot be read\n";
    return 1;
  }
  std::cout << dk::data::PrintBtDat(bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  // argc is at least 2 here, so the range is valid, and empty for a bare command.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "lessons") return Lessons(args);
  if (command == "practice") return Practice(args);
  if (command == "print") return Print(args);
  return Usage();
}
