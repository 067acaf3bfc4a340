// A part of a UI-script object that most objects never set (a cell table,
// an animation file, key links): it is made on its first write and until
// then reads as its default value. A screen may hold tens of thousands of
// buttons, and each pays only a pointer for what it does not use.
#pragma once

#include <memory>

template <typename T>
class qnFEOnDemand {
 public:
  // The value, or a default one while nothing was written.
  const T& get() const { return value_ ? *value_ : Default(); }
  // The value to write, made now when there is none yet.
  T& edit() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }

 private:
  static const T& Default() {
    static const T kDefault{};
    return kDefault;
  }

  std::unique_ptr<T> value_;
};
