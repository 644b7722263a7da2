// Checks the README and the manual in docs/: every relative link and picture names a file that
// exists, a link to a heading ("page.md#heading", "#heading") names a heading of that page (by
// GitHub's anchor of it), docs/index.md links every page of docs/, and every page of docs/ can
// be reached from the README by following links.
//
//   doc_links SOURCE_ROOT     prints each fault; exit code 1 when there is one
#include <cctype>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TLink {
  int Line;
  std::string Target;
};

struct TPage {
  std::set<std::string> Anchors;
  std::vector<TLink> Links;
};

// GitHub's anchor of a heading: lower case; letters (any script), digits, "-" and "_" kept;
// blanks become "-"; the rest goes. Bytes of UTF-8 sequences count as letters.
std::string Anchor(const std::string& Heading) {
  std::string out;
  for (const char ch : Heading) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || std::isalnum(c) || c == '-' || c == '_') out += static_cast<char>(std::tolower(c));
    else if (c == ' ') out += '-';
  }
  return out;
}

// Inline code goes first: a link written as code is no link.
std::string WithoutCode(const std::string& Line) {
  std::string out;
  bool code = false;
  for (const char c : Line) {
    if (c == '`') code = !code;
    else if (!code) out += c;
  }
  return out;
}

TPage Read(const fs::path& File) {
  TPage page;
  std::ifstream in(File);
  std::string line;
  bool fence = false;
  int number = 0;
  std::map<std::string, int> seen;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("```", 0) == 0) {
      fence = !fence;
      continue;
    }
    if (fence) continue;
    if (!line.empty() && line[0] == '#') {
      size_t p = line.find_first_not_of('#');
      if (p != std::string::npos && line[p] == ' ') {
        std::string text = line.substr(p + 1);
        while (!text.empty() && (text.back() == '#' || text.back() == ' ')) text.pop_back();
        std::string text2;
        for (const char c : text)
          if (c != '`' && c != '*') text2 += c;
        std::string a = Anchor(text2);
        const int n = seen[a]++;
        page.Anchors.insert(n == 0 ? a : a + "-" + std::to_string(n));
      }
    }
    const std::string plain = WithoutCode(line);
    for (size_t p = plain.find("]("); p != std::string::npos; p = plain.find("](", p + 2)) {
      const size_t end = plain.find(')', p + 2);
      if (end == std::string::npos) break;
      std::string target = plain.substr(p + 2, end - p - 2);
      if (const size_t blank = target.find(' '); blank != std::string::npos) target.resize(blank);  // a title
      page.Links.push_back({number, target});
    }
  }
  return page;
}

bool External(const std::string& Target) {
  const size_t colon = Target.find(':');
  return colon != std::string::npos && colon < Target.find('/');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: doc_links SOURCE_ROOT\n");
    return 2;
  }
  const fs::path root = fs::weakly_canonical(argv[1]);
  const fs::path docs = root / "docs";
  const fs::path readme = root / "README.md";
  std::map<fs::path, TPage> pages;
  pages[readme] = Read(readme);
  std::set<fs::path> manual;
  for (const auto& e : fs::directory_iterator(docs))
    if (e.is_regular_file() && e.path().extension() == ".md") {
      const fs::path p = fs::weakly_canonical(e.path());
      manual.insert(p);
      pages[p] = Read(p);
    }
  int faults = 0;
  auto fault = [&](const fs::path& File, int Line, const std::string& Text) {
    std::printf("%s:%d: %s\n", fs::relative(File, root).c_str(), Line, Text.c_str());
    ++faults;
  };

  // Links and where they lead.
  std::map<fs::path, std::set<fs::path>> leadsTo;
  for (const auto& [file, page] : pages) {
    for (const TLink& l : page.Links) {
      if (l.Target.empty() || External(l.Target)) continue;
      const size_t hash = l.Target.find('#');
      const std::string path = l.Target.substr(0, hash);
      const std::string anchor = hash == std::string::npos ? std::string() : l.Target.substr(hash + 1);
      const fs::path target = path.empty() ? file : fs::weakly_canonical(file.parent_path() / path);
      if (!fs::exists(target)) {
        fault(file, l.Line, "link to a missing file: " + l.Target);
        continue;
      }
      fs::path page = target;
      if (fs::is_directory(target) && fs::exists(target / "index.md")) page = fs::weakly_canonical(target / "index.md");
      leadsTo[file].insert(page);
      if (anchor.empty()) continue;
      const auto it = pages.find(page);
      if (it == pages.end()) fault(file, l.Line, "link to a heading of a file that is no page: " + l.Target);
      else if (!it->second.Anchors.count(anchor)) fault(file, l.Line, "link to a missing heading: " + l.Target);
    }
  }

  // The contents name every page.
  const fs::path index = fs::weakly_canonical(docs / "index.md");
  if (!manual.count(index)) {
    fault(docs / "index.md", 0, "the manual has no contents page");
  } else {
    for (const fs::path& p : manual)
      if (p != index && !leadsTo[index].count(p)) fault(index, 0, "the contents do not link " + p.filename().string());
  }

  // Every page can be reached from the README.
  std::set<fs::path> reached{readme};
  std::deque<fs::path> queue{readme};
  while (!queue.empty()) {
    const fs::path p = queue.front();
    queue.pop_front();
    for (const fs::path& q : leadsTo[p])
      if (reached.insert(q).second) queue.push_back(q);
  }
  for (const fs::path& p : manual)
    if (!reached.count(p)) fault(p, 0, "no link from the README leads here");

  if (faults == 0) std::printf("%zu pages, every link and heading found\n", pages.size());
  return faults == 0 ? 0 : 1;
}
