// The city's districts: which stretch of street belongs to which, what a district dresses, the
// sky over the runner, and that none of it touches the random stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "world.h"

TEST(Districts, NumberFollowsThePlaceAndTheLooksComeRound) {
  struct Case {
    float z;
    int district;
  };
  const Case cases[] = {{-120, 0}, {0, 0}, {499.9f, 0}, {500, 1}, {999, 1}, {1000, 2}, {2999, 5}, {3000, 6}};
  for (const Case& c : cases) EXPECT_EQ(DistrictAt(c.z), c.district) << "z " << c.z;

  std::vector<DistrictLook> looks(6);
  EXPECT_EQ(LookOf(looks, 0), &looks[0]);
  EXPECT_EQ(LookOf(looks, 6), &looks[0]);
  EXPECT_EQ(LookOf(looks, 11), &looks[5]);
  EXPECT_EQ(LookOf(looks, -1), &looks[5]);
  EXPECT_EQ(LookOf({}, 3), nullptr);
}

TEST(Districts, SixOrMoreEachWithItsOwnLook) {
  World w;
  // The later districts' skies and posters are painted after the first frame, one a frame.
  w.Step(40);
  const auto& looks = w.track().districts;
  ASSERT_GE(looks.size(), 6u);
  for (size_t i = 0; i < looks.size(); ++i) {
    const DistrictLook& a = looks[i];
    ASSERT_TRUE(a.building && a.facadeB && a.code && a.code2 && a.frame && a.backdrop) << "district " << i;
    EXPECT_GE(a.ads.size(), 3u);
    for (size_t j = 0; j < i; ++j) {
      const DistrictLook& b = looks[j];
      EXPECT_NE(a.backdrop->mainTexture, b.backdrop->mainTexture) << i << " and " << j << " share a sky";
      // Painted, and over the bare towers: a sky painted from another's finished one would be
      // that one's towers and sky both.
      EXPECT_NE(a.backdrop->mainTexture->pixels, b.backdrop->mainTexture->pixels) << i << " and " << j << " look alike";
      EXPECT_NE(a.building->emission, b.building->emission) << i << " and " << j << " light their windows alike";
      EXPECT_NE(a.code->color, b.code->color);
      for (Material* ad : a.ads)
        for (Material* other : b.ads) {
          ASSERT_TRUE(ad->mainTexture && other->mainTexture) << "a billboard of " << i << " or " << j << " is not painted";
          EXPECT_NE(ad->mainTexture, other->mainTexture) << i << " and " << j << " share a billboard";
        }
    }
  }
}

TEST(Districts, EachStretchWearsItsDistrictAndTheSkyTurnsAtTheMilestone) {
  World w;
  auto& t = w.track();
  w.gm().StartRun();
  const auto& looks = t.districts;
  // The runner goes far down the street a segment at a time, so the ring keeps up.
  bool sawSecond = false;
  for (float z = 0; z < 1300; z += 10) {
    w.player().node()->SetPosition({0, 0.6f, z});
    t.Update();
    for (const auto& s : t.segments) {
      const float start = s.root->Position().z;
      const DistrictLook& look = *LookOf(looks, DistrictAt(start));
      EXPECT_EQ(s.buildingsARenderer->material, look.building) << "segment at " << start;
      EXPECT_EQ(s.buildingsBRenderer->material, look.facadeB);
      EXPECT_EQ(s.codeARenderer->material, look.code);
      EXPECT_EQ(s.codeBRenderer->material, look.code2);
      EXPECT_EQ(s.frameRenderer->material, look.frame);
      EXPECT_NE(std::find(look.ads.begin(), look.ads.end(), s.billboardPanel->material), look.ads.end());
      sawSecond |= DistrictAt(start) == 1;
    }
    ASSERT_TRUE(t.backdrop);
    EXPECT_EQ(t.backdrop->Get<MeshRenderer>()->material, LookOf(looks, DistrictAt(z))->backdrop) << "runner at " << z;
  }
  EXPECT_TRUE(sawSecond);
  // A new run starts in the first district again, under its sky.
  w.gm().GoToMenu();
  t.Update();
  EXPECT_EQ(t.backdrop->Get<MeshRenderer>()->material, looks[0].backdrop);
  EXPECT_EQ(t.segments.back().buildingsARenderer->material, looks[0].building);
}

TEST(Districts, TheStreetRollsTheSameWithOrWithoutThem) {
  // The same seed lays the same buildings and code lines down a street three districts long,
  // and leaves the random stream where it would be without any districts.
  auto roll = [](bool districts) {
    World w;
    auto& t = w.track();
    if (!districts) t.districts.clear();
    w.gm().StartRun();
    Random::Seed(99);
    t.ResetTrack(false);
    for (float z = 0; z < 1700; z += 10) {
      w.player().node()->SetPosition({0, 0.6f, z});
      t.Update();
    }
    std::vector<float> out;
    for (const auto& s : t.segments)
      for (const Mesh* m : {s.buildingsA, s.buildingsB, s.codeA, s.codeB})
        for (const Vec3& v : m->vertices) out.insert(out.end(), {v.x, v.y, v.z});
    out.push_back(Random::value());
    return out;
  };
  EXPECT_EQ(roll(true), roll(false));
}

// The buildings and code strips draw as a few meshes for the whole ring: every segment's
// triangles, at the segment's place on the street, in the mesh of the segment's material, and
// the segments' own meshes not at all; also where two districts are in view at once.
TEST(Districts, TheSkylineDrawsEverySegmentsCityInOneMeshForEachLook) {
  World w;
  auto& t = w.track();
  w.gm().StartRun();
  using Triangles = std::map<const Material*, std::vector<std::array<float, 9>>>;
  auto add = [](Triangles& into, const Material* mat, const Mesh& m, const Vec3& at) {
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      std::array<float, 9> tri{};
      for (int c = 0; c < 3; ++c) {
        const Vec3 p = m.vertices.at(m.indices[i + c]) + at;
        tri[3 * c] = p.x, tri[3 * c + 1] = p.y, tri[3 * c + 2] = p.z;
      }
      into[mat].push_back(tri);
    }
  };
  bool sawTwoLooks = false;
  for (float z = 0; z < 1300; z += 37) {
    w.player().node()->SetPosition({0, 0.6f, z});
    t.Update();
    for (int part = 0; part < TrackSpawner::kSkylineParts; ++part) {
      Triangles want, got;
      for (const auto& s : t.segments) {
        const MeshRenderer* own[] = {s.buildingsARenderer, s.buildingsBRenderer, s.codeARenderer, s.codeBRenderer};
        const Mesh* mesh[] = {s.buildingsA, s.buildingsB, s.codeA, s.codeB};
        EXPECT_FALSE(own[part]->enabled) << "part " << part << " of the segment at " << s.root->Position().z;
        add(want, own[part]->material, *mesh[part], s.root->Position());
      }
      int looks = 0;
      for (const auto& sm : t.skyline[part]) {
        if (!sm.renderer->enabled) continue;
        ++looks;
        add(got, sm.renderer->material, *sm.mesh, Vec3(0.0f));
      }
      for (auto* side : {&want, &got})
        for (auto& [mat, tris] : *side) std::sort(tris.begin(), tris.end());
      EXPECT_EQ(want, got) << "part " << part << ", runner at " << z;
      sawTwoLooks |= looks >= 2;
    }
  }
  EXPECT_TRUE(sawTwoLooks);
}
