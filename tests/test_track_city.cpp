// The city: road segments and their dressing, the backdrop band, and the world text that
// follows the label font's atlas.
#include <gtest/gtest.h>

#include <cmath>

#include "world.h"

namespace {
// An axis-aligned box read back from mesh vertices, mn and mx being its lowest and highest
// corners.
struct Box3 {
  Vec3 mn, mx;
  Vec3 Center() const { return (mn + mx) * 0.5f; }
  Vec3 Size() const { return mx - mn; }
};

// The boxes of a merged mesh, in the order they were added (24 corners each).
std::vector<Box3> Boxes(const Mesh* m) {
  // Works only while every box adds exactly 24 consecutive vertices. An empty mesh gives an empty
  // list, and a trailing group of fewer than 24 is ignored.
  std::vector<Box3> out;
  for (size_t b = 0; b + 24 <= m->vertices.size(); b += 24) {
    // Both corners start at a real vertex, so no sentinel value can leak into the result.
    Box3 box{m->vertices[b], m->vertices[b]};
    for (size_t k = b; k < b + 24; ++k) {
      box.mn = glm::min(box.mn, m->vertices[k]);
      box.mx = glm::max(box.mx, m->vertices[k]);
    }
    out.push_back(box);
  }
  return out;
}

// A track with no scene assets at all: no materials, no font, no sky.
struct BareTrack {
  Scene scene;
  TrackSpawner* t;
  explicit BareTrack(std::vector<Material*> ads = {}, Font* font = nullptr) {
    ResetGlobals();
    t = scene.CreateNode("Track")->Add<TrackSpawner>();
    t->adMats = std::move(ads);
    t->brandFont = font;
    t->billboardMat = Assets::NewMaterial("Fallback");
  }
  // The destructor body runs before the members are destroyed, so physics is reset while the scene
  // still exists.
  ~BareTrack() { Physics::Reset(); }
};

std::string FontPath(const char* file) { return std::string(NIMBO_FONT_DIR) + "/" + file; }
}  // namespace

TEST(City, BillboardsAlternateSidesAndTurns) {
  World w;
  auto& t = w.track();
  // With a road 9 wide this is 4.5 + 1.7 = 6.2.
  const float x = t.RoadWidth() / 2 + 1.7f;
  auto check = [&](size_t i, float side) {
    Node* bb = t.segments[i].billboard;
    EXPECT_NEAR(bb->localPosition.x, x * side, 1e-5f) << "segment " << i;
    EXPECT_NEAR(bb->localPosition.z, 15.0f, 1e-5f);
    const Quat want = AngleAxis(18.0f * side, {0, 1, 0});
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(std::fabs(glm::dot(bb->localRotation, want)), 1.0f, 1e-6f) << "segment " << i;
    // The panel's face towards the runner (-z) turns towards the middle of the street.
    const Vec3 face = bb->Rotation() * Vec3(0, 0, -1);
    // For side +1 the face's x is about -0.31, and for side -1 about +0.31, so the product is
    // negative on both sides.
    EXPECT_LT(face.x * side, 0.0f);
  };
  for (size_t i = 0; i < t.segments.size(); ++i) check(i, i % 2 == 0 ? 1.0f : -1.0f);
  EXPECT_NEAR(x, 6.2f, 1e-6f);
  // Ten placements used the numbers 0 to 9. The next one gets 10, which is even and so belongs on
  // +x.
  EXPECT_EQ(t.segCounter, 10);

  // Recycling carries on the alternation: the eleventh placement is on +x again.
  w.gm().StartRun();
  w.player().node()->SetPosition({0, 0.6f, -69.0f});
  // Update is called directly, so no simulated frame moves the runner between the jump and the
  // check.
  t.Update();
  check(0, 1.0f);
}

TEST(City, AdvertisementsAndTheBrandPanel) {
  Material* ads[3] = {Assets::NewMaterial("Ad0"), Assets::NewMaterial("Ad1"), Assets::NewMaterial("Ad2")};
  {
    // The inner scope ends this track before the second one is built, as each BareTrack resets the
    // globals.
    BareTrack b({ads[0], ads[1], ads[2]});
    // The index wraps over three ads: 7 gives 1, -1 gives 2 and -6 gives 0. A plain C++ remainder
    // would give -1 for -1, so negatives need the extra wrap.
    EXPECT_EQ(b.t->AdMaterial(7), ads[1]);
    EXPECT_EQ(b.t->AdMaterial(-1), ads[2]);
    EXPECT_EQ(b.t->AdMaterial(0), ads[0]);
    EXPECT_EQ(b.t->AdMaterial(-6), ads[0]);
    b.t->ResetTrack(false);
    for (auto& s : b.t->segments) {
      const Material* m = s.billboardPanel->material;
      // Which ad a panel gets is left open. What matters is that it comes from the list and that
      // no text label is added over it.
      EXPECT_TRUE(m == ads[0] || m == ads[1] || m == ads[2]);
      EXPECT_EQ(s.billboard->FindChild("Label"), nullptr);
    }
  }
  std::unique_ptr<Font> font = Font::Load(FontPath("DejaVuSans-Bold.ttf"), "Brand");
  ASSERT_TRUE(font);
  // The track holds only a raw pointer to the font. Declared after it, the track is destroyed
  // first.
  BareTrack b({}, font.get());
  // With no ads there is nothing to wrap over, so any index has to fall back to the plain
  // billboard material.
  EXPECT_EQ(b.t->AdMaterial(7), b.t->billboardMat);
  EXPECT_EQ(b.t->AdMaterial(-1), b.t->billboardMat);
  b.t->ResetTrack(false);
  for (auto& s : b.t->segments) {
    EXPECT_EQ(s.billboardPanel->material, b.t->billboardMat);
    EXPECT_FALSE(s.billboardPanel->castShadows);
    Node* label = s.billboard->FindChild("Label");
    ASSERT_NE(label, nullptr);
    auto* text = label->Get<TextMesh>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Quorvo");
    EXPECT_FLOAT_EQ(text->characterSize, 0.13f);
    EXPECT_FLOAT_EQ(label->localPosition.z, -0.07f);
    EXPECT_EQ(text->font, font.get());
    // Without a text material the label uses the font's own.
    EXPECT_EQ(text->material, font->material);
  }
}

// Over many placements: buildings on both sides of every segment, set back beside the
// billboard; code strips in their ranges; two facades and two code colours in their shares.
TEST(City, DressingRanges) {
  BareTrack b;
  auto& t = *b.t;
  // A fixed seed keeps the shares measured at the end repeatable.
  Random::Seed(4242);
  t.ResetTrack(false);
  const float W = t.RoadWidth(), L = t.segmentLength;
  int pushed = 0, buildings = 0, inB = 0, strips = 0, stripsB = 0;
  for (int p = 0; p < 600; ++p) {
    auto& s = t.segments[size_t(p) % t.segments.size()];
    // Read before placing, because this is the number whose parity decides the billboard's side
    // for this placement.
    const int c = t.segCounter;
    t.PlaceSegment(s, 1000.0f + 30.0f * float(p));
    const float side = c % 2 == 0 ? 1.0f : -1.0f;
    // The segments are reused many times over, so the meshes must hold only the latest placement's
    // boxes.
    auto a = Boxes(s.buildingsA), bb = Boxes(s.buildingsB);
    inB += int(bb.size());
    a.insert(a.end(), bb.begin(), bb.end());
    float firstStart[2] = {1e9f, 1e9f};
    int perSide[2] = {0, 0};
    for (const Box3& box : a) {
      ++buildings;
      const Vec3 c3 = box.Center(), sz = box.Size();
      const float s2 = c3.x < 0 ? -1.0f : 1.0f;
      const int k = s2 < 0 ? 0 : 1;
      ++perSide[k];
      firstStart[k] = std::min(firstStart[k], box.mn.z);
      // Only the start of a building is bounded, so its far end may reach past the segment.
      EXPECT_LT(box.mn.z, L - 2.0f);
      EXPECT_GE(box.mn.z, 0.0f);
      // Buildings start 3 below the street, so heights of 7 to 26 put the roofs at 4 to 23.
      EXPECT_NEAR(box.mn.y, -3.0f, 1e-4f);
      EXPECT_GE(sz.y, 7.0f - 1e-4f);
      EXPECT_LE(sz.y, 26.0f + 1e-4f);
      EXPECT_GE(sz.x, 3.0f - 1e-4f);
      EXPECT_LE(sz.x, 6.5f + 1e-4f);
      const float inner = s2 > 0 ? box.mn.x : -box.mx.x;  // the street face's distance from the axis
      // Only buildings on the billboard's side whose centre is within 4 of the segment's middle
      // count. With a length of 30 that is a centre between 11 and 19.
      const bool besideBillboard = s2 == side && std::fabs(c3.z - L / 2) < 4.0f;
      // With W = 9 the nearest face is at 4.5 + 3.2 = 7.7, or 11.7 beside the billboard. The
      // random setback may add up to 4 to either.
      const float minInner = W / 2 + 3.2f + (besideBillboard ? 4.0f : 0.0f);
      EXPECT_GE(inner, minInner - 1e-4f);
      EXPECT_LE(inner, minInner + 4.0f + 1e-4f);
      pushed += besideBillboard;
    }
    EXPECT_GE(perSide[0], 1);
    EXPECT_GE(perSide[1], 1);
    EXPECT_LE(firstStart[0], 1.5f + 1e-4f);
    EXPECT_LE(firstStart[1], 1.5f + 1e-4f);

    auto ca = Boxes(s.codeA), cb = Boxes(s.codeB);
    // Two sides times nine rows. The sum is fixed, while the split between the two colours varies.
    EXPECT_EQ(ca.size() + cb.size(), 18u);
    strips += int(ca.size() + cb.size());
    stripsB += int(cb.size());
    ca.insert(ca.end(), cb.begin(), cb.end());
    for (const Box3& box : ca) {
      const Vec3 c3 = box.Center(), sz = box.Size();
      const float inner = c3.x > 0 ? box.mn.x : -box.mx.x;
      // The range is 0.35 plus zero to three indents of 0.3, which ends at 1.25.
      EXPECT_GE(inner - W / 2, 0.35f - 1e-4f);
      EXPECT_LE(inner - W / 2, 1.25f + 1e-4f);
      // Indents come in steps of 0.3.
      const float steps = (inner - W / 2 - 0.35f) / 0.3f;
      EXPECT_NEAR(steps, std::round(steps), 1e-3f);
      EXPECT_GE(sz.x, 0.3f - 1e-4f);
      EXPECT_LE(sz.x, 1.3f + 1e-4f);
      // Just above the sidewalk's top at 0.1.
      EXPECT_NEAR(c3.y, 0.115f, 1e-5f);
      // Solves the strip's centre for its row number: rows start at 1.2 and lie L / 9 apart, so
      // the result must be whole.
      const float j = (c3.z - 1.2f) / (L / 9);
      EXPECT_NEAR(j, std::round(j), 1e-3f);
    }
  }
  // Makes sure the billboard case really occurred, as otherwise the stricter setback would go
  // untested.
  EXPECT_GT(pushed, 100);
  const double shareB = double(inB) / buildings, shareCodeB = double(stripsB) / strips;
  EXPECT_NEAR(shareB, 0.5, 0.05);
  // 600 placements of 18 strips give 10800 samples, which is why the tolerance can be this narrow.
  EXPECT_NEAR(shareCodeB, 0.35, 0.03);
}

TEST(City, FixedStreetParts) {
  World w;
  auto& t = w.track();
  const auto& s = t.segments[0];
  struct Part {
    const char* name;
    size_t boxes;
    bool cast, receive;
  };
  // A box count of 0 marks a part whose number of boxes is random, so only its flags are checked.
  for (Part p : {Part{"Road", 1, false, true}, Part{"Sidewalks", 2, false, true}, Part{"LaneLines", 2, false, false},
                 Part{"Edges", 2, false, false}, Part{"BuildingsA", 0, false, false}, Part{"CodeA", 0, false, false}}) {
    Node* n = s.root->FindChild(p.name);
    ASSERT_NE(n, nullptr) << p.name;
    auto* r = n->Get<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    if (p.boxes) {
      EXPECT_EQ(r->mesh->vertices.size(), 24 * p.boxes) << p.name;
    }
    EXPECT_EQ(r->castShadows, p.cast) << p.name;
    EXPECT_EQ(r->receiveShadows, p.receive) << p.name;
  }
  EXPECT_TRUE(s.buildingsA->dynamic && s.buildingsB->dynamic && s.codeA->dynamic && s.codeB->dynamic);
  EXPECT_EQ(s.buildingsA->name, "SegmentDynamic");
  // Tops: road 0, sidewalks 0.1, curbs 0.14.
  auto top = [&](const char* name) { return s.root->FindChild(name)->Get<MeshRenderer>()->mesh->bounds.Max().y; };
  EXPECT_NEAR(top("Road"), 0.0f, 1e-6f);
  EXPECT_NEAR(top("Sidewalks"), 0.1f, 1e-6f);
  EXPECT_NEAR(top("Edges"), 0.14f, 1e-6f);
  // The frames share one pulsing copy of their material.
  Node* frame = s.billboard->FindChild("Frame");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Get<MeshRenderer>()->material, t.billboardFrameMat);
  // The pulse writes to the emission, so it must work on a copy and leave the scene's own asset
  // unchanged.
  EXPECT_NE(t.billboardFrameMat, w.s.assets.billboardFrame);
  // The unpulsed colour. Each frame's value is this times a factor between 0.5 and 1, so the pulse
  // never builds on its own result.
  const Color e0 = t.frameEmission;
  w.Step(10);
  const float k = 0.75f + 0.25f * std::sin(3.0f * Time::time());
  EXPECT_NEAR(t.billboardFrameMat->emission.r, e0.r * k, 1e-4f);
  EXPECT_NEAR(t.billboardFrameMat->emission.a, e0.a * k, 1e-4f);
  // The sky follows the runner.
  w.gm().StartRun();
  w.Step(30);
  EXPECT_FLOAT_EQ(w.s.sky->Position().z, w.player().node()->Position().z);
}

TEST(City, BackdropBand) {
  World w;
  Node* bd = w.s.sky->FindChild("Backdrop");
  ASSERT_NE(bd, nullptr);
  auto* r = bd->Get<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->castShadows);
  EXPECT_FALSE(r->receiveShadows);
  const Mesh* m = r->mesh;
  EXPECT_EQ(m->name, "Backdrop");
  // 49 columns of two vertices. The 48 quads between them take six indices each, 288 in all.
  ASSERT_EQ(m->vertices.size(), 98u);
  ASSERT_EQ(m->indices.size(), 288u);
  EXPECT_TRUE(m->normals.empty());
  {
    // The bounds are set wider than the geometry: columns from -12 to 118 would by themselves give
    // a height of 130 centred on 53.
    EXPECT_NEAR(m->bounds.Size().x, 600.0f, 1e-3f);
    EXPECT_NEAR(m->bounds.Size().y, 600.0f, 1e-3f);
    EXPECT_NEAR(m->bounds.center.y, 0.0f, 1e-6f);
  }
  // The seam: the first and the last column stand at the same place with u -0.5 and 1.5.
  for (int k = 0; k < 2; ++k) {
    // Vertices come in pairs, bottom then top, so 96 and 97 are the last column. The u values
    // differ by exactly 2, so a repeating texture meets itself at the seam.
    EXPECT_NEAR(glm::distance(m->vertices[size_t(k)], m->vertices[size_t(96 + k)]), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m->uv[size_t(k)].x, -0.5f);
    EXPECT_FLOAT_EQ(m->uv[size_t(96 + k)].x, 1.5f);
    EXPECT_FLOAT_EQ(m->uv[size_t(k)].y, float(k));
  }
  EXPECT_NEAR(m->vertices[0].z, -210.0f, 1e-3f);
  EXPECT_FLOAT_EQ(m->vertices[0].y, -12.0f);
  EXPECT_FLOAT_EQ(m->vertices[1].y, 118.0f);
  // Every face looks towards the axis: the band is seen from inside.
  for (size_t i = 0; i < m->indices.size(); i += 3) {
    const Vec3 a = m->vertices[m->indices[i]], b = m->vertices[m->indices[i + 1]], c = m->vertices[m->indices[i + 2]];
    const Vec3 n = glm::cross(b - a, c - a);
    const Vec3 centroid = (a + b + c) / 3.0f;
    // The height is dropped from the centroid, leaving the horizontal direction to the axis. A
    // positive dot product means the winding faces inwards.
    EXPECT_GT(glm::dot(n, -Vec3(centroid.x, 0, centroid.z)), 0.0f) << "triangle " << i / 3;
  }

  // Without a material or without a sky there is no band, and nothing fails.
  BareTrack b;
  // First a sky without a material, then a material without a sky, so each condition is met alone.
  b.t->sky = b.scene.CreateNode("Sky");
  b.t->BuildBackdrop();
  EXPECT_EQ(b.t->sky->FindChild("Backdrop"), nullptr);
  b.t->sky = nullptr;
  b.t->backdropMat = Assets::NewMaterial("Band");
  b.t->BuildBackdrop();
  EXPECT_EQ(b.t->backdrop, nullptr);
}

TEST(City, FontRebuildUpdatesBothTextMaterials) {
  // Both fonts are declared before the track and so outlive it.
  std::unique_ptr<Font> brand = Font::Load(FontPath("DejaVuSans-Bold.ttf"), "Brand");
  std::unique_ptr<Font> other = Font::Load(FontPath("DejaVuSans.ttf"), "Other");
  ASSERT_TRUE(brand && other);
  BareTrack b({}, brand.get());
  b.t->textMat = Assets::NewMaterial("WorldText");
  b.t->skyTextMat = Assets::NewMaterial("SkyText");
  b.scene.Frame();  // the first frame syncs once
  ASSERT_NE(brand->material->mainTexture, nullptr);
  EXPECT_EQ(b.t->textMat->mainTexture, brand->material->mainTexture);
  EXPECT_EQ(b.t->skyTextMat->mainTexture, brand->material->mainTexture);

  // Cleared so that a later sync shows up as a texture coming back.
  b.t->textMat->mainTexture = nullptr;
  b.t->skyTextMat->mainTexture = nullptr;
  const int before = other->rebuilds();
  other->RequestCharacters("Other font, other glyphs: ЖЯФ", 40);
  // Without a real rebuild the two checks below would pass for the wrong reason.
  ASSERT_GT(other->rebuilds(), before);
  EXPECT_EQ(b.t->textMat->mainTexture, nullptr);
  EXPECT_EQ(b.t->skyTextMat->mainTexture, nullptr);

  const int brandBefore = brand->rebuilds();
  brand->RequestCharacters("Release at 09:00 ЁЙ", 64);
  ASSERT_GT(brand->rebuilds(), brandBefore);
  EXPECT_EQ(b.t->textMat->mainTexture, brand->material->mainTexture);
  EXPECT_EQ(b.t->skyTextMat->mainTexture, brand->material->mainTexture);

  // Once the track is gone, a rebuild reaches nobody.
  b.scene.Destroy(b.t->node());
  brand->RequestCharacters("zq", 33);
}

TEST(City, NoFrameMaterialNoSkyNothingFails) {
  BareTrack b;
  Node* runner = b.scene.CreateNode("Player");
  b.t->player = runner;
  b.t->ResetTrack(false);
  for (int i = 0; i < 30; ++i) {
    // There is no game manager here, so the runner is moved by hand, 30 units over the loop.
    runner->localPosition.z += 1.0f;
    Time::Step(1.0f / 60.0f);
    b.scene.Frame();
  }
  // With no source material there is nothing to copy, and the pulse has to cope with the null.
  EXPECT_EQ(b.t->billboardFrameMat, nullptr);
  EXPECT_EQ(b.t->segments.size(), 10u);
}
