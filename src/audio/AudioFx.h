#pragma once
// The synthesiser and sound player. Every effect and both music layers are synthesised when
// the object is created; the operations below do nothing while no instance exists.
#include <string>

#include "platform/scene.h"

class AudioFx : public Component {
 public:
  static constexpr int Rate = 22050;
  static inline AudioFx* instance = nullptr;

  static void Play(const std::string& name, float volume);
  static void PlayCoin(int combo);
  static void SetMuted(bool muted);
  static bool Muted();
};
