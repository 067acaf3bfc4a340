// Dialogs and menus with Dear ImGui, drawn by a renderer of ours over
// SDL_RenderGeometry. One font atlas (IPA P Gothic through FreeType) serves
// every view; each renderer keeps its own copy of the atlas texture. ImGui
// keeps its current context in one global, so every use of it here holds
// one lock.
#include "platform/ui/imgui_view.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/font/font_faces.h"
#include "platform/os/text_codec.h"
#include "platform/ui/resource_store.h"

namespace pf {

namespace {

std::mutex g_imgui_mutex;

constexpr float kFontPixels = 12.0f;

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
    builder.AddRanges(a->GetGlyphRangesJapanese());
    for (std::string_view text : AllResourceTexts()) AddCodePoints(text, builder);
    builder.BuildRanges(&ranges);
    font_detail::ResolvedFace face;
    ImFontConfig config;
    config.OversampleH = 1;
    config.OversampleV = 1;
    bool loaded = false;
    if (font_detail::ResolveFace(Utf8ToSjisLossy("IPAPGothic"), &face)) {
      config.FontNo = face.index;
      loaded = a->AddFontFromFileTTF(face.file.c_str(), kFontPixels, &config, ranges.Data) != nullptr;
    }
    // Without a Japanese face the labels still show in the built-in one.
    if (!loaded) a->AddFontDefault();
    a->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    a->TexDesiredWidth = 2048;
    if (!a->Build()) std::fprintf(stderr, "qvr: the dialog font could not be prepared\n");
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

struct ImGuiView::State {
  SDL_Renderer* renderer = nullptr;
  SDL_Window* window = nullptr;
  ImGuiContext* context = nullptr;
  SDL_Texture* font = nullptr;
  uint64_t last_ticks = 0;

  void Begin(int32_t width, int32_t height) {
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    if (window) {
      ImGui_ImplSDL2_NewFrame();
    } else {
      const uint64_t now = SDL_GetTicks64();
      io.DeltaTime = last_ticks == 0 || now <= last_ticks ? 1.0f / 60.0f : static_cast<float>(now - last_ticks) / 1000.0f;
      last_ticks = now;
    }
    io.DisplaySize = ImVec2(static_cast<float>(std::max(1, width)), static_cast<float>(std::max(1, height)));
    ImGui::NewFrame();
  }

  // Draws what ImGui made of the frame.
  void End() {
    ImGui::Render();
    const ImDrawData* data = ImGui::GetDrawData();
    SDL_Rect old_clip;
    const bool had_clip = SDL_RenderIsClipEnabled(renderer);
    SDL_RenderGetClipRect(renderer, &old_clip);
    for (int n = 0; n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      const ImDrawVert* vertices = list->VtxBuffer.Data;
      const ImDrawIdx* indices = list->IdxBuffer.Data;
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.UserCallback) continue;
        const ImVec4 c = cmd.ClipRect;
        SDL_Rect clip{static_cast<int>(c.x - data->DisplayPos.x), static_cast<int>(c.y - data->DisplayPos.y),
                      static_cast<int>(c.z - c.x), static_cast<int>(c.w - c.y)};
        if (clip.w <= 0 || clip.h <= 0) continue;
        SDL_RenderSetClipRect(renderer, &clip);
        const ImDrawVert* first = vertices + cmd.VtxOffset;
        SDL_RenderGeometryRaw(renderer, font, &first->pos.x, sizeof(ImDrawVert),
                              reinterpret_cast<const SDL_Color*>(&first->col), sizeof(ImDrawVert), &first->uv.x,
                              sizeof(ImDrawVert), list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                              indices + cmd.IdxOffset, static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
      }
    }
    SDL_RenderSetClipRect(renderer, had_clip ? &old_clip : nullptr);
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

ImGuiView::~ImGuiView() {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  ImGui::SetCurrentContext(state_->context);
  if (state_->window) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(state_->context);
  if (state_->font) SDL_DestroyTexture(state_->font);
}

bool ImGuiView::HandleEvent(const SDL_Event& event) {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  if (!state_->window) return false;
  ImGui::SetCurrentContext(state_->context);
  ImGui_ImplSDL2_ProcessEvent(&event);
  const ImGuiIO& io = ImGui::GetIO();
  const bool mouse = event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
                     event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
  return mouse ? io.WantCaptureMouse : io.WantCaptureKeyboard;
}

void ImGuiView::DrawEmpty(int32_t width, int32_t height) {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  state_->Begin(width, height);
  state_->End();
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
      case ControlKind::kStatic:
        ImGui::PushTextWrapPos(at.x + size.x);
        ImGui::TextUnformatted(c.text_utf8.c_str());
        ImGui::PopTextWrapPos();
        break;
      case ControlKind::kGroupBox: {
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const float half = ImGui::GetTextLineHeight() / 2;
        draw->AddRect(ImVec2(origin.x, origin.y + half), ImVec2(origin.x + size.x, origin.y + size.y),
                      ImGui::GetColorU32(ImGuiCol_Border));
        const ImVec2 label = ImGui::CalcTextSize(c.text_utf8.c_str());
        draw->AddRectFilled(ImVec2(origin.x + 6, origin.y), ImVec2(origin.x + 10 + label.x, origin.y + label.y),
                            ImGui::GetColorU32(ImGuiCol_WindowBg));
        draw->AddText(ImVec2(origin.x + 8, origin.y), ImGui::GetColorU32(ImGuiCol_Text), c.text_utf8.c_str());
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
        break;
      }
      case ControlKind::kListBox:
        if (ImGui::BeginListBox("##list", size)) {
          for (size_t k = 0; k < c.items_utf8.size(); ++k) {
            ImGui::PushID(static_cast<int>(k));
            const bool selected = static_cast<int32_t>(k) == c.selection;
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
        int value = c.position;
        ImGui::SetNextItemWidth(size.x);
        if (ImGui::SliderInt("##slider", &value, c.range_min, c.range_max, "")) {
          input(DialogInput::Kind::kSlide, value);
        }
        break;
      }
      case ControlKind::kProgress: {
        const int32_t span = std::max(1, c.range_max - c.range_min);
        ImGui::ProgressBar(static_cast<float>(c.position - c.range_min) / static_cast<float>(span), size, "");
        break;
      }
    }
    ImGui::EndDisabled();
    ImGui::PopID();
  }
  // Enter presses the default button unless a text field takes it; Escape
  // is Cancel.
  const ImGuiIO& io = ImGui::GetIO();
  if (!io.WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) {
    inputs.push_back(DialogInput{DialogInput::Kind::kEnter, 0, {}, 0});
  }
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
    inputs.push_back(DialogInput{DialogInput::Kind::kEscape, 0, {}, 0});
  }
  ImGui::End();
  SDL_SetRenderDrawColor(s.renderer, 240, 240, 240, 255);
  SDL_RenderClear(s.renderer);
  s.End();
}

namespace {

void DrawMenuItems(const std::vector<MenuEntry>& items, uint16_t& chosen) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuEntry& e = items[i];
    ImGui::PushID(static_cast<int>(i));
    switch (e.kind) {
      case MenuEntry::Kind::kSeparator:
        ImGui::Separator();
        break;
      case MenuEntry::Kind::kPopup:
        if (ImGui::BeginMenu(WithoutAccessMarks(e.text_utf8).c_str(), !e.grayed)) {
          DrawMenuItems(e.items, chosen);
          ImGui::EndMenu();
        }
        break;
      case MenuEntry::Kind::kCommand:
        if (ImGui::MenuItem(WithoutAccessMarks(e.text_utf8).c_str(), nullptr, e.checked, !e.grayed)) chosen = e.id;
        break;
    }
    ImGui::PopID();
  }
}

}  // namespace

bool ImGuiView::DrawMenuBar(const std::vector<MenuEntry>& menu, int32_t width, int32_t height, uint16_t& chosen) {
  std::lock_guard<std::mutex> lock(g_imgui_mutex);
  State& s = *state_;
  chosen = 0;
  s.Begin(width, height);
  ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 padding = style.FramePadding;
  style.FramePadding.y = std::max(0.0f, (static_cast<float>(height) - ImGui::GetFontSize()) / 2);
  bool open = false;
  if (ImGui::BeginMainMenuBar()) {
    DrawMenuItems(menu, chosen);
    open = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId);
    ImGui::EndMainMenuBar();
  }
  style.FramePadding = padding;
  s.End();
  return open;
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

namespace {

void ReadBack(SDL_Surface* surface, std::vector<uint8_t>& out) {
  const int w = surface->w, h = surface->h;
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    std::memcpy(out.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4,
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
