// Texture-tile natives (541, 542): a script frees the tile textures under a
// part of the screen it will not show for a while, and has them made again
// before it draws there. Both act only where the screen draws through the
// plane manager; without one they do nothing.
#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "graphics/texture_tiles.h"
#include "script/natives_scene.h"

namespace qn {
namespace {

// Runs `work` on the screen's tile grid with the plane manager's lock held,
// so a frame being drawn never samples a tile while it goes or comes back.
template <typename Work>
void WithScreenTiles(void* host, Work work) {
  qnScreen* screen = ScriptHost(host)->screen();
  qnPlaneManager* planes = nullptr;
  if (!screen || !screen->GetPlaneManager(&planes) || !planes->Tiles()) return;
  planes->Lock();
  work(*planes->Tiles());
  planes->Unlock();
}

// 541 (x, y, width, height).
int32_t NativeReleaseTiles(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  WithScreenTiles(host, [args](qnTextureTiles& tiles) {
    tiles.ReleaseTilesInRect(Signed(args[0]), Signed(args[1]), Signed(args[2]), Signed(args[3]));
  });
  return kScriptContinue;
}

// 542.
int32_t NativeAllocateTiles(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  WithScreenTiles(host, [](qnTextureTiles& tiles) { tiles.AllocateTiles(); });
  return kScriptContinue;
}

}  // namespace

void RegisterScreenTileNatives(qnScriptNative* table) {
  table[541] = NativeReleaseTiles;
  table[542] = NativeAllocateTiles;
}

}  // namespace qn
