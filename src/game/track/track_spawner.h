#pragma once
// The track generator: the ring of road segments and the pools of obstacles and tokens
// streamed around the runner, the row patterns, the tutorial and close calls, and the
// geometry of the street, the city and the backdrop.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render.h"
#include "game/track/districts.h"
#include "game/track/track_components.h"

class GameManager;

class TrackSpawner : public Component {
 public:
  // Accumulates flat-shaded boxes into one mesh. The lists keep their capacity across Clear,
  // so a long-lived builder stops allocating once it has grown.
  class MeshBuilder {
   public:
    MeshBuilder();
    std::vector<Vec3> v;
    std::vector<Vec3> n;
    std::vector<Vec2> uv;
    std::vector<int> tri;
    void Clear();
    void AddBox(const Vec3& center, const Vec3& size) { AddBox(center, size, Identity(), 0.0f); }
    void AddBox(const Vec3& center, const Vec3& size, const Quat& rot) { AddBox(center, size, rot, 0.0f); }
    void AddBox(const Vec3& center, const Vec3& size, const Quat& rot, float tile);
    // A tiled box whose faces each start somewhere else in the texture, picked by `pattern`
    // (any number; the same number gives the same faces): a whole number of `step`s across
    // and up the tile (so a window grid stays on its lines), and some faces mirrored. Two
    // buildings of one facade thus show different windows.
    void AddBox(const Vec3& center, const Vec3& size, float tile, uint32_t pattern, const Vec2& step);
    // Replaces the mesh's content in place (its arrays keep their capacity).
    void WriteTo(Mesh* mesh) const;
    Mesh* ToMesh() const;
    static Mesh* CreateCube();
    static const Vec3 CubeV[24];
    static const Vec3 CubeN[6];
    static const Vec2 FaceUV[4];
  };

  struct Hint {
    float from = 0;
    float to = 0;
    std::string key;
  };

  struct Segment {
    Node* root = nullptr;
    Mesh* buildingsA = nullptr;
    Mesh* buildingsB = nullptr;
    Mesh* codeA = nullptr;
    Mesh* codeB = nullptr;
    Node* billboard = nullptr;
    MeshRenderer* billboardPanel = nullptr;
    // What a district recolours: the facades, the code strips and the billboard's frame.
    MeshRenderer *buildingsARenderer = nullptr, *buildingsBRenderer = nullptr;
    MeshRenderer *codeARenderer = nullptr, *codeBRenderer = nullptr;
    MeshRenderer* frameRenderer = nullptr;
  };

  Node* player = nullptr;
  float laneWidth = 2.5f;
  float segmentLength = 30.0f;
  float viewDistance = 150.0f;
  float safeStart = 45.0f;
  Material *groundMat = nullptr, *sidewalkMat = nullptr, *stripeMat = nullptr, *edgeMat = nullptr;
  Material *blockMat = nullptr, *barrierMat = nullptr, *batteryMat = nullptr;
  Material *buildingMat = nullptr, *windowMat = nullptr, *windowMat2 = nullptr;
  Material *billboardMat = nullptr, *billboardFrameMat = nullptr, *facadeMatB = nullptr;
  std::vector<Material*> adMats;
  Material* backdropMat = nullptr;
  Material *darkMat = nullptr, *eyeMat = nullptr;
  Material *textMat = nullptr, *skyTextMat = nullptr;
  Font* brandFont = nullptr;
  Node* sky = nullptr;
  // The city's districts, one after the other at each milestone and then round again; with
  // none the whole street wears the materials above.
  std::vector<DistrictLook> districts;

  float TutorialEnd = 0.0f;
  std::vector<Segment> segments;
  std::vector<Obstacle*> bugPool, conflictPool;
  std::vector<Battery*> tokenPool;
  std::vector<Obstacle*> activeObstacles;
  std::vector<Battery*> activeTokens;
  std::vector<Hint> hints;
  MeshBuilder mb, bldA, bldB, codeA, codeB, obstacleMb;
  float nextSegZ = 0.0f;
  float nextRowZ = 0.0f;
  int lastFree = 0;
  int rowsSinceBreak = 0;
  int breakEvery = 9;
  int segCounter = 0;
  bool built = false;
  Node* poolRoot = nullptr;
  Mesh* cube = nullptr;
  Color frameEmission;

  float RoadWidth() const { return 3.0f * laneWidth + 1.5f; }

  // The most of each kind that can be on the track at once, worked out from the row rules
  // and the speed curve: the pools are built this big, so a run never has to make one.
  struct PoolSizes {
    int bugs = 0, conflicts = 0, tokens = 0;
  };
  PoolSizes MostOnTrack() const;
  // Builds up to `budget` more pooled objects toward MostOnTrack; true when the pools are full.
  bool TopUpPools(int budget);
  bool PoolsFull() const {
    return poolMade_.bugs >= poolGoal_.bugs && poolMade_.conflicts >= poolGoal_.conflicts && poolMade_.tokens >= poolGoal_.tokens;
  }

  // Streaming and pools.
  void ResetTrack(bool tutorial);
  void ClearAhead(float fromZ, float length);
  void ReleaseToken(Battery* b);
  void EnsureBuilt();
  void FillRows();
  void ReleaseObstacleAt(size_t i);
  void ReleaseTokenAt(size_t i);

  // Row patterns and token shapes.
  void SpawnNextRow();
  void SpawnPatternRow(float z, float d, float gapTime);
  Obstacle* SpawnObstacle(ObstacleKind kind, int lane, float z);
  Battery* SpawnToken(const Vec3& pos);
  void SpawnTokenLine(int lane, float startZ, int count);
  void SpawnTokenArc(int lane, float centerZ, int count);
  void SpawnTokenSnake(float startZ, float length);

  // Tutorial.
  void BuildTutorial();
  // The key of the first hint span that holds z; empty when none does.
  std::string_view HintAt(float z) const;

  // Close calls: judges an obstacle the runner has just passed.
  void CheckCloseCall(Obstacle* o, float px, GameManager* gm);

  // Obstacle and token models, and the scene-building helpers they share with the street.
  Obstacle* MakeObstacle(ObstacleKind kind);
  Battery* MakeToken();
  Node* Box(Node* parent, const Vec3& localPos, const Vec3& size, Material* mat, bool castShadows);
  Mesh* MeshPart(Node* parent, const std::string& name, Mesh* mesh, Material* mat, bool castShadows, bool receiveShadows);
  Mesh* NewDynamicMesh();
  TextMesh* Label(Node* parent, const std::string& text, const Vec3& localPos, float charSize, const Color& color);

  // Road segments.
  Segment BuildSegment();
  void PlaceSegment(Segment& s, float z);

  // The skyline: the segments' buildings and code strips drawn as a few meshes for the whole
  // ring instead of four a segment (a draw costs a weak GPU as much as a great many pixels).
  // Each segment keeps its own meshes, rolled at its placement; after the placements of a
  // frame they are copied, at their place on the street and near to far, into one mesh for
  // each material in view of each of the four parts. A segment whose material finds no mesh
  // left (more districts in view than kSkylineLooks) draws its own.
  static constexpr int kSkylineParts = 4;  // facades A and B, code strips A and B
  static constexpr int kSkylineLooks = 3;
  struct SkylineMesh {
    Mesh* mesh = nullptr;
    MeshRenderer* renderer = nullptr;
  };
  SkylineMesh skyline[kSkylineParts][kSkylineLooks];
  void BuildSkyline();
  void RebuildSkyline();
  Material* AdMaterial(int i) const;
  // The district look of the street at world z (none without districts), and the one the
  // runner stands in now, whose sky is shown.
  const DistrictLook* DistrictLookAt(float z) const { return LookOf(districts, DistrictAt(z)); }
  int skyDistrict = -1;

  // Backdrop and world text.
  void BuildBackdrop();
  void SyncFontTexture();
  void OnFontRebuilt(Font* f);
  Node* backdrop = nullptr;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  uint32_t fontTicket_ = 0;
  PoolSizes poolGoal_, poolMade_;
  int updatesSinceBuilt_ = 0;
  // Every BUG wears the same eyes and details.
  Mesh* bugEyes_ = nullptr;
  Mesh* bugDetails_ = nullptr;
  // Each district's frame material is a private copy that pulses with the rest, from its
  // emission as first found.
  std::vector<Color> districtFrameEmission_;
  void ShowSkyOf(float z);
  std::vector<const Segment*> skylineOrder_;
};
