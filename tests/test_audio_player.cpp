// The sound player: voices, Play, PlayCoin, mute and the music mix that follows the game.
#include <gtest/gtest.h>

#include <cmath>

#include "game/sound/audio_fx.h"
#include "world.h"

namespace {
AudioFx& Synth(World& w) { return *w.s.audio; }
}  // namespace

TEST(AudioPlayer, CreationMakesFourVoicesAndStartsTheMusicSilent) {
  World w("", false);
  AudioFx& a = Synth(w);
  EXPECT_EQ(AudioFx::instance, &a);
  ASSERT_TRUE(a.sfx && a.coinSrc && a.musicBase && a.musicDrive);
  EXPECT_FALSE(a.sfx->loop());
  EXPECT_FALSE(a.coinSrc->loop());
  EXPECT_EQ(a.sfx->volume(), 1.0f);
  EXPECT_EQ(a.coinSrc->volume(), 1.0f);
  EXPECT_FALSE(a.sfx->IsPlaying());
  for (AudioVoice* m : {a.musicBase.get(), a.musicDrive.get()}) {
    EXPECT_TRUE(m->loop());
    EXPECT_TRUE(m->IsPlaying());
    EXPECT_EQ(m->volume(), 0.0f);
  }
  EXPECT_EQ(a.musicBase->clip(), a.musicBaseClip.get());
  EXPECT_EQ(a.musicDrive->clip(), a.musicDriveClip.get());
  // Destroying the object clears the instance and silences everything it played.
  w.scene->Destroy(a.node());
  EXPECT_EQ(AudioFx::instance, nullptr);
  EXPECT_EQ(Audio::Sounding(), 0);
  AudioFx::Play("coin", 1.0f);  // nothing to play on: nothing happens
  AudioFx::PlayCoin(3);
  EXPECT_EQ(Audio::Sounding(), 0);
}

TEST(AudioPlayer, PlayByNameOnTheEffectsVoice) {
  World w;
  AudioFx& a = Synth(w);
  AudioFx::Play("jump", 0.45f);
  AudioFx::Play("jump", 0.45f);  // overlapping shots of one effect both sound
  EXPECT_EQ(a.sfx->OneShotsStarted(), 2);
  AudioFx::Play("nosuchsound", 1.0f);
  AudioFx::Play("music_base", 1.0f);  // the music is not an effect
  AudioFx::Play("", 1.0f);
  EXPECT_EQ(a.sfx->OneShotsStarted(), 2);
  EXPECT_EQ(a.coinSrc->OneShotsStarted(), 0);
  EXPECT_EQ(Audio::Sounding(), 4);  // two shots and the two music loops
}

TEST(AudioPlayer, CoinPitchFollowsThePentatonicTableWithClamps) {
  World w;
  AudioFx& a = Synth(w);
  struct Case {
    int combo;
    int semitones;
  };
  const Case cases[] = {{-5, 0}, {0, 0},   {1, 0},   {2, 2},   {3, 4},   {4, 7},   {5, 9},
                        {6, 12}, {7, 14},  {8, 16},  {9, 19},  {10, 21}, {11, 24}, {12, 26},
                        {13, 28}, {14, 28}, {40, 28}, {99, 28}};
  int64_t shots = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combo);
    AudioFx::PlayCoin(c.combo);
    EXPECT_NEAR(a.coinSrc->pitch(), std::pow(2.0, c.semitones / 12.0), 1e-5);
    EXPECT_EQ(a.coinSrc->OneShotsStarted(), ++shots);
  }
  AudioFx::PlayCoin(6);
  EXPECT_FLOAT_EQ(a.coinSrc->pitch(), 2.0f);  // an octave up
  AudioFx::PlayCoin(1);
  EXPECT_FLOAT_EQ(a.coinSrc->pitch(), 1.0f);
  EXPECT_NEAR(std::pow(2.0f, 28.0f / 12.0f), 5.04f, 0.005f);
  // The token has a voice of its own: the effects voice keeps its pitch.
  EXPECT_EQ(a.sfx->pitch(), 1.0f);
  EXPECT_EQ(a.sfx->OneShotsStarted(), 0);
}

TEST(AudioPlayer, MuteIsTheGlobalVolume) {
  World w;
  AudioFx::SetMuted(true);
  EXPECT_EQ(Audio::GetVolume(), 0.0f);
  EXPECT_TRUE(AudioFx::Muted());
  AudioFx::SetMuted(false);
  EXPECT_EQ(Audio::GetVolume(), 1.0f);
  EXPECT_FALSE(AudioFx::Muted());
  Audio::SetVolume(0.49f);
  EXPECT_TRUE(AudioFx::Muted());
  Audio::SetVolume(0.5f);
  EXPECT_FALSE(AudioFx::Muted());
  // The manager's mute toggle writes the same volume.
  Audio::SetVolume(1.0f);
  w.gm().ToggleMute();
  EXPECT_TRUE(AudioFx::Muted());
  w.gm().ToggleMute();
  EXPECT_FALSE(AudioFx::Muted());
}

TEST(AudioPlayer, MusicTargetsFollowTheState) {
  World w;
  AudioFx& a = Synth(w);
  GameManager& gm = w.gm();
  struct Case {
    GameState state;
    float distance;
    float base;
    float drive;  // < 0: from Speed01
  };
  const Case cases[] = {
      {GameState::Loading, 0, 0.3f, 0},       {GameState::Menu, 0, 0.3f, 0},
      {GameState::Playing, 0, 0.34f, 0},      {GameState::Playing, 80, 0.34f, -1},
      {GameState::Playing, 400, 0.34f, -1},   {GameState::Playing, 1e6f, 0.34f, 0.3f},
      {GameState::Paused, 1e6f, 0.13f, 0},    {GameState::Dying, 1e6f, 0.13f, 0},
      {GameState::GameOver, 1e6f, 0.13f, 0},
  };
  for (const Case& c : cases) {
    gm.State = c.state;
    gm.Distance = c.distance;
    float drive = c.drive >= 0 ? c.drive : 0.3f * Clamp01((gm.Speed01() - 0.08f) * 1.5f);
    a.UpdateMusic(10.0f);  // long enough for any ramp to land
    EXPECT_FLOAT_EQ(a.musicBase->volume(), c.base) << static_cast<int>(c.state) << " " << c.distance;
    EXPECT_FLOAT_EQ(a.musicDrive->volume(), drive) << static_cast<int>(c.state) << " " << c.distance;
  }
  // The drive layer is silent up to Speed01 0.08 and full from about 0.747.
  gm.State = GameState::Playing;
  gm.Distance = -1700.0f * std::log(1.0f - 0.079f);
  ASSERT_NEAR(gm.Speed01(), 0.079f, 1e-4f);
  a.UpdateMusic(10.0f);
  EXPECT_EQ(a.musicDrive->volume(), 0.0f);
  gm.Distance = -1700.0f * std::log(1.0f - 0.75f);
  a.UpdateMusic(10.0f);
  EXPECT_FLOAT_EQ(a.musicDrive->volume(), 0.3f);

  // No game manager: the menu's mix.
  w.scene->Destroy(gm.node());
  ASSERT_EQ(GameManager::I, nullptr);
  a.UpdateMusic(10.0f);
  EXPECT_FLOAT_EQ(a.musicBase->volume(), 0.3f);
  EXPECT_EQ(a.musicDrive->volume(), 0.0f);
}

TEST(AudioPlayer, MusicRampsOnStateChanges) {
  World w;
  AudioFx& a = Synth(w);
  GameManager& gm = w.gm();
  const float dt = 1.0f / 60.0f;
  // Start-up: from silence to the menu's 0.3 at 0.5 a second, 36 frames.
  int frames = 1;  // the world has run one
  while (a.musicBase->volume() < 0.3f && frames < 100) {
    float before = a.musicBase->volume();
    w.Step();
    ++frames;
    EXPECT_LE(a.musicBase->volume() - before, 0.5f * dt + 1e-6f);
  }
  EXPECT_EQ(a.musicBase->volume(), 0.3f);
  EXPECT_EQ(frames, 36);
  EXPECT_EQ(a.musicDrive->volume(), 0.0f);

  // A run starts: 0.3 to 0.34 in 5 frames, about 0.08 s.
  gm.StartRun();
  int up = 0;
  while (a.musicBase->volume() != 0.34f && up < 100) {
    w.Step();
    ++up;
  }
  EXPECT_EQ(up, 5);

  // At full speed the drive layer comes up at 0.35 a second; the run then ends.
  gm.Distance = 1e6f;
  int driveUp = 0;
  while (a.musicDrive->volume() != 0.3f && driveUp < 200) {
    a.UpdateMusic(dt);
    ++driveUp;
  }
  EXPECT_EQ(driveUp, 52);  // 0.3 / (0.35 / 60) = 51.4
  gm.State = GameState::Dying;
  int baseDown = 0, driveDown = 0;
  for (int f = 1; f <= 100; ++f) {
    float b = a.musicBase->volume(), d = a.musicDrive->volume();
    a.UpdateMusic(dt);
    EXPECT_LE(b - a.musicBase->volume(), 0.5f * dt + 1e-6f);
    EXPECT_LE(d - a.musicDrive->volume(), 0.35f * dt + 1e-6f);
    if (!baseDown && a.musicBase->volume() == 0.13f) baseDown = f;
    if (!driveDown && a.musicDrive->volume() == 0.0f) driveDown = f;
  }
  EXPECT_EQ(baseDown, 26);   // about 0.42 s
  EXPECT_EQ(driveDown, 52);  // about 0.86 s
  EXPECT_EQ(a.musicBase->volume(), 0.13f);

  // The ramps run on real time: with the game paused (time scale 0) the music still fades.
  gm.State = GameState::Playing;
  gm.Distance = 0.0f;
  a.UpdateMusic(10.0f);
  ASSERT_EQ(a.musicBase->volume(), 0.34f);
  gm.SetPaused(true);
  w.Step(1);
  ASSERT_EQ(Time::timeScale(), 0.0f);
  w.Step(11);
  EXPECT_EQ(gm.State, GameState::Paused);
  EXPECT_NEAR(a.musicBase->volume(), 0.34f - 12 * 0.5f * dt, 1e-5f);
}

// The window and the page synthesise nothing before the first frame. The effects and then
// the loop arrive a few frames later with the same samples, on helpers or in slices of the
// main thread, and the music's fade-in waits for it.
TEST(AudioPlayer, DeferredSynthesisArrivesAfterTheFirstFrameWithTheSameSamples) {
  AudioFx ref;
  ref.BuildEffects();
  ref.BuildMusic();
  for (float slice : {1000.0f, 0.05f}) {  // one slice for all, or many small ones
    AudioFx::deferSynthesis = true;
    AudioFx::musicSliceMs = slice;
    {
      World w;  // the first frame has run
      AudioFx::deferSynthesis = false;
      AudioFx& a = Synth(w);
      EXPECT_TRUE(a.clips.empty());
      EXPECT_FALSE(a.MusicReady());
      EXPECT_EQ(a.musicBase->volume(), 0.0f);
      EXPECT_FALSE(a.musicBase->IsPlaying());
      int frames = 0;
      for (; !a.MusicReady() && frames < 4000; ++frames) {
        w.Step();
        if (!a.MusicReady()) {
          EXPECT_EQ(a.musicBase->volume(), 0.0f);
        }
      }
      ASSERT_TRUE(a.MusicReady()) << "slice " << slice;
      if (slice < 1.0f) {
        EXPECT_GT(frames, 2);
      }
      ASSERT_EQ(a.clips.size(), 14u);
      for (const auto& [name, clip] : ref.clips) EXPECT_EQ(a.clips.at(name)->data(), clip->data()) << name;
      EXPECT_TRUE(a.musicBase->IsPlaying() && a.musicDrive->IsPlaying());
      EXPECT_EQ(a.musicBase->clip(), a.musicBaseClip.get());
      EXPECT_EQ(a.musicBaseClip->data(), ref.musicBaseClip->data());
      EXPECT_EQ(a.musicDriveClip->data(), ref.musicDriveClip->data());
      EXPECT_EQ(a.noiseState, ref.noiseState);
      // From the frame the loop starts in, the menu's fade-in runs as it does when the music is
      // made at creation.
      w.Step(30);
      EXPECT_NEAR(a.musicBase->volume(), 0.5f * 31.0f / 60.0f, 1e-4f);
    }
  }
  AudioFx::musicSliceMs = 4.0f;
}

// A sound asked for before its turn is heard: the effects still to come are made at once, in
// their order, so the noise they draw and the music after them stay the same.
TEST(AudioPlayer, AnEffectPlayedBeforeItsTurnIsMadeAtOnce) {
  AudioFx ref;
  ref.BuildEffects();
  ref.BuildMusic();
  AudioFx::deferSynthesis = true;
  AudioFx::musicSliceMs = 0.01f;
  World w;
  AudioFx::deferSynthesis = false;
  AudioFx& a = Synth(w);
  ASSERT_FALSE(a.EffectsReady());
  AudioFx::Play("click", 0.5f);
  EXPECT_TRUE(a.EffectsReady());
  EXPECT_EQ(a.sfx->OneShotsStarted(), 1);
  for (int f = 0; f < 4000 && !a.MusicReady(); ++f) w.Step();
  ASSERT_TRUE(a.MusicReady());
  EXPECT_EQ(a.clips.at("depleted")->data(), ref.clips.at("depleted")->data());
  EXPECT_EQ(a.musicDriveClip->data(), ref.musicDriveClip->data());
  AudioFx::musicSliceMs = 4.0f;
}
