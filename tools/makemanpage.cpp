// Makes the man page from its source: each ".OPTION name" line there becomes the option's
// heading, made from quirk's option table, so the page names every option as --help does
// and no other.
//
//   make-manpage quirk.6.in quirk.6
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "app/optiontable.h"

namespace {

// roff writes a hyphen as \-.
std::string roff(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// ".BI \-\-disk " DIR"": the name in bold, a placeholder in italics, choices in roman.
std::string heading(const quirk::OptionRow& row) {
  if (!row.usage.empty()) {
    // Several names, as "--help, --version".
    std::string line = ".BR";
    std::istringstream names{std::string(row.usage)};
    bool first = true;
    for (std::string name; std::getline(names, name, ','); first = false) {
      if (!first) line += " \", \"";
      line += " " + roff(name.substr(name.find_first_not_of(' ')));
    }
    return line;
  }
  const std::string name = roff("--" + std::string(row.name));
  if (!row.takesValue()) return ".B " + name;
  const bool choices = row.valueSyntax.find('|') != std::string_view::npos;
  return std::string(choices ? ".BR " : ".BI ") + name + " \" " + roff(row.valueSyntax) + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-manpage SOURCE PAGE\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "make-manpage: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::set<std::string> described;
  std::ostringstream page;
  const std::string marker = ".OPTION ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(marker, 0) != 0) {
      page << line << "\n";
      continue;
    }
    const std::string name = line.substr(marker.size());
    const quirk::OptionRow* row = quirk::findOption("--" + name);
    if (row == nullptr || !row->listed || !described.insert(name).second) {
      std::cerr << "make-manpage: " << argv[1] << " describes " << name << ", which is no option of --help or "
                << "is described twice\n";
      return 1;
    }
    page << ".TP\n" << heading(*row) << "\n";
  }
  for (const quirk::OptionRow& row : quirk::optionTable()) {
    if (row.listed && described.count(std::string(row.name)) == 0) {
      std::cerr << "make-manpage: " << argv[1] << " has no \".OPTION " << row.name << "\" for the option --" << row.name
                << "\n";
      return 1;
    }
  }
  std::ofstream out(argv[2]);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "make-manpage: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
