#pragma once
// Sets a flag for the lifetime of a scope: true while the guard lives, false
// once it is gone, also when the scope is left by an exception.

namespace plat {

class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& FFlag;
};

}  // namespace plat
