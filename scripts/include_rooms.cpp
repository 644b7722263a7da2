// Checks the include graph against the rooms the README lists under "For developers": every
// file of the code belongs to one room (the longest listed folder that holds it), includes only
// files of its own room or of rooms listed before it, and no header includes itself through
// other headers. Tests, benchmarks, fuzz targets and scripts may use any room.
//
//   include_rooms SOURCE_ROOT     prints each breach; exit code 1 when there is one
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The backticked folders of the README bullet that starts with "- Rooms", in order.
std::vector<std::string> ReadRooms(const fs::path& Readme) {
  std::ifstream in(Readme);
  std::string line, bullet;
  bool inBullet = false;
  while (std::getline(in, line)) {
    if (line.rfind("- Rooms", 0) == 0) {
      inBullet = true;
    } else if (inBullet && (line.empty() || line.rfind("- ", 0) == 0 || line[0] == '#')) {
      break;
    }
    if (inBullet) bullet += line + ' ';
  }
  std::vector<std::string> rooms;
  for (size_t p = bullet.find('`'); p != std::string::npos; p = bullet.find('`', p + 1)) {
    const size_t e = bullet.find('`', p + 1);
    if (e == std::string::npos) break;
    rooms.push_back(bullet.substr(p + 1, e - p - 1));
    p = e;
  }
  return rooms;
}

bool Under(const std::string& Path, const std::string& Folder) {
  return Path.size() > Folder.size() && Path.compare(0, Folder.size(), Folder) == 0 && Path[Folder.size()] == '/';
}

// Index of the longest room holding Path, -1 for none.
int RoomOf(const std::string& Path, const std::vector<std::string>& Rooms) {
  int best = -1;
  for (size_t i = 0; i < Rooms.size(); ++i)
    if (Under(Path, Rooms[i]) && (best < 0 || Rooms[i].size() > Rooms[best].size())) best = static_cast<int>(i);
  return best;
}

// Folders outside the stack: they may include anything.
bool OutsideTheStack(const std::string& Path) {
  static const char* const kTop[] = {"bench", "fuzz", "scripts", "cmake"};
  for (const char* t : kTop)
    if (Under(Path, t)) return true;
  std::stringstream parts(Path);
  for (std::string part; std::getline(parts, part, '/');)
    if (part == "tests" || part.rfind("tests_", 0) == 0) return true;
  return false;
}

std::vector<std::string> QuotedIncludes(const fs::path& File) {
  std::vector<std::string> out;
  std::ifstream in(File);
  for (std::string line; std::getline(in, line);) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '#') continue;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line.compare(p, 7, "include") != 0) continue;
    const size_t a = line.find('"', p + 7);
    const size_t b = a == std::string::npos ? a : line.find('"', a + 1);
    if (b != std::string::npos) out.push_back(line.substr(a + 1, b - a - 1));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: include_rooms SOURCE_ROOT\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::vector<std::string> rooms = ReadRooms(root / "README.md");
  if (rooms.size() < 2) {
    std::fprintf(stderr, "README.md lists no rooms (a bullet \"- Rooms\" with `folder` names)\n");
    return 2;
  }
  std::set<std::string> tops;
  for (const std::string& r : rooms) tops.insert(r.substr(0, r.find('/')));

  std::map<std::string, std::vector<std::string>> headerIncludes;
  int breaches = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.' || rel.rfind("build", 0) == 0 || rel.rfind("fuzz-out", 0) == 0)
        it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const bool outside = OutsideTheStack(rel);
    const int room = outside ? -1 : RoomOf(rel, rooms);
    if (!outside && room < 0) {
      if (rel.find('/') != std::string::npos) {
        std::printf("%s: in no room of the README's list\n", rel.c_str());
        ++breaches;
      }
      continue;
    }
    const std::vector<std::string> includes = QuotedIncludes(it->path());
    if (ext == ".h") headerIncludes[rel] = includes;
    if (outside) continue;
    for (const std::string& inc : includes) {
      const int target = RoomOf(inc, rooms);
      if (target < 0) {
        if (tops.count(inc.substr(0, inc.find('/'))) && !OutsideTheStack(inc)) {
          std::printf("%s: includes %s, which is in no room\n", rel.c_str(), inc.c_str());
          ++breaches;
        }
        continue;
      }
      if (target > room) {
        std::printf("%s (room %s) includes %s of room %s above it\n", rel.c_str(), rooms[room].c_str(), inc.c_str(),
                    rooms[target].c_str());
        ++breaches;
      }
    }
  }

  // Header circles: a depth-first walk that meets a header still on its path.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  auto walk = [&](auto&& self, const std::string& h) -> void {
    state[h] = 1;
    path.push_back(h);
    for (const std::string& inc : headerIncludes[h]) {
      if (!headerIncludes.count(inc)) continue;
      if (state[inc] == 1) {
        std::string circle;
        for (auto p = std::find(path.begin(), path.end(), inc); p != path.end(); ++p) circle += *p + " -> ";
        std::printf("include circle: %s%s\n", circle.c_str(), inc.c_str());
        ++breaches;
      } else if (state[inc] == 0) {
        self(self, inc);
      }
    }
    path.pop_back();
    state[h] = 2;
  };
  for (const auto& [h, _] : headerIncludes)
    if (state[h] == 0) walk(walk, h);

  if (breaches) std::printf("%d breaches of the room order\n", breaches);
  return breaches ? 1 : 0;
}
