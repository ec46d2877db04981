/*
 * Registers each running modal loop and ends loops by a generation count: a loop records the count
 * when made, and QuitAll raises it, so any loop made before QuitAll counts as ended, even one that
 * has not run yet.
 */
#include "platform/ModalLoop.h"

#include <algorithm>
#include <vector>

#include "platform/Pump.h"

namespace plat {

namespace {
std::vector<ModalLoop*>& RunningLoops() {
  static std::vector<ModalLoop*> loops;
  return loops;
}
unsigned& QuitAllGeneration() {
  static unsigned generation = 0;
  return generation;
}
}  // namespace

ModalLoop::ModalLoop() : FGeneration(QuitAllGeneration()) {}

bool ModalLoop::Ended() const { return Terminated() || FGeneration != QuitAllGeneration(); }

void ModalLoop::Run() {
  // A QuitAll between construction and Run leaves this loop ended, so it never starts.
  if (Ended()) return;
  auto& loops = RunningLoops();
  loops.push_back(this);
  // Removes this loop from the running list however exec leaves, including by an exception.
  struct Pop {
    ModalLoop* self;
    ~Pop() {
      auto& l = RunningLoops();
      l.erase(std::remove(l.begin(), l.end(), self), l.end());
    }
  } pop{this};
  FLoop.exec();
}

void ModalLoop::Quit() { FLoop.quit(); }

void ModalLoop::QuitAll() {
  ++QuitAllGeneration();
  const auto loops = RunningLoops();
  for (auto it = loops.rbegin(); it != loops.rend(); ++it) (*it)->Quit();
}

}  // namespace plat
