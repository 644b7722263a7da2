/*
 * Keeps one process-wide list of named units and drives each through its init and done steps.
 * Registration fills the list, start-up sorts it by stage and runs the init steps, and shut-down
 * walks the recorded start order backwards. One lock covers all of this and stays held while steps
 * run, so other threads wait until a running step ends.
 */
#include "foundation/core/startup.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "foundation/core/global.h"
#include "foundation/core/utils.h"

namespace kelo {

namespace {

struct Unit {
  TStartupStage stage;
  std::string name;
  std::function<void()> init, done;
  uint64_t order = 0;  // registration order
  bool started = false;
  bool finished = false;
};

struct Registry {
  // Recursive, because a step runs with the lock held and may itself ask, say, StartupUnitActive.
  std::recursive_mutex mutex;
  std::vector<Unit> units;
  // Holds positions in units, so entries must not move once a unit has started; later units are
  // therefore appended.
  std::vector<size_t> startOrder;  // indices in the order the init steps ran
  uint64_t nextOrder = 0;
  bool started = false;
  bool shutDown = false;
  uint64_t seed = 0;
};

// Lives for the whole process: units may register from static initialisers.
Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

void coreInit() {
  Registry& r = registry();
  r.seed = SeedUniqueId();
  SetDotDecimalFormat();
  InitMemoryLimit();
  EditorFontDefault() = TEditorFontRec{};
  // The program-wide lock is created on first use and never destroyed; take
  // it once here so that it exists before any worker thread.
  TGlobalLockGuard guard;
}

void coreDone() { EditorFontDefault().Name.clear(); }

// Inserting at the front shifts every index, which is harmless only because the first registration
// or start-up does it, before startOrder has entries.
void ensureCoreUnit(Registry& r) {
  if (!r.units.empty() && r.units.front().name == "Core") return;
  Unit u{TStartupStage::Core, "Core", coreInit, coreDone, 0, false, false};
  r.units.insert(r.units.begin(), std::move(u));
}

void startUnit(Registry& r, size_t i) {
  Unit& u = r.units[i];
  if (u.started) return;
  u.started = true;
  try {
    if (u.init) u.init();
  } catch (...) {
    // A failed init leaves the unit out of startOrder, so its done step will not run.
    u.started = false;
    throw;
  }
  r.startOrder.push_back(i);
}

}  // namespace

bool RegisterStartupUnit(TStartupStage stage, const std::string& name, std::function<void()> init,
                         std::function<void()> done) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> g(r.mutex);
  ensureCoreUnit(r);
  for (const Unit& u : r.units)
    if (u.name == name) return false;
  r.units.push_back(Unit{stage, name, std::move(init), std::move(done), ++r.nextOrder, false, false});
  // After shut-down a new unit is still recorded and answered with true, but its init does not
  // run.
  if (r.started && !r.shutDown) startUnit(r, r.units.size() - 1);
  return true;
}

uint64_t FoundationStartup() {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> g(r.mutex);
  ensureCoreUnit(r);
  if (r.started || r.shutDown) return r.seed;
  r.started = true;
  std::vector<size_t> order(r.units.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // With Program registered first and Formula second, the order is Core, Formula, Program.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Unit& x = r.units[a];
    const Unit& y = r.units[b];
    if (x.stage != y.stage) return x.stage < y.stage;
    return x.order < y.order;
  });
  for (size_t i : order) startUnit(r, i);
  return r.seed;
}

void FoundationShutdown() {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> g(r.mutex);
  if (!r.started || r.shutDown) return;
  // Set before the steps run, so a nested call returns at once and FoundationStarted already
  // answers false.
  r.shutDown = true;
  for (auto it = r.startOrder.rbegin(); it != r.startOrder.rend(); ++it) {
    Unit& u = r.units[*it];
    if (u.finished) continue;
    u.finished = true;
    try {
      if (u.done) u.done();
    } catch (...) {
      // Shut-down goes on: the process is ending.
    }
  }
}

bool FoundationStarted() {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> g(r.mutex);
  return r.started && !r.shutDown;
}

uint64_t StartupIdSeed() {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> g(r.mutex);
  return r.seed;
}

bool StartupUnitActive(const std::string& name) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> g(r.mutex);
  for (const Unit& u : r.units)
    if (u.name == name) return u.started && !u.finished;
  return false;
}

}  // namespace kelo
