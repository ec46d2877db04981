#pragma once
// The nested event loop of a modal form or dialog. Timers and serial events
// keep running inside it. QuitAll (called when the program terminates) ends
// every modal loop that exists at that moment, running or about to run.
// Callers loop on their own end condition plus Ended(), so a quit that
// arrives before the loop runs, or a spurious wake-up, changes nothing.
#include <QEventLoop>

namespace plat {

class ModalLoop {
 public:
  ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

  // Runs the loop until Quit or QuitAll; returns at once when terminating or
  // when QuitAll has ended this loop.
  void Run();
  void Quit();
  // True once QuitAll ran after this loop was made, or the program terminates.
  bool Ended() const;
  // Ends every modal loop (innermost first).
  static void QuitAll();

 private:
  QEventLoop FLoop;
  unsigned FGeneration;
};

}  // namespace plat
