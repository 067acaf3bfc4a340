// Dialogs and menus with Dear ImGui, drawn by a renderer of ours over
// SDL_RenderGeometry. One font atlas (IPA P Gothic through FreeType) serves
// every view; each renderer keeps its own copy of the atlas texture. ImGui
// keeps its current context in one global, so every use of it here holds
// one lock.
#include "platform/ui/imgui_view.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <bitset>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/font/font_faces.h"
#include "platform/os/console_note.h"
#include "platform/os/text_codec.h"
#include "platform/ui/list_view.h"
#include "platform/ui/menu_keys.h"
#include "platform/ui/resource_store.h"
#include "platform/ui/sdl_window_depth.h"

namespace pf {

namespace {

std::mutex g_imgui_mutex;

constexpr float kFontPixels = 12.0f;
// For a caption that does not fit its frame at the dialog size: drawn at its
// own size rather than scaled down, which blurs Japanese glyphs past reading.
constexpr float kSmallFontPixels = 10.0f;

constexpr ImWchar kFullWidthBackslash = 0xFF3C;
constexpr ImWchar kMissingLetter = 0x3013;  // 〓

// A menu text without its access-key marks: "システム(&S)" shows "システム(S)".
std::string WithoutAccessMarks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    out += text[i];
  }
  return out;
}

// Every code point of the texts, for the atlas.
void AddCodePoints(std::string_view utf8, ImFontGlyphRangesBuilder& builder) {
  builder.AddText(utf8.data(), utf8.data() + utf8.size());
}

// The shared atlas, built on first use.
ImFontAtlas* SharedAtlas() {
  static ImFontAtlas* atlas = [] {
    auto* a = new ImFontAtlas();
    static ImVector<ImWchar> ranges;
    ImFontGlyphRangesBuilder builder;
    // Every letter of the face in the range the library's characters hold,
    // not only the common kanji: dialogs and boxes quote the player's
    // folders and the games' names, in whatever letters they have (a
    // letter the face lacks is skipped, and shows as the stand-in below).
    static const ImWchar kEveryLetter[] = {0x0020, 0xFFFD, 0};
    builder.AddRanges(kEveryLetter);
    builder.BuildRanges(&ranges);
    font_detail::ResolvedFace face;
    ImFontConfig config;
    config.OversampleH = 1;
    config.OversampleV = 1;
    bool loaded = false;
    if (font_detail::ResolveFace(Utf8ToSjisLossy("IPAPGothic"), &face)) {
      config.FontNo = face.index;
      loaded = a->AddFontFromFileTTF(face.file.c_str(), kFontPixels, &config, ranges.Data) != nullptr;
      // The small size serves the templates' own texts only.
      static ImVector<ImWchar> resource_ranges;
      ImFontGlyphRangesBuilder resource_builder;
      resource_builder.AddRanges(a->GetGlyphRangesDefault());
      resource_builder.AddChar(kFullWidthBackslash);
      resource_builder.AddChar(kMissingLetter);
      for (std::string_view text : AllResourceTexts()) AddCodePoints(text, resource_builder);
      resource_builder.BuildRanges(&resource_ranges);
      if (loaded) a->AddFontFromFileTTF(face.file.c_str(), kSmallFontPixels, &config, resource_ranges.Data);
    }
    // Without a Japanese face the labels still show in the built-in one.
    if (!loaded) a->AddFontDefault();
    a->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    a->TexDesiredWidth = 2048;
    if (!a->Build()) pf::ConsoleNote("the dialog font could not be prepared");
    // A Japanese face draws U+005C as the yen sign, as the original
    // platform's fonts do. Here it is the backslash a game's name or a
    // folder holds, as the game wrote it: it is drawn with the face's own
    // full-width backslash.
    // A letter the face lacks (or one beyond the 16-bit characters the
    // library holds, as an emoji) shows as the geta mark, the Japanese
    // stand-in for a missing letter, rather than as a '?' that reads as
    // part of the text.
    for (ImFont* font : a->Fonts) {
      if (font->FindGlyphNoFallback(kMissingLetter)) {
        font->FallbackChar = kMissingLetter;
        font->BuildLookupTable();
      }
      if (font->FindGlyphNoFallback(kFullWidthBackslash)) font->AddRemapChar('\\', kFullWidthBackslash);
    }
    return a;
  }();
  return atlas;
}

void ApplyStyle(ImGuiStyle& s) {
  ImGui::StyleColorsLight(&s);
  s.WindowPadding = ImVec2(0, 0);
  s.WindowRounding = 0;
  s.WindowBorderSize = 0;
  s.FramePadding = ImVec2(4, 4);
  s.FrameBorderSize = 1;
  s.ItemSpacing = ImVec2(6, 4);
  s.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1.0f);
  s.Colors[ImGuiCol_MenuBarBg] = ImVec4(0.93f, 0.93f, 0.93f, 1.0f);
}

}  // namespace

// A key for the menu bar, taken when it came and carried out in the next
// frame, where the menu is at hand.
struct PendingMenuKey {
  enum class Kind : uint8_t { kAltLetter, kLetter, kKey } kind;
  char letter = 0;
  MenuKey key = MenuKey::kEscape;
};

struct ImGuiView::State {
  SDL_Renderer* renderer = nullptr;
  SDL_Window* window = nullptr;
  ImGuiContext* context = nullptr;
  SDL_Texture* font = nullptr;
  uint64_t last_ticks = 0;
  ImVec2 pointer{-FLT_MAX, -FLT_MAX};  // a windowless view's pointer
  // The menu bar by keys: whether this view draws one, its titles' access
  // letters as last drawn, the open menu and the keys' item in it as of the
  // last frame (opened by keys or by the pointer), and the keys not yet
  // carried out.
  bool draws_menu = false;
  std::string bar_access_keys;
  MenuKeyState menu_keys;
  std::vector<PendingMenuKey> pending_menu_keys;
  // Keys whose press the menu took: their release is the menu's too, so the
  // game never sees a key come up that it did not see go down.
  std::bitset<SDL_NUM_SCANCODES> keys_taken;
  bool eat_text = false;  // the character of a key the menu took comes as text too
  // Where the window's last pointer event put the pointer, the buttons
  // (left, right, middle) it left held, and those pressed since the last
  // frame.
  ImVec2 event_pointer{-FLT_MAX, -FLT_MAX};
  bool event_held[3] = {false, false, false};
  bool event_pressed[3] = {false, false, false};
  bool hand = false;  // the last frame asked for the hand pointer
  // Owner-drawn pictures as textures of this renderer, by picture serial,
  // with the frame that last used them: a picture no frame uses goes.
  struct PictureTexture {
    SDL_Texture* texture = nullptr;
    uint64_t used = 0;
  };
  std::map<uint64_t, PictureTexture> pictures;
  uint64_t frame = 0;
  // A draw list's vertex colours at their nearest 16-bit steps, for a
  // window of 16 bits a pixel.
  std::vector<SDL_Color> low_depth_colours;

  // The renderer's draw colour for a flat fill (a clear): on a 16-bit
  // window at its nearest steps, as the vertices' colours are.
  void SetFillColour(uint8_t r, uint8_t g, uint8_t b) {
    uint8_t rgb[3] = {r, g, b};
    Packed16Layout layout;
    uint32_t format = 0;
    if (LowDepthLayoutOf(window, layout, format)) ToNearestSteps(rgb, layout);
    SDL_SetRenderDrawColor(renderer, rgb[0], rgb[1], rgb[2], 255);
  }

  SDL_Texture* TextureOf(const OwnerPicture& picture) {
    PictureTexture& entry = pictures[picture.serial];
    entry.used = frame;
    if (!entry.texture) {
      entry.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, picture.width,
                                        picture.height);
      if (entry.texture) {
        SDL_UpdateTexture(entry.texture, nullptr, picture.bgra.data(), picture.width * 4);
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
      }
    }
    return entry.texture;
  }

  void DropUnusedPictures() {
    for (auto it = pictures.begin(); it != pictures.end();) {
      if (it->second.used == frame) {
        ++it;
        continue;
      }
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = pictures.erase(it);
    }
  }

  void Begin(int32_t width, int32_t height) {
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    if (window) {
      ImGui_ImplSDL2_NewFrame();
      // The backend polls SDL's buttons, which are those after every event
      // SDL has queued: on a busy machine they show a drag's release while
      // its last moves still wait in the queue, and the drag would end where
      // this frame's event stands, short of them. The buttons are those of
      // the events this view was given, in their order; a press since the
      // last frame holds for this one, so that a click within a frame counts.
      for (int b = 0; b < 3; ++b) {
        io.MouseDown[b] = event_pressed[b] || event_held[b];
        event_pressed[b] = false;
      }
      // The backend polls the desktop's pointer, which on X stays where a
      // button went down for as long as it is held: a drag would never move.
      // Where the backend gives this window the pointer, the window's own
      // pointer events say where it is.
      const bool dragging = event_held[0];
      if (io.MousePos.x > -FLT_MAX && event_pointer.x > -FLT_MAX && (dragging || SDL_GetMouseFocus() == window)) {
        io.MousePos = event_pointer;
      }
      // The backend reads the pointer in window pixels; over full screen
      // the renderer draws a logical size scaled onto the display, so the
      // pointer is taken to that size, where the menus are laid out.
      int logical_width = 0, logical_height = 0;
      SDL_RenderGetLogicalSize(renderer, &logical_width, &logical_height);
      if (logical_width > 0 && io.MousePos.x > -FLT_MAX && io.MousePos.y > -FLT_MAX) {
        float x = 0, y = 0;
        SDL_RenderWindowToLogical(renderer, static_cast<int>(io.MousePos.x), static_cast<int>(io.MousePos.y), &x, &y);
        io.MousePos = ImVec2(x, y);
      }
    } else {
      const uint64_t now = SDL_GetTicks64();
      io.DeltaTime =
          last_ticks == 0 || now <= last_ticks ? 1.0f / 60.0f : static_cast<float>(now - last_ticks) / 1000.0f;
      last_ticks = now;
      io.MousePos = pointer;
    }
    io.DisplaySize = ImVec2(static_cast<float>(std::max(1, width)), static_cast<float>(std::max(1, height)));
    ImGui::NewFrame();
    ++frame;
  }

  // Draws what ImGui made of the frame.
  void End() {
    hand = ImGui::GetMouseCursor() == ImGuiMouseCursor_Hand;
    ImGui::Render();
    const ImDrawData* data = ImGui::GetDrawData();
    SDL_Rect old_clip;
    const bool had_clip = SDL_RenderIsClipEnabled(renderer);
    SDL_RenderGetClipRect(renderer, &old_clip);
    // A 16-bit window's renderer keeps each colour's top bits: the dialogs'
    // light grey would show with a lavender tint. Its colours go in at their
    // nearest steps instead.
    Packed16Layout layout;
    uint32_t format = 0;
    const bool low_depth = LowDepthLayoutOf(window, layout, format);
    for (int n = 0; n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      const ImDrawVert* vertices = list->VtxBuffer.Data;
      const ImDrawIdx* indices = list->IdxBuffer.Data;
      if (low_depth) {
        low_depth_colours.resize(static_cast<size_t>(list->VtxBuffer.Size));
        for (int v = 0; v < list->VtxBuffer.Size; ++v) {
          SDL_Color& c = low_depth_colours[static_cast<size_t>(v)];
          std::memcpy(&c, &vertices[v].col, sizeof c);
          uint8_t rgb[3] = {c.r, c.g, c.b};
          ToNearestSteps(rgb, layout);
          c.r = rgb[0], c.g = rgb[1], c.b = rgb[2];
        }
      }
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.UserCallback) continue;
        const ImVec4 c = cmd.ClipRect;
        SDL_Rect clip{static_cast<int>(c.x - data->DisplayPos.x), static_cast<int>(c.y - data->DisplayPos.y),
                      static_cast<int>(c.z - c.x), static_cast<int>(c.w - c.y)};
        if (clip.w <= 0 || clip.h <= 0) continue;
        SDL_RenderSetClipRect(renderer, &clip);
        const ImDrawVert* first = vertices + cmd.VtxOffset;
        // The atlas has no id of its own (every view shares it); pictures
        // carry their texture.
        SDL_Texture* texture = cmd.GetTexID() ? static_cast<SDL_Texture*>(cmd.GetTexID()) : font;
        // ImGui packs a colour as R, G, B, A bytes, as SDL_Color holds them.
        const SDL_Color* colours =
            low_depth ? low_depth_colours.data() + cmd.VtxOffset : reinterpret_cast<const SDL_Color*>(&first->col);
        const int colour_stride = low_depth ? int{sizeof(SDL_Color)} : int{sizeof(ImDrawVert)};
        SDL_RenderGeometryRaw(renderer, texture, &first->pos.x, sizeof(ImDrawVert), colours, colour_stride,
                              &first->uv.x, sizeof(ImDrawVert), list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                              indices + cmd.IdxOffset, static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
      }
    }
    SDL_RenderSetClipRect(renderer, had_clip ? &old_clip : nullptr);
    DropUnusedPictures();
  }
};

ImGuiView::ImGuiView(SDL_Renderer* renderer, SDL_Window* window) : state_(std::make_unique<State>()) {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  ImFontAtlas* atlas = SharedAtlas();
  state_->renderer = renderer;
  state_->window = window;
  state_->context = ImGui::CreateContext(atlas);
  ImGui::SetCurrentContext(state_->context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ApplyStyle(ImGui::GetStyle());
  if (window) ImGui_ImplSDL2_InitForSDLRenderer(window);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
  state_->font = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (state_->font) {
    SDL_UpdateTexture(state_->font, nullptr, pixels, w * 4);
    SDL_SetTextureBlendMode(state_->font, SDL_BLENDMODE_BLEND);
  }
}

void ImGuiView::LeavePointerAlone() {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  ImGui::SetCurrentContext(state_->context);
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
}

ImGuiView::~ImGuiView() {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  ImGui::SetCurrentContext(state_->context);
  if (state_->window) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(state_->context);
  if (state_->font) SDL_DestroyTexture(state_->font);
  for (auto& [serial, entry] : state_->pictures)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
}

namespace {

// Arrows, Enter and Escape for an open menu; false for other keys.
bool MenuKeyOf(SDL_Keycode code, MenuKey& key) {
  switch (code) {
    case SDLK_UP: key = MenuKey::kUp; return true;
    case SDLK_DOWN: key = MenuKey::kDown; return true;
    case SDLK_LEFT: key = MenuKey::kLeft; return true;
    case SDLK_RIGHT: key = MenuKey::kRight; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = MenuKey::kEnter; return true;
    case SDLK_ESCAPE: key = MenuKey::kEscape; return true;
    default: return false;
  }
}

}  // namespace

bool ImGuiView::TakeMenuKey(const SDL_Event& event) {
  State& s = *state_;
  if (!s.draws_menu) return false;
  if (event.type == SDL_TEXTINPUT) {
    const bool eat = s.eat_text;
    s.eat_text = false;
    return eat;
  }
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
  const SDL_Scancode scancode = event.key.keysym.scancode;
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return false;
  if (event.type == SDL_KEYUP) {
    const bool taken = s.keys_taken.test(scancode);
    s.keys_taken.reset(scancode);
    return taken;
  }
  s.eat_text = false;
  const SDL_Keycode code = event.key.keysym.sym;
  const bool letter = code >= SDLK_a && code <= SDLK_z;
  const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
  // A menu is open, or keys that open one wait for the next frame.
  const bool menu_up = s.menu_keys.open() || !s.pending_menu_keys.empty();
  MenuKey key = MenuKey::kEscape;
  if (alt && letter && s.bar_access_keys.find(static_cast<char>(code)) != std::string::npos) {
    s.pending_menu_keys.push_back({PendingMenuKey::Kind::kAltLetter, static_cast<char>(code), MenuKey::kEscape});
  } else if (!menu_up) {
    return false;
  } else if (letter) {
    s.pending_menu_keys.push_back({PendingMenuKey::Kind::kLetter, static_cast<char>(code), MenuKey::kEscape});
  } else if (MenuKeyOf(code, key)) {
    s.pending_menu_keys.push_back({PendingMenuKey::Kind::kKey, 0, key});
  }
  // Any other key while a menu is open is the menu's too, and does nothing,
  // as under a menu's own loop.
  s.keys_taken.set(scancode);
  s.eat_text = code >= 0x20 && code < 0x7F;
  return true;
}

bool ImGuiView::HandleEvent(const SDL_Event& event) {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  if (!state_->window) return false;
  // The menu's keys are the menu's alone: neither ImGui nor the game sees them.
  if (TakeMenuKey(event)) return true;
  ImGui::SetCurrentContext(state_->context);
  ImGui_ImplSDL2_ProcessEvent(&event);
  // A renderer that draws a logical size has already taken the event's
  // point to that size; the frame begins from the window's pixels.
  auto window_point = [&](int x, int y) {
    int logical_width = 0, logical_height = 0;
    SDL_RenderGetLogicalSize(state_->renderer, &logical_width, &logical_height);
    if (logical_width > 0)
      SDL_RenderLogicalToWindow(state_->renderer, static_cast<float>(x), static_cast<float>(y), &x, &y);
    return ImVec2(static_cast<float>(x), static_cast<float>(y));
  };
  // SDL numbers the left, middle and right buttons 1, 2 and 3; ImGui's
  // order is left, right, middle.
  constexpr Uint8 kButtons[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
  if (event.type == SDL_MOUSEMOTION) {
    state_->event_pointer = window_point(event.motion.x, event.motion.y);
    // A move says which buttons were held as it was made: a release this
    // view never heard (the window did not pass it on) ends there.
    for (int b = 0; b < 3; ++b) state_->event_held[b] = (event.motion.state & SDL_BUTTON(kButtons[b])) != 0;
  } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
    state_->event_pointer = window_point(event.button.x, event.button.y);
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    for (int b = 0; b < 3; ++b) {
      if (event.button.button != kButtons[b]) continue;
      state_->event_held[b] = down;
      state_->event_pressed[b] = state_->event_pressed[b] || down;
    }
  }
  const ImGuiIO& io = ImGui::GetIO();
  const bool mouse = event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
                     event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
  return mouse ? io.WantCaptureMouse : io.WantCaptureKeyboard;
}

bool ImGuiView::MenuKeysActive() const {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  return state_->menu_keys.open() || !state_->pending_menu_keys.empty();
}

bool ImGuiView::hand_pointer() const {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  return state_->hand;
}

void ImGuiView::SetPointer(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  state_->pointer = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

void ImGuiView::DrawEmpty(int32_t width, int32_t height) {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  state_->Begin(width, height);
  state_->End();
}

namespace {

void Input(std::vector<DialogInput>& inputs, const ControlSnapshot& c, DialogInput::Kind kind, int32_t value,
           std::string text = {}) {
  inputs.push_back(DialogInput{kind, c.id, std::move(text), value});
}

// A text cut to the cell it stands in.
void CellText(ImDrawList* draw, ImVec2 at, float width, const std::string& text, ImU32 colour) {
  const ImVec4 clip(at.x, at.y, at.x + std::max(0.0f, width - 4), at.y + 64);
  draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, colour, text.c_str(), nullptr, 0.0f, &clip);
}

// Report view: the header strip, then rows of one height from the first row
// shown, as the model counts them for hit tests.
void DrawListView(const ControlSnapshot& c, ImVec2 size, std::vector<DialogInput>& inputs) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImU32 border = ImGui::GetColorU32(ImGuiCol_Border);
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  const float header = static_cast<float>(kListViewHeaderHeight);
  const float row_height = static_cast<float>(kListViewRowHeight);
  draw->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), IM_COL32_WHITE);
  draw->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + header), ImGui::GetColorU32(ImGuiCol_Header));
  draw->PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
  float x = origin.x;
  for (const ColumnSnapshot& column : c.columns) {
    CellText(draw, ImVec2(x + 4, origin.y + (header - ImGui::GetFontSize()) / 2), static_cast<float>(column.width),
             column.text_utf8, text);
    x += static_cast<float>(column.width);
    draw->AddLine(ImVec2(x - 1, origin.y), ImVec2(x - 1, origin.y + header), border);
  }
  const int32_t fits = std::max(1, static_cast<int32_t>((size.y - header) / row_height));
  for (int32_t r = c.top_row; r < static_cast<int32_t>(c.rows.size()) && r < c.top_row + fits; ++r) {
    const RowSnapshot& row = c.rows[static_cast<size_t>(r)];
    const float y = origin.y + header + static_cast<float>(r - c.top_row) * row_height;
    ImGui::SetCursorScreenPos(ImVec2(origin.x, y));
    ImGui::PushID(r);
    if (ImGui::Selectable("##row", row.selected, ImGuiSelectableFlags_AllowDoubleClick, ImVec2(size.x, row_height))) {
      const bool twice = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
      Input(inputs, c, twice ? DialogInput::Kind::kDoubleClick : DialogInput::Kind::kSelect, r);
    }
    ImGui::PopID();
    float cell_x = origin.x;
    for (size_t k = 0; k < c.columns.size() && k < row.cells_utf8.size(); ++k) {
      const float width = static_cast<float>(c.columns[k].width);
      float left = cell_x + 4;
      if (c.columns[k].right_aligned) left = cell_x + width - 4 - ImGui::CalcTextSize(row.cells_utf8[k].c_str()).x;
      CellText(draw, ImVec2(left, y + (row_height - ImGui::GetFontSize()) / 2), width, row.cells_utf8[k], text);
      cell_x += width;
    }
  }
  draw->PopClipRect();
  draw->AddRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), border);
  if (ImGui::IsMouseHoveringRect(origin, ImVec2(origin.x + size.x, origin.y + size.y))) {
    const float wheel = ImGui::GetIO().MouseWheel;
    if (wheel != 0) Input(inputs, c, DialogInput::Kind::kScroll, wheel > 0 ? -3 : 3);
  }
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(size);
}

// Two arrow buttons, one above the other.
void DrawUpDown(const ControlSnapshot& c, ImVec2 size, std::vector<DialogInput>& inputs) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 half(size.x, std::max(1.0f, size.y / 2));
  const ImU32 arrow = ImGui::GetColorU32(ImGuiCol_Text);
  ImGui::PushButtonRepeat(true);
  for (int up = 1; up >= 0; --up) {
    const ImVec2 at(origin.x, origin.y + (up ? 0.0f : half.y));
    ImGui::SetCursorScreenPos(at);
    if (ImGui::Button(up ? "##up" : "##down", half)) Input(inputs, c, DialogInput::Kind::kSpin, up ? 1 : -1);
    const float cx = at.x + half.x / 2, cy = at.y + half.y / 2;
    const float r = std::max(1.5f, std::min(half.x, half.y) / 4);
    if (up) {
      draw->AddTriangleFilled(ImVec2(cx, cy - r), ImVec2(cx + r, cy + r), ImVec2(cx - r, cy + r), arrow);
    } else {
      draw->AddTriangleFilled(ImVec2(cx - r, cy - r), ImVec2(cx + r, cy - r), ImVec2(cx, cy + r), arrow);
    }
  }
  ImGui::PopButtonRepeat();
}

// Four fields with dots between them.
void DrawIpAddress(const ControlSnapshot& c, ImVec2 size, std::vector<DialogInput>& inputs) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float dot = ImGui::CalcTextSize(".").x + 4;
  const float field = std::max(8.0f, (size.x - 3 * dot) / 4);
  for (int i = 0; i < 4; ++i) {
    ImGui::SetCursorScreenPos(ImVec2(origin.x + static_cast<float>(i) * (field + dot), origin.y));
    char buffer[12] = {};  // any int, though a field holds 0-255
    if (c.fields[i] >= 0) std::snprintf(buffer, sizeof(buffer), "%d", c.fields[i]);
    ImGui::PushID(i);
    ImGui::SetNextItemWidth(field);
    if (ImGui::InputText("##field", buffer, 4, ImGuiInputTextFlags_CharsDecimal)) {
      Input(inputs, c, DialogInput::Kind::kField, i, buffer);
    }
    ImGui::PopID();
    if (i < 3) {
      ImGui::SetCursorScreenPos(ImVec2(origin.x + static_cast<float>(i) * (field + dot) + field + 2, origin.y + 4));
      ImGui::TextUnformatted(".");
    }
  }
}

// Items indented by depth, with an expand box before those that have children.
void DrawTree(const ControlSnapshot& c, ImVec2 size, std::vector<DialogInput>& inputs) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  draw->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), IM_COL32_WHITE);
  draw->AddRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), ImGui::GetColorU32(ImGuiCol_Border));
  ImGui::PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
  const float row_height = static_cast<float>(kListViewRowHeight);
  const float indent = 14;
  for (size_t r = 0; r < c.rows.size(); ++r) {
    const float y = origin.y + 2 + static_cast<float>(r) * row_height;
    if (y > origin.y + size.y) break;
    const RowSnapshot& row = c.rows[r];
    const float x = origin.x + 2 + static_cast<float>(row.depth) * indent;
    ImGui::PushID(static_cast<int>(r));
    if (row.expandable) {
      ImGui::SetCursorScreenPos(ImVec2(x, y));
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
      if (ImGui::ArrowButton("##expand", row.expanded ? ImGuiDir_Down : ImGuiDir_Right)) {
        Input(inputs, c, DialogInput::Kind::kExpand, static_cast<int32_t>(row.item));
      }
      ImGui::PopStyleVar();
    }
    ImGui::SetCursorScreenPos(ImVec2(x + indent + 2, y));
    const float width = std::max(1.0f, origin.x + size.x - (x + indent + 4));
    if (ImGui::Selectable(row.cells_utf8.empty() ? "" : row.cells_utf8[0].c_str(), row.selected,
                          ImGuiSelectableFlags_AllowDoubleClick, ImVec2(width, row_height - 2))) {
      const bool twice = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
      Input(inputs, c, twice ? DialogInput::Kind::kDoubleClick : DialogInput::Kind::kSelect,
            static_cast<int32_t>(row.item));
    }
    ImGui::PopID();
  }
  ImGui::PopClipRect();
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(size);
}

// An arrow button of the tab row: a triangle pointing left or right.
bool TabArrow(const char* id, bool left, ImVec2 at, float side, bool enabled) {
  ImGui::SetCursorScreenPos(at);
  ImGui::BeginDisabled(!enabled);
  const bool pressed = ImGui::Button(id, ImVec2(side, side));
  const float cx = at.x + side / 2, cy = at.y + side / 2, r = side / 5;
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (left) {
    draw->AddTriangleFilled(ImVec2(cx - r, cy), ImVec2(cx + r, cy - r), ImVec2(cx + r, cy + r), colour);
  } else {
    draw->AddTriangleFilled(ImVec2(cx + r, cy), ImVec2(cx - r, cy + r), ImVec2(cx - r, cy - r), colour);
  }
  ImGui::EndDisabled();
  return pressed && enabled;
}

// A row of tabs over a frame that holds the page. When the tabs are wider
// than the row, the row scrolls a tab at a time by two arrows at its right
// end (the pages below stay where they are), and a tab that becomes selected
// is brought into view.
void DrawTabs(const ControlSnapshot& c, ImVec2 size, std::vector<DialogInput>& inputs) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float strip = ImGui::GetFontSize() + 8;
  draw->AddRect(ImVec2(origin.x, origin.y + strip), ImVec2(origin.x + size.x, origin.y + size.y),
                ImGui::GetColorU32(ImGuiCol_Border));
  const int count = static_cast<int>(c.items_utf8.size());
  std::vector<float> widths;
  float total = 0;
  for (const std::string& label : c.items_utf8) {
    widths.push_back(ImGui::CalcTextSize(label.c_str()).x + 16);
    total += widths.back();
  }
  const bool scrolls = total > size.x && count > 1;
  const float room = scrolls ? std::max(0.0f, size.x - 2 * strip) : size.x;
  // The first tab shown, from the frames before; scrolled no further than
  // where the last tabs fill the row.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID first_key = ImGui::GetID("##first_tab"), selection_key = ImGui::GetID("##seen_selection");
  int last_first = 0;
  if (scrolls) {
    last_first = count - 1;
    float tail = widths.back();
    while (last_first > 0 && tail + widths[static_cast<size_t>(last_first) - 1] <= room) {
      tail += widths[static_cast<size_t>(--last_first)];
    }
  }
  int first = scrolls ? storage->GetInt(first_key, 0) : 0;
  if (scrolls && c.selection != storage->GetInt(selection_key, -1) && c.selection >= 0 && c.selection < count) {
    auto span_to_selection = [&](int from) {
      float span = 0;
      for (int k = from; k <= c.selection; ++k) span += widths[static_cast<size_t>(k)];
      return span;
    };
    first = std::min(first, c.selection);
    while (first < c.selection && span_to_selection(first) > room) ++first;
  }
  storage->SetInt(selection_key, c.selection);
  if (scrolls) {
    const ImVec2 arrows(origin.x + room, origin.y);
    if (TabArrow("##tabs_left", true, arrows, strip, first > 0)) --first;
    if (TabArrow("##tabs_right", false, ImVec2(arrows.x + strip, arrows.y), strip, first < last_first)) ++first;
  }
  first = std::clamp(first, 0, last_first);
  storage->SetInt(first_key, first);
  // A tab cut by the arrows shows its part, and only that part takes clicks.
  ImGui::PushClipRect(origin, ImVec2(origin.x + room, origin.y + strip), true);
  float x = origin.x;
  for (int k = first; k < count && x < origin.x + room; ++k) {
    const std::string& label = c.items_utf8[static_cast<size_t>(k)];
    const float width = widths[static_cast<size_t>(k)];
    const bool selected = k == c.selection;
    ImGui::SetCursorScreenPos(ImVec2(x, origin.y));
    ImGui::PushID(k);
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(selected ? ImGuiCol_WindowBg : ImGuiCol_FrameBg));
    if (ImGui::Button(label.c_str(), ImVec2(width, strip)) && !selected)
      Input(inputs, c, DialogInput::Kind::kSelect, k);
    ImGui::PopStyleColor();
    ImGui::PopID();
    x += width;
  }
  ImGui::PopClipRect();
  ImGui::SetCursorScreenPos(origin);
}

// A label as its template laid it out: wrapped within its width on no more
// lines than its height holds. The templates were laid out for a narrower
// dialog font than ours, so a text that would need more lines is drawn in
// the small font, and smaller still where even that runs over: every word of
// it stays in view rather than a line falling below the control.
void DrawLabel(const std::string& text, ImVec2 size) {
  ImFont* font = ImGui::GetFont();
  float font_size = ImGui::GetFontSize();
  const float wrap = std::max(1.0f, size.x);
  // A line of the dialog font fits a label of one line's height.
  const float room = std::max(size.y, font_size);
  const auto height_at = [&](const ImFont* f, float pixels) {
    return f->CalcTextSizeA(pixels, FLT_MAX, wrap, text.c_str()).y;
  };
  if (height_at(font, font_size) <= room) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + size.x);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    return;
  }
  const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
  if (fonts.Size > 1) {
    font = fonts[1];
    font_size = font->FontSize;
  }
  // Each step takes a tenth off; a handful reach any label of the templates.
  constexpr int kMostSteps = 12;
  for (int step = 0; step < kMostSteps && height_at(font, font_size) > room; ++step) font_size *= 0.9f;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddText(font, font_size, at, ImGui::GetColorU32(ImGuiCol_Text), text.c_str(), nullptr,
                                      wrap);
  ImGui::Dummy(size);
}

ImU32 ColourOf(uint32_t argb) {
  return IM_COL32((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

}  // namespace

// What the dialog's procedure drew, in the control's rectangle.
void ImGuiView::DrawOwnerDrawn(const ControlSnapshot& c, std::vector<DialogInput>& inputs) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 size(static_cast<float>(c.rect.width()), static_cast<float>(c.rect.height()));
  draw->PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
  for (const OwnerDrawCommand& command : c.drawing) {
    const ImVec2 min(origin.x + static_cast<float>(command.rect.left), origin.y + static_cast<float>(command.rect.top));
    const ImVec2 max(origin.x + static_cast<float>(command.rect.right),
                     origin.y + static_cast<float>(command.rect.bottom));
    switch (command.kind) {
      case OwnerDrawCommand::Kind::kFill: draw->AddRectFilled(min, max, ColourOf(command.argb)); break;
      case OwnerDrawCommand::Kind::kFrame: draw->AddRect(min, max, ColourOf(command.argb)); break;
      case OwnerDrawCommand::Kind::kPicture:
        if (command.picture) {
          if (SDL_Texture* texture = state_->TextureOf(*command.picture)) draw->AddImage(texture, min, max);
        }
        break;
    }
  }
  draw->PopClipRect();
  if (ImGui::InvisibleButton("##owner", ImVec2(std::max(1.0f, size.x), std::max(1.0f, size.y)))) {
    inputs.push_back(DialogInput{DialogInput::Kind::kClick, c.id, {}, 0});
  }
  if (c.pointer == PointerShape::kHand && ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

void ImGuiView::DrawDialog(const DialogSnapshot& d, std::vector<DialogInput>& inputs) {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  State& s = *state_;
  s.Begin(d.width, d.height);
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(d.width), static_cast<float>(d.height)));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin("##dialog", nullptr, flags);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  bool enter_from_field = false;
  for (size_t i = 0; i < d.controls.size(); ++i) {
    const ControlSnapshot& c = d.controls[i];
    if (!c.visible) continue;
    const ImVec2 at(static_cast<float>(c.rect.left), static_cast<float>(c.rect.top));
    const ImVec2 size(static_cast<float>(c.rect.width()), static_cast<float>(c.rect.height()));
    ImGui::PushID(static_cast<int>(i));
    ImGui::SetCursorPos(at);
    ImGui::BeginDisabled(!c.enabled);
    auto input = [&](DialogInput::Kind kind, int32_t value = 0, std::string text = {}) {
      inputs.push_back(DialogInput{kind, c.id, std::move(text), value});
    };
    switch (c.kind) {
      case ControlKind::kStatic: DrawLabel(c.text_utf8, size); break;
      case ControlKind::kGroupBox: {
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const float half = ImGui::GetTextLineHeight() / 2;
        draw->AddRect(ImVec2(origin.x, origin.y + half), ImVec2(origin.x + size.x, origin.y + size.y),
                      ImGui::GetColorU32(ImGuiCol_Border));
        // A caption wider than its frame is drawn smaller to fit in it: our
        // dialog font runs wider than the one the templates were laid out for.
        ImFont* font = ImGui::GetFont();
        float font_size = ImGui::GetFontSize();
        const float room = std::max(1.0f, size.x - 16);
        ImVec2 label = font->CalcTextSizeA(font_size, FLT_MAX, 0, c.text_utf8.c_str());
        const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
        if (label.x > room && fonts.Size > 1) {
          font = fonts[1];
          font_size = font->FontSize;
          label = font->CalcTextSizeA(font_size, FLT_MAX, 0, c.text_utf8.c_str());
        }
        if (label.x > room) {
          font_size *= room / label.x;
          label = font->CalcTextSizeA(font_size, FLT_MAX, 0, c.text_utf8.c_str());
        }
        draw->AddRectFilled(ImVec2(origin.x + 6, origin.y),
                            ImVec2(origin.x + 10 + label.x, origin.y + std::max(label.y, ImGui::GetTextLineHeight())),
                            ImGui::GetColorU32(ImGuiCol_WindowBg));
        draw->AddText(font, font_size, ImVec2(origin.x + 8, origin.y + (ImGui::GetFontSize() - label.y) / 2),
                      ImGui::GetColorU32(ImGuiCol_Text), c.text_utf8.c_str());
        break;
      }
      case ControlKind::kPushButton:
      case ControlKind::kDefaultButton:
        if (ImGui::Button(c.text_utf8.c_str(), size)) input(DialogInput::Kind::kClick);
        break;
      case ControlKind::kCheckBox: {
        bool checked = c.checked;
        if (ImGui::Checkbox(c.text_utf8.c_str(), &checked)) input(DialogInput::Kind::kClick);
        break;
      }
      case ControlKind::kRadioButton:
        if (ImGui::RadioButton(c.text_utf8.c_str(), c.checked)) input(DialogInput::Kind::kClick);
        break;
      case ControlKind::kEdit: {
        char buffer[1024];
        const size_t n = std::min(c.text_utf8.size(), sizeof(buffer) - 1);
        std::memcpy(buffer, c.text_utf8.data(), n);
        buffer[n] = '\0';
        ImGuiInputTextFlags edit_flags = c.read_only ? ImGuiInputTextFlags_ReadOnly : 0;
        bool changed = false;
        if (c.multiline) {
          changed = ImGui::InputTextMultiline("##edit", buffer, sizeof(buffer), size, edit_flags);
        } else {
          ImGui::SetNextItemWidth(size.x);
          changed = ImGui::InputText("##edit", buffer, sizeof(buffer), edit_flags);
        }
        if (changed) input(DialogInput::Kind::kType, 0, buffer);
        // Enter in a one-line field presses the dialog's default button, as
        // in any dialog; the field only lets go of the keys on that frame.
        if (!c.multiline && ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) {
          enter_from_field = true;
        }
        break;
      }
      case ControlKind::kListBox:
        if (ImGui::BeginListBox("##list", size)) {
          for (size_t k = 0; k < c.items_utf8.size(); ++k) {
            ImGui::PushID(static_cast<int>(k));
            const bool selected =
                c.items_selected.empty() ? static_cast<int32_t>(k) == c.selection : c.items_selected[k];
            if (ImGui::Selectable(c.items_utf8[k].c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
              const bool twice = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
              input(twice ? DialogInput::Kind::kDoubleClick : DialogInput::Kind::kSelect, static_cast<int32_t>(k));
            }
            ImGui::PopID();
          }
          ImGui::EndListBox();
        }
        break;
      case ControlKind::kComboBox: {
        ImGui::SetNextItemWidth(size.x);
        const bool valid = c.selection >= 0 && static_cast<size_t>(c.selection) < c.items_utf8.size();
        if (ImGui::BeginCombo("##combo", valid ? c.items_utf8[static_cast<size_t>(c.selection)].c_str() : "")) {
          for (size_t k = 0; k < c.items_utf8.size(); ++k) {
            ImGui::PushID(static_cast<int>(k));
            if (ImGui::Selectable(c.items_utf8[k].c_str(), static_cast<int32_t>(k) == c.selection)) {
              input(DialogInput::Kind::kSelect, static_cast<int32_t>(k));
            }
            ImGui::PopID();
          }
          ImGui::EndCombo();
        }
        break;
      }
      case ControlKind::kTrackBar: {
        // A reversed bar shows its lowest position at the right end: the knob
        // and the pointer work on the mirrored position.
        auto mirror = [&](int position) { return c.reversed ? c.range_min + c.range_max - position : position; };
        int shown = mirror(c.position);
        ImGui::SetNextItemWidth(size.x);
        if (ImGui::SliderInt("##slider", &shown, c.range_min, c.range_max, "")) {
          input(DialogInput::Kind::kSlide, mirror(shown));
        }
        break;
      }
      case ControlKind::kProgress: {
        const int32_t span = std::max(1, c.range_max - c.range_min);
        ImGui::ProgressBar(static_cast<float>(c.position - c.range_min) / static_cast<float>(span), size, "");
        break;
      }
      case ControlKind::kListView: DrawListView(c, size, inputs); break;
      case ControlKind::kUpDown: DrawUpDown(c, size, inputs); break;
      case ControlKind::kIpAddress: DrawIpAddress(c, size, inputs); break;
      case ControlKind::kTreeView: DrawTree(c, size, inputs); break;
      case ControlKind::kTab: DrawTabs(c, size, inputs); break;
      case ControlKind::kOwnerDrawn: DrawOwnerDrawn(c, inputs); break;
    }
    // A control's tip shows while the pointer rests on it.
    if (!c.tip_utf8.empty() && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
      const ImVec2 origin = ImGui::GetWindowPos();
      const ImVec2 min(origin.x + at.x, origin.y + at.y);
      if (ImGui::IsMouseHoveringRect(min, ImVec2(min.x + size.x, min.y + size.y))) {
        // The dialogs' windows have no padding; a tip's text needs a margin
        // inside its frame, or the frame cuts the glyphs at its edges.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 3));
        ImGui::BeginTooltip();
        // Lines break at the tooltip's widest line, or not at all.
        ImGui::PushTextWrapPos(c.tip_width > 0 ? ImGui::GetCursorPosX() + static_cast<float>(c.tip_width) : -1.0f);
        ImGui::TextUnformatted(c.tip_utf8.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
        ImGui::PopStyleVar();
      }
    }
    ImGui::EndDisabled();
    ImGui::PopID();
  }
  // Enter presses the default button unless a text field takes it; Escape
  // is Cancel.
  const ImGuiIO& io = ImGui::GetIO();
  if (enter_from_field || (!io.WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false))) {
    inputs.push_back(DialogInput{DialogInput::Kind::kEnter, 0, {}, 0});
  }
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
    inputs.push_back(DialogInput{DialogInput::Kind::kEscape, 0, {}, 0});
  }
  ImGui::End();
  s.SetFillColour(240, 240, 240);
  SDL_RenderClear(s.renderer);
  s.End();
}

namespace {

// The room inside a drop-down's border: the dialogs' style has none, which
// put the items' text against the left border and the last item's lit
// ground under the bottom one.
constexpr float kDropDownPaddingX = 8, kDropDownPaddingY = 4;

// Opens the drop-down of a menu title or a submenu item, with the room its
// items have inside its border (a window takes its padding as it opens).
bool BeginDropDown(const char* label, bool enabled) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kDropDownPaddingX, kDropDownPaddingY));
  const bool open = ImGui::BeginMenu(label, enabled);
  ImGui::PopStyleVar();
  return open;
}

// `highlighted`: the item the keys are on (-1 for none), drawn as the
// pointer's item is.
void DrawMenuItems(const std::vector<MenuEntry>& items, uint16_t& chosen, int highlighted = -1) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuEntry& e = items[i];
    ImGui::PushID(static_cast<int>(i));
    const bool lit = static_cast<int>(i) == highlighted;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (lit) {
      // The item first, its ground after, beneath it.
      draw->ChannelsSplit(2);
      draw->ChannelsSetCurrent(1);
    }
    switch (e.kind) {
      case MenuEntry::Kind::kSeparator: ImGui::Separator(); break;
      case MenuEntry::Kind::kPopup:
        if (BeginDropDown(WithoutAccessMarks(e.text_utf8).c_str(), !e.grayed)) {
          DrawMenuItems(e.items, chosen);
          ImGui::EndMenu();
        }
        break;
      case MenuEntry::Kind::kCommand:
        if (ImGui::MenuItem(WithoutAccessMarks(e.text_utf8).c_str(), nullptr, e.checked, !e.grayed)) chosen = e.id;
        break;
    }
    if (lit) {
      draw->ChannelsSetCurrent(0);
      draw->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::GetColorU32(ImGuiCol_HeaderHovered));
      draw->ChannelsMerge();
    }
    ImGui::PopID();
  }
}

// Carries out the keys taken since the last frame on the menu open then.
void ApplyMenuKeys(const std::vector<MenuEntry>& bar, std::vector<PendingMenuKey>& pending, MenuKeyState& keys,
                   uint16_t& chosen) {
  for (const PendingMenuKey& k : pending) {
    if (chosen != 0) break;
    switch (k.kind) {
      case PendingMenuKey::Kind::kAltLetter: OpenMenuByAccessKey(bar, k.letter, keys); break;
      case PendingMenuKey::Kind::kLetter: chosen = ApplyMenuLetter(bar, k.letter, keys); break;
      case PendingMenuKey::Kind::kKey: chosen = ApplyMenuKey(bar, k.key, keys); break;
    }
  }
  pending.clear();
}

// The bar's titles. `open_now` is the title the keys just opened (-1 for
// none) and `closing` the one they just closed or left; the keys' item of
// the open menu is drawn lit. Returns the title whose menu stays open: the
// pointer may have opened, switched or closed one meanwhile.
int DrawMenuTitles(const std::vector<MenuEntry>& bar, uint16_t& chosen, const MenuKeyState& keys, int open_now,
                   int closing) {
  int open = -1;
  for (size_t i = 0; i < bar.size(); ++i) {
    const MenuEntry& e = bar[i];
    if (e.kind != MenuEntry::Kind::kPopup) {
      DrawMenuItems({e}, chosen);
      continue;
    }
    const int index = static_cast<int>(i);
    ImGui::PushID(index);
    const std::string label = WithoutAccessMarks(e.text_utf8);
    // Opened where a click on the title opens it, so the pointer and the
    // keys share one menu.
    if (index == open_now) ImGui::OpenPopup(label.c_str());
    if (BeginDropDown(label.c_str(), !e.grayed)) {
      DrawMenuItems(e.items, chosen, keys.menu == index ? keys.item : -1);
      if (index == closing) {
        ImGui::CloseCurrentPopup();
      } else {
        open = index;
      }
      ImGui::EndMenu();
    }
    ImGui::PopID();
  }
  return open;
}

}  // namespace

bool ImGuiView::DrawMenuBar(const std::vector<MenuEntry>& menu, int32_t width, int32_t height, int32_t bar_height,
                            uint16_t& chosen) {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  State& s = *state_;
  chosen = 0;
  s.draws_menu = true;
  s.bar_access_keys.clear();
  for (const MenuEntry& e : menu) {
    if (e.kind == MenuEntry::Kind::kPopup && MenuAccessKey(e.text_utf8) != 0)
      s.bar_access_keys += MenuAccessKey(e.text_utf8);
  }
  const int was_open = s.menu_keys.menu;
  ApplyMenuKeys(menu, s.pending_menu_keys, s.menu_keys, chosen);
  const bool switched = s.menu_keys.menu != was_open;
  // The frame spans the whole window, not only the bar: a drop-down opens
  // below the bar, and ImGui keeps every menu inside the frame it is given.
  s.Begin(width, height);
  ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 padding = style.FramePadding;
  style.FramePadding.y = std::max(0.0f, (static_cast<float>(bar_height) - ImGui::GetFontSize()) / 2);
  int open = -1;
  bool opening = false;  // a click asked for a menu that shows from the next frame
  if (ImGui::BeginMainMenuBar()) {
    open = DrawMenuTitles(menu, chosen, s.menu_keys, switched ? s.menu_keys.menu : -1, switched ? was_open : -1);
    opening = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId);
    ImGui::EndMainMenuBar();
  }
  style.FramePadding = padding;
  s.End();
  // A menu the pointer opened takes keys from its top; one it closed takes
  // none.
  if (open != s.menu_keys.menu) s.menu_keys = MenuKeyState{open, -1};
  return open >= 0 || opening;
}

void MeasureDialogText(std::string_view utf8, int32_t wrap_width, int32_t* width, int32_t* height) {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  ImFontAtlas* atlas = SharedAtlas();
  *width = *height = 0;
  if (atlas->Fonts.empty() || utf8.empty()) return;
  const ImFont* font = atlas->Fonts[0];
  const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, static_cast<float>(std::max(0, wrap_width)),
                                          utf8.data(), utf8.data() + utf8.size());
  *width = static_cast<int32_t>(size.x + 0.999f);
  *height = static_cast<int32_t>(size.y + 0.999f);
}

struct OffscreenDialogView::State {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<ImGuiView> view;
};

OffscreenDialogView::OffscreenDialogView(int32_t width, int32_t height)
    : state_(std::make_unique<State>()), width_(std::max(1, width)), height_(std::max(1, height)) {
  state_->surface = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (state_->surface) state_->renderer = SDL_CreateSoftwareRenderer(state_->surface);
  if (state_->renderer) state_->view = std::make_unique<ImGuiView>(state_->renderer, nullptr);
}

OffscreenDialogView::~OffscreenDialogView() {
  state_->view.reset();
  if (state_->renderer) SDL_DestroyRenderer(state_->renderer);
  if (state_->surface) SDL_FreeSurface(state_->surface);
}

bool OffscreenDialogView::ok() const { return state_->view != nullptr; }

bool OffscreenDialogView::hand_pointer() const { return ok() && state_->view->hand_pointer(); }

void OffscreenDialogView::SetPointer(int32_t x, int32_t y) {
  if (ok()) state_->view->SetPointer(x, y);
}

namespace {

void ReadBack(SDL_Surface* surface, std::vector<uint8_t>& out) {
  const int w = surface->w, h = surface->h;
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    std::memcpy(
        out.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4,
        static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch),
        static_cast<size_t>(w) * 4);
  }
}

}  // namespace

bool OffscreenDialogView::Draw(HWND dialog) {
  if (!ok()) return false;
  DialogSnapshot snapshot;
  if (!SnapshotDialog(dialog, snapshot)) return false;
  std::vector<DialogInput> ignored;
  state_->view->DrawDialog(snapshot, ignored);
  ReadBack(state_->surface, pixels_);
  return true;
}

bool OffscreenDialogView::DrawEmpty() {
  if (!ok()) return false;
  SDL_SetRenderDrawColor(state_->renderer, 0, 0, 0, 255);
  SDL_RenderClear(state_->renderer);
  state_->view->DrawEmpty(width_, height_);
  ReadBack(state_->surface, pixels_);
  return true;
}

}  // namespace pf
