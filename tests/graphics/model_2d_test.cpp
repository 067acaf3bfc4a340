/*
 * Checks a model base and a triangle model with GoogleTest: change tracking of the transform,
 * storage limits, the vertex path with its cache and flat colour, per-vertex callbacks and the
 * integer bounding rectangle. FillRectangle supplies the geometry, and RecordingCallback writes
 * its calls into the log that g_log points to. The models are local to each test, so g_log is the
 * state the tests share. It must point at a live log before a model with the callback transforms a
 * vertex, and it is cleared before that log goes out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "graphics/model_2d.h"

namespace {

constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;

// The two vectors grow in step, one entry per callback call, so the size of either one is the
// number of calls.
struct CallbackLog {
  std::vector<int> kinds, indices;
  // Nonzero lets the model apply its own transform to the vertex; 0 tells it that the callback has
  // placed the vertex, and then just the translation is added.
  int answer = 1;
};

// The callback is a plain function pointer and the tests pass no task, so the log is reached
// through this global. It is dereferenced without a check.
CallbackLog* g_log = nullptr;

int RecordingCallback(qnTaskBase*, int kind, pf::Vector4* vertex, int index) {
  g_log->kinds.push_back(kind);
  g_log->indices.push_back(index);
  if (g_log->answer == 0) vertex->x += 1000;  // places the vertex itself
  return g_log->answer;
}

// Two triangles covering (x, y, w, h), colour per triangle.
void FillRectangle(qn2DModel* model, float x, float y, float w, float h, uint32_t color) {
  // A failed ASSERT leaves this helper but not the calling test. Allocate succeeds once per model,
  // so the helper needs a model that has no storage yet.
  ASSERT_EQ(model->Allocate(2), 1);
  // Both triangles run along the diagonal and end at (x + w, y + h), so out[2] is the far corner
  // for either index; vertex 1 tells them apart.
  qn2DVertex first[3] = {{x, y, 0, color}, {x + w, y, 0, color}, {x + w, y + h, 0, color}};
  qn2DVertex second[3] = {{x, y, 0, color}, {x, y + h, 0, color}, {x + w, y + h, 0, color}};
  ASSERT_EQ(model->SetTriangle(0, first), 1);
  ASSERT_EQ(model->SetTriangle(1, second), 1);
}

TEST(ModelBase, ChangeTrackingOfTheTransform) {
  qnModelBase model;
  EXPECT_EQ(model.IsChanged(), 0);
  EXPECT_FLOAT_EQ(model.GetOrigin(nullptr)->z, 5000.0f);

  // w is passed as 0 on purpose. The model stores 1, so the repeated origin below is written with
  // w 1.
  pf::Vector4 origin{10, 20, 300, 0};
  model.SetOrigin(&origin);
  EXPECT_EQ(model.IsChanged(), 1);
  EXPECT_FLOAT_EQ(model.GetOrigin(nullptr)->w, 1.0f);  // w forced to 1
  model.ClearChanged();
  pf::Vector4 same{10, 20, 300, 1};
  model.SetOrigin(&same);
  EXPECT_EQ(model.IsChanged(), 0) << "the same origin twice is one change";
  // Null arguments leave the stored values and the change flag as they were; the flag was last
  // cleared before the repeated origin.
  model.SetOrigin(nullptr);
  model.SetTranslation(nullptr);
  EXPECT_EQ(model.IsChanged(), 0);

  pf::Vector4 angles{0, 0, kQuarterTurn, 1};
  model.SetRotation(&angles);
  EXPECT_EQ(model.IsChanged(), 1);
  pf::Matrix custom;
  pf::MatrixScaling(&custom, 3, 3, 3);
  model.SetMatrix(&custom);
  EXPECT_TRUE(model.HasCustomMatrix());
  EXPECT_FLOAT_EQ(model.ModelMatrix().m[0][0], 3);
  model.ClearChanged();
  model.SetMatrix(&custom);
  EXPECT_EQ(model.IsChanged(), 0);
  // The same angles again switch back from the custom matrix.
  model.SetRotation(&angles);
  // The angles are equal to the stored ones, but leaving the custom matrix alters the resulting
  // transform, so this must count as a change.
  EXPECT_EQ(model.IsChanged(), 1);
  EXPECT_FALSE(model.HasCustomMatrix());
  EXPECT_NEAR(model.ModelMatrix().m[0][1], 1, 1e-6);  // rotation about Z again
  pf::Matrix copy;
  model.GetMatrix(&copy);
  EXPECT_FLOAT_EQ(copy.m[0][0], 3);  // the custom matrix is kept, only unused
}

TEST(ModelBase, ModelMatrixIsScaleThenRotation) {
  qnModelBase model;
  pf::Vector4 scale{2, 1, 1, 1}, angles{0, 0, kQuarterTurn, 1};
  model.SetScale(&scale);
  model.SetRotation(&angles);
  // (1, 0) scaled to (2, 0), then turned about Z to (0, 2).
  pf::Vector4 p{1, 0, 0, 1};
  // Source and destination are the same vector. The result proves the order: turning first would
  // give (0, 1), and a scale of 2 along x would then leave y at 1 instead of 2.
  pf::Vec4Transform(&p, &p, &model.ModelMatrix());
  EXPECT_NEAR(p.x, 0, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
}

TEST(ModelBase, CallbacksAndAreaChange) {
  qnModelBase model;
  EXPECT_EQ(model.GetBoundingRect(nullptr), 0);
  EXPECT_EQ(model.IsAreaChanged(), 0);
  model.SetCallbacks(RecordingCallback, nullptr, nullptr);
  EXPECT_EQ(model.IsChanged(), 1);
  model.ClearAreaChanged();
  // The callback can place vertices differently on each run, so clearing the flag has no effect
  // until the callback is removed.
  EXPECT_EQ(model.IsAreaChanged(), 1) << "a per-vertex callback changes the area every frame";
  model.SetCallbacks(nullptr, nullptr, nullptr);
  model.ClearAreaChanged();
  EXPECT_EQ(model.IsAreaChanged(), 0);
}

TEST(Model2D, StorageBounds) {
  qn2DModel model;
  qn2DVertex tri[3] = {};
  qn2DVertex out[3];
  EXPECT_EQ(model.SetTriangle(0, tri), 0);
  EXPECT_EQ(model.GetTransformedTriangle(out, 0, 1), 0);
  EXPECT_EQ(model.GetBoundingRect(nullptr), 0);
  // Neither refused size uses up the single allocation: Allocate(2) still succeeds after both.
  EXPECT_EQ(model.Allocate(0), 0) << "an empty mesh is refused";
  EXPECT_EQ(model.GetTransformedTriangle(out, 0, 0), 0);
  EXPECT_EQ(model.Allocate(qn2DModel::kMaxTriangles + 1), 0);
  ASSERT_EQ(model.Allocate(2), 1);
  EXPECT_EQ(model.Allocate(2), 0) << "allocated once";
  EXPECT_EQ(model.SetTriangle(1, tri), 1);
  EXPECT_EQ(model.SetTriangle(2, tri), 0) << "index equal to the triangle count";
  EXPECT_EQ(model.SetTriangle(-1, tri), 0);
  EXPECT_EQ(model.GetTransformedTriangle(out, 2, 0), 0);
  EXPECT_EQ(model.GetTransformedTriangle(out, -1, 0), 0);
  EXPECT_EQ(model.GetTransformedTriangle(nullptr, 0, 0), 0);
  EXPECT_EQ(model.VertexCount(), 6u);
  // Two triangles make 6 vertices of 16 bytes each: three floats and a 32-bit colour.
  EXPECT_EQ(model.ByteSize(), 96u);
}

TEST(Model2D, TransformFlatColourAndCache) {
  qn2DModel model;
  FillRectangle(&model, 100, 50, 20, 10, 0x80112233u);
  pf::Vector4 origin{100, 50, 1000, 1}, translation{300, 200, 5, 1}, scale{2, 3, 1, 1};
  model.SetOrigin(&origin);
  model.SetTranslation(&translation);
  model.SetScale(&scale);
  model.SetFlatColor(1, 0xFFFF0000u);
  qn2DVertex out[3];
  // A last argument of 1 asks for the transformed vertex, 0 for the stored one. The flat colour
  // shows up in the transformed one alone.
  ASSERT_EQ(model.GetTransformedTriangle(out, 0, 1), 1);
  // (120, 60) - origin = (20, 10), scaled (40, 30), translated (340, 230, 5).
  EXPECT_FLOAT_EQ(out[2].x, 340);
  EXPECT_FLOAT_EQ(out[2].y, 230);
  EXPECT_FLOAT_EQ(out[2].z, 5);
  EXPECT_EQ(out[2].color, 0xFFFF0000u);
  ASSERT_EQ(model.GetTransformedTriangle(out, 0, 0), 1);
  EXPECT_FLOAT_EQ(out[2].x, 120);
  EXPECT_EQ(out[2].color, 0x80112233u) << "stored vertices keep their own colour";

  // Unchanged: the cache answers without running the callback.
  CallbackLog log;
  g_log = &log;
  // Installing the callback marks the model as changed, which is what makes the next transformed
  // read compute the vertices again.
  model.SetCallbacks(RecordingCallback, nullptr, nullptr);
  model.GetTransformedTriangle(out, 1, 1);
  EXPECT_EQ(log.kinds, (std::vector<int>{3, 3, 3}));
  // This path hands the callback the triangle number, 1 for all three vertices, unlike
  // GetBoundingRect, which hands it vertex numbers.
  EXPECT_EQ(log.indices, (std::vector<int>{1, 1, 1}));
  model.ClearChanged();
  model.GetTransformedTriangle(out, 1, 1);
  EXPECT_EQ(log.kinds.size(), 3u);

  // The same flat colour again is no change; another one is.
  model.ClearChanged();
  model.ClearAreaChanged();
  model.SetFlatColor(1, 0xFFFF0000u);
  EXPECT_EQ(model.IsChanged(), 0);
  model.SetFlatColor(5, 0xFFFF0000u);  // any nonzero enable is the same state
  EXPECT_EQ(model.IsChanged(), 0);
  // Switching off counts as a change even with an equal colour, and the colour stays readable
  // afterwards.
  model.SetFlatColor(0, 0xFFFF0000u);
  EXPECT_EQ(model.IsChanged(), 1);
  uint32_t color = 0;
  EXPECT_EQ(model.GetFlatColor(&color), 0);
  EXPECT_EQ(color, 0xFFFF0000u);
  g_log = nullptr;
}

TEST(Model2D, CallbackReturningZeroOnlyTranslates) {
  qn2DModel model;
  FillRectangle(&model, 0, 0, 10, 10, 0xFFFFFFFFu);
  pf::Vector4 translation{5, 6, 0, 1}, scale{4, 4, 1, 1};
  model.SetTranslation(&translation);
  model.SetScale(&scale);
  CallbackLog log;
  log.answer = 0;
  g_log = &log;
  model.SetCallbacks(RecordingCallback, nullptr, nullptr);
  qn2DVertex out[3];
  model.GetTransformedTriangle(out, 0, 1);
  // (10, 0): the callback moved it by 1000 and the scale was skipped.
  EXPECT_FLOAT_EQ(out[1].x, 10 + 1000 + 5);
  EXPECT_FLOAT_EQ(out[1].y, 6);
  log.answer = 1;
  // The model cannot see that the answer is different now. It runs the callback again because
  // ClearChanged was not called in between, and x becomes 10 * 4 + 5 = 45.
  model.GetTransformedTriangle(out, 0, 1);
  EXPECT_FLOAT_EQ(out[1].x, 40 + 5);
  g_log = nullptr;
}

TEST(Model2D, BoundingRectUnitesPixelsAtTransformedVertices) {
  qn2DModel model;
  FillRectangle(&model, 10.7f, 20.2f, 30, 40, 0xFFFFFFFFu);
  CallbackLog log;
  g_log = &log;
  model.SetCallbacks(RecordingCallback, nullptr, nullptr);
  // An empty rectangle adds nothing to the union: left ends at 10, not at 0. The non-empty one
  // further down keeps its left edge of 0.
  pf::RECT rect{};
  ASSERT_EQ(model.GetBoundingRect(&rect), 1);
  // Truncated corners (10, 20) and (40, 60), each a 1 x 1 rectangle.
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 41);
  EXPECT_EQ(rect.bottom, 61);
  EXPECT_EQ(log.indices, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "vertex numbers, not triangles";
  // The caller's rectangle is grown, not replaced.
  pf::RECT wide{0, 0, 5, 5};
  model.GetBoundingRect(&wide);
  EXPECT_EQ(wide.left, 0);
  EXPECT_EQ(wide.right, 41);
  g_log = nullptr;
}

}  // namespace
