// The overlap pass with the runner moving down a street of pooled track volumes.
#include <benchmark/benchmark.h>

#include "engine/physics.h"
#include "engine/scene.h"

static void BM_PhysicsPass(benchmark::State& state) {
  const int volumes = static_cast<int>(state.range(0));
  {
    Scene scene;
    Node* runner = scene.CreateNode("Player");
    auto* own = runner->Add<BoxCollider>();
    own->center = {0, 0.1f, 0};
    own->size = {0.9f, 0.8f, 1.0f};
    Rigidbody* body = runner->Add<Rigidbody>();
    body->isKinematic = true;
    // Track objects: a pool root, each object a root node with its box, spread over the 150
    // units ahead in three lanes; a third of the pool is parked (inactive), as between rows.
    Node* pool = scene.CreateNode("Pool");
    for (int i = 0; i < volumes; ++i) {
      Node* n = pool->CreateChild("Obj");
      n->localPosition = {static_cast<float>(i % 3 - 1) * 2.5f, 0.0f, 5.0f + 150.0f * static_cast<float>(i) / volumes};
      auto* b = n->Add<BoxCollider>();
      b->isTrigger = true;
      b->center = {0, 0.9f, 0};
      b->size = Vec3(1.05f);
      if (i % 3 == 2) n->SetActive(false);
    }
    float z = 0.0f;
    for (auto _ : state) {
      z += 0.25f;
      if (z > 150.0f) {
        z = 0.0f;
        runner->SetPosition({0.0f, 0.6f, z});
      } else {
        body->MovePosition({0.0f, 0.6f, z});
      }
      Physics::Step(scene);
    }
  }
  Physics::Reset();
}
BENCHMARK(BM_PhysicsPass)->Arg(0)->Arg(100)->Arg(300);
