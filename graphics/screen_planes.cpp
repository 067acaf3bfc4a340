// The plane operations of the screen: thin forwarders to the plane manager,
// each 0 while there is no render context.
#include "graphics/image_handle.h"
#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "graphics/texture_tiles.h"

namespace {

// Copies the three coordinates out when the query succeeded; its result.
int CopyOut(int ok, const pf::Vector4& v, float* x, float* y, float* z) {
  // When the query fails the caller's variables keep their old values, so the result has to be
  // tested before they are read.
  if (ok) {
    // A null pointer means the caller does not want that coordinate; GetPlaneOrigin2D leaves out
    // the depth this way.
    if (x) *x = v.x;
    if (y) *y = v.y;
    if (z) *z = v.z;
  }
  return ok;
}

}  // namespace

int qnScreen::AddImagePlane(uint32_t owner, float x, float y, float width, float height, float z, int32_t, int32_t) {
  // The two trailing values only matter to software layers, which are never built.
  qnPlaneManager* planes = Planes();
  // There is no plane manager when the screen was made with a renderer kind other than 1, when the
  // device setup failed, or after Destroy.
  if (!planes) return 0;
  // The depth moves ahead of the size here: this method takes width, height, z and the manager
  // takes z, width, height. All are floats, so a swapped pair would still compile.
  return planes->AddImagePlane(owner, x, y, z, width, height);
}

int qnScreen::AddColorPlane(uint32_t argb, uint32_t owner, float x, float y, float width, float height, float z) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  // Same reordering as for image planes, with the colour staying in front of the owner.
  return planes->AddColorPlane(argb, owner, x, y, z, width, height);
}

int qnScreen::AddCallbackPlane(uint32_t owner) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  return planes->AddCallbackPlane(owner);
}

int qnScreen::AddMeshPlaneFromFile(const char* file_name, uint32_t owner) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  return planes->AddMeshPlaneFromFile(file_name, owner);
}

int qnScreen::AddShapePlaneFromFile(const char* file_name, uint32_t owner) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  return planes->AddShapePlaneFromFile(file_name, owner);
}

int qnScreen::RemovePlane(uint32_t owner) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  return planes->RemovePlane(owner);
}

int qnScreen::GetPlaneOrigin(uint32_t owner, float* x, float* y, float* depth, int selector) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  pf::Vector4 v{};
  // The manager takes the selector first and fills a whole vector; CopyOut then hands on x, y and
  // z and leaves the fourth component behind.
  return CopyOut(planes->GetPlaneOrigin(selector, owner, &v), v, x, y, depth);
}

// Selector 0 is fixed here, and the null depth is skipped by CopyOut.
int qnScreen::GetPlaneOrigin2D(uint32_t owner, float* x, float* y) { return GetPlaneOrigin(owner, x, y, nullptr, 0); }

int qnScreen::SetPlaneOrigin(uint32_t owner, float x, float y, float depth, int selector) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  // The selector comes last in the screen's calls and first in the manager's. Owner and selector
  // are both integers, so the compiler would accept them the wrong way round.
  return planes->SetPlaneOrigin(selector, owner, x, y, depth);
}

int qnScreen::GetPlaneTranslation(uint32_t owner, float* x, float* y, float* z, int selector) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  pf::Vector4 v{};
  return CopyOut(planes->GetPlaneTranslation(selector, owner, &v), v, x, y, z);
}

int qnScreen::SetPlaneTranslation(uint32_t owner, float x, float y, float z, int selector) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  return planes->SetPlaneTranslation(selector, owner, x, y, z);
}

int qnScreen::SetPlaneScale(uint32_t owner, float x, float y, float z, int selector) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  return planes->SetPlaneScale(selector, owner, x, y, z);
}

int qnScreen::SetPlaneRotation(uint32_t owner, float x, float y, float z, int selector) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  return planes->SetPlaneRotation(selector, owner, x, y, z);
}

int qnScreen::SetPlaneFlatColor(uint32_t argb, uint32_t owner, int enable) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  // The flag goes first and the owner last, the reverse of this method's own order for those two.
  // All three are integers that convert into each other silently, so check the order by hand when
  // changing it.
  return planes->SetPlaneFlatColor(enable, argb, owner);
}

int qnScreen::GetPlaneFlatColor(int* enable, uint32_t* argb, uint32_t owner) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  return planes->GetPlaneFlatColor(enable, argb, owner);
}

int qnScreen::SetPlaneVisible(uint32_t owner, int visible) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  return planes->SetPlaneVisible(owner, visible);
}

int qnScreen::GetPlaneVisible(uint32_t owner, int* visible) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  return planes->GetPlaneVisible(owner, visible);
}

int qnScreen::UploadImageToTiles(const qnImageHandle* image, int32_t source_x, int32_t source_y, int32_t width,
                                 int32_t height, int32_t dest_x, int32_t dest_y) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  // Unlike the plane calls above, the two tile operations also refuse while the screen is
  // inactive. A handle can exist without a picture in it, so both levels are tested before the
  // picture is passed on.
  if (!active_ || !image || !image->image) return 0;
  // The destination goes first and the source rectangle after it, the reverse of this method's
  // parameters. The dither setting was copied when the screen was made, so later changes to the
  // settings do not reach uploads.
  return planes->Tiles()->UploadImage(dest_x, dest_y, image->image, source_x, source_y, width, height, dither_);
}

int qnScreen::ClearTileRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  qnPlaneManager* planes = Planes();
  if (!planes) return 0;
  if (!active_) return 0;
  return planes->Tiles()->ClearRect(x, y, width, height);
}
